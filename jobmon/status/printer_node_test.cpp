// Printer nodes bound to the status-manager stand-in module: binding, the
// checks of a new manager, and the watch thread's reactions to the manager's
// notifications and to the status tools' named events.
#include "jobmon/status/printer_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compat/kernel.h"
#include "compat/registry.h"
#include "compat/testing/kernel.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "jobmon/port/job_path.h"
#include "jobmon/registry_keys.h"
#include "jobmon/status/job_list.h"
#include "jobmon/testing/status_fixture.h"
#include "jobmon/testing/fake_qstatmgr.h"

namespace jobmon::testing {
namespace {

constexpr char16_t kA[] = u"Printer A";
constexpr char16_t kB[] = u"Printer B";
constexpr char16_t kSupportedDriver[] = u"KP Sendrix TR718 d PCL 6";

// Whether `done` holds once every thread of the monitor has settled: each
// watch and poll thread waits with nothing new to look at (the virtual
// clock's workers are parked), so a reaction that did not come will not.
template <class F>
bool Settled(F done) {
  return compat::System::Current().clock().WaitWorkersParked() && done();
}

class PrinterNodeTest : public StatusTest {
 protected:
  void SetUp() override {
    Register(u"Sendrix TR718 d PCL 6");
    StatusTest::SetUp();
  }

  static void Register(const std::u16string& driver) {
    compat::System& sys = compat::System::Current();
    ASSERT_TRUE(sys.registry().CreateKey(HKEY_LOCAL_MACHINE,
                                         std::u16string(kMonitorPrintersKey) + u"\\" + driver + u"\\Status Variables"));
  }

  PrinterNode* Create(const char16_t* printer, bool sendAll = true) {
    EnterPortLock(port_);
    PrinterNode* node = CreatePrinterNode(*port_, printer, sendAll);
    LeavePortLock(port_);
    return node;
  }
  PrinterNode* Find(const char16_t* printer) {
    EnterPortLock(port_);
    PrinterNode* node = FindPrinterNode(*port_, printer);
    LeavePortLock(port_);
    return node;
  }
  size_t NodeCount() {
    EnterPortLock(port_);
    size_t n = 0;
    for (PrinterNode* p = port_->printerNodes; p; p = p->next) ++n;
    LeavePortLock(port_);
    return n;
  }
  std::u16string NameOf(PrinterNode* node) {
    EnterPortLock(port_);
    std::u16string name = node->printerName.get();
    LeavePortLock(port_);
    return name;
  }
  // The watch thread of a bound node has registered its four events.
  bool Watched(const char16_t* printer) {
    return Settled([&] { return qsm_.Registrations(printer) == 1; });
  }
  static bool EventExists(const std::u16string& name) {
    return compat::System::Current().objectNamespace().Find(name) != nullptr;
  }
  static void Signal(const std::u16string& name) {
    HANDLE h = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
    ASSERT_NE(h, nullptr) << compat::Utf16ToUtf8(name);
    SetEvent(h);
    CloseHandle(h);
  }
  // Whether the named auto-reset event is no longer set: a watch thread's
  // wait took it, so the thread woke for it.
  static bool Taken(const std::u16string& name) {
    HANDLE h = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
    if (!h) return false;
    const bool set = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return !set;
  }
  size_t DeviceIdQueries() {
    size_t n = 0;
    for (const std::string& c : ports_.Calls()) n += c.rfind("GetPrinterDataFromPort USB001", 0) == 0;
    return n;
  }

  FakeQstatmgr qsm_{sys_};
};

TEST_F(PrinterNodeTest, RegisteredPrinterBindsReceivesTheFullSetAndIsWatched) {
  SetWords(0, 0x400, 0x8);
  PrinterNode* node = Create(kA);
  ASSERT_NE(node, nullptr);
  EXPECT_NE(node->library, nullptr);
  EXPECT_NE(node->manager, nullptr);
  EXPECT_NE(node->printer, nullptr);
  EXPECT_NE(node->watchThreadId, 0u);
  EXPECT_EQ(node->modelMask, kSupportedModelMask);
  EXPECT_EQ(qsm_.Count("PRINTER A|OpenManagerExW \\\\.\\voziru 1"), 1u);

  // The full set: PrinterStatus among the values the new node received.
  EXPECT_EQ(qsm_.Words(kA, "PrinterStatus"), Words(0, 0x400, 0x8));
  EXPECT_EQ(qsm_.Count("PRINTER A|UpdatePrinterStatusA PrinterStatus"), 1u);

  ASSERT_TRUE(Watched(kA));
  EXPECT_EQ(qsm_.Count("PRINTER A|SetNotificationEventExA 4 Port;PrinterName;TerminateManager;PrinterExtStatus"),
            1u);
  EXPECT_TRUE(EventExists(u"KPQWAPPWD:DEL_PRN:Printer A"));
  EXPECT_TRUE(EventExists(u"Global\\PWDJOBEVENT:Printer A"));
  EXPECT_TRUE(EventExists(u"Global\\KPQWAPSDB:START_STATUS"));

  // Closing the port ends the watch and closes the manager.
  Close(h_);
  h_ = nullptr;
  EXPECT_EQ(qsm_.OpenManagers(kA), 0u);
  EXPECT_EQ(qsm_.Registrations(kA), 0u);
  EXPECT_EQ(qsm_.Count("PRINTER A|KillNotificationEvent"), 1u);
  EXPECT_FALSE(EventExists(u"KPQWAPPWD:DEL_PRN:Printer A"));
}

TEST_F(PrinterNodeTest, WithoutSendAllTheNodeGetsNoValues) {
  SetWords(0, 0x400, 0x8);
  ASSERT_NE(Create(kA, false), nullptr);
  EXPECT_FALSE(qsm_.HasValue(kA, "PrinterStatus"));
}

// Printers that get a node without a manager, or no node at all.
TEST_F(PrinterNodeTest, UnboundAndRefusedPrinters) {
  struct Case {
    const char* what;
    const char16_t* driver;
    bool registered;
    bool refuseOpen;
    bool node;
  };
  const Case cases[] = {
      {"driver not in the model table", u"KP Sendrix TR718 d PCL 6 Other", true, false, false},
      {"registered, open refused", u"KP Sendrix TR718 d PCL 6", true, true, true},
      {"not registered", u"KP Sendrix TR718 d PCL 6", false, false, true},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string printer = u"Printer " + std::u16string(1, static_cast<char16_t>(u'P' + i++));
    if (!c.registered) {
      sys_->registry().DeleteKey(HKEY_LOCAL_MACHINE, std::u16string(kMonitorPrintersKey) +
                                                         u"\\Sendrix TR718 d PCL 6\\Status Variables");
    } else {
      Register(u"Sendrix TR718 d PCL 6");
    }
    ASSERT_TRUE(sys_.AddPrinter(printer, c.driver, u"USB001"));
    qsm_.RefuseOpen(printer.c_str(), c.refuseOpen);
    PrinterNode* node = Create(printer.c_str());
    if (!c.node) {
      EXPECT_EQ(node, nullptr);
      continue;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->manager, nullptr);
    EXPECT_EQ(node->watchThreadId, 0u);
    EXPECT_NE(node->printer, nullptr);  // the job path still has the printer handle
    EXPECT_EQ(node->library != nullptr, c.registered);
    EXPECT_EQ(WaitForSingleObject(node->openPrinterEvent, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(SendValueToNode(*node, "PrinterStatus", nullptr, 0));
  }
}

TEST_F(PrinterNodeTest, MissingLibraryLeavesTheNodeUnboundUntilALaterBinding) {
  const auto host = sys_.Host(kQstatmgrDriverPath);
  const auto aside = host.parent_path() / "aside.bin";
  std::filesystem::rename(host, aside);
  PrinterNode* node = Create(kA);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->library, nullptr);
  EXPECT_EQ(node->manager, nullptr);

  std::filesystem::rename(aside, host);
  SetWords(0, 0x400, 0);
  BindStatusManager(*port_);
  EXPECT_NE(node->manager, nullptr);
  EXPECT_EQ(qsm_.Words(kA, "PrinterStatus"), Words(0, 0x400, 0));
  EXPECT_TRUE(Watched(kA));
}

TEST_F(PrinterNodeTest, RefusedOpenIsTriedAgainByTheNextBinding) {
  qsm_.RefuseOpen(kA);
  PrinterNode* node = Create(kA);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->manager, nullptr);
  BindStatusManager(*port_);
  EXPECT_EQ(node->manager, nullptr);
  qsm_.RefuseOpen(kA, false);
  BindStatusManager(*port_);
  EXPECT_NE(node->manager, nullptr);
  EXPECT_EQ(qsm_.Count("PRINTER A|OpenManagerExW \\\\.\\voziru 1"), 3u);
  EXPECT_TRUE(Watched(kA));
}

// The checks of a newly opened manager.
TEST_F(PrinterNodeTest, ANewManagerMustNameThisPortAndNotBeTerminated) {
  struct Case {
    const char* what;
    const char16_t* port;  // null: the value is missing
    DWORD terminate;
    bool node;
  };
  const Case cases[] = {
      {"this port", u"USB001", 0, true},
      {"this port in other case", u"usb001", 0, true},
      {"no port", u"", 0, true},
      {"another port", u"USB002", 0, false},
      {"a longer name", u"USB0011", 0, false},
      {"port missing", nullptr, 0, false},
      {"terminated", u"USB001", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.port)
      qsm_.SetText(kA, "Port", c.port);
    else
      qsm_.Remove(kA, "Port");
    qsm_.SetDword(kA, "TerminateManager", c.terminate);
    port_->state.Clear(kPortTerminateManager);
    PrinterNode* node = Create(kA);
    EXPECT_EQ(node != nullptr, c.node);
    EXPECT_EQ((port_->state.Has(kPortTerminateManager)) != 0, c.terminate != 0);
    if (node) {
      EXPECT_TRUE(Watched(kA));
      EnterPortLock(port_);
      FreePrinterNode(*port_, node);
      LeavePortLock(port_);
    }
    EXPECT_EQ(NodeCount(), 0u);
    EXPECT_EQ(qsm_.OpenManagers(kA), 0u);
    EXPECT_EQ(qsm_.Registrations(kA), 0u);
  }
}

TEST_F(PrinterNodeTest, TerminateManagerStopsBindingUntilCleared) {
  qsm_.SetDword(kA, "TerminateManager", 1);
  EXPECT_EQ(Create(kA), nullptr);
  ASSERT_TRUE(port_->state.Has(kPortTerminateManager));
  const size_t opens = qsm_.Count("PRINTER A|OpenManagerExW \\\\.\\voziru 1");

  // While the state is set nothing is made or bound, not even an unbound
  // node, and the manager is not asked.
  qsm_.SetDword(kA, "TerminateManager", 0);
  EXPECT_EQ(Create(kA), nullptr);
  BindStatusManager(*port_);
  EXPECT_EQ(qsm_.Count("PRINTER A|OpenManagerExW \\\\.\\voziru 1"), opens);

  // Cleared (as the next job does): binding works again.
  port_->state.Clear(kPortTerminateManager);
  PrinterNode* node = Create(kA);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(Watched(kA));

  // The notification ends the watch, frees the node and sets the state.
  qsm_.SetDword(kA, "TerminateManager", 1);
  EXPECT_TRUE(Settled([&] { return NodeCount() == 0; }));
  EXPECT_TRUE(port_->state.Has(kPortTerminateManager));
  EXPECT_EQ(qsm_.OpenManagers(kA), 0u);
}

TEST_F(PrinterNodeTest, RenameInTheManagerRenamesTheNodeAndItsDeleteEvent) {
  PrinterNode* node = Create(kA);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(Watched(kA));
  qsm_.SetText(kA, "PrinterName", u"Printer Renamed");
  EXPECT_TRUE(Settled([&] { return NameOf(node) == u"Printer Renamed"; }));
  EXPECT_TRUE(Settled([&] { return EventExists(u"KPQWAPPWD:DEL_PRN:Printer Renamed"); }));
  EXPECT_FALSE(EventExists(u"KPQWAPPWD:DEL_PRN:Printer A"));
  EXPECT_EQ(Find(u"Printer Renamed"), node);
  EXPECT_EQ(Find(kA), nullptr);

  // The status tools delete the printer under its new name.
  Signal(u"KPQWAPPWD:DEL_PRN:Printer Renamed");
  EXPECT_TRUE(Settled([&] { return NodeCount() == 0; }));
  EXPECT_EQ(qsm_.OpenManagers(kA), 0u);
  EXPECT_EQ(qsm_.Registrations(kA), 0u);
}

TEST_F(PrinterNodeTest, NameThatDiffersAtTheStartOfTheWatchIsTakenOver) {
  qsm_.SetText(kA, "PrinterName", u"Printer Elsewhere");
  PrinterNode* node = Create(kA);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(Settled([&] { return NameOf(node) == u"Printer Elsewhere"; }));
}

TEST_F(PrinterNodeTest, StartStatusFreesTheNodeOfOneWatchThread) {
  ASSERT_TRUE(sys_.AddPrinter(kB, kSupportedDriver, u"USB001"));
  ASSERT_NE(Create(kA), nullptr);
  ASSERT_NE(Create(kB), nullptr);
  ASSERT_TRUE(Watched(kA));
  ASSERT_TRUE(Watched(kB));

  Signal(u"Global\\KPQWAPSDB:START_STATUS");
  // Auto-reset: one thread took it and freed its node; once every thread
  // waits again, the other has its node still, and the event is not left
  // for it to see later.
  ASSERT_TRUE(Settled([&] { return NodeCount() == 1; }));
  EXPECT_TRUE(Taken(u"Global\\KPQWAPSDB:START_STATUS"));
  const char16_t* freed = Find(kA) ? kB : kA;
  EXPECT_EQ(qsm_.OpenManagers(freed), 0u);
  EXPECT_EQ(qsm_.Count(compat::Utf16ToUtf8(compat::UpcaseText(freed)) + "|CloseManager"), 1u);

  // The next binding opens a new manager for that printer.
  PrinterNode* again = Create(freed);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->manager, nullptr);
  EXPECT_EQ(qsm_.OpenManagers(freed), 1u);
}

TEST_F(PrinterNodeTest, PrinterMovedToAnotherPortLosesItsNode) {
  PrinterNode* node = Create(kA);
  ASSERT_NE(node, nullptr);
  EnterPortLock(port_);
  port_->currentNode = node;
  LeavePortLock(port_);
  ASSERT_TRUE(Watched(kA));

  // A port value that still names this port keeps the node: the thread
  // looked at it (it published the port status) and watches on.
  size_t statuses = PortLog().size();
  qsm_.SetText(kA, "Port", u"usb001");
  EXPECT_TRUE(Settled([&] { return PortLog().size() > statuses; }));
  EXPECT_EQ(NodeCount(), 1u);
  EXPECT_EQ(qsm_.OpenManagers(kA), 1u);

  statuses = PortLog().size();
  qsm_.SetText(kA, "Port", u"USB002");
  EXPECT_TRUE(Settled([&] { return NodeCount() == 0; }));
  EXPECT_EQ(port_->currentNode, nullptr);
  EXPECT_EQ(qsm_.OpenManagers(kA), 0u);
  // The node's port status was cleared on the way out.
  ASSERT_GT(PortLog().size(), statuses);
  EXPECT_EQ(PortLog().back().severity, 0u);
}

TEST_F(PrinterNodeTest, QueuedJobEventPollsTheDeviceWhenThePrinterHasJobs) {
  ASSERT_NE(Create(kA), nullptr);
  ASSERT_TRUE(Watched(kA));
  const std::u16string jobEvent = u"Global\\PWDJOBEVENT:Printer A";

  // An empty queue: the thread takes the event and asks nothing of the
  // device.
  size_t before = DeviceIdQueries();
  Signal(jobEvent);
  EXPECT_TRUE(Settled([&] { return Taken(jobEvent); }));
  EXPECT_EQ(DeviceIdQueries(), before);

  compat::SpoolerJob job;
  job.document = u"doc";
  ASSERT_NE(sys_->spooler().AddJob(kA, job), 0u);
  Signal(jobEvent);
  EXPECT_TRUE(Settled([&] { return DeviceIdQueries() > before; }));

  // During a job the job path polls itself.
  EXPECT_TRUE(Settled([&] { return WaitForSingleObject(port_->portLock, 0) == WAIT_OBJECT_0; }));
  ReleaseMutex(port_->portLock);
  port_->job.state.Set(kJobActive);
  before = DeviceIdQueries();
  Signal(jobEvent);
  EXPECT_TRUE(Settled([&] { return Taken(jobEvent); }));
  EXPECT_EQ(DeviceIdQueries(), before);
  port_->job.state.Clear(kJobActive);
  EXPECT_EQ(NodeCount(), 1u);  // the event does not end the watch
}

TEST_F(PrinterNodeTest, FreedNodeLeavesNoReferenceInThePortOrItsJobs) {
  PrinterNode* node = Create(kA);
  ASSERT_NE(node, nullptr);
  EnterPortLock(port_);
  port_->currentNode = node;
  port_->extraReceiver = node;
  JobNode* job = AppendJobNode(*port_, 7);
  ASSERT_NE(job, nullptr);
  ASSERT_EQ(job->node, node);
  FreePrinterNode(*port_, node);
  EXPECT_EQ(port_->currentNode, nullptr);
  EXPECT_EQ(port_->extraReceiver, nullptr);
  EXPECT_EQ(job->node, nullptr);
  FreeJobList(*port_);
  LeavePortLock(port_);
  EXPECT_EQ(qsm_.OpenManagers(kA), 0u);
}

// A job of the port's printer: the node is found or made at StartDocPort,
// and only a bound node gives the job path of a bidirectional device.
class PrinterNodeJobTest : public PrinterNodeTest {
 protected:
  void SetUp() override {
    PrinterNodeTest::SetUp();
    ports_.SetDeviceId(u"USB001", "MFG:Kesto;MDL:Sendrix TR718 d;CMD:PJL,PCLXL;");
    compat::SpoolerJob job;
    job.document = u"minutes.txt";
    job.userName = u"bob";
    jobId_ = sys_->spooler().AddJob(kA, job);
  }
  void RunJob() {
    std::u16string printer = kA, doc = u"minutes.txt", type = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, type.data()};
    ASSERT_TRUE(StartDocPort(h_, printer.data(), jobId_, 1, reinterpret_cast<LPBYTE>(&info)));
    bidi_ = port_->job.bidiPath != FALSE;
    node_ = port_->currentNode;
    sendingAtStart_ = qsm_.Value(kA, "SendingJobInfo");
    std::string data = "\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n\xC0";
    DWORD written = 0;
    ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(data.data()), data.size(), &written));
    ASSERT_TRUE(EndDocPort(h_));
  }
  std::string Device() { return compat::testing::ReadHostFile(sys_.Host(u"C:\\usb.prn")); }

  DWORD jobId_ = 0;
  bool bidi_ = false;
  PrinterNode* node_ = nullptr;
  std::vector<BYTE> sendingAtStart_;  // SendingJobInfo as the manager had it after StartDocPort
};

TEST_F(PrinterNodeJobTest, RegisteredPrinterBindsAtStartDocAndItsJobIsFramed) {
  RunJob();
  ASSERT_NE(node_, nullptr);
  EXPECT_TRUE(NodeBound(node_));
  EXPECT_TRUE(bidi_);
  EXPECT_NE(Device().find("@PJL JOB NAME="), std::string::npos);
  ASSERT_EQ(sendingAtStart_.size(), sizeof(SendingJobInfoRecord));
  SendingJobInfoRecord sending;
  std::memcpy(&sending, sendingAtStart_.data(), sizeof sending);
  EXPECT_STREQ(sending.document, "minutes.txt");
  EXPECT_STREQ(sending.user, "bob");
  EXPECT_EQ(qsm_.Words(kA, "PrinterStatus").size(), 3u);
}

TEST_F(PrinterNodeJobTest, UnregisteredPrinterGetsANodeWithoutManagerAndThePlainPath) {
  sys_->registry().DeleteKey(HKEY_LOCAL_MACHINE,
                             std::u16string(kMonitorPrintersKey) + u"\\Sendrix TR718 d PCL 6\\Status Variables");
  RunJob();
  ASSERT_NE(node_, nullptr);
  EXPECT_FALSE(NodeBound(node_));
  EXPECT_EQ(node_->library, nullptr);
  EXPECT_FALSE(bidi_);
  EXPECT_EQ(Device().find("@PJL JOB NAME="), std::string::npos);
  EXPECT_TRUE(qsm_.Log().empty());  // the library was never asked
}

TEST_F(PrinterNodeTest, NamedEventNamesAreCut) {
  const std::u16string longName(300, u'n');
  EXPECT_EQ(DeletePrinterEventName(longName.c_str()).size(), kDeletePrinterEventNameMax);
  EXPECT_EQ(JobEventName(longName.c_str()).size(), kJobEventNameMax);
  EXPECT_EQ(DeletePrinterEventName(kA), u"KPQWAPPWD:DEL_PRN:Printer A");
  EXPECT_EQ(JobEventName(kA), u"Global\\PWDJOBEVENT:Printer A");
}

}  // namespace
}  // namespace jobmon::testing
