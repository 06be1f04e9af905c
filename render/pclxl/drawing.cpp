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

// Not drawing yet: the page is opened, no text is written on it.
BOOL DrawTextOut(SURFOBJ* surface, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  return OpenPage(surface);
}

}  // namespace render
