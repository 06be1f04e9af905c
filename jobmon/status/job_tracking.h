// Job tracking: when a job the port sent has finished on the device, the
// spooler is told (JOB_CONTROL_LAST_PAGE_EJECTED, once per job) and the
// status manager of the job's printer receives its job-information records
// (PrintingJobInfo2: a start record when the device begins the job, an end
// record when it has finished it). Finished jobs are found from PJL job
// replies (the reply parser builds the records through BeginJobStartRecord,
// BeginJobEndRecord and CommitJobRecord, jobmon/status/reply_parser.h), from
// the device status, and on Standard TCP/IP ports from the device's job
// table read over SNMP. It also keeps the port's printer nodes in step with
// the local printers that use the port.
//
// Every operation takes the per-port critical section where it touches the
// status variables, the job list or the job-information queue; the 100 ms
// and 150 ms waits of the record handling happen with it held.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

struct JobNode;
struct MonitoredPort;
struct StatusVariable;

// Waits of the record handling, on the system clock.
constexpr DWORD kStartAfterEndSettleMs = 150;  // a start record that also ends its job; the next queued start

// The monitor's own name, the reference of the printer-node refresh when
// the port's printer or its driver cannot be read.
inline constexpr char16_t kOwnMonitorName[] = u"Quietwatch Language Monitor for KP Sendrix TR718 d PCL 6";

// Device job-table states that mean the job is finished.
constexpr LONG kDeviceJobCompleted = 14;
constexpr LONG kDeviceJobCanceled = 17;
// Identifiers shorter than this never match a job of the device table.
constexpr size_t kMinDeviceJobTextLength = 10;

// Tells the spooler that the device has ejected the last page of `jobId`:
// SetJobW (printer, jobId, level, info, JOB_CONTROL_LAST_PAGE_EJECTED),
// unless `job` is given and already has kJobNodeEjected. When `job` is the
// node of `jobId` it gets kJobNodeEjected. 1.
int NotifyJobEjected(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, JobNode* job);

// Publishes PrintingJobInfo2 (`row`, a kind-2 row) to the printer node of
// the listed job whose id the record holds, under the job-information
// rules:
// - no such job: not published (false), the row stays marked;
// - a start record for a job behind the head first settles the jobs ahead
//   of it (each one's node receives an id record of that job unless it is
//   the head that already had a start record or the record also ends its
//   job, then a record with id 0; the job is removed with NotifyJobEjected;
//   with an end record the last settled job's node finally receives the
//   reported job's id);
// - the record itself: an end record loses its job id (a start-and-end
//   record its page count too); a start-and-end record waits 150 ms before
//   it is sent; the job's node receives it (refused still counts as
//   published); a start record flags the job kJobNodePublished;
// - a record that ends its job clears its end flag; with the start flag
//   too the job-information queue moves on: the next queued start becomes
//   the row's data and is sent at once (after 150 ms) when the record was
//   accepted, or the queue's last record is gone and with it the row's
//   data and flags;
// - an end record for the head job removes it with NotifyJobEjected (on a
//   USB port also the jobs after it with the same id); an emptied list
//   clears the PrinterStatus job bit and publishes it.
// Afterwards the row is no longer marked (unless a queued start is still
// to be sent) and keeps its data only while the queue holds records.
bool PublishPrintingJobRecord(MonitoredPort& port, StatusVariable& row);

// The device ended every job: each job node without kJobNodeEjected gets
// JOB_CONTROL_LAST_PAGE_EJECTED for its printer and the flag; PrinterQueue
// := 0 (created when missing); PrintingJobInfo2, when it has data, becomes
// an end record of the head job (page count 0, 0x002 cleared, 0x200 set);
// what was set is published.
void ReleaseAllJobs(MonitoredPort& port);

// The scan of the device's job table over SNMP (Standard TCP/IP ports):
// the client is recreated from the port's current address and column 3 of
// the table walked. Each row's text is matched to a job (first or second
// identifier; texts shorter than kMinDeviceJobTextLength match nothing; a
// job is taken only when the job before it has an empty first identifier)
// and the row's state (column 9) read. A match on the first identifier
// sends the job's start record (the identifier is cleared); unless the job
// is finished (kDeviceJobCompleted, kDeviceJobCanceled) the scan ends
// there. A finished job gets kJobNodeFinished. The scan also ends at the
// first row of column 4. Afterwards every job from the head up to the last
// finished one receives its start record (when it still has a first
// identifier) and its end record, each published. Returns the result of
// the last walk-entry read or state query: 1 when the scan ended at an
// unfinished job, 0 when the walk ran out of rows, failed, or the port has
// no client.
int ScanDeviceJobTable(MonitoredPort& port);

// Brings the port's printer nodes in line with the local printers that use
// the port: the port's own printer (when its port is this one) and every
// other local printer of this port whose driver names the same language
// monitor as the port's printer's driver (or, when that cannot be read,
// kOwnMonitorName); printers of connections ("\\server\share") are left
// out. Missing nodes are created (the full variable set is sent to a
// printer with bidirectional support), a printer without bidirectional
// support gets kNodePublishOff and one with it loses it, and nodes of other
// printers are freed. When nodes remain and none is of the port's printer
// name, the port's printer name becomes the first node's name.
void SyncPrinterNodes(MonitoredPort& port);

// The port's printer's spooler jobs whose status has none of the bits of
// the monitor's job-status mask (EnumJobsW level 1; up to 3 tries while the
// needed size changes). 0 when the printer cannot be opened or read.
DWORD CountActiveJobs(MonitoredPort& port);

// 1 when the port's printer is paused (PRINTER_STATUS_PAUSED of its
// PRINTER_INFO_2), 0 when not, 255 when it cannot be read.
DWORD IsPrinterPaused(MonitoredPort& port);

}  // namespace jobmon
