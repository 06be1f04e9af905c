// The colour steps of an image on its way out: its preparation for the
// colour engine and the conversion of its pixels (and palette). No
// adjustment and no transform are made yet: the pixels stay as they are.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// Readies the colour context for an image of `width` x `height` pixels at
// `bits` under `rop3` (mode 2). Nothing to ready yet: 0.
int PrepareImageColour(RenderPdev* pdev, const void* pixels, DWORD width, DWORD height, int bits, int mode,
                       BYTE rop3);

// Converts `count` pixels (three bytes each, blue first) or, for an
// indexed image, its palette of `paletteEntries` entries. kColoursKept
// (colour_engine.h) with nothing changed; -1 for a null PDEV.
int ConvertImageColours(RenderPdev* pdev, BYTE* pixels, DWORD count, BYTE* palette, DWORD paletteEntries,
                        bool indexed);

}  // namespace render
