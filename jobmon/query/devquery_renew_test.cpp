/*
 * Checks that an open port keeps its device client in step with the address in the port's
 * settings. Opening a TCP/IP port stores the host text and creates the client; RenewDevQueryClient
 * later reads the address again and replaces both when it differs, or rebuilds the client in any
 * case when told to.
 */
#include <gtest/gtest.h>

#include <string>

#include "compat/testing/spooler.h"
#include "jobmon/testing/port_fixture.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/testing/devquery_helpers.h"

namespace jobmon {
namespace {

class DevQueryRenewTest : public testing::PortTest {
 protected:
  void InstallLibrary() {
    testing::InstallBuiltDevQuery(sys_);
  }
  // Removes and adds the port under the same name while the handle stays open, so the open port
  // still holds the old address until it is renewed.
  void MovePort(const std::u16string& name, const std::u16string& address) {
    ASSERT_TRUE(sys_->spooler().RemovePort(name));
    AddTcpIpPort(name, address);
  }
};

TEST_F(DevQueryRenewTest, ClientFollowsThePortAddress) {
  InstallLibrary();
  AddTcpIpPort(u"IP_7", u"localhost");
  ports_.AddFilePort(u"IP_7", sys_.Host(u"C:\\out7.prn"));
  HANDLE h = Open(u"IP_7");
  ASSERT_NE(h, nullptr);
  PortContext& port = Ctx(h);
  ASSERT_NE(port.endpoint.devQuery, nullptr);
  EXPECT_STREQ(port.endpoint.hostName.get(), "localhost");
  const std::string numeric = port.endpoint.devQuery->host;
  EXPECT_TRUE(numeric == "127.0.0.1" || numeric == "::1") << numeric;

  // The same name in other letters: nothing to do.
  MovePort(u"IP_7", u"LocalHost");
  DevQueryClient* before = port.endpoint.devQuery;
  EXPECT_FALSE(RenewDevQueryClient(port.endpoint, false));
  // The same pointer shows that the client was left alone, not rebuilt with equal contents.
  EXPECT_EQ(port.endpoint.devQuery, before);
  EXPECT_STREQ(port.endpoint.hostName.get(), "localhost");

  // A new address replaces the text and the client.
  MovePort(u"IP_7", u"127.0.0.9");
  EXPECT_TRUE(RenewDevQueryClient(port.endpoint, false));
  EXPECT_STREQ(port.endpoint.hostName.get(), "127.0.0.9");
  ASSERT_NE(port.endpoint.devQuery, nullptr);
  EXPECT_STREQ(port.endpoint.devQuery->host, "127.0.0.9");

  // Always: recreated from the same address; an unreadable address keeps
  // the text.
  EXPECT_TRUE(RenewDevQueryClient(port.endpoint, true));
  ASSERT_NE(port.endpoint.devQuery, nullptr);
  ASSERT_TRUE(sys_->spooler().RemovePort(u"IP_7"));
  EXPECT_FALSE(RenewDevQueryClient(port.endpoint, false));
  // With the port gone there is no address to read, so the forced renewal works from the stored
  // text.
  EXPECT_TRUE(RenewDevQueryClient(port.endpoint, true));
  EXPECT_STREQ(port.endpoint.hostName.get(), "127.0.0.9");
  EXPECT_NE(port.endpoint.devQuery, nullptr);
}

TEST_F(DevQueryRenewTest, WithoutTheLibraryTheTcpPortHasNoClient) {
  AddTcpIpPort(u"IP_8", u"127.0.0.8");
  ports_.AddFilePort(u"IP_8", sys_.Host(u"C:\\out8.prn"));
  HANDLE h = Open(u"IP_8");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Ctx(h).endpoint.devQuery, nullptr);
  // True reports that the renewal was carried out, not that a client came out of it.
  EXPECT_TRUE(RenewDevQueryClient(Ctx(h).endpoint, true));
  EXPECT_EQ(Ctx(h).endpoint.devQuery, nullptr);
  char text[kDevQueryTextSize];
  EXPECT_EQ(DevQueryGetValue(Ctx(h).endpoint.devQuery, text, nullptr, DeviceIdOid().c_str()), 0);
}

}  // namespace
}  // namespace jobmon
