// The colour adjustment of the image-settings previews: their pictures are
// 256-colour bitmaps whose palette entries 2 to 97 colour the image part,
// 98 to 113 the text part and 114 to 127 the graphics part, and the
// lightness, contrast and saturation settings of each part move its
// entries through one colour matrix.
//
//   PaletteMatrix      the matrix of one part's lightness L, contrast C and
//                      saturation S (each limited to -100..100): with
//                      g = 1 + 0.003 C, s = 1 + 0.01 S (0.005 S below 0)
//                      and o = 0.5 L + (1 - g) 255, the rows
//                        red    0.7s + 0.3g   0.59(g - s)    0.11(g - s)
//                        green  0.3(g - s)    0.401s + 0.59g 0.11(g - s)
//                        blue   0.3(g - s)    0.59(g - s)    0.89s + 0.11g
//                      each coefficient and o truncated to 16.16 fixed
//                      point; the offset is o's integer part (its upper
//                      16 bits, so -0.5 gives -1)
//   TransformColor     one colour through it: each component widened to
//                      16 bits (x 257), each product of a component with
//                      its coefficient shifted right by 2 first, the three
//                      summed (in 64 bits, so no setting overflows), shifted
//                      right by 22, the offset added, then limited to
//                      0..255
//   GreyOf             ((blue + red) x 85 + green x 86) >> 8
//   AdjustPaletteRange the entries first..last of a colour table: moved
//                      by the matrix unless L, C and S are all 0; then, for
//                      monochrome output, every entry whose components are
//                      not all equal turned to its grey
//   ReadPalettePicture a bitmap resource's payload as the previews take
//                      it: a picture of 256 used colours, or of 0 used
//                      colours at 8 bits a pixel, gives its header and
//                      colour table (to be adjusted) and its rows, which
//                      follow the table; any other picture is for the
//                      plain bitmap loader. Everything the header claims
//                      (its size, the table, the rows) must lie within
//                      the payload.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "compat/windows.h"

namespace sheetui {

struct PaletteMatrix {
  std::array<int32_t, 9> coefficients{};  // 16.16, row by row: red, green, blue
  int32_t offset = 0;
};

PaletteMatrix MakePaletteMatrix(int32_t lightness, int32_t contrast, int32_t saturation);
RGBQUAD TransformColor(const PaletteMatrix& matrix, RGBQUAD color);
BYTE GreyOf(BYTE red, BYTE green, BYTE blue);

// `table` holds 256 entries; first <= last < 256.
void AdjustPaletteRange(RGBQUAD* table, size_t first, size_t last, int32_t lightness, int32_t contrast,
                        int32_t saturation, bool monochrome);

// A preview picture of 256 colours: a header of 40 bytes (the resource's
// first 40, its size set to 40) followed by the colour table, as a DIB's
// information is laid out.
struct PalettePicture {
  BITMAPINFOHEADER header{};
  std::array<RGBQUAD, 256> colors{};
  const BYTE* rows = nullptr;  // within the payload
  size_t rowBytes = 0;         // what the rows take
  int height = 0;              // rows, top-down or not

  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&header); }
};
static_assert(sizeof(PalettePicture::header) + sizeof(PalettePicture::colors) == 1064);

enum class PictureKind {
  kPalette,  // a 256-colour picture, read into the PalettePicture
  kOther,    // not one: loaded as it stands
  kBroken,   // claims 256 colours but more than the payload holds, or a
             // layout that cannot carry them: not shown
};
PictureKind ReadPalettePicture(const BYTE* data, size_t size, PalettePicture& out);

}  // namespace sheetui
