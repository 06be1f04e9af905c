// A capture of the "socket" logger for the engine-transport tests.
// Net-SNMP's headers clash with the logger's level names, so the capture
// lives in its own file and is reached through plain types.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace transport_test {

// While it lives, every line of the "socket" logger (all levels) is kept.
class SocketLogCapture {
 public:
  SocketLogCapture();
  ~SocketLogCapture();
  SocketLogCapture(const SocketLogCapture&) = delete;
  SocketLogCapture& operator=(const SocketLogCapture&) = delete;

  // The lines that contain `text`.
  std::vector<std::string> Lines(const std::string& text) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace transport_test
