// GetPrinterDataFromPort. Control codes are passed to the port monitor under
// the per-port critical section; the named values and the device
// configuration come with the named-value layer and are answered as unknown
// until then.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

// Named values (pValueName not null): FALSE with ERROR_NOT_SUPPORTED.
// Control codes: the port monitor's answer. ERROR_INVALID_PARAMETER for a
// null port.
BOOL GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer, DWORD cbInBuffer,
                            LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned);

}  // namespace jobmon
