#include "render/pclxl/image_store.h"

namespace render {

int FlushImageStore(RenderPdev* pdev, int) {
  // No image is held back yet: there is nothing to write.
  return pdev ? 0 : -1;
}

}  // namespace render
