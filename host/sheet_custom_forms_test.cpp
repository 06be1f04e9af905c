// kphost sheet through the custom paper-size dialog, which the Basic tab's
// paper size Custom Size opens: its boxes with the job's custom size, the
// range text and the preview's outline, and stored forms saved and deleted
// as the dialog's list, the stand-in spooler's forms and the current user's
// registry show them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

class SheetCustomFormsTest : public kphost::testing::SheetCommandTest {
 protected:
  // Opens the dialog, chooses millimetres and saves "Wide" shared and
  // "Mine" for the user only; then `more`.
  static std::vector<std::string> SaveBoth(std::vector<std::string> more) {
    std::vector<std::string> args = {"--set",   "CMB_T002_PaperSize=Custom Size",
                                     "--set",   "RBN_D052_CustomFormUnits_Millimeter=on",
                                     "--set",   "EDT_D052_CustomFormName=Wide",
                                     "--click", "BTN_D052_SaveCustomForm",
                                     "--set",   "CHK_D052_ShareCustomForm=off",
                                     "--set",   "EDT_D052_CustomFormName=Mine",
                                     "--click", "BTN_D052_SaveCustomForm"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  static std::string Registry() { return "registry: Software\\Kesto Palvane\\KP Sample\\CustomForms"; }
};

// The dialog opens with the job's custom size (200 by 300 mm) in inches,
// the range in the unit and the outline against the largest form; the two
// forms are saved where the share box says and both are listed, the last
// one selected with its size text.
TEST_F(SheetCustomFormsTest, SavedFormsAreListedAndStoredInTheirStores) {
  std::string out, err;
  ASSERT_EQ(Run(SaveBoth({"--cancel", "--forms"}), out, err), 0) << out << err;
  ExpectInOrder(out, {"> --set CMB_T002_PaperSize=Custom Size", "dialog \"Custom Paper Size\"",
                      "    Edit #20491 \"New Form\" enabled visible focused tip: \"Form Name:\"",
                      "    Edit #20464 \"7.87\" enabled visible tip: \"Width:\"",
                      "    Edit #20466 \"11.81\" enabled visible tip: \"Length:\"",
                      "    Static #3311 \"Width 3.94 to 11.69 in, length 5.83 to 16.54 in\" enabled visible",
                      "    Button #3312 \"Add as a new form\" enabled visible checked tip: \"Add as a new form\"",
                      "    Button #3313 \"Share with all users\" enabled visible checked tip: \"Share with all users\"",
                      "    Button #1 \"OK\" enabled visible tip: \"OK\" default",
                      "    Button #2 \"Cancel\" enabled visible tip: \"Cancel\"",
                      "> --set RBN_D052_CustomFormUnits_Millimeter=on",
                      "    Static #3311 \"Width 100.0 to 297.0 mm, length 148.0 to 420.0 mm\" enabled visible",
                      "> --click BTN_D052_SaveCustomForm",
                      "    Button #3312 \"Add as a new form\" enabled visible unchecked tip: \"Add as a new form\"",
                      "    SysListView32 #20484 \"\" enabled visible focused items: *\" | Wide | 7.8 x 11.8 in\"",
                      "    Static #3315 \"Wide (7.8 x 11.8 in)\" enabled visible",
                      "> --click BTN_D052_SaveCustomForm",
                      "    SysListView32 #20484 \"\" enabled visible focused items: \" | Wide | 7.8 x 11.8 in\", "
                      "*\" | Mine | 7.8 x 11.8 in\"",
                      "    Static #3315 \"Mine (7.8 x 11.8 in)\" enabled visible", "> --cancel",
                      "forms after the sheet:",
                      "spooler form \"Wide\": 200000 x 300000, area (0, 0)-(200000, 300000), user", Registry(),
                      "  004d0069006e0065 \"Mine\"", "    FormLength REG_DWORD 300000",
                      "    FormWidth REG_DWORD 200000"});
  // The preview drew 200 by 300 mm against 297 by 420 mm in its 90 x 98
  // pixels.
  EXPECT_NE(out.find("\ncustom form preview: outline (0, 0)-(46, 70) in 90 x 98\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("spooler form \"Mine\""), std::string::npos) << out;
}

// Deleting the selected form asks first; a Yes removes it from the list and
// from the registry, and the boxes start a new form; the shared one stays.
TEST_F(SheetCustomFormsTest, ADeletedFormIsGoneEverywhere) {
  std::string out, err;
  ASSERT_EQ(Run(SaveBoth({"--answer", "yes", "--click", "BTN_D052_DeleteCustomForm", "--cancel", "--forms"}), out,
                err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --click BTN_D052_DeleteCustomForm",
                      "message box \"Stored Forms\": \"Delete the form \"Mine\"?\" -> yes",
                      "    Edit #20491 \"New Form\" enabled visible tip: \"Form Name:\"",
                      "    Edit #20464 \"210.0\" enabled visible tip: \"Width:\"",
                      "    Edit #20466 \"297.0\" enabled visible tip: \"Length:\"",
                      "    SysListView32 #20484 \"\" enabled visible items: \" | Wide | 7.8 x 11.8 in\"",
                      "forms after the sheet:",
                      "spooler form \"Wide\": 200000 x 300000, area (0, 0)-(200000, 300000), user", Registry()});
  EXPECT_EQ(out.find("\"Mine\"\n    FormLength"), std::string::npos) << out;
}

}  // namespace
