/*
 * Draws transparent and alpha-blended blits through the driver's own drawing calls, and falls back
 * to the GDI engine when those fail. For a transparent colour or per-pixel alpha, the source is
 * copied and a one-bit mask of its size is made; one walk over the pixels then clears the mask and
 * whitens the copy wherever nothing is drawn, and DrawMaskedBitmap gets both. A blend without
 * per-pixel alpha needs no extra surfaces and goes to DrawBitBlt with a raster operation. The copy
 * and the mask are freed before the call returns.
 */
#include "render/pclxl/alpha_blend.h"

#include <cstdlib>
#include <cstring>

#include "compat/memory.h"
#include "compat/windows.h"
#include "render/entry/render_pdev.h"
#include "render/entry/trace_log.h"
#include "render/pclxl/bitmap_blt.h"
#include "render/pclxl/brush_selection.h"
#include "render/pclxl/drawing.h"

namespace render {
namespace {

// pvScan0 is the top row and lDelta is negative for a bottom-up bitmap, so y counts from the top
// either way.
BYTE* RowOf(SURFOBJ* s, LONG y) { return static_cast<BYTE*>(s->pvScan0) + static_cast<intptr_t>(y) * s->lDelta; }
const BYTE* RowOf(const SURFOBJ* s, LONG y) {
  return static_cast<const BYTE*>(s->pvScan0) + static_cast<intptr_t>(y) * s->lDelta;
}

// Answers the raw value, untranslated. Below 8 bits the leftmost pixel sits in the high bits: at 1
// bit, x = 10 is byte 1 shifted right by 5. Values of 16 bits and more are stored low byte first;
// an unknown depth gives 0.
ULONG PixelAt(const BYTE* row, LONG x, int bits) {
  switch (bits) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (ULONG{row[3 * x + 2]} << 16);
    case 32: {
      ULONG v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
  return 0;
}
// Pixels that share a byte with the written one keep their bits: at 4 bits, writing 0xA at x = 3
// turns byte 1 from 0x5C into 0x5A.
void SetPixelAt(BYTE* row, LONG x, int bits, ULONG value) {
  switch (bits) {
    case 1:
      row[x / 8] = static_cast<BYTE>((row[x / 8] & ~(0x80 >> (x % 8))) | ((value & 1) << (7 - x % 8)));
      break;
    case 4:
      row[x / 2] = x % 2 ? static_cast<BYTE>((row[x / 2] & 0xF0) | (value & 0xF))
                         : static_cast<BYTE>((row[x / 2] & 0x0F) | ((value & 0xF) << 4));
      break;
    case 8: row[x] = static_cast<BYTE>(value); break;
    case 16:
      row[2 * x] = static_cast<BYTE>(value);
      row[2 * x + 1] = static_cast<BYTE>(value >> 8);
      break;
    case 24:
      for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<BYTE>(value >> (8 * c));
      break;
    case 32: std::memcpy(row + 4 * x, &value, 4); break;
  }
}

// Only the low 24 bits decide, so a translated value counts as white whatever its top byte holds.
bool Translates(XLATEOBJ* xlate, ULONG value) { return (XLATEOBJ_iXlate(xlate, value) & 0xFFFFFF) == 0xFFFFFF; }

// Whether the surface's bits hold every row its description claims.
bool BitsHoldRows(const SURFOBJ* s) {
  const int bits = BitsPerPixelOfFormat(s->iBitmapFormat);
  if (!s->pvScan0 || !s->pvBits || bits == 0 || s->sizlBitmap.cx <= 0 || s->sizlBitmap.cy <= 0) return false;
  const uint64_t rowBytes = (uint64_t{static_cast<ULONG>(s->sizlBitmap.cx)} * bits + 7) / 8;
  const uint64_t delta = static_cast<uint64_t>(std::llabs(s->lDelta));
  if (delta < rowBytes) return false;
  const auto* base = static_cast<const BYTE*>(s->pvBits);
  const auto* scan0 = static_cast<const BYTE*>(s->pvScan0);
  // In a bottom-up bitmap the last row has the lowest address, so the range check starts there.
  const auto* first = s->lDelta >= 0 ? scan0 : scan0 + s->lDelta * static_cast<intptr_t>(s->sizlBitmap.cy - 1);
  // The last row counts with its pixel bytes only, not its padding: 3 rows of 10 bytes at a stride
  // of 12 need 34 bytes.
  return first >= base && static_cast<uint64_t>(first - base) + delta * (s->sizlBitmap.cy - 1) + rowBytes <=
                              s->cjBits;
}

// The mask walk of both masks: `clear` says for a raw pixel value that it
// is not drawn.
template <class Clear>
int MakeMask(const SURFOBJ* source, XLATEOBJ* xlate, SurfaceCopy* copy, SurfaceCopy* mask, bool* whiteFound,
             Clear clear) {
  const int bits = BitsPerPixelOfFormat(source->iBitmapFormat);
  if (bits == 0 || !copy || !mask || !copy->bits || !mask->bits) return 0;
  const LONG white = FindWhiteSourceValue(source, xlate);
  // Only -1 means no white: the 32-bit candidate 0xFFFFFF00 arrives as -256, counts as found and
  // is cast back when written.
  const bool found = white != -1;
  if (whiteFound) *whiteFound = found;
  for (LONG y = 0; y < source->sizlBitmap.cy; ++y) {
    const BYTE* in = RowOf(source, y);
    BYTE* out = RowOf(&copy->surface, y);
    BYTE* bitsOut = RowOf(&mask->surface, y);
    for (LONG x = 0; x < source->sizlBitmap.cx; ++x) {
      if (!clear(PixelAt(in, x, bits))) continue;
      bitsOut[x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
      // Without a white value the copy keeps its source pixels, and the caller learns of it
      // through whiteFound.
      if (found) SetPixelAt(out, x, bits, static_cast<ULONG>(white));
    }
  }
  return 1;
}

}  // namespace

// Needs an empty `copy`, since it is overwritten without freeing what it held. On failure it is
// left empty, so FreeSurfaceCopy can follow either way.
int CopySourceSurface(const SURFOBJ* source, SurfaceCopy* copy) {
  if (!copy) return 0;
  *copy = SurfaceCopy{};
  if (!source || !BitsHoldRows(source)) return 0;
  copy->bits = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, source->cjBits));
  if (!copy->bits) return 0;
  std::memcpy(copy->bits, source->pvBits, source->cjBits);
  copy->surface = *source;
  copy->surface.pvBits = copy->bits;
  // Keeps the distance of the top row from the start of the bits: in a bottom-up bitmap with 3
  // rows of 4 bytes it lies 8 bytes in.
  copy->surface.pvScan0 =
      copy->bits + (static_cast<const BYTE*>(source->pvScan0) - static_cast<const BYTE*>(source->pvBits));
  copy->surface.iType = STYPE_BITMAP;
  return 1;
}

int CreateMaskSurface(const SURFOBJ* source, SurfaceCopy* mask) {
  if (!mask) return 0;
  *mask = SurfaceCopy{};
  if (!source || source->sizlBitmap.cx <= 0 || source->sizlBitmap.cy <= 0) return 0;
  // Mask rows are packed to whole bytes without further alignment: a width of 10 gives 2 bytes per
  // row.
  const uint64_t rowBytes = (uint64_t{static_cast<ULONG>(source->sizlBitmap.cx)} + 7) / 8;
  const uint64_t bytes = rowBytes * static_cast<ULONG>(source->sizlBitmap.cy);
  if (bytes > 0x7FFFFFFF) return 0;
  mask->bits = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(bytes)));
  if (!mask->bits) return 0;
  // All ones means that every pixel is drawn; MakeMask only clears bits, so it relies on this
  // start.
  std::memset(mask->bits, 0xFF, static_cast<size_t>(bytes));
  mask->surface = *source;
  mask->surface.iBitmapFormat = BMF_1BPP;
  mask->surface.cjBits = static_cast<ULONG>(bytes);
  mask->surface.pvBits = mask->bits;
  mask->surface.pvScan0 = mask->bits;
  mask->surface.lDelta = static_cast<LONG>(rowBytes);
  mask->surface.fjBitmap = BMF_TOPDOWN;
  mask->surface.iType = STYPE_BITMAP;
  return 1;
}

void FreeSurfaceCopy(SurfaceCopy* copy) {
  if (!copy) return;
  if (copy->bits) GlobalFree(copy->bits);
  *copy = SurfaceCopy{};
}

void CreateTwoColourTranslation(TwoColourTranslation* t) {
  t->entries[0] = 0x000000;
  t->entries[1] = 0xFFFFFF;
  t->xlate = XLATEOBJ{};
  t->xlate.flXlate = XO_TABLE;
  t->xlate.iSrcType = PAL_INDEXED;
  t->xlate.iDstType = PAL_BGR;
  t->xlate.cEntries = 2;
  // Points into `t` itself, so the structure must stay where it is while the translation is in
  // use; a copy of it would still point at the old entries.
  t->xlate.pulXlate = t->entries;
}

LONG FindWhiteSourceValue(const SURFOBJ* source, XLATEOBJ* xlate) {
  if (!source) return -1;
  const int bits = BitsPerPixelOfFormat(source->iBitmapFormat);
  switch (bits) {
    case 1:
    case 4:
    case 8: {
      ULONG entries = 1u << bits;
      if (xlate && (xlate->flXlate & XO_TABLE)) {
        if (!xlate->pulXlate || xlate->cEntries == 0) return -1;
        // A short table limits the search: 4 bits with 10 entries tries 0 to 9 instead of 0 to 15.
        entries = xlate->cEntries < entries ? xlate->cEntries : entries;
      }
      for (ULONG i = 0; i < entries; ++i)
        if (Translates(xlate, i)) return static_cast<LONG>(i);
      return -1;
    }
    case 16:
      // Tries these three in order rather than all 65536 values, so a white reached only from
      // another value is not found.
      for (ULONG v : {0xFFFFu, 0x7FFFu, 0xFFFEu})
        if (Translates(xlate, v)) return static_cast<LONG>(v);
      return -1;
    case 24: return Translates(xlate, 0xFFFFFF) ? 0xFFFFFF : -1;
    case 32:
      if (Translates(xlate, 0xFFFFFF)) return 0xFFFFFF;
      // 0xFFFFFF00 does not fit the answer's sign: the Part's second
      // candidate is tried as the value it is.
      return Translates(xlate, 0xFFFFFF00u) ? static_cast<LONG>(0xFFFFFF00u) : -1;
  }
  return -1;
}

int MakeTransparentMask(const SURFOBJ* source, XLATEOBJ* xlate, ULONG transparent, SurfaceCopy* copy,
                        SurfaceCopy* mask, bool* whiteFound) {
  if (!source) return 0;
  return MakeMask(source, xlate, copy, mask, whiteFound, [&](ULONG v) { return v == transparent; });
}

int MakeAlphaMask(const SURFOBJ* source, XLATEOBJ* xlate, SurfaceCopy* copy, SurfaceCopy* mask, bool* whiteFound) {
  if (!source || source->iBitmapFormat != BMF_32BPP) return 0;
  // A set top bit makes the value negative as a LONG, so this is a threshold at half of the alpha
  // byte: 0x7F is not drawn, 0x80 is.
  return MakeMask(source, xlate, copy, mask, whiteFound, [](ULONG v) { return static_cast<LONG>(v) >= 0; });
}

BOOL DrawTransparentBlt(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                        RECTL* sourceRect, ULONG transparentColor, ULONG reserved) {
  RenderPdev* pdev = RenderPdevOfSurface(target);
  if (!IsValidRenderPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((pdev->JobSettings.transparencyMethod & kTransparencyTransparentBlt) == 0) return FALSE;
  TraceIn(u"DrvTransparentBlt");
  auto engine = [&] {
    return EngTransparentBlt(target, source, clip, xlate, targetRect, sourceRect, transparentColor, reserved);
  };
  if (!sourceRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return engine();
  }
  const int bits = source ? BitsPerPixelOfFormat(source->iBitmapFormat) : 0;
  if (bits == 0) return engine();
  SurfaceCopy copy{}, mask{};
  TwoColourTranslation twoColour{};
  BOOL result = FALSE;
  bool whiteFound = false;
  if (CopySourceSurface(source, &copy) && CreateMaskSurface(source, &mask)) {
    CreateTwoColourTranslation(&twoColour);
    if (MakeTransparentMask(source, xlate, transparentColor, &copy, &mask, &whiteFound))
      result = DrawMaskedBitmap(target, source, &copy.surface, &mask.surface, clip, xlate, &twoColour.xlate,
                                targetRect, sourceRect, whiteFound);
  }
  FreeSurfaceCopy(&copy);
  FreeSurfaceCopy(&mask);
  // The engine gets the untouched source, so whitening the copy has no effect on the fallback.
  return result ? TRUE : engine();
}

BOOL DrawAlphaBlend(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                    RECTL* sourceRect, BLENDOBJ* blend) {
  RenderPdev* pdev = RenderPdevOfSurface(target);
  if (!IsValidRenderPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((pdev->JobSettings.transparencyMethod & kTransparencyAlphaBlend) == 0) return FALSE;
  if (!sourceRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto engine = [&] { return EngAlphaBlend(target, source, clip, xlate, targetRect, sourceRect, blend); };
  if (!blend) return engine();
  BOOL result = FALSE;
  // Per-pixel alpha is reduced to drawn or not drawn in this branch; a source that is not 32 bits
  // deep goes to the engine.
  if (blend->BlendFunction.AlphaFormat == AC_SRC_ALPHA) {
    if (!source || source->iBitmapFormat != BMF_32BPP) return engine();
    SurfaceCopy copy{}, mask{};
    TwoColourTranslation twoColour{};
    bool whiteFound = false;
    if (CopySourceSurface(source, &copy) && CreateMaskSurface(source, &mask)) {
      CreateTwoColourTranslation(&twoColour);
      if (MakeAlphaMask(source, xlate, &copy, &mask, &whiteFound))
        result = DrawMaskedBitmap(target, source, &copy.surface, &mask.surface, clip, xlate, &twoColour.xlate,
                                  targetRect, sourceRect, whiteFound);
    }
    FreeSurfaceCopy(&copy);
    FreeSurfaceCopy(&mask);
  } else {
    // A starting value: SetupAlphaBlend takes its address and can replace it before the blit uses
    // it.
    ROP4 rop4 = 0xCACA;
    if (SetupAlphaBlend(target, &blend->BlendFunction, &rop4)) {
      POINTL point{sourceRect->left, sourceRect->top};
      result = DrawBitBlt(target, source, nullptr, clip, xlate, targetRect, sourceRect, &point, nullptr, nullptr,
                          nullptr, rop4, kBlitStretchBltROP, nullptr, HALFTONE);
    }
  }
  return result ? TRUE : engine();
}

}  // namespace render
