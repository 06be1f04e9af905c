// kp-fuzz-link: kphost_lib
// This target guards host/'s reader of the language monitor's values
// (kphost adc --lm, kphost sheet --lm), no product code. Any bytes as the
// file: the reader either refuses them with "line N: ..." and no values, or
// gives values whose keys are non-empty, made of letters, digits and "_",
// each given once, whose bytes are at most a text field's 4096 or the tray
// table's size.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host/adc.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<kphost::LmValue> values;
  std::string error;
  if (!kphost::ParseLmValues(text, values, error)) {
    Check(values.empty());
    Check(error.rfind("line ", 0) == 0);
    return 0;
  }
  std::set<std::string> keys;
  for (const kphost::LmValue& value : values) {
    Check(!value.key.empty());
    for (const char c : value.key)
      Check((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    Check(keys.insert(value.key).second);
    Check(!value.bytes.empty() && value.bytes.size() <= 4096 + 4);
  }
  return 0;
}
