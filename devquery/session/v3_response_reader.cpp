/*
 * Turns one message received by the engine into the caller's PDU and target. read() first sends
 * itself through the target, whose visitor checks the message and stores user, level, context,
 * sender and engine id, then converts the bindings and last sets the PDU's header fields. For each
 * variable ReadBindings points variable_ at it, provides a value object of the matching type and
 * sends itself through that value, so the value visitors work only inside this loop. The reader
 * owns the engine's message and frees it at the end of its life.
 */
#include "devquery/session/v3_netsnmp.h"

#include "devquery/session/v3_response_reader.h"

#include <memory>
#include <utility>

#include "devquery/model/pms_ptr.h"
#include "devquery/pmc_status.h"

namespace {

constexpr LONG kLargestErrorStatus = 18;  // inconsistentName
constexpr LONG kOtherErrorStatus = 100;

template <class T>
using Owned = PmsOwned<T>;

}  // namespace

// Takes over the message: the caller must not free it. A null message is accepted here and refused
// by read().
V3ResponseReader::V3ResponseReader(snmp_pdu* answer, std::string sender)
    : answer_(answer), sender_(std::move(sender)) {}

V3ResponseReader::~V3ResponseReader() {
  if (answer_) snmp_free_pdu(answer_);
}

// Returns 0 for an engine type without a counterpart, which ReadBindings reports as an error.
// Several engine types can share one result: ASN_UINTEGER, for example, becomes a gauge.
ULONG V3ResponseReader::ValueTypeOf(int engineType) {
  switch (engineType) {
    case ASN_INTEGER: return PMS_INTEGER;
    case ASN_OCTET_STR:
    case ASN_PRIV_IMPLIED_OCTET_STR: return PMS_OCTET_STRING;
    case ASN_NULL: return PMS_NULL;
    case ASN_OBJECT_ID: return PMS_OBJECT_ID;
    case ASN_IPADDRESS: return PMS_IP_ADDRESS;
    case ASN_COUNTER: return PMS_COUNTER32;
    case ASN_GAUGE:
    case ASN_UINTEGER: return PMS_GAUGE32;
    case ASN_TIMETICKS: return PMS_TIME_TICKS;
    case ASN_OPAQUE: return PMS_OPAQUE;
    case ASN_COUNTER64: return PMS_COUNTER64;
    case SNMP_NOSUCHOBJECT: return PMS_NO_SUCH_OBJECT;
    case SNMP_NOSUCHINSTANCE: return PMS_NO_SUCH_INSTANCE;
    case SNMP_ENDOFMIBVIEW: return PMS_END_OF_MIB_VIEW;
    default: return 0;
  }
}

// An unlisted command, such as the SNMPv1 trap, gives PMS_PDU_NONE and is not treated as an error.
LONG V3ResponseReader::PduTypeOf(int command) {
  switch (command) {
    case SNMP_MSG_GET: return PMS_PDU_GET;
    case SNMP_MSG_GETNEXT: return PMS_PDU_GET_NEXT;
    case SNMP_MSG_RESPONSE: return PMS_PDU_RESPONSE;
    case SNMP_MSG_SET: return PMS_PDU_SET;
    case SNMP_MSG_GETBULK: return PMS_PDU_GET_BULK;
    case SNMP_MSG_INFORM: return PMS_PDU_INFORM;
    case SNMP_MSG_TRAP2: return PMS_PDU_TRAP;
    case SNMP_MSG_REPORT: return PMS_PDU_REPORT;
    default: return PMS_PDU_NONE;
  }
}

LONG V3ResponseReader::read(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  if (!answer_ || !pdu || !target) return PMC_E_ARGUMENT;
  // The target goes first, so a community target or a message of another version is refused before
  // the PDU is touched. If a binding fails later, the target is already changed and the bindings
  // may be partly replaced, while the PDU's type, request id and error fields keep their old
  // values.
  if (LONG rc = target->accept(this); rc != PMC_OK) return rc;
  if (LONG rc = ReadBindings(pdu); rc != PMC_OK) return rc;

  pdu->set_type(PduTypeOf(answer_->command));
  pdu->set_request_id(static_cast<LONG>(answer_->reqid));
  pdu->set_error_index(answer_->errindex);
  const long status = answer_->errstat;
  // Statuses from 0 to 18 pass unchanged; everything else, 19 or -1 for instance, becomes 100, so
  // a strange status is never read as success.
  const LONG errorStatus = status >= 0 && status <= kLargestErrorStatus ? static_cast<LONG>(status) : kOtherErrorStatus;
  pdu->set_error_status(errorStatus);
  // The list can be null when neither the PDU nor the answer had bindings. An answer without error
  // also resets the marks, because the binding objects are reused and may hold a status from an
  // earlier request.
  if (IPmsVarBindList* list = pdu->get_var_bind_list()) {
    if (errorStatus != 0)
      list->mark_error(errorStatus, answer_->errindex);
    else
      list->mark_all(0);
  }
  return PMC_OK;
}

LONG V3ResponseReader::visit_community_target(IPmsCommunityTarget*) { return PMC_E_NOT_APPLICABLE; }

// Version and level are checked before the first write, so a refused message leaves the target as
// it was.
LONG V3ResponseReader::visit_v3_target(IPmsV3Target* target) {
  if (answer_->version != SNMP_VERSION_3) return PMC_E_ARGUMENT;
  LONG level;
  switch (answer_->securityLevel) {
    case SNMP_SEC_LEVEL_NOAUTH: level = PMS_SEC_NO_AUTH_NO_PRIV; break;
    case SNMP_SEC_LEVEL_AUTHNOPRIV: level = PMS_SEC_AUTH_NO_PRIV; break;
    case SNMP_SEC_LEVEL_AUTHPRIV: level = PMS_SEC_AUTH_PRIV; break;
    default: return PMC_E_ARGUMENT;
  }
  target->set_version(PMS_SNMP_V3);
  // The engine gives the name as bytes with a length, so the copy uses the length and does not
  // rely on a terminating zero. The context name below is treated the same way.
  const std::string name = answer_->securityName ? std::string(answer_->securityName, answer_->securityNameLen) : "";
  if (LONG rc = target->set_security_name(name.c_str()); rc != PMC_OK) return rc;
  target->set_security_level(level);
  const std::string context = answer_->contextName ? std::string(answer_->contextName, answer_->contextNameLen) : "";
  if (LONG rc = target->set_context_name(context.c_str()); rc != PMC_OK) return rc;
  if (!sender_.empty()) {
    // A sender text that cannot be turned into an address is not an error: the target keeps its
    // old address and reading goes on.
    if (CPmcNetworkAddress* from = pmc_create_address_from_text(sender_.c_str(), 0, nullptr)) {
      // The sender's text carries no port: an answer from the address the
      // request went to keeps that address's port, so the target still
      // names the agent.
      CPmcNetworkAddress* old = target->get_address();
      if (old && old->get_addr_port() != 0 && old->equals(from)) from->set_addr_port(old->get_addr_port());
      const LONG rc = target->set_address(from);
      // Released before the result is looked at, so the reader's reference is given up on failure
      // too.
      from->release();
      if (rc != PMC_OK) return rc;
    }
  }
  return target->set_engine_id(answer_->securityEngineID, answer_->securityEngineIDLen);
}

// Works by position: variable i overwrites binding i, missing bindings are appended and surplus
// ones removed. With three bindings and two variables the third is dropped; with one binding and
// two variables one is added.
LONG V3ResponseReader::ReadBindings(IPmsPdu* pdu) {
  LONG rc = PMC_OK;
  IPmsVarBindList* list = pdu->get_var_bind_list();
  if (!list && answer_->variables) {
    Owned<IPmsVarBindList> made(pms_create_var_bind_list(&rc));
    if (!made) return rc;
    pdu->set_var_bind_list(made.release());
    list = pdu->get_var_bind_list();
  }
  size_t index = 0;
  for (variable_ = answer_->variables; variable_; variable_ = variable_->next_variable, ++index) {
    IPmsVarBind* binding = list->get_at(index);
    if (!binding) {
      Owned<IPmsVarBind> made(pms_create_var_bind(&rc));
      if (!made) return rc;
      // The new binding stays with its owner until the append has succeeded, so a failed append
      // does not leak it.
      if ((rc = list->append(made.get())) != PMC_OK) return rc;
      binding = made.release();
    }
    IPmsOid* name = binding->get_oid();
    if (!name) {
      name = pms_create_empty_oid(&rc);
      if (!name) return rc;
      binding->set_oid(name);
    } else if (name->get_length() != 0) {
      // A reused name must be emptied first, or the new arcs would follow the old ones. The
      // largest size_t as count means everything from position 0 on.
      name->remove(0, static_cast<size_t>(-1));
    }
    for (size_t i = 0; i < variable_->name_length; ++i)
      if ((rc = name->append_subid(static_cast<ULONG>(variable_->name[i]))) != PMC_OK) return rc;

    const ULONG type = ValueTypeOf(variable_->type);
    if (type == 0) return PMC_E_V3_VALUE_TYPE;
    IPmsValue* value = binding->get_value();
    // A value object of the right type is filled again, any other is replaced. The type must match
    // before accept, because it decides which visitor runs and so which member of the variable's
    // union is read.
    if (!value || value->get_type() != type) {
      value = pms_create_value(type, &rc);
      if (!value) return rc;
      binding->set_value(value);
    }
    if ((rc = value->accept(this)) != PMC_OK) return rc;
  }
  // Here index is the number of variables read. Removing from the end leaves the positions of the
  // remaining bindings alone; an answer without variables empties the list.
  if (list)
    while (list->get_count() > index) list->remove_at(list->get_count() - 1, nullptr);
  return PMC_OK;
}

LONG V3ResponseReader::visit_oid(IPmsOid* value) {
  if (value->get_length() != 0) value->remove(0, static_cast<size_t>(-1));
  // val_len counts bytes, not arcs: where oid has 8 bytes, a length of 80 means 10 arcs. A null
  // pointer gives an empty OID.
  const size_t count = variable_->val.objid ? variable_->val_len / sizeof(oid) : 0;
  for (size_t i = 0; i < count; ++i)
    if (LONG rc = value->append_subid(static_cast<ULONG>(variable_->val.objid[i])); rc != PMC_OK) return rc;
  return PMC_OK;
}

// A null pointer is passed on with length 0, whatever length the variable states.
LONG V3ResponseReader::SetOctets(IPmsValue* value) {
  const BYTE* bytes = variable_->val.string;
  return value->set_octets(bytes, bytes ? variable_->val_len : 0);
}

// The engine keeps counters, gauges and time ticks behind the same signed pointer as integers; the
// cast brings back the unsigned reading of values above the signed range.
LONG V3ResponseReader::SetUnsigned(IPmsValue* value) {
  if (!variable_->val.integer) return PMC_E_ARGUMENT;
  return value->set_unsigned(static_cast<ULONG>(*variable_->val.integer));
}

LONG V3ResponseReader::visit_octet_string(IPmsValue* value) { return SetOctets(value); }

LONG V3ResponseReader::visit_integer(IPmsValue* value) {
  if (!variable_->val.integer) return PMC_E_ARGUMENT;
  return value->set_integer(static_cast<LONG>(*variable_->val.integer));
}

LONG V3ResponseReader::visit_null(IPmsValue*) { return PMC_OK; }
LONG V3ResponseReader::visit_counter32(IPmsValue* value) { return SetUnsigned(value); }
LONG V3ResponseReader::visit_gauge32(IPmsValue* value) { return SetUnsigned(value); }
LONG V3ResponseReader::visit_time_ticks(IPmsValue* value) { return SetUnsigned(value); }

// The engine holds the number as two 32-bit halves, which are passed on separately: 4294967301
// arrives as high 1 and low 5.
LONG V3ResponseReader::visit_counter64(IPmsValue* value) {
  if (!variable_->val.counter64) return PMC_E_ARGUMENT;
  if (LONG rc = value->set_high(static_cast<ULONG>(variable_->val.counter64->high)); rc != PMC_OK) return rc;
  return value->set_low(static_cast<ULONG>(variable_->val.counter64->low));
}

LONG V3ResponseReader::visit_ip_address(IPmsValue* value) { return SetOctets(value); }
// Types the reader never makes (ValueTypeOf has no engine type for them).
LONG V3ResponseReader::visit_ipv6_address(IPmsValue*) { return PMC_E_V3_VALUE_TYPE; }
LONG V3ResponseReader::visit_udp_address(IPmsValue*) { return PMC_E_V3_VALUE_TYPE; }
LONG V3ResponseReader::visit_ipx_address(IPmsValue*) { return PMC_E_V3_VALUE_TYPE; }
// For noSuchObject, noSuchInstance and endOfMibView the type is the whole message. ReadBindings
// has already made a value of that type, so nothing is left to copy.
LONG V3ResponseReader::visit_exception(IPmsValue*) { return PMC_OK; }
