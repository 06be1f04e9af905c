// kp-fuzz-link: renderhook_core
// Any bytes as the device-font inputs of the render plug-in. Byte 0 picks
// the input, the rest are its bytes:
//   byte 0 % 2 == 0  the printer data's font substitution table
//                    ("FontSubTable"): the table read from the bytes holds
//                    only whole pairs of NUL-terminated strings found at the
//                    start of the bytes, in their order, and ends with its
//                    empty string inside its block; every key of it finds
//                    the value of its first occurrence.
//   byte 0 % 2 == 1  the same bytes cut at every length from 0 to 64: each
//                    read is the start of the longer one's table.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "render/pclxl/font_substitution.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// The pairs of a table, checked to stay inside its block and to end with
// the empty string there.
Pairs PairsOf(const render::FontSubstitutionTable* table) {
  Check(table != nullptr);
  const WCHAR* list = render::FontSubstitutionList(table);
  const size_t chars = table->bytes / sizeof(WCHAR);
  Pairs pairs;
  size_t at = 0;
  auto next = [&](std::u16string& s) {
    s.clear();
    while (at < chars && list[at]) s.push_back(list[at++]);
    Check(at < chars);  // every string ends inside the block
    ++at;
  };
  for (;;) {
    std::u16string key, value;
    next(key);
    if (key.empty()) return pairs;
    next(value);
    pairs.emplace_back(std::move(key), std::move(value));
  }
}

Pairs ReadTable(const uint8_t* data, size_t size) {
  render::FontSubstitutionTable* table = render::ReadFontSubstitutionTable(
      data, static_cast<DWORD>(size), render::kFontSubstitutionFromPrinterData);
  Pairs pairs = PairsOf(table);
  Check(table->source == render::kFontSubstitutionFromPrinterData);
  // The pairs are the input's first strings, character by character.
  std::u16string joined;
  for (const auto& [k, v] : pairs) joined += k + u'\0' + v + u'\0';
  Check(joined.size() * 2 <= size);
  for (size_t i = 0; i < joined.size(); ++i)
    Check(joined[i] == static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
  for (size_t i = 0; i < pairs.size(); ++i) {
    const WCHAR* value = render::FindMultiSzValue(render::FontSubstitutionList(table), pairs[i].first.c_str());
    size_t first = 0;
    while (pairs[first].first != pairs[i].first) ++first;
    Check(value != nullptr && pairs[first].second == value);
  }
  render::FreeFontSubstitutionTable(table);
  return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const uint8_t* bytes = data + 1;
  const size_t count = size - 1;
  if (data[0] % 2 == 0) {
    ReadTable(bytes, count);
    return 0;
  }
  const Pairs whole = ReadTable(bytes, count);
  for (size_t cut = 0; cut <= 64 && cut <= count; ++cut) {
    const Pairs part = ReadTable(bytes, cut);
    Check(part.size() <= whole.size());
    for (size_t i = 0; i < part.size(); ++i) Check(part[i] == whole[i]);
  }
  return 0;
}
