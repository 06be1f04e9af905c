// PortChannel: what the status code needs of the port monitor's port below
// the language monitor. port/port_context.h implements it for every opened
// port (port/port_io.h); the status code reaches it through
// MonitoredPort::channel with the functions below. Each expects the port
// lock held by its caller where the port takes one.
#pragma once

#include "compat/win_types.h"
#include "jobmon/status/monitored_port.h"

namespace jobmon {

class PortChannel {
 public:
  // The port monitor's StartDocPort with the monitor's own document (job id
  // -1, level 3, "VOZIRU Doc"), with the port's time-outs.
  virtual BOOL StartStatusDoc() = 0;
  // The port monitor's EndDocPort (on a COM port followed by a 100 ms wait).
  virtual BOOL EndDoc() = 0;
  // The port monitor's ReadPort, once more when it gave no bytes; a USB
  // read that fails with ERROR_GEN_FAILURE and no bytes is an empty read.
  virtual BOOL Read(LPBYTE buffer, DWORD length, LPDWORD read) = 0;
  // The port monitor's short read time-outs (read interval 10, read
  // constant 100 ms).
  virtual void SetShortReadTimeouts() = 0;
  // `length` bytes after the pending output (see WritePendingAware in
  // port/job_path.h).
  virtual BOOL WriteAfterPending(const BYTE* data, DWORD length, DWORD* written, bool keep) = 0;
  // The device's IEEE 1284 device ID through the port monitor's
  // GetPrinterDataFromPort (IOCTL_PAR_QUERY_DEVICE_ID), into `id` of `size`
  // bytes; FALSE when the port monitor has no such entry or refuses.
  virtual BOOL QueryDeviceId(char* id, DWORD size, DWORD* got) = 0;

 protected:
  ~PortChannel() = default;
};

inline BOOL PortStartStatusDoc(MonitoredPort& port) { return port.channel->StartStatusDoc(); }
inline BOOL PortEndDoc(MonitoredPort& port) { return port.channel->EndDoc(); }
inline BOOL PortRead(MonitoredPort& port, LPBYTE buffer, DWORD length, LPDWORD read) {
  return port.channel->Read(buffer, length, read);
}
inline void SetShortReadTimeouts(MonitoredPort& port) { port.channel->SetShortReadTimeouts(); }
inline BOOL WritePendingAware(MonitoredPort& port, const BYTE* data, DWORD length, DWORD* written, bool keep) {
  return port.channel->WriteAfterPending(data, length, written, keep);
}

}  // namespace jobmon
