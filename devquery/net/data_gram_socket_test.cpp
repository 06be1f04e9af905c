/*
 * Runs datagram sockets against real loopback traffic and checks return codes, out parameters and
 * the log lines gathered in capture_. Sockets come from Create and bind port 0, so tests do not
 * compete for fixed ports; a peer is then addressed by the port read back from its local address.
 * Where the host cannot show an effect, RecordingLibrary() and Record() expose the option bytes or
 * shorten a send. The idle-socket tests use raw pointers, because taking and keeping a socket
 * moves its ownership. Cases that need ::1 are skipped or cut short on machines without it.
 */
#include "devquery/net/data_gram_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "compat/testing/module.h"
#include "compat/testing/winsock.h"
#include "devquery/net/pmc_socket_api.h"
#include "devquery/testing/net_fixture.h"

namespace {

using net_testing::NetTest;
using net_testing::Record;
using Clock = std::chrono::steady_clock;

class SocketTest : public NetTest {
 protected:
  // A failed creation is only recorded here and the test runs on, so a caller that must not touch
  // a null socket asserts on the pointer itself. The returned pointer owns the socket, and its end
  // of scope closes it.
  PmcSocketPtr Create(LONG type, USHORT port = 0) {
    DataGramSocket* raw = nullptr;
    const int rc = pmc_create_socket(type, port, &raw);
    EXPECT_EQ(rc, PMC_OK) << "type " << type;
    return PmcSocketPtr(raw);
  }

  // Setting the text does not check it against the type: "printer-a" is accepted as IPv4 here. The
  // tests of refused host names depend on that, since the refusal has to come from send.
  static PmcAddressPtr Address(const char* text, LONG type, USHORT port) {
    PmcAddressPtr a(pmc_create_address(nullptr));
    EXPECT_EQ(a->set(text, type, port), PMC_OK);
    return a;
  }

  // Whether this machine can bind ::1.
  static bool HasIpv6Loopback() {
    WSADATA data;
    // Paired with the WSACleanup below, so the probe leaves the start-up count as it found it.
    // Tests that compare that count can therefore call it.
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET s = socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr.s6_addr[15] = 1;
    // Creating the socket is not enough, because a host may support the family and still have no
    // ::1 address. Only the bind shows that. The port stays 0 from the zeroed structure.
    const bool ok = s != INVALID_SOCKET && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (s != INVALID_SOCKET) closesocket(s);
    WSACleanup();
    return ok;
  }
};

// A macro and not a helper, because GTEST_SKIP returns from the function it stands in. Inside a
// helper it would leave only the helper and the test body would go on.
#define REQUIRE_IPV6() \
  if (!HasIpv6Loopback()) GTEST_SKIP() << "::1 cannot be bound on this machine"

TEST_F(SocketTest, APortZeroSocketReportsItsBoundPort) {
  PmcSocketPtr s = Create(PMC_ADDR_IPV4);
  ASSERT_NE(s, nullptr);
  CPmcNetworkAddress* local = s->get_local_address();
  EXPECT_STREQ(local->get_c_str(), "0.0.0.0");
  EXPECT_EQ(local->get_addr_type(), PMC_ADDR_IPV4);
  // Port 0 was asked for, so a nonzero value proves that the address was read back after the bind
  // and not copied from the request.
  EXPECT_NE(local->get_addr_port(), 0);
  EXPECT_EQ(s->get_local_address(), local);  // the socket's own object
  EXPECT_TRUE(capture_.Saw("create socket. id:0x"));
  // The trailing parenthesis closes the number: without it, port 5123 would also match a log line
  // for port 51234.
  EXPECT_TRUE(capture_.Saw("port:" + std::to_string(local->get_addr_port()) + "("));
}

TEST_F(SocketTest, AnIpv6SocketReportsItsBoundPort) {
  REQUIRE_IPV6();
  PmcSocketPtr s = Create(PMC_ADDR_IPV6);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->get_local_address()->get_c_str(), "::");
  EXPECT_EQ(s->get_local_address()->get_addr_type(), PMC_ADDR_IPV6);
  EXPECT_NE(s->get_local_address()->get_addr_port(), 0);
}

TEST_F(SocketTest, CreationArguments) {
  // Starts as a non-null value that is never followed, so the null check after the call proves
  // that a failing creation clears the out parameter.
  DataGramSocket* raw = reinterpret_cast<DataGramSocket*>(&raw);
  EXPECT_EQ(pmc_create_socket(3, 0, &raw), PMC_E_ARGUMENT);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(pmc_create_socket(PMC_ADDR_IPV4, 0, nullptr), PMC_E_ARGUMENT);
  // The host has no IPX: socket() fails and nothing is left behind.
  EXPECT_EQ(pmc_create_socket_any_port(PMC_ADDR_IPX, &raw), PMC_E_SOCKET);
  EXPECT_EQ(raw, nullptr);
  EXPECT_TRUE(capture_.Saw("fail socket(). WSAGetLastError()=" + std::to_string(WSAEAFNOSUPPORT)));
}

TEST_F(SocketTest, ABusyPortIsABindFailure) {
  PmcSocketPtr first = Create(PMC_ADDR_IPV4);
  ASSERT_NE(first, nullptr);
  DataGramSocket* raw = nullptr;
  // The first socket has to stay alive here, as its hold on the port is what makes this bind fail.
  EXPECT_EQ(pmc_create_socket(PMC_ADDR_IPV4, first->get_local_address()->get_addr_port(), &raw), PMC_E_BIND);
  EXPECT_EQ(raw, nullptr);
  EXPECT_TRUE(capture_.Saw("fail bind(). WSAGetLastError()=" + std::to_string(WSAEADDRINUSE)));
}

TEST_F(SocketTest, NoSocketLibraryGivesMinus10) {
  // Both modules are hidden, so that neither can supply the socket functions.
  sys_->modules().HideBuiltin("ws2_32");
  sys_->modules().HideBuiltin("wsock32");
  DataGramSocket* raw = nullptr;
  EXPECT_EQ(pmc_create_socket(PMC_ADDR_IPV4, 0, &raw), PMC_E_FILE);
  EXPECT_EQ(raw, nullptr);
}

TEST_F(SocketTest, SendAndReceiveOverLoopback) {
  PmcSocketPtr a = Create(PMC_ADDR_IPV4);
  PmcSocketPtr b = Create(PMC_ADDR_IPV4);
  const USHORT portA = a->get_local_address()->get_addr_port();
  const USHORT portB = b->get_local_address()->get_addr_port();
  PmcAddressPtr to = Address("127.0.0.1", PMC_ADDR_IPV4, portB);
  // The length is passed apart from the data, so binary payloads go through unchanged. That is
  // also why the received bytes are compared with memcmp and not as text.
  ASSERT_EQ(a->send("\x30\x26\x02\x01", 4, to.get()), PMC_OK);
  EXPECT_TRUE(capture_.Saw("[DataGramSocket::send] send packet. port:" + std::to_string(portA)));
  EXPECT_TRUE(capture_.Saw("-> 127.0.0.1:" + std::to_string(portB)));

  char buffer[64] = {};
  // A value that is neither a byte count nor the -1 of a failed recvfrom, so a later change shows
  // that receive wrote it.
  LONG received = -99;
  CPmcNetworkAddress* sender = nullptr;
  ASSERT_EQ(b->receive(buffer, sizeof buffer, 1000, &received, &sender), PMC_OK);
  // A successful receive hands the caller a new address object. It is given an owner before the
  // checks, so it is released however they turn out.
  PmcAddressPtr owned(sender);
  EXPECT_EQ(received, 4);
  EXPECT_EQ(std::memcmp(buffer, "\x30\x26\x02\x01", 4), 0);
  EXPECT_STREQ(sender->get_c_str(), "127.0.0.1");
  EXPECT_EQ(sender->get_addr_type(), PMC_ADDR_IPV4);
  EXPECT_EQ(sender->get_addr_port(), portA);
  EXPECT_TRUE(capture_.Saw("<- 127.0.0.1:" + std::to_string(portA)));
}

TEST_F(SocketTest, ReceiveTimeoutZeroAnswersAtOnce) {
  PmcSocketPtr s = Create(PMC_ADDR_IPV4);
  char buffer[16];
  LONG received = -99;
  CPmcNetworkAddress* sender = nullptr;
  const auto start = Clock::now();
  EXPECT_EQ(s->receive(buffer, sizeof buffer, 0, &received, &sender), PMC_E_TIMEOUT);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));  // no waiting, with room for a busy machine
  EXPECT_EQ(received, -99);  // recvfrom did not run
  EXPECT_EQ(sender, nullptr);
  EXPECT_TRUE(capture_.Saw("select API timeout."));

  const auto before = Clock::now();
  EXPECT_EQ(s->receive(buffer, sizeof buffer, 120, &received, &sender), PMC_E_TIMEOUT);
  // The bound is 10 ms below the 120 ms asked for, which leaves room for timer and clock
  // granularity.
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(110));
}

TEST_F(SocketTest, ReceiveMinusOneWaitsWithoutLimit) {
  PmcSocketPtr a = Create(PMC_ADDR_IPV4);
  PmcSocketPtr b = Create(PMC_ADDR_IPV4);
  PmcAddressPtr to = Address("127.0.0.1", PMC_ADDR_IPV4, b->get_local_address()->get_addr_port());
  // Taken before the thread starts, so the measured time covers the whole 150 ms sleep; the check
  // below allows 10 ms less.
  const auto start = Clock::now();
  // This delayed send is what ends the receive below, which has no time limit of its own.
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(a->send("late", 4, to.get()), PMC_OK);
  });
  char buffer[16];
  LONG received = 0;
  CPmcNetworkAddress* sender = nullptr;
  // EXPECT and not ASSERT: a fatal assertion would return before the join, and destroying a thread
  // that is still joinable terminates the process.
  EXPECT_EQ(b->receive(buffer, sizeof buffer, -1, &received, &sender), PMC_OK);
  late.join();
  PmcAddressPtr owned(sender);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(140));
  EXPECT_EQ(received, 4);
}

TEST_F(SocketTest, ADatagramLongerThanTheBufferIsAReceiveFailure) {
  PmcSocketPtr a = Create(PMC_ADDR_IPV4);
  PmcSocketPtr b = Create(PMC_ADDR_IPV4);
  PmcAddressPtr to = Address("127.0.0.1", PMC_ADDR_IPV4, b->get_local_address()->get_addr_port());
  // 3000 bytes against a buffer of 2048, so the datagram cannot fit in one receive.
  const std::string big(3000, 'x');
  ASSERT_EQ(a->send(big.data(), big.size(), to.get()), PMC_OK);
  char buffer[2048];
  LONG received = 0;
  CPmcNetworkAddress* sender = nullptr;
  EXPECT_EQ(b->receive(buffer, sizeof buffer, 1000, &received, &sender), PMC_E_RECEIVE);
  EXPECT_EQ(received, -1);  // written although recvfrom failed
  EXPECT_EQ(sender, nullptr);
  EXPECT_TRUE(capture_.Saw("fail recvfrom(). WSAGetLastError()=" + std::to_string(WSAEMSGSIZE)));
  // The socket stays usable.
  ASSERT_EQ(a->send("ok", 2, to.get()), PMC_OK);
  // Gets the 2 bytes of "ok" and not the remaining 952 of the long datagram: what does not fit is
  // dropped with its datagram and never carried over to the next call.
  ASSERT_EQ(b->receive(buffer, sizeof buffer, 1000, &received, &sender), PMC_OK);
  PmcAddressPtr owned(sender);
  EXPECT_EQ(received, 2);
}

TEST_F(SocketTest, ArgumentErrorsOfSendAndReceive) {
  PmcSocketPtr s = Create(PMC_ADDR_IPV4);
  PmcAddressPtr to = Address("127.0.0.1", PMC_ADDR_IPV4, 9);
  char buffer[4];
  LONG received = 0;
  CPmcNetworkAddress* sender = nullptr;
  EXPECT_EQ(s->send(nullptr, 1, to.get()), PMC_E_ARGUMENT);
  EXPECT_EQ(s->send("x", 1, nullptr), PMC_E_ARGUMENT);
  // The timeout of 0 keeps these calls from blocking even if an argument check let one through; it
  // would then answer with a timeout, which the comparison would catch.
  EXPECT_EQ(s->receive(nullptr, 4, 0, &received, &sender), PMC_E_ARGUMENT);
  EXPECT_EQ(s->receive(buffer, 4, 0, nullptr, &sender), PMC_E_ARGUMENT);
  EXPECT_EQ(s->receive(buffer, 4, 0, &received, nullptr), PMC_E_ARGUMENT);
}

TEST_F(SocketTest, AnIpv4SocketRefusesHostNames) {
  PmcSocketPtr s = Create(PMC_ADDR_IPV4);
  // Covers two plain names, a dotted text whose last part exceeds 255, and a numeric address of
  // the other family. An IPv4 socket sends to none of them.
  for (const char* text : {"localhost", "printer-a", "1.2.3.256", "::1"}) {
    PmcAddressPtr to = Address(text, PMC_ADDR_IPV4, 161);
    EXPECT_EQ(s->send("x", 1, to.get()), PMC_E_ARGUMENT) << text;
  }
}

TEST_F(SocketTest, AnIpv6SocketResolvesHostNames) {
  REQUIRE_IPV6();
  PmcSocketPtr v6 = Create(PMC_ADDR_IPV6);
  // A dual-stack peer: it receives whether "localhost" names 127.0.0.1 or ::1.
  PmcSocketPtr peer = Create(PMC_ADDR_IPV6);
  PmcAddressPtr to = Address("localhost", PMC_ADDR_IPV6, peer->get_local_address()->get_addr_port());
  ASSERT_EQ(v6->send("name", 4, to.get()), PMC_OK);
  char buffer[16];
  LONG received = 0;
  CPmcNetworkAddress* sender = nullptr;
  ASSERT_EQ(peer->receive(buffer, sizeof buffer, 1000, &received, &sender), PMC_OK);
  PmcAddressPtr owned(sender);
  EXPECT_EQ(received, 4);
  const std::string from = sender->get_c_str();
  EXPECT_TRUE(from == "::1" || from == "::ffff:127.0.0.1") << from;
  EXPECT_EQ(sender->get_addr_port(), v6->get_local_address()->get_addr_port());
}

TEST_F(SocketTest, Ipv6LoopbackRoundTrip) {
  REQUIRE_IPV6();
  PmcSocketPtr a = Create(PMC_ADDR_IPV6);
  PmcSocketPtr b = Create(PMC_ADDR_IPV6);
  PmcAddressPtr to = Address("::1", PMC_ADDR_IPV6, b->get_local_address()->get_addr_port());
  ASSERT_EQ(a->send("six", 3, to.get()), PMC_OK);
  char buffer[16];
  LONG received = 0;
  CPmcNetworkAddress* sender = nullptr;
  ASSERT_EQ(b->receive(buffer, sizeof buffer, 1000, &received, &sender), PMC_OK);
  PmcAddressPtr owned(sender);
  EXPECT_STREQ(sender->get_c_str(), "::1");
  EXPECT_EQ(sender->get_addr_type(), PMC_ADDR_IPV6);
  EXPECT_EQ(sender->get_addr_port(), a->get_local_address()->get_addr_port());
}

TEST_F(SocketTest, BroadcastFlag) {
  RecordingLibrary();
  PmcSocketPtr v4 = Create(PMC_ADDR_IPV4);
  ASSERT_EQ(v4->set_broadcast(true), PMC_OK);
  // A count of 1 also shows that creating the socket set no option of its own.
  EXPECT_EQ(Record().setsockoptCalls, 1);
  // Level, option and length are written as numbers, so the check does not lean on the constants
  // used by the code under test.
  EXPECT_EQ(Record().lastLevel, 0xFFFF);
  EXPECT_EQ(Record().lastOption, 32);
  EXPECT_EQ(Record().lastLength, 4);
  // The flag travels as a four-byte little-endian integer. The explicit length is needed because
  // the text would otherwise end at its first zero byte.
  EXPECT_EQ(Record().lastValue, std::string("\x01\0\0\0", 4));
  ASSERT_EQ(v4->set_broadcast(false), PMC_OK);
  EXPECT_EQ(Record().lastValue, std::string(4, '\0'));
  // A plain return and not a skip, because the IPv4 half has already run and a skip would report
  // the whole test as skipped.
  if (!HasIpv6Loopback()) return;
  PmcSocketPtr v6 = Create(PMC_ADDR_IPV6);
  const int before = Record().setsockoptCalls;
  EXPECT_EQ(v6->set_broadcast(true), PMC_OK);
  EXPECT_EQ(Record().setsockoptCalls, before);  // nothing is done for IPv6
}

TEST_F(SocketTest, MulticastJoinsReachTheOption) {
  RecordingLibrary();
  PmcSocketPtr v4 = Create(PMC_ADDR_IPV4);
  // The broadcast text passes inet_addr's check; the host refuses it as a
  // group.
  EXPECT_EQ(v4->join_multicast_group("255.255.255.255"), PMC_E_FAIL);
  // The refused join still counts, which proves that the text passed the parser and that the
  // failure came from setsockopt.
  EXPECT_EQ(Record().setsockoptCalls, 1);
  EXPECT_EQ(Record().lastLevel, 0);
  EXPECT_EQ(Record().lastOption, 12);
  EXPECT_EQ(Record().lastLength, 8);
  EXPECT_EQ(Record().lastValue, std::string("\xff\xff\xff\xff\0\0\0\0", 8));
  EXPECT_TRUE(capture_.Saw("fail setsockopt(). can't set multicast flag."));
  Record().answerIpv4Joins = true;
  EXPECT_EQ(v4->join_multicast_group("224.0.0.251"), PMC_OK);
  EXPECT_EQ(Record().lastValue, std::string("\xe0\0\0\xfb\0\0\0\0", 8));
  EXPECT_EQ(v4->join_multicast_group("printer"), PMC_E_FAIL);
  EXPECT_TRUE(capture_.Saw("fail inet_addr()."));
  // Still the two earlier calls: "printer" was turned away before it reached the option.
  EXPECT_EQ(Record().setsockoptCalls, 2);
  // On an IPv4 socket a null group gives the general failure code, whereas a null argument to send
  // gives PMC_E_ARGUMENT.
  EXPECT_EQ(v4->join_multicast_group(nullptr), PMC_E_FAIL);

  if (!HasIpv6Loopback()) return;
  PmcSocketPtr v6 = Create(PMC_ADDR_IPV6);
  EXPECT_EQ(v6->join_multicast_group("ff02::1"), PMC_OK);
  EXPECT_EQ(Record().lastLevel, 41);
  EXPECT_EQ(Record().lastOption, 12);
  EXPECT_EQ(Record().lastLength, 20);
  // Sixteen group bytes followed by four zero bytes, which makes the length of 20 checked above.
  EXPECT_EQ(Record().lastValue, std::string("\xff\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0\0", 20));
  const int calls = Record().setsockoptCalls;
  // Texts that end in "::", a host name and a text with too few groups. The unchanged call count
  // below shows that they fail in parsing and never reach setsockopt.
  for (const char* bad : {"::", "ff02::", "1:2:3:4:5:6:7::", "printer", "ff02:1"})
    EXPECT_EQ(v6->join_multicast_group(bad), PMC_E_ARGUMENT) << bad;
  EXPECT_EQ(Record().setsockoptCalls, calls);
}

TEST_F(SocketTest, APartialSendStillSucceedsWithAWarning) {
  RecordingLibrary();
  PmcSocketPtr a = Create(PMC_ADDR_IPV4);
  PmcAddressPtr to = Address("127.0.0.1", PMC_ADDR_IPV4, a->get_local_address()->get_addr_port());
  // One send is made to report fewer bytes than it was given. The caller still gets PMC_OK, so the
  // log line is the only sign of it.
  Record().shortSends = 1;
  EXPECT_EQ(a->send("abcd", 4, to.get()), PMC_OK);
  EXPECT_TRUE(capture_.Saw("send(). size of sended bytes is not same that of buffer."));
}

TEST_F(SocketTest, AMissingRequiredFunctionIsNotPublished) {
  compat::ModuleExports exports = net_testing::ExportsOf("ws2_32");
  const compat::ModuleExports old = net_testing::ExportsOf("wsock32");
  // Everything but select is present, so the binding fails on this one required function. The
  // second half uses the wsock32 table, which has all required functions but no getaddrinfo.
  exports.erase("select");
  sys_->modules().HideBuiltin("ws2_32");
  sys_->modules().HideBuiltin("wsock32");
  sys_->modules().AddFakeModule("ws2_32", exports);
  EXPECT_EQ(NPmcSocketAPI::load_library(), PMC_E_FAIL);
  EXPECT_TRUE(capture_.Saw("[NPmcSocketAPI::set_api] fail GetProcAddress \"select\": GetLastError()=127"));
  EXPECT_TRUE(capture_.Saw("[NPmcSocketAPI::set_api] enter."));
  EXPECT_TRUE(capture_.Saw("[NPmcSocketAPI::set_api] exit."));
  EXPECT_FALSE(NPmcSocketAPI::is_ipv6_available());
  // The next call binds again.
  sys_->modules().AddFakeModule("ws2_32", old);
  EXPECT_EQ(NPmcSocketAPI::load_library(), PMC_OK);
  // A missing getaddrinfo does not fail the binding; it only turns IPv6 off, and the address layer
  // then chooses its IPv4 variant.
  EXPECT_FALSE(NPmcSocketAPI::is_ipv6_available());
  EXPECT_EQ(NPmcSocketAPI::api().getaddrinfo, nullptr);
}

TEST_F(SocketTest, ConcurrentFirstBindingPublishesOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&failures] {
      // A thread that is told PMC_OK must also see a filled table. One required and one optional
      // function are checked, so a table published half-filled would show up.
      if (NPmcSocketAPI::load_library() != PMC_OK || !NPmcSocketAPI::api().sendto ||
          !NPmcSocketAPI::api().getaddrinfo)
        ++failures;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
}

TEST_F(SocketTest, SocketsBalanceTheirStartUps) {
  // Counts are compared with a starting value, since other holders may already have the library
  // started.
  const int before = compat::WinsockStartupCount();
  {
    PmcSocketPtr a = Create(PMC_ADDR_IPV4);
    PmcSocketPtr b = Create(PMC_ADDR_IPV4);
    // Each live socket holds one start-up of the library and gives it back when it is released at
    // the end of this block.
    EXPECT_EQ(compat::WinsockStartupCount(), before + 2);
  }
  EXPECT_EQ(compat::WinsockStartupCount(), before);
  DataGramSocket* raw = nullptr;
  EXPECT_EQ(pmc_create_socket(PMC_ADDR_IPX, 0, &raw), PMC_E_SOCKET);
  EXPECT_EQ(compat::WinsockStartupCount(), before);  // the failed one cleaned up too
}

TEST_F(SocketTest, IdleSocketsAreHandedOutAgainByType) {
  // Probed before any socket count is taken, because the probe opens a socket itself.
  const bool ipv6 = HasIpv6Loopback();
  const int baseline = compat::WinsockStartupCount();
  DataGramSocket* first = nullptr;
  ASSERT_EQ(pmc_take_socket_any_port(PMC_ADDR_IPV4, &first), PMC_OK);
  const USHORT port = first->get_local_address()->get_addr_port();
  // Ownership passes to the idle store. The pointer is kept only to recognise the same object
  // later.
  pmc_keep_socket(first);
  const uint64_t made = compat::WinsockSocketCalls();

  // Another type makes its own; the same type gets the kept one back.
  uint64_t others = 0;
  if (ipv6) {
    const uint64_t before = compat::WinsockSocketCalls();
    DataGramSocket* other = nullptr;
    ASSERT_EQ(pmc_take_socket_any_port(PMC_ADDR_IPV6, &other), PMC_OK);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->get_local_address()->get_addr_type(), PMC_ADDR_IPV6);
    other->release();
    // Calls made for the IPv6 socket are counted apart, so the check below can tell them from a
    // new IPv4 socket.
    others = compat::WinsockSocketCalls() - before;
  }
  DataGramSocket* again = nullptr;
  ASSERT_EQ(pmc_take_socket_any_port(PMC_ADDR_IPV4, &again), PMC_OK);
  EXPECT_EQ(again, first);
  // The same port as before: the socket was kept open and bound, not closed and made anew.
  EXPECT_EQ(again->get_local_address()->get_addr_port(), port);
  EXPECT_EQ(compat::WinsockSocketCalls(), made + others);  // no new IPv4 socket

  // Taken out, it is the caller's alone: the next take makes a new one.
  DataGramSocket* fresh = nullptr;
  ASSERT_EQ(pmc_take_socket_any_port(PMC_ADDR_IPV4, &fresh), PMC_OK);
  EXPECT_NE(fresh, again);
  // The ports must differ because the socket in again is still open and holds the old one.
  EXPECT_NE(fresh->get_local_address()->get_addr_port(), port);
  fresh->release();
  again->release();
  // A released socket is closed and does not enter the idle store, so no start-up is left over.
  EXPECT_EQ(compat::WinsockStartupCount(), baseline);
}

TEST_F(SocketTest, IdleSocketsAreKeptUpToTheLimitAndGoWithTheLibrary) {
  const int baseline = compat::WinsockStartupCount();
  // Two more than the store keeps for one type, so giving them all back must close exactly two.
  std::vector<DataGramSocket*> taken(kPmcIdleSocketsPerType + 2, nullptr);
  for (DataGramSocket*& s : taken) ASSERT_EQ(pmc_take_socket_any_port(PMC_ADDR_IPV4, &s), PMC_OK);
  for (DataGramSocket* s : taken) pmc_keep_socket(s);
  // Each socket holds one start-up of the library: the surplus went.
  EXPECT_EQ(compat::WinsockStartupCount(), baseline + static_cast<int>(kPmcIdleSocketsPerType));
  // The last ones given back are handed out first.
  DataGramSocket* next = nullptr;
  ASSERT_EQ(pmc_take_socket_any_port(PMC_ADDR_IPV4, &next), PMC_OK);
  // Kept sockets come back last in, first out. With a limit of 4, six are given back, indices 0 to
  // 3 stay, 4 and 5 are closed on arrival, and index 3 is handed out first.
  EXPECT_EQ(next, taken[kPmcIdleSocketsPerType - 1]);
  // Put back so that the store is full again when the library is unloaded, which must then drop
  // all of them.
  pmc_keep_socket(next);

  NPmcSocketAPI::unload();
  EXPECT_EQ(compat::WinsockStartupCount(), baseline);
  // Nothing is handed out after the unload: the next take makes a socket.
  const uint64_t made = compat::WinsockSocketCalls();
  ASSERT_EQ(pmc_take_socket_any_port(PMC_ADDR_IPV4, &next), PMC_OK);
  EXPECT_EQ(compat::WinsockSocketCalls(), made + 1);
  next->release();
}

// Upper and lower case digits are accepted, and "::" fills up to eight groups: in FF02::1:2 the
// last two groups give the bytes 00 01 00 02. Refused are texts that end in "::", that have seven
// groups and no "::", that hold other letters, or that are empty, overlong or null.
TEST(ParseIPv6GroupText, Table) {
  struct Case {
    const char* text;
    LONG rc;
    const char* bytes;  // 16 bytes when rc is 0
  } cases[] = {
      {"ff02::1", PMC_OK, "\xff\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\x01"},
      {"FF02::1:2", PMC_OK, "\xff\x02\0\0\0\0\0\0\0\0\0\0\0\x01\0\x02"},
      {"::1", PMC_OK, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01"},
      {"ff05:0:0:0:0:0:0:fb", PMC_OK, "\xff\x05\0\0\0\0\0\0\0\0\0\0\0\0\0\xfb"},
      {"ff02:1:2:3:4:5:6:7", PMC_OK, "\xff\x02\0\x01\0\x02\0\x03\0\x04\0\x05\0\x06\0\x07"},
      {"::", PMC_E_ARGUMENT, nullptr},
      {"ff02::", PMC_E_ARGUMENT, nullptr},
      {"ff02:0:0:0:0:0:0", PMC_E_ARGUMENT, nullptr},
      {"", PMC_E_ARGUMENT, nullptr},
      {"xyz::1", PMC_E_ARGUMENT, nullptr},
      {"ff02::00000000000000000000000000000000000000000000001", PMC_E_ARGUMENT, nullptr},  // too long
      {nullptr, PMC_E_ARGUMENT, nullptr},
  };
  for (const Case& c : cases) {
    BYTE out[16] = {};
    // Streaming a null character pointer is not allowed, so the null row gets a text of its own
    // for the message.
    EXPECT_EQ(ParseIPv6GroupText(c.text, out), c.rc) << (c.text ? c.text : "null");
    if (c.rc == PMC_OK) {
      EXPECT_EQ(std::memcmp(out, c.bytes, 16), 0) << c.text;
    }
  }
}

TEST(AddressFamilies, MapBothWays) {
  EXPECT_EQ(AddressTypeToFamily(PMC_ADDR_IPV4), AF_INET);
  EXPECT_EQ(AddressTypeToFamily(PMC_ADDR_IPX), AF_IPX);
  EXPECT_EQ(AddressTypeToFamily(PMC_ADDR_IPV6), AF_INET6);
  EXPECT_EQ(AddressTypeToFamily(PMC_ADDR_NONE), 0);
  // A type that is not known gives 0, the same as PMC_ADDR_NONE. The address layer passes that
  // value to getaddrinfo, where it means any family.
  EXPECT_EQ(AddressTypeToFamily(3), 0);
  // The platform's family numbers are written out, because the host's headers may define other
  // values.
  EXPECT_EQ(AddressFamilyToType(23), PMC_ADDR_IPV6);
  EXPECT_EQ(AddressFamilyToType(6), PMC_ADDR_IPX);
  EXPECT_EQ(AddressFamilyToType(2), PMC_ADDR_IPV4);
  EXPECT_EQ(AddressFamilyToType(10), PMC_ADDR_NONE);  // the host's AF_INET6 is not the platform's
}

}  // namespace
