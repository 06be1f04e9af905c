// The placement of the job-time drawings: the nine alignments over an area,
// the turned bounding box in each angle range, tiling that covers the area,
// offsets, and the border corners.
#include "ui/docevents/watermark_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sheetui::testing {
namespace {

// Maps a point and fails the calling test when the index lies outside the grid, so callers can use
// the result directly.
PointF Point(const PlacementGrid& grid, PointF at, int32_t index) {
  PointF out;
  EXPECT_TRUE(PlacementPoint(grid, at, index, out));
  return out;
}

TEST(WatermarkPlacementTest, AlignsASinglePlacement) {
  struct Case {
    int16_t alignment;
    float x, y;
  };
  // A 200 x 50 text over 1000 x 800.
  const std::vector<Case> cases = {
      {0x101, 0, 0},   {0x201, 400, 0},   {0x301, 800, 0},   {0x102, 0, 375},   {0x202, 400, 375},
      {0x302, 800, 375}, {0x103, 0, 750}, {0x203, 400, 750}, {0x303, 800, 750},
  };
  for (const Case& c : cases) {
    PlacementGrid grid;
    EXPECT_EQ(ComputePlacement(0, {1000, 800}, {200, 50}, c.alignment, kBorderNone, {}, grid), 1);
    // Without rotation the extent's own (0, 0) lands on the placement's origin. Right is 1000 -
    // 200 = 800 and centre 500 - 100 = 400; the middle is 400 - 25 = 375 and the bottom 800 - 50 =
    // 750.
    const PointF at = Point(grid, {0, 0}, 0);
    EXPECT_FLOAT_EQ(at.x, c.x) << std::hex << c.alignment;
    EXPECT_FLOAT_EQ(at.y, c.y) << std::hex << c.alignment;
    // Zero columns and rows mark a single placement, which is why PlacementPoint adds no tile
    // step.
    EXPECT_EQ(grid.columns, 0);
    EXPECT_EQ(grid.rows, 0);
  }
  // The offset moves right and up.
  PlacementGrid grid;
  ComputePlacement(0, {1000, 800}, {200, 50}, 0x202, kBorderNone, {30, 20}, grid);
  const PointF at = Point(grid, {0, 0}, 0);
  // 400 + 30 to the right; the y below is 375 - 20, since moving up lowers y.
  EXPECT_FLOAT_EQ(at.x, 430);
  EXPECT_FLOAT_EQ(at.y, 355);
}

// The angles take in 0, 90, 180 and 270, where one range of ComputePlacement meets the next, and
// one angle inside each range. The inner ones all fold to 30 degrees, so they share one box size,
// about 198.2 x 143.3, and differ only in the origin.
TEST(WatermarkPlacementTest, TurnsTheBoundingBoxInEachAngleRange) {
  struct Case {
    int32_t angle;
    float tx, ty, bw, bh;
  };
  const float c30 = std::cos(30 * 3.14159265f / 180), s30 = std::sin(30 * 3.14159265f / 180);
  const std::vector<Case> cases = {
      {0, 0, 0, 200, 50},
      {90, 0, 200, 50, 200},
      {30, 0, 200 * s30, 200 * c30 + 50 * s30, 200 * s30 + 50 * c30},
      {150, 200 * c30, 200 * s30 + 50 * c30, 200 * c30 + 50 * s30, 200 * s30 + 50 * c30},
      {180, 200, 50, 200, 50},
      {210, 200 * c30 + 50 * s30, 50 * c30, 200 * c30 + 50 * s30, 200 * s30 + 50 * c30},
      {270, 50, 0, 50, 200},
      {330, 50 * s30, 0, 200 * c30 + 50 * s30, 200 * s30 + 50 * c30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    PlacementGrid grid;
    // Tiling is used because only then are sx and sy filled in, and because no alignment or offset
    // is added to the origin.
    ASSERT_GT(ComputePlacement(c.angle, {10000, 10000}, {200, 50}, kAlignTiled, kBorderNone, {}, grid), 0);
    // A tolerance is needed: in single precision the sine and cosine of right angles are not
    // exactly 0.
    EXPECT_NEAR(grid.tx, c.tx, 1e-3);
    EXPECT_NEAR(grid.ty, c.ty, 1e-3);
    EXPECT_NEAR(grid.sx, c.bw, 1e-3);
    EXPECT_NEAR(grid.sy, c.bh, 1e-3);
    // The turned extent's four corners lie inside the bounding box.
    for (const PointF corner : {PointF{0, 0}, PointF{200, 0}, PointF{200, 50}, PointF{0, 50}}) {
      // Tile 0 has no step added, so its corners can be compared with the box directly.
      const PointF at = Point(grid, corner, 0);
      EXPECT_GT(at.x, -1e-3);
      EXPECT_GT(at.y, -1e-3);
      EXPECT_LT(at.x, c.bw + 1e-3);
      EXPECT_LT(at.y, c.bh + 1e-3);
    }
  }
}

TEST(WatermarkPlacementTest, TilesCoverTheArea) {
  PlacementGrid grid;
  // 3 columns would cover only 900 of 1000 and 2 rows only 200 of 250, so one more of each is
  // taken: 4 x 3 = 12.
  EXPECT_EQ(ComputePlacement(0, {1000, 250}, {300, 100}, kAlignTiled, kBorderNone, {}, grid), 12);
  EXPECT_EQ(grid.columns, 4);
  EXPECT_EQ(grid.rows, 3);
  const PointF seventh = Point(grid, {5, 7}, 6);  // column 2, row 1
  // 2 x 300 + 5; the y below is 1 x 100 + 7.
  EXPECT_FLOAT_EQ(seventh.x, 605);
  EXPECT_FLOAT_EQ(seventh.y, 107);
  PointF none;
  // Indices run from 0 to 11, so 12 is the first one refused.
  EXPECT_FALSE(PlacementPoint(grid, {0, 0}, 12, none));
  EXPECT_FLOAT_EQ(none.x, -1);

  // An exact fit adds no column; an empty extent gives no drawing.
  EXPECT_EQ(ComputePlacement(0, {900, 200}, {300, 100}, kAlignTiled, kBorderNone, {}, grid), 6);
  // A side of 0 has to be caught before the area is divided by it.
  EXPECT_EQ(ComputePlacement(0, {900, 200}, {0, 100}, kAlignTiled, kBorderNone, {}, grid), 0);
  // A huge grid stops at the most drawings.
  EXPECT_EQ(ComputePlacement(0, {1e9f, 1e9f}, {1, 1}, kAlignTiled, kBorderNone, {}, grid), kMaxPlacementCount);
}

TEST(WatermarkPlacementTest, BorderCorners) {
  PlacementGrid grid;
  // Left top alignment without rotation puts the box at (0, 0), so the corners show nothing but
  // the inset.
  ComputePlacement(0, {1000, 800}, {100, 40}, 0x101, kBorderSquare, {}, grid);
  const BorderCorners square = ComputeBorderCorners(grid, kBorderSquare, {100, 40}, 4, 0);
  // Half the pen of 4 is 2: the corners run from 2 to 2 + 100 - 4 = 98 across and to 2 + 40 - 4 =
  // 38 down.
  const int32_t expected[4][2] = {{2, 2}, {98, 2}, {98, 38}, {2, 38}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(square.points[k][0], expected[k][0]) << k;
    EXPECT_EQ(square.points[k][1], expected[k][1]) << k;
  }

  // A circle turns about its centre: at 45 degrees its box stays put.
  ComputePlacement(45, {1000, 800}, {100, 100}, 0x101, kBorderCircle, {}, grid);
  const BorderCorners circle = ComputeBorderCorners(grid, kBorderCircle, {100, 100}, 6, 0);
  // The centre stays at (50, 50), so the near side is 50 - 50 + 3 + 0.5 = 3.5, cut to 3, and the
  // far side 97.5, cut to 97. The added half also absorbs small rounding errors of the turned
  // centre.
  EXPECT_EQ(circle.ellipse[0], 3);
  EXPECT_EQ(circle.ellipse[1], 3);
  EXPECT_EQ(circle.ellipse[2], 97);
  EXPECT_EQ(circle.ellipse[3], 97);

  // Values beyond the int32 range are held at its ends instead of being cast. The last check shows
  // that truncation goes toward zero, as rounding down would give -3.
  EXPECT_EQ(TruncateToPixel(1e20f), INT32_MAX);
  EXPECT_EQ(TruncateToPixel(-1e20f), INT32_MIN);
  EXPECT_EQ(TruncateToPixel(NAN), 0);
  EXPECT_EQ(TruncateToPixel(-2.7f), -2);
}

}  // namespace
}  // namespace sheetui::testing

namespace sheetui::testing {
namespace {

TEST(WatermarkSizesTest, DensityAndGrey) {
  // Red is the low byte and already full; blue and green each become 0 + 255 x 50 / 100 = 127, or
  // 0x7F.
  EXPECT_EQ(ApplyDensityToColor(0x0000FF, 50), 0x7F7FFFu);  // red (255, 0, 0) -> (255, 127, 127)
  EXPECT_EQ(ApplyDensityToColor(0x123456, 100), 0x123456u);
  EXPECT_EQ(ApplyDensityToColor(0x123456, 0), 0xFFFFFFu);
  EXPECT_EQ(ApplyDensity(100, 60), 162);  // 100 + 155 x 40 / 100
  // The weights add up to 256, so white stays exactly white. Red alone gives 255 x 85 / 256 = 84
  // and green, with one more in its weight, 85.
  EXPECT_EQ(MonoGrey(255, 255, 255), 255);
  EXPECT_EQ(MonoGrey(0, 0, 255), 84);
  EXPECT_EQ(MonoGrey(0, 255, 0), 85);
}

TEST(WatermarkSizesTest, TextAndBorderSizes) {
  EXPECT_EQ(TextAngleDegrees(450), 45);
  EXPECT_EQ(TextAngleDegrees(455), 46);
  // 359.9 + 0.5 is cut to 360, so a full turn can come out; ComputePlacement folds it to 0 degrees
  // in its last range.
  EXPECT_EQ(TextAngleDegrees(3599), 360);
  EXPECT_FLOAT_EQ(ItalicTextWidth(200, 50), 200 + 50 * 0.2679492f);
  // -100 x 0.07 + 0.5 = 7.5 -> 7; x 0.06 -> 6.5 -> 6.
  EXPECT_EQ(BorderPenWidth(-100, 700), 7);
  EXPECT_EQ(BorderPenWidth(-100, 400), 6);
  EXPECT_EQ(BorderPenWidth(-250, 700), 18);  // 17.5 + 0.5
  const PointF square = BorderBoxExtent(kBorderSquare, {200, 50}, 6);
  // 6 + 1.2 x 200 across, and 6 + 1.2 x 50 down.
  EXPECT_FLOAT_EQ(square.x, 246);
  EXPECT_FLOAT_EQ(square.y, 66);
  const PointF circle = BorderBoxExtent(kBorderCircle, {30, 40}, 3);
  // The diagonal of 30 x 40 is 50, plus two pens of 3.
  EXPECT_FLOAT_EQ(circle.x, 56);
  EXPECT_FLOAT_EQ(circle.y, 56);
  const PointF none = BorderBoxExtent(kBorderNone, {30, 40}, 3);
  // Without a border the pen adds nothing.
  EXPECT_FLOAT_EQ(none.x, 30);
}

TEST(WatermarkSizesTest, BitmapDevicePixels) {
  // 96 / 3780 of a metre is just under an inch, so 600 dots per inch fall just short of 600, and
  // truncation gives 599. Rounding would hide the difference.
  EXPECT_EQ(BitmapDevicePixels(96, 3780, 100, 600), 599);  // 599.9
  EXPECT_EQ(BitmapDevicePixels(96, 0, 100, 600), 599);     // 0 counts as 3780
  EXPECT_EQ(BitmapDevicePixels(96, 3780, 50, 600), 299);
  // Twice the pixels per metre halves the size and half the resolution halves it again: 149.98,
  // cut to 149.
  EXPECT_EQ(BitmapDevicePixels(96, 7560, 100, 300), 149);
  EXPECT_EQ(BitmapDevicePixels(0, 3780, 100, 600), 0);
  // The product is far beyond int32 and must stop at the maximum.
  EXPECT_EQ(BitmapDevicePixels(2000000000, 1, 1000, 1200), INT32_MAX);
}

}  // namespace
}  // namespace sheetui::testing

namespace sheetui::testing {
namespace {

TEST(WatermarkSettingsCodesTest, AlignmentAndBorder) {
  EXPECT_EQ(WatermarkAlignmentCode("Center"), 0x202);
  EXPECT_EQ(WatermarkAlignmentCode("Left"), 0x102);
  EXPECT_EQ(WatermarkAlignmentCode("RightBottom"), 0x303);
  // "Tile" is not in the keyword table; it tiles because every unmatched word does.
  EXPECT_EQ(WatermarkAlignmentCode("Tile"), kAlignTiled);
  EXPECT_EQ(WatermarkAlignmentCode(""), kAlignTiled);
  EXPECT_EQ(WatermarkBorderKind("Off"), kBorderNone);
  EXPECT_EQ(WatermarkBorderKind("Circle"), kBorderCircle);
  EXPECT_EQ(WatermarkBorderKind("Square"), kBorderSquare);
  // Only "Off" and "Circle" are matched, so an unknown word still draws a square border.
  EXPECT_EQ(WatermarkBorderKind("Triangle"), kBorderSquare);
}

TEST(WatermarkSettingsCodesTest, UserOffsetOverTheImageableSpans) {
  // Spans x (21000 - 2 x 500) / 100 = 200, y (29700 - 2 x 850) / 100 = 280.
  const int32_t imageable[4] = {29700, 850, 21000, 500};
  PointF offset = WatermarkUserOffset(imageable, false, 20, -28, {4000, 5600});
  // 20 x 4000 / 200 = 400; the y below is -28 x 5600 / 280 = -560, so the sign is kept.
  EXPECT_FLOAT_EQ(offset.x, 400);
  EXPECT_FLOAT_EQ(offset.y, -560);
  // Landscape exchanges the spans.
  offset = WatermarkUserOffset(imageable, true, 28, 20, {5600, 4000});
  // The spans are now 280 across and 200 down: 28 x 5600 / 280 = 560, and 20 x 4000 / 200 = 400.
  EXPECT_FLOAT_EQ(offset.x, 560);
  EXPECT_FLOAT_EQ(offset.y, 400);
  // An empty span gives no offset.
  const int32_t flat[4] = {200, 100, 21000, 500};
  offset = WatermarkUserOffset(flat, false, 20, 20, {4000, 5600});
  EXPECT_FLOAT_EQ(offset.x, 0);
  EXPECT_FLOAT_EQ(offset.y, 0);
}

}  // namespace
}  // namespace sheetui::testing
