/*
 * Tests the address lookup on both sides of the Vista boundary and the test for printers that
 * belong to the monitor. Each test fills a private spooler and registry and then calls the
 * function under test. The fixture starts at version 10.0; a test that wants the registry path
 * switches to 5.1 first.
 */
#include "jobmon/port_address.h"

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/spooler.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "host/standin/spooler_host.h"
#include "jobmon/monitor_printer.h"
#include "jobmon/monitor_state.h"

namespace jobmon {
namespace {

// Spelled out here and not taken from registry_keys.h, so a changed constant there makes the
// registry test fail.
constexpr char16_t kPorts[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";
constexpr char16_t kMonitorKey[] = u"SOFTWARE\\Kesto Palvane\\Quietwatch-AP\\Printers";

class MonitorHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DllEntryPoint(nullptr, DLL_PROCESS_ATTACH, nullptr);
    UseVersion(10, 0);
  }
  void UseVersion(DWORD major, DWORD minor) {
    compat::OsVersionSettings v = sys_->osVersion();
    v.major = major;
    v.minor = minor;
    sys_->setOsVersion(v);
    // Must follow the new setting, so that the monitor's version checks see it.
    ReadWindowsVersion();
  }
  std::string Address(const char16_t* port) {
    HeapText t = ReadPortAddress(port);
    // Null becomes a visible text, which keeps it apart from an empty address and avoids building
    // a string from a null pointer.
    return t ? std::string(t.get()) : std::string("(null)");
  }
  void AddPrinter(const std::u16string& name, const std::u16string& driver) {
    compat::SpoolerDriver d;
    d.name = driver;
    // The driver goes in first, because the printer refers to it by name.
    sys_->spooler().AddDriver(d);
    compat::SpoolerPrinter p;
    p.name = name;
    p.driverName = driver;
    ASSERT_TRUE(sys_->spooler().AddPrinter(p));
  }
  compat::testing::TestSystem sys_;
};

TEST_F(MonitorHelpersTest, PortAddressThroughTheXcvInterface) {
  compat::SpoolerPort port;
  port.name = u"IP_1";
  port.monitorName = u"TCPMON.DLL";
  port.xcvData[u"IPAddress"] = u"192.168.7.20";
  ASSERT_TRUE(sys_->spooler().AddPort(port));
  // This port has neither a monitor name nor an address value.
  compat::SpoolerPort bare;
  bare.name = u"IP_2";
  ASSERT_TRUE(sys_->spooler().AddPort(bare));
  EXPECT_EQ(Address(u"IP_1"), "192.168.7.20");
  EXPECT_EQ(Address(u"IP_2"), "(null)");  // the port monitor does not know the value
  EXPECT_EQ(Address(u"IP_3"), "(null)");  // no such port
  // A long answer is refused by the 260-byte buffer, not cut.
  port.name = u"IP_LONG";
  // 200 characters take 400 bytes, well above the 260 offered, so the lookup has to give null and
  // not a shortened address.
  port.xcvData[u"IPAddress"] = std::u16string(200, u'a');
  ASSERT_TRUE(sys_->spooler().AddPort(port));
  EXPECT_EQ(Address(u"IP_LONG"), "(null)");
}

TEST_F(MonitorHelpersTest, PortAddressFromTheRegistryBeforeVista) {
  UseVersion(5, 1);
  auto& reg = sys_->registry();
  const std::u16string ports = kPorts;
  kphost::SpoolerHost host(*sys_);
  // With both values present the address wins and the host name is not used.
  ASSERT_TRUE(host.AddLegacyTcpIpPort(u"IP_A", u"10.0.0.7", u"ignored"));
  // An empty address counts as missing, so the host name is returned.
  ASSERT_TRUE(host.AddLegacyTcpIpPort(u"IP_B", u"", u"printer-b.example"));
  // Written directly to the registry to get a port that has no IPAddress value at all, unlike
  // IP_B.
  ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, ports + u"\\IP_C", u"HostName", u"printer-c"));
  // The key exists but holds neither value, which must give the same null as the absent key IP_E.
  ASSERT_TRUE(reg.CreateKey(HKEY_LOCAL_MACHINE, ports + u"\\IP_D"));
  EXPECT_EQ(Address(u"IP_A"), "10.0.0.7");
  EXPECT_EQ(Address(u"IP_B"), "printer-b.example");
  EXPECT_EQ(Address(u"IP_C"), "printer-c");
  EXPECT_EQ(Address(u"IP_D"), "(null)");
  EXPECT_EQ(Address(u"IP_E"), "(null)");
}

TEST_F(MonitorHelpersTest, MonitorPrintersWithAndWithoutTheKpPrefix) {
  auto& reg = sys_->registry();
  const std::u16string key = kMonitorKey;
  // Four driver names cover the cases: prefixed and registered, unprefixed and registered,
  // unknown, and prefixed with an incomplete key.
  AddPrinter(u"Office", u"KP Model 5000");
  AddPrinter(u"Lab", u"Model 7000");
  AddPrinter(u"Other", u"Vendor X");
  AddPrinter(u"Stale", u"KP Model 9000");
  EXPECT_FALSE(IsMonitorPrinter(u"Office"));  // no monitor key at all
  kphost::SpoolerHost host(*sys_);
  // Registered without the prefix, yet "Office" with driver "KP Model 5000" must be found: the
  // lookup also tries the name without "KP ".
  ASSERT_TRUE(host.RegisterMonitorDriver(u"Model 5000"));
  ASSERT_TRUE(host.RegisterMonitorDriver(u"Model 7000"));
  // A bare driver key is not enough; the later line that makes "Stale" pass creates a "Status
  // Variables" key beneath it.
  ASSERT_TRUE(reg.CreateKey(HKEY_LOCAL_MACHINE, key + u"\\Model 9000"));  // not registered
  EXPECT_TRUE(IsMonitorPrinter(u"Office"));
  EXPECT_TRUE(IsMonitorPrinter(u"Lab"));
  EXPECT_FALSE(IsMonitorPrinter(u"Other"));
  EXPECT_FALSE(IsMonitorPrinter(u"Stale"));
  // A printer the spooler does not know gives false.
  EXPECT_FALSE(IsMonitorPrinter(u"No Such Printer"));
  ASSERT_TRUE(reg.CreateKey(HKEY_LOCAL_MACHINE, key + u"\\KP Model 9000\\Status Variables"));
  EXPECT_TRUE(IsMonitorPrinter(u"Stale"));  // the full driver name
}

}  // namespace
}  // namespace jobmon
