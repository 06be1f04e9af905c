#include "host/demo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

std::filesystem::path SourceDir() {
  const char* dir = std::getenv("KP_SOURCE_DIR");
  return dir ? dir : ".";
}

TEST(DemoTest, InstallsTheSampleModelAndReadsItBack) {
  const auto root = std::filesystem::temp_directory_path() / ("kp-demo-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::ostringstream out, err;
  ASSERT_EQ(kphost::RunDemo({root, SourceDir() / "data"}, out, err), 0) << err.str();
  const std::string text = out.str();
  EXPECT_NE(text.find("driver name read back: KP Sample Driver\n"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("printer identity: KP Sample Driver:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                                 "[0-9a-f]{4}-[0-9a-f]{12}\n")))
      << text;
  EXPECT_NE(text.find("preconfiguration file: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPSAMPLE.cfg"),
            std::string::npos)
      << text;
  EXPECT_TRUE(std::filesystem::exists(root / "C/Windows/System32/spool/drivers/x64/3/KPSAMPLE.cfg"));
  std::filesystem::remove_all(root);
}

TEST(DemoTest, MissingDataFolderIsAnError) {
  const auto root = std::filesystem::temp_directory_path() / ("kp-demo-missing-" + std::to_string(getpid()));
  std::ostringstream out, err;
  EXPECT_EQ(kphost::RunDemo({root, root / "no-such-data"}, out, err), 1);
  EXPECT_NE(err.str().find("cannot read"), std::string::npos) << err.str();
  std::filesystem::remove_all(root);
}

}  // namespace
