// The drawing context: its world transform, the mapping of points on the
// device context, the resolution its driver tells, and what it hands the
// driver.
#include "ui/watermark/graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/testing/bmp_file_helpers.h"
#include "ui/testing/mini_gdi_fixture.h"

namespace sheetui::testing {
namespace {

using Kppf::CGraphics;
using Kppf::CPaintDC;
using Kppf::CPath;
using Kppf::CPen;
using Kppf::CPrintDC;
using Kppf::PathPoint;

// Compares the six floats exactly, with no tolerance. That fits its uses here: the transforms
// compared hold small whole numbers, which a float represents exactly, or are read back after
// being stored.
bool SameTransform(const XFORM& a, const XFORM& b) {
  return a.eM11 == b.eM11 && a.eM12 == b.eM12 && a.eM21 == b.eM21 && a.eM22 == b.eM22 && a.eDx == b.eDx &&
         a.eDy == b.eDy;
}

using GraphicsTest = MiniGdiTest;

// The translation comes first so that the refused scales are checked against a transform that is
// not the identity. A refusal that reset the transform would otherwise go unnoticed.
TEST_F(GraphicsTest, AZeroScaleIsRefusedAndLeavesTheTransform) {
  CPrintDC dc(PrintDC(), &model_, &devmode_);
  CGraphics graphics(dc);
  EXPECT_TRUE(SameTransform(graphics.m_transform, {1, 0, 0, 1, 0, 0}));
  ASSERT_TRUE(graphics.TranslateTransform(3, 4));
  const XFORM before = graphics.m_transform;
  // Each factor is zero in turn while the other is 1, so a check of only one axis would fail here.
  EXPECT_FALSE(graphics.ScaleTransform(0, 1));
  EXPECT_FALSE(graphics.ScaleTransform(1, 0));
  EXPECT_TRUE(SameTransform(graphics.m_transform, before));
}

TEST_F(GraphicsTest, StepsApplyInTheOrderTheyAreMultiplied) {
  CPrintDC dc(PrintDC(), &model_, &devmode_);
  CGraphics graphics(dc);
  // The types differ (6 and 2), and the second point has a negative x, so the sign and the
  // untouched type are both covered.
  std::vector<PathPoint> points = {{1, 1, 6}, {-3, 5, 2}};
  // Scale, then translate: (x * 2 + 10, y * 3 + 20).
  ASSERT_TRUE(graphics.ScaleTransform(2, 3));
  ASSERT_TRUE(graphics.TranslateTransform(10, 20));
  graphics.TransformPoints(points);
  // Point (1, 1) gives 1 * 2 + 10 = 12 and 1 * 3 + 20 = 23; point (-3, 5) gives -6 + 10 = 4 and 15
  // + 20 = 35.
  EXPECT_EQ(points[0].x, 12);
  EXPECT_EQ(points[0].y, 23);
  EXPECT_EQ(points[1].x, 4);
  EXPECT_EQ(points[1].y, 35);
  EXPECT_EQ(points[1].type, 2);
  // Translate, then scale: ((x + 10) * 2, (y + 20) * 3).
  graphics.ResetTransform();
  ASSERT_TRUE(graphics.TranslateTransform(10, 20));
  ASSERT_TRUE(graphics.ScaleTransform(2, 3));
  points = {{1, 1, 6}};
  graphics.TransformPoints(points);
  // (1 + 10) * 2 = 22 and (1 + 20) * 3 = 63. If new steps were multiplied on the wrong side, this
  // order would give 12 and 23, the result of the first half.
  EXPECT_EQ(points[0].x, 22);
  EXPECT_EQ(points[0].y, 63);
  // Halves round away from zero.
  graphics.ResetTransform();
  ASSERT_TRUE(graphics.ScaleTransform(0.5f, 0.5f));
  // 3 and -3 become exactly 1.5 and -1.5. Truncation would give 1 and -1, and rounding halves
  // upwards would give 2 and -1, so the pair 2 and -2 tells the three apart.
  points = {{3, -3, 6}};
  graphics.TransformPoints(points);
  EXPECT_EQ(points[0].x, 2);
  EXPECT_EQ(points[0].y, -2);
}

TEST_F(GraphicsTest, MappingLeavesTheDeviceContextAsItWas) {
  const HDC dc = PrintDC();
  CPrintDC printDc(dc, &model_, &devmode_);
  CGraphics graphics(printDc);
  ASSERT_TRUE(graphics.ScaleTransform(2, 2));
  POINT p{5, 6};
  graphics.MapPoints(&p, 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 12);
  // Mapping uses the advanced mode for the call, so finding the compatible mode here shows that it
  // was put back.
  EXPECT_EQ(GetGraphicsMode(dc), GM_COMPATIBLE);
  // A context already in the advanced mode with a transform of its own
  // keeps both, and the graphics' transform alone maps.
  ASSERT_NE(SetGraphicsMode(dc, GM_ADVANCED), 0);
  // The offsets are large enough to show up: if this transform took part in the mapping, (5, 6)
  // would come out as (110, 212) instead of (10, 12).
  const XFORM own{1, 0, 0, 1, 100, 200};
  ASSERT_TRUE(SetWorldTransform(dc, &own));
  p = {5, 6};
  graphics.MapPoints(&p, 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 12);
  EXPECT_EQ(GetGraphicsMode(dc), GM_ADVANCED);
  XFORM now{};
  ASSERT_TRUE(GetWorldTransform(dc, &now));
  EXPECT_TRUE(SameTransform(now, own));
  // The identity has to be set before the mode changes, because GDI refuses to return to
  // GM_COMPATIBLE while the world transform is anything else.
  const XFORM identity{1, 0, 0, 1, 0, 0};
  SetWorldTransform(dc, &identity);
  SetGraphicsMode(dc, GM_COMPATIBLE);
}

// Runs each point through TransformPoints and, separately, through LPtoDP under the same matrix,
// and expects equal integers. The device context is the reference, so no expected coordinates are
// written down; a change to the rounding or clamping in TransformPoints has to keep agreeing with
// it.
TEST_F(GraphicsTest, PathPointsMapAsTheDeviceContextMapsThem) {
  const HDC dc = PrintDC();
  CPrintDC printDc(dc, &model_, &devmode_);
  CGraphics graphics(printDc);
  const XFORM transforms[] = {
      {0.5f, 0, 0, 0.5f, 0, 0},            // halves of odd numbers
      {1, 0, 0, 1, 0.5f, -0.5f},           // halves from the translation
      {0.7071068f, 0.7071068f, -0.7071068f, 0.7071068f, 1234.5f, -987.25f},
      {-3.25f, 0.125f, 0.5f, -2.75f, -0.5f, 0.5f},
      {1e30f, 0, 0, -1e30f, 0, 0},         // beyond the int32 range, both ends
      {4096, 1, -1, 4096, 2147483000.0f, -2147483000.0f},
  };
  // Includes both ends of the int32 range, where a product or sum leaves the range. The minimum is
  // written as a subtraction because 2147483648 does not fit an int literal.
  const std::vector<PathPoint> points = {{0, 0, 6},         {1, -1, 2},        {3, -3, 2},
                                         {-7, 7, 4},        {12345, -54321, 4}, {-2147483647 - 1, 2147483647, 5},
                                         {2147483647, 0, 2}, {1, 1, 3}};
  for (const XFORM& m : transforms) {
    // Assigned directly instead of multiplied in, so both sides use exactly these floats, with no
    // rounding from a matrix product.
    graphics.m_transform = m;
    std::vector<PathPoint> mapped = points;
    graphics.TransformPoints(mapped);
    for (size_t i = 0; i < points.size(); ++i) {
      POINT p{points[i].x, points[i].y};
      // SetGraphicsMode returns the previous mode, so this also checks that the context was back
      // in the compatible mode after the previous point.
      ASSERT_EQ(SetGraphicsMode(dc, GM_ADVANCED), GM_COMPATIBLE);
      ASSERT_TRUE(SetWorldTransform(dc, &m));
      ASSERT_TRUE(LPtoDP(dc, &p, 1));
      // Undone for every point: the next pass expects the compatible mode, which can only be
      // restored under the identity.
      const XFORM identity{1, 0, 0, 1, 0, 0};
      SetWorldTransform(dc, &identity);
      SetGraphicsMode(dc, GM_COMPATIBLE);
      EXPECT_EQ(mapped[i].x, p.x) << "point " << i << " through " << m.eM11;
      EXPECT_EQ(mapped[i].y, p.y) << "point " << i << " through " << m.eM11;
      EXPECT_EQ(mapped[i].type, points[i].type);
    }
  }
}

TEST_F(GraphicsTest, ATransformGdiRefusesStillMaps) {
  CPrintDC dc(PrintDC(), &model_, &devmode_);
  CGraphics graphics(dc);
  // A flattening step (determinant 0) that callers multiply directly.
  ASSERT_TRUE(graphics.MultiplyTransform({1, 0, 0, 0, 0, 7}));
  // The matrix gives x' = 5 * 1 + 6 * 0 + 0 = 5 and y' = 5 * 0 + 6 * 0 + 7 = 7, so every point
  // lands on the line y = 7.
  POINT p{5, 6};
  graphics.MapPoints(&p, 1);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 7);
}

TEST_F(GraphicsTest, TheResolutionComesFromTheDriver) {
  struct Case {
    const char* pdl;
    bool screen;
    bool devmode;
    int x, y;
  };
  // The printer rows expect 600 x 600 only with a devmode and a kind that has a driver, else 0 x
  // 0. The screen row has unequal axes, so swapping x and y would fail.
  const Case cases[] = {
      {"PS", false, true, 600, 600}, {"PCL", false, true, 600, 600}, {"PS", false, false, 0, 0},
      {"PCL", false, false, 0, 0},   {"QWL", false, true, 0, 0},     {"", true, false, 96, 120},
  };
  for (const Case& c : cases) {
    // The model is shared by all rows, so the kind is set before the context and its driver are
    // made.
    model_.current["PDLKind"] = c.pdl;
    std::unique_ptr<Kppf::CDC> dc;
    if (c.screen) {
      dc = std::make_unique<CPaintDC>(PrintDC(), &model_);
    } else {
      dc = std::make_unique<CPrintDC>(PrintDC(), &model_, c.devmode ? &devmode_ : nullptr);
    }
    // Declared after `dc`, so it is destroyed first in each pass. It keeps a reference to the
    // context and must not outlive it.
    CGraphics graphics(*dc);
    EXPECT_EQ(graphics.GetResolutionX(), c.x) << c.pdl << c.devmode;
    EXPECT_EQ(graphics.GetResolutionY(), c.y) << c.pdl << c.devmode;
  }
}

// A stroke hands the driver the mapped points, a brush of the pen's kind
// and colour and the pen's width unmapped.
TEST_F(GraphicsTest, AStrokeTurnsThePenIntoABrushOfItsKind) {
  CPrintDC dc(PrintDC(), &model_, &devmode_);
  // The sink is set before the CGraphics is made, because the constructor makes the driver.
  dc.SetSink(&sink_);
  CGraphics graphics(dc);
  CPath path;
  // Type 2 | 1 is a line that also closes its figure, hence the single "30 40 lineto closepath" in
  // the output.
  path.m_points = {{1, 2, 6}, {3, 4, 2 | 1}};
  ASSERT_TRUE(graphics.ScaleTransform(10, 10));
  ASSERT_TRUE(graphics.StrokePath(CPen(0, 3, RGB(0, 0, 255)), path));
  EXPECT_EQ(Output(),
            "1 setlinejoin\r\n"
            "\r\n[/DeviceRGB] setcolorspace\r\n0 255 div 0 255 div 255 255 div setcolor\r\n"
            "3 setlinewidth\r\n"
            "newpath\r\n10 20 moveto 30 40 lineto closepath\r\n"
            "stroke\r\n");
  // The path itself is not mapped.
  EXPECT_EQ(path.m_points[1].x, 3);
  Kppf::XDriverSink other;
  dc.SetSink(&other);
  // The driver already exists by now, so the new sink is attached to it as well as set on the
  // context.
  graphics.GetDriver()->AttachBuffer(&other);
  ASSERT_TRUE(graphics.StrokePath(CPen(1, 2, RGB(0, 255, 0), 1), path));
  EXPECT_NE(other.m_buffer->Text().find("AA 55 AA 55 AA 55 AA 55"), std::string::npos);
  EXPECT_NE(other.m_buffer->Text().find("0 255 div 255 255 div 0 255 div specialpattern setcolor\r\n"),
            std::string::npos);
}

TEST_F(GraphicsTest, WithoutADriverNothingIsDrawn) {
  model_.current["PDLKind"] = "QWL";
  CPrintDC dc(PrintDC(), &model_, &devmode_);
  dc.SetSink(&sink_);
  CGraphics graphics(dc);
  EXPECT_EQ(graphics.GetDriver(), nullptr);
  CPath path;
  ASSERT_TRUE(path.AddRectangle({0, 0, 10, 10}));
  // The brush, the path and the pen can be made although there is no driver: a living CGraphics
  // starts the token either way.
  Kppf::CSolidBrush brush(RGB(1, 2, 3));
  EXPECT_FALSE(graphics.FillPath(brush, path));
  EXPECT_FALSE(graphics.StrokePath(CPen(0, 1, 0), path));
  compat::testing::WriteHostFile(sys_.Host(u"C:\\p.bmp"), Bmp24(1, 1, {RGB(1, 2, 3)}));
  Kppf::CBitmap bitmap(u"C:\\p.bmp");
  // The bitmap must be loaded, or DrawImage would return false for that reason and not for the
  // missing driver.
  ASSERT_TRUE(bitmap.Load());
  EXPECT_FALSE(graphics.DrawImage(bitmap, {0, 0, 4, 4}));
  EXPECT_EQ(Output(), "");
}

TEST_F(GraphicsTest, AnImageIsDrawnIntoItsMappedRectangle) {
  CPrintDC dc(PrintDC(), &model_, &devmode_);
  dc.SetSink(&sink_);
  CGraphics graphics(dc);
  Kppf::CBitmap notLoaded(u"C:\\none.bmp");
  EXPECT_FALSE(graphics.DrawImage(notLoaded, {0, 0, 4, 4}));
  compat::testing::WriteHostFile(sys_.Host(u"C:\\p.bmp"), Bmp24(1, 1, {RGB(1, 2, 3)}));
  Kppf::CBitmap bitmap(u"C:\\p.bmp");
  ASSERT_TRUE(bitmap.Load());
  ASSERT_TRUE(graphics.TranslateTransform(100, 200));
  // The corners map to (100, 200) and (104, 206). The expected text puts the origin at the right
  // edge, 104, and scales by 100 - 104 = -4 across and 206 - 200 = 6 down.
  ASSERT_TRUE(graphics.DrawImage(bitmap, {0, 0, 4, 6}));
  EXPECT_NE(Output().find("\r\n104 200 translate -4 6 scale\r\n"), std::string::npos) << Output();
}

}  // namespace
}  // namespace sheetui::testing
