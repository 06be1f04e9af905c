/*
 * Moves the colours of a 256-entry palette through a fixed-point matrix and takes such a palette
 * out of a raw bitmap payload. ReadPalettePicture checks the header and copies it with the colour
 * table, while the rows stay in the payload. AdjustPaletteRange changes one range of a table in
 * place, building the matrix once and putting each entry through TransformColor. Nothing is kept
 * between calls.
 */
#include "ui/controls/image_palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sheetui {

namespace {

constexpr int64_t kMaxPixels = int64_t{1} << 24;  // as the resource loader takes
constexpr int32_t kMaxSide = 32767;

uint32_t Read32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Read16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int32_t Limit(int32_t value) { return std::clamp<int32_t>(value, -100, 100); }

// A value in 16.16 fixed point, truncated towards 0.
int32_t Fixed(double value) { return static_cast<int32_t>(std::trunc(value * 65536.0)); }

// A coefficient keeps 14 fraction bits and the widened component adds about 8, hence the shift by
// 22. With a coefficient of 1.0, 200 gives 16384 * 51400 = 842137600, which comes back as 200.
BYTE Component(const PaletteMatrix& m, size_t row, int64_t r16, int64_t g16, int64_t b16) {
  const int32_t* k = &m.coefficients[row * 3];
  const int64_t sum = static_cast<int64_t>(k[0] >> 2) * r16 + static_cast<int64_t>(k[1] >> 2) * g16 +
                      static_cast<int64_t>(k[2] >> 2) * b16;
  const int64_t value = m.offset + (sum >> 22);
  return static_cast<BYTE>(std::clamp<int64_t>(value, 0, 255));
}

}  // namespace

PaletteMatrix MakePaletteMatrix(int32_t lightness, int32_t contrast, int32_t saturation) {
  const double g = 1.0 + Limit(contrast) * 0.003;
  const double s = saturation >= 0 ? 1.0 + Limit(saturation) * 0.01 : 1.0 + Limit(saturation) * 0.005;
  const double o = Limit(lightness) * 0.5 + (1.0 - g) * 255.0;
  PaletteMatrix m;
  m.coefficients = {
      Fixed(0.7 * s + 0.3 * g),   Fixed(0.59 * (g - s)),        Fixed(0.11 * (g - s)),
      Fixed(0.3 * (g - s)),       Fixed(0.401 * s + 0.59 * g),  Fixed(0.11 * (g - s)),
      Fixed(0.3 * (g - s)),       Fixed(0.59 * (g - s)),        Fixed(0.89 * s + 0.11 * g),
  };
  m.offset = Fixed(o) >> 16;
  return m;
}

RGBQUAD TransformColor(const PaletteMatrix& m, RGBQUAD color) {
  const int64_t r16 = int64_t{color.rgbRed} * 257;
  const int64_t g16 = int64_t{color.rgbGreen} * 257;
  const int64_t b16 = int64_t{color.rgbBlue} * 257;
  RGBQUAD out = color;
  out.rgbRed = Component(m, 0, r16, g16, b16);
  out.rgbGreen = Component(m, 1, r16, g16, b16);
  out.rgbBlue = Component(m, 2, r16, g16, b16);
  return out;
}

// The weights add up to 256, so white stays 255: (510 * 85 + 255 * 86) >> 8.
BYTE GreyOf(BYTE red, BYTE green, BYTE blue) {
  return static_cast<BYTE>(((static_cast<unsigned>(blue) + red) * 85 + static_cast<unsigned>(green) * 86) >> 8);
}

void AdjustPaletteRange(RGBQUAD* table, size_t first, size_t last, int32_t lightness, int32_t contrast,
                        int32_t saturation, bool monochrome) {
  if (!table || first > last || last > 255) return;
  // All-zero settings must skip the matrix, since it is not an identity: green's coefficient is
  // then 0.401 + 0.59 = 0.991, which would turn 255 into 253.
  if (lightness != 0 || contrast != 0 || saturation != 0) {
    const PaletteMatrix matrix = MakePaletteMatrix(lightness, contrast, saturation);
    for (size_t i = first; i <= last; ++i) table[i] = TransformColor(matrix, table[i]);
  }
  if (!monochrome) return;
  for (size_t i = first; i <= last; ++i) {
    RGBQUAD& c = table[i];
    if (c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue) continue;
    const BYTE grey = GreyOf(c.rgbRed, c.rgbGreen, c.rgbBlue);
    c.rgbRed = c.rgbGreen = c.rgbBlue = grey;
  }
}

// `out` is emptied first and filled only for kPalette. Its rows point into `data`, which must
// outlive it.
PictureKind ReadPalettePicture(const BYTE* data, size_t size, PalettePicture& out) {
  out = PalettePicture{};
  if (!data || size < sizeof(BITMAPINFOHEADER)) return PictureKind::kOther;  // the loader refuses it
  const uint32_t headerSize = Read32(data);
  const uint16_t bits = Read16(data + 14);
  const uint32_t used = Read32(data + 32);
  if (!(used == 256 || (used == 0 && bits == 8))) return PictureKind::kOther;
  const int32_t width = static_cast<int32_t>(Read32(data + 4));
  const int32_t rawHeight = static_cast<int32_t>(Read32(data + 8));
  const uint16_t planes = Read16(data + 12);
  const uint32_t compression = Read32(data + 16);
  // 256 colours need 8 bits a pixel; 24 and 32 bits carry their table only
  // as a hint of the palette.
  if (headerSize < sizeof(BITMAPINFOHEADER) || planes != 1 || compression != 0 ||
      (bits != 8 && bits != 24 && bits != 32)) {
    return PictureKind::kBroken;
  }
  if (width < 1 || width > kMaxSide || rawHeight == 0 || rawHeight < -kMaxSide || rawHeight > kMaxSide) {
    return PictureKind::kBroken;
  }
  const int64_t height = rawHeight < 0 ? -static_cast<int64_t>(rawHeight) : rawHeight;
  if (static_cast<int64_t>(width) * height > kMaxPixels) return PictureKind::kBroken;
  // Worked out in 64 bits, so a huge header size cannot wrap round.
  const uint64_t tableEnd = uint64_t{headerSize} + 256 * sizeof(RGBQUAD);
  // Rows are padded to 4 bytes: 5 pixels of 8 bits take 8.
  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  const uint64_t rowBytes = stride * static_cast<uint64_t>(height);
  // The first test keeps size - tableEnd from going below 0 in the second.
  if (tableEnd > size || rowBytes > size - tableEnd) return PictureKind::kBroken;
  std::memcpy(&out.header, data, sizeof out.header);
  // A longer header is cut to its first 40 bytes, so its size has to say so for the table to
  // follow directly.
  out.header.biSize = sizeof(BITMAPINFOHEADER);
  out.header.biClrUsed = 256;
  std::memcpy(out.colors.data(), data + headerSize, sizeof out.colors);
  out.rows = data + tableEnd;
  out.rowBytes = static_cast<size_t>(rowBytes);
  out.height = static_cast<int>(height);
  return PictureKind::kPalette;
}

}  // namespace sheetui
