// Where the job-time watermark and the header and footer items go on the
// printer DC: the rotated extent of a text (with its border box) placed once
// at one of nine alignments or tiled over the output area, the points of a
// placement, and the corners of its border. All in device pixels, in single
// precision as the drawing computes them.
//
// An alignment code is 0 for tiling, else its high byte is the horizontal
// alignment (1 left, 2 centre, 3 right) and its low nibble the vertical one
// (1 top, 2 middle, 3 bottom).
#pragma once

#include <cstdint>
#include <string>

namespace sheetui {

inline constexpr int16_t kAlignTiled = 0;

// Border kinds.
inline constexpr int16_t kBorderNone = 0;
inline constexpr int16_t kBorderSquare = 1;
inline constexpr int16_t kBorderCircle = 2;

// The most drawings of a tiled placement.
inline constexpr int32_t kMaxPlacementCount = 0x7FFFFFF;

struct PointF {
  float x = 0;
  float y = 0;
};

// A coordinate truncated toward zero, held inside the int32 range (NaN: 0).
int32_t TruncateToPixel(float value);

struct PlacementGrid {
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1;  // cos, sin, -sin, cos of the angle
  float tx = 0, ty = 0;                      // origin
  float sx = 0, sy = 0;                      // tile step
  uint16_t columns = 0, rows = 0;            // both 0 for a single placement
};

// Places `extent` turned by `angle` degrees (counter-clockwise) over `area`.
// A single placement (alignment not 0) is aligned in the area, then moved
// right by offset.x and up by offset.y; its count is 1. Tiling steps by the
// turned extent's bounding box, as many columns and rows as cover the area
// (count rows x columns, at most kMaxPlacementCount; 0 when the bounding box
// is empty). A circle turns about its centre and keeps its own extent.
int32_t ComputePlacement(int32_t angle, PointF area, PointF extent, int16_t alignment, int16_t border,
                         PointF offset, PlacementGrid& grid);

// `point` of the extent on the page for drawing `index`; false (and
// (-1, -1)) past the last tile of a tiled grid.
bool PlacementPoint(const PlacementGrid& grid, PointF point, int32_t index, PointF& out);

// The border of drawing `index` for a box of `box` and a pen of `pen`
// pixels. Square: the four corners, inset by half the pen, in order top
// left, top right, bottom right, bottom left of the unturned box. Circle:
// the ellipse's rectangle (left, top, right, bottom) about the turned
// centre, inset by half the pen.
struct BorderCorners {
  int32_t points[4][2] = {};
  int32_t ellipse[4] = {};
};
BorderCorners ComputeBorderCorners(const PlacementGrid& grid, int16_t border, PointF box, int32_t pen,
                                   int32_t index);

// The alignment code of a "wmPosition" option ("LeftTop" 0x101 ..
// "RightBottom" 0x303); 0 (tiling) for any other.
int16_t WatermarkAlignmentCode(const std::string& keyword);
// The border kind of a "wmBorder" option: "Off" none, "Circle" a circle,
// any other a square.
int16_t WatermarkBorderKind(const std::string& keyword);

// The user's offset of a single placement over `area`: `horizontal` and
// `vertical` ("wmHorizontal", "wmVertical") are in the units of the paper's
// imageable spans, taken from its "ImageableArea" numbers in stored order:
// x (third - 2 x fourth) / 100, y (first - 2 x second) / 100, the two
// exchanged in landscape. No offset when a span is not above 0.
PointF WatermarkUserOffset(const int32_t imageable[4], bool landscape, int32_t horizontal, int32_t vertical,
                           PointF area);

// The sizes and colours the drawing derives from the settings.
// A colour channel at `density` percent: c + (255 - c) x (100 - density) /
// 100 in integers (100 keeps it, 0 gives white).
uint8_t ApplyDensity(uint8_t channel, int32_t density);
uint32_t ApplyDensityToColor(uint32_t colorref, int32_t density);
// The grey of a colour for mono printing: ((blue + red) x 85 + green x 86) /
// 256. Inline: the bitmap reader takes it for every pixel.
inline uint8_t MonoGrey(uint8_t blue, uint8_t green, uint8_t red) {
  return static_cast<uint8_t>(((blue + red) * 85 + green * 86) / 256);
}
// The text's angle in degrees from a font's escapement in tenths, rounded.
int32_t TextAngleDegrees(int32_t escapement);
// The measured width of an italic text, widened by its slant.
float ItalicTextWidth(float width, float height);
// The border pen: 0.07 of the font height when bold (weight 700), else 0.06,
// rounded.
int32_t BorderPenWidth(int32_t lfHeight, int32_t lfWeight);
// The box a border of `kind` puts around a text of `text`: square (pen + 1.2
// x width, pen + 1.2 x height); circle a square of the text's diagonal plus
// two pens; none the text itself.
PointF BorderBoxExtent(int16_t kind, PointF text, int32_t pen);
// A bitmap's side in device pixels: `pixels` at `pixelsPerMetre` (3780 when
// below 1), scaled by `scale` percent, at `resolution` dots per inch,
// truncated.
int32_t BitmapDevicePixels(int32_t pixels, int32_t pixelsPerMetre, int32_t scale, int32_t resolution);

}  // namespace sheetui
