// kphost sheet on the sample's Secure Print dialog, opened by the job tab
// that a secure print without its user ID may not leave: the user ID is cut
// to the device's byte limit as it is typed, and while it is empty the
// passcode and its title are disabled; the passcode shows as ***. The same
// tab's Separators and Covers dialog stores the pages typed in any order
// and shows them sorted when it opens again, and its Accounting dialog does
// not offer the accounting tool, which the host has not installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

constexpr int kJobPage = 9;

class SheetStoredJobsTest : public kphost::testing::SheetCommandTest {};

TEST_F(SheetStoredJobsTest, TheUserIdIsCutAndItsPasscodeFollowsIt) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kJobPage), "--set", "CMB_T013_JobType=Secure Print", "--answer", "ok",
                 "--page", "1", "--set", "EDT_D002_SecurePrintUserID=annsmithofaccounting", "--set",
                 "EDT_D002_SecurePrintPasscode=1234", "--set", "EDT_D002_SecurePrintUserID=", "--set",
                 "EDT_D002_SecurePrintUserID=ann", "--set", "EDT_D002_SecurePrintPasscode=4321", "--ok", "--page",
                 "1", "--apply"},
                out, err),
            0)
      << out << err;
  // The sample's user ID takes at most eight bytes; the passcode entered
  // before the user ID was cleared stays locked after the page's refresh.
  ExpectInOrder(out, {"> --set EDT_D002_SecurePrintUserID=annsmithofaccounting", "dialog \"Secure Print\"",
                      "    Edit #2520 \"annsmith\" enabled visible tip: \"User ID:\"",
                      "    Static #2523 \"Passcode:\" enabled visible",
                      "    Edit #2522 *** enabled visible focused tip: \"Passcode:\"",
                      "> --set EDT_D002_SecurePrintUserID=", "dialog \"Secure Print\"",
                      "    Edit #2520 \"\" enabled visible tip: \"User ID:\"",
                      "    Static #2523 \"Passcode:\" disabled visible",
                      "    Edit #2522 *** disabled visible tip: \"Passcode:\"",
                      "> --set EDT_D002_SecurePrintUserID=ann", "    Static #2523 \"Passcode:\" enabled visible",
                      "    Edit #2522 *** enabled visible focused tip: \"Passcode:\"", "> --ok",
                      "sheet ended: CPSUI_OK (applied)"});
  // The passcode edit never shows its text.
  for (size_t at = out.find("Edit #2522"); at != std::string::npos; at = out.find("Edit #2522", at + 1))
    EXPECT_EQ(out.compare(at, 14, "Edit #2522 ***"), 0) << out.substr(at, 40);
}

TEST_F(SheetStoredJobsTest, TheSeparatorPagesAreKeptSorted) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kJobPage), "--click", "BTN_T013_SeparatorsCovers", "--set",
                 "CMB_D008_InsertSeparators=On", "--answer", "ok", "--ok", "--set",
                 "EDT_D008_SeparatorLocations=10,2,5", "--ok", "--click", "BTN_T013_SeparatorsCovers", "--answer", "ok",
                 "--set", "EDT_D008_SeparatorLocations=2;5", "--cancel", "--apply"},
                out, err),
            0)
      << out << err;
  // With separators on, OK wants pages; the pages typed as 10,2,5 come
  // back as 2,5,10; a list it cannot read is refused as it is left and the
  // stored pages are shown again.
  const std::string refused =
      "message box \"Separator Pages\": \"Enter the pages the separators follow: numbers from 2 to 9999 separated by "
      "commas.\" -> ok";
  ExpectInOrder(out, {"> --set CMB_D008_InsertSeparators=On",
                      "    ComboBox #2911 \"On\" enabled visible focused items: \"Off\", *\"On\"", "> --ok", refused,
                      "the dialog stays open", "dialog \"Separators and Covers\"",
                      "    Edit #2913 \"\" enabled visible focused tip: \"Separator Pages:\"",
                      "> --set EDT_D008_SeparatorLocations=10,2,5",
                      "    Edit #2913 \"10,2,5\" enabled visible tip: \"Separator Pages:\"", "> --ok",
                      PageLine(kJobPage, "Job") + " changed", "> --click BTN_T013_SeparatorsCovers",
                      "dialog \"Separators and Covers\"",
                      "    ComboBox #2911 \"On\" enabled visible focused items: \"Off\", *\"On\"",
                      "    Edit #2913 \"2,5,10\" enabled visible tip: \"Separator Pages:\"",
                      "> --set EDT_D008_SeparatorLocations=2;5", refused,
                      "    Edit #2913 \"2,5,10\" enabled visible focused tip: \"Separator Pages:\"", "> --cancel",
                      "sheet ended: CPSUI_OK (applied)"});
}

TEST_F(SheetStoredJobsTest, TheAccountingDialogOffersNoToolAndWantsAnOwnerName) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kJobPage), "--click", "BTN_T013_Accounting", "--answer", "ok", "--ok",
                 "--set", "EDT_D001_JobOwnerName=ann", "--ok", "--apply"},
                out, err),
            0)
      << out << err;
  // The accounting system offers Off and On only: the tool's option is
  // hidden. OK without a job owner name keeps the dialog.
  ExpectInOrder(out, {"> --click BTN_T013_Accounting", "dialog \"Accounting\"",
                      "    ComboBox #2921 \"On\" enabled visible focused items: \"Off\", *\"On\"",
                      "    Edit #2923 \"\" enabled visible tip: \"User Name:\"", "> --ok",
                      "message box \"Job Owner Name\": \"Enter the job owner name.\" -> ok", "the dialog stays open",
                      "> --set EDT_D001_JobOwnerName=ann", "    Edit #2923 \"ann\" enabled visible tip: \"User Name:\"",
                      "> --ok", PageLine(kJobPage, "Job") + " changed", "sheet ended: CPSUI_OK (applied)"});
  const size_t dialog = out.find("dialog \"Accounting\""), end = out.find("sheet ended", dialog);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(out.substr(dialog, end - dialog).find("Through the Accounting Tool"), std::string::npos);
}

}  // namespace
