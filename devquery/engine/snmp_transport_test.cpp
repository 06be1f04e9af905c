// Engine transports against loopback sockets of the test: what a transport
// is made of, silence, foreign senders, send failures and the read step.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "devquery/engine/snmp_transport.h"
#include "devquery/testing/engine_fixture.h"
#include "devquery/testing/socket_log_helpers.h"

namespace {

using NPmcEngine::PmcTransportCounters;
using NPmcEngine::SnmpEngineLock;

// Each line of this table starts with an address as 32 hex digits without colons, so ::1 is 31
// zeros and a 1. rfind with position 0 matches only at the start of the line. If the file cannot
// be opened there are no lines and the answer is false.
bool HostHasIpv6Loopback() {
  std::ifstream in("/proc/net/if_inet6");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("00000000000000000000000000000001", 0) == 0) return true;
  return false;
}

// A UDP socket of the test on 127.0.0.1 that only listens.
class LoopbackPeer {
 public:
  // Binds with port 0, so the system picks a free port, and getsockname reads back which one.
  // Tests running side by side therefore do not collide on a fixed number.
  LoopbackPeer() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~LoopbackPeer() { close(fd_); }
  uint16_t port() const { return port_; }

  // Waits up to `ms` for a datagram; its source port, or 0.
  uint16_t Receive(int ms) {
    pollfd p{fd_, POLLIN, 0};
    // A timeout and a poll error both end here with 0, which the tests read as "nothing arrived".
    if (poll(&p, 1, ms) != 1) return 0;
    char buffer[2048];
    sockaddr_in from{};
    socklen_t n = sizeof from;
    if (recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n) < 0) return 0;
    return ntohs(from.sin_port);
  }
  // Sends bytes to 127.0.0.1:port.
  void SendTo(uint16_t port, const std::string& bytes) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // Sent from the bound socket, so the receiver sees port_ as the source. That is what makes a
    // second LoopbackPeer a foreign sender although its address is the same.
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A v3 noAuthNoPriv template with a known engine id (no probe).
struct Template {
  // With engineId false the session has no engine ID, and its first request has to start with a
  // probe. The session points into peer_, name_ and engine_, so the Template must stay in place
  // until the open, as with any session built on borrowed buffers.
  explicit Template(const std::string& peer, bool engineId = true, long timeoutUs = 200000, int retries = 1)
      : peer_(peer) {
    snmp_sess_init(&session);
    session.version = SNMP_VERSION_3;
    session.peername = peer_.data();
    session.securityName = name_.data();
    session.securityNameLen = name_.size();
    session.securityLevel = SNMP_SEC_LEVEL_NOAUTH;
    session.timeout = timeoutUs;
    session.retries = retries;
    if (engineId) {
      session.securityEngineID = engine_;
      session.securityEngineIDLen = sizeof engine_;
    }
  }
  netsnmp_session session{};

 private:
  std::string peer_;
  std::string name_ = "silent-user";
  u_char engine_[9] = {0x80, 0x00, 0x1f, 0x88, 0x80, 0x11, 0x22, 0x33, 0x44};
};

netsnmp_pdu* GetPdu() {
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
  // The nine arcs of sysDescr.0. The division below turns the array's bytes into that count.
  oid name[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
  snmp_add_null_var(pdu, name, sizeof name / sizeof(oid));
  return pdu;
}

// Reads the counters by value. A refused handle marks the test as failed but does not stop it.
PmcTransportCounters Counters(void* handle) {
  PmcTransportCounters c;
  EXPECT_TRUE(NPmcEngine::pmc_snmp_sess_counters(handle, &c));
  return c;
}

class SnmpTransportTest : public engine_test::EngineTest {};

// Opens a transport for each text and checks its display text, its message limit and its raw
// remote bytes, then what closing leaves behind. No datagram is sent.
TEST_F(SnmpTransportTest, ClientTransportsOfTheThreeDomains) {
  SnmpEngineLock lock;
  struct Case {
    std::string peer;
    bool ipv6;
    const char* shown;
    size_t maxMessage;
    // The address followed by the port in two bytes. UDP has the high byte first: 16100 is 0x3ee4,
    // so 0x3e, 0xe4. UDP/IPv6 has the low byte first: 1161 is 0x0489, so 0x89, 0x04. Code that
    // compares remote bytes must keep the two orders apart.
    std::vector<unsigned char> remote;
  } cases[] = {
      {"udp:127.0.0.1:16100", false, "UDP: [127.0.0.1]:16100", 65507, {127, 0, 0, 1, 0x3e, 0xe4}},
      {"127.0.0.2:161", false, "UDP: [127.0.0.2]:161", 65507, {127, 0, 0, 2, 0, 161}},
      {"localhost:1161", false, "UDP: [127.0.0.1]:1161", 65507, {127, 0, 0, 1, 0x04, 0x89}},
      {"udp6:[::1]:161", true, "UDP/IPv6: [::1]:161", 65487,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 161, 0}},
      {"udp6:[fe80::1%lo]:1161", true, "UDP/IPv6: [fe80::1%lo]:1161", 65487,
       {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x89, 0x04}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peer);
    // The IPv6 rows use the loopback interface and are left out on hosts where it has no IPv6
    // address.
    if (c.ipv6 && !HostHasIpv6Loopback()) continue;
    int error = 0;
    netsnmp_transport* t = NPmcEngine::pmc_transport_open("test", c.peer.c_str(), false, nullptr, nullptr, &error);
    ASSERT_NE(t, nullptr) << snmp_api_errstring(error);
    // Not a system descriptor: an open transport shows the key 0, the number callers put into
    // their fd_set, and a closed one shows -1.
    EXPECT_EQ(t->sock, 0);
    EXPECT_EQ(t->msgMaxSize, c.maxMessage);
    // The text is allocated for the caller, who frees it.
    char* shown = t->f_fmtaddr(t, nullptr, 0);
    EXPECT_STREQ(shown, c.shown);
    free(shown);
    ASSERT_EQ(t->remote_length, static_cast<int>(c.remote.size()));
    EXPECT_EQ(std::vector<unsigned char>(static_cast<unsigned char*>(t->remote),
                                         static_cast<unsigned char*>(t->remote) + t->remote_length),
              c.remote);
    // Closing gives up the transport's own data but not the structure, so its fields can still be
    // checked before netsnmp_transport_free.
    EXPECT_EQ(t->f_close(t), 0);
    EXPECT_EQ(t->sock, -1);
    EXPECT_EQ(t->data, nullptr);
    netsnmp_transport_free(t);
  }
}

// Each text is tried twice, on the transport alone and through a session open. Both must return
// null with the same error, whether the text does not parse, the name does not resolve or the
// system has no such sockets.
TEST_F(SnmpTransportTest, PeersThatCannotBeOpened) {
  SnmpEngineLock lock;
  const char* peers[] = {
      "tcp:127.0.0.1:161",                 // a domain without a datagram transport here
      "/tmp/agentx",                       // unix
      "udp:127.0.0.1:0",                   // no port 0
      "udp6:[fe80::1",                     // does not read
      "host.invalid:161",                  // no such host
      "udp:",                              // no host
      "ipx:00000001:0a0b0c0d0e0f/36879",   // reads, but the host has no IPX sockets
  };
  for (const char* peer : peers) {
    SCOPED_TRACE(peer);
    int error = 0;
    EXPECT_EQ(NPmcEngine::pmc_transport_open("test", peer, false, nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, SNMPERR_BAD_ADDRESS);
    Template t(peer);
    EXPECT_EQ(NPmcEngine::pmc_snmp_sess_open(&t.session), nullptr);
    // There is no handle after a failed open, so the error is found in the caller's template.
    EXPECT_EQ(t.session.s_snmp_errno, SNMPERR_BAD_ADDRESS);
  }
}

TEST_F(SnmpTransportTest, DefaultTargetFillsWhatThePeerLacks) {
  SnmpEngineLock lock;
  netsnmp_transport* t = NPmcEngine::pmc_transport_open("test", ":1162", false, nullptr, "127.0.0.3", nullptr);
  ASSERT_NE(t, nullptr);
  char* shown = t->f_fmtaddr(t, nullptr, 0);
  EXPECT_STREQ(shown, "UDP: [127.0.0.3]:1162");
  free(shown);
  t->f_close(t);
  netsnmp_transport_free(t);
}

TEST_F(SnmpTransportTest, SilentPeerTimesOutAfterItsRetries) {
  LoopbackPeer peer;
  // Two retries after the first send make three datagrams, 200 ms apart.
  Template t("127.0.0.1:" + std::to_string(peer.port()), true, 200000, 2);
  void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
  ASSERT_NE(handle, nullptr) << t.session.s_snmp_errno;
  const uint16_t localPort = Counters(handle).local_port;
  ASSERT_NE(localPort, 0);

  // A marker that is not null and is never dereferenced. It shows that the call itself clears
  // response on a timeout.
  netsnmp_pdu* response = reinterpret_cast<netsnmp_pdu*>(1);
  EXPECT_EQ(NPmcEngine::snmp_sess_synch_response_cb(handle, GetPdu(), &response, nullptr), STAT_TIMEOUT);
  EXPECT_EQ(response, nullptr);
  EXPECT_EQ(snmp_sess_session(handle)->s_snmp_errno, SNMPERR_TIMEOUT);
  // The request and both resends reached the peer, all from the socket of
  // the transport.
  for (int i = 0; i < 3; ++i) {
    // The call above has already returned. The datagrams have been waiting in the peer's socket
    // buffer, so they are read here one by one.
    EXPECT_EQ(peer.Receive(1000), localPort) << i;
  }
  EXPECT_EQ(peer.Receive(100), 0);
  const PmcTransportCounters c = Counters(handle);
  EXPECT_EQ(c.sent, 3u);
  EXPECT_EQ(c.received, 0u);
  NPmcEngine::pmc_snmp_sess_close(handle);
}

// The template has no engine ID, so the first request needs a probe. One retry makes two sends,
// and with no answer to either the request is given up with the same timeout error as an ordinary
// one.
TEST_F(SnmpTransportTest, ProbeOfASilentPeerEndsTheFirstRequestWithTimeout) {
  LoopbackPeer peer;
  Template t("127.0.0.1:" + std::to_string(peer.port()), false, 100000, 1);
  void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(peer.Receive(50), 0);  // the open sends nothing
  netsnmp_pdu* response = nullptr;
  EXPECT_EQ(NPmcEngine::snmp_sess_synch_response_cb(handle, GetPdu(), &response, nullptr), STAT_TIMEOUT);
  EXPECT_EQ(response, nullptr);
  EXPECT_EQ(snmp_sess_session(handle)->s_snmp_errno, SNMPERR_TIMEOUT);
  // The probe and its resend; the request itself never went out.
  EXPECT_NE(peer.Receive(1000), 0);
  EXPECT_NE(peer.Receive(1000), 0);
  EXPECT_EQ(peer.Receive(50), 0);
  EXPECT_EQ(Counters(handle).sent, 2u);
  NPmcEngine::pmc_snmp_sess_close(handle);
}

// A second socket answers in place of the peer. The unicast session must count its datagram as
// dropped, the broadcast session as received. Both calls still time out, because the text is not
// an SNMP message.
TEST_F(SnmpTransportTest, UnicastDropsForeignSendersBroadcastTakesThem) {
  for (bool broadcast : {false, true}) {
    SCOPED_TRACE(broadcast ? "broadcast" : "unicast");
    LoopbackPeer peer, stranger;
    Template t("127.0.0.1:" + std::to_string(peer.port()), true, 400000, 0);
    void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
    ASSERT_NE(handle, nullptr);
    if (broadcast) {
      // Only the session's mode changes. The target is still the loopback peer, so both rounds
      // send to the same kind of address.
      ASSERT_EQ(NPmcEngine::pmc_snmp_sess_set_broadcast(handle, true), 0);
    }
    const uint16_t localPort = Counters(handle).local_port;
    std::thread meddler([&] {
      // Waits for the request first, so the foreign datagram arrives while the session is waiting.
      // The 400 ms timeout leaves room for that, and with no retries there is only one request to
      // react to.
      if (peer.Receive(2000) == localPort) stranger.SendTo(localPort, "not an SNMP message");
    });
    netsnmp_pdu* response = nullptr;
    EXPECT_EQ(NPmcEngine::snmp_sess_synch_response_cb(handle, GetPdu(), &response, nullptr), STAT_TIMEOUT);
    // Joined before the counters are read and before the two sockets, which the thread uses by
    // reference, are closed.
    meddler.join();
    const PmcTransportCounters c = Counters(handle);
    EXPECT_EQ(c.dropped, broadcast ? 0u : 1u);
    EXPECT_EQ(c.received, broadcast ? 1u : 0u);
    NPmcEngine::pmc_snmp_sess_close(handle);
  }
}

TEST_F(SnmpTransportTest, SendFailureIsTheEnginesSendError) {
  // A broadcast address without the broadcast option: the system refuses
  // the datagram, nothing leaves the host.
  Template t("255.255.255.255:16161", true, 100000, 0);
  void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
  ASSERT_NE(handle, nullptr);
  netsnmp_pdu* response = nullptr;
  EXPECT_EQ(NPmcEngine::snmp_sess_synch_response_cb(handle, GetPdu(), &response, nullptr), STAT_ERROR);
  EXPECT_EQ(response, nullptr);
  EXPECT_EQ(snmp_sess_session(handle)->s_snmp_errno, SNMPERR_BAD_SENDTO);
  // Next to the library's error code the session keeps the system's errno. Its value is not
  // compared, only that there is one.
  EXPECT_NE(snmp_sess_session(handle)->s_errno, 0);
  // A refused datagram is not counted as sent.
  EXPECT_EQ(Counters(handle).sent, 0u);
  NPmcEngine::pmc_snmp_sess_close(handle);
}

TEST_F(SnmpTransportTest, ReadStepWaitsTheTimeoutItIsGiven) {
  LoopbackPeer peer;
  Template t("127.0.0.1:" + std::to_string(peer.port()));
  void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
  ASSERT_NE(handle, nullptr);
  fd_set fds;
  FD_ZERO(&fds);
  // A marker value: the read step must leave it alone when the key is missing from the set, and
  // write 0 over it when it waits in vain.
  int count = 7;
  // Without the transport's key in the set nothing happens.
  timeval none{0, 0};
  EXPECT_EQ(NPmcEngine::pmc_snmp_sess_read(handle, &fds, &none, &count), 0);
  EXPECT_EQ(count, 7);

  FD_SET(0, &fds);
  // Seconds and microseconds are used apart: {1, 500000} waits 1500 ms, while {0, 1500000} waits
  // 500 ms, as the whole second within the microseconds is lost. The bounds allow 50 ms less and
  // several hundred more for scheduling, and 1400 still rules out a wait of the full 1500 ms.
  const struct {
    timeval wait;
    long atLeastMs, belowMs;
  } cases[] = {
      {{1, 500000}, 1450, 2400},
      {{0, 1500000}, 450, 1400},  // only the milliseconds below a second count
      {{0, 0}, 0, 300},
  };
  for (const auto& c : cases) {
    // A copy, because the call takes a pointer it could write through and the table is const.
    timeval wait = c.wait;
    const auto start = std::chrono::steady_clock::now();
    count = 7;
    EXPECT_EQ(NPmcEngine::pmc_snmp_sess_read(handle, &fds, &wait, &count), 0);
    const long elapsed = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ(count, 0);
    EXPECT_GE(elapsed, c.atLeastMs);
    EXPECT_LT(elapsed, c.belowMs);
  }
  NPmcEngine::pmc_snmp_sess_close(handle);
}

TEST_F(SnmpTransportTest, EveryDatagramGoesThroughTheLibrarySocket) {
  // Started before the open, so that the line about creating the socket is caught as well.
  // LoopbackPeer calls the system directly and adds no lines of its own.
  transport_test::SocketLogCapture capture;
  LoopbackPeer peer;
  Template t("127.0.0.1:" + std::to_string(peer.port()), true, 100000, 1);
  void* handle = NPmcEngine::pmc_snmp_sess_open(&t.session);
  ASSERT_NE(handle, nullptr);
  netsnmp_pdu* response = nullptr;
  EXPECT_EQ(NPmcEngine::snmp_sess_synch_response_cb(handle, GetPdu(), &response, nullptr), STAT_TIMEOUT);
  const std::string port = std::to_string(Counters(handle).local_port);
  const auto sends = capture.Lines("[DataGramSocket::send] send packet. port:" + port + "(");
  // The request and its one resend.
  EXPECT_EQ(sends.size(), 2u);
  for (const auto& line : sends) {
    EXPECT_NE(line.find("-> 127.0.0.1:" + std::to_string(peer.port())), std::string::npos);
  }
  EXPECT_EQ(capture.Lines("create socket.").size(), 1u);
  NPmcEngine::pmc_snmp_sess_close(handle);
}

// A null handle has to be refused by each call in that call's own way: STAT_ERROR, -1 or false. A
// PDU that did not arrive through a transport of ours has no sender either.
TEST_F(SnmpTransportTest, HandlesThatAreNotOursAreRefused) {
  netsnmp_pdu* response = nullptr;
  EXPECT_EQ(NPmcEngine::snmp_sess_synch_response_cb(nullptr, GetPdu(), &response, nullptr), STAT_ERROR);
  EXPECT_EQ(NPmcEngine::pmc_snmp_sess_set_broadcast(nullptr, true), -1);
  PmcTransportCounters c;
  EXPECT_FALSE(NPmcEngine::pmc_snmp_sess_counters(nullptr, &c));
  netsnmp_pdu* pdu = GetPdu();
  EXPECT_FALSE(NPmcEngine::pmc_snmp_pdu_sender(pdu, nullptr, nullptr, nullptr, nullptr));
  // Transport data of another shape is not taken for a sender.
  pdu->transport_data = strdup("127.0.0.1");
  pdu->transport_data_length = 10;
  EXPECT_FALSE(NPmcEngine::pmc_snmp_pdu_sender(pdu, nullptr, nullptr, nullptr, nullptr));
  snmp_free_pdu(pdu);
}

}  // namespace
