// kphost sheet registering a form from the watermark tab: the file dialog
// the Register Form button opens, the RAW job it spools (generated header,
// the form's body, generated trailer), the completion message and the
// overlay name its OK puts into the tab's box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

// The watermark tab's place among the pages of the sample's
// printing-preferences sheet.
constexpr int kWatermarkPage = 4;
constexpr char kDriverFolder[] = "C:/Windows/System32/spool/drivers/x64/3/";

class SheetFormRegisterTest : public kphost::testing::SheetCommandTest {
 protected:
  // `kphost sheet` on the watermark tab choosing `file` (in the driver
  // folder) for the Register Form button, the message answered `answer`.
  void Register(const std::string& file, const std::string& answer) {
    std::string err;
    std::vector<std::string> args = {"--page", std::to_string(kWatermarkPage), "--file", kDriverFolder + file,
                                      "--click", "BTN_T014_RegisterForm"};
    if (!answer.empty()) args.insert(args.end(), {"--answer", answer});
    ASSERT_EQ(Run(args, out_, err), 0)
        << out_ << err;
    EXPECT_EQ(err, "");
  }
  // The line of the output after `from` that starts with `start`; empty
  // when there is none.
  std::string LineAfter(const std::string& from, const std::string& start) const {
    const size_t at = out_.find(from);
    if (at == std::string::npos) return {};
    const size_t line = out_.find("\n" + start, at);
    if (line == std::string::npos) return {};
    return out_.substr(line + 1, out_.find('\n', line + 1) - line - 1);
  }

  std::string out_;
};

constexpr char kOverlayBox[] = "    Edit #3932 ";

TEST_F(SheetFormRegisterTest, TheSampleFormIsSpooledAndTakenAsTheOverlay) {
  Register("Letterhead.frm", "ok");
  const std::string click = "> --click BTN_T014_RegisterForm\n";
  const std::string dialog = LineAfter(click, "file dialog: ");
  EXPECT_EQ(dialog.rfind("file dialog: IFileOpenDialog::Show, flags 0x1800, folder ", 0), 0u) << dialog;
  EXPECT_NE(dialog.find(", filters \"Form files (*.frm)\" \"*.frm\", OK button \"&Register\"; chosen "
                        "\"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\Letterhead.frm\""),
            std::string::npos)
      << dialog;

  // One ended job named after the file: the generated header, the form's
  // page description without its own PJL lines and trailer, the generated
  // trailer.
  const std::string job = LineAfter(click, "spooled job ");
  EXPECT_EQ(job.rfind("spooled job 1 \"Letterhead\" (RAW, ended, ", 0), 0u) << out_;
  EXPECT_EQ(job.substr(job.size() - 8), " 50 18):") << job;
  ExpectInOrder(out_, {job, "  body (50 bytes):", "    ) KP-PCL XL;2;0;Letterhead", "    FORM LETTERHEAD PAGE 1",
                       "  trailer (18 bytes):", "    <ESC>%-12345X@PJL EOJ"});
  const size_t header = out_.find("  header (");
  const size_t body = out_.find("  body (");
  ASSERT_LT(header, body);
  const std::string headerText = out_.substr(header, body - header);
  EXPECT_NE(headerText.find("\n    <ESC>%-12345X@PJL"), std::string::npos) << headerText;
  EXPECT_NE(headerText.find("\n    @PJL ENTER LANGUAGE=PCLXL\n"), std::string::npos) << headerText;
  EXPECT_EQ(headerText.find("Sample letterhead form"), std::string::npos) << "the form's own PJL lines stay out";

  // OK in the completion message puts the overlay name into the tab's box.
  const std::string message =
      "message box \"Form Registration\": \"The form Letterhead.frm is stored in the printer. Print with it as the "
      "form overlay now?\" -> ok";
  ExpectInOrder(out_, {job, message, kOverlayBox + std::string("\"Letterhead\" enabled visible tip: \"Form Overlay Name:\"")});
}

TEST_F(SheetFormRegisterTest, CancelInTheMessageKeepsTheOverlayName) {
  Register("Letterhead.frm", "cancel");
  EXPECT_NE(out_.find("\nspooled job 1 \"Letterhead\" (RAW, ended, "), std::string::npos) << out_;
  EXPECT_NE(out_.find("overlay now?\" -> cancel\n"), std::string::npos) << out_;
  EXPECT_EQ(out_.find(kOverlayBox + std::string("\"Letterhead\"")), std::string::npos) << out_;
}

TEST_F(SheetFormRegisterTest, AFileWithoutAFormLeavesNoJobAndShowsNoMessage) {
  // The layout module is no form file: the job is aborted.
  Register("KPSMPLAY.DLL", "");
  EXPECT_NE(out_.find("chosen \"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPSMPLAY.DLL\""), std::string::npos);
  EXPECT_EQ(out_.find("spooled job"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("Form Registration"), std::string::npos) << out_;
}

}  // namespace
