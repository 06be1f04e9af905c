// Test support for the tests that load the built devquery (their programs
// define KP_DEVQUERY_PATH).
#pragma once

#include <filesystem>

#include "compat/testing/test_system.h"

namespace jobmon::testing {

// Puts the built devquery where the monitor loads it from: the test
// system's printer-driver directory.
inline void InstallBuiltDevQuery(const compat::testing::TestSystem& sys) {
  const std::filesystem::path dll = sys.Host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\devquery.DLL");
  std::filesystem::create_directories(dll.parent_path());
  std::filesystem::copy_file(KP_DEVQUERY_PATH, dll, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace jobmon::testing
