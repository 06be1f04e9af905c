/*
 * Exercises the object identifier through its two interfaces, checking the text form, the
 * component count and the numeric form against each other. Tests build their own identifiers, so
 * no state passes between them. The helpers carry most of the checking: one compares an identifier
 * with a fresh one given the same text, another copies the numbers out for comparison. Because
 * text and numbers are each produced on demand, the order of reads inside a test is part of what
 * it checks; asking for the text earlier would hide the state in which only numbers exist.
 */
#include "devquery/model/pms_object_id.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devquery/model/pms_ptr.h"
#include "devquery/pmc_status.h"

namespace {

using Value = PmsValuePtr;
using Oid = PmsOidPtr;
using Text = PmcStringPtr;

// For valid texts only: a refused text is recorded as a failure but still returned as null, and
// callers use the result without checking it.
Oid Make(const char* text) {
  LONG e = 1;
  Oid oid(pms_create_oid(text, &e));
  EXPECT_EQ(e, PMC_OK) << text;
  return oid;
}

// Builds the string from the reported byte count, not up to a terminator, so a zero byte inside
// the text would show in a comparison.
std::string TextOf(IPmsOid* oid) {
  size_t n = 0;
  const BYTE* bytes = oid->get_octets(&n, nullptr);
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

// The text, and a component count that agrees with a fresh identifier of
// the same text (the cached count must never drift).
void ExpectOid(IPmsOid* oid, const std::string& text) {
  EXPECT_EQ(TextOf(oid), text);
  Oid fresh(pms_create_empty_oid(nullptr));
  // set_text stores malformed text too, whereas pms_create_oid would refuse it and leave nothing
  // to compare with.
  fresh->set_text(text.c_str());
  // The identifier under test may have adjusted its count step by step, while the fresh one has
  // seen just the final text; a difference means an edit changed the text and the count unequally.
  EXPECT_EQ(oid->get_length(), fresh->get_length()) << text;
}

TEST(PmsObjectIdTest, Validity) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"", true},      {"0", true},     {"1.3.6.1", true}, {"1.0.10.200", true}, {"1.03", false},
               {"1..3", false}, {"1.3.", false}, {".1.3", false},   {"1.3a", false},     {"-1.3", false},
               {"1. 3", false}, {"00", false},   {".", false}};
  for (const auto& c : cases) {
    Oid oid(pms_create_empty_oid(nullptr));
    // Storing and checking are separate: set_text accepts even "1..3" and leaves the verdict to
    // is_valid, while creation from text applies the same verdict at once and returns null. A lone
    // "0" is a valid component, but "00" and "1.03" fail on their leading zero.
    EXPECT_EQ(oid->set_text(c.text), PMC_OK);  // stored as given
    EXPECT_EQ(oid->is_valid(), c.valid) << c.text;
    LONG e = 0;
    Oid made(pms_create_oid(c.text, &e));
    EXPECT_EQ(made != nullptr, c.valid) << c.text;
    EXPECT_EQ(e, c.valid ? PMC_OK : PMC_E_ARGUMENT);
  }
  LONG e = 1;
  Oid empty(pms_create_oid(nullptr, &e));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(e, PMC_OK);
  EXPECT_EQ(empty->get_length(), 0u);
  EXPECT_EQ(pms_create_value_from_text("1..2", PMS_OBJECT_ID, &e), nullptr);
  EXPECT_EQ(e, PMC_E_ARGUMENT);
}

TEST(PmsObjectIdTest, AppendSubidOfAScalar) {
  Oid oid = Make("1.3.6.1.2.1.1.1");
  EXPECT_EQ(oid->append_subid(0), PMC_OK);
  EXPECT_EQ(TextOf(oid.get()), "1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(oid->get_length(), 9u);
  Oid empty(pms_create_empty_oid(nullptr));
  // The first component gets no dot before it. The value is the largest that fits in 32 bits, so
  // it must be written as unsigned and not come out as -1.
  empty->append_subid(4294967295u);
  ExpectOid(empty.get(), "4294967295");
}

// To be an ancestor, a text must be followed by a dot in the other one: "1.3.6.1.2" is a byte
// prefix of "1.3.6.1.20", but the next byte is '0', so the shorter merely sorts first. The empty
// identifier is not an ancestor of "1" either; it is just before it.
TEST(PmsObjectIdTest, RelationsAreTextual) {
  const struct {
    const char* a;
    const char* b;
    LONG relation;
  } cases[] = {
      {"1.3.6.1.2.1.25", "1.3.6.1.2.1.25.3.2.1.5.1", PMS_OID_ANCESTOR},
      {"1.3.6.1.2.1.25.3.2.1.5.1", "1.3.6.1.2.1.25", PMS_OID_DESCENDANT},
      {"1.3.6.1.2.1.26", "1.3.6.1.2.1.25.3", PMS_OID_AFTER},
      {"1.3.6.1.10", "1.3.6.1.9", PMS_OID_BEFORE},  // textual, not numeric
      {"1.3.6.1.2", "1.3.6.1.20", PMS_OID_BEFORE},  // a longer number is not "under"
      {"1.3.6.1.20", "1.3.6.1.2", PMS_OID_AFTER},
      {"1.3.6", "1.3.6", PMS_OID_EQUAL},
      {"", "", PMS_OID_EQUAL},
      {"", "1", PMS_OID_BEFORE},
  };
  for (const auto& c : cases) {
    Oid a(pms_create_empty_oid(nullptr));
    a->set_text(c.a);
    Oid b(pms_create_empty_oid(nullptr));
    b->set_text(c.b);
    LONG e = 1;
    EXPECT_EQ(a->compare_text(c.b, &e), c.relation) << c.a << " ? " << c.b;
    EXPECT_EQ(e, PMC_OK);
    // Both entry points must agree, since one takes the other side as text and the other takes it
    // as an object.
    EXPECT_EQ(a->compare(b.get(), &e), c.relation) << c.a << " ? " << c.b;
  }
  Oid oid = Make("1.3");
  LONG e = 0;
  EXPECT_EQ(oid->compare_text(nullptr, &e), -1);
  EXPECT_EQ(e, PMC_E_ARGUMENT);
  EXPECT_EQ(oid->compare(nullptr, &e), -1);
  EXPECT_EQ(e, PMC_E_ARGUMENT);
  EXPECT_EQ(oid->compare_text(nullptr, nullptr), -1);
}

TEST(PmsObjectIdTest, RemovePrefix) {
  Oid oid = Make("1.3.6.1.2.1.4.20.1.1.10.0.0.1");
  // The two agree through "1.3.6.1.2.1", then '0' meets '.', so the identifier does not lie under
  // this prefix. The refusal must leave text and count as they were.
  EXPECT_EQ(oid->remove_prefix_text("1.3.6.1.2.10"), PMC_E_ARGUMENT);
  ExpectOid(oid.get(), "1.3.6.1.2.1.4.20.1.1.10.0.0.1");
  // Takes six of the fourteen components and also the dot after them, so the rest starts with "4"
  // and counts eight.
  EXPECT_EQ(oid->remove_prefix_text("1.3.6.1.2.1"), PMC_OK);
  ExpectOid(oid.get(), "4.20.1.1.10.0.0.1");
  Oid prefix = Make("4.20");
  EXPECT_EQ(oid->remove_prefix(prefix.get()), PMC_OK);
  ExpectOid(oid.get(), "1.1.10.0.0.1");
  EXPECT_EQ(oid->remove_prefix_text("1.1.10.0.0.1"), PMC_OK);  // equal: nothing is left
  ExpectOid(oid.get(), "");
  EXPECT_EQ(oid->remove_prefix_text(nullptr), PMC_E_ARGUMENT);
  EXPECT_EQ(oid->remove_prefix(nullptr), PMC_E_ARGUMENT);
}

TEST(PmsObjectIdTest, RemoveRanges) {
  // Means "to the end". The range has to be limited before first and count are added: 3 +
  // (size_t)-1 wraps round to 2, which would look like a range ending before it starts.
  const size_t all = static_cast<size_t>(-1);
  const struct {
    size_t first, count;
    LONG rc;
    const char* left;
  } cases[] = {{1, 2, PMC_OK, "1.4.5"},         {0, 2, PMC_OK, "3.4.5"},   {3, all, PMC_OK, "1.2.3"},
               {5, 1, PMC_E_ARGUMENT, "1.2.3.4.5"}, {4, 1, PMC_OK, "1.2.3.4"}, {0, all, PMC_OK, ""},
               {2, 100, PMC_OK, "1.2"},         {0, 5, PMC_OK, ""},        {2, 0, PMC_OK, "1.2.3.4.5"}};
  // With five components, first may be 4 at most; 5 is refused even though it is just one past the
  // last. A count of 0 succeeds and changes nothing, and a count of 100 from 2 stops at the end,
  // leaving "1.2".
  for (const auto& c : cases) {
    Oid oid = Make("1.2.3.4.5");
    EXPECT_EQ(oid->remove(c.first, c.count), c.rc) << c.first << "," << c.count;
    ExpectOid(oid.get(), c.left);
  }
  Oid multi = Make("10.200.3000");
  // Components of different widths show that positions count components and not characters; just
  // one of the two dots around "200" may go.
  EXPECT_EQ(multi->remove(1, 1), PMC_OK);
  ExpectOid(multi.get(), "10.3000");
  Oid empty(pms_create_empty_oid(nullptr));
  EXPECT_EQ(empty->remove(0, 1), PMC_E_ARGUMENT);
  // Malformed texts keep a count that matches their text.
  Oid malformed(pms_create_empty_oid(nullptr));
  malformed->set_text(".6.1");
  // The empty piece before the leading dot counts as a component, giving "", "6" and "1".
  ASSERT_EQ(malformed->get_length(), 3u);
  // Keeps just the empty first piece, whose text is "". That text has no components, so the count
  // must fall from 3 to 0 and not to 1.
  EXPECT_EQ(malformed->remove(1, static_cast<size_t>(-1)), PMC_OK);
  ExpectOid(malformed.get(), "");
}

TEST(PmsObjectIdTest, ElementsAndPops) {
  Oid oid = Make("7.1.2");
  LONG e = 1;
  EXPECT_EQ(oid->pop_subid(&e), 7u);
  EXPECT_EQ(e, PMC_OK);
  ExpectOid(oid.get(), "1.2");
  EXPECT_EQ(oid->get_element(1, &e), 2u);
  // 4294967295 is also a legal component, so the returned value alone does not show a failure; the
  // error code does. A position past the end of a filled identifier gives PMC_E_OUT_OF_RANGE,
  // while an empty one gives PMC_E_EMPTY.
  EXPECT_EQ(oid->get_element(2, &e), 0xFFFFFFFFu);
  EXPECT_EQ(e, PMC_E_OUT_OF_RANGE);
  Oid empty(pms_create_empty_oid(nullptr));
  EXPECT_EQ(empty->pop_subid(&e), 0xFFFFFFFFu);
  EXPECT_EQ(e, PMC_E_EMPTY);
  EXPECT_EQ(empty->get_element(0, nullptr), 0xFFFFFFFFu);

  // A count equal to the length and one beyond it both take everything.
  for (size_t count : {size_t{3}, size_t{9}}) {
    Oid three = Make("1.2.3");
    Text t(three->pop_text(count, &e));
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->c_str(), "1.2.3");
    ExpectOid(three.get(), "");
  }
  Oid head = Make("10.20.30");
  Text t(head->pop_text(1, nullptr));
  EXPECT_STREQ(t->c_str(), "10");
  ExpectOid(head.get(), "20.30");
  Oid popped(head->pop_oid(1, &e));
  ASSERT_NE(popped, nullptr);
  ExpectOid(popped.get(), "20");
  ExpectOid(head.get(), "30");
  Oid none(head->pop_oid(0, &e));  // an empty prefix: nothing moves
  ExpectOid(none.get(), "");
  ExpectOid(head.get(), "30");
  EXPECT_EQ(head->pop_into(nullptr, 1), PMC_E_ARGUMENT);
  EXPECT_EQ(head->pop_text_into(nullptr, 1), PMC_E_ARGUMENT);
}

TEST(PmsObjectIdTest, IndexValuesComeAndGo) {
  LONG e = 1;
  Oid oid = Make("3.97.98.99.5");
  // The leading 3 is the length and is consumed with the three character codes 97, 98 and 99
  // ("abc"), so four components go and "5" stays.
  Value s(oid->pop_index(PMS_OCTET_STRING, &e, false, 0));
  ASSERT_NE(s, nullptr);
  Text t(s->get_text(nullptr));
  EXPECT_STREQ(t->c_str(), "abc");
  ExpectOid(oid.get(), "5");

  Oid ip = Make("1.2.3.4.9");
  // Implied means no length component comes first: the four numbers are read directly, one byte
  // each, as 0x01020304. Peeking leaves all five components in place.
  Value peeked(ip->peek_index(PMS_IP_ADDRESS, &e, true));
  ASSERT_NE(peeked, nullptr);
  EXPECT_EQ(peeked->get_unsigned(nullptr), 0x01020304u);
  ExpectOid(ip.get(), "1.2.3.4.9");
  Value popped(ip->pop_index(PMS_IP_ADDRESS, &e, true, 2));  // an address always takes four
  ASSERT_NE(popped, nullptr);
  ExpectOid(ip.get(), "9");

  Oid bad = Make("4.97.98");
  // The length promises four characters but two follow. The read has to fail before anything is
  // removed, so that the caller still has the whole identifier.
  EXPECT_EQ(bad->pop_index(PMS_OCTET_STRING, &e, false, 0), nullptr);
  EXPECT_EQ(e, PMC_E_INDEX_TYPE);
  ExpectOid(bad.get(), "4.97.98");
  EXPECT_EQ(bad->pop_index(3, &e, false, 0), nullptr);
  EXPECT_EQ(e, PMC_E_ARGUMENT);
  EXPECT_EQ(bad->pop_index_into(nullptr, false, 0), PMC_E_ARGUMENT);
  EXPECT_EQ(bad->peek_index_into(nullptr, false), PMC_E_ARGUMENT);
}

TEST(PmsObjectIdTest, IdentifierAsIndex) {
  Oid value = Make("1.3");
  Oid target = Make("9");
  // The cast chooses the overload in which the receiver grows. Without it an IPmsOid pointer
  // selects the inherited form, used two lines below, in which the receiver is written onto the
  // end of its argument.
  EXPECT_EQ(target->append_index(static_cast<IPmsValue*>(value.get()), false), PMC_OK);
  ExpectOid(target.get(), "9.2.1.3");
  EXPECT_EQ(value->append_index(target.get(), true), PMC_OK);
  ExpectOid(target.get(), "9.2.1.3.1.3");
  EXPECT_EQ(target->assign_index(static_cast<IPmsValue*>(value.get()), false), PMC_OK);
  ExpectOid(target.get(), "2.1.3");
  EXPECT_EQ(value->get_index_length(false), 3u);

  Oid read(pms_create_empty_oid(nullptr));
  Oid source = Make("2.5.6");
  // The leading 2 says how many components belong to the value, leaving "5.6". In the next case a
  // leading 4 is followed by two components, which is an index error.
  EXPECT_EQ(read->set_from_index(source.get(), false, 0), PMC_OK);
  ExpectOid(read.get(), "5.6");
  Oid tooLong = Make("4.5.6");
  EXPECT_EQ(read->set_from_index(tooLong.get(), false, 0), PMC_E_INDEX_TYPE);
  // With implied set there is no length to read, so count decides: (size_t)-1 takes all three
  // components, including the 2, and a count of 4 is out of range.
  EXPECT_EQ(read->set_from_index(source.get(), true, static_cast<size_t>(-1)), PMC_OK);
  ExpectOid(read.get(), "2.5.6");
  EXPECT_EQ(read->set_from_index(source.get(), true, 4), PMC_E_OUT_OF_RANGE);
  // Reading itself as its own index works on a copy.
  Oid self = Make("2.7.8");
  EXPECT_EQ(self->set_from_index(self.get(), false, 0), PMC_OK);
  ExpectOid(self.get(), "7.8");
  // Source and target are the same object, so the index form must be taken before the old text is
  // replaced: "7.8" has two components and becomes "2.7.8".
  EXPECT_EQ(self->assign_index(self.get(), false), PMC_OK);
  ExpectOid(self.get(), "2.7.8");
}

TEST(PmsObjectIdTest, AppendIndexFromText) {
  Oid oid = Make("1.3");
  EXPECT_EQ(oid->append_index_text("1.2.3.4", PMS_IP_ADDRESS, false), PMC_OK);
  ExpectOid(oid.get(), "1.3.4.1.2.3.4");
  // 400 does not fit in one byte of an address. The text checked after the next successful append
  // shows that the refused calls in between left no partial components behind.
  EXPECT_EQ(oid->append_index_text("1.2.3.400", PMS_IP_ADDRESS, false), PMC_E_ARGUMENT);
  EXPECT_EQ(oid->append_index_text("x", 3, false), PMC_E_ARGUMENT);
  EXPECT_EQ(oid->append_index_text(nullptr, PMS_INTEGER, false), PMC_E_ARGUMENT);
  // Implied leaves out the length, so just the six character codes are added; the address above
  // was not implied and got a 4 in front.
  EXPECT_EQ(oid->append_index_text("public", PMS_OCTET_STRING, true), PMC_OK);
  ExpectOid(oid.get(), "1.3.4.1.2.3.4.112.117.98.108.105.99");
  // A bare nullptr would fit both append_index overloads, so the cast is needed to name the one
  // under test.
  EXPECT_EQ(oid->append_index(static_cast<IPmsValue*>(nullptr), false), PMC_E_ARGUMENT);
}

TEST(PmsObjectIdTest, AppendsKeepTheCount) {
  Oid oid = Make("1.2");
  EXPECT_EQ(oid->append_text(""), PMC_OK);
  EXPECT_EQ(oid->append_text(nullptr), PMC_OK);
  ExpectOid(oid.get(), "1.2");
  EXPECT_EQ(oid->append_text("4.5"), PMC_OK);
  ExpectOid(oid.get(), "1.2.4.5");
  // The text being appended belongs to the identifier that is growing, so it must stay readable
  // while the buffer changes. Four components become eight, not more.
  EXPECT_EQ(oid->append_oid(oid.get()), PMC_OK);  // itself
  ExpectOid(oid.get(), "1.2.4.5.1.2.4.5");
  Oid empty(pms_create_empty_oid(nullptr));
  EXPECT_EQ(oid->append_oid(empty.get()), PMC_OK);
  ExpectOid(oid.get(), "1.2.4.5.1.2.4.5");
  EXPECT_EQ(empty->append_oid(oid.get()), PMC_OK);
  ExpectOid(empty.get(), "1.2.4.5.1.2.4.5");
  EXPECT_EQ(oid->append_oid(nullptr), PMC_E_ARGUMENT);
}

TEST(PmsObjectIdTest, ValueSlotsOfAnIdentifier) {
  LONG e = 1;
  Value v(pms_create_value(PMS_OBJECT_ID, &e));
  ASSERT_NE(v, nullptr);
  // A second view of the object that v owns, not a new reference to release; changes made through
  // v are visible here.
  IPmsOid* oid = v->as_oid();
  ASSERT_NE(oid, nullptr);
  EXPECT_EQ(oid->get_length(), 0u);
  EXPECT_EQ(v->set_text("1.3.6"), PMC_OK);
  // Read as an unsigned value, an identifier gives its first component; set_unsigned does the
  // reverse and replaces the whole text with one component.
  EXPECT_EQ(v->get_unsigned(&e), 1u);
  EXPECT_EQ(e, PMC_OK);
  EXPECT_EQ(v->set_unsigned(42), PMC_OK);
  ExpectOid(oid, "42");
  EXPECT_EQ(v->set_octets(reinterpret_cast<const BYTE*>("1.3.06"), 6), PMC_OK);
  EXPECT_FALSE(v->is_valid());
  Oid other = Make("1.3.6");
  EXPECT_FALSE(v->equals(other.get()));  // 1.3.6 and 1.3.06 differ
  EXPECT_EQ(v->copy_from(other.get()), PMC_OK);
  EXPECT_TRUE(v->equals(other.get()));
  Value integer(pms_create_value(PMS_INTEGER, nullptr));
  EXPECT_EQ(v->copy_from(integer.get()), PMC_E_ARGUMENT);
  EXPECT_FALSE(v->equals(integer.get()));
  EXPECT_EQ(v->set_octets(nullptr, 0), PMC_E_ARGUMENT);
  EXPECT_EQ(v->get_integer(&e), -1);
  EXPECT_EQ(e, PMC_E_NOT_APPLICABLE);
  Value copy(v->clone(&e));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_type(), PMS_OBJECT_ID);
  EXPECT_TRUE(copy->equals(v.get()));
  v->clear();
  ExpectOid(oid, "");
  // Released through the IPmsValue view (the unique_ptr) although used as an OID.
}

// The components as numbers, read from the text.
std::vector<ULONG> NumbersOf(IPmsOid* oid, LONG* error = nullptr) {
  // Starts at a wrong value so that the check below notices a refusal that fails to reset the
  // count to 0.
  size_t n = 99;
  LONG e = 1;
  const ULONG* ids = oid->get_subids(&n, &e);
  if (error) *error = e;
  if (!ids) {
    EXPECT_EQ(n, 0u);
    return {};
  }
  // The array is valid until the identifier next changes, so callers get a copy they can keep
  // across later edits.
  return std::vector<ULONG>(ids, ids + n);
}

TEST(PmsObjectIdTest, NumbersAreReadFromTheText) {
  const struct {
    const char* text;
    std::vector<ULONG> numbers;  // empty with refused: not an identifier
    bool refused;
  } cases[] = {
      {"", {}, false},
      {"0", {0}, false},
      {"1.3.6.1", {1, 3, 6, 1}, false},
      {"2.999.0.10", {2, 999, 0, 10}, false},
      {"1.3.4294967295", {1, 3, 4294967295u}, false},
      {"1.3.4294967296", {1, 3, 4294967295u}, false},  // beyond 32 bits: the largest
      {"1.3.99999999999999999999.7", {1, 3, 4294967295u, 7}, false},
      {"1.3.9999999999", {1, 3, 4294967295u}, false},
      {"1.03", {}, true},
      {"00", {}, true},
      {"1..3", {}, true},
      {"1.3.", {}, true},
      {".1.3", {}, true},
      {".", {}, true},
      {"1.3a", {}, true},
      {"-1.3", {}, true},
      {"1. 3", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Oid oid(pms_create_empty_oid(nullptr));
    ASSERT_EQ(oid->set_text(c.text), PMC_OK);
    LONG e = 1;
    // Refused text and the empty identifier both come back as an empty vector; the error code
    // checked next tells them apart. A component that is too large does not end the reading: after
    // twenty nines the 7 is still read.
    EXPECT_EQ(NumbersOf(oid.get(), &e), c.numbers);
    EXPECT_EQ(e, c.refused ? PMC_E_ARGUMENT : PMC_OK);
    EXPECT_EQ(oid->is_valid(), !c.refused);  // the same check as the text's own
    EXPECT_EQ(TextOf(oid.get()), c.text);  // reading the numbers leaves the text
  }
  // A zero byte inside the text.
  Oid oid(pms_create_empty_oid(nullptr));
  // Read as a terminated string this would end at "1.3" and pass. All five bytes belong to the
  // text, so the zero must make it invalid.
  const BYTE text[] = {'1', '.', '3', 0, '6'};
  ASSERT_EQ(oid->set_octets(text, sizeof text), PMC_OK);
  LONG e = 1;
  EXPECT_TRUE(NumbersOf(oid.get(), &e).empty());
  EXPECT_EQ(e, PMC_E_ARGUMENT);
  size_t n = 0;
  EXPECT_EQ(oid->get_subids(nullptr, &e), nullptr);
  EXPECT_EQ(e, PMC_E_ARGUMENT);
  EXPECT_EQ(oid->get_subids(&n, nullptr), nullptr);
}

// Every change of the text shows in the numbers read after it.
TEST(PmsObjectIdTest, NumbersFollowEveryChange) {
  Oid other = Make("7.8");
  const struct {
    const char* what;
    std::function<void(IPmsOid*)> change;
    std::vector<ULONG> numbers;
  } cases[] = {
      {"set_text", [](IPmsOid* o) { o->set_text("2.5"); }, {2, 5}},
      {"set_octets", [](IPmsOid* o) { o->set_octets(reinterpret_cast<const BYTE*>("3.4.5"), 3); }, {3, 4}},
      {"set_unsigned", [](IPmsOid* o) { o->set_unsigned(9); }, {9}},
      {"copy_from", [&](IPmsOid* o) { o->copy_from(other.get()); }, {7, 8}},
      {"clear", [](IPmsOid* o) { o->clear(); }, {}},
      {"append_text", [](IPmsOid* o) { o->append_text("10.11"); }, {1, 3, 6, 1, 2, 10, 11}},
      {"append_subid", [](IPmsOid* o) { o->append_subid(4294967295u); }, {1, 3, 6, 1, 2, 4294967295u}},
      {"append_oid", [&](IPmsOid* o) { o->append_oid(other.get()); }, {1, 3, 6, 1, 2, 7, 8}},
      {"remove", [](IPmsOid* o) { o->remove(1, 2); }, {1, 1, 2}},
      {"pop_subid", [](IPmsOid* o) { o->pop_subid(nullptr); }, {3, 6, 1, 2}},
      {"remove_prefix_text", [](IPmsOid* o) { o->remove_prefix_text("1.3.6"); }, {1, 2}},
      {"pop_text", [](IPmsOid* o) { PmcStringPtr t(o->pop_text(3, nullptr)); }, {1, 2}},
      {"assign_index", [](IPmsOid* o) { o->assign_index(o, false); }, {5, 1, 3, 6, 1, 2}},
      {"set_from_index", [](IPmsOid* o) { o->set_from_index(o, true, 2); }, {1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The two starting states hold the same identifier but reach it differently: one has read its
    // numbers from text, the other may have no text written yet. An edit has to work from either.
    for (bool fromNumbers : {false, true}) {
      SCOPED_TRACE(fromNumbers ? "set from numbers" : "set from text");
      Oid oid = Make("1.3.6.1.2");
      if (fromNumbers) {
        const ULONG ids[] = {1, 3, 6, 1, 2};
        ASSERT_EQ(oid->set_subids(ids, 5), PMC_OK);
      }
      // Without this read an edit that forgets to discard old numbers would go unnoticed, because
      // there would be none to go stale.
      ASSERT_EQ(NumbersOf(oid.get()), (std::vector<ULONG>{1, 3, 6, 1, 2}));  // read before the change
      c.change(oid.get());
      // Comes before the text is asked for below, so numbers that an edit changed directly are
      // seen before any text is written from them.
      EXPECT_EQ(NumbersOf(oid.get()), c.numbers);
      Oid fresh(pms_create_empty_oid(nullptr));
      fresh->set_text(TextOf(oid.get()).c_str());
      EXPECT_EQ(NumbersOf(fresh.get()), c.numbers);  // the text says the same
      EXPECT_EQ(oid->get_length(), c.numbers.size());
    }
  }
}

// An identifier set from numbers answers every question as one set from
// their text, before and after its text is first asked for, at sizes around
// its own room for components.
TEST(PmsObjectIdTest, NumbersSetDirectlyActAsTheirText) {
  for (size_t count : {1u, 2u, 15u, 16u, 17u, 40u}) {
    SCOPED_TRACE(count);
    std::vector<ULONG> ids;
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      // Mixes short and ten-digit components: positions 0 to 3 give 0, 11, 4294967293 and 33. The
      // text length therefore cannot be guessed from the count.
      ids.push_back(i % 3 == 2 ? 4294967295u - static_cast<ULONG>(i) : static_cast<ULONG>(i * 11));
      text += (i ? "." : "") + std::to_string(ids.back());
    }
    Oid oid(pms_create_empty_oid(nullptr));
    ASSERT_EQ(oid->set_subids(ids.data(), ids.size()), PMC_OK);
    EXPECT_EQ(oid->get_length(), count);
    EXPECT_TRUE(oid->is_valid());
    EXPECT_EQ(oid->get_element(count - 1, nullptr), ids.back());
    EXPECT_EQ(oid->get_unsigned(nullptr), ids[0]);
    EXPECT_EQ(NumbersOf(oid.get()), ids);

    Oid copy(oid->clone(nullptr));  // copied before any text was written
    ASSERT_NE(copy, nullptr);
    Value asValue(pms_create_value(PMS_OBJECT_ID, nullptr));
    // Has to stay above the comparison that follows, like the clone, since that comparison needs
    // the text and would end the numbers-only state.
    ASSERT_EQ(asValue->copy_from(oid.get()), PMC_OK);
    EXPECT_EQ(oid->compare_text(text.c_str(), nullptr), PMS_OID_EQUAL);
    ExpectOid(oid.get(), text);
    ExpectOid(copy.get(), text);
    EXPECT_EQ(NumbersOf(copy.get()), ids);
    Oid fromText = Make(text.c_str());
    EXPECT_TRUE(oid->equals(fromText.get()));
    EXPECT_TRUE(fromText->equals(copy.get()));
    EXPECT_TRUE(asValue->equals(fromText.get()));
    EXPECT_EQ(NumbersOf(oid.get()), ids);  // writing the text kept the numbers

    // Components appended to numbers alone, past the room for them.
    Oid grown(pms_create_empty_oid(nullptr));
    ASSERT_EQ(grown->set_subids(ids.data(), ids.size()), PMC_OK);
    std::string grownText = text;
    for (ULONG v = 0; v < 20; ++v) {
      ASSERT_EQ(grown->append_subid(v * 1000), PMC_OK);
      grownText += "." + std::to_string(v * 1000);
    }
    // Length and last element are asked for before the text, so they are answered from the grown
    // numbers; the last of twenty appended values is 19 * 1000 at position count + 19.
    EXPECT_EQ(grown->get_length(), count + 20);
    EXPECT_EQ(grown->get_element(count + 19, nullptr), 19000u);
    ExpectOid(grown.get(), grownText);
    EXPECT_EQ(NumbersOf(grown.get()).size(), count + 20);
  }
}

TEST(PmsObjectIdTest, SetSubidsArguments) {
  Oid oid = Make("1.3.6");
  // A null array with a count is refused before the old identifier is touched; null with count 0
  // is a valid way to empty it.
  EXPECT_EQ(oid->set_subids(nullptr, 2), PMC_E_ARGUMENT);
  ExpectOid(oid.get(), "1.3.6");
  EXPECT_EQ(oid->set_subids(nullptr, 0), PMC_OK);
  ExpectOid(oid.get(), "");
  EXPECT_EQ(NumbersOf(oid.get()), std::vector<ULONG>{});
  LONG e = 1;
  EXPECT_EQ(oid->get_element(0, &e), 0xFFFFFFFFu);
  EXPECT_EQ(e, PMC_E_EMPTY);
  // Its own numbers back into it.
  const ULONG ids[] = {1, 3, 6, 1, 4, 1};
  ASSERT_EQ(oid->set_subids(ids, 6), PMC_OK);
  size_t n = 0;
  const ULONG* own = oid->get_subids(&n, nullptr);
  // The source is the identifier's own array, shifted by one, so it may overlap the destination
  // and must not be discarded or overwritten before it is copied. The leading 1 drops out and five
  // components remain.
  ASSERT_EQ(oid->set_subids(own + 1, n - 1), PMC_OK);
  ExpectOid(oid.get(), "3.6.1.4.1");
}

}  // namespace
