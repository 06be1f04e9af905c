/*
 * Turns OID texts into one SNMP request, sends it and reads the result from the same PDU, which
 * the response overwrites. set_target has to succeed first: it creates the address, one target
 * and, last of all, the PDU, whose absence makes the adding and sending calls fail with
 * PMC_E_ARGUMENT. Single requests pass through Send, and the getters then pop bindings off the
 * response. walk runs its own loop, in which each response becomes the next request. The
 * long-lived parts are raw pointers freed by the destructor, while temporaries sit in smart
 * pointers so that early returns free them.
 */
#include "devquery/query/pmc_get_data.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "devquery/model/pms_ptr.h"
#include "devquery/net/pmc_address_layer.h"
#include "devquery/pmc_status.h"
#include "devquery/session/pms_session.h"
#include "devquery/session/session_dispatcher.h"

namespace {

// Ends the object through its own release() instead of delete. unique_ptr does not call this for
// null, so p needs no check.
struct PduReleaser {
  void operator()(IPmsPdu* p) const { p->release(); }
};
using PduPtr = std::unique_ptr<IPmsPdu, PduReleaser>;
struct VarBindReleaser {
  void operator()(IPmsVarBind* b) const { b->release(); }
};
using VarBindPtr = std::unique_ptr<IPmsVarBind, VarBindReleaser>;

// The dotted text of an identifier ("" when it has none).
std::string OidText(IPmsOid* oid) {
  if (!oid) return {};
  PmcStringPtr text(oid->get_text(nullptr));
  return text && text->c_str() ? std::string(text->c_str(), text->get_length()) : std::string();
}

// The OID text of the PDU's first binding ("" when there is none).
std::string FirstOidText(IPmsPdu* pdu) {
  // Neither the list nor the binding is released here, in contrast to a popped binding, which the
  // caller must release.
  IPmsVarBindList* list = pdu->get_var_bind_list();
  IPmsVarBind* first = list ? list->get_at(0) : nullptr;
  return first ? OidText(first->get_oid()) : std::string();
}

// Components of a dotted identifier, compared as numbers; false when the
// text is not dotted decimal.
bool Components(const std::string& text, std::vector<uint64_t>* out) {
  out->clear();
  uint64_t value = 0;
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<uint64_t>(c - '0');
      // Checked after each digit, so value stays within 32 bits before the next multiplication and
      // cannot overflow its 64 bits.
      if (value > 0xFFFFFFFFull) return false;
      digit = true;
    } else if (c == '.' && digit) {
      out->push_back(value);
      value = 0;
      digit = false;
    } else {
      return false;
    }
  }
  if (digit) out->push_back(value);
  // An empty text passes as no components, but a trailing dot, as in "1.3.", fails because no
  // digit follows it.
  return digit || text.empty();
}

// True when `next` comes after `previous` in the agent's (numeric) order,
// as a GET-NEXT answer must.
bool MovesOn(const std::string& previous, const std::string& next) {
  std::vector<uint64_t> a, b;
  // Text that cannot be parsed counts as not moving on, which makes walk stop with PMC_E_DECODE.
  if (!Components(previous, &a) || !Components(next, &b)) return false;
  // Vectors compare component by component, so 1.3.9 comes before 1.3.10, which a text comparison
  // would reverse. A prefix comes before its extensions, and equal identifiers do not move on.
  return a < b;
}

// The value kinds with which an agent says that there is nothing (more).
bool IsException(IPmsValue* value) {
  if (!value) return false;
  ULONG t = value->get_type();
  return t == PMS_NO_SUCH_OBJECT || t == PMS_NO_SUCH_INSTANCE || t == PMS_END_OF_MIB_VIEW;
}

constexpr LONG kErrorNoSuchName = 2;

}  // namespace

CPmcGetData::CPmcGetData() = default;

CPmcGetData::~CPmcGetData() {
  // The parts can be null when set_target was not called or stopped early, and at most one of the
  // two targets exists.
  if (address_) address_->release();
  if (pdu_) pdu_->release();
  if (community_target_) community_target_->release();
  if (v3_target_) v3_target_->release();
}

// Works only because pmc_create_get_data makes the object with new; nothing may touch it after
// this call.
void CPmcGetData::release() { delete this; }

LONG CPmcGetData::set_community(const char* community) {
  if (!community) return PMC_E_ARGUMENT;
  size_t length = std::strlen(community);
  if (length >= kPmcCommunitySize) return PMC_E_ARGUMENT;
  std::memcpy(community_, community, length + 1);
  return PMC_OK;
}

LONG CPmcGetData::set_target(const char* host, LONG address_type, USHORT port, LONG version, const SnmpV3Params* v3,
                             LONG timeout_ms, LONG retries, LONG max_message_size) {
  if (target_set_) return PMC_E_ARGUMENT;
  // Set before any work, so even a failed attempt uses the object up. A second run would overwrite
  // the pointers below and leak what they hold.
  target_set_ = true;
  LONG rc = PMC_OK;
  address_ = pmc_create_address(&rc);
  if (!address_) return rc;
  if ((rc = address_->set(host, address_type, port)) != PMC_OK) return rc;

  const bool ip = address_type == PMC_ADDR_IPV4 || address_type == PMC_ADDR_IPV6;
  const LONG largest = ip ? kPmcMaxMessageIp : kPmcMaxMessageOther;
  // A request for 1000 bytes stays 1000 for an IP address but becomes 546 for other types.
  const LONG size = (max_message_size == 0 || max_message_size > largest) ? largest : max_message_size;

  version_ = version;
  IPmsSnmpTarget* target = nullptr;
  if (version == PMS_SNMP_V3) {
    if (!v3) return PMC_E_ARGUMENT;
    IPmsV3Target* t = pms_create_v3_target(&rc);
    if (!t) return rc;
    // Stored before the setters run, so that the destructor frees the target when one of them
    // fails.
    v3_target_ = t;
    target = t;
    // The chain stops at the first setter that fails, with its code left in rc.
    if ((rc = t->set_timeout(timeout_ms)) != PMC_OK || (rc = t->set_retries(retries)) != PMC_OK ||
        (rc = t->set_version(PMS_SNMP_V3)) != PMC_OK || (rc = t->set_address(address_)) != PMC_OK ||
        (rc = t->set_security_name(v3->security_name)) != PMC_OK ||
        (rc = t->set_security_level(v3->security_level)) != PMC_OK ||
        (rc = t->set_auth_protocol(v3->auth_protocol)) != PMC_OK ||
        (rc = t->set_priv_protocol(v3->priv_protocol)) != PMC_OK ||
        (rc = t->set_auth_pass_phrase(v3->auth_pass_phrase)) != PMC_OK ||
        (rc = t->set_priv_pass_phrase(v3->priv_pass_phrase)) != PMC_OK ||
        (rc = t->set_context_name(v3->context_name)) != PMC_OK)
      return rc;
  } else {
    IPmsCommunityTarget* t = pms_create_community_target(&rc);
    if (!t) return rc;
    community_target_ = t;
    target = t;
    // The community handed over is the one stored at this moment, so set_community belongs before
    // set_target.
    if ((rc = t->set_timeout(timeout_ms)) != PMC_OK || (rc = t->set_retries(retries)) != PMC_OK ||
        (rc = t->set_version(PMS_SNMP_V1)) != PMC_OK || (rc = t->set_community(community_)) != PMC_OK ||
        (rc = t->set_address(address_)) != PMC_OK)
      return rc;
  }
  if ((rc = target->set_max_message_size(static_cast<uint64_t>(size))) != PMC_OK) return rc;
  // Made last, so a non-null pdu_ tells the other methods that the target is fully configured.
  pdu_ = pms_create_pdu(&rc);
  return pdu_ ? PMC_OK : rc;
}

LONG CPmcGetData::add_oid(const char* oid, BYTE append_zero) {
  if (!pdu_ || !oid) return PMC_E_ARGUMENT;
  LONG rc = PMC_OK;
  PmsOidPtr id(pms_create_oid(oid, &rc));
  if (!id) return rc;
  // A scalar is read at instance 0: 1.3.6.1.2.1.1.5 becomes 1.3.6.1.2.1.1.5.0.
  if (append_zero != 0 && (rc = id->append_text("0")) != PMC_OK) return rc;
  if ((rc = pdu_->add_var_bind(id.get(), nullptr)) != PMC_OK) return rc;
  id.release();  // the PDU owns it now
  return PMC_OK;
}

LONG CPmcGetData::add_integer_oid(const char* oid, const char* sub_id, LONG value) {
  if (!pdu_ || !oid) return PMC_E_ARGUMENT;
  LONG rc = PMC_OK;
  PmsOidPtr id(pms_create_oid(oid, &rc));
  if (!id) return rc;
  PmsValuePtr number(pms_create_integer_value(value, PMS_INTEGER, &rc));
  if (!number) return rc;
  if ((rc = id->append_text(sub_id)) != PMC_OK) return rc;
  if ((rc = pdu_->add_var_bind(id.get(), number.get())) != PMC_OK) return rc;
  // Both objects change owner only once the PDU has accepted them; any earlier return frees them
  // here. This release() gives up ownership and destroys nothing, unlike the release() of the
  // interfaces.
  id.release();
  number.release();
  return PMC_OK;
}

// Since the response replaces the request in pdu_, a later send starts from that response and not
// from the OIDs added at first.
LONG CPmcGetData::Send(LONG type) {
  IPmsSnmpTarget* t = target();
  if (!pdu_ || !t) return PMC_E_ARGUMENT;
  LONG rc = pdu_->set_type(type);
  if (rc != PMC_OK) return rc;
  PmsSessionPtr dispatcher(pms_create_session_dispatcher(&rc));
  if (!dispatcher) return rc;
  return dispatcher->send_sync(pdu_, t);
}

LONG CPmcGetData::set_request() {
  LONG rc = Send(PMS_PDU_SET);
  if (rc != PMC_OK) return rc;
  // noSuchName and noAccess, and every other refusal (badValue, readOnly,
  // genErr, the v2 statuses): the SET did not happen.
  return pdu_->get_error_status() != 0 ? PMC_E_NO_VALUE : PMC_OK;
}

LONG CPmcGetData::get_integer(LONG* value) {
  if (!value) return PMC_E_ARGUMENT;
  LONG rc = Send(PMS_PDU_GET);
  if (rc != PMC_OK) return rc;
  VarBindPtr binding(pdu_->pop_var_bind_object());
  if (!binding) return PMC_E_NO_VALUE;
  // The value belongs to the binding, so binding has to stay alive until the number is read.
  IPmsValue* v = binding->get_value();
  if (!v) return PMC_E_NO_VALUE;
  LONG error = PMC_OK;
  // Only the error code tells failure from success, as any number can be a real value.
  LONG number = v->get_integer(&error);
  if (error != PMC_OK) return error;
  *value = number;
  return PMC_OK;
}

LONG CPmcGetData::get_integers(LONG* values, LONG count) {
  if (!values || count < 0) return PMC_E_ARGUMENT;
  LONG rc = Send(PMS_PDU_GET);
  if (rc != PMC_OK) return rc;
  for (LONG i = 0; i < count; ++i) {
    // Successive pops follow the order of the bindings, so values[i] belongs to the i-th one. With
    // count 0 the request is still sent, but nothing is popped.
    VarBindPtr binding(pdu_->pop_var_bind_object());
    IPmsValue* v = binding ? binding->get_value() : nullptr;
    if (!v) return PMC_E_NO_VALUE;
    LONG error = PMC_OK;
    LONG number = v->get_integer(&error);
    if (error != PMC_OK) return error;
    values[i] = number;
  }
  return PMC_OK;
}

LONG CPmcGetData::get_string(char* buffer) {
  if (!buffer) return PMC_E_ARGUMENT;
  LONG rc = Send(PMS_PDU_GET);
  if (rc != PMC_OK) return rc;
  VarBindPtr binding(pdu_->pop_var_bind_object());
  IPmsValue* v = binding ? binding->get_value() : nullptr;
  if (!v) return PMC_E_NO_VALUE;
  LONG error = PMC_OK;
  PmcStringPtr text(v->get_text(&error));
  if (error != PMC_OK) return error;
  if (text) {
    size_t length = text->c_str() ? text->get_length() : 0;
    // A text of 3000 characters is cut to 2047, which puts the NUL at index 2047, the last byte of
    // the buffer.
    if (length > kPmcTextBufferSize - 1) length = kPmcTextBufferSize - 1;
    if (length) std::memcpy(buffer, text->c_str(), length);
    buffer[length] = '\0';
  }
  return PMC_OK;
}

LONG CPmcGetData::walk(IPmcPtrList<IPmsPdu>* list, const char* root) {
  if (!list) return PMC_E_ARGUMENT;
  IPmsSnmpTarget* t = target();
  if (!pdu_ || !t) return PMC_E_ARGUMENT;
  LONG rc = PMC_OK;
  // One dispatcher serves all rounds of the walk, whereas Send makes a new one for each call.
  PmsSessionPtr dispatcher(pms_create_session_dispatcher(&rc));
  if (!dispatcher) return rc;
  PmsOidPtr rootOid(pms_create_oid(root, &rc));
  if (!rootOid) return rc;

  for (;;) {
    // Taken before sending, because the response overwrites the OID that the progress check below
    // needs.
    const std::string requested = FirstOidText(pdu_);
    if ((rc = pdu_->set_type(PMS_PDU_GET_NEXT)) != PMC_OK) return rc;
    if ((rc = dispatcher->send_sync(pdu_, t)) != PMC_OK) return rc;
    // v1 agents answer the end of their view with noSuchName.
    if (pdu_->get_error_status() == kErrorNoSuchName) return PMC_OK;

    // The binding is popped from a copy, because pdu_ must keep its own for the next GET-NEXT.
    PduPtr copy(pdu_->clone(&rc));
    if (!copy) return rc;
    VarBindPtr first(copy->pop_var_bind_object());
    IPmsOid* oid = first ? first->get_oid() : nullptr;
    if (!oid) return PMC_E_NO_VALUE;
    if (IsException(first->get_value())) return PMC_OK;

    LONG error = PMC_OK;
    LONG relation = oid->compare(rootOid.get(), &error);
    if (error != PMC_OK) return error;
    // With root 1.3.6.1.2.1.2, an answer of 1.3.6.1.2.1.2.1.0 goes on, while 1.3.6.1.2.1.25.1 ends
    // the walk: it shares the leading characters but not the whole last component.
    if (relation != PMS_OID_DESCENDANT && relation != PMS_OID_ANCESTOR) return PMC_OK;
    // A GET-NEXT answer must move on; one that does not would loop forever.
    if (!requested.empty() && !MovesOn(requested, OidText(oid))) return PMC_E_DECODE;

    // A second clone, since the first one lost its binding to the pop. The list takes ownership
    // only when add_tail succeeds, so a refused clone is released here.
    IPmsPdu* kept = pdu_->clone(&rc);
    if (!kept) return rc;
    if ((rc = list->add_tail(kept)) != PMC_OK) {
      kept->release();
      return rc;
    }
  }
}

LONG CPmcGetData::get_address_type(const char* text, LONG* type) {
  if (!text || !type) return PMC_E_ARGUMENT;
  return pmc_address_get_type(text, type);
}

IPmcGetData* pmc_create_get_data(LONG* status) {
  // The nothrow form turns a memory shortage into null and a status code, so no exception for it
  // leaves this exported C function.
  auto* object = new (std::nothrow) CPmcGetData;
  if (status) *status = object ? PMC_OK : PMC_E_MEMORY;
  return object;
}
