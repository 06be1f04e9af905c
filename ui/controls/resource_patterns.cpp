#include "ui/controls/resource_patterns.h"

#include "framework/platform/text_conv.h"

namespace sheetui {

namespace {

// `pattern` with each "%<kind>" replaced by the next of `values`; none
// unless the pattern holds exactly values.size() of them and no other "%"
// sequence than "%%".
std::optional<std::u16string> Fill(const std::u16string& pattern, char16_t kind,
                                   std::span<const std::u16string> values) {
  std::u16string out;
  size_t used = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (i + 1 >= pattern.size()) return std::nullopt;
    const char16_t next = pattern[++i];
    if (next == u'%') {
      out += u'%';
    } else if (next == kind && used < values.size()) {
      out += values[used++];
    } else {
      return std::nullopt;
    }
  }
  if (used != values.size()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::u16string> FillNumberPattern(const std::u16string& pattern, int32_t value) {
  const std::u16string number = Kppf::Utf8ToWide(Kppf::IntToString(value));
  return Fill(pattern, u'd', std::span<const std::u16string>(&number, 1));
}

std::optional<std::u16string> FillTextPattern(const std::u16string& pattern,
                                              std::span<const std::u16string> values) {
  return Fill(pattern, u's', values);
}

}  // namespace sheetui
