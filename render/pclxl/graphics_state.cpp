#include "render/pclxl/graphics_state.h"

#include "render/entry/render_pdev.h"

namespace render {

int ResetGraphicsState(RenderPdev* pdev) {
  if (!pdev) return -1;
  pdev->GraphicsState = GraphicsStateCache{};
  return 0;
}

}  // namespace render
