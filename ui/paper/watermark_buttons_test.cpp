// The watermark tab's list and buttons over a scripted list and data
// manager, with scripted message-box answers.
#include "ui/paper/watermark_buttons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/system_ui_info.h"
#include "ui/controls/watermark_controls.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/fake_watermark_list.h"
#include "ui/watermark/watermark_selection.h"

namespace sheetui {
namespace {

TEST(WatermarkButtonRulesTest, DeleteStateAndRoom) {
  struct Case {
    int32_t state;
    bool predefined;
    int32_t result;
  };
  // State 0 with a predefined watermark becomes 6, and so do 2 and 8. A hidden 7 stays 7 even
  // then, because turning it into 6 would change a hidden button into a disabled one.
  for (const Case& c : {Case{0, false, 0}, Case{0, true, 6}, Case{2, true, 6}, Case{6, false, 6},
                        Case{7, true, 7}, Case{7, false, 7}, Case{8, true, 6}}) {
    EXPECT_EQ(DeleteButtonState(c.state, c.predefined), c.result) << c.state << " " << c.predefined;
  }
  testing::ScriptedDataMgr data;
  testing::FakeWatermarkList list;
  list.predefined = {u"Draft"};
  list.users = {u"Mine"};
  // One predefined and one user watermark make a total of 2. Capacity 3 leaves room since 2 < 3,
  // capacity 2 is full, and capacity 1 is already exceeded, which must refuse as well.
  list.capacity = 3;
  EXPECT_TRUE(MayAddWatermark(&list, &data));
  list.capacity = 2;
  EXPECT_FALSE(MayAddWatermark(&list, &data));
  list.capacity = 1;
  EXPECT_FALSE(MayAddWatermark(&list, &data));
  // The null check comes first in the rule, so a missing list answers false without being asked
  // for its count.
  EXPECT_FALSE(MayAddWatermark(nullptr, &data));
}

// A button bound to "IsNewWatermark" that records the dialogs its action
// opens.
template <class Button>
class Recording : public Button {
 public:
  using Button::Button;
  // Fixes the feature whatever the layout binds, so the base command finds the action attribute
  // that the fixture scripts for it.
  std::string GetFeatureName() override { return "IsNewWatermark"; }
  // Replaces the real opening: a click that reaches the base command leaves the dialog's name here
  // and no editor window appears.
  void OpenDialogOrSheet(const std::string& name) override { opened.push_back(name); }
  std::vector<std::string> opened;
};

// A page with a list and an Edit button as child windows, their ids matching the scripted layout
// resources so that GetDlgItem on the page finds them. Tests change the scripted data and the list
// before they act.
class WatermarkButtonsTest : public compat::testing::UiScriptTest {
 protected:
  WatermarkButtonsTest() {
    page_ = MakeWindow(nullptr, WS_VISIBLE);
    list_window_ = MakeWindow(page_, WS_CHILD | WS_VISIBLE, kListId);
    edit_window_ = MakeWindow(page_, WS_CHILD | WS_VISIBLE, kEditId);
    // In the texts %1 becomes the name of the feature or watermark and %2 the largest number of
    // user watermarks, as in "at most 2 Watermark watermarks".
    dm_.dllStrings = {{4018, u"m29"}, {4019, u"at most %2 %1 watermarks"}, {4022, u"m36"}, {4023, u"delete %1?"}};
    dm_.featureNames = {{"Watermark", u"Watermark"}};
    // What the base button command acts on: the kind of action, then the dialog to open.
    dm_.featureAttributes[{"IsNewWatermark", "*Action:"}] = {"OpenDialog", "DLG_D026_EditWatermark"};
    dm_.itemFeatures["BTN_T014_NewWatermark"] = "IsNewWatermark";
    dm_.itemFeatures["BTN_T014_EditWatermark"] = "IsNewWatermark";
    dm_.resources[kWatermarkListItem] = kListId;
    dm_.resources[kEditWatermarkButton] = kEditId;
    // "Kept" is neither "True" nor "False", so a test can tell an untouched flag from one that a
    // button wrote.
    dm_.current = {{"wmName", "Mine"}, {"IsNewWatermark", "Kept"}};
    dm_.features = {"IsNewWatermark", "Watermark", "wmName"};
    list_.predefined = {u"Draft"};
    list_.users = {u"Mine", u"Other"};
    // Message boxes are answered at once with OK unless a test sets another reply.
    system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  }
  // Texts of the boxes shown since the last Clear, in the order they appeared.
  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> texts;
    for (const compat::MessageBoxRecord& box : system_->messageBoxes().Shown()) texts.push_back(box.text);
    return texts;
  }
  // Removes what it returns, so a call whose result is dropped empties the queue before the step
  // under test.
  std::vector<MSG> Posted() {
    std::vector<MSG> posted;
    MSG msg;
    while (PeekMessageW(&msg, page_, 0, 0, PM_REMOVE)) posted.push_back(msg);
    return posted;
  }

  static constexpr int kListId = 3660;
  static constexpr int kEditId = 3661;
  HWND page_ = nullptr;
  HWND list_window_ = nullptr;
  HWND edit_window_ = nullptr;
  testing::ScriptedDataMgr dm_;
  testing::FakeWatermarkList list_;
};

TEST_F(WatermarkButtonsTest, NewOpensTheEditorOnlyBelowTheLargestTotal) {
  Recording<CButton_NewWM> button(nullptr, &dm_, page_, "BTN_T014_NewWatermark", "TAB_T014_WatermarkForm", &list_);
  button.Initialize(nullptr);
  CMsgInfo click(WM_COMMAND, 0, 0, page_);
  list_.capacity = 3;  // three listed
  EXPECT_EQ(button.OnCommand(click), 1);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"at most 2 Watermark watermarks"});
  // The flag is written only on the branch that has room, so a refused click must not leave it
  // claiming a new watermark.
  EXPECT_EQ(dm_.current["IsNewWatermark"], "Kept");
  EXPECT_TRUE(button.opened.empty());

  list_.capacity = 4;
  button.OnCommand(click);
  EXPECT_EQ(dm_.current["IsNewWatermark"], "True");
  EXPECT_EQ(button.opened, std::vector<std::string>{"DLG_D026_EditWatermark"});
  // Still the one box from the refused click: the second click, with 3 < 4, asked nothing.
  EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(WatermarkButtonsTest, EditLeavesTheFlagFalseBeforeTheEditorOpens) {
  // Starts from the opposite value, so "False" below can only come from the click.
  dm_.current["IsNewWatermark"] = "True";
  Recording<CButton_EditWM> button(nullptr, &dm_, page_, "BTN_T014_EditWatermark", "TAB_T014_WatermarkForm");
  button.Initialize(nullptr);
  CMsgInfo click(WM_COMMAND, 0, 0, page_);
  button.OnCommand(click);
  EXPECT_EQ(dm_.current["IsNewWatermark"], "False");
  EXPECT_EQ(button.opened, std::vector<std::string>{"DLG_D026_EditWatermark"});
  // The flag is the very first write, ahead of anything the base command may store while it opens
  // the editor.
  EXPECT_EQ(dm_.writes.front(), (testing::ScriptedDataMgr::Write{"IsNewWatermark", "False"}));
}

TEST_F(WatermarkButtonsTest, DeleteIsDisabledForAPredefinedWatermark) {
  class Noted : public CButton_DelWM {
   public:
    using CButton_DelWM::CButton_DelWM;
    void SetState(int32_t state, HWND window) override {
      CButton_DelWM::SetState(state, window);
      applied = state;
    }
    int32_t applied = -1;
  };
  struct Case {
    const char* current;
    int32_t state;
    bool enabled;
  };
  const HWND window = MakeWindow(page_, WS_CHILD | WS_VISIBLE, 3662);
  // "Draft" is predefined, so state 0 turns into 6. "Mine" keeps 0 and stays enabled. A state of 6
  // is passed on as it is, even for a user watermark.
  for (const Case& c : {Case{"Draft", 0, false}, Case{"Mine", 0, true}, Case{"Mine", 6, false}}) {
    dm_.current["wmName"] = c.current;
    // One window serves all the cases, so it is enabled anew each round; the "Draft" case leaves
    // it disabled.
    EnableWindow(window, TRUE);
    CButton_DelWM button(nullptr, &dm_, page_, "BTN_T014_DeleteWatermark", "TAB_T014_WatermarkForm", &list_);
    button.SetState(c.state, window);
    EXPECT_EQ(IsWindowEnabled(window) != FALSE, c.enabled) << c.current << " " << c.state;
  }
}

TEST_F(WatermarkButtonsTest, DeleteAsksAndRefreshesWhateverTheAnswer) {
  struct Case {
    const char* name;
    const char* current;
    int reply;
    LRESULT answer;
    std::vector<std::string> calls;
    bool focused;
  };
  // The last case tries to delete the predefined "Draft": the list records the call but refuses
  // it, so the answer is 0. The focus still moves, because that step depends on the OK and not on
  // the deletion's success.
  const Case cases[] = {
      {"Cancel deletes nothing", "Mine", IDCANCEL, 1, {}, false},
      {"OK deletes the user watermark", "Mine", IDOK, 1, {"delete Mine"}, true},
      {"a failed deletion reports false", "Draft", IDOK, 0, {"delete Draft"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    system_->messageBoxes().Clear();
    system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{c.reply, false});
    // Filled again each round so that a deletion in one case cannot decide the outcome of the
    // next.
    list_.users = {u"Mine", u"Other"};
    list_.calls.clear();
    // Takes the focus off the list, where the previous case may have left it; otherwise the focus
    // check could pass or fail on old state.
    SetFocus(page_);
    dm_.current["wmName"] = c.current;
    CButton_DelWM button(nullptr, &dm_, page_, "BTN_T014_DeleteWatermark", "TAB_T014_WatermarkForm", &list_);
    CMsgInfo click(WM_COMMAND, 0, 0, page_);
    EXPECT_EQ(button.OnCommand(click), c.answer);
    // The question names the current watermark and is asked exactly once, also when the answer is
    // Cancel.
    EXPECT_EQ(Texts(), std::vector<std::u16string>{u"delete " + Kppf::Utf8ToWide(c.current) + u"?"});
    EXPECT_EQ(list_.calls, c.calls);
    // Holds for Cancel and for a failed deletion too, since the refresh is requested after the
    // branch on the answer.
    EXPECT_TRUE(click.IsRefreshPosted());
    // Compared in both directions: after Cancel the focus must not have gone to the list.
    EXPECT_EQ(GetFocus() == list_window_, c.focused);
  }
}

TEST_F(WatermarkButtonsTest, ADoubleClickActsOnAnEnabledEditButtonOnly) {
  CListBox_WaterMark list(nullptr, &dm_, page_, kWatermarkListItem);
  // Drops messages left from creating the windows, so the counts below cover the double click
  // alone.
  Posted();
  EXPECT_EQ(list.OnDoubleClick(), 1);
  std::vector<MSG> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_COMMAND));
  // The id stands alone in wParam, so the high word is 0, which is BN_CLICKED: the page sees an
  // ordinary click.
  EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(kEditId));
  // Through the list's command: LBN_DBLCLK.
  CMsgInfo doubleClick(WM_COMMAND, MAKEWPARAM(kListId, LBN_DBLCLK), reinterpret_cast<LPARAM>(list_window_), page_);
  // The 1 comes from OnDoubleClick; the base list's command handling is skipped for this
  // notification.
  EXPECT_EQ(list.OnCommand(doubleClick), 1);
  EXPECT_EQ(Posted().size(), 1u);
  // Disabled: nothing.
  EnableWindow(edit_window_, FALSE);
  // The answer is still 1, as it tells that the button is in the layout and not that a click was
  // posted.
  EXPECT_EQ(list.OnDoubleClick(), 1);
  EXPECT_TRUE(Posted().empty());
  // Not in the layout: 0, nothing.
  dm_.resources.erase(kEditWatermarkButton);
  // The button's window still exists here; the failed layout lookup alone ends the call before any
  // window is looked for.
  EXPECT_EQ(list.OnDoubleClick(), 0);
  EXPECT_TRUE(Posted().empty());
}

// A list whose selected entry's text the test sets.
class ChoiceInfo : public CDspInfo {
 public:
  explicit ChoiceInfo(Kppf::IDataMgr* dataMgr) : CDspInfo(dataMgr, nullptr) {}
  const std::u16string& GetOptionText(uint32_t) override { return text; }
  // A fixed index is enough, since the text is the same for every index and the conflict check
  // compares only that text.
  uint32_t GetSelectedIndex() override { return 0; }
  // Counts how often the selection is read back from the model, which is how the test sees
  // ApplyChanges react to a decline.
  bool SyncFromModel() override {
    ++syncs;
    return true;
  }
  std::u16string text;
  int syncs = 0;
};

TEST_F(WatermarkButtonsTest, AWatermarkAndEmphasisPrintingAsk) {
  // The no-watermark entry is recognised by this display name, not by its position in the list.
  dm_.optionNames[{"Watermark", "None"}] = u"No watermark";
  struct Case {
    const char* name;
    const char16_t* entry;
    const char* emphasis;  // null: unreadable
    int reply;
    bool asked;
    bool cleared;
    const char* emphasisAfter;
    const char* nameAfter;
  };
  // The cases follow the order of the checks: the none entry returns before emphasis is read, then
  // "None" or an unreadable emphasis ends without a question. Only the last two reach message 08,
  // where Yes gives up emphasis and No gives up the watermark.
  const Case cases[] = {
      {"the none entry never asks", u"No watermark", "Bold", IDNO, false, false, "Bold", "Mine"},
      {"no emphasis", u"Mine", "None", IDNO, false, false, "None", "Mine"},
      {"unreadable emphasis", u"Mine", nullptr, IDNO, false, false, nullptr, "Mine"},
      {"yes keeps the watermark", u"Mine", "Bold", IDYES, true, false, "None", "Mine"},
      {"no drops the watermark", u"Mine", "Bold", IDNO, true, true, "Bold", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    system_->messageBoxes().Clear();
    system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{c.reply, false});
    dm_.current["wmName"] = "Mine";
    if (c.emphasis) {
      dm_.current[kEmphasisFeature] = c.emphasis;
    } else {
      // Without an entry the read fails, which must count as no conflict and not as emphasis being
      // on.
      dm_.current.erase(kEmphasisFeature);
    }
    CListBox_WaterMark list(nullptr, &dm_, page_, kWatermarkListItem);
    auto info = std::make_unique<ChoiceInfo>(&dm_);
    info->text = c.entry;
    // The list takes ownership in the next step; this pointer stays usable for as long as the list
    // keeps the information.
    ChoiceInfo* choice = info.get();
    list.SetDspInfo(std::move(info));
    Posted();
    EXPECT_EQ(list.ResolveEmphasisConflict(), c.cleared);
    EXPECT_EQ(system_->messageBoxes().Shown().size(), c.asked ? 1u : 0u);
    // Null marks the unreadable case, where there is no value to compare.
    if (c.emphasisAfter) EXPECT_EQ(dm_.current[kEmphasisFeature], c.emphasisAfter);
    EXPECT_EQ(dm_.current["wmName"], c.nameAfter);
    std::vector<MSG> posted = Posted();
    // Only a decline posts the refresh, because only then does the page still show a choice that
    // the model has dropped.
    EXPECT_EQ(posted.size(), c.cleared ? 1u : 0u);
    if (c.cleared) {
      EXPECT_EQ(posted[0].message, kMsgRefresh);
      EXPECT_EQ(posted[0].wParam, 0u);
      // Applying the change reads the selection again after a decline.
      system_->messageBoxes().Clear();
      // The decline above emptied the name; it is put back so that ApplyChanges starts from the
      // same conflict and meets the standing No again.
      dm_.current["wmName"] = "Mine";
      list.ApplyChanges(0, false);
      // Exactly one: calling ResolveEmphasisConflict directly does not read the model, while
      // ApplyChanges does so once it returns true.
      EXPECT_EQ(choice->syncs, 1);
    }
  }
}

TEST_F(WatermarkButtonsTest, TheListTakesTheWatermarkDisplayInformation) {
  dm_.itemFeatures[kWatermarkListItem] = "Watermark";
  dm_.features = {"Watermark"};
  dm_.optionNames[{"Watermark", "None"}] = u"No watermark";
  dm_.featureAttributes[{"Watermark", "DefaultOption"}] = {"None"};
  // The fixture's plain child window gives way to a real list box with the same id, because the
  // entries are read back through LB_ messages.
  DestroyWindow(list_window_);
  list_window_ = MakeWindow(page_, WS_CHILD | WS_VISIBLE | LBS_NOTIFY, kListId, RECT{0, 0, 120, 100}, u"", u"ListBox");
  CListBox_WaterMark list(nullptr, &dm_, page_, kWatermarkListItem);
  list.Initialize(nullptr);
  EXPECT_NE(dynamic_cast<CDspInfo_WaterMarkList*>(list.GetDspInfo()), nullptr);
  CDspInfo* first = list.GetDspInfo();
  // A second call stops at the existing display information and returns true; replacing the object
  // would lose the binding and selection it holds.
  EXPECT_TRUE(list.Initialize(nullptr));
  EXPECT_EQ(list.GetDspInfo(), first);
  // The first refresh binds the feature and fills the window, the
  // no-watermark entry first.
  list.InitDisplay(nullptr);
  // An assertion that ends the test, since reading entry 0 makes no sense in an empty list.
  ASSERT_GE(SendMessageW(list_window_, LB_GETCOUNT, 0, 0), 1);
  // LB_GETTEXT is given no buffer size, so the array must be large enough for the entry and its
  // terminator.
  char16_t text[64] = {};
  SendMessageW(list_window_, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"No watermark");
}

// The defaults button: the page's own defaults, then those of the editor
// layout with its child items (asked for without recursion).
TEST_F(WatermarkButtonsTest, DefaultsAlsoResetTheEditorLayout) {
  class LayoutData : public testing::ScriptedDataMgr {
   public:
    bool EnumLayoutTree(const std::string& item, std::list<std::string>& names, bool recurse) override {
      asked.push_back(item);
      if (item != "DLG_D026_EditWatermark") return false;
      // Gathers over all calls, so a single recursive request for the editor layout is enough to
      // fail the check.
      recursive |= recurse;
      names.push_back("EDT_D026_Text");
      names.push_back("CMB_D026_wmType");
      return true;
    }
    std::vector<std::string> asked;
    bool recursive = false;
  };
  LayoutData data;
  data.features = {"wmText", "wmType", "Copies"};
  data.layout["DLG_D026_EditWatermark"] = {"EDT_D026_Text", "CMB_D026_wmType"};
  data.boundFeatures["EDT_D026_Text"] = {"wmText"};
  data.boundFeatures["CMB_D026_wmType"] = {"wmType"};
  // The page binds no settings of its own, so the resets seen below come from the editor layout.
  data.boundFeatures["TAB_T014_WatermarkForm"] = {};
  struct Setting {
    const char* feature;
    const char* type;
    const char* byDefault;
    const char* current;
  };
  // Each current value differs from its default, so a reset is visible. "Copies" is known to the
  // data but bound to no item, which makes it the control that must stay "3".
  const Setting settings[] = {{"wmText", "STR", "Draft", "Secret"},
                              {"wmType", "STR", "Text", "Bitmap"},
                              {"Copies", "INT", "1", "3"}};
  for (const Setting& setting : settings) {
    data.featureAttributes[{setting.feature, "DefaultOption"}] = {setting.byDefault};
    data.featureAttributes[{setting.feature, "*OEMDataType:"}] = {setting.type};
    data.current[setting.feature] = setting.current;
  }
  CButton_DefaultT014 button(nullptr, &data, page_, "BTN_T014_Defaults", "TAB_T014_WatermarkForm");
  button.OnDefault();
  EXPECT_NE(std::find(data.asked.begin(), data.asked.end(), "DLG_D026_EditWatermark"), data.asked.end());
  EXPECT_FALSE(data.recursive);
  // Each of the editor's settings goes back to its default; a setting of no
  // page walked keeps its value.
  EXPECT_EQ(data.current["wmText"], "Draft");
  EXPECT_EQ(data.current["wmType"], "Text");
  EXPECT_EQ(data.current["Copies"], "3");
}

}  // namespace
}  // namespace sheetui
