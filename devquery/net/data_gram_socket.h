// DataGramSocket: a UDP (or IPX) socket of the library, bound at creation
// to the family's any-address and a port, that sends to and receives from
// CPmcNetworkAddress peers. The three family classes differ in start-up,
// any-address text, socket-address conversion and socket creation.
//
// Codes: 0; -1 other failure; -2 bad argument; -3 memory; -7 no any-address
// for the type; -10 no socket library; -201 socket() failed; -202 bind
// failed or the local address is not convertible; -203 nothing arrived in
// the time-out; -204 select() or recvfrom() failed (a datagram longer than
// the buffer is such a failure); -205 sendto() failed.
//
// A socket is used by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>

#include "compat/win_types.h"
#include "compat/winsock.h"
#include "devquery/net/pmc_network_address.h"

class DataGramSocket {
 public:
  // 0: destroys the socket.
  virtual void release();
  // 1: sends one datagram: 0 when the system took it (also when it took
  // fewer bytes: a Warn line); -2 for null data or destination or a
  // destination that does not convert; -205 when sendto fails.
  virtual LONG send(const void* data, size_t length, CPmcNetworkAddress* destination);
  // 2: waits up to `timeoutMs` (-1: without limit) for one datagram and
  // reads it into the buffer. 0 with *received and a new sender address
  // (the caller releases it); -2 for null buffer, length or address
  // pointer; -203 on time-out; -204 when select or recvfrom fails; -3 when
  // the sender object cannot be made; -1 when the sender's address does not
  // convert. *received is written whenever recvfrom ran.
  virtual LONG receive(void* buffer, size_t size, LONG timeoutMs, LONG* received, CPmcNetworkAddress** sender);
  // 3: the socket's own local address (not a copy): after creation the
  // address and port that the system bound.
  virtual CPmcNetworkAddress* get_local_address();
  // 4: SO_BROADCAST for IPv4 and IPX sockets (0 or -1); an IPv6 socket
  // changes nothing and answers 0.
  virtual LONG set_broadcast(bool flag);
  // 5: joins a multicast group given as text: IPv4 through inet_addr
  // ("255.255.255.255" is taken as it is), IPv6 through
  // ParseIPv6GroupText. 0, -1 when the text or the option fails, -2 for an
  // IPX socket or a bad IPv6 text.
  virtual LONG join_multicast_group(const char* group);
  // 6: closes the handle and ends this socket's library start-up.
  virtual ~DataGramSocket();

  // Creates, binds and reads back the local address (the steps of
  // pmc_create_socket after the local address got its any-address text).
  LONG create_and_bind();

 protected:
  DataGramSocket() = default;
  DataGramSocket(const DataGramSocket&) = delete;
  DataGramSocket& operator=(const DataGramSocket&) = delete;

  // 7: starts the socket library for this object.
  virtual LONG startup() = 0;
  // 8: writes the family's any-address text into the local address.
  virtual LONG set_any_address() = 0;
  // 9: an address from a socket address (into `address`).
  virtual LONG from_sockaddr(const SOCKADDR_STORAGE& storage, CPmcNetworkAddress* address) = 0;
  // 10: a socket address from an address; the storage is zeroed first.
  virtual LONG to_sockaddr(CPmcNetworkAddress* address, SOCKADDR_STORAGE* storage) = 0;
  // 11: opens handle_; false when socket() failed.
  virtual bool open_handle() = 0;

  SOCKET handle_ = INVALID_SOCKET;
  CPmcNetworkAddress* local_ = nullptr;  // owned
  bool started_ = false;                 // startup() succeeded

  friend int pmc_create_socket(LONG type, USHORT port, DataGramSocket** out);
};

class DataGramSocketIPv4 final : public DataGramSocket {
 protected:
  LONG startup() override;
  LONG set_any_address() override;
  LONG from_sockaddr(const SOCKADDR_STORAGE& storage, CPmcNetworkAddress* address) override;
  LONG to_sockaddr(CPmcNetworkAddress* address, SOCKADDR_STORAGE* storage) override;
  bool open_handle() override;
};

class DataGramSocketIPX final : public DataGramSocket {
 protected:
  LONG startup() override;
  LONG set_any_address() override;
  LONG from_sockaddr(const SOCKADDR_STORAGE& storage, CPmcNetworkAddress* address) override;
  LONG to_sockaddr(CPmcNetworkAddress* address, SOCKADDR_STORAGE* storage) override;
  bool open_handle() override;
};

class DataGramSocketIPv6 final : public DataGramSocket {
 protected:
  LONG startup() override;
  LONG set_any_address() override;
  LONG from_sockaddr(const SOCKADDR_STORAGE& storage, CPmcNetworkAddress* address) override;
  LONG to_sockaddr(CPmcNetworkAddress* address, SOCKADDR_STORAGE* storage) override;
  bool open_handle() override;
};

// A bound socket of the address type (1, 2 or 4; else -2) on the port (0:
// the system chooses) into *out; -2 for a null out. A failed creation leaves
// nothing behind.
int pmc_create_socket(LONG type, USHORT port, DataGramSocket** out);
int pmc_create_socket_any_port(LONG type, DataGramSocket** out);

// Reads an IPv6 multicast group text into 16 bytes. "::" is replaced by as
// many zero groups as the text lacks; the result must read as eight hex
// groups. -2 for null, a text that does not read, "::" alone, a text ending
// in "::" and a text longer than the 43-character working buffer.
LONG ParseIPv6GroupText(const char* text, BYTE out[16]);

struct PmcSocketReleaser {
  void operator()(DataGramSocket* s) const { s->release(); }
};
using PmcSocketPtr = std::unique_ptr<DataGramSocket, PmcSocketReleaser>;

// Idle sockets of any local port, kept by the process for later exchanges,
// so that a request does not pay for creating, binding and closing a
// socket each time. pmc_take_socket_any_port hands out the socket of the
// type given back last, else makes one as pmc_create_socket_any_port does
// (its codes). pmc_keep_socket takes back a socket made that way that
// nothing changed since (no broadcast, no group) and that expects no
// further datagram; up to kPmcIdleSocketsPerType of a type are kept, the
// others released. pmc_release_idle_sockets releases every kept socket;
// the socket library's unload calls it before the library goes. Any thread.
constexpr size_t kPmcIdleSocketsPerType = 4;
int pmc_take_socket_any_port(LONG type, DataGramSocket** out);
void pmc_keep_socket(DataGramSocket* socket);
void pmc_release_idle_sockets();
