// One printer that uses a port, with its binding of the maker's status
// manager ("QSTATMGR.DLL") and the thread that watches it.
//
// A port context keeps a list of nodes, one per printer that prints through
// the port. A node of a registered printer (IsMonitorPrinter) loads the
// status manager, opens a manager for the printer and starts a watch thread
// that reacts to the manager's notifications (port, printer name, terminate,
// extended status) and to three named events of the maker's status tools.
// The node list is changed under the per-port critical section.
//
// Lifetime: a node is freed by its own watch thread (printer deleted, moved
// to another port, manager restarted or terminated), by the node
// synchronisation or with its port context. A node freed by another thread
// first stops its watch thread and waits for it to end, so the thread never
// touches a freed node or port.
#pragma once

#include <cstdint>
#include <string>

#include "compat/win_types.h"
#include "jobmon/heap.h"

namespace jobmon {

struct MonitoredPort;

// Entry points of the status manager; every one answers 0 for success.
//
// (printer name, server text, mode, out manager handle).
using OpenManagerExWFn = LONG (*)(LPCWSTR printerName, LPCWSTR server, DWORD mode, HANDLE* manager);
using CloseManagerFn = LONG (*)(HANDLE manager);
// (manager, value name, buffer, size in bytes, out size). A buffer too small
// (or null with size 0) answers the needed size in *needed.
using GetPrinterStatusAFn = LONG (*)(HANDLE manager, LPCSTR name, LPVOID buffer, DWORD size, DWORD* needed);
using GetPrinterStatusWFn = LONG (*)(HANDLE manager, LPCWSTR name, LPVOID buffer, DWORD size, DWORD* needed);
// The set-value entry: (manager, value name, data, size in bytes); 0 when
// the value was taken.
using UpdatePrinterStatusAFn = LONG (*)(HANDLE manager, LPCSTR name, const BYTE* data, DWORD size);
// (manager, count, names separated by ';', that many event handles, out
// cookie): afterwards each event is signalled when its value changes.
using SetNotificationEventExAFn = LONG (*)(HANDLE manager, DWORD count, LPCSTR names, HANDLE* events,
                                           DWORD* cookie);
using KillNotificationEventFn = LONG (*)(HANDLE manager, DWORD cookie);

// The library and what the monitor passes to it.
inline constexpr char16_t kStatusManagerLibrary[] = u"QSTATMGR.DLL";
inline constexpr char16_t kStatusManagerServer[] = u"\\\\.\\voziru";
constexpr DWORD kStatusManagerMode = 1;
// The values the watch thread is notified of, in the order of its events.
inline constexpr char kWatchedValues[] = "Port;PrinterName;TerminateManager;PrinterExtStatus";
constexpr DWORD kWatchedValueCount = 4;
// Buffer sizes of the wide values "Port" and "PrinterName", in bytes.
constexpr DWORD kPortValueBytes = 516;
constexpr DWORD kPrinterNameValueBytes = 520;

// Named objects (the printer name follows the prefix; the whole name is cut
// to 255 characters for the printer-deleted event and 260 for the job
// event).
inline constexpr char16_t kDeletePrinterEventPrefix[] = u"KPQWAPPWD:DEL_PRN:";
inline constexpr char16_t kStartStatusEventName[] = u"Global\\KPQWAPSDB:START_STATUS";
inline constexpr char16_t kJobEventPrefix[] = u"Global\\PWDJOBEVENT:";
constexpr size_t kDeletePrinterEventNameMax = 255;
constexpr size_t kJobEventNameMax = 260;
// "KPQWAPPWD:DEL_PRN:<printer>" and "Global\PWDJOBEVENT:<printer>", cut.
std::u16string DeletePrinterEventName(LPCWSTR printerName);
std::u16string JobEventName(LPCWSTR printerName);

// Node flags.
constexpr DWORD kNodeRoundAccepted = 0x1;  // accepted the value of a kind-5 round
constexpr DWORD kNodePublishOff = 0x2;     // do not publish to this printer (its bidi support is off)
constexpr DWORD kNodeKeep = 0x10000;       // kept by the node synchronisation

// Stack of the monitor's worker threads.
constexpr SIZE_T kWorkerStackSize = 0x4000;
// Step of the wait for the port poll thread to stop, in milliseconds.
constexpr DWORD kPollStopStepMs = 500;

struct PrinterNode {
  HeapWideText printerName;  // changed when the manager reports a rename
  HMODULE library = nullptr;  // QSTATMGR.DLL; null when not loaded
  HANDLE manager = nullptr;   // null when no manager is open
  HANDLE printer = nullptr;   // OpenPrinterW on the printer name; closed with the node
  OpenManagerExWFn openManagerEx = nullptr;
  CloseManagerFn closeManager = nullptr;
  GetPrinterStatusAFn getPrinterStatusA = nullptr;
  GetPrinterStatusWFn getPrinterStatusW = nullptr;
  UpdatePrinterStatusAFn updatePrinterStatus = nullptr;
  SetNotificationEventExAFn setNotificationEventEx = nullptr;
  KillNotificationEventFn killNotificationEvent = nullptr;
  DWORD watchThreadId = 0;
  HANDLE watchThread = nullptr;       // waited for when another thread frees the node
  HANDLE stopEvent = nullptr;         // manual-reset; set when the node is freed
  HANDLE openPrinterEvent = nullptr;  // manual-reset; set once `printer` was obtained
  DWORD flags = 0;
  uint64_t modelMask = 0;  // of the printer's driver
  PrinterNode* next = nullptr;
};

// Whether `node` exists and has a manager open: the node is bound.
inline bool NodeBound(const PrinterNode* node) { return node && node->manager; }

// The node whose printer name equals `printerName` (without regard to
// case); null when none. The caller holds the per-port critical section.
PrinterNode* FindPrinterNode(MonitoredPort& port, LPCWSTR printerName);

// Makes and appends a node for `printerName`; the caller holds the per-port
// critical section. No node (null) on a network connection, while state
// kPortTerminateManager is set, for a printer whose driver is not in the
// model table, or when memory runs out. A registered printer loads the
// status manager and opens a manager; an open that is missing, fails or
// gives no handle leaves the node without manager (its printer is opened,
// the node is returned). With a manager the printer's "Port" and
// "TerminateManager" are read: a failed read, a set TerminateManager (it
// sets state kPortTerminateManager) or a port value that is neither empty
// nor this port closes the manager and frees the library, no node.
// Otherwise the node is appended, its printer opened, with `sendAll` the
// full variable set sent to it (PublishAllToNode), its stop event made, its
// watch thread started and the port status published for every node.
PrinterNode* CreatePrinterNode(MonitoredPort& port, LPCWSTR printerName, bool sendAll);

// Binds every node that has no manager yet (nothing on a network connection
// or while kPortTerminateManager is set): a registered printer loads the
// library when it has none (a failed load passes to the next node); with
// the open and get-value entries and a successful open: the error and
// display variables are reset without publication, the checks of
// CreatePrinterNode follow (a failing check frees the node), the full set
// is sent to the node, its stop event made, its watch thread started and
// the port status published. Takes the per-port critical section.
void BindStatusManager(MonitoredPort& port);

// Unlinks and frees `node`: its stop event set (a watch thread of another
// thread is waited for, outside the per-port critical section), the port
// status published for it with an empty status, the printer handle, events
// and thread handle closed, the manager closed, the library freed; the
// port's current and second node cleared when they were this one. The
// caller holds the per-port critical section. A node that is not in the
// port's list is left alone.
void FreePrinterNode(MonitoredPort& port, PrinterNode* node);

// Frees the port's list of printer nodes (FreePrinterNode for each).
void FreePrinterNodes(MonitoredPort& port);

// The node of the port's printer name, made with the full set
// (CreatePrinterNode) when there is none; it becomes the current node. Null
// when the port has no printer name or no node can be made. The caller
// holds the per-port critical section.
PrinterNode* FindOrAddPrinterNode(MonitoredPort& port);

// The node's spooler handle, opened with PRINTER_ACCESS_USE when it has
// none (`reopen` closes the old one first). Null when the printer cannot
// be opened.
HANDLE NodePrinterHandle(PrinterNode& node, bool reopen = false);

// Starts the node's watch thread (StatusManagerWatchThread): made suspended
// with kWorkerStackSize, its id stored in the node, then resumed. False
// when the thread cannot be made.
bool StartWatchThread(MonitoredPort& port, PrinterNode& node);

// The watch thread's routine; `param` is the start record that
// StartWatchThread made (the port context and the thread's own handle on the
// node's stop event), freed by the thread. It finds its node by its thread
// id.
DWORD StatusManagerWatchThread(LPVOID param);

}  // namespace jobmon
