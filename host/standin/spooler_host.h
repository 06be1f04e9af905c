// The stand-in spooler's side of a language monitor: it installs the
// monitor's library in the driver directory, loads it as the spooler does
// (LoadLibraryW, then InitializePrintMonitor2 with a MONITORINIT whose
// registry functions work on the system's registry), owns the port monitor
// below it, and drives jobs through the monitor's entries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "compat/monitor.h"
#include "compat/testing/system.h"
#include "host/standin/port_monitor.h"

namespace kphost {

// The monitor's file name in the driver directory.
inline constexpr char16_t kMonitorFileName[] = u"jobmon.dll";

// What SendJob saw of the monitor's WritePort calls.
struct JobSendStats {
  size_t writeCalls = 0;
  size_t shortWrites = 0;  // calls that took less than offered (the rest was offered again)
  size_t zeroWrites = 0;   // calls that took nothing
  size_t retries = 0;      // failed calls offered again after the retry wait
  size_t failedInARow = 0;  // the failed calls in a row that ended the job (0 when none did)
  uint64_t bytesTaken = 0;  // of the job's bytes, what the monitor took
  DWORD error = 0;          // why the job stopped (0 when it did not)
};

// How SendJob meets a failing call, as the spooler does: a StartDocPort
// that fails (but for a cancelled job), or a WritePort that timed out with
// the device still connected, is tried again after `retryWaitMs` (on the
// system's clock), up to `retries` times in a row; then the job ends with
// that call's error. Any other failing WritePort (the connection was reset,
// the job cancelled) ends the job at once: the device lost what was in
// flight, and the rest sent again would arrive as a job of its own. `chunkBytes` is the most one WritePort is offered and
// what is read of a job stream at a time. `progress`, when set, is told
// the bytes taken so far after every call that took some.
struct JobSendPolicy {
  int retries = 3;
  DWORD retryWaitMs = 5000;
  size_t chunkBytes = 0x10000;
  std::function<void(uint64_t)> progress;
};

class SpoolerHost {
 public:
  // Works on `system`, which must stay current while the host is used. With
  // `virtualClock` the system's clock is made virtual, so that every wait of
  // the monitor runs on it.
  explicit SpoolerHost(compat::System& system, bool virtualClock = true);
  // Shuts the monitor down and unloads it.
  ~SpoolerHost();
  SpoolerHost(const SpoolerHost&) = delete;
  SpoolerHost& operator=(const SpoolerHost&) = delete;

  // Copies the built library `library` into the driver directory as
  // `fileName`. False with the reason in `error`.
  bool InstallMonitor(const std::filesystem::path& library, std::string* error,
                      std::u16string_view fileName = kMonitorFileName);
  // Loads the installed monitor and initialises it. False with the reason.
  bool LoadMonitor(std::string* error, std::u16string_view fileName = kMonitorFileName);

  // The monitor's table and handle (null before LoadMonitor), and the
  // record it was initialised with.
  const MONITOR2* monitor() const { return monitor_; }
  HANDLE monitorHandle() const { return monitorHandle_; }
  MONITORINIT& init() { return init_; }
  // The monitor's InitializePrintMonitor2 (null before LoadMonitor).
  PFN_InitializePrintMonitor2 initializeEntry() const { return initialize_; }

  PortMonitor& portMonitor() { return portMonitor_; }

  // Ports on both the spooler's list and the port monitor. A device port
  // that is `standardTcpIp` is listed with the monitor name "TCPMON.DLL" and
  // answers XcvDataW "IPAddress" with `address`.
  // A file port appends each document to `file`; with `replace` (a
  // print-to-file port) each document writes it anew.
  bool AddFilePort(std::u16string_view name, const std::filesystem::path& file, bool replace = false);
  bool AddDevicePort(std::u16string_view name, const std::string& address, uint16_t port, bool standardTcpIp);

  // Registry set-up the monitor reads. RegisterMonitorDriver marks a driver
  // name as the monitor's (its key with a "Status Variables" sub key);
  // SetMyPortMode writes "MyPortMode"; AddLegacyTcpIpPort writes the port's
  // key of the Standard TCP/IP port monitor as systems before Windows Vista
  // keep it ("IPAddress" and "HostName"). False when the registry refuses.
  bool RegisterMonitorDriver(std::u16string_view driverName);
  bool SetMyPortMode(DWORD mode);
  bool AddLegacyTcpIpPort(std::u16string_view name, std::u16string_view ipAddress, std::u16string_view hostName);

  // The monitor's OpenPortEx for `port` through the port monitor; null with
  // the last error set when it fails.
  HANDLE OpenPort(std::u16string_view port, std::u16string_view printer);

  using SendStats = JobSendStats;
  using SendPolicy = JobSendPolicy;

  // One job as the spooler sends it: StartDocPort (level 1, data type
  // "RAW"), WritePort until every byte is taken (while a call reports fewer
  // bytes written than offered, the rest is offered again; 100 calls in a
  // row that take nothing end the job with ERROR_TIMEOUT), EndDocPort. A
  // failing WritePort is retried by `policy`; when the job ends on it, the
  // document is still ended. False with the reason in `error` (the call,
  // its error and how many bytes were taken); `stats` (may be null) counts
  // the calls. The stream form reads the job `policy.chunkBytes` at a time,
  // so that memory stays bounded whatever the job's size.
  bool SendJob(HANDLE port, std::u16string_view printer, DWORD jobId, std::u16string_view document,
               std::string_view data, std::string* error, SendStats* stats = nullptr,
               const SendPolicy& policy = SendPolicy{});
  bool SendJob(HANDLE port, std::u16string_view printer, DWORD jobId, std::u16string_view document,
               std::istream& data, std::string* error, SendStats* stats = nullptr,
               const SendPolicy& policy = SendPolicy{});

 private:
  // The job's bytes come from `read(buffer, capacity)`, 0 at the end.
  bool SendFrom(HANDLE port, std::u16string_view printer, DWORD jobId, std::u16string_view document,
                const std::function<size_t(char*, size_t)>& read, std::string* error, SendStats* stats,
                const SendPolicy& policy);

  compat::System& system_;
  PortMonitor portMonitor_;
  HMODULE module_ = nullptr;
  PFN_InitializePrintMonitor2 initialize_ = nullptr;
  MONITORINIT init_{};
  MONITORREG reg_{};
  HKEY monitorKey_ = nullptr;
  const MONITOR2* monitor_ = nullptr;
  HANDLE monitorHandle_ = nullptr;
};

}  // namespace kphost
