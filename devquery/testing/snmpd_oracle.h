// The reference agent: a private Net-SNMP agent (snmpd) on a free loopback UDP port,
// and a runner for Net-SNMP's command-line tools (snmpget, snmpwalk, snmpset)
// to check answers against it. The agent and the tools are the ones on PATH
// (Debian puts snmpd in /usr/sbin).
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

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "compat/testing/peers.h"

extern char** environ;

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

  explicit SnmpdAgent(Options options) : options_(std::move(options)) {
    char pattern[] = "/tmp/kp-snmpd-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      error_ = "mkdtemp failed";
      return;
    }
    folder_ = pattern;
    std::error_code ec;
    std::filesystem::create_directories(folder_ / "persist", ec);
    std::filesystem::create_directories(folder_ / "client", ec);
    // A few tries: the free port picked may be taken before snmpd binds it.
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
      if (!PickPort()) {
        error_ = "no free loopback UDP port";
        return;
      }
      WriteConfig();
      if (!Spawn()) return;
      if (WaitUntilAnswering()) return;
      Stop();
    }
    if (error_.empty()) error_ = "snmpd did not answer; log:\n" + Log();
  }

  ~SnmpdAgent() {
    Stop();
    if (!folder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(folder_, ec);
    }
  }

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
  ToolResult Tool(const std::string& tool, const std::vector<std::string>& args, int limitMs = 10000) const {
    std::vector<std::string> argv = {kp_testing::FindProgram(tool), "-m", "", "-On", "-t", "1", "-r", "1"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, limitMs);
  }

  // v2c GET with the read community on the IPv4 address: one value per
  // OID ("7", "READY"; strings without the tool's quotes), empty when the
  // tool failed.
  std::vector<std::string> GetValues(const std::vector<std::string>& oids) const {
    std::vector<std::string> args = {"-v2c", "-c", kReadCommunity, "-Oqv", ipv4_peer()};
    args.insert(args.end(), oids.begin(), oids.end());
    std::vector<std::string> lines = Lines(Tool("snmpget", args));
    for (auto& l : lines) l = Unquote(l);
    return lines;
  }
  // Lines "OID value" of a v2c walk under `root`, the OID without a leading
  // dot and strings without quotes ("1.3.6.1.2.1.43.5.1.1.1.1 7").
  std::vector<std::string> Walk(const std::string& root) const {
    std::vector<std::string> lines = Lines(Tool("snmpwalk", {"-v2c", "-c", kReadCommunity, "-Oq", ipv4_peer(), root}));
    for (auto& l : lines) {
      size_t space = l.find(' ');
      if (space == std::string::npos) continue;
      l = l.substr(l[0] == '.' ? 1 : 0, space - (l[0] == '.' ? 1 : 0)) + " " + Unquote(l.substr(space + 1));
    }
    return lines;
  }

  // `text` without one pair of surrounding double quotes.
  static std::string Unquote(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
  }

 private:
  static std::vector<std::string> Lines(const ToolResult& r) {
    std::vector<std::string> lines;
    if (r.exitCode != 0) return lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }

  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // UDP ports in use on the host, from the kernel's socket tables (this
  // header does not use the socket API: it lives beside the stand-in's).
  static std::set<uint16_t> UdpPortsInUse() {
    std::set<uint16_t> used;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
      std::ifstream in(table);
      std::string line;
      std::getline(in, line);  // header
      while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;  // "0100007F:1F90"
        size_t colon = local.rfind(':');
        if (colon != std::string::npos) used.insert(static_cast<uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16)));
      }
    }
    return used;
  }

  // True when the host has the IPv6 loopback address.
  static bool HostHasIpv6Loopback() {
    std::ifstream in("/proc/net/if_inet6");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("00000000000000000000000000000001", 0) == 0) return true;
    return false;
  }

  // A random port that no UDP socket of the host uses; snmpd's bind is the
  // final check (a lost race makes it exit, and the next attempt picks
  // again).
  bool PickPort() {
    ipv6_ = options_.ipv6 && HostHasIpv6Loopback();
    const std::set<uint16_t> used = UdpPortsInUse();
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> range(20000, 59999);
    for (int i = 0; i < 100; ++i) {
      auto p = static_cast<uint16_t>(range(random));
      if (used.count(p)) continue;
      port_ = p;
      return true;
    }
    return false;
  }

  void WriteConfig() const {
    std::ofstream c(folder_ / "snmpd.conf", std::ios::trunc);
    const std::string p = std::to_string(port_);
    c << "agentAddress udp:127.0.0.1:" << p;
    if (ipv6_) c << ",udp6:[::1]:" << p;
    c << "\n";
    c << "rocommunity " << kReadCommunity << " 127.0.0.1\n";
    c << "rwcommunity " << kWriteCommunity << " 127.0.0.1\n";
    if (ipv6_) {
      c << "rocommunity6 " << kReadCommunity << " ::1\n";
      c << "rwcommunity6 " << kWriteCommunity << " ::1\n";
    }
    c << "createUser " << kNoAuthUser << "\n";
    c << "createUser " << kMd5DesUser << " MD5 \"" << kMd5AuthPass << "\" DES \"" << kDesPrivPass << "\"\n";
    c << "createUser " << kShaAesUser << " SHA \"" << kShaAuthPass << "\" AES \"" << kAesPrivPass << "\"\n";
    c << "rouser " << kNoAuthUser << " noauth\n";
    c << "rwuser " << kMd5DesUser << " priv\n";
    c << "rwuser " << kShaAesUser << " priv\n";
    c << "sysDescr " << kSysDescr << "\n";
    c << "sysName " << kSysName << "\n";
    c << "sysLocation " << kSysLocation << "\n";
    for (const auto& o : kObjects)
      c << "override " << (std::string(o.oid) == kWritableOid ? "-rw " : "") << o.oid << ' ' << o.type << ' '
        << o.value << "\n";
    c << "override " << kInstanceOid << " octet_str \"" << folder_.string() << "\"\n";
    for (const auto& line : options_.extraConfig) c << line << "\n";
  }

  // Environment for snmpd and the tools: the system's, with the persistent
  // and client configuration folders pointed into the fixture's folder.
  std::vector<std::string> Environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string v(*e);
      if (v.rfind("SNMP", 0) == 0 || v.rfind("MIBS=", 0) == 0 || v.rfind("MIBDIRS=", 0) == 0 ||
          v.rfind("HOME=", 0) == 0)
        continue;
      env.push_back(v);
    }
    env.push_back("SNMP_PERSISTENT_DIR=" + (folder_ / "persist").string());
    env.push_back("SNMPCONFPATH=" + (folder_ / "client").string());
    env.push_back("HOME=" + folder_.string());
    return env;
  }

  // The null-terminated pointer array of `strings` for exec; valid while
  // `strings` lives.
  static std::vector<char*> ExecVector(const std::vector<std::string>& strings) {
    std::vector<char*> v;
    for (const auto& s : strings) v.push_back(const_cast<char*>(s.c_str()));
    v.push_back(nullptr);
    return v;
  }

  // posix_spawn of argv with stdout/stderr into `outFd`; the child's pid or
  // -1.
  pid_t SpawnProcess(const std::vector<std::string>& argv, int outFd) const {
    const std::vector<std::string> env = Environment();
    std::vector<char*> a = ExecVector(argv), e = ExecVector(env);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, outFd, 1);
    posix_spawn_file_actions_adddup2(&fa, outFd, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
  }

  // Starts the agent with its output in the folder. Unlike the tools it is
  // tied to this thread's life (PR_SET_PDEATHSIG), so that a test process
  // that dies leaves no agent behind.
  pid_t SpawnAgent(const std::vector<std::string>& argv) const {
    const std::vector<std::string> env = Environment();
    std::vector<char*> a = ExecVector(argv), e = ExecVector(env);
    const std::string out = (folder_ / "snmpd.out").string();
    int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (outFd < 0 || nullFd < 0) {
      if (outFd >= 0) close(outFd);
      if (nullFd >= 0) close(nullFd);
      return -1;
    }
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {  // only async-signal-safe calls until execve
      if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(126);
      dup2(nullFd, 0);
      dup2(outFd, 1);
      dup2(outFd, 2);
      execve(a[0], a.data(), e.data());
      _exit(127);
    }
    close(outFd);
    close(nullFd);
    return pid;
  }

  ToolResult Run(const std::vector<std::string>& argv, int limitMs) const {
    ToolResult r;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return r;
    pid_t pid = SpawnProcess(argv, fds[1]);
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      r.output = "cannot run " + argv[0];
      return r;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    bool killed = false;
    char buf[4096];
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        kill(pid, SIGKILL);
        killed = true;
        break;
      }
      pollfd p{fds[0], POLLIN, 0};
      int n = poll(&p, 1, static_cast<int>(left.count()));
      if (n < 0) break;
      if (n == 0) continue;
      ssize_t got = read(fds[0], buf, sizeof buf);
      if (got <= 0) break;
      r.output.append(buf, static_cast<size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!killed && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    return r;
  }

  bool Spawn() {
    std::error_code ec;
    std::filesystem::remove(folder_ / "snmpd.log", ec);
    const std::string agent = kp_testing::FindProgram("snmpd");
    if (agent.empty()) {
      error_ = "snmpd is not on PATH";
      return false;
    }
    const std::vector<std::string> argv = {agent,
                                           "-f",
                                           "-C",
                                           "-c",
                                           (folder_ / "snmpd.conf").string(),
                                           "-m",
                                           "",
                                           "-Lf",
                                           (folder_ / "snmpd.log").string(),
                                           "-p",
                                           (folder_ / "snmpd.pid").string()};
    pid_ = SpawnAgent(argv);
    if (pid_ < 0) {
      pid_ = 0;
      error_ = "cannot start " + agent;
      return false;
    }
    return true;
  }

  // Polls with snmpget until the agent answers, it exits, or ~10 s pass.
  bool WaitUntilAnswering() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return false;
      }
      ToolResult r = Run({kp_testing::FindProgram("snmpget"), "-m", "", "-On", "-t", "0.3", "-r", "0", "-v2c", "-c",
                          kReadCommunity, "-Oqv", ipv4_peer(), kInstanceOid},
                         3000);
      if (r.exitCode == 0 && Unquote(r.output.substr(0, r.output.find('\n'))) == folder_.string()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {  // up to 5 s
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = 0;
  }

  Options options_;
  std::filesystem::path folder_;
  std::string error_;
  pid_t pid_ = 0;
  uint16_t port_ = 0;
  bool ipv6_ = false;
};

}  // namespace devquery_testing
