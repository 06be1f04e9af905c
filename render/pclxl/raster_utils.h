// The raster utilities of the image output: the reducer that averages the
// rows of an image sent at a higher resolution than the job needs (area
// weights in 1/256 of a source pixel), the run-length encoder of
// eRLECompression, the exchange of red and blue, and the choice of a
// block's compression method.
//
//   ImageReducer r{};  r.enabled = 1;  r.xResolution = ...;
//   ComputeReducedSize(sw, sh, tw, th, &w, &h, &r);
//   if (InitReducer(&r, sw, sh, w, h))
//     for each source row: if (AddRowToReducer(&r, row, 3 * sw) > 0) use r.reducedRow;
//   FreeReducer(&r);
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

// The most source rows (and pixels) that make one reduced row (pixel).
inline constexpr DWORD kMaxReductionRatio = 14;
inline constexpr int kReducerRows = 16;

// One reduced pixel (or row): the source pixels first..last, the first and
// last weighing firstWeight and lastWeight 256ths, those between 256.
struct ReductionWeight {
  int16_t first;
  WORD firstWeight;
  int16_t last;
  WORD lastWeight;
};

struct ImageReducer {
  int16_t enabled;
  WORD sourceWidth;
  WORD sourceHeight;
  WORD reducedWidth;
  WORD reducedHeight;
  WORD xResolution;  // the device's
  WORD yResolution;
  WORD reductionResolution;
  WORD collectedRows;  // source rows held for the current reduced row
  WORD rowsSeen;
  WORD currentRow;  // the reduced row being built
  BYTE* rowCopies[kReducerRows];
  DWORD rowCopyBytes;
  BYTE* reducedRow;  // 3 x reducedWidth bytes
  BYTE* scaledRows[kReducerRows];
  ReductionWeight* horizontal;
  ReductionWeight* vertical;
};

// The reduced size of a source drawn at the target size: each axis
// max(target x reduction resolution / device resolution, 1), at most the
// source's, and never so small that a reduced pixel takes more than 14
// source pixels. 1; 0 for a zero size or a reducer that is not enabled.
int ComputeReducedSize(DWORD sourceWidth, DWORD sourceHeight, DWORD targetWidth, DWORD targetHeight,
                       DWORD* width, DWORD* height, ImageReducer* reducer);
// Takes the sizes and builds the weight tables. 0 (nothing kept) for a
// zero size, an enlargement, a ratio above 14, or no memory.
int InitReducer(ImageReducer* reducer, DWORD sourceWidth, DWORD sourceHeight, DWORD reducedWidth,
                DWORD reducedHeight);
// The weights of n source pixels onto m reduced ones (n >= m >= 1) into
// `table` (m records).
void BuildWeightTable(DWORD n, DWORD m, ReductionWeight* table);
// Adds the next source row (three bytes a pixel): 3 x reduced width when a
// reduced row is ready in `reducedRow`, 0 when more rows are needed, -1
// when 16 rows are already held or no memory is there.
int AddRowToReducer(ImageReducer* reducer, const BYTE* row, DWORD rowBytes);
// Frees the rows and tables and clears their pointers.
void FreeReducer(ImageReducer* reducer);

// PackBits in groups of at most 127 bytes: a run of n equal bytes is
// 1 - n and the byte, a literal group of n bytes is n - 1 and the bytes, a
// lone byte is 00 and the byte. Writes to `out` when given (it must hold
// EncodeRle(nullptr, ...) bytes); answers the encoded size.
DWORD EncodeRle(BYTE* out, const BYTE* bytes, DWORD count);

// Exchanges bytes 0 and 2 of `pixelsPerRow` x `rows` three-byte pixels.
void SwapRedBlue(BYTE* pixels, DWORD pixelsPerRow, DWORD rows);

// Compression methods (also the requested modes).
inline constexpr int kMethodNone = 1;
inline constexpr int kMethodJpeg = 4;
inline constexpr int kMethodOneBitSix = 6;
inline constexpr int kMethodOneBitSeven = 7;
inline constexpr int kMethodEight = 8;

struct ImageMethodRequest {
  int sourcePresent;
  int bitsPerPixel;
  DWORD width;
  int mode;       // 4, 6, 7 or 8
  int pixelKind;  // 4 direct, 3 grey, 10 and 11 indexed
  DWORD bytes;
  int modeValue;
  BYTE rop3;
};
// The method of a block of image data into `*method`; 1 when it is none.
int ChooseImageMethod(const ImageMethodRequest& request, int* method);

}  // namespace render
