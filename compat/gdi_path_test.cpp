/*
 * Checks the path, pen, transform and text-outline calls by running them on a white memory canvas
 * and reading the outcome back, either as the recorded points through GetPath or as painted pixels
 * through GetPixel and a colour count. A path test opens a bracket, adds figures and ends the
 * bracket, since both reading and painting need a finished path; painting then uses the path up,
 * so points are read first. The fixture's context, bitmap and previously selected bitmap are
 * shared by its helpers and freed at teardown. Expected values are worked out by hand from pixel
 * centres, cell sizes and matrices.
 */
#include "compat/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/gdi.h"
#include "compat/testing/ui_fixture.h"

namespace {

using compat::testing::UiScriptTest;

// The canvas and each brush, pen or text get colours of their own, so one exact comparison tells
// which call painted a pixel.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The two vectors run in parallel: types[i] belongs to points[i], and Get gives them the same
// length.
struct Path {
  std::vector<POINT> points;
  std::vector<BYTE> types;
};

// A figure of a path: its points, from its move-to to its close flag.
struct Contour {
  std::vector<POINT> points;
  bool closed = false;
};

// Splits a path at its move-to points. The close flag is masked off before the comparison because
// it shares the type byte with the kind of point; five points followed by a three-point Polyline
// come out as two contours of 5 and 3.
std::vector<Contour> Contours(const Path& p) {
  std::vector<Contour> out;
  for (size_t i = 0; i < p.points.size(); ++i) {
    if ((p.types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO) out.emplace_back();
    // Relies on the path's first point being a move-to: without one there would be no contour yet
    // for back() to return.
    out.back().points.push_back(p.points[i]);
    if (p.types[i] & PT_CLOSEFIGURE) out.back().closed = true;
  }
  return out;
}

// Twice the signed area (shoelace); positive is clockwise on the screen,
// y pointing down.
long long SignedArea2(const std::vector<POINT>& poly) {
  // For the corners (5, 6), (15, 6), (15, 16), (5, 16) the terms are -60, 150, 160 and -50, which
  // sum to 200, twice the area of a 10 x 10 square. An empty polygon gives 0.
  long long a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    // The index wraps so that the last point is joined to the first; the figure need not repeat
    // its starting point.
    const POINT p = poly[i], q = poly[(i + 1) % poly.size()];
    // Each product is widened first, as two LONG coordinates multiplied in 32 bits could overflow.
    a += static_cast<long long>(p.x) * q.y - static_cast<long long>(q.x) * p.y;
  }
  return a;
}

// Owns one canvas at a time. A test calls MakeCanvas before it uses dc_, and one that needs
// several canvases must free each itself, because MakeCanvas overwrites the handles without
// releasing what they held.
class GdiPathTest : public UiScriptTest {
 protected:
  compat::DisplayDevice& display() { return system_->display(); }

  // A white w x h colour canvas.
  void MakeCanvas(int w, int h) {
    // The bitmap is modelled on the screen and not on dc_: a new memory context holds a one-bit
    // bitmap, and a bitmap made compatible with that would be one-bit too and lose the colours.
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(dc_ && bitmap_);
    // Keeps the bitmap the context came with, so that it can be selected again before bitmap_ is
    // deleted.
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, w, h};
    // A new bitmap starts out black, so the white that the tests compare with has to be painted.
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }

  void TearDown() override {
    // dc_ is null when a test made no canvas or has already freed its own, and then there is
    // nothing to release here.
    if (dc_) {
      SelectObject(dc_, old_);
      DeleteDC(dc_);
      DeleteObject(bitmap_);
    }
    // A test has to delete the pens it creates, which also means selecting them out first; one
    // left over fails here, whatever the test itself checked.
    EXPECT_EQ(display().LivePens(), 0u);
    UiScriptTest::TearDown();
  }

  // Returns the surface by value, so each call gives a snapshot that later drawing does not
  // change.
  compat::PixelSurface Pixels() { return system_->display().BitmapPixels(bitmap_); }

  // Counts exact matches by adding up the comparisons as 0 or 1. Together with a few single
  // pixels, the total shows that nothing was painted elsewhere.
  size_t Count(COLORREF color) {
    const compat::PixelSurface p = Pixels();
    size_t n = 0;
    for (COLORREF c : p.pixels) n += c == color;
    return n;
  }

  // Asks for the number of points with a size of 0, then fetches into arrays of just that length.
  // A refusal (-1) fails the test and an empty path does not; both return an empty Path. The
  // points are in logical units under the transform set at the time of the call.
  Path Get() {
    Path p;
    const int n = GetPath(dc_, nullptr, nullptr, 0);
    EXPECT_GE(n, 0);
    if (n <= 0) return p;
    p.points.resize(static_cast<size_t>(n));
    p.types.resize(static_cast<size_t>(n));
    EXPECT_EQ(GetPath(dc_, p.points.data(), p.types.data(), n), n);
    return p;
  }

  void SelectRedBrush() {
    SelectObject(dc_, GetStockObject(DC_BRUSH));
    SetDCBrushColor(dc_, kRed);
  }

  // A negative height asks for a character height rather than a cell height, which is why -12 can
  // yield cells 16 pixels high further down.
  static LOGFONTW Font(LONG height) {
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWeight = FW_NORMAL;
    const char16_t face[] = u"Arial";
    // sizeof counts the terminating zero as well, so the copied name is terminated.
    std::memcpy(f.lfFaceName, face, sizeof face);
    return f;
  }

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Puts four kinds of figure into one bracket, to pin down how many points each adds, their types
// and where the close flag goes.
TEST_F(GdiPathTest, PathRecordsEveryFigureWithItsTypes) {
  MakeCanvas(64, 64);
  ASSERT_TRUE(BeginPath(dc_));
  MoveToEx(dc_, 1, 2, nullptr);
  LineTo(dc_, 11, 2);
  const POINT curve[3] = {{12, 3}, {13, 4}, {14, 5}};
  ASSERT_TRUE(PolyBezierTo(dc_, curve, 3));
  ASSERT_TRUE(CloseFigure(dc_));
  const POINT line[3] = {{20, 20}, {30, 20}, {30, 30}};
  Polyline(dc_, line, 3);
  Rectangle(dc_, 5, 6, 15, 16);
  Ellipse(dc_, 0, 0, 40, 20);
  ASSERT_TRUE(EndPath(dc_));

  // The open figure has a move-to, a line and three curve points; Polyline adds 3 points;
  // Rectangle adds 4, closing by the flag instead of repeating its first corner; Ellipse adds a
  // move-to and four curves of 3 points each, 13.
  EXPECT_EQ(GetPath(dc_, nullptr, nullptr, 0), 5 + 3 + 4 + 13);
  const Path p = Get();
  const std::vector<BYTE> expected = {
      PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE,
      PT_MOVETO, PT_LINETO, PT_LINETO,
      PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE,
      PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO,
      PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE,
  };
  ASSERT_EQ(p.types.size(), expected.size());
  for (size_t i = 0; i < p.types.size(); ++i) EXPECT_EQ(p.types[i], expected[i]) << i;
  EXPECT_EQ(p.points[0].x, 1);
  EXPECT_EQ(p.points[4].x, 14);
  EXPECT_EQ(p.points[4].y, 5);
  // The rectangle: its corners clockwise from the top left.
  const std::vector<POINT> corners = {{5, 6}, {15, 6}, {15, 16}, {5, 16}};
  // The rectangle starts at index 5 + 3 = 8.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.points[8 + i].x, corners[i].x);
    EXPECT_EQ(p.points[8 + i].y, corners[i].y);
  }
  // The ellipse: from its right, through the bottom, left and top, back.
  const std::vector<POINT> ends = {{40, 10}, {20, 20}, {0, 10}, {20, 0}, {40, 10}};
  // The ellipse starts at index 5 + 3 + 4 = 12 and each curve takes three points, so a step of 3
  // lands on the curves' end points; the last is 12 + 12 = 24, the path's final point.
  for (size_t i = 0; i < ends.size(); ++i) {
    EXPECT_EQ(p.points[12 + 3 * i].x, ends[i].x) << i;
    EXPECT_EQ(p.points[12 + 3 * i].y, ends[i].y) << i;
  }
}

// Walks one context through its states, no path, open bracket, finished path and used-up path, and
// checks which calls each state refuses.
TEST_F(GdiPathTest, GetPathRefusesWithoutClosedPathOrRoom) {
  MakeCanvas(8, 8);
  EXPECT_EQ(GetPath(dc_, nullptr, nullptr, 0), -1);  // no path yet
  EXPECT_EQ(GetLastError(), ERROR_CAN_NOT_COMPLETE);
  BeginPath(dc_);
  Rectangle(dc_, 0, 0, 4, 4);
  EXPECT_EQ(GetPath(dc_, nullptr, nullptr, 0), -1);  // still open
  EXPECT_FALSE(FillPath(dc_));
  EndPath(dc_);
  POINT points[3];
  BYTE types[3];
  // Four points do not fit into three entries. The call is refused instead of returning a part,
  // and the next query shows that the path outlives the refusal.
  EXPECT_EQ(GetPath(dc_, points, types, 3), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetPath(dc_, nullptr, nullptr, 0), 4);
  EXPECT_FALSE(CloseFigure(dc_));  // the bracket is closed
  EXPECT_TRUE(FillPath(dc_));
  EXPECT_EQ(GetPath(dc_, nullptr, nullptr, 0), -1);  // filling used it up
  // FillPath has consumed the path, so there is nothing to stroke and no open bracket to end.
  EXPECT_FALSE(StrokePath(dc_));
  EXPECT_FALSE(EndPath(dc_));
  EXPECT_EQ(GetPath(nullptr, nullptr, nullptr, 0), -1);
}

TEST_F(GdiPathTest, FilledRectangleColoursThePixelsWhoseCentresItHolds) {
  MakeCanvas(120, 80);
  SelectRedBrush();
  BeginPath(dc_);
  MoveToEx(dc_, 0, 0, nullptr);
  LineTo(dc_, 100, 0);
  LineTo(dc_, 100, 50);
  LineTo(dc_, 0, 50);
  EndPath(dc_);  // left open: filling closes it
  ASSERT_TRUE(FillPath(dc_));
  // 100 x 50 pixels. Column 99 has its centre at 99.5, inside the edge at 100, while column 100
  // has its centre at 100.5, outside it; rows 49 and 50 divide the same way.
  EXPECT_EQ(Count(kRed), 5000u);
  EXPECT_EQ(GetPixel(dc_, 99, 49), kRed);
  EXPECT_EQ(GetPixel(dc_, 100, 49), kWhite);
  EXPECT_EQ(GetPixel(dc_, 99, 50), kWhite);
}

// Two nested rectangles; the inner one runs clockwise or, reversed,
// counter-clockwise.
TEST_F(GdiPathTest, FillModesDecideNestedContours) {
  struct Case {
    int mode;
    bool innerReversed;
    bool holeKept;
  };
  // At (30, 30) ALTERNATE sees two edges to cross, an even count, so the hole stays whichever way
  // the inner square runs. WINDING adds directions: opposite ones cancel to 0 and leave the hole,
  // equal ones add up to 2 in size and fill it.
  const Case cases[] = {
      {ALTERNATE, true, true}, {WINDING, true, true},    // a ring
      {ALTERNATE, false, true}, {WINDING, false, false},  // the same direction fills under WINDING
  };
  for (const Case& c : cases) {
    MakeCanvas(60, 60);
    SelectRedBrush();
    // A fresh context starts with ALTERNATE, and the setter answers with the mode it replaces, so
    // both lines expect the same value in each case.
    EXPECT_EQ(GetPolyFillMode(dc_), ALTERNATE);
    EXPECT_EQ(SetPolyFillMode(dc_, c.mode), ALTERNATE);
    BeginPath(dc_);
    // The outer square counter-clockwise (reversed), the inner one either way.
    const POINT outer[5] = {{10, 10}, {10, 50}, {50, 50}, {50, 10}, {10, 10}};
    Polyline(dc_, outer, 5);
    if (c.innerReversed) {
      Rectangle(dc_, 20, 20, 40, 40);  // clockwise: opposite to the outer
    } else {
      const POINT inner[5] = {{20, 20}, {20, 40}, {40, 40}, {40, 20}, {20, 20}};
      Polyline(dc_, inner, 5);
    }
    EndPath(dc_);
    ASSERT_TRUE(FillPath(dc_));
    EXPECT_EQ(GetPixel(dc_, 15, 15), kRed);
    EXPECT_EQ(GetPixel(dc_, 30, 30), c.holeKept ? kWhite : kRed) << c.mode << " " << c.innerReversed;
    // The outer square covers 40 x 40 = 1600 pixels and the inner one 20 x 20 = 400.
    EXPECT_EQ(Count(kRed), c.holeKept ? 1600u - 400u : 1600u);
    // The canvas is freed here because the next case makes a new one. Clearing dc_ afterwards
    // keeps TearDown from releasing the last one twice.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    dc_ = nullptr;
  }
}

TEST_F(GdiPathTest, BezierCurvesAreFilledAlongTheCurveNotTheirControlPoints) {
  MakeCanvas(110, 110);
  SelectRedBrush();
  BeginPath(dc_);
  MoveToEx(dc_, 0, 0, nullptr);
  // Halfway along, the four points weigh 1/8, 3/8, 3/8 and 1/8, which gives x = 50 and y = 3/8 *
  // 100 + 3/8 * 100 = 75. Rows 70 and 78 lie on either side of that.
  const POINT curve[3] = {{0, 100}, {100, 100}, {100, 0}};
  PolyBezierTo(dc_, curve, 3);
  EndPath(dc_);
  FillPath(dc_);
  EXPECT_EQ(GetPixel(dc_, 50, 70), kRed);    // the curve's lowest point is y 75
  EXPECT_EQ(GetPixel(dc_, 50, 78), kWhite);
  // At row 60 the curve's left side is near x = 19, so x = 5 is outside it; at row 30 it is near x
  // = 3.7, so the same column is inside.
  EXPECT_EQ(GetPixel(dc_, 5, 60), kWhite);   // inside the control points only
  EXPECT_EQ(GetPixel(dc_, 5, 30), kRed);
}

TEST_F(GdiPathTest, PensStrokeWithTheirWidthAndDashes) {
  MakeCanvas(120, 60);
  HPEN solid = CreatePen(PS_SOLID, 1, kBlue);
  HPEN wide = CreatePen(PS_SOLID, 5, kBlue);
  HPEN dash = CreatePen(PS_DASH, 1, kRed);
  ASSERT_TRUE(solid && wide && dash);
  // Style 7 is not one that CreatePen accepts, so no pen is made and none is left to delete.
  EXPECT_EQ(CreatePen(7, 1, 0), nullptr);
  LOGPEN record{};
  // The return value is the number of bytes written, here the whole record.
  ASSERT_EQ(GetObjectW(wide, sizeof record, &record), static_cast<int>(sizeof record));
  EXPECT_EQ(record.lopnWidth.x, 5);
  EXPECT_EQ(GetObjectType(wide), OBJ_PEN);

  // The context's first pen is kept, because the test's own pens cannot be deleted until something
  // else is selected.
  const HGDIOBJ stockPen = SelectObject(dc_, solid);
  EXPECT_EQ(stockPen, GetStockObject(BLACK_PEN));
  BeginPath(dc_);
  MoveToEx(dc_, 0, 10, nullptr);
  LineTo(dc_, 50, 10);
  EndPath(dc_);
  ASSERT_TRUE(StrokePath(dc_));
  // Both end points of the stroked path are painted: x = 0 and x = 50 are blue, x = 51 is not.
  for (int x : {0, 25, 50}) EXPECT_EQ(GetPixel(dc_, x, 10), kBlue) << x;
  EXPECT_EQ(GetPixel(dc_, 51, 10), kWhite);
  EXPECT_EQ(GetPixel(dc_, 25, 9), kWhite);
  EXPECT_EQ(GetPixel(dc_, 25, 11), kWhite);
  EXPECT_FALSE(DeleteObject(solid));  // still selected

  SelectObject(dc_, wide);
  MoveToEx(dc_, 10, 30, nullptr);  // outside a path: drawn at once
  LineTo(dc_, 60, 30);
  int rows = 0;
  // Column 35 is well away from both ends of the line, so the count is the stroke's width alone.
  for (int y = 20; y < 40; ++y) rows += GetPixel(dc_, 35, y) == kBlue;
  EXPECT_EQ(rows, 5);

  SelectObject(dc_, dash);
  MoveToEx(dc_, 0, 50, nullptr);
  LineTo(dc_, 96, 50);
  int dashes = 0, painted = 0;
  for (int x = 0; x < 120; ++x) {
    const bool on = GetPixel(dc_, x, 50) == kRed;
    painted += on;
    // A dash begins at a red pixel whose left neighbour is not red; x = 0 has no neighbour to
    // read.
    if (on && (x == 0 || GetPixel(dc_, x - 1, 50) != kRed)) ++dashes;
  }
  // With a period of 24 pixels the line from 0 to 96 holds 96 / 24 = 4 dashes. The next two checks
  // say that dashes cover more than the gaps do, and that there are gaps.
  EXPECT_EQ(dashes, 4);
  EXPECT_GT(painted, 96 / 2);
  EXPECT_LT(painted, 96);

  // Selecting the old pen releases the last of the three, and the deletions, refused for a
  // selected pen above, now succeed.
  SelectObject(dc_, stockPen);
  EXPECT_TRUE(DeleteObject(solid));
  EXPECT_TRUE(DeleteObject(wide));
  EXPECT_TRUE(DeleteObject(dash));
}

// The fill covers 10 to 29 both ways and the border runs along 10 and 30. Pixel (10, 20) belongs
// to both, so its blue shows that the pen goes last; (30, 30) is reached by the pen alone.
TEST_F(GdiPathTest, StrokeAndFillPaintsTheInsideThenTheBorder) {
  MakeCanvas(40, 40);
  SelectRedBrush();
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  const HGDIOBJ oldPen = SelectObject(dc_, pen);
  BeginPath(dc_);
  Rectangle(dc_, 10, 10, 30, 30);
  EndPath(dc_);
  ASSERT_TRUE(StrokeAndFillPath(dc_));
  EXPECT_EQ(GetPixel(dc_, 20, 20), kRed);
  EXPECT_EQ(GetPixel(dc_, 10, 20), kBlue);
  EXPECT_EQ(GetPixel(dc_, 30, 30), kBlue);
  EXPECT_EQ(GetPixel(dc_, 31, 31), kWhite);
  SelectObject(dc_, oldPen);
  DeleteObject(pen);
}

// With no bracket open, the figures are painted straight away with the selected pen and brush.
TEST_F(GdiPathTest, EllipseAndPolylineOutsideAPathDrawWithPenAndBrush) {
  MakeCanvas(80, 60);
  SelectRedBrush();
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  const HGDIOBJ oldPen = SelectObject(dc_, pen);
  ASSERT_TRUE(Ellipse(dc_, 10, 10, 50, 40));
  EXPECT_EQ(GetPixel(dc_, 30, 25), kRed);
  EXPECT_EQ(GetPixel(dc_, 10, 25), kBlue);  // leftmost point of the border
  EXPECT_EQ(GetPixel(dc_, 30, 10), kBlue);
  EXPECT_EQ(GetPixel(dc_, 12, 12), kWhite);  // the corner of its box
  // A closed polyline is only stroked.
  const POINT triangle[4] = {{55, 5}, {75, 5}, {65, 25}, {55, 5}};
  ASSERT_TRUE(Polyline(dc_, triangle, 4));
  EXPECT_EQ(GetPixel(dc_, 65, 5), kBlue);
  EXPECT_EQ(GetPixel(dc_, 65, 10), kWhite);
  // A single point makes no line, so the call is refused.
  EXPECT_FALSE(Polyline(dc_, triangle, 1));
  // A hollow brush leaves the inside.
  SelectObject(dc_, GetStockObject(NULL_BRUSH));
  // The selected brush is now the hollow one: the centre of the ellipse keeps the canvas's white
  // and its edge is still drawn by the pen.
  Ellipse(dc_, 10, 42, 30, 58);
  EXPECT_EQ(GetPixel(dc_, 20, 50), kWhite);
  EXPECT_EQ(GetPixel(dc_, 10, 50), kBlue);
  SelectObject(dc_, oldPen);
  DeleteObject(pen);
}

// A glyph here is a cell-sized outline with a smaller contour inside. The test ties those outlines
// to what DrawTextW measures, then to what TextOutW paints.
TEST_F(GdiPathTest, GlyphOutlinesMatchTheMeasuredTextAndHaveHoles) {
  struct Case {
    int dpiX;
    int dpiY;
    LONG height;
    const char16_t* text;
  };
  // Unequal resolutions on the two axes catch a mix-up of width and height, and the space in "Wm
  // X" takes up room without adding a contour.
  const Case cases[] = {
      {96, 96, -24, u"AB"},
      {96, 120, -30, u"Wm X"},
      {120, 96, -30, u"Wm X"},
      {96, 120, -3, u"ii"},  // cells too small for an inner contour
  };
  for (const Case& c : cases) {
    // Set before the context and the font are made, so that both come into being at this
    // resolution.
    display().setDpi(c.dpiX, c.dpiY);
    MakeCanvas(200, 80);
    const LOGFONTW logical = Font(c.height);
    HFONT font = CreateFontIndirectW(&logical);
    const HGDIOBJ oldFont = SelectObject(dc_, font);
    const int n = static_cast<int>(std::u16string(c.text).size());
    // Starts as an empty rectangle at the point where TextOutW will write, so the measured box can
    // be compared with the outlines without shifting it.
    RECT measured{5, 7, 5, 7};
    DrawTextW(dc_, c.text, n, &measured, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    TEXTMETRICW m{};
    GetTextMetricsW(dc_, &m);

    BeginPath(dc_);
    ASSERT_TRUE(TextOutW(dc_, 5, 7, c.text, n));
    EndPath(dc_);
    const Path p = Get();
    const std::vector<Contour> contours = Contours(p);
    // Starts inside out, with left beyond right and top beyond bottom, so the first point replaces
    // all four sides.
    RECT extent{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (const POINT& pt : p.points) {
      extent.left = std::min(extent.left, pt.x);
      extent.top = std::min(extent.top, pt.y);
      extent.right = std::max(extent.right, pt.x);
      extent.bottom = std::max(extent.bottom, pt.y);
    }
    EXPECT_EQ(extent.left, measured.left);
    EXPECT_EQ(extent.top, measured.top);
    EXPECT_EQ(extent.right, measured.right);
    EXPECT_EQ(extent.bottom, measured.bottom);
    size_t blanks = 0;
    for (const char16_t* q = c.text; *q; ++q) blanks += *q == u' ';
    // An inner contour needs a cell of at least 3 pixels each way.
    const bool holes = m.tmAveCharWidth >= 3 && m.tmHeight >= 3;
    // For "Wm X" that is (4 - 1) * 2 = 6 contours; cells without holes give one contour per
    // character.
    ASSERT_EQ(contours.size(), (static_cast<size_t>(n) - blanks) * (holes ? 2 : 1));
    for (size_t i = 0; i < contours.size(); ++i) {
      EXPECT_TRUE(contours[i].closed);
      const long long area = SignedArea2(contours[i].points);
      // Contours with holes alternate, outer at even and inner at odd indices, which is also why
      // contours[i - 1] is the outline around inner contour i.
      if (!holes || i % 2 == 0) {
        EXPECT_GT(area, 0) << i;  // outer: clockwise on the screen
      } else {
        EXPECT_LT(area, 0) << i;  // inner: the other way
        EXPECT_LT(-area, SignedArea2(contours[i - 1].points));
      }
    }
    // Filled under the platform's default mode and under WINDING, the
    // first glyph keeps its hole.
    for (int mode : {ALTERNATE, WINDING}) {
      if (!holes) break;
      RECT all{0, 0, 200, 80};
      // Wiped before each mode, or the glyphs of the first pass would still be there to satisfy
      // the second.
      FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      SetPolyFillMode(dc_, mode);
      SetTextColor(dc_, kBlue);
      TextOutW(dc_, 5, 7, c.text, n);
      EXPECT_EQ(GetPixel(dc_, 5, 7), kBlue);
      // The middle of the first cell lies in its hole, so it stays white although the corner
      // checked above is blue.
      EXPECT_EQ(GetPixel(dc_, 5 + m.tmAveCharWidth / 2, 7 + m.tmHeight / 2), kWhite) << mode;
    }
    SelectObject(dc_, oldFont);
    DeleteObject(font);
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    dc_ = nullptr;
  }
}

// DrawTextW in a path bracket lays its lines out as it measures them and
// adds each line's glyphs as TextOutW would; clipped to the rectangle
// unless DT_NOCLIP, and the answer is the whole text's height either way.
TEST_F(GdiPathTest, DrawTextInAPathAddsTheGlyphsOfItsLines) {
  display().setDpi(96, 96);
  MakeCanvas(200, 200);
  const LOGFONTW logical = Font(-12);  // cells of 16 x 7
  HFONT font = CreateFontIndirectW(&logical);
  const HGDIOBJ oldFont = SelectObject(dc_, font);
  TEXTMETRICW m{};
  GetTextMetricsW(dc_, &m);
  // The boxes expected below are built from 16 x 7 cells, so other metrics stop the test here
  // instead of failing it box by box.
  ASSERT_EQ(m.tmHeight, 16);
  ASSERT_EQ(m.tmAveCharWidth, 7);
  // The outer contours' boxes.
  const auto cells = [](const Path& p) {
    std::vector<RECT> out;
    for (const Contour& c : Contours(p)) {
      // Inner contours run the other way and have a negative area; skipping them leaves one box
      // per visible character.
      if (SignedArea2(c.points) <= 0) continue;
      RECT r{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
      for (const POINT& pt : c.points) {
        r.left = std::min(r.left, pt.x);
        r.top = std::min(r.top, pt.y);
        r.right = std::max(r.right, pt.x);
        r.bottom = std::max(r.bottom, pt.y);
      }
      out.push_back(r);
    }
    return out;
  };
  // In the two narrow cases the width of 10 is less than the 14 that "ab" needs, yet the word
  // stays on one line. Clipping then cuts "b" from 17..24 down to 17..20 and drops the second
  // line, which starts at y 36, below the bottom of 30.
  struct Case {
    const char* name;
    RECT rect;
    UINT format;
    std::vector<RECT> expected;
  } cases[] = {
      // "ab cd" in 3 characters' width breaks before "cd".
      {"wrapped", {10, 20, 31, 100}, DT_WORDBREAK,
       {{10, 20, 17, 36}, {17, 20, 24, 36}, {10, 36, 17, 52}, {17, 36, 24, 52}}},
      // Cut one pixel below the first line's top and inside "b".
      {"clipped", {10, 20, 20, 30}, DT_WORDBREAK, {{10, 20, 17, 30}, {17, 20, 20, 30}}},
      {"not clipped", {10, 20, 20, 30}, DT_WORDBREAK | DT_NOCLIP,
       {{10, 20, 17, 36}, {17, 20, 24, 36}, {10, 36, 17, 52}, {17, 36, 24, 52}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // DrawTextW takes the rectangle by a pointer it may write through, so it gets a copy and not
    // the const case.
    RECT rect = c.rect;
    ASSERT_TRUE(BeginPath(dc_));
    // Two lines of 16 pixels give 32, even when the clipped rectangle is just 10 high. The length
    // -1 means that the text ends at its zero.
    EXPECT_EQ(DrawTextW(dc_, u"ab cd", -1, &rect, c.format), 32);
    ASSERT_TRUE(EndPath(dc_));
    const std::vector<RECT> got = cells(Get());
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].left, c.expected[i].left) << i;
      EXPECT_EQ(got[i].top, c.expected[i].top) << i;
      EXPECT_EQ(got[i].right, c.expected[i].right) << i;
      EXPECT_EQ(got[i].bottom, c.expected[i].bottom) << i;
    }
  }
  // Nothing is painted: the canvas stays white.
  EXPECT_EQ(Count(kWhite), 200u * 200u);
  SelectObject(dc_, oldFont);
  DeleteObject(font);
}

TEST_F(GdiPathTest, TextWidthsFollowTheHorizontalResolution) {
  // The same font is as high at any LOGPIXELSX and as wide as that axis
  // makes it.
  const LOGFONTW logical = Font(-40);
  SIZE sizes[2]{};
  const int dpiX[2] = {96, 120};
  for (int i = 0; i < 2; ++i) {
    display().setDpi(dpiX[i], 120);
    HDC screen = GetDC(nullptr);
    // Made anew on each pass, after the resolution has changed.
    HFONT font = CreateFontIndirectW(&logical);
    const HGDIOBJ old = SelectObject(screen, font);
    RECT r{0, 0, 0, 0};
    DrawTextW(screen, u"HHHHHHHHHH", 10, &r, DT_CALCRECT | DT_SINGLELINE);
    // The rectangle was measured from (0, 0), so its right and bottom are the text's width and
    // height.
    sizes[i] = SIZE{r.right, r.bottom};
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
  }
  EXPECT_EQ(sizes[0].cy, sizes[1].cy);
  // Ten characters, each allowed one pixel at 96 and that pixel scaled by 1.25, give a tolerance
  // of 12.5.
  EXPECT_NEAR(sizes[0].cx * 120.0 / 96.0, sizes[1].cx, 10.0 * 120 / 96);  // a rounding per character
  EXPECT_LT(sizes[0].cx, sizes[1].cx);
}

TEST_F(GdiPathTest, WorldTransformIsRefusedInCompatibleMode) {
  MakeCanvas(8, 8);
  const XFORM scale{2, 0, 0, 3, 0, 0};
  EXPECT_EQ(GetGraphicsMode(dc_), GM_COMPATIBLE);
  // A transform needs the advanced mode; the same matrix is accepted two lines on, once the mode
  // has been switched.
  EXPECT_FALSE(SetWorldTransform(dc_, &scale));
  EXPECT_EQ(SetGraphicsMode(dc_, GM_ADVANCED), GM_COMPATIBLE);
  ASSERT_TRUE(SetWorldTransform(dc_, &scale));
  XFORM got{};
  ASSERT_TRUE(GetWorldTransform(dc_, &got));
  EXPECT_EQ(got.eM11, 2);
  EXPECT_EQ(got.eM22, 3);
  // Back to the compatible mode only with the identity.
  EXPECT_EQ(SetGraphicsMode(dc_, GM_COMPATIBLE), 0);
  // The determinant is 1 * 4 - 2 * 2 = 0, so this matrix has no inverse and cannot map device
  // points back to logical ones.
  const XFORM singular{1, 2, 2, 4, 0, 0};
  EXPECT_FALSE(SetWorldTransform(dc_, &singular));
  const XFORM identity{1, 0, 0, 1, 0, 0};
  ASSERT_TRUE(SetWorldTransform(dc_, &identity));
  EXPECT_EQ(SetGraphicsMode(dc_, GM_COMPATIBLE), GM_ADVANCED);
  EXPECT_EQ(SetGraphicsMode(dc_, 3), 0);
}

TEST_F(GdiPathTest, LPtoDPMapsPointsThroughTheWorldTransform) {
  MakeCanvas(8, 8);
  SetGraphicsMode(dc_, GM_ADVANCED);
  struct Case {
    XFORM xform;
    POINT in;
    POINT out;
  };
  // In the halving rows 1.5 becomes 2, -1.5 becomes -2, 0.5 becomes 1 and 2.5 becomes 3. The last
  // row takes (4, 1) to 2 * 1 + 10 = 12 and -2 * 4 + 20 = 12.
  const Case cases[] = {
      {{2, 0, 0, 3, 0, 0}, {5, -7}, {10, -21}},           // scale
      {{0, 1, -1, 0, 0, 0}, {10, 3}, {-3, 10}},           // quarter turn: x' = -y, y' = x
      {{1, 0, 0, 1, 100, -50}, {1, 2}, {101, -48}},       // translation
      {{0.5f, 0, 0, 0.5f, 0, 0}, {3, -3}, {2, -2}},       // halves away from zero
      {{0.5f, 0, 0, 0.5f, 0, 0}, {1, 5}, {1, 3}},
      {{0.25f, 0, 0, 0.25f, 0, 0}, {5, -5}, {1, -1}},     // 1.25 to the nearest
      {{0, -2, 2, 0, 10, 20}, {4, 1}, {12, 12}},          // x' = 2y + 10, y' = -2x + 20
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetWorldTransform(dc_, &c.xform));
    // The second point is the origin, which any matrix sends to its translation; it shows that the
    // whole array is converted and not just the first entry.
    POINT p[2] = {c.in, {0, 0}};
    ASSERT_TRUE(LPtoDP(dc_, p, 2));
    EXPECT_EQ(p[0].x, c.out.x) << c.in.x << "," << c.in.y;
    EXPECT_EQ(p[0].y, c.out.y) << c.in.x << "," << c.in.y;
    EXPECT_EQ(p[1].x, static_cast<LONG>(c.xform.eDx));
    EXPECT_EQ(p[1].y, static_cast<LONG>(c.xform.eDy));
  }
  EXPECT_FALSE(LPtoDP(dc_, nullptr, 1));
}

TEST_F(GdiPathTest, CombineTransformAppliesTheFirstThenTheSecond) {
  const XFORM scale{2, 0, 0, 2, 0, 0};
  const XFORM move{1, 0, 0, 1, 10, 0};
  const XFORM turn{0, 1, -1, 0, 0, 0};  // (x, y) -> (-y, x)
  // Applies a matrix without rounding. The numbers used are small integers, which float and double
  // hold exactly, so the results can be compared for equality.
  const auto apply = [](const XFORM& m, double x, double y) {
    return std::pair<double, double>(x * m.eM11 + y * m.eM21 + m.eDx, x * m.eM12 + y * m.eM22 + m.eDy);
  };
  struct Case {
    XFORM a;
    XFORM b;
    std::pair<double, double> of1_2;  // where (1, 2) goes
  };
  const Case cases[] = {
      {scale, move, {12, 4}},   // scale, then move
      {move, scale, {22, 4}},   // move, then scale
      {move, turn, {-2, 11}},   // (11, 2) turned
      {turn, move, {8, 1}},     // (-2, 1) moved
  };
  for (const Case& c : cases) {
    XFORM r{};
    ASSERT_TRUE(CombineTransform(&r, &c.a, &c.b));
    EXPECT_EQ(apply(r, 1, 2), c.of1_2);
    // The result may be the same object as either operand, so a product written out member by
    // member before the operands were fully read would give a wrong answer here.
    XFORM aliasedFirst = c.a;
    ASSERT_TRUE(CombineTransform(&aliasedFirst, &aliasedFirst, &c.b));
    EXPECT_EQ(apply(aliasedFirst, 1, 2), c.of1_2);
    XFORM aliasedSecond = c.b;
    ASSERT_TRUE(CombineTransform(&aliasedSecond, &c.a, &aliasedSecond));
    EXPECT_EQ(apply(aliasedSecond, 1, 2), c.of1_2);
  }
  XFORM r{};
  EXPECT_FALSE(CombineTransform(&r, nullptr, &scale));
}

TEST_F(GdiPathTest, PathsAreKeptInDevicePixelsAndReadInLogicalUnits) {
  MakeCanvas(60, 60);
  SelectRedBrush();
  SetGraphicsMode(dc_, GM_ADVANCED);
  // Sends (0, 0) to (4, 6) and (10, 5) to (24, 16), the device corners that are read back under
  // the identity below.
  const XFORM scale{2, 0, 0, 2, 4, 6};
  SetWorldTransform(dc_, &scale);
  BeginPath(dc_);
  Rectangle(dc_, 0, 0, 10, 5);
  EndPath(dc_);
  Path p = Get();
  ASSERT_EQ(p.points.size(), 4u);
  EXPECT_EQ(p.points[2].x, 10);
  EXPECT_EQ(p.points[2].y, 5);
  // Read under another transform, the same device points are other
  // logical ones.
  const XFORM identity{1, 0, 0, 1, 0, 0};
  SetWorldTransform(dc_, &identity);
  p = Get();
  EXPECT_EQ(p.points[0].x, 4);
  EXPECT_EQ(p.points[0].y, 6);
  EXPECT_EQ(p.points[2].x, 24);
  EXPECT_EQ(p.points[2].y, 16);
  ASSERT_TRUE(FillPath(dc_));
  // The fill uses the recorded device points and not the transform now set: 20 x 10 pixels, from
  // (4, 6) up to (24, 16).
  EXPECT_EQ(Count(kRed), 200u);
  EXPECT_EQ(GetPixel(dc_, 4, 6), kRed);
  EXPECT_EQ(GetPixel(dc_, 3, 6), kWhite);
}

TEST_F(GdiPathTest, CurrentPositionMovesWithLinesAndCurvesOnly) {
  MakeCanvas(40, 40);
  POINT old{};
  MoveToEx(dc_, 3, 4, nullptr);
  BeginPath(dc_);
  LineTo(dc_, 10, 4);
  Rectangle(dc_, 20, 20, 30, 30);
  Ellipse(dc_, 20, 20, 30, 30);
  LineTo(dc_, 10, 12);  // goes on from (10, 4), in a new figure after the closed ones
  EndPath(dc_);
  // The old position handed back is the end of the last LineTo, so neither Rectangle nor Ellipse
  // has moved it.
  MoveToEx(dc_, 0, 0, &old);
  EXPECT_EQ(old.x, 10);
  EXPECT_EQ(old.y, 12);
  const std::vector<Contour> contours = Contours(Get());
  // Line, rectangle, ellipse and the line after them. The first begins at (3, 4), set before the
  // bracket was opened, and the last repeats (10, 4) as its own move-to.
  ASSERT_EQ(contours.size(), 4u);
  EXPECT_EQ(contours[0].points[0].x, 3);
  EXPECT_EQ(contours[3].points.size(), 2u);
  EXPECT_EQ(contours[3].points[0].x, 10);
  EXPECT_EQ(contours[3].points[0].y, 4);
  EXPECT_FALSE(contours[3].closed);
}

TEST_F(GdiPathTest, LinesFarBeyondTheSurfaceKeepTheirDashesAndHugeCoordinatesDrawNothingWrong) {
  MakeCanvas(120, 60);
  HPEN dash = CreatePen(PS_DASH, 1, kRed);
  const HGDIOBJ oldPen = SelectObject(dc_, dash);
  // Started ten dash periods (24 pixels each) to the left, the line shows
  // the same dashes as one started at 0.
  MoveToEx(dc_, 0, 10, nullptr);
  LineTo(dc_, 96, 10);
  MoveToEx(dc_, -240, 20, nullptr);
  LineTo(dc_, 96, 20);
  // Far longer than the surface: drawn where it crosses it only.
  MoveToEx(dc_, -2000000000, 30, nullptr);
  // The line is 4,000,000,000 units long, more than a 32-bit LONG can hold, so a length computed
  // in that type would overflow.
  LineTo(dc_, 2000000000, 30);
  int same = 0, crossing = 0;
  for (int x = 0; x < 97; ++x) {
    same += GetPixel(dc_, x, 10) == GetPixel(dc_, x, 20);
    crossing += GetPixel(dc_, x, 30) == kRed;
  }
  // Columns 0 to 96 are compared, gaps as well as dashes, so a pattern out of phase by even one
  // pixel shows.
  EXPECT_EQ(same, 97);
  EXPECT_GT(crossing, 97 / 2);
  EXPECT_LT(crossing, 97);
  SelectObject(dc_, oldPen);
  DeleteObject(dash);

  // A transform that throws every point out of any range.
  SelectRedBrush();
  SetGraphicsMode(dc_, GM_ADVANCED);
  // A coordinate of 5 becomes 5e30, which float can hold but LONG cannot.
  const XFORM huge{1e30f, 0, 0, 1e30f, 0, 0};
  ASSERT_TRUE(SetWorldTransform(dc_, &huge));
  // The surface lies inside the ellipse, far from its border.
  EXPECT_TRUE(Ellipse(dc_, -5, -5, 5, 5));
  EXPECT_EQ(Count(kRed), 120u * 60u);
  // And inside the first glyph's cell, outside its inner contour.
  SetTextColor(dc_, kBlue);
  EXPECT_TRUE(TextOutW(dc_, 0, 0, u"W", 1));
  EXPECT_EQ(Count(kBlue), 120u * 60u);
  POINT p{3, -3};
  ASSERT_TRUE(LPtoDP(dc_, &p, 1));
  // Results beyond the LONG range stop at its limits. The lower one is written as a subtraction
  // because 2147483648 does not fit in an int.
  EXPECT_EQ(p.x, 2147483647);
  EXPECT_EQ(p.y, -2147483647 - 1);
}

TEST_F(GdiPathTest, TheScreensContextRecordsPathsWithoutPixels) {
  HDC screen = GetDC(nullptr);
  ASSERT_TRUE(screen);
  SetBkMode(screen, TRANSPARENT);
  ASSERT_TRUE(BeginPath(screen));
  TextOutW(screen, 0, 0, u"O", 1);
  EndPath(screen);
  // One glyph is an outer and an inner contour of four points each.
  EXPECT_EQ(GetPath(screen, nullptr, nullptr, 0), 8);
  // The call succeeds although the screen has no pixels, and it still uses the path up, as the
  // next line shows.
  EXPECT_TRUE(StrokeAndFillPath(screen));  // nothing to paint into
  EXPECT_EQ(GetPath(screen, nullptr, nullptr, 0), -1);
  // Each context has its own path and transform.
  HDC other = GetDC(nullptr);
  BeginPath(screen);
  Rectangle(screen, 0, 0, 1, 1);
  EndPath(screen);
  EXPECT_EQ(GetPath(other, nullptr, nullptr, 0), -1);
  SetGraphicsMode(other, GM_ADVANCED);
  EXPECT_EQ(GetGraphicsMode(screen), GM_COMPATIBLE);
  ReleaseDC(nullptr, other);
  ReleaseDC(nullptr, screen);
  // A released handle is no longer a context, so its path cannot be read any more.
  EXPECT_EQ(GetPath(screen, nullptr, nullptr, 0), -1);
  EXPECT_EQ(display().LiveDeviceContexts(), 0u);
}

}  // namespace
