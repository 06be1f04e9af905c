// RequestSession: the session of SNMP v1 and v2c community targets. It
// encodes with the process's translator (TransStream, BER), sends on its
// own datagram socket and waits for the answer with retries; a request that
// does not fit into the target's largest message size, or that the agent
// answers with tooBig, is split into pieces that are sent one after the
// other and merged back into the request PDU.
//
// An answer is accepted only when it is a Response PDU, its request id is
// the request's and, for a unicast request, it comes from the target's
// address; every other datagram is dropped and the wait goes on. Broadcast
// answers may come from any address but must carry the request id and be
// Responses. A datagram with the request's id that is no Response (the
// request echoed, a GetRequest of the peer's own) does not change the
// result of the try: without a real answer it ends in the time-out code.
//
// A session has no lock: one session runs one call at a time (its socket
// is replaced at every call). A socket of any local port whose exchanges
// were all answered outlives the session among the process's idle sockets
// (devquery/net/data_gram_socket.h), so the next session need not make one.
#pragma once

#include <cstddef>

#include "devquery/ber/pms_raw_packet.h"
#include "devquery/net/data_gram_socket.h"
#include "devquery/session/pms_session.h"

// The socket of a session and the steps on it.
class SessionTransport {
 public:
  SessionTransport() = default;
  ~SessionTransport();
  SessionTransport(const SessionTransport&) = delete;
  SessionTransport& operator=(const SessionTransport&) = delete;

  // Closes the previous socket and opens one of the address type bound to
  // `localPort` (0: any port: an idle socket the process kept, see
  // pmc_take_socket_any_port). The socket's codes (-2, -10, -201, -202).
  LONG open(LONG addressType, USHORT localPort);
  // Lets the socket go: an any-port socket whose every exchange was
  // settled as answered goes back to the process's idle sockets, any other
  // is released.
  void close();
  // Ends an exchange: `answered` when the answer to its only datagram
  // came, so that no further datagram is on its way to the socket.
  void settle(bool answered);
  // SO_BROADCAST on the open socket: 0 or -1; -2 without a socket. The
  // socket is not kept afterwards.
  LONG set_broadcast(bool flag);
  // Sends the data of `raw` (data start, data size) to `to`: 0, -2 (no
  // socket, null arguments), -205.
  LONG send(const PmsRawPacket* raw, CPmcNetworkAddress* to);
  // Waits up to `timeoutMs` for one datagram of at most kReceiveSize bytes.
  // 0 with *raw a new raw packet (mode 2, trimmed to the received size) and
  // *from the sender, both the caller's; -203 on time-out; -204 when the
  // wait or the receive fails (a longer datagram is such a failure); -2
  // without a socket; -3.
  LONG receive(LONG timeoutMs, PmsRawPacket** raw, CPmcNetworkAddress** from);
  // The data of `raw` decoded into the PDU and the target (decoder kind -1:
  // the caller brings the target).
  static LONG decode(PmsRawPacket* raw, IPmsPdu* pdu, IPmsSnmpTarget* target);

  // The open socket (lent), null before the first open.
  DataGramSocket* socket() { return socket_.get(); }

  static constexpr size_t kReceiveSize = 2048;

 private:
  PmcSocketPtr socket_;
  bool reusable_ = false;  // an any-port socket, every exchange answered
};

class RequestSession final : public IPmsSession {
 public:
  // 0.
  void release() override;
  // 1: -2 without PDU, target or the target's address. Opens the socket
  // for the address's type on the target's port field as local port, then
  // runs the exchange, splitting the request as long as a piece asks for
  // it.
  LONG send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override;
  // 2.
  LONG send_sync(IPmsSnmpPacket* packet) override;
  // 3.
  LONG send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** list) override;
  // 4: -2 without the target's address, the PDU or the list pointer. The
  // request is encoded once (no splitting: -211 ends the call).
  LONG send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** list) override;

  // The judgement on one datagram `raw` from `from` received while waiting
  // for the answer to the unicast request `pdu` sent to `target`. false:
  // dropped, the wait goes on; *last is what the try ends with when no
  // answer follows (-251 another sender or request id, -250 a header that
  // does not decode or an answer that does not; a PDU other than a Response
  // leaves it as it was). true: the wait ends with *rc: 0 the answer decoded
  // into `pdu` and the sender set as the target's address; -210 the answer
  // is tooBig (*pieces 2); else the failing step's code.
  static bool take_reply(PmsRawPacket* raw, CPmcNetworkAddress* from, IPmsPdu* pdu, IPmsSnmpTarget* target,
                         LONG* last, LONG* rc, size_t* pieces);

  RequestSession();
  RequestSession(const RequestSession&) = delete;
  RequestSession& operator=(const RequestSession&) = delete;

 private:
  // 5.
  ~RequestSession() override;

  // One request and its answer with retries. 0 fills the PDU with the
  // answer; -211 or -210 ask for splitting into *pieces pieces; other codes
  // as the class says.
  LONG send_and_receive(IPmsPdu* pdu, IPmsSnmpTarget* target, size_t* pieces);
  // Splits the PDU into `pieces` pieces, runs each (splitting further as
  // asked) and merges the answers back into the PDU.
  LONG fragment_process(IPmsPdu* pdu, IPmsSnmpTarget* target, size_t pieces);
  // Encodes the request with a new request id into the session's encode
  // buffer; *count is the number of bindings that fitted.
  LONG encode_request(IPmsPdu* pdu, IPmsSnmpTarget* target, size_t* count);

  SessionTransport transport_;
  PmsRawPacket request_;  // the encoded request, its buffer kept between calls
};

// A new session; null and -3 when memory runs out.
IPmsSession* pms_create_request_session(LONG* status);
