// kp-fuzz-link: sheetui_core kppf
// The texts of the trim-width controls, built from patterns that the
// description data and the resource modules give: any "InputRange" text
// filled with two limits and a unit (FormatString128, both forms), any
// trimming-size pattern filled with a value and a unit (FormatMessageText),
// and the limits themselves (TrimLimitText) from any values.
//
// Every text is at most 127 characters (the buffer form terminated within
// its 128); a pattern whose placeholders are not exactly three "%s", or
// whose inserts are not within %1 and %2, comes back as it stands, cut;
// one that passes the check is filled with the texts given and nothing
// else (FormatMessageW reads only the two arguments it is given: a third
// would be read past the argument array, which the sanitizer reports).
//
// Input: four bytes of the minimum and four of the maximum (little-endian
// signed), one flags byte (bit 0 inches, bit 1 the separator ","), then
// the two patterns as UTF-16 little-endian units, split at the first unit
// 0xFFFF (none: both are the same text); an odd last byte is dropped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ui/paper/paper_texts.h"

namespace {

using kpfuzz::Check;

int32_t Int32At(const uint8_t* data) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | data[i];
  int32_t out;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

std::u16string Cut(const std::u16string& text) {
  if (text.size() <= sheetui::kFormattedTextLimit) return text;
  size_t keep = sheetui::kFormattedTextLimit;
  if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  return text.substr(0, keep);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  const int32_t minimum = Int32At(data);
  const int32_t maximum = Int32At(data + 4);
  const uint8_t flags = data[8];
  const bool inches = (flags & 1) != 0;
  const std::u16string separator = (flags & 2) != 0 ? u"," : u".";
  std::u16string units;
  for (size_t i = 9; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  const size_t split = units.find(u'\xFFFF');
  const std::u16string range = units.substr(0, split);
  const std::u16string trimming = split == std::u16string::npos ? units : units.substr(split + 1);

  const std::u16string low = sheetui::TrimLimitText(inches ? sheetui::TenthMmToHundredthInch(minimum) : minimum,
                                                    inches, separator);
  const std::u16string high = sheetui::TrimLimitText(inches ? sheetui::TenthMmToHundredthInch(maximum) : maximum,
                                                     inches, separator);
  // A limit is digits, one separator and digits: never a sign, never a
  // "%" that a pattern could read.
  for (const std::u16string* limit : {&low, &high}) {
    Check(!limit->empty() && limit->size() < 32);
    Check(limit->find(u'-') == std::u16string::npos && limit->find(u'%') == std::u16string::npos);
    Check(limit->find(separator) != std::u16string::npos);
  }

  const std::u16string unit = inches ? u"in" : u"mm";
  const std::u16string arguments[] = {low, high, unit};
  const std::u16string text = sheetui::FormatString128(range, arguments);
  Check(text.size() <= sheetui::kFormattedTextLimit);
  if (!sheetui::HasStringPlaceholders(range, 3)) {
    Check(text == Cut(range));
  } else {
    // Filled: each "%s" in turn by the limits and the unit, "%%" a "%",
    // then cut.
    std::u16string expected;
    size_t next = 0;
    for (size_t at = 0; at < range.size();) {
      const size_t percent = range.find(u'%', at);
      expected += range.substr(at, percent == std::u16string::npos ? std::u16string::npos : percent - at);
      if (percent == std::u16string::npos) break;
      Check(percent + 1 < range.size());
      if (range[percent + 1] == u's') {
        Check(next < 3);
        expected += arguments[next++];
      } else {
        Check(range[percent + 1] == u'%');
        expected += u'%';
      }
      at = percent + 2;
    }
    Check(next == 3);
    Check(text == Cut(expected));
  }
  WCHAR buffer[sheetui::kFormattedTextLimit + 1];
  std::memset(buffer, 0xA5, sizeof buffer);
  const size_t written = sheetui::FormatString128(buffer, range, arguments);
  Check(written <= sheetui::kFormattedTextLimit && buffer[written] == u'\0');
  Check(std::u16string(buffer, written) == text);

  const std::u16string value = low;
  const std::u16string sizeText = sheetui::FormatMessageText(trimming, value, inches ? u"\"" : u"mm");
  Check(sizeText.size() <= sheetui::kFormattedTextLimit);
  if (!sheetui::HasTwoTextInserts(trimming)) Check(sizeText == Cut(trimming));
  return 0;
}
