// FakeAgent: a scriptable SNMP v1/v2c agent for tests, on loopback only.
// It binds a UDP socket on a free port of its address (127.0.0.1 unless
// told), answers on its own thread and records every datagram it receives.
// Its BER reading and writing are its own, independent of the library's
// codec, so it can also answer what a real agent would not: wrong request
// ids, tooBig, silence, several answers from several addresses, raw bytes.
//
//   devquery_testing::FakeAgent agent;                    // 127.0.0.1:<free>
//   agent.SetValue("1.3.6.1.2.1.1.1.0", AgentValue::Text("printer"));
//   agent.DropNext(1);                                    // first request unanswered
//   ... send to 127.0.0.1:agent.port() ...
//   agent.Received()                                      // what arrived
//
// Answers: GET gives the table's value of each OID (v2c: noSuchObject for
// an unknown one, v1: error status noSuchName with its index; with
// SetEchoUnknown an unknown OID answers its own text as OCTET STRING);
// GET-NEXT gives the first table OID after each one (v2c: endOfMibView at
// the end, v1: noSuchName); SET stores the values and answers them back.
// The knobs below change that; SetHandler replaces it entirely (a handler
// may call Answer() to start from the usual reply).
//
// Responders: the addresses given to the constructor (127.0.0.x) get a
// socket on the same port; SetAnswerFrom makes every answer go out once
// from each listed address (for broadcast tests), and a reply's `from`
// picks the socket it leaves from.
//
// The agent's sockets are those of the stand-in WinSock (compat/winsock.h),
// so it lives beside the code under test in one test file; it holds one
// WSAStartup for its lifetime.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "compat/winsock.h"

namespace devquery_testing {

// ------------------------------------------------------------------ BER

namespace agent_ber {

inline std::string Length(size_t n) {
  if (n < 0x80) return std::string(1, static_cast<char>(n));
  std::string bytes;
  for (; n; n >>= 8) bytes.insert(bytes.begin(), static_cast<char>(n & 0xFF));
  return static_cast<char>(0x80 | bytes.size()) + bytes;
}

inline std::string Tlv(uint8_t tag, const std::string& content) {
  return static_cast<char>(tag) + Length(content.size()) + content;
}

// Shortest two's-complement content of v.
inline std::string Integer(int64_t v) {
  std::string out;
  for (;;) {
    const auto b = static_cast<uint8_t>(v & 0xFF);
    out.insert(out.begin(), static_cast<char>(b));
    v >>= 8;
    if ((v == 0 && !(b & 0x80)) || (v == -1 && (b & 0x80))) return out;
  }
}

inline std::vector<uint32_t> OidNumbers(const std::string& dotted) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < dotted.size()) {
    size_t end = dotted.find('.', i);
    if (end == std::string::npos) end = dotted.size();
    out.push_back(static_cast<uint32_t>(std::stoul(dotted.substr(i, end - i))));
    i = end + 1;
  }
  return out;
}

inline std::string OidContent(const std::string& dotted) {
  const std::vector<uint32_t> n = OidNumbers(dotted);
  std::string out;
  auto sub = [&out](uint32_t v) {
    std::string b(1, static_cast<char>(v & 0x7F));
    for (v >>= 7; v; v >>= 7) b.insert(b.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    out += b;
  };
  if (n.size() >= 2) sub(n[0] * 40 + n[1]);
  for (size_t i = 2; i < n.size(); ++i) sub(n[i]);
  return out;
}

inline std::string OidText(const std::string& content) {
  std::string out;
  uint32_t v = 0;
  bool first = true;
  for (unsigned char c : content) {
    v = (v << 7) | (c & 0x7F);
    if (c & 0x80) continue;
    if (first) {
      const uint32_t a = v < 40 ? 0 : v < 80 ? 1 : 2;
      out = std::to_string(a) + "." + std::to_string(v - 40 * a);
      first = false;
    } else {
      out += "." + std::to_string(v);
    }
    v = 0;
  }
  return out;
}

// Numeric order of dotted OIDs.
inline bool OidLess(const std::string& a, const std::string& b) {
  return OidNumbers(a) < OidNumbers(b);
}

// Reads definite-length TLVs forward; false on anything malformed.
class Reader {
 public:
  explicit Reader(const std::string& data) : p_(data.data()), end_(data.data() + data.size()) {}
  bool Read(uint8_t* tag, std::string* content) {
    if (p_ >= end_) return false;
    *tag = static_cast<uint8_t>(*p_++);
    if (p_ >= end_) return false;
    size_t n = static_cast<uint8_t>(*p_++);
    if (n & 0x80) {
      const size_t count = n & 0x7F;
      if (count == 0 || count > 4 || static_cast<size_t>(end_ - p_) < count) return false;
      n = 0;
      for (size_t i = 0; i < count; ++i) n = (n << 8) | static_cast<uint8_t>(*p_++);
    }
    if (static_cast<size_t>(end_ - p_) < n) return false;
    content->assign(p_, n);
    p_ += n;
    return true;
  }
  bool Expect(uint8_t want, std::string* content) {
    uint8_t tag = 0;
    return Read(&tag, content) && tag == want;
  }
  bool ReadInteger(int64_t* v) {
    std::string c;
    if (!Expect(0x02, &c) || c.empty() || c.size() > 8) return false;
    int64_t r = static_cast<int8_t>(c[0]);
    for (size_t i = 1; i < c.size(); ++i) r = (r << 8) | static_cast<uint8_t>(c[i]);
    *v = r;
    return true;
  }
  bool AtEnd() const { return p_ == end_; }

 private:
  const char* p_;
  const char* end_;
};

}  // namespace agent_ber

// ---------------------------------------------------------------- model

struct AgentValue {
  uint8_t tag = 0x05;   // NULL
  std::string content;  // BER content bytes

  static AgentValue Integer(int32_t v) { return {0x02, agent_ber::Integer(v)}; }
  static AgentValue Text(const std::string& s) { return {0x04, s}; }
  static AgentValue Counter32(uint32_t v) { return {0x41, agent_ber::Integer(v)}; }
  static AgentValue Gauge32(uint32_t v) { return {0x42, agent_ber::Integer(v)}; }
  static AgentValue Oid(const std::string& dotted) { return {0x06, agent_ber::OidContent(dotted)}; }
  static AgentValue Null() { return {0x05, {}}; }
  static AgentValue NoSuchObject() { return {0x80, {}}; }
  static AgentValue EndOfMibView() { return {0x82, {}}; }
  bool operator==(const AgentValue&) const = default;
};

struct AgentBinding {
  std::string oid;  // dotted
  AgentValue value;
};

// PDU tags.
constexpr uint8_t kAgentGet = 0xA0;
constexpr uint8_t kAgentGetNext = 0xA1;
constexpr uint8_t kAgentResponse = 0xA2;
constexpr uint8_t kAgentSet = 0xA3;

// One received datagram and what could be read of it.
struct AgentRequest {
  std::string datagram;
  std::string from;  // sender address text
  uint16_t fromPort = 0;
  bool parsed = false;  // the fields below are valid
  int version = -1;
  std::string community;
  uint8_t pduTag = 0;
  int32_t requestId = 0;
  int32_t errorStatus = 0;
  int32_t errorIndex = 0;
  std::vector<AgentBinding> bindings;

  static bool Parse(const std::string& datagram, AgentRequest* out) {
    using agent_ber::Reader;
    std::string message, pdu, list, one;
    int64_t v = 0;
    Reader top(datagram);
    if (!top.Expect(0x30, &message)) return false;
    Reader m(message);
    if (!m.ReadInteger(&v)) return false;
    out->version = static_cast<int>(v);
    if (!m.Expect(0x04, &out->community) || !m.Read(&out->pduTag, &pdu) || !m.AtEnd()) return false;
    Reader p(pdu);
    int64_t id = 0, status = 0, index = 0;
    if (!p.ReadInteger(&id) || !p.ReadInteger(&status) || !p.ReadInteger(&index)) return false;
    out->requestId = static_cast<int32_t>(id);
    out->errorStatus = static_cast<int32_t>(status);
    out->errorIndex = static_cast<int32_t>(index);
    if (!p.Expect(0x30, &list) || !p.AtEnd()) return false;
    Reader l(list);
    out->bindings.clear();
    while (!l.AtEnd()) {
      if (!l.Expect(0x30, &one)) return false;
      Reader b(one);
      std::string name;
      AgentBinding binding;
      if (!b.Expect(0x06, &name) || !b.Read(&binding.value.tag, &binding.value.content) || !b.AtEnd()) return false;
      binding.oid = agent_ber::OidText(name);
      out->bindings.push_back(std::move(binding));
    }
    return true;
  }
};

// One datagram the agent sends back.
struct AgentReply {
  std::string from;  // responder address; empty: the agent's own address
  int version = 1;
  std::string community;
  uint8_t pduTag = kAgentResponse;
  int32_t requestId = 0;
  int32_t errorStatus = 0;
  int32_t errorIndex = 0;
  std::vector<AgentBinding> bindings;
  std::string raw;  // when not empty: sent as it is instead of the fields
  int delayMs = 0;  // waited before this reply goes out

  std::string Encode() const {
    using agent_ber::Tlv;
    if (!raw.empty()) return raw;
    std::string list;
    for (const AgentBinding& b : bindings)
      list += Tlv(0x30, Tlv(0x06, agent_ber::OidContent(b.oid)) + Tlv(b.value.tag, b.value.content));
    const std::string pdu = Tlv(0x02, agent_ber::Integer(requestId)) + Tlv(0x02, agent_ber::Integer(errorStatus)) +
                            Tlv(0x02, agent_ber::Integer(errorIndex)) + Tlv(0x30, list);
    return Tlv(0x30, Tlv(0x02, agent_ber::Integer(version)) + Tlv(0x04, community) + Tlv(pduTag, pdu));
  }
};

// ---------------------------------------------------------------- agent

// A UDP socket bound to `address`:`port` (0: any port); only loopback
// addresses are taken. INVALID_SOCKET when that fails.
inline SOCKET BindLoopbackUdp(const std::string& address, uint16_t port) {
  if (address.rfind("127.", 0) != 0) return INVALID_SOCKET;
  const SOCKET fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd == INVALID_SOCKET) return INVALID_SOCKET;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr(address.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    closesocket(fd);
    return INVALID_SOCKET;
  }
  return fd;
}

class FakeAgent {
 public:
  // `index` counts requests from 0 in the order they arrived.
  using Handler = std::function<std::vector<AgentReply>(const AgentRequest& request, size_t index)>;

  explicit FakeAgent(std::string address = "127.0.0.1", std::vector<std::string> responders = {})
      : address_(std::move(address)) {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    for (int attempt = 0; started_ && attempt < 20 && !ok_; ++attempt) {
      CloseAll();
      const SOCKET fd = BindLoopbackUdp(address_, 0);
      if (fd == INVALID_SOCKET) continue;
      sockets_.emplace_back(address_, fd);
      sockaddr_in a{};
      int len = sizeof a;
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
      port_ = ntohs(a.sin_port);
      ok_ = true;
      for (const std::string& r : responders) {
        const SOCKET rfd = BindLoopbackUdp(r, port_);
        if (rfd == INVALID_SOCKET) {
          ok_ = false;
          break;
        }
        sockets_.emplace_back(r, rfd);
      }
    }
    if (ok_) thread_ = std::thread([this] { Run(); });
  }

  ~FakeAgent() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    CloseAll();
    if (started_) WSACleanup();
  }

  FakeAgent(const FakeAgent&) = delete;
  FakeAgent& operator=(const FakeAgent&) = delete;

  bool ok() const { return ok_; }
  const std::string& address() const { return address_; }
  uint16_t port() const { return port_; }

  // ------------------------------------------------------------ script
  void SetValue(const std::string& oid, const AgentValue& value) {
    std::lock_guard<std::mutex> g(mutex_);
    values_[oid] = value;
  }
  AgentValue GetValue(const std::string& oid) const {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = values_.find(oid);
    return it == values_.end() ? AgentValue::NoSuchObject() : it->second;
  }
  // Unknown OIDs of a GET answer their own text as OCTET STRING.
  void SetEchoUnknown(bool on) {
    std::lock_guard<std::mutex> g(mutex_);
    echoUnknown_ = on;
  }
  // Every answer carries request id + offset.
  void SetIdOffset(int32_t offset) {
    std::lock_guard<std::mutex> g(mutex_);
    idOffset_ = offset;
  }
  // Each answer is preceded by `count` answers with wrong request ids.
  void SetWrongIdsFirst(int count) {
    std::lock_guard<std::mutex> g(mutex_);
    wrongIdsFirst_ = count;
  }
  // The next `count` requests are recorded but not answered.
  void DropNext(int count) {
    std::lock_guard<std::mutex> g(mutex_);
    drop_ = count;
  }
  // Requests of more than `bindings` bindings are answered with tooBig
  // (error status 1, index 0, the request's bindings). 0: never.
  void SetTooBigAbove(size_t bindings) {
    std::lock_guard<std::mutex> g(mutex_);
    tooBigAbove_ = bindings;
  }
  // Each answer goes out once from each listed address (responders of the
  // constructor, or the agent's own address); empty: from the agent only.
  void SetAnswerFrom(std::vector<std::string> addresses) {
    std::lock_guard<std::mutex> g(mutex_);
    answerFrom_ = std::move(addresses);
  }
  // Waited before each answer.
  void SetDelay(int ms) {
    std::lock_guard<std::mutex> g(mutex_);
    delayMs_ = ms;
  }
  // Replaces the behaviour above (the drop count still applies first).
  void SetHandler(Handler handler) {
    std::lock_guard<std::mutex> g(mutex_);
    handler_ = std::move(handler);
  }

  // The usual answer to a request: Response with the values of the table
  // (see the header comment), request id + the id offset.
  AgentReply Answer(const AgentRequest& request) {
    std::lock_guard<std::mutex> g(mutex_);
    return AnswerLocked(request);
  }

  // ------------------------------------------------------------ record
  std::vector<AgentRequest> Received() const {
    std::lock_guard<std::mutex> g(mutex_);
    return received_;
  }
  size_t ReceivedCount() const {
    std::lock_guard<std::mutex> g(mutex_);
    return received_.size();
  }
  // Waits until `count` datagrams have arrived; false after `timeoutMs`.
  bool WaitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> g(mutex_);
    return arrived_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
  }
  // Datagrams sent so far.
  size_t SentCount() const { return sent_; }

 private:
  void CloseAll() {
    for (auto& s : sockets_) closesocket(s.second);
    sockets_.clear();
  }

  SOCKET SocketFor(const std::string& from) const {
    if (from.empty()) return sockets_.front().second;
    for (const auto& s : sockets_)
      if (s.first == from) return s.second;
    return INVALID_SOCKET;
  }

  AgentReply AnswerLocked(const AgentRequest& request) const {
    AgentReply reply;
    reply.version = request.version;
    reply.community = request.community;
    reply.requestId = request.requestId + idOffset_;
    int32_t index = 0;
    for (const AgentBinding& b : request.bindings) {
      ++index;
      AgentBinding out{b.oid, AgentValue::Null()};
      if (request.pduTag == kAgentSet) {
        out.value = b.value;
      } else if (request.pduTag == kAgentGetNext) {
        auto it = std::find_if(values_.begin(), values_.end(),
                               [&](const auto& kv) { return agent_ber::OidLess(b.oid, kv.first); });
        if (it == values_.end()) {
          out.value = AgentValue::EndOfMibView();
          if (request.version == 0 && reply.errorStatus == 0) {
            reply.errorStatus = 2;  // noSuchName
            reply.errorIndex = index;
          }
        } else {
          out = {it->first, it->second};
        }
      } else {
        auto it = values_.find(b.oid);
        if (it != values_.end()) {
          out.value = it->second;
        } else if (echoUnknown_) {
          out.value = AgentValue::Text(b.oid);
        } else {
          out.value = AgentValue::NoSuchObject();
          if (request.version == 0 && reply.errorStatus == 0) {
            reply.errorStatus = 2;  // noSuchName
            reply.errorIndex = index;
          }
        }
      }
      reply.bindings.push_back(std::move(out));
    }
    // v1 answers an error with the request's bindings.
    if (request.version == 0 && reply.errorStatus != 0) reply.bindings = request.bindings;
    return reply;
  }

  std::vector<AgentReply> DefaultRepliesLocked(AgentRequest& request) {
    std::vector<AgentReply> out;
    if (request.pduTag == kAgentSet)
      for (const AgentBinding& b : request.bindings) values_[b.oid] = b.value;
    AgentReply answer = AnswerLocked(request);
    if (tooBigAbove_ != 0 && request.bindings.size() > tooBigAbove_) {
      answer.errorStatus = 1;
      answer.errorIndex = 0;
      answer.bindings = request.bindings;
    }
    answer.delayMs = delayMs_;
    for (int i = 0; i < wrongIdsFirst_; ++i) {
      AgentReply wrong = answer;
      wrong.requestId = answer.requestId + 1000 + i;
      out.push_back(wrong);
      answer.delayMs = 0;
    }
    if (answerFrom_.empty()) {
      out.push_back(answer);
    } else {
      for (const std::string& from : answerFrom_) {
        AgentReply copy = answer;
        copy.from = from;
        out.push_back(copy);
      }
    }
    return out;
  }

  void Run() {
    std::vector<char> buffer(65536);
    const SOCKET fd = sockets_.front().second;
    while (!stop_) {
      ws_fd_set ready;
      WS_FD_ZERO(&ready);
      WS_FD_SET(fd, &ready);
      timeval wait{0, 10000};
      if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
      sockaddr_in from{};
      int len = sizeof from;
      const int n = recvfrom(fd, buffer.data(), static_cast<int>(buffer.size()), 0,
                             reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) continue;
      AgentRequest request;
      request.datagram.assign(buffer.data(), static_cast<size_t>(n));
      request.from = inet_ntoa(from.sin_addr);
      request.fromPort = ntohs(from.sin_port);
      request.parsed = AgentRequest::Parse(request.datagram, &request);

      std::vector<AgentReply> replies;
      Handler handler;
      size_t index = 0;
      {
        std::lock_guard<std::mutex> g(mutex_);
        index = received_.size();
        received_.push_back(request);
        arrived_.notify_all();
        if (drop_ > 0) {
          --drop_;
          continue;
        }
        if (!request.parsed) continue;
        handler = handler_;
        if (!handler) replies = DefaultRepliesLocked(request);
      }
      if (handler) replies = handler(request, index);
      for (const AgentReply& reply : replies) {
        for (int waited = 0; waited < reply.delayMs && !stop_; waited += 5)
          std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5, reply.delayMs - waited)));
        const SOCKET out = SocketFor(reply.from);
        if (out == INVALID_SOCKET) continue;
        const std::string bytes = reply.Encode();
        // Counted before it leaves: the client may read the answer (and its
        // test this count) before this thread runs on.
        ++sent_;
        if (sendto(out, bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&from),
                   sizeof from) < 0)
          --sent_;
      }
    }
  }

  std::string address_;
  uint16_t port_ = 0;
  bool ok_ = false;
  bool started_ = false;
  std::vector<std::pair<std::string, SOCKET>> sockets_;  // [0] is the agent's own
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> sent_{0};

  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::map<std::string, AgentValue, bool (*)(const std::string&, const std::string&)> values_{&agent_ber::OidLess};
  bool echoUnknown_ = false;
  int32_t idOffset_ = 0;
  int wrongIdsFirst_ = 0;
  int drop_ = 0;
  size_t tooBigAbove_ = 0;
  std::vector<std::string> answerFrom_;
  int delayMs_ = 0;
  Handler handler_;
  std::vector<AgentRequest> received_;
};

}  // namespace devquery_testing
