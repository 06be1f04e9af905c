// Job tracking: the job-information records of the device's jobs, the
// job-end notifications to the stand-in spooler, the device job table read
// over SNMP from a loopback agent, and the printer-node refresh.
#include "jobmon/status/job_tracking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/spooler.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/timeapi.h"
#include "devquery/testing/fake_agent.h"
#include "jobmon/monitor_state.h"
#include "jobmon/port/job_path.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/testing/devquery_helpers.h"
#include "jobmon/registry_keys.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/reply_parser.h"
#include "jobmon/testing/status_fixture.h"
#include "jobmon/testing/fake_qstatmgr.h"

namespace jobmon::testing {
namespace {

using devquery_testing::AgentValue;
using devquery_testing::FakeAgent;

constexpr char16_t kPrinterA[] = u"Printer A";
constexpr char16_t kDriver[] = u"KP Sendrix TR718 d PCL 6";

// Printer A's command log grows for the whole test. Tests that loop over cases therefore remember
// the notices seen before a case and cut that prefix off afterwards.
class JobTrackingTest : public StatusTest {
 protected:
  // A job of the spooler's queue of Printer A, listed on `port` for `node`.
  JobNode& ListJob(PortContext& port, PrinterNode* node, const char* first, const char* second = "") {
    // The spooler assigns the id, so the listed job and the queued job are the same one and
    // Ejected() finds its notices under this id.
    const DWORD id = sys_->spooler().AddJob(kPrinterA, compat::SpoolerJob{});
    EXPECT_NE(id, 0u);
    EnterPortLock(&port);
    JobNode* job = AppendJobNode(port, id);
    LeavePortLock(&port);
    EXPECT_NE(job, nullptr);
    job->node = node;
    // `first` is the identifier the device scan clears when it reports the job's start, so an
    // empty one stands for a job already reported. strncpy pads a shorter text with zero bytes and
    // never writes the last byte of the array.
    std::strncpy(job->streamJcid, first, sizeof job->streamJcid - 1);
    std::strncpy(job->sentJcid, second, sizeof job->sentJcid - 1);
    return *job;
  }

  // Binds the node to `fake` before linking it, then hands ownership to the port's list. The fake
  // must outlive the node, which keeps calling into it until it is freed.
  PrinterNode& NodeOn(PortContext& port, FakeStatusManager& fake) {
    HeapObject<PrinterNode> node = MakeHeapObject<PrinterNode>();
    node->printerName = CopyWideText(kPrinterA);
    node->modelMask = kSupportedModelMask;
    fake.Bind(*node);
    EnterPortLock(&port);
    // Walks the links instead of the nodes: `at` ends on the link that is null, either the list
    // head or the last node's `next`, so an empty list needs no case of its own.
    PrinterNode** at = &port.printerNodes;
    while (*at) at = &(*at)->next;
    *at = node.release();
    LeavePortLock(&port);
    return **at;
  }

  // Jobs that received JOB_CONTROL_LAST_PAGE_EJECTED, in order.
  std::vector<DWORD> Ejected() {
    std::vector<DWORD> ids;
    const std::optional<compat::SpoolerPrinter> printer = sys_->spooler().FindPrinter(kPrinterA);
    for (const compat::SpoolerJobCommand& c : printer->jobCommands)
      if (c.command == JOB_CONTROL_LAST_PAGE_EJECTED) ids.push_back(c.jobId);
    return ids;
  }
  static std::vector<DWORD> ListedJobs(PortContext& port) {
    std::vector<DWORD> ids;
    for (JobNode* j = port.jobHead; j; j = j->next) ids.push_back(j->jobId);
    return ids;
  }
  // The job ids of the PrintingJobInfo2 records a manager received.
  static std::vector<DWORD> RecordIds(const FakeStatusManager& fake) {
    // Reads accepted values only, so a record the manager refused leaves no id here. An id of 0 is
    // a record that names no job, which is how an end shows up in the expected lists.
    std::vector<DWORD> ids;
    for (const FakeStatusManager::Value& v : fake.accepted()) {
      if (v.name != "PrintingJobInfo2") continue;
      EXPECT_EQ(v.data.size(), sizeof(PrintingJobInfoRecord));
      DWORD id = 0;
      // The value is held as plain bytes, so the id is copied out at its offset rather than read
      // through a record pointer.
      std::memcpy(&id, v.data.data() + kJobInfoJobIdOffset, sizeof id);
      ids.push_back(id);
    }
    return ids;
  }
  // PrintingJobInfo2 := a record of `jobId` with `flags`, marked changed.
  void SetJobRecord(DWORD jobId, DWORD flags, DWORD pages = 0) {
    PrintingJobInfoRecord r{};
    r.jobId = jobId;
    r.pagesPrinted = pages;
    StatusVariable& row = Row("PrintingJobInfo2");
    ASSERT_TRUE(SetVariableData(&row, &r, true));
    row.recordFlags = flags;
  }
};

// --- NotifyJobEjected -------------------------------------------------------

TEST_F(JobTrackingTest, EjectedNoticeGoesOutOncePerJob) {
  JobNode& job = ListJob(*port_, nullptr, "");
  // This job is in the spooler's queue but not on the port's list, so its id differs from that of
  // the node passed along with it.
  const DWORD other = sys_->spooler().AddJob(kPrinterA, compat::SpoolerJob{});
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  // OpenPrinterW takes a pointer to non-const text, hence the local copy of the name.
  std::u16string name = kPrinterA;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));

  EXPECT_EQ(NotifyJobEjected(printer, other, 0, nullptr, &job), 1);  // another id: the node is not marked
  EXPECT_FALSE(job.flags & kJobNodeEjected);
  EXPECT_EQ(NotifyJobEjected(printer, job.jobId, 0, nullptr, &job), 1);
  EXPECT_TRUE(job.flags & kJobNodeEjected);
  EXPECT_EQ(NotifyJobEjected(printer, job.jobId, 0, nullptr, &job), 1);  // marked: nothing sent
  EXPECT_EQ(NotifyJobEjected(printer, job.jobId, 0, nullptr, nullptr), 1);  // no node: always sent
  // Four calls leave three notices: one for `other`, one from the call that marked the node and
  // one from the call without a node. The repeated call with the marked node still returns 1 but
  // sends nothing.
  EXPECT_EQ(Ejected(), (std::vector<DWORD>{other, job.jobId, job.jobId}));
  ClosePrinter(printer);
}

// --- the kind-2 publication of PrintingJobInfo2 ---------------------------------

// A start record of a later job settles the jobs ahead of it.
TEST_F(JobTrackingTest, StartOfALaterJobSettlesTheJobsAhead) {
  // Each job ahead normally gives its id and then 0, so a plain start of job 3 yields 1, 0, 2, 0,
  // 3. A head that already started skips its id record. With start and end together the head skips
  // it too, job 2 still gives 2 and 0, then its node receives id 3, and the record itself goes out
  // as 0 because an end record loses its job id. When the first id record is refused, job 1
  // contributes neither of its records, yet it is still removed with its notice.
  struct Case {
    const char* what;
    bool headStarted;  // the head already had its start record
    DWORD flags;       // of the published record
    const char* refuse;  // the first value the manager refuses
    std::vector<int> ids;  // received record ids: job index + 1, or 0
  } cases[] = {
      {"start", false, kJobInfoStarted | kJobInfoHasData, nullptr, {1, 0, 2, 0, 3}},
      {"head already started", true, kJobInfoStarted | kJobInfoHasData, nullptr, {0, 2, 0, 3}},
      {"start and end", false, kJobInfoStarted | kJobInfoEnded | kJobInfoHasData, nullptr, {0, 2, 0, 3, 0}},
      {"id record refused", false, kJobInfoStarted | kJobInfoHasData, "PrintingJobInfo2", {2, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStatusManager fake;
    PrinterNode& node = NodeOn(*port_, fake);
    if (c.refuse) fake.Refuse(c.refuse, 1);
    JobNode* jobs[3] = {&ListJob(*port_, &node, ""), &ListJob(*port_, &node, ""), &ListJob(*port_, &node, "")};
    // The ids are taken now because publication removes jobs from the list, after which their
    // nodes may no longer be read.
    const DWORD ids[3] = {jobs[0]->jobId, jobs[1]->jobId, jobs[2]->jobId};
    if (c.headStarted) jobs[0]->flags |= kJobNodePublished;
    const std::vector<DWORD> before = Ejected();
    SetJobRecord(ids[2], c.flags, 4);
    // The publication pass is what runs the record rules on the marked row.
    PublishChangedVariables(*port_);

    std::vector<DWORD> want;
    // The table counts jobs from 1 so that 0 can stand for the record without a job.
    for (int i : c.ids) want.push_back(i ? ids[i - 1] : 0);
    EXPECT_EQ(RecordIds(fake), want);
    std::vector<DWORD> ejected = Ejected();
    ejected.erase(ejected.begin(), ejected.begin() + static_cast<long>(before.size()));
    const bool end = c.flags & kJobInfoEnded;
    // One notice for each job ahead; the reported job goes too when its end came with the start.
    std::vector<DWORD> wantEjected = {ids[0], ids[1]};
    if (end) wantEjected.push_back(ids[2]);
    EXPECT_EQ(ejected, wantEjected);
    // Once the jobs ahead are settled the reported job is the head, so an end flag removes it as
    // well and the list is left empty.
    EXPECT_EQ(ListedJobs(*port_), end ? std::vector<DWORD>{} : std::vector<DWORD>{ids[2]});
    EXPECT_EQ(Row("PrintingJobInfo2").changed, 0u);

    // `fake` lives for one case only, so its node has to leave the port before the case ends. The
    // jobs go first because they point to the node.
    EnterPortLock(port_);
    FreeJobList(*port_);
    FreePrinterNode(*port_, &node);
    LeavePortLock(port_);
  }
}

// The reply parser's records of two jobs: both starts wait in the queue; the
// end of the first hands the second start on at once, the end of the second
// empties the queue and the job list.
TEST_F(JobTrackingTest, EndRecordsWalkTheQueue) {
  PrinterNode& node = NodeOn(*port_, fakeA_);
  // Sets the PrinterStatus job bit so that the last check can show that emptying the list clears
  // it.
  SetJobBit(*port_, true);
  JobNode& a = ListJob(*port_, &node, "");
  JobNode& b = ListJob(*port_, &node, "");
  // Copied while both jobs are listed: each one leaves the list when its end record is published.
  const DWORD ida = a.jobId, idb = b.jobId;

  BeginJobStartRecord(*port_);
  ASSERT_TRUE(CommitJobRecord(*port_, ida));
  PublishChangedVariables(*port_);
  EXPECT_TRUE(a.flags & kJobNodePublished);
  EXPECT_TRUE(Row("PrintingJobInfo2").data);  // kept while the queue holds it

  BeginJobStartRecord(*port_);
  ASSERT_TRUE(CommitJobRecord(*port_, idb));
  EXPECT_EQ(JobInfoQueueCount(port_->status.jobInfoQueue), 2u);
  PublishChangedVariables(*port_);
  EXPECT_EQ(RecordIds(fakeA_), (std::vector<DWORD>{ida}));  // the second start waits

  // Taken before the commit, because the end commit contributes the first of the waits that are
  // added up below. The unsigned difference stays right even if the tick counter wraps in between.
  const DWORD t0 = GetTickCount();
  BeginJobEndRecord(*port_);
  ASSERT_TRUE(CommitJobRecord(*port_, ida));
  PublishChangedVariables(*port_);
  // The end finds the first job's start still in the row, so it goes out as a start-and-end record
  // with id 0. That moves the queue on, and the second job's start follows in the same pass.
  EXPECT_EQ(RecordIds(fakeA_), (std::vector<DWORD>{ida, 0, idb}));
  EXPECT_GE(GetTickCount() - t0, 100u + 150u + 150u);  // end commit, start-and-end, next start
  EXPECT_EQ(Ejected(), (std::vector<DWORD>{ida}));
  EXPECT_EQ(ListedJobs(*port_), (std::vector<DWORD>{idb}));
  EXPECT_TRUE(b.flags & kJobNodePublished);
  // The second start stays queued although it was sent, because a start leaves the queue only when
  // its job ends.
  EXPECT_EQ(JobInfoQueueCount(port_->status.jobInfoQueue), 1u);

  BeginJobEndRecord(*port_);
  ASSERT_TRUE(CommitJobRecord(*port_, idb));
  PublishChangedVariables(*port_);
  EXPECT_EQ(RecordIds(fakeA_), (std::vector<DWORD>{ida, 0, idb, 0}));
  EXPECT_EQ(Ejected(), (std::vector<DWORD>{ida, idb}));
  EXPECT_TRUE(ListedJobs(*port_).empty());
  // With the last record gone from the queue the row loses its data and flags too, so a later
  // start meets no leftover of these jobs.
  EXPECT_EQ(port_->status.jobInfoQueue, nullptr);
  EXPECT_FALSE(Row("PrintingJobInfo2").data);
  EXPECT_EQ(Row("PrintingJobInfo2").recordFlags, 0u);
  EXPECT_EQ(PrinterStatusWord(*port_, 2) & kPrinterStatusJobBit, 0u);
}

TEST_F(JobTrackingTest, RecordOfAnUnlistedJobWaits) {
  PrinterNode& node = NodeOn(*port_, fakeA_);
  JobNode& a = ListJob(*port_, &node, "");
  // No listed job has this id, so the record has no node to go to. Publication reports 0 and
  // leaves the row marked, which lets a later pass try it again.
  SetJobRecord(a.jobId + 100, kJobInfoStarted | kJobInfoHasData);
  EXPECT_EQ(PublishChangedVariables(*port_), 0);
  EXPECT_EQ(Row("PrintingJobInfo2").changed, 1u);
  EXPECT_TRUE(RecordIds(fakeA_).empty());
  EXPECT_TRUE(Ejected().empty());
}

// The end of the port's jobs ends the record of the started job, so that
// the start of the next job is not held back behind it.
TEST_F(JobTrackingTest, EndOfThePortsJobsEndsTheStartedRecord) {
  PrinterNode& node = NodeOn(*port_, fakeA_);
  const DWORD ida = ListJob(*port_, &node, "").jobId;
  ListJob(*port_, &node, "");
  BeginJobStartRecord(*port_);
  ASSERT_TRUE(CommitJobRecord(*port_, ida));
  PublishChangedVariables(*port_);

  EndJobBookkeeping(*port_, false);
  // The started record is turned into an end record of the head job, hence the 0. The second job
  // never started and gets only its notice.
  EXPECT_EQ(RecordIds(fakeA_), (std::vector<DWORD>{ida, 0}));
  EXPECT_EQ(Ejected().size(), 2u);
  EXPECT_EQ(Ejected().front(), ida);
  EXPECT_FALSE(Row("PrintingJobInfo2").data);

  const DWORD idc = ListJob(*port_, &node, "").jobId;
  BeginJobStartRecord(*port_);
  ASSERT_TRUE(CommitJobRecord(*port_, idc));
  PublishChangedVariables(*port_);
  // The new start goes out at once and alone. If the second job were still listed ahead of it,
  // that job's id and a 0 would come first.
  EXPECT_EQ(RecordIds(fakeA_), (std::vector<DWORD>{ida, 0, idc}));
}

// --- ReleaseAllJobs ---------------------------------------------------------

TEST_F(JobTrackingTest, ReleaseOfAnEmptyListPublishesTheQueueWithoutNotices) {
  PrinterNode& node = NodeOn(*port_, fakeA_);
  SetPrinterQueue(*port_, 3);
  ASSERT_EQ(Row("PrinterQueue").changed, 1u);
  ReleaseAllJobs(*port_);
  EXPECT_TRUE(Ejected().empty());
  EXPECT_EQ(Row("PrinterQueue").changed, 0u);  // set and published
  // An end record is made only when the row already has data, so with no job started the release
  // must not create one.
  EXPECT_FALSE(Row("PrintingJobInfo2").data);
  EXPECT_TRUE(RecordIds(fakeA_).empty());
  (void)node;
}

TEST_F(JobTrackingTest, ReleaseTellsTheSpoolerOnceAndEndsTheHeadsRecord) {
  PrinterNode& node = NodeOn(*port_, fakeA_);
  JobNode& a = ListJob(*port_, &node, "");
  JobNode& b = ListJob(*port_, &node, "");
  // Both ids are needed after the release, which takes the first job off the list.
  const DWORD ida = a.jobId, idb = b.jobId;
  BeginJobStartRecord(*port_);
  ASSERT_TRUE(CommitJobRecord(*port_, ida));
  PublishChangedVariables(*port_);
  SetPrinterQueue(*port_, 2);

  ReleaseAllJobs(*port_);
  // The first job is told by the release and then removed by its end record, which notifies as
  // well. The ejected flag set by the release keeps that second notice from being sent.
  EXPECT_EQ(Ejected(), (std::vector<DWORD>{ida, idb}));
  // PrinterQueue 0 reached the jobs' printer; the head's record ended.
  const std::vector<DWORD> queue = fakeA_.LastWords("PrinterQueue");
  EXPECT_EQ(queue, (std::vector<DWORD>{0}));
  EXPECT_EQ(RecordIds(fakeA_), (std::vector<DWORD>{ida, 0}));
  // Only the head's record ends, so only the head is removed. The second job stays listed, marked
  // as ejected.
  EXPECT_EQ(ListedJobs(*port_), (std::vector<DWORD>{idb}));

  ReleaseAllJobs(*port_);  // B was told already
  EXPECT_EQ(Ejected(), (std::vector<DWORD>{ida, idb}));
}

// --- CountActiveJobs and IsPrinterPaused -----------------------------------------

TEST_F(JobTrackingTest, ActiveJobsAreThoseWithoutMaskedStatus) {
  // Each job carries a different status, so the count tells how many of these six statuses the
  // mask lets through.
  const DWORD statuses[] = {0, JOB_STATUS_SPOOLING, JOB_STATUS_PAUSED, JOB_STATUS_PRINTING, JOB_STATUS_COMPLETE,
                            JOB_STATUS_DELETED};
  for (DWORD s : statuses) {
    compat::SpoolerJob job;
    job.status = s;
    ASSERT_NE(sys_->spooler().AddJob(kPrinterA, job), 0u);
  }
  // The mask depends on the Windows version: the same six jobs count as 3 active on 5.0, but as 2
  // on 5.1 and 6.1.
  struct Case {
    DWORD major, minor;
    DWORD active;
  } cases[] = {{5, 0, 3}, {5, 1, 2}, {6, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.major << "." << c.minor);
    SetWindowsVersion(c.major, c.minor);
    EXPECT_EQ(CountActiveJobs(*port_), c.active);
  }
  port_->printerName = CopyWideText(u"No Such Printer");
  // A printer that cannot be opened counts as having no active jobs, so the caller cannot tell the
  // two apart.
  EXPECT_EQ(CountActiveJobs(*port_), 0u);
}

TEST_F(JobTrackingTest, PausedPrinter) {
  EXPECT_EQ(IsPrinterPaused(*port_), 0u);
  // A second status bit is set along with the paused one, so the check has to test the bit and not
  // compare the whole status.
  ASSERT_TRUE(sys_->spooler().EditPrinter(kPrinterA, [](compat::SpoolerPrinter& p) {
    p.status = PRINTER_STATUS_PAUSED | PRINTER_STATUS_BUSY;
  }));
  EXPECT_EQ(IsPrinterPaused(*port_), 1u);
  port_->printerName = CopyWideText(u"No Such Printer");
  // 255 keeps an unreadable printer apart from both real answers, 0 and 1.
  EXPECT_EQ(IsPrinterPaused(*port_), 255u);
}

// --- the device job table ------------------------------------------------------

class DeviceJobTableTest : public JobTrackingTest {
 protected:
  // Sets up the agent and the device services before opening the port, and checks that the port
  // was recognised as TCP/IP, the kind the job-table scan is for. The SNMP version setting belongs
  // to no particular port, so it is reset here and again in TearDown.
  void SetUp() override {
    JobTrackingTest::SetUp();
    ASSERT_TRUE(agent_.ok());
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    InstallBuiltDevQuery(sys_);
    UseDeviceServices({{agent_.port(), 300}, {}});
    AddTcpIpPort(u"IP_127.0.0.1", u"127.0.0.1");
    ports_.AddFilePort(u"IP_127.0.0.1", sys_.Host(u"C:\\tcp.prn"));
    tcpHandle_ = Open(u"IP_127.0.0.1");
    ASSERT_NE(tcpHandle_, nullptr);
    tcp_ = &Ctx(tcpHandle_);
    ASSERT_TRUE(tcp_->endpoint.kind & kKindTcpIp);
    node_ = &NodeOn(*tcp_, fakeB_);
  }
  // The port's nodes call into fakeB_ until the port is closed.
  void TearDown() override {
    // TearDown also runs when an assertion stopped SetUp early, and then the handle may still be
    // null.
    if (tcpHandle_) Close(tcpHandle_);
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    JobTrackingTest::TearDown();
  }
  // Row `row` of the device's job table: its name and its state.
  void DeviceRow(int row, const std::string& name, int state) {
    // Cutting the last number off the name column's OID gives the table entry, and column 9 is
    // built from that. Row 2, for example, gets its name at entry.3.2 and its state at entry.9.2.
    const std::string column3 = JobTableColumnOid();
    const std::string table = column3.substr(0, column3.rfind('.'));
    agent_.SetValue(column3 + "." + std::to_string(row), AgentValue::Text(name));
    agent_.SetValue(table + ".9." + std::to_string(row), AgentValue::Integer(state));
  }
  JobNode& Job(const char* first, const char* second = "") { return ListJob(*tcp_, node_, first, second); }

  FakeAgent agent_;
  HANDLE tcpHandle_ = nullptr;
  PortContext* tcp_ = nullptr;
  PrinterNode* node_ = nullptr;
};

// The three identifiers are 13 characters long, above the minimum of 10 for a match, and differ
// only in the last digit, so a match on a shared prefix would pick the wrong job.
constexpr char kJcidA[] = "5D1C0A77-0001";
constexpr char kJcidB[] = "5D1C0A77-0002";
constexpr char kJcidC[] = "5D1C0A77-0003";
// Any state other than kDeviceJobCompleted and kDeviceJobCanceled counts as unfinished; this is
// one such value.
constexpr int kPrinting = 5;

// Tests both sides of the minimum length: 9 characters match nothing, although the job carries
// exactly that text, while 10 are enough.
TEST_F(DeviceJobTableTest, ShortNamesMatchNoJob) {
  struct Case {
    const char* name;
    bool matches;
  } cases[] = {{"ABCDEFGHI", false}, {"ABCDEFGHIJ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakeB_.Clear();
    JobNode& job = Job(c.name);
    DeviceRow(1, c.name, kPrinting);
    ScanDeviceJobTable(*tcp_);
    // A match on the first identifier clears it, so an empty one is the sign that the scan took
    // the job.
    EXPECT_EQ(job.streamJcid[0] == 0, c.matches);
    EXPECT_EQ(RecordIds(fakeB_), c.matches ? std::vector<DWORD>{job.jobId} : std::vector<DWORD>{});
    // A start without an end leaves its record in the queue and in the row. Both are dropped with
    // the job, so that no later start is held back behind them.
    EnterPortLock(tcp_);
    FreeJobList(*tcp_);
    FreeJobInfoQueue(tcp_->status.jobInfoQueue);
    if (StatusVariable* row = FindVariable(*tcp_, "PrintingJobInfo2", false)) {
      FreeVariableData(*row);
      row->recordFlags = 0;
    }
    LeavePortLock(tcp_);
  }
}

TEST_F(DeviceJobTableTest, LaterJobWaitsUntilTheOneBeforeItWasReported) {
  // Both identifiers are filled: the first is cleared when the start is reported, and the second
  // keeps the job findable when its end shows up later.
  JobNode& a = Job(kJcidA, kJcidA);
  JobNode& b = Job(kJcidB, kJcidB);
  const DWORD ida = a.jobId, idb = b.jobId;
  // The table lists the jobs in the opposite order to the port, so the first row the walk meets is
  // B while A still has its first identifier.
  DeviceRow(1, kJcidB, kPrinting);
  DeviceRow(2, kJcidA, kPrinting);

  ScanDeviceJobTable(*tcp_);  // B is passed over; A starts and, unfinished, ends the scan
  EXPECT_EQ(a.streamJcid[0], 0);
  EXPECT_STREQ(b.streamJcid, kJcidB);
  EXPECT_EQ(RecordIds(fakeB_), (std::vector<DWORD>{ida}));

  ScanDeviceJobTable(*tcp_);  // now B is taken: its start waits behind A's
  EXPECT_EQ(b.streamJcid[0], 0);
  EXPECT_EQ(JobInfoQueueCount(tcp_->status.jobInfoQueue), 2u);
  EXPECT_EQ(RecordIds(fakeB_), (std::vector<DWORD>{ida}));
  EXPECT_TRUE(Ejected().empty());

  // Row 1 still shows B unfinished, but B now matches by its second identifier only, and that does
  // not end the scan. The walk goes on to row 2 and finds A finished.
  DeviceRow(2, kJcidA, kDeviceJobCompleted);
  ScanDeviceJobTable(*tcp_);  // A's end hands B's start on
  EXPECT_EQ(RecordIds(fakeB_), (std::vector<DWORD>{ida, 0, idb}));
  EXPECT_EQ(Ejected(), (std::vector<DWORD>{ida}));
  EXPECT_EQ(ListedJobs(*tcp_), (std::vector<DWORD>{idb}));
}

TEST_F(DeviceJobTableTest, StartOfTheThirdJobRemovesTheFirstTwo) {
  // Empty first identifiers let the scan take C, since the job before it must have none. The nodes
  // are not flagged as published, however, so settling A and B still sends an id record for each.
  const DWORD ida = Job("", kJcidA).jobId;
  const DWORD idb = Job("", kJcidB).jobId;
  const DWORD idc = Job(kJcidC).jobId;
  DeviceRow(1, kJcidC, kPrinting);
  EXPECT_EQ(ScanDeviceJobTable(*tcp_), 1);
  EXPECT_EQ(Ejected(), (std::vector<DWORD>{ida, idb}));
  EXPECT_EQ(ListedJobs(*tcp_), (std::vector<DWORD>{idc}));
  // Only C has a row in the table. Its start alone settles A with its id and 0, then B likewise,
  // before C's own id goes out.
  EXPECT_EQ(RecordIds(fakeB_), (std::vector<DWORD>{ida, 0, idb, 0, idc}));
}

TEST_F(DeviceJobTableTest, FinishedJobsGetStartAndEndRecords) {
  // Runs the completed and canceled states in both positions, since either one has to finish a
  // job.
  struct Case {
    int stateA, stateB;
  } cases[] = {{14, 17}, {17, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stateA << "/" << c.stateB);
    fakeB_.Clear();
    const std::vector<DWORD> before = Ejected();
    const DWORD ida = Job(kJcidA).jobId;
    const DWORD idb = Job("", kJcidB).jobId;  // already reported started
    DeviceRow(1, kJcidA, c.stateA);
    DeviceRow(2, kJcidB, c.stateB);
    ScanDeviceJobTable(*tcp_);
    // A gets its start and its end. B has no first identifier left and so gets only an end record,
    // which gives the second 0.
    EXPECT_EQ(RecordIds(fakeB_), (std::vector<DWORD>{ida, 0, 0}));
    std::vector<DWORD> ejected = Ejected();
    ejected.erase(ejected.begin(), ejected.begin() + static_cast<long>(before.size()));
    EXPECT_EQ(ejected, (std::vector<DWORD>{ida, idb}));
    EXPECT_TRUE(ListedJobs(*tcp_).empty());
    EXPECT_EQ(tcp_->status.jobInfoQueue, nullptr);
  }
}

TEST_F(DeviceJobTableTest, UnfinishedJobEndsTheScan) {
  JobNode& a = Job(kJcidA);
  JobNode& b = Job("", kJcidB);
  DeviceRow(1, kJcidA, kPrinting);
  DeviceRow(2, kJcidB, 14);  // not reached in this scan
  ScanDeviceJobTable(*tcp_);
  // The agent does hold a finished state for B, so the missing flag shows that the walk stopped at
  // row 1.
  EXPECT_FALSE(b.flags & kJobNodeFinished);
  EXPECT_EQ(RecordIds(fakeB_), (std::vector<DWORD>{a.jobId}));
  EXPECT_TRUE(Ejected().empty());
}

TEST_F(DeviceJobTableTest, SilentDeviceFindsNothing) {
  // Picks port 1, or 2 if the agent itself happens to listen on 1, so the queries never reach the
  // agent.
  ChangeDeviceServices(*tcp_, {{static_cast<USHORT>(agent_.port() == 1 ? 2 : 1), 50}, {}});  // nobody answers there
  JobNode& a = Job(kJcidA);
  DeviceRow(1, kJcidA, 14);
  EXPECT_EQ(ScanDeviceJobTable(*tcp_), 0);
  // The identifier is left in place, so a later scan that gets an answer can still report the
  // job's start.
  EXPECT_STREQ(a.streamJcid, kJcidA);
  EXPECT_TRUE(Ejected().empty());
}

// A site that names the table's entry instead of its column: the walk
// passes column 3 into column 4, where the scan stops.
TEST_F(DeviceJobTableTest, ScanStopsAtTheFourthColumn) {
  const std::string column3 = JobTableColumnOid();
  const std::string entry = column3.substr(0, column3.rfind('.'));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMonitorPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // The size of a REG_SZ value counts bytes including the terminating zero, hence the one added.
  ASSERT_EQ(RegSetValueExA(key, "SNMPJobTableOid", 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.c_str()),
                           static_cast<DWORD>(entry.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const DWORD ida = Job(kJcidA).jobId;
  JobNode& b = Job(kJcidB);
  DeviceRow(1, kJcidA, kDeviceJobCompleted);
  // The walk over the whole entry meets A's name at entry.3.1 and then this text at entry.4.1.
  // Being in column 4, it ends the scan even though it equals B's identifier, so B keeps its
  // identifier and stays listed.
  agent_.SetValue(entry + ".4.1", AgentValue::Text(kJcidB));  // not a job name column
  agent_.SetValue(entry + ".9.2", AgentValue::Integer(kDeviceJobCompleted));
  ScanDeviceJobTable(*tcp_);
  EXPECT_EQ(Ejected(), (std::vector<DWORD>{ida}));
  EXPECT_EQ(RecordIds(fakeB_), (std::vector<DWORD>{ida, 0}));
  EXPECT_STREQ(b.streamJcid, kJcidB);
  EXPECT_EQ(ListedJobs(*tcp_), (std::vector<DWORD>{b.jobId}));
}

// --- the job path lists the job under its JCID ------------------------------------

class JobPathTrackingTest : public JobTrackingTest {
 protected:
  void SetUp() override {
    // The key is created before the base SetUp runs. The steps after it use port_, which the base
    // SetUp provides.
    ASSERT_TRUE(sys_->registry().CreateKey(HKEY_LOCAL_MACHINE, std::u16string(kMonitorPrintersKey) +
                                                                  u"\\Sendrix TR718 d PCL 6\\Status Variables"));
    JobTrackingTest::SetUp();
    // Its bidirectional support is on, so the node keeps publishing when the
    // port's poll thread brings the nodes in line.
    ASSERT_TRUE(sys_->spooler().EditPrinter(
        kPrinterA, [](compat::SpoolerPrinter& p) { p.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI; }));
    ports_.SetDeviceId(u"USB001", "MFG:Kesto;MDL:Sendrix TR718 d;CMD:PJL,PCLXL;");
    EnterPortLock(port_);
    PrinterNode* node = FindOrAddPrinterNode(*port_);
    // The lock is released before the assertion, because a failed ASSERT returns from SetUp and
    // would leave it held.
    LeavePortLock(port_);
    ASSERT_NE(node, nullptr);
    fakeA_.Bind(*node);
    node->modelMask = kSupportedModelMask;
  }
};

// Follows one identifier all the way: StartDocPort puts it into the job framing and on the listed
// job, the device names it in its reply, and the parser uses it to find the job and send the start
// record to the job's printer.
TEST_F(JobPathTrackingTest, DeviceStartOfTheJobsJcidReachesItsPrinter) {
  compat::SpoolerJob spooled;
  spooled.document = u"ledger.pdf";
  const DWORD id = sys_->spooler().AddJob(kPrinterA, spooled);
  // DOC_INFO_1W and StartDocPort take non-const text, so the strings are local copies that live
  // through the call.
  std::u16string printer = kPrinterA, doc = u"ledger.pdf", type = u"RAW";
  DOC_INFO_1W info{doc.data(), nullptr, type.data()};
  ASSERT_TRUE(StartDocPort(h_, printer.data(), id, 1, reinterpret_cast<LPBYTE>(&info)));
  ASSERT_NE(port_->jobTail, nullptr);
  ASSERT_NE(port_->job.framing.jcid[0], 0);
  EXPECT_STREQ(port_->jobTail->streamJcid, port_->job.framing.jcid);

  // Has the shape of a PJL job status message: the event, the job name in quotes, and the form
  // feed that ends the message.
  const std::string reply = std::string("@PJL USTATUS JOB\r\nSTART\r\nNAME=\"") + port_->job.framing.jcid + "\"\r\n\f";
  const char* cursor = reply.c_str();
  // The port's poll thread runs meanwhile: the manager's values and the
  // job list are read under the per-port critical section, as it changes
  // them.
  EnterPortLock(port_);
  EXPECT_EQ(FeedPjlReply(reply.c_str(), &cursor, *port_, 0, true), kFeedNext);
  EXPECT_EQ(RecordIds(fakeA_), (std::vector<DWORD>{id}));
  // An empty identifier means the reply was matched to this job; the same start cannot be matched
  // by it again.
  EXPECT_EQ(port_->jobTail->streamJcid[0], 0);
  EXPECT_TRUE(port_->jobTail->flags & kJobNodePublished);
  LeavePortLock(port_);
}

// --- SyncPrinterNodes -------------------------------------------------------

class PrinterNodeSyncTest : public JobTrackingTest {
 protected:
  void SetUp() override {
    JobTrackingTest::SetUp();
    // This monitor name differs from kOwnMonitorName, so a printer can qualify only when the
    // reference is really read from the driver of the port's printer.
    SetDriver(kDriver, u"Sendrix Monitor");
  }
  // Also used to give a driver that is already present another monitor, which the fallback test
  // relies on.
  void SetDriver(const char16_t* name, const char16_t* monitor) {
    compat::SpoolerDriver d;
    d.name = name;
    d.monitorName = monitor;
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
  }
  void AddPrinter(const char16_t* name, const char16_t* driver, const char16_t* port, bool bidi) {
    ASSERT_TRUE(sys_.AddPrinter(name, driver, port));
    SetBidi(name, bidi);
  }
  void SetBidi(const char16_t* name, bool bidi) {
    // Changes only the bidirectional bit and leaves the printer's other attributes as they are.
    ASSERT_TRUE(sys_->spooler().EditPrinter(name, [bidi](compat::SpoolerPrinter& p) {
      p.attributes = bidi ? (p.attributes | PRINTER_ATTRIBUTE_ENABLE_BIDI) : (p.attributes & ~PRINTER_ATTRIBUTE_ENABLE_BIDI);
    }));
  }
  // "name:flags" of every node, kNodePublishOff as "off".
  std::vector<std::string> Nodes() {
    std::vector<std::string> out;
    EnterPortLock(port_);
    for (PrinterNode* n = port_->printerNodes; n; n = n->next)
      out.push_back(compat::Utf16ToUtf8(n->printerName.get()) + ((n->flags & kNodePublishOff) ? ":off" : ":on"));
    LeavePortLock(port_);
    return out;
  }
  void Sync() { SyncPrinterNodes(*port_); }
};

TEST_F(PrinterNodeSyncTest, KeepsThePrintersOfThisPortAndMonitor) {
  SetBidi(kPrinterA, true);
  // Each further printer differs from the port's own in one respect: B lacks bidirectional
  // support, C is on another port, D has another monitor and E uses a connection. Only B's
  // difference lets it keep a node, with publishing switched off.
  SetDriver(u"Other Driver", u"Other Monitor");
  AddPrinter(u"Printer B", kDriver, u"USB001", false);        // same port and monitor
  AddPrinter(u"Printer C", kDriver, u"USB002", true);         // another port
  AddPrinter(u"Printer D", u"Other Driver", u"USB001", true);  // another monitor
  AddPrinter(u"Printer E", kDriver, u"\\\\server\\share", true);
  Sync();
  EXPECT_EQ(Nodes(), (std::vector<std::string>{"Printer A:on", "Printer B:off"}));

  // Changes follow: B gains bidirectional support, A moves away.
  SetBidi(u"Printer B", true);
  ASSERT_TRUE(sys_->spooler().EditPrinter(kPrinterA, [](compat::SpoolerPrinter& p) { p.portName = u"USB002"; }));
  Sync();
  // Printer A's node is freed because it left the port, and B loses its off flag now that it has
  // bidirectional support.
  EXPECT_EQ(Nodes(), (std::vector<std::string>{"Printer B:on"}));
  EXPECT_EQ(std::u16string(port_->printerName.get()), u"Printer B");  // the first node names the port's printer
  // A's node no longer exists, so the port must not keep it as its current node.
  EXPECT_EQ(port_->currentNode, nullptr);
}

TEST_F(PrinterNodeSyncTest, UnreadablePrinterFallsBackToTheMonitorsOwnName) {
  SetDriver(u"Own Driver", kOwnMonitorName);
  AddPrinter(u"Printer B", kDriver, u"USB001", true);      // its driver names another monitor
  AddPrinter(u"Printer C", u"Own Driver", u"USB001", true);  // not of the model: no node
  ASSERT_TRUE(sys_->spooler().EditPrinter(kPrinterA, [](compat::SpoolerPrinter& p) { p.portName = u"USB002"; }));
  // This printer cannot be read, so there is no driver to take the monitor name from and the
  // refresh compares with kOwnMonitorName instead.
  port_->printerName = CopyWideText(u"Printer Gone");
  Sync();
  EXPECT_TRUE(Nodes().empty());
  // Now B's driver names the reference monitor and B gets its node. C's driver has named it all
  // along and still gets none, so the monitor name alone is not enough.
  SetDriver(kDriver, kOwnMonitorName);
  Sync();
  EXPECT_EQ(Nodes(), (std::vector<std::string>{"Printer B:on"}));
  EXPECT_EQ(std::u16string(port_->printerName.get()), u"Printer B");
}

// Registered printers bind the status-manager stand-in; the full set goes
// only to a printer with bidirectional support.
TEST_F(PrinterNodeSyncTest, RegisteredPrintersBindAndOnlyBidiOnesGetTheFullSet) {
  compat::System& sys = compat::System::Current();
  ASSERT_TRUE(sys.registry().CreateKey(HKEY_LOCAL_MACHINE, std::u16string(kMonitorPrintersKey) +
                                                               u"\\Sendrix TR718 d PCL 6\\Status Variables"));
  FakeQstatmgr qsm(sys_);
  ASSERT_TRUE(qsm.loaded());
  SetBidi(kPrinterA, true);
  AddPrinter(u"Printer B", kDriver, u"USB001", false);
  SetWords(0, 0x400, 0);
  Sync();
  EXPECT_EQ(Nodes(), (std::vector<std::string>{"Printer A:on", "Printer B:off"}));
  // Printer A receives the full set exactly once, when its node is created.
  EXPECT_EQ(qsm.Count("PRINTER A|UpdatePrinterStatusA PrinterStatus"), 1u);
  EXPECT_EQ(qsm.Count("PRINTER B|UpdatePrinterStatusA PrinterStatus"), 0u);
  // B's manager is opened even though nothing was sent to it: missing bidirectional support holds
  // back the values, not the binding.
  EXPECT_EQ(qsm.OpenManagers(u"Printer B"), 1u);
}

}  // namespace
}  // namespace jobmon::testing
