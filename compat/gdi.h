// The GDI of the headless screen: device contexts of windows and memory
// device contexts, the display's resolution, fonts with fixed metrics, solid
// brushes, text measured and drawn as recorded calls, and pixels: bitmaps
// (32-bit colour or 1-bit), block transfers between contexts and filled
// rectangles.
//
// Pixels: every window has a surface of its client area's size (made at
// its first device context, white at first, kept while the window lives and
// resized with it, the pixels that still fit kept), into which its device
// contexts draw; a memory device context draws into the bitmap selected
// into it (a 1 x 1 one-bit bitmap at first). Colours are RGB; a one-bit
// bitmap holds black (0) and white (1). Text and icons are recorded only.
// compat/testing/gdi.h reads surfaces and bitmaps.
//
// Objects live in the current System's DisplayDevice
// (compat/testing/gdi.h), which counts the live ones: every font, brush and
// device context made must be deleted or released again.
//
// Text metrics are fixed and the same for every face, so widths are
// known in advance. A font has a cell height H:
//   lfHeight > 0: H = lfHeight; lfHeight < 0: H = MulDiv(-lfHeight, 4, 3)
//   (the character height is 3/4 of the cell); lfHeight 0: the default,
//   H = MulDiv(16, LOGPIXELSY, 96).
// Every character, blanks included, is tmAveCharWidth wide: lfWidth when it
// is not 0, else H * 7/16 in pixels of the x axis (H * 7 * LOGPIXELSX /
// (16 * LOGPIXELSY), rounded to the nearest; MulDiv(H, 7, 16) when both
// are equal), plus 1 for a weight of FW_SEMIBOLD or more. The stock fonts and a device context's default font have lfHeight
// -MulDiv(12, LOGPIXELSY, 96): at 96 dpi tmHeight 16 and tmAveCharWidth 7,
// at 144 dpi 24 and 11.
#pragma once

#include "compat/win_types.h"
#include "compat/wingdi.h"

// GetDeviceCaps indexes.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Font weights.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;

constexpr BYTE DEFAULT_CHARSET = 1;

// GetStockObject indexes. The palette is not there yet (null).
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

// GetObjectType / GetCurrentObject kinds.
// Background modes of SetBkMode.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_DC = 3;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;
constexpr UINT OBJ_MEMDC = 10;

// Raster operations of BitBlt and StretchBlt (S the source, D the
// destination, bit by bit).
constexpr DWORD SRCCOPY = 0x00CC0020;     // S
constexpr DWORD SRCPAINT = 0x00EE0086;    // S | D
constexpr DWORD SRCAND = 0x008800C6;      // S & D
constexpr DWORD NOTSRCCOPY = 0x00330008;  // ~S
constexpr DWORD MERGEPAINT = 0x00BB0226;  // ~S | D

// What GetObjectW tells of a bitmap.
struct BITMAP {
  LONG bmType;        // 0
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;  // bytes of a row as CreateBitmap takes them: 2-byte aligned
  WORD bmPlanes;      // 1
  WORD bmBitsPixel;   // 1 or 32
  LPVOID bmBits;      // null: the bits are not reachable
};
using PBITMAP = BITMAP*;

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using LPTEXTMETRICW = TEXTMETRICW*;

// DrawTextW formats.
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_EDITCONTROL = 0x00002000;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
constexpr UINT DT_MODIFYSTRING = 0x00010000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
constexpr UINT DT_HIDEPREFIX = 0x00100000;

// EnumFontFamiliesW: the kind of a family's fonts.
constexpr DWORD RASTER_FONTTYPE = 0x0001;
constexpr DWORD DEVICE_FONTTYPE = 0x0002;
constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
// Called once per family (or face) with its logical font (face name,
// character set, pitch and family, weight, italic), its metrics and its
// font type; enumeration goes on while it answers non-zero. `font` is the
// first member of an ENUMLOGFONTW and `metrics` the base of a
// NEWTEXTMETRICW (below), which a callback may read them as.
using FONTENUMPROCW = int (*)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM lParam);

// What EnumFontFamiliesW tells of a font beyond its logical font: its full
// name ("Arial Bold Italic") and its style ("Bold Italic").
struct ENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
};
// The metrics EnumFontFamiliesW passes, with the outline flags.
struct NEWTEXTMETRICW : TEXTMETRICW {
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
// ntmFlags: an OpenType font whose outlines are PostScript ones.
constexpr DWORD NTM_PS_OPENTYPE = 0x00020000;

struct DEVMODEW;

// TranslateCharsetInfo: what lpSrc holds.
constexpr DWORD TCI_SRCCHARSET = 1;   // the character set itself, cast to a pointer
constexpr DWORD TCI_SRCCODEPAGE = 2;  // the code page itself, cast to a pointer
constexpr DWORD TCI_SRCFONTSIG = 3;   // the code-page bits (fsCsb[0]) it points to
struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
struct CHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
};
using LPCHARSETINFO = CHARSETINFO*;

extern "C" {
// A device context of the window's client area (null: the screen's), with
// the default font and the white brush selected. Null with
// ERROR_INVALID_WINDOW_HANDLE for a handle that names no window.
KP_API HDC GetDC(HWND window);
// The same: windows have no frame.
KP_API HDC GetWindowDC(HWND window);
// Frees a device context of GetDC; its selected objects are let go. 1 when
// released, 0 for a handle that is no device context of GetDC.
KP_API int ReleaseDC(HWND window, HDC dc);
// The information context of the printer `device` names (a printer of the
// System's spooler, compared without case; compat/printer_dc.h makes it): a
// device context that answers questions (GetDeviceCaps, its fonts:
// EnumFontFamiliesW lists the printer's device fonts after the installed
// ones) and keeps no pixels. DeleteDC frees it; ReleaseDC refuses it.
KP_API HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devmode);
// LOGPIXELSX, LOGPIXELSY (the display's, 96 unless set), HORZRES, VERTRES
// (the screen's size), BITSPIXEL (32), PLANES (1), NUMCOLORS (-1); 0 for
// another index or a handle that is no device context.
KP_API int GetDeviceCaps(HDC dc, int index);

// The stock object `index` (above); null for an index that has none.
KP_API HGDIOBJ GetStockObject(int index);
// A font of the logical font `font`, which GetObjectW gives back. Null with
// ERROR_INVALID_PARAMETER for a null argument.
KP_API HFONT CreateFontIndirectW(const LOGFONTW* font);
// A solid brush of the colour.
KP_API HBRUSH CreateSolidBrush(COLORREF color);
// Copies the object's record: a LOGFONTW for a font, a LOGBRUSH-sized
// {style 0 (solid) or 1 (hollow), colour, hatch 0} for a brush, a BITMAP
// for a bitmap, at most
// `size` bytes; with a null `out` answers the record's size. 0 for a handle
// that is no font or brush.
KP_API int GetObjectW(HGDIOBJ object, int size, LPVOID out);
// OBJ_DC, OBJ_MEMDC, OBJ_FONT, OBJ_BRUSH, OBJ_BITMAP; 0 for another handle.
KP_API DWORD GetObjectType(HGDIOBJ object);
// Selects a font, brush or bitmap into the device context and answers the
// one it replaces; null for a handle that is no font, brush or bitmap, or a
// dc that is no device context. A bitmap goes only into a memory device
// context and into one at a time (null otherwise).
KP_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// The font (OBJ_FONT), brush (OBJ_BRUSH) or bitmap (OBJ_BITMAP) selected
// into the context.
KP_API HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
// Deletes a font, brush or bitmap. A stock object answers TRUE and stays.
// FALSE, the object kept, when it is selected into a device context (the
// platform leaves that undefined) or the handle is no font, brush or
// bitmap.
KP_API BOOL DeleteObject(HGDIOBJ object);

// A memory device context over a 1 x 1 one-bit bitmap, with the default
// font and the white brush; `dc` (may be null: the screen) only tells the
// display. Null for a `dc` that is no device context.
KP_API HDC CreateCompatibleDC(HDC dc);
// Deletes a memory device context or an information context (CreateICW);
// the bitmap selected into it is let go (not deleted). FALSE for a handle
// that is neither.
KP_API BOOL DeleteDC(HDC dc);
// A width x height bitmap of the kind of `dc`'s pixels: one-bit when `dc`
// is a memory device context with a one-bit bitmap selected, else 32-bit
// colour; black at first. Null for a `dc` that is no device context, a size
// below 1, or more than 2^26 pixels (ERROR_NOT_ENOUGH_MEMORY).
KP_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A width x height bitmap of one plane of 1 or 32 bits per pixel with the
// rows of `bits` (may be null: black): rows of 2-byte aligned bytes, the
// leftmost pixel in the high bit (1 bit; set is white) or little-endian
// 0x00RRGGBB (32 bits), the top row first. Null for other planes or depths
// and sizes as CreateCompatibleBitmap.
KP_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// Copies the width x height block at (xSrc, ySrc) of `src` to (x, y) of `dst`
// combined by `rop` (above), clipped to both. Pixels are converted first:
// a colour source into a one-bit destination is white where it has the
// source context's background colour and black elsewhere; a one-bit source
// into a colour destination takes the destination context's text colour for
// black and its background colour for white. FALSE for a handle that is no
// device context, another raster operation, or a negative size.
KP_API BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
// As BitBlt, the wSrc x hSrc block scaled to width x height (each
// destination pixel takes the source pixel under its centre). FALSE also
// for a size below 0; nothing is drawn for a size of 0.
KP_API BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int wSrc,
                       int hSrc, DWORD rop);
// The colour of one pixel of the context's surface or bitmap; CLR_INVALID
// outside it or for a handle that is no device context.
KP_API COLORREF GetPixel(HDC dc, int x, int y);

// The fixed metrics (above) of the context's selected font.
KP_API BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics);
// `count` characters in a line of the selected font: count *
// tmAveCharWidth by tmHeight.
KP_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
// Measures (DT_CALCRECT) or draws text in `rect` with the selected font;
// `count` -1 takes the text to its NUL.
//   - Unless DT_NOPREFIX, "&&" is one '&' and another '&' is not shown.
//   - DT_SINGLELINE makes one line; otherwise lines end at CR, LF or CR LF,
//     and with DT_WORDBREAK a line is broken at blanks before a word that
//     would end beyond the rectangle's width (a longer word keeps a line of
//     its own); the blanks at a break are dropped. DT_EXPANDTABS makes a tab
//     8 characters wide.
//   - The text is as wide as its widest line and tmHeight per line high;
//     an empty text is one empty line.
//   - DT_CALCRECT sets rect->right and rect->bottom to that size from
//     rect's left and top and draws nothing; otherwise the call is recorded
//     (compat/testing/gdi.h) with the text as given. The text is never
//     changed (DT_MODIFYSTRING is not honoured).
//   - Inside an open path bracket (BeginPath) nothing is drawn or
//     recorded: each laid-out line adds its glyph outlines to the path as
//     TextOutW at the rectangle's left edge, one line height below the
//     last; unless DT_NOCLIP, each character's outline is cut to the
//     rectangle (what lies outside it is left out). The answer is the
//     whole text's height all the same.
// Answers the text's height; when drawing with DT_SINGLELINE and DT_VCENTER
// or DT_BOTTOM, the distance from rect->top to the bottom of the text. 0
// for a handle that is no device context, a null text or rectangle.
KP_API int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);

// Calls `proc` for the fonts of the context: the installed font families
// of the System (compat/testing/gdi.h: DisplayDevice::setFontFamilies), and
// for a printer's information context after them the printer's device
// fonts (SpoolerPrinter::deviceFonts), in order. Without `family` it is
// called once per family, with the family's first face (its full name and
// style); with `family`, once per face of each family of that name
// (compared without case). A family without faces of its own has one, of
// its name, style "Regular". Answers the callback's last value, 1 when it
// was not called; 0 without calling it for a handle that is no device
// context, a null `proc`, or when the System makes the enumeration fail.
KP_API int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam);
// The character set, ANSI code page and code-page bit of a character set,
// a code page or the lowest code-page bit of a font signature (dwFlags
// TCI_*): the Windows ANSI sets 0 (1252), 128 (932), 129 (949), 130 (1361),
// 134 (936), 136 (950), 161 (1253), 162 (1254), 163 (1258), 177 (1255), 178
// (1256), 186 (1257), 204 (1251), 222 (874), 238 (1250). FALSE for another
// value (DEFAULT_CHARSET 1, SYMBOL_CHARSET 2, OEM_CHARSET 255 among them),
// a null lpCs or another dwFlags.
KP_API BOOL TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags);

// The colour DrawTextW draws text in, and the one behind it; each answers
// the colour it replaces, CLR_INVALID for a handle that is no device
// context. A context starts with black text on white.
KP_API COLORREF SetTextColor(HDC dc, COLORREF color);
KP_API COLORREF GetTextColor(HDC dc);
KP_API COLORREF SetBkColor(HDC dc, COLORREF color);
KP_API COLORREF GetBkColor(HDC dc);
// TRANSPARENT or OPAQUE (the start); answers the mode it replaces, 0 for
// another mode or a handle that is no device context.
KP_API int SetBkMode(HDC dc, int mode);
KP_API int GetBkMode(HDC dc);
// Fills the rectangle with the brush's colour (recorded,
// compat/testing/gdi.h, and drawn into the context's pixels, clipped; a
// one-bit bitmap takes white for a colour of 0x808080 or more in each
// part's sum, black otherwise); a hollow brush fills nothing. 0 for a
// handle that is no device context or brush, or a null rectangle.
KP_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// number * numerator / denominator rounded to the nearest (halves away from
// zero); -1 when the denominator is 0 or the result does not fit.
KP_API int MulDiv(int nNumber, int nNumerator, int nDenominator);
}

// ---------------------------------------------------------------------------
// The state of a device context that a drawing saves and sets
// (compat/gdi_dc_state.cpp). The mapping stays MM_TEXT with device pixels
// for logical units: the map mode, the text alignment, the viewport origin
// and the raster operation of pens are kept and answered, and a printer
// DC's device gets them, but the screen's pixels do not follow them.
// Every call on a printer DC is recorded with its arguments
// (compat/testing/gdi.h: DisplayDevice::PrinterDcCalls).

constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// SetTextAlign flags.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// Binary raster operations of SetROP2 (R2_BLACK 1 .. R2_WHITE 16).
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOP = 11;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// SelectClipRgn's answers.
constexpr int ERROR_REGION = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

extern "C" {
// Pushes the context's state (selected font, brush and pen, colours, modes,
// text alignment, raster operation, viewport origin) and answers the new
// depth of the stack (1 for the first); 0 for a handle that is no device
// context.
KP_API int SaveDC(HDC dc);
// Pops states down to `saved` and takes the last popped one: -1 the last
// saved, a positive depth that one and those above it. The objects selected
// since are deselected (so they may be deleted). FALSE for a depth that is
// not on the stack (0, below -1, above the depth) or a handle that is no
// device context.
KP_API BOOL RestoreDC(HDC dc, int saved);
// MM_TEXT .. MM_ANISOTROPIC; answers the mode it replaces (MM_TEXT at
// first), 0 for another mode or a handle that is no device context.
KP_API int SetMapMode(HDC dc, int mode);
KP_API int GetMapMode(HDC dc);
// TA_* flags; answers the flags they replace (TA_LEFT | TA_TOP at first),
// GDI_ERROR (compat/gdi_dib.h) for a handle that is no device context.
KP_API UINT SetTextAlign(HDC dc, UINT align);
KP_API UINT GetTextAlign(HDC dc);
// Sets the viewport origin (device pixels), the old one into `previous`
// (may be null).
KP_API BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
KP_API BOOL GetViewportOrgEx(HDC dc, POINT* origin);
// The window origin: (0, 0) (nothing sets it). FALSE for a null `origin`.
KP_API BOOL GetWindowOrgEx(HDC dc, POINT* origin);
// R2_BLACK .. R2_WHITE; answers the one it replaces (R2_COPYPEN at first),
// 0 for another or a handle that is no device context.
KP_API int SetROP2(HDC dc, int rop);
KP_API int GetROP2(HDC dc);
// A null region removes the clip region: NULLREGION. Regions are not kept
// otherwise: ERROR_REGION for any other, and for a handle that is no device
// context.
KP_API int SelectClipRgn(HDC dc, HRGN region);
// A closed figure through `count` (at least 2) points, filled with the
// selected brush and outlined with the selected pen as Rectangle is.
KP_API BOOL Polygon(HDC dc, const POINT* points, int count);
}

// Device-independent bitmaps, palettes, stretch modes.
#include "compat/gdi_dib.h"
// ---------------------------------------------------------------------------
// Pens, paths, filling and world transforms (compat/gdi_path.cpp,
// compat/gdi_transform.cpp).
//
// Coordinates: a context maps logical points to device pixels by its world
// transform (identity at first; the page mapping is always MM_TEXT with
// both origins at 0). Drawing works in device pixels with fractions; only
// LPtoDP, DPtoLP and GetPath round, to the nearest integer with halves
// away from zero.
//
// Pixels: a pixel is covered when its centre (x + 0.5, y + 0.5) lies inside
// the filled area, so a filled path through (0, 0), (100, 0), (100, 50),
// (0, 50) colours exactly 100 x 50 pixels. Bézier curves are flattened
// into lines no longer than about 2 pixels (at most 1024 per curve). A pen draws through pixel
// centres (its line from (x, y) runs through the centre of pixel (x, y)):
// of width w it strokes each line as a w-wide band reaching w/2 beyond
// its ends (width 0 draws as 1), so a line from (0, 10) to (50, 10) of
// width 1 colours pixels 0 .. 50 of row 10;
// PS_DASH draws 18 of every 24 pixels of a line of width 1 (the pattern
// grows with the width); PS_NULL draws nothing. Outside a path Rectangle
// and Ellipse fill with the selected brush (the DC_BRUSH stock brush takes
// the colour of SetDCBrushColor) and then stroke with the selected pen;
// Polyline, LineTo and PolyBezierTo only stroke. TextOutW outside a path
// fills the glyph outlines (below) in the text colour.
//
// Figures: Rectangle gives (left, top), (right, top), (right, bottom),
// (left, bottom) with the close flag on the last point; Ellipse gives 13
// points: a move to its rightmost point (right, middle) and four Bézier
// quarters through the bottom, left and top, the close flag on the last.
// Both run clockwise as seen on the screen (y down), whatever the transform
// does to them afterwards.
//
// Glyph outlines: TextOutW into a path lays the text out as DrawTextW does
// in one line (same font model, compat/gdi.h above): character i fills the
// cell (x + i*W, y) .. (x + (i+1)*W, y + H), W = tmAveCharWidth, H =
// tmHeight. Every character but a blank (space, tab, no-break space) gives
// a closed outer contour along its cell's border, clockwise on the screen,
// and, when the cell is at least 3 x 3, an inner contour at a quarter of
// the cell's width (at least 1) and height (at least 1) inside it,
// counter-clockwise. So the union of the outlines of a text without blanks
// at its ends is exactly the rectangle DrawTextW(DT_CALCRECT |
// DT_SINGLELINE) measures from (x, y), and each inner contour leaves a hole
// under both fill modes.

// The error of a path function called without the path it needs.
constexpr DWORD ERROR_CAN_NOT_COMPLETE = 1003;

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_NULL = 5;
constexpr UINT OBJ_PEN = 1;

// GetPath point types; PT_CLOSEFIGURE is or-ed into a figure's last point.
constexpr BYTE PT_CLOSEFIGURE = 1;
constexpr BYTE PT_LINETO = 2;
constexpr BYTE PT_BEZIERTO = 4;
constexpr BYTE PT_MOVETO = 6;

// Fill modes of SetPolyFillMode.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// Graphics modes.
constexpr int GM_COMPATIBLE = 1;
constexpr int GM_ADVANCED = 2;

// A row-vector transform: x' = x*eM11 + y*eM21 + eDx, y' = x*eM12 + y*eM22 + eDy.
struct XFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
};
using LPXFORM = XFORM*;

// What GetObjectW tells of a pen.
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // x: the width
  COLORREF lopnColor;
};

extern "C" {
// A pen of the style (PS_SOLID, PS_DASH, PS_NULL), width in device pixels
// (below 0 taken as 0) and colour; null (ERROR_INVALID_PARAMETER) for
// another style.
KP_API HPEN CreatePen(int style, int width, COLORREF color);
// The colour the stock DC_BRUSH / DC_PEN takes in this context; answers
// the previous one, CLR_INVALID for a handle that is no device context. A
// context starts with white and black.
KP_API COLORREF SetDCBrushColor(HDC dc, COLORREF color);
KP_API COLORREF GetDCBrushColor(HDC dc);
KP_API COLORREF SetDCPenColor(HDC dc, COLORREF color);
// ALTERNATE (the start) or WINDING; answers the previous mode, 0 for
// another mode or a handle that is no device context.
KP_API int SetPolyFillMode(HDC dc, int mode);
KP_API int GetPolyFillMode(HDC dc);

// The current position: MoveToEx sets it (answering the old one in
// `previous`, may be null); LineTo and PolyBezierTo draw from it and move
// it to their last point. Polyline, Rectangle, Ellipse and TextOutW leave
// it. In a path, MoveToEx begins a new figure.
KP_API BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
KP_API BOOL LineTo(HDC dc, int x, int y);
// `count` (a multiple of 3) points: two control points and an end point
// per curve. FALSE for another count or null points.
KP_API BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count);
// Lines through `count` (at least 2) points.
KP_API BOOL Polyline(HDC dc, const POINT* points, int count);
KP_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
KP_API BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// The text's glyph outlines with their top left at (x, y).
KP_API BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);

// Opens a path bracket, dropping the context's previous path; the
// functions above then add to the path instead of drawing.
KP_API BOOL BeginPath(HDC dc);
// Closes the bracket; FALSE when none is open.
KP_API BOOL EndPath(HDC dc);
// Ends the current figure with a line back to its first point (the close
// flag); FALSE outside a bracket or with no figure begun.
KP_API BOOL CloseFigure(HDC dc);
// Drops the path (open or closed).
KP_API BOOL AbortPath(HDC dc);
// The closed path's points, in logical units of the current transform, and
// their types (PT_*). With `size` 0 answers the count; -1
// (ERROR_CAN_NOT_COMPLETE) when there is no closed path, -1
// (ERROR_INVALID_PARAMETER) when `size` is below the count or a buffer is
// null.
KP_API int GetPath(HDC dc, POINT* points, BYTE* types, int size);
// Fill (open figures are closed first) with the selected brush under the
// fill mode, stroke with the selected pen, or both; each needs a closed
// path and drops it. FALSE (ERROR_CAN_NOT_COMPLETE) without one.
KP_API BOOL FillPath(HDC dc);
KP_API BOOL StrokePath(HDC dc);
KP_API BOOL StrokeAndFillPath(HDC dc);

// GM_COMPATIBLE (the start) or GM_ADVANCED; answers the previous mode. 0
// for another mode, and for GM_COMPATIBLE while the world transform is not
// the identity.
KP_API int SetGraphicsMode(HDC dc, int mode);
KP_API int GetGraphicsMode(HDC dc);
// Sets the world transform: FALSE in GM_COMPATIBLE, for a null transform
// and for one that cannot be inverted (determinant 0) or is not finite.
KP_API BOOL SetWorldTransform(HDC dc, const XFORM* xform);
KP_API BOOL GetWorldTransform(HDC dc, LPXFORM xform);
// *result = the transform that applies `first`, then `second`; `result`
// may be either of them. FALSE for a null argument.
KP_API BOOL CombineTransform(LPXFORM result, const XFORM* first, const XFORM* second);
// Logical points to device pixels and back through the world transform,
// rounded to the nearest with halves away from zero.
KP_API BOOL LPtoDP(HDC dc, POINT* points, int count);
KP_API BOOL DPtoLP(HDC dc, POINT* points, int count);
}
