// GET of one object (sysName.0) from a private snmpd on loopback, started
// with the configuration the tests use: through devquery's query object (a
// fresh one per GET, as jobmon makes them) and through Net-SNMP's
// snmp_synch_response, once with a session kept for the whole run and once
// with a session opened per GET, for SNMPv1 and SNMPv3 (SHA + AES). The
// three clients take turns within each iteration, so a change in the
// host's load reaches all three alike.
//
// Counters: the mean time of one GET of each client (microseconds) and the
// ratios devquery / kept Net-SNMP session and devquery / new session.
//
// The SNMPv3 clients are three different users of the agent (same
// protocols and pass phrases): devquery forgets the engine's record of its
// user after each request, which must not take the kept session's record
// with it. The sessions opened per GET reuse keys derived once, as a
// client that keeps its configuration does; they probe the agent's engine
// id at every open, as devquery does per request.
//
// A missing or silent snmpd, or a wrong answer, ends the program with a
// failure: no figure is given for a GET that did not happen.
#include <benchmark/benchmark.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "compat/testing/system.h"
#include "devquery/engine/library_startup.h"
#include "devquery/engine/snmp_transport.h"
#include "devquery/query/pmc_get_data.h"
#include "devquery/testing/snmpd_oracle.h"

namespace {

using devquery_testing::SnmpdAgent;
using Clock = std::chrono::steady_clock;

constexpr const char* kKeptUser = "kpbenchkept";
constexpr const char* kOpenedUser = "kpbenchopened";
constexpr LONG kTimeoutMs = 2000;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_snmp_roundtrip: %s\n", why.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// The stand-in system, the library and the agent, for the whole run.
struct Fixture {
  compat::System system;
  std::unique_ptr<SnmpdAgent> agent;
  std::string peer;
  oid name[MAX_OID_LEN];
  size_t nameLength = MAX_OID_LEN;
  u_char authKu[USM_AUTH_KU_LEN];
  size_t authKuLength = sizeof authKu;
  u_char privKu[USM_AUTH_KU_LEN];
  size_t privKuLength = sizeof privKu;

  Fixture() : system(std::filesystem::temp_directory_path() / ("kp-bench-snmp-" + std::to_string(getpid()))) {
    compat::System::Install(&system);
    NPmcEngine::library_load();
    SnmpdAgent::Options options;
    options.ipv6 = false;
    for (const char* user : {kKeptUser, kOpenedUser}) {
      options.extraConfig.push_back(std::string("createUser ") + user + " SHA \"" + SnmpdAgent::kShaAuthPass +
                                    "\" AES \"" + SnmpdAgent::kAesPrivPass + "\"");
      options.extraConfig.push_back(std::string("rwuser ") + user + " priv");
    }
    agent = std::make_unique<SnmpdAgent>(options);
    if (!agent->running()) Fail("snmpd did not start: " + agent->error());
    peer = agent->ipv4_peer();
    // The engine is set up by devquery's first lock; the Net-SNMP clients
    // below use the same set-up.
    NPmcEngine::SnmpEngineLock lock;
    if (!NPmcEngine::SnmpEngineLock::engine_ready()) Fail("Net-SNMP did not initialise");
    if (!read_objid(SnmpdAgent::kSysNameOid, name, &nameLength)) Fail("cannot parse the OID");
    oid* sha = usmHMACSHA1AuthProtocol;
    if (generate_Ku(sha, USM_AUTH_PROTO_SHA_LEN, reinterpret_cast<const u_char*>(SnmpdAgent::kShaAuthPass),
                    std::strlen(SnmpdAgent::kShaAuthPass), authKu, &authKuLength) != SNMPERR_SUCCESS ||
        generate_Ku(sha, USM_AUTH_PROTO_SHA_LEN, reinterpret_cast<const u_char*>(SnmpdAgent::kAesPrivPass),
                    std::strlen(SnmpdAgent::kAesPrivPass), privKu, &privKuLength) != SNMPERR_SUCCESS)
      Fail("Net-SNMP refused to derive the keys");
  }
  ~Fixture() {
    agent.reset();
    compat::System::Install(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(system.root(), ec);
  }

  // A Net-SNMP session template for v1 or for the v3 user `user`.
  void Template(netsnmp_session* s, bool v3, const char* user) {
    snmp_sess_init(s);
    s->peername = const_cast<char*>(peer.c_str());
    s->timeout = kTimeoutMs * 1000L;
    s->retries = 0;
    if (!v3) {
      s->version = SNMP_VERSION_1;
      s->community = reinterpret_cast<u_char*>(const_cast<char*>(SnmpdAgent::kReadCommunity));
      s->community_len = std::strlen(SnmpdAgent::kReadCommunity);
      return;
    }
    s->version = SNMP_VERSION_3;
    s->securityName = const_cast<char*>(user);
    s->securityNameLen = std::strlen(user);
    s->securityLevel = SNMP_SEC_LEVEL_AUTHPRIV;
    s->securityAuthProto = usmHMACSHA1AuthProtocol;
    s->securityAuthProtoLen = USM_AUTH_PROTO_SHA_LEN;
    std::memcpy(s->securityAuthKey, authKu, authKuLength);
    s->securityAuthKeyLen = authKuLength;
    s->securityPrivProto = usmAESPrivProtocol;
    s->securityPrivProtoLen = USM_PRIV_PROTO_AES_LEN;
    std::memcpy(s->securityPrivKey, privKu, privKuLength);
    s->securityPrivKeyLen = privKuLength;
  }

  netsnmp_session* Open(bool v3, const char* user) {
    NPmcEngine::SnmpEngineLock lock;
    netsnmp_session config;
    Template(&config, v3, user);
    netsnmp_session* s = snmp_open(&config);
    if (!s) Fail("Net-SNMP could not open a session");
    return s;
  }

  static void Close(netsnmp_session* s) {
    NPmcEngine::SnmpEngineLock lock;
    snmp_close(s);
  }

  // One GET through a Net-SNMP session, checked.
  void NetsnmpGet(netsnmp_session* s) {
    NPmcEngine::SnmpEngineLock lock;
    netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
    snmp_add_null_var(request, name, nameLength);
    netsnmp_pdu* response = nullptr;
    const int status = snmp_synch_response(s, request, &response);
    const bool ok = status == STAT_SUCCESS && response && response->errstat == SNMP_ERR_NOERROR &&
                    response->variables && response->variables->type == ASN_OCTET_STR &&
                    response->variables->val_len == std::strlen(SnmpdAgent::kSysName) &&
                    std::memcmp(response->variables->val.string, SnmpdAgent::kSysName,
                                response->variables->val_len) == 0;
    if (response) snmp_free_pdu(response);
    if (!ok) Fail("Net-SNMP's GET failed (status " + std::to_string(status) + ")");
  }

  // One GET through a new devquery query object, checked.
  void DevqueryGet(bool v3) {
    IPmcGetData* q = pmc_create_get_data(nullptr);
    if (!q) Fail("no query object");
    SnmpV3Params params{SnmpdAgent::kShaAesUser, PMS_SEC_AUTH_PRIV,      PMS_AUTH_HMAC_SHA1, PMS_PRIV_AES,
                        SnmpdAgent::kShaAuthPass, SnmpdAgent::kAesPrivPass, ""};
    char text[kPmcTextBufferSize] = "";
    LONG rc = q->set_target("127.0.0.1", PMC_ADDR_IPV4, agent->port(), v3 ? PMS_SNMP_V3 : PMS_SNMP_V1, &params, kTimeoutMs, 0, 0);
    if (rc == PMC_OK) rc = q->add_oid(SnmpdAgent::kSysNameOid, 0);
    if (rc == PMC_OK) rc = q->get_string(text);
    q->release();
    if (rc != PMC_OK || std::strcmp(text, SnmpdAgent::kSysName) != 0)
      Fail("devquery's GET failed (" + std::to_string(rc) + ")");
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Arg 0: SNMPv1, 1: SNMPv3 SHA + AES.
void BM_SnmpGetRoundTrip(benchmark::State& state) {
  Fixture& f = TheFixture();
  const bool v3 = state.range(0) != 0;
  netsnmp_session* kept = f.Open(v3, kKeptUser);
  f.NetsnmpGet(kept);  // the kept session learns the engine id outside the timing
  Clock::duration devquery{}, keptTime{}, opened{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    f.DevqueryGet(v3);
    auto t1 = Clock::now();
    f.NetsnmpGet(kept);
    auto t2 = Clock::now();
    netsnmp_session* s = f.Open(v3, kOpenedUser);
    f.NetsnmpGet(s);
    Fixture::Close(s);
    auto t3 = Clock::now();
    devquery += t1 - t0;
    keptTime += t2 - t1;
    opened += t3 - t2;
  }
  Fixture::Close(kept);
  using benchmark::Counter;
  state.counters["devquery_us"] = Counter(Microseconds(devquery), Counter::kAvgIterations);
  state.counters["netsnmp_kept_us"] = Counter(Microseconds(keptTime), Counter::kAvgIterations);
  state.counters["netsnmp_new_us"] = Counter(Microseconds(opened), Counter::kAvgIterations);
  state.counters["ratio_kept"] = Microseconds(devquery) / Microseconds(keptTime);
  state.counters["ratio_new"] = Microseconds(devquery) / Microseconds(opened);
}
BENCHMARK(BM_SnmpGetRoundTrip)->ArgName("v3")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
