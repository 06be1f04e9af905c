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
  int32_t booklet;           // 1: the pages are imposed as a booklet
  int32_t noJobFraming;      // 1: the job makes a form file: no session, page starts or trailer of its own
  int32_t formOverlayOn;     // 1: every page carries the form overlay
};

}  // namespace render
