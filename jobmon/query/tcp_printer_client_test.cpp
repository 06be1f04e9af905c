// The TCP 9100 client against a scripted device on loopback. The waits
// between rounds and tries run on the virtual clock, so the clock's advance
// tells how many receives were made; the blocking receive time-out is
// shortened for the tests.
#include "jobmon/query/tcp_printer_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compat/module.h"
#include "compat/registry.h"
#include "compat/testing/module.h"
#include "compat/testing/test_system.h"
#include "compat/testing/winsock.h"
#include "compat/timeapi.h"
#include "jobmon/heap.h"
#include "jobmon/testing/fake_tcp_printer.h"
#include "jobmon/registry_keys.h"

namespace jobmon::testing {
namespace {

using Then = FakeTcpPrinter::Then;

const std::string kRequest = "\x1b%-12345X@PJL INFO ID\r\n\x1b%-12345X";
// Tests compare the received bytes with this whole string, so the CR LF pairs, the quotes and the
// closing form feed must come through unchanged.
const std::string kReply = "@PJL INFO ID\r\n\"Sendrix TR718 d\"\r\n\f";
// Built with the explicit length, so the array's closing NUL stays out and a recorded session can
// be compared byte for byte.
const std::string kKeepAlive(kTcpKeepAliveCommand, kTcpKeepAliveLength);
// This passes in real time, so a test that lets a blocking receive run out really waits for it,
// and virtual time does not count it.
constexpr DWORD kTestReceiveTimeoutMs = 200;

// Counts matches that do not overlap, since the search goes on behind each match: two 24-byte
// commands in a row are found at 0 and 24. `what` must not be empty, or the search would stay at
// one position and never end.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The resolver of a fake "ws2_32": "printer.test" gives the addresses below,
// in this order; other names are not found.
const char* g_fakeAddresses[4] = {};

// Stands in for the run-time lookup. It has the linked getaddrinfo turn each address text into
// real nodes and chains them into one list, so the linked freeaddrinfo can release the result.
int FakeGetAddrInfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  *result = nullptr;
  if (!node || std::strcmp(node, "printer.test") != 0) return EAI_NONAME;
  // `tail` is the link to fill next: first the caller's pointer, then the ai_next of the last
  // node. Each lookup is thus appended and the order of g_fakeAddresses is kept, which the
  // connection order test relies on.
  addrinfo** tail = result;
  for (const char* text : g_fakeAddresses) {
    if (!text) break;
    if (const int rc = getaddrinfo(text, service, hints, tail); rc != 0) return rc;
    while (*tail) tail = &(*tail)->ai_next;
  }
  return 0;
}

// sys_ is declared before peer_, so the test system exists before the device is built and is
// destroyed after it.
class TcpPrinterClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateMonitorHeap());
    // With real time the waits would be slow and Elapsed could not be compared for exact equality.
    sys_->clock().SetVirtual();
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    ASSERT_TRUE(peer_.ok());
    service_ = ServiceOf(peer_);
  }
  void TearDown() override { WSACleanup(); }

  // The raw printing port of `peer`, with the short receive time-out.
  static RawPrintService ServiceOf(const FakeTcpPrinter& peer) { return {peer.port(), kTestReceiveTimeoutMs}; }

  // The client reads the value in its constructor, so call this before making one, and after
  // making a TestSystem of the test's own. A failed ASSERT leaves only this helper, not the
  // calling test.
  void SetConnectTime(DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMonitorPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, kConnectTimeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Ms of virtual time that `f` took.
  template <class F>
  uint64_t Elapsed(F f) {
    // GetTickCount64 follows the virtual clock, so the difference is the sum of the Sleep calls in
    // `f`; time spent blocked in a socket call is not in it.
    const uint64_t before = GetTickCount64();
    f();
    return GetTickCount64() - before;
  }
  // Everything the device received on its only connection, once the
  // client has closed it.
  std::string ClosedSession() {
    // The client must be closed before this is called. The checks are EXPECT because ASSERT cannot
    // be used in a function that returns a value; hence also the test for an empty list before
    // back().
    EXPECT_TRUE(peer_.WaitForClosed(1));
    const auto sessions = peer_.Sessions();
    EXPECT_EQ(sessions.size(), 1u);
    return sessions.empty() ? std::string() : sessions.back();
  }
  // Installs a fake "ws2_32" for this system.
  void UseFakeResolver(std::initializer_list<const char*> addresses) {
    // Clears what an earlier call left, so a shorter list is not followed by old addresses. The
    // array has four slots, so pass at most four.
    std::fill(std::begin(g_fakeAddresses), std::end(g_fakeAddresses), nullptr);
    size_t i = 0;
    for (const char* a : addresses) g_fakeAddresses[i++] = a;
    sys_->modules().HideBuiltin("ws2_32");
    // Only the two resolver functions are replaced; sockets still go to the loopback device.
    // freeaddrinfo is the real one because the nodes come from the real getaddrinfo.
    sys_->modules().AddFakeModule(
        "ws2_32.dll", {{"getaddrinfo", compat::ExportOf(&FakeGetAddrInfo)},
                       {"freeaddrinfo", compat::ExportOf<void(addrinfo*)>(&freeaddrinfo)}});
  }

  compat::testing::TestSystem sys_;
  FakeTcpPrinter peer_;
  RawPrintService service_;  // where the clients of a test connect
};

TEST_F(TcpPrinterClientTest, ConnectTimeGivesTheKeepAlivePeriod) {
  // The cases lie on both sides of each limit: 0 falls back to 5, 1 and 1000 are kept, 1001 is cut
  // to 1000. 0xFFFFFFFF must also give 1000, which a signed comparison would miss.
  const struct {
    bool set;
    DWORD value;
    DWORD period;
  } cases[] = {{false, 0, 5}, {true, 0, 5}, {true, 1, 1}, {true, 7, 7}, {true, 1000, 1000}, {true, 1001, 1000},
               {true, 5000, 1000}, {true, 0xFFFFFFFFu, 1000}};
  for (const auto& c : cases) {
    // A fresh system for each case, so that no ConnectTime is left over from the case before.
    compat::testing::TestSystem sys;
    if (c.set) SetConnectTime(c.value);
    EXPECT_EQ(ReadConnectTime(), c.period) << c.value;
    EXPECT_EQ(TcpPrinterClient(0, 1).KeepAlivePeriod(), c.period) << c.value;
  }
  // A value of another type counts as missing.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMonitorPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // The text takes four bytes, as a DWORD does. Read as a number they would give 57 (0x39), a
  // valid period, so a result of 5 shows that the type is checked and not just the size.
  const char16_t text[] = u"9";
  RegSetValueExW(key, kConnectTimeValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  RegCloseKey(key);
  EXPECT_EQ(ReadConnectTime(), kDefaultConnectTime);
}

TEST_F(TcpPrinterClientTest, ExchangeSendsTheRequestAndReadsTheReplyUntilTheDeviceCloses) {
  for (const char* host : {"127.0.0.1", "localhost"}) {
    FakeTcpPrinter peer;
    ASSERT_TRUE(peer.ok());
    service_ = ServiceOf(peer);
    peer.SetScript({kReply, kRequest.size(), Then::Close});
    char reply[256];
    // The filler shows where writing stopped: the byte behind the reply must still be '#', so no
    // NUL is added and callers have to go by `total`.
    std::memset(reply, '#', sizeof reply);
    // A stale count, to show that the exchange starts from 0 and does not append behind 77 bytes.
    DWORD total = 77;
    int result = 0;
    // One wait before the first receive, which reads the whole reply.
    EXPECT_EQ(Elapsed([&] { result = TcpExchange(host, kRequest.data(), kRequest.size(), reply, sizeof reply, &total, service_); }),
              kTcpRoundWaitMs)
        << host;
    EXPECT_EQ(result, 1) << host;
    EXPECT_EQ(std::string(reply, total), kReply) << host;
    EXPECT_EQ(reply[total], '#');
    ASSERT_TRUE(peer.WaitForClosed(1));
    // The exchange's client is made with keep-alive but is blocking, so the device must see the
    // request and no keep-alive command.
    EXPECT_EQ(peer.Sessions(), std::vector<std::string>{kRequest}) << host;
  }
}

TEST_F(TcpPrinterClientTest, ExchangeWithADeviceThatAnswersNothingMakesThreeReceives) {
  peer_.SetScript({"", kRequest.size(), Then::Close});
  char reply[64];
  DWORD total = 5;
  int result = 0;
  // On a closed connection each receive ends at once with 1 and no data, so the exchange tries
  // again. A wait precedes each try, the first included: 3 x 1000 ms. TcpReceiveOn differs, as it
  // waits only between tries.
  EXPECT_EQ(Elapsed([&] { result = TcpExchange("127.0.0.1", kRequest.data(), kRequest.size(), reply, sizeof reply, &total, service_); }),
            kTcpReceiveTries * kTcpRoundWaitMs);
  EXPECT_EQ(result, 1);  // each receive met a clean end
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(ClosedSession(), kRequest);
}

TEST_F(TcpPrinterClientTest, BlockingReceiveEndsWithItsTimeOut) {
  peer_.SetScript({"", 0, Then::KeepOpen});
  TcpPrinterClient client(1, 1, service_);
  ASSERT_EQ(client.Connect("127.0.0.1"), 1);
  DWORD timeout = 0;
  int length = sizeof timeout;
  // Reads the option back from the socket, which shows that Connect really set it and the client
  // does not merely remember it.
  ASSERT_EQ(getsockopt(client.Socket(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&timeout), &length), 0);
  EXPECT_EQ(timeout, kTestReceiveTimeoutMs);
  ASSERT_EQ(client.Send(kRequest.data(), kRequest.size()), 1);
  char buffer[64];
  DWORD total = 0;
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, &total), 0);
  EXPECT_EQ(client.LastError(), WSAETIMEDOUT);
  EXPECT_EQ(total, 0u);

  // The exchange stops at that failed receive.
  int result = 1;
  // Only the one wait before the first try counts, 1000 ms. A second try would make it 2000.
  EXPECT_EQ(Elapsed([&] { result = TcpExchange("127.0.0.1", kRequest.data(), kRequest.size(), buffer, sizeof buffer, &total, service_); }),
            kTcpRoundWaitMs);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(total, 0u);
}

// Two different values, so a fixed time-out could not pass. Nothing is received here, so neither
// time is waited out.
TEST_F(TcpPrinterClientTest, BlockingClientTakesTheReceiveTimeOutOfItsService) {
  for (DWORD ms : {400u, 2500u}) {  // whole ticks of the host's socket clock
    TcpPrinterClient client(1, 1, {peer_.port(), ms});
    EXPECT_EQ(client.Service().receiveTimeoutMs, ms);
    ASSERT_EQ(client.Connect("127.0.0.1"), 1) << ms;
    DWORD timeout = 0;
    int length = sizeof timeout;
    ASSERT_EQ(getsockopt(client.Socket(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&timeout), &length), 0);
    EXPECT_EQ(timeout, ms);
  }
}

TEST_F(TcpPrinterClientTest, AReplyLongerThanTheBufferIsCutAtItsEnd) {
  const std::string longReply(40, 'r');
  for (BOOL blocking : {1, 0}) {
    FakeTcpPrinter peer;
    ASSERT_TRUE(peer.ok());
    service_ = ServiceOf(peer);
    peer.SetScript({longReply, 0, Then::Close});
    TcpPrinterClient client(blocking, 1, service_);
    ASSERT_EQ(client.Connect("127.0.0.1"), 1);
    // The reply must be there before Receive is called: a non-blocking round that finds nothing
    // would block, and the outcome would depend on timing.
    ASSERT_TRUE(peer.WaitForReplies(1));
    char buffer[24];
    std::memset(buffer, '#', sizeof buffer);
    // With size 16 and 4 bytes already counted there is room for 12, so 12 of the 40 bytes are
    // taken and 28 stay unread. The 8 bytes of the array beyond the given size must keep their
    // filler.
    DWORD total = 4;  // appended behind what the caller has
    EXPECT_EQ(client.Receive(buffer, 16, &total), 1) << blocking;
    EXPECT_EQ(total, 16u) << blocking;
    EXPECT_EQ(std::string(buffer, 24), "####" + std::string(12, 'r') + "########") << blocking;
    EXPECT_EQ(client.LastError(), WSAEMSGSIZE) << blocking;
    // A running total beyond the size is refused.
    total = 17;
    // Unsigned, 16 - 17 would wrap to a huge remaining length, so this must be refused before any
    // recv.
    EXPECT_EQ(client.Receive(buffer, 16, &total), 0);
    EXPECT_EQ(client.LastError(), WSAEINVAL);
  }
}

TEST_F(TcpPrinterClientTest, SessionReceivesTheReplyOverItsRounds) {
  peer_.SetScript({kReply, kRequest.size(), Then::KeepOpen});
  TcpPrinterClient* client = nullptr;
  ASSERT_EQ(TcpOpen(&client, "127.0.0.1", 1, service_), 1);
  ASSERT_NE(client, nullptr);
  EXPECT_FALSE(client->IsBlocking());
  EXPECT_EQ(TcpSendOn(client, kRequest.data(), kRequest.size()), 1);
  ASSERT_TRUE(peer_.WaitForReplies(1));
  char buffer[256];
  DWORD total = 99;
  int result = 0;
  // The data does not end the rounds: one receive of five rounds.
  EXPECT_EQ(Elapsed([&] { result = TcpReceiveOn(client, buffer, sizeof buffer, &total); }),
            kTcpKeepAliveRounds * kTcpRoundWaitMs);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(std::string(buffer, total), kReply);
  // The reply came in an early round; later rounds found nothing and would have blocked, and that
  // error must not be left behind.
  EXPECT_EQ(client->LastError(), 0);
  EXPECT_EQ(client->Rounds(), kTcpKeepAliveRounds);
  EXPECT_EQ(TcpClose(client), 1);
  // The five rounds were counted from 0 to 4, below the period of 5, so no keep-alive command
  // follows the request.
  EXPECT_EQ(ClosedSession(), kRequest);
}

// No data counts as success here, so TcpReceiveOn uses up its tries: 3 x 5 rounds with a wait
// each, plus 2 waits between tries, makes 17 waits or 17000 ms.
TEST_F(TcpPrinterClientTest, SilentSessionMakesThreeReceivesAndKeepsTheChannelOpen) {
  peer_.SetScript({"", 0, Then::KeepOpen});
  TcpPrinterClient* client = nullptr;
  ASSERT_EQ(TcpOpen(&client, "127.0.0.1", 1, service_), 1);
  ASSERT_EQ(TcpSendOn(client, kRequest.data(), kRequest.size()), 1);
  char buffer[64];
  DWORD total = 3;
  int result = 0;
  // Three receives of five rounds each, a wait between two receives.
  EXPECT_EQ(Elapsed([&] { result = TcpReceiveOn(client, buffer, sizeof buffer, &total); }),
            (kTcpReceiveTries * kTcpKeepAliveRounds + kTcpReceiveTries - 1) * kTcpRoundWaitMs);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(client->LastError(), 0);  // the would-block of the last round is cleared
  EXPECT_EQ(client->Rounds(), kTcpReceiveTries * kTcpKeepAliveRounds);
  TcpClose(client);
  // Rounds 0 to 14: keep-alive commands with rounds 5 and 10.
  EXPECT_EQ(ClosedSession(), kRequest + kKeepAlive + kKeepAlive);
}

TEST_F(TcpPrinterClientTest, KeepAliveFollowsEveryPeriodOfRoundsOverTheObjectsLife) {
  // After k receives of five rounds, the rounds counted before each one run
  // from 0 to 5k - 1; the multiples of the period above 0 among them.
  for (DWORD period : {1u, 2u, 5u, 7u}) {
    for (int receives = 1; receives <= 3; ++receives) {
      compat::testing::TestSystem sys;
      sys->clock().SetVirtual();
      // Has to come before TcpOpen, because a client keeps the period it read when it was made.
      SetConnectTime(period);
      FakeTcpPrinter peer;
      ASSERT_TRUE(peer.ok());
      service_ = ServiceOf(peer);
      TcpPrinterClient* client = nullptr;
      ASSERT_EQ(TcpOpen(&client, "127.0.0.1", 1, service_), 1);
      ASSERT_EQ(client->KeepAlivePeriod(), period);
      char buffer[16];
      for (int i = 0; i < receives; ++i) {
        DWORD total = 0;
        // Receive is called directly because TcpReceiveOn would repeat it on a silent device and
        // change the number of rounds.
        EXPECT_EQ(client->Receive(buffer, sizeof buffer, &total), 1);
      }
      TcpClose(client);
      ASSERT_TRUE(peer.WaitForClosed(1));
      const std::string sent = peer.Sessions().at(0);
      // Integer division counts the multiples of the period from 1 to 5k - 1. Period 7 with 3
      // receives gives 14 / 7 = 2, for rounds 7 and 14; period 5 with 1 receive gives 4 / 5 = 0.
      const size_t expected = (kTcpKeepAliveRounds * receives - 1) / period;
      // The length check shows that nothing but keep-alive commands was sent; the count alone
      // would let extra bytes pass.
      EXPECT_EQ(sent.size(), expected * kTcpKeepAliveLength) << period << " " << receives;
      EXPECT_EQ(Count(sent, kKeepAlive), expected) << period << " " << receives;
    }
  }
}

TEST_F(TcpPrinterClientTest, WithoutKeepAliveASessionReceivesOnceAndSendsNothing) {
  peer_.SetScript({"", 0, Then::KeepOpen});
  TcpPrinterClient* client = nullptr;
  ASSERT_EQ(TcpOpen(&client, "127.0.0.1", 0, service_), 1);
  char buffer[16];
  // Seven receives go beyond the default period of 5, so a command would show up if these single
  // rounds were counted.
  for (int i = 0; i < 7; ++i) {
    DWORD total = 0;
    EXPECT_EQ(Elapsed([&] { EXPECT_EQ(client->Receive(buffer, sizeof buffer, &total), 1); }), 0u);
    EXPECT_EQ(total, 0u);
  }
  EXPECT_EQ(client->Rounds(), 0);
  TcpClose(client);
  EXPECT_EQ(ClosedSession(), "");
}

TEST_F(TcpPrinterClientTest, AResetConnectionFailsTheReceive) {
  for (BOOL blocking : {1, 0}) {
    FakeTcpPrinter peer;
    ASSERT_TRUE(peer.ok());
    service_ = ServiceOf(peer);
    peer.SetScript({"", kRequest.size(), Then::Reset});
    TcpPrinterClient client(blocking, 1, service_);
    ASSERT_EQ(client.Connect("127.0.0.1"), 1);
    ASSERT_EQ(client.Send(kRequest.data(), kRequest.size()), 1);
    // Waits for the reset to happen first; otherwise the non-blocking client could meet a
    // would-block, which is no failure.
    ASSERT_TRUE(peer.WaitForClosed(1));
    char buffer[16];
    DWORD total = 0;
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, &total), 0) << blocking;
    EXPECT_EQ(client.LastError(), WSAECONNRESET) << blocking;
    EXPECT_EQ(client.Rounds(), 0) << blocking;  // the failing round ends the receive at once
  }
}

TEST_F(TcpPrinterClientTest, AnUnresolvableHostUsesNoSocket) {
  for (bool withGetAddrInfo : {true, false}) {
    compat::testing::TestSystem sys;
    sys->clock().SetVirtual();
    // Without "ws2_32" the IPv4-only resolver serves.
    if (!withGetAddrInfo) sys->modules().HideBuiltin("ws2_32");
    // Taken after the fixture's device has made its sockets, so only sockets made by the clients
    // below could change the count.
    const uint64_t sockets = compat::WinsockSocketCalls();
    const size_t connections = peer_.Connections();
    TcpPrinterClient client(1, 1, service_);
    // The empty label between the two dots makes this an invalid host name, so the lookup fails
    // whatever the network offers.
    EXPECT_EQ(client.Connect("no-such..host"), 0);
    EXPECT_EQ(client.LastError(), WSAHOST_NOT_FOUND);
    EXPECT_EQ(client.Socket(), INVALID_SOCKET);
    char buffer[16];
    DWORD total = 0;
    EXPECT_EQ(TcpExchange("no-such..host", "x", 1, buffer, sizeof buffer, &total, service_), 0);
    EXPECT_EQ(compat::WinsockSocketCalls(), sockets) << withGetAddrInfo;
    EXPECT_EQ(peer_.Connections(), connections);
    // The same machine reaches a device by name.
    TcpPrinterClient named(0, 0, service_);
    // Comes after the socket count is checked, because this connection does make a socket.
    EXPECT_EQ(named.Connect("localhost"), 1) << withGetAddrInfo;
  }
}

TEST_F(TcpPrinterClientTest, ConnectTakesTheFirstAddressThatAnswers) {
  // Nothing listens on 127.0.0.2 at the device's port.
  UseFakeResolver({"127.0.0.2", "127.0.0.1"});
  for (BOOL blocking : {1, 0}) {
    const uint64_t sockets = compat::WinsockSocketCalls();
    TcpPrinterClient client(blocking, 1, service_);
    ASSERT_EQ(client.Connect("printer.test"), 1) << blocking;
    // One socket for the address that refuses and a new one for the address that answers.
    EXPECT_EQ(compat::WinsockSocketCalls() - sockets, 2u);
    sockaddr_in peer{};
    int length = sizeof peer;
    ASSERT_EQ(getpeername(client.Socket(), reinterpret_cast<sockaddr*>(&peer), &length), 0);
    EXPECT_EQ(ntohl(peer.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_EQ(ntohs(peer.sin_port), peer_.port());
  }
  UseFakeResolver({"127.0.0.2", "127.0.0.3"});
  TcpPrinterClient client(1, 1, service_);
  EXPECT_EQ(client.Connect("printer.test"), 0);
  // The name resolves this time, so the error is that of the last failed connect and not the
  // resolver's.
  EXPECT_EQ(client.LastError(), WSAECONNREFUSED);
  EXPECT_EQ(client.Socket(), INVALID_SOCKET);
  char buffer[16];
  DWORD total = 0;
  EXPECT_EQ(TcpExchange("printer.test", "x", 1, buffer, sizeof buffer, &total, service_), 0);
}

TEST_F(TcpPrinterClientTest, CallsWithoutAConnectionOrArgumentsFail) {
  TcpPrinterClient* client = nullptr;
  EXPECT_EQ(TcpOpen(&client, nullptr, 1), 0);  // made, not connected
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(TcpSendOn(client, "x", 1), 0);
  EXPECT_EQ(client->LastError(), WSAENOTCONN);
  char buffer[8];
  DWORD total = 0;
  // The missing connection fails the first receive, which ends the tries.
  EXPECT_EQ(TcpReceiveOn(client, buffer, sizeof buffer, &total), 0);
  EXPECT_EQ(TcpClose(client), 1);
  EXPECT_EQ(TcpClose(nullptr), 1);
  EXPECT_EQ(TcpOpen(nullptr, "127.0.0.1", 1, service_), 0);
  EXPECT_EQ(TcpSendOn(nullptr, "x", 1), 0);
  EXPECT_EQ(TcpReceiveOn(nullptr, buffer, sizeof buffer, &total), 0);
  // Covers the TcpOpen with a null `client` too: its host and port were good, yet it must not
  // connect, as the caller would have no object to close.
  EXPECT_EQ(peer_.Connections(), 0u);
}

}  // namespace
}  // namespace jobmon::testing
