/*
 * Decides whether a printer is the monitor's own by matching its driver name, asked of the
 * spooler, against the drivers registered under the monitor's registry key. The registry is read
 * first, so that with no registered driver the spooler is not asked at all. A failure on either
 * side gives an empty result, which counts as no match.
 */
#include "jobmon/monitor_printer.h"

#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/registry.h"
#include "compat/spooler.h"
#include "jobmon/registry_keys.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

// Names of the registered drivers.
std::vector<std::u16string> MonitorDrivers() {
  std::vector<std::u16string> names;
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMonitorPrintersKey, 0, KEY_READ, &root) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD size = 256;
    // Any failure ends the list, the normal end of the keys included. On success `size` is the
    // length without the NUL.
    if (RegEnumKeyExW(root, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::u16string driver(name, size);
    HKEY status = nullptr;
    // Opened only to learn that the sub key exists; its values are not read.
    if (RegOpenKeyExW(root, (driver + u"\\" + kStatusVariablesKey).c_str(), 0, KEY_READ, &status) ==
        ERROR_SUCCESS) {
      RegCloseKey(status);
      names.push_back(driver);
    }
  }
  RegCloseKey(root);
  return names;
}

std::u16string DriverOf(LPCWSTR printerName) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &h, nullptr)) return {};
  std::u16string driver;
  DWORD needed = 0;
  // Called without a buffer to learn the size, which covers the structure and the strings it
  // points to.
  GetPrinterW(h, 2, nullptr, 0, &needed);
  if (needed >= sizeof(PRINTER_INFO_2W)) {
    std::vector<BYTE> buf(needed);
    if (GetPrinterW(h, 2, buf.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
      // The name lies inside `buf`, so it is copied before the buffer goes.
      if (info->pDriverName) driver = info->pDriverName;
    }
  }
  ClosePrinter(h);
  return driver;
}

}  // namespace

bool IsMonitorPrinter(LPCWSTR printerName) {
  if (!printerName) return false;
  const std::vector<std::u16string> drivers = MonitorDrivers();
  if (drivers.empty()) return false;
  const std::u16string driver = DriverOf(printerName);
  if (driver.empty()) return false;
  // A view into `driver`: "KP Model" gives "Model", while a bare "KP " gives nothing and is
  // compared only in full.
  const std::u16string_view shortName =
      driver.size() > 3 && driver.compare(0, 3, u"KP ") == 0 ? std::u16string_view(driver).substr(3)
                                                             : std::u16string_view();
  for (const auto& name : drivers)
    if (SameNameNoCase(name, driver) || (!shortName.empty() && SameNameNoCase(name, shortName)))
      return true;
  return false;
}

}  // namespace jobmon
