/*
 * Checks the message model through its public interfaces, from single bindings up through lists,
 * PDUs, targets and packets to the owning lists. Ownership is tested along with the results: a raw
 * pointer is given to a setter that should take it, while an object that a setter should refuse,
 * or that a take or detach call hands out, sits in a smart pointer that releases it. A wrong
 * transfer therefore shows as a leak or a double release in a sanitizer build. Small helpers build
 * numbered lists and read them back as plain vectors, so order and content are compared in one
 * step.
 */
#include "devquery/model/pms_pdu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/pmc_status.h"

namespace {

// The interfaces have protected destructors, so the default deleter of unique_ptr would not
// compile; the smart pointers below call release() instead. No null check is needed, because
// unique_ptr does not call its deleter for null.
struct PduReleaser {
  void operator()(IPmsPdu* p) const { p->release(); }
  void operator()(IPmsVarBindList* p) const { p->release(); }
  void operator()(IPmsVarBind* p) const { p->release(); }
  void operator()(IPmsSnmpTarget* p) const { p->release(); }
  void operator()(IPmsSnmpPacket* p) const { p->release(); }
};
using PduPtr = std::unique_ptr<IPmsPdu, PduReleaser>;
using ListPtr = std::unique_ptr<IPmsVarBindList, PduReleaser>;
using BindPtr = std::unique_ptr<IPmsVarBind, PduReleaser>;
using TargetPtr = std::unique_ptr<IPmsSnmpTarget, PduReleaser>;
using PacketPtr = std::unique_ptr<IPmsSnmpPacket, PduReleaser>;

// The result belongs to the caller, so it has to go to a call that takes it or into a smart
// pointer.
IPmsOid* Oid(const char* text) { return pms_create_oid(text, nullptr); }
IPmsValue* Int(LONG v) { return pms_create_integer_value(v, PMS_INTEGER, nullptr); }

// A list of bindings 1.3.6.1.<i> = INTEGER i for i in 1..n.
ListPtr MakeList(int n) {
  ListPtr list(pms_create_var_bind_list(nullptr));
  for (int i = 1; i <= n; ++i) {
    std::string text = "1.3.6.1." + std::to_string(i);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns a list.
    EXPECT_EQ(list->add(Oid(text.c_str()), Int(i)), PMC_OK);
  }
  return list;
}

std::vector<LONG> Statuses(IPmsVarBindList* list) {
  std::vector<LONG> s;
  for (size_t i = 0; i < list->get_count(); ++i) s.push_back(list->get_at(i)->get_status());
  return s;
}

// Needs a value in each binding, which holds for lists from MakeList; the pointers read here are
// only lent.
std::vector<LONG> Values(IPmsVarBindList* list) {
  std::vector<LONG> s;
  for (size_t i = 0; i < list->get_count(); ++i) s.push_back(list->get_at(i)->get_value()->get_integer(nullptr));
  return s;
}

// googletest builds a new fixture object for each test, so sys_ is not shared between tests.
class PduModelTest : public ::testing::Test {
 protected:
  compat::testing::TestSystem sys_;
};

TEST_F(PduModelTest, NewPduAndClear) {
  // Starts at -1 so that the check for PMC_OK proves the factory wrote the status.
  LONG rc = -1;
  PduPtr pdu(pms_create_pdu(&rc));
  ASSERT_EQ(rc, PMC_OK);
  EXPECT_EQ(pdu->get_type(), PMS_PDU_NONE);
  EXPECT_EQ(pdu->get_error_status(), 0);
  EXPECT_EQ(pdu->get_error_index(), 0);
  EXPECT_EQ(pdu->get_request_id(), 0);
  EXPECT_EQ(pdu->get_var_bind_list(), nullptr);
  EXPECT_EQ(pdu->get_time_stamp(), nullptr);

  // The binding operations make the list; clear releases everything once
  // (the sanitizer build sees a double release) and keeps the request id.
  ASSERT_EQ(pdu->add_var_bind(Oid("1.3.6.1.2.1.1.1.0"), nullptr), PMC_OK);
  ASSERT_EQ(pdu->get_var_bind_list()->get_count(), 1u);
  // The null value given to add_var_bind has become a value of type PMS_NULL, so a binding added
  // this way can be read without a null check.
  EXPECT_EQ(pdu->get_var_bind_list()->get_at(0)->get_value()->get_type(), PMS_NULL);
  ASSERT_EQ(pdu->set_time_stamp(pms_create_value(PMS_TIME_TICKS, nullptr)), PMC_OK);
  ASSERT_EQ(pdu->set_enterprise(pms_create_value_from_text("1.3.6.1.4.1", PMS_OBJECT_ID, nullptr)), PMC_OK);
  pdu->set_request_id(77);
  pdu->set_type(PMS_PDU_GET);
  pdu->clear();
  EXPECT_EQ(pdu->get_type(), PMS_PDU_NONE);
  // -1 and not the 0 a new PDU starts with: a cleared PDU can be told from a new one by its error
  // status.
  EXPECT_EQ(pdu->get_error_status(), -1);
  EXPECT_EQ(pdu->get_request_id(), 77);
  EXPECT_EQ(pdu->get_var_bind_list(), nullptr);
  EXPECT_EQ(pdu->get_time_stamp(), nullptr);
  EXPECT_EQ(pdu->get_enterprise(), nullptr);
}

TEST_F(PduModelTest, TrapFieldSettersCheckTheType) {
  PduPtr pdu(pms_create_pdu(nullptr));
  // Held by a smart pointer because the setters below must refuse it and leave it with the test; a
  // setter that kept it would cause a second release.
  PmsValuePtr integer(Int(5));
  EXPECT_EQ(pdu->set_time_stamp(integer.get()), PMC_E_ARGUMENT);
  EXPECT_EQ(pdu->set_enterprise(integer.get()), PMC_E_ARGUMENT);
  EXPECT_EQ(pdu->set_time_stamp(nullptr), PMC_E_ARGUMENT);
  // Left raw because the successful set_time_stamp below passes it to the PDU.
  IPmsValue* ticks = pms_create_value(PMS_TIME_TICKS, nullptr);
  ticks->set_unsigned(9);
  ASSERT_EQ(pdu->set_time_stamp(ticks), PMC_OK);
  EXPECT_EQ(pdu->set_time_stamp(integer.get()), PMC_E_ARGUMENT);
  EXPECT_EQ(pdu->get_time_stamp(), ticks);  // the old one stays
  // take_time_stamp gives the value back to the test, so it needs an owner again; the PDU's field
  // must then be null or the value would be released twice.
  PmsValuePtr taken(pdu->take_time_stamp());
  EXPECT_EQ(taken.get(), ticks);
  EXPECT_EQ(pdu->get_time_stamp(), nullptr);
}

TEST_F(PduModelTest, CloneCopiesDeeplyAndMatches) {
  PduPtr pdu(pms_create_pdu(nullptr));
  pdu->set_type(PMS_PDU_GET);
  pdu->set_request_id(5);
  pdu->add_var_bind(Oid("1.3.6.1.2.1.1.5.0"), pms_create_value_from_text("abc", PMS_OCTET_STRING, nullptr));
  LONG rc = -1;
  PduPtr copy(pdu->clone(&rc));
  ASSERT_EQ(rc, PMC_OK);
  EXPECT_TRUE(pdu->matches(copy.get()));
  EXPECT_NE(copy->get_var_bind_list(), pdu->get_var_bind_list());
  // Different OID pointers show that the clone goes down to the parts of each binding, not just to
  // the list.
  EXPECT_NE(copy->get_var_bind_list()->get_at(0)->get_oid(), pdu->get_var_bind_list()->get_at(0)->get_oid());

  // Changing one letter in the copy must break the match, and restoring it must leave the request
  // id as the only difference for the next check.
  copy->get_var_bind_list()->get_at(0)->get_value()->set_text("abd");
  EXPECT_FALSE(pdu->matches(copy.get()));
  copy->get_var_bind_list()->get_at(0)->get_value()->set_text("abc");
  copy->set_request_id(6);
  EXPECT_FALSE(pdu->matches(copy.get()));

  // A PDU without a list matches only one without a list; type -1 never.
  PduPtr bare(pms_create_pdu(nullptr));
  // Type and request id are set equal to those of pdu, so only the missing list can make the
  // comparison fail, and it is tried from both sides.
  bare->set_type(PMS_PDU_GET);
  bare->set_request_id(5);
  EXPECT_FALSE(pdu->matches(bare.get()));
  EXPECT_FALSE(bare->matches(pdu.get()));
  PduPtr none1(pms_create_pdu(nullptr)), none2(pms_create_pdu(nullptr));
  EXPECT_FALSE(none1->matches(none2.get()));

  // copy_from replaces the list with a clone of the other's (none: none).
  ASSERT_EQ(copy->copy_from(bare.get()), PMC_OK);
  EXPECT_EQ(copy->get_var_bind_list(), nullptr);
  EXPECT_EQ(copy->get_request_id(), 5);
  EXPECT_EQ(copy->copy_from(nullptr), PMC_E_ARGUMENT);
}

TEST_F(PduModelTest, AssignHeaderKeepsOwnTrapFieldsWhenTheOtherHasNone) {
  PduPtr mine(pms_create_pdu(nullptr)), other(pms_create_pdu(nullptr));
  IPmsValue* ticks = pms_create_value(PMS_TIME_TICKS, nullptr);
  ticks->set_unsigned(42);
  mine->set_time_stamp(ticks);
  other->set_type(PMS_PDU_RESPONSE);
  other->set_error_status(2);
  other->set_error_index(3);
  ASSERT_EQ(mine->assign_header(other.get()), PMC_OK);
  EXPECT_EQ(mine->get_type(), PMS_PDU_RESPONSE);
  EXPECT_EQ(mine->get_error_status(), 2);
  EXPECT_EQ(mine->get_error_index(), 3);
  // The source has no time stamp, so the 42 set above must survive although type, error status and
  // error index were all replaced.
  ASSERT_NE(mine->get_time_stamp(), nullptr);
  EXPECT_EQ(mine->get_time_stamp()->get_unsigned(nullptr), 42u);
}

TEST_F(PduModelTest, MarkErrorAndMarkAll) {
  struct Case {
    LONG status;
    int64_t index;
    std::vector<LONG> expected;
  } cases[] = {
      {2, 3, {100, 100, 2, 100, 100}},
      {2, 0, {100, 100, 100, 100, 100}},
      {5, 1, {5, 100, 100, 100, 100}},
      {5, 6, {100, 100, 100, 100, 100}},
  };
  // The index is 1-based: 3 marks the third binding and 1 the first. 0 and 6 lie outside the five
  // bindings, so every status becomes 100. mark_all(0) must then overwrite both the named and the
  // unnamed ones.
  for (const Case& c : cases) {
    ListPtr list = MakeList(5);
    list->mark_error(c.status, c.index);
    EXPECT_EQ(Statuses(list.get()), c.expected) << c.status << "/" << c.index;
    list->mark_all(0);
    EXPECT_EQ(Statuses(list.get()), (std::vector<LONG>(5, 0)));
  }
}

TEST_F(PduModelTest, SplitFrontAndCopyRange) {
  ListPtr list = MakeList(4);
  LONG rc = -1;
  // Three of the four bindings move over in order, leaving only value 4 in the source.
  ListPtr front(list->split_front(3, &rc));
  ASSERT_EQ(rc, PMC_OK);
  EXPECT_EQ(Values(front.get()), (std::vector<LONG>{1, 2, 3}));
  EXPECT_EQ(Values(list.get()), (std::vector<LONG>{4}));

  ListPtr four = MakeList(4);
  // A count above the size is cut down to it: asking for 10 moves all four and leaves an empty
  // list, not an error.
  ListPtr all(four->split_front(10, &rc));
  EXPECT_EQ(Values(all.get()), (std::vector<LONG>{1, 2, 3, 4}));
  EXPECT_EQ(four->get_count(), 0u);

  // Start is 0-based, so start 1 and count 2 give values 2 and 3. The source still has four
  // bindings afterwards because a range is cloned and not moved.
  ListPtr range(all->copy_range(1, 2, &rc));
  ASSERT_EQ(rc, PMC_OK);
  EXPECT_EQ(Values(range.get()), (std::vector<LONG>{2, 3}));
  EXPECT_EQ(all->get_count(), 4u);
  ListPtr tail(all->copy_range(2, 100, &rc));
  EXPECT_EQ(Values(tail.get()), (std::vector<LONG>{3, 4}));
  // Start 4 equals the count and is refused, unlike a count that is too large, which is just cut
  // short.
  EXPECT_EQ(all->copy_range(4, 1, &rc), nullptr);
  EXPECT_EQ(rc, PMC_E_ARGUMENT);
}

TEST_F(PduModelTest, ListEditing) {
  ListPtr list = MakeList(3);
  // Kept in a smart pointer because add refuses the null OID and must leave the value with the
  // test.
  PmsValuePtr stray(Int(1));
  EXPECT_EQ(list->add(nullptr, stray.get()), PMC_E_ARGUMENT);  // not taken
  EXPECT_EQ(list->append(nullptr), PMC_E_ARGUMENT);
  ASSERT_EQ(list->add_front(Oid("1.3.6.1.9"), Int(9)), PMC_OK);
  EXPECT_EQ(Values(list.get()), (std::vector<LONG>{9, 1, 2, 3}));

  IPmsVarBind* out = nullptr;
  // The list holds 9, 1, 2, 3, so 4 is the first index past the end.
  EXPECT_EQ(list->remove_at(4, &out), PMC_E_ARGUMENT);
  // Index 1 hands out value 1, and index 0 with a null out pointer then releases value 9 inside,
  // which leaves 2 and 3.
  ASSERT_EQ(list->remove_at(1, &out), PMC_OK);
  BindPtr removed(out);
  EXPECT_EQ(removed->get_value()->get_integer(nullptr), 1);
  ASSERT_EQ(list->remove_at(0, nullptr), PMC_OK);
  EXPECT_EQ(Values(list.get()), (std::vector<LONG>{2, 3}));

  IPmsOid* oid = nullptr;
  IPmsValue* value = nullptr;
  list->pop_front(&oid, &value);
  PmsOidPtr o(oid);
  PmsValuePtr v(value);
  ASSERT_TRUE(o && v);
  EXPECT_TRUE(o->equals(PmsOidPtr(Oid("1.3.6.1.2")).get()));
  EXPECT_EQ(v->get_integer(nullptr), 2);
  list->pop_front(nullptr, nullptr);  // released inside
  EXPECT_EQ(list->get_count(), 0u);
  // oid and value still hold the pointers of the earlier pop, now owned by o and v, so the null
  // checks prove that an empty list overwrites both.
  list->pop_front(&oid, &value);
  EXPECT_EQ(oid, nullptr);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(list->pop_front_object(), nullptr);

  // The PDU's pop operations do nothing without a list.
  PduPtr pdu(pms_create_pdu(nullptr));
  oid = Oid("1.1");
  // keep owns the OID, because pop_var_bind overwrites the variable with null without releasing
  // what it pointed to.
  PmsOidPtr keep(oid);
  pdu->pop_var_bind(&oid, &value);
  EXPECT_EQ(oid, nullptr);
  EXPECT_EQ(pdu->pop_var_bind_object(), nullptr);
}

TEST_F(PduModelTest, BindingMatchingAndDetach) {
  BindPtr a(pms_create_var_bind(nullptr)), b(pms_create_var_bind(nullptr));
  EXPECT_TRUE(a->matches(b.get()));  // absent OIDs and values are equal
  a->set(Oid("1.3.6"), Int(1));
  EXPECT_FALSE(a->matches(b.get()));
  b->set(Oid("1.3.6"), Int(1));
  EXPECT_TRUE(a->matches(b.get()));
  // OIDs and values are still equal, so the status alone breaks the match.
  b->set_status(100);
  EXPECT_FALSE(a->matches(b.get()));
  IPmsOid* oid = nullptr;
  IPmsValue* value = nullptr;
  // The test owns both parts from here on; the binding stays alive but empty, and its own release
  // must not touch them.
  a->detach(&oid, &value);
  PmsOidPtr o(oid);
  PmsValuePtr v(value);
  EXPECT_EQ(a->get_oid(), nullptr);
  EXPECT_EQ(a->get_value(), nullptr);
  EXPECT_EQ(v->get_integer(nullptr), 1);
}

TEST_F(PduModelTest, TargetFactoriesAndDefaults) {
  LONG rc = 0;
  // Kinds 1 and 7 are refused while 0 gives a community target. The second call passes a null
  // status pointer, which must be accepted on the failure path too.
  EXPECT_EQ(pms_create_snmp_target(1, &rc), nullptr);
  EXPECT_EQ(rc, PMC_E_ARGUMENT);
  EXPECT_EQ(pms_create_snmp_target(7, nullptr), nullptr);
  TargetPtr t(pms_create_snmp_target(0, &rc));
  ASSERT_EQ(rc, PMC_OK);
  EXPECT_EQ(t->get_kind(), PMS_TARGET_COMMUNITY);
  EXPECT_EQ(t->get_version(), -1);
  EXPECT_EQ(t->get_timeout(), -1);
  EXPECT_EQ(t->get_retries(), 0);
  EXPECT_EQ(t->get_max_message_size(), 0u);
  EXPECT_EQ(t->get_port(), 0);
  EXPECT_EQ(t->get_address(), nullptr);

  void* view = nullptr;
  EXPECT_EQ(t->query_interface(PMS_TIID_COMMUNITY, &view), PMC_OK);
  EXPECT_NE(view, nullptr);
  // view still holds the pointer from the query before, so the null check shows that a refused
  // query clears the output.
  EXPECT_EQ(t->query_interface(PMS_TIID_V3, &view), PMC_E_NO_INTERFACE);
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(t->query_interface(PMS_TIID_TARGET, &view), PMC_OK);
  EXPECT_EQ(view, t.get());
}

TEST_F(PduModelTest, SecurityNameLengthAndEngineId) {
  TargetPtr holder(pms_create_v3_target(nullptr));
  void* p = nullptr;
  // The view is the same object seen through another interface and is not released separately;
  // holder stays its only owner.
  ASSERT_EQ(holder->query_interface(PMS_TIID_V3, &p), PMC_OK);
  auto* v3 = static_cast<IPmsV3Target*>(p);
  EXPECT_STREQ(v3->get_security_name(), "");
  const std::string name32(32, 'n');
  const std::string name33(33, 'x');
  EXPECT_EQ(v3->set_security_name(name32.c_str()), PMC_OK);
  // 32 characters are the longest name accepted. The refused name of 33 must leave the old one in
  // place, while null is allowed and empties it.
  EXPECT_EQ(v3->set_security_name(name33.c_str()), PMC_E_ARGUMENT);
  EXPECT_EQ(v3->get_security_name(), name32);
  EXPECT_EQ(v3->set_security_name(nullptr), PMC_OK);
  EXPECT_STREQ(v3->get_security_name(), "");

  const BYTE id[] = {0x80, 0, 0x1F, 0x88, 0x04};
  ASSERT_EQ(v3->set_engine_id(id, sizeof id), PMC_OK);
  EXPECT_EQ(v3->get_engine_id()->get_length(), sizeof id);
  EXPECT_EQ(v3->set_engine_id(id, 0), PMC_OK);
  EXPECT_EQ(v3->get_engine_id()->get_length(), 0u);
}

TEST_F(PduModelTest, TargetMatchingIgnoresAddressesAndNeedsTheSameKind) {
  LONG rc = 0;
  IPmsCommunityTarget* a = pms_create_community_target(nullptr);
  IPmsCommunityTarget* b = pms_create_community_target(nullptr);
  TargetPtr ha(a), hb(b);
  a->set_community("public");
  b->set_community("public");
  PmcAddressPtr addrA(pmc_create_address(&rc)), addrB(pmc_create_address(&rc));
  addrA->set("127.0.0.1", PMC_ADDR_IPV4, 161);
  addrB->set("127.0.0.2", PMC_ADDR_IPV4, 162);
  a->set_address(addrA.get());
  b->set_address(addrB.get());
  // Addresses, ports and versions all differ at this point, yet the targets match because their
  // communities are equal.
  a->set_version(PMS_SNMP_V1);
  b->set_version(PMS_SNMP_V2C);
  EXPECT_TRUE(a->matches(b));
  b->set_community("private");
  EXPECT_FALSE(a->matches(b));
  b->set_community(nullptr);
  // An absent community differs from a present one, and two absent ones are equal, as the last
  // check of this group shows.
  EXPECT_FALSE(a->matches(b));
  a->set_community(nullptr);
  EXPECT_TRUE(a->matches(b));

  IPmsV3Target* v3 = pms_create_v3_target(nullptr);
  IPmsV3Target* v3b = pms_create_v3_target(nullptr);
  TargetPtr hv(v3), hv2(v3b);
  EXPECT_FALSE(a->matches(v3));
  EXPECT_FALSE(v3->matches(a));
  EXPECT_TRUE(v3->matches(v3b));
  // Up to here the two v3 targets matched with their defaults, so the pass phrase set on one side
  // is what breaks the match.
  v3b->set_auth_pass_phrase("secret phrase");
  EXPECT_FALSE(v3->matches(v3b));

  // copy_from needs the same kind and changes nothing otherwise.
  EXPECT_EQ(a->copy_from(v3), PMC_E_ARGUMENT);
  EXPECT_EQ(a->get_version(), PMS_SNMP_V1);
}

TEST_F(PduModelTest, TargetCloneAndCopy) {
  LONG rc = 0;
  IPmsCommunityTarget* a = pms_create_community_target(nullptr);
  TargetPtr ha(a);
  a->set_community("public");
  a->set_version(PMS_SNMP_V2C);
  a->set_timeout(3000);
  a->set_retries(1);
  a->set_max_message_size(1400);
  // The target's port and the port inside its address are separate: after cloning, 5000 and 161
  // must both come through unchanged.
  a->set_port(5000);
  PmcAddressPtr addr(pmc_create_address(&rc));
  addr->set("127.0.0.1", PMC_ADDR_IPV4, 161);
  ASSERT_EQ(a->set_address(addr.get()), PMC_OK);
  EXPECT_NE(a->get_address(), addr.get());  // a copy

  TargetPtr copy(a->clone(&rc));
  ASSERT_EQ(rc, PMC_OK);
  void* p = nullptr;
  ASSERT_EQ(copy->query_interface(PMS_TIID_COMMUNITY, &p), PMC_OK);
  EXPECT_STREQ(static_cast<IPmsCommunityTarget*>(p)->get_community(), "public");
  EXPECT_EQ(copy->get_version(), PMS_SNMP_V2C);
  EXPECT_EQ(copy->get_timeout(), 3000);
  EXPECT_EQ(copy->get_retries(), 1);
  EXPECT_EQ(copy->get_max_message_size(), 1400u);
  EXPECT_EQ(copy->get_port(), 5000);
  ASSERT_NE(copy->get_address(), nullptr);
  EXPECT_STREQ(copy->get_address()->get_c_str(), "127.0.0.1");
  EXPECT_EQ(copy->get_address()->get_addr_port(), 161);

  // reset of a community target drops the community only.
  a->reset();
  EXPECT_EQ(a->get_community(), nullptr);
  EXPECT_EQ(a->get_version(), PMS_SNMP_V2C);
  a->reset_common();
  EXPECT_EQ(a->get_version(), -1);
  EXPECT_EQ(a->get_address(), nullptr);

  IPmsV3Target* v3 = pms_create_v3_target(nullptr);
  TargetPtr hv(v3);
  v3->set_security_name("Qdrivers");
  v3->set_security_level(PMS_SEC_AUTH_PRIV);
  v3->set_auth_protocol(PMS_AUTH_HMAC_SHA1);
  v3->set_priv_protocol(PMS_PRIV_AES);
  v3->set_context_name("ctx");
  const BYTE id[] = {1, 2, 3};
  v3->set_engine_id(id, 3);
  TargetPtr v3copy(v3->clone(&rc));
  ASSERT_EQ(rc, PMC_OK);
  ASSERT_EQ(v3copy->query_interface(PMS_TIID_V3, &p), PMC_OK);
  auto* c = static_cast<IPmsV3Target*>(p);
  EXPECT_STREQ(c->get_security_name(), "Qdrivers");
  EXPECT_EQ(c->get_security_level(), PMS_SEC_AUTH_PRIV);
  EXPECT_EQ(c->get_priv_protocol(), PMS_PRIV_AES);
  EXPECT_STREQ(c->get_context_name(), "ctx");
  EXPECT_EQ(c->get_engine_id()->get_length(), 3u);
  EXPECT_TRUE(v3->matches(v3copy.get()));
}

// The two methods return different ranges, 1 and up or 101 and up, so the result of accept() shows
// which of them the target called and that its return value was passed through.
class CountingVisitor final : public IPmsTargetVisitor {
 public:
  LONG visit_community_target(IPmsCommunityTarget*) override { return ++community; }
  LONG visit_v3_target(IPmsV3Target*) override { return 100 + ++v3; }
  int community = 0;
  int v3 = 0;
};

TEST_F(PduModelTest, TargetsCallTheirVisitorSlot) {
  TargetPtr c(pms_create_community_target(nullptr));
  TargetPtr v(pms_create_v3_target(nullptr));
  CountingVisitor visitor;
  EXPECT_EQ(c->accept(&visitor), 1);
  EXPECT_EQ(v->accept(&visitor), 101);
  EXPECT_EQ(c->accept(nullptr), PMC_E_ARGUMENT);
}

TEST_F(PduModelTest, PacketsOwnAndCloneTheirParts) {
  PacketPtr packet(pms_create_snmp_packet(nullptr));
  PacketPtr empty(pms_create_snmp_packet(nullptr));
  EXPECT_TRUE(packet->matches(empty.get()));
  IPmsPdu* pdu = pms_create_pdu(nullptr);
  // Needed for the match with the clone further down: a PDU of type -1 matches nothing, so the
  // packets would differ as well.
  pdu->set_type(PMS_PDU_GET);
  packet->set_pdu(pdu);
  IPmsCommunityTarget* target = pms_create_community_target(nullptr);
  target->set_community("public");
  packet->set_target(target);
  EXPECT_FALSE(packet->matches(empty.get()));
  LONG rc = 0;
  PacketPtr copy(packet->clone(&rc));
  ASSERT_EQ(rc, PMC_OK);
  EXPECT_TRUE(packet->matches(copy.get()));
  EXPECT_NE(copy->get_pdu(), pdu);
  // The packet gives up the PDU here, so its own release later frees only the target.
  PduPtr taken(packet->take_pdu());
  EXPECT_EQ(taken.get(), pdu);
  EXPECT_EQ(packet->get_pdu(), nullptr);
}

TEST_F(PduModelTest, PduListOwnsItsPdus) {
  LONG rc = 0;
  IPmcPtrList<IPmsPdu>* list = pms_create_pdu_list(&rc);
  ASSERT_EQ(rc, PMC_OK);
  for (LONG id : {1, 2, 3}) {
    IPmsPdu* pdu = pms_create_pdu(nullptr);
    pdu->set_request_id(id);
    ASSERT_EQ(list->add_tail(pdu), PMC_OK);
  }
  // Refusing null matters to the loop below, where null from get_at marks the end of the list.
  EXPECT_EQ(list->add_tail(nullptr), PMC_E_ARGUMENT);
  IPmcPosition* pos = list->get_head_position(&rc);
  std::vector<LONG> ids;
  // get_at lends the PDU at the position and get_next moves on; the walk must see the ids in the
  // order they were added.
  for (IPmsPdu* p; (p = list->get_at(pos)) != nullptr; list->get_next(pos)) ids.push_back(p->get_request_id());
  EXPECT_EQ(ids, (std::vector<LONG>{1, 2, 3}));
  list->get_next(pos);  // stays at the end
  EXPECT_EQ(list->get_at(pos), nullptr);
  list->remove_at(pos);  // at the end: nothing
  EXPECT_EQ(list->get_count(), 3u);
  // The position is released separately and before the list it belongs to.
  list->release_position(pos);
  list->release();  // releases the three PDUs (leaks show in the sanitizer build)

  IPmsSnmpPacketList* packets = pms_create_snmp_packet_list(&rc);
  ASSERT_EQ(rc, PMC_OK);
  packets->add_head(pms_create_snmp_packet(nullptr));
  EXPECT_EQ(packets->get_count(), 1u);
  packets->release();
}

}  // namespace
