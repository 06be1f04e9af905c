#include "devquery/model/pms_object_id.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "devquery/pmc_status.h"
#include "devquery/pmc_string_buffer.h"

namespace {

constexpr size_t kAll = static_cast<size_t>(-1);

// Relation of text a to text b, byte by byte as signed characters.
LONG Relation(const char* a, size_t aLength, const char* b, size_t bLength) {
  for (size_t i = 0; i < aLength && i < bLength; ++i) {
    const auto x = static_cast<signed char>(a[i]);
    const auto y = static_cast<signed char>(b[i]);
    if (x != y) return x > y ? PMS_OID_AFTER : PMS_OID_BEFORE;
  }
  if (aLength == bLength) return PMS_OID_EQUAL;
  if (aLength < bLength) return b[aLength] == '.' ? PMS_OID_ANCESTOR : PMS_OID_BEFORE;
  return a[bLength] == '.' ? PMS_OID_DESCENDANT : PMS_OID_AFTER;
}

size_t CountComponents(const char* text, size_t length) {
  if (length == 0) return 0;
  size_t n = 1;
  for (size_t i = 0; i < length; ++i) n += text[i] == '.';
  return n;
}

// The text of an identifier behind any IPmsOid.
const char* TextOf(IPmsOid* oid, size_t& length) {
  length = 0;
  const BYTE* bytes = oid->get_octets(&length, nullptr);
  return bytes ? reinterpret_cast<const char*>(bytes) : "";
}

// Writes v in decimal at p; the end of the digits.
char* WriteDecimal(char* p, ULONG v) {
  char digits[10];
  char* d = digits + sizeof digits;
  do {
    *--d = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  const auto n = static_cast<size_t>(digits + sizeof digits - d);
  std::memcpy(p, d, n);
  return p + n;
}

// The identifier keeps its text and its components as numbers; at any time
// at least one of them is current. The codec sets and reads the numbers;
// every other operation works on the text, writing it from the numbers
// first when they alone are current.
class CPmsObjectId final : public CPmsValueBase, public IPmsOid {
 public:
  CPmsObjectId() = default;
  CPmsObjectId(const CPmsObjectId&) = delete;
  CPmsObjectId& operator=(const CPmsObjectId&) = delete;
  ~CPmsObjectId() override { FreeIds(); }

  // ----------------------------------------------------- IPmsValue slots
  LONG accept(IPmsValueVisitor* v) override { return v ? v->visit_oid(this) : PMC_E_ARGUMENT; }

  IPmsOid* clone(LONG* error) override {
    auto* copy = new (std::nothrow) CPmsObjectId;
    if (!copy) return PmcReport(error, PMC_E_MEMORY), nullptr;
    if (!copy->CopyState(*this)) {
      copy->release();
      return PmcReport(error, PMC_E_MEMORY), nullptr;
    }
    PmcReport(error, PMC_OK);
    return copy;
  }

  LONG copy_from(IPmsValue* other) override {
    if (!other || other->get_type() != PMS_OBJECT_ID) return PMC_E_ARGUMENT;
    if (other == static_cast<IPmsValue*>(this)) return PMC_OK;
    size_t n = 0;
    LONG e = PMC_OK;
    const BYTE* bytes = other->get_octets(&n, &e);
    if (e == PMC_E_MEMORY) return e;
    count_ = -1;
    const bool ok = text_.Assign(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? n : 0);
    TextChanged();
    return ok ? PMC_OK : PMC_E_MEMORY;
  }

  void clear() override {
    text_.Clear();
    count_ = 0;
    textStale_ = false;
    idsCount_ = 0;
    idsState_ = Ids::kValid;
  }

  ULONG get_type() override { return PMS_OBJECT_ID; }

  bool equals(IPmsValue* other) override {
    if (!other || other->get_type() != PMS_OBJECT_ID) return false;
    if (other == static_cast<IPmsValue*>(this)) return true;
    if (!EnsureText()) return false;
    size_t n = 0;
    const BYTE* bytes = other->get_octets(&n, nullptr);
    return n == text_.Length() && std::memcmp(bytes ? bytes : reinterpret_cast<const BYTE*>(""), text_.Text(), n) == 0;
  }

  IPmsOid* as_oid() override { return this; }

  void query_interface(ULONG id, void** out) override {
    if (out && (id == PMS_OBJECT_ID || id == PmsTypeIid(PMS_OBJECT_ID))) {
      *out = static_cast<CPmsObjectId*>(this);
      return;
    }
    CPmsValueBase::query_interface(id, out);
  }

  // Components separated by single dots; each "0" alone or a digit 1-9
  // followed by digits.
  bool is_valid() override {
    if (textStale_) return true;  // written from numbers
    const char* p = text_.Text();
    if (!*p) return true;
    for (;;) {
      if (*p == '0') {
        ++p;
      } else if (*p >= '1' && *p <= '9') {
        while (*p >= '0' && *p <= '9') ++p;
      } else {
        return false;
      }
      if (*p == '\0') return p == text_.Text() + text_.Length();
      if (*p++ != '.') return false;
    }
  }

  ULONG get_unsigned(LONG* error) override {
    if (textStale_) return PmcReport(error, PMC_OK), ids_[0];
    PmcReport(error, PMC_OK);
    return PmsTextToUnsigned(text_.Text());  // stops at the first dot
  }

  LONG write_text(IPmcString* out) override {
    if (!out) return PMC_E_ARGUMENT;
    if (!EnsureText()) return PMC_E_MEMORY;
    return out->set(text_.Text(), text_.Length());
  }

  const BYTE* get_octets(size_t* length, LONG* error) override {
    if (!length) return PmcReport(error, PMC_E_ARGUMENT), nullptr;
    if (!EnsureText()) {
      *length = 0;
      return PmcReport(error, PMC_E_MEMORY), nullptr;
    }
    *length = text_.Length();
    PmcReport(error, PMC_OK);
    return reinterpret_cast<const BYTE*>(text_.Text());
  }

  LONG set_unsigned(ULONG value) override {
    char text[16];
    std::snprintf(text, sizeof text, "%" PRIu32, value);
    const bool ok = text_.Assign(text);
    TextChanged();
    if (!ok) return count_ = 0, PMC_E_MEMORY;
    count_ = 1;
    return PMC_OK;
  }

  // Stored as given; only is_valid looks at the syntax.
  LONG set_text(const char* text) override {
    count_ = -1;
    const bool ok = text_.Assign(text);
    TextChanged();
    return ok ? PMC_OK : PMC_E_MEMORY;
  }

  LONG set_octets(const BYTE* bytes, size_t length) override {
    if (!bytes) return PMC_E_ARGUMENT;
    count_ = -1;
    const bool ok = text_.Assign(reinterpret_cast<const char*>(bytes), length);
    TextChanged();
    return ok ? PMC_OK : PMC_E_MEMORY;
  }

  size_t get_length() override {
    if (count_ < 0) count_ = static_cast<int64_t>(CountComponents(text_.Text(), text_.Length()));
    return static_cast<size_t>(count_);
  }

  size_t get_index_length(bool implied) override { return get_length() + (implied ? 0 : 1); }

  ULONG get_element(size_t index, LONG* error) override {
    if (textStale_) {
      if (index >= idsCount_) return PmcReport(error, PMC_E_OUT_OF_RANGE), 0xFFFFFFFFu;
      return PmcReport(error, PMC_OK), ids_[index];
    }
    if (text_.IsEmpty()) return PmcReport(error, PMC_E_EMPTY), 0xFFFFFFFFu;
    if (index >= get_length()) return PmcReport(error, PMC_E_OUT_OF_RANGE), 0xFFFFFFFFu;
    PmcReport(error, PMC_OK);
    return PmsTextToUnsigned(text_.Text() + Start(index));
  }

  LONG append_index(IPmsOid* target, bool implied) override {
    if (!target) return PMC_E_ARGUMENT;
    if (!implied) {
      if (LONG rc = target->append_subid(static_cast<ULONG>(get_length())); rc != PMC_OK) return rc;
    }
    return target->append_oid(this);
  }

  LONG assign_index(IPmsOid* target, bool implied) override {
    if (!target) return PMC_E_ARGUMENT;
    if (target == static_cast<IPmsOid*>(this)) {
      CPmsObjectId copy;
      if (!copy.CopyState(*this)) return PMC_E_MEMORY;
      clear();
      return copy.append_index(target, implied);
    }
    target->clear();
    return append_index(target, implied);
  }

  LONG set_from_index(IPmsOid* source, bool implied, size_t count) override {
    if (!source) return PMC_E_ARGUMENT;
    if (source == static_cast<IPmsOid*>(this)) {
      CPmsObjectId copy;
      if (!copy.CopyState(*this)) return PMC_E_MEMORY;
      return set_from_index(&copy, implied, count);
    }
    clear();
    size_t first = 0;
    size_t n;
    if (implied) {
      n = count == kAll ? source->get_length() : count;
    } else {
      LONG e = PMC_OK;
      n = source->get_element(0, &e);
      if (e != PMC_OK) return e;
      if (n > source->get_length()) return PMC_E_INDEX_TYPE;
      first = 1;
    }
    for (size_t i = 0; i < n; ++i) {
      LONG e = PMC_OK;
      const ULONG v = source->get_element(first + i, &e);
      if (e != PMC_OK) return e;
      if (LONG rc = append_subid(v); rc != PMC_OK) return rc;
    }
    return PMC_OK;
  }

  // ------------------------------------------------------- IPmsOid slots
  LONG compare_text(const char* text, LONG* error) override {
    if (!text) return PmcReport(error, PMC_E_ARGUMENT), -1;
    if (!EnsureText()) return PmcReport(error, PMC_E_MEMORY), -1;
    PmcReport(error, PMC_OK);
    return Relation(text_.Text(), text_.Length(), text, std::strlen(text));
  }

  LONG compare(IPmsOid* other, LONG* error) override {
    if (!other) return PmcReport(error, PMC_E_ARGUMENT), -1;
    if (!EnsureText()) return PmcReport(error, PMC_E_MEMORY), -1;
    size_t n = 0;
    const char* text = TextOf(other, n);
    PmcReport(error, PMC_OK);
    return Relation(text_.Text(), text_.Length(), text, n);
  }

  LONG remove_prefix_text(const char* text) override {
    if (!text) return PMC_E_ARGUMENT;
    if (!EnsureText()) return PMC_E_MEMORY;
    return RemovePrefix(text, std::strlen(text));
  }

  LONG remove_prefix(IPmsOid* other) override {
    if (!other) return PMC_E_ARGUMENT;
    if (!EnsureText()) return PMC_E_MEMORY;
    size_t n = 0;
    const char* text = TextOf(other, n);
    if (other == static_cast<IPmsOid*>(this)) {
      clear();  // equal to itself: every component goes
      return PMC_OK;
    }
    return RemovePrefix(text, n);
  }

  LONG append_text(const char* text) override {
    if (!text || !*text) return PMC_OK;
    if (!EnsureText()) return PMC_E_MEMORY;
    count_ = -1;
    return AppendComponent(text, std::strlen(text));
  }

  LONG append_subid(ULONG value) override {
    if (textStale_) {  // numbers only: one more
      if (!ReserveIds(idsCount_ + 1)) return PMC_E_MEMORY;
      ids_[idsCount_++] = value;
      count_ = static_cast<int64_t>(idsCount_);
      return PMC_OK;
    }
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%" PRIu32, value);
    const int64_t count = count_;
    if (LONG rc = AppendComponent(text, static_cast<size_t>(n)); rc != PMC_OK) return rc;
    if (count >= 0) count_ = count + 1;
    return PMC_OK;
  }

  LONG append_oid(IPmsOid* other) override {
    if (!other) return PMC_E_ARGUMENT;
    if (!EnsureText()) return PMC_E_MEMORY;
    size_t n = 0;
    const char* text = TextOf(other, n);
    if (n == 0) return PMC_OK;
    const int64_t count = count_;
    const int64_t added = static_cast<int64_t>(other->get_length());
    CPmcStringBuffer copy;  // the other may be this identifier
    if (other == static_cast<IPmsOid*>(this)) {
      if (!copy.Assign(text_)) return PMC_E_MEMORY;
      text = copy.Text();
    }
    if (LONG rc = AppendComponent(text, n); rc != PMC_OK) return rc;
    count_ = count >= 0 ? count + added : -1;
    return PMC_OK;
  }

  LONG append_index_text(const char* text, ULONG tag, bool implied) override {
    if (!text) return PMC_E_ARGUMENT;
    LONG e = PMC_OK;
    IPmsValue* value = pms_create_value(tag, &e);
    if (!value) return e;
    LONG rc = value->set_text(text);
    if (rc == PMC_OK) rc = value->append_index(this, implied);
    value->release();
    return rc;
  }

  LONG append_index(IPmsValue* value, bool implied) override {
    return value ? value->append_index(this, implied) : PMC_E_ARGUMENT;
  }

  IPmsOid* pop_oid(size_t count, LONG* error) override {
    LONG e = PMC_OK;
    IPmsOid* head = pms_create_empty_oid(&e);
    if (!head) return PmcReport(error, e), nullptr;
    if (LONG rc = pop_into(head, count); rc != PMC_OK) {
      head->release();
      return PmcReport(error, rc), nullptr;
    }
    PmcReport(error, PMC_OK);
    return head;
  }

  LONG pop_into(IPmsOid* other, size_t count) override {
    if (!other) return PMC_E_ARGUMENT;
    if (!EnsureText()) return PMC_E_MEMORY;
    CPmcStringBuffer head;
    const size_t end = PrefixEnd(count);
    if (!head.Assign(text_.Text(), end) && end != 0) return PMC_E_MEMORY;
    if (LONG rc = other->set_text(head.Text()); rc != PMC_OK) return rc;  // the components stay
    return RemoveLeading(count);
  }

  ULONG pop_subid(LONG* error) override {
    LONG e = PMC_OK;
    const ULONG v = get_element(0, &e);
    if (e != PMC_OK) return PmcReport(error, e), 0xFFFFFFFFu;
    if (LONG rc = RemoveLeading(1); rc != PMC_OK) return PmcReport(error, rc), 0xFFFFFFFFu;
    PmcReport(error, PMC_OK);
    return v;
  }

  IPmcString* pop_text(size_t count, LONG* error) override {
    IPmcString* s = pmc_create_string(nullptr);
    if (!s) return PmcReport(error, PMC_E_MEMORY), nullptr;
    if (LONG rc = pop_text_into(s, count); rc != PMC_OK) {
      s->release();
      return PmcReport(error, rc), nullptr;
    }
    PmcReport(error, PMC_OK);
    return s;
  }

  LONG pop_text_into(IPmcString* out, size_t count) override {
    if (!out) return PMC_E_ARGUMENT;
    if (!EnsureText()) return PMC_E_MEMORY;
    if (LONG rc = out->set(text_.Text(), PrefixEnd(count)); rc != PMC_OK) return rc;
    return RemoveLeading(count);
  }

  IPmsValue* pop_index(ULONG tag, LONG* error, bool implied, size_t count) override {
    LONG e = PMC_OK;
    IPmsValue* value = pms_create_value(tag, &e);
    if (!value) return PmcReport(error, e), nullptr;
    if (LONG rc = pop_index_into(value, implied, count); rc != PMC_OK) {
      value->release();
      return PmcReport(error, rc), nullptr;
    }
    PmcReport(error, PMC_OK);
    return value;
  }

  // Removes the components the value used: its index length, which is the
  // count for an implied octet string or identifier and the fixed size for
  // the addresses.
  LONG pop_index_into(IPmsValue* value, bool implied, size_t count) override {
    if (!value) return PMC_E_ARGUMENT;
    if (LONG rc = value->set_from_index(this, implied, count); rc != PMC_OK) return rc;
    return RemoveLeading(value->get_index_length(implied));
  }

  LONG remove(size_t first, size_t count) override {
    const size_t n = get_length();
    if (n == 0 || first >= n) return PMC_E_ARGUMENT;
    const size_t last = count == kAll || count > n - first ? n : first + count;
    if (last == first) return PMC_OK;
    if (!EnsureText()) return PMC_E_MEMORY;
    const size_t start = Start(first);
    if (first == 0) {
      if (last == n) {
        text_.Clear();
      } else {
        text_.Erase(0, Start(last));  // the range and the dot after it
      }
    } else {
      const size_t end = last == n ? text_.Length() : Start(last) - 1;
      text_.Erase(start - 1, end - (start - 1));  // the dot before the range and the range
    }
    // An empty text has no components, even where the removal left one
    // empty component of a malformed text (".6" less "6").
    count_ = text_.IsEmpty() ? 0 : last == n ? static_cast<int64_t>(first) : static_cast<int64_t>(n - (last - first));
    TextChanged();
    return PMC_OK;
  }

  LONG set_subids(const ULONG* ids, size_t count) override {
    if (count != 0 && !ids) return PMC_E_ARGUMENT;
    if (count == 0) {
      clear();
      return PMC_OK;
    }
    if (ids != ids_) idsCount_ = 0;  // nothing of the old numbers to keep
    if (!ReserveIds(count)) {
      clear();
      return PMC_E_MEMORY;
    }
    std::memmove(ids_, ids, count * sizeof *ids);
    idsCount_ = count;
    idsState_ = Ids::kValid;
    textStale_ = true;
    count_ = static_cast<int64_t>(count);
    return PMC_OK;
  }

  const ULONG* get_subids(size_t* count, LONG* error) override {
    if (!count) return PmcReport(error, PMC_E_ARGUMENT), nullptr;
    *count = 0;
    if (idsState_ == Ids::kUnknown && !ReadIds()) return PmcReport(error, PMC_E_MEMORY), nullptr;
    if (idsState_ == Ids::kMalformed) return PmcReport(error, PMC_E_ARGUMENT), nullptr;
    *count = idsCount_;
    PmcReport(error, PMC_OK);
    return ids_;
  }

  IPmsValue* peek_index(ULONG tag, LONG* error, bool implied) override {
    LONG e = PMC_OK;
    IPmsValue* value = pms_create_value(tag, &e);
    if (!value) return PmcReport(error, e), nullptr;
    if (LONG rc = peek_index_into(value, implied); rc != PMC_OK) {
      value->release();
      return PmcReport(error, rc), nullptr;
    }
    PmcReport(error, PMC_OK);
    return value;
  }

  LONG peek_index_into(IPmsValue* value, bool implied) override {
    return value ? value->set_from_index(this, implied, kAll) : PMC_E_ARGUMENT;
  }

  LONG assign_index(IPmsValue* value, bool implied) override {
    return value ? value->assign_index(this, implied) : PMC_E_ARGUMENT;
  }

 private:
  // Offset of component `index` (which exists) in the text.
  size_t Start(size_t index) const {
    size_t offset = 0;
    for (size_t i = 0; i < index; ++i) offset = text_.Find('.', offset) + 1;
    return offset;
  }

  // End of the text of the first `count` components.
  size_t PrefixEnd(size_t count) {
    if (count == 0) return 0;
    if (count >= get_length()) return text_.Length();
    return Start(count) - 1;
  }

  LONG RemoveLeading(size_t count) {
    if (count == 0 || (!textStale_ && text_.IsEmpty())) return PMC_OK;
    const LONG rc = remove(0, count);
    return rc == PMC_E_MEMORY ? rc : PMC_OK;
  }

  // The text is current here.
  LONG RemovePrefix(const char* text, size_t length) {
    const LONG relation = Relation(text_.Text(), text_.Length(), text, length);
    if (relation != PMS_OID_EQUAL && relation != PMS_OID_DESCENDANT) return PMC_E_ARGUMENT;
    return RemoveLeading(CountComponents(text, length));
  }

  // Appends a dot (unless empty) and the bytes, all or nothing. The text is
  // current here.
  LONG AppendComponent(const char* bytes, size_t n) {
    const size_t old = text_.Length();
    if ((old != 0 && !text_.Append('.')) || !text_.Append(bytes, n)) {
      text_.Erase(old);
      return PMC_E_MEMORY;
    }
    TextChanged();
    return PMC_OK;
  }

  // ------------------------------------------- the components as numbers
  enum class Ids : unsigned char {
    kUnknown,    // the text changed since they were read
    kValid,      // ids_[0, idsCount_) are the components
    kMalformed,  // the text is not a valid identifier
  };

  // After the text was set or edited: it is current, the numbers are not.
  void TextChanged() {
    textStale_ = false;
    idsState_ = Ids::kUnknown;
    idsCount_ = 0;
  }

  // Room for n components, keeping the first idsCount_; false without
  // memory (nothing changed).
  bool ReserveIds(size_t n) {
    if (n <= idsCapacity_) return true;
    if (n > static_cast<size_t>(-1) / sizeof(ULONG)) return false;
    size_t capacity = idsCapacity_ * 2;
    if (capacity < n) capacity = n;
    if (capacity > static_cast<size_t>(-1) / sizeof(ULONG)) capacity = n;
    auto* block = static_cast<ULONG*>(std::malloc(capacity * sizeof(ULONG)));
    if (!block) return false;
    if (idsCount_) std::memcpy(block, ids_, idsCount_ * sizeof(ULONG));
    FreeIds();
    ids_ = block;
    idsCapacity_ = capacity;
    return true;
  }

  void FreeIds() {
    if (ids_ != inline_) std::free(ids_);
    ids_ = inline_;
    idsCapacity_ = kInlineIds;
  }

  // The numbers of the current text: components "0" or a digit 1-9 and
  // digits, separated by single dots (else kMalformed); more than ten
  // digits or a value beyond 32 bits read as 4294967295. False without
  // memory.
  bool ReadIds() {
    const char* p = text_.Text();
    const char* end = p + text_.Length();
    idsCount_ = 0;
    if (!ReserveIds(CountComponents(p, text_.Length()))) return false;
    size_t n = 0;
    while (p < end) {
      const char* start = p;
      uint64_t v = 0;
      for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (p - start < kDigitsMax) v = v * 10 + static_cast<uint64_t>(*p - '0');
      }
      const auto digits = p - start;
      bool ok = digits != 0 && (digits == 1 || *start != '0');
      if (ok && p < end) ok = *p++ == '.' && p < end;
      if (!ok) {
        idsState_ = Ids::kMalformed;
        return true;
      }
      ids_[n++] = digits > kDigitsMax || v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(v);
    }
    idsCount_ = n;
    idsState_ = Ids::kValid;
    return true;
  }

  // Writes the text of the numbers when they alone are current; false
  // without memory (the text then reads as empty until a later call
  // writes it).
  bool EnsureText() {
    if (!textStale_) return true;
    // In pieces of up to 256 bytes; a piece holds at least 23 components.
    char piece[256] = {};  // (zeroed: GCC cannot see that the digits fill what is copied)
    size_t used = 0;
    bool first = true;
    auto flush = [&] {
      const bool ok = first ? text_.Assign(piece, used) : text_.Append(piece, used);
      first = false;
      used = 0;
      return ok;
    };
    for (size_t i = 0; i < idsCount_; ++i) {
      if (sizeof piece - used < 11 && !flush()) {  // ten digits and a dot
        text_.Clear();
        return false;
      }
      if (i) piece[used++] = '.';
      used = static_cast<size_t>(WriteDecimal(piece + used, ids_[i]) - piece);
    }
    if (!flush()) {
      text_.Clear();
      return false;
    }
    textStale_ = false;
    return true;
  }

  // This identifier becomes a copy of `other`; false without memory.
  bool CopyState(const CPmsObjectId& other) {
    if (!other.textStale_ && !text_.Assign(other.text_)) return false;
    idsCount_ = 0;
    if (other.idsState_ == Ids::kValid) {
      if (!ReserveIds(other.idsCount_)) return false;
      if (other.idsCount_) std::memcpy(ids_, other.ids_, other.idsCount_ * sizeof(ULONG));
      idsCount_ = other.idsCount_;
    }
    idsState_ = other.idsState_;
    textStale_ = other.textStale_;
    count_ = other.count_;
    return true;
  }

  static constexpr size_t kInlineIds = 16;
  // The most digits of a 32-bit component without leading zeros.
  static constexpr ptrdiff_t kDigitsMax = 10;

  CPmcStringBuffer text_;
  int64_t count_ = 0;  // components, -1 when not known
  bool textStale_ = false;  // only the numbers are current
  Ids idsState_ = Ids::kValid;
  size_t idsCount_ = 0;
  size_t idsCapacity_ = kInlineIds;
  ULONG* ids_ = inline_;
  ULONG inline_[kInlineIds];
};

}  // namespace

CPmsValueBase* pms_new_object_id() { return new (std::nothrow) CPmsObjectId; }

IPmsOid* pms_create_empty_oid(LONG* error) {
  auto* oid = new (std::nothrow) CPmsObjectId;
  PmcReport(error, oid ? PMC_OK : PMC_E_MEMORY);
  return oid;
}

IPmsOid* pms_create_oid(const char* text, LONG* error) {
  auto* oid = new (std::nothrow) CPmsObjectId;
  if (!oid) return PmcReport(error, PMC_E_MEMORY), nullptr;
  if (LONG rc = oid->set_text(text); rc != PMC_OK) {
    oid->release();
    return PmcReport(error, rc), nullptr;
  }
  if (!oid->is_valid()) {
    oid->release();
    return PmcReport(error, PMC_E_ARGUMENT), nullptr;
  }
  PmcReport(error, PMC_OK);
  return oid;
}
