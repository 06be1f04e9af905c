// IP Helper: the machine's IPv4 route table, its interfaces and their
// addresses, with the platform's record layouts and byte orders: in the
// MIB_* rows every address, mask and next hop is in network byte order
// (the first octet of the dotted form in the lowest byte); indexes, types
// and counts are plain numbers. The adapter lists carry socket addresses in
// the WinSock layout (compat/winsock.h).
//
// The functions are the exports of the built-in module "iphlpapi.dll", for
// code that binds them with LoadLibrary and GetProcAddress. What they
// report comes from the current System's IpHelperProvider
// (compat/testing/iphlpapi.h); without one, from the host (the procfs route
// tables and getifaddrs). The host's tables lack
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

