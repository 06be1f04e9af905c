#include "render/pclxl/image_store.h"

#include "compat/memory.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/raster_encoding.h"

namespace render {

int CreateImageStore(RenderPdev* pdev, WORD limit) {
  if (!pdev) return -1;
  FreeImageStore(pdev);
  auto* store = static_cast<ImageStore*>(GlobalAlloc(GPTR, sizeof(ImageStore)));
  if (!store) return -1;
  store->limit = limit;
  store->scratch = static_cast<TempFileState*>(GlobalAlloc(GPTR, sizeof(TempFileState)));
  if (!store->scratch) {
    GlobalFree(store);
    return -1;
  }
  InitTempFileState(store->scratch, false, pdev->Output ? pdev->Output->instance : nullptr);
  store->scratch->kind = ImageModeOfSetting(static_cast<int16_t>(limit));
  pdev->JobResources.Images = store;
  return 0;
}

void FreeImageStore(RenderPdev* pdev) {
  if (!pdev || !pdev->JobResources.Images) return;
  ImageStore* store = pdev->JobResources.Images;
  if (TempFileState* scratch = store->scratch) {
    if (scratch->file != INVALID_HANDLE_VALUE || scratch->name[0]) DeleteTempFile(scratch);
    GlobalFree(scratch);
  }
  GlobalFree(pdev->JobResources.Images);
  pdev->JobResources.Images = nullptr;
}

TempFileState* ImageScratchFile(RenderPdev* pdev) {
  return pdev && pdev->JobResources.Images ? pdev->JobResources.Images->scratch : nullptr;
}

BYTE ImageCompressionMode(RenderPdev* pdev) {
  const TempFileState* scratch = ImageScratchFile(pdev);
  return scratch ? scratch->kind : kImageModePlain;
}

int FlushImageStore(RenderPdev* pdev, int) {
  // No image is held back yet: there is nothing to write.
  return pdev ? 0 : -1;
}

}  // namespace render
