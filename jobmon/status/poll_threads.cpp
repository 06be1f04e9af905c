/*
 * Polls a port's device in a worker thread and publishes its status, and serves single refresh
 * requests in the caller's thread. StartThread claims kPollRunning, so the full poll thread and
 * the lighter extended-status thread exclude each other on a port. A round of the full thread
 * takes the port lock, binds the status manager, talks to the device in PollRound, releases the
 * lock and waits on the wake event. A stopper clears kPollMayRun, sets that event and waits until
 * FinishThread has cleared kPollRunning. The port lock covers traffic with the device, while
 * PortSection covers the shared lists and variables for short moments.
 */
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
#include "jobmon/status/back_channel_drain.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/job_tracking.h"
#include "jobmon/status/monitored_port.h"
#include "jobmon/status/named_values.h"
#include "jobmon/status/port_channel.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/reply_parser.h"
#include "jobmon/status/status_publication.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {
namespace {

// PrinterStatus word 2: the device reports an error the watch follows.
constexpr DWORD kWatchedErrorBits = 0x40 | 0x10;
// PrinterStatus word 2: the device is busy with something of its own.
constexpr DWORD kUstatusOffBusyBits = 0x1000 | 0x200;
// PrinterStatus word 2: a "Refresh:" finds the device busy.
constexpr DWORD kRefreshBusyBit = 0x08;
// The job's marks that ResetPortStatus clears; it keeps the pseudo
// document's and the missing job record's, and every mark of the device
// goes.
constexpr JobFlag kJobMarksReset = kJobActive | kJobHeaderWritten | kJobHeaderPending | kJobCanceled | kJobEndHandled |
                                   kJobTcpEndInProgress | kJobSpoolerDeletes | kJobCanceledOnDevice;
constexpr DeviceFlag kDeviceMarksReset = kDeviceRecognised | kDeviceSilent | kDeviceRereadStatus;
// The value a node's status manager keeps the names of a refresh in.
constexpr char kRefreshStatusValue[] = "RefreshStatus";
// The value's size is asked first; a list longer than this is cut.
constexpr DWORD kRefreshStatusMaxBytes = 4096;
// Numeric priorities as SetThreadPriority takes them; StartThread chooses between the two.
constexpr int kThreadPriorityBelowNormal = -1;
constexpr int kThreadPriorityLowest = -2;

// sizeof of these arrays counts the terminating zero, so appending one to a block takes sizeof -
// 1.
constexpr char kUel[] = "\x1b%-12345X";
constexpr char kDinquireLang[] = "@PJL DINQUIRE LANG\r\n";
constexpr char kInfoStatus[] = "@PJL INFO STATUS\r\n";
constexpr char kInfoServiceTag[] = "@PJL INFO SERVICETAG\r\n";

// Another thread can clear the flag at any moment, so the answer is good only for now; the poll
// loops ask again after each step that may take long.
bool MayRun(const MonitoredPort& port) { return port.poll.state.Has(kPollMayRun); }
bool PollThreadKind(const MonitoredPort& port) { return port.endpoint.kind & (kKindUsb | kKindCom | kKindTcpIp); }

// PrinterExtStatus with kExtStatusPolling set or cleared, marked changed and
// published.
void SetExtStatusPolling(MonitoredPort& port, bool on) {
  {
    PortSection section(port);
    StatusVariable* row = FindVariable(port, "PrinterExtStatus", true);
    if (row) {
      // Reads the present value first so that its other bits survive; only the polling bit
      // changes.
      DWORD value = 0;
      GetVariableDword(port, "PrinterExtStatus", &value);
      value = on ? (value | kExtStatusPolling) : (value & ~kExtStatusPolling);
      SetVariableData(row, &value, true);
    }
  }
  // Published after the critical section has been left, so that it is not held during the
  // publication.
  PublishChangedVariables(port);
}

// The port lock, or the wake event first: true with the lock.
bool LockOrWake(MonitoredPort& port) {
  // Ports of this kind do not wait here at all and go on at once.
  if (port.endpoint.kind & kKindNetConnection) return true;
  // The lock comes first because a wait for any of several objects reports the lowest signaled
  // index: if both are ready the lock is taken and the wake signal stays for the next wait.
  const HANDLE handles[2] = {port.portLock, port.poll.wake};
  const DWORD r = WaitForMultipleObjects(2, handles, FALSE, kPortLockWaitMs);
  // An abandoned lock is held by this thread just as one released in order. A wake or a timeout
  // gives false without the lock, and the caller goes back to test its flags.
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0;
}

// The port lock unless the port is closing; true when it is held.
bool LockUnlessClosing(MonitoredPort& port) {
  // A false answer means that the caller goes on without the lock and must not release it, so the
  // poll thread keeps the result in `locked`.
  if (port.state.Has(kPortClosing)) return false;
  return AcquirePortLock(port, kPortLockWaitMs);
}

// The spooler's level-1 record of the current job through the current
// node's printer handle; false without node, handle or record.
bool ReadCurrentJob(MonitoredPort& port, DWORD* status) {
  HANDLE printer = nullptr;
  {
    // Only the handle is fetched inside the section; the spooler calls below run outside it, as
    // they may take long.
    PortSection section(port);
    if (!port.currentNode) return false;
    printer = NodePrinterHandle(*port.currentNode);
  }
  if (!printer) return false;
  DWORD needed = 0;
  GetJobW(printer, port.job.id, 1, nullptr, 0, &needed);
  // The first call only asks for the size. Anything below one record means that the job could not
  // be found or read.
  if (needed < sizeof(JOB_INFO_1W)) return false;
  std::vector<BYTE> buf(needed);
  if (!GetJobW(printer, port.job.id, 1, buf.data(), needed, &needed)) return false;
  *status = reinterpret_cast<const JOB_INFO_1W*>(buf.data())->Status;
  return true;
}

// JobStatus kJobStatusPaused follows the spooler's record while a job is
// active.
void CheckJobPaused(MonitoredPort& port) {
  DWORD status = 0;
  // Evaluated from left to right: without an active job the spooler is not asked. A missing record
  // counts as not paused, so the bit is cleared then too.
  const bool paused = JobActive(port) && ReadCurrentJob(port, &status) && (status & JOB_STATUS_PAUSED);
  UpdateJobStatusBits(port, kJobStatusPaused, paused);
}

bool JobRecordExists(MonitoredPort& port) {
  DWORD status = 0;
  // False also when there is no current node or no printer handle, not only when the spooler has
  // dropped the job.
  return ReadCurrentJob(port, &status);
}

// Whether a printer of the port has a spooler job that is not finished.
bool AnyUnfinishedJob(MonitoredPort& port) {
  // The handles are collected under the section and used after it, so the spooler is not asked
  // while the node list is held.
  std::vector<HANDLE> printers;
  {
    PortSection section(port);
    for (PrinterNode* node = port.printerNodes; node; node = node->next)
      if (HANDLE h = NodePrinterHandle(*node)) printers.push_back(h);
  }
  // A job is unfinished when none of the mask's bits is set in its status; one such job on any
  // printer settles the answer.
  const DWORD mask = Monitor().jobStatusMask;
  for (HANDLE printer : printers) {
    DWORD needed = 0, count = 0;
    EnumJobsW(printer, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &count);
    if (needed == 0) continue;
    std::vector<BYTE> buf(needed);
    // The queue can grow between the size query and this call; the printer is then passed over
    // until the next time.
    if (!EnumJobsW(printer, 0, 0xFFFFFFFF, 1, buf.data(), needed, &needed, &count)) continue;
    // Keeps the loop within the buffer even if the returned count were larger than the records
    // that fit.
    const DWORD fit = static_cast<DWORD>(buf.size() / sizeof(JOB_INFO_1W));
    const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
    for (DWORD i = 0; i < count && i < fit; ++i)
      if ((jobs[i].Status & mask) == 0) return true;
  }
  return false;
}

void ClearRequests(MonitoredPort& port) {
  // Leaves `ustatusOffOwed` alone, which is a debt to the device and not a request; EndPolling
  // settles that one itself.
  port.poll.suspendRequest = FALSE;
  port.poll.wakeUpRequest = FALSE;
  port.poll.jobRequest = FALSE;
  port.poll.errorWatch = FALSE;
  port.poll.errorWatchTick = 0;
}

// Releases the lock when it is held, clears the running state and tells the
// stoppers. The lock goes first: a stopper that sees the thread ended may
// close the port and its lock at once. The stopped event outlives this last
// use: it is closed only after the thread has been joined (JoinPollThread).
void FinishThread(MonitoredPort& port, bool locked) {
  if (locked) ReleasePortLock(port);
  // The flag goes before the event, because StopPollThreads tests the flag after each wait: the
  // other way round it could be woken and still find the thread running.
  port.poll.state.Clear(kPollMayRun | kPollRunning);
  SetEvent(port.poll.stopped);
}

// The round counter: the printer nodes are refreshed every third round.
// True when this round refreshed them.
bool CountRound(MonitoredPort& port) {
  // The counter runs 0, 1, 2 and back to 0. At 0 the nodes are refreshed and it becomes 1; the
  // next round makes it 2; the third finds the old value 2 and sets it to 0. So rounds 1, 4, 7 and
  // so on refresh, and setting it to 0 forces a refresh in the next round.
  if (port.poll.rounds == 0) {
    SyncPrinterNodes(port);
    port.poll.rounds = 1;
    return true;
  }
  const DWORD old = port.poll.rounds++;
  if (old > 1) port.poll.rounds = 0;
  return false;
}

// The job list is changed under the per-port critical section, also by
// threads that do not hold the port lock (ClosePort, the reply parser).
bool JobsListed(MonitoredPort& port) {
  PortSection section(port);
  return port.jobHead != nullptr;
}

bool HasNodes(MonitoredPort& port) {
  PortSection section(port);
  return port.printerNodes != nullptr;
}

bool StartThread(MonitoredPort& port, LPTHREAD_START_ROUTINE routine) {
  if (!PollThreadKind(port)) return false;
  // The running flag is the claim: of two starters only one goes on.
  if (port.poll.state.TestAndSet(kPollRunning)) return false;
  // A thread that ended before leaves its handle; it is past its last use
  // of the port once its running flag is clear.
  if (HANDLE old = std::exchange(port.poll.thread, nullptr)) {
    // Joins the earlier thread before its handle is closed. This is short, since its running flag
    // was already clear when this starter won the claim.
    WaitForSingleObject(old, INFINITE);
    CloseHandle(old);
  }
  port.poll.state.Set(kPollMayRun);
  // A signal left from an earlier stop would cut the new thread's first wait short, and a stopped
  // event still set would tell a stopper that the new thread had already ended.
  if (port.poll.wake) ResetEvent(port.poll.wake);
  if (port.poll.stopped) ResetEvent(port.poll.stopped);
  // Created suspended, so that its priority is set and its handle stored before its first
  // instruction runs.
  HANDLE thread = CreateThread(nullptr, kWorkerStackSize, routine, &port, CREATE_SUSPENDED, nullptr);
  if (!thread) {
    // Gives the claim back and sets the stopped event again; otherwise no later start could
    // succeed and a stopper would wait for a thread that never existed.
    port.poll.state.Clear(kPollMayRun | kPollRunning);
    if (port.poll.stopped) SetEvent(port.poll.stopped);
    return false;
  }
  SetThreadPriority(thread, (port.device.portMode & kPortModeMemoryFlow) ? kThreadPriorityBelowNormal
                                                                     : kThreadPriorityLowest);
  port.poll.thread = thread;
  ResumeThread(thread);
  return true;
}

// Writes `block` whole through the port monitor; false when any of it
// stayed behind (the rest is dropped).
bool WriteWhole(MonitoredPort& port, const std::string& block) {
  DWORD written = 0;
  const BOOL ok = WritePendingAware(port, reinterpret_cast<const BYTE*>(block.data()),
                                    static_cast<DWORD>(block.size()), &written, false);
  // Success needs all three: the call worked, it took every byte, and nothing is left pending in
  // the port's output.
  if (ok && written == block.size() && port.job.output.length == 0) return true;
  // Drops the remainder, so that the end of a broken query cannot go out in front of later data.
  port.job.output.bytes.reset();
  port.job.output.length = 0;
  return false;
}

// Step 6 of "Refresh:": the PJL queries of the groups. The caller holds the
// port lock.
LONG QueryDevice(MonitoredPort& port, LPCWSTR printerName, DWORD groups) {
  DWORD words[3] = {};
  const PrinterNode* node = nullptr;
  {
    PortSection section(port);
    // The node pointer is looked up and used inside this one section, and the status words are
    // copied out for the test after it. A silent device is reported before a model mismatch.
    if (!GetPrinterStatus(port, words)) return kRefreshNoSuchValue;
    node = FindPrinterNode(port, printerName);
    if (words[1] & kPrinterStatusSilent) return kRefreshDeviceState;
    if (!node || !MasksShareBit(node->modelMask, port.device.modelMask)) return kRefreshModelMismatch;
  }
  if (words[2] & kRefreshBusyBit) return kRefreshBusy;
  // Remembers whether the document was opened here; one that was open already belongs to someone
  // else and stays open.
  bool opened = false;
  if (!port.state.Has(kPortDocOpen)) {
    if (!PortStartStatusDoc(port)) return kRefreshNoSuchValue;
    port.state.Set(kPortDocOpen);
    opened = true;
  }
  // Comes before the write: draining after it could take away the answer itself.
  DrainBackChannel(false, port);
  // Room for every part first: GCC 12 at -O3 otherwise sees the appends
  // reach past the string's short buffer (a false -Warray-bounds).
  std::string block;
  block.reserve(2 * sizeof kUel + sizeof kDinquireLang + sizeof kInfoStatus + sizeof kInfoServiceTag);
  // One UEL, the query lines wanted, one UEL. For the display language alone that is 9 + 20 + 9 =
  // 38 bytes, with all three queries 9 + 20 + 18 + 22 + 9 = 78.
  block.append(kUel, sizeof kUel - 1);
  if (groups & kRefreshDisplayLang) block.append(kDinquireLang, sizeof kDinquireLang - 1);
  if (groups & kRefreshInfoStatus) block.append(kInfoStatus, sizeof kInfoStatus - 1);
  if (groups & kRefreshServiceTag) block.append(kInfoServiceTag, sizeof kInfoServiceTag - 1);
  block.append(kUel, sizeof kUel - 1);
  // As long as this stays set, the ResetPortStatus that may follow leaves out
  // PublishPortStatusAll.
  port.tool.replyAwaited = TRUE;
  LONG code = kRefreshBusy;
  if (WriteWhole(port, block)) {
    // A fixed number of reads with a pause between them but none before the first. kRefreshDone
    // then says that the query was written whole and the reads were made, not that the device
    // answered.
    for (int i = 0; i < kRefreshReads; ++i) {
      if (i > 0) Sleep(kRefreshReadPauseMs);
      ReadPjlReplies(port, true);
    }
    code = kRefreshDone;
  }
  // The flag is cleared only if the port monitor really ended the document; otherwise the port
  // goes on counting it as open.
  if (opened && PortEndDoc(port)) port.state.Clear(kPortDocOpen);
  return code;
}

}  // namespace

// False when the kind of port has no poll thread, when either of the two threads already runs, or
// when the thread could not be created.
bool StartPortPollThread(MonitoredPort& port) { return StartThread(port, PortStatusPollThread); }

bool LaunchExtStatusThread(MonitoredPort& port) { return StartThread(port, ExtStatusRefreshThread); }

void StopExtStatusThread(MonitoredPort& port) {
  // Does nothing unless the mark says that the running thread is the extended-status one, so that
  // a full poll thread is not stopped by mistake.
  if (!port.poll.extStartedByJobEvent) return;
  port.poll.state.Clear(kPollMayRun);
  if (port.poll.wake) SetEvent(port.poll.wake);
  // The wait is bounded and its result is not reported: the thread may still be finishing when
  // this returns.
  if (port.poll.stopped) WaitForSingleObject(port.poll.stopped, kPollThreadStopWaitMs);
}

bool StopPollThreads(MonitoredPort& port, DWORD limitMs) {
  if (!port.poll.state.Has(kPollRunning)) return true;
  port.poll.state.Clear(kPollMayRun);
  if (port.poll.wake) SetEvent(port.poll.wake);
  const DWORD start = GetTickCount();
  while (port.poll.state.Has(kPollRunning)) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms. The limit is tested between steps, so it can be exceeded by up to one step.
    if (limitMs != INFINITE && GetTickCount() - start >= limitMs) return false;
    if (port.poll.stopped)
      WaitForSingleObject(port.poll.stopped, kPollStopStepMs);
    else
      Sleep(kPollStopStepMs);
  }
  return true;
}

void JoinPollThread(MonitoredPort& port) {
  // First the request to stop, without a limit, then a wait on the thread itself: the running flag
  // is cleared a moment before the thread's last SetEvent, so the flag alone does not allow the
  // port to be destroyed.
  StopPollThreads(port, INFINITE);
  if (HANDLE thread = std::exchange(port.poll.thread, nullptr)) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
}

void RequestErrorWatch(MonitoredPort& port) {
  // The time is stored before the flag. In the other order the poll thread could see the watch on
  // with an old tick and end it at once as expired.
  port.poll.errorWatchTick = GetTickCount();
  port.poll.errorWatch = TRUE;
}

// Answers 1 when polling can end, but also updates the requests on the way, so it is more than a
// test. A suspend comes first, then the error watch, and after that any remaining request keeps
// the thread polling.
int PollingNotNeeded(MonitoredPort& port) {
  if (port.poll.suspendRequest) {
    // An active job outranks the suspend: the request is dropped and polling goes on.
    if (JobActive(port)) {
      port.poll.suspendRequest = FALSE;
      port.poll.ustatusOffOwed = FALSE;
      return 0;
    }
    // `suspendRequest` itself stays set here, because EndPolling still reads it to release the
    // listed jobs. The debt noted here is settled there as well.
    if (JobsListed(port) && IsBidi(port)) port.poll.ustatusOffOwed = TRUE;
    port.poll.wakeUpRequest = FALSE;
    port.poll.jobRequest = FALSE;
    port.poll.errorWatch = FALSE;
    port.poll.errorWatchTick = 0;
    return 1;
  }
  if (port.poll.errorWatch) {
    DWORD words[3] = {};
    {
      PortSection section(port);
      GetPrinterStatus(port, words);
    }
    // The watch ends as soon as the device no longer reports one of the errors, or when it has
    // lasted longer than kErrorWatchMs.
    if (!(words[2] & kWatchedErrorBits) || GetTickCount() - port.poll.errorWatchTick > kErrorWatchMs) {
      port.poll.errorWatch = FALSE;
      port.poll.errorWatchTick = 0;
    }
  }
  if (!port.poll.jobRequest) port.job.state.Clear(kJobTcpEndInProgress);
  return (port.poll.wakeUpRequest || port.poll.jobRequest || port.poll.errorWatch) ? 0 : 1;
}

DWORD PollWaitMs(MonitoredPort& port, DWORD heldMs) {
  // With an active job the interval counts from the start of the round: one that took 30 ms is
  // followed by a wait of kPollJobIntervalMs - 30. The comparison prevents the unsigned
  // subtraction from wrapping into a huge wait after a long round. The other intervals run in
  // full.
  if (port.job.state.Has(kJobActive)) return heldMs >= kPollJobIntervalMs ? 0 : kPollJobIntervalMs - heldMs;
  if (JobsListed(port)) return kPollListedIntervalMs;
  return kPollIdleIntervalMs;
}

void PollRound(MonitoredPort& port) {
  port.poll.statusDocOpened = FALSE;
  port.poll.polledWithDoc = FALSE;
  bool opened = false;
  bool skipDevice = false;
  // Soon after a one-byte write the device is not asked for its ID. Pending output and replies are
  // still handled below; once the quiet time is over, the tick is reset so that the test is not
  // repeated.
  if (port.job.output.lastOneByteWriteTick != kNoTick) {
    if (GetTickCount() - port.job.output.lastOneByteWriteTick < kOneByteWriteQuietMs)
      skipDevice = true;
    else
      port.job.output.lastOneByteWriteTick = kNoTick;
  }
  if (!skipDevice) {
    if (IsTcp(port)) {
      PollDeviceId(port);
      // A TCP port is done after this and returns; the steps below are reached on it only during
      // the quiet time.
      if (!port.job.state.Has(kJobHeaderPending)) ScanDeviceJobTable(port);
      return;
    }
    if (IsBidi(port)) {
      if (!port.state.Has(kPortDocOpen) && PortStartStatusDoc(port)) {
        port.state.Set(kPortDocOpen);
        opened = true;
      }
      PollDeviceId(port);
      port.poll.polledWithDoc = TRUE;
    }
  }
  // Bytes that a job left behind are sent now that no job is active, unless the job was canceled
  // on the device.
  if (port.job.output.length && !JobActive(port) && !port.job.state.Has(kJobCanceledOnDevice)) {
    OpenStatusDocument(port);
    const DWORD mode = port.device.portMode;
    const BOOL takeData = port.device.takeData;
    // On a USB port outside memory-flow mode, the mode and `takeData` are switched on for this one
    // write. Both old values must be put back, or later writes would run in the wrong mode.
    const bool forceFlow = IsUsb(port) && !(mode & kPortModeMemoryFlow);
    if (forceFlow) {
      port.device.portMode |= kPortModeMemoryFlow;
      port.device.takeData = TRUE;
    }
    DWORD written = 0;
    // Null data of length 0: only what is already pending is sent.
    WritePendingAware(port, nullptr, 0, &written, true);
    if (forceFlow) {
      port.device.portMode = mode;
      port.device.takeData = takeData;
    }
  }
  if (JobsListed(port) || JobActive(port)) {
    if (!port.state.Has(kPortDocOpen) && IsBidi(port) && PortStartStatusDoc(port)) {
      port.state.Set(kPortDocOpen);
      opened = true;
    }
    ReadPjlReplies(port, true);
  }
  // `opened` and `statusDocOpened` cannot both stand for the same document, since
  // OpenStatusDocument leaves one that is already open alone. So each is closed by the side that
  // opened it, and a job's document by neither.
  if (opened && PortEndDoc(port)) port.state.Clear(kPortDocOpen);
  CloseStatusDocument(port);
}

void EndPolling(MonitoredPort& port) {
  // Has to run before ClearRequests, which wipes the suspend request it depends on.
  if (port.poll.suspendRequest && JobsListed(port)) ReleaseAllJobs(port);
  if (port.poll.ustatusOffOwed && !IsTcp(port)) {
    // A closing port gets no message any more, but the debt is dropped all the same. On a TCP port
    // nothing is sent and the last line clears the debt.
    if (!port.state.Has(kPortClosing)) SendUstatusOff(port);
    port.poll.ustatusOffOwed = FALSE;
  }
  if (port.status.table) {
    SyncPrinterNodes(port);
    SetExtStatusPolling(port, false);
  }
  ClearRequests(port);
  port.poll.ustatusOffOwed = FALSE;
}

int SendUstatusOff(MonitoredPort& port) {
  {
    PortSection section(port);
    DWORD words[3] = {};
    GetPrinterStatus(port, words);
    // A silent, unrecognised or busy device is left alone and the result is 0. A result of 1 says
    // only that the write was tried.
    if ((words[1] & kPrinterStatusSilent) || !port.device.state.Has(kDeviceRecognised) || (words[2] & kUstatusOffBusyBits))
      return 0;
  }
  bool opened = false;
  if (!port.state.Has(kPortDocOpen)) {
    if (!PortStartStatusDoc(port)) return 0;
    port.state.Set(kPortDocOpen);
    opened = true;
  }
  DWORD written = 0;
  WritePendingAware(port, reinterpret_cast<const BYTE*>(kUstatusOffMessage), kUstatusOffLength, &written, false);
  if (opened && PortEndDoc(port)) port.state.Clear(kPortDocOpen);
  // Whatever part of the message was not taken is thrown away, so that it cannot turn up in front
  // of the next job's data.
  port.job.output.bytes.reset();
  port.job.output.length = 0;
  return 1;
}

int OpenStatusDocument(MonitoredPort& port) {
  // Also 1 when nothing had to be opened, so the result does not tell the caller whether to close
  // anything; `statusDocOpened` does.
  if (port.state.Has(kPortDocOpen) || !IsBidi(port)) return 1;
  if (!PortStartStatusDoc(port)) return 0;
  port.state.Set(kPortDocOpen);
  port.poll.statusDocOpened = TRUE;
  return 1;
}

void CloseStatusDocument(MonitoredPort& port) {
  if (!port.poll.statusDocOpened) return;
  // Cleared before the document is ended, so a second call does nothing even if the end fails.
  port.poll.statusDocOpened = FALSE;
  if (port.state.Has(kPortDocOpen) && PortEndDoc(port)) port.state.Clear(kPortDocOpen);
}

// Returns the port to its state without jobs. It frees the job list and drops pending output, so
// it must not run beside a polling thread: the thread calls it at its own end, and a refresh only
// while none runs.
void ResetPortStatus(MonitoredPort& port) {
  port.job.state.Clear(kJobMarksReset);
  port.device.state.Clear(kDeviceMarksReset);
  port.poll.rounds = 0;
  ResetErrorVariables(port, true);
  {
    PortSection section(port);
    SetJobStatus(port, 0);
  }
  PublishChangedVariables(port);
  ResetDisplayVariables(port, true);
  {
    // Half a reply, the parser's state, the unsent output and the job lists go together in one
    // section, so that no other thread finds a new reply joined to old remains.
    PortSection section(port);
    port.status.replyCarry.reset();
    port.job.output.writeBlocked = 0;
    port.job.output.usbPartial = FALSE;
    port.job.output.usbNextByte = 0;
    port.job.output.usbRemaining = 0;
    port.job.output.bytes.reset();
    port.job.output.length = 0;
    if (port.status.parser) ResetReplyParser(*port.status.parser);
    FreeJobList(port);
    FreeJobInfoQueue(port.status.jobInfoQueue);
    port.status.jobInfoQueue = nullptr;
  }
  if (!port.tool.replyAwaited) PublishPortStatusAll(port);
  port.tool.open = FALSE;
}

// Thread routine of the full polling. It either finds at once that nothing asks for polling, or
// loops until the requests, the printer nodes or the permission to run are gone. Both ways clean
// up through EndPolling, ResetPortStatus and FinishThread, in that order.
DWORD PortStatusPollThread(LPVOID param) {
  MonitoredPort& port = *static_cast<MonitoredPort*>(param);
  port.poll.rounds = 0;
  SyncPrinterNodes(port);
  SetExtStatusPolling(port, true);
  bool locked = false;
  if (PollingNotNeeded(port)) {
    // The wait for the lock is bounded and the clean-up goes on without it if need be; `locked`
    // tells FinishThread whether there is something to release.
    locked = AcquirePortLock(port, kPortLockWaitMs);
    EndPolling(port);
  } else {
    bool refreshed = false;
    for (;;) {
      bool skip = true;
      if (MayRun(port) && !PollingNotNeeded(port)) {
        refreshed = CountRound(port);
        // Refreshing the nodes may have taken a while or emptied the list, so both conditions are
        // tested again before the lock is sought.
        skip = !HasNodes(port) || !MayRun(port);
      }
      if (!skip) {
        const DWORD start = GetTickCount();
        // Woken or timed out without the lock: back to the top, where a stop or a suspend is
        // noticed.
        if (!LockOrWake(port)) continue;
        BindStatusManager(port);
        if (JobActive(port)) CheckJobPaused(port);
        // The job that asked for polling is gone already, so its request must not keep the thread
        // alive.
        if (!JobActive(port) && !JobsListed(port) && port.poll.jobRequest) {
          port.poll.jobRequest = FALSE;
          port.device.takeData = FALSE;
        }
        // Asked again under the lock, as the requests may have changed while waiting for it. The
        // exit itself is left to the test at the bottom of the loop.
        if (MayRun(port) && PollingNotNeeded(port)) {
          ReleasePortLock(port);
        } else {
          if (HasNodes(port) || JobsListed(port)) PollRound(port);
          // A silent device cannot report the end of a job. Once the spooler has no record of it
          // either, the bookkeeping is ended here, or the job would stay listed and keep the
          // thread polling.
          if (port.device.state.Has(kDeviceSilent) && (JobActive(port) || JobsListed(port)) && !JobRecordExists(port))
            EndJobBookkeeping(port, false);
          // Unlike the test before the round, this one sees jobs that ended during it, so a
          // bidirectional device is still owed the switch-off of its unsolicited status.
          if (!JobActive(port) && !JobsListed(port) && port.poll.jobRequest) {
            if (IsBidi(port)) port.poll.ustatusOffOwed = TRUE;
            port.poll.jobRequest = FALSE;
            port.device.takeData = FALSE;
          }
          // Released before the wait, so that the job path can use the port between rounds.
          ReleasePortLock(port);
          if (MayRun(port) && !PollingNotNeeded(port) && HasNodes(port))
            WaitForSingleObject(port.poll.wake, PollWaitMs(port, GetTickCount() - start));
        }
      }
      // Taken again for the tests below: a break leaves the loop with the lock held for the
      // clean-up, and otherwise it is given back at the bottom.
      locked = LockUnlessClosing(port);
      if (MayRun(port) && PollingNotNeeded(port)) break;
      if (refreshed) SyncPrinterNodes(port);
      if (!HasNodes(port) || !MayRun(port)) break;
      if (locked) ReleasePortLock(port);
      locked = false;
    }
    EndPolling(port);
    // The last printer node went away without anyone stopping the thread, so the values still
    // shown for the printer are put back to their initial state.
    if (!HasNodes(port) && MayRun(port)) {
      InitPrinterExtStatus(port);
      ResetPrinterStatus(port, false);
      ResetErrorVariables(port, false);
    }
  }
  ResetPortStatus(port);
  // Must stay the last use of the port, which may be closed as soon as the lock is free and the
  // flag is clear.
  FinishThread(port, locked);
  return 0;
}

// The lighter thread: at each interval it only binds the status manager and polls the device ID,
// and it ends when a job becomes active or no printer of the port has an unfinished job. It does
// not reset the port's status at its end.
DWORD ExtStatusRefreshThread(LPVOID param) {
  MonitoredPort& port = *static_cast<MonitoredPort*>(param);
  SyncPrinterNodes(port);
  SetExtStatusPolling(port, true);
  for (;;) {
    // The result is not looked at: after a wake as after a timeout, the tests below decide.
    WaitForSingleObject(port.poll.wake, kExtRefreshIntervalMs);
    if (port.poll.suspendRequest && JobActive(port)) {
      port.poll.suspendRequest = FALSE;
      port.poll.ustatusOffOwed = FALSE;
      break;
    }
    if (!MayRun(port) || JobActive(port)) break;
    if (!AnyUnfinishedJob(port)) break;
    if (!LockOrWake(port)) continue;
    // Tested a second time because a stop or a new job may have come while the thread waited for
    // the lock.
    if (!MayRun(port) || JobActive(port)) {
      ReleasePortLock(port);
      break;
    }
    BindStatusManager(port);
    PollDeviceId(port);
    ReleasePortLock(port);
  }
  const bool locked = AcquirePortLock(port, kPortLockWaitMs);
  // Cleared before the running flag, so that a poll thread started right afterwards is not taken
  // for this one by StopExtStatusThread.
  port.poll.extStartedByJobEvent = FALSE;
  SyncPrinterNodes(port);
  SetExtStatusPolling(port, false);
  FinishThread(port, locked);
  return static_cast<DWORD>(-1);
}

// Turns the names in the node's refresh list into the union of their groups, with 0 for nothing to
// do. The caller holds the port's critical section, since the node and the variable table are used
// directly.
DWORD RefreshRequestGroups(MonitoredPort& port, LPCWSTR printerName) {
  PrinterNode* node = FindPrinterNode(port, printerName);
  if (!node || !node->manager || !node->getPrinterStatusA || !port.status.table) return 0;
  DWORD needed = 0;
  node->getPrinterStatusA(node->manager, kRefreshStatusValue, nullptr, 0, &needed);
  if (needed == 0) return 0;
  if (needed > kRefreshStatusMaxBytes) needed = kRefreshStatusMaxBytes;
  // One byte more than is asked for, so the text ends in a zero even if the manager fills the
  // whole length.
  std::vector<char> text(needed + 1, '\0');
  DWORD got = needed;
  if (node->getPrinterStatusA(node->manager, kRefreshStatusValue, text.data(), needed, &got) != 0) return 0;
  const std::string_view list(text.data(), strnlen(text.data(), needed));
  DWORD groups = 0;
  size_t begin = 0;
  // For "A;B" `begin` goes 0, 2, 4 and the loop ends past the size of 3. After a trailing
  // semicolon `begin` equals the size, which gives one empty name that is skipped.
  while (begin <= list.size()) {
    size_t end = list.find(';', begin);
    if (end == std::string_view::npos) end = list.size();
    const std::string name(list.substr(begin, end - begin));
    begin = end + 1;
    if (name.empty()) continue;
    StatusVariable* row = FindVariable(name.c_str(), port.status.table.get(), port, false);
    if (!row || !VariableApplies(*row, node->modelMask)) continue;
    // While the end of a job is being detected, these two names ask for the device status instead
    // of the group in their row.
    if (port.job.endDetectionArmed && (name == "PrinterQueue" || name == "PrintingJobInfo2"))
      groups |= kRefreshDeviceStatus;
    else
      groups |= row->refreshGroup;
  }
  return groups;
}

LONG RefreshPrinterStatus(LPCWSTR printerName, MonitoredPort& port) {
  port.tool.replyAwaited = FALSE;
  if (!printerName || !*printerName || !port.status.table) return kRefreshNoSuchValue;
  // Nodes and manager come first, because the list of names is read through the manager of this
  // printer's node.
  SyncPrinterNodes(port);
  BindStatusManager(port);
  if (!IsBidi(port)) return kRefreshNoSuchValue;
  DWORD groups = 0;
  {
    PortSection section(port);
    groups = RefreshRequestGroups(port, printerName);
  }
  const bool pollRuns = port.poll.state.Has(kPollRunning);
  const DWORD needsPoll = kRefreshFullReset | kRefreshDeviceStatus;
  // A running poll thread already serves a full reset or the device status, so kRefreshFullReset
  // alone is turned down then; together with kRefreshDeviceVariables it goes on. Listed or active
  // jobs and an open tool refuse any refresh.
  if (groups == 0 || (pollRuns && (groups & needsPoll) && !(groups & kRefreshDeviceVariables)) || JobsListed(port) ||
      JobActive(port) || port.tool.open)
    return kRefreshNoSuchValue;
  if (!AcquirePortLock(port, kPortLockWaitMs)) return kRefreshBusy;
  // A job may have begun during the wait for the lock, so the test is repeated now that none can
  // slip in on the job path.
  if (JobsListed(port) || JobActive(port)) {
    ReleasePortLock(port);
    return kRefreshNoSuchValue;
  }
  PollDeviceId(port);
  if (IsTcp(port)) {
    BYTE language[sizeof(WORD)] = {};
    // On a TCP port only the display language is queried; its result is not examined and the
    // refresh counts as done.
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
  // With a poll thread running the reset is left out, as it would free the jobs and counters that
  // thread works with.
  if (!port.poll.state.Has(kPollRunning)) {
    // Set so that ResetPortStatus does not call PublishPortStatusAll after a full reset.
    if (groups & kRefreshFullReset) port.tool.replyAwaited = TRUE;
    ResetPortStatus(port);
  }
  ReleasePortLock(port);
  return code;
}

}  // namespace jobmon
