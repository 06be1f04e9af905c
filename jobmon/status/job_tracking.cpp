/*
 * Follows the port's jobs through the device and keeps the printer nodes in step with the local
 * printers. ScanDeviceJobTable matches the device's job rows against the list and commits start
 * and end records; PublishPrintingJobRecord delivers such a record to the job's node, settles jobs
 * the device has passed, and removes an ended head job after telling the spooler. A job's flags
 * and its first identifier remember what was already reported. SyncPrinterNodes, CountActiveJobs
 * and IsPrinterPaused query the spooler and hold the port section only around port data.
 */
#include "jobmon/status/job_tracking.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "compat/codepage.h"
#include "compat/spooler.h"
#include "compat/timeapi.h"
#include "jobmon/heap.h"
#include "jobmon/monitor_state.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/monitored_port.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/reply_parser.h"
#include "jobmon/status/status_publication.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

// The first try runs with an empty buffer and mostly learns the size, which leaves two tries
// should the queue grow meanwhile.
constexpr int kEnumJobsTries = 3;
constexpr size_t kPagesOffset = kJobInfoJobIdOffset + sizeof(DWORD);

// A spooler handle that closes itself when it was opened here.
class PrinterHandle {
 public:
  PrinterHandle() = default;
  ~PrinterHandle() {
    if (own_) ClosePrinter(own_);
  }
  // A copy would close the same handle a second time.
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;

  bool Open(LPCWSTR name) {
    if (!name || !*name) return false;
    std::u16string copy(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(copy.data(), &own_, &defaults)) own_ = nullptr;
    handle_ = own_;
    return handle_ != nullptr;
  }
  // Leaves own_ alone, so the destructor does not close a borrowed handle.
  void Borrow(HANDLE h) { handle_ = h; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
  HANDLE own_ = nullptr;
};

DWORD GetDword(const BYTE* p, size_t offset) {
  DWORD v = 0;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

void PutDword(BYTE* p, size_t offset, DWORD v) { std::memcpy(p + offset, &v, sizeof v); }

// The handle through which the spooler hears about `job`: its printer
// node's, else the port's current node's, else the port's printer opened
// for the call.
void JobPrinter(MonitoredPort& port, const JobNode* job, PrinterHandle& out) {
  if (job && job->node)
    if (HANDLE h = NodePrinterHandle(*job->node)) return out.Borrow(h);
  if (port.currentNode)
    if (HANDLE h = NodePrinterHandle(*port.currentNode)) return out.Borrow(h);
  // A failed open is not reported here; out.get() is then null.
  out.Open(port.printerName.get());
}

// Frees the node, so the caller's pointer is dead afterwards. A job that is not in the list is
// left alone.
void UnlinkJob(MonitoredPort& port, JobNode* job) {
  JobNode* prev = nullptr;
  for (JobNode* j = port.jobHead; j; prev = j, j = j->next) {
    if (j != job) continue;
    if (prev)
      prev->next = j->next;
    else
      port.jobHead = j->next;
    // Removing the only node sets the tail to null along with the head.
    if (port.jobTail == j) port.jobTail = prev;
    HeapObjectDeleter<JobNode>()(j);
    return;
  }
}

// The job leaves the list; the spooler is told unless it already was.
void EjectJob(MonitoredPort& port, JobNode* job) {
  PrinterHandle printer;
  JobPrinter(port, job, printer);
  // Must come before UnlinkJob, which frees the job that is read and flagged here.
  NotifyJobEjected(printer.get(), job->jobId, 0, nullptr, job);
  UnlinkJob(port, job);
}

bool NodeCanReceive(const PrinterNode* node) { return node && node->manager && node->updatePrinterStatus; }

// A record of `size` zero bytes that carries only `jobId`.
bool SendJobIdRecord(PrinterNode& node, const char* name, DWORD size, DWORD jobId) {
  std::vector<BYTE> record(size, 0);
  // An id of 0 gives an all-zero record, the form in which a node hears that its job is over.
  if (size >= kJobInfoJobIdOffset + sizeof(DWORD)) PutDword(record.data(), kJobInfoJobIdOffset, jobId);
  return SendValueToNode(node, name, record.data(), size);
}

JobNode* FindJob(MonitoredPort& port, DWORD jobId) {
  // The first match from the head wins; an id can be listed more than once, as the USB loop in
  // PublishPrintingJobRecord allows for.
  for (JobNode* j = port.jobHead; j; j = j->next)
    if (j->jobId == jobId) return j;
  return nullptr;
}

// The jobs ahead of `job` leave the list as the device has begun a later
// one (see PublishPrintingJobRecord).
void SettleJobsAhead(MonitoredPort& port, const StatusVariable& row, DWORD size, JobNode* job, DWORD reportedId,
                     bool endRecord) {
  PrinterNode* lastNode = nullptr;
  bool first = true;
  while (port.jobHead && port.jobHead != job) {
    JobNode* ahead = port.jobHead;
    PrinterNode* node = ahead->node;
    if (NodeCanReceive(node)) {
      // Every job ahead gets its id and then an id of 0, unless the first was already published or
      // an end is being reported. With 5 (published), 6 and 7 listed and a start for 7, the nodes
      // receive 0 for 5, then 6 and 0 for 6. If a node refuses the id, its 0 is skipped.
      const bool idRecord = !(first && ((ahead->flags & kJobNodePublished) || endRecord));
      const bool refused = idRecord && !SendJobIdRecord(*node, row.name, size, ahead->jobId);
      if (!refused) SendJobIdRecord(*node, row.name, size, 0);
    }
    lastNode = node;
    EjectJob(port, ahead);
    first = false;
  }
  if (endRecord && NodeCanReceive(lastNode)) SendJobIdRecord(*lastNode, row.name, size, reportedId);
}

// The queue has moved past its first record; the next waiting start
// becomes the row's data. True when it was delivered (or nothing waits).
bool AdvanceJobInfoQueue(MonitoredPort& port, StatusVariable& row, bool previousAccepted) {
  JobInfoRecord* done = port.status.jobInfoQueue;
  // The first record is the one just reported. With nothing behind it, the queue and the row's
  // data both go.
  if (!done || !done->next) {
    FreeJobInfoQueue(port.status.jobInfoQueue);
    FreeVariableData(row);
    row.recordFlags = 0;
    return true;
  }
  port.status.jobInfoQueue = done->next;
  HeapObjectDeleter<JobInfoRecord>()(done);
  JobInfoRecord* next = port.status.jobInfoQueue;
  if (!SetVariableData(&row, next->data, true)) return false;
  row.recordFlags = next->flags;
  // The row already holds the next start. Returning false makes the caller leave row.changed at 1,
  // so the start is still marked as unpublished.
  if (!previousAccepted) return false;
  // Keeps this start apart from the end that was sent just before.
  Sleep(kStartAfterEndSettleMs);
  JobNode* job = FindJob(port, GetDword(next->data, kJobInfoJobIdOffset));
  if (!job || !job->node || !SendValueToNode(*job->node, row.name, row.data.get(), VariableDataSize(row)))
    return false;
  if (next->flags & kJobInfoStarted) job->flags |= kJobNodePublished;
  next->changed = false;
  return true;
}

// The two read flags tell a failed query from a field that is really empty. EnumLocalPrinters sets
// neither, since it fills in only name, port and attributes.
struct PrinterFacts {
  std::u16string name;
  std::u16string port;
  std::u16string processor;
  std::u16string driver;
  std::u16string monitor;
  DWORD attributes = 0;
  bool readPrinter = false;
  bool readDriver = false;
};

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Level-2 record and level-3 driver of `name`.
PrinterFacts ReadPrinterFacts(LPCWSTR name) {
  PrinterFacts facts;
  facts.name = Text(name);
  PrinterHandle h;
  if (!h.Open(name)) return facts;
  DWORD needed = 0;
  GetPrinterW(h.get(), 2, nullptr, 0, &needed);
  if (needed >= sizeof(PRINTER_INFO_2W)) {
    std::vector<BYTE> buf(needed);
    if (GetPrinterW(h.get(), 2, buf.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
      // The strings lie inside buf and are copied before it is released.
      facts.port = Text(info->pPortName);
      facts.processor = Text(info->pPrintProcessor);
      facts.driver = Text(info->pDriverName);
      facts.attributes = info->Attributes;
      facts.readPrinter = true;
    }
  }
  // Reset so that a failed size query is not mistaken for success because of the printer record's
  // size.
  needed = 0;
  GetPrinterDriverW(h.get(), nullptr, 3, nullptr, 0, &needed);
  if (needed >= sizeof(DRIVER_INFO_3W)) {
    std::vector<BYTE> buf(needed);
    if (GetPrinterDriverW(h.get(), nullptr, 3, buf.data(), needed, &needed)) {
      facts.monitor = Text(reinterpret_cast<const DRIVER_INFO_3W*>(buf.data())->pMonitorName);
      facts.readDriver = true;
    }
  }
  return facts;
}

// "\\server\share": two backslashes and exactly one more.
bool IsConnectionName(std::u16string_view name) {
  if (name.size() < 2 || name[0] != u'\\' || name[1] != u'\\') return false;
  size_t more = 0;
  // "\\srv\lp" has one further backslash and passes; "\\srv" and "\\srv\a\b" do not.
  for (size_t i = 2; i < name.size(); ++i) more += name[i] == u'\\';
  return more == 1;
}

bool SameText(std::u16string_view a, std::u16string_view b) { return SameNameNoCase(a, b); }

// The local printers at level 5.
std::vector<PrinterFacts> EnumLocalPrinters() {
  std::vector<PrinterFacts> out;
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
  if (needed == 0) return out;
  std::vector<BYTE> buf(needed);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, buf.data(), needed, &needed, &count)) return out;
  const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    PrinterFacts f;
    f.name = Text(info[i].pPrinterName);
    f.port = Text(info[i].pPortName);
    f.attributes = info[i].Attributes;
    out.push_back(std::move(f));
  }
  return out;
}

// The OID of the same row in column `column` (the arc before the row index).
std::string ColumnOid(const char* oid, int column) {
  std::string text(oid);
  const size_t last = text.rfind('.');
  if (last == std::string::npos || last == 0) return {};
  const size_t before = text.rfind('.', last - 1);
  if (before == std::string::npos) return {};
  return text.substr(0, before + 1) + std::to_string(column) + text.substr(last);
}

// The column arc of a table entry's OID; -1 when it has none.
long ColumnArc(const char* oid) {
  const std::string text(oid);
  const size_t last = text.rfind('.');
  if (last == std::string::npos || last == 0) return -1;
  const size_t before = text.rfind('.', last - 1);
  // With a single dot `before` is npos and before + 1 wraps to 0, so "4.17" still gives "4".
  const std::string arc = text.substr(before == std::string::npos ? 0 : before + 1, last - (before + 1));
  // Nine digits at most keep std::stol within a 32-bit long.
  if (arc.empty() || arc.size() > 9 || arc.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stol(arc);
}

// The job a device row names: first or second identifier equal to `text`,
// taken only when the job before it has an empty first identifier.
JobNode* MatchDeviceJob(MonitoredPort& port, const char* text) {
  if (std::strlen(text) < kMinDeviceJobTextLength) return nullptr;
  JobNode* prev = nullptr;
  for (JobNode* j = port.jobHead; j; prev = j, j = j->next) {
    if (std::strcmp(j->streamJcid, text) != 0 && std::strcmp(j->sentJcid, text) != 0) continue;
    // A first identifier still present means the job before has not been reported as begun. With A
    // and B both unreported, a row naming B matches nothing until A's identifier is cleared, so
    // starts keep list order.
    if (prev && prev->streamJcid[0]) return nullptr;
    return j;
  }
  return nullptr;
}

// The device has begun `job`: its start record, its first identifier
// cleared.
void CommitStartRecord(MonitoredPort& port, JobNode& job) {
  BeginJobStartRecord(port);
  // The empty identifier marks the start as reported: the job can no longer match by it, and
  // ScanDeviceJobTable will not commit a second start.
  std::memset(job.streamJcid, 0, sizeof job.streamJcid);
  CommitJobRecord(port, job.jobId);
}

bool Finished(LONG state) { return state == kDeviceJobCompleted || state == kDeviceJobCanceled; }

}  // namespace

int NotifyJobEjected(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, JobNode* job) {
  if (job && (job->flags & kJobNodeEjected)) return 1;
  SetJobW(printer, jobId, level, info, JOB_CONTROL_LAST_PAGE_EJECTED);
  // The flag is set whatever SetJobW returned, but only on a node that stands for this very job
  // id.
  if (job && job->jobId == jobId) job->flags |= kJobNodeEjected;
  return 1;
}

bool PublishPrintingJobRecord(MonitoredPort& port, StatusVariable& row) {
  PortSection section(port);
  const DWORD size = VariableDataSize(row);
  // The record must reach through the page count, because an end may overwrite that field below.
  if (!row.data || size == kVariableSize || size < kPagesOffset + sizeof(DWORD)) return false;
  const DWORD jobId = GetDword(row.data.get(), kJobInfoJobIdOffset);
  JobNode* job = FindJob(port, jobId);
  if (!job) return false;
  const bool start = row.recordFlags & kJobInfoStarted;
  const bool end = row.recordFlags & kJobInfoEnded;

  // A start for a job further down the list means that the device is done with those before it.
  if (start && job != port.jobHead) SettleJobsAhead(port, row, size, job, jobId, end);

  // Points into the row's data and must not be used after AdvanceJobInfoQueue, which replaces or
  // frees that data.
  BYTE* record = row.data.get();
  if (end) {
    PutDword(record, kJobInfoJobIdOffset, 0);
    // An end that arrives without a start keeps its page count; only the id is zeroed.
    if (start) PutDword(record, kPagesOffset, 0);
  }
  if (start && end) Sleep(kStartAfterEndSettleMs);
  const bool accepted = job->node && SendValueToNode(*job->node, row.name, record, size);
  if (start) job->flags |= kJobNodePublished;

  bool settled = true;
  if (end) {
    if (!start) {
      row.recordFlags &= ~kJobInfoEnded;
      // An end without its start leaves nothing waiting behind it.
      if (port.status.jobInfoQueue && !port.status.jobInfoQueue->next) FreeJobInfoQueue(port.status.jobInfoQueue);
    } else {
      row.recordFlags &= ~(kJobInfoStarted | kJobInfoEnded);
      settled = AdvanceJobInfoQueue(port, row, accepted);
    }
  }
  // 1 keeps the next queued start marked as unpublished.
  row.changed = settled ? 0 : 1;
  // The data stays while the queue holds the records it stands for.
  if (!port.status.jobInfoQueue) FreeVariableData(row);
  if (!end) return true;

  // An end for a job that is not at the head leaves the list as it is.
  if (job == port.jobHead) {
    EjectJob(port, job);
    // On USB later nodes with the same id go too. The comparison uses the saved jobId because
    // EjectJob has already freed `job`.
    if (port.endpoint.kind & kKindUsb)
      for (JobNode* j = port.jobHead; j;) {
        // Read first, since EjectJob may free j.
        JobNode* next = j->next;
        if (j->jobId == jobId) EjectJob(port, j);
        j = next;
      }
    if (!port.jobHead) SetJobBit(port, false);
  }
  return true;
}

// Unlike EndJobBookkeeping, this leaves the nodes in the list, flagged as ejected, so a second
// call does not report them again.
void ReleaseAllJobs(MonitoredPort& port) {
  PortSection section(port);
  for (JobNode* job = port.jobHead; job; job = job->next) {
    if (job->flags & kJobNodeEjected) continue;
    PrinterHandle printer;
    JobPrinter(port, job, printer);
    NotifyJobEjected(printer.get(), job->jobId, 0, nullptr, job);
    job->flags |= kJobNodeEjected;
  }
  SetPrinterQueue(port, 0);
  if (StatusVariable* row = FindVariable(port, "PrintingJobInfo2", false);
      row && row->data && VariableDataSize(*row) >= kPagesOffset + sizeof(DWORD)) {
    if (port.jobHead) PutDword(row->data.get(), kJobInfoJobIdOffset, port.jobHead->jobId);
    PutDword(row->data.get(), kPagesOffset, 0);
    row->recordFlags = (row->recordFlags & ~kJobInfoHasData) | kJobInfoEnded;
    row->changed = 1;
  }
  PublishChangedVariables(port);
}

int ScanDeviceJobTable(MonitoredPort& port) {
  PortSection section(port);
  int result = 0;
  RenewDevQueryClient(port.endpoint, true);
  DevQueryClient* client = port.endpoint.devQuery;
  const std::string root = JobTableColumnOid();
  if (client && (result = DevQueryWalk(client, root.c_str())) != 0) {
    char text[kDevQueryTextSize];
    char oid[kDevQueryTextSize];
    for (;;) {
      result = DevQueryNextWalkEntry(client, text, nullptr, nullptr, oid);
      if (!result || !oid[0]) break;
      // Reaching column 4 ends the search, even if the walk has more entries.
      if (ColumnArc(oid) == 4) break;
      if (!text[0]) continue;
      JobNode* job = MatchDeviceJob(port, text);
      if (!job) continue;
      LONG state = 0;
      const std::string stateOid = ColumnOid(oid, 9);
      result = stateOid.empty() ? 0 : DevQueryGetValue(client, nullptr, &state, stateOid.c_str());
      if (!result) state = 0;
      if (std::strcmp(job->streamJcid, text) == 0) {
        CommitStartRecord(port, *job);
        // A job that has begun but not finished ends the walk. A finished one has its start
        // published at once, before a later row can commit another.
        if (!Finished(state)) break;
        PublishChangedVariables(port);
      }
      if (Finished(state)) job->flags |= kJobNodeFinished;
    }
  }
  PublishChangedVariables(port);
  DevQueryClearWalk(client);

  // Every job up to the last one the device has finished gets its records.
  std::vector<DWORD> ids;
  // Counts up to the last finished job. With 5, 6, 7 listed and only 6 finished, `last` is 2: both
  // 5 and 6 get end records, and 7 stays.
  size_t last = 0;
  for (JobNode* j = port.jobHead; j; j = j->next) {
    ids.push_back(j->jobId);
    if (j->flags & kJobNodeFinished) last = ids.size();
  }
  ids.resize(last);
  // Ids are kept instead of pointers because publishing an end can free nodes; each job is looked
  // up again.
  for (DWORD id : ids) {
    JobNode* job = FindJob(port, id);
    if (!job) continue;
    // The start was never reported, so it has to go out before the end.
    if (job->streamJcid[0]) {
      CommitStartRecord(port, *job);
      PublishChangedVariables(port);
    }
    BeginJobEndRecord(port);
    CommitJobRecord(port, id);
    PublishChangedVariables(port);
  }
  // The outcome of the last device query, not a number of jobs.
  return result;
}

void SyncPrinterNodes(MonitoredPort& port) {
  const std::vector<PrinterFacts> printers = EnumLocalPrinters();
  std::u16string ownName;
  {
    // Copied under the section because the name can be replaced, as happens at the end of this
    // method.
    PortSection section(port);
    ownName = Text(port.printerName.get());
  }
  const std::u16string_view portName(port.endpoint.name ? port.endpoint.name : u"");

  std::vector<PrinterFacts> result;
  // Other printers on the port must share this language monitor. The port's own printer supplies
  // the name if both its records can be read; otherwise the built-in name stands.
  std::u16string reference = kOwnMonitorName;
  for (const PrinterFacts& p : printers) {
    if (!SameText(p.name, ownName)) continue;
    PrinterFacts facts = ReadPrinterFacts(p.name.c_str());
    if (facts.readPrinter && facts.readDriver) reference = facts.monitor;
    if (facts.readPrinter && !facts.port.empty() && !facts.processor.empty() && SameText(facts.port, portName))
      result.push_back(std::move(facts));
    break;
  }
  for (const PrinterFacts& p : printers) {
    // The port's own printer was handled above, and printers whose port is a share are left out.
    if (SameText(p.name, ownName) || IsConnectionName(p.port)) continue;
    PrinterFacts facts = ReadPrinterFacts(p.name.c_str());
    if (!facts.readPrinter || !facts.readDriver || facts.port.empty() || facts.processor.empty() ||
        facts.driver.empty() || facts.monitor.empty())
      continue;
    if (SameText(facts.port, portName) && SameText(facts.monitor, reference)) result.push_back(std::move(facts));
  }

  PortSection section(port);
  // Mark and sweep: nodes of the printers found get kNodeKeep, then the next loop frees those
  // without it and clears the mark for the next run.
  for (const PrinterFacts& p : result) {
    const bool bidi = p.attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI;
    PrinterNode* node = FindPrinterNode(port, p.name.c_str());
    if (!node) node = CreatePrinterNode(port, p.name.c_str(), bidi);
    if (!node) continue;
    if (bidi)
      node->flags &= ~kNodePublishOff;
    else
      node->flags |= kNodePublishOff;
    node->flags |= kNodeKeep;
  }
  for (PrinterNode* node = port.printerNodes; node;) {
    // Read before FreePrinterNode can release the node.
    PrinterNode* next = node->next;
    if (node->flags & kNodeKeep)
      node->flags &= ~kNodeKeep;
    else
      FreePrinterNode(port, node);
    node = next;
  }
  // When no node carries the port's printer name any more, the first remaining node's name takes
  // over; if the copy fails, the old name stays.
  if (port.printerNodes && port.printerNodes->printerName && !FindPrinterNode(port, port.printerName.get())) {
    HeapWideText name = CopyWideText(port.printerNodes->printerName.get());
    if (name) port.printerName = std::move(name);
  }
}

DWORD CountActiveJobs(MonitoredPort& port) {
  PrinterHandle printer;
  {
    // The section covers only reading the name and opening the printer; the handle outlives it, so
    // the enumeration runs without the section.
    PortSection section(port);
    if (!printer.Open(port.printerName.get())) return 0;
  }
  std::vector<BYTE> buf;
  DWORD needed = 0, count = 0;
  bool ok = false;
  // An empty queue succeeds at once with count 0. Otherwise the first call fails and reports, say,
  // 900 bytes, and the second runs with a buffer of that size. An error other than a short buffer
  // ends the count with 0.
  for (int attempt = 0; attempt < kEnumJobsTries && !ok; ++attempt) {
    buf.resize(needed);
    ok = EnumJobsW(printer.get(), 0, 0xFFFFFFFF, 1, buf.empty() ? nullptr : buf.data(), static_cast<DWORD>(buf.size()),
                   &needed, &count);
    if (!ok && (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buf.size())) return 0;
  }
  if (!ok) return 0;
  const DWORD mask = Monitor().jobStatusMask;
  const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  DWORD active = 0;
  // A job counts as active when none of the mask's status bits is set.
  for (DWORD i = 0; i < count; ++i) active += (jobs[i].Status & mask) == 0;
  return active;
}

// Returns 1 for paused, 0 for not paused and 255 when the printer cannot be read, so the result
// must not be taken as a plain truth value.
DWORD IsPrinterPaused(MonitoredPort& port) {
  PrinterHandle printer;
  {
    PortSection section(port);
    if (!printer.Open(port.printerName.get())) return 255;
  }
  DWORD needed = 0;
  GetPrinterW(printer.get(), 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return 255;
  std::vector<BYTE> buf(needed);
  if (!GetPrinterW(printer.get(), 2, buf.data(), needed, &needed)) return 255;
  return (reinterpret_cast<const PRINTER_INFO_2W*>(buf.data())->Status & PRINTER_STATUS_PAUSED) ? 1 : 0;
}

}  // namespace jobmon
