/*
 * Exercises the Winsock layer by calling its C functions on real host descriptors, mainly over
 * loopback UDP and TCP. The fixture takes one start-up before its test, closes the sockets the
 * test registered and then expects its cleanup to succeed. Tests outside the fixture need a
 * start-up count of zero, use text and byte-order conversions, or look the functions up by name
 * through the module loader. A failing call is usually checked twice, by its result and by
 * WSAGetLastError, which has to be read before another call can replace the code.
 */
#include "compat/winsock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "compat/module.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/testing/winsock.h"

namespace {

// Holds one start-up for the test.
class WinsockTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to use
  // sockets without a start-up.
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  }
  // Sockets go first, while the start-up still holds. The results of closesocket are ignored here.
  // A test that closes a registered socket itself has to take it out of sockets_, because its
  // number may by then belong to a newer socket.
  void TearDown() override {
    for (SOCKET s : sockets_) closesocket(s);
    EXPECT_EQ(WSACleanup(), 0);
  }

  // Registers a valid socket for TearDown. A failure is passed on as INVALID_SOCKET and not
  // registered, so the caller has to check for it.
  SOCKET Open(int af, int type) {
    const SOCKET s = socket(af, type, 0);
    if (s != INVALID_SOCKET) sockets_.push_back(s);
    return s;
  }

  // A UDP socket bound to 127.0.0.1 with a system-chosen port; the port
  // (network order) goes to *port.
  SOCKET BoundUdp4(USHORT* port) {
    const SOCKET s = Open(AF_INET, SOCK_DGRAM);
    EXPECT_NE(s, INVALID_SOCKET);
    // Value-initialising the address leaves sin_port at 0, which asks bind to pick a free port.
    // Tests therefore don't collide on fixed ports.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    sockaddr_storage local{};
    // The length goes in as the room available and comes back as the size of the address written.
    int len = sizeof local;
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&local), &len), 0);
    *port = reinterpret_cast<sockaddr_in*>(&local)->sin_port;
    return s;
  }

  // Takes the port in network order, the form BoundUdp4 hands out. A literal port needs htons
  // first, while 0 is the same in both orders.
  static sockaddr_in Loopback4(USHORT port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = port;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }

  // Sockets that TearDown closes; Open adds to it, and so do tests that get a socket some other
  // way.
  std::vector<SOCKET> sockets_;
};

// Stays outside the fixture because the first half needs a count of zero, which the fixture's own
// start-up would spoil.
TEST(WinsockStartup, IsCountedAndGatesSockets) {
  const int before = compat::WinsockStartupCount();
  ASSERT_EQ(before, 0) << "another test left a start-up outstanding";
  EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(gethostbyname("localhost"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  // A cleanup without a start-up fails too, so the count cannot drop below zero.
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

  WSADATA data;
  // Version 1.0 is refused, 1.1 is granted as asked, and 3.0 is lowered to 2.2, the highest on
  // offer. The refused call adds nothing to the count, so the three calls leave it at 2.
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
  ASSERT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  EXPECT_EQ(compat::WinsockStartupCount(), 2);

  const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  EXPECT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(closesocket(s), 0);
  // The number was given up by the first close, so the second one must report that it is not a
  // socket.
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

  // Two start-ups succeeded, so two cleanups are needed to bring the count back to 0.
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(compat::WinsockStartupCount(), 0);
}

// A descriptor number that was a socket of this library and now names
// something else (closed by closesocket, or closed behind the library's
// back) is refused by every call, and closesocket leaves the new descriptor
// open.
TEST_F(WinsockTest, ReusedDescriptorNumberIsNotTakenForASocket) {
  // The first pass lets the library see the close; the second closes the descriptor with the
  // host's own call, so the library isn't told.
  for (const bool closedBehindItsBack : {false, true}) {
    SCOPED_TRACE(closedBehindItsBack ? "closed with close()" : "closed with closesocket");
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    // A SOCKET here has the same value as the host descriptor, which is what lets the test close
    // it directly and compare it with a pipe end.
    const int fd = static_cast<int>(s);
    if (closedBehindItsBack) {
      ASSERT_EQ(::close(fd), 0);
    } else {
      ASSERT_EQ(closesocket(s), 0);
    }
    int pipeFds[2];
    // POSIX hands out the lowest free descriptor, so the read end of the pipe should take the
    // number just freed. The assertion after it stops the test if that precondition doesn't hold,
    // since the calls below would prove nothing.
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_EQ(pipeFds[0], fd) << "the lowest free number is the socket's";

    char byte = 'x';
    sockaddr_in a = Loopback4(htons(9));
    sockaddr_storage local{};
    int len = sizeof local;
    ULONG waiting = 0;
    int on = 1;
    // The calls run while the array is being initialised, in the order written, so closesocket
    // comes after the others. Only the results are kept, because each call may overwrite the last
    // error.
    const struct {
      const char* call;
      int result;
    } calls[] = {
        {"send", send(s, &byte, 1, 0)},
        {"recv", recv(s, &byte, 1, 0)},
        {"bind", bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a)},
        {"getsockname", getsockname(s, reinterpret_cast<sockaddr*>(&local), &len)},
        {"setsockopt", setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on)},
        {"ioctlsocket", ioctlsocket(s, FIONREAD, &waiting)},
        {"closesocket", closesocket(s)},
    };
    // The zero timeout keeps select from waiting if it should accept the stale number.
    if (!closedBehindItsBack) {
      ws_fd_set readable;
      WS_FD_ZERO(&readable);
      WS_FD_SET(s, &readable);
      timeval none{0, 0};
      EXPECT_EQ(select(0, &readable, nullptr, nullptr, &none), SOCKET_ERROR) << "select";
      EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    }
    for (const auto& c : calls) {
      EXPECT_EQ(c.result, SOCKET_ERROR) << c.call;
    }
    // Repeats the call on its own so that the last error read next is certain to be the one
    // closesocket set.
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    // F_GETFD returns -1 for a closed descriptor, so any other result shows that the pipe survived
    // both closesocket calls.
    EXPECT_NE(::fcntl(pipeFds[0], F_GETFD), -1) << "closesocket closed a pipe";
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
  }
}

// Sends one datagram between two bound sockets and checks that the sender's address comes back in
// the platform's layout and not the host's.
TEST_F(WinsockTest, UdpRoundTripInPlatformLayout) {
  USHORT portA = 0, portB = 0;
  const SOCKET a = BoundUdp4(&portA);
  const SOCKET b = BoundUdp4(&portB);
  EXPECT_NE(ntohs(portA), 0);

  const sockaddr_in to = Loopback4(portB);
  EXPECT_EQ(sendto(a, "hello", 5, 0, reinterpret_cast<const sockaddr*>(&to), 128), 5);

  char buffer[64] = {};
  sockaddr_storage from{};
  // Filling the address with 0xAB means that a correct field below must have been written by
  // recvfrom and is no leftover zero.
  std::memset(&from, 0xAB, sizeof from);
  int fromLen = 128;
  ASSERT_EQ(recvfrom(b, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  // The length went in as 128 and comes back as 16, the size of an IPv4 address: 2 bytes family, 2
  // port, 4 address and 8 padding.
  EXPECT_EQ(fromLen, 16);
  const auto* sender = reinterpret_cast<const sockaddr_in*>(&from);
  EXPECT_EQ(sender->sin_family, AF_INET);
  // Both ports are in network order, so they compare without conversion.
  EXPECT_EQ(sender->sin_port, portA);
  EXPECT_STREQ(inet_ntoa(sender->sin_addr), "127.0.0.1");
}

// A datagram larger than the buffer fills the buffer and still fails. Here 20 bytes meet room for
// 10, so the first ten are delivered along with WSAEMSGSIZE.
TEST_F(WinsockTest, LongDatagramFailsWithMessageSize) {
  USHORT portA = 0, portB = 0;
  const SOCKET a = BoundUdp4(&portA);
  const SOCKET b = BoundUdp4(&portB);
  const sockaddr_in to = Loopback4(portB);
  const std::string payload = "0123456789abcdefghij";
  ASSERT_EQ(sendto(a, payload.data(), 20, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 20);
  // Queued behind the long datagram before anything is read, so the last recv shows whether
  // leftover bytes of the first one remain.
  ASSERT_EQ(sendto(a, "next", 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 4);

  char buffer[10] = {};
  sockaddr_storage from{};
  int fromLen = sizeof from;
  EXPECT_EQ(recvfrom(b, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  // The rest of the long datagram is gone; the next one reads whole.
  EXPECT_EQ(recv(b, buffer, sizeof buffer, 0), 4);
  EXPECT_EQ(std::string(buffer, 4), "next");
}

// Walks select through a poll, a timed wait, a mixed result and an empty request. The first
// argument is 0 throughout, so the sockets have to be found from the sets alone.
TEST_F(WinsockTest, SelectReducesSetsAndIgnoresNfds) {
  USHORT portA = 0, portB = 0;
  const SOCKET a = BoundUdp4(&portA);
  const SOCKET b = BoundUdp4(&portB);

  ws_fd_set set;
  WS_FD_ZERO(&set);
  WS_FD_SET(b, &set);
  WS_FD_SET(b, &set);  // twice is once
  EXPECT_EQ(set.fd_count, 1u);
  timeval zero{0, 0};
  const auto start = std::chrono::steady_clock::now();
  // A zero timeout polls: nothing is queued on b, so the call returns 0 at once and takes b out of
  // the set. The 500 ms bound leaves room for a slow machine.
  EXPECT_EQ(select(0, &set, nullptr, nullptr, &zero), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(set.fd_count, 0u);

  timeval shortWait{0, 50000};
  // The previous select emptied the set, so b has to be added again before the next wait.
  WS_FD_SET(b, &set);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(select(0, &set, nullptr, nullptr, &shortWait), 0);
  // The wait asked for is 50000 microseconds, or 50 ms; accepting 45 ms leaves a little slack for
  // timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(45));

  const sockaddr_in to = Loopback4(portB);
  ASSERT_EQ(sendto(a, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
  ws_fd_set readable, writable;
  WS_FD_ZERO(&readable);
  WS_FD_SET(a, &readable);
  WS_FD_SET(b, &readable);
  WS_FD_ZERO(&writable);
  WS_FD_SET(a, &writable);
  timeval second{1, 0};
  // The result counts ready sockets over all sets: b is readable and a is writable, which makes 2.
  // Socket a has nothing to read and so drops out of the readable set.
  EXPECT_EQ(select(0, &readable, &writable, nullptr, &second), 2);
  ASSERT_EQ(readable.fd_count, 1u);
  EXPECT_EQ(readable.fd_array[0], b);
  EXPECT_TRUE(WS_FD_ISSET(a, &writable));

  ws_fd_set empty;
  WS_FD_ZERO(&empty);
  // With no socket in any set the call fails at once, where a POSIX select would simply sleep for
  // the timeout.
  EXPECT_EQ(select(0, &empty, nullptr, nullptr, &zero), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// A null timeout means waiting without limit, so only the datagram from the second thread can end
// the call.
TEST_F(WinsockTest, SelectWithoutTimeoutWaitsForData) {
  USHORT portA = 0, portB = 0;
  const SOCKET a = BoundUdp4(&portA);
  const SOCKET b = BoundUdp4(&portB);
  // The lambda uses a and portB by reference, so the thread has to be joined before they go out of
  // scope. The delay makes it likely that select is already waiting when the data arrives.
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const sockaddr_in to = Loopback4(portB);
    sendto(a, "late", 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  });
  ws_fd_set set;
  WS_FD_ZERO(&set);
  WS_FD_SET(b, &set);
  // EXPECT lets the test go on to the join after a failure. An early return would destroy a
  // joinable thread, which ends the whole program.
  EXPECT_EQ(select(0, &set, nullptr, nullptr, nullptr), 1);
  sender.join();
}

// Sets and reads options through the platform's constants and value formats, which the layer has
// to translate for the host in both directions.
TEST_F(WinsockTest, OptionsUseThePlatformNumbers) {
  const SOCKET s = Open(AF_INET, SOCK_DGRAM);
  ASSERT_NE(s, INVALID_SOCKET);
  int on = 1;
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), 4), 0);
  int value = 0, len = 4;
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char*>(&value), &len), 0);
  EXPECT_EQ(value, 1);

  // The receive timeout is a DWORD of milliseconds on this interface, not the timeval a POSIX host
  // expects.
  DWORD ms = 250;
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), 4), 0);
  DWORD back = 0;
  // getsockopt uses the length for both input and output, so it is set again before each call.
  len = 4;
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&back), &len), 0);
  EXPECT_NEAR(back, 250u, 10u);  // the host keeps it in scheduler ticks

  len = 4;
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&value), &len), 0);
  EXPECT_EQ(value, SOCK_DGRAM);

  // An option number the layer doesn't know must be refused with WSAENOPROTOOPT.
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x7777, reinterpret_cast<const char*>(&on), 4), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);

  // A multicast join with the platform's level 0 / option 12 and ip_mreq,
  // on the loopback interface so that nothing is announced elsewhere.
  ip_mreq group{};
  group.imr_multiaddr.s_addr = inet_addr("224.0.0.251");
  group.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&group), sizeof group), 0);
  group.imr_multiaddr.s_addr = inet_addr("10.1.2.3");
  EXPECT_EQ(setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&group), sizeof group),
            SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// Nobody sends to this socket, so only the 100 ms timeout can end the recv. The expiry is reported
// as WSAEWOULDBLOCK, the same code a non-blocking socket gives when nothing is queued.
TEST_F(WinsockTest, ReceiveTimeoutOptionEndsABlockingReceive) {
  USHORT port = 0;
  const SOCKET s = BoundUdp4(&port);
  DWORD ms = 100;
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), 4), 0);
  char buffer[8];
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST_F(WinsockTest, NonBlockingAndBytesWaiting) {
  USHORT portA = 0, portB = 0;
  const SOCKET a = BoundUdp4(&portA);
  const SOCKET b = BoundUdp4(&portB);
  // A non-zero argument to FIONBIO turns non-blocking mode on, so the recv below returns at once
  // on an empty queue.
  ULONG on = 1;
  ASSERT_EQ(ioctlsocket(b, FIONBIO, &on), 0);
  char buffer[16];
  EXPECT_EQ(recv(b, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

  const sockaddr_in to = Loopback4(portB);
  ASSERT_EQ(sendto(a, "seven!!", 7, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 7);
  ws_fd_set set;
  WS_FD_ZERO(&set);
  WS_FD_SET(b, &set);
  timeval second{1, 0};
  // Waiting for b to become readable makes sure the datagram has arrived before FIONREAD counts
  // its bytes.
  ASSERT_EQ(select(0, &set, nullptr, nullptr, &second), 1);
  ULONG waiting = 0;
  EXPECT_EQ(ioctlsocket(b, FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, 7u);
  // A command the layer doesn't know fails with WSAEINVAL.
  EXPECT_EQ(ioctlsocket(b, 0x1234, &waiting), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// Runs a whole TCP exchange in one thread. That works because the client connects without blocking
// and the listening socket's backlog completes the connection before accept is called.
TEST_F(WinsockTest, TcpConnectSendReceive) {
  const SOCKET server = Open(AF_INET, SOCK_STREAM);
  sockaddr_in any = Loopback4(0);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  ASSERT_EQ(listen(server, 1), 0);
  sockaddr_in bound{};
  int len = sizeof bound;
  ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&bound), &len), 0);

  const SOCKET client = Open(AF_INET, SOCK_STREAM);
  ULONG on = 1;
  ASSERT_EQ(ioctlsocket(client, FIONBIO, &on), 0);
  const int rc = connect(client, reinterpret_cast<sockaddr*>(&bound), sizeof bound);
  // On loopback a non-blocking connect may finish at once or still be under way, so both outcomes
  // are accepted; any other error is not.
  if (rc == SOCKET_ERROR) {
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  }
  ws_fd_set writable, failed;
  WS_FD_ZERO(&writable);
  WS_FD_SET(client, &writable);
  WS_FD_ZERO(&failed);
  WS_FD_SET(client, &failed);
  timeval second{1, 0};
  // A completed connect makes the client writable, while a failed one would put it in the except
  // set. The result of 1 and the two counts below show that only the first happened.
  ASSERT_EQ(select(0, nullptr, &writable, &failed, &second), 1);
  EXPECT_EQ(writable.fd_count, 1u);
  EXPECT_EQ(failed.fd_count, 0u);

  sockaddr_in peer{};
  int peerLen = sizeof peer;
  const SOCKET accepted = accept(server, reinterpret_cast<sockaddr*>(&peer), &peerLen);
  ASSERT_NE(accepted, INVALID_SOCKET);
  // This socket came from accept and not from Open, so it has to be registered by hand for
  // TearDown.
  sockets_.push_back(accepted);
  EXPECT_EQ(peer.sin_family, AF_INET);
  EXPECT_EQ(send(client, "@PJL\r\n", 6, 0), 6);
  char buffer[16] = {};
  EXPECT_EQ(recv(accepted, buffer, sizeof buffer, 0), 6);
  EXPECT_EQ(std::string(buffer, 6), "@PJL\r\n");

  // Writing to a peer that went away fails with a WSA code, without a signal.
  closesocket(accepted);
  // The accepted socket was the last one registered, so pop_back removes exactly that entry and
  // TearDown won't close its number a second time.
  sockets_.pop_back();
  int sendResult = 0;
  // The first send after the peer closes can still succeed, since the host takes the byte before
  // the peer's reset comes back. The loop retries up to 20 times with 10 ms pauses, about 200 ms
  // in all, until a send fails.
  for (int i = 0; i < 20 && sendResult != SOCKET_ERROR; ++i) {
    sendResult = send(client, "x", 1, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(sendResult, SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

// A refused non-blocking connect must be told through the except set and SO_ERROR, with the
// platform's own error number.
TEST_F(WinsockTest, RefusedConnectShowsInExceptSet) {
  // A port nobody listens on: bind a socket, note its port, close it.
  const SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in any = Loopback4(0);
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  sockaddr_in target{};
  int len = sizeof target;
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&target), &len), 0);
  // Closing the probe frees the port, and from here on a connect to it should find no listener.
  closesocket(probe);

  const SOCKET client = Open(AF_INET, SOCK_STREAM);
  ULONG on = 1;
  ASSERT_EQ(ioctlsocket(client, FIONBIO, &on), 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target), SOCKET_ERROR);
  // The host may refuse a loopback connect immediately; nothing is then pending for select to
  // report, and the test is done.
  if (WSAGetLastError() == WSAECONNREFUSED) return;  // refused at once
  ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  ws_fd_set writable, failed;
  WS_FD_ZERO(&writable);
  WS_FD_SET(client, &writable);
  WS_FD_ZERO(&failed);
  WS_FD_SET(client, &failed);
  timeval second{1, 0};
  // POSIX hosts mark a failed connect as writable, so the layer has to tell failure from success
  // and move the socket to the except set only.
  EXPECT_EQ(select(0, nullptr, &writable, &failed, &second), 1);
  EXPECT_EQ(writable.fd_count, 0u);
  EXPECT_EQ(failed.fd_count, 1u);
  int error = 0;
  len = 4;
  // SO_ERROR has to hand back the WSA code and not the host's errno value.
  EXPECT_EQ(getsockopt(client, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len), 0);
  EXPECT_EQ(error, WSAECONNREFUSED);
}

// Checks that IPv6 addresses cross the layer with the platform's family number and layout, on
// bind, getsockname, getnameinfo and a multicast join.
TEST_F(WinsockTest, Ipv6SocketsUseFamily23) {
  const SOCKET s = Open(AF_INET6, SOCK_DGRAM);
  ASSERT_NE(s, INVALID_SOCKET);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr.s6_addr[15] = 1;  // ::1
  // A host without IPv6 loopback can't bind ::1, so the test is skipped there and not failed.
  // TearDown still closes the socket.
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) GTEST_SKIP() << "no ::1 on this machine";
  sockaddr_storage local{};
  int len = sizeof local;
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&local), &len), 0);
  // An IPv6 address takes 28 bytes: 2 family, 2 port, 4 flow information, 16 address and 4 scope.
  EXPECT_EQ(len, 28);
  EXPECT_EQ(local.ss_family, AF_INET6);
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&local);
  EXPECT_NE(in6->sin6_port, 0);

  char host[NI_MAXHOST], service[NI_MAXSERV];
  ASSERT_EQ(getnameinfo(reinterpret_cast<sockaddr*>(&local), len, host, sizeof host, service, sizeof service,
                        NI_NUMERICHOST | NI_NUMERICSERV),
            0);
  EXPECT_STREQ(host, "::1");
  // The service text is the port in decimal, while sin6_port is in network order and needs ntohs
  // before the two can be compared.
  EXPECT_EQ(std::stoi(service), ntohs(in6->sin6_port));

  ipv6_mreq group{};
  // The bytes build ff02::1, the link-local group of all nodes. The interface index stays 0, which
  // leaves the choice to the host, and the 20 bytes passed are 16 of address and 4 of index.
  group.ipv6mr_multiaddr.s6_addr[0] = 0xFF;
  group.ipv6mr_multiaddr.s6_addr[1] = 0x02;
  group.ipv6mr_multiaddr.s6_addr[15] = 1;
  EXPECT_EQ(setsockopt(s, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&group), 20), 0);
}

// The IPX family must be turned down both when a socket is created and when it appears in a
// destination address.
TEST_F(WinsockTest, IpxIsNotAvailable) {
  EXPECT_EQ(socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
  USHORT port = 0;
  const SOCKET s = BoundUdp4(&port);
  sockaddr_ipx ipx{};
  ipx.sa_family = AF_IPX;
  // The socket itself is a working IPv4 one, so the failure can only come from the family of the
  // address.
  EXPECT_EQ(sendto(s, "x", 1, 0, reinterpret_cast<const sockaddr*>(&ipx), sizeof ipx), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

// Needs no start-up, because these functions only convert text and byte order.
TEST(WinsockText, InetAddrAndNtoa) {
  struct Case {
    const char* text;
    ULONG hostOrder;
  } cases[] = {
      {"1.2.3.4", 0x01020304u},
      {"127.0.0.1", 0x7F000001u},
      {"255.255.255.255", INADDR_NONE},  // indistinguishable from failure
      {"1.2.3.256", INADDR_NONE},
      {"printer", INADDR_NONE},
      {"", INADDR_NONE},
  };
  // inet_addr returns network order, so ntohl turns it back for comparison with the table.
  // INADDR_NONE has all bits set and reads the same in either order.
  for (const Case& c : cases) EXPECT_EQ(ntohl(inet_addr(c.text)), c.hostOrder) << c.text;
  EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
  in_addr a{};
  a.s_addr = htonl(0xC0A8010Au);
  // 0xC0A8010A splits into the bytes C0, A8, 01 and 0A, that is 192, 168, 1 and 10.
  EXPECT_STREQ(inet_ntoa(a), "192.168.1.10");
  EXPECT_EQ(htons(0x1234), 0x3412);
  EXPECT_EQ(ntohl(htonl(0x01020304u)), 0x01020304u);
}

// Looks up numeric addresses, refused requests and a real name, and turns the results back into
// text with getnameinfo.
TEST_F(WinsockTest, AddressInfoHasThePlatformLayout) {
  addrinfo hints{};
  // AI_NUMERICHOST rules out name lookups, so "printer-a" below fails without a name server being
  // asked.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  hints.ai_socktype = SOCK_DGRAM;
  struct Case {
    const char* node;
    int family;
    size_t length;
    const char* numeric;
  } cases[] = {
      {"127.0.0.1", AF_INET, 16, "127.0.0.1"},
      {"::1", AF_INET6, 28, "::1"},
      {"FE80:0:0:0:0:0:0:1", AF_INET6, 28, "fe80::1"},
  };
  // The family hint is left at 0, so the address text alone decides between IPv4 and IPv6. The
  // last case also shows the text being normalised: FE80:0:0:0:0:0:0:1 comes back as fe80::1.
  for (const Case& c : cases) {
    addrinfo* res = nullptr;
    ASSERT_EQ(getaddrinfo(c.node, "161", &hints, &res), 0) << c.node;
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->ai_family, c.family) << c.node;
    EXPECT_EQ(res->ai_addrlen, c.length) << c.node;
    EXPECT_EQ(res->ai_addr->sa_family, c.family) << c.node;
    EXPECT_EQ(res->ai_socktype, SOCK_DGRAM);
    char host[NI_MAXHOST], service[NI_MAXSERV];
    ASSERT_EQ(getnameinfo(res->ai_addr, static_cast<int>(res->ai_addrlen), host, sizeof host, service,
                          sizeof service, 10),
              0);
    EXPECT_STREQ(host, c.numeric);
    EXPECT_STREQ(service, "161");
    freeaddrinfo(res);
  }

  addrinfo* res = nullptr;
  EXPECT_EQ(getaddrinfo("printer-a", nullptr, &hints, &res), EAI_NONAME);
  EXPECT_EQ(res, nullptr);
  // The failure code is both returned and left as the last error.
  EXPECT_EQ(WSAGetLastError(), EAI_NONAME);
  hints.ai_family = AF_IPX;
  EXPECT_EQ(getaddrinfo("127.0.0.1", nullptr, &hints, &res), EAI_FAMILY);
  // With neither a node nor a service there is nothing to look up, which counts as EAI_NONAME.
  EXPECT_EQ(getaddrinfo(nullptr, nullptr, nullptr, &res), EAI_NONAME);

  // A name: only loopback addresses come back for localhost.
  addrinfo named{};
  named.ai_flags = AI_PASSIVE | AI_CANONNAME;
  named.ai_socktype = SOCK_DGRAM;
  ASSERT_EQ(getaddrinfo("localhost", "snmp", &named, &res), 0);
  EXPECT_NE(res->ai_canonname, nullptr);
  // A name can yield several entries, so the whole list is checked, and it is freed once through
  // its head.
  for (addrinfo* ai = res; ai; ai = ai->ai_next) {
    char host[NI_MAXHOST], service[NI_MAXSERV];
    ASSERT_EQ(getnameinfo(ai->ai_addr, static_cast<int>(ai->ai_addrlen), host, sizeof host, service,
                          sizeof service, NI_NUMERICHOST | NI_NUMERICSERV),
              0);
    // rfind with position 0 works as a prefix test, so any address starting with 127. passes as
    // loopback.
    EXPECT_TRUE(std::string(host) == "::1" || std::string(host).rfind("127.", 0) == 0) << host;
    EXPECT_STREQ(service, "161");
  }
  freeaddrinfo(res);
}

// The returned host and service entries belong to the library and are not freed here. Each one is
// read before the next lookup, which may reuse the storage.
TEST_F(WinsockTest, ClassicNameFunctions) {
  hostent* h = gethostbyname("localhost");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->h_addrtype, AF_INET);
  EXPECT_EQ(h->h_length, 4);
  ASSERT_NE(h->h_addr_list[0], nullptr);
  EXPECT_EQ(static_cast<unsigned char>(h->h_addr_list[0][0]), 127);

  h = gethostbyname("10.20.30.40");
  ASSERT_NE(h, nullptr);
  in_addr a{};
  // The address is stored as plain bytes, so it is copied into an in_addr and not read through a
  // cast pointer.
  std::memcpy(&a, h->h_addr, 4);
  EXPECT_STREQ(inet_ntoa(a), "10.20.30.40");
  // The address list ends with a null pointer; a dotted address gives exactly one entry before it.
  EXPECT_EQ(h->h_addr_list[1], nullptr);

  EXPECT_EQ(gethostbyname("no-such..host"), nullptr);  // refused without asking a name server
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);

  const ULONG loopback = htonl(INADDR_LOOPBACK);
  h = gethostbyaddr(reinterpret_cast<const char*>(&loopback), 4, AF_INET);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(std::strlen(h->h_name), 0u);

  servent* sv = getservbyname("snmp", "udp");
  ASSERT_NE(sv, nullptr);
  // The port in s_port is in network order and is narrowed to 16 bits before it is swapped.
  EXPECT_EQ(ntohs(static_cast<USHORT>(sv->s_port)), 161);
  EXPECT_STREQ(sv->s_proto, "udp");
  EXPECT_EQ(getservbyname("no-such-service", "udp"), nullptr);

  char name[256] = {};
  EXPECT_EQ(gethostname(name, sizeof name), 0);
  EXPECT_NE(name[0], '\0');
  // One byte can't hold a non-empty name and its terminator, so the call has to fail.
  EXPECT_EQ(gethostname(name, 1), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

// A lookup in one thread must not overwrite the entry another thread still holds.
TEST_F(WinsockTest, HostEntriesArePerThread) {
  hostent* mine = gethostbyname("127.0.0.2");
  ASSERT_NE(mine, nullptr);
  // The thread takes and returns a start-up of its own, which leaves the fixture's count as it
  // was.
  std::thread other([] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    hostent* theirs = gethostbyname("127.0.0.3");
    EXPECT_NE(theirs, nullptr);
    WSACleanup();
  });
  // Joining first makes sure the second lookup has finished before the first entry is read again.
  other.join();
  in_addr a{};
  std::memcpy(&a, mine->h_addr, 4);
  EXPECT_STREQ(inet_ntoa(a), "127.0.0.2");
}

// Loads both Winsock modules by name and checks what they export. It runs without a start-up,
// since it calls nothing but htons from them.
TEST(WinsockModules, Ws2AndWsock32ExportTheirSets) {
  compat::testing::TestSystem sys;
  HMODULE ws2 = LoadLibraryA("ws2_32.dll");
  ASSERT_NE(ws2, nullptr);
  for (const char* name : {"WSAStartup", "WSACleanup", "WSAGetLastError", "socket", "bind", "htons", "ntohs",
                           "getsockname", "gethostname", "gethostbyname", "getsockopt", "setsockopt", "inet_addr",
                           "inet_ntoa", "sendto", "recvfrom", "select", "closesocket", "gethostbyaddr",
                           "getservbyname", "getaddrinfo", "getnameinfo", "freeaddrinfo", "connect", "send", "recv",
                           "ioctlsocket"})
    EXPECT_NE(GetProcAddress(ws2, name), nullptr) << name;

  // Calling through the looked-up pointer shows that the export leads to the working function and
  // is more than a known name: 0x0102 comes back as 0x0201.
  EXPECT_EQ(compat::ProcAs<USHORT(USHORT)>(GetProcAddress(ws2, "htons"))(0x0102), 0x0201);

  // The name is given without its .dll extension here, and the loader has to find the module all
  // the same.
  HMODULE old = LoadLibraryA("wsock32");
  ASSERT_NE(old, nullptr);
  EXPECT_NE(GetProcAddress(old, "socket"), nullptr);
  EXPECT_NE(GetProcAddress(old, "gethostbyname"), nullptr);
  // The older module must not export the address-info functions, though the newer one does.
  for (const char* name : {"getaddrinfo", "getnameinfo", "freeaddrinfo"}) {
    EXPECT_EQ(GetProcAddress(old, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  }
  FreeLibrary(old);
  FreeLibrary(ws2);

  // Hiding one module makes only that one fail to load; wsock32 doesn't depend on it being
  // visible.
  sys->modules().HideBuiltin("ws2_32");
  EXPECT_EQ(LoadLibraryA("ws2_32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_NE(LoadLibraryA("wsock32.dll"), nullptr);
}

}  // namespace
