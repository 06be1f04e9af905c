// v3RequestSession: the session of SNMPv3 targets, built on the linked
// SNMP engine (Net-SNMP). Every request opens its own engine session from
// the target (V3RequestBuilder), converts the PDU, runs the engine's
// synchronous request and reads the answer back into the PDU and the
// target (V3ResponseReader); nothing is kept from one request to the next.
// A broadcast first finds the engines that answer a discovery probe sent
// to the target's (broadcast) address, then sends the request to each.
//
// Every call of slots 1 to 4 holds the engine for its whole length
// (V3EngineBracket): SNMPv3 requests of the process run one at a time.
//
// Codes besides those of pms_session.h: -5 for a community target; -203
// when the agent does not answer (also when it does not answer the
// engine-id probe sent before a request to an agent whose engine id the
// target does not carry); -204 no answer (unknown engine
// id, receive failure); -205 send failure; -214 security failure (unknown
// user, wrong pass phrase, unsupported level, not in time window); -250
// malformed message or protocol error; -10 a value type the model does not
// know; -200 another engine error. See v3_error_map.h.
#pragma once

#include "devquery/session/pms_session.h"
#include "devquery/session/v3_target_vector.h"

class v3RequestSession final : public IPmsSession {
 public:
  // 0.
  void release() override;
  // 1: -2 without PDU or target, for a target version other than SNMPv3,
  // a bad security level or protocol, an address that is not IPv4, IPv6
  // or IPX; -5 for a community target and for a PDU type other than
  // GetRequest, GetNextRequest, SetRequest and SNMPv2-Trap. On success
  // the PDU holds the answer and the target the answer's user, level,
  // context, engine id and sender address.
  LONG send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override;
  // 2.
  LONG send_sync(IPmsSnmpPacket* packet) override;
  // 3.
  LONG send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** list) override;
  // 4: discovery on the target's address, then the request to each engine
  // found (a clone of the target with the engine's address and engine id,
  // and a clone of the PDU). Engines that do not answer, refuse the user
  // or answer garbage are left out; any other failure ends the broadcast
  // with its code. On 0, *list holds one packet {answer, target} per
  // engine that answered (empty when none did).
  LONG send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** list) override;

  // One request without the engine bracket (the caller holds it).
  LONG send_sync_internal(IPmsPdu* pdu, IPmsSnmpTarget* target);
  // Engine-id discovery (the caller holds the bracket): a probe to the
  // target's address on a broadcast socket; every engine that answers
  // within the target's time-out and retries adds one target to `found`
  // (address: the sender, port 0; engine id: the answer's), once per
  // address. Answers must carry the probe's request id. 0 also when
  // nobody answered; -2 for a null argument; the open's and the engine's
  // failures otherwise.
  LONG get_engine_id_broad_cast(IPmsSnmpTarget* target, V3TargetVector* found);

  v3RequestSession() = default;
  v3RequestSession(const v3RequestSession&) = delete;
  v3RequestSession& operator=(const v3RequestSession&) = delete;

 private:
  // 5.
  ~v3RequestSession() override = default;
};

// A new SNMPv3 session; null and -3 when memory runs out.
IPmsSession* pms_create_v3_request_session(LONG* status);
