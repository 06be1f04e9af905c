// GetPrinterDataFromPort: the monitor's query entry.
//
// A value name (control code 0) is a named value (named_values.h): always
// FALSE, the last error tells the answer.
//
// A control code is a device I/O control of the port. Every code but two is
// passed to the port monitor with all arguments, under the port lock and
// the per-port critical section, and its answer returned. The job-cancel
// code 7 and IOCTL_PAR_SET_INFORMATION (printer reset) are the monitor's
// own: an active job with a spooler record gets JobStatus bit 0x4 and the
// port the canceled state; a PostScript job gets its trailer with the
// Ctrl-D byte in front ("\x04", UEL, "@PJL EOJ NAME=\"<JCID>\"", CR LF,
// UEL; NAME only on a bidirectional port); the port's jobs end as
// canceled. The answer is then FALSE with last error 0. Before that, code 7
// on a USB port whose last write failed (not as ERROR_CANCELLED) writes the
// last 80 bytes of the job again, every 4,000 ms, while the device answers
// (at most kUsbTailRetryLimitMs; when the port lock cannot be had back
// after such a wait: FALSE, ERROR_BUSY, the job not ended). A reset whose
// input begins with the byte 1 on a USB port makes the next device-ID poll
// take three attempts.
// Code 7 during a job waits 1,000 ms before it returns.
//
// IOCTL_PAR_QUERY_DEVICE_ID in memory-flow mode while the device takes
// data: TRUE with *returned 1, the port monitor is not asked; otherwise in
// memory-flow mode it waits 200 ms first.
//
// When no document is open at the port monitor, the monitor's own is
// opened for the control and kept open. Null port: FALSE,
// ERROR_INVALID_PARAMETER. A port lock that cannot be had within 30,000 ms:
// FALSE, ERROR_BUSY, nothing done. No GetPrinterDataFromPort in the port
// monitor, or the document cannot be opened: FALSE.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

// The job-cancel control code.
constexpr DWORD kControlJobCancel = 7;
// Waits of the control path.
constexpr DWORD kCancelJobWaitMs = 1000;
constexpr DWORD kUsbTailRetryWaitMs = 4000;
constexpr DWORD kUsbTailStatusClearMs = 60000;
constexpr DWORD kUsbTailRetryLimitMs = 300000;
constexpr DWORD kMemoryFlowDeviceIdWaitMs = 200;

BOOL GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer, DWORD cbInBuffer,
                            LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned);

}  // namespace jobmon
