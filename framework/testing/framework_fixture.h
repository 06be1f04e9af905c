// The base of the framework's test fixtures: a stand-in System of the test's
// own, and the framework's process-wide state given back before the test and
// after it (ReleaseFrameworkAtUnload and the host-detection answers), as if
// the plug-in module were loaded for this test alone and unloaded after it.
// Derived fixtures need not call its SetUp or TearDown: the release runs in
// its constructor and its destructor, after every member of the derived
// fixture is gone and while the System still stands.
#pragma once

#include <gtest/gtest.h>

#include "compat/testing/test_system.h"
#include "compat/win_types.h"

namespace Kppf::testing {

class FrameworkTest : public ::testing::Test {
 protected:
  FrameworkTest();
  ~FrameworkTest() override;

  // Stops the system's clock at this local time (what GetLocalTime answers,
  // the job header's source of date and time).
  void SetLocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second);

 public:
  // Public, so that the tables of cases of a test can steer it too.
  compat::testing::TestSystem sys_;
};

// Gives back the framework's process-wide state now, as FrameworkTest does
// around each test: for a test that plays several loads of the module.
void ReleaseFrameworkState();

}  // namespace Kppf::testing
