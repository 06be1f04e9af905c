// TransportChannel: the socket side of an engine transport, a
// DataGramSocket with the peer's CPmcNetworkAddress. It speaks only plain
// types, so the Net-SNMP side (whose headers do not mix with the stand-in
// platform's socket header) can own one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devquery/engine/snmp_transport_peer.h"

class DataGramSocket;
class CPmcNetworkAddress;

namespace NPmcEngine {

// Where a datagram came from (or goes to).
struct TransportEndpoint {
  std::string text;  // numeric address text
  int32_t type = 0;  // 1, 2, 4
  uint16_t port = 0;
};

// The result of a receive.
struct TransportReceive {
  static constexpr long kNotReached = -9999;  // recvfrom never ran
  long status = 0;                 // the socket's code: 0, -203 time-out, -204, ...
  long length = kNotReached;       // bytes received
  int error = 0;                   // errno after a failure
  TransportEndpoint sender;        // when status is 0
};

class TransportChannel {
 public:
  ~TransportChannel();
  TransportChannel(const TransportChannel&) = delete;
  TransportChannel& operator=(const TransportChannel&) = delete;

  // A client channel: the peer's host is resolved to a numeric address of
  // its domain (a name through the socket library's name services: IPv4
  // through gethostbyname between a 2.2 start-up and its clean-up, whose
  // answer must be of the IPv4 family; IPv6 through getaddrinfo limited to
  // the IPv6 family), the peer address is made from it, and a socket of the
  // type on a port the system chooses. A local channel: a socket of the type
  // bound to the peer's port, no peer. Null with *why when that fails.
  static std::unique_ptr<TransportChannel> Open(const ParsedPeer& parts, bool local, std::string* why);

  // Sends to the peer, or to `to` when given. 0, or -1 with *error (errno).
  int Send(const void* data, size_t length, const TransportEndpoint* to, int* error);
  // Waits up to `timeoutMs` (-1: no limit) for one datagram into `buffer`.
  TransportReceive Receive(void* buffer, size_t size, long timeoutMs);
  // SO_BROADCAST on the socket (IPv4 and IPX; IPv6 changes nothing). 0 or
  // -1.
  int SetBroadcast(bool on);

  // Whether `sender` is the peer: the same address text, type and port.
  bool IsPeer(const TransportEndpoint& sender) const;
  bool local() const { return local_; }
  const TransportEndpoint& peer() const { return peer_; }
  // The peer's address in network byte order: 4 bytes (IPv4) or 16 (IPv6,
  // without its scope); empty for IPX and for a local channel.
  const std::vector<unsigned char>& peer_bytes() const { return peerBytes_; }
  int32_t type() const { return type_; }
  uint16_t local_port() const;

 private:
  TransportChannel() = default;

  DataGramSocket* socket_ = nullptr;      // owned
  CPmcNetworkAddress* address_ = nullptr;  // owned; null for a local channel
  TransportEndpoint peer_;
  std::vector<unsigned char> peerBytes_;
  int32_t type_ = 0;
  bool local_ = false;
};

// The system's tick count in milliseconds (GetTickCount64): the clock of
// the receive deadlines, the one that the socket waits run on.
uint64_t TransportTickMs();

// The numeric address of `host` in the domain `type` (1: IPv4 dotted
// text; 4: IPv6 text, scope kept). A numeric text is only normalised; a
// name is looked up as Open does. False with *why when it does not
// resolve.
bool ResolvePeerHost(int32_t type, const std::string& host, std::string* numeric, std::string* why);

}  // namespace NPmcEngine
