// kp-fuzz-link: devquery_core
// Value texts and identifier operations of devquery: any input is parsed
// or refused, and what parses survives its text and index round trips.
// Input: a tag selector byte, a text, then (after '\n') identifier
// operations, one byte each.
#include <cstddef>
#include <cstdint>
#include <string>

#include "devquery/model/pms_object_id.h"

namespace {

// Both selectors index this with modulo 16, so the table must keep sixteen entries or those two
// expressions must change with it.
const ULONG kTags[] = {PMS_INTEGER,   PMS_OCTET_STRING, PMS_NULL,         PMS_OBJECT_ID,
                       PMS_IP_ADDRESS, PMS_COUNTER32,   PMS_GAUGE32,      PMS_TIME_TICKS,
                       PMS_OPAQUE,     PMS_COUNTER64,   PMS_IPV6_ADDRESS, PMS_NO_SUCH_OBJECT,
                       PMS_NO_SUCH_INSTANCE, PMS_END_OF_MIB_VIEW, PMS_UDP_ADDRESS, PMS_IPX_ADDRESS};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string TextOf(IPmsOid* oid) {
  size_t n = 0;
  const BYTE* bytes = oid->get_octets(&n, nullptr);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), n) : std::string();
}

// Dots plus one, so "1.3.6" counts 3; empty text is tested first because it would otherwise count
// 1.
size_t Count(const std::string& text) {
  if (text.empty()) return 0;
  size_t n = 1;
  for (char c : text) n += c == '.';
  return n;
}

// Components above 2^32 - 1 are kept as text but read back saturated.
bool ComponentsFit(const std::string& text) {
  // The limit is tested after each digit, so v is below 2^32 before every multiplication and the
  // 64-bit sum cannot wrap. "1.4294967296" returns false at its last digit.
  uint64_t v = 0;
  for (char c : text) {
    if (c == '.') {
      v = 0;
    } else if ((v = v * 10 + static_cast<uint64_t>(c - '0')) > 0xFFFFFFFFu) {
      return false;
    }
  }
  return true;
}

void ValueRoundTrips(ULONG tag, bool implied, const std::string& text) {
  LONG e = 0;
  IPmsValue* v = pms_create_value_from_text(text.c_str(), tag, &e);
  if (!v) return;
  IPmcString* t = v->get_text(&e);
  Check(t && e == 0);
  IPmsValue* back = pms_create_value(tag, &e);
  Check(back && back->set_text_from(t) == 0 && back->equals(v));
  back->release();
  t->release();

  // The tag test comes first, so a PMS_COUNTER64 value skips the index round trip altogether, as
  // does a value whose index length is 0.
  const bool hasIndex = tag != PMS_COUNTER64 && v->get_index_length(implied) != 0;
  IPmsOid* oid = pms_create_empty_oid(&e);
  if (hasIndex && v->append_index(oid, implied) == 0) {
    Check(oid->get_length() == v->get_index_length(implied));
    // An oversized component waives only the equality check; the pop must still succeed and leave
    // the identifier empty.
    const bool exact = tag != PMS_OBJECT_ID || ComponentsFit(text);
    IPmsValue* read = oid->pop_index(tag, &e, implied, v->get_length());
    Check(read != nullptr);
    Check(!exact || read->equals(v));
    Check(oid->get_length() == 0);
    read->release();
  }
  oid->release();
  v->release();
}

void OidOperations(const std::string& text, const std::string& ops) {
  LONG e = 0;
  IPmsOid* oid = pms_create_empty_oid(&e);
  oid->set_text(text.c_str());  // any text, valid or not
  for (unsigned char op : ops) {
    switch (op % 8) {
      // Op 56 calls remove(1, 1), while ops below 48 pass the largest size_t as the second
      // argument: op 8 calls remove(1, SIZE_MAX).
      case 0: oid->remove(op / 8 % 6, op / 48 == 0 ? static_cast<size_t>(-1) : op / 48); break;
      case 1: oid->pop_subid(&e); break;
      // The multiplication repeats the byte four times, so op 0xFA appends 0xFAFAFAFA and large
      // components are reached too.
      case 2: oid->append_subid(op * 0x01010101u); break;
      case 3:
        if (IPmcString* s = oid->pop_text(op / 8 % 4, &e)) s->release();
        break;
      case 4: oid->append_text(text.c_str()); break;
      case 5: oid->remove_prefix_text(text.c_str()); break;
      // Source and destination are the same object here.
      case 6: oid->append_oid(oid); break;
      case 7:
        if (IPmsValue* v = oid->pop_index(kTags[op / 8 % 16], &e, op & 0x80, op / 8 % 5)) v->release();
        break;
    }
    Check(oid->get_length() == Count(TextOf(oid)));
    oid->compare_text(text.c_str(), &e);
    // Repeated appends, above all of the identifier to itself, could grow the text exponentially,
    // so the run stops past 4096 characters.
    if (TextOf(oid).size() > 4096) break;
  }
  oid->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The low four bits choose the tag and bit 7 sets implied: 0x83 gives PMS_OBJECT_ID, implied.
  const ULONG tag = kTags[data[0] % 16];
  const bool implied = data[0] & 0x80;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t split = rest.find('\n');
  const std::string text = rest.substr(0, split).c_str();  // up to a NUL, as a C text
  ValueRoundTrips(tag, implied, text);
  // Unlike the text, the operations keep their NUL bytes; a zero byte runs remove(0, SIZE_MAX).
  OidOperations(text, split == std::string::npos ? std::string() : rest.substr(split + 1));
  return 0;
}
