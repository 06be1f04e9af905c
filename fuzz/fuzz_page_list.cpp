// kp-fuzz-link: sheetui_core
// Any text as a page list ("InsertPages", "ExceptionPages"). The parse ends,
// gives at most one range per character, and every end of a range is open
// or the value of a run of digits of the text (INT32_MAX for a run too
// large for 32 bits), after the characters the parser drops.
//
// The page edit's check of the same text runs too, with the page limits
// and the character check's answer taken from the input's first nine bytes
// (when it has them): its code is one of its six, the first rule the text
// breaks, and a text it accepts holds only numbers within the limits and
// no range that ends before it starts.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ui/specialpages/page_list_check.h"
#include "ui/specialpages/page_ranges.h"

namespace {

int32_t Int32At(const uint8_t* data) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(data[i]) << (8 * i);
  return static_cast<int32_t>(value);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void CheckTheCheck(const std::string& text, bool valid, int32_t minPage, int32_t maxPage) {
  const int32_t code = sheetui::CheckPageList(text, valid, minPage, maxPage);
  kpfuzz::Check(code >= sheetui::kPagesAccepted && code <= sheetui::kPagesOpenEnds);
  if (text.empty()) {
    kpfuzz::Check(code == sheetui::kPagesAccepted);
    return;
  }
  if (!valid) {
    kpfuzz::Check(code == sheetui::kPagesBadCharacters);
    return;
  }
  bool digit = false;
  bool outside = false;
  for (size_t i = 0; i < text.size();) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    digit = true;
    int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) value = value > INT32_MAX ? value : value * 10 + (text[i] - '0');
    const int64_t number = value > INT32_MAX ? INT32_MAX : value;
    if (number < minPage || number > maxPage) outside = true;
  }
  if (!digit) {
    kpfuzz::Check(code == sheetui::kPagesNoNumber);
    return;
  }
  kpfuzz::Check((code == sheetui::kPagesOutOfRange) == outside);
  if (code != sheetui::kPagesAccepted) return;
  std::vector<sheetui::PageRange> ranges;
  sheetui::ParsePageRanges(text, ranges);
  for (const sheetui::PageRange& r : ranges) kpfuzz::Check(r.first <= r.last);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (size >= 9) {
    CheckTheCheck(text, (data[8] & 1) != 0, Int32At(data), Int32At(data + 4));
  } else {
    CheckTheCheck(text, true, 1, 999);
  }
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
