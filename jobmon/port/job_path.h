// The job path: StartDocPort, WritePort and EndDocPort.
//
// A job on a bidirectional port whose device is recognised and whose
// printer node has the status manager bound takes the job path of a
// bidirectional device: the first WritePort scans the job's first buffer
// and writes the PJL header in front of it, EndDocPort writes the trailer.
// Every other job takes the plain path: its bytes pass to the port monitor
// unchanged. Bytes the device does not take from the monitor's own writes
// (header, trailer) wait as pending output and are sent before anything
// else. A busy or silent device makes WritePort answer TRUE with nothing
// written, after a wait, so that the spooler offers the data again.
//
// Locks: the port lock (30,000 ms) around the use of the port monitor,
// released before every wait of 1,000 ms or more. A lock wait that runs out
// fails that call and leaves the port alone: WritePort answers TRUE with
// nothing written and last error 0; StartDocPort (other than on a USB port,
// which waits again) and EndDocPort answer FALSE with ERROR_BUSY.
//
// EndDocPort also gives up with ERROR_BUSY when, after a wait with the lock
// released (for a deleted job's end, for room in the device), it cannot
// take the lock back within 30,000 ms. The job then stays open as it was:
// what the device took stays written, the bytes it has not taken stay
// pending, the trailer is not written twice, and the job is still listed
// and active. The next EndDocPort goes on with it (ClosePort ends it).
#pragma once

#include "compat/win_types.h"

namespace jobmon {

struct PortContext;

// Binds the job to the port and the printer: ERROR_BUSY while a document is
// in progress or a job active; the port monitor's error when its
// StartDocPort fails, except on a USB port (the document is then opened at
// the first WritePort). A level other than 1 without a document name is a
// pseudo document: TRUE, and its EndDocPort does nothing else.
BOOL StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
// Passes the data on; see above. The WritePort that writes the header of a
// job that begins with the UEL reports 9 bytes written: the job's own UEL is
// not sent. A job the spooler deletes has its data reported written and
// dropped. FALSE only for a write that fails with WSAECONNRESET or
// ERROR_PRINT_CANCELLED (or a plain-path failure of the port monitor).
BOOL WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
// Writes the trailer, closes the document and tells the spooler the job
// left (JOB_CONTROL_LAST_PAGE_EJECTED). A job being deleted resets the
// device through the control path and waits for the job-ended flag.
// FALSE with ERROR_BUSY when the port lock could not be had (see above).
BOOL EndDocPort(HANDLE hPort);

// Writes `length` bytes of `data` (may be null with 0) after the pending
// output: up to 50 attempts one second apart until some bytes are taken;
// what is left of the new data is appended to the pending output (all of it
// when none was taken and `keep` is set). Opens the monitor's own document
// for the call when none is open. FALSE with the error of the last attempt
// when nothing could be written. The caller holds the port lock.
BOOL WritePendingAware(PortContext& port, const BYTE* data, DWORD length, DWORD* written, bool keep);

}  // namespace jobmon
