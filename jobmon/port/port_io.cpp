/*
 * Forwards document, read, write and time-out calls to the port monitor's function table in the
 * port context, adding the waits, flags and error rules that the job code relies on. Starting,
 * writing, reading and ending fail with ERROR_INVALID_FUNCTION when the table lacks the entry; a
 * missing time-out entry is passed over silently. A write also consults and updates the device's
 * free-memory figures and the job's output flags, which live in the same context. The PortContext
 * members near the end give other code the same operations as methods.
 */
#include "jobmon/port/port_io.h"

#include "compat/monitor.h"
#include "compat/registry.h"
#include "compat/timeapi.h"
#include "jobmon/monitor_state.h"
#include "jobmon/port/job_path.h"
#include "jobmon/port/port_context.h"
#include "jobmon/registry_keys.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/printer_node.h"

namespace jobmon {
namespace {

constexpr DWORD kComSettleMs = 100;
constexpr DWORD kMemoryFlowWaitMs = 300;

void SetTimeouts(PortContext& port, const COMMTIMEOUTS& t) {
  if (!port.monitor.table.pfnSetPortTimeOuts) return;
  // The table entry takes a writable pointer, while callers pass temporaries by const reference,
  // so it gets a local copy.
  COMMTIMEOUTS copy = t;
  port.monitor.table.pfnSetPortTimeOuts(port.monitor.port, &copy, 0);
}

bool ManagerBound(const PortContext& port) { return NodeBound(port.currentNode); }

}  // namespace

BOOL PortStartDoc(PortContext& port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo) {
  if (!port.monitor.table.pfnStartDocPort) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (port.endpoint.kind & kKindCom) Sleep(kComSettleMs);
  const BOOL ok = port.monitor.table.pfnStartDocPort(port.monitor.port, printerName, jobId, level, docInfo);
  if (!ok) return FALSE;
  // Setting the time-outs can change the last error, so the value StartDocPort left is saved here
  // and put back afterwards.
  const DWORD error = GetLastError();
  // For USB, both read fields at their maximum make a read wait at most the 10 ms constant for its
  // first byte. The write multiplier 0 makes the limit 10,000 ms whatever the length.
  if (port.endpoint.kind & kKindUsb)
    SetTimeouts(port, COMMTIMEOUTS{0xFFFFFFFFu, 0xFFFFFFFFu, 10, 0, 10000});
  else
    SetShortReadTimeouts(port);
  SetLastError(error);
  return ok;
}

BOOL PortStartStatusDoc(PortContext& port) {
  // DOC_INFO_3W wants a writable string, so the constant is copied. The array has 11 units, ten
  // characters and the terminator, which the loop copies too.
  WCHAR name[sizeof kStatusDocName / sizeof(WCHAR)];
  for (size_t i = 0; i < sizeof kStatusDocName / sizeof(WCHAR); ++i) name[i] = kStatusDocName[i];
  DOC_INFO_3W doc{name, nullptr, nullptr, 0};
  return PortStartDoc(port, port.printerName.get(), kStatusJobId, 3, reinterpret_cast<LPBYTE>(&doc));
}

void SetShortReadTimeouts(PortContext& port) { SetTimeouts(port, COMMTIMEOUTS{10, 0, 100, 0, 0}); }

BOOL PortWrite(PortContext& port, LPBYTE data, DWORD length, LPDWORD written) {
  // Both fields are cleared on entry, so after a return they describe this write and not an
  // earlier one.
  port.job.output.lastWriteError = 0;
  port.job.output.writeFailed = FALSE;
  const bool memoryFlow = port.device.portMode & kPortModeMemoryFlow;
  if (memoryFlow) {
    const DWORD blockBytes = port.device.blockSizeKb * 1024;
    // Whole blocks only: with 64 KB blocks, 200,000 free bytes make 3 blocks, too few for the
    // threshold of 5 but enough for 2. A block size of 0 counts as no blocks, which avoids the
    // division and leads to the poll.
    const DWORD blocks = blockBytes ? port.device.freeBytes / blockBytes : 0;
    const DWORD threshold = ManagerBound(port) ? 2 : 5;
    if (blocks < threshold || port.device.freeBlocks < threshold) {
      port.device.takeData = FALSE;
      Sleep(kMemoryFlowWaitMs);
      PollDeviceId(port);
      // After the poll only freeBlocks decides; the byte figure is not tested again.
      if (port.device.freeBlocks < threshold) {
        if (written) *written = 0;
        port.job.output.writeFailed = TRUE;
        // Success with 0 bytes means the data was held back, and the caller has to offer it again.
        // lastWriteError stays 0 in this case.
        return TRUE;
      }
      port.device.takeData = TRUE;
    }
  }
  if (!port.monitor.table.pfnWritePort) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  const BOOL ok = port.monitor.table.pfnWritePort(port.monitor.port, data, length, written);
  // Taken at once, because the bookkeeping below may change the last error; it is also read after
  // a successful write.
  const DWORD error = GetLastError();
  if (!ok && (port.endpoint.kind & kKindUsb)) {
    port.job.output.writeFailed = TRUE;
    port.job.output.lastWriteError = error;
  }
  // This runs before the kJobActive test below, so that test sees the state the bookkeeping
  // leaves.
  if (!ok && IsXpOrLater() && error == ERROR_CANCELLED && port.job.state.Has(kJobActive) &&
      !port.device.state.Has(kDeviceSilent))
    EndJobBookkeeping(port, false);
  if (memoryFlow && port.job.state.Has(kJobActive)) {
    const DWORD n = written ? *written : 0;
    if (n > 0 || error == ERROR_TIMEOUT) port.device.takeData = TRUE;
    // The subtraction stops at 0, since the count is unsigned: 5,000 bytes written against 4,096
    // free leave 0 instead of wrapping round.
    if (!ManagerBound(port)) port.device.freeBytes = n < port.device.freeBytes ? port.device.freeBytes - n : 0;
  }
  SetLastError(error);
  return ok;
}

BOOL PortEndDoc(PortContext& port) {
  if (!port.monitor.table.pfnEndDocPort) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  const BOOL ok = port.monitor.table.pfnEndDocPort(port.monitor.port);
  if (port.endpoint.kind & kKindCom) {
    const DWORD error = GetLastError();
    Sleep(kComSettleMs);
    SetLastError(error);
  }
  return ok;
}

BOOL PortRead(PortContext& port, LPBYTE buffer, DWORD length, LPDWORD read) {
  if (!port.monitor.table.pfnReadPort || !read) {
    // The null count pointer is tested first, so a call with both faults reports
    // ERROR_INVALID_PARAMETER.
    SetLastError(!read ? ERROR_INVALID_PARAMETER : ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  *read = 0;
  BOOL ok = port.monitor.table.pfnReadPort(port.monitor.port, buffer, length, read);
  // The second result replaces the first, so a failed first read followed by a good one counts as
  // success.
  if (*read == 0) ok = port.monitor.table.pfnReadPort(port.monitor.port, buffer, length, read);
  // A USB port that has nothing to send fails with ERROR_GEN_FAILURE: that
  // is an empty read. No byte of the buffer was filled, so none is counted
  // (not the request rounded down to the 64-byte packet size).
  if (!ok && (port.endpoint.kind & kKindUsb) && IsXpOrLater() && GetLastError() == ERROR_GEN_FAILURE && *read == 0) {
    ok = TRUE;
  }
  return ok;
}

BOOL PortContext::StartStatusDoc() { return PortStartStatusDoc(*this); }

BOOL PortContext::EndDoc() { return PortEndDoc(*this); }

BOOL PortContext::Read(LPBYTE buffer, DWORD length, LPDWORD read) { return PortRead(*this, buffer, length, read); }

// The namespace is needed: inside the class the member of the same name hides the free function.
void PortContext::SetShortReadTimeouts() { jobmon::SetShortReadTimeouts(*this); }

BOOL PortContext::WriteAfterPending(const BYTE* data, DWORD length, DWORD* written, bool keep) {
  return WritePendingAware(*this, data, length, written, keep);
}

BOOL PortContext::QueryDeviceId(char* id, DWORD size, DWORD* got) {
  return monitor.table.pfnGetPrinterDataFromPort &&
         monitor.table.pfnGetPrinterDataFromPort(monitor.port, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0,
                                                 reinterpret_cast<LPWSTR>(id), size, got);
}

void ReadMyPortMode(PortContext& port) {
  DWORD value = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMonitorPrintersKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0, size = sizeof value;
    // A value of another type can still fit the buffer, such as a one-character REG_SZ with its
    // terminator, 4 bytes. Type and size are therefore checked, and a rejected read is reset to 0.
    if (RegQueryValueExW(key, kMyPortModeValue, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
      value = 0;
    RegCloseKey(key);
  }
  if (value != 0)
    port.device.portMode = value;
  else if (port.device.portMode == 0)
    port.device.portMode = 1;
}

}  // namespace jobmon
