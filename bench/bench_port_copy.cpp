// A 64 MiB job through the loaded language monitor and the stand-in Standard
// TCP/IP port to a listener on loopback that only counts what it gets,
// against a plain socket copy of the same bytes to the same kind of
// listener, in one run. Counters: each path's throughput and `ratio`, the
// port's throughput over the plain copy's (1 is as fast as a socket).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "compat/testing/system.h"
#include "host/standin/spooler_host.h"

namespace {

constexpr size_t kJobBytes = 64 << 20;
constexpr size_t kChunk = 1 << 16;

// Accepts connections one after the other and counts the bytes of each
// until it ends.
class CountingListener {
 public:
  CountingListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~CountingListener() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }
  // Waits until `n` connections have ended; the bytes of the last.
  uint64_t WaitForEnded(size_t n) {
    std::unique_lock<std::mutex> g(mutex_);
    cv_.wait(g, [&] { return ended_ >= n; });
    return last_;
  }

 private:
  void Run() {
    std::vector<char> buf(1 << 18);
    for (;;) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      uint64_t n = 0;
      for (;;) {
        const ssize_t got = ::recv(c, buf.data(), buf.size(), 0);
        if (got <= 0) break;
        n += static_cast<uint64_t>(got);
      }
      ::close(c);
      std::lock_guard<std::mutex> g(mutex_);
      last_ = n;
      ++ended_;
      cv_.notify_all();
    }
  }
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  size_t ended_ = 0;
  uint64_t last_ = 0;
};

// The plain copy: one connection, the bytes in chunks, then the end.
bool PlainCopy(uint16_t port, const std::string& data) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return false;
  }
  size_t at = 0;
  while (at < data.size()) {
    const ssize_t n = ::send(fd, data.data() + at, std::min(kChunk, data.size() - at), MSG_NOSIGNAL);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  ::close(fd);
  return at == data.size();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_PortCopyAgainstPlainSocket(benchmark::State& state) {
  std::string job(kJobBytes, '\0');
  for (size_t i = 0; i < job.size(); ++i) job[i] = static_cast<char>((i * 131) >> 3);
  std::error_code ec;
  const auto root = std::filesystem::temp_directory_path() / ("kp-bench-port-copy-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root, ec);
  {
    compat::System system(root);
    compat::System* previous = compat::System::Install(&system);
    CountingListener plainListener, portListener;
    kphost::SpoolerHost host(system, false);
    std::string error;
    if (!host.InstallMonitor(KP_JOBMON_PATH, &error) || !host.LoadMonitor(&error) ||
        !host.AddDevicePort(u"IP_127.0.0.1", "127.0.0.1", portListener.port(), true)) {
      state.SkipWithError(("cannot set up the monitor: " + error).c_str());
      compat::System::Install(previous);
      return;
    }
    HANDLE port = host.OpenPort(u"IP_127.0.0.1", u"KP Sample");
    if (!port) {
      state.SkipWithError("cannot open the port");
      compat::System::Install(previous);
      return;
    }
    // One untimed copy each first: the first connections of a run are slower
    // while the system warms up, and CI runs a single round.
    bool ok = PlainCopy(plainListener.port(), job) && plainListener.WaitForEnded(1) == job.size() &&
              host.SendJob(port, u"KP Sample", 1, u"warm-up", job, &error) && portListener.WaitForEnded(1) == job.size();
    double plainSeconds = 0, portSeconds = 0;
    size_t round = 0;
    for (auto _ : state) {
      if (!ok) {
        state.SkipWithError(("a copy fell short: " + error).c_str());
        break;
      }
      ++round;
      // The two in turn, each first every other round.
      for (int k = 0; k < 2 && ok; ++k) {
        const bool plain = (k == 0) == (round % 2 == 1);
        const auto start = std::chrono::steady_clock::now();
        if (plain) {
          ok = PlainCopy(plainListener.port(), job) && plainListener.WaitForEnded(round + 1) == job.size();
          plainSeconds += Seconds(std::chrono::steady_clock::now() - start);
        } else {
          ok = host.SendJob(port, u"KP Sample", static_cast<DWORD>(round), u"bench", job, &error) &&
               portListener.WaitForEnded(round + 1) == job.size();
          portSeconds += Seconds(std::chrono::steady_clock::now() - start);
        }
      }
      if (!ok) {
        state.SkipWithError(("a copy fell short: " + error).c_str());
        break;
      }
    }
    host.monitor()->pfnClosePort(port);
    compat::System::Install(previous);
    if (ok && plainSeconds > 0 && portSeconds > 0) {
      const double bytes = static_cast<double>(job.size()) * static_cast<double>(round);
      state.counters["plain_MiB_per_s"] = bytes / plainSeconds / (1 << 20);
      state.counters["port_MiB_per_s"] = bytes / portSeconds / (1 << 20);
      state.counters["ratio"] = plainSeconds / portSeconds;
    }
  }
  std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_PortCopyAgainstPlainSocket)->Unit(benchmark::kMillisecond);

}  // namespace
