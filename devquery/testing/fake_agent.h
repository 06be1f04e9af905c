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
// so it lives beside the code under test in one test program; it holds one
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

std::string Length(size_t n);
std::string Tlv(uint8_t tag, const std::string& content);
// Shortest two's-complement content of v.
std::string Integer(int64_t v);
std::vector<uint32_t> OidNumbers(const std::string& dotted);
// The content bytes of a dotted OID, and back.
std::string OidContent(const std::string& dotted);
std::string OidText(const std::string& content);
// Numeric order of dotted OIDs.
bool OidLess(const std::string& a, const std::string& b);

// Reads definite-length TLVs forward; false on anything malformed.
class Reader {
 public:
  explicit Reader(const std::string& data) : p_(data.data()), end_(data.data() + data.size()) {}
  bool Read(uint8_t* tag, std::string* content);
  bool Expect(uint8_t want, std::string* content);
  bool ReadInteger(int64_t* v);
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

  static bool Parse(const std::string& datagram, AgentRequest* out);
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

  std::string Encode() const;
};

// ---------------------------------------------------------------- agent

// A UDP socket bound to `address`:`port` (0: any port); only loopback
// addresses are taken. INVALID_SOCKET when that fails.
SOCKET BindLoopbackUdp(const std::string& address, uint16_t port);

class FakeAgent {
 public:
  // `index` counts requests from 0 in the order they arrived.
  using Handler = std::function<std::vector<AgentReply>(const AgentRequest& request, size_t index)>;

  explicit FakeAgent(std::string address = "127.0.0.1", std::vector<std::string> responders = {});
  ~FakeAgent();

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
  void CloseAll();
  SOCKET SocketFor(const std::string& from) const;
  AgentReply AnswerLocked(const AgentRequest& request) const;
  std::vector<AgentReply> DefaultRepliesLocked(AgentRequest& request);
  void Run();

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
