// kp-fuzz-link: jobmon_core
// The PJL reply reader on arbitrary back-channel bytes, cut into arbitrary
// reads. The input is a mode byte, then pieces {length byte, bytes}; each
// piece is one read, a piece of length 0 ends one call of the reader (the
// next piece starts the next call). Mode bits: 0x1 publish, 0x2 a
// PostScript job, 0x4 the service-tag and display-language queries ask,
// 0x8 a model mask that has the model-bound variables.
//
// Every run must keep the reader's bounds (reads per call, unfinished text,
// queued job records) and the layouts of the records it writes. The same
// bytes read in one piece per read of the port's size give the same
// variables as the cut pieces, unless a read saw a repeated unfinished
// text (the third-read rule then depends on where the reads end), a zero
// byte or text beyond the unfinished bound.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/testing/system.h"
#include "jobmon/monitor_state.h"
#include "jobmon/status/reply_parser.h"
#include "jobmon/status/job_list.h"
#include "jobmon/port/port_context.h"
#include "jobmon/status/status_variables.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Run {
  jobmon::PortContext* port = nullptr;
  std::deque<std::string> reads;  // of the current call
  int readCalls = 0;
  bool repeated = false;  // a read started with a repeated unfinished text pending
};

Run* g_run = nullptr;

BOOL ScriptedRead(HANDLE, LPBYTE buffer, DWORD size, LPDWORD read) {
  ++g_run->readCalls;
  if (g_run->port->status.parser->repeats > 0) g_run->repeated = true;
  *read = 0;
  if (g_run->reads.empty()) return TRUE;
  std::string next = std::move(g_run->reads.front());
  g_run->reads.pop_front();
  const size_t n = std::min<size_t>(next.size(), size);
  if (n < next.size()) g_run->reads.push_front(next.substr(n));
  std::memcpy(buffer, next.data(), n);
  *read = static_cast<DWORD>(n);
  return TRUE;
}

BOOL AcceptDoc(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) { return TRUE; }
BOOL AcceptEndDoc(HANDLE) { return TRUE; }

const char* const kJcids[] = {"03504331000012AB00C0FFEE", "03504331000012AB00C0FFEF"};

jobmon::PortContext* NewPort(uint8_t mode) {
  jobmon::PortContext* port = nullptr;
  {
    jobmon::GlobalLock g;
    port = jobmon::CreatePortContext(u"USB001", nullptr);
  }
  Check(port != nullptr);
  port->endpoint.kind = jobmon::kKindAny | jobmon::kKindUsb | jobmon::kKindBidi;
  port->monitor.table.pfnStartDocPort = AcceptDoc;
  port->monitor.table.pfnEndDocPort = AcceptEndDoc;
  port->monitor.table.pfnReadPort = ScriptedRead;
  port->job.framing.isPostScript = (mode & 0x2) ? TRUE : FALSE;
  port->status.serviceTagStatus = port->status.displayLanguageStatus = (mode & 0x4) ? 1 : 0;
  port->device.modelMask = (mode & 0x8) ? 1 : 0;
  for (DWORD i = 0; i < 2; ++i) {
    jobmon::JobNode* job = jobmon::AppendJobNode(*port, 7 + i);
    Check(job != nullptr);
    std::strcpy(job->streamJcid, kJcids[i]);
    std::strcpy(job->sentJcid, kJcids[1 - i]);
  }
  return port;
}

// Feeds the calls; checks the bounds after each.
void Feed(Run& run, const std::vector<std::vector<std::string>>& calls, bool publish) {
  for (const auto& call : calls) {
    run.reads.assign(call.begin(), call.end());
    do {
      run.readCalls = 0;
      Check(jobmon::ReadPjlReplies(*run.port, publish));
      // PortRead asks once more after a read without bytes.
      Check(run.readCalls <= static_cast<int>(2 * jobmon::kMaxReadsPerCall));
      const char* carry = run.port->status.replyCarry.get();
      Check(!carry || std::strlen(carry) <= jobmon::kMaxUnfinishedBytes);
      Check(jobmon::JobInfoQueueCount(run.port->status.jobInfoQueue) <= jobmon::kMaxQueuedJobRecords);
      Check(!run.port->state.Has(jobmon::kPortDocOpen));
    } while (!run.reads.empty());
  }
}

void CheckRecords(jobmon::PortContext& port) {
  using namespace jobmon;
  if (StatusVariable* row = FindVariable(port, "PrinterDisplay", false); row && row->data) {
    Check(VariableDataSize(*row) == 132);
    DWORD tag = 0;
    std::memcpy(&tag, row->data.get(), 4);
    Check(tag == 16 || tag == 0);
    for (size_t i = 0; i < 32; ++i) {
      char16_t u = 0;
      std::memcpy(&u, row->data.get() + 4 + 2 * i, 2);
      Check(u != 0x2713);
    }
    for (size_t i = 68; i < 132; ++i) Check(row->data.get()[i] == 0);
  }
  if (StatusVariable* row = FindVariable(port, "PrintingJobInfo2", false); row && row->data)
    Check(VariableDataSize(*row) == sizeof(PrintingJobInfoRecord));
  if (StatusVariable* row = FindVariable(port, "PrinterOptConfig", false); row && row->data) {
    const DWORD size = VariableDataSize(*row);
    Check(size != kVariableSize && size >= 4);
  }
  Check(port.status.serviceTag[sizeof port.status.serviceTag - 1] == 0);
  Check(port.status.displayLanguage <= 19);
}

// What the reader leaves behind, for comparing two runs.
std::string State(jobmon::PortContext& port) {
  std::string s;
  for (const jobmon::StatusVariable* row = port.status.table->rows; row->name; ++row) {
    s += row->name;
    s += row->data ? "=" : "-";
    if (row->data) s.append(reinterpret_cast<const char*>(row->data.get()), jobmon::VariableDataSize(*row));
    s += std::to_string(row->recordFlags) + ";";
  }
  for (const jobmon::JobInfoRecord* r = port.status.jobInfoQueue; r; r = r->next) {
    s.append(reinterpret_cast<const char*>(r->data), sizeof r->data);
    s += std::to_string(r->flags);
  }
  for (const jobmon::JobNode* job = port.jobHead; job; job = job->next) s += std::string(job->streamJcid) + "|";
  s.append(reinterpret_cast<const char*>(port.status.serviceTag), sizeof port.status.serviceTag);
  s += std::to_string(port.status.displayLanguage) + (port.job.hostCanceled ? "c" : "") + (port.job.ended ? "e" : "");
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static compat::System sys(std::filesystem::temp_directory_path() / "kp-fuzz-pjl-reply");
  static const bool ready = [] {
    compat::System::Install(&sys);
    sys.clock().SetVirtual();
    jobmon::DllEntryPoint(nullptr, DLL_PROCESS_ATTACH, nullptr);
    jobmon::ReadWindowsVersion();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const bool publish = mode & 0x1;

  // The pieces, grouped into calls.
  std::vector<std::vector<std::string>> calls(1);
  std::string all;
  for (size_t at = 1; at < size;) {
    const size_t n = std::min<size_t>(data[at], size - at - 1);
    ++at;
    if (n == 0) {
      calls.emplace_back();
    } else {
      std::string piece(reinterpret_cast<const char*>(data + at), n);
      calls.back().push_back(piece);
      all += piece;
    }
    at += n;
  }

  Run cut;
  g_run = &cut;
  cut.port = NewPort(mode);
  Feed(cut, calls, publish);
  CheckRecords(*cut.port);
  const std::string cutState = State(*cut.port);

  Run whole;
  g_run = &whole;
  whole.port = NewPort(mode);
  Feed(whole, {{all}}, publish);
  CheckRecords(*whole.port);
  const bool comparable = !cut.repeated && !whole.repeated && all.find('\0') == std::string::npos &&
                          all.size() < jobmon::kMaxUnfinishedBytes;
  if (comparable) Check(State(*whole.port) == cutState);

  {
    jobmon::GlobalLock g;
    jobmon::DestroyPortContext(cut.port);
    jobmon::DestroyPortContext(whole.port);
  }
  g_run = nullptr;
  return 0;
}
