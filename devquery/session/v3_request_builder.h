// V3RequestBuilder: turns one request of the message model into a Net-SNMP
// session and PDU. As a target visitor it opens the engine session for an
// SNMPv3 target (a community target answers -5); build_pdu then makes the
// engine PDU from the model's PDU, each binding's value adding itself
// through the value visitor. In probe mode it opens the session without
// the engine's own engine-id probe and builds the discovery probe instead.
//
// One builder serves one request, on a thread that holds a
// v3_link::EngineUse. Destroying it frees an engine PDU it still holds,
// closes its session and forgets what the engine learned for the session's
// user (its keys and the engine's time), so that nothing of one request
// carries over to the next in the engine. Only the keys derived from the
// pass phrases are kept, by the library (engine/key_cache.h), found again
// only with the same user, protocols, pass phrase and engine id.
#pragma once

#include <cstddef>
#include <string>

#include "devquery/model/pms_pdu.h"

struct snmp_pdu;

// The engine's peer specifier for `address`: "udp6:[<text>]" (IPv6),
// "<text>" (IPv4) or "ipx:<text>" (IPX), followed by ":<port>" (IPv4,
// IPv6) or "/<port>" (IPX) when the port is not 0. The port is the
// address's, or `portField` when the address has port 0. 0, or -2 for a
// null address, an address without text or of another type.
LONG V3PeerName(CPmcNetworkAddress* address, USHORT portField, std::string* out);

class V3RequestBuilder final : public IPmsTargetVisitor, public IPmsValueVisitor {
 public:
  explicit V3RequestBuilder(bool probe = false);
  ~V3RequestBuilder();
  V3RequestBuilder(const V3RequestBuilder&) = delete;
  V3RequestBuilder& operator=(const V3RequestBuilder&) = delete;

  // Community targets have no SNMPv3 session: -5.
  LONG visit_community_target(IPmsCommunityTarget* target) override;
  // Opens the session for the target. -2: a version other than SNMPv3 (2),
  // a security level other than 0-2, an authentication protocol other than
  // 1 (HMAC-MD5) or 2 (HMAC-SHA1) at levels 1 and 2, a privacy protocol
  // other than 1 (DES) or 2 (AES) at level 2, no usable address (see
  // V3PeerName), or an open that fails (a peer the engine's transports
  // cannot reach). Keys are derived from non-empty pass phrases (an empty
  // one leaves the key empty), or taken from the library's key cache when
  // derived before; a failed derivation answers its mapped code.
  // The open sends nothing: a session without an engine id probes its peer
  // at the first request, except in probe mode.
  LONG visit_v3_target(IPmsV3Target* target) override;

  // Makes the engine PDU (after a successful visit). Probe mode: the
  // discovery probe (an empty GetRequest without user, noAuthNoPriv).
  // Otherwise the command of the PDU's type (0 GetRequest, 1
  // GetNextRequest, 3 SetRequest, 4 SNMPv2-Trap; other types -5) with the
  // PDU's request id and one variable per binding, in order: -2 for a
  // binding without an OID or an OID the engine cannot parse; the values'
  // answers as below. -3 when the PDU cannot be made, -2 before a session.
  LONG build_pdu(IPmsPdu* pdu);

  // Value visitor: adds the current binding's variable. OID 'o', INTEGER
  // 'i', Counter32 'c', Gauge32 'u', TimeTicks 't', Counter64 'C',
  // IpAddress 'a' from the value's text form; OCTET STRING and Opaque as
  // OCTET STRING from the value's octets (all of them, NULs included);
  // NULL as a null variable. The three transport addresses and the
  // exception values answer -5.
  LONG visit_oid(IPmsOid* value) override;
  LONG visit_octet_string(IPmsValue* value) override;
  LONG visit_integer(IPmsValue* value) override;
  LONG visit_null(IPmsValue* value) override;
  LONG visit_counter32(IPmsValue* value) override;
  LONG visit_gauge32(IPmsValue* value) override;
  LONG visit_time_ticks(IPmsValue* value) override;
  LONG visit_counter64(IPmsValue* value) override;
  LONG visit_ip_address(IPmsValue* value) override;
  LONG visit_ipv6_address(IPmsValue* value) override;
  LONG visit_udp_address(IPmsValue* value) override;
  LONG visit_ipx_address(IPmsValue* value) override;
  LONG visit_exception(IPmsValue* value) override;

  // The open engine session (null before a successful visit).
  void* session() const { return session_; }
  // The engine PDU built so far (lent), and handing it over.
  snmp_pdu* pdu() const { return pdu_; }
  snmp_pdu* take_pdu();
  bool probe() const { return probe_; }
  // The peer specifier of the last visit.
  const std::string& peer_name() const { return peerName_; }

  // The longest OID the builder parses.
  static constexpr size_t kOidMax = 128;

 private:
  // snmp_add_var with the value's text form under `type`.
  LONG AddText(IPmsValue* value, char type);
  // Forgets the engine's user and time records of the open session.
  void ForgetSession();

  void* session_ = nullptr;
  snmp_pdu* pdu_ = nullptr;
  unsigned long oid_[kOidMax] = {};
  size_t oidLength_ = 0;
  bool probe_;
  std::string peerName_;
};
