/*
 * Runs a small loopback TCP server on one background thread that plays a scripted answer and logs
 * what arrives. Run accepts a connection and stays in Serve until it ends, so a second client
 * waits in the listen backlog meanwhile. Serve updates the session list and the counters under the
 * mutex, and each update wakes the WaitFor methods. The destructor sets the stop flag and joins
 * the thread before it closes the listening socket that the thread uses.
 */
#include "jobmon/testing/fake_tcp_printer.h"

namespace jobmon::testing {

FakeTcpPrinter::FakeTcpPrinter() {
  WSADATA data;
  started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  if (!started_) return;
  listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listen_ == INVALID_SOCKET) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  // The address asks for port 0, so the system picks a free port and getsockname reads it back. On
  // any failure port_ stays 0, which is what ok() tests, and no thread is started.
  if (bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listen_, 4) != 0 ||
      getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

FakeTcpPrinter::~FakeTcpPrinter() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_ != INVALID_SOCKET) closesocket(listen_);
  if (started_) WSACleanup();
}

void FakeTcpPrinter::SetScript(Script script) {
  std::lock_guard<std::mutex> g(mutex_);
  script_ = std::move(script);
}

std::vector<std::string> FakeTcpPrinter::Sessions() const {
  std::lock_guard<std::mutex> g(mutex_);
  return sessions_;
}

size_t FakeTcpPrinter::Connections() const {
  std::lock_guard<std::mutex> g(mutex_);
  return sessions_.size();
}

bool FakeTcpPrinter::WaitForBytes(size_t bytes, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The total spans all sessions so far, and the predicate is tested before the first wait: 3
  // bytes on one connection and 4 on the next satisfy a wait for 7, even if they came earlier.
  return changed_.wait_for(lock, timeout, [&] {
    size_t n = 0;
    for (const auto& s : sessions_) n += s.size();
    return n >= bytes;
  });
}

bool FakeTcpPrinter::WaitForReplies(size_t replies, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return replies_ >= replies; });
}

bool FakeTcpPrinter::WaitForClosed(size_t connections, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return closed_ >= connections; });
}

bool FakeTcpPrinter::Readable(SOCKET s) {
  ws_fd_set set;
  WS_FD_ZERO(&set);
  WS_FD_SET(s, &set);
  // 10,000 microseconds, or 10 ms. Run and Serve return to their stop_ test after each slice, so
  // an idle socket cannot hold up the destructor's join.
  const timeval slice{0, 10000};
  return select(0, &set, nullptr, nullptr, &slice) > 0;
}

void FakeTcpPrinter::Run() {
  while (!stop_) {
    if (!Readable(listen_)) continue;
    const SOCKET c = accept(listen_, nullptr, nullptr);
    if (c != INVALID_SOCKET) Serve(c);
  }
}

void FakeTcpPrinter::Reply(SOCKET c, const Script& script) {
  for (size_t at = 0; at < script.reply.size();) {
    const int n = send(c, script.reply.data() + at, static_cast<int>(script.reply.size() - at), 0);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  // Reached after a failed send or an empty reply too, so the count says that the script's answer
  // has run, not that the client received it.
  std::lock_guard<std::mutex> g(mutex_);
  ++replies_;
  changed_.notify_all();
}

void FakeTcpPrinter::Serve(SOCKET c) {
  Script script;
  {
    std::lock_guard<std::mutex> g(mutex_);
    // The copy keeps the script stable for this whole connection and lets Reply send without
    // holding the mutex.
    script = script_;
    sessions_.emplace_back();
    changed_.notify_all();
  }
  bool replied = false;
  size_t received = 0;
  auto answer = [&] {
    replied = true;
    Reply(c, script);
    if (script.then == Then::Reset) {
      // Linger switched on with zero seconds makes closesocket send a reset instead of a FIN.
      // Returning false skips the read loop and goes straight to that close.
      const linger now{1, 0};
      setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&now), sizeof now);
      return false;
    }
    // Closed gracefully: the device's FIN, then what the client still
    // sends is read until it closes too.
    if (script.then == Then::Close) shutdown(c, SD_SEND);
    return true;
  };
  // With after at 0 the answer must go out here, because the loop only answers once data has come
  // in.
  bool open = script.after > 0 || answer();
  while (open && !stop_) {
    if (!Readable(c)) continue;
    char buffer[4096];
    const int n = recv(c, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received += static_cast<size_t>(n);
    {
      std::lock_guard<std::mutex> g(mutex_);
      sessions_.back().append(buffer, static_cast<size_t>(n));
      changed_.notify_all();
    }
    // Tested per received chunk: with after at 5, chunks of 3 and 4 bytes trigger the answer at 7.
    // The replied flag keeps it to one answer per connection.
    if (!replied && received >= script.after) open = answer();
  }
  closesocket(c);
  // Counted after closesocket, so when WaitForClosed returns true the sockets it counted are
  // already closed.
  std::lock_guard<std::mutex> g(mutex_);
  ++closed_;
  changed_.notify_all();
}

}  // namespace jobmon::testing
