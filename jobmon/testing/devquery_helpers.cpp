/*
 * Copies the module at KP_DEVQUERY_PATH into the test system's driver directory, making the
 * directory if needed and replacing an earlier copy.
 */
#include "jobmon/testing/devquery_helpers.h"

#include <filesystem>

namespace jobmon::testing {

void InstallBuiltDevQuery(const compat::testing::TestSystem& sys) {
  const std::filesystem::path dll = sys.Host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\devquery.DLL");
  std::filesystem::create_directories(dll.parent_path());
  std::filesystem::copy_file(KP_DEVQUERY_PATH, dll, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace jobmon::testing
