// The device address of a Standard TCP/IP port.
#pragma once

#include "compat/win_types.h"
#include "jobmon/heap.h"

namespace jobmon {

// On Windows Vista or later the port monitor's answer to XcvDataW
// "IPAddress" through a ",XcvPort <port>" handle; before, the port's
// "IPAddress" registry value, or its "HostName" when the address is empty.
// The text is in the ANSI code page; null when the port, the handle or the
// values are missing.
HeapText ReadPortAddress(LPCWSTR portName);

}  // namespace jobmon
