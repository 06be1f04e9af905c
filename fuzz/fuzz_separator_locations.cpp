// kp-fuzz-link: sheetui_core
// Any UTF-16 text as the separators dialog's page list. The answer is one
// of the five results; a valid text gives at most twenty numbers, each 2 to
// 9999, and those numbers sorted, joined by "," and parsed again give the
// same list.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ui/tabs/separator_locations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  std::vector<int32_t> numbers;
  const int32_t result = sheetui::ParseSeparatorLocations(text, numbers);
  kpfuzz::Check(result >= sheetui::kSeparatorsValid && result <= sheetui::kSeparatorsTooMany);
  for (const int32_t n : numbers) kpfuzz::Check(n >= sheetui::kSeparatorPageMin && n <= sheetui::kSeparatorPageMax);
  if (result != sheetui::kSeparatorsValid) return 0;
  kpfuzz::Check(numbers.size() <= static_cast<size_t>(sheetui::kSeparatorLocationCount));
  std::sort(numbers.begin(), numbers.end());
  std::u16string joined;
  for (const int32_t n : numbers) {
    if (!joined.empty()) joined += u',';
    for (const char c : std::to_string(n)) joined += static_cast<char16_t>(c);
  }
  std::vector<int32_t> again;
  kpfuzz::Check(sheetui::ParseSeparatorLocations(joined, again) == sheetui::kSeparatorsValid);
  kpfuzz::Check(again == numbers);
  return 0;
}
