#include "jobmon/status/printer_node.h"

#include <string>
#include <type_traits>
#include <vector>

#include "compat/codepage.h"
#include "compat/kernel.h"
#include "compat/module.h"
#include "compat/spooler.h"
#include "compat/sync.h"
#include "compat/timeapi.h"
#include "jobmon/heap.h"
#include "jobmon/monitor_printer.h"
#include "jobmon/proc_address.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/monitored_port.h"
#include "jobmon/status/named_values.h"
#include "jobmon/status/poll_threads.h"
#include "jobmon/status/status_publication.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

constexpr DWORD kDuplicateSameAccess = 0x2;
// Longest wait of a watch thread between two tries of the per-port critical
// section (it is woken when the section is left), in milliseconds.
constexpr DWORD kLockRetryMs = 10;

// Wait indexes of the watch thread.
enum WatchIndex : DWORD {
  kWaitPortClosed = 0,
  kWaitPort,
  kWaitPrinterName,
  kWaitTerminate,
  kWaitPrinterDeleted,
  kWaitStartStatus,
  kWaitJobQueued,
  kWaitExtStatus,
  kWaitStop,
  kWaitCount
};

std::u16string PrefixedName(const char16_t* prefix, LPCWSTR printerName, size_t max) {
  std::u16string name = prefix;
  if (printerName) name += printerName;
  if (name.size() > max) name.resize(max);
  return name;
}

template <class F>
void BindEntry(HMODULE library, const char* name, F*& out) {
  out = ProcAddress<F>(library, name);
}

bool LoadManagerLibrary(PrinterNode& node) {
  node.library = LoadLibraryW(kStatusManagerLibrary);
  if (!node.library) return false;
  BindEntry(node.library, "OpenManagerExW", node.openManagerEx);
  BindEntry(node.library, "CloseManager", node.closeManager);
  BindEntry(node.library, "GetPrinterStatusA", node.getPrinterStatusA);
  BindEntry(node.library, "GetPrinterStatusW", node.getPrinterStatusW);
  BindEntry(node.library, "UpdatePrinterStatusA", node.updatePrinterStatus);
  BindEntry(node.library, "SetNotificationEventExA", node.setNotificationEventEx);
  BindEntry(node.library, "KillNotificationEvent", node.killNotificationEvent);
  return true;
}

void CloseNodeManager(PrinterNode& node) {
  if (node.manager && node.closeManager) node.closeManager(node.manager);
  node.manager = nullptr;
}

void FreeManagerLibrary(PrinterNode& node) {
  if (node.library) FreeLibrary(node.library);
  node.library = nullptr;
  node.openManagerEx = nullptr;
  node.closeManager = nullptr;
  node.getPrinterStatusA = nullptr;
  node.getPrinterStatusW = nullptr;
  node.updatePrinterStatus = nullptr;
  node.setNotificationEventEx = nullptr;
  node.killNotificationEvent = nullptr;
}

// Opens a manager for the node's printer; false (no manager) when the entry
// is missing, the open fails or it gives no handle.
bool OpenNodeManager(PrinterNode& node) {
  if (!node.openManagerEx || !node.printerName) return false;
  HANDLE manager = nullptr;
  if (node.openManagerEx(node.printerName.get(), kStatusManagerServer, kStatusManagerMode, &manager) != 0 ||
      !manager)
    return false;
  node.manager = manager;
  return true;
}

// A wide value of at most `bytes` bytes, always ended inside the buffer.
bool ReadWideValue(const PrinterNode& node, const char16_t* name, DWORD bytes, std::u16string& out) {
  if (!node.manager || !node.getPrinterStatusW) return false;
  std::vector<char16_t> buffer(bytes / sizeof(char16_t) + 1, 0);
  DWORD needed = 0;
  if (node.getPrinterStatusW(node.manager, name, buffer.data(), bytes, &needed) != 0) return false;
  buffer.back() = 0;
  out = buffer.data();
  return true;
}

bool ReadDwordValue(const PrinterNode& node, const char* name, DWORD& value) {
  if (!node.manager || !node.getPrinterStatusA) return false;
  DWORD v = 0, needed = 0;
  if (node.getPrinterStatusA(node.manager, name, &v, sizeof v, &needed) != 0) return false;
  value = v;
  return true;
}

// The manager's port value names this port (or none).
bool PortValueMatches(const MonitoredPort& port, const std::u16string& value) {
  return value.empty() || SameNameNoCase(value, port.endpoint.name);
}

// The checks of a newly opened manager: "Port" and "TerminateManager" read,
// TerminateManager clear, the port this one. A set TerminateManager sets
// kPortTerminateManager.
bool CheckManager(MonitoredPort& port, const PrinterNode& node) {
  std::u16string portValue;
  DWORD terminate = 0;
  const bool portRead = ReadWideValue(node, u"Port", kPortValueBytes, portValue);
  const bool terminateRead = ReadDwordValue(node, "TerminateManager", terminate);
  if (terminateRead && terminate) port.state.Set(kPortTerminateManager);
  return portRead && terminateRead && !terminate && PortValueMatches(port, portValue);
}

PrinterNode* Append(MonitoredPort& port, PrinterNode* node) {
  PrinterNode** at = &port.printerNodes;
  while (*at) at = &(*at)->next;
  *at = node;
  return node;
}

// The printer handle, with the open-printer event set once it is had.
void OpenNodePrinter(PrinterNode& node) {
  if (!node.openPrinterEvent) node.openPrinterEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  NodePrinterHandle(node);
  if (node.openPrinterEvent) SetEvent(node.openPrinterEvent);
}

// A node whose manager passed its checks: the full set (with `sendAll`),
// the stop event, the watch thread and the port status of every node.
void StartBoundNode(MonitoredPort& port, PrinterNode& node, bool sendAll) {
  if (sendAll) PublishAllToNode(port, node);
  if (!node.stopEvent) node.stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (node.stopEvent) StartWatchThread(port, node);
  PublishPortStatusAll(port);
}

bool Signalled(HANDLE h) { return h && WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }

void CloseIfOpen(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

// ----------------------------------------------------------- watch thread

struct WatchStart {
  MonitoredPort* port;
  HANDLE stop;  // the thread's own handle on the node's stop event
};

// Takes the per-port critical section, unless the stop event is set first
// (or while waiting): a thread that frees the node holds the section and
// waits for this thread to end. Between tries it waits for the stop event
// or for the section to be left (MonitoredPort::sectionLeft).
bool EnterUnlessStopped(MonitoredPort& port, HANDLE stop) {
  if (!port.section) return false;
  ++port.sectionWaiters;
  bool entered = false;
  const HANDLE wake[2] = {stop, port.sectionLeft};
  for (;;) {
    if (Signalled(stop)) break;
    ResetEvent(port.sectionLeft);
    if (TryEnterCriticalSection(port.section.get())) {
      ++port.sectionDepth;
      entered = !Signalled(stop);
      if (!entered) LeavePortLock(&port);
      break;
    }
    WaitForMultipleObjects(2, wake, FALSE, kLockRetryMs);
  }
  --port.sectionWaiters;
  return entered;
}

// The port lock, unless the stop event is set first.
bool AcquirePortLockUnlessStopped(MonitoredPort& port, HANDLE stop) {
  if (port.endpoint.kind & kKindNetConnection) return !Signalled(stop);
  const HANDLE handles[2] = {stop, port.portLock};
  const DWORD r = WaitForMultipleObjects(2, handles, FALSE, kPortLockWaitMs);
  return r == WAIT_OBJECT_0 + 1 || r == WAIT_ABANDONED_0 + 1;
}

PrinterNode* NodeOfThread(MonitoredPort& port, DWORD threadId) {
  for (PrinterNode* n = port.printerNodes; n; n = n->next)
    if (n->watchThreadId == threadId) return n;
  return nullptr;
}

// Opens the named auto-reset event, or makes it.
HANDLE OpenOrCreateEvent(const std::u16string& name) {
  if (HANDLE h = OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str())) return h;
  return CreateEventW(nullptr, FALSE, FALSE, name.c_str());
}

bool PrinterHasJobs(PrinterNode& node) {
  HANDLE printer = NodePrinterHandle(node);
  if (!printer) return false;
  DWORD needed = 0, returned = 0;
  EnumJobsW(printer, 0, 0xFFFFFFFFu, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  return EnumJobsW(printer, 0, 0xFFFFFFFFu, 1, buffer.data(), needed, &needed, &returned) && returned > 0;
}

class Watch {
 public:
  Watch(MonitoredPort& port, HANDLE stop) : port_(port), stop_(stop) {}
  ~Watch() {
    CloseEvents();
    CloseIfOpen(stop_);
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  void Run();

 private:
  enum class Exit { kEnd, kCleanUp, kFree };

  bool Setup();
  bool InitialChecks();
  Exit Loop();
  bool OnJobQueued();
  bool OnExtStatusAsked();
  bool TakeOverName(const std::u16string& value);
  // With the section held only this thread can free the node; a stop event
  // set meanwhile means a call made here (a node synchronisation) freed it,
  // its manager closed with it. Then the section is left and the node
  // forgotten.
  bool NodeFreedHere() {
    if (!Signalled(stop_)) return false;
    node_ = nullptr;
    registered_ = false;
    LeavePortLock(&port_);
    return true;
  }
  void Kill() {
    if (registered_ && node_ && node_->manager && node_->killNotificationEvent)
      node_->killNotificationEvent(node_->manager, cookie_);
    registered_ = false;
  }
  void CloseEvents() {
    for (HANDLE& h : own_) CloseIfOpen(h);
  }
  void StopPollThread() {
    if (port_.poll.extStartedByJobEvent) return;
    if (!port_.poll.state.Has(kPollMayRun | kPollRunning)) return;
    port_.poll.state.Clear(kPollMayRun);
    if (port_.poll.wake) SetEvent(port_.poll.wake);
    while (port_.poll.state.Has(kPollRunning) && !Signalled(stop_)) Sleep(kPollStopStepMs);
  }

  MonitoredPort& port_;
  HANDLE stop_;
  PrinterNode* node_ = nullptr;
  // The four notification events, then DEL_PRN, START_STATUS and the job
  // event.
  HANDLE own_[7] = {};
  DWORD cookie_ = 0;
  bool registered_ = false;
};

bool Watch::Setup() {
  node_ = NodeOfThread(port_, GetCurrentThreadId());
  if (!node_ || !node_->manager || !node_->setNotificationEventEx || !node_->getPrinterStatusA ||
      !node_->killNotificationEvent)
    return false;
  for (DWORD i = 0; i < kWatchedValueCount; ++i) own_[i] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  own_[4] = CreateEventW(nullptr, FALSE, FALSE, DeletePrinterEventName(node_->printerName.get()).c_str());
  own_[5] = OpenOrCreateEvent(kStartStatusEventName);
  own_[6] = OpenOrCreateEvent(JobEventName(node_->printerName.get()));
  for (HANDLE h : own_)
    if (!h) return false;
  if (node_->setNotificationEventEx(node_->manager, kWatchedValueCount, kWatchedValues, own_, &cookie_) != 0)
    return false;
  registered_ = true;
  return true;
}

bool Watch::InitialChecks() {
  std::u16string value;
  if (ReadWideValue(*node_, u"Port", kPortValueBytes, value) && !PortValueMatches(port_, value)) SetEvent(own_[0]);
  if (!ReadWideValue(*node_, u"PrinterName", kPrinterNameValueBytes, value)) return false;
  if (value != std::u16string_view(node_->printerName.get())) SetEvent(own_[1]);
  DWORD terminate = 0;
  if (!ReadDwordValue(*node_, "TerminateManager", terminate)) return false;
  if (terminate) {
    port_.state.Set(kPortTerminateManager);
    SetEvent(own_[2]);
  }
  return true;
}

// A job was queued for the printer: unless a job is active or the poll
// thread runs, and when the printer's queue holds jobs, the device ID is
// polled under the port lock. Entered and left with the per-port critical
// section held; false when the stop event ended the wait.
bool Watch::OnJobQueued() {
  if (port_.job.state.Has(kJobActive) || port_.poll.state.Has(kPollRunning)) return true;
  if (!PrinterHasJobs(*node_)) return true;
  LeavePortLock(&port_);
  const bool locked = AcquirePortLockUnlessStopped(port_, stop_);
  if (!EnterUnlessStopped(port_, stop_)) {
    if (locked) ReleasePortLock(port_);
    return false;
  }
  if (locked && !port_.job.state.Has(kJobActive) && !port_.poll.state.Has(kPollRunning)) {
    PollDeviceId(port_);
    // A device in error is followed until the printer's queue is done.
    // The mark comes first: the thread clears it when it ends.
    if (port_.status.portStatusSeverity == 1 && !port_.poll.extStartedByJobEvent) {
      port_.poll.extStartedByJobEvent = TRUE;
      if (!LaunchExtStatusThread(port_)) port_.poll.extStartedByJobEvent = FALSE;
    }
  }
  if (locked) ReleasePortLock(port_);
  return true;
}

// The status tools ask for fresh status: the "Wake Up" value, with the
// section held so that no thread frees the node meanwhile. False when the
// node was freed here (the section is then left).
bool Watch::OnExtStatusAsked() {
  DWORD answer = 0, returned = 0;
  AnswerNamedValue(port_, u"Wake Up", reinterpret_cast<LPBYTE>(&answer), sizeof answer, &returned);
  return !NodeFreedHere();
}

// The manager's printer name `value`: a new one is taken over by the node,
// with the DEL_PRN and job events of the new name. False when an event of
// the new name cannot be made (the watch then ends).
bool Watch::TakeOverName(const std::u16string& value) {
  if (value.empty() || value == std::u16string_view(node_->printerName.get())) return true;
  HeapWideText renamed = CopyWideText(value.c_str());
  if (!renamed) return true;
  node_->printerName = std::move(renamed);
  CloseIfOpen(own_[4]);
  own_[4] = CreateEventW(nullptr, FALSE, FALSE, DeletePrinterEventName(node_->printerName.get()).c_str());
  CloseIfOpen(own_[6]);
  own_[6] = OpenOrCreateEvent(JobEventName(node_->printerName.get()));
  return own_[4] && own_[6];
}

Watch::Exit Watch::Loop() {
  for (;;) {
    const HANDLE handles[kWaitCount] = {port_.closeEvent, own_[0], own_[1], own_[2], own_[4],
                                        own_[5],          own_[6], own_[3], stop_};
    const DWORD r = WaitForMultipleObjects(kWaitCount, handles, FALSE, INFINITE);
    if (r >= WAIT_OBJECT_0 + kWaitCount) return Exit::kEnd;
    const DWORD index = r - WAIT_OBJECT_0;
    if (index == kWaitStop) return Exit::kEnd;
    if (!EnterUnlessStopped(port_, stop_)) return Exit::kEnd;
    if (index == kWaitExtStatus) {
      if (!OnExtStatusAsked()) return Exit::kEnd;
      LeavePortLock(&port_);
      continue;
    }
    Exit exit = Exit::kEnd;
    bool leave = true;
    std::u16string value;
    switch (index) {
      case kWaitPortClosed:
        exit = Exit::kCleanUp;
        break;
      case kWaitPort:
        if (!ReadWideValue(*node_, u"Port", kPortValueBytes, value)) break;
        PublishPortStatus(port_, node_, nullptr);
        exit = Exit::kFree;
        leave = !PortValueMatches(port_, value);
        break;
      case kWaitPrinterName:
        if (!ReadWideValue(*node_, u"PrinterName", kPrinterNameValueBytes, value)) break;
        exit = Exit::kFree;
        leave = !TakeOverName(value);
        break;
      case kWaitTerminate:
        port_.state.Set(kPortTerminateManager);
        exit = Exit::kFree;
        break;
      case kWaitPrinterDeleted:
        exit = Exit::kFree;
        break;
      case kWaitStartStatus:
        // The manager was restarted: this handle is dead.
        Kill();
        CloseNodeManager(*node_);
        exit = Exit::kFree;
        break;
      case kWaitJobQueued:
        if (!OnJobQueued()) return Exit::kEnd;
        if (NodeFreedHere()) return Exit::kEnd;
        exit = Exit::kFree;
        leave = false;
        break;
      default:
        break;
    }
    if (!leave) {
      LeavePortLock(&port_);
      continue;
    }
    Kill();
    CloseEvents();
    LeavePortLock(&port_);
    return exit;
  }
}

void Watch::Run() {
  if (!EnterUnlessStopped(port_, stop_)) return;
  const bool ready = Setup() && InitialChecks();
  if (!ready) {
    Kill();
    CloseEvents();
    LeavePortLock(&port_);
    return;
  }
  LeavePortLock(&port_);
  const Exit exit = Loop();
  if (exit == Exit::kEnd) {
    // Stopped by the thread that frees the node (it waits for this one), or
    // a failed read or wait.
    if (EnterUnlessStopped(port_, stop_)) {
      Kill();
      LeavePortLock(&port_);
    } else {
      Kill();
    }
    return;
  }
  StopPollThread();
  if (exit == Exit::kFree && EnterUnlessStopped(port_, stop_)) {
    FreePrinterNode(port_, node_);
    LeavePortLock(&port_);
  }
}

}  // namespace

std::u16string DeletePrinterEventName(LPCWSTR printerName) {
  return PrefixedName(kDeletePrinterEventPrefix, printerName, kDeletePrinterEventNameMax);
}

std::u16string JobEventName(LPCWSTR printerName) {
  return PrefixedName(kJobEventPrefix, printerName, kJobEventNameMax);
}

PrinterNode* FindPrinterNode(MonitoredPort& port, LPCWSTR printerName) {
  if (!printerName) return nullptr;
  const std::u16string_view name(printerName);
  for (PrinterNode* n = port.printerNodes; n; n = n->next)
    if (n->printerName && SameNameNoCase(n->printerName.get(), name)) return n;
  return nullptr;
}

PrinterNode* CreatePrinterNode(MonitoredPort& port, LPCWSTR printerName, bool sendAll) {
  if ((port.endpoint.kind & kKindNetConnection) || port.state.Has(kPortTerminateManager)) return nullptr;
  if (!printerName || !*printerName) return nullptr;
  const uint64_t mask = DriverModelMask(printerName);
  if (!mask) return nullptr;
  HeapObject<PrinterNode> node = MakeHeapObject<PrinterNode>();
  if (!node) return nullptr;
  node->modelMask = mask;
  node->printerName = CopyWideText(printerName);
  if (!node->printerName) return nullptr;
  if (IsMonitorPrinter(printerName)) LoadManagerLibrary(*node);
  if (!OpenNodeManager(*node)) {
    PrinterNode* raw = Append(port, node.release());
    OpenNodePrinter(*raw);
    return raw;
  }
  if (!CheckManager(port, *node)) {
    CloseNodeManager(*node);
    FreeManagerLibrary(*node);
    return nullptr;
  }
  PrinterNode* raw = Append(port, node.release());
  OpenNodePrinter(*raw);
  StartBoundNode(port, *raw, sendAll);
  return raw;
}

void BindStatusManager(MonitoredPort& port) {
  if (port.endpoint.kind & kKindNetConnection) return;
  EnterPortLock(&port);
  for (PrinterNode* node = port.printerNodes; node && !port.state.Has(kPortTerminateManager);) {
    PrinterNode* next = node->next;
    if (!node->manager) {
      if (!node->library && IsMonitorPrinter(node->printerName.get())) LoadManagerLibrary(*node);
      if (node->getPrinterStatusA && OpenNodeManager(*node)) {
        ResetErrorVariables(port, false);
        ResetDisplayVariables(port, false);
        if (CheckManager(port, *node))
          StartBoundNode(port, *node, true);
        else
          FreePrinterNode(port, node);
      }
    }
    node = next;
  }
  LeavePortLock(&port);
}

void FreePrinterNode(MonitoredPort& port, PrinterNode* node) {
  PrinterNode** at = &port.printerNodes;
  while (*at && *at != node) at = &(*at)->next;
  if (!node || !*at) return;
  *at = node->next;
  node->next = nullptr;
  if (node->stopEvent) SetEvent(node->stopEvent);
  // The watch thread leaves the section alone once the stop event is set.
  if (node->watchThread && node->watchThreadId != GetCurrentThreadId())
    WaitForSingleObject(node->watchThread, INFINITE);
  PublishPortStatus(port, node, nullptr);
  if (node->printer) ClosePrinter(node->printer);
  node->printer = nullptr;
  CloseIfOpen(node->openPrinterEvent);
  CloseIfOpen(node->watchThread);
  CloseIfOpen(node->stopEvent);
  CloseNodeManager(*node);
  FreeManagerLibrary(*node);
  if (port.currentNode == node) port.currentNode = nullptr;
  if (port.extraReceiver == node) port.extraReceiver = nullptr;
  for (JobNode* job = port.jobHead; job; job = job->next)
    if (job->node == node) job->node = nullptr;
  HeapObjectDeleter<PrinterNode>()(node);
}

void FreePrinterNodes(MonitoredPort& port) {
  EnterPortLock(&port);
  while (PrinterNode* node = port.printerNodes) FreePrinterNode(port, node);
  port.currentNode = nullptr;
  LeavePortLock(&port);
}

PrinterNode* FindOrAddPrinterNode(MonitoredPort& port) {
  if (!port.printerName || !port.printerName.get()[0]) return nullptr;
  PrinterNode* node = FindPrinterNode(port, port.printerName.get());
  if (!node) node = CreatePrinterNode(port, port.printerName.get(), true);
  port.currentNode = node;
  return node;
}

HANDLE NodePrinterHandle(PrinterNode& node, bool reopen) {
  if (reopen && node.printer) {
    ClosePrinter(node.printer);
    node.printer = nullptr;
  }
  if (!node.printer && node.printerName) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    if (OpenPrinterW(node.printerName.get(), &h, &defaults)) node.printer = h;
  }
  return node.printer;
}

bool StartWatchThread(MonitoredPort& port, PrinterNode& node) {
  if (!node.stopEvent || node.watchThread) return false;
  HANDLE stop = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), node.stopEvent, GetCurrentProcess(), &stop, 0, FALSE,
                       kDuplicateSameAccess))
    return false;
  HeapObject<WatchStart> start = MakeHeapObject<WatchStart>();
  if (!start) {
    CloseHandle(stop);
    return false;
  }
  start->port = &port;
  start->stop = stop;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, kWorkerStackSize, StatusManagerWatchThread, start.get(), CREATE_SUSPENDED, &id);
  if (!thread) {
    CloseHandle(stop);
    return false;
  }
  start.release();
  node.watchThreadId = id;
  node.watchThread = thread;
  ResumeThread(thread);
  return true;
}

DWORD StatusManagerWatchThread(LPVOID param) {
  HeapObject<WatchStart> start(static_cast<WatchStart*>(param));
  if (!start) return 0;
  MonitoredPort& port = *start->port;
  Watch watch(port, start->stop);
  if (port.endpoint.kind & kKindNetConnection) return 0;
  watch.Run();
  return 0;
}

}  // namespace jobmon
