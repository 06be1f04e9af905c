/*
 * Checks the SNMP query object through its factory and public calls. The usual path is to create
 * an object, optionally give it a community, set its target, add OIDs, and then run one get, set
 * or walk; OIDs and gets are refused until the target is set. The first group of tests talks to a
 * fake agent whose handler can alter, drop or multiply replies, so that both return codes and the
 * requests received can be checked. The second group shares one real snmpd across the suite and
 * compares results with that agent's own get and walk helpers. The last test loads the built
 * library and drives the same calls through its exported factories.
 */
#include "devquery/query/pmc_get_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/module.h"
#include "devquery/testing/fake_agent.h"
#include "devquery/testing/session_fixture.h"
#include "devquery/testing/snmpd_oracle.h"

namespace {

using devquery_testing::AgentBinding;
using devquery_testing::AgentReply;
using devquery_testing::AgentRequest;
using devquery_testing::AgentValue;
using devquery_testing::FakeAgent;
using devquery_testing::SnmpdAgent;
using session_testing::Ptr;

// Time for one try, not for a whole query. Query() allows one retry, so a silent agent holds a
// test for about 2 x 500 ms.
constexpr LONG kTimeoutMs = 500;

// The OID texts of a PDU's bindings.
std::vector<std::string> OidTexts(IPmsPdu* pdu) {
  std::vector<std::string> out;
  IPmsVarBindList* list = pdu->get_var_bind_list();
  // The list is tested in the loop condition, so a PDU without a binding list gives an empty
  // vector.
  for (size_t i = 0; list && i < list->get_count(); ++i) {
    Ptr<IPmcString> text(list->get_at(i)->get_oid()->get_text(nullptr));
    // A missing text becomes an empty string instead of being skipped, so that index i of the
    // result stays binding i of the PDU.
    out.emplace_back(text && text->c_str() ? text->c_str() : "");
  }
  return out;
}

// The values of a PDU's bindings in text form.
std::vector<std::string> ValueTexts(IPmsPdu* pdu) {
  std::vector<std::string> out;
  IPmsVarBindList* list = pdu->get_var_bind_list();
  for (size_t i = 0; list && i < list->get_count(); ++i) {
    Ptr<IPmcString> text(list->get_at(i)->get_value()->get_text(nullptr));
    out.emplace_back(text && text->c_str() ? text->c_str() : "");
  }
  return out;
}

// Builds ready-to-use query objects for the tests below. The members snmp_ and sys_ that some
// tests use come from the session fixture it derives from.
class GetDataTest : public session_testing::SessionTest {
 protected:
  // A query object with set_target done (IPv4, v1 unless told).
  Ptr<CPmcGetData> Query(const std::string& host, USHORT port, LONG version = 1, LONG type = PMC_ADDR_IPV4,
                         const char* community = nullptr, const SnmpV3Params* v3 = nullptr) {
    // Starts at a value other than success, so the check below fails if the factory never writes
    // its result code.
    LONG rc = -1;
    Ptr<CPmcGetData> q(static_cast<CPmcGetData*>(pmc_create_get_data(&rc)));
    EXPECT_EQ(rc, PMC_OK);
    if (community) {
      // EXPECT is used in this helper because gtest's ASSERT macros need a function returning
      // void. A failed step is therefore reported, but the object is still handed back.
      EXPECT_EQ(q->set_community(community), PMC_OK);
    }
    // One retry, and a requested message size of 0, which selects the limit of the address type.
    EXPECT_EQ(q->set_target(host.c_str(), type, port, version, v3, kTimeoutMs, 1, 0), PMC_OK);
    return q;
  }
  Ptr<CPmcGetData> Query(const FakeAgent& agent, LONG version = 1) { return Query(agent.address(), agent.port(), version); }
};

// The limit is 1400 for IPv4 and IPv6 and 546 for IPX. A request of 0 gives the limit itself, a
// larger one is cut to it and a smaller one is kept: for IPX, 0 and 2000 both give 546, while 500
// stays 500.
TEST_F(GetDataTest, LargestMessageSizeIsClampedByAddressType) {
  struct Case {
    LONG type;
    const char* host;
    LONG requested;
    uint64_t expected;
  } cases[] = {
      {PMC_ADDR_IPV4, "127.0.0.1", 0, 1400},    {PMC_ADDR_IPV4, "127.0.0.1", 2000, 1400},
      {PMC_ADDR_IPV4, "127.0.0.1", 500, 500},   {PMC_ADDR_IPV4, "127.0.0.1", 1400, 1400},
      {PMC_ADDR_IPV6, "::1", 0, 1400},          {PMC_ADDR_IPV6, "::1", 9000, 1400},
      {PMC_ADDR_IPX, "00000001:0000c0a80001", 0, 546},
      {PMC_ADDR_IPX, "00000001:0000c0a80001", 2000, 546},
      {PMC_ADDR_IPX, "00000001:0000c0a80001", 500, 500},
  };
  for (const Case& c : cases) {
    for (LONG version : {1, 2}) {
      // The same record is passed for both versions. Version 1 still has to produce a community
      // target, so the record must not influence the choice.
      SnmpV3Params v3{"user", PMS_SEC_NO_AUTH_NO_PRIV, PMS_AUTH_HMAC_MD5, PMS_PRIV_DES, "", "", ""};
      Ptr<CPmcGetData> q(static_cast<CPmcGetData*>(pmc_create_get_data(nullptr)));
      ASSERT_EQ(q->set_target(c.host, c.type, 161, version, &v3, 3000, 1, c.requested), PMC_OK);
      // The version decides which accessor holds the target. Reading the wrong one would give null
      // and end the test at the next check.
      IPmsSnmpTarget* t = version == 2 ? q->v3_target() : q->community_target();
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->get_max_message_size(), c.expected) << c.host << " " << c.requested << " v" << version;
    }
  }
}

// The version argument is a selector, not the protocol number: 2 means SNMPv3, while 0, 1 and 3
// all end in a community target speaking SNMPv1. Exactly one of the two target accessors is
// non-null after a successful set_target.
TEST_F(GetDataTest, OnlyVersionTwoMakesAnSnmpV3Target) {
  for (LONG version : {0, 1, 3}) {
    Ptr<CPmcGetData> q(static_cast<CPmcGetData*>(pmc_create_get_data(nullptr)));
    // Set before set_target; the target made there is expected to carry this text and not the
    // initial community.
    ASSERT_EQ(q->set_community("private"), PMC_OK);
    ASSERT_EQ(q->set_target("127.0.0.1", PMC_ADDR_IPV4, 1161, version, nullptr, 3000, 2, 0), PMC_OK);
    EXPECT_EQ(q->v3_target(), nullptr);
    IPmsSnmpTarget* t = q->community_target();
    ASSERT_NE(t, nullptr) << version;
    EXPECT_EQ(t->get_kind(), PMS_TARGET_COMMUNITY);
    EXPECT_EQ(t->get_version(), PMS_SNMP_V1);
    EXPECT_EQ(t->get_timeout(), 3000);
    EXPECT_EQ(t->get_retries(), 2);
    EXPECT_STREQ(dynamic_cast<IPmsCommunityTarget*>(t)->get_community(), "private");
    ASSERT_NE(t->get_address(), nullptr);
    EXPECT_STREQ(t->get_address()->get_c_str(), "127.0.0.1");
    EXPECT_EQ(t->get_address()->get_addr_port(), 1161);
    EXPECT_EQ(t->get_address()->get_addr_type(), PMC_ADDR_IPV4);
    ASSERT_NE(q->pdu(), nullptr);
  }

  // Every field differs from an empty or plain default, so a field that is dropped or swapped on
  // its way into the target shows up in the checks below.
  SnmpV3Params v3{"kpuser", PMS_SEC_AUTH_PRIV, PMS_AUTH_HMAC_SHA1, PMS_PRIV_AES, "auth-phrase", "priv-phrase", "ctx"};
  Ptr<CPmcGetData> q(static_cast<CPmcGetData*>(pmc_create_get_data(nullptr)));
  ASSERT_EQ(q->set_target("::1", PMC_ADDR_IPV6, 161, 2, &v3, 3000, 1, 0), PMC_OK);
  EXPECT_EQ(q->community_target(), nullptr);
  auto* t = dynamic_cast<IPmsV3Target*>(q->v3_target());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->get_version(), PMS_SNMP_V3);
  EXPECT_STREQ(t->get_security_name(), "kpuser");
  EXPECT_EQ(t->get_security_level(), PMS_SEC_AUTH_PRIV);
  EXPECT_EQ(t->get_auth_protocol(), PMS_AUTH_HMAC_SHA1);
  EXPECT_EQ(t->get_priv_protocol(), PMS_PRIV_AES);
  EXPECT_STREQ(t->get_auth_pass_phrase(), "auth-phrase");
  EXPECT_STREQ(t->get_priv_pass_phrase(), "priv-phrase");
  EXPECT_STREQ(t->get_context_name(), "ctx");
  EXPECT_STREQ(t->get_address()->get_c_str(), "::1");
}

TEST_F(GetDataTest, SetTargetRefusals) {
  // Version 2 needs its security record; a 33-character name is refused by
  // the target; a second set_target is refused.
  Ptr<CPmcGetData> a(static_cast<CPmcGetData*>(pmc_create_get_data(nullptr)));
  EXPECT_EQ(a->set_target("127.0.0.1", PMC_ADDR_IPV4, 161, 2, nullptr, 100, 0, 0), PMC_E_ARGUMENT);
  // One character over the 32 octets that SNMPv3's user-based security model allows for a user
  // name.
  const std::string longName(33, 'n');
  SnmpV3Params v3{longName.c_str(), 0, 1, 1, "", "", ""};
  Ptr<CPmcGetData> b(static_cast<CPmcGetData*>(pmc_create_get_data(nullptr)));
  EXPECT_EQ(b->set_target("127.0.0.1", PMC_ADDR_IPV4, 161, 2, &v3, 100, 0, 0), PMC_E_ARGUMENT);
  // A refused set_target leaves no PDU behind, so the object does not look ready for OIDs.
  EXPECT_EQ(b->pdu(), nullptr);
  Ptr<CPmcGetData> c(static_cast<CPmcGetData*>(pmc_create_get_data(nullptr)));
  EXPECT_EQ(c->set_target(nullptr, PMC_ADDR_IPV4, 161, 1, nullptr, 100, 0, 0), PMC_E_ARGUMENT);
  Ptr<CPmcGetData> d(static_cast<CPmcGetData*>(pmc_create_get_data(nullptr)));
  ASSERT_EQ(d->set_target("127.0.0.1", PMC_ADDR_IPV4, 161, 1, nullptr, 100, 0, 0), PMC_OK);
  EXPECT_EQ(d->set_target("127.0.0.2", PMC_ADDR_IPV4, 161, 1, nullptr, 100, 0, 0), PMC_E_ARGUMENT);
  EXPECT_STREQ(d->address()->get_c_str(), "127.0.0.1");
}

// The longest community is 255 characters. Text of 256 characters and a null pointer are both
// refused, and a refusal keeps the community stored before it.
TEST_F(GetDataTest, CommunityIsPublicAtFirstAndRefusesOverlongText) {
  Ptr<CPmcGetData> q(static_cast<CPmcGetData*>(pmc_create_get_data(nullptr)));
  EXPECT_STREQ(q->community(), "public");
  const std::string max(255, 'c');
  EXPECT_EQ(q->set_community(max.c_str()), PMC_OK);
  // Comparing with a std::string compares the characters; two plain char pointers would be
  // compared by address.
  EXPECT_EQ(q->community(), max);
  const std::string tooLong(256, 'x');
  EXPECT_EQ(q->set_community(tooLong.c_str()), PMC_E_ARGUMENT);
  EXPECT_EQ(q->set_community(nullptr), PMC_E_ARGUMENT);
  EXPECT_EQ(q->community(), max);
}

TEST_F(GetDataTest, OidsNeedATargetAndAValidText) {
  Ptr<CPmcGetData> q(static_cast<CPmcGetData*>(pmc_create_get_data(nullptr)));
  // These calls come before set_target on purpose. The OID texts are valid, so the missing target
  // is the reason for the refusal.
  EXPECT_EQ(q->add_oid("1.3.6.1.2.1.1.5.0", 0), PMC_E_ARGUMENT);
  EXPECT_EQ(q->add_integer_oid("1.3.6.1.2.1.1.5", "0", 1), PMC_E_ARGUMENT);
  LONG value = 0;
  EXPECT_EQ(q->get_integer(&value), PMC_E_ARGUMENT);
  ASSERT_EQ(q->set_target("127.0.0.1", PMC_ADDR_IPV4, 161, 1, nullptr, 100, 0, 0), PMC_OK);
  // With a target in place the text itself is judged: a non-numeric arc, a null pointer and an
  // empty arc between two dots are each refused.
  EXPECT_EQ(q->add_oid("1.3.x.1", 0), PMC_E_ARGUMENT);
  EXPECT_EQ(q->add_oid(nullptr, 0), PMC_E_ARGUMENT);
  EXPECT_EQ(q->add_integer_oid("1.3..1", "1", 1), PMC_E_ARGUMENT);
  // A refused OID must add no binding at all. A leftover one would travel with the next request
  // and shift the position of the values in its answer.
  EXPECT_EQ(OidTexts(q->pdu()), std::vector<std::string>{});
}

TEST_F(GetDataTest, VersionsOneAndThreeSendSnmpV1WithTheCommunity) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetValue("1.3.6.1.2.1.1.5.0", AgentValue::Text("name"));
  for (LONG version : {1, 3}) {
    Ptr<CPmcGetData> q = Query(agent.address(), agent.port(), version, PMC_ADDR_IPV4, "kp-community");
    // The flag 1 appends ".0", so the request asks for 1.3.6.1.2.1.1.5.0, the object the agent was
    // given above.
    ASSERT_EQ(q->add_oid("1.3.6.1.2.1.1.5", 1), PMC_OK);
    char text[kPmcTextBufferSize];
    ASSERT_EQ(q->get_string(text), PMC_OK);
    EXPECT_STREQ(text, "name");
  }
  const auto received = agent.Received();
  // One request per version, so neither query needed its retry.
  ASSERT_EQ(received.size(), 2u);
  for (const AgentRequest& r : received) {
    // The version field of an SNMPv1 message is 0 on the wire. Both selectors, 1 and 3, must
    // produce it.
    EXPECT_EQ(r.version, 0);
    EXPECT_EQ(r.community, "kp-community");
    EXPECT_EQ(r.pduTag, devquery_testing::kAgentGet);
  }
}

TEST_F(GetDataTest, AppendZeroFlagAddsDotZero) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  // Makes the agent answer an OID it does not hold with that OID as text, so no values have to be
  // set up for the six bindings.
  agent.SetEchoUnknown(true);
  Ptr<CPmcGetData> q = Query(agent);
  ASSERT_EQ(q->add_oid("1.3.6.1.2.1.1.5", 1), PMC_OK);
  ASSERT_EQ(q->add_oid("1.3.6.1.2.1.43.5.1.1.10", 0), PMC_OK);
  // A flag of 0xFF appends ".0" just as 1 does, so the flag is not compared with 1 alone.
  ASSERT_EQ(q->add_oid("1.3.6.1.2.1.1.1", 0xFF), PMC_OK);
  // An empty or null suffix leaves the OID as it stands, without a trailing dot, whereas "1.2" is
  // joined with a dot to give ...1.1.3.1.2.
  ASSERT_EQ(q->add_integer_oid("1.3.6.1.2.1.43.5.1.1.3", "", 5), PMC_OK);
  ASSERT_EQ(q->add_integer_oid("1.3.6.1.2.1.43.5.1.1.3", nullptr, 6), PMC_OK);
  ASSERT_EQ(q->add_integer_oid("1.3.6.1.2.1.43.5.1.1.3", "1.2", 7), PMC_OK);
  char text[kPmcTextBufferSize];
  ASSERT_EQ(q->get_string(text), PMC_OK);
  const auto received = agent.Received();
  // All six bindings travel in one request, in the order in which they were added.
  ASSERT_EQ(received.size(), 1u);
  std::vector<std::string> oids;
  for (const AgentBinding& b : received[0].bindings) oids.push_back(b.oid);
  EXPECT_EQ(oids, (std::vector<std::string>{"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.43.5.1.1.10", "1.3.6.1.2.1.1.1.0",
                                            "1.3.6.1.2.1.43.5.1.1.3", "1.3.6.1.2.1.43.5.1.1.3",
                                            "1.3.6.1.2.1.43.5.1.1.3.1.2"}));
  // An OID added for reading carries a Null value, while add_integer_oid stores its number in the
  // binding, here 7 for the sixth.
  EXPECT_EQ(received[0].bindings[0].value, AgentValue::Null());
  EXPECT_EQ(received[0].bindings[5].value, AgentValue::Integer(7));
  EXPECT_STREQ(text, "1.3.6.1.2.1.1.5.0");  // the echo of the first binding
}

// Three OIDs are asked for and two values come back. The values are stored as they are read, so
// the array ends as 11, -22, 300: the third slot keeps its old content and the call returns
// PMC_E_NO_VALUE. A caller must look at the result before using the array.
TEST_F(GetDataTest, GetIntegersShortAnswerKeepsTheValuesStored) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetHandler([&agent](const AgentRequest& request, size_t) {
    // Starts from the regular answer so that the reply still matches the request; only the
    // bindings are replaced.
    AgentReply reply = agent.Answer(request);
    reply.bindings = {{request.bindings[0].oid, AgentValue::Integer(11)},
                      {request.bindings[1].oid, AgentValue::Integer(-22)}};
    return std::vector<AgentReply>{reply};
  });
  Ptr<CPmcGetData> q = Query(agent);
  for (const char* oid : {"1.3.6.1.4.1.9999.1", "1.3.6.1.4.1.9999.2", "1.3.6.1.4.1.9999.3"})
    ASSERT_EQ(q->add_oid(oid, 1), PMC_OK);
  LONG values[3] = {100, 200, 300};
  EXPECT_EQ(q->get_integers(values, 3), PMC_E_NO_VALUE);
  EXPECT_EQ(values[0], 11);
  EXPECT_EQ(values[1], -22);
  EXPECT_EQ(values[2], 300);
}

TEST_F(GetDataTest, ValuesOfAnotherTypeAreRefused) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetValue("1.3.6.1.4.1.9999.1.0", AgentValue::Text("text"));
  agent.SetValue("1.3.6.1.4.1.9999.2.0", AgentValue::Integer(4));
  {
    Ptr<CPmcGetData> q = Query(agent);
    ASSERT_EQ(q->add_oid("1.3.6.1.4.1.9999.1", 1), PMC_OK);
    // A value that no integer OID returns here, so the later check shows that a refused type
    // leaves the output alone.
    LONG value = 77;
    EXPECT_EQ(q->get_integer(&value), PMC_E_NOT_APPLICABLE);
    EXPECT_EQ(value, 77);
  }
  {
    Ptr<CPmcGetData> q = Query(agent);
    ASSERT_EQ(q->add_oid("1.3.6.1.4.1.9999.2", 1), PMC_OK);
    ASSERT_EQ(q->add_oid("1.3.6.1.4.1.9999.1", 1), PMC_OK);
    LONG values[2] = {0, 0};
    EXPECT_EQ(q->get_integers(values, 2), PMC_E_NOT_APPLICABLE);
    // The integer came first and was stored before the text in second place stopped the call. An
    // error therefore does not mean that the array is untouched.
    EXPECT_EQ(values[0], 4);
  }
  {
    // An answer without bindings.
    agent.SetHandler([&agent](const AgentRequest& request, size_t) {
      AgentReply reply = agent.Answer(request);
      reply.bindings.clear();
      return std::vector<AgentReply>{reply};
    });
    Ptr<CPmcGetData> q = Query(agent);
    ASSERT_EQ(q->add_oid("1.3.6.1.4.1.9999.2", 1), PMC_OK);
    char text[kPmcTextBufferSize] = "unchanged";
    EXPECT_EQ(q->get_string(text), PMC_E_NO_VALUE);
    EXPECT_STREQ(text, "unchanged");
  }
}

TEST_F(GetDataTest, GetStringKeepsLongTextsWithinTheHostsBuffer) {
  // Device IDs run past 255 characters; the longest text here nearly fills
  // the largest answer the session receives.
  for (size_t length : {255u, 300u, 1900u}) {
    FakeAgent agent;
    ASSERT_TRUE(agent.ok());
    const std::string longText(length, 'L');
    agent.SetValue("1.3.6.1.4.1.9999.1.0", AgentValue::Text(longText));
    Ptr<CPmcGetData> q = Query(agent);
    ASSERT_EQ(q->add_oid("1.3.6.1.4.1.9999.1", 1), PMC_OK);
    // Eight bytes longer than the buffer size callers are told to use, and filled with a marker so
    // that stray writes can be seen.
    std::vector<char> text(kPmcTextBufferSize + 8, '#');
    ASSERT_EQ(q->get_string(text.data()), PMC_OK) << length;
    EXPECT_EQ(std::string(text.data()), longText) << length;
    // Index length holds the terminating zero, so the check starts one behind it, at 256 for a
    // text of 255. The marker must survive from there to the end: the call neither pads the buffer
    // nor writes past it.
    for (size_t i = length + 1; i < text.size(); ++i) ASSERT_EQ(text[i], '#') << length << " " << i;
  }
}

TEST_F(GetDataTest, SetRequestErrorStatuses) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  // The handler captures this by reference, so each case changes the reply by assigning it,
  // without installing a new handler.
  LONG status = 0;
  agent.SetHandler([&agent, &status](const AgentRequest& request, size_t) {
    AgentReply reply = agent.Answer(request);
    reply.errorStatus = status;
    // SNMP counts the error index from 1, and 0 goes with a reply that reports no error.
    reply.errorIndex = status ? 1 : 0;
    return std::vector<AgentReply>{reply};
  });
  // 2 noSuchName, 6 noAccess and every other refusal fail the SET.
  struct Case {
    LONG errorStatus;
    LONG expected;
  } cases[] = {{0, PMC_OK}, {2, PMC_E_NO_VALUE}, {6, PMC_E_NO_VALUE}, {3, PMC_E_NO_VALUE}, {5, PMC_E_NO_VALUE}};
  for (const Case& c : cases) {
    status = c.errorStatus;
    Ptr<CPmcGetData> q = Query(agent);
    ASSERT_EQ(q->add_integer_oid("1.3.6.1.4.1.9999.1", "0", 9), PMC_OK);
    EXPECT_EQ(q->set_request(), c.expected) << c.errorStatus;
  }
  const auto received = agent.Received();
  // One request per case: a reply with an error status is an answer and must not set off the
  // retry.
  ASSERT_EQ(received.size(), std::size(cases));
  EXPECT_EQ(received[0].pduTag, devquery_testing::kAgentSet);
}

TEST_F(GetDataTest, NoAnswerGivesTheTimeOut) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  // More than the two tries the query makes, so none of them is answered.
  agent.DropNext(10);
  LONG rc = PMC_OK;
  Ptr<CPmcGetData> q(static_cast<CPmcGetData*>(pmc_create_get_data(&rc)));
  // Set up by hand to use 100 ms in place of the helper's longer time; the two tries then last
  // about 200 ms.
  ASSERT_EQ(q->set_target(agent.address().c_str(), PMC_ADDR_IPV4, agent.port(), 1, nullptr, 100, 1, 0), PMC_OK);
  ASSERT_EQ(q->add_oid("1.3.6.1.2.1.1.5", 1), PMC_OK);
  LONG value = 0;
  EXPECT_EQ(q->get_integer(&value), PMC_E_TIMEOUT);
  EXPECT_EQ(agent.ReceivedCount(), 2u);  // one retry
}

// What a peer sends back instead of a Response, with the request's id.
enum class Stray { kEcho, kGetRequest, kGetNext, kSetRequest, kReport };

// Builds the reply that must not be taken. The echo returns the received bytes unchanged; the
// other kinds alter only the tag of a regular answer, so its bindings would be usable and the PDU
// type alone is what rules it out.
AgentReply StrayReply(FakeAgent& agent, const AgentRequest& request, Stray kind) {
  AgentReply reply = agent.Answer(request);
  switch (kind) {
    case Stray::kEcho:
      reply.raw = request.datagram;
      break;
    case Stray::kGetRequest:
      reply.pduTag = devquery_testing::kAgentGet;
      break;
    case Stray::kGetNext:
      reply.pduTag = devquery_testing::kAgentGetNext;
      break;
    case Stray::kSetRequest:
      reply.pduTag = devquery_testing::kAgentSet;
      break;
    case Stray::kReport:
      // The low five bits of this tag are 8, the type number expected in the log at the end of the
      // test below.
      reply.pduTag = 0xA8;
      break;
  }
  return reply;
}

TEST_F(GetDataTest, OnlyAResponseAnswersGetAndSet) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetValue("1.3.6.1.2.1.1.7.0", AgentValue::Integer(72));
  Stray kind = Stray::kEcho;
  bool thenResponse = false;
  // Captures kind and thenResponse by reference; the loop below changes both between queries to
  // steer the replies.
  agent.SetHandler([&](const AgentRequest& request, size_t) {
    std::vector<AgentReply> replies{StrayReply(agent, request, kind)};
    // The stray reply goes first, so the session has to discard it and go on listening to reach
    // the real Response.
    if (thenResponse) replies.push_back(agent.Answer(request));
    return replies;
  });
  // Short tries where nothing but the stray reply comes (the socket waits
  // run on real time); a long one where the Response follows.
  auto query = [&agent](LONG timeoutMs) {
    Ptr<CPmcGetData> q(static_cast<CPmcGetData*>(pmc_create_get_data(nullptr)));
    EXPECT_EQ(q->set_target(agent.address().c_str(), PMC_ADDR_IPV4, agent.port(), 1, nullptr, timeoutMs, 1, 0),
              PMC_OK);
    return q;
  };
  const Stray kinds[] = {Stray::kEcho, Stray::kGetRequest, Stray::kGetNext, Stray::kSetRequest, Stray::kReport};
  for (const Stray k : kinds) {
    SCOPED_TRACE(static_cast<int>(k));
    kind = k;
    thenResponse = false;
    // The agent counts over the whole test, so each round measures from its own starting point.
    const size_t before = agent.ReceivedCount();
    // Alone, the stray reply is no answer: every try waits out its time.
    Ptr<CPmcGetData> get = query(60);
    ASSERT_EQ(get->add_oid("1.3.6.1.2.1.1.7", 1), PMC_OK);
    LONG value = -1;
    EXPECT_EQ(get->get_integer(&value), PMC_E_TIMEOUT);
    // Neither the output nor the query's own PDU may change. The type check that follows shows
    // that the stray PDU did not take the place of the request.
    EXPECT_EQ(value, -1);
    EXPECT_EQ(get->pdu()->get_type(), PMS_PDU_GET);
    Ptr<CPmcGetData> set = query(60);
    ASSERT_EQ(set->add_integer_oid("1.3.6.1.2.1.1.7", "0", 9), PMC_OK);
    EXPECT_EQ(set->set_request(), PMC_E_TIMEOUT);
    EXPECT_EQ(agent.ReceivedCount() - before, 4u);  // both tries of both requests

    // Followed by the agent's Response, that one is taken in the same try.
    thenResponse = true;
    Ptr<CPmcGetData> answered = query(kTimeoutMs);
    ASSERT_EQ(answered->add_oid("1.3.6.1.2.1.1.7", 1), PMC_OK);
    EXPECT_EQ(answered->get_integer(&value), PMC_OK);
    EXPECT_EQ(value, 72);
    // Four tries from the two unanswered requests plus one here. A sixth would mean that the stray
    // reply had cost a retry.
    EXPECT_EQ(agent.ReceivedCount() - before, 5u);
  }
  EXPECT_TRUE(snmp_.Saw("pdu type not match. received pdu type[0]."));
  EXPECT_TRUE(snmp_.Saw("pdu type not match. received pdu type[8]."));
}

// ------------------------------------------------------------ walks

// A fake agent holding the OIDs of `oids` as INTEGERs 1, 2, ...
void Fill(FakeAgent& agent, const std::vector<std::string>& oids) {
  int32_t n = 0;
  for (const std::string& o : oids) agent.SetValue(o, AgentValue::Integer(++n));
}

TEST_F(GetDataTest, WalkStopsOutsideTheRoot) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  // The third OID is there to tell arcs from text: "...5.1.1.10.1" begins with the characters
  // "...5.1.1.1" but does not lie under that root. A walk that compared strings would return it as
  // well.
  Fill(agent, {"1.3.6.1.2.1.43.5.1.1.1.1", "1.3.6.1.2.1.43.5.1.1.1.2", "1.3.6.1.2.1.43.5.1.1.10.1",
               "1.3.6.1.2.1.43.6.1"});
  struct Case {
    const char* root;
    std::vector<std::string> expected;
  } cases[] = {
      {"1.3.6.1.2.1.43.5.1.1.1", {"1.3.6.1.2.1.43.5.1.1.1.1", "1.3.6.1.2.1.43.5.1.1.1.2"}},
      {"1.3.6.1.2.1.43.5", {"1.3.6.1.2.1.43.5.1.1.1.1", "1.3.6.1.2.1.43.5.1.1.1.2", "1.3.6.1.2.1.43.5.1.1.10.1"}},
      // The first answer lies outside: nothing.
      {"1.3.6.1.2.1.43.5.1.1.2", {}},
      {"1.3.6.1.2.1.43.5.1.1.1.2", {}},
  };
  for (const Case& c : cases) {
    Ptr<CPmcGetData> q = Query(agent);
    // The added OID is where the walk starts and the argument of walk is where it must stay. Both
    // are the same root here.
    ASSERT_EQ(q->add_oid(c.root, 0), PMC_OK);
    Ptr<IPmcPtrList<IPmsPdu>> list(pms_create_pdu_list(nullptr));
    ASSERT_EQ(q->walk(list.get(), c.root), PMC_OK) << c.root;
    std::vector<std::string> got;
    Ptr<IPmcPosition> pos(list->get_head_position(nullptr));
    // get_at reads the entry at the position without moving it and get_next advances. The loop
    // ends when get_at returns null.
    for (IPmsPdu* pdu; (pdu = list->get_at(pos.get())) != nullptr; list->get_next(pos.get())) {
      auto oids = OidTexts(pdu);
      ASSERT_EQ(oids.size(), 1u);
      got.push_back(oids[0]);
    }
    EXPECT_EQ(got, c.expected) << c.root;
  }
}

TEST_F(GetDataTest, WalkEndsAtTheEndOfTheAgentsView) {
  // v1 agents answer GET-NEXT past their last object with noSuchName and
  // the request's own binding, which lies under the root.
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  Fill(agent, {"1.3.6.1.4.1.9999.1.1", "1.3.6.1.4.1.9999.1.2"});
  Ptr<CPmcGetData> q = Query(agent);
  ASSERT_EQ(q->add_oid("1.3.6.1.4.1.9999", 0), PMC_OK);
  Ptr<IPmcPtrList<IPmsPdu>> list(pms_create_pdu_list(nullptr));
  // The end of the view is a normal end, not an error. Without a look at the error status, the
  // returned binding would pass for one more object under the root.
  EXPECT_EQ(q->walk(list.get(), "1.3.6.1.4.1.9999"), PMC_OK);
  EXPECT_EQ(list->get_count(), 2u);
  // Two requests bring the objects and the third brings the noSuchName that ends the walk.
  EXPECT_EQ(agent.ReceivedCount(), 3u);
}

TEST_F(GetDataTest, WalkRefusesAnAgentThatDoesNotMoveOn) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetHandler([&agent](const AgentRequest& request, size_t) {
    AgentReply reply = agent.Answer(request);
    // Clears any error the regular answer carries, since an error would end the walk before the
    // repeated OID is noticed.
    reply.errorStatus = 0;
    reply.errorIndex = 0;
    reply.bindings = {{"1.3.6.1.4.1.9999.1.1", AgentValue::Integer(1)}};  // always the same
    return std::vector<AgentReply>{reply};
  });
  Ptr<CPmcGetData> q = Query(agent);
  ASSERT_EQ(q->add_oid("1.3.6.1.4.1.9999", 0), PMC_OK);
  Ptr<IPmcPtrList<IPmsPdu>> list(pms_create_pdu_list(nullptr));
  // The first answer lies behind the starting OID and is stored. The second has the same OID, so
  // it does not advance and the walk stops with an error; otherwise it would go round without end.
  // The entry already stored stays in the list.
  EXPECT_EQ(q->walk(list.get(), "1.3.6.1.4.1.9999"), PMC_E_DECODE);
  EXPECT_EQ(list->get_count(), 1u);
  EXPECT_EQ(agent.ReceivedCount(), 2u);
  EXPECT_EQ(q->walk(nullptr, "1.3.6.1.4.1.9999"), PMC_E_ARGUMENT);
}

// ------------------------------------------------------- real agent

class GetDataSnmpdTest : public GetDataTest {
 protected:
  static void SetUpTestSuite() { snmpd_ = new SnmpdAgent(); }
  static void TearDownTestSuite() {
    delete snmpd_;
    snmpd_ = nullptr;
  }
  void SetUp() override {
    GetDataTest::SetUp();
    // A fatal failure in SetUp keeps gtest from running the test body, so no test queries an agent
    // that did not start.
    ASSERT_TRUE(snmpd_->running()) << snmpd_->error();
  }
  // Without an argument the query keeps its initial community, "public".
  Ptr<CPmcGetData> Snmpd(const char* community = nullptr) { return Query("127.0.0.1", snmpd_->port(), 1, PMC_ADDR_IPV4, community); }
  static SnmpdAgent* snmpd_;
};
SnmpdAgent* GetDataSnmpdTest::snmpd_ = nullptr;

TEST_F(GetDataSnmpdTest, GetAnswersAsSnmpgetDoes) {
  const std::vector<std::string> expected = snmpd_->GetValues({SnmpdAgent::kSysDescrOid, SnmpdAgent::kSysNameOid});
  ASSERT_EQ(expected.size(), 2u);
  {
    Ptr<CPmcGetData> q = Snmpd();
    ASSERT_EQ(q->add_oid("1.3.6.1.2.1.1.1", 1), PMC_OK);
    char text[kPmcTextBufferSize];
    ASSERT_EQ(q->get_string(text), PMC_OK);
    EXPECT_EQ(text, expected[0]);
  }
  // Asks over IPv6 only where the agent offers it, so the test also passes on a host without it.
  if (snmpd_->has_ipv6()) {
    Ptr<CPmcGetData> q = Query("::1", snmpd_->port(), 1, PMC_ADDR_IPV6);
    ASSERT_EQ(q->add_oid(SnmpdAgent::kSysNameOid, 0), PMC_OK);
    char text[kPmcTextBufferSize];
    ASSERT_EQ(q->get_string(text), PMC_OK);
    EXPECT_EQ(text, expected[1]);
  }
  {
    const std::vector<std::string> numbers =
        snmpd_->GetValues({"1.3.6.1.2.1.43.10.2.1.4.1.1", "1.3.6.1.2.1.43.5.1.1.1.1", "1.3.6.1.2.1.43.5.1.1.10.1"});
    ASSERT_EQ(numbers.size(), 3u);
    Ptr<CPmcGetData> q = Snmpd();
    for (const char* oid : {"1.3.6.1.2.1.43.10.2.1.4.1.1", "1.3.6.1.2.1.43.5.1.1.1.1", "1.3.6.1.2.1.43.5.1.1.10.1"})
      ASSERT_EQ(q->add_oid(oid, 0), PMC_OK);
    LONG values[3] = {};
    ASSERT_EQ(q->get_integers(values, 3), PMC_OK);
    // The helper returns values as text, so the numbers are converted before comparing. The index
    // ties each value to the OID added at that position.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::to_string(values[i]), numbers[i]) << i;
  }
}

TEST_F(GetDataSnmpdTest, GetOfAMissingObjectFails) {
  // snmpd answers v1 with noSuchName; the answer's binding has no value.
  Ptr<CPmcGetData> q = Snmpd();
  ASSERT_EQ(q->add_oid(SnmpdAgent::kColumnTen, 0), PMC_OK);  // a column without its index
  LONG value = 5;
  // Unlike set_request, which turns this status into PMC_E_NO_VALUE, a get judges the binding that
  // came back: it exists but holds no integer, hence PMC_E_NOT_APPLICABLE.
  EXPECT_EQ(q->get_integer(&value), PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(value, 5);
  Ptr<CPmcGetData> s = Snmpd();
  ASSERT_EQ(s->add_oid(SnmpdAgent::kColumnTen, 0), PMC_OK);
  char text[kPmcTextBufferSize] = "";
  EXPECT_EQ(s->get_string(text), PMC_E_NOT_APPLICABLE);
}

TEST_F(GetDataSnmpdTest, WalkMatchesSnmpwalk) {
  for (const char* root : {"1.3.6.1.2.1.43", SnmpdAgent::kColumnOne, "1.3.6.1.2.1.1"}) {
    const std::vector<std::string> expected = snmpd_->Walk(root);
    ASSERT_FALSE(expected.empty()) << root;
    Ptr<CPmcGetData> q = Snmpd();
    ASSERT_EQ(q->add_oid(root, 0), PMC_OK);
    Ptr<IPmcPtrList<IPmsPdu>> list(pms_create_pdu_list(nullptr));
    ASSERT_EQ(q->walk(list.get(), root), PMC_OK) << root;
    std::vector<std::string> got;
    Ptr<IPmcPosition> pos(list->get_head_position(nullptr));
    for (IPmsPdu* pdu; (pdu = list->get_at(pos.get())) != nullptr; list->get_next(pos.get())) {
      auto oids = OidTexts(pdu);
      auto values = ValueTexts(pdu);
      ASSERT_EQ(oids.size(), 1u);
      // Joined with one space to match the "OID value" form of the expected lines.
      got.push_back(oids[0] + " " + values[0]);
    }
    // Compare OIDs everywhere and the values of the printer objects (the
    // system group has time stamps that move between the two walks).
    ASSERT_EQ(got.size(), expected.size()) << root;
    for (size_t i = 0; i < got.size(); ++i) {
      // Cuts at the first space, since a value may contain spaces of its own.
      const std::string oid = expected[i].substr(0, expected[i].find(' '));
      EXPECT_EQ(got[i].substr(0, got[i].find(' ')), oid);
      // rfind with position 0 can match only at the start, which makes this a prefix test.
      if (oid.rfind("1.3.6.1.2.1.43", 0) == 0) {
        EXPECT_EQ(got[i], expected[i]);
      }
    }
  }
}

TEST_F(GetDataSnmpdTest, SetChangesTheObjectOnlyWithTheWriteCommunity) {
  {
    Ptr<CPmcGetData> q = Snmpd(SnmpdAgent::kWriteCommunity);
    ASSERT_EQ(q->add_integer_oid("1.3.6.1.2.1.43.5.1.1.3", "1", 42), PMC_OK);
    EXPECT_EQ(q->set_request(), PMC_OK);
    // Read back through the agent helper and not the query object, so the check does not rest on
    // the code under test.
    EXPECT_EQ(snmpd_->GetValues({SnmpdAgent::kWritableOid}), std::vector<std::string>{"42"});
  }
  {
    Ptr<CPmcGetData> q = Snmpd();  // "public" is read-only: noSuchName
    ASSERT_EQ(q->add_integer_oid("1.3.6.1.2.1.43.5.1.1.3", "1", 7), PMC_OK);
    EXPECT_EQ(q->set_request(), PMC_E_NO_VALUE);
    // Still 42 from the block above and not 7: the refused SET changed nothing. This check depends
    // on the order of the blocks.
    EXPECT_EQ(snmpd_->GetValues({SnmpdAgent::kWritableOid}), std::vector<std::string>{"42"});
  }
  {
    Ptr<CPmcGetData> q = Snmpd(SnmpdAgent::kWriteCommunity);  // a read-only object
    ASSERT_EQ(q->add_integer_oid("1.3.6.1.2.1.43.5.1.1.1", "1", 3), PMC_OK);
    EXPECT_EQ(q->set_request(), PMC_E_NO_VALUE);
  }
}

TEST_F(GetDataSnmpdTest, AddressTypesThroughTheLayer) {
  // No target is set. Working out the type of an address text does not need one.
  Ptr<CPmcGetData> q(static_cast<CPmcGetData*>(pmc_create_get_data(nullptr)));
  struct Case {
    const char* text;
    LONG type;
  } cases[] = {{"127.0.0.1", PMC_ADDR_IPV4}, {"::1", PMC_ADDR_IPV6}, {"00000001:0000c0a80001", PMC_ADDR_IPX}};
  for (const Case& c : cases) {
    // Reset for every case, so that a type left from the case before cannot pass.
    LONG type = -1;
    EXPECT_EQ(q->get_address_type(c.text, &type), PMC_OK) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
  }
  LONG type = 0;
  EXPECT_EQ(q->get_address_type(nullptr, &type), PMC_E_ARGUMENT);
  EXPECT_EQ(q->get_address_type("127.0.0.1", nullptr), PMC_E_ARGUMENT);
}

// ------------------------------------------- the library as a module

// Loads the built library from the test system's driver directory through
// the stand-in loader and binds the two factories by their exported names.
TEST_F(GetDataSnmpdTest, FactoriesAreFoundInTheBuiltLibrary) {
  const auto host = sys_.Host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\devquery.dll");
  // copy_file does not create missing directories, and the file must be in place before the load
  // by bare name below.
  std::filesystem::create_directories(host.parent_path());
  std::filesystem::copy_file(KP_DEVQUERY_PATH, host, std::filesystem::copy_options::overwrite_existing);
  HMODULE module = LoadLibraryA("devquery.dll");
  ASSERT_NE(module, nullptr) << GetLastError();

  using CreateGetData = IPmcGetData*(LONG*);
  using CreatePduList = IPmcPtrList<IPmsPdu>*(LONG*);
  auto* createGetData = compat::ProcAs<CreateGetData>(GetProcAddress(module, "pmc_create_get_data"));
  auto* createPduList = compat::ProcAs<CreatePduList>(GetProcAddress(module, "pms_create_pdu_list"));
  ASSERT_NE(createGetData, nullptr);
  ASSERT_NE(createPduList, nullptr);
  // Only the two factories are published, by their plain names.
  EXPECT_EQ(GetProcAddress(module, "_Z19pmc_create_get_dataPi"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "_Z19pms_create_pdu_listPi"), nullptr);
  // pms_create_pdu and pms_create_oid must not be found either: code outside the library can only
  // start from the two factories above.
  EXPECT_EQ(GetProcAddress(module, "_Z14pms_create_pduPi"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "_Z22pms_create_oidPKcPi"), nullptr);

  {
    LONG rc = -1;
    IPmcGetData* q = createGetData(&rc);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(rc, PMC_OK);
    ASSERT_EQ(q->set_target("127.0.0.1", PMC_ADDR_IPV4, snmpd_->port(), 1, nullptr, kTimeoutMs, 1, 0), PMC_OK);
    ASSERT_EQ(q->add_oid("1.3.6.1.2.1.1.5", 1), PMC_OK);
    char text[kPmcTextBufferSize] = "";
    EXPECT_EQ(q->get_string(text), PMC_OK);
    EXPECT_EQ(text, snmpd_->GetValues({SnmpdAgent::kSysNameOid}).at(0));
    // Released by hand, as are the list and the second query below. This must happen before
    // FreeLibrary, because the code behind these objects lives in the module.
    q->release();

    IPmcPtrList<IPmsPdu>* list = createPduList(&rc);
    ASSERT_NE(list, nullptr);
    IPmcGetData* w = createGetData(&rc);
    ASSERT_EQ(w->set_target("127.0.0.1", PMC_ADDR_IPV4, snmpd_->port(), 1, nullptr, kTimeoutMs, 1, 0), PMC_OK);
    ASSERT_EQ(w->add_oid(SnmpdAgent::kColumnOne, 0), PMC_OK);
    EXPECT_EQ(w->walk(list, SnmpdAgent::kColumnOne), PMC_OK);
    // The agent has a single row in this column, so the walk stores one PDU and stops at the next
    // object outside it.
    EXPECT_EQ(list->get_count(), 1u);
    w->release();
    list->release();
  }
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
