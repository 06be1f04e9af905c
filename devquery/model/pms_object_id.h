// Object identifiers: CPmsObjectId keeps an identifier as its dotted decimal
// text ("1.3.6.1.2.1.1.1.0"; the empty text has no components) and answers
// IPmsValue (type tag 6) and IPmsOid, the operations only an identifier has.
// The two are views of one object; release through either destroys it.
//
// Relations (compare_text, compare) are textual, byte by byte: 1.3.6.1.10
// sorts before 1.3.6.1.9, and 1.3.6.1.2 against 1.3.6.1.20 is "before", not
// "under". Components are read as by atol and are not range-checked.
//
// The codec works on the components as numbers (set_subids, get_subids): an
// identifier set from numbers writes its text only when something asks for
// it, and one set from text reads its numbers once, on the first
// get_subids after the text changed.
//
// The slot order is fixed: jobmon calls these across the library boundary;
// slots are only ever added after the last one.
#pragma once

#include "devquery/model/pms_value.h"

// Relations of an identifier to another one.
constexpr LONG PMS_OID_EQUAL = 0;
constexpr LONG PMS_OID_ANCESTOR = 1;    // the other lies under this identifier
constexpr LONG PMS_OID_DESCENDANT = 2;  // this identifier lies under the other
constexpr LONG PMS_OID_BEFORE = 3;
constexpr LONG PMS_OID_AFTER = 4;

class IPmsOid : public virtual IPmsValue {
 public:
  using IPmsValue::append_index;
  using IPmsValue::assign_index;

  // 0: a new identifier with the same text; null and the code on failure.
  IPmsOid* clone(LONG* error) override = 0;
  // 1: relation of this identifier to `text`; null: -1 with -2.
  virtual LONG compare_text(const char* text, LONG* error) = 0;
  // 2: relation to another identifier; null: -1 with -2.
  virtual LONG compare(IPmsOid* other, LONG* error) = 0;
  // 3: when this equals `text` or lies under it, removes as many leading
  // components as `text` has; else (and for null) -2.
  virtual LONG remove_prefix_text(const char* text) = 0;
  // 4: the same with another identifier.
  virtual LONG remove_prefix(IPmsOid* other) = 0;
  // 5: appends a dot (unless empty) and `text`; null or "" appends nothing.
  virtual LONG append_text(const char* text) = 0;
  // 6: appends a dot (unless empty) and `value` in decimal.
  virtual LONG append_subid(ULONG value) = 0;
  // 7: appends a dot (unless empty) and the other's text; null: -2.
  virtual LONG append_oid(IPmsOid* other) = 0;
  // 8: appends the index form of a value of type `tag` read from `text`.
  virtual LONG append_index_text(const char* text, ULONG tag, bool implied) = 0;
  // 9: appends the index form of `value`; null: -2.
  virtual LONG append_index(IPmsValue* value, bool implied) = 0;
  // 10: a new identifier with the first `count` components, which are
  // removed from this one (all when count is at least the length).
  virtual IPmsOid* pop_oid(size_t count, LONG* error) = 0;
  // 11: the same into `other` (through its set_text); null: -2.
  virtual LONG pop_into(IPmsOid* other, size_t count) = 0;
  // 12: takes off component 0; -1 and the element error when there is none.
  virtual ULONG pop_subid(LONG* error) = 0;
  // 13, 14: the text of the first `count` components, which are removed.
  virtual IPmcString* pop_text(size_t count, LONG* error) = 0;
  virtual LONG pop_text_into(IPmcString* out, size_t count) = 0;
  // 15: a value of type `tag` read from the leading index components, which
  // are removed; null and the code on failure.
  virtual IPmsValue* pop_index(ULONG tag, LONG* error, bool implied, size_t count) = 0;
  // 16: the same into `value`; null: -2.
  virtual LONG pop_index_into(IPmsValue* value, bool implied, size_t count) = 0;
  // 17: removes `count` components from `first` ((size_t)-1: to the end; a
  // range beyond the end stops there); -2 when empty or first is past the end.
  virtual LONG remove(size_t first, size_t count) = 0;
  // 18, 19: as pop_index and pop_index_into, leaving this identifier as it is.
  virtual IPmsValue* peek_index(ULONG tag, LONG* error, bool implied) = 0;
  virtual LONG peek_index_into(IPmsValue* value, bool implied) = 0;
  // 20: this identifier becomes the index form of `value`; null: -2.
  virtual LONG assign_index(IPmsValue* value, bool implied) = 0;
  // 21: this identifier becomes the `count` components at `ids` (count 0:
  // empty; null with a count: -2); -3 without memory (then empty).
  virtual LONG set_subids(const ULONG* ids, size_t count) = 0;
  // 22: the components as numbers, valid until this identifier changes;
  // *count gets their number. A text that is not a valid identifier answers
  // null with -2; a component beyond 32 bits reads as 4294967295. Null count:
  // null with -2; -3 without memory.
  virtual const ULONG* get_subids(size_t* count, LONG* error) = 0;

 protected:
  ~IPmsOid() = default;
};

// A new empty identifier; null and -3 without memory.
IPmsOid* pms_create_empty_oid(LONG* error);
// A new identifier with `text` (null: empty); null and -2 when the text is
// not a valid identifier.
IPmsOid* pms_create_oid(const char* text, LONG* error);

// The identifier class for pms_create_value; null without memory.
CPmsValueBase* pms_new_object_id();
