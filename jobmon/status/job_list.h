// The port's list of jobs that went to the device and whose end it has not
// reported, and the end-of-job bookkeeping: the list (AppendJobNode,
// FreeJobList), SendJobControl, FillSendingJobInfo and EndJobBookkeeping.
// Following the device's jobs through the list is job tracking
// (jobmon/status/job_tracking.h).
#pragma once

#include "compat/win_types.h"
#include "jobmon/status/monitored_port.h"

namespace jobmon {

struct PrinterNode;

constexpr DWORD kJobNodePublished = 0x01;  // a start record was sent for the job
constexpr DWORD kJobNodeFinished = 0x08;   // the device reports the job finished
constexpr DWORD kJobNodeEjected = 0x10;    // JOB_CONTROL_LAST_PAGE_EJECTED was sent

struct JobNode {
  JobNode* next = nullptr;
  DWORD jobId = 0;
  // First identifier: the job's JCID when the job was listed, or the one
  // its stream carried; cleared once the device has reported the job.
  char streamJcid[kJcidSize] = {};
  // Second identifier: the JCID of the trailer or of a Standard TCP/IP job.
  char sentJcid[kJcidSize] = {};
  PrinterNode* node = nullptr;
  DWORD flags = 0;
};

// The user name to send for the port's job into `out` of `size` bytes: the
// user text of SendingJobInfo when it has data, else the job's pUserName
// from the spooler (GetJobW level 1), in the ANSI code page, as PjlUserName
// (jobmon/pjl/job_pjl.h) makes it. Returns the length (0: none to send).
size_t UserNameForJob(char* out, size_t size, MonitoredPort& port);

// The scan of the job's first buffer (jobmon/pjl/job_stream_scan.h) for the
// port's job: the job modes it found set their JobStatus bits
// (kJobStatusModePrinter, kJobStatusModeFax), and a JCID of the stream names
// the job's node.
void ScanJobStreamOfPort(MonitoredPort& port, BYTE* data, DWORD length);

// Appends a node for `jobId` of the port's current printer node; null when
// memory runs out.
JobNode* AppendJobNode(MonitoredPort& port, DWORD jobId);
// Frees every node without telling the spooler.
void FreeJobList(MonitoredPort& port);

// SetJobW `command` for `jobId` through the current printer node's handle,
// or a printer opened for the call. False when the spooler refuses.
bool SendJobControl(MonitoredPort& port, DWORD jobId, DWORD command);

// fill: the job's document and user name (GetJobW level 1, ANSI, cut to 255
// and 31 characters) into SendingJobInfo with flag 0x2 set and 0x200
// cleared; a missing job record sets kJobNoRecord. Clear: both texts
// empty, 0x2 cleared, 0x200 set. Both store the job id, mark it changed
// and publish.
void FillSendingJobInfo(MonitoredPort& port, bool fill);

// The end of the port's jobs, under the per-port critical section. With a
// job active, the header written and a tail node: cancel sets
// kJobEndHandled and kJobSpoolerDeletes, sends JOB_CONTROL_DELETE for the tail job and sets JobStatus
// 0x4; SendingJobInfo is cleared. The job-information queue is freed;
// PrintingJobInfo2, when it has data, becomes an end record of the head job
// (no pages) and is published with the port status; kJobEndHandled set,
// PrinterQueue := 0 (after 200 ms). Every node gets
// JOB_CONTROL_LAST_PAGE_EJECTED unless it already had it, except the tail of
// a job still active and not canceled here, which is owed one instead; all
// are removed. The empty list clears the PrinterStatus job bit and, in
// memory-flow mode, the take-data flag.
void EndJobBookkeeping(MonitoredPort& port, bool cancel);

}  // namespace jobmon
