// FakeV3Agent: SNMPv3 engines for discovery tests, on loopback only.
// Each engine has its own 127.0.0.x address and engine id; all listen on
// one port. A further "probe" address stands for a broadcast address: an
// engine-id probe that arrives there is answered with Reports from the
// engines (as many per engine as scripted), as the engines on a network
// would answer a broadcast. The engines speak noAuthNoPriv only: a probe
// sent to an engine itself gets its Report; a request that carries the
// engine's id gets a Response whose values are the engine's address (or
// nothing, for an engine scripted silent).
//
// The messages are read and written here, independent of the engine the
// library links. Sockets are the stand-in WinSock's; the agent holds one
// WSAStartup for its lifetime.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compat/winsock.h"

namespace v3_testing {

struct ScriptedEngine {
  std::string address;         // 127.0.0.x
  std::string engineId;        // octets
  int reportsPerProbe = 1;     // Reports sent for one probe to the probe address
  bool answersRequests = true; // false: requests with its engine id go unanswered
  int32_t reportIdOffset = 0;  // added to the request id of its Reports
};

class FakeV3Agent {
 public:
  FakeV3Agent(std::string probeAddress, std::vector<ScriptedEngine> engines);
  ~FakeV3Agent();

  FakeV3Agent(const FakeV3Agent&) = delete;
  FakeV3Agent& operator=(const FakeV3Agent&) = delete;

  bool ok() const { return ok_; }
  uint16_t port() const { return port_; }
  // Messages that arrived at the probe address, and at each engine.
  int probes() const { return probes_; }
  int requestsTo(size_t engine) const {
    std::lock_guard<std::mutex> g(mutex_);
    return engine < requests_.size() ? requests_[engine] : 0;
  }

 private:
  struct Message {
    int64_t msgId = 0;
    std::string engineId, user, contextEngine, contextName;
    uint8_t pduTag = 0;
    int64_t requestId = 0;
    std::vector<std::string> names;  // OID contents of the bindings
  };

  static bool Parse(const std::string& datagram, Message* out);
  // A noAuthNoPriv message of engine `engineId`.
  static std::string Encode(const Message& request, const std::string& engineId, uint8_t pduTag, int64_t requestId,
                            const std::string& contextEngine, const std::string& bindings);
  static std::string Report(const Message& request, const ScriptedEngine& e);
  static std::string Response(const Message& request, const ScriptedEngine& e);
  void CloseAll();
  void Send(SOCKET from, const sockaddr_in& to, const std::string& datagram);
  void Run();

  std::string probeAddress_;
  std::vector<ScriptedEngine> engines_;
  std::vector<SOCKET> sockets_;  // the probe address first, then one per engine
  uint16_t port_ = 0;
  bool started_ = false;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> probes_{0};
  mutable std::mutex mutex_;
  std::vector<int> requests_;
  std::thread thread_;
};

}  // namespace v3_testing
