/*
 * Implements the SNMP value types behind IPmsValue: numbers, null, the exception markers, and the
 * octet family with its address types. pms_create_value picks a class by tag, runs init() and
 * hands out an object that lives until release(). CPmsValueBase answers the optional slots with
 * PMC_E_NOT_APPLICABLE, so a class overrides only what its type supports. Copying and comparing
 * check get_type() first and then read the other value through its virtual getters. The octet
 * types share one buffer, and FixedSize() decides whether its length may change. The index methods
 * turn a value into sub-identifiers of an OID and back.
 */
#include "devquery/model/pms_value.h"

#include <cctype>
#include <initializer_list>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "devquery/model/pms_object_id.h"
#include "devquery/pmc_status.h"

namespace {

// The largest size_t. It means "no width limit" in ScanHex and "take all that is there" as the
// count of set_from_index, and half of it bounds the block size in NewBlock.
constexpr size_t kAll = static_cast<size_t>(-1);

// The pieces of the scanf conversions that the text forms use. A number
// skips leading blanks and takes a sign; literal characters must match.
bool ScanDecimal(const char*& p, int64_t& out) {
  // Work on a copy of the position, so that p moves only when a number was read. A caller sees p
  // unchanged after a failure.
  const char* s = p;
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  // A sign alone is not a number; at least one digit must follow it directly.
  if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  int64_t v = 0;
  // Long digit runs pin v at INT64_MAX / 10 instead of overflowing. That is still far above 255
  // and 65535, so the callers' range checks refuse such a number. The limit also leaves room for
  // the last multiplication and keeps -v representable.
  for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) v = v > INT64_MAX / 10 - 1 ? INT64_MAX / 10 : v * 10 + (*s - '0');
  out = negative ? -v : v;
  p = s;
  return true;
}

// The digit's value 0 to 15, or -1 for any other character including the NUL, which is what stops
// the loops in ScanHex at the end of the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%x", or "%<width>x" when width is not 0; a "0x" prefix is taken when a
// digit follows it within the width. Saturates; a sign negates modulo 2^64.
bool ScanHex(const char*& p, size_t width, uint64_t& out) {
  const char* s = p;
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  // Counts the characters that may still be taken. Blanks skipped above are not charged to the
  // width, but a sign and a "0x" prefix are.
  size_t left = width ? width : kAll;
  bool negative = false;
  if (*s == '-' || *s == '+') {
    negative = *s == '-';
    ++s;
    --left;
  }
  // Three characters are needed for a prefix and a digit, so with width 2 the prefix is never
  // taken: "0x" then reads as the number 0 and stops at the x.
  if (left >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && HexDigit(s[2]) >= 0) {
    s += 2;
    left -= 2;
  }
  if (left == 0 || HexDigit(*s) < 0) return false;
  uint64_t v = 0;
  // If the top four bits are already in use, another shift would lose them, so v becomes
  // UINT64_MAX and stays there for the remaining digits.
  for (; left > 0 && HexDigit(*s) >= 0; ++s, --left) v = v > (UINT64_MAX >> 4) ? UINT64_MAX : (v << 4) | HexDigit(*s);
  // A negative number becomes a huge one: "-1" gives UINT64_MAX. Callers with an upper limit
  // refuse it by that limit alone, without a separate sign check.
  out = negative ? 0 - v : v;
  p = s;
  return true;
}

// Takes exactly one literal character. Unlike the number scanners it skips no blanks, so "1.
// 2.3.4" passes as a dotted address and "1 .2.3.4" does not.
bool Match(const char*& p, char c) {
  if (*p != c) return false;
  ++p;
  return true;
}

// Takes the wide type on purpose: the check must come before the cast to BYTE, which would turn
// 256 into 0.
bool IsByte(int64_t v) { return v >= 0 && v <= 255; }

// Clamps a 64-bit number to 32 bits unevenly. 5000000000 gives 4294967295; values from INT32_MIN
// to -1 wrap, so -1 also gives 4294967295; anything below INT32_MIN gives 0x80000000.
ULONG ToUnsigned(int64_t v) {
  if (v > static_cast<int64_t>(UINT32_MAX)) return UINT32_MAX;
  if (v < INT32_MIN) return 0x80000000u;
  return static_cast<ULONG>(v);
}

// ---------------------------------------------------------------- numbers

class CPmsInteger final : public CPmsValueBase {
 public:
  // Double dispatch: the value calls the visitor slot of its own type, so a visitor gets the
  // concrete kind without asking for the tag.
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_integer(this) : PMC_E_ARGUMENT; }
  // The tag is compared before the typed getter is used. The base getter would answer -1 for a
  // foreign type, and that is also a legal integer.
  LONG copy_from(IPmsValue* other) override {
    if (!other || other->get_type() != get_type()) return PMC_E_ARGUMENT;
    value_ = other->get_integer(nullptr);
    return PMC_OK;
  }
  void clear() override { value_ = 0; }
  ULONG get_type() override { return PMS_INTEGER; }
  bool equals(IPmsValue* other) override {
    return other && other->get_type() == get_type() && other->get_integer(nullptr) == value_;
  }
  // Each class checks its own id and passes the rest up to its parent; a null out falls through to
  // the base, which returns without writing. The pointer is lent and adds no ownership. It must be
  // cast back to the type named in the static_cast.
  void query_interface(ULONG id, void** out) override {
    if (out && id == PmsTypeIid(PMS_INTEGER)) {
      *out = static_cast<CPmsInteger*>(this);
      return;
    }
    CPmsValueBase::query_interface(id, out);
  }
  LONG get_integer(LONG* error) override {
    PmcReport(error, PMC_OK);
    return value_;
  }
  LONG write_text(IPmcString* out) override {
    if (!out) return PMC_E_ARGUMENT;
    // The longest text is "-2147483648", 11 characters and the NUL, so 16 bytes never truncate.
    char text[16];
    std::snprintf(text, sizeof text, "%" PRId32, value_);
    return out->set_text(text);
  }
  LONG set_integer(LONG value) override {
    value_ = value;
    return PMC_OK;
  }
  LONG set_text(const char* text) override {
    if (!text) return PMC_E_ARGUMENT;
    value_ = PmsTextToLong(text);
    return PMC_OK;
  }
  size_t get_length() override { return 1; }
  size_t get_index_length(bool) override { return 1; }
  // A negative value travels as its unsigned 32-bit pattern: -1 is appended as 4294967295, and
  // set_from_index casts it back to -1.
  LONG append_index(IPmsOid* oid, bool) override {
    return oid ? oid->append_subid(static_cast<ULONG>(value_)) : PMC_E_ARGUMENT;
  }
  LONG assign_index(IPmsOid* oid, bool) override {
    return oid ? oid->set_unsigned(static_cast<ULONG>(value_)) : PMC_E_ARGUMENT;
  }
  // An integer index is one sub-identifier, so neither the implied flag nor the count matters. The
  // old value stays when the element cannot be read.
  LONG set_from_index(IPmsOid* oid, bool, size_t) override {
    if (!oid) return PMC_E_ARGUMENT;
    LONG e = PMC_OK;
    const ULONG v = oid->get_element(0, &e);
    if (e != PMC_OK) return e;
    value_ = static_cast<LONG>(v);
    return PMC_OK;
  }

 private:
  LONG value_ = 0;
};

// Gauge32, and with another tag Counter32 and TimeTicks.
class CPmsGauge32 : public CPmsValueBase {
 public:
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_gauge32(this) : PMC_E_ARGUMENT; }
  // get_type() is virtual here, so the check follows the derived class: a Counter32 does not copy
  // from a Gauge32, although both run this code.
  LONG copy_from(IPmsValue* other) override {
    if (!other || other->get_type() != get_type()) return PMC_E_ARGUMENT;
    value_ = other->get_unsigned(nullptr);
    return PMC_OK;
  }
  void clear() override { value_ = 0; }
  ULONG get_type() override { return PMS_GAUGE32; }
  bool equals(IPmsValue* other) override {
    return other && other->get_type() == get_type() && other->get_unsigned(nullptr) == value_;
  }
  void query_interface(ULONG id, void** out) override {
    if (out && id == PmsTypeIid(PMS_GAUGE32)) {
      *out = static_cast<CPmsGauge32*>(this);
      return;
    }
    CPmsValueBase::query_interface(id, out);
  }
  // Derived counters and ticks keep their number in this class and change only the tag, the
  // visitor slot and the interface id.
  ULONG get_unsigned(LONG* error) override {
    PmcReport(error, PMC_OK);
    return value_;
  }
  LONG write_text(IPmcString* out) override {
    if (!out) return PMC_E_ARGUMENT;
    char text[16];
    std::snprintf(text, sizeof text, "%" PRIu32, value_);
    return out->set_text(text);
  }
  LONG set_unsigned(ULONG value) override {
    value_ = value;
    return PMC_OK;
  }
  LONG set_text(const char* text) override {
    if (!text) return PMC_E_ARGUMENT;
    value_ = PmsTextToUnsigned(text);
    return PMC_OK;
  }
  size_t get_length() override { return 1; }
  size_t get_index_length(bool) override { return 1; }
  LONG append_index(IPmsOid* oid, bool) override { return oid ? oid->append_subid(value_) : PMC_E_ARGUMENT; }
  LONG assign_index(IPmsOid* oid, bool) override { return oid ? oid->set_unsigned(value_) : PMC_E_ARGUMENT; }
  LONG set_from_index(IPmsOid* oid, bool, size_t) override {
    if (!oid) return PMC_E_ARGUMENT;
    LONG e = PMC_OK;
    const ULONG v = oid->get_element(0, &e);
    if (e != PMC_OK) return e;
    value_ = v;
    return PMC_OK;
  }

 private:
  ULONG value_ = 0;
};

// Because unknown ids go on to CPmsGauge32, a counter also answers the Gauge32 id, with a pointer
// to its base part. get_type() still tells the two apart.
class CPmsCounter32 final : public CPmsGauge32 {
 public:
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_counter32(this) : PMC_E_ARGUMENT; }
  ULONG get_type() override { return PMS_COUNTER32; }
  void query_interface(ULONG id, void** out) override {
    if (out && id == PmsTypeIid(PMS_COUNTER32)) {
      *out = static_cast<CPmsCounter32*>(this);
      return;
    }
    CPmsGauge32::query_interface(id, out);
  }
};

// Holds the raw tick count and inherits the plain decimal text form, so write_text shows the
// number and no days or hours.
class CPmsTimeTicks final : public CPmsGauge32 {
 public:
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_time_ticks(this) : PMC_E_ARGUMENT; }
  ULONG get_type() override { return PMS_TIME_TICKS; }
  void query_interface(ULONG id, void** out) override {
    if (out && id == PmsTypeIid(PMS_TIME_TICKS)) {
      *out = static_cast<CPmsTimeTicks*>(this);
      return;
    }
    CPmsGauge32::query_interface(id, out);
  }
};

// Keeps the number as two 32-bit halves that can be set separately. set_high and set_low each
// leave the other half alone, so a full update through them takes both calls.
class CPmsCounter64 final : public CPmsValueBase {
 public:
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_counter64(this) : PMC_E_ARGUMENT; }
  LONG copy_from(IPmsValue* other) override {
    if (!other || other->get_type() != get_type()) return PMC_E_ARGUMENT;
    high_ = other->get_high(nullptr);
    low_ = other->get_low(nullptr);
    return PMC_OK;
  }
  void clear() override { high_ = low_ = 0; }
  ULONG get_type() override { return PMS_COUNTER64; }
  bool equals(IPmsValue* other) override {
    return other && other->get_type() == get_type() && other->get_high(nullptr) == high_ &&
           other->get_low(nullptr) == low_;
  }
  void query_interface(ULONG id, void** out) override {
    if (out && id == PmsTypeIid(PMS_COUNTER64)) {
      *out = static_cast<CPmsCounter64*>(this);
      return;
    }
    CPmsValueBase::query_interface(id, out);
  }
  // Gives the low half only, without an error when the high half is not 0. Callers that need the
  // whole number must read get_high and get_low.
  ULONG get_unsigned(LONG* error) override { return get_low(error); }
  ULONG get_high(LONG* error) override {
    PmcReport(error, PMC_OK);
    return high_;
  }
  ULONG get_low(LONG* error) override {
    PmcReport(error, PMC_OK);
    return low_;
  }
  LONG write_text(IPmcString* out) override {
    if (!out) return PMC_E_ARGUMENT;
    // 2^64 - 1 has 20 digits, which with the NUL fits in 24 bytes.
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, (static_cast<uint64_t>(high_) << 32) | low_);
    return out->set_text(text);
  }
  LONG set_unsigned(ULONG value) override {
    high_ = 0;
    low_ = value;
    return PMC_OK;
  }
  // Digits only, accumulated decimally; the value keeps the digits read
  // before a bad character. A number beyond 2^64 - 1 is refused as well.
  LONG set_text(const char* text) override {
    if (!text) return PMC_E_ARGUMENT;
    uint64_t v = 0;
    LONG rc = PMC_OK;
    for (const char* p = text; *p; ++p) {
      // The subtraction is stored as unsigned, so characters below '0' wrap to large numbers and
      // the single test "digit > 9" catches them as well as letters. Signs and blanks are refused
      // this way too.
      const unsigned digit = static_cast<unsigned char>(*p) - '0';
      // Tests for overflow before multiplying. With v = 1844674407370955161 the digit 5 is still
      // accepted and gives 2^64 - 1, while 6 lowers the limit to ...160 and is refused.
      if (digit > 9 || v > (UINT64_MAX - digit) / 10) {
        rc = PMC_E_ARGUMENT;
        break;
      }
      v = v * 10 + digit;
    }
    // Stored on failure too: "12x" leaves 12 and returns PMC_E_ARGUMENT, so the return code must
    // be checked. An empty text stores 0 and succeeds.
    high_ = static_cast<ULONG>(v >> 32);
    low_ = static_cast<ULONG>(v);
    return rc;
  }
  LONG set_high(ULONG value) override {
    high_ = value;
    return PMC_OK;
  }
  LONG set_low(ULONG value) override {
    low_ = value;
    return PMC_OK;
  }
  size_t get_length() override { return 1; }
  size_t get_index_length(bool) override { return 1; }  // although it has no index form

 private:
  ULONG high_ = 0;
  ULONG low_ = 0;
};

// Carries no data, so equal types mean equal values, and copying only confirms that the other side
// is a null as well.
class CPmsNull final : public CPmsValueBase {
 public:
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_null(this) : PMC_E_ARGUMENT; }
  LONG copy_from(IPmsValue* other) override {
    return other && other->get_type() == get_type() ? PMC_OK : PMC_E_ARGUMENT;
  }
  ULONG get_type() override { return PMS_NULL; }
  bool equals(IPmsValue* other) override { return other && other->get_type() == get_type(); }
  void query_interface(ULONG id, void** out) override {
    if (out && id == PmsTypeIid(PMS_NULL)) {
      *out = static_cast<CPmsNull*>(this);
      return;
    }
    CPmsValueBase::query_interface(id, out);
  }
  size_t get_length() override { return 0; }
};

// noSuchObject, noSuchInstance and endOfMibView.
class CPmsException final : public CPmsValueBase {
 public:
  // The tag is the whole state. One class serves three tags, which is why pms_create_value has to
  // pass it in.
  explicit CPmsException(ULONG tag) : tag_(tag) {}
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_exception(this) : PMC_E_ARGUMENT; }
  LONG copy_from(IPmsValue* other) override {
    if (!other || other->get_type() != get_type()) return PMC_E_ARGUMENT;
    tag_ = other->get_type();
    return PMC_OK;
  }
  ULONG get_type() override { return tag_; }
  bool equals(IPmsValue* other) override { return other && other->get_type() == get_type(); }
  void query_interface(ULONG id, void** out) override {
    // The three tags share this one id instead of an id per tag; a caller that needs to know which
    // marker it has must ask get_type().
    if (out && id == PMS_IID_EXCEPTION) {
      *out = static_cast<CPmsException*>(this);
      return;
    }
    CPmsValueBase::query_interface(id, out);
  }
  size_t get_length() override { return 0; }

 private:
  ULONG tag_;
};

// ---------------------------------------------------------- octet family

// OCTET STRING; the base of Opaque and of the fixed-size addresses, whose
// FixedSize() is not 0. Up to 40 bytes live inside the value; beyond, the
// buffer grows in steps of 128 bytes.
class CPmsOctetString : public CPmsValueBase {
 public:
  CPmsOctetString() = default;
  // No copying: data_ may point into this object's own inline_ or to a block that the destructor
  // frees, so a member-wise copy would point into, or free, another object's storage. Contents are
  // passed on with copy_from.
  CPmsOctetString(const CPmsOctetString&) = delete;
  CPmsOctetString& operator=(const CPmsOctetString&) = delete;
  ~CPmsOctetString() override { FreeBlock(); }

  // Kept out of the constructor because FixedSize() is virtual and would give 0 there. The
  // fixed-size types need this call before any use: their accessors index data_ without a check,
  // and it is null until the room is reserved.
  LONG init() override {
    const size_t n = FixedSize();
    if (n == 0) return PMC_OK;
    if (!Reserve(n)) return PMC_E_MEMORY;
    std::memset(data_, 0, n);
    length_ = n;
    return PMC_OK;
  }
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_octet_string(this) : PMC_E_ARGUMENT; }
  LONG copy_from(IPmsValue* other) override {
    if (!other || other->get_type() != get_type()) return PMC_E_ARGUMENT;
    if (other == static_cast<IPmsValue*>(this)) return PMC_OK;
    size_t n = 0;
    const BYTE* bytes = other->get_octets(&n, nullptr);
    // Both sides have the same tag, so for a fixed-size type n equals the present length and Store
    // cannot change it.
    return Store(bytes, n) ? PMC_OK : PMC_E_MEMORY;
  }
  void clear() override {
    // A variable string becomes empty but keeps its buffer for reuse. A fixed-size address must
    // keep its length, so its octets are set to zero instead.
    if (FixedSize() == 0) {
      length_ = 0;
    } else {
      std::memset(data_, 0, length_);
    }
  }
  ULONG get_type() override { return PMS_OCTET_STRING; }
  bool equals(IPmsValue* other) override {
    if (!other || other->get_type() != get_type()) return false;
    size_t n = 0;
    const BYTE* bytes = other->get_octets(&n, nullptr);
    // The n == 0 test keeps memcmp away from the null data_ of a string that never held anything.
    return n == length_ && (n == 0 || std::memcmp(bytes, data_, n) == 0);
  }
  void query_interface(ULONG id, void** out) override {
    if (out && id == PmsTypeIid(PMS_OCTET_STRING)) {
      *out = static_cast<CPmsOctetString*>(this);
      return;
    }
    CPmsValueBase::query_interface(id, out);
  }
  LONG write_text(IPmcString* out) override {
    if (!out) return PMC_E_ARGUMENT;
    // Passes the length along, so octets after an embedded zero byte are kept. The bytes are not
    // checked for being printable.
    return out->set(reinterpret_cast<const char*>(data_), length_);
  }
  // The returned pointer is the value's own buffer. It is lent, may be null while the length is 0,
  // and can become stale as soon as the value grows or is released.
  const BYTE* get_octets(size_t* length, LONG* error) override {
    if (!length) return PmcReport(error, PMC_E_ARGUMENT), nullptr;
    *length = length_;
    PmcReport(error, PMC_OK);
    return data_;
  }
  // The text's bytes without the NUL; null empties.
  LONG set_text(const char* text) override {
    if (!text) {
      length_ = 0;
      return PMC_OK;
    }
    return Store(reinterpret_cast<const BYTE*>(text), std::strlen(text)) ? PMC_OK : PMC_E_MEMORY;
  }
  // For a fixed-size type a refused call leaves the old octets in place, unlike the set_text of
  // the address classes, which clears first.
  LONG set_octets(const BYTE* bytes, size_t length) override {
    if (const size_t fixed = FixedSize(); fixed != 0) {
      // A fixed-size address keeps its octet count, so no null bytes either.
      if (length != fixed || !bytes) return PMC_E_ARGUMENT;
      std::memcpy(data_, bytes, fixed);
      return PMC_OK;
    }
    if (!bytes) {
      length_ = 0;
      return PMC_OK;
    }
    return Store(bytes, length) ? PMC_OK : PMC_E_MEMORY;
  }
  size_t get_length() override { return length_; }
  // One sub-identifier for each octet, plus one for the length in front unless it is implied:
  // "abc" takes 4, or 3 when implied.
  size_t get_index_length(bool implied) override { return length_ + (implied ? 0 : 1); }
  ULONG get_element(size_t index, LONG* error) override {
    // The error result 0xFFFFFFFF lies outside the octet range, so it cannot be mistaken for an
    // element.
    if (index >= length_) return PmcReport(error, PMC_E_ARGUMENT), 0xFFFFFFFFu;
    PmcReport(error, PMC_OK);
    return data_[index];
  }
  LONG append_index(IPmsOid* oid, bool implied) override {
    if (!oid) return PMC_E_ARGUMENT;
    return AppendOctets(oid, implied ? nullptr : &length_);
  }
  LONG assign_index(IPmsOid* oid, bool implied) override {
    if (!oid) return PMC_E_ARGUMENT;
    // Empties the OID first and then appends through the virtual append_index, so the UDP and IPX
    // addresses get their leading kind here without overriding this method.
    oid->clear();
    return append_index(oid, implied);
  }
  LONG set_from_index(IPmsOid* oid, bool implied, size_t count) override {
    if (!oid) return PMC_E_ARGUMENT;
    clear();
    const size_t fixed = FixedSize();
    size_t first = 0;
    size_t n;
    if (!implied) {
      LONG e = PMC_OK;
      n = oid->get_element(0, &e);
      if (e != PMC_OK) return e;
      // A fixed-size address accepts only its own octet count as the length. For a string, a
      // length greater than the whole OID is refused before any octet is read.
      if (fixed ? n != fixed : n > oid->get_length()) return PMC_E_INDEX_TYPE;
      first = 1;
    } else if (fixed) {
      n = fixed;
    } else {
      const size_t total = oid->get_length();
      // kAll takes the whole OID; a count that is too large is cut to what exists. The count has
      // no effect when the length is written out or the type is fixed.
      n = count == kAll || count > total ? total : count;
    }
    return ReadOctets(oid, first, n);
  }

 protected:
  // 0 means a variable length. A derived class that returns another number promises that length_
  // equals it from init() on; clear(), set_octets() and ReadOctets() rely on that.
  virtual size_t FixedSize() const { return 0; }
  BYTE* data() { return data_; }

  // Appends `*header` (when given) and then every octet as sub-identifiers.
  LONG AppendOctets(IPmsOid* oid, const size_t* header) {
    if (header) {
      if (LONG rc = oid->append_subid(static_cast<ULONG>(*header)); rc != PMC_OK) return rc;
    }
    for (size_t i = 0; i < length_; ++i)
      if (LONG rc = oid->append_subid(data_[i]); rc != PMC_OK) return rc;
    return PMC_OK;
  }

  // The index form of the transport addresses: kind, (not implied) size,
  // then the octets.
  LONG ReadKindIndex(IPmsOid* oid, bool implied, ULONG kind, ULONG size) {
    if (!oid) return PMC_E_ARGUMENT;
    clear();
    size_t first = 0;
    for (ULONG expected : {kind, size}) {
      // At first == 1 the kind has been checked. Leaving here skips the size, and first then
      // already names the first octet.
      if (first == 1 && implied) break;
      LONG e = PMC_OK;
      const ULONG v = oid->get_element(first++, &e);
      if (e != PMC_OK) return e;
      if (v != expected) return PMC_E_INDEX_TYPE;
    }
    return ReadOctets(oid, first, size);
  }

  // Reads n octets from sub-identifiers first, first + 1, ...
  LONG ReadOctets(IPmsOid* oid, size_t first, size_t n) {
    // A fixed-size value is overwritten in place, so n must not exceed FixedSize(); the callers
    // pass exactly that. A string is appended to, which is why they clear it beforehand.
    const size_t fixed = FixedSize();
    for (size_t i = 0; i < n; ++i) {
      LONG e = PMC_OK;
      const ULONG v = oid->get_element(first + i, &e);
      if (e != PMC_OK) return e;
      // A sub-identifier has 32 bits and an octet 8. Larger numbers are refused, since the cast
      // would silently drop their upper bits.
      if (v > 255) return PMC_E_INDEX_TYPE;
      if (fixed) {
        // length_ is left alone, because it already equals the fixed size.
        data_[i] = static_cast<BYTE>(v);
      } else if (!Reserve(length_ + 1)) {
        return PMC_E_MEMORY;
      } else {
        data_[length_++] = static_cast<BYTE>(v);
      }
    }
    return PMC_OK;
  }

 private:
  // Storage for n bytes: the bytes inside the value while none is in use
  // and n fits them, else a block of (n / 128 + 1) * 128 bytes; null
  // without memory.
  BYTE* NewBlock(size_t n, size_t& capacity) {
    // The inline bytes are given out only while data_ is null. Otherwise they may hold the old
    // contents, which the callers still have to read. A value that has moved to a block does not
    // come back to them.
    if (!data_ && n <= kInlineBytes) {
      capacity = kInlineBytes;
      return inline_;
    }
    // Keeps the rounding below from wrapping around to a tiny block for a huge n.
    if (n > kAll / 2) return nullptr;
    // Rounds to a multiple of 128 that is always larger than n: 41 gives 128, and 128 gives 256.
    capacity = (n / 128 + 1) * 128;
    return static_cast<BYTE*>(std::malloc(capacity));
  }
  void FreeBlock() {
    // inline_ is part of the object and must not reach free(); a null data_ may. data_ still holds
    // the old address afterwards, so a caller other than the destructor must assign it at once.
    if (data_ != inline_) std::free(data_);
  }

  // Makes room for n bytes when the capacity is smaller. The old bytes
  // stay when no block can be had.
  bool Reserve(size_t n) {
    // The capacity never shrinks. Appending one octet at a time, as ReadOctets does, therefore
    // allocates only when a step of 128 is used up.
    if (n <= capacity_) return true;
    size_t capacity = 0;
    BYTE* block = NewBlock(n, capacity);
    if (!block) return false;
    // The test avoids a memcpy from the null data_ of a fresh value.
    if (length_) std::memcpy(block, data_, length_);
    FreeBlock();
    data_ = block;
    capacity_ = capacity;
    return true;
  }
  // Replaces the contents. All the old state stays when there is no memory, since nothing is
  // changed until the new block is filled.
  bool Store(const BYTE* bytes, size_t n) {
    if (n > capacity_) {
      // A new block, filled before the old one goes: `bytes` may lie in it.
      size_t capacity = 0;
      BYTE* block = NewBlock(n, capacity);
      if (!block) return false;
      std::memcpy(block, bytes, n);
      FreeBlock();
      data_ = block;
      capacity_ = capacity;
    } else if (n) {
      // memmove, because the source may be a part of this same buffer. The enclosing test on n
      // also lets a null pointer with length 0 pass.
      std::memmove(data_, bytes, n);
    }
    length_ = n;
    return true;
  }

  // Short strings (most replies) and the fixed-size addresses need no block.
  static constexpr size_t kInlineBytes = 40;

  // Null until the first bytes are stored, then either inline_ or a malloc block of capacity_
  // bytes. Only the first length_ bytes are meaningful; the rest, including a fresh inline_, is
  // not initialised.
  BYTE* data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
  BYTE inline_[kInlineBytes];
};

// Differs from an octet string in tag and interface id. accept() is inherited, so a visitor meets
// it in visit_octet_string and must ask get_type() to tell them apart; copy_from and equals do not
// mix the two.
class CPmsOpaque final : public CPmsOctetString {
 public:
  ULONG get_type() override { return PMS_OPAQUE; }
  void query_interface(ULONG id, void** out) override {
    if (out && id == PmsTypeIid(PMS_OPAQUE)) {
      *out = static_cast<CPmsOpaque*>(this);
      return;
    }
    CPmsOctetString::query_interface(id, out);
  }
};

// IpAddress: 4 octets, network order; the base of the UDP address.
class CPmsIpAddress : public CPmsOctetString {
 public:
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_ip_address(this) : PMC_E_ARGUMENT; }
  ULONG get_type() override { return PMS_IP_ADDRESS; }
  void query_interface(ULONG id, void** out) override {
    if (out && id == PmsTypeIid(PMS_IP_ADDRESS)) {
      *out = static_cast<CPmsIpAddress*>(this);
      return;
    }
    CPmsOctetString::query_interface(id, out);
  }
  ULONG get_unsigned(LONG* error) override {
    PmcReport(error, PMC_OK);
    const BYTE* d = data();
    return (ULONG{d[0]} << 24) | (ULONG{d[1]} << 16) | (ULONG{d[2]} << 8) | d[3];
  }
  LONG set_unsigned(ULONG value) override {
    BYTE* d = data();
    d[0] = static_cast<BYTE>(value >> 24);
    d[1] = static_cast<BYTE>(value >> 16);
    d[2] = static_cast<BYTE>(value >> 8);
    d[3] = static_cast<BYTE>(value);
    return PMC_OK;
  }
  LONG write_text(IPmcString* out) override {
    if (!out) return PMC_E_ARGUMENT;
    const BYTE* d = data();
    char text[24];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", d[0], d[1], d[2], d[3]);
    return out->set_text(text);
  }
  // "%d.%d.%d.%d": four numbers 0-255; what follows the fourth is ignored.
  LONG set_text(const char* text) override {
    clear();
    if (!text) return PMC_E_ARGUMENT;
    BYTE octets[4];
    const char* p = text;
    if (!ScanDotted(p, octets)) return PMC_E_ARGUMENT;
    std::memcpy(data(), octets, 4);
    return PMC_OK;
  }

 protected:
  size_t FixedSize() const override { return 4; }

  // Advances p past the fourth number, so that the UDP form can go on with its port. Blanks and a
  // sign before a number are accepted; on failure p may stand in the middle and the octets are
  // incomplete.
  static bool ScanDotted(const char*& p, BYTE octets[4]) {
    for (int i = 0; i < 4; ++i) {
      int64_t v = 0;
      if ((i > 0 && !Match(p, '.')) || !ScanDecimal(p, v) || !IsByte(v)) return false;
      octets[i] = static_cast<BYTE>(v);
    }
    return true;
  }
};

// UDP transport address: IPv4 address, then the port big-endian.
class CPmsUdpAddress final : public CPmsIpAddress {
 public:
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_udp_address(this) : PMC_E_ARGUMENT; }
  ULONG get_type() override { return PMS_UDP_ADDRESS; }
  // Not answered as an IpAddress.
  void query_interface(ULONG id, void** out) override {
    if (out && id == PmsTypeIid(PMS_UDP_ADDRESS)) {
      *out = static_cast<CPmsUdpAddress*>(this);
      return;
    }
    // Goes past CPmsIpAddress on purpose, so the octet string id is still answered. The inherited
    // get_unsigned and set_unsigned work on the four address octets and leave the port alone.
    CPmsOctetString::query_interface(id, out);
  }
  USHORT get_port(LONG* error) override {
    PmcReport(error, PMC_OK);
    // Port 161 is held as octets 0 and 161, and the shift puts them together again whatever the
    // byte order of the machine.
    return static_cast<USHORT>((data()[4] << 8) | data()[5]);
  }
  LONG set_port(USHORT port) override {
    data()[4] = static_cast<BYTE>(port >> 8);
    data()[5] = static_cast<BYTE>(port);
    return PMC_OK;
  }
  LONG write_text(IPmcString* out) override {
    if (!out) return PMC_E_ARGUMENT;
    const BYTE* d = data();
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d/%d", d[0], d[1], d[2], d[3], get_port(nullptr));
    return out->set_text(text);
  }
  // "%d.%d.%d.%d/%d": octets 0-255, a port below 65536.
  LONG set_text(const char* text) override {
    clear();
    if (!text) return PMC_E_ARGUMENT;
    BYTE octets[4];
    const char* p = text;
    int64_t port = 0;
    if (!ScanDotted(p, octets) || !Match(p, '/') || !ScanDecimal(p, port) || port < 0 || port > 0xFFFF)
      return PMC_E_ARGUMENT;
    std::memcpy(data(), octets, 4);
    set_port(static_cast<USHORT>(port));
    return PMC_OK;
  }
  // Kind and six octets make 7; the written-out size makes 8. This must agree with append_index
  // below.
  size_t get_index_length(bool implied) override { return implied ? 7 : 8; }
  // 1 (the address kind), then (not implied) 6, then the octets.
  LONG append_index(IPmsOid* oid, bool implied) override {
    if (!oid) return PMC_E_ARGUMENT;
    if (LONG rc = oid->append_subid(1); rc != PMC_OK) return rc;
    // The size goes into a variable because AppendOctets takes its header by address.
    const size_t six = 6;
    return AppendOctets(oid, implied ? nullptr : &six);
  }
  LONG set_from_index(IPmsOid* oid, bool implied, size_t) override { return ReadKindIndex(oid, implied, 1, 6); }

 protected:
  size_t FixedSize() const override { return 6; }
};

class CPmsIpv6Address final : public CPmsOctetString {
 public:
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_ipv6_address(this) : PMC_E_ARGUMENT; }
  ULONG get_type() override { return PMS_IPV6_ADDRESS; }
  void query_interface(ULONG id, void** out) override {
    if (out && id == PmsTypeIid(PMS_IPV6_ADDRESS)) {
      *out = static_cast<CPmsIpv6Address*>(this);
      return;
    }
    CPmsOctetString::query_interface(id, out);
  }
  // Eight groups "%x", no "::" shortening.
  LONG write_text(IPmcString* out) override {
    if (!out) return PMC_E_ARGUMENT;
    const BYTE* d = data();
    // Eight groups of up to four digits and seven colons are 39 characters, so 48 bytes are
    // enough.
    char text[48];
    std::snprintf(text, sizeof text, "%x:%x:%x:%x:%x:%x:%x:%x", (d[0] << 8) | d[1], (d[2] << 8) | d[3],
                  (d[4] << 8) | d[5], (d[6] << 8) | d[7], (d[8] << 8) | d[9], (d[10] << 8) | d[11],
                  (d[12] << 8) | d[13], (d[14] << 8) | d[15]);
    return out->set_text(text);
  }
  // Exactly eight "%x" groups (no "::" form); bits above 16 are dropped.
  LONG set_text(const char* text) override {
    clear();
    if (!text) return PMC_E_ARGUMENT;
    BYTE octets[16];
    const char* p = text;
    for (int i = 0; i < 8; ++i) {
      uint64_t v = 0;
      if ((i > 0 && !Match(p, ':')) || !ScanHex(p, 0, v)) return PMC_E_ARGUMENT;
      // Only the low 16 bits are stored, high octet first: "db8" gives 0x0d and 0xb8, and "12345"
      // gives 0x23 and 0x45.
      octets[2 * i] = static_cast<BYTE>(v >> 8);
      octets[2 * i + 1] = static_cast<BYTE>(v);
    }
    std::memcpy(data(), octets, 16);
    return PMC_OK;
  }

 protected:
  size_t FixedSize() const override { return 16; }
};

// IPX transport address: network (4), node (6), socket (2, big-endian).
class CPmsIpxAddress final : public CPmsOctetString {
 public:
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_ipx_address(this) : PMC_E_ARGUMENT; }
  ULONG get_type() override { return PMS_IPX_ADDRESS; }
  void query_interface(ULONG id, void** out) override {
    if (out && id == PmsTypeIid(PMS_IPX_ADDRESS)) {
      *out = static_cast<CPmsIpxAddress*>(this);
      return;
    }
    CPmsOctetString::query_interface(id, out);
  }
  USHORT get_port(LONG* error) override {
    PmcReport(error, PMC_OK);
    return static_cast<USHORT>((data()[10] << 8) | data()[11]);
  }
  LONG set_port(USHORT port) override {
    data()[10] = static_cast<BYTE>(port >> 8);
    data()[11] = static_cast<BYTE>(port);
    return PMC_OK;
  }
  // The text object's length counts the terminating NUL too, as peers of
  // this form expect.
  LONG write_text(IPmcString* out) override {
    if (!out) return PMC_E_ARGUMENT;
    const BYTE* d = data();
    // The text has 26 characters at most: 8 digits, a colon, 12 digits, a slash and up to 4 digits
    // for the socket.
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x/%x", d[0], d[1], d[2],
                                d[3], d[4], d[5], d[6], d[7], d[8], d[9], get_port(nullptr));
    return out->set(text, static_cast<size_t>(n) + 1);
  }
  // "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x/%x"; a socket below 65536.
  LONG set_text(const char* text) override {
    clear();
    if (!text) return PMC_E_ARGUMENT;
    BYTE octets[10];
    const char* p = text;
    for (int i = 0; i < 10; ++i) {
      uint64_t v = 0;
      // Two digits are read per octet, and the colon is due before the fifth octet. The limit of
      // 0xFF catches a signed pair such as "-1", which ScanHex turns into a huge number.
      if ((i == 4 && !Match(p, ':')) || !ScanHex(p, 2, v) || v > 0xFF) return PMC_E_ARGUMENT;
      octets[i] = static_cast<BYTE>(v);
    }
    uint64_t socket = 0;
    // The socket is hexadecimal without a width, unlike the decimal UDP port: "/451" is stored as
    // the octets 0x04 and 0x51.
    if (!Match(p, '/') || !ScanHex(p, 0, socket) || socket > 0xFFFF) return PMC_E_ARGUMENT;
    std::memcpy(data(), octets, 10);
    set_port(static_cast<USHORT>(socket));
    return PMC_OK;
  }
  // Kind and twelve octets make 13; the written-out size makes 14.
  size_t get_index_length(bool implied) override { return implied ? 13 : 14; }
  // 5 (the address kind), then (not implied) 12, then the octets.
  LONG append_index(IPmsOid* oid, bool implied) override {
    if (!oid) return PMC_E_ARGUMENT;
    if (LONG rc = oid->append_subid(5); rc != PMC_OK) return rc;
    const size_t twelve = 12;
    return AppendOctets(oid, implied ? nullptr : &twelve);
  }
  LONG set_from_index(IPmsOid* oid, bool implied, size_t) override { return ReadKindIndex(oid, implied, 5, 12); }

 protected:
  size_t FixedSize() const override { return 12; }
};

}  // namespace

// ------------------------------------------------------------ base slots

LONG CPmsValueBase::init() { return PMC_OK; }
// Objects must come from new, as the factories make them, and nothing may touch the value after
// this call. The virtual destructor frees an octet string's block.
void CPmsValueBase::release() { delete this; }

// Builds an empty value of the same tag and fills it through copy_from, so a new type needs a case
// in pms_create_value before it can be cloned. A copy that cannot be filled is released and null
// is returned.
IPmsValue* CPmsValueBase::clone(LONG* error) {
  LONG e = PMC_OK;
  IPmsValue* copy = pms_create_value(get_type(), &e);
  if (!copy) return PmcReport(error, e), nullptr;
  if (LONG rc = copy->copy_from(this); rc != PMC_OK) {
    copy->release();
    return PmcReport(error, rc), nullptr;
  }
  PmcReport(error, PMC_OK);
  return copy;
}

void CPmsValueBase::clear() {}
IPmsOid* CPmsValueBase::as_oid() { return nullptr; }

// End of the chain: an id that no class recognised sets *out to null, so the caller need not
// preset it.
void CPmsValueBase::query_interface(ULONG id, void** out) {
  if (!out) return;
  if (id == PMS_IID_VALUE) {
    *out = static_cast<IPmsValue*>(this);
  } else if (id == PMS_IID_VALUE_BASE) {
    *out = static_cast<CPmsValueBase*>(this);
  } else {
    *out = nullptr;
  }
}

bool CPmsValueBase::is_valid() { return true; }
// The -1 here and the all-ones results of the other getters are also legal values, so only the
// status shows that the type has no such form.
LONG CPmsValueBase::get_integer(LONG* error) { return PmcReport(error, PMC_E_NOT_APPLICABLE), -1; }
ULONG CPmsValueBase::get_unsigned(LONG* error) { return PmcReport(error, PMC_E_NOT_APPLICABLE), 0xFFFFFFFFu; }

IPmcString* CPmsValueBase::get_text(LONG* error) {
  IPmcString* s = pmc_create_string(nullptr);
  if (!s) return PmcReport(error, PMC_E_MEMORY), nullptr;
  // The string is returned even when write_text fails, for instance for a type without a text
  // form. A non-null result is therefore not a sign of success, and the caller has a string to
  // release either way.
  PmcReport(error, write_text(s));
  return s;
}

LONG CPmsValueBase::write_text(IPmcString*) { return PMC_E_NOT_APPLICABLE; }

const BYTE* CPmsValueBase::get_octets(size_t*, LONG* error) { return PmcReport(error, PMC_E_NOT_APPLICABLE), nullptr; }

IPmcString* CPmsValueBase::get_octets_string(LONG* error) {
  IPmcString* s = pmc_create_string(nullptr);
  if (!s) return PmcReport(error, PMC_E_MEMORY), nullptr;
  PmcReport(error, write_octets(s));
  return s;
}

LONG CPmsValueBase::write_octets(IPmcString* out) {
  if (!out) return PMC_E_ARGUMENT;
  size_t n = 0;
  LONG e = PMC_OK;
  // Uses the virtual getter, so a type that overrides get_octets gets this method and
  // get_octets_string with it. For the others the getter's error is passed on and out is not
  // touched.
  const BYTE* bytes = get_octets(&n, &e);
  if (e != PMC_OK) return e;
  return out->set(reinterpret_cast<const char*>(bytes), n);
}

USHORT CPmsValueBase::get_port(LONG* error) { return PmcReport(error, PMC_E_NOT_APPLICABLE), 0xFFFF; }
ULONG CPmsValueBase::get_high(LONG* error) { return PmcReport(error, PMC_E_NOT_APPLICABLE), 0xFFFFFFFFu; }
ULONG CPmsValueBase::get_low(LONG* error) { return PmcReport(error, PMC_E_NOT_APPLICABLE), 0xFFFFFFFFu; }
LONG CPmsValueBase::set_integer(LONG) { return PMC_E_NOT_APPLICABLE; }
LONG CPmsValueBase::set_unsigned(ULONG) { return PMC_E_NOT_APPLICABLE; }
LONG CPmsValueBase::set_text(const char*) { return PMC_E_NOT_APPLICABLE; }

LONG CPmsValueBase::set_text_from(IPmcString* text) {
  if (!text) return PMC_E_ARGUMENT;
  // Passes a C string without its length, so for an octet string the text ends at the first zero
  // byte. set_octets_from hands over the length and keeps such bytes.
  return set_text(text->c_str());
}

LONG CPmsValueBase::set_octets(const BYTE*, size_t) { return PMC_E_NOT_APPLICABLE; }

LONG CPmsValueBase::set_octets_from(IPmcString* bytes) {
  if (!bytes) return PMC_E_ARGUMENT;
  return set_octets(reinterpret_cast<const BYTE*>(bytes->c_str()), bytes->get_length());
}

LONG CPmsValueBase::set_port(USHORT) { return PMC_E_NOT_APPLICABLE; }
LONG CPmsValueBase::set_high(ULONG) { return PMC_E_NOT_APPLICABLE; }
LONG CPmsValueBase::set_low(ULONG) { return PMC_E_NOT_APPLICABLE; }
size_t CPmsValueBase::get_index_length(bool) { return 0; }
ULONG CPmsValueBase::get_element(size_t, LONG* error) { return PmcReport(error, PMC_E_NOT_APPLICABLE), 0xFFFFFFFFu; }
LONG CPmsValueBase::append_index(IPmsOid*, bool) { return PMC_E_NOT_APPLICABLE; }
LONG CPmsValueBase::assign_index(IPmsOid*, bool) { return PMC_E_NOT_APPLICABLE; }
LONG CPmsValueBase::set_from_index(IPmsOid*, bool, size_t) { return PMC_E_NOT_APPLICABLE; }

// ------------------------------------------------------------- factories

IPmsValue* pms_create_value(ULONG tag, LONG* error) {
  CPmsValueBase* v = nullptr;
  switch (tag) {
    case PMS_INTEGER: v = new (std::nothrow) CPmsInteger; break;
    case PMS_OCTET_STRING: v = new (std::nothrow) CPmsOctetString; break;
    case PMS_NULL: v = new (std::nothrow) CPmsNull; break;
    // Comes from its own factory, but goes through the same null check and init() as the others.
    case PMS_OBJECT_ID: v = pms_new_object_id(); break;
    case PMS_IP_ADDRESS: v = new (std::nothrow) CPmsIpAddress; break;
    case PMS_COUNTER32: v = new (std::nothrow) CPmsCounter32; break;
    case PMS_GAUGE32: v = new (std::nothrow) CPmsGauge32; break;
    case PMS_TIME_TICKS: v = new (std::nothrow) CPmsTimeTicks; break;
    case PMS_OPAQUE: v = new (std::nothrow) CPmsOpaque; break;
    case PMS_COUNTER64: v = new (std::nothrow) CPmsCounter64; break;
    case PMS_IPV6_ADDRESS: v = new (std::nothrow) CPmsIpv6Address; break;
    case PMS_NO_SUCH_OBJECT:
    case PMS_NO_SUCH_INSTANCE:
    case PMS_END_OF_MIB_VIEW: v = new (std::nothrow) CPmsException(tag); break;
    case PMS_UDP_ADDRESS: v = new (std::nothrow) CPmsUdpAddress; break;
    case PMS_IPX_ADDRESS: v = new (std::nothrow) CPmsIpxAddress; break;
    default: return PmcReport(error, PMC_E_ARGUMENT), nullptr;
  }
  if (!v) return PmcReport(error, PMC_E_MEMORY), nullptr;
  // init() gives the fixed-size addresses their zeroed octets, so no value may leave here without
  // it.
  if (LONG rc = v->init(); rc != PMC_OK) {
    v->release();
    return PmcReport(error, rc), nullptr;
  }
  PmcReport(error, PMC_OK);
  return v;
}

IPmsValue* pms_create_integer_value(LONG value, ULONG tag, LONG* error) {
  LONG e = PMC_OK;
  IPmsValue* v = pms_create_value(tag, &e);
  if (!v) return PmcReport(error, e), nullptr;
  // Works only for types that take set_integer. A Gauge32 tag, for example, ends in
  // PMC_E_NOT_APPLICABLE, because that class takes set_unsigned; the new value is released.
  if (LONG rc = v->set_integer(value); rc != PMC_OK) {
    v->release();
    return PmcReport(error, rc), nullptr;
  }
  PmcReport(error, PMC_OK);
  return v;
}

IPmsValue* pms_create_value_from_text(const char* text, ULONG tag, LONG* error) {
  if (!text) return PmcReport(error, PMC_E_ARGUMENT), nullptr;
  LONG e = PMC_OK;
  IPmsValue* v = pms_create_value(tag, &e);
  if (!v) return PmcReport(error, e), nullptr;
  // A text refused partway, such as "12x" for a Counter64, yields null and not the partial number.
  // INTEGER and Gauge32 accept any text, so "abc" makes a value of 0.
  if (LONG rc = v->set_text(text); rc != PMC_OK) {
    v->release();
    return PmcReport(error, rc), nullptr;
  }
  // A second check for types whose set_text can succeed and still leave an unusable value; the
  // base answer is true.
  if (!v->is_valid()) {
    v->release();
    return PmcReport(error, PMC_E_ARGUMENT), nullptr;
  }
  PmcReport(error, PMC_OK);
  return v;
}

LONG PmsTextToLong(const char* text) {
  // strtoll skips blanks, stops at the first character that is not a digit and saturates at the
  // 64-bit limits: "12abc" gives 12. The result is then clamped to 32 bits, so "3000000000" gives
  // 2147483647.
  const int64_t v = text ? std::strtoll(text, nullptr, 10) : 0;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<LONG>(v);
}

// Parsed as signed, so that a negative text reaches ToUnsigned with its sign: "-1" gives
// 4294967295. A null text gives 0.
ULONG PmsTextToUnsigned(const char* text) { return ToUnsigned(text ? std::strtoll(text, nullptr, 10) : 0); }
