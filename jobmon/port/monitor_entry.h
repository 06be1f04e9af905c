// The entry points of the language monitor: InitializePrintMonitor2 and the
// MONITOR2 table it returns. Every entry returns a Win32 boolean with the
// last error set on failure.
#pragma once

#include "compat/monitor.h"
#include "compat/win_types.h"
#include "jobmon/device_services.h"

namespace jobmon {

// The table: cbSize 160 with OpenPortEx, StartDocPort, WritePort, ReadPort,
// EndDocPort, ClosePort, GetPrinterDataFromPort and Shutdown; every other
// entry is null.
const MONITOR2& MonitorTable();

// Keeps `init` (the spooler keeps it alive), reads the Windows version and
// sets the job-status mask, and stores the monitor handle (a heap block that
// holds the `init` pointer and `services`) through `phMonitor`. The ports
// opened through the handle reach their devices' services there
// (InitializePrintMonitor2 gives the devices' own). Null with
// ERROR_INVALID_PARAMETER when `init`, its hSpooler, hckRegistry or
// pMonitorReg, or `phMonitor` is null; null when the block cannot be had.
LPMONITOR2 InitializeMonitor(PMONITORINIT init, PHANDLE phMonitor, const DeviceServices& services = {});
// The MONITORINIT of a monitor handle; null for null.
PMONITORINIT MonitorInitOf(HANDLE hMonitor);

// Frees the monitor handle's block.
void Shutdown(HANDLE hMonitor);

// Opens `pPortName` for `pPrinterName` through the port monitor below
// (`pMonitor2`, whose port handle is `hMonitorPort`'s OpenPort answer). The
// port handle is the new PortContext; its endpoint takes the device services
// of `hMonitor` (the devices' own for a null handle). Failures: "NExx:" gives
// ERROR_INVALID_PRINT_MONITOR, a port already open ERROR_BUSY, a failing
// OpenPort of the port monitor its error; null arguments
// ERROR_INVALID_PARAMETER.
BOOL OpenPortEx(HANDLE hMonitor, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName, PHANDLE pHandle,
                LPMONITOR2 pMonitor2);
// ClosePort's wait for the port's poll thread to end: longer than a round of
// the thread can last (its pending output alone is tried 50 times a second
// apart, and it may wait 30,000 ms for the port lock), so that only a
// thread that hangs makes the wait run out.
constexpr DWORD kClosePollStopWaitMs = 120000;

// Closes the port: stops its poll thread, closes it at the port monitor and
// frees the context. TRUE, also for a handle that is no open port (nothing
// changes then); FALSE with ERROR_INVALID_PARAMETER for null. FALSE with
// ERROR_BUSY when the poll thread has not ended within kClosePollStopWaitMs:
// the port then stays open (its jobs already ended; the thread has been
// asked to stop) and a later ClosePort closes it.
BOOL ClosePort(HANDLE hPort);
// Reads the back channel. Unless a job's document is open at the port
// monitor, the port lock is taken (up to 30,000 ms) and the monitor's own
// document opened around the read and closed after it. Failures:
// ERROR_INVALID_PARAMETER for null, ERROR_BUSY when the port lock could not
// be had in time or the document could not be opened; else the port
// monitor's result.
BOOL ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead);

}  // namespace jobmon
