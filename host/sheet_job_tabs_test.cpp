// kphost sheet on the sample's job tabs: the Paper/Output, Job and General
// tabs of the printing preferences, which may not be left while the job
// type lacks an input and which keep the applied settings as the Previous
// favorite, and the Configuration tab of the printer properties, which puts
// the user-details prompt's settings back to their defaults when a "display
// previous account settings" switch changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

// The tabs' places among the pages of their sheets.
constexpr int kPaperOutputPage = 8;
constexpr int kJobPage = 9;
constexpr int kGeneralPage = 10;
constexpr int kConfigurationPage = 3;
constexpr int kPropertiesPages = 3;

class SheetJobTabsTest : public kphost::testing::SheetCommandTest {
 protected:
  // The message 07 of a secure print without its user ID (captions and
  // texts of the sample's strings 4011, 4012, 4106 and 4040).
  static std::vector<std::string> UserIdMessage() {
    return {"message box \"Setting Not Available\": \"Job Type: Secure Print cannot be used with these settings:",
            "User ID: (not entered)\" -> ok"};
  }
  // The Secure Print dialog with its two fields, the focused one marked;
  // the passcode is disabled (no tip shown) while the user ID is empty.
  static std::vector<std::string> SecurePrintDialog(const std::string& userId, bool focusOnUserId) {
    return {"dialog \"Secure Print\"",
            "    Edit #2520 \"" + userId + "\" enabled visible" + (focusOnUserId ? " focused" : "") +
                " tip: \"User ID:\"",
            userId.empty() ? std::string("    Edit #2522 *** disabled visible")
                           : "    Edit #2522 *** enabled visible" + std::string(focusOnUserId ? "" : " focused") +
                                 " tip: \"Passcode:\""};
  }
  static std::vector<std::string> Joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
};

// The three tabs with their controls. The load-setting button is dimmed only
// while the printer's list of saved settings is empty; the basic tab's
// favorites list has already put the sample's built-in settings in it.
TEST_F(SheetJobTabsTest, TheDocumentTabsShowTheirControls) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kPaperOutputPage)}, out, err), 0) << out << err;
  ExpectInOrder(out, {PageLine(kPaperOutputPage, "Paper/Output"),
                      "    Static #2500 \"Job Type:\" enabled visible",
                      "    ComboBox #2501 \"Normal Print\" enabled visible focused items: *\"Normal Print\", "
                      "\"Secure Print\", \"Sample Print\", \"Fax\"",
                      "    Static #2502 \"Output Color:\" enabled visible",
                      "    ComboBox #2503 \"Black and White\" enabled visible items: \"Automatic\", *\"Black and "
                      "White\", \"Color\"",
                      "    Button #2507 \"Load Setting\" enabled visible tip: \"Load Setting\"",
                      PageLine(kJobPage, "Job"),
                      "    ComboBox #2501 \"Normal Print\" enabled visible focused items: *\"Normal Print\", "
                      "\"Secure Print\", \"Sample Print\", \"Fax\"",
                      "    Static #2504 \"The job type and its settings apply to this document.\" enabled visible",
                      PageLine(kGeneralPage, "General"),
                      "    Static #2504 \"The job type and its settings apply to this document.\" enabled visible",
                      "> --page " + std::to_string(kPaperOutputPage), PageLine(kPaperOutputPage, "Paper/Output")});
}

// A secure print without a user ID keeps the tab: message 07 over it, then
// the Secure Print dialog focused on the user ID. Cancel leaves the job type
// as it is (the sample's page language is PCL) and the tab kept; the
// dialog's OK with a user ID but no passcode of the sample's four digits
// brings message 54 and the dialog stays open; with both the tab may be
// left, and OK keeps the settings as the Previous favorite.
TEST_F(SheetJobTabsTest, ASecurePrintLackingItsInputsKeepsTheTabAndOpensItsDialog) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kJobPage), "--set", "CMB_T013_JobType=Secure Print", "--answer", "ok",
                 "--page", "1", "--cancel", "--answer", "ok", "--page", "1", "--set",
                 "EDT_D002_SecurePrintUserID=ann", "--answer", "ok", "--ok", "--set",
                 "EDT_D002_SecurePrintPasscode=1234", "--ok", "--page", "1", "--apply"},
                out, err),
            0)
      << out << err;
  const std::string jobPage = PageLine(kJobPage, "Job") + " changed";
  const std::string secure =
      "    ComboBox #2501 \"Secure Print\" enabled visible items: \"Normal Print\", *\"Secure Print\", "
      "\"Sample Print\", \"Fax\"";
  ExpectInOrder(out, Joined({{"> --set CMB_T013_JobType=Secure Print", jobPage, "> --page 1"},
                             UserIdMessage(),
                             SecurePrintDialog("", true),
                             {"> --cancel", jobPage, secure, "> --page 1"},
                             UserIdMessage(),
                             SecurePrintDialog("", true),
                             {"> --set EDT_D002_SecurePrintUserID=ann"},
                             SecurePrintDialog("ann", false),
                             {"> --ok", "message box \"Text Too Long\": \"Passcode: enter 0 to 8 characters.\" -> ok",
                              "the dialog stays open"},
                             SecurePrintDialog("ann", false),
                             {"> --set EDT_D002_SecurePrintPasscode=1234", "> --ok", jobPage, "> --page 1",
                              PageLine(1, "Basic"), "> OK",
                              "sheet ended: CPSUI_OK (applied)", "after the sheet: favorite",
                              "  Last Used (built-in), Order 1: \"The settings of the last document printed\"",
                              "  JobType: SecurePrint"}}));
  // The page was kept each time the dialog opened: no other page was shown
  // in between.
  const size_t firstSwitch = out.find("> --page 1\n");
  const size_t lastSwitch = out.rfind("> --page 1\n");
  ASSERT_NE(firstSwitch, std::string::npos);
  EXPECT_EQ(out.substr(firstSwitch, lastSwitch - firstSwitch).find(PageLine(1, "Basic")), std::string::npos);
}

// The Previous favorite holds what the sheet applied; a cancelled sheet
// writes none.
TEST_F(SheetJobTabsTest, OnlyAnAppliedSheetWritesThePreviousFavorite) {
  std::string out, err;
  ASSERT_EQ(Run({"--set", "CMB_T002_Duplex=#2", "--apply"}, out, err), 0) << out << err;
  ExpectInOrder(out, {"after the sheet: favorite", "  Last Used (built-in), Order 1: \"The settings of the last "
                                                   "document printed\"",
                      "  Duplex: DuplexLongEdge", "  JobType: NormalPrint (default)"});
  ASSERT_EQ(Run({"--set", "CMB_T002_Duplex=#2"}, out, err), 0) << out << err;
  EXPECT_EQ(out.find("after the sheet: favorite"), std::string::npos) << out;
}

// The account-settings switch changed: the prompt's settings go back to
// their defaults at Apply (the account identification to "All"); without a
// change of the switch the choice stays.
TEST_F(SheetJobTabsTest, TheConfigurationTabResetsThePromptsSettingsAfterTheUserSwitchChanged) {
  const auto accountAfter = [](const std::string& out) {
    const size_t at = out.find("default DEVMODE after the sheet:");
    if (at == std::string::npos) return std::string("no DEVMODE");
    const size_t feature = out.find("    AccountIDSelection: Account Identification\n", at);
    if (feature == std::string::npos) return std::string("no AccountIDSelection");
    const size_t line = out.find('\n', feature) + 1;
    return out.substr(line, out.find('\n', line) - line);
  };
  const std::string page = "page " + std::to_string(kConfigurationPage) + " of " + std::to_string(kPropertiesPages) +
                           " \"Configuration\"";
  std::string out, err;
  ASSERT_EQ(Run({"--printer-properties", "--page", std::to_string(kConfigurationPage), "--set",
                 "CMB_T001_AccountIDSelection=Billing ID", "--set", "CHK_T001_DisplayPreviousAccountSettings_User=on",
                 "--apply"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(out, {page, "    Static #2502 \"Account Identification:\" enabled visible",
                      "    Button #2505 \"Display Previous Account Settings (Administrator)\" enabled visible unchecked "
                      "tip: \"Display Previous Account Settings (Administrator)\"",
                      "    Button #2506 \"Display Previous Account Settings (User)\" enabled visible unchecked tip: "
                      "\"Display Previous Account Settings (User)\"",
                      "> --set CHK_T001_DisplayPreviousAccountSettings_User=on", page + " changed",
                      "    ComboBox #2503 \"Billing ID\" enabled visible items: \"User ID and Account ID\", *\"Billing "
                      "ID\", \"All\"",
                      "> OK"});
  EXPECT_EQ(accountAfter(out), "      UseAll: All  [not in the DEVMODE]");

  ASSERT_EQ(Run({"--printer-properties", "--page", std::to_string(kConfigurationPage), "--set",
                 "CMB_T001_AccountIDSelection=Billing ID", "--apply"},
                out, err),
            0)
      << out << err;
  EXPECT_EQ(accountAfter(out), "      BillingID: Billing ID  [not in the DEVMODE]");
}

}  // namespace
