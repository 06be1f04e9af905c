/*
 * Checks the dialog's buttons, its list options and its commit against a working list over the
 * fixture's store. Most button tests skip Initialize and call OnCommand directly, since the
 * commands need just the list, the model and the dialog window; the focus test binds a real
 * button. Whether something was written is read from the store through a new CUICmd_Favorite or
 * EntryValues, not from the working list. The dialog tests call OnOK and OnDestroy in the order a
 * closing window would.
 */
#include "ui/favorites/edit_setting_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/favorites/favorite_data_cache.h"
#include "ui/testing/favorite_combo_fixture.h"
#include "ui/testing/favorite_tree_fixture.h"

namespace sheetui {
namespace {

constexpr int kUpId = 0x200;
constexpr int kNameEditId = 0x201;

// The dialog window notes the focus changes asked of it.
std::vector<UINT>* g_dialogNotes = nullptr;
WNDPROC g_staticProc = nullptr;
// Records the request and passes everything on to the Static window's own procedure. That
// procedure does not move the focus for WM_NEXTDLGCTL, so the note is what shows that the button
// asked.
LRESULT NotingDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NEXTDLGCTL && g_dialogNotes) g_dialogNotes->push_back(message);
  return CallWindowProcW(g_staticProc, window, message, wParam, lParam);
}

class EditSettingDialogTest : public testing::FavoriteComboTest {
 protected:
  void SetUp() override {
    FavoriteComboTest::SetUp();
    AddUserEntry(u"A", u"first", {{"Copies", u"3"}});
    AddUserEntry(u"B", u"second", {});
    dm_.featureNames["Favorites"] = u"Favorites";
    // The placeholder %1 of the last string takes the entry's name, giving "delete A?" for entry
    // A.
    dm_.dllStrings.insert({{4099, u"m57"}, {4105, u"%2 is listed"}, {4022, u"m36"}, {4023, u"delete %1?"}});
    dialog_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                              nullptr);
    // The former procedure has to be stored before a message reaches the new one, which forwards
    // to it.
    g_staticProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(dialog_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotingDialogProc)));
    g_dialogNotes = &dialogNotes_;
    dm_.resources["BTN_D048_FavoriteUp"] = kUpId;
    dm_.resources["EDT_D048_FavoriteNameEdit"] = kNameEditId;
    dm_.itemFeatures["BTN_D048_FavoriteUp"] = "FavoriteUp";
    dm_.itemFeatures["BTN_D048_FavoriteDelete"] = "FavoriteDelete";
  }
  void TearDown() override {
    // Taken away first, because destroying the window still sends messages through
    // NotingDialogProc. The stored procedure stays in place for them.
    g_dialogNotes = nullptr;
    DestroyWindow(dialog_);
    FavoriteComboTest::TearDown();
  }

  // The click of `button`: true when it answered 1 and posted the refresh.
  bool Click(CButton& button) {
    // The control ID of 1 is arbitrary: the button commands use the message just to post the
    // refresh.
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0, dialog_);
    EXPECT_EQ(button.OnCommand(message), 1);
    MSG posted{};
    // Removing the refresh keeps it from being counted for the next click.
    return PeekMessageW(&posted, dialog_, kMsgRefresh, kMsgRefresh, PM_REMOVE) != FALSE;
  }
  static std::unique_ptr<FavoriteEntry> FileEntry(const std::u16string& name) {
    auto entry = std::make_unique<FavoriteEntry>();
    // Both names are set alike, as for an entry not renamed since it was read.
    entry->storedName = entry->name = name;
    entry->values = {{"Copies", u"8"}};
    return entry;
  }

  HWND dialog_ = nullptr;
  std::vector<UINT> dialogNotes_;
};

TEST_F(EditSettingDialogTest, UpAndDownMoveTheSelectedEntry) {
  CFavoriteDataCache list(&dm_);
  CButton_FavoriteUp up(nullptr, &dm_, dialog_, "BTN_D048_FavoriteUp", "DLG_D048_EditSetting", &list);
  CButton_FavoriteDown down(nullptr, &dm_, dialog_, "BTN_D048_FavoriteDown", "DLG_D048_EditSetting", &list);
  // B starts at index 4, the last one; one step up exchanges it with A at 3.
  list.SetSelectedIndex(list.IndexOf(u"B"));
  EXPECT_TRUE(Click(up));
  EXPECT_EQ(list.GetNames(), (FavoriteNameList{u"Standard", u"Last Used", u"Office Duplex", u"B", u"A"}));
  EXPECT_EQ(list.GetSelectedIndex(), 3);
  EXPECT_TRUE(Click(down));
  // The list stays as it is, yet the click still posts its refresh, which is why true is expected.
  EXPECT_TRUE(Click(down));  // at the end: nothing moves
  EXPECT_EQ(list.GetNames(), (FavoriteNameList{u"Standard", u"Last Used", u"Office Duplex", u"A", u"B"}));
  EXPECT_EQ(list.GetSelectedIndex(), 4);

  // An entry read under a listed name stays where it is, without a
  // refresh.
  list.AppendEntry(FileEntry(u"A"));
  // Appending also selects the new entry. Its name is found first at index 4 or lower, here at 3,
  // so the button takes it for a duplicate and refuses to move it.
  ASSERT_EQ(list.GetSelectedIndex(), 5);
  EXPECT_FALSE(Click(up));
  EXPECT_EQ(list.GetNames().back(), u"A");
}

TEST_F(EditSettingDialogTest, AFocusedUpButtonThatBecomesDisabledHandsTheFocusOn) {
  // A model that lists its features, so that the button is in the layout.
  testing::TreeDataMgr model;
  model.printer = dm_.printer;
  model.modelMgr = dm_.modelMgr;
  model.current = dm_.current;
  model.featureAttributes = dm_.featureAttributes;
  model.options = dm_.options;
  model.optionNames = dm_.optionNames;
  model.features = dm_.features;
  // Must be added to this model's own features, since the copied ones do not list the button.
  model.features.push_back("FavoriteUp");
  model.itemFeatures = dm_.itemFeatures;
  model.resources = dm_.resources;
  CFavoriteDataCache list(&model);
  HWND window = CreateWindowExW(0, u"Button", u"Up", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, dialog_,
                                reinterpret_cast<HMENU>(kUpId), nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  Kppf::CSystemUIInfo owner(nullptr);
  owner.SetPermission(true);
  CButton_FavoriteUp up(&owner, &model, dialog_, "BTN_D048_FavoriteUp", "DLG_D048_EditSetting", &list);
  ASSERT_TRUE(up.Initialize(nullptr));
  ASSERT_EQ(up.GetWindow(), window);
  ASSERT_NE(up.GetDspInfo(), nullptr);

  // Entry 1 has one above it, so Up is available; entry 0 has none, which disables the button
  // further down.
  list.SetSelectedIndex(1);
  // The display information is updated before the button in each step, so that UpdateState works
  // from the new selection.
  up.GetDspInfo()->Update("FavoriteUp");
  SetFocus(window);
  up.UpdateState();
  EXPECT_TRUE(dialogNotes_.empty());
  EXPECT_TRUE(IsWindowEnabled(window));

  list.SetSelectedIndex(0);
  up.GetDspInfo()->Update("FavoriteUp");
  up.UpdateState();
  // The button had the focus when its state changed, so one request reached the dialog before the
  // window was disabled.
  EXPECT_EQ(dialogNotes_, (std::vector<UINT>{WM_NEXTDLGCTL}));
  EXPECT_FALSE(IsWindowEnabled(window));
  // Not focused: disabled without a word to the dialog.
  list.SetSelectedIndex(1);
  up.GetDspInfo()->Update("FavoriteUp");
  up.UpdateState();
  // The focus leaves the button while it is enabled; the count of one at the end shows that
  // disabling it now sends nothing more.
  SetFocus(dialog_);
  list.SetSelectedIndex(0);
  up.GetDspInfo()->Update("FavoriteUp");
  up.UpdateState();
  EXPECT_EQ(dialogNotes_.size(), 1u);
}

TEST_F(EditSettingDialogTest, DeleteAsksAndReachesTheStoreAtOnce) {
  CFavoriteDataCache list(&dm_);
  CButton_FavoriteDelete remove(nullptr, &dm_, dialog_, "BTN_D048_FavoriteDelete", "DLG_D048_EditSetting", &list);
  list.SetSelectedIndex(list.IndexOf(u"A"));
  // Cancel comes first: the entry stays, though the click still posts a refresh.
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDCANCEL, false});
  EXPECT_TRUE(Click(remove));
  EXPECT_TRUE(list.Contains(u"A"));
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  EXPECT_TRUE(Click(remove));
  EXPECT_FALSE(list.Contains(u"A"));
  // A new command object looks into the store, which shows that the deletion did not wait for OK.
  EXPECT_FALSE(CUICmd_Favorite(&dm_).HasEntry(u"A"));
  const auto boxes = sys_->messageBoxes().Shown();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, u"delete A?");
}

TEST_F(EditSettingDialogTest, OkIsRefusedWhileTwoEntriesShareANameAndCommitsOtherwise) {
  HWND nameEdit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 30, 100, 20, dialog_,
                                  reinterpret_cast<HMENU>(kNameEditId), nullptr, nullptr);
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  auto dialog = std::make_unique<CDlgEditSetting>(nullptr, &dm_, "DLG_D048_EditSetting", true);
  CFavoriteDataCache& list = *dialog->GetList();
  EXPECT_EQ(reinterpret_cast<CFavoriteDataCache*>(dialog->GetUserData()), &list);
  // Read from a file under a stored name, then another entry selected.
  list.AppendEntry(FileEntry(u"A"));
  // Moves the selection off the duplicate, so that finding index 5 selected afterwards is the work
  // of OnOK.
  list.SetSelectedIndex(0);
  {
    CMsgInfo ok(WM_COMMAND, IDOK, 0, nullptr);
    EXPECT_EQ(dialog->OnOK(ok), 0);
  }
  EXPECT_FALSE(dialog->IsOkSet());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"m57"}));
  EXPECT_EQ(list.GetSelectedIndex(), 5);
  (void)nameEdit;

  // Renamed: OK is taken and the commit adds it at the window's end.
  list.GetSelectedEntry()->name = u"C";
  {
    CMsgInfo ok(WM_COMMAND, IDOK, 0, nullptr);
    dialog->OnOK(ok);
  }
  EXPECT_TRUE(dialog->IsOkSet());
  // OK has raised the flag but written nothing yet; the store changes in the OnDestroy call below.
  EXPECT_FALSE(CUICmd_Favorite(&dm_).HasEntry(u"C"));
  {
    CMsgInfo destroy(WM_DESTROY, 0, 0, nullptr);
    dialog->OnDestroy(destroy);
  }
  EXPECT_FALSE(dialog->IsOkSet());
  // The order is the position in the list: three built-ins at 0 to 2, A at 3, B at 4 and the new
  // entry at 5. The value 8 comes from FileEntry, and the comment was left empty.
  EXPECT_EQ(EntryValues(u"C"), "Order=5 Copies=8 Comment=");
  EXPECT_EQ(EntryValues(u"A"), "Order=3 Comment=first Copies=3");
}

TEST_F(EditSettingDialogTest, TheListShowsTheWorkingListsNamesAndSelection) {
  CFavoriteDataCache list(&dm_);
  CDspInfo_SelectFavoriteList info(&dm_, nullptr, &list);
  // Reads the options afresh at each call, so one helper serves before and after a change.
  auto texts = [&] {
    std::vector<std::u16string> shown;
    for (uint32_t i = 0; i < info.GetOptionCount(); ++i) shown.push_back(info.GetOptionText(i));
    return shown;
  };
  EXPECT_TRUE(info.UpdateOptions());
  EXPECT_EQ(texts(), list.GetNames());
  EXPECT_FALSE(info.UpdateOptions());
  list.SetSelectedIndex(list.IndexOf(u"B"));
  // The selection goes from 0 to 4 and counts as a change; the second call finds 4 on both sides
  // and answers false.
  EXPECT_TRUE(info.SyncFromModel());
  EXPECT_EQ(info.GetSelectedIndex(), 4u);
  EXPECT_FALSE(info.SyncFromModel());

  // A rename or a move fills the options anew.
  list.GetSelectedEntry()->name = u"C";
  EXPECT_TRUE(info.UpdateOptions());
  EXPECT_EQ(texts().back(), u"C");
  // Moves C from 4 to 3. The names are the same set, but their order differs, which is enough to
  // fill the options again.
  ASSERT_TRUE(MoveSelectedFavorite(list, true));
  EXPECT_TRUE(info.UpdateOptions());
  EXPECT_EQ(texts(), list.GetNames());
  EXPECT_TRUE(info.SyncFromModel());
  EXPECT_EQ(info.GetSelectedIndex(), 3u);

  // A selection past the options shows the first; choosing an entry makes
  // it the list's selected one without a write to the model.
  list.SetSelectedIndex(9);
  info.SyncFromModel();
  EXPECT_EQ(info.GetSelectedIndex(), 0u);
  // Emptied here so that the check at the end covers just the two calls of SelectIndex.
  dm_.writes.clear();
  EXPECT_TRUE(info.SelectIndex(nullptr, 2));
  EXPECT_EQ(list.GetSelectedIndex(), 2);
  EXPECT_FALSE(info.SelectIndex(nullptr, 2));
  EXPECT_TRUE(dm_.writes.empty());
}

TEST_F(EditSettingDialogTest, CancelCommitsNothing) {
  auto dialog = std::make_unique<CDlgEditSetting>(nullptr, &dm_, "DLG_D048_EditSetting", true);
  dialog->GetList()->AppendEntry(FileEntry(u"C"));
  // OnOK was not called, so the flag is down and the destroy message writes nothing.
  CMsgInfo destroy(WM_DESTROY, 0, 0, nullptr);
  dialog->OnDestroy(destroy);
  // The dialog goes before the store is read, so a write from its destructor would be noticed as
  // well.
  dialog.reset();
  EXPECT_FALSE(CUICmd_Favorite(&dm_).HasEntry(u"C"));
}

}  // namespace
}  // namespace sheetui
