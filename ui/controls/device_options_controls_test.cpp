/*
 * Drives the device-options controls against a scripted model held in memory, with windows made
 * through the UI fixture. Where a test needs a child window, it is created with the id that the
 * model's GetResource answers for the control's layout name, which is how the control finds it.
 * Messages are built by hand and passed straight to OnCommand, and the outcome is read from the
 * model's current values or its log of writes. Starting values are non-empty, so an emptied
 * setting can be told from one never touched.
 */
#include "ui/controls/device_options_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compat/controls.h"
#include "compat/testing/ui_fixture.h"
#include "framework/constraints/cst_handler.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

constexpr UINT kListId = 1850;
constexpr UINT kTitleId = 1851;
// Also the id the model answers for the "Resource" of any item it has no case for.
constexpr UINT kButtonId = 1852;
constexpr UINT kResultId = 1853;
constexpr UINT kBidiOffId = 1854;
constexpr UINT kProductId = 1855;

// Two optional units and the settings the dialogs touch. A unit in
// `refused` cannot be changed (the constraint engine refuses it).
class Model : public testing::ScriptedDataMgr {
 public:
  // Each unit appears twice: as an option of the list's feature, which gives the row its name, and
  // as a feature of its own with the options "False" and "True", which gives the row its setting.
  Model() {
    AddOption("InstallableOptionList", "HardDisk", u"&Hard Disk");
    AddOption("InstallableOptionList", "DuplexOption", u"Duplex Unit");
    for (const char* unit : {"HardDisk", "DuplexOption"}) {
      AddOption(unit, "False", u"Not Installed");
      AddOption(unit, "True", u"Installed");
      current[unit] = "False";
    }
    current["NetworkAddress"] = "192.0.2.7";
    current["ADCResult"] = "old text";
    // The click tests expect "Failed" in "ADCResult", the text stored here under 30108.
    strings[30107] = u"Succeeded";
    strings[30108] = u"Failed";
  }
  std::set<std::string> refused;
  std::vector<Kppf::CstSolution> solutions;
  // Independent of `solutions`, so a test can have the engine answer false and still deliver
  // consequences.
  bool solves = true;

  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    module = u"KPTEST.DLL";
    // Only the list has a title: a "Title" request for any other item falls through to false,
    // while an unknown item still gets a "Resource" id.
    if (item == "LST_D032_InstallableOptionList") id = kind == "Title" ? kTitleId : kListId;
    else if (item == kBidiOnButton && kind == "Resource") id = kBidiOnButtonId;
    else if (item == "RBN_D038_BiDirectionalCommunication_Off" && kind == "Resource") id = kBidiOffId;
    else if (item == "EDT_D038_ADCResult" && kind == "Resource") id = kResultId;
    else if (item == "ST_D032_ProductName" && kind == "Resource") id = kProductId;
    else if (kind == "Resource") id = kButtonId;
    else return false;
    return true;
  }
  bool GetFeature(const std::string& item, std::string& feature) override {
    if (item == "LST_D032_InstallableOptionList") feature = "InstallableOptionList";
    else if (item == "EDT_D038_ADCResult") feature = "ADCResult";
    else if (item == "ST_D032_ProductName") feature = "ProductName";
    else return false;
    return true;
  }
  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    list = {"InstallableOptionList", "HardDisk", "DuplexOption", "ADCResult", "NetworkAddress", "ProductName"};
    return S_OK;
  }
  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, Kppf::ICstHandler*,
                               Kppf::CCstMessageCreator*) override {
    // Refused before anything is written, so the unit keeps its current option.
    if (refused.count(feature)) return false;
    return SetCurrentOption(feature, option) == S_OK;
  }
  bool SolveWithLayoutRules(const DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                            Kppf::CFinalSolutionsInfo& out) override {
    // The request is logged and the consequences are copied whatever `solves` says; only the
    // answer depends on it.
    asked.push_back(feature + "=" + option);
    for (const Kppf::CstSolution& s : solutions) out.SetSolution(s.feature, s.option);
    return solves;
  }
  std::vector<std::string> asked;

  // Whether `feature` was written, in the order of the writes.
  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    // An emptied setting shows as a bare "NetworkAddress=". Values that a test assigns directly to
    // `current` do not appear, so the log holds what the controls wrote.
    for (const Write& w : writes) names.push_back(w.feature + "=" + w.value);
    return names;
  }
};

class DeviceOptionsTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Permission is the default for the tests; the double-click test takes it away for one case.
    owner_.SetPermission(true);
  }
  HWND MakeList(UINT height) {
    // The window has no border style, so the height passed in is the client height that the scroll
    // bar test counts rows in.
    return MakeWindow(dialog_, WS_CHILD | WS_VISIBLE | LBS_NOTIFY, kListId,
                      RECT{0, 0, 200, static_cast<LONG>(height)}, u"", WC_LISTBOXW);
  }
  std::string Current(const std::string& feature) { return model_.current[feature]; }

  HWND dialog_ = nullptr;
  Model model_;
  // Made without a printer; the product name test builds its own owner around one.
  Kppf::CSystemUIInfo owner_{nullptr};
};

// A double click steps the selected unit to its next setting and empties
// the address of the last automatic configuration; one the engine refuses
// leaves both; without the permission nothing changes.
TEST_F(DeviceOptionsTest, ADoubleClickStepsTheUnitAndEmptiesTheAddress) {
  // Two cases answer TRUE, one after a change and one without permission, so the answer alone
  // cannot tell them apart; the unit and address columns do.
  struct Case {
    const char* what;
    bool permission;
    bool refused;
    LRESULT answer;
    const char* unit;
    const char* address;
  } cases[] = {
      {"may change", true, false, TRUE, "True", ""},
      {"refused", true, true, FALSE, "False", "192.0.2.7"},
      {"no permission", false, false, TRUE, "False", "192.0.2.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The model is shared by the cases, and the first leaves the unit at "True" and the address
    // empty, so both are set again each time.
    model_.current["DuplexOption"] = "False";
    model_.current["NetworkAddress"] = "192.0.2.7";
    model_.refused.clear();
    if (c.refused) model_.refused.insert("DuplexOption");
    owner_.SetPermission(c.permission);
    HWND window = MakeList(100);
    CListBox_OptionList list(&owner_, &model_, dialog_, "LST_D032_InstallableOptionList");
    ASSERT_TRUE(list.Initialize(nullptr));
    list.Refresh(nullptr);
    ASSERT_EQ(SendMessageW(window, LB_GETCOUNT, 0, 0), 2);
    // Row 1 is "DuplexOption", the second option added to the list. LB_SETCURSEL sends no
    // notification, so the double click is made by hand below.
    ASSERT_NE(SendMessageW(window, LB_SETCURSEL, 1, 0), LB_ERR);
    CMsgInfo click(WM_COMMAND, MAKEWPARAM(kListId, LBN_DBLCLK), reinterpret_cast<LPARAM>(window), dialog_);
    EXPECT_EQ(list.OnCommand(click), c.answer);
    EXPECT_EQ(Current("DuplexOption"), c.unit);
    EXPECT_EQ(Current("NetworkAddress"), c.address);
    // A refresh needs both a TRUE answer and permission: the first case posts one, the refused
    // case fails on the answer and the last on the permission.
    EXPECT_EQ(click.IsRefreshPosted(), c.answer == TRUE && c.permission);
    // The next case makes a window with the same id, so this one must be gone before the control
    // looks its item up.
    DestroyWindow(window);
  }
}

// The two columns: the unit without its access key, and its setting.
TEST_F(DeviceOptionsTest, EachRowShowsTheUnitAndItsSetting) {
  MakeList(100);
  CListBox_OptionList list(&owner_, &model_, dialog_, "LST_D032_InstallableOptionList");
  ASSERT_TRUE(list.Initialize(nullptr));
  list.Refresh(nullptr);
  // Set after Refresh, so finding "Installed" below shows that the setting is read from the model
  // at each call and not kept from the refresh.
  model_.current["HardDisk"] = "True";
  std::u16string unit, setting;
  list.RowTexts(0, unit, setting);
  EXPECT_EQ(unit, u"Hard Disk");
  EXPECT_EQ(setting, u"Installed");
  list.RowTexts(1, unit, setting);
  EXPECT_EQ(unit, u"Duplex Unit");
  EXPECT_EQ(setting, u"Not Installed");
}

// The vertical bar shows exactly when fewer rows fit than the list holds.
TEST_F(DeviceOptionsTest, TheScrollBarShowsExactlyWhenTheRowsDoNotFit) {
  // The row height of the stand-in's default font at 96 dpi.
  HWND probe = MakeList(100);
  HDC dc = GetDC(probe);
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  // Repeats the control's own measurement, so the heights below are in its row units: a text
  // height of 16 at 96 dpi gives MulDiv(13, 96, 96) = 13.
  const int row = MulDiv(metrics.tmHeight - 3, GetDeviceCaps(dc, LOGPIXELSY), 96);
  ReleaseDC(probe, dc);
  DestroyWindow(probe);
  // A row height of 0 would make every window below 0 high and the cases meaningless.
  ASSERT_GT(row, 0);
  struct Case {
    int rowsFitting;  // client height in rows (plus a part of one)
    bool bar;
  } cases[] = {{3, false}, {2, false}, {1, true}};  // the list has 2 rows
  for (const Case& c : cases) {
    // The extra half row checks that a partly visible row does not count as fitting. With a row of
    // 13 the heights are 45, 32 and 19, which hold 3, 2 and 1 whole rows; only the last is fewer
    // than the list's 2.
    HWND window = MakeList(static_cast<UINT>(c.rowsFitting * row + row / 2));
    CListBox_OptionList list(&owner_, &model_, dialog_, "LST_D032_InstallableOptionList");
    ASSERT_TRUE(list.Initialize(nullptr));
    list.Refresh(nullptr);
    EXPECT_EQ(list.GetItemHeight(), row);
    // MakeList does not ask for WS_VSCROLL, so the style bit can only come from the control's
    // handling.
    EXPECT_EQ((GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0, c.bar) << c.rowsFitting;
    DestroyWindow(window);
  }
}

// The options' Defaults: the address emptied, both creep sizes to their
// defaults, and every consequence of opening all the options set in the
// engine's order even when the engine answers false.
TEST_F(DeviceOptionsTest, TheOptionsDefaultsResetTheCreepSizesAndOpenAllOptions) {
  // Two values for one size and one for the other: the expected "20" shows that the first is
  // taken.
  model_.featureAttributes[{"NormalPaperCreepSize", "DefaultOption"}] = {"20", "30"};
  model_.featureAttributes[{"ThickPaperCreepSize", "DefaultOption"}] = {"40"};
  // Assigned directly, so these starting values stay out of the write log compared below.
  model_.current["NormalPaperCreepSize"] = "5";
  model_.current["ThickPaperCreepSize"] = "6";
  model_.solutions = {{"HardDisk", "True"}, {"DuplexOption", "True"}};
  model_.solves = false;
  CButton_DefaultOptions button(&owner_, &model_, dialog_, "BTN_D032_OptionsDefault", "DLG_D032_InstallableOptions");
  button.OnDefault();
  EXPECT_EQ(model_.asked, std::vector<std::string>{"AllProp=OPEN"});
  // Comparing the whole log checks the order as well as the values, and an additional write would
  // fail the test too.
  EXPECT_EQ(model_.Written(), (std::vector<std::string>{"NetworkAddress=", "NormalPaperCreepSize=20",
                                                        "ThickPaperCreepSize=40", "HardDisk=True",
                                                        "DuplexOption=True"}));
}

// The settings-to-change choice empties the address before the choice.
TEST_F(DeviceOptionsTest, ChangingTheSettingsToChangeEmptiesTheAddress) {
  CComboBox_SettingsToChange combo(&owner_, &model_, dialog_, "CMB_D032_SettingsToChange");
  // The focus notification goes first, because nothing puts the address back once a selection
  // change has emptied it.
  CMsgInfo focus(WM_COMMAND, MAKEWPARAM(kButtonId, CBN_SETFOCUS), 0, dialog_);
  combo.OnCommand(focus);
  EXPECT_EQ(Current("NetworkAddress"), "192.0.2.7");
  CMsgInfo change(WM_COMMAND, MAKEWPARAM(kButtonId, CBN_SELCHANGE), 0, dialog_);
  combo.OnCommand(change);
  EXPECT_EQ(Current("NetworkAddress"), "");
}

// A configuration run writes "ADCResult": only a click starts one.
TEST_F(DeviceOptionsTest, OnlyAClickReadsTheDevice) {
  CButton_GetprinterInfomation button(&owner_, &model_, dialog_, "BTN_D038_GetPrinterInfomation",
                                      "DLG_D038_DeviceInformation");
  // These run before the click, since a run replaces "old text" and would hide whether a focus
  // change had started one.
  for (const WORD code : {WORD{BN_SETFOCUS}, WORD{BN_KILLFOCUS}}) {
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kButtonId, code), 0, dialog_);
    button.OnCommand(message);
  }
  EXPECT_EQ(Current("ADCResult"), "old text");
  CMsgInfo click(WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), 0, dialog_);
  button.OnCommand(click);
  // No device answers here: the run fails.
  EXPECT_EQ(Current("ADCResult"), "Failed");
  EXPECT_EQ(button.AdjustStateForDataType(kDspStateHidden), kDspStateHidden);
  EXPECT_EQ(button.AdjustStateForDataType(kDspStateNormal), kDspStateNormal);
}

// The bidirectional "On" button reads the device when it is clicked and
// ends up checked; painting it, focusing it or clicking "Off" does not.
TEST_F(DeviceOptionsTest, ClickingBidiOnReadsTheDeviceButPaintingItDoesNot) {
  // The id must be the one OnCommand compares with and the model answers for the "On" button, or
  // neither the click nor the check state would reach this window.
  HWND on = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, kBidiOnButtonId, RECT{0, 0, 50, 20},
                       u"On", WC_BUTTONW);
  ASSERT_NE(on, nullptr);
  // BM_SETCHECK sends no BN_CLICKED, so the button is checked here and its click is delivered
  // separately.
  SendMessageW(on, BM_SETCHECK, BST_CHECKED, 0);
  CRadioButtons_BiDirectionalCommunication radios(&owner_, &model_, dialog_, "RBN_D038_BiDirectionalCommunication",
                                                  3);
  EXPECT_TRUE(radios.IsButtonChecked(kBidiOnButton));
  // No window exists for the "Off" id, which reads as not checked.
  EXPECT_FALSE(radios.IsButtonChecked("RBN_D038_BiDirectionalCommunication_Off"));
  DRAWITEMSTRUCT paint{};
  paint.CtlID = kBidiOnButtonId;
  // Each entry fails a different test while "On" stays checked: the paint message has the right id
  // and a high word of 0 but is no WM_COMMAND, the focus message has another code, and the last is
  // a click on another item.
  const struct {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } quiet[] = {
      {WM_DRAWITEM, kBidiOnButtonId, reinterpret_cast<LPARAM>(&paint)},
      {WM_COMMAND, MAKEWPARAM(kBidiOnButtonId, BN_SETFOCUS), 0},
      {WM_COMMAND, MAKEWPARAM(kBidiOffId, BN_CLICKED), 0},
  };
  for (const auto& m : quiet) {
    CMsgInfo message(m.message, m.wParam, m.lParam, dialog_);
    EXPECT_EQ(radios.OnCommand(message), 1);
  }
  EXPECT_EQ(Current("ADCResult"), "old text");
  CMsgInfo click(WM_COMMAND, MAKEWPARAM(kBidiOnButtonId, BN_CLICKED), 0, dialog_);
  EXPECT_EQ(radios.OnCommand(click), 1);
  EXPECT_EQ(Current("ADCResult"), "Failed");
  // Not checked: no run.
  model_.current["ADCResult"] = "old text";
  // The same click is sent again with only the check state changed, so the missing run is due to
  // that alone.
  SendMessageW(on, BM_SETCHECK, BST_UNCHECKED, 0);
  radios.OnCommand(click);
  EXPECT_EQ(Current("ADCResult"), "old text");
}

// The result box opens empty.
TEST_F(DeviceOptionsTest, TheResultBoxOpensEmpty) {
  CEdit_ADCResult box(&owner_, &model_, dialog_, "EDT_D038_ADCResult");
  // The model starts with "old text", so the empty value below comes from this call.
  box.InitDisplay(nullptr);
  EXPECT_EQ(Current("ADCResult"), "");
  EXPECT_EQ(box.AdjustStateForDataType(kDspStateDisabled), kDspStateDisabled);
}

// The product name is the printer's driver name, in the bold title font
// whatever the model says.
TEST_F(DeviceOptionsTest, TheProductNameIsTheDriverNameInBold) {
  // The printer and driver names differ, so the text shows which of the two the control used.
  HANDLE printer = system_.OpenNewLocalPrinter(u"KP Office", u"KP Sample Driver 3000");
  ASSERT_NE(printer, nullptr);
  Kppf::CSystemUIInfo owner(printer);
  model_.globals["*SetTitleFont_NonBold:"] = "True";
  HWND text = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kProductId, RECT{0, 0, 200, 20}, u"", u"STATIC");
  // A known font is set first, so that finding another one afterwards proves the control replaced
  // it.
  SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  {
    // The inner block ends the control's life before the printer handle its owner uses is closed.
    CStaticText_ProductName name(&owner, &model_, dialog_, "ST_D032_ProductName", "DLG_D032_InstallableOptions", 0);
    ASSERT_TRUE(name.Initialize(nullptr));
    EXPECT_EQ(name.Refresh(nullptr), 1);
    WCHAR shown[64] = {};
    GetWindowTextW(text, shown, 64);
    EXPECT_EQ(std::u16string(shown), u"KP Sample Driver 3000");
    EXPECT_TRUE(name.IsTitleBold());
    EXPECT_TRUE(CCtrlBase::HasBoldTitleFont());
    EXPECT_NE(reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)),
              reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  }
  ClosePrinter(printer);
}

}  // namespace
}  // namespace sheetui
