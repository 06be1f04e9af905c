// The port's status polling: two worker threads per port that keep the
// status variables fresh between and during jobs, their starters, the
// helpers they share with the status-tool commands (the monitor's own
// status document, USTATUSOFF, the reset of the port status) and the
// "Refresh:" command.
//
// PortStatusPollThread polls while a polling request is in force: a job
// (the job request), a "Wake Up" of the status tools or an error watch.
// ExtStatusRefreshThread polls while a printer of the port has an
// unfinished spooler job and no job is active at the port. Both are
// started only on USB, COM and Standard TCP/IP ports and stop when state
// kPollMayRun is cleared (ClosePort, the port's destruction, a
// suspend, a new job for the extended thread); when they end they clear
// kPollMayRun and kPollRunning and set the port's reset event
// (PollControl::stopped), on which stoppers wait. The wake event
// (PollControl::wake, auto-reset) cuts their waits short.
//
// Locks: each round takes the port lock (30,000 ms, waited for together
// with the wake event) for its use of the port monitor and releases it
// before it waits; status variables are changed under the per-port
// critical section by the helpers they call.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

struct MonitoredPort;

// The message that switches the device's unsolicited status off (35 bytes).
inline constexpr char kUstatusOffMessage[] = "\x1b%-12345X@PJL USTATUSOFF\r\n\x1b%-12345X";
constexpr DWORD kUstatusOffLength = 35;
static_assert(sizeof kUstatusOffMessage - 1 == kUstatusOffLength);

// Waits between the poll thread's rounds: during a job (less the time the
// round held the port lock), with jobs listed, otherwise.
constexpr DWORD kPollJobIntervalMs = 3000;
constexpr DWORD kPollListedIntervalMs = 3000;
constexpr DWORD kPollIdleIntervalMs = 4000;
// Wait of the extended-status thread between its rounds.
constexpr DWORD kExtRefreshIntervalMs = 3000;
// Device polls are skipped this long after a write of one byte.
constexpr DWORD kOneByteWriteQuietMs = 20000;
// An error watch ends by itself this long after it began.
constexpr DWORD kErrorWatchMs = 360000;
// A starter or stopper waits this long for the reset event.
constexpr DWORD kPollThreadStopWaitMs = 4000;
// Reads of the answer to a "Refresh:" query and the pause between them.
constexpr int kRefreshReads = 5;
constexpr DWORD kRefreshReadPauseMs = 300;

// PrinterExtStatus bit that tells the status tools a poll thread runs.
constexpr DWORD kExtStatusPolling = 0x10;

// Result codes of "Refresh:" (also those of the status-tool commands).
constexpr LONG kRefreshDone = 0;
constexpr LONG kRefreshNoSuchValue = -19;
constexpr LONG kRefreshDeviceState = -37;  // PrinterStatus word 1 has 0x100
constexpr LONG kRefreshBusy = -38;
constexpr LONG kRefreshModelMismatch = -80;

// Starts the port poll thread on a port of kind USB, COM or Standard TCP/IP
// (other ports: false): kPollRunning claimed (so that of two starters
// one goes on), the previous thread joined, kPollMayRun set, the wake
// and reset events reset, the thread made (stack kWorkerStackSize,
// suspended), its priority below normal in memory-flow mode and lowest
// otherwise, and resumed; its handle is kept in PollControl::thread.
// False when one runs already or it cannot be made (the state is then as
// before).
bool StartPortPollThread(MonitoredPort& port);
// The same with the extended-status refresh thread.
bool LaunchExtStatusThread(MonitoredPort& port);
// Stops the extended-status thread that a job event started (the port's
// extended-refresh marker): clears kPollMayRun, sets the wake event and
// waits up to kPollThreadStopWaitMs for the reset event. Nothing without
// the marker. The caller does not hold the port lock.
void StopExtStatusThread(MonitoredPort& port);
// Stops whichever poll thread runs: clears kPollMayRun, sets the wake
// event and waits in steps of kPollStopStepMs until kPollRunning is
// clear (waiting on the reset event), for at most `limitMs` (INFINITE: no
// limit). False when the thread still runs then (it has been asked to stop
// and ends by itself). The caller does not hold the port lock.
bool StopPollThreads(MonitoredPort& port, DWORD limitMs);

// Waits for the last poll thread to end and closes its handle: afterwards
// no poll thread uses the context. The caller has stopped it.
void JoinPollThread(MonitoredPort& port);

// Thread routines; `param` is the MonitoredPort. The poll thread returns 0,
// the extended-status thread (DWORD)-1.
DWORD PortStatusPollThread(LPVOID param);
DWORD ExtStatusRefreshThread(LPVOID param);

// Starts an error watch: the poll thread keeps polling while PrinterStatus
// word 2 has 0x40 or 0x10, for at most kErrorWatchMs.
void RequestErrorWatch(MonitoredPort& port);

// 1 when no polling request is in force, else 0. A suspend request while a
// job is active is cancelled (request and USTATUSOFF-owed cleared: 0);
// otherwise it owes USTATUSOFF when jobs are listed on a bidirectional port
// and clears every request (1). An error watch ends when PrinterStatus word
// 2 has neither 0x40 nor 0x10 or it is older than kErrorWatchMs. Without a
// job request state kJobTcpEndInProgress is cleared.
int PollingNotNeeded(MonitoredPort& port);

// The wait after a round: kPollJobIntervalMs less `heldMs` (not below 0)
// while a job is active, kPollListedIntervalMs with jobs listed, else
// kPollIdleIntervalMs.
DWORD PollWaitMs(MonitoredPort& port, DWORD heldMs);

// One poll of the device, with the port lock held: the device ID (over SNMP
// and the device's job table on a Standard TCP/IP port, else through the
// port monitor in the monitor's own document), the pending output flushed
// when no job is active, the PJL replies read while jobs are listed or
// active. Skips the device for kOneByteWriteQuietMs after a one-byte write.
void PollRound(MonitoredPort& port);

// Settles the port when polling stops, with the port lock held: a suspend
// with jobs listed releases them (ReleaseAllJobs); owed USTATUSOFF is sent
// (not on a Standard TCP/IP port, not while the port closes); PrinterExtStatus
// loses kExtStatusPolling; every polling request is cleared.
void EndPolling(MonitoredPort& port);

// Writes kUstatusOffMessage when the device is recognised and idle
// (PrinterStatus word 1 without 0x100, word 2 without 0x1000 and 0x200), in
// the monitor's own document when none is open, and drops any pending
// output: 1. Otherwise (or when the document cannot be opened) 0. The
// caller holds the port lock.
int SendUstatusOff(MonitoredPort& port);

// Opens the monitor's own document at the port monitor for status traffic:
// 1 at once when a document is open or the port is not bidirectional; else
// PortStartStatusDoc (failure: 0), the document marked open and
// PollControl::statusDocOpened set (short read time-outs unless USB); 1.
// The caller holds the port lock and closes it with CloseStatusDocument.
int OpenStatusDocument(MonitoredPort& port);
// Closes the document that OpenStatusDocument opened (when it did).
void CloseStatusDocument(MonitoredPort& port);

// Returns the port's status to its idle state: the job's marks cleared but
// the pseudo document's and the missing record's, every mark of the device
// cleared, the round counter 0, the error, job and display
// variables reset and published, the reply carry-over, the write-blocked
// and partial-write states and the pending output dropped, the reply parser
// reset, every job node freed (without SetJobW), the job-information queue
// emptied, the port status published for every node (unless the status-tool
// reply flag is set) and the status-tool session mark cleared.
void ResetPortStatus(MonitoredPort& port);

// The request groups of "Refresh:" for `printerName`: the OR of the refresh
// groups of the status variables that its node's "RefreshStatus" value
// names (a list separated by ";") and that exist for the node's model;
// PrinterQueue and PrintingJobInfo2 count as group kRefreshDeviceStatus
// while the port's end-of-job detection is armed. 0 when the node, its
// get-value entry or the value is missing. The caller holds the per-port
// critical section.
DWORD RefreshRequestGroups(MonitoredPort& port, LPCWSTR printerName);

// "Refresh:" for `printerName` (the text after the prefix): reads the
// groups, and for groups kRefreshInfoStatus, kRefreshServiceTag or
// kRefreshDisplayLang writes one PJL block (UEL, the queries, UEL) and reads
// the replies kRefreshReads times kRefreshReadPauseMs apart; a Standard
// TCP/IP port asks the display language over SNMP instead. kRefreshDone,
// or kRefreshNoSuchValue (no printer, value or group; a job listed or
// active; a session open; the poll thread runs and the groups need it),
// kRefreshBusy (port lock, device busy, block not written whole),
// kRefreshDeviceState, kRefreshModelMismatch. Without a poll thread the
// port status is reset afterwards.
LONG RefreshPrinterStatus(LPCWSTR printerName, MonitoredPort& port);

}  // namespace jobmon
