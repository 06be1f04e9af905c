// The "socket" logger capture of the engine-transport tests (no Net-SNMP
// header may be included here).
#include <mutex>

#include "devquery/engine/snmp_transport_test_support.h"
#include "devquery/log/logger_handle.h"
#include "devquery/pmc_status.h"

namespace transport_test {

namespace {

// Collects the lines that the socket logger writes so that a test can search them. While a
// SocketLogCapture exists, its appender is attached to that logger and stores what it is given;
// Lines reads the same list, and one mutex guards both sides. The logger holds only a pointer to
// the appender, which lives inside the capture.
class Appender final : public LogAppender {
 public:
  LONG Query(const char*, void**) override { return PMC_E_NO_INTERFACE; }
  LONG QueryInterface(const char*, void**) override { return PMC_E_NO_INTERFACE; }
  LONG Unsupported() override { return PMC_E_NOT_APPLICABLE; }
  void Release() override {}
  const char* Kind() override { return "capture"; }
  const char* Name() override { return "transport-capture"; }
  LONG Write(const char* line) override {
    std::lock_guard<std::mutex> g(mutex);
    lines.emplace_back(line);
    return PMC_OK;
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

}  // namespace

struct SocketLogCapture::Impl {
  Appender appender;
};

SocketLogCapture::SocketLogCapture() : impl_(new Impl) {
  Logger* log = SocketLogger().get();
  log->Reset();
  log->AddAppender(&impl_->appender);
  log->SetLevelMask(LOG_ALL);
}

// The body runs before the members are destroyed, so the logger is reset while the appender still
// exists.
SocketLogCapture::~SocketLogCapture() { SocketLogger().get()->Reset(); }

// Plain substring match; an empty text returns all lines captured so far, oldest first.
std::vector<std::string> SocketLogCapture::Lines(const std::string& text) const {
  std::lock_guard<std::mutex> g(impl_->appender.mutex);
  std::vector<std::string> found;
  for (const auto& l : impl_->appender.lines)
    if (l.find(text) != std::string::npos) found.push_back(l);
  return found;
}

}  // namespace transport_test
