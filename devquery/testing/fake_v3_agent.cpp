// FakeV3Agent's messages and its thread (see fake_v3_agent.h).
#include "devquery/testing/fake_v3_agent.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "compat/winsock.h"
#include "devquery/testing/fake_agent.h"

namespace v3_testing {

// Plays several SNMPv3 engines from one background thread. The constructor opens one socket for
// the probe address and one per engine, on a shared port, and then starts Run, which reads each
// datagram with Parse and answers through Report or Response, both built on Encode. Socket 0 is
// the probe address, so engine i sits at socket i + 1. The socket and engine lists stay unchanged
// while the thread runs and are read without a lock; the mutex guards the per-engine request
// counts.
FakeV3Agent::FakeV3Agent(std::string probeAddress, std::vector<ScriptedEngine> engines)
    : probeAddress_(std::move(probeAddress)), engines_(std::move(engines)) {
  WSADATA data;
  started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  // The system picks a free port for the probe address, and every engine must then bind that same
  // port on its own address. If one of them finds it taken, ok_ falls back to false and the next
  // round closes everything and tries another port, up to 20 times.
  for (int attempt = 0; started_ && attempt < 20 && !ok_; ++attempt) {
    CloseAll();
    const SOCKET probe = devquery_testing::BindLoopbackUdp(probeAddress_, 0);
    if (probe == INVALID_SOCKET) continue;
    sockets_.push_back(probe);
    sockaddr_in a{};
    int len = sizeof a;
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ok_ = true;
    for (const ScriptedEngine& e : engines_) {
      const SOCKET s = devquery_testing::BindLoopbackUdp(e.address, port_);
      if (s == INVALID_SOCKET) {
        ok_ = false;
        break;
      }
      sockets_.push_back(s);
    }
  }
  if (ok_) thread_ = std::thread([this] { Run(); });
}

// The thread has to be joined before the sockets close, because Run uses them without a lock.
// WSACleanup comes last and just balances a start-up that succeeded.
FakeV3Agent::~FakeV3Agent() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  CloseAll();
  if (started_) WSACleanup();
}

// Unwraps the message level by level, giving the content of each nested TLV to a Reader of its
// own. On false, `out` may already be partly filled, so the caller must drop it.
bool FakeV3Agent::Parse(const std::string& datagram, Message* out) {
  using devquery_testing::agent_ber::Reader;
  std::string msg, global, flags, params, usm, auth, priv, scoped, pdu, list, one;
  int64_t version = 0, maxSize = 0, model = 0, boots = 0, time = 0, status = 0, index = 0;
  Reader top(datagram);
  if (!top.Expect(0x30, &msg)) return false;
  Reader m(msg);
  if (!m.ReadInteger(&version) || version != 3 || !m.Expect(0x30, &global) || !m.Expect(0x04, &params) ||
      !m.Expect(0x30, &scoped))
    return false;
  Reader g(global);
  if (!g.ReadInteger(&out->msgId) || !g.ReadInteger(&maxSize) || !g.Expect(0x04, &flags) || !g.ReadInteger(&model))
    return false;
  // The security parameters are a SEQUENCE packed inside an OCTET STRING, hence two unwrapping
  // steps; Encode wraps them the same way.
  Reader p0(params);
  if (!p0.Expect(0x30, &usm)) return false;
  Reader u(usm);
  if (!u.Expect(0x04, &out->engineId) || !u.ReadInteger(&boots) || !u.ReadInteger(&time) ||
      !u.Expect(0x04, &out->user) || !u.Expect(0x04, &auth) || !u.Expect(0x04, &priv))
    return false;
  Reader s(scoped);
  if (!s.Expect(0x04, &out->contextEngine) || !s.Expect(0x04, &out->contextName) || !s.Read(&out->pduTag, &pdu))
    return false;
  Reader p(pdu);
  if (!p.ReadInteger(&out->requestId) || !p.ReadInteger(&status) || !p.ReadInteger(&index) ||
      !p.Expect(0x30, &list))
    return false;
  Reader l(list);
  // An empty binding list is accepted and leaves names empty. Values are read to check their form
  // and then dropped.
  while (!l.AtEnd()) {
    std::string name, value;
    uint8_t tag = 0;
    if (!l.Expect(0x30, &one)) return false;
    Reader b(one);
    if (!b.Expect(0x06, &name) || !b.Read(&tag, &value)) return false;
    out->names.push_back(name);
  }
  return true;
}

// Echoes the request's message id, user and context name so that the sender can match the answer.
// Engine boots and time are fixed at 1 and 100, and the zero flags byte with empty authentication
// and privacy fields marks the message as noAuthNoPriv.
std::string FakeV3Agent::Encode(const Message& request, const std::string& engineId, uint8_t pduTag,
                                int64_t requestId, const std::string& contextEngine, const std::string& bindings) {
  using devquery_testing::agent_ber::Integer;
  using devquery_testing::agent_ber::Tlv;
  const std::string global = Tlv(0x02, Integer(request.msgId)) + Tlv(0x02, Integer(65507)) +
                             Tlv(0x04, std::string(1, '\0')) + Tlv(0x02, Integer(3));
  const std::string usm = Tlv(0x30, Tlv(0x04, engineId) + Tlv(0x02, Integer(1)) + Tlv(0x02, Integer(100)) +
                                        Tlv(0x04, request.user) + Tlv(0x04, "") + Tlv(0x04, ""));
  const std::string pdu = Tlv(0x02, Integer(requestId)) + Tlv(0x02, Integer(0)) + Tlv(0x02, Integer(0)) +
                          Tlv(0x30, bindings);
  const std::string scoped = Tlv(0x04, contextEngine) + Tlv(0x04, request.contextName) + Tlv(pduTag, pdu);
  return Tlv(0x30, Tlv(0x02, Integer(3)) + Tlv(0x30, global) + Tlv(0x04, usm) + Tlv(0x30, scoped));
}

std::string FakeV3Agent::Report(const Message& request, const ScriptedEngine& e) {
  using devquery_testing::agent_ber::Integer;
  using devquery_testing::agent_ber::OidContent;
  using devquery_testing::agent_ber::Tlv;
  const std::string unknownEngineIds =
      Tlv(0x30, Tlv(0x06, OidContent("1.3.6.1.6.3.15.1.1.4.0")) + Tlv(0x41, Integer(1)));
  // The offset changes the PDU's request id but not the message id: request id 500 with offset 7
  // gives 507.
  return Encode(request, e.engineId, 0xA8, request.requestId + e.reportIdOffset, e.engineId, unknownEngineIds);
}

std::string FakeV3Agent::Response(const Message& request, const ScriptedEngine& e) {
  using devquery_testing::agent_ber::Tlv;
  std::string bindings;
  for (const std::string& name : request.names) bindings += Tlv(0x30, Tlv(0x06, name) + Tlv(0x04, e.address));
  return Encode(request, e.engineId, 0xA2, request.requestId, request.contextEngine, bindings);
}

void FakeV3Agent::CloseAll() {
  for (SOCKET s : sockets_) closesocket(s);
  sockets_.clear();
}

void FakeV3Agent::Send(SOCKET from, const sockaddr_in& to, const std::string& datagram) {
  sendto(from, datagram.data(), static_cast<int>(datagram.size()), 0, reinterpret_cast<const sockaddr*>(&to),
         sizeof to);
}

void FakeV3Agent::Run() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Until this has run, requestsTo answers 0 for every engine.
    requests_.assign(engines_.size(), 0);
  }
  std::vector<char> buffer(65536);
  while (!stop_) {
    // select overwrites the set, so it is rebuilt each round. The 10 ms timeout lets the loop
    // notice stop_ when nothing arrives.
    ws_fd_set ready;
    WS_FD_ZERO(&ready);
    for (SOCKET s : sockets_) WS_FD_SET(s, &ready);
    timeval wait{0, 10000};
    if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
    for (size_t i = 0; i < sockets_.size(); ++i) {
      if (!WS_FD_ISSET(sockets_[i], &ready)) continue;
      sockaddr_in from{};
      int len = sizeof from;
      const int n = recvfrom(sockets_[i], buffer.data(), static_cast<int>(buffer.size()), 0,
                             reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) continue;
      Message m;
      if (!Parse(std::string(buffer.data(), static_cast<size_t>(n)), &m)) continue;
      if (i == 0) {  // the probe address: every engine answers
        ++probes_;
        // Counted above, but a message that already names an engine gets no answer here.
        if (!m.engineId.empty()) continue;
        for (size_t e = 0; e < engines_.size(); ++e)
          for (int r = 0; r < engines_[e].reportsPerProbe; ++r) Send(sockets_[e + 1], from, Report(m, engines_[e]));
        continue;
      }
      const ScriptedEngine& e = engines_[i - 1];
      {
        // Counting comes before sending, so a test that has received the answer already sees the
        // request in requestsTo.
        std::lock_guard<std::mutex> g(mutex_);
        ++requests_[i - 1];
      }
      // A message with another engine's id matches neither branch: it is counted but stays
      // unanswered.
      if (m.engineId.empty())
        Send(sockets_[i], from, Report(m, e));
      else if (m.engineId == e.engineId && e.answersRequests)
        Send(sockets_[i], from, Response(m, e));
    }
  }
}

}  // namespace v3_testing
