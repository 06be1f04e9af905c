#include <gtest/gtest.h>

#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"

namespace {

using compat::SpoolerPort;

class SpoolerPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // monitorName is left unset here, and the enumeration test expects the default "Local Port"
    // for it.
    SpoolerPort local;
    local.name = u"USB001";
    local.description = u"Virtual printer port for USB";
    ASSERT_TRUE(sys_->spooler().AddPort(local));
    SpoolerPort tcp;
    tcp.name = u"IP_10.0.0.5";
    tcp.monitorName = u"TCPMON.DLL";
    tcp.description = u"Standard TCP/IP Port";
    // These pairs are what XcvDataW answers from, looked up by value name.
    tcp.xcvData = {{u"IPAddress", u"10.0.0.5"}, {u"HostName", u"printer.local"}};
    ASSERT_TRUE(sys_->spooler().AddPort(tcp));
  }

  compat::testing::TestSystem sys_;
};

TEST_F(SpoolerPortTest, AddPortRefusesEmptyAndDuplicateNames) {
  // A default-constructed port has an empty name, which is refused.
  EXPECT_FALSE(sys_->spooler().AddPort(SpoolerPort{}));
  SpoolerPort again;
  // Port names compare without case, so this one collides with "USB001"; the removal below finds
  // the port by a third spelling.
  again.name = u"usb001";
  EXPECT_FALSE(sys_->spooler().AddPort(again));
  EXPECT_TRUE(sys_->spooler().RemovePort(u"Usb001"));
  EXPECT_FALSE(sys_->spooler().FindPort(u"USB001"));
  EXPECT_FALSE(sys_->spooler().RemovePort(u"USB001"));
}

TEST_F(SpoolerPortTest, EnumPortsLevel2PacksRecordsAndStrings) {
  DWORD needed = 0, returned = 7;
  EXPECT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(returned, 0u);
  // Two records alone are not enough, because the strings share the same buffer.
  ASSERT_GT(needed, 2 * sizeof(PORT_INFO_2W));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPortsW(nullptr, 2, buf.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buf.data());
  EXPECT_EQ(std::u16string(ports[0].pPortName), u"USB001");
  EXPECT_EQ(std::u16string(ports[0].pMonitorName), u"Local Port");
  EXPECT_EQ(std::u16string(ports[1].pPortName), u"IP_10.0.0.5");
  EXPECT_EQ(std::u16string(ports[1].pMonitorName), u"TCPMON.DLL");
  EXPECT_EQ(ports[1].fPortType, PORT_TYPE_WRITE | PORT_TYPE_READ);
  // One string from each record is sampled. Both must lie behind the two records and start below
  // the end of the buffer.
  for (const auto* p : {ports[0].pPortName, ports[1].pDescription}) {
    const auto* b = reinterpret_cast<const BYTE*>(p);
    EXPECT_GE(b, buf.data() + 2 * sizeof(PORT_INFO_2W));
    EXPECT_LT(b, buf.data() + needed);
  }
}

TEST_F(SpoolerPortTest, EnumPortsLevel1AndErrors) {
  DWORD needed = 0, returned = 0;
  // A single call with a buffer that is large enough from the start, without asking for the size
  // first.
  std::vector<BYTE> buf(512);
  ASSERT_TRUE(EnumPortsW(nullptr, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed, &returned));
  ASSERT_EQ(returned, 2u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const PORT_INFO_1W*>(buf.data())[1].pName), u"IP_10.0.0.5");
  EXPECT_FALSE(EnumPortsW(nullptr, 3, buf.data(), static_cast<DWORD>(buf.size()), &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  // The name of a different server is refused as a bad name; null stands for the local one.
  std::u16string other = u"\\\\ELSEWHERE";
  EXPECT_FALSE(EnumPortsW(other.data(), 1, buf.data(), static_cast<DWORD>(buf.size()), &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(SpoolerPortTest, XcvDataAnswersThePortsValues) {
  // The prefix ",XcvPort " in the name selects a port instead of a printer; the rest is the port's
  // name.
  std::u16string name = u",XcvPort IP_10.0.0.5";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  BYTE out[260] = {};
  // `status` starts at 99 so that ERROR_SUCCESS, which is 0, must have been written by the call.
  DWORD needed = 0, status = 99;
  ASSERT_TRUE(XcvDataW(h, u"IPAddress", nullptr, 0, out, sizeof out, &needed, &status));
  EXPECT_EQ(status, ERROR_SUCCESS);
  // Eight characters and the NUL at two bytes each: (8 + 1) * 2 = 18.
  EXPECT_EQ(needed, 18u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), u"10.0.0.5");

  // Four bytes are too few, but the call itself still succeeds; the shortage is reported in
  // `status`, with the full size (13 + 1) * 2 = 28 in `needed`.
  ASSERT_TRUE(XcvDataW(h, u"HostName", nullptr, 0, out, 4, &needed, &status));
  EXPECT_EQ(status, ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, 28u);
  ASSERT_TRUE(XcvDataW(h, u"NoSuchValue", nullptr, 0, out, sizeof out, &needed, &status));
  EXPECT_EQ(status, ERROR_INVALID_PARAMETER);

  // The handle is no printer.
  DWORD cb = 0;
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &cb));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(ClosePrinter(h));
  // A closed handle, unlike a bad value name, makes the call itself fail and set the last error.
  EXPECT_FALSE(XcvDataW(h, u"IPAddress", nullptr, 0, out, sizeof out, &needed, &status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerPortTest, XcvOpenOfAnUnknownPortFails) {
  std::u16string name = u",XcvPort LPT9:";
  // Starts as a non-null value to show that a failed open clears the handle.
  HANDLE h = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenPrinterW(name.data(), &h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PORT);
  EXPECT_EQ(h, nullptr);
}

TEST_F(SpoolerPortTest, XcvHandleOfARemovedPortFails) {
  std::u16string name = u",XcvPort USB001";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  // Removing the port does not close the handle: queries through it fail from here on, but it can
  // still be closed.
  ASSERT_TRUE(sys_->spooler().RemovePort(u"USB001"));
  BYTE out[16];
  DWORD needed = 0, status = 0;
  EXPECT_FALSE(XcvDataW(h, u"IPAddress", nullptr, 0, out, sizeof out, &needed, &status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(ClosePrinter(h));
}

}  // namespace

namespace {

TEST_F(SpoolerPortTest, SetPortRecordsEachStatusInOrder) {
  std::u16string port = u"usb001", text = u"Paper jam";
  // The fields are the status, its text and the severity. The second record has a null text, which
  // is stored as an empty string.
  PORT_INFO_3W jam{8, text.data(), 1};
  PORT_INFO_3W clear{0, nullptr, 3};
  ASSERT_TRUE(SetPortW(nullptr, port.data(), 3, reinterpret_cast<LPBYTE>(&jam)));
  ASSERT_TRUE(SetPortW(nullptr, port.data(), 3, reinterpret_cast<LPBYTE>(&clear)));
  // `auto` without a reference copies the log, so it does not depend on the lifetime of what
  // FindPort returned.
  const auto log = sys_->spooler().FindPort(u"USB001")->statusLog;
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].status, 8u);
  EXPECT_EQ(log[0].text, u"Paper jam");
  EXPECT_EQ(log[0].severity, 1u);
  EXPECT_EQ(log[1].text, u"");
  EXPECT_EQ(log[1].severity, 3u);
  std::u16string missing = u"LPT7:";
  EXPECT_FALSE(SetPortW(nullptr, missing.data(), 3, reinterpret_cast<LPBYTE>(&clear)));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PORT);
  // `clear` was accepted at level 3 above, so the level alone causes this failure.
  EXPECT_FALSE(SetPortW(nullptr, port.data(), 1, reinterpret_cast<LPBYTE>(&clear)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST_F(SpoolerPortTest, SetJobCommandsAreRecordedEvenWhenTheyRemoveTheJob) {
  compat::SpoolerDriver d;
  d.name = u"Driver";
  ASSERT_TRUE(sys_->spooler().AddDriver(d));
  compat::SpoolerPrinter p;
  p.name = u"Printer";
  p.driverName = u"Driver";
  ASSERT_TRUE(sys_->spooler().AddPrinter(p));
  const DWORD id = sys_->spooler().AddJob(u"Printer", compat::SpoolerJob{});
  std::u16string name = u"Printer";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  // Level 0 carries no record; the last argument alone says what to do.
  ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED));
  ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_FALSE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE));  // gone
  ClosePrinter(h);
  // The log belongs to the printer and so survives the job. It holds two entries: the second
  // JOB_CONTROL_DELETE failed and was not recorded.
  const auto commands = sys_->spooler().FindPrinter(u"Printer")->jobCommands;
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].jobId, id);
  EXPECT_EQ(commands[0].command, JOB_CONTROL_LAST_PAGE_EJECTED);
  EXPECT_EQ(commands[1].command, JOB_CONTROL_DELETE);
}

}  // namespace
