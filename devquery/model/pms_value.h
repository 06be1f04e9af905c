// IPmsValue: every value devquery carries in a variable binding, a PDU
// header or an index of an object identifier. One class per SNMP type; the
// codec reaches the concrete type through IPmsValueVisitor.
//
// The interfaces are called across the library boundary by jobmon: their
// slot order is fixed and must not change. Every class inherits IPmsValue
// virtually, so an object has exactly one IPmsValue view.
//
// Codes: 0 success; -2 bad argument (null pointer, text that does not parse,
// value of another type, wrong octet count); -3 no memory; -5 the operation
// does not apply to this type (the 32-bit getters then answer 0xFFFFFFFF,
// get_port 0xFFFF, pointer getters null); -401 an identifier's index holds
// no value of this type. Error out-parameters may be null; getters write 0
// there on success.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"
#include "devquery/model/pmc_string.h"
#include "devquery/model/pms_small_block.h"

class IPmsOid;
class IPmsValue;

// Type tags (get_type, pms_create_value).
constexpr ULONG PMS_INTEGER = 2;
constexpr ULONG PMS_OCTET_STRING = 4;
constexpr ULONG PMS_NULL = 5;
constexpr ULONG PMS_OBJECT_ID = 6;
constexpr ULONG PMS_IP_ADDRESS = 0x40;
constexpr ULONG PMS_COUNTER32 = 0x41;
constexpr ULONG PMS_GAUGE32 = 0x42;
constexpr ULONG PMS_TIME_TICKS = 0x43;
constexpr ULONG PMS_OPAQUE = 0x44;
constexpr ULONG PMS_COUNTER64 = 0x46;
constexpr ULONG PMS_IPV6_ADDRESS = 0x48;
constexpr ULONG PMS_NO_SUCH_OBJECT = 0x80;
constexpr ULONG PMS_NO_SUCH_INSTANCE = 0x81;
constexpr ULONG PMS_END_OF_MIB_VIEW = 0x82;
constexpr ULONG PMS_UDP_ADDRESS = 0xFF02;  // IPv4 address (4 octets), port (2, big-endian)
constexpr ULONG PMS_IPX_ADDRESS = 0xFF03;  // network (4), node (6), socket (2, big-endian)

// Interface ids of query_interface: each class answers its own id with its
// implementation object, an id it does not know goes to its base class.
constexpr ULONG PMS_IID_VALUE = 0x0000FF00;      // the IPmsValue view
constexpr ULONG PMS_IID_VALUE_BASE = 0xF000FF00;  // the common base, CPmsValueBase
constexpr ULONG PMS_IID_EXCEPTION = 0xF000FF01;
constexpr ULONG PmsTypeIid(ULONG tag) { return 0xF0000000u | tag; }  // standard types and the two transport addresses

// One slot per kind of value; accept() calls the slot of the value's kind
// with the value and returns the visitor's result.
class IPmsValueVisitor {
 public:
  virtual LONG visit_oid(IPmsOid* value) = 0;
  virtual LONG visit_octet_string(IPmsValue* value) = 0;  // OCTET STRING and Opaque
  virtual LONG visit_integer(IPmsValue* value) = 0;
  virtual LONG visit_null(IPmsValue* value) = 0;
  virtual LONG visit_counter32(IPmsValue* value) = 0;
  virtual LONG visit_gauge32(IPmsValue* value) = 0;
  virtual LONG visit_time_ticks(IPmsValue* value) = 0;
  virtual LONG visit_counter64(IPmsValue* value) = 0;
  virtual LONG visit_ip_address(IPmsValue* value) = 0;
  virtual LONG visit_ipv6_address(IPmsValue* value) = 0;
  virtual LONG visit_udp_address(IPmsValue* value) = 0;
  virtual LONG visit_ipx_address(IPmsValue* value) = 0;
  virtual LONG visit_exception(IPmsValue* value) = 0;  // noSuchObject, noSuchInstance, endOfMibView

 protected:
  ~IPmsValueVisitor() = default;
};

class IPmsValue {
 public:
  // 0: the visitor slot of the value's kind; -2 for a null visitor.
  virtual LONG accept(IPmsValueVisitor* visitor) = 0;
  // 1: destroys the value.
  virtual void release() = 0;
  // 2: a new value of the same class holding the same data.
  virtual IPmsValue* clone(LONG* error) = 0;
  // 3: takes over the data of a value of the same type (else -2).
  virtual LONG copy_from(IPmsValue* other) = 0;
  // 4: zero value; octet strings empty; fixed-size addresses all zero.
  virtual void clear() = 0;
  // 5: the type tag.
  virtual ULONG get_type() = 0;
  // 6: same type and equal data.
  virtual bool equals(IPmsValue* other) = 0;
  // 7: the OID view of an identifier, null for other values.
  virtual IPmsOid* as_oid() = 0;
  // 8: writes the object of interface `id` into *out, or null.
  virtual void query_interface(ULONG id, void** out) = 0;
  // 9: true except for identifiers with a malformed text.
  virtual bool is_valid() = 0;
  // 10: INTEGER only.
  virtual LONG get_integer(LONG* error) = 0;
  // 11: Gauge32, Counter32, TimeTicks; Counter64's low half; the address of
  // an IpAddress or UDP address read big-endian; an identifier's first
  // component.
  virtual ULONG get_unsigned(LONG* error) = 0;
  // 12: a new IPmcString with the text form, returned even when writing
  // failed (then empty, the code in *error); null and -3 without memory.
  virtual IPmcString* get_text(LONG* error) = 0;
  // 13: sets `out` to the text form; -2 for null.
  virtual LONG write_text(IPmcString* out) = 0;
  // 14: the octets and their count (an identifier: its text); null and -2
  // for a null length pointer.
  virtual const BYTE* get_octets(size_t* length, LONG* error) = 0;
  // 15: as get_text, with the octets.
  virtual IPmcString* get_octets_string(LONG* error) = 0;
  // 16: sets `out` to the octets; -2 for null.
  virtual LONG write_octets(IPmcString* out) = 0;
  // 17: the port of a UDP or IPX address.
  virtual USHORT get_port(LONG* error) = 0;
  // 18, 19: Counter64 halves.
  virtual ULONG get_high(LONG* error) = 0;
  virtual ULONG get_low(LONG* error) = 0;
  // 20: INTEGER only.
  virtual LONG set_integer(LONG value) = 0;
  // 21: as get_unsigned; Counter64 gets high 0; an identifier becomes the
  // one component `value`.
  virtual LONG set_unsigned(ULONG value) = 0;
  // 22: parses the text form.
  virtual LONG set_text(const char* text) = 0;
  // 23: set_text with the string's text; -2 for null.
  virtual LONG set_text_from(IPmcString* text) = 0;
  // 24: copies octets (octet family, identifier text); null bytes empty an
  // octet string. Fixed-size addresses need exactly 4, 16, 6 or 12 bytes
  // (null bytes: -2).
  virtual LONG set_octets(const BYTE* bytes, size_t length) = 0;
  // 25: set_octets with the string's bytes; -2 for null.
  virtual LONG set_octets_from(IPmcString* bytes) = 0;
  // 26: UDP and IPX addresses.
  virtual LONG set_port(USHORT port) = 0;
  // 27, 28: Counter64 halves.
  virtual LONG set_high(ULONG value) = 0;
  virtual LONG set_low(ULONG value) = 0;
  // 29: number of elements: 1 for numbers, the octet count, the number of
  // components of an identifier, 0 for NULL and exceptions.
  virtual size_t get_length() = 0;
  // 30: number of sub-identifiers of the value's index form.
  virtual size_t get_index_length(bool implied) = 0;
  // 31: the octet (or component) at `index`.
  virtual ULONG get_element(size_t index, LONG* error) = 0;
  // 32: appends the value's index form to `oid`.
  virtual LONG append_index(IPmsOid* oid, bool implied) = 0;
  // 33: replaces `oid` by the value's index form.
  virtual LONG assign_index(IPmsOid* oid, bool implied) = 0;
  // 34: reads the value from the leading sub-identifiers of `oid` (count:
  // octets or components to take for an implied octet string or
  // identifier, (size_t)-1 for all); `oid` is not changed.
  virtual LONG set_from_index(IPmsOid* oid, bool implied, size_t count) = 0;

 protected:
  ~IPmsValue() = default;
};

// The private side of every value class: deleting destructor and the
// set-up that runs right after construction.
class IPmsValuePrivate {
 public:
  virtual ~IPmsValuePrivate() = default;
  virtual LONG init() = 0;
};

// The defaults of every slot: not applicable (-5) unless said otherwise.
// Values are made in the thread's small blocks (pms_small_block.h).
class CPmsValueBase : public virtual IPmsValue, public IPmsValuePrivate, public PmsSmallObject {
 public:
  LONG init() override;
  void release() override;
  IPmsValue* clone(LONG* error) override;
  void clear() override;
  IPmsOid* as_oid() override;
  void query_interface(ULONG id, void** out) override;
  bool is_valid() override;
  LONG get_integer(LONG* error) override;
  ULONG get_unsigned(LONG* error) override;
  IPmcString* get_text(LONG* error) override;
  LONG write_text(IPmcString* out) override;
  const BYTE* get_octets(size_t* length, LONG* error) override;
  IPmcString* get_octets_string(LONG* error) override;
  LONG write_octets(IPmcString* out) override;
  USHORT get_port(LONG* error) override;
  ULONG get_high(LONG* error) override;
  ULONG get_low(LONG* error) override;
  LONG set_integer(LONG value) override;
  LONG set_unsigned(ULONG value) override;
  LONG set_text(const char* text) override;
  LONG set_text_from(IPmcString* text) override;
  LONG set_octets(const BYTE* bytes, size_t length) override;
  LONG set_octets_from(IPmcString* bytes) override;
  LONG set_port(USHORT port) override;
  LONG set_high(ULONG value) override;
  LONG set_low(ULONG value) override;
  size_t get_index_length(bool implied) override;
  ULONG get_element(size_t index, LONG* error) override;
  LONG append_index(IPmsOid* oid, bool implied) override;
  LONG assign_index(IPmsOid* oid, bool implied) override;
  LONG set_from_index(IPmsOid* oid, bool implied, size_t count) override;
};

// A new value of type `tag` (after its init). Unknown tag: null and -2; no
// memory: null and -3.
IPmsValue* pms_create_value(ULONG tag, LONG* error);
// pms_create_value, then set_integer: only INTEGER succeeds (others -5).
IPmsValue* pms_create_integer_value(LONG value, ULONG tag, LONG* error);
// pms_create_value, then set_text, then is_valid (false: -2). Null text: -2.
IPmsValue* pms_create_value_from_text(const char* text, ULONG tag, LONG* error);

// Text to number as by the C library's atol: leading blanks, a sign,
// digits; anything else ends the number and nothing is an error (a null or
// empty text is 0). PmsTextToLong saturates at the 32-bit range.
// PmsTextToUnsigned takes -2^31 .. 2^32 - 1 modulo 2^32 (so "-1" is
// 0xFFFFFFFF and "4294967295" too) and saturates beyond.
LONG PmsTextToLong(const char* text);
ULONG PmsTextToUnsigned(const char* text);
