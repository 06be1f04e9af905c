// kp-fuzz-link: kp_compat
// The resource-module parser on arbitrary text: it must refuse or accept
// without crashing, refusals must say why, and an accepted module must be
// consistent: every resource found again by its type and name, and every
// string table block holding exactly the table's strings.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "compat/resource.h"
#include "compat/testing/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Payload files: names beginning with 'a' exist, others are missing.
  const compat::ResourcePayloadReader reader = [](const std::string& name, std::vector<BYTE>& bytes, bool& missing,
                                                  std::string& error) {
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos) abort();  // the parser checks names
    if (name[0] != 'a') {
      missing = true;
      error = "missing";
      return false;
    }
    bytes.assign(name.begin(), name.end());
    return true;
  };
  bool recognised = false;
  std::string error;
  auto image = compat::ParseResourceModule(text, reader, recognised, error);
  if (!image) {
    if (recognised == error.empty()) abort();
    return 0;
  }
  for (const auto& r : image->resources()) {
    bool typeFound = false;
    if (image->Find(r.type, r.name, typeFound) != &r || !typeFound || !image->Owns(&r)) abort();
  }
  for (const auto& [id, s] : image->strings()) {
    if (image->String(id) != &s) abort();
    compat::ResourceId type, block;
    type.id = 6;
    block.id = static_cast<WORD>((id >> 4) + 1);
    bool typeFound = false;
    const auto* r = image->Find(type, block, typeFound);
    if (!r) abort();
    size_t at = 0;
    for (unsigned slot = 0; slot <= (id & 15u); ++slot) {
      if (at + 2 > r->data.size()) abort();
      const size_t length = r->data[at] | (r->data[at + 1] << 8);
      at += 2;
      if (slot == (id & 15u)) {
        if (length != s.size() || at + 2 * length > r->data.size()) abort();
        for (size_t k = 0; k < length; ++k)
          if ((r->data[at + 2 * k] | (r->data[at + 2 * k + 1] << 8)) != s[k]) abort();
      }
      at += 2 * length;
    }
  }
  return 0;
}
