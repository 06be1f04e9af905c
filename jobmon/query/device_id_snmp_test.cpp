// The device-ID poll of a Standard TCP/IP port over SNMP, against the built
// devquery and a loopback agent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compat/registry.h"
#include "devquery/testing/fake_agent.h"
#include "devquery/testing/snmpd_oracle.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/testing/devquery_helpers.h"
#include "jobmon/registry_keys.h"
#include "jobmon/status/device_id.h"
#include "jobmon/testing/status_block_helpers.h"
#include "jobmon/testing/status_fixture.h"

namespace jobmon::testing {
namespace {

using devquery_testing::AgentValue;
using devquery_testing::FakeAgent;


// Runs the poll against an in-process FakeAgent on the loopback address. SetUp must do its work in
// this order, because opening the port gives the endpoint its services and makes its client:
// version, library, services and port have to be in place before Open.
class DeviceIdSnmpTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    ASSERT_TRUE(agent_.ok());
    // The version is one value for the whole process, so a test that needs the first-query
    // behaviour has to set it back itself.
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    InstallBuiltDevQuery(sys_);
    // The agent's own UDP port replaces 161, and the short 300 ms time-out keeps a test without an
    // answer quick.
    UseDeviceServices({{agent_.port(), 300}, {}});
    AddTcpIpPort(u"IP_127.0.0.1", u"127.0.0.1");
    ports_.AddFilePort(u"IP_127.0.0.1", sys_.Host(u"C:\\tcp.prn"));
    tcp_ = Open(u"IP_127.0.0.1");
    ASSERT_NE(tcp_, nullptr);
    ASSERT_TRUE(Ctx(tcp_).endpoint.kind & kKindTcpIp);
    // A null client here would mean that devquery could not be bound, and the tests below would
    // then fail for a reason unrelated to SNMP.
    ASSERT_NE(Ctx(tcp_).endpoint.devQuery, nullptr);
  }
  void TearDown() override {
    // A failed GET leaves the version of its retry in force for every client, so it is reset
    // before later tests in this process run.
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    StatusTest::TearDown();
  }
  FakeAgent agent_;
  HANDLE tcp_ = nullptr;
};

TEST_F(DeviceIdSnmpTest, DeviceIdComesFromTheAgent) {
  StatusBlockBuilder b;
  // The 172 put in here is the number expected back as FWStatus below.
  b.U32(0, 172).U8(14, 4);
  agent_.SetValue(DeviceIdOid(), AgentValue::Text(b.DeviceId()));
  PortContext& port = Ctx(tcp_);
  EXPECT_TRUE(PollDeviceId(port));
  EXPECT_TRUE(port.device.state.Has(kDeviceRecognised));
  EXPECT_EQ(port.device.config.memoryKb, 131072u);
  DWORD fw = 0;
  EXPECT_TRUE(GetVariableDword(port, "FWStatus", &fw));
  EXPECT_EQ(fw, 172u);
}

TEST_F(DeviceIdSnmpTest, NoAnswerIsTheNoSnmpState) {
  PortContext& port = Ctx(tcp_);
  EXPECT_FALSE(PollDeviceId(port));  // the agent has no such object
  EXPECT_TRUE(port.device.state.Has(kDeviceSilent));
  EXPECT_EQ(PrinterStatusWord(port, 1), kPrinterStatusNoSnmp);
}

// Net-SNMP's snmpd serving a device ID longer than the 255 characters of
// the client's other text values: the status block at its end arrives.
class DeviceIdSnmpdTest : public StatusTest {
 protected:
  static constexpr char kOid[] = "1.3.6.1.4.1.32473.9.1.0";
  // Both the agent's configuration and the test's expected text come from this function, so the
  // two cannot drift apart.
  static std::string LongDeviceId() {
    StatusBlockBuilder b;
    b.Size(240).U32(0, 172).U8(14, 4);
    return b.DeviceId();
  }
  static void SetUpTestSuite() {
    devquery_testing::SnmpdAgent::Options options;
    // An snmpd `override` line makes the agent answer this OID with the given string, whatever its
    // own MIB modules hold.
    options.extraConfig.push_back(std::string("override ") + kOid + " octet_str \"" + LongDeviceId() + "\"");
    agent_ = new devquery_testing::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  void SetUp() override {
    StatusTest::SetUp();
    ASSERT_TRUE(agent_->running()) << agent_->error();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMonitorPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // DeviceIdOid reads this value on each call and gives the built-in OID without it. `sizeof
    // kOid` counts the NUL, as REG_SZ data should: 23 characters, 24 bytes.
    EXPECT_EQ(RegSetValueExA(key, "SNMPDeviceIdOid", 0, REG_SZ, reinterpret_cast<const BYTE*>(kOid), sizeof kOid),
              ERROR_SUCCESS);
    RegCloseKey(key);
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    InstallBuiltDevQuery(sys_);
    UseDeviceServices({{agent_->port(), 1000}, {}});
    AddTcpIpPort(u"IP_127.0.0.1", u"127.0.0.1");
    ports_.AddFilePort(u"IP_127.0.0.1", sys_.Host(u"C:\\tcp.prn"));
    tcp_ = Open(u"IP_127.0.0.1");
    ASSERT_NE(tcp_, nullptr);
    ASSERT_NE(Ctx(tcp_).endpoint.devQuery, nullptr);
  }
  void TearDown() override {
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    StatusTest::TearDown();
  }
  static devquery_testing::SnmpdAgent* agent_;
  HANDLE tcp_ = nullptr;
};
devquery_testing::SnmpdAgent* DeviceIdSnmpdTest::agent_ = nullptr;

TEST_F(DeviceIdSnmpdTest, ADeviceIdLongerThan255CharactersArrivesWhole) {
  const std::string id = LongDeviceId();
  // Guards the premise: with an ID of 255 characters or fewer, the cut tested below would not
  // show.
  ASSERT_GT(id.size(), 300u);
  ASSERT_EQ(agent_->GetValues({kOid}), std::vector<std::string>{id});  // snmpget's answer
  DevQueryClient* client = Ctx(tcp_).endpoint.devQuery;
  // One byte more than the size passed in; the '#' in it must survive, which shows that the client
  // writes no further than textSize.
  char text[kDevQueryDeviceIdSize + 1];
  std::memset(text, '#', sizeof text);
  ASSERT_EQ(DevQueryGetValue(client, text, nullptr, kOid, 0, kDevQueryDeviceIdSize), 1);
  EXPECT_EQ(std::string(text), id);
  EXPECT_EQ(text[kDevQueryDeviceIdSize], '#');
  // Other text values keep their 256-byte buffers.
  char shorter[kDevQueryTextSize + 1];
  std::memset(shorter, '#', sizeof shorter);
  ASSERT_EQ(DevQueryGetValue(client, shorter, nullptr, kOid), 1);
  // A 256-byte buffer holds the first 255 characters and the NUL.
  EXPECT_EQ(std::string(shorter), id.substr(0, kDevQueryTextSize - 1));
  EXPECT_EQ(shorter[kDevQueryTextSize], '#');
  // A size the device-ID buffer does not cover is refused.
  EXPECT_EQ(DevQueryGetValue(client, text, nullptr, kOid, 0, 0), 0);
  // 2049 is one above the limit; like the 0 before it, it is refused before a query object is
  // made.
  EXPECT_EQ(DevQueryGetValue(client, text, nullptr, kOid, 0, kDevQueryDeviceIdSize + 1), 0);

  // The poll takes it as the device's ID, with the status block at its end.
  PortContext& port = Ctx(tcp_);
  EXPECT_TRUE(PollDeviceId(port));
  EXPECT_TRUE(port.device.state.Has(kDeviceRecognised));
  EXPECT_FALSE(port.device.state.Has(kDeviceSilent));
  EXPECT_EQ(port.device.config.memoryKb, 131072u);
  DWORD fw = 0;
  EXPECT_TRUE(GetVariableDword(port, "FWStatus", &fw));
  EXPECT_EQ(fw, 172u);
}

}  // namespace
}  // namespace jobmon::testing
