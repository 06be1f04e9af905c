// Request targets: where and how a PDU is sent. IPmsSnmpTarget is the part
// every target has (version, time-out, retries, largest message, address,
// local port); a community target (kind 0) adds the community, an SNMPv3
// target (kind 1) the SNMPv3 security parameters. The two extra interfaces
// inherit IPmsSnmpTarget virtually, so each target has one shared view.
//
// Objects have one owner and are destroyed by release(). Status
// out-parameters may be null. The slot orders are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"
#include "devquery/model/pmc_string.h"
#include "devquery/net/pmc_network_address.h"

// Versions.
constexpr LONG PMS_SNMP_V1 = 0;
constexpr LONG PMS_SNMP_V2C = 1;
constexpr LONG PMS_SNMP_V3 = 2;

// Target kinds (get_kind, pms_create_snmp_target).
constexpr LONG PMS_TARGET_COMMUNITY = 0;
constexpr LONG PMS_TARGET_V3 = 1;

// query_interface ids.
constexpr int PMS_TIID_TARGET = 0;            // IPmsSnmpTarget
constexpr int PMS_TIID_TARGET_IMPL = 1;       // the shared implementation
constexpr int PMS_TIID_COMMUNITY = 2;         // IPmsCommunityTarget
constexpr int PMS_TIID_COMMUNITY_IMPL = 3;    // IPmsCommunityTarget of the implementation
constexpr int PMS_TIID_V3 = 4;                // IPmsV3Target
constexpr int PMS_TIID_V3_IMPL = 5;           // IPmsV3Target of the implementation

// Security levels and protocols of SNMPv3 targets (checked by the session).
constexpr LONG PMS_SEC_NO_AUTH_NO_PRIV = 0;
constexpr LONG PMS_SEC_AUTH_NO_PRIV = 1;
constexpr LONG PMS_SEC_AUTH_PRIV = 2;
constexpr LONG PMS_AUTH_HMAC_MD5 = 1;
constexpr LONG PMS_AUTH_HMAC_SHA1 = 2;
constexpr LONG PMS_PRIV_DES = 1;
constexpr LONG PMS_PRIV_AES = 2;

// The longest security name.
constexpr size_t kPmsSecurityNameMax = 32;

class IPmsCommunityTarget;
class IPmsV3Target;

// A visitor that a target calls with its own view.
class IPmsTargetVisitor {
 public:
  virtual LONG visit_community_target(IPmsCommunityTarget* target) = 0;
  virtual LONG visit_v3_target(IPmsV3Target* target) = 0;

 protected:
  ~IPmsTargetVisitor() = default;
};

class IPmsSnmpTarget {
 public:
  // 0: the visitor's slot for this kind (community: slot 0, SNMPv3: slot 1)
  // and its result; -2 for a null visitor.
  virtual LONG accept(IPmsTargetVisitor* visitor) = 0;
  // 1: destroys the target and what it owns.
  virtual void release() = 0;
  // 2: community target: drops the community (nothing else); SNMPv3
  // target: nothing. reset_common() is the shared part's reset.
  virtual void reset() = 0;
  // 3: a new target of the same kind, copy_from this one.
  virtual IPmsSnmpTarget* clone(LONG* status) = 0;
  // 4: copies the shared part (address as a copy, version, time-out,
  // retries, size, port) and the kind's own fields from the other's view of
  // this kind. -2 for null or when the other has no such view (nothing
  // changes), -3 without memory.
  virtual LONG copy_from(IPmsSnmpTarget* other) = 0;
  // 5: the other has this kind's view and the kind's fields are equal
  // (community: both absent or equal texts; SNMPv3: security name, level,
  // both protocols, both pass phrases and context name). Addresses, ports,
  // versions, time-outs and sizes are not compared.
  virtual bool matches(IPmsSnmpTarget* other) = 0;
  // 6: PMS_TARGET_COMMUNITY or PMS_TARGET_V3.
  virtual LONG get_kind() = 0;
  // 7: the view of interface `id` into *out (null for an unknown id); -2
  // for a null out, -4 for an unknown id.
  virtual LONG query_interface(int id, void** out) = 0;
  // 8-12: 0, any value accepted.
  virtual LONG set_version(LONG version) = 0;
  virtual LONG set_timeout(LONG milliseconds) = 0;
  virtual LONG set_retries(LONG retries) = 0;
  virtual LONG set_max_message_size(uint64_t bytes) = 0;
  virtual LONG set_port(USHORT port) = 0;
  // 13-17. A new target: version -1, time-out -1, retries 0, size 0, port 0.
  virtual LONG get_version() = 0;
  virtual LONG get_timeout() = 0;
  virtual LONG get_retries() = 0;
  virtual uint64_t get_max_message_size() = 0;
  virtual USHORT get_port() = 0;
  // 18: releases the old address and keeps a copy of `address` (none for
  // null); -3 without memory (the old address stays).
  virtual LONG set_address(CPmcNetworkAddress* address) = 0;
  // 19: lent; null when none.
  virtual CPmcNetworkAddress* get_address() = 0;

  // Version -1, time-out -1, retries 0, size 0, address released, port 0.
  virtual void reset_common() = 0;

 protected:
  virtual ~IPmsSnmpTarget() = default;
};

class IPmsCommunityTarget : public virtual IPmsSnmpTarget {
 public:
  // 0: copies the text; null stores none; -3 without memory (the old
  // community stays).
  virtual LONG set_community(const char* community) = 0;
  // 1: the community, null when none.
  virtual const char* get_community() = 0;
  // 2.
  void release() override = 0;

 protected:
  ~IPmsCommunityTarget() override = default;
};

class IPmsV3Target : public virtual IPmsSnmpTarget {
 public:
  // 0-6. Texts are never null (empty when not set).
  virtual const char* get_security_name() = 0;
  virtual LONG get_security_level() = 0;
  virtual LONG get_auth_protocol() = 0;
  virtual LONG get_priv_protocol() = 0;
  virtual const char* get_auth_pass_phrase() = 0;
  virtual const char* get_priv_pass_phrase() = 0;
  virtual const char* get_context_name() = 0;
  // 7: the authoritative engine id (octets), lent; empty when unknown.
  virtual IPmcString* get_engine_id() = 0;
  // 8: -2 when longer than 32 characters (the old name stays); null stores
  // an empty text; -3 without memory.
  virtual LONG set_security_name(const char* name) = 0;
  // 9-11: 0, not validated here.
  virtual LONG set_security_level(LONG level) = 0;
  virtual LONG set_auth_protocol(LONG protocol) = 0;
  virtual LONG set_priv_protocol(LONG protocol) = 0;
  // 12-14: null stores an empty text; -3 without memory.
  virtual LONG set_auth_pass_phrase(const char* phrase) = 0;
  virtual LONG set_priv_pass_phrase(const char* phrase) = 0;
  virtual LONG set_context_name(const char* name) = 0;
  // 15: copies the bytes; null bytes or length 0 empty the engine id.
  virtual LONG set_engine_id(const BYTE* bytes, size_t length) = 0;
  // 16.
  void release() override = 0;

 protected:
  ~IPmsV3Target() override = default;
};

// Kind 0: a new community target; any other kind: null and -2. -3 without
// memory.
IPmsSnmpTarget* pms_create_snmp_target(int kind, LONG* status);
IPmsCommunityTarget* pms_create_community_target(LONG* status);
IPmsV3Target* pms_create_v3_target(LONG* status);
