// The SNMPv3 session against a real agent (Net-SNMP's snmpd on loopback)
// for its three users (noAuthNoPriv, MD5 + DES, SHA + AES): GET, GET-NEXT
// and SET checked against Net-SNMP's own tools, security failures,
// silence, and engine-id discovery of the agent.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <thread>
#include <string>
#include <vector>

#include "compat/testing/peers.h"
#include "devquery/session/v3_engine_bracket.h"
#include "devquery/session/v3_request_session.h"
#include "devquery/testing/session_fixture.h"
#include "devquery/testing/snmpd_oracle.h"
#include "devquery/testing/v3_fixture.h"

namespace {

using devquery_testing::SnmpdAgent;
using session_testing::GetRequest;
using session_testing::OidsOf;
using v3_testing::Ptr;
using session_testing::StatusesOf;
using v3_testing::EngineIdOf;
using v3_testing::V3Target;
using v3_testing::V3User;
using v3_testing::V3View;

// The fields are name, level, authentication protocol and pass phrase, then privacy protocol and
// pass phrase. A protocol of 0 with an empty phrase goes with a level that does not use it.
const V3User kNoAuth{SnmpdAgent::kNoAuthUser, PMS_SEC_NO_AUTH_NO_PRIV, 0, "", 0, ""};
const V3User kMd5Des{SnmpdAgent::kMd5DesUser, PMS_SEC_AUTH_PRIV, PMS_AUTH_HMAC_MD5, SnmpdAgent::kMd5AuthPass,
                     PMS_PRIV_DES, SnmpdAgent::kDesPrivPass};
const V3User kShaAes{SnmpdAgent::kShaAesUser, PMS_SEC_AUTH_PRIV, PMS_AUTH_HMAC_SHA1, SnmpdAgent::kShaAuthPass,
                     PMS_PRIV_AES, SnmpdAgent::kAesPrivPass};

// The tools' arguments for a user.
std::vector<std::string> ToolUser(const V3User& u) {
  // For kMd5Des the result is -v3 -u name -l authPriv -a MD5 -A phrase -x DES -X phrase. Building
  // both the tool's arguments and the session's target from one V3User keeps the two sides of a
  // comparison on the same credentials.
  std::vector<std::string> a = {"-v3", "-u", u.name};
  if (u.level == PMS_SEC_NO_AUTH_NO_PRIV) {
    a.insert(a.end(), {"-l", "noAuthNoPriv"});
  } else {
    // Whatever is not MD5 is passed as SHA, and below whatever is not DES as AES. A user with
    // another protocol needs a new case here, or the tool would be run with the wrong one.
    a.insert(a.end(), {"-l", u.level == PMS_SEC_AUTH_PRIV ? "authPriv" : "authNoPriv", "-a",
                       u.auth == PMS_AUTH_HMAC_MD5 ? "MD5" : "SHA", "-A", u.authPass});
    if (u.level == PMS_SEC_AUTH_PRIV) a.insert(a.end(), {"-x", u.priv == PMS_PRIV_DES ? "DES" : "AES", "-X", u.privPass});
  }
  return a;
}

// The text of a value as the tools print it with -Oqv (strings unquoted).
std::string ValueText(IPmsValue* value) {
  // A binding without a value gets a marker of its own, so it cannot be mistaken for a value whose
  // text is empty.
  if (!value) return "<none>";
  Ptr<IPmcString> text(value->get_text(nullptr));
  std::string s = text && text->c_str() ? std::string(text->c_str(), text->get_length()) : "";
  return s;
}

// One text per binding, in list order; a PDU without a list gives an empty vector.
std::vector<std::string> ValuesOf(IPmsPdu* pdu) {
  std::vector<std::string> out;
  IPmsVarBindList* list = pdu->get_var_bind_list();
  for (size_t i = 0; list && i < list->get_count(); ++i) out.push_back(ValueText(list->get_at(i)->get_value()));
  return out;
}

// Splits at newlines and drops empty lines, so "a\n\nb" gives "a" and "b"; a last line without a
// newline still counts. A value that itself holds a newline would come out as several entries and
// break a comparison by position.
std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    if (end > start) lines.push_back(SnmpdAgent::Unquote(output.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// One agent process serves all tests of the suite, so changes a test makes to the agent's objects
// stay visible to the tests after it. The session is new for each test.
class V3SnmpdTest : public session_testing::SessionTest {
 protected:
  static void SetUpTestSuite() {
    NPmcEngine::library_load();
    agent_ = new SnmpdAgent;
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
    NPmcEngine::library_unload();
  }
  void SetUp() override {
    SessionTest::SetUp();
    // The agent is started in the static set-up, and whether it runs is checked here, before each
    // test, so every test reports the missing peer itself.
    if (!agent_->running()) KP_MISSING_PEER() << "snmpd is not available: " << agent_->error();
    session_.reset(pms_create_v3_request_session(nullptr));
    ASSERT_TRUE(session_);
  }

  // The defaults allow one second and one retry. Tests that expect a failure pass shorter limits
  // so that they do not wait long.
  Ptr<IPmsSnmpTarget> Target(const V3User& user, LONG timeoutMs = 1000, LONG retries = 1) {
    return V3Target("127.0.0.1", PMC_ADDR_IPV4, agent_->port(), user, timeoutMs, retries);
  }

  // What the tool prints for the user, one value per line.
  std::vector<std::string> ToolValues(const char* tool, const V3User& user, const std::vector<std::string>& args) {
    // The order matters to the tool: user options and output format first, then the agent's
    // address, then the OIDs.
    std::vector<std::string> a = ToolUser(user);
    a.push_back("-Oqv");
    a.push_back(agent_->ipv4_peer());
    a.insert(a.end(), args.begin(), args.end());
    devquery_testing::ToolResult r = agent_->Tool(tool, a);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot be
    // used in a function that returns one. After a failure the caller still gets whatever the tool
    // printed.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return Lines(r.output);
  }

  static SnmpdAgent* agent_;
};

SnmpdAgent* V3SnmpdTest::agent_ = nullptr;

// mayWrite says whether the agent is expected to accept a SET from this user; the other tests use
// only the label and the user.
struct UserCase {
  const char* label;
  const V3User* user;
  bool mayWrite;
};
const UserCase kUsers[] = {{"noAuthNoPriv", &kNoAuth, false}, {"MD5+DES", &kMd5Des, true}, {"SHA+AES", &kShaAes, true}};

TEST_F(V3SnmpdTest, GetAnswersAsTheToolDoesForEveryUser) {
  const std::vector<std::string> oids = {SnmpdAgent::kSysDescrOid, SnmpdAgent::kSysNameOid, SnmpdAgent::kStatusTextOid,
                                         "1.3.6.1.2.1.43.5.1.1.1.1"};
  for (const UserCase& c : kUsers) {
    SCOPED_TRACE(c.label);
    // Both objects are made anew for every user: send_sync overwrites the PDU with the answer and
    // stores the agent's engine id in the target, so reusing them would carry one user's results
    // into the next request.
    auto pdu = GetRequest(oids);
    auto target = Target(*c.user);
    ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
    EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
    EXPECT_EQ(pdu->get_error_status(), 0);
    EXPECT_EQ(OidsOf(pdu.get()), oids);
    // The tool prints one value per line in the order of the OIDs, so the two vectors match
    // position by position.
    EXPECT_EQ(ValuesOf(pdu.get()), ToolValues("snmpget", *c.user, oids));
    EXPECT_EQ(StatusesOf(pdu.get()), std::vector<LONG>(oids.size(), 0));
    // The target now carries what the answer said about the agent.
    IPmsV3Target* v3 = V3View(target.get());
    EXPECT_EQ(std::string(v3->get_security_name()), c.user->name);
    EXPECT_EQ(v3->get_security_level(), c.user->level);
    // V3Target sets no engine id, so a filled one can only come from the answer.
    EXPECT_FALSE(EngineIdOf(target.get()).empty());
    ASSERT_NE(target->get_address(), nullptr);
    EXPECT_STREQ(target->get_address()->get_c_str(), "127.0.0.1");
    // The sender's address arrives without a port. The reader keeps the old port when the answer
    // comes from the address that was asked; without that, the target could not be used for a
    // second request.
    EXPECT_EQ(target->get_address()->get_addr_port(), agent_->port());
  }
  // The datagrams went through the library's own sockets.
  EXPECT_TRUE(capture_.Saw("[DataGramSocket::send] send packet. port:"));
  EXPECT_TRUE(capture_.Saw("-> 127.0.0.1:" + std::to_string(agent_->port()) + "("));
}

TEST_F(V3SnmpdTest, GetNextWalksAsTheToolDoes) {
  for (const UserCase& c : kUsers) {
    SCOPED_TRACE(c.label);
    auto pdu = GetRequest({SnmpdAgent::kColumnOne, SnmpdAgent::kSysNameOid});
    // GetRequest builds a GET; only the type changes, the bindings stay the same.
    pdu->set_type(PMS_PDU_GET_NEXT);
    auto target = Target(*c.user);
    ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
    std::vector<std::string> a = ToolUser(*c.user);
    // Without the "v" in the output option the tool prints the name as well as the value, and the
    // name is needed here because GET-NEXT answers with other OIDs than those asked for.
    a.insert(a.end(), {"-Oq", agent_->ipv4_peer(), SnmpdAgent::kColumnOne, SnmpdAgent::kSysNameOid});
    devquery_testing::ToolResult r = agent_->Tool("snmpgetnext", a);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> expected;
    for (const std::string& line : Lines(r.output)) {
      const size_t space = line.find(' ');
      // A leading dot is cut off, since the session's OID texts have none: in ".1.3.6 abc" the
      // space is at 6, so the name is the 5 characters from 1 on, "1.3.6". The value is unquoted
      // separately, because Lines handled the line as a whole.
      expected.push_back(line.substr(line[0] == '.' ? 1 : 0, space - (line[0] == '.' ? 1 : 0)) + " " +
                         SnmpdAgent::Unquote(line.substr(space + 1)));
    }
    std::vector<std::string> got;
    const std::vector<std::string> names = OidsOf(pdu.get()), values = ValuesOf(pdu.get());
    for (size_t i = 0; i < names.size(); ++i) got.push_back(names[i] + " " + values[i]);
    EXPECT_EQ(got, expected);
  }
}

TEST_F(V3SnmpdTest, SetChangesTheObjectForWritingUsersOnly) {
  int value = 40;
  for (const UserCase& c : kUsers) {
    SCOPED_TRACE(c.label);
    // Both reads use the SHA + AES user whoever is being tested, so the check on the object does
    // not depend on the user whose SET is in question. at(0) throws when the tool printed nothing,
    // which fails the test instead of reading past the end.
    const std::string before = ToolValues("snmpget", kShaAes, {SnmpdAgent::kWritableOid}).at(0);
    // Each user tries a different number: 41 is refused, then 42 and 43 are written. A value left
    // by the previous user can therefore not pass for a successful write.
    ++value;
    Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
    pdu->set_type(PMS_PDU_SET);
    pdu->add_var_bind(pms_create_oid(SnmpdAgent::kWritableOid, nullptr),
                      pms_create_integer_value(value, PMS_INTEGER, nullptr));
    auto target = Target(*c.user);
    // A refusal by the agent is still an answer, so the call succeeds for the read-only user too;
    // the refusal shows only in the PDU's error status.
    ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
    const std::string after = ToolValues("snmpget", kShaAes, {SnmpdAgent::kWritableOid}).at(0);
    if (c.mayWrite) {
      EXPECT_EQ(pdu->get_error_status(), 0);
      EXPECT_EQ(ValuesOf(pdu.get()), std::vector<std::string>{std::to_string(value)});
      EXPECT_EQ(after, std::to_string(value));
    } else {
      // A read-only user is refused by the agent: an error status on the
      // binding, and the object keeps its value.
      EXPECT_NE(pdu->get_error_status(), 0);
      // The request has one binding, so the status the reader marks on it must be the one of the
      // whole PDU.
      EXPECT_EQ(StatusesOf(pdu.get()), std::vector<LONG>{pdu->get_error_status()});
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(V3SnmpdTest, SecurityFailuresAreSecurityErrors) {
  // Each user below starts as a copy of a working one and differs only in what its case is about,
  // so a failure can be put down to that change.
  V3User wrongAuth = kMd5Des;
  wrongAuth.authPass = "not-the-auth-pass";
  V3User wrongPriv = kShaAes;
  wrongPriv.privPass = "not-the-priv-pass";
  V3User unknown = kShaAes;
  unknown.name = "kpnobody";
  V3User noAuthAsPriv = kNoAuth;  // the user exists without keys
  noAuthAsPriv.level = PMS_SEC_AUTH_NO_PRIV;
  noAuthAsPriv.auth = PMS_AUTH_HMAC_SHA1;
  noAuthAsPriv.authPass = "some-pass-phrase";
  struct Case {
    const char* label;
    const V3User* user;
    LONG expected;
  } cases[] = {
      {"wrong authentication pass phrase", &wrongAuth, PMC_E_SECURITY},
      {"unknown user", &unknown, PMC_E_SECURITY},
      {"user without keys asked with keys", &noAuthAsPriv, PMC_E_SECURITY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto pdu = GetRequest({SnmpdAgent::kSysDescrOid});
    // With no retries each failing case costs at most one short wait per exchange.
    auto target = Target(*c.user, 500, 0);
    EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), c.expected);
  }
  // The failing step is logged with the engine's numbers and text.
  EXPECT_TRUE(snmp_.Saw("snmp_synch_response(): ErrNo = "));
  EXPECT_TRUE(snmp_.Saw("[v3RequestSession::send_sync(IPmsSnmpPacket*)] enter."));
  EXPECT_TRUE(snmp_.Saw("[v3RequestSession::send_sync_internal(IPmsPdu*, IPmsSnmpTarget*)] exit."));
  // A wrong privacy pass phrase gives an answer the agent cannot decrypt:
  // it stays silent or reports, never answers.
  auto pdu = GetRequest({SnmpdAgent::kSysDescrOid});
  // This case stays out of the table because it has no single expected code: silence gives a
  // time-out, a report a security or a decoding error.
  auto target = Target(wrongPriv, 500, 0);
  const LONG rc = session_->send_sync(pdu.get(), target.get());
  EXPECT_TRUE(rc == PMC_E_TIMEOUT || rc == PMC_E_SECURITY || rc == PMC_E_DECODE) << rc;
}

// The engine keeps users in a table of the process, and both entries have the same user name. The
// alternation catches keys kept from the step before: old good keys would let step 1 succeed, old
// wrong keys would make step 2 fail.
TEST_F(V3SnmpdTest, ChangedPassPhrasesOfOneUserTakeEffect) {
  V3User wrong = kMd5Des;
  wrong.authPass = "not-the-auth-pass";
  const struct {
    const V3User* user;
    LONG expected;
  } sequence[] = {{&kMd5Des, PMC_OK}, {&wrong, PMC_E_SECURITY}, {&kMd5Des, PMC_OK}, {&wrong, PMC_E_SECURITY}};
  int step = 0;
  for (const auto& s : sequence) {
    SCOPED_TRACE(step++);
    auto pdu = GetRequest({SnmpdAgent::kSysNameOid});
    auto target = Target(*s.user, 500, 0);
    EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), s.expected);
  }
}

TEST_F(V3SnmpdTest, ConcurrentRequestsOfDifferentUsers) {
  // Requests of several threads share the engine's user table: each must
  // see its own user's keys.
  V3User wrong = kShaAes;
  wrong.authPass = "not-the-auth-pass";
  // The kShaAes and wrong entries share a user name but not the authentication phrase, so two
  // threads compete with different keys for the same user.
  const V3User* users[] = {&kMd5Des, &kShaAes, &wrong, &kNoAuth};
  // Each thread appends only to the vector at its own index, so no lock is needed; the vectors are
  // read after all threads have been joined.
  std::vector<LONG> results[std::size(users)];
  std::vector<std::thread> threads;
  for (size_t t = 0; t < std::size(users); ++t) {
    // The index is captured by value because the loop goes on changing it while the thread runs.
    // The rest is captured by reference and outlives the threads, which are joined before the test
    // ends.
    threads.emplace_back([&, t] {
      // Every thread has its own session, so what they share is the engine's state and not a
      // session object.
      Ptr<IPmsSession> session(pms_create_v3_request_session(nullptr));
      for (int i = 0; i < 3; ++i) {
        auto pdu = GetRequest({SnmpdAgent::kSysNameOid});
        auto target = Target(*users[t], 1000, 1);
        results[t].push_back(session->send_sync(pdu.get(), target.get()));
      }
    });
  }
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < std::size(users); ++t) {
    SCOPED_TRACE(t);
    // The entry is recognised by its address, since its name is the same as that of kShaAes. All
    // three requests of a thread must end alike; one mixed-up key would show as a single differing
    // code.
    EXPECT_EQ(results[t], std::vector<LONG>(3, users[t] == &wrong ? PMC_E_SECURITY : PMC_OK));
  }
}

TEST_F(V3SnmpdTest, SilentPeerTimesOut) {
  devquery_testing::FakeAgent silent;
  ASSERT_TRUE(silent.ok());
  // Far more than the request can send, so the peer receives datagrams but never answers.
  silent.DropNext(1000);
  auto pdu = GetRequest({SnmpdAgent::kSysDescrOid});
  // One retry after the first try makes two tries of 200 ms, hence at least two datagrams at the
  // peer below.
  auto target = V3Target("127.0.0.1", PMC_ADDR_IPV4, silent.port(), kShaAes, 200, 1);
  EXPECT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_E_TIMEOUT);
  // Every try reached the peer: the probe for the engine id, once per try.
  EXPECT_GE(silent.ReceivedCount(), 2u);
}

// The agent's engine id, read with the tool.
std::string AgentEngineId(const SnmpdAgent& agent) {
  // The id is read over SNMPv2c with the agent's own tool, so the expected value does not come
  // from the discovery being tested.
  devquery_testing::ToolResult r = agent.Tool(
      "snmpget", {"-v2c", "-c", SnmpdAgent::kReadCommunity, "-Oqvx", agent.ipv4_peer(), "1.3.6.1.6.3.10.2.1.1.0"});
  std::string bytes;
  // Collects pairs of hex digits and steps over everything else: "80 00 1F" gives three bytes, the
  // spaces being skipped one at a time. The condition i + 1 < size also holds for empty output,
  // where size - 1 would wrap around.
  for (size_t i = 0; i + 1 < r.output.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(r.output[i])) ||
        !std::isxdigit(static_cast<unsigned char>(r.output[i + 1])))
      continue;
    bytes.push_back(static_cast<char>(std::stoi(r.output.substr(i, 2), nullptr, 16)));
    ++i;
  }
  return bytes;
}

TEST_F(V3SnmpdTest, DiscoveryFindsTheAgentsEngine) {
  auto target = Target(kShaAes, 300, 0);
  V3TargetVector found;
  auto* v3 = static_cast<v3RequestSession*>(session_.get());
  {
    // The inner block gives the engine back as soon as the discovery is done, before the checks
    // and the tool run.
    V3EngineBracket bracket;
    ASSERT_EQ(v3->get_engine_id_broad_cast(target.get(), &found), PMC_OK);
  }
  ASSERT_EQ(found.count(), 1u);
  EXPECT_STREQ(found.front()->get_address()->get_c_str(), "127.0.0.1");
  EXPECT_EQ(found.front()->get_address()->get_addr_port(), 0);
  const std::string engine = AgentEngineId(*agent_);
  // An empty result means the tool gave no id; stopping here keeps two empty strings from counting
  // as a match.
  ASSERT_FALSE(engine.empty());
  IPmcString* id = found.front()->get_engine_id();
  EXPECT_EQ(std::string(id->c_str(), id->get_length()), engine);
}

TEST_F(V3SnmpdTest, GetAndDiscoveryOverIPv6) {
  if (!agent_->has_ipv6()) GTEST_SKIP() << "the host has no IPv6 loopback";
  auto pdu = GetRequest({SnmpdAgent::kSysNameOid});
  // Same steps as over IPv4; the address type is passed explicitly along with the text.
  auto target = V3Target("::1", PMC_ADDR_IPV6, agent_->port(), kShaAes, 1000, 1);
  ASSERT_EQ(session_->send_sync(pdu.get(), target.get()), PMC_OK);
  // Compared with the name the agent is configured with, so no tool run over IPv6 is needed.
  EXPECT_EQ(ValuesOf(pdu.get()), std::vector<std::string>{SnmpdAgent::kSysName});
  EXPECT_TRUE(snmp_.Saw("[v3RequestSession::send_sync(IPmsSnmpPacket*)] exit."));

  // A new target, because the request above has stored the answer's engine id in the first one.
  auto probeTarget = V3Target("::1", PMC_ADDR_IPV6, agent_->port(), kShaAes, 300, 0);
  V3TargetVector found;
  auto* v3 = static_cast<v3RequestSession*>(session_.get());
  {
    V3EngineBracket bracket;
    ASSERT_EQ(v3->get_engine_id_broad_cast(probeTarget.get(), &found), PMC_OK);
  }
  ASSERT_EQ(found.count(), 1u);
  // The type is checked besides the text, as the found address is made from the sender and not
  // copied from the target.
  EXPECT_EQ(found.front()->get_address()->get_addr_type(), PMC_ADDR_IPV6);
  EXPECT_STREQ(found.front()->get_address()->get_c_str(), "::1");
  IPmcString* id = found.front()->get_engine_id();
  EXPECT_EQ(std::string(id->c_str(), id->get_length()), AgentEngineId(*agent_));
}

TEST_F(V3SnmpdTest, BroadcastAsksTheDiscoveredEngine) {
  // The answering engine's address carries no port: the request goes to
  // the target's port field.
  auto target = Target(kMd5Des, 300, 0);
  target->set_port(agent_->port());
  auto pdu = GetRequest({SnmpdAgent::kSysNameOid});
  IPmsSnmpPacketList* list = nullptr;
  ASSERT_EQ(session_->send_broad_cast_sync(pdu.get(), target.get(), &list), PMC_OK);
  Ptr<IPmsSnmpPacketList> owned(list);
  ASSERT_EQ(list->get_count(), 1u);
  std::vector<IPmsSnmpPacket*> packets = v3_testing::PacketsOf(list);
  ASSERT_EQ(packets.size(), 1u);
  IPmsPdu* answer = packets[0]->get_pdu();
  EXPECT_EQ(answer->get_type(), PMS_PDU_RESPONSE);
  // The answer is in the packet's own PDU; the caller's PDU served only as the pattern for it.
  EXPECT_EQ(ValuesOf(answer), std::vector<std::string>{SnmpdAgent::kSysName});
  IPmsSnmpTarget* responder = packets[0]->get_target();
  EXPECT_STREQ(responder->get_address()->get_c_str(), "127.0.0.1");
  EXPECT_EQ(EngineIdOf(responder), AgentEngineId(*agent_));
  // The responder must still name the user who asked: the clone keeps the target's user while its
  // address and engine id come from the discovery.
  EXPECT_EQ(std::string(V3View(responder)->get_security_name()), kMd5Des.name);
  // The caller's PDU and target stay as they were.
  EXPECT_EQ(EngineIdOf(target.get()), "");
  EXPECT_EQ(pdu->get_type(), PMS_PDU_GET);
}

}  // namespace
