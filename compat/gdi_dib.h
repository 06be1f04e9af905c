// Device-independent bitmaps of the headless GDI (compat/gdi.h): .bmp files
// loaded with LoadImageW(IMAGE_BITMAP, LR_LOADFROMFILE), their rows read
// back with GetDIBits, DIBs drawn with StretchDIBits and written into
// bitmaps with SetDIBits and CreateDIBitmap, palettes, and the
// stretch mode and brush origin of a device context.
//
// A .bmp file is a BITMAPFILEHEADER ("BM"), an information header of 12
// (core), 40, 52, 56, 108 (V4) or 124 (V5) bytes, a colour table and the
// pixel rows at bfOffBits: 1, 4 or 8 bits per pixel with a table of
// biClrUsed entries (all 2^bits when 0; indices beyond the table are
// black), 16 bits (5-5-5 unless BI_BITFIELDS gives the masks), 24 bits, 32
// bits (BGRX unless BI_BITFIELDS), uncompressed rows padded to 4 bytes,
// bottom-up unless the height is negative; or BI_RLE8 / BI_RLE4 (bottom-up
// only), where pixels the runs skip take table entry 0 and pixels a run
// puts into the row's padding (as encoders of padded rows write them) are
// dropped. A mask's field is
// scaled to 0..255 as v * 255 / max (rounded down).
//
// Every size, offset and count a file claims is checked against the file's
// length: a file that claims more (bfOffBits or the table past the end,
// rows past the end, a run past its padded row or a delta past the
// picture), a
// width below 1, a height of 0 or -2^31, or more than 2^26 pixels gives a
// null handle (ERROR_INVALID_DATA), and nothing beyond the file is read.
//
// The bitmap made is a colour bitmap of 32-bit pixels (compat/gdi.h), with
// or without LR_CREATEDIBSECTION; palettes are accepted and change no
// conversion, as on a true-colour display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "compat/win_types.h"
#include "compat/wingdi.h"

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;  // "BM": 0x4D42
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;  // from the start of the file to the rows
};
#pragma pack(pop)

struct BITMAPCOREHEADER {
  DWORD bcSize;  // 12
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};

struct BITMAPINFOHEADER {
  DWORD biSize;  // 40
  LONG biWidth;
  LONG biHeight;  // negative: the top row first
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct CIEXYZ {
  LONG ciexyzX, ciexyzY, ciexyzZ;
};
struct CIEXYZTRIPLE {
  CIEXYZ ciexyzRed, ciexyzGreen, ciexyzBlue;
};

struct BITMAPV4HEADER {
  DWORD bV4Size;  // 108
  LONG bV4Width;
  LONG bV4Height;
  WORD bV4Planes;
  WORD bV4BitCount;
  DWORD bV4V4Compression;
  DWORD bV4SizeImage;
  LONG bV4XPelsPerMeter;
  LONG bV4YPelsPerMeter;
  DWORD bV4ClrUsed;
  DWORD bV4ClrImportant;
  DWORD bV4RedMask;
  DWORD bV4GreenMask;
  DWORD bV4BlueMask;
  DWORD bV4AlphaMask;
  DWORD bV4CSType;
  CIEXYZTRIPLE bV4Endpoints;
  DWORD bV4GammaRed;
  DWORD bV4GammaGreen;
  DWORD bV4GammaBlue;
};

struct BITMAPV5HEADER {
  DWORD bV5Size;  // 124
  LONG bV5Width;
  LONG bV5Height;
  WORD bV5Planes;
  WORD bV5BitCount;
  DWORD bV5Compression;
  DWORD bV5SizeImage;
  LONG bV5XPelsPerMeter;
  LONG bV5YPelsPerMeter;
  DWORD bV5ClrUsed;
  DWORD bV5ClrImportant;
  DWORD bV5RedMask;
  DWORD bV5GreenMask;
  DWORD bV5BlueMask;
  DWORD bV5AlphaMask;
  DWORD bV5CSType;
  CIEXYZTRIPLE bV5Endpoints;
  DWORD bV5GammaRed;
  DWORD bV5GammaGreen;
  DWORD bV5GammaBlue;
  DWORD bV5Intent;
  DWORD bV5ProfileData;
  DWORD bV5ProfileSize;
  DWORD bV5Reserved;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct LOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

static_assert(sizeof(BITMAPFILEHEADER) == 14 && sizeof(BITMAPCOREHEADER) == 12 &&
              sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPV4HEADER) == 108 && sizeof(BITMAPV5HEADER) == 124 &&
              sizeof(RGBQUAD) == 4);

// Compressions.
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;

// Colour-table usage of GetDIBits and StretchDIBits.
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

// Stretch modes of SetStretchBltMode (HALFTONE: compat/wingdi.h).
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

// CreateDIBitmap: the rows are set from the bits given.
constexpr DWORD CBM_INIT = 4;

constexpr UINT OBJ_PAL = 5;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

extern "C" {
// Rows of `bitmap` as a DIB of `info`'s layout: DIB_RGB_COLORS, BI_RGB, 24
// (rows of blue, green, red) or 32 (blue, green, red, 0) bits per pixel,
// each row padded to 4 bytes, bottom-up (or top-down when biHeight is
// negative); biWidth must be the bitmap's width and |biHeight| its height.
// `start` and `lines` count rows from the first row of the layout (the
// bottom one unless top-down); `bits` receives the rows start ..
// start + lines - 1 that exist, and the answer is their count. With a null
// `bits`: biBitCount 0 fills the header with the bitmap's own layout (32
// bits, bottom-up), biBitCount 24 or 32 fills only biSizeImage (the bytes
// of every row); the answer is the bitmap's height. 0 for a handle that is
// no device context or bitmap, another layout or usage, or a null `info`.
// `dc` is checked, not used. The bitmap may be selected into a context.
KP_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage);

// Draws the DIB `info` + `bits` (BI_RGB, 1, 4, 8 bits with `info`'s colour
// table, 24 or 32 bits; the rows as GetDIBits writes them) into `dc`: the
// source block of wSrc x hSrc at (xSrc, ySrc) - counted from the lower
// left corner for a bottom-up DIB, the upper left for a top-down one - is
// scaled to width x height at (x, y), each destination pixel taking the
// source pixel under its centre, and combined by `rop` (SRCCOPY, SRCPAINT,
// SRCAND, NOTSRCCOPY, MERGEPAINT). A negative width mirrors: the picture
// covers x + width .. x - 1 with its left column at x - 1 (so
// (x + w, -w) mirrors it within x .. x + w - 1); a negative height flips
// it the same way. Source pixels outside the DIB are not drawn. Answers
// the count of source rows, 0 for a handle that is no device context, a
// null `bits` or `info`, another layout, usage or raster operation, or a
// negative source size.
KP_API int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int wSrc, int hSrc,
                         const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Writes rows of the DIB `info` + `bits` (BI_RGB, DIB_RGB_COLORS; 1, 4 or
// 8 bits with `info`'s colour table, 24 or 32 bits) into `bitmap`: `bits`
// holds the rows start .. start + lines - 1 of the DIB's layout (counted
// from the bottom row of a bottom-up DIB, the top row of a top-down one),
// as many of them as the DIB has, each padded to 4 bytes; the DIB lies
// with its top row on the bitmap's top row and its left column on the
// bitmap's, and what falls outside the bitmap is dropped. A monochrome
// bitmap takes white for colours of a mean of 0x80 or more. Answers the
// rows written; 0 for a handle that is no device context or bitmap, a null
// `bits` or `info`, another layout or usage, or `start` past the DIB. The
// caller's `bits` must hold the rows it claims. `dc` is checked, not used:
// a palette selected there changes nothing on a true-colour display.
KP_API int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                     UINT usage);
// A bitmap compatible with `dc` (as CreateCompatibleBitmap makes it) of
// the header's width and height; with CBM_INIT in `init` its rows are set
// from `bits` and `info` as SetDIBits sets them. Null (ERROR_INVALID_
// PARAMETER) for a header below 40 bytes or of no size, or when the rows
// cannot be set; nothing is left behind then.
KP_API HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage);

// A palette of the entries (palVersion 0x300, 1 .. 65535 entries), deleted
// with DeleteObject; null (ERROR_INVALID_PARAMETER) otherwise.
KP_API HPALETTE CreatePalette(const LOGPALETTE* palette);
// Selects the palette into the context and answers the one it replaces
// (GetStockObject(DEFAULT_PALETTE) at first); null for a handle that is no
// device context or palette. Nothing drawn changes.
KP_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// The entries mapped into the system palette: 0 (a true-colour display has
// none); GDI_ERROR for a handle that is no device context.
KP_API UINT RealizePalette(HDC dc);

// BLACKONWHITE (the start), WHITEONBLACK, COLORONCOLOR or HALFTONE; answers
// the mode it replaces, 0 for another mode or a handle that is no device
// context. Under HALFTONE, StretchBlt into the context makes each
// destination pixel the average (rounded) of the source pixels its area
// covers when it shrinks; the other modes take the pixel under the centre.
KP_API int SetStretchBltMode(HDC dc, int mode);
KP_API int GetStretchBltMode(HDC dc);
// The origin of the context's brushes ((0, 0) at first); the old one goes
// to `old` when it is not null. Solid brushes look the same at any origin.
KP_API BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
}

namespace compat {

// A .bmp file as LoadImageW reads it (the rules above): its header fields
// as a 124-byte header holds them (a core header's and the masks of
// BI_BITFIELDS or the 5-5-5 / BGRX defaults filled in), the count of
// colour-table entries and the pixels, top row first, as 0x00BBGGRR.
struct BmpImage {
  DWORD fileSize = 0;   // bfSize as written
  DWORD bitsOffset = 0; // bfOffBits
  BITMAPV5HEADER header{};
  DWORD tableEntries = 0;
  int width = 0;
  int height = 0;
  bool topDown = false;
  std::vector<COLORREF> pixels;
};
KP_API std::optional<BmpImage> DecodeBmpFile(const BYTE* data, size_t size);

}  // namespace compat
