// kp-fuzz-link: kppf
// The device portal's "OEMJobAccountInfo" entries: any list of strings
// (the input's UTF-16 units split at NUL) is taken without a crash, only
// portal names are held, the five flag names are all set or all left alone,
// and the list built again from what was taken reads back to the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/settings/device_portal.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  std::vector<std::u16string> list;
  size_t start = 0;
  for (size_t i = 0; i <= units.size(); ++i) {
    if (i == units.size() || units[i] == u'\0') {
      list.push_back(units.substr(start, i - start));
      start = i + 1;
    }
  }

  Kppf::CDevicePortal portal;
  portal.ApplyAccountInfo(list);
  size_t flagNames = 0;
  for (const auto& [name, text] : portal.Values()) {
    Check(Kppf::IsPortalName(name));
    for (const auto& e : Kppf::kPortalFlagTable)
      if (name == e.name) {
        ++flagNames;
        Check(text == e.setText || text == e.clearText);
      }
  }
  Check(flagNames == 0 || flagNames == Kppf::kPortalFlagTable.size());

  // Passwords would be protected on the way out, which needs the machine's key.
  for (const auto& e : Kppf::kPortalInfoTable)
    if (e.password && portal.Values().count(e.name) && !portal.Values().at(e.name).empty()) return 0;
  std::vector<std::u16string> built;
  Check(portal.BuildAccountInfo(built));
  Kppf::CDevicePortal again;
  again.ApplyAccountInfo(built);
  for (const auto& e : Kppf::kPortalInfoTable) {
    auto a = portal.Values().find(e.name);
    auto b = again.Values().find(e.name);
    Check((a == portal.Values().end()) == (b == again.Values().end()));
    if (a != portal.Values().end()) Check(a->second == b->second);
  }
  if (flagNames)
    for (const auto& e : Kppf::kPortalFlagTable) Check(portal.Values().at(e.name) == again.Values().at(e.name));
  return 0;
}
