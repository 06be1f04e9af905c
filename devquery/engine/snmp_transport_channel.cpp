/*
 * Joins a datagram socket with the peer address it talks to, and turns socket results into plain
 * structs and errno values. Open resolves the peer's host to numeric text, builds the address from
 * it and makes the socket. Send uses that address unless the call names another one. Receive
 * passes on datagrams from any sender and reports the sender as text, type and port; the caller
 * applies IsPeer when it wants the peer's only.
 */
#include "devquery/engine/snmp_transport_channel.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "compat/timeapi.h"
#include "devquery/net/data_gram_socket.h"
#include "devquery/net/pmc_network_address.h"
#include "devquery/net/pmc_socket_api.h"
#include "devquery/pmc_status.h"

namespace NPmcEngine {

namespace {

using NPmcSocketAPI::api;

constexpr char kBroadcastText[] = "255.255.255.255";

// The errno of a failed socket call, never 0.
int LastErrno() { return errno != 0 ? errno : EIO; }

// One start-up of the socket library (2.2) for a name look-up.
class SocketLibraryUse {
 public:
  SocketLibraryUse() : ok_(NPmcSocketAPI::startup_v2() == PMC_OK) {}
  ~SocketLibraryUse() {
    // Cleans up only after a start-up that succeeded, so the two calls stay paired.
    if (ok_) NPmcSocketAPI::cleanup();
  }
  // A copy would run the clean-up a second time for one start-up.
  SocketLibraryUse(const SocketLibraryUse&) = delete;
  SocketLibraryUse& operator=(const SocketLibraryUse&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// The resolvers below also give the address in network byte order into
// `bytes` when it is not null (4 bytes for IPv4, 16 for IPv6).
bool ResolveIpv4(const std::string& host, std::string* numeric, std::string* why, std::vector<unsigned char>* bytes) {
  if (host == kBroadcastText) {
    *numeric = host;  // inet_addr cannot tell it from its failure
    if (bytes) bytes->assign(4, 0xFF);
    return true;
  }
  SocketLibraryUse library;
  if (!library.ok()) {
    *why = "no socket library";
    return false;
  }
  in_addr address{};
  address.s_addr = api().inet_addr(host.c_str());
  // Not a dotted address, so the text is looked up as a name.
  if (address.s_addr == INADDR_NONE) {
    const hostent* entry = api().gethostbyname(host.c_str());
    if (!entry || !entry->h_addr_list || !entry->h_addr_list[0]) {
      *why = "unknown host " + host;
      return false;
    }
    // The copy below takes exactly four bytes, so an entry of another family or length is refused
    // first.
    if (entry->h_addrtype != AF_INET || entry->h_length != 4) {
      *why = "host " + host + " has no IPv4 address";
      return false;
    }
    std::memcpy(&address.s_addr, entry->h_addr_list[0], 4);
  }
  const char* text = api().inet_ntoa(address);
  if (!text) {
    *why = "address of " + host + " does not convert";
    return false;
  }
  *numeric = text;
  if (bytes) {
    const auto* first = reinterpret_cast<const unsigned char*>(&address.s_addr);
    bytes->assign(first, first + 4);
  }
  return true;
}

bool ResolveIpv6(const std::string& host, std::string* numeric, std::string* why, std::vector<unsigned char>* bytes) {
  SocketLibraryUse library;
  if (!library.ok()) {
    *why = "no socket library";
    return false;
  }
  if (!api().getaddrinfo || !api().getnameinfo || !api().freeaddrinfo) {
    *why = "the socket library has no IPv6 name services";
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_DGRAM;
  // The first attempt accepts only a numeric text, so an address never reaches the name services.
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  int rc = api().getaddrinfo(host.c_str(), nullptr, &hints, &found);
  // A host name has no ':', so a malformed address such as "fe80::zz" fails here instead of being
  // looked up as a name.
  if (rc != 0 && host.find(':') == std::string::npos) {
    hints.ai_flags = 0;  // a name
    found = nullptr;
    rc = api().getaddrinfo(host.c_str(), nullptr, &hints, &found);
  }
  if (rc != 0 || !found) {
    *why = "unknown IPv6 host " + host;
    return false;
  }
  char text[NI_MAXHOST] = {};
  const bool family = found->ai_family == AF_INET6;
  // The family check also guards the cast to sockaddr_in6 below; another family gives -1 and ends
  // as "does not convert".
  rc = family ? api().getnameinfo(found->ai_addr, static_cast<int>(found->ai_addrlen), text, sizeof text, nullptr, 0,
                                  NI_NUMERICHOST)
              : -1;
  // Must come before freeaddrinfo, which frees the address that is read here. The scope is not
  // part of the 16 bytes; only the text can carry it.
  if (rc == 0 && bytes) {
    const auto* address = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
    bytes->assign(address->sin6_addr.s6_addr, address->sin6_addr.s6_addr + 16);
  }
  api().freeaddrinfo(found);
  if (rc != 0) {
    *why = "address of " + host + " does not convert";
    return false;
  }
  *numeric = text;
  return true;
}

bool Resolve(int32_t type, const std::string& host, std::string* numeric, std::string* why,
             std::vector<unsigned char>* bytes) {
  std::string ignored;
  // Lets the resolvers write a reason without testing the pointer. `numeric` has no such stand-by
  // and must not be null.
  if (!why) why = &ignored;
  if (host.empty()) {
    *why = "no host";
    return false;
  }
  switch (type) {
    case PMC_ADDR_IPV4:
      return ResolveIpv4(host, numeric, why, bytes);
    case PMC_ADDR_IPV6:
      return ResolveIpv6(host, numeric, why, bytes);
    // No look-up for IPX: the text passes through unchanged and `bytes` is left as it was.
    case PMC_ADDR_IPX:
      *numeric = host;
      return true;
    default:
      *why = "unknown address type";
      return false;
  }
}

}  // namespace

uint64_t TransportTickMs() { return GetTickCount64(); }

bool ResolvePeerHost(int32_t type, const std::string& host, std::string* numeric, std::string* why) {
  return Resolve(type, host, numeric, why, nullptr);
}

std::unique_ptr<TransportChannel> TransportChannel::Open(const ParsedPeer& parts, bool local, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  if (parts.type != PMC_ADDR_IPV4 && parts.type != PMC_ADDR_IPV6 && parts.type != PMC_ADDR_IPX) {
    *why = "unknown address type";
    return nullptr;
  }
  // Each failure below destroys this partly built channel, so the destructor has to cope with a
  // missing address or socket.
  std::unique_ptr<TransportChannel> channel(new TransportChannel);
  channel->type_ = parts.type;
  channel->local_ = local;
  DataGramSocket* socket = nullptr;
  // A local channel returns without address_ or peer_: Send then needs an explicit `to`, and
  // IsPeer is false for every sender.
  if (local) {
    const int rc = pmc_create_socket(parts.type, parts.port, &socket);
    if (rc != PMC_OK) {
      *why = "the socket could not be made (" + std::to_string(rc) + ")";
      return nullptr;
    }
    channel->socket_ = socket;
    return channel;
  }
  std::string numeric;
  if (!Resolve(parts.type, parts.host, &numeric, why, &channel->peerBytes_)) return nullptr;
  channel->address_ = CPmcNetworkAddress::Create();
  if (!channel->address_ || channel->address_->set(numeric.c_str(), parts.type, parts.port) != PMC_OK) {
    *why = "out of memory";
    return nullptr;
  }
  // Read back from the address object, not taken from `numeric`: Receive gets the sender's text
  // through the same get_c_str, and IsPeer compares the two as strings.
  channel->peer_.text = channel->address_->get_c_str();
  channel->peer_.type = parts.type;
  channel->peer_.port = parts.port;
  const int rc = pmc_create_socket_any_port(parts.type, &socket);
  if (rc != PMC_OK) {
    *why = "the socket could not be made (" + std::to_string(rc) + ")";
    return nullptr;
  }
  channel->socket_ = socket;
  return channel;
}

TransportChannel::~TransportChannel() {
  if (address_) address_->release();
  if (socket_) socket_->release();
}

uint16_t TransportChannel::local_port() const {
  CPmcNetworkAddress* local = socket_ ? socket_->get_local_address() : nullptr;
  return local ? local->get_addr_port() : 0;
}

int TransportChannel::Send(const void* data, size_t length, const TransportEndpoint* to, int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  PmcAddressPtr target;
  CPmcNetworkAddress* destination = address_;
  if (to) {
    target.reset(CPmcNetworkAddress::Create());
    if (!target || target->set(to->text.c_str(), to->type, to->port) != PMC_OK) {
      *error = ENOMEM;
      return -1;
    }
    destination = target.get();
  }
  // Reached on a local channel when the caller gives no destination.
  if (!destination) {
    *error = EDESTADDRREQ;
    return -1;
  }
  // Cleared so that an errno left by an earlier call is not reported for this one; if the send
  // fails without setting it, LastErrno answers EIO.
  errno = 0;
  const LONG rc = socket_->send(data, length, destination);
  if (rc != PMC_OK) {
    *error = rc == PMC_E_ARGUMENT ? EINVAL : LastErrno();
    return -1;
  }
  return 0;
}

TransportReceive TransportChannel::Receive(void* buffer, size_t size, long timeoutMs) {
  TransportReceive result;
  // Preset so that a wait which ends before any read can be told from a datagram of 0 bytes.
  LONG received = static_cast<LONG>(TransportReceive::kNotReached);
  CPmcNetworkAddress* sender = nullptr;
  errno = 0;
  result.status = socket_->receive(buffer, size, static_cast<LONG>(timeoutMs), &received, &sender);
  result.error = result.status == PMC_OK ? 0 : LastErrno();
  result.length = received;
  if (sender) {
    if (const char* text = sender->get_c_str()) result.sender.text = text;
    result.sender.type = sender->get_addr_type();
    result.sender.port = sender->get_addr_port();
    // The text was copied into the result above, so nothing returned refers to the released
    // address.
    sender->release();
  }
  return result;
}

int TransportChannel::SetBroadcast(bool on) { return socket_->set_broadcast(on) == PMC_OK ? 0 : -1; }

// The port counts too: with a peer at port 161, a datagram from the same host's port 50000 is not
// the peer's.
bool TransportChannel::IsPeer(const TransportEndpoint& sender) const {
  return address_ && sender.type == peer_.type && sender.port == peer_.port && sender.text == peer_.text;
}

}  // namespace NPmcEngine
