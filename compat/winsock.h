// WinSock 2: sockets, byte-order helpers and name services with the
// platform's numbers and structure layouts (AF_INET6 is 23, SOL_SOCKET is
// 0xFFFF, SOCKADDR_STORAGE is 128 bytes, ADDRINFOA has the canonical name
// before the address), over the host's POSIX sockets. Every constant and
// option a caller passes is translated; addresses are converted between the
// platform's and the host's layouts on the way in and out.
//
// The same functions are the exports of the built-in modules "ws2_32.dll"
// (all of them) and "wsock32.dll" (all but getaddrinfo, getnameinfo and
// freeaddrinfo, as the old library lacks them), for code that binds them
// with LoadLibrary and GetProcAddress. A test hides "ws2_32" on its System
// (compat/testing/module.h) to stand for a machine without it.
//
// Linkage: the functions whose names the host's C library also has (socket,
// bind, select, gethostbyname, ...) have C++ linkage here, so they never
// interpose the C library's own; the WinSock-only names (WSAStartup,
// closesocket, ioctlsocket, ...) are extern "C". A file that includes this
// header must not include the host's socket headers (<sys/socket.h>,
// <netinet/in.h>, <netdb.h>, <arpa/inet.h>): the names would clash, as they
// do on the platform with the POSIX headers.
//
// The host's C library always declares its own fd_set, FD_SET and select
// (<sys/select.h> comes in with <stdlib.h>), so the WinSock descriptor set
// is `ws_fd_set` with WS_FD_ZERO, WS_FD_SET, WS_FD_CLR and WS_FD_ISSET; its
// layout is the platform's (a count, then an array of 64 SOCKETs). `timeval`
// is the host's struct (tv_sec, tv_usec), which the platform's code fills
// the same way.
//
// Errors: a failing call answers SOCKET_ERROR (or INVALID_SOCKET, null)
// and sets the thread's last error to a WSA code (WSAGetLastError is
// GetLastError). Start-up is counted: socket() and the name services fail
// with WSANOTINITIALISED while no WSAStartup is outstanding.
#pragma once

#include <sys/time.h>  // timeval

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"
#include "compat/winsock_errors.h"  // the WSA error codes

using SOCKET = UINT_PTR;
constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

// Address families and protocol families.
constexpr int AF_UNSPEC = 0;
constexpr int AF_INET = 2;
constexpr int AF_IPX = 6;
constexpr int AF_INET6 = 23;
constexpr int PF_UNSPEC = AF_UNSPEC;
constexpr int PF_INET = AF_INET;
constexpr int PF_IPX = AF_IPX;
constexpr int PF_INET6 = AF_INET6;

// Socket types.
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int SOCK_RAW = 3;

// Protocols.
constexpr int IPPROTO_IP = 0;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;
constexpr int IPPROTO_IPV6 = 41;
constexpr int NSPROTO_IPX = 1000;

// Socket options: level SOL_SOCKET.
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_DEBUG = 0x0001;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_KEEPALIVE = 0x0008;
constexpr int SO_DONTROUTE = 0x0010;
constexpr int SO_BROADCAST = 0x0020;
constexpr int SO_LINGER = 0x0080;
constexpr int SO_OOBINLINE = 0x0100;
constexpr int SO_SNDBUF = 0x1001;
constexpr int SO_RCVBUF = 0x1002;
constexpr int SO_SNDTIMEO = 0x1005;  // a DWORD of milliseconds, 0 = none
constexpr int SO_RCVTIMEO = 0x1006;  // a DWORD of milliseconds, 0 = none
constexpr int SO_ERROR = 0x1007;     // answers a WSA code
constexpr int SO_TYPE = 0x1008;
// Level IPPROTO_IP.
constexpr int IP_TTL = 4;
constexpr int IP_MULTICAST_IF = 9;
constexpr int IP_MULTICAST_TTL = 10;
constexpr int IP_MULTICAST_LOOP = 11;
constexpr int IP_ADD_MEMBERSHIP = 12;   // ip_mreq
constexpr int IP_DROP_MEMBERSHIP = 13;  // ip_mreq
// Level IPPROTO_IPV6.
constexpr int IPV6_UNICAST_HOPS = 4;
constexpr int IPV6_MULTICAST_IF = 9;
constexpr int IPV6_MULTICAST_HOPS = 10;
constexpr int IPV6_MULTICAST_LOOP = 11;
constexpr int IPV6_ADD_MEMBERSHIP = 12;   // ipv6_mreq
constexpr int IPV6_DROP_MEMBERSHIP = 13;  // ipv6_mreq
constexpr int IPV6_V6ONLY = 27;
// Level IPPROTO_TCP.
constexpr int TCP_NODELAY = 0x0001;

// Message flags.
constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;
constexpr int MSG_DONTROUTE = 0x4;

// shutdown() directions.
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// ioctlsocket() commands.
constexpr LONG FIONREAD = static_cast<LONG>(0x4004667Fu);  // bytes waiting
constexpr LONG FIONBIO = static_cast<LONG>(0x8004667Eu);   // non-zero: non-blocking

// IPv4 addresses, in network byte order inside in_addr.
constexpr ULONG INADDR_ANY = 0x00000000u;
constexpr ULONG INADDR_LOOPBACK = 0x7F000001u;  // host byte order
constexpr ULONG INADDR_BROADCAST = 0xFFFFFFFFu;
constexpr ULONG INADDR_NONE = 0xFFFFFFFFu;  // inet_addr's failure value

// getaddrinfo() flags.
constexpr int AI_PASSIVE = 0x0001;
constexpr int AI_CANONNAME = 0x0002;
constexpr int AI_NUMERICHOST = 0x0004;
constexpr int AI_NUMERICSERV = 0x0008;
constexpr int AI_ALL = 0x0100;
constexpr int AI_ADDRCONFIG = 0x0400;
constexpr int AI_V4MAPPED = 0x0800;
// getnameinfo() flags.
constexpr int NI_NOFQDN = 0x01;
constexpr int NI_NUMERICHOST = 0x02;
constexpr int NI_NAMEREQD = 0x04;
constexpr int NI_NUMERICSERV = 0x08;
constexpr int NI_DGRAM = 0x10;
constexpr int NI_MAXHOST = 1025;
constexpr int NI_MAXSERV = 32;

// getaddrinfo() and getnameinfo() answer these.
constexpr int EAI_AGAIN = WSATRY_AGAIN;
constexpr int EAI_BADFLAGS = WSAEINVAL;
constexpr int EAI_FAIL = WSANO_RECOVERY;
constexpr int EAI_FAMILY = WSAEAFNOSUPPORT;
constexpr int EAI_MEMORY = WSA_NOT_ENOUGH_MEMORY;
constexpr int EAI_NONAME = WSAHOST_NOT_FOUND;
constexpr int EAI_NODATA = WSANO_DATA;
constexpr int EAI_SERVICE = WSATYPE_NOT_FOUND;
constexpr int EAI_SOCKTYPE = WSAESOCKTNOSUPPORT;

// Structures, with the platform's layouts.

struct in_addr {
  union {
    struct {
      UCHAR s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    struct {
      USHORT s_w1, s_w2;
    } S_un_w;
    ULONG S_addr;
  } S_un;
};
#define s_addr S_un.S_addr

struct in6_addr {
  union {
    UCHAR Byte[16];
    USHORT Word[8];
  } u;
};
#define s6_addr u.Byte

struct sockaddr {
  USHORT sa_family;
  CHAR sa_data[14];
};

struct sockaddr_in {
  SHORT sin_family;
  USHORT sin_port;  // network byte order
  in_addr sin_addr;
  CHAR sin_zero[8];
};

struct sockaddr_in6 {
  SHORT sin6_family;
  USHORT sin6_port;  // network byte order
  ULONG sin6_flowinfo;
  in6_addr sin6_addr;
  ULONG sin6_scope_id;
};

struct sockaddr_ipx {
  SHORT sa_family;
  CHAR sa_netnum[4];
  CHAR sa_nodenum[6];
  USHORT sa_socket;  // network byte order
};

struct sockaddr_storage {
  SHORT ss_family;
  CHAR ss_pad1[6];
  int64_t ss_align;
  CHAR ss_pad2[112];
};
using SOCKADDR = sockaddr;
using SOCKADDR_IN = sockaddr_in;
using SOCKADDR_IN6 = sockaddr_in6;
using SOCKADDR_STORAGE = sockaddr_storage;
using PSOCKADDR = sockaddr*;
using LPSOCKADDR = sockaddr*;

struct ip_mreq {
  in_addr imr_multiaddr;
  in_addr imr_interface;
};

struct ipv6_mreq {
  in6_addr ipv6mr_multiaddr;
  ULONG ipv6mr_interface;
};

struct linger {
  USHORT l_onoff;
  USHORT l_linger;  // seconds
};

constexpr int WS_FD_SETSIZE = 64;
struct ws_fd_set {
  UINT fd_count;
  SOCKET fd_array[WS_FD_SETSIZE];
};

// The entries of gethostbyname/gethostbyaddr/getservbyname live in storage
// of the calling thread until its next call of the same function.
struct hostent {
  char* h_name;
  char** h_aliases;
  SHORT h_addrtype;
  SHORT h_length;
  char** h_addr_list;  // null-terminated; each h_length bytes, network order
};
#define h_addr h_addr_list[0]

struct servent {
  char* s_name;
  char** s_aliases;
  char* s_proto;
  SHORT s_port;  // network byte order
};

struct addrinfo {
  int ai_flags;
  int ai_family;
  int ai_socktype;
  int ai_protocol;
  size_t ai_addrlen;
  char* ai_canonname;
  sockaddr* ai_addr;
  addrinfo* ai_next;
};
using ADDRINFOA = addrinfo;
using PADDRINFOA = addrinfo*;

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  USHORT iMaxSockets;
  USHORT iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
using LPWSADATA = WSADATA*;

static_assert(sizeof(sockaddr) == 16 && sizeof(sockaddr_in) == 16 && sizeof(sockaddr_in6) == 28);
static_assert(sizeof(sockaddr_ipx) == 14 && sizeof(sockaddr_storage) == 128);
static_assert(sizeof(ip_mreq) == 8 && sizeof(ipv6_mreq) == 20 && sizeof(in6_addr) == 16);
static_assert(offsetof(addrinfo, ai_canonname) < offsetof(addrinfo, ai_addr));

// Descriptor sets: at most WS_FD_SETSIZE sockets; adding one that is there
// or to a full set does nothing.
inline void WS_FD_ZERO(ws_fd_set* set) { set->fd_count = 0; }
inline bool WS_FD_ISSET(SOCKET s, const ws_fd_set* set) {
  for (UINT i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return true;
  return false;
}
inline void WS_FD_SET(SOCKET s, ws_fd_set* set) {
  if (!WS_FD_ISSET(s, set) && set->fd_count < WS_FD_SETSIZE) set->fd_array[set->fd_count++] = s;
}
inline void WS_FD_CLR(SOCKET s, ws_fd_set* set) {
  for (UINT i = 0; i < set->fd_count; ++i) {
    if (set->fd_array[i] != s) continue;
    for (UINT j = i + 1; j < set->fd_count; ++j) set->fd_array[j - 1] = set->fd_array[j];
    --set->fd_count;
    return;
  }
}

extern "C" {
// Starts the library for the caller: versions 1.1 to 2.2 are accepted
// (wVersion answers min(requested, 2.2), wHighVersion 2.2); a version below
// 1.1 answers WSAVERNOTSUPPORTED. Each success must be matched by one
// WSACleanup. Answers 0 or the error code (not through the last error).
KP_API int WSAStartup(WORD versionRequested, LPWSADATA data);
// Ends one start-up: 0, or SOCKET_ERROR with WSANOTINITIALISED when none is
// outstanding. Sockets stay open; the platform's closing of all sockets at
// the last clean-up is not imitated.
KP_API int WSACleanup();
KP_API int WSAGetLastError();
// Closes the socket: 0, or SOCKET_ERROR with WSAENOTSOCK.
KP_API int closesocket(SOCKET s);
// FIONBIO: *argp non-zero makes the socket non-blocking, zero blocking.
// FIONREAD: *argp receives the bytes waiting (for a datagram socket, the
// size of the next datagram). Other commands: WSAEINVAL.
KP_API int ioctlsocket(SOCKET s, LONG cmd, ULONG* argp);
}

// Sockets. Families AF_INET and AF_INET6 work; AF_IPX is translated but the
// host has no IPX, so socket() answers WSAEAFNOSUPPORT for it. An AF_INET6
// socket accepts sockaddr_in destinations too (the host is dual-stack).
KP_API SOCKET socket(int af, int type, int protocol);
KP_API int bind(SOCKET s, const sockaddr* name, int namelen);
KP_API int connect(SOCKET s, const sockaddr* name, int namelen);
KP_API int listen(SOCKET s, int backlog);
KP_API SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
KP_API int shutdown(SOCKET s, int how);
// The local or peer address in the platform's layout; *namelen is the
// buffer size in and the address size out (WSAEFAULT when too small).
KP_API int getsockname(SOCKET s, sockaddr* name, int* namelen);
KP_API int getpeername(SOCKET s, sockaddr* name, int* namelen);
KP_API int send(SOCKET s, const char* buf, int len, int flags);
KP_API int recv(SOCKET s, char* buf, int len, int flags);
KP_API int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
// A datagram longer than `len` fills the buffer and fails with WSAEMSGSIZE
// (the rest is lost), as on the platform.
KP_API int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
// `nfds` is ignored. Each non-null set is reduced to its ready sockets;
// the result is their total, 0 when the time-out passed, SOCKET_ERROR with
// WSAEINVAL when all sets are empty or null and WSAENOTSOCK for a socket
// that is not open. A null timeout waits without limit. Read readiness
// includes end of stream and a pending error; a failed connect() shows in
// the except set, not in the write set.
KP_API int select(int nfds, ws_fd_set* readfds, ws_fd_set* writefds, ws_fd_set* exceptfds, const timeval* timeout);
// Options with the platform's levels, names and value forms (BOOL and int
// options as 4-byte ints, SO_RCVTIMEO/SO_SNDTIMEO as a DWORD of
// milliseconds, linger as two USHORTs); an unknown option is WSAENOPROTOOPT.
KP_API int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
KP_API int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);

// Byte order.
KP_API USHORT htons(USHORT v);
KP_API USHORT ntohs(USHORT v);
KP_API ULONG htonl(ULONG v);
KP_API ULONG ntohl(ULONG v);
// Dotted IPv4 text (also the shorter and octal/hex forms the platform takes)
// to an address in network order; INADDR_NONE when it does not read, which
// "255.255.255.255" also gives.
KP_API ULONG inet_addr(const char* cp);
// Dotted text of the address, in storage of the calling thread.
KP_API char* inet_ntoa(in_addr in);

// Name services.
KP_API int gethostname(char* name, int namelen);
// IPv4 addresses of a name or dotted text (AF_INET, length 4).
KP_API hostent* gethostbyname(const char* name);
// Reverse lookup of a 4-byte AF_INET or 16-byte AF_INET6 address.
KP_API hostent* gethostbyaddr(const char* addr, int len, int type);
KP_API servent* getservbyname(const char* name, const char* proto);
// Flags and families are the platform's (see above); the list is freed with
// freeaddrinfo. Answers 0 or an EAI_ code, which is also the last error.
KP_API int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res);
KP_API void freeaddrinfo(addrinfo* ai);
KP_API int getnameinfo(const sockaddr* sa, int salen, char* host, DWORD hostlen, char* serv, DWORD servlen,
                       int flags);

