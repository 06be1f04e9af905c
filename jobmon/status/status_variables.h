// The port's status variables. The named table, its kinds and their
// publication to the spooler and the status manager are not built yet: the
// table holds the values that opening and closing a port and the job path
// set, so that what those steps do can be seen. What the job path uses:
// UpdateJobStatusBits (JobStatus), SetJobBit (the job bit of PrinterStatus),
// SetPrinterQueue, and the SendingJobInfo record that FillSendingJobInfo
// (port/job_list.h) fills.
#pragma once

#include "compat/win_types.h"
#include "jobmon/heap.h"

namespace jobmon {

struct PortContext;

// JobStatus bits.
constexpr DWORD kJobStatusStarted = 0x00000001;   // the job started at the port
constexpr DWORD kJobStatusPaused = 0x00000002;    // paused in the spooler
constexpr DWORD kJobStatusStopped = 0x00000004;   // stopped or canceled
constexpr DWORD kJobStatusModePrinter = 0x01000000;  // "@PJL JOB MODE=PRINTER"
constexpr DWORD kJobStatusModeFax = 0x10000000;      // "@PJL JOB MODE=DIRECTFAX"

// The job bit of PrinterStatus (its third word).
constexpr DWORD kPrinterStatusJobBit = 0x8;

// SendingJobInfo: the job being sent (document and user name in the ANSI
// code page, each NUL-terminated and cut to fit) and its variable flags
// (0x2 has data, 0x200 ended).
struct SendingJobInfo {
  char document[256] = {};
  char user[32] = {};
  DWORD jobId = 0;
  DWORD flags = 0;
  bool changed = false;
};
constexpr DWORD kJobInfoHasData = 0x2;
constexpr DWORD kJobInfoEnded = 0x200;

struct StatusVariableTable {
  DWORD printerStatus[3] = {};  // PrinterStatus {code, class, detail}
  bool printerStatusChanged = false;
  DWORD printerExtStatus = 0;  // PrinterExtStatus
  DWORD jobStatus = 0;         // JobStatus
  bool jobStatusChanged = false;
  DWORD printerQueue = 0;  // PrinterQueue
  bool printerQueueChanged = false;
  SendingJobInfo sending;
};

// The port's own copy of the table; null when it cannot be allocated.
HeapObject<StatusVariableTable> CreateStatusVariableTable();

// Resets of a new port. Publication is not built yet: `publish` changes
// nothing.
void ResetErrorVariables(PortContext& port, bool publish);
void SetJobStatus(PortContext& port, DWORD value);
void ResetDisplayVariables(PortContext& port, bool publish);
// PrinterExtStatus of a new port: 0.
void InitPrinterExtStatus(PortContext& port);
// Sets PrinterStatus and marks it changed. Handing it to the port status
// (SetPortW) comes with the publication.
void SetPrinterStatus(PortContext& port, DWORD code, DWORD statusClass, DWORD detail);
// Clears the low three bits of PrinterExtStatus.
void ClearPrinterExtStatusLowBits(PortContext& port);

// JobStatus with `bits` added (set) or removed; marked changed when it
// differs. JobStatus belongs to the status manager of the current printer
// node: without a current node whose manager is bound nothing happens.
void UpdateJobStatusBits(PortContext& port, DWORD bits, bool set);
// The job bit of PrinterStatus set or cleared, marked changed when it
// differs.
void SetJobBit(PortContext& port, bool set);
// PrinterQueue := value, marked changed.
void SetPrinterQueue(PortContext& port, DWORD value);

}  // namespace jobmon
