#include "render/pclxl/page_placement.h"

namespace render {

int PlaceNupSlot(RenderPdev* pdev, float transform[6]) {
  if (!pdev || !transform) return -1;
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) transform[i] = identity[i];
  return 0;
}

int DrawNupBorders(RenderPdev* pdev, WORD) { return pdev ? 0 : -1; }

int IsPaperTypeAllowed(RenderPdev*, const PaperLayout*, WORD) { return 1; }

int LoadTrayPaperInfo(RenderPdev*, const TrayPaperQuery*) { return 0; }

}  // namespace render
