/*
 * Tests port classification in two ways: by opening ports through the monitor and reading the kind
 * bits in the context, and by calling the name tests directly. The fixture supplies a private
 * spooler and registry, so each test first adds the ports or keys it needs. The Windows version
 * set there decides which of the two TCP/IP lookups runs.
 */
#include "jobmon/port/port_kind.h"

#include <gtest/gtest.h>

#include "compat/codepage.h"
#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "jobmon/testing/port_fixture.h"

namespace jobmon {
namespace {

using testing::PortTest;

struct KindCase {
  const char16_t* name;
  DWORD kind;
};

class PortKindTest : public PortTest {};

TEST_F(PortKindTest, ClassifiesPortsWhenTheyOpen) {
  AddTcpIpPort(u"IP_127.0.0.1", u"127.0.0.1");
  // The values are sums of bits. All share 0x001; USB adds 0x002 and 0x004, COM 0x010, local
  // 0x020, a network connection 0x040, and TCP/IP 0x004 and 0x100.
  const KindCase cases[] = {
      {u"USB001", 0x007},        {u"usb128", 0x007},       {u"USB0001", 0x007},
      {u"COM3", 0x011},          {u"com10", 0x011},        {u"\\\\srv\\share", 0x041},
      {u"\\\\srv\\share\\x", 0x021}, {u"\\\\srv", 0x021},  {u"LPT1:", 0x021},
      {u"IP_127.0.0.1", 0x105},  {u"USB000", 0x021},       {u"USB129", 0x021},
      {u"USB1", 0x021},          {u"USB01a", 0x021},       {u"COM0", 0x021},
      {u"COM", 0x021},           {u"FILE:", 0x021},
  };
  for (const KindCase& c : cases) {
    // The host's port monitor must know a name before Open can succeed, including those that
    // merely look like USB or COM ports.
    ports_.AddFilePort(c.name, sys_.Host(u"C:\\out.prn"));
    HANDLE h = Open(c.name);
    ASSERT_NE(h, nullptr) << compat::Utf16ToUtf8(c.name);
    EXPECT_EQ(Ctx(h).endpoint.kind, c.kind) << compat::Utf16ToUtf8(c.name);
    Close(h);
  }
}

TEST_F(PortKindTest, TcpIpPortGetsItsDeviceAddress) {
  AddTcpIpPort(u"IP_10.1.2.3", u"10.1.2.3");
  ports_.AddFilePort(u"IP_10.1.2.3", sys_.Host(u"C:\\out.prn"));
  HANDLE h = Open(u"IP_10.1.2.3");
  ASSERT_NE(h, nullptr);
  // Checked with ASSERT because the next line reads the text through the pointer.
  ASSERT_NE(Ctx(h).endpoint.hostName, nullptr);
  EXPECT_STREQ(Ctx(h).endpoint.hostName.get(), "10.1.2.3");
  EXPECT_EQ(Ctx(h).endpoint.devQuery, nullptr);  // no SNMP client yet
}

TEST_F(PortKindTest, StandardTcpIpPortOnVistaNeedsTheTcpMonitorAndTheExactName) {
  AddTcpIpPort(u"IP_A", u"10.0.0.1");
  compat::SpoolerPort other;
  other.name = u"IP_B";
  // Shows that the monitor name is matched by its beginning and in any case, unlike the port name.
  other.monitorName = u"tcpmon.dll (other)";
  ASSERT_TRUE(sys_->spooler().AddPort(other));
  compat::SpoolerPort local;
  local.name = u"IP_C";
  ASSERT_TRUE(sys_->spooler().AddPort(local));
  EXPECT_TRUE(IsStandardTcpIpPort(u"IP_A"));
  EXPECT_FALSE(IsStandardTcpIpPort(u"ip_a"));
  EXPECT_TRUE(IsStandardTcpIpPort(u"IP_B"));
  EXPECT_FALSE(IsStandardTcpIpPort(u"IP_C"));
  EXPECT_FALSE(IsStandardTcpIpPort(u"IP_D"));
}

TEST_F(PortKindTest, StandardTcpIpPortBeforeVistaIsARegistryKey) {
  // Version 5.1 lies before Vista (6.0), so the registry lookup is used.
  SetWindowsVersion(5, 1);
  AddTcpIpPort(u"IP_A", u"10.0.0.1");  // the spooler's list is not asked
  const std::u16string ports = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";
  EXPECT_FALSE(IsStandardTcpIpPort(u"IP_A"));
  ASSERT_TRUE(sys_->registry().CreateKey(HKEY_LOCAL_MACHINE, ports + u"\\IP_10.0.0.9"));
  EXPECT_TRUE(IsStandardTcpIpPort(u"IP_10.0.0.9"));
  // One name shorter and one longer than the existing key, to catch a comparison that tests only a
  // common beginning.
  EXPECT_FALSE(IsStandardTcpIpPort(u"IP_10.0.0"));
  EXPECT_FALSE(IsStandardTcpIpPort(u"IP_10.0.0.99"));
}

TEST(PortNameTest, UsbAndComNames) {
  EXPECT_TRUE(IsUsbPortName(u"USB001"));
  EXPECT_TRUE(IsUsbPortName(u"uSb128"));
  EXPECT_FALSE(IsUsbPortName(u"USB1"));
  EXPECT_FALSE(IsUsbPortName(u"USB000"));
  EXPECT_FALSE(IsUsbPortName(u"USB129"));
  // Twenty digits would overflow the number if the parser did not stop once it passed 128.
  EXPECT_FALSE(IsUsbPortName(u"USB99999999999999999999"));
  EXPECT_FALSE(IsUsbPortName(u"USBx01"));
  EXPECT_FALSE(IsUsbPortName(nullptr));
  EXPECT_TRUE(IsComPortName(u"COM1"));
  // Characters after the first digit are not looked at, so the colon does no harm.
  EXPECT_TRUE(IsComPortName(u"com9:"));
  EXPECT_TRUE(IsComPortName(u"COM10"));
  EXPECT_FALSE(IsComPortName(u"COM0"));
  EXPECT_FALSE(IsComPortName(u"COM"));
  EXPECT_FALSE(IsComPortName(u"CON1"));
}

}  // namespace
}  // namespace jobmon
