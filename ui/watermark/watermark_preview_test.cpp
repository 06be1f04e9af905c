// The watermark preview: its page geometry, printable area, margins and
// drag math as functions, then the control on a headless window: when the
// canvases are built, what the composed picture holds on the tab and in the
// editor, the guide, and dragging with the mouse.
#include "ui/watermark/watermark_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "compat/system_metrics.h"
#include "compat/testing/debug_output.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/watermark_preview_fixture.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/watermark_painter.h"

namespace sheetui {
namespace {

using testing::ScriptedDataMgr;
using testing::WatermarkPreviewTest;

// RECT is a plain Win32 struct without operator==, so the edges are compared one by one; two empty
// rectangles at different places count as different.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Turns a rectangle into left,top,right,bottom, because gtest has no readable form for RECT and a
// failed SameRect would otherwise report just "false".
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// ---- geometry

TEST(WatermarkPreviewGeometry, PageFillsTheClientAlongItsLongSideAndIsCentredAcross) {
  struct Case {
    const char* what;
    int64_t width, length;
    RECT area;
    bool landscape;
    int32_t left, top, pageWidth, pageHeight;
    RECT paper, canvasArea;
  };
  // In micrometres. The bands are 2116 at left and right and 4233 at top and bottom, which round
  // to 8 and 20 canvas pixels at 96 and 120 dpi.
  const RECT a4Area{2116, 4233, 207884, 292767};
  const Case cases[] = {
      {"portrait A4", 210000, 297000, a4Area, false, 33, 5, 134, 190, {0, 0, 794, 1403}, {8, 20, 786, 1383}},
      // The turned area: left and top change places (y values at 120 dpi).
      {"landscape A4", 210000, 297000, a4Area, true, 5, 33, 190, 134, {0, 0, 1403, 794}, {20, 8, 1383, 786}},
      // A paper longer across is shown as its portrait form, its area
      // turned with it.
      {"A4 given across", 297000, 210000, RECT{1000, 2000, 296000, 208000}, false, 33, 5, 134, 190,
       {0, 0, 794, 1403}, {8, 5, 786, 1398}},
  };
  // The two dpi arguments differ (96 and 120), so a mix-up of the axes changes the expected
  // numbers instead of passing unnoticed.
  for (const Case& c : cases) {
    PreviewGeometry g;
    ASSERT_TRUE(ComputePreviewGeometry(c.width, c.length, c.area, SIZE{200, 200}, c.landscape, 96, 120, &g)) << c.what;
    EXPECT_EQ(g.pageLeft, c.left) << c.what;
    EXPECT_EQ(g.pageTop, c.top) << c.what;
    EXPECT_EQ(g.pageWidth, c.pageWidth) << c.what;
    EXPECT_EQ(g.pageHeight, c.pageHeight) << c.what;
    EXPECT_TRUE(SameRect(g.paper, c.paper)) << c.what << ": " << Text(g.paper);
    EXPECT_TRUE(SameRect(g.area, c.canvasArea)) << c.what << ": " << Text(g.area);
    // The printable area's place on the page, in control pixels.
    EXPECT_EQ(g.offsetX, static_cast<int32_t>(static_cast<double>(g.pageWidth) / g.paper.right * g.area.left))
        << c.what;
  }
}

// Each call spoils one input and expects false, so a caller has to check the result before using
// the geometry.
TEST(WatermarkPreviewGeometry, NoPageForAPaperOrClientWithoutSize) {
  PreviewGeometry g;
  const RECT area{0, 0, 1000, 1000};
  EXPECT_FALSE(ComputePreviewGeometry(0, 297000, area, SIZE{200, 200}, false, 96, 96, &g));
  EXPECT_FALSE(ComputePreviewGeometry(210000, -1, area, SIZE{200, 200}, false, 96, 96, &g));
  // The 5 pixels kept free at each end use up a height of 10, and in landscape the next call's
  // width of 8 is less than that margin.
  EXPECT_FALSE(ComputePreviewGeometry(210000, 297000, area, SIZE{200, 10}, false, 96, 96, &g));
  EXPECT_FALSE(ComputePreviewGeometry(210000, 297000, area, SIZE{8, 200}, true, 96, 96, &g));
  EXPECT_FALSE(ComputePreviewGeometry(210000, 297000, area, SIZE{200, 200}, false, 0, 96, &g));
  // A paper so narrow that its page has no width.
  EXPECT_FALSE(ComputePreviewGeometry(1, 297000000, area, SIZE{200, 200}, false, 96, 96, &g));
}

// The reader takes the first bracketed pair of unsigned numbers, with blanks around them and text
// outside the brackets allowed. A missing bracket, comma or digit, a sign, a trailing letter or a
// value above 2147483647 is refused.
TEST(WatermarkPreviewGeometry, OriginPairsAreReadOrRefused) {
  struct Case {
    const char* text;
    bool ok;
    int32_t x, y;
  };
  const Case cases[] = {
      {"(100,200)", true, 100, 200},
      {"( 7 , 8 )", true, 7, 8},
      {"PO (0,0) tail", true, 0, 0},
      {"(1,2", false, 0, 0},
      {"1,2)", false, 0, 0},
      {"(1 2)", false, 0, 0},
      {"(,2)", false, 0, 0},
      {"(-1,2)", false, 0, 0},
      {"(1x,2)", false, 0, 0},
      {"(2147483648,1)", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    // The start value -5 cannot come from a valid pair, so it shows that a refused text leaves
    // both outputs as they were, even when the first number was readable, as in "(1,2".
    int32_t x = -5, y = -5;
    EXPECT_EQ(ParseOriginPair(c.text, &x, &y), c.ok) << c.text;
    EXPECT_EQ(x, c.ok ? c.x : -5) << c.text;
    EXPECT_EQ(y, c.ok ? c.y : -5) << c.text;
  }
  int32_t um = 0;
  // Origins count 1200 to the inch, so 1200 units are 25400 micrometres. The product must be
  // formed in more than 32 bits: 2147483647 * 25400 / 1200 is about 45 thousand million.
  EXPECT_TRUE(OriginToMicrometres(1200, &um));
  EXPECT_EQ(um, 25400);
  EXPECT_FALSE(OriginToMicrometres(2147483647, &um));  // beyond 32 bits once converted
  EXPECT_FALSE(OriginToMicrometres(-1, &um));
}

// Gives the tests a data manager filled with the preview papers. gtest builds a new fixture object
// for each test, so what one test changes in dm_ does not reach the next.
class PrintableAreaTest : public ::testing::Test {
 protected:
  PrintableAreaTest() { testing::FillPreviewPapers(dm_); }
  ScriptedDataMgr dm_;
};

// Under "PS" the area is read as four edges; otherwise it is derived from an origin taken off both
// sides. With (100,200) the origin is 100 * 25400 / 1200 = 2116 and 4233, so the right edge is
// 210000 - 2116 = 207884 and the bottom 297000 - 4233 = 292767. An origin that is missing or
// unreadable costs nothing: the whole sheet is printable. A paper without a dimension fails.
TEST_F(PrintableAreaTest, EachLanguageAndFormReadsItsOwnOrigin) {
  struct Case {
    const char* what;
    const char* pdl;
    const char* paper;
    // Set for A4 even in the rows that ask for another paper. The custom form's 1270 and 2540
    // differ from the 2116 and 4233 that (100,200) gives, which shows that A4's origin is not
    // applied to it.
    const char16_t* origin;  // A4's "*PrintableOrigin:" (null: none)
    bool ok;
    RECT area;
  };
  const Case cases[] = {
      // Left the fourth value, top the second, right the third, bottom the
      // first.
      {"PS", "PS", "A4", u"(100,200)", true, {4000, 5000, 205000, 290000}},
      {"printable origin", "PCL", "A4", u"(100,200)", true, {2116, 4233, 207884, 292767}},
      {"unreadable origin", "PCL", "A4", u"(1;2)", true, {0, 0, 210000, 297000}},
      {"no origin", "PCL", "A4", nullptr, true, {0, 0, 210000, 297000}},
      {"custom form", "PCL", "KPC_Card", u"(100,200)", true, {1270, 2540, 98730, 147460}},
      {"no dimension", "PCL", "A3", u"(100,200)", false, {}},
      {"PS without an area", "PS", "KPC_Card", nullptr, false, {}},
  };
  for (const Case& c : cases) {
    dm_.current["PDLKind"] = c.pdl;
    if (c.origin) {
      dm_.wideOptionAttributes[{"PaperSize", "A4", "*PrintableOrigin:"}] = c.origin;
    } else {
      // dm_ is shared by the rows of the table, so the origin left by the row before has to go for
      // "no origin" to be tested.
      dm_.wideOptionAttributes.erase({"PaperSize", "A4", "*PrintableOrigin:"});
    }
    RECT area{-1, -1, -1, -1};
    EXPECT_EQ(CBitmapCtrl_WatermarkPreview::GetPrintableArea(dm_, c.paper, &area), c.ok) << c.what;
    // The rectangle is compared after a success only; the rows that fail make no promise about its
    // content.
    if (c.ok) EXPECT_TRUE(SameRect(area, c.area)) << c.what << ": " << Text(area);
  }
  // A per-user custom form takes the same origin.
  dm_.current["PDLKind"] = "PCL";
  // The dimension is in micrometres, so the same 1270 and 2540 leave 100000 - 1270 = 98730 and
  // 150000 - 2540 = 147460.
  dm_.optionAttributes[{"PaperSize", "KPL_Mine", "PaperDimension"}] = {"100000", "150000"};
  RECT area{};
  ASSERT_TRUE(CBitmapCtrl_WatermarkPreview::GetPrintableArea(dm_, "KPL_Mine", &area));
  EXPECT_TRUE(SameRect(area, RECT{1270, 2540, 98730, 147460})) << Text(area);
}

// Adds margin settings to the papers. Margin values are tenths of a millimetre, so "100" is 10 mm.
// The base constructor has already filled dm_ when this one runs.
class MarginsTest : public PrintableAreaTest {
 protected:
  MarginsTest() {
    dm_.current["SpecifyMargins"] = "On";
    dm_.current["SpecifyMarginsPaperSize"] = "On";
    dm_.current["Margins_Left"] = "100";
    dm_.current["Margins_Right"] = "50";
    dm_.current["Margins_Top"] = "100";
    dm_.current["Margins_Bottom"] = "200";
    // Four options stand for three usable entries, numbered 1 to 3 in the keys that Entry()
    // writes.
    dm_.options["MarginsEntryList"] = {"Entry0", "Entry1", "Entry2", "Entry3"};
  }
  // Right, top and bottom repeat the general margins, so the left margin alone tells which entry
  // was used.
  void Entry(int n, const char* paper, int left) {
    const std::string p = "MarginsEntry" + std::to_string(n) + "_";
    dm_.current[p + "PaperSize"] = paper;
    dm_.current[p + "Left"] = std::to_string(left);
    dm_.current[p + "Right"] = "50";
    dm_.current[p + "Top"] = "100";
    dm_.current[p + "Bottom"] = "200";
  }
  // Starts from -1 so that an edge left unset would show up, and expects success even with margins
  // switched off, where the result is four zeros rather than a failure.
  RECT Margins() {
    RECT m{-1, -1, -1, -1};
    EXPECT_TRUE(CBitmapCtrl_WatermarkPreview::ComputeMargins(dm_, 96, 120, &m));
    return m;
  }
};

// Left is 10000 - 2116 = 7884 micrometres, which is 29.8 or 30 pixels at 96 dpi; right is 5000 -
// 2116 = 2884, or 11. Top is 10000 - 4233 = 5767, or 27 at 120 dpi; bottom is 20000 - 4233 =
// 15767, or 74.
TEST_F(MarginsTest, OtherSizeMarginsLessTheBandsInScreenPixelsOfEachAxis) {
  // A4's bands: 2116 across, 4233 down; x at 96, y at 120 dots per inch.
  EXPECT_TRUE(SameRect(Margins(), RECT{30, 27, 11, 74})) << Text(Margins());
  dm_.current["SpecifyMargins"] = "Off";
  EXPECT_TRUE(SameRect(Margins(), RECT{0, 0, 0, 0}));
  // A margin within the band lies wholly outside the printable area.
  dm_.current["SpecifyMargins"] = "On";
  dm_.current["Margins_Left"] = "10";
  // 1 mm less the 2.116 mm band would be negative; the result stops at 0 and does not reach back
  // into the band.
  EXPECT_EQ(Margins().left, 0);
}

// Lookup goes through the entries for the preview's paper and falls back to the general margins.
// As before, the band comes off first: (40000 - 2116) * 96 / 25400 = 143 and (30000 - 2116) * 96 /
// 25400 = 105.
TEST_F(MarginsTest, EntriesByPaperTheLaterWinsAndNotDefinedIsSkipped) {
  Entry(1, "A4", 300);
  Entry(2, "NotDefined", 999);
  Entry(3, "A4", 400);
  EXPECT_EQ(Margins().left, 143);  // entry 3's 40 mm
  // The last option of the list is no entry: entry 3 is out of the count.
  dm_.options["MarginsEntryList"] = {"Entry0", "Entry1", "Entry2"};
  EXPECT_EQ(Margins().left, 105);  // entry 1's 30 mm
  // Margins that do not depend on the paper: "OtherSize".
  dm_.current["SpecifyMarginsPaperSize"] = "Off";
  EXPECT_EQ(Margins().left, 30);
  // A paper without an entry: "OtherSize".
  dm_.current["SpecifyMarginsPaperSize"] = "On";
  // Entry 1 moves to another paper, entry 2 is "NotDefined" and entry 3 is still beyond the list,
  // so nothing matches A4 and the general 10 mm gives 30.
  Entry(1, "A3", 300);
  EXPECT_EQ(Margins().left, 30);
}

// A layout of portrait A4 in a 200 x 200 client, margins as given.
PreviewLayout A4Layout(RECT marginsCanvas = {}, RECT extent = {0, 0, 100, 40}) {
  PreviewLayout l;
  EXPECT_TRUE(ComputePreviewGeometry(210000, 297000, RECT{2116, 4233, 207884, 292767}, SIZE{200, 200}, false, 96,
                                     120, &l.geometry));
  l.marginsCanvas = marginsCanvas;
  // Control pixels per canvas pixel, different for each axis: 134 / 794 = 0.169 and 190 / 1403 =
  // 0.135. The margins 30, 27, 11, 74 become 5, 3, 1, 10, since the casts drop the fraction.
  const double sx = static_cast<double>(l.geometry.pageWidth) / l.geometry.paper.right;
  const double sy = static_cast<double>(l.geometry.pageHeight) / l.geometry.paper.bottom;
  l.marginsControl = RECT{static_cast<LONG>(marginsCanvas.left * sx), static_cast<LONG>(marginsCanvas.top * sy),
                          static_cast<LONG>(marginsCanvas.right * sx), static_cast<LONG>(marginsCanvas.bottom * sy)};
  l.extent = extent;
  l.dpiX = 96;
  l.dpiY = 120;
  return l;
}

// A pointer position passes through three units: control pixels, canvas pixels, then millimetres.
// The stored offset is in tenths of a millimetre but restricted to whole millimetres, while the
// unrounded value is kept for display. Up counts as positive vertically, although window y grows
// downwards.
TEST(WatermarkPreviewDrag, StoresWholeMillimetresAndShowsTheFraction) {
  const PreviewLayout l = A4Layout();
  // The drag area's centre: h = 0, o = 0 with "Center".
  const int32_t cx = l.geometry.pageWidth / 2 - l.geometry.offsetX;
  const int32_t cy = l.geometry.pageHeight / 2 - l.geometry.offsetY;
  PreviewDrag d = ComputePreviewDrag(l, POINT{cx, cy}, "Center");
  EXPECT_EQ(d.h, 0);
  EXPECT_EQ(d.o, 0);
  EXPECT_EQ(d.horizontal, 0);
  EXPECT_EQ(d.vertical, 0);
  // 10 control pixels right and up: 778 * 10 / 134 = 58 canvas pixels at 96
  // dots per inch (15.35 mm); 1363 * 10 / 190 = 71 at 120 (15.03 mm).
  d = ComputePreviewDrag(l, POINT{cx + 10, cy - 10}, "Center");
  EXPECT_EQ(d.canvasX, 58);
  EXPECT_EQ(d.canvasY, 71);
  EXPECT_EQ(d.horizontal, 150);
  EXPECT_EQ(d.vertical, 150);
  EXPECT_NEAR(d.millimetresX, 15.346f, 0.001f);
  // The text depends on the unit name: whole millimetres for "Millimeter", 15.346 / 25.4 = 0.6 for
  // "Inches", and for the other name tried here the millimetre figure with one decimal.
  EXPECT_EQ(FormatPreviewOffset(d.millimetresX, "Millimeter"), u"15");
  EXPECT_EQ(FormatPreviewOffset(d.millimetresX, "Inches"), u"0.6");
  EXPECT_EQ(FormatPreviewOffset(d.millimetresX, "Pica"), u"15.3");
  // Left and down: the rounding follows the sign.
  d = ComputePreviewDrag(l, POINT{cx - 10, cy + 10}, "Center");
  // -15.35 mm is cut to -15, not lowered to -16, so equal movements to either side store offsets
  // of equal size.
  EXPECT_EQ(d.horizontal, -150);
  EXPECT_EQ(d.vertical, -150);
  // "-123456.7" has nine characters: a long value with its sign is not cut short.
  EXPECT_EQ(FormatPreviewOffset(-123456.7f, "Pica").size(), 9u);
}

// Checks the drag against the painter as a round trip. A pointer position is turned into offsets,
// the painter places the watermark from them, and its centre must come back to the pointer. If one
// side changed its anchor, sign or margin rule alone, the preview would jump when the mouse is
// released.
TEST(WatermarkPreviewDrag, TheOffsetsPutTheWatermarksCentreUnderThePointerAtEveryPosition) {
  compat::testing::TestSystem system;
  // The painter takes no dpi argument, so the display is set to the same 96 and 120 that the
  // layout carries; otherwise the two would convert millimetres differently.
  system->display().setDpi(96, 120);
  const RECT margins{30, 27, 11, 74};
  const RECT extent{0, 0, 120, 50};
  const PreviewLayout l = A4Layout(margins, extent);
  // The order matters: the index into this list is also the position number written to the
  // painter's record.
  const char* names[] = {"LeftTop", "Top", "RightTop", "Left", "Center", "Right", "LeftBottom", "Bottom", "RightBottom"};
  Kppf::CDC dc(nullptr, nullptr, nullptr);
  Kppf::CGraphics graphics(dc);
  const RECT area = l.geometry.area;
  // Nothing is drawn here. The painter is wanted for ComputeOrigin alone, so it works on a device
  // context made from null arguments.
  Kppf::CWatermarkPainter painter(&graphics, nullptr, SIZE{l.geometry.paper.right, l.geometry.paper.bottom}, area,
                                  margins);
  // Leads from control pixels within the area back to canvas pixels: 778 / 134 = 5.8 across and
  // 1363 / 190 = 7.2 down.
  const double toCanvasX = static_cast<double>(area.right - area.left) / l.geometry.pageWidth;
  const double toCanvasY = static_cast<double>(area.bottom - area.top) / l.geometry.pageHeight;
  for (int position = 0; position < 9; ++position) {
    for (const POINT p : {POINT{3, 4}, POINT{40, 100}, POINT{70, 20}}) {
      const PreviewDrag d = ComputePreviewDrag(l, p, names[position]);
      painter.m_record.position = position;
      painter.m_record.horizontal = d.horizontal;
      painter.m_record.vertical = d.vertical;
      const Kppf::WatermarkPoint centre = painter.ComputeOrigin(SIZE{extent.right, extent.bottom}, 0);
      // Whole millimetres: within 1 mm (3.8 and 4.7 canvas pixels) and the
      // halvings of the sizes.
      EXPECT_NEAR(centre.x, d.h * toCanvasX, 5.0) << names[position] << " " << p.x << "," << p.y;
      EXPECT_NEAR(centre.y, d.o * toCanvasY, 6.0) << names[position] << " " << p.x << "," << p.y;
    }
  }
}

// A press outside the drag area is refused, while a move that began inside is clamped to it. The
// flag "outside" carries this between calls: a press sets or clears it and moves obey it, so the
// caller must keep it for the whole gesture.
TEST(WatermarkPreviewDrag, TheDragAreaIsThePrintableAreaLessTheMargins) {
  const PreviewLayout l = A4Layout(RECT{30, 27, 11, 74});
  const RECT window{20, 30, 220, 230};
  // The corner in screen coordinates: 20 + 33 + 1 + 5 = 59 across and 30 + 5 + 2 + 3 = 40 down.
  // Returned points are relative to it.
  const int32_t ox = window.left + l.geometry.pageLeft + l.geometry.offsetX + l.marginsControl.left;
  const int32_t oy = window.top + l.geometry.pageTop + l.geometry.offsetY + l.marginsControl.top;
  // The last position that still counts as inside: 134 - 2 - 1 - 5 = 126. The limit itself is
  // accepted and 127 is refused.
  const int32_t maxX = l.geometry.pageWidth - 2 * l.geometry.offsetX - l.marginsControl.right - l.marginsControl.left;
  bool outside = false;
  POINT p{};
  EXPECT_TRUE(PreviewDragPoint(l, POINT{ox, oy}, window, true, outside, &p));
  EXPECT_EQ(p.x, 0);
  EXPECT_FALSE(outside);
  EXPECT_TRUE(PreviewDragPoint(l, POINT{ox + maxX, oy + 1}, window, true, outside, &p));
  EXPECT_FALSE(PreviewDragPoint(l, POINT{ox + maxX + 1, oy}, window, true, outside, &p));
  EXPECT_TRUE(outside);
  // After a button-down outside, moves do not drag.
  EXPECT_FALSE(PreviewDragPoint(l, POINT{ox + 5, oy + 5}, window, false, outside, &p));
  // Inside again: moves are held within the area.
  EXPECT_TRUE(PreviewDragPoint(l, POINT{ox + 5, oy + 5}, window, true, outside, &p));
  // 50 pixels left of the corner becomes 0, and 1000 below becomes the largest y, 190 - 4 - 10 - 3
  // = 173.
  EXPECT_TRUE(PreviewDragPoint(l, POINT{ox - 50, oy + 1000}, window, false, outside, &p));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, l.geometry.pageHeight - 2 * l.geometry.offsetY - l.marginsControl.bottom - l.marginsControl.top);
}

// The guide joins an anchor on the page to the matching point of the watermark's bounds. Corner
// anchors lie one pixel inside the area less the margins: 8 + 30 + 1 = 39 at the left and 792 - 11
// - 1 = 780 at the right. The middle ones are 400 + 30 - 11 = 419 and 700 + 27 - 74 = 653. A name
// that is not known is treated as "RightBottom".
TEST(WatermarkPreviewGuide, AnchorsAndWatermarkPointsByPosition) {
  const RECT paper{0, 0, 800, 1400};
  const RECT area{8, 20, 792, 1380};
  const RECT m{30, 27, 11, 74};
  // Right and bottom are exclusive, so the points one pixel inside are 101 and 300 across. The odd
  // width shows the rounding: (100 + 301) / 2 gives 200.
  const RECT b{100, 200, 301, 401};
  struct Case {
    const char* position;
    POINT a, b;
  };
  const Case cases[] = {
      {"LeftTop", {39, 48}, {101, 201}},
      {"Top", {419, 48}, {200, 201}},
      {"RightTop", {780, 48}, {300, 201}},
      {"Left", {8 - 8 + 39, 653}, {101, 300}},
      {"Right", {780, 653}, {300, 300}},
      {"LeftBottom", {39, 1305}, {101, 400}},
      {"Bottom", {419, 1305}, {200, 400}},
      {"RightBottom", {780, 1305}, {300, 400}},
      {"Elsewhere", {780, 1305}, {300, 400}},
  };
  for (const Case& c : cases) {
    POINT a{}, p{};
    PreviewGuidePoints(paper, area, m, b, c.position, &a, &p);
    EXPECT_EQ(a.x, c.a.x) << c.position;
    EXPECT_EQ(a.y, c.a.y) << c.position;
    EXPECT_EQ(p.x, c.b.x) << c.position;
    EXPECT_EQ(p.y, c.b.y) << c.position;
  }
}

// No orientation is supplied, so its preview key must stay absent instead of being written empty.
// Comparing the list of writes also fixes their order and rules out a further one.
TEST(WatermarkPreviewInit, CopiesOnlyWhatCanBeRead) {
  ScriptedDataMgr dm;
  dm.featureAttributes[{"wmPreviewInColor", "DefaultOption"}] = {"Off"};
  dm.current["PaperSize"] = "A3";
  InitWatermarkPreview(&dm);
  EXPECT_EQ(dm.current["wmPreviewInColor"], "Off");
  EXPECT_EQ(dm.current["wmPreviewPaperSize"], "A3");
  EXPECT_EQ(dm.current.count("wmPreviewOrientation"), 0u);
  const std::vector<ScriptedDataMgr::Write> writes = {{"wmPreviewInColor", "Off"}, {"wmPreviewPaperSize", "A3"}};
  EXPECT_EQ(dm.writes, writes);
}

// ---- the control

TEST_F(WatermarkPreviewTest, CanvasesAreRebuiltOnlyForANewPaperOrientationOrRepetition) {
  Open();
  ASSERT_EQ(PaintNow(), 1);
  EXPECT_EQ(preview_->GetRebuildCount(), 1);
  PaintNow();
  EXPECT_EQ(preview_->GetRebuildCount(), 1);
  dm_.current["wmPreviewOrientation"] = "Landscape";
  PaintNow();
  EXPECT_EQ(preview_->GetRebuildCount(), 2);
  EXPECT_EQ(preview_->GetLayout().geometry.pageWidth, 190);
  dm_.current["wmPreviewPaperSize"] = "KPC_Card";
  PaintNow();
  EXPECT_EQ(preview_->GetRebuildCount(), 3);
  PaintNow();
  EXPECT_EQ(preview_->GetRebuildCount(), 3);
  dm_.current["wmRepeatOnWholePage"] = "On";
  PaintNow();
  PaintNow();
  EXPECT_EQ(preview_->GetRebuildCount(), 5);
  // The counter stands at 1 after five builds, so a rebuild does not add another background copy.
  EXPECT_EQ(preview_->GetBackgroundCopies(), 1);
  // The window was validated by every paint.
  EXPECT_FALSE(GetUpdateRect(window_, nullptr, FALSE));
}

// The control's name decides its look: the tab has a dark shadow of 3 pixels and a frame, the
// editor a lighter colour for a shadow of 5 pixels and no frame. The pixels are read from the back
// buffer and then compared with what the window shows.
TEST_F(WatermarkPreviewTest, TabAndEditorComposeTheirOwnShadowFrameAndPage) {
  struct Case {
    const char* name;
    int shadowColour;
    int offset;
    bool frame;
  };
  const Case cases[] = {{"BMP_T014_wmPreviewBitmap", COLOR_3DDKSHADOW, 3, true},
                        {"BMP_D026_wmPreviewBitmap", COLOR_BTNSHADOW, 5, false}};
  for (const Case& c : cases) {
    Open(c.name);
    ASSERT_EQ(PaintMessage(), 1) << c.name;
    const PreviewGeometry& g = preview_->GetLayout().geometry;
    const compat::PixelSurface back = Back();
    const COLORREF shadow = GetSysColor(c.shadowColour);
    // The last column and row that belong to the page. Adding the shadow's offset gives the last
    // shadow pixel, so one further to the right must have another colour.
    const int right = g.pageLeft + g.pageWidth - 1, bottom = g.pageTop + g.pageHeight - 1;
    // The shadow below and right of the page, by the offset.
    EXPECT_EQ(back.at(right + c.offset, bottom + c.offset), shadow) << c.name;
    EXPECT_NE(back.at(right + c.offset + 1, bottom + c.offset), shadow) << c.name;
    // In the shadow's column but one row above its start; the shadow is the page's rectangle moved
    // down, not a band along the full height.
    EXPECT_NE(back.at(right + c.offset, g.pageTop + c.offset - 1), shadow) << c.name;
    // The page's edge: the frame on the tab, white in the editor.
    EXPECT_EQ(back.at(g.pageLeft, g.pageTop + 50), c.frame ? GetSysColor(COLOR_3DDKSHADOW) : kWhite) << c.name;
    EXPECT_EQ(back.at(g.pageLeft + 1, g.pageTop + 50), kWhite) << c.name;
    // The watermark (red, half density: a light red) only inside the
    // printable area.
    size_t red = 0, outsideArea = 0;
    for (int y = 0; y < back.height; ++y)
      for (int x = 0; x < back.width; ++x) {
        const COLORREF p = back.at(x, y);
        // Shadow, frame and paper are greys with about equal channels. A red lead of more than 25
        // over both others picks out the watermark even where it is blended with white.
        if (GetRValue(p) > GetGValue(p) + 25 && GetRValue(p) > GetBValue(p) + 25) {
          ++red;
          if (x < g.pageLeft + g.offsetX || x >= g.pageLeft + g.pageWidth - g.offsetX || y < g.pageTop + g.offsetY ||
              y >= g.pageTop + g.pageHeight - g.offsetY)
            ++outsideArea;
        }
      }
    EXPECT_GT(red, 20u) << c.name;
    EXPECT_EQ(outsideArea, 0u) << c.name;
    // The window received the back buffer.
    const compat::PixelSurface shown = display().WindowSurface(window_);
    EXPECT_EQ(shown.pixels, back.pixels) << c.name;
    // The control has to be gone before the next case opens another one under a different name.
    preview_.reset();
  }
}

// A left margin of 100 mm less the 2.116 mm band is about 370 canvas pixels at 96 dpi. No
// watermark pixel may remain in that strip, which begins at the printable area's edge and not at
// the paper's.
TEST_F(WatermarkPreviewTest, MarginsAreWhitedOutOnThePageCanvas) {
  dm_.current["SpecifyMargins"] = "On";
  dm_.current["SpecifyMarginsPaperSize"] = "Off";
  dm_.current["Margins_Left"] = "1000";  // 100 mm from the left edge
  dm_.current["Margins_Right"] = "0";
  dm_.current["Margins_Top"] = "0";
  dm_.current["Margins_Bottom"] = "0";
  dm_.current["wmAngle"] = "0";
  dm_.current["wmText"] = "WWWWWWWWWWWW";
  Open();
  PaintNow();
  const RECT& m = preview_->GetLayout().marginsCanvas;
  ASSERT_GT(m.left, 300);
  const compat::PixelSurface canvas = Canvas();
  const RECT& area = preview_->GetLayout().geometry.area;
  size_t inMargin = 0, elsewhere = 0;
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) {
      if (canvas.at(x, y) == kWhite) continue;
      (x >= area.left && x < area.left + m.left ? inMargin : elsewhere)++;
    }
  EXPECT_EQ(inMargin, 0u);
  // Without this check a blank canvas would pass as well.
  EXPECT_GT(elsewhere, 0u);
}

// Bounds exist when an offset is not zero and the watermark is not repeated. The dots need a
// position away from the centre on top of that. Magenta is looked for because the guide is drawn
// in it and the watermark is not.
TEST_F(WatermarkPreviewTest, TheGuideComesWithBoundsAndItsDotsWithAPositionOtherThanCentre) {
  struct Case {
    const char* what;
    const char* position;
    const char* horizontal;
    const char* repeat;
    bool guide;
    bool dots;
  };
  const Case cases[] = {
      {"no offsets", "LeftTop", "0", "Off", false, false},
      {"offsets, left top", "LeftTop", "200", "Off", true, true},
      {"offsets, centre", "Center", "200", "Off", true, false},
      {"repeated", "LeftTop", "200", "On", false, false},
  };
  for (const Case& c : cases) {
    dm_.current["wmPosition"] = c.position;
    dm_.current["wmHorizontal"] = c.horizontal;
    // The fixture's watermark starts with a vertical offset of -20, which alone would bring up the
    // guide in the "no offsets" case.
    dm_.current["wmVertical"] = "0";
    dm_.current["wmRepeatOnWholePage"] = c.repeat;
    Open();
    PaintNow();
    EXPECT_EQ(preview_->HadBounds(), c.guide) << c.what;
    const compat::PixelSurface canvas = Canvas();
    size_t magenta = 0;
    for (COLORREF p : canvas.pixels) magenta += p == RGB(255, 0, 255);
    if (!c.guide) {
      EXPECT_EQ(magenta, 0u) << c.what;
    } else {
      const RECT b = preview_->GetBounds();
      // The dashed outline: some of the top edge, not all of it.
      size_t top = 0;
      for (int x = b.left; x < b.right; ++x) top += canvas.at(x, b.top) == RGB(255, 0, 255);
      EXPECT_GT(top, 0u) << c.what;
      EXPECT_LT(top, static_cast<size_t>(b.right - b.left)) << c.what;
      // A filled dot of radius 15 around the anchor (printable area and
      // margins' corner) only when the position is not the centre.
      const RECT& area = preview_->GetLayout().geometry.area;
      const RECT& m = preview_->GetLayout().marginsCanvas;
      // The probe lies 5 pixels right of and below the anchor, about 7 from the dot's middle and
      // so well inside the radius of 15.
      EXPECT_EQ(canvas.at(area.left + m.left + 1 + 5, area.top + m.top + 1 + 5) == RGB(255, 0, 255), c.dots)
          << c.what;
    }
    preview_.reset();
  }
}

// Two failures with different results. An unreadable record still gives a successful paint of an
// empty page; a paper without a dimension makes the paint return 0.
TEST_F(WatermarkPreviewTest, AnUnreadableRecordDrawsNothingAndAnUnpreparedPaintStillValidates) {
  dm_.current.erase("wmType");  // the record cannot be read
  // This offset would normally produce bounds, so their absence below comes from the missing
  // record.
  dm_.current["wmHorizontal"] = "200";
  Open();
  EXPECT_EQ(PaintMessage(), 1);
  EXPECT_FALSE(preview_->HadRecord());
  EXPECT_FALSE(preview_->HadBounds());
  for (COLORREF p : Canvas().pixels) ASSERT_EQ(p, kWhite);

  // A paper without a dimension: the canvases cannot be prepared.
  dm_.current["wmPreviewPaperSize"] = "A3";
  InvalidateRect(window_, nullptr, TRUE);
  EXPECT_EQ(PaintMessage(), 0);
  // Windows keeps sending WM_PAINT while an update region remains, so a failed paint that did not
  // validate would run in an endless loop.
  EXPECT_FALSE(GetUpdateRect(window_, nullptr, FALSE));  // validated: the paint does not repeat
}

// GetPrintableArea itself reports failure for such a paper under "PS"; the control then falls back
// to the full sheet, and the page has no band to keep clear.
TEST_F(WatermarkPreviewTest, UnderPostScriptAPaperWithoutAreaIsPrintableWhole) {
  dm_.current["PDLKind"] = "PS";
  dm_.optionAttributes.erase({"PaperSize", "A4", "ImageableArea"});
  Open();
  PaintNow();
  EXPECT_TRUE(SameRect(preview_->GetAreaMicrometres(), RECT{0, 0, 210000, 297000}));
  EXPECT_EQ(preview_->GetLayout().geometry.offsetX, 0);
}

// When no full-size bitmap is to be had, the control works on a canvas a tenth of the size. The
// test paints the same settings both ways and compares the results in control pixels, where they
// must agree to within one.
TEST_F(WatermarkPreviewTest, TheReducedCanvasKeepsTheWatermarkInProportion) {
  dm_.current["wmHorizontal"] = "300";
  dm_.current["wmVertical"] = "-400";
  dm_.current["wmPosition"] = "LeftTop";
  dm_.current["SpecifyMargins"] = "On";
  dm_.current["SpecifyMarginsPaperSize"] = "Off";
  dm_.current["Margins_Left"] = "200";
  dm_.current["Margins_Top"] = "150";
  dm_.current["Margins_Right"] = "0";
  dm_.current["Margins_Bottom"] = "0";
  Open();
  PaintNow();
  ASSERT_TRUE(preview_->HadBounds());
  ASSERT_EQ(preview_->GetLayout().canvasScale, 1.0f);
  // Copied by value, since the control that holds the layout is destroyed before the comparison.
  const PreviewLayout full = preview_->GetLayout();
  const RECT fullBounds = preview_->GetBounds();
  preview_.reset();

  // No bitmap of the full page can be made.
  compat::DisplaySettings settings = display().settings();
  // The page needs 794 * 1403 = 1113982 pixels and is refused; the drag buffer needs 402 * 570 =
  // 229140 and is allowed.
  settings.maxBitmapPixels = 300000;  // the drag buffer (402 x 570) fits, the page (794 x 1403) does not
  display().setSettings(settings);
  Open();
  PaintNow();
  ASSERT_EQ(preview_->GetLayout().canvasScale, 0.1f);
  ASSERT_TRUE(preview_->HadBounds());
  const PreviewLayout reduced = preview_->GetLayout();
  const RECT b = preview_->GetBounds();
  // Each edge in control pixels, relative to the page.
  const auto control = [](const PreviewLayout& l, LONG v, bool x) {
    return x ? v * static_cast<double>(l.geometry.pageWidth) / l.geometry.paper.right
             : v * static_cast<double>(l.geometry.pageHeight) / l.geometry.paper.bottom;
  };
  EXPECT_NEAR(control(reduced, b.left, true), control(full, fullBounds.left, true), 1.0);
  EXPECT_NEAR(control(reduced, b.right, true), control(full, fullBounds.right, true), 1.0);
  EXPECT_NEAR(control(reduced, b.top, false), control(full, fullBounds.top, false), 1.0);
  EXPECT_NEAR(control(reduced, b.bottom, false), control(full, fullBounds.bottom, false), 1.0);
  EXPECT_NEAR(reduced.marginsControl.left, full.marginsControl.left, 1.0);
  EXPECT_NEAR(reduced.marginsControl.top, full.marginsControl.top, 1.0);
  // Something of the watermark reached the reduced canvas.
  size_t painted = 0;
  for (COLORREF p : Canvas().pixels) painted += p != kWhite;
  EXPECT_GT(painted, 0u);
}

// Follows one full gesture. The press captures the mouse and already writes offsets, the move
// writes new ones and updates the two text items, and the release frees the capture and posts one
// message to the dialog.
TEST_F(WatermarkPreviewTest, DraggingWritesOffsetsShowsThemAndEndsWithOneRefresh) {
  Open();
  PaintNow();
  const PreviewLayout& l = preview_->GetLayout();
  const POINT centre{l.geometry.pageLeft + l.geometry.pageWidth / 2, l.geometry.pageTop + l.geometry.pageHeight / 2};
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, centre, true), 0);
  EXPECT_TRUE(preview_->IsDragging());
  EXPECT_EQ(GetCapture(), window_);
  // The press at the page's centre replaces the fixture's vertical -20 with 0 before the mouse has
  // moved.
  EXPECT_EQ(dm_.current["wmHorizontal"], "0");
  EXPECT_EQ(dm_.current["wmVertical"], "0");
  script().ClearTrace();
  Mouse(WM_MOUSEMOVE, POINT{centre.x + 10, centre.y - 10}, true);
  // The same 10 pixels right and up as in the drag computation test: 15.35 and 15.03 mm are stored
  // as 150 and shown as 15.
  EXPECT_EQ(dm_.current["wmHorizontal"], "150");
  EXPECT_EQ(dm_.current["wmVertical"], "150");
  EXPECT_EQ(ItemText(CBitmapCtrl_WatermarkPreview::kHorizontalText), "15");
  EXPECT_EQ(ItemText(CBitmapCtrl_WatermarkPreview::kVerticalText), "15");
  // While dragging, a paint only copies the back buffer: nothing is built.
  const int rebuilds = preview_->GetRebuildCount();
  // A new orientation normally forces a rebuild. It is put back after the paint so that later
  // paints do not see a change.
  dm_.current["wmPreviewOrientation"] = "Landscape";
  PaintNow();
  dm_.current["wmPreviewOrientation"] = "Portrait";
  EXPECT_EQ(preview_->GetRebuildCount(), rebuilds);
  // The drag image (its highlight in colour over a grey shadow) follows the
  // pointer in the back buffer.
  const compat::PixelSurface back = Back();
  // Counts pixels in a 21 x 21 square whose channels differ by more than 25; white and the grey
  // shadow have no such spread and are left out.
  const auto coloured = [&back](int left, int top) {
    size_t n = 0;
    for (int y = top; y <= top + 20; ++y)
      for (int x = left; x <= left + 20; ++x) {
        const COLORREF p = back.at(x, y);
        const int hi = std::max({GetRValue(p), GetGValue(p), GetBValue(p)});
        const int lo = std::min({GetRValue(p), GetGValue(p), GetBValue(p)});
        n += hi - lo > 25;
      }
    return n;
  };
  // The square reaches from the centre 20 pixels right and 20 up, so the pointer at (+10, -10) is
  // in its middle. The far corner, checked next, must hold no colour.
  EXPECT_GT(coloured(centre.x, centre.y - 20), 0u);
  EXPECT_EQ(coloured(back.width - 22, back.height - 22), 0u);
  // Refresh does not repaint while dragging.
  ValidateRect(window_, nullptr);
  preview_->Refresh(nullptr);
  EXPECT_FALSE(GetUpdateRect(window_, nullptr, FALSE));

  script().ClearTrace();
  EXPECT_EQ(Mouse(WM_LBUTTONUP, POINT{centre.x + 10, centre.y - 10}, false), 0);
  EXPECT_FALSE(preview_->IsDragging());
  EXPECT_EQ(GetCapture(), nullptr);
  MSG msg{};
  // Taking the messages off the queue counts them: the dialog is told once per drag, at its end,
  // not for each move.
  int refreshes = 0;
  while (PeekMessageW(&msg, dialog_, WM_APP + 1, WM_APP + 1, PM_REMOVE)) ++refreshes;
  EXPECT_EQ(refreshes, 1);
  // Refresh repaints again, with the frame.
  preview_->Refresh(nullptr);
  EXPECT_TRUE(GetUpdateRect(window_, nullptr, FALSE));
}

// A press outside blocks the whole gesture, even when the pointer then enters the area with the
// button held. Another press is needed to start.
TEST_F(WatermarkPreviewTest, AButtonDownOutsideStartsNothingUntilTheNextOneInside) {
  Open();
  PaintNow();
  Mouse(WM_LBUTTONDOWN, POINT{1, 1}, true);  // on the shadow's side, outside the page
  EXPECT_FALSE(preview_->IsDragging());
  Mouse(WM_MOUSEMOVE, InArea(20, 20), true);
  Mouse(WM_MOUSEMOVE, InArea(30, 30), true);
  EXPECT_EQ(dm_.current["wmHorizontal"], "0");
  EXPECT_EQ(dm_.current["wmVertical"], "-20");  // as the watermark had it
  Mouse(WM_LBUTTONUP, InArea(30, 30), false);
  Mouse(WM_LBUTTONDOWN, InArea(20, 20), true);
  EXPECT_TRUE(preview_->IsDragging());
  EXPECT_NE(dm_.current["wmVertical"], "-20");
  Mouse(WM_LBUTTONUP, InArea(20, 20), false);
}

// SkipNextPreviewClick is a global flag that the next press uses up. The moves belonging to that
// press are ignored too, and the following press drags as usual.
TEST_F(WatermarkPreviewTest, TheClickAfterTheBitmapChooserIsSwallowedOnce) {
  Open();
  PaintNow();
  SkipNextPreviewClick = true;
  Mouse(WM_LBUTTONDOWN, InArea(20, 20), true);
  Mouse(WM_MOUSEMOVE, InArea(40, 40), true);
  EXPECT_FALSE(SkipNextPreviewClick);
  EXPECT_EQ(dm_.current["wmHorizontal"], "0");
  EXPECT_EQ(dm_.current["wmVertical"], "-20");
  Mouse(WM_LBUTTONUP, InArea(40, 40), false);
  Mouse(WM_LBUTTONDOWN, InArea(20, 20), true);
  EXPECT_NE(dm_.current["wmVertical"], "-20");
  Mouse(WM_LBUTTONUP, InArea(20, 20), false);
}

// Three conditions each switch the mouse off: the control is the tab's, the watermark has no name,
// or it is repeated. Nothing may be left behind: no capture, no write and no message to the
// dialog.
TEST_F(WatermarkPreviewTest, TheMouseDoesNothingOnTheTabWithoutANameOrWhenRepeated) {
  struct Case {
    const char* what;
    const char* name;
    const char* wmName;
    const char* repeat;
  };
  const Case cases[] = {
      {"tab", "BMP_T014_wmPreviewBitmap", "Draft", "Off"},
      {"no name", "BMP_D026_wmPreviewBitmap", "", "Off"},
      {"repeated", "BMP_D026_wmPreviewBitmap", "Draft", "On"},
  };
  for (const Case& c : cases) {
    dm_.current["wmName"] = c.wmName;
    dm_.current["wmRepeatOnWholePage"] = c.repeat;
    Open(c.name);
    PaintNow();
    // Drops what opening and painting may have written, so that the list holds the writes of the
    // mouse messages alone.
    dm_.writes.clear();
    Mouse(WM_LBUTTONDOWN, InArea(20, 20), true);
    Mouse(WM_MOUSEMOVE, InArea(30, 30), true);
    Mouse(WM_LBUTTONUP, InArea(30, 30), false);
    EXPECT_FALSE(preview_->IsDragging()) << c.what;
    EXPECT_EQ(GetCapture(), nullptr) << c.what;
    EXPECT_TRUE(dm_.writes.empty()) << c.what;
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, dialog_, WM_APP + 1, WM_APP + 1, PM_REMOVE)) << c.what;
    preview_.reset();
  }
}

// What the preview tells the debugger: after each paint that composed the
// page, its header (layout name, kind, dialog item) and the description of
// what it shows, which names the paper, the page and the watermark's
// bounds once a drag moved it off its anchor; after each press, held move
// and release, the drag's state with the offsets then written. A paint
// while dragging and a move without the button tell nothing.
TEST_F(WatermarkPreviewTest, PaintsAndMouseMessagesAreToldToTheDebugger) {
  compat::DebugOutput& debug = system_->debugOutput();
  Open();
  // Output from opening the control is thrown away; the single text counted below belongs to the
  // paint.
  debug.Clear();
  PaintNow();
  std::vector<std::u16string> texts = debug.Texts();
  ASSERT_EQ(texts.size(), 1u);
  const std::string paint = Kppf::WideToUtf8(texts[0]);
  // rfind with position 0 matches at the start of the text or not at all, so comparing with 0
  // tests for a prefix.
  EXPECT_EQ(paint.rfind("Watermark preview: BMP_D026_wmPreviewBitmap (editor), item 4100\n  paper: A4, "
                        "orientation Portrait\n  page: left 33, top 5, 134 x 190 control pixels\n",
                        0),
            0u)
      << paint;
  EXPECT_NE(paint.find("\n  watermark: extent "), std::string::npos) << paint;
  // The watermark stands off its anchor: it has bounds.
  const size_t bounds = paint.find(", bounds (");
  ASSERT_NE(bounds, std::string::npos) << paint;
  // Keeps the bounds as text up to the end of the line, to be compared with the same piece after
  // the drag.
  const std::string before = paint.substr(bounds, paint.find('\n', bounds) - bounds);
  EXPECT_NE(paint.find("\n  canvases: built by this paint (1 build)\n"), std::string::npos) << paint;
  // Everything after the header line is the description function's own result, so the two cannot
  // drift apart.
  EXPECT_EQ(paint.substr(paint.find('\n') + 1), DescribeWatermarkPreview(*preview_));

  debug.Clear();
  const POINT at = InArea(20, 20);
  Mouse(WM_MOUSEMOVE, at, false);  // no button: nothing to tell
  Mouse(WM_LBUTTONDOWN, at, true);
  PaintNow();  // while dragging: the back buffer copied only
  Mouse(WM_MOUSEMOVE, InArea(30, 30), true);
  Mouse(WM_LBUTTONUP, InArea(30, 30), false);
  texts = debug.Texts();
  // Five events but three texts: press, held move and release, in that order.
  ASSERT_EQ(texts.size(), 3u);
  const std::string header = "Watermark preview: BMP_D026_wmPreviewBitmap (editor), item 4100, mouse: ";
  // Built after the release, yet it must match the move's text too: releasing at the same point
  // leaves the offsets as the move wrote them.
  const std::string offsets =
      "wmHorizontal " + dm_.current["wmHorizontal"] + ", wmVertical " + dm_.current["wmVertical"] + "\n";
  EXPECT_EQ(Kppf::WideToUtf8(texts[1]), header + "dragging, " + offsets);
  EXPECT_EQ(Kppf::WideToUtf8(texts[2]), header + "not dragging, " + offsets);
  // The press wrote offsets that the move has since replaced in dm_, so its text is checked up to
  // the first number only.
  EXPECT_EQ(Kppf::WideToUtf8(texts[0]).rfind(header + "dragging, wmHorizontal ", 0), 0u);
  EXPECT_NE(Kppf::WideToUtf8(texts[0]), Kppf::WideToUtf8(texts[1]));  // the move wrote other offsets

  // Painted again after the drag, the watermark's bounds have moved.
  debug.Clear();
  PaintNow();
  texts = debug.Texts();
  ASSERT_EQ(texts.size(), 1u);
  const std::string again = Kppf::WideToUtf8(texts[0]);
  const size_t moved = again.find(", bounds (");
  ASSERT_NE(moved, std::string::npos) << again;
  EXPECT_NE(again.substr(moved, again.find('\n', moved) - moved), before) << again;
  // The drag changes offsets, not paper or orientation, so the canvases survive it and the build
  // count is still 1.
  EXPECT_NE(again.find("\n  canvases: kept (1 build)\n"), std::string::npos) << again;
}

// Offsets appear as stored, in tenths of a millimetre and with their sign, whether or not a drag
// is running.
TEST(WatermarkPreviewDescription, TheDragStateNamesTheOffsets) {
  EXPECT_EQ(DescribePreviewDrag(true, -220, 30), "dragging, wmHorizontal -220, wmVertical 30");
  EXPECT_EQ(DescribePreviewDrag(false, 0, 0), "not dragging, wmHorizontal 0, wmVertical 0");
}

// Without a prepared layout there is no drag area to test the pointer against, so presses and
// moves must have no effect. The debugger is told the reason in place of the usual description.
TEST_F(WatermarkPreviewTest, WithoutCanvasesNoDragHappens) {
  dm_.current["wmPreviewPaperSize"] = "A3";  // no dimension
  Open();
  system_->debugOutput().Clear();
  EXPECT_EQ(PaintNow(), 0);
  EXPECT_EQ(Kppf::WideToUtf8(system_->debugOutput().Joined()),
            "Watermark preview: BMP_D026_wmPreviewBitmap (editor), item 4100\n  not prepared: the preview's paper A3 "
            "cannot be read or has no dimension\n");
  dm_.writes.clear();
  Mouse(WM_LBUTTONDOWN, POINT{100, 100}, true);
  Mouse(WM_MOUSEMOVE, POINT{110, 90}, true);
  EXPECT_FALSE(preview_->IsDragging());
  EXPECT_TRUE(dm_.writes.empty());
  // Paints and refreshes go on.
  ValidateRect(window_, nullptr);
  // Refresh holds back during a drag only; a preview that could not be prepared still asks for a
  // repaint, which gives it another chance once the paper changes.
  preview_->Refresh(nullptr);
  EXPECT_TRUE(GetUpdateRect(window_, nullptr, FALSE));
  Mouse(WM_LBUTTONUP, POINT{110, 90}, false);
}

}  // namespace
}  // namespace sheetui
