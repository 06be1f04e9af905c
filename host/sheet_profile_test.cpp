// kphost sheet on the Color tab: its Color Profiles button opens the colour
// profile sheet, whose browse buttons take --file answers. A valid monitor
// profile (the sample's wide-gamut one, installed in the system's colour
// folder) shows as its file's name in the monitor list; the sample's printer
// profile is refused with its error, and the dialog opens again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

constexpr int kColorPage = 6;
constexpr char kColorFolder[] = "C:\\Windows\\System32\\spool\\drivers\\color\\";

class SheetProfileTest : public kphost::testing::SheetCommandTest {};

TEST_F(SheetProfileTest, AChosenProfileShowsItsFileNameAndAnInvalidOneItsError) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kColorPage), "--click", "BTN_T009_ColorProfiles", "--set",
                 "RBN_C002_ProFileSettings_ICCFile=on", "--file", std::string(kColorFolder) + "KPWIDE.ICC", "--click",
                 "BTN_C002_Pro_BrowseMonitor", "--file", std::string(kColorFolder) + "KPPRINT.ICC", "--file",
                 "cancel", "--click", "BTN_C002_InputImage", "--ok", "--answer", "ok"},
                out, err),
            0)
      << out << err;
  const std::string folder(kColorFolder);
  const std::string dialog =
      "file dialog: IFileOpenDialog::Show, flags 0x1804, folder \"C:\\Windows\\System32\\Spool\\Drivers\\Color\", "
      "filters \"ICC profiles (*.icc)\" \"*.icc\" \"ICM profiles (*.icm)\" \"*.icm\"; ";
  ExpectInOrder(out, {"> --click BTN_T009_ColorProfiles", "sheet \"Color Profiles\"", "page 1 of 1 \"Color Profiles\"",
                      "    ComboBox #3894 \"None\" enabled visible items: *\"None\", \"sRGB\"",
                      "> --set RBN_C002_ProFileSettings_ICCFile=on",
                      "    Button #3892 \"ICC Profile Files\" enabled visible focused checked tip: \"ICC Profile Files\"",
                      "> --file " + folder + "KPWIDE.ICC", "> --click BTN_C002_Pro_BrowseMonitor",
                      dialog + "chosen \"" + folder + "KPWIDE.ICC\"",
                      "    ComboBox #3894 \"KPWIDE.ICC\" enabled visible items: \"None\", \"sRGB\", *\"KPWIDE.ICC\"",
                      "> --file " + folder + "KPPRINT.ICC", "> --file cancel", "> --click BTN_C002_InputImage",
                      dialog + "chosen \"" + folder + "KPPRINT.ICC\"", dialog + "cancelled",
                      "message box \"Cannot Use File\": \"The file KPPRINT.ICC cannot be used.\" "
                      "-> ok",
                      "    ComboBox #3894 \"KPWIDE.ICC\" enabled visible items: \"None\", \"sRGB\", *\"KPWIDE.ICC\"",
                      "    ComboBox #3897 \"Same as Monitor\" enabled visible items: *\"Same as Monitor\", \"sRGB\"",
                      "> --ok", PageLine(kColorPage, "Color") + " changed"});
  // The valid profile was taken at once; the printer profile opened the
  // dialog again.
  size_t dialogs = 0;
  for (size_t at = out.find("file dialog: "); at != std::string::npos; at = out.find("file dialog: ", at + 1)) ++dialogs;
  EXPECT_EQ(dialogs, 3u) << out;
  EXPECT_EQ(out.find("the dialog stays open"), std::string::npos) << out;
}

}  // namespace
