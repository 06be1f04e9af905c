/*
 * Passes a control-code query on an opened port to the port monitor's own entry and returns its
 * answer and last error.
 */
#include "jobmon/status/port_data.h"

#include "jobmon/port/port_context.h"

namespace jobmon {

BOOL GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer, DWORD cbInBuffer,
                            LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Refused before the lock is taken, with lpOutBuffer and lpcbReturned left untouched.
  if (pValueName || ControlID == 0 || !port->portMonitor.pfnGetPrinterDataFromPort) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  EnterPortLock(port);
  const BOOL ok = port->portMonitor.pfnGetPrinterDataFromPort(port->monitorPort, ControlID, nullptr, lpInBuffer,
                                                              cbInBuffer, lpOutBuffer, cbOutBuffer, lpcbReturned);
  // Saved before the unlock, which could overwrite the last error the caller reads on FALSE.
  const DWORD error = GetLastError();
  LeavePortLock(port);
  SetLastError(error);
  return ok;
}

}  // namespace jobmon
