/*
 * Checks the shown form of PJL bytes, first on literal strings, then in the output of a whole demo
 * run. The second test cuts the job header and trailer out of that output by their title lines and
 * checks the frame around the settings.
 */
#include "host/job_header_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "host/demo.h"
#include "compat/testing/source_tree.h"

namespace {

using compat::testing::SourceDir;

TEST(JobHeaderView, ShowsControlBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x1B%-12345X@PJL EOJ\r\n", "<ESC>%-12345X@PJL EOJ<CR>\n"},
      {"@PJL A\n@PJL B\n", "@PJL A\n@PJL B\n"},
      {"\x1B%-12345X", "<ESC>%-12345X\n"},
      {"", ""},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(kphost::ShowPjlBytes(bytes), shown);
}

// The main job ends with the header and trailer of the sample printer's
// settings. The sample's PDL kind is PCL: the PCL XL job's LF line ends and
// language switch.
TEST(JobHeaderView, MainJobShowsHeaderAndTrailer) {
  const auto root = std::filesystem::temp_directory_path() / ("kp-jobheader-" + std::to_string(getpid()));
  // Process ids recur, so a folder left under the same name is cleared before the run.
  std::filesystem::remove_all(root);
  std::ostringstream out, err;
  ASSERT_EQ(kphost::RunDemo({root, SourceDir() / "data", ""}, out, err), 0) << err.str();
  const std::string text = out.str();
  const size_t at = text.find("job header (page description language PCL, PDL kind 1):\n");
  ASSERT_NE(at, std::string::npos) << text;
  // A missing resolution line fails here too: find then gives npos, which no position exceeds.
  EXPECT_GT(at, text.find("after Resolution=DPI1200:\n"));
  const std::string shown = text.substr(at + std::string("job header (page description language PCL, PDL kind 1):\n").size());
  const size_t trailerAt = shown.find("job trailer:\n");
  ASSERT_NE(trailerAt, std::string::npos) << shown;
  const std::string header = shown.substr(0, trailerAt);
  EXPECT_EQ(shown.substr(trailerAt), "job trailer:\n<ESC>%-12345X@PJL EOJ\n");
  // Attribute writers may add lines between these; the frame stays.
  EXPECT_EQ(header.rfind("<ESC>%-12345X@PJL ", 0), 0u) << header;
  EXPECT_NE(header.find("@PJL JOB MODE=PRINTER\n"), std::string::npos) << header;
  const std::string language = "@PJL ENTER LANGUAGE=PCLXL\n";
  // Without this check a header shorter than the language line would wrap the unsigned subtraction
  // below.
  ASSERT_GT(header.size(), language.size());
  EXPECT_EQ(header.substr(header.size() - language.size()), language) << header;
  std::istringstream lines(header);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.find("<CR>"), std::string::npos) << line;
    // The search starts at index 1 because the header's first line rightly opens with "<ESC>"; a
    // second one, or one inside a later line, fails.
    EXPECT_EQ(line.find("<ESC>", 1), std::string::npos) << line;
  }
  std::filesystem::remove_all(root);
}

}  // namespace
