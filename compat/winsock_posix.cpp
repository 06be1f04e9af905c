/*
 * Carries out WinSock-style socket and name-service calls on top of POSIX ones. A call first turns
 * the platform's family numbers, flags, option names and address bytes into the host's, then makes
 * the system call, and finally turns results and errors back. ToHost and FromHost carry addresses
 * across, HostOption carries options, and WsaFromErrno and EaiToWs carry errors. The functions
 * keep no state between calls; the descriptor is the handle, and the caller owns it. Since errors
 * come from errno, they must be translated before another call can overwrite it.
 */
#include "compat/winsock_posix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>

namespace compat::wsposix {
namespace {

// The platform's numbers this file translates (see compat/winsock.h).
constexpr int kWsAfUnspec = 0;
constexpr int kWsAfInet = 2;
constexpr int kWsAfIpx = 6;
constexpr int kWsAfInet6 = 23;
// Differs from the host's SOL_SOCKET (1 on most Linux targets), so levels have to go through
// HostOption and cannot be passed on as they are.
constexpr int kWsSolSocket = 0xFFFF;
constexpr int kWsIpprotoIp = 0;
constexpr int kWsIpprotoTcp = 6;
constexpr int kWsIpprotoIpv6 = 41;
constexpr int kWsSoRcvTimeo = 0x1006;
constexpr int kWsSoSndTimeo = 0x1005;
constexpr int kWsSoLinger = 0x0080;
constexpr int kWsSoError = 0x1007;
// Layout sizes on the platform's side. They serve as minimum lengths in ToHost and as the exact
// lengths FromHost reports.
constexpr int kWsSockaddrIn = 16;
constexpr int kWsSockaddrIn6 = 28;
constexpr int kWsSockaddrIn6Old = 24;  // without the scope id

// Repeated here because this file includes only host headers; the values must stay equal to those
// in compat/winsock_errors.h.
constexpr int WSAEINTR = 10004;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSATYPE_NOT_FOUND = 10109;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;
constexpr int WSA_NOT_ENOUGH_MEMORY = 8;

// Lets bool functions set the error and return in one statement. The int functions do the same
// with a comma expression that yields -1.
bool Fail(int& err, int code) {
  err = code;
  return false;
}

// Builds the value from single bytes, low byte first, so the source needs no alignment: bytes 17
// 00 give 0x0017, which is 23, the platform's IPv6 family.
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// A platform socket address to the host's. Ports and addresses stay in
// network order; only the family number and the layout around it change.
bool ToHost(const void* wsAddr, int wsLen, sockaddr_storage& host, socklen_t& hostLen, int& err) {
  // Clearing first leaves the fields that are not copied below, such as the padding of
  // sockaddr_in, at zero.
  std::memset(&host, 0, sizeof host);
  // Two bytes are the least that hold the family number, which has to be readable before the
  // length for that family can be checked.
  if (!wsAddr || wsLen < 2) return Fail(err, WSAEFAULT);
  const auto* p = static_cast<const unsigned char*>(wsAddr);
  switch (Get16(p)) {
    case kWsAfInet: {
      if (wsLen < kWsSockaddrIn) return Fail(err, WSAEFAULT);
      auto* in = reinterpret_cast<sockaddr_in*>(&host);
      in->sin_family = AF_INET;
      std::memcpy(&in->sin_port, p + 2, 2);
      std::memcpy(&in->sin_addr, p + 4, 4);
      hostLen = sizeof(sockaddr_in);
      return true;
    }
    case kWsAfInet6: {
      // Accepts the 24-byte form as well; the scope id then keeps the zero from the memset, and
      // hostLen is still the full host size.
      if (wsLen < kWsSockaddrIn6Old) return Fail(err, WSAEFAULT);
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&host);
      in6->sin6_family = AF_INET6;
      std::memcpy(&in6->sin6_port, p + 2, 2);
      std::memcpy(&in6->sin6_flowinfo, p + 4, 4);
      std::memcpy(&in6->sin6_addr, p + 8, 16);
      if (wsLen >= kWsSockaddrIn6) std::memcpy(&in6->sin6_scope_id, p + 24, 4);
      hostLen = sizeof(sockaddr_in6);
      return true;
    }
    default:
      return Fail(err, WSAEAFNOSUPPORT);
  }
}

// The host's socket address to the platform's layout; *wsLen is the room in
// and the length out.
bool FromHost(const sockaddr_storage& host, void* wsAddr, int* wsLen, int& err) {
  if (!wsAddr || !wsLen) return Fail(err, WSAEFAULT);
  // The address is built here first, so that a buffer that proves too small is left untouched.
  unsigned char out[kWsSockaddrIn6] = {};
  int need = 0;
  if (host.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&host);
    Put16(out, kWsAfInet);
    std::memcpy(out + 2, &in->sin_port, 2);
    std::memcpy(out + 4, &in->sin_addr, 4);
    need = kWsSockaddrIn;
  } else if (host.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&host);
    Put16(out, kWsAfInet6);
    std::memcpy(out + 2, &in6->sin6_port, 2);
    std::memcpy(out + 4, &in6->sin6_flowinfo, 4);
    std::memcpy(out + 8, &in6->sin6_addr, 16);
    std::memcpy(out + 24, &in6->sin6_scope_id, 4);
    need = kWsSockaddrIn6;
  } else {
    // Any other family, including a host address the system call left zeroed, becomes 16 zero
    // bytes with the unspecified family instead of an error.
    Put16(out, kWsAfUnspec);
    need = kWsSockaddrIn;
  }
  // On failure *wsLen keeps the caller's value and does not report the size needed. An IPv6
  // address with room for 16 bytes fails here, since it takes 28.
  if (*wsLen < need) return Fail(err, WSAEFAULT);
  std::memcpy(wsAddr, out, need);
  *wsLen = need;
  return true;
}

// Must directly follow the failed call, because any library call in between may change errno. The
// -1 lets callers return its result as their own.
int Errno(int& err) {
  err = WsaFromErrno(errno);
  return -1;
}

// An option's host level and name; false when the platform's has no
// counterpart here.
bool HostOption(int wsLevel, int wsName, int& level, int& name, int& err) {
  struct Row {
    int wsLevel, wsName, level, name;
  };
  // To support another option, add a row; if its value is not a plain integer of up to four bytes,
  // SetOption and GetOption need a branch for it too.
  static const Row rows[] = {
      {kWsSolSocket, 0x0001, SOL_SOCKET, SO_DEBUG},
      {kWsSolSocket, 0x0004, SOL_SOCKET, SO_REUSEADDR},
      {kWsSolSocket, 0x0008, SOL_SOCKET, SO_KEEPALIVE},
      {kWsSolSocket, 0x0010, SOL_SOCKET, SO_DONTROUTE},
      {kWsSolSocket, 0x0020, SOL_SOCKET, SO_BROADCAST},
      {kWsSolSocket, kWsSoLinger, SOL_SOCKET, SO_LINGER},
      {kWsSolSocket, 0x0100, SOL_SOCKET, SO_OOBINLINE},
      {kWsSolSocket, 0x1001, SOL_SOCKET, SO_SNDBUF},
      {kWsSolSocket, 0x1002, SOL_SOCKET, SO_RCVBUF},
      {kWsSolSocket, kWsSoSndTimeo, SOL_SOCKET, SO_SNDTIMEO},
      {kWsSolSocket, kWsSoRcvTimeo, SOL_SOCKET, SO_RCVTIMEO},
      {kWsSolSocket, kWsSoError, SOL_SOCKET, SO_ERROR},
      {kWsSolSocket, 0x1008, SOL_SOCKET, SO_TYPE},
      {kWsIpprotoIp, 4, IPPROTO_IP, IP_TTL},
      {kWsIpprotoIp, 9, IPPROTO_IP, IP_MULTICAST_IF},
      {kWsIpprotoIp, 10, IPPROTO_IP, IP_MULTICAST_TTL},
      {kWsIpprotoIp, 11, IPPROTO_IP, IP_MULTICAST_LOOP},
      {kWsIpprotoIp, 12, IPPROTO_IP, IP_ADD_MEMBERSHIP},
      {kWsIpprotoIp, 13, IPPROTO_IP, IP_DROP_MEMBERSHIP},
      {kWsIpprotoIpv6, 4, IPPROTO_IPV6, IPV6_UNICAST_HOPS},
      {kWsIpprotoIpv6, 9, IPPROTO_IPV6, IPV6_MULTICAST_IF},
      {kWsIpprotoIpv6, 10, IPPROTO_IPV6, IPV6_MULTICAST_HOPS},
      {kWsIpprotoIpv6, 11, IPPROTO_IPV6, IPV6_MULTICAST_LOOP},
      {kWsIpprotoIpv6, 12, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP},
      {kWsIpprotoIpv6, 13, IPPROTO_IPV6, IPV6_DROP_MEMBERSHIP},
      {kWsIpprotoIpv6, 27, IPPROTO_IPV6, IPV6_V6ONLY},
      {kWsIpprotoTcp, 1, IPPROTO_TCP, TCP_NODELAY},
  };
  // Separates two failures: a level with rows but no such name gives WSAENOPROTOOPT, while a level
  // without rows gives WSAEINVAL.
  bool levelKnown = false;
  for (const Row& r : rows) {
    if (r.wsLevel != wsLevel) continue;
    levelKnown = true;
    if (r.wsName == wsName) {
      level = r.level;
      name = r.name;
      return true;
    }
  }
  return Fail(err, levelKnown ? WSAENOPROTOOPT : WSAEINVAL);
}

// Drops every other platform bit without an error. MSG_NOSIGNAL is added so that writing to a
// broken connection fails with EPIPE, which becomes WSAECONNRESET, and raises no signal.
int HostFlags(int wsFlags) {
  // MSG_OOB, MSG_PEEK and MSG_DONTROUTE have the same bits on both sides.
  return (wsFlags & (MSG_OOB | MSG_PEEK | MSG_DONTROUTE)) | MSG_NOSIGNAL;
}

// Takes a getaddrinfo or getnameinfo result. EAI_SYSTEM means the real cause is in errno, so call
// this before anything else can alter it.
int EaiToWs(int code) {
  switch (code) {
    case 0:
      return 0;
    case EAI_AGAIN:
      return WSATRY_AGAIN;
    case EAI_BADFLAGS:
      return WSAEINVAL;
    case EAI_FAIL:
      return WSANO_RECOVERY;
    case EAI_FAMILY:
      return WSAEAFNOSUPPORT;
    case EAI_MEMORY:
      return WSA_NOT_ENOUGH_MEMORY;
    case EAI_NONAME:
      return WSAHOST_NOT_FOUND;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
      return WSANO_DATA;
    case EAI_SERVICE:
      return WSATYPE_NOT_FOUND;
    case EAI_SOCKTYPE:
      return WSAESOCKTNOSUPPORT;
    case EAI_OVERFLOW:
      return WSAEFAULT;
    case EAI_SYSTEM:
      return WsaFromErrno(errno);
    default:
      return WSANO_RECOVERY;
  }
}

// Translated bit by bit because the numbers clash: 0x0400 asks for AI_ADDRCONFIG on the platform,
// but is AI_NUMERICSERV in glibc. Bits not listed are dropped.
int HostAiFlags(int wsFlags) {
  int flags = 0;
  if (wsFlags & 0x0001) flags |= AI_PASSIVE;
  if (wsFlags & 0x0002) flags |= AI_CANONNAME;
  if (wsFlags & 0x0004) flags |= AI_NUMERICHOST;
  if (wsFlags & 0x0008) flags |= AI_NUMERICSERV;
  if (wsFlags & 0x0100) flags |= AI_ALL;
  if (wsFlags & 0x0400) flags |= AI_ADDRCONFIG;
  if (wsFlags & 0x0800) flags |= AI_V4MAPPED;
  return flags;
}

// The reverse of HostAiFlags; both must list the same pairs, or flags would not survive the round
// trip through GetAddressInfo.
int WsAiFlags(int flags) {
  int ws = 0;
  if (flags & AI_PASSIVE) ws |= 0x0001;
  if (flags & AI_CANONNAME) ws |= 0x0002;
  if (flags & AI_NUMERICHOST) ws |= 0x0004;
  if (flags & AI_NUMERICSERV) ws |= 0x0008;
  if (flags & AI_ALL) ws |= 0x0100;
  if (flags & AI_ADDRCONFIG) ws |= 0x0400;
  if (flags & AI_V4MAPPED) ws |= 0x0800;
  return ws;
}

// The low bits are ordered differently on the two sides: 0x02 is NI_NUMERICHOST for the platform
// but NI_NUMERICSERV in glibc.
int HostNiFlags(int wsFlags) {
  int flags = 0;
  if (wsFlags & 0x01) flags |= NI_NOFQDN;
  if (wsFlags & 0x02) flags |= NI_NUMERICHOST;
  if (wsFlags & 0x04) flags |= NI_NAMEREQD;
  if (wsFlags & 0x08) flags |= NI_NUMERICSERV;
  if (wsFlags & 0x10) flags |= NI_DGRAM;
  return flags;
}

int WsFamily(int family) {
  switch (family) {
    case AF_INET:
      return kWsAfInet;
    case AF_INET6:
      return kWsAfInet6;
    default:
      return kWsAfUnspec;
  }
}

// Monotonic time, so that a change of the wall clock cannot stretch or shorten a wait in Poll.
// Only differences between two readings mean anything.
long long NowMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

// Several errno values may share one code, so the mapping cannot be reversed. Zero stays zero,
// which GetOption relies on when SO_ERROR has nothing pending; an unlisted value becomes
// WSAEINVAL.
int WsaFromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case EINTR:
      return WSAEINTR;
    // A descriptor that is not open is reported just like one that is open but no socket.
    case EBADF:
      return WSAENOTSOCK;
    case EACCES:
    case EPERM:
      return WSAEACCES;
    case EFAULT:
      return WSAEFAULT;
    case EINVAL:
      return WSAEINVAL;
    case EMFILE:
    case ENFILE:
      return WSAEMFILE;
    // EWOULDBLOCK needs no case of its own, as it is the same number as EAGAIN on Linux.
    case EAGAIN:
    case EINPROGRESS:  // a non-blocking connect that has begun
      return WSAEWOULDBLOCK;
    case EALREADY:
      return WSAEALREADY;
    case ENOTSOCK:
      return WSAENOTSOCK;
    case EDESTADDRREQ:
      return WSAEDESTADDRREQ;
    case EMSGSIZE:
      return WSAEMSGSIZE;
    case EPROTOTYPE:
      return WSAEPROTOTYPE;
    case ENOPROTOOPT:
      return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
      return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
      return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
      return WSAEOPNOTSUPP;
    case EPFNOSUPPORT:
      return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT:
      return WSAEAFNOSUPPORT;
    case EADDRINUSE:
      return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
      return WSAEADDRNOTAVAIL;
    case ENETDOWN:
      return WSAENETDOWN;
    case ENETUNREACH:
      return WSAENETUNREACH;
    case ENETRESET:
      return WSAENETRESET;
    case ECONNABORTED:
      return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE:
      return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
      return WSAENOBUFS;
    case EISCONN:
      return WSAEISCONN;
    case ENOTCONN:
      return WSAENOTCONN;
    case ESHUTDOWN:
      return WSAESHUTDOWN;
    case ETIMEDOUT:
      return WSAETIMEDOUT;
    case ECONNREFUSED:
      return WSAECONNREFUSED;
    case EHOSTDOWN:
      return WSAEHOSTDOWN;
    case EHOSTUNREACH:
      return WSAEHOSTUNREACH;
    default:
      return WSAEINVAL;
  }
}

// AF_UNSPEC is a valid answer, distinct from -1. Socket refuses it, whereas GetAddressInfo passes
// it on to mean any family.
int HostFamily(int wsFamily) {
  switch (wsFamily) {
    case kWsAfUnspec:
      return AF_UNSPEC;
    case kWsAfInet:
      return AF_INET;
    case kWsAfInet6:
      return AF_INET6;
    case kWsAfIpx:
      return AF_IPX;  // known to the headers; current kernels refuse it
    default:
      return -1;
  }
}

// A negative number fails without a system call, a closed descriptor fails in fstat, and files or
// pipes fail the mode test.
bool IsSocket(int fd) {
  struct stat st{};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

int Socket(int wsFamily, int type, int protocol, int& err) {
  const int family = HostFamily(wsFamily);
  if (family < 0 || family == AF_UNSPEC) return err = WSAEAFNOSUPPORT, -1;
  if (family == AF_IPX) protocol = 0;  // the platform's NSPROTO_IPX numbers start at 1000
  // Close-on-exec is set within the call itself, so a fork and exec in another thread cannot
  // inherit the descriptor in between.
  const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) return Errno(err);
  return fd;
}

int Close(int fd, int& err) {
  // Not repeated after EINTR: Linux has released the descriptor by then, and a second close could
  // hit a number another thread has just been given.
  if (::close(fd) != 0) return Errno(err);
  return 0;
}

int Bind(int fd, const void* wsAddr, int wsLen, int& err) {
  sockaddr_storage host;
  socklen_t len = 0;
  if (!ToHost(wsAddr, wsLen, host, len, err)) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&host), len) != 0) return Errno(err);
  return 0;
}

int Connect(int fd, const void* wsAddr, int wsLen, int& err) {
  sockaddr_storage host;
  socklen_t len = 0;
  if (!ToHost(wsAddr, wsLen, host, len, err)) return -1;
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&host), len);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Errno(err);
  return 0;
}

int Listen(int fd, int backlog, int& err) {
  if (::listen(fd, backlog) != 0) return Errno(err);
  return 0;
}

// Passing a null wsAddr skips the address. Otherwise FromHost needs wsLen as well, and a failure
// there fails the whole call.
int Accept(int fd, void* wsAddr, int* wsLen, int& err) {
  sockaddr_storage host{};
  socklen_t len = sizeof host;
  int s;
  do {
    s = ::accept4(fd, reinterpret_cast<sockaddr*>(&host), &len, SOCK_CLOEXEC);
  } while (s < 0 && errno == EINTR);
  if (s < 0) return Errno(err);
  // The connection has already been accepted at this point. The caller only gets -1, so the new
  // descriptor has to be closed here or it would leak.
  if (wsAddr && !FromHost(host, wsAddr, wsLen, err)) {
    ::close(s);
    return -1;
  }
  return s;
}

int Shutdown(int fd, int how, int& err) {
  const int hows[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
  // The check comes before the table lookup, since how is used directly as an index: 0 stops
  // receiving, 1 stops sending, 2 stops both.
  if (how < 0 || how > 2) return err = WSAEINVAL, -1;
  if (::shutdown(fd, hows[how]) != 0) return Errno(err);
  return 0;
}

int SockName(int fd, bool peer, void* wsAddr, int* wsLen, int& err) {
  sockaddr_storage host{};
  socklen_t len = sizeof host;
  const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&host), &len)
                      : ::getsockname(fd, reinterpret_cast<sockaddr*>(&host), &len);
  if (rc != 0) return Errno(err);
  return FromHost(host, wsAddr, wsLen, err) ? 0 : -1;
}

// The result can be smaller than len on a stream socket, and the caller has to send the rest.
long Send(int fd, const void* buf, size_t len, int wsFlags, const void* wsAddr, int wsLen, int& err) {
  sockaddr_storage host;
  socklen_t hostLen = 0;
  if (wsAddr && !ToHost(wsAddr, wsLen, host, hostLen, err)) return -1;
  ssize_t n;
  do {
    // With a null address and length 0, sendto acts like send. The retry cannot send data twice,
    // because EINTR is only returned when nothing has gone out.
    n = ::sendto(fd, buf, len, HostFlags(wsFlags), wsAddr ? reinterpret_cast<sockaddr*>(&host) : nullptr, hostLen);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Errno(err);
  return static_cast<long>(n);
}

// Uses recvmsg instead of recvfrom because only its msg_flags tell whether a datagram was cut.
long Recv(int fd, void* buf, size_t len, int wsFlags, void* wsAddr, int* wsLen, int& err) {
  if (wsAddr && !wsLen) return err = WSAEFAULT, -1;
  sockaddr_storage host{};
  iovec iov{buf, len};
  msghdr msg{};
  msg.msg_name = &host;
  msg.msg_namelen = sizeof host;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  ssize_t n;
  do {
    // HostFlags adds MSG_NOSIGNAL for sending; it has no use when receiving, so it is taken out
    // again.
    n = ::recvmsg(fd, &msg, HostFlags(wsFlags) & ~MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Errno(err);
  // A connected stream usually yields no sender, so msg_namelen is 0 and the caller's address and
  // length stay as they were. This step comes before the truncation check so that the sender is
  // delivered even for a cut datagram.
  if (wsAddr && msg.msg_namelen > 0 && !FromHost(host, wsAddr, wsLen, err)) return -1;
  // The host cuts a long datagram silently; the platform reports it.
  if (msg.msg_flags & MSG_TRUNC) return err = WSAEMSGSIZE, -1;
  return static_cast<long>(n);
}

// Values are reshaped by option: time-outs and linger have different layouts on the two sides,
// membership structures pass through unchanged, and the rest is widened to an int.
int SetOption(int fd, int wsLevel, int wsName, const void* value, int len, int& err) {
  int level = 0, name = 0;
  if (!HostOption(wsLevel, wsName, level, name, err)) return -1;
  if (!value || len <= 0) return err = WSAEFAULT, -1;
  int rc;
  if (level == SOL_SOCKET && (name == SO_RCVTIMEO || name == SO_SNDTIMEO)) {
    if (len < 4) return err = WSAEFAULT, -1;
    uint32_t ms = 0;
    std::memcpy(&ms, value, 4);
    // The platform gives milliseconds and the host wants seconds plus microseconds: 1500 becomes 1
    // s and 500000 us. Zero stays zero, which means no time limit on both sides.
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    rc = ::setsockopt(fd, level, name, &tv, sizeof tv);
  } else if (level == SOL_SOCKET && name == SO_LINGER) {
    if (len < 4) return err = WSAEFAULT, -1;
    // The platform's linger is two 16-bit fields, the host's two ints. Bytes 01 00 05 00 give
    // parts 1 and 5: linger on, for 5 seconds.
    uint16_t parts[2];
    std::memcpy(parts, value, 4);
    ::linger l{parts[0], parts[1]};
    rc = ::setsockopt(fd, level, name, &l, sizeof l);
  } else if ((level == IPPROTO_IP && (name == IP_ADD_MEMBERSHIP || name == IP_DROP_MEMBERSHIP)) ||
             (level == IPPROTO_IPV6 && (name == IPV6_ADD_MEMBERSHIP || name == IPV6_DROP_MEMBERSHIP)) ||
             (level == IPPROTO_IP && name == IP_MULTICAST_IF)) {
    // ip_mreq (8 bytes), ipv6_mreq (20 bytes) and in_addr have one layout
    // on both sides.
    rc = ::setsockopt(fd, level, name, value, static_cast<socklen_t>(len));
  } else {
    // BOOL, int and DWORD options: up to four little-endian bytes.
    uint32_t v = 0;
    // Copying at most four bytes into a zeroed word lets a one-byte flag work: a single 01 gives
    // 1. Bytes beyond the fourth are ignored.
    std::memcpy(&v, value, len < 4 ? len : 4);
    int iv = static_cast<int>(v);
    rc = ::setsockopt(fd, level, name, &iv, sizeof iv);
  }
  if (rc != 0) return Errno(err);
  return 0;
}

// Each supported result fits in four bytes, so that much room is required up front and exactly
// four are written. On failure neither value nor *len changes.
int GetOption(int fd, int wsLevel, int wsName, void* value, int* len, int& err) {
  int level = 0, name = 0;
  if (!HostOption(wsLevel, wsName, level, name, err)) return -1;
  if (!value || !len || *len < 4) return err = WSAEFAULT, -1;
  uint32_t out = 0;
  if (level == SOL_SOCKET && (name == SO_RCVTIMEO || name == SO_SNDTIMEO)) {
    timeval tv{};
    socklen_t l = sizeof tv;
    if (::getsockopt(fd, level, name, &tv, &l) != 0) return Errno(err);
    // Undoes the split made in SetOption: 1 s and 500000 us give 1000 + 500 = 1500 ms.
    out = static_cast<uint32_t>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
  } else if (level == SOL_SOCKET && name == SO_LINGER) {
    ::linger lg{};
    socklen_t l = sizeof lg;
    if (::getsockopt(fd, level, name, &lg, &l) != 0) return Errno(err);
    const uint16_t parts[2] = {static_cast<uint16_t>(lg.l_onoff), static_cast<uint16_t>(lg.l_linger)};
    std::memcpy(&out, parts, 4);
  } else {
    int v = 0;
    socklen_t l = sizeof v;
    if (::getsockopt(fd, level, name, &v, &l) != 0) return Errno(err);
    // The pending error is a host errno value held as data, so it needs the same translation as a
    // failed call. Reading it also clears it on the socket.
    if (level == SOL_SOCKET && name == SO_ERROR) v = WsaFromErrno(v);
    out = static_cast<uint32_t>(v);
  }
  std::memcpy(value, &out, 4);
  *len = 4;
  return 0;
}

int SetNonBlocking(int fd, bool on, int& err) {
  // The current flags are read first so that only O_NONBLOCK changes; writing that bit alone would
  // clear others such as O_APPEND.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return Errno(err);
  if (::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0) return Errno(err);
  return 0;
}

int BytesWaiting(int fd, unsigned long& count, int& err) {
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) return Errno(err);
  count = static_cast<unsigned long>(n);
  return 0;
}

// Results are filled in place and stay in the order of the entries, as fds[i] always belongs to
// entries[i].
int Poll(std::vector<PollEntry>& entries, long long timeoutMicros, int& err) {
  std::vector<pollfd> fds(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    fds[i].fd = entries[i].fd;
    fds[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0) |
                                       (entries[i].wantExcept ? POLLPRI : 0));
  }
  // A fixed end time keeps signals from prolonging the wait, because each retry only waits for
  // what is left. A time-out of 0 gives one check without waiting.
  const long long deadline = timeoutMicros < 0 ? -1 : NowMicros() + timeoutMicros;
  int rc;
  for (;;) {
    int waitMs = -1;
    if (deadline >= 0) {
      const long long left = deadline - NowMicros();
      // Rounds up to whole milliseconds, so poll does not return before the time is over: 1500 us
      // left gives (1500 + 999) / 1000 = 2 ms. Rounding down would turn the last fraction into a
      // busy loop or an early time-out.
      waitMs = left <= 0 ? 0 : static_cast<int>(std::min<long long>((left + 999) / 1000, INT_MAX));
    }
    rc = ::poll(fds.data(), fds.size(), waitMs);
    if (rc >= 0 || errno != EINTR) break;
  }
  if (rc < 0) return Errno(err);
  int ready = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const short r = fds[i].revents;
    // One descriptor that is not open fails the whole call, even if others are ready; entries
    // before it have their out flags filled by then.
    if (r & POLLNVAL) return err = WSAENOTSOCK, -1;
    PollEntry& e = entries[i];
    // Hang-up and error count as readable, because a read would return at once with end of stream
    // or the error.
    e.read = e.wantRead && (r & (POLLIN | POLLHUP | POLLERR));
    // On an error the socket is not called writable, so a failed non-blocking connect shows up in
    // except and not as a success.
    e.write = e.wantWrite && (r & POLLOUT) && !(r & POLLERR);
    e.except = e.wantExcept && (r & (POLLPRI | POLLERR));
    // Counts flags, not entries: a socket that is both readable and writable adds 2.
    ready += e.read + e.write + e.except;
  }
  return ready;
}

int HostName(char* buffer, size_t size, int& err) {
  if (!buffer) return err = WSAEFAULT, -1;
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name) != 0) return Errno(err);
  const size_t n = std::strlen(name);
  // The terminating zero must fit too: a name of 8 characters needs size 9. If it does not fit,
  // nothing is copied.
  if (n + 1 > size) return err = WSAEFAULT, -1;
  std::memcpy(buffer, name, n + 1);
  return 0;
}

bool HostByName(const char* name, HostEntry& out, int& err) {
  if (!name) return Fail(err, WSAEFAULT);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type stops getaddrinfo from listing each address once per type. The type
  // itself is not used further.
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* res = nullptr;
  const int rc = ::getaddrinfo(name, nullptr, &hints, &res);
  if (rc != 0) return Fail(err, rc == EAI_NONAME ? WSAHOST_NOT_FOUND : EaiToWs(rc));
  out = HostEntry{};
  // With AI_CANONNAME the official name is set on the first result only, so it is read from there;
  // the name asked for stands in when there is none.
  out.name = res->ai_canonname ? res->ai_canonname : name;
  out.wsFamily = kWsAfInet;
  out.length = 4;
  for (addrinfo* ai = res; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
    std::string bytes(reinterpret_cast<const char*>(&in->sin_addr), 4);
    bool seen = false;
    for (const auto& a : out.addresses) seen = seen || a == bytes;
    if (!seen) out.addresses.push_back(std::move(bytes));
  }
  ::freeaddrinfo(res);
  if (out.addresses.empty()) return Fail(err, WSANO_DATA);
  return true;
}

// Only the first 4 or 16 bytes of addr are used, even when len is larger, and the same bytes come
// back as the single address of the entry.
bool HostByAddr(const void* addr, int len, int wsFamily, HostEntry& out, int& err) {
  if (!addr) return Fail(err, WSAEFAULT);
  sockaddr_storage host{};
  socklen_t hostLen = 0;
  if (wsFamily == kWsAfInet) {
    if (len < 4) return Fail(err, WSAEFAULT);
    auto* in = reinterpret_cast<sockaddr_in*>(&host);
    in->sin_family = AF_INET;
    std::memcpy(&in->sin_addr, addr, 4);
    hostLen = sizeof *in;
  } else if (wsFamily == kWsAfInet6) {
    if (len < 16) return Fail(err, WSAEFAULT);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&host);
    in6->sin6_family = AF_INET6;
    std::memcpy(&in6->sin6_addr, addr, 16);
    hostLen = sizeof *in6;
  } else {
    return Fail(err, WSAEAFNOSUPPORT);
  }
  char name[NI_MAXHOST] = {};
  // NI_NAMEREQD makes the lookup fail when no name is found; without it the numeric address would
  // come back as text and pass for a name.
  const int rc = ::getnameinfo(reinterpret_cast<sockaddr*>(&host), hostLen, name, sizeof name, nullptr, 0, NI_NAMEREQD);
  // The address is well formed but has no name, so this becomes WSANO_DATA, where EaiToWs would
  // say WSAHOST_NOT_FOUND.
  if (rc != 0) return Fail(err, rc == EAI_NONAME ? WSANO_DATA : EaiToWs(rc));
  out = HostEntry{};
  out.name = name;
  out.wsFamily = wsFamily;
  out.length = wsFamily == kWsAfInet ? 4 : 16;
  out.addresses.emplace_back(static_cast<const char*>(addr), out.length);
  return true;
}

// A null protocol matches an entry of any protocol.
bool ServiceByName(const char* name, const char* protocol, ServiceEntry& out, int& err) {
  if (!name) return Fail(err, WSAEFAULT);
  servent entry{};
  servent* result = nullptr;
  std::vector<char> buffer(4096);
  int rc;
  // ERANGE means the buffer was too small, so it doubles from 4096 bytes up to 1 MiB at most,
  // which is eight doublings and a last try at that size.
  while ((rc = ::getservbyname_r(name, protocol, &entry, buffer.data(), buffer.size(), &result)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  // A missing service is not an error for getservbyname_r: it returns 0 with a null result, so
  // both have to be checked.
  if (rc != 0 || !result) return Fail(err, WSANO_DATA);
  out = ServiceEntry{};
  out.name = result->s_name ? result->s_name : "";
  // The strings point into buffer, which is gone after the return, so they are copied into the
  // entry.
  for (char** a = result->s_aliases; a && *a; ++a) out.aliases.emplace_back(*a);
  out.protocol = result->s_proto ? result->s_proto : "";
  out.portNetworkOrder = static_cast<uint16_t>(result->s_port);
  return true;
}

// Returns its error directly instead of through an err parameter. The list is cleared first, so a
// failed call leaves it empty.
int GetAddressInfo(const char* node, const char* service, const AddressInfo* hints, std::vector<AddressInfo>& out) {
  out.clear();
  addrinfo h{};
  if (hints) {
    const int family = HostFamily(hints->wsFamily);
    if (family < 0 || family == AF_IPX) return WSAEAFNOSUPPORT;
    h.ai_family = family;
    h.ai_flags = HostAiFlags(hints->flags);
    h.ai_socktype = hints->socketType;
    h.ai_protocol = hints->protocol;
  }
  addrinfo* res = nullptr;
  const int rc = ::getaddrinfo(node, service, hints ? &h : nullptr, &res);
  if (rc != 0) return EaiToWs(rc);
  for (addrinfo* ai = res; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    sockaddr_storage host{};
    // Copied into a zeroed sockaddr_storage because FromHost works on that type; the smaller of
    // the two sizes bounds the copy.
    std::memcpy(&host, ai->ai_addr, std::min<size_t>(ai->ai_addrlen, sizeof host));
    AddressInfo info;
    info.flags = WsAiFlags(ai->ai_flags);
    info.wsFamily = WsFamily(ai->ai_family);
    info.socketType = ai->ai_socktype;
    info.protocol = ai->ai_protocol;
    if (ai->ai_canonname) {
      info.hasCanonicalName = true;
      info.canonicalName = ai->ai_canonname;
    }
    // Sized for the larger layout and cut to the real length after the conversion: 16 bytes remain
    // for IPv4, 28 for IPv6.
    info.wsAddr.resize(kWsSockaddrIn6);
    int len = kWsSockaddrIn6;
    int err = 0;
    if (!FromHost(host, info.wsAddr.data(), &len, err)) continue;
    info.wsAddr.resize(len);
    out.push_back(std::move(info));
  }
  ::freeaddrinfo(res);
  return out.empty() ? WSAHOST_NOT_FOUND : 0;
}

int GetNameInfo(const void* wsAddr, int wsLen, char* host, size_t hostLen, char* service, size_t serviceLen,
                int wsFlags) {
  sockaddr_storage addr;
  socklen_t len = 0;
  int err = 0;
  if (!ToHost(wsAddr, wsLen, addr, len, err)) return err == WSAEAFNOSUPPORT ? WSAEAFNOSUPPORT : WSAEFAULT;
  // Lengths are narrowed to the 32-bit socklen_t below; a larger one would wrap to a small number,
  // so it is refused. A null buffer gets length 0, which leaves that part out.
  if ((host && hostLen > UINT_MAX) || (service && serviceLen > UINT_MAX)) return WSAEFAULT;
  const int rc = ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, host ? static_cast<socklen_t>(hostLen) : 0,
                               service, service ? static_cast<socklen_t>(serviceLen) : 0, HostNiFlags(wsFlags));
  return EaiToWs(rc);
}

uint32_t InetAddr(const char* text) { return ::inet_addr(text); }

}  // namespace compat::wsposix
