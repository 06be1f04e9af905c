// The selection controls on a test page of their own: combo boxes (plain,
// owner-drawn, iconic), the check box, the list box, the list-view base,
// radio-button groups, the slider and the time control.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "ui/dialogs/check_box.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/list_box.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/radio_buttons.h"
#include "ui/dialogs/slider_ctrl.h"
#include "ui/testing/page_fixture.h"

namespace sheetui {
namespace {

using compat::testing::MessageKind;
using compat::testing::ModalScript;
using testing::PageTest;
using testing::TestPage;
namespace user = compat::testing::user;

constexpr char kEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: CtlRes
    {
        *Name: "KPCTLTEST.DLL"
    }
}
*Feature: Shade
{
    *rcNameID: RESDLL.StringRes.7001
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Light
    *Option: Light
    {
        *rcNameID: RESDLL.StringRes.7002
        *Icon: RESDLL.CtlRes.7101
    }
    *Option: Medium
    {
        *rcNameID: RESDLL.StringRes.7003
        *Icon: RESDLL.CtlRes.7102
    }
    *Option: Dark
    {
        *rcNameID: RESDLL.StringRes.7004
    }
    *Option: Special
    {
        *rcNameID: RESDLL.StringRes.7005
        *Action: OpenDialog
        {
            *Target: DLG_D004_MoreSettings
        }
    }
}
*Feature: Flag
{
    *rcNameID: RESDLL.StringRes.7010
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: False
    *Option: False
    {
    }
    *Option: True
    {
    }
}
*Feature: Neither
{
    *rcNameID: RESDLL.StringRes.7010
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: B
    *Option: A
    {
    }
    *Option: B
    {
    }
}
*Feature: Level
{
    *rcNameID: RESDLL.StringRes.7020
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: First
    *Option: First
    {
        *rcNameID: RESDLL.StringRes.7021
    }
    *Option: Second
    {
        *rcNameID: RESDLL.StringRes.7022
    }
    *Option: Third
    {
        *rcNameID: RESDLL.StringRes.7023
    }
    *Option: Fourth
    {
        *rcNameID: RESDLL.StringRes.7024
    }
}
*Feature: Scale
{
    *rcNameID: RESDLL.StringRes.7030
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 25
    *MaxValue: 400
    *Frequency: 25
    *DefaultOption: 100
}
*Feature: Plain
{
    *rcNameID: RESDLL.StringRes.7030
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 0
    *MaxValue: 10
    *DefaultOption: 5
}
*Feature: Start
{
    *rcNameID: RESDLL.StringRes.7040
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 0
    *MaxValue: 5947
    *DefaultOption: 3614
}
*Feature: Saver
{
    *rcNameID: RESDLL.StringRes.7010
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Off
    *Option: Off
    {
    }
    *Option: On
    {
    }
}
*Feature: pfsst_UseComboBoxExtension
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: On
    *Option: On
    {
    }
    *Option: Off
    {
    }
}
*% A big scale turns the saver off.
*ConstraintsArray: BigScaleNoSaver
{
    *Constraint: LIST(Scale#>350,SILENTCHANGE,Saver.Off)
    *Constraint: LIST(Saver.On,NORMAL,NONE)
}
*Tab: TAB_T095_Controls
{
    *Resource: RESDLL.CtlRes.950
    *rcNameID: RESDLL.StringRes.7000
    *HelpTopic: "controls.htm"
    *ComboBox: CMB_T095_Shade
    {
        *Resource: RESDLL.CtlRes.951
        *Title: RESDLL.CtlRes.952
        *Feature: Shade
    }
    *IconicComboBox: CMB_T095_Icons
    {
        *Resource: RESDLL.CtlRes.953
        *Feature: Shade
    }
    *ComboBox: CMB_T095_Narrow
    {
        *Resource: RESDLL.CtlRes.956
        *Feature: Shade
    }
    *CheckBox: CHK_T095_Flag
    {
        *Resource: RESDLL.CtlRes.954
        *Feature: Flag
    }
    *CheckBox: CHK_T095_Neither
    {
        *Resource: RESDLL.CtlRes.957
        *Feature: Neither
    }
    *ListBox: LST_T095_Shade
    {
        *Resource: RESDLL.CtlRes.955
        *Feature: Shade
    }
    *RadioButtonsWithGroup: RBN_T095_Level
    {
        *Resource: RESDLL.CtlRes.960
        *Feature: Level
        *HelpTopic: "level.htm"
        *RadioButton: RBN_T095_Level1
        {
            *Resource: RESDLL.CtlRes.961
            *HelpTopic: "first.htm"
        }
        *RadioButton: RBN_T095_Level2
        {
            *Resource: RESDLL.CtlRes.962
        }
        *RadioButton: RBN_T095_Level3
        {
            *Resource: RESDLL.CtlRes.963
        }
        *RadioButton: RBN_T095_Level4
        {
            *Resource: RESDLL.CtlRes.964
        }
    }
    *Slider: SLD_T095_Scale
    {
        *Resource: RESDLL.CtlRes.970
        *Feature: Scale
    }
    *Slider: SLD_T095_Plain
    {
        *Resource: RESDLL.CtlRes.973
        *Feature: Plain
    }
    *DateTime: DTM_T095_Start
    {
        *Resource: RESDLL.CtlRes.971
        *Feature: Start
    }
    *DateTime: DTM_T095_Again
    {
        *Resource: RESDLL.CtlRes.972
        *Feature: Start
    }
    *CheckBox: CHK_T095_Saver
    {
        *Resource: RESDLL.CtlRes.958
        *Feature: Saver
    }
}
)kp";

constexpr char kStrings[] = R"kp(
STRINGTABLE
  7000 "Controls"
  7001 "&Shade"
  7002 "Light"
  7003 "Medium"
  7004 "Dark"
  7005 "Special shade with a very long name"
  7010 "Flag"
  7020 "Level"
  7021 "  &First"
  7022 "Second"
  7023 "Third"
  7024 "Fourth"
  7030 "Scale"
  7040 "Start"
END
)kp";

// The options' pictures, which are looked for in the layout modules.
constexpr char kPictures[] = R"kp(
RESOURCE GROUP_ICON 7101 TEXT "a"
RESOURCE GROUP_ICON 7102 TEXT "b"
)kp";

constexpr char kModule[] = R"kp(KPRESOURCE 1
RESOURCE DIALOG 950 LINES END_DIALOG
DIALOG 0 0 300 240
STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE
FONT 9 "Segoe UI"
CONTROL 952 Static "title" 10 10 40 8
CONTROL 951 ComboBox "" 60 10 200 100 STYLE CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL
CONTROL 953 ComboBox "" 60 30 200 100 STYLE CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL
CONTROL 956 ComboBox "" 60 50 30 100 STYLE CBS_DROPDOWNLIST | WS_VSCROLL
CONTROL 954 Button "flag" 10 70 60 10 STYLE BS_AUTOCHECKBOX
CONTROL 957 Button "neither" 80 70 60 10 STYLE BS_AUTOCHECKBOX
CONTROL 958 Button "saver" 150 70 60 10 STYLE BS_AUTOCHECKBOX
CONTROL 955 ListBox "" 10 85 100 60 STYLE LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY
CONTROL 960 Button "group" 120 85 170 70 STYLE BS_GROUPBOX
CONTROL 961 Button "r1" 125 95 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 962 Button "r2" 125 110 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 963 Button "r3" 125 125 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 964 Button "r4" 125 140 60 10 STYLE BS_AUTORADIOBUTTON
CONTROL 970 msctls_trackbar32 "" 10 160 280 15 STYLE TBS_HORZ
CONTROL 973 msctls_trackbar32 "" 10 180 280 15 STYLE TBS_HORZ
CONTROL 971 SysDateTimePick32 "" 10 200 80 12 STYLE DTS_UPDOWN | DTS_TIMEFORMAT
CONTROL 972 SysDateTimePick32 "" 100 200 80 12 STYLE DTS_UPDOWN | DTS_TIMEFORMAT
END_DIALOG
)kp";

// A display information whose option states the test sets by option name,
// standing in for what the constraint engine would give.
class FixedStates : public CDspInfo_Select {
 public:
  FixedStates(Kppf::IDataMgr* dataMgr, std::map<std::string, int32_t> states)
      : CDspInfo_Select(dataMgr, nullptr), states_(std::move(states)) {}
  bool UpdateOptions() override {
    bool changed = false;
    for (DspOption& o : m_options) {
      const auto it = states_.find(o.name);
      const int32_t state = it == states_.end() ? kOptionStateNormal : it->second;
      changed |= o.state != state;
      o.state = state;
    }
    return changed;
  }
  std::map<std::string, int32_t> states_;
};

class SelectionControlsTest : public PageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadPages(kEntries));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPCTLTEST.DLL"), kModule);
    const auto layout = sys_.Host(dir_ + u"KPSMPLAY.DLL");
    compat::testing::WriteHostFile(layout, compat::testing::ReadHostFile(layout) + kPictures);
    // The names are strings of the string modules: the test module's, with
    // the controls' texts added.
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTEST.DLL"), std::string(testing::kPageFixtureModule) + kStrings);
  }
  void TearDown() override {
    ClosePage(page_);
    PageTest::TearDown();
  }
  // The test tab with the factory's controls.
  void OpenControls() {
    page_ = OpenPage("TAB_T095_Controls");
    ASSERT_NE(page_->GetWindow(), nullptr);
  }
  // The test tab with only the control `name` of class T.
  template <class T, class... Extra>
  T* OpenWith(const std::string& name, Extra... extra) {
    page_ = OpenPage("TAB_T095_Controls", false);
    if (!page_->GetWindow()) return nullptr;
    page_->AddControl(std::make_unique<T>(owner_.get(), &pageData_, page_->GetWindow(), name, extra...));
    if (page_->GetControlCount() != 1) return nullptr;
    auto* control = static_cast<T*>(page_->GetControl(0));
    control->InitDisplay(nullptr);
    return control;
  }
  // Gives `control` option states of the test's own and refreshes it.
  void UseStates(CCtrlBase* control, std::map<std::string, int32_t> states) {
    control->SetDspInfo(std::make_unique<FixedStates>(&pageData_, std::move(states)));
    control->Refresh(nullptr);
  }
  HWND Item(int id) { return GetDlgItem(page_->GetWindow(), id); }
  std::string Current(const char* feature) {
    std::string option;
    EXPECT_EQ(pageData_.GetCurrentOption(feature, option), S_OK) << feature;
    return option;
  }
  int32_t CurrentInt(const char* feature) {
    int32_t value = -1;
    EXPECT_EQ(pageData_.GetCurrentOptionInt(feature, value), S_OK) << feature;
    return value;
  }
  std::vector<std::u16string> Items(int id, bool combo = true) {
    std::vector<std::u16string> items;
    const LRESULT n = SendMessageW(Item(id), combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR text[128] = {};
      SendMessageW(Item(id), combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  LRESULT CurSel(int id, bool combo = true) { return SendMessageW(Item(id), combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0); }
  // Draws row `row` of the owner-drawn list `id` (the control of the
  // page that it is).
  LRESULT DrawRow(int id, int row, UINT action = ODA_DRAWENTIRE, UINT state = 0) {
    DRAWITEMSTRUCT item{};
    item.CtlID = static_cast<UINT>(id);
    item.itemID = static_cast<UINT>(row);
    item.itemAction = action;
    item.itemState = state;
    item.hwndItem = Item(id);
    item.hDC = GetDC(Item(id));
    item.rcItem = RECT{0, 20 * row, 200, 20 * row + 20};
    LRESULT result = -1;
    for (size_t i = 0; i < page_->GetControlCount(); ++i)
      if (page_->GetControl(i)->IsControlID(static_cast<UINT_PTR>(id))) result = page_->GetControl(i)->OnDrawItem(&item);
    ReleaseDC(Item(id), item.hDC);
    return result;
  }
  size_t Refreshes() { return sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page_->GetWindow()); }
  std::u16string Text(HWND window) {
    WCHAR text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
  }

  std::unique_ptr<TestPage> page_;
};

// The factory makes each control class for its layout type.
TEST_F(SelectionControlsTest, TheFactoryMakesEachClassForItsLayoutType) {
  ASSERT_NO_FATAL_FAILURE(OpenControls());
  std::map<std::string, CCtrlBase*> made;
  for (size_t i = 0; i < page_->GetControlCount(); ++i) made[page_->GetControl(i)->GetName()] = page_->GetControl(i);
  std::string names;
  for (const auto& [name, control] : made) names += name + " ";
  ASSERT_EQ(made.size(), 12u) << names;
  EXPECT_NE(dynamic_cast<CIconicComboBox*>(made["CMB_T095_Icons"]), nullptr);
  EXPECT_EQ(dynamic_cast<CIconicComboBox*>(made["CMB_T095_Shade"]), nullptr);
  EXPECT_NE(dynamic_cast<CComboBox*>(made["CMB_T095_Shade"]), nullptr);
  EXPECT_NE(dynamic_cast<CCheckBox*>(made["CHK_T095_Flag"]), nullptr);
  EXPECT_NE(dynamic_cast<CListBox*>(made["LST_T095_Shade"]), nullptr);
  EXPECT_NE(dynamic_cast<CRadioButtons_withGroupBox*>(made["RBN_T095_Level"]), nullptr);
  EXPECT_NE(dynamic_cast<CSliderCtrl*>(made["SLD_T095_Scale"]), nullptr);
  EXPECT_NE(dynamic_cast<CTimeCtrl*>(made["DTM_T095_Start"]), nullptr);
  EXPECT_EQ(made["RBN_T095_Level"]->GetStringID(), 0u);  // a group with its own frame: no suffix
  EXPECT_EQ(made["CMB_T095_Shade"]->GetStringID(), 3u);
}

// The combo box lists the options that are not hidden and shows the
// selection at its list position; a choice made at a list position writes
// the option there.
TEST_F(SelectionControlsTest, AComboBoxListsTheVisibleOptionsAndSelectsByPosition) {
  auto* combo = OpenWith<CComboBox>("CMB_T095_Shade");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(Items(951), (std::vector<std::u16string>{u"Light", u"Medium", u"Dark", u"Special shade with a very long name"}));
  ASSERT_EQ(pageData_.SetCurrentOption("Shade", "Dark"), S_OK);
  UseStates(combo, {{"Light", kOptionStateHidden}, {"Medium", kOptionStateDimmed}});
  EXPECT_EQ(Items(951), (std::vector<std::u16string>{u"Medium", u"Dark", u"Special shade with a very long name"}));
  EXPECT_EQ(CurSel(951), 1);  // Dark is the second listed
  sys_->uiScript().ClearTrace();
  ASSERT_TRUE(user::Select(Item(951), 0));  // the dimmed option may be chosen
  EXPECT_EQ(Current("Shade"), "Medium");
  EXPECT_EQ(CurSel(951), 0);
  EXPECT_EQ(Refreshes(), 1u);
  // Everything hidden: an empty list, nothing selected, nothing to apply.
  UseStates(combo, {{"Light", 7}, {"Medium", 7}, {"Dark", 7}, {"Special", 7}});
  EXPECT_TRUE(Items(951).empty());
  EXPECT_EQ(CurSel(951), CB_ERR);
  CMsgInfo message(WM_COMMAND, MAKEWPARAM(951, CBN_SELENDOK), reinterpret_cast<LPARAM>(Item(951)),
                   page_->GetWindow());
  EXPECT_EQ(combo->OnSelEndOk(message), 0);
  EXPECT_EQ(Current("Shade"), "Medium");
}

// An option's action runs when it is chosen, and again when the current
// option is chosen anew.
TEST_F(SelectionControlsTest, ReselectingTheCurrentOptionRunsItsActionAgain) {
  ASSERT_NE(OpenWith<CComboBox>("CMB_T095_Shade"), nullptr);
  for (int i = 0; i < 2; ++i) sys_->uiScript().QueueAnswer(ModalScript::Dialog(201).PressCancel());
  ASSERT_TRUE(user::Select(Item(951), 3));
  EXPECT_EQ(Current("Shade"), "Special");
  ASSERT_TRUE(user::Select(Item(951), 3));
  EXPECT_EQ(sys_->uiScript().Modals().size(), 2u);
  // Another option without an action opens nothing.
  ASSERT_TRUE(user::Select(Item(951), 0));
  EXPECT_EQ(sys_->uiScript().Modals().size(), 2u);
  EXPECT_EQ(sys_->uiScript().PendingAnswers(), 0u);
}

// Owner drawing: dimmed options in grey, the information icon for states 2
// and 3, the warning icon for state 4, the text after the icon's place;
// rows and the field get the text height, and ten rows show.
TEST_F(SelectionControlsTest, AnOwnerDrawnComboBoxMarksTheOptionStates) {
  auto* combo = OpenWith<CComboBox>("CMB_T095_Shade");
  ASSERT_NE(combo, nullptr);
  HDC dc = GetDC(Item(951));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  ReleaseDC(Item(951), dc);
  const LRESULT height = MulDiv(metrics.tmHeight - 2, 96, 96);
  EXPECT_EQ(SendMessageW(Item(951), CB_GETITEMHEIGHT, 0, 0), height);
  EXPECT_EQ(SendMessageW(Item(951), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), height);
  EXPECT_EQ(SendMessageW(Item(951), CB_GETMINVISIBLE, 0, 0), 10);

  UseStates(combo, {{"Light", kOptionStateChange}, {"Medium", kOptionStateNotAllowed}, {"Dark", kOptionStateDimmed},
                    {"Special", kOptionStateSelection}});
  compat::DisplayDevice& display = sys_->display();
  struct Case {
    int row;
    WORD icon;  // 0: none
    bool grey;
  };
  const Case cases[] = {{0, 32516, false}, {1, 32515, false}, {2, 0, true}, {3, 32516, false}};
  for (const Case& c : cases) {
    display.ClearDrawn();
    EXPECT_EQ(DrawRow(951, c.row), 1) << c.row;
    const auto icons = display.IconsDrawn();
    if (c.icon == 0) {
      EXPECT_TRUE(icons.empty()) << c.row;
    } else {
      ASSERT_EQ(icons.size(), 1u) << c.row;
      EXPECT_EQ(icons[0].source.id, c.icon) << c.row;
      EXPECT_EQ(icons[0].x, 1);
      EXPECT_EQ(icons[0].y, 20 * c.row);
      EXPECT_LE(icons[0].cy, height - 1);  // fitted to the row
    }
    const auto texts = display.TextsDrawn();
    ASSERT_EQ(texts.size(), 1u) << c.row;
    EXPECT_EQ(texts[0].textColor == GetSysColor(COLOR_GRAYTEXT), c.grey) << c.row;
    EXPECT_EQ(texts[0].backMode, TRANSPARENT);
    EXPECT_EQ(texts[0].rect.left, GetSystemMetrics(SM_CXSMICON) + 4);
    EXPECT_EQ(texts[0].format, static_cast<UINT>(DT_SINGLELINE | DT_VCENTER));
  }
  // Each icon is loaded once and kept.
  const size_t iconsLive = display.LiveIcons();
  DrawRow(951, 0);
  DrawRow(951, 1);
  EXPECT_EQ(display.LiveIcons(), iconsLive);
  // The selected row: highlighted; a selected dimmed row: button face.
  display.ClearDrawn();
  DrawRow(951, 0, ODA_SELECT, ODS_SELECTED);
  DrawRow(951, 2, ODA_DRAWENTIRE, ODS_SELECTED);
  const auto fills = display.FillsDrawn();
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].color, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(fills[1].color, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(display.TextsDrawn()[0].textColor, GetSysColor(COLOR_HIGHLIGHTTEXT));
  // No drawing for a focus change or an empty box.
  EXPECT_EQ(DrawRow(951, 0, ODA_FOCUS), 0);
  EXPECT_EQ(DrawRow(951, -1), 0);
}

// The dropped list is widened to its widest text only with the extension
// on; the tooltip then shows the current option, otherwise the title.
TEST_F(SelectionControlsTest, TheDroppedWidthAndTheTipFollowTheTwoSwitches) {
  auto* narrow = OpenWith<CComboBox>("CMB_T095_Narrow");
  ASSERT_NE(narrow, nullptr);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(Item(956), &info));
  const int field = info.rcItem.right - info.rcItem.left;
  HDC dc = GetDC(Item(956));
  RECT measured{};
  const auto font = reinterpret_cast<HFONT>(SendMessageW(page_->GetWindow(), WM_GETFONT, 0, 0));
  SelectObject(dc, font);
  DrawTextW(dc, u"Special shade with a very long name", -1, &measured, DT_CALCRECT);
  ReleaseDC(Item(956), dc);
  ASSERT_LT(field, measured.right);
  EXPECT_TRUE(narrow->IsExtended());
  EXPECT_EQ(narrow->GetDroppedWidth(), measured.right + GetSystemMetrics(SM_CXVSCROLL) + 4);
  // The user drops the list: it gets that width; its window counts as the
  // combo box's.
  user::Select(Item(956), 1);
  EXPECT_EQ(SendMessageW(Item(956), CB_GETDROPPEDWIDTH, 0, 0), narrow->GetDroppedWidth());
  EXPECT_TRUE(narrow->IsControlWindow(info.hwndList));
  EXPECT_EQ(user::Hover(Item(956)), (std::vector<std::u16string>{u"Medium"}));
  ClosePage(page_);

  // Extension off: the box's width, and the title as the tip.
  ASSERT_EQ(pageData_.SetCurrentOption("pfsst_UseComboBoxExtension", "Off"), S_OK);
  auto* plain = OpenWith<CComboBox>("CMB_T095_Shade");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->IsExtended());
  EXPECT_EQ(plain->GetDroppedWidth(), 0);
  EXPECT_EQ(user::Hover(Item(951)), (std::vector<std::u16string>{u"Shade:"}));
  EXPECT_TRUE(plain->IsToolTipEnabled());
  // Neither switch on: no tooltip at all.
  ASSERT_EQ(pageData_.SetCurrentOption("pfsst_UseToolTip", "Off"), S_OK);
  EXPECT_FALSE(plain->IsToolTipEnabled());
}

// The iconic combo box draws each option's picture and places icon and
// text for the display's resolution.
TEST_F(SelectionControlsTest, AnIconicComboBoxDrawsThePicturesAtTheDisplaysResolution) {
  struct Case {
    int dpi;
    int itemHeight, textLeft, stateDown, pictureRight, pictureDown;
  };
  for (const Case& c : {Case{96, 26, 47, 6, 16, 1}, Case{144, 39, 70, 9, 24, 1}}) {
    sys_->display().setDpi(c.dpi, c.dpi);
    auto* iconic = OpenWith<CIconicComboBox>("CMB_T095_Icons");
    ASSERT_NE(iconic, nullptr);
    EXPECT_EQ(SendMessageW(Item(953), CB_GETITEMHEIGHT, 0, 0), c.itemHeight) << c.dpi;
    UseStates(iconic, {{"Light", kOptionStateNotAllowed}});
    compat::DisplayDevice& display = sys_->display();
    const size_t live = display.LiveIcons();
    display.ClearDrawn();
    EXPECT_EQ(DrawRow(953, 0), 1);
    auto icons = display.IconsDrawn();
    ASSERT_EQ(icons.size(), 2u) << c.dpi;
    EXPECT_EQ(icons[0].source.id, 32515);  // the state icon first, moved down
    EXPECT_EQ(icons[0].x, 1);
    EXPECT_EQ(icons[0].y, c.stateDown);
    EXPECT_EQ(icons[1].source.id, 7101);  // then the option's picture
    EXPECT_NE(icons[1].source.module, nullptr);
    EXPECT_EQ(icons[1].x, c.pictureRight);
    EXPECT_EQ(icons[1].y, c.pictureDown);
    ASSERT_EQ(display.TextsDrawn().size(), 1u);
    EXPECT_EQ(display.TextsDrawn()[0].rect.left, c.textLeft) << c.dpi;
    EXPECT_EQ(display.LiveIcons(), live + 1);  // the picture is destroyed, the warning kept
    // An option without a picture draws its text alone.
    display.ClearDrawn();
    DrawRow(953, 2);
    EXPECT_TRUE(display.IconsDrawn().empty());
    EXPECT_EQ(display.TextsDrawn().size(), 1u);
    ClosePage(page_);
  }
}

// A check box maps its check to the on and off options on every command.
TEST_F(SelectionControlsTest, ACheckBoxMapsItsCheckToTheOnAndOffOptions) {
  ASSERT_NO_FATAL_FAILURE(OpenControls());
  EXPECT_EQ(IsDlgButtonChecked(page_->GetWindow(), 954), BST_UNCHECKED);
  EXPECT_EQ(Text(Item(954)), u"Flag");
  ASSERT_TRUE(user::Check(Item(954), true));
  EXPECT_EQ(Current("Flag"), "True");
  ASSERT_EQ(pageData_.SetCurrentOption("Flag", "False"), S_OK);
  PostMessageW(page_->GetWindow(), kMsgRefresh, 0, 0);
  compat::testing::PumpMessages();
  EXPECT_EQ(IsDlgButtonChecked(page_->GetWindow(), 954), BST_UNCHECKED);
  // Whatever the notification, the check decides.
  CheckDlgButton(page_->GetWindow(), 954, BST_CHECKED);
  SendMessageW(page_->GetWindow(), WM_COMMAND, MAKEWPARAM(954, BN_SETFOCUS), reinterpret_cast<LPARAM>(Item(954)));
  EXPECT_EQ(Current("Flag"), "True");
  // Neither on nor off options: the first option either way.
  ASSERT_TRUE(user::Check(Item(957), true));
  EXPECT_EQ(Current("Neither"), "A");
  ASSERT_EQ(pageData_.SetCurrentOption("Neither", "B"), S_OK);
  PostMessageW(page_->GetWindow(), kMsgRefresh, 0, 0);
  compat::testing::PumpMessages();
  EXPECT_EQ(IsDlgButtonChecked(page_->GetWindow(), 957), BST_UNCHECKED);
  ASSERT_TRUE(user::Check(Item(957), true));
  ASSERT_TRUE(user::Check(Item(957), false));
  EXPECT_EQ(Current("Neither"), "A");
}

// A list box selects on LBN_SELCHANGE without running the option's action;
// owner-drawn, it marks state 4 alone and draws the option of each row.
TEST_F(SelectionControlsTest, AListBoxSelectsWithoutActionsAndMarksOnlyWhatIsNotAllowed) {
  auto* list = OpenWith<CListBox>("LST_T095_Shade");
  ASSERT_NE(list, nullptr);
  UseStates(list, {{"Light", kOptionStateHidden}, {"Medium", kOptionStateChange}, {"Dark", kOptionStateNotAllowed},
                   {"Special", kOptionStateDimmed}});
  EXPECT_EQ(Items(955, false), (std::vector<std::u16string>{u"Medium", u"Dark", u"Special shade with a very long name"}));
  HDC dc = GetDC(Item(955));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  ReleaseDC(Item(955), dc);
  EXPECT_EQ(SendMessageW(Item(955), LB_GETITEMHEIGHT, 0, 0), metrics.tmHeight - 3);
  compat::DisplayDevice& display = sys_->display();
  for (int row = 0; row < 3; ++row) {
    display.ClearDrawn();
    EXPECT_EQ(DrawRow(955, row), 1);
    EXPECT_EQ(display.IconsDrawn().size(), row == 1 ? 1u : 0u) << row;
    ASSERT_EQ(display.TextsDrawn().size(), 1u);
    EXPECT_EQ(display.TextsDrawn()[0].text, Items(955, false)[static_cast<size_t>(row)]);
    EXPECT_NE(display.TextsDrawn()[0].textColor, GetSysColor(COLOR_GRAYTEXT));  // state 6 not greyed
    EXPECT_EQ(display.TextsDrawn()[0].rect.left, GetSystemMetrics(SM_CXSMICON) + 1);
  }
  EXPECT_EQ(display.IconsDrawn().empty(), true);
  // Choosing the option with an action: written, no dialog.
  sys_->uiScript().ClearTrace();
  ASSERT_TRUE(user::SelectItem(Item(955), 2));
  EXPECT_EQ(Current("Shade"), "Special");
  EXPECT_TRUE(sys_->uiScript().Modals().empty());
  EXPECT_EQ(Refreshes(), 1u);
  EXPECT_EQ(CurSel(955, false), 2);
}

// The list-view base answers its notifications and never reports the
// option list as changed.
TEST_F(SelectionControlsTest, TheListViewBaseNeverReportsItsOptions) {
  auto* view = OpenWith<CListView>("LST_T095_Shade");
  ASSERT_NE(view, nullptr);
  CMsgInfo message(WM_NOTIFY, 0, 0, page_->GetWindow());
  EXPECT_EQ(view->OnClick(message), 1);
  EXPECT_EQ(view->OnDoubleClick(message), 1);
  EXPECT_EQ(view->OnItemChanged(message), 1);
  view->SetDspInfo(std::make_unique<FixedStates>(&pageData_, std::map<std::string, int32_t>{{"Dark", 4}}));
  EXPECT_EQ(view->CollectChanges(), kChangedFeature);  // the new binding, not its option states
  auto* states = static_cast<FixedStates*>(view->GetDspInfo());
  states->states_["Dark"] = kOptionStateHidden;
  EXPECT_EQ(view->CollectChanges(), 0u);
  EXPECT_EQ(view->GetDspInfo()->GetOptionState(2), kOptionStateHidden);  // yet up to date
}

// Radio buttons pair with the options by index: a hidden option hides its
// button, and the buttons after it still select their own options. Each
// button takes the worse of the group's state and its option's.
TEST_F(SelectionControlsTest, RadioButtonsPairWithTheOptionsByIndex) {
  auto* group = OpenWith<CRadioButtons_withGroupBox>("RBN_T095_Level");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetButtons().size(), 4u);
  EXPECT_EQ(Text(Item(961)), u"  &First");
  EXPECT_EQ(Text(Item(964)), u"Fourth");
  EXPECT_EQ(IsDlgButtonChecked(page_->GetWindow(), 961), BST_CHECKED);
  UseStates(group, {{"Third", kOptionStateHidden}, {"Second", kOptionStateDimmed}});
  EXPECT_FALSE(IsWindowVisible(Item(963)));
  EXPECT_FALSE(IsWindowEnabled(Item(962)));
  EXPECT_TRUE(IsWindowVisible(Item(962)));
  EXPECT_TRUE(IsWindowEnabled(Item(964)));
  sys_->uiScript().ClearTrace();
  ASSERT_TRUE(user::Check(Item(964), true));
  EXPECT_EQ(Current("Level"), "Fourth");
  EXPECT_EQ(Refreshes(), 1u);
  EXPECT_EQ(IsDlgButtonChecked(page_->GetWindow(), 961), BST_UNCHECKED);
  // The group disabled: every button; without permission too.
  owner_->SetPermission(false);
  group->UpdateState();
  for (int id : {961, 962, 964}) EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
  EXPECT_FALSE(IsWindowVisible(Item(963)));

  // Tips: the option's text without access keys or leading blanks; help:
  // a button's own topic, else the group's.
  NMTTDISPINFOW tip{};
  tip.hdr.hwndFrom = nullptr;
  tip.hdr.idFrom = reinterpret_cast<UINT_PTR>(Item(961));
  tip.hdr.code = TTN_GETDISPINFOW;
  CMsgInfo tipMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip), page_->GetWindow());
  EXPECT_EQ(group->OnGetToolTipText(tipMessage), 0);
  ASSERT_NE(tip.lpszText, nullptr);
  EXPECT_EQ(std::u16string(tip.lpszText), u"First");
  HELPINFO help{};
  help.cbSize = sizeof help;
  help.hItemHandle = Item(961);
  CMsgInfo first(WM_HELP, 0, reinterpret_cast<LPARAM>(&help), page_->GetWindow());
  EXPECT_EQ(group->GetHelpTopic(first), "first.htm");
  help.hItemHandle = Item(962);
  CMsgInfo second(WM_HELP, 0, reinterpret_cast<LPARAM>(&help), page_->GetWindow());
  EXPECT_EQ(group->GetHelpTopic(second), "level.htm");
}

// The units group sets "Units" to its default when it is made.
TEST_F(SelectionControlsTest, TheUnitsGroupSetsTheUnitsToTheirDefault) {
  std::vector<std::string> defaults;
  ASSERT_EQ(pageData_.GetFeatureAttribute("Units", "DefaultOption", defaults), S_OK);
  ASSERT_FALSE(defaults.empty());
  const std::string other = defaults.front() == "Inches" ? "Millimeter" : "Inches";
  ASSERT_EQ(pageData_.SetCurrentOption("Units", other), S_OK);
  page_ = OpenPage("TAB_T095_Controls", false);
  page_->AddControl(std::make_unique<CRadioButtons_Units>(owner_.get(), &pageData_, page_->GetWindow(), "RBN_T095_Level"));
  // Bound to Level, not Units: the group does not care which feature it
  // shows; it sets Units.
  EXPECT_EQ(Current("Units"), defaults.front());
}

// The slider: range, page size and ticks from the feature; page steps and
// the thumb apply through the constraint engine.
TEST_F(SelectionControlsTest, TheSliderStepsByItsFrequencyThroughTheConstraintEngine) {
  ASSERT_NO_FATAL_FAILURE(OpenControls());
  const HWND scale = Item(970);
  EXPECT_EQ(SendMessageW(scale, TBM_GETRANGEMIN, 0, 0), 25);
  EXPECT_EQ(SendMessageW(scale, TBM_GETRANGEMAX, 0, 0), 400);
  EXPECT_EQ(SendMessageW(scale, TBM_GETPAGESIZE, 0, 0), 25);
  EXPECT_EQ(SendMessageW(scale, TBM_GETPOS, 0, 0), 100);
  EXPECT_EQ(SendMessageW(Item(973), TBM_GETPAGESIZE, 0, 0), 1);  // no frequency: steps of 1

  ASSERT_EQ(pageData_.SetCurrentOptionInt("Scale", 390), S_OK);
  PostMessageW(page_->GetWindow(), kMsgRefresh, 0, 0);
  compat::testing::PumpMessages();
  ASSERT_TRUE(user::PageTrackbar(scale, true));
  EXPECT_EQ(CurrentInt("Scale"), 400);
  EXPECT_EQ(SendMessageW(scale, TBM_GETPOS, 0, 0), 400);
  ASSERT_TRUE(user::PageTrackbar(scale, false));
  EXPECT_EQ(CurrentInt("Scale"), 375);

  // A rule on the slider's feature fires on a page step and on the thumb.
  struct Case {
    const char* what;
    std::function<bool()> act;
  };
  const Case cases[] = {
      {"page down", [&] { return user::PageTrackbar(scale, true); }},
      {"thumb", [&] { return user::DragThumb(scale, {400}); }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(pageData_.SetCurrentOptionInt("Scale", 340), S_OK);
    ASSERT_EQ(pageData_.SetCurrentOption("Saver", "On"), S_OK);
    PostMessageW(page_->GetWindow(), kMsgRefresh, 0, 0);
    compat::testing::PumpMessages();
    ASSERT_TRUE(c.act()) << c.what;
    EXPECT_GT(CurrentInt("Scale"), 350) << c.what;
    EXPECT_EQ(Current("Saver"), "Off") << c.what;
    EXPECT_EQ(IsDlgButtonChecked(page_->GetWindow(), 958), BST_UNCHECKED) << c.what;
  }
}

// The time control shows hour and minute of the stored number and writes
// the user's time back; the page refreshes, so another control of the
// same feature follows. The picker's spin part is the control's window.
TEST_F(SelectionControlsTest, TheTimeControlShowsAndWritesHourAndMinute) {
  ASSERT_NO_FATAL_FAILURE(OpenControls());
  EXPECT_EQ(Text(Item(971)), u" 14 : 30");  // 0x0E1E
  CTimeCtrl* time = nullptr;
  for (size_t i = 0; i < page_->GetControlCount(); ++i)
    if (page_->GetControl(i)->GetName() == "DTM_T095_Start") time = dynamic_cast<CTimeCtrl*>(page_->GetControl(i));
  ASSERT_NE(time, nullptr);
  ASSERT_NE(time->GetChildWindow(), nullptr);
  EXPECT_TRUE(time->IsControlWindow(time->GetChildWindow()));
  EXPECT_FALSE(time->IsControlWindow(nullptr));

  sys_->uiScript().ClearTrace();
  ASSERT_TRUE(user::Focus(Item(971)));
  ASSERT_TRUE(user::Type(Item(971), u"0705"));
  EXPECT_EQ(CurrentInt("Start"), 0x0705);
  EXPECT_EQ(Text(Item(971)), u" 07 : 05");
  EXPECT_EQ(Text(Item(972)), u" 07 : 05");  // the other control followed the refresh
  EXPECT_GE(Refreshes(), 1u);
}

}  // namespace
}  // namespace sheetui
