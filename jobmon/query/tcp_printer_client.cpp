/*
 * Talks to a printer's raw printing port over TCP. Connect resolves the host, tries the addresses
 * in turn and keeps the first socket that connects; Send and Receive then work on that socket and
 * leave the reason for a failure in lastError_. A client is either blocking, with a receive
 * time-out set on the socket, or non-blocking, with receiving done in timed rounds that can send a
 * keep-alive. TcpExchange runs one request and reply on a client of its own, while TcpOpen,
 * TcpSendOn, TcpReceiveOn and TcpClose work on a client the caller holds.
 */
#include "jobmon/query/tcp_printer_client.h"

#include <cstdlib>
#include <cstring>

#include "compat/module.h"
#include "compat/registry.h"
#include "compat/timeapi.h"
#include "jobmon/heap.h"
#include "jobmon/proc_address.h"
#include "jobmon/registry_keys.h"

namespace jobmon {

namespace {

// Writes `port` into a resolved address of family AF_INET or AF_INET6.
bool SetPort(sockaddr* address, size_t length, USHORT port) {
  // The length is checked along with the family, so the port is not written past the end of a
  // short address.
  if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    reinterpret_cast<sockaddr_in*>(address)->sin_port = htons(port);
    return true;
  }
  if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    reinterpret_cast<sockaddr_in6*>(address)->sin6_port = htons(port);
    return true;
  }
  return false;
}

// Waits for `s` to become writable; true when it is (false also for a
// connect that failed, which shows in the except set).
bool WaitWritable(SOCKET s, const timeval* limit) {
  // A null `limit` makes select wait without a time limit. WinSock ignores its first argument.
  ws_fd_set writable, failed;
  WS_FD_ZERO(&writable);
  WS_FD_ZERO(&failed);
  WS_FD_SET(s, &writable);
  WS_FD_SET(s, &failed);
  const int n = select(0, nullptr, &writable, &failed, limit);
  return n > 0 && WS_FD_ISSET(s, &writable) && !WS_FD_ISSET(s, &failed);
}

using GetAddrInfoFn = int(const char*, const char*, const addrinfo*, addrinfo**);
using FreeAddrInfoFn = void(addrinfo*);

// IPv4-only name resolution over gethostbyname, for a machine whose
// WinSock lacks getaddrinfo: one AF_INET node per address, in one block
// each, with the hints' type and protocol.
void V4FreeAddrInfo(addrinfo* list) {
  while (list) {
    // The link is read before the node that holds it is freed.
    addrinfo* next = list->ai_next;
    std::free(list);
    list = next;
  }
}

addrinfo* V4Node(const in_addr& address, const addrinfo* hints) {
  // The node and its address share one block, so a single free releases both; calloc leaves
  // ai_next null, which ends the list.
  auto* block = static_cast<unsigned char*>(std::calloc(1, sizeof(addrinfo) + sizeof(sockaddr_in)));
  if (!block) return nullptr;
  auto* node = reinterpret_cast<addrinfo*>(block);
  auto* sin = reinterpret_cast<sockaddr_in*>(block + sizeof(addrinfo));
  sin->sin_family = AF_INET;
  sin->sin_addr = address;
  node->ai_family = AF_INET;
  node->ai_socktype = hints ? hints->ai_socktype : SOCK_STREAM;
  node->ai_protocol = hints ? hints->ai_protocol : IPPROTO_TCP;
  node->ai_addrlen = sizeof(sockaddr_in);
  node->ai_addr = reinterpret_cast<sockaddr*>(sin);
  return node;
}

int V4GetAddrInfo(const char* node, const char* /*service*/, const addrinfo* hints, addrinfo** result) {
  if (!result) return WSA_INVALID_PARAMETER;
  *result = nullptr;
  if (!node) return EAI_NONAME;
  if (hints && hints->ai_family != AF_UNSPEC && hints->ai_family != AF_INET) return EAI_FAMILY;
  in_addr numeric{};
  numeric.s_addr = inet_addr(node);
  if (numeric.s_addr != INADDR_NONE || std::strcmp(node, "255.255.255.255") == 0) {
    *result = V4Node(numeric, hints);
    return *result ? 0 : EAI_MEMORY;
  }
  const hostent* entry = gethostbyname(node);
  if (!entry || entry->h_addrtype != AF_INET || entry->h_length != sizeof(in_addr) || !entry->h_addr_list)
    return EAI_NONAME;
  // `tail` points at the link to fill next, so the nodes keep the order of the host entry.
  addrinfo** tail = result;
  for (char** a = entry->h_addr_list; *a; ++a) {
    in_addr address;
    std::memcpy(&address, *a, sizeof address);
    *tail = V4Node(address, hints);
    if (!*tail) {
      // Frees the nodes made so far, so the caller gets a full list or none.
      V4FreeAddrInfo(*result);
      *result = nullptr;
      return EAI_MEMORY;
    }
    tail = &(*tail)->ai_next;
  }
  return *result ? 0 : EAI_NONAME;
}

}  // namespace

// The name functions of "ws2_32" when it has both, else the IPv4-only pair.
struct TcpPrinterClient::Resolver {
  HMODULE module = nullptr;
  GetAddrInfoFn* resolve = &V4GetAddrInfo;
  FreeAddrInfoFn* release = &V4FreeAddrInfo;

  Resolver() {
    module = LoadLibraryA("ws2_32.dll");
    if (!module) return;
    auto* r = ProcAddress<GetAddrInfoFn>(module, "getaddrinfo");
    auto* f = ProcAddress<FreeAddrInfoFn>(module, "freeaddrinfo");
    // Both or neither: a list must be released by the partner of the function that made it.
    if (r && f) {
      resolve = r;
      release = f;
    } else {
      FreeLibrary(module);
      module = nullptr;
    }
  }
  ~Resolver() {
    if (module) FreeLibrary(module);
  }
  // A copy would free the same module twice.
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;
};

DWORD ReadConnectTime() {
  DWORD value = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMonitorPrintersKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0, data = 0, size = sizeof data;
    if (RegQueryValueExW(key, kConnectTimeValue, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof data)
      value = data;
    RegCloseKey(key);
  }
  // A missing, mistyped or zero value gives the default. Zero must not get through, because
  // ReceiveNonBlocking divides by this number.
  if (value == 0) return kDefaultConnectTime;
  return value > kMaxConnectTime ? kMaxConnectTime : value;
}

TcpPrinterClient::TcpPrinterClient(BOOL blocking, BOOL keepAlive, const RawPrintService& service)
    : blocking_(blocking ? 1 : 0),
      keepAlivePeriod_(ReadConnectTime()),
      keepAlive_(keepAlive ? 1 : 0),
      service_(service) {}

TcpPrinterClient::~TcpPrinterClient() {
  FreeAddresses();
  CloseSocket();
}

void TcpPrinterClient::FreeAddresses() {
  // The list goes before the resolver, whose destructor unloads the library that the release
  // function lives in.
  if (addresses_) resolver_->release(addresses_);
  addresses_ = nullptr;
  resolver_.reset();
}

void TcpPrinterClient::CloseSocket() {
  // Makes a second call do nothing, so both Connect and the destructor can call this freely.
  if (socket_ == INVALID_SOCKET) return;
  ULONG blockingMode = 0;
  ioctlsocket(socket_, FIONBIO, &blockingMode);
  closesocket(socket_);
  socket_ = INVALID_SOCKET;
}

// Drops an existing connection before anything else, so even a call with a null host leaves the
// client disconnected. The resolver is made anew each time and kept as long as its address list.
BOOL TcpPrinterClient::Connect(const char* host) {
  CloseSocket();
  if (!host) {
    lastError_ = WSAEINVAL;
    return 0;
  }
  FreeAddresses();
  resolver_ = MakeHeapObject<Resolver>();
  if (!resolver_) {
    lastError_ = WSA_NOT_ENOUGH_MEMORY;
    return 0;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  const int resolved = resolver_->resolve(host, nullptr, &hints, &list);
  if (resolved != 0 || !list) {
    if (list) resolver_->release(list);
    resolver_.reset();
    lastError_ = resolved ? resolved : WSAHOST_NOT_FOUND;
    return 0;
  }
  addresses_ = list;
  const USHORT port = service_.port;
  for (addrinfo* a = addresses_; a; a = a->ai_next) {
    // The service name passed to the resolver is null, so the port has to be filled in here;
    // addresses of other families are skipped.
    if (!a->ai_addr || !SetPort(a->ai_addr, a->ai_addrlen, port)) continue;
    const SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) {
      lastError_ = WSAGetLastError();
      continue;
    }
    bool ready;
    if (blocking_) {
      // WinSock takes this option as a DWORD in milliseconds.
      const DWORD timeout = service_.receiveTimeoutMs;
      ULONG blockingMode = 0;
      ready = setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout) == 0 &&
              ioctlsocket(s, FIONBIO, &blockingMode) == 0;
    } else {
      ULONG nonBlocking = 1;
      ready = ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
    }
    if (ready) {
      if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) {
        socket_ = s;
        return 1;
      }
      lastError_ = WSAGetLastError();
      // A non-blocking connect normally reports would-block while it is under way. The wait has no
      // limit of its own and ends when the socket becomes writable or shows as failed; after a
      // failure the socket is closed and the next address is tried.
      if (!blocking_ && lastError_ == WSAEWOULDBLOCK && WaitWritable(s, nullptr)) {
        lastError_ = 0;
        socket_ = s;
        return 1;
      }
    } else {
      lastError_ = WSAGetLastError();
    }
    closesocket(s);
  }
  return 0;
}

BOOL TcpPrinterClient::Send(const void* bytes, DWORD length) {
  if (socket_ == INVALID_SOCKET) {
    lastError_ = WSAENOTCONN;
    return 0;
  }
  // Checked after the socket but before the pointer, so an empty send on an open connection
  // succeeds even with null bytes.
  if (length == 0) return 1;
  if (!bytes) {
    lastError_ = WSAEINVAL;
    return 0;
  }
  const char* at = static_cast<const char*>(bytes);
  DWORD left = length;
  while (left > 0) {
    // send takes an int, so one call is capped at 0x40000000 bytes; 0xC0000000 bytes would take at
    // least three calls.
    const int chunk = left > 0x40000000u ? 0x40000000 : static_cast<int>(left);
    const int n = send(socket_, at, chunk, 0);
    if (n == SOCKET_ERROR) {
      lastError_ = WSAGetLastError();
      // A non-blocking socket whose send buffer is full: wait until the
      // device takes data, as a blocking socket would.
      if (lastError_ == WSAEWOULDBLOCK) {
        const timeval limit{static_cast<long>(kTcpReceiveTimeoutMs / 1000), 0};
        // `at` has not moved, so the same bytes are offered again.
        if (WaitWritable(socket_, &limit)) continue;
      }
      return 0;
    }
    at += n;
    left -= static_cast<DWORD>(n);
  }
  return 1;
}

// `*total` goes in as the number of bytes already in the buffer, and new data are added behind
// them. A caller starting afresh must set it to 0.
BOOL TcpPrinterClient::Receive(char* buffer, DWORD size, DWORD* total) {
  if (!buffer || !total || *total > size) {
    lastError_ = WSAEINVAL;
    return 0;
  }
  if (socket_ == INVALID_SOCKET) {
    lastError_ = WSAENOTCONN;
    return 0;
  }
  const BOOL result = blocking_ ? ReceiveBlocking(buffer, size, total) : ReceiveNonBlocking(buffer, size, total);
  // Having no data yet is no error on a non-blocking socket, so the code is cleared.
  if (lastError_ == WSAEWOULDBLOCK) lastError_ = 0;
  return result;
}

// Reads until the device closes the connection, the buffer is full or the time-out strikes. A full
// buffer returns 1 with WSAEMSGSIZE; a time-out returns 0, but bytes that came before it stay
// counted in `*total`.
BOOL TcpPrinterClient::ReceiveBlocking(char* buffer, DWORD size, DWORD* total) {
  for (;;) {
    if (*total >= size) {
      lastError_ = WSAEMSGSIZE;
      return 1;
    }
    const DWORD room = size - *total;
    const int n = recv(socket_, buffer + *total, room > 0x40000000u ? 0x40000000 : static_cast<int>(room), 0);
    if (n == 0) {
      lastError_ = 0;
      return 1;
    }
    if (n == SOCKET_ERROR) {
      lastError_ = WSAGetLastError();
      // A blocking socket reports its receive time-out as would-block.
      if (lastError_ == WSAEWOULDBLOCK) lastError_ = WSAETIMEDOUT;
      return 0;
    }
    *total += static_cast<DWORD>(n);
  }
}

BOOL TcpPrinterClient::ReceiveNonBlocking(char* buffer, DWORD size, DWORD* total) {
  BOOL result = 1;
  // Without keep-alive there is one read and no waiting here; the retry loops of the callers do
  // the waiting.
  const int rounds = keepAlive_ ? kTcpKeepAliveRounds : 1;
  for (int round = 0; round < rounds; ++round) {
    if (*total >= size) {
      lastError_ = WSAEMSGSIZE;
      return 1;
    }
    const DWORD room = size - *total;
    const int n = recv(socket_, buffer + *total, room > 0x40000000u ? 0x40000000 : static_cast<int>(room), 0);
    bool end = false;
    if (n > 0) {
      *total += static_cast<DWORD>(n);
      lastError_ = 0;
    } else if (n == 0) {
      // The device closed the connection: nothing more will come.
      lastError_ = 0;
      end = true;
    } else {
      lastError_ = WSAGetLastError();
      if (lastError_ != WSAEWOULDBLOCK) {
        result = 0;
        end = true;
      }
    }
    if (end || !keepAlive_) break;
    // rounds_ lives in the client and counts on across calls, so the spacing holds over several
    // receives. With a period of 5, the command goes out at counts 5, 10 and so on; count 0 is
    // left out.
    if (rounds_ != 0 && static_cast<DWORD>(rounds_) % keepAlivePeriod_ == 0 &&
        !Send(kTcpKeepAliveCommand, kTcpKeepAliveLength)) {
      // The connection is gone; Send kept its error.
      ++rounds_;
      return 0;
    }
    Sleep(kTcpRoundWaitMs);
    ++rounds_;
  }
  return result;
}

int TcpExchange(const char* host, const void* request, DWORD length, char* reply, DWORD size, DWORD* total,
                const RawPrintService& service) {
  if (!total) return 0;
  // Blocking, so each receive is bounded by the service's time-out. The client is destroyed on
  // return, which closes the connection.
  HeapObject<TcpPrinterClient> client = MakeHeapObject<TcpPrinterClient>(1, 1, service);
  if (!client || !client->Connect(host) || !client->Send(request, length)) return 0;
  *total = 0;
  int result = 0;
  for (int i = 0; i < kTcpReceiveTries; ++i) {
    Sleep(kTcpRoundWaitMs);
    result = client->Receive(reply, size, total);
    // Stops on an error or on the first data. A receive that succeeds with no bytes is tried
    // again, up to kTcpReceiveTries.
    if (!result || *total > 0) break;
  }
  return result;
}

int TcpOpen(TcpPrinterClient** client, const char* host, BOOL keepAlive, const RawPrintService& service) {
  if (!client) return 0;
  HeapObject<TcpPrinterClient> made = MakeHeapObject<TcpPrinterClient>(0, keepAlive, service);
  *client = made.release();
  // `*client` is already set here, so a failed connect still leaves the caller an object to pass
  // to TcpClose.
  if (!*client || !host) return 0;
  return (*client)->Connect(host);
}

int TcpSendOn(TcpPrinterClient* client, const void* bytes, DWORD length) {
  return client ? client->Send(bytes, length) : 0;
}

int TcpReceiveOn(TcpPrinterClient* client, char* buffer, DWORD size, DWORD* total) {
  if (!client || !total) return 0;
  *total = 0;
  int result = 0;
  for (int i = 0; i < kTcpReceiveTries; ++i) {
    // The first try runs at once; the wait comes between tries.
    if (i > 0) Sleep(kTcpRoundWaitMs);
    result = client->Receive(buffer, size, total);
    if (!result || *total > 0) break;
  }
  return result;
}

int TcpClose(TcpPrinterClient* client) {
  // Takes ownership, so the client's destructor frees the addresses and closes the socket on
  // return. The pointer must not be used after this call.
  HeapObject<TcpPrinterClient> owned(client);
  return 1;
}

}  // namespace jobmon
