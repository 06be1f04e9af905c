#include "jobmon/status/poll_threads.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compat/kernel.h"
#include "compat/spooler.h"
#include "compat/timeapi.h"
#include "jobmon/heap.h"
#include "jobmon/model_mask.h"
#include "jobmon/monitor_state.h"
#include "jobmon/pjl/reply_parser.h"
#include "jobmon/port/job_list.h"
#include "jobmon/port/job_path.h"
#include "jobmon/port/port_context.h"
#include "jobmon/port/port_io.h"
#include "jobmon/query/job_tracking.h"
#include "jobmon/status/back_channel_drain.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/named_values.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/status_publication.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {
namespace {

constexpr DWORD kNoTick = 0xFFFFFFFFu;
// PrinterStatus word 2: the device reports an error the watch follows.
constexpr DWORD kWatchedErrorBits = 0x40 | 0x10;
// PrinterStatus word 2: the device is busy with something of its own.
constexpr DWORD kUstatusOffBusyBits = 0x1000 | 0x200;
// PrinterStatus word 2: a "Refresh:" finds the device busy.
constexpr DWORD kRefreshBusyBit = 0x08;
// State flags kept by ResetPortStatus.
constexpr DWORD kResetKeptStates = 0xF4401D4E;
// The value a node's status manager keeps the names of a refresh in.
constexpr char kRefreshStatusValue[] = "RefreshStatus";
// The value's size is asked first; a list longer than this is cut.
constexpr DWORD kRefreshStatusMaxBytes = 4096;
constexpr int kThreadPriorityBelowNormal = -1;
constexpr int kThreadPriorityLowest = -2;

constexpr char kUel[] = "\x1b%-12345X";
constexpr char kDinquireLang[] = "@PJL DINQUIRE LANG\r\n";
constexpr char kInfoStatus[] = "@PJL INFO STATUS\r\n";
constexpr char kInfoServiceTag[] = "@PJL INFO SERVICETAG\r\n";

bool IsTcp(const PortContext& port) { return port.kind & kKindTcpIp; }
bool IsUsb(const PortContext& port) { return port.kind & kKindUsb; }
bool IsBidi(const PortContext& port) { return port.kind & kKindBidi; }
bool MayRun(const PortContext& port) { return port.state & kStatePollMayRun; }
bool JobActive(const PortContext& port) { return port.state & kStateJobActive; }
bool PollThreadKind(const PortContext& port) { return port.kind & (kKindUsb | kKindCom | kKindTcpIp); }

// PrinterExtStatus with kExtStatusPolling set or cleared, marked changed and
// published.
void SetExtStatusPolling(PortContext& port, bool on) {
  {
    PortSection section(port);
    StatusVariable* row = FindVariable(port, "PrinterExtStatus", true);
    if (row) {
      DWORD value = 0;
      GetVariableDword(port, "PrinterExtStatus", &value);
      value = on ? (value | kExtStatusPolling) : (value & ~kExtStatusPolling);
      SetVariableData(row, &value, true);
    }
  }
  PublishChangedVariables(port);
}

// The port lock, or the wake event first: true with the lock.
bool LockOrWake(PortContext& port) {
  if (port.kind & kKindNetConnection) return true;
  const HANDLE handles[2] = {port.portLock, port.pollWake};
  const DWORD r = WaitForMultipleObjects(2, handles, FALSE, kPortLockWaitMs);
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0;
}

// The port lock unless the port is closing; true when it is held.
bool LockUnlessClosing(PortContext& port) {
  if (port.state & kStateClosing) return false;
  return AcquirePortLock(port, kPortLockWaitMs);
}

// The spooler's level-1 record of the current job through the current
// node's printer handle; false without node, handle or record.
bool ReadCurrentJob(PortContext& port, DWORD* status) {
  HANDLE printer = nullptr;
  {
    PortSection section(port);
    if (!port.currentNode) return false;
    printer = NodePrinterHandle(*port.currentNode);
  }
  if (!printer) return false;
  DWORD needed = 0;
  GetJobW(printer, port.jobId, 1, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_1W)) return false;
  std::vector<BYTE> buf(needed);
  if (!GetJobW(printer, port.jobId, 1, buf.data(), needed, &needed)) return false;
  *status = reinterpret_cast<const JOB_INFO_1W*>(buf.data())->Status;
  return true;
}

// JobStatus kJobStatusPaused follows the spooler's record while a job is
// active.
void CheckJobPaused(PortContext& port) {
  DWORD status = 0;
  const bool paused = JobActive(port) && ReadCurrentJob(port, &status) && (status & JOB_STATUS_PAUSED);
  UpdateJobStatusBits(port, kJobStatusPaused, paused);
}

bool JobRecordExists(PortContext& port) {
  DWORD status = 0;
  return ReadCurrentJob(port, &status);
}

// Whether a printer of the port has a spooler job that is not finished.
bool AnyUnfinishedJob(PortContext& port) {
  std::vector<HANDLE> printers;
  {
    PortSection section(port);
    for (PrinterNode* node = port.printerNodes; node; node = node->next)
      if (HANDLE h = NodePrinterHandle(*node)) printers.push_back(h);
  }
  const DWORD mask = Monitor().jobStatusMask;
  for (HANDLE printer : printers) {
    DWORD needed = 0, count = 0;
    EnumJobsW(printer, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &count);
    if (needed == 0) continue;
    std::vector<BYTE> buf(needed);
    if (!EnumJobsW(printer, 0, 0xFFFFFFFF, 1, buf.data(), needed, &needed, &count)) continue;
    const DWORD fit = static_cast<DWORD>(buf.size() / sizeof(JOB_INFO_1W));
    const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
    for (DWORD i = 0; i < count && i < fit; ++i)
      if ((jobs[i].Status & mask) == 0) return true;
  }
  return false;
}

void ClearRequests(PortContext& port) {
  port.suspendRequested = FALSE;
  port.wakeUpPolling = FALSE;
  port.jobRequest = FALSE;
  port.errorWatch = FALSE;
  port.errorWatchTick = 0;
}

// Clears the running state, tells the stoppers and releases the lock when
// it is held. The context outlives these last uses: it is freed only after
// the thread has been joined (JoinPollThread).
void FinishThread(PortContext& port, bool locked) {
  port.state &= ~(kStatePollMayRun | kStatePollRunning);
  SetEvent(port.pollReset);
  if (locked) ReleasePortLock(port);
}

// The round counter: the printer nodes are refreshed every third round.
// True when this round refreshed them.
bool CountRound(PortContext& port) {
  if (port.pollRounds == 0) {
    SyncPrinterNodes(port);
    port.pollRounds = 1;
    return true;
  }
  const DWORD old = port.pollRounds++;
  if (old > 1) port.pollRounds = 0;
  return false;
}

// The job list is changed under the per-port critical section, also by
// threads that do not hold the port lock (ClosePort, the reply parser).
bool JobsListed(PortContext& port) {
  PortSection section(port);
  return port.jobHead != nullptr;
}

bool HasNodes(PortContext& port) {
  PortSection section(port);
  return port.printerNodes != nullptr;
}

bool StartThread(PortContext& port, LPTHREAD_START_ROUTINE routine) {
  if (!PollThreadKind(port)) return false;
  // The running flag is the claim: of two starters only one goes on.
  if (port.state.fetch_or(kStatePollRunning) & kStatePollRunning) return false;
  // A thread that ended before leaves its handle; it is past its last use
  // of the port once its running flag is clear.
  if (HANDLE old = std::exchange(port.pollThread, nullptr)) {
    WaitForSingleObject(old, INFINITE);
    CloseHandle(old);
  }
  port.state |= kStatePollMayRun;
  if (port.pollWake) ResetEvent(port.pollWake);
  if (port.pollReset) ResetEvent(port.pollReset);
  HANDLE thread = CreateThread(nullptr, kWorkerStackSize, routine, &port, CREATE_SUSPENDED, nullptr);
  if (!thread) {
    port.state &= ~(kStatePollMayRun | kStatePollRunning);
    if (port.pollReset) SetEvent(port.pollReset);
    return false;
  }
  SetThreadPriority(thread, (port.myPortMode & kPortModeMemoryFlow) ? kThreadPriorityBelowNormal
                                                                     : kThreadPriorityLowest);
  port.pollThread = thread;
  ResumeThread(thread);
  return true;
}

// Writes `block` whole through the port monitor; false when any of it
// stayed behind (the rest is dropped).
bool WriteWhole(PortContext& port, const std::string& block) {
  DWORD written = 0;
  const BOOL ok = WritePendingAware(port, reinterpret_cast<const BYTE*>(block.data()),
                                    static_cast<DWORD>(block.size()), &written, false);
  if (ok && written == block.size() && port.pendingLength == 0) return true;
  port.pending.reset();
  port.pendingLength = 0;
  return false;
}

// Step 6 of "Refresh:": the PJL queries of the groups. The caller holds the
// port lock.
LONG QueryDevice(PortContext& port, LPCWSTR printerName, DWORD groups) {
  DWORD words[3] = {};
  const PrinterNode* node = nullptr;
  {
    PortSection section(port);
    if (!GetPrinterStatus(port, words)) return kRefreshNoSuchValue;
    node = FindPrinterNode(port, printerName);
    if (words[1] & kPrinterStatusSilent) return kRefreshDeviceState;
    if (!node || !MasksShareBit(node->modelMask, port.modelMask)) return kRefreshModelMismatch;
  }
  if (words[2] & kRefreshBusyBit) return kRefreshBusy;
  bool opened = false;
  if (!(port.state & kStateDocOpen)) {
    if (!PortStartStatusDoc(port)) return kRefreshNoSuchValue;
    port.state |= kStateDocOpen;
    opened = true;
  }
  DrainBackChannel(false, port);
  std::string block(kUel);
  if (groups & kRefreshDisplayLang) block += kDinquireLang;
  if (groups & kRefreshInfoStatus) block += kInfoStatus;
  if (groups & kRefreshServiceTag) block += kInfoServiceTag;
  block += kUel;
  port.toolReply = TRUE;
  LONG code = kRefreshBusy;
  if (WriteWhole(port, block)) {
    for (int i = 0; i < kRefreshReads; ++i) {
      if (i > 0) Sleep(kRefreshReadPauseMs);
      ReadPjlReplies(port, true);
    }
    code = kRefreshDone;
  }
  if (opened && PortEndDoc(port)) port.state &= ~kStateDocOpen;
  return code;
}

}  // namespace

bool StartPortPollThread(PortContext& port) { return StartThread(port, PortStatusPollThread); }

bool LaunchExtStatusThread(PortContext& port) { return StartThread(port, ExtStatusRefreshThread); }

void StopExtStatusThread(PortContext& port) {
  if (!port.extRefreshByJobEvent) return;
  port.state &= ~kStatePollMayRun;
  if (port.pollWake) SetEvent(port.pollWake);
  if (port.pollReset) WaitForSingleObject(port.pollReset, kPollThreadStopWaitMs);
}

bool StopPollThreads(PortContext& port, DWORD limitMs) {
  if (!(port.state & kStatePollRunning)) return true;
  port.state &= ~kStatePollMayRun;
  if (port.pollWake) SetEvent(port.pollWake);
  const DWORD start = GetTickCount();
  while (port.state & kStatePollRunning) {
    if (limitMs != INFINITE && GetTickCount() - start >= limitMs) return false;
    if (port.pollReset)
      WaitForSingleObject(port.pollReset, kPollStopStepMs);
    else
      Sleep(kPollStopStepMs);
  }
  return true;
}

void JoinPollThread(PortContext& port) {
  StopPollThreads(port, INFINITE);
  if (HANDLE thread = std::exchange(port.pollThread, nullptr)) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
}

void RequestErrorWatch(PortContext& port) {
  port.errorWatchTick = GetTickCount();
  port.errorWatch = TRUE;
}

int PollingNotNeeded(PortContext& port) {
  if (port.suspendRequested) {
    if (JobActive(port)) {
      port.suspendRequested = FALSE;
      port.ustatusOffOwed = FALSE;
      return 0;
    }
    if (JobsListed(port) && IsBidi(port)) port.ustatusOffOwed = TRUE;
    port.wakeUpPolling = FALSE;
    port.jobRequest = FALSE;
    port.errorWatch = FALSE;
    port.errorWatchTick = 0;
    return 1;
  }
  if (port.errorWatch) {
    DWORD words[3] = {};
    {
      PortSection section(port);
      GetPrinterStatus(port, words);
    }
    if (!(words[2] & kWatchedErrorBits) || GetTickCount() - port.errorWatchTick > kErrorWatchMs) {
      port.errorWatch = FALSE;
      port.errorWatchTick = 0;
    }
  }
  if (!port.jobRequest) port.state &= ~kStateTcpEndInProgress;
  return (port.wakeUpPolling || port.jobRequest || port.errorWatch) ? 0 : 1;
}

DWORD PollWaitMs(PortContext& port, DWORD heldMs) {
  if (port.state & kStateJobActive) return heldMs >= kPollJobIntervalMs ? 0 : kPollJobIntervalMs - heldMs;
  if (JobsListed(port)) return kPollListedIntervalMs;
  return kPollIdleIntervalMs;
}

void PollRound(PortContext& port) {
  port.statusDocOpened = FALSE;
  port.polledWithDoc = FALSE;
  bool opened = false;
  bool skipDevice = false;
  if (port.lastOneByteWriteTick != kNoTick) {
    if (GetTickCount() - port.lastOneByteWriteTick < kOneByteWriteQuietMs)
      skipDevice = true;
    else
      port.lastOneByteWriteTick = kNoTick;
  }
  if (!skipDevice) {
    if (IsTcp(port)) {
      PollDeviceId(port);
      if (!(port.state & kStateHeaderPending)) ScanDeviceJobTable(port);
      return;
    }
    if (IsBidi(port)) {
      if (!(port.state & kStateDocOpen) && PortStartStatusDoc(port)) {
        port.state |= kStateDocOpen;
        opened = true;
      }
      PollDeviceId(port);
      port.polledWithDoc = TRUE;
    }
  }
  if (port.pendingLength && !JobActive(port) && !(port.state & kStateCanceledOnDevice)) {
    OpenStatusDocument(port);
    const DWORD mode = port.myPortMode;
    const BOOL takeData = port.takeData;
    const bool forceFlow = IsUsb(port) && !(mode & kPortModeMemoryFlow);
    if (forceFlow) {
      port.myPortMode |= kPortModeMemoryFlow;
      port.takeData = TRUE;
    }
    DWORD written = 0;
    WritePendingAware(port, nullptr, 0, &written, true);
    if (forceFlow) {
      port.myPortMode = mode;
      port.takeData = takeData;
    }
  }
  if (JobsListed(port) || JobActive(port)) {
    if (!(port.state & kStateDocOpen) && IsBidi(port) && PortStartStatusDoc(port)) {
      port.state |= kStateDocOpen;
      opened = true;
    }
    ReadPjlReplies(port, true);
    if (port.replyCountdown > 0) --port.replyCountdown;
  }
  if (opened && PortEndDoc(port)) port.state &= ~kStateDocOpen;
  CloseStatusDocument(port);
}

void EndPolling(PortContext& port) {
  if (port.suspendRequested && JobsListed(port)) ReleaseAllJobs(port);
  if (port.ustatusOffOwed && !IsTcp(port)) {
    if (!(port.state & kStateClosing)) SendUstatusOff(port);
    port.ustatusOffOwed = FALSE;
  }
  if (port.statusTable) {
    SyncPrinterNodes(port);
    SetExtStatusPolling(port, false);
  }
  ClearRequests(port);
  port.ustatusOffOwed = FALSE;
}

int SendUstatusOff(PortContext& port) {
  {
    PortSection section(port);
    DWORD words[3] = {};
    GetPrinterStatus(port, words);
    if ((words[1] & kPrinterStatusSilent) || !(port.state & kStateRecognised) || (words[2] & kUstatusOffBusyBits))
      return 0;
  }
  bool opened = false;
  if (!(port.state & kStateDocOpen)) {
    if (!PortStartStatusDoc(port)) return 0;
    port.state |= kStateDocOpen;
    opened = true;
  }
  DWORD written = 0;
  WritePendingAware(port, reinterpret_cast<const BYTE*>(kUstatusOffMessage), kUstatusOffLength, &written, false);
  if (opened && PortEndDoc(port)) port.state &= ~kStateDocOpen;
  port.pending.reset();
  port.pendingLength = 0;
  return 1;
}

int OpenStatusDocument(PortContext& port) {
  if ((port.state & kStateDocOpen) || !IsBidi(port)) return 1;
  if (!PortStartStatusDoc(port)) return 0;
  port.state |= kStateDocOpen;
  port.statusDocOpened = TRUE;
  return 1;
}

void CloseStatusDocument(PortContext& port) {
  if (!port.statusDocOpened) return;
  port.statusDocOpened = FALSE;
  if ((port.state & kStateDocOpen) && PortEndDoc(port)) port.state &= ~kStateDocOpen;
}

void ResetPortStatus(PortContext& port) {
  port.state &= kResetKeptStates;
  port.pollRounds = 0;
  ResetErrorVariables(port, true);
  {
    PortSection section(port);
    SetJobStatus(port, 0);
  }
  PublishChangedVariables(port);
  ResetDisplayVariables(port, true);
  {
    PortSection section(port);
    port.replyCarry.reset();
    port.writeBlocked = 0;
    port.usbPartialPending = FALSE;
    port.usbNextByte = 0;
    port.usbRemaining = 0;
    port.pending.reset();
    port.pendingLength = 0;
    if (port.parser) ResetReplyParser(*port.parser);
    FreeJobList(port);
    FreeJobInfoQueue(port.jobInfoQueue);
    port.jobInfoQueue = nullptr;
  }
  if (!port.toolReply) PublishPortStatusAll(port);
  port.toolSessionOpen = FALSE;
}

DWORD PortStatusPollThread(LPVOID param) {
  PortContext& port = *static_cast<PortContext*>(param);
  port.pollRounds = 0;
  SyncPrinterNodes(port);
  SetExtStatusPolling(port, true);
  bool locked = false;
  if (PollingNotNeeded(port)) {
    locked = AcquirePortLock(port, kPortLockWaitMs);
    EndPolling(port);
  } else {
    bool refreshed = false;
    for (;;) {
      bool skip = true;
      if (MayRun(port) && !PollingNotNeeded(port)) {
        refreshed = CountRound(port);
        skip = !HasNodes(port) || !MayRun(port);
      }
      if (!skip) {
        const DWORD start = GetTickCount();
        if (!LockOrWake(port)) continue;
        BindStatusManager(port);
        if (JobActive(port)) CheckJobPaused(port);
        if (!JobActive(port) && !JobsListed(port) && port.jobRequest) {
          port.jobRequest = FALSE;
          port.takeData = FALSE;
        }
        if (MayRun(port) && PollingNotNeeded(port)) {
          ReleasePortLock(port);
        } else {
          if (HasNodes(port) || JobsListed(port)) PollRound(port);
          if ((port.state & kStateSilent) && (JobActive(port) || JobsListed(port)) && !JobRecordExists(port))
            EndJobBookkeeping(port, false);
          if (!JobActive(port) && !JobsListed(port) && port.jobRequest) {
            if (IsBidi(port)) port.ustatusOffOwed = TRUE;
            port.jobRequest = FALSE;
            port.takeData = FALSE;
          }
          ReleasePortLock(port);
          if (MayRun(port) && !PollingNotNeeded(port) && HasNodes(port))
            WaitForSingleObject(port.pollWake, PollWaitMs(port, GetTickCount() - start));
        }
      }
      locked = LockUnlessClosing(port);
      if (MayRun(port) && PollingNotNeeded(port)) break;
      if (refreshed) SyncPrinterNodes(port);
      if (!HasNodes(port) || !MayRun(port)) break;
      if (locked) ReleasePortLock(port);
      locked = false;
    }
    EndPolling(port);
    if (!HasNodes(port) && MayRun(port)) {
      InitPrinterExtStatus(port);
      ResetPrinterStatus(port, false);
      ResetErrorVariables(port, false);
    }
  }
  ResetPortStatus(port);
  FinishThread(port, locked);
  return 0;
}

DWORD ExtStatusRefreshThread(LPVOID param) {
  PortContext& port = *static_cast<PortContext*>(param);
  SyncPrinterNodes(port);
  SetExtStatusPolling(port, true);
  for (;;) {
    WaitForSingleObject(port.pollWake, kExtRefreshIntervalMs);
    if (port.suspendRequested && JobActive(port)) {
      port.suspendRequested = FALSE;
      port.ustatusOffOwed = FALSE;
      break;
    }
    if (!MayRun(port) || JobActive(port)) break;
    if (!AnyUnfinishedJob(port)) break;
    if (!LockOrWake(port)) continue;
    if (!MayRun(port) || JobActive(port)) {
      ReleasePortLock(port);
      break;
    }
    BindStatusManager(port);
    PollDeviceId(port);
    ReleasePortLock(port);
  }
  const bool locked = AcquirePortLock(port, kPortLockWaitMs);
  port.extRefreshByJobEvent = FALSE;
  SyncPrinterNodes(port);
  SetExtStatusPolling(port, false);
  FinishThread(port, locked);
  return static_cast<DWORD>(-1);
}

DWORD RefreshRequestGroups(PortContext& port, LPCWSTR printerName) {
  PrinterNode* node = FindPrinterNode(port, printerName);
  if (!node || !node->manager || !node->getPrinterStatusA || !port.statusTable) return 0;
  DWORD needed = 0;
  node->getPrinterStatusA(node->manager, kRefreshStatusValue, nullptr, 0, &needed);
  if (needed == 0) return 0;
  if (needed > kRefreshStatusMaxBytes) needed = kRefreshStatusMaxBytes;
  std::vector<char> text(needed + 1, '\0');
  DWORD got = needed;
  if (node->getPrinterStatusA(node->manager, kRefreshStatusValue, text.data(), needed, &got) != 0) return 0;
  const std::string_view list(text.data(), strnlen(text.data(), needed));
  DWORD groups = 0;
  size_t begin = 0;
  while (begin <= list.size()) {
    size_t end = list.find(';', begin);
    if (end == std::string_view::npos) end = list.size();
    const std::string name(list.substr(begin, end - begin));
    begin = end + 1;
    if (name.empty()) continue;
    StatusVariable* row = FindVariable(name.c_str(), port.statusTable.get(), port, false);
    if (!row || !VariableApplies(*row, node->modelMask)) continue;
    if (port.replyDrivenEnd && (name == "PrinterQueue" || name == "PrintingJobInfo2"))
      groups |= kRefreshDeviceStatus;
    else
      groups |= row->refreshGroup;
  }
  return groups;
}

LONG RefreshPrinterStatus(LPCWSTR printerName, PortContext& port) {
  port.toolReply = FALSE;
  if (!printerName || !*printerName || !port.statusTable) return kRefreshNoSuchValue;
  SyncPrinterNodes(port);
  BindStatusManager(port);
  if (!IsBidi(port)) return kRefreshNoSuchValue;
  DWORD groups = 0;
  {
    PortSection section(port);
    groups = RefreshRequestGroups(port, printerName);
  }
  const bool pollRuns = port.state & kStatePollRunning;
  const DWORD needsPoll = kRefreshFullReset | kRefreshDeviceStatus;
  if (groups == 0 || (pollRuns && (groups & needsPoll) && !(groups & kRefreshDeviceVariables)) || JobsListed(port) ||
      JobActive(port) || port.toolSessionOpen)
    return kRefreshNoSuchValue;
  if (!AcquirePortLock(port, kPortLockWaitMs)) return kRefreshBusy;
  if (JobsListed(port) || JobActive(port)) {
    ReleasePortLock(port);
    return kRefreshNoSuchValue;
  }
  PollDeviceId(port);
  if (IsTcp(port)) {
    BYTE language[sizeof(WORD)] = {};
    QueryDisplayLanguage(port, language, sizeof language);
    ReleasePortLock(port);
    return kRefreshDone;
  }
  LONG code = kRefreshDone;
  if (groups & (kRefreshInfoStatus | kRefreshServiceTag | kRefreshDisplayLang)) {
    code = QueryDevice(port, printerName, groups);
  } else if (groups & kRefreshDeviceStatus) {
    DWORD words[3] = {};
    PortSection section(port);
    GetPrinterStatus(port, words);
    code = (words[1] & kPrinterStatusSilent) ? kRefreshDeviceState : kRefreshDone;
  }
  if (!(port.state & kStatePollRunning)) {
    if (groups & kRefreshFullReset) port.toolReply = TRUE;
    ResetPortStatus(port);
  }
  ReleasePortLock(port);
  return code;
}

}  // namespace jobmon
