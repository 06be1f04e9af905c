/*
 * Answers the IP helper calls from a provider of routes and interfaces: one set for the current
 * system if there is one, else one that reads the host. A call copies the provider's lists into
 * vectors, filters or sorts them, and lays them out in the caller's buffer, first reporting the
 * size needed if the buffer is missing or too small. Providers keep IPv4 routes as host-order
 * numbers and interface addresses as bytes in network order, so the calls convert at the edge. The
 * functions are also registered by name as a built-in module when the program starts.
 */
#include "compat/iphlpapi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "compat/iphlpapi_posix.h"
#include "compat/testing/iphlpapi.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"

namespace compat {

IpHelperProvider::~IpHelperProvider() = default;

// The list is handed over even when the provider is set to fail, so callers must go by the result
// and not by whether the list is empty.
bool FixedIpHelperProvider::Routes(std::vector<IpRoute>& out) {
  out = routes;
  return !fail;
}
bool FixedIpHelperProvider::Routes6(std::vector<IpRoute6>& out) {
  out = routes6;
  return !fail;
}
bool FixedIpHelperProvider::Interfaces(std::vector<IpInterface>& out) {
  out = interfaces;
  return !fail;
}

namespace {

// Reads four network-order bytes as a number: 192, 168, 1, 2 becomes 0xC0A80102, whatever the byte
// order of the host.
DWORD HostOrder(const BYTE* b) {
  return (DWORD{b[0]} << 24) | (DWORD{b[1]} << 16) | (DWORD{b[2]} << 8) | DWORD{b[3]};
}

// A prefix of 24 gives 0xFFFFFF00. Zero is handled apart because shifting a 32-bit value by 32 is
// undefined, and lengths above 32 count as 32.
DWORD MaskOf(DWORD prefixLength) { return prefixLength == 0 ? 0 : ~DWORD{0} << (32 - std::min<DWORD>(prefixLength, 32)); }

// Translates what the host reports into the provider's types. Output lists are cleared only once
// the host has been read, so a failed read leaves the caller's list as it was. Interface names are
// the link between the host's routes and the interface indexes.
class HostProvider final : public IpHelperProvider {
 public:
  bool Routes(std::vector<IpRoute>& out) override {
    std::vector<iphlposix::HostRoute4> host;
    if (!iphlposix::ReadRoutes4(host)) return false;
    out.clear();
    for (const auto& r : host) {
      IpRoute route;
      route.destination = r.destination;
      route.mask = r.mask;
      route.nextHop = r.gateway;
      route.type = r.viaGateway ? MIB_IPROUTE_TYPE_INDIRECT : MIB_IPROUTE_TYPE_DIRECT;
      route.ifIndex = iphlposix::IndexOf(r.interfaceName);
      out.push_back(route);
    }
    // The routes the platform keeps for the machine's own addresses; the
    // host has them in its local table, which procfs does not show.
    std::vector<IpInterface> interfaces;
    // The extra routes are an addition: if the interfaces can't be read, the routes already
    // collected still count as a success.
    if (!Interfaces(interfaces)) return true;
    // Compares destination and mask only, so a route the host already lists is not added again
    // through another next hop or interface.
    auto present = [&](DWORD dest, DWORD mask) {
      return std::any_of(out.begin(), out.end(), [&](const IpRoute& r) { return r.destination == dest && r.mask == mask; });
    };
    for (const IpInterface& i : interfaces) {
      for (const IpUnicast& u : i.unicast) {
        if (u.family != AF_INET) continue;
        const DWORD address = HostOrder(u.bytes);
        if (i.type == IF_TYPE_SOFTWARE_LOOPBACK) {
          const DWORD mask = MaskOf(u.prefixLength);
          if (!present(address & mask, mask))
            out.push_back(IpRoute{address & mask, mask, address, MIB_IPROUTE_TYPE_DIRECT, i.index});
        }
        if (!present(address, 0xFFFFFFFF))
          out.push_back(IpRoute{address, 0xFFFFFFFF, address, MIB_IPROUTE_TYPE_DIRECT, i.index});
      }
    }
    return true;
  }

  bool Routes6(std::vector<IpRoute6>& out) override {
    std::vector<iphlposix::HostRoute6> host;
    if (!iphlposix::ReadRoutes6(host)) return false;
    out.clear();
    for (const auto& r : host) {
      IpRoute6 route;
      std::memcpy(route.destination, r.destination, 16);
      route.prefixLength = r.prefixLength;
      route.ifIndex = iphlposix::IndexOf(r.interfaceName);
      out.push_back(route);
    }
    return true;
  }

  bool Interfaces(std::vector<IpInterface>& out) override {
    std::vector<iphlposix::HostInterface> host;
    if (!iphlposix::ReadInterfaces(host)) return false;
    out.clear();
    for (const auto& h : host) {
      IpInterface i;
      i.index = h.index;
      i.name = h.name;
      i.description = h.name;
      i.up = h.up;
      // Loopback is tested first, so that flag decides the type whatever the hardware type says.
      if (h.loopback) i.type = IF_TYPE_SOFTWARE_LOOPBACK;
      else if (iphlposix::IsTunnelType(h.hardwareType)) i.type = IF_TYPE_TUNNEL;
      else if (h.hardwareType == 1) i.type = IF_TYPE_ETHERNET_CSMACD;  // ARPHRD_ETHER
      else i.type = IF_TYPE_OTHER;
      for (const auto& a : h.addresses) {
        IpUnicast u;
        u.family = a.ipv6 ? AF_INET6 : AF_INET;
        // The whole 16 bytes are copied for both families; for IPv4 only the first four are read
        // later.
        std::memcpy(u.bytes, a.bytes, 16);
        u.prefixLength = a.prefixLength;
        i.unicast.push_back(u);
      }
      out.push_back(std::move(i));
    }
    return true;
  }
};

// Guards the provider map below for both lookup and change.
std::mutex g_providersLock;
// Keyed by ModuleSettings::serial(), which no other System shares.
std::map<uint64_t, std::shared_ptr<IpHelperProvider>>& Providers() {
  // Built on first use, so it does not depend on the order in which globals of different source
  // files are set up.
  static std::map<uint64_t, std::shared_ptr<IpHelperProvider>> providers;
  return providers;
}

// Finds the provider set for the current system, else the host's. The caller gets shared
// ownership, so a provider replaced by another thread in the middle of a call stays alive until
// that call is done.
std::shared_ptr<IpHelperProvider> CurrentProvider() {
  const uint64_t key = System::Current().modules().serial();
  {
    std::lock_guard<std::mutex> lock(g_providersLock);
    auto it = Providers().find(key);
    if (it != Providers().end()) return it->second;
  }
  return HostIpHelperProvider();
}

// Copies a table into the caller's buffer by the platform's protocol.
template <class Table, class Row>
DWORD FillTable(Table* table, ULONG* size, const std::vector<Row>& rows) {
  if (!size) return ERROR_INVALID_PARAMETER;
  // Room for one row is asked for even when there are none, so an empty table still has to be
  // offered a buffer that holds its declared one-row array.
  const size_t needed = offsetof(Table, table) + std::max<size_t>(rows.size(), 1) * sizeof(Row);
  if (!table || *size < needed) {
    *size = static_cast<ULONG>(needed);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  table->dwNumEntries = static_cast<DWORD>(rows.size());
  if (!rows.empty()) std::memcpy(&table->table[0], rows.data(), rows.size() * sizeof(Row));
  return NO_ERROR;
}

void Dotted(DWORD hostOrder, char (&out)[16]) {
  std::snprintf(out, sizeof out, "%u.%u.%u.%u", (hostOrder >> 24) & 0xFF, (hostOrder >> 16) & 0xFF,
                (hostOrder >> 8) & 0xFF, hostOrder & 0xFF);
}

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
size_t Align(size_t n) { return (n + 7) & ~size_t{7}; }

bool HasFamily(const IpInterface& i, int family) {
  return std::any_of(i.unicast.begin(), i.unicast.end(), [&](const IpUnicast& u) { return u.family == family; });
}

// Compares the leading bits one at a time, highest bit of each byte first: bit 9 is mask 0x40 of
// byte 1. Zero bits match any address, which is how a default route applies. The length must not
// exceed the bits in the arrays, 128 for IPv6.
bool PrefixMatches(const BYTE* a, const BYTE* b, DWORD bits) {
  for (DWORD i = 0; i < bits; ++i) {
    const int mask = 0x80 >> (i % 8);
    if ((a[i / 8] & mask) != (b[i / 8] & mask)) return false;
  }
  return true;
}

template <class F>
FARPROC Export(F* f) {
  return ExportOf(f);
}

// Its initialiser runs during program start, and that side effect is the point; the value itself
// is not read.
[[maybe_unused]] const bool g_registered = [] {
  RegisterBuiltinModule("iphlpapi.dll", IpHelperExports());
  return true;
}();

}  // namespace

// The host provider holds no state of its own, so one instance, made on first use, serves every
// system without a provider set.
std::shared_ptr<IpHelperProvider> HostIpHelperProvider() {
  static const std::shared_ptr<IpHelperProvider> host = std::make_shared<HostProvider>();
  return host;
}

// Sets or replaces the provider of one system; null removes it, and the system falls back to the
// host's.
void SetIpHelperProvider(System& system, std::shared_ptr<IpHelperProvider> provider) {
  std::lock_guard<std::mutex> lock(g_providersLock);
  if (provider) Providers()[system.modules().serial()] = std::move(provider);
  else Providers().erase(system.modules().serial());
}

ModuleExports IpHelperExports() {
  return {
      {"GetIpForwardTable", Export(&GetIpForwardTable)},
      {"GetNumberOfInterfaces", Export(&GetNumberOfInterfaces)},
      {"GetIfTable", Export(&GetIfTable)},
      {"GetIpAddrTable", Export(&GetIpAddrTable)},
      {"GetAdaptersInfo", Export(&GetAdaptersInfo)},
      {"GetAdaptersAddresses", Export(&GetAdaptersAddresses)},
      {"GetBestInterfaceEx", Export(&GetBestInterfaceEx)},
  };
}

DWORD Ipv4(const char* dotted) {
  unsigned p[4];
  char extra = 0;
  if (!dotted || std::sscanf(dotted, "%u.%u.%u.%u%c", &p[0], &p[1], &p[2], &p[3], &extra) != 4) return 0;
  if (p[0] > 255 || p[1] > 255 || p[2] > 255 || p[3] > 255) return 0;
  return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

}  // namespace compat

using compat::IpInterface;
using compat::IpRoute;
using compat::IpRoute6;
using compat::IpUnicast;
using compat::Align;

extern "C" {

DWORD GetIpForwardTable(MIB_IPFORWARDTABLE* table, ULONG* size, BOOL order) {
  if (!size) return ERROR_INVALID_PARAMETER;
  std::vector<IpRoute> routes;
  if (!compat::CurrentProvider()->Routes(routes)) return ERROR_NOT_SUPPORTED;
  // Sorted while the destinations are still host-order numbers, so numeric order is address order.
  // The sort is stable, so routes to the same destination keep the provider's order.
  if (order)
    std::stable_sort(routes.begin(), routes.end(),
                     [](const IpRoute& a, const IpRoute& b) { return a.destination < b.destination; });
  std::vector<MIB_IPFORWARDROW> rows;
  for (const IpRoute& r : routes) {
    MIB_IPFORWARDROW row{};
    // The rows carry addresses in network byte order, unlike the provider's routes.
    row.dwForwardDest = htonl(r.destination);
    row.dwForwardMask = htonl(r.mask);
    row.dwForwardNextHop = htonl(r.nextHop);
    row.dwForwardIfIndex = r.ifIndex;
    row.dwForwardType = r.type;
    row.dwForwardProto = 2;  // local
    rows.push_back(row);
  }
  return compat::FillTable(table, size, rows);
}

DWORD GetNumberOfInterfaces(DWORD* count) {
  if (!count) return ERROR_INVALID_PARAMETER;
  std::vector<IpInterface> interfaces;
  if (!compat::CurrentProvider()->Interfaces(interfaces)) return ERROR_NOT_SUPPORTED;
  *count = static_cast<DWORD>(interfaces.size());
  return NO_ERROR;
}

DWORD GetIfTable(MIB_IFTABLE* table, ULONG* size, BOOL order) {
  if (!size) return ERROR_INVALID_PARAMETER;
  std::vector<IpInterface> interfaces;
  if (!compat::CurrentProvider()->Interfaces(interfaces)) return ERROR_NOT_SUPPORTED;
  if (order)
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const IpInterface& a, const IpInterface& b) { return a.index < b.index; });
  std::vector<MIB_IFROW> rows;
  for (const IpInterface& i : interfaces) {
    MIB_IFROW row{};
    // Stops one short of the array's end; the row starts zeroed, so the name stays terminated even
    // when it is cut.
    for (size_t k = 0; k < i.name.size() && k + 1 < MAX_INTERFACE_NAME_LEN; ++k) row.wszName[k] = static_cast<WCHAR>(i.name[k]);
    row.dwIndex = i.index;
    row.dwType = i.type;
    row.dwAdminStatus = 1;
    row.dwOperStatus = i.up ? 5 : 2;  // operational / disconnected
    // The description is bytes with a length and may fill its whole array, so readers must use the
    // length and not look for a NUL.
    row.dwDescrLen = static_cast<DWORD>(std::min<size_t>(i.description.size(), MAXLEN_IFDESCR));
    std::memcpy(row.bDescr, i.description.data(), row.dwDescrLen);
    rows.push_back(row);
  }
  return compat::FillTable(table, size, rows);
}

DWORD GetIpAddrTable(MIB_IPADDRTABLE* table, ULONG* size, BOOL order) {
  if (!size) return ERROR_INVALID_PARAMETER;
  std::vector<IpInterface> interfaces;
  if (!compat::CurrentProvider()->Interfaces(interfaces)) return ERROR_NOT_SUPPORTED;
  std::vector<MIB_IPADDRROW> rows;
  for (const IpInterface& i : interfaces) {
    for (const IpUnicast& u : i.unicast) {
      // An interface gives one row per IPv4 address, so one with several appears several times and
      // one with only IPv6 not at all.
      if (u.family != AF_INET) continue;
      MIB_IPADDRROW row{};
      row.dwAddr = htonl(compat::HostOrder(u.bytes));
      row.dwIndex = i.index;
      row.dwMask = htonl(compat::MaskOf(u.prefixLength));
      row.dwBCastAddr = 1;
      row.dwReasmSize = 0xFFFF;
      row.wType = 1;  // primary
      rows.push_back(row);
    }
  }
  // The rows already hold network order, so they are turned back for comparing. On a little-endian
  // machine the raw values would sort by the last byte of the address first.
  if (order)
    std::stable_sort(rows.begin(), rows.end(),
                     [](const MIB_IPADDRROW& a, const MIB_IPADDRROW& b) { return ntohl(a.dwAddr) < ntohl(b.dwAddr); });
  return compat::FillTable(table, size, rows);
}

DWORD GetAdaptersInfo(IP_ADAPTER_INFO* adapters, ULONG* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  std::vector<IpInterface> interfaces;
  if (!compat::CurrentProvider()->Interfaces(interfaces)) return ERROR_NOT_SUPPORTED;
  if (interfaces.empty()) return ERROR_NO_DATA;
  // Counts the IPv4 addresses beyond an adapter's first, since the first sits inside the adapter's
  // own record. Two adapters with three addresses and none give 2 extra, so the buffer is two
  // adapter records followed by two address records.
  size_t extra = 0;
  for (const IpInterface& i : interfaces) {
    const size_t n = std::count_if(i.unicast.begin(), i.unicast.end(), [](const IpUnicast& u) { return u.family == AF_INET; });
    if (n > 1) extra += n - 1;
  }
  const size_t needed = interfaces.size() * sizeof(IP_ADAPTER_INFO) + extra * sizeof(IP_ADDR_STRING);
  if (!adapters || *size < needed) {
    *size = static_cast<ULONG>(needed);
    // The adapter calls report a short buffer with this code, whereas the table calls above use
    // ERROR_INSUFFICIENT_BUFFER.
    return ERROR_BUFFER_OVERFLOW;
  }
  // The links and unused fields rely on this clearing: an address record that gets no successor
  // ends its list with the null left here.
  std::memset(adapters, 0, needed);
  // Extra address records start right behind the adapter array and are handed out in order across
  // adapters; the count above must match what the loop takes, or it would run past the buffer.
  auto* more = reinterpret_cast<IP_ADDR_STRING*>(adapters + interfaces.size());
  for (size_t k = 0; k < interfaces.size(); ++k) {
    const IpInterface& i = interfaces[k];
    IP_ADAPTER_INFO& a = adapters[k];
    a.Next = k + 1 < interfaces.size() ? &adapters[k + 1] : nullptr;
    a.ComboIndex = i.index;
    std::snprintf(a.AdapterName, sizeof a.AdapterName, "%s", i.name.c_str());
    std::snprintf(a.Description, sizeof a.Description, "%s", i.description.c_str());
    a.Index = i.index;
    a.Type = i.type;
    IP_ADDR_STRING* slot = &a.IpAddressList;
    bool first = true;
    for (const IpUnicast& u : i.unicast) {
      if (u.family != AF_INET) continue;
      // From the second address on, a record is taken from the shared tail and linked behind the
      // last one.
      if (!first) {
        slot->Next = more;
        slot = more++;
      }
      first = false;
      compat::Dotted(compat::HostOrder(u.bytes), slot->IpAddress.String);
      compat::Dotted(compat::MaskOf(u.prefixLength), slot->IpMask.String);
      slot->Context = i.index;
    }
    // An adapter without an IPv4 address is still listed, with zeros as its address and mask.
    if (first) {
      std::snprintf(a.IpAddressList.IpAddress.String, 16, "0.0.0.0");
      std::snprintf(a.IpAddressList.IpMask.String, 16, "0.0.0.0");
    }
    std::snprintf(a.GatewayList.IpAddress.String, 16, "0.0.0.0");
    std::snprintf(a.GatewayList.IpMask.String, 16, "0.0.0.0");
  }
  return NO_ERROR;
}

// Lists adapters having an address of the requested family as a chain in the caller's single
// buffer. It first selects adapters, then adds up their space, then fills the buffer, so the last
// two steps must agree piece by piece. The pointers lead into that buffer, so a plain byte copy of
// it elsewhere would still point at the original.
ULONG GetAdaptersAddresses(ULONG family, ULONG flags, void* reserved, IP_ADAPTER_ADDRESSES* adapters, ULONG* size) {
  if (!size || reserved || (family != AF_UNSPEC && family != AF_INET && family != AF_INET6))
    return ERROR_INVALID_PARAMETER;
  std::vector<IpInterface> all;
  if (!compat::CurrentProvider()->Interfaces(all)) return ERROR_NOT_SUPPORTED;
  // An adapter with its unicast addresses of the family and whether it has
  // IPv4 and IPv6 at all (its per-family indexes).
  struct Listed {
    IpInterface interface;
    bool v4;
    bool v6;
  };
  std::vector<Listed> interfaces;
  for (IpInterface& i : all) {
    std::vector<IpUnicast> kept;
    for (const IpUnicast& u : i.unicast)
      if (family == AF_UNSPEC || u.family == static_cast<int>(family)) kept.push_back(u);
    // Tested before the skip flag empties the list: the flag leaves out the addresses, not the
    // adapters that have them.
    if (kept.empty()) continue;
    if (flags & GAA_FLAG_SKIP_UNICAST) kept.clear();
    // Taken from the full address list, before the filtered one replaces it, so a query for IPv4
    // still learns that the adapter also has IPv6.
    const bool v4 = compat::HasFamily(i, AF_INET), v6 = compat::HasFamily(i, AF_INET6);
    i.unicast = std::move(kept);
    interfaces.push_back(Listed{std::move(i), v4, v6});
  }
  if (interfaces.empty()) return ERROR_NO_DATA;
  // Bytes for a widened string with its NUL, rounded as the cursor below rounds: "eth0" takes 5
  // characters, 10 bytes, hence 16.
  auto wideLength = [](const std::string& s) { return Align((s.size() + 1) * sizeof(WCHAR)); };
  // Mirrors the pieces taken below: the adapter record, its narrow name, the description twice and
  // an empty suffix, then a record and a socket address for each unicast address. A piece added
  // there must be added here too.
  size_t needed = 0;
  for (const Listed& l : interfaces) {
    const IpInterface& i = l.interface;
    needed += Align(sizeof(IP_ADAPTER_ADDRESSES)) + Align(i.name.size() + 1) + 2 * wideLength(i.description) +
              Align(sizeof(WCHAR));
    // An IPv4 address also reserves the larger IPv6 structure, which keeps the sum independent of
    // family.
    needed += i.unicast.size() * (Align(sizeof(IP_ADAPTER_UNICAST_ADDRESS)) + Align(sizeof(sockaddr_in6)));
  }
  if (!adapters || *size < needed) {
    *size = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memset(adapters, 0, needed);
  BYTE* cursor = reinterpret_cast<BYTE*>(adapters);
  // Hands out the next piece and moves the cursor on by the rounded size, so pieces stay 8-byte
  // aligned relative to the start of the buffer. It checks no bound; the size test above stands in
  // for that.
  auto take = [&cursor](size_t n) {
    BYTE* p = cursor;
    cursor += Align(n);
    return p;
  };
  auto wide = [&](const std::string& s) {
    auto* w = reinterpret_cast<WCHAR*>(take((s.size() + 1) * sizeof(WCHAR)));
    // Going through unsigned char keeps bytes from 0x80 up positive: 0xE9 becomes 0x00E9, not
    // 0xFFE9 where char is signed. Bytes are widened one by one, not decoded.
    for (size_t k = 0; k < s.size(); ++k) w[k] = static_cast<WCHAR>(static_cast<unsigned char>(s[k]));
    return w;
  };
  IP_ADAPTER_ADDRESSES* previous = nullptr;
  for (const Listed& l : interfaces) {
    const IpInterface& i = l.interface;
    auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(take(sizeof(IP_ADAPTER_ADDRESSES)));
    if (previous) previous->Next = a;
    previous = a;
    a->Length = sizeof(IP_ADAPTER_ADDRESSES);
    // An index of 0 tells the caller that the adapter has no address of that family, whichever
    // family was asked for.
    a->IfIndex = l.v4 ? i.index : 0;
    a->Ipv6IfIndex = l.v6 ? i.index : 0;
    a->AdapterName = reinterpret_cast<char*>(take(i.name.size() + 1));
    std::memcpy(a->AdapterName, i.name.c_str(), i.name.size() + 1);
    a->DnsSuffix = wide("");
    a->Description = wide(i.description);
    a->FriendlyName = wide(i.description);
    a->IfType = i.type;
    a->OperStatus = i.up ? 1 : 2;
    IP_ADAPTER_UNICAST_ADDRESS* last = nullptr;
    for (const IpUnicast& u : i.unicast) {
      auto* entry = reinterpret_cast<IP_ADAPTER_UNICAST_ADDRESS*>(take(sizeof(IP_ADAPTER_UNICAST_ADDRESS)));
      auto* storage = take(sizeof(sockaddr_in6));
      entry->Length = sizeof(IP_ADAPTER_UNICAST_ADDRESS);
      entry->OnLinkPrefixLength = static_cast<BYTE>(u.prefixLength);
      if (u.family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(storage);
        in->sin_family = AF_INET;
        // The bytes are in network order already, so they are copied without conversion.
        std::memcpy(&in->sin_addr, u.bytes, 4);
        entry->Address.iSockaddrLength = sizeof(sockaddr_in);
      } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(storage);
        in6->sin6_family = AF_INET6;
        std::memcpy(&in6->sin6_addr, u.bytes, 16);
        // Matches fe80::/10, the link-local range, so the second byte may be 0x80 to 0xBF. Such an
        // address means something only on its own link, so the interface index goes with it.
        if (u.bytes[0] == 0xFE && (u.bytes[1] & 0xC0) == 0x80) in6->sin6_scope_id = i.index;
        entry->Address.iSockaddrLength = sizeof(sockaddr_in6);
      }
      entry->Address.lpSockaddr = reinterpret_cast<sockaddr*>(storage);
      // Links the record behind the last one, or makes it the head of the adapter's list; with
      // addresses skipped, the head stays null.
      if (last) last->Next = entry;
      else a->FirstUnicastAddress = entry;
      last = entry;
    }
  }
  return NO_ERROR;
}

// Picks the route with the longest matching prefix and answers its interface. The index is written
// only on success.
DWORD GetBestInterfaceEx(sockaddr* destination, DWORD* index) {
  if (!destination || !index) return ERROR_INVALID_PARAMETER;
  const auto provider = compat::CurrentProvider();
  if (destination->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(destination);
    const DWORD d = ntohl(in->sin_addr.s_addr);
    std::vector<IpRoute> routes;
    if (!provider->Routes(routes)) return ERROR_NOT_SUPPORTED;
    const IpRoute* best = nullptr;
    for (const IpRoute& r : routes)
      if ((d & r.mask) == (r.destination & r.mask) && (!best || r.mask > best->mask)) best = &r;
    if (!best) return ERROR_NOT_FOUND;
    *index = best->ifIndex;
    return NO_ERROR;
  }
  if (destination->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(destination);
    std::vector<IpRoute6> routes;
    if (!provider->Routes6(routes)) return ERROR_NOT_SUPPORTED;
    // The same choice by prefix length; IPv6 routes carry a length and not a mask, so matching
    // goes bit by bit.
    const IpRoute6* best = nullptr;
    for (const IpRoute6& r : routes)
      if (compat::PrefixMatches(in6->sin6_addr.s6_addr, r.destination, r.prefixLength) &&
          (!best || r.prefixLength > best->prefixLength))
        best = &r;
    if (!best) return ERROR_NOT_FOUND;
    *index = best->ifIndex;
    return NO_ERROR;
  }
  return ERROR_INVALID_PARAMETER;
}

}  // extern "C"
