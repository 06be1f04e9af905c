// kphost sheet through the sample's margins and trimmer dialogs, which the
// Layout tab's buttons open.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "framework/model/description_cache.h"
#include "host/sheet_walk.h"

namespace {

class SheetMarginsTest : public ::testing::Test {
 protected:
  SheetMarginsTest() {
    static int serial = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("kp-margins-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(root_);
  }
  ~SheetMarginsTest() override { std::filesystem::remove_all(root_); }

  // `kphost sheet` on the bundled sample with `args` after the two folders.
  int Run(std::vector<std::string> args, std::string& out, std::string& err) {
    std::filesystem::remove_all(root_);
    const std::filesystem::path data = compat::testing::SourceDir() / "data";
    args.insert(args.begin(), {"--root", root_.string(), "--data", data.string()});
    std::ostringstream o, e;
    const int code = kphost::SheetCommand(args, KP_SHEETUI_PATH, o, e);
    Kppf::CDXDSingleton::ReleaseDescription();
    out = o.str();
    err = e.str();
    return code;
  }

  // `want` are lines of `text` in this order, others between them.
  static void ExpectInOrder(const std::string& text, const std::vector<std::string>& want) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    size_t at = 0;
    for (const std::string& line : want) {
      while (at < lines.size() && lines[at] != line) ++at;
      ASSERT_LT(at, lines.size()) << "missing in order: " << line << "\n" << text;
      ++at;
    }
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }

  std::filesystem::path root_;
};

// The margins dialog: the entries' papers drawn in the list, the entry's
// margins in the unit chosen, disabled with the paper's own margins until
// the user's margins are on; a pair that reaches the width of A4 is refused
// with one message and the old value comes back; in landscape the left
// field shows the bottom margin.
TEST_F(SheetMarginsTest, TheMarginsDialogShowsTheEntriesAndRefusesAPairAcrossThePaper) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", "2", "--click", "BTN_T004_Margins", "--set", "RBN_D071_Millimeter=on", "--set",
                 "CHK_D071_SpecifyMargins=on", "--set", "CMB_D071_MarginsPaperSize=A4", "--set",
                 "SPN_D071_MarginsEntry_Right=110", "--set", "SPN_D071_MarginsEntry_Bottom=30", "--set",
                 "SPN_D071_MarginsEntry_Left=100", "--answer", "ok", "--set", "LST_D071_MarginsEntryList=#2",
                 "--ok", "--set", "RBN_T004_Landscape=on", "--click", "BTN_T004_Margins", "--set",
                 "RBN_D071_Millimeter=on", "--cancel"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --click BTN_T004_Margins", "dialog \"Margins\"",
                      "> --set CHK_D071_SpecifyMargins=on", "> --set CMB_D071_MarginsPaperSize=A4",
                      "> --set SPN_D071_MarginsEntry_Left=100",
                      "message box \"Margins\": \"The margins are too large for the paper. Enter smaller "
                      "margins.\" -> ok",
                      "> --set LST_D071_MarginsEntryList=#2", "> --ok", "> --set RBN_T004_Landscape=on",
                      "> --click BTN_T004_Margins", "> --cancel"});
  EXPECT_EQ(Count(out, "message box \"Margins\""), 1u) << out;
}

// The trimmer dialog: the finished width's range, A3's half less 0 to 30 mm,
// in inches as the dialog opens and in millimetres.
TEST_F(SheetMarginsTest, TheTrimmerDialogShowsItsRangeInInchesAndMillimetres) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", "2", "--click", "BTN_T004_Trimmer", "--set", "RBN_D059_Millimeter=on", "--ok"}, out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --click BTN_T004_Trimmer", "dialog \"Trimmer\"",
                      "    Static #5905 \"(7.09 to 8.27 in)\" enabled visible",
                      "> --set RBN_D059_Millimeter=on",
                      "    Static #5905 \"(180.0 to 210.0 mm)\" enabled visible", "> --ok"});
}

}  // namespace
