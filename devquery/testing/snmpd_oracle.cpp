// The reference agent's start, stop and configuration, and the runner of
// the command-line tools (see snmpd_oracle.h).
#include "devquery/testing/snmpd_oracle.h"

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

// Ends either with an agent that has answered or with a reason in error_; each early return on
// failure sets one, directly or in Spawn.
SnmpdAgent::SnmpdAgent(Options options) : options_(std::move(options)) {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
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
    // The port is part of the configuration, so the file is written again for each try, before the
    // agent reads it.
    WriteConfig();
    if (!Spawn()) return;
    if (WaitUntilAnswering()) return;
    // Stop also sets pid_ back to 0, without which the loop condition would end the tries.
    Stop();
  }
  if (error_.empty()) error_ = "snmpd did not answer; log:\n" + Log();
}

SnmpdAgent::~SnmpdAgent() {
  // The agent goes first because it keeps its log and state in the folder. folder_ is empty when
  // mkdtemp failed, and the error_code form of remove_all reports trouble without throwing from
  // the destructor.
  Stop();
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

ToolResult SnmpdAgent::Tool(const std::string& tool, const std::vector<std::string>& args, int limitMs) const {
  // -On prints OIDs as numbers with a leading dot, the form Walk takes apart.
  std::vector<std::string> argv = {kp_testing::FindProgram(tool), "-m", "", "-On", "-t", "1", "-r", "1"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, limitMs);
}

std::vector<std::string> SnmpdAgent::GetValues(const std::vector<std::string>& oids) const {
  // -Oqv prints the bare values, one line for each OID, in the order asked. When the tool fails
  // the result is empty, so callers should check the size before indexing.
  std::vector<std::string> args = {"-v2c", "-c", kReadCommunity, "-Oqv", ipv4_peer()};
  args.insert(args.end(), oids.begin(), oids.end());
  std::vector<std::string> lines = Lines(Tool("snmpget", args));
  for (auto& l : lines) l = Unquote(l);
  return lines;
}

std::vector<std::string> SnmpdAgent::Walk(const std::string& root) const {
  std::vector<std::string> lines = Lines(Tool("snmpwalk", {"-v2c", "-c", kReadCommunity, "-Oq", ipv4_peer(), root}));
  for (auto& l : lines) {
    size_t space = l.find(' ');
    if (space == std::string::npos) continue;
    // Drops the leading dot and the quotes: .1.3.6.1.2.1.1.5.0 "host" becomes 1.3.6.1.2.1.1.5.0
    // host. A line without a space is left as it came.
    l = l.substr(l[0] == '.' ? 1 : 0, space - (l[0] == '.' ? 1 : 0)) + " " + Unquote(l.substr(space + 1));
  }
  return lines;
}

std::string SnmpdAgent::Unquote(const std::string& text) {
  // The size test keeps a lone quote character from counting as both the opening and the closing
  // one.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

std::vector<std::string> SnmpdAgent::Lines(const ToolResult& r) {
  std::vector<std::string> lines;
  // The output mixes standard output and standard error, so after a failure it may hold error
  // text; it is dropped whole and not read as values.
  if (r.exitCode != 0) return lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string SnmpdAgent::ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened reads as an empty text.
  s << in.rdbuf();
  return s.str();
}

std::set<uint16_t> SnmpdAgent::UdpPortsInUse() {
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
      // The port is the hexadecimal part after the colon: 1F90 in the example is 8080.
      if (colon != std::string::npos) used.insert(static_cast<uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16)));
    }
  }
  return used;
}

// The table starts each line with the address as 32 hexadecimal digits without colons, so ::1 is
// 31 zeros and a one. If the table cannot be opened, the answer is false.
bool SnmpdAgent::HostHasIpv6Loopback() {
  std::ifstream in("/proc/net/if_inet6");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("00000000000000000000000000000001", 0) == 0) return true;
  return false;
}

bool SnmpdAgent::PickPort() {
  // Settled before WriteConfig runs, which adds the IPv6 address and communities only when this is
  // true.
  ipv6_ = options_.ipv6 && HostHasIpv6Loopback();
  const std::set<uint16_t> used = UdpPortsInUse();
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> range(20000, 59999);
  for (int i = 0; i < 100; ++i) {
    auto p = static_cast<uint16_t>(range(random));
    // A port in use by any UDP socket, IPv4 or IPv6, is passed over, since the agent may listen on
    // the same number in both families.
    if (used.count(p)) continue;
    port_ = p;
    return true;
  }
  return false;
}

void SnmpdAgent::WriteConfig() const {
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
  // Fixed objects are served through override lines; just the one equal to kWritableOid is marked
  // -rw and accepts a SET.
  for (const auto& o : kObjects)
    c << "override " << (std::string(o.oid) == kWritableOid ? "-rw " : "") << o.oid << ' ' << o.type << ' '
      << o.value << "\n";
  // The folder name is unique to this instance. Serving it lets WaitUntilAnswering tell this agent
  // from another one that took the same port.
  c << "override " << kInstanceOid << " octet_str \"" << folder_.string() << "\"\n";
  for (const auto& line : options_.extraConfig) c << line << "\n";
}

// Variables that could lead Net-SNMP to the user's own settings are left out, then three are set
// to the private folder. Dropping the inherited ones first keeps each of the three names from
// appearing twice.
std::vector<std::string> SnmpdAgent::Environment() const {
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

// The pointers borrow from strings, which must outlive the exec or spawn call. The closing null is
// the end mark those calls need.
std::vector<char*> SnmpdAgent::ExecVector(const std::vector<std::string>& strings) {
  std::vector<char*> v;
  for (const auto& s : strings) v.push_back(const_cast<char*>(s.c_str()));
  v.push_back(nullptr);
  return v;
}

pid_t SnmpdAgent::SpawnProcess(const std::vector<std::string>& argv, int outFd) const {
  const std::vector<std::string> env = Environment();
  std::vector<char*> a = ExecVector(argv), e = ExecVector(env);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 do not inherit close-on-exec, so the child keeps 1 and 2 while the
  // pipe's own descriptors close when the tool starts.
  posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  posix_spawn_file_actions_adddup2(&fa, outFd, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Forks by hand because the parent-death signal has to be set inside the child. The signal is tied
// to the thread that forks, so that thread must live as long as the agent is needed.
pid_t SnmpdAgent::SpawnAgent(const std::vector<std::string>& argv) const {
  // Everything that allocates memory is prepared before the fork, as the child may not do so.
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
    // If the parent dies before prctl takes effect, no signal will come; the changed parent id
    // reveals that case and the child leaves.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(126);
    dup2(nullFd, 0);
    dup2(outFd, 1);
    dup2(outFd, 2);
    execve(a[0], a.data(), e.data());
    // Reached only when execve fails. The parent has its pid by then and learns of the failure in
    // WaitUntilAnswering, when waitpid finds the child ended.
    _exit(127);
  }
  close(outFd);
  close(nullFd);
  return pid;
}

ToolResult SnmpdAgent::Run(const std::vector<std::string>& argv, int limitMs) const {
  ToolResult r;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return r;
  pid_t pid = SpawnProcess(argv, fds[1]);
  // The parent must give up its write end, or read would not report end of file after the tool
  // exits.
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
    // A time-out returns to the top of the loop, where the deadline check kills the child.
    if (n == 0) continue;
    ssize_t got = read(fds[0], buf, sizeof buf);
    if (got <= 0) break;
    r.output.append(buf, static_cast<size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Only a normal exit sets exitCode; a tool that was killed or died from a signal leaves the
  // initial value of ToolResult.
  if (!killed && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

bool SnmpdAgent::Spawn() {
  std::error_code ec;
  // Clears the log of an earlier try, so the file tells only about this one.
  std::filesystem::remove(folder_ / "snmpd.log", ec);
  const std::string agent = kp_testing::FindProgram("snmpd");
  if (agent.empty()) {
    error_ = "snmpd is not on PATH";
    return false;
  }
  // With -f the agent stays in the foreground, so pid_ is the agent itself and kill and waitpid
  // reach it. -C keeps the default configuration files out, leaving the one named by -c.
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
    // SpawnAgent's -1 becomes 0, the value that stands for no agent in Stop and in the
    // constructor's loop.
    pid_ = 0;
    error_ = "cannot start " + agent;
    return false;
  }
  return true;
}

bool SnmpdAgent::WaitUntilAnswering() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // An agent that has already ended, for example because its port was taken, is reaped here.
    // Clearing pid_ keeps Stop from signalling a process id the system may have given to another
    // process.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      return false;
    }
    ToolResult r = Run({kp_testing::FindProgram("snmpget"), "-m", "", "-On", "-t", "0.3", "-r", "0", "-v2c", "-c",
                        kReadCommunity, "-Oqv", ipv4_peer(), kInstanceOid},
                       3000);
    // An exit code of 0 is not enough: the first output line, without its quotes, must equal this
    // instance's folder.
    if (r.exitCode == 0 && Unquote(r.output.substr(0, r.output.find('\n'))) == folder_.string()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void SnmpdAgent::Stop() {
  // Makes a repeated call do nothing, as when the destructor follows a failed try in the
  // constructor.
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
  // SIGKILL cannot be caught or ignored, so the blocking waitpid after it comes to an end and
  // reaps the agent.
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = 0;
}

}  // namespace devquery_testing
