#include "ui/specialpages/page_ranges.h"

#include <cstddef>

namespace sheetui {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal value of the digits from `at`, INT32_MAX when it does not fit
// 32 bits; `at` moves to the first non-digit.
int32_t ReadNumber(const std::string& token, size_t& at) {
  int64_t value = 0;
  for (; at < token.size() && IsDigit(token[at]); ++at) {
    value = value * 10 + (token[at] - '0');
    if (value > INT32_MAX) value = INT32_MAX + int64_t{1};  // stays saturated however many digits follow
  }
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// The blanks on either side of a hyphen removed: "5 - 9" gives "5-9".
std::string JoinHyphens(const std::string& item) {
  std::string joined;
  for (size_t i = 0; i < item.size(); ++i) {
    const char c = item[i];
    if (c == ' ' && !joined.empty() && joined.back() == '-') continue;
    if (c == '-')
      while (!joined.empty() && joined.back() == ' ') joined.pop_back();
    joined += c;
  }
  return joined;
}

// One token of digits and hyphens, scanned from its start.
void ScanToken(const std::string& token, std::vector<PageRange>& ranges) {
  size_t at = 0;
  while (at < token.size()) {
    PageRange range;
    if (token[at] == '-') {
      range.first = PageRange::kOpenStart;
      ++at;
      if (at == token.size() || token[at] == '-') {
        range.last = PageRange::kOpenEnd;
      } else {
        range.last = ReadNumber(token, at);
      }
    } else {
      range.first = ReadNumber(token, at);
      if (at < token.size() && token[at] == '-' && at + 1 < token.size() && token[at + 1] != '-') {
        ++at;
        range.last = ReadNumber(token, at);
      } else if (at + 1 == token.size() && token[at] == '-') {
        // "9-": the hyphen closes this range and is not read again.
        range.last = PageRange::kOpenEnd;
        ++at;
      } else {
        range.last = range.first;
      }
    }
    ranges.push_back(range);
  }
}

}  // namespace

void ParsePageRanges(const std::string& text, std::vector<PageRange>& ranges) {
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text)
    if (IsDigit(c) || c == '-' || c == ' ' || c == ',') kept += c;

  size_t at = 0;
  while (true) {
    at = kept.find_first_not_of(" ,", at);
    if (at == std::string::npos) return;
    size_t end = kept.find(',', at);
    if (end == std::string::npos) end = kept.size();
    const std::string item = JoinHyphens(kept.substr(at, end - at));
    size_t from = 0;
    while (from < item.size()) {
      size_t to = item.find(' ', from);
      if (to == std::string::npos) to = item.size();
      if (to > from) ScanToken(item.substr(from, to - from), ranges);
      from = to + 1;
    }
    at = end;
  }
}

}  // namespace sheetui
