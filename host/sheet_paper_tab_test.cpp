// kphost sheet on the sample's Paper/Output tab: its paper and finishing
// summaries line by line, the bitmaps its two finishing pictures chose, the
// paper menu behind the select-paper button (sizes, one separator before
// the forms, trays, the mixed sizes) and the mixed-size dialog it opens;
// and on the Job tab a sample print of one copy refused.
#include <gtest/gtest.h>

#include <string>

#include "host/sheet_command_fixture.h"

namespace {

constexpr int kPaperOutputPage = 8;
constexpr int kJobPage = 9;

class SheetPaperTabTest : public kphost::testing::SheetCommandTest {};

TEST_F(SheetPaperTabTest, TheSummariesAndPicturesShowTheSettings) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kPaperOutputPage)}, out, err), 0) << out << err;
  ExpectInOrder(out, {PageLine(kPaperOutputPage, "Paper/Output"), "  summary item 3020:", "    \"Paper Size: A4\"",
                      "    \"Paper Color: White\"", "    \"Paper Type: Plain\"", "  summary item 3021:",
                      // No finishing: picture A shows the collated output, B nothing.
                      "  finisher picture BMP_T003_SelectFinishingA, item 3022: bitmap 10022",
                      "  finisher picture BMP_T003_SelectFinishingB, item 3023: bitmap 0"});
}

// The paper menu, then the mixed-size dialog it opens: the partner of A4 and
// text A; with mixed sizes on the paper summary gains the mixed-size line.
TEST_F(SheetPaperTabTest, ThePaperMenuOpensTheMixedSizeDialog) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kPaperOutputPage), "--click", "BTN_T003_SelectPaper", "--choose",
                 "Mixed Sizes...", "--set", "CHK_D010_EnableMixSizePrint=on", "--ok", "--click",
                 "BTN_T003_SelectPaper"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --click BTN_T003_SelectPaper --choose Mixed Sizes...",
                      "  2 \"A4                            \" checked", "  3 \"Letter\"", "  4 \"A3\"", "  5 ---",
                      "  6 \"Custom Size\"", "  7 ---", "  8 \"Automatic Tray Selection\" checked", "  12 ---",
                      "  13 \"Mi&xed Sizes...\"", "  chosen: 13", "dialog \"Mixed Sizes\"",
                      "    Static #3011 \"A3\" enabled visible",
                      "    Static #3013 \"Pages of the partner size print in the orientation of the paper.\" enabled "
                      "visible",
                      "> --ok", PageLine(kPaperOutputPage, "Paper/Output") + " changed", "  summary item 3020:",
                      "    \"Paper Size: A4\"", "    \"Mixed Sizes: A3\"",
                      // The mixed sizes' item is checked while they are on.
                      "> --click BTN_T003_SelectPaper", "  13 \"Mi&xed Sizes...\" checked", "  chosen: none"});
}

// One copy: the Job tab refuses a sample print with message 106 and keeps
// the normal print.
TEST_F(SheetPaperTabTest, ASamplePrintOfOneCopyIsRefused) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kJobPage), "--set", "CMB_T013_JobType=Sample Print", "--answer", "ok"}, out,
                err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --set CMB_T013_JobType=Sample Print",
                      "message box \"Sample Print\": \"A sample print needs two or more copies. Set the copies "
                      "first.\" -> ok",
                      PageLine(kJobPage, "Job") + " changed",
                      "    ComboBox #2501 \"Normal Print\" enabled visible focused items: *\"Normal Print\", "
                      "\"Secure Print\", \"Sample Print\", \"Fax\""});
}

}  // namespace
