/*
 * Exercises the IP Helper calls through caller-supplied buffers, first asking for the size and
 * then fetching the data. Most tests fill a fixed provider with known routes or interfaces and
 * compare the returned records with them. The last one removes the provider and looks at the
 * host's own tables, so it checks only what a loopback address guarantees.
 */
#include "compat/iphlpapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "compat/testing/iphlpapi.h"
#include "compat/testing/test_system.h"

namespace {

class IpHelperTest : public ::testing::Test {
 protected:
  // Every test starts with an empty provider of its own, installed before the body runs. The test
  // keeps a shared pointer to it, so later changes to its fields show in the next call.
  void SetUp() override {
    provider_ = std::make_shared<compat::FixedIpHelperProvider>();
    compat::SetIpHelperProvider(*sys_, provider_);
  }
  void TearDown() override { compat::SetIpHelperProvider(*sys_, nullptr); }

  compat::testing::TestSystem sys_;
  std::shared_ptr<compat::FixedIpHelperProvider> provider_;
};

TEST_F(IpHelperTest, RouteRowsAreInNetworkOrderAndSortedOnRequest) {
  // The default route is listed second on purpose: it can come first in the result only if the
  // sort took place. The last two values of a row are the route type and the interface index, 4
  // and 3 here.
  provider_->routes = {{compat::Ipv4("10.1.0.0"), compat::Ipv4("255.255.0.0"), compat::Ipv4("10.1.0.254"), 4, 3},
                       {0, 0, compat::Ipv4("192.0.2.1"), 4, 2}};
  ULONG size = 0;
  ASSERT_EQ(GetIpForwardTable(nullptr, &size, TRUE), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GE(size, sizeof(DWORD) + 2 * sizeof(MIB_IPFORWARDROW));
  // One byte short is the tightest failing size. The call must also write the full size back,
  // which the comparison below checks.
  ULONG tooSmall = size - 1;
  std::vector<BYTE> buffer(size);
  auto* table = reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.data());
  EXPECT_EQ(GetIpForwardTable(table, &tooSmall, TRUE), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(tooSmall, size);
  ASSERT_EQ(GetIpForwardTable(table, &size, TRUE), NO_ERROR);
  ASSERT_EQ(table->dwNumEntries, 2u);
  EXPECT_EQ(table->table[0].dwForwardDest, 0u);  // the default route sorts first
  const MIB_IPFORWARDROW& r = table->table[1];
  // Copying to bytes compares the fields as they lie in memory, so the expected octets read in
  // dotted order whatever the host's byte order.
  BYTE dest[4], mask[4], hop[4];
  std::memcpy(dest, &r.dwForwardDest, 4);
  std::memcpy(mask, &r.dwForwardMask, 4);
  std::memcpy(hop, &r.dwForwardNextHop, 4);
  EXPECT_EQ(std::vector<BYTE>(dest, dest + 4), (std::vector<BYTE>{10, 1, 0, 0}));
  EXPECT_EQ(std::vector<BYTE>(mask, mask + 4), (std::vector<BYTE>{255, 255, 0, 0}));
  EXPECT_EQ(std::vector<BYTE>(hop, hop + 4), (std::vector<BYTE>{10, 1, 0, 254}));
  EXPECT_EQ(r.dwForwardIfIndex, 3u);
  EXPECT_EQ(r.dwForwardType, 4u);
  EXPECT_EQ(GetIpForwardTable(table, nullptr, TRUE), ERROR_INVALID_PARAMETER);
  // A failing provider is reported even for a size query, in place of the insufficient buffer
  // answer.
  provider_->fail = true;
  EXPECT_EQ(GetIpForwardTable(nullptr, &size, TRUE), ERROR_NOT_SUPPORTED);
}

TEST_F(IpHelperTest, AdapterListsFollowTheSizeProtocol) {
  compat::IpInterface eth;
  eth.index = 4;
  eth.name = "eth0";
  eth.description = "wired";
  compat::IpUnicast a;
  a.family = AF_INET;
  const BYTE bytes[4] = {192, 168, 5, 9};
  std::memcpy(a.bytes, bytes, 4);
  a.prefixLength = 24;
  // The same address twice is enough to need a second list node, and shows that duplicates are not
  // merged.
  eth.unicast = {a, a};
  provider_->interfaces = {eth};

  ULONG size = 0;
  ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
  std::vector<BYTE> info(size);
  ASSERT_EQ(GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(info.data()), &size), NO_ERROR);
  const auto* adapter = reinterpret_cast<const IP_ADAPTER_INFO*>(info.data());
  EXPECT_STREQ(adapter->IpAddressList.IpAddress.String, "192.168.5.9");
  // The mask text is derived from the prefix length: 24 one bits give 255.255.255.0.
  EXPECT_STREQ(adapter->IpAddressList.IpMask.String, "255.255.255.0");
  ASSERT_NE(adapter->IpAddressList.Next, nullptr);  // the second address
  EXPECT_EQ(adapter->Next, nullptr);

  // IPv6 only: this adapter has none.
  size = 0;
  // 0x1E is 0x2 + 0x4 + 0x8 + 0x10: skip anycast, multicast and DNS servers, include prefixes. The
  // skip-unicast bit 0x1 stays clear, as the unicast list is examined below.
  EXPECT_EQ(GetAdaptersAddresses(AF_INET6, 0x1E, nullptr, nullptr, &size), ERROR_NO_DATA);
  ASSERT_EQ(GetAdaptersAddresses(AF_INET, 0x1E, nullptr, nullptr, &size), ERROR_BUFFER_OVERFLOW);
  std::vector<BYTE> list(size);
  ASSERT_EQ(GetAdaptersAddresses(AF_INET, 0x1E, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(list.data()), &size),
            NO_ERROR);
  const auto* aa = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(list.data());
  EXPECT_EQ(aa->IfIndex, 4u);
  EXPECT_EQ(aa->Ipv6IfIndex, 0u);
  ASSERT_NE(aa->FirstUnicastAddress, nullptr);
  const auto* in = reinterpret_cast<const sockaddr_in*>(aa->FirstUnicastAddress->Address.lpSockaddr);
  EXPECT_EQ(in->sin_family, AF_INET);
  EXPECT_EQ(std::memcmp(&in->sin_addr, bytes, 4), 0);

  // With no adapters the size query itself answers ERROR_NO_DATA, so a caller must expect it
  // before allocating.
  provider_->interfaces.clear();
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_NO_DATA);
}

// The host's tables carry the platform's own-address routes.
TEST_F(IpHelperTest, HostTablesHaveTheLoopbackHostRoute) {
  // Without a provider the calls fall back to the host. TearDown clears it again, which changes
  // nothing.
  compat::SetIpHelperProvider(*sys_, nullptr);
  ULONG size = 0;
  ASSERT_EQ(GetIpForwardTable(nullptr, &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(size);
  auto* table = reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.data());
  ASSERT_EQ(GetIpForwardTable(table, &size, FALSE), NO_ERROR);
  bool hostRoute = false;
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    BYTE dest[4];
    std::memcpy(dest, &table->table[i].dwForwardDest, 4);
    // An all-ones mask has the same value in either byte order, so it needs no conversion. The
    // destination is checked by octets, first and last.
    if (dest[0] == 127 && dest[3] == 1 && table->table[i].dwForwardMask == 0xFFFFFFFF) hostRoute = true;
  }
  EXPECT_TRUE(hostRoute);
  sockaddr_in loop{};
  loop.sin_family = AF_INET;
  const BYTE one[4] = {127, 0, 0, 1};
  std::memcpy(&loop.sin_addr, one, 4);
  DWORD index = 0;
  ASSERT_EQ(GetBestInterfaceEx(reinterpret_cast<sockaddr*>(&loop), &index), NO_ERROR);
  EXPECT_NE(index, 0u);
}

}  // namespace
