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
#include "host/sheet_command_fixture.h"
#include "host/sheet_walk.h"

namespace {

class SheetMarginsTest : public kphost::testing::SheetCommandTest {
 protected:
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }
};

// The margins dialog: the entries' papers drawn in the list, the entry's
// margins in the unit chosen, disabled with the paper's own margins until
// the user's margins are on; a pair that reaches the width of A4 is refused
// with one message and the old value comes back; another entry does not
// offer the paper of the first. In landscape the left field shows the
// bottom margin and the right one the top, and the top field (the left
// margin) with the bottom field (the right margin) is measured against the
// width.
TEST_F(SheetMarginsTest, TheMarginsDialogShowsTheEntriesAndRefusesAPairAcrossThePaper) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", "2", "--click", "BTN_T004_Margins", "--set", "RBN_D071_Millimeter=on", "--set",
                 "CHK_D071_SpecifyMargins=on", "--set", "CMB_D071_MarginsPaperSize=A4", "--set",
                 "SPN_D071_MarginsEntry_Right=110", "--set", "SPN_D071_MarginsEntry_Bottom=30", "--set",
                 "SPN_D071_MarginsEntry_Left=100", "--answer", "ok", "--set", "LST_D071_MarginsEntryList=#2",
                 "--ok", "--set", "RBN_T004_Landscape=on", "--click", "BTN_T004_Margins", "--set",
                 "RBN_D071_Millimeter=on", "--set", "LST_D071_MarginsEntryList=#1", "--set",
                 "SPN_D071_MarginsEntry_Top=100", "--answer", "ok", "--cancel"},
                out, err),
            0)
      << out << err;
  const std::string tooLarge =
      "message box \"Margins\": \"The margins are too large for the paper. Enter smaller margins.\" -> ok";
  const std::string drawnA4 =
      "tip: \"Paper Sizes:\" drawn: \"A4\", \"Not Defined\", \"Not Defined\", \"Not Defined\", \"Not "
      "Defined\", \"Not Defined\", \"Other Sizes\"";
  // The dialog opens in inches with the paper's own margins, disabled.
  ExpectInOrder(out, {"> --click BTN_T004_Margins", "dialog \"Margins\"", "    Static #7120 \"&Left:\" disabled visible",
                      "    Edit #7121 \"0.17\" disabled visible", "> --set RBN_D071_Millimeter=on",
                      "    Edit #7121 \"4.2\" disabled visible", "> --set CHK_D071_SpecifyMargins=on",
                      "    Edit #7121 \"4.2\" enabled visible tip: \"Left:\"", "> --set CMB_D071_MarginsPaperSize=A4",
                      "    Edit #7124 \"4.2\" enabled visible tip: \"Right:\"", "> --set SPN_D071_MarginsEntry_Left=100",
                      tooLarge, "    Edit #7121 \"4.2\" enabled visible focused tip: \"Left:\"",
                      "    Edit #7124 \"110.0\" enabled visible tip: \"Right:\"",
                      "> --set LST_D071_MarginsEntryList=#2",
                      "    ComboBox #7105 \"\" enabled visible items: *\"\", \"Letter\", \"A3\"", "> --ok",
                      "> --set RBN_T004_Landscape=on", "> --click BTN_T004_Margins",
                      "> --set LST_D071_MarginsEntryList=#1",
                      "    Static #7120 \"&Left:\" enabled visible", "    Edit #7121 \"30.0\" enabled visible tip: \"Left:\"",
                      "    Edit #7124 \"4.2\" enabled visible tip: \"Right:\"",
                      "    Edit #7130 \"110.0\" enabled visible tip: \"Bottom:\"",
                      "> --set SPN_D071_MarginsEntry_Top=100", tooLarge,
                      "    Edit #7127 \"4.2\" enabled visible focused tip: \"Top:\"", "> --cancel"});
  EXPECT_NE(out.find(drawnA4), std::string::npos) << out;
  EXPECT_EQ(Count(out, "message box \"Margins\""), 2u) << out;
}

// The trimmer dialog: the finished width's range, A3's half less 0 to 30 mm,
// in inches as the dialog opens and in millimetres; with trimming on the
// booklet's paper is the sheet's (A4), and the width typed comes back when
// the dialog opens again.
TEST_F(SheetMarginsTest, TheTrimmerDialogShowsItsRangeInInchesAndMillimetres) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", "2", "--click", "BTN_T004_Trimmer", "--set", "RBN_D059_Millimeter=on", "--set",
                 "CHK_D059_BookletTrim=on", "--set", "SPN_D059_TrimWidth=140", "--ok", "--click", "BTN_T004_Trimmer",
                 "--set", "RBN_D059_Millimeter=on", "--cancel"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --click BTN_T004_Trimmer", "dialog \"Trimmer\"",
                      "    Static #5905 \"(7.09 to 8.27 in)\" enabled visible", "> --set RBN_D059_Millimeter=on",
                      "    Edit #5903 \"210.0\" enabled visible tip: \"Width:\"",
                      "    Static #5905 \"(180.0 to 210.0 mm)\" enabled visible", "> --set CHK_D059_BookletTrim=on",
                      "    Edit #5903 \"148.5\" enabled visible tip: \"Width:\"",
                      "    Static #5905 \"(118.5 to 148.5 mm)\" enabled visible", "> --ok",
                      "> --click BTN_T004_Trimmer", "> --set RBN_D059_Millimeter=on",
                      "    Edit #5903 \"140.0\" enabled visible tip: \"Width:\"", "> --cancel"});
}

}  // namespace
