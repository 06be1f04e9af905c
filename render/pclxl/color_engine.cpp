#include "render/pclxl/color_engine.h"

#include "compat/memory.h"
#include "render/entry/render_pdev.h"

namespace render {

int CloseColorEngine(RenderPdev* pdev) {
  if (!pdev) return -1;
  if (pdev->JobResources.Color) GlobalFree(pdev->JobResources.Color);
  pdev->JobResources.Color = nullptr;
  return 0;
}

}  // namespace render
