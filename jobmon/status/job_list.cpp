/*
 * Keeps a port's list of jobs, copies job texts from the spooler into SendingJobInfo, and winds
 * the list up when the port's jobs end. Nodes are appended at the tail and removed from the head,
 * so the list stays in sending order. FillSendingJobInfo and EndJobBookkeeping change the status
 * variables and publish them before they leave the port lock. EndJobBookkeeping first settles the
 * variables, then waits, and only then reports the remaining jobs to the spooler and frees their
 * nodes.
 */
#include "jobmon/status/job_list.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/spooler.h"
#include "compat/timeapi.h"
#include "jobmon/heap.h"
#include "jobmon/pjl/job_pjl.h"
#include "jobmon/pjl/job_stream_scan.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/reply_parser.h"
#include "jobmon/status/status_publication.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

constexpr DWORD kQueueSettleMs = 200;
constexpr DWORD kJobSizeRetryMs = 120;

// A spooler handle for the port's printer: the current node's, else one
// opened into `own` (the caller closes it).
HANDLE PrinterHandle(MonitoredPort& port, HANDLE& own) {
  // Stays null when the node's handle is lent. Callers close only a non-null `own`, so the node's
  // handle remains open for its next user.
  own = nullptr;
  if (port.currentNode)
    if (HANDLE h = NodePrinterHandle(*port.currentNode)) return h;
  if (!port.printerName) return nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (OpenPrinterW(port.printerName.get(), &own, &defaults)) return own;
  own = nullptr;
  return nullptr;
}

// `size` must be at least 1. The cut counts bytes of the converted text and leaves a final zero:
// 40 bytes of text for a 32-byte field become 31 and the terminator.
void CopyCut(char* out, size_t size, LPCWSTR text) {
  std::memset(out, 0, size);
  if (!text) return;
  const HeapText ansi = WideToAnsiText(text);
  if (ansi) std::memcpy(out, ansi.get(), std::min(std::strlen(ansi.get()), size - 1));
}

// The job's user name from the spooler, "" when there is no record.
std::string SpoolerUserName(MonitoredPort& port) {
  HANDLE own = nullptr;
  HANDLE h = PrinterHandle(port, own);
  std::string name;
  if (h) {
    DWORD needed = 0;
    GetJobW(h, port.job.id, 1, nullptr, 0, &needed);
    if (needed >= sizeof(JOB_INFO_1W)) {
      std::vector<BYTE> buf(needed);
      if (GetJobW(h, port.job.id, 1, buf.data(), needed, &needed)) {
        // pUserName points into buf, so the text has to be converted before buf goes out of scope.
        const auto* job = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
        if (HeapText ansi = WideToAnsiText(job->pUserName)) name = ansi.get();
      }
    }
  }
  if (own) ClosePrinter(own);
  return name;
}

// SendingJobInfo without a job: both texts empty, flag 0x2 cleared and
// 0x200 set, the job id kept or set; marked changed.
void ClearSendingJobInfo(StatusVariable& row, DWORD jobId) {
  SendingJobInfoRecord info{};
  info.jobId = jobId;
  SetVariableData(&row, &info, true);
  row.recordFlags = (row.recordFlags & ~kJobInfoHasData) | kJobInfoEnded;
}

}  // namespace

size_t UserNameForJob(char* out, size_t size, MonitoredPort& port) {
  std::string name;
  // The spooler is asked only when there is no record; an empty user text in an existing record is
  // used as it is. strnlen keeps the read inside the field.
  if (const SendingJobInfoRecord* sending = SendingJobInfo(port))
    name.assign(sending->user, strnlen(sending->user, sizeof sending->user));
  else
    name = SpoolerUserName(port);
  return PjlUserName(out, size, name);
}

void ScanJobStreamOfPort(MonitoredPort& port, BYTE* data, DWORD length) {
  JobFraming& framing = port.job.framing;
  ScanJobStream(framing, data, length);
  if (framing.modePrinter) UpdateJobStatusBits(port, kJobStatusModePrinter, true);
  if (framing.modeDirectFax) UpdateJobStatusBits(port, kJobStatusModeFax, true);
  PortSection section(port);
  // The tail is taken to be the job whose stream was scanned. The copy is as long as framing.jcid,
  // which must therefore fit in kJcidSize bytes.
  if (framing.jcidFound && port.jobTail) std::memcpy(port.jobTail->streamJcid, framing.jcid, sizeof framing.jcid);
}

JobNode* AppendJobNode(MonitoredPort& port, DWORD jobId) {
  HeapObject<JobNode> node = MakeHeapObject<JobNode>();
  if (!node) return nullptr;
  node->jobId = jobId;
  node->node = port.currentNode;
  // From here the list owns the node; whoever unlinks it must free it with HeapObjectDeleter.
  JobNode* raw = node.release();
  if (port.jobTail)
    port.jobTail->next = raw;
  else
    port.jobHead = raw;
  port.jobTail = raw;
  return raw;
}

void FreeJobList(MonitoredPort& port) {
  while (JobNode* node = port.jobHead) {
    port.jobHead = node->next;
    HeapObjectDeleter<JobNode>()(node);
  }
  port.jobTail = nullptr;
}

bool SendJobControl(MonitoredPort& port, DWORD jobId, DWORD command) {
  HANDLE own = nullptr;
  HANDLE h = PrinterHandle(port, own);
  const bool ok = h && SetJobW(h, jobId, 0, nullptr, command);
  if (own) ClosePrinter(own);
  return ok;
}

void FillSendingJobInfo(MonitoredPort& port, bool fill) {
  EnterPortLock(&port);
  StatusVariable* row = FindVariable(port, "SendingJobInfo", false);
  if (!row) {
    LeavePortLock(&port);
    return;
  }
  if (fill) {
    SendingJobInfoRecord info{};
    HANDLE own = nullptr;
    HANDLE h = PrinterHandle(port, own);
    bool found = false;
    if (h) {
      DWORD needed = 0;
      // A failed call that names no size gets one more try after a pause; a size reported at once
      // skips the wait.
      if (!GetJobW(h, port.job.id, 1, nullptr, 0, &needed) && needed == 0) {
        Sleep(kJobSizeRetryMs);
        GetJobW(h, port.job.id, 1, nullptr, 0, &needed);
      }
      if (needed >= sizeof(JOB_INFO_1W)) {
        std::vector<BYTE> buf(needed);
        if (GetJobW(h, port.job.id, 1, buf.data(), needed, &needed)) {
          const auto* job = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
          CopyCut(info.document, sizeof info.document, job->pDocument);
          CopyCut(info.user, sizeof info.user, job->pUserName);
          found = true;
        }
      }
    }
    if (own) ClosePrinter(own);
    // The row is still filled: it then carries the job id, two empty texts and the has-data flag.
    if (!found) port.job.state.Set(kJobNoRecord);
    info.jobId = port.job.id;
    SetVariableData(row, &info, true);
    row->recordFlags = (row->recordFlags | kJobInfoHasData) & ~kJobInfoEnded;
  } else {
    ClearSendingJobInfo(*row, port.job.id);
  }
  PublishChangedVariables(port);
  LeavePortLock(&port);
}

void EndJobBookkeeping(MonitoredPort& port, bool cancel) {
  EnterPortLock(&port);
  const bool active = port.job.state.Has(kJobActive);
  // True once the tail job's deletion was requested here; the loop below then owes no end
  // notification for it.
  bool endedHere = false;
  if (active && port.job.state.Has(kJobHeaderWritten) && port.jobTail) {
    if (cancel) {
      port.job.state.Set(kJobEndHandled | kJobSpoolerDeletes);
      SendJobControl(port, port.jobTail->jobId, JOB_CONTROL_DELETE);
      UpdateJobStatusBits(port, kJobStatusStopped, true);
      endedHere = true;
    }
    if (port.currentNode)
      if (StatusVariable* row = FindVariable(port, "SendingJobInfo", false)) {
        DWORD jobId = port.job.id;
        // The id stored in the record wins over the port's, so the cleared record names the same
        // job as before.
        if (row->data) std::memcpy(&jobId, row->data.get() + kJobInfoJobIdOffset, sizeof jobId);
        ClearSendingJobInfo(*row, jobId);
        PublishChangedVariables(port);
      }
  }
  FreeJobInfoQueue(port.status.jobInfoQueue);
  // The device's record of the head job ends with it; a start left in the
  // variable would hold back the next job's start.
  if (StatusVariable* row = FindVariable(port, "PrintingJobInfo2", false);
      row && row->data && VariableDataSize(*row) == sizeof(PrintingJobInfoRecord)) {
    // The cast relies on the exact size check above.
    auto* record = reinterpret_cast<PrintingJobInfoRecord*>(row->data.get());
    if (port.jobHead) record->jobId = port.jobHead->jobId;
    record->pagesPrinted = 0;
    row->recordFlags = (row->recordFlags & ~kJobInfoHasData) | kJobInfoEnded;
    row->changed = 1;
    PublishChangedVariables(port);
    PublishPortStatusAll(port);
  }
  port.job.state.Set(kJobEndHandled);
  SetPrinterQueue(port, 0);
  Sleep(kQueueSettleMs);
  while (JobNode* node = port.jobHead) {
    port.jobHead = node->next;
    const bool tail = node == port.jobTail;
    if (!(node->flags & kJobNodeEjected)) {
      // With jobs 5, 6, 7 listed, an active job and no cancel, 5 and 6 are reported now and 7 only
      // raises the owed count. A cancel before the header was written leaves endedHere false, so 7
      // is owed then too.
      if (tail && active && !endedHere)
        ++port.job.endNotificationsOwed;
      else
        SendJobControl(port, node->jobId, JOB_CONTROL_LAST_PAGE_EJECTED);
    }
    if (tail) port.jobTail = nullptr;
    HeapObjectDeleter<JobNode>()(node);
  }
  port.jobTail = nullptr;
  SetJobBit(port, false);
  if (port.device.portMode & kPortModeMemoryFlow) port.device.takeData = FALSE;
  LeavePortLock(&port);
}

}  // namespace jobmon
