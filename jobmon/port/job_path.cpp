#include "jobmon/port/job_path.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "compat/kernel.h"
#include "compat/monitor.h"
#include "compat/spooler.h"
#include "compat/timeapi.h"
#include "compat/winsock_errors.h"
#include "jobmon/job_id.h"
#include "jobmon/monitor_state.h"
#include "jobmon/pjl/job_pjl.h"
#include "jobmon/pjl/job_stream_scan.h"
#include "jobmon/port/port_context.h"
#include "jobmon/port/port_io.h"
#include "jobmon/status/back_channel_drain.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/job_tracking.h"
#include "jobmon/status/poll_threads.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

constexpr DWORD kPendingAttempts = 50;
constexpr DWORD kPendingRetryMs = 1000;
constexpr DWORD kAnsweredAgainWaitMs = 2000;
constexpr DWORD kBlockedWaitMs = 1000;
constexpr DWORD kUsbStartDocWaitMs = 4000;
constexpr DWORD kSilentFirstWaitMs = 4000;
constexpr DWORD kSilentSecondWaitMs = 10000;
constexpr DWORD kTimeoutWaitMs = 1000;
constexpr DWORD kOneByteRepollMs = 20000;
constexpr DWORD kResetSettleMs = 1000;
constexpr DWORD kDeleteWaitStepMs = 4000;
// Nothing in this build ends a deleted job but the device going silent or
// the job-ended flag; the wait for them is bounded.
constexpr DWORD kDeleteWaitLimitMs = 120000;
constexpr DWORD kMemoryWaitStepMs = 3000;
constexpr DWORD kMemoryWaitLimitMs = 60000;
constexpr DWORD kPendingDiscardMs = 60000;
constexpr DWORD kTailWindow = 4096;
constexpr DWORD kMemoryChunk = 4096;
constexpr LONG kOwedNeverStarted = 255;
constexpr size_t kTrailerSize = 256;
constexpr DWORD kDuplicateSameAccess = 0x2;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}


// The spooler's printer name for the port, taken over under the per-port
// critical section (its callers hold the port lock, or have no right to the
// port and need none: a pseudo document).
void TakePrinterName(PortContext& port, LPWSTR name) {
  if (!name || !*name) return;
  PortSection section(port);
  if (port.printerName && std::u16string_view(port.printerName.get()) == std::u16string_view(name)) return;
  if (HeapWideText copy = CopyWideText(name)) port.printerName = std::move(copy);
}

// A heap copy of DOC_INFO_1W/2W (levels 1 and 2) with its strings after the
// record, so that the pointers stay good after the spooler's call.
HeapBuffer<BYTE> CopyDocInfo(DWORD level, const BYTE* info) {
  if (!info || (level != 1 && level != 2)) return nullptr;
  const auto* d = reinterpret_cast<const DOC_INFO_2W*>(info);
  LPCWSTR texts[3] = {d->pDocName, d->pOutputFile, d->pDatatype};
  size_t bytes = sizeof(DOC_INFO_2W);
  for (LPCWSTR t : texts)
    if (t) bytes += (WideLength(t) + 1) * sizeof(WCHAR);
  HeapBuffer<BYTE> copy(static_cast<BYTE*>(HeapZeroAlloc(bytes)));
  if (!copy) return nullptr;
  auto* out = reinterpret_cast<DOC_INFO_2W*>(copy.get());
  auto* at = reinterpret_cast<WCHAR*>(copy.get() + sizeof(DOC_INFO_2W));
  LPWSTR* fields[3] = {&out->pDocName, &out->pOutputFile, &out->pDatatype};
  for (int i = 0; i < 3; ++i) {
    if (!texts[i]) continue;
    const size_t n = WideLength(texts[i]) + 1;
    std::memcpy(at, texts[i], n * sizeof(WCHAR));
    *fields[i] = at;
    at += n;
  }
  if (level == 2) {
    out->dwMode = d->dwMode;
    out->JobId = d->JobId;
  }
  return copy;
}

// The spooler's status of the port's job; false when there is no record.
bool ReadJobStatus(PortContext& port, DWORD* status) {
  PrinterNode* node = port.currentNode;
  HANDLE own = nullptr;
  HANDLE h = node ? NodePrinterHandle(*node) : nullptr;
  if (!h && port.printerName) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (OpenPrinterW(port.printerName.get(), &own, &defaults)) h = own;
  }
  bool found = false;
  if (h) {
    DWORD needed = 0;
    if (!GetJobW(h, port.job.id, 1, nullptr, 0, &needed) && needed == 0 && node) {
      h = NodePrinterHandle(*node, true);  // once more through a new handle
      if (h) GetJobW(h, port.job.id, 1, nullptr, 0, &needed);
    }
    if (h && needed >= sizeof(JOB_INFO_1W)) {
      std::vector<BYTE> buf(needed);
      if (GetJobW(h, port.job.id, 1, buf.data(), needed, &needed)) {
        *status = reinterpret_cast<const JOB_INFO_1W*>(buf.data())->Status;
        found = true;
      }
    }
  }
  if (own) ClosePrinter(own);
  return found;
}

// "PrintingPriority" of the monitor's key through the spooler's registry
// functions; false when there is none.
bool ReadPrintingPriority(int* priority) {
  const MONITORINIT* init = Monitor().init;
  if (!init || !init->pMonitorReg || !init->hckRegistry) return false;
  const MONITORREG& reg = *init->pMonitorReg;
  if (!reg.fpOpenKey || !reg.fpQueryValue || !reg.fpCloseKey) return false;
  HANDLE key = nullptr;
  if (reg.fpOpenKey(init->hckRegistry, u"", KEY_READ, &key, init->hSpooler) != ERROR_SUCCESS) return false;
  DWORD type = 0, value = 0, size = sizeof value;
  const bool ok = reg.fpQueryValue(key, u"PrintingPriority", &type, reinterpret_cast<PBYTE>(&value), &size,
                                   init->hSpooler) == ERROR_SUCCESS &&
                  type == REG_DWORD && size == sizeof value;
  reg.fpCloseKey(key, init->hSpooler);
  if (ok) *priority = static_cast<int>(static_cast<LONG>(value));
  return ok;
}

void RestorePriority(PortContext& port) {
  if (!port.document.priorityThread) return;
  SetThreadPriority(port.document.priorityThread, port.document.savedPriority);
  CloseHandle(port.document.priorityThread);
  port.document.priorityThread = nullptr;
}

void ResetPerJobState(PortContext& port) {
  ResetJobStreamScan(port.job.framing);
  port.job.awaitingDeviceEnd = FALSE;
  port.job.trailerWritten = FALSE;
  port.job.dataWritten = FALSE;
  port.job.output.usbPartial = FALSE;
  port.job.output.usbNextByte = 0;
  port.job.output.usbRemaining = 0;
  port.job.framing.ctrlDBeforeTrailer = FALSE;
  port.job.ended = FALSE;
  port.job.framing.isPostScript = FALSE;
}

// Whether the job path of a bidirectional device applies now.
bool BidiPathApplies(PortContext& port) {
  if (!(port.endpoint.kind & kKindBidi) || !port.device.state.Has(kDeviceRecognised)) return false;
  if (IsTcp(port) && !port.job.deviceAnsweredAtStart) return false;
  DWORD words[3];
  if (GetPrinterStatus(port, words) && (words[0] & kPrinterStatusNoStatus)) return false;
  return NodeBound(port.currentNode);
}

void KeepTail(PortContext& port, const BYTE* data, DWORD length) {
  const DWORD window = std::min(length, kTailWindow);
  const DWORD n = std::min(window, kTailBytes);
  std::memset(port.job.output.lastBytesSent, 0, sizeof port.job.output.lastBytesSent);
  if (data && n) std::memcpy(port.job.output.lastBytesSent, data + window - n, n);
}

// Sends what is pending, as long as the device takes some of it; true when
// nothing is left. The caller holds the port lock and has a document open.
bool FlushPendingOnce(PortContext& port) {
  while (port.job.output.length) {
    DWORD taken = 0;
    PortWrite(port, port.job.output.bytes.get(), port.job.output.length, &taken);
    if (taken >= port.job.output.length) {
      port.job.output.bytes.reset();
      port.job.output.length = 0;
      return true;
    }
    if (!taken) return false;
    DropFront(port.job.output.bytes, port.job.output.length, taken);
  }
  return true;
}

// The job's data after the pending output; `written` counts only the
// caller's bytes. FALSE only for WSAECONNRESET and ERROR_PRINT_CANCELLED.
BOOL WriteKeepingTail(PortContext& port, BYTE* data, DWORD length, DWORD* written) {
  *written = 0;
  if (!FlushPendingOnce(port)) return TRUE;
  DWORD n = 0;
  const BOOL ok = PortWrite(port, data, length, &n);
  const DWORD error = ok ? 0 : GetLastError();
  *written = std::min(n, length);
  if (!ok && (error == static_cast<DWORD>(WSAECONNRESET) || error == ERROR_PRINT_CANCELLED)) {
    port.job.output.lastWriteError = error;
    SetLastError(error);
    return FALSE;
  }
  if (!ok && error == ERROR_TIMEOUT) port.job.output.lastWriteError = error;
  KeepTail(port, data, length);
  return TRUE;
}

// Memory-flow mode: what the device took is no longer free in it.
void TakeFromFreeBytes(PortContext& port, DWORD taken) {
  port.device.freeBytes = taken < port.device.freeBytes ? port.device.freeBytes - taken : 0;
}

BOOL WriteCountingMemory(PortContext& port, BYTE* data, DWORD length, DWORD* written) {
  *written = 0;
  if (!FlushPendingOnce(port)) return TRUE;
  DWORD n = 0;
  const BOOL ok = PortWrite(port, data, std::min(length, kMemoryChunk), &n);
  if (!ok && GetLastError() == ERROR_TIMEOUT) port.job.output.lastWriteError = ERROR_TIMEOUT;
  *written = n;
  KeepTail(port, data, length);
  TakeFromFreeBytes(port, n);
  return TRUE;
}

// Releases the port lock for `ms`, then takes it back (up to
// kPortLockWaitMs). False when it could not be had: the caller then no
// longer holds it.
bool WaitUnlocked(PortContext& port, DWORD ms) {
  ReleasePortLock(port);
  Sleep(ms);
  return AcquirePortLock(port, kPortLockWaitMs);
}

void DropPending(PortContext& port) {
  port.job.output.bytes.reset();
  port.job.output.length = 0;
}

// JOB_CONTROL_LAST_PAGE_EJECTED for `jobId`. The spooler finishes a job of a
// port with a language monitor once both monitors have ended it: the port
// monitor from its EndDocPort, this monitor once the device is done with
// it. A job whose document the port monitor never had (it could not be
// opened, or the job never started) gets no end from the port monitor, so
// this monitor sends its notification a second time in its place.
void SendJobEnds(PortContext& port, DWORD jobId, int count) {
  for (int i = 0; i < count; ++i) SendJobControl(port, jobId, JOB_CONTROL_LAST_PAGE_EJECTED);
}

// ---------------------------------------------------------- StartDocPort

// A level other than 1 without a document name.
bool IsPseudoDocument(DWORD level, const BYTE* docInfo) {
  const auto* doc = reinterpret_cast<const DOC_INFO_1W*>(docInfo);
  return level != 1 && (!doc || !doc->pDocName);
}

// The port lock for StartDocPort: a USB port waits again and again, any
// other port once.
bool AcquireLockForStart(PortContext& port) {
  if (!IsUsb(port)) return AcquirePortLock(port, kPortLockWaitMs);
  while (!AcquirePortLock(port, kPortLockWaitMs)) {
  }
  return true;
}

// The port takes the job: not while one is active; the monitor's own
// document is closed and an extended-status thread that a job event
// started is stopped (the lock released meanwhile). False (the job not
// taken, the lock no longer held) when a job is active or the lock is not
// had back.
bool TakePortForJob(PortContext& port) {
  if (port.job.state.Has(kJobActive)) {
    ReleasePortLock(port);
    return false;
  }
  port.job.state.Set(kJobActive);
  ReadMyPortMode(port);
  if (port.state.Has(kPortDocOpen) && PortEndDoc(port)) port.state.Clear(kPortDocOpen);
  if (!port.poll.extStartedByJobEvent) return true;
  ReleasePortLock(port);
  StopExtStatusThread(port);
  if (AcquireLockForStart(port)) return true;
  port.job.state.Clear(kJobActive);
  return false;
}

// The job's document at the port monitor. A USB port goes on without it
// (WritePort opens it); on any other port a refusal gives the job up with
// the port monitor's error as the last error (the lock released).
bool OpenJobDocument(PortContext& port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo) {
  if (PortStartDoc(port, printerName, jobId, level, docInfo)) {
    port.state.Set(kPortDocOpen);
    return true;
  }
  if (IsUsb(port)) return true;
  const DWORD error = GetLastError();
  port.job.state.Clear(kJobActive);
  ReleasePortLock(port);
  SetLastError(error);
  return false;
}

void BeginJob(PortContext& port, DWORD jobId, DWORD level, LPBYTE docInfo) {
  port.job.state.Clear(kJobHeaderWritten | kJobCanceled | kJobSpoolerDeletes | kJobCanceledOnDevice);
  {
    PortSection section(port);
    port.job.endNotificationsOwed = 0;
  }
  port.job.id = jobId;
  port.document.level = level;
  port.document.info = CopyDocInfo(level, docInfo);
  port.job.bidiPath = FALSE;
  ResetPerJobState(port);
}

// The job's JCID: a GUID one on a Standard TCP/IP port, a client one
// elsewhere; the job's node keeps it as its first identifier.
void MakeJobJcid(PortContext& port, DWORD jobId) {
  std::memset(port.job.framing.jcid, 0, sizeof port.job.framing.jcid);
  if (IsTcp(port))
    MakeGuidJobId(port.job.framing.jcid);
  else
    MakeClientJobId(port.job.framing.jcid);
  if (port.jobTail && port.jobTail->jobId == jobId)
    std::memcpy(port.jobTail->streamJcid, port.job.framing.jcid, sizeof port.job.framing.jcid);
}

// "PrintingPriority": the spooler's thread sends the job at that priority;
// its own priority comes back at EndDocPort.
void RaisePriority(PortContext& port) {
  int priority = 0;
  if (!ReadPrintingPriority(&priority)) return;
  RestorePriority(port);
  HANDLE self = GetCurrentThread();
  port.document.savedPriority = GetThreadPriority(self);
  if (DuplicateHandle(GetCurrentProcess(), self, GetCurrentProcess(), &port.document.priorityThread, 0, FALSE,
                      kDuplicateSameAccess))
    SetThreadPriority(port.document.priorityThread, priority);
  else
    port.document.priorityThread = nullptr;
}

// A bidirectional port: the device is polled and, when the job path of a
// bidirectional device applies, the job is prepared for its framing: header
// pending, the poll thread, the job's node, JCID and variables.
void PrepareBidiJob(PortContext& port, DWORD jobId) {
  port.job.deviceAnsweredAtStart = PollDeviceId(port);
  PortSection section(port);
  FindOrAddPrinterNode(port);
  if (!BidiPathApplies(port)) return;
  port.job.state.Set(kJobHeaderPending);
  if (!IsTcp(port) && !port.jobHead) DrainBackChannel(false, port);
  port.poll.jobRequest = TRUE;
  if (!port.poll.state.Has(kPollRunning)) StartPortPollThread(port);
  if (!port.jobHead) SetJobBit(port, true);
  if (port.currentNode) AppendJobNode(port, jobId);
  MakeJobJcid(port, jobId);
  FillSendingJobInfo(port, true);
  UpdateJobStatusBits(port, kJobStatusStarted, true);
  RaisePriority(port);
  port.job.bidiPath = TRUE;
  port.job.state.Clear(kJobEndHandled);
  if (!port.device.state.Has(kDeviceRecognised)) port.job.output.writeBlocked = 0;
}

// ------------------------------------------------------------- WritePort

// The plain path: the data as it comes, in the job's document.
BOOL WritePlain(PortContext& p, LPBYTE data, DWORD length, LPDWORD written) {
  if (!p.state.Has(kPortDocOpen)) {
    if (!PortStartDoc(p, p.printerName.get(), p.job.id, p.document.level, p.document.info.get())) {
      const DWORD error = GetLastError();
      ReleasePortLock(p);
      return Fail(error);
    }
    p.state.Set(kPortDocOpen);
  }
  const BOOL ok = PortWrite(p, data, length, written);
  const DWORD error = GetLastError();
  if (MemoryFlow(p) && p.job.state.Has(kJobActive)) p.device.takeData = TRUE;
  ReleasePortLock(p);
  SetLastError(error);
  return ok;
}

// The call ends with nothing more of the caller's data written: the lock
// released, `waitMs` waited, last error 0 so that the spooler offers the
// rest again. Always true (the call ends).
bool EndCall(PortContext& p, DWORD waitMs) {
  ReleasePortLock(p);
  if (waitMs) Sleep(waitMs);
  SetLastError(0);
  return true;
}

// On Windows XP or later, a USB port with a partial write left from the
// last call: a shorter buffer than the rest means the spooler cut the job,
// and its record tells whether it deletes it.
void NoteSpoolerDeletion(PortContext& p, DWORD length) {
  if (!IsXpOrLater() || !IsUsb(p) || !p.job.output.usbPartial) return;
  DWORD status = 0;
  if (length < p.job.output.usbRemaining && ReadJobStatus(p, &status) && (status & JOB_STATUS_DELETING))
    p.job.state.Set(kJobSpoolerDeletes);
  p.job.output.usbPartial = FALSE;
}

// A silent USB device: wait, look again, and let the spooler offer the data
// once more. The lock is not held afterwards.
BOOL WaitForSilentUsbDevice(PortContext& p) {
  if (WaitUnlocked(p, kSilentFirstWaitMs)) {
    PollDeviceId(p);
    ReleasePortLock(p);
    Sleep(kSilentSecondWaitMs);
  }
  SetLastError(0);
  return TRUE;
}

// A USB port whose port monitor refused the document at StartDocPort gets
// it now; false when it refuses again.
bool OpenUsbDocument(PortContext& p) {
  if (!IsUsb(p) || p.state.Has(kPortDocOpen)) return true;
  if (!PortStartDoc(p, p.printerName.get(), p.job.id, p.document.level, p.document.info.get())) return false;
  p.state.Set(kPortDocOpen);
  return true;
}

enum class HeaderWrite { kWritten, kPartlyTaken, kNotTaken };

// The PJL header for the port (Standard TCP/IP: the job line only when the
// stream named no JCID; other ports: status lines, job line and name),
// written before the data. Counted as written once the device took some of
// it (the rest is pending output); a header the device took nothing of is
// built again at the next call rather than lost.
HeaderWrite WriteHeader(PortContext& p) {
  JobPjlOptions options;
  if (IsTcp(p)) {
    options.jobLine = p.job.framing.jcidFound ? 0 : 1;
  } else {
    options.statusLines = 1;
    options.jobLine = 1;
    options.name = 1;
  }
  std::memcpy(options.nameText, p.job.framing.jcid, sizeof p.job.framing.jcid);
  char header[kPjlHeaderSize];
  const size_t length = WriteJobPjlHeader(header, options, p.endpoint);
  DWORD written = 0;
  const BOOL ok =
      WritePendingAware(p, reinterpret_cast<const BYTE*>(header), static_cast<DWORD>(length), &written, false);
  if (!ok && written != length) return HeaderWrite::kNotTaken;
  if (MemoryFlow(p) && p.job.state.Has(kJobActive)) p.device.takeData = TRUE;
  p.job.state.Clear(kJobEndHandled);
  p.job.state.Set(kJobHeaderWritten);
  p.job.output.lastOneByteWriteTick = (written == 1 && length > 1) ? GetTickCount() : kNoTick;
  return written < length ? HeaderWrite::kPartlyTaken : HeaderWrite::kWritten;
}

// The header carries its own UEL, so the job's is not sent. On a Standard
// TCP/IP port a job that names itself needs no header line, the header was
// empty, and the job keeps its UEL.
bool HeaderReplacesTheJobsUel(const PortContext& p, DWORD length) {
  const bool headerHadUel = !(IsTcp(p) && p.job.framing.jcidFound);
  return p.job.framing.startsWithUel && headerHadUel && p.job.state.Has(kJobHeaderWritten) && length >= kUelLength;
}

// While the header is pending: the device is polled (not within 20,000 ms
// of a one-byte write of a header written in part) and, once it is
// recognised, the header written. True when the call ends here (the lock
// released, `*written` set).
bool HeaderEndsTheCall(PortContext& p, DWORD length, LPDWORD written) {
  const bool wasSilent = p.device.state.Has(kDeviceSilent);
  const bool partOfHeader = p.job.state.Has(kJobHeaderWritten) && p.job.output.lastOneByteWriteTick != kNoTick;
  if (!partOfHeader || GetTickCount() - p.job.output.lastOneByteWriteTick >= kOneByteRepollMs) PollDeviceId(p);
  if (wasSilent && !p.device.state.Has(kDeviceSilent)) return EndCall(p, kAnsweredAgainWaitMs);
  if (p.device.state.Has(kDeviceRecognised)) {
    p.device.state.Clear(kDeviceRereadStatus);
    if (!p.job.state.Has(kJobHeaderWritten)) {
      const HeaderWrite header = WriteHeader(p);
      if (header == HeaderWrite::kNotTaken) return EndCall(p, p.job.output.writeBlocked == 1 ? kBlockedWaitMs : 0);
      if (header == HeaderWrite::kPartlyTaken) return EndCall(p, 0);
    }
  } else if (p.device.state.Has(kDeviceSilent)) {
    return EndCall(p, 0);
  }
  p.job.state.Clear(kJobHeaderPending);
  if (!HeaderReplacesTheJobsUel(p, length)) return false;
  *written = kUelLength;
  return EndCall(p, 0);
}

// A USB write that left bytes behind is remembered (its first unwritten
// byte and the rest's length) for the next call.
void NotePartialUsbWrite(PortContext& p, const BYTE* data, DWORD length, DWORD written) {
  if (!IsUsb(p)) return;
  p.job.output.usbPartial = written < length && data;
  if (!p.job.output.usbPartial) return;
  p.job.output.usbNextByte = data[written];
  p.job.output.usbRemaining = length - written;
}

// The job's data (reported written and dropped for a job the spooler
// deletes), then the lock released and the waits of a busy device.
BOOL WriteJobData(PortContext& p, LPBYTE data, DWORD length, LPDWORD written) {
  if (p.job.framing.language == kLanguagePclXl) p.job.output.policy &= ~kPendingPolicyInitial;
  BOOL ok = TRUE;
  DWORD error = 0;
  if (p.job.state.Has(kJobSpoolerDeletes)) {
    *written = length;
  } else if (MemoryFlow(p)) {
    ok = WriteCountingMemory(p, data, length, written);
  } else {
    ok = WriteKeepingTail(p, data, length, written);
    if (!ok) error = GetLastError();
  }
  p.job.docInProgress = TRUE;
  NotePartialUsbWrite(p, data, length, *written);
  const bool timedOut = ((MemoryFlow(p) && p.device.takeData) || IsUsb(p)) && p.job.output.lastWriteError == ERROR_TIMEOUT;
  const bool memoryFull = MemoryFlow(p) && p.job.output.writeFailed;
  ReleasePortLock(p);
  if (timedOut) Sleep(kTimeoutWaitMs);
  if (memoryFull) Sleep(kTimeoutWaitMs);
  if (!ok) return Fail(error);
  SetLastError(0);
  return TRUE;
}

// ------------------------------------------------------------ EndDocPort

// The plain path closes (or opens and closes) the job's document at the
// port monitor and tells the spooler the job left.
BOOL EndPlainJob(PortContext& p) {
  bool opened = true;
  if (p.state.Has(kPortDocOpen)) {
    p.state.Clear(kPortDocOpen);
    PortEndDoc(p);
  } else if (PortStartDoc(p, p.printerName.get(), p.job.id, p.document.level, p.document.info.get())) {
    PortEndDoc(p);
  } else {
    opened = false;
  }
  p.job.state.Clear(kJobActive);
  if (MemoryFlow(p)) {
    p.device.takeData = FALSE;
    p.device.portMode &= ~kPortModeMemoryFlow;
  }
  p.job.lastEndDocTick = GetTickCount();
  p.document.info.reset();
  ReleasePortLock(p);
  SendJobEnds(p, p.job.id, opened ? 1 : 2);
  p.job.docInProgress = FALSE;
  SetLastError(0);
  return TRUE;
}

// The printer reset of the control path (IOCTL_PAR_SET_INFORMATION with the
// byte 1), through the port monitor.
void SendPrinterReset(PortContext& p) {
  if (!p.monitor.table.pfnGetPrinterDataFromPort) return;
  BYTE reset = 1;
  DWORD returned = 0;
  PortSection section(p);
  p.monitor.table.pfnGetPrinterDataFromPort(p.monitor.port, IOCTL_PAR_SET_INFORMATION, nullptr,
                                          reinterpret_cast<LPWSTR>(&reset), 1, nullptr, 0, &returned);
}

// A job the spooler deletes: the device is reset and the call waits, the
// lock released in steps, until the device reports the job's end, stops
// answering, the poll thread stops, the port closes or kDeleteWaitLimitMs
// passed. False when the lock could not be had back.
bool ResetDeviceAndWaitForEnd(PortContext& p) {
  UpdateJobStatusBits(p, kJobStatusStopped, true);
  SendPrinterReset(p);
  if (!WaitUnlocked(p, kResetSettleMs)) return false;
  p.job.state.Set(kJobCanceledOnDevice | kJobCanceled);
  p.job.ended = FALSE;
  const bool pollWasRunning = p.poll.state.Has(kPollRunning);
  const DWORD start = GetTickCount();
  while (!p.job.ended && !p.device.state.Has(kDeviceSilent) && GetTickCount() - start < kDeleteWaitLimitMs) {
    // A timed wait on the close event, so that ClosePort ends it early.
    ReleasePortLock(p);
    const bool closing = WaitForSingleObject(p.closeEvent, kDeleteWaitStepMs) == WAIT_OBJECT_0;
    if (!AcquirePortLock(p, kPortLockWaitMs)) return false;
    if (closing || p.job.ended) break;
    if (pollWasRunning && !p.poll.state.Has(kPollRunning)) break;
    if (!pollWasRunning) PollDeviceId(p);
  }
  return true;
}

// A job whose end neither the device's replies nor the poll thread will
// report: no printer node, a port that is not bidirectional or is a network
// connection, no poll thread, no data, no header or an unknown device.
bool NoOneReportsTheEnd(const PortContext& p) {
  return !p.printerNodes || !(p.endpoint.kind & kKindBidi) || (p.endpoint.kind & kKindNetConnection) ||
         !p.poll.state.Has(kPollRunning) || !p.job.dataWritten || !p.job.state.Has(kJobHeaderWritten) ||
         !p.device.state.Has(kDeviceRecognised);
}

// The job's record at the spooler: a job being deleted resets the device
// and waits for its end; any other job whose end no one reports owes a
// notification. False when the lock could not be had back.
bool SettleJobRecord(PortContext& p) {
  p.job.state.Clear(kJobNoRecord);
  if (!p.state.Has(kPortDocOpen) && PortStartStatusDoc(p)) p.state.Set(kPortDocOpen);
  DWORD status = 0;
  if (ReadJobStatus(p, &status) && (status & JOB_STATUS_DELETING)) return ResetDeviceAndWaitForEnd(p);
  PortSection section(p);
  if (NoOneReportsTheEnd(p)) ++p.job.endNotificationsOwed;
  return true;
}

void WriteTrailer(PortContext& p) {
  if (!p.job.framing.jcid[0]) MakeClientJobId(p.job.framing.jcid);
  JobPjlOptions options;
  options.jobLine = 1;
  options.name = 1;
  std::memcpy(options.nameText, p.job.framing.jcid, sizeof p.job.framing.jcid);
  char trailer[kTrailerSize];
  const size_t length = WriteJobPjlTrailer(trailer, sizeof trailer, options, p.endpoint, p.job.framing);
  DWORD written = 0;
  WritePendingAware(p, reinterpret_cast<const BYTE*>(trailer), static_cast<DWORD>(length), &written, true);
}

// The PJL trailer, once per job: not for a canceled job, a job whose
// language is unknown without a header, or a silent device. A Standard
// TCP/IP job is ended over the network (job tracking): only its JCID is
// recorded in its node.
void SendTrailer(PortContext& p) {
  if (p.job.awaitingDeviceEnd || p.job.trailerWritten) return;
  if (MemoryFlow(p)) {
    p.device.takeData = FALSE;
    PollDeviceId(p);
    p.device.takeData = TRUE;
  }
  const bool canceled = p.job.state.Has(kJobCanceledOnDevice | kJobCanceled);
  const bool unknown = p.job.framing.language == kLanguageUnknown && !p.job.state.Has(kJobHeaderWritten);
  if (canceled || unknown || p.device.state.Has(kDeviceSilent)) return;
  if (!IsTcp(p)) WriteTrailer(p);
  if (p.jobTail) std::memcpy(p.jobTail->sentJcid, p.job.framing.jcid, sizeof p.job.framing.jcid);
  p.job.trailerWritten = TRUE;
}

// The job's document at the port monitor closes once the device has room
// again (memory-flow mode: polled every kMemoryWaitStepMs with the lock
// released, for at most kMemoryWaitLimitMs), after the pending output. False
// when the lock could not be had back.
bool CloseDocumentWhenDeviceHasRoom(PortContext& p) {
  if (IsTcp(p) || !p.state.Has(kPortDocOpen)) return true;
  PollDeviceId(p);
  const DWORD start = GetTickCount();
  while (MemoryFlow(p) && p.device.freeBlocks == 0 && !p.device.state.Has(kDeviceSilent) &&
         GetTickCount() - start < kMemoryWaitLimitMs) {
    if (!WaitUnlocked(p, kMemoryWaitStepMs)) return false;
    if (!PollDeviceId(p)) break;
  }
  FlushPendingOnce(p);
  if (PortEndDoc(p)) p.state.Clear(kPortDocOpen);
  return true;
}

// A job that wrote no data: its own node owes the notifications of a job
// that never started; every other listed job gets its two now.
void DropUnstartedJobs(PortContext& p) {
  PortSection section(p);
  while (JobNode* node = p.jobHead) {
    p.jobHead = node->next;
    if (node == p.jobTail)
      p.job.endNotificationsOwed = std::max(p.job.endNotificationsOwed, kOwedNeverStarted);
    else if (!(node->flags & kJobNodeEjected))
      SendJobEnds(p, node->jobId, 2);
    HeapObjectDeleter<JobNode>()(node);
  }
  p.jobTail = nullptr;
  SetJobBit(p, false);
}

// The job's variables and the job list at its end.
void EndJobInVariables(PortContext& p) {
  p.document.info.reset();
  if (!p.job.state.Has(kJobEndHandled)) FillSendingJobInfo(p, false);
  UpdateJobStatusBits(p, kJobStatusJobBits, false);
  const bool headerWritten = p.job.state.Has(kJobHeaderWritten);
  if (!headerWritten || !p.job.dataWritten) SetPrinterQueue(p, 0);
  if (!p.job.dataWritten) DropUnstartedJobs(p);
  if (IsTcp(p) || (headerWritten && !p.job.state.Has(kJobEndHandled))) return;
  if (!p.job.state.Has(kJobEndHandled)) EndJobBookkeeping(p, false);
  SetJobBit(p, false);
  p.job.state.Clear(kJobEndHandled);
  p.device.state.Set(kDeviceRereadStatus);
  if (headerWritten) return;
  PortSection section(p);
  FreeJobList(p);
}

// The port is free for the next job; the lock is released.
void FreePortAfterJob(PortContext& p) {
  p.job.output.policy = 0;
  p.job.bidiPath = FALSE;
  p.job.lastEndDocTick = GetTickCount();
  p.job.state.Clear(kJobActive);
  if (CountActiveJobs(p) == 0) p.device.takeData = FALSE;
  RestorePriority(p);
  ReleasePortLock(p);
  p.job.docInProgress = FALSE;
}

// Without a poll thread the pending output is retried here, one second
// apart, and dropped after kPendingDiscardMs; output the lock was never
// had for stays pending.
void RetryPendingOutput(PortContext& p) {
  if (p.poll.state.Has(kPollRunning) || !p.job.output.length) return;
  const DWORD start = GetTickCount();
  for (;;) {
    if (!AcquirePortLock(p, kPortLockWaitMs)) {
      if (GetTickCount() - start >= kPendingDiscardMs) return;
      continue;
    }
    if (p.job.output.length && GetTickCount() - start >= kPendingDiscardMs) DropPending(p);
    if (!p.job.output.length) break;
    DWORD written = 0;
    WritePendingAware(p, nullptr, 0, &written, true);
    const bool more = p.job.output.length != 0;
    ReleasePortLock(p);
    if (more) Sleep(kPendingRetryMs);
  }
  ReleasePortLock(p);
}

// A Standard TCP/IP job is ended over the network; a canceled one is ended
// here, its pending output dropped. The JobStatus bits of the job are
// cleared but the stopped bit, which tells the status tools the job was
// canceled.
void EndTcpJob(PortContext& p) {
  const bool canceled = p.job.state.Has(kJobCanceledOnDevice | kJobCanceled);
  if (canceled) {
    SetPrinterQueue(p, 0);
    EndJobBookkeeping(p, true);
  }
  p.job.state.Clear(kJobTcpEndInProgress);
  if (AcquirePortLock(p, kPortLockWaitMs)) {
    if (canceled) DropPending(p);
    if (p.state.Has(kPortDocOpen) && PortEndDoc(p)) p.state.Clear(kPortDocOpen);
    ReleasePortLock(p);
  }
  UpdateJobStatusBits(p, kJobStatusJobBitsButStopped, false);
}

// The notifications owed to the spooler: one, or two for a job that never
// started (see SendJobEnds).
void SendOwedJobEnds(PortContext& p) {
  PortSection section(p);
  const LONG owed = std::exchange(p.job.endNotificationsOwed, 0);
  const int count = owed <= 0 ? 0 : (owed < kOwedNeverStarted ? 1 : 2);
  SendJobEnds(p, p.job.id, count);
  if (count && p.jobTail) p.jobTail->flags |= kJobNodeEjected;
}

// The marks of the ended job; the device's end of it is now looked for.
void ArmEndDetection(PortContext& p) {
  PortSection section(p);
  p.job.state.Clear(kJobCanceledOnDevice | kJobCanceled);
  p.device.portMode &= ~kPortModeMemoryFlow;
  p.job.endDetectionArmed = TRUE;
  p.job.awaitingDeviceEnd = TRUE;
}

// The pending output before new data: with the write-blocked state 1
// nothing is tried, else up to kPendingAttempts one second apart until the
// device takes some of it. True when none is left and the `length` new
// bytes may follow; otherwise they wait behind it (when `keep` is set, or
// when the device took some of the pending bytes).
bool SendPendingBeforeNewData(PortContext& port, const BYTE* data, DWORD length, bool keep) {
  PendingOutput& out = port.job.output;
  if (!out.length) return true;
  if (out.writeBlocked == 1) {
    if (keep && length) AppendBytes(out.bytes, out.length, data, length);
    return false;
  }
  for (DWORD attempt = 0; attempt < kPendingAttempts; ++attempt) {
    DWORD taken = 0;
    PortWrite(port, out.bytes.get(), out.length, &taken);
    if (taken) {
      DropFront(out.bytes, out.length, taken);
      if (!out.length) out.bytes.reset();
      break;
    }
    Sleep(kPendingRetryMs);
  }
  if (!out.length) return true;
  if (length) AppendBytes(out.bytes, out.length, data, length);
  return false;
}

// The new data once nothing is pending: up to kPendingAttempts one second
// apart until the device takes some; the rest becomes pending output. When
// it takes none, all of it does if `keep` is set, and the call fails with
// the last attempt's error (ERROR_TIMEOUT when there was none).
BOOL WriteNewData(PortContext& port, const BYTE* data, DWORD length, bool keep, DWORD* written, DWORD* error) {
  PendingOutput& out = port.job.output;
  if (!length) return TRUE;
  if (out.writeBlocked == 1) {
    if (keep) AppendBytes(out.bytes, out.length, data, length);
    return TRUE;
  }
  for (DWORD attempt = 0; attempt < kPendingAttempts; ++attempt) {
    DWORD taken = 0;
    if (!PortWrite(port, const_cast<BYTE*>(data), length, &taken)) *error = GetLastError();
    if (taken) {
      *written = std::min(taken, length);
      if (*written < length) AppendBytes(out.bytes, out.length, data + *written, length - *written);
      return TRUE;
    }
    Sleep(kPendingRetryMs);
  }
  if (keep) AppendBytes(out.bytes, out.length, data, length);
  if (!*error) *error = ERROR_TIMEOUT;
  return FALSE;
}

}  // namespace

BOOL WritePendingAware(PortContext& port, const BYTE* data, DWORD length, DWORD* written, bool keep) {
  DWORD unused = 0;
  if (!written) written = &unused;
  *written = 0;
  const bool ownDocument = !port.state.Has(kPortDocOpen);
  if (ownDocument && !PortStartStatusDoc(port)) return FALSE;
  BOOL ok = TRUE;
  DWORD error = 0;
  if (SendPendingBeforeNewData(port, data, length, keep)) ok = WriteNewData(port, data, length, keep, written, &error);
  if (ownDocument) PortEndDoc(port);
  if (*written == 1) port.job.output.lastOneByteWriteTick = GetTickCount();
  if (ok && MemoryFlow(port)) TakeFromFreeBytes(port, *written);
  SetLastError(ok ? 0 : error);
  return ok;
}

BOOL StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  if (port->job.docInProgress) return Fail(ERROR_BUSY);
  if (IsPseudoDocument(Level, pDocInfo)) {
    port->job.state.Set(kJobPseudoDoc);
    TakePrinterName(*port, pPrinterName);
    return TRUE;
  }
  port->state.Clear(kPortTerminateManager);
  if (!AcquireLockForStart(*port)) return Fail(ERROR_BUSY);
  port->job.docInProgress = TRUE;
  TakePrinterName(*port, pPrinterName);
  if (!TakePortForJob(*port)) {
    port->job.docInProgress = FALSE;
    return Fail(ERROR_BUSY);
  }
  if (!OpenJobDocument(*port, pPrinterName, JobId, Level, pDocInfo)) {
    const DWORD error = GetLastError();
    port->job.docInProgress = FALSE;
    return Fail(error);
  }
  BeginJob(*port, JobId, Level, pDocInfo);
  if (port->endpoint.kind & kKindBidi) PrepareBidiJob(*port, JobId);
  ReleasePortLock(*port);
  return TRUE;
}

BOOL WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port || !pcbWritten) return Fail(ERROR_INVALID_PARAMETER);
  *pcbWritten = 0;
  if (!AcquirePortLock(*port, kPortLockWaitMs)) {
    SetLastError(0);
    return TRUE;
  }
  PortContext& p = *port;
  if (!p.job.bidiPath) return WritePlain(p, pBuffer, cbBuf, pcbWritten);
  p.job.dataWritten = TRUE;
  NoteSpoolerDeletion(p, cbBuf);
  if (IsUsb(p) && p.device.state.Has(kDeviceSilent) && !p.job.state.Has(kJobSpoolerDeletes)) return WaitForSilentUsbDevice(p);
  if (!OpenUsbDocument(p)) return EndCall(p, kUsbStartDocWaitMs);
  if (p.job.framing.language == kLanguageUnknown) ScanJobStreamOfPort(p, pBuffer, cbBuf);
  if (p.job.state.Has(kJobHeaderPending) && HeaderEndsTheCall(p, cbBuf, pcbWritten)) return TRUE;
  return WriteJobData(p, pBuffer, cbBuf, pcbWritten);
}

BOOL EndDocPort(HANDLE hPort) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  PortContext& p = *port;
  if (p.job.state.Has(kJobPseudoDoc)) {
    p.job.state.Clear(kJobPseudoDoc);
    return TRUE;
  }
  if (!AcquirePortLock(p, kPortLockWaitMs)) return Fail(ERROR_BUSY);
  if (!p.job.bidiPath) return EndPlainJob(p);
  // With the port lock; a step that cannot take it back after a wait leaves
  // the job open (see job_path.h).
  if (!SettleJobRecord(p)) return Fail(ERROR_BUSY);
  SendTrailer(p);
  if (!CloseDocumentWhenDeviceHasRoom(p)) return Fail(ERROR_BUSY);
  EndJobInVariables(p);
  FreePortAfterJob(p);
  // Without it.
  RetryPendingOutput(p);
  if (IsTcp(p)) EndTcpJob(p);
  SendOwedJobEnds(p);
  ArmEndDetection(p);
  SetLastError(0);
  return TRUE;
}

}  // namespace jobmon
