/*
 * Drives the dispatcher through its public sends against a fake agent. The tests check which
 * target combinations are served, that refused calls send nothing, that the packet forms leave the
 * packet usable, and that dispatchers on separate threads do not share request ids. What the agent
 * received serves as evidence beside the returned status, since a status alone does not show what
 * went over the wire.
 */
#include "devquery/session/session_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "devquery/testing/session_fixture.h"

namespace {

using devquery_testing::AgentValue;
using devquery_testing::FakeAgent;
using session_testing::GetRequest;
using session_testing::Oids;
using session_testing::Ptr;
using session_testing::Target;
using session_testing::TextsOf;

class DispatcherTest : public session_testing::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // The fixture's session_ owns the dispatcher; dispatcher_ only borrows it and must not be
    // released.
    session_.reset(pms_create_session_dispatcher(nullptr));
    dispatcher_ = session_.get();
  }
  IPmsSession* dispatcher_ = nullptr;
};

TEST_F(DispatcherTest, CommunityTargetsOfVersion1And2cGoToTheRequestSession) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetValue("1.3.6.1.2.1.1.5.0", AgentValue::Text("name"));
  for (LONG version : {PMS_SNMP_V1, PMS_SNMP_V2C}) {
    auto pdu = GetRequest({"1.3.6.1.2.1.1.5.0"});
    auto target = Target(agent, version);
    ASSERT_EQ(dispatcher_->send_sync(pdu.get(), target.get()), PMC_OK) << version;
    EXPECT_EQ(TextsOf(pdu.get()), std::vector<std::string>{"name"});
  }
  const auto received = agent.Received();
  ASSERT_EQ(received.size(), 2u);
  // The wire carries 0 for SNMPv1 and 1 for SNMPv2c, in the order of the loop above.
  EXPECT_EQ(received[0].version, 0);
  EXPECT_EQ(received[1].version, 1);
}

TEST_F(DispatcherTest, KindsAndVersionsThatNoSessionServes) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  auto pdu = GetRequest(Oids(1));
  // One number below the served community versions, then the two above them, so both edges of the
  // accepted range are tried.
  for (LONG version : {-1, PMS_SNMP_V3, 3}) {
    auto community = Target(agent, version);
    EXPECT_EQ(dispatcher_->send_sync(pdu.get(), community.get()), PMC_E_ARGUMENT) << version;
  }
  Ptr<IPmsV3Target> v3(pms_create_v3_target(nullptr));
  // The reverse mismatch: an SNMPv3 target whose version belongs to community targets.
  v3->set_version(PMS_SNMP_V2C);
  EXPECT_EQ(dispatcher_->send_sync(pdu.get(), v3.get()), PMC_E_ARGUMENT);
  EXPECT_EQ(dispatcher_->send_sync(pdu.get(), nullptr), PMC_E_ARGUMENT);
  EXPECT_EQ(dispatcher_->send_sync(static_cast<IPmsSnmpPacket*>(nullptr)), PMC_E_ARGUMENT);

  // A packet that was never given a target is refused like a null target.
  Ptr<IPmsSnmpPacket> empty(pms_create_snmp_packet(nullptr));
  IPmsSnmpPacketList* list = nullptr;
  EXPECT_EQ(dispatcher_->send_sync(empty.get()), PMC_E_ARGUMENT);
  EXPECT_EQ(dispatcher_->send_broad_cast_sync(empty.get(), &list), PMC_E_ARGUMENT);
  EXPECT_EQ(dispatcher_->send_broad_cast_sync(static_cast<IPmsSnmpPacket*>(nullptr), &list), PMC_E_ARGUMENT);
  // This target is one that is served, so the next two refusals come from the missing list and the
  // missing PDU, not from choose.
  auto target = Target(agent);
  EXPECT_EQ(dispatcher_->send_broad_cast_sync(pdu.get(), target.get(), nullptr), PMC_E_ARGUMENT);
  EXPECT_EQ(dispatcher_->send_broad_cast_sync(nullptr, target.get(), &list), PMC_E_ARGUMENT);
  // All refusals above happen before anything is sent.
  EXPECT_EQ(agent.ReceivedCount(), 0u);
  EXPECT_TRUE(snmp_.Saw("[SessionDispatcher::send_broad_cast_sync] enter."));
}

TEST_F(DispatcherTest, PacketFormsAreForwarded) {
  FakeAgent agent("127.0.0.1", {"127.0.0.2"});
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  Ptr<IPmsSnmpPacket> packet(pms_create_snmp_packet(nullptr));
  // release() hands the PDU and the target over to the packet, which is why the test keeps no
  // pointers of its own.
  packet->set_pdu(GetRequest(Oids(2)).release());
  packet->set_target(Target(agent, PMS_SNMP_V2C, 100).release());
  ASSERT_EQ(dispatcher_->send_sync(packet.get()), PMC_OK);
  // With echoing on, the agent answers an unknown OID with the OID's own text, so the values must
  // equal the names asked for.
  EXPECT_EQ(TextsOf(packet->get_pdu()), Oids(2));

  agent.SetAnswerFrom({"127.0.0.2"});
  IPmsSnmpPacketList* raw = nullptr;
  // The same packet is sent a second time, which works only if the first send left its PDU and
  // target in place.
  ASSERT_EQ(dispatcher_->send_broad_cast_sync(packet.get(), &raw), PMC_OK);
  Ptr<IPmsSnmpPacketList> list(raw);
  ASSERT_EQ(list->get_count(), 1u);
  ASSERT_NE(packet->get_pdu(), nullptr);  // put back
  ASSERT_NE(packet->get_target(), nullptr);
}

TEST_F(DispatcherTest, DispatchersOnSeveralThreadsTakeDistinctIds) {
  // One dispatcher per thread: a session runs one call at a time.
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  // Atomic because all four threads count into it.
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      Ptr<IPmsSession> own(pms_create_session_dispatcher(nullptr));
      for (int i = 0; i < 5; ++i) {
        auto pdu = GetRequest(Oids(1));
        auto target = Target(agent, PMS_SNMP_V2C, 500, 1);
        if (own->send_sync(pdu.get(), target.get()) == PMC_OK && TextsOf(pdu.get()) == Oids(1)) ++good;
      }
    });
  for (auto& t : threads) t.join();
  // 4 threads with 5 requests each make 20 good answers.
  EXPECT_EQ(good, 20);
  // Every request carried an id of its own.
  std::set<int32_t> ids;
  for (const auto& r : agent.Received()) ids.insert(r.requestId);
  // A set drops duplicates, so an id used by two requests would make it smaller than the number
  // received.
  EXPECT_EQ(ids.size(), agent.ReceivedCount());
}

}  // namespace
