// Paths: outlines built with GDI on the drawing context's device context,
// read back as points, and reversed.
#include "ui/watermark/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/testing/mini_gdi_fixture.h"

namespace sheetui::testing {
namespace {

using Kppf::CFont;
using Kppf::CGraphics;
using Kppf::CPaintDC;
using Kppf::CPath;
using Kppf::PathPoint;

// The type bytes as int, so that a failed comparison prints numbers and not characters.
std::vector<int> Types(const CPath& path) {
  std::vector<int> types;
  for (const PathPoint& p : path.m_points) types.push_back(p.type);
  return types;
}

// Gives each test a canvas with a CGraphics on it, which has to exist before a CPath is
// constructed, since the path takes its device context from there.
class PathTest : public MiniGdiTest {
 protected:
  void SetUp() override {
    MakeCanvas();
    dc_paint_ = std::make_unique<CPaintDC>(dc_, &model_);
    graphics_ = std::make_unique<CGraphics>(*dc_paint_);
  }
  // Released in the reverse order of SetUp, because the CGraphics was made from the CPaintDC.
  void TearDown() override {
    graphics_.reset();
    dc_paint_.reset();
  }

  std::unique_ptr<CPaintDC> dc_paint_;
  std::unique_ptr<CGraphics> graphics_;
};

TEST_F(PathTest, ARectangleIsAClosedFigureOfFourPointsOnTheGraphicsContext) {
  CPath path;
  EXPECT_EQ(path.m_dc, dc_);
  ASSERT_TRUE(path.AddRectangle({10, 20, 30, 40}));
  // 6 is a move-to and 2 a line-to; the final 3 is a line-to with the close flag 1 added.
  EXPECT_EQ(Types(path), (std::vector<int>{6, 2, 2, 3}));
  EXPECT_EQ(path.m_points[0].x, 10);
  EXPECT_EQ(path.m_points[0].y, 20);
  EXPECT_EQ(path.m_points[2].x, 30);
  EXPECT_EQ(path.m_points[2].y, 40);
  // An ellipse appends a move-to and four Bézier quarters.
  ASSERT_TRUE(path.AddEllipse({0, 0, 20, 10}));
  // The rectangle's four points stay in front. The ellipse adds 1 + 4 * 3 = 13, at indices 4 to
  // 16.
  ASSERT_EQ(path.m_points.size(), 4u + 13u);
  EXPECT_EQ(path.m_points[4].type, 6);
  EXPECT_EQ(path.m_points[16].type, 4 | 1);
}

// In the closed triple 6, 4, 4, 5 the 5 moves to the front and is overwritten by the move-to,
// which is how the close flag goes; the old 6, now last, takes the 4 beside it.
TEST_F(PathTest, ReverseKeepsBezierTriplesAndDropsTheCloseFlag) {
  struct Case {
    std::vector<int> types;
    std::vector<int> reversed;
  };
  const Case cases[] = {
      {{6, 2, 2, 3}, {6, 2, 2, 2}},        // a closed rectangle
      {{6, 4, 4, 4}, {6, 4, 4, 4}},        // a move-to and one Bézier triple
      {{6, 4, 4, 5}, {6, 4, 4, 4}},        // the same, closed
      {{6}, {6}},                          // one point: nothing changes
      {{}, {}},
  };
  for (const Case& c : cases) {
    CPath path;
    // x is the index, so after the reversal point i must hold n - 1 - i: four points read 3, 2, 1,
    // 0.
    for (size_t i = 0; i < c.types.size(); ++i)
      path.m_points.push_back({static_cast<int32_t>(i), static_cast<int32_t>(10 * i), static_cast<uint8_t>(c.types[i])});
    path.Reverse();
    EXPECT_EQ(Types(path), c.reversed) << ::testing::PrintToString(c.types);
    for (size_t i = 0; i < path.m_points.size(); ++i)
      EXPECT_EQ(path.m_points[i].x, static_cast<int32_t>(c.types.size() - 1 - i));
  }
}

TEST_F(PathTest, TextAppendsTheGlyphOutlinesAndGivesTheFontBack) {
  LOGFONTW font{};
  font.lfHeight = -24;  // a cell of 32 pixels
  CFont cfont(font);
  // The selected font and the number of live fonts are noted first. They match afterwards only if
  // AddText selects the old font again and deletes its own.
  const HGDIOBJ before = GetCurrentObject(dc_, OBJ_FONT);
  const size_t fonts = sys_->display().LiveFonts();
  CPath path;
  // These four points show that text is appended, and are why the loops below start at 4.
  ASSERT_TRUE(path.AddRectangle({0, 0, 1, 1}));
  ASSERT_TRUE(path.AddText(u"Ab", cfont, {5, 7}));
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), before);
  EXPECT_EQ(sys_->display().LiveFonts(), fonts);
  EXPECT_EQ(GetBkMode(dc_), TRANSPARENT);

  // After the rectangle: two characters, each an outer and an inner
  // contour, the outlines' union the text's measured box from the origin.
  std::vector<std::vector<PathPoint>> contours;
  for (size_t i = 4; i < path.m_points.size(); ++i) {
    // Masking off the close flag leaves 6 for a move-to alone, and each move-to opens a contour.
    // The first text point must be one, or back() would be called on an empty vector.
    if ((path.m_points[i].type & ~1) == 6) contours.emplace_back();
    contours.back().push_back(path.m_points[i]);
  }
  ASSERT_EQ(contours.size(), 4u);
  for (const auto& contour : contours) EXPECT_EQ(contour.back().type & 1, 1);
  const HFONT made = CreateFontIndirectW(&font);
  const HGDIOBJ old = SelectObject(dc_, made);
  // An empty box at the text's origin. DT_CALCRECT draws nothing and only extends it to the
  // measured size, with a font made from the same LOGFONTW.
  RECT box{5, 7, 5, 7};
  DrawTextW(dc_, u"Ab", 2, &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc_, old);
  DeleteObject(made);
  // Start values outside the coordinates expected here, so that the first point replaces all four.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  for (size_t i = 4; i < path.m_points.size(); ++i) {
    left = std::min(left, path.m_points[i].x);
    top = std::min(top, path.m_points[i].y);
    right = std::max(right, path.m_points[i].x);
    bottom = std::max(bottom, path.m_points[i].y);
  }
  EXPECT_EQ(left, box.left);
  EXPECT_EQ(top, box.top);
  EXPECT_EQ(right, box.right);
  EXPECT_EQ(bottom, box.bottom);
}

TEST_F(PathTest, AnEmptyGdiPathIsRefusedAndThePointsStay) {
  CPath path;
  ASSERT_TRUE(path.AddRectangle({1, 2, 3, 4}));
  // An empty bracket leaves a closed path without points, which ReadFromDC must refuse before it
  // touches m_points.
  BeginPath(dc_);
  EndPath(dc_);
  EXPECT_FALSE(path.ReadFromDC());
  EXPECT_EQ(Types(path), (std::vector<int>{6, 2, 2, 3}));
  // A text of blanks only has no outline either.
  LOGFONTW font{};
  font.lfHeight = 16;
  EXPECT_FALSE(path.AddText(u"  ", CFont(font), {0, 0}));
  EXPECT_EQ(path.m_points.size(), 4u);
}

TEST_F(PathTest, CopyToReplacesTheTarget) {
  CPath path;
  ASSERT_TRUE(path.AddRectangle({1, 2, 3, 4}));
  // Nine points before and four after show that the old content is replaced, not appended to or
  // partly overwritten.
  std::vector<PathPoint> target(9, PathPoint{99, 99, 2});
  path.CopyTo(target);
  ASSERT_EQ(target.size(), 4u);
  EXPECT_EQ(target[3].x, 1);
  EXPECT_EQ(target[3].y, 4);
  EXPECT_EQ(target[3].type, 3);
}

}  // namespace
}  // namespace sheetui::testing
