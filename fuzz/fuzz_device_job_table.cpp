// kp-fuzz-link: jobmon_core devquery_core
// The scan of the device's job table (ScanDeviceJobTable) on a Standard
// TCP/IP port, its SNMP library a scripted devquery: the walk answers the
// rows the input gives, the state query answers by the exact OID asked.
//
// Input: a mode byte, the listed jobs, then the rows. Mode bits: 0x1 the
// configured table object is the table's entry (the walk passes through
// several columns) instead of column 3; 0x2 the walk fails; 0x4 the state
// queries fail; bits 4-5 the number of listed jobs (0 to 3); 0x40 the jobs'
// printer node takes the records (else they have no node). Each job:
// {length, first identifier}, {length, second identifier}. Each row: a
// kind byte (low 2 bits: 0 a text of the input {length, bytes}, 1 the
// first and 2 the second identifier of job (kind >> 2) % 3, 3 a value
// without text; 0xFF instead ends the rows of one scan: the port is
// scanned again with the rows that follow), a column byte (low 3 bits +
// 1), a row index byte and a state byte.
//
// Checks after each scan: it returns 0 or 1; it asks a state only of a
// row it read, in column 9; the job list stays a well-formed list of the
// jobs listed before, in their order, and the job-information queue within
// its bound; while no listed job is marked finished, rows that name none
// of the listed jobs change nothing; the node receives only
// job-information records of the record's size whose job id is 0 or one of
// the listed jobs'.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compat/module.h"
#include "compat/registry.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "devquery/model/pms_object_id.h"
#include "devquery/model/pms_pdu.h"
#include "devquery/model/pms_value.h"
#include "devquery/query/pmc_get_data.h"
#include "jobmon/monitor_state.h"
#include "jobmon/port/port_context.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/heap.h"
#include "jobmon/registry_keys.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/job_tracking.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/reply_parser.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/text_helpers.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The table's entry; column 3 holds the jobs' names, column 9 their states.
constexpr char kEntry[] = "1.3.6.1.4.1.32473.1.2.1";

struct Row {
  std::string oid;
  std::string text;  // empty: the value has no text form (an INTEGER)
  LONG value = 0;
};

struct Script {
  std::vector<Row> rows;
  std::map<std::string, LONG> states;  // by the OID of the row's column 9
  bool walkFails = false;
  bool statesFail = false;
  bool askedOtherOid = false;  // a state was asked by an OID of no row
};
Script g_script;

class ScriptedGetData final : public IPmcGetData {
 public:
  void release() override { delete this; }
  LONG set_community(const char*) override { return PMC_OK; }
  LONG set_target(const char*, LONG, USHORT, LONG, const SnmpV3Params*, LONG, LONG, LONG) override { return PMC_OK; }
  LONG add_oid(const char* oid, BYTE) override {
    oid_ = oid;
    return PMC_OK;
  }
  LONG add_integer_oid(const char*, const char*, LONG) override { return -2; }
  LONG set_request() override { return -203; }
  LONG walk(IPmcPtrList<IPmsPdu>* list, const char*) override {
    if (g_script.walkFails) return -203;
    for (const Row& row : g_script.rows) {
      IPmsPdu* pdu = pms_create_pdu(nullptr);
      IPmsOid* oid = pms_create_oid(row.oid.c_str(), nullptr);
      IPmsValue* value = row.text.empty() ? pms_create_integer_value(row.value, PMS_INTEGER, nullptr)
                                          : pms_create_value(PMS_OCTET_STRING, nullptr);
      Check(pdu && oid && value);
      if (!row.text.empty())
        Check(value->set_octets(reinterpret_cast<const BYTE*>(row.text.data()), row.text.size()) == PMC_OK);
      Check(pdu->add_var_bind(oid, value) == PMC_OK);
      Check(list->add_tail(pdu) == PMC_OK);
    }
    return PMC_OK;
  }
  LONG get_string(char*) override { return -203; }
  LONG get_integers(LONG*, LONG) override { return -203; }
  LONG get_integer(LONG* value) override {
    const auto state = g_script.states.find(oid_);
    if (state == g_script.states.end()) {
      g_script.askedOtherOid = true;
      return -7;
    }
    if (g_script.statesFail) return -203;
    *value = state->second;
    return PMC_OK;
  }
  LONG get_address_type(const char*, LONG* type) override {
    *type = 1;
    return PMC_OK;
  }

 private:
  ~ScriptedGetData() override = default;
  std::string oid_;
};

// The node's set-value entry: the records it receives.
std::vector<std::string> g_received;
LONG TakeRecord(HANDLE, LPCSTR name, const BYTE* data, DWORD size) {
  g_received.push_back(std::string(name) + "=" + std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}

IPmcGetData* CreateScriptedGetData(LONG* status) {
  if (status) *status = PMC_OK;
  return new ScriptedGetData;
}

void SetTableSetting(bool entry) {
  HKEY key = nullptr;
  Check(RegCreateKeyExW(HKEY_LOCAL_MACHINE, jobmon::kMonitorPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS);
  if (entry)
    Check(RegSetValueExA(key, "SNMPJobTableOid", 0, REG_SZ, reinterpret_cast<const BYTE*>(kEntry), sizeof kEntry) ==
          ERROR_SUCCESS);
  else
    RegDeleteValueW(key, u"SNMPJobTableOid");
  RegCloseKey(key);
}

// Reads {length, bytes}; the length is cut to what is left and to `max`.
std::string Take(const uint8_t*& at, const uint8_t* end, size_t max) {
  if (at == end) return {};
  size_t n = *at++;
  n = std::min<size_t>({n, max, static_cast<size_t>(end - at)});
  std::string s(reinterpret_cast<const char*>(at), n);
  at += n;
  return s;
}

struct JobCopy {
  DWORD id;
  std::string first, second;
};

std::vector<JobCopy> Jobs(const jobmon::PortContext& port) {
  std::vector<JobCopy> jobs;
  for (const jobmon::JobNode* j = port.jobHead; j; j = j->next) jobs.push_back({j->jobId, j->streamJcid, j->sentJcid});
  return jobs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static compat::System sys(std::filesystem::temp_directory_path() / "kp-fuzz-device-job-table");
  static const bool ready = [] {
    compat::System::Install(&sys);
    sys.clock().SetVirtual();
    compat::ModuleExports exports;
    exports[jobmon::kCreateGetDataExport] = compat::ExportOf(&CreateScriptedGetData);
    exports[jobmon::kCreatePduListExport] = compat::ExportOf(&pms_create_pdu_list);
    sys.modules().AddFakeModule(jobmon::kDevQueryLibraryName, exports);
    jobmon::SetDevQueryLogSink([](int, const char*) {});
    jobmon::DllEntryPoint(nullptr, DLL_PROCESS_ATTACH, nullptr);
    jobmon::ReadWindowsVersion();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t* at = data;
  const uint8_t* end = data + size;
  const uint8_t mode = *at++;
  const bool entryRoot = mode & 0x1;
  SetTableSetting(entryRoot);

  jobmon::PortContext* port = nullptr;
  {
    jobmon::GlobalLock g;
    port = jobmon::CreatePortContext(u"IP_127.0.0.1", nullptr);
  }
  Check(port != nullptr);
  port->endpoint.kind = jobmon::kKindAny | jobmon::kKindTcpIp | jobmon::kKindBidi;
  port->endpoint.hostName = jobmon::CopyText("127.0.0.1");

  jobmon::PrinterNode* node = nullptr;
  if (mode & 0x40) {
    jobmon::HeapObject<jobmon::PrinterNode> made = jobmon::MakeHeapObject<jobmon::PrinterNode>();
    Check(static_cast<bool>(made));
    made->printerName = jobmon::CopyWideText(u"Printer A");
    made->manager = reinterpret_cast<HANDLE>(uintptr_t{1});
    made->updatePrinterStatus = TakeRecord;
    node = port->printerNodes = made.release();
  }
  const int jobCount = (mode >> 4) & 3;
  for (int i = 0; i < jobCount; ++i) {
    jobmon::JobNode* job = jobmon::AppendJobNode(*port, static_cast<DWORD>(20 + i));
    Check(job != nullptr);
    job->node = node;
    const std::string first = Take(at, end, jobmon::kJcidSize - 1);
    const std::string second = Take(at, end, jobmon::kJcidSize - 1);
    std::memcpy(job->streamJcid, first.data(), first.size());
    std::memcpy(job->sentJcid, second.data(), second.size());
  }
  const std::vector<JobCopy> listed = Jobs(*port);
  g_received.clear();

  for (int scan = 0; scan < 4 && (scan == 0 || at < end); ++scan) {
    const std::vector<JobCopy> before = Jobs(*port);
    bool finishedListed = false;
    for (const jobmon::JobNode* j = port->jobHead; j; j = j->next)
      finishedListed |= (j->flags & jobmon::kJobNodeFinished) != 0;
    const size_t queued = jobmon::JobInfoQueueCount(port->status.jobInfoQueue);
    const size_t received = g_received.size();

    g_script = Script{};
    g_script.walkFails = mode & 0x2;
    g_script.statesFail = mode & 0x4;
    bool namesAJob = false;
    while (at < end) {
      const uint8_t kind = *at++;
      if (kind == 0xFF) break;
      Row row;
      if ((kind & 3) == 0) {
        row.text = Take(at, end, 300);
      } else if ((kind & 3) != 3 && !listed.empty()) {
        const JobCopy& job = listed[(kind >> 2) % listed.size()];
        row.text = (kind & 3) == 1 ? job.first : job.second;
      }
      if ((kind & 3) == 3 || row.text.empty()) row.value = kind;
      const uint8_t column = at < end ? *at++ : 3;
      const uint8_t index = at < end ? *at++ : 1;
      const LONG state = at < end ? *at++ : 0;
      const std::string rowIndex = std::to_string(index);
      // Column 3 lies under both roots; the other columns only under the entry.
      const int col = entryRoot ? (column & 7) + 1 : 3;
      row.oid = std::string(kEntry) + "." + std::to_string(col) + "." + rowIndex;
      g_script.states[std::string(kEntry) + ".9." + rowIndex] = state;
      // What the product reads as the row's text: up to a NUL, at most 255 bytes.
      const std::string read =
          row.text.substr(0, std::min<size_t>(row.text.find('\0'), jobmon::kDevQueryTextSize - 1));
      for (const JobCopy& job : before)
        if (read.size() >= jobmon::kMinDeviceJobTextLength && (read == job.first || read == job.second))
          namesAJob = true;
      g_script.rows.push_back(std::move(row));
    }

    const int result = jobmon::ScanDeviceJobTable(*port);
    Check(result == 0 || result == 1);
    Check(!g_script.askedOtherOid);

    // The list: well formed, the jobs listed at the start in their order.
    const jobmon::JobNode* last = nullptr;
    size_t next = 0;
    for (const jobmon::JobNode* j = port->jobHead; j; last = j, j = j->next) {
      while (next < listed.size() && listed[next].id != j->jobId) ++next;
      Check(next < listed.size());
      ++next;
    }
    Check(port->jobTail == last);
    Check(jobmon::JobInfoQueueCount(port->status.jobInfoQueue) <= jobmon::kMaxQueuedJobRecords);
    if (!namesAJob && !finishedListed) {
      const std::vector<JobCopy> after = Jobs(*port);
      Check(after.size() == before.size());
      for (size_t i = 0; i < after.size(); ++i)
        Check(after[i].id == before[i].id && after[i].first == before[i].first &&
              after[i].second == before[i].second);
      Check(jobmon::JobInfoQueueCount(port->status.jobInfoQueue) == queued);
      Check(g_received.size() == received);
    }
    for (const std::string& r : g_received) {
      const std::string prefix = "PrintingJobInfo2=";
      if (r.compare(0, prefix.size(), prefix) != 0) continue;
      Check(r.size() == prefix.size() + sizeof(jobmon::PrintingJobInfoRecord));
      DWORD id = 0;
      std::memcpy(&id, r.data() + prefix.size() + jobmon::kJobInfoJobIdOffset, sizeof id);
      bool known = id == 0;
      for (const JobCopy& job : listed) known |= job.id == id;
      Check(known);
    }
  }

  // As the port's close does it.
  {
    jobmon::GlobalLock g;
    jobmon::FreeDevQueryClient(port->endpoint.devQuery);
    port->endpoint.devQuery = nullptr;
    jobmon::DestroyPortContext(port);
  }
  return 0;
}
