// A device on loopback TCP, for tests and kphost: it listens on a free port
// of 127.0.0.1, records every byte it receives, and sends the reply bytes
// queued for it to the connection that is open (or the next one).
// Connections are served one after the other, as a raw print port serves
// jobs. All functions are thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kphost {

class DeviceSimulator {
 public:
  DeviceSimulator();
  ~DeviceSimulator();
  DeviceSimulator(const DeviceSimulator&) = delete;
  DeviceSimulator& operator=(const DeviceSimulator&) = delete;

  // Starts listening on 127.0.0.1 at a port the system chooses (or `port`
  // when not 0); false with the reason in `error` when it cannot.
  bool Start(std::string* error, uint16_t port = 0);
  // Stops listening and closes every connection; the recording stays.
  void Stop();

  uint16_t port() const { return port_; }

  // Bytes to send: at once to the open connection, else to the next one.
  void QueueReply(std::string_view bytes);
  // Everything received so far, over all connections.
  std::string Received() const;
  // The bytes received on each connection so far, in order of acceptance.
  std::vector<std::string> Sessions() const;
  // Connections accepted so far.
  size_t Connections() const;
  // Waits (in real time) until at least `bytes` have been received, or
  // `connections` connections have ended; false when `timeout` passes first.
  bool WaitForBytes(size_t bytes, std::chrono::milliseconds timeout) const;
  bool WaitForClosedSessions(size_t connections, std::chrono::milliseconds timeout) const;

 private:
  void Run();
  void Wake();

  int listen_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stop_ = false;
  std::string queued_;
  std::vector<std::string> sessions_;
  size_t closed_ = 0;
};

}  // namespace kphost
