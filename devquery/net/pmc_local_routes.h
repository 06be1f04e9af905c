// CPmcLocalRoutes: the process's one route lookup over the machine's IPv4
// route table, through a route provider (IP Helper, else the MIB-II agent
// extension) chosen at the first lookup that can load one and kept until
// the process ends. The route and address tables live only during one
// lookup.
//
// Codes: 0; -1 nothing found; -2 bad argument, or a matching route whose
// interface has no address row; -3 memory exhausted; -5 a destination that
// is not IPv4; -8 no route provider could be loaded; -10 a provider's query
// failed.
#pragma once

#include "compat/sync.h"
#include "compat/win_types.h"
#include "devquery/net/pmc_network_address.h"
#include "devquery/net/pmc_route_provider.h"

class CPmcLocalRoutes final {
 public:
  // The process's object, made on first use; null when memory runs out.
  // The caller holds the creation lock (LocalRoutesLock).
  static CPmcLocalRoutes* instance();

  // The local address that traffic to `destination` (IPv4) leaves from, a
  // new address with the destination's type and port into *out: the
  // interface of the first route whose destination is the destination's
  // own address; else of the longest matching prefix (mask greater than
  // 0); else of the first default route. The interface's first address row
  // is the answer. The caller holds the creation lock.
  LONG find_local_address(CPmcNetworkAddress* destination, CPmcNetworkAddress** out);

  // The provider's operations; -8 (and null) without a provider.
  PmcRouteTable* get_routes(LONG* error);
  LONG get_interface_count();
  PmcInterfaceTable* get_interfaces(LONG* error);
  PmcAddressTable* get_addresses(LONG* error);

  ~CPmcLocalRoutes();
  CPmcLocalRoutes(const CPmcLocalRoutes&) = delete;
  CPmcLocalRoutes& operator=(const CPmcLocalRoutes&) = delete;

 private:
  CPmcLocalRoutes();
  // Releases the cached tables, makes the provider when there is none yet
  // and fetches the route table.
  LONG refresh();
  void release_tables();
  // The first address row of the interface (the address table fetched on
  // first need): 0, -2 when the interface has none, or the fetch's error.
  LONG address_of(DWORD interface_index, DWORD* address);

  CRITICAL_SECTION lock_;
  IPmcRouteProvider* provider_ = nullptr;
  PmcRouteTable* routes_ = nullptr;
  PmcAddressTable* addresses_ = nullptr;
};

// The process-wide critical section that guards the creation of
// CPmcLocalRoutes and every IPv4 lookup. The library's start-up creates it
// and its unload deletes it; enter() creates it when a program that links
// the library's code has not run the start-up.
namespace LocalRoutesLock {
void create();
void destroy();
void enter();
void leave();
}  // namespace LocalRoutesLock

// Frees the process's CPmcLocalRoutes with its provider, as the process's
// end does; the next lookup chooses a provider again.
void pmc_local_routes_release();
