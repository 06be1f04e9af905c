#include "ui/controls/image_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace sheetui {
namespace {

// The colour matrix in floating point, with its offset as a whole number
// (the fixed-point offset keeps only its integer part, rounded down): the
// new component is offset + sum of coefficient x component x 257 / 256 (a
// component widened to 16 bits and brought back by 2^22 after a quarter of
// each 16.16 coefficient).
std::array<double, 3> Reference(int lightness, int contrast, int saturation, const std::array<int, 3>& rgb) {
  const auto limit = [](int v) { return static_cast<double>(std::clamp(v, -100, 100)); };
  const double g = 1 + limit(contrast) * 0.003;
  const double s = saturation >= 0 ? 1 + limit(saturation) * 0.01 : 1 + limit(saturation) * 0.005;
  // (A whole number a step of rounding below itself, -27.000000000000014,
  // is that number.)
  const double offset = std::floor(limit(lightness) * 0.5 + (1 - g) * 255 + 1e-9);
  const double rows[3][3] = {
      {0.7 * s + 0.3 * g, 0.59 * (g - s), 0.11 * (g - s)},
      {0.3 * (g - s), 0.401 * s + 0.59 * g, 0.11 * (g - s)},
      {0.3 * (g - s), 0.59 * (g - s), 0.89 * s + 0.11 * g},
  };
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i) {
    double v = offset;
    for (int j = 0; j < 3; ++j) v += rows[i][j] * rgb[static_cast<size_t>(j)] * 257.0 / 256.0;
    out[static_cast<size_t>(i)] = std::clamp(std::floor(v), 0.0, 255.0);
  }
  return out;
}

RGBQUAD Quad(int r, int g, int b) { return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0}; }

// Every setting, in and out of range, and a grid of colours: each
// component within 1 of the reference (the coefficients' truncation and
// the final shift lose less than one step together).
TEST(ImagePaletteTest, TheTransformStaysWithinOneOfTheFloatingPointMatrix) {
  const int settings[] = {-100000, -101, -100, -77, -50, -1, 0, 1, 37, 99, 100, 150, 2147483647};
  for (int lightness : settings) {
    for (int contrast : settings) {
      for (int saturation : settings) {
        const PaletteMatrix matrix = MakePaletteMatrix(lightness, contrast, saturation);
        for (int r = 0; r < 256; r += 51) {
          for (int g = 0; g < 256; g += 51) {
            for (int b = 0; b < 256; b += 51) {
              const RGBQUAD out = TransformColor(matrix, Quad(r, g, b));
              const std::array<double, 3> want = Reference(lightness, contrast, saturation, {r, g, b});
              const std::string at = "L " + std::to_string(lightness) + " C " + std::to_string(contrast) + " S " +
                                     std::to_string(saturation) + " rgb " + std::to_string(r) + "," +
                                     std::to_string(g) + "," + std::to_string(b);
              ASSERT_NEAR(out.rgbRed, want[0], 1.0) << at;
              ASSERT_NEAR(out.rgbGreen, want[1], 1.0) << at;
              ASSERT_NEAR(out.rgbBlue, want[2], 1.0) << at;
            }
          }
        }
      }
    }
  }
}

// Where the rounding is exact the entries are pinned.
TEST(ImagePaletteTest, ExactEntries) {
  // Lightness 100: offset 50, the red and blue diagonals exactly 1, the
  // green one 0.991 (0.401 + 0.59), truncated to 64946 / 65536: green 200
  // gives (16236 x 51400) >> 22 = 198, and 248 with the offset. (With
  // 0.41 it would be 250.)
  const PaletteMatrix light = MakePaletteMatrix(100, 0, 0);
  EXPECT_EQ(light.offset, 50);
  EXPECT_EQ(light.coefficients[0], 65536);
  EXPECT_EQ(light.coefficients[4], 64946);
  EXPECT_EQ(light.coefficients[1], 0);
  const RGBQUAD lit = TransformColor(light, Quad(10, 200, 250));
  EXPECT_EQ(lit.rgbRed, 60);
  EXPECT_EQ(lit.rgbGreen, 248);
  EXPECT_EQ(lit.rgbBlue, 255);  // 300, limited

  // Contrast 100: o = (1 - 1.3) x 255 = -76.5, whose upper 16 bits are -77.
  // Grey 100: red (17858 + 2899 + 540) x 25700 >> 22 = 130, green
  // (1474 + 19136 + 540) x 25700 >> 22 = 129, blue as red.
  const PaletteMatrix contrast = MakePaletteMatrix(0, 100, 0);
  EXPECT_EQ(contrast.offset, -77);
  const RGBQUAD grey = TransformColor(contrast, Quad(100, 100, 100));
  EXPECT_EQ(grey.rgbRed, 53);
  EXPECT_EQ(grey.rgbGreen, 52);
  EXPECT_EQ(grey.rgbBlue, 53);
  // Below 0 is 0.
  EXPECT_EQ(TransformColor(contrast, Quad(0, 0, 0)).rgbRed, 0);

  // Settings out of range count as their limits.
  const PaletteMatrix beyond = MakePaletteMatrix(1000, -1000, 500);
  const PaletteMatrix limits = MakePaletteMatrix(100, -100, 100);
  EXPECT_EQ(beyond.coefficients, limits.coefficients);
  EXPECT_EQ(beyond.offset, limits.offset);
}

// The largest settings bring coefficients near 2 (blue's diagonal at
// saturation 100 is 1.923), whose products with a 16-bit component come
// near 2^31: the sums are taken in 64 bits, the results stay in 0..255
// and near the reference (the sanitizer sees any overflow).
TEST(ImagePaletteTest, ExtremeSettingsStayInRange) {
  for (int lightness : {-100, 100}) {
    for (int contrast : {-100, 100}) {
      for (int saturation : {-100, 100}) {
        const PaletteMatrix matrix = MakePaletteMatrix(lightness, contrast, saturation);
        for (const RGBQUAD c : {Quad(255, 255, 255), Quad(255, 0, 0), Quad(0, 255, 0), Quad(0, 0, 255), Quad(0, 0, 0)}) {
          const RGBQUAD out = TransformColor(matrix, c);
          const std::array<double, 3> want =
              Reference(lightness, contrast, saturation, {c.rgbRed, c.rgbGreen, c.rgbBlue});
          EXPECT_NEAR(out.rgbRed, want[0], 1.0);
          EXPECT_NEAR(out.rgbGreen, want[1], 1.0);
          EXPECT_NEAR(out.rgbBlue, want[2], 1.0);
        }
      }
    }
  }
  // White at the top of every setting is limited to white.
  const RGBQUAD white = TransformColor(MakePaletteMatrix(100, 100, 100), Quad(255, 255, 255));
  EXPECT_EQ(white.rgbRed, 255);
  EXPECT_EQ(white.rgbGreen, 255);
  EXPECT_EQ(white.rgbBlue, 255);
}

TEST(ImagePaletteTest, GreyIsWeightedByEightyFiveAndEightySix) {
  EXPECT_EQ(GreyOf(255, 255, 255), 255);  // (510 x 85 + 255 x 86) >> 8 = 65280 >> 8
  EXPECT_EQ(GreyOf(255, 0, 0), 84);       // 21675 >> 8
  EXPECT_EQ(GreyOf(0, 255, 0), 85);       // 21930 >> 8
  EXPECT_EQ(GreyOf(0, 0, 3), 0);          // 255 >> 8
  EXPECT_EQ(GreyOf(0, 0, 4), 1);          // 340 >> 8
}

// A table with a distinct colour in every entry.
std::array<RGBQUAD, 256> Rainbow() {
  std::array<RGBQUAD, 256> table{};
  for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = Quad(i, (i * 7) % 256, 255 - i);
  return table;
}

TEST(ImagePaletteTest, ARangeChangesOnlyItsEntries) {
  const std::array<RGBQUAD, 256> before = Rainbow();
  std::array<RGBQUAD, 256> table = before;
  AdjustPaletteRange(table.data(), 98, 113, 40, -30, 20, false);
  for (size_t i = 0; i < 256; ++i) {
    const bool inside = i >= 98 && i <= 113;
    const bool same = std::memcmp(&table[i], &before[i], sizeof(RGBQUAD)) == 0;
    if (!inside) EXPECT_TRUE(same) << i;
  }
  EXPECT_NE(std::memcmp(&table[98], &before[98], sizeof(RGBQUAD)), 0);
  EXPECT_NE(std::memcmp(&table[113], &before[113], sizeof(RGBQUAD)), 0);

  // All three 0: unchanged, in colour; monochrome only greys.
  table = before;
  AdjustPaletteRange(table.data(), 2, 127, 0, 0, 0, false);
  EXPECT_EQ(std::memcmp(table.data(), before.data(), sizeof table), 0);
  AdjustPaletteRange(table.data(), 2, 97, 0, 0, 0, true);
  for (size_t i = 0; i < 256; ++i) {
    const RGBQUAD& was = before[i];
    const bool grey = was.rgbRed == was.rgbGreen && was.rgbGreen == was.rgbBlue;
    if (i < 2 || i > 97 || grey) {
      EXPECT_EQ(std::memcmp(&table[i], &was, sizeof(RGBQUAD)), 0) << i;
    } else {
      const BYTE g = GreyOf(was.rgbRed, was.rgbGreen, was.rgbBlue);
      EXPECT_EQ(table[i].rgbRed, g) << i;
      EXPECT_EQ(table[i].rgbGreen, g) << i;
      EXPECT_EQ(table[i].rgbBlue, g) << i;
    }
  }
}

// A DIB payload of `bits` per pixel, `used` colours in its header and a
// table of `tableEntries`, width x height.
std::vector<BYTE> Payload(int bits, uint32_t used, uint32_t tableEntries, int width, int height,
                          uint32_t headerSize = 40) {
  BITMAPINFOHEADER h{};
  h.biSize = headerSize;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biClrUsed = used;
  std::vector<BYTE> out(headerSize, 0);
  std::memcpy(out.data(), &h, sizeof h);
  for (uint32_t i = 0; i < tableEntries; ++i) {
    const RGBQUAD q = Quad(static_cast<int>(i), 0, 0);
    out.insert(out.end(), reinterpret_cast<const BYTE*>(&q), reinterpret_cast<const BYTE*>(&q) + 4);
  }
  const size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
  out.resize(out.size() + stride * static_cast<size_t>(height < 0 ? -height : height), 7);
  return out;
}

TEST(ImagePaletteTest, OnlyWholeTwoHundredFiftySixColourPicturesAreAdjusted) {
  PalettePicture picture;
  std::vector<BYTE> eight = Payload(8, 0, 256, 5, 3);
  ASSERT_EQ(ReadPalettePicture(eight.data(), eight.size(), picture), PictureKind::kPalette);
  EXPECT_EQ(picture.header.biWidth, 5);
  EXPECT_EQ(picture.height, 3);
  EXPECT_EQ(picture.colors[200].rgbRed, 200);
  EXPECT_EQ(picture.rows, eight.data() + 40 + 1024);
  EXPECT_EQ(picture.rowBytes, 24u);

  // A larger header: the table follows it, the copy has 40 bytes.
  std::vector<BYTE> v5 = Payload(8, 256, 256, 2, -2, 124);
  ASSERT_EQ(ReadPalettePicture(v5.data(), v5.size(), picture), PictureKind::kPalette);
  EXPECT_EQ(picture.header.biSize, 40u);
  EXPECT_EQ(picture.colors[1].rgbRed, 1);
  EXPECT_EQ(picture.rows, v5.data() + 124 + 1024);
  EXPECT_EQ(picture.height, 2);

  struct Case {
    const char* name;
    std::vector<BYTE> payload;
    PictureKind kind;
  };
  std::vector<BYTE> shortRows = Payload(8, 0, 256, 5, 3);
  shortRows.pop_back();
  std::vector<BYTE> wide = Payload(8, 0, 256, 1, 1);
  reinterpret_cast<BITMAPINFOHEADER*>(wide.data())->biWidth = 0x7FFFFFFF;
  std::vector<BYTE> tall = Payload(8, 0, 256, 1, 1);
  reinterpret_cast<BITMAPINFOHEADER*>(tall.data())->biHeight = INT32_MIN;
  std::vector<BYTE> small = Payload(8, 0, 256, 1, 1);
  reinterpret_cast<BITMAPINFOHEADER*>(small.data())->biSize = 39;
  std::vector<BYTE> huge = Payload(8, 0, 256, 1, 1);
  reinterpret_cast<BITMAPINFOHEADER*>(huge.data())->biSize = 0xFFFFFFF0u;
  const Case cases[] = {
      {"24 bits without colours", Payload(24, 0, 0, 4, 4), PictureKind::kOther},
      {"16 colours", Payload(4, 16, 16, 4, 4), PictureKind::kOther},
      {"more than 256 colours", Payload(8, 300, 300, 4, 4), PictureKind::kOther},
      {"24 bits with a 256-colour hint", Payload(24, 256, 256, 2, 2), PictureKind::kPalette},
      {"rows past the payload", shortRows, PictureKind::kBroken},
      {"the table past the payload", Payload(8, 0, 255, 1, 1), PictureKind::kBroken},
      {"256 colours at 4 bits", Payload(4, 256, 256, 4, 4), PictureKind::kBroken},
      {"a width the rows cannot hold", wide, PictureKind::kBroken},
      {"a height of -2^31", tall, PictureKind::kBroken},
      {"a header larger than the payload", huge, PictureKind::kBroken},
      {"a header of 39 bytes", small, PictureKind::kBroken},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadPalettePicture(c.payload.data(), c.payload.size(), picture), c.kind) << c.name;
  }
  EXPECT_EQ(ReadPalettePicture(nullptr, 0, picture), PictureKind::kOther);
  EXPECT_EQ(ReadPalettePicture(eight.data(), 20, picture), PictureKind::kOther);
}

}  // namespace
}  // namespace sheetui
