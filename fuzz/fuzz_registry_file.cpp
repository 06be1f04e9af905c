// kp-fuzz-link: kp_compat
// The registry file reader on arbitrary text: it must refuse with a message
// or accept, and whatever it accepts must save to a text that loads back and
// saves to the same text again.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static compat::System sys(std::filesystem::temp_directory_path() / "kp-fuzz-registry");
  compat::Registry& reg = sys.registry();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!reg.LoadText(text, &error)) {
    if (error.rfind("line ", 0) != 0) abort();
    return 0;
  }
  const std::string saved = reg.SaveText();
  if (!reg.LoadText(saved, &error)) abort();
  if (reg.SaveText() != saved) abort();
  return 0;
}
