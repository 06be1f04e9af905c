/*
 * Drives the name box, the comment box and the save of the favorites' save dialog against a fake
 * data model, a test registry and recorded message boxes. A test puts a feature's current value or
 * a typed text in place, binds the control with Bind, calls one handler directly and then reads
 * back the model, the registry entry or the boxes shown. No dialog is opened: Save and Validate
 * are called on their own, and only the focus test creates real windows. The fake's options,
 * attributes and strings must be set before Bind, since a control may read them from then on.
 */
#include "ui/favorites/favorite_save_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/testing/debug_output.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/favorite_combo_fixture.h"

namespace sheetui {
namespace {

// The name box with the text a test types, bound to "FavoriteNameSelect".
class TypedNameBox : public CEditComboBox_Favoriate_PCLQWL {
 public:
  // The dialog window is needed only by the test that moves the focus; the other tests leave it
  // null and work without any window.
  TypedNameBox(Kppf::IDataMgr* dataMgr, HWND dialog = nullptr)
      : CEditComboBox_Favoriate_PCLQWL(nullptr, dataMgr, dialog, "CMB_D058_SaveSettingName") {}
  // Stands in for the text of the edit field, so a test types by assigning to typed and then
  // calling the handler itself.
  std::u16string GetText() override { return typed; }
  std::u16string typed;
};

// Adds the two bindings of the save dialog, the name's length limits and the message strings to
// the shared favorite fixture.
class SaveSettingTest : public testing::FavoriteComboTest {
 protected:
  // The base set-up runs first, as the lines below add to the model and system it provides. The
  // name may have 1 to 8 bytes unless a test sets another limit.
  void SetUp() override {
    FavoriteComboTest::SetUp();
    dm_.itemFeatures["CMB_D058_SaveSettingName"] = "FavoriteNameSelect";
    dm_.itemFeatures["EDT_D058_FavoriteCommentSave"] = "FavoriteCommentSave";
    dm_.featureAttributes[{"FavoriteNameSelect", "*MaxLength:"}] = {"8"};
    dm_.featureAttributes[{"FavoriteNameSelect", "*MinLength:"}] = {"1"};
    // The captions are short marks, so a test can tell which message was shown by comparing
    // captions. The texts with %2 show that the limit or the name was filled in.
    dm_.dllStrings[4016] = u"m24";
    dm_.dllStrings[4018] = u"m29";
    dm_.dllStrings[4019] = u"at most %2";
    dm_.dllStrings[4099] = u"m57";
    dm_.dllStrings[4105] = u"%2 exists";
    dm_.current["FavoriteNameSelect"] = "";
    // Each message box is answered with OK at once; without a standing reply the tests that expect
    // a refusal would have no answer to go on with.
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  }
  // SetFeature is called explicitly after Initialize, so the display information holds its options
  // and binding before the test acts. The ASSERT leaves only this helper on failure, not the
  // calling test.
  void Bind(CCtrlBase& control) {
    control.Initialize(nullptr);
    ASSERT_NE(control.GetDspInfo(), nullptr);
    control.GetDspInfo()->SetFeature(dm_.itemFeatures[control.GetName()]);
  }
};

// Each row reaches one check of Validate and passes those before it. "123456789" has 9 characters
// against a maximum of 8. "Fresh" with 2 entries and 2 options is refused because 2 is not below
// 2, while 2 entries and 3 options leave room for one more.
TEST_F(SaveSettingTest, TheNameIsCheckedInOrderAtOK) {
  struct Case {
    const char* what;
    std::u16string text;
    int users;    // user entries before
    int options;  // options of "SelectFavoriteName"
    bool accepted;
    std::vector<std::string> boxes;
    std::string texts;  // the boxes' texts
  } cases[] = {
      {"blanks", u"   ", 1, 4, false, {"m24"}, ""},
      {"too long", u"123456789", 1, 4, false, {"m24"}, ""},
      {"a built-in's name", u"Last Used", 1, 4, false, {"m24"}, ""},
      {"an existing name", u"User1", 1, 4, false, {"m57"}, "User1 exists"},
      {"a new name with the list full", u"Fresh", 2, 2, false, {"m29"}, "at most 2"},
      {"a new name with the list past full", u"Fresh", 3, 2, false, {"m29"}, "at most 2"},
      {"a new name with room", u"Fresh", 2, 3, true, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one fixture, so the stored entries and the recorded boxes of the row before
    // are removed first; a leftover entry would change the count that the limit is compared with.
    sys_->registry().DeleteKey(HKEY_CURRENT_USER, StorePath());
    sys_->messageBoxes().Clear();
    for (int i = 1; i <= c.users; ++i) AddUserEntry(u"User" + Kppf::Utf8ToWide(std::to_string(i)), u"", {});
    // Only the number of options matters for the limit, so they all carry the same dummy name.
    dm_.options["SelectFavoriteName"].assign(static_cast<size_t>(c.options), "N");
    // A marker value: if it is still there after a refusal, Validate has not written the refused
    // name to the model.
    dm_.current["FavoriteNameSelect"] = "before";
    TypedNameBox box(&dm_);
    Bind(box);
    std::vector<uint32_t> flagsWhileShown;
    // The flags are sampled from inside the box display, the only moment at which the message flag
    // can be seen set.
    sys_->messageBoxes().SetOnShow([&](const compat::MessageBoxRecord&) { flagsWhileShown.push_back(box.GetFlags()); });
    box.typed = c.text;
    EXPECT_EQ(box.Validate(), c.accepted);
    // The callback holds references to box and flagsWhileShown, which end with this row, so it is
    // taken off before they go.
    sys_->messageBoxes().SetOnShow(nullptr);
    EXPECT_EQ(Captions(), c.boxes);
    std::string texts;
    for (const auto& shown : sys_->messageBoxes().Shown()) texts += Kppf::WideToUtf8(shown.text);
    // Rows that expect m24 give no text, so for them only the caption is checked.
    if (!c.texts.empty()) EXPECT_NE(texts.find(c.texts), std::string::npos) << texts;
    // The flag is up while a box is, and down after.
    for (uint32_t flags : flagsWhileShown) EXPECT_EQ(flags & kEditComboMessageShown, kEditComboMessageShown);
    EXPECT_EQ(box.GetFlags() & kEditComboMessageShown, 0u);
    // Only an accepted name reaches the model, which the save reads.
    EXPECT_EQ(Current("FavoriteNameSelect"), c.accepted ? Kppf::WideToUtf8(c.text) : "before");
  }
}

// With "SelectFavoriteName" missing from the options there is no count to compare with, and that
// must not be read as a limit of 0: the second entry is accepted.
TEST_F(SaveSettingTest, WithoutALimitFeatureAnyNumberIsTaken) {
  AddUserEntry(u"User1", u"", {});
  dm_.options.erase("SelectFavoriteName");
  TypedNameBox box(&dm_);
  Bind(box);
  box.typed = u"Fresh";
  EXPECT_TRUE(box.Validate());
}

// The save at destroy: a new entry goes last with its comment and the
// values that are not defaults, and becomes current; an existing one is
// overwritten in place.
TEST_F(SaveSettingTest, SavingWritesTheCurrentSettings) {
  // This entry comes out as order 3, so the new one below must get 4. Its old Copies value of 3 is
  // there to show later that overwriting clears what was stored.
  AddUserEntry(u"Mine", u"old", {{"Copies", u"3"}, {"Duplex", u"DuplexLongEdge"}});
  dm_.current["Duplex"] = "DuplexShortEdge";
  // Copies is at its default of 1 and must be missing from the saved entry, while Duplex and
  // PaperSize differ from theirs and are written.
  dm_.current["Copies"] = "1";
  dm_.current["PaperSize"] = "Letter";
  dm_.current["FavoriteNameSelect"] = "New";
  dm_.current["FavoriteCommentSave"] = "for letters";
  CDlgFavoriteSaveSetting dialog(nullptr, &dm_, "DLG_D058_SaveSetting", true);
  EXPECT_TRUE(dialog.Save());
  EXPECT_EQ(EntryValues(u"New"), "Order=4 Comment=for letters Duplex=DuplexShortEdge PaperSize=Letter");
  EXPECT_EQ(Current("FavoriteCurrentSelName"), "New");

  // Second save, onto the existing name: the order stays 3, the empty comment replaces "old", and
  // Copies 3 disappears because the current 1 is a default. PaperSize is back at its default A4
  // and is left out too.
  dm_.current["FavoriteNameSelect"] = "Mine";
  dm_.current["FavoriteCommentSave"] = "";
  dm_.current["PaperSize"] = "A4";
  EXPECT_TRUE(dialog.Save());
  EXPECT_EQ(EntryValues(u"Mine"), "Order=3 Comment= Duplex=DuplexShortEdge");
  EXPECT_EQ(Current("FavoriteCurrentSelName"), "Mine");
}

// A store whose third value write fails.
class FailingStore : public CUICmd_Favorite {
 public:
  using CUICmd_Favorite::CUICmd_Favorite;
  // The count goes up before the test, so calls 1 and 2 reach the real store, call 3 fails without
  // writing, and later calls would pass again.
  bool WriteValue(const std::u16string& name, const std::string& feature, const std::u16string& value) override {
    if (++writes_ == 3) return false;
    return CUICmd_Favorite::WriteValue(name, feature, value);
  }

 private:
  // Counts per store object. As each Save asks for a new store, every save starts from 0 and fails
  // at its own third value.
  int writes_ = 0;
};

// Replaces only the store, so the Save under test is the real one, including its clean-up after a
// failure.
class FailingSaveDialog : public CDlgFavoriteSaveSetting {
 public:
  FailingSaveDialog(Kppf::IDataMgr* dataMgr) : CDlgFavoriteSaveSetting(nullptr, dataMgr, "DLG_D058_SaveSetting", true) {}
  std::unique_ptr<CUICmd_Favorite> CreateFavoriteCommand() override {
    return std::make_unique<FailingStore>(GetDataMgr());
  }
};

// Three values differ from their defaults and are written as Duplex, PaperSize, Copies, so the
// third write that fails is Copies. The comment does not count, as it is stored by the time the
// third value fails.
TEST_F(SaveSettingTest, AFailedSaveLeavesNoHalfEntry) {
  AddUserEntry(u"Mine", u"old", {{"Copies", u"3"}});
  dm_.current["Duplex"] = "DuplexLongEdge";
  dm_.current["PaperSize"] = "Letter";
  dm_.current["Copies"] = "4";
  dm_.current["FavoriteCurrentSelName"] = "Mine";
  dm_.current["FavoriteNameSelect"] = "New";
  dm_.current["FavoriteCommentSave"] = "c";
  // The whole store is kept as text, so the comparison after the failure also catches changes to
  // other entries or to their order.
  const std::string before = Dump();
  sys_->debugOutput().Clear();
  FailingSaveDialog dialog(&dm_);
  EXPECT_FALSE(dialog.Save());
  // The new entry went again; nothing else changed.
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(Current("FavoriteCurrentSelName"), "Mine");
  EXPECT_NE(sys_->debugOutput().Joined().find(u"\"New\" failed at the value of Copies"), std::u16string::npos);

  // An overwritten entry keeps what was written before the failure.
  dm_.current["FavoriteNameSelect"] = "Mine";
  // The same failure on an existing entry: Duplex and PaperSize are already in, the old Copies
  // value was cleared before the writes, and the entry is not deleted.
  FailingSaveDialog again(&dm_);
  EXPECT_FALSE(again.Save());
  EXPECT_EQ(EntryValues(u"Mine"), "Order=3 Comment=c Duplex=DuplexLongEdge PaperSize=Letter");
}

// The stale comment placed in the model shows that the first display overwrites it. A built-in
// name gives an empty name field, as it could not be saved under, but its comment is still
// offered.
TEST_F(SaveSettingTest, OpeningOnABuiltInShowsNoNameAndItsComment) {
  dm_.optionAttributes[{"FavoriteDefaultList", "Standard", "*Comment:"}] = {"Factory settings"};
  dm_.current["FavoriteCurrentSelName"] = "Standard";
  dm_.current["FavoriteCommentSave"] = "stale";
  TypedNameBox box(&dm_);
  Bind(box);
  box.InitDisplay(nullptr);
  EXPECT_EQ(box.GetDspInfo()->GetText(), u"");
  CEditBox_CommentSave comment(nullptr, &dm_, nullptr, "EDT_D058_FavoriteCommentSave");
  Bind(comment);
  comment.InitDisplay(nullptr);
  EXPECT_EQ(Current("FavoriteCommentSave"), "Factory settings");

  // A user favorite shows its name and comment.
  AddUserEntry(u"Mine", u"mine", {});
  dm_.current["FavoriteCurrentSelName"] = "Mine";
  box.InitDisplay(nullptr);
  EXPECT_EQ(box.GetDspInfo()->GetText(), u"Mine");
  comment.InitDisplay(nullptr);
  EXPECT_EQ(Current("FavoriteCommentSave"), "mine");
}

// UpdateOptions compares names with the stored entries, so it reports false until an entry is
// added behind its back, then refills and reports true.
TEST_F(SaveSettingTest, TheListOffersOnlyUserEntries) {
  AddUserEntry(u"Mine", u"", {});
  TypedNameBox box(&dm_);
  Bind(box);
  CDspInfo* info = box.GetDspInfo();
  ASSERT_EQ(info->GetOptionCount(), 1u);
  EXPECT_EQ(info->GetOptionText(0), u"Mine");
  EXPECT_FALSE(info->UpdateOptions());
  AddUserEntry(u"Yours", u"", {});
  EXPECT_TRUE(info->UpdateOptions());
  EXPECT_EQ(info->GetOptionCount(), 2u);
}

// In code page 932 each of the two Japanese characters takes 2 bytes. "ab" plus both is 2 + 2 + 2
// = 6 bytes, over the limit of 5; cutting at byte 5 would split the second one, so the text ends
// after 4 bytes.
TEST_F(SaveSettingTest, TypingIsCutToWholeCharacters) {
  sys_->setAnsiCodePage(932);
  dm_.featureAttributes[{"FavoriteNameSelect", "*MaxLength:"}] = {"5"};
  TypedNameBox box(&dm_);
  Bind(box);
  box.typed = u"ab\u65E5\u672C";
  CMsgInfo message(WM_COMMAND, MAKEWPARAM(0, CBN_EDITUPDATE), 0, nullptr);
  box.OnEditUpdate(message);
  EXPECT_EQ(box.GetDspInfo()->GetText(), u"ab\u65E5");
  // The same 4 bytes typed again are within the limit and must pass unchanged.
  box.typed = u"ab\u65E5";
  box.OnEditUpdate(message);
  EXPECT_EQ(box.GetDspInfo()->GetText(), u"ab\u65E5");
}

// The kill-focus check: skipped when the focus goes to Cancel; a refused
// text elsewhere shows 24, an accepted one reaches the model.
TEST_F(SaveSettingTest, LeavingTheNameForCancelSkipsTheCheck) {
  // Real windows are used because the check depends on which control has the focus. The Cancel
  // button is recognised by its ID, IDCANCEL, so the other button gets a different one.
  const HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                      nullptr);
  ASSERT_NE(dialog, nullptr);
  const HWND cancel = CreateWindowExW(0, u"BUTTON", u"Cancel", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, dialog,
                                      reinterpret_cast<HMENU>(IDCANCEL), nullptr, nullptr);
  const HWND other = CreateWindowExW(0, u"BUTTON", u"Other", WS_CHILD | WS_VISIBLE, 60, 0, 50, 20, dialog,
                                     reinterpret_cast<HMENU>(5), nullptr, nullptr);
  TypedNameBox box(&dm_, dialog);
  Bind(box);
  box.typed = u"  ";
  CMsgInfo message(WM_COMMAND, MAKEWPARAM(0, CBN_KILLFOCUS), 0, dialog);
  SetFocus(cancel);
  box.OnEditKillFocus(message);
  EXPECT_TRUE(sys_->messageBoxes().Shown().empty());
  SetFocus(other);
  box.OnEditKillFocus(message);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"m24"}));
  box.typed = u"Fine";
  // A fresh message, so that a posted refresh can only come from the accepted text and not from
  // the refused one before.
  CMsgInfo accepted(WM_COMMAND, MAKEWPARAM(0, CBN_KILLFOCUS), 0, dialog);
  box.OnEditKillFocus(accepted);
  EXPECT_EQ(Current("FavoriteNameSelect"), "Fine");
  EXPECT_EQ(box.GetLastAccepted(), u"Fine");
  EXPECT_TRUE(accepted.IsRefreshPosted());
  DestroyWindow(dialog);
}

}  // namespace
}  // namespace sheetui
