/*
 * Drives list box windows with messages and simulated user input, then checks their answers and
 * what their parent was told. The fixture collects the parent's messages in `notices`, which a
 * test clears before the step it wants to look at; Codes and Of pick from that record. Through
 * `answer` a test replies in the parent's place, for instance to set an item height. Separate
 * tests cover notifications, geometry and hit testing, owner drawing, and the item count with the
 * scroll bar styles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/controls.h"
#include "compat/scroll_bar.h"
#include "compat/gdi.h"
#include "compat/icon.h"
#include "compat/testing/controls.h"
#include "compat/testing/controls_fixture.h"
#include "compat/testing/gdi.h"
#include "compat/testing/ui_actions.h"
#include "compat/window_state.h"

namespace {

using compat::testing::ControlsTest;
using compat::testing::MessageKind;
using compat::testing::Notice;
using compat::testing::PumpMessages;
namespace user = compat::testing::user;

class ListBoxTest : public ControlsTest {
 protected:
  // The rectangle gives a client area 150 wide and 100 high, on which the geometry numbers below
  // rest. Items go in through LB_ADDSTRING after creation, so an owner-drawn list needs
  // LBS_HASSTRINGS for them to be taken as text.
  HWND MakeList(DWORD style, int id = 1060, std::vector<std::u16string> items = {u"Tray 1", u"Tray 2", u"Tray 3"}) {
    HWND list = Make(WC_LISTBOXW, style | WS_TABSTOP, id, RECT{10, 10, 160, 110});
    for (const auto& item : items) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    return list;
  }
};

TEST_F(ListBoxTest, TheUsersChoiceNotifiesOnlyWithLbsNotify) {
  for (const bool notify : {true, false}) {
    HWND list = MakeList(notify ? LBS_NOTIFY : 0);
    // Drops what creating the list and adding its items sent.
    notices.clear();
    ASSERT_TRUE(user::SelectItem(list, 1));
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    ASSERT_TRUE(user::SelectItem(list, 1));  // no change: nothing to tell
    ASSERT_TRUE(user::SelectItem(list, 2, true));
    ASSERT_TRUE(user::Key(list, VK_UP));
    ASSERT_TRUE(user::Key(list, VK_HOME));
    ASSERT_TRUE(user::Key(list, VK_HOME));
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    SendMessageW(list, LB_SETCURSEL, 2, 0);  // code tells nothing
    // The first choice brings the focus and a change, the repeated one nothing, the double click
    // on item 2 a change and LBN_DBLCLK. VK_UP goes from 2 to 1 and VK_HOME from 1 to 0; the
    // second VK_HOME moves nothing.
    const std::vector<int> expected =
        notify ? std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK, LBN_SELCHANGE, LBN_SELCHANGE}
               : std::vector<int>{};
    EXPECT_EQ(Codes(WM_COMMAND, list), expected) << "notify " << notify;
    // The selection is made when LBN_SELCHANGE comes.
    const std::vector<int> selections{1, 2, 1, 0};
    std::vector<int> seen;
    // stateThen is the selection at the moment the notice came, which shows that the control
    // stores it before it tells.
    for (const Notice& n : Of(WM_COMMAND, LBN_SELCHANGE)) seen.push_back(static_cast<int>(n.stateThen));
    if (notify) {
      EXPECT_EQ(seen, selections);
    }
    DestroyWindow(list);
  }
}

TEST_F(ListBoxTest, ItemsGeometryAndHitTesting) {
  HWND list = MakeList(LBS_SORT, 1, {u"b", u"c", u"a"});
  std::vector<std::u16string> texts;
  for (int i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
    WCHAR text[16] = {};
    // The answer is the length of the copied text, 1 for each of these items.
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text)), 1);
    texts.emplace_back(text);
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 16);
  EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(20, 0)), 0);
  EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(0, 0)), LB_ERR);
  RECT r{};
  EXPECT_EQ(SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), 0);
  // Item 2 at 20 pixels each: 2 * 20 = 40 to 3 * 20 = 60.
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.bottom, 60);
  EXPECT_EQ(r.right, 150);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r)), LB_ERR);
  struct Case {
    POINT point;
    WORD item;
    WORD outside;
  };
  // In rows of 20 pixels, y = 45 hits item 2, and y = 70 lies past the end at 60, so the last item
  // is answered as outside. The last point is level with item 1, but its x of 200 is beyond the
  // width of 150.
  const Case cases[] = {{{5, 5}, 0, 0}, {{5, 45}, 2, 0}, {{5, 70}, 2, 1}, {{200, 25}, 1, 1}};
  for (const Case& c : cases) {
    const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(c.point.x, c.point.y));
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(hit)), c.item) << c.point.x << "," << c.point.y;
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(hit)), c.outside) << c.point.x << "," << c.point.y;
  }
  // Selection queries.
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 1, 0), 1);
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 9, 0), LB_ERR);
  // A start of -1 searches from the first item. "C" finds "c", so case does not count, and the
  // found item becomes the selection.
  EXPECT_EQ(SendMessageW(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"C")), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"x")), LB_ERR);
  // A press below the items selects nothing.
  ASSERT_TRUE(user::ClickAt(list, POINT{5, 90}));
  // 90 / 20 is 4, past the last item, so the selection made by LB_SELECTSTRING stays.
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
}

TEST_F(ListBoxTest, AnOwnerDrawnListBoxIsMeasuredAndDrawnByItsParent) {
  // Must be in place before MakeList, because the list asks for its item height while it is being
  // created.
  answer = [](const Notice& n, LPARAM lParam) -> std::optional<LRESULT> {
    if (n.message == WM_MEASUREITEM) {
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 30;
      return TRUE;
    }
    return std::nullopt;
  };
  HWND list = MakeList(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY);
  ASSERT_EQ(Of(WM_MEASUREITEM).size(), 1u);
  EXPECT_EQ(Of(WM_MEASUREITEM)[0].measure.CtlType, ODT_LISTBOX);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 30);
  // Only item 2 gets data, which is why a single WM_DELETEITEM is expected at the end.
  SendMessageW(list, LB_SETITEMDATA, 2, 7);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  // Lets pending paints run now, so they do not mix with the draws counted next.
  PumpMessages();
  // 100 pixels show items 0 to 3 partly: all three are drawn.
  notices.clear();
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  std::vector<Notice> draws = Of(WM_DRAWITEM);
  ASSERT_EQ(draws.size(), 3u);
  for (UINT i = 0; i < 3; ++i) {
    EXPECT_EQ(draws[i].draw.CtlType, ODT_LISTBOX);
    EXPECT_EQ(draws[i].draw.itemID, i);
    // The list does not have the focus yet, so the selected item comes without ODS_FOCUS.
    EXPECT_EQ(draws[i].draw.itemState, i == 0 ? ODS_SELECTED : 0u);
    EXPECT_EQ(draws[i].draw.rcItem.top, static_cast<LONG>(30 * i));
    EXPECT_EQ(draws[i].draw.hwndItem, list);
  }
  EXPECT_EQ(draws[2].draw.itemData, 7u);
  // The user's choice redraws the two items that changed.
  notices.clear();
  ASSERT_TRUE(user::SelectItem(list, 2));
  draws = Of(WM_DRAWITEM);
  // Taking the focus also invalidates the list, so full redraws may follow; the first two records
  // are the selection move.
  ASSERT_GE(draws.size(), 2u);
  EXPECT_EQ(draws[0].draw.itemID, 0u);
  EXPECT_EQ(draws[0].draw.itemAction, ODA_SELECT);
  EXPECT_EQ(draws[0].draw.itemState, 0u);
  EXPECT_EQ(draws[1].draw.itemID, 2u);
  EXPECT_EQ(draws[1].draw.itemAction, ODA_SELECT);
  // The click gave the list the focus before it moved the selection, so ODS_FOCUS is set here.
  EXPECT_EQ(draws[1].draw.itemState, ODS_SELECTED | ODS_FOCUS);
  // Items with data are told when they go.
  notices.clear();
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  ASSERT_EQ(Of(WM_DELETEITEM).size(), 1u);
  EXPECT_EQ(Of(WM_DELETEITEM)[0].deleted.itemID, 2u);
  EXPECT_EQ(Of(WM_DELETEITEM)[0].deleted.CtlType, ODT_LISTBOX);
  answer = nullptr;
}

}  // namespace

namespace {

// The one column holds every item; the vertical bar is a style the caller
// sets and clears.
TEST_F(ListBoxTest, ItemsPerColumnAndTheVerticalScrollBar) {
  HWND list = MakeList(0);
  EXPECT_EQ(GetListBoxInfo(list), 3u);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Tray 4"));
  EXPECT_EQ(GetListBoxInfo(list), 4u);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(GetListBoxInfo(list), 0u);
  // The parent is a window but no list box, so it answers 0.
  EXPECT_EQ(GetListBoxInfo(GetParent(list)), 0u);

  EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL, 0);
  EXPECT_TRUE(ShowScrollBar(list, SB_VERT, TRUE));
  EXPECT_NE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL, 0);
  EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL, 0);
  // SB_BOTH clears both styles, although just the vertical one was set.
  EXPECT_TRUE(ShowScrollBar(list, SB_BOTH, FALSE));
  EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0);
  // 7 names no scroll bar, and the next call has no window; both are refused.
  EXPECT_FALSE(ShowScrollBar(list, 7, TRUE));
  EXPECT_FALSE(ShowScrollBar(nullptr, SB_VERT, TRUE));
}

}  // namespace
