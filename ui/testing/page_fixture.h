// Test fixture of the pages and controls of the dialog framework: the
// sample model (ui/testing/sample_model_fixture.h) with a test tab of its
// own appended to its description, the tab's dialog template and strings in
// a resource module of the test's (KPTEST.DLL beside the sample's), a UI
// context over the sample printer, a data manager that counts its
// constraint updates, and a top-level window that owns the pages. The
// message trace is on, the clock virtual, and the scripted user's failure
// record is checked at the end of each test.
//
// The test tab TAB_T090_Test holds one item of each static-text kind, an
// item whose feature the model does not know, one bound to no feature, and
// three items (a push button, a spin box and a picture) with real windows
// in the template, for the tests' own probe controls (a test that probes
// them opens the page without the factory's controls for them, kProbes).
// TAB_T091_Extra lies over the same template with a units text and an
// information text, which feature creators make.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "compat/testing/test_system.h"
#include "compat/testing/ui_fixture.h"
#include "compat/testing/ui_script.h"
#include "framework/platform/system_ui_info.h"
#include "ui/testing/sample_model_fixture.h"
#include "ui/testing/test_page.h"

namespace sheetui::testing {

// The data manager of the pages: the plug-in's own, counting the
// constraint updates and writing them into the event log a test reads.
class CountingDataMgr : public CDataMgr {
 public:
  bool UpdateConstraints() override {
    ++updates;
    if (log) log->push_back("UpdateConstraints");
    return CDataMgr::UpdateConstraints();
  }
  int updates = 0;
  std::vector<std::string>* log = nullptr;
};

// The test tab's probe items.
inline const std::vector<std::string> kProbes = {"BTN_T090_Probe", "SPN_T090_Spin", "BMP_T090_Drawn"};

// The description entries of the test tab and its features.
inline const char kPageFixtureEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: TestRes
    {
        *Name: "KPTEST.DLL"
    }
    *Option: StringRes
    {
        *Name: "KPTEST.DLL,KPSMPRES.DLL,KPSAMPLE.DLL"
    }
}
*Feature: GroupTitle
{
    *rcNameID: RESDLL.StringRes.6001
    *OEMDataType: TEMPORARY
}
*Feature: LabelText
{
    *rcNameID: RESDLL.StringRes.6002
    *OEMDataType: TEMPORARY
}
*Feature: TitleText
{
    *rcNameID: RESDLL.StringRes.6003
    *OEMDataType: TEMPORARY
}
*Feature: ControlText
{
    *rcNameID: RESDLL.StringRes.6005
    *OEMDataType: TEMPORARY
}
*Feature: PrintPositionTitle
{
    *rcNameID: RESDLL.StringRes.6006
    *OEMDataType: TEMPORARY
}
*Feature: InfoText
{
    *rcNameID: RESDLL.StringRes.6007
    *OEMDataType: TEMPORARY
}
*Feature: ProbeButton
{
    *rcNameID: RESDLL.StringRes.6008
    *OEMDataType: TEMPORARY
}
*Feature: Finish
{
    *rcNameID: RESDLL.StringRes.6004
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Matte
    *Option: Matte
    {
        *Value: 1
        *Description: "A matte finish."
    }
    *Option: Gloss
    {
        *Value: 2
        *Description: "A glossy finish."
    }
    *Option: Plain
    {
        *Value: 3
    }
}
*% The sample's Units, continued: a unit without a name of its own.
*Feature: Units
{
    *Option: Pica
    {
        *Value: 4
    }
}
*Feature: HotKeyTable
{
    *OEMDataType: TEMPORARY
    *DataType: STR(64)
    *DefaultOption: ""
}
*Feature: IsDeltaPosActive
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *DefaultOption: False
    *Option: True
    {
        *Value: 1
    }
    *Option: False
    {
        *Value: 0
    }
}
*Feature: IsHelpHotKeyDown
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *DefaultOption: False
    *Option: True
    {
        *Value: 1
    }
    *Option: False
    {
        *Value: 0
    }
}
*Feature: pfsst_UseToolTip
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *DefaultOption: On
    *Option: On
    {
        *Value: 1
    }
    *Option: Off
    {
        *Value: 0
    }
}
*Tab: TAB_T090_Test
{
    *Resource: RESDLL.TestRes.900
    *rcNameID: RESDLL.TestRes.6200
    *HelpTopic: "test.htm"
    *StaticText: ST_T090_Label
    {
        *Resource: RESDLL.TestRes.902
        *Feature: LabelText
        *HelpTopic: "label.htm"
    }
    *StaticTextWithGroup: ST_T090_Group
    {
        *Resource: RESDLL.TestRes.901
        *Feature: GroupTitle
    }
    *StaticText: ST_T090_Unknown
    {
        *Resource: RESDLL.TestRes.906
        *Feature: NoSuchFeature
    }
    *StaticText: ST_T090_Unbound
    {
        *Resource: RESDLL.TestRes.907
    }
    *StaticText: ST_T090_PrintPosition
    {
        *Resource: RESDLL.TestRes.908
        *Feature: PrintPositionTitle
    }
    *StaticTextTitle: ST_T090_Title
    {
        *Resource: RESDLL.TestRes.903
        *Feature: TitleText
    }
    *StaticTextDescription: ST_T090_Description
    {
        *Resource: RESDLL.TestRes.904
        *Feature: Finish
    }
    *StaticControl: ST_T090_Control
    {
        *Resource: RESDLL.TestRes.905
        *Feature: ControlText
        *HelpTopic: "control.htm"
    }
    *PushButton: BTN_T090_Probe
    {
        *Resource: RESDLL.TestRes.911
        *Feature: ProbeButton
    }
    *SpinEditBox: SPN_T090_Spin
    {
        *Resource: RESDLL.TestRes.912
        *Feature: ProbeButton
    }
    *Bitmap: BMP_T090_Drawn
    {
        *Resource: RESDLL.TestRes.913
        *Feature: ProbeButton
    }
}
*Tab: TAB_T091_Extra
{
    *Resource: RESDLL.TestRes.900
    *rcNameID: RESDLL.TestRes.6201
    *StaticText: ST_T091_Units
    {
        *Resource: RESDLL.TestRes.909
        *Feature: Units
    }
    *StaticText: ST_T091_Info
    {
        *Resource: RESDLL.TestRes.910
        *Feature: InfoText
    }
    *StaticText: ST_T091_Plain
    {
        *Resource: RESDLL.TestRes.902
        *Feature: LabelText
    }
    *StaticText: ST_T091_NoResource
    {
        *Feature: LabelText
    }
    *ComboBox: CMB_T091_Both
    {
        *Resource: RESDLL.TestRes.911
        *Title: RESDLL.TestRes.903
        *Feature: ProbeButton
        *HelpTopic: "both.htm"
    }
    *StaticText: ST_T091_TipTitle
    {
        *Feature: PrintPositionTitle
    }
    *StaticText: ST_T091_TipOther
    {
        *Feature: LabelText
    }
    *ComboBox: CMB_T091_TipUnits
    {
        *Feature: Units
    }
    *ComboBox: CMB_T091_TipLabel
    {
        *Feature: LabelText
    }
    *PushButton: BTN_T091_TipOK
    {
        *Feature: OK
    }
    *PushButton: BTN_T091_TipProbe
    {
        *Feature: ProbeButton
    }
    *StaticTextWithGroup: ST_T091_TipGroup
    {
        *Feature: LabelText
    }
    *ComboBox: CMB_T091_Tray
    {
        *Feature: Tray
    }
    *ComboBox: CMB_T091_External
    {
        *Feature: ExternalSetting
    }
    *ComboBox: CMB_T091_Device
    {
        *Feature: DeviceSetting
    }
    *ComboBox: CMB_T091_PrinterData
    {
        *Feature: PrinterSetting
    }
    *ComboBox: CMB_T091_Temporary
    {
        *Feature: ProbeButton
    }
    *ComboBox: CMB_T091_Default
    {
        *Feature: DefaultAction
    }
    *ComboBox: CMB_T091_Menu
    {
        *Feature: MenuAction
    }
    *ComboBox: CMB_T091_Dialog
    {
        *Feature: MoreSettingsDialog
    }
}
*Feature: OK
{
    *rcNameID: RESDLL.StringRes.6010
    *OEMDataType: TEMPORARY
}
*Feature: Tray
{
    *rcNameID: RESDLL.StringRes.6011
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Upper
    *Option: Upper
    {
        *rcNameID: RESDLL.StringRes.6012
        *Value: 1
    }
    *Option: Lower
    {
        *rcNameID: RESDLL.StringRes.6013
        *Value: 2
    }
    *Option: Manual
    {
        *rcNameID: RESDLL.StringRes.6014
        *Value: 3
    }
    *Option: Bypass
    {
        *rcNameID: RESDLL.StringRes.6015
        *Value: 4
    }
}
*Feature: ExternalSetting
{
    *OEMDataType: EXTERNAL
    *DataType: STR(8)
    *DefaultOption: ""
}
*Feature: DeviceSetting
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *FeatureProperty: DEVICE_COMMUNICATION
    *DataType: STR(8)
    *DefaultOption: ""
}
*Feature: PrinterSetting
{
    *OEMDataType: EXTERNAL_PRINTERDATA
    *FeatureProperty: PRINTER_SETTING
    *DataType: STR(8)
    *DefaultOption: ""
}
*Feature: DefaultAction
{
    *OEMDataType: TEMPORARY
    *Action: Default
}
*Feature: MenuAction
{
    *OEMDataType: TEMPORARY
    *Action: OpenMenu
    {
        *Target: MN_Test
    }
}
)kp";

// The test tab's resource module.
inline const char kPageFixtureModule[] = R"kp(KPRESOURCE 1
STRINGTABLE
  6001 "Group"
  6002 "Label\rST_T090_Other\rOther text\rST_T090_Label\r&Label text"
  6003 "Tit&le"
  6004 "Finish"
  6005 "Control"
  6006 "Print Position (&P)"
  6007 "Information"
  6008 "&Probe"
  6009 "Units"
  6010 "O&K"
  6011 "Tray"
  6012 "&Upper"
  6013 "&Lower"
  6014 "Manual"
  6015 "&Bypass"
  6200 "Test"
  6201 "Extra"
END

RESOURCE DIALOG 900 LINES END_DIALOG
DIALOG 0 0 300 220
STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE
FONT 9 "Segoe UI"
CONTROL 901 Button "frame" 5 5 290 40 STYLE BS_GROUPBOX
CONTROL 902 Static "label" 10 15 100 8
CONTROL 903 Static "title" 10 25 100 8
CONTROL 904 Static "description" 10 50 200 8
CONTROL 905 Static "Template text" 10 60 100 8
CONTROL 906 Static "unknown" 10 70 100 8
CONTROL 907 Static "unbound" 10 80 100 8
CONTROL 908 Static "print position" 10 90 100 8 STYLE SS_NOTIFY
CONTROL 909 Static "units" 10 100 100 8
CONTROL 910 Static "info" 10 110 100 8
CONTROL 911 Button "Probe" 10 130 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 912 msctls_updown32 "" 70 130 10 14
CONTROL 913 Static "" 90 130 40 14 STYLE SS_OWNERDRAW
END_DIALOG
)kp";

class PageTest : public SampleModelTest {
 protected:
  // The sample with the test tab, its module, `extraEntries` appended after
  // the tab's entries, and the pages' data manager and UI context (document
  // settings, with permission).
  void LoadPages(const std::string& extraEntries = "") {
    ASSERT_NO_FATAL_FAILURE(Load(std::string(kPageFixtureEntries) + extraEntries));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTEST.DLL"), kPageFixtureModule);
    pageData_.SetDeviceModelMgr(manager_.get());
    pageData_.SetConstraintHandler(cstHandler_.get());
    pageData_.SetLayoutHandler(layout_.get());
    pageData_.SetResourceHandler(resources_.get());
    pageData_.log = &log_;
    MakeOwner(Kppf::CSystemUIInfo::kDocumentSettings, true);
  }

  // A UI context of `mode` over the sample printer (or `printer`), with or
  // without the permission to change settings. The context it replaces
  // stays until the end of the test (pages made with it keep it).
  void MakeOwner(int32_t mode, bool permission, HANDLE printer = nullptr) {
    if (owner_) oldOwners_.push_back(std::move(owner_));
    params_ = OEMUIPSPARAM{};
    params_.cbSize = sizeof params_;
    params_.hPrinter = printer ? printer : printer_;
    params_.dwFlags = permission ? 0 : (mode == Kppf::CSystemUIInfo::kDeviceSettings ? DPS_NOPERMISSION
                                                                                     : DM_NOPERMISSION);
    owner_ = std::make_unique<Kppf::CSystemUIInfo>(nullptr, &params_, nullptr, mode);
  }

  // A top-level window that owns the pages (made once per test).
  HWND OwnerWindow() {
    if (!ownerWindow_) {
      ownerWindow_ = CreateWindowExW(0, compat::testing::kPlainWindowClass, u"sheet", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    }
    return ownerWindow_;
  }

  // The page of `name`, its window made below the owner window.
  std::unique_ptr<TestPage> OpenPage(const std::string& name, bool createControls = true,
                                     std::vector<std::string> skipped = {}) {
    auto page = std::make_unique<TestPage>(owner_.get(), &pageData_, name, createControls, std::move(skipped));
    EXPECT_NE(page->Open(OwnerWindow()), nullptr) << name;
    return page;
  }

  // Closes `page` as a sheet does: its window, then the object.
  void ClosePage(std::unique_ptr<TestPage>& page) {
    if (page && page->GetWindow() && IsWindow(page->GetWindow())) DestroyWindow(page->GetWindow());
    page.reset();
  }

  // The text of the dialog item `id` of `page`.
  static std::u16string ItemText(TestPage& page, int id) {
    WCHAR text[512] = {};
    GetDlgItemTextW(page.GetWindow(), id, text, 512);
    return text;
  }

  void TearDown() override {
    if (ownerWindow_ && IsWindow(ownerWindow_)) DestroyWindow(ownerWindow_);
    ownerWindow_ = nullptr;
    SampleModelTest::TearDown();
  }

  PageTest() {
    sys_->clock().SetVirtual();
    sys_->uiScript().SetTracing(true);
    RegisterOwnerClass();
  }

  static void RegisterOwnerClass() {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &DefWindowProcW;
      wc.lpszClassName = compat::testing::kPlainWindowClass;
      RegisterClassW(&wc);
      return true;
    }();
    (void)registered;
  }

  compat::testing::ExpectNoUiFailures noUiFailures_;
  std::vector<std::string> log_;
  CountingDataMgr pageData_;
  OEMUIPSPARAM params_{};
  std::unique_ptr<Kppf::CSystemUIInfo> owner_;
  std::vector<std::unique_ptr<Kppf::CSystemUIInfo>> oldOwners_;
  HWND ownerWindow_ = nullptr;
};

}  // namespace sheetui::testing
