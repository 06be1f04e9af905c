// The address of the computer that prints, as text for the job information.
// Both functions load the socket library "Ws2_32" by name for each call
// (start-up, look-up, clean-up, free), so the plug-in does not import it.
#pragma once

#include <cstddef>

#include "compat/win_types.h"

namespace Kppf {

// Error codes of the two functions (0 on success).
constexpr WORD kHostAddrStartupFailed = 5;   // WSAStartup 2.2 failed or reported another version
constexpr WORD kHostAddrNoHostName = 6;      // gethostname failed
constexpr WORD kHostAddrNotResolved = 7;     // gethostbyname found nothing (IPv4)
constexpr WORD kHostAddrNoLibrary = 8;       // the library or one of its entries is missing
constexpr WORD kHostAddrNoAddress = 9;       // no usable address
constexpr WORD kHostAddrOnlyLoopback = 10;   // only loopback or an excluded link-local address
constexpr WORD kHostAddrLookupFailed = 113;  // getaddrinfo failed (IPv6)

// Size the callers give the text buffer.
constexpr size_t kHostAddressTextSize = 41;

// The first IPv4 address of the host's name that is not 127.0.0.1, in dotted
// form; the first 169.254.x.x address only when nothing else is found.
// 1 on success; 0 with `*error` set and `text` empty otherwise. `size` is
// the buffer size in bytes (the text is cut to fit).
int GetLocalIPv4Address(char* text, size_t size, WORD* error);

// The first IPv6 address of the host's name that is not ::1 as 32 lower-case
// hexadecimal digits (the 16 bytes in network order); a link-local address
// other than fe80::1 and fe80::ffff:ffff:fffd only when nothing else is
// found. Results and `size` as above (a buffer of fewer than 33 bytes gives
// kHostAddrNoAddress).
int GetLocalIPv6Address(char* text, size_t size, WORD* error);

}  // namespace Kppf
