// The reader of the stand-in PostScript core's jobs (ps_core_driver.h
// describes their structure): the header, the set-up and each page, with
// the injected pieces and the place each was found at. It checks the
// structure, not the PostScript.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kphost {

struct ReadInjection {
  int point = 0;  // as its frame names it
  int page = 0;
  std::string text;
  // The injection point whose place the piece stands at: 17 when only
  // pieces follow it up to %%EndSetup, 102 up to %%EndPageSetup, 105 up to
  // the page's showpage; 0 anywhere else.
  int foundAt = 0;
};

struct ReadPage {
  int ordinal = 0;  // from 1
  std::vector<ReadInjection> pieces;  // of the page set-up and the page, in order
  std::string marks;  // the page's lines between %%EndPageSetup and showpage, pieces left out
};

struct ReadPostScriptJob {
  std::string title;
  int boundingBox[4] = {};
  std::string orientation;
  std::vector<ReadInjection> setUp;  // the pieces of the set-up
  std::vector<ReadPage> pages;
};

// Reads `job`. False, with the reason (and the line) in `error`, for a job
// that does not have the structure: a missing or misplaced DSC line, a
// frame whose byte count runs past the job or that does not end in
// %KPInjectEnd, pages out of order, a trailer's %%Pages other than the
// pages' count, or anything after %%EOF.
bool ReadPostScriptJobText(std::string_view job, ReadPostScriptJob& read, std::string& error);

}  // namespace kphost
