/*
 * Drives a report-mode list view through window messages and checks the return values, the stored
 * rows and the notifications it sends out. The fixture gives each test two columns and three rows
 * whose parameters run from 100 to 102, and the tests count on those exact rows. Notices pile up
 * in one shared log, so a test clears the log just before the step it measures and then reads it
 * back in order. Sends are synchronous, which lets a check follow its message directly. The image
 * test also covers how image lists are created, filled and handed back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/icon.h"
#include "compat/image_list.h"
#include "compat/testing/controls_fixture.h"
#include "compat/testing/ui_actions.h"
#include "compat/window_state.h"

namespace {

using compat::testing::ControlsTest;
using compat::testing::Notice;
namespace user = compat::testing::user;

class ListViewTest : public ControlsTest {
 protected:
  void SetUp() override {
    list_ = Make(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL, 1110, RECT{10, 10, 310, 210});
    const std::pair<LPCWSTR, int> columns[] = {{u"Name", 120}, {u"Size", 80}};
    for (int i = 0; i < 2; ++i) {
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.pszText = const_cast<LPWSTR>(columns[i].first);
      column.cx = columns[i].second;
      // The message returns the index the column got, so this also proves that the columns land in
      // the order asked for.
      EXPECT_EQ(SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column)), i);
    }
    for (const auto& [name, size] : {std::pair{u"Cover", u"A4"}, std::pair{u"Insert", u"A5"}, std::pair{u"Back", u"A4"}})
      AddRow(name, size);
  }
  // Appends a row by using the current row count as its index. The parameter is derived from that
  // index, so the third row, added when the count is 2, gets 102. Tests recognise rows by this
  // number.
  int AddRow(LPCWSTR name, LPCWSTR size) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<LPWSTR>(name);
    item.lParam = 100 + item.iItem;
    // The insertion carries the text of column 0 alone; the second text needs a message of its
    // own, sent to the row index returned here.
    const int row = static_cast<int>(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPWSTR>(size);
    SendMessageW(list_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
    return row;
  }
  // Reads one cell. The buffer starts zeroed, so a row or column that doesn't exist comes back as
  // an empty string rather than as garbage. It holds 31 characters and the terminator, enough for
  // the short texts used here.
  std::u16string Text(int row, int subItem) {
    WCHAR buffer[32] = {};
    LVITEMW get{};
    get.iSubItem = subItem;
    get.pszText = buffer;
    get.cchTextMax = 32;
    SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&get));
    return buffer;
  }
  // The search starts after the given row and leaves that row out, so -1 begins at row 0. The
  // result is -1 when no further row is selected.
  int NextSelected(int after = -1) {
    return static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(after), LVNI_SELECTED));
  }
  // {row, old state, new state} of each LVN_ITEMCHANGED so far.
  std::vector<std::tuple<int, UINT, UINT>> Changes() {
    std::vector<std::tuple<int, UINT, UINT>> out;
    // Reaches back to the last notices.clear(), so two steps without a clear between them show up
    // together in one list.
    for (const Notice& n : Of(WM_NOTIFY, static_cast<int>(LVN_ITEMCHANGED)))
      out.emplace_back(n.listView.iItem, n.listView.uOldState, n.listView.uNewState);
    return out;
  }
  using Change = std::vector<std::tuple<int, UINT, UINT>>;
  HWND list_ = nullptr;
};

TEST_F(ListViewTest, RowsHoldATextPerColumnAndAParameter) {
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(Text(1, 0), u"Insert");
  EXPECT_EQ(Text(1, 1), u"A5");
  // There are just two columns, so index 2 names none and the text stays empty.
  EXPECT_EQ(Text(1, 2), u"");
  LVITEMW get{};
  get.mask = LVIF_PARAM;
  get.iItem = 2;
  EXPECT_TRUE(SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
  // Row 2 was inserted third, hence 100 + 2.
  EXPECT_EQ(get.lParam, 102);
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 1, 0), 80);
  // An item inserted in the middle moves the ones after it.
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = 1;
  item.pszText = const_cast<LPWSTR>(u"Tab");
  // Drops what the fixture's own insertions logged, so that the next check sees this insertion
  // alone.
  notices.clear();
  EXPECT_EQ(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 1);
  // "Insert" was row 1 and is now row 2, pushed down by "Tab".
  EXPECT_EQ(Text(2, 0), u"Insert");
  EXPECT_EQ(Codes(WM_NOTIFY, list_), std::vector<int>{static_cast<int>(LVN_INSERTITEM)});
  item.iSubItem = 1;
  EXPECT_EQ(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), -1);  // subitems are set, not inserted
  // Deleting every row tells it once and then each row.
  notices.clear();
  EXPECT_TRUE(SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 0);
  std::vector<int> codes = Codes(WM_NOTIFY, list_);
  // Four rows exist by now, three from the fixture plus "Tab", so one notice for the whole list
  // and four for the rows make 5.
  ASSERT_EQ(codes.size(), 5u);
  EXPECT_EQ(codes[0], static_cast<int>(LVN_DELETEALLITEMS));
  EXPECT_EQ(codes[4], static_cast<int>(LVN_DELETEITEM));
  EXPECT_EQ(Text(0, 0), u"");
}

TEST_F(ListViewTest, AClickSelectsOneRowWithItemChangesThenTellsTheClick) {
  notices.clear();
  ASSERT_TRUE(user::ClickListItem(list_, 1));
  // Selection and focus arrive in a single change from state 0, not as two notices.
  EXPECT_EQ(Changes(), (Change{{1, 0u, LVIS_SELECTED | LVIS_FOCUSED}}));
  ASSERT_TRUE(user::ClickListItem(list_, 2));
  // The log wasn't cleared, so the first click's change is still at the front. The second click
  // adds two more: row 1 loses both bits before row 2 gains them.
  EXPECT_EQ(Changes(), (Change{{1, 0u, LVIS_SELECTED | LVIS_FOCUSED},
                               {1, LVIS_SELECTED | LVIS_FOCUSED, 0u},
                               {2, 0u, LVIS_SELECTED | LVIS_FOCUSED}}));
  const std::vector<Notice> clicks = Of(WM_NOTIFY, static_cast<int>(NM_CLICK));
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].activate.iItem, 1);
  EXPECT_EQ(clicks[1].activate.iItem, 2);
  // The click notice carries the row's own parameter, so a handler can identify the row without
  // asking the list again.
  EXPECT_EQ(clicks[1].activate.lParam, 102);
  EXPECT_EQ(NextSelected(), 2);
  EXPECT_EQ(NextSelected(2), -1);
  // Every change comes before the click is told.
  const std::vector<int> codes = Codes(WM_NOTIFY, list_);
  EXPECT_EQ(codes.back(), static_cast<int>(NM_CLICK));
  // A double click tells NM_DBLCLK; a right click NM_RCLICK and the menu.
  notices.clear();
  ASSERT_TRUE(user::ClickListItem(list_, 0, true));
  ASSERT_TRUE(user::ClickListItem(list_, 0, false, true));
  std::vector<int> activations;
  // Selecting row 0 also logs item changes, so just the three click codes are picked out, in the
  // order they came.
  for (const int code : Codes(WM_NOTIFY, list_))
    if (code == static_cast<int>(NM_CLICK) || code == static_cast<int>(NM_DBLCLK) || code == static_cast<int>(NM_RCLICK))
      activations.push_back(code);
  // The double click reports an ordinary click first and the double click second; the right click
  // adds its own code without another NM_CLICK.
  EXPECT_EQ(activations, (std::vector<int>{static_cast<int>(NM_CLICK), static_cast<int>(NM_DBLCLK),
                                           static_cast<int>(NM_RCLICK)}));
  ASSERT_EQ(Of(WM_CONTEXTMENU).size(), 1u);
  EXPECT_EQ(Of(WM_CONTEXTMENU)[0].from, list_);
  // A press below the rows selects none.
  notices.clear();
  // The control is 200 high and its three rows end well above y = 190. The press clears the
  // selection, yet a click is still told, with -1 as its row.
  ASSERT_TRUE(user::ClickAt(list_, POINT{10, 190}));
  EXPECT_EQ(NextSelected(), -1);
  EXPECT_EQ(Of(WM_NOTIFY, static_cast<int>(NM_CLICK))[0].activate.iItem, -1);
}

TEST_F(ListViewTest, StateChangesMayBeRefusedAndKeysAreTold) {
  bool refuse = false;
  // The handler captures refuse by reference, so flipping the variable changes the answer without
  // installing a new handler. An empty optional leaves other messages to the fixture.
  answer = [&](const Notice& n, LPARAM) -> std::optional<LRESULT> {
    // A nonzero answer to LVN_ITEMCHANGING vetoes the change before it is made; 0 lets it through.
    if (n.message == WM_NOTIFY && n.code == static_cast<int>(LVN_ITEMCHANGING)) return refuse ? 1 : 0;
    return std::nullopt;
  };
  LVITEMW state{};
  // The mask names the bits a message may touch and state gives their new values. With the same
  // mask, setting state to 0 further down clears the selection and leaves the focus bit alone.
  state.stateMask = LVIS_SELECTED;
  state.state = LVIS_SELECTED;
  SendMessageW(list_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(NextSelected(), 0);
  // A single-selection list view keeps one selected row.
  SendMessageW(list_, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(NextSelected(), 2);
  EXPECT_EQ(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  refuse = true;
  SendMessageW(list_, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  // The vetoed row is asked directly, since the selection must not have reached it.
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 1, LVIS_SELECTED), 0);
  refuse = false;
  // -1 changes every row.
  state.state = 0;
  SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(NextSelected(), -1);
  // Keys are told, then move the focused row.
  SetFocus(list_);
  // Cleared after the focus is set, so whatever that step logs doesn't mix with the key notices.
  notices.clear();
  ASSERT_TRUE(user::Key(list_, VK_DOWN));
  ASSERT_TRUE(user::Key(list_, VK_DOWN));
  const std::vector<Notice> keys = Of(WM_NOTIFY, static_cast<int>(LVN_KEYDOWN));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key.wVKey, VK_DOWN);
  // The state messages above never set the focus bit, so no row had the focus: two presses end on
  // row 1, not 2. Both flags are asked for, so the row must be focused and selected at once.
  EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED | LVNI_SELECTED), 1);
  // Removed before the local variable it refers to goes out of scope.
  answer = nullptr;
}

}  // namespace

namespace {

// A row's image is what LVIF_IMAGE last gave it (0 by default); the small
// image list is the caller's, handed back by the next SETIMAGELIST.
TEST_F(ListViewTest, RowsKeepTheirImagesAndTheViewItsImageLists) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = 3;
  item.pszText = const_cast<LPWSTR>(u"Shared");
  item.iImage = 1;
  const int row = static_cast<int>(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  auto imageOf = [&](int r) {
    LVITEMW get{};
    get.mask = LVIF_IMAGE;
    get.iItem = r;
    // Starts from a value no row has, so a call that succeeds without filling in the image can't
    // pass for the default 0.
    get.iImage = -7;
    EXPECT_TRUE(SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    return get.iImage;
  };
  EXPECT_EQ(imageOf(row), 1);
  // The fixture's rows were inserted without LVIF_IMAGE.
  EXPECT_EQ(imageOf(0), 0);
  LVITEMW set{};
  set.mask = LVIF_IMAGE;
  set.iItem = 0;
  set.iImage = 2;
  SendMessageW(list_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set));
  // No image list is attached yet, so the index is stored as given and isn't checked against a
  // list.
  EXPECT_EQ(imageOf(0), 2);

  EXPECT_EQ(ImageList_Create(0, 13, ILC_COLOR32 | ILC_MASK, 1, 0), nullptr);
  HIMAGELIST images = ImageList_Create(13, 13, ILC_COLOR32 | ILC_MASK, 1, 0);
  ASSERT_NE(images, nullptr);
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
  // A null icon is refused and takes no slot, which is why the next icon still gets index 0.
  EXPECT_EQ(ImageList_AddIcon(images, nullptr), -1);
  EXPECT_EQ(ImageList_AddIcon(images, icon), 0);
  // Index 3 lies past the single image held, so nothing is replaced and the count stays 1.
  EXPECT_EQ(ImageList_ReplaceIcon(images, 3, icon), -1);
  EXPECT_EQ(ImageList_GetImageCount(images), 1);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(images, &cx, &cy));
  EXPECT_EQ(cx, 13);
  // The return value is the list attached before, and there was none.
  EXPECT_EQ(SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)), 0);
  EXPECT_EQ(SendMessageW(list_, LVM_GETIMAGELIST, LVSIL_SMALL, 0), reinterpret_cast<LRESULT>(images));
  // The normal and small lists are kept apart; setting one leaves the other empty.
  EXPECT_EQ(SendMessageW(list_, LVM_GETIMAGELIST, LVSIL_NORMAL, 0), 0);
  // Detaching comes before the destruction, so the view isn't left holding a dead handle, and the
  // test gets back the list it must free.
  EXPECT_EQ(SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_SMALL, 0), reinterpret_cast<LRESULT>(images));
  EXPECT_TRUE(ImageList_Destroy(images));
}

}  // namespace
