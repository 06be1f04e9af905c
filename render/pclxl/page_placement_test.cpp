// The page placement, checked on what the printer receives: each transform
// is written as the page-transform operators, read back by the host's
// reader and turned into a matrix again; where the page lands is checked by
// mapping its printable corners onto the sheet.
#include "render/pclxl/page_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "compat/kernel.h"
#include "render/job/job_controller.h"
#include "render/pclxl/placement_arithmetic.h"
#include "render/testing/graphics_fixture.h"

namespace render {
namespace {

using Matrix = std::array<float, 6>;

constexpr float kDotsPerTenth = 600.0f / 254.0f;

// A4 in tenths of a millimetre, printable 2000 x 2870 from (50, 50).
PaperLayout A4() {
  PaperLayout p{};
  p.paperCode = 9;
  p.width = 2100, p.height = 2970;
  p.printableWidth = 2000, p.printableHeight = 2870;
  p.offsetX = 50, p.offsetY = 50;
  p.marginLeft = p.marginRight = 50;
  p.marginTop = p.marginBottom = 50;
  p.fitsDevice = 1;
  return p;
}

struct Point {
  float x, y;
};

Point Apply(const Matrix& t, float x, float y) { return {x * t[0] + y * t[2] + t[4], x * t[1] + y * t[3] + t[5]}; }

// The matrix the page-transform operators of `ops` give, read as the
// writer means them: the origin moved after SetPageDefaultCTM, then the
// page angle (90 turns the x axis towards -y) and the scale. `comment`
// gets a "MIRROR!!!" or "CTM!!!" comment written with them.
Matrix Decode(const std::vector<const kphost::pclxl::Operator*>& ops, std::string* comment) {
  double ox = 0, oy = 0, sx = 1, sy = 1;
  int64_t angle = 0;
  bool afterDefault = false;
  for (const auto* op : ops) {
    const std::string name = op->name;
    if (name == "Comment" && comment) *comment = op->Text("CommentData").value_or("");
    if (name == "SetPageDefaultCTM") afterDefault = true;
    if (!afterDefault) continue;
    if (name == "SetPageOrigin") {
      const auto o = op->XyOf("PageOrigin");
      ox += o->x, oy += o->y;
    } else if (name == "SetPageRotation") {
      angle = *op->Int("PageAngle");
    } else if (name == "SetPageScale") {
      const auto s = op->XyOf("PageScale");
      sx = s->x, sy = s->y;
    }
  }
  const float x = static_cast<float>(sx), y = static_cast<float>(sy);
  const float dx = static_cast<float>(ox), dy = static_cast<float>(oy);
  switch ((angle % 360 + 360) % 360) {
    case 90: return {0, -x, y, 0, dx, dy};
    case 180: return {-x, 0, 0, -y, dx, dy};
    case 270: return {0, x, -y, 0, dx, dy};
    default: return {x, 0, 0, y, dx, dy};
  }
}

class PagePlacementTest : public testing::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    cache_.owner = Pdev();
    cache_.entry = &entry_;
    entry_.valid = 1;
    Pdev()->JobResources.PageTransforms = &cache_;
    PageLayoutState& l = Layout();
    l = PageLayoutState{};
    l.formPaper = A4();
    l.mediaPaper = A4();
    l.resolutionX = l.resolutionY = 600;
    l.zoomPercent = 100;
    l.scaleX = l.scaleY = 10000;
    Nup(1);
  }
  void TearDown() override {
    Pdev()->JobResources.PageTransforms = nullptr;
    GraphicsTest::TearDown();
  }

  PageLayoutState& Layout() { return Pdev()->PageLayout; }
  // N-up as the job settings derive it for a portrait base.
  void Nup(WORD count, int32_t order = 0) {
    PageLayoutState& l = Layout();
    l.nupCount = count;
    switch (count) {
      case 2: l.nupColumns = 1, l.nupRows = 2; break;
      case 4: l.nupColumns = 2, l.nupRows = 2; break;
      case 9: l.nupColumns = 3, l.nupRows = 3; break;
      default: l.nupColumns = 1, l.nupRows = 1; break;
    }
    l.nupSheetRotated = count == 2 || count == 8 || count == 32 ? 1 : 0;
    l.nupLandscape = l.nupBaseLandscape ^ l.nupSheetRotated;
    l.outputSizeMode = order;
  }

  Matrix Place(int slot, int side = 0) {
    Matrix t{};
    EXPECT_EQ(PlaceSlot(Pdev(), &Pdev()->JobPage, t.data(), &Layout(), slot, side), 0);
    return t;
  }
  // Writes `t` through the layout comparison and reads it back.
  Matrix WrittenAndRead(const Matrix& t, std::string* comment = nullptr) {
    NewOperators();
    EXPECT_EQ(IsSameLayout(&cache_, t.data()), 0);
    return Decode(NewOperators(), comment);
  }
  // The page's printable corners on the sheet, from the drawing's origin.
  static std::array<Point, 4> Corners(const Matrix& t) {
    const float w = 2000 * kDotsPerTenth, h = 2870 * kDotsPerTenth;
    return {Apply(t, 0, 0), Apply(t, w, 0), Apply(t, 0, h), Apply(t, w, h)};
  }
  static void ExpectOnSheetPrintable(const Matrix& t) {
    const float lo = 50 * kDotsPerTenth - 0.5f;
    const float right = 2050 * kDotsPerTenth + 0.5f, bottom = 2920 * kDotsPerTenth + 0.5f;
    for (const Point& p : Corners(t)) {
      EXPECT_GE(p.x, lo);
      EXPECT_LE(p.x, right);
      EXPECT_GE(p.y, lo);
      EXPECT_LE(p.y, bottom);
    }
  }
  static void ExpectNear(const Matrix& a, const Matrix& b, float tolerance) {
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
  }

  PageTransformCache cache_{};
  TransformCacheEntry entry_{};
};

TEST_F(PagePlacementTest, OneUpOnEqualPapersIsAPureTranslationByThePrintableOffsets) {
  const Matrix t = Place(0);
  const float offset = 50 * kDotsPerTenth;
  ExpectNear(t, {1, 0, 0, 1, offset, offset}, 1e-3f);
  std::string comment;
  const Matrix read = WrittenAndRead(t, &comment);
  EXPECT_EQ(comment, "") << "the two flips cancel: no mirror";
  ExpectNear(read, {1, 0, 0, 1, std::trunc(offset), std::trunc(offset)}, 1e-4f);
}

TEST_F(PagePlacementTest, TwoUpTurnsEachPageAQuarterIntoItsHalfOfTheSheet) {
  Nup(2, 3);
  const float fit = std::min(2000.0f / 2870, 1435.0f / 2000);
  float centreY[2];
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    const Matrix t = Place(slot);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[3], 0);
    EXPECT_NEAR(std::fabs(t[1]), fit, 1e-5);
    EXPECT_NEAR(std::fabs(t[2]), fit, 1e-5);
    ExpectOnSheetPrintable(t);
    centreY[slot] = Apply(t, 1000 * kDotsPerTenth, 1435 * kDotsPerTenth).y;
    std::string comment;
    const Matrix read = WrittenAndRead(t, &comment);
    EXPECT_EQ(comment, "");
    ExpectNear(read, {t[0], t[1], t[2], t[3], std::trunc(t[4]), std::trunc(t[5])}, 1e-4f);
  }
  // The two pages take the two halves of the sheet's printable height.
  EXPECT_NEAR(std::fabs(centreY[0] - centreY[1]), 1435 * kDotsPerTenth, 1);

  // Another page order starts in the other half.
  Nup(2, 5);
  EXPECT_NEAR(Apply(Place(0), 1000 * kDotsPerTenth, 1435 * kDotsPerTenth).y, centreY[1], 0.5);
}

TEST_F(PagePlacementTest, FourUpKeepsThePagesUprightAtTheFitScaleInReadingOrder) {
  Nup(4, 3);  // right, then down
  const float offset = 50 * kDotsPerTenth;
  const Point expected[4] = {{offset, offset},
                             {offset + 1000 * kDotsPerTenth, offset},
                             {offset, offset + 1435 * kDotsPerTenth},
                             {offset + 1000 * kDotsPerTenth, offset + 1435 * kDotsPerTenth}};
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const Matrix t = Place(slot);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[2], 0);
    EXPECT_NEAR(t[0], 0.5f, 1e-6);
    EXPECT_NEAR(t[3], 0.5f, 1e-6);
    const Point origin = Apply(t, 0, 0);
    EXPECT_NEAR(origin.x, expected[slot].x, 0.01);
    EXPECT_NEAR(origin.y, expected[slot].y, 0.01);
    std::string comment;
    const Matrix read = WrittenAndRead(t, &comment);
    EXPECT_EQ(comment, "");
    ExpectNear(read, {0.5f, 0, 0, 0.5f, std::trunc(t[4]), std::trunc(t[5])}, 1e-4f);
  }
}

TEST_F(PagePlacementTest, TheSameTransformTwiceIsWrittenOnce) {
  const Matrix t = Place(0);
  ASSERT_EQ(IsSameLayout(&cache_, t.data()), 0);
  EXPECT_EQ(Count(NewOperators(), "SetPageOrigin"), 1u);
  ASSERT_EQ(IsSameLayout(&cache_, t.data()), 0);
  EXPECT_TRUE(NewOperators().empty());
  // Another transform, and the same one after the record was reset.
  Matrix other = t;
  other[4] += 1;
  ASSERT_EQ(IsSameLayout(&cache_, other.data()), 0);
  EXPECT_EQ(Count(NewOperators(), "SetPageOrigin"), 1u);
  ASSERT_EQ(ResetGraphicsStateIfNeeded(&cache_), 0);
  ASSERT_EQ(IsSameLayout(&cache_, other.data()), 0);
  EXPECT_EQ(Count(NewOperators(), "SetPageOrigin"), 1u);
  // An invalid record always writes.
  entry_.valid = 0;
  ASSERT_EQ(IsSameLayout(&cache_, other.data()), 0);
  EXPECT_EQ(Count(NewOperators(), "SetPageOrigin"), 1u);
}

TEST_F(PagePlacementTest, SlotsAndSidesOutsideTheSheetFail) {
  Matrix t{};
  EXPECT_EQ(PlaceSlot(Pdev(), &Pdev()->JobPage, t.data(), &Layout(), 31, 0), 0);
  EXPECT_EQ(PlaceSlot(Pdev(), &Pdev()->JobPage, t.data(), &Layout(), 32, 0), -1);
  EXPECT_EQ(PlaceSlot(Pdev(), &Pdev()->JobPage, t.data(), &Layout(), -1, 0), -1);
  EXPECT_EQ(PlaceSlot(Pdev(), &Pdev()->JobPage, t.data(), &Layout(), 0, 2), -1);
  EXPECT_EQ(PlaceBookletSlot(Pdev(), &Pdev()->JobPage, t.data(), &Layout(), 32, 1), -1);
  EXPECT_EQ(PlaceSlot(Pdev(), nullptr, t.data(), &Layout(), 0, 0), -1);
  int32_t rect[4];
  EXPECT_EQ(GetSlotRectangle(rect, &Pdev()->JobPage, &Layout(), 32, 0), -1);
}

TEST_F(PagePlacementTest, TheHalfTurnIsTakenAboutThePrintableArea) {
  struct Case {
    BYTE code;
    int32_t landscape;
    bool turned;
  } cases[] = {{0, 0, false}, {1, 0, false}, {2, 0, true}, {3, 0, true}, {1, 1, true}, {2, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << int(c.code) << " landscape " << c.landscape);
    Layout().rotationCode = c.code;
    Layout().landscape = c.landscape;
    Layout().nupBaseLandscape = c.landscape;
    Nup(1);
    const Matrix t = Place(0);
    if (c.landscape) {
      EXPECT_EQ(t[0], 0) << "a landscape page is turned onto the portrait sheet";
      continue;
    }
    EXPECT_EQ(t[0], c.turned ? -1 : 1);
    EXPECT_EQ(t[3], c.turned ? -1 : 1);
    ExpectOnSheetPrintable(t);
  }
}

TEST_F(PagePlacementTest, TheBindingEdgeMovesOrShrinksThePrintableArea) {
  // 20 mm on the left where the sheet keeps 5.
  Layout().edgeCode = 1;
  Layout().edgeDistance1 = 200;
  const float offset = 50 * kDotsPerTenth, shift = 150 * kDotsPerTenth;
  Matrix t = Place(0);
  EXPECT_NEAR(t[0], 1, 1e-6) << "moved: the page keeps its size";
  EXPECT_NEAR(t[4], offset + shift, 0.01);
  Layout().ddm1283Flag = 1;
  t = Place(0);
  EXPECT_NEAR(t[0], (2000.0f - 150) / 2000, 1e-5) << "shrunk: the page fits what is left";
  EXPECT_NEAR(Apply(t, 0, 0).x, offset + shift, 0.01);
}

TEST_F(PagePlacementTest, TheBackOfAManualDuplexSheetIsTurnedAboutTheMediaPaper) {
  Pdev()->JobSettings.manualDuplex = 1;
  Layout().duplexBinding = 2;
  const Matrix front = Place(0, 0);
  const Matrix back = Place(0, 1);
  const float w = 2100 * kDotsPerTenth, h = 2970 * kDotsPerTenth;
  for (auto [x, y] : {std::pair<float, float>{0, 0}, {300, 700}}) {
    const Point f = Apply(front, x, y), b = Apply(back, x, y);
    EXPECT_NEAR(b.x, w - f.x, 0.01);
    EXPECT_NEAR(b.y, h - f.y, 0.01);
  }
  Layout().duplexBinding = 1;
  ExpectNear(Place(0, 1), front, 1e-4f);
}

// The escape's dots come from outside: the largest moves are computed
// without overflowing (the sanitizers check the arithmetic).
TEST_F(PagePlacementTest, TheEscapeLayoutTakesAnyMove) {
  Matrix moved{};
  for (int32_t d : {INT32_MAX, INT32_MIN, 8454661, -8454661}) {
    EXPECT_EQ(PlaceEscapeLayout(Pdev(), moved.data(), d, d, 0), 0) << d;
    EXPECT_EQ(PlaceEscapeLayout(Pdev(), moved.data(), d, INT32_MAX, 1), 0) << d;
  }
}

TEST_F(PagePlacementTest, TheEscapeLayoutMovesByTheDotsAndAddsTheBindingHalfTurn) {
  Matrix still{}, moved{};
  ASSERT_EQ(PlaceEscapeLayout(Pdev(), still.data(), 0, 0, 0), 0);
  ASSERT_EQ(PlaceEscapeLayout(Pdev(), moved.data(), 600, 300, 0), 0);
  // 600 dots at 600 dpi are 254 tenths of a millimetre; 300 are 127.
  EXPECT_NEAR(moved[4] - still[4], 600, 0.01);
  EXPECT_NEAR(moved[5] - still[5], 300, 0.01);
  // A quarter-turned page takes the move along the exchanged axes: (dx, dy)
  // on the sheet, at the scale of the turned page.
  Matrix turned{}, turnedMoved{};
  ASSERT_EQ(PlaceEscapeLayout(Pdev(), turned.data(), 0, 0, 1), 0);
  ASSERT_EQ(PlaceEscapeLayout(Pdev(), turnedMoved.data(), 600, 300, 1), 0);
  EXPECT_EQ(turned[0], 0) << "turned a quarter";
  const Point a = Apply(turned, 0, 0), b = Apply(turnedMoved, 0, 0);
  const float fit = std::fabs(turned[1]);
  EXPECT_NEAR(fit, 2000.0f / 2870, 1e-5);
  EXPECT_NEAR(b.x - a.x, 600 * fit, 0.01);
  EXPECT_NEAR(b.y - a.y, 300 * fit, 0.01);

  // An upright 1-up page turned half by its layout: the overlay is turned
  // with it about the printable area.
  Layout().rotationCode = 2;
  Matrix half{};
  ASSERT_EQ(PlaceEscapeLayout(Pdev(), half.data(), 0, 0, 0), 0);
  const float w = 2000 * kDotsPerTenth, h = 2870 * kDotsPerTenth;
  Matrix expected = still;
  const float turn[6] = {-1, 0, 0, -1, w, h};
  ConcatTransform(expected.data(), turn);
  ExpectNear(half, expected, 1e-3f);

  // A booklet page: one half turn, and a second one (upright again) for the
  // other binding.
  Layout().rotationCode = 0;
  Pdev()->JobSettings.booklet = 1;
  Layout().bookletBinding = 1;
  ASSERT_EQ(PlaceEscapeLayout(Pdev(), half.data(), 0, 0, 0), 0);
  ExpectNear(half, expected, 1e-3f);
  Layout().bookletBinding = 2;
  ASSERT_EQ(PlaceEscapeLayout(Pdev(), half.data(), 0, 0, 0), 0);
  ExpectNear(half, still, 1e-3f);
}

TEST_F(PagePlacementTest, SlotRectanglesAreSheetDotsFromTheTop) {
  Nup(4, 3);
  const float offset = 50 * kDotsPerTenth;
  int32_t rect[4];
  ASSERT_EQ(GetSlotRectangle(rect, &Pdev()->JobPage, &Layout(), 0, 0), 0);
  EXPECT_EQ(rect[0], static_cast<int32_t>(offset));
  EXPECT_EQ(rect[1], static_cast<int32_t>(offset));
  EXPECT_EQ(rect[2], static_cast<int32_t>(offset + 1000 * kDotsPerTenth));
  EXPECT_EQ(rect[3], static_cast<int32_t>(offset + 1435 * kDotsPerTenth));
  ASSERT_EQ(GetSlotRectangle(rect, &Pdev()->JobPage, &Layout(), 3, 0), 0);
  EXPECT_EQ(rect[2], static_cast<int32_t>(offset + 2000 * kDotsPerTenth));
  EXPECT_EQ(rect[3], static_cast<int32_t>(offset + 2870 * kDotsPerTenth));
}

TEST_F(PagePlacementTest, TenthsOfAMillimetreBecomeDotsOfEachAxis) {
  Layout().resolutionX = 600;
  Layout().resolutionY = 300;
  float v = -7;
  ASSERT_EQ(TenthMmToDots(&Layout(), &v, 254, 1), 0);
  EXPECT_EQ(v, 600);
  ASSERT_EQ(TenthMmToDots(&Layout(), &v, 254, 0), 0);
  EXPECT_EQ(v, 300);
  Layout().resolutionY = 0;
  v = -7;
  ASSERT_EQ(TenthMmToDots(&Layout(), &v, 254, 0), 0);
  EXPECT_EQ(v, -7) << "no resolution: untouched";
  EXPECT_EQ(TenthMmToDots(nullptr, &v, 1, 1), -1);
  EXPECT_EQ(TenthMmToDotsInt(&Layout(), 100, 1), 236);  // 236.22
  EXPECT_FLOAT_EQ(TenthMmToDotsF(&Layout(), 100, 1), 100 * 600.0f / 254);
}

// The frames around the N-up slots of a sheet.
TEST_F(PagePlacementTest, FramesUseAQuarterPointPenInsetByHalfOfIt) {
  struct Case {
    int16_t dpi;
    int pen, inset;
  } cases[] = {{600, 2, 2}, {1200, 4, 3}, {0, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    Restart();
    Layout().resolutionX = Layout().resolutionY = c.dpi;
    Nup(4, 3);
    entry_.valid = 1;
    const Matrix identity = {1, 0, 0, 1, 0, 0};
    std::memcpy(entry_.matrix, identity.data(), sizeof entry_.matrix);
    ASSERT_EQ(DrawNupBorders(Pdev(), 2), 0);
    const auto ops = NewOperators();
    const auto* pen = FirstOf(ops, "SetPenWidth");
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->Int("PenWidth"), c.pen);
    EXPECT_EQ(Count(ops, "LinePath"), 8u) << "four lines a slot";
    EXPECT_EQ(Count(ops, "PaintPath"), 8u);
    // The first line of each slot starts at its top-left corner, inset
    // (without a resolution the slots have no extent; the pen is 600 dpi's).
    std::vector<std::pair<double, double>> starts;
    for (const auto* op : ops)
      if (std::string(op->name) == "SetCursor") starts.emplace_back(op->XyOf("Point")->x, op->XyOf("Point")->y);
    ASSERT_EQ(starts.size(), 8u);
    // The lines are drawn under the sheet's transform: on the sheet they
    // lie on the slots, where the pages of the slots lie.
    Matrix sheet{};
    ASSERT_EQ(PlaceNupSlot(Pdev(), sheet.data()), 0);
    for (int slot = 0; slot < 2; ++slot) {
      SCOPED_TRACE(slot);
      int32_t rect[4];
      ASSERT_EQ(GetSlotRectangle(rect, &Pdev()->JobPage, &Layout(), slot, 0), 0);
      const Point from = Apply(sheet, starts[4 * slot].first, starts[4 * slot].second);
      const Point across = Apply(sheet, starts[4 * slot + 2].first, starts[4 * slot + 2].second);
      EXPECT_NEAR(from.x, rect[0] + c.inset, 1);
      EXPECT_NEAR(from.y, rect[1] + c.inset, 1);
      EXPECT_NEAR(across.x, rect[2] - c.inset, 1);
      EXPECT_NEAR(across.y, rect[3] - c.inset, 1);
      if (c.dpi != 0) {
        const Point page = Apply(Place(slot), 0, 0);
        EXPECT_NEAR(page.x, rect[0], 1);
        EXPECT_NEAR(page.y, rect[1], 1);
      }
    }
    // The identity is written although it was in force, and the record's
    // switch comes back.
    const size_t origin = ops.size() - 1;
    EXPECT_EQ(std::string(ops[origin]->name), "SetPageScale");
    EXPECT_EQ(entry_.valid, 1);
  }
}

}  // namespace
}  // namespace render
