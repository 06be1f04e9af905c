// The SNMP message model: a PDU (IPmsPdu) with its list of variable
// bindings (IPmsVarBindList of IPmsVarBind), a packet (IPmsSnmpPacket) that
// pairs one PDU with one target (pms_snmp_target.h), and the owning lists
// of PDUs and packets (IPmcPtrList).
//
// Every object has exactly one owner and is destroyed by release(); there is
// no reference counting. Setters take ownership of what they are given when
// they succeed; a setter that fails leaves the argument with the caller and
// the object as it was. clone makes a deep copy owned by the caller, take_*
// hands a member over and leaves it empty, get_* lends it.
//
// Codes: 0 success, -2 bad argument or wrong kind of object, -3 no memory,
// -5 not supported. Status out-parameters may be null. The slot orders are
// fixed: jobmon calls these across the library boundary.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"
#include "devquery/model/pmc_ptr_list.h"
#include "devquery/model/pms_object_id.h"
#include "devquery/model/pms_snmp_target.h"
#include "devquery/model/pms_value.h"

// PDU types.
constexpr LONG PMS_PDU_NONE = -1;
constexpr LONG PMS_PDU_GET = 0;
constexpr LONG PMS_PDU_GET_NEXT = 1;
constexpr LONG PMS_PDU_RESPONSE = 2;
constexpr LONG PMS_PDU_SET = 3;
constexpr LONG PMS_PDU_TRAP = 4;
constexpr LONG PMS_PDU_GET_BULK = 5;
constexpr LONG PMS_PDU_INFORM = 6;
constexpr LONG PMS_PDU_REPORT = 8;

// The binding status of the bindings an error status does not name.
constexpr LONG PMS_BINDING_NOT_NAMED = 100;

class IPmsVarBind {
 public:
  // 0.
  virtual void release() = 0;
  // 1: a deep copy; null and the code on failure.
  virtual IPmsVarBind* clone(LONG* status) = 0;
  // 2: values equal, OIDs equal (two absent ones count as equal, as do two
  // absent values) and binding statuses equal; false for null.
  virtual bool matches(IPmsVarBind* other) = 0;
  // 3: releases the old OID and value and owns the new ones; a null value
  // becomes a NULL value (-3 when that cannot be made: nothing changes).
  virtual LONG set(IPmsOid* oid, IPmsValue* value) = 0;
  // 4: the same as set.
  virtual LONG assign(IPmsOid* oid, IPmsValue* value) = 0;
  // 5: hands out the OID and the value (each released instead when its out
  // pointer is null) and leaves both empty.
  virtual void detach(IPmsOid** oid, IPmsValue** value) = 0;
  // 6, 7: release the old one and own the new one (null allowed).
  virtual LONG set_oid(IPmsOid* oid) = 0;
  virtual LONG set_value(IPmsValue* value) = 0;
  // 8, 9: lent.
  virtual IPmsOid* get_oid() = 0;
  virtual IPmsValue* get_value() = 0;
  // 10, 11: 0 for a good binding.
  virtual LONG get_status() = 0;
  virtual LONG set_status(LONG status) = 0;

 protected:
  // 12.
  virtual ~IPmsVarBind() = default;
};

class IPmsVarBindList {
 public:
  // 0.
  virtual void release() = 0;
  // 1: a deep copy (an empty list when there are no bindings).
  virtual IPmsVarBindList* clone(LONG* status) = 0;
  // 2: same count and each binding matches the one at the same index.
  virtual bool matches(IPmsVarBindList* other) = 0;
  // 3.
  virtual size_t get_count() = 0;
  // 4: a new binding (set(oid, value)) at the end; -2 for a null OID, -3.
  virtual LONG add(IPmsOid* oid, IPmsValue* value) = 0;
  // 5: -2 for null.
  virtual LONG append(IPmsVarBind* binding) = 0;
  // 6, 7: the same at the front.
  virtual LONG add_front(IPmsOid* oid, IPmsValue* value) = 0;
  virtual LONG insert_front(IPmsVarBind* binding) = 0;
  // 8: removes binding `index` (0-based) and hands it out, or releases it
  // when `out` is null; -2 past the end.
  virtual LONG remove_at(size_t index, IPmsVarBind** out) = 0;
  // 9: removes the first binding and hands out its OID and value (each
  // released when its out pointer is null). An empty list hands out null.
  virtual void pop_front(IPmsOid** oid, IPmsValue** value) = 0;
  // 10: removes and returns the first binding; null when empty.
  virtual IPmsVarBind* pop_front_object() = 0;
  // 11: lent; null past the end.
  virtual IPmsVarBind* get_at(size_t index) = 0;
  // 12: a new list of clones of at most `count` bindings from `start`; -2
  // when start is not below the count.
  virtual IPmsVarBindList* copy_range(size_t start, size_t count, LONG* status) = 0;
  // 13: moves the first min(count, size) bindings, in order, into a new list.
  virtual IPmsVarBindList* split_front(size_t count, LONG* status) = 0;
  // 14: binding i (1-based) gets `status` when i equals `index`, every other
  // binding 100.
  virtual void mark_error(LONG status, int64_t index) = 0;
  // 15: every binding gets `status`.
  virtual void mark_all(LONG status) = 0;

 protected:
  // 16.
  virtual ~IPmsVarBindList() = default;

 public:
  // 17: room for `count` bindings without growing again (nothing when the
  // list holds as many); -3 without memory (the list stays as it was).
  virtual LONG reserve(size_t count) = 0;
};

class IPmsPdu {
 public:
  // 0: destroys the PDU and what it owns.
  virtual void release() = 0;
  // 1: releases the list, time stamp and enterprise; type -1, error status
  // -1, error index 0; the request id stays.
  virtual void clear() = 0;
  // 2: a new PDU with this header (as assign_header) and a cloned list.
  virtual IPmsPdu* clone(LONG* status) = 0;
  // 3: assign_header, then the own list becomes a clone of the other's
  // (none when it has none); -2 for null.
  virtual LONG copy_from(IPmsPdu* other) = 0;
  // 4: type, request id, error status and index; the time stamp and the
  // enterprise become clones of the other's where it has them. -2 for null.
  virtual LONG assign_header(IPmsPdu* other) = 0;
  // 5: types equal and not -1; for traps equal time stamps and
  // enterprises, else equal request ids, error indexes and error statuses;
  // and both lists absent or the own list matches the other's.
  virtual bool matches(IPmsPdu* other) = 0;
  // 6, 7.
  virtual LONG get_type() = 0;
  virtual LONG set_type(LONG type) = 0;
  // 8: lent, may be null.
  virtual IPmsVarBindList* get_var_bind_list() = 0;
  // 9: releases the old list and owns the new one (null allowed).
  virtual LONG set_var_bind_list(IPmsVarBindList* list) = 0;
  // 10.
  virtual IPmsVarBindList* take_var_bind_list() = 0;
  // 11-14: the list's add, append, add_front and insert_front, the list
  // made first when there is none (-3 when that fails).
  virtual LONG add_var_bind(IPmsOid* oid, IPmsValue* value) = 0;
  virtual LONG append_var_bind(IPmsVarBind* binding) = 0;
  virtual LONG add_var_bind_front(IPmsOid* oid, IPmsValue* value) = 0;
  virtual LONG insert_var_bind_front(IPmsVarBind* binding) = 0;
  // 15, 16: the list's pop_front and pop_front_object; without a list
  // nothing is handed out.
  virtual void pop_var_bind(IPmsOid** oid, IPmsValue** value) = 0;
  virtual IPmsVarBind* pop_var_bind_object() = 0;
  // 17-22.
  virtual LONG get_request_id() = 0;
  virtual LONG get_error_status() = 0;
  virtual int64_t get_error_index() = 0;
  virtual LONG set_request_id(LONG id) = 0;
  virtual LONG set_error_status(LONG status) = 0;
  virtual LONG set_error_index(int64_t index) = 0;
  // 23, 24: lent.
  virtual IPmsValue* get_time_stamp() = 0;
  virtual IPmsOid* get_enterprise() = 0;
  // 25, 26.
  virtual IPmsValue* take_time_stamp() = 0;
  virtual IPmsOid* take_enterprise() = 0;
  // 27: -2 unless the value is a TimeTicks; the old one is released.
  virtual LONG set_time_stamp(IPmsValue* value) = 0;
  // 28: -2 unless the value is an OID; the PDU keeps its IPmsOid view.
  virtual LONG set_enterprise(IPmsValue* value) = 0;

 protected:
  // 29.
  virtual ~IPmsPdu() = default;
};

class IPmsSnmpPacket {
 public:
  // 0.
  virtual void release() = 0;
  // 1: clones target and PDU (either may be absent).
  virtual IPmsSnmpPacket* clone(LONG* status) = 0;
  // 2: PDUs match and targets match; absent equals absent.
  virtual bool matches(IPmsSnmpPacket* other) = 0;
  // 3, 4: release the old one and own the new one (null allowed).
  virtual LONG set_target(IPmsSnmpTarget* target) = 0;
  virtual LONG set_pdu(IPmsPdu* pdu) = 0;
  // 5, 6.
  virtual IPmsSnmpTarget* take_target() = 0;
  virtual IPmsPdu* take_pdu() = 0;
  // 7, 8: lent.
  virtual IPmsSnmpTarget* get_target() = 0;
  virtual IPmsPdu* get_pdu() = 0;

 protected:
  // 9.
  virtual ~IPmsSnmpPacket() = default;
};

// What IPmsSnmpPacket::matches answers for a packet of `pdu` and `target`.
bool PmsPacketMatches(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacket* other);

using IPmsSnmpPacketList = IPmcPtrList<IPmsSnmpPacket>;

// Factories: the new object, or null with -3 when memory runs out.
IPmsPdu* pms_create_pdu(LONG* status);  // type -1, error status 0, no list
IPmsVarBindList* pms_create_var_bind_list(LONG* status);
IPmsVarBind* pms_create_var_bind(LONG* status);  // no OID, no value
IPmsSnmpPacket* pms_create_snmp_packet(LONG* status);
IPmsSnmpPacketList* pms_create_snmp_packet_list(LONG* status);

// Exported: a new empty owning list of PDUs for jobmon.
extern "C" KP_API IPmcPtrList<IPmsPdu>* pms_create_pdu_list(LONG* status);
