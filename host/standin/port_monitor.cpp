#include "host/standin/port_monitor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>

#include "compat/codepage.h"
#include "compat/timeapi.h"
#include "compat/winsock_errors.h"

namespace kphost {

struct PortMonitor::Port {
  PortMonitor* owner = nullptr;
  std::u16string name;
  bool device = false;
  std::filesystem::path file;
  bool replaceFile = false;
  std::string address;
  uint16_t tcpPort = 0;
  bool network = false;
  DWORD timeoutMs = kDefaultPortTimeoutMs;
  DWORD drainIdleMs = kDrainIdleMs;
  std::string deviceId;
  DWORD failOpen = 0, failStartDoc = 0, failRead = 0, failWrite = 0, writeLimit = 0;
  std::vector<COMMTIMEOUTS> timeouts;
  bool open = false;
  bool docOpen = false;
  bool writeFailed = false;  // a write of this document timed out or found the connection reset
  ULONGLONG writeTimeoutStart = 0;  // see PortMonitor::WriteTimeoutStart
  uint64_t docSent = 0;      // bytes of this document handed to the connection
  int fd = -1;
  std::ofstream out;
};

namespace {

constexpr DWORD kReadWaitCapMs = 200;
constexpr DWORD kReadWaitFloorMs = 50;
// The longest a wait for the device blocks in one piece of real time, so
// that a move of a virtual clock is seen.
constexpr int kWaitSliceMs = 50;
// How often a write looks at once whether a local device has acknowledged
// its bytes before it waits between looks.
constexpr int kAckChecksAtOnce = 200;

std::string Utf8(std::u16string_view s) { return compat::Utf16ToUtf8(s); }

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

ULONGLONG Now() { return GetTickCount64(); }

int SliceUntil(ULONGLONG deadline) {
  const ULONGLONG now = Now();
  return now >= deadline ? 0 : static_cast<int>(std::min<ULONGLONG>(deadline - now, kWaitSliceMs));
}

// A connection to address:port; -1 with the reason in `error` (a WinSock
// code) when it cannot be made within `timeoutMs`.
int Connect(const std::string& address, uint16_t port, DWORD timeoutMs, DWORD& error) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    error = ERROR_NOT_READY;
    return -1;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = ERROR_NOT_READY;
    return -1;
  }
  auto fail = [&](int e) {
    error = e == ECONNREFUSED ? static_cast<DWORD>(WSAECONNREFUSED)
            : e == ETIMEDOUT  ? static_cast<DWORD>(WSAETIMEDOUT)
            : e == EHOSTUNREACH || e == ENETUNREACH ? static_cast<DWORD>(WSAEHOSTUNREACH)
                                                    : static_cast<DWORD>(ERROR_NOT_READY);
    ::close(fd);
    return -1;
  };
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) return fail(errno);
    const ULONGLONG deadline = Now() + timeoutMs;
    for (;;) {
      pollfd p{fd, POLLOUT, 0};
      const int r = ::poll(&p, 1, SliceUntil(deadline));
      if (r < 0 && errno != EINTR) return fail(errno);
      if (r > 0) break;
      if (Now() >= deadline) return fail(ETIMEDOUT);
    }
    int soError = 0;
    socklen_t len = sizeof soError;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
    if (soError != 0) return fail(soError);
  }
  return fd;
}

}  // namespace

struct PortMonitorEntries {
  static PortMonitor::Port* PortOf(HANDLE h) { return static_cast<PortMonitor::Port*>(h); }

  static void Log(PortMonitor::Port& p, std::string line) { p.owner->calls_.push_back(std::move(line)); }

  // Bytes sent on `fd` that the device's side has not acknowledged yet.
  static int Unacknowledged(int fd) {
    int n = 0;
    return ::ioctl(fd, SIOCOUTQ, &n) == 0 ? n : 0;
  }

  static bool Unread(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0;
  }

  // Ends a connection: no more sending, then what the device still says is
  // read and dropped until it closes, so that it sees a clean end; a device
  // that keeps talking is no longer read after kDrainMaxBytes or kDrainMaxMs,
  // one that is quiet for the port's idle limit (real time) no longer
  // waited for.
  // The connection is closed once the device has taken every byte of the
  // job (or has taken none for the port's time-out, or a write of the job
  // failed): closed with unread bytes, it is reset, and what the device has
  // not taken yet would be lost. The caller holds the owner's lock.
  //
  // False when the device reset the connection before it had acknowledged
  // every byte sent to it (the job did not all arrive).
  static bool Disconnect(PortMonitor::Port& p) {
    int& fd = p.fd;
    if (fd < 0) return true;
    ::shutdown(fd, SHUT_WR);
    char buf[4096];
    size_t total = 0;
    const ULONGLONG drainEnd = Now() + kDrainMaxMs;
    int idleMs = 0;
    const int idleLimitMs = static_cast<int>(std::min<DWORD>(p.drainIdleMs, INT32_MAX));
    bool ended = false;  // the device closed its side, or the connection failed
    bool reset = false;
    int outstanding = Unacknowledged(fd);
    ULONGLONG takeEnd = Now() + p.timeoutMs;
    for (;;) {
      const int now = Unacknowledged(fd);
      if (now != outstanding) {
        outstanding = now;
        takeEnd = Now() + p.timeoutMs;
      }
      const bool reading = !ended && total < kDrainMaxBytes && Now() < drainEnd && idleMs < idleLimitMs;
      // Without unread bytes the close is orderly: what the device has not
      // taken yet still goes out after it. With them, the close resets.
      if (!reading && (ended || p.writeFailed || outstanding == 0 || Now() >= takeEnd || !Unread(fd))) break;
      pollfd pfd{fd, static_cast<short>(reading ? POLLIN : 0), 0};
      const int slice = reading ? std::min(SliceUntil(drainEnd), idleLimitMs - idleMs) : SliceUntil(takeEnd);
      const int r = ::poll(&pfd, 1, slice);
      if (r < 0 && errno != EINTR) break;
      if (r <= 0) {
        if (reading) idleMs += slice;
        continue;
      }
      if (!(pfd.revents & POLLIN)) {
        if (pfd.revents & (POLLERR | POLLHUP)) ended = true;
        continue;
      }
      const ssize_t n = ::recv(fd, buf, std::min(sizeof buf, kDrainMaxBytes - total), MSG_DONTWAIT);
      if (n < 0 && (errno == ECONNRESET || errno == EPIPE)) reset = true;
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) ended = true;
      if (n > 0) {
        total += static_cast<size_t>(n);
        p.owner->drained_ += static_cast<uint64_t>(n);
        idleMs = 0;
      }
    }
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && (soError == ECONNRESET || soError == EPIPE))
      reset = true;
    bool arrived = true;
    if (reset) {
      tcp_info info{};
      socklen_t infoLen = sizeof info;
      arrived = ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoLen) == 0 &&
                infoLen >= offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked &&
                info.tcpi_bytes_acked >= p.docSent;
    }
    ::close(fd);
    fd = -1;
    return arrived;
  }

  static BOOL OpenPort(HANDLE hMonitor, LPWSTR pName, PHANDLE pHandle) {
    auto* self = static_cast<PortMonitor*>(hMonitor);
    if (!self || !pName || !pHandle) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> g(self->mutex_);
    self->calls_.push_back("OpenPort " + Utf8(pName));
    PortMonitor::Port* p = self->Find(pName);
    if (!p) return Fail(ERROR_UNKNOWN_PORT);
    if (p->failOpen) return Fail(p->failOpen);
    if (p->open) return Fail(ERROR_BUSY);
    p->open = true;
    ++self->open_;
    *pHandle = p;
    return TRUE;
  }

  static BOOL StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo) {
    PortMonitor::Port* p = PortOf(hPort);
    if (!p) return Fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> g(p->owner->mutex_);
    DocRecord doc;
    doc.port = p->name;
    doc.printer = Text(pPrinterName);
    doc.jobId = JobId;
    doc.level = Level;
    if (pDocInfo && Level >= 1 && Level <= 3) {
      // The three levels share their first three fields.
      const auto* info = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
      doc.docName = Text(info->pDocName);
      doc.outputFileNull = info->pOutputFile == nullptr;
      doc.datatypeNull = info->pDatatype == nullptr;
    }
    Log(*p, "StartDocPort " + Utf8(p->name) + " job=" + std::to_string(JobId) + " level=" + std::to_string(Level) +
                " doc=" + Utf8(doc.docName));
    p->owner->docs_.push_back(doc);
    if (p->failStartDoc) return Fail(p->failStartDoc);
    if (p->docOpen) return Fail(ERROR_BUSY);
    p->writeFailed = false;
    p->docSent = 0;
    if (p->device) {
      DWORD error = 0;
      p->fd = Connect(p->address, p->tcpPort, p->timeoutMs, error);
      if (p->fd < 0) return Fail(error);
    } else {
      std::error_code ec;
      std::filesystem::create_directories(p->file.parent_path(), ec);
      p->out.open(p->file, std::ios::binary | (p->replaceFile ? std::ios::trunc : std::ios::app));
      if (!p->out) return Fail(ERROR_ACCESS_DENIED);
    }
    p->docOpen = true;
    return TRUE;
  }

  static BOOL WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
    PortMonitor::Port* p = PortOf(hPort);
    if (!p || !pcbWritten) return Fail(ERROR_INVALID_PARAMETER);
    std::unique_lock<std::mutex> g(p->owner->mutex_);
    *pcbWritten = 0;
    Log(*p, "WritePort " + Utf8(p->name) + " " + std::to_string(cbBuf));
    if (!p->docOpen) return Fail(ERROR_INVALID_HANDLE);
    if (p->failWrite) return Fail(p->failWrite);
    const DWORD n = p->writeLimit ? std::min(cbBuf, p->writeLimit) : cbBuf;
    if (!p->device) {
      p->out.write(reinterpret_cast<const char*>(pBuffer), n);
      if (!p->out) return Fail(ERROR_WRITE_FAULT);
      *pcbWritten = n;
      return TRUE;
    }
    // The caller does not end the document while it writes; the lock is
    // not held while the device is waited for.
    const int fd = p->fd;
    const DWORD timeoutMs = p->timeoutMs;
    const bool network = p->network;
    PortMonitor* owner = p->owner;
    g.unlock();
    DWORD at = 0;
    int error = 0;
    ULONGLONG deadline = 0;
    // The time-out runs anew from now: at the start, and whenever the device
    // takes (a local one: acknowledges) some of the bytes.
    auto restartTimeout = [&] {
      const ULONGLONG now = Now();
      deadline = now + timeoutMs;
      std::lock_guard<std::mutex> l(owner->mutex_);
      p->writeTimeoutStart = now;
    };
    restartTimeout();
    int outstanding = -1;  // what a local device has not acknowledged yet
    int ackChecks = 0;     // looks at the acknowledgement so far
    for (;;) {
      short events = POLLOUT;
      if (at < n) {
        const ssize_t sent = ::send(fd, pBuffer + at, n - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
          at += static_cast<DWORD>(sent);
          restartTimeout();
          continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
          error = sent < 0 ? errno : EPIPE;
          break;
        }
      } else {
        if (network) break;
        // A local device's write ends once the device has taken its bytes.
        const int left = Unacknowledged(fd);
        if (left == 0) break;
        if (left != outstanding) {
          if (outstanding >= 0) restartTimeout();
          outstanding = left;
        }
        events = 0;  // only its errors
      }
      if (Now() >= deadline) {
        error = ETIMEDOUT;
        break;
      }
      {
        std::lock_guard<std::mutex> l(owner->mutex_);
        ++owner->writeWaits_;
        owner->changed_.notify_all();
      }
      // An acknowledgement wakes no poll: it is looked for again at once a
      // few times (it comes within microseconds from a device that reads),
      // then after waits that grow to the slice.
      int waitMs = SliceUntil(deadline);
      if (events == 0) {
        if (ackChecks < kAckChecksAtOnce) waitMs = 0;
        else waitMs = std::min(waitMs, 1 << std::min(ackChecks - kAckChecksAtOnce, 5));
        ++ackChecks;
      }
      pollfd pfd{fd, events, 0};
      const int r = ::poll(&pfd, 1, waitMs);
      if (r < 0 && errno != EINTR) {
        error = errno;
        break;
      }
      if (r > 0 && (pfd.revents & (POLLERR | POLLHUP)) && at >= n) {
        int soError = 0;
        socklen_t len = sizeof soError;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
        error = soError ? soError : EPIPE;
        break;
      }
    }
    // A local device that did not take all of it took what it acknowledged.
    if (error && !network && at == n && outstanding > 0) at -= std::min<DWORD>(at, static_cast<DWORD>(outstanding));
    *pcbWritten = at;
    {
      std::lock_guard<std::mutex> l(owner->mutex_);
      p->docSent += at;
      if (error) p->writeFailed = true;
    }
    if (error) {
      if (error == ETIMEDOUT) return Fail(ERROR_TIMEOUT);
      if (error == ECONNRESET || error == EPIPE) return Fail(static_cast<DWORD>(WSAECONNRESET));
      return Fail(ERROR_WRITE_FAULT);
    }
    return TRUE;
  }

  static BOOL ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
    PortMonitor::Port* p = PortOf(hPort);
    if (!p || !pcbRead) return Fail(ERROR_INVALID_PARAMETER);
    std::unique_lock<std::mutex> g(p->owner->mutex_);
    *pcbRead = 0;
    Log(*p, "ReadPort " + Utf8(p->name));
    if (p->failRead) return Fail(p->failRead);
    if (!p->docOpen) return Fail(ERROR_INVALID_HANDLE);
    if (!p->device || cbBuffer == 0) return TRUE;
    const DWORD asked = p->timeouts.empty() ? kReadWaitCapMs : p->timeouts.back().ReadTotalTimeoutConstant;
    const DWORD wait = std::clamp(asked, kReadWaitFloorMs, kReadWaitCapMs);
    const int fd = p->fd;
    g.unlock();
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(wait)) > 0 && (pfd.revents & POLLIN)) {
      const ssize_t n = ::recv(fd, pBuffer, cbBuffer, 0);
      if (n > 0) *pcbRead = static_cast<DWORD>(n);
    }
    return TRUE;
  }

  static BOOL EndDocPort(HANDLE hPort) {
    PortMonitor::Port* p = PortOf(hPort);
    if (!p) return Fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> g(p->owner->mutex_);
    Log(*p, "EndDocPort " + Utf8(p->name));
    if (!p->docOpen) return Fail(ERROR_INVALID_HANDLE);
    bool arrived = true;
    if (p->device) arrived = Disconnect(*p);
    else p->out.close();
    p->docOpen = false;
    if (!arrived) return Fail(static_cast<DWORD>(WSAECONNRESET));
    return TRUE;
  }

  static BOOL ClosePort(HANDLE hPort) {
    PortMonitor::Port* p = PortOf(hPort);
    if (!p) return Fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> g(p->owner->mutex_);
    Log(*p, "ClosePort " + Utf8(p->name));
    if (!p->open) return Fail(ERROR_INVALID_HANDLE);
    if (p->docOpen) {
      if (p->device) Disconnect(*p);
      else p->out.close();
      p->docOpen = false;
    }
    p->open = false;
    --p->owner->open_;
    return TRUE;
  }

  static BOOL GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR, LPWSTR, DWORD, LPWSTR lpOutBuffer,
                                     DWORD cbOutBuffer, LPDWORD lpcbReturned) {
    PortMonitor::Port* p = PortOf(hPort);
    if (!p) return Fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> g(p->owner->mutex_);
    Log(*p, "GetPrinterDataFromPort " + Utf8(p->name) + " " + std::to_string(ControlID));
    if (ControlID == IOCTL_PAR_SET_INFORMATION) return TRUE;
    if (ControlID != IOCTL_PAR_QUERY_DEVICE_ID || !lpcbReturned) return Fail(ERROR_INVALID_PARAMETER);
    *lpcbReturned = 0;
    if (p->deviceId.empty()) return Fail(ERROR_NOT_READY);
    if (!lpOutBuffer || cbOutBuffer < p->deviceId.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(lpOutBuffer, p->deviceId.data(), p->deviceId.size());
    *lpcbReturned = static_cast<DWORD>(p->deviceId.size());
    return TRUE;
  }

  static BOOL SetPortTimeOuts(HANDLE hPort, LPCOMMTIMEOUTS lpCTO, DWORD) {
    PortMonitor::Port* p = PortOf(hPort);
    if (!p || !lpCTO) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> g(p->owner->mutex_);
    Log(*p, "SetPortTimeOuts " + Utf8(p->name));
    p->timeouts.push_back(*lpCTO);
    return TRUE;
  }
};

PortMonitor::PortMonitor() {
  table_.cbSize = sizeof(MONITOR2);
  table_.pfnOpenPort = PortMonitorEntries::OpenPort;
  table_.pfnStartDocPort = PortMonitorEntries::StartDocPort;
  table_.pfnWritePort = PortMonitorEntries::WritePort;
  table_.pfnReadPort = PortMonitorEntries::ReadPort;
  table_.pfnEndDocPort = PortMonitorEntries::EndDocPort;
  table_.pfnClosePort = PortMonitorEntries::ClosePort;
  table_.pfnGetPrinterDataFromPort = PortMonitorEntries::GetPrinterDataFromPort;
  table_.pfnSetPortTimeOuts = PortMonitorEntries::SetPortTimeOuts;
}

PortMonitor::~PortMonitor() {
  for (auto& p : ports_) {
    if (p->fd >= 0) ::close(p->fd);
  }
}

PortMonitor::Port* PortMonitor::Find(std::u16string_view name) {
  for (auto& p : ports_)
    if (compat::EqualNoCase(p->name, name)) return p.get();
  return nullptr;
}

PortMonitor::Port& PortMonitor::FindOrAdd(std::u16string_view name) {
  if (Port* p = Find(name)) return *p;
  ports_.push_back(std::make_unique<Port>());
  Port& p = *ports_.back();
  p.owner = this;
  p.name = name;
  return p;
}

void PortMonitor::AddFilePort(std::u16string_view name, std::filesystem::path file, bool replace) {
  std::lock_guard<std::mutex> g(mutex_);
  Port* p = &FindOrAdd(name);
  p->device = false;
  p->file = std::move(file);
  p->replaceFile = replace;
}

void PortMonitor::AddDevicePort(std::u16string_view name, std::string address, uint16_t port, bool network) {
  std::lock_guard<std::mutex> g(mutex_);
  Port* p = &FindOrAdd(name);
  p->device = true;
  p->network = network;
  p->address = std::move(address);
  p->tcpPort = port;
}

#define KP_PORT_SETTER(fn, field, type)                  \
  void PortMonitor::fn(std::u16string_view name, type v) { \
    std::lock_guard<std::mutex> g(mutex_);               \
    if (Port* p = Find(name)) p->field = std::move(v);   \
  }
KP_PORT_SETTER(SetDeviceId, deviceId, std::string)
KP_PORT_SETTER(FailOpen, failOpen, DWORD)
KP_PORT_SETTER(FailStartDoc, failStartDoc, DWORD)
KP_PORT_SETTER(FailRead, failRead, DWORD)
KP_PORT_SETTER(FailWrite, failWrite, DWORD)
KP_PORT_SETTER(LimitWrite, writeLimit, DWORD)
KP_PORT_SETTER(SetPortTimeout, timeoutMs, DWORD)
KP_PORT_SETTER(SetDrainIdleLimit, drainIdleMs, DWORD)
#undef KP_PORT_SETTER

std::vector<std::string> PortMonitor::Calls() const {
  std::lock_guard<std::mutex> g(mutex_);
  return calls_;
}

std::vector<DocRecord> PortMonitor::Docs() const {
  std::lock_guard<std::mutex> g(mutex_);
  return docs_;
}

std::vector<COMMTIMEOUTS> PortMonitor::Timeouts(std::u16string_view name) const {
  std::lock_guard<std::mutex> g(mutex_);
  for (const auto& p : ports_)
    if (compat::EqualNoCase(p->name, name)) return p->timeouts;
  return {};
}

size_t PortMonitor::OpenPorts() const {
  std::lock_guard<std::mutex> g(mutex_);
  return open_;
}

ULONGLONG PortMonitor::WriteTimeoutStart(std::u16string_view name) const {
  std::lock_guard<std::mutex> g(mutex_);
  for (const auto& p : ports_)
    if (compat::EqualNoCase(p->name, name)) return p->writeTimeoutStart;
  return 0;
}

size_t PortMonitor::WriteWaits() const {
  std::lock_guard<std::mutex> g(mutex_);
  return writeWaits_;
}

bool PortMonitor::WaitForWriteWaits(size_t count, std::chrono::milliseconds realTimeout) const {
  std::unique_lock<std::mutex> g(mutex_);
  return changed_.wait_for(g, realTimeout, [&] { return writeWaits_ >= count; });
}

uint64_t PortMonitor::DrainedBytes() const { return drained_.load(); }

void PortMonitor::ClearRecords() {
  std::lock_guard<std::mutex> g(mutex_);
  calls_.clear();
  docs_.clear();
  for (auto& p : ports_) p->timeouts.clear();
}

}  // namespace kphost
