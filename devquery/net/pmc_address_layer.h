// IPmcAddressLayer: the process's one object for the platform's name
// services: classifying and normalising address texts, forward and reverse
// lookups, the local host's address and service ports. CPmcAddressLayerV6
// works over getaddrinfo/getnameinfo, CPmcAddressLayerV4 over the classic
// IPv4 functions; which one exists is decided once by whether the bound
// socket library has getaddrinfo (pmc_address_layer_init).
//
// Codes: 0; -1 a name or address function of the platform failed (its own
// code is not kept); -2 bad argument; -3 memory exhausted; -5 not available
// for IPX; -7 (V4) a text that is no IPv4 or IPX address. Operations that
// call the socket library start it (2.2 for V6, 1.1 for V4) and clean it up
// afterwards; a failed start-up is returned. The objects keep no state
// between calls: any thread may use them at once.
#pragma once

#include "compat/win_types.h"
#include "devquery/model/pmc_ptr_list.h"
#include "devquery/model/pmc_string.h"
#include "devquery/net/pmc_network_address.h"

using PmcAddressList = IPmcPtrList<CPmcNetworkAddress>;

class IPmcAddressLayer {
 public:
  // 0: the text in its canonical numeric form, a new string into *out.
  virtual LONG normalize(const char* text, IPmcString** out) = 0;
  // 1: the address type of the text into *type (0 on failure).
  virtual LONG classify(const char* text, LONG* type) = 0;
  // 2: a new list of every address the name or text resolves to (possibly
  // empty).
  virtual LONG resolve(const char* name, PmcAddressList** out) = 0;
  // 3: the host's name for an address text (reverse lookup).
  virtual LONG host_name(const char* text, IPmcString** out) = 0;
  // 4: a new address of the local host of the type (port 0).
  virtual LONG local_host_address(LONG type, CPmcNetworkAddress** out) = 0;
  // 5: the UDP port of a service name, in host byte order.
  virtual LONG service_port(const char* service, LONG type, USHORT* port) = 0;
  // 6, 7: the local address toward a destination and whether a family has
  // a usable local address (pmc_local_interfaces.h).
  virtual LONG local_address_toward(CPmcNetworkAddress* destination, CPmcNetworkAddress** out);
  virtual LONG family_present(LONG type, bool* present);
  virtual ~IPmcAddressLayer() = default;

  // classify; *known is true when the type is not 0.
  LONG is_address_text(const char* text, bool* known);
  // normalize of each text (an error is returned as it is), then the
  // normalised strings compared.
  LONG same_address_text(const char* a, const char* b, bool* same);
};

class CPmcAddressLayerV6 final : public IPmcAddressLayer {
 public:
  LONG normalize(const char* text, IPmcString** out) override;
  LONG classify(const char* text, LONG* type) override;
  LONG resolve(const char* name, PmcAddressList** out) override;
  LONG host_name(const char* text, IPmcString** out) override;
  LONG local_host_address(LONG type, CPmcNetworkAddress** out) override;
  LONG service_port(const char* service, LONG type, USHORT* port) override;
};

class CPmcAddressLayerV4 final : public IPmcAddressLayer {
 public:
  LONG normalize(const char* text, IPmcString** out) override;
  // Needs no socket library.
  LONG classify(const char* text, LONG* type) override;
  LONG resolve(const char* name, PmcAddressList** out) override;
  LONG host_name(const char* text, IPmcString** out) override;
  LONG local_host_address(LONG type, CPmcNetworkAddress** out) override;
  LONG service_port(const char* service, LONG type, USHORT* port) override;
};

// true when the text is exactly 21 characters and reads as the IPX form
// "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x" (network number, colon, node number).
bool IsIpxAddressText(const char* text);

// Creates the process's layer once: V6 when the socket library has the
// protocol-independent name functions, else V4 (also when the library
// cannot be loaded). 0, or -3.
int pmc_address_layer_init();
// The layer (null before pmc_address_layer_init succeeded).
IPmcAddressLayer* pmc_address_layer();
// Frees the layer, as the library's unload does; the next use chooses
// again.
void pmc_address_layer_release();

// The layer's normalize, classify, is_address_text and same_address_text;
// each creates the layer first and returns that error when it fails.
int pmc_address_parse(const char* text, IPmcString** normalized);
int pmc_address_get_type(const char* text, LONG* type);
int pmc_address_is_known(const char* text, bool* known);
int pmc_address_equals(const char* a, const char* b, bool* same);
