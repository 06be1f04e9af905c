/*
 * Drives real combo boxes with window messages and simulated mouse, keyboard and focus actions,
 * then checks their state and the messages their parent receives. The fixture collects those
 * messages in `notices`, read back through `Codes` and `Of`, while `answer` lets a test reply to a
 * message or act in the middle of it. Setup sends notifications too, so a test clears `notices`
 * just before the step whose exact sequence it compares. An `answer` that captures locals by
 * reference must be reset before they go out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/controls.h"
#include "compat/controls_internal.h"
#include "compat/system_metrics.h"
#include "compat/testing/controls_fixture.h"
#include "compat/testing/ui_actions.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"

namespace {

using compat::controls::WindowText;
using compat::testing::ControlsTest;
using compat::testing::Notice;
using compat::testing::PumpMessages;
namespace user = compat::testing::user;

class ComboBoxTest : public ControlsTest {
 protected:
  // The rectangle runs from 10 to 160, so a box is 150 wide; the width, field and button checks
  // below count on that number. Items go in through CB_ADDSTRING, so with CBS_SORT they end up in
  // sorted order, not in the order of `items`.
  HWND MakeCombo(DWORD style, int id = 1044, std::vector<std::u16string> items = {u"A4", u"Letter", u"Legal"}) {
    HWND combo = Make(WC_COMBOBOXW, style | WS_TABSTOP | WS_VSCROLL, id, RECT{10, 10, 160, 160});
    for (const std::u16string& item : items) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    return combo;
  }
  std::u16string ItemText(HWND combo, int index) {
    const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return u"<none>";
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
  }
  // `cbSize` must be filled in before the call, which refuses a structure of another size. The
  // check is an EXPECT because gtest's ASSERT macros work only in functions that return void.
  COMBOBOXINFO Info(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetComboBoxInfo(combo, &info));
    return info;
  }
};

TEST_F(ComboBoxTest, AUsersSelectionNotifiesInThePlatformsOrder) {
  // Both kinds must send the same codes. They differ in which window ends up with the focus and in
  // the text that shows during CBN_SELCHANGE.
  for (const DWORD kind : {CBS_DROPDOWNLIST, CBS_DROPDOWN}) {
    HWND combo = MakeCombo(kind);
    // Starting from "A4" makes the choice of item 2 a real change and lets the old text be told
    // from the new one.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    const HWND edit = Info(combo).hwndItem;
    std::u16string textAtSelChange;
    // The text has to be read while the parent is being told: once Select returns, both kinds show
    // "Legal" and the difference is gone.
    answer = [&](const Notice& n, LPARAM) -> std::optional<LRESULT> {
      if (n.message == WM_COMMAND && n.from == combo && n.code == CBN_SELCHANGE) textAtSelChange = WindowText(combo);
      return std::nullopt;
    };
    notices.clear();
    // Select plays the whole gesture: the codes show that it focuses the box and drops the list
    // before it picks the item.
    ASSERT_TRUE(user::Select(combo, 2));
    EXPECT_EQ(Codes(WM_COMMAND, combo),
              (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}))
        << "kind " << kind;
    // The selection is made when CBN_SELCHANGE comes; an edit field shows
    // the chosen text only after it.
    for (const Notice& n : Of(WM_COMMAND))
      if (n.from == combo && n.code != CBN_SETFOCUS && n.code != CBN_DROPDOWN) {
        // `stateThen` holds the selection at the moment of the notice. The first two codes are
        // skipped because they come before the choice, when item 0 is still selected.
        EXPECT_EQ(n.stateThen, 2) << n.code;
      }
    EXPECT_EQ(textAtSelChange, kind == CBS_DROPDOWN ? u"A4" : u"Legal");
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(WindowText(combo), u"Legal");
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetFocus(), kind == CBS_DROPDOWN ? edit : combo);
    // Choosing the item that is chosen tells no change but still ends with
    // CBN_SELENDOK (a caller may act on it again).
    notices.clear();
    // CBN_SETFOCUS is missing this time because the box has kept the focus since the first choice.
    ASSERT_TRUE(user::Select(combo, 2));
    EXPECT_EQ(Codes(WM_COMMAND, combo), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}));
    // The lambda refers to `combo` and `textAtSelChange`, which end with this round of the loop,
    // so it must go first.
    answer = nullptr;
    DestroyWindow(combo);
  }
}

TEST_F(ComboBoxTest, RollingUpWithoutAChoiceCancels) {
  HWND combo = MakeCombo(CBS_DROPDOWNLIST);
  HWND other = Make(WC_BUTTONW, BS_PUSHBUTTON, 2, RECT{200, 10, 280, 30}, u"OK");
  const COMBOBOXINFO info = Info(combo);
  // The middle of the selection field. A press there drops the list, and a second press there
  // rolls it up.
  const POINT field{(info.rcItem.left + info.rcItem.right) / 2, (info.rcItem.top + info.rcItem.bottom) / 2};
  struct Case {
    const char* how;
    std::function<void()> rollUp;
    std::vector<int> after;  // the codes after CBN_DROPDOWN
  };
  // Enter is the one way here that accepts, even with nothing chosen. Closing by code sends
  // neither CBN_SELENDOK nor CBN_SELENDCANCEL, and when the focus leaves, the list closes before
  // CBN_KILLFOCUS is sent.
  const Case cases[] = {
      {"pressing the combo box again", [&] { user::ClickAt(combo, field); },
       {CBN_SELENDCANCEL, CBN_CLOSEUP}},
      {"escape", [&] { user::Key(combo, VK_ESCAPE); }, {CBN_SELENDCANCEL, CBN_CLOSEUP}},
      {"enter", [&] { user::Key(combo, VK_RETURN); }, {CBN_SELENDOK, CBN_CLOSEUP}},
      {"the focus leaving", [&] { user::Focus(other); }, {CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}},
      {"code", [&] { SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0); }, {CBN_CLOSEUP}},
  };
  for (const Case& c : cases) {
    // Each round needs the list closed by the round before, since a press on an open list would
    // close it instead. The press also brings back the focus that the "focus leaving" case took
    // away.
    ASSERT_TRUE(user::ClickAt(combo, field));
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << c.how;
    // Clearing after the drop keeps CBN_DROPDOWN, and any CBN_SETFOCUS from the press, out of the
    // comparison.
    notices.clear();
    c.rollUp();
    EXPECT_EQ(Codes(WM_COMMAND, combo), c.after) << c.how;
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << c.how;
    EXPECT_FALSE(IsWindowVisible(info.hwndList)) << c.how;
    // No case picks an item, so the selection stays empty throughout, also after enter's
    // CBN_SELENDOK.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR) << c.how;
  }
  // F4 drops and accepts too.
  SetFocus(combo);
  // The focus is set before this so that CBN_SETFOCUS does not count. Down then moves the
  // selection from none (-1) to item 0, which gives the one CBN_SELCHANGE, and the second F4
  // accepts it.
  notices.clear();
  ASSERT_TRUE(user::Key(combo, VK_F4));
  ASSERT_TRUE(user::Key(combo, VK_DOWN));
  ASSERT_TRUE(user::Key(combo, VK_F4));
  EXPECT_EQ(Codes(WM_COMMAND, combo), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(ComboBoxTest, AnOwnerDrawnComboBoxIsMeasuredAndDrawnByItsParent) {
  // This must be in place before the box is made, because the parent is asked for the heights
  // during creation and item insertion. The field gets 20 and the items 24, so later checks can
  // tell which answer was used.
  answer = [](const Notice& n, LPARAM lParam) -> std::optional<LRESULT> {
    if (n.message == WM_MEASUREITEM) {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      measure->itemHeight = measure->itemID == static_cast<UINT>(-1) ? 20 : 24;
      return TRUE;
    }
    return std::nullopt;
  };
  HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 1044);
  // Three items bring only two questions: one for the field (itemID -1) and one for item 0. With
  // CBS_OWNERDRAWFIXED that second height serves for all the items.
  const std::vector<Notice> measured = Of(WM_MEASUREITEM);
  ASSERT_EQ(measured.size(), 2u);
  EXPECT_EQ(measured[0].measure.itemID, static_cast<UINT>(-1));
  EXPECT_EQ(measured[1].measure.itemID, 0u);
  EXPECT_EQ(measured[0].measure.CtlType, ODT_COMBOBOX);
  EXPECT_EQ(measured[0].measure.itemWidth, 150u);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 24);
  // Item 1 with data 0x51 is used so that the draw records below cannot match by being zero.
  SendMessageW(combo, CB_SETITEMDATA, 1, 0x51);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);

  // The selection field, in the states it can be drawn in.
  const COMBOBOXINFO info = Info(combo);
  // The field is as high as the parent's answer for itemID -1.
  EXPECT_EQ(info.rcItem.bottom - info.rcItem.top, 20);
  struct Case {
    bool focused;
    bool enabled;
    UINT state;
  };
  // ODS_COMBOBOXEDIT marks a drawing of the field rather than of a list item. Having the focus
  // adds both ODS_SELECTED and ODS_FOCUS.
  const Case cases[] = {
      {false, true, ODS_COMBOBOXEDIT},
      {true, true, ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS},
      {false, false, ODS_COMBOBOXEDIT | ODS_DISABLED},
  };
  for (const Case& c : cases) {
    // Enabling comes before focusing because a disabled window cannot take the focus.
    EnableWindow(combo, c.enabled);
    SetFocus(c.focused ? combo : parent());
    // Changing the state can cause paints of its own. They are worked off and forgotten here, so
    // the forced repaint below gives exactly one WM_DRAWITEM.
    PumpMessages();
    notices.clear();
    InvalidateRect(combo, nullptr, TRUE);
    UpdateWindow(combo);
    const std::vector<Notice> draws = Of(WM_DRAWITEM);
    ASSERT_EQ(draws.size(), 1u);
    const DRAWITEMSTRUCT& d = draws[0].draw;
    EXPECT_EQ(d.CtlType, ODT_COMBOBOX);
    EXPECT_EQ(d.CtlID, 1044u);
    EXPECT_EQ(d.itemID, 1u);
    EXPECT_EQ(d.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(d.itemState, c.state) << c.focused << c.enabled;
    EXPECT_EQ(d.hwndItem, combo);
    EXPECT_NE(d.hDC, nullptr);
    EXPECT_TRUE(EqualRect(&d.rcItem, &info.rcItem));
    EXPECT_EQ(d.itemData, 0x51u);
  }
  // The last case left the box disabled, and a disabled window takes no click.
  EnableWindow(combo, TRUE);

  // Dropping the list draws every item; choosing another redraws the two.
  SetFocus(combo);
  notices.clear();
  ASSERT_TRUE(user::ClickAt(combo, POINT{20, 10}));
  std::vector<Notice> items;
  // The field may be redrawn as the list drops. Those draws carry ODS_COMBOBOXEDIT and are left
  // out, which leaves one draw for each list item.
  for (const Notice& n : Of(WM_DRAWITEM))
    if (!(n.draw.itemState & ODS_COMBOBOXEDIT)) items.push_back(n);
  ASSERT_EQ(items.size(), 3u);
  for (UINT i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i].draw.itemID, i);
    EXPECT_EQ(items[i].draw.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(items[i].draw.itemState, i == 1 ? ODS_SELECTED : 0u);
    EXPECT_EQ(items[i].draw.hwndItem, combo);
    // Rectangles count from the top of the list: item 0 spans 0 to 24, item 2 spans 48 to 72.
    EXPECT_EQ(items[i].draw.rcItem.top, static_cast<LONG>(24 * i));
    EXPECT_EQ(items[i].draw.rcItem.bottom, static_cast<LONG>(24 * (i + 1)));
  }
  notices.clear();
  // The list is still open from the click, so this picks in it. Item 1 is first drawn without its
  // selected state, then item 2 with it, both as ODA_SELECT.
  ASSERT_TRUE(user::Select(combo, 2));
  items = Of(WM_DRAWITEM);
  // Only a lower bound, as the field's redraw is in the same collection; it is checked through the
  // last entry.
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[0].draw.itemID, 1u);
  EXPECT_EQ(items[0].draw.itemAction, ODA_SELECT);
  EXPECT_EQ(items[0].draw.itemState, 0u);
  EXPECT_EQ(items[1].draw.itemID, 2u);
  EXPECT_EQ(items[1].draw.itemAction, ODA_SELECT);
  EXPECT_EQ(items[1].draw.itemState, ODS_SELECTED);
  // After the list rolled up the field is drawn again with the new item.
  EXPECT_EQ(items.back().draw.itemID, 2u);
  EXPECT_TRUE(items.back().draw.itemState & ODS_COMBOBOXEDIT);
  // An empty box draws its field with no item.
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // There is no InvalidateRect here: the reset must itself have marked the field for painting, and
  // UpdateWindow then paints it at once.
  notices.clear();
  UpdateWindow(combo);
  ASSERT_EQ(Of(WM_DRAWITEM).size(), 1u);
  EXPECT_EQ(Of(WM_DRAWITEM)[0].draw.itemID, static_cast<UINT>(-1));
  answer = nullptr;
}

TEST_F(ComboBoxTest, ItemsKeepTheirTextsDataAndTheSelection) {
  HWND combo = MakeCombo(CBS_DROPDOWNLIST, 1, {});
  EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"b")), 0);
  EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"d")), 1);
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"a")), 0);
  // Index -1 appends. After "a", "b" and "d" the new item gets index 3, while index 9 lies past
  // the end and is refused.
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"e")), 3);
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x")), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), 2);  // "d"
  // Inserting at or before the selected item shifts the selection from 2 to 3, so it stays on "d"
  // and not on the number.
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 2, reinterpret_cast<LPARAM>(u"c")), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);  // still "d"
  std::vector<std::u16string> texts;
  for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) texts.push_back(ItemText(combo, i));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"e"}));
  EXPECT_EQ(ItemText(combo, 5), u"<none>");
  // The search ignores case, so "C" finds "c". It starts after the given index, and -1 makes it
  // start at item 0.
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"C")), 2);
  // Starting after 2, the search passes 3 and 4, wraps to 0 and 1, and comes to item 2 itself
  // last.
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, 2, reinterpret_cast<LPARAM>(u"c")), 2);  // wraps around
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"z")), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 1, 0x1234), 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 0x1234);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 7, 0), CB_ERR);
  // Deleting moves the selection with its item; deleting it removes it.
  notices.clear();
  // CB_DELETESTRING returns the number of items left. "b" lay before the selected "d", so the
  // selection moves from 3 to 2.
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 1, 0), 4);  // "b", with item data
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(WindowText(combo), u"d");
  // The box is not owner-drawn, but an item with data still brings a WM_DELETEITEM, which carries
  // the data and the index the item had before it went.
  ASSERT_EQ(Of(WM_DELETEITEM).size(), 1u);
  EXPECT_EQ(Of(WM_DELETEITEM)[0].deleted.itemData, 0x1234u);
  EXPECT_EQ(Of(WM_DELETEITEM)[0].deleted.itemID, 1u);
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 2, 0), 3);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  // Three items are left, so 7 is out of range; the selection was already empty and the call
  // reports CB_ERR.
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
  // Code changes notify nothing.
  EXPECT_TRUE(Codes(WM_COMMAND, combo).empty());
  // A sorted combo box keeps its texts in order, without case.
  HWND sorted = MakeCombo(CBS_DROPDOWNLIST | CBS_SORT, 2, {u"pear", u"Apple", u"banana", u"apple"});
  // "Apple" and "apple" are equal without case, and the one added first stays first.
  texts.clear();
  for (int i = 0; i < 4; ++i) texts.push_back(ItemText(sorted, i));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Apple", u"apple", u"banana", u"pear"}));
}

TEST_F(ComboBoxTest, TheInformationNamesItsPartsAndTheDropDownListIsNoChild) {
  HWND list = MakeCombo(CBS_DROPDOWNLIST, 1);
  HWND edit = MakeCombo(CBS_DROPDOWN, 2);
  HWND simple = MakeCombo(CBS_SIMPLE, 3);
  const int scroll = GetSystemMetrics(SM_CXVSCROLL);
  const int field = SendMessageW(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  // The default line is 16 high, so the field is 16 + 2 = 18.
  EXPECT_EQ(field, 18);  // a line of the default font and 2
  EXPECT_EQ(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0), 16);

  COMBOBOXINFO info = Info(list);
  EXPECT_EQ(info.hwndCombo, list);
  EXPECT_EQ(info.hwndItem, list);
  // The field starts 3 pixels in and ends at 3 + 18 = 21. With a scroll bar width of 17 its right
  // edge would be at 130 and the button would run from 131 to 148.
  const RECT item{3, 3, 150 - 3 - scroll, 3 + field};
  const RECT button{150 - 2 - scroll, 2, 148, 4 + field};
  EXPECT_TRUE(EqualRect(&info.rcItem, &item));
  EXPECT_TRUE(EqualRect(&info.rcButton, &button));
  WCHAR name[32];
  GetClassNameW(info.hwndList, name, 32);
  EXPECT_EQ(std::u16string(name), WC_COMBOLBOXW);
  // A child would be clipped to the combo box, so the drop-down list is a window outside its child
  // tree; that box therefore has no children at all.
  EXPECT_FALSE(IsChild(list, info.hwndList));
  EXPECT_EQ(GetWindow(list, GW_CHILD), nullptr);

  info = Info(edit);
  ASSERT_NE(info.hwndItem, edit);
  GetClassNameW(info.hwndItem, name, 32);
  EXPECT_EQ(std::u16string(name), WC_EDITW);
  EXPECT_EQ(GetDlgCtrlID(info.hwndItem), kComboBoxEditId);
  // The edit field is the combo box's only child.
  std::vector<HWND> children;
  // The callback gets the vector through its LPARAM. push_back returns nothing, so the comma
  // expression supplies the TRUE that keeps the enumeration going.
  EnumChildWindows(
      edit, [](HWND w, LPARAM out) { return reinterpret_cast<std::vector<HWND>*>(out)->push_back(w), TRUE; },
      reinterpret_cast<LPARAM>(&children));
  EXPECT_EQ(children, std::vector<HWND>{info.hwndItem});

  info = Info(simple);
  // A simple box shows its list permanently as a child and has no button, hence the empty
  // rectangle and the invisible state.
  EXPECT_TRUE(IsChild(simple, info.hwndList));
  EXPECT_TRUE(IsRectEmpty(&info.rcButton));
  EXPECT_EQ(info.stateButton, STATE_SYSTEM_INVISIBLE);

  COMBOBOXINFO wrong{};
  // Two failures are tested: a structure size that is 4 bytes short, and a right size with a
  // window that is no combo box.
  wrong.cbSize = sizeof wrong - 4;
  EXPECT_FALSE(GetComboBoxInfo(list, &wrong));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  wrong.cbSize = sizeof wrong;
  EXPECT_FALSE(GetComboBoxInfo(parent(), &wrong));
  // The dropped list is destroyed with its combo box.
  const HWND popup = Info(list).hwndList;
  // The list handle was fetched beforehand because GetComboBoxInfo needs a living combo box.
  DestroyWindow(list);
  EXPECT_FALSE(IsWindow(popup));
}

TEST_F(ComboBoxTest, TheDroppedListHasItsWidthAndVisibleItems) {
  HWND combo = MakeCombo(CBS_DROPDOWNLIST, 1, {u"1", u"2", u"3", u"4", u"5"});
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), 150);
  EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 100, 0), 150);  // never narrower than the box
  EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 240, 0), 240);
  EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(-5), 0), CB_ERR);
  EXPECT_TRUE(SendMessageW(combo, CB_SETMINVISIBLE, 3, 0));
  // A refused value must leave the earlier 3 in place, which the next line reads back.
  EXPECT_FALSE(SendMessageW(combo, CB_SETMINVISIBLE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETMINVISIBLE, 0, 0), 3);
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMHEIGHT, 0, 300), CB_ERR);
  // The parent widens the list when it is told it drops, as callers do.
  answer = [combo](const Notice& n, LPARAM) -> std::optional<LRESULT> {
    // A width set during CBN_DROPDOWN must still count for this very drop, so the list shows 300
    // wide and not the earlier 240.
    if (n.message == WM_COMMAND && n.code == CBN_DROPDOWN) SendMessageW(combo, CB_SETDROPPEDWIDTH, 300, 0);
    return std::nullopt;
  };
  ASSERT_TRUE(user::Click(combo));
  ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  RECT dropped{}, shown{}, window{};
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  GetWindowRect(Info(combo).hwndList, &shown);
  GetWindowRect(combo, &window);
  EXPECT_TRUE(EqualRect(&dropped, &shown));
  EXPECT_EQ(shown.right - shown.left, 300);
  // Three visible items of 16 and a border of 1 at top and bottom make 50, though the box holds
  // five items.
  EXPECT_EQ(shown.bottom - shown.top, 3 * 16 + 2);
  EXPECT_EQ(shown.left, window.left);
  // With a field that ends at 21, the list starts 24 below the top of the box.
  EXPECT_EQ(shown.top, window.top + Info(combo).rcItem.bottom + 3);
  // The fourth item lies below the three shown: a press there still
  // takes it, as scrolling would.
  ASSERT_TRUE(user::Select(combo, 4));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 4);
  answer = nullptr;
}

TEST_F(ComboBoxTest, TheEditFieldTellsTypingAndCodeChangesTellNothing) {
  HWND combo = MakeCombo(CBS_DROPDOWN);
  notices.clear();
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(WindowText(combo), u"Letter");
  SetWindowTextW(combo, u"Custom");
  EXPECT_EQ(WindowText(combo), u"Custom");
  EXPECT_TRUE(Codes(WM_COMMAND, combo).empty());
  // The range from 0 to -1 selects the whole text, so the typing replaces "Custom" instead of
  // adding to it.
  SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, static_cast<WORD>(-1)));
  ASSERT_TRUE(user::Type(combo, u"leg"));
  // Each of the three characters brings its own CBN_EDITUPDATE and CBN_EDITCHANGE pair, after the
  // one CBN_SETFOCUS.
  EXPECT_EQ(Codes(WM_COMMAND, combo), (std::vector<int>{CBN_SETFOCUS, CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE,
                                                        CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
  // A typed text selects the item it names, or none.
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  // "leg" alone names no item; with "al" the text is "legal", which matches "Legal" without case
  // and selects item 2.
  ASSERT_TRUE(user::Type(combo, u"al"));
  EXPECT_EQ(WindowText(combo), u"legal");
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  // The edit field's limit and selection are reached through the combo box.
  EXPECT_TRUE(SendMessageW(combo, CB_LIMITTEXT, 6, 0));
  // The caret goes behind the 5 characters. The limit of 6 leaves room for the "x" only, so "y"
  // and "z" are dropped.
  SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(user::Type(combo, u"xyz"));
  EXPECT_EQ(WindowText(combo), u"legalx");
  DWORD start = 0, end = 0;
  SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 6u);
  EXPECT_EQ(end, 6u);
  // Without an edit field there is nothing to limit or select.
  HWND list = MakeCombo(CBS_DROPDOWNLIST, 2);
  EXPECT_EQ(SendMessageW(list, CB_LIMITTEXT, 6, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(list, CB_SETEDITSEL, 0, 0), CB_ERR);
  // A box without an edit field takes a text only if it names an item, again without case; "B5"
  // names none and gives CB_ERR.
  EXPECT_EQ(SendMessageW(list, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"legal")), TRUE);  // selects it
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"B5")), CB_ERR);
}

TEST_F(ComboBoxTest, FocusMovingBetweenAnEditAndComboBoxesTellsBoth) {
  HWND edit = Make(WC_EDITW, WS_TABSTOP, 1, RECT{200, 10, 300, 30});
  HWND list = MakeCombo(CBS_DROPDOWNLIST, 2);
  HWND editable = MakeCombo(CBS_DROPDOWN, 3);
  struct Step {
    HWND to;
    std::vector<std::pair<HWND, int>> told;
  };
  // Each step starts from the focus the one before left. The window losing the focus reports
  // first, and the first step has a single notice because neither an edit nor a combo box had the
  // focus yet.
  const Step steps[] = {
      {edit, {{edit, EN_SETFOCUS}}},
      {list, {{edit, EN_KILLFOCUS}, {list, CBN_SETFOCUS}}},
      {editable, {{list, CBN_KILLFOCUS}, {editable, CBN_SETFOCUS}}},
      {edit, {{editable, CBN_KILLFOCUS}, {edit, EN_SETFOCUS}}},
      {editable, {{edit, EN_KILLFOCUS}, {editable, CBN_SETFOCUS}}},
      {list, {{editable, CBN_KILLFOCUS}, {list, CBN_SETFOCUS}}},
  };
  for (const Step& s : steps) {
    notices.clear();
    ASSERT_TRUE(user::Focus(s.to));
    std::vector<std::pair<HWND, int>> told;
    // The sender is kept with the code, since the order between two windows is what is being
    // tested.
    for (const Notice& n : Of(WM_COMMAND)) told.emplace_back(n.from, n.code);
    EXPECT_EQ(told, s.told);
  }
  // An editable combo box hands the focus to its edit field, and focusing
  // it again from there tells nothing.
  ASSERT_TRUE(user::Focus(editable));
  EXPECT_EQ(GetFocus(), Info(editable).hwndItem);
  notices.clear();
  // The focus passes from the edit field to the box and back to the edit field, and neither move
  // may reach the parent.
  SetFocus(editable);
  EXPECT_TRUE(Of(WM_COMMAND).empty());
  EXPECT_EQ(GetFocus(), Info(editable).hwndItem);
}

TEST_F(ComboBoxTest, TheParentMayDestroyTheComboBoxWhileItIsTold) {
  HWND combo = MakeCombo(CBS_DROPDOWNLIST);
  const HWND popup = Info(combo).hwndList;
  answer = [&](const Notice& n, LPARAM) -> std::optional<LRESULT> {
    // The box is destroyed inside its own notification, so its code must go on without touching
    // the dead window when this returns.
    if (n.message == WM_COMMAND && n.from == combo && n.code == CBN_SELCHANGE) DestroyWindow(combo);
    return std::nullopt;
  };
  notices.clear();
  EXPECT_TRUE(user::Select(combo, 1));
  EXPECT_FALSE(IsWindow(combo));
  EXPECT_FALSE(IsWindow(popup));
  // Going away focused and dropped, it rolls up unaccepted and lets the
  // focus go; nothing comes after.
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDCANCEL,
                                                 CBN_CLOSEUP, CBN_KILLFOCUS}));
  // The lambda holds a reference to `combo`, which ends with this test.
  answer = nullptr;
}

}  // namespace
