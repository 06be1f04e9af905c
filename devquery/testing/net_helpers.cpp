/*
 * Releases the address layer first and unloads the socket binding after it.
 */
#include "devquery/testing/net_helpers.h"

#include "devquery/net/pmc_address_layer.h"
#include "devquery/net/pmc_socket_api.h"

namespace net_testing {

void ReleaseNetwork() {
  pmc_address_layer_release();
  NPmcSocketAPI::unload();
}

}  // namespace net_testing
