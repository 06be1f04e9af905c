// The job path: StartDocPort, WritePort and EndDocPort. What is built is the
// pass-through of a job to the port monitor, each call under the port lock;
// PJL framing, the job list, pending output, the waits for the device and
// the end-of-job bookkeeping come with the job path proper.
//
// A wait for the port lock that runs out (30,000 ms) fails that call and
// leaves the port alone: WritePort answers TRUE with nothing written and
// last error 0 (the spooler offers the data again); StartDocPort and
// EndDocPort answer FALSE with ERROR_BUSY.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

// Takes over a new printer name, reads MyPortMode and opens the job's
// document at the port monitor. ERROR_BUSY when a job is already active;
// the port monitor's error when its StartDocPort fails;
// ERROR_INVALID_PARAMETER for a null port.
BOOL StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
// Passes the data to the port monitor (PortWrite). A port without an open
// document fails with ERROR_INVALID_HANDLE.
BOOL WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
// Closes the job's document at the port monitor and ends the job.
BOOL EndDocPort(HANDLE hPort);

}  // namespace jobmon
