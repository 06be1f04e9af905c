/*
 * Plays the spooler for a language monitor library. The constructor fills the initialisation
 * record with a registry key and callbacks over the system's registry, and LoadMonitor hands it to
 * the library and keeps the table it gets back. OpenPort then joins that table to the port monitor
 * below, so job bytes go from SendJob through the monitor's entries and on to the port. Both
 * SendJob forms only wrap their source in a reader, while SendFrom does the sending, retrying and
 * counting. LoadMonitor must have succeeded before a job is sent, as SendFrom uses the table
 * without testing it.
 */
#include "host/standin/spooler_host.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <system_error>
#include <vector>

#include "compat/codepage.h"
#include "compat/module.h"
#include "compat/registry.h"
#include "compat/spooler.h"
#include "compat/timeapi.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"

namespace kphost {
namespace {

// The monitor's registry key, as the spooler keeps one per monitor.
constexpr char16_t kMonitorKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\KP Language Monitor";

// Holds the MyPortMode value itself and one sub key per registered driver name.
constexpr char16_t kMonitorPrintersKey[] = u"SOFTWARE\\Kesto Palvane\\Quietwatch-AP\\Printers";
constexpr char16_t kTcpIpPortsKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";

HKEY Key(HANDLE h) { return static_cast<HKEY>(h); }

// The spooler's registry functions over the system's registry.
struct MonitorRegistry {
  // Like the other callbacks, this fills the registry API's reserved and class arguments with 0 or
  // null and ignores its last parameter, the spooler handle. Win32 result codes go back unchanged,
  // so a monitor can end an enumeration at ERROR_NO_MORE_ITEMS.
  static LONG CreateKey(HANDLE hcKey, LPCWSTR pszSubKey, DWORD dwOptions, REGSAM samDesired,
                        PSECURITY_ATTRIBUTES sa, PHANDLE phckResult, PDWORD pdwDisposition, HANDLE) {
    // Starts as null, so a failed call that leaves it untouched gives the monitor a null key and
    // not whatever its variable held before.
    HKEY out = nullptr;
    const LONG r = RegCreateKeyExW(Key(hcKey), pszSubKey, 0, nullptr, dwOptions, samDesired, sa, &out,
                                   pdwDisposition);
    if (phckResult) *phckResult = out;
    return r;
  }
  static LONG OpenKey(HANDLE hcKey, LPCWSTR pszSubKey, REGSAM samDesired, PHANDLE phkResult, HANDLE) {
    HKEY out = nullptr;
    const LONG r = RegOpenKeyExW(Key(hcKey), pszSubKey, 0, samDesired, &out);
    if (phkResult) *phkResult = out;
    return r;
  }
  static LONG CloseKey(HANDLE hcKey, HANDLE) { return RegCloseKey(Key(hcKey)); }
  static LONG DeleteKey(HANDLE hcKey, LPCWSTR pszSubKey, HANDLE) { return RegDeleteKeyW(Key(hcKey), pszSubKey); }
  static LONG EnumKey(HANDLE hcKey, DWORD dwIndex, LPWSTR pszName, PDWORD pcchName, LPFILETIME ft, HANDLE) {
    return RegEnumKeyExW(Key(hcKey), dwIndex, pszName, pcchName, nullptr, nullptr, nullptr, ft);
  }
  static LONG QueryInfoKey(HANDLE hcKey, PDWORD pcSubKeys, PDWORD pcbKey, PDWORD pcValues, PDWORD pcbValue,
                           PDWORD pcbData, PDWORD pcbSecurityDescriptor, LPFILETIME ft, HANDLE) {
    return RegQueryInfoKeyW(Key(hcKey), nullptr, nullptr, nullptr, pcSubKeys, pcbKey, nullptr, pcValues, pcbValue,
                            pcbData, pcbSecurityDescriptor, ft);
  }
  static LONG SetValue(HANDLE hcKey, LPCWSTR pszValue, DWORD dwType, const BYTE* pData, DWORD cbData, HANDLE) {
    return RegSetValueExW(Key(hcKey), pszValue, 0, dwType, pData, cbData);
  }
  static LONG DeleteValue(HANDLE hcKey, LPCWSTR pszValue, HANDLE) { return RegDeleteValueW(Key(hcKey), pszValue); }
  // Despite its name, pcbValue goes to the parameter that counts characters of the value's name;
  // pcbData counts bytes.
  static LONG EnumValue(HANDLE hcKey, DWORD dwIndex, LPWSTR pszValue, PDWORD pcbValue, PDWORD pType, PBYTE pData,
                        PDWORD pcbData, HANDLE) {
    return RegEnumValueW(Key(hcKey), dwIndex, pszValue, pcbValue, nullptr, pType, pData, pcbData);
  }
  static LONG QueryValue(HANDLE hcKey, LPCWSTR pszValue, PDWORD pType, PBYTE pData, PDWORD pcbData, HANDLE) {
    return RegQueryValueExW(Key(hcKey), pszValue, nullptr, pType, pData, pcbData);
  }
};

}  // namespace

SpoolerHost::SpoolerHost(compat::System& system, bool virtualClock) : system_(system) {
  // A clock that is already virtual is left alone, even when `virtualClock` is false.
  if (virtualClock && !system_.clock().IsVirtual()) system_.clock().SetVirtual();
  reg_.cbSize = sizeof reg_;
  reg_.fpCreateKey = MonitorRegistry::CreateKey;
  reg_.fpOpenKey = MonitorRegistry::OpenKey;
  reg_.fpCloseKey = MonitorRegistry::CloseKey;
  reg_.fpDeleteKey = MonitorRegistry::DeleteKey;
  reg_.fpEnumKey = MonitorRegistry::EnumKey;
  reg_.fpQueryInfoKey = MonitorRegistry::QueryInfoKey;
  reg_.fpSetValue = MonitorRegistry::SetValue;
  reg_.fpDeleteValue = MonitorRegistry::DeleteValue;
  reg_.fpEnumValue = MonitorRegistry::EnumValue;
  reg_.fpQueryValue = MonitorRegistry::QueryValue;
  // The result is not tested here: on failure the key stays null, and LoadMonitor reports that
  // before it calls the library.
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMonitorKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &monitorKey_, nullptr);
  init_.cbSize = sizeof init_;
  init_.hSpooler = this;
  init_.hckRegistry = monitorKey_;
  // The monitor gets pointers into this object (`reg_`, and `init_` itself), so the host must stay
  // at one address for as long as the monitor is loaded.
  init_.pMonitorReg = &reg_;
  init_.bLocal = TRUE;
  init_.pszServerName = nullptr;
}

SpoolerHost::~SpoolerHost() {
  // The order matters: the table and pfnShutdown belong to the library, so shutdown runs before
  // FreeLibrary, and the registry key closes last because the monitor was given it. The port
  // monitor is a member and is still alive during all of this.
  if (monitor_ && monitor_->pfnShutdown) monitor_->pfnShutdown(monitorHandle_);
  if (module_) FreeLibrary(module_);
  if (monitorKey_) RegCloseKey(monitorKey_);
}

bool SpoolerHost::InstallMonitor(const std::filesystem::path& library, std::string* error,
                                 std::u16string_view fileName) {
  const std::filesystem::path dir = system_.MapPath(system_.driverDirectory());
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // This call sets `ec` anew, so a directory that could not be created shows up as the copy's
  // failure.
  std::filesystem::copy_file(library, dir / compat::Utf16ToUtf8(fileName),
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    if (error) *error = "cannot install " + library.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool SpoolerHost::LoadMonitor(std::string* error, std::u16string_view fileName) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  };
  // A second call succeeds without looking at `fileName`; a host keeps the first monitor it
  // loaded.
  if (monitor_) return true;
  const std::u16string name(fileName);
  module_ = LoadLibraryW(name.c_str());
  if (!module_) return fail("cannot load " + compat::Utf16ToUtf8(fileName));
  initialize_ = compat::ProcAs<LPMONITOR2(PMONITORINIT, PHANDLE)>(GetProcAddress(module_, "InitializePrintMonitor2"));
  if (!initialize_) return fail("no InitializePrintMonitor2 in " + compat::Utf16ToUtf8(fileName));
  if (!init_.hckRegistry) return fail("cannot open the monitor's registry key");
  const MONITOR2* table = initialize_(&init_, &monitorHandle_);
  if (!table) return fail("InitializePrintMonitor2 failed");
  // A language monitor's table must hold the whole MONITOR2 and the entries
  // every port needs.
  if (table->cbSize < sizeof(MONITOR2) || !table->pfnOpenPortEx || !table->pfnClosePort) {
    SetLastError(ERROR_INVALID_PRINT_MONITOR);
    // The size is tested before pfnShutdown is read, since a shorter table may end before that
    // entry.
    if (table->cbSize >= offsetof(MONITOR2, pfnShutdown) + sizeof table->pfnShutdown && table->pfnShutdown)
      table->pfnShutdown(monitorHandle_);
    monitorHandle_ = nullptr;
    return fail("the monitor's table is not a language monitor's");
  }
  // Set last, so a non-null `monitor_` means a table that passed the checks, and the destructor
  // does not shut down a rejected monitor again.
  monitor_ = table;
  return true;
}

bool SpoolerHost::AddFilePort(std::u16string_view name, const std::filesystem::path& file, bool replace) {
  compat::SpoolerPort port;
  port.name = name;
  port.description = u"Local Port";
  // The spooler's list comes first: when it refuses the port, the port monitor is left unchanged
  // and the two stay in step.
  if (!system_.spooler().AddPort(port)) return false;
  portMonitor_.AddFilePort(name, file, replace);
  return true;
}

bool SpoolerHost::AddDevicePort(std::u16string_view name, const std::string& address, uint16_t tcpPort,
                                bool standardTcpIp) {
  compat::SpoolerPort port;
  port.name = name;
  if (standardTcpIp) {
    port.monitorName = u"TCPMON.DLL";
    port.description = u"Standard TCP/IP Port";
    port.xcvData[u"IPAddress"] = compat::Utf8ToUtf16(address);
  }
  if (!system_.spooler().AddPort(port)) return false;
  portMonitor_.AddDevicePort(name, address, tcpPort, standardTcpIp);
  return true;
}

bool SpoolerHost::RegisterMonitorDriver(std::u16string_view driverName) {
  std::u16string path = kMonitorPrintersKey;
  path += u"\\";
  path += driverName;
  return system_.registry().CreateKey(HKEY_LOCAL_MACHINE, path + u"\\Status Variables");
}

bool SpoolerHost::SetMyPortMode(DWORD mode) {
  return system_.registry().SetDword(HKEY_LOCAL_MACHINE, kMonitorPrintersKey, u"MyPortMode", mode);
}

bool SpoolerHost::AddLegacyTcpIpPort(std::u16string_view name, std::u16string_view ipAddress,
                                     std::u16string_view hostName) {
  std::u16string path = kTcpIpPortsKey;
  path += u"\\";
  path += name;
  auto& reg = system_.registry();
  // HostName is written only once IPAddress has been, so false can leave the address alone in the
  // key.
  return reg.SetString(HKEY_LOCAL_MACHINE, path, u"IPAddress", ipAddress) &&
         reg.SetString(HKEY_LOCAL_MACHINE, path, u"HostName", hostName);
}

HANDLE SpoolerHost::OpenPort(std::u16string_view port, std::u16string_view printer) {
  if (!monitor_ || !monitor_->pfnOpenPortEx) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return nullptr;
  }
  // The entry takes writable, NUL-terminated strings, which a string_view does not promise, hence
  // the copies.
  std::u16string portName(port), printerName(printer);
  HANDLE h = nullptr;
  if (!monitor_->pfnOpenPortEx(monitorHandle_, portMonitor_.handle(), portName.data(), printerName.data(), &h,
                               portMonitor_.table()))
    return nullptr;
  // The host does not remember the handle; the caller closes it through the table's pfnClosePort
  // while the monitor is still loaded.
  return h;
}

bool SpoolerHost::SendJob(HANDLE port, std::u16string_view printer, DWORD jobId, std::u16string_view document,
                          std::string_view data, std::string* error, SendStats* stats, const SendPolicy& policy) {
  size_t at = 0;
  // Hands out the next part of `data`. With 150000 bytes and the default chunk of 65536 the calls
  // give 65536, 65536, 18928 and then 0, which ends the job.
  auto read = [&](char* buffer, size_t capacity) {
    const size_t n = std::min(capacity, data.size() - at);
    std::memcpy(buffer, data.data() + at, n);
    at += n;
    return n;
  };
  return SendFrom(port, printer, jobId, document, read, error, stats, policy);
}

bool SpoolerHost::SendJob(HANDLE port, std::u16string_view printer, DWORD jobId, std::u16string_view document,
                          std::istream& data, std::string* error, SendStats* stats, const SendPolicy& policy) {
  bool readFailed = false;
  auto read = [&](char* buffer, size_t capacity) -> size_t {
    // A last, partial read sets the stream's end and fail bits but still returns its bytes through
    // gcount; the next call stops here with 0.
    if (!data.good()) return 0;
    data.read(buffer, static_cast<std::streamsize>(capacity));
    if (data.bad()) readFailed = true;
    return static_cast<size_t>(data.gcount());
  };
  const bool sent = SendFrom(port, printer, jobId, document, read, error, stats, policy);
  // A broken stream looks like the end of the job to SendFrom, which ends the document normally,
  // so it is turned into a failure here. An error from sending itself takes precedence.
  if (sent && readFailed) {
    if (error) *error = "reading the job failed";
    return false;
  }
  return sent;
}

bool SpoolerHost::SendFrom(HANDLE port, std::u16string_view printer, DWORD jobId, std::u16string_view document,
                           const std::function<size_t(char*, size_t)>& read, std::string* error, SendStats* stats,
                           const SendPolicy& policy) {
  SendStats local;
  if (!stats) stats = &local;
  *stats = SendStats{};
  // The error code is passed in because pfnEndDocPort may run first and change the last error; it
  // is set again at the end for the caller.
  auto fail = [&](const std::string& what, DWORD e) {
    stats->error = e;
    if (error)
      *error = what + " failed with error " + std::to_string(e) + " after " + std::to_string(stats->bytesTaken) +
               " bytes were taken";
    SetLastError(e);
    return false;
  };
  std::u16string printerName(printer), doc(document), type = u"RAW";
  DOC_INFO_1W info{doc.data(), nullptr, type.data()};
  for (int failures = 0;; ++failures) {
    if (monitor_->pfnStartDocPort(port, printerName.data(), jobId, 1, reinterpret_cast<LPBYTE>(&info))) break;
    const DWORD e = GetLastError();
    // With the default 3 retries a port that keeps failing gets 4 calls with 3 waits of 5000 ms
    // between them, and failedInARow is 4. A cancelled job is not tried again.
    if (failures >= policy.retries || e == ERROR_PRINT_CANCELLED || e == ERROR_CANCELLED) {
      stats->failedInARow = static_cast<size_t>(failures) + 1;
      return fail("StartDocPort", e);
    }
    ++stats->retries;
    Sleep(policy.retryWaitMs);
  }
  // A chunk size of 0 becomes 1, since an empty read would pass for the end of the job; the upper
  // bound keeps each offer within WritePort's DWORD count.
  const size_t chunkBytes = std::max<size_t>(1, std::min<size_t>(policy.chunkBytes, 0xFFFFFFFFu));
  std::vector<char> buffer(chunkBytes);
  // A device that takes nothing for this many calls in a row ends the job.
  constexpr int kMaxIdleWrites = 100;
  // `idle` counts successful calls that took nothing, `failures` counts timed-out ones. Both carry
  // over from one chunk to the next.
  int idle = 0, failures = 0;
  for (;;) {
    const size_t length = read(buffer.data(), buffer.size());
    // An empty job gets here at once, so its document is started and ended without a WritePort.
    if (length == 0) break;
    size_t at = 0;
    while (at < length) {
      DWORD written = 0;
      const DWORD offered = static_cast<DWORD>(length - at);
      const BOOL ok = monitor_->pfnWritePort(port, reinterpret_cast<LPBYTE>(buffer.data() + at), offered, &written);
      // Read straight after the call, before the progress callback or Sleep can change the last
      // error.
      const DWORD e = ok ? 0 : GetLastError();
      ++stats->writeCalls;
      // Capped at the offer, so a count that is too high cannot push `at` past `length` and make
      // the next offer wrap around.
      const size_t took = std::min<size_t>(written, offered);
      if (took < offered) ++stats->shortWrites;
      if (!took) ++stats->zeroWrites;
      // Bytes taken by a failing call count too, so a retry does not send them twice: if 1000 of
      // 65536 were taken before the time-out, the next call offers 64536.
      at += took;
      stats->bytesTaken += took;
      if (took && policy.progress) policy.progress(stats->bytesTaken);
      if (!ok) {
        if (failures >= policy.retries || e != ERROR_TIMEOUT) {
          stats->failedInARow = static_cast<size_t>(failures) + 1;
          // Ends the document so that the port is not left inside it; the result is ignored, as
          // the write's error is the one to report.
          monitor_->pfnEndDocPort(port);
          return fail("WritePort", e);
        }
        ++failures;
        ++stats->retries;
        Sleep(policy.retryWaitMs);
        continue;
      }
      // Only a successful call clears the count; a timed-out call that took some bytes still uses
      // up a retry.
      failures = 0;
      idle = took ? 0 : idle + 1;
      if (idle >= kMaxIdleWrites) {
        monitor_->pfnEndDocPort(port);
        return fail("WritePort", ERROR_TIMEOUT);
      }
    }
  }
  // The job can still fail here with every byte taken, for instance when the device resets the
  // connection before acknowledging them all.
  if (!monitor_->pfnEndDocPort(port)) return fail("EndDocPort", GetLastError());
  return true;
}

}  // namespace kphost
