// kp-fuzz-link: sheetui_core
// Any text as a page list ("InsertPages", "ExceptionPages"). The parse ends,
// gives at most one range per character, and every end of a range is open
// or the value of a run of digits of the text (INT32_MAX for a run too
// large for 32 bits), after the characters the parser drops.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ui/specialpages/page_ranges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<sheetui::PageRange> ranges{{1, 2}};
  sheetui::ParsePageRanges(text, ranges);
  kpfuzz::Check(ranges.front() == (sheetui::PageRange{1, 2}));
  kpfuzz::Check(ranges.size() - 1 <= text.size());

  // The values of the digit runs of the text as the parser sees it.
  std::string kept;
  for (const char c : text)
    if ((c >= '0' && c <= '9') || c == '-' || c == ' ' || c == ',') kept += c;
  std::set<int32_t> numbers;
  for (size_t i = 0; i < kept.size();) {
    if (kept[i] < '0' || kept[i] > '9') {
      ++i;
      continue;
    }
    int64_t value = 0;
    for (; i < kept.size() && kept[i] >= '0' && kept[i] <= '9'; ++i)
      value = value > INT32_MAX ? value : value * 10 + (kept[i] - '0');
    numbers.insert(value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value));
  }
  const bool hyphen = kept.find('-') != std::string::npos;
  for (size_t i = 1; i < ranges.size(); ++i) {
    const sheetui::PageRange& r = ranges[i];
    kpfuzz::Check(r.first == sheetui::PageRange::kOpenStart ? hyphen : numbers.count(r.first) == 1);
    kpfuzz::Check(r.last == sheetui::PageRange::kOpenEnd ? hyphen || numbers.count(r.last) == 1
                                                         : numbers.count(r.last) == 1);
  }
  return 0;
}
