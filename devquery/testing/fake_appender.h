// Test double of a log appender: keeps every line it is given and answers
// the write result a test chose.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "devquery/log/logger_handle.h"
#include "devquery/pmc_status.h"

namespace devquery_testing {

class CaptureAppender final : public LogAppender {
 public:
  explicit CaptureAppender(const char* name = "capture") : name_(name) {}
  LONG Query(const char*, void**) override { return PMC_E_NO_INTERFACE; }
  LONG QueryInterface(const char*, void**) override { return PMC_E_NO_INTERFACE; }
  LONG Unsupported() override { return PMC_E_NOT_APPLICABLE; }
  void Release() override {}
  const char* Kind() override { return "capture"; }
  const char* Name() override { return name_; }
  LONG Write(const char* line) override {
    std::lock_guard<std::mutex> g(mutex_);
    lines_.emplace_back(line);
    return result_;
  }

  // The lines written so far, in order.
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> g(mutex_);
    return lines_;
  }
  // True when a written line contains `text`.
  bool Saw(const std::string& text) {
    std::lock_guard<std::mutex> g(mutex_);
    for (const auto& l : lines_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(mutex_);
    lines_.clear();
  }
  // Later writes answer `rc`.
  void fail_with(LONG rc) { result_ = rc; }

 private:
  const char* name_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  LONG result_ = PMC_OK;
};

}  // namespace devquery_testing
