// The monitor's client of a network device's raw printing port, TCP 9100:
// PJL queries and status-tool blocks go straight to the device instead of
// through the port monitor. One object serves one exchange (blocking
// socket) or one open session of a port (non-blocking socket, optionally
// kept alive with empty PJL commands).
//
// WinSock: the caller has started the library (the port context does at
// its first open); the client makes no WSAStartup of its own. Names are
// resolved with getaddrinfo and freeaddrinfo looked up at run time in
// "ws2_32"; when it is missing or lacks them, an IPv4-only resolver over
// gethostbyname serves.
//
// Memory: TcpExchange and TcpOpen make their objects in blocks of the
// monitor's heap (jobmon/heap.h); TcpClose frees a session's.
//
// Threads: an object is used by one thread at a time (inside one exchange,
// or as a port's open session under the port mutex). The C functions keep
// no state of their own.
//
// Time: the waits between receive rounds and tries are Sleep on the
// system's clock (virtual in tests); the blocking receive time-out is the
// socket's SO_RCVTIMEO and runs in real time.
//
// Device: each client connects to the TCP port of the RawPrintService it
// is given (jobmon/device_services.h; the port's, from its endpoint) and a
// blocking one takes that service's receive time-out; without one, port
// 9100 and kTcpReceiveTimeoutMs.
#pragma once

#include <cstddef>

#include "compat/win_types.h"
#include "compat/winsock.h"
#include "jobmon/device_services.h"
#include "jobmon/heap.h"

namespace jobmon {

// Wait between two receive rounds of a non-blocking client, and between two
// tries of TcpExchange and TcpReceiveOn.
constexpr DWORD kTcpRoundWaitMs = 1000;
// Rounds of one non-blocking Receive with keep-alive (1 without).
constexpr int kTcpKeepAliveRounds = 5;
// Receive tries of TcpExchange and TcpReceiveOn.
constexpr int kTcpReceiveTries = 3;

// "ConnectTime" (REG_DWORD) under HKLM kMonitorPrintersKey
// (jobmon/registry_keys.h): receive rounds between two keep-alive commands.
// Missing, of another type or 0 gives kDefaultConnectTime; larger than
// kMaxConnectTime gives kMaxConnectTime.
inline constexpr char16_t kConnectTimeValue[] = u"ConnectTime";
constexpr DWORD kDefaultConnectTime = 5;
constexpr DWORD kMaxConnectTime = 1000;

// The keep-alive command: UEL, an empty PJL line, UEL (24 bytes, no NUL).
inline constexpr char kTcpKeepAliveCommand[] = "\x1b%-12345X@PJL\r\n\x1b%-12345X";
constexpr DWORD kTcpKeepAliveLength = sizeof kTcpKeepAliveCommand - 1;
static_assert(kTcpKeepAliveLength == 24);

// The keep-alive period as the registry gives it now (see kConnectTimeValue).
DWORD ReadConnectTime();

class TcpPrinterClient {
 public:
  // `blocking` 1: a blocking socket with the receive time-out of `service`;
  // 0: non-blocking. `keepAlive` (non-blocking only): Receive makes up to
  // kTcpKeepAliveRounds rounds and sends the keep-alive command. Connect
  // goes to the TCP port of `service`. Reads ConnectTime. No socket yet.
  TcpPrinterClient(BOOL blocking, BOOL keepAlive, const RawPrintService& service = {});
  // Frees the address list; the socket is made blocking and closed.
  virtual ~TcpPrinterClient();
  TcpPrinterClient(const TcpPrinterClient&) = delete;
  TcpPrinterClient& operator=(const TcpPrinterClient&) = delete;

  // Resolves `host` (getaddrinfo: no service, any family, stream, TCP; the
  // previous list is freed and the new one kept) and connects to the
  // service's port of the first address that answers, in the resolver's order. Per
  // address: a socket of its family, type and protocol; blocking: receive
  // time-out, then blocking mode; non-blocking: non-blocking mode, and a
  // connect that would block is waited for with select (write and except
  // sets, no time limit). An address that fails at any step is closed and
  // the next one tried. 1 connected, 0 failed (null host, unresolvable name:
  // no socket is made; last error the resolver's or the last connect's). A
  // socket of an earlier Connect is closed first.
  BOOL Connect(const char* host);

  // Sends all `length` bytes (a non-blocking socket whose buffer is full is
  // waited on for writability). 1 sent, 0 failed with the WinSock error in
  // LastError() (WSAENOTCONN without a connection; WSAEINVAL for null bytes
  // with a length). A length of 0 sends nothing and gives 1.
  BOOL Send(const void* bytes, DWORD length);

  // Receives into buffer[*total, size): what arrives is appended and *total
  // grows; at most `size` bytes are ever written.
  // Blocking: recv until the device closes the connection (1) or a recv
  // fails (0, the error kept; WSAETIMEDOUT when the receive time-out
  // passed); bytes read before stay counted.
  // Non-blocking: rounds of one recv each, kTcpKeepAliveRounds with
  // keep-alive, else 1. Data gives 1; a recv that would block changes
  // nothing; another failure gives 0 and ends the rounds; the device's
  // closing ends them with 1. With keep-alive each round then sends the
  // keep-alive command when the round counter (rounds made before this one
  // over the object's life) is a non-zero multiple of the keep-alive period
  // (so with period 5 after the 5th, 10th, ... round, never in the first),
  // waits kTcpRoundWaitMs and counts itself.
  // A full buffer ends the receive with 1 and last error WSAEMSGSIZE (the
  // rest stays unread). A would-block error left at the end is cleared, so
  // LastError() is 0 after a clean receive. 0 without a connection
  // (WSAENOTCONN) or for null pointers or *total > size (WSAEINVAL).
  BOOL Receive(char* buffer, DWORD size, DWORD* total);

  LONG LastError() const { return lastError_; }
  BOOL IsBlocking() const { return blocking_; }
  DWORD KeepAlivePeriod() const { return keepAlivePeriod_; }
  LONG Rounds() const { return rounds_; }
  BOOL KeepsAlive() const { return keepAlive_; }
  const RawPrintService& Service() const { return service_; }
  // INVALID_SOCKET while not connected.
  SOCKET Socket() const { return socket_; }

 private:
  struct Resolver;
  void CloseSocket();
  void FreeAddresses();
  BOOL ReceiveBlocking(char* buffer, DWORD size, DWORD* total);
  BOOL ReceiveNonBlocking(char* buffer, DWORD size, DWORD* total);

  addrinfo* addresses_ = nullptr;  // of the last lookup
  LONG lastError_ = 0;             // last WinSock error; 0 after a clean receive
  BOOL blocking_ = 0;
  DWORD keepAlivePeriod_ = kDefaultConnectTime;  // 1 to kMaxConnectTime
  LONG rounds_ = 0;                              // non-blocking rounds made so far
  BOOL keepAlive_ = 0;
  RawPrintService service_;
  SOCKET socket_ = INVALID_SOCKET;
  HeapObject<Resolver> resolver_;  // the functions that made addresses_
};

// One exchange: a blocking client with keep-alive of `service` connects to `host`, sends
// the whole request, sets *total to 0 and makes up to kTcpReceiveTries
// receives, each after a wait of kTcpRoundWaitMs, until data has arrived or
// a receive fails; the client is then destroyed. The result of the last
// receive (1/0), 0 when the client, the connection or the send failed.
int TcpExchange(const char* host, const void* request, DWORD length, char* reply, DWORD size, DWORD* total,
                const RawPrintService& service = {});

// Opens a port's session: a non-blocking client of `service` with `keepAlive`, stored in
// *client (null when it cannot be made) even when the connection fails, so
// that the caller closes it with TcpClose. 1 connected; 0 for a null host
// (nothing connected), a failed connection or a null `client`.
int TcpOpen(TcpPrinterClient** client, const char* host, BOOL keepAlive, const RawPrintService& service = {});
// Send on the session; 0 for a null client.
int TcpSendOn(TcpPrinterClient* client, const void* bytes, DWORD length);
// Sets *total to 0 and makes up to kTcpReceiveTries receives, kTcpRoundWaitMs
// apart, stopping at the first that brings data or fails. The result of the
// last receive; 0 for a null client or total.
int TcpReceiveOn(TcpPrinterClient* client, char* buffer, DWORD size, DWORD* total);
// Destroys the session's client when there is one; 1.
int TcpClose(TcpPrinterClient* client);

}  // namespace jobmon
