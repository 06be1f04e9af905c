// kp-fuzz-link: kppf
// The device portal's "OEMJobAccountInfo" entries: any bytes stored as that
// printer-data value (a REG_MULTI_SZ) are read by the portal's Load without
// a crash, only portal names are held, the five flag names are all set or
// all left alone, and the list built again from what was taken, stored and
// loaded once more, reads back to the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/platform/printer_data.h"
#include "framework/settings/device_portal.h"
#include "fuzz/fuzz_printer.h"

namespace {

using kpfuzz::Check;

HANDLE FuzzPrinter() { return kpfuzz::Printer("account", "*Feature: X\n{\n*Option: A\n}\n").printer; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const HANDLE printer = FuzzPrinter();
  const std::u16string key = Kppf::PrinterDataKey(u"");
  DeletePrinterDataExW(printer, key.c_str(), Kppf::kAccountModeValueName);
  std::vector<BYTE> bytes(data, data + size);
  Check(SetPrinterDataExW(printer, key.c_str(), Kppf::kAccountInfoValueName, REG_MULTI_SZ,
                          bytes.empty() ? nullptr : bytes.data(), static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS);

  Kppf::CDevicePortal portal;
  Check(portal.Load(printer));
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
  Check(Kppf::SetPrinterDataMultiSz(printer, u"", Kppf::kAccountInfoValueName, built));
  Kppf::CDevicePortal again;
  Check(again.Load(printer));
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
