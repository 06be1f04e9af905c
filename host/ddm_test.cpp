// kphost ddm plays an application that holds the probe mutex and sends the
// settings-by-id escape on a printer DC of the sample printer, with the
// built user-interface and render plug-ins loaded in process.
#include "host/ddm.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/sample_command_fixture.h"

namespace kphost {
namespace {

// scratch_ comes from the base fixture. Every run gets a root of its own below it, so what one run
// stores in the printer's defaults is not there when the next run of the same test starts.
class DdmCommandTest : public testing::SampleCommandTest {
 protected:
  DdmCommandTest() : SampleCommandTest("ddm") {}

  struct Ran {
    int code = -1;
    std::string out;
    std::string err;
  };
  // Takes the arguments by value, since it puts --root and --data in front of the test's own. The
  // counter goes up before use, so the first run of a test works in root1 and the second in root2.
  Ran Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--root", (scratch_ / ("root" + std::to_string(++runs_))).string(), "--data",
                               (compat::testing::SourceDir() / "data").string()});
    std::ostringstream out, err;
    Ran ran;
    ran.code = DdmCommand(args, KP_SHEETUI_PATH, KP_RENDERHOOK_PATH, out, err);
    ran.out = out.str();
    ran.err = err.str();
    return ran;
  }
  // Looks in the output alone, not in the errors. The text may span several lines, and a leading
  // newline in it ties the match to the start of a line.
  static bool Has(const Ran& ran, const std::string& line) { return ran.out.find(line) != std::string::npos; }
  // Files below `dir` (but the plug-ins' modules) that hold `text` in ANSI
  // or UTF-16.
  static std::vector<std::string> FilesHolding(const std::filesystem::path& dir, const std::string& text) {
    std::string wide;
    // A zero byte after each character gives little-endian UTF-16, which holds for ASCII text:
    // "80" becomes the bytes 38 00 30 00.
    for (const char c : text) wide += std::string{c, '\0'};
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
      // The extension is compared with its case, so a module named .DLL in capitals is still
      // searched.
      if (!entry.is_regular_file() || entry.path().extension() == ".dll") continue;
      std::ifstream file(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos)
        found.push_back(entry.path().string());
    }
    return found;
  }

  int runs_ = 0;
};

TEST_F(DdmCommandTest, TheBlockIsReadSetAndClosedIntoTheChosenDefault) {
  struct Case {
    const char* scope;
    const char* flags;  // of create and close
    const char* title;
  };
  // The scope shows in three places that must agree: the flags of create, the flags of close, and
  // the title of the DEVMODE shown after it.
  for (const Case& c : {Case{"user", "flags 0", "the printer's stored DEVMODE (the user's default, level 9):\n"},
                        Case{"printer", "flags 1", "the printer's stored DEVMODE (the printer-wide default, level 8):\n"}}) {
    SCOPED_TRACE(c.scope);
    // Two --set values must travel as one set record, which the "2 entries" below checks.
    const Ran ran = Run({"--scope", c.scope, "--get", "--set", "20=300", "--set", "9=3000", "--close"});
    const std::string shown = ran.out + ran.err;
    ASSERT_EQ(ran.code, 0) << shown;
    EXPECT_EQ(ran.err, "");
    EXPECT_TRUE(Has(ran, "probe mutex held: Local\\Mutex for UniDrv DDM IF\nprinter DC made\n")) << shown;
    EXPECT_TRUE(Has(ran, std::string("\ncreate (0/1000, ") + c.flags + "): 1 (done)\nopen (0/1001): 1 (done)\n"))
        << shown;
    EXPECT_TRUE(Has(ran, "\nset (3/1, 2 entries, ")) << shown;
    // The block read after the set holds the values set, and the paper
    // width of the sample's default A4.
    const size_t block = ran.out.rfind("\nblock (2/1, ");
    ASSERT_NE(block, std::string::npos) << shown;
    const std::string values = ran.out.substr(block, ran.out.find("\nclose ") - block);
    // Ids 20 and 9 were set, while 10 was not and must keep its default. The newlines on both
    // sides make the match exact, so 300 is not found inside 3000.
    for (const char* line : {"\n  20 integer 300\n", "\n  9 integer 3000\n", "\n  10 integer 2100\n"})
      EXPECT_NE(values.find(line), std::string::npos) << line << shown;
    EXPECT_TRUE(Has(ran, std::string("\nclose (0/1002, ") + c.flags + "): 1 (done)\n" + c.title)) << shown;
    // The stored DEVMODE carries the print quality set.
    const std::string stored = ran.out.substr(ran.out.find(c.title));
    EXPECT_NE(stored.find(", dmPrintQuality 300, "), std::string::npos) << shown;
  }
}

TEST_F(DdmCommandTest, WithoutGetOrCloseOnlyTheSessionIsMade) {
  const Ran ran = Run({});
  ASSERT_EQ(ran.code, 0) << ran.out << ran.err;
  EXPECT_TRUE(Has(ran, "\ncreate (0/1000, flags 0): 1 (done)\nopen (0/1001): 1 (done)\n")) << ran.out;
  EXPECT_FALSE(Has(ran, "block (2/1")) << ran.out;
  EXPECT_FALSE(Has(ran, "stored DEVMODE")) << ran.out;
}

TEST_F(DdmCommandTest, APasscodeSetReadsEmptyAndIsNowhereInTheClear) {
  const std::string passcode = "80417263";
  // --close matters here: it stores the session's DEVMODE, so the search of the files below covers
  // the saved settings as well as what was printed.
  const Ran ran = Run({"--set", "1063=" + passcode, "--get", "--close"});
  ASSERT_EQ(ran.code, 0) << ran.out << ran.err;
  EXPECT_TRUE(Has(ran, "\n  1063 text \"\"\n")) << ran.out;
  EXPECT_EQ(ran.out.find(passcode), std::string::npos);
  EXPECT_EQ(ran.err.find(passcode), std::string::npos);
  // Compared with an empty list rather than by its size, so a failure prints the paths of the
  // files that hold the passcode.
  EXPECT_EQ(FilesHolding(scratch_, passcode), std::vector<std::string>{});
}

TEST_F(DdmCommandTest, BadCommandLinesAndValuesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The ids are 16 bits wide and 0 is refused, so 65536 is the first number too large. 0x1FFFFFFFF
  // needs 33 bits and does not fit an integer setting.
  const Case cases[] = {
      {{"--scope", "everyone"}, "--scope takes user or printer, not 'everyone'"},
      {{"--set", "20"}, "--set takes ID=VALUE"},
      {{"--set", "=5"}, "--set takes ID=VALUE"},
      {{"--set", "0=5"}, "--set takes ID=VALUE"},
      {{"--set", "65536=5"}, "--set takes ID=VALUE"},
      {{"--set", "x20=5"}, "--set takes ID=VALUE"},
      {{"--get", "--get"}, "--get is given more than once"},
      {{"--close", "extra"}, "unexpected argument 'extra'"},
      {{"--verbose"}, "unknown option --verbose"},
      // Refused once the block tells the id's type and size.
      {{"--set", "99=1"}, "--set 99: the sample's block lists no id 99"},
      {{"--set", "20=high"}, "--set 20: an integer id takes a number"},
      {{"--set", "20=0x1FFFFFFFF"}, "--set 20: an integer id takes a number"},
      {{"--set", "1063=" + std::string(40, '7')}, "--set 1063: a text of this id takes at most "},
  };
  for (const Case& c : cases) {
    const Ran ran = Run(c.args);
    EXPECT_EQ(ran.code, 2) << c.says;
    // The output must be empty even for the values refused late, when the system is installed and
    // records have already been sent.
    EXPECT_EQ(ran.out, "") << c.says;
    EXPECT_NE(ran.err.find(std::string("kphost: ddm: ") + c.says), std::string::npos) << ran.err;
  }
  std::ostringstream out, err;
  // Calls the command directly, because Run always adds the two folders whose absence is tested
  // here.
  EXPECT_EQ(DdmCommand({"--get"}, KP_SHEETUI_PATH, KP_RENDERHOOK_PATH, out, err), 2);
  EXPECT_NE(err.str().find("--root DIR and --data DIR are needed"), std::string::npos) << err.str();
}

TEST_F(DdmCommandTest, HexIdsAndValuesAreTaken) {
  // 0x14 is 20 and 0x12C is 256 + 32 + 12 = 300; the block prints both in decimal.
  const Ran ran = Run({"--set", "0x14=0x12C", "--get"});
  ASSERT_EQ(ran.code, 0) << ran.out << ran.err;
  EXPECT_TRUE(Has(ran, "\n  20 integer 300\n")) << ran.out;
}

}  // namespace
}  // namespace kphost
