// The address layer's questions about the machine's own interfaces
// (IPmcAddressLayer slots 6 and 7): the local address that traffic to a
// destination leaves from, and whether an address family has a usable local
// address. IPv6 and the family test ask the IP Helper library
// ("iphlpapi.dll", loaded by name for each call) directly; IPv4 routes go
// through CPmcLocalRoutes.
#pragma once

#include "compat/win_types.h"
#include "devquery/net/pmc_network_address.h"

// A new address (the destination's type and port) into *out. IPv4 and IPX
// destinations: CPmcLocalRoutes::find_local_address under the local-routes
// lock (IPX: -5). IPv6: the first address of the adapter that
// GetBestInterfaceEx names for the destination; -5 when the library, one of
// its functions or the socket library's protocol-independent name
// functions are missing or there is no best interface, -1 when no adapter
// matches or a platform call fails, -3 without memory; a failed socket
// start-up is returned. Other types: -2.
LONG pmc_local_address_toward(CPmcNetworkAddress* destination, CPmcNetworkAddress** out);

// Whether the machine has a usable address of the type into *present (-2
// for a null pointer). IPv4: an adapter that is not loopback and whose first
// address is not 0.0.0.0 (GetAdaptersInfo), or, when that cannot be asked,
// whether an IPv4 datagram socket can be made. IPv6: an adapter that is
// neither loopback nor a tunnel and whose first unicast address is not the
// unspecified address (GetAdaptersAddresses; missing: false). Other types:
// whether a datagram socket of the type can be made. 0, or -3 when the
// adapter list cannot be had.
LONG pmc_family_present(LONG type, bool* present);
