// GDI brushes as PCL XL pen and brush sources: solid colours through the
// colour conversion to a grey level or an RGB colour, hatch brushes as
// 16 x 16 one-bit raster patterns, bitmap brushes as indexed or direct
// raster patterns, and the two patterns of a constant-alpha blend and of an
// overlay's second pass. Every colour on the way is tested for the page's
// colour (colour_detection.h).
//
// Colours are three bytes in blue, green, red order (a brush's iSolidColor
// as it lies in memory); they become red, green, blue only where they are
// written. The selection functions answer 1 when done and 0 on failure (a
// failed conversion or write), and the drawing call then fails.
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "compat/winddi.h"

namespace render {

struct RenderPdev;
struct ColorContext;

// Selection targets; a drawing's second pass over an overlay passes the
// target's negative as a signed byte (255 the pen, 254 the brush).
inline constexpr int kSelectPen = 1;
inline constexpr int kSelectBrush = 2;
inline constexpr int kSelectPenAndBrush = 3;
inline constexpr int kSelectPenSecondPass = 255;
inline constexpr int kSelectBrushSecondPass = 254;

// The realization of a pattern brush (RealizeDeviceBrush): this header,
// then `height` rows (top first, each padded to 4 bytes) of 1, 4, 8 or
// 24 bits per pixel, then `paletteEntries` four-byte entries (their first
// three bytes the colour) at `paletteOffset` from the start. The memory is
// the brush object's (BRUSHOBJ_pvAllocRbrush).
struct RealizedBrush {
  int32_t width;   // pattern brushes only
  int32_t height;
  DWORD format;    // BMF_1BPP, BMF_4BPP, BMF_8BPP or BMF_24BPP
  DWORD flags;     // the pattern's fjBitmap with BMF_TOPDOWN
  DWORD paletteEntries;
  DWORD paletteOffset;  // the rows' bytes + sizeof(RealizedBrush)
  DWORD hatch;          // 0-5 a standard hatch (no rows), 6 and above a pattern brush
  BYTE reserved[12];
};
static_assert(sizeof(RealizedBrush) == 40);
inline constexpr ULONG kFirstPatternHatch = 6;

// Bits per pixel of a realization's format (0 for another) and the bytes
// of one of its rows.
int RealizedBrushBits(DWORD format);
DWORD RealizedBrushRowBytes(const RealizedBrush& brush);

// The ROP3 of each ROP2 (the low four bits of a GDI mix), and the ROP word
// of a fill: (table[background mix] << 8) | table[foreground mix], the
// background mix being bits 8-11 of the mix.
inline constexpr BYTE kRop2ToRop3[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                         0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
inline ROP4 MixToRopWord(MIX mix) {
  return (ROP4{kRop2ToRop3[(mix >> 8) & 0xF]} << 8) | kRop2ToRop3[mix & 0xF];
}
// A ROP3 for a pen: only 0xA0, 0xAA, 0xF0 and 0xFA pass, any other is 0xF0.
BYTE FilterPenRop(BYTE rop3);

// The pen or brush (by the selection mode) from `brush`, with the ROP of
// the low byte of `rop4` (when given; a high byte of 0xAA makes a pattern's
// background transparent). No brush: the ROP and opaque transfer modes
// only. A pattern brush is realized through the engine
// (BRUSHOBJ_pvGetRbrush); one that cannot be fails. During an overlay's
// second pass a solid colour is drawn as the dual-pass pattern.
int SelectBrush(RenderPdev* pdev, int selectionMode, const POINTL* brushOrigin, BRUSHOBJ* brush, const ROP4* rop4);

// The solid colour `colour` (3 bytes) for the target (pen, brush, or the
// pen and then the brush): its colour space and GrayLevel, or RGBColor in
// red, green, blue order.
int SelectSolidColour(RenderPdev* pdev, const BYTE* colour, int target, int pass);

// The page colour test of `count` x `rows` colours (24-bit, packed) and
// their conversion for an object kind (colour_engine.h) into `out` (three
// bytes per colour): 1 RGB (`out` blue first), 2 grey (one byte each), 0
// failure; `*kind` the same.
int ConvertBrushColours(RenderPdev* pdev, int* kind, ColorContext* context, const BYTE* colours, DWORD count,
                        DWORD rows, BYTE* out, int objectKind);

// Pattern transparency.
inline constexpr int kPatternOpaque = 1;
inline constexpr int kPatternTransparent = 2;  // pixels of value 1 leave the page as it is
// A one-bit pattern (value 0 `colour0`, 1 `colour1`) of `width` x
// `height` pixels in rows of 4 x ceil(width / 32) bytes, as the target's
// source: a solid colour when the pattern shows only one, the null source
// when it shows nothing (all background, transparent), else an indexed
// raster pattern (transparent: palette {colour 0, white} with source and
// paint transparency). `hatch` selects the hatch variant of the pattern
// pixel's size.
int SelectMonoPattern(RenderPdev* pdev, int target, int transparency, const BYTE* colour0, const BYTE* colour1,
                      const POINTL* origin, DWORD width, DWORD height, const BYTE* rows, bool hatch);
// A 4-, 8- or 24-bit realized pattern brush as the target's source (a solid
// colour when it shows only one).
int SelectColourPattern(RenderPdev* pdev, int target, const POINTL* origin, const RealizedBrush* brush);
// The 8 x 8 pattern of an overlay's two passes: the first black on white
// (ROP 0xA0), the second `colour` on black (ROP 0xFA).
int SelectDualPassPattern(RenderPdev* pdev, int target, const BYTE* colour, bool secondPass);
// The brush of a constant alpha: one of five 8 x 8 patterns by alpha / 32,
// black on white (ROP 0xA0), with the pattern pixel's size (DDM 348) set
// for the denser ones.
int SelectAlphaPattern(RenderPdev* pdev, BYTE alpha);
// Prepares an AlphaBlend of constant alpha (no per-pixel alpha): 255 makes
// `*rop4` 0xCCCC and 0 makes it 0xAAAA (with SetRop of its low byte); any
// other alpha selects the alpha pattern as the brush with transparency on
// (and DDM 348 as it was afterwards). 1; 0 for another blend operation,
// flags or alpha format, for a foreign or damaged PDEV (with
// ERROR_INVALID_PARAMETER) or a failed write.
int SetupAlphaBlend(SURFOBJ* surface, const BLENDFUNCTION* blend, ROP4* rop4);

// The size of one pattern pixel in 1/1200 inch: 1200 / DDM 20 when DDM 386
// is 1; otherwise 1200 / DDM 348 (`patternVariant`), or half that for a
// hatch. An unreadable or zero divisor gives one device pixel.
WORD GetPatternScale(RenderPdev* pdev, bool patternVariant);

}  // namespace render
