#include "jobmon/port/job_path.h"

#include <algorithm>
#include <cstring>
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
#include "jobmon/port/job_list.h"
#include "jobmon/port/port_context.h"
#include "jobmon/port/port_io.h"
#include "jobmon/query/job_tracking.h"
#include "jobmon/status/back_channel_drain.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/poll_threads.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

constexpr DWORD kNoTick = 0xFFFFFFFFu;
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
constexpr DWORD kTailBytes = 80;
constexpr DWORD kTailWindow = 4096;
constexpr DWORD kMemoryChunk = 4096;
constexpr LONG kOwedNeverStarted = 255;
constexpr size_t kTrailerSize = 256;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool IsUsb(const PortContext& p) { return p.kind & kKindUsb; }
bool IsTcp(const PortContext& p) { return p.kind & kKindTcpIp; }
bool MemoryFlow(const PortContext& p) { return p.myPortMode & kPortModeMemoryFlow; }

void TakePrinterName(PortContext& port, LPWSTR name) {
  if (!name || !*name) return;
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
    if (!GetJobW(h, port.jobId, 1, nullptr, 0, &needed) && needed == 0 && node) {
      h = NodePrinterHandle(*node, true);  // once more through a new handle
      if (h) GetJobW(h, port.jobId, 1, nullptr, 0, &needed);
    }
    if (h && needed >= sizeof(JOB_INFO_1W)) {
      std::vector<BYTE> buf(needed);
      if (GetJobW(h, port.jobId, 1, buf.data(), needed, &needed)) {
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
  if (!port.priorityThread) return;
  SetThreadPriority(port.priorityThread, port.savedPriority);
  CloseHandle(port.priorityThread);
  port.priorityThread = nullptr;
}

void ResetPerJobState(PortContext& port) {
  port.holdBack = FALSE;
  ResetJobStreamScan(port);
  port.trailerSent = FALSE;
  port.dataWritten = FALSE;
  port.usbPartialPending = FALSE;
  port.usbNextByte = 0;
  port.usbRemaining = 0;
  port.ejectedOwed = 0;
  port.ctrlDBeforeTrailer = FALSE;
  port.jobEnded = FALSE;
  port.jobIsPostScript = FALSE;
}

// Whether the job path of a bidirectional device applies now.
bool BidiPathApplies(PortContext& port) {
  if (!(port.kind & kKindBidi) || !(port.state & kStateRecognised)) return false;
  if (IsTcp(port) && !port.devicePollOk) return false;
  DWORD words[3];
  if (GetPrinterStatus(port, words) && (words[0] & kPrinterStatusNoStatus)) return false;
  return NodeBound(port.currentNode);
}

void KeepTail(PortContext& port, const BYTE* data, DWORD length) {
  const DWORD window = std::min(length, kTailWindow);
  const DWORD n = std::min(window, kTailBytes);
  std::memset(port.tail, 0, sizeof port.tail);
  if (data && n) std::memcpy(port.tail, data + window - n, n);
}

// Sends what is pending, as long as the device takes some of it; true when
// nothing is left. The caller holds the port lock and has a document open.
bool FlushPendingOnce(PortContext& port) {
  while (port.pendingLength) {
    DWORD taken = 0;
    PortWrite(port, port.pending.get(), port.pendingLength, &taken);
    if (taken >= port.pendingLength) {
      port.pending.reset();
      port.pendingLength = 0;
      return true;
    }
    if (!taken) return false;
    DropFront(port.pending, port.pendingLength, taken);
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
    port.lastWriteError = error;
    SetLastError(error);
    return FALSE;
  }
  if (!ok && error == ERROR_TIMEOUT) port.lastWriteError = error;
  KeepTail(port, data, length);
  return TRUE;
}

BOOL WriteCountingMemory(PortContext& port, BYTE* data, DWORD length, DWORD* written) {
  *written = 0;
  if (!FlushPendingOnce(port)) return TRUE;
  DWORD n = 0;
  const BOOL ok = PortWrite(port, data, std::min(length, kMemoryChunk), &n);
  if (!ok && GetLastError() == ERROR_TIMEOUT) port.lastWriteError = ERROR_TIMEOUT;
  *written = n;
  KeepTail(port, data, length);
  port.freeBytes = n < port.freeBytes ? port.freeBytes - n : 0;
  return TRUE;
}

// One device-ID poll, with the lock released for `ms` first.
void WaitUnlocked(PortContext& port, DWORD ms) {
  ReleasePortLock(port);
  Sleep(ms);
  while (!AcquirePortLock(port, kPortLockWaitMs)) {
  }
}

}  // namespace

BOOL WritePendingAware(PortContext& port, const BYTE* data, DWORD length, DWORD* written, bool keep) {
  DWORD dummy = 0;
  if (!written) written = &dummy;
  *written = 0;
  bool ownDoc = false;
  if (!(port.state & kStateDocOpen)) {
    if (!PortStartStatusDoc(port)) return FALSE;
    ownDoc = true;
  }
  BOOL result = TRUE;
  DWORD error = 0;
  auto finish = [&]() {
    if (ownDoc) PortEndDoc(port);
    if (*written == 1) port.lastOneByteWriteTick = GetTickCount();
    if (result && MemoryFlow(port)) port.freeBytes = *written < port.freeBytes ? port.freeBytes - *written : 0;
    SetLastError(result ? 0 : error);
    return result;
  };
  if (port.pendingLength) {
    if (port.writeBlocked == 1) {
      if (keep && length) AppendBytes(port.pending, port.pendingLength, data, length);
      return finish();
    }
    for (DWORD attempt = 0; attempt < kPendingAttempts; ++attempt) {
      DWORD taken = 0;
      PortWrite(port, port.pending.get(), port.pendingLength, &taken);
      if (taken) {
        DropFront(port.pending, port.pendingLength, taken);
        if (!port.pendingLength) port.pending.reset();
        break;
      }
      Sleep(kPendingRetryMs);
    }
    if (port.pendingLength) {
      // The device still holds back: the new data waits behind the rest.
      if (length) AppendBytes(port.pending, port.pendingLength, data, length);
      *written = 0;
      return finish();
    }
  }
  if (!length) return finish();
  if (port.writeBlocked == 1) {
    if (keep) AppendBytes(port.pending, port.pendingLength, data, length);
    return finish();
  }
  for (DWORD attempt = 0; attempt < kPendingAttempts; ++attempt) {
    DWORD taken = 0;
    if (!PortWrite(port, const_cast<BYTE*>(data), length, &taken)) error = GetLastError();
    if (taken) {
      *written = std::min(taken, length);
      if (*written < length) AppendBytes(port.pending, port.pendingLength, data + *written, length - *written);
      return finish();
    }
    Sleep(kPendingRetryMs);
  }
  if (keep) AppendBytes(port.pending, port.pendingLength, data, length);
  result = FALSE;
  if (!error) error = ERROR_TIMEOUT;
  return finish();
}

BOOL StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  if (port->docInProgress) return Fail(ERROR_BUSY);
  const auto* doc = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
  if (Level != 1 && (!doc || !doc->pDocName)) {
    port->state |= kStatePseudoDoc;
    EnterPortLock(port);
    TakePrinterName(*port, pPrinterName);
    LeavePortLock(port);
    return TRUE;
  }
  port->state &= ~kStateTerminateManager;
  if (IsUsb(*port)) {
    while (!AcquirePortLock(*port, kPortLockWaitMs)) {
    }
  } else if (!AcquirePortLock(*port, kPortLockWaitMs)) {
    return Fail(ERROR_BUSY);
  }
  port->docInProgress = TRUE;
  TakePrinterName(*port, pPrinterName);
  if (port->state & kStateJobActive) {
    ReleasePortLock(*port);
    port->docInProgress = FALSE;
    return Fail(ERROR_BUSY);
  }
  port->state |= kStateJobActive;
  ReadMyPortMode(*port);
  if ((port->state & kStateDocOpen) && PortEndDoc(*port)) port->state &= ~kStateDocOpen;
  if (port->extRefreshByJobEvent) {
    ReleasePortLock(*port);
    StopExtStatusThread(*port);
    if (IsUsb(*port)) {
      while (!AcquirePortLock(*port, kPortLockWaitMs)) {
      }
    } else if (!AcquirePortLock(*port, kPortLockWaitMs)) {
      port->state &= ~kStateJobActive;
      port->docInProgress = FALSE;
      return Fail(ERROR_BUSY);
    }
  }
  if (PortStartDoc(*port, pPrinterName, JobId, Level, pDocInfo)) {
    port->state |= kStateDocOpen;
  } else if (!IsUsb(*port)) {
    const DWORD error = GetLastError();
    port->state &= ~kStateJobActive;
    ReleasePortLock(*port);
    port->docInProgress = FALSE;
    return Fail(error);
  }
  port->state &= ~(kStateHeaderWritten | kStateCanceled | kStateSpoolerDeletes | kStateCanceledOnDevice);
  port->jobId = JobId;
  port->docInfoLevel = Level;
  port->docInfo = CopyDocInfo(Level, pDocInfo);
  port->bidiJob = FALSE;
  ResetPerJobState(*port);
  if (port->kind & kKindBidi) {
    port->devicePollOk = PollDeviceId(*port);
    EnterPortLock(port);
    FindOrAddPrinterNode(*port);
    if (BidiPathApplies(*port)) {
      port->state |= kStateHeaderPending;
      if (!IsTcp(*port) && !port->jobHead) DrainBackChannel(false, *port);
      port->jobRequest = TRUE;
      if (!(port->state & kStatePollRunning)) StartPortPollThread(*port);
      if (!port->jobHead) SetJobBit(*port, true);
      if (port->currentNode) AppendJobNode(*port, JobId);
      std::memset(port->jcid, 0, sizeof port->jcid);
      if (IsTcp(*port))
        MakeGuidJobId(port->jcid);
      else
        MakeClientJobId(port->jcid);
      if (port->jobTail && port->jobTail->jobId == JobId)
        std::memcpy(port->jobTail->streamJcid, port->jcid, sizeof port->jcid);
      FillSendingJobInfo(*port, true);
      UpdateJobStatusBits(*port, kJobStatusStarted, true);
      int priority = 0;
      if (ReadPrintingPriority(&priority)) {
        RestorePriority(*port);
        HANDLE self = GetCurrentThread();
        port->savedPriority = GetThreadPriority(self);
        if (DuplicateHandle(GetCurrentProcess(), self, GetCurrentProcess(), &port->priorityThread, 0, FALSE,
                            0x2 /* DUPLICATE_SAME_ACCESS */))
          SetThreadPriority(port->priorityThread, priority);
        else
          port->priorityThread = nullptr;
      }
      port->bidiJob = TRUE;
      port->state &= ~kStateJobEndHandled;
      if (!(port->state & kStateRecognised)) port->writeBlocked = 0;
    }
    LeavePortLock(port);
  }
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
  if (!p.bidiJob) {
    if (!(p.state & kStateDocOpen)) {
      if (!PortStartDoc(p, p.printerName.get(), p.jobId, p.docInfoLevel, p.docInfo.get())) {
        const DWORD error = GetLastError();
        ReleasePortLock(p);
        return Fail(error);
      }
      p.state |= kStateDocOpen;
    }
    const BOOL ok = PortWrite(p, pBuffer, cbBuf, pcbWritten);
    const DWORD error = GetLastError();
    if (MemoryFlow(p) && (p.state & kStateJobActive)) p.takeData = TRUE;
    ReleasePortLock(p);
    SetLastError(error);
    return ok;
  }

  p.dataWritten = TRUE;
  if (IsXpOrLater() && IsUsb(p) && p.usbPartialPending) {
    DWORD status = 0;
    if (cbBuf < p.usbRemaining && ReadJobStatus(p, &status) && (status & JOB_STATUS_DELETING))
      p.state |= kStateSpoolerDeletes;
    p.usbPartialPending = FALSE;
  }
  if (IsUsb(p) && (p.state & kStateSilent) && !(p.state & kStateSpoolerDeletes)) {
    // A silent USB device: wait, look again, and let the spooler offer the
    // data once more.
    WaitUnlocked(p, kSilentFirstWaitMs);
    PollDeviceId(p);
    ReleasePortLock(p);
    Sleep(kSilentSecondWaitMs);
    SetLastError(0);
    return TRUE;
  }
  auto nothingWritten = [&](DWORD waitMs) {
    ReleasePortLock(p);
    if (waitMs) Sleep(waitMs);
    SetLastError(0);
    return TRUE;
  };
  if (IsUsb(p) && !(p.state & kStateDocOpen)) {
    if (!PortStartDoc(p, p.printerName.get(), p.jobId, p.docInfoLevel, p.docInfo.get()))
      return nothingWritten(kUsbStartDocWaitMs);
    p.state |= kStateDocOpen;
  }
  if (p.jobLanguage == kLanguageUnknown) {
    ScanJobStream(p, pBuffer, cbBuf);
    if (p.jcidFound && p.jobTail) std::memcpy(p.jobTail->streamJcid, p.jcid, sizeof p.jcid);
  }
  if (p.state & kStateHeaderPending) {
    const bool wasSilent = p.state & kStateSilent;
    const bool partOfHeader = (p.state & kStateHeaderWritten) && p.lastOneByteWriteTick != kNoTick;
    if (!partOfHeader || GetTickCount() - p.lastOneByteWriteTick >= kOneByteRepollMs) PollDeviceId(p);
    if (wasSilent && !(p.state & kStateSilent)) return nothingWritten(kAnsweredAgainWaitMs);
    if (p.state & kStateRecognised) {
      p.state &= ~kStateRereadStatus;
      if (!(p.state & kStateHeaderWritten)) {
        JobPjlOptions options;
        if (IsTcp(p)) {
          options.jobLine = p.jcidFound ? 0 : 1;
        } else {
          options.statusLines = 1;
          options.jobLine = 1;
          options.name = 1;
        }
        std::memcpy(options.nameText, p.jcid, sizeof p.jcid);
        char header[kPjlHeaderSize];
        const size_t length = WriteJobPjlHeader(header, options, p);
        DWORD written = 0;
        const BOOL ok =
            WritePendingAware(p, reinterpret_cast<const BYTE*>(header), static_cast<DWORD>(length), &written, false);
        // Counted as written once the device took some of it (the rest is
        // pending output); a header the device took nothing of is built
        // again at the next call rather than lost.
        if (ok || written == length) {
          if (MemoryFlow(p) && (p.state & kStateJobActive)) p.takeData = TRUE;
          p.state &= ~kStateJobEndHandled;
          p.state |= kStateHeaderWritten;
          p.lastOneByteWriteTick = (written == 1 && length > 1) ? GetTickCount() : kNoTick;
          if (written < length) return nothingWritten(0);
        } else {
          return nothingWritten(p.writeBlocked == 1 ? kBlockedWaitMs : 0);
        }
      }
      p.state &= ~kStateHeaderPending;
    } else if (!(p.state & kStateSilent)) {
      p.state &= ~kStateHeaderPending;
    } else {
      return nothingWritten(0);
    }
    // The header carries its own UEL: the job's is not sent. On a Standard
    // TCP/IP port a job that names itself needs no header line, the header
    // was empty, and the job keeps its UEL.
    const bool headerHadUel = !(IsTcp(p) && p.jcidFound);
    if (p.startsWithUel && headerHadUel && (p.state & kStateHeaderWritten) && cbBuf >= kUelLength) {
      *pcbWritten = kUelLength;
      return nothingWritten(0);
    }
  }
  if (p.jobLanguage == kLanguagePclXl) p.pendingPolicy &= ~1;
  BOOL ok = TRUE;
  DWORD error = 0;
  if (p.state & kStateSpoolerDeletes) {
    *pcbWritten = cbBuf;
  } else if (MemoryFlow(p)) {
    ok = WriteCountingMemory(p, pBuffer, cbBuf, pcbWritten);
  } else {
    ok = WriteKeepingTail(p, pBuffer, cbBuf, pcbWritten);
    if (!ok) error = GetLastError();
  }
  p.docInProgress = TRUE;
  ReleasePortLock(p);
  if (((MemoryFlow(p) && p.takeData) || IsUsb(p)) && p.lastWriteError == ERROR_TIMEOUT) Sleep(kTimeoutWaitMs);
  if (MemoryFlow(p) && p.writeFailed) Sleep(kTimeoutWaitMs);
  if (IsUsb(p)) {
    if (*pcbWritten < cbBuf && pBuffer) {
      p.usbPartialPending = TRUE;
      p.usbNextByte = pBuffer[*pcbWritten];
      p.usbRemaining = cbBuf - *pcbWritten;
    } else {
      p.usbPartialPending = FALSE;
    }
  }
  if (!ok) return Fail(error);
  SetLastError(0);
  return TRUE;
}

BOOL EndDocPort(HANDLE hPort) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  PortContext& p = *port;
  if (p.state & kStatePseudoDoc) {
    p.state &= ~kStatePseudoDoc;
    return TRUE;
  }
  if (!AcquirePortLock(p, kPortLockWaitMs)) return Fail(ERROR_BUSY);

  if (!p.bidiJob) {
    bool opened = true;
    if (p.state & kStateDocOpen) {
      p.state &= ~kStateDocOpen;
      PortEndDoc(p);
    } else if (PortStartDoc(p, p.printerName.get(), p.jobId, p.docInfoLevel, p.docInfo.get())) {
      PortEndDoc(p);
    } else {
      opened = false;
    }
    p.state &= ~kStateJobActive;
    if (MemoryFlow(p)) {
      p.takeData = FALSE;
      p.myPortMode &= ~kPortModeMemoryFlow;
    }
    p.lastEndDocTick = GetTickCount();
    p.docInfo.reset();
    ReleasePortLock(p);
    SendJobControl(p, p.jobId, JOB_CONTROL_LAST_PAGE_EJECTED);
    if (!opened) SendJobControl(p, p.jobId, JOB_CONTROL_LAST_PAGE_EJECTED);
    p.docInProgress = FALSE;
    SetLastError(0);
    return TRUE;
  }

  // 1-2: the job's record; a job being deleted resets the device.
  p.state &= ~kStateNoJobRecord;
  if (!(p.state & kStateDocOpen) && PortStartStatusDoc(p)) p.state |= kStateDocOpen;
  DWORD status = 0;
  if (ReadJobStatus(p, &status) && (status & JOB_STATUS_DELETING)) {
    UpdateJobStatusBits(p, kJobStatusStopped, true);
    if (p.portMonitor.pfnGetPrinterDataFromPort) {
      BYTE reset = 1;
      DWORD returned = 0;
      EnterPortLock(&p);
      p.portMonitor.pfnGetPrinterDataFromPort(p.monitorPort, IOCTL_PAR_SET_INFORMATION, nullptr,
                                              reinterpret_cast<LPWSTR>(&reset), 1, nullptr, 0, &returned);
      LeavePortLock(&p);
    }
    WaitUnlocked(p, kResetSettleMs);
    p.state |= kStateCanceledOnDevice | kStateCanceled;
    p.jobEnded = FALSE;
    const bool pollWasRunning = p.state & kStatePollRunning;
    const DWORD start = GetTickCount();
    while (!p.jobEnded && !(p.state & kStateSilent) && GetTickCount() - start < kDeleteWaitLimitMs) {
      // A timed wait on the close event, so that ClosePort ends it early.
      ReleasePortLock(p);
      const bool closing = WaitForSingleObject(p.closeEvent, kDeleteWaitStepMs) == WAIT_OBJECT_0;
      while (!AcquirePortLock(p, kPortLockWaitMs)) {
      }
      if (closing || p.jobEnded) break;
      if (pollWasRunning && !(p.state & kStatePollRunning)) break;
      if (!pollWasRunning) PollDeviceId(p);
    }
  } else if (!p.printerNodes || !(p.kind & kKindBidi) || (p.kind & kKindNetConnection) ||
             !(p.state & kStatePollRunning) || !p.dataWritten || !(p.state & kStateHeaderWritten) ||
             !(p.state & kStateRecognised)) {
    ++p.ejectedOwed;
  }

  // 3: the trailer.
  if (!p.trailerSent) {
    if (MemoryFlow(p)) {
      p.takeData = FALSE;
      PollDeviceId(p);
      p.takeData = TRUE;
    }
    const bool canceled = p.state & (kStateCanceledOnDevice | kStateCanceled);
    const bool unknown = p.jobLanguage == kLanguageUnknown && !(p.state & kStateHeaderWritten);
    if (!canceled && !unknown && !(p.state & kStateSilent)) {
      if (IsTcp(p)) {
        if (p.jobTail) std::memcpy(p.jobTail->sentJcid, p.jcid, sizeof p.jcid);
      } else {
        if (!p.jcid[0]) MakeClientJobId(p.jcid);
        JobPjlOptions options;
        options.jobLine = 1;
        options.name = 1;
        std::memcpy(options.nameText, p.jcid, sizeof p.jcid);
        char trailer[kTrailerSize];
        const size_t length = WriteJobPjlTrailer(trailer, sizeof trailer, options, p);
        DWORD written = 0;
        WritePendingAware(p, reinterpret_cast<const BYTE*>(trailer), static_cast<DWORD>(length), &written, true);
        if (p.jobTail) std::memcpy(p.jobTail->sentJcid, p.jcid, sizeof p.jcid);
      }
    }
  }

  // 4: the document at the port monitor, once the device has room again.
  if (!IsTcp(p) && (p.state & kStateDocOpen)) {
    PollDeviceId(p);
    const DWORD start = GetTickCount();
    while (MemoryFlow(p) && p.freeBlocks == 0 && !(p.state & kStateSilent) &&
           GetTickCount() - start < kMemoryWaitLimitMs) {
      WaitUnlocked(p, kMemoryWaitStepMs);
      if (!PollDeviceId(p)) break;
    }
    // What is still pending goes out before the document closes.
    FlushPendingOnce(p);
    if (PortEndDoc(p)) p.state &= ~kStateDocOpen;
  }

  // 5-7: the job's variables and the job list.
  p.docInfo.reset();
  if (!(p.state & kStateJobEndHandled)) FillSendingJobInfo(p, false);
  UpdateJobStatusBits(p, 0x11000107, false);
  const bool headerWritten = p.state & kStateHeaderWritten;
  if (!headerWritten || !p.dataWritten) {
    SetPrinterQueue(p, 0);
    if (!p.dataWritten) {
      while (JobNode* node = p.jobHead) {
        p.jobHead = node->next;
        if (node == p.jobTail) {
          p.ejectedOwed = std::max(p.ejectedOwed, kOwedNeverStarted);
        } else if (!(node->flags & kJobNodeEjected)) {
          SendJobControl(p, node->jobId, JOB_CONTROL_LAST_PAGE_EJECTED);
          SendJobControl(p, node->jobId, JOB_CONTROL_LAST_PAGE_EJECTED);
        }
        HeapObjectDeleter<JobNode>()(node);
      }
      p.jobTail = nullptr;
      SetJobBit(p, false);
    }
  }
  if (((p.state & kStateJobEndHandled) || !headerWritten) && !IsTcp(p)) {
    if (!(p.state & kStateJobEndHandled)) EndJobBookkeeping(p, false);
    SetJobBit(p, false);
    p.state &= ~kStateJobEndHandled;
    p.state |= kStateRereadStatus;
    if (!headerWritten) FreeJobList(p);
  }

  // 8: the port is free again.
  p.lastEndDocTick = GetTickCount();
  p.state &= ~kStateJobActive;
  if (CountActiveJobs(p) == 0) p.takeData = FALSE;
  RestorePriority(p);
  ReleasePortLock(p);
  p.docInProgress = FALSE;

  // 9: without a poll thread the pending output is retried here.
  if (!(p.state & kStatePollRunning) && p.pendingLength) {
    const DWORD start = GetTickCount();
    while (p.pendingLength && GetTickCount() - start < kPendingDiscardMs) {
      if (!AcquirePortLock(p, kPortLockWaitMs)) continue;
      DWORD written = 0;
      WritePendingAware(p, nullptr, 0, &written, true);
      ReleasePortLock(p);
      if (p.pendingLength) Sleep(kPendingRetryMs);
    }
    if (p.pendingLength) {
      p.pending.reset();
      p.pendingLength = 0;
    }
  }

  // 10: a Standard TCP/IP job is ended over the network.
  if (IsTcp(p)) {
    if (p.state & (kStateCanceledOnDevice | kStateCanceled)) {
      p.pending.reset();
      p.pendingLength = 0;
      SetPrinterQueue(p, 0);
      EndJobBookkeeping(p, true);
    }
    p.state &= ~kStateTcpEndInProgress;
    if (AcquirePortLock(p, kPortLockWaitMs)) {
      if ((p.state & kStateDocOpen) && PortEndDoc(p)) p.state &= ~kStateDocOpen;
      ReleasePortLock(p);
    }
    UpdateJobStatusBits(p, 0x11000103, false);
  }

  // 11: the job-end notifications owed to the spooler.
  const int notifications = p.ejectedOwed <= 0 ? 0 : (p.ejectedOwed < kOwedNeverStarted ? 1 : 2);
  for (int i = 0; i < notifications; ++i) SendJobControl(p, p.jobId, JOB_CONTROL_LAST_PAGE_EJECTED);
  if (notifications && p.jobTail) p.jobTail->flags |= kJobNodeEjected;
  p.ejectedOwed = 0;

  // 12.
  p.state &= ~(kStateCanceledOnDevice | kStateCanceled);
  p.pendingPolicy = 0;
  p.myPortMode &= ~kPortModeMemoryFlow;
  p.jobEndTick = GetTickCount();
  p.replyDrivenEnd = TRUE;
  p.trailerSent = TRUE;
  p.bidiJob = FALSE;
  SetLastError(0);
  return TRUE;
}

}  // namespace jobmon
