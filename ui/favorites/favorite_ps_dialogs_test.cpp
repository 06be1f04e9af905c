/*
 * Drives the dialogs, the name boxes and the buttons by calling their handlers directly, with no
 * message loop. A test puts names into the favorites store, seeds the data manager dm_, builds the
 * object under test and, where a control needs real child windows, calls MakeWindows first.
 * Outcomes are read back from dm_.current for feature values, from dm_.settingsCalls for saves and
 * loads, and from the recorded message boxes. The name box tests run Initialize and then
 * InitDisplay before they type or select, because the list is filled there.
 */
#include "ui/favorites/favorite_ps_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "framework/settings/favorite_reg_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/testing/favorites_fixture.h"

namespace sheetui {
namespace {

// The ids tie two things together: SetUp maps control names to them as resources, and MakeWindows
// creates the child windows with them. Both sides have to use the same number for a control to
// find its window.
constexpr int kBoxId = 901;
constexpr int kSaveId = 902;
constexpr int kOtherId = 905;

// The PostScript flavour's dialogs over the favorites store of printer P1
// (no store object is made here: the saved settings are plain entry keys),
// "SettingNameSelect" with three settings and the placeholder, the
// messages' captions as "m<number>".
class SaveLoadSettingTest : public testing::FavoriteStoreTest {
 protected:
  void SetUp() override {
    FavoriteStoreTest::SetUp();
    // "None" has to be added first, because the placeholder's text is taken from the first option.
    // The three options after it supply the limit: four options in all give a GetMaxCount of 3.
    dm_.AddOption("SettingNameSelect", "None", u"(none)");
    for (const char* o : {"S1", "S2", "S3"}) dm_.AddOption("SettingNameSelect", o);
    // Three blanks lie within the range 1 to 8, so when later tests see them refused, the reason
    // is their content and not their length.
    dm_.featureAttributes[{"SettingName", "*MaxLength:"}] = {"8"};
    dm_.featureAttributes[{"SettingName", "*MinLength:"}] = {"1"};
    dm_.itemFeatures = {{"CMB_D018_SaveSettingName", "SettingNameSelect"},
                        {"CMB_D019_LoadSettingName", "SettingNameSelect"},
                        {"BTN_D018_DeleteSetting", "DeleteSetting"}};
    dm_.resources = {{"CMB_D018_SaveSettingName", kBoxId}, {"CMB_D019_LoadSettingName", kBoxId},
                     {"BTN_D018_SaveSetting", kSaveId}};
    dm_.current["SettingName"] = "";
    // Two of the texts carry an insertion mark so that tests can see what was inserted: "at most
    // %2" becomes "at most 3" and "delete %1?" becomes "delete B?".
    dm_.dllStrings = {{4016, u"m24"}, {4018, u"m29"}, {4019, u"at most %2"}, {4020, u"m30"}, {4022, u"m36"},
                      {4023, u"delete %1?"}, {4139, u"m59"}, {4166, u"m112"}, {4106, u"%1"}};
    // Sets up which corrections ask message 59 after a load. Copies has a usable name and asks;
    // Odd is named "unknown" and Nameless has no entry here at all, and neither of them may ask.
    // DeviceCollate has a name and still must not ask.
    dm_.featureNames = {{"Copies", u"Copies"}, {"DeviceCollate", u"Collate"}, {"Odd", u"unknown"}};
  }
  void TearDown() override {
    // Destroying the parent takes the child windows with it, so the other handles need no cleanup.
    // The handle is null in tests that never call MakeWindows.
    if (dialog_) DestroyWindow(dialog_);
    FavoriteStoreTest::TearDown();
  }
  // Writing the "Order" value is enough to make an entry exist. The numbers follow the arguments
  // from 0, so Saved({u"A", u"B"}) gives A 0 and B 1, and the list tests expect the names in that
  // order.
  void Saved(std::initializer_list<const char16_t*> names) {
    int order = 0;
    for (const char16_t* name : names) SetEntryValue(name, u"Order", Kppf::Utf8ToWide(std::to_string(order++)));
  }
  // Returns the captions in the order shown since the last Clear. Tests compare the whole vector,
  // so an unexpected extra message fails them as well as a missing one.
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const compat::MessageBoxRecord& box : sys_->messageBoxes().Shown())
      captions.push_back(Kppf::WideToUtf8(box.caption));
    return captions;
  }
  // A feature without a value gives "(none)", which keeps it apart from one that is set to an
  // empty text. This has nothing to do with the placeholder entry of the same wording.
  std::string Current(const std::string& feature) {
    const auto it = dm_.current.find(feature);
    return it == dm_.current.end() ? "(none)" : it->second;
  }
  // A dialog window with the name box, the Save button, Cancel and one more
  // button.
  void MakeWindows(DWORD boxStyle = CBS_DROPDOWN) {
    dialog_ = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_NE(dialog_, nullptr);
    // The default CBS_DROPDOWN gives the box an edit field, which the typing tests need. The load
    // test passes CBS_DROPDOWNLIST, which has no such field.
    box_ = CreateWindowExW(0, WC_COMBOBOXW, u"", WS_CHILD | WS_VISIBLE | CBS_HASSTRINGS | boxStyle, 0, 0, 200, 200,
                           dialog_, reinterpret_cast<HMENU>(kBoxId), nullptr, nullptr);
    save_ = Child(u"Save", kSaveId);
    cancel_ = Child(u"Cancel", IDCANCEL);
    other_ = Child(u"Other", kOtherId);
  }
  HWND Child(const char16_t* text, int id) {
    return CreateWindowExW(0, u"BUTTON", text, WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, dialog_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  std::vector<std::u16string> Items() {
    std::vector<std::u16string> items;
    const LRESULT n = SendMessageW(box_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // CB_GETLBTEXT is given no buffer size, so the array must be longer than the longest item
      // plus its terminator. Tests with longer names would have to enlarge it.
      WCHAR text[64] = {};
      SendMessageW(box_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  // Changes the field only. A test that wants the reaction to typing calls OnEditUpdate itself
  // afterwards.
  void Type(const std::u16string& text) { SetWindowTextW(box_, text.c_str()); }

  HWND dialog_ = nullptr;
  HWND box_ = nullptr;
  HWND save_ = nullptr;
  HWND cancel_ = nullptr;
  HWND other_ = nullptr;
};

// Covers the checks of OnOK around a limit of three names. With two saved, "C" still fits; with
// three, "D" is refused by message 29, while "B" may be overwritten because the list does not
// grow. The case with four saved names shows that the limit also holds once it has been exceeded.
TEST_F(SaveLoadSettingTest, SavingChecksTheNameAndTheLimit) {
  struct Case {
    const char* what;
    std::vector<const char16_t*> saved;
    const char* name;
    int reply;
    std::vector<std::string> boxes;
    bool saves;
  } cases[] = {
      {"no name", {u"A"}, "", IDOK, {"m24"}, false},
      {"a new name with room", {u"A", u"B"}, "C", IDOK, {}, true},
      {"a saved name, overwrite confirmed", {u"A"}, "A", IDOK, {"m30"}, true},
      {"a saved name, not confirmed", {u"A"}, "A", IDCANCEL, {"m30"}, false},
      {"a new name at the limit", {u"A", u"B", u"C"}, "D", IDOK, {"m29"}, false},
      {"a new name past the limit", {u"A", u"B", u"C", u"D"}, "E", IDOK, {"m29"}, false},
      {"a saved name at the limit", {u"A", u"B", u"C"}, "B", IDOK, {"m30"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the names of the previous case; otherwise they would count towards this case's limit
    // and could turn a new name into a saved one.
    sys_->registry().DeleteKey(HKEY_CURRENT_USER, StorePath());
    for (size_t i = 0; i < c.saved.size(); ++i) SetEntryValue(c.saved[i], u"Order", Kppf::Utf8ToWide(std::to_string(i)));
    sys_->messageBoxes().Clear();
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{c.reply, false});
    // The name goes straight into the model without a name box, so only the dialog's own checks
    // are exercised here.
    dm_.current["SettingName"] = c.name;
    dm_.settingsCalls.clear();
    CDlgSaveSetting dialog(nullptr, &dm_, "DLG_D018_SaveSetting", true);
    // The counts in the table only make sense with a limit of 3, so a change to the options in
    // SetUp stops the test here.
    ASSERT_EQ(dialog.GetFavoriteInfo()->GetUIInfo().GetMaxCount(), 3);
    CMsgInfo ok(WM_COMMAND, IDOK, 0, nullptr);
    dialog.OnOK(ok);
    EXPECT_EQ(Captions(), c.boxes);
    // Each call is recorded as its kind of action and its number, so one "save 5" means exactly
    // one save, and an empty list means that nothing was written.
    EXPECT_EQ(dm_.settingsCalls, c.saves ? std::vector<std::string>{"save 5"} : std::vector<std::string>{});
  }
}

TEST_F(SaveLoadSettingTest, TheLimitMessageNamesTheLimit) {
  Saved({u"A", u"B", u"C"});
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  dm_.current["SettingName"] = "New";
  CDlgSaveSetting dialog(nullptr, &dm_, "DLG_D018_SaveSetting", true);
  CMsgInfo ok(WM_COMMAND, IDOK, 0, nullptr);
  dialog.OnOK(ok);
  ASSERT_EQ(sys_->messageBoxes().Shown().size(), 1u);
  EXPECT_NE(sys_->messageBoxes().Shown()[0].text.find(u"at most 3"), std::u16string::npos);
}

// Follows a load through its two load calls, the reset of fixed features, the solving of the
// opening rules and the optional save back. "save 5" is expected only where message 59 was shown
// and answered with OK.
TEST_F(SaveLoadSettingTest, LoadingResolvesResetsAndSavesBack) {
  struct Case {
    const char* what;
    std::vector<Kppf::CstSolution> corrections;
    bool fixed;  // Duplex held at "None" by the customisation, loaded as "DuplexLongEdge"
    int reply;
    std::vector<std::string> boxes;
    std::vector<std::string> calls;
  } cases[] = {
      {"nothing to correct", {{"DocProp", "OPEN"}}, false, IDOK, {}, {"load 5 1", "load 5 1"}},
      {"a correction confirmed", {{"DocProp", "OPEN"}, {"Copies", "1"}}, false, IDOK, {"m59"},
       {"load 5 1", "load 5 1", "save 5"}},
      {"a correction declined", {{"Copies", "1"}}, false, IDCANCEL, {"m59"}, {"load 5 1", "load 5 1"}},
      {"corrections that do not count", {{"DeviceCollate", "On"}, {"Odd", "x"}, {"Nameless", "y"}}, false, IDOK, {},
       {"load 5 1", "load 5 1"}},
      {"a fixed feature reset", {}, true, IDOK, {"m112"}, {"load 5 1", "load 5 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sys_->messageBoxes().Clear();
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{c.reply, false});
    // The customisation flags live in model_, whereas the feature types and values live in dm_.
    // Clearing them keeps the Duplex flag of one case from reaching the next.
    model_.featureAttributes.clear();
    if (c.fixed) model_.featureAttributes[{"Duplex", "*CustomizeFlag:"}] = {"NotChange"};
    // A printer feature held the same way stays as loaded.
    model_.featureAttributes[{"Copies", "*CustomizeFlag:"}] = {"NotChange"};
    dm_.featureAttributes[{"Copies", "*Featuretype:"}] = {"PRINTER_PROPERTY"};
    dm_.current["SettingName"] = "Mine";
    // The load brings its own values, "SettingName" among them.
    dm_.loaded = {{"Duplex", "DuplexLongEdge"}, {"Copies", "4"}, {"SettingName", ""}};
    // The answer is keyed by the rule being solved: asking for DocProp at OPEN returns this case's
    // corrections. The first two cases return DocProp itself among them, which must not raise a
    // message.
    dm_.solveAnswers = {{{"DocProp", "OPEN"}, c.corrections}};
    dm_.settingsCalls.clear();
    CDlgLoadSetting dialog(nullptr, &dm_, "DLG_D019_LoadSetting", true);
    CMsgInfo ok(WM_COMMAND, IDOK, 0, nullptr);
    dialog.OnOK(ok);
    EXPECT_EQ(Captions(), c.boxes);
    EXPECT_EQ(dm_.settingsCalls, c.calls);
    EXPECT_EQ(Current("SettingName"), "Mine");
    // In the fixed case the loaded DuplexLongEdge has to give way to "None", so the reset must
    // come after the loads; done earlier, it would be overwritten.
    EXPECT_EQ(Current("Duplex"), c.fixed ? "None" : "DuplexLongEdge");
    bool copiesCorrected = false;
    // The corrected value is expected even where message 59 was declined. The answer decides only
    // whether the setting is saved back, not whether the correction applies: Copies goes from the
    // loaded 4 to 1 in both cases.
    for (const auto& s : c.corrections) copiesCorrected |= s.feature == "Copies";
    EXPECT_EQ(Current("Copies"), copiesCorrected ? "1" : "4");
  }
}

TEST_F(SaveLoadSettingTest, TheSaveBoxListsTheNamesThenThePlaceholder) {
  // One name more than the limit, so that "D" has to be missing from the list.
  Saved({u"A", u"B", u"C", u"D"});
  ASSERT_NO_FATAL_FAILURE(MakeWindows());
  dm_.current["SettingName"] = "B";
  CDspFavoriteInfo info(&dm_, kBoxId, printer_);
  CEditComboBox_Favorite_PS box(nullptr, &dm_, dialog_, "CMB_D018_SaveSettingName", &info.GetRegInfo(),
                                &info.GetUIInfo());
  box.Initialize(nullptr);
  CButton_FavoriteOk_PS save(nullptr, &dm_, dialog_, "BTN_D018_SaveSetting", "DLG_D018_SaveSetting");
  save.Initialize(nullptr);
  box.InitDisplay(nullptr);
  save.InitDisplay(nullptr);
  // At most GetMaxCount names, then the placeholder.
  EXPECT_EQ(Items(), (std::vector<std::u16string>{u"A", u"B", u"C", u"(none)"}));
  EXPECT_EQ(box.GetNameCount(), 3u);
  // "B" was set before InitDisplay, so the empty value shows that the save dialog starts without a
  // name instead of keeping the old one.
  EXPECT_EQ(Current("SettingName"), "");
  EXPECT_FALSE(IsWindowEnabled(save_));

  // Typing enables Save; the placeholder's text and an empty field do not.
  CMsgInfo edit(WM_COMMAND, MAKEWPARAM(kBoxId, CBN_EDITUPDATE), 0, dialog_);
  Type(u"x");
  box.OnEditUpdate(edit);
  EXPECT_TRUE(IsWindowEnabled(save_));
  Type(u"");
  box.OnEditUpdate(edit);
  EXPECT_FALSE(IsWindowEnabled(save_));
  Type(u"(none)");
  box.OnEditUpdate(edit);
  EXPECT_FALSE(IsWindowEnabled(save_));

  // A choice from the list names the setting; the placeholder none.
  SendMessageW(box_, CB_SETCURSEL, 1, 0);
  // CB_SETCURSEL sends no notification to the parent, so the handler is called by hand. Position 1
  // is "B".
  CMsgInfo chosen(WM_COMMAND, MAKEWPARAM(kBoxId, CBN_SELENDOK), 0, dialog_);
  box.OnSelEndOk(chosen);
  EXPECT_EQ(Current("SettingName"), "B");
  EXPECT_TRUE(chosen.IsRefreshPosted());
  // The placeholder follows the names at positions 0 to 2, so its position 3 equals GetNameCount
  // and matches no saved name.
  SendMessageW(box_, CB_SETCURSEL, 3, 0);
  CMsgInfo placeholder(WM_COMMAND, MAKEWPARAM(kBoxId, CBN_SELENDOK), 0, dialog_);
  box.OnSelEndOk(placeholder);
  EXPECT_EQ(Current("SettingName"), "");
}

TEST_F(SaveLoadSettingTest, NamesAreCheckedWhenLeavingAndAtOK) {
  Saved({u"A"});
  ASSERT_NO_FATAL_FAILURE(MakeWindows());
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  CDspFavoriteInfo info(&dm_, kBoxId, printer_);
  CEditComboBox_Favorite_PS box(nullptr, &dm_, dialog_, "CMB_D018_SaveSettingName", &info.GetRegInfo(),
                                &info.GetUIInfo());
  box.Initialize(nullptr);
  box.InitDisplay(nullptr);
  CMsgInfo leave(WM_COMMAND, MAKEWPARAM(kBoxId, CBN_KILLFOCUS), 0, dialog_);

  // Only blanks: refused when leaving for another control, not for Cancel.
  Type(u"   ");
  SetFocus(cancel_);
  box.OnEditKillFocus(leave);
  EXPECT_TRUE(sys_->messageBoxes().Shown().empty());
  SetFocus(other_);
  box.OnEditKillFocus(leave);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"m24"}));
  // The flag must be down again once the box is closed, because the check on leaving is skipped
  // while a message is up.
  EXPECT_FALSE(box.IsBusy());
  // ... and at OK, where the old name goes back.
  dm_.current["SettingName"] = "A";
  Type(u"   ");
  EXPECT_FALSE(box.Validate());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"m24", "m24"}));
  EXPECT_EQ(box.GetText(), u"A");
  // A field that holds a refused name may not be left (a third message).
  Type(u"   ");
  EXPECT_FALSE(box.CanLeave());

  // An accepted name is "SettingName"; the placeholder text counts as none.
  Type(u"Mine");
  EXPECT_TRUE(box.Validate());
  EXPECT_EQ(Current("SettingName"), "Mine");
  Type(u"(none)");
  SetFocus(other_);
  CMsgInfo again(WM_COMMAND, MAKEWPARAM(kBoxId, CBN_KILLFOCUS), 0, dialog_);
  box.OnEditKillFocus(again);
  EXPECT_EQ(Current("SettingName"), "");
  // Still the three messages caused by the blanks: neither the accepted name nor the placeholder's
  // text added one.
  EXPECT_EQ(Captions().size(), 3u);
  // An empty field may always be left.
  Type(u"");
  EXPECT_TRUE(box.CanLeave());
}

TEST_F(SaveLoadSettingTest, DeleteIsOfferedForSavedNamesOnly) {
  Saved({u"A", u"B"});
  ASSERT_NO_FATAL_FAILURE(MakeWindows());
  CDspFavoriteInfo info(&dm_, kBoxId, printer_);
  CCstHandler_DeleteSetting handler(&info.GetRegInfo(), &dm_);
  dm_.current["SettingName"] = "";
  EXPECT_EQ(handler.GetFeatureState("DeleteSetting"), kDeleteSettingDisabledState);
  dm_.current["SettingName"] = "Other";
  EXPECT_EQ(handler.GetFeatureState("DeleteSetting"), kDeleteSettingDisabledState);
  dm_.current["SettingName"] = "B";
  // With a saved name the handler passes on the rules' own state, which is 0 here because no rule
  // restricts the feature.
  EXPECT_EQ(handler.GetFeatureState("DeleteSetting"), 0);

  // Cancel keeps it; OK deletes it, and the list is to be filled again.
  CButton_DeleteSetting button(nullptr, &dm_, dialog_, "BTN_D018_DeleteSetting", "DLG_D018_SaveSetting",
                               &info.GetRegInfo(), &info.GetUIInfo());
  button.Initialize(nullptr);
  // Lowered by hand so that the later checks show what the button did: the flag has to stay down
  // after Cancel and go up after OK.
  info.GetUIInfo().SetListChanged(false);
  // A queued reply answers a single box, which lets one test cancel the first question and confirm
  // the second.
  sys_->messageBoxes().QueueReply(IDCANCEL);
  CMsgInfo click(WM_COMMAND, MAKEWPARAM(903, BN_CLICKED), 0, dialog_);
  EXPECT_EQ(button.OnCommand(click), 1);
  EXPECT_EQ(info.GetRegInfo().GetCount(), 2u);
  EXPECT_FALSE(info.GetUIInfo().IsListChanged());
  sys_->messageBoxes().QueueReply(IDOK);
  CMsgInfo confirmed(WM_COMMAND, MAKEWPARAM(903, BN_CLICKED), 0, dialog_);
  button.OnCommand(confirmed);
  EXPECT_EQ(info.GetRegInfo().GetCount(), 1u);
  // Only the current name, "B", was removed; "A" has moved nowhere and is still first.
  EXPECT_EQ(info.GetRegInfo().GetName(0), u"A");
  EXPECT_TRUE(info.GetUIInfo().IsListChanged());
  EXPECT_TRUE(confirmed.IsRefreshPosted());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"m36", "m36"}));
  EXPECT_NE(sys_->messageBoxes().Shown()[1].text.find(u"delete B?"), std::u16string::npos);
  // The deleted name disables the button.
  EXPECT_EQ(handler.GetFeatureState("DeleteSetting"), kDeleteSettingDisabledState);
}

TEST_F(SaveLoadSettingTest, TheLoadBoxSelectsTheCurrentSetting) {
  Saved({u"A", u"B"});
  ASSERT_NO_FATAL_FAILURE(MakeWindows(CBS_DROPDOWNLIST));
  dm_.current["SettingName"] = "B";
  // The option the selection of "B" leaves in the model (the engine's
  // write, which this data manager does not make).
  dm_.current["SettingNameSelect"] = "S1";
  CDspFavoriteInfo info(&dm_, kBoxId, printer_);
  CComboBox_Favorite_PS box(nullptr, &dm_, dialog_, "CMB_D019_LoadSettingName", &info.GetRegInfo(),
                            &info.GetUIInfo());
  box.Initialize(nullptr);
  box.InitDisplay(nullptr);
  EXPECT_EQ(Items(), (std::vector<std::u16string>{u"A", u"B", u"(none)"}));
  // Index 1 is "B". Unlike the save box, this one keeps the name it finds and selects its entry.
  EXPECT_EQ(SendMessageW(box_, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Current("SettingName"), "B");
}

// Alt+D keeps the focus in the box while its text may not be left.
TEST_F(SaveLoadSettingTest, AltDKeepsTheFocusOnARefusedName) {
  ASSERT_NO_FATAL_FAILURE(MakeWindows());
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  CDspFavoriteInfo info(&dm_, kBoxId, printer_);
  CEditComboBox_Favorite_PS box(nullptr, &dm_, dialog_, "CMB_D018_SaveSettingName", &info.GetRegInfo(),
                                &info.GetUIInfo());
  box.Initialize(nullptr);
  box.InitDisplay(nullptr);
  Type(u"   ");
  // The focus is moved away first, so finding it in the edit field afterwards proves that the key
  // handling put it there.
  SetFocus(other_);
  CMsgInfo altD(WM_SYSKEYDOWN, 'D', 0, dialog_);
  EXPECT_EQ(box.WindowProc(altD), 1);
  EXPECT_EQ(GetFocus(), box.GetEditWindow());
}

}  // namespace
}  // namespace sheetui
