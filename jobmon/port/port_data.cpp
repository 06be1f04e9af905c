/*
 * Answers data queries on a port, either from named values or by running a device control. A
 * control first takes the port lock, makes sure a document is open at the port monitor, and then
 * either goes to that monitor or, for the two cancelling codes, ends the job here. The per-port
 * critical section is taken inside the port lock, only around the device call or the cancel. Error
 * codes are saved before the locks are released, since those calls may change the last error.
 */
#include "jobmon/port/port_data.h"

#include <cstring>

#include "compat/monitor.h"
#include "compat/spooler.h"
#include "compat/timeapi.h"
#include "jobmon/pjl/job_pjl.h"
#include "jobmon/port/job_path.h"
#include "jobmon/port/port_context.h"
#include "jobmon/port/port_io.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/named_values.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {
namespace {

constexpr size_t kTrailerSize = 256;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}


// True when the spooler still has a record of the port's job.
bool JobRecordExists(PortContext& port) {
  HANDLE own = nullptr;
  // A handle kept by the current node is only borrowed; one opened here goes into `own` and is
  // closed again below.
  HANDLE h = port.currentNode ? NodePrinterHandle(*port.currentNode) : nullptr;
  if (!h && port.printerName) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (OpenPrinterW(port.printerName.get(), &own, &defaults)) h = own;
  }
  DWORD needed = 0;
  // The zero-size buffer makes this a pure size query: an existing job needs at least the fixed
  // structure's size, while `needed` stays 0 when no handle was found.
  if (h) GetJobW(h, port.job.id, 1, nullptr, 0, &needed);
  if (own) ClosePrinter(own);
  return needed >= sizeof(JOB_INFO_1W);
}

// A USB device whose last job write failed gets the job's last bytes again
// while it answers, so that a device waiting in the middle of the job
// reaches the point where it can take the cancel. The port lock is released
// for each wait; false when it could not be had back (the caller then no
// longer holds it).
bool RewriteTailWhileStuck(PortContext& port) {
  const DWORD start = GetTickCount();
  bool statusCleared = false;
  while (port.job.output.writeFailed && port.job.output.lastWriteError != ERROR_CANCELLED && !port.device.state.Has(kDeviceSilent)) {
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 gives 512
    // ms. With 4,000 ms per wait, the stopped bit is cleared at about the sixteenth check at the
    // latest, and the 300,000 ms limit allows about 75 rewrites at most.
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= kUsbTailRetryLimitMs) break;
    if (!statusCleared && elapsed >= kUsbTailStatusClearMs) {
      UpdateJobStatusBits(port, kJobStatusStopped, false);
      statusCleared = true;
    }
    ReleasePortLock(port);
    Sleep(kUsbTailRetryWaitMs);
    if (!AcquirePortLock(port, kPortLockWaitMs)) return false;
    PollDeviceId(port);
    if (port.device.state.Has(kDeviceSilent)) break;
    DWORD written = 0;
    // The result is not tested here, because the loop condition looks at writeFailed again.
    PortWrite(port, port.job.output.lastBytesSent, kTailBytes, &written);
  }
  return true;
}

// Code 7 or a reset: the monitor ends the job itself.
void CancelJob(PortContext& port) {
  if (JobActive(port) && port.job.framing.isPostScript) {
    // Has to be set before the trailer is built, since WriteJobPjlTrailer takes this framing as
    // input.
    port.job.framing.ctrlDBeforeTrailer = TRUE;
    JobPjlOptions options;
    options.jobLine = 1;
    options.name = (port.endpoint.kind & kKindBidi) ? 1 : 0;
    std::memcpy(options.nameText, port.job.framing.jcid, sizeof port.job.framing.jcid);
    if (port.jobTail) std::memcpy(port.jobTail->sentJcid, port.job.framing.jcid, sizeof port.job.framing.jcid);
    char trailer[kTrailerSize];
    const size_t length = WriteJobPjlTrailer(trailer, sizeof trailer, options, port.endpoint, port.job.framing);
    DWORD written = 0;
    WritePendingAware(port, reinterpret_cast<const BYTE*>(trailer), static_cast<DWORD>(length), &written, true);
  }
  EndJobBookkeeping(port, true);
}

BOOL ControlCode(PortContext& port, DWORD code, LPWSTR valueName, LPWSTR in, DWORD inSize, LPWSTR out,
                 DWORD outSize, LPDWORD returned) {
  if (!AcquirePortLock(port, kPortLockWaitMs)) return Fail(ERROR_BUSY);
  if (!port.monitor.table.pfnGetPrinterDataFromPort) {
    ReleasePortLock(port);
    return Fail(ERROR_NOT_SUPPORTED);
  }
  const bool cancel = code == kControlJobCancel || code == IOCTL_PAR_SET_INFORMATION;
  // Taken before CancelJob ends the job, because the wait near the end still needs to know.
  const bool jobWasActive = JobActive(port);
  if (cancel) {
    if (jobWasActive && JobRecordExists(port)) UpdateJobStatusBits(port, kJobStatusStopped, true);
    port.job.state.Set(kJobCanceled);
  }
  if (!port.state.Has(kPortDocOpen)) {
    if (!PortStartStatusDoc(port)) {
      const DWORD error = GetLastError();
      ReleasePortLock(port);
      return Fail(error);
    }
    port.state.Set(kPortDocOpen);
  }
  // On false the port lock is no longer held, so this return must not release it.
  if (code == kControlJobCancel && IsUsb(port) && !RewriteTailWhileStuck(port)) return Fail(ERROR_BUSY);

  BOOL result = FALSE;
  DWORD error = ERROR_SUCCESS;
  if (code == IOCTL_PAR_QUERY_DEVICE_ID && MemoryFlow(port) && port.device.takeData) {
    if (returned) *returned = 1;
    ReleasePortLock(port);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (code == IOCTL_PAR_QUERY_DEVICE_ID && MemoryFlow(port)) Sleep(kMemoryFlowDeviceIdWaitMs);

  EnterPortLock(&port);
  if (cancel) {
    CancelJob(port);
  } else {
    result = port.monitor.table.pfnGetPrinterDataFromPort(port.monitor.port, code, valueName, in, inSize, out,
                                                         outSize, returned);
    error = GetLastError();
  }
  if (code == IOCTL_PAR_SET_INFORMATION && IsUsb(port) && in && inSize >= 1 &&
      *reinterpret_cast<const BYTE*>(in) == 1)
    port.device.usbResetMark = TRUE;
  LeavePortLock(&port);

  // The port lock stays held during this wait, so other users of the port are held back too, while
  // the critical section has already been left.
  if (code == kControlJobCancel && jobWasActive) Sleep(kCancelJobWaitMs);
  ReleasePortLock(port);
  SetLastError(error);
  return result;
}

}  // namespace

BOOL GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer, DWORD cbInBuffer,
                            LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  // Code 0 is the only one that needs a value name; for other codes the pointer may be null and is
  // handed on as it is.
  if (ControlID == 0) {
    if (!pValueName) return Fail(ERROR_INVALID_PARAMETER);
    return AnswerNamedValue(*port, pValueName, reinterpret_cast<LPBYTE>(lpOutBuffer), cbOutBuffer, lpcbReturned);
  }
  return ControlCode(*port, ControlID, pValueName, lpInBuffer, cbInBuffer, lpOutBuffer, cbOutBuffer, lpcbReturned);
}

}  // namespace jobmon
