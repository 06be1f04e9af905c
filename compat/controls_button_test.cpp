/*
 * Drives the button controls through simulated user actions and direct messages, then checks their
 * state, their painting and what the parent was told. The fixture's `notices` list holds what
 * reached the parent, and `Of` and `Codes` filter it by message, so a test clears the list just
 * before the action it measures. `stateThen` in a notice keeps the check as it stood when that
 * notice came, which lets a test tell a change made before the notice from one made after it.
 * Dispatched mouse messages are counted in the separate script trace. One test also subclasses a
 * button through two globals.
 */
#include <gtest/gtest.h>

#include <vector>

#include "compat/controls.h"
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

// Adds a shorthand for placing buttons to the shared controls fixture.
class ButtonTest : public ControlsTest {
 protected:
  // Buttons are 80 by 20, and several tests depend on that: a release at x 95 counts as outside,
  // and an owner-drawn item must report right 80 and bottom 20.
  HWND MakeButton(DWORD style, int id, int x = 10, int y = 10, LPCWSTR text = u"&Collate") {
    return Make(WC_BUTTONW, style, id, RECT{x, y, x + 80, y + 20}, text);
  }
};

TEST_F(ButtonTest, AClickChangesAnAutomaticCheckBeforeTheParentHearsOfIt) {
  struct Case {
    DWORD style;
    std::vector<LRESULT> checks;  // after each click
  };
  // The length of `checks` also sets how many clicks are made. The three-state button steps 0, 1,
  // 2 and wraps to 0 on the third click, while the radio button stays checked however often it is
  // clicked.
  const Case cases[] = {
      {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
      {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
      {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},  // the parent's to change
      {BS_AUTORADIOBUTTON, {BST_CHECKED, BST_CHECKED, BST_CHECKED}},
      {BS_PUSHBUTTON, {0, 0, 0}},
  };
  int id = 100;
  for (const Case& c : cases) {
    // The increment comes first, so the cases use ids 101 to 105, and a notice that belongs to an
    // earlier button fails the id check.
    HWND button = MakeButton(c.style, ++id);
    notices.clear();
    for (size_t i = 0; i < c.checks.size(); ++i) {
      ASSERT_TRUE(user::Click(button));
      // This reads the check once the click is over, whereas `stateThen` below was taken during
      // the notice. A button that notified first and toggled afterwards would pass here and fail
      // there.
      EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), c.checks[i]) << "style " << c.style << " click " << i;
    }
    const std::vector<Notice> clicks = Of(WM_COMMAND, BN_CLICKED);
    ASSERT_EQ(clicks.size(), c.checks.size()) << "style " << c.style;
    for (size_t i = 0; i < clicks.size(); ++i) {
      EXPECT_EQ(clicks[i].from, button);
      EXPECT_EQ(clicks[i].id, id);
      EXPECT_EQ(clicks[i].stateThen, c.checks[i]) << "style " << c.style << ": the check when BN_CLICKED came";
    }
    // The next button takes the same place, so this one must go before that one is clicked.
    DestroyWindow(button);
  }
}

TEST_F(ButtonTest, AnAutomaticRadioGroupKeepsOneChecked) {
  // Two groups: 1-3 and 4-5; a plain radio button in the first group is
  // unchecked as well.
  HWND a = MakeButton(BS_AUTORADIOBUTTON | WS_GROUP, 1, 10, 10);
  // Without WS_GROUP a button joins the group opened before it. The rows are 30 apart and the
  // buttons 20 high, so no click can land on a neighbour.
  HWND b = MakeButton(BS_AUTORADIOBUTTON, 2, 10, 40);
  HWND c = MakeButton(BS_RADIOBUTTON, 3, 10, 70);
  HWND d = MakeButton(BS_AUTORADIOBUTTON | WS_GROUP, 4, 10, 100);
  HWND e = MakeButton(BS_AUTORADIOBUTTON, 5, 10, 130);
  const HWND all[] = {a, b, c, d, e};
  const auto checks = [&] {
    std::vector<LRESULT> out;
    for (HWND w : all) out.push_back(SendMessageW(w, BM_GETCHECK, 0, 0));
    return out;
  };
  // BM_SETCHECK sets up the start state 0, 0, 1, 1, 0. The plain button c begins checked, so the
  // first click on a has something to clear.
  SendMessageW(c, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(d, BM_SETCHECK, BST_CHECKED, 0);
  struct Step {
    HWND clicked;
    std::vector<LRESULT> after;
  };
  // Clicking a clears c but leaves d, which is in the other group. Clicking e later clears d and
  // leaves b, so the two groups are shown to be independent in both directions.
  const Step steps[] = {
      {a, {1, 0, 0, 1, 0}},
      {b, {0, 1, 0, 1, 0}},
      {e, {0, 1, 0, 0, 1}},
      {b, {0, 1, 0, 0, 1}},  // clicking the checked one keeps it
  };
  for (const Step& s : steps) {
    notices.clear();
    ASSERT_TRUE(user::Click(s.clicked));
    EXPECT_EQ(checks(), s.after);
    // Only the clicked button tells, with its group already settled.
    const std::vector<Notice> clicks = Of(WM_COMMAND, BN_CLICKED);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].from, s.clicked);
    EXPECT_EQ(clicks[0].stateThen, BST_CHECKED);
  }
  // The tab key reaches the checked button of each group.
  for (HWND w : all)
    EXPECT_EQ((GetWindowLongPtrW(w, GWL_STYLE) & WS_TABSTOP) != 0, SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED);
}

TEST_F(ButtonTest, ADisabledButtonIgnoresClicksAndItsParentGetsTheMouse) {
  HWND box = MakeButton(BS_AUTOCHECKBOX, 7);
  EnableWindow(box, FALSE);
  notices.clear();
  // The trace is separate from `notices`, so both are emptied before the click.
  script().ClearTrace();
  ASSERT_TRUE(user::Click(box));
  // BM_CLICK goes straight to the window and skips mouse routing, so the disabled button itself
  // has to refuse it.
  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_TRUE(Of(WM_COMMAND).empty());
  // The one press counted comes from the simulated click, which passes over the disabled box to
  // its parent. BM_CLICK adds none.
  EXPECT_EQ(script().CountTraced(MessageKind::Dispatched, WM_LBUTTONDOWN, parent()), 1u);
  EXPECT_EQ(script().CountTraced(MessageKind::Dispatched, WM_LBUTTONDOWN, box), 0u);
  EnableWindow(box, TRUE);
  ASSERT_TRUE(user::Click(box));
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Of(WM_COMMAND, BN_CLICKED).size(), 1u);
}

// A subclass of a button that keeps the mouse messages it sees.
std::vector<std::pair<UINT, POINT>> g_seen;
// The procedure that Watch replaced. It is a global because a window procedure is given no context
// of its own, and it must be set before Watch has a message to pass on.
WNDPROC g_previous = nullptr;
// Records presses and releases with their client coordinates, then forwards every message
// unchanged, so the button behaves as if it were not watched.
LRESULT Watch(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) g_seen.emplace_back(m, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
  return CallWindowProcW(g_previous, w, m, wp, lp);
}

TEST_F(ButtonTest, APressReleasedOutsideClicksNothingAndBmClickGoesThroughTheProcedure) {
  HWND button = MakeButton(BS_PUSHBUTTON, 2);
  g_seen.clear();
  // SetWindowLongPtrW returns the old procedure, which Watch needs for its forwarding.
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Watch)));
  ASSERT_TRUE(user::MouseDown(button, POINT{40, 10}));
  EXPECT_EQ(GetFocus(), button);  // pressing focuses it
  // The mask leaves out the focus bit, which the press has set as well.
  EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, static_cast<LRESULT>(BST_PUSHED));
  // Released beyond its right edge: the button still gets the release.
  ASSERT_TRUE(user::MouseUp(button, POINT{95, 10}));
  EXPECT_TRUE(Of(WM_COMMAND, BN_CLICKED).empty());
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].first, static_cast<UINT>(WM_LBUTTONUP));
  // The x of 95 is relative to the button, 15 past its width of 80.
  EXPECT_EQ(g_seen[1].second.x, 95);
  EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  g_seen.clear();
  // BM_CLICK must send a press and a release through the window procedure, so that a subclass sees
  // them like real ones.
  SendMessageW(button, BM_CLICK, 0, 0);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].first, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(g_seen[1].first, static_cast<UINT>(WM_LBUTTONUP));
  // `notices` is not cleared in this test, so the counts add up: 0 after the outside release, 1
  // after BM_CLICK and 2 after the space key.
  EXPECT_EQ(Of(WM_COMMAND, BN_CLICKED).size(), 1u);
  // The space key clicks the focused button.
  ASSERT_TRUE(user::Key(nullptr, VK_SPACE));
  EXPECT_EQ(Of(WM_COMMAND, BN_CLICKED).size(), 2u);
}

TEST_F(ButtonTest, DialogButtonFunctionsWorkOverTheIds) {
  for (int id = 10; id <= 13; ++id) MakeButton(BS_RADIOBUTTON, id, 10, 10 + 25 * (id - 10));
  // Button 13 is checked first to show that the range 10 to 12 below does not touch it.
  SendDlgItemMessageW(parent(), 13, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(CheckRadioButton(parent(), 10, 12, 11));
  const UINT expected[] = {BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED};  // 13 lies outside
  for (int id = 10; id <= 13; ++id) EXPECT_EQ(IsDlgButtonChecked(parent(), id), expected[id - 10]) << id;
  EXPECT_TRUE(CheckDlgButton(parent(), 10, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(parent(), 10), BST_CHECKED);
  // No child has id 99, so setting fails and reading gives 0.
  EXPECT_FALSE(CheckDlgButton(parent(), 99, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(parent(), 99), 0u);
  // A handle that was valid once is used here to get the invalid-window error.
  HWND gone = MakeWindow(nullptr, WS_POPUP);
  DestroyWindow(gone);
  EXPECT_FALSE(CheckRadioButton(gone, 1, 2, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(ButtonTest, ImagesStatesAndStyles) {
  HWND button = MakeButton(BS_PUSHBUTTON, 3);
  const HICON icon = LoadIconW(nullptr, IDI_WARNING);
  const HICON other = LoadIconW(nullptr, IDI_INFORMATION);
  // BM_SETIMAGE returns the image it replaces: none the first time, then `icon` when `other` is
  // set.
  EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(other)),
            reinterpret_cast<LRESULT>(icon));
  EXPECT_EQ(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(other));
  EXPECT_EQ(SendMessageW(button, BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  // The refused kind must also leave the current image alone, which the drawing check below
  // confirms by finding `other`.
  EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_CURSOR, reinterpret_cast<LPARAM>(icon)), 0);  // no such kind
  // The image is drawn when the button paints.
  system_->display().ClearDrawn();
  // UpdateWindow paints only if an update region is pending, so this relies on one left by
  // creation or by the image change.
  UpdateWindow(button);
  const auto drawn = system_->display().IconsDrawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].icon, other);
  EXPECT_EQ(drawn[0].window, button);

  SendMessageW(button, BM_SETSTATE, TRUE, 0);
  SetFocus(button);
  // The whole state is compared, not a masked part, so a stray check bit would fail too.
  EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_PUSHED | BST_FOCUS));
  SendMessageW(button, BM_SETSTATE, FALSE, 0);
  EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_FOCUS));
  // A push button keeps no check.
  SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), 0);
  // BM_SETSTYLE replaces the kind and keeps the window styles.
  SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE));
  EXPECT_EQ(style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_TRUE(style & WS_VISIBLE);
  EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

TEST_F(ButtonTest, PaintingAsksTheParentAsThePlatformDoes) {
  struct Case {
    DWORD style;
    UINT asked;  // the WM_CTLCOLOR* message, or WM_DRAWITEM
  };
  const Case cases[] = {
      {BS_PUSHBUTTON, WM_CTLCOLORBTN},      {BS_DEFPUSHBUTTON, WM_CTLCOLORBTN},
      {BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC}, {BS_AUTORADIOBUTTON, WM_CTLCOLORSTATIC},
      {BS_GROUPBOX, WM_CTLCOLORSTATIC},     {BS_OWNERDRAW, WM_DRAWITEM},
  };
  const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  // Colour questions get the brush as their answer. Returning nullopt for the rest leaves them to
  // the fixture's default.
  answer = [brush](const Notice& n, LPARAM) -> std::optional<LRESULT> {
    if (n.message == WM_CTLCOLORBTN || n.message == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(brush);
    return std::nullopt;
  };
  // Counted before the first button exists and compared at the end, so a paint that fails to give
  // its device context back is noticed.
  const size_t contexts = system_->display().LiveDeviceContexts();
  for (const Case& c : cases) {
    HWND button = MakeButton(c.style, 30);
    // Handles what creation left queued, so that `notices` holds the messages of the forced paint
    // alone.
    PumpMessages();
    notices.clear();
    InvalidateRect(button, nullptr, TRUE);
    UpdateWindow(button);
    std::vector<UINT> asked;
    for (const Notice& n : notices) asked.push_back(n.message);
    // Comparing the whole list also shows that an owner-drawn button does not ask for a colour as
    // well.
    EXPECT_EQ(asked, std::vector<UINT>{c.asked}) << "style " << c.style;
    if (c.asked != WM_DRAWITEM) {
      EXPECT_EQ(compat::testing::AnsweredBrush(button), brush);
    }
    DestroyWindow(button);
  }
  EXPECT_EQ(system_->display().LiveDeviceContexts(), contexts);
  // The lambda holds the brush handle, so it is dropped before the brush is deleted.
  answer = nullptr;
  DeleteObject(brush);
}

TEST_F(ButtonTest, AnOwnerDrawnButtonIsDrawnWithItsState) {
  HWND button = MakeButton(BS_OWNERDRAW, 40);
  struct Case {
    bool focused;
    bool pushed;
    bool enabled;
    UINT state;
  };
  const Case cases[] = {
      {false, false, true, 0},
      {true, false, true, ODS_FOCUS},
      {true, true, true, ODS_FOCUS | ODS_SELECTED},
      {false, false, false, ODS_DISABLED},
  };
  for (const Case& c : cases) {
    // Focus is moved before the button is enabled or disabled, so in the last row the parent has
    // it when the button becomes disabled.
    SetFocus(c.focused ? button : parent());
    SendMessageW(button, BM_SETSTATE, c.pushed, 0);
    EnableWindow(button, c.enabled);
    PumpMessages();
    notices.clear();
    InvalidateRect(button, nullptr, TRUE);
    UpdateWindow(button);
    const std::vector<Notice> draws = Of(WM_DRAWITEM);
    ASSERT_EQ(draws.size(), 1u);
    const DRAWITEMSTRUCT& d = draws[0].draw;
    EXPECT_EQ(d.CtlType, ODT_BUTTON);
    EXPECT_EQ(d.CtlID, 40u);
    EXPECT_EQ(d.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(d.itemState, c.state);
    EXPECT_EQ(d.hwndItem, button);
    EXPECT_NE(d.hDC, nullptr);
    EXPECT_EQ(d.rcItem.right, 80);
    EXPECT_EQ(d.rcItem.bottom, 20);
  }
  // An owner-drawn button clicks like a push button.
  EnableWindow(button, TRUE);
  notices.clear();
  ASSERT_TRUE(user::Click(button));
  EXPECT_EQ(Codes(WM_COMMAND, button), std::vector<int>{BN_CLICKED});
}

TEST_F(ButtonTest, AGroupBoxLetsTheMouseThroughAndNotifyButtonsTellFocusAndDoubleClicks) {
  HWND group = Make(WC_BUTTONW, BS_GROUPBOX, 50, RECT{5, 5, 200, 100}, u"Paper");
  script().ClearTrace();
  // The click is aimed at the group box, but the press is dispatched to the parent and no command
  // results.
  ASSERT_TRUE(user::Click(group));
  EXPECT_TRUE(Of(WM_COMMAND).empty());
  EXPECT_EQ(script().CountTraced(MessageKind::Dispatched, WM_LBUTTONDOWN, parent()), 1u);

  HWND button = MakeButton(BS_PUSHBUTTON | BS_NOTIFY, 51, 10, 150);
  HWND plain = MakeButton(BS_PUSHBUTTON, 52, 100, 150);
  notices.clear();
  ASSERT_TRUE(user::DoubleClick(button));
  ASSERT_TRUE(user::Focus(plain));
  ASSERT_TRUE(user::DoubleClick(plain));
  // Traced in order: the first press brings focus, its release clicks, the second press reports
  // the double click, its release clicks again, and focusing `plain` takes the focus away. Without
  // BS_NOTIFY just the two clicks remain.
  EXPECT_EQ(Codes(WM_COMMAND, button),
            (std::vector<int>{BN_SETFOCUS, BN_CLICKED, BN_DOUBLECLICKED, BN_CLICKED, BN_KILLFOCUS}));
  EXPECT_EQ(Codes(WM_COMMAND, plain), (std::vector<int>{BN_CLICKED, BN_CLICKED}));
}

}  // namespace
