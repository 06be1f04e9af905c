#include "render/pclxl/drawing.h"

#include "compat/windows.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"

namespace render {
namespace {

// What every body does before it draws: the PDEV checked and the page
// opened. TRUE when drawing may go on.
BOOL OpenPage(SURFOBJ* surface) {
  RenderPdev* pdev = RenderPdevOfSurface(surface);
  if (!IsValidRenderPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return EnsurePageStarted(pdev) == 0 ? TRUE : FALSE;
}

}  // namespace

// Not drawing yet: the page is opened, nothing is drawn on it.
BOOL DrawBitBlt(SURFOBJ* target, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, POINTL*, POINTL*,
                BRUSHOBJ*, POINTL*, ROP4, ULONG, COLORADJUSTMENT*, ULONG) {
  return OpenPage(target);
}

// Not drawing yet: the page is opened, nothing is blended on it.
BOOL DrawAlphaBlend(SURFOBJ* target, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*) {
  return OpenPage(target);
}

// Not drawing yet: the page is opened, nothing is drawn on it.
BOOL DrawTransparentBlt(SURFOBJ* target, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG) {
  return OpenPage(target);
}

}  // namespace render
