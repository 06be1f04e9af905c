// What every test of the network code starts and ends with, without the
// socket headers the network fixture brings.
#pragma once

namespace net_testing {

// Forgets the socket binding and the address layer, as an unload of the
// library does.
void ReleaseNetwork();

}  // namespace net_testing
