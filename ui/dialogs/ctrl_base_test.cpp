#include "ui/dialogs/ctrl_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/testing/gdi.h"
#include "compat/testing/html_help.h"
#include "compat/testing/system.h"
#include "framework/constraints/cst_handler.h"
#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/fake_data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/page_fixture.h"

namespace sheetui {
namespace {

using testing::PageTest;
using testing::TestPage;

// Controls of the extra tab's items, made by hand on a page that makes none.
class CtrlBaseTest : public PageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadPages());
    page_ = OpenPage("TAB_T091_Extra", false);
    ASSERT_NE(page_->GetWindow(), nullptr);
  }
  void TearDown() override {
    ClosePage(page_);
    PageTest::TearDown();
  }
  // A control of `name`, initialised and refreshed (so bound to its
  // feature) unless `bind` is false.
  std::unique_ptr<CCtrlBase> Control(const std::string& name, UINT stringId = 0, bool bind = true) {
    auto control = std::make_unique<CCtrlBase>(owner_.get(), &pageData_, page_->GetWindow(), name, stringId);
    if (bind) {
      control->Initialize(nullptr);
      control->Refresh(nullptr);
    }
    return control;
  }
  HWND Item(int id) { return GetDlgItem(page_->GetWindow(), id); }
  // The text a tooltip asking `control` gets.
  static std::u16string TipOf(CCtrlBase& control) {
    NMTTDISPINFOW record{};
    record.hdr.code = TTN_GETDISPINFOW;
    record.lpszText = record.szText;
    CMsgInfo message(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&record), control.GetDialogWindow());
    EXPECT_EQ(control.OnGetToolTipText(message), 0);
    EXPECT_EQ(record.lpszText, control.GetTitleText().c_str());
    return record.lpszText;
  }

  std::unique_ptr<TestPage> page_;
};

TEST_F(CtrlBaseTest, TheControlAndTitleWindowsComeFromTheLayoutItem) {
  auto both = Control("CMB_T091_Both", 0, false);
  EXPECT_EQ(both->GetControlID(), 911u);
  EXPECT_EQ(both->GetWindow(), Item(911));
  EXPECT_EQ(both->GetTitleID(), 903u);
  EXPECT_EQ(both->GetTitleWindow(), Item(903));
  EXPECT_TRUE(both->IsControlID(911));
  EXPECT_FALSE(both->IsControlID(0));
  EXPECT_TRUE(both->IsControlWindow(Item(911)));
  EXPECT_FALSE(both->IsControlWindow(nullptr));
  EXPECT_TRUE(both->IsTitleWindow(Item(903)));
  auto none = Control("ST_T091_NoResource", 0, false);
  EXPECT_EQ(none->GetWindow(), nullptr);
  EXPECT_EQ(none->GetControlID(), 0u);
  EXPECT_FALSE(none->IsControlID(0));
  EXPECT_FALSE(none->IsTitleWindow(nullptr));
}

TEST_F(CtrlBaseTest, SetStateShowsHidesEnablesAndDisables) {
  auto both = Control("CMB_T091_Both", 0, false);
  struct Case {
    int32_t state;
    bool visible, enabled;
  } cases[] = {{0, true, true}, {5, true, true}, {6, true, false}, {7, false, false}, {0, true, true}};
  for (const Case& c : cases) {
    both->SetState(c.state, nullptr);
    for (int id : {911, 903}) {
      EXPECT_EQ(IsWindowVisible(Item(id)) != FALSE, c.visible) << c.state << " " << id;
      EXPECT_EQ(IsWindowEnabled(Item(id)) != FALSE, c.enabled) << c.state << " " << id;
    }
  }
  // With a window, that window alone.
  both->SetState(7, Item(903));
  EXPECT_FALSE(IsWindowVisible(Item(903)));
  EXPECT_TRUE(IsWindowVisible(Item(911)));
  // A control without windows touches none.
  auto none = Control("ST_T091_NoResource", 0, false);
  none->SetState(7, nullptr);
  EXPECT_TRUE(IsWindowVisible(Item(902)));
}

// A user without permission: states above 5 stay; on the document sheet
// everything else is disabled; on the device sheet the settings whose data
// lives outside the driver keep their state.
TEST_F(CtrlBaseTest, WithoutPermissionEveryControlIsDisabledButExternalDataOnTheDeviceSheet) {
  struct Case {
    int32_t mode;
    const char* control;
    int32_t state;
    int32_t expected;
  };
  const int32_t doc = Kppf::CSystemUIInfo::kDocumentSettings;
  const int32_t dev = Kppf::CSystemUIInfo::kDeviceSettings;
  const Case cases[] = {
      {doc, "CMB_T091_External", 0, 6},    {doc, "CMB_T091_External", 5, 6},
      {doc, "CMB_T091_Temporary", 6, 6},   {doc, "CMB_T091_Temporary", 7, 7},
      {dev, "CMB_T091_External", 0, 0},    {dev, "CMB_T091_External", 5, 5},
      {dev, "CMB_T091_External", 7, 7},    {dev, "CMB_T091_Device", 0, 0},
      {dev, "CMB_T091_PrinterData", 0, 6}, {dev, "CMB_T091_Temporary", 0, 6},
      {dev, "CMB_T091_Temporary", 6, 6},   {dev, "CMB_T091_Dialog", 5, 6},
  };
  for (const Case& c : cases) {
    MakeOwner(c.mode, false);
    auto control = Control(c.control);
    EXPECT_EQ(control->AdjustStateForDataType(c.state), c.expected) << c.mode << " " << c.control << " " << c.state;
  }
}

TEST_F(CtrlBaseTest, ComputeStateTakesTheDisplayStateThePermissionAndThePresence) {
  Kppf::testing::FakeCstScript script;
  Kppf::testing::FakeCstHandler handler(script, manager_.get());
  pageData_.SetConstraintHandler(&handler);
  script.featureStates["ProbeButton"] = Kppf::kCstActionDimOut;
  script.featureStates["Units"] = Kppf::kCstActionHide;
  auto dimmed = Control("CMB_T091_Temporary");
  auto hidden = Control("CMB_T091_TipUnits");
  auto normal = Control("CMB_T091_External");
  EXPECT_EQ(dimmed->ComputeState(), 6);
  EXPECT_EQ(hidden->ComputeState(), 7);
  EXPECT_EQ(normal->ComputeState(), 0);
  owner_->SetPermission(false);
  EXPECT_EQ(normal->ComputeState(), 6);
  EXPECT_EQ(hidden->ComputeState(), 7);
  // The device sheet without permission: external data keeps its state.
  MakeOwner(Kppf::CSystemUIInfo::kDeviceSettings, false);
  auto device = Control("CMB_T091_Device");
  auto printerData = Control("CMB_T091_PrinterData");
  EXPECT_EQ(device->ComputeState(), 0);
  EXPECT_EQ(printerData->ComputeState(), 6);
  pageData_.SetConstraintHandler(cstHandler_.get());
}

TEST_F(CtrlBaseTest, AControlWhoseFeatureTheModelDoesNotKnowHidesItselfAndAnswersFalse) {
  auto page = OpenPage("TAB_T090_Test", false);
  CCtrlBase unknown(owner_.get(), &pageData_, page->GetWindow(), "ST_T090_Unknown", 0);
  EXPECT_FALSE(unknown.IsInLayout());
  EXPECT_FALSE(unknown.Initialize(nullptr));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page->GetWindow(), 906)));
  EXPECT_EQ(unknown.ComputeState(), 7);
  CCtrlBase unbound(owner_.get(), &pageData_, page->GetWindow(), "ST_T090_Unbound", 0);
  EXPECT_FALSE(unbound.Initialize(nullptr));
  CCtrlBase known(owner_.get(), &pageData_, page->GetWindow(), "ST_T090_Label", 0);
  EXPECT_TRUE(known.Initialize(nullptr));
  CDspInfo* held = known.GetDspInfo();
  EXPECT_TRUE(known.Initialize(nullptr));  // once
  EXPECT_EQ(known.GetDspInfo(), held);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page->GetWindow(), 902)));
  ClosePage(page);
}

TEST_F(CtrlBaseTest, TheTitleIsTheVariantForTheControlWithItsSuffix) {
  auto plain = Control("ST_T091_TipOther");
  EXPECT_EQ(plain->LoadTitleText(), u"Label");
  EXPECT_EQ(plain->GetTitleText(), u"Label");
  auto suffixed = Control("ST_T091_TipOther", 3);
  EXPECT_EQ(suffixed->LoadTitleText(), u"Label:");
  // A suffix that cannot be loaded shows the display text as it is.
  auto missing = Control("ST_T091_TipOther", 65000);
  EXPECT_EQ(missing->LoadTitleText(), missing->GetDisplayText());
  EXPECT_EQ(missing->GetDisplayText().find(u'\r'), 5u);
  EXPECT_EQ(missing->BuildTitleText(missing->GetDisplayText()), u"Label");
  // The control named in the display text gets its own.
  CCtrlBase named(owner_.get(), &pageData_, page_->GetWindow(), "ST_T090_Label", 0);
  named.Initialize(nullptr);
  named.Refresh(nullptr);
  EXPECT_EQ(named.LoadTitleText(), u"&Label text");
}

TEST_F(CtrlBaseTest, TheTipTextFollowsTheLayoutType) {
  struct Case {
    const char* control;
    UINT stringId;
    std::u16string expected;
  } cases[] = {
      {"ST_T091_TipTitle", 0, u"Print Position "},  // a static text of a title feature: its title
      {"ST_T091_TipOther", 0, u""},                 // any other static text: none
      {"CMB_T091_TipUnits", 3, u"Units"},           // the plain display text of "Units"
      {"CMB_T091_TipLabel", 3, u"Label:"},          // the title of other input controls
      {"BTN_T091_TipOK", 4, u"OK"},                 // the plain display text of "OK"
      {"BTN_T091_TipProbe", 4, u"Probe..."},        // the title of other buttons
      {"ST_T091_TipGroup", 0, u"Label"},            // other types: the display text's variant
  };
  for (const Case& c : cases) {
    auto control = Control(c.control, c.stringId);
    EXPECT_EQ(TipOf(*control), c.expected) << c.control;
  }
}

TEST_F(CtrlBaseTest, TheMnemonicIsTheAccessKeyOfTheVariantOrOfTheLeadingOptions) {
  Kppf::testing::FakeCstScript script;
  Kppf::testing::FakeCstHandler handler(script, manager_.get());
  pageData_.SetConstraintHandler(&handler);
  CCtrlBase named(owner_.get(), &pageData_, page_->GetWindow(), "ST_T090_Label", 0);
  named.Initialize(nullptr);
  named.Refresh(nullptr);
  EXPECT_EQ(named.GetMnemonic(), "L");
  EXPECT_EQ(Control("ST_T091_TipOther")->GetMnemonic(), "");
  // "Tray" has no "&": its leading options give theirs, up to "Manual".
  EXPECT_EQ(Control("CMB_T091_Tray")->GetMnemonic(), "UL");
  script.optionStates["Tray"] = {{"Upper", Kppf::kCstActionHide}};
  EXPECT_EQ(Control("CMB_T091_Tray")->GetMnemonic(), "L");
  script.optionStates["Tray"] = {{"Upper", Kppf::kCstActionDimOut}, {"Manual", Kppf::kCstActionHide}};
  EXPECT_EQ(Control("CMB_T091_Tray")->GetMnemonic(), "LB");
  // A disabled or hidden control has none.
  script.featureStates["ProbeButton"] = Kppf::kCstActionDimOut;
  EXPECT_EQ(Control("BTN_T091_TipProbe")->GetMnemonic(), "");
  script.featureStates["ProbeButton"] = Kppf::kCstActionHide;
  EXPECT_EQ(Control("BTN_T091_TipProbe")->GetMnemonic(), "");
  script.featureStates["ProbeButton"] = Kppf::kCstActionNone;
  EXPECT_EQ(Control("BTN_T091_TipProbe")->GetMnemonic(), "P");
  // Without a display information: none.
  EXPECT_EQ(Control("BTN_T091_TipProbe", 0, false)->GetMnemonic(), "");
  pageData_.SetConstraintHandler(cstHandler_.get());
}

TEST_F(CtrlBaseTest, ActionsAreReadFromTheBoundFeature) {
  struct Case {
    const char* control;
    bool read;
    const char* action;
    bool hasAction;
  } cases[] = {
      {"CMB_T091_Dialog", true, "OpenDialog", true},
      {"CMB_T091_Menu", true, "OpenMenu", true},
      {"CMB_T091_Default", true, "Default", false},
      // No "*Action:": the read fails, the text stays as it was.
      {"CMB_T091_Temporary", false, "untouched", false},
  };
  for (const Case& c : cases) {
    auto control = Control(c.control);
    std::string action = "untouched";
    EXPECT_EQ(control->GetAction(action), c.read) << c.control;
    EXPECT_EQ(action, c.action) << c.control;
    EXPECT_EQ(control->HasAction(), c.hasAction) << c.control;
  }
}

// A read of "*Action:" that fails answers false and leaves the caller's
// text: a caller that starts from an action of its own does not take it
// for the feature's.
TEST_F(CtrlBaseTest, AFailingActionReadIsNoAction) {
  struct FailingActions : Kppf::testing::FailingDataMgr {
    HRESULT GetFeatureAttribute(const std::string&, const std::string&, std::vector<std::string>&) override {
      ++reads;
      return E_FAIL;
    }
    int reads = 0;
  } dataMgr;
  CCtrlBase control(owner_.get(), &dataMgr, page_->GetWindow(), "CMB_T091_Dialog", 0);
  std::string action = "OpenDialog";
  EXPECT_FALSE(control.GetAction(action));
  EXPECT_EQ(action, "OpenDialog");
  EXPECT_FALSE(control.HasAction());
  EXPECT_EQ(control.RunOptionAction(0), 0);
  EXPECT_EQ(dataMgr.reads, 2);
}

TEST_F(CtrlBaseTest, HelpShowsTheTopicUnlessTheHelpKeyWasPressed) {
  // A printer whose driver has a help file.
  const std::u16string chm = dir_ + u"KPSAMPLE.chm";
  compat::testing::WriteHostFile(sys_.Host(chm), "help");
  HANDLE printer = sys_.OpenNewLocalPrinter(u"KP Help", u"KP Help Driver", {dir_ + u"KPSAMPLE.dxd", chm});
  ASSERT_NE(printer, nullptr);
  MakeOwner(Kppf::CSystemUIInfo::kDocumentSettings, true, printer);
  auto both = Control("CMB_T091_Both");
  auto none = Control("CMB_T091_Temporary");
  CMsgInfo message(WM_HELP, 0, 0, page_->GetWindow());
  EXPECT_EQ(both->OnHelp(message), 0);
  auto calls = sys_->htmlHelp().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, HH_DISPLAY_TOPIC);
  EXPECT_EQ(calls[0].file, chm + u"::both.htm");
  EXPECT_EQ(calls[0].caller, GetDesktopWindow());
  // Without a topic no help.
  EXPECT_EQ(none->OnHelp(message), 0);
  EXPECT_EQ(sys_->htmlHelp().Calls().size(), 1u);
  // The help key pressed in an edit field: the flag goes back, the control
  // gets the focus, and no help shows.
  ASSERT_EQ(pageData_.SetCurrentOption("IsHelpHotKeyDown", "True"), S_OK);
  EXPECT_EQ(both->OnHelp(message), 0);
  EXPECT_EQ(sys_->htmlHelp().Calls().size(), 1u);
  std::string flag;
  EXPECT_EQ(pageData_.GetCurrentOption("IsHelpHotKeyDown", flag), S_OK);
  EXPECT_EQ(flag, "False");
  EXPECT_EQ(GetFocus(), Item(911));
  ClosePrinter(printer);
}

TEST_F(CtrlBaseTest, ToolTipsAreOffOnlyWhenTheModelSaysOff) {
  auto control = Control("CMB_T091_Temporary");
  EXPECT_TRUE(control->IsToolTipEnabled());
  EXPECT_TRUE(page_->IsToolTipEnabled());
  ASSERT_EQ(pageData_.SetCurrentOption("pfsst_UseToolTip", "Off"), S_OK);
  EXPECT_FALSE(control->IsToolTipEnabled());
  EXPECT_FALSE(page_->IsToolTipEnabled());
}

// One dialog unit of the default font: at 96 dpi 7 / 4 = 1 pixel across and
// 16 / 8 = 2 down; at 144 dpi (11 * 1.5) / 4 = 4 and (24 * 1.5) / 8 = 4.
TEST_F(CtrlBaseTest, ShiftWindowMovesByDialogUnitsOfTheDialogsResolution) {
  struct Case {
    int dpi;
    int dx, dy;
  } cases[] = {{96, 3, 8}, {144, 12, 16}};
  for (const Case& c : cases) {
    sys_->display().setDpi(c.dpi, c.dpi);
    auto control = Control("CMB_T091_Both", 0, false);
    const HWND window = Item(911);
    MoveWindow(window, 100, 100, 50, 20, FALSE);
    control->ShiftWindow(POINT{3, 4}, window);
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, page_->GetWindow(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 100 - c.dx) << c.dpi;
    EXPECT_EQ(rect.top, 100 - c.dy) << c.dpi;
    EXPECT_EQ(rect.right - rect.left, 50);
    EXPECT_EQ(rect.bottom - rect.top, 20);
  }
}

// Seven pixels a character at 96 dpi: "abc" is 21 wide.
TEST_F(CtrlBaseTest, TextFitsWhenNarrowerThanTheClientArea) {
  auto control = Control("CMB_T091_Both", 0, false);
  const HWND window = Item(902);
  SetWindowTextW(window, u"abc");
  MoveWindow(window, 0, 0, 22, 10, FALSE);
  EXPECT_TRUE(control->TextFits(window));
  MoveWindow(window, 0, 0, 21, 10, FALSE);
  EXPECT_FALSE(control->TextFits(window));
}

using CustomOptionNameTest = PageTest;

TEST_F(CustomOptionNameTest, TheNameIsReadFromItsModelValue) {
  ASSERT_NO_FATAL_FAILURE(LoadPages(R"(
*Feature: Custom1_CustomName
{
    *OEMDataType: TEMPORARY
    *DataType: STR(32)
    *DefaultOption: "My paper"
}
*Feature: Custom2_CustomName
{
    *OEMDataType: TEMPORARY
    *DataType: STR(32)
    *DefaultOption: ""
}
)"));
  std::u16string name = u"kept";
  EXPECT_FALSE(GetCustomOptionName(&pageData_, "Custom2", name));
  EXPECT_FALSE(GetCustomOptionName(&pageData_, "Custom3", name));
  EXPECT_EQ(name, u"kept");
  EXPECT_TRUE(GetCustomOptionName(&pageData_, "Custom1", name));
  EXPECT_EQ(name, u"My paper");
}

}  // namespace
}  // namespace sheetui
