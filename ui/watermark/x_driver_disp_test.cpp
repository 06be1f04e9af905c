// The screen driver, through a CPaintDC on the headless screen's pixels.
#include "ui/watermark/x_driver_disp.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/testing/bmp_file_helpers.h"
#include "ui/testing/mini_gdi_fixture.h"

namespace sheetui::testing {
namespace {

using Kppf::CGraphics;
using Kppf::CPaintDC;
using Kppf::CPath;
using Kppf::CPen;
using Kppf::CSolidBrush;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Draws through a CGraphics over a CPaintDC on a 64 by 48 canvas. The graphics object is built
// from the paint DC, so it is made after it and released before it.
class ScreenDriverTest : public MiniGdiTest {
 protected:
  void SetUp() override {
    MakeCanvas(64, 48);
    paint_ = std::make_unique<CPaintDC>(dc_, &model_);
    graphics_ = std::make_unique<CGraphics>(*paint_);
  }
  void TearDown() override {
    graphics_.reset();
    paint_.reset();
    // Checked once both objects are gone: a pen that DrawPath created and did not delete would be
    // counted here.
    EXPECT_EQ(sys_->display().LivePens(), 0u);
  }
  int Count(const compat::PixelSurface& s, COLORREF color) {
    int n = 0;
    for (COLORREF c : s.pixels) n += c == color;
    return n;
  }

  std::unique_ptr<CPaintDC> paint_;
  std::unique_ptr<CGraphics> graphics_;
};

TEST_F(ScreenDriverTest, AFilledRectangleColoursExactlyItsPixels) {
  CPath path;
  ASSERT_TRUE(path.AddRectangle({0, 0, 10, 5}));
  // Moves the 10 by 5 rectangle to x 20 to 29 and y 10 to 14, the range the loop below walks.
  ASSERT_TRUE(graphics_->TranslateTransform(20, 10));
  CSolidBrush brush(kRed);
  const HGDIOBJ brushBefore = GetCurrentObject(dc_, OBJ_BRUSH);
  ASSERT_TRUE(graphics_->FillPath(brush, path));
  const compat::PixelSurface pixels = Pixels();
  // The count covers the whole canvas, so together with the loop it also proves that no pixel
  // outside the rectangle turned red.
  EXPECT_EQ(Count(pixels, kRed), 10 * 5);
  for (int y = 10; y < 15; ++y)
    for (int x = 20; x < 30; ++x) EXPECT_EQ(pixels.at(x, y), kRed) << x << "," << y;
  // The DC brush colour outlasts the call, while the brush selection must be back to what it was.
  EXPECT_EQ(GetDCBrushColor(dc_), kRed);
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_BRUSH), brushBefore);
  // A hatched brush draws as its colour.
  Kppf::CHatchBrush hatched(1, kBlue);
  CPath other;
  ASSERT_TRUE(other.AddRectangle({0, 20, 4, 24}));
  graphics_->ResetTransform();
  ASSERT_TRUE(graphics_->FillPath(hatched, other));
  // All 4 by 4 pixels are blue; a real hatch would leave gaps and a lower count.
  EXPECT_EQ(Count(Pixels(), kBlue), 16);
}

TEST_F(ScreenDriverTest, AStrokeDrawsWithAPenOfItsWidthAndColour) {
  CPath path;
  path.m_points = {{5, 20, 6}, {45, 20, 2}};
  const HGDIOBJ penBefore = GetCurrentObject(dc_, OBJ_PEN);
  ASSERT_TRUE(graphics_->StrokePath(CPen(0, 3, kBlue), path));
  const compat::PixelSurface pixels = Pixels();
  // A pen 3 wide on y = 20 covers y 19 to 21. The samples at 17 and 23 leave a row between them
  // and the edge of the line.
  EXPECT_EQ(pixels.at(25, 20), kBlue);
  EXPECT_EQ(pixels.at(25, 19), kBlue);
  EXPECT_EQ(pixels.at(25, 21), kBlue);
  EXPECT_EQ(pixels.at(25, 17), kWhite);
  EXPECT_EQ(pixels.at(25, 23), kWhite);
  EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), penBefore);
}

TEST_F(ScreenDriverTest, AnImageIsStretchedIntoItsRectangle) {
  compat::testing::WriteHostFile(sys_.Host(u"C:\\p.bmp"), Bmp24(2, 1, {kRed, kBlue}));
  Kppf::CBitmap bitmap(u"C:\\p.bmp");
  ASSERT_TRUE(bitmap.Load());
  ASSERT_TRUE(graphics_->DrawImage(bitmap, {10, 10, 30, 20}));
  const compat::PixelSurface pixels = Pixels();
  // The two source pixels share a rectangle 20 wide and 10 high, so each one becomes a 10 by 10
  // block, red on the left.
  EXPECT_EQ(Count(pixels, kRed), 10 * 10);
  EXPECT_EQ(Count(pixels, kBlue), 10 * 10);
  EXPECT_EQ(pixels.at(10, 10), kRed);
  // The right and bottom edges are not part of the rectangle, so (29, 19) is its last pixel.
  EXPECT_EQ(pixels.at(29, 19), kBlue);
}

// Calls the driver directly so that null arguments reach it. Each refused call lacks one thing:
// the fill, the context, the points, the pen, then the fill of a combined call.
TEST_F(ScreenDriverTest, MissingRecordsDrawNothing) {
  Kppf::CXDriverDisp driver;
  const Kppf::XDriverContext context{nullptr, nullptr, dc_};
  // A triangle whose last point also carries the close flag, which draws the side back to (0, 0).
  const std::vector<Kppf::PathPoint> points = {{0, 0, 6}, {9, 0, 2}, {9, 9, 2 | 1}};
  const Kppf::BrushRecord red{0, kRed, -1};
  const Kppf::PenRecord pen{0, 1};
  EXPECT_FALSE(driver.FillPath(&context, &points, nullptr));
  EXPECT_FALSE(driver.FillPath(nullptr, &points, &red));
  EXPECT_FALSE(driver.FillPath(&context, nullptr, &red));
  EXPECT_FALSE(driver.StrokePath(&context, &points, &red, nullptr));
  EXPECT_FALSE(driver.StrokeAndFillPath(&context, &points, &red, &pen, nullptr));
  EXPECT_EQ(Count(Pixels(), kWhite), 64 * 48);
  // Stroke and fill: the outline in the stroke colour around the fill.
  const Kppf::BrushRecord blue{0, kBlue, -1};
  ASSERT_TRUE(driver.StrokeAndFillPath(&context, &points, &blue, &pen, &red));
  const compat::PixelSurface pixels = Pixels();
  EXPECT_EQ(pixels.at(0, 0), kBlue);
  // Inside the triangle, since 3 lies between 0 and 7 and 7 is left of the side at x = 9.
  EXPECT_EQ(pixels.at(7, 3), kRed);
}

}  // namespace
}  // namespace sheetui::testing
