/*
 * Implements datagram sockets for IPv4, IPX and IPv6 over a table of socket functions, along with
 * a small process-wide store of idle sockets. pmc_create_socket picks the class, gives it a local
 * address and lets create_and_bind start the library, open the handle, bind it and read the bound
 * address back. The base class does the sending and receiving, and the to_sockaddr and
 * from_sockaddr of the derived classes translate between address texts and socket addresses. Idle
 * sockets live in one array under one lock, and ownership passes to the array on keeping and back
 * to the caller on taking.
 */
#include "devquery/net/data_gram_socket.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "devquery/log/logger_handle.h"
#include "devquery/net/pmc_socket_api.h"
#include "devquery/pmc_status.h"

namespace {

using NPmcSocketAPI::api;

// The size of SOCKADDR_STORAGE. bind and sendto get this length for each family, which works with
// the converters zeroing the whole storage before they fill in the part their family uses.
constexpr int kSockaddrLength = 128;
// The three any-address texts are written in the form that the to_sockaddr of their family reads
// back; the IPX one matches the pattern of eight and twelve hex digits around a colon.
constexpr char kIpv4Any[] = "0.0.0.0";
constexpr char kIpxAny[] = "00000000:000000000000";
constexpr char kIpv6Any[] = "0000:0000:0000:0000:0000:0000:0000:0000";
// Eight groups of four digits with seven colons take 39 characters, so a fully written address
// fits.
constexpr size_t kGroupTextMax = 43;

Logger* Log() { return SocketLogger().get(); }

bool IsBroadcastText(const char* text) { return std::strncmp(text, "255.255.255.255", 15) == 0; }

// Reads an IPv4 address text through inet_addr; the broadcast text, which
// inet_addr cannot tell from its failure, is accepted.
bool ReadIpv4(const char* text, ULONG* address) {
  // On success for the broadcast text, *address holds INADDR_NONE, whose 32 set bits are also the
  // right binary value of 255.255.255.255.
  if (!text) return false;
  *address = api().inet_addr(text);
  return *address != INADDR_NONE || IsBroadcastText(text);
}

}  // namespace

// ---- base

void DataGramSocket::release() { delete this; }

// Copes with a socket at any stage of creation, because each member tells whether its step was
// reached. The handle is closed before cleanup(), since closesocket needs the library still
// started, and started_ keeps cleanup() paired with a successful startup().
DataGramSocket::~DataGramSocket() {
  if (local_) local_->release();
  if (handle_ != INVALID_SOCKET) api().closesocket(handle_);
  if (started_) NPmcSocketAPI::cleanup();
}

CPmcNetworkAddress* DataGramSocket::get_local_address() { return local_; }

// Returns at the first step that fails and undoes nothing itself: whatever was opened stays in the
// members for the destructor to close. local_ must be set beforehand, with the address and port to
// bind.
LONG DataGramSocket::create_and_bind() {
  if (const LONG rc = startup(); rc != PMC_OK) return rc;
  started_ = true;
  if (!open_handle()) {
    Log()->Log(LOG_ERROR, "fail socket(). WSAGetLastError()=%d", api().WSAGetLastError());
    return PMC_E_SOCKET;
  }
  SOCKADDR_STORAGE storage;
  if (to_sockaddr(local_, &storage) != PMC_OK) return PMC_E_BIND;
  if (api().bind(handle_, reinterpret_cast<const sockaddr*>(&storage), kSockaddrLength) != 0) {
    Log()->Log(LOG_ERROR, "fail bind(). WSAGetLastError()=%d", api().WSAGetLastError());
    return PMC_E_BIND;
  }
  // Reading the bound address back replaces the requested one in local_. With a requested port of
  // 0 this is how the port chosen by the system becomes known to get_local_address and to the log
  // lines.
  SOCKADDR_STORAGE bound{};
  int length = kSockaddrLength;
  if (api().getsockname(handle_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return PMC_E_FAIL;
  if (from_sockaddr(bound, local_) != PMC_OK) return PMC_E_FAIL;
  const unsigned port = local_->get_addr_port();
  Log()->Log(LOG_DEBUG, "create socket. id:0x%x port:%d(0x%x)", static_cast<unsigned>(handle_),
             static_cast<int>(port), port);
  return PMC_OK;
}

LONG DataGramSocket::send(const void* data, size_t length, CPmcNetworkAddress* destination) {
  // sendto takes an int length, so a larger size_t is refused before the cast could change it. A
  // length of 0 passes, provided data is not null.
  if (!data || !destination || length > static_cast<size_t>(INT_MAX)) return PMC_E_ARGUMENT;
  const unsigned localPort = local_->get_addr_port();
  const unsigned peerPort = destination->get_addr_port();
  const char* peer = destination->get_c_str();
  Log()->Log(LOG_DEBUG, "[DataGramSocket::send] send packet. port:%d(0x%x) -> %s:%d(0x%x).",
             static_cast<int>(localPort), localPort, peer ? peer : "", static_cast<int>(peerPort), peerPort);
  SOCKADDR_STORAGE storage;
  if (to_sockaddr(destination, &storage) != PMC_OK) return PMC_E_ARGUMENT;
  const int sent = api().sendto(handle_, static_cast<const char*>(data), static_cast<int>(length), 0,
                                reinterpret_cast<const sockaddr*>(&storage), kSockaddrLength);
  if (sent == SOCKET_ERROR) {
    Log()->Log(LOG_ERROR, "fail send(). WSAGetLastError()=%d", api().WSAGetLastError());
    return PMC_E_SEND;
  }
  // A short count is logged but still ends in PMC_OK, so a caller can't tell it from a full send
  // by the code.
  if (static_cast<size_t>(sent) != length)
    Log()->Log(LOG_WARN, "send(). size of sended bytes is not same that of buffer.");
  return PMC_OK;
}

LONG DataGramSocket::receive(void* buffer, size_t size, LONG timeoutMs, LONG* received,
                             CPmcNetworkAddress** sender) {
  // *sender is nulled before any waiting, so each later failure leaves the caller with no address
  // to release.
  if (!buffer || !received || !sender) return PMC_E_ARGUMENT;
  *sender = nullptr;
  timeval wait{};
  const timeval* limit = nullptr;
  // A null limit makes select wait without end. Otherwise the milliseconds are split: 1500 gives 1
  // second and 500000 microseconds, and 0 makes select return at once.
  if (timeoutMs != -1) {
    wait.tv_sec = timeoutMs / 1000;
    wait.tv_usec = (timeoutMs % 1000) * 1000;
    limit = &wait;
  }
  ws_fd_set readable;
  WS_FD_ZERO(&readable);
  WS_FD_SET(handle_, &readable);
  // Winsock ignores the first argument of select, so 0 is enough here.
  const int ready = api().select(0, &readable, nullptr, nullptr, limit);
  if (ready == SOCKET_ERROR) {
    Log()->Log(LOG_ERROR, "fail select(). WSAGetLastError()=%d", api().WSAGetLastError());
    return PMC_E_RECEIVE;
  }
  if (ready == 0) {
    Log()->Log(LOG_TRACE, "select API timeout.");
    return PMC_E_TIMEOUT;
  }
  SOCKADDR_STORAGE from{};
  int fromLength = kSockaddrLength;
  // recvfrom takes an int capacity, so a larger buffer is offered as INT_MAX bytes.
  const int capacity = size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
  const int got =
      api().recvfrom(handle_, static_cast<char*>(buffer), capacity, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
  *received = got;
  // *received has been written by now, so after a failed recvfrom it holds -1 and not a byte
  // count.
  if (got < 0) {
    Log()->Log(LOG_ERROR, "fail recvfrom(). WSAGetLastError()=%d", api().WSAGetLastError());
    return PMC_E_RECEIVE;
  }
  // The datagram has already left the system's queue at this point. If making or filling the
  // sender address fails, the data is in the buffer but the call reports an error, and calling
  // again waits for another datagram.
  CPmcNetworkAddress* address = CPmcNetworkAddress::Create();
  if (!address) return PMC_E_MEMORY;
  if (from_sockaddr(from, address) != PMC_OK) {
    Log()->Log(LOG_ERROR, "[DataGramSocket::receive] fail create CPmcNetworkAddress ( success recvfrom() ).");
    // The address has not been handed over yet, so it must be released here.
    address->release();
    return PMC_E_FAIL;
  }
  const unsigned localPort = local_->get_addr_port();
  const unsigned peerPort = address->get_addr_port();
  Log()->Log(LOG_DEBUG, "[DataGramSocket::receive] receive packet port:%d(0x%x) <- %s:%d(0x%x).",
             static_cast<int>(localPort), localPort, address->get_c_str(), static_cast<int>(peerPort), peerPort);
  *sender = address;
  return PMC_OK;
}

LONG DataGramSocket::set_broadcast(bool flag) {
  const LONG type = local_->get_addr_type();
  // The test goes by the type held in the local address, not by the class of the socket.
  if (type != PMC_ADDR_IPV4 && type != PMC_ADDR_IPX) return PMC_OK;
  const int value = flag ? 1 : 0;
  if (api().setsockopt(handle_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&value), 4) != 0) {
    Log()->Log(LOG_ERROR, "fail setsockopt(). can't set broadcast flag. WSAGetLastError()=%d",
               api().WSAGetLastError());
    return PMC_E_FAIL;
  }
  return PMC_OK;
}

LONG DataGramSocket::join_multicast_group(const char* group) {
  switch (local_->get_addr_type()) {
    case PMC_ADDR_IPV4: {
      ULONG address = INADDR_NONE;
      // On success the address is in network byte order, as inet_addr delivers it, so it goes into
      // the request unswapped.
      if (!ReadIpv4(group, &address)) {
        Log()->Log(LOG_ERROR, "fail inet_addr(). WSAGetLastError()=%d", api().WSAGetLastError());
        return PMC_E_FAIL;
      }
      ip_mreq request{};
      request.imr_multiaddr.s_addr = address;
      // Interface 0 leaves the choice of the network interface to the system.
      request.imr_interface.s_addr = 0;
      // The 8 bytes are the two 4-byte addresses of ip_mreq.
      if (api().setsockopt(handle_, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&request), 8) !=
          0) {
        Log()->Log(LOG_ERROR, "fail setsockopt(). can't set multicast flag. WSAGetLastError()=%d",
                   api().WSAGetLastError());
        return PMC_E_FAIL;
      }
      return PMC_OK;
    }
    case PMC_ADDR_IPV6: {
      ipv6_mreq request{};
      // The parser writes the 16 bytes high byte first, the order the request needs, so they go
      // straight into it.
      if (const LONG rc = ParseIPv6GroupText(group, request.ipv6mr_multiaddr.u.Byte); rc != PMC_OK) return rc;
      request.ipv6mr_interface = 0;
      // The 20 bytes are the 16 of the group address and the 4 of the interface index.
      if (api().setsockopt(handle_, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&request),
                           20) != 0) {
        Log()->Log(LOG_ERROR, "fail setsockopt(). can't set multicast flag. WSAGetLastError()=%d",
                   api().WSAGetLastError());
        return PMC_E_FAIL;
      }
      return PMC_OK;
    }
    default:
      return PMC_E_ARGUMENT;
  }
}

// ---- IPv4

LONG DataGramSocketIPv4::startup() { return NPmcSocketAPI::startup_v1(); }

LONG DataGramSocketIPv4::set_any_address() { return local_->set(kIpv4Any, PMC_ADDR_NONE, 0); }

LONG DataGramSocketIPv4::to_sockaddr(CPmcNetworkAddress* address, SOCKADDR_STORAGE* storage) {
  // Clearing first leaves the unused bytes of the storage zero, and they are passed to the system
  // as well.
  std::memset(storage, 0, sizeof *storage);
  ULONG ip = INADDR_NONE;
  if (!ReadIpv4(address->get_c_str(), &ip)) return PMC_E_ARGUMENT;
  auto* in = reinterpret_cast<sockaddr_in*>(storage);
  in->sin_family = AF_INET;
  in->sin_port = api().htons(address->get_addr_port());
  in->sin_addr.s_addr = ip;
  return PMC_OK;
}

LONG DataGramSocketIPv4::from_sockaddr(const SOCKADDR_STORAGE& storage, CPmcNetworkAddress* address) {
  const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
  const char* text = api().inet_ntoa(in->sin_addr);
  if (!text) return PMC_E_FAIL;
  // The text and type are set first with port 0, then the port is stored in host byte order. The
  // port therefore has to be set after this call.
  if (const LONG rc = address->set(text, PMC_ADDR_IPV4, 0); rc != PMC_OK) return rc;
  address->set_addr_port(api().ntohs(in->sin_port));
  return PMC_OK;
}

bool DataGramSocketIPv4::open_handle() {
  handle_ = api().socket(AF_INET, SOCK_DGRAM, 0);
  return handle_ != INVALID_SOCKET;
}

// ---- IPX

LONG DataGramSocketIPX::startup() { return NPmcSocketAPI::startup_v1(); }

LONG DataGramSocketIPX::set_any_address() { return local_->set(kIpxAny, PMC_ADDR_NONE, 0); }

// Reads two hex digits per byte, four for the network and six for the node:
// "00000001:00a0c9112233" gives 00 00 00 01 and 00 a0 c9 11 22 33. Bytes that the text does not
// supply stay 0, also for a null text, and the result is PMC_OK in each case.
LONG DataGramSocketIPX::to_sockaddr(CPmcNetworkAddress* address, SOCKADDR_STORAGE* storage) {
  std::memset(storage, 0, sizeof *storage);
  auto* ipx = reinterpret_cast<sockaddr_ipx*>(storage);
  unsigned f[10] = {};
  if (const char* text = address->get_c_str())
    std::sscanf(text, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7],
                &f[8], &f[9]);
  for (int i = 0; i < 4; ++i) ipx->sa_netnum[i] = static_cast<CHAR>(f[i]);
  for (int i = 0; i < 6; ++i) ipx->sa_nodenum[i] = static_cast<CHAR>(f[4 + i]);
  ipx->sa_socket = api().htons(address->get_addr_port());
  ipx->sa_family = AF_IPX;
  return PMC_OK;
}

LONG DataGramSocketIPX::from_sockaddr(const SOCKADDR_STORAGE& storage, CPmcNetworkAddress* address) {
  const auto* ipx = reinterpret_cast<const sockaddr_ipx*>(&storage);
  // The bytes are viewed as unsigned because a signed char of ff would be widened to ffffffff and
  // printed with eight digits.
  const auto* net = reinterpret_cast<const unsigned char*>(ipx->sa_netnum);
  const auto* node = reinterpret_cast<const unsigned char*>(ipx->sa_nodenum);
  // The text takes 8 + 1 + 12 = 21 characters and its terminator, so 32 are enough.
  char text[32];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x", net[0], net[1], net[2], net[3],
                node[0], node[1], node[2], node[3], node[4], node[5]);
  if (const LONG rc = address->set(text, PMC_ADDR_IPX, 0); rc != PMC_OK) return rc;
  address->set_addr_port(api().ntohs(ipx->sa_socket));
  return PMC_OK;
}

bool DataGramSocketIPX::open_handle() {
  handle_ = api().socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX);
  return handle_ != INVALID_SOCKET;
}

// ---- IPv6 (any family through the protocol-independent functions)

LONG DataGramSocketIPv6::startup() { return NPmcSocketAPI::startup_v2(); }

// The text follows the type in local_, so the type must be set before this call.
LONG DataGramSocketIPv6::set_any_address() {
  switch (local_->get_addr_type()) {
    case PMC_ADDR_IPV4:
      return local_->set(kIpv4Any, PMC_ADDR_NONE, 0);
    case PMC_ADDR_IPX:
      return local_->set(kIpxAny, PMC_ADDR_NONE, 0);
    case PMC_ADDR_IPV6:
      return local_->set(kIpv6Any, PMC_ADDR_NONE, 0);
    default:
      return PMC_E_UNKNOWN_ADDRESS;
  }
}

LONG DataGramSocketIPv6::to_sockaddr(CPmcNetworkAddress* address, SOCKADDR_STORAGE* storage) {
  std::memset(storage, 0, sizeof *storage);
  const char* text = address->get_c_str();
  // The function table can have no getaddrinfo, so the entry is tested before use; from_sockaddr
  // does the same with getnameinfo.
  if (!text || !api().getaddrinfo) return PMC_E_ARGUMENT;
  char service[16];
  std::snprintf(service, sizeof service, "%d", static_cast<int>(address->get_addr_port()));
  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE;
  // With no family asked for, the text decides which kind of socket address comes back. The port
  // travels as the service text, so the result already holds it in network byte order.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (api().getaddrinfo(text, service, &hints, &found) != 0 || !found) return PMC_E_ARGUMENT;
  // The first result is used, and the copy is capped at the storage size. It must be made before
  // freeaddrinfo, which frees the memory that ai_addr points to.
  const size_t length = found->ai_addrlen < sizeof *storage ? found->ai_addrlen : sizeof *storage;
  std::memcpy(storage, found->ai_addr, length);
  api().freeaddrinfo(found);
  return PMC_OK;
}

LONG DataGramSocketIPv6::from_sockaddr(const SOCKADDR_STORAGE& storage, CPmcNetworkAddress* address) {
  if (!api().getnameinfo) return PMC_E_FAIL;
  int length = kSockaddrLength;
  // getnameinfo is given the exact structure size of the local type: 16 for IPv4, 14 for IPX and
  // 28 for IPv6. Other types keep the full storage length.
  switch (local_->get_addr_type()) {
    case PMC_ADDR_IPV4:
      length = 16;
      break;
    case PMC_ADDR_IPX:
      length = 14;
      break;
    case PMC_ADDR_IPV6:
      length = 28;
      break;
  }
  char host[1025] = {};
  char service[32] = {};
  // The numeric flags avoid a name lookup and make the service a decimal number that atoi can read
  // below.
  if (api().getnameinfo(reinterpret_cast<const sockaddr*>(&storage), length, host, sizeof host, service,
                        sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return PMC_E_FAIL;
  if (const LONG rc = address->set(host, PMC_ADDR_NONE, 0); rc != PMC_OK) return rc;
  // The type comes from the family in the socket address itself, not from the local type used for
  // the length.
  address->set_addr_type(AddressFamilyToType(storage.ss_family));
  address->set_addr_port(static_cast<USHORT>(std::atoi(service)));
  return PMC_OK;
}

bool DataGramSocketIPv6::open_handle() {
  handle_ = api().socket(AddressTypeToFamily(local_->get_addr_type()), SOCK_DGRAM, 0);
  return handle_ != INVALID_SOCKET;
}

// ---- creation

int pmc_create_socket(LONG type, USHORT port, DataGramSocket** out) {
  // *out is nulled before the type is looked at, so each failure after this check leaves a null
  // pointer there.
  if (!out) return PMC_E_ARGUMENT;
  *out = nullptr;
  DataGramSocket* raw = nullptr;
  switch (type) {
    case PMC_ADDR_IPV4:
      raw = new (std::nothrow) DataGramSocketIPv4;
      break;
    case PMC_ADDR_IPX:
      raw = new (std::nothrow) DataGramSocketIPX;
      break;
    case PMC_ADDR_IPV6:
      raw = new (std::nothrow) DataGramSocketIPv6;
      break;
    default:
      return PMC_E_ARGUMENT;
  }
  if (!raw) return PMC_E_MEMORY;
  // From here each early return releases the socket through PmcSocketPtr, and its destructor
  // undoes the steps that were reached.
  PmcSocketPtr socket(raw);
  socket->local_ = CPmcNetworkAddress::Create();
  if (!socket->local_) return PMC_E_MEMORY;
  // Type and port come before the next two steps: the IPv6 class selects its any-address by the
  // type, and create_and_bind works from the finished local address.
  socket->local_->set_addr_type(type);
  socket->local_->set_addr_port(port);
  if (const LONG rc = socket->set_any_address(); rc != PMC_OK) return rc;
  if (const LONG rc = socket->create_and_bind(); rc != PMC_OK) return rc;
  *out = socket.release();
  return PMC_OK;
}

// Port 0 asks bind for a free port, which create_and_bind then reads back.
int pmc_create_socket_any_port(LONG type, DataGramSocket** out) { return pmc_create_socket(type, 0, out); }

// ---- idle sockets

namespace {

// Room for every type's kept sockets; trivially destructible and constant
// initialised, so it outlives the socket library's unload at exit.
constexpr size_t kIdleRoom = 3 * kPmcIdleSocketsPerType;
// Guards g_idle and g_idleCount together. While it is free, the first g_idleCount slots hold owned
// sockets and the rest are null.
std::mutex g_idleLock;
DataGramSocket* g_idle[kIdleRoom] = {};  // the last given back at the end
size_t g_idleCount = 0;

// A socket without a local address counts as type 0.
LONG TypeOf(DataGramSocket* socket) {
  CPmcNetworkAddress* local = socket->get_local_address();
  return local ? local->get_addr_type() : 0;
}

}  // namespace

int pmc_take_socket_any_port(LONG type, DataGramSocket** out) {
  if (!out) return PMC_E_ARGUMENT;
  *out = nullptr;
  {
    std::lock_guard<std::mutex> g(g_idleLock);
    // Runs from the end, so the socket given back last is found first.
    for (size_t i = g_idleCount; i-- > 0;) {
      if (TypeOf(g_idle[i]) != type) continue;
      *out = g_idle[i];
      // Closes the gap while keeping the order. With an IPv6, an IPv4 and an IPv6 socket kept,
      // taking IPv4 stops at i = 1, moves slot 2 to slot 1, lowers the count to 2 and nulls slot
      // 2.
      std::copy(g_idle + i + 1, g_idle + g_idleCount, g_idle + i);
      g_idle[--g_idleCount] = nullptr;
      return PMC_OK;
    }
  }
  // Reached with the lock released, so creating and binding a socket does not hold up other
  // threads.
  return pmc_create_socket_any_port(type, out);
}

// Takes over ownership in both outcomes, kept or released, so the caller must not use the socket
// afterwards.
void pmc_keep_socket(DataGramSocket* socket) {
  if (!socket) return;
  const LONG type = TypeOf(socket);
  {
    std::lock_guard<std::mutex> g(g_idleLock);
    const auto same = std::count_if(g_idle, g_idle + g_idleCount, [type](DataGramSocket* s) { return TypeOf(s) == type; });
    // The second test protects the array itself, whatever types the kept sockets report.
    if (static_cast<size_t>(same) < kPmcIdleSocketsPerType && g_idleCount < kIdleRoom) {
      g_idle[g_idleCount++] = socket;
      return;
    }
  }
  // Releasing closes the handle and ends a library start-up, so it is done outside the lock.
  // std::mutex can't be locked twice by one thread, so code reached from there may still call the
  // idle functions.
  socket->release();
}

// Moves the sockets to a local array and empties the store under the lock, then releases them
// without it. A socket given back during the releases goes into the emptied store and is not
// released by this call.
void pmc_release_idle_sockets() {
  DataGramSocket* all[kIdleRoom] = {};
  size_t count = 0;
  {
    std::lock_guard<std::mutex> g(g_idleLock);
    count = g_idleCount;
    std::copy(g_idle, g_idle + count, all);
    std::fill(g_idle, g_idle + count, nullptr);
    g_idleCount = 0;
  }
  for (size_t i = 0; i < count; ++i) all[i]->release();
}

// ---- IPv6 group texts

LONG ParseIPv6GroupText(const char* text, BYTE out[16]) {
  if (!text || !out) return PMC_E_ARGUMENT;
  std::string work;
  // Only the first "::" is expanded.
  const char* gap = std::strstr(text, "::");
  if (gap) {
    int colons = 0;
    for (const char* p = text; *p && colons < 8; ++p)
      if (*p == ':') ++colons;
    const bool leading = gap == text;
    // Each colon in the text counts towards the eight groups. "ff02::1" has two, so six zeros are
    // put in, giving ff02:0:0:0:0:0:0:1. A leading "::" has no group before it and needs one more:
    // "::1" gets seven zeros and then the 1.
    const int zeros = (leading ? 9 : 8) - colons;
    work.assign(text, gap);
    // Ends the group before the gap; the zeros bring their own colons, so the text after the gap
    // follows directly.
    if (!leading) work += ':';
    for (int i = 0; i < zeros; ++i) work += "0:";
    work += gap + 2;
    if (work.size() > kGroupTextMax) return PMC_E_ARGUMENT;
  } else {
    work.assign(text, std::min(std::strlen(text), kGroupTextMax));
  }
  unsigned g[8];
  // All eight groups must convert. "ff02::" becomes ff02 and six zeros, which is seven groups, and
  // is refused here; out has not been touched by then.
  if (std::sscanf(work.c_str(), "%x:%x:%x:%x:%x:%x:%x:%x", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7]) <
      8)
    return PMC_E_ARGUMENT;
  // Stores each group high byte first, as in network order: ff02 becomes ff and then 02.
  for (int i = 0; i < 8; ++i) {
    out[2 * i] = static_cast<BYTE>(g[i] >> 8);
    out[2 * i + 1] = static_cast<BYTE>(g[i]);
  }
  return PMC_OK;
}
