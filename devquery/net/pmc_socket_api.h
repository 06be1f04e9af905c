// NPmcSocketAPI: the process's binding of the platform's socket library,
// loaded by name at run time ("ws2_32.dll", else "wsock32.dll"). The
// functions are reached through the bound pointers only (api()), so the
// library works with whichever of the two the machine has; getaddrinfo,
// getnameinfo and freeaddrinfo are optional and tell whether IPv6 is
// available.
//
// The pointers and the IPv6 flag are written once, under the load lock,
// before the module handle is published; a thread that sees the handle
// (load_library's lock-free check) sees every pointer.
#pragma once

#include "compat/win_types.h"
#include "compat/winsock.h"

namespace NPmcSocketAPI {

struct Api {
  int (*WSAStartup)(WORD, LPWSADATA);
  int (*WSACleanup)();
  int (*WSAGetLastError)();
  SOCKET (*socket)(int, int, int);
  int (*bind)(SOCKET, const sockaddr*, int);
  USHORT (*htons)(USHORT);
  USHORT (*ntohs)(USHORT);
  int (*getsockname)(SOCKET, sockaddr*, int*);
  int (*gethostname)(char*, int);
  hostent* (*gethostbyname)(const char*);
  int (*getsockopt)(SOCKET, int, int, char*, int*);
  int (*setsockopt)(SOCKET, int, int, const char*, int);
  ULONG (*inet_addr)(const char*);
  char* (*inet_ntoa)(in_addr);
  int (*sendto)(SOCKET, const char*, int, int, const sockaddr*, int);
  int (*recvfrom)(SOCKET, char*, int, int, sockaddr*, int*);
  int (*select)(int, ws_fd_set*, ws_fd_set*, ws_fd_set*, const timeval*);
  int (*closesocket)(SOCKET);
  hostent* (*gethostbyaddr)(const char*, int, int);
  servent* (*getservbyname)(const char*, const char*);
  // Optional: null when the library lacks them.
  int (*getaddrinfo)(const char*, const char*, const addrinfo*, addrinfo**);
  int (*getnameinfo)(const sockaddr*, int, char*, DWORD, char*, DWORD, int);
  void (*freeaddrinfo)(addrinfo*);
};

// The bound functions. Valid once load_library answered 0.
const Api& api();

// Binds the library: 0 at once when bound; else, under the load lock,
// loads "ws2_32.dll", then "wsock32.dll" (-10 when neither loads) and binds
// them with set_api (its error is returned).
LONG load_library();
// Looks up every required function (the first missing one: an Error line
// and -1) and the optional ones (missing with ERROR_MOD_NOT_FOUND or
// ERROR_PROC_NOT_FOUND: IPv6 is not available, 0; another error: -1).
LONG set_api(HMODULE module);
// Whether the bound library has the optional functions; false also when it
// cannot be loaded.
bool is_ipv6_available();
// load_library, then WSAStartup 1.1 or 2.2: 0, -1 when the start-up
// fails, or the load error.
LONG startup_v1();
LONG startup_v2();
// WSACleanup when the library is loaded.
void cleanup();
// Frees the library and forgets the binding, as the library's unload does.
// No other thread may be using the functions.
void unload();

}  // namespace NPmcSocketAPI
