// PortContext: the monitor's record of one opened port, and the list of all
// of them.
//
// A context is one zero-filled heap block: the record, then the port name's
// characters. It lives from a successful OpenPortEx to ClosePort. The
// record is made of parts that own their state and say which lock guards
// each field:
//   endpoint  what the port is and where its device is (port_endpoint.h)
//   job       the job the port is sending (pjl/job_in_progress.h)
//   poll      the poll requests and the poll thread (status/poll_control.h)
//   status    the status variables and the reply parser (status/status_board.h)
//   device    what the monitor knows of the device (status/device_state.h)
//   tool      the status tool's session (status/tool_session.h)
//   monitor   the port monitor below and the port's handle there
//   document  the spooler's document of the current job
// and of what they share: the port's locks, its printers and the list of
// its jobs on the device.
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
// (`next`) and is taken without either.
#pragma once

#include <atomic>
#include <cstdint>

#include "compat/monitor.h"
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

struct JobNode;
struct PrinterNode;

constexpr DWORD kPortContextSignature = 0x4F50;  // "PO"

enum class PortFlag : DWORD {
  kDocOpen = 0x00000040,           // a document is open at the port monitor (its EndDocPort is owed)
  kTerminateManager = 0x04000000,  // a status manager asked the monitor to stop binding it
  kClosing = 0x40000000,           // ClosePort runs
};
template <>
struct IsFlagEnum<PortFlag> : std::true_type {};
constexpr PortFlag kPortDocOpen = PortFlag::kDocOpen;
constexpr PortFlag kPortTerminateManager = PortFlag::kTerminateManager;
constexpr PortFlag kPortClosing = PortFlag::kClosing;

// The port monitor that owns the port: a copy of its table (its
// StartDocPort, WritePort, ReadPort, EndDocPort, ClosePort,
// GetPrinterDataFromPort and SetPortTimeOuts are used) and its handle of
// the port. Set at OpenPortEx, never changed.
struct PortMonitorLink {
  MONITOR2 table{};
  HANDLE port = nullptr;
};

// The spooler's document of the current job, kept by StartDocPort for the
// port monitor's StartDocPort of a later call, and the priority of the
// spooler's thread that StartDocPort raised. The job path's own, with the
// port lock held.
struct JobDocument {
  DWORD level = 0;
  HeapBuffer<BYTE> info;  // a copy of DOC_INFO_1W/2W with its strings; null for other levels
  int savedPriority = 0;
  HANDLE priorityThread = nullptr;
};

struct PortContext {
  DWORD signature = 0;
  DWORD blockSize = 0;
  PortContext* next = nullptr;  // the global list, under the global critical section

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
  // The printers of the port (status/printer_node.h) and the jobs on the
  // device (job_list.h), under the per-port critical section.
  PrinterNode* printerNodes = nullptr;
  PrinterNode* currentNode = nullptr;    // the printer of the current job
  PrinterNode* extraReceiver = nullptr;  // receives the values of publication kind 7 (none of the table has it)
  JobNode* jobHead = nullptr;
  JobNode* jobTail = nullptr;

  JobInProgress job;
  PollControl poll;
  StatusBoard status;
  DeviceState device;
  ToolSession tool;
  PortMonitorLink monitor;
  JobDocument document;
  // The port name's characters follow the record in its block.
};

// Makes a context for `portName` with `printerName` (copied when given and
// not empty) and appends it to the global list: the device's status to be
// read, the port lock and close event, the status table, the reply parser,
// the per-port critical section and the poll thread's reset event. Null
// when an allocation or object fails (nothing is then left behind). The
// caller holds the global critical section.
PortContext* CreatePortContext(LPCWSTR portName, LPCWSTR printerName);
// Unlinks the context from the list (when it is in it) and frees it with
// everything it owns. The caller holds the global critical section.
void DestroyPortContext(PortContext* port);

// The context in the global list whose port name equals `portName` without
// regard to case; null when none. The caller holds the global critical
// section.
PortContext* FindPortContext(LPCWSTR portName);
// True when `port` is a context of the global list.
bool IsListedPortContext(const PortContext* port);

// The per-port critical section of `port` (when it has one), or for null
// the global one; each counts its depth.
void EnterPortLock(PortContext* port);
void LeavePortLock(PortContext* port);

// Holds the per-port critical section for a scope.
class PortSection {
 public:
  explicit PortSection(PortContext& port) : port_(port) { EnterPortLock(&port_); }
  ~PortSection() { LeavePortLock(&port_); }
  PortSection(const PortSection&) = delete;
  PortSection& operator=(const PortSection&) = delete;

 private:
  PortContext& port_;
};

// The port lock: waits up to `ms` for the port's mutex. Ports of kind
// kKindNetConnection never take it (true at once). False when the wait ran
// out or failed; the caller then has no right to the port.
bool AcquirePortLock(PortContext& port, DWORD ms);
void ReleasePortLock(PortContext& port);

constexpr DWORD kPortLockWaitMs = 30000;

}  // namespace jobmon
