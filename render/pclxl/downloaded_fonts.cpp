#include "render/pclxl/downloaded_fonts.h"

#include "compat/memory.h"
#include "render/entry/render_pdev.h"

namespace render {

void ResetDownloadedFontList(DownloadedFontList* list) {
  if (!list) return;
  for (DownloadedFont* node = list->head; node;) {
    DownloadedFont* next = node->next;
    GlobalFree(node);
    node = next;
  }
  list->count = 0;
  list->bytes = 0;
  list->head = nullptr;
  list->budget = kFontDownloadBudget;
}

int FreeDownloadedFonts(RenderPdev* pdev) {
  if (!pdev) return -1;
  // Without the stream writer no RemoveFont can be sent: the list is
  // emptied without one.
  ResetDownloadedFontList(&pdev->FontDownload);
  return 0;
}

}  // namespace render
