// The job path: StartDocPort, WritePort and EndDocPort. What is built is the
// pass-through of a job to the port monitor under the port lock; PJL
// framing, the job list, pending output and the end-of-job bookkeeping come
// with the job path proper.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

// Reads MyPortMode, takes the port lock (30,000 ms; a wait that runs out
// fails with ERROR_BUSY and nothing is done), takes over a new printer
// name, and opens the job's document at the port monitor. On failure the
// lock is released and the port monitor's error returned. ERROR_INVALID_PARAMETER
// for a null port.
BOOL StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
// Passes the data to the port monitor (PortWrite). A port without an open
// job fails with ERROR_INVALID_HANDLE.
BOOL WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
// Closes the job's document at the port monitor and releases the port lock.
BOOL EndDocPort(HANDLE hPort);

}  // namespace jobmon
