// The download of a text run's font into the device: a TrueType font (its
// outlines and hinting tables, one glyph per character code) or a bitmap
// font (the glyph images the engine rasterizes at the run's size and
// angle). The font list and the operators are downloaded_fonts.h's.
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "compat/winddi_font.h"
#include "render/pclxl/truetype_font.h"

namespace render {

struct RenderPdev;

// How a text run reaches the device.
inline constexpr BYTE kTextDeviceFont = 0;
inline constexpr BYTE kTextTrueType = 1;
inline constexpr BYTE kTextBitmap = 2;

// The symbol sets of downloaded fonts.
inline constexpr WORD kTrueTypeSymbolSet = 590;
inline constexpr WORD kBitmapSymbolSet = 309;
// The code of a composite glyph's components.
inline constexpr WORD kComponentCode = 0xFFFF;
// The codes of a normal downloaded font; a run of this many glyphs or more
// makes a large font.
inline constexpr DWORD kNormalFontCapacity = 1024;
// The most bytes one ReadFontHeader carries.
inline constexpr DWORD kFontHeaderPiece = 65535;

// A text run's font as the device selects it.
struct TextFontState {
  WORD charAngle;  // degrees 0..359
  float scaleX, scaleY;
  float shearX, shearY;
  float boldValue;
  BYTE subMode;      // 1 for a vertical face
  BYTE writingMode;  // the same
  char fontName[98];
  float charSize;  // device pixels
  WORD symbolSet;
};

// The run's TrueType file parsed (FONTOBJ_pvTrueTypeFontFile, the face of a
// collection by `faceName`). 0; -1 without a file or when it does not parse.
int ParseTrueTypeFont(RenderPdev* pdev, FONTOBJ* fo, const WCHAR* faceName, TrueTypeFontInfo* info);

// True when the device takes TrueType headers without "hhea" and "hmtx"
// and the metrics with every glyph (*CapSupport_FONTHDR_WO_METRICS: True).
bool FontHeaderWithoutMetrics(RenderPdev* pdev);

// Makes sure the run's font (by state.fontName) is in the device with room
// for `count` more codes: a normal font that would reach 1024 codes is
// removed first (and the text attributes forgotten); a new font gets its
// header. 0 or -1.
int EnsureFontDownloaded(RenderPdev* pdev, FONTOBJ* fo, STROBJ* so, DWORD count, BYTE method,
                         const TextFontState& state, const TrueTypeFontInfo& info);
// Gives every glyph of the run its code in the run's font, downloading the
// glyphs the font does not have yet between one BeginChar and EndChar;
// `glyphs` (the run's handles) are replaced by the codes. 0 or -1.
int DownloadRunGlyphs(RenderPdev* pdev, FONTOBJ* fo, STROBJ* so, DWORD count, GLYPHPOS* positions, BYTE method,
                      const TextFontState& state, const TrueTypeFontInfo& info, WORD* glyphs);

// The headers between BeginFontHeader and EndFontHeader.
int DownloadTrueTypeFontHeader(RenderPdev* pdev, WORD capacity, const TextFontState& state,
                               const TrueTypeFontInfo& info);
int DownloadBitmapFontHeader(RenderPdev* pdev, WORD capacity, const TextFontState& state);
// One TrueType glyph under `code`, and when it is composite its components
// (code 0xFFFF) after it, each time. A composite that names a glyph on its
// own path or nests deeper than kMaxCompositeDepth fails (-1).
int DownloadTrueTypeGlyph(RenderPdev* pdev, WORD glyph, WORD code, const TextFontState& state,
                          const TrueTypeFontInfo& info);
// One glyph image under `code`: the position's bitmap, or the engine's.
int DownloadBitmapGlyph(RenderPdev* pdev, FONTOBJ* fo, const GLYPHPOS& position, WORD code,
                        const TextFontState& state);

// The pixels a simulated bold glyph grows by on each side.
struct BoldMargins {
  int left, top, right, bottom;
  bool embolden;
};
// The margins for a size of `s` hundredths of a point.
BoldMargins BoldMarginsForSize(LONG s);
// The run's margins: none on systems whose glyphs carry the simulation
// (5.1 and later), else by the size at the resolution (DDM 20).
BoldMargins ComputeBoldMargins(RenderPdev* pdev, const TextFontState& state);
// The glyph (`width` x `height`, rows of (width + 7) / 8 bytes) made bolder
// into `out`, (width + left + right) x (height + top + bottom): the OR of
// the copies at every offset of the margins' border and at (0, 0).
void EmboldenGlyphBitmap(const BYTE* rows, DWORD width, DWORD height, const BoldMargins& margins, BYTE* out);

}  // namespace render
