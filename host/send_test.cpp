// The host program's send command: a file through the loaded monitor to a
// loopback device, and to a file port; its arguments, what it says of a job
// that failed, and its progress.
#include "host/send.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "host/standin/device_sim.h"

namespace kphost {
namespace {

using namespace std::chrono_literals;

// Calls RunSend directly, without a System in the options, so each run builds its own over the
// same root folder.
TEST(SendCommandTest, SendsAFileToADeviceAndToAFilePort) {
  compat::testing::TestSystem scratch;  // only for its folder
  const auto root = scratch.Host(u"C:\\kphost-root");
  const auto file = scratch.Host(u"C:\\job.prn");
  // The text is 53 bytes long, the count that the success message is checked for below: 36 up to
  // the first line end and 17 after it.
  compat::testing::WriteHostFile(file, "\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;3;0\r\n");
  DeviceSimulator device;
  std::string error;
  ASSERT_TRUE(device.Start(&error)) << error;

  SendOptions options;
  options.root = root;
  options.monitor = KP_JOBMON_PATH;
  options.port = "IP_127.0.0.1";
  options.device = "127.0.0.1:" + std::to_string(device.port());
  options.file = file;
  std::ostringstream out, err;
  ASSERT_EQ(RunSend(options, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("sent 53 bytes to IP_127.0.0.1"), std::string::npos) << out.str();
  // RunSend may return before the simulator has seen the connection end, so the received bytes are
  // compared only once the session is closed.
  ASSERT_TRUE(device.WaitForClosedSessions(1, 5s));
  EXPECT_EQ(device.Received(), compat::testing::ReadHostFile(file));

  SendOptions toFile = options;
  // RunSend picks the device port whenever `device` is set, so it has to be cleared for the file
  // port to be used.
  toFile.device.clear();
  toFile.port = "FILE1:";
  toFile.toFile = scratch.Host(u"C:\\out\\file1.prn");
  ASSERT_EQ(RunSend(toFile, out, err), 0) << err.str();
  EXPECT_EQ(compat::testing::ReadHostFile(toFile.toFile), compat::testing::ReadHostFile(file));

  // An unreadable print file is an exit status of 1, a failed job, not 2 for a bad argument.
  toFile.file = scratch.Host(u"C:\\missing.prn");
  EXPECT_EQ(RunSend(toFile, out, err), 1);
}

// The lines of `text`.
std::vector<std::string> Lines(const std::string& text) {
  // Line ends are dropped and an unfinished last line still counts: "a\nb" and "a\nb\n" both give
  // two lines, and empty text gives none.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Test data in which lost or shifted pieces show. The product runs through all 256 byte values,
// and the shifted term adds one for each 2048 bytes, so neighbouring blocks differ: byte 0 is 0
// and byte 2048 is 1. The whole repeats only after 512 KiB.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 167 + (i >> 11)) & 0xFF);
  return s;
}

// Runs the command through its argument reader in this process, with the monitor library given and
// progress set for a stream that is no terminal.
class SendCommandArgsTest : public ::testing::Test {
 protected:
  void SetUp() override { compat::testing::WriteHostFile(file_, "job"); }
  int Run(std::vector<std::string> args) {
    // Clears what an earlier run wrote, so that the checks see the output of one call only. A test
    // may therefore call Run repeatedly.
    out_.str("");
    err_.str("");
    return SendCommand(args, KP_JOBMON_PATH, out_, err_, false);
  }

  // Must stay the first member: the two paths below are made from it, and members are initialised
  // in the order of their declaration.
  compat::testing::TestSystem scratch_;
  const std::filesystem::path root_ = scratch_.Host(u"C:\\root");
  const std::filesystem::path file_ = scratch_.Host(u"C:\\job.prn");
  std::ostringstream out_, err_;
};

// Each case spoils one thing in an otherwise usable command line. The job file also serves as the
// --to target, which does no harm because every case ends before anything is sent.
TEST_F(SendCommandArgsTest, EveryBadArgumentGivesOneLineAndExitTwo) {
  const std::string r = root_.string(), f = file_.string();
  struct Case {
    std::vector<std::string> args;
    const char* says;  // a part of the line
  } cases[] = {
      {{"--root", r, "--port", "IP", "--device", "127.0.0.1:abc", f}, "127.0.0.1:abc"},
      {{"--root", r, "--port", "IP", "--device", "127.0.0.1:0", f}, "bad port"},
      {{"--root", r, "--port", "IP", "--device", "127.0.0.1:65536", f}, "bad port"},
      {{"--root", r, "--port", "IP", "--device", "127.0.0.1:99999999999999999999", f}, "bad port"},
      {{"--root", r, "--port", "IP", "--device", "127.0.0.1:-1", f}, "bad port"},
      {{"--root", r, "--port", "IP", "--device", "127.0.0.1:", f}, "bad port"},
      {{"--root", r, "--port", "IP", "--device", ":9100", f}, "no host"},
      {{"--root", r, "--port", "IP", "--device", "127.0.0.1:9100", "--to", f, f}, "either --device or --to"},
      {{"--root", r, "--port", "IP", f}, "either --device or --to"},
      {{"--port", "IP", "--to", f, f}, "--root"},
      {{"--root", r, "--to", f, f}, "--port"},
      {{"--root", r, "--port", "IP", "--to", f}, "no file"},
      {{"--root", r, "--port", "IP", "--to", f, f, f}, "more than one file"},
      {{"--root", r, "--port", "IP", "--to", f, "--colour", f}, "--colour"},
      {{"--root", r, "--port", "IP", "--to", f, f, "--timeout"}, "--timeout needs a value"},
      {{"--root", r, "--port", "IP", "--to", f, "--timeout", "soon", f}, "--timeout soon"},
      {{"--root", r, "--port", "IP", "--to", f, "--timeout", "0", f}, "--timeout 0"},
      {{"--root", r, "--port", "IP", "--to", f, "--timeout", "-5", f}, "--timeout -5"},
      {{"--root", r, "--port", "IP", "--to", f, "--timeout", "99999999", f}, "--timeout 99999999"},
      {{"--root", r, "--port", "", "--to", f, f}, "--port is empty"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    // Puts the arguments into each failure message, since all the cases share the same checks.
    SCOPED_TRACE(joined);
    EXPECT_EQ(Run(c.args), 2);
    const auto lines = Lines(err_.str());
    // An ASSERT, because the checks below read lines[0].
    ASSERT_EQ(lines.size(), 1u) << err_.str();
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(lines[0].rfind("kphost: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_EQ(out_.str(), "");
  }
}

// Help is answered as soon as it is reached, before the checks for required options, so it needs
// no --root or --port.
TEST_F(SendCommandArgsTest, HelpOfItsOwn) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(out_.str().rfind("usage: kphost send", 0), 0u) << out_.str();
  for (const char* option : {"--device", "--to", "--timeout", "--progress"})
    EXPECT_NE(out_.str().find(option), std::string::npos) << option;
  EXPECT_EQ(err_.str(), "");
}

// Takes the path through the resolver with a name instead of a dotted address. The command asks
// for IPv4 only, so the port it connects to is the one on 127.0.0.1.
TEST_F(SendCommandArgsTest, HostNameOfTheDeviceResolves) {
  DeviceSimulator device;
  std::string error;
  ASSERT_TRUE(device.Start(&error)) << error;
  EXPECT_EQ(Run({"--root", root_.string(), "--port", "IP_localhost", "--device",
                 "localhost:" + std::to_string(device.port()), file_.string()}),
            0)
      << err_.str();
  ASSERT_TRUE(device.WaitForClosedSessions(1, 20s));
  EXPECT_EQ(device.Received(), "job");
}

TEST_F(SendCommandArgsTest, ToFileAppendsToWhatTheFileHolds) {
  const auto to = scratch_.Host(u"C:\\out.prn");
  compat::testing::WriteHostFile(to, "before|");
  const std::vector<std::string> args = {"--root", root_.string(), "--port", "FILE1:", "--to", to.string(),
                                         file_.string()};
  // Both runs use the same root and port name, so the second also shows that a port left by an
  // earlier run does not stop the command.
  ASSERT_EQ(Run(args), 0) << err_.str();
  ASSERT_EQ(Run(args), 0) << err_.str();
  EXPECT_EQ(compat::testing::ReadHostFile(to), "before|jobjob");
}

// A socket on loopback that takes connections into its backlog but never
// accepts them (listening), or refuses them (bound only).
struct DeafSocket {
  // Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. If
  // any step fails `port` stays 0, which the test checks for. The bound-only socket keeps its
  // number reserved, so no other program can start listening there and turn a refusal into a
  // connection.
  explicit DeafSocket(bool listening) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && (!listening || ::listen(fd, 1) == 0) &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port = ntohs(addr.sin_port);
  }
  ~DeafSocket() { ::close(fd); }
  int fd = -1;
  uint16_t port = 0;
};

// Covers three ways for a job to fail, each with its own reason text: no connection, a connection
// that stops taking bytes, and one that is cut in the middle.
TEST(SendFailureTest, FailedJobSaysHowManyBytesTheDeviceTookAndWhy) {
  constexpr size_t kJob = 8 << 20;  // more than the connection's buffers hold
  DeafSocket refusing(false), deaf(true);
  DeviceSimulator dropping;
  std::string error;
  ASSERT_TRUE(dropping.Start(&error)) << error;
  // The simulator ends the connection after this many bytes, far short of the 8 MiB job, so the
  // drop falls inside the job.
  dropping.DropAfter(300000);
  ASSERT_NE(refusing.port, 0);
  ASSERT_NE(deaf.port, 0);
  struct Case {
    const char* name;
    uint16_t port;
    const char* reason;
    // True only for the refused connection. The one never accepted is still completed by the
    // kernel, whose buffers take some bytes, so its count lies above 0 and below the job's size.
    bool nothingTaken;
  } cases[] = {
      {"refused", refusing.port, "connection refused", true},
      {"never accepted", deaf.port, "timed out (error 1460, ", false},
      {"dropped", dropping.port(), "connection reset", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh system for each case lets all of them use the same port name and start with an
    // untouched clock.
    compat::testing::TestSystem sys;
    sys->clock().SetVirtual();
    const auto file = sys.Host(u"C:\\job.prn");
    compat::testing::WriteHostFile(file, Pattern(kJob));
    SendOptions options;
    options.system = &*sys;
    options.monitor = KP_JOBMON_PATH;
    options.port = "IP_127.0.0.1";
    options.device = "127.0.0.1:" + std::to_string(c.port);
    options.file = file;
    options.timeoutMs = 5000;
    std::ostringstream out, err;
    // The job runs on a thread of its own because this one has to move the clock on. Each 10 ms of
    // real waiting advances it by 1000 ms, so the 5-second timeout passes in about five steps.
    auto run = std::async(std::launch::async, [&] { return RunSend(options, out, err); });
    // The device that takes nothing is waited for on the system's clock.
    while (run.wait_for(10ms) != std::future_status::ready) sys->clock().Advance(1000);
    EXPECT_EQ(run.get(), 1);
    const auto lines = Lines(err.str());
    // Retries must leave no lines of their own: a failed job says one thing, at the end.
    ASSERT_EQ(lines.size(), 1u) << err.str();
    const std::string& line = lines[0];
    EXPECT_EQ(line.rfind("kphost: the job stopped after ", 0), 0u) << line;
    EXPECT_NE(line.find(" of " + std::to_string(kJob) + " bytes: 127.0.0.1:" + std::to_string(c.port) + ": "),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    const size_t after = std::string("kphost: the job stopped after ").size();
    // stoull stops at the first character that is no digit, so only the count before " of " is
    // read.
    const uint64_t taken = std::stoull(line.substr(after));
    if (c.nothingTaken) {
      EXPECT_EQ(taken, 0u);
    } else {
      EXPECT_GT(taken, 0u);
      EXPECT_LT(taken, kJob);
    }
    EXPECT_EQ(out.str(), "");
  }
  ASSERT_TRUE(dropping.WaitForClosedSessions(1, 20s));
  // What the device received is compared here, not the count in the message: bytes can be accepted
  // into the connection's buffers and never reach the device, so the two may differ.
  EXPECT_EQ(dropping.Sessions()[0], Pattern(kJob).substr(0, 300000));
}

TEST(SendProgressTest, ShowsTheBytesSentOnOneLineOnATerminalElseALineEach) {
  // 3,158,073 bytes, deliberately no multiple of 1 MiB: the end of the job does not fall on a
  // progress step and has to be reported separately.
  constexpr size_t kJob = (3 << 20) + 12345;
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "not a terminal");
    compat::testing::TestSystem sys;
    const auto file = sys.Host(u"C:\\job.prn");
    compat::testing::WriteHostFile(file, Pattern(kJob));
    DeviceSimulator device;
    std::string error;
    ASSERT_TRUE(device.Start(&error)) << error;
    std::ostringstream out, err;
    ASSERT_EQ(SendCommand({"--root", sys.Host(u"C:\\root").string(), "--port", "IP_127.0.0.1", "--device",
                           "127.0.0.1:" + std::to_string(device.port()), "--progress", file.string()},
                          KP_JOBMON_PATH, out, err, terminal),
              0)
        << err.str();
    std::string shown = err.str();
    std::vector<std::string> reports;
    if (terminal) {
      // One line: each report rewrites it, and it ends once.
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
      EXPECT_EQ(shown.back(), '\n');
      // Takes off the one line end, so that the last report compares equal to the expected text
      // when the line is split at its carriage returns.
      shown.pop_back();
      std::istringstream in(shown);
      // Each report starts with a carriage return, so the first piece of the split is empty and is
      // left out.
      for (std::string r; std::getline(in, r, '\r');)
        if (!r.empty()) reports.push_back(r);
      EXPECT_EQ(shown.front(), '\r');
    } else {
      EXPECT_EQ(shown.find('\r'), std::string::npos);
      reports = Lines(shown);
    }
    ASSERT_GE(reports.size(), 4u) << shown;  // a report for each MiB at least, and the end
    uint64_t last = 0;
    for (const std::string& r : reports) {
      ASSERT_EQ(r.rfind("sent ", 0), 0u) << r;
      const uint64_t n = std::stoull(r.substr(5));
      // Counts must rise strictly, so a final report that repeats the one before it fails here.
      EXPECT_GT(n, last) << r;
      EXPECT_EQ(r, "sent " + std::to_string(n) + " of " + std::to_string(kJob) + " bytes");
      last = n;
    }
    EXPECT_EQ(last, kJob);
    ASSERT_TRUE(device.WaitForClosedSessions(1, 20s));
    // Compared as a truth value, so a mismatch does not print two strings of 3 MiB.
    EXPECT_TRUE(device.Received() == Pattern(kJob));
  }
}

// A device that takes the job as fast as it comes and floods the back
// channel with garbage meanwhile and after, until it has sent `flood` bytes
// or the connection ends.
class FloodingDevice {
 public:
  // A `flood` of 0 gives a quiet device that only reads. The thread starts last, once the port is
  // known and the members it uses are set. A failed setup leaves port() at 0.
  explicit FloodingDevice(uint64_t flood) : flood_(flood) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(listen_, 1) == 0 &&
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  // Shutting the listening socket down wakes an accept that no one connected to, so the join
  // cannot wait for ever. The socket is closed after the join, because the thread uses it until
  // then.
  ~FloodingDevice() {
    ::shutdown(listen_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listen_);
  }
  uint16_t port() const { return port_; }
  // Once the connection ended: what came, and what was sent back.
  uint64_t Received() { return Wait().received; }
  uint64_t ReceivedHash() { return Wait().hash; }
  uint64_t Flooded() { return Wait().flooded; }

 private:
  struct Result {
    uint64_t received = 0, hash = 14695981039346656037ull, flooded = 0;
  };
  // Joins the thread before reading, so the figures are final and need no lock. It blocks until
  // the connection ends, and later calls return the same result at once.
  Result Wait() {
    if (thread_.joinable()) thread_.join();
    return result_;
  }
  void Run() {
    // Serves a single connection. It is non-blocking, so a send into a full buffer returns instead
    // of holding up the reading of the job.
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    std::vector<char> garbage(1 << 16), buf(1 << 16);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 13 + 5);
    for (;;) {
      // Room to write is asked for only while some of the flood is left. Otherwise poll would
      // return at once for an idle writable connection, and the loop would spin.
      pollfd p{fd, static_cast<short>(POLLIN | (result_.flooded < flood_ ? POLLOUT : 0)), 0};
      if (::poll(&p, 1, -1) < 0) break;
      // Reading comes before flooding, so the device never slows the job down by its own sending.
      if (p.revents & POLLIN) {
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0) break;
        result_.received += static_cast<uint64_t>(n);
        // Hashes the bytes as they arrive, with the same start value and step as Hash, so the job
        // need not be stored to be compared.
        for (ssize_t i = 0; i < n; ++i) result_.hash = (result_.hash ^ static_cast<unsigned char>(buf[i])) * 1099511628211ull;
      } else if (p.revents & POLLOUT) {
        // The last piece is cut to what is left, so `flooded` never passes `flood_`.
        const size_t ask = static_cast<size_t>(std::min<uint64_t>(garbage.size(), flood_ - result_.flooded));
        // Without MSG_NOSIGNAL, a send after the other side has closed would raise SIGPIPE and end
        // the whole test program. A full buffer is no error here; the loop goes back to poll.
        const ssize_t n = ::send(fd, garbage.data(), ask, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN) break;
        if (n > 0) result_.flooded += static_cast<uint64_t>(n);
      } else if (p.revents & (POLLERR | POLLHUP)) {
        break;
      }
    }
    ::close(fd);
  }

  uint64_t flood_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  Result result_;
};

// Goes through the text as unsigned bytes. A signed char such as 0xA7 would be sign-extended
// before the XOR and give a hash different from the device's.
uint64_t Hash(const std::string& s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The peak resident memory (KiB) of the live process `pid` so far; 0 once
// it has ended.
long PeakKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // The line looks like "VmHWM:     5120 kB": the label is 6 characters long, and stol skips the
  // blanks and stops before the unit. An ended process has no such line, or no file at all, and
  // gives 0.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// kphost as a process of its own; its exit status and its peak resident
// memory in KiB. The peak is the process's own high-water mark, read while
// it runs (the counts that wait4 gives include the memory of this process,
// whose copy it starts as).
struct Child {
  // The raw status as waitpid gives it, to be read with WIFEXITED and WEXITSTATUS. The -1 stays
  // when the process could not be started, and WIFEXITED is false for it.
  int status = -1;
  long peakKib = 0;
};
Child RunKphost(const std::vector<std::string>& args, const std::filesystem::path& output) {
  std::vector<std::string> all = {KP_KPHOST_PATH};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers lead into the strings of `all`, which must not change or go away before the
  // spawn. The list ends with a null pointer, as posix_spawn requires.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order they were added: output is first sent to the file, and errors are
  // then made to follow it. The other order would leave errors on the test's own output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  Child child;
  if (posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    // This descriptor becomes readable when the process ends, so the poll below wakes at once then
    // and otherwise looks again after 5 ms.
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
      // The mark only rises: the last look before the end is the peak (but
      // for what the last moments might add).
      child.peakKib = std::max(child.peakKib, PeakKib(pid));
      if (::waitpid(pid, &child.status, WNOHANG) == pid) break;
      pollfd p{exited, POLLIN, 0};
      if (exited >= 0) ::poll(&p, 1, 5);
    }
    if (exited >= 0) ::close(exited);
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

TEST(SendMemoryTest, BigJobToADeviceThatFloodsTheBackChannelKeepsMemoryBounded) {
  // The job is read a piece at a time and the device's flood is not kept:
  // the program's peak stays within half the job's size above the peak of
  // the same program sending a small job to a quiet device (its own code and
  // libraries, whatever their size), and the end of the job does not read the
  // flood to its end.
  constexpr size_t kJob = 64 << 20;
  // Four times the job's size, so a program that kept the flood, or read it to its end, would miss
  // the limits below.
  constexpr uint64_t kFlood = 256ull << 20;
  compat::testing::TestSystem scratch;
  const auto file = scratch.Host(u"C:\\big.prn");
  const std::string job = Pattern(kJob);
  compat::testing::WriteHostFile(file, job);
  const auto small = scratch.Host(u"C:\\small.prn");
  compat::testing::WriteHostFile(small, Pattern(4096));
  long baselineKib = 0;
  {
    // The device lives only in this block, so its thread and sockets are gone before the measured
    // run starts.
    FloodingDevice quiet(0);
    ASSERT_NE(quiet.port(), 0);
    const Child baseline =
        RunKphost({"send", "--root", scratch.Host(u"C:\\root").string(), "--port", "IP_127.0.0.1", "--device",
                   "127.0.0.1:" + std::to_string(quiet.port()), small.string()},
                  scratch.Host(u"C:\\baseline.txt"));
    ASSERT_TRUE(WIFEXITED(baseline.status)) << baseline.status;
    ASSERT_EQ(WEXITSTATUS(baseline.status), 0);
    baselineKib = baseline.peakKib;
  }
  // A baseline of 0 would mean that the peak was never read, and the limit made from it would say
  // nothing.
  ASSERT_GT(baselineKib, 0);
  // 64 MiB are 65,536 KiB, so the limit is the baseline plus 32,768 KiB. A program that held the
  // whole job in memory would go over it.
  const long peakBoundKib = baselineKib + static_cast<long>(kJob >> 10) / 2;
  FloodingDevice device(kFlood);
  ASSERT_NE(device.port(), 0);
  const auto output = scratch.Host(u"C:\\kphost.txt");
  const Child child = RunKphost({"send", "--root", scratch.Host(u"C:\\root").string(), "--port", "IP_127.0.0.1",
                                 "--device", "127.0.0.1:" + std::to_string(device.port()), file.string()},
                                output);
  ASSERT_TRUE(WIFEXITED(child.status)) << child.status;
  EXPECT_EQ(WEXITSTATUS(child.status), 0) << compat::testing::ReadHostFile(output);
  // This call waits for the connection to end, so the hash and the flood count read after it are
  // final.
  EXPECT_EQ(device.Received(), kJob);
  EXPECT_EQ(device.ReceivedHash(), Hash(job));
  EXPECT_LT(device.Flooded(), kFlood) << "the end of the job read the whole flood";
  EXPECT_LT(child.peakKib, peakBoundKib) << "a small job's peak: " << baselineKib << " KiB";
}

}  // namespace
}  // namespace kphost
