// The job's settings, derived once per job at the start of the document and
// again at its first page, and read by every later step of the job instead
// of the settings layer.
//
// Only the values the PDEV's own steps use are here yet.
#pragma once

#include <cstdint>

namespace render {

struct JobSettings {
  int32_t perPagePaperSize;  // 1: the paper size may change from page to page
  int32_t storeWholeJob;     // 1: the pages are stored and replayed at the end of the job
};

}  // namespace render
