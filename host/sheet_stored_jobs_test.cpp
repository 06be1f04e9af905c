// kphost sheet on the sample's Secure Print dialog, opened by the job tab
// that a secure print without its user ID may not leave: the user ID is cut
// to the device's byte limit as it is typed, and while it is empty the
// passcode and its title are disabled; the passcode shows as ***.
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

}  // namespace
