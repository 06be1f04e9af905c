// The port's poll threads and the "Refresh:" command: a USB port whose
// device sits on loopback behind the host's port monitor, a registered
// printer whose node is bound to the loadable status manager's stand-in.
// The threads take part in the virtual clock as workers: a test waits for
// them to park before it moves the clock, so every round happens at a
// known tick.
#include "jobmon/status/poll_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "compat/kernel.h"
#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/timeapi.h"
#include "host/standin/device_sim.h"
#include "jobmon/port/job_path.h"
#include "jobmon/port/port_data.h"
#include "jobmon/port/port_io.h"
#include "jobmon/testing/port_fixture.h"
#include "jobmon/registry_keys.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/testing/status_block_helpers.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/testing/fake_qstatmgr.h"

namespace jobmon::testing {
namespace {

// The universal exit sequence that frames each PJL block; expected bytes are built by joining it
// with the queries. It is 9 bytes long, so the 35 bytes of kUstatusOffMessage are two of these
// around the 17 bytes of the USTATUSOFF line.
const std::string kUel = "\x1B%-12345X";
constexpr char16_t kPrinter[] = u"Printer A";
constexpr char16_t kDriver[] = u"KP Sendrix TR718 d PCL 6";
// The node's watch thread runs outside the test's control and may move the
// clock by a few milliseconds of its own waits while the poll thread waits:
// the intervals are checked this close to their end.
constexpr DWORD kSlackMs = 500;

// Gives each test one open USB port with a bound node. Tests either call a step such as PollRound
// directly, taking the port lock themselves, or start a real thread and alternate Settle with
// clock().Advance.
class PollThreadTest : public PortTest {
 protected:
  // An assertion that fails here skips the test body but not TearDown, so h_ may still be null
  // there.
  void SetUp() override {
    ASSERT_TRUE(sys_.AddPrinter(kPrinter, kDriver, u"USB001"));
    ASSERT_TRUE(sys_->spooler().EditPrinter(
        kPrinter, [](compat::SpoolerPrinter& p) { p.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI; }));
    std::u16string key = kMonitorPrintersKey;
    // The model's key carries the driver name without its leading "KP ", so this literal has to
    // follow kDriver when that changes.
    ASSERT_TRUE(sys_->registry().CreateKey(HKEY_LOCAL_MACHINE, key + u"\\Sendrix TR718 d PCL 6\\Status Variables"));
    ASSERT_TRUE(manager_.loaded());
    std::string error;
    ASSERT_TRUE(device_.Start(&error)) << error;
    device_.SetPjlAnswers(true);
    // Takes the simulator's port number, which is why the device is started first.
    ports_.AddDevicePort(u"USB001", "127.0.0.1", device_.port());
    ports_.SetDeviceId(u"USB001", StatusBlockBuilder().DeviceId());
    h_ = Open(u"USB001");
    ASSERT_NE(h_, nullptr);
    // The node is created under the port lock, and the lock is given back before the check, so a
    // failed assertion cannot leave it held.
    EnterPortLock(port());
    node_ = CreatePrinterNode(*port(), kPrinter, true);
    LeavePortLock(port());
    ASSERT_TRUE(NodeBound(node_));
  }
  void TearDown() override {
    // h_ is null when SetUp stopped early or when the test closed the port itself; clearing it
    // after each close prevents a second close.
    if (h_) Close(h_);
    h_ = nullptr;
  }
  // The port handle is the context itself, so the result is usable only until the port is closed.
  PortContext* port() { return static_cast<PortContext*>(h_); }
  compat::Clock& clock() { return sys_->clock(); }
  // The poll thread has parked, and not in a wait for the port lock that
  // another thread of the monitor holds (the node's watch thread runs on its
  // own): once the lock is seen free, the thread has looked again.
  void Settle() {
    // Call this without holding the port lock: a mutex is granted again to the thread that owns
    // it, so the probe below would succeed and show nothing. A failed assertion leaves only this
    // helper, not the calling test.
    for (;;) {
      ASSERT_TRUE(clock().WaitWorkersParked());
      // A zero time-out only tests the lock. When it is free it is released at once and the
      // workers are waited for again, since one that was queued for it may have run on in between.
      if (WaitForSingleObject(port()->portLock, 0) == WAIT_OBJECT_0) {
        ReleaseMutex(port()->portLock);
        ASSERT_TRUE(clock().WaitWorkersParked());
        return;
      }
      std::this_thread::yield();
    }
  }

  // Sends a status-tool command by name. The port call itself is expected to return FALSE; the
  // command's result code comes back in the data buffer. The name is copied because the call takes
  // a writable string.
  LONG Ask(const std::u16string& name) {
    std::u16string n = name;
    // A start value that is none of the result codes, so a command that leaves the buffer
    // untouched cannot pass for kRefreshDone, which is 0.
    LONG v = 0x7EADBEEF;
    DWORD returned = 0;
    EXPECT_FALSE(GetPrinterDataFromPort(h_, 0, n.data(), nullptr, 0, reinterpret_cast<LPWSTR>(&v), sizeof v,
                                        &returned));
    return v;
  }
  // Device-ID polls through the port monitor so far.
  size_t DevicePolls() {
    // Counts over the whole call log since the port was set up, so tests compare two readings
    // instead of relying on an absolute number.
    size_t n = 0;
    const std::string call = "GetPrinterDataFromPort USB001 " + std::to_string(IOCTL_PAR_QUERY_DEVICE_ID);
    for (const std::string& c : ports_.Calls()) n += c == call;
    return n;
  }
  // Documents the monitor opened for its own status traffic: one per poll
  // round on this port.
  size_t StatusDocuments() {
    size_t n = 0;
    // The trailing space ends the job number: without it a search for job=1 would also count
    // job=12.
    const std::string call = "StartDocPort USB001 job=" + std::to_string(kStatusJobId) + " ";
    // rfind with start position 0 can match only at the beginning of the entry, which makes it a
    // prefix test.
    for (const std::string& c : ports_.Calls()) n += c.rfind(call, 0) == 0;
    return n;
  }
  // True for either poll thread, because both claim the same kPollRunning mark.
  bool PollRunning() { return port()->poll.state.Has(kPollRunning); }
  DWORD ExtStatus() {
    // Starts at 0, so a variable that cannot be read looks like one with kExtStatusPolling clear.
    DWORD v = 0;
    GetVariableDword(*port(), "PrinterExtStatus", &v);
    return v;
  }

  // Built from the base fixture's sys_, which exists before any member here. TearDown closes the
  // port before these members are destroyed, so the port's threads are finished with them by then.
  FakeQstatmgr manager_{sys_};
  kphost::DeviceSimulator device_;
  HANDLE h_ = nullptr;
  PrinterNode* node_ = nullptr;
};

// ------------------------------------------------------------ "Refresh:"

TEST_F(PollThreadTest, RefreshWritesTheQueriesOfTheNamedVariables) {
  struct Case {
    const char* list;
    LONG code;
    std::string written;
  };
  // The row "ServiceTag;DisplayLang" expects the language query first: the names are merged into a
  // set of group bits, so the order of the list is lost and the block has a fixed order.
  const Case cases[] = {
      {"DisplayLang", kRefreshDone, kUel + "@PJL DINQUIRE LANG\r\n" + kUel},
      {"ServiceTag", kRefreshDone, kUel + "@PJL INFO SERVICETAG\r\n" + kUel},
      {"PrinterDisplay", kRefreshDone, kUel + "@PJL INFO STATUS\r\n" + kUel},
      {"ServiceTag;DisplayLang", kRefreshDone,
       kUel + "@PJL DINQUIRE LANG\r\n@PJL INFO SERVICETAG\r\n" + kUel},
      {"NoSuchVariable", kRefreshNoSuchValue, ""},
      {"", kRefreshNoSuchValue, ""},
      {";;", kRefreshNoSuchValue, ""},
      // A variable of the device status only: nothing is asked.
      {"PowerSaveEnd", kRefreshDone, ""},
  };
  for (const Case& c : cases) {
    // The simulator keeps everything it has received, so each row compares only the bytes after
    // this mark.
    const size_t before = device_.Received().size();
    manager_.SetBytes(kPrinter, "RefreshStatus", c.list);
    EXPECT_EQ(Ask(std::u16string(u"Refresh:") + kPrinter), c.code) << c.list;
    if (!c.written.empty()) {
      // The bytes arrive over a real loopback connection; comparing without this wait could see
      // only part of the block.
      ASSERT_TRUE(device_.WaitForBytes(before + c.written.size(), std::chrono::seconds(5)));
    }
    EXPECT_EQ(device_.Received().substr(before), c.written) << c.list;
    // Checked for refused rows too: no outcome may leave the monitor's own document open.
    EXPECT_FALSE(port()->state.Has(kPortDocOpen)) << c.list;
  }
}

TEST_F(PollThreadTest, RefreshIsRefusedWhileJobsAreAtThePort) {
  manager_.SetBytes(kPrinter, "RefreshStatus", "DisplayLang");
  {
    // The section ends with this block, before the command is sent. The current node is set first,
    // so that the job is appended with it in place.
    PortSection section(*port());
    port()->currentNode = node_;
    ASSERT_NE(AppendJobNode(*port(), 7), nullptr);
  }
  EXPECT_EQ(Ask(std::u16string(u"Refresh:") + kPrinter), kRefreshNoSuchValue);
  // The job stays listed, yet with the active mark added the expected answer changes from
  // kRefreshNoSuchValue (-19) to kRefreshBusy (-38).
  port()->job.state.Set(kJobActive);
  EXPECT_EQ(Ask(std::u16string(u"Refresh:") + kPrinter), kRefreshBusy);
  port()->job.state.Clear(kJobActive);
  EXPECT_EQ(Ask(u"Refresh:Printer B"), kRefreshNoSuchValue);
  // Covers all the requests above at once: none of them may have written a byte to the device.
  EXPECT_EQ(device_.Received(), "");
}

// ------------------------------------------------------ polling requests

TEST_F(PollThreadTest, PollingNotNeededFollowsTheRequests) {
  struct Case {
    const char* what;
    bool suspend, jobActive, listed, wake, job;
    int result;
    bool suspendAfter, owedAfter, wakeAfter;
  };
  // In the last row the suspend finds a listed job: it sets the USTATUSOFF debt, drops the wake-up
  // and returns 1, but stays set itself, because EndPolling later uses it to release the jobs. The
  // idle suspend differs only in owing nothing.
  const Case cases[] = {
      {"no request", false, false, false, false, false, 1, false, false, false},
      {"wake-up", false, false, false, true, false, 0, false, false, true},
      {"job request", false, false, false, false, true, 0, false, false, false},
      {"suspend during a job is cancelled", true, true, false, true, false, 0, false, false, true},
      {"suspend while idle ends the requests", true, false, false, true, true, 1, true, false, false},
      {"suspend with jobs listed owes USTATUSOFF", true, false, true, true, false, 1, true, true, false},
  };
  for (const Case& c : cases) {
    if (c.listed) {
      PortSection section(*port());
      port()->currentNode = node_;
      AppendJobNode(*port(), 3);
    }
    port()->poll.suspendRequest = c.suspend;
    port()->poll.wakeUpRequest = c.wake;
    port()->poll.jobRequest = c.job;
    port()->poll.ustatusOffOwed = c.jobActive;  // a cancelled suspend also forgets this
    if (c.jobActive) port()->job.state.Set(kJobActive);
    EXPECT_EQ(PollingNotNeeded(*port()), c.result) << c.what;
    EXPECT_EQ(bool(port()->poll.suspendRequest), c.suspendAfter) << c.what;
    EXPECT_EQ(bool(port()->poll.ustatusOffOwed), c.owedAfter) << c.what;
    EXPECT_EQ(bool(port()->poll.wakeUpRequest), c.wakeAfter) << c.what;
    port()->job.state.Clear(kJobActive);
    port()->poll.suspendRequest = FALSE;
    port()->poll.wakeUpRequest = FALSE;
    port()->poll.jobRequest = FALSE;
    port()->poll.ustatusOffOwed = FALSE;
    // Held to the end of the loop body while the list is emptied, so the next row starts without
    // jobs.
    PortSection section(*port());
    FreeJobList(*port());
  }
}

TEST_F(PollThreadTest, ErrorWatchLastsWhileTheErrorDoesAndAtMostSixMinutes) {
  struct Case {
    DWORD word2;
    DWORD age;
    int result;
  };
  // The limit is inclusive: at an age of 360000 ms the watch still holds, at 360001 ms it is over.
  // 0x08 is neither of the two watched bits, so that row ends the watch however young it is.
  const Case cases[] = {
      {0x40, 0, 0},
      {0x10, kErrorWatchMs, 0},
      {0x40, kErrorWatchMs + 1, 1},
      {0x00, 0, 1},  // the error is gone
      {0x08, 1000, 1},
  };
  for (const Case& c : cases) {
    // The status is set before the watch begins, and the age is then added on the virtual clock,
    // so six minutes cost no real time.
    SetPrinterStatus(*port(), 0, kPrinterStatusBidi, c.word2);
    RequestErrorWatch(*port());
    clock().Advance(c.age);
    EXPECT_EQ(PollingNotNeeded(*port()), c.result) << c.word2 << " " << c.age;
    EXPECT_EQ(bool(port()->poll.errorWatch), c.result == 0) << c.word2 << " " << c.age;
    port()->poll.errorWatch = FALSE;
  }
}

TEST_F(PollThreadTest, WaitBetweenRounds) {
  struct Case {
    bool active, listed;
    DWORD held, wait;
  };
  // With 1000 ms held during a job the wait is 3000 - 1000 = 2000. With 3005 held it must be 0; a
  // plain DWORD subtraction would wrap to 4294967291. Without an active job the held time is
  // ignored, and an active job takes precedence over listed ones.
  const Case cases[] = {
      {true, false, 0, kPollJobIntervalMs},
      {true, true, 1000, kPollJobIntervalMs - 1000},
      {true, false, kPollJobIntervalMs + 5, 0},
      {false, true, 1000, kPollListedIntervalMs},
      {false, false, 1000, kPollIdleIntervalMs},
  };
  for (const Case& c : cases) {
    if (c.active) port()->job.state.Set(kJobActive);
    if (c.listed) {
      PortSection section(*port());
      port()->currentNode = node_;
      AppendJobNode(*port(), 5);
    }
    EXPECT_EQ(PollWaitMs(*port(), c.held), c.wait) << c.active << c.listed << c.held;
    port()->job.state.Clear(kJobActive);
    PortSection section(*port());
    FreeJobList(*port());
  }
}

// ------------------------------------------------------------ poll rounds

TEST_F(PollThreadTest, DeviceIsLeftAloneForTwentySecondsAfterAOneByteWrite) {
  struct Case {
    DWORD age;
    bool polled;
  };
  // The quiet time excludes its end: at 19999 ms the device is still skipped, at 20000 ms it is
  // polled.
  const Case cases[] = {{0, false}, {kOneByteWriteQuietMs - 1, false}, {kOneByteWriteQuietMs, true}};
  for (const Case& c : cases) {
    port()->job.output.lastOneByteWriteTick = GetTickCount();
    clock().Advance(c.age);
    const size_t before = DevicePolls();
    // PollRound expects its caller to hold the port lock, as the threads do in each round.
    ASSERT_TRUE(AcquirePortLock(*port(), kPortLockWaitMs));
    PollRound(*port());
    ReleasePortLock(*port());
    EXPECT_EQ(DevicePolls() > before, c.polled) << c.age;
    // The round that polls again also sets the tick to 0xFFFFFFFF, the mark for no recent one-byte
    // write; a skipped round must leave the tick alone, or the quiet time would be cut short.
    EXPECT_EQ(port()->job.output.lastOneByteWriteTick == 0xFFFFFFFFu, c.polled) << c.age;
    EXPECT_FALSE(port()->state.Has(kPortDocOpen)) << c.age;
  }
}

TEST_F(PollThreadTest, UstatusOffGoesOutOnlyToAnIdleRecognisedDevice) {
  struct Case {
    const char* what;
    DWORD word1, word2;
    bool recognised;
    int result;
  };
  // Each refused row differs from the idle one in a single condition, so a failure points to the
  // check concerned.
  const Case cases[] = {
      {"idle", kPrinterStatusBidi, 0, true, 1},
      {"silent", kPrinterStatusSilent, 0, true, 0},
      {"busy 0x1000", kPrinterStatusBidi, 0x1000, true, 0},
      {"busy 0x200", kPrinterStatusBidi, 0x200, true, 0},
      {"not recognised", kPrinterStatusBidi, 0, false, 0},
  };
  const std::string message(kUstatusOffMessage, kUstatusOffLength);
  for (const Case& c : cases) {
    const size_t before = device_.Received().size();
    // Status words and the recognised mark are both written afresh for each row, because the row
    // before leaves its own values behind.
    SetPrinterStatus(*port(), 0, c.word1, c.word2);
    if (c.recognised)
      port()->device.state.Set(kDeviceRecognised);
    else
      port()->device.state.Clear(kDeviceRecognised);
    ASSERT_TRUE(AcquirePortLock(*port(), kPortLockWaitMs));
    EXPECT_EQ(SendUstatusOff(*port()), c.result) << c.what;
    ReleasePortLock(*port());
    if (c.result) {
      ASSERT_TRUE(device_.WaitForBytes(before + message.size(), std::chrono::seconds(5))) << c.what;
    }
    EXPECT_EQ(device_.Received().substr(before), c.result ? message : "") << c.what;
  }
}

TEST_F(PollThreadTest, EndOfPollingSendsTheOwedUstatusOffOnce) {
  // An idle status and a recognised device are what SendUstatusOff requires; otherwise the owed
  // message would not go out.
  SetPrinterStatus(*port(), 0, kPrinterStatusBidi, 0);
  port()->device.state.Set(kDeviceRecognised);
  port()->poll.ustatusOffOwed = TRUE;
  port()->poll.wakeUpRequest = TRUE;
  ASSERT_TRUE(AcquirePortLock(*port(), kPortLockWaitMs));
  EndPolling(*port());
  // The first call clears the debt, so the second must send nothing: the device ends up with
  // exactly one message of 35 bytes.
  EndPolling(*port());
  ReleasePortLock(*port());
  const std::string message(kUstatusOffMessage, kUstatusOffLength);
  ASSERT_TRUE(device_.WaitForBytes(message.size(), std::chrono::seconds(5)));
  EXPECT_EQ(device_.Received(), message);
  EXPECT_FALSE(port()->poll.ustatusOffOwed);
  EXPECT_FALSE(port()->poll.wakeUpRequest);
  EXPECT_FALSE(ExtStatus() & kExtStatusPolling);
}

// ---------------------------------------------------------- the threads

TEST_F(PollThreadTest, WakeUpPollsEveryFourSecondsAndStopPollingEndsIt) {
  EXPECT_EQ(Ask(u"Wake Up"), 0);
  Settle();
  ASSERT_TRUE(PollRunning());
  EXPECT_TRUE(ExtStatus() & kExtStatusPolling);
  const size_t first = DevicePolls();
  // Only a lower bound, as the number of queries made by the time the thread first parks is not
  // fixed; later checks count from this reading.
  EXPECT_GE(first, 1u);
  // Stops at 3500 ms, where no new round may have happened; the remaining 500 ms complete the 4000
  // ms interval and bring exactly one.
  clock().Advance(kPollIdleIntervalMs - kSlackMs);
  Settle();
  EXPECT_EQ(DevicePolls(), first);
  clock().Advance(kSlackMs);
  Settle();
  EXPECT_EQ(DevicePolls(), first + 1);

  EXPECT_EQ(Ask(u"Stop Polling"), 0);
  // Moves past a whole idle wait, so the thread gets to look at its requests even if the command
  // did not cut the wait short.
  clock().Advance(kPollIdleIntervalMs);
  Settle();
  EXPECT_FALSE(port()->poll.state.Has(kPollRunning | kPollMayRun));
  EXPECT_EQ(WaitForSingleObject(port()->poll.stopped, 0), WAIT_OBJECT_0);
  EXPECT_FALSE(ExtStatus() & kExtStatusPolling);
}

TEST_F(PollThreadTest, ListedJobsArePolledEveryThreeSeconds) {
  {
    // The job is listed before the wake-up, so the first wait already uses the shorter interval.
    PortSection section(*port());
    port()->currentNode = node_;
    AppendJobNode(*port(), 9);
  }
  EXPECT_EQ(Ask(u"Wake Up"), 0);
  Settle();
  // Rounds are counted here by the status documents, one per round, first at 2500 ms and then at
  // the full 3000 ms.
  const size_t first = StatusDocuments();
  clock().Advance(kPollListedIntervalMs - kSlackMs);
  Settle();
  EXPECT_EQ(StatusDocuments(), first);
  clock().Advance(kSlackMs);
  Settle();
  EXPECT_EQ(StatusDocuments(), first + 1);
}

TEST_F(PollThreadTest, ErrorWatchEndsWhenThePolledDeviceNoLongerReportsTheError) {
  SetPrinterStatus(*port(), 0, kPrinterStatusBidi, 0x40);
  // The watch is the only request in force, so its end alone must end the thread.
  RequestErrorWatch(*port());
  const size_t before = DevicePolls();
  ASSERT_TRUE(StartPortPollThread(*port()));
  Settle();
  // The device's status block carries no error: after the round that read
  // it the watch is over and so is the thread.
  EXPECT_GT(DevicePolls(), before);
  EXPECT_FALSE(PollRunning());
  EXPECT_FALSE(port()->poll.errorWatch);
  // The round has replaced the 0x40 set at the start with what the device reports.
  EXPECT_FALSE(PrinterStatusWord(*port(), 2) & 0x40);
}

TEST_F(PollThreadTest, SuspendDuringAJobIsCancelledAndPollingGoesOn) {
  EXPECT_EQ(Ask(u"Wake Up"), 0);
  Settle();
  port()->job.state.Set(kJobActive);
  // Set directly instead of through the command, then the wake event makes the thread look at it
  // at once, without moving the clock.
  port()->poll.suspendRequest = TRUE;
  SetEvent(port()->poll.wake);
  Settle();
  EXPECT_TRUE(PollRunning());
  EXPECT_FALSE(port()->poll.suspendRequest);
  // The active mark has to go first, or the next suspend would be cancelled like the one before.
  port()->job.state.Clear(kJobActive);
  // Without a job the suspend ends the thread; the value waits for it.
  EXPECT_EQ(Ask(u"Suspend"), 0);
  Settle();
  EXPECT_FALSE(PollRunning());
}

TEST_F(PollThreadTest, OnlyOneOfTwoConcurrentStartersStartsTheThread) {
  // Taken before the start, so that the node's own worker is not counted as a poll thread.
  const size_t watchThreads = clock().Workers();  // the node's
  // Without a request the winning thread could end at once and release kPollRunning, and the
  // second starter might then succeed as well.
  port()->poll.wakeUpRequest = TRUE;
  std::atomic<int> started{0};
  std::thread a([&] { started += StartPortPollThread(*port()); });
  std::thread b([&] { started += StartPortPollThread(*port()); });
  a.join();
  b.join();
  EXPECT_EQ(started.load(), 1);
  Settle();
  EXPECT_EQ(clock().Workers(), watchThreads + 1);
  EXPECT_FALSE(StartPortPollThread(*port()));
}

TEST_F(PollThreadTest, ThreadsStartOnlyOnUsbComAndStandardTcpIpPorts) {
  const DWORD kinds[] = {kKindAny | kKindLocal, kKindAny | kKindNetConnection};
  // Kept so that the port gets its real kind back before a thread is started on it and before it
  // is closed.
  const DWORD own = port()->endpoint.kind;
  const size_t watchThreads = clock().Workers();  // the node's
  // The node's watch thread reads the port's kind once as it starts: let it
  // get past that before the kind changes under it.
  Settle();
  for (DWORD kind : kinds) {
    port()->endpoint.kind = kind;
    EXPECT_FALSE(StartPortPollThread(*port())) << kind;
    EXPECT_FALSE(LaunchExtStatusThread(*port())) << kind;
    EXPECT_FALSE(port()->poll.state.Has(kPollRunning | kPollMayRun)) << kind;
  }
  port()->endpoint.kind = own;
  // A refused start must not leave a thread behind, not even a suspended one.
  EXPECT_EQ(clock().Workers(), watchThreads);
  // On the USB port one starts; while it runs the other cannot.
  port()->poll.wakeUpRequest = TRUE;
  EXPECT_TRUE(StartPortPollThread(*port()));
  EXPECT_FALSE(LaunchExtStatusThread(*port()));
  // Without a time limit the call returns only once kPollRunning is clear, so the next check needs
  // no Settle.
  StopPollThreads(*port(), INFINITE);
  EXPECT_FALSE(PollRunning());
}

// A poll thread that cannot end (held in a call of the status manager)
// makes ClosePort give up busy once its wait has run out; the port stays
// open, and it closes once the thread has ended.
TEST_F(PollThreadTest, ClosePortWaitsForAPollThreadOnlySoLong) {
  // A manual-reset event: once set it stays set, so it lets through every call that waits on it.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(go, nullptr);
  // The thread's first act is to publish PrinterExtStatus.
  manager_.HoldUpdate(kPrinter, "PrinterExtStatus", go);
  port()->poll.wakeUpRequest = TRUE;
  ASSERT_TRUE(StartPortPollThread(*port()));
  ASSERT_TRUE(clock().WaitWorkersParked());
  const DWORD before = GetTickCount();
  // Calls ClosePort itself because failure is expected here, and the handle must remain valid
  // afterwards.
  EXPECT_FALSE(ClosePort(h_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  // The close must have used up its whole waiting time before giving up.
  EXPECT_GE(GetTickCount() - before, kClosePollStopWaitMs);
  EXPECT_TRUE(PollRunning());
  // The closing mark has to be taken back after the failed close; the port is still listed and
  // goes on being used.
  EXPECT_FALSE(port()->state.Has(kPortClosing));
  {
    GlobalLock global;
    EXPECT_TRUE(IsListedPortContext(port()));
  }
  // The hold is lifted before the event is set, so the thread's later update of PrinterExtStatus,
  // when it ends, is not stopped again.
  manager_.HoldUpdate(kPrinter, "PrinterExtStatus", nullptr);
  SetEvent(go);
  Close(h_);
  h_ = nullptr;
  // Counts the node's watch thread too: after a successful close no worker of the port remains.
  // The event is closed only then, when nothing can be waiting on it.
  EXPECT_EQ(clock().Workers(), 0u);
  CloseHandle(go);
}

TEST_F(PollThreadTest, ClosingThePortEndsAWaitingThread) {
  EXPECT_EQ(Ask(u"Wake Up"), 0);
  Settle();
  ASSERT_TRUE(PollRunning());
  // The test does not advance the clock before closing, so it is up to the close to bring the
  // waiting thread to its end.
  Close(h_);
  h_ = nullptr;
  EXPECT_EQ(clock().Workers(), 0u);
}

TEST_F(PollThreadTest, ExtendedThreadEndsWhenThePrintersQueueIsDone) {
  compat::SpoolerJob job;
  job.document = u"doc";
  // The job must be in the queue before the launch, since an unfinished job is what keeps this
  // thread polling.
  const DWORD id = sys_->spooler().AddJob(kPrinter, job);
  // Sets by hand the marker for a thread started by a job event; the thread is expected to clear
  // it when it ends.
  port()->poll.extStartedByJobEvent = TRUE;
  ASSERT_TRUE(LaunchExtStatusThread(*port()));
  Settle();
  ASSERT_TRUE(PollRunning());
  const size_t before = DevicePolls();
  clock().Advance(kExtRefreshIntervalMs);
  Settle();
  EXPECT_EQ(DevicePolls(), before + 1);
  // Removed while the thread waits, so it learns of the empty queue only after the next 3000 ms.
  ASSERT_TRUE(sys_->spooler().RemoveJob(kPrinter, id));
  clock().Advance(kExtRefreshIntervalMs);
  Settle();
  EXPECT_FALSE(PollRunning());
  EXPECT_FALSE(port()->poll.extStartedByJobEvent);
  EXPECT_FALSE(ExtStatus() & kExtStatusPolling);
}

// A job printed while the poll thread runs and another port of the printer
// opens and closes, with named values asked from a third thread: run under
// ThreadSanitizer in CI.
TEST_F(PollThreadTest, JobPrintedWhilePollingAndPortsOpenAndClose) {
  ASSERT_TRUE(sys_.AddPrinter(u"Printer B", kDriver, u"USB002"));
  // Both ports lead to the same simulator, so the traffic of the second port lands in the same
  // record as the job.
  ports_.AddDevicePort(u"USB002", "127.0.0.1", device_.port());
  ports_.SetDeviceId(u"USB002", StatusBlockBuilder().DeviceId());
  compat::SpoolerJob job;
  job.document = u"doc";
  const DWORD id = sys_->spooler().AddJob(kPrinter, job);
  EXPECT_EQ(Ask(u"Wake Up"), 0);

  std::atomic<bool> done{false};
  std::thread opener([&] {
    for (int i = 0; i < 5; ++i) {
      std::u16string name = u"USB002", printer = u"Printer B";
      HANDLE h = nullptr;
      // The open may fail while the other threads are busy; that turn is then skipped, as there is
      // no handle to close.
      if (OpenPortEx(monitor_, ports_.handle(), name.data(), printer.data(), &h, ports_.table())) {
        std::u16string wake = u"Wake Up";
        LONG v = 0;
        DWORD returned = 0;
        GetPrinterDataFromPort(h, 0, wake.data(), nullptr, 0, reinterpret_cast<LPWSTR>(&v), sizeof v, &returned);
        ClosePort(h);
      }
    }
  });
  std::thread asker([&] {
    // Asks to stop polling again and again while the job starts, writes and ends. The answers are
    // not checked, since they depend on timing.
    while (!done) {
      std::u16string name = u"Stop Polling";
      LONG v = 0;
      DWORD returned = 0;
      GetPrinterDataFromPort(h_, 0, name.data(), nullptr, 0, reinterpret_cast<LPWSTR>(&v), sizeof v, &returned);
      std::this_thread::yield();
    }
  });
  std::u16string printer = kPrinter, doc = u"doc", type = u"RAW";
  DOC_INFO_1W info{doc.data(), nullptr, type.data()};
  ASSERT_TRUE(StartDocPort(h_, printer.data(), id, 1, reinterpret_cast<LPBYTE>(&info)));
  std::string data = kUel + "@PJL ENTER LANGUAGE=PCLXL\r\n" + std::string(4000, 'x');
  size_t at = 0;
  // WritePort may take only part of the data, so each call continues where the last one stopped.
  // The limit of 1000 calls keeps a port that accepts nothing from hanging the test.
  for (int calls = 0; at < data.size() && calls < 1000; ++calls) {
    DWORD written = 0;
    ASSERT_TRUE(WritePort(h_, reinterpret_cast<BYTE*>(data.data() + at), data.size() - at, &written));
    at += written;
  }
  EXPECT_EQ(at, data.size());
  ASSERT_TRUE(EndDocPort(h_));
  // Must come before the joins, because the asking thread loops until it sees this; h_ stays open
  // until that thread has ended.
  done = true;
  asker.join();
  opener.join();
  // Searches instead of comparing everything, as status traffic may surround the job; the unbroken
  // run of 4000 characters shows that none of it cut into the data.
  EXPECT_NE(device_.Received().find(std::string(4000, 'x')), std::string::npos);
}

}  // namespace
}  // namespace jobmon::testing
