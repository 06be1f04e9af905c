/*
 * Answers two questions about the machine's own interfaces: which local address traffic to a
 * destination leaves from, and whether an address family is usable. The exported functions branch
 * on the address type: IPv4 and IPX destinations go to the shared route object under its lock,
 * while IPv6 destinations and the family tests load the IP Helper library for the call and walk
 * its adapter list. Small guard objects own the library, the socket start-up, the adapter buffer
 * and the resolver's list, so an early return undoes what was set up so far.
 */
#include "devquery/net/pmc_local_interfaces.h"

#include <cstring>
#include <memory>
#include <new>

#include "compat/iphlpapi.h"
#include "compat/module.h"
#include "compat/winsock.h"
#include "devquery/net/data_gram_socket.h"
#include "devquery/net/pmc_local_routes.h"
#include "devquery/net/pmc_socket_api.h"
#include "devquery/pmc_library.h"
#include "devquery/pmc_status.h"

namespace {

using NPmcSocketAPI::api;

constexpr ULONG kAdapterFlags =
    GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_INCLUDE_PREFIX;  // 0x1E
constexpr int kHostBuffer = 1025;

using GetBestInterfaceExFn = DWORD(sockaddr*, DWORD*);
using GetAdaptersAddressesFn = ULONG(ULONG, ULONG, void*, IP_ADAPTER_ADDRESSES*, ULONG*);
using GetAdaptersInfoFn = DWORD(IP_ADAPTER_INFO*, ULONG*);

// "iphlpapi.dll" for the span of one call.
class IpHelperLibrary {
 public:
  // A failed load leaves module_ null and get then returns null, so callers test only the function
  // pointer. The pointers are good only while this object lives.
  IpHelperLibrary() : module_(PmcLoadLibrary("iphlpapi.dll", 0)) {}
  ~IpHelperLibrary() {
    if (module_) PmcFreeLibrary(module_, 0);
  }
  IpHelperLibrary(const IpHelperLibrary&) = delete;
  IpHelperLibrary& operator=(const IpHelperLibrary&) = delete;
  template <class F>
  F* get(const char* name) const {
    return module_ ? PmcProcAs<F>(GetProcAddress(module_, name)) : nullptr;
  }

 private:
  HMODULE module_;
};

// The socket library started (2.2) for the span of one call.
class SocketLibraryUse {
 public:
  // Remembers whether the start-up worked, because only a successful one may be paired with a
  // cleanup.
  SocketLibraryUse() : rc_(NPmcSocketAPI::startup_v2()) {}
  ~SocketLibraryUse() {
    if (rc_ == PMC_OK) NPmcSocketAPI::cleanup();
  }
  SocketLibraryUse(const SocketLibraryUse&) = delete;
  SocketLibraryUse& operator=(const SocketLibraryUse&) = delete;
  LONG rc() const { return rc_; }

 private:
  LONG rc_;
};

// A zero-filled buffer of the adapter list; the size protocol of the two
// adapter functions.
struct AdapterBuffer {
  // The adapter structures link to each other by pointers into this same block, so it must outlive
  // the walk over the list.
  std::unique_ptr<BYTE[]> bytes;
  bool allocate(ULONG size) {
    // A reported size of 0 counts as a failed allocation, which the callers return as -3.
    if (size == 0) return false;
    bytes.reset(new (std::nothrow) BYTE[size]);
    if (bytes) std::memset(bytes.get(), 0, size);
    return bytes != nullptr;
  }
  template <class T>
  T* as() const {
    return reinterpret_cast<T*>(bytes.get());
  }
};

bool CanMakeSocket(LONG type) {
  DataGramSocket* socket = nullptr;
  if (pmc_create_socket_any_port(type, &socket) != PMC_OK || !socket) return false;
  socket->release();
  return true;
}

// A null address counts as unspecified; a family other than IPv4 and IPv6 does not.
bool IsUnspecified(const sockaddr* address) {
  if (!address) return true;
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    static const BYTE zero[16] = {};
    return std::memcmp(in6->sin6_addr.s6_addr, zero, 16) == 0;
  }
  if (address->sa_family == AF_INET) return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr == 0;
  return false;
}

class AddressInfo {
 public:
  ~AddressInfo() {
    if (head_) api().freeaddrinfo(head_);
  }
  addrinfo** out() { return &head_; }
  addrinfo* get() const { return head_; }

 private:
  addrinfo* head_ = nullptr;
};

LONG Ipv6LocalAddressToward(CPmcNetworkAddress* destination, CPmcNetworkAddress** out) {
  // Declared before info and so destroyed after it: freeaddrinfo must run while the socket library
  // is still started.
  SocketLibraryUse sockets;
  if (sockets.rc() != PMC_OK) return sockets.rc();
  IpHelperLibrary library;
  auto* bestInterface = library.get<GetBestInterfaceExFn>("GetBestInterfaceEx");
  auto* adaptersAddresses = library.get<GetAdaptersAddressesFn>("GetAdaptersAddresses");
  if (!bestInterface || !adaptersAddresses) return PMC_E_NOT_APPLICABLE;
  // A socket library without the protocol-independent name functions
  // cannot read the text.
  if (!api().getaddrinfo || !api().getnameinfo || !api().freeaddrinfo) return PMC_E_NOT_APPLICABLE;

  const char* text = destination->get_c_str();
  if (!text) return PMC_E_ARGUMENT;
  addrinfo hints{};
  // AI_NUMERICHOST keeps getaddrinfo from looking up names: a text that is no numeric address
  // fails with -1.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  AddressInfo info;
  if (api().getaddrinfo(text, nullptr, &hints, info.out()) != 0 || !info.get()) return PMC_E_FAIL;
  const addrinfo* first = info.get();

  DWORD best = 0;
  if (bestInterface(first->ai_addr, &best) != NO_ERROR) return PMC_E_NOT_APPLICABLE;

  ULONG size = 0;
  // The first call passes no buffer and must fail with ERROR_BUFFER_OVERFLOW, which delivers the
  // needed size; the second fills the buffer. If the list has outgrown that size in between, the
  // second call fails and the result is -1.
  if (adaptersAddresses(static_cast<ULONG>(first->ai_family), kAdapterFlags, nullptr, nullptr, &size) !=
      ERROR_BUFFER_OVERFLOW)
    return PMC_E_FAIL;
  AdapterBuffer buffer;
  if (!buffer.allocate(size)) return PMC_E_MEMORY;
  if (adaptersAddresses(static_cast<ULONG>(first->ai_family), kAdapterFlags, nullptr,
                        buffer.as<IP_ADAPTER_ADDRESSES>(), &size) != NO_ERROR)
    return PMC_E_FAIL;

  for (const IP_ADAPTER_ADDRESSES* a = buffer.as<IP_ADAPTER_ADDRESSES>(); a; a = a->Next) {
    const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress;
    if (!u || !u->Address.lpSockaddr || u->Address.lpSockaddr->sa_family != first->ai_family) continue;
    // An adapter has separate indexes for IPv6 and IPv4, so the one compared with best must belong
    // to the family of the parsed text.
    const DWORD index = first->ai_family == AF_INET6 ? a->Ipv6IfIndex : a->IfIndex;
    if (index != best) continue;
    char host[kHostBuffer] = {};
    if (api().getnameinfo(u->Address.lpSockaddr, u->Address.iSockaddrLength, host, sizeof host, nullptr, 0,
                          NI_NUMERICHOST) != 0)
      return PMC_E_FAIL;
    CPmcNetworkAddress* address = CPmcNetworkAddress::Create();
    if (!address) return PMC_E_MEMORY;
    // Type and port are taken over from the destination; only the host text is new. *out is
    // written only after set succeeded, so on failure it keeps the null from
    // pmc_local_address_toward.
    const LONG rc = address->set(host, destination->get_addr_type(), destination->get_addr_port());
    if (rc != PMC_OK) {
      address->release();
      return rc;
    }
    *out = address;
    return PMC_OK;
  }
  return PMC_E_FAIL;
}

// IPv4 by GetAdaptersInfo: 0 with the answer, or 1 when the library cannot
// be asked (the caller falls back to a socket), or -3.
LONG Ipv4Present(bool* present) {
  IpHelperLibrary library;
  auto* adaptersInfo = library.get<GetAdaptersInfoFn>("GetAdaptersInfo");
  if (!adaptersInfo) return 1;
  ULONG size = 0;
  const DWORD rc = adaptersInfo(nullptr, &size);
  // ERROR_NO_DATA is a real answer, no adapter at all, and so does not lead to the socket
  // fallback.
  if (rc == ERROR_NO_DATA) {
    *present = false;
    return PMC_OK;
  }
  if (rc != ERROR_BUFFER_OVERFLOW) return 1;
  AdapterBuffer buffer;
  if (!buffer.allocate(size)) return PMC_E_MEMORY;
  if (adaptersInfo(buffer.as<IP_ADAPTER_INFO>(), &size) != NO_ERROR) return 1;
  *present = false;
  for (const IP_ADAPTER_INFO* a = buffer.as<IP_ADAPTER_INFO>(); a; a = a->Next) {
    if (a->Type == IF_TYPE_SOFTWARE_LOOPBACK) continue;
    if (std::strncmp(a->IpAddressList.IpAddress.String, "0.0.0.0", sizeof a->IpAddressList.IpAddress.String) == 0)
      continue;
    *present = true;
    break;
  }
  return PMC_OK;
}

LONG Ipv6Present(bool* present) {
  *present = false;
  IpHelperLibrary library;
  auto* adaptersAddresses = library.get<GetAdaptersAddressesFn>("GetAdaptersAddresses");
  // Unlike IPv4 there is no socket fallback: a failed query leaves false and returns 0, and only a
  // failed allocation returns an error.
  if (!adaptersAddresses) return PMC_OK;
  ULONG size = 0;
  if (adaptersAddresses(AF_INET6, kAdapterFlags, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW) return PMC_OK;
  AdapterBuffer buffer;
  if (!buffer.allocate(size)) return PMC_E_MEMORY;
  if (adaptersAddresses(AF_INET6, kAdapterFlags, nullptr, buffer.as<IP_ADAPTER_ADDRESSES>(), &size) != NO_ERROR)
    return PMC_OK;
  for (const IP_ADAPTER_ADDRESSES* a = buffer.as<IP_ADAPTER_ADDRESSES>(); a; a = a->Next) {
    if (a->IfType == IF_TYPE_SOFTWARE_LOOPBACK || a->IfType == IF_TYPE_TUNNEL) continue;
    const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress;
    if (!u || IsUnspecified(u->Address.lpSockaddr)) continue;
    *present = true;
    break;
  }
  return PMC_OK;
}

}  // namespace

LONG pmc_local_address_toward(CPmcNetworkAddress* destination, CPmcNetworkAddress** out) {
  if (!destination || !out) return PMC_E_ARGUMENT;
  *out = nullptr;
  switch (destination->get_addr_type()) {
    case PMC_ADDR_IPV4:
    case PMC_ADDR_IPX: {
      // The lock covers both the creation of the shared object and the lookup, which keeps its
      // tables in that object. No return may be added before leave.
      LocalRoutesLock::enter();
      CPmcLocalRoutes* routes = CPmcLocalRoutes::instance();
      const LONG rc = routes ? routes->find_local_address(destination, out) : PMC_E_MEMORY;
      LocalRoutesLock::leave();
      return rc;
    }
    case PMC_ADDR_IPV6:
      return Ipv6LocalAddressToward(destination, out);
    default:
      return PMC_E_ARGUMENT;
  }
}

LONG pmc_family_present(LONG type, bool* present) {
  if (!present) return PMC_E_ARGUMENT;
  *present = false;
  switch (type) {
    case PMC_ADDR_IPV4: {
      const LONG rc = Ipv4Present(present);
      // 1 is a private signal of Ipv4Present and must not reach the caller.
      if (rc != 1) return rc;
      *present = CanMakeSocket(type);
      return PMC_OK;
    }
    case PMC_ADDR_IPV6:
      return Ipv6Present(present);
    default:
      *present = CanMakeSocket(type);
      return PMC_OK;
  }
}
