/*
 * Runs the favorites command as a whole and compares its exit code, output and errors with the
 * expected text. The fixture's Run adds a scratch root and the source tree's data folder and
 * releases the system after each command, so one test can run several in turn. Export and check
 * are tested as a pair across two systems, bad command lines mostly from a table.
 */
#include "host/favorites.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/sample_command_fixture.h"
#include "ui/favorites/ui_cmd_favorite.h"

namespace {

using compat::testing::SourceDir;

class FavoritesCommandTest : public kphost::testing::SampleCommandTest {
 protected:
  FavoritesCommandTest() : SampleCommandTest("favorites") {}
  void Release() override {
    // Run calls this after each command, so the next one starts with neither the old system nor
    // the saved feature list of its model.
    SampleCommandTest::Release();
    sheetui::CUICmd_Favorite::ForgetSavedFeatures();
  }
  // `kphost favorites ARGS --root R --data D`; the exit code, standard
  // output in `out`, errors in `err`.
  int Run(std::vector<std::string> args) {
    // The parser takes options anywhere after the part, so these can go at the end. Each Run
    // replaces `out` and `err`; a test has to look at them before the next.
    args.insert(args.end(), {"--root", (scratch_ / "root").string(), "--data", (SourceDir() / "data").string()});
    std::ostringstream o, e;
    const int code = kphost::FavoritesCommand(args, o, e);
    out = o.str();
    err = e.str();
    Release();
    return code;
  }
  std::string out, err;
};

TEST_F(FavoritesCommandTest, ListsTheStoreWithASavedFavorite) {
  ASSERT_EQ(Run({"list", "--save", "Mine", "--comment", "My settings", "--set", "Duplex=DuplexLongEdge", "--set",
                 "SecurePrintPassword=1234"}),
            0)
      << err;
  // The printer's identity differs between systems, so only its shape is matched: 36 characters of
  // lower-case hexadecimal digits and dashes.
  const std::regex store(R"(^store: HKCU\\Software\\Kesto Palvane\\KP Sample\\KP Sample Driver:[0-9a-f-]{36}\\Favorite\n)");
  EXPECT_TRUE(std::regex_search(out, store)) << out;
  EXPECT_NE(out.find("DriverVersion: 6.4.5.1\n"
                     "0 Standard (built-in)\n"
                     "1 Last Used (built-in): \"The settings of the last document printed\"\n"
                     "2 Two-Sided (built-in): \"Both sides of the paper, turned on the long edge\"\n"
                     "  Duplex: DuplexLongEdge\n"
                     "  Resolution: 1200dpi\n"
                     "3 Mine (user): \"My settings\"\n"),
            std::string::npos)
      << out;
  // The saved values in the description's order, the secret one hidden
  // (the watermark's settings kept in the DEVMODE may stand between them).
  const size_t mine = out.find("3 Mine (user)");
  // The search starts at entry 3 because Two-Sided holds the same Duplex line further up. Starting
  // the next search at this hit also proves the order of the two values.
  const size_t duplex = out.find("\n  Duplex: DuplexLongEdge\n", mine);
  EXPECT_NE(duplex, std::string::npos) << out;
  EXPECT_NE(out.find("\n  SecurePrintPassword: ***\n", duplex), std::string::npos) << out;
  EXPECT_EQ(out.find("1234"), std::string::npos);
}

TEST_F(FavoritesCommandTest, ShowsEverySavedFeatureWithItsDefaultMarked) {
  ASSERT_EQ(Run({"show", "Two-Sided"}), 0) << err;
  EXPECT_EQ(out.rfind("Two-Sided (built-in), Order 2: \"Both sides of the paper, turned on the long edge\"\n", 0), 0u)
      << out;
  // The line break straight after the value also proves that no (default) follows: Two-Sided holds
  // Duplex and Resolution itself, but no Orientation.
  EXPECT_NE(out.find("\nDuplex: DuplexLongEdge\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nResolution: 1200dpi\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nOrientation: Portrait (default)\n"), std::string::npos) << out;
  // The special pages by their count, not the value's hexadecimal text.
  EXPECT_NE(out.find("\nSpecialPagesSummary: 8283 bytes, 0 special pages (default)\n"), std::string::npos) << out;
  // 1 and not 2: the command line is in order and the lookup fails, so the error line stands
  // alone, without the usage.
  EXPECT_EQ(Run({"show", "Nobody"}), 1);
  EXPECT_EQ(err, "kphost: favorites: the store has no favorite \"Nobody\"\n");
}

TEST_F(FavoritesCommandTest, ExportedFileChecksOnAnotherRun) {
  const std::string file = (scratch_ / "mine.qvn").string();
  ASSERT_EQ(Run({"export", "Mine", file, "--save", "Mine", "--comment", "one\r\ntwo", "--set",
                 "Duplex=DuplexShortEdge", "--set", "SecurePrintPassword=99"}),
            0)
      << err;
  EXPECT_NE(out.find("exported Mine to " + file + ": "), std::string::npos) << out;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // A new system: another printer identity, the same driver.
  std::filesystem::remove_all(scratch_ / "root");
  ASSERT_EQ(Run({"check", file}), 0) << err << out;
  EXPECT_EQ(out.rfind("header: accepted\nname: Mine\ncomment: \"one\\r\\ntwo\"\n", 0), 0u) << out;
  EXPECT_NE(out.find("\nDuplex: DuplexShortEdge\n"), std::string::npos) << out;
  // The secret is missing by name, not just masked as `list` does.
  EXPECT_EQ(out.find("SecurePrintPassword"), std::string::npos) << out;

  // A file of another driver is refused.
  std::string other = bytes;
  // The length is given because the text holds null bytes and would otherwise end after the K: 16
  // characters of UTF-16 make 32 bytes. Changing the K to a Q swaps two bytes for two, so the file
  // keeps its size and nothing else in it moves.
  const std::string from = std::string("K\0P\0 \0S\0a\0m\0p\0l\0e\0 \0D\0r\0i\0v\0e\0r\0", 32);
  const size_t at = other.find(from);
  ASSERT_NE(at, std::string::npos);
  other.replace(at, 2, std::string("Q\0", 2));
  std::ofstream(scratch_ / "other.qvn", std::ios::binary) << other;
  EXPECT_EQ(Run({"check", (scratch_ / "other.qvn").string()}), 1);
  EXPECT_EQ(out, "header: refused (another driver, or a customisation that does not match)\n");
  EXPECT_EQ(Run({"check", (scratch_ / "missing.qvn").string()}), 1);
  EXPECT_NE(err.find("no such file"), std::string::npos);
}

TEST_F(FavoritesCommandTest, BadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "list, show, export or check is missing"},
      {{"drop"}, "unknown part 'drop' (list, show, export or check)"},
      {{"show"}, "show takes NAME"},
      {{"export", "Mine"}, "export takes NAME and FILE"},
      {{"check"}, "check takes FILE"},
      {{"list", "extra"}, "list takes nothing"},
      {{"list", "--frob", "x"}, "list: unknown option --frob"},
      {{"list", "--set", "Duplex"}, "list: --set takes FEATURE=VALUE, not 'Duplex'"},
      {{"list", "--set", "Duplex=None"}, "list: --comment and --set need --save"},
      {{"list", "--save", "A", "--save", "B"}, "list: --save is given more than once"},
  };
  for (const Case& c : cases) {
    std::ostringstream o, e;
    std::vector<std::string> args = c.args;
    // Only some cases get --root and --data. With no arguments, --root would become the part and
    // change the message; `list --set Duplex=None` needs both, as their absence would be reported
    // before the missing --save.
    if (!args.empty() && std::string(c.message).find("missing") == std::string::npos &&
        std::string(c.message).find("given more") == std::string::npos && args[0] != "drop") {
      args.insert(args.end(), {"--root", (scratch_ / "root").string(), "--data", (SourceDir() / "data").string()});
    }
    EXPECT_EQ(kphost::FavoritesCommand(args, o, e), 2) << c.message;
    EXPECT_EQ(e.str().substr(0, e.str().find('\n')), std::string("kphost: favorites: ") + c.message);
    EXPECT_TRUE(o.str().empty());
  }
  // This one passes the parser and is refused in SaveFavorite, still with 2 as the fault is in the
  // input.
  EXPECT_EQ(Run({"list", "--save", "Mine", "--set", "JobOwnerName_User=me"}), 2);
  EXPECT_EQ(err, "kphost: favorites: --set JobOwnerName_User: not a feature a favorite holds\n");
  std::ostringstream o, e;
  EXPECT_EQ(kphost::FavoritesCommand({"--help"}, o, e), 0);
  EXPECT_EQ(o.str().rfind(std::string("usage: ") + kphost::kFavoritesSynopsis, 0), 0u);
}

}  // namespace
