/*
 * Turns a target and a PDU of this library into a Net-SNMP session and request. visit_v3_target
 * comes first: it derives the keys and opens session_, without which build_pdu refuses to work.
 * build_pdu then parses each binding's name into oid_ and oidLength_ and lets the value call back
 * the visit method of its type, which appends a variable under that name to pdu_. The finished PDU
 * leaves through take_pdu; the session and any PDU not taken are cleaned up by the destructor.
 */
#include "devquery/session/v3_netsnmp.h"

#include "devquery/session/v3_request_builder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "devquery/engine/key_cache.h"
#include "devquery/engine/security.h"
#include "devquery/pmc_status.h"
#include "devquery/session/v3_engine_link.h"
#include "devquery/session/v3_error_map.h"

static_assert(std::is_same_v<oid, unsigned long>, "the OID buffer holds the engine's sub-identifiers");

namespace {

// The protocol identifiers of our target's numbers, with their lengths.
struct Protocol {
  const oid* id;
  size_t length;
};

// False for any other number, with *out left untouched.
bool AuthProtocol(LONG number, Protocol* out) {
  if (number == PMS_AUTH_HMAC_MD5) *out = {usmHMACMD5AuthProtocol, USM_AUTH_PROTO_MD5_LEN};
  else if (number == PMS_AUTH_HMAC_SHA1) *out = {usmHMACSHA1AuthProtocol, USM_AUTH_PROTO_SHA_LEN};
  else return false;
  return true;
}

bool PrivProtocol(LONG number, Protocol* out) {
  if (number == PMS_PRIV_DES) *out = {usmDESPrivProtocol, USM_PRIV_PROTO_DES_LEN};
  else if (number == PMS_PRIV_AES) *out = {usmAESPrivProtocol, USM_PRIV_PROTO_AES_LEN};
  else return false;
  return true;
}

// Ku of `phrase` by the authentication protocol into key/length, kept for
// `owner` (engine/key_cache.h): 0 or the mapped code (with its error
// line). An empty phrase leaves the key empty.
LONG DeriveKey(const NPmcEngine::KeyOwner& owner, const char* phrase, u_char* key, size_t* length) {
  *length = 0;
  if (!phrase || !*phrase) return PMC_OK;
  // In: the room in `key`; out: the length of the derived key.
  size_t n = USM_AUTH_KU_LEN;
  const int rc = NPmcEngine::cached_Ku(owner, reinterpret_cast<const BYTE*>(phrase), std::strlen(phrase), key, &n);
  if (rc != 0) {
    V3LogStepError("generate_Ku", 0, rc, snmp_api_errstring(rc));
    return V3MapSnmpError(rc);
  }
  *length = n;
  return PMC_OK;
}

int SecurityLevel(LONG level) {
  switch (level) {
    case PMS_SEC_NO_AUTH_NO_PRIV: return SNMP_SEC_LEVEL_NOAUTH;
    case PMS_SEC_AUTH_NO_PRIV: return SNMP_SEC_LEVEL_AUTHNOPRIV;
    case PMS_SEC_AUTH_PRIV: return SNMP_SEC_LEVEL_AUTHPRIV;
    default: return -1;
  }
}

// PMS_PDU_TRAP becomes the SNMPv2 trap, because SNMPv3 does not carry the SNMPv1 Trap PDU. Types
// without a command give -1, which build_pdu reports as not applicable.
int Command(LONG type) {
  switch (type) {
    case PMS_PDU_GET: return SNMP_MSG_GET;
    case PMS_PDU_GET_NEXT: return SNMP_MSG_GETNEXT;
    case PMS_PDU_SET: return SNMP_MSG_SET;
    case PMS_PDU_TRAP: return SNMP_MSG_TRAP2;
    default: return -1;
  }
}

// The text form of a value, NUL-terminated.
bool TextOf(IPmsValue* value, std::string* out) {
  IPmcString* s = pmc_create_string(nullptr);
  if (!s) return false;
  const bool ok = value->write_text(s) == PMC_OK;
  if (ok) out->assign(s->c_str() ? s->c_str() : "", s->get_length());
  s->release();
  return ok;
}

}  // namespace

// Builds the transport string that the engine parses. An IPv6 address ::1 with port 161 gives
// "udp6:[::1]:161", where the brackets keep the port apart from the colons of the address; IPX
// puts a slash before the port.
LONG V3PeerName(CPmcNetworkAddress* address, USHORT portField, std::string* out) {
  if (!address || !address->get_c_str()) return PMC_E_ARGUMENT;
  const char* text = address->get_c_str();
  const LONG type = address->get_addr_type();
  // The address's own port wins; the target's port field counts only when that is 0. If both are
  // 0, no port is appended and the engine's default applies.
  const USHORT port = address->get_addr_port() != 0 ? address->get_addr_port() : portField;
  if (type == PMC_ADDR_IPV6) *out = std::string("udp6:[") + text + "]";
  else if (type == PMC_ADDR_IPV4) *out = text;
  else if (type == PMC_ADDR_IPX) *out = std::string("ipx:") + text;
  else return PMC_E_ARGUMENT;
  if (port != 0) {
    *out += type == PMC_ADDR_IPX ? '/' : ':';
    *out += std::to_string(port);
  }
  return PMC_OK;
}

V3RequestBuilder::V3RequestBuilder(bool probe) : probe_(probe) {}

V3RequestBuilder::~V3RequestBuilder() {
  if (pdu_) snmp_free_pdu(pdu_);
  ForgetSession();
}

// Passes ownership to the caller: pdu_ becomes null, so neither the destructor nor the next
// build_pdu frees it again. A second call without a new build returns null.
snmp_pdu* V3RequestBuilder::take_pdu() {
  snmp_pdu* p = pdu_;
  pdu_ = nullptr;
  return p;
}

// Closes the session and makes the engine forget its user. Does nothing without a session, so it
// may be called repeatedly.
void V3RequestBuilder::ForgetSession() {
  if (!session_) return;
  netsnmp_session* s = v3_link::SessionOf(session_);
  std::vector<u_char> engine;
  std::string user;
  if (s) {
    // Engine id and name are copied out first, as the close frees the record that holds them. The
    // id may be one the session learned from its peer, not one the target named.
    if (s->securityEngineID && s->securityEngineIDLen)
      engine.assign(s->securityEngineID, s->securityEngineID + s->securityEngineIDLen);
    if (s->securityName) user.assign(s->securityName, s->securityNameLen);
  }
  v3_link::CloseSession(session_);
  session_ = nullptr;
  // The engine keeps a user record per (engine id, user name) with the
  // keys of the session that made it, and the engine's boots and time; a
  // later request with other pass phrases must not find them.
  v3_link::ForgetUser(user.c_str(), engine.data(), engine.size());
}

LONG V3RequestBuilder::visit_community_target(IPmsCommunityTarget*) { return PMC_E_NOT_APPLICABLE; }

// Opens session_ for the target. The previous session is dropped first, so after any failure there
// is no session and build_pdu answers PMC_E_ARGUMENT.
LONG V3RequestBuilder::visit_v3_target(IPmsV3Target* target) {
  if (!target) return PMC_E_ARGUMENT;
  ForgetSession();
  netsnmp_session config;
  snmp_sess_init(&config);
  if (target->get_version() != PMS_SNMP_V3) return PMC_E_ARGUMENT;
  config.version = SNMP_VERSION_3;
  // A target that never got a time-out or retries (-1) takes the engine's.
  config.retries = target->get_retries() >= 0 ? target->get_retries() : SNMP_DEFAULT_RETRIES;
  // The engine counts in microseconds: a time-out of 500 becomes 500000.
  config.timeout = target->get_timeout() >= 0 ? static_cast<long>(target->get_timeout()) * 1000 : SNMP_DEFAULT_TIMEOUT;

  // Copies the engine duplicates at the open.
  std::string name(target->get_security_name());
  if (name.size() > kPmsSecurityNameMax) name.resize(kPmsSecurityNameMax);
  config.securityName = name.data();
  config.securityNameLen = name.size();

  const int level = SecurityLevel(target->get_security_level());
  if (level < 0) return PMC_E_ARGUMENT;
  config.securityLevel = level;
  // The engine id the target names (none: the session learns it).
  std::vector<u_char> engine;
  if (IPmcString* id = target->get_engine_id(); id && id->get_length() != 0)
    engine.assign(id->c_str(), id->c_str() + id->get_length());
  if (level != SNMP_SEC_LEVEL_NOAUTH) {
    Protocol auth;
    if (!AuthProtocol(target->get_auth_protocol(), &auth)) return PMC_E_ARGUMENT;
    config.securityAuthProto = const_cast<oid*>(auth.id);
    config.securityAuthProtoLen = auth.length;
    Protocol priv{nullptr, 0};
    // False both for a level without privacy and for an unknown privacy protocol; the check inside
    // the authPriv branch tells the two apart.
    const bool withPriv = level == SNMP_SEC_LEVEL_AUTHPRIV && PrivProtocol(target->get_priv_protocol(), &priv);
    NPmcEngine::KeyOwner owner;
    owner.user = name.data();
    owner.user_length = name.size();
    owner.auth_protocol = auth.id;
    owner.priv_protocol = withPriv ? priv.id : nullptr;
    owner.engine_id = engine.data();
    owner.engine_id_length = engine.size();
    if (LONG rc = DeriveKey(owner, target->get_auth_pass_phrase(), config.securityAuthKey, &config.securityAuthKeyLen);
        rc != PMC_OK)
      return rc;
    if (level == SNMP_SEC_LEVEL_AUTHPRIV) {
      if (!withPriv) return PMC_E_ARGUMENT;
      config.securityPrivProto = const_cast<oid*>(priv.id);
      config.securityPrivProtoLen = priv.length;
      // The same owner is reused with another role, so that the privacy key is kept apart from the
      // authentication key. Both are derived with the authentication protocol, as USM prescribes.
      owner.role = NPmcEngine::KeyRole::Priv;
      if (LONG rc = DeriveKey(owner, target->get_priv_pass_phrase(), config.securityPrivKey, &config.securityPrivKeyLen);
          rc != PMC_OK)
        return rc;
    }
  }

  std::string context(target->get_context_name());
  config.contextName = context.data();
  config.contextNameLen = context.size();

  // Kept in a member, not a local, so config.peername points into storage that outlasts this call.
  if (LONG rc = V3PeerName(target->get_address(), target->get_port(), &peerName_); rc != PMC_OK) return rc;
  config.peername = peerName_.data();

  if (!engine.empty()) {
    config.securityEngineID = engine.data();
    config.securityEngineIDLen = engine.size();
  }
  session_ = v3_link::OpenSession(&config);
  if (!session_) {
    // The engine's reason goes only into the log; the caller gets PMC_E_ARGUMENT for every failed
    // open.
    const int snmpErrno = config.s_snmp_errno;
    V3LogStepError("snmp_open", config.s_errno, snmpErrno, snmpErrno ? snmp_api_errstring(snmpErrno) : nullptr);
    return PMC_E_ARGUMENT;
  }
  // A probe request is itself the search for the engine id, so the engine must not send its own
  // probe ahead of it.
  if (probe_) v3_link::SetNoProbe(session_);
  return PMC_OK;
}

// Builds pdu_ for the open session, replacing one that was not taken. In probe mode only the
// request id of `pdu` is used, and `pdu` may be null.
LONG V3RequestBuilder::build_pdu(IPmsPdu* pdu) {
  if (!session_) return PMC_E_ARGUMENT;
  if (pdu_) {
    snmp_free_pdu(pdu_);
    pdu_ = nullptr;
  }
  if (probe_) {
    pdu_ = v3_link::BuildProbePdu();
    if (!pdu_) {
      V3LogStepError("snmpv3_build_probe_pdu", errno, SNMPERR_MALLOC, snmp_api_errstring(SNMPERR_MALLOC));
      return PMC_E_MEMORY;
    }
    if (pdu && pdu->get_request_id() != 0) pdu_->reqid = pdu->get_request_id();
    return PMC_OK;
  }
  if (!pdu) return PMC_E_ARGUMENT;
  const int command = Command(pdu->get_type());
  if (command < 0) return PMC_E_NOT_APPLICABLE;
  pdu_ = snmp_pdu_create(command);
  if (!pdu_) {
    V3LogStepError("snmp_pdu_create", errno, SNMPERR_MALLOC, snmp_api_errstring(SNMPERR_MALLOC));
    return PMC_E_MEMORY;
  }
  // 0 means that the caller set no id; the PDU then keeps the one the engine gave it at creation.
  if (pdu->get_request_id() != 0) pdu_->reqid = pdu->get_request_id();
  IPmsVarBindList* list = pdu->get_var_bind_list();
  for (size_t i = 0; list && i < list->get_count(); ++i) {
    IPmsVarBind* binding = list->get_at(i);
    IPmsOid* name = binding->get_oid();
    std::string text;
    // An early return from here on leaves a partly filled pdu_, which the next build or the
    // destructor frees; take it only after PMC_OK.
    if (!name || !TextOf(name, &text)) return PMC_E_ARGUMENT;
    // Reset for each binding, because snmp_parse_oid reads it as the room in oid_ and overwrites
    // it with the parsed length: "1.3.6.1.2.1.1.5.0" leaves 9, which would be too little room for
    // a longer name after it.
    oidLength_ = kOidMax;
    if (!snmp_parse_oid(text.c_str(), oid_, &oidLength_)) {
      V3LogStepError("snmp_parse_oid", errno, snmp_errno, snmp_api_errstring(snmp_errno));
      return PMC_E_ARGUMENT;
    }
    IPmsValue* value = binding->get_value();
    // A binding without a value is sent as NULL, the usual form in a Get request.
    const LONG rc = value ? value->accept(this) : visit_null(nullptr);
    if (rc != PMC_OK) return rc;
  }
  return PMC_OK;
}

// Adds the value through its text form, which the engine parses by `type`, one of snmp_add_var's
// type letters. Text that the engine rejects comes back as the mapped engine code.
LONG V3RequestBuilder::AddText(IPmsValue* value, char type) {
  std::string text;
  if (!TextOf(value, &text)) return PMC_E_ARGUMENT;
  const int rc = snmp_add_var(pdu_, oid_, oidLength_, type, text.c_str());
  if (rc != SNMPERR_SUCCESS) {
    V3LogStepError("snmp_add_var", errno, rc, snmp_api_errstring(rc));
    return V3MapSnmpError(rc);
  }
  return PMC_OK;
}

LONG V3RequestBuilder::visit_oid(IPmsOid* value) { return AddText(value, 'o'); }

// Passes the raw bytes instead of text, so that zero bytes and unprintable ones arrive unchanged.
// A value without bytes is sent as an empty string.
LONG V3RequestBuilder::visit_octet_string(IPmsValue* value) {
  size_t n = 0;
  const BYTE* bytes = value->get_octets(&n, nullptr);
  if (!snmp_pdu_add_variable(pdu_, oid_, oidLength_, ASN_OCTET_STR, bytes, bytes ? n : 0)) {
    V3LogStepError("snmp_add_var", errno, SNMPERR_MALLOC, snmp_api_errstring(SNMPERR_MALLOC));
    return PMC_E_MEMORY;
  }
  return PMC_OK;
}

LONG V3RequestBuilder::visit_integer(IPmsValue* value) { return AddText(value, 'i'); }

// Never reads its argument, which is why build_pdu can pass null for a missing value.
LONG V3RequestBuilder::visit_null(IPmsValue*) {
  if (!snmp_add_null_var(pdu_, oid_, oidLength_)) {
    V3LogStepError("snmp_add_var", errno, SNMPERR_MALLOC, snmp_api_errstring(SNMPERR_MALLOC));
    return PMC_E_MEMORY;
  }
  return PMC_OK;
}

LONG V3RequestBuilder::visit_counter32(IPmsValue* value) { return AddText(value, 'c'); }
LONG V3RequestBuilder::visit_gauge32(IPmsValue* value) { return AddText(value, 'u'); }
LONG V3RequestBuilder::visit_time_ticks(IPmsValue* value) { return AddText(value, 't'); }
LONG V3RequestBuilder::visit_counter64(IPmsValue* value) { return AddText(value, 'C'); }
LONG V3RequestBuilder::visit_ip_address(IPmsValue* value) { return AddText(value, 'a'); }
// The types from here on have no variable form in this builder; meeting one ends build_pdu with
// PMC_E_NOT_APPLICABLE.
LONG V3RequestBuilder::visit_ipv6_address(IPmsValue*) { return PMC_E_NOT_APPLICABLE; }
LONG V3RequestBuilder::visit_udp_address(IPmsValue*) { return PMC_E_NOT_APPLICABLE; }
LONG V3RequestBuilder::visit_ipx_address(IPmsValue*) { return PMC_E_NOT_APPLICABLE; }
LONG V3RequestBuilder::visit_exception(IPmsValue*) { return PMC_E_NOT_APPLICABLE; }
