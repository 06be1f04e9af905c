// Page colour detection: every colour that reaches the page (brush, pen and
// text colours, pattern and image pixels, palettes) is tested, so that the
// page control knows whether the page is monochrome or colour (pageValue
// of the JobPageFlags, which the page start's "KPPC" tag carries) and, when
// the page's colour list is in use, which few colours it uses.
//
// Pixels and palette entries are three bytes b0, b1, b2 (blue, green, red);
// a palette entry is four bytes, the first three its colour. A colour of
// the list is b0 * 65536 + b1 * 256 + b2.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct StoredColourList;
struct ImageWorkBuffer;

// Results of the grey tests.
inline constexpr DWORD kColourFound = 1;
inline constexpr DWORD kGreyExact = 2;     // every colour has b0 = b1 = b2
inline constexpr DWORD kGreyNear = 3;      // every colour is near grey
inline constexpr DWORD kColourNotTested = 4;

// Pixel kinds.
inline constexpr int kPixelsDirect = 4;    // 24-bit pixels
inline constexpr int kPixelsIndexed = 11;  // 1-, 4- or 8-bit indexes into a palette

// The colour-list fields of StoredColourList as the detection uses them:
// on (1 while colours are collected), reserved (the colours collected so
// far), count (the most the list takes, at most 15), value (the mode: 0
// white is not counted; 1 neither white nor black; 2 no white, every grey
// counts as black), colours (0xFFFFFF when empty).

// Near grey: equal bytes, or, with avg = (b0 + b1 + b2) / 3 and a
// tolerance of 5 below 192 and 2 from 192 on, the smallest byte at least
// avg - tolerance and the largest at most avg + tolerance.
bool IsNearGrey(const BYTE* colour);
// The grey test of `count` 24-bit pixels (packed, three bytes each): exact
// (kGreyExact when every pixel is grey) or tolerant (kGreyNear when every
// pixel is near grey); kColourFound otherwise.
DWORD IsGrayImage24(const BYTE* pixels, DWORD count, bool tolerant);

// Tests the colours of an image (or of colours given as one: width x height
// 24-bit pixels, packed rows): `*result` becomes kColourNotTested, or the
// test's result. Tested only while the job, its output and a physical page
// are open and the page's colour state is still unknown; a colour result
// makes the page a colour page (pageValue 2). Exact unless the job's
// colour-detection setting (JobSettings::ddm1289Flag) asks for the
// tolerant test. While the page's colour list is on, the image's colours
// are added to it (also once the page is known to be colour). Direct
// pixels must be 24-bit; indexed ones 1, 4 or 8 bits with a palette of
// `paletteCount` entries (rows (width + 7) / 8, (width + 1) / 2 or width
// bytes). 0; -1 for a missing argument.
int DetectImageColour(DWORD* result, StoredColourList* list, RenderPdev* pdev, const BYTE* pixels, DWORD width,
                      DWORD height, const BYTE* palette, DWORD paletteCount, int kind, int bitsPerPixel);

// Adds one colour to an active list: white (and, in mode 1, black) is not
// counted, in mode 2 a grey counts as black; a colour already listed is not
// counted again; the first colour past the list's capacity turns the list
// off. 0; -1 for another mode.
int AddPageColour(StoredColourList* list, DWORD colour);
// Adds every pixel's colour, row by row (1, 4 and 8 bits through the
// palette, 24 bits as they are), until the list turns off; a one-bit row
// stops once both palette entries were seen. -1 for another depth or a
// missing palette.
int CollectImageColours(StoredColourList* list, const BYTE* pixels, DWORD width, DWORD height, int bitsPerPixel,
                        const BYTE* palette, DWORD paletteCount);

// Turns an image 90 degrees clockwise into the record's buffer: output row
// x holds the source column x from the bottom row up, rows packed (height
// pixels each). The buffer (GlobalAlloc) grows to width x height x bytes per
// pixel when it is smaller; the record keeps its size and marks it used.
// `stride` is the bytes from one source row to the next (negative for
// bottom-up bits); `*rotated` points at the result. 0; 1 for a depth other
// than 8, 16, 24 or 32 bits, a missing argument, or when no memory is
// there.
int RotateImage90(ImageWorkBuffer* record, DWORD width, DWORD height, LONG stride, int bitsPerPixel,
                  const BYTE* pixels, BYTE** rotated);

}  // namespace render
