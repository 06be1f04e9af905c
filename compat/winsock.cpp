/*
 * Puts WinSock calls on top of the host's sockets: each socket call checks its handle, hands the
 * work to compat::wsposix and turns a failure into SOCKET_ERROR, INVALID_SOCKET or null plus the
 * thread's last error. Process-wide state is a start-up count, a counter of socket() calls and a
 * bitmap of descriptors made here; name-service entries live in thread-local stores instead.
 * WSAStartup must come before socket() and the name services, while calls on an existing socket do
 * not look at the count. Static initialisation also registers the functions as two built-in
 * modules, so they can be found by name.
 */
#include "compat/winsock.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/testing/module.h"
#include "compat/testing/winsock.h"
#include "compat/winsock_posix.h"

namespace {

namespace ws = compat::wsposix;

// Successful WSAStartup calls not yet matched by WSACleanup; never below zero.
std::atomic<int> g_startups{0};
// Counts every socket() call, failed ones included. Relaxed order is enough because no other data
// is published through it.
std::atomic<uint64_t> g_socketCalls{0};

// Returns SOCKET_ERROR so that int functions can return the call itself; functions answering a
// SOCKET or a pointer discard it with a comma and give their own failure value.
int Fail(int code) {
  SetLastError(static_cast<DWORD>(code));
  return SOCKET_ERROR;
}

// Sets the last error itself, so a caller only has to return its own failure value.
bool Started() {
  if (g_startups.load(std::memory_order_acquire) > 0) return true;
  SetLastError(WSANOTINITIALISED);
  return false;
}

// The descriptors this library made as sockets (socket, accept) and has not
// closed. A call on one of them skips the host's check that a descriptor is
// a socket, a system call that would otherwise come before every call.
class OwnSockets {
 public:
  // An atomic OR, because 64 descriptors share a word: a plain read and write could lose a bit
  // another thread sets at the same moment.
  void Add(int fd) {
    if (Tracked(fd)) words_[Word(fd)].fetch_or(Bit(fd), std::memory_order_release);
  }
  void Remove(int fd) {
    if (Tracked(fd)) words_[Word(fd)].fetch_and(~Bit(fd), std::memory_order_release);
  }
  bool Has(int fd) const {
    return Tracked(fd) && (words_[Word(fd)].load(std::memory_order_acquire) & Bit(fd)) != 0;
  }

 private:
  // One bit for each descriptor below 65536, in 1024 words (8 KiB). A higher descriptor is not
  // remembered, so Has answers false and the host is asked on every call, which is slower but
  // gives a correct answer.
  static constexpr int kTracked = 1 << 16;
  static bool Tracked(int fd) { return fd >= 0 && fd < kTracked; }
  // Descriptor 130 is in word 2 (130 / 64) at bit 2 (130 % 64). Tracked must have passed first, as
  // neither helper checks the range.
  static size_t Word(int fd) { return static_cast<size_t>(fd) / 64; }
  static uint64_t Bit(int fd) { return uint64_t{1} << (fd % 64); }
  std::atomic<uint64_t> words_[kTracked / 64]{};
};

OwnSockets g_ownSockets;

// A SOCKET is the host's descriptor number. `strict` asks the host even for
// a descriptor this library made, for the calls the host would carry out on
// any descriptor (closing above all): one closed behind the library's back
// may have been reused for something else. The other calls reach the host's
// socket calls, which refuse a descriptor that is not a socket themselves.
bool Fd(SOCKET s, int& fd, bool strict = false) {
  // Compared before narrowing: with a 64-bit SOCKET, 0x100000003 would otherwise shrink to
  // descriptor 3. INVALID_SOCKET, all ones, is refused here too.
  if (s > static_cast<SOCKET>(INT_MAX)) {
    SetLastError(WSAENOTSOCK);
    return false;
  }
  const int n = static_cast<int>(s);
  // A descriptor not in the bitmap is still accepted if the host says it is a socket, so sockets
  // made elsewhere in the process work as well.
  if ((strict || !g_ownSockets.Has(n)) && !ws::IsSocket(n)) {
    SetLastError(WSAENOTSOCK);
    return false;
  }
  fd = n;
  return true;
}

// `err` by reference: it is read after the call that fills it.
int Result(int rc, const int& err) { return rc < 0 ? Fail(err) : rc; }

// Per-thread storage behind the entries that the classic name functions
// hand out.
struct HostStore {
  std::string name;
  std::vector<std::string> aliases;
  std::vector<std::string> addresses;
  std::vector<char*> aliasPointers;
  std::vector<char*> addressPointers;
  // Holds pointers into the members above, so it is valid only as long as they are unchanged.
  hostent entry{};

  // Replaces the previous entry, which ends the life of the pointers handed out before. The
  // strings must reach their final place before their data() is taken: moving a short string
  // afterwards would leave the pointer behind.
  hostent* Fill(ws::HostEntry&& e) {
    name = std::move(e.name);
    aliases = std::move(e.aliases);
    addresses = std::move(e.addresses);
    aliasPointers.clear();
    for (auto& a : aliases) aliasPointers.push_back(a.data());
    // Added even when there are no aliases, so h_aliases points to an empty list instead of being
    // null. It also comes before aliasPointers.data() is read, since push_back may move the array.
    aliasPointers.push_back(nullptr);
    addressPointers.clear();
    // Each string holds raw address bytes, which may include zeros; readers go by h_length, not by
    // a terminator.
    for (auto& a : addresses) addressPointers.push_back(a.data());
    addressPointers.push_back(nullptr);
    entry.h_name = name.data();
    entry.h_aliases = aliasPointers.data();
    entry.h_addrtype = static_cast<SHORT>(e.wsFamily);
    entry.h_length = static_cast<SHORT>(e.length);
    entry.h_addr_list = addressPointers.data();
    return &entry;
  }
};

// Same arrangement as HostStore: the entry points into the strings and the pointer array beside
// it. getservbyname fills it.
struct ServiceStore {
  std::string name;
  std::string protocol;
  std::vector<std::string> aliases;
  std::vector<char*> aliasPointers;
  servent entry{};
};

// Separate stores, so a reverse lookup does not overwrite the entry that gethostbyname gave the
// same thread.
thread_local HostStore t_hostByName;
thread_local HostStore t_hostByAddr;
thread_local ServiceStore t_service;
thread_local char t_ntoa[16];

// 0x1234 becomes 0x3412. The shift is done in int and gives 0x123400, so the cast is needed to
// drop the top bits.
USHORT Swap16(USHORT v) { return static_cast<USHORT>((v >> 8) | (v << 8)); }
// 0x7F000001 becomes 0x0100007F: the outer bytes trade places by shifts alone, the inner two are
// masked out.
ULONG Swap32(ULONG v) {
  return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// One getaddrinfo node and what it points to, in one block that
// freeaddrinfo frees.
addrinfo* NewNode(const ws::AddressInfo& info) {
  // Includes the terminator; 0 when there is no canonical name, and ai_canonname then stays null.
  const size_t canon = info.hasCanonicalName ? info.canonicalName.size() + 1 : 0;
  // Block layout: the node, a full sockaddr_storage, then the canonical name. The address part is
  // 128 bytes whatever the family, which holds both the 16-byte sockaddr_in and the 28-byte
  // sockaddr_in6.
  const size_t size = sizeof(addrinfo) + sizeof(sockaddr_storage) + canon;
  // Zeroed memory matters: it leaves ai_next null, which ends the list for freeaddrinfo and for
  // callers until another node is linked on.
  auto* block = static_cast<unsigned char*>(std::calloc(1, size));
  if (!block) return nullptr;
  auto* node = reinterpret_cast<addrinfo*>(block);
  node->ai_flags = info.flags;
  node->ai_family = info.wsFamily;
  node->ai_socktype = info.socketType;
  node->ai_protocol = info.protocol;
  node->ai_addrlen = info.wsAddr.size();
  node->ai_addr = reinterpret_cast<sockaddr*>(block + sizeof(addrinfo));
  std::memcpy(node->ai_addr, info.wsAddr.data(), info.wsAddr.size());
  if (info.hasCanonicalName) {
    node->ai_canonname = reinterpret_cast<char*>(block + sizeof(addrinfo) + sizeof(sockaddr_storage));
    std::memcpy(node->ai_canonname, info.canonicalName.c_str(), canon);
  }
  return node;
}

template <class F>
FARPROC Export(F* f) {
  // For names the C library may also declare, such as select, callers spell out F, which picks the
  // overload with the WinSock signature.
  return compat::ExportOf(f);
}

// Builds the name-to-function table for one module. The flag adds the three address-info
// functions, the one difference between the two modules.
compat::ModuleExports SocketExports(bool withAddressInfo) {
  compat::ModuleExports e = {
      {"WSAStartup", Export(&WSAStartup)},
      {"WSACleanup", Export(&WSACleanup)},
      {"WSAGetLastError", Export(&WSAGetLastError)},
      {"closesocket", Export(&closesocket)},
      {"ioctlsocket", Export(&ioctlsocket)},
      {"socket", Export<SOCKET(int, int, int)>(&socket)},
      {"bind", Export<int(SOCKET, const sockaddr*, int)>(&bind)},
      {"connect", Export<int(SOCKET, const sockaddr*, int)>(&connect)},
      {"listen", Export<int(SOCKET, int)>(&listen)},
      {"accept", Export<SOCKET(SOCKET, sockaddr*, int*)>(&accept)},
      {"shutdown", Export<int(SOCKET, int)>(&shutdown)},
      {"getsockname", Export<int(SOCKET, sockaddr*, int*)>(&getsockname)},
      {"getpeername", Export<int(SOCKET, sockaddr*, int*)>(&getpeername)},
      {"send", Export<int(SOCKET, const char*, int, int)>(&send)},
      {"recv", Export<int(SOCKET, char*, int, int)>(&recv)},
      {"sendto", Export<int(SOCKET, const char*, int, int, const sockaddr*, int)>(&sendto)},
      {"recvfrom", Export<int(SOCKET, char*, int, int, sockaddr*, int*)>(&recvfrom)},
      {"select", Export<int(int, ws_fd_set*, ws_fd_set*, ws_fd_set*, const timeval*)>(&select)},
      {"setsockopt", Export<int(SOCKET, int, int, const char*, int)>(&setsockopt)},
      {"getsockopt", Export<int(SOCKET, int, int, char*, int*)>(&getsockopt)},
      {"htons", Export<USHORT(USHORT)>(&htons)},
      {"ntohs", Export<USHORT(USHORT)>(&ntohs)},
      {"htonl", Export<ULONG(ULONG)>(&htonl)},
      {"ntohl", Export<ULONG(ULONG)>(&ntohl)},
      {"inet_addr", Export<ULONG(const char*)>(&inet_addr)},
      {"inet_ntoa", Export<char*(in_addr)>(&inet_ntoa)},
      {"gethostname", Export<int(char*, int)>(&gethostname)},
      {"gethostbyname", Export<hostent*(const char*)>(&gethostbyname)},
      {"gethostbyaddr", Export<hostent*(const char*, int, int)>(&gethostbyaddr)},
      {"getservbyname", Export<servent*(const char*, const char*)>(&getservbyname)},
  };
  if (withAddressInfo) {
    e["getaddrinfo"] = Export<int(const char*, const char*, const addrinfo*, addrinfo**)>(&getaddrinfo);
    e["getnameinfo"] = Export<int(const sockaddr*, int, char*, DWORD, char*, DWORD, int)>(&getnameinfo);
    e["freeaddrinfo"] = Export<void(addrinfo*)>(&freeaddrinfo);
  }
  return e;
}

// The lambda runs during static initialisation, so the modules are registered without any call
// from outside; the bool exists only to trigger it. The order relative to statics in other source
// files is not fixed.
[[maybe_unused]] const bool g_registered = [] {
  compat::RegisterBuiltinModule("ws2_32.dll", SocketExports(true));
  compat::RegisterBuiltinModule("wsock32.dll", SocketExports(false));
  return true;
}();

}  // namespace

extern "C" {

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  const BYTE major = LOBYTE(versionRequested);
  const BYTE minor = HIBYTE(versionRequested);
  // The major version is the low byte: MAKEWORD(1, 1) passes, MAKEWORD(0, 1) does not. Both early
  // returns leave the count alone, so a failed start-up needs no WSACleanup.
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  if (!data) return WSAEFAULT;
  std::memset(data, 0, sizeof *data);
  // A request for 3.0 is answered with 2.2, while 1.1 and 2.0 are echoed back unchanged.
  const bool above = major > 2 || (major == 2 && minor > 2);
  data->wVersion = above ? MAKEWORD(2, 2) : versionRequested;
  data->wHighVersion = MAKEWORD(2, 2);
  std::snprintf(data->szDescription, sizeof data->szDescription, "WinSock 2.0");
  std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
  g_startups.fetch_add(1, std::memory_order_acq_rel);
  return 0;
}

int WSACleanup() {
  int n = g_startups.load(std::memory_order_acquire);
  // Lowers the count only while it is positive; a failed exchange reloads n. With a count of 1 and
  // two threads, one takes it to 0 and the other then sees 0 and stops.
  while (n > 0 && !g_startups.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) {
  }
  // After a successful exchange n still holds the old value, so a positive n means a start-up was
  // ended here.
  return n > 0 ? 0 : Fail(WSANOTINITIALISED);
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }

int closesocket(SOCKET s) {
  int fd = -1, err = 0;
  if (!Fd(s, fd, /*strict=*/true)) return SOCKET_ERROR;
  // Must come before the close: once closed, the host may give the same number to another thread's
  // socket(), and a late Remove would wipe out that thread's Add. If the close fails, later calls
  // merely ask the host again.
  g_ownSockets.Remove(fd);
  return Result(ws::Close(fd, err), err);
}

int ioctlsocket(SOCKET s, LONG cmd, ULONG* argp) {
  int fd = -1, err = 0;
  // Strict: the host answers both of its commands for any descriptor.
  if (!Fd(s, fd, /*strict=*/true)) return SOCKET_ERROR;
  if (!argp) return Fail(WSAEFAULT);
  if (cmd == FIONBIO) return Result(ws::SetNonBlocking(fd, *argp != 0, err), err);
  if (cmd == FIONREAD) {
    // The host's unsigned long can be wider than ULONG, so the count passes through a local; *argp
    // is written only on success.
    unsigned long n = 0;
    if (ws::BytesWaiting(fd, n, err) != 0) return Fail(err);
    *argp = static_cast<ULONG>(n);
    return 0;
  }
  return Fail(WSAEINVAL);
}

}  // extern "C"

SOCKET socket(int af, int type, int protocol) {
  // Counted ahead of the start-up check, so refused calls are included.
  g_socketCalls.fetch_add(1, std::memory_order_relaxed);
  if (!Started()) return INVALID_SOCKET;
  int err = 0;
  const int fd = ws::Socket(af, type, protocol, err);
  if (fd < 0) {
    SetLastError(static_cast<DWORD>(err));
    return INVALID_SOCKET;
  }
  g_ownSockets.Add(fd);
  return static_cast<SOCKET>(fd);
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
  int fd = -1, err = 0;
  if (!Fd(s, fd)) return SOCKET_ERROR;
  return Result(ws::Bind(fd, name, namelen, err), err);
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
  int fd = -1, err = 0;
  if (!Fd(s, fd)) return SOCKET_ERROR;
  return Result(ws::Connect(fd, name, namelen, err), err);
}

int listen(SOCKET s, int backlog) {
  int fd = -1, err = 0;
  if (!Fd(s, fd)) return SOCKET_ERROR;
  return Result(ws::Listen(fd, backlog, err), err);
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) {
  int fd = -1, err = 0;
  if (!Fd(s, fd)) return INVALID_SOCKET;
  // Refused before ws::Accept runs, so no pending connection is taken and then lost. A null addr
  // is fine: the caller does not want the peer's address.
  if (addr && !addrlen) return Fail(WSAEFAULT), INVALID_SOCKET;
  const int client = ws::Accept(fd, addr, addrlen, err);
  if (client < 0) return Fail(err), INVALID_SOCKET;
  // Accepted sockets are recorded like those from socket(), so calls on them skip the host check
  // too.
  g_ownSockets.Add(client);
  return static_cast<SOCKET>(client);
}

int shutdown(SOCKET s, int how) {
  int fd = -1, err = 0;
  if (!Fd(s, fd)) return SOCKET_ERROR;
  return Result(ws::Shutdown(fd, how, err), err);
}

int getsockname(SOCKET s, sockaddr* name, int* namelen) {
  int fd = -1, err = 0;
  if (!Fd(s, fd)) return SOCKET_ERROR;
  // The flag chooses the end: false for the local address, true in getpeername for the peer's.
  return Result(ws::SockName(fd, false, name, namelen, err), err);
}

int getpeername(SOCKET s, sockaddr* name, int* namelen) {
  int fd = -1, err = 0;
  if (!Fd(s, fd)) return SOCKET_ERROR;
  return Result(ws::SockName(fd, true, name, namelen, err), err);
}

// Goes through sendto with no destination, so the handle and buffer checks are in one place; recv
// does the same with recvfrom.
int send(SOCKET s, const char* buf, int len, int flags) { return sendto(s, buf, len, flags, nullptr, 0); }

int recv(SOCKET s, char* buf, int len, int flags) { return recvfrom(s, buf, len, flags, nullptr, nullptr); }

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  int fd = -1, err = 0;
  if (!Fd(s, fd)) return SOCKET_ERROR;
  // A negative length must be stopped here, as the cast to size_t would make it huge. A null
  // buffer with length 0 is allowed, for instance to send an empty datagram.
  if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
  return Result(static_cast<int>(ws::Send(fd, buf, static_cast<size_t>(len), flags, to, tolen, err)), err);
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
  int fd = -1, err = 0;
  if (!Fd(s, fd)) return SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
  return Result(static_cast<int>(ws::Recv(fd, buf, static_cast<size_t>(len), flags, from, fromlen, err)), err);
}

// Works in three steps: gather the sockets of all sets into one poll list, wait, then rebuild each
// set from the results. Any failure returns before the rebuilding, so the caller's sets are then
// unchanged.
int select(int, ws_fd_set* readfds, ws_fd_set* writefds, ws_fd_set* exceptfds, const timeval* timeout) {
  ws_fd_set* sets[3] = {readfds, writefds, exceptfds};
  std::vector<ws::PollEntry> entries;
  // Finds or adds the entry for a descriptor, so a socket in several sets is polled once with its
  // wishes combined. The search is linear, over at most 192 entries (3 sets of 64). The reference
  // lasts only until the next entry is added.
  auto entryOf = [&entries](int fd) -> ws::PollEntry& {
    for (auto& e : entries)
      if (e.fd == fd) return e;
    entries.push_back(ws::PollEntry{});
    entries.back().fd = fd;
    return entries.back();
  };
  for (int k = 0; k < 3; ++k) {
    if (!sets[k]) continue;
    // The caller can fill the structure by hand, so the count is checked before it is used to
    // index the 64-element array.
    if (sets[k]->fd_count > WS_FD_SETSIZE) return Fail(WSAEINVAL);
    for (UINT i = 0; i < sets[k]->fd_count; ++i) {
      int fd = -1;
      if (!Fd(sets[k]->fd_array[i], fd)) return SOCKET_ERROR;
      ws::PollEntry& e = entryOf(fd);
      (k == 0 ? e.wantRead : k == 1 ? e.wantWrite : e.wantExcept) = true;
    }
  }
  // Applies even with a time-out, so select with no sockets cannot serve as a sleep.
  if (entries.empty()) return Fail(WSAEINVAL);
  // Stays -1 for a null timeout, meaning no limit. Otherwise 2 s and 500000 µs give 2500000, and a
  // zero timeout gives 0. Multiplying as long long keeps large second counts from overflowing an
  // int.
  long long micros = -1;
  if (timeout) {
    if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return Fail(WSAEINVAL);
    micros = static_cast<long long>(timeout->tv_sec) * 1000000 + timeout->tv_usec;
  }
  int err = 0;
  const int ready = ws::Poll(entries, micros, err);
  if (ready < 0) return Fail(err);
  for (int k = 0; k < 3; ++k) {
    if (!sets[k]) continue;
    // Built apart from the caller's set, which is still being read in the loop, and copied over it
    // afterwards.
    ws_fd_set kept;
    WS_FD_ZERO(&kept);
    for (UINT i = 0; i < sets[k]->fd_count; ++i) {
      // Every descriptor got its entry in the first pass, so this lookup adds nothing. The plain
      // cast is enough because Fd has already checked the range.
      const ws::PollEntry& e = entryOf(static_cast<int>(sets[k]->fd_array[i]));
      if (k == 0 ? e.read : k == 1 ? e.write : e.except) WS_FD_SET(sets[k]->fd_array[i], &kept);
    }
    *sets[k] = kept;
  }
  return ready;
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  int fd = -1, err = 0;
  if (!Fd(s, fd)) return SOCKET_ERROR;
  return Result(ws::SetOption(fd, level, optname, optval, optlen, err), err);
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  int fd = -1, err = 0;
  if (!Fd(s, fd)) return SOCKET_ERROR;
  return Result(ws::GetOption(fd, level, optname, optval, optlen, err), err);
}

// Network order is big-endian, so a big-endian host returns the value as it is. Swapping is its
// own inverse, which is why the ntoh functions have the same bodies.
USHORT htons(USHORT v) { return kLittleEndian ? Swap16(v) : v; }
USHORT ntohs(USHORT v) { return kLittleEndian ? Swap16(v) : v; }
ULONG htonl(ULONG v) { return kLittleEndian ? Swap32(v) : v; }
ULONG ntohl(ULONG v) { return kLittleEndian ? Swap32(v) : v; }

ULONG inet_addr(const char* cp) {
  if (!cp) return INADDR_NONE;
  return ws::InetAddr(cp);
}

char* inet_ntoa(in_addr in) {
  const auto& b = in.S_un.S_un_b;
  std::snprintf(t_ntoa, sizeof t_ntoa, "%u.%u.%u.%u", b.s_b1, b.s_b2, b.s_b3, b.s_b4);
  return t_ntoa;
}

int gethostname(char* name, int namelen) {
  if (!Started()) return SOCKET_ERROR;
  if (!name || namelen <= 0) return Fail(WSAEFAULT);
  int err = 0;
  return Result(ws::HostName(name, static_cast<size_t>(namelen), err), err);
}

hostent* gethostbyname(const char* name) {
  if (!Started()) return nullptr;
  ws::HostEntry entry;
  int err = 0;
  // On failure Fill is not reached, so the thread's earlier entry stays intact.
  if (!ws::HostByName(name, entry, err)) return Fail(err), nullptr;
  return t_hostByName.Fill(std::move(entry));
}

hostent* gethostbyaddr(const char* addr, int len, int type) {
  if (!Started()) return nullptr;
  ws::HostEntry entry;
  int err = 0;
  if (!ws::HostByAddr(addr, len, type, entry, err)) return Fail(err), nullptr;
  return t_hostByAddr.Fill(std::move(entry));
}

servent* getservbyname(const char* name, const char* proto) {
  if (!Started()) return nullptr;
  ws::ServiceEntry entry;
  int err = 0;
  if (!ws::ServiceByName(name, proto, entry, err)) return Fail(err), nullptr;
  ServiceStore& st = t_service;
  // As in HostStore::Fill, the strings are moved in first and pointers to them taken afterwards.
  st.name = std::move(entry.name);
  st.protocol = std::move(entry.protocol);
  st.aliases = std::move(entry.aliases);
  st.aliasPointers.clear();
  for (auto& a : st.aliases) st.aliasPointers.push_back(a.data());
  st.aliasPointers.push_back(nullptr);
  st.entry.s_name = st.name.data();
  st.entry.s_aliases = st.aliasPointers.data();
  st.entry.s_proto = st.protocol.data();
  // The cast keeps the 16 bits but may turn the number negative: port 443 is 0xBB01 in network
  // order on a little-endian host. Passing it to ntohs, which takes a USHORT, gives 443 back.
  st.entry.s_port = static_cast<SHORT>(entry.portNetworkOrder);
  return &st.entry;
}

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  if (!res) return SetLastError(WSA_INVALID_PARAMETER), WSA_INVALID_PARAMETER;
  *res = nullptr;
  if (!Started()) return WSANOTINITIALISED;
  // Either the node or the service may be null, but not both.
  if (!node && !service) return SetLastError(EAI_NONAME), EAI_NONAME;
  // Only the four input fields of the hints are read; the caller's length and pointer fields are
  // ignored.
  ws::AddressInfo h;
  if (hints) {
    h.flags = hints->ai_flags;
    h.wsFamily = hints->ai_family;
    h.socketType = hints->ai_socktype;
    h.protocol = hints->ai_protocol;
  }
  std::vector<ws::AddressInfo> found;
  const int rc = ws::GetAddressInfo(node, service, hints ? &h : nullptr, found);
  if (rc != 0) return SetLastError(static_cast<DWORD>(rc)), rc;
  addrinfo* head = nullptr;
  // Points at the link to fill next: first head, then the ai_next of the last node. This keeps the
  // order of `found` without a special case for the first node.
  addrinfo** tail = &head;
  for (const auto& info : found) {
    addrinfo* item = NewNode(info);
    if (!item) {
      // Releases the nodes linked so far; *res is still null, so the caller never sees a partial
      // list.
      freeaddrinfo(head);
      return SetLastError(EAI_MEMORY), EAI_MEMORY;
    }
    *tail = item;
    tail = &item->ai_next;
  }
  *res = head;
  return 0;
}

void freeaddrinfo(addrinfo* ai) {
  while (ai) {
    // Read before the node is freed. One free per node is enough, since NewNode puts the address
    // and name in the same block, and for that reason only lists from getaddrinfo may be passed
    // in. Null does nothing.
    addrinfo* next = ai->ai_next;
    std::free(ai);
    ai = next;
  }
}

int getnameinfo(const sockaddr* sa, int salen, char* host, DWORD hostlen, char* serv, DWORD servlen, int flags) {
  if (!Started()) return WSANOTINITIALISED;
  // A buffer counts as wanted only with both a pointer and a non-zero length; at least one of host
  // and service must be wanted.
  if ((!host || hostlen == 0) && (!serv || servlen == 0)) return SetLastError(EAI_NONAME), EAI_NONAME;
  // A zero length turns its pointer into null, so both ways of declining a result look alike to
  // ws::GetNameInfo.
  const int rc = ws::GetNameInfo(sa, salen, hostlen ? host : nullptr, hostlen, servlen ? serv : nullptr, servlen, flags);
  if (rc != 0) SetLastError(static_cast<DWORD>(rc));
  return rc;
}

namespace compat {
// A momentary value: other threads may start up or clean up right after it is read.
int WinsockStartupCount() { return g_startups.load(std::memory_order_acquire); }
uint64_t WinsockSocketCalls() { return g_socketCalls.load(std::memory_order_relaxed); }
}  // namespace compat
