/*
 * Runs the whole fonts command against the bundled sample model and the built render plug-in, and
 * checks its text output. Each test gets its own root folder from the fixture, so no state passes
 * from one run to the next. Most checks look for complete lines in a given order and let other
 * lines stand between them, which leaves room for details the tests do not pin.
 */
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
    // The process id keeps parallel test processes apart and the serial number keeps the tests of
    // one process apart, since a new fixture object is made for each test.
    root_ = std::filesystem::temp_directory_path() /
            ("kp-fonts-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    // A folder left by an earlier process with the same id would otherwise be reused.
    std::filesystem::remove_all(root_);
  }
  ~FontsViewTest() override { std::filesystem::remove_all(root_); }

  int Run(const std::string& face, std::string& out, std::string& err) {
    std::ostringstream o, e;
    // The braces fill FontsOptions by position: root, data, plugin, face. Reordering its fields
    // would mix up the paths without a compile error.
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
    // The position only moves forward, and it steps past each match, so a line wanted twice must
    // also occur twice.
    size_t at = 0;
    for (const std::string& w : want) {
      while (at < lines.size() && lines[at] != w) ++at;
      EXPECT_LT(at, lines.size()) << "missing line, or out of order: " << w << "\nin:\n" << text;
      // Once the end is reached the remaining lines could not be found either; stopping here
      // leaves one failure instead of a series.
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

TEST_F(FontsViewTest, TheSampleOffersItsFourDeviceFonts) {
  std::string out, err;
  ASSERT_EQ(Run("", out, err), 0) << err;
  ExpectInOrder(out, {"device fonts offered: 4", "device font name records: 4"});
  // Only the start of each line is compared, because the metrics follow the colon. The same four
  // fonts are expected twice, numbered from 1 as offered fonts and from 0 as name records.
  for (const char* face : {"  [1] Courier: ", "  [2] Helvetica: ", "  [3] Times: ", "  [4] Mincho: ",
                           "  [0] Courier: ", "  [1] Helvetica: ", "  [2] Times: ", "  [3] Mincho: "})
    EXPECT_NE(out.find(face), std::string::npos) << face << "\n" << out;
}

TEST_F(FontsViewTest, AFaceShowsWhichDeviceFontSubstitutionPicks) {
  // The sample's settings ask for the table, then the scores.
  const struct {
    const char* face;
    std::vector<std::string> lines;
  } kCases[] = {
      {"Times New Roman",
       {"  DDM 17 = 3, DDM 292 = 0: the table, then the scores", "  FindSubstituteDeviceFont: 0, device font [2] Times",
        "  decided by the table, scores:"}},
      {"Courier New", {"  FindSubstituteDeviceFont: 0, device font [0] Courier", "  decided by the table, scores:"}},
      // In no table: the equivalent name decides.
      {"Helv", {"  FindSubstituteDeviceFont: 0, device font [1] Helvetica", "  decided by the scores, scores:"}},
      // No equivalent name: a variable-pitch swiss face meets the
      // proportional swiss font.
      {"Verdana", {"  FindSubstituteDeviceFont: 0, device font [1] Helvetica", "  decided by the scores, scores:"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.face);
    std::string out, err;
    ASSERT_EQ(Run(c.face, out, err), 0) << err;
    std::vector<std::string> want = {std::string("TrueType face \"") + c.face +
                                     "\" (character set 0, pitch and family 0x22, weight 400, upright):"};
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    ExpectInOrder(out, want);
    // One score line is the pick's, the device font the answer names.
    const std::string answer = c.lines[c.lines.size() - 2];
    // Adding 12 to the match lands on the bracket itself: "device font [2] Times" gives "[2]
    // Times".
    const std::string font = answer.substr(answer.find("device font [") + 12);  // "[N] Name"
    std::vector<std::string> picked;
    for (const std::string& line : Lines(out))
      if (line.find("(picked)") != std::string::npos) picked.push_back(line);
    ASSERT_EQ(picked.size(), 1u) << out;
    // rfind with position 0 tests for a prefix: the picked line has to begin with "    [2] Times:
    // " when the answer named that font, which ties the repeated matching to the plug-in's own
    // answer.
    EXPECT_EQ(picked[0].rfind("    " + font + ": ", 0), 0u) << picked[0];
  }
}

TEST_F(FontsViewTest, AMissingPluginFailsTheCommand) {
  std::ostringstream o, e;
  // The path lies in the fixture's root, which was just emptied, so no such file can exist.
  EXPECT_EQ(kphost::RunFonts({root_, SourceDir() / "data", root_ / "no-such-plugin.so", ""}, o, e), 1);
  EXPECT_NE(e.str().find("kphost: fonts: "), std::string::npos) << e.str();
}

}  // namespace
