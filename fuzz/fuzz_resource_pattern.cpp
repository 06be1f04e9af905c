// kp-fuzz-link: sheetui_core kppf
// Resource texts with placeholders as the zoom text and the paper list's
// custom-size entry fill them: any text (stray "%", flags, widths, other
// conversions, a "%" at the end, lone surrogates) with one number or two
// texts. A pattern is filled only when it holds exactly the placeholders
// passed; the filled text is the pattern's own characters with each "%%"
// made one "%" and each placeholder replaced, and nothing else.
//
// Input: four bytes of the number (little-endian), one byte for the length
// of the first text (its UTF-16 units, at most 15; the second text is
// "297"), then the pattern as UTF-16 little-endian units; an odd last byte
// is dropped.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ui/controls/resource_patterns.h"

namespace {

using kpfuzz::Check;

// The placeholders of `pattern` for the conversion `kind`, or none when it
// holds any other "%" sequence.
std::optional<size_t> CountPlaceholders(const std::u16string& pattern, char16_t kind, size_t& percents) {
  size_t count = 0;
  percents = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != u'%') continue;
    if (i + 1 == pattern.size()) return std::nullopt;
    if (pattern[i + 1] == u'%') {
      ++percents;
    } else if (pattern[i + 1] == kind) {
      ++count;
    } else {
      return std::nullopt;
    }
    ++i;
  }
  return count;
}

size_t Count(const std::u16string& text, char16_t c) {
  size_t n = 0;
  for (char16_t x : text) n += x == c ? 1 : 0;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int32_t number = static_cast<int32_t>(static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                                              (static_cast<uint32_t>(data[2]) << 16) |
                                              (static_cast<uint32_t>(data[3]) << 24));
  const size_t firstLength = data[4] % 16;
  std::u16string pattern;
  for (size_t at = 5; at + 1 < size; at += 2) pattern += static_cast<char16_t>(data[at] | (data[at + 1] << 8));
  const std::array<std::u16string, 2> texts = {std::u16string(firstLength, u'7'), u"297"};

  size_t percents = 0;
  const std::optional<size_t> numbers = CountPlaceholders(pattern, u'd', percents);
  const std::optional<std::u16string> filled = sheetui::FillNumberPattern(pattern, number);
  Check(filled.has_value() == (numbers && *numbers == 1));
  if (filled) {
    const std::u16string digits = [number] {
      std::string s = std::to_string(number);
      return std::u16string(s.begin(), s.end());
    }();
    Check(filled->size() == pattern.size() - 2 - percents + digits.size());
    Check(Count(*filled, u'%') == percents);
    Check(filled->find(digits) != std::u16string::npos);
  }

  const std::optional<size_t> strings = CountPlaceholders(pattern, u's', percents);
  const std::optional<std::u16string> sized = sheetui::FillTextPattern(pattern, texts);
  Check(sized.has_value() == (strings && *strings == 2));
  if (sized) {
    Check(sized->size() == pattern.size() - 4 - percents + texts[0].size() + texts[1].size());
    Check(Count(*sized, u'%') == percents);
  }
  // With no texts a pattern is usable only when it holds no placeholder.
  const std::optional<std::u16string> none = sheetui::FillTextPattern(pattern, {});
  Check(none.has_value() == (strings && *strings == 0));
  return 0;
}
