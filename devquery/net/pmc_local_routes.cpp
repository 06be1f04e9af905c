/*
 * Finds the local address for an IPv4 destination by searching the machine's route table and then
 * the address table for the chosen route's interface. A lookup runs refresh, which drops old
 * tables, picks a provider if none is held and fetches the routes; address_of fetches the address
 * table on first need. The tables are released when the lookup ends, while the provider stays.
 * Creation and lookup rely on the caller holding LocalRoutesLock. Addresses are compared as 32-bit
 * numbers with the first dotted part in the top byte.
 */
#include "devquery/net/pmc_local_routes.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "compat/module.h"
#include "devquery/pmc_status.h"

namespace {

constexpr LONG kNoProvider = -8;

CPmcLocalRoutes* g_routes = nullptr;

CRITICAL_SECTION g_lock;
bool g_lockExists = false;
std::mutex g_lockGuard;  // guards g_lockExists against a racing create

void DestroyAtExit() { pmc_local_routes_release(); }

template <class Row>
void Release(IPmcRowTable<Row>*& table) {
  if (table) table->release();
  table = nullptr;
}

// The rows' numbers read from the dotted text, most significant first.
bool ReadDotted(const char* text, DWORD* value) {
  int p[4];
  if (!text || std::sscanf(text, "%d.%d.%d.%d", &p[0], &p[1], &p[2], &p[3]) != 4) return false;
  *value = (static_cast<DWORD>(p[0] & 0xFF) << 24) | (static_cast<DWORD>(p[1] & 0xFF) << 16) |
           (static_cast<DWORD>(p[2] & 0xFF) << 8) | static_cast<DWORD>(p[3] & 0xFF);
  return true;
}

}  // namespace

namespace LocalRoutesLock {

void create() {
  std::lock_guard<std::mutex> g(g_lockGuard);
  if (g_lockExists) return;
  InitializeCriticalSection(&g_lock);
  g_lockExists = true;
}

void destroy() {
  std::lock_guard<std::mutex> g(g_lockGuard);
  if (!g_lockExists) return;
  DeleteCriticalSection(&g_lock);
  g_lockExists = false;
}

void enter() {
  // Makes the section if the start-up has not; once it exists this is only a check under
  // g_lockGuard.
  create();
  EnterCriticalSection(&g_lock);
}

void leave() { LeaveCriticalSection(&g_lock); }

}  // namespace LocalRoutesLock

CPmcLocalRoutes::CPmcLocalRoutes() { InitializeCriticalSection(&lock_); }

CPmcLocalRoutes::~CPmcLocalRoutes() {
  release_tables();
  if (provider_) provider_->release();
  DeleteCriticalSection(&lock_);
}

CPmcLocalRoutes* CPmcLocalRoutes::instance() {
  if (!g_routes) {
    // The module loader exists before the exit step is registered, so it
    // is still there when the step frees the provider's library.
    GetModuleHandleA(nullptr);
    // The object can be freed and made again, so the flag keeps the exit step from being
    // registered twice; a failed atexit is tried again at the next creation.
    static bool registered = false;
    g_routes = new (std::nothrow) CPmcLocalRoutes;
    if (g_routes && !registered) registered = std::atexit(DestroyAtExit) == 0;
  }
  return g_routes;
}

void pmc_local_routes_release() {
  // Takes no lock itself, so no lookup may be running when this is called.
  delete g_routes;
  g_routes = nullptr;
}

void CPmcLocalRoutes::release_tables() {
  Release(routes_);
  Release(addresses_);
}

PmcRouteTable* CPmcLocalRoutes::get_routes(LONG* error) {
  if (!provider_) {
    if (error) *error = kNoProvider;
    return nullptr;
  }
  // The returned table belongs to the caller, who must release it.
  return provider_->get_routes(error);
}

LONG CPmcLocalRoutes::get_interface_count() { return provider_ ? provider_->get_interface_count() : kNoProvider; }

PmcInterfaceTable* CPmcLocalRoutes::get_interfaces(LONG* error) {
  if (!provider_) {
    if (error) *error = kNoProvider;
    return nullptr;
  }
  return provider_->get_interfaces(error);
}

PmcAddressTable* CPmcLocalRoutes::get_addresses(LONG* error) {
  if (!provider_) {
    if (error) *error = kNoProvider;
    return nullptr;
  }
  return provider_->get_addresses(error);
}

LONG CPmcLocalRoutes::refresh() {
  release_tables();
  EnterCriticalSection(&lock_);
  if (!provider_) {
    // IP Helper comes first and so wins when both would load. The loop releases a candidate that
    // is not taken, and load is not called once a provider is set. If neither loads, provider_
    // stays null, get_routes below reports -8 and the next lookup tries again.
    IPmcRouteProvider* candidates[2] = {new (std::nothrow) CPmcIpHelperRouteProvider,
                                        new (std::nothrow) CPmcMib2RouteProvider};
    for (IPmcRouteProvider*& p : candidates) {
      if (!p) continue;
      if (!provider_ && p->load() == PMC_OK) {
        provider_ = p;
        p = nullptr;
      }
      if (p) p->release();
    }
  }
  LeaveCriticalSection(&lock_);
  LONG error = PMC_OK;
  routes_ = get_routes(&error);
  // A null table without an error code still has to become a failure.
  if (!routes_) return error != PMC_OK ? error : PMC_E_FAIL;
  return PMC_OK;
}

LONG CPmcLocalRoutes::address_of(DWORD interface_index, DWORD* address) {
  if (!addresses_) {
    LONG error = PMC_OK;
    addresses_ = get_addresses(&error);
    if (!addresses_) return error != PMC_OK ? error : PMC_E_FAIL;
  }
  for (size_t i = 0; i < addresses_->get_count(); ++i) {
    const PmcAddressRow* row = addresses_->get_at(i);
    if (row->interface_index == interface_index) {
      *address = row->address;
      return PMC_OK;
    }
  }
  return PMC_E_ARGUMENT;
}

LONG CPmcLocalRoutes::find_local_address(CPmcNetworkAddress* destination, CPmcNetworkAddress** out) {
  if (!destination || !out || !destination->is_valid_address()) return PMC_E_ARGUMENT;
  *out = nullptr;
  if (destination->get_addr_type() != PMC_ADDR_IPV4) return PMC_E_NOT_APPLICABLE;

  // Releases the tables on each return below, so the next lookup fetches the machine's current
  // routes.
  struct TablesAfter {
    CPmcLocalRoutes* self;
    ~TablesAfter() { self->release_tables(); }
  } after{this};

  LONG rc = refresh();
  if (rc != PMC_OK) return rc;
  DWORD d = 0;
  if (!ReadDotted(destination->get_c_str(), &d)) return PMC_E_ARGUMENT;

  bool found = false;
  DWORD local = 0;
  const size_t count = routes_->get_count();
  // A route to the destination's own address.
  for (size_t i = 0; i < count && !found; ++i) {
    const PmcRouteRow* r = routes_->get_at(i);
    if (r->destination != d) continue;
    rc = address_of(r->interface_index, &local);
    if (rc != PMC_OK) return rc;
    found = true;
  }
  // The longest matching prefix; mask 0 never counts here.
  DWORD best_mask = 0;
  for (size_t i = 0; i < count && !found; ++i) {
    const PmcRouteRow* r = routes_->get_at(i);
    if (r->mask <= best_mask || (d & r->mask) != (r->destination & r->mask)) continue;
    rc = address_of(r->interface_index, &local);
    if (rc != PMC_OK) return rc;
    best_mask = r->mask;
  }
  if (best_mask != 0) found = true;
  // The default route.
  for (size_t i = 0; i < count && !found; ++i) {
    const PmcRouteRow* r = routes_->get_at(i);
    if (r->destination != 0) continue;
    rc = address_of(r->interface_index, &local);
    if (rc != PMC_OK) return rc;
    found = true;
  }
  if (!found) return PMC_E_FAIL;

  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>((local >> 24) & 0xFF),
                static_cast<int>((local >> 16) & 0xFF), static_cast<int>((local >> 8) & 0xFF),
                static_cast<int>(local & 0xFF));
  CPmcNetworkAddress* address = CPmcNetworkAddress::Create();
  if (!address) return PMC_E_MEMORY;
  rc = address->set(text, destination->get_addr_type(), destination->get_addr_port());
  if (rc != PMC_OK) {
    address->release();
    return rc;
  }
  *out = address;
  return PMC_OK;
}
