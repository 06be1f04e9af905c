// IP Helper: the machine's IPv4 route table, its interfaces and their
// addresses, with the platform's record layouts and byte orders: in the
// MIB_* rows every address, mask and next hop is in network byte order
// (the first octet of the dotted form in the lowest byte); indexes, types
// and counts are plain numbers. The adapter lists carry socket addresses in
// the WinSock layout (compat/winsock.h).
//
// The functions are the exports of the built-in module "iphlpapi.dll", for
// code that binds them with LoadLibrary and GetProcAddress. What they
// report comes from the current System's IpHelperProvider; without one, from
// the host (the procfs route tables and getifaddrs). The host's tables lack
// the routes the platform adds for the machine's own addresses, so those are
// added as the platform has them: a host route (mask 255.255.255.255) for
// every IPv4 address on its interface, and the loopback network
// 127.0.0.0/8 on the loopback interface.
//
// Buffer protocol: a table call with a null buffer or a size too small
// answers ERROR_INSUFFICIENT_BUFFER (the adapter lists ERROR_BUFFER_OVERFLOW)
// and writes the size needed; a null size pointer is ERROR_INVALID_PARAMETER.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/win_types.h"
#include "compat/winsock.h"

constexpr DWORD MAX_INTERFACE_NAME_LEN = 256;
constexpr DWORD MAXLEN_PHYSADDR = 8;
constexpr DWORD MAXLEN_IFDESCR = 256;
constexpr DWORD MAX_ADAPTER_NAME_LENGTH = 256;
constexpr DWORD MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
constexpr DWORD MAX_ADAPTER_ADDRESS_LENGTH = 8;

// Interface types (MIB_IFROW::dwType, IP_ADAPTER_*::Type).
constexpr DWORD IF_TYPE_OTHER = 1;
constexpr DWORD IF_TYPE_ETHERNET_CSMACD = 6;
constexpr DWORD IF_TYPE_SOFTWARE_LOOPBACK = 24;
constexpr DWORD IF_TYPE_TUNNEL = 131;

// Route types (MIB_IPFORWARDROW::dwForwardType).
constexpr DWORD MIB_IPROUTE_TYPE_OTHER = 1;
constexpr DWORD MIB_IPROUTE_TYPE_INVALID = 2;
constexpr DWORD MIB_IPROUTE_TYPE_DIRECT = 3;
constexpr DWORD MIB_IPROUTE_TYPE_INDIRECT = 4;

// GetAdaptersAddresses flags.
constexpr ULONG GAA_FLAG_SKIP_UNICAST = 0x1;
constexpr ULONG GAA_FLAG_SKIP_ANYCAST = 0x2;
constexpr ULONG GAA_FLAG_SKIP_MULTICAST = 0x4;
constexpr ULONG GAA_FLAG_SKIP_DNS_SERVER = 0x8;
constexpr ULONG GAA_FLAG_INCLUDE_PREFIX = 0x10;

struct MIB_IPFORWARDROW {
  DWORD dwForwardDest;     // network order
  DWORD dwForwardMask;     // network order
  DWORD dwForwardPolicy;
  DWORD dwForwardNextHop;  // network order
  DWORD dwForwardIfIndex;
  DWORD dwForwardType;
  DWORD dwForwardProto;
  DWORD dwForwardAge;
  DWORD dwForwardNextHopAS;
  DWORD dwForwardMetric1;
  DWORD dwForwardMetric2;
  DWORD dwForwardMetric3;
  DWORD dwForwardMetric4;
  DWORD dwForwardMetric5;
};
struct MIB_IPFORWARDTABLE {
  DWORD dwNumEntries;
  MIB_IPFORWARDROW table[1];
};

struct MIB_IFROW {
  WCHAR wszName[MAX_INTERFACE_NAME_LEN];
  DWORD dwIndex;
  DWORD dwType;
  DWORD dwMtu;
  DWORD dwSpeed;
  DWORD dwPhysAddrLen;
  BYTE bPhysAddr[MAXLEN_PHYSADDR];
  DWORD dwAdminStatus;
  DWORD dwOperStatus;
  DWORD dwLastChange;
  DWORD dwInOctets;
  DWORD dwInUcastPkts;
  DWORD dwInNUcastPkts;
  DWORD dwInDiscards;
  DWORD dwInErrors;
  DWORD dwInUnknownProtos;
  DWORD dwOutOctets;
  DWORD dwOutUcastPkts;
  DWORD dwOutNUcastPkts;
  DWORD dwOutDiscards;
  DWORD dwOutErrors;
  DWORD dwOutQLen;
  DWORD dwDescrLen;  // bytes of bDescr in use (no NUL)
  BYTE bDescr[MAXLEN_IFDESCR];
};
struct MIB_IFTABLE {
  DWORD dwNumEntries;
  MIB_IFROW table[1];
};

struct MIB_IPADDRROW {
  DWORD dwAddr;       // network order
  DWORD dwIndex;
  DWORD dwMask;       // network order
  DWORD dwBCastAddr;  // the low bit of the broadcast address, 1 on the host
  DWORD dwReasmSize;
  unsigned short unused1;
  unsigned short wType;
};
struct MIB_IPADDRTABLE {
  DWORD dwNumEntries;
  MIB_IPADDRROW table[1];
};

struct IP_ADDRESS_STRING {
  char String[16];
};
struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_ADDRESS_STRING IpMask;
  DWORD Context;
};
struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  IP_ADDR_STRING* CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;  // "0.0.0.0" when the adapter has none
  IP_ADDR_STRING GatewayList;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;

struct SOCKET_ADDRESS {
  sockaddr* lpSockaddr;
  INT iSockaddrLength;
};
struct IP_ADAPTER_UNICAST_ADDRESS {
  ULONG Length;
  DWORD Flags;
  IP_ADAPTER_UNICAST_ADDRESS* Next;
  SOCKET_ADDRESS Address;
  BYTE OnLinkPrefixLength;
};
struct IP_ADAPTER_ADDRESSES {
  ULONG Length;
  DWORD IfIndex;  // the IPv4 interface index, 0 without IPv4
  IP_ADAPTER_ADDRESSES* Next;
  char* AdapterName;
  IP_ADAPTER_UNICAST_ADDRESS* FirstUnicastAddress;
  void* FirstAnycastAddress;
  void* FirstMulticastAddress;
  void* FirstDnsServerAddress;
  WCHAR* DnsSuffix;
  WCHAR* Description;
  WCHAR* FriendlyName;
  BYTE PhysicalAddress[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD PhysicalAddressLength;
  DWORD Flags;
  DWORD Mtu;
  DWORD IfType;
  DWORD OperStatus;  // 1 up, 2 down
  DWORD Ipv6IfIndex;  // the IPv6 interface index, 0 without IPv6
};
using PIP_ADAPTER_ADDRESSES = IP_ADAPTER_ADDRESSES*;

extern "C" {
// The IPv4 route table; `order` sorts it by destination (the host's order
// otherwise).
KP_API DWORD GetIpForwardTable(MIB_IPFORWARDTABLE* table, ULONG* size, BOOL order);
KP_API DWORD GetNumberOfInterfaces(DWORD* count);
// `order` sorts by interface index.
KP_API DWORD GetIfTable(MIB_IFTABLE* table, ULONG* size, BOOL order);
// `order` sorts by address.
KP_API DWORD GetIpAddrTable(MIB_IPADDRTABLE* table, ULONG* size, BOOL order);
// Every adapter with its IPv4 addresses; ERROR_NO_DATA when there is none.
KP_API DWORD GetAdaptersInfo(IP_ADAPTER_INFO* adapters, ULONG* size);
// Adapters with their unicast addresses of `family` (AF_INET, AF_INET6 or
// AF_UNSPEC); adapters without an address of the family are left out.
// ERROR_NO_DATA when none is left; ERROR_INVALID_PARAMETER for another
// family or a non-null `reserved`.
KP_API ULONG GetAdaptersAddresses(ULONG family, ULONG flags, void* reserved, IP_ADAPTER_ADDRESSES* adapters,
                                  ULONG* size);
// The interface (index) that traffic to `destination` (sockaddr_in or
// sockaddr_in6) leaves from: the longest matching prefix of the family's
// route table. ERROR_NOT_FOUND without a matching route,
// ERROR_INVALID_PARAMETER for a null argument or another family.
KP_API DWORD GetBestInterfaceEx(sockaddr* destination, DWORD* index);
}

namespace compat {

class System;

// One IPv4 route, addresses and mask in host order (first octet in the
// most significant byte).
struct IpRoute {
  DWORD destination = 0;
  DWORD mask = 0;
  DWORD nextHop = 0;
  DWORD type = MIB_IPROUTE_TYPE_DIRECT;
  DWORD ifIndex = 0;
};
// One IPv6 route.
struct IpRoute6 {
  BYTE destination[16] = {};
  DWORD prefixLength = 0;
  DWORD ifIndex = 0;
};
// A unicast address of an interface: the family (AF_INET, AF_INET6), its
// bytes in network order (4 or 16 of them) and prefix length.
struct IpUnicast {
  int family = AF_INET;
  BYTE bytes[16] = {};
  DWORD prefixLength = 0;
};
struct IpInterface {
  DWORD index = 0;
  DWORD type = IF_TYPE_ETHERNET_CSMACD;
  std::string name;         // the adapter name
  std::string description;  // the interface description
  bool up = true;
  std::vector<IpUnicast> unicast;  // in the order the functions report them
};

// What the IP Helper functions report. A false answer makes the function
// fail with ERROR_NOT_SUPPORTED. Tables are reported in the order given
// (unless a caller asks for sorting).
class KP_API IpHelperProvider {
 public:
  virtual ~IpHelperProvider();
  virtual bool Routes(std::vector<IpRoute>& routes) = 0;
  virtual bool Routes6(std::vector<IpRoute6>& routes) = 0;
  virtual bool Interfaces(std::vector<IpInterface>& interfaces) = 0;
};

// A provider with fixed tables, for tests.
class KP_API FixedIpHelperProvider : public IpHelperProvider {
 public:
  std::vector<IpRoute> routes;
  std::vector<IpRoute6> routes6;
  std::vector<IpInterface> interfaces;
  bool fail = false;  // every query fails
  bool Routes(std::vector<IpRoute>& out) override;
  bool Routes6(std::vector<IpRoute6>& out) override;
  bool Interfaces(std::vector<IpInterface>& out) override;
};

// The host's tables (procfs route tables, getifaddrs, interface types from
// sysfs) with the platform's own-address routes added.
KP_API std::shared_ptr<IpHelperProvider> HostIpHelperProvider();

// Makes `provider` what the IP Helper functions report while `system` is
// current (null: the host again).
KP_API void SetIpHelperProvider(System& system, std::shared_ptr<IpHelperProvider> provider);

// The exports of the built-in "iphlpapi.dll". A test that stands for a
// machine whose library lacks a function hides the built-in
// (ModuleSettings::HideBuiltin) and adds a fake "iphlpapi.dll" with these
// exports minus that one.
KP_API ModuleExports IpHelperExports();

// A host-order IPv4 address from its dotted text; 0 for a text that does not
// read (tests build their tables with it).
KP_API DWORD Ipv4(const char* dotted);

}  // namespace compat
