// Posters: the tile walk, the mark pen and marks as the printer receives
// them, and the rotation a tray's feed direction asks of a page, from the
// settings and from the device data.
#include "render/pclxl/poster_tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "render/entry/device_data_set.h"
#include "render/job/job_controller.h"
#include "render/job/job_settings.h"
#include "render/pclxl/page_placement.h"
#include "render/pclxl/placement_arithmetic.h"
#include "render/testing/device_data_fixture.h"
#include "render/testing/fake_ddm_model.h"
#include "render/testing/graphics_fixture.h"

namespace render {
namespace {

using testing::DdText;
using testing::DdTray;

// Walks a grid of 4 columns and 3 rows for each kind of matrix. A reversed walk therefore starts
// at row 2 and ends at row 0, while the columns run from 0 to 3 in every accepted case.
TEST(TileOrderTest, OnlyUprightOrQuarterTurnedPagesHaveAWalk) {
  struct Case {
    float m[4];
    int result;
    int16_t rowStep, rowMajor, firstRow, lastRow;
  } cases[] = {
      {{0, 0, 0, 2}, -1, 0, 0, 0, 0},   // m11 = m12 = 0
      {{2, 1, 0, 2}, -1, 0, 0, 0, 0},   // shear
      {{2, 0, 0, 0}, -1, 0, 0, 0, 0},   // m21 = m22 = 0
      {{2, 0, 0, 2}, 0, 1, 1, 0, 2},    // upright
      {{-2, 0, 0, -2}, 0, 1, 1, 0, 2},  // half turn
      {{0, 2, -2, 0}, 0, -1, 0, 2, 0},  // quarter turn: rows the other way
      {{0, -2, 2, 0}, 0, -1, 0, 2, 0},
      {{0, 2, 2, 0}, 0, 1, 1, 0, 2},    // mirrored: as upright
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.m[0] << " " << c.m[1] << " " << c.m[2] << " " << c.m[3]);
    PosterTileLayout tiles{};
    // Only the first four entries are copied; the two of the move stay 0, and the walk doesn't
    // read them.
    std::memcpy(tiles.transform, c.m, sizeof c.m);
    tiles.columns = 4;
    tiles.rows = 3;
    ASSERT_EQ(InitTileOrder(&tiles), c.result);
    // The walk fields of a refused matrix are never written, so there is nothing to compare.
    if (c.result != 0) continue;
    EXPECT_EQ(tiles.rowStep, c.rowStep);
    EXPECT_EQ(tiles.columnStep, 1);
    EXPECT_EQ(tiles.rowMajor, c.rowMajor);
    EXPECT_EQ(tiles.firstColumn, 0);
    EXPECT_EQ(tiles.lastColumn, 3);
    EXPECT_EQ(tiles.firstRow, c.firstRow);
    EXPECT_EQ(tiles.lastRow, c.lastRow);
  }
}

// Gives the PDEV of the graphics fixture a transform cache with one record and an A4 poster layout
// of 2 x 2 sheets at 600 dpi, so that the drawing and the tile grid can be checked against known
// sizes.
class PosterDrawingTest : public testing::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    cache_.owner = Pdev();
    cache_.entry = &entry_;
    // Starts as valid, so that a test can see DrawTileMarks put the value back.
    entry_.valid = 1;
    Pdev()->JobResources.PageTransforms = &cache_;
    PageLayoutState& l = Pdev()->PageLayout;
    l = PageLayoutState{};
    PaperLayout a4{};
    a4.paperCode = 9;
    // In tenths of a millimetre: 2000 x 2870 printable inside margins of 50. The form and the
    // media paper are the same, so the scale of a poster comes from the grid and the margins
    // alone.
    a4.width = 2100, a4.height = 2970, a4.printableWidth = 2000, a4.printableHeight = 2870;
    a4.offsetX = a4.offsetY = 50;
    a4.marginLeft = a4.marginRight = a4.marginTop = a4.marginBottom = 50;
    l.formPaper = l.mediaPaper = a4;
    l.resolutionX = l.resolutionY = 600;
    l.zoomPercent = 100;
    l.scaleX = l.scaleY = 10000;
    l.nupCount = l.nupColumns = l.nupRows = 1;
    l.posterColumns = l.posterRows = 2;
  }
  void TearDown() override {
    // The cache is a member of this fixture, so the PDEV lets go of it before the base class tears
    // down.
    Pdev()->JobResources.PageTransforms = nullptr;
    GraphicsTest::TearDown();
  }
  PageTransformCache cache_{};
  TransformCacheEntry entry_{};
};

// The dash scales with the resolution in DDM 20 while the pen width comes from the arguments. A
// resolution of 0 falls back to 600 dpi and so gives 40 and 10 again; at 4800 dpi the elements are
// 320 and 80, and 320 keeps only 64 in its low 8 bits.
TEST_F(PosterDrawingTest, TheMarkPenIsAQuarterPointWithADashForTheResolution) {
  struct Case {
    int32_t dpi, width;
    int pen;
    std::vector<double> dash;
  } cases[] = {{600, 2, 2, {40, 10}}, {1200, 4, 4, {80, 20}}, {0, 2, 2, {40, 10}}, {4800, 16, 16, {64, 80}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    Restart();
    Model().values[20] = c.dpi;
    ASSERT_EQ(SetupMarkPen(Pdev(), c.width, c.width), 0);
    const auto ops = NewOperators();
    EXPECT_EQ(FirstOf(ops, "SetPenWidth")->Int("PenWidth"), c.pen);
    EXPECT_EQ(FirstOf(ops, "SetLineJoin")->Int("LineJoinStyle"), 1);
    EXPECT_EQ(FirstOf(ops, "SetLineCap")->Int("LineCapStyle"), 1);
    EXPECT_EQ(FirstOf(ops, "SetLineDash")->Array("LineDashStyle"), c.dash) << "each element its low 8 bits";
    EXPECT_EQ(FirstOf(ops, "SetROP")->Int("ROP3"), 0xF0);
    EXPECT_EQ(FirstOf(ops, "SetPenSource")->Array("RGBColor"), (testing::Numbers{0, 0, 0}));
  }
  // Unequal widths show the rounding. The resolution doesn't matter here, since only the dash
  // depends on it.
  Restart();
  ASSERT_EQ(SetupMarkPen(Pdev(), 2, 3), 0);
  EXPECT_EQ(FirstOf(NewOperators(), "SetPenWidth")->Int("PenWidth"), 3) << "(2 + 3 + 1) / 2";
}

TEST_F(PosterDrawingTest, TwelveMarksAtTheCornersAndMiddlesThenTheIdentity) {
  Model().values[20] = 600;
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  // The record already holds the identity, so a write of it at the end can only come from
  // DrawTileMarks having marked the record as not valid.
  std::memcpy(entry_.matrix, identity, sizeof identity);
  ASSERT_EQ(DrawTileMarks(Pdev()), 0);
  const auto ops = NewOperators();
  EXPECT_EQ(FirstOf(ops, "SetPenWidth")->Int("PenWidth"), 2) << "2.08 truncated: (2 + 2 + 1) / 2";
  EXPECT_EQ(Count(ops, "NewPath"), 12u);
  EXPECT_EQ(Count(ops, "LinePath"), 12u);
  EXPECT_EQ(Count(ops, "PaintPath"), 12u);
  // Every mark is 10 mm long, horizontal or vertical, inside the sheet.
  const LONG length = static_cast<LONG>(100 * 600 / 254.0f);
  // The sheet is about 4960.6 x 7015.7 dots; the drawing truncates this to 4960 x 7015 before it
  // places the marks.
  const double w = 2100 * 600 / 254.0, h = 2970 * 600 / 254.0;
  std::vector<std::pair<double, double>> from, to;
  // Start and end points are paired by index below, which relies on each line sending one
  // SetCursor and then one LinePath.
  for (const auto* op : ops) {
    if (std::string(op->name) == "SetCursor") from.emplace_back(op->XyOf("Point")->x, op->XyOf("Point")->y);
    if (std::string(op->name) == "LinePath") to.emplace_back(op->XyOf("EndPoint")->x, op->XyOf("EndPoint")->y);
  }
  ASSERT_EQ(from.size(), 12u);
  ASSERT_EQ(to.size(), 12u);
  int corners = 0;
  for (size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const double dx = std::fabs(to[i].first - from[i].first), dy = std::fabs(to[i].second - from[i].second);
    // Exactly one of the two differences is 0, so a slanted line and an empty one both fail.
    EXPECT_TRUE((dx == 0) != (dy == 0));
    // One dot of tolerance, because the middle marks are built from two truncated halves and lose
    // a dot when the length is odd.
    EXPECT_NEAR(dx + dy, length, 1);
    for (const auto& p : {from[i], to[i]}) {
      EXPECT_GE(p.first, 2);
      EXPECT_LE(p.first, w - 2);
      EXPECT_GE(p.second, 2);
      EXPECT_LE(p.second, h - 2);
    }
    // Counts starting points only. Both arms of a corner start in the corner itself, at 2 or 4958
    // across, while a middle mark starts half its length before the centre and matches on one axis
    // at most.
    corners += (from[i].first == 2 || from[i].first == static_cast<LONG>(w) - 2) &&
               (from[i].second == 2 || from[i].second == static_cast<LONG>(h) - 2);
  }
  EXPECT_EQ(corners, 8) << "two marks from each corner";
  // The identity is written although it was in force, and the record's
  // switch is back.
  EXPECT_EQ(std::string(ops.back()->name), "SetPageScale");
  EXPECT_EQ(Count(ops, "SetPageDefaultCTM"), 1u);
  EXPECT_EQ(entry_.valid, 1);
}

// The poster sheet is 4200 x 5940 printable and the page 2000 x 2870. The ratios are 2.1 and about
// 2.07, and the smaller one scales both axes, which keeps the page's proportions.
TEST_F(PosterDrawingTest, TheTileGridEnlargesThePageOverItsSheets) {
  PosterTileLayout tiles{};
  ASSERT_EQ(ComputeTileLayout(Pdev(), &Pdev()->JobPage, &Pdev()->PageLayout, &tiles), 0);
  EXPECT_EQ(tiles.columns, 2);
  EXPECT_EQ(tiles.rows, 2);
  // One tile has the size of the whole form paper, margins included, not that of its printable
  // area.
  EXPECT_FLOAT_EQ(tiles.tileWidth, 2100 * 600 / 254.0f);
  EXPECT_FLOAT_EQ(tiles.tileHeight, 2970 * 600 / 254.0f);
  EXPECT_EQ(tiles.transform[1], 0);
  EXPECT_EQ(tiles.transform[2], 0);
  // Twice the size, less what the margins take on one sheet.
  EXPECT_NEAR(tiles.transform[0], std::min(4200.0f / 2000, 5940.0f / 2870), 1e-4);
  EXPECT_EQ(tiles.transform[0], tiles.transform[3]);
  EXPECT_EQ(tiles.rowMajor, 1);
  EXPECT_EQ(tiles.firstRow, 0);
  EXPECT_EQ(tiles.lastRow, 1);
}

// Each case finds its direction in one of the two settings, so the device data are not consulted
// in the loop. The expected turn is 0 when that direction is the one the page needs, 90 when the
// paper feeds by the long edge against the need, and 270 when it feeds by the short edge against
// it.
TEST_F(PosterDrawingTest, TheStapleAndPunchSettingsGiveTheFeedDirection) {
  struct Case {
    WORD ddm326, ddm344, paper;
    int32_t landscape;
    WORD nup;
    int rotation;
  } cases[] = {
      {0x0606, 0, 9, 0, 1, 90},    // direction 2 for A4: a portrait page is turned
      {0x0606, 0, 9, 1, 1, 0},     // a landscape page is not
      {0x0606, 0, 9, 0, 2, 0},     // nor a portrait 2-up page
      {0x0606, 0, 3, 0, 1, 0},     // direction 1 for paper 3
      {0x0606, 0, 3, 1, 1, 270},
      {0x0101, 0, 9, 1, 8, 0},     // 8-up exchanges the need
      {0x0404, 0, 9, 0, 1, 90},
      {0x0505, 0x0202, 9, 1, 1, 270},  // the first says nothing: the second
      {0x0606, 0x0303, 77, 0, 1, 90},  // a paper 0x0606 does not know
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.ddm326 << " " << c.ddm344 << std::dec << " paper " << c.paper
                                      << " landscape " << c.landscape << " nup " << c.nup);
    PaperLayout paper{};
    paper.paperCode = c.paper;
    // The order matters: the second setting is read only when the first gives no direction, as
    // with 0x0505, or with 0x0606 for paper 77.
    const WORD settings[2] = {c.ddm326, c.ddm344};
    TrayPaperQuery query{};
    query.landscape = c.landscape;
    query.paper = &paper;
    query.paperSource = 1;
    query.nupCount = c.nup;
    query.staplePunch = settings;
    EXPECT_EQ(LoadTrayPaperInfo(Pdev(), &query), c.rotation);
  }
  // No direction from the settings and no device data: no rotation.
  PaperLayout paper{};
  const WORD none[2] = {0, 0};
  // The fields in order are landscape, paper, source, the DDM 438 value, the N-up count, a pair
  // that LoadTrayPaperInfo doesn't read, and the two settings.
  TrayPaperQuery query{0, &paper, 1, 0, 1, {0, 0}, none};
  EXPECT_EQ(LoadTrayPaperInfo(Pdev(), &query), 0);
  EXPECT_EQ(LoadTrayPaperInfo(Pdev(), nullptr), 0);
}

// The device data's tray records: paper codes and their feed directions.
class TrayDirectionTest : public testing::DeviceDataTest {
 protected:
  // Only the tests that call Printer() open a handle, so there may be none to close.
  ~TrayDirectionTest() override {
    if (printer_) ClosePrinter(printer_);
  }
  // Tray 1 lists papers 9, 3 and 8 with directions 1, 2 and 3, tray 4 gives paper 9 direction 3,
  // and tray 2 has a paper but no direction. It has to run before Printer(), which writes out what
  // the writer holds by then.
  void Trays() {
    writer_.Add(17, 1, testing::DdSizes{2100, 2970, 2100, 2970});
    writer_.Add(5, 1, DdTray{DdText::Plain("Tray 1"), 1, 1, {9, 3, 8}, {1, 2, 3}, 1, DdText::Empty()});
    writer_.Add(5, 4, DdTray{DdText::Plain("Bypass"), 1, 4, {9, 3}, {3, 1}, 0, DdText::Empty()});
    writer_.Add(5, 2, DdTray{DdText::Plain("Tray 2"), 1, 2, {9}, {}, 1, DdText::Empty()});
  }
  // Makes the device data reachable the way LoadTrayPaperInfo looks for them, from a printer
  // handle: the written pair is named among the dependent files of a driver, and a printer using
  // that driver is opened. The fixture keeps the handle and closes it, so a test must not.
  HANDLE Printer() {
    WritePair(writer_.Ddd(), writer_.Cdd());
    compat::SpoolerDriver d;
    d.name = u"Tray Driver";
    d.driverPath = u"UNIDRV.DLL";
    d.dependentFiles = {u"model.ddd", u"model.cdd"};
    EXPECT_TRUE(sys_->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = u"Tray Printer";
    p.driverName = d.name;
    EXPECT_TRUE(sys_->spooler().AddPrinter(p));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(p.name.data(), &printer_, &defaults));
    return printer_;
  }
  HANDLE printer_ = nullptr;
};

// Covers each way to get 0: paper 12 isn't in the list of tray 1, tray 2 has no direction at the
// paper's index, and tray 6 has no record. Direction 3 comes back as it is, since only
// LoadTrayPaperInfo turns it into an edge.
TEST_F(TrayDirectionTest, TheTraysPaperListGivesTheDirectionOfThePaper) {
  Trays();
  ASSERT_EQ(Open(), 0);
  DeviceDataSet set{&ddd_, &cdd_};
  PaperLayout paper{};
  struct Case {
    WORD tray, paper;
    int direction;
  } cases[] = {{1, 9, 1}, {1, 3, 2}, {1, 8, 3}, {1, 12, 0}, {4, 9, 3}, {2, 9, 0}, {6, 9, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tray " << c.tray << " paper " << c.paper);
    paper.paperCode = c.paper;
    EXPECT_EQ(QueryTrayFeedDirection(&set, c.tray, &paper), c.direction);
  }
  EXPECT_EQ(QueryTrayFeedDirection(nullptr, 1, &paper), 0);
}

// Both settings are 0 here, so the direction has to come from the device data of the opened
// printer. For tray 4 and paper 9 it is 3: with DDM 438 at 1 that means the long edge, and a
// portrait page turns by 90; with 0 it means the short edge, and only the landscape page turns, by
// 270.
TEST_F(TrayDirectionTest, DirectionThreeOfTheBypassTrayFollowsDdm438) {
  Trays();
  RenderPdev pdev{};
  pdev.Printer = Printer();
  PaperLayout paper{};
  paper.paperCode = 9;
  const WORD none[2] = {0, 0};
  struct Case {
    int16_t source, ddm438;
    int32_t landscape;
    int rotation;
  } cases[] = {
      {4, 1, 0, 90},  // direction 3 from the bypass tray with DDM 438 = 1: 2
      {4, 0, 0, 0},   // otherwise 1
      {4, 0, 1, 270},
      {1, 0, 0, 0},   // tray 1 gives A4 direction 1
      {1, 0, 1, 270},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "source " << c.source << " ddm438 " << c.ddm438 << " landscape "
                                      << c.landscape);
    TrayPaperQuery query{c.landscape, &paper, c.source, c.ddm438, 1, {0, 0}, none};
    EXPECT_EQ(LoadTrayPaperInfo(&pdev, &query), c.rotation);
  }
  // Direction 3 of another tray is 2.
  paper.paperCode = 8;
  TrayPaperQuery query{0, &paper, 1, 0, 1, {0, 0}, none};
  EXPECT_EQ(LoadTrayPaperInfo(&pdev, &query), 90);
}

// The paper-type check against the device data's tray and paper-type
// records.
TEST_F(TrayDirectionTest, ATraysPaperTypeFlagDecidesUnlessNoneIsAsked) {
  Trays();
  writer_.Add(6, 5, DdTray{DdText::Plain("Thick"), 1, 5, {}, {}, 0, DdText::Empty()});
  writer_.Add(6, 6, DdTray{DdText::Plain("Plain"), 1, 6, {}, {}, 1, DdText::Empty()});
  // A record for tray 0 that would refuse, so the first case passes only if the tray isn't looked
  // up at all.
  writer_.Add(5, 0, DdTray{DdText::Plain("No tray"), 1, 0, {}, {}, 0, DdText::Empty()});
  ASSERT_EQ(Open(), 0);
  RenderPdev pdev{};
  pdev.LeadMarker = pdev.TrailMarker = kRenderPdevMarker;
  pdev.ColorDeviceKind = 2;
  COemPdev owner{};
  auto* model = new testing::FakeDdmModel();
  owner.Model = model;
  pdev.Owner = &owner;
  pdev.DddFile = &ddd_;
  pdev.CddFile = &cdd_;
  PaperLayout paper{};
  paper.fitsDevice = 1;
  struct Case {
    WORD tray;
    int32_t paperType;
    int allowed;
  } cases[] = {
      {0, 0, 1},  // no tray record is asked for (tray 0 would refuse), nor a paper type
      {1, 0, 1},  // tray 1 takes the paper type
      {4, 0, 0},  // the bypass tray's flag refuses
      {2, 0, 1},
      {1, 5, 0},  // the thick paper type refuses
      {1, 6, 1},
      {0, 5, 0},
      {1, 9, 1},  // a paper type the device data do not know: allowed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tray " << c.tray << " type " << c.paperType);
    // The paper type reaches the check through DDM 266 and not through an argument, so it is set
    // anew for every case.
    model->values[266] = c.paperType;
    EXPECT_EQ(IsPaperTypeAllowed(&pdev, &paper, c.tray), c.allowed);
  }
  // The owner lets go of the model before it is deleted, so no pointer to it is left when the
  // owner itself goes out of scope.
  owner.Model = nullptr;
  delete model;
}

}  // namespace
}  // namespace render
