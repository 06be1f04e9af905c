#include "render/job/render_escape.h"

#include "compat/memory.h"
#include "compat/windows.h"
#include "render/entry/render_pdev.h"

namespace render {

namespace {

void FreeBlock(BYTE*& block) {
  if (block) GlobalFree(block);
  block = nullptr;
}

}  // namespace

void FreeEscapeBlobs(RenderEscapeBlobs& blobs) {
  FreeBlock(blobs.headerFooterInfo);
  FreeBlock(blobs.pageMarks);
  for (EscapeBlob* blob : {&blobs.jobData8197, &blobs.blob502F, &blobs.jobData8198, &blobs.blob5032,
                           &blobs.storeWholeJob}) {
    FreeBlock(blob->data);
    blob->size = 0;
  }
}

int ApplyAppEscapeOverrides(RenderPdev* pdev, AppEscapeState* state) {
  if (!pdev || !state) return -1;
  state->overridesApplied = 1;
  return 0;
}

ULONG HandleRenderEscape(SURFOBJ* surface, ULONG code, ULONG, PVOID, ULONG, PVOID) {
  // Every escape but the support question needs the PDEV.
  if (code != QUERYESCSUPPORT && !IsValidRenderPdev(RenderPdevOfSurface(surface))) SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

}  // namespace render
