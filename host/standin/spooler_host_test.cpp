/*
 * Runs the built monitor library inside a simulated spooler and checks it from the outside. Before
 * each test the fixture installs and loads the library and starts the device simulator. The tests
 * then open ports through the host and call the entries of the monitor's function table directly.
 * What happened is read back from the other end: the sessions the device received, the documents
 * and timeouts the port monitor recorded, or the system's registry.
 */
#include "host/standin/spooler_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/test_system.h"
#include "host/standin/device_sim.h"

namespace kphost {
namespace {

using namespace std::chrono_literals;

// The monitor as the spooler loads it: the built library, installed in the
// test system's driver directory and loaded from there.
class MonitorHostTest : public ::testing::Test {
 protected:
  // A fatal assertion here makes the framework skip the test body, so the tests may use the
  // monitor table without checking that loading worked.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host_.InstallMonitor(KP_JOBMON_PATH, &error)) << error;
    ASSERT_TRUE(host_.LoadMonitor(&error)) << error;
    ASSERT_TRUE(device_.Start(&error)) << error;
  }

  // Declared first because host_ is built from it. Members are destroyed in reverse order, so the
  // device goes first, then the host, then the system it refers to.
  compat::testing::TestSystem sys_;
  SpoolerHost host_{*sys_};
  DeviceSimulator device_;
};

TEST_F(MonitorHostTest, TableHasTheEightEntriesOfALanguageMonitor) {
  const MONITOR2* t = host_.monitor();
  ASSERT_NE(t, nullptr);
  // The eight entries and eleven empty ones checked below are 19 pointers. With cbSize and its
  // padding that makes 8 + 19 * 8 = 160 bytes, so the number holds for 8-byte pointers.
  EXPECT_EQ(t->cbSize, 160u);
  EXPECT_NE(host_.monitorHandle(), nullptr);
  const bool set[] = {t->pfnOpenPortEx != nullptr,  t->pfnStartDocPort != nullptr, t->pfnWritePort != nullptr,
                      t->pfnReadPort != nullptr,    t->pfnEndDocPort != nullptr,   t->pfnClosePort != nullptr,
                      t->pfnGetPrinterDataFromPort != nullptr, t->pfnShutdown != nullptr};
  for (bool b : set) EXPECT_TRUE(b);
  const bool unset[] = {t->pfnEnumPorts == nullptr,     t->pfnOpenPort == nullptr,      t->pfnAddPort == nullptr,
                        t->pfnAddPortEx == nullptr,     t->pfnConfigurePort == nullptr, t->pfnDeletePort == nullptr,
                        t->pfnSetPortTimeOuts == nullptr, t->pfnXcvOpenPort == nullptr, t->pfnXcvDataPort == nullptr,
                        t->pfnXcvClosePort == nullptr,  t->pfnSendRecvBidiDataFromPort == nullptr};
  for (bool b : unset) EXPECT_TRUE(b);
}

TEST_F(MonitorHostTest, InitializeRefusesNullFields) {
  // A copy, so that blanking a field leaves the host's own structure intact. It is copied afresh
  // before each case so that exactly one field is null at a time.
  MONITORINIT init = host_.init();
  HANDLE h = nullptr;
  init.pMonitorReg = nullptr;
  // Cleared so that the code read after the first call cannot be left over from the fixture's
  // setup.
  SetLastError(0);
  EXPECT_EQ(host_.initializeEntry()(&init, &h), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  init = host_.init();
  init.hckRegistry = nullptr;
  EXPECT_EQ(host_.initializeEntry()(&init, &h), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  init = host_.init();
  init.hSpooler = nullptr;
  EXPECT_EQ(host_.initializeEntry()(&init, &h), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(MonitorHostTest, RegistryFunctionsWorkBelowTheMonitorsKey) {
  const MONITORINIT& init = host_.init();
  const MONITORREG& reg = *init.pMonitorReg;
  HANDLE key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(reg.fpCreateKey(init.hckRegistry, u"Ports\\USB001", 0, KEY_ALL_ACCESS, nullptr, &key, &disposition,
                            init.hSpooler),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  const DWORD priority = 2;
  ASSERT_EQ(reg.fpSetValue(key, u"PrintingPriority", REG_DWORD, reinterpret_cast<const BYTE*>(&priority),
                           sizeof priority, init.hSpooler),
            ERROR_SUCCESS);
  EXPECT_EQ(reg.fpCloseKey(key, init.hSpooler), ERROR_SUCCESS);
  ASSERT_EQ(reg.fpOpenKey(init.hckRegistry, u"Ports\\USB001", KEY_READ, &key, init.hSpooler), ERROR_SUCCESS);
  // size goes in as the capacity of value and comes back as the number of bytes stored.
  DWORD type = 0, value = 0, size = sizeof value;
  ASSERT_EQ(reg.fpQueryValue(key, u"PrintingPriority", &type, reinterpret_cast<PBYTE>(&value), &size, init.hSpooler),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(reg.fpCloseKey(key, init.hSpooler), ERROR_SUCCESS);
  // Reading the value again by its full path, past the monitor's functions, shows that hckRegistry
  // stands for the monitor's own key and that the relative path was created beneath it.
  EXPECT_EQ(sys_->registry().GetDword(HKEY_LOCAL_MACHINE,
                                      u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\KP Language Monitor\\Ports\\USB001",
                                      u"PrintingPriority"),
            2u);
}

TEST_F(MonitorHostTest, ControlCodesReachThePortMonitor) {
  ASSERT_TRUE(host_.AddFilePort(u"USB001", sys_.Host(u"C:\\usb.prn")));
  host_.portMonitor().SetDeviceId(u"USB001", "MFG:Kesto;MDL:Model 5000;CMD:PJL,PCLXL;");
  HANDLE port = host_.OpenPort(u"USB001", u"KP Sample");
  ASSERT_NE(port, nullptr);
  char out[2047] = {};
  DWORD returned = 0;
  // The answer is raw bytes although the parameter is typed as a wide string, hence the cast. The
  // comparison below also fixes that returned counts bytes and leaves out any terminator.
  ASSERT_TRUE(host_.monitor()->pfnGetPrinterDataFromPort(port, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0,
                                                         reinterpret_cast<LPWSTR>(out), sizeof out, &returned));
  EXPECT_EQ(std::string(out, returned), "MFG:Kesto;MDL:Model 5000;CMD:PJL,PCLXL;");
  // With a control code of 0 the request is identified by its value name instead. The string is
  // not const because the parameter is a writable pointer.
  std::u16string name = u"JobStatus";
  EXPECT_FALSE(host_.monitor()->pfnGetPrinterDataFromPort(port, 0, name.data(), nullptr, 0,
                                                          reinterpret_cast<LPWSTR>(out), sizeof out, &returned));
  // A name the monitor does not know: FALSE, out left alone.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(host_.monitor()->pfnClosePort(port));
}

TEST_F(MonitorHostTest, JobReachesTheDeviceOverTcp) {
  ASSERT_TRUE(host_.AddDevicePort(u"IP_127.0.0.1", "127.0.0.1", device_.port(), true));
  HANDLE port = host_.OpenPort(u"IP_127.0.0.1", u"KP Sample");
  ASSERT_NE(port, nullptr) << GetLastError();
  std::string job = "\x1b%-12345X@PJL JOB\r\n";
  // Since 7 and 256 share no factor, the low byte runs through all 256 values before it repeats.
  // NUL, line ends and escape bytes therefore occur in the data and must arrive unchanged.
  for (int i = 0; i < 20000; ++i) job += static_cast<char>(i * 7);
  std::string error;
  // The device takes at most 1000 bytes a call: the rest is offered again.
  host_.portMonitor().LimitWrite(u"IP_127.0.0.1", 1000);
  // The job is 19 + 20000 = 20019 bytes, so at 1000 bytes a call it needs at least 21 writes.
  ASSERT_TRUE(host_.SendJob(port, u"KP Sample", 5, u"doc.prn", job, &error)) << error;
  EXPECT_TRUE(host_.monitor()->pfnClosePort(port));
  // The bytes travel over a socket, so the session is compared only once the device has seen it
  // close. Looking earlier could find part of the job.
  ASSERT_TRUE(device_.WaitForClosedSessions(1, 5s));
  ASSERT_EQ(device_.Sessions().size(), 1u);
  EXPECT_EQ(device_.Sessions()[0], job);
  const auto docs = host_.portMonitor().Docs();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].jobId, 5u);
  EXPECT_EQ(docs[0].level, 1u);
  EXPECT_EQ(docs[0].docName, u"doc.prn");
}

TEST_F(MonitorHostTest, ReadPortBringsTheDevicesReplyInItsOwnDocument) {
  ASSERT_TRUE(host_.AddDevicePort(u"USB001", "127.0.0.1", device_.port(), false));
  HANDLE port = host_.OpenPort(u"USB001", u"KP Sample");
  ASSERT_NE(port, nullptr);
  // Queued before the read, so the reply is there for the first session the monitor opens. The
  // form feed is what ends a PJL status message.
  device_.QueueReply("@PJL USTATUS DEVICE\r\nCODE=10001\r\n\f");
  BYTE buf[256];
  DWORD read = 0;
  ASSERT_TRUE(host_.monitor()->pfnReadPort(port, buf, sizeof buf, &read));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), read), "@PJL USTATUS DEVICE\r\nCODE=10001\r\n\f");
  const auto docs = host_.portMonitor().Docs();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].docName, u"VOZIRU Doc");
  // No job is being printed, so the document carries the all-ones id, and level 3 where a job's
  // document has level 1.
  EXPECT_EQ(docs[0].jobId, 0xFFFFFFFFu);
  EXPECT_EQ(docs[0].level, 3u);
  ASSERT_TRUE(device_.WaitForClosedSessions(1, 5s));  // the document was closed again
  // One entry means that the read set the port's timeouts exactly once; the constant is in
  // milliseconds, so 10 seconds.
  const auto t = host_.portMonitor().Timeouts(u"USB001");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].WriteTotalTimeoutConstant, 10000u);
  EXPECT_TRUE(host_.monitor()->pfnClosePort(port));
}

TEST_F(MonitorHostTest, SecondOpenOfAPortIsBusy) {
  ASSERT_TRUE(host_.AddFilePort(u"LPT1:", sys_.Host(u"C:\\lpt1.prn")));
  HANDLE first = host_.OpenPort(u"LPT1:", u"KP Sample");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(host_.OpenPort(u"LPT1:", u"KP Sample"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  EXPECT_TRUE(host_.monitor()->pfnClosePort(first));
  // Opening again after the close shows that the busy state belongs to the open handle and ends
  // with it.
  HANDLE again = host_.OpenPort(u"LPT1:", u"KP Sample");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(host_.monitor()->pfnClosePort(again));
}

}  // namespace
}  // namespace kphost
