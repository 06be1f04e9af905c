#include "render/entry/ddi_hooks.h"

#include "compat/windows.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/device_fonts.h"
#include "render/entry/dll_entry.h"
#include "render/entry/render_pdev.h"
#include "render/entry/trace_log.h"
#include "render/job/job_controller.h"
#include "render/pclxl/downloaded_fonts.h"

namespace render {
namespace {

// The RenderPdev behind a surface or a dhpdev when both its markers hold;
// otherwise ERROR_INVALID_PARAMETER is set and the answer is null.
RenderPdev* ValidPdev(RenderPdev* pdev) {
  if (IsValidRenderPdev(pdev)) return pdev;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}
RenderPdev* ValidPdev(const SURFOBJ* surface) { return ValidPdev(RenderPdevOfSurface(surface)); }
RenderPdev* ValidPdev(DHPDEV dhpdev) { return ValidPdev(RenderPdevOfDhpdev(dhpdev)); }

// A failed argument check.
BOOL Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// A face index of one of the PDEV's device fonts (1 to DeviceFontCount).
bool IsDeviceFace(const RenderPdev* pdev, ULONG face) { return face >= 1 && face <= pdev->DeviceFontCount; }

// A drawing body that is not built yet (DrawBitBlt of the four blits,
// DrawPath of the three paths, DrawTextOut, DrawAlphaBlend,
// DrawTransparentBlt, RealizeDeviceBrush): it refuses a missing or damaged
// PDEV as the body will, and otherwise has nothing it could draw with.
// FALSE either way.
BOOL DrawNothing(const SURFOBJ* surface) {
  ValidPdev(surface);
  return FALSE;
}

// The advance widths of `count` glyphs of device font pfo->iFace in 28.4
// device units, each rounded to a whole pixel: the widths of its width
// table (the average width for a glyph it has none for) through the font's
// transform. The scale is taken in 28.4 as well, so that each width equals
// the advance DrvQueryFontData gives the same glyph.
BOOL AdvanceWidths(RenderPdev* pdev, FONTOBJ* font, const HGLYPH* glyphs, USHORT* widths, ULONG count) {
  if (count == 0) return TRUE;
  if (!pdev->DeviceFonts) return FALSE;
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  if (!xform) return FALSE;
  POINTL unit{4096, 0};
  POINTFIX scaled{0, 0};
  if (!XFORMOBJ_bApplyXform(xform, XF_LTOFX, 1, &unit, &scaled)) return FALSE;
  const int64_t scale = IntHypot(scaled.x, scaled.y);
  DeviceFontRecord* record = pdev->DeviceFonts[font->iFace - 1];
  const IFIMETRICS* metrics = DeviceFontMetrics(record);
  for (ULONG i = 0; i < count; ++i) {
    int64_t width = metrics->fwdAveCharWidth;
    if (record->widthTableValid) {
      const WORD w = GetDeviceFontCharWidth(&record->widthTable, static_cast<WORD>(glyphs[i]));
      if (w != kNoDeviceFontWidth) width = w;
    }
    widths[i] = static_cast<USHORT>((((width * scale) >> 12) + 8) & ~static_cast<int64_t>(15));
  }
  return TRUE;
}

}  // namespace

DRVFN* RenderHookTable() {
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

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ*, XLATEOBJ*, RECTL* prclDest, POINTL*) {
  BOOL result = FALSE;
  if (!psoDest || !psoSrc || !prclDest) {
    result = Refuse();
  } else if (psoSrc->iType != STYPE_BITMAP) {
    // From the device's own surface, whose bits the plug-in does not keep:
    // the target is made white.
    result = EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
  } else if (psoDest->iType == STYPE_DEVICE) {
    result = DrawNothing(psoDest);
  } else {
    result = Refuse();
  }
  TracePrintf(u"DrvCopyBits RetValue = %d", result);
  return result;
}

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL* prclTrg, POINTL*, POINTL*,
               BRUSHOBJ*, POINTL*, ROP4) {
  const BOOL result = (!psoTrg || !prclTrg) ? Refuse() : DrawNothing(psoTrg);
  TracePrintf(u"DrvBitBlt RetValue = %d", result);
  return result;
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                   RECTL* prclSrc, POINTL*, ULONG) {
  const BOOL result = (!psoDest || !prclSrc) ? Refuse() : DrawNothing(psoDest);
  TracePrintf(u"DrvStretchBlt RetValue = %d", result);
  return result;
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                      RECTL* prclSrc, POINTL*, ULONG, BRUSHOBJ*, DWORD) {
  TraceIn(u"DrvStretchBltROP");
  const BOOL result = (!psoDest || !prclSrc) ? Refuse() : DrawNothing(psoDest);
  TracePrintf(u"DrvStretchBltROP RetValue = %d", result);
  return result;
}

BOOL DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
               POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  // The engine draws it; the core driver is told it was done whatever the
  // engine answers.
  EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
  return TRUE;
}

BOOL DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*) {
  // A failure of the body shows in the trace line only.
  const BOOL body = DrawNothing(psoDest);
  TracePrintf(u"DrvAlphaBlend RetValue = %d", body);
  return TRUE;
}

BOOL DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG) {
  const BOOL body = DrawNothing(psoDst);
  TracePrintf(u"DrvTransparentBlt RetValue = %d", body);
  return TRUE;
}

BOOL DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
  return TRUE;
}

ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_SOLID; }

// --- Paths and brushes ------------------------------------------------------

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ*, XFORMOBJ* pxo, BRUSHOBJ*, POINTL*, LINEATTRS* plineattrs,
                   MIX) {
  const bool args = pso && ppo && plineattrs && (!(plineattrs->fl & LA_GEOMETRIC) || pxo);
  const BOOL result = args ? DrawNothing(pso) : Refuse();
  TracePrintf(u"DrvStrokePath RetValue = %d", result);
  return result;
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  const BOOL result = (pso && ppo) ? DrawNothing(pso) : Refuse();
  TracePrintf(u"DrvFillPath RetValue = %d", result);
  return result;
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ*, XFORMOBJ* pxo, BRUSHOBJ*, LINEATTRS* plineattrs,
                          BRUSHOBJ*, POINTL*, MIX, FLONG) {
  const bool args = pso && ppo && plineattrs && (!(plineattrs->fl & LA_GEOMETRIC) || pxo);
  const BOOL result = args ? DrawNothing(pso) : Refuse();
  TracePrintf(u"DrvStrokeAndFillPath RetValue = %d", result);
  return result;
}

BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix) {
  EngLineTo(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
  return TRUE;
}

BOOL DrvRealizeBrush(BRUSHOBJ*, SURFOBJ* psoTarget, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  const BOOL result = DrawNothing(psoTarget);
  TracePrintf(u"DrvRealizeBrush RetValue = %d", result);
  return result;
}

// --- Text and fonts ---------------------------------------------------------

BOOL DrvTextOut(SURFOBJ* pso, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  const BOOL result = DrawNothing(pso);
  TracePrintf(u"DrvTextOut RetValue = %d", result);
  return result;
}

PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
  PIFIMETRICS result = nullptr;
  RenderPdev* pdev = ValidPdev(dhpdev);
  if (pdev && !IsDeviceFace(pdev, iFace)) {
    Refuse();
  } else if (pdev) {
    if (pid) *pid = 0;
    if (pdev->DeviceFonts) result = DeviceFontMetrics(pdev->DeviceFonts[iFace - 1]);
  }
  TracePrintf(u"DrvQueryFont RetValue = 0x%08X", static_cast<DWORD>(reinterpret_cast<uintptr_t>(result)));
  return result;
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  PVOID result = nullptr;
  RenderPdev* pdev = ValidPdev(dhpdev);
  if (pdev && (!IsDeviceFace(pdev, iFace) || (iMode != QFT_KERNPAIRS && iMode != QFT_GLYPHSET))) {
    Refuse();
  } else if (pdev) {
    if (pid) *pid = 0;
    if (iMode == QFT_KERNPAIRS) {
      if (pdev->DeviceFonts) result = DeviceFontKerningPairs(pdev->DeviceFonts[iFace - 1]);
    } else {
      const ModuleLock lock(ModuleLockId::kGlyphSet);
      result = FindGlyphTree(pdev, iFace);
    }
  }
  TracePrintf(u"DrvQueryFontTree RetValue = 0x%08X", static_cast<DWORD>(reinterpret_cast<uintptr_t>(result)));
  return result;
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize) {
  const LONG result = QueryDeviceFontData(dhpdev, pfo, iMode, hg, pgd, pv, cjSize);
  TracePrintf(u"DrvQueryFontData RetValue = %ld", result);
  return result;
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs) {
  BOOL result = FALSE;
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
  const ULONG result = FO_GLYPHBITS;
  TracePrintf(u"DrvGetGlyphMode RetValue = %ld", result);
  return result;
}

// --- Documents and pages ----------------------------------------------------

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR, DWORD) {
  // The job is prepared by the job controller, which is not built yet: a
  // document cannot be started, and the core driver is told so (after the
  // check of the PDEV, which sets ERROR_INVALID_PARAMETER for a bad one).
  ValidPdev(pso);
  const BOOL result = FALSE;
  TracePrintf(u"DrvStartDoc RetValue = %d", result);
  return result;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  COemPdev* owner = OemPdevOfSurface(pso);
  if (owner && owner->DocEventJob == 1) fl |= ED_ABORTDOC;
  BOOL result = FALSE;
  if (RenderPdev* pdev = ValidPdev(pso)) {
    FreeDownloadedFonts(pdev);
    if (fl == ED_ABORTDOC) AbortJobOutput(pdev);
    // A document with a started page would end its job here (EndDocJob);
    // no document can be started yet.
    ReleaseJobOutput(pdev);
    pdev->PdevFlags &= ~(kPdevDocumentStarted | kPdevOverridesCached | kPdevPagePending | 0x10000 | kPdevCarriedOver);
    result = TRUE;
  }
  TracePrintf(u"DrvEndDoc RetValue = %d", result);
  if (owner) {
    delete owner->JobDataReceiver;
    owner->JobDataReceiver = nullptr;
  }
  return result;
}

BOOL DrvStartPage(SURFOBJ* pso) {
  COemPdev* owner = OemPdevOfSurface(pso);
  if (!owner) return RenderPdevPageStart(pso);
  if (owner->DocEventJob == 1) return TRUE;
  if (owner->JobDataReceiver) owner->JobDataReceiver->SetPageStarted();
  return RenderPdevPageStart(pso);
}

BOOL DrvSendPage(SURFOBJ* pso) {
  COemPdev* owner = OemPdevOfSurface(pso);
  if (owner && owner->DocEventJob == 1) return TRUE;
  return RenderPdevPageEnd(pso);
}

// --- Escapes ----------------------------------------------------------------

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG, PVOID, ULONG, PVOID) {
  // The private escape filter takes nothing yet, and the escape handler
  // answers no escape: 0 (not supported), for a valid PDEV; every code but
  // QUERYESCSUPPORT needs one.
  ULONG result = 0;
  if (iEsc != QUERYESCSUPPORT) ValidPdev(pso);
  TracePrintf(u"DrvEscape RetValue = %ld", result);
  return result;
}

}  // namespace render
