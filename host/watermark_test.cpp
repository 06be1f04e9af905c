/*
 * Runs the watermark command inside the test process and compares its exit codes and printed text.
 * Most tests go through Run, which adds a root below the scratch directory and the source tree's
 * data directory to the arguments, so what one run saves is there for the next run of the same
 * test. The last test also calls the command directly, leaving those options out to see incomplete
 * command lines refused. The checks expect 0 for success, 1 for a refused operation and 2 for a
 * bad command line.
 */
#include "host/watermark.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/sample_command_fixture.h"

namespace {

using compat::testing::SourceDir;

class WatermarkCommandTest : public kphost::testing::SampleCommandTest {
 protected:
  WatermarkCommandTest() : SampleCommandTest("watermark") {}
  // Replaces out and err on each call, so an expectation sees the latest run only.
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--root", (scratch_ / "root").string(), "--data", (SourceDir() / "data").string()});
    std::ostringstream o, e;
    const int code = kphost::WatermarkCommand(all, o, e);
    out = o.str();
    err = e.str();
    // Each run is a process of its own: the description is read again.
    Release();
    return code;
  }
  std::string out, err;
};

TEST_F(WatermarkCommandTest, ListsSavesAndDeletesAcrossRuns) {
  ASSERT_EQ(Run({"list"}), 0) << err;
  EXPECT_EQ(out,
            "predefined 1: \"Draft\"\npredefined 2: \"Confidential\"\nuser watermarks: none\n"
            "limit: 5 user watermarks at most\nregistry: Software\\Kesto Palvane\\KP Sample\\WaterMark\n"
            "  (no such key)\n");
  ASSERT_EQ(Run({"save", "Mine"}), 0) << err;
  ASSERT_EQ(Run({"save", "Yours"}), 0) << err;
  ASSERT_EQ(Run({"list"}), 0) << err;
  EXPECT_NE(out.find("user 1: \"Mine\" (Order 0)\nuser 2: \"Yours\" (Order 1)\n"), std::string::npos) << out;
  // The key name is the watermark's name as four hex digits per UTF-16 unit: M is 004d, i 0069, n
  // 006e, e 0065.
  EXPECT_NE(out.find("  004d0069006e0065 \"Mine\"\n    Order REG_DWORD 0\n    wmType REG_SZ \"Text\"\n"),
            std::string::npos)
      << out;
  // 92 bytes is the size of a LOGFONTW: 20 for five LONGs, 8 for the byte fields and 64 for the
  // 32-character face name.
  EXPECT_NE(out.find("    wmLogfont REG_BINARY 92 bytes "), std::string::npos) << out;
  ASSERT_EQ(Run({"delete", "Mine"}), 0) << err;
  // The delete run prints the remaining list itself. "Yours" moves from Order 1 to 0, so deleting
  // leaves no gap.
  EXPECT_NE(out.find("user 1: \"Yours\" (Order 0)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("\"Mine\""), std::string::npos) << out;
}

TEST_F(WatermarkCommandTest, SelectShowsTheRecord) {
  ASSERT_EQ(Run({"select", "Confidential"}), 0) << err;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(out.rfind("wmName: \"Confidential\"\ntype: 0 Text\ntext: \"CONFIDENTIAL\"\nbitmap: \"\"\n", 0), 0u) << out;
  EXPECT_NE(out.find("weight 400, italic 1,"), std::string::npos) << out;
  EXPECT_NE(out.find("pitch and family 49, face \"Courier New\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("position: 1 Top\noffset: 0, 100 (0.1 mm)\nborder: 1 Circle\nrepeat on whole page: 1\n"),
            std::string::npos)
      << out;
}

TEST_F(WatermarkCommandTest, RefusedOperationsAndBadCommandLines) {
  EXPECT_EQ(Run({"save", "Draft"}), 1);
  EXPECT_EQ(err, "kphost: watermark: save: \"Draft\" is a predefined watermark\n");
  EXPECT_EQ(Run({"save", std::string(64, 'n')}), 1);
  EXPECT_NE(err.find("cannot be stored"), std::string::npos);
  EXPECT_EQ(Run({"delete", "Draft"}), 1);
  EXPECT_EQ(err, "kphost: watermark: delete: \"Draft\" is no user watermark\n");
  EXPECT_EQ(Run({"select", "Nobody"}), 1);
  EXPECT_NE(err.find("no watermark is named \"Nobody\""), std::string::npos);

  std::ostringstream o, e;
  EXPECT_EQ(kphost::WatermarkCommand({"rename"}, o, e), 2);
  EXPECT_EQ(e.str().rfind("kphost: watermark: unknown operation 'rename'", 0), 0u);
  // The stream keeps earlier messages, and the next prefix test would meet the old one first.
  e.str("");
  EXPECT_EQ(kphost::WatermarkCommand({"save", "--root", "x"}, o, e), 2);
  EXPECT_EQ(e.str().rfind("kphost: watermark: save: NAME is missing", 0), 0u);
  e.str("");
  EXPECT_EQ(kphost::WatermarkCommand({"list", "--root", "x"}, o, e), 2);
  EXPECT_EQ(e.str().rfind("kphost: watermark: --data DIR is missing", 0), 0u);
  EXPECT_EQ(kphost::WatermarkCommand({"--help"}, o, e), 0);
  EXPECT_NE(o.str().find("usage: kphost watermark"), std::string::npos);
}

}  // namespace
