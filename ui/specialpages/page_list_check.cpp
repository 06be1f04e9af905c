/*
 * A page list is checked in two passes: each run of digits as a bare number against the limits,
 * then each comma item as ranges.
 */
#include "ui/specialpages/page_list_check.h"

#include <vector>

#include "ui/specialpages/page_ranges.h"

namespace sheetui {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The ranges of one comma item: kPagesAccepted, or the code of the first
// range that breaks a rule.
int32_t CheckItem(const std::string& item) {
  std::vector<PageRange> ranges;
  ParsePageRanges(item, ranges);
  int openEnds = 0;
  for (const PageRange& range : ranges) {
    // The open ends are INT32_MIN and INT32_MAX, so "-5" or "9-" cannot count as reversed.
    if (range.last < range.first) return kPagesReversedRange;
    if (range.first == PageRange::kOpenStart) ++openEnds;
    if (range.last == PageRange::kOpenEnd) ++openEnds;
    if (openEnds > 1) return kPagesOpenEnds;
  }
  return kPagesAccepted;
}

}  // namespace

int32_t CheckPageList(const std::string& text, bool charactersValid, int32_t minPage, int32_t maxPage) {
  if (text.empty()) return kPagesAccepted;
  if (!charactersValid) return kPagesBadCharacters;
  bool digit = false;
  for (size_t i = 0; i < text.size();) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    digit = true;
    int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      // Digits after the value has passed INT32_MAX are consumed but not added, so 64 bits
      // suffice: "99999999999" stops at 9999999999 and reads as INT32_MAX.
      if (value <= INT32_MAX) value = value * 10 + (text[i] - '0');
    }
    const int32_t number = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
    if (number < minPage || number > maxPage) return kPagesOutOfRange;
  }
  if (!digit) return kPagesNoNumber;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // An empty item yields no ranges and passes, which is why "4,,6" is accepted.
    const int32_t code = CheckItem(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (code != kPagesAccepted) return code;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return kPagesAccepted;
}

}  // namespace sheetui
