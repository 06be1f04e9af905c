// The response reader on answers made with the engine's own PDU
// functions: what the target and the PDU take from an answer, each
// variable type, error marking, and refusals.
#include "devquery/session/v3_netsnmp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devquery/session/v3_response_reader.h"
#include "devquery/testing/v3_fixture.h"

namespace {

using v3_testing::EngineIdOf;
using v3_testing::Ptr;
using v3_testing::V3Target;
using v3_testing::V3User;
using v3_testing::V3View;

// The escape before "kp-engine" ends by itself because k is no hex digit. sizeof also counts the
// literal's closing zero, so users of the constant take sizeof kEngine - 1, which is 14 bytes.
const char kEngine[] = "\x80\x00\x1f\x88\x04kp-engine";

// An SNMPv3 answer of `command` from user "kpuser" at authPriv in context
// "ctx", engine kEngine.
netsnmp_pdu* Answer(int command, long requestId = 77) {
  // The caller must hand the PDU to a V3ResponseReader, which frees it. The strings and the engine
  // id therefore come from strdup and malloc: Net-SNMP releases these fields with free when it
  // frees a PDU, so literals or new would break there.
  netsnmp_pdu* pdu = snmp_pdu_create(command);
  pdu->version = SNMP_VERSION_3;
  pdu->reqid = requestId;
  // snmp_pdu_create presets both error fields to -1, which no received message would carry in a
  // plain success.
  pdu->errstat = 0;  // as parsed from a message
  pdu->errindex = 0;
  pdu->securityName = strdup("kpuser");
  pdu->securityNameLen = 6;
  pdu->securityLevel = SNMP_SEC_LEVEL_AUTHPRIV;
  pdu->contextName = strdup("ctx");
  pdu->contextNameLen = 3;
  pdu->securityEngineIDLen = sizeof kEngine - 1;
  pdu->securityEngineID = static_cast<u_char*>(malloc(pdu->securityEngineIDLen));
  std::memcpy(pdu->securityEngineID, kEngine, pdu->securityEngineIDLen);
  return pdu;
}

// The two lengths have different units: the name's is in subidentifiers, the value's in bytes.
// Net-SNMP copies both, so callers may pass locals and temporaries.
void Add(netsnmp_pdu* pdu, std::vector<oid> name, u_char type, const void* value, size_t length) {
  snmp_pdu_add_variable(pdu, name.data(), name.size(), type, value, length);
}

// The names 1.3.6.1.9.0, 1.3.6.1.9.1 and so on match no variable of the answers, and GET matches
// no answer's command. A name or type left over from the request therefore shows up in the checks.
Ptr<IPmsPdu> Request(size_t bindings) {
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  pdu->set_type(PMS_PDU_GET);
  for (size_t i = 0; i < bindings; ++i)
    pdu->add_var_bind(pms_create_oid(("1.3.6.1.9." + std::to_string(i)).c_str(), nullptr), nullptr);
  return pdu;
}

// Builds the string from the reported length, so a zero byte inside the value survives. Null
// octets give an empty string. It serves for OIDs too, whose octets the tests compare as dotted
// text.
std::string Octets(IPmsValue* v) {
  size_t n = 0;
  const BYTE* b = v->get_octets(&n, nullptr);
  return b ? std::string(reinterpret_cast<const char*>(b), n) : std::string();
}

// The target starts with another user and a lower level than Answer sets, so a parameter the
// reader failed to take over would be noticed.
class V3ReaderTest : public v3_testing::V3Test {
 protected:
  Ptr<IPmsSnmpTarget> target_ =
      V3Target("127.0.0.1", PMC_ADDR_IPV4, 1161, V3User{"asked", PMS_SEC_NO_AUTH_NO_PRIV, 0, "", 0, ""});
};

TEST_F(V3ReaderTest, ReportWithoutBindingsLeavesTypeEightAndNoBindings) {
  // Two bindings go in and the report carries none, so both have to be removed.
  auto pdu = Request(2);
  V3ResponseReader reader(Answer(SNMP_MSG_REPORT), "");
  ASSERT_EQ(reader.read(pdu.get(), target_.get()), PMC_OK);
  EXPECT_EQ(pdu->get_type(), PMS_PDU_REPORT);
  EXPECT_EQ(pdu->get_request_id(), 77);
  EXPECT_EQ(pdu->get_error_status(), 0);
  IPmsVarBindList* list = pdu->get_var_bind_list();
  // No list and an empty list count as the same outcome.
  EXPECT_TRUE(!list || list->get_count() == 0);
  // The target takes the answer's security parameters.
  IPmsV3Target* v3 = V3View(target_.get());
  EXPECT_EQ(target_->get_version(), PMS_SNMP_V3);
  EXPECT_STREQ(v3->get_security_name(), "kpuser");
  EXPECT_EQ(v3->get_security_level(), PMS_SEC_AUTH_PRIV);
  EXPECT_STREQ(v3->get_context_name(), "ctx");
  EXPECT_EQ(EngineIdOf(target_.get()), std::string(kEngine, sizeof kEngine - 1));
  // Without a sender the address stays.
  EXPECT_STREQ(target_->get_address()->get_c_str(), "127.0.0.1");
  EXPECT_EQ(target_->get_address()->get_addr_port(), 1161);
}

TEST_F(V3ReaderTest, EveryVariableTypeBecomesItsValue) {
  netsnmp_pdu* answer = Answer(SNMP_MSG_RESPONSE);
  // The counter lies above 2147483647, so a reading through a signed 32-bit value would not give
  // back 4000000000.
  const long integer = -7, counter = 4000000000l, gauge = 5, uinteger = 6, ticks = 100;
  const oid name[] = {1, 3, 6, 1, 99};
  // The first member is the high half and the second the low half; the two different numbers would
  // reveal a swap.
  struct counter64 big = {0x100, 5};
  Add(answer, {1, 1}, ASN_INTEGER, &integer, sizeof integer);
  // The zero in the middle shows that the value is taken by length and not as a C string, which
  // would stop after "x".
  Add(answer, {1, 2}, ASN_OCTET_STR, "x\0y", 3);
  Add(answer, {1, 3}, ASN_PRIV_IMPLIED_OCTET_STR, "abc", 3);
  Add(answer, {1, 4}, ASN_NULL, nullptr, 0);
  // The value length is in bytes, so sizeof is right here, although a name's length counts
  // subidentifiers.
  Add(answer, {1, 5}, ASN_OBJECT_ID, name, sizeof name);
  Add(answer, {1, 6}, ASN_IPADDRESS, "\x0a\x01\x02\x03", 4);
  Add(answer, {1, 7}, ASN_COUNTER, &counter, sizeof counter);
  Add(answer, {1, 8}, ASN_GAUGE, &gauge, sizeof gauge);
  Add(answer, {1, 9}, ASN_UINTEGER, &uinteger, sizeof uinteger);
  Add(answer, {1, 10}, ASN_TIMETICKS, &ticks, sizeof ticks);
  Add(answer, {1, 11}, ASN_OPAQUE, "\x9f\x78", 2);
  Add(answer, {1, 12}, ASN_COUNTER64, &big, sizeof big);
  Add(answer, {1, 13}, SNMP_NOSUCHOBJECT, nullptr, 0);
  Add(answer, {1, 14}, SNMP_NOSUCHINSTANCE, nullptr, 0);
  Add(answer, {1, 15}, SNMP_ENDOFMIBVIEW, nullptr, 0);
  // Fewer bindings than variables: the missing ones are added; the first
  // binding's OID is replaced.
  auto pdu = Request(3);
  V3ResponseReader reader(answer, "");
  // The reader visits the variables in the order they were added, so row i of the table below
  // belongs to the variable named 1.(i+1).
  ASSERT_EQ(reader.read(pdu.get(), target_.get()), PMC_OK);
  EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
  IPmsVarBindList* list = pdu->get_var_bind_list();
  ASSERT_EQ(list->get_count(), 15u);
  const struct {
    ULONG type;
    std::string octets;  // for the octet kinds
  } expected[] = {{PMS_INTEGER, ""},
                  {PMS_OCTET_STRING, std::string("x\0y", 3)},
                  {PMS_OCTET_STRING, "abc"},
                  {PMS_NULL, ""},
                  {PMS_OBJECT_ID, ""},
                  {PMS_IP_ADDRESS, "\x0a\x01\x02\x03"},
                  {PMS_COUNTER32, ""},
                  {PMS_GAUGE32, ""},
                  {PMS_GAUGE32, ""},
                  {PMS_TIME_TICKS, ""},
                  {PMS_OPAQUE, "\x9f\x78"},
                  {PMS_COUNTER64, ""},
                  {PMS_NO_SUCH_OBJECT, ""},
                  {PMS_NO_SUCH_INSTANCE, ""},
                  {PMS_END_OF_MIB_VIEW, ""}};
  for (size_t i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    IPmsVarBind* b = list->get_at(i);
    // For the first three bindings this also proves that the request's names were overwritten,
    // since those began with 1.3.6.1.9.
    EXPECT_EQ(Octets(b->get_oid()), "1." + std::to_string(i + 1));
    ASSERT_NE(b->get_value(), nullptr);
    EXPECT_EQ(b->get_value()->get_type(), expected[i].type);
    // An empty string in the table means that the octets are not compared; such values are checked
    // by type here and some by number below.
    if (!expected[i].octets.empty()) {
      EXPECT_EQ(Octets(b->get_value()), expected[i].octets);
    }
    // Exception values do not mark their binding: its status follows the answer's error status
    // alone, which is 0 here.
    EXPECT_EQ(b->get_status(), 0);
  }
  EXPECT_EQ(list->get_at(0)->get_value()->get_integer(nullptr), -7);
  EXPECT_EQ(Octets(list->get_at(4)->get_value()), "1.3.6.1.99");
  EXPECT_EQ(list->get_at(6)->get_value()->get_unsigned(nullptr), 4000000000u);
  EXPECT_EQ(list->get_at(7)->get_value()->get_unsigned(nullptr), 5u);
  EXPECT_EQ(list->get_at(8)->get_value()->get_unsigned(nullptr), 6u);
  EXPECT_EQ(list->get_at(9)->get_value()->get_unsigned(nullptr), 100u);
  EXPECT_EQ(list->get_at(11)->get_value()->get_high(nullptr), 0x100u);
  EXPECT_EQ(list->get_at(11)->get_value()->get_low(nullptr), 5u);
}

// Every case reads three variables into five bindings, so two have to go. With status 2 at index 2
// the second binding gets 2 and the others 100; with index 0 no binding is singled out and all get
// 100. Status 19 reads as 100 in the PDU and in its marked binding, while the index stays 3.
TEST_F(V3ReaderTest, SurplusBindingsGoAndErrorsMarkTheBindings) {
  struct Case {
    long status;
    long index;
    LONG pduStatus;
    std::vector<LONG> marks;
  } cases[] = {
      {0, 0, 0, {0, 0, 0}},
      {2, 2, 2, {100, 2, 100}},
      {18, 1, 18, {18, 100, 100}},
      {19, 3, 100, {100, 100, 100}},
      {5, 0, 5, {100, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    netsnmp_pdu* answer = Answer(SNMP_MSG_RESPONSE);
    answer->errstat = c.status;
    answer->errindex = c.index;
    const long v = 1;
    // The loop variable is an oid so that the braced name {2, i} needs no narrowing conversion,
    // which would not compile.
    for (oid i = 1; i <= 3; ++i) Add(answer, {2, i}, ASN_INTEGER, &v, sizeof v);
    auto pdu = Request(5);
    V3ResponseReader reader(answer, "");
    ASSERT_EQ(reader.read(pdu.get(), target_.get()), PMC_OK);
    EXPECT_EQ(pdu->get_error_status(), c.pduStatus);
    EXPECT_EQ(pdu->get_error_index(), c.index);
    std::vector<LONG> marks;
    for (size_t i = 0; i < pdu->get_var_bind_list()->get_count(); ++i)
      marks.push_back(pdu->get_var_bind_list()->get_at(i)->get_status());
    EXPECT_EQ(marks, c.marks);
  }
}

TEST_F(V3ReaderTest, RefusesWhatItCannotRead) {
  {
    // A type the model does not know ends the reading before the header.
    netsnmp_pdu* answer = Answer(SNMP_MSG_RESPONSE);
    const float f = 1.5f;
    Add(answer, {3, 1}, ASN_OPAQUE_FLOAT, &f, sizeof f);
    auto pdu = Request(1);
    V3ResponseReader reader(answer, "");
    EXPECT_EQ(reader.read(pdu.get(), target_.get()), PMC_E_V3_VALUE_TYPE);
    // Still the request's type: bindings are read first, and the failing one stops the reader
    // before it sets the type.
    EXPECT_EQ(pdu->get_type(), PMS_PDU_GET);
  }
  {
    netsnmp_pdu* answer = Answer(SNMP_MSG_RESPONSE);
    answer->version = SNMP_VERSION_2c;
    auto pdu = Request(1);
    V3ResponseReader reader(answer, "");
    EXPECT_EQ(reader.read(pdu.get(), target_.get()), PMC_E_ARGUMENT);
  }
  {
    netsnmp_pdu* answer = Answer(SNMP_MSG_RESPONSE);
    // Net-SNMP's levels run from 1 to 3, so 7 matches none of them.
    answer->securityLevel = 7;
    auto pdu = Request(1);
    V3ResponseReader reader(answer, "");
    EXPECT_EQ(reader.read(pdu.get(), target_.get()), PMC_E_ARGUMENT);
  }
  {
    Ptr<IPmsCommunityTarget> community(pms_create_community_target(nullptr));
    auto pdu = Request(1);
    V3ResponseReader reader(Answer(SNMP_MSG_RESPONSE), "");
    EXPECT_EQ(reader.read(pdu.get(), community.get()), PMC_E_NOT_APPLICABLE);
  }
  auto pdu = Request(1);
  // Constructing the reader without an answer is allowed; the error comes from read.
  V3ResponseReader empty(nullptr, "");
  EXPECT_EQ(empty.read(pdu.get(), target_.get()), PMC_E_ARGUMENT);
}

TEST_F(V3ReaderTest, SenderBecomesTheTargetsAddress) {
  struct Case {
    const char* sender;
    const char* text;
    USHORT port;
  } cases[] = {
      {"127.0.0.9", "127.0.0.9", 0},     // another address: no port known
      {"127.0.0.1", "127.0.0.1", 1161},  // the agent asked: its port stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender);
    // Each case needs its own target, because reading writes the sender into it and the next case
    // would start from that address.
    auto target = V3Target("127.0.0.1", PMC_ADDR_IPV4, 1161, V3User{"asked", 0, 0, "", 0, ""});
    auto pdu = Request(0);
    V3ResponseReader reader(Answer(SNMP_MSG_RESPONSE), c.sender);
    ASSERT_EQ(reader.read(pdu.get(), target.get()), PMC_OK);
    EXPECT_STREQ(target->get_address()->get_c_str(), c.text);
    EXPECT_EQ(target->get_address()->get_addr_port(), c.port);
  }
}

}  // namespace
