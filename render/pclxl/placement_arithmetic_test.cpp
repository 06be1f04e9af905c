// The placement arithmetic: the N-up slots of every page order, the fit of a
// page into a slot, the imposition product, the angle series against the
// library's functions, and the tray's paper-type check.
#include "render/pclxl/placement_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "render/entry/render_pdev.h"

namespace render {
namespace {

// A sheet whose printable area is 1000 x 800 dots from (100, 50).
PlacementParams Sheet() {
  PlacementParams p{};
  p.sheetLeft = 100;
  p.sheetRight = 1100;
  p.sheetTop = 50;
  p.sheetBottom = 850;
  p.sheetWidth = 1200;
  p.sheetHeight = 900;
  return p;
}

std::pair<int, int> CellOf(const PlacementParams& p, const SlotRect& r, int columns, int rows) {
  const float w = (p.sheetRight - p.sheetLeft) / columns, h = (p.sheetBottom - p.sheetTop) / rows;
  return {static_cast<int>(std::lround((r.left - p.sheetLeft) / w)),
          static_cast<int>(std::lround((r.bottom - p.sheetTop) / h))};
}

TEST(NupSlotRectTest, PageOrdersWalkTheGridAsTheirTableSays) {
  using Cells = std::vector<std::pair<int, int>>;
  struct Case {
    int order;
    Cells cells;  // (column, row) of slots 0..3 in a 2 x 2 grid, rows counted from the bottom
  } cases[] = {
      {0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}, {1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {2, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}}, {3, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
      {4, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}}, {5, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
      {6, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}}, {7, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}},
  };
  const PlacementParams p = Sheet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    Cells cells;
    for (int slot = 0; slot < 4; ++slot) {
      SlotRect r{};
      ASSERT_EQ(ComputeNupSlotRect(&p, NupSlotGrid{4, c.order, 0, 0, 2, 2}, slot, &r), 0);
      EXPECT_FLOAT_EQ(r.right - r.left, 500);
      EXPECT_FLOAT_EQ(r.top - r.bottom, 400) << "y upwards: the top is the larger y";
      cells.push_back(CellOf(p, r, 2, 2));
    }
    EXPECT_EQ(cells, c.cells);
  }
}

TEST(NupSlotRectTest, ASlotBeyondTheGridWrapsAndAnEmptyGridFails) {
  const PlacementParams p = Sheet();
  SlotRect five{}, one{};
  ASSERT_EQ(ComputeNupSlotRect(&p, NupSlotGrid{4, 1, 0, 0, 2, 2}, 5, &five), 0);
  ASSERT_EQ(ComputeNupSlotRect(&p, NupSlotGrid{4, 1, 0, 0, 2, 2}, 1, &one), 0);
  EXPECT_EQ(five.left, one.left);
  EXPECT_EQ(five.top, one.top);
  EXPECT_EQ(five.right, one.right);
  EXPECT_EQ(five.bottom, one.bottom);
  SlotRect r{};
  EXPECT_EQ(ComputeNupSlotRect(&p, NupSlotGrid{4, 1, 0, 0, 0, 2}, 0, &r), -1);
  EXPECT_EQ(ComputeNupSlotRect(&p, NupSlotGrid{4, 1, 0, 0, 2, 0}, 0, &r), -1);
  EXPECT_EQ(ComputeNupSlotRect(nullptr, NupSlotGrid{4, 1, 0, 0, 2, 2}, 0, &r), -1);
}

TEST(SlotFitScaleTest, TheSlotIsTakenAcrossThePageUnlessExactlyOneIsTurned) {
  PlacementParams p = Sheet();
  // A page printable 400 wide and 600 high, no margins.
  p.pageLeft = 0, p.pageRight = 400, p.pageTop = 0, p.pageBottom = 600;
  const SlotRect wide{0, 300, 800, 0};  // 800 x 300
  // Upright (no flag or both): width against width, height against height.
  EXPECT_FLOAT_EQ(ComputeSlotFitScale(p, 0, 0, wide), std::min(800.0f / 400, 300.0f / 600));
  // One flag: the page lies across the slot.
  EXPECT_FLOAT_EQ(ComputeSlotFitScale(p, 1, 0, wide), std::min(800.0f / 600, 300.0f / 400));
  // Margins on both axes take the place of the printable rectangle.
  p.pageWidth = 500, p.pageHeight = 700;
  p.marginLeft = 50, p.marginRight = 50, p.marginTop = 100, p.marginBottom = 100;
  EXPECT_FLOAT_EQ(ComputeSlotFitScale(p, 0, 0, wide), std::min(800.0f / 400, 300.0f / 500));
  p.zoomOn = 1;
  EXPECT_FLOAT_EQ(ComputeSlotFitScale(p, 0, 0, wide), 1.0f);
}

TEST(ImpositionProductTest, APointIsMovedMirroredTransformedAndMirroredAgain) {
  const float a[6] = {0, 2, -2, 0, 10, 20};  // a quarter turn, scale 2, a move
  float out[6];
  ASSERT_EQ(ComposeImpositionTransform(a, out, 7, 7, 100, 3, 4, 500), 0);
  const auto apply = [](const float t[6], float x, float y) {
    return std::pair<float, float>{x * t[0] + y * t[2] + t[4], x * t[1] + y * t[3] + t[5]};
  };
  for (auto [x, y] : {std::pair<float, float>{0, 0}, {5, 9}, {-3, 40}}) {
    float mx = x + 3, my = y + 4;  // moved
    my = 100 - my;                 // mirrored about 100
    auto [tx, ty] = apply(a, mx, my);
    ty = 500 - ty;  // mirrored about 500
    const auto [ox, oy] = apply(out, x, y);
    EXPECT_FLOAT_EQ(ox, tx);
    EXPECT_FLOAT_EQ(oy, ty);
  }
}

TEST(AngleSeriesTest, VectorAnglesOfTheAxesAndDiagonals) {
  struct Case {
    float a, b;
    int degrees;
  } cases[] = {
      // The series' single-precision result is truncated: (3, -3) comes to
      // -44.99999 degrees, which is 316 where the library's arc tangent
      // would give 315.
{1, 1, 45},    {-1, 1, 135}, {0, -3, 270}, {-1, -1, 225}, {1, 0, 0},    {0, 2, 90},
               {-4, 0, 180},  {0, 0, 0},    {3, -3, 316}, {2, 1, 26},    {1, 2, 63},   {-2, -1, 206},
               {1e-30f, 5, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(VectorAngle(c.a, c.b), c.degrees);
  }
}

TEST(AngleSeriesTest, SeriesAgreeWithTheLibraryToSinglePrecision) {
  for (float x : {0.0f, 0.1f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(SineSeries(x), std::sin(x), 2e-5);
  }
  for (float x : {0.25f, 1.0f, 2.0f, 10.0f, 12345.0f}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(SquareRootNewton(x), std::sqrt(x), std::sqrt(x) * 2e-7);
  }
  EXPECT_EQ(SquareRootNewton(0), 0);
  EXPECT_EQ(SquareRootNewton(-4), 0);
  for (float x : {-20.0f, -1.0f, -0.3f, 0.0f, 0.7f, 1.0f, 3.0f, 100.0f}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(ArcTangentSeries(x), std::atan(x), 2e-6);
  }
  EXPECT_EQ(VectorLength(0, -3), 3);
  EXPECT_EQ(VectorLength(-4, 0), 4);
  EXPECT_NEAR(VectorLength(3, 4), 5, 1e-6);
}

TEST(PaperTypeTest, TrayZeroWithoutAPaperTypeAllowsWithoutDeviceData) {
  // No device data and no model: a query of either would have to refuse
  // or fail; the check answers from the tray and DDM 266 alone.
  RenderPdev pdev{};
  PaperLayout paper{};
  paper.fitsDevice = 0;
  EXPECT_EQ(IsPaperTypeAllowed(&pdev, &paper, 0), 1);
  EXPECT_EQ(IsPaperTypeAllowed(&pdev, &paper, 7), 0) << "automatic selection refuses a paper the device cannot feed";
  paper.fitsDevice = 1;
  EXPECT_EQ(IsPaperTypeAllowed(&pdev, &paper, 7), 1);
  EXPECT_EQ(IsPaperTypeAllowed(nullptr, &paper, 0), 0);
}

}  // namespace
}  // namespace render
