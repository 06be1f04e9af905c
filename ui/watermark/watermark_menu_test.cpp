/*
 * Drives the watermark menu entries and the summary box against a scripted data manager and a fake
 * watermark list, so no real dialog or message box waits for a user. A menu test puts its state
 * into dm_, list_ and owner_, builds an entry, calls Update to fill the items, then reads those
 * items or sends OnCommand an id. Outcomes are read back from the recorded dialogs, the message
 * boxes shown, the list's call log and the current feature values. The summary tests reuse that
 * state and add real windows for the box and its button.
 */
#include "ui/watermark/watermark_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/fake_watermark_list.h"
#include "ui/watermark/watermark_selection.h"

namespace sheetui {
namespace {

// An entry's ids start here. The single actions are tested to refuse 39 or 41, while the list
// entry gives one id to each item, so 41 picks its second one.
constexpr uint16_t kFirstId = 40;

// The scripted data manager that records the changes made through the
// constraint engine.
class MenuDataMgr : public testing::ScriptedDataMgr {
 public:
  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, Kppf::ICstHandler*,
                               Kppf::CCstMessageCreator*) override {
    // The list test reads this log to see that a choice went through the constraint engine; true
    // tells the caller the change was accepted.
    changed.push_back(feature + "=" + option);
    return true;
  }
  std::vector<std::string> changed;
};

// An action entry that records the dialogs it opens.
template <class Entry>
class Recording : public Entry {
 public:
  using Entry::Entry;
  // Answers as if the user had confirmed, without creating a window.
  INT_PTR OpenDialog(const std::string& name) override {
    opened.push_back(name);
    return IDOK;
  }
  std::vector<std::string> opened;
};

class WatermarkMenuTest : public compat::testing::UiScriptTest {
 protected:
  WatermarkMenuTest() {
    owner_.SetPermission(true);
    // In 4019 the number %2 stands before the name %1, so a test passes only if the arguments are
    // matched by number and not by their place in the text.
    dm_.dllStrings = {{4018, u"m29"}, {4019, u"at most %2 %1 watermarks"}, {4022, u"m36"}, {4023, u"delete %1?"}};
    dm_.featureNames = {{"Watermark", u"Watermark"}};
    dm_.featureAttributes[{"Watermark", "DefaultOption"}] = {"None"};
    dm_.optionNames[{"Watermark", "None"}] = u"No watermark";
    // This loop gives the delete item "IsNewWatermark" as well; the assignment after it replaces
    // that with "wmName", so the order matters.
    for (const char* item : {"MI_Watermark", "MI_NewWatermark", "MI_EditWatermark", "MI_DeleteWatermark"}) {
      dm_.itemFeatures[item] = item == std::string("MI_Watermark") ? "Watermark" : "IsNewWatermark";
    }
    dm_.itemFeatures["MI_DeleteWatermark"] = "wmName";
    // The new and the edit entry share this action; they differ in the value of IsNewWatermark
    // they leave for the dialog.
    dm_.featureAttributes[{"IsNewWatermark", "*Action:"}] = {"OpenDialog", "DLG_D026_EditWatermark"};
    dm_.current = {{"wmName", "Mine"}, {"IsNewWatermark", "False"}};
    list_.users = {u"Mine", u"Other"};
    // Message boxes are answered with OK unless a test sets another reply, as the delete test does
    // for each row.
    system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  }
  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> texts;
    for (const compat::MessageBoxRecord& box : system_->messageBoxes().Shown()) texts.push_back(box.text);
    return texts;
  }
  // MFS_DISABLED covers two bits, the same as MFS_GRAYED, hence the test against zero.
  static bool Disabled(UINT state) { return (state & MFS_DISABLED) != 0; }

  MenuDataMgr dm_;
  testing::FakeWatermarkList list_;
  Kppf::CSystemUIInfo owner_{nullptr};
};

TEST_F(WatermarkMenuTest, NewOpensTheEditorForANewWatermarkWhileTheListHasRoom) {
  Recording<CMenuAction_NewWM> entry(&owner_, &dm_, nullptr, "MI_NewWatermark", kFirstId, &list_);
  entry.Update();
  EXPECT_FALSE(entry.OnCommand(kFirstId + 1));
  EXPECT_TRUE(entry.opened.empty());

  // The three are the predefined "Draft" and the two users, so a capacity of 4 leaves room for one
  // more.
  list_.capacity = 4;  // three listed
  EXPECT_TRUE(entry.OnCommand(kFirstId));
  EXPECT_EQ(dm_.current["IsNewWatermark"], "True");
  EXPECT_EQ(entry.opened, std::vector<std::string>{"DLG_D026_EditWatermark"});
  EXPECT_TRUE(Texts().empty());

  // Full: the limit of user watermarks, and no editor.
  dm_.current["IsNewWatermark"] = "False";
  // Lowered after Update, so the entry has to ask the list when the command arrives. The message
  // names 2 and not 3, because "Draft" is not a user watermark.
  list_.capacity = 3;
  EXPECT_TRUE(entry.OnCommand(kFirstId));
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"at most 2 Watermark watermarks"});
  // Still the one dialog from the first command.
  EXPECT_EQ(entry.opened.size(), 1u);
  EXPECT_EQ(dm_.current["IsNewWatermark"], "False");
}

TEST_F(WatermarkMenuTest, EditOpensTheEditorForTheCurrentWatermark) {
  // Starts from the opposite value, so that the change to "False" is visible and the refused id
  // can be seen to write nothing.
  dm_.current["IsNewWatermark"] = "True";
  Recording<CMenuAction_EditWM> entry(&owner_, &dm_, nullptr, "MI_EditWatermark", kFirstId);
  entry.Update();
  EXPECT_FALSE(entry.OnCommand(kFirstId - 1));
  EXPECT_EQ(dm_.current["IsNewWatermark"], "True");
  EXPECT_TRUE(entry.OnCommand(kFirstId));
  EXPECT_EQ(dm_.current["IsNewWatermark"], "False");
  EXPECT_EQ(entry.opened, std::vector<std::string>{"DLG_D026_EditWatermark"});
}

TEST_F(WatermarkMenuTest, DeleteRemovesTheCurrentUserWatermarkOnlyOnOk) {
  struct Case {
    const char* name;
    const char* current;
    int reply;
    // What OnCommand returns. It is true for Cancel, where the command was handled, and false
    // where the list was asked but removed nothing.
    bool answer;
    // The calls the list receives: a predefined or empty name still reaches it, and the refusal
    // comes from there.
    std::vector<std::string> calls;
    const char* after;
  };
  const Case cases[] = {
      {"Cancel keeps it", "Mine", IDCANCEL, true, {}, "Mine"},
      {"OK deletes it", "Mine", IDOK, true, {"delete Mine"}, ""},
      {"a predefined one is not deleted", "Draft", IDOK, false, {"delete Draft"}, "Draft"},
      {"no watermark: nothing to delete", "", IDOK, false, {"delete "}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    system_->messageBoxes().Clear();
    system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{c.reply, false});
    // The OK row removes "Mine" from the list, so the users are put back for the next row.
    list_.users = {u"Mine", u"Other"};
    list_.calls.clear();
    dm_.current["wmName"] = c.current;
    CMenuAction_DelWM entry(&owner_, &dm_, nullptr, "MI_DeleteWatermark", kFirstId, &list_);
    entry.Update();
    EXPECT_EQ(entry.OnCommand(kFirstId), c.answer);
    // The question appears in all four rows, even for an empty name, where it reads "delete ?".
    EXPECT_EQ(Texts(), std::vector<std::u16string>{u"delete " + Kppf::Utf8ToWide(c.current) + u"?"});
    EXPECT_EQ(list_.calls, c.calls);
    EXPECT_EQ(dm_.current["wmName"], c.after);
  }
  // A foreign id must be turned down before the question is asked, so no box may appear.
  CMenuAction_DelWM entry(&owner_, &dm_, nullptr, "MI_DeleteWatermark", kFirstId, &list_);
  entry.Update();
  system_->messageBoxes().Clear();
  EXPECT_FALSE(entry.OnCommand(kFirstId + 1));
  EXPECT_TRUE(Texts().empty());
}

// Permission governs both actions. Delete is also disabled for a predefined watermark, yet stays
// enabled when the name is empty.
TEST_F(WatermarkMenuTest, TheActionsFollowThePermissionAndTheCurrentWatermark) {
  struct Case {
    const char* name;
    bool permission;
    const char* current;
    bool newDisabled;
    bool deleteDisabled;
  };
  const Case cases[] = {
      {"a user watermark", true, "Mine", false, false},
      {"a predefined watermark", true, "Draft", false, true},
      {"no watermark", true, "", false, false},
      {"without permission", false, "Mine", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner_.SetPermission(c.permission);
    dm_.current["wmName"] = c.current;
    // Both entries are built after the row's state is set and updated once, so the states read
    // below belong to this row.
    CMenuAction_NewWM add(&owner_, &dm_, nullptr, "MI_NewWatermark", kFirstId, &list_);
    CMenuAction_DelWM remove(&owner_, &dm_, nullptr, "MI_DeleteWatermark", kFirstId, &list_);
    add.Update();
    remove.Update();
    ASSERT_EQ(add.GetItems().size(), 1u);
    ASSERT_EQ(remove.GetItems().size(), 1u);
    EXPECT_EQ(Disabled(add.GetItems()[0]->fState), c.newDisabled);
    EXPECT_EQ(Disabled(remove.GetItems()[0]->fState), c.deleteDisabled);
  }
}

TEST_F(WatermarkMenuTest, TheListEntryShowsTheListAndAppliesTheChoice) {
  CMenuItems_Watermark entry(&owner_, &dm_, nullptr, "MI_Watermark", kFirstId, &list_);
  entry.Update();
  const auto& items = entry.GetItems();
  ASSERT_EQ(items.size(), 4u);
  // The default option's name comes first, then the predefined watermark, then the users in list
  // order; "Mine" is current and so index 2 is checked.
  const std::vector<std::u16string> texts = {u"No watermark", u"Draft", u"Mine", u"Other"};
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(std::u16string(items[i]->dwTypeData), texts[i]);
    EXPECT_EQ((items[i]->fState & MFS_CHECKED) != 0, i == 2) << i;
    EXPECT_FALSE(Disabled(items[i]->fState)) << i;
  }
  EXPECT_TRUE(entry.OnCommand(kFirstId + 1));
  EXPECT_EQ(list_.calls, std::vector<std::string>{"select Draft"});
  // Choosing a watermark also sets the Watermark feature to its default option, here "None",
  // besides selecting the name.
  EXPECT_EQ(dm_.changed, std::vector<std::string>{"Watermark=None"});
  EXPECT_EQ(dm_.current["wmName"], "Draft");
}

// Without permission the current watermark's item stays enabled and the others are disabled.
// "Added" is the fifth item, index 4, which shows that the users are taken from the list.
TEST_F(WatermarkMenuTest, TheListEntryFollowsTheStoresAndThePermission) {
  owner_.SetPermission(false);
  list_.users.push_back(u"Added");
  dm_.current["wmName"] = "Added";
  CMenuItems_Watermark entry(&owner_, &dm_, nullptr, "MI_Watermark", kFirstId, &list_);
  entry.Update();
  const auto& items = entry.GetItems();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(std::u16string(items[4]->dwTypeData), u"Added");
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ((items[i]->fState & MFS_CHECKED) != 0, i == 4) << i;
    EXPECT_EQ(Disabled(items[i]->fState), i != 4) << i;
  }
  // With no watermark the first entry is the checked one.
  dm_.current["wmName"] = "";
  CMenuItems_Watermark none(&owner_, &dm_, nullptr, "MI_Watermark", kFirstId, &list_);
  none.Update();
  ASSERT_FALSE(none.GetItems().empty());
  EXPECT_NE(none.GetItems()[0]->fState & MFS_CHECKED, 0u);
}

// The box and its button in a dialog window.
class WatermarkSummaryTest : public WatermarkMenuTest {
 protected:
  void SetUp() override {
    dialog_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog_, nullptr);
    // For a child window the menu argument of CreateWindowExW carries the control id, 3401 here
    // and 3402 for the button.
    edit_ = CreateWindowExW(0, u"Edit", u"", WS_CHILD | ES_READONLY, 0, 0, 100, 14, dialog_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(3401)), nullptr, nullptr);
    button_ = CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 20, 20, 14, dialog_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(3402)), nullptr, nullptr);
    ASSERT_NE(edit_, nullptr);
    ASSERT_NE(button_, nullptr);
    // The button's resource is left out on purpose of the menu name test, which begins with an
    // item that cannot be read.
    dm_.resources["EDT_T006_Watermark"] = 3401;
    dm_.itemFeatures["EDT_T006_Watermark"] = "wmName";
  }
  // Destroying the dialog destroys its child windows too.
  void TearDown() override { DestroyWindow(dialog_); }
  std::u16string Shown() {
    char16_t text[64] = {};
    GetWindowTextW(edit_, text, 64);
    return text;
  }
  HWND dialog_ = nullptr;
  HWND edit_ = nullptr;
  HWND button_ = nullptr;
};

TEST_F(WatermarkSummaryTest, TheBoxShowsTheWatermarkOrTheDefaultOption) {
  CEditBox_WatermarkSummary box(&owner_, &dm_, dialog_, "EDT_T006_Watermark");
  ASSERT_EQ(box.GetWindow(), edit_);
  dm_.current["wmName"] = "";
  EXPECT_EQ(box.Refresh(nullptr), 1);
  EXPECT_EQ(Shown(), u"No watermark");
  dm_.current["wmName"] = "Mine";
  EXPECT_EQ(box.Refresh(nullptr), 1);
  EXPECT_EQ(Shown(), u"Mine");
  // A refresh with nothing changed still answers 1 and leaves the text alone.
  EXPECT_EQ(box.Refresh(nullptr), 1);
  EXPECT_EQ(Shown(), u"Mine");
}

// The menu name is empty in one case, when the button is found and disabled; an unreadable item,
// an enabled button and id 3499, which no child has, all leave the menu available.
TEST_F(WatermarkSummaryTest, ADisabledWatermarkButtonKeepsTheMenuShut) {
  CEditBox_WatermarkSummary box(&owner_, &dm_, dialog_, "EDT_T006_Watermark");
  EXPECT_EQ(box.GetMenuName(), "MN_SelectWatermark");  // the button's item cannot be read
  dm_.resources["BTN_T006_Watermark"] = 3402;
  EXPECT_EQ(box.GetMenuName(), "MN_SelectWatermark");
  EnableWindow(button_, FALSE);
  EXPECT_EQ(box.GetMenuName(), "");
  // A button item the dialog lacks does not block.
  dm_.resources["BTN_T006_Watermark"] = 3499;
  EXPECT_EQ(box.GetMenuName(), "MN_SelectWatermark");
}

}  // namespace
}  // namespace sheetui
