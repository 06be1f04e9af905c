// kp-fuzz-link: kphost_lib
// What `kphost sheet` decodes of a stored "FontSubTable": any bytes, in a
// buffer exactly as large as they are, so the sanitizer sees any read past
// them. The pairs it gives hold no zero character, and written out again
// (each string with its terminator, then the closing zero character when
// the table was closed) they are the first bytes of the input.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/font_table_view.h"

namespace {

using kpfuzz::Check;

void Append(std::vector<BYTE>& bytes, const std::u16string& text) {
  for (const char16_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<BYTE> bytes(data, data + size);
  bool complete = false;
  const auto pairs = kphost::DecodeFontSubTable(bytes, complete);
  std::vector<BYTE> again;
  for (const auto& [trueType, file] : pairs) {
    Check(!trueType.empty());
    Check(trueType.find(u'\0') == std::u16string::npos && file.find(u'\0') == std::u16string::npos);
    Append(again, trueType);
    Append(again, file);
  }
  if (complete) again.insert(again.end(), {0, 0});
  Check(again.size() <= bytes.size());
  Check(std::equal(again.begin(), again.end(), bytes.begin()));
  return 0;
}
