/*
 * Turns the host's procfs route tables and its getifaddrs list into plain structs. ReadRoutes4 and
 * ReadRoutes6 only open the file and pass the stream to the matching parser, so the parsers work
 * on text from elsewhere too. ReadInterfaces gathers the addresses of an interface under one entry
 * and adds the hardware type from sysfs. Results are appended: a caller that wants only fresh rows
 * must pass an empty vector.
 */
#include "compat/iphlpapi_posix.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace compat::iphlposix {
namespace {

unsigned PrefixOf(const uint8_t* mask, size_t bytes) {
  unsigned n = 0;
  for (size_t i = 0; i < bytes; ++i)
    for (int bit = 7; bit >= 0 && ((mask[i] >> bit) & 1); --bit) ++n;
  return n;
}

// The exact length check comes first and keeps the indexing within the text. On false, out may
// already hold the bytes before the bad pair.
bool ReadHex(const std::string& text, uint8_t* out, size_t bytes) {
  if (text.size() != bytes * 2) return false;
  for (size_t i = 0; i < bytes; ++i) {
    char pair[3] = {text[2 * i], text[2 * i + 1], 0};
    // strtoul alone would also take a sign or leading blank, as in "+5", so both characters must
    // be hex digits.
    if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
      return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(pair, &end, 16);
    if (*end) return false;
    out[i] = static_cast<uint8_t>(v);
  }
  return true;
}

int HardwareType(const std::string& name) {
  std::ifstream in("/sys/class/net/" + name + "/type");
  int type = -1;
  // A file that did not open fails this extraction as well, so both cases give -1.
  if (!(in >> type)) return -1;
  return type;
}

}  // namespace

bool ReadRoutes4(std::vector<HostRoute4>& routes) {
  std::ifstream in("/proc/net/route");
  if (!in) return false;
  ParseRoutes4(in, routes);
  return true;
}

bool ReadRoutes6(std::vector<HostRoute6>& routes) {
  std::ifstream in("/proc/net/ipv6_route");
  if (!in) return false;
  ParseRoutes6(in, routes);
  return true;
}

void ParseRoutes4(std::istream& in, std::vector<HostRoute4>& routes) {
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, dest, gateway, flags, refs, use, metric, mask;
    // Eight columns are enough; what follows the mask is ignored. A blank or cut-off line fails
    // here.
    if (!(fields >> name >> dest >> gateway >> flags >> refs >> use >> metric >> mask)) continue;
    // The kernel prints each address as the 32-bit word in memory, which
    // is in network order.
    if (dest.size() != 8 || gateway.size() != 8 || mask.size() != 8) continue;
    uint32_t d = 0, g = 0, m = 0;
    char* end = nullptr;
    d = static_cast<uint32_t>(std::strtoul(dest.c_str(), &end, 16));
    if (*end) continue;
    g = static_cast<uint32_t>(std::strtoul(gateway.c_str(), &end, 16));
    if (*end) continue;
    m = static_cast<uint32_t>(std::strtoul(mask.c_str(), &end, 16));
    if (*end) continue;
    const unsigned long f = std::strtoul(flags.c_str(), &end, 16);
    if (*end) continue;
    HostRoute4 r;
    r.destination = ntohl(d);
    r.gateway = ntohl(g);
    r.mask = ntohl(m);
    r.viaGateway = (f & 0x2) != 0;  // RTF_GATEWAY
    r.interfaceName = name;
    routes.push_back(std::move(r));
  }
}

void ParseRoutes6(std::istream& in, std::vector<HostRoute6>& routes) {
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string dest, prefix, src, srcPrefix, nextHop, metric, refs, use, flags, name;
    // The columns between prefix and name are read only to reach the name.
    if (!(fields >> dest >> prefix >> src >> srcPrefix >> nextHop >> metric >> refs >> use >> flags >> name)) continue;
    HostRoute6 r;
    if (!ReadHex(dest, r.destination, 16)) continue;
    if (prefix.size() != 2) continue;
    char* end = nullptr;
    // The prefix length is hexadecimal: "40" is 64 and "80" is 128. Two digits can reach 255,
    // hence the upper bound.
    r.prefixLength = static_cast<unsigned>(std::strtoul(prefix.c_str(), &end, 16));
    if (*end || r.prefixLength > 128) continue;
    r.interfaceName = name;
    routes.push_back(std::move(r));
  }
}

bool ReadInterfaces(std::vector<HostInterface>& interfaces) {
  ifaddrs* head = nullptr;
  if (getifaddrs(&head) != 0) return false;
  // getifaddrs gives a node per address, so a name can come up repeatedly. Index, flags and
  // hardware type are taken from the first node of a name.
  for (const ifaddrs* a = head; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    HostInterface* entry = nullptr;
    for (HostInterface& i : interfaces)
      if (i.name == a->ifa_name) entry = &i;
    if (!entry) {
      HostInterface i;
      i.name = a->ifa_name;
      i.index = if_nametoindex(a->ifa_name);
      i.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
      i.up = (a->ifa_flags & IFF_UP) != 0;
      i.hardwareType = HardwareType(i.name);
      interfaces.push_back(std::move(i));
      // Appending may move the vector's elements, so the pointer is taken after push_back and
      // looked up anew for the next node.
      entry = &interfaces.back();
    }
    // The interface is already recorded here, so one without addresses still appears in the
    // result.
    if (!a->ifa_addr) continue;
    HostAddress address;
    if (a->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
      std::memcpy(address.bytes, &in->sin_addr, 4);
      if (a->ifa_netmask)
        address.prefixLength =
            PrefixOf(reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr), 4);
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
      address.ipv6 = true;
      std::memcpy(address.bytes, &in6->sin6_addr, 16);
      if (a->ifa_netmask)
        address.prefixLength = PrefixOf(
            reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in6*>(a->ifa_netmask)->sin6_addr), 16);
    } else {
      continue;
    }
    entry->addresses.push_back(address);
  }
  // Names and address bytes were copied above, so nothing in the result points into the freed
  // list.
  freeifaddrs(head);
  return true;
}

// The -1 of an unreadable hardware type matches no number here and so counts as no tunnel.
bool IsTunnelType(int type) {
  // ARPHRD_TUNNEL, TUNNEL6, SIT, IPGRE, IP6GRE, NONE (tun devices).
  return type == 768 || type == 769 || type == 776 || type == 778 || type == 823 || type == 65534;
}

unsigned IndexOf(const std::string& name) { return if_nametoindex(name.c_str()); }

}  // namespace compat::iphlposix
