#include "host/standin/port_monitor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/time.h>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "compat/codepage.h"

namespace kphost {

struct PortMonitor::Port {
  PortMonitor* owner = nullptr;
  std::u16string name;
  bool device = false;
  std::filesystem::path file;
  std::string address;
  uint16_t tcpPort = 0;
  std::string deviceId;
  DWORD failOpen = 0, failStartDoc = 0, failRead = 0, failWrite = 0, writeLimit = 0;
  std::vector<COMMTIMEOUTS> timeouts;
  bool open = false;
  bool docOpen = false;
  int fd = -1;
  std::ofstream out;
};

namespace {

constexpr DWORD kReadWaitCapMs = 200;
constexpr DWORD kReadWaitFloorMs = 50;
constexpr int kDrainMs = 500;
constexpr DWORD kConnectionReset = 10054;  // WSAECONNRESET
// A small send buffer, so that a device that stops reading holds the writer
// back after a few kilobytes.
constexpr int kSendBuffer = 4096;

std::string Utf8(std::u16string_view s) { return compat::Utf16ToUtf8(s); }

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

int Connect(const std::string& address, uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Ends a connection: no more sending, then what the device still says is
// read and dropped until it closes, so that it sees a clean end.
void Disconnect(int& fd) {
  if (fd < 0) return;
  ::shutdown(fd, SHUT_WR);
  char buf[512];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kDrainMs) <= 0) break;
    if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
  }
  ::close(fd);
  fd = -1;
}

}  // namespace

struct PortMonitorEntries {
  static PortMonitor::Port* PortOf(HANDLE h) { return static_cast<PortMonitor::Port*>(h); }

  static void Log(PortMonitor::Port& p, std::string line) { p.owner->calls_.push_back(std::move(line)); }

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
    if (p->device) {
      p->fd = Connect(p->address, p->tcpPort);
      if (p->fd < 0) return Fail(ERROR_NOT_READY);
    } else {
      std::error_code ec;
      std::filesystem::create_directories(p->file.parent_path(), ec);
      p->out.open(p->file, std::ios::binary | std::ios::app);
      if (!p->out) return Fail(ERROR_ACCESS_DENIED);
    }
    p->docOpen = true;
    return TRUE;
  }

  static BOOL WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
    PortMonitor::Port* p = PortOf(hPort);
    if (!p || !pcbWritten) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> g(p->owner->mutex_);
    *pcbWritten = 0;
    Log(*p, "WritePort " + Utf8(p->name) + " " + std::to_string(cbBuf));
    if (!p->docOpen) return Fail(ERROR_INVALID_HANDLE);
    if (p->failWrite) return Fail(p->failWrite);
    const DWORD n = p->writeLimit ? std::min(cbBuf, p->writeLimit) : cbBuf;
    if (p->device) {
      // A device that takes nothing within the write time-out (at least 50,
      // at most 200 ms of real time) gives ERROR_TIMEOUT with what it took;
      // one that dropped the connection gives WSAECONNRESET.
      const DWORD asked = p->timeouts.empty() ? kReadWaitCapMs : p->timeouts.back().WriteTotalTimeoutConstant;
      const DWORD wait = std::clamp(asked, kReadWaitFloorMs, kReadWaitCapMs);
      timeval tv{0, static_cast<suseconds_t>(wait) * 1000};
      ::setsockopt(p->fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      DWORD at = 0;
      int error = 0;
      while (at < n) {
        const ssize_t sent = ::send(p->fd, pBuffer + at, n - at, MSG_NOSIGNAL);
        if (sent <= 0) {
          error = sent < 0 ? errno : EPIPE;
          break;
        }
        at += static_cast<DWORD>(sent);
      }
      *pcbWritten = at;
      if (at < n) {
        if (error == EAGAIN || error == EWOULDBLOCK) return Fail(ERROR_TIMEOUT);
        if (error == ECONNRESET || error == EPIPE) return Fail(kConnectionReset);
        return Fail(ERROR_WRITE_FAULT);
      }
    } else {
      p->out.write(reinterpret_cast<const char*>(pBuffer), n);
      if (!p->out) return Fail(ERROR_WRITE_FAULT);
      *pcbWritten = n;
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
    if (p->device) Disconnect(p->fd);
    else p->out.close();
    p->docOpen = false;
    return TRUE;
  }

  static BOOL ClosePort(HANDLE hPort) {
    PortMonitor::Port* p = PortOf(hPort);
    if (!p) return Fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> g(p->owner->mutex_);
    Log(*p, "ClosePort " + Utf8(p->name));
    if (!p->open) return Fail(ERROR_INVALID_HANDLE);
    if (p->docOpen) {
      if (p->device) Disconnect(p->fd);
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

void PortMonitor::AddFilePort(std::u16string_view name, std::filesystem::path file) {
  std::lock_guard<std::mutex> g(mutex_);
  Port* p = &FindOrAdd(name);
  p->device = false;
  p->file = std::move(file);
}

void PortMonitor::AddDevicePort(std::u16string_view name, std::string address, uint16_t port) {
  std::lock_guard<std::mutex> g(mutex_);
  Port* p = &FindOrAdd(name);
  p->device = true;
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

void PortMonitor::ClearRecords() {
  std::lock_guard<std::mutex> g(mutex_);
  calls_.clear();
  docs_.clear();
  for (auto& p : ports_) p->timeouts.clear();
}

}  // namespace kphost
