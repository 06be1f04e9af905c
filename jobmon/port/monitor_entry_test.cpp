/*
 * Exercises the monitor's entry points, and the port reads, writes and locks beneath them, against
 * a port monitor that records its calls and writes its output to files. A test usually adds a
 * port, opens it through the fixture, makes it fail or holds its lock, and then compares the
 * recorded calls, documents and time-outs, the port context or the output file. Waits pass on a
 * virtual clock, so their length is measured with GetTickCount and checked as a lower bound.
 * Records are cleared after the open where a test compares the full list of calls.
 */
#include "jobmon/port/monitor_entry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>

#include "compat/kernel.h"
#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/winsock.h"
#include "compat/timeapi.h"
#include "compat/winsock.h"
#include "host/standin/spooler_host.h"
#include "jobmon/port/job_path.h"
#include "jobmon/port/port_io.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/status/job_list.h"
#include "jobmon/testing/devquery_helpers.h"
#include "jobmon/testing/port_fixture.h"

namespace jobmon {
namespace {

using testing::LockHolder;
using testing::PortTest;

TEST(MonitorTableTest, HasEightEntriesInThePlatformsPlaces) {
  const MONITOR2& t = MonitorTable();
  // With 8-byte pointers this is the size field padded to 8 bytes plus 19 entries of 8 bytes, 8 +
  // 152 = 160: the eight filled entries and the eleven that must be null.
  EXPECT_EQ(t.cbSize, 160u);
  EXPECT_NE(t.pfnOpenPortEx, nullptr);
  EXPECT_NE(t.pfnStartDocPort, nullptr);
  EXPECT_NE(t.pfnWritePort, nullptr);
  EXPECT_NE(t.pfnReadPort, nullptr);
  EXPECT_NE(t.pfnEndDocPort, nullptr);
  EXPECT_NE(t.pfnClosePort, nullptr);
  EXPECT_NE(t.pfnGetPrinterDataFromPort, nullptr);
  EXPECT_NE(t.pfnShutdown, nullptr);
  const void* unused[] = {
      reinterpret_cast<const void*>(t.pfnEnumPorts),      reinterpret_cast<const void*>(t.pfnOpenPort),
      reinterpret_cast<const void*>(t.pfnAddPort),        reinterpret_cast<const void*>(t.pfnAddPortEx),
      reinterpret_cast<const void*>(t.pfnConfigurePort),  reinterpret_cast<const void*>(t.pfnDeletePort),
      reinterpret_cast<const void*>(t.pfnSetPortTimeOuts), reinterpret_cast<const void*>(t.pfnXcvOpenPort),
      reinterpret_cast<const void*>(t.pfnXcvDataPort),    reinterpret_cast<const void*>(t.pfnXcvClosePort),
      reinterpret_cast<const void*>(t.pfnSendRecvBidiDataFromPort)};
  for (const void* p : unused) EXPECT_EQ(p, nullptr);
}

TEST_F(PortTest, InitializeRefusesMissingFields) {
  MONITORINIT bad = init_;
  HANDLE h = nullptr;
  for (int field = 0; field < 4; ++field) {
    // Starts again from the good block, so that each round lacks exactly one thing; round 3 passes
    // no block at all.
    bad = init_;
    if (field == 0) bad.hSpooler = nullptr;
    if (field == 1) bad.hckRegistry = nullptr;
    if (field == 2) bad.pMonitorReg = nullptr;
    // Cleared so that an error left by the round before cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(InitializeMonitor(field == 3 ? nullptr : &bad, &h), nullptr) << field;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << field;
  }
  // The fixture initialised the monitor with the complete block, which shows that the refusals
  // above come from the missing fields alone.
  ASSERT_NE(table_, nullptr);
  EXPECT_EQ(MonitorInitOf(monitor_), &init_);
}

// The SNMP port and time-out, the raw printing port and its receive time-out.
std::tuple<USHORT, LONG, USHORT, DWORD> Fields(const DeviceServices& s) {
  return {s.snmp.port, s.snmp.timeoutMs, s.raw.port, s.raw.receiveTimeoutMs};
}

// A port reaches its device where the monitor handle it was opened through
// says; the spooler's handle (and a null one) give the devices' own
// services: SNMP on UDP 161 with 3,000 ms a try, raw printing on TCP 9100
// with a receive time-out of 10,000 ms.
TEST_F(PortTest, PortsReachTheDeviceServicesOfTheirMonitorHandle) {
  const std::tuple<USHORT, LONG, USHORT, DWORD> devicesOwn{161, 3000, 9100, 10000};
  testing::InstallBuiltDevQuery(sys_);
  AddTcpIpPort(u"IP_127.0.0.1", u"127.0.0.1");
  ports_.AddFilePort(u"IP_127.0.0.1", sys_.Host(u"C:\\tcp.prn"));
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt1.prn"));
  ports_.AddFilePort(u"LPT2:", sys_.Host(u"C:\\lpt2.prn"));
  HANDLE plain = Open(u"LPT1:");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Fields(Ctx(plain).endpoint.services), devicesOwn);

  // Changes the services for ports opened from here on. The values differ from the devices' own in
  // all four fields, so a mix-up of any two would show.
  UseDeviceServices({{40161, 250}, {40100, 400}});
  HANDLE tcp = Open(u"IP_127.0.0.1");
  ASSERT_NE(tcp, nullptr);
  EXPECT_EQ(Fields(Ctx(tcp).endpoint.services), std::make_tuple(USHORT{40161}, LONG{250}, USHORT{40100}, DWORD{400}));
  ASSERT_NE(Ctx(tcp).endpoint.devQuery, nullptr);
  // The query client must carry the SNMP pair of the handle, 40161 and 250, and not the defaults;
  // otherwise the port would ask the wrong service.
  EXPECT_EQ(Ctx(tcp).endpoint.devQuery->service.port, 40161);
  EXPECT_EQ(Ctx(tcp).endpoint.devQuery->service.timeoutMs, 250);
  // OpenPortEx copies the services into the context, so a port that is already open keeps those it
  // started with.
  EXPECT_EQ(Fields(Ctx(plain).endpoint.services), devicesOwn);  // opened before

  std::u16string name = u"LPT2:", printer = u"Printer A";
  HANDLE unbound = nullptr;
  // With a null monitor handle OpenPortEx assigns no services, and the context keeps the values it
  // was created with.
  ASSERT_TRUE(OpenPortEx(nullptr, ports_.handle(), name.data(), printer.data(), &unbound, ports_.table()));
  EXPECT_EQ(Fields(Ctx(unbound).endpoint.services), devicesOwn);
  EXPECT_TRUE(ClosePort(unbound));
}

// The two masks differ in one bit, 0x1000, which is set from version 5.1 on. The version tests
// compare with 5.1 for XP and 6.0 for Vista, so 5.1 already has the wider mask but is not yet
// Vista.
TEST_F(PortTest, JobStatusMaskFollowsTheWindowsVersion) {
  SetWindowsVersion(5, 0);
  EXPECT_EQ(Monitor().jobStatusMask, 0x195u);
  EXPECT_FALSE(IsXpOrLater());
  SetWindowsVersion(5, 1);
  EXPECT_EQ(Monitor().jobStatusMask, 0x1195u);
  EXPECT_FALSE(IsVistaOrLater());
  SetWindowsVersion(6, 0);
  EXPECT_TRUE(IsVistaOrLater());
}

TEST_F(PortTest, OpenRefusesTheNExxPort) {
  // The port exists at the port monitor, so only the check of the name can refuse it; the empty
  // call list shows that the port monitor was not even asked.
  ports_.AddFilePort(u"NExx:", sys_.Host(u"C:\\out.prn"));
  EXPECT_EQ(Open(u"NExx:"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINT_MONITOR);
  EXPECT_TRUE(ports_.Calls().empty());
}

TEST_F(PortTest, SecondOpenIsBusyUntilTheFirstIsClosed) {
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt1.prn"));
  HANDLE first = Open(u"LPT1:");
  ASSERT_NE(first, nullptr);
  // Lower case on purpose: port names are compared without regard to case, so this is the same
  // port.
  EXPECT_EQ(Open(u"lpt1:"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  Close(first);
  // The port monitor's handle must be closed too, not just the context freed, or the port below
  // would stay open.
  EXPECT_EQ(ports_.OpenPorts(), 0u);
  HANDLE again = Open(u"LPT1:");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Ctx(again).signature, kPortContextSignature);
  EXPECT_EQ(std::u16string(Ctx(again).endpoint.name), u"LPT1:");
}

TEST_F(PortTest, FailingPortMonitorOpenLeavesNoContext) {
  ports_.AddFilePort(u"LPT2:", sys_.Host(u"C:\\lpt2.prn"));
  ports_.FailOpen(u"LPT2:", ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(u"LPT2:"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // A context left in the list after the failed open would make each later open of this port
  // answer ERROR_BUSY.
  EXPECT_EQ(FindPortContext(u"LPT2:"), nullptr);
  ports_.FailOpen(u"LPT2:", 0);
  EXPECT_NE(Open(u"LPT2:"), nullptr);
}

TEST_F(PortTest, ClosePortOfAnUnknownHandleIsTrueAndChangesNothing) {
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt1.prn"));
  HANDLE h = Open(u"LPT1:");
  ASSERT_NE(h, nullptr);
  const auto calls = ports_.Calls();
  // A valid address that is no port context. ClosePort must find out from its list, without taking
  // the memory for a context.
  int notAPort = 0;
  EXPECT_TRUE(ClosePort(&notAPort));
  EXPECT_EQ(ports_.Calls(), calls);
  EXPECT_EQ(FindPortContext(u"LPT1:"), h);
  // Null is told apart from an unknown handle: it is refused with an error.
  EXPECT_FALSE(ClosePort(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PortTest, OpenSetsUpTheContext) {
  ports_.AddFilePort(u"USB001", sys_.Host(u"C:\\usb.prn"));
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt1.prn"));
  PortContext& usb = Ctx(Open(u"USB001", u"Printer A"));
  EXPECT_EQ(std::u16string(usb.printerName.get()), u"Printer A");
  EXPECT_TRUE(usb.device.state.Has(kDeviceRereadStatus));
  EXPECT_EQ(usb.job.output.lastOneByteWriteTick, 0xFFFFFFFFu);
  EXPECT_NE(usb.portLock, nullptr);
  EXPECT_NE(usb.closeEvent, nullptr);
  EXPECT_EQ(usb.monitor.table.pfnReadPort, ports_.table()->pfnReadPort);
  ASSERT_TRUE(usb.status.table);
  EXPECT_EQ(PrinterStatusWord(usb, 1), 2048u);  // bidirectional
  // An empty printer name is stored as null, not as an empty string, so code that uses the name
  // has only null to test for.
  PortContext& lpt = Ctx(Open(u"LPT1:", u""));
  EXPECT_EQ(lpt.printerName, nullptr);
  EXPECT_EQ(PrinterStatusWord(lpt, 1), 1024u);
  // Newest last in the list.
  EXPECT_EQ(Monitor().ports, &usb);
  EXPECT_EQ(usb.next, &lpt);
}

TEST_F(PortTest, ReadPortOpensAndClosesTheMonitorsOwnDocument) {
  ports_.AddFilePort(u"USB001", sys_.Host(u"C:\\usb.prn"));
  HANDLE h = Open(u"USB001");
  ports_.ClearRecords();
  BYTE buf[128];
  // Preset to a wrong count, so that the 0 below proves ReadPort wrote it even though nothing was
  // read.
  DWORD read = 99;
  ASSERT_TRUE(ReadPort(h, buf, sizeof buf, &read));
  EXPECT_EQ(read, 0u);
  const auto docs = ports_.Docs();
  ASSERT_EQ(docs.size(), 1u);
  // The monitor's own document belongs to no spooler job; the same value appears as 4294967295 in
  // the recorded call below.
  EXPECT_EQ(docs[0].jobId, 0xFFFFFFFFu);
  EXPECT_EQ(docs[0].level, 3u);
  EXPECT_EQ(docs[0].docName, u"VOZIRU Doc");
  EXPECT_TRUE(docs[0].datatypeNull);
  EXPECT_TRUE(docs[0].outputFileNull);
  EXPECT_EQ(docs[0].printer, u"Printer A");
  // The order matters: the time-outs are set once the document is open and before the first read.
  // With nothing to read, a single ReadPort makes two reads at the port monitor.
  const std::vector<std::string> expected = {"StartDocPort USB001 job=4294967295 level=3 doc=VOZIRU Doc",
                                             "SetPortTimeOuts USB001", "ReadPort USB001", "ReadPort USB001",
                                             "EndDocPort USB001"};
  EXPECT_EQ(ports_.Calls(), expected);
  EXPECT_FALSE(Ctx(h).state.Has(kPortDocOpen));
}

TEST_F(PortTest, UsbAndShortReadTimeouts) {
  ports_.AddFilePort(u"USB001", sys_.Host(u"C:\\usb.prn"));
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt.prn"));
  BYTE buf[16];
  DWORD read = 0;
  ASSERT_TRUE(ReadPort(Open(u"USB001"), buf, sizeof buf, &read));
  ASSERT_TRUE(ReadPort(Open(u"LPT1:"), buf, sizeof buf, &read));
  const auto usb = ports_.Timeouts(u"USB001");
  ASSERT_EQ(usb.size(), 1u);
  // Both maximum values together with a constant of 10 make a read return at once with what is
  // there, or wait up to 10 ms for a first byte.
  EXPECT_EQ(usb[0].ReadIntervalTimeout, 0xFFFFFFFFu);
  EXPECT_EQ(usb[0].ReadTotalTimeoutMultiplier, 0xFFFFFFFFu);
  EXPECT_EQ(usb[0].ReadTotalTimeoutConstant, 10u);
  EXPECT_EQ(usb[0].WriteTotalTimeoutMultiplier, 0u);
  // With a multiplier of 0 the size does not count: any write gets 0 * size + 10,000 ms.
  EXPECT_EQ(usb[0].WriteTotalTimeoutConstant, 10000u);
  const auto lpt = ports_.Timeouts(u"LPT1:");
  ASSERT_EQ(lpt.size(), 1u);
  // Here a read ends after a gap of 10 ms between bytes or after 0 * 16 + 100 = 100 ms in all.
  // Both write values are 0, which means writes have no time-out.
  EXPECT_EQ(lpt[0].ReadIntervalTimeout, 10u);
  EXPECT_EQ(lpt[0].ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(lpt[0].ReadTotalTimeoutConstant, 100u);
  EXPECT_EQ(lpt[0].WriteTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(lpt[0].WriteTotalTimeoutConstant, 0u);
}

TEST_F(PortTest, ReadPortWhoseDocumentCannotBeOpenedIsBusy) {
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt.prn"));
  HANDLE h = Open(u"LPT1:");
  ports_.FailStartDoc(u"LPT1:", ERROR_NOT_READY);
  BYTE buf[16];
  DWORD read = 0;
  EXPECT_FALSE(ReadPort(h, buf, sizeof buf, &read));
  // The port monitor's own ERROR_NOT_READY is not passed on: a document that cannot be opened is
  // reported as a busy port.
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  // The lock was given back: the next read goes through.
  ports_.FailStartDoc(u"LPT1:", 0);
  EXPECT_TRUE(ReadPort(h, buf, sizeof buf, &read));
  EXPECT_FALSE(ReadPort(nullptr, buf, sizeof buf, &read));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PortTest, LockWaitThatRunsOutFailsTheCall) {
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt.prn"));
  HANDLE h = Open(u"LPT1:");
  // Drops the record of the open, so that the empty call list at the end speaks for the two
  // refused calls only.
  ports_.ClearRecords();
  const DWORD before = GetTickCount();
  {
    LockHolder holder(Ctx(h));
    ASSERT_TRUE(holder.held());
    BYTE buf[16];
    DWORD read = 0;
    EXPECT_FALSE(ReadPort(h, buf, sizeof buf, &read));
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
    std::u16string printer = u"Printer A";
    // Refused while waiting for the lock, before any job state is set, as the checks after the
    // block show.
    EXPECT_FALSE(StartDocPort(h, printer.data(), 7, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
  }
  // Both waited their 30 seconds on the virtual clock and left the port alone.
  EXPECT_GE(GetTickCount() - before, 2 * kPortLockWaitMs);
  EXPECT_TRUE(ports_.Calls().empty());
  EXPECT_FALSE(Ctx(h).job.state.Has(kJobActive));
  EXPECT_FALSE(Ctx(h).state.Has(kPortDocOpen));
}

TEST_F(PortTest, LockWaitThatRunsOutDuringAJob) {
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt.prn"));
  HANDLE h = Open(u"LPT1:");
  std::u16string printer = u"Printer A";
  ASSERT_TRUE(StartDocPort(h, printer.data(), 7, 1, nullptr));
  ports_.ClearRecords();
  {
    LockHolder holder(Ctx(h));
    ASSERT_TRUE(holder.held());
    BYTE data[] = "abc";
    // The count and the last error both start with wrong values, so the zeros below must come from
    // WritePort itself.
    DWORD written = 5;
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_TRUE(WritePort(h, data, 3, &written));  // nothing written: offered again
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetLastError(), 0u);
    // Unlike WritePort, which has the spooler offer the data again, EndDocPort has to report the
    // failure, as a TRUE would mean the job is over.
    EXPECT_FALSE(EndDocPort(h));
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
  }
  EXPECT_TRUE(ports_.Calls().empty());
  EXPECT_TRUE(Ctx(h).state.Has(kPortDocOpen));  // the job goes on
  // The same bytes are offered again once the lock is free. The file must then hold them exactly
  // once.
  BYTE data[] = "abc";
  DWORD written = 0;
  EXPECT_TRUE(WritePort(h, data, 3, &written));
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(EndDocPort(h));
  EXPECT_EQ(compat::testing::ReadHostFile(sys_.Host(u"C:\\lpt.prn")), "abc");
}

TEST_F(PortTest, SecondStartDocWhileAJobIsActiveIsBusy) {
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt.prn"));
  HANDLE h = Open(u"LPT1:");
  std::u16string printer = u"Printer B";
  ASSERT_TRUE(StartDocPort(h, printer.data(), 1, 1, nullptr));
  // The printer named at StartDocPort replaces the one the port was opened for.
  EXPECT_EQ(std::u16string(Ctx(h).printerName.get()), u"Printer B");
  EXPECT_FALSE(StartDocPort(h, printer.data(), 2, 1, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  EXPECT_TRUE(EndDocPort(h));
  ports_.FailStartDoc(u"LPT1:", ERROR_NOT_READY);
  EXPECT_FALSE(StartDocPort(h, printer.data(), 3, 1, nullptr));
  // On a port that is not USB the port monitor's refusal is final: its own error is passed on and
  // no job is left active, so the port does not stay busy.
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  EXPECT_FALSE(Ctx(h).job.state.Has(kJobActive));
}

TEST_F(PortTest, CriticalSectionsAreReentrantAndCountTheirDepth) {
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt.prn"));
  PortContext& port = Ctx(Open(u"LPT1:"));
  EnterPortLock(&port);
  EnterPortLock(&port);
  // The same thread enters twice without blocking, and each enter needs its own leave: the depth
  // goes 0, 1, 2 and back to 0.
  EXPECT_EQ(port.sectionDepth, 2);
  LeavePortLock(&port);
  LeavePortLock(&port);
  EXPECT_EQ(port.sectionDepth, 0);
  // A null port selects the global lock, which counts its depth in the monitor state and not in a
  // port.
  EnterPortLock(nullptr);
  EnterPortLock(nullptr);
  EXPECT_EQ(Monitor().globalDepth, 2);
  LeavePortLock(nullptr);
  LeavePortLock(nullptr);
  EXPECT_EQ(Monitor().globalDepth, 0);
}

TEST_F(PortTest, ClosingWithJobsOwedTellsTheStatusTool) {
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt.prn"));
  HANDLE h = Open(u"LPT1:", u"Printer A");
  // Created before the close, since the monitor only opens an existing event. It is a manual-reset
  // event, so the signal is still there when the test looks after Close.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"Global\\LMCLOSE:Printer A");
  ASSERT_NE(event, nullptr);
  // Puts a job in the list by hand, so that one is owed its end without any document having run.
  // release() hands the node over to the port, and closing the port has to dispose of it.
  Ctx(h).jobHead = Ctx(h).jobTail = MakeHeapObject<JobNode>().release();
  const DWORD before = GetTickCount();
  Close(h);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  // The pause after the notification, 1,000 ms, and the settling time before the context is freed,
  // 300 ms, make at least 1,300 ms.
  EXPECT_GE(GetTickCount() - before, 1000u + 300u);
  CloseHandle(event);
}

TEST_F(PortTest, NetworkConnectionsNeverTakeThePortLock) {
  ports_.AddFilePort(u"\\\\srv\\share", sys_.Host(u"C:\\share.prn"));
  HANDLE h = Open(u"\\\\srv\\share");
  ASSERT_NE(h, nullptr);
  // On another kind of port this would make the read wait 30 seconds and fail with ERROR_BUSY;
  // here the read must go through while the lock is held.
  LockHolder holder(Ctx(h));
  BYTE buf[16];
  DWORD read = 0;
  EXPECT_TRUE(ReadPort(h, buf, sizeof buf, &read));
}

TEST_F(PortTest, ReadDuringAJobUsesTheJobsDocument) {
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt.prn"));
  HANDLE h = Open(u"LPT1:");
  std::u16string printer = u"Printer A", doc = u"report.txt", type = u"RAW";
  DOC_INFO_1W info{doc.data(), nullptr, type.data()};
  ASSERT_TRUE(StartDocPort(h, printer.data(), 12, 1, reinterpret_cast<LPBYTE>(&info)));
  BYTE data[] = "hello";
  DWORD written = 0;
  ASSERT_TRUE(WritePort(h, data, 5, &written));
  EXPECT_EQ(written, 5u);
  DWORD read = 0;
  BYTE buf[16];
  // Made between the write and the end of the job, while the job's document is open, so the read
  // takes neither the port lock nor a document of its own.
  ASSERT_TRUE(ReadPort(h, buf, sizeof buf, &read));
  ASSERT_TRUE(EndDocPort(h));
  const auto docs = ports_.Docs();
  // A second entry would mean that the read had opened the monitor's own document in the middle of
  // the job.
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].jobId, 12u);
  EXPECT_EQ(docs[0].docName, u"report.txt");
  EXPECT_EQ(compat::testing::ReadHostFile(sys_.Host(u"C:\\lpt.prn")), "hello");
  EXPECT_FALSE(Ctx(h).state.Has(kPortDocOpen));
  EXPECT_FALSE(Ctx(h).job.state.Has(kJobActive));
}

TEST_F(PortTest, UsbGenFailureWithNoBytesIsAnEmptyRead) {
  ports_.AddFilePort(u"USB001", sys_.Host(u"C:\\usb.prn"));
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt.prn"));
  HANDLE usb = Open(u"USB001");
  HANDLE lpt = Open(u"LPT1:");
  ports_.FailRead(u"USB001", ERROR_GEN_FAILURE);
  ports_.FailRead(u"LPT1:", ERROR_GEN_FAILURE);
  BYTE buf[200];
  DWORD read = 7;
  // On USB a general failure that brings no bytes counts as an empty read. The same failure on the
  // LPT port below is passed on.
  EXPECT_TRUE(ReadPort(usb, buf, sizeof buf, &read));
  EXPECT_EQ(read, 0u);
  EXPECT_FALSE(ReadPort(lpt, buf, sizeof buf, &read));
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
  // The exception for USB depends on the Windows version: under 5.0 the same read fails.
  SetWindowsVersion(5, 0);
  EXPECT_FALSE(ReadPort(usb, buf, sizeof buf, &read));
}

TEST_F(PortTest, ReadMyPortModeRules) {
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt.prn"));
  PortContext& port = Ctx(Open(u"LPT1:"));
  // A value that is missing or 0 keeps the mode the port has, except that mode 0 becomes 1; any
  // other value replaces it. So a stored 0 leaves 3 at 3 but turns 0 into 1, and a stored 6 turns
  // 1 into 6.
  struct Case {
    bool keyExists;
    std::optional<DWORD> value;
    DWORD before;
    DWORD after;
  } cases[] = {
      {false, std::nullopt, 0, 1}, {false, std::nullopt, 2, 2}, {true, std::nullopt, 0, 1},
      {true, 0u, 0, 1},            {true, 0u, 3, 3},            {true, 2u, 0, 2},
      {true, 6u, 1, 6},
  };
  const std::u16string key = u"SOFTWARE\\Kesto Palvane\\Quietwatch-AP\\Printers";
  kphost::SpoolerHost host(*sys_);
  for (const Case& c : cases) {
    // Deleted in each round, so that a value written for an earlier case cannot reach the next
    // one.
    sys_->registry().DeleteKey(HKEY_LOCAL_MACHINE, key);
    if (c.keyExists) sys_->registry().CreateKey(HKEY_LOCAL_MACHINE, key);
    if (c.value) {
      ASSERT_TRUE(host.SetMyPortMode(*c.value));
    }
    port.device.portMode = c.before;
    ReadMyPortMode(port);
    // The 99 in the message stands for a case without a stored value.
    EXPECT_EQ(port.device.portMode, c.after) << c.keyExists << " " << c.value.value_or(99) << " " << c.before;
  }
}

TEST_F(PortTest, MemoryFlowWritesNothingWhileTheDeviceLacksBlocks) {
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt.prn"));
  HANDLE h = Open(u"LPT1:");
  std::u16string printer = u"Printer A";
  DOC_INFO_1W info{printer.data(), nullptr, nullptr};
  ASSERT_TRUE(StartDocPort(h, printer.data(), 3, 1, reinterpret_cast<LPBYTE>(&info)));
  PortContext& port = Ctx(h);
  // Set by hand in place of a device's report: blocks of 1 KB, of which 3 are free. The 100 bytes
  // would fit in them, yet the write is held back, because the flow control keeps a reserve.
  port.device.portMode = kPortModeMemoryFlow;
  port.device.blockSizeKb = 1;
  port.device.freeBytes = 3 * 1024;
  port.device.freeBlocks = 3;
  BYTE data[100] = {};
  DWORD written = 9;
  const DWORD before = GetTickCount();
  // TRUE with nothing written is no failure for the caller, which can offer the same data again;
  // writeFailed records that the device did not take it.
  EXPECT_TRUE(PortWrite(port, data, sizeof data, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(port.job.output.writeFailed);
  EXPECT_FALSE(port.device.takeData);
  EXPECT_GE(GetTickCount() - before, 300u);
  port.device.freeBytes = 8 * 1024;
  port.device.freeBlocks = 8;
  EXPECT_TRUE(PortWrite(port, data, sizeof data, &written));
  EXPECT_EQ(written, 100u);
  EXPECT_TRUE(port.device.takeData);
  // Bytes sent are taken off the known free memory at once: 8,192 - 100 = 8,092.
  EXPECT_EQ(port.device.freeBytes, 8u * 1024 - 100);
  ASSERT_TRUE(EndDocPort(h));
}

TEST_F(PortTest, UsbWriteFailureIsRecorded) {
  ports_.AddFilePort(u"USB001", sys_.Host(u"C:\\usb.prn"));
  HANDLE h = Open(u"USB001");
  std::u16string printer = u"Printer A";
  ASSERT_TRUE(StartDocPort(h, printer.data(), 3, 1, nullptr));
  ports_.FailWrite(u"USB001", ERROR_TIMEOUT);
  BYTE data[4] = {};
  DWORD written = 0;
  SetLastError(0);
  // This job runs on the plain path, where a failed write is passed on as FALSE; a job on the
  // bidirectional path would get TRUE with nothing written for a busy device.
  EXPECT_FALSE(WritePort(h, data, 4, &written));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_TRUE(Ctx(h).job.output.writeFailed);
  // Kept in the context as well, because the thread's last error may be overwritten by the next
  // call.
  EXPECT_EQ(Ctx(h).job.output.lastWriteError, ERROR_TIMEOUT);
  // A failed write must not keep the job from being closed.
  EXPECT_TRUE(EndDocPort(h));
}

TEST_F(PortTest, ComPortsSettleAroundTheirDocuments) {
  ports_.AddFilePort(u"COM3", sys_.Host(u"C:\\com.prn"));
  HANDLE h = Open(u"COM3");
  BYTE buf[8];
  DWORD read = 0;
  const DWORD before = GetTickCount();
  ASSERT_TRUE(ReadPort(h, buf, sizeof buf, &read));
  EXPECT_GE(GetTickCount() - before, 200u);  // 100 ms before StartDocPort and after EndDocPort
}

TEST_F(PortTest, SocketLibraryIsHeldWhilePortsAreOpen) {
  ports_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt.prn"));
  ports_.AddFilePort(u"LPT2:", sys_.Host(u"C:\\lpt2.prn"));
  // Counted from here, so that sockets started elsewhere in the process do not disturb the checks.
  const int before = compat::WinsockStartupCount();
  HANDLE a = Open(u"LPT1:");
  EXPECT_EQ(compat::WinsockStartupCount(), before + 1);
  HANDLE b = Open(u"LPT2:");
  EXPECT_EQ(compat::WinsockStartupCount(), before + 1);
  // Closes the port that started Winsock while the other is still open: the count must hold until
  // the last port goes, whichever that is.
  Close(a);
  EXPECT_EQ(compat::WinsockStartupCount(), before + 1);
  Close(b);
  EXPECT_EQ(compat::WinsockStartupCount(), before);
}

}  // namespace
}  // namespace jobmon
