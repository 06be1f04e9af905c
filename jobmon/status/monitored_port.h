// MonitoredPort: an opened port as the monitor's status code sees it. It is
// made of parts that own their state and say which lock guards it:
//   endpoint  what the port is and where its device is (port_endpoint.h)
//   job       the job the port is sending (pjl/job_in_progress.h)
//   poll      the poll requests and the poll thread (poll_control.h)
//   status    the status variables and the reply parser (status_board.h)
//   device    what the monitor knows of the device (device_state.h)
//   tool      the status tool's session (tool_session.h)
// and of what the parts share: the port's locks, its printers and the list
// of its jobs on the device. The port's link to the port monitor below is
// reached through `channel` (port_channel.h); port/port_context.h makes the
// whole record.
//
// Locks, in the order they are taken:
//   1. the port lock (`portLock`, an unnamed mutex; waits of at most
//      kPortLockWaitMs): the use of the port monitor's port, shared by the
//      job path and the status traffic, and the parts' fields that say so;
//   2. the per-port critical section (`section`, recursive, PortSection):
//      the printer nodes, the job list and the parts' fields that say so;
//      every call of a status manager and of the port monitor's
//      GetPrinterDataFromPort and ClosePort is made with it held.
// The global critical section (monitor_state.h) guards the list of ports
// and is taken without either. The port's flags (`state`) are atomic, and
// the handles of the locks and events never change while the port lives.
#pragma once

#include <atomic>

#include "compat/sync.h"
#include "compat/win_types.h"
#include "jobmon/flag_word.h"
#include "jobmon/heap.h"
#include "jobmon/pjl/job_in_progress.h"
#include "jobmon/port_endpoint.h"
#include "jobmon/status/device_state.h"
#include "jobmon/status/poll_control.h"
#include "jobmon/status/status_board.h"
#include "jobmon/status/tool_session.h"

namespace jobmon {

class PortChannel;
struct JobNode;
struct PrinterNode;

enum PortFlag : DWORD {
  kPortDocOpen = 0x00000040,           // a document is open at the port monitor (its EndDocPort is owed)
  kPortTerminateManager = 0x04000000,  // a status manager asked the monitor to stop binding it
  kPortClosing = 0x40000000,           // ClosePort runs
};
template <>
struct IsFlagEnum<PortFlag> : std::true_type {};

constexpr DWORD kPortLockWaitMs = 30000;

// The head of the job list. It changes under the per-port critical section
// like the rest of the list, but ClosePort asks whether jobs are listed
// without waiting for the section (a poll thread may hold it while it waits
// on the device), so the pointer itself is loaded and stored atomically.
class JobListHead {
 public:
  JobListHead() = default;
  JobListHead(const JobListHead&) = delete;
  JobListHead& operator=(const JobListHead&) = delete;
  JobListHead& operator=(JobNode* node) {
    head_.store(node, std::memory_order_release);
    return *this;
  }
  operator JobNode*() const { return head_.load(std::memory_order_acquire); }
  JobNode* operator->() const { return *this; }

 private:
  std::atomic<JobNode*> head_{nullptr};
};

struct MonitoredPort {
  PortEndpoint endpoint;
  FlagWord<PortFlag> state;
  // Locks (above). `sectionDepth` counts the owner's entries;
  // `sectionLeft` (manual-reset) is set when the section is left at its
  // outermost level while `sectionWaiters` threads wait to try it again.
  HANDLE portLock = nullptr;
  HeapObject<CRITICAL_SECTION> section;
  LONG sectionDepth = 0;
  HANDLE sectionLeft = nullptr;
  std::atomic<LONG> sectionWaiters{0};
  HANDLE closeEvent = nullptr;  // manual-reset, set by ClosePort

  // The port's printer: taken over by StartDocPort with both locks held,
  // so that either lock is enough to read it.
  HeapWideText printerName;
  // The printers of the port (printer_node.h) and the jobs on the device
  // (job_list.h), under the per-port critical section.
  PrinterNode* printerNodes = nullptr;
  PrinterNode* currentNode = nullptr;    // the printer of the current job
  PrinterNode* extraReceiver = nullptr;  // receives the values of publication kind 7 (none of the table has it)
  JobListHead jobHead;
  JobNode* jobTail = nullptr;

  JobInProgress job;
  PollControl poll;
  StatusBoard status;
  DeviceState device;
  ToolSession tool;

  PortChannel* channel = nullptr;  // set with the port; never null afterwards
};

// What the job path and the status code ask of a port most.
inline bool IsUsb(const MonitoredPort& port) { return port.endpoint.IsUsb(); }
inline bool IsTcp(const MonitoredPort& port) { return port.endpoint.IsTcpIp(); }
inline bool IsBidi(const MonitoredPort& port) { return port.endpoint.IsBidi(); }
inline bool JobActive(const MonitoredPort& port) { return port.job.state.Has(kJobActive); }
// Memory-flow mode (MyPortMode bit kPortModeMemoryFlow).
inline bool MemoryFlow(const MonitoredPort& port) { return port.device.portMode & kPortModeMemoryFlow; }

// The per-port critical section of `port` (when it has one), or for null
// the global one; each counts its depth.
void EnterPortLock(MonitoredPort* port);
void LeavePortLock(MonitoredPort* port);

// Holds the per-port critical section for a scope.
class PortSection {
 public:
  explicit PortSection(MonitoredPort& port) : port_(port) { EnterPortLock(&port_); }
  ~PortSection() { LeavePortLock(&port_); }
  PortSection(const PortSection&) = delete;
  PortSection& operator=(const PortSection&) = delete;

 private:
  MonitoredPort& port_;
};

// The port lock: waits up to `ms` for the port's mutex. Ports of kind
// kKindNetConnection never take it (true at once). False when the wait ran
// out or failed; the caller then has no right to the port.
bool AcquirePortLock(MonitoredPort& port, DWORD ms);
void ReleasePortLock(MonitoredPort& port);

}  // namespace jobmon
