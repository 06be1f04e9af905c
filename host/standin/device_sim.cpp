/*
 * Runs a scriptable TCP device on one background thread, whose loop polls a wake pipe, the
 * listening socket and at most one client. The public methods touch no client socket: they change
 * state under mutex_ and, where the loop must react, write a byte to the pipe. Received bytes go
 * into the current session's record and, with answers on, through the PJL parser, which appends
 * replies to queued_. From there the loop moves them, whole or in paced pieces, into its own send
 * buffer. Each change to the records signals changed_, on which the Wait methods sleep.
 */
#include "host/standin/device_sim.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "compat/testing/clock.h"

namespace kphost {
namespace {

// A small receive buffer, so that a stalled device holds back its sender
// after a few kilobytes as a printer with a full input buffer does.
constexpr int kReceiveBuffer = 4096;

// Resetting to -1 makes a second call harmless, and poll ignores a negative descriptor.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The value of NAME="..." in `line`, "" when there is none.
std::string NameOf(std::string_view line) {
  const size_t at = line.find("NAME=\"");
  if (at == std::string_view::npos) return {};
  const size_t from = at + 6;
  // Without a closing quote the rest of the line is the name: NAME="a b gives a b.
  const size_t end = line.find('"', from);
  return std::string(line.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

// substr clamps to the length of `s`, so a shorter string compares unequal instead of throwing.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

DeviceSimulator::DeviceSimulator() = default;

DeviceSimulator::~DeviceSimulator() { Stop(); }

bool DeviceSimulator::Start(std::string* error, uint16_t port) {
  auto fail = [&](const char* what) {
    // The error text is built before the closes, since close may overwrite errno.
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    CloseFd(listen_);
    CloseFd(wake_[0]);
    CloseFd(wake_[1]);
    return false;
  };
  // A second call while running succeeds and ignores `port`; the listener keeps the one it has.
  if (thread_.joinable()) return true;
  // Non-blocking on both ends: Run empties the pipe by reading until read fails, and Wake must not
  // block when the pipe is full.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return fail("socket");
  // Both options are set before bind and listen: address reuse matters at bind, and accepted
  // connections inherit the receive buffer from the listener.
  const int one = 1;
  ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail("bind");
  if (::listen(listen_, 4) != 0) return fail("listen");
  // With port 0 the kernel picks the number at bind, so it is read back here.
  socklen_t len = sizeof addr;
  if (::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return fail("getsockname");
  port_ = ntohs(addr.sin_port);
  // Stop leaves the flag true; without this reset a restarted loop would end on its first pass.
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

// The flag is set before the wake byte, so whenever the loop sees the byte it also sees the flag.
// The descriptors are closed only after the join, because Run polls them until it returns.
void DeviceSimulator::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> g(mutex_);
    stop_ = true;
  }
  Wake();
  thread_.join();
  CloseFd(listen_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

void DeviceSimulator::Wake() {
  const char c = 1;
  // Before Start and after Stop there is no pipe; the changed state is then simply found by the
  // next Run. A failed write to a full pipe loses nothing, as the pipe is already readable.
  if (wake_[1] >= 0) {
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
  // The total runs over all sessions, so 300 bytes on one connection and 200 on the next satisfy a
  // wait for 500. A condition already met returns at once.
  return changed_.wait_for(lock, timeout, [&] {
    size_t n = 0;
    for (const auto& s : sessions_) n += s.size();
    return n >= bytes;
  });
}

bool DeviceSimulator::WaitForClosedSessions(size_t connections, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // closed_ is not reset by Start, so `connections` counts from the construction of the object.
  return changed_.wait_for(lock, timeout, [&] { return closed_ >= connections; });
}

// Each setter wakes the loop because poll's event mask and timeout are computed from this state
// before it blocks; Stall(false), for example, must make it ask for input again.
#define KP_DEVICE_SETTER(fn, type, body)   \
  void DeviceSimulator::fn(type v) {       \
    {                                      \
      std::lock_guard<std::mutex> g(mutex_); \
      body;                                \
    }                                      \
    Wake();                                \
  }
// AllowRead is the one that adds: 100 and then 50 permits 150 bytes. The allowance is spent only
// while stalled.
KP_DEVICE_SETTER(SetPjlAnswers, bool, pjl_ = v)
KP_DEVICE_SETTER(SetModel, std::string, model_ = std::move(v))
KP_DEVICE_SETTER(SetPages, int, pages_ = v)
KP_DEVICE_SETTER(Stall, bool, stalled_ = v)
KP_DEVICE_SETTER(AllowRead, size_t, allowance_ += v)
KP_DEVICE_SETTER(TalkAfterEnd, bool, talkAfterEnd_ = v)
KP_DEVICE_SETTER(DropAfter, size_t, dropAfter_ = v)
KP_DEVICE_SETTER(SetServiceTag, std::string, serviceTag_ = std::move(v))
KP_DEVICE_SETTER(SetDisplayLanguage, std::string, displayLanguage_ = std::move(v))
#undef KP_DEVICE_SETTER

void DeviceSimulator::SetStatus(int code, std::string display) {
  // No wake is needed, as nothing the loop waits on depends on the status. One lock covers both
  // fields, so a reply can't pair the new code with the old text.
  std::lock_guard<std::mutex> g(mutex_);
  statusCode_ = code;
  display_ = std::move(display);
}

// Only raises a flag, since the client descriptor is local to Run. If no connection is open when
// the loop sees the flag, it is cleared without effect.
void DeviceSimulator::DropConnection() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    dropNow_ = true;
  }
  Wake();
}

void DeviceSimulator::SetReplyPacing(size_t bytes, std::chrono::milliseconds delay, const compat::Clock* clock) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    pieceBytes_ = bytes;
    pieceDelay_ = delay;
    paceClock_ = clock;
    nextPieceMs_ = 0;  // the first piece goes out at once
  }
  Wake();
}

uint64_t DeviceSimulator::PaceNowLocked() const {
  if (paceClock_) return paceClock_->TickMs();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

int DeviceSimulator::PaceWaitLocked() const {
  const uint64_t now = PaceNowLocked();
  // Compared before subtracting, because the unsigned difference would wrap once the piece is
  // overdue.
  const uint64_t left = nextPieceMs_ > now ? nextPieceMs_ - now : 0;
  // With 40 ms left this gives 40 on real time and 1 on a given clock; the upper cap keeps the
  // value within poll's int.
  return static_cast<int>(std::min<uint64_t>(left, paceClock_ ? 1 : INT32_MAX));
}

std::string DeviceSimulator::StatusBody() const {
  return "CODE=" + std::to_string(statusCode_) + "\r\nDISPLAY=\"" + display_ + "\"\r\nONLINE=TRUE\r\n";
}

// Works through every complete line and then erases them together, so a command split between two
// reads is joined: "@PJL INFO ID\r\n@PJL IN" answers the first and keeps "@PJL IN" for the next
// call.
void DeviceSimulator::AnswerPjl(std::string& input) {
  size_t at = 0;
  for (;;) {
    const size_t lf = input.find('\n', at);
    if (lf == std::string::npos) break;
    // A view into `input`, which therefore must not change until the loop is done.
    std::string_view line(input.data() + at, lf - at);
    at = lf + 1;
    while (StartsWith(line, "\x1B%-12345X")) line.remove_prefix(9);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!StartsWith(line, "@PJL")) continue;
    if (StartsWith(line, "@PJL INFO ")) {
      // The prefix is 10 characters long. The rest must match a name below exactly, so a trailing
      // space already leads to the "?" reply.
      const std::string what(line.substr(10));
      std::string reply = "@PJL INFO " + what + "\r\n";
      if (what == "STATUS")
        reply += StatusBody();
      else if (what == "ID")
        reply += "\"" + model_ + "\"\r\n";
      else if (what == "PAGECOUNT")
        reply += std::to_string(pages_) + "\r\n";
      else if (what == "CONFIG")
        reply += "MEMORY=268435456\r\n";
      else if (what == "SERVICETAG" && !serviceTag_.empty())
        reply += serviceTag_ + "\r\n";
      else
        reply += "?\r\n";
      queued_ += reply + "\f";
    } else if (line == "@PJL DINQUIRE LANG") {
      if (!displayLanguage_.empty()) queued_ += "@PJL DINQUIRE LANG\r\n" + displayLanguage_ + "\r\n\f";
    } else if (line == "@PJL USTATUS DEVICE=ON") {
      queued_ += "@PJL USTATUS DEVICE\r\n" + StatusBody() + "\f";
    } else if (line == "@PJL USTATUS JOB=ON") {
      jobStatusOn_ = true;
    } else if (line == "@PJL USTATUS JOB=OFF" || StartsWith(line, "@PJL USTATUSOFF")) {
      jobStatusOn_ = false;
    } else if (StartsWith(line, "@PJL JOB") && jobStatusOn_) {
      queued_ += "@PJL USTATUS JOB\r\nSTART\r\nNAME=\"" + NameOf(line) + "\"\r\n\f";
    } else if (StartsWith(line, "@PJL EOJ") && jobStatusOn_) {
      queued_ += "@PJL USTATUS JOB\r\nEND\r\nNAME=\"" + NameOf(line) + "\"\r\nPAGES=" + std::to_string(pages_) +
                 "\r\n\f";
    }
  }
  input.erase(0, at);
  // A "line" of binary job data without LF is not kept beyond a bound.
  if (input.size() > 4096) input.erase(0, input.size() - 4096);
}

// The connection, `pending` and `senderDone` are locals, so only this thread touches them. The
// mutex is released around poll, recv and send, which keeps the public methods from waiting on the
// network.
void DeviceSimulator::Run() {
  int client = -1;
  std::string pending;  // taken from queued_, not yet taken by the connection
  bool senderDone = false;  // the connection's sender ended its side
  for (;;) {
    bool stalled = false, sending = false;
    int timeout = -1;
    {
      std::lock_guard<std::mutex> g(mutex_);
      stalled = stalled_ && allowance_ == 0;
      // A piece still on its way waits for the connection to take it
      // (POLLOUT), not for the clock.
      if (pieceBytes_ > 0 && !queued_.empty() && client >= 0 && pending.empty()) timeout = PaceWaitLocked();
      // Paced bytes that are not yet due don't ask for POLLOUT: an idle socket is nearly always
      // writable, and the loop would spin instead of sleeping until `timeout`.
      sending = !pending.empty() || (pieceBytes_ == 0 && !queued_.empty());
    }
    // After the sender's end the socket stays readable for good, so POLLIN is no longer asked for.
    short events = stalled || senderDone ? short(0) : short(POLLIN);
    if (sending) events |= POLLOUT;
    // A stalled device that has nothing to send does not look at its
    // connection at all (not even at its end).
    pollfd fds[3] = {{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}, {events ? client : -1, events, 0}};
    const nfds_t count = client >= 0 ? 3 : 2;
    // While a connection is open the next one waits in the backlog.
    if (client >= 0) fds[1].fd = -1;
    if (::poll(fds, count, timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    bool drop = false;
    {
      std::lock_guard<std::mutex> g(mutex_);
      if (stop_) break;
      drop = dropNow_ && client >= 0;
      dropNow_ = false;
    }
    if (drop) {
      // Closed with a reset, as a device that is switched off.
      linger l{1, 0};
      ::setsockopt(client, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      std::lock_guard<std::mutex> g(mutex_);
      CloseFd(client);
      ++closed_;
      changed_.notify_all();
      continue;
    }
    if (client < 0 && (fds[1].revents & POLLIN)) {
      client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        std::lock_guard<std::mutex> g(mutex_);
        // A connection gets its record even if it never sends a byte. The parser state is reset
        // with it, so half a line from the previous connection can't join this one's first.
        sessions_.emplace_back();
        lineBuffer_.clear();
        jobStatusOn_ = false;
        changed_.notify_all();
      }
    }
    // A client accepted in this same pass was not polled (`count` is still 2), so its input waits
    // for the next pass.
    if (client >= 0 && count == 3 && !stalled && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      size_t ask = sizeof buf;
      {
        std::lock_guard<std::mutex> g(mutex_);
        // Read again under the lock, as the stall may have been set since the top of the loop; an
        // `ask` of 0 then skips the read.
        if (stalled_) ask = std::min(ask, allowance_);
      }
      const ssize_t n = ask ? ::recv(client, buf, ask, MSG_DONTWAIT) : -1;
      if (n < 0 && (errno == EAGAIN || errno == EINTR || ask == 0)) continue;
      std::lock_guard<std::mutex> g(mutex_);
      if (n > 0) {
        if (stalled_) allowance_ -= std::min(allowance_, static_cast<size_t>(n));
        size_t keep = static_cast<size_t>(n);
        std::string& session = sessions_.back();
        // Bytes past the limit are not recorded: with a limit of 10, 8 recorded and 5 read, `keep`
        // is 2. A session already beyond the limit keeps 0 and is closed below.
        if (dropAfter_ && session.size() + keep >= dropAfter_) keep = dropAfter_ - std::min(dropAfter_, session.size());
        session.append(buf, keep);
        if (pjl_) {
          lineBuffer_.append(buf, keep);
          AnswerPjl(lineBuffer_);
        }
        if (dropAfter_ && session.size() >= dropAfter_) {
          // The limit applies to one connection only; the next is not cut unless it is set again.
          dropAfter_ = 0;
          linger l{1, 0};
          ::setsockopt(client, SOL_SOCKET, SO_LINGER, &l, sizeof l);
          CloseFd(client);
          ++closed_;
        }
      } else if (n == 0 && talkAfterEnd_ && (!pending.empty() || !queued_.empty())) {
        senderDone = true;  // it sent its end; the replies still go out
      } else {
        CloseFd(client);
        ++closed_;
      }
      changed_.notify_all();
    }
    if (client < 0) {
      pending.clear();
      senderDone = false;
    }
    if (client >= 0 && pending.empty()) {
      std::lock_guard<std::mutex> g(mutex_);
      if (pieceBytes_ == 0) {
        pending.swap(queued_);
      } else if (!queued_.empty()) {
        const uint64_t now = PaceNowLocked();
        if (now >= nextPieceMs_) {
          // With pieces of 4, 10 queued bytes go out as 4, 4 and 2.
          const size_t n = std::min(pieceBytes_, queued_.size());
          pending = queued_.substr(0, n);
          queued_.erase(0, n);
          // Counted from now and not from the time the piece was due, so a late piece doesn't
          // bring the next one closer.
          nextPieceMs_ = now + static_cast<uint64_t>(pieceDelay_.count());
        }
      }
    }
    if (client >= 0 && !pending.empty()) {
      size_t at = 0;
      bool failed = false;
      while (at < pending.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(client, pending.data() + at, pending.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) {
          failed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
          break;
        }
        at += static_cast<size_t>(n);
      }
      // What the socket did not take stays in front, and the next pass asks for POLLOUT because of
      // it.
      pending.erase(0, at);
      if (failed) pending.clear();  // the connection is gone
    }
    if (client >= 0 && senderDone) {
      std::lock_guard<std::mutex> g(mutex_);
      // Both buffers must be empty: with pacing, `pending` runs dry between pieces while queued_
      // still holds the rest.
      if (pending.empty() && queued_.empty()) {
        CloseFd(client);
        ++closed_;
        senderDone = false;
        changed_.notify_all();
      }
    }
  }
  CloseFd(client);
}

}  // namespace kphost
