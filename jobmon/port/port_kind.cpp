/*
 * Works out a port's kind bits and, for a Standard TCP/IP port, fetches its address and query
 * client. ClassifyPort runs the tests in a fixed order, TCP/IP, USB, COM and then the backslash
 * forms, and the first match decides. The TCP/IP test asks the spooler or the registry, depending
 * on the Windows version; the others look at the spelling alone. The name tests accept null, but
 * ClassifyPort indexes the name and needs a real string.
 */
#include "jobmon/port/port_kind.h"

#include <cstring>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/registry.h"
#include "compat/spooler.h"
#include "compat/timeapi.h"
#include "jobmon/monitor_state.h"
#include "jobmon/port/port_context.h"
#include "jobmon/port_address.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/registry_keys.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

constexpr DWORD kEnumRetryMs = 300;
constexpr DWORD kEnumDefaultBytes = 3072;

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Only the text is folded to upper case, so the prefix must be given in capitals. A text shorter
// than the prefix fails at its terminator.
bool StartsNoCase(LPCWSTR text, const char16_t* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (!*text || Upper(*text) != *prefix) return false;
  return true;
}

bool TcpIpPortByEnum(LPCWSTR name) {
  DWORD needed = 0, returned = 0;
  // Called without a buffer to learn the size, so ERROR_INSUFFICIENT_BUFFER is the expected
  // failure; another error gets one more try after the wait.
  if (!EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    Sleep(kEnumRetryMs);
    EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned);
  }
  if (needed == 0) needed = kEnumDefaultBytes;
  std::vector<BYTE> buf(needed);
  if (!EnumPortsW(nullptr, 2, buf.data(), needed, &needed, &returned)) {
    Sleep(kEnumRetryMs);
    // The port list can grow between the two calls, so the buffer is enlarged to the size just
    // reported before the last try.
    if (needed > buf.size()) buf.resize(needed);
    if (!EnumPortsW(nullptr, 2, buf.data(), static_cast<DWORD>(buf.size()), &needed, &returned)) return false;
  }
  // The strings of the entries point into buf, which must stay unchanged while they are read.
  const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < returned; ++i) {
    if (!ports[i].pPortName || std::u16string_view(ports[i].pPortName) != std::u16string_view(name)) continue;
    if (ports[i].pMonitorName && StartsNoCase(ports[i].pMonitorName, u"TCPMON.DLL")) return true;
  }
  return false;
}

bool TcpIpPortByRegistry(LPCWSTR name) {
  const HeapText ansi = WideToAnsiText(name);
  const std::string wanted = ansi ? ansi.get() : "";
  HKEY ports = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTcpIpPortsKey, 0, KEY_READ, &ports) != ERROR_SUCCESS) return false;
  bool found = false;
  for (DWORD i = 0; !found; ++i) {
    char key[256];
    DWORD size = sizeof key;
    if (RegEnumKeyExA(ports, i, key, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    found = size == wanted.size() && std::memcmp(key, wanted.data(), size) == 0;
  }
  RegCloseKey(ports);
  return found;
}

}  // namespace

bool IsUsbPortName(LPCWSTR name) {
  if (!name || WideLength(name) < 6 || !StartsNoCase(name, u"USB")) return false;
  unsigned number = 0;
  for (LPCWSTR p = name + 3; *p; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    number = number * 10 + static_cast<unsigned>(*p - u'0');
    // Stopping inside the loop also prevents overflow: number never exceeds 128 * 10 + 9 = 1289,
    // however many digits follow.
    if (number > 128) return false;
  }
  return number >= 1;
}

bool IsComPortName(LPCWSTR name) {
  return name && WideLength(name) > 3 && StartsNoCase(name, u"COM") && name[3] >= u'1' && name[3] <= u'9';
}

bool IsStandardTcpIpPort(LPCWSTR name) {
  if (!name) return false;
  return IsVistaOrLater() ? TcpIpPortByEnum(name) : TcpIpPortByRegistry(name);
}

void ClassifyPort(PortContext& port) {
  const LPCWSTR name = port.endpoint.name;
  port.endpoint.kind = kKindAny;
  if (IsStandardTcpIpPort(name)) {
    port.endpoint.kind |= kKindTcpIp | kKindBidi;
    port.endpoint.hostName = ReadPortAddress(name);
    // Uses the address stored just above, so the order of these two lines matters.
    port.endpoint.devQuery = CreateDevQueryClient(port.endpoint.hostName.get(), port.endpoint.services.snmp);
  } else if (IsUsbPortName(name)) {
    port.endpoint.kind |= kKindUsb | kKindBidi;
  } else if (IsComPortName(name)) {
    port.endpoint.kind |= kKindCom;
  } else if (name[0] == u'\\' && name[1] == u'\\') {
    size_t more = 0;
    // Counts the backslashes after the leading pair: "\\srv\share" has 1 and is a network
    // connection, while "\\srv" with 0 and "\\srv\share\x" with 2 are local.
    for (LPCWSTR p = name + 2; *p; ++p) more += *p == u'\\';
    port.endpoint.kind |= more == 1 ? kKindNetConnection : kKindLocal;
  } else {
    port.endpoint.kind |= kKindLocal;
  }
}

}  // namespace jobmon
