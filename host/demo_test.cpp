#include "host/demo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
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
  const std::string prefix = "printer identity: KP Sample Driver:";
  const size_t at = text.find(prefix);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string uuid = text.substr(at + prefix.size(), text.find('\n', at) - at - prefix.size());
  ASSERT_EQ(uuid.size(), 36u) << uuid;
  for (size_t i = 0; i < uuid.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    EXPECT_TRUE(hyphen ? uuid[i] == '-' : std::isxdigit(static_cast<unsigned char>(uuid[i])) && !std::isupper(uuid[i]))
        << uuid;
  }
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
