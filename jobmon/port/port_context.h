// PortContext: the monitor's record of one opened port, and the list of all
// of them.
//
// A context is one zero-filled heap block: the record, then the port name's
// characters. It lives from a successful OpenPortEx to ClosePort. The global
// critical section guards the list; the per-port critical section guards
// the status variables, the reply parser, the printer nodes and the port
// monitor's GetPrinterDataFromPort and ClosePort; the port lock (an unnamed
// mutex) serialises use of the port monitor's port between the job path and
// status traffic. Lock order: port lock, then per-port critical section; the
// global critical section is taken without either.
#pragma once

#include <atomic>
#include <cstdint>

#include "compat/monitor.h"
#include "compat/sync.h"
#include "compat/win_types.h"
#include "jobmon/heap.h"
#include "jobmon/pjl/reply_parser.h"
#include "jobmon/status/device_config.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {

struct DevQueryClient;
struct JobNode;
struct PrinterNode;
class TcpPrinterClient;

constexpr DWORD kPortContextSignature = 0x4F50;  // "PO"

// Port-kind bits.
constexpr DWORD kKindAny = 0x001;            // always set
constexpr DWORD kKindUsb = 0x002;            // "USB" and a number 1 to 128
constexpr DWORD kKindBidi = 0x004;           // the monitor reads the back channel
constexpr DWORD kKindCom = 0x010;            // "COM" and a digit 1 to 9
constexpr DWORD kKindLocal = 0x020;          // any other local port
constexpr DWORD kKindNetConnection = 0x040;  // "\\server\share": never takes the port lock
constexpr DWORD kKindTcpIp = 0x100;          // a Standard TCP/IP port

// State flags.
constexpr DWORD kStateJobActive = 0x00000001;
constexpr DWORD kStatePollMayRun = 0x00000002;
constexpr DWORD kStatePollRunning = 0x00000004;
constexpr DWORD kStateHeaderWritten = 0x00000010;
constexpr DWORD kStateHeaderPending = 0x00000020;
constexpr DWORD kStateDocOpen = 0x00000040;  // the port monitor's EndDocPort is owed
constexpr DWORD kStateRecognised = 0x00000080;
constexpr DWORD kStateCanceled = 0x00000200;
constexpr DWORD kStatePseudoDoc = 0x00001000;
constexpr DWORD kStateSilent = 0x00002000;
constexpr DWORD kStateRereadStatus = 0x00008000;
constexpr DWORD kStateJobEndHandled = 0x00040000;
constexpr DWORD kStateTcpEndInProgress = 0x00080000;
constexpr DWORD kStateSpoolerDeletes = 0x00100000;
constexpr DWORD kStateCanceledOnDevice = 0x00800000;
constexpr DWORD kStateTerminateManager = 0x04000000;
constexpr DWORD kStateNoJobRecord = 0x10000000;
constexpr DWORD kStateClosing = 0x40000000;

// MyPortMode bits.
constexpr DWORD kPortModeMemoryFlow = 0x2;

// Job languages.
constexpr LONG kLanguageUnknown = 0;
constexpr LONG kLanguagePostScript = 1;
constexpr LONG kLanguagePclXl = 2;
constexpr LONG kLanguageOther = -1;

constexpr size_t kJcidSize = 81;

struct PortContext {
  DWORD signature = 0;
  DWORD blockSize = 0;
  PortContext* next = nullptr;
  LPWSTR portName = nullptr;  // the characters after the record
  // Read and changed by the spooler's threads and the monitor's own ones.
  std::atomic<DWORD> state{0};
  HeapWideText printerName;
  HANDLE printer = nullptr;  // a printer handle the job path keeps open, closed with the context
  DWORD jobId = 0;
  DWORD docInfoLevel = 0;
  HeapBuffer<BYTE> docInfo;
  HANDLE monitorPort = nullptr;  // the port monitor's handle of the port
  DWORD kind = 0;
  PrinterNode* printerNodes = nullptr;
  PrinterNode* currentNode = nullptr;
  JobNode* jobHead = nullptr;
  JobNode* jobTail = nullptr;
  HeapObject<StatusVariableTable> statusTable;
  HeapObject<ReplyParserState> parser;
  DWORD pendingLength = 0;
  HeapBuffer<BYTE> pending;
  HeapText replyCarry;
  HANDLE portLock = nullptr;   // unnamed mutex
  HANDLE pollWake = nullptr;   // auto-reset; lives with the context, reset when a poll thread starts
  HANDLE secondLock = nullptr;  // unnamed mutex
  HANDLE closeEvent = nullptr;  // manual-reset, set by ClosePort
  DWORD lastEndDocTick = 0;
  DWORD lastOneByteWriteTick = 0;  // 0xFFFFFFFF when none
  int savedPriority = 0;
  HANDLE priorityThread = nullptr;
  uint64_t modelMask = 0;
  JobInfoRecord* jobInfoQueue = nullptr;
  LONG publishGuard = 0;
  BOOL deviceBusy = FALSE;        // the last status code is one of the busy ones
  BOOL idlePaperOut = FALSE;      // the current tray is empty while no job is listed
  DWORD portStatusSeverity = 0;   // severity of the last port status set
  PrinterNode* secondNode = nullptr;  // receiver of kind-7 values
  MONITOR2 portMonitor{};  // copy of the port monitor's table
  DWORD myPortMode = 0;
  BOOL takeData = FALSE;
  HeapObject<CRITICAL_SECTION> lock;  // the per-port critical section
  LONG lockDepth = 0;
  // Set when the per-port critical section is left at its outermost level
  // while a watch thread waits to try it again (manual-reset).
  HANDLE sectionLeft = nullptr;
  std::atomic<LONG> sectionWaiters{0};
  LONG writeBlocked = 0;
  HANDLE pollReset = nullptr;  // manual-reset, set when the poll thread has stopped
  std::atomic<BOOL> wakeUpPolling{FALSE};
  std::atomic<BOOL> suspendRequested{FALSE};
  char jcid[kJcidSize] = {};
  BOOL holdBack = FALSE;
  BYTE tail[kJcidSize] = {};
  LONG jobLanguage = kLanguageUnknown;
  char jcidCopy[kJcidSize] = {};
  BOOL pjlEnterSeen = FALSE;
  BOOL jcidFound = FALSE;      // the scan took a JCID from the job stream
  BOOL startsWithUel = FALSE;  // the job's data begins with the UEL
  BOOL bidiJob = FALSE;        // the current job takes the job path of a bidirectional device
  BOOL devicePollOk = FALSE;   // the device-ID poll of StartDocPort succeeded
  BOOL docInProgress = FALSE;
  BOOL dataWritten = FALSE;
  BOOL trailerSent = FALSE;
  BOOL trailerWritten = FALSE;  // this job's trailer was handed to the writer (EndDocPort may be called again)
  BOOL hostCanceled = FALSE;
  BOOL jobEnded = FALSE;
  BOOL replyDrivenEnd = FALSE;
  DWORD lastWriteError = 0;
  BOOL writeFailed = FALSE;
  BOOL usbPartialPending = FALSE;
  BYTE usbNextByte = 0;
  DWORD usbRemaining = 0;
  LONG ejectedOwed = 0;
  BYTE pendingPolicy = 1;  // bit 0x1: pending output may be dropped when the device goes silent
  DeviceConfigRecord deviceConfig{};
  LmValueBinding lmBinding{};  // when deviceConfig was last filled from a status block
  DWORD freeBytes = 0;
  DWORD blockSizeKb = 0;
  DWORD freeBlocks = 0;
  LONG serviceTagStatus = 0;
  BYTE serviceTag[8] = {};
  LONG displayLanguageStatus = 0;
  DWORD displayLanguage = 0;
  BOOL jobIsPostScript = FALSE;
  BOOL ctrlDBeforeTrailer = FALSE;
  DWORD jobEndTick = 0;
  DevQueryClient* devQuery = nullptr;
  HeapText hostBuffer;
  HeapText hostName;
  LONG modelIndex = 0;
  BOOL modelRecognised = FALSE;
  LONG lastDeviceIdResult = 0;
  BOOL usbResetMark = FALSE;  // a parallel-port reset: the next device-ID poll makes 3 attempts
  DWORD endStatusRun = 0;     // end-of-job statuses in a row with a stalled job list
  // Polling requests of the poll threads (with wakeUpPolling and
  // suspendRequested, which the status tools set), and their state.
  std::atomic<BOOL> jobRequest{FALSE};      // a job of a printer with the status manager bound
  std::atomic<BOOL> errorWatch{FALSE};      // keep polling while the device reports an error
  DWORD errorWatchTick = 0;                 // when the error watch began
  std::atomic<BOOL> ustatusOffOwed{FALSE};  // the device's unsolicited status is to be switched off
  DWORD pollRounds = 0;                     // round counter of the port poll thread
  std::atomic<BOOL> extRefreshByJobEvent{FALSE};  // the extended-status thread was started by a job event
  HANDLE pollThread = nullptr;  // the last poll thread started; joined before the context is freed
  BOOL statusDocOpened = FALSE;  // OpenStatusDocument opened the monitor's document
  BOOL polledWithDoc = FALSE;    // the last poll round polled in the monitor's own document
  signed char replyCountdown = 0;
  // Status-tool commands (jobmon/status/trovekit_commands.h).
  TcpPrinterClient* toolSession = nullptr;  // the open session of a Standard TCP/IP port; freed with the context
  std::atomic<BOOL> toolSessionOpen{FALSE};  // a status-tool session is open (from its start to its end)
  std::atomic<BOOL> toolReply{FALSE};        // a status tool's block was written and its reply is awaited
  // The port name's characters follow the record in its block.
};

// Makes a context for `portName` with `printerName` (copied when given and
// not empty) and appends it to the global list: state 0x8000, the port
// lock, second lock and close event, the status table, the reply parser,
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
