/*
 * Drives the list box, the name edit and the comment edit of the Edit Settings dialog through real
 * windows and checks what they leave in the working list. A test first selects an entry and
 * creates a child window under the control's ID, then binds the control to it and hands it the
 * notifications a dialog would route. Results are read from the window text, the working list, the
 * captions of the message boxes, the focus and the refresh posted to the dialog. The model and the
 * working list are shared by the controls of a test, so a control must go before the list it was
 * given.
 */
#include "ui/favorites/edit_setting_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/debug_output.h"
#include "compat/testing/gdi.h"
#include "compat/testing/message_box.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/favorites/edit_setting_dialog.h"
#include "ui/favorites/favorite_data_cache.h"
#include "ui/testing/favorite_combo_fixture.h"
#include "ui/testing/favorite_tree_fixture.h"

namespace sheetui {
namespace {

constexpr int kNameEditId = 0x201;
constexpr int kCommentEditId = 0x202;
// In decimal this is 515, the item number the debug text of the list test expects.
constexpr int kListId = 0x203;

// The Edit Settings dialog's list and edits over the favorites store of
// the fixture (the built-ins, then the user entries A and B) and a model
// that lists their features, in headless windows.
class EditSettingControlsTest : public testing::FavoriteComboTest {
 protected:
  // The user entries go into the store before the working list is made, because the list is loaded
  // from the store when it is constructed. With the three built-ins in front, A gets index 3 and B
  // index 4, which the tests below use as plain numbers.
  void SetUp() override {
    FavoriteComboTest::SetUp();
    AddUserEntry(u"A", u"first", {{"Copies", u"3"}});
    AddUserEntry(u"B", u"second", {});
    dm_.featureNames["Favorites"] = u"Favorites";
    dm_.featureNames["FavoriteNameEdit"] = u"Name";
    dm_.featureNames["FavoriteCommentEdit"] = u"Comment";
    // The strings m57 and m24 come back as the captions of the message boxes, which is how the
    // tests tell which refusal was shown. They must be in place before dm_ is copied into model_
    // below.
    dm_.dllStrings.insert({{4099, u"m57"}, {4105, u"%2 is listed"}, {4016, u"m24"}, {4017, u"%1"}});
    model_.printer = dm_.printer;
    model_.modelMgr = dm_.modelMgr;
    model_.current = dm_.current;
    model_.featureAttributes = dm_.featureAttributes;
    model_.options = dm_.options;
    model_.optionNames = dm_.optionNames;
    model_.optionAttributes = dm_.optionAttributes;
    model_.featureNames = dm_.featureNames;
    model_.dllStrings = dm_.dllStrings;
    model_.features = dm_.features;
    // A control counts as part of the layout when its feature is listed here; taking one out makes
    // Initialize answer false.
    for (const char* feature : {"FavoriteNameEdit", "FavoriteCommentEdit", "FavoriteList"})
      model_.features.push_back(feature);
    // The limits are bytes, not characters. A name of 8 bytes such as "Standard" just fits, while
    // the comment's limit of 12 leaves room for 6 double-byte characters.
    model_.featureAttributes[{"FavoriteNameEdit", "*MinLength:"}] = {"1"};
    model_.featureAttributes[{"FavoriteNameEdit", "*MaxLength:"}] = {"8"};
    model_.featureAttributes[{"FavoriteCommentEdit", "*MinLength:"}] = {"0"};
    model_.featureAttributes[{"FavoriteCommentEdit", "*MaxLength:"}] = {"12"};
    // Two lookups start from the layout name: this one gives the feature, the next one the ID
    // under which the child window is found.
    model_.itemFeatures = {{"EDT_D048_FavoriteNameEdit", "FavoriteNameEdit"},
                           {"EDT_D048_FavoriteCommentEdit", "FavoriteCommentEdit"},
                           {"LST_D048_FavoriteList", "FavoriteList"}};
    model_.resources = {{"EDT_D048_FavoriteNameEdit", kNameEditId},
                        {"EDT_D048_FavoriteCommentEdit", kCommentEditId},
                        {"LST_D048_FavoriteList", kListId}};
    owner_.SetPermission(true);
    // A refusal opens a message box; the standing OK answers it so that the test runs on without a
    // user.
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
    // A plain Static window stands for the dialog. It does not route notifications to the
    // controls, so the tests pass them to OnCommand themselves.
    dialog_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                              nullptr);
    list_ = std::make_unique<CFavoriteDataCache>(&model_);
  }
  void TearDown() override {
    // The working list holds a pointer to the model and is released before the fixture below it is
    // taken down.
    list_.reset();
    DestroyWindow(dialog_);
    FavoriteComboTest::TearDown();
  }

  // For a child window the menu argument carries the control ID, hence the cast of `id`. The
  // height matters just for the list box, where it decides how many rows fit.
  HWND Child(const char16_t* className, int id, DWORD style, int height = 20) {
    return CreateWindowExW(0, className, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 120, height, dialog_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // A control of the dialog, initialised and refreshed as the dialog does.
  template <class Control>
  std::unique_ptr<Control> Make(const char* name) {
    // The window must exist already, since Initialize looks it up by the ID of the layout name.
    // The control borrows the working list, so a test that replaces list_ has to release the
    // control first.
    auto control = std::make_unique<Control>(&owner_, &model_, dialog_, name, list_.get());
    EXPECT_TRUE(control->Initialize(nullptr));
    control->InitDisplay(nullptr);
    return control;
  }
  // Whether a refresh was posted to the dialog since the last call.
  bool RefreshPosted() {
    MSG posted{};
    // Both filter bounds are the refresh message, so other messages stay queued. The loop drains
    // the queue: two posted refreshes count as one answer, and the next call starts from none.
    bool any = false;
    while (PeekMessageW(&posted, dialog_, kMsgRefresh, kMsgRefresh, PM_REMOVE)) any = true;
    return any;
  }
  // The edit `control` left after `text` was typed into it.
  template <class Control>
  void TypeAndLeave(Control& control, const std::u16string& text) {
    // The order is that of a user at the keyboard: the text changes, EN_UPDATE gives the control
    // its chance to cut it, the focus moves away, and EN_KILLFOCUS has it checked. The focus must
    // have left before the last step, or a control that takes it back could not be told from one
    // that did nothing.
    SetWindowTextW(control.GetWindow(), text.c_str());
    CMsgInfo update(WM_COMMAND, MAKEWPARAM(control.GetControlID(), EN_UPDATE),
                    reinterpret_cast<LPARAM>(control.GetWindow()), dialog_);
    control.OnCommand(update);
    SetFocus(dialog_);
    CMsgInfo leave(WM_COMMAND, MAKEWPARAM(control.GetControlID(), EN_KILLFOCUS),
                   reinterpret_cast<LPARAM>(control.GetWindow()), dialog_);
    control.OnCommand(leave);
  }
  std::u16string TextOf(HWND window) {
    // The zeroed buffer yields an empty string for an empty window; a longer text is cut to 255
    // characters and the terminator.
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
  }
  void Select(const std::u16string& name) { list_->SetSelectedIndex(list_->IndexOf(name)); }

  // Declared before list_, so that it is destroyed after the working list that points to it.
  testing::TreeDataMgr model_;
  Kppf::CSystemUIInfo owner_{nullptr};
  HWND dialog_ = nullptr;
  std::unique_ptr<CFavoriteDataCache> list_;
};

TEST_F(EditSettingControlsTest, TheListShowsTheNamesAndAPickedRowSelectsItsEntry) {
  HWND window = Child(u"ListBox", kListId, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 150);
  Select(u"A");
  auto list = Make<CListBox_FavoriteList>("LST_D048_FavoriteList");
  ASSERT_NE(dynamic_cast<CDspInfo_SelectFavoriteList*>(list->GetDspInfo()), nullptr);
  ASSERT_EQ(SendMessageW(window, LB_GETCOUNT, 0, 0), 5);
  // Index 3 is entry A, behind the three built-ins; it was selected before the control was made,
  // so the first display has to pick it up.
  EXPECT_EQ(SendMessageW(window, LB_GETCURSEL, 0, 0), 3);
  // The debugger is told the entries, their kinds and the selection.
  const std::vector<std::u16string> traces = sys_->debugOutput().Texts();
  ASSERT_FALSE(traces.empty());
  EXPECT_EQ(traces.back(),
            u"Favorite list: LST_D048_FavoriteList, item 515:\n  Standard (built-in)\n  Last Used (built-in)\n"
            u"  Office Duplex (built-in)\n* A (user)\n  B (user)");

  // LB_SETCURSEL sends no LBN_SELCHANGE, so the notification of a user's pick is built by hand.
  SendMessageW(window, LB_SETCURSEL, 1, 0);
  CMsgInfo change(WM_COMMAND, MAKEWPARAM(kListId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(window), dialog_);
  EXPECT_EQ(list->OnCommand(change), 1);
  EXPECT_EQ(list_->GetSelectedIndex(), 1);
  EXPECT_TRUE(RefreshPosted());

  // A rename shows at the next refresh, the selection kept.
  list_->GetSelectedEntry()->name = u"Renamed";
  // Row 1 was picked above, so the entry renamed is the former "Last Used". The list box has its
  // own copy of the strings, which is why the row changes at a refresh and not with the
  // assignment.
  list->Refresh(nullptr);
  WCHAR text[32] = {};
  SendMessageW(window, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"Renamed");
  EXPECT_EQ(SendMessageW(window, LB_GETCURSEL, 0, 0), 1);
}

TEST_F(EditSettingControlsTest, AListNotInTheLayoutIsHidden) {
  // The fixture has put the feature in; without it, find would return the end, which erase must
  // not be given.
  model_.features.erase(std::find(model_.features.begin(), model_.features.end(), "FavoriteList"));
  HWND window = Child(u"ListBox", kListId, LBS_NOTIFY);
  // Built directly rather than with Make, which expects Initialize to succeed.
  CListBox_FavoriteList list(&owner_, &model_, dialog_, "LST_D048_FavoriteList", list_.get());
  testing::NotedToolTip tips;
  EXPECT_FALSE(list.Initialize(&tips));
  EXPECT_FALSE(IsWindowVisible(window));
  // Bound once: a second call keeps the display information.
  CDspInfo* info = list.GetDspInfo();
  // The first call answered false and this one answers true, so the result of the first is the one
  // that tells whether the control is in the layout.
  EXPECT_TRUE(list.Initialize(nullptr));
  EXPECT_EQ(list.GetDspInfo(), info);
}

// The row height follows the display's resolution; the bar shows exactly
// while fewer rows fit than the five entries.
TEST_F(EditSettingControlsTest, TheScrollBarShowsOnlyWhileTheRowsDoNotFit) {
  // The heights follow from a font 16 pixels high at 96 dpi, (16 - 3) * 96 / 96 = 13, and 20
  // pixels high at 120 dpi, (20 - 3) * 120 / 96 = 21.25, rounded to 21. With five entries, room
  // for five rows is the last case without a bar.
  struct Case {
    int dpi;
    int rowHeight;  // MulDiv(tmHeight - 3, dpi, 96) of the stand-in's font
    int rowsFitting;
    bool bar;
  } cases[] = {{96, 13, 6, false}, {96, 13, 5, false}, {96, 13, 4, true}, {120, 21, 5, false}, {120, 21, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dpi << " dpi, " << c.rowsFitting << " rows");
    // The resolution is changed before the control is made, so that its row height is worked out
    // from the new value.
    compat::DisplaySettings settings = sys_->display().settings();
    settings.dpiX = settings.dpiY = c.dpi;
    sys_->display().setSettings(settings);
    // The extra half row must not count as a fitting one: four rows at 96 dpi make 4 * 13 + 6 = 58
    // pixels, and the bar is still expected.
    HWND window = Child(u"ListBox", kListId, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY,
                        c.rowsFitting * c.rowHeight + c.rowHeight / 2);
    auto list = Make<CListBox_FavoriteList>("LST_D048_FavoriteList");
    EXPECT_EQ(list->GetRowHeight(), c.rowHeight);
    EXPECT_EQ((GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0, c.bar);
    // The control is released while its window still exists. The window then has to go as well, or
    // the next case would have two children with the same ID.
    list.reset();
    DestroyWindow(window);
  }
}

TEST_F(EditSettingControlsTest, EachRowDrawsItsNameBesideTheIconColumn) {
  HWND window = Child(u"ListBox", kListId, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 150);
  list_->GetEntries()[3]->name = u"R&D";
  auto list = Make<CListBox_FavoriteList>("LST_D048_FavoriteList");
  HDC dc = GetDC(window);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.itemID = 3;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = window;
  item.hDC = dc;
  // Row 3 at 13 pixels a row starts at 39 and ends at 52.
  item.rcItem = RECT{0, 39, 120, 52};
  EXPECT_EQ(list->OnDrawItem(&item), 1);
  ReleaseDC(window, dc);
  const std::vector<compat::TextDrawing> texts = sys_->display().TextsDrawn();
  ASSERT_FALSE(texts.empty());
  // The access-key mark stays a character of the name.
  EXPECT_EQ(texts.back().text, u"R&D");
  // The row starts at 0, so the text begins one pixel past the width of a small icon.
  EXPECT_EQ(texts.back().rect.left, GetSystemMetrics(SM_CXSMICON) + 1);
}

// Three outcomes are told apart. A blank name is refused and the entry's own comes back; a name
// listed elsewhere stays in the edit to be corrected while the entry keeps its old one; a new name
// is written to the entry and posts a refresh. The entry's own name is no change, so it passes
// without a box or a refresh.
TEST_F(EditSettingControlsTest, TheNameEditChecksTheNameWhenItIsLeft) {
  struct Case {
    const char* what;
    std::u16string typed;
    std::vector<std::string> boxes;
    std::u16string shown;  // the edit's text afterwards
    std::u16string name;   // the selected entry's afterwards
    bool refresh;
  } cases[] = {
      {"empty", u"", {"m24"}, u"A", u"A", false},
      {"blanks only", u"   ", {"m24"}, u"A", u"A", false},
      {"another entry's", u"B", {"m57"}, u"B", u"A", false},
      {"a built-in's", u"Standard", {"m57"}, u"Standard", u"A", false},
      {"its own", u"A", {}, u"A", u"A", false},
      {"a new one", u"Mine", {}, u"Mine", u"Mine", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sys_->messageBoxes().Clear();
    HWND window = Child(u"Edit", kNameEditId, ES_AUTOHSCROLL);
    // A fresh list from the store undoes a rename made by an earlier case, as renames stay in the
    // working list until it is committed.
    list_ = std::make_unique<CFavoriteDataCache>(&model_);
    Select(u"A");
    auto edit = Make<CEditBox_SettingName>("EDT_D048_FavoriteNameEdit");
    EXPECT_EQ(TextOf(window), u"A");
    EXPECT_EQ(model_.current["FavoriteNameEdit"], "A");
    // Throws away a refresh posted while the control was set up, so that the one looked for below
    // comes from leaving the edit.
    RefreshPosted();
    TypeAndLeave(*edit, c.typed);
    EXPECT_EQ(Captions(), c.boxes);
    // Read before the explicit Refresh, so that nothing it might post is counted.
    const bool refreshed = RefreshPosted();
    edit->Refresh(nullptr);  // what the edit shows holds at the next refresh
    EXPECT_EQ(TextOf(window), c.shown);
    EXPECT_EQ(list_->GetSelectedEntry()->name, c.name);
    EXPECT_EQ(refreshed, c.refresh);
    // A refused or listed name keeps the focus in the edit.
    EXPECT_EQ(GetFocus() == window, !c.boxes.empty());
    edit.reset();
    DestroyWindow(window);
  }
}

TEST_F(EditSettingControlsTest, OkIsRefusedWhileTheNameEditHoldsAnotherEntrysName) {
  HWND window = Child(u"Edit", kNameEditId, ES_AUTOHSCROLL);
  Select(u"A");
  auto edit = Make<CEditBox_SettingName>("EDT_D048_FavoriteNameEdit");
  edit->GetDspInfo()->Update("FavoriteNameEdit");
  // The text is set without EN_UPDATE or EN_KILLFOCUS, so Validate has to judge what the window
  // holds at that moment.
  SetWindowTextW(window, u"B");
  EXPECT_FALSE(edit->Validate());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"m57"}));
  EXPECT_EQ(TextOf(window), u"B");
  EXPECT_EQ(GetFocus(), window);

  SetWindowTextW(window, u" ");
  EXPECT_FALSE(edit->Validate());
  // The captions add up over the test: m57 is from the first refusal, m24 from this one. The count
  // of two at the end therefore shows that no third box came.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"m57", "m24"}));
  EXPECT_EQ(TextOf(window), u"A");

  // A new name typed and not yet left is taken at OK.
  SetWindowTextW(window, u"Mine");
  EXPECT_TRUE(edit->Validate());
  EXPECT_EQ(list_->GetSelectedEntry()->name, u"Mine");

  // A built-in entry disables the edit: it passes whatever it holds.
  Select(u"Standard");
  edit->Refresh(nullptr);
  EXPECT_FALSE(IsWindowEnabled(window));
  SetWindowTextW(window, u"B");
  EXPECT_TRUE(edit->Validate());
  EXPECT_EQ(Captions().size(), 2u);
}

// The limits count bytes in the model's code page: a double-byte code page
// takes half as many of its characters.
TEST_F(EditSettingControlsTest, BothEditsCutATypedTextToTheByteLimit) {
  sys_->setAnsiCodePage(932);  // the model names none: the system's
  HWND name = Child(u"Edit", kNameEditId, ES_AUTOHSCROLL);
  HWND comment = Child(u"Edit", kCommentEditId, ES_AUTOHSCROLL);
  Select(u"A");
  auto nameEdit = Make<CEditBox_SettingName>("EDT_D048_FavoriteNameEdit");
  auto commentEdit = Make<CEditBox_CommentEdit>("EDT_D048_FavoriteCommentEdit");
  // In code page 932 these kana take two bytes apiece, so 8 bytes keep 4 of them and 12 bytes keep
  // 6.
  const std::u16string typed = u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D";  // 7 characters, 14 bytes
  struct Case {
    HWND window;
    CCtrlBase* control;
    size_t kept;  // characters within the byte limit
  } cases[] = {{name, nameEdit.get(), 4}, {comment, commentEdit.get(), 6}};
  for (const Case& c : cases) {
    SetWindowTextW(c.window, typed.c_str());
    // Just EN_UPDATE is sent: the cut happens while the user types, not when the edit is left.
    CMsgInfo update(WM_COMMAND, MAKEWPARAM(c.control->GetControlID(), EN_UPDATE), reinterpret_cast<LPARAM>(c.window),
                    dialog_);
    c.control->OnCommand(update);
    EXPECT_EQ(TextOf(c.window), typed.substr(0, c.kept)) << c.control->GetName();
  }
}

TEST_F(EditSettingControlsTest, TheCommentEditWritesTheSelectedEntrysComment) {
  HWND window = Child(u"Edit", kCommentEditId, ES_AUTOHSCROLL);
  Select(u"A");
  auto edit = Make<CEditBox_CommentEdit>("EDT_D048_FavoriteCommentEdit");
  EXPECT_EQ(TextOf(window), u"first");
  TypeAndLeave(*edit, u"letters");
  EXPECT_EQ(list_->GetEntries()[3]->comment, u"letters");
  EXPECT_TRUE(RefreshPosted());

  // Another entry given the text the model holds already from the first
  // one: the entry takes it all the same.
  Select(u"B");
  edit->Refresh(nullptr);
  EXPECT_EQ(TextOf(window), u"second");
  // A comparison with the model's value alone would find no change here and leave B with "second".
  TypeAndLeave(*edit, u"letters");
  EXPECT_EQ(list_->GetEntries()[4]->comment, u"letters");
  EXPECT_EQ(list_->GetEntries()[3]->comment, u"letters");
}

TEST_F(EditSettingControlsTest, ARefusedCommentBringsBackTheSelectedEntrysOwn) {
  HWND window = Child(u"Edit", kCommentEditId, ES_AUTOHSCROLL);
  // Raised before the control is made: "letters" with 7 bytes still passes, "x" with 1 is refused.
  model_.featureAttributes[{"FavoriteCommentEdit", "*MinLength:"}] = {"3"};
  Select(u"A");
  auto edit = Make<CEditBox_CommentEdit>("EDT_D048_FavoriteCommentEdit");
  // Leaves "letters" as the last accepted text, so that falling back to it later would differ
  // visibly from B's "second".
  TypeAndLeave(*edit, u"letters");
  // Entry B shown: a refused text falls back to B's comment, not to the
  // text last accepted for A.
  Select(u"B");
  edit->Refresh(nullptr);
  TypeAndLeave(*edit, u"x");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"m24"}));
  EXPECT_EQ(TextOf(window), u"second");
  EXPECT_EQ(list_->GetEntries()[4]->comment, u"second");
  EXPECT_EQ(list_->GetEntries()[3]->comment, u"letters");
  EXPECT_EQ(GetFocus(), window);
}

TEST_F(EditSettingControlsTest, AltDKeepsTheFocusInANameEditThatCannotBeLeft) {
  HWND window = Child(u"Edit", kNameEditId, ES_AUTOHSCROLL);
  // Gives the focus a place outside the edit, so that its return can be seen.
  HWND other = Child(u"Button", 0x300, 0);
  Select(u"A");
  auto edit = Make<CEditBox_SettingName>("EDT_D048_FavoriteNameEdit");
  edit->GetDspInfo()->Update("FavoriteNameEdit");
  // The key is sent straight to the window; without the subclass it would reach the edit's own
  // procedure and the checks below would mean nothing.
  ASSERT_TRUE(edit->IsSubclassed());
  SetWindowTextW(window, u"B");
  SetFocus(other);
  // The answer 0 says the key was handled; the listed name "B" is checked on the way, which is
  // where the message box comes from.
  EXPECT_EQ(SendMessageW(window, WM_SYSKEYDOWN, 'D', 0), 0);
  EXPECT_EQ(GetFocus(), window);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"m57"}));
  // Any other key reaches the edit's own procedure.
  SendMessageW(window, WM_CHAR, 'x', 0);
  EXPECT_NE(TextOf(window).find(u'x'), std::u16string::npos);
}

}  // namespace
}  // namespace sheetui
