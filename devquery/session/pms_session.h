// IPmsSession: sends a PDU to a target and fills the PDU with the answer,
// or broadcasts a PDU and collects one answer per responding address.
// RequestSession serves v1 and v2c community targets, v3RequestSession
// SNMPv3 targets; SessionDispatcher (session_dispatcher.h) offers the same
// interface and forwards each call to the session that fits the target.
//
// Codes: 0 success; -1 bindings left over after splitting, socket-level
// failures; -2 bad or missing argument, a target kind and version that no
// session serves; -3 no memory; -5 not supported; -203 no answer within
// the time-out; -204 the wait or the receive failed; -205 send failure;
// -211 the message does not fit into the largest message size; -212 a
// piece of a split request would get no binding; -250 malformed answer;
// -251 the last datagram was not the answer (dropped). The whole table is
// in devquery/pmc_status.h.
#pragma once

#include <memory>

#include "compat/win_types.h"
#include "devquery/model/pms_pdu.h"
#include "devquery/model/pms_snmp_target.h"

class IPmsSession {
 public:
  // 0: destroys the session.
  virtual void release() = 0;
  // 1: one request and its answer. The PDU gets a new request id, is sent
  // to the target's address and is filled with the answer (a request that
  // does not fit, or that the agent answers with tooBig, is split and the
  // answers merged back in order). On success the target's address is the
  // one the answer came from. Both stay the caller's.
  virtual LONG send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) = 0;
  // 2: slot 1 with the packet's PDU and target (taken out of the packet for
  // the call and put back). -2 for a null packet.
  virtual LONG send_sync(IPmsSnmpPacket* packet) = 0;
  // 3: slot 4 with the packet's PDU and target. -2 for a null packet.
  virtual LONG send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** list) = 0;
  // 4: sends the PDU once per try to the target's (broadcast) address and
  // collects, until the time-out of each try, one answer per responding
  // address. On 0 *list is a new list (the caller releases it) with one
  // packet {answer PDU, target of the responder's address} per responder,
  // empty when nobody answered; on failure *list is left null. The
  // request's PDU and target are not changed but for the PDU's request id.
  virtual LONG send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** list) = 0;

 protected:
  // 5.
  virtual ~IPmsSession() = default;
};

struct PmsSessionReleaser {
  void operator()(IPmsSession* s) const { s->release(); }
};
using PmsSessionPtr = std::unique_ptr<IPmsSession, PmsSessionReleaser>;

// A new request id from the process-wide counter that every session shares:
// each call answers the previous id + 1 (atomically; ids wrap after 2^32
// and travel as signed 32-bit values). The first id of a process is a
// random value, so that an off-path sender cannot guess the ids.
LONG PmsNextRequestId();
