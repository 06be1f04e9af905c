/*
 * Turns watermark settings into device-pixel geometry and lightened colours. ComputePlacement does
 * the central work: it fills a PlacementGrid with the rotation, origin and tile step and returns
 * how many drawings to make. PlacementPoint then maps a point of the unturned extent to the page
 * for one drawing index, and ComputeBorderCorners builds the border on top of it. The grid is the
 * only thing passed between these steps, so it has to be computed first, with the same border kind
 * and extent as the later calls. The page's y axis grows downward throughout.
 */
#include "ui/docevents/watermark_placement.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace sheetui {
namespace {

constexpr float kPi = 3.14159265358979f;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// ceil(area / step): the truncated quotient, one more while the product
// stays below the area; at most 0xFFFF.
uint16_t Cover(float area, float step) {
  // An area of 1000 with step 300 gives 3, and as 3 x 300 is below 1000 a fourth is added; an area
  // of 900 stays at 3. The range is tested before the cast, because converting a float outside the
  // integer's range is undefined; the negated comparison also sends NaN to 0xFFFF.
  const float quotient = area / step;
  if (!(quotient < 65535.0f)) return 0xFFFF;
  if (!(quotient > 0.0f)) return 0;
  uint32_t count = static_cast<uint32_t>(quotient);
  if (static_cast<float>(count) * step < area) ++count;
  return static_cast<uint16_t>(count > 0xFFFF ? 0xFFFF : count);
}

}  // namespace

int32_t TruncateToPixel(float value) {
  // NaN is the only value that differs from itself.
  if (!(value == value)) return 0;
  // 2147483520 is the largest float below 2^31, so everything from there up is held at the maximum
  // rather than reaching an undefined cast.
  if (value >= 2147483520.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t ComputePlacement(int32_t angle, PointF area, PointF extent, int16_t alignment, int16_t border,
                         PointF offset, PlacementGrid& grid) {
  // Clears what an earlier call left: columns and rows both 0 are how PlacementPoint recognises a
  // single placement.
  grid = PlacementGrid();
  const float theta = Radians(static_cast<float>(angle));
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  grid.m11 = c;
  grid.m12 = s;
  grid.m21 = -s;
  grid.m22 = c;
  const float w = extent.x;
  const float h = extent.y;
  float bw = w;
  float bh = h;
  if (border == kBorderCircle) {
    // Shifts the origin by the difference between the centre and its turned position, so that the
    // centre maps onto itself at any angle.
    grid.tx = w / 2 - (w / 2 * c + h / 2 * s);
    grid.ty = h / 2 - (-w / 2 * s + h / 2 * c);
  } else {
    // Folds the angle into 0 to 90, where sine and cosine are not negative, so the box sides below
    // are plain sums: 150, 210 and 330 all fold to 30. This expects an angle from 0 to 360.
    int32_t t = angle;
    if (angle > 90 && angle <= 180)
      t = 180 - angle;
    else if (angle > 180 && angle <= 270)
      t = angle - 180;
    else if (angle > 270)
      t = 360 - angle;
    const float ct = std::cos(Radians(static_cast<float>(t)));
    const float st = std::sin(Radians(static_cast<float>(t)));
    bw = w * ct + h * st;
    bh = w * st + h * ct;
    // Moves the turned extent so that its bounding box starts at (0, 0). At 30 degrees the right
    // end of a 200 wide text rises by 200 x 0.5 = 100, so ty is 100; which corner sticks out
    // changes with each quarter turn.
    if (angle <= 90) {
      grid.tx = 0;
      grid.ty = w * st;
    } else if (angle <= 180) {
      grid.tx = w * ct;
      grid.ty = bh;
    } else if (angle <= 270) {
      grid.tx = bw;
      grid.ty = h * ct;
    } else {
      grid.tx = h * st;
      grid.ty = 0;
    }
  }

  if (alignment != kAlignTiled) {
    // 0x302 splits into horizontal 3 and vertical 2. Code 1 needs no branch, since the box already
    // starts at the left and top edge.
    const int horizontal = (alignment >> 8) & 0xFF;
    const int vertical = alignment & 0xF;
    if (horizontal == 2)
      grid.tx += area.x / 2 - bw / 2;
    else if (horizontal == 3)
      grid.tx += area.x - bw;
    grid.tx += offset.x;
    if (vertical == 2)
      grid.ty += area.y / 2 - bh / 2;
    else if (vertical == 3)
      grid.ty += area.y - bh;
    grid.ty -= offset.y;
    return 1;
  }

  grid.sx = bw;
  grid.sy = bh;
  // Keeps a zero side away from the division in Cover, and the negated tests catch NaN too.
  // Columns and rows stay 0 here, which PlacementPoint reads as a single placement, so callers
  // must go by the returned count.
  if (!(bw > 0.0f) || !(bh > 0.0f)) return 0;
  grid.columns = Cover(area.x, bw);
  grid.rows = Cover(area.y, bh);
  // 65535 x 65535 does not fit in 32 bits, hence the 64-bit product before the limit is applied.
  const int64_t count = static_cast<int64_t>(grid.columns) * grid.rows;
  return static_cast<int32_t>(count > kMaxPlacementCount ? kMaxPlacementCount : count);
}

bool PlacementPoint(const PlacementGrid& grid, PointF point, int32_t index, PointF& out) {
  const float rx = point.x * grid.m11 + point.y * grid.m12;
  const float ry = point.x * grid.m21 + point.y * grid.m22;
  if (grid.columns == 0 && grid.rows == 0) {
    out = {rx + grid.tx, ry + grid.ty};
    return true;
  }
  const int64_t tiles = static_cast<int64_t>(grid.columns) * grid.rows;
  // Has to come before the remainder and division: a grid with 0 columns but some rows has 0 tiles
  // and leaves here.
  if (index < 0 || static_cast<int64_t>(index) + 1 > tiles) {
    out = {-1, -1};
    return false;
  }
  // Tiles run row by row from the left: with 4 columns, index 6 is column 2 of row 1.
  const int32_t column = index % grid.columns;
  const int32_t row = index / grid.columns;
  out = {static_cast<float>(column) * grid.sx + grid.tx + rx, static_cast<float>(row) * grid.sy + grid.ty + ry};
  return true;
}

BorderCorners ComputeBorderCorners(const PlacementGrid& grid, int16_t border, PointF box, int32_t pen,
                                   int32_t index) {
  // Only the member for the given border kind is filled in; the other keeps its zeros.
  BorderCorners corners;
  const float half = static_cast<float>(pen) / 2;
  if (border == kBorderCircle) {
    PointF centre;
    // Only the centre goes through the rotation, because the ellipse's rectangle stays parallel to
    // the page. Adding 0.5 before truncating rounds positive coordinates to the nearest pixel.
    PlacementPoint(grid, {box.x / 2, box.y / 2}, index, centre);
    corners.ellipse[0] = TruncateToPixel(centre.x - box.x / 2 + half + 0.5f);
    corners.ellipse[1] = TruncateToPixel(centre.y - box.y / 2 + half + 0.5f);
    corners.ellipse[2] = TruncateToPixel(centre.x + box.x / 2 - half + 0.5f);
    corners.ellipse[3] = TruncateToPixel(centre.y + box.y / 2 - half + 0.5f);
    return corners;
  }
  const float p = static_cast<float>(pen);
  const PointF local[4] = {
      {half, half}, {half + box.x - p, half}, {half + box.x - p, half + box.y - p}, {half, half + box.y - p}};
  for (int k = 0; k < 4; ++k) {
    PointF at;
    PlacementPoint(grid, local[k], index, at);
    corners.points[k][0] = TruncateToPixel(at.x);
    corners.points[k][1] = TruncateToPixel(at.y);
  }
  return corners;
}

int16_t WatermarkAlignmentCode(const std::string& keyword) {
  struct Entry {
    const char* keyword;
    int16_t code;
  };
  static constexpr Entry kAlignments[] = {
      {"LeftTop", 0x101}, {"Top", 0x201},    {"RightTop", 0x301},   {"Left", 0x102},        {"Center", 0x202},
      {"Right", 0x302},   {"LeftBottom", 0x103}, {"Bottom", 0x203}, {"RightBottom", 0x303},
  };
  for (const Entry& entry : kAlignments) {
    if (keyword == entry.keyword) return entry.code;
  }
  return kAlignTiled;
}

int16_t WatermarkBorderKind(const std::string& keyword) {
  if (keyword == "Off") return kBorderNone;
  if (keyword == "Circle") return kBorderCircle;
  return kBorderSquare;
}

PointF WatermarkUserOffset(const int32_t imageable[4], bool landscape, int32_t horizontal, int32_t vertical,
                           PointF area) {
  float spanX = (static_cast<float>(imageable[2]) - 2.0f * static_cast<float>(imageable[3])) / 100;
  float spanY = (static_cast<float>(imageable[0]) - 2.0f * static_cast<float>(imageable[1])) / 100;
  if (landscape) std::swap(spanX, spanY);
  // Tested after the exchange, and both spans together, so neither division below can meet a zero.
  if (!(spanX > 0.0f) || !(spanY > 0.0f)) return {};
  return {static_cast<float>(horizontal) * area.x / spanX, static_cast<float>(vertical) * area.y / spanY};
}

uint8_t ApplyDensity(uint8_t channel, int32_t density) {
  const int64_t c = channel;
  // Computed in 64 bits and clamped, so a density outside 0 to 100 still gives a valid channel:
  // 100 at density 200 would be -55 and becomes 0.
  const int64_t value = c + (255 - c) * (100 - static_cast<int64_t>(density)) / 100;
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

uint32_t ApplyDensityToColor(uint32_t colorref, int32_t density) {
  // Red is the lowest byte of a COLORREF; anything in the top byte is dropped.
  const uint32_t red = ApplyDensity(static_cast<uint8_t>(colorref), density);
  const uint32_t green = ApplyDensity(static_cast<uint8_t>(colorref >> 8), density);
  const uint32_t blue = ApplyDensity(static_cast<uint8_t>(colorref >> 16), density);
  return red | (green << 8) | (blue << 16);
}

int32_t TextAngleDegrees(int32_t escapement) { return static_cast<int32_t>(escapement / 10.0 + 0.5); }

float ItalicTextWidth(float width, float height) { return width + height * 0.2679492f; }

int32_t BorderPenWidth(int32_t lfHeight, int32_t lfWeight) {
  const double share = lfWeight == 700 ? 0.07 : 0.06;
  // The sign is turned because the font height is expected to be negative: -100 at weight 700
  // gives 7.5, cut to 7.
  return static_cast<int32_t>(-static_cast<double>(lfHeight) * share + 0.5);
}

PointF BorderBoxExtent(int16_t kind, PointF text, int32_t pen) {
  const float p = static_cast<float>(pen);
  if (kind == kBorderSquare) return {p + 1.2f * text.x, p + 1.2f * text.y};
  if (kind == kBorderCircle) {
    // The text's diagonal is the smallest circle that encloses its corners; the pen is added once
    // for each side.
    const float d = std::sqrt(text.x * text.x + text.y * text.y) + 2 * p;
    return {d, d};
  }
  return text;
}

int32_t BitmapDevicePixels(int32_t pixels, int32_t pixelsPerMetre, int32_t scale, int32_t resolution) {
  const double perMetre = pixelsPerMetre < 1 ? 3780.0 : pixelsPerMetre;
  // The 10 combines 1000 millimetres per metre with the division by 100 for the percentage, and
  // 25.4 converts millimetres to inches. Working in double avoids integer overflow in the product.
  const double size = 10.0 / perMetre * pixels * scale * resolution / 25.4;
  if (!(size < 2147483647.0)) return INT32_MAX;
  if (!(size > -2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(size);
}

}  // namespace sheetui
