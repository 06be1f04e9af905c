// The private snmpd reference agent, checked with Net-SNMP's own command-line tools.
#include "devquery/testing/snmpd_oracle.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using devquery_testing::SnmpdAgent;
using devquery_testing::ToolResult;

// The tools print strings quoted when no MIB gives their display hint.
std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

// One agent serves every test of this fixture, so a value that one test sets stays visible to the
// tests that run after it. Tests here must not rely on the writable object's initial value.
class SnmpdAgentTest : public ::testing::Test {
 protected:
  // The agent starts once, before the fixture's first test, and a failed start is not noticed here
  // but by SetUp.
  static void SetUpTestSuite() { agent_ = new SnmpdAgent(); }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  // A fatal failure in SetUp keeps the test body from running, so with a dead agent each test
  // reports the agent's own error instead of misleading tool output.
  void SetUp() override { ASSERT_TRUE(agent_->running()) << agent_->error(); }
  static SnmpdAgent* agent_;
};
SnmpdAgent* SnmpdAgentTest::agent_ = nullptr;

TEST_F(SnmpdAgentTest, AnswersV1AndV2cWithTheConfiguredSystemGroup) {
  for (const char* version : {"-v1", "-v2c"}) {
    // With -Oqv the tool prints the bare value of each object on its own line, in the order asked.
    // The whole output can therefore be compared exactly.
    ToolResult r = agent_->Tool("snmpget", {version, "-c", SnmpdAgent::kReadCommunity, "-Oqv", agent_->ipv4_peer(),
                                            SnmpdAgent::kSysDescrOid, SnmpdAgent::kSysNameOid});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, Quoted(SnmpdAgent::kSysDescr) + "\n" + Quoted(SnmpdAgent::kSysName) + "\n") << version;
  }
}

TEST_F(SnmpdAgentTest, AnswersOnIpv6LoopbackWhenTheHostHasIt) {
  // A host without IPv6 loopback is a valid setup, so the test is skipped there instead of
  // failing.
  if (!agent_->has_ipv6()) GTEST_SKIP() << "no IPv6 loopback";
  ToolResult r = agent_->Tool(
      "snmpget", {"-v2c", "-c", SnmpdAgent::kReadCommunity, "-Oqv", agent_->ipv6_peer(), SnmpdAgent::kSysNameOid});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, Quoted(SnmpdAgent::kSysName) + "\n");
}

TEST_F(SnmpdAgentTest, WalkOfThePrinterSubtreeGivesExactlyTheExtraObjects) {
  std::vector<std::string> lines = agent_->Walk("1.3.6.1.2.1.43");
  std::vector<std::string> expected;
  // The comparison below goes index by index, so kObjects has to stand in the order in which a
  // walk returns the objects. Unquote brings the configured text to the form that Walk gives.
  for (const auto& o : SnmpdAgent::kObjects) {
    expected.push_back(std::string(o.oid) + " " + SnmpdAgent::Unquote(o.value));
  }
  // The writable object may have been changed by the SET test.
  ASSERT_EQ(lines.size(), expected.size());
  // The fatal size check above is what makes expected[i] valid for each i.
  for (size_t i = 0; i < lines.size(); ++i) {
    // For the writable object only the OID counts: the expected text is cut at its first space,
    // and rfind with position 0 tests that the line starts with it.
    if (expected[i].find(SnmpdAgent::kWritableOid) != std::string::npos)
      EXPECT_EQ(lines[i].rfind(expected[i].substr(0, expected[i].find(' ')), 0), 0u) << lines[i];
    else
      EXPECT_EQ(lines[i], expected[i]);
  }
  // Column 10 is not under column 1 although its text starts with it.
  EXPECT_EQ(agent_->Walk(SnmpdAgent::kColumnOne),
            std::vector<std::string>{std::string(SnmpdAgent::kColumnOne) + ".1 7"});
}

TEST_F(SnmpdAgentTest, SetNeedsTheWriteCommunity) {
  // Version 1 is used because it reports an object it may not write as noSuchName, while v2c has
  // other error codes for this.
  ToolResult refused = agent_->Tool(
      "snmpset", {"-v1", "-c", SnmpdAgent::kReadCommunity, agent_->ipv4_peer(), SnmpdAgent::kWritableOid, "i", "3"});
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_NE(refused.output.find("noSuchName"), std::string::npos) << refused.output;

  // This write stays in the shared agent, which is why the walk test accepts any value for this
  // object.
  ToolResult done = agent_->Tool(
      "snmpset", {"-v2c", "-c", SnmpdAgent::kWriteCommunity, agent_->ipv4_peer(), SnmpdAgent::kWritableOid, "i", "42"});
  EXPECT_EQ(done.exitCode, 0) << done.output;
  // Reading the object back shows that the value was stored, which the tool's exit code alone
  // would not.
  EXPECT_EQ(agent_->GetValues({SnmpdAgent::kWritableOid}), std::vector<std::string>{"42"});

  // A read-only object refuses even the write community (v1: noSuchName).
  ToolResult readOnly = agent_->Tool("snmpset", {"-v1", "-c", SnmpdAgent::kWriteCommunity, agent_->ipv4_peer(),
                                                 SnmpdAgent::kObjects[0].oid, "i", "1"});
  EXPECT_NE(readOnly.exitCode, 0);
  EXPECT_NE(readOnly.output.find("noSuchName"), std::string::npos) << readOnly.output;
}

TEST_F(SnmpdAgentTest, ServesTheThreeV3Users) {
  // Each list starts with "-l", level, "-u", user, so element 3 is the user name that the failure
  // messages print.
  struct Case {
    std::vector<std::string> security;
  } cases[] = {
      {{"-l", "noAuthNoPriv", "-u", SnmpdAgent::kNoAuthUser}},
      {{"-l", "authPriv", "-u", SnmpdAgent::kMd5DesUser, "-a", "MD5", "-A", SnmpdAgent::kMd5AuthPass, "-x", "DES",
        "-X", SnmpdAgent::kDesPrivPass}},
      {{"-l", "authPriv", "-u", SnmpdAgent::kShaAesUser, "-a", "SHA", "-A", SnmpdAgent::kShaAuthPass, "-x", "AES",
        "-X", SnmpdAgent::kAesPrivPass}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-v3", "-Oqv"};
    // The security options must come before the peer, because the tool takes what follows the peer
    // as OIDs.
    args.insert(args.end(), c.security.begin(), c.security.end());
    args.push_back(agent_->ipv4_peer());
    args.push_back(SnmpdAgent::kSysNameOid);
    ToolResult r = agent_->Tool("snmpget", args);
    EXPECT_EQ(r.exitCode, 0) << c.security[3] << ": " << r.output;
    EXPECT_EQ(r.output, Quoted(SnmpdAgent::kSysName) + "\n") << c.security[3];
  }
  // The user exists and only the pass phrase is wrong, so the error must be about authentication
  // and not about an unknown user.
  ToolResult wrong = agent_->Tool("snmpget", {"-v3", "-l", "authNoPriv", "-u", SnmpdAgent::kMd5DesUser, "-a", "MD5",
                                              "-A", "not-the-pass-phrase", agent_->ipv4_peer(), SnmpdAgent::kSysNameOid});
  EXPECT_NE(wrong.exitCode, 0);
  EXPECT_NE(wrong.output.find("Authentication failure"), std::string::npos) << wrong.output;
}

// Both agents live at the same time. Each serves its own folder's path at kInstanceOid, so a reply
// from the wrong agent would show as the other folder.
TEST(SnmpdAgentLifetime, TwoAgentsAnswerEachWithItsOwnToken) {
  SnmpdAgent::Options options;
  options.ipv6 = false;
  SnmpdAgent a(options), b(options);
  ASSERT_TRUE(a.running()) << a.error();
  ASSERT_TRUE(b.running()) << b.error();
  EXPECT_NE(a.port(), b.port());
  EXPECT_EQ(a.GetValues({SnmpdAgent::kInstanceOid}), std::vector<std::string>{a.folder().string()});
  EXPECT_EQ(b.GetValues({SnmpdAgent::kInstanceOid}), std::vector<std::string>{b.folder().string()});
}

TEST(SnmpdAgentLifetime, DestructorStopsTheAgentAndRemovesItsFolder) {
  // These outlive the inner block, so that the checks after it can look for what the destroyed
  // agent left behind.
  std::filesystem::path folder;
  std::string peer;
  pid_t pid = 0;
  SnmpdAgent::Options options;
  options.ipv6 = false;
  options.extraConfig = {"sysContact kp-extra-line"};
  {
    SnmpdAgent agent(options);
    ASSERT_TRUE(agent.running()) << agent.error();
    EXPECT_FALSE(agent.has_ipv6());
    EXPECT_EQ(agent.GetValues({"1.3.6.1.2.1.1.4.0"}), std::vector<std::string>{"kp-extra-line"});
    folder = agent.folder();
    peer = agent.ipv4_peer();
    // The pid has to be read while the agent lives, since its folder is gone after the block.
    std::ifstream pidFile(folder / "snmpd.pid");
    pidFile >> pid;
    // A failed read leaves 0, and kill(0, 0) would address the test's own process group and
    // succeed, so the test stops here.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "persist"));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  // Signal 0 delivers nothing and only tests whether the process exists. A process that ended but
  // was not yet waited for still counts as existing.
  EXPECT_NE(kill(pid, 0), 0);
  // Nothing answers on its port any more.
  SnmpdAgent other(options);
  ASSERT_TRUE(other.running()) << other.error();
  // The second agent only lends its tool runner here. No retries and a 0.3 second time-out keep
  // the expected silence short.
  ToolResult gone = other.Tool("snmpget", {"-v2c", "-c", SnmpdAgent::kReadCommunity, "-t", "0.3", "-r", "0", peer,
                                           SnmpdAgent::kSysNameOid});
  // The new agent may have been given the port just freed, and then it would answer itself, so the
  // check applies only when the peers differ.
  if (other.ipv4_peer() != peer) {
    EXPECT_NE(gone.exitCode, 0) << gone.output;
  }
}

}  // namespace
