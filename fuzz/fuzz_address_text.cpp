// kp-fuzz-link: devquery_core
// Address texts of devquery: any input is typed or refused by both address
// layers and by a network address, nothing crashes, and what is accepted
// reads back through its stored text to an equal address.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "devquery/model/pms_ptr.h"
#include "devquery/net/data_gram_socket.h"
#include "devquery/net/pmc_address_layer.h"
#include "devquery/net/pmc_network_address.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Normalising an accepted text keeps its type and is idempotent.
void LayerRoundTrips(IPmcAddressLayer& layer, const char* text) {
  LONG type = -1;
  if (layer.classify(text, &type) != PMC_OK || type == PMC_ADDR_NONE) return;
  IPmcString* once = nullptr;
  if (layer.normalize(text, &once) != PMC_OK) return;
  PmcStringPtr first(once);
  Check(once->c_str() != nullptr);
  LONG again = -1;
  Check(layer.classify(once->c_str(), &again) == PMC_OK && again == type);
  IPmcString* twice = nullptr;
  Check(layer.normalize(once->c_str(), &twice) == PMC_OK);
  PmcStringPtr second(twice);
  Check(twice->equals_string(once));
}

void AddressRoundTrips(const char* text) {
  PmcAddressPtr a(pmc_create_address(nullptr));
  if (!a || a->set_text(text) != PMC_OK) return;
  const char* stored = a->get_c_str();
  Check(stored != nullptr);
  for (const char* p = stored; *p; ++p) Check(*p < 'A' || *p > 'F');
  PmcAddressPtr b(pmc_create_address(nullptr));
  Check(b && b->set_text(stored) == PMC_OK);
  Check(b->get_addr_type() == a->get_addr_type());
  Check(std::strcmp(b->get_c_str(), stored) == 0);
  // IPX texts have no numeric form under the protocol-independent layer, so
  // they never compare equal there.
  if (a->get_addr_type() != PMC_ADDR_IPX || dynamic_cast<CPmcAddressLayerV4*>(pmc_address_layer()))
    Check(a->equals(b.get()) && b->equals(a.get()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const char* text = input.c_str();  // up to the first NUL

  const bool ipx = IsIpxAddressText(text);
  Check(!ipx || std::strlen(text) == 21);

  CPmcAddressLayerV4 v4;
  CPmcAddressLayerV6 v6;
  LayerRoundTrips(v4, text);
  LayerRoundTrips(v6, text);
  AddressRoundTrips(text);

  BYTE group[16];
  ParseIPv6GroupText(text, group);
  return 0;
}
