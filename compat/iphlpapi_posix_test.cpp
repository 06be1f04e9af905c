/*
 * Feeds literal procfs text to the two route parsers through string streams, so the results do not
 * depend on the routes of the machine running the tests. Each test mixes good rows with malformed
 * ones and checks both the converted fields and that bad rows leave no entry.
 */
#include "compat/iphlpapi_posix.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using compat::iphlposix::HostRoute4;
using compat::iphlposix::HostRoute6;

// The kernel prints each address as the word in memory (network order), so
// on this host 192.0.2.0 reads "000200C0".
TEST(ProcfsRoutes, Ipv4WordsAreNetworkOrder) {
  // The gateway "010200C0" becomes 0xC0000201, 192.0.2.1. Flags 0003 contain the gateway bit 0x2,
  // while 0001 does not.
  std::istringstream text(
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
      "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
      "eth0\t0002zzC0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"  // not hex: skipped
      "eth1\t0200\n");                                                    // short: skipped
  std::vector<HostRoute4> routes;
  compat::iphlposix::ParseRoutes4(text, routes);
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(routes[0].destination, 0u);
  EXPECT_EQ(routes[0].gateway, 0xC0000201u);
  EXPECT_TRUE(routes[0].viaGateway);
  EXPECT_EQ(routes[1].destination, 0xC0000200u);
  EXPECT_EQ(routes[1].mask, 0xFFFFFF00u);
  EXPECT_FALSE(routes[1].viaGateway);
  EXPECT_EQ(routes[1].interfaceName, "eth0");
}

TEST(ProcfsRoutes, Ipv6Lines) {
  // Both bad rows have all ten columns, so they pass the column count and are turned away by the
  // destination length and the prefix range. The prefixes are hex: 40 is 64, 80 is 128.
  std::istringstream text(
      "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 "
      "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n"
      "00000000000000000000000000000001 80 00000000000000000000000000000000 00 "
      "00000000000000000000000000000000 00000000 0000000a 00000000 80200001       lo\n"
      "fd00000000000000000000000000000 40 0 00 0 0 0 0 0 eth0\n"         // 31 digits: skipped
      "fd000000000000000000000000000000 99 0 00 0 0 0 0 0 eth0\n");      // prefix 153: skipped
  std::vector<HostRoute6> routes;
  compat::iphlposix::ParseRoutes6(text, routes);
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(routes[0].destination[0], 0xFD);
  EXPECT_EQ(routes[0].prefixLength, 64u);
  EXPECT_EQ(routes[1].destination[15], 1);
  EXPECT_EQ(routes[1].prefixLength, 128u);
  EXPECT_EQ(routes[1].interfaceName, "lo");
}

}  // namespace
