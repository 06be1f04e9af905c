// Helpers for the tests that load the built devquery as the monitor does.
#pragma once

#include "compat/testing/test_system.h"

namespace jobmon::testing {

// Puts the built devquery where the monitor loads it from: the test
// system's printer-driver directory.
void InstallBuiltDevQuery(const compat::testing::TestSystem& sys);

}  // namespace jobmon::testing
