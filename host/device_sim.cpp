/*
 * Runs a loopback TCP server on one background thread that records what clients send and plays
 * back queued replies. Start opens the socket and a wake pipe, then launches Run, which polls both
 * plus at most one client. Callers change shared state under mutex_ and write to the pipe to
 * interrupt the poll, while Run signals changed_ to the waiting functions.
 */
#include "host/device_sim.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kphost {
namespace {

// Resetting to -1 makes a second call harmless and marks the descriptor as not open.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

DeviceSimulator::DeviceSimulator() = default;

DeviceSimulator::~DeviceSimulator() { Stop(); }

bool DeviceSimulator::Start(std::string* error, uint16_t port) {
  auto fail = [&](const char* what) {
    // The message is built first because closing the descriptors could overwrite errno.
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    CloseFd(listen_);
    CloseFd(wake_[0]);
    CloseFd(wake_[1]);
    return false;
  };
  // A running simulator keeps its current port; the argument is ignored.
  if (thread_.joinable()) return true;
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return fail("socket");
  const int one = 1;
  ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail("bind");
  if (::listen(listen_, 4) != 0) return fail("listen");
  socklen_t len = sizeof addr;
  if (::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return fail("getsockname");
  // With port 0 the number is known only after bind, so it is read back from the socket.
  port_ = ntohs(addr.sin_port);
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void DeviceSimulator::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> g(mutex_);
    stop_ = true;
  }
  Wake();
  thread_.join();
  // Run polls these descriptors, so they may be closed only after the join.
  CloseFd(listen_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

void DeviceSimulator::Wake() {
  const char c = 1;
  if (wake_[1] >= 0) {
    // A full pipe makes this non-blocking write fail, which is harmless: unread bytes already
    // there wake the poll.
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
  }
}

void DeviceSimulator::QueueReply(std::string_view bytes) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    queued_.append(bytes);
  }
  Wake();
}

std::string DeviceSimulator::Received() const {
  std::lock_guard<std::mutex> g(mutex_);
  std::string all;
  for (const auto& s : sessions_) all += s;
  return all;
}

std::vector<std::string> DeviceSimulator::Sessions() const {
  std::lock_guard<std::mutex> g(mutex_);
  return sessions_;
}

size_t DeviceSimulator::Connections() const {
  std::lock_guard<std::mutex> g(mutex_);
  return sessions_.size();
}

bool DeviceSimulator::WaitForBytes(size_t bytes, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    size_t n = 0;
    for (const auto& s : sessions_) n += s.size();
    // The total spans connections: sessions of 3 and 5 bytes satisfy a wait for 8.
    return n >= bytes;
  });
}

bool DeviceSimulator::WaitForClosedSessions(size_t connections, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return closed_ >= connections; });
}

void DeviceSimulator::Run() {
  int client = -1;
  for (;;) {
    pollfd fds[3] = {{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}, {client, POLLIN, 0}};
    const nfds_t count = client >= 0 ? 3 : 2;
    // While a connection is open the next one waits in the backlog.
    if (client >= 0) fds[1].fd = -1;
    if (::poll(fds, count, -1) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    std::string toSend;
    {
      std::lock_guard<std::mutex> g(mutex_);
      if (stop_) break;
      // Taken under the lock but sent after it is released, so a slow client does not block
      // callers. Without a client the bytes stay queued.
      if (client >= 0) toSend.swap(queued_);
    }
    if (client < 0 && (fds[1].revents & POLLIN)) {
      client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        std::lock_guard<std::mutex> g(mutex_);
        sessions_.emplace_back();
        toSend.swap(queued_);
        changed_.notify_all();
      }
    }
    if (client >= 0 && !toSend.empty()) {
      size_t at = 0;
      while (at < toSend.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = ::send(client, toSend.data() + at, toSend.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
    }
    // A client accepted in this pass was not polled, and recv on it could block, so its first read
    // waits for the next pass.
    if (client >= 0 && count == 3 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      const ssize_t n = ::recv(client, buf, sizeof buf, 0);
      std::lock_guard<std::mutex> g(mutex_);
      if (n > 0) {
        sessions_.back().append(buf, static_cast<size_t>(n));
      } else {
        // End of stream and a receive error both end the session; its recorded bytes stay in
        // sessions_.
        CloseFd(client);
        ++closed_;
      }
      changed_.notify_all();
    }
  }
  // A connection still open at the stop is closed here without counting in closed_.
  CloseFd(client);
}

}  // namespace kphost
