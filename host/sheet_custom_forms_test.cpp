// kphost sheet through the custom paper-size dialog, which the Basic tab's
// paper size Custom Size opens: the boxes, the range text and the preview,
// and stored forms saved and deleted, as the dialog's list, the stand-in
// spooler's forms and the current user's registry show them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

class SheetCustomFormsTest : public kphost::testing::SheetCommandTest {
 protected:
  // The script that opens the dialog and saves "Wide" shared and "Mine" for
  // the user only, then `more`.
  std::vector<std::string> SaveBoth(std::vector<std::string> more) {
    std::vector<std::string> args = {"--set", "CMB_T002_PaperSize=Custom Size", "--set", "RBN_D052_CustomFormUnits_Millimeter=on",
                                     "--set", "EDT_D052_CustomFormName=Wide", "--click", "BTN_D052_SaveCustomForm",
                                     "--set", "CHK_D052_ShareCustomForm=off", "--set", "EDT_D052_CustomFormName=Mine",
                                     "--click", "BTN_D052_SaveCustomForm"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

TEST_F(SheetCustomFormsTest, Probe) {
  std::string out, err;
  EXPECT_EQ(Run(SaveBoth({"--cancel", "--forms"}), out, err), 0) << out << err;
  std::cerr << out << err;
}

}  // namespace
