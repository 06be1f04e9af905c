// kphost sheet through the sample's device-information dialog, which the
// Device tab of the printer-properties sheet opens: the printer on a local
// bidirectional port with the language monitor's values (--lm), read back
// by the dialog's button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/sheet_command_fixture.h"

namespace {

class SheetDeviceInfoTest : public kphost::testing::SheetCommandTest {
 protected:
  static std::string Lm() { return (compat::testing::SourceDir() / "data" / "sample_device.lm").string(); }
  // The dialog's tree as printed after the action `action` (up to the next
  // action line).
  static std::string After(const std::string& out, const std::string& action) {
    const size_t at = out.find("> " + action + "\n");
    if (at == std::string::npos) return {};
    const size_t end = out.find("\n> ", at + 1);
    return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
};

// Opening the dialog shows an empty result; its button reads the printer
// over its port: the result text, bidirectional communication on, and the
// hard disk and memory the printer reported in the list of options.
TEST_F(SheetDeviceInfoTest, TheButtonReadsThePrintersConfigurationOverItsPort) {
  std::string out, err;
  ASSERT_EQ(Run({"--printer-properties", "--lm", Lm(), "--click", "BTN_T005_DeviceInformation", "--click",
                 "BTN_D038_GetPrinterInfomation", "--ok"},
                out, err),
            0)
      << out << err;
  EXPECT_NE(out.find("printer: KP Sample on port USB001, bidirectional\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  LM_HardDisk (2 bytes): 01 00\n"), std::string::npos) << out;
  const std::string opened = After(out, "--click BTN_T005_DeviceInformation");
  ASSERT_NE(opened, "") << out;
  EXPECT_NE(opened.find("dialog \"Printer Information\""), std::string::npos) << opened;
  EXPECT_NE(opened.find("Edit #1855 \"\""), std::string::npos) << opened;
  EXPECT_EQ(opened.find("The printer's configuration"), std::string::npos) << opened;
  EXPECT_NE(opened.find("Button #30096 \"On\" enabled visible unchecked"), std::string::npos) << opened;
  EXPECT_NE(opened.find("drawn: \"Not Installed\", \"Not Installed\", \"Installed\", \"256 MB\""),
            std::string::npos)
      << opened;
  const std::string read = After(out, "--click BTN_D038_GetPrinterInfomation");
  ASSERT_NE(read, "") << out;
  EXPECT_NE(read.find("Edit #1855 \"The printer's configuration was read.\""), std::string::npos) << read;
  EXPECT_NE(read.find("Button #30096 \"On\" enabled visible checked"), std::string::npos) << read;
  EXPECT_NE(read.find("items: *\"Hard Disk\", \"RAM Disk\", \"Duplex Unit\", \"Installed Memory\""),
            std::string::npos)
      << read;
  EXPECT_NE(read.find("drawn: \"Installed\", \"Not Installed\", \"Installed\", \"512 MB\""), std::string::npos)
      << read;
}

// Turning the bidirectional communication on reads the printer too.
TEST_F(SheetDeviceInfoTest, TurningBidirectionalCommunicationOnReadsThePrinter) {
  std::string out, err;
  ASSERT_EQ(Run({"--printer-properties", "--lm", Lm(), "--click", "BTN_T005_DeviceInformation", "--set",
                 "RBN_D038_BiDirectionalCommunication_On=on", "--cancel"},
                out, err),
            0)
      << out << err;
  const std::string on = After(out, "--set RBN_D038_BiDirectionalCommunication_On=on");
  ASSERT_NE(on, "") << out;
  EXPECT_NE(on.find("Edit #1855 \"The printer's configuration was read.\""), std::string::npos) << on;
  EXPECT_NE(on.find("drawn: \"Installed\", \"Not Installed\", \"Installed\", \"512 MB\""), std::string::npos)
      << on;
}

// --lm takes one readable file of values.
TEST_F(SheetDeviceInfoTest, TheLanguageMonitorFileIsCheckedFirst) {
  std::string out, err;
  EXPECT_EQ(Run({"--printer-properties", "--lm"}, out, err), 2);
  EXPECT_NE(err.find("--lm needs a value (FILE)"), std::string::npos) << err;
  EXPECT_EQ(Run({"--lm", Lm(), "--lm", Lm()}, out, err), 2);
  EXPECT_NE(err.find("--lm is given more than once"), std::string::npos) << err;
  EXPECT_EQ(Run({"--printer-properties", "--lm", (root_ / "missing.lm").string()}, out, err), 2);
  EXPECT_NE(err.find("kphost: sheet: cannot read --lm"), std::string::npos) << err;
  EXPECT_EQ(out, "");
}

}  // namespace
