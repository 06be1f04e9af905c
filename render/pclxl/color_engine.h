// The colour conversion of a job: the colour engine's context and the
// conversion of solid colours.
#pragma once

#include "compat/win_types.h"

struct DEVMODEW;

namespace render {

struct RenderPdev;

// One per job (GlobalAlloc), freed with the job's resources. Its fields
// come with the colour engine.
struct ColorContext;

// Closes the job's colour engine and frees its context. No engine is ever
// opened yet: 0 (-1 for a null PDEV).
int CloseColorEngine(RenderPdev* pdev);

// Object kinds of a solid colour.
inline constexpr int kColourObjectText = 0;
inline constexpr int kColourObjectGraphics = 1;
// Results of ConvertSolidColour.
inline constexpr int kColoursKept = 1;      // three bytes each, blue first
inline constexpr int kColoursToGrey = 2;    // one grey byte each

// Converts `width` x `height` solid colours (three bytes each, blue first)
// of an object kind into `out`. `detection` is the page colour test made
// for these colours just before (colour_detection.h), `detectionKind` 1
// when that test decides (a colour result is not tested again).
//
// The colour context holds no adjustment and no transform yet, so only the
// two rules of the settings apply: outside monochrome mode (DDM 270 not 1)
// the neutral-grey switch of the kind (DDM 455: bit 0 text, bit 1
// graphics) sends grey colours as one grey byte each ((b + r) * 85 +
// g * 86) / 256, equal bytes kept); in monochrome mode the black-and-white
// switch (DDM 454, the same bits) makes every colour but white black.
// Nothing applies while an overlay is drawn. Otherwise the colours are
// copied. `out` holds three bytes per colour.
//
// kColoursKept, kColoursToGrey; -1 for a missing argument, an object kind
// other than 0 and 1, or when DDM 270 or 455 cannot be read; -5 for a
// width or height above 65535.
int ConvertSolidColour(ColorContext* context, const DWORD* detection, RenderPdev* pdev, const DEVMODEW* devmode,
                       const BYTE* in, BYTE* out, DWORD width, DWORD height, DWORD unused, int objectKind,
                       int detectionKind);

}  // namespace render
