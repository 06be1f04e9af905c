// The device-ID poll of a Standard TCP/IP port over SNMP, against the built
// devquery and a loopback agent.
#include <gtest/gtest.h>

#include <filesystem>

#include "devquery/testing/fake_agent.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/status_block_builder.h"
#include "jobmon/status/status_test_support.h"

namespace jobmon::testing {
namespace {

using devquery_testing::AgentValue;
using devquery_testing::FakeAgent;

constexpr char16_t kDriverDll[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\devquery.DLL";

class DeviceIdSnmpTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    ASSERT_TRUE(agent_.ok());
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    const auto host = sys_.Host(kDriverDll);
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(KP_DEVQUERY_PATH, host, std::filesystem::copy_options::overwrite_existing);
    SetDevQueryEndpointForTests(agent_.port(), 300);
    AddTcpIpPort(u"IP_127.0.0.1", u"127.0.0.1");
    ports_.AddFilePort(u"IP_127.0.0.1", sys_.Host(u"C:\\tcp.prn"));
    tcp_ = Open(u"IP_127.0.0.1");
    ASSERT_NE(tcp_, nullptr);
    ASSERT_TRUE(Ctx(tcp_).kind & kKindTcpIp);
    ASSERT_NE(Ctx(tcp_).devQuery, nullptr);
  }
  void TearDown() override {
    SetDevQueryEndpointForTests(0, 0);
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    StatusTest::TearDown();
  }
  FakeAgent agent_;
  HANDLE tcp_ = nullptr;
};

TEST_F(DeviceIdSnmpTest, DeviceIdComesFromTheAgent) {
  StatusBlockBuilder b;
  b.U32(0, 172).U8(14, 4);
  agent_.SetValue(DeviceIdOid(), AgentValue::Text(b.DeviceId()));
  PortContext& port = Ctx(tcp_);
  EXPECT_TRUE(PollDeviceId(port));
  EXPECT_TRUE(port.state & kStateRecognised);
  EXPECT_EQ(port.deviceConfig.memoryKb, 131072u);
  DWORD fw = 0;
  EXPECT_TRUE(GetVariableDword(port, "FWStatus", &fw));
  EXPECT_EQ(fw, 172u);
}

TEST_F(DeviceIdSnmpTest, NoAnswerIsTheNoSnmpState) {
  PortContext& port = Ctx(tcp_);
  EXPECT_FALSE(PollDeviceId(port));  // the agent has no such object
  EXPECT_TRUE(port.state & kStateSilent);
  EXPECT_EQ(PrinterStatusWord(port, 1), kPrinterStatusNoSnmp);
}

}  // namespace
}  // namespace jobmon::testing
