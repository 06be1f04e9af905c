#include "host/fonts_view.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"

namespace {

using compat::testing::SourceDir;

class FontsViewTest : public ::testing::Test {
 protected:
  FontsViewTest() {
    static int serial = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("kp-fonts-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(root_);
  }
  ~FontsViewTest() override { std::filesystem::remove_all(root_); }

  int Run(const std::string& face, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int code = kphost::RunFonts({root_, SourceDir() / "data", KP_RENDERHOOK_PATH, face}, o, e);
    out = o.str();
    err = e.str();
    return code;
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // `want` appear in `text` in this order, other lines between them.
  static void ExpectInOrder(const std::string& text, const std::vector<std::string>& want) {
    const std::vector<std::string> lines = Lines(text);
    size_t at = 0;
    for (const std::string& w : want) {
      while (at < lines.size() && lines[at] != w) ++at;
      EXPECT_LT(at, lines.size()) << "missing line, or out of order: " << w << "\nin:\n" << text;
      if (at == lines.size()) return;
      ++at;
    }
  }

  std::filesystem::path root_;
};

TEST_F(FontsViewTest, TheSampleTableComesFromItsDeviceData) {
  std::string out, err;
  ASSERT_EQ(Run("", out, err), 0) << err;
  EXPECT_EQ(err, "");
  // The sample's font records (data/sample/KPSAMPLE_devdata.txt) name the
  // TrueType faces each device font stands for.
  ExpectInOrder(out, {"font substitution table (from the device data): 3 entries",
                      "  \"Courier New\" -> \"Courier\"", "  \"Arial\" -> \"Helvetica\"",
                      "  \"Times New Roman\" -> \"Times\""});
  EXPECT_EQ(out.find("TrueType face"), std::string::npos) << "no --face, no substitution shown";
}

TEST_F(FontsViewTest, AFaceShowsTheSettingsAndTheAnswer) {
  std::string out, err;
  ASSERT_EQ(Run("Times New Roman", out, err), 0) << err;
  ExpectInOrder(out, {"TrueType face \"Times New Roman\" (character set 0, pitch and family 0x22, weight 400, "
                      "upright):",
                      "  DDM 17 = 3, DDM 292 = 0: the table, then the scores"});
  EXPECT_NE(out.find("  FindSubstituteDeviceFont: 0, "), std::string::npos) << out;
}

TEST_F(FontsViewTest, AMissingPluginFailsTheCommand) {
  std::ostringstream o, e;
  EXPECT_EQ(kphost::RunFonts({root_, SourceDir() / "data", root_ / "no-such-plugin.so", ""}, o, e), 1);
  EXPECT_NE(e.str().find("kphost: fonts: "), std::string::npos) << e.str();
}

}  // namespace
