// V3ResponseReader: fills the message model's PDU and SNMPv3 target from a
// Net-SNMP answer. It owns the answer and frees it when destroyed.
//
// The target takes the answer's security parameters (version SNMPv3, the
// user, the level, the context, the authoritative engine id) and, when the
// engine tells who sent the answer, that sender's address. The PDU's
// bindings become the answer's variables, in order (missing bindings are
// added, surplus ones removed); then its type, request id, error status
// and index, and the bindings' statuses from the error status.
#pragma once

#include <string>

#include "devquery/model/pms_pdu.h"

struct snmp_pdu;
struct variable_list;

class V3ResponseReader final : public IPmsTargetVisitor, public IPmsValueVisitor {
 public:
  // `answer` (may be null) becomes the reader's; `sender` is the address
  // text of who sent it (empty when unknown).
  V3ResponseReader(snmp_pdu* answer, std::string sender);
  ~V3ResponseReader();
  V3ResponseReader(const V3ResponseReader&) = delete;
  V3ResponseReader& operator=(const V3ResponseReader&) = delete;

  // Reads the answer into the target (which visits the reader) and the
  // PDU. 0; -2 without an answer, PDU or target, for an answer of another
  // version than SNMPv3 or an unknown security level; -5 for a community
  // target; -10 for a variable of a type the model does not know; -3. The
  // first failing binding ends the reading (the header is then not read).
  LONG read(IPmsPdu* pdu, IPmsSnmpTarget* target);

  // Target visitor (used by read).
  LONG visit_community_target(IPmsCommunityTarget* target) override;
  LONG visit_v3_target(IPmsV3Target* target) override;

  // Value visitor: sets the value from the current variable.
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

  // The model's value type of an engine variable type; 0 for a type the
  // model does not know.
  static ULONG ValueTypeOf(int engineType);
  // The model's PDU type of an engine command; -1 for others.
  static LONG PduTypeOf(int command);

 private:
  LONG ReadBindings(IPmsPdu* pdu);
  LONG SetOctets(IPmsValue* value);
  LONG SetUnsigned(IPmsValue* value);

  snmp_pdu* answer_;
  std::string sender_;
  variable_list* variable_ = nullptr;  // the one being read
};
