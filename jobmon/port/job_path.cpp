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

}  // namespace

BOOL StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  ReadMyPortMode(*port);
  if (!AcquirePortLock(*port, kPortLockWaitMs)) return Fail(ERROR_BUSY);
  if (pPrinterName && *pPrinterName &&
      (!port->printerName || std::u16string_view(port->printerName.get()) != std::u16string_view(pPrinterName))) {
    HeapWideText copy = CopyWideText(pPrinterName);
    if (!copy) {
      ReleasePortLock(*port);
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    port->printerName = std::move(copy);
  }
  port->jobId = JobId;
  port->docInfoLevel = Level;
  if (!PortStartDoc(*port, pPrinterName, JobId, Level, pDocInfo)) {
    const DWORD error = GetLastError();
    ReleasePortLock(*port);
    return Fail(error);
  }
  port->state |= kStateJobActive | kStateDocOpen;
  port->docInProgress = TRUE;
  return TRUE;
}

BOOL WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port || !pcbWritten) return Fail(ERROR_INVALID_PARAMETER);
  *pcbWritten = 0;
  if (!(port->state & kStateDocOpen)) return Fail(ERROR_INVALID_HANDLE);
  return PortWrite(*port, pBuffer, cbBuf, pcbWritten);
}

BOOL EndDocPort(HANDLE hPort) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  if (!(port->state & kStateDocOpen)) return Fail(ERROR_INVALID_HANDLE);
  const BOOL ok = PortEndDoc(*port);
  const DWORD error = GetLastError();
  if (ok) port->state &= ~kStateDocOpen;
  port->state &= ~kStateJobActive;
  port->docInProgress = FALSE;
  port->lastEndDocTick = GetTickCount();
  ReleasePortLock(*port);
  SetLastError(error);
  return ok;
}

}  // namespace jobmon
