// Engine sessions over the library's transports against a real snmpd on
// loopback; Net-SNMP's own snmpget is the reference.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "devquery/engine/snmp_transport.h"
#include "devquery/testing/engine_fixture.h"
#include "devquery/testing/snmpd_oracle.h"
#include "devquery/testing/socket_log_helpers.h"

namespace {

using devquery_testing::SnmpdAgent;

enum class Auth { None, Md5, Sha };
enum class Priv { None, Des, Aes };

// Credentials as plain pointers, which must outlive the User. V3Template copies the name and reads
// the pass phrases only in its constructor.
struct User {
  const char* name;
  Auth auth;
  const char* authPass;
  Priv priv;
  const char* privPass;
};

// The tests pick entries by index, so the order matters: 0 has no security, 1 is MD5 with DES, 2
// is SHA with AES. A new user belongs at the end.
const User kUsers[] = {
    {SnmpdAgent::kNoAuthUser, Auth::None, "", Priv::None, ""},
    {SnmpdAgent::kMd5DesUser, Auth::Md5, SnmpdAgent::kMd5AuthPass, Priv::Des, SnmpdAgent::kDesPrivPass},
    {SnmpdAgent::kShaAesUser, Auth::Sha, SnmpdAgent::kShaAuthPass, Priv::Aes, SnmpdAgent::kAesPrivPass},
};

// A v3 template for a user, keys derived by Net-SNMP itself. Like every
// call into Net-SNMP, it is built under the engine lock: the first
// snmp_sess_init of a process sets up the engine's process-wide tables
// (transport domains, configuration handlers), and threads that make their
// templates at the same time would otherwise set them up together.
class V3Template {
 public:
  // The session points into peer_ and name_, so both are copies owned by this object, and the
  // object has to live until the session has been opened from it. Copying a V3Template would leave
  // the copy's session pointing at the strings of the first one.
  V3Template(const std::string& peer, const User& user, long timeoutUs = 1000000, int retries = 1)
      : peer_(peer), name_(user.name) {
    NPmcEngine::SnmpEngineLock lock;
    snmp_sess_init(&session);
    session.version = SNMP_VERSION_3;
    session.peername = peer_.data();
    session.securityName = name_.data();
    session.securityNameLen = name_.size();
    session.timeout = timeoutUs;
    session.retries = retries;
    session.securityLevel = SNMP_SEC_LEVEL_NOAUTH;
    // Without authentication no key is derived: ok stays true and the level stays noAuthNoPriv,
    // whatever user.priv says.
    if (user.auth == Auth::None) return;
    session.securityLevel = user.priv == Priv::None ? SNMP_SEC_LEVEL_AUTHNOPRIV : SNMP_SEC_LEVEL_AUTHPRIV;
    session.securityAuthProto = user.auth == Auth::Md5 ? usmHMACMD5AuthProtocol : usmHMACSHA1AuthProtocol;
    // The MD5 and SHA protocol OIDs have the same number of arcs, so one length serves both.
    session.securityAuthProtoLen = USM_AUTH_PROTO_MD5_LEN;
    // Goes in as the size of the key buffer and comes back from generate_Ku as the length of the
    // key, so it has to be set before each derivation.
    session.securityAuthKeyLen = USM_AUTH_KU_LEN;
    ok = generate_Ku(session.securityAuthProto, session.securityAuthProtoLen,
                     reinterpret_cast<const u_char*>(user.authPass), std::strlen(user.authPass),
                     session.securityAuthKey, &session.securityAuthKeyLen) == SNMPERR_SUCCESS;
    if (user.priv == Priv::None) return;
    session.securityPrivProto = user.priv == Priv::Des ? usmDESPrivProtocol : usmAESPrivProtocol;
    // As with authentication, the DES and AES protocol OIDs are equally long.
    session.securityPrivProtoLen = USM_PRIV_PROTO_DES_LEN;
    session.securityPrivKeyLen = USM_PRIV_KU_LEN;
    // USM derives the privacy key with the hash of the authentication protocol, hence
    // securityAuthProto here as well. A failed first derivation skips this one and keeps ok false.
    ok = ok && generate_Ku(session.securityAuthProto, session.securityAuthProtoLen,
                           reinterpret_cast<const u_char*>(user.privPass), std::strlen(user.privPass),
                           session.securityPrivKey, &session.securityPrivKeyLen) == SNMPERR_SUCCESS;
  }
  netsnmp_session session{};
  bool ok = true;

 private:
  std::string peer_;
  std::string name_;
};

// Runs the snmpget tool with the user's credentials and returns its output lines, unquoted. A
// non-zero exit gives an empty vector, so callers have to check the size before they take an
// element.
std::vector<std::string> SnmpgetV3(const SnmpdAgent& agent, const std::string& peer, const User& user,
                                   const std::string& oid) {
  // -Oqv prints the bare value without OID or type, the form ValueText produces for our own
  // answers.
  std::vector<std::string> args = {"-v3", "-u", user.name, "-Oqv"};
  if (user.auth == Auth::None) {
    args.insert(args.end(), {"-l", "noAuthNoPriv"});
  } else {
    args.insert(args.end(), {"-l", user.priv == Priv::None ? "authNoPriv" : "authPriv", "-a",
                             user.auth == Auth::Md5 ? "MD5" : "SHA", "-A", user.authPass});
    if (user.priv != Priv::None)
      args.insert(args.end(), {"-x", user.priv == Priv::Des ? "DES" : "AES", "-X", user.privPass});
  }
  args.push_back(peer);
  args.push_back(oid);
  devquery_testing::ToolResult r = agent.Tool("snmpget", args);
  std::vector<std::string> lines;
  if (r.exitCode != 0) return lines;
  size_t start = 0;
  // Splits at line feeds and skips empty lines: "a\n\nb" gives "a" and "b". The last line counts
  // even without a line feed, because end then becomes the output size and start moves past it,
  // which ends the loop.
  while (start < r.output.size()) {
    size_t end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    if (end > start) lines.push_back(SnmpdAgent::Unquote(r.output.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// Builds a GET with one null binding. If the OID text does not parse, the PDU comes back without
// bindings instead of as null, so a mistyped OID shows up later, in the answer.
netsnmp_pdu* GetPdu(const std::string& dotted) {
  NPmcEngine::SnmpEngineLock lock;
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
  oid name[MAX_OID_LEN];
  // In: the room in name; out: the number of arcs parsed.
  size_t length = MAX_OID_LEN;
  if (!snmp_parse_oid(dotted.c_str(), name, &length)) return pdu;
  snmp_add_null_var(pdu, name, length);
  return pdu;
}

// The first binding's value as snmpget -Oqv prints it (integers and
// strings are all these tests read).
std::string ValueText(const netsnmp_pdu* pdu) {
  const netsnmp_variable_list* v = pdu ? pdu->variables : nullptr;
  if (!v) return "<none>";
  if (v->type == ASN_INTEGER) return std::to_string(*v->val.integer);
  // The length comes from val_len, as an octet string may hold zero bytes and need not end in one.
  if (v->type == ASN_OCTET_STR) return std::string(reinterpret_cast<const char*>(v->val.string), v->val_len);
  return "<type " + std::to_string(v->type) + ">";
}

// All tests of the suite share one snmpd, started before the first test and deleted after the
// last. What a test leaves behind in the agent or in the engine's process-wide user table can
// therefore be met by the next one.
class SnmpTransportSnmpdTest : public engine_test::EngineTest {
 protected:
  static void SetUpTestSuite() { agent_ = new SnmpdAgent(); }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  void SetUp() override {
    engine_test::EngineTest::SetUp();
    // The agent starts in SetUpTestSuite, but its failure is reported here, once for each test,
    // with the agent's own error text.
    ASSERT_TRUE(agent_->running()) << agent_->error();
  }
  std::string Ipv4() const { return "127.0.0.1:" + std::to_string(agent_->port()); }
  std::string Ipv6() const { return "udp6:[::1]:" + std::to_string(agent_->port()); }

  static SnmpdAgent* agent_;
};
SnmpdAgent* SnmpTransportSnmpdTest::agent_ = nullptr;

// For each address, user and OID, snmpget supplies the expected value. Then a session of the
// engine reads the same OID, and its answer, sender, counters and socket log are checked.
TEST_F(SnmpTransportSnmpdTest, V3GetAnswersLikeSnmpgetThroughTheLibrarySocket) {
  struct Peer {
    std::string ours, tools, sender;
    int32_t type;
  };
  // ours is the text given to the engine, tools the spelling snmpget gets for the same agent, and
  // sender the bare address expected in the answer, without domain, brackets or port.
  std::vector<Peer> peers = {{Ipv4(), agent_->ipv4_peer(), "127.0.0.1", NPmcEngine::kPmcTransportUdp}};
  // The IPv6 round runs only when the agent has an IPv6 address, so a host without one still
  // passes.
  if (agent_->has_ipv6()) peers.push_back({Ipv6(), agent_->ipv6_peer(), "::1", NPmcEngine::kPmcTransportUdp6});
  const std::string oids[] = {SnmpdAgent::kSysDescrOid, SnmpdAgent::kStatusTextOid, "1.3.6.1.2.1.43.5.1.1.1.1"};
  for (const Peer& peer : peers) {
    for (const User& user : kUsers) {
      for (const std::string& oid : oids) {
        SCOPED_TRACE(peer.ours + " " + user.name + " " + oid);
        const std::vector<std::string> reference = SnmpgetV3(*agent_, peer.tools, user, oid);
        // A failed snmpget returns no lines. Stopping here keeps reference[0] below valid.
        ASSERT_EQ(reference.size(), 1u);

        // A new capture for each session, made before the open, so that the line counts below
        // cover the whole life of this socket.
        transport_test::SocketLogCapture capture;
        V3Template t(peer.ours, user);
        ASSERT_TRUE(t.ok);
        void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
        ASSERT_NE(handle, nullptr) << t.session.s_snmp_errno;
        netsnmp_pdu* response = nullptr;
        ASSERT_EQ(NPmcEngine::snmp_sess_synch_response_cb(handle, GetPdu(oid), &response, nullptr), STAT_SUCCESS)
            << snmp_sess_session(handle)->s_snmp_errno;
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(ValueText(response), reference[0]);

        // The answer tells where it came from.
        const char* text = nullptr;
        size_t length = 0;
        int32_t type = 0;
        uint16_t port = 0;
        ASSERT_TRUE(NPmcEngine::pmc_snmp_pdu_sender(response, &text, &length, &type, &port));
        EXPECT_STREQ(text, peer.sender.c_str());
        EXPECT_EQ(length, peer.sender.size());
        EXPECT_EQ(type, peer.type);
        EXPECT_EQ(port, agent_->port());
        // Freed only after the sender checks: the text came from this response and is not released
        // separately.
        snmp_free_pdu(response);

        // Probe and request went out, and their answers came in, through
        // the socket of the transport and nothing else.
        NPmcEngine::PmcTransportCounters c;
        ASSERT_TRUE(NPmcEngine::pmc_snmp_sess_counters(handle, &c));
        // A lower bound, since the engine may send more than the probe and the request. The next
        // check still wants one datagram received for each one sent.
        EXPECT_GE(c.sent, 2u);
        EXPECT_EQ(c.received, c.sent);
        const std::string local = std::to_string(c.local_port);
        // The "(" after the port closes the number. Without it, port 4016 would also match the
        // lines of port 40161.
        EXPECT_EQ(capture.Lines("[DataGramSocket::send] send packet. port:" + local + "(").size(), c.sent);
        EXPECT_EQ(capture.Lines("[DataGramSocket::receive] receive packet port:" + local + "(").size(), c.received);
        NPmcEngine::pmc_snmp_sess_close(handle);
      }
    }
  }
}

// Both sessions open without trouble, because nothing about the user is checked until the agent
// sees a request. The first case uses a known name with a wrong authentication pass phrase, the
// second a name the agent does not have. The two must end in different error codes, not in a
// timeout.
TEST_F(SnmpTransportSnmpdTest, SecurityFailuresAreTheAgentsReports) {
  const struct {
    User user;
    int snmpErrno;
  } cases[] = {
      {{SnmpdAgent::kShaAesUser, Auth::Sha, "not-the-pass-phrase", Priv::Aes, SnmpdAgent::kAesPrivPass},
       SNMPERR_AUTHENTICATION_FAILURE},
      {{"nobody-here", Auth::Md5, "some-pass-phrase", Priv::Des, "some-pass-phrase"}, SNMPERR_UNKNOWN_USER_NAME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user.name);
    V3Template t(Ipv4(), c.user);
    void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
    ASSERT_NE(handle, nullptr);
    netsnmp_pdu* response = nullptr;
    EXPECT_EQ(NPmcEngine::snmp_sess_synch_response_cb(handle, GetPdu(SnmpdAgent::kSysNameOid), &response, nullptr),
              STAT_ERROR);
    EXPECT_EQ(response, nullptr);
    // Read from the live session, not from the template, and before the close that ends the
    // handle.
    EXPECT_EQ(snmp_sess_session(handle)->s_snmp_errno, c.snmpErrno);
    NPmcEngine::pmc_snmp_sess_close(handle);
  }
}

// Wrong and right pass phrases take turns for the same user name and the same agent. The engine
// keeps user entries in a process-wide table, so keys left over from one step would give the
// following step the wrong outcome: step two would fail, or step three would succeed.
TEST_F(SnmpTransportSnmpdTest, ChangedPassPhrasesTakeEffectAtTheNextSession) {
  // A copy of the entry, so that wrong can differ from it in the authentication pass phrase alone.
  const User right = kUsers[2];
  User wrong = right;
  wrong.authPass = "an-old-pass-phrase";
  const struct {
    const User* user;
    int status;
  } steps[] = {{&wrong, STAT_ERROR}, {&right, STAT_SUCCESS}, {&wrong, STAT_ERROR}, {&right, STAT_SUCCESS}};
  for (const auto& step : steps) {
    V3Template t(Ipv4(), *step.user);
    void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
    ASSERT_NE(handle, nullptr);
    netsnmp_pdu* response = nullptr;
    EXPECT_EQ(NPmcEngine::snmp_sess_synch_response_cb(handle, GetPdu(SnmpdAgent::kSysNameOid), &response, nullptr),
              step.status);
    if (step.status == STAT_SUCCESS) {
      EXPECT_EQ(ValueText(response), SnmpdAgent::kSysName);
    }
    // The steps that fail leave response null, so there is nothing to free for them.
    if (response) snmp_free_pdu(response);
    NPmcEngine::pmc_snmp_sess_close(handle);
  }
}

// One successful exchange puts the user into the engine's table under the agent's engine ID. The
// rest of the test looks the entry up, removes it and looks again.
TEST_F(SnmpTransportSnmpdTest, ForgetUserDropsTheCachedEntries) {
  V3Template t(Ipv4(), kUsers[1]);
  void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
  ASSERT_NE(handle, nullptr);
  netsnmp_pdu* response = nullptr;
  ASSERT_EQ(NPmcEngine::snmp_sess_synch_response_cb(handle, GetPdu(SnmpdAgent::kSysNameOid), &response, nullptr),
            STAT_SUCCESS);
  snmp_free_pdu(response);
  netsnmp_session* live = snmp_sess_session(handle);
  // The engine ID was learned during the exchange and belongs to the live session, so it is copied
  // before the close below.
  const std::vector<u_char> engine(live->securityEngineID, live->securityEngineID + live->securityEngineIDLen);
  NPmcEngine::pmc_snmp_sess_close(handle);

  // Held to the end of the test, because the direct usm_get_user calls read the process-wide
  // table.
  NPmcEngine::SnmpEngineLock lock;
  // The entry outlives the session that made it. Without this check the later null could also mean
  // that it never existed.
  ASSERT_NE(usm_get_user(const_cast<u_char*>(engine.data()), engine.size(), const_cast<char*>(kUsers[1].name)),
            nullptr);
  // The return value is the number of entries dropped: 0 for an unknown name, 1 for the cached
  // user, and 0 again once that entry is gone.
  EXPECT_EQ(NPmcEngine::pmc_snmp_forget_user("someone-else", nullptr, 0, false), 0);
  EXPECT_EQ(NPmcEngine::pmc_snmp_forget_user(kUsers[1].name, engine.data(), engine.size(), true), 1);
  EXPECT_EQ(usm_get_user(const_cast<u_char*>(engine.data()), engine.size(), const_cast<char*>(kUsers[1].name)),
            nullptr);
  EXPECT_EQ(NPmcEngine::pmc_snmp_forget_user(kUsers[1].name, nullptr, 0, true), 0);
}

// What a collecting callback saw; reached through the session's myvoid.
struct Collected {
  int reports = 0;
  int timeouts = 0;
  // What Collect returns to the engine. 2 keeps the request outstanding, while 1 ends it with the
  // first Report.
  int answer = 2;
  std::vector<std::string> senders;
};

// Counts Reports and timeouts. Two objects are in play: the test's Collected, reached through the
// session, and the synch_state of the waiting call, passed as magic. Clearing waiting is what lets
// snmp_sess_synch_response_cb return, so the timeout branch has to do it as well, or the call
// would go on waiting.
int Collect(int operation, snmp_session* session, int, snmp_pdu* pdu, void* magic) {
  auto* seen = static_cast<Collected*>(session->myvoid);
  auto* state = static_cast<synch_state*>(magic);
  if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu && pdu->command == SNMP_MSG_REPORT) {
    ++seen->reports;
    const char* text = nullptr;
    // push_back makes a string of its own from the text, so the list does not depend on the PDU
    // after the callback returns.
    if (NPmcEngine::pmc_snmp_pdu_sender(pdu, &text, nullptr, nullptr, nullptr)) seen->senders.push_back(text);
    // With answer 2 the state is left alone, so the wait goes on and later Reports are counted
    // too.
    if (seen->answer == 1) {
      state->waiting = 0;
      state->status = STAT_ERROR;
    }
  } else if (operation == NETSNMP_CALLBACK_OP_TIMED_OUT) {
    ++seen->timeouts;
    state->waiting = 0;
    state->status = STAT_TIMEOUT;
  }
  return seen->answer;
}

// Sends a bare probe with each answer. 300 ms and two retries make three sends, and the agent
// answers each of them with a Report.
TEST_F(SnmpTransportSnmpdTest, ProbeCallbackAnswering2CollectsEveryReportUntilTheTimeout) {
  for (int answer : {2, 1}) {
    SCOPED_TRACE(answer);
    V3Template t(Ipv4(), kUsers[0], 300000, 2);
    void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
    ASSERT_NE(handle, nullptr);
    netsnmp_session* live = snmp_sess_session(handle);
    // Stops the engine from sending its own discovery probe ahead of this one, which would learn
    // the engine ID and upset the count of Reports.
    live->flags |= SNMP_FLAGS_DONT_PROBE;
    Collected seen;
    seen.answer = answer;
    // seen is declared before the exchange and the handle is closed inside the same round, so the
    // pointer stays valid as long as the session can use it.
    live->myvoid = &seen;
    netsnmp_pdu* response = nullptr;
    const int status =
        NPmcEngine::snmp_sess_synch_response_cb(handle, NPmcEngine::pmc_snmp_build_probe_pdu(), &response, Collect);
    EXPECT_EQ(response, nullptr);
    if (answer == 2) {
      // Each send (the probe and its two resends) drew a Report; the
      // request stayed outstanding until the engine timed it out, and no
      // engine id was taken from the Reports.
      EXPECT_EQ(status, STAT_TIMEOUT);
      EXPECT_EQ(seen.reports, 3);
      EXPECT_EQ(seen.timeouts, 1);
      EXPECT_EQ(live->securityEngineIDLen, 0u);
    } else {
      EXPECT_EQ(status, STAT_ERROR);
      EXPECT_EQ(seen.reports, 1);
      EXPECT_EQ(seen.timeouts, 0);
      EXPECT_GT(live->securityEngineIDLen, 0u);
    }
    // One entry for each Report, each from the agent's address: three copies for answer 2, one for
    // answer 1.
    EXPECT_EQ(seen.senders, std::vector<std::string>(static_cast<size_t>(seen.reports), "127.0.0.1"));
    NPmcEngine::pmc_snmp_sess_close(handle);
  }
}

// Stores a response and ends the wait, yet answers 2. Other messages, such as a Report, leave the
// state untouched, so the call keeps waiting for the real response or the timeout.
int TakeResponseAnswer2(int operation, snmp_session*, int, snmp_pdu* pdu, void* magic) {
  auto* state = static_cast<synch_state*>(magic);
  if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu && pdu->command == SNMP_MSG_RESPONSE) {
    // Cloned because the engine frees the received PDU after the callback. The copy is the test's
    // to free.
    state->pdu = snmp_clone_pdu(pdu);
    state->status = STAT_SUCCESS;
    state->waiting = 0;
  } else if (operation == NETSNMP_CALLBACK_OP_TIMED_OUT) {
    state->status = STAT_TIMEOUT;
    state->waiting = 0;
  }
  return 2;
}

TEST_F(SnmpTransportSnmpdTest, AnAnswer2ToAResponseEndsTheRequest) {
  V3Template t(Ipv4(), kUsers[0]);
  void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
  ASSERT_NE(handle, nullptr);
  netsnmp_pdu* response = nullptr;
  ASSERT_EQ(NPmcEngine::snmp_sess_synch_response_cb(handle, GetPdu(SnmpdAgent::kSysNameOid), &response,
                                                    TakeResponseAnswer2),
            STAT_SUCCESS);
  EXPECT_EQ(ValueText(response), SnmpdAgent::kSysName);
  // The copy the callback made keeps the sender.
  const char* text = nullptr;
  EXPECT_TRUE(NPmcEngine::pmc_snmp_pdu_sender(response, &text, nullptr, nullptr, nullptr));
  snmp_free_pdu(response);
  // Nothing is outstanding any more: the engine would block without limit.
  NPmcEngine::SnmpEngineLock lock;
  int fdCount = 0, block = 0;
  fd_set fds;
  FD_ZERO(&fds);
  timeval wait{0, 0};
  // block goes in as 0, so the 1 expected below is set by this call. Alarms are left out, since a
  // pending library timer would otherwise count as something to wait for.
  snmp_sess_select_info_flags(handle, &fdCount, &fds, &wait, &block, NETSNMP_SELECT_NOALARMS);
  EXPECT_EQ(block, 1);
  EXPECT_TRUE(FD_ISSET(0, &fds));  // the transport's key
  NPmcEngine::pmc_snmp_sess_close(handle);
}

// Four threads with three rounds each give the 12 answers expected at the end. The index (i +
// round) % 3 takes every thread through all three users in a different order: thread 1 uses 1, 2,
// 0. Sessions of different security levels therefore overlap.
TEST_F(SnmpTransportSnmpdTest, ThreadsShareTheEngineOneAtATime) {
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([this, i, &answered] {
      for (int round = 0; round < 3; ++round) {
        V3Template t(Ipv4(), kUsers[(i + round) % 3]);
        void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
        // A failed open only leaves a gap in the count, which the final check reports. The other
        // threads carry on.
        if (!handle) continue;
        netsnmp_pdu* response = nullptr;
        const int status =
            NPmcEngine::snmp_sess_synch_response_cb(handle, GetPdu(SnmpdAgent::kSysNameOid), &response, nullptr);
        {
          // Covers reading and freeing the response, both work on Net-SNMP data, and is released
          // at the end of the block, before the close.
          NPmcEngine::SnmpEngineLock lock;
          if (status == STAT_SUCCESS && ValueText(response) == SnmpdAgent::kSysName) ++answered;
          if (response) snmp_free_pdu(response);
        }
        NPmcEngine::pmc_snmp_sess_close(handle);
      }
    });
  }
  // All threads must have ended before the count is read, and before answered, which they hold by
  // reference, goes out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered.load(), 12);
}

}  // namespace
