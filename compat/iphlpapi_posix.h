// The host side of the IP Helper stand-in: the procfs route tables and
// getifaddrs, behind types that name neither the host's nor the platform's
// socket headers (compat/iphlpapi.cpp sees only the platform's).
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#ifndef KP_API
#define KP_API __attribute__((visibility("default")))
#endif

namespace compat::iphlposix {

// An IPv4 route of /proc/net/route; addresses in host order.
struct HostRoute4 {
  uint32_t destination = 0;
  uint32_t mask = 0;
  uint32_t gateway = 0;
  bool viaGateway = false;
  std::string interfaceName;
};
// An IPv6 route of /proc/net/ipv6_route.
struct HostRoute6 {
  uint8_t destination[16] = {};
  unsigned prefixLength = 0;
  std::string interfaceName;
};
struct HostAddress {
  bool ipv6 = false;
  uint8_t bytes[16] = {};  // network order, 4 or 16 in use
  unsigned prefixLength = 0;
};
struct HostInterface {
  unsigned index = 0;
  std::string name;
  bool loopback = false;
  bool up = false;
  int hardwareType = -1;  // the ARPHRD_* number of sysfs, -1 unknown
  std::vector<HostAddress> addresses;  // in getifaddrs order
};

// The procfs route tables; false when the file cannot be read.
bool ReadRoutes4(std::vector<HostRoute4>& routes);
bool ReadRoutes6(std::vector<HostRoute6>& routes);
// The parsers behind them: the text of /proc/net/route (a header line,
// then "Iface Destination Gateway Flags RefCnt Use Metric Mask ..." with
// 8-digit hex words) and of /proc/net/ipv6_route (32-digit destination,
// 2-digit prefix length, ..., interface name). Lines that do not read are
// skipped; the rows read are appended.
KP_API void ParseRoutes4(std::istream& in, std::vector<HostRoute4>& routes);
KP_API void ParseRoutes6(std::istream& in, std::vector<HostRoute6>& routes);
// Every interface of getifaddrs in the order first seen; false when
// getifaddrs fails.
bool ReadInterfaces(std::vector<HostInterface>& interfaces);
// Whether the ARPHRD number is one of the host's tunnel types.
bool IsTunnelType(int hardwareType);
// The interface index of a name; 0 when unknown.
unsigned IndexOf(const std::string& name);

}  // namespace compat::iphlposix
