// Colour transforms from an application's colour space to the sRGB space
// that eRGB colours of the stream are taken in: a built-in monitor
// description (white point and gamma) or an RGB monitor or scanner ICC
// profile (version 2: matrix and tone curves, or an 8- or 16-bit A2B0
// table). After set-up a pixel is transformed with integers only: three
// curve look-ups, a 3 x 3 fixed-point product (or a tetrahedral
// interpolation in a 17 x 17 x 17 grid) and the sRGB encoding of the 12-bit
// result.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

inline constexpr int kTransformUnusable = -1;
inline constexpr int kTransformMatrix = 0;
inline constexpr int kTransformGrid = 1;

inline constexpr int kGridSide = 17;
inline constexpr int kGridEntries = kGridSide * kGridSide * kGridSide;  // three WORDs each

struct ColorTransform {
  WORD curves[3][256];  // red, green, blue: linear 0..65535 per 8-bit input
  int32_t matrix[9];    // 16.16; rows output red, green, blue; columns input
  WORD* grid;           // kGridEntries x (red, green, blue), red index outermost
  int32_t mode;         // kTransformUnusable, kTransformMatrix, kTransformGrid
  // Outputs (16-bit scale) at the corners of the near-white cube, per
  // output; corner index bit 2 red, bit 1 green, bit 0 blue at 0xFFFF
  // (clear: 0xEFFF).
  int32_t corners[3][8];
  int32_t nearWhite;    // 1 when the corners are used
};

// Builds the transform of a monitor of `whiteKelvin` (5000, 6500, 9300) and
// gamma `gammaTenths` (10, 14, 18, 22, 26): 0, or -1 (mode unusable) for any
// other value.
int BuildMonitorTransform(ColorTransform* transform, int whiteKelvin, int gammaTenths);

// Builds the transform of the ICC profile file `fileName` (ANSI code page,
// a Windows path): 0; -2 the file does not open; -3 a read failed or the
// file is shorter than what it claims; -4 the file did not close; -5 no
// profile signature; -6 not an RGB profile of an accepted device class and
// connection space; -7 connection space neither XYZ nor Lab, or a tag of the
// matrix form missing; -8 no memory. On failure the mode is unusable.
int LoadIccProfileTransform(ColorTransform* transform, const char* fileName);

// Frees the grid; the mode becomes unusable and the corners unused.
void FreeColorTransform(ColorTransform* transform);

// Transforms `count` pixels (three bytes each, blue first) from `in` into
// `out` (which may be `in`). Without a usable transform they are copied.
void ApplyColorTransform(const ColorTransform* transform, const BYTE* in, BYTE* out, size_t count);

// The matrix (row-major) that takes XYZ of a source whose white is `white`
// to linear sRGB, adapting that white to D65.
void ComputeAdaptationMatrix(double out[9], const double white[3]);
// Inverse of a 3 x 3 matrix; false (out untouched) for a zero determinant.
bool InvertMatrix3(const double m[9], double out[9]);
// out = a x b (out may be a or b).
void MultiplyMatrix3(const double a[9], const double b[9], double out[9]);

// The 4096-entry sRGB encoding of a 12-bit linear value.
const BYTE* SrgbEncodingTable();

}  // namespace render
