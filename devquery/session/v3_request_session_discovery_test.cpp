// Engine-id discovery and the SNMPv3 broadcast against scripted engines on
// loopback addresses: the probe goes to one address that stands for the
// broadcast address, the engines answer from their own addresses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "devquery/session/v3_engine_bracket.h"
#include "devquery/session/v3_request_session.h"
#include "devquery/testing/fake_v3_agent.h"
#include "devquery/testing/session_fixture.h"
#include "devquery/testing/v3_fixture.h"

namespace {

using session_testing::GetRequest;
using session_testing::TextsOf;
using v3_testing::EngineIdOf;
using v3_testing::FakeV3Agent;
using v3_testing::PacketsOf;
using v3_testing::Ptr;
using v3_testing::ScriptedEngine;
using v3_testing::V3Target;
using v3_testing::V3User;

// No scripted engine in these tests answers from this address, so a found target that carried it
// would show that the probe's destination was taken for the sender.
const char kProbeAddress[] = "127.0.0.4";
const V3User kUser{"kpnoauth", PMS_SEC_NO_AUTH_NO_PRIV, 0, "", 0, ""};

// The id is five fixed bytes followed by the text, so "alpha" gives ten bytes. The explicit length
// 5 is needed because the second byte is zero: built from the bare literal, the string would end
// after its first byte.
ScriptedEngine Engine(const char* address, const char* id, int reports = 1) {
  ScriptedEngine e;
  e.address = address;
  e.engineId = std::string("\x80\x00\x1f\x88\x04", 5) + id;
  e.reportsPerProbe = reports;
  return e;
}

class V3DiscoveryTest : public session_testing::SessionTest {
 protected:
  // The engine library is loaded once for the whole suite and unloaded after its last test, while
  // each test gets a session of its own.
  static void SetUpTestSuite() { NPmcEngine::library_load(); }
  static void TearDownTestSuite() { NPmcEngine::library_unload(); }
  void SetUp() override {
    SessionTest::SetUp();
    session_.reset(pms_create_v3_request_session(nullptr));
    ASSERT_TRUE(session_);
  }
  // Discovery is not part of the IPmsSession interface, so the tests reach it through the concrete
  // class that the factory creates.
  v3RequestSession* v3() { return static_cast<v3RequestSession*>(session_.get()); }

  // Discovery on the agent's probe address.
  LONG Discover(const FakeV3Agent& agent, V3TargetVector* found, LONG timeoutMs = 300) {
    // No retries: one probe goes out, which is what the probe counts in the tests rely on.
    auto target = V3Target(kProbeAddress, PMC_ADDR_IPV4, agent.port(), kUser, timeoutMs, 0);
    // get_engine_id_broad_cast expects its caller to hold the engine. The bracket lives until the
    // call in the return statement has finished.
    V3EngineBracket bracket;
    return v3()->get_engine_id_broad_cast(target.get(), found);
  }
};

TEST_F(V3DiscoveryTest, ThreeAnswersFromTwoEnginesGiveTwoTargets) {
  ScriptedEngine stranger = Engine("127.0.0.5", "stranger");
  stranger.reportIdOffset = 1000;  // answers another request: not counted
  // Alpha reports twice and beta once, which makes the three answers. The second report of alpha
  // comes from an address already found and must not add a target.
  FakeV3Agent agent(kProbeAddress, {Engine("127.0.0.2", "alpha", 2), Engine("127.0.0.3", "beta"), stranger});
  ASSERT_TRUE(agent.ok());
  V3TargetVector found;
  ASSERT_EQ(Discover(agent, &found), PMC_OK);
  ASSERT_EQ(found.count(), 2u);
  const char* addresses[] = {"127.0.0.2", "127.0.0.3"};
  const char* ids[] = {"alpha", "beta"};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    IPmsV3Target* t = found.get_at(i);
    ASSERT_NE(t->get_address(), nullptr);
    EXPECT_STREQ(t->get_address()->get_c_str(), addresses[i]);
    EXPECT_EQ(t->get_address()->get_addr_port(), 0);
    IPmcString* id = t->get_engine_id();
    // Engine ids are compared by length, since a comparison as C strings would stop at the zero
    // byte in second place.
    EXPECT_EQ(std::string(id->c_str(), id->get_length()), std::string("\x80\x00\x1f\x88\x04", 5) + ids[i]);
  }
  EXPECT_EQ(agent.probes(), 1);
}

TEST_F(V3DiscoveryTest, NoAnswerGivesAnEmptyVectorAndSuccess) {
  FakeV3Agent agent(kProbeAddress, {});
  ASSERT_TRUE(agent.ok());
  V3TargetVector found;
  // The clock runs over the whole discovery. The lower bound of 150 ms stays under the 200 ms
  // time-out, so small timer differences do not fail the test.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Discover(agent, &found, 200), PMC_OK);
  EXPECT_TRUE(found.is_empty());
  // The discovery waited for its time-out.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(agent.probes(), 1);
  EXPECT_EQ(v3()->get_engine_id_broad_cast(nullptr, &found), PMC_E_ARGUMENT);
}

TEST_F(V3DiscoveryTest, BroadcastLeavesOutTheSilentEngine) {
  ScriptedEngine silent = Engine("127.0.0.3", "beta");
  silent.answersRequests = false;
  FakeV3Agent agent(kProbeAddress, {Engine("127.0.0.2", "alpha"), silent});
  ASSERT_TRUE(agent.ok());
  auto target = V3Target(kProbeAddress, PMC_ADDR_IPV4, agent.port(), kUser, 300, 0);
  target->set_port(agent.port());  // where the engines are asked
  auto pdu = GetRequest({"1.3.6.1.2.1.1.5.0"});
  IPmsSnmpPacketList* list = nullptr;
  ASSERT_EQ(session_->send_broad_cast_sync(pdu.get(), target.get(), &list), PMC_OK);
  Ptr<IPmsSnmpPacketList> owned(list);
  std::vector<IPmsSnmpPacket*> packets = PacketsOf(list);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0]->get_pdu()->get_type(), PMS_PDU_RESPONSE);
  // The value in the answer is expected to be the answering engine's own address, which ties the
  // packet to alpha and not just to some engine.
  EXPECT_EQ(TextsOf(packets[0]->get_pdu()), std::vector<std::string>{"127.0.0.2"});
  IPmsSnmpTarget* responder = packets[0]->get_target();
  EXPECT_STREQ(responder->get_address()->get_c_str(), "127.0.0.2");
  EXPECT_EQ(EngineIdOf(responder), std::string("\x80\x00\x1f\x88\x04", 5) + "alpha");
  // Both engines were asked.
  EXPECT_EQ(agent.requestsTo(0), 1);
  // At least one, not exactly one: the test leaves open whether a silent engine is sent the
  // request again. The index follows the order of the engines given to the agent.
  EXPECT_GE(agent.requestsTo(1), 1);
  // The caller's objects are as they were.
  EXPECT_STREQ(target->get_address()->get_c_str(), kProbeAddress);
  // The found engine id went into a clone. Left in the caller's target, it would tie later
  // requests to alpha.
  EXPECT_EQ(EngineIdOf(target.get()), "");
  EXPECT_EQ(pdu->get_type(), PMS_PDU_GET);
}

TEST_F(V3DiscoveryTest, BroadcastWithoutEnginesHandsOutAnEmptyList) {
  FakeV3Agent agent(kProbeAddress, {});
  ASSERT_TRUE(agent.ok());
  auto target = V3Target(kProbeAddress, PMC_ADDR_IPV4, agent.port(), kUser, 200, 0);
  auto pdu = GetRequest({"1.3.6.1.2.1.1.5.0"});
  IPmsSnmpPacketList* list = nullptr;
  ASSERT_EQ(session_->send_broad_cast_sync(pdu.get(), target.get(), &list), PMC_OK);
  Ptr<IPmsSnmpPacketList> owned(list);
  // Nobody answering is a success, so the caller gets a real list with no packets and not a null
  // pointer.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->get_count(), 0u);
  // Slots 2 and 3 need a packet; slot 4 the PDU and the list.
  EXPECT_EQ(session_->send_broad_cast_sync(static_cast<IPmsSnmpPacket*>(nullptr), &list), PMC_E_ARGUMENT);
  EXPECT_EQ(session_->send_sync(static_cast<IPmsSnmpPacket*>(nullptr)), PMC_E_ARGUMENT);
  EXPECT_EQ(session_->send_broad_cast_sync(pdu.get(), target.get(), nullptr), PMC_E_ARGUMENT);
}

}  // namespace
