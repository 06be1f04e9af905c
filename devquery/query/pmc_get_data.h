// IPmcGetData: the query object devquery hands to its host (jobmon). One
// object carries one request PDU, one target and one device address: set
// the community, set the target once, add object identifiers, then send the
// request as GET (get_string, get_integers, get_integer), SET (set_request)
// or a GET-NEXT walk, and release it. Every send goes through a session
// dispatcher made for that call (devquery/session), which writes the
// response into the same PDU.
//
// The object and SnmpV3Params cross the library boundary: the slot order
// and the record layout are fixed.
//
// Codes: 0 success, -2 bad or missing argument (also: a call out of order,
// such as adding an OID before set_target), -3 no memory, -5 a value of
// another type than asked, -7 no value in the answer or a SET refused by
// the agent, -203 no answer in time, -204 no response, and the
// session codes of devquery/session/pms_session.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"
#include "devquery/model/pmc_ptr_list.h"
#include "devquery/model/pms_pdu.h"
#include "devquery/model/pms_snmp_target.h"
#include "devquery/net/pmc_network_address.h"

// SNMPv3 security settings of set_target (version 2). Read only during
// set_target; the texts are copied. Null texts count as empty.
struct SnmpV3Params {
  const char* security_name;  // at most 32 characters
  LONG security_level;        // PMS_SEC_NO_AUTH_NO_PRIV, _AUTH_NO_PRIV, _AUTH_PRIV
  LONG auth_protocol;         // PMS_AUTH_HMAC_MD5, PMS_AUTH_HMAC_SHA1
  LONG priv_protocol;         // PMS_PRIV_DES, PMS_PRIV_AES
  const char* auth_pass_phrase;  // empty: no key
  const char* priv_pass_phrase;  // empty: no key
  const char* context_name;      // may be empty
};
static_assert(offsetof(SnmpV3Params, security_level) == 8 && offsetof(SnmpV3Params, auth_protocol) == 12 &&
                  offsetof(SnmpV3Params, priv_protocol) == 16 && offsetof(SnmpV3Params, auth_pass_phrase) == 24 &&
                  offsetof(SnmpV3Params, priv_pass_phrase) == 32 && offsetof(SnmpV3Params, context_name) == 40 &&
                  sizeof(SnmpV3Params) == 48,
              "SnmpV3Params layout is shared with the host");

// Largest message sizes set_target allows: IP (address types 1 and 4) and
// every other type (IPX).
constexpr LONG kPmcMaxMessageIp = 1400;
constexpr LONG kPmcMaxMessageOther = 546;
// The community field: 255 characters and the NUL.
constexpr size_t kPmcCommunitySize = 256;
// The text buffer of get_string: the host always passes 2,048 bytes, room
// for a device's IEEE 1284 device ID (2,047 characters and the NUL).
constexpr size_t kPmcTextBufferSize = 2048;

class IPmcGetData {
 public:
  // 0: destroys the object and everything it holds.
  virtual void release() = 0;
  // 1: copies `community` (at creation "public"). -2 for null or a text of
  // more than 255 characters (the old community stays).
  virtual LONG set_community(const char* community) = 0;
  // 2: builds the device address (host text, address type 1 IPv4 / 2 IPX /
  // 4 IPv6, port), the target and an empty request PDU. Version 2 makes an
  // SNMPv3 target from `v3` (required then: -2 when null); every other
  // version a community target that speaks SNMPv1 with this object's
  // community. Both get the time-out (ms), the retries and the largest
  // message size: for IP types 0 becomes 1400 and larger values 1400, for
  // other types 0 becomes 546 and larger values 546. 0 or the first failing
  // step's code; objects made before the failure stay with the object.
  // -2 when called a second time.
  virtual LONG set_target(const char* host, LONG address_type, USHORT port, LONG version, const SnmpV3Params* v3,
                          LONG timeout_ms, LONG retries, LONG max_message_size) = 0;
  // 3: adds the binding (OID, no value) at the end of the request; when the
  // low byte of `append_zero` is not 0 the OID gets a further ".0".
  virtual LONG add_oid(const char* oid, BYTE append_zero) = 0;
  // 4: adds OID.sub_id = INTEGER value (for SET); a null or empty sub_id
  // appends nothing.
  virtual LONG add_integer_oid(const char* oid, const char* sub_id, LONG value) = 0;
  // 5: sends the request as SET. -7 when the answer's error status is not
  // 0: noSuchName (2), noAccess (6) and every other refusal (badValue,
  // readOnly, genErr, ...), since the agent then changed nothing.
  virtual LONG set_request() = 0;
  // 6: GET-NEXT walk under `root`: sends the request, then the previous
  // response, while the first binding of the response lies under the root
  // (textual, with a dot at the boundary; the root lying under the response
  // goes on too), appending a copy of each such response to `list` (which
  // owns it). A response outside the root ends the walk with 0. The walk
  // also ends with 0 at the agent's end of the view (error status
  // noSuchName, or an endOfMibView/noSuchObject/noSuchInstance value), and
  // with -250 when the response does not move past the OID requested
  // (an agent that would keep the walk going forever). -2 for a null list,
  // -7 for a response without bindings, else the send's code.
  virtual LONG walk(IPmcPtrList<IPmsPdu>* list, const char* root) = 0;
  // 7: sends GET; the first binding's value as text into `buffer`
  // (kPmcTextBufferSize bytes; the text and its NUL, a longer text cut at
  // 2,047 characters). -7 without a binding; the value's own code when it
  // has no text form (NULL, exceptions: -5). -2 for a null buffer.
  virtual LONG get_string(char* buffer) = 0;
  // 8: sends GET; the first `count` bindings' INTEGER values into
  // values[0..count). A missing binding ends with -7, a value that is no
  // INTEGER with -5; values stored before stay. -2 for a null array or a
  // negative count.
  virtual LONG get_integers(LONG* values, LONG count) = 0;
  // 9: sends GET; the first binding's INTEGER value. -7 without a binding,
  // -5 for another type (nothing is written then).
  virtual LONG get_integer(LONG* value) = 0;
  // 10: the address type of `text` (1 IPv4, 4 IPv6, 2 IPX) through the
  // process's address layer; -2 for null pointers.
  virtual LONG get_address_type(const char* text, LONG* type) = 0;

 protected:
  // 11.
  virtual ~IPmcGetData() = default;
};

// The implementation, with lent views of its parts for tests.
class CPmcGetData final : public IPmcGetData {
 public:
  CPmcGetData();
  CPmcGetData(const CPmcGetData&) = delete;
  CPmcGetData& operator=(const CPmcGetData&) = delete;

  void release() override;
  LONG set_community(const char* community) override;
  LONG set_target(const char* host, LONG address_type, USHORT port, LONG version, const SnmpV3Params* v3,
                  LONG timeout_ms, LONG retries, LONG max_message_size) override;
  LONG add_oid(const char* oid, BYTE append_zero) override;
  LONG add_integer_oid(const char* oid, const char* sub_id, LONG value) override;
  LONG set_request() override;
  LONG walk(IPmcPtrList<IPmsPdu>* list, const char* root) override;
  LONG get_string(char* buffer) override;
  LONG get_integers(LONG* values, LONG count) override;
  LONG get_integer(LONG* value) override;
  LONG get_address_type(const char* text, LONG* type) override;

  // Lent; null until set_target made them.
  IPmsPdu* pdu() const { return pdu_; }
  IPmsSnmpTarget* community_target() const { return community_target_; }
  IPmsSnmpTarget* v3_target() const { return v3_target_; }
  CPmcNetworkAddress* address() const { return address_; }
  const char* community() const { return community_; }
  LONG version() const { return version_; }

 private:
  ~CPmcGetData() override;

  // The target that this object's version selects.
  IPmsSnmpTarget* target() const { return version_ == PMS_SNMP_V3 ? v3_target_ : community_target_; }
  // Sets the PDU type and sends the PDU through a new dispatcher.
  LONG Send(LONG type);

  IPmsPdu* pdu_ = nullptr;
  IPmsSnmpTarget* community_target_ = nullptr;
  IPmsSnmpTarget* v3_target_ = nullptr;
  CPmcNetworkAddress* address_ = nullptr;
  char community_[kPmcCommunitySize] = "public";
  LONG version_ = 0;
  bool target_set_ = false;
};

// Exported: a new query object, or null when memory runs out; 0 or -3 into
// *status when status is not null. The host releases the object.
extern "C" KP_API IPmcGetData* pmc_create_get_data(LONG* status);
