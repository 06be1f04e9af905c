// The reference agent: a private Net-SNMP agent (snmpd) on a free loopback
// UDP port, and a runner for Net-SNMP's command-line tools (snmpget,
// snmpwalk, snmpset) to check answers against it. The agent and the tools
// are the ones on PATH (Debian puts snmpd in /usr/sbin).
//
// The agent listens on 127.0.0.1 and, when the host has IPv6 loopback, on
// [::1], both on the same port. It reads only the configuration the fixture
// writes into its own temporary folder (-C), keeps its persistent state
// (engine boots, the localized v3 users) in a folder below it, and logs to a
// file there. It never binds or talks to a non-loopback address.
//
// What the agent serves:
//   v1/v2c communities kReadCommunity (read-only) and kWriteCommunity
//   (read-write); v3 users kNoAuthUser (noAuthNoPriv), kMd5DesUser
//   (MD5 + DES) and kShaAesUser (SHA + AES);
//   sysDescr.0 = kSysDescr, sysName.0 = kSysName, sysLocation.0 = kSysLocation;
//   the objects of kObjects (read-only, except kWritableOid which a SET with
//   the write community changes); Options::extraConfig lines are appended.
//
// Start-up waits (bounded) until the agent answers a v2c GET; running() tells
// whether it did, error() why not. The destructor stops the agent with
// SIGTERM (then SIGKILL after a bounded wait) and removes the folder. The
// agent also gets SIGTERM when the thread that made the fixture ends, so
// make it on a thread that outlives it (a test's or the main thread).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace devquery_testing {

// One object the agent serves beside the system group.
struct SnmpdObject {
  const char* oid;    // dotted decimal, no leading dot
  const char* type;   // snmpd `override` type: "integer", "octet_str", ...
  const char* value;  // as snmpd.conf writes it
};

// What a command-line tool printed and how it ended.
struct ToolResult {
  int exitCode = -1;   // -1: could not run or killed after the time bound
  std::string output;  // stdout and stderr together
};

class SnmpdAgent {
 public:
  static constexpr const char* kReadCommunity = "public";
  static constexpr const char* kWriteCommunity = "private";

  static constexpr const char* kNoAuthUser = "kpnoauth";
  static constexpr const char* kMd5DesUser = "kpmd5des";
  static constexpr const char* kMd5AuthPass = "md5-auth-pass";
  static constexpr const char* kDesPrivPass = "des-priv-pass";
  static constexpr const char* kShaAesUser = "kpshaaes";
  static constexpr const char* kShaAuthPass = "sha-auth-pass";
  static constexpr const char* kAesPrivPass = "aes-priv-pass";

  static constexpr const char* kSysDescr = "KP loopback test agent";
  static constexpr const char* kSysName = "kp-test-agent";
  static constexpr const char* kSysLocation = "loopback";
  static constexpr const char* kSysDescrOid = "1.3.6.1.2.1.1.1.0";
  static constexpr const char* kSysNameOid = "1.3.6.1.2.1.1.5.0";
  static constexpr const char* kSysLocationOid = "1.3.6.1.2.1.1.6.0";
  // This agent's own token (its folder's path): start-up checks that the
  // agent answering on the port is this one and not another test's.
  static constexpr const char* kInstanceOid = "1.3.6.1.3.99.1.0";

  // A small printer-like subtree that Net-SNMP itself does not implement, so
  // its content is exactly this list (in lexical order). A walk of
  // kColumnOne yields one row; kColumnTen ("...1.1.10") is not under it.
  static constexpr const char* kColumnOne = "1.3.6.1.2.1.43.5.1.1.1";
  static constexpr const char* kColumnTen = "1.3.6.1.2.1.43.5.1.1.10";
  static constexpr const char* kWritableOid = "1.3.6.1.2.1.43.5.1.1.3.1";
  static constexpr const char* kStatusTextOid = "1.3.6.1.2.1.43.16.5.1.2.1.1";
  static constexpr SnmpdObject kObjects[] = {
      {"1.3.6.1.2.1.43.5.1.1.1.1", "integer", "7"},
      {"1.3.6.1.2.1.43.5.1.1.2.1", "integer", "8"},
      {"1.3.6.1.2.1.43.5.1.1.3.1", "integer", "0"},
      {"1.3.6.1.2.1.43.5.1.1.10.1", "integer", "9"},
      {"1.3.6.1.2.1.43.10.2.1.4.1.1", "integer", "12345"},
      {"1.3.6.1.2.1.43.16.5.1.2.1.1", "octet_str", "\"READY\""},
  };

  struct Options {
    bool ipv6 = true;                      // also listen on [::1] when the host has it
    std::vector<std::string> extraConfig;  // further snmpd.conf lines
  };

  SnmpdAgent() : SnmpdAgent(Options{}) {}
  explicit SnmpdAgent(Options options);
  ~SnmpdAgent();

  SnmpdAgent(const SnmpdAgent&) = delete;
  SnmpdAgent& operator=(const SnmpdAgent&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  uint16_t port() const { return port_; }
  bool has_ipv6() const { return ipv6_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Peer texts for the command-line tools.
  std::string ipv4_peer() const { return "udp:127.0.0.1:" + std::to_string(port_); }
  std::string ipv6_peer() const { return "udp6:[::1]:" + std::to_string(port_); }

  // The agent's log so far (for failure messages).
  std::string Log() const { return ReadFile(folder_ / "snmpd.log"); }

  // Runs the Net-SNMP tool `tool` ("snmpget", "snmpwalk", "snmpset", ...)
  // with `args` (no shell), numeric OIDs, no MIBs and no user or system
  // client configuration. Bounded to `limitMs` overall.
  ToolResult Tool(const std::string& tool, const std::vector<std::string>& args, int limitMs = 10000) const;

  // v2c GET with the read community on the IPv4 address: one value per
  // OID ("7", "READY"; strings without the tool's quotes), empty when the
  // tool failed.
  std::vector<std::string> GetValues(const std::vector<std::string>& oids) const;
  // Lines "OID value" of a v2c walk under `root`, the OID without a leading
  // dot and strings without quotes ("1.3.6.1.2.1.43.5.1.1.1.1 7").
  std::vector<std::string> Walk(const std::string& root) const;

  // `text` without one pair of surrounding double quotes.
  static std::string Unquote(const std::string& text);

 private:
  static std::vector<std::string> Lines(const ToolResult& r);
  static std::string ReadFile(const std::filesystem::path& p);

  // UDP ports in use on the host, from the kernel's socket tables (this
  // code does not use the socket API: it lives beside the stand-in's).
  static std::set<uint16_t> UdpPortsInUse();

  // True when the host has the IPv6 loopback address.
  static bool HostHasIpv6Loopback();

  // A random port that no UDP socket of the host uses; snmpd's bind is the
  // final check (a lost race makes it exit, and the next attempt picks
  // again).
  bool PickPort();

  void WriteConfig() const;

  // Environment for snmpd and the tools: the system's, with the persistent
  // and client configuration folders pointed into the fixture's folder.
  std::vector<std::string> Environment() const;

  // The null-terminated pointer array of `strings` for exec; valid while
  // `strings` lives.
  static std::vector<char*> ExecVector(const std::vector<std::string>& strings);

  // posix_spawn of argv with stdout/stderr into `outFd`; the child's pid or
  // -1.
  pid_t SpawnProcess(const std::vector<std::string>& argv, int outFd) const;

  // Starts the agent with its output in the folder. Unlike the tools it is
  // tied to this thread's life (PR_SET_PDEATHSIG), so that a test process
  // that dies leaves no agent behind.
  pid_t SpawnAgent(const std::vector<std::string>& argv) const;

  ToolResult Run(const std::vector<std::string>& argv, int limitMs) const;
  bool Spawn();

  // Polls with snmpget until the agent answers, it exits, or ~10 s pass.
  bool WaitUntilAnswering();
  void Stop();

  Options options_;
  std::filesystem::path folder_;
  std::string error_;
  pid_t pid_ = 0;
  uint16_t port_ = 0;
  bool ipv6_ = false;
};

}  // namespace devquery_testing
