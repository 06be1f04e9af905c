// The "socket" logger capture of the engine-transport tests (see
// socket_log_helpers.h; no Net-SNMP header may be included here).
#include <string>
#include <vector>

#include "devquery/log/logger_handle.h"
#include "devquery/pmc_status.h"
#include "devquery/testing/fake_appender.h"
#include "devquery/testing/socket_log_helpers.h"

namespace transport_test {

struct SocketLogCapture::Impl {
  devquery_testing::CaptureAppender appender{"transport-capture"};
};

SocketLogCapture::SocketLogCapture() : impl_(new Impl) {
  Logger* log = SocketLogger().get();
  log->Reset();
  log->AddAppender(&impl_->appender);
  log->SetLevelMask(LOG_ALL);
}

SocketLogCapture::~SocketLogCapture() { SocketLogger().get()->Reset(); }

std::vector<std::string> SocketLogCapture::Lines(const std::string& text) const {
  std::vector<std::string> found;
  for (const auto& l : impl_->appender.lines())
    if (l.find(text) != std::string::npos) found.push_back(l);
  return found;
}

}  // namespace transport_test
