#include "jobmon/port/job_path.h"

#include "compat/timeapi.h"
#include "jobmon/port/port_context.h"
#include "jobmon/port/port_io.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The port lock for one call; released at the end of the scope.
class PortLockScope {
 public:
  explicit PortLockScope(PortContext& port) : port_(port), held_(AcquirePortLock(port, kPortLockWaitMs)) {}
  ~PortLockScope() {
    if (held_) ReleasePortLock(port_);
  }
  PortLockScope(const PortLockScope&) = delete;
  PortLockScope& operator=(const PortLockScope&) = delete;
  bool held() const { return held_; }

 private:
  PortContext& port_;
  bool held_;
};

}  // namespace

BOOL StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  if (pPrinterName && *pPrinterName &&
      (!port->printerName || std::u16string_view(port->printerName.get()) != std::u16string_view(pPrinterName))) {
    HeapWideText copy = CopyWideText(pPrinterName);
    if (!copy) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    port->printerName = std::move(copy);
  }
  PortLockScope lock(*port);
  if (!lock.held()) return Fail(ERROR_BUSY);
  if (port->state & kStateJobActive) return Fail(ERROR_BUSY);
  port->state |= kStateJobActive;
  ReadMyPortMode(*port);
  // A document that status traffic left open is closed first.
  if (port->state & kStateDocOpen) {
    if (PortEndDoc(*port)) port->state &= ~kStateDocOpen;
  }
  port->jobId = JobId;
  port->docInfoLevel = Level;
  if (!PortStartDoc(*port, pPrinterName, JobId, Level, pDocInfo)) {
    const DWORD error = GetLastError();
    port->state &= ~kStateJobActive;
    return Fail(error);
  }
  port->state |= kStateDocOpen;
  port->docInProgress = TRUE;
  return TRUE;
}

BOOL WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port || !pcbWritten) return Fail(ERROR_INVALID_PARAMETER);
  *pcbWritten = 0;
  PortLockScope lock(*port);
  if (!lock.held()) {
    SetLastError(0);
    return TRUE;
  }
  if (!(port->state & kStateDocOpen)) return Fail(ERROR_INVALID_HANDLE);
  return PortWrite(*port, pBuffer, cbBuf, pcbWritten);
}

BOOL EndDocPort(HANDLE hPort) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  PortLockScope lock(*port);
  if (!lock.held()) return Fail(ERROR_BUSY);
  BOOL ok = TRUE;
  DWORD error = 0;
  if (port->state & kStateDocOpen) {
    ok = PortEndDoc(*port);
    error = GetLastError();
    if (ok) port->state &= ~kStateDocOpen;
  }
  port->lastEndDocTick = GetTickCount();
  port->state &= ~kStateJobActive;
  port->docInProgress = FALSE;
  SetLastError(error);
  return ok;
}

}  // namespace jobmon
