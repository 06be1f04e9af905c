// Whether a printer belongs to this monitor.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

// True when the printer's driver name, or for a driver name that begins
// "KP " the rest after those three characters, is a sub key of the
// monitor's key that itself has a "Status Variables" sub key (names compare
// without regard to case). False when there is no such key or printer.
bool IsMonitorPrinter(LPCWSTR printerName);

}  // namespace jobmon
