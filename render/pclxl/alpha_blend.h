// Transparent blits and alpha blends with the means of PCL XL, which has
// no alpha and no colour key: the transparent colour, or an alpha below
// 128, clears the bits of a one-bit mask that raster operations let the
// page show through (DrawMaskedBitmap, bitmap_blt.h); a constant alpha
// selects between the source and the page by a dither pattern. The job's
// transparency method says which of the two calls are drawn here at all;
// what is not drawn here goes to the engine.
//
// DrawTransparentBlt and DrawAlphaBlend (drawing.h) are the hooks' bodies.
#pragma once

#include "compat/win_types.h"
#include "compat/winddi.h"

namespace render {

// Bits of the transparency method.
inline constexpr WORD kTransparencyAlphaBlend = 0x1;
inline constexpr WORD kTransparencyTransparentBlt = 0x2;

// A copy of a bitmap surface, or a one-bit mask of its size, with bits of
// its own (GlobalAlloc); Free releases them.
struct SurfaceCopy {
  SURFOBJ surface;
  BYTE* bits;
};
// The description and all the bit memory of `source`, the row start moved
// into the copy. 0 for a source without bits.
int CopySourceSurface(const SURFOBJ* source, SurfaceCopy* copy);
// A BMF_1BPP surface of the source's size, rows of (width + 7) / 8 bytes
// top first, every bit 1 (every pixel drawn).
int CreateMaskSurface(const SURFOBJ* source, SurfaceCopy* mask);
void FreeSurfaceCopy(SurfaceCopy* copy);

// The translation of a mask: index 0 black, 1 white.
struct TwoColourTranslation {
  XLATEOBJ xlate;
  ULONG entries[2];
};
void CreateTwoColourTranslation(TwoColourTranslation* translation);

// The source value the translation turns into exactly 0xFFFFFF; -1 when
// there is none.
LONG FindWhiteSourceValue(const SURFOBJ* source, XLATEOBJ* xlate);

// Clears the mask bit of every pixel whose raw value is `transparent` (a
// palette index, the 16-bit value, blue + green x 256 + red x 65536, or
// the 32-bit value) and, when the source has a white value, makes the
// copy's pixel white. `*whiteFound` tells. 1; 0 for a format it does not
// handle.
int MakeTransparentMask(const SURFOBJ* source, XLATEOBJ* xlate, ULONG transparent, SurfaceCopy* copy,
                        SurfaceCopy* mask, bool* whiteFound);
// The same for the pixels of a 32-bit source whose alpha byte is below 128.
int MakeAlphaMask(const SURFOBJ* source, XLATEOBJ* xlate, SurfaceCopy* copy, SurfaceCopy* mask, bool* whiteFound);

}  // namespace render
