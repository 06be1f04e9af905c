/*
 * Looks up the device address of a Standard TCP/IP port and returns it as ANSI text. From Vista on
 * it asks the port monitor through the spooler; before that it reads the port's registry key. Both
 * paths close their handles before they judge the result, and a failure comes back as null.
 */
#include "jobmon/port_address.h"

#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/spooler.h"
#include "jobmon/monitor_state.h"
#include "jobmon/registry_keys.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

constexpr DWORD kXcvOutputBytes = 260;
constexpr DWORD kDefaultValueBytes = 256;

HeapText AddressFromXcv(LPCWSTR portName) {
  std::u16string object = u",XcvPort ";
  object += portName;
  HANDLE xcv = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  if (!OpenPrinterW(object.data(), &xcv, &defaults)) return nullptr;
  // 260 bytes are 130 characters; the extra zeroed element keeps the text terminated even when the
  // answer fills the whole buffer.
  WCHAR out[kXcvOutputBytes / sizeof(WCHAR) + 1] = {};
  DWORD needed = 0, status = ERROR_SUCCESS;
  const BOOL ok = XcvDataW(xcv, u"IPAddress", nullptr, 0, reinterpret_cast<PBYTE>(out), kXcvOutputBytes, &needed,
                           &status);
  ClosePrinter(xcv);
  // Two results count: the return value tells whether the call went through, and status carries
  // the port monitor's own error.
  if (!ok || status != ERROR_SUCCESS) return nullptr;
  return WideToAnsiText(out);
}

// A text value of `key`; empty when it is missing or empty.
std::u16string ReadText(HKEY key, LPCWSTR name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0)
    size = kDefaultValueBytes;
  // The additional zeroed character leaves room for a terminator, which registry strings may lack.
  std::vector<BYTE> data(size + sizeof(WCHAR), 0);
  if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
  std::u16string text(reinterpret_cast<const char16_t*>(data.data()), size / sizeof(WCHAR));
  // Cuts at the first zero, since the stored size may include one or more terminators; without a
  // zero the whole text is kept.
  return text.substr(0, text.find(u'\0'));
}

HeapText AddressFromRegistry(LPCWSTR portName) {
  HKEY ports = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTcpIpPortsKey, 0, KEY_READ, &ports) != ERROR_SUCCESS) return nullptr;
  HKEY port = nullptr;
  const LSTATUS opened = RegOpenKeyExW(ports, portName, 0, KEY_READ, &port);
  // The sub key's handle does not depend on its parent, so the parent can be closed before the
  // result is checked.
  RegCloseKey(ports);
  if (opened != ERROR_SUCCESS) return nullptr;
  std::u16string text = ReadText(port, u"IPAddress");
  if (text.empty()) text = ReadText(port, u"HostName");
  RegCloseKey(port);
  if (text.empty()) return nullptr;
  return WideToAnsiText(text.c_str());
}

}  // namespace

HeapText ReadPortAddress(LPCWSTR portName) {
  if (!portName) return nullptr;
  return IsVistaOrLater() ? AddressFromXcv(portName) : AddressFromRegistry(portName);
}

}  // namespace jobmon
