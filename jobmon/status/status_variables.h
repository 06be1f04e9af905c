// The port's status variables: a table of named values, one copy per port
// context, that the monitor hands to the status manager of every printer
// that uses the port (status_publication.h). Writers run under the per-port
// critical section; each write that changes a value marks its row changed,
// and the next publication sends the changed rows by their kind.
//
// A row's data is a zero-filled block of the monitor's heap (null = no
// value yet). Sizes are fixed, or kVariableSize: a 32-bit element count
// followed by count elements of the row's element size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"
#include "jobmon/heap.h"

namespace jobmon {

struct MonitoredPort;

// Publication kinds: to whom a changed row is sent.
constexpr DWORD kPublishNever = 0;          // never sent
constexpr DWORD kPublishAllNodes = 1;       // every printer node of the port
constexpr DWORD kPublishJobNode = 2;        // the node of the job whose id the record holds
constexpr DWORD kPublishNobody = 4;         // nobody; counts as published
constexpr DWORD kPublishJobListNodes = 5;   // the node of every listed job, once each
constexpr DWORD kPublishCurrentNode = 6;    // the port's current node
constexpr DWORD kPublishSecondNode = 7;     // the port's second node reference
constexpr DWORD kPublishPrinterStatus = 8;  // every node; another model gets the neutral record
constexpr DWORD kPublishSameModel = 9;      // the nodes of the port's model

constexpr DWORD kVariableSize = 0xFFFFFFFF;    // size of a counted row; also "no data"
constexpr uint64_t kAllModels = ~uint64_t{0};  // a row of every model

// Row flags.
constexpr DWORD kVarSendToNewNode = 0x1;  // part of the full set a newly bound node receives
constexpr DWORD kVarKeepData = 0x2;       // the data stays after publication (else freed)

// Refresh groups: the query that refreshes a row ("Refresh:" command).
constexpr DWORD kRefreshFullReset = 0x01;
constexpr DWORD kRefreshDeviceStatus = 0x02;
constexpr DWORD kRefreshDeviceVariables = 0x04;
constexpr DWORD kRefreshInfoStatus = 0x08;   // "@PJL INFO STATUS"
constexpr DWORD kRefreshServiceTag = 0x10;   // "@PJL INFO SERVICETAG"
constexpr DWORD kRefreshDisplayLang = 0x20;  // "@PJL DINQUIRE LANG"

// The model mask of the supported device.
constexpr uint64_t kSupportedModelMask = 0x0003000000000000;

// JobStatus bits.
constexpr DWORD kJobStatusStarted = 0x00000001;      // the job started at the port
constexpr DWORD kJobStatusPaused = 0x00000002;       // paused in the spooler
constexpr DWORD kJobStatusStopped = 0x00000004;      // stopped or canceled
constexpr DWORD kJobStatusModePrinter = 0x01000000;  // "@PJL JOB MODE=PRINTER"
constexpr DWORD kJobStatusModeFax = 0x10000000;      // "@PJL JOB MODE=DIRECTFAX"
constexpr DWORD kJobStatusOtherBit = 0x00000100;     // set by others, never by the monitor
// The bits EndDocPort clears once the job has left the port (0x11000107):
// every bit of a job (started, paused, stopped, the two job modes) and
// kJobStatusOtherBit.
constexpr DWORD kJobStatusJobBits = kJobStatusStarted | kJobStatusPaused | kJobStatusStopped | kJobStatusModePrinter |
                                    kJobStatusModeFax | kJobStatusOtherBit;
// The bits cleared again once a Standard TCP/IP job has been ended over the
// network (0x11000103): the same but the stopped bit, which a canceled
// job's end has just set for the status tools.
constexpr DWORD kJobStatusJobBitsButStopped = kJobStatusJobBits & ~kJobStatusStopped;

// PrinterStatus: three 32-bit words. The job bit is in the third word.
constexpr DWORD kPrinterStatusJobBit = 0x8;
constexpr DWORD kPrinterStatusNoStatus = 0x80000;  // first word: the status block was not understood
constexpr DWORD kPrinterStatusSilent = 0x100;      // second word: the device does not answer
constexpr DWORD kPrinterStatusOtherModel = 0x200;  // second word: not the supported model (512)
constexpr DWORD kPrinterStatusNotBidi = 1024;      // second word at open: a one-way port
constexpr DWORD kPrinterStatusBidi = 2048;         // second word at open: a bidirectional port
constexpr DWORD kPrinterStatusNoSnmp = 0x10000;    // second word: no SNMP answer

// PrinterExtStatus bits of the port itself.
constexpr DWORD kExtStatusPortOpen = 0x1;
constexpr DWORD kExtStatusBidi = 0x6;

// Job-information record flags (kind-2 rows, StatusVariable::recordFlags).
constexpr DWORD kJobInfoHasData = 0x002;  // SendingJobInfo holds a job; PrintingJobInfo2: a further record is queued
constexpr DWORD kJobInfoStarted = 0x100;  // start record
constexpr DWORD kJobInfoEnded = 0x200;    // end record

// SendingJobInfo (292 bytes): the job being sent, texts in the ANSI code
// page, NUL-terminated and cut to fit.
struct SendingJobInfoRecord {
  char document[256];
  char user[32];
  DWORD jobId;
};
static_assert(sizeof(SendingJobInfoRecord) == 292);

// PrintingJobInfo2 (320 bytes): the reply data of the device's job, its id,
// the pages printed, then zeros.
struct PrintingJobInfoRecord {
  char document[256];
  char user[32];
  DWORD jobId;
  DWORD pagesPrinted;
  BYTE reserved[24];
};
static_assert(sizeof(PrintingJobInfoRecord) == 320);

// Both job-information records hold the job id at the same place.
constexpr size_t kJobInfoJobIdOffset = 288;
static_assert(offsetof(SendingJobInfoRecord, jobId) == kJobInfoJobIdOffset &&
              offsetof(PrintingJobInfoRecord, jobId) == kJobInfoJobIdOffset);

// One row of the table, fields in the order of the table's definition.
struct StatusVariable {
  const char* name = nullptr;  // null ends the table
  uint64_t modelMask = 0;      // kAllModels, or the models the row exists for
  HeapBuffer<BYTE> data;       // null = no value yet
  DWORD size = 0;              // bytes, or kVariableSize
  DWORD elementSize = 0;       // for kVariableSize
  DWORD kind = kPublishNever;
  DWORD changed = 0;      // set by writers, cleared by a successful publication
  DWORD recordFlags = 0;  // job-information record flags (kJobInfo*)
  DWORD allocated = 0;    // bytes of the data block
  DWORD refreshGroup = 0;
  DWORD flags = 0;  // kVarSendToNewNode, kVarKeepData
};

constexpr size_t kStatusVariableCount = 54;

struct StatusVariableTable {
  StatusVariable rows[kStatusVariableCount + 1];  // the last is the empty end row
};

// The port's own copy of the table (every row without data); null when it
// cannot be allocated.
HeapObject<StatusVariableTable> CreateStatusVariableTable();

// The size of the row's data: the fixed size, or for a counted row 4 + the
// first word times the element size; kVariableSize when there is no data.
DWORD VariableDataSize(const StatusVariable& row);

// The row exists for a port of `portMask`: its mask is kAllModels or shares
// a bit with the port's (low halves or high halves).
bool VariableApplies(const StatusVariable& row, uint64_t portMask);

// The first row named `name` that exists for the port's model; null when
// none. With `create`, a row without data gets a zero-filled block of its
// size (a counted row or a row of size 0 gets none: the row is still
// returned). A null table gives null.
StatusVariable* FindVariable(const char* name, StatusVariableTable* table, const MonitoredPort& port, bool create);
// The same on the port's own table.
StatusVariable* FindVariable(MonitoredPort& port, const char* name, bool create);

// Copies `source` over the row's data, allocating it when needed. The
// source has the row's fixed size; for a counted row its size follows from
// its first word. Without `force`, equal bytes change nothing (0). Sets the
// changed flag and returns 1 when the data was set; 0 also for a null row
// or source, a row of size 0, or a block that cannot be had (the old data
// is then kept).
int SetVariableData(StatusVariable* row, const void* source, bool force);
// As SetVariableData with the source's size given: a fixed row takes
// exactly its size, a counted row 4 + count × element bytes (the count read
// from the source); any other size is refused (0).
int SetVariableBytes(StatusVariable* row, const void* source, DWORD bytes, bool force);

// A 32-bit row: `value` written when it differs (the row created when it has
// no data) and marked changed; true when it was written. False for a row
// that does not exist for the port or is not 4 bytes.
bool SetVariableDword(MonitoredPort& port, const char* name, DWORD value);
// The first 32-bit word of the row's data; false without data.
bool GetVariableDword(MonitoredPort& port, const char* name, DWORD* value);
// The job record of SendingJobInfo when it has data and holds a job
// (kJobInfoHasData); null otherwise.
const SendingJobInfoRecord* SendingJobInfo(MonitoredPort& port);
// Frees the row's data (the changed flag is left as it is).
void FreeVariableData(StatusVariable& row);

// PrinterStatus into `words` (zeros when it has no data); false without it.
bool GetPrinterStatus(MonitoredPort& port, DWORD words[3]);
// PrinterStatus := the three words, always marked changed; true when the
// words differ from the old ones. Not published here.
bool SetPrinterStatus(MonitoredPort& port, DWORD word0, DWORD word1, DWORD word2);
// PrinterStatus := the port's open value {0, 2048 bidirectional else 1024,
// job bit kept}; with `publish` the changed rows and the port status are
// published.
void ResetPrinterStatus(MonitoredPort& port, bool publish);

// The job bit of PrinterStatus set or cleared; only when the words change:
// marked, published, and the port status published.
void SetJobBit(MonitoredPort& port, bool on);

// Clears the error variables whose PrinterStatus bits are gone (-1; eight
// bytes of 0xFF for ErrNoPaper2). Errors that the status block reports stay
// while the device answers with the supported model; a silent device, or
// another model, clears ErrCoverOpen, ErrSupplies and ErrSupplies2 and
// publishes. With `publish` the changed rows are published.
void ResetErrorVariables(MonitoredPort& port, bool publish);
// While the device is silent or of another model: IconState and the
// remains become -1, the display texts zero blocks and PrinterBinConfig its
// default of four trays; published with `publish` when anything changed.
void ResetDisplayVariables(MonitoredPort& port, bool publish);

// JobStatus := value, marked changed when it differs.
void SetJobStatus(MonitoredPort& port, DWORD value);
// JobStatus with `bits` added (set) or removed; marked changed and published
// when it differs. JobStatus belongs to the status manager of the current
// printer node: without a current node whose manager is bound nothing
// happens.
void UpdateJobStatusBits(MonitoredPort& port, DWORD bits, bool set);
// PrinterQueue := value, marked changed (created when it has no data).
void SetPrinterQueue(MonitoredPort& port, DWORD value);

// PrinterExtStatus bits of the port: 0x1 (open) and, for a bidirectional
// port, 0x6; marked changed.
void InitPrinterExtStatus(MonitoredPort& port);
// Clears the low three bits of PrinterExtStatus; marked and published when
// they were set.
void ClearPrinterExtStatusLowBits(MonitoredPort& port);

}  // namespace jobmon
