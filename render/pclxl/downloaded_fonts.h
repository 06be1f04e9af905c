// The fonts downloaded into the printer during a job, most recently used
// first.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// The most bytes of font data a job downloads.
inline constexpr int32_t kFontDownloadBudget = 8000000;

// One downloaded font (GlobalAlloc, not the PDEV heap: the list goes to the
// next PDEV with the job). Its remaining fields come with the download.
struct DownloadedFont {
  DownloadedFont* next;  // less recently used
  int32_t size;          // counted in the list's bytes
};

struct DownloadedFontList {
  int16_t count;
  int32_t bytes;  // the fonts' sizes together
  DownloadedFont* head;
  int32_t budget;
};

// Removes every downloaded font, oldest first, and empties the list. No
// RemoveFont operator is written yet (the stream writer comes later): the
// nodes are freed. 0; -1 for a null PDEV.
int FreeDownloadedFonts(RenderPdev* pdev);
// An empty list with the full budget.
void ResetDownloadedFontList(DownloadedFontList* list);

}  // namespace render
