/*
 * Drives the request session against a scripted agent on loopback and checks both sides of each
 * exchange: what the caller gets back, and which datagrams the agent saw. A test scripts the agent
 * first, then sends; the answer is written into the same pdu that carried the request, so a pdu
 * that still holds its own type or bindings shows that nothing was merged into it. The cases go
 * from single exchanges through dropped answers, retries and socket reuse to splitting and
 * broadcast. Request ids come from one counter shared by all threads, so tests compare the
 * distance between ids and not their values. Idle sockets outlive a session, which is why the
 * reuse tests empty that store before they count.
 */
#include "devquery/session/request_session.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "compat/testing/winsock.h"
#include "devquery/net/data_gram_socket.h"
#include "devquery/testing/session_fixture.h"

namespace {

using devquery_testing::AgentReply;
using devquery_testing::AgentRequest;
using devquery_testing::AgentValue;
using devquery_testing::FakeAgent;
using session_testing::GetRequest;
using session_testing::Oids;
using session_testing::OidsOf;
using session_testing::Ptr;
using session_testing::StatusesOf;
using session_testing::Target;
using session_testing::TextsOf;

class RequestSessionTest : public session_testing::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    session_.reset(pms_create_request_session(nullptr));
  }
};

// The request ids of what the agent received, in order.
std::vector<int32_t> IdsOf(const FakeAgent& agent) {
  std::vector<int32_t> ids;
  for (const AgentRequest& r : agent.Received()) ids.push_back(r.requestId);
  return ids;
}

// The number of bindings in each request, in the order of arrival. The splitting tests read from
// it how a request was divided and in which order the pieces went out.
std::vector<size_t> SizesOf(const FakeAgent& agent) {
  std::vector<size_t> sizes;
  for (const AgentRequest& r : agent.Received()) sizes.push_back(r.bindings.size());
  return sizes;
}

TEST_F(RequestSessionTest, AGetIsAnsweredAndTheSenderBecomesTheTargetsAddress) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetValue("1.3.6.1.2.1.1.5.0", AgentValue::Text("printer-7"));
  agent.SetValue("1.3.6.1.2.1.1.3.0", AgentValue::Integer(4711));
  auto pdu = GetRequest({"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.3.0"});
  auto target = Target(agent);

  ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
  EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
  EXPECT_EQ(pdu->get_error_status(), 0);
  ASSERT_EQ(pdu->get_var_bind_list()->get_count(), 2u);
  EXPECT_EQ(TextsOf(pdu.get())[0], "printer-7");
  EXPECT_EQ(pdu->get_var_bind_list()->get_at(1)->get_value()->get_integer(nullptr), 4711);
  EXPECT_STREQ(target->get_address()->get_c_str(), "127.0.0.1");
  // The address is checked after the exchange because the sender's address is put into the target;
  // port and host must still be those of the agent.
  EXPECT_EQ(target->get_address()->get_addr_port(), agent.port());

  const auto received = agent.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].version, PMS_SNMP_V2C);
  EXPECT_EQ(received[0].community, "public");
  EXPECT_EQ(received[0].pduTag, devquery_testing::kAgentGet);
  // The id that went over the wire can be read back from the pdu after the call.
  EXPECT_EQ(received[0].requestId, pdu->get_request_id());
  EXPECT_TRUE(snmp_.Saw("_send_and_receive(): timeout= 200, retries=0"));
  EXPECT_TRUE(snmp_.Saw("_send_and_receive(): try 0, destination=127.0.0.1"));
}

TEST_F(RequestSessionTest, ThePacketFormLendsItsPduAndTargetAndGetsThemBack) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  Ptr<IPmsSnmpPacket> packet(pms_create_snmp_packet(nullptr));
  // The raw pointers are released from their owners because the packet holds both objects from
  // here on. They are kept only to check that the same two objects are in the packet after the
  // call.
  IPmsPdu* pdu = GetRequest(Oids(1)).release();
  IPmsSnmpTarget* target = Target(agent).release();
  packet->set_pdu(pdu);
  packet->set_target(target);

  ASSERT_EQ(session_->send_sync(packet.get()), PMC_OK);
  EXPECT_EQ(packet->get_pdu(), pdu);
  EXPECT_EQ(packet->get_target(), target);
  EXPECT_EQ(TextsOf(pdu), Oids(1));
  EXPECT_EQ(session_->send_sync(static_cast<IPmsSnmpPacket*>(nullptr)), PMC_E_ARGUMENT);
}

TEST_F(RequestSessionTest, ConsecutiveRequestsCarryConsecutiveIds) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  auto target = Target(agent);
  auto first = GetRequest(Oids(1));
  auto second = GetRequest(Oids(1));
  ASSERT_EQ(session_->send_sync(first.get(), target.get()), PMC_OK);
  ASSERT_EQ(session_->send_sync(second.get(), target.get()), PMC_OK);
  const auto ids = IdsOf(agent);
  ASSERT_EQ(ids.size(), 2u);
  // The subtraction is unsigned so that the step from the largest id to the smallest still counts
  // as 1; signed ids would overflow there.
  EXPECT_EQ(static_cast<uint32_t>(ids[1]) - static_cast<uint32_t>(ids[0]), 1u);
}

TEST(RequestIdTest, IdsTakenFromManyThreadsAreDistinctAndContiguous) {
  constexpr int kThreads = 8;
  constexpr int kEach = 2000;
  // The outer vector has its final size before a thread starts, and each thread appends only to
  // its own element, so no lock is needed.
  std::vector<std::vector<uint32_t>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&taken, t] {
      for (int i = 0; i < kEach; ++i) taken[t].push_back(static_cast<uint32_t>(PmsNextRequestId()));
    });
  for (auto& t : threads) t.join();
  std::set<uint32_t> all;
  // Any id will do as a start; the loop below moves it back to the first of the run. The plain
  // minimum would be wrong if the counter wrapped during the test.
  uint32_t lowest = taken[0][0];
  for (const auto& ids : taken) {
    for (uint32_t id : ids) all.insert(id);
    // Each thread sees its own ids rising (modulo 2^32).
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i] - ids[i - 1], 0x80000000u);
    // A distance above half the range means that the id lies before the present lowest. With
    // lowest 5 and id 3 the difference is 0xFFFFFFFE, so lowest becomes 3; with id 8 it is 3 and
    // lowest stays. This holds because the run of 16000 ids is far shorter than half the range.
    for (uint32_t id : ids)
      if (id - lowest > 0x80000000u) lowest = id;
  }
  // A set drops duplicates, so a full count of 8 * 2000 = 16000 means that no id was given out
  // twice.
  ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  // No id was skipped: they form one run from the lowest.
  for (uint32_t i = 0; i < kThreads * kEach; ++i) ASSERT_TRUE(all.count(lowest + i)) << i;
}

TEST_F(RequestSessionTest, AWrongIdIsDroppedAndTheRightAnswerAcceptedInTheSameTry) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  agent.SetWrongIdsFirst(2);
  auto pdu = GetRequest(Oids(2));
  // With no retries, the right answer can only be taken if the session goes on waiting in the same
  // try after it has dropped the wrong ones.
  auto target = Target(agent, PMS_SNMP_V2C, 500, 0);
  ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
  EXPECT_EQ(agent.ReceivedCount(), 1u);  // one try
  // Two answers with wrong ids and then the right one, all to the single request.
  EXPECT_EQ(agent.SentCount(), 3u);
  EXPECT_EQ(TextsOf(pdu.get()), Oids(2));
  EXPECT_TRUE(snmp_.Saw("request id not match. sended packet["));
}

TEST_F(RequestSessionTest, OnlyWrongIdsEndWithTheDropCode) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  // Every answer is shifted by the same offset, so none can match in either try.
  agent.SetIdOffset(7);
  auto pdu = GetRequest(Oids(1));
  auto target = Target(agent, PMS_SNMP_V2C, 1000, 1);
  // The code differs from a plain timeout: it tells the caller that something did answer, though
  // nothing that belonged to this request.
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_E_OTHER_ANSWER);
  EXPECT_EQ(agent.ReceivedCount(), 2u);
}

TEST_F(RequestSessionTest, AnAnswerFromAnotherAddressIsDropped) {
  // The second address is one the agent can also send from. The answer is right in id and content,
  // so its sender is the only ground for dropping it.
  FakeAgent agent("127.0.0.1", {"127.0.0.2"});
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  agent.SetAnswerFrom({"127.0.0.2"});
  auto pdu = GetRequest(Oids(1));
  auto target = Target(agent, PMS_SNMP_V2C, 1000, 0);
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_E_OTHER_ANSWER);
  EXPECT_EQ(pdu->get_type(), PMS_PDU_GET);  // not filled by the stray answer
  EXPECT_TRUE(snmp_.Saw("sender not match. destination[127.0.0.1]:received from[127.0.0.2]."));

  // The same answer from the target itself afterwards is taken.
  agent.SetAnswerFrom({"127.0.0.2", ""});
  // The pdu was left as a GET by the failed call and can be sent again as it is. With no retries,
  // the stray answer and the right one have to be handled in the same try.
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
  EXPECT_STREQ(target->get_address()->get_c_str(), "127.0.0.1");
  EXPECT_EQ(TextsOf(pdu.get()), Oids(1));
}

TEST_F(RequestSessionTest, RetriesWithoutAnswerSendTheSameDatagramEachTry) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.DropNext(100);
  auto pdu = GetRequest(Oids(1));
  // Two retries come on top of the first try, so three datagrams are expected, each followed by a
  // wait of 50 ms.
  auto target = Target(agent, PMS_SNMP_V2C, 50, 2);
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_E_TIMEOUT);
  const auto received = agent.Received();
  ASSERT_EQ(received.size(), 3u);
  // The whole datagram is compared, and so the request id with it: a retry repeats the request and
  // does not take a new id.
  EXPECT_EQ(received[1].datagram, received[0].datagram);
  EXPECT_EQ(received[2].datagram, received[0].datagram);
  EXPECT_TRUE(snmp_.Saw("_send_and_receive(): try 2, destination=127.0.0.1"));
  EXPECT_TRUE(snmp_.Saw("_send_and_receive(): receive timeout."));
}

TEST_F(RequestSessionTest, ALaterTryIsAnswered) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  agent.DropNext(1);
  auto pdu = GetRequest(Oids(1));
  // One retry is just enough, as the agent ignores the first datagram and answers the second.
  auto target = Target(agent, PMS_SNMP_V2C, 1000, 1);
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
  EXPECT_EQ(agent.ReceivedCount(), 2u);
}

TEST_F(RequestSessionTest, ATimeOutOfZeroIsNoAnswerNotSuccess) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  auto pdu = GetRequest(Oids(1));
  auto target = Target(agent, PMS_SNMP_V2C, 0, 0);
  // The agent would answer, but a wait of zero leaves no time for it. The call must report that as
  // a timeout and not return with an unanswered pdu as if it had succeeded.
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_E_TIMEOUT);
  ASSERT_NE(target->get_address(), nullptr);
  EXPECT_STREQ(target->get_address()->get_c_str(), "127.0.0.1");
}

TEST_F(RequestSessionTest, MalformedDatagramsAreDroppedWhileWaiting) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  agent.SetHandler([&agent](const AgentRequest& r, size_t) {
    AgentReply bad;
    // The header announces three bytes of content and only two follow. The length is given
    // explicitly so that the string holds just these four bytes.
    bad.raw = std::string("\x30\x03\x02\x01", 4);  // cut short
    // Sender and request id of this one are right, so it gets as far as its value and is dropped
    // for the unknown tag alone.
    AgentReply badValue = agent.Answer(r);
    badValue.bindings[0].value.tag = 0x47;  // no such value type
    return std::vector<AgentReply>{bad, badValue, agent.Answer(r)};
  });
  auto pdu = GetRequest(Oids(1));
  auto target = Target(agent, PMS_SNMP_V2C, 500, 0);
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
  EXPECT_EQ(TextsOf(pdu.get()), Oids(1));
  // One request is enough: both bad datagrams used up neither the try nor the wait for the good
  // answer.
  EXPECT_EQ(agent.ReceivedCount(), 1u);
}

TEST_F(RequestSessionTest, ADatagramLongerThanTheReceiveBufferEndsTheExchange) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetHandler([&agent](const AgentRequest& r, size_t) {
    AgentReply big = agent.Answer(r);
    // A text of 3000 characters makes the datagram longer than the session's receive buffer.
    big.bindings[0].value = AgentValue::Text(std::string(3000, 'x'));
    return std::vector<AgentReply>{big};
  });
  auto pdu = GetRequest(Oids(1));
  // Two retries are allowed on purpose, so that a single request at the agent shows that this
  // error ends the exchange at once, unlike a timeout.
  auto target = Target(agent, PMS_SNMP_V2C, 500, 2);
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_E_NO_RESPONSE);
  EXPECT_EQ(agent.ReceivedCount(), 1u);  // no further try
  EXPECT_TRUE(snmp_.Saw("_send_and_receive(): error=-204."));
}

// A socket goes on to the next session only when its exchange was answered
// at the first try: later, nothing more can be on its way to it.
TEST_F(RequestSessionTest, OnlyAnAnsweredSocketServesTheNextSession) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  const struct {
    const char* what;
    int drop;
    LONG timeoutMs, retries;
    LONG rc;
    bool kept;
  } cases[] = {
      {"answered at once", 0, 1000, 0, PMC_OK, true},
      {"answered at the second try", 1, 100, 1, PMC_OK, false},
      {"not answered", 1, 50, 0, PMC_E_TIMEOUT, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no idle socket, so the only one the next session could take over is
    // the one the first session leaves.
    pmc_release_idle_sockets();
    agent.DropNext(c.drop);
    {
      // The first session lives only in this block. It must be gone before the count below is
      // read, since its socket can pass on only when it ends.
      Ptr<IPmsSession> first(pms_create_request_session(nullptr));
      auto pdu = GetRequest(Oids(1));
      auto target = Target(agent, PMS_SNMP_V2C, c.timeoutMs, c.retries);
      ASSERT_EQ(first->send_sync(pdu.get(), target.get()), c.rc);
    }
    // The number of socket calls so far; the difference after the next exchange is 0 if a socket
    // was taken over and 1 if a new one was made.
    const uint64_t made = compat::WinsockSocketCalls();
    Ptr<IPmsSession> next(pms_create_request_session(nullptr));
    auto pdu = GetRequest(Oids(1));
    auto target = Target(agent, PMS_SNMP_V2C, 1000, 0);
    ASSERT_EQ(next->send_sync(pdu.get(), target.get()), PMC_OK);
    EXPECT_EQ(compat::WinsockSocketCalls() - made, c.kept ? 0u : 1u);
    // The last request is the second session's and the one before it is the first session's final
    // try. They are indexed from the end because the number of tries differs between the cases.
    // The same source port shows that the same socket was used.
    const auto received = agent.Received();
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[received.size() - 1].fromPort == received[received.size() - 2].fromPort, c.kept);
  }
}

// ---------------------------------------------------------- splitting

// tooBig for more than `most` bindings; echo otherwise.
void TooBigAbove(FakeAgent& agent, size_t most) {
  agent.SetEchoUnknown(true);
  agent.SetTooBigAbove(most);
}

TEST_F(RequestSessionTest, TooBigOnFiveBindingsSplitsIntoThreeAndTwoAndMergesInOrder) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  // The piece of two bindings answers noSuchName for its first binding.
  agent.SetHandler([&agent](const AgentRequest& r, size_t) {
    AgentReply reply = agent.Answer(r);
    // Status 1 is tooBig. Five bindings get it, and the pieces of three and two do not.
    if (r.bindings.size() > 3) reply.errorStatus = 1;
    if (r.bindings.size() == 2) {
      reply.errorStatus = 2;
      // The index counts within the piece, so 1 means the fourth binding of the whole request.
      reply.errorIndex = 1;
    }
    return std::vector<AgentReply>{reply};
  });
  auto pdu = GetRequest(Oids(5));
  auto target = Target(agent);
  ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);

  EXPECT_EQ(SizesOf(agent), (std::vector<size_t>{5, 3, 2}));
  const auto received = agent.Received();
  EXPECT_EQ(received[1].bindings[0].oid, Oids(5)[0]);
  // The first piece took the bindings at 0 to 2, so the second starts at 3.
  EXPECT_EQ(received[2].bindings[0].oid, Oids(5)[3]);
  const auto ids = IdsOf(agent);
  // The two pieces were sent one after the other with ids of their own, each the next from the
  // counter.
  EXPECT_EQ(static_cast<uint32_t>(ids[2]) - static_cast<uint32_t>(ids[1]), 1u);

  EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
  EXPECT_EQ(OidsOf(pdu.get()), Oids(5));
  EXPECT_EQ(TextsOf(pdu.get()), Oids(5));
  EXPECT_EQ(pdu->get_error_status(), 2);
  // The piece before held three bindings, and the failing one was first in its piece: 3 + 1 = 4.
  EXPECT_EQ(pdu->get_error_index(), 4);
  // The first piece was answered without an error, yet its bindings show 100 as well: once one
  // piece reports an error, the whole answer is marked as one with an error.
  EXPECT_EQ(StatusesOf(pdu.get()), (std::vector<LONG>{100, 100, 100, 2, 100}));
  EXPECT_TRUE(snmp_.Saw("_send_and_receive(): receive packet is too big."));
  EXPECT_TRUE(snmp_.Saw("] is fragmented to 2."));
}

TEST_F(RequestSessionTest, PiecesThatAreStillTooBigAreSplitAgain) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  TooBigAbove(agent, 1);
  auto pdu = GetRequest(Oids(5));
  // Only requests with one binding are answered, so the splitting has to go all the way down.
  auto target = Target(agent);
  ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
  // 5 -> 3 + 2; 3 -> 2 + 1; 2 -> 1 + 1; 2 -> 1 + 1.
  EXPECT_EQ(SizesOf(agent), (std::vector<size_t>{5, 3, 2, 1, 1, 1, 2, 1, 1}));
  // The pieces are worked off depth first: the piece of three is divided and fully answered before
  // the piece of two is sent. Merging back through two or three levels must still give the
  // original order.
  EXPECT_EQ(OidsOf(pdu.get()), Oids(5));
  EXPECT_EQ(TextsOf(pdu.get()), Oids(5));
  EXPECT_EQ(pdu->get_error_status(), 0);
  // With no error in any piece, each binding has status 0 and not the 100 seen beside an error.
  EXPECT_EQ(StatusesOf(pdu.get()), (std::vector<LONG>(5, 0)));
}

TEST_F(RequestSessionTest, ARequestLargerThanTheLargestMessageIsSplitBeforeSending) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  auto pdu = GetRequest(Oids(6));
  // Bindings of 15 bytes behind a header of at most 29: four fit, so the
  // request goes as two pieces of three; the whole one is never sent.
  auto target = Target(agent, PMS_SNMP_V2C, 200, 0, 100);
  ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
  // With the largest header, four bindings need 29 + 4 * 15 = 89 bytes, and five need 104, which
  // is over the limit of 100. Six bindings at four a piece make two pieces, and these are filled
  // evenly as 3 and 3, not as 4 and 2.
  EXPECT_EQ(SizesOf(agent), (std::vector<size_t>{3, 3}));
  // The limit applies to the whole datagram, header included, and not just to the bindings.
  for (const AgentRequest& r : agent.Received()) EXPECT_LE(r.datagram.size(), 100u);
  EXPECT_EQ(TextsOf(pdu.get()), Oids(6));
}

TEST_F(RequestSessionTest, ASingleBindingAnsweredTooBigCannotBeSplit) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetHandler([&agent](const AgentRequest& r, size_t) {
    AgentReply reply = agent.Answer(r);
    // The agent says tooBig whatever it is asked, so the session cannot get an answer by making
    // the request smaller and has to stop by itself.
    reply.errorStatus = 1;
    return std::vector<AgentReply>{reply};
  });
  auto pdu = GetRequest(Oids(1));
  auto target = Target(agent);
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_E_CANNOT_SPLIT);
  EXPECT_TRUE(snmp_.Saw("[RequestSession::fragment_pdu] can't fragment the packet["));
  EXPECT_EQ(OidsOf(pdu.get()), Oids(1));  // the request keeps its binding
}

TEST_F(RequestSessionTest, ASingleBindingThatFitsInAMessageTooSmallCannotBeSplit) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  auto pdu = GetRequest({"1.3.6.1.2.1.1.1.0"});
  // The binding is 14 bytes; with the header the message is larger.
  auto target = Target(agent, PMS_SNMP_V1, 200, 0, 20);
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_E_CANNOT_SPLIT);
  // The failure is found before anything is sent, so the agent sees no request.
  EXPECT_EQ(agent.ReceivedCount(), 0u);
  // Nothing fits at all: still no piece, and an end.
  target->set_max_message_size(0);
  // Two bindings could be divided by number, but with a limit of 0 even a piece of one does not
  // fit. The call must end with the error and not go on dividing.
  auto two = GetRequest(Oids(2));
  EXPECT_EQ(session_->send_sync(two.get(), target.get()), PMC_E_CANNOT_SPLIT);
  EXPECT_EQ(OidsOf(two.get()), Oids(2));
  EXPECT_EQ(agent.ReceivedCount(), 0u);
}

TEST_F(RequestSessionTest, AFailingPieceEndsTheRequestAndKeepsItsBindings) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  // The whole request is tooBig, the first piece answered, the second not.
  agent.SetHandler([&agent](const AgentRequest& r, size_t index) {
    AgentReply reply = agent.Answer(r);
    // The index counts the requests the agent got, from 0: the whole request is 0, the first piece
    // 1 and the second piece 2. An empty list of replies means silence.
    if (index == 0) reply.errorStatus = 1;
    if (index >= 2) return std::vector<AgentReply>{};
    return std::vector<AgentReply>{reply};
  });
  auto pdu = GetRequest(Oids(4));
  auto target = Target(agent, PMS_SNMP_V2C, 50, 0);
  // The failing piece decides the result of the whole call, even though the piece before it was
  // answered.
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_E_TIMEOUT);
  // All four bindings are still there and in order, so the caller can send the same pdu again.
  EXPECT_EQ(OidsOf(pdu.get()), Oids(4));
}

// ---------------------------------------------------------- broadcast

// A broadcast collects answers until its timeout runs out on the real
// clock; tests that expect answers give the loopback agent a second, so a
// loaded machine cannot make an answer late.
class BroadcastTest : public RequestSessionTest {
 protected:
  // The request pdu is local, so the answers cannot be read from it; they come back in the list,
  // whose ownership passes to the caller.
  LONG Broadcast(IPmsSnmpTarget* target, IPmsSnmpPacketList** list) {
    auto pdu = GetRequest(Oids(1));
    return session_->send_broad_cast_sync(pdu.get(), target, list);
  }
  static std::vector<std::string> Responders(IPmsSnmpPacketList* list) {
    std::vector<std::string> out;
    // The position is an object made by the list and has to be given back to it once the walk is
    // over.
    IPmcPosition* pos = list->get_head_position(nullptr);
    // The walk ends when no packet is found at the position, so an empty list gives an empty
    // result.
    for (IPmsSnmpPacket* p; (p = list->get_at(pos)) != nullptr; list->get_next(pos))
      out.push_back(p->get_target()->get_address()->get_c_str());
    list->release_position(pos);
    return out;
  }
};

TEST_F(BroadcastTest, OnePacketPerRespondingAddress) {
  FakeAgent agent("127.0.0.1", {"127.0.0.2", "127.0.0.3"});
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  agent.SetAnswerFrom({"127.0.0.2", "127.0.0.2", "127.0.0.3"});
  auto target = Target(agent, PMS_SNMP_V2C, 1000, 0);
  IPmsSnmpPacketList* raw = nullptr;
  ASSERT_EQ(Broadcast(target.get(), &raw), PMC_OK);
  Ptr<IPmsSnmpPacketList> list(raw);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Responders(list.get()), (std::vector<std::string>{"127.0.0.2", "127.0.0.3"}));
  IPmcPosition* pos = list->get_head_position(nullptr);
  // The packet belongs to the list and not to the position, so it can be used after the position
  // is released, as long as the list lives.
  IPmsSnmpPacket* first = list->get_at(pos);
  list->release_position(pos);
  EXPECT_EQ(first->get_pdu()->get_type(), PMS_PDU_RESPONSE);
  EXPECT_EQ(TextsOf(first->get_pdu()), Oids(1));
  // Each packet has a target of its own, with the request's version and the responder's address,
  // so it can serve for a later request to that one device.
  EXPECT_EQ(first->get_target()->get_version(), PMS_SNMP_V2C);
  EXPECT_EQ(first->get_target()->get_address()->get_addr_port(), agent.port());
  // The request's target keeps its address.
  EXPECT_STREQ(target->get_address()->get_c_str(), "127.0.0.1");
  EXPECT_TRUE(snmp_.Saw("broad cast: receive from new address:127.0.0.3"));
  EXPECT_TRUE(snmp_.Saw("[RequestSession::send_broad_cast_sync] enter."));
  EXPECT_TRUE(snmp_.Saw("[RequestSession::send_broad_cast_sync] exit."));
}

TEST_F(BroadcastTest, NoAnswerGivesAnEmptyListAndSuccess) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.DropNext(100);
  // One retry means that the request goes out twice, which the count at the end confirms.
  auto target = Target(agent, PMS_SNMP_V2C, 50, 1);
  IPmsSnmpPacketList* raw = nullptr;
  // Silence is a normal result for a broadcast, where send_sync would report a timeout. The caller
  // has to look at the list and not just at the return code.
  ASSERT_EQ(Broadcast(target.get(), &raw), PMC_OK);
  Ptr<IPmsSnmpPacketList> list(raw);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->get_count(), 0u);
  EXPECT_EQ(agent.ReceivedCount(), 2u);
}

TEST_F(BroadcastTest, AnswersToAnotherRequestAreNotCollected) {
  FakeAgent agent("127.0.0.1", {"127.0.0.2", "127.0.0.3"});
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  agent.SetHandler([&agent](const AgentRequest& r, size_t) {
    AgentReply stray = agent.Answer(r);
    stray.from = "127.0.0.2";
    // Only the id is wrong, by one. The two answers come from different addresses so that the list
    // shows which of them was taken.
    stray.requestId += 1;
    AgentReply good = agent.Answer(r);
    good.from = "127.0.0.3";
    return std::vector<AgentReply>{stray, good};
  });
  auto target = Target(agent, PMS_SNMP_V2C, 1000, 0);
  IPmsSnmpPacketList* raw = nullptr;
  ASSERT_EQ(Broadcast(target.get(), &raw), PMC_OK);
  Ptr<IPmsSnmpPacketList> list(raw);
  EXPECT_EQ(Responders(list.get()), (std::vector<std::string>{"127.0.0.3"}));
}

TEST_F(BroadcastTest, OnlyResponsesAreCollected) {
  FakeAgent agent("127.0.0.1", {"127.0.0.2", "127.0.0.3", "127.0.0.4"});
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  agent.SetHandler([&agent](const AgentRequest& r, size_t) {
    AgentReply echo = agent.Answer(r);
    echo.from = "127.0.0.2";
    // The agent sends the request back byte for byte. Its id matches, so only the pdu type tells
    // it from an answer.
    echo.raw = r.datagram;
    AgentReply request = agent.Answer(r);
    request.from = "127.0.0.3";
    // Here the answer is complete apart from its type, which says GET. It is a second way for a
    // non-response with the right id to arrive.
    request.pduTag = devquery_testing::kAgentGet;
    AgentReply good = agent.Answer(r);
    good.from = "127.0.0.4";
    return std::vector<AgentReply>{echo, request, good};
  });
  auto target = Target(agent, PMS_SNMP_V2C, 1000, 0);
  IPmsSnmpPacketList* raw = nullptr;
  ASSERT_EQ(Broadcast(target.get(), &raw), PMC_OK);
  Ptr<IPmsSnmpPacketList> list(raw);
  EXPECT_EQ(Responders(list.get()), (std::vector<std::string>{"127.0.0.4"}));
}

TEST_F(BroadcastTest, AnAnswerThatDoesNotDecodeIsDroppedAndTheOthersKept) {
  FakeAgent agent("127.0.0.1", {"127.0.0.2", "127.0.0.3"});
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  agent.SetHandler([&agent](const AgentRequest& r, size_t) {
    AgentReply good = agent.Answer(r);
    // The good answer comes first, so this also checks that a later bad one does not spoil the
    // list or turn the result into an error.
    good.from = "127.0.0.2";
    AgentReply bad = agent.Answer(r);
    bad.from = "127.0.0.3";
    bad.bindings[0].value.tag = 0x47;  // no such value type
    return std::vector<AgentReply>{good, bad};
  });
  auto target = Target(agent, PMS_SNMP_V2C, 1000, 0);
  IPmsSnmpPacketList* raw = nullptr;
  ASSERT_EQ(Broadcast(target.get(), &raw), PMC_OK);
  Ptr<IPmsSnmpPacketList> list(raw);
  EXPECT_EQ(Responders(list.get()), (std::vector<std::string>{"127.0.0.2"}));
}

TEST_F(BroadcastTest, RetriesMinusOneSendNothing) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  // The number of tries is the retries plus one, so -1 gives none, and the call returns success
  // with an empty list.
  auto target = Target(agent, PMS_SNMP_V2C, 50, -1);
  IPmsSnmpPacketList* raw = nullptr;
  ASSERT_EQ(Broadcast(target.get(), &raw), PMC_OK);
  Ptr<IPmsSnmpPacketList> list(raw);
  EXPECT_EQ(list->get_count(), 0u);
  // Nothing was sent, so there is no event to wait for; the short wait gives an unwanted datagram
  // time to show up.
  EXPECT_FALSE(agent.WaitForRequests(1, 30));
}

TEST_F(BroadcastTest, ArgumentsAndARequestThatDoesNotFit) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  auto target = Target(agent);
  auto pdu = GetRequest(Oids(3));
  // The pointer starts with a value that is not null, its own address, so that the null check
  // further down proves the call cleared it. It is never followed.
  IPmsSnmpPacketList* list = reinterpret_cast<IPmsSnmpPacketList*>(&list);
  EXPECT_EQ(session_->send_broad_cast_sync(nullptr, target.get(), &list), PMC_E_ARGUMENT);
  EXPECT_EQ(session_->send_broad_cast_sync(pdu.get(), nullptr, &list), PMC_E_ARGUMENT);
  EXPECT_EQ(session_->send_broad_cast_sync(pdu.get(), target.get(), nullptr), PMC_E_ARGUMENT);
  // Three bindings of 15 bytes are 45 bytes before any header, which is over the limit of 30. A
  // broadcast is not split as send_sync would do, so it fails with its own code.
  target->set_max_message_size(30);
  EXPECT_EQ(session_->send_broad_cast_sync(pdu.get(), target.get(), &list), PMC_E_TOO_BIG);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(agent.ReceivedCount(), 0u);
}

TEST_F(BroadcastTest, ABroadcastSocketDoesNotServeTheNextSession) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetEchoUnknown(true);
  // Otherwise the later session could take over a socket left by an earlier test, and the count at
  // the end would be 0.
  pmc_release_idle_sockets();
  // Whether the answer arrives within these 50 ms does not matter here: even a broadcast that was
  // answered may have more answers on their way, so its socket is not passed on.
  auto target = Target(agent, PMS_SNMP_V2C, 50, 0);
  IPmsSnmpPacketList* raw = nullptr;
  ASSERT_EQ(Broadcast(target.get(), &raw), PMC_OK);
  Ptr<IPmsSnmpPacketList> list(raw);
  // The new session is created before the old one is destroyed. The count is read only after both,
  // so it covers just the exchange below.
  session_.reset(pms_create_request_session(nullptr));
  const uint64_t made = compat::WinsockSocketCalls();
  auto pdu = GetRequest(Oids(1));
  auto unicast = Target(agent, PMS_SNMP_V2C, 1000, 0);
  ASSERT_EQ(session_->send_sync(pdu.get(), unicast.get()), PMC_OK);
  // Exactly one new socket: the one used for the broadcast was not taken over.
  EXPECT_EQ(compat::WinsockSocketCalls() - made, 1u);
}

}  // namespace
