// A scripted raw-port device for the TCP client tests, on the stand-in
// WinSock: it listens on 127.0.0.1 at a free port, serves one connection
// at a time, records every byte of each connection, and answers by its
// script: once `after` bytes have arrived on a connection it sends `reply`
// and then keeps the connection open, closes it gracefully (its pending
// input read first, so the close is a FIN and never a reset) or resets it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compat/winsock.h"

namespace jobmon::testing {

class FakeTcpPrinter {
 public:
  enum class Then { KeepOpen, Close, Reset };
  struct Script {
    std::string reply;
    size_t after = 0;
    Then then = Then::KeepOpen;
  };

  FakeTcpPrinter();
  ~FakeTcpPrinter();
  FakeTcpPrinter(const FakeTcpPrinter&) = delete;
  FakeTcpPrinter& operator=(const FakeTcpPrinter&) = delete;

  bool ok() const { return port_ != 0; }
  USHORT port() const { return port_; }

  // The script of the connections accepted from now on.
  void SetScript(Script script);

  std::vector<std::string> Sessions() const;
  size_t Connections() const;
  // Real-time waits for what the peer saw; false when `timeout` passed.
  bool WaitForBytes(size_t bytes, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool WaitForReplies(size_t replies, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool WaitForClosed(size_t connections, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  // True when `s` can be read within a short real-time slice.
  static bool Readable(SOCKET s);
  void Run();
  void Reply(SOCKET c, const Script& script);
  void Serve(SOCKET c);

  bool started_ = false;
  SOCKET listen_ = INVALID_SOCKET;
  USHORT port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Script script_;
  std::vector<std::string> sessions_;
  size_t replies_ = 0;
  size_t closed_ = 0;
};

}  // namespace jobmon::testing
