/*
 * Drives the value classes, and in its last test the string object, through their public
 * interfaces and compares results with fixed return codes and texts. Values come from the
 * factories, mostly through Make or FromText, and sit in pointer wrappers for the length of a
 * test. Larger tests walk a table of cases, and identifiers serve both as index source and as
 * target, their text being the readable form of an index. The tests share no changeable state, so
 * they can run in any order. What they pin down is contract for callers: refusal codes, leftovers
 * after a failed parse and index layouts.
 */
#include "devquery/model/pms_value.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devquery/model/pms_object_id.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/pmc_status.h"

namespace {

using Value = PmsValuePtr;
using Oid = PmsOidPtr;
using Text = PmcStringPtr;

// One entry per type tag that the header defines, sixteen in all. A new tag has to be added here
// by hand, or the interface checks that loop over this list pass it by.
const ULONG kAllTags[] = {PMS_INTEGER,  PMS_OCTET_STRING,   PMS_NULL,          PMS_OBJECT_ID,        PMS_IP_ADDRESS,
                          PMS_COUNTER32, PMS_GAUGE32,       PMS_TIME_TICKS,    PMS_OPAQUE,           PMS_COUNTER64,
                          PMS_IPV6_ADDRESS, PMS_NO_SUCH_OBJECT, PMS_NO_SUCH_INSTANCE, PMS_END_OF_MIB_VIEW,
                          PMS_UDP_ADDRESS, PMS_IPX_ADDRESS};

// The code starts at 1, which is none of the library's codes, so a factory that forgets to write 0
// on success is noticed. EXPECT does not stop the test: after a failure the caller still gets the
// pointer, possibly null.
Value Make(ULONG tag) {
  LONG e = 1;
  Value v(pms_create_value(tag, &e));
  EXPECT_EQ(e, PMC_OK) << tag;
  return v;
}

// For text that must parse. Cases that expect a refusal call the factory directly, since a nonzero
// code here fails the test.
Value FromText(const char* text, ULONG tag) {
  LONG e = 1;
  Value v(pms_create_value_from_text(text, tag, &e));
  EXPECT_EQ(e, PMC_OK) << text;
  return v;
}

// A failed write still yields a text object, whose c_str() is null, and building a std::string
// from null is undefined; hence the second check. The length comes from the object and not from a
// NUL, so a NUL counted in the text stays in the result.
std::string TextOf(IPmsValue* v, LONG* rc = nullptr) {
  LONG e = 1;
  Text t(v->get_text(&e));
  if (rc) *rc = e;
  if (!t || !t->c_str()) return "";
  return std::string(t->c_str(), t->get_length());
}

// For an identifier get_octets hands out its dotted text, not its components, so index forms can
// be compared as strings such as "2.97.98".
std::string OidText(IPmsOid* oid) {
  size_t n = 0;
  const BYTE* bytes = oid->get_octets(&n, nullptr);
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

// get_length counts elements, not bytes: a Counter64 answers 1, a fresh IpAddress already 4, an
// empty identifier 0.
TEST(PmsValueTest, FactoryKnowsEveryTagAndNoOther) {
  const struct {
    ULONG tag;
    size_t length;
  } lengths[] = {{PMS_INTEGER, 1},    {PMS_OCTET_STRING, 0},  {PMS_NULL, 0},         {PMS_OBJECT_ID, 0},
                 {PMS_IP_ADDRESS, 4}, {PMS_COUNTER32, 1},     {PMS_GAUGE32, 1},      {PMS_TIME_TICKS, 1},
                 {PMS_OPAQUE, 0},     {PMS_COUNTER64, 1},     {PMS_IPV6_ADDRESS, 16}, {PMS_NO_SUCH_OBJECT, 0},
                 {PMS_NO_SUCH_INSTANCE, 0}, {PMS_END_OF_MIB_VIEW, 0}, {PMS_UDP_ADDRESS, 6}, {PMS_IPX_ADDRESS, 12}};
  for (const auto& c : lengths) {
    Value v = Make(c.tag);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->get_type(), c.tag);
    EXPECT_EQ(v->get_length(), c.length) << c.tag;
    EXPECT_EQ(v->as_oid() != nullptr, c.tag == PMS_OBJECT_ID);
  }
  // These are numbers next to or between the known tags, for example 0x45 between Opaque and
  // Counter64, so a range check in place of an exact match would be caught.
  for (ULONG tag : {0u, 1u, 3u, 0x45u, 0x47u, 0x83u, 0xFF01u, 0xFF04u}) {
    LONG e = 0;
    EXPECT_EQ(pms_create_value(tag, &e), nullptr) << tag;
    EXPECT_EQ(e, PMC_E_ARGUMENT);
  }
  EXPECT_EQ(pms_create_value(3, nullptr), nullptr);  // a null error out-parameter is fine
}

// The tag is judged before the number is set: the known tag Gauge32 fails with "not applicable"
// from set_integer, while tag 3 fails earlier with the argument error.
TEST(PmsValueTest, IntegerFactoryAcceptsOnlyInteger) {
  LONG e = 0;
  EXPECT_EQ(pms_create_integer_value(5, PMS_GAUGE32, &e), nullptr);
  EXPECT_EQ(e, PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(pms_create_integer_value(5, 3, &e), nullptr);
  EXPECT_EQ(e, PMC_E_ARGUMENT);
  Value v(pms_create_integer_value(-5, PMS_INTEGER, &e));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->get_integer(nullptr), -5);
  EXPECT_EQ(pms_create_value_from_text(nullptr, PMS_INTEGER, &e), nullptr);
  EXPECT_EQ(e, PMC_E_ARGUMENT);
}

// The last column shows what a refused text leaves in a fresh value. Addresses stay all zero, but
// Counter64 keeps the digits read so far: for "18446744073709551616" the final 6 would pass 2^64 -
// 1, so 1844674407370955161 remains. The port is decimal for UDP and hexadecimal for IPX, so the
// first values too large are written 65536 and 10000. INTEGER and the 32-bit unsigned types accept
// anything and stop at the first character that is no digit.
TEST(PmsValueTest, TextFormsPerType) {
  const struct {
    ULONG tag;
    const char* input;
    LONG rc;
    const char* written;  // the text written afterwards
  } cases[] = {
      {PMS_IP_ADDRESS, "1.2.3.4", PMC_OK, "1.2.3.4"},
      {PMS_IP_ADDRESS, "1.2.3.256", PMC_E_ARGUMENT, "0.0.0.0"},
      {PMS_IP_ADDRESS, "1.2.3.4xyz", PMC_OK, "1.2.3.4"},  // scanf ignores what follows
      {PMS_IP_ADDRESS, " 10. 0.0.1", PMC_OK, "10.0.0.1"},
      {PMS_IP_ADDRESS, "1.2.3", PMC_E_ARGUMENT, "0.0.0.0"},
      {PMS_IP_ADDRESS, "-1.2.3.4", PMC_E_ARGUMENT, "0.0.0.0"},
      {PMS_IP_ADDRESS, "1.2.3.99999999999999999999", PMC_E_ARGUMENT, "0.0.0.0"},
      {PMS_IPV6_ADDRESS, "fe80::1", PMC_E_ARGUMENT, "0:0:0:0:0:0:0:0"},
      {PMS_IPV6_ADDRESS, "fe80:0:0:0:0:0:0:1", PMC_OK, "fe80:0:0:0:0:0:0:1"},
      {PMS_IPV6_ADDRESS, "FE80:0:0:0:0:0:0:01", PMC_OK, "fe80:0:0:0:0:0:0:1"},
      {PMS_IPV6_ADDRESS, "12345:0:0:0:0:0:0:ffff", PMC_OK, "2345:0:0:0:0:0:0:ffff"},  // bits above 16 dropped
      {PMS_UDP_ADDRESS, "10.0.0.1/161", PMC_OK, "10.0.0.1/161"},
      {PMS_UDP_ADDRESS, "10.0.0.1/65536", PMC_E_ARGUMENT, "0.0.0.0/0"},
      {PMS_UDP_ADDRESS, "10.0.0.1", PMC_E_ARGUMENT, "0.0.0.0/0"},
      {PMS_IPX_ADDRESS, "0000000a:00aa00bb00cc/4000", PMC_OK, "0000000a:00aa00bb00cc/4000"},
      {PMS_IPX_ADDRESS, "0000000a:00aa00bb00cc/10000", PMC_E_ARGUMENT, "00000000:000000000000/0"},
      {PMS_IPX_ADDRESS, "0000000a-00aa00bb00cc/4000", PMC_E_ARGUMENT, "00000000:000000000000/0"},
      {PMS_COUNTER64, "4294967296", PMC_OK, "4294967296"},
      {PMS_COUNTER64, "18446744073709551615", PMC_OK, "18446744073709551615"},
      {PMS_COUNTER64, "12a", PMC_E_ARGUMENT, "12"},  // the digits before the bad character stay
      {PMS_COUNTER64, "18446744073709551616", PMC_E_ARGUMENT, "1844674407370955161"},
      {PMS_COUNTER64, "", PMC_OK, "0"},
      {PMS_INTEGER, "abc", PMC_OK, "0"},
      {PMS_INTEGER, "  -17x", PMC_OK, "-17"},
      {PMS_INTEGER, "99999999999", PMC_OK, "2147483647"},
      {PMS_GAUGE32, "-1", PMC_OK, "4294967295"},
      {PMS_GAUGE32, "3000000000", PMC_OK, "3000000000"},
      {PMS_COUNTER32, "12 monkeys", PMC_OK, "12"},
      {PMS_TIME_TICKS, "360000", PMC_OK, "360000"},
      {PMS_OCTET_STRING, "hello", PMC_OK, "hello"},
      {PMS_OPAQUE, "", PMC_OK, ""},
      {PMS_NULL, "x", PMC_E_NOT_APPLICABLE, ""},
      {PMS_NO_SUCH_OBJECT, "x", PMC_E_NOT_APPLICABLE, ""},
  };
  for (const auto& c : cases) {
    // A new value for each row, because a failed parse may leave part of its input behind and
    // would colour the next row.
    Value v = Make(c.tag);
    EXPECT_EQ(v->set_text(c.input), c.rc) << c.tag << " " << c.input;
    // c_str() cuts the text at its first NUL. The IPX text counts its closing NUL in the length,
    // so comparing the whole std::string with the 26 characters expected would fail.
    EXPECT_EQ(TextOf(v.get()).c_str(), std::string(c.written)) << c.tag << " " << c.input;
  }
}

TEST(PmsValueTest, IpAddressFromTextReadsBigEndian) {
  LONG e = 0;
  EXPECT_EQ(pms_create_value_from_text("1.2.3.256", PMS_IP_ADDRESS, &e), nullptr);
  EXPECT_EQ(e, PMC_E_ARGUMENT);
  Value v = FromText("1.2.3.4", PMS_IP_ADDRESS);
  EXPECT_EQ(v->get_unsigned(&e), 0x01020304u);
  EXPECT_EQ(TextOf(v.get()), "1.2.3.4");
  // The same order on the way in: 0xC0 is 192, 0xA8 is 168, then 0 and 1.
  EXPECT_EQ(v->set_unsigned(0xC0A80001u), PMC_OK);
  EXPECT_EQ(TextOf(v.get()), "192.168.0.1");
}

TEST(PmsValueTest, IpxTextCountsItsNul) {
  Value v = FromText("0000000a:00aa00bb00cc/4000", PMS_IPX_ADDRESS);
  // The socket part of the text is hexadecimal, so "4000" is 0x4000, or 16384 in decimal.
  EXPECT_EQ(v->get_port(nullptr), 0x4000);
  Text t(v->get_text(nullptr));
  // 8 network digits, a colon, 12 node digits, a slash and 4 socket digits make 26 characters; the
  // NUL is the 27th. Callers that append this text to another must expect that extra byte.
  EXPECT_EQ(t->get_length(), 27u);
  EXPECT_EQ(t->c_str()[26], '\0');
  EXPECT_STREQ(t->c_str(), "0000000a:00aa00bb00cc/4000");
  // The text reads back through set_text_from, which stops at the NUL.
  Value copy = Make(PMS_IPX_ADDRESS);
  EXPECT_EQ(copy->set_text_from(t.get()), PMC_OK);
  EXPECT_TRUE(copy->equals(v.get()));
}

TEST(PmsValueTest, Counter64HalvesAndText) {
  Value v = Make(PMS_COUNTER64);
  v->set_high(1);
  v->set_low(0);
  // High half 1 and low half 0 give 1 * 2^32 + 0 = 4294967296.
  EXPECT_EQ(TextOf(v.get()), "4294967296");
  EXPECT_EQ(v->get_unsigned(nullptr), 0u);
  // set_unsigned replaces the whole number, so the high half set above must go back to 0.
  v->set_unsigned(7);
  EXPECT_EQ(v->get_high(nullptr), 0u);
  EXPECT_EQ(v->get_low(nullptr), 7u);
  // The length is 1 although append_index refuses the type just below; a nonzero length is
  // therefore no promise that an index form exists.
  EXPECT_EQ(v->get_index_length(false), 1u);
  Oid oid(pms_create_empty_oid(nullptr));
  EXPECT_EQ(v->append_index(oid.get(), false), PMC_E_NOT_APPLICABLE);
}

TEST(PmsValueTest, UdpAddressIndexForm) {
  Value v = FromText("10.0.0.1/161", PMS_UDP_ADDRESS);
  EXPECT_EQ(v->get_port(nullptr), 161);
  EXPECT_EQ(v->get_unsigned(nullptr), 0x0A000001u);
  // A leading 1, the count 6 and six octets make 8 sub-identifiers. The implied form drops the
  // count but keeps the leading 1, hence 7.
  EXPECT_EQ(v->get_index_length(false), 8u);
  EXPECT_EQ(v->get_index_length(true), 7u);
  Oid oid(pms_create_oid("9", nullptr));
  EXPECT_EQ(v->append_index(oid.get(), false), PMC_OK);
  // The port takes two octets, high one first: 161 is 0.161. The 9 in front shows that
  // append_index keeps what the identifier held.
  EXPECT_EQ(OidText(oid.get()), "9.1.6.10.0.0.1.0.161");
  // assign_index discards the old content, so neither the 9 nor the first index form is left.
  EXPECT_EQ(v->assign_index(oid.get(), true), PMC_OK);
  EXPECT_EQ(OidText(oid.get()), "1.10.0.0.1.0.161");
  Value back = Make(PMS_UDP_ADDRESS);
  // The count argument 0 does not matter here, as the address has a fixed size.
  EXPECT_EQ(back->set_from_index(oid.get(), true, 0), PMC_OK);
  EXPECT_TRUE(back->equals(v.get()));
  const struct {
    const char* index;
    bool implied;
    // In row order: wrong leading number, wrong octet count, a component above 255, an index that
    // ends after four of the six octets, and no component at all. The last two have codes of their
    // own, so callers can tell a short index from one of another type.
    LONG rc;
  } bad[] = {{"2.6.10.0.0.1.0.161", false, PMC_E_INDEX_TYPE},
             {"1.4.10.0.0.1.0.161", false, PMC_E_INDEX_TYPE},
             {"1.6.10.0.0.1.0.256", false, PMC_E_INDEX_TYPE},
             {"1.6.10.0.0.1", false, PMC_E_OUT_OF_RANGE},
             {"", true, PMC_E_EMPTY}};
  for (const auto& c : bad) {
    Oid index(pms_create_oid(c.index, nullptr));
    EXPECT_EQ(back->set_from_index(index.get(), c.implied, 0), c.rc) << c.index;
  }
}

TEST(PmsValueTest, IpxAddressIndexForm) {
  Value v = FromText("0000000a:00aa00bb00cc/4000", PMS_IPX_ADDRESS);
  Oid oid(pms_create_empty_oid(nullptr));
  EXPECT_EQ(v->assign_index(oid.get(), false), PMC_OK);
  EXPECT_EQ(OidText(oid.get()), "5.12.0.0.0.10.0.170.0.187.0.204.64.0");
  EXPECT_EQ(oid->get_length(), v->get_index_length(false));
  Value back = Make(PMS_IPX_ADDRESS);
  EXPECT_EQ(back->set_from_index(oid.get(), false, 0), PMC_OK);
  EXPECT_TRUE(back->equals(v.get()));
}

TEST(PmsValueTest, OctetStringIndexForms) {
  Value v = FromText("ab", PMS_OCTET_STRING);
  Oid oid(pms_create_empty_oid(nullptr));
  EXPECT_EQ(v->assign_index(oid.get(), false), PMC_OK);
  // The count 2 comes first, then the character codes of "ab". The implied form below leaves the
  // count out, so a reader must know by other means where the string ends.
  EXPECT_EQ(OidText(oid.get()), "2.97.98");
  EXPECT_EQ(v->assign_index(oid.get(), true), PMC_OK);
  EXPECT_EQ(OidText(oid.get()), "97.98");
  // The count argument matters for the implied form alone, and a count beyond the end, such as 9
  // for three components, takes what is there. In the other form a leading 3 in "3.97.98" does not
  // exceed the three components and fails later, at the missing octet, while the 5 in "5.1"
  // exceeds two and is refused as a wrong type.
  const struct {
    const char* index;
    bool implied;
    size_t count;
    LONG rc;
    const char* read;
  } cases[] = {
      {"2.97.98", false, 0, PMC_OK, "ab"},
      {"3.97.98", false, 0, PMC_E_OUT_OF_RANGE, "ab"},  // the third octet is beyond the end
      {"2.97.300", false, 0, PMC_E_INDEX_TYPE, "a"},
      {"5.1", false, 0, PMC_E_INDEX_TYPE, ""},           // length above the component count
      {"0", false, 0, PMC_OK, ""},
      {"97.98.99", true, 2, PMC_OK, "ab"},
      {"97.98.99", true, static_cast<size_t>(-1), PMC_OK, "abc"},
      {"97.98.99", true, 9, PMC_OK, "abc"},
  };
  for (const auto& c : cases) {
    Oid index(pms_create_oid(c.index, nullptr));
    Value s = Make(PMS_OCTET_STRING);
    EXPECT_EQ(s->set_from_index(index.get(), c.implied, c.count), c.rc) << c.index;
    // Contents are compared after success; for a refused index this test fixes the return code.
    if (c.rc == PMC_OK) {
      EXPECT_EQ(TextOf(s.get()), c.read) << c.index;
    }
    EXPECT_EQ(OidText(index.get()), c.index);  // the identifier is not changed
  }
}

TEST(PmsValueTest, IpAddressIndexAlwaysHasFourOctets) {
  Value v = Make(PMS_IP_ADDRESS);
  Oid a(pms_create_oid("4.1.2.3.4", nullptr));
  EXPECT_EQ(v->set_from_index(a.get(), false, 0), PMC_OK);
  EXPECT_EQ(TextOf(v.get()), "1.2.3.4");
  Oid b(pms_create_oid("3.1.2.3", nullptr));
  // A leading count other than 4 is refused as a wrong type even though the octets present agree
  // with it.
  EXPECT_EQ(v->set_from_index(b.get(), false, 0), PMC_E_INDEX_TYPE);
  Oid c(pms_create_oid("9.8.7.6.5", nullptr));
  // Four components are taken and the trailing 5 is left over without an error, so an index can
  // hold further values behind the address.
  EXPECT_EQ(v->set_from_index(c.get(), true, 2), PMC_OK);  // implied: the count is ignored
  EXPECT_EQ(TextOf(v.get()), "9.8.7.6");
}

TEST(PmsValueTest, NumbersHaveOneComponentIndex) {
  Value i = Make(PMS_INTEGER);
  i->set_integer(-1);
  Oid oid(pms_create_oid("9.9", nullptr));
  EXPECT_EQ(i->assign_index(oid.get(), false), PMC_OK);
  // Sub-identifiers are unsigned 32-bit numbers, so -1 goes out as its bit pattern, 2^32 - 1.
  EXPECT_EQ(OidText(oid.get()), "4294967295");
  Value g = Make(PMS_GAUGE32);
  Oid from(pms_create_oid("7.1", nullptr));
  // The leading component 7 is read; the 1 behind it is no error.
  EXPECT_EQ(g->set_from_index(from.get(), true, 0), PMC_OK);
  EXPECT_EQ(g->get_unsigned(nullptr), 7u);
  Oid empty(pms_create_empty_oid(nullptr));
  // An identifier without components and a null identifier get different codes.
  EXPECT_EQ(g->set_from_index(empty.get(), false, 0), PMC_E_EMPTY);
  EXPECT_EQ(g->set_from_index(nullptr, false, 0), PMC_E_ARGUMENT);
  EXPECT_EQ(g->append_index(nullptr, false), PMC_E_ARGUMENT);
}

TEST(PmsValueTest, SlotsOfOtherTypesAreNotApplicable) {
  Value gauge = Make(PMS_GAUGE32);
  Value integer = Make(PMS_INTEGER);
  Value null = Make(PMS_NULL);
  Value ip = Make(PMS_IP_ADDRESS);
  LONG e = 0;
  // The signed getter answers -1, the same bits as the 0xFFFFFFFF of the unsigned ones. Since -1
  // is also a valid INTEGER, the error code has to decide.
  EXPECT_EQ(gauge->get_integer(&e), -1);
  EXPECT_EQ(e, PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(integer->get_unsigned(&e), 0xFFFFFFFFu);
  EXPECT_EQ(e, PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(ip->get_port(&e), 0xFFFF);
  EXPECT_EQ(e, PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(gauge->get_high(nullptr), 0xFFFFFFFFu);  // a null error out-parameter is fine
  EXPECT_EQ(gauge->set_high(1), PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(integer->set_unsigned(1), PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(integer->get_element(0, &e), 0xFFFFFFFFu);
  EXPECT_EQ(e, PMC_E_NOT_APPLICABLE);
  size_t n = 0;
  EXPECT_EQ(integer->get_octets(&n, &e), nullptr);
  EXPECT_EQ(e, PMC_E_NOT_APPLICABLE);
  // copy_from wants the same type tag, not merely a number of the same width.
  EXPECT_EQ(integer->copy_from(gauge.get()), PMC_E_ARGUMENT);
  EXPECT_FALSE(integer->equals(gauge.get()));
  EXPECT_FALSE(integer->equals(nullptr));
  LONG rc = 0;
  Text t(null->get_text(&rc));
  ASSERT_NE(t, nullptr);  // the text object comes back, empty
  EXPECT_EQ(rc, PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(t->get_length(), 0u);
  EXPECT_EQ(t->c_str(), nullptr);
}

TEST(PmsValueTest, OctetsOfTheOctetFamily) {
  Value s = Make(PMS_OCTET_STRING);
  std::string big(300, '\0');
  // The cast keeps the low eight bits, so the bytes run 0 to 255 and then begin again at 0. The
  // content has NULs and bytes above 127 in it.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i);
  EXPECT_EQ(s->set_octets(reinterpret_cast<const BYTE*>(big.data()), big.size()), PMC_OK);
  size_t n = 0;
  const BYTE* bytes = s->get_octets(&n, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), n), big);
  LONG e = 0;
  // Byte 299 holds 299 - 256 = 43. Index 300 is one past the end and must be refused.
  EXPECT_EQ(s->get_element(299, &e), 43u);
  EXPECT_EQ(s->get_element(300, &e), 0xFFFFFFFFu);
  EXPECT_EQ(e, PMC_E_ARGUMENT);
  EXPECT_EQ(s->get_octets(nullptr, &e), nullptr);
  EXPECT_EQ(e, PMC_E_ARGUMENT);
  Text octets(s->get_octets_string(nullptr));
  EXPECT_EQ(octets->get_length(), 300u);
  // With null bytes the length 5 is ignored and the string becomes empty; a fixed-size address
  // refuses the same call further down.
  EXPECT_EQ(s->set_octets(nullptr, 5), PMC_OK);
  EXPECT_EQ(s->get_length(), 0u);

  Value ip = Make(PMS_IP_ADDRESS);
  const BYTE four[] = {1, 2, 3, 4};
  EXPECT_EQ(ip->set_octets(four, 3), PMC_E_ARGUMENT);
  EXPECT_EQ(ip->set_octets(nullptr, 4), PMC_E_ARGUMENT);  // an address keeps its four octets
  EXPECT_EQ(ip->set_octets(four, 4), PMC_OK);
  EXPECT_EQ(TextOf(ip.get()), "1.2.3.4");
  // Clearing an address zeroes its octets and keeps their number, unlike an octet string, which
  // becomes empty.
  ip->clear();
  EXPECT_EQ(ip->get_length(), 4u);
  EXPECT_EQ(TextOf(ip.get()), "0.0.0.0");
  Value udp = Make(PMS_UDP_ADDRESS);
  EXPECT_EQ(udp->set_octets(four, 4), PMC_E_ARGUMENT);
}

// Short contents stay inside the value and longer ones move to a block:
// the bytes survive every move across that line, in both directions, from
// outside or from the value's own bytes, and byte by byte.
TEST(PmsValueTest, OctetStringKeepsItsBytesAcrossEverySize) {
  // Neighbouring bytes differ by 7 modulo 256, so a copy shifted by one place cannot pass. The
  // pattern repeats after 256 bytes, more than the largest size used.
  auto pattern = [](size_t n, int seed) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(seed + 7 * i);
    return out;
  };
  auto content = [](IPmsValue* v) {
    size_t n = 0;
    const BYTE* b = v->get_octets(&n, nullptr);
    return std::string(reinterpret_cast<const char*>(b), b ? n : 0);
  };
  Value s = Make(PMS_OCTET_STRING);
  // The order counts, as one value goes through all the sizes and starts each from the state the
  // last one left: 41 to 5 shrinks, 5 to 200 grows.
  const size_t sizes[] = {1, 10, 39, 40, 41, 5, 200, 40, 0, 129, 3};
  int seed = 1;
  for (size_t n : sizes) {
    // A new seed per round keeps bytes left over from the round before from matching by chance.
    const std::string want = pattern(n, seed++);
    ASSERT_EQ(s->set_octets(reinterpret_cast<const BYTE*>(want.data()), want.size()), PMC_OK) << n;
    EXPECT_EQ(content(s.get()), want) << n;
    // Cloned before the value is overwritten from its own bytes, so that the comparison at the end
    // of the round would expose shared storage.
    Value copy(s->clone(nullptr));
    ASSERT_NE(copy, nullptr);
    // The value's own bytes less the first one.
    if (n > 1) {
      size_t m = 0;
      const BYTE* own = s->get_octets(&m, nullptr);
      // Source and target overlap here. The value must not give up or overwrite its old bytes
      // before they are copied; with 41 bytes the result is 40, so the content may also change its
      // place during the call.
      ASSERT_EQ(s->set_octets(own + 1, m - 1), PMC_OK) << n;
      EXPECT_EQ(content(s.get()), want.substr(1)) << n;
    }
    EXPECT_EQ(content(copy.get()), want) << n;  // the clone has bytes of its own
  }

  // Byte by byte from an index, past the inside bytes.
  Oid index(pms_create_empty_oid(nullptr));
  std::string want;
  // The components run from 200 down to 141, so each fits an octet.
  for (ULONG i = 0; i < 60; ++i) {
    ASSERT_EQ(index->append_subid(200 - i), PMC_OK);
    want.push_back(static_cast<char>(200 - i));
  }
  Value t = Make(PMS_OCTET_STRING);
  ASSERT_EQ(t->set_from_index(index.get(), true, static_cast<size_t>(-1)), PMC_OK);
  EXPECT_EQ(content(t.get()), want);
  Value back = Make(PMS_OCTET_STRING);
  ASSERT_EQ(back->copy_from(t.get()), PMC_OK);
  EXPECT_EQ(content(back.get()), want);
}

TEST(PmsValueTest, CloneAndCopyKeepTypeAndData) {
  const struct {
    ULONG tag;
    const char* text;
  } cases[] = {{PMS_INTEGER, "-42"},       {PMS_OCTET_STRING, "octets"},
               {PMS_IP_ADDRESS, "1.2.3.4"}, {PMS_COUNTER32, "7"},
               {PMS_GAUGE32, "8"},          {PMS_TIME_TICKS, "9"},
               {PMS_OPAQUE, "opaque"},      {PMS_COUNTER64, "4294967297"},
               {PMS_IPV6_ADDRESS, "1:2:3:4:5:6:7:8"}, {PMS_UDP_ADDRESS, "1.2.3.4/5"},
               {PMS_IPX_ADDRESS, "01020304:050607080900/abc"}, {PMS_OBJECT_ID, "1.3.6.1"}};
  // The texts in the table all stand for something other than the initial value; otherwise the
  // check that a fresh value differs would fail.
  for (const auto& c : cases) {
    Value v = FromText(c.text, c.tag);
    LONG e = 1;
    Value copy(v->clone(&e));
    ASSERT_NE(copy, nullptr) << c.tag;
    EXPECT_EQ(e, PMC_OK);
    EXPECT_EQ(copy->get_type(), c.tag);
    EXPECT_TRUE(copy->equals(v.get())) << c.tag;
    Value other = Make(c.tag);
    EXPECT_FALSE(other->equals(v.get())) << c.tag;
    EXPECT_EQ(other->copy_from(v.get()), PMC_OK);
    EXPECT_TRUE(other->equals(v.get()));
    EXPECT_EQ(TextOf(other.get()), TextOf(v.get()));
  }
  // Exceptions accept no text, so they cannot go through the table. Their tag is all the data they
  // have: two with the same tag are equal, two with different tags are not.
  Value ex = Make(PMS_END_OF_MIB_VIEW);
  Value ex2(ex->clone(nullptr));
  EXPECT_EQ(ex2->get_type(), PMS_END_OF_MIB_VIEW);
  EXPECT_TRUE(ex2->equals(ex.get()));
  EXPECT_FALSE(Make(PMS_NO_SUCH_OBJECT)->equals(ex.get()));
  // An IpAddress and a UDP address are different types.
  EXPECT_EQ(Make(PMS_IP_ADDRESS)->copy_from(Make(PMS_UDP_ADDRESS).get()), PMC_E_ARGUMENT);
}

TEST(PmsValueTest, QueryInterfaceFollowsTheClassTree) {
  const struct {
    ULONG tag;
    // Ids of the value's own class and of a class it derives from: Counter32 and TimeTicks also
    // answer as Gauge32, Opaque and the addresses listed as OCTET STRING. Siblings refuse each
    // other. The exceptions share one id, so an id made from the tag 0x81 is refused.
    std::vector<ULONG> answered;
    std::vector<ULONG> refused;
  } cases[] = {
      {PMS_COUNTER32, {0xF0000041, 0xF0000042}, {0xF0000043, 0xF0000002}},
      {PMS_TIME_TICKS, {0xF0000043, 0xF0000042}, {0xF0000041}},
      {PMS_OPAQUE, {0xF0000044, 0xF0000004}, {0xF0000040}},
      {PMS_UDP_ADDRESS, {0xF000FF02, 0xF0000004}, {0xF0000040}},
      {PMS_IP_ADDRESS, {0xF0000040, 0xF0000004}, {0xF000FF02}},
      {PMS_IPX_ADDRESS, {0xF000FF03, 0xF0000004}, {0xF0000040}},
      {PMS_NO_SUCH_INSTANCE, {0xF000FF01}, {0xF0000081}},
      {PMS_OBJECT_ID, {6, 0xF0000006}, {0xF0000004}},
      {PMS_INTEGER, {0xF0000002}, {2, 0xF0000042}},
  };
  for (const auto& c : cases) {
    Value v = Make(c.tag);
    for (ULONG id : c.answered) {
      void* out = nullptr;
      v->query_interface(id, &out);
      EXPECT_NE(out, nullptr) << c.tag << " " << std::hex << id;
    }
    for (ULONG id : c.refused) {
      // Starts as a non-null pointer, so the check proves that a refusal writes null and does not
      // just leave the variable alone.
      void* out = reinterpret_cast<void*>(1);
      v->query_interface(id, &out);
      EXPECT_EQ(out, nullptr) << c.tag << " " << std::hex << id;
    }
  }
  for (ULONG tag : kAllTags) {
    Value v = Make(tag);
    void* out = nullptr;
    v->query_interface(PMS_IID_VALUE, &out);
    // Compares plain addresses. This holds because IPmsValue is a virtual base, which gives an
    // object a single such view; a pointer to another base could differ.
    EXPECT_EQ(out, static_cast<void*>(v.get())) << tag;
    v->query_interface(PMS_IID_VALUE_BASE, &out);
    EXPECT_NE(out, nullptr);
    // A null out pointer must be tolerated, as there is no return code to report it.
    v->query_interface(PMS_IID_VALUE, nullptr);  // nothing happens
  }
}

// Records which visitor slot a value chose.
class SlotVisitor final : public IPmsValueVisitor {
 public:
  // The results number the slots in the order of their declaration, from 0 to 12. accept() passes
  // a visitor's result through, so the number alone tells which slot ran and the visitor needs no
  // state.
  LONG visit_oid(IPmsOid*) override { return 0; }
  LONG visit_octet_string(IPmsValue*) override { return 1; }
  LONG visit_integer(IPmsValue*) override { return 2; }
  LONG visit_null(IPmsValue*) override { return 3; }
  LONG visit_counter32(IPmsValue*) override { return 4; }
  LONG visit_gauge32(IPmsValue*) override { return 5; }
  LONG visit_time_ticks(IPmsValue*) override { return 6; }
  LONG visit_counter64(IPmsValue*) override { return 7; }
  LONG visit_ip_address(IPmsValue*) override { return 8; }
  LONG visit_ipv6_address(IPmsValue*) override { return 9; }
  LONG visit_udp_address(IPmsValue*) override { return 10; }
  LONG visit_ipx_address(IPmsValue*) override { return 11; }
  LONG visit_exception(IPmsValue*) override { return 12; }
};

TEST(PmsValueTest, AcceptCallsTheVisitorSlotOfTheKind) {
  const struct {
    ULONG tag;
    LONG slot;
  } cases[] = {{PMS_OBJECT_ID, 0},  {PMS_OCTET_STRING, 1}, {PMS_OPAQUE, 1},      {PMS_INTEGER, 2},
               {PMS_NULL, 3},       {PMS_COUNTER32, 4},    {PMS_GAUGE32, 5},     {PMS_TIME_TICKS, 6},
               {PMS_COUNTER64, 7},  {PMS_IP_ADDRESS, 8},   {PMS_IPV6_ADDRESS, 9}, {PMS_UDP_ADDRESS, 10},
               {PMS_IPX_ADDRESS, 11}, {PMS_NO_SUCH_OBJECT, 12}, {PMS_END_OF_MIB_VIEW, 12}};
  SlotVisitor visitor;
  for (const auto& c : cases) {
    Value v = Make(c.tag);
    // A result above 0 must come back unchanged too. Opaque shares slot 1 with OCTET STRING, and
    // the exceptions tested share slot 12.
    EXPECT_EQ(v->accept(&visitor), c.slot) << c.tag;
    EXPECT_EQ(v->accept(nullptr), PMC_E_ARGUMENT);
  }
}

TEST(PmsValueTest, StringObject) {
  LONG e = 1;
  Text s(pmc_create_string(&e));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(e, PMC_OK);
  EXPECT_EQ(s->c_str(), nullptr);  // empty: no buffer, not ""
  // With length 0 the pointer's content is not compared, so "x" equals the empty string. A null
  // text, by contrast, equals nothing, not even an empty string.
  EXPECT_TRUE(s->equals("x", 0));
  EXPECT_FALSE(s->equals_text(nullptr));
  EXPECT_EQ(s->set_text("1.3"), PMC_OK);
  EXPECT_EQ(s->append_text(".6"), PMC_OK);
  // Appending null is a success that changes nothing, so the string is still "1.3.6" for the next
  // step.
  EXPECT_EQ(s->append_text(nullptr), PMC_OK);
  // The source lies in the buffer that has to grow, so the bytes must be taken over before the old
  // buffer goes.
  EXPECT_EQ(s->append(s->c_str(), s->get_length()), PMC_OK);  // its own bytes
  EXPECT_STREQ(s->c_str(), "1.3.61.3.6");
  EXPECT_EQ(s->set("a\0b", 3), PMC_OK);
  EXPECT_EQ(s->get_length(), 3u);
  EXPECT_TRUE(s->equals("a\0b", 3));
  // Lengths count in the comparison: the content is three bytes with a NUL in the middle, and
  // stopping at that NUL would wrongly match "a".
  EXPECT_FALSE(s->equals_text("a"));
  IPmcString* raw = nullptr;
  EXPECT_EQ(s->clone(&raw), PMC_OK);
  // The wrapper takes over the raw pointer that clone handed out.
  Text copy(raw);
  EXPECT_TRUE(copy->equals_string(s.get()));
  EXPECT_FALSE(copy->equals_string(nullptr));
  EXPECT_EQ(copy->append_string(nullptr), PMC_OK);
  EXPECT_EQ(s->clone(nullptr), PMC_E_ARGUMENT);
  // Null with a nonzero length is an argument error, whereas null with length 0 empties the string
  // and brings back the null c_str().
  EXPECT_EQ(s->set(nullptr, 2), PMC_E_ARGUMENT);
  EXPECT_EQ(s->set(nullptr, 0), PMC_OK);
  EXPECT_EQ(s->c_str(), nullptr);
  EXPECT_EQ(s->set_text(nullptr), PMC_OK);
  EXPECT_EQ(s->get_length(), 0u);
}

}  // namespace
