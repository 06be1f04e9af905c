/*
 * Checks the value file's parser on its own and then the whole command. The LmValuesTest cases
 * feed text straight to ParseLmValues and compare bytes or error texts. The AdcCommandTest cases
 * call RunAdc on a root inside the scratch folder and search its printed output, so the wording
 * and spacing of that output are part of what they pin down.
 */
#include "host/adc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "compat/testing/test_system.h"
#include "framework/manager/module_unload.h"
#include "host/sample_command_fixture.h"

namespace {

using compat::testing::SourceDir;

// The expected bytes are low byte first: in the tray case 2100 is 0x0834, so 34 08 00 00, and 2970
// is 0x0B9A, so 9A 0B 00 00.
TEST(LmValuesTest, EachFormGivesTheBytesTheMonitorPublishes) {
  struct Case {
    const char* line;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"HardDisk=word:1", {1, 0}},
      {"HardDisk=word:0xFFFF", {0xFF, 0xFF}},
      {"MemorySizeInMByte=dword:512", {0, 2, 0, 0}},
      {"Shift=dword:-2", {0xFE, 0xFF, 0xFF, 0xFF}},
      {"Shift=dword:-2147483648", {0, 0, 0, 0x80}},
      {"Bins=dword:0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"SysName=text:6:KP 3", {'K', 'P', ' ', '3', 0, 0}},
      {"SysName=text:4:KP 3", {'K', 'P', ' ', '3'}},
      {"Raw=hex:00ff7A", {0, 0xFF, 0x7A}},
      {"InputTray=trays:5,1,2100,2970",
       {1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x08, 0, 0, 0x9A, 0x0B, 0, 0,
        1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<kphost::LmValue> values;
    std::string error;
    // The comment, the blank line and the CRLF ending put around each case also test that these
    // are skipped or stripped.
    ASSERT_TRUE(kphost::ParseLmValues(std::string("# a comment\n\n") + c.line + "\r\n", values, error))
        << c.line << ": " << error;
    ASSERT_EQ(values.size(), 1u) << c.line;
    EXPECT_EQ(values[0].key, std::string(c.line).substr(0, std::string(c.line).find('=')));
    EXPECT_EQ(values[0].bytes, c.bytes) << c.line;
  }
  // Two trays: the count and two 32-byte records.
  std::vector<kphost::LmValue> values;
  std::string error;
  ASSERT_TRUE(kphost::ParseLmValues("InputTray=trays:5,1,2100,2970;3,2,2159,2794\n", values, error)) << error;
  ASSERT_EQ(values[0].bytes.size(), 4u + 64u);
  EXPECT_EQ(values[0].bytes[0], 2);
  // Offset 40: 4 for the count, 32 for the first record and 4 for the second's number. The media
  // type comes 8 bytes later, after the kind and the repeated number.
  EXPECT_EQ(values[0].bytes[4 + 32 + 4], 3);   // the second tray's kind
  EXPECT_EQ(values[0].bytes[4 + 32 + 12], 2);  // and its media type
}

// Several cases sit one step past a limit, such as 65536, 4294967296, -2147483649 and a text size
// of 4097. The expected text is a fragment, so a case may name just the telling part of the
// message.
TEST(LmValuesTest, RefusedLinesNameTheirLineAndFault) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"HardDisk", "line 1: not KEY=VALUE"},
      {"# ok\n=word:1", "line 2: the key is empty"},
      {"LM HardDisk=word:1", "letters, digits and '_'"},
      {"HardDisk=1", "the value has no form"},
      {"HardDisk=word:65536", "word: takes a number 0 to 65535"},
      {"HardDisk=word:-1", "word: takes"},
      {"HardDisk=word:", "word: takes"},
      {"HardDisk=word:1x", "word: takes"},
      {"Memory=dword:4294967296", "dword: takes a 32-bit number"},
      {"Memory=dword:-2147483649", "dword: takes"},
      {"SysName=text:3:KP 3", "longer than its 3-byte field"},
      {"SysName=text:0:", "text: takes SIZE:TEXT"},
      {"SysName=text:4097:x", "text: takes SIZE:TEXT"},
      {"SysName=text:KP", "text: takes SIZE:TEXT"},
      {"InputTray=trays:5,1,2100", "four numbers"},
      {"InputTray=trays:5,1,2100,2970,1", "four numbers"},
      {"InputTray=trays:", "trays: takes"},
      {"InputTray=trays:1,1,1,1;1,1,1,1;1,1,1,1;1,1,1,1;1,1,1,1;1,1,1,1", "at most 5 trays"},
      {"Raw=hex:0", "pairs of hexadecimal digits"},
      {"Raw=hex:zz", "not 'zz'"},
      {"HardDisk=bool:1", "unknown value form 'bool:'"},
      {"HardDisk=word:1\nHardDisk=word:0", "line 2: HardDisk is given more than once"},
  };
  for (const Case& c : cases) {
    std::vector<kphost::LmValue> values;
    std::string error;
    EXPECT_FALSE(kphost::ParseLmValues(c.text, values, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    // Matters most for the duplicate key, where the first line was good and must still not be
    // handed back.
    EXPECT_TRUE(values.empty()) << c.text;
  }
}

class AdcCommandTest : public kphost::testing::SampleCommandTest {
 protected:
  AdcCommandTest() : SampleCommandTest("adc") {}
  // The framework is released first, while what the base class releases is still there.
  void Release() override {
    Kppf::ReleaseFrameworkAtUnload();
    SampleCommandTest::Release();
  }
  // Each call replaces `out` and `err`, so a test can run the command twice. The braces fill
  // AdcOptions in its declared order: root, data, lmFile.
  int Run(const std::filesystem::path& data, const std::filesystem::path& lm, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int code = kphost::RunAdc({scratch_ / "root", data, lm}, o, e);
    out = o.str();
    err = e.str();
    return code;
  }
  // The option the DEVMODE listing shows for `feature`.
  static std::string Shown(const std::string& out, const std::string& feature) {
    // The search starts at the listing's heading, so earlier lines about the same feature do not
    // match. Line break, four spaces and colon frame the name, which keeps a longer name from
    // matching. Without a heading or entry the result is empty.
    const size_t listing = out.find("DEVMODE after the auto-configuration:");
    const size_t at = out.find("\n    " + feature + ":", listing);
    if (listing == std::string::npos || at == std::string::npos) return {};
    // `at` is the line break before the feature's line, so the search from at + 1 finds that
    // line's end, and the option stands on the line after it.
    const size_t line = out.find('\n', at + 1) + 1;
    return out.substr(line, out.find('\n', line) - line);
  }
};

// A single failed step does not fail the run: the address read gives 1 and the tray's paper size
// E_FAIL, yet the result is 0. The file has paper in 0.1 mm and the output in 0.001 mm, so a width
// of 2100 shows as 210000.
TEST_F(AdcCommandTest, ThePrintersOptionsAreReadFromItsPrinterData) {
  std::string out, err;
  ASSERT_EQ(Run(SourceDir() / "data", SourceDir() / "data" / "sample_device.lm", out, err), 0) << err;
  EXPECT_EQ(err, "");
  for (const char* line : {
           "printer: KP Sample on port USB001, bidirectional\n",
           "  LM_HardDisk (2 bytes): 01 00\n",
           "connection: local, the language monitor's printer data\n",
           // The monitor publishes no address: the read-back fails and the
           // options are read all the same.
           "  read _KPZADC_NetworkAddress: 1 (failed)\n",
           "  read HardDisk: 0, True\n",
           "  read MemorySizeInMByte: 0, 512\n",
           "  set HardDisk = \"True\": S_OK\n",
           "  set InstalledMemory = \"512MB\": S_OK\n",
           "  read tray 0: 0, id 5, 210000 x 297000 (0.001 mm), media \"stationery\", colour \"\"\n",
           "  set PaperSize_Tray1 = \"A4\": E_FAIL (not set)\n",
           "  set GetTrayInfomation = \"On\": S_OK\n",
           "result: 0 (read)\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n--- in ---\n" << out;
  EXPECT_EQ(out.find("message:"), std::string::npos) << out;
  EXPECT_EQ(out.find("locked:"), std::string::npos) << out;
  EXPECT_EQ(Shown(out, "HardDisk"), "      True: Installed  [not in the DEVMODE]") << out;
  EXPECT_EQ(Shown(out, "InstalledMemory"), "      512MB: 512 MB  [not in the DEVMODE]") << out;
  EXPECT_EQ(Shown(out, "ADCResult"), "      \"The printer's configuration was read.\" (a text)  [not in the DEVMODE]");
}

TEST_F(AdcCommandTest, ALockedFeatureTheDeviceContradictsShowsMessage116) {
  // The sample as a customised driver that holds the hard disk at its
  // default, "False"; the device has one.
  const std::filesystem::path data = scratch_ / "data";
  // A copy, because the description is changed below and the source tree must stay as it is.
  std::filesystem::copy(SourceDir() / "data", data, std::filesystem::copy_options::recursive);
  // The temporary stream is closed at the end of this statement, so the added text is in the file
  // before the command reads it.
  std::ofstream(data / "sample" / "KPSAMPLE.dxd", std::ios::app)
      << "\n*CustomizedDriver: True\n*Feature: HardDisk\n{\n    *CustomizeFlag: NotChange\n}\n";
  std::string out, err;
  // The exit status is 0 although the run's own result, checked below, is 1.
  ASSERT_EQ(Run(data, data / "sample_device.lm", out, err), 0) << err;
  for (const char* line : {
           "  read HardDisk: 0, True\n",
           "  locked: HardDisk is held at its fixed option, the printer has \"True\"; message 116 answered OK; "
           "nothing is set\n",
           "message: \"Locked Setting\", \"A setting the administrator locked does not match the printer. No setting "
           "was changed.\", answered OK\n",
           "  set GetTrayInfomation = \"Off\": S_OK\n",
           "result: 1 (not read)\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n--- in ---\n" << out;
  // Nothing of the options or trays is set.
  EXPECT_EQ(out.find("set HardDisk"), std::string::npos) << out;
  // The memory does not contradict a lock, yet it is left alone too: one conflict keeps all
  // options back, and the trays are not even counted.
  EXPECT_EQ(out.find("set InstalledMemory"), std::string::npos) << out;
  EXPECT_EQ(out.find("read the tray count"), std::string::npos) << out;
  EXPECT_EQ(Shown(out, "HardDisk"), "      False: Not Installed  [not in the DEVMODE]") << out;
  EXPECT_EQ(Shown(out, "InstalledMemory"), "      256MB: 256 MB  [not in the DEVMODE]") << out;
}

TEST_F(AdcCommandTest, ABadFileIsRefusedBeforeAnythingIsInstalled) {
  const std::filesystem::path lm = scratch_ / "bad.lm";
  std::ofstream(lm) << "HardDisk=word:1\nRamDisk=true\n";
  std::string out, err;
  EXPECT_EQ(Run(SourceDir() / "data", lm, out, err), 2);
  // rfind from position 0 matches at the very start or not at all.
  EXPECT_EQ(err.rfind("kphost: adc: --lm ", 0), 0u) << err;
  EXPECT_NE(err.find("line 2: the value has no form"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "root"));
  // A file that cannot be opened must end the same way as a refused one: status 2 and no root
  // folder.
  EXPECT_EQ(Run(SourceDir() / "data", scratch_ / "missing.lm", out, err), 2);
  EXPECT_NE(err.find("cannot read --lm"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "root"));
}

}  // namespace
