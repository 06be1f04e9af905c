// Counters of the socket functions (compat/winsock.h), for tests.
#pragma once

#include <cstdint>

#include "compat/winsock.h"

namespace compat {
// Outstanding WSAStartup calls of the process (for tests).
KP_API int WinsockStartupCount();
// Calls of socket() so far in the process, failed ones too (for tests).
KP_API uint64_t WinsockSocketCalls();
}  // namespace compat
