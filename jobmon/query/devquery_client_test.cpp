/*
 * Checks the DevQuery client from loading its library to reading a walk. A fixture gives each test
 * its own test system, and the client loads devquery from there: either the built library, which
 * sends real datagrams to a loopback agent, or a fake module whose query objects record what they
 * are asked. The SNMP version in force belongs to the process and not to a client, so one query
 * decides where the next begins, and the fixture resets it around each test. Most checks pair the
 * returned value with what the agent received, since the number of datagrams shows whether a retry
 * took place.
 */
#include "jobmon/query/devquery_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/dpapi.h"
#include "compat/memory.h"
#include "compat/module.h"
#include "compat/registry.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/winsock.h"
#include "devquery/testing/fake_agent.h"
#include "devquery/testing/snmpd_oracle.h"
#include "jobmon/testing/devquery_helpers.h"
#include "jobmon/registry_keys.h"

namespace jobmon {
namespace {

using devquery_testing::AgentRequest;
using devquery_testing::AgentValue;
using devquery_testing::FakeAgent;
using devquery_testing::SnmpdAgent;

// Each unanswered try waits this long, so the tests that let the agent drop datagrams pay it once
// per try.
constexpr LONG kTestTimeoutMs = 300;

// Guards g_log, which the log sink fills and the fixture clears and copies.
std::mutex g_logMutex;
std::vector<std::string> g_log;

// Stores the level as a prefix, so a line logged at level 3 begins with "3 ", which the fall-back
// test looks for.
void CaptureLog(int level, const char* line) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_log.push_back(std::to_string(level) + " " + line);
}

// Lets a unique_ptr free the client through the library's own function, which also drops walk
// entries still in the chain.
struct ClientDeleter {
  void operator()(DevQueryClient* c) const { FreeDevQueryClient(c); }
};
using Client = std::unique_ptr<DevQueryClient, ClientDeleter>;

// Stand-in factories for clients whose library is a fake module: they are
// bound, never called.
IPmcGetData* NoGetData(LONG*) { return nullptr; }
IPmcPtrList<IPmsPdu>* NoPduList(LONG*) { return nullptr; }

// The version and the log sink are process-wide, so SetUp and TearDown both put them back; a
// version left by one test would change the number of datagrams the next one counts.
class DevQueryClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    // The sink goes in before the log is emptied, so a line captured up to that point does not
    // count for the test.
    SetDevQueryLogSink(&CaptureLog);
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.clear();
  }
  void TearDown() override {
    // Unhooks the sink first, so nothing is captured between tests.
    SetDevQueryLogSink(nullptr);
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
  }

  // The built devquery in the test system's driver directory.
  void InstallLibrary() {
    testing::InstallBuiltDevQuery(sys_);
  }

  // The library must be installed first, since creating a client loads it and gives null without
  // it. The client asks the agent's own port with the short time-out. The result can be null, so
  // callers assert on it.
  Client ClientFor(const FakeAgent& agent) {
    InstallLibrary();
    return Client(CreateDevQueryClient(agent.address().c_str(), SnmpService{agent.port(), kTestTimeoutMs}));
  }

  // Returns a copy made under the lock, so the caller can walk through it without holding the
  // mutex.
  static std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_log;
  }

  // `size` counts bytes and, for REG_SZ, takes in the terminating null; callers pass sizeof of a
  // char array or length plus one. A failed ASSERT leaves this helper, not the test that called
  // it.
  void SetRegistryValue(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMonitorPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Stores the phrase as a REG_BINARY blob protected for the local machine, the form in which the
  // client accepts a pass phrase. The const_cast is there because DATA_BLOB has a non-const
  // pointer; the input is only read.
  void SetProtectedPassPhrase(const char* name, const std::string& phrase) {
    DATA_BLOB in{static_cast<DWORD>(phrase.size()), reinterpret_cast<BYTE*>(const_cast<char*>(phrase.data()))};
    DATA_BLOB out{0, nullptr};
    ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &out));
    SetRegistryValue(name, REG_BINARY, out.pbData, out.cbData);
    // CryptProtectData allocates the output, and the caller has to release it with LocalFree.
    LocalFree(out.pbData);
  }

  // GoogleTest builds a new fixture object for each test, so files, registry values and modules
  // are set up on a separate TestSystem each time.
  compat::testing::TestSystem sys_;
};

// ------------------------------------------------------------ loading

TEST_F(DevQueryClientTest, LoadsTheBuiltLibraryFromTheDriverDirectory) {
  EXPECT_EQ(CreateDevQueryClient("127.0.0.1"), nullptr);  // not installed yet
  InstallLibrary();
  Client client(CreateDevQueryClient("127.0.0.1"));
  ASSERT_NE(client, nullptr);
  EXPECT_NE(client->library, nullptr);
  EXPECT_NE(client->createGetData, nullptr);
  EXPECT_NE(client->createPduList, nullptr);
  EXPECT_STREQ(client->host, "127.0.0.1");
  EXPECT_STREQ(client->community, "public");
  EXPECT_EQ(client->walk, nullptr);

  // A null community, a null host, and a library name other than the expected one are refused even
  // though the library is now installed.
  EXPECT_EQ(CreateDevQueryClient("127.0.0.1", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDevQueryClient(nullptr), nullptr);
  EXPECT_EQ(CreateDevQueryClient("127.0.0.1", nullptr, "other.dll"), nullptr);
  // A host of exactly kDevQueryHostSize characters leaves no room for the terminating null in a
  // buffer of that size, so it is the shortest length that must fail.
  const std::string longHost(kDevQueryHostSize, 'h');
  EXPECT_EQ(CreateDevQueryClient(longHost.c_str()), nullptr);
  Client own(CreateDevQueryClient("127.0.0.1", "kp-community", kDevQueryLibraryName));
  ASSERT_NE(own, nullptr);
  EXPECT_STREQ(own->community, "kp-community");
}

TEST_F(DevQueryClientTest, ExportsAreBoundByTheirPlainNames) {
  const auto getData = compat::ExportOf(&NoGetData);
  const auto pduList = compat::ExportOf(&NoPduList);
  struct Case {
    const char* getDataName;
    const char* pduListName;
    bool client;
  } cases[] = {
      {kCreateGetDataExport, kCreatePduListExport, true},
      // Names a compiler decorates are not looked up.
      {"_Z19pmc_create_get_dataPi", "_Z19pms_create_pdu_listPi", false},
      {"_Z19pmc_create_get_dataPi", kCreatePduListExport, false},
      {kCreateGetDataExport, "_Z19pms_create_pdu_listPi", false},
      {kCreateGetDataExport, nullptr, false},
      {nullptr, kCreatePduListExport, false},
  };
  // Registers the module again under the same name for each case. The client lives inside the loop
  // body, so it is freed before the next set of exports is put in place.
  for (const Case& c : cases) {
    compat::ModuleExports exports;
    if (c.getDataName) exports[c.getDataName] = getData;
    if (c.pduListName) exports[c.pduListName] = pduList;
    sys_->modules().AddFakeModule("devquery.DLL", exports);
    Client client(CreateDevQueryClient("127.0.0.1"));
    // Creation needs both exports; with one missing or under another name the result is null
    // rather than a half-bound client.
    EXPECT_EQ(client != nullptr, c.client) << (c.getDataName ? c.getDataName : "-") << " / "
                                           << (c.pduListName ? c.pduListName : "-");
    if (client) {
      // The bound pointers are compared with the very functions exported, which also shows that
      // the two were not swapped.
      EXPECT_EQ(client->createGetData, compat::ProcAs<CreateGetDataFn>(getData));
      EXPECT_EQ(client->createPduList, compat::ProcAs<CreatePduListFn>(pduList));
    }
  }
}

// A null client must be harmless for the whole interface: queries return 0, outputs keep their
// values and the process-wide version stays undecided.
TEST_F(DevQueryClientTest, WithoutAClientEveryQueryFails) {
  char text[kDevQueryTextSize] = "x";
  LONG value = 5;
  DWORD unsignedValue = 0;
  char oid[kDevQueryTextSize];
  // Each call passes a valid set of outputs, one value output at a time, so the null client is the
  // one reason left for the refusal.
  EXPECT_EQ(DevQueryGetValue(nullptr, text, nullptr, "1.3.6.1.2.1.1.5.0"), 0);
  EXPECT_EQ(DevQueryGetValue(nullptr, nullptr, &value, "1.3.6.1.2.1.1.5.0"), 0);
  EXPECT_EQ(DevQueryWalk(nullptr, "1.3.6.1.2.1.1"), 0);
  EXPECT_EQ(DevQueryNextWalkEntry(nullptr, nullptr, nullptr, &unsignedValue, oid), 0);
  EXPECT_EQ(DevQueryClearWalk(nullptr), 0);
  FreeDevQueryClient(nullptr);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(DevQuerySnmpVersion(), kSnmpVersionUndecided);
}

// ------------------------------------------------------------ settings

TEST_F(DevQueryClientTest, SnmpV3SettingsHaveDefaultsAndComeFromTheMonitorKey) {
  // The settings land in client->v3 when a client is created, so each block below makes a new
  // client after the registry has changed.
  InstallLibrary();
  {
    // With nothing in the registry yet, the built-in values apply.
    Client client(CreateDevQueryClient("127.0.0.1"));
    ASSERT_NE(client, nullptr);
    EXPECT_STREQ(client->v3.security_name, "Qdrivers");
    EXPECT_EQ(client->v3.security_level, PMS_SEC_AUTH_PRIV);
    EXPECT_EQ(client->v3.auth_protocol, PMS_AUTH_HMAC_MD5);
    EXPECT_EQ(client->v3.priv_protocol, PMS_PRIV_DES);
    EXPECT_STREQ(client->v3.auth_pass_phrase, "Kq7nLp2WxbYc9HsdG5vT");
    EXPECT_STREQ(client->v3.priv_pass_phrase, "Hb4xWoPz8CkNm3JtYa6D");
    EXPECT_STREQ(client->v3.context_name, "");
  }
  // An array rather than a pointer, so that sizeof gives the length with the terminating null.
  const char user[] = "kp-operator";
  SetRegistryValue("SNMPv3UserName", REG_SZ, user, sizeof user);
  SetProtectedPassPhrase("SNMPv3AuthPassPhrase", "auth-from-settings");
  // A pass phrase in clear text is not taken.
  const char clear[] = "clear-priv-phrase";
  // The type is REG_SZ instead of REG_BINARY, so the value is passed over and the default phrase
  // stays, while the user name and the other phrase are taken. Each setting falls back on its own.
  SetRegistryValue("SNMPv3PrivPassPhrase", REG_SZ, clear, sizeof clear);
  {
    Client client(CreateDevQueryClient("127.0.0.1"));
    ASSERT_NE(client, nullptr);
    EXPECT_STREQ(client->v3.security_name, "kp-operator");
    EXPECT_STREQ(client->v3.auth_pass_phrase, "auth-from-settings");
    EXPECT_STREQ(client->v3.priv_pass_phrase, "Hb4xWoPz8CkNm3JtYa6D");
  }
  // A damaged blob or an over-long user name gives the default.
  const BYTE junk[] = {'K', 'P', 'D', 'P', 1, 1, 0, 0, 0, 0, 0, 0};
  SetRegistryValue("SNMPv3AuthPassPhrase", REG_BINARY, junk, sizeof junk);
  // SNMPv3 allows user names of up to 32 characters, so 33 is the first length that is too long.
  const std::string longUser(33, 'u');
  SetRegistryValue("SNMPv3UserName", REG_SZ, longUser.c_str(), static_cast<DWORD>(longUser.size() + 1));
  {
    Client client(CreateDevQueryClient("127.0.0.1"));
    ASSERT_NE(client, nullptr);
    EXPECT_STREQ(client->v3.security_name, "Qdrivers");
    EXPECT_STREQ(client->v3.auth_pass_phrase, "Kq7nLp2WxbYc9HsdG5vT");
  }
  // Searching for the first characters is enough to find a phrase that was logged in full or cut
  // short.
  for (const std::string& line : Log()) {
    EXPECT_EQ(line.find("Kq7n"), std::string::npos) << line;  // no pass phrase in the log
  }
}

TEST_F(DevQueryClientTest, DeviceOidsAreSettings) {
  // With no settings stored, both OIDs lie under the enterprises arc. rfind with position 0
  // matches at the start only, so 0 means "has this prefix".
  EXPECT_EQ(DeviceIdOid().rfind("1.3.6.1.4.1.", 0), 0u);
  EXPECT_EQ(JobTableColumnOid().rfind("1.3.6.1.4.1.", 0), 0u);
  const char deviceId[] = "1.3.6.1.4.1.9999.2.1.0";
  const char jobs[] = "1.3.6.1.4.1.9999.3.1.3";
  SetRegistryValue("SNMPDeviceIdOid", REG_SZ, deviceId, sizeof deviceId);
  SetRegistryValue("SNMPJobTableOid", REG_SZ, jobs, sizeof jobs);
  // Both functions were already called above with other results, so the setting is read at the
  // call and not kept from the first use.
  EXPECT_EQ(DeviceIdOid(), deviceId);
  EXPECT_EQ(JobTableColumnOid(), jobs);
}

// ------------------------------------------------------------ addresses

TEST_F(DevQueryClientTest, HostNamesAreRewrittenToTheirNumericForm) {
  // `family` 0 means the family is not checked; `out` lists the texts that are acceptable.
  // "localhost" needs both, because the machine's resolver decides between IPv4 and IPv6.
  struct Case {
    const char* in;
    int family;
    std::vector<std::string> out;
  } cases[] = {
      {"127.0.0.1", AF_INET, {"127.0.0.1"}},
      {"::1", AF_INET6, {"::1"}},
      {"0:0:0:0:0:0:0:1", AF_INET6, {"::1"}},
      {"localhost", 0, {"127.0.0.1", "::1"}},
  };
  for (const Case& c : cases) {
    // The probe rewrites the text in place, so it gets a writable buffer of the full host size
    // rather than the literal.
    char host[kDevQueryHostSize] = {};
    std::strcpy(host, c.in);
    const int family = ProbeAddressFamily(host);
    if (c.family) {
      EXPECT_EQ(family, c.family) << c.in;
    }
    EXPECT_NE(std::find(c.out.begin(), c.out.end(), std::string(host)), c.out.end()) << c.in << " -> " << host;
  }
  InstallLibrary();
  Client client(CreateDevQueryClient("localhost"));
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(std::string(client->host) == "127.0.0.1" || std::string(client->host) == "::1") << client->host;
}

// ------------------------------------------------------------ queries

TEST_F(DevQueryClientTest, RefusedArgumentsSendNothing) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  // The agent could answer this OID, so a query that got past the argument checks would show in
  // `text` or in the count at the end.
  agent.SetValue("1.3.6.1.2.1.1.5.0", AgentValue::Text("name"));
  Client client = ClientFor(agent);
  ASSERT_NE(client, nullptr);
  // "keep" and 3 are marks: they must still be there after all the refusals.
  char text[kDevQueryTextSize] = "keep";
  LONG value = 3;
  EXPECT_EQ(DevQueryGetValue(client.get(), text, &value, "1.3.6.1.2.1.1.5.0"), 0);  // both outputs
  EXPECT_EQ(DevQueryGetValue(client.get(), nullptr, nullptr, "1.3.6.1.2.1.1.5.0"), 0);
  EXPECT_EQ(DevQueryGetValue(client.get(), text, nullptr, nullptr), 0);
  EXPECT_EQ(DevQueryWalk(client.get(), nullptr), 0);
  // An OID devquery refuses is not retried with the other version.
  EXPECT_EQ(DevQueryGetValue(client.get(), text, nullptr, "1.3.x.1"), 0);
  // An empty arc is refused before sending, just like the letter in the OID above.
  EXPECT_EQ(DevQueryWalk(client.get(), "1..3"), 0);
  EXPECT_STREQ(text, "keep");
  EXPECT_EQ(value, 3);
  EXPECT_EQ(DevQuerySnmpVersion(), kSnmpVersionV1);  // the refused OIDs decided v1 and stayed there
  EXPECT_EQ(agent.ReceivedCount(), 0u);
}

// The agent speaks v1 and v2c only: the v3 path reaches it (its engine-id
// probes) but never gets an answer, so these cases exercise the fall-back
// with the v3 path failing. Counts below are of the agent's v1 datagrams.
TEST_F(DevQueryClientTest, VersionFallsBackAndTheRetriedVersionStays) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetValue("1.3.6.1.2.1.1.5.0", AgentValue::Text("kp-device"));
  agent.SetValue("1.3.6.1.2.1.43.5.1.1.10.1", AgentValue::Integer(14));
  Client client = ClientFor(agent);
  ASSERT_NE(client, nullptr);
  // Version field 0 in a parsed message is SNMPv1.
  auto v1Received = [&agent] {
    std::vector<devquery_testing::AgentRequest> v1;
    for (const auto& r : agent.Received())
      if (r.parsed && r.version == 0) v1.push_back(r);
    return v1;
  };
  // The agent cannot parse SNMPv3 messages, so the datagrams it failed to parse are counted as the
  // v3 ones.
  auto v3Received = [&agent] {
    size_t n = 0;
    for (const auto& r : agent.Received()) n += r.parsed ? 0 : 1;
    return n;
  };

  // First query: SNMPv1 with "public".
  char text[kDevQueryTextSize];
  // The version is undecided here, and an undecided client begins with v1.
  ASSERT_EQ(DevQueryGetValue(client.get(), text, nullptr, "1.3.6.1.2.1.1.5.0"), 1);
  EXPECT_STREQ(text, "kp-device");
  EXPECT_EQ(DevQuerySnmpVersion(), kSnmpVersionV1);
  auto received = agent.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].version, 0);
  EXPECT_EQ(received[0].community, "public");
  EXPECT_EQ(received[0].bindings.at(0).oid, "1.3.6.1.2.1.1.5.0");

  // A v1 failure (no answer: the request and the session's one retry) is
  // retried with v3, which fails too; v3 stays in force.
  agent.DropNext(2);
  LONG value = -1;
  EXPECT_EQ(DevQueryGetValue(client.get(), nullptr, &value, "1.3.6.1.2.1.43.5.1.1.10.1"), 0);
  EXPECT_EQ(DevQuerySnmpVersion(), kSnmpVersionV3);
  // One datagram from the first query plus the two dropped ones makes three.
  EXPECT_EQ(v1Received().size(), 3u);  // the two dropped v1 datagrams
  // A lower bound, because the number of v3 probes depends on the session's own retries.
  EXPECT_GE(v3Received(), 1u);
  // Moving from v1 to v3 logs nothing; just the way back from v3 to v1 gives a warning.
  EXPECT_TRUE(Log().empty());

  // With v3 in force the query fails and falls back to v1, which answers;
  // v1 stays and the fall-back is logged as a warning.
  ASSERT_EQ(DevQueryGetValue(client.get(), nullptr, &value, "1.3.6.1.2.1.43.5.1.1.10.1"), 1);
  EXPECT_EQ(value, 14);
  EXPECT_EQ(DevQuerySnmpVersion(), kSnmpVersionV1);
  const auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("3 ", 0), 0u) << log[0];
  received = v1Received();
  // The three datagrams from before plus one for the fall-back, which is therefore at index 3.
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[3].community, "public");

  // The next query starts with v1 at once.
  const size_t before = agent.ReceivedCount();
  ASSERT_EQ(DevQueryGetValue(client.get(), text, nullptr, "1.3.6.1.2.1.1.5.0"), 1);
  EXPECT_EQ(agent.ReceivedCount(), before + 1);
  EXPECT_EQ(DevQuerySnmpVersion(), kSnmpVersionV1);
}

// A query object of a fake devquery whose SNMPv3 queries answer and whose
// SNMPv1 queries fail: every version asked for is recorded.
struct V3OnlyQueries {
  // Static because the client makes its query objects through the factory and the test never holds
  // one. The contents outlive a test, so a test clears the list it is about to compare.
  static std::vector<LONG>& versions() {
    static std::vector<LONG> v;
    return v;
  }
  // The port and time-out of each set_target.
  static std::vector<std::pair<USHORT, LONG>>& targets() {
    static std::vector<std::pair<USHORT, LONG>> t;
    return t;
  }
};

// The set-up calls succeed for both versions, so a query gets as far as get_integer, and that is
// where v1 fails and v3 answers. Texts and walks fail for both, so tests with this class ask for
// integers.
class V3OnlyGetData final : public IPmcGetData {
 public:
  // Matches the `new` in the factory: the object ends here and must not be used afterwards.
  void release() override { delete this; }
  LONG set_community(const char*) override { return PMC_OK; }
  LONG set_target(const char*, LONG, USHORT port, LONG version, const SnmpV3Params* v3, LONG timeoutMs, LONG,
                  LONG) override {
    version_ = version;
    // Recorded before the result is decided, so a refused call is listed too.
    V3OnlyQueries::versions().push_back(version);
    V3OnlyQueries::targets().emplace_back(port, timeoutMs);
    // Version 2 without v3 parameters is an error, so the tests pass only if the client hands its
    // v3 settings over along with that version.
    return version == 2 && v3 == nullptr ? -2 : PMC_OK;
  }
  LONG add_oid(const char*, BYTE) override { return PMC_OK; }
  LONG add_integer_oid(const char*, const char*, LONG) override { return PMC_OK; }
  LONG set_request() override { return -203; }
  LONG walk(IPmcPtrList<IPmsPdu>*, const char*) override { return -203; }
  LONG get_string(char*) override { return -203; }
  LONG get_integers(LONG*, LONG) override { return -203; }
  // Answers according to the version of the last set_target: 33 for version 2, an error for
  // anything else, which is what sends the client to its retry.
  LONG get_integer(LONG* value) override {
    if (version_ != 2) return -203;
    *value = 33;
    return PMC_OK;
  }
  LONG get_address_type(const char*, LONG* type) override {
    *type = 1;
    return PMC_OK;
  }

 private:
  // Matches no version, so get_integer fails if set_target was not called first.
  LONG version_ = -1;
};

// `status` may be null. The caller owns the object and ends it with release().
IPmcGetData* CreateV3OnlyGetData(LONG* status) {
  if (status) *status = PMC_OK;
  return new V3OnlyGetData;
}

TEST_F(DevQueryClientTest, AnsweringSnmpV3StaysInForce) {
  // Other tests use the same static list, so their entries must go first.
  V3OnlyQueries::versions().clear();
  compat::ModuleExports exports;
  exports[kCreateGetDataExport] = compat::ExportOf(&CreateV3OnlyGetData);
  // This export is not called by integer queries, but without it no client would be created.
  exports[kCreatePduListExport] = compat::ExportOf(&NoPduList);
  sys_->modules().AddFakeModule("devquery.DLL", exports);
  Client client(CreateDevQueryClient("127.0.0.1"));
  ASSERT_NE(client, nullptr);

  // v1 fails, the retry with v3 answers, and v3 is kept.
  LONG value = 0;
  ASSERT_EQ(DevQueryGetValue(client.get(), nullptr, &value, "1.3.6.1.2.1.1.7.0"), 1);
  EXPECT_EQ(value, 33);
  EXPECT_EQ(DevQuerySnmpVersion(), kSnmpVersionV3);
  // The next queries start with v3 and send no v1 at all.
  value = 0;
  ASSERT_EQ(DevQueryGetValue(client.get(), nullptr, &value, "1.3.6.1.2.1.1.7.0"), 1);
  ASSERT_EQ(DevQueryGetValue(client.get(), nullptr, &value, "1.3.6.1.2.1.1.7.0"), 1);
  EXPECT_EQ(value, 33);
  EXPECT_EQ(DevQuerySnmpVersion(), kSnmpVersionV3);
  // The first query gives 0 and then 2, the failed v1 try and its v3 retry; the two later queries
  // add one 2 each.
  EXPECT_EQ(V3OnlyQueries::versions(), (std::vector<LONG>{0, 2, 2, 2}));
  EXPECT_TRUE(Log().empty());
}

// Without a service of its own a client asks the device's agent on UDP 161
// and gives each try 3,000 ms; with one, that service's port and time-out,
// for the first try and the retry with the other version alike.
TEST_F(DevQueryClientTest, QueriesGoToTheAgentOfTheClientsService) {
  compat::ModuleExports exports;
  exports[kCreateGetDataExport] = compat::ExportOf(&CreateV3OnlyGetData);
  exports[kCreatePduListExport] = compat::ExportOf(&NoPduList);
  sys_->modules().AddFakeModule("devquery.DLL", exports);
  struct Case {
    std::optional<SnmpService> service;
    USHORT port;
    LONG timeoutMs;
  };
  // The last case uses tiny values to show that a service's port and time-out are passed on
  // unchanged, not raised to some minimum.
  const Case cases[] = {{std::nullopt, 161, 3000}, {SnmpService{40123, 250}, 40123, 250}, {SnmpService{2, 1}, 2, 1}};
  for (const Case& c : cases) {
    // v3 stays in force after the first case, so without this reset the next one would start with
    // v3, need no retry and record one target instead of two.
    SetDevQuerySnmpVersion(kSnmpVersionUndecided);
    V3OnlyQueries::targets().clear();
    // The service argument is left out altogether when the case has none, which is how the default
    // of 161 and 3,000 ms is reached.
    Client client(c.service ? CreateDevQueryClient("127.0.0.1", *c.service) : CreateDevQueryClient("127.0.0.1"));
    ASSERT_NE(client, nullptr);
    LONG value = 0;
    ASSERT_EQ(DevQueryGetValue(client.get(), nullptr, &value, "1.3.6.1.2.1.1.7.0"), 1);
    const std::pair<USHORT, LONG> target{c.port, c.timeoutMs};
    EXPECT_EQ(V3OnlyQueries::targets(), (std::vector<std::pair<USHORT, LONG>>{target, target})) << c.port;
  }
}

TEST_F(DevQueryClientTest, CommunityAndLongTextsOfTheAnswer) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetValue("1.3.6.1.4.1.9999.1.0", AgentValue::Text(std::string(300, 'd')));
  InstallLibrary();
  Client client(CreateDevQueryClient(agent.address().c_str(), "kp-private", kDevQueryLibraryName,
                                     SnmpService{agent.port(), kTestTimeoutMs}));
  ASSERT_NE(client, nullptr);
  // Eight bytes more than the client may use, filled with a mark, so that a write past the end
  // shows.
  char text[kDevQueryTextSize + 8];
  std::memset(text, 'z', sizeof text);
  ASSERT_EQ(DevQueryGetValue(client.get(), text, nullptr, "1.3.6.1.4.1.9999.1.0"), 1);
  // The 300 characters are cut to 255, which with the terminating null fill the 256 bytes exactly.
  EXPECT_EQ(std::string(text), std::string(255, 'd'));
  EXPECT_EQ(text[kDevQueryTextSize], 'z');  // nothing written past the 256 bytes
  ASSERT_EQ(agent.ReceivedCount(), 1u);
  EXPECT_EQ(agent.Received()[0].community, "kp-private");
}

TEST_F(DevQueryClientTest, WalkFillsTheChainInOrder) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  agent.SetValue("1.3.6.1.4.1.9999.5.1.3.1", AgentValue::Integer(-7));
  agent.SetValue("1.3.6.1.4.1.9999.5.1.3.2", AgentValue::Text("job two"));
  agent.SetValue("1.3.6.1.4.1.9999.5.1.3.3", AgentValue::Gauge32(4000000000u));
  agent.SetValue("1.3.6.1.4.1.9999.5.1.9.1", AgentValue::Integer(1));  // outside the root
  Client client = ClientFor(agent);
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(DevQueryWalk(client.get(), "1.3.6.1.4.1.9999.5.1.3"), 1);

  char oid[kDevQueryTextSize];
  char text[kDevQueryTextSize];
  LONG s = 0;
  DWORD u = 0;
  // Exactly one value output.
  EXPECT_EQ(DevQueryNextWalkEntry(client.get(), text, &s, nullptr, oid), 0);
  EXPECT_EQ(DevQueryNextWalkEntry(client.get(), nullptr, nullptr, nullptr, oid), 0);
  EXPECT_EQ(DevQueryNextWalkEntry(client.get(), text, nullptr, nullptr, nullptr), 0);

  // Reading takes the entry off the head of the chain, so successive calls return the instances in
  // walk order. The caller picks the output that fits the entry's type.
  ASSERT_EQ(DevQueryNextWalkEntry(client.get(), nullptr, &s, nullptr, oid), 1);
  EXPECT_STREQ(oid, "1.3.6.1.4.1.9999.5.1.3.1");
  EXPECT_EQ(s, -7);
  ASSERT_EQ(DevQueryNextWalkEntry(client.get(), text, nullptr, nullptr, oid), 1);
  EXPECT_STREQ(oid, "1.3.6.1.4.1.9999.5.1.3.2");
  EXPECT_STREQ(text, "job two");
  ASSERT_EQ(DevQueryNextWalkEntry(client.get(), nullptr, nullptr, &u, oid), 1);
  EXPECT_STREQ(oid, "1.3.6.1.4.1.9999.5.1.3.3");
  // 4,000,000,000 is above the LONG maximum of 2,147,483,647, so it needs the unsigned output.
  EXPECT_EQ(u, 4000000000u);
  // All three entries have been read, and an empty chain gives 0.
  EXPECT_EQ(DevQueryNextWalkEntry(client.get(), nullptr, &s, nullptr, oid), 0);

  // A second walk appends; clearing and freeing drop what is left.
  ASSERT_EQ(DevQueryWalk(client.get(), "1.3.6.1.4.1.9999.5.1.3"), 1);
  ASSERT_EQ(DevQueryWalk(client.get(), "1.3.6.1.4.1.9999.5.1.9"), 1);
  int count = 0;
  for (DevQueryWalkEntry* e = client->walk; e; e = e->next) ++count;
  // Three entries from the first root and one from the second.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(DevQueryClearWalk(client.get()), 1);
  EXPECT_EQ(client->walk, nullptr);
  // Leaves entries in the chain on purpose, so that freeing the client has something to clean up.
  ASSERT_EQ(DevQueryWalk(client.get(), "1.3.6.1.4.1.9999.5.1.3"), 1);  // freed with the client
}

TEST_F(DevQueryClientTest, EmptyWalkSucceedsWithAnEmptyChain) {
  FakeAgent agent;
  ASSERT_TRUE(agent.ok());
  // The walk's first step returns this object, the next one after the root. It lies outside the
  // root, so the walk ends without adding it.
  agent.SetValue("1.3.6.1.4.1.9999.6.1.0", AgentValue::Integer(1));  // after the root, outside it
  Client client = ClientFor(agent);
  ASSERT_NE(client, nullptr);
  // A walk that finds nothing returns 1, which tells it apart from a walk that failed.
  EXPECT_EQ(DevQueryWalk(client.get(), "1.3.6.1.4.1.9999.5"), 1);
  EXPECT_EQ(client->walk, nullptr);
  char oid[kDevQueryTextSize];
  LONG s = 0;
  EXPECT_EQ(DevQueryNextWalkEntry(client.get(), nullptr, &s, nullptr, oid), 0);
  EXPECT_EQ(DevQuerySnmpVersion(), kSnmpVersionV1);  // no retry was needed
  // One request is enough to learn that the subtree is empty.
  EXPECT_EQ(agent.ReceivedCount(), 1u);
}

// ------------------------------------------------------------ real agent

TEST_F(DevQueryClientTest, QueriesARealAgent) {
  SnmpdAgent snmpd;
  // The test fails with the agent's own message when snmpd could not be started.
  ASSERT_TRUE(snmpd.running()) << snmpd.error();
  InstallLibrary();
  Client client(CreateDevQueryClient("127.0.0.1", SnmpdAgent::kReadCommunity, kDevQueryLibraryName,
                                     SnmpService{snmpd.port(), 1000}));
  ASSERT_NE(client, nullptr);
  char text[kDevQueryTextSize];
  ASSERT_EQ(DevQueryGetValue(client.get(), text, nullptr, SnmpdAgent::kSysNameOid), 1);
  EXPECT_STREQ(text, SnmpdAgent::kSysName);
  LONG value = 0;
  ASSERT_EQ(DevQueryGetValue(client.get(), nullptr, &value, "1.3.6.1.2.1.43.5.1.1.10.1"), 1);
  EXPECT_EQ(value, 9);
  // The console-localization column as the monitor names it, without an
  // instance: a standard agent has no such object.
  EXPECT_EQ(DevQueryGetValue(client.get(), nullptr, &value, kDisplayLanguageOid), 0);
  // A failed query can leave the other version in force, so v1, which has answered here, is set
  // again before the walk.
  SetDevQuerySnmpVersion(kSnmpVersionV1);

  ASSERT_EQ(DevQueryWalk(client.get(), SnmpdAgent::kColumnOne), 1);
  char oid[kDevQueryTextSize];
  LONG s = 0;
  ASSERT_EQ(DevQueryNextWalkEntry(client.get(), nullptr, &s, nullptr, oid), 1);
  EXPECT_STREQ(oid, "1.3.6.1.2.1.43.5.1.1.1.1");
  EXPECT_EQ(s, 7);
  // The column has a single instance, so the chain is empty after one read.
  EXPECT_EQ(DevQueryNextWalkEntry(client.get(), nullptr, &s, nullptr, oid), 0);
}

}  // namespace
}  // namespace jobmon
