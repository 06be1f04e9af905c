// Test support: the outside programs that some tests check the code against
// (Net-SNMP's snmpd and command-line tools, python3, Ghostscript).
//
// A test whose peer is missing or does not work says so with
// KP_MISSING_PEER(): outside CI the test is skipped, and in the CI job
// (the environment variable CI set, as CI sets CI=true) it fails, so that
// CI cannot pass without having run it.
//
//   if (!agent_->running()) KP_MISSING_PEER() << "snmpd did not start: " << agent_->error();
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace kp_testing {

// True in the CI job: CI is set and neither empty, "0" nor "false".
inline bool PeersRequired() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string_view v(ci);
  return !v.empty() && v != "0" && v != "false";
}

// The path of the executable `name` in a folder of PATH, or "" when no
// folder has it.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders(path ? path : "");
  while (!folders.empty()) {
    const size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (folder.empty()) continue;
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace kp_testing

// Ends the current test (or its SetUp) because a peer is missing: a skip, or
// a failure when kp_testing::PeersRequired(). Stream the reason into it.
#define KP_MISSING_PEER()                                                                      \
  return GTEST_MESSAGE_(::kp_testing::PeersRequired() ? "a peer of this test is missing (CI is set): " \
                                                      : "",                                    \
                        ::kp_testing::PeersRequired() ? ::testing::TestPartResult::kFatalFailure  \
                                                      : ::testing::TestPartResult::kSkip)
