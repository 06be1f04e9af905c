// The fixture of the tests that run a kphost command over the sample model
// in process: each test has a scratch folder of its own (its stand-in
// system goes below it), and the framework's process-wide caches the
// command fills (the description, the resource modules) are let go before
// and after the test, as a run of its own process would start and end.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "framework/model/description_cache.h"
#include "framework/platform/resource_handler.h"

namespace kphost::testing {

class SampleCommandTest : public ::testing::Test {
 protected:
  // `command` names the scratch folder: kp-COMMAND-PID-TEST in the
  // temporary folder.
  explicit SampleCommandTest(std::string command) : command_(std::move(command)) {}

  void SetUp() override {
    Release();
    scratch_ = std::filesystem::temp_directory_path() /
               ("kp-" + command_ + "-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
  }
  void TearDown() override {
    Release();
    std::filesystem::remove_all(scratch_);
  }
  // Lets go of what a run of the command leaves in the process; a test of
  // a command that leaves more lets go of that too.
  virtual void Release() {
    Kppf::CResourceAccess::ReleaseModules();
    Kppf::CDXDSingleton::ReleaseDescription();
  }

  std::filesystem::path scratch_;

 private:
  std::string command_;
};

}  // namespace kphost::testing
