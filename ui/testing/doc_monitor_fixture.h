// Test support for the document-monitor job record: the library's stand-in
// (the framework's fake module, built by its tests) registered and installed
// in the test system's driver directory, started for flag 0, with its ids,
// its data entries and its log reachable through the test's own reference.
// The test program defines KP_DOCMON_FAKE_PATH.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/module.h"
#include "compat/testing/test_system.h"
#include "framework/testing/framework_fixture.h"
#include "framework/testing/outside_library_helpers.h"
#include "ui/testing/doc_monitor_install.h"

namespace sheetui::testing {

class DocMonitorTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override { InstallDocumentMonitor(sys_, monitor_); }
  void TearDown() override {
    if (monitor_) FreeLibrary(monitor_);
  }

  // The ids the library hands out and what its id entries answer.
  void Ids(const std::string& jobId, LONG jobResult, const std::string& clientId, LONG clientResult) {
    compat::ProcAs<void(const char*, LONG, const char*, LONG)>(GetProcAddress(monitor_, "QvdFakeIds"))(
        jobId.c_str(), jobResult, clientId.c_str(), clientResult);
  }
  void RefuseData() { compat::ProcAs<void(int)>(GetProcAddress(monitor_, "QvdFakeRefuseData"))(1); }
  void Counts(int& inits, int& uninits, int& execs) {
    compat::ProcAs<void(int*, int*, int*)>(GetProcAddress(monitor_, "QvdFakeCounts"))(&inits, &uninits, &execs);
  }
  // The record the library's data entry got (empty when none), the entry
  // (1 the older one, 2 the one that takes the record as it is) and the
  // address it was handed.
  DWORD LastRecord(std::vector<BYTE>& data, const void*& pointer) {
    return DocumentMonitorLastRecord(monitor_, data, pointer);
  }

  HMODULE monitor_ = nullptr;

};

}  // namespace sheetui::testing
