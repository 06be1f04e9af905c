/*
 * Checks how the status tool is found, started and given its settings, with a simulated system
 * recording the starts and holding the registry. The fixture loads the sample printer and fills
 * the tables of a scripted data manager, which the code under test reads as its IDataMgr. A test
 * then changes a table entry, the printer or a system answer, and looks at the recorded
 * ShellExecuteW calls or the per-user values. The settings tests extend the fixture with a second
 * printer whose driver lists a help file, since "HelpFileID" cannot be made without one.
 */
#include "ui/entry/bidi_exe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compat/testing/process.h"
#include "compat/testing/registry.h"
#include "compat/shellapi.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "ui/entry/prop_sheet.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui {
namespace {

// The sample's printer with its description, and a data manager that
// answers the tool's keyword and settings from tables.
class StatusToolTest : public testing::SampleModelTest {
 protected:
  // The description cache belongs to the process, so what an earlier test left is released before
  // the sample is loaded.
  void SetUp() override {
    Kppf::CDXDSingleton::ReleaseDescription();
    Load();
    model_.printer = printer_;
    model_.globals["*BidiEXE:"] = "KPSTATUS.EXE";
    model_.globals["*BidiDAT:"] = "KPSTATUS.DAT";
    model_.globals["*DeviceDLL:"] = "KPDEV.DLL";
    model_.current["NetworkAddress"] = "192.0.2.7";
    model_.current["CommunityName"] = "public";
  }
  // Released once more after the base teardown, so that the next test does not find this one's
  // description in the cache.
  void TearDown() override {
    testing::SampleModelTest::TearDown();
    Kppf::CDXDSingleton::ReleaseDescription();
  }
  std::vector<compat::ShellExecution> Calls() { return sys_->processes().ShellExecutions(); }
  // Gives no value when the read fails, which lets a test tell an unwritten value from an empty
  // text.
  std::optional<std::u16string> Value(HANDLE printer, const char16_t* name) {
    std::u16string text;
    if (!Kppf::GetPerPrinterString(printer, kPrinterBidiKey, name, text)) return std::nullopt;
    return text;
  }

  testing::ScriptedDataMgr model_;
};

// The tool beside the description files gets the printer's name as one
// quoted argument, and " -u" after it for an update.
TEST_F(StatusToolTest, StartsTheToolBesideTheDescriptionWithThePrinterName) {
  CBidiExe tool;
  ASSERT_TRUE(tool.Initialize(&model_));
  EXPECT_EQ(tool.GetPrinterName(), u"KP Sample");
  EXPECT_EQ(tool.GetToolPath(), dir_ + u"KPSTATUS.EXE");
  EXPECT_TRUE(tool.Launch(false));
  EXPECT_TRUE(tool.Launch(true));
  const std::vector<compat::ShellExecution> calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const compat::ShellExecution& call : calls) {
    EXPECT_EQ(call.window, nullptr);
    EXPECT_EQ(call.verb, u"");
    EXPECT_EQ(call.file, dir_ + u"KPSTATUS.EXE");
    EXPECT_EQ(call.directory, u"");
    EXPECT_EQ(call.showCommand, SW_SHOW);
  }
  EXPECT_EQ(calls[0].parameters, u"\"KP Sample\"");
  EXPECT_EQ(calls[1].parameters, u"\"KP Sample\" -u");
  // The start goes through ShellExecuteW, so the simulated system's separate list of launches
  // stays empty.
  EXPECT_TRUE(sys_->processes().Launches().empty());
}

// Only an answer above 32 is a start.
TEST_F(StatusToolTest, OnlyAnAnswerAbove32IsAStart) {
  CBidiExe tool;
  ASSERT_TRUE(tool.Initialize(&model_));
  // 33 is the lowest answer that counts as a start and 32 the highest that does not; 2 and 0 lie
  // well below the limit.
  for (const INT_PTR answer : {INT_PTR{33}, INT_PTR{32}, INT_PTR{2}, INT_PTR{0}}) {
    sys_->processes().setShellExecuteResult(answer);
    EXPECT_EQ(tool.Launch(true), answer > 32) << answer;
  }
}

// Without a tool, a plain name or a usable printer name nothing is found
// and nothing is started.
TEST_F(StatusToolTest, FindsNoToolOutsideTheDescriptionFolderOrWithoutAName) {
  struct Case {
    const char* tool;  // nullptr: no "*BidiEXE:"
    const char* why;
  } cases[] = {
      {nullptr, "no keyword"},
      {"", "empty"},
      {"..\\..\\Windows\\evil.exe", "parent folders"},
      {"..", "the parent"},
      {"sub\\tool.exe", "a folder"},
      {"sub/tool.exe", "a slash"},
      {"C:tool.exe", "a drive"},
      {"\\\\server\\share\\tool.exe", "a network path"},
  };
  for (const Case& c : cases) {
    // Erasing first drops the previous row's value, so the row with a null tool really has no
    // keyword.
    model_.globals.erase("*BidiEXE:");
    if (c.tool) model_.globals["*BidiEXE:"] = c.tool;
    CBidiExe tool;
    EXPECT_FALSE(tool.Initialize(&model_)) << c.why;
    EXPECT_EQ(tool.GetToolPath(), u"") << c.why;
    EXPECT_FALSE(tool.Launch(false)) << c.why;
  }
  model_.printer = nullptr;
  CBidiExe tool;
  EXPECT_FALSE(tool.Initialize(&model_));
  EXPECT_FALSE(tool.Initialize(nullptr));
  EXPECT_TRUE(Calls().empty());
}

// A double quote in the printer's name would end the tool's argument.
TEST_F(StatusToolTest, APrinterNameWithAQuoteIsNotLaunched) {
  // Between quotes this name would read "KP "x" -u": the argument would end after KP and the rest
  // would reach the tool as further text. The keyword and the description are both there, so the
  // refusal comes from the name.
  HANDLE quoted = sys_.OpenNewLocalPrinter(u"KP \"x\" -u", u"KP Sample Driver", {dir_ + u"KPSAMPLE.dxd"});
  ASSERT_NE(quoted, nullptr);
  model_.printer = quoted;
  CBidiExe tool;
  EXPECT_FALSE(tool.Initialize(&model_));
  EXPECT_FALSE(tool.Launch(true));
  EXPECT_TRUE(Calls().empty());
  ClosePrinter(quoted);
}

// Same tables, but the data manager answers with a printer whose driver has a ".chm" file among
// its files.
class StatusToolSettingsTest : public StatusToolTest {
 protected:
  void SetUp() override {
    StatusToolTest::SetUp();
    // The help file sits in a folder of its own and has an upper-case extension, so the tests
    // cover both cutting the folder and matching without regard to case.
    withHelp_ = sys_.OpenNewLocalPrinter(u"KP Help", u"KP Help Driver",
                                         {dir_ + u"KPSAMPLE.dxd", u"D:\\Any Folder\\sub\\KPHELP.CHM"});
    ASSERT_NE(withHelp_, nullptr);
    model_.printer = withHelp_;
  }
  // The test framework runs this even after SetUp failed, when the handle may still be null.
  void TearDown() override {
    if (withHelp_) ClosePrinter(withHelp_);
    StatusToolTest::TearDown();
  }
  HANDLE withHelp_ = nullptr;
};

TEST_F(StatusToolSettingsTest, WritesEveryValueUnderPrinterBidiAndKeepsTheCounter) {
  // The counter shares the sub key with the settings; it is set to 2 beforehand and read back at
  // the end to show that the writes leave it alone.
  ASSERT_TRUE(Kppf::SetPerPrinterDword(withHelp_, kPrinterBidiKey, kReferenceCounterValue, 2));
  ASSERT_TRUE(WriteStatusToolSettings({withHelp_, kPrinterBidiKey}, &model_));
  EXPECT_EQ(Value(withHelp_, u"DeviceAddress"), u"192.0.2.7");
  EXPECT_EQ(Value(withHelp_, u"SNMPCNString"), u"public");
  EXPECT_EQ(Value(withHelp_, u"DataFileName"), u"KPSTATUS.DAT");
  EXPECT_EQ(Value(withHelp_, u"OrrinFileName"), u"KPDEV.DLL");
  EXPECT_EQ(Value(withHelp_, u"HelpFileID"), u"KPHELP.CHM,11250");
  DWORD value = 0;
  ASSERT_TRUE(Kppf::GetPerPrinterDword(withHelp_, kPrinterBidiKey, u"PollingInterval", value));
  EXPECT_EQ(value, 10u);
  ASSERT_TRUE(Kppf::GetPerPrinterDword(withHelp_, kPrinterBidiKey, kReferenceCounterValue, value));
  EXPECT_EQ(value, 2u);
}

// The values go in order and the first that cannot be read ends it: what
// comes before is written, nothing after.
TEST_F(StatusToolSettingsTest, StopsAtTheFirstValueThatCannotBeHad) {
  // In the order of writing, so an index below a row's count means the value was written. With
  // "*BidiDAT:" missing the count is 2: indexes 0 and 1 exist, 2 to 4 do not.
  const char16_t* const kValues[] = {u"DeviceAddress", u"SNMPCNString", u"DataFileName", u"OrrinFileName",
                                     u"HelpFileID"};
  struct Case {
    const char* missing;  // a current option, or a keyword when it starts with "*"
    size_t written;       // values of kValues written
  } cases[] = {{"NetworkAddress", 0}, {"CommunityName", 1}, {"*BidiDAT:", 2}, {"*DeviceDLL:", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    // Both tables are copied and put back after the row, so that one row lacks one entry and no
    // more.
    const auto globals = model_.globals;
    const auto current = model_.current;
    if (c.missing[0] == '*') {
      model_.globals.erase(c.missing);
    } else {
      model_.current.erase(c.missing);
    }
    // Values of the row before must go: a "DeviceAddress" left by the second row would let the
    // third pass without writing it. The second condition accepts a key that does not exist yet.
    ASSERT_TRUE(sys_->registry().DeleteKey(HKEY_CURRENT_USER, u"Software") == ERROR_SUCCESS ||
                !sys_->registry().KeyExists(HKEY_CURRENT_USER, u"Software"));
    EXPECT_FALSE(WriteStatusToolSettings({withHelp_, kPrinterBidiKey}, &model_));
    for (size_t i = 0; i < std::size(kValues); ++i) {
      EXPECT_EQ(Value(withHelp_, kValues[i]).has_value(), i < c.written) << Kppf::WideToUtf8(kValues[i]);
    }
    // The interval is written last, so it is missing in all of these rows.
    DWORD polling = 0;
    EXPECT_FALSE(Kppf::GetPerPrinterDword(withHelp_, kPrinterBidiKey, u"PollingInterval", polling));
    model_.globals = globals;
    model_.current = current;
  }
}

// A driver without a help file stops before "HelpFileID"; a registry that
// takes no writes stops at the first value.
TEST_F(StatusToolSettingsTest, StopsWithoutAHelpFileOrAWritableRegistry) {
  // The sample printer's driver has no help file. "OrrinFileName", the value just before, is
  // there, which shows how far the writing came.
  EXPECT_FALSE(WriteStatusToolSettings({printer_, kPrinterBidiKey}, &model_));
  EXPECT_EQ(Value(printer_, u"OrrinFileName"), u"KPDEV.DLL");
  EXPECT_FALSE(Value(printer_, u"HelpFileID").has_value());

  // Cleared first, so that a "DeviceAddress" found below could only come from the call on the
  // read-only registry.
  sys_->registry().DeleteKey(HKEY_CURRENT_USER, u"Software");
  sys_->registry().SetReadOnly(HKEY_CURRENT_USER, true);
  EXPECT_FALSE(WriteStatusToolSettings({withHelp_, kPrinterBidiKey}, &model_));
  sys_->registry().SetReadOnly(HKEY_CURRENT_USER, false);
  EXPECT_FALSE(Value(withHelp_, u"DeviceAddress").has_value());
  EXPECT_FALSE(WriteStatusToolSettings({withHelp_, kPrinterBidiKey}, nullptr));
}

}  // namespace
}  // namespace sheetui
