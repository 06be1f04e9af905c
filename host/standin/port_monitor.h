// The port monitor below the language monitor: the MONITOR2 of a stand-in
// local port monitor whose ports write to a host file or talk to a device
// over loopback TCP. It records what the monitor above asks of it, and tests
// can make its calls fail.
//
// File port: each document is appended to the port's host file; reads give
// no bytes. Device port: StartDocPort connects to the device, WritePort
// sends (ERROR_TIMEOUT with the bytes taken when the device takes nothing
// within the write time-out constant, at least 50 and at most 200 ms of real
// time; WSAECONNRESET when it dropped the connection), ReadPort waits for the device's bytes (as long as the read time-out
// constant asks, but at least 50 and at most 200 ms of real time: a loopback
// device answers within that), EndDocPort ends the connection. Port names are compared without regard to case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/monitor.h"
#include "compat/win_types.h"

namespace kphost {

// One StartDocPort as the port monitor saw it.
struct DocRecord {
  std::u16string port;
  std::u16string printer;
  DWORD jobId = 0;
  DWORD level = 0;
  std::u16string docName;  // from DOC_INFO_1W/2W/3W
  bool datatypeNull = true;
  bool outputFileNull = true;
};

class PortMonitor {
 public:
  PortMonitor();
  ~PortMonitor();
  PortMonitor(const PortMonitor&) = delete;
  PortMonitor& operator=(const PortMonitor&) = delete;

  // Ports. Adding a name again replaces its settings.
  void AddFilePort(std::u16string_view name, std::filesystem::path file);
  void AddDevicePort(std::u16string_view name, std::string address, uint16_t port);
  // The IEEE 1284 device ID that GetPrinterDataFromPort answers for
  // IOCTL_PAR_QUERY_DEVICE_ID (narrow text, without NUL).
  void SetDeviceId(std::u16string_view name, std::string deviceId);

  // Scripted failures, each until cleared with 0: OpenPort, StartDocPort,
  // ReadPort (FALSE, no bytes) and WritePort (FALSE, no bytes) fail with
  // `error`. LimitWrite makes each WritePort take at most `bytes` (0: no
  // limit).
  void FailOpen(std::u16string_view name, DWORD error);
  void FailStartDoc(std::u16string_view name, DWORD error);
  void FailRead(std::u16string_view name, DWORD error);
  void FailWrite(std::u16string_view name, DWORD error);
  void LimitWrite(std::u16string_view name, DWORD bytes);

  // The table and the monitor handle to pass to OpenPortEx.
  MONITOR2* table() { return &table_; }
  HANDLE handle() { return this; }

  // What was asked: one line per call ("OpenPort USB001", "StartDocPort
  // USB001 job=4294967295 level=3 doc=VOZIRU Doc", "SetPortTimeOuts
  // USB001", "WritePort USB001 12", "ReadPort USB001", "EndDocPort USB001",
  // "ClosePort USB001", "GetPrinterDataFromPort USB001 <code>").
  std::vector<std::string> Calls() const;
  std::vector<DocRecord> Docs() const;
  std::vector<COMMTIMEOUTS> Timeouts(std::u16string_view name) const;
  // Ports open now.
  size_t OpenPorts() const;
  void ClearRecords();

  struct Port;
  struct Open;

 private:
  Port* Find(std::u16string_view name);
  Port& FindOrAdd(std::u16string_view name);

  MONITOR2 table_{};
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Port>> ports_;
  std::vector<std::string> calls_;
  std::vector<DocRecord> docs_;
  size_t open_ = 0;

  friend struct PortMonitorEntries;
};

}  // namespace kphost
