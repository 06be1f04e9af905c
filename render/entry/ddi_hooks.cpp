/*
 * Implements the plug-in's drawing, font, document and escape hooks and builds the two tables that
 * list them. The drawing hooks mainly map their argument lists onto shared bodies: four blits end
 * in DrawBitBlt and three path hooks in DrawPath, with a kind constant telling the body which hook
 * called. The document hooks carry state from call to call. DrvStartDoc sets up PdevFlags,
 * DocEventJob and JobDataReceiver, the page hooks act on the last two, and DrvEndDoc ends the
 * job's output and deletes the receiver.
 */
#include "render/entry/ddi_hooks.h"

#include <exception>
#include <new>
#include <string>

#include "compat/windows.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/platform/debug_log.h"
#include "framework/settings/devmode_dump.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/device_fonts.h"
#include "render/entry/dll_entry.h"
#include "render/entry/render_pdev.h"
#include "render/entry/trace_log.h"
#include "render/job/job_controller.h"
#include "render/job/private_escape_filter.h"
#include "render/job/render_escape.h"
#include "render/pclxl/downloaded_fonts.h"
#include "render/pclxl/drawing.h"

namespace render {
namespace {

// The RenderPdev behind a surface or a dhpdev when both its markers hold;
// otherwise ERROR_INVALID_PARAMETER is set and the answer is null.
RenderPdev* ValidPdev(RenderPdev* pdev) {
  if (IsValidRenderPdev(pdev)) return pdev;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}
// These two overloads only find the PDEV; the marker check and the error code stay in the overload
// above, so a caller that gets null need not set an error itself.
RenderPdev* ValidPdev(const SURFOBJ* surface) { return ValidPdev(RenderPdevOfSurface(surface)); }
RenderPdev* ValidPdev(DHPDEV dhpdev) { return ValidPdev(RenderPdevOfDhpdev(dhpdev)); }

// A failed argument check.
BOOL Refuse() {
  // Returning FALSE lets a BOOL hook use the call as its result, while hooks that return a pointer
  // call it for the error code alone.
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// A face index of one of the PDEV's device fonts (1 to DeviceFontCount).
bool IsDeviceFace(const RenderPdev* pdev, ULONG face) { return face >= 1 && face <= pdev->DeviceFontCount; }

// The debug log's dumps of DrvStartDoc: the public DEVMODE and, with
// mask bit 0x4, the model's private settings.
constexpr DWORD kDebugLogStartDoc = 0x100000;
constexpr DWORD kDebugLogStartPage = 0x200000;
void DumpDocumentStep(DWORD mask, const char* title, COemPdev* owner) {
  // The step's own mask bit decides whether anything is dumped at all; the two bits tested further
  // down then choose which of the DEVMODE parts go in.
  if (!Kppf::IsDebugLogOn(mask) || !owner || !owner->Model) return;
  Kppf::CLog log;
  log << title << "\n";
  const DEVMODEW* devmode = owner->Model->GetPublicDevmode();
  if (Kppf::IsDebugLogOn(Kppf::kDebugLogPublicDevmode)) Kppf::DumpPublicDevmode(log, devmode);
  if (Kppf::IsDebugLogOn(Kppf::kDebugLogPrivateDevmode)) Kppf::DumpPrivateDevmodeFromModelMgr(log, *owner->Model);
}

// Reloads the printer's stored settings into the model and applies them to
// the loaded models again; the result is not looked at.
void PrepareModelForJob(COemPdev* owner) {
  if (!owner || !owner->Model) return;
  // A std::exception from either call ends this step quietly, and the document goes on with
  // whatever the model then holds. If LoadSettings throws, Reinitialize is not reached.
  try {
    owner->Model->LoadSettings(owner->Printer, 4, false);
    owner->Model->Reinitialize(false);
  } catch (const std::exception&) {
  }
}

// The advance widths of `count` glyphs of device font pfo->iFace in 28.4
// device units, each rounded to a whole pixel: the widths of its width
// table (the average width for a glyph it has none for) through the font's
// transform. The scale is taken in 28.4 as well, so that each width equals
// the advance DrvQueryFontData gives the same glyph.
BOOL AdvanceWidths(RenderPdev* pdev, FONTOBJ* font, const HGLYPH* glyphs, USHORT* widths, ULONG count) {
  // No glyphs is a success with nothing written, decided before the font list or the transform is
  // needed.
  if (count == 0) return TRUE;
  if (!pdev->DeviceFonts) return FALSE;
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  if (!xform) return FALSE;
  // A horizontal vector of 4096 units goes through the transform, and the shift by 12 below takes
  // the 4096 out again. The larger vector keeps fractions of the scale that a vector of one unit
  // would lose.
  POINTL unit{4096, 0};
  POINTFIX scaled{0, 0};
  if (!XFORMOBJ_bApplyXform(xform, XF_LTOFX, 1, &unit, &scaled)) return FALSE;
  // The length of the transformed vector is used and not its x part alone, so a rotated font gets
  // the same widths as an upright one.
  const int64_t scale = IntHypot(scaled.x, scaled.y);
  // Faces count from 1 and the array from 0. The caller has already checked iFace with
  // IsDeviceFace, which keeps this index within the list.
  DeviceFontRecord* record = pdev->DeviceFonts[font->iFace - 1];
  const IFIMETRICS* metrics = DeviceFontMetrics(record);
  for (ULONG i = 0; i < count; ++i) {
    // The average width is the starting value and stays in place when the font has no valid width
    // table or the table has no entry for the glyph.
    int64_t width = metrics->fwdAveCharWidth;
    if (record->widthTableValid) {
      const WORD w = GetDeviceFontCharWidth(&record->widthTable, static_cast<WORD>(glyphs[i]));
      if (w != kNoDeviceFontWidth) width = w;
    }
    // Adding 8 and clearing the low four bits rounds a 28.4 value to the nearest pixel, halves
    // upwards. At half scale the vector comes back as 32768; a width of 601 gives 601 * 32768 >>
    // 12 = 4808, which is 300.5 pixels, and rounds to 4816, which is 301.
    widths[i] = static_cast<USHORT>((((width * scale) >> 12) + 8) & ~static_cast<int64_t>(15));
  }
  return TRUE;
}

}  // namespace

DRVFN* RenderHookTable() {
  // A function static, so the pointer stays valid after the return and each call gives the same
  // table. The size comes from the header: an entry too many does not compile, but one too few
  // leaves a zeroed entry at the end, so the constant and the list must change together.
  static DRVFN table[kRenderHookCount] = {
      compat::MakeDrvFn<INDEX_DrvAlphaBlend>(DrvAlphaBlend),
      compat::MakeDrvFn<INDEX_DrvBitBlt>(DrvBitBlt),
      compat::MakeDrvFn<INDEX_DrvCopyBits>(DrvCopyBits),
      compat::MakeDrvFn<INDEX_DrvFillPath>(DrvFillPath),
      compat::MakeDrvFn<INDEX_DrvGetGlyphMode>(DrvGetGlyphMode),
      compat::MakeDrvFn<INDEX_DrvQueryAdvanceWidths>(DrvQueryAdvanceWidths),
      compat::MakeDrvFn<INDEX_DrvQueryFont>(DrvQueryFont),
      compat::MakeDrvFn<INDEX_DrvQueryFontData>(DrvQueryFontData),
      compat::MakeDrvFn<INDEX_DrvQueryFontTree>(DrvQueryFontTree),
      compat::MakeDrvFn<INDEX_DrvRealizeBrush>(DrvRealizeBrush),
      compat::MakeDrvFn<INDEX_DrvStretchBlt>(DrvStretchBlt),
      compat::MakeDrvFn<INDEX_DrvStretchBltROP>(DrvStretchBltROP),
      compat::MakeDrvFn<INDEX_DrvStrokeAndFillPath>(DrvStrokeAndFillPath),
      compat::MakeDrvFn<INDEX_DrvStrokePath>(DrvStrokePath),
      compat::MakeDrvFn<INDEX_DrvTextOut>(DrvTextOut),
      compat::MakeDrvFn<INDEX_DrvTransparentBlt>(DrvTransparentBlt),
      compat::MakeDrvFn<INDEX_DrvStartDoc>(DrvStartDoc),
      compat::MakeDrvFn<INDEX_DrvEndDoc>(DrvEndDoc),
      compat::MakeDrvFn<INDEX_DrvStartPage>(DrvStartPage),
      compat::MakeDrvFn<INDEX_DrvSendPage>(DrvSendPage),
      compat::MakeDrvFn<INDEX_DrvEscape>(DrvEscape),
  };
  return table;
}

DRVFN* RenderHookTableExtended() {
  // A separate full list and not an addition to the other table, so a hook meant for both hosts
  // has to be entered in both functions.
  static DRVFN table[kRenderHookExtendedCount] = {
      compat::MakeDrvFn<INDEX_DrvAlphaBlend>(DrvAlphaBlend),
      compat::MakeDrvFn<INDEX_DrvBitBlt>(DrvBitBlt),
      compat::MakeDrvFn<INDEX_DrvCopyBits>(DrvCopyBits),
      compat::MakeDrvFn<INDEX_DrvDitherColor>(DrvDitherColor),
      compat::MakeDrvFn<INDEX_DrvFillPath>(DrvFillPath),
      compat::MakeDrvFn<INDEX_DrvGetGlyphMode>(DrvGetGlyphMode),
      compat::MakeDrvFn<INDEX_DrvGradientFill>(DrvGradientFill),
      compat::MakeDrvFn<INDEX_DrvLineTo>(DrvLineTo),
      compat::MakeDrvFn<INDEX_DrvPlgBlt>(DrvPlgBlt),
      compat::MakeDrvFn<INDEX_DrvQueryAdvanceWidths>(DrvQueryAdvanceWidths),
      compat::MakeDrvFn<INDEX_DrvQueryFont>(DrvQueryFont),
      compat::MakeDrvFn<INDEX_DrvQueryFontData>(DrvQueryFontData),
      compat::MakeDrvFn<INDEX_DrvQueryFontTree>(DrvQueryFontTree),
      compat::MakeDrvFn<INDEX_DrvRealizeBrush>(DrvRealizeBrush),
      compat::MakeDrvFn<INDEX_DrvStretchBlt>(DrvStretchBlt),
      compat::MakeDrvFn<INDEX_DrvStretchBltROP>(DrvStretchBltROP),
      compat::MakeDrvFn<INDEX_DrvStrokeAndFillPath>(DrvStrokeAndFillPath),
      compat::MakeDrvFn<INDEX_DrvStrokePath>(DrvStrokePath),
      compat::MakeDrvFn<INDEX_DrvTextOut>(DrvTextOut),
      compat::MakeDrvFn<INDEX_DrvTransparentBlt>(DrvTransparentBlt),
      compat::MakeDrvFn<INDEX_DrvStartDoc>(DrvStartDoc),
      compat::MakeDrvFn<INDEX_DrvEndDoc>(DrvEndDoc),
      compat::MakeDrvFn<INDEX_DrvStartPage>(DrvStartPage),
      compat::MakeDrvFn<INDEX_DrvSendPage>(DrvSendPage),
      compat::MakeDrvFn<INDEX_DrvEscape>(DrvEscape),
  };
  return table;
}

// --- Blits ------------------------------------------------------------------

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  BOOL result = FALSE;
  if (!psoDest || !psoSrc || !prclDest) {
    result = Refuse();
  } else if (psoSrc->iType != STYPE_BITMAP) {
    // From the device's own surface, whose bits the plug-in does not keep:
    // the target is made white.
    result = EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
  } else if (psoDest->iType == STYPE_DEVICE) {
    // A copy has no scaling, so the target rectangle doubles as the source extent; where the
    // source really starts is told by pptlSrc. The raster operation 0xCCCC is a plain source copy
    // for both halves of the ROP4.
    RECTL source = *prclDest;
    result = DrawBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, &source, pptlSrc, nullptr, nullptr, nullptr,
                        0xCCCC, kBlitCopyBits, nullptr, 0);
  } else {
    // Only a device surface can be drawn on here; a bitmap source with any other kind of target is
    // refused.
    result = Refuse();
  }
  TracePrintf(u"DrvCopyBits RetValue = %d", result);
  return result;
}

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  BOOL result = FALSE;
  // Only the target is required. The source, mask and brush may be null, since a raster operation
  // need not use them, and they go to the body as they came.
  if (!psoTrg || !prclTrg) {
    result = Refuse();
  } else {
    // As in DrvCopyBits, equal extents tell the body that nothing is stretched.
    RECTL source = *prclTrg;
    result = DrawBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, &source, pptlSrc, pptlMask, pbo, pptlBrush, rop4,
                        kBlitBitBlt, nullptr, 0);
  }
  TracePrintf(u"DrvBitBlt RetValue = %d", result);
  return result;
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  BOOL result = FALSE;
  if (!psoDest || !prclSrc) {
    result = Refuse();
  } else {
    // The source rectangle's corner is the source point.
    POINTL origin{prclSrc->left, prclSrc->top};
    // This hook has no brush, so brush and brush origin are null, and the halftone origin
    // parameter is left unnamed because it is not passed on. The colour adjustment and the stretch
    // mode do go to the body.
    result = DrawBitBlt(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, &origin, pptlMask, nullptr, nullptr,
                        0xCCCC, kBlitStretchBlt, pca, iMode);
  }
  TracePrintf(u"DrvStretchBlt RetValue = %d", result);
  return result;
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  TraceIn(u"DrvStretchBltROP");
  BOOL result = FALSE;
  if (!psoDest || !prclSrc) {
    result = Refuse();
  } else {
    POINTL origin{prclSrc->left, prclSrc->top};
    // Unlike DrvStretchBlt, this passes the caller's brush and raster operation. The halftone
    // origin goes in the position where DrvBitBlt passes its brush origin.
    result = DrawBitBlt(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, &origin, pptlMask, pbo, pptlHTOrg,
                        rop4, kBlitStretchBltROP, pca, iMode);
  }
  TracePrintf(u"DrvStretchBltROP RetValue = %d", result);
  return result;
}

BOOL DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
               POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  // The engine draws it; its answer is the core driver's.
  return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
}

BOOL DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj) {
  const BOOL result = DrawAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
  TracePrintf(u"DrvAlphaBlend RetValue = %d", result);
  return result;
}

BOOL DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                       ULONG iTransColor, ULONG ulReserved) {
  const BOOL result = DrawTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
  TracePrintf(u"DrvTransparentBlt RetValue = %d", result);
  return result;
}

BOOL DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  // Handed straight to the engine, and like the other hooks that do so it writes no trace line.
  return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

// DCR_SOLID tells the engine to use a solid colour, so no dither pattern is made and the output
// array is not written.
ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_SOLID; }

// --- Paths and brushes ------------------------------------------------------

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  // A geometric line has its width in world units and cannot be drawn without the transform; a
  // cosmetic line can, so pxo may be null for it.
  const bool args = pso && ppo && plineattrs && (!(plineattrs->fl & LA_GEOMETRIC) || pxo);
  const BOOL result =
      args ? DrawPath(pso, ppo, pco, pxo, pbo, plineattrs, nullptr, pptlBrushOrg, mix, 0, kPathStroke) : Refuse();
  TracePrintf(u"DrvStrokePath RetValue = %d", result);
  return result;
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  // DrawPath has separate places for the stroke and the fill. The transform, stroke brush and line
  // attributes are null here and the brush goes in the fill's place, whereas DrvStrokePath does
  // the opposite.
  const BOOL result = (pso && ppo)
                          ? DrawPath(pso, ppo, pco, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, mix, flOptions, kPathFill)
                          : Refuse();
  TracePrintf(u"DrvFillPath RetValue = %d", result);
  return result;
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  const bool args = pso && ppo && plineattrs && (!(plineattrs->fl & LA_GEOMETRIC) || pxo);
  // Both brushes are passed, and the single mix value is the one given for the fill.
  const BOOL result = args ? DrawPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                      flOptions, kPathStrokeAndFill)
                           : Refuse();
  TracePrintf(u"DrvStrokeAndFillPath RetValue = %d", result);
  return result;
}

BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix) {
  return EngLineTo(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch) {
  const BOOL result = RealizeDeviceBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
  TracePrintf(u"DrvRealizeBrush RetValue = %d", result);
  return result;
}

// --- Text and fonts ---------------------------------------------------------

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  const BOOL result = DrawTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  TracePrintf(u"DrvTextOut RetValue = %d", result);
  return result;
}

PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
  PIFIMETRICS result = nullptr;
  RenderPdev* pdev = ValidPdev(dhpdev);
  // There are two failures with an error code: ValidPdev has set it for a bad PDEV, and Refuse
  // sets it for a face out of range. A PDEV without a font list also answers null, but no error is
  // set here for that.
  if (pdev && !IsDeviceFace(pdev, iFace)) {
    Refuse();
  } else if (pdev) {
    if (pid) *pid = 0;
    if (pdev->DeviceFonts) result = DeviceFontMetrics(pdev->DeviceFonts[iFace - 1]);
  }
  // The trace shows the low 32 bits of the pointer, so on a 64-bit system it tells null from
  // non-null but is not the full address.
  TracePrintf(u"DrvQueryFont RetValue = 0x%08X", static_cast<DWORD>(reinterpret_cast<uintptr_t>(result)));
  return result;
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  PVOID result = nullptr;
  RenderPdev* pdev = ValidPdev(dhpdev);
  // Kerning pairs and the glyph set are the two modes answered; any other mode is refused just
  // like a bad face.
  if (pdev && (!IsDeviceFace(pdev, iFace) || (iMode != QFT_KERNPAIRS && iMode != QFT_GLYPHSET))) {
    Refuse();
  } else if (pdev) {
    if (pid) *pid = 0;
    if (iMode == QFT_KERNPAIRS) {
      if (pdev->DeviceFonts) result = DeviceFontKerningPairs(pdev->DeviceFonts[iFace - 1]);
    } else {
      // The lock is held for the glyph tree lookup alone and is released at the end of this block,
      // before the trace line is written.
      const ModuleLock lock(ModuleLockId::kGlyphSet);
      result = FindGlyphTree(pdev, iFace);
    }
  }
  TracePrintf(u"DrvQueryFontTree RetValue = 0x%08X", static_cast<DWORD>(reinterpret_cast<uintptr_t>(result)));
  return result;
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize) {
  // The handle goes on as it came, without ValidPdev, so the checks of this query belong to the
  // body.
  const LONG result = QueryDeviceFontData(dhpdev, pfo, iMode, hg, pgd, pv, cjSize);
  TracePrintf(u"DrvQueryFontData RetValue = %ld", result);
  return result;
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs) {
  BOOL result = FALSE;
  // The PDEV is looked up only when the pointers are all there. Exactly one of the branches below
  // then applies: missing pointers, a wrong mode or face, or the real work. A bad PDEV matches
  // none of them and leaves FALSE with the error ValidPdev has set.
  RenderPdev* pdev = (pfo && phg && pvWidths) ? ValidPdev(dhpdev) : nullptr;
  if (!pfo || !phg || !pvWidths) {
    Refuse();
  } else if (pdev && ((iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS) || !IsDeviceFace(pdev, pfo->iFace))) {
    Refuse();
  } else if (pdev) {
    result = AdvanceWidths(pdev, pfo, phg, static_cast<USHORT*>(pvWidths), cGlyphs);
  }
  TracePrintf(u"DrvQueryAdvanceWidths RetValue = %d", result);
  return result;
}

ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) {
  // The answer is the same for each font: glyphs are wanted as bitmaps.
  const ULONG result = FO_GLYPHBITS;
  TracePrintf(u"DrvGetGlyphMode RetValue = %ld", result);
  return result;
}

// --- Documents and pages ----------------------------------------------------

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  COemPdev* owner = OemPdevOfSurface(pso);
  DumpDocumentStep(kDebugLogStartDoc, "<UNI::OEMStartDoc> in", owner);
  // Must come before the option is read below, so that DocEventCreateJobType is taken from the
  // freshly loaded settings.
  PrepareModelForJob(owner);
  // A job id of 0 leaves the receiver, DocEventJob and JobDataState as they were.
  if (owner && dwJobId != 0) {
    // Drops a receiver left from an earlier document. If the new one cannot be allocated the
    // pointer is null and the document still goes on, which is why later users test it first.
    delete owner->JobDataReceiver;
    owner->JobDataReceiver = new (std::nothrow) CJobDataReceiver();
    int32_t jobType = 0;
    // Reset before the option is read, so that a missing option or an exception leaves an ordinary
    // job. With the value 1 the page hooks answer TRUE without doing a page, and DrvEndDoc ends
    // the job as aborted.
    owner->DocEventJob = 0;
    try {
      if (owner->Model && owner->Model->GetCurrentOptionInt("DocEventCreateJobType", jobType) == S_OK &&
          jobType == 1)
        owner->DocEventJob = 1;
    } catch (const std::exception&) {
    }
    if (CJobDataReceiver* receiver = owner->JobDataReceiver) {
      // Entry 1 of the job information is the job id when it is a 32-bit
      // entry.
      if (Kppf::kJobInfoEntryTable[Kppf::kJobInfoJobId - 1].type == Kppf::kJobInfoInt32)
        receiver->JobInfo.SetInt32(Kppf::kJobInfoJobId, static_cast<int32_t>(dwJobId));
    }
    // State 1 moves to 2 and writes nothing. Any other state moves to 3 and writes the start data,
    // unless this is a DocEventJob.
    if (owner->JobDataState == 1) {
      owner->JobDataState = 2;
    } else {
      owner->JobDataState = 3;
      if (owner->DocEventJob != 1) CJobDataFileWriter().WriteStartDocData(owner, owner->Printer, dwJobId, pso);
    }
  }
  RenderPdev* pdev = RenderPdevOfSurface(pso);
  if (pdev) TraceDevmode(kTraceAtStartDoc, u"<INPUT  DEVMODE>", reinterpret_cast<const DEVMODEW*>(pdev->Devmode.bytes));
  BOOL result = FALSE;
  if ((pdev = ValidPdev(pso)) != nullptr) {
    // Set before the output is started and taken back in DrvEndDoc.
    pdev->PdevFlags |= kPdevDocumentStarted;
    // An id of 0 keeps the id the PDEV already has.
    if (dwJobId != 0) pdev->JobId = dwJobId;
    result = TRUE;
    // With the carried-over flag set, the set-up is skipped and the page flags are kept, so the
    // output goes on where it was. DrvEndDoc clears the flag, so the next document is set up
    // afresh.
    if (!(pdev->PdevFlags & kPdevCarriedOver)) {
      // Both halves run; either failing refuses the document.
      const int prepared = PrepareStartDoc(pdev, pdev->Printer);
      const int started = StartDocOutput(pdev, pwszDocName);
      // Cleared only after both halves have run, so the first page of the document starts with
      // none pending or open.
      pdev->PdevFlags &= ~(kPdevPagePending | kPdevPageOpen | 0x10000 | 0x20000 | 0x40000 | 0x80000 | 0x400000);
      if (prepared != 0 || started != 0) {
        pdev->PdevFlags |= kPdevStartFailed;
        result = FALSE;
      }
    }
  }
  TracePrintf(u"DrvStartDoc RetValue = %d", result);
  DumpDocumentStep(kDebugLogStartDoc, "<UNI::OEMStartDoc> out", owner);
  return result;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  COemPdev* owner = OemPdevOfSurface(pso);
  // Turns the normal end into an abort, since the page hooks have sent no pages for such a job.
  if (owner && owner->DocEventJob == 1) fl |= ED_ABORTDOC;
  BOOL result = FALSE;
  if (RenderPdev* pdev = ValidPdev(pso)) {
    FreeDownloadedFonts(pdev);
    // There are three ways to end: an abort, a regular end when a page is pending, and neither
    // when the document was not aborted but has no page pending.
    if (fl == ED_ABORTDOC) {
      AbortJobOutput(pdev);
    } else if (pdev->PdevFlags & kPdevPagePending) {
      EndDocJob(pdev);
    }
    // Runs for each of the three ways, and after them, because ending or aborting the job comes
    // before its output is released.
    ReleaseJobOutput(pdev);
    pdev->PdevFlags &= ~(kPdevDocumentStarted | kPdevOverridesCached | kPdevPagePending | 0x10000 | kPdevCarriedOver);
    result = TRUE;
  }
  TracePrintf(u"DrvEndDoc RetValue = %d", result);
  // Done even when the PDEV was refused above. The pointer is set to null so that the delete in
  // the next DrvStartDoc does not free the same receiver twice.
  if (owner) {
    delete owner->JobDataReceiver;
    owner->JobDataReceiver = nullptr;
  }
  return result;
}

BOOL DrvStartPage(SURFOBJ* pso) {
  COemPdev* owner = OemPdevOfSurface(pso);
  // Without a COemPdev there is no job state to look at, and the page start alone decides the
  // answer.
  if (!owner) return RenderPdevPageStart(pso);
  DumpDocumentStep(kDebugLogStartPage, "<UNI::OEMStartPage>\tin", owner);
  // Leaves before the receiver is told and before the page is started, so no page counts as begun
  // for a DocEventJob.
  if (owner->DocEventJob == 1) return TRUE;
  if (owner->JobDataReceiver) owner->JobDataReceiver->SetPageStarted();
  return RenderPdevPageStart(pso);
}

BOOL DrvSendPage(SURFOBJ* pso) {
  COemPdev* owner = OemPdevOfSurface(pso);
  // The counterpart of the test in DrvStartPage. The two must agree, or a page that was never
  // started would be ended here.
  if (owner && owner->DocEventJob == 1) return TRUE;
  return RenderPdevPageEnd(pso);
}

// --- Escapes ----------------------------------------------------------------

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  // The UI plug-in's private escapes first; what the filter answers goes
  // back as it is.
  const ULONG filtered = CPrivateEscapeFilter().Dispatch(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
  // Zero from the filter means the escape goes on to the renderer's own handler, so the filter
  // cannot give 0 as a final answer.
  if (filtered != 0) return filtered;
  const ULONG result = HandleRenderEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
  TracePrintf(u"DrvEscape RetValue = %ld", result);
  return result;
}

}  // namespace render
