// The status tool's commands through GetPrinterDataFromPort, with the
// loadable status manager as the tool's side: a USB port whose device sits
// on loopback behind the host's port monitor, and a Standard TCP/IP port
// whose device answers its device ID over SNMP (a loopback agent, the built
// devquery) and the tool's blocks on its raw printing port (a loopback
// peer). Waits run on the virtual clock.
#include "jobmon/status/trovekit_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/timeapi.h"
#include "devquery/testing/fake_agent.h"
#include "host/standin/device_sim.h"
#include "jobmon/port/port_data.h"
#include "jobmon/port/port_io.h"
#include "jobmon/testing/port_fixture.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/testing/devquery_helpers.h"
#include "jobmon/query/tcp_printer_client.h"
#include "jobmon/testing/fake_tcp_printer.h"
#include "jobmon/registry_keys.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/testing/status_block_helpers.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/testing/fake_qstatmgr.h"

namespace jobmon::testing {
namespace {

using devquery_testing::AgentValue;
using devquery_testing::FakeAgent;
using Then = FakeTcpPrinter::Then;

// The sequence that ends one PJL job and begins the next. It is 9 bytes long (ESC and eight
// characters), which the block sizes below build on.
const std::string kUel = "\x1B%-12345X";
const std::string kInfoId = kUel + "@PJL INFO ID\r\n" + kUel;
// Expected from both devices: the USB tests get it from the simulator with its PJL answers
// switched on, the TCP tests hand it to the peer as its script.
const std::string kInfoIdReply = "@PJL INFO ID\r\n\"Sendrix TR718 d\"\r\n\f";
constexpr char16_t kPrinter[] = u"Printer A";
constexpr char16_t kDriver[] = u"KP Sendrix TR718 d PCL 6";
constexpr DWORD kReceiveTimeoutMs = 200;
// A raw device status whose PrinterStatus carries the job bit.
constexpr DWORD kBusyRawStatus = 175;

// Report stores the answer's length plus one byte, so expected values carry the NUL as a real
// character. It is built by count because a "\0" literal would be taken as a C string of length 0.
std::string WithNul(const std::string& s) { return s + std::string(1, '\0'); }

// A registered printer of the supported model on `portName`, its node bound
// to the status manager's stand-in.
class ToolTest : public PortTest {
 protected:
  // Both SetUp functions call it before OpenWithNode, so the printer and the loaded status manager
  // are in place when the node is created and its binding is asserted.
  void Register(const std::u16string& portName) {
    ASSERT_TRUE(sys_.AddPrinter(kPrinter, kDriver, portName));
    // Its bidirectional support is on: the node publishes.
    ASSERT_TRUE(sys_->spooler().EditPrinter(
        kPrinter, [](compat::SpoolerPrinter& p) { p.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI; }));
    std::u16string key = kMonitorPrintersKey;
    ASSERT_TRUE(sys_->registry().CreateKey(HKEY_LOCAL_MACHINE, key + u"\\Sendrix TR718 d PCL 6\\Status Variables"));
    ASSERT_TRUE(manager_.loaded());
  }
  void OpenWithNode(const std::u16string& portName) {
    h_ = Open(portName);
    ASSERT_NE(h_, nullptr);
    EnterPortLock(port());
    // The node is created under the port lock. `node_` is a borrowed pointer into the port's
    // nodes, kept so that tests can change its model mask and flags; it must not be used once the
    // port is closed.
    node_ = CreatePrinterNode(*port(), kPrinter, true);
    LeavePortLock(port());
    ASSERT_TRUE(NodeBound(node_));
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the handle may still be
    // null here.
    if (h_) Close(h_);
    h_ = nullptr;
  }
  // The monitor's handle is the PortContext pointer itself, which lets the tests arrange and
  // inspect the port's state directly.
  PortContext* port() { return static_cast<PortContext*>(h_); }

  // Asks the named value `command` + `printer` with `size` bytes of out;
  // the 32-bit answer when it fits.
  LONG Ask(const std::u16string& command, const std::u16string& printer = kPrinter, DWORD size = 4) {
    // Prefix and printer name travel as one value name, for example "Trovekit:Printer A". The
    // string is a local copy because the call takes a writable pointer.
    std::u16string name = command + printer;
    // At least 4 bytes, so that the copy into `v` stays inside the buffer even when a test passes
    // a size of 3. The 0xAB fill makes an answer that was not written read as 0xABABABAB, which is
    // no result code.
    std::vector<BYTE> out(std::max<DWORD>(size, 4), 0xAB);
    returned_ = 0;
    // The call returns FALSE even for a command that succeeded: the result code comes in the out
    // buffer, and the last error tells only whether it fitted.
    EXPECT_FALSE(GetPrinterDataFromPort(h_, 0, name.data(), nullptr, 0, reinterpret_cast<LPWSTR>(out.data()), size,
                                        &returned_));
    // Taken right after the call, before another API call can overwrite it.
    error_ = GetLastError();
    LONG v;
    std::memcpy(&v, out.data(), sizeof v);
    return v;
  }
  void SetBlock(const char* value, const std::string& bytes) { manager_.SetBytes(kPrinter, value, bytes); }
  bool HasResult() { return manager_.HasValue(kPrinter, kToolResultValue); }
  // A missing or wrongly sized value fails here. The odd number returned for an empty value equals
  // no result code, so the caller's comparison fails as well.
  LONG Result() {
    const std::vector<DWORD> w = manager_.Words(kPrinter, kToolResultValue);
    EXPECT_EQ(w.size(), 1u);
    return w.empty() ? 0x7EADBEEF : static_cast<LONG>(w[0]);
  }
  // Built from the byte range and not from a C string, so the terminating NUL stays part of the
  // result and an empty answer shows as one NUL.
  std::string Answer() {
    const std::vector<BYTE> b = manager_.Value(kPrinter, kToolAnswerValue);
    return std::string(b.begin(), b.end());
  }
  // Forgets what the tool's side holds, as a new request of the tool.
  void ClearToolValues() {
    // "TKValue" is both the block of "Trovekit:" and the place of its answer, so this removes the
    // request too: SetBlock has to come after it.
    manager_.Remove(kPrinter, kToolResultValue);
    manager_.Remove(kPrinter, kToolAnswerValue);
  }
  // Counts the recorded calls that begin with "WritePort", since the fixture was set up or the
  // last ClearRecords. Zero shows that a command stayed away from the port monitor.
  size_t PortMonitorWrites() {
    size_t n = 0;
    for (const std::string& call : ports_.Calls()) n += call.rfind("WritePort", 0) == 0;
    return n;
  }

  FakeQstatmgr manager_{sys_};
  HANDLE h_ = nullptr;
  PrinterNode* node_ = nullptr;
  DWORD returned_ = 0;
  DWORD error_ = 0;
};

// ----------------------------------------------------------------- USB port

class UsbToolTest : public ToolTest {
 protected:
  void SetUp() override {
    Register(u"USB001");
    std::string error;
    // The simulator has to run before its port number is read for AddDevicePort, and the device ID
    // has to be set before the port is opened on it.
    ASSERT_TRUE(device_.Start(&error)) << error;
    device_.SetPjlAnswers(true);
    ports_.AddDevicePort(u"USB001", "127.0.0.1", device_.port());
    ports_.SetDeviceId(u"USB001", StatusBlockBuilder().DeviceId());
    OpenWithNode(u"USB001");
  }
  // TearDown closes the port before the fixture's members are destroyed, so the simulated device
  // outlives the monitor's use of it.
  kphost::DeviceSimulator device_;
};

// The whole way through the port monitor: the block is fetched, the device polled, a document
// opened, the back channel drained, the block written and the answer read. Five reads 300 ms apart
// make four pauses, 1,200 ms in all.
TEST_F(UsbToolTest, CommandWithAnswerStoresTheDevicesReply) {
  SetBlock(kToolAnswerValue, kInfoId);
  device_.QueueReply("@PJL USTATUS DEVICE\r\nCODE=10001\r\n\f");  // an old reply waits in the back channel
  EXPECT_EQ(Ask(u"Trovekit:"), kToolDone);
  // This error is the normal end of a command whose 4-byte code fitted, not a failure of the
  // command.
  EXPECT_EQ(error_, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(returned_, 4u);
  EXPECT_EQ(Answer(), WithNul(kInfoIdReply));  // the old reply was drained first
  EXPECT_EQ(Result(), kToolDone);
  EXPECT_EQ(device_.Received(), kInfoId);
  // The mark stays set after the command is over; FindToolPrinter clears it when the next command
  // begins.
  EXPECT_TRUE(port()->tool.replyAwaited);
  EXPECT_FALSE(port()->state.Has(kPortDocOpen));  // the document opened for it is closed again
}

TEST_F(UsbToolTest, BlockTakenInPiecesIsFlushedWhole) {
  // 50 bytes (9 + 14 + 18 + 9), well above the limit of 7 set below, so the first write leaves
  // output pending and WriteBlock has to flush the rest.
  const std::string block = kUel + "@PJL INFO ID\r\n@PJL INFO STATUS\r\n" + kUel;
  SetBlock(kToolAnswerValue, block);
  ports_.LimitWrite(u"USB001", 7);
  EXPECT_EQ(Ask(u"Trovekit:"), kToolDone);
  // Zero alone would not prove delivery, because WriteBlock also empties the pending output when
  // it gives up. The result code and the device's bytes settle it.
  EXPECT_EQ(port()->job.output.length, 0u);
  // The bytes cross a loopback connection to the simulator, so their arrival is awaited before
  // they are compared.
  ASSERT_TRUE(device_.WaitForBytes(block.size(), std::chrono::seconds(5)));
  EXPECT_EQ(device_.Received(), block);
  EXPECT_GT(PortMonitorWrites(), 1u);
}

TEST_F(UsbToolTest, AnAnswerTheManagerRefusesIsTheResult) {
  SetBlock(kToolAnswerValue, kInfoId);
  // Refuses only the answer, so "RWResult" can still be stored. Report returns the refusal because
  // the command's own code is 0; a code other than 0 would win over it.
  manager_.RefuseUpdate(kPrinter, kToolAnswerValue);
  // The command itself succeeded; the tool learns that its answer was lost.
  EXPECT_EQ(Ask(u"Trovekit:"), -1);
  EXPECT_EQ(Result(), kToolDone);
}

TEST_F(UsbToolTest, CommandWithoutAnswerOnlySends) {
  SetBlock(kToolBlockNoAnswerValue, kUel + "@PJL SET COPIES=2\r\n" + kUel);
  EXPECT_EQ(Ask(u"Trovekit2:"), kToolDone);
  EXPECT_EQ(Result(), kToolDone);
  // Report leaves "TKValue" alone when no answer is wanted: not even the single NUL of an empty
  // answer is stored.
  EXPECT_FALSE(manager_.HasValue(kPrinter, kToolAnswerValue));
  EXPECT_EQ(device_.Received(), kUel + "@PJL SET COPIES=2\r\n" + kUel);
}

// Each row arranges one obstacle and expects the command to stop before a document is opened or a
// byte is written. `stored` is false where no node is found: the handler then returns before
// Report.
TEST_F(UsbToolTest, CommandsThatCannotRun) {
  // Inside this test the enumerator kJobActive hides the job state flag of the same name, which is
  // why the flag is written as jobmon::kJobActive below.
  enum Arrange { kNothing, kJobListed, kJobActive, kSessionOpen, kNoBlock, kSilent, kOtherModel, kJobBit, kSmallOut };
  struct Case {
    const char* what;
    std::u16string command, printer;
    Arrange arrange;
    LONG result;
    bool stored;  // RWResult written
    DWORD size = 4;
  };
  const Case cases[] = {
      {"a printer not on the port", u"Trovekit:", u"Printer Z", kNothing, kToolNoSuchPrinter, false},
      {"no printer name", u"Trovekit:", u"", kNothing, kToolNoSuchPrinter, false},
      {"a job still printing", u"Trovekit:", kPrinter, kJobListed, kToolNoSuchPrinter, true},
      {"a job still printing, without answer", u"Trovekit2:", kPrinter, kJobListed, kToolNoSuchPrinter, true},
      {"a job active", u"Trovekit:", kPrinter, kJobActive, kToolBusy, true},
      {"a session open", u"Trovekit:", kPrinter, kSessionOpen, kToolBusy, true},
      {"no block", u"Trovekit:", kPrinter, kNoBlock, kToolNoSuchPrinter, true},
      {"a silent device", u"Trovekit:", kPrinter, kSilent, kToolDeviceSilent, true},
      {"another model", u"Trovekit:", kPrinter, kOtherModel, kToolOtherModel, true},
      {"the job bit", u"Trovekit:", kPrinter, kJobBit, kToolBusy, true},
      {"out too small", u"Trovekit:", kPrinter, kSmallOut, kPresetBufferTooSmall, true, 3},
      {"start while printing", u"TrovekitUstatusStart:", kPrinter, kJobListed, kToolBusy, true},
      {"start while a session is open", u"TrovekitUstatusStart:", kPrinter, kSessionOpen, kToolBusy, true},
      {"read without a session", u"TrovekitUstatusRead:", kPrinter, kNothing, kPresetNoSession, true},
      {"read while printing", u"TrovekitUstatusRead:", kPrinter, kJobListed, kToolBusy, true},
      {"end of another printer", u"TrovekitUstatusEnd:", u"Printer Z", kNothing, kToolNoSuchPrinter, false},
  };
  // Kept to restore the node after the row for another model, which inverts it. Mask 0x4, for
  // example, becomes all bits but that one, so a device whose model lies within the original mask
  // shares no bit with the node.
  const uint64_t mask = node_->modelMask;
  for (const Case& c : cases) {
    ClearToolValues();
    // All blocks are set again for every row, since a "Trovekit:" row that reaches Report
    // overwrites its own request with the answer.
    SetBlock(kToolAnswerValue, kInfoId);
    SetBlock(kToolBlockNoAnswerValue, kInfoId);
    SetBlock(kToolSessionValue, kInfoId);
    // Undoes the device ID of an earlier row. CheckDevice polls the ID again for each command that
    // gets that far, so a change takes effect without reopening the port.
    ports_.SetDeviceId(u"USB001", StatusBlockBuilder().DeviceId());
    switch (c.arrange) {
      case kJobListed: ASSERT_NE(AppendJobNode(*port(), 9), nullptr); break;
      case kJobActive: port()->job.state.Set(jobmon::kJobActive); break;
      case kSessionOpen: port()->tool.open = TRUE; break;
      case kNoBlock: manager_.Remove(kPrinter, kToolAnswerValue); break;
      case kSilent: ports_.SetDeviceId(u"USB001", ""); break;
      case kOtherModel: node_->modelMask = ~mask; break;
      case kJobBit: ports_.SetDeviceId(u"USB001", StatusBlockBuilder().U32(0, kBusyRawStatus).DeviceId()); break;
      default: break;
    }
    // Without the mark the dispatch would pass kPresetNoSession and ReadSession would not run, so
    // the check for listed jobs would not be reached.
    if (c.command == u"TrovekitUstatusRead:" && c.arrange == kJobListed) port()->tool.open = TRUE;
    ports_.ClearRecords();
    const LONG answer = Ask(c.command, c.printer, c.size);
    // Three bytes cannot hold the 32-bit code, so that row checks the last error here and finds
    // the code, 122, in "RWResult" below.
    if (c.size >= 4) {
      EXPECT_EQ(answer, c.result) << c.what;
      EXPECT_EQ(error_, ERROR_INVALID_PARAMETER) << c.what;
    } else {
      EXPECT_EQ(error_, ERROR_INSUFFICIENT_BUFFER) << c.what;
    }
    // The size needed is reported even when the buffer was too small.
    EXPECT_EQ(returned_, 4u) << c.what;
    EXPECT_EQ(HasResult(), c.stored) << c.what;
    EXPECT_FALSE(manager_.HasValue(u"Printer Z", kToolResultValue)) << c.what;
    if (c.stored && HasResult()) {
      EXPECT_EQ(Result(), c.result) << c.what;
    }
    // A command that wants an answer and ran into its report gets an empty one.
    if (c.stored && c.command == u"Trovekit:") {
      // The request block was still in "TKValue", so a lone NUL shows that Report replaced it
      // although the device sent nothing.
      EXPECT_EQ(Answer(), std::string(1, '\0')) << c.what;
    }
    EXPECT_EQ(PortMonitorWrites(), 0u) << c.what;
    EXPECT_FALSE(port()->state.Has(kPortDocOpen)) << c.what;

    // Everything a row may have arranged on the port and node is undone, whether or not this row
    // did it; otherwise a leftover job or mark would decide the next row's result.
    FreeJobList(*port());
    port()->job.state.Clear(jobmon::kJobActive);
    port()->tool.open = FALSE;
    node_->modelMask = mask;
  }
  EXPECT_TRUE(device_.Received().empty());
}

TEST_F(UsbToolTest, PortLockThatIsNotHadLeavesTheDeviceAlone) {
  SetBlock(kToolAnswerValue, kInfoId);
  // Drops the calls recorded while the port was being opened, so that the empty list below speaks
  // of this command alone.
  ports_.ClearRecords();
  const DWORD before = GetTickCount();
  {
    LockHolder holder(*port());
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(Ask(u"Trovekit:"), kToolBusy);
  }
  // The unsigned difference stays right when the tick count wraps. The wait is the full
  // kPortLockWaitMs, 30,000 ms, spent on the virtual clock.
  EXPECT_GE(GetTickCount() - before, kPortLockWaitMs);
  EXPECT_EQ(Result(), kToolBusy);
  // The lock is asked for before CheckDevice, so not even the device ID is polled. The block has
  // been fetched by then, but that concerns the status manager only.
  EXPECT_TRUE(ports_.Calls().empty());
  EXPECT_TRUE(device_.Received().empty());
}

// Both failures give 1 by different ways: WriteBlock returns false, or ReadAnswer does and sets
// the length to 0, so bytes of an earlier read are not reported as an answer.
TEST_F(UsbToolTest, FailedWritesAndReadsReportOne) {
  struct Case {
    const char* what;
    bool failWrite, failRead;
  };
  const Case cases[] = {{"the write fails", true, false}, {"the answer cannot be read", false, true}};
  for (const Case& c : cases) {
    ClearToolValues();
    SetBlock(kToolAnswerValue, kInfoId);
    if (c.failWrite) ports_.FailWrite(u"USB001", ERROR_TIMEOUT);
    if (c.failRead) ports_.FailRead(u"USB001", ERROR_TIMEOUT);
    EXPECT_EQ(Ask(u"Trovekit:"), kToolIoFailed) << c.what;
    EXPECT_EQ(Result(), kToolIoFailed) << c.what;
    EXPECT_EQ(Answer(), std::string(1, '\0')) << c.what;
    EXPECT_EQ(port()->job.output.length, 0u) << c.what;
    EXPECT_FALSE(port()->state.Has(kPortDocOpen)) << c.what;
    // Error 0 takes the arranged failure away again, so the next case meets only its own.
    ports_.FailWrite(u"USB001", 0);
    ports_.FailRead(u"USB001", 0);
  }
}

TEST_F(UsbToolTest, SessionThroughThePortMonitor) {
  // A document stays open at the port monitor for the whole session, so
  // that the device's connection (its back channel) lasts from one step to
  // the next as a USB back channel does.
  ASSERT_TRUE(PortStartStatusDoc(*port()));
  // With the mark set, OpenDocument returns at once and does not count the document as opened by
  // the command, so CloseDocument leaves it open after each step.
  port()->state.Set(kPortDocOpen);
  device_.QueueReply("@PJL USTATUS DEVICE\r\nCODE=10001\r\n\f");
  EXPECT_EQ(Ask(u"TrovekitUstatusStart:"), kToolDone);
  EXPECT_TRUE(port()->tool.open);
  EXPECT_EQ(Result(), kToolDone);
  // StartSession only drains the back channel on such a port; the session consists of the open
  // mark that the dispatch sets.
  EXPECT_EQ(port()->tool.client, nullptr);  // no TCP session on this port

  // A step sends its block; the answer waits for "GetResponse".
  SetBlock(kToolSessionValue, kInfoId);
  EXPECT_EQ(Ask(u"TrovekitUstatusRead:"), kToolDone);
  // ReadTrovekitSession reports with an answer in either case. A step that sent its block has read
  // nothing, so the length is 0 and one NUL is stored.
  EXPECT_EQ(Answer(), std::string(1, '\0'));
  ASSERT_TRUE(device_.WaitForBytes(kInfoId.size(), std::chrono::seconds(5)));
  EXPECT_EQ(device_.Received(), kInfoId);
  // Compared by its first 11 characters, so the text counts as a request for the answer with or
  // without a NUL behind it; the TCP session test sends it with one.
  SetBlock(kToolSessionValue, kToolGetResponse);
  EXPECT_EQ(Ask(u"TrovekitUstatusRead:"), kToolDone);
  EXPECT_EQ(Answer(), WithNul(kInfoIdReply));  // not the reply drained at the start
  EXPECT_EQ(Result(), kToolDone);

  // The end is not sent to a printer whose publishing is off.
  ClearToolValues();
  // The end goes through SendValueToNode, which heeds this flag, whereas Report calls the
  // manager's entry directly and stores its result regardless.
  node_->flags |= kNodePublishOff;
  EXPECT_EQ(Ask(u"TrovekitUstatusEnd:"), kToolDone);
  EXPECT_FALSE(HasResult());
  EXPECT_FALSE(port()->tool.open);
  node_->flags &= ~kNodePublishOff;
  // The dispatch finds no open session and passes 87 as the preset: ReadSession does not run, yet
  // Report still stores the code.
  EXPECT_EQ(Ask(u"TrovekitUstatusRead:"), kPresetNoSession);
  EXPECT_EQ(Result(), kPresetNoSession);
  EXPECT_TRUE(port()->state.Has(kPortDocOpen));  // the steps left the document they found open
  ASSERT_TRUE(PortEndDoc(*port()));
  port()->state.Clear(kPortDocOpen);
}

// --------------------------------------------------- Standard TCP/IP port

class TcpToolTest : public ToolTest {
 protected:
  void SetUp() override {
    AddTcpIpPort(u"IP_127.0.0.1", u"127.0.0.1");
    Register(u"IP_127.0.0.1");
    ASSERT_TRUE(agent_.ok());
    ASSERT_TRUE(peer_.ok());
    // The version is set without naming a port, so it is not tied to this fixture. It is reset
    // here and in TearDown so that one test's outcome does not steer the next.
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    InstallBuiltDevQuery(sys_);
    // The first pair leads to the SNMP agent, the second to the raw printing peer; both take the
    // loopback ports that the fakes were given.
    UseDeviceServices({{agent_.port(), 300}, {peer_.port(), kReceiveTimeoutMs}});
    agent_.SetValue(DeviceIdOid(), AgentValue::Text(StatusBlockBuilder().DeviceId()));
    // Gives the port monitor a file as its end of the port, so that the port can be opened while
    // the commands are expected to go to the peer.
    ports_.AddFilePort(u"IP_127.0.0.1", sys_.Host(u"C:\\tcp.prn"));
    OpenWithNode(u"IP_127.0.0.1");
    // Without this kind the commands would go through the port monitor and the tests below would
    // examine the wrong path.
    ASSERT_TRUE(port()->endpoint.kind & kKindTcpIp);
  }
  void TearDown() override {
    // The port is closed first, so that the reset comes after its last use of the query library.
    ToolTest::TearDown();
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
  }
  // Ms of virtual time that `f` took.
  template <class F>
  uint64_t Elapsed(F f) {
    const uint64_t before = GetTickCount64();
    f();
    return GetTickCount64() - before;
  }

  FakeAgent agent_;
  FakeTcpPrinter peer_;
};

TEST_F(TcpToolTest, CommandGoesToTheRawPrintingPort) {
  struct Case {
    const char* what;
    FakeTcpPrinter::Script script;
    LONG result;
    std::string answer;
    uint64_t elapsed;
  };
  const Case cases[] = {
      {"a device that answers", {kInfoIdReply, kInfoId.size(), Then::Close}, kToolDone, WithNul(kInfoIdReply),
       kTcpRoundWaitMs},
      {"a device that closes without answering", {"", kInfoId.size(), Then::Close}, kToolIoFailed,
       std::string(1, '\0'), kTcpReceiveTries * kTcpRoundWaitMs},
      {"a device that keeps silent", {"", kInfoId.size(), Then::KeepOpen}, kToolIoFailed, std::string(1, '\0'),
       kTcpRoundWaitMs},
  };
  for (const Case& c : cases) {
    ClearToolValues();
    SetBlock(kToolAnswerValue, kInfoId);
    peer_.SetScript(c.script);
    // Sessions of earlier cases stay in the peer's list, so each case waits for one more than it
    // found: 0 to 1, then 1 to 2, then 2 to 3.
    const size_t closed = peer_.Sessions().size();
    LONG result = 0;
    // The receive tries of the exchange, a second apart (other timed waits
    // of the stand-in may add a little when the machine is slow).
    const uint64_t elapsed = Elapsed([&] { result = Ask(u"Trovekit:"); });
    EXPECT_GE(elapsed, c.elapsed) << c.what;
    EXPECT_LT(elapsed, c.elapsed + kTcpRoundWaitMs) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(Result(), c.result) << c.what;
    EXPECT_EQ(Answer(), c.answer) << c.what;
    // The peer learns of the close on its own side of the connection, so its record is awaited
    // before the last session is read.
    ASSERT_TRUE(peer_.WaitForClosed(closed + 1)) << c.what;
    EXPECT_EQ(peer_.Sessions().back(), kInfoId) << c.what;
  }
  EXPECT_EQ(PortMonitorWrites(), 0u);
}

TEST_F(TcpToolTest, CommandWithoutAnswerSendsAndCloses) {
  SetBlock(kToolBlockNoAnswerValue, kInfoId);
  // The peer keeps its end open, so the close awaited below has to come from the client:
  // SendOverTcp closes right after sending.
  peer_.SetScript({"", 0, Then::KeepOpen});
  EXPECT_EQ(Ask(u"Trovekit2:"), kToolDone);
  EXPECT_EQ(Result(), kToolDone);
  ASSERT_TRUE(peer_.WaitForClosed(1));
  EXPECT_EQ(peer_.Sessions(), std::vector<std::string>{kInfoId});
  EXPECT_FALSE(manager_.HasValue(kPrinter, kToolAnswerValue));

  // No device listening: the connection fails.
  ChangeDeviceServices(*port(), {{agent_.port(), 300}, {1, kReceiveTimeoutMs}});  // no device listens there
  // The block needs no second SetBlock: "Trovekit2:" stores no answer, so "TKValue2" still holds
  // it.
  EXPECT_EQ(Ask(u"Trovekit2:"), kToolIoFailed);
  EXPECT_EQ(Result(), kToolIoFailed);
}

TEST_F(TcpToolTest, SessionKeepsOneConnectionFromStartToEnd) {
  const std::string step = kUel + "@PJL INFO STATUS\r\n" + kUel;
  const std::string reply = "@PJL INFO STATUS\r\nCODE=10001\r\n\f";
  peer_.SetScript({reply, step.size(), Then::KeepOpen});
  EXPECT_EQ(Ask(u"TrovekitUstatusStart:"), kToolDone);
  EXPECT_TRUE(port()->tool.open);
  // Stops the test if there is no client, since the next line dereferences it.
  ASSERT_NE(port()->tool.client, nullptr);
  EXPECT_TRUE(port()->tool.client->KeepsAlive());

  // While it is open, other commands and a second start are busy.
  SetBlock(kToolAnswerValue, kInfoId);
  EXPECT_EQ(Ask(u"Trovekit:"), kToolBusy);
  EXPECT_EQ(Ask(u"TrovekitUstatusStart:"), kToolBusy);
  EXPECT_TRUE(port()->tool.open);

  SetBlock(kToolSessionValue, step);
  EXPECT_EQ(Ask(u"TrovekitUstatusRead:"), kToolDone);
  EXPECT_EQ(Answer(), std::string(1, '\0'));
  // The reply has to be on its way before it is asked for, because a receive that gets no byte
  // counts as a failure.
  ASSERT_TRUE(peer_.WaitForReplies(1));
  SetBlock(kToolSessionValue, std::string(kToolGetResponse) + std::string(1, '\0'));
  EXPECT_EQ(Ask(u"TrovekitUstatusRead:"), kToolDone);
  EXPECT_EQ(Answer(), WithNul(reply));
  // Nothing more came: no byte is a failed receive.
  EXPECT_EQ(Ask(u"TrovekitUstatusRead:"), kToolIoFailed);
  EXPECT_EQ(Answer(), std::string(1, '\0'));
  EXPECT_EQ(Result(), kToolIoFailed);

  EXPECT_EQ(Ask(u"TrovekitUstatusEnd:"), kToolDone);
  EXPECT_EQ(Result(), kToolDone);
  EXPECT_FALSE(port()->tool.open);
  // The handler frees the client and nulls the pointer under the port lock; the open mark is
  // cleared by the dispatch, so the two are checked apart.
  EXPECT_EQ(port()->tool.client, nullptr);
  ASSERT_TRUE(peer_.WaitForClosed(1));
  // One session in the peer's record proves that the start, the step and both receives shared a
  // single connection.
  ASSERT_EQ(peer_.Sessions().size(), 1u);
  // The step, then only the keep-alive commands of the receive rounds.
  const std::string seen = peer_.Sessions()[0];
  ASSERT_EQ(seen.substr(0, step.size()), step);
  const std::string keepAlive(kTcpKeepAliveCommand, kTcpKeepAliveLength);
  // Steps through the remainder one whole command at a time. A cut-off command at the end would
  // give a shorter piece and fail the comparison.
  for (size_t at = step.size(); at < seen.size(); at += keepAlive.size())
    EXPECT_EQ(seen.substr(at, keepAlive.size()), keepAlive) << at;
  EXPECT_EQ(PortMonitorWrites(), 0u);
}

TEST_F(TcpToolTest, StartFormsChooseKeepAliveAndAFailedConnectionOpensNothing) {
  struct Case {
    std::u16string command;
    BOOL keepAlive;
  };
  const Case cases[] = {{u"TrovekitUstatusStart:", TRUE},
                        {u"TrovekitUstatusStart_MachineCheck:", TRUE},
                        {u"TrovekitUstatusStart_Send:", FALSE}};
  peer_.SetScript({"", 0, Then::KeepOpen});
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(c.command), kToolDone);
    ASSERT_NE(port()->tool.client, nullptr);
    EXPECT_EQ(port()->tool.client->KeepsAlive(), c.keepAlive);
    // Ends the session before the next form is tried, since a start is refused as busy while the
    // mark is set.
    EXPECT_EQ(Ask(u"TrovekitUstatusEnd:"), kToolDone);
  }
  ChangeDeviceServices(*port(), {{agent_.port(), 300}, {1, kReceiveTimeoutMs}});  // no device listens there
  EXPECT_EQ(Ask(u"TrovekitUstatusStart:"), kToolIoFailed);
  EXPECT_FALSE(port()->tool.open);
  // StartSession closes the client that could not connect and stores a pointer in the port only
  // after success, so nothing is left to end.
  EXPECT_EQ(port()->tool.client, nullptr);
  EXPECT_EQ(Result(), kToolIoFailed);
}

TEST_F(TcpToolTest, StartWhilePrintingIsBusy) {
  ASSERT_NE(AppendJobNode(*port(), 9), nullptr);
  EXPECT_EQ(Ask(u"TrovekitUstatusStart:"), kToolBusy);
  EXPECT_EQ(Result(), kToolBusy);
  EXPECT_FALSE(port()->tool.open);
  // A listed job is noticed before the port lock and the device poll, so no connection is
  // attempted.
  EXPECT_EQ(peer_.Connections(), 0u);
  FreeJobList(*port());
}

}  // namespace
}  // namespace jobmon::testing
