/*
 * Turns address texts, host names and service names into types, normal forms, address lists and
 * ports through one layer object shared by the process. The layer is made on first use and its
 * kind depends on whether IPv6 is available: one variant works through getaddrinfo and
 * getnameinfo, the other through the older hostent calls and its own parsing. Operations that call
 * the socket library hold a LibraryUse for their whole span. New results are stored in the out
 * parameter only when complete, and the caller then owns them. Releasing the layer makes pointers
 * to it invalid.
 */
#include "devquery/net/pmc_address_layer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "compat/winsock.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/net/pmc_local_interfaces.h"
#include "devquery/net/pmc_socket_api.h"
#include "devquery/pmc_status.h"

namespace {

using NPmcSocketAPI::api;

constexpr int kHostBuffer = 1025;
constexpr int kServiceBuffer = 32;
constexpr char kIpxFormat[] = "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x";

// The socket library, started for the span of one operation.
class LibraryUse {
 public:
  explicit LibraryUse(bool version2)
      : rc_(version2 ? NPmcSocketAPI::startup_v2() : NPmcSocketAPI::startup_v1()) {}
  // Only a successful start-up is undone. A cleanup after a failed one would take away a start-up
  // that belongs to another user of the library.
  ~LibraryUse() {
    if (rc_ == PMC_OK) NPmcSocketAPI::cleanup();
  }
  // A copy would run the cleanup a second time for one start-up.
  LibraryUse(const LibraryUse&) = delete;
  LibraryUse& operator=(const LibraryUse&) = delete;
  LONG rc() const { return rc_; }

 private:
  LONG rc_;
};

// getaddrinfo's result list, freed with the library's freeaddrinfo.
class AddressInfoList {
 public:
  AddressInfoList() = default;
  // Freeing needs the library to be still started, so a list is declared after the LibraryUse of
  // its function: locals are destroyed in reverse order. The null check covers a lookup that
  // failed.
  ~AddressInfoList() {
    if (head_) api().freeaddrinfo(head_);
  }
  AddressInfoList(const AddressInfoList&) = delete;
  AddressInfoList& operator=(const AddressInfoList&) = delete;
  addrinfo** out() { return &head_; }
  addrinfo* get() const { return head_; }

 private:
  addrinfo* head_ = nullptr;
};

bool Lookup(const char* node, const char* service, int flags, int family, AddressInfoList& list) {
  addrinfo hints{};
  hints.ai_flags = flags;
  hints.ai_family = family;
  // Without a socket type, getaddrinfo may return the same address once for each type, and resolve
  // would list it several times.
  hints.ai_socktype = SOCK_DGRAM;
  // An empty result counts as a failure, so callers can use the first entry without a check.
  return api().getaddrinfo(node, service, &hints, list.out()) == 0 && list.get();
}

LONG NewString(const char* text, IPmcString** out) {
  LONG error = PMC_OK;
  IPmcString* s = pmc_create_string(&error);
  if (!s) return PMC_E_MEMORY;
  // The new string is released when its text cannot be set, and out is written only on success.
  if (s->set_text(text) != PMC_OK) {
    s->release();
    return PMC_E_MEMORY;
  }
  *out = s;
  return PMC_OK;
}

// A new address from a getaddrinfo result: numeric host text, the type of
// its family, the port of its service text.
LONG AddressOf(const addrinfo* ai, CPmcNetworkAddress** out, bool* skipped) {
  char host[kHostBuffer] = {};
  char service[kServiceBuffer] = {};
  // Both numeric flags keep this call from asking a name service. When the lookup had no service,
  // the port text is "0" and the address gets port 0.
  if (api().getnameinfo(ai->ai_addr, static_cast<int>(ai->ai_addrlen), host, sizeof host, service, sizeof service,
                        NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    *skipped = true;
    return PMC_E_FAIL;
  }
  CPmcNetworkAddress* address = CPmcNetworkAddress::Create();
  if (!address) return PMC_E_MEMORY;
  const LONG rc = address->set(host, AddressFamilyToType(ai->ai_family), static_cast<USHORT>(std::atoi(service)));
  if (rc != PMC_OK) {
    address->release();
    return rc;
  }
  *out = address;
  return PMC_OK;
}

// Dotted text of 4 numbers below 256 and nothing after them.
bool ReadIpv4(const char* text, unsigned parts[4]) {
  char extra = 0;
  return std::sscanf(text, "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &extra) == 4 &&
         parts[0] < 256 && parts[1] < 256 && parts[2] < 256 && parts[3] < 256;
}

bool IsBroadcastText(const char* text) { return std::strncmp(text, "255.255.255.255", 15) == 0; }

// Appends a new address to the list; the address is released when the list
// refuses it.
LONG Append(PmcAddressList* list, CPmcNetworkAddress* address) {
  // After a failure the address is gone and the caller must not touch it again.
  const LONG rc = list->add_tail(address);
  if (rc != PMC_OK) address->release();
  return rc;
}

// Lets an early return drop a list that is only partly filled.
struct ListReleaser {
  void operator()(PmcAddressList* list) const { list->release(); }
};
using ListPtr = std::unique_ptr<PmcAddressList, ListReleaser>;

}  // namespace

bool IsIpxAddressText(const char* text) {
  // Eight digits, a colon and twelve digits make 21 characters. The length has to be checked apart
  // because sscanf accepts a single digit for %2x and ignores what follows the last field.
  if (!text || std::strlen(text) != 21) return false;
  unsigned f[10];
  return std::sscanf(text, kIpxFormat, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9]) == 10;
}

LONG IPmcAddressLayer::local_address_toward(CPmcNetworkAddress* destination, CPmcNetworkAddress** out) {
  return pmc_local_address_toward(destination, out);
}

LONG IPmcAddressLayer::family_present(LONG type, bool* present) { return pmc_family_present(type, present); }

LONG IPmcAddressLayer::is_address_text(const char* text, bool* known) {
  if (!known) return PMC_E_ARGUMENT;
  *known = false;
  LONG type = PMC_ADDR_NONE;
  // A text that classify refuses comes back as its error code, with known left false. PMC_OK with
  // false is left for a text that was read but whose family has no address type.
  const LONG rc = classify(text, &type);
  if (rc != PMC_OK) return rc;
  *known = type != PMC_ADDR_NONE;
  return PMC_OK;
}

LONG IPmcAddressLayer::same_address_text(const char* a, const char* b, bool* same) {
  if (!same) return PMC_E_ARGUMENT;
  *same = false;
  IPmcString* na = nullptr;
  if (const LONG rc = normalize(a, &na); rc != PMC_OK) return rc;
  // Owned at once, so the first string is released even if the second text fails.
  PmcStringPtr ownedA(na);
  IPmcString* nb = nullptr;
  if (const LONG rc = normalize(b, &nb); rc != PMC_OK) return rc;
  PmcStringPtr ownedB(nb);
  *same = na->equals_string(nb);
  return PMC_OK;
}

// ---- CPmcAddressLayerV6

LONG CPmcAddressLayerV6::classify(const char* text, LONG* type) {
  if (!text || !type) return PMC_E_ARGUMENT;
  *type = PMC_ADDR_NONE;
  // Tested first, as IPX text needs no library and getaddrinfo is not asked about it.
  if (IsIpxAddressText(text)) {
    *type = PMC_ADDR_IPX;
    return PMC_OK;
  }
  LibraryUse use(true);
  if (use.rc() != PMC_OK) return use.rc();
  AddressInfoList list;
  // AI_NUMERICHOST forbids name resolution: a host name fails at once instead of starting a query.
  if (!Lookup(text, nullptr, AI_PASSIVE | AI_NUMERICHOST, AF_UNSPEC, list)) return PMC_E_FAIL;
  *type = AddressFamilyToType(list.get()->ai_family);
  return PMC_OK;
}

namespace {

// The host text of a numeric address text through getnameinfo with
// `flags`: its canonical numeric form or its host name.
LONG NameOfNumericText(const char* text, int flags, IPmcString** out) {
  if (!text || !out) return PMC_E_ARGUMENT;
  *out = nullptr;
  LibraryUse use(true);
  if (use.rc() != PMC_OK) return use.rc();
  AddressInfoList list;
  if (!Lookup(text, nullptr, AI_PASSIVE | AI_NUMERICHOST, AF_UNSPEC, list)) return PMC_E_FAIL;
  char host[kHostBuffer] = {};
  const addrinfo* ai = list.get();
  // The flags alone decide the result. With NI_NUMERICHOST, "0:0:0:0:0:0:0:1" comes back as "::1";
  // without it the address is looked up by name.
  if (api().getnameinfo(ai->ai_addr, static_cast<int>(ai->ai_addrlen), host, sizeof host, nullptr, 0, flags) != 0)
    return PMC_E_FAIL;
  return NewString(host, out);
}

}  // namespace

LONG CPmcAddressLayerV6::normalize(const char* text, IPmcString** out) {
  return NameOfNumericText(text, NI_NUMERICHOST, out);
}

LONG CPmcAddressLayerV6::host_name(const char* text, IPmcString** out) {
  // A name is not demanded by these flags, so an address that has none comes back as numeric text
  // and not as an error.
  return NameOfNumericText(text, NI_NOFQDN, out);
}

LONG CPmcAddressLayerV6::resolve(const char* name, PmcAddressList** out) {
  if (!name || !out) return PMC_E_ARGUMENT;
  *out = nullptr;
  LibraryUse use(true);
  if (use.rc() != PMC_OK) return use.rc();
  AddressInfoList found;
  if (!Lookup(name, nullptr, AI_PASSIVE, AF_UNSPEC, found)) return PMC_E_FAIL;
  LONG status = PMC_OK;
  ListPtr list(pmc_create_ptr_list<CPmcNetworkAddress>(&status));
  if (!list) return status;
  for (const addrinfo* ai = found.get(); ai; ai = ai->ai_next) {
    CPmcNetworkAddress* address = nullptr;
    bool skipped = false;
    const LONG rc = AddressOf(ai, &address, &skipped);
    // Has to come before the rc check, because a skipped entry also carries PMC_E_FAIL. One
    // unreadable entry is passed over; if all are, the caller gets an empty list and PMC_OK.
    if (skipped) continue;
    if (rc != PMC_OK) return rc;
    if (const LONG added = Append(list.get(), address); added != PMC_OK) return added;
  }
  *out = list.release();
  return PMC_OK;
}

LONG CPmcAddressLayerV6::local_host_address(LONG type, CPmcNetworkAddress** out) {
  if (!out) return PMC_E_ARGUMENT;
  *out = nullptr;
  if (type == PMC_ADDR_IPX) return PMC_E_NOT_APPLICABLE;
  LibraryUse use(true);
  if (use.rc() != PMC_OK) return use.rc();
  char name[kHostBuffer] = {};
  if (api().gethostname(name, sizeof name) != 0) return PMC_E_FAIL;
  // PMC_ADDR_NONE maps to family 0, which lets the host's first address of any family answer.
  AddressInfoList found;
  if (!Lookup(name, nullptr, AI_PASSIVE, AddressTypeToFamily(type), found)) return PMC_E_FAIL;
  bool skipped = false;
  const LONG rc = AddressOf(found.get(), out, &skipped);
  // Only the first entry is used here, so one that cannot be read is a failure and not something
  // to pass over.
  return skipped ? PMC_E_FAIL : rc;
}

LONG CPmcAddressLayerV6::service_port(const char* service, LONG type, USHORT* port) {
  if (!service || !port) return PMC_E_ARGUMENT;
  LibraryUse use(true);
  if (use.rc() != PMC_OK) return use.rc();
  AddressInfoList found;
  // With no host given, the result holds a wildcard address plus the port, and only the port is
  // read. The datagram hint in Lookup selects the UDP service: "snmp" gives "161" and then 161.
  if (!Lookup(nullptr, service, AI_PASSIVE, AddressTypeToFamily(type), found)) return PMC_E_FAIL;
  char text[kServiceBuffer] = {};
  const addrinfo* ai = found.get();
  if (api().getnameinfo(ai->ai_addr, static_cast<int>(ai->ai_addrlen), nullptr, 0, text, sizeof text,
                        NI_NUMERICSERV) != 0)
    return PMC_E_FAIL;
  *port = static_cast<USHORT>(std::atoi(text));
  return PMC_OK;
}

// ---- CPmcAddressLayerV4

LONG CPmcAddressLayerV4::classify(const char* text, LONG* type) {
  if (!text || !type) return PMC_E_ARGUMENT;
  unsigned parts[4];
  // Plain parsing, so this variant classifies without starting the library. Unlike the IPv6
  // variant, it has its own error code for a text it does not know.
  if (ReadIpv4(text, parts)) {
    *type = PMC_ADDR_IPV4;
  } else if (IsIpxAddressText(text)) {
    *type = PMC_ADDR_IPX;
  } else {
    *type = PMC_ADDR_NONE;
    return PMC_E_UNKNOWN_ADDRESS;
  }
  return PMC_OK;
}

LONG CPmcAddressLayerV4::normalize(const char* text, IPmcString** out) {
  if (!text || !out) return PMC_E_ARGUMENT;
  *out = nullptr;
  LONG type = PMC_ADDR_NONE;
  if (const LONG rc = classify(text, &type); rc != PMC_OK) return rc;
  // IPX text has no other normal form here and is returned as given.
  if (type == PMC_ADDR_IPX) return NewString(text, out);
  unsigned parts[4];
  // The result can be ignored: classify has just accepted this text, and with IPX already handled
  // it must be IPv4.
  ReadIpv4(text, parts);
  char dotted[16];
  std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
  return NewString(dotted, out);
}

LONG CPmcAddressLayerV4::resolve(const char* name, PmcAddressList** out) {
  if (!name || !out) return PMC_E_ARGUMENT;
  *out = nullptr;
  LibraryUse use(false);
  if (use.rc() != PMC_OK) return use.rc();
  // The entry belongs to the library, which reuses it for later calls on the same thread. It must
  // be read before another lookup is made.
  const hostent* entry = api().gethostbyname(name);
  if (!entry) return PMC_E_FAIL;
  LONG status = PMC_OK;
  ListPtr list(pmc_create_ptr_list<CPmcNetworkAddress>(&status));
  if (!list) return status;
  const LONG type = AddressFamilyToType(entry->h_addrtype);
  for (char** a = entry->h_addr_list; a && *a; ++a) {
    in_addr address{};
    // Copied byte by byte because the list holds plain character pointers with no promise of
    // alignment.
    std::memcpy(&address, *a, sizeof address);
    const char* text = api().inet_ntoa(address);
    if (!text) return PMC_E_FAIL;
    CPmcNetworkAddress* item = CPmcNetworkAddress::Create();
    if (!item) return PMC_E_MEMORY;
    // inet_ntoa returns a buffer that its next call overwrites, so the text is handed over within
    // the same pass of the loop.
    if (const LONG rc = item->set(text, type, 0); rc != PMC_OK) {
      item->release();
      return rc;
    }
    if (const LONG added = Append(list.get(), item); added != PMC_OK) return added;
  }
  *out = list.release();
  return PMC_OK;
}

LONG CPmcAddressLayerV4::host_name(const char* text, IPmcString** out) {
  if (!text || !out) return PMC_E_ARGUMENT;
  *out = nullptr;
  LibraryUse use(false);
  if (use.rc() != PMC_OK) return use.rc();
  // The result is already in network byte order, the form gethostbyaddr expects, so its bytes are
  // passed on unchanged.
  const ULONG address = api().inet_addr(text);
  // INADDR_NONE is also the valid broadcast address.
  if (address == INADDR_NONE && !IsBroadcastText(text)) return PMC_E_FAIL;
  const hostent* entry = api().gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
  if (!entry || !entry->h_name) return PMC_E_FAIL;
  return NewString(entry->h_name, out);
}

LONG CPmcAddressLayerV4::local_host_address(LONG type, CPmcNetworkAddress** out) {
  if (!out) return PMC_E_ARGUMENT;
  *out = nullptr;
  // The type is tested only for IPX. Otherwise the host's first address is returned, with its type
  // taken from the entry and not from the request.
  if (type == PMC_ADDR_IPX) return PMC_E_NOT_APPLICABLE;
  LibraryUse use(false);
  if (use.rc() != PMC_OK) return use.rc();
  char name[kHostBuffer] = {};
  if (api().gethostname(name, sizeof name) != 0) return PMC_E_FAIL;
  const hostent* entry = api().gethostbyname(name);
  if (!entry || !entry->h_addr_list || !entry->h_addr_list[0]) return PMC_E_FAIL;
  in_addr first{};
  std::memcpy(&first, entry->h_addr_list[0], sizeof first);
  const char* text = api().inet_ntoa(first);
  if (!text) return PMC_E_FAIL;
  CPmcNetworkAddress* address = CPmcNetworkAddress::Create();
  if (!address) return PMC_E_MEMORY;
  if (const LONG rc = address->set(text, AddressFamilyToType(entry->h_addrtype), 0); rc != PMC_OK) {
    address->release();
    return rc;
  }
  *out = address;
  return PMC_OK;
}

LONG CPmcAddressLayerV4::service_port(const char* service, LONG, USHORT* port) {
  if (!service || !port) return PMC_E_ARGUMENT;
  LibraryUse use(false);
  if (use.rc() != PMC_OK) return use.rc();
  // The port comes in network byte order. On a little-endian machine 161 reads as 0xA100 until
  // ntohs swaps it.
  const servent* entry = api().getservbyname(service, "udp");
  if (!entry) return PMC_E_FAIL;
  *port = api().ntohs(static_cast<USHORT>(entry->s_port));
  return PMC_OK;
}

// ---- the process's layer

namespace {

std::mutex g_layerLock;  // constant-initialised: outlives the release at exit
// Read without the lock; creation and release take it.
std::atomic<IPmcAddressLayer*> g_layer{nullptr};

struct ReleaseAtExit {
  ~ReleaseAtExit() { pmc_address_layer_release(); }
} g_releaseAtExit;

}  // namespace

int pmc_address_layer_init() {
  // The quick path once the layer exists. The acquire pairs with the release store below, so a
  // thread that sees the pointer also sees the finished object.
  if (g_layer.load(std::memory_order_acquire)) return PMC_OK;
  std::lock_guard<std::mutex> guard(g_layerLock);
  // Another thread may have made the layer while this one waited for the lock. The lock already
  // orders the memory, so a relaxed load is enough.
  if (g_layer.load(std::memory_order_relaxed)) return PMC_OK;
  IPmcAddressLayer* layer = nullptr;
  // Asked once for each layer: the choice stands until the layer is released, and the next init
  // asks again.
  if (NPmcSocketAPI::is_ipv6_available()) {
    layer = new (std::nothrow) CPmcAddressLayerV6;
  } else {
    layer = new (std::nothrow) CPmcAddressLayerV4;
  }
  if (!layer) return PMC_E_MEMORY;
  g_layer.store(layer, std::memory_order_release);
  return PMC_OK;
}

// Null before the first init and after a release, so callers run the init first, as the functions
// below do.
IPmcAddressLayer* pmc_address_layer() { return g_layer.load(std::memory_order_acquire); }

void pmc_address_layer_release() {
  std::lock_guard<std::mutex> guard(g_layerLock);
  // Taking the pointer out and deleting null are both harmless when there is no layer, so this may
  // run more than once. Callers still using an earlier pointer must have finished, as nothing
  // counts them.
  delete g_layer.exchange(nullptr, std::memory_order_acq_rel);
}

int pmc_address_parse(const char* text, IPmcString** normalized) {
  if (const int rc = pmc_address_layer_init(); rc != PMC_OK) return rc;
  // Argument checks are left to the layer, so a null text gives PMC_E_ARGUMENT only once the layer
  // exists; a failed init is reported first.
  return pmc_address_layer()->normalize(text, normalized);
}

int pmc_address_get_type(const char* text, LONG* type) {
  if (const int rc = pmc_address_layer_init(); rc != PMC_OK) return rc;
  return pmc_address_layer()->classify(text, type);
}

int pmc_address_is_known(const char* text, bool* known) {
  if (const int rc = pmc_address_layer_init(); rc != PMC_OK) return rc;
  return pmc_address_layer()->is_address_text(text, known);
}

int pmc_address_equals(const char* a, const char* b, bool* same) {
  if (const int rc = pmc_address_layer_init(); rc != PMC_OK) return rc;
  return pmc_address_layer()->same_address_text(a, b, same);
}
