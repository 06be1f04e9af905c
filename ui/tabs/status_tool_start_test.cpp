#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compat/shellapi.h"
#include "compat/testing/process.h"
#include "compat/testing/registry.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "ui/entry/bidi_exe.h"
#include "ui/entry/prop_sheet.h"
#include "ui/tabs/document_tabs.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui {
namespace {

// The sample's description on a printer whose driver has a help file, and a
// data manager that answers the tool's keywords and settings.
class StartStatusToolTest : public testing::SampleModelTest {
 protected:
  void SetUp() override {
    Kppf::CDXDSingleton::ReleaseDescription();
    Load();
    printer_ = sys_.OpenNewLocalPrinter(u"KP Help", u"KP Help Driver",
                                        {dir_ + u"KPSAMPLE.dxd", u"D:\\Any Folder\\sub\\KPHELP.CHM"});
    ASSERT_NE(printer_, nullptr);
    model_.printer = printer_;
    model_.globals["*BidiEXE:"] = "KPSTATUS.EXE";
    model_.globals["*BidiDAT:"] = "KPSTATUS.DAT";
    model_.globals["*DeviceDLL:"] = "KPDEV.DLL";
    model_.current["NetworkAddress"] = "192.0.2.7";
    model_.current["CommunityName"] = "public";
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    testing::SampleModelTest::TearDown();
    Kppf::CDXDSingleton::ReleaseDescription();
  }

  HANDLE printer_ = nullptr;
  testing::ScriptedDataMgr model_;
};

// The settings are written (interval 10) before the tool starts with the
// quoted printer name and no " -u".
TEST_F(StartStatusToolTest, WritesTheSettingsThenStartsTheToolWithoutUpdate) {
  CBidiADCInitializer initializer(&model_);
  StartStatusTool(initializer);
  DWORD interval = 0;
  ASSERT_TRUE(Kppf::GetPerPrinterDword(printer_, kPrinterBidiKey, u"PollingInterval", interval));
  EXPECT_EQ(interval, 10u);
  std::u16string address;
  EXPECT_TRUE(Kppf::GetPerPrinterString(printer_, kPrinterBidiKey, u"DeviceAddress", address));
  EXPECT_EQ(address, u"192.0.2.7");
  const std::vector<compat::ShellExecution> calls = sys_->processes().ShellExecutions();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, dir_ + u"KPSTATUS.EXE");
  EXPECT_EQ(calls[0].parameters, u"\"KP Help\"");
}

// Settings that cannot be written, or a launch that fails, report nothing:
// the tool is still started, and a refused start ends quietly.
TEST_F(StartStatusToolTest, FailuresAreNotReported) {
  model_.current.erase("NetworkAddress");
  sys_->processes().setShellExecuteResult(2);
  CBidiADCInitializer initializer(&model_);
  StartStatusTool(initializer);
  std::u16string address;
  EXPECT_FALSE(Kppf::GetPerPrinterString(printer_, kPrinterBidiKey, u"DeviceAddress", address));
  EXPECT_EQ(sys_->processes().ShellExecutions().size(), 1u);
  // Without a tool named, nothing is started.
  model_.globals.erase("*BidiEXE:");
  StartStatusTool(initializer);
  EXPECT_EQ(sys_->processes().ShellExecutions().size(), 1u);
}

}  // namespace
}  // namespace sheetui
