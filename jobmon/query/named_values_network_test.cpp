// Named values of a Standard TCP/IP port: the device answers its device ID
// and display language over SNMP (a loopback agent, the built devquery) and
// raw PJL on its printing port (a loopback device).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devquery/testing/fake_agent.h"
#include "host/standin/device_sim.h"
#include "jobmon/port/port_data.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/testing/devquery_helpers.h"
#include "jobmon/query/tcp_printer_client.h"
#include "jobmon/status/named_values.h"
#include "jobmon/testing/status_block_helpers.h"
#include "jobmon/testing/status_fixture.h"

namespace jobmon::testing {
namespace {

using devquery_testing::AgentValue;
using devquery_testing::FakeAgent;

constexpr DWORD kReceiveTimeoutMs = 300;
// The Universal Exit Language sequence, which opens and closes a PJL job.
const std::string kUel = "\x1B%-12345X";

// Runs a whole port against two loopback servers, one for SNMP and one for raw printing, so a test
// can tell which of them was asked.
class NetworkNamedValueTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    ASSERT_TRUE(agent_.ok());
    std::string error;
    ASSERT_TRUE(device_.Start(&error)) << error;
    device_.SetPjlAnswers(true);
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    InstallBuiltDevQuery(sys_);
    // Both servers must be running by now, since their ports are passed on here. Services and
    // library in turn have to be in place before Open, which creates the port's SNMP client.
    UseDeviceServices({{agent_.port(), 300}, {device_.port(), kReceiveTimeoutMs}});
    AddTcpIpPort(u"IP_127.0.0.1", u"127.0.0.1");
    ports_.AddFilePort(u"IP_127.0.0.1", sys_.Host(u"C:\\tcp.prn"));
    tcp_ = Open(u"IP_127.0.0.1");
    ASSERT_NE(tcp_, nullptr);
    ASSERT_TRUE(Ctx(tcp_).endpoint.kind & kKindTcpIp);
  }
  void TearDown() override {
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    StatusTest::TearDown();
  }
  // Without this value the device counts as silent, and PJL queries are not sent.
  void DeviceAnswersSnmp() { agent_.SetValue(DeviceIdOid(), AgentValue::Text(StatusBlockBuilder().DeviceId())); }

  BOOL Ask(std::u16string name, DWORD size) {
    // The 0xAB fill tells bytes that were not written from zeros the call stored.
    out_.assign(size, 0xAB);
    returned_ = 0;
    const BOOL r = GetPrinterDataFromPort(tcp_, 0, name.data(), nullptr, 0, reinterpret_cast<LPWSTR>(out_.data()),
                                          size, &returned_);
    // Read directly after the call, before another call can change it.
    error_ = GetLastError();
    return r;
  }
  // Packs the 8-bit command into UTF-16 units, two characters to a unit, behind the prefix. The 12
  // characters of "@PJL INFO ID" get (12 + 2) / 2 + 1 = 8 units, or 16 bytes, so zero bytes follow
  // the text; an odd length also keeps at least three.
  static std::u16string PjlName(const std::string& command) {
    std::u16string tail((command.size() + 2) / 2 + 1, u'\0');
    std::memcpy(tail.data(), command.data(), command.size());
    return u"GetPJL:" + tail;
  }
  // Ignores the result of Ask and takes the four bytes of the buffer; if nothing was written, the
  // fill pattern comes back.
  LONG StatusValue(const char16_t* name) {
    Ask(name, 4);
    LONG v;
    std::memcpy(&v, out_.data(), 4);
    return v;
  }

  FakeAgent agent_;
  kphost::DeviceSimulator device_;
  HANDLE tcp_ = nullptr;
  std::vector<BYTE> out_;
  DWORD returned_ = 0;
  DWORD error_ = 0;
};

TEST_F(NetworkNamedValueTest, GetPjlGoesToTheRawPrintingPort) {
  DeviceAnswersSnmp();
  EXPECT_FALSE(Ask(PjlName("@PJL INFO ID"), 128));
  EXPECT_EQ(error_, ERROR_INVALID_PARAMETER);
  // The call returns false even when data arrive, so the reply is judged by the byte count and the
  // buffer.
  const std::string reply = "@PJL INFO ID\r\n\"Sendrix TR718 d\"\r\n\f";
  EXPECT_EQ(returned_, reply.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out_.data()), reply.size()), reply);
  ASSERT_EQ(device_.Sessions().size(), 1u);
  EXPECT_EQ(device_.Sessions()[0], kUel + "@PJL INFO ID\r\n" + kUel);
  // Nothing went through the port monitor.
  for (const std::string& call : ports_.Calls()) EXPECT_EQ(call.find("WritePort"), std::string::npos) << call;
}

TEST_F(NetworkNamedValueTest, GetPjlAsksNoSilentDevice) {
  // The agent has no device ID: the device counts as not answering.
  EXPECT_FALSE(Ask(PjlName("@PJL INFO ID"), 64));
  EXPECT_EQ(error_, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(returned_, 0u);
  // The printing port was not even connected to.
  EXPECT_EQ(device_.Connections(), 0u);
}

TEST_F(NetworkNamedValueTest, DisplayLanguageComesOverSnmp) {
  DeviceAnswersSnmp();
  // The constant names the column, and ".1" adds the instance that the agent answers for.
  agent_.SetValue(std::string(kDisplayLanguageOid) + ".1", AgentValue::Integer(3));
  EXPECT_FALSE(Ask(u"LM_DisplayLang", 4));
  WORD language = 0;
  std::memcpy(&language, out_.data(), 2);
  EXPECT_EQ(language, 3);
  EXPECT_EQ(StatusValue(u"LM_DisplayLangStatus"), kQueryAnswered);
  EXPECT_EQ(device_.Connections(), 0u);  // not asked over PJL

  agent_.SetValue(std::string(kDisplayLanguageOid) + ".1", AgentValue::NoSuchObject());
  EXPECT_FALSE(Ask(u"LM_DisplayLang", 4));
  // The failed query overwrites the buffer with zeros, so the earlier 3 is not left behind.
  EXPECT_EQ(out_, std::vector<BYTE>(4, 0));
  EXPECT_EQ(StatusValue(u"LM_DisplayLangStatus"), static_cast<LONG>(ERROR_INVALID_PRINTER_STATE));
}

}  // namespace
}  // namespace jobmon::testing
