// The request builder: peer specifiers, the engine session it opens from an
// SNMPv3 target (security parameters and keys, checked against the
// engine's own key derivation), refusals, and the engine PDU it builds for
// each kind of value. Sessions are opened in probe mode, which sends
// nothing.
#include "devquery/session/v3_netsnmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devquery/engine/key_cache.h"
#include "devquery/session/v3_engine_bracket.h"
#include "devquery/session/v3_request_builder.h"
#include "devquery/testing/netsnmp_crypto_oracle.h"
#include "devquery/testing/v3_fixture.h"

namespace {

using v3_testing::Ptr;
using v3_testing::V3Target;
using v3_testing::V3User;

// The type is set a second time after the text, so that a case without text still carries its
// address type. In that case the port is not passed on at all.
PmcAddressPtr Address(const char* text, LONG type, USHORT port) {
  PmcAddressPtr a(pmc_create_address(nullptr));
  if (text) a->set(text, type, port);
  a->set_addr_type(type);
  return a;
}

// The engine bracket is made at the first call of Engine() and then kept for the rest of the test.
// PeerNames needs no session and takes none; the thread test leaves it out too, because its
// workers make their own brackets.
class V3BuilderTest : public v3_testing::V3Test {
 protected:
  V3EngineBracket& Engine() {
    if (!bracket_) bracket_ = std::make_unique<V3EngineBracket>();
    return *bracket_;
  }
  // The bracket goes before the base fixture tears down. Builders are locals of the test bodies,
  // so their sessions are closed by then, while the engine is still held.
  void TearDown() override {
    bracket_.reset();
    V3Test::TearDown();
  }
  std::unique_ptr<V3EngineBracket> bracket_;
};

// The port of the address wins over the port field: 161 with field 9 gives ":161", 0 with field
// 1161 gives ":1161", and two zeros give no suffix. IPv6 text needs the brackets to keep its
// colons apart from the port's, and IPX uses a slash because its text has a colon of its own.
TEST_F(V3BuilderTest, PeerNames) {
  struct Case {
    const char* text;
    LONG type;
    USHORT addressPort;
    USHORT portField;
    LONG rc;
    const char* peer;
  } cases[] = {
      {"fe80::1", PMC_ADDR_IPV6, 161, 0, PMC_OK, "udp6:[fe80::1]:161"},
      {"::1", PMC_ADDR_IPV6, 0, 1161, PMC_OK, "udp6:[::1]:1161"},
      {"127.0.0.1", PMC_ADDR_IPV4, 161, 9, PMC_OK, "127.0.0.1:161"},
      {"127.0.0.1", PMC_ADDR_IPV4, 0, 0, PMC_OK, "127.0.0.1"},
      {"0000000a:00001b2c3d4e", PMC_ADDR_IPX, 0, 16384, PMC_OK, "ipx:0000000a:00001b2c3d4e/16384"},
      {"0000000a:00001b2c3d4e", PMC_ADDR_IPX, 0, 0, PMC_OK, "ipx:0000000a:00001b2c3d4e"},
      {"127.0.0.1", PMC_ADDR_NONE, 161, 0, PMC_E_ARGUMENT, ""},
      {nullptr, PMC_ADDR_IPV4, 161, 0, PMC_E_ARGUMENT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text ? c.text : "<none>") + " " + std::to_string(c.type));
    PmcAddressPtr a = Address(c.text, c.type, c.addressPort);
    std::string peer;
    ASSERT_EQ(V3PeerName(a.get(), c.portField, &peer), c.rc);
    // The output string is compared on success alone; a refused address promises nothing about its
    // content.
    if (c.rc == PMC_OK) {
      EXPECT_EQ(peer, c.peer);
    }
  }
  std::string peer;
  EXPECT_EQ(V3PeerName(nullptr, 161, &peer), PMC_E_ARGUMENT);
}

TEST_F(V3BuilderTest, IPv6PeerReachesTheEngineSession) {
  Engine();
  V3User user{"kpuser", PMS_SEC_NO_AUTH_NO_PRIV, 0, "", 0, ""};
  auto target = V3Target("fe80::1", PMC_ADDR_IPV6, 161, user);
  V3RequestBuilder builder(true);
  ASSERT_EQ(target->accept(&builder), PMC_OK);
  // The builder's session is an opaque engine handle, and snmp_sess_session gives the library's
  // own record behind it. That record is lent and ends with the builder, so it must be read while
  // the builder is in scope.
  netsnmp_session* s = snmp_sess_session(builder.session());
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->peername, "udp6:[fe80::1]:161");
  EXPECT_EQ(builder.peer_name(), "udp6:[fe80::1]:161");
}

// The engine's own Ku of a pass phrase.
std::vector<u_char> EngineKu(const oid* protocol, size_t length, const std::string& phrase) {
  // The length is passed in as the room in the buffer and comes back as the digest's length, 16
  // bytes for MD5 and 20 for SHA1, hence the resize. The library refuses pass phrases under 8
  // characters, so the shortest phrase compared through this helper, "md5 pass", is just long
  // enough. An empty vector means the derivation failed.
  std::vector<u_char> key(USM_AUTH_KU_LEN);
  size_t n = key.size();
  if (generate_Ku(protocol, length, reinterpret_cast<const u_char*>(phrase.data()), phrase.size(), key.data(), &n) !=
      SNMPERR_SUCCESS)
    return {};
  key.resize(n);
  return key;
}

TEST_F(V3BuilderTest, SessionCarriesTheTargetsSecurity) {
  Engine();
  struct Case {
    const char* label;
    V3User user;
    int level;
    const oid* auth;  // null: no authentication
    const oid* priv;  // null: no privacy
  } cases[] = {
      {"SHA + AES", {"kpsha", PMS_SEC_AUTH_PRIV, PMS_AUTH_HMAC_SHA1, "sha pass one", PMS_PRIV_AES, "aes pass two"},
       SNMP_SEC_LEVEL_AUTHPRIV, usmHMACSHA1AuthProtocol, usmAESPrivProtocol},
      {"MD5 + DES", {"kpmd5", PMS_SEC_AUTH_PRIV, PMS_AUTH_HMAC_MD5, "md5 pass one", PMS_PRIV_DES, "des pass two"},
       SNMP_SEC_LEVEL_AUTHPRIV, usmHMACMD5AuthProtocol, usmDESPrivProtocol},
      {"MD5 without privacy", {"kpauth", PMS_SEC_AUTH_NO_PRIV, PMS_AUTH_HMAC_MD5, "md5 pass", 7, "ignored"},
       SNMP_SEC_LEVEL_AUTHNOPRIV, usmHMACMD5AuthProtocol, nullptr},
      {"empty pass phrase", {"kpempty", PMS_SEC_AUTH_NO_PRIV, PMS_AUTH_HMAC_MD5, "", 0, ""},
       SNMP_SEC_LEVEL_AUTHNOPRIV, usmHMACMD5AuthProtocol, nullptr},
      {"no authentication", {"kpnone", PMS_SEC_NO_AUTH_NO_PRIV, 9, "ignored", 9, "ignored"}, SNMP_SEC_LEVEL_NOAUTH,
       nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // 1500 is the timeout in milliseconds and 3 the number of retries; both are looked for in the
    // session below.
    auto target = V3Target("127.0.0.1", PMC_ADDR_IPV4, 9, c.user, 1500, 3);
    v3_testing::V3View(target.get())->set_context_name("ctx-a");
    V3RequestBuilder builder(true);
    ASSERT_EQ(target->accept(&builder), PMC_OK);
    netsnmp_session* s = snmp_sess_session(builder.session());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->version, SNMP_VERSION_3);
    EXPECT_EQ(s->retries, 3);
    // Net-SNMP counts timeouts in microseconds, so 1500 ms must arrive as 1500 * 1000 = 1500000.
    EXPECT_EQ(s->timeout, 1500000);
    // The names are compared by their stored length, which checks the length fields as well as the
    // characters.
    EXPECT_EQ(std::string(s->securityName, s->securityNameLen), c.user.name);
    EXPECT_EQ(std::string(s->contextName, s->contextNameLen), "ctx-a");
    EXPECT_STREQ(s->peername, "127.0.0.1:9");
    EXPECT_EQ(s->securityLevel, c.level);
    // At the level without authentication, the protocol number 9 and the "ignored" phrases must
    // neither be refused nor leave a key behind. The protocol OIDs are not looked at here, since
    // the level makes no use of them.
    if (!c.auth) {
      EXPECT_EQ(s->securityAuthKeyLen, 0u);
      EXPECT_EQ(s->securityPrivKeyLen, 0u);
      continue;
    }
    // The protocol OIDs in the table all have 10 sub-identifiers, so 10 serves as the length for
    // each comparison.
    ASSERT_EQ(s->securityAuthProtoLen, 10u);
    EXPECT_EQ(snmp_oid_compare(s->securityAuthProto, s->securityAuthProtoLen, c.auth, 10), 0);
    const std::vector<u_char> authKey(s->securityAuthKey, s->securityAuthKey + s->securityAuthKeyLen);
    // An empty pass phrase keeps the level and the protocol but leaves the key empty. The engine's
    // derivation cannot serve as the reference here, because it refuses an empty phrase.
    if (c.user.authPass.empty())
      EXPECT_TRUE(authKey.empty());
    else
      EXPECT_EQ(authKey, EngineKu(c.auth, 10, c.user.authPass));
    // The session holds the whole derived key and not one cut to the cipher's size: in the SHA +
    // AES case 20 bytes are expected, although AES-128 uses 16.
    const std::vector<u_char> privKey(s->securityPrivKey, s->securityPrivKey + s->securityPrivKeyLen);
    if (c.priv) {
      ASSERT_EQ(s->securityPrivProtoLen, 10u);
      EXPECT_EQ(snmp_oid_compare(s->securityPrivProto, s->securityPrivProtoLen, c.priv, 10), 0);
      // The privacy key is derived with the authentication protocol.
      EXPECT_EQ(privKey, EngineKu(c.auth, 10, c.user.privPass));
    } else {
      // The case with MD5 alone names privacy protocol 7 and a phrase; since its level asks for no
      // privacy, neither may cause a refusal or a key.
      EXPECT_TRUE(privKey.empty());
    }
  }
}

// Each case departs from an acceptable target in the one respect its label names. All must answer
// -2, and the builder must be left without a session, so that a later build_pdu has nothing to
// work on.
TEST_F(V3BuilderTest, RefusesWhatNoSessionCanBeOpenedFor) {
  Engine();
  const V3User good{"kpuser", PMS_SEC_AUTH_PRIV, PMS_AUTH_HMAC_SHA1, "auth pass", PMS_PRIV_AES, "priv pass"};
  struct Case {
    const char* label;
    V3User user;
    LONG version;
    LONG addressType;
  } cases[] = {
      {"SNMPv2c version", good, PMS_SNMP_V2C, PMC_ADDR_IPV4},
      {"level 3", {"kpuser", 3, PMS_AUTH_HMAC_SHA1, "a", PMS_PRIV_AES, "p"}, PMS_SNMP_V3, PMC_ADDR_IPV4},
      {"level -1", {"kpuser", -1, PMS_AUTH_HMAC_SHA1, "a", PMS_PRIV_AES, "p"}, PMS_SNMP_V3, PMC_ADDR_IPV4},
      {"authentication protocol 3", {"kpuser", PMS_SEC_AUTH_NO_PRIV, 3, "a", 0, ""}, PMS_SNMP_V3, PMC_ADDR_IPV4},
      {"privacy protocol 0", {"kpuser", PMS_SEC_AUTH_PRIV, PMS_AUTH_HMAC_MD5, "a", 0, "p"}, PMS_SNMP_V3,
       PMC_ADDR_IPV4},
      {"address of no type", good, PMS_SNMP_V3, PMC_ADDR_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto target = V3Target("127.0.0.1", c.addressType, 9, c.user);
    // V3Target takes no version, so the case's version is set on the finished target, before the
    // visit that checks it.
    target->set_version(c.version);
    V3RequestBuilder builder(true);
    EXPECT_EQ(target->accept(&builder), PMC_E_ARGUMENT);
    EXPECT_EQ(builder.session(), nullptr);
  }
  // The refused visit leaves the builder without a session. build_pdu must then answer -2, even
  // for a null PDU, instead of following the pointer.
  Ptr<IPmsCommunityTarget> community(pms_create_community_target(nullptr));
  V3RequestBuilder builder;
  EXPECT_EQ(community->accept(&builder), PMC_E_NOT_APPLICABLE);
  EXPECT_EQ(builder.build_pdu(nullptr), PMC_E_ARGUMENT);
}

// The authentication and privacy keys of the session a builder opens for
// `target` (empty when the open fails).
struct SessionKeys {
  // The defaulted comparison covers both keys in their places, so an authentication key that turns
  // up as the privacy key counts as a difference.
  std::vector<u_char> auth, priv;
  bool operator==(const SessionKeys&) const = default;
};
// The keys are copied into the result before the builder is destroyed, because the session's
// buffers go with it. A failed open gives two empty keys, which cannot equal the oracle's. The
// calling thread must hold an engine bracket.
SessionKeys KeysOf(IPmsSnmpTarget* target) {
  V3RequestBuilder builder(true);
  if (target->accept(&builder) != PMC_OK) return {};
  netsnmp_session* s = snmp_sess_session(builder.session());
  if (!s) return {};
  return {{s->securityAuthKey, s->securityAuthKey + s->securityAuthKeyLen},
          {s->securityPrivKey, s->securityPrivKey + s->securityPrivKeyLen}};
}

// The keys Net-SNMP derives for a user (privacy key by the authentication
// protocol).
SessionKeys OracleKeys(const V3User& u) {
  // Anything but MD5 is taken as SHA1, so this suits users with one of those two protocols. The
  // same hash serves both phrases.
  const auto hash = u.auth == PMS_AUTH_HMAC_MD5 ? netsnmp_crypto_oracle::Hash::Md5 : netsnmp_crypto_oracle::Hash::Sha1;
  const auto auth = netsnmp_crypto_oracle::Ku(hash, u.authPass), priv = netsnmp_crypto_oracle::Ku(hash, u.privPass);
  return {{auth.begin(), auth.end()}, {priv.begin(), priv.end()}};
}

// The steps depend on their order, since each one finds the keys its predecessors left. Changing
// one phrase costs one derivation, as the privacy key is found again. Swapping the phrases costs
// two, although both were derived before, because a key kept for one place is not used for the
// other. Naming an engine id costs two as well, and the first user's keys still have to be there
// at the end.
TEST_F(V3BuilderTest, KeptKeysFollowThePassPhrasesAndTheEngineId) {
  Engine();
  const V3User first{"kpkept", PMS_SEC_AUTH_PRIV, PMS_AUTH_HMAC_SHA1, "kept auth one", PMS_PRIV_AES, "kept priv one"};
  V3User changedAuth = first;
  changedAuth.authPass = "kept auth two";
  V3User swapped = first;  // the same phrases, each in the other's place
  std::swap(swapped.authPass, swapped.privPass);
  struct Step {
    const char* label;
    V3User user;
    const char* engineId;  // null: none
    uint64_t derived;      // keys derived afresh by this step
  } steps[] = {
      {"first request", first, nullptr, 2},
      {"same user again", first, nullptr, 0},
      {"changed authentication pass phrase", changedAuth, nullptr, 1},
      {"pass phrases swapped", swapped, nullptr, 2},
      {"an engine id named", first, "\x80\x00\x1f\x88\x04kp", 2},
      {"the first again", first, nullptr, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    auto target = V3Target("127.0.0.1", PMC_ADDR_IPV4, 9, step.user);
    if (step.engineId)
      v3_testing::V3View(target.get())
          ->set_engine_id(reinterpret_cast<const BYTE*>(step.engineId), std::strlen(step.engineId));
    // The counter runs on for the whole process, so a step is judged by the difference and not by
    // the total.
    const uint64_t before = NPmcEngine::key_cache_derivations();
    // The keys are compared in the steps that derive nothing too; this is what shows that a kept
    // key is the right one and not merely present.
    EXPECT_EQ(KeysOf(target.get()), OracleKeys(step.user));
    EXPECT_EQ(NPmcEngine::key_cache_derivations() - before, step.derived);
  }
}

// Requests on several threads, each with its own builders (as jobmon's
// threads make their own query objects), and lookups of the same keys
// outside any request, all at once: every one gets its user's keys.
TEST_F(V3BuilderTest, ThreadsShareTheKeptKeys) {
  // The expected keys are worked out before the first thread starts and are only read afterwards,
  // so the workers can share them without a lock.
  const V3User users[] = {
      {"kpthread1", PMS_SEC_AUTH_PRIV, PMS_AUTH_HMAC_SHA1, "thread auth one", PMS_PRIV_AES, "thread priv one"},
      {"kpthread2", PMS_SEC_AUTH_PRIV, PMS_AUTH_HMAC_MD5, "thread auth two", PMS_PRIV_DES, "thread priv two"},
  };
  const SessionKeys expected[] = {OracleKeys(users[0]), OracleKeys(users[1])};
  // The workers count into atomics and leave the assertions to the main thread after the joins.
  std::atomic<int> wrong{0}, done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 6; ++i) {
        // Threads 0 and 2 begin with user 0 and threads 1 and 3 with user 1, then all alternate.
        // Both users' keys are therefore wanted at the same time, and each thread goes back to
        // keys that others may have derived.
        const int u = (t + i) % 2;
        auto target = V3Target("127.0.0.1", PMC_ADDR_IPV4, 9, users[u]);
        // The bracket spans the life of the builder inside KeysOf, from the open to the close. It
        // ends with each pass, so the threads take and leave the engine many times in the run.
        V3EngineBracket bracket;
        if (!(KeysOf(target.get()) == expected[u])) ++wrong;
        ++done;
      }
    });
  }
  // These two threads ask the key cache directly and hold no bracket, so their lookups can fall in
  // the middle of another thread's request.
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      const std::string& name = users[t].name;
      const std::string& phrase = users[t].authPass;
      NPmcEngine::KeyOwner owner;
      // The owner points into the user's name without copying it. The users array outlives the
      // threads because they are joined in this test.
      owner.user = name.data();
      owner.user_length = name.size();
      // The protocols must be those of the same user, SHA1 with AES for thread 0 and MD5 with DES
      // for thread 1, or the result would not match the expected key.
      owner.auth_protocol = t == 0 ? NPmcEngine::kHmacShaAuthProtocol : NPmcEngine::kHmacMd5AuthProtocol;
      owner.priv_protocol = t == 0 ? NPmcEngine::kAesPrivProtocol : NPmcEngine::kDesPrivProtocol;
      for (int i = 0; i < 6; ++i) {
        u_char key[USM_AUTH_KU_LEN];
        // The length is set afresh in each pass, because the call replaces the buffer's size with
        // the key's length.
        size_t n = sizeof key;
        // The key is read only after a successful lookup; the second operand is skipped when the
        // first already shows a failure.
        if (NPmcEngine::cached_Ku(owner, reinterpret_cast<const BYTE*>(phrase.data()), phrase.size(), key, &n) != 0 ||
            std::vector<u_char>(key, key + n) != expected[t].auth)
          ++wrong;
        // The result is dropped on purpose: the call is here to read the cache while other threads
        // use it.
        NPmcEngine::key_cache_size();
        ++done;
      }
    });
  }
  for (auto& th : threads) th.join();
  // Four request threads and two lookup threads with 6 passes each make 24 + 12 = 36.
  EXPECT_EQ(done.load(), 36);
  EXPECT_EQ(wrong.load(), 0);
}

// A builder with an open probe-mode session (nothing is sent).
class V3PduTest : public V3BuilderTest {
 protected:
  // The user has security level 0, so these sessions need no keys and the tests deal with the PDU
  // alone.
  void SetUp() override {
    V3BuilderTest::SetUp();
    Engine();
    target_ = V3Target("127.0.0.1", PMC_ADDR_IPV4, 9, V3User{"kpuser", 0, 0, "", 0, ""});
  }
  // Builds `pdu` in request mode on an open session.
  LONG Build(V3RequestBuilder& builder, IPmsPdu* pdu) {
    // Request mode would probe the peer at the open; the session is opened
    // with a known engine id instead, which needs no probe.
    v3_testing::V3View(target_.get())->set_engine_id(reinterpret_cast<const BYTE*>("\x80\x00\x01\x02\x03"), 5);
    // This is an EXPECT because an ASSERT cannot be used in a function that returns a value. If
    // the visit fails, build_pdu still runs and answers -2 for want of a session.
    EXPECT_EQ(target_->accept(&builder), PMC_OK);
    return builder.build_pdu(pdu);
  }
  // Made anew for each test. The engine id that Build sets stays on it for the rest of that test.
  Ptr<IPmsSnmpTarget> target_;
};

IPmsValue* Value(ULONG type, const char* text) { return pms_create_value_from_text(text, type, nullptr); }

TEST_F(V3PduTest, EachValueKindBecomesItsVariable) {
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  pdu->set_type(PMS_PDU_SET);
  pdu->set_request_id(4711);
  IPmsValue* octets = pms_create_value(PMS_OCTET_STRING, nullptr);
  // The length is given explicitly because the octets contain a NUL; all 3 must reach the
  // variable.
  octets->set_octets(reinterpret_cast<const BYTE*>("a\0b"), 3);
  IPmsValue* opaque = pms_create_value(PMS_OPAQUE, nullptr);
  opaque->set_octets(reinterpret_cast<const BYTE*>("\x9f\x78"), 2);
  // High word 0x100 and low word 5 make 256 * 2^32 + 5 = 1099511627781, which does not fit in 32
  // bits, so losing or swapping a half would show.
  IPmsValue* big = pms_create_value(PMS_COUNTER64, nullptr);
  big->set_high(0x100);
  big->set_low(5);
  IPmsValue* values[] = {Value(PMS_INTEGER, "-5"),        octets, opaque,
                         Value(PMS_OBJECT_ID, "1.3.6.1.4.1.99"), Value(PMS_COUNTER32, "4000000000"),
                         Value(PMS_GAUGE32, "17"),        Value(PMS_TIME_TICKS, "123456"), big,
                         Value(PMS_IP_ADDRESS, "10.1.2.3"), pms_create_value(PMS_NULL, nullptr)};
  // The position ties everything together: value i gets an OID ending in i + 1, and the checks
  // below address the variables by the same index. A new kind belongs at the end of the array,
  // with its checks added there.
  for (size_t i = 0; i < std::size(values); ++i) {
    ASSERT_NE(values[i], nullptr) << i;
    pdu->add_var_bind(pms_create_oid(("1.3.6.1.4.1.9999.1." + std::to_string(i + 1)).c_str(), nullptr), values[i]);
  }
  V3RequestBuilder builder;
  ASSERT_EQ(Build(builder, pdu.get()), PMC_OK);
  snmp_pdu* out = builder.pdu();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->command, SNMP_MSG_SET);
  EXPECT_EQ(out->reqid, 4711);
  std::vector<netsnmp_variable_list*> vars;
  for (netsnmp_variable_list* v = out->variables; v; v = v->next_variable) vars.push_back(v);
  ASSERT_EQ(vars.size(), std::size(values));
  for (size_t i = 0; i < vars.size(); ++i) {
    const oid expectedName[] = {1, 3, 6, 1, 4, 1, 9999, 1, i + 1};
    EXPECT_EQ(snmp_oid_compare(vars[i]->name, vars[i]->name_length, expectedName, std::size(expectedName)), 0) << i;
  }
  EXPECT_EQ(vars[0]->type, ASN_INTEGER);
  EXPECT_EQ(*vars[0]->val.integer, -5);
  EXPECT_EQ(vars[1]->type, ASN_OCTET_STR);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(vars[1]->val.string), vars[1]->val_len), std::string("a\0b", 3));
  EXPECT_EQ(vars[2]->type, ASN_OCTET_STR);  // Opaque travels as OCTET STRING
  EXPECT_EQ(std::string(reinterpret_cast<char*>(vars[2]->val.string), vars[2]->val_len), "\x9f\x78");
  EXPECT_EQ(vars[3]->type, ASN_OBJECT_ID);
  const oid expectedOid[] = {1, 3, 6, 1, 4, 1, 99};
  // For an OID value val_len counts bytes, so it is divided by the size of a sub-identifier to get
  // the 7 expected.
  EXPECT_EQ(snmp_oid_compare(vars[3]->val.objid, vars[3]->val_len / sizeof(oid), expectedOid, 7), 0);
  EXPECT_EQ(vars[4]->type, ASN_COUNTER);
  // 4000000000 is above the signed 32-bit maximum and the library's field is signed, hence the
  // cast before the comparison.
  EXPECT_EQ(static_cast<unsigned long>(*vars[4]->val.integer), 4000000000ul);
  EXPECT_EQ(vars[5]->type, ASN_GAUGE);
  EXPECT_EQ(*vars[5]->val.integer, 17);
  EXPECT_EQ(vars[6]->type, ASN_TIMETICKS);
  EXPECT_EQ(*vars[6]->val.integer, 123456);
  EXPECT_EQ(vars[7]->type, ASN_COUNTER64);
  EXPECT_EQ(vars[7]->val.counter64->high, 0x100u);
  EXPECT_EQ(vars[7]->val.counter64->low, 5u);
  EXPECT_EQ(vars[8]->type, ASN_IPADDRESS);
  // The address travels as four raw octets, 10 first. The plain literal can be used because none
  // of its octets is 0, which would end it early.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(vars[8]->val.string), vars[8]->val_len), "\x0a\x01\x02\x03");
  EXPECT_EQ(vars[9]->type, ASN_NULL);
}

TEST_F(V3PduTest, KindsWithoutAVariableAndTypesWithoutACommand) {
  for (ULONG type : {PMS_NO_SUCH_OBJECT, PMS_END_OF_MIB_VIEW, PMS_UDP_ADDRESS, PMS_IPX_ADDRESS, PMS_IPV6_ADDRESS}) {
    SCOPED_TRACE(type);
    Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
    pdu->set_type(PMS_PDU_SET);
    // The binding has a valid OID, so the refusal can come only from the value's kind, passed on
    // from the visitor through build_pdu.
    pdu->add_var_bind(pms_create_oid("1.3.6.1.2.1.1.5.0", nullptr), pms_create_value(type, nullptr));
    V3RequestBuilder builder;
    EXPECT_EQ(Build(builder, pdu.get()), PMC_E_NOT_APPLICABLE);
  }
  const struct {
    LONG type;
    int command;  // -1: none
  } commands[] = {{PMS_PDU_GET, SNMP_MSG_GET},         {PMS_PDU_GET_NEXT, SNMP_MSG_GETNEXT},
                  {PMS_PDU_SET, SNMP_MSG_SET},         {PMS_PDU_TRAP, SNMP_MSG_TRAP2},
                  {PMS_PDU_RESPONSE, -1},              {PMS_PDU_GET_BULK, -1},
                  {PMS_PDU_REPORT, -1},                {PMS_PDU_NONE, -1}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.type);
    Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
    pdu->set_type(c.type);
    V3RequestBuilder builder;
    const LONG rc = Build(builder, pdu.get());
    if (c.command < 0) {
      EXPECT_EQ(rc, PMC_E_NOT_APPLICABLE);
    } else {
      ASSERT_EQ(rc, PMC_OK);
      EXPECT_EQ(builder.pdu()->command, c.command);
      // A PDU without bindings is accepted and gives a command with no variables.
      EXPECT_EQ(builder.pdu()->variables, nullptr);
    }
  }
}

TEST_F(V3PduTest, OidsUpTo128SubIdentifiers) {
  // The number of sub-identifiers is the number of dots plus one. Starting from the two of "1.3",
  // the loop stops at 127 dots, which is exactly 128; the second text adds one more.
  std::string name = "1.3";
  while (std::count(name.begin(), name.end(), '.') + 1 < 128) name += ".7";
  for (const std::string& text : {name, name + ".8"}) {
    Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
    pdu->set_type(PMS_PDU_GET);
    // A GetRequest names what it asks for, so the binding has no value; it must still yield a
    // variable.
    pdu->add_var_bind(pms_create_oid(text.c_str(), nullptr), nullptr);
    V3RequestBuilder builder;
    const bool fits = text == name;
    SCOPED_TRACE(fits ? "128" : "129");
    ASSERT_EQ(Build(builder, pdu.get()), fits ? PMC_OK : PMC_E_ARGUMENT);
    if (fits) {
      EXPECT_EQ(builder.pdu()->variables->name_length, 128u);
    }
  }
  // The refusal of the longer OID must also leave a line in the log that names the parsing step.
  EXPECT_TRUE(snmp_.Saw("snmp_parse_oid(): "));
}

TEST_F(V3PduTest, ProbeIsAnEmptyGetWithoutUser) {
  V3RequestBuilder builder(true);
  ASSERT_EQ(target_->accept(&builder), PMC_OK);
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  // The request id is the one thing the probe takes from this PDU. The target's user "kpuser" must
  // not show up in it.
  pdu->set_request_id(99);
  ASSERT_EQ(builder.build_pdu(pdu.get()), PMC_OK);
  snmp_pdu* probe = builder.pdu();
  EXPECT_EQ(probe->command, SNMP_MSG_GET);
  EXPECT_EQ(probe->version, SNMP_VERSION_3);
  EXPECT_EQ(probe->variables, nullptr);
  EXPECT_EQ(probe->securityNameLen, 0u);
  EXPECT_EQ(probe->securityLevel, SNMP_SEC_LEVEL_NOAUTH);
  EXPECT_EQ(probe->reqid, 99);
}

}  // namespace
