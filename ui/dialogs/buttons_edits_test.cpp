// The push buttons, edit boxes, number and spin boxes and the hot-key
// filter on a test page of their own, with the sheets' dialogs to open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/htmlhelp.h"
#include "compat/testing/gdi.h"
#include "compat/testing/html_help.h"
#include "compat/testing/menu.h"
#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/edit_box_value.h"
#include "ui/dialogs/hot_key_event.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

using compat::testing::MessageKind;
using compat::testing::ModalScript;
using testing::TestPage;
namespace user = compat::testing::user;

constexpr char kEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: EditRes
    {
        *Name: "KPEDIT.DLL"
    }
}
*Feature: pfsst_FeatureSet
{
    *Option: JP
    {
        *CodePage: 932
    }
}
*Feature: IsDefultCancelBtnDown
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
*Feature: EdName
{
    *rcNameID: RESDLL.StringRes.3960
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *InputType: Text
    *MinLength: 1
    *MaxLength: 8
    *DefaultOption: "abc"
}
*Feature: EdFree
{
    *rcNameID: RESDLL.StringRes.3960
    *OEMDataType: TEMPORARY
    *DataType: STR(4)
    *InputType: Text
    *MaxLength: 4
    *DefaultOption: "x"
}
*Feature: EdSbcs
{
    *rcNameID: RESDLL.StringRes.3960
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *InputType: Text
    *MinLength: 1
    *MaxLength: 8
    *MinMaxSb: 0x41,0x5A
    *DefaultOption: "ABC"
}
*Feature: EdMbcs
{
    *rcNameID: RESDLL.StringRes.3960
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *InputType: Text
    *MinLength: 1
    *MaxLength: 6
    *MinMaxSb: 0x20,0x7E
    *MinMaxDb: 0x82,0x9F,0x82,0xF1
    *DefaultOption: "abc"
}
*Feature: EdCount
{
    *rcNameID: RESDLL.StringRes.3961
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 0
    *MaxValue: 99
    *DefaultOption: 10
}
*Feature: EdSigned
{
    *rcNameID: RESDLL.StringRes.3961
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: -5
    *MaxValue: 5
    *DefaultOption: 0
}
*Feature: EdCopies
{
    *rcNameID: RESDLL.StringRes.3962
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 1
    *MaxValue: 1500
    *DefaultOption: 1
}
*Feature: Cancel
{
    *OEMDataType: TEMPORARY
}
*Feature: OK
{
    *OEMDataType: TEMPORARY
}
*Feature: Help
{
    *OEMDataType: TEMPORARY
}
*Feature: BtnPlain
{
    *rcNameID: RESDLL.StringRes.3963
    *OEMDataType: TEMPORARY
    *Action: Nothing
}
*Feature: BtnDialog
{
    *rcNameID: RESDLL.StringRes.3963
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D004_MoreSettings
    }
}
*Feature: OpenVersions
{
    *rcNameID: RESDLL.StringRes.3963
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D004_MoreSettings
    }
}
*Feature: BtnMenu
{
    *rcNameID: RESDLL.StringRes.3963
    *OEMDataType: TEMPORARY
    *Action: OpenMenu
    {
        *Target: MN_T097_Menu
    }
}
*Feature: MnPick
{
    *rcNameID: RESDLL.StringRes.3964
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: One
    *Option: One
    {
        *rcNameID: RESDLL.StringRes.3965
    }
    *Option: Two
    {
        *rcNameID: RESDLL.StringRes.3966
    }
}
*Menu: MN_T097_Menu
{
    *MenuItem: MI_T097_Pick
    {
        *Feature: MnPick
    }
}
*Feature: BtnDefaultAll
{
    *OEMDataType: TEMPORARY
    *Action: DefaultAll
}
*Feature: BtnDefault
{
    *OEMDataType: TEMPORARY
    *Action: Default
}
*Feature: BtnNoAction
{
    *OEMDataType: TEMPORARY
}
*Tab: TAB_T097_Edits
{
    *Resource: RESDLL.EditRes.980
    *rcNameID: RESDLL.StringRes.3950
    *HelpTopic: "edits.htm"
    *EditBox: EDT_T097_Name
    {
        *Resource: RESDLL.EditRes.981
        *Feature: EdName
    }
    *EditBox: EDT_T097_Count
    {
        *Resource: RESDLL.EditRes.984
        *Title: RESDLL.EditRes.994
        *Feature: EdCount
        *RelatedCtrlID: BTN_T097_Plain
    }
    *SpinEditBox: SPN_T097_Copies
    {
        *Resource: RESDLL.EditRes.985
        *SubResource: RESDLL.EditRes.986
        *Feature: EdCopies
    }
    *PushButton: BTN_T097_Cancel
    {
        *Resource: RESDLL.EditRes.2
        *Feature: Cancel
    }
    *PushButton: BTN_T097_Plain
    {
        *Resource: RESDLL.EditRes.990
        *Feature: BtnPlain
    }
    *PushButton: BTN_T097_Help
    {
        *Resource: RESDLL.EditRes.991
        *Feature: Help
    }
    *PushButton: BTN_T097_Dialog
    {
        *Resource: RESDLL.EditRes.992
        *Feature: BtnDialog
    }
    *PushButton: BTN_T097_Sheet
    {
        *Resource: RESDLL.EditRes.993
        *Feature: OpenSheet
    }
    *PushButton: BTN_T097_DefaultAll
    {
        *Resource: RESDLL.EditRes.995
        *Feature: BtnDefaultAll
    }
    *PushButton: BTN_T097_Default
    {
        *Resource: RESDLL.EditRes.996
        *Feature: BtnDefault
    }
}
*% Items the tests make their controls for by hand.
*Tab: TAB_T098_Probes
{
    *Resource: RESDLL.EditRes.980
    *rcNameID: RESDLL.StringRes.3950
    *EditBox: EDT_T098_Sbcs
    {
        *Resource: RESDLL.EditRes.982
        *Feature: EdSbcs
    }
    *EditBox: EDT_T098_Mbcs
    {
        *Resource: RESDLL.EditRes.983
        *Feature: EdMbcs
    }
    *EditBox: EDT_T098_Free
    {
        *Resource: RESDLL.EditRes.987
        *Feature: EdFree
    }
    *EditBox: EDT_T098_Signed
    {
        *Resource: RESDLL.EditRes.987
        *Feature: EdSigned
    }
    *EditBox: EDT_T098_Summary
    {
        *Resource: RESDLL.EditRes.988
        *Feature: EdFree
    }
    *PushButton: BTN_T098_Menu
    {
        *Resource: RESDLL.EditRes.996
        *Feature: BtnMenu
    }
    *PushButton: BTN_T098_Versions
    {
        *Resource: RESDLL.EditRes.997
        *Feature: OpenVersions
    }
    *PushButton: BTN_T098_OK
    {
        *Resource: RESDLL.EditRes.998
        *Feature: OK
    }
    *PushButton: BTN_T098_NoAction
    {
        *Resource: RESDLL.EditRes.999
        *Feature: BtnNoAction
    }
    *PushButton: BTN_T098_Dialog
    {
        *Resource: RESDLL.EditRes.992
        *Feature: BtnDialog
    }
    *PushButton: BTN_T098_Plain
    {
        *Resource: RESDLL.EditRes.990
        *Feature: BtnPlain
    }
}
)kp";

constexpr char kStrings[] = R"kp(
STRINGTABLE
  3 ":"
  4 "..."
  3950 "Edits"
  3960 "Name"
  3961 "&Count %s (per sheet)"
  3962 "Copies"
  3963 "&More"
  3964 "Pick"
  3965 "One"
  3966 "Two"
  4016 "Name too long"
  4017 "%1 takes %2 to %3 bytes"
  4024 "Invalid characters"
  4025 "%1 takes %2 to %3 characters"
  4030 "Out of range"
  4031 "%1: enter a value in [%2～%3]"
END
)kp";

constexpr char kModule[] = R"kp(KPRESOURCE 1
RESOURCE DIALOG 980 LINES END_DIALOG
DIALOG 0 0 300 200
STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE
FONT 9 "Segoe UI"
CONTROL 994 Static "count" 10 10 40 8
CONTROL 981 Edit "" 60 10 80 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 982 Edit "" 60 25 80 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 983 Edit "" 60 40 80 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 984 Edit "" 60 55 80 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 985 Edit "" 60 70 80 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 986 msctls_updown32 "" 140 70 10 12
CONTROL 987 Edit "" 60 85 80 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 988 Edit "" 60 100 120 24 STYLE ES_MULTILINE | ES_READONLY | WS_TABSTOP
CONTROL 990 Button "plain" 200 10 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 991 Button "help" 200 25 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 992 Button "dialog" 200 40 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 993 Button "sheet" 200 55 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 995 Button "all" 200 70 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 996 Button "menu" 200 85 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 997 Button "versions" 200 100 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 998 Button "ok" 200 115 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 999 Button "none" 200 130 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 2 Button "Cancel" 200 170 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
END_DIALOG
)kp";

// A button that records the menus it asks the factory for.
class MenuButton : public CButton {
 public:
  MenuButton(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
             std::vector<std::string>* asked)
      : CButton(owner, dataMgr, dialog, name, "TAB_T098_Probes"), asked_(asked) {}

 protected:
  std::unique_ptr<CMenuEntry> CreateMenu(const std::string& name) override {
    asked_->push_back(name);
    return CButton::CreateMenu(name);
  }
  std::vector<std::string>* asked_;
};

// A summary box whose menu the test names.
class TestSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;
  std::string GetMenuName() override { return menuName; }
  std::string menuName = "MN_T097_Menu";
};

// Where the last menu shown was, and its items.
struct ShownMenu {
  int x = 0;
  int y = 0;
  std::string items;
};
ShownMenu LastShownMenu() {
  const std::vector<compat::TrackedMenu> tracked = compat::System::Current().menus().Tracked();
  if (tracked.empty()) return {};
  return {tracked.back().x, tracked.back().y, compat::DescribeMenu(tracked.back().items)};
}

class ButtonsEditsTest : public testing::SheetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadSheets(kEntries));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPEDIT.DLL"), kModule);
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTEST.DLL"), std::string(testing::kPageFixtureModule) + kStrings);
  }
  void TearDown() override {
    ClosePage(page_);
    testing::SheetTest::TearDown();
  }
  void OpenEdits() {
    page_ = OpenPage("TAB_T097_Edits");
    ASSERT_NE(page_->GetWindow(), nullptr);
    for (size_t i = 0; i < page_->GetControlCount(); ++i) page_->GetControl(i)->InitDisplay(nullptr);
  }
  void OpenProbes() {
    page_ = OpenPage("TAB_T098_Probes", false);
    ASSERT_NE(page_->GetWindow(), nullptr);
  }
  // Adds `control` to the probes page and shows it; null when the page
  // refused it.
  template <class T>
  T* Add(std::unique_ptr<T> control) {
    const size_t before = page_->GetControlCount();
    page_->AddControl(std::move(control));
    if (page_->GetControlCount() != before + 1) return nullptr;
    auto* added = static_cast<T*>(page_->GetControl(before));
    added->InitDisplay(nullptr);
    return added;
  }
  template <class T>
  T* AddNamed(const std::string& name) {
    return Add(std::make_unique<T>(owner_.get(), &pageData_, page_->GetWindow(), name));
  }
  CCtrlBase* Named(const std::string& name) {
    for (size_t i = 0; i < page_->GetControlCount(); ++i)
      if (page_->GetControl(i)->GetName() == name) return page_->GetControl(i);
    return nullptr;
  }
  HWND Item(int id) { return GetDlgItem(page_->GetWindow(), id); }
  std::u16string Text(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
  }
  std::string Current(const char* feature) {
    std::string option;
    EXPECT_EQ(pageData_.GetCurrentOption(feature, option), S_OK) << feature;
    return option;
  }
  std::u16string CurrentW(const char* feature) {
    std::u16string option;
    EXPECT_EQ(pageData_.GetCurrentOptionW(feature, option), S_OK) << feature;
    return option;
  }
  int32_t CurrentInt(const char* feature) {
    int32_t value = -1;
    EXPECT_EQ(pageData_.GetCurrentOptionInt(feature, value), S_OK) << feature;
    return value;
  }
  void SetOption(const char* feature, const char* option) {
    ASSERT_EQ(pageData_.SetCurrentOption(feature, option), S_OK) << feature;
  }
  // Replaces the window's text as a user does: select all, type.
  void Retype(HWND edit, const std::u16string& text) {
    ASSERT_TRUE(user::Focus(edit));
    SendMessageW(edit, EM_SETSEL, 0, -1);
    ASSERT_TRUE(user::Type(edit, text.empty() ? std::u16string_view(u"\b") : std::u16string_view(text)));
  }
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }
  size_t Refreshes() { return sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page_->GetWindow()); }
  // Runs what was posted to the page and its windows.
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  std::unique_ptr<TestPage> page_;
};

// The factory makes the edit box of the feature's input type, the spin box
// and the push buttons, each subclassed once shown.
TEST_F(ButtonsEditsTest, TheFactoryMakesEditsSpinBoxesAndButtons) {
  ASSERT_NO_FATAL_FAILURE(OpenEdits());
  auto* name = Named("EDT_T097_Name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(dynamic_cast<CEditBox_Value*>(name), nullptr);
  ASSERT_NE(dynamic_cast<CEditBox*>(name), nullptr);
  EXPECT_TRUE(static_cast<CEditBox*>(name)->IsSubclassed());
  EXPECT_NE(dynamic_cast<CEditBox_Value*>(Named("EDT_T097_Count")), nullptr);
  auto* spin = dynamic_cast<CSpinEditBox*>(Named("SPN_T097_Copies"));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->GetBuddyID(), 986u);
  auto* cancel = dynamic_cast<CButton*>(Named("BTN_T097_Cancel"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->GetPageName(), "TAB_T097_Edits");
  EXPECT_TRUE(cancel->IsSubclassed());
  EXPECT_EQ(name->GetStringID(), 3u);
  EXPECT_EQ(cancel->GetStringID(), 0u);
}

// Edit lengths: the limits of the feature, both ends included; a rejected
// text is undone and never reaches the model.
TEST_F(ButtonsEditsTest, ATextOutsideItsLengthsIsUndoneOnLeaving) {
  ASSERT_NO_FATAL_FAILURE(OpenEdits());
  HWND edit = Item(981);
  EXPECT_EQ(Text(edit), u"abc");
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 8);
  struct Case {
    std::u16string typed;
    bool accepted;
  } cases[] = {{u"12345678", true}, {u"", false}, {u"x", true}};
  std::u16string kept = u"abc";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    ASSERT_NO_FATAL_FAILURE(Retype(edit, c.typed));
    ASSERT_TRUE(user::Focus(Item(984)));
    if (c.accepted) kept = c.typed;
    EXPECT_EQ(CurrentW("EdName"), kept);
    EXPECT_EQ(Text(edit), kept);
    EXPECT_EQ(Current("IsDeltaPosActive"), c.accepted ? Current("IsDeltaPosActive") : "False");
  }
  // Longer input is refused by the window itself.
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u"123456789"));
  EXPECT_EQ(Text(edit), u"12345678");
}

// Focus moving to the item of "*RelatedCtrlID:" skips the check and posts
// a refresh; leaving the page skips it too.
TEST_F(ButtonsEditsTest, TheRelatedItemAndLeavingThePageSkipTheCheck) {
  ASSERT_NO_FATAL_FAILURE(OpenEdits());
  HWND edit = Item(984);
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u""));
  sys_->uiScript().ClearTrace();
  ASSERT_TRUE(user::Focus(Item(990)));
  EXPECT_TRUE(Boxes().empty());  // not checked; the refresh shows the stored value
  EXPECT_EQ(Text(edit), u"10");
  EXPECT_EQ(CurrentInt("EdCount"), 10);
  EXPECT_EQ(Refreshes(), 1u);

  auto* box = static_cast<CEditBox_Value*>(Named("EDT_T097_Count"));
  box->OnLeave(nullptr);
  EXPECT_EQ(Text(edit), u"10");  // the stored value shown again
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u""));
  ASSERT_TRUE(user::Focus(Item(981)));
  EXPECT_EQ(Text(edit), u"");
  EXPECT_TRUE(Boxes().empty());
  CMsgInfo killFocus(WM_COMMAND, MAKEWPARAM(984, EN_KILLFOCUS), 0, page_->GetWindow());
  EXPECT_FALSE(box->ShouldCheck(&killFocus));
  EXPECT_FALSE(box->ShouldCheck(nullptr));
  CMsgInfo other(WM_COMMAND, MAKEWPARAM(984, EN_UPDATE), 0, page_->GetWindow());
  EXPECT_TRUE(box->ShouldCheck(&other));
  // Shown again, the box checks.
  box->InitDisplay(nullptr);
  EXPECT_TRUE(box->ShouldCheck(&killFocus));
}

// The deferred check across button, edit box and page: pressing Cancel
// with the mouse skips the edit's check and hands the button its ID; a
// release inside posts nothing; a release outside posts the kill-focus
// again once, and the check runs. Tabbing to Cancel checks at once.
TEST_F(ButtonsEditsTest, PressingCancelDefersTheCheckUntilTheClickIsAbandoned) {
  ASSERT_NO_FATAL_FAILURE(OpenEdits());
  HWND edit = Item(984);
  HWND cancel = Item(2);
  auto* button = static_cast<CButton*>(Named("BTN_T097_Cancel"));
  auto posted = [&] { return sys_->uiScript().CountTraced(MessageKind::Posted, WM_COMMAND, page_->GetWindow()); };

  // Pressed and released inside: the check waits, nothing is posted.
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u""));
  ASSERT_TRUE(user::MouseDown(cancel, POINT{5, 5}));
  EXPECT_EQ(Current("IsDefultCancelBtnDown"), "True");
  EXPECT_EQ(GetFocus(), cancel);
  Pump();
  EXPECT_EQ(button->GetPendingEditID(), 984u);
  EXPECT_EQ(Text(edit), u"");
  EXPECT_TRUE(Boxes().empty());
  sys_->uiScript().ClearTrace();
  ASSERT_TRUE(user::MouseUp(cancel, POINT{5, 5}));
  EXPECT_EQ(Current("IsDefultCancelBtnDown"), "False");
  EXPECT_EQ(posted(), 0u);

  // Pressed again from the edit and released outside: the check runs once.
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u""));
  ASSERT_TRUE(user::MouseDown(cancel, POINT{5, 5}));
  Pump();
  sys_->uiScript().ClearTrace();
  sys_->messageBoxes().QueueReply(IDOK);
  ASSERT_TRUE(user::MouseUp(cancel, POINT{-3, 400}));
  EXPECT_EQ(posted(), 1u);
  EXPECT_EQ(button->GetPendingEditID(), 0u);
  Pump();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Text(edit), u"10");  // the stored value is back
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(CurrentInt("EdCount"), 10);
  ASSERT_TRUE(user::MouseUp(cancel, POINT{-3, 400}));
  EXPECT_EQ(posted(), 1u);

  // Tabbing to Cancel, the mouse up: checked at once.
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u""));
  sys_->messageBoxes().QueueReply(IDOK);
  ASSERT_TRUE(user::Focus(cancel));
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Text(edit), u"10");
}

// Button actions by "*Action:": a dialog, a property sheet at the page the
// action names, defaults of everything; an unknown action only focuses.
// Each posts one refresh.
TEST_F(ButtonsEditsTest, AButtonRunsItsAction) {
  ASSERT_NO_FATAL_FAILURE(OpenEdits());
  // The dialog: cancelled, its change is undone.
  SetOption("JobOwnerName_User", "");
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(201).PressCancel());
  sys_->uiScript().ClearTrace();
  ASSERT_TRUE(user::Click(Item(992)));
  ASSERT_EQ(sys_->uiScript().Modals().size(), 1u);
  EXPECT_EQ(sys_->uiScript().Modals()[0].kind, "dialog");
  EXPECT_EQ(GetFocus(), Item(992));
  EXPECT_EQ(Refreshes(), 1u);

  // The sheet: three values start it on their page.
  HWND shown = nullptr;
  sys_->uiScript().QueueAnswer(ModalScript::Sheet().Do("look", [&](HWND page) { shown = page; }).PressCancel());
  ASSERT_TRUE(user::Click(Item(993)));
  ASSERT_EQ(sys_->uiScript().Modals().size(), 2u);
  EXPECT_EQ(sys_->uiScript().Modals()[1].kind, "sheet");
  EXPECT_NE(shown, nullptr);
  EXPECT_EQ(sys_->uiScript().PendingAnswers(), 0u);

  // Defaults of everything, and of the page's features.
  SetOption("EdCount", "42");
  ASSERT_TRUE(user::Click(Item(995)));
  EXPECT_EQ(CurrentInt("EdCount"), 10);
  SetOption("EdCount", "42");
  SetOption("EdCopies", "7");
  ASSERT_TRUE(user::Click(Item(996)));
  EXPECT_EQ(CurrentInt("EdCount"), 10);
  EXPECT_EQ(CurrentInt("EdCopies"), 1);
  EXPECT_EQ(GetFocus(), Item(996));

  // An action of no known kind focuses the button only.
  sys_->uiScript().ClearTrace();
  ASSERT_TRUE(user::Click(Item(990)));
  EXPECT_EQ(GetFocus(), Item(990));
  EXPECT_EQ(Refreshes(), 1u);
  EXPECT_EQ(sys_->uiScript().Modals().size(), 2u);
}

// "OpenMenu" opens the factory's menu below the button and carries out the
// choice; a name that is no menu opens nothing.
TEST_F(ButtonsEditsTest, AMenuButtonOpensItsMenuBelowIt) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  std::vector<std::string> asked;
  auto* button =
      Add(std::make_unique<MenuButton>(owner_.get(), &pageData_, page_->GetWindow(), "BTN_T098_Menu", &asked));
  ASSERT_NE(button, nullptr);
  sys_->uiScript().QueueAnswer(compat::testing::ChooseMenuPath(u"Two"));
  ASSERT_TRUE(user::Click(Item(996)));
  EXPECT_EQ(asked, std::vector<std::string>{"MN_T097_Menu"});
  RECT rect{};
  GetWindowRect(Item(996), &rect);
  const ShownMenu shown = LastShownMenu();
  EXPECT_EQ(shown.x, rect.left);
  EXPECT_EQ(shown.y, rect.bottom);
  EXPECT_EQ(shown.items.substr(0, 6), "2 \"One");
  EXPECT_NE(shown.items.find("checked\n3 \"Two\"\n"), std::string::npos) << shown.items;
  std::string option;
  EXPECT_EQ(pageData_.GetCurrentOption("MnPick", option), S_OK);
  EXPECT_EQ(option, "Two");
  const size_t menus = sys_->menus().Tracked().size();
  button->OpenMenu("MN_None");
  EXPECT_EQ(sys_->menus().Tracked().size(), menus);
  EXPECT_EQ(sys_->menus().LiveMenus(), 0u);

  auto* summary = Add(std::make_unique<CButtonSummary>(owner_.get(), &pageData_, page_->GetWindow(), "BTN_T098_Plain",
                                                       "TAB_T098_Probes", "EDT_T098_Summary"));
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->GetAnchorName(), "EDT_T098_Summary");

  // A summary button opens its menu below its anchor.
  ClosePage(page_);
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  ASSERT_NE(Add(std::make_unique<CButtonSummary>(owner_.get(), &pageData_, page_->GetWindow(), "BTN_T098_Menu",
                                                 "TAB_T098_Probes", "EDT_T098_Summary")),
            nullptr);
  sys_->uiScript().QueueAnswer(compat::testing::ChooseMenuPath(u"One"));
  ASSERT_TRUE(user::Click(Item(996)));
  GetWindowRect(Item(988), &rect);
  EXPECT_EQ(LastShownMenu().x, rect.left);
  EXPECT_EQ(LastShownMenu().y, rect.bottom);
  EXPECT_EQ(pageData_.GetCurrentOption("MnPick", option), S_OK);
  EXPECT_EQ(option, "One");
}

// The caption is the title: action buttons get string 4 after it, except
// "OpenVersions"; a DOT button always.
TEST_F(ButtonsEditsTest, ActionButtonsShowTheSuffix) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto make = [&](const char* name) {
    return Add(std::make_unique<CButton>(owner_.get(), &pageData_, page_->GetWindow(), name, "TAB_T098_Probes"));
  };
  ASSERT_NE(make("BTN_T098_Dialog"), nullptr);
  ASSERT_NE(make("BTN_T098_Versions"), nullptr);
  ASSERT_NE(make("BTN_T098_Plain"), nullptr);
  EXPECT_EQ(Text(Item(992)), u"&More...");
  EXPECT_EQ(Text(Item(997)), u"&More");
  EXPECT_EQ(Text(Item(990)), u"&More");
  ClosePage(page_);
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  ASSERT_NE(Add(std::make_unique<CButton_DOT>(owner_.get(), &pageData_, page_->GetWindow(), "BTN_T098_Plain",
                                              "TAB_T098_Probes")),
            nullptr);
  EXPECT_EQ(Text(Item(990)), u"&More...");
}

// Without permission OK, Cancel, Help and action buttons stay enabled.
TEST_F(ButtonsEditsTest, WithoutPermissionOnlyOtherButtonsAreDisabled) {
  MakeOwner(Kppf::CSystemUIInfo::kDocumentSettings, false);
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  struct Case {
    const char* name;
    int id;
    bool enabled;
  } cases[] = {{"BTN_T098_OK", 998, true},      {"BTN_T098_Dialog", 992, true}, {"BTN_T098_Menu", 996, true},
               {"BTN_T098_NoAction", 999, false}, {"BTN_T098_Plain", 990, false}};
  for (const Case& c : cases) {
    ASSERT_NE(Add(std::make_unique<CButton>(owner_.get(), &pageData_, page_->GetWindow(), c.name, "TAB_T098_Probes")),
              nullptr)
        << c.name;
    EXPECT_EQ(IsWindowEnabled(Item(c.id)) != FALSE, c.enabled) << c.name;
  }
}

// The Help button shows the page's topic and reads no action.
TEST_F(ButtonsEditsTest, TheHelpButtonShowsThePagesTopic) {
  ASSERT_NO_FATAL_FAILURE(OpenEdits());
  ASSERT_TRUE(user::Click(Item(991)));
  const auto calls = sys_->htmlHelp().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, HH_DISPLAY_TOPIC);
  EXPECT_NE(calls[0].file.find(u"::edits.htm"), std::u16string::npos);
}

// The single-byte box refuses characters outside its codes with message
// 54 and puts the last accepted text back; so does the page check.
TEST_F(ButtonsEditsTest, ACharacterCheckingBoxRestoresTheLastAcceptedText) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* box = AddNamed<CEditBoxSBCS>("EDT_T098_Sbcs");
  ASSERT_NE(box, nullptr);
  HWND edit = Item(982);
  HWND away = Item(990);
  EXPECT_EQ(box->GetLastAccepted(), u"ABC");
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u"XYZ"));
  ASSERT_TRUE(user::Focus(away));
  EXPECT_EQ(CurrentW("EdSbcs"), u"XYZ");
  EXPECT_TRUE(Boxes().empty());
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u"abc"));
  sys_->messageBoxes().QueueReply(IDOK);
  ASSERT_TRUE(user::Focus(away));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"Invalid characters");
  EXPECT_EQ(Text(edit), u"XYZ");
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(CurrentW("EdSbcs"), u"XYZ");
  EXPECT_EQ(Current("IsDeltaPosActive"), "False");
  // The page check: refused with the message, the text back, false.
  ASSERT_TRUE(user::Type(edit, u"q"));
  sys_->messageBoxes().QueueReply(IDOK);
  EXPECT_FALSE(box->Validate());
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Text(edit), u"XYZ");
  EXPECT_TRUE(box->Validate());
}

// The multi-byte box cuts a text to its byte limit in the model's code
// page (932: two bytes a kana) and shows message 24 for a refused text.
TEST_F(ButtonsEditsTest, AMultiByteBoxCutsToTheByteLimitOfTheCodePage) {
  SetOption("pfsst_FeatureSet", "JP");
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* box = AddNamed<CEditBoxMBCS>("EDT_T098_Mbcs");
  ASSERT_NE(box, nullptr);
  std::u16string text = u"ab\u3042\u3044c";  // 2 + 2 + 2 + 1 bytes
  EXPECT_TRUE(box->LimitBytes(text));
  EXPECT_EQ(text, u"ab\u3042\u3044");
  text = u"a\u3042\u3044\u3046";  // 7 bytes: the last kana goes whole
  EXPECT_TRUE(box->LimitBytes(text));
  EXPECT_EQ(text, u"a\u3042\u3044");
  text = u"abc";
  EXPECT_FALSE(box->LimitBytes(text));
  HWND edit = Item(983);
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u"\u3042\u3044\u3046\u3048"));
  EXPECT_EQ(Text(edit), u"\u3042\u3044\u3046");
  ASSERT_TRUE(user::Focus(Item(990)));
  EXPECT_EQ(CurrentW("EdMbcs"), u"\u3042\u3044\u3046");
  // An empty text is below the minimum: message 24, the text back.
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u""));
  sys_->messageBoxes().QueueReply(IDOK);
  ASSERT_TRUE(user::Focus(Item(990)));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"Name too long");
  EXPECT_EQ(Text(edit), u"\u3042\u3044\u3046");
}

// Number boxes, as a table: digits with one leading minus inside the range;
// the text is put into its plain form.
TEST_F(ButtonsEditsTest, ANumberBoxAcceptsPlainDecimalsInItsRange) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* count = AddNamed<CEditBox_Value>("EDT_T098_Signed");
  ASSERT_NE(count, nullptr);
  struct Case {
    std::u16string text;
    bool valid;
    std::u16string normal;
  } cases[] = {
      {u"005", true, u"5"}, {u"-", false, u""},  {u"-0", false, u""},  {u"+5", false, u""},
      {u" 5", false, u""},  {u"", false, u""},   {u"-5", true, u"-5"}, {u"-6", false, u""},
      {u"5", true, u"5"},   {u"6", false, u""},  {u"5a", false, u""},  {u"--5", false, u""},
      {u"99999999999999999999", false, u""},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    EXPECT_EQ(!count->CheckValueText(text), c.valid) << std::string(c.text.begin(), c.text.end());
    if (c.valid) {
      EXPECT_EQ(text, c.normal);
    }
  }
}

// The value is taken on kill-focus only; a value out of range shows the
// range message with the title before its "%s" and the range, and the
// stored value comes back.
TEST_F(ButtonsEditsTest, ANumberBoxTakesItsValueOnLeavingOnly) {
  ASSERT_NO_FATAL_FAILURE(OpenEdits());
  HWND edit = Item(984);
  EXPECT_EQ(Text(edit), u"10");
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 2);
  SendMessageW(edit, EM_LIMITTEXT, 10, 0);
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u"007"));
  EXPECT_EQ(CurrentInt("EdCount"), 10);  // typing takes nothing
  ASSERT_TRUE(user::Focus(Item(981)));
  EXPECT_EQ(CurrentInt("EdCount"), 7);
  EXPECT_EQ(Text(edit), u"7");
  auto* box = static_cast<CEditBox_Value*>(Named("EDT_T097_Count"));
  EXPECT_EQ(box->RangeTitle(), u"Count");
  SendMessageW(edit, EM_LIMITTEXT, 10, 0);
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u"123"));
  sys_->messageBoxes().QueueReply(IDOK);
  ASSERT_TRUE(user::Focus(Item(981)));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"Out of range");
  EXPECT_NE(Boxes()[0].text.find(u"Count: enter a value in [0\uFF5E99]"), std::u16string::npos) << std::string(Boxes()[0].text.begin(), Boxes()[0].text.end());
  EXPECT_EQ(Text(edit), u"7");
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(CurrentInt("EdCount"), 7);
  // The page check: out of range is refused, a valid text is taken.
  SendMessageW(edit, EM_LIMITTEXT, 10, 0);
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u"100"));
  sys_->messageBoxes().QueueReply(IDOK);
  EXPECT_FALSE(box->Validate());
  EXPECT_EQ(Text(edit), u"7");
  SetWindowTextW(edit, u"42");
  EXPECT_TRUE(box->Validate());
  EXPECT_EQ(CurrentInt("EdCount"), 42);
}

// Spin boxes: the buddy's range, steps from the text's value clamped to the
// range, commas removed as they are typed.
TEST_F(ButtonsEditsTest, ASpinBoxStepsWithinItsRange) {
  SetOption("IsDeltaPosActive", "True");
  ASSERT_NO_FATAL_FAILURE(OpenEdits());
  HWND edit = Item(985);
  HWND buddy = Item(986);
  int low = 0, high = 0;
  SendMessageW(buddy, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 1500);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(user::Spin(buddy, 1));
    Pump();  // the refresh shows the new value
  }
  EXPECT_EQ(CurrentInt("EdCopies"), 3);
  EXPECT_EQ(Text(edit), u"3");
  ASSERT_TRUE(user::Spin(buddy, -5));
  Pump();
  EXPECT_EQ(CurrentInt("EdCopies"), 1);
  // The step starts from the typed value; beyond the maximum stays there.
  SetWindowTextW(edit, u"1499");
  ASSERT_TRUE(user::Spin(buddy, 3));
  EXPECT_EQ(CurrentInt("EdCopies"), 1500);
  Pump();
  sys_->uiScript().ClearTrace();
  ASSERT_TRUE(user::Spin(buddy, 1));
  EXPECT_EQ(Refreshes(), 0u);  // nothing written at the maximum
  // An invalid text steps from the stored value.
  SetWindowTextW(edit, u"-");
  ASSERT_TRUE(user::Spin(buddy, -1));
  EXPECT_EQ(CurrentInt("EdCopies"), 1499);
  Pump();
  // Commas go as they are typed; deleting the last digit is undone.
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u"1,000"));
  EXPECT_EQ(Text(edit), u"1000");
  SetWindowTextW(edit, u"5");
  SendMessageW(edit, EM_SETSEL, 1, 1);
  ASSERT_TRUE(user::Type(edit, u"\b"));
  EXPECT_EQ(Text(edit), u"5");
}

// Hot keys in an edit: F1 notes the help key and the help follows; Alt+D
// down and up; Alt+digit of a page access key keeps the focus in a field
// that cannot be left.
TEST_F(ButtonsEditsTest, HotKeysNoteHelpAndCancelAndKeepAnInvalidField) {
  ASSERT_NO_FATAL_FAILURE(OpenEdits());
  HWND edit = Item(981);
  ASSERT_TRUE(user::Focus(edit));
  ASSERT_TRUE(user::Key(edit, VK_F1));
  // The field may be left: the control's help ran, found the key and
  // focused the control.
  EXPECT_EQ(Current("IsHelpHotKeyDown"), "False");
  EXPECT_EQ(GetFocus(), edit);

  auto* box = static_cast<CEditBox*>(Named("EDT_T097_Name"));
  CMsgInfo down(WM_SYSKEYDOWN, 'D', 0, page_->GetWindow());
  EXPECT_EQ(CHotKeyEvent(down, &pageData_, box, edit, page_->GetWindow()).Process(), 1);
  EXPECT_EQ(Current("IsDefultCancelBtnDown"), "True");
  CMsgInfo up(WM_SYSKEYUP, 'D', 0, page_->GetWindow());
  EXPECT_EQ(CHotKeyEvent(up, &pageData_, box, edit, page_->GetWindow()).Process(), 1);
  EXPECT_EQ(Current("IsDefultCancelBtnDown"), "False");
  CMsgInfo other(WM_KEYDOWN, 'A', 0, page_->GetWindow());
  EXPECT_EQ(CHotKeyEvent(other, &pageData_, box, edit, page_->GetWindow()).Process(), 0);
  CMsgInfo arrow(WM_SYSKEYDOWN, VK_LEFT, 0, page_->GetWindow());
  EXPECT_EQ(CHotKeyEvent(arrow, &pageData_, box, edit, page_->GetWindow()).Process(), 0);

  // A field that cannot be left: the number box with an invalid text. Its
  // check shows the range message each time it is asked.
  HWND count = Item(984);
  auto* number = static_cast<CEditBox_Value*>(Named("EDT_T097_Count"));
  SendMessageW(count, EM_LIMITTEXT, 10, 0);
  auto invalid = [&] {
    SetWindowTextW(count, u"500");
    SetFocus(Item(990));
    sys_->messageBoxes().QueueReply(IDOK);
  };
  // "&More" and "&Count" give the page the keys M and C.
  invalid();
  CMsgInfo alt(WM_SYSKEYDOWN, 'M', 0, page_->GetWindow());
  EXPECT_EQ(CHotKeyEvent(alt, &pageData_, number, count, page_->GetWindow()).Process(), 1);
  EXPECT_EQ(GetFocus(), count);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Current("HotKeyTable").find('M'), std::string::npos) << Current("HotKeyTable");
  // A key that is no access key of the page: nothing asked, focus stays.
  SetWindowTextW(count, u"500");
  SetFocus(Item(990));
  CMsgInfo none(WM_SYSKEYDOWN, '7', 0, page_->GetWindow());
  EXPECT_EQ(CHotKeyEvent(none, &pageData_, number, count, page_->GetWindow()).Process(), 1);
  EXPECT_EQ(GetFocus(), Item(990));
  EXPECT_EQ(Boxes().size(), 1u);
  // F1 in a field that cannot be left: the key stays noted, no help.
  invalid();
  CMsgInfo f1(WM_KEYDOWN, VK_F1, 0, page_->GetWindow());
  EXPECT_EQ(CHotKeyEvent(f1, &pageData_, number, count, page_->GetWindow()).Process(), 1);
  EXPECT_EQ(Current("IsHelpHotKeyDown"), "True");
  EXPECT_TRUE(sys_->htmlHelp().Calls().empty());
  // The delete-action filter keeps Alt+D in it.
  invalid();
  EXPECT_EQ(CHotKeyEvent_DeleteAction(down, &pageData_, number, count, page_->GetWindow()).Process(), 1);
  EXPECT_EQ(GetFocus(), count);
}

// The edit window's procedure answers E_FAIL, sign-extended, without a
// procedure of its own; the window's own procedure comes back with the box
// gone.
TEST_F(ButtonsEditsTest, TheEditsWindowGetsItsProcedureBack) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  HWND edit = Item(987);
  const LONG_PTR own = GetWindowLongPtrW(edit, GWLP_WNDPROC);
  auto* box = AddNamed<CEditBox>("EDT_T098_Free");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(GetWindowLongPtrW(edit, GWLP_WNDPROC), own);
  ClosePage(page_);
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  edit = Item(987);
  {
    CEditBox unattached(owner_.get(), &pageData_, page_->GetWindow(), "EDT_T098_Free");
    CMsgInfo message(WM_CHAR, 'a', 0, page_->GetWindow());
    EXPECT_EQ(unattached.WindowProc(message), static_cast<LRESULT>(static_cast<int32_t>(0x80004005u)));
    EXPECT_LT(unattached.WindowProc(message), 0);
  }
  const LONG_PTR fresh = GetWindowLongPtrW(edit, GWLP_WNDPROC);
  {
    auto box2 = std::make_unique<CEditBox>(owner_.get(), &pageData_, page_->GetWindow(), "EDT_T098_Free");
    ASSERT_TRUE(box2->Initialize(nullptr));
    box2->InitDisplay(nullptr);
    EXPECT_TRUE(box2->IsSubclassed());
    EXPECT_NE(GetWindowLongPtrW(edit, GWLP_WNDPROC), fresh);
  }
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), fresh);
}

// Summary boxes: the focus moves on and the menu opens below the box, the
// window colours, no right click.
TEST_F(ButtonsEditsTest, ASummaryBoxOpensItsMenu) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* summary = Add(std::make_unique<TestSummary>(owner_.get(), &pageData_, page_->GetWindow(), "EDT_T098_Summary"));
  ASSERT_NE(summary, nullptr);
  HWND edit = Item(988);
  sys_->uiScript().ClearTrace();
  sys_->uiScript().QueueAnswer(compat::testing::DismissMenu());
  ASSERT_TRUE(user::Focus(edit));
  RECT rect{};
  GetWindowRect(edit, &rect);
  const ShownMenu shown = LastShownMenu();
  EXPECT_EQ(shown.x, rect.left);
  EXPECT_EQ(shown.y, rect.bottom);
  EXPECT_EQ(shown.items.substr(0, 6), "2 \"One");
  EXPECT_NE(GetFocus(), edit);
  EXPECT_EQ(Refreshes(), 1u);
  summary->menuName.clear();
  EXPECT_FALSE(summary->OpenMenu(""));
  HDC dc = GetDC(edit);
  CMsgInfo color(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit), page_->GetWindow());
  EXPECT_EQ(summary->OnCtlColorStatic(color), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
  ReleaseDC(edit, dc);
  EXPECT_EQ(SendMessageW(edit, WM_RBUTTONDOWN, 0, 0), 1);
  EXPECT_EQ(SendMessageW(edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), 0), 1);
  // Shown again (the page activated once more): the box keeps one link in
  // its window's chain of procedures.
  summary->InitDisplay(nullptr);
  summary->InitDisplay(nullptr);
  EXPECT_EQ(SendMessageW(edit, WM_RBUTTONDOWN, 0, 0), 1);
  SetWindowTextW(edit, u"two");
  EXPECT_EQ(Text(edit), u"two");
}

// A summary button shows the layout modules' icon 3045 as its image; its
// menu opens below the dialog item of its anchor, below the button itself
// when the anchor's item is not in the dialog (the page's own item here).
TEST_F(ButtonsEditsTest, ASummaryButtonShowsItsIconAndOpensItsMenuBelowTheAnchor) {
  const auto layout = sys_.Host(dir_ + u"KPSMPLAY.DLL");
  compat::testing::WriteHostFile(layout,
                                 compat::testing::ReadHostFile(layout) + "\nRESOURCE GROUP_ICON 3045 TEXT \"s\"\n");
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* summary = Add(std::make_unique<CButtonSummary>(owner_.get(), &pageData_, page_->GetWindow(), "BTN_T098_Menu",
                                                       "TAB_T098_Probes", "EDT_T098_Summary"));
  ASSERT_NE(summary, nullptr);
  const auto image = reinterpret_cast<HGDIOBJ>(SendMessageW(Item(996), BM_GETIMAGE, IMAGE_ICON, 0));
  ASSERT_NE(image, nullptr);
  const auto object = sys_->display().Get(image);
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(object->icon.id, 3045);
  EXPECT_NE(object->icon.module, nullptr);  // the layout module's, not a system icon
  EXPECT_TRUE(object->icon.shared);
  sys_->uiScript().QueueAnswer(compat::testing::DismissMenu());
  ASSERT_TRUE(user::Click(Item(996)));
  RECT rect{};
  GetWindowRect(Item(988), &rect);
  EXPECT_EQ(LastShownMenu().x, rect.left);
  EXPECT_EQ(LastShownMenu().y, rect.bottom);

  ClosePage(page_);
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  ASSERT_NE(Add(std::make_unique<CButtonSummary>(owner_.get(), &pageData_, page_->GetWindow(), "BTN_T098_Menu",
                                                 "TAB_T098_Probes", "TAB_T098_Probes")),
            nullptr);
  sys_->uiScript().QueueAnswer(compat::testing::DismissMenu());
  ASSERT_TRUE(user::Click(Item(996)));
  GetWindowRect(Item(996), &rect);
  EXPECT_EQ(LastShownMenu().x, rect.left);
  EXPECT_EQ(LastShownMenu().y, rect.bottom);
}

// The defaults of the function-number exception keep the page's external
// features; the plain defaults of the same page reset them.
TEST_F(ButtonsEditsTest, TheFunctionNumberDefaultsKeepExternalFeatures) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  CButton button(owner_.get(), &data_, page_->GetWindow(), "BTN_T098_Plain", "TAB_T092_Sheet");
  ASSERT_NO_FATAL_FAILURE(Set({{"PDLKind", "PCL"}, {"DefColor", "Color"}, {"DefExternal", "High"}}));
  button.OnDefaultFuncID1646();
  EXPECT_EQ(data_.Option("DefColor"), "Mono");
  EXPECT_EQ(data_.Option("DefExternal"), "High");
  ASSERT_NO_FATAL_FAILURE(Set({{"DefColor", "Color"}}));
  button.OnDefault();
  EXPECT_EQ(data_.Option("DefColor"), "Mono");
  EXPECT_EQ(data_.Option("DefExternal"), "Low");
}

// Alt+H notes the help key only in a field that cannot be left, also when
// it comes through the field's window.
TEST_F(ButtonsEditsTest, AltHNotesTheHelpKeyInAFieldThatCannotBeLeft) {
  ASSERT_NO_FATAL_FAILURE(OpenEdits());
  SetOption("IsHelpHotKeyDown", "False");
  HWND count = Item(984);
  auto* number = static_cast<CEditBox_Value*>(Named("EDT_T097_Count"));
  CMsgInfo altH(WM_SYSKEYDOWN, 'H', 0, page_->GetWindow());
  EXPECT_EQ(CHotKeyEvent(altH, &pageData_, number, count, page_->GetWindow()).Process(), 1);
  EXPECT_EQ(Current("IsHelpHotKeyDown"), "False");
  EXPECT_TRUE(Boxes().empty());
  // An invalid value: the field cannot be left (its check shows the range
  // message once).
  SendMessageW(count, EM_LIMITTEXT, 10, 0);
  SetWindowTextW(count, u"500");
  SetFocus(Item(990));
  sys_->messageBoxes().QueueReply(IDOK);
  EXPECT_EQ(CHotKeyEvent(altH, &pageData_, number, count, page_->GetWindow()).Process(), 1);
  EXPECT_EQ(Current("IsHelpHotKeyDown"), "True");
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(sys_->htmlHelp().Calls().empty());
  // Through the field's window.
  SetOption("IsHelpHotKeyDown", "False");
  ASSERT_TRUE(user::Focus(count));
  SetWindowTextW(count, u"500");
  sys_->messageBoxes().QueueReply(IDOK);
  ASSERT_TRUE(user::Key(count, 'H', true));
  EXPECT_EQ(Current("IsHelpHotKeyDown"), "True");
  EXPECT_EQ(Boxes().size(), 2u);
}

// The up-down control's position follows the box's value from the first
// refresh on, not only after a step.
TEST_F(ButtonsEditsTest, TheSpinBoxsPositionFollowsItsValue) {
  SetOption("IsDeltaPosActive", "True");
  SetOption("EdCopies", "7");
  ASSERT_NO_FATAL_FAILURE(OpenEdits());
  HWND buddy = Item(986);
  EXPECT_EQ(SendMessageW(buddy, UDM_GETPOS32, 0, 0), 7);
  SetOption("EdCopies", "42");
  SendMessageW(page_->GetWindow(), kMsgRefresh, 0, 0);
  EXPECT_EQ(Text(Item(985)), u"42");
  EXPECT_EQ(SendMessageW(buddy, UDM_GETPOS32, 0, 0), 42);
  ASSERT_TRUE(user::Spin(buddy, 1));
  Pump();
  EXPECT_EQ(CurrentInt("EdCopies"), 43);
  EXPECT_EQ(SendMessageW(buddy, UDM_GETPOS32, 0, 0), 43);
  // A typed value becomes the position once the box takes it.
  ASSERT_NO_FATAL_FAILURE(Retype(Item(985), u"12"));
  ASSERT_TRUE(user::Focus(Item(981)));
  Pump();
  EXPECT_EQ(SendMessageW(buddy, UDM_GETPOS32, 0, 0), 12);
}

TEST(EditTextRoutines, LineBreaksAndWhiteSpace) {
  EXPECT_EQ(ConvertLineBreaks(u"a\nb"), u"a\r\nb");
  EXPECT_EQ(ConvertLineBreaks(u"ab"), u"ab");
  EXPECT_EQ(ConvertLineBreaks(u"\n\n"), u"\r\n\r\n");
  EXPECT_FALSE(IsAllWhiteSpace(u""));
  EXPECT_TRUE(IsAllWhiteSpace(u"  "));
  EXPECT_FALSE(IsAllWhiteSpace(u" a"));
}

}  // namespace
}  // namespace sheetui
