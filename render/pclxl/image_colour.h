// The colour steps of an image on its way out: its preparation (the steps
// the job's colour context holds for images) and the conversion of its
// pixels (or palette).
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// Readies the image steps of the job's colour context for an image of
// `width` x `height` pixels at `bits` under `rop3` (mode 2): the engine
// mode (DDM 291) is refreshed; the steps keep only "images held" and get
// the image adjustment, the monitor transform and the image profile the
// context has, and grey output in monochrome mode (DDM 270 1). With an
// engine mode and the engine in use, the image is grouped with the ones
// held (image_store.h): one that cannot be held, or that starts a new
// picture, first writes those held; one that can be held is marked so. 0;
// -1 without a PDEV or a colour context, when a setting cannot be read or
// the held images could not be written.
int PrepareImageColour(RenderPdev* pdev, const void* pixels, DWORD width, DWORD height, int bits, int mode,
                       BYTE rop3);

// Converts `count` pixels (three bytes each, blue first) in place or, for
// an indexed image, its palette of `paletteEntries` entries, through the
// prepared image steps: monitor transform, image profile, image
// adjustment, then grey (one byte each, (green x 151 + blue x 28 + red x
// 77) / 256, written from the start of the same buffer). `blackAndWhite`
// (an indexed image whose palette is all black and white, drawn with a ROP
// other than 0xCC) sends it in grey as well. kColoursKept, kColoursToGrey
// (colour_engine.h); -1 for a null PDEV; -5 for a count above 65535 x
// 65535 or more than 256 palette entries.
int ConvertImageColours(RenderPdev* pdev, BYTE* pixels, DWORD count, BYTE* palette, DWORD paletteEntries,
                        bool indexed, bool blackAndWhite = false);

}  // namespace render
