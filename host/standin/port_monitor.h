// The port monitor below the language monitor: the MONITOR2 of a stand-in
// local port monitor whose ports write to a host file or talk to a device
// over loopback TCP. It records what the monitor above asks of it, and tests
// can make its calls fail.
//
// File port: each document is appended to the port's host file, or (a
// print-to-file port) replaces it; reads give no bytes.
//
// Device port (a Standard TCP/IP port, or a local port such as USB, over
// loopback TCP all the same): StartDocPort connects to the device
// (WSAECONNREFUSED when nothing listens, WSAETIMEDOUT when the connection is
// not made within the port's time-out). WritePort sends every byte it is
// given: while the device is connected and not reading it waits, up to the
// port's time-out (90 s unless set; measured on the system's clock, so that
// a test with a virtual clock moves it) since the device last took a byte,
// then fails with ERROR_TIMEOUT and the count of bytes the device took;
// WSAECONNRESET when the device dropped the connection. A local port's
// write also waits, the same way, until the device has acknowledged every
// byte, as a write to a local port ends when the device has taken it. The
// sockets keep the system's default buffer sizes. ReadPort waits for the device's bytes (as
// long as the read time-out constant asks, but at least 50 and at most 200
// ms of real time: a loopback device answers within that). EndDocPort ends
// the connection: no more sending, then what the device still says is read
// and dropped until it closes, for at most 1 MiB and 2 s of the system's
// clock, and no longer than the device stays quiet for 500 ms of real time
// (a loopback device that has more to say says it within that; a port can
// be given a longer pause, so that only the other bounds end the reading);
// it waits for the device to take the rest of the job (up to the
// time-out) only when it leaves unread bytes, as the close then resets, and
// fails with WSAECONNRESET when the device reset the connection before it
// had acknowledged every byte. Port names are compared without regard to case.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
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

// How long a device port's writes and connection wait for the device, unless
// set.
inline constexpr DWORD kDefaultPortTimeoutMs = 90000;
// What ending a connection reads of the device at most.
inline constexpr size_t kDrainMaxBytes = 1 << 20;
inline constexpr DWORD kDrainMaxMs = 2000;
// How long ending a connection waits for a quiet device to say more (real
// time), unless set.
inline constexpr DWORD kDrainIdleMs = 500;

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
  // A file port appends each document to `file`; with `replace` (a
  // print-to-file port) each document writes the file anew.
  void AddFilePort(std::u16string_view name, std::filesystem::path file, bool replace = false);
  // `address` is a dotted IPv4 address. A `network` port (a Standard TCP/IP
  // port) lets the connection hold what the device has not taken yet; the
  // write of a local one (a USB port, say) ends once the device has taken
  // its bytes.
  void AddDevicePort(std::u16string_view name, std::string address, uint16_t port, bool network = false);
  // The device port's time-out for a connection and for a device that takes
  // nothing (kDefaultPortTimeoutMs until set).
  void SetPortTimeout(std::u16string_view name, DWORD ms);
  // How long ending a connection of the device port goes on waiting for a
  // device that says nothing but does not close (real time; kDrainIdleMs
  // until set).
  void SetDrainIdleLimit(std::u16string_view name, DWORD realMs);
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

  // Times a device port's write looked at the device (and at the clock) and
  // found it not reading with its time-out still ahead, so that it waits on,
  // over all ports: while the device does not read, a waiting write looks
  // again at least every 50 ms of real time. WaitForWriteWaits waits (in
  // real time, a guard against a hang only) until there were at least
  // `count`.
  size_t WriteWaits() const;
  bool WaitForWriteWaits(size_t count, std::chrono::milliseconds realTimeout) const;
  // The tick of the system's clock from which the time-out of the device
  // port's current (or last) write runs: when the write began, or when the
  // device last took (a local device: acknowledged) some of its bytes. A
  // device that does not read may still take a little now and then, as the
  // connection's buffers grow. 0 before the port's first write.
  ULONGLONG WriteTimeoutStart(std::u16string_view name) const;
  // Bytes that ending connections read and dropped, over all ports; counted
  // as they are read, and answered while a connection is being ended.
  uint64_t DrainedBytes() const;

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
  size_t writeWaits_ = 0;
  // Not under mutex_, which an ending connection holds while it reads.
  std::atomic<uint64_t> drained_{0};
  mutable std::condition_variable changed_;

  friend struct PortMonitorEntries;
};

}  // namespace kphost
