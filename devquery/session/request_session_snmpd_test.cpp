// The request session against a real agent (Net-SNMP's snmpd on loopback):
// answers, v1 errors, splitting by size and merging, silence for a wrong
// community, IPv6.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/testing/peers.h"
#include "devquery/session/request_session.h"
#include "devquery/testing/session_fixture.h"
#include "devquery/testing/snmpd_oracle.h"

namespace {

using devquery_testing::SnmpdAgent;
using session_testing::GetRequest;
using session_testing::OidsOf;
using session_testing::StatusesOf;
using session_testing::Target;
using session_testing::TextsOf;

// One agent serves the whole suite, so a test must not change it for the ones that follow. The
// session is made anew for each test, and no test inherits a socket or state through session_.
class SnmpdSessionTest : public session_testing::SessionTest {
 protected:
  static void SetUpTestSuite() { agent_ = new SnmpdAgent; }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  void SetUp() override {
    SessionTest::SetUp();
    // This runs after the base set-up and before a session is made, because without a running
    // agent the results of these tests would say nothing about the session.
    if (!agent_->running()) KP_MISSING_PEER() << "snmpd is not available: " << agent_->error();
    session_.reset(pms_create_request_session(nullptr));
  }

  static SnmpdAgent* agent_;
};

SnmpdAgent* SnmpdSessionTest::agent_ = nullptr;

// The order counts: answers are compared by position with the description, name and location
// texts, and the split test puts its further objects behind these three.
const std::vector<std::string> kSystem = {SnmpdAgent::kSysDescrOid, SnmpdAgent::kSysNameOid,
                                          SnmpdAgent::kSysLocationOid};

TEST_F(SnmpdSessionTest, GetsAnswerInBothVersions) {
  for (LONG version : {PMS_SNMP_V1, PMS_SNMP_V2C}) {
    SCOPED_TRACE(version);
    auto pdu = GetRequest(kSystem);
    // The arguments after the version are the timeout in milliseconds and the number of retries; a
    // further one, where given, is the largest message size.
    auto target = Target("127.0.0.1", agent_->port(), version, 1000, 1);
    ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
    EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
    EXPECT_EQ(pdu->get_error_status(), 0);
    EXPECT_EQ(TextsOf(pdu.get()),
              (std::vector<std::string>{SnmpdAgent::kSysDescr, SnmpdAgent::kSysName, SnmpdAgent::kSysLocation}));
  }
}

TEST_F(SnmpdSessionTest, ASplitRequestIsMergedAsTheAgentAnswersItWhole) {
  // Largest message 100: the five bindings go in pieces; the v1 agent
  // answers the missing object in the second piece with noSuchName.
  const std::string missing = "1.3.6.1.4.1.9999.77.0";
  // An instance is the column's OID with a row index behind it; here row 1, which a plain GET can
  // read.
  const std::string column = std::string(SnmpdAgent::kColumnOne) + ".1";
  std::vector<std::string> oids = kSystem;
  oids.push_back(missing);
  oids.push_back(column);
  auto pdu = GetRequest(oids);
  auto target = Target("127.0.0.1", agent_->port(), PMS_SNMP_V1, 1000, 1, 100);
  ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
  EXPECT_TRUE(snmp_.Saw("is fragmented to"));
  EXPECT_EQ(OidsOf(pdu.get()), oids);
  EXPECT_EQ(pdu->get_error_status(), 2);  // noSuchName
  // The index counts from 1 over the whole request, not over the piece in which the agent reported
  // it. The missing object is the fourth of five, so the merge has to add the bindings of the
  // piece before it.
  EXPECT_EQ(pdu->get_error_index(), 4);
  // Only the binding at fault carries the agent's status 2. The others show 100, including those
  // of the first piece, which the agent had answered without an error of its own.
  EXPECT_EQ(StatusesOf(pdu.get()), (std::vector<LONG>{100, 100, 100, 2, 100}));

  // The same request without the missing object, whole and split, gives
  // the values snmpget reads.
  oids.erase(oids.begin() + 3);
  auto whole = GetRequest(oids);
  auto split = GetRequest(oids);
  // Both targets ask for the same four objects; only the size limit of 90 differs, so a difference
  // between the two answers can only come from splitting and merging.
  auto big = Target("127.0.0.1", agent_->port(), PMS_SNMP_V2C, 1000, 1);
  auto small = Target("127.0.0.1", agent_->port(), PMS_SNMP_V2C, 1000, 1, 90);
  ASSERT_EQ(session_->send_sync(whole.get(), big.get()), PMC_OK);
  ASSERT_EQ(session_->send_sync(split.get(), small.get()), PMC_OK);
  EXPECT_EQ(OidsOf(split.get()), OidsOf(whole.get()));
  EXPECT_EQ(TextsOf(split.get())[0], TextsOf(whole.get())[0]);
  const std::vector<std::string> expected = agent_->GetValues(oids);
  // Three system objects and one column value. The size is asserted first because the lines below
  // index into the vector.
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(TextsOf(split.get())[2], expected[2]);
  // The column holds an integer, so the text from the agent's side is converted and compared as a
  // number.
  EXPECT_EQ(split->get_var_bind_list()->get_at(3)->get_value()->get_integer(nullptr), std::stoi(expected[3]));
}

TEST_F(SnmpdSessionTest, AGetNextAnswersTheFollowingObject) {
  // The request names the column without a row. A GET-NEXT returns the first object behind that
  // name, so the merged pdu must carry the new OID ending in .1 and not the one that was asked
  // for.
  auto pdu = GetRequest({SnmpdAgent::kColumnOne});
  pdu->set_type(PMS_PDU_GET_NEXT);
  auto target = Target("127.0.0.1", agent_->port(), PMS_SNMP_V2C, 1000, 1);
  ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
  EXPECT_EQ(OidsOf(pdu.get()), (std::vector<std::string>{std::string(SnmpdAgent::kColumnOne) + ".1"}));
  EXPECT_EQ(pdu->get_var_bind_list()->get_at(0)->get_value()->get_integer(nullptr), 7);
}

TEST_F(SnmpdSessionTest, AWrongCommunityIsNotAnswered) {
  auto pdu = GetRequest({SnmpdAgent::kSysNameOid});
  IPmsCommunityTarget* community = nullptr;
  // The timeout is short because silence is the expected result: both tries have to run out before
  // the call returns.
  auto target = Target("127.0.0.1", agent_->port(), PMS_SNMP_V2C, 100, 1);
  ASSERT_EQ(target->query_interface(PMS_TIID_COMMUNITY, reinterpret_cast<void**>(&community)), PMC_OK);
  community->set_community("not-the-community");
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_E_TIMEOUT);
}

TEST_F(SnmpdSessionTest, AnIpv6TargetIsAnswered) {
  if (!agent_->has_ipv6()) GTEST_SKIP() << "no IPv6 loopback";
  auto pdu = GetRequest({SnmpdAgent::kSysNameOid});
  auto target = Target("127.0.0.1", agent_->port(), PMS_SNMP_V2C, 1000, 1);
  // The fixture builds an IPv4 target, and its address is then replaced. The port travels with the
  // address, so it has to be given again here.
  PmcAddressPtr six(pmc_create_address(nullptr));
  ASSERT_EQ(six->set("::1", PMC_ADDR_IPV6, agent_->port()), PMC_OK);
  ASSERT_EQ(target->set_address(six.get()), PMC_OK);
  ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
  EXPECT_EQ(TextsOf(pdu.get()), (std::vector<std::string>{SnmpdAgent::kSysName}));
  // The address type must still be IPv6 after the exchange, in which the session handles the
  // target's address.
  EXPECT_EQ(target->get_address()->get_addr_type(), PMC_ADDR_IPV6);
}

}  // namespace
