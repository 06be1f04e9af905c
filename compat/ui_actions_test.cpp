/*
 * Checks the simulated user input of compat::testing::user: which window a message reaches, and
 * with which coordinates, keys and flags. The tests build child windows under the fixture's
 * parent(), perform an action, and then read the script's trace of messages, the script's failure
 * list, or the notices that reached the parent. These records pile up, so the tests clear or take
 * them before the step they want to judge. The last test runs such actions as steps that look up
 * their control by id.
 */
#include "compat/testing/ui_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/controls_internal.h"
#include "compat/testing/controls_fixture.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"

namespace {

using compat::controls::WindowText;
using compat::testing::ControlsTest;
using compat::testing::MessageKind;
using compat::testing::Notice;
using compat::testing::TracedMessage;
using compat::testing::UserStep;
namespace user = compat::testing::user;
namespace steps = compat::testing::steps;

class UiActionsTest : public ControlsTest {
 protected:
  // The windows that got `message` dispatched since the trace was cleared.
  std::vector<HWND> DispatchedTo(UINT message) {
    std::vector<HWND> out;
    for (const TracedMessage& m : script().Trace())
      if (m.kind == MessageKind::Dispatched && m.message == message) out.push_back(m.window);
    return out;
  }
};

TEST_F(UiActionsTest, TheMouseLandsWhereThePlatformWouldPutIt) {
  HWND group = Make(WC_BUTTONW, BS_GROUPBOX, 1, RECT{5, 5, 305, 205}, u"Paper");
  HWND panel = Make(u"KpPlainWindow", 0, 2, RECT{10, 20, 300, 200});
  HWND inner = Make(WC_BUTTONW, BS_PUSHBUTTON, 3, RECT{10, 10, 90, 30}, u"Inner", panel);
  HWND label = Make(WC_STATICW, SS_LEFT, 4, RECT{10, 50, 90, 70}, u"Label", panel);
  HWND off = Make(WC_BUTTONW, BS_PUSHBUTTON, 5, RECT{10, 90, 90, 110}, u"Off", panel);
  EnableWindow(off, FALSE);
  // `point` is in the client coordinates of `aimed`, while `reached` and `at` name the window that
  // gets the press and the same spot in that window's own client coordinates.
  struct Case {
    const char* what;
    HWND aimed;
    POINT point;
    HWND reached;
    POINT at;
  };
  // The panel sits at (10, 20) in the parent and the inner button at (10, 10) in the panel, so
  // (30, 40) in the parent is (20, 20) in the panel and (10, 10) in the button. The label starts
  // at (10, 50) in the panel, which turns its (5, 5) into (15, 55). The group box starts at (5,
  // 5), so its (1, 1) is (6, 6) in the parent, a spot outside the panel.
  const Case cases[] = {
      {"a control below the point", parent(), {30, 40}, inner, {10, 10}},
      {"the control itself", inner, {5, 5}, inner, {5, 5}},
      {"through a static text to its parent", label, {5, 5}, panel, {15, 55}},
      {"a disabled control's parent", off, {5, 5}, panel, {15, 95}},
      {"beside every control", parent(), {250, 150}, panel, {240, 130}},
      {"a group box lets it through", group, {1, 1}, parent(), {6, 6}},
  };
  for (const Case& c : cases) {
    // Without this the presses of earlier cases would still be in the trace, and the check for
    // exactly one press would fail from the second case on.
    script().ClearTrace();
    ASSERT_TRUE(user::MouseDown(c.aimed, c.point)) << c.what;
    ASSERT_TRUE(user::MouseUp(c.aimed, c.point)) << c.what;
    const auto trace = script().Trace();
    std::vector<TracedMessage> downs;
    for (const TracedMessage& m : trace)
      if (m.kind == MessageKind::Dispatched && m.message == WM_LBUTTONDOWN) downs.push_back(m);
    // Has to be an ASSERT, since downs[0] is read right after it.
    ASSERT_EQ(downs.size(), 1u) << c.what;
    EXPECT_EQ(downs[0].window, c.reached) << c.what;
    EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), c.at.x) << c.what;
    EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), c.at.y) << c.what;
    // Comparing the whole list also catches a second release, or one sent to a window other than
    // the one that got the press.
    EXPECT_EQ(DispatchedTo(WM_LBUTTONUP), std::vector<HWND>{c.reached}) << c.what;
  }
}

TEST_F(UiActionsTest, WhatAUserCannotDoIsAFailureNotAnAction) {
  HWND hidden = Make(WC_BUTTONW, BS_PUSHBUTTON, 1, RECT{10, 10, 90, 30}, u"Hidden");
  ShowWindow(hidden, SW_HIDE);
  // Left equals right and top equals bottom, so there is no point inside the window to click.
  HWND flat = Make(WC_BUTTONW, BS_PUSHBUTTON, 2, RECT{10, 40, 10, 40}, u"Flat");
  HWND radio = Make(WC_BUTTONW, BS_AUTORADIOBUTTON, 3, RECT{10, 70, 90, 90}, u"Radio");
  // The button is checked first so that asking for unchecked is a real change, one that a click on
  // an auto radio button cannot make.
  SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
  HWND push = Make(WC_BUTTONW, BS_PUSHBUTTON, 4, RECT{10, 100, 90, 120}, u"Push");
  // No items are added, so even index 0 is out of range for the Select case below.
  HWND combo = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, 5, RECT{100, 10, 200, 100});
  HWND gone = Make(WC_BUTTONW, BS_PUSHBUTTON, 6, RECT{10, 130, 90, 150}, u"Gone");
  // The variable keeps the old handle, which no longer names a window when the case uses it.
  DestroyWindow(gone);
  struct Case {
    const char* what;
    std::function<bool()> act;
    const char* said;  // a part of the failure's text
  };
  const Case cases[] = {
      {"clicking a hidden button", [&] { return user::Click(hidden); }, "is hidden"},
      {"clicking a window without area", [&] { return user::Click(flat); }, "no area"},
      {"clicking a window that is gone", [&] { return user::Click(gone); }, "gone"},
      {"unchecking a radio button by a click", [&] { return user::Check(radio, false); }, "unchecked"},
      {"checking a push button", [&] { return user::Check(push, true); }, "no check box"},
      {"choosing an item that is not there", [&] { return user::Select(combo, 0); }, "has no item 0"},
      {"choosing in a button", [&] { return user::Select(push, 0); }, "no combo box"},
      {"spinning a button", [&] { return user::Spin(push, 1); }, "no up-down"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.act()) << c.what;
    // Taking the failures empties the list, so the count of one holds for each case by itself. An
    // action that reported twice would fail here as well.
    const std::vector<std::string> failures = script().TakeFailures();
    ASSERT_EQ(failures.size(), 1u) << c.what;
    EXPECT_NE(failures[0].find(c.said), std::string::npos) << c.what << ": " << failures[0];
  }
  // Plain input to a disabled window is no failure: nothing happens.
  EnableWindow(push, FALSE);
  // Drops what the parent was told during the cases above, so that the empty WM_COMMAND list
  // speaks only for the click on the disabled button.
  notices.clear();
  EXPECT_TRUE(user::Click(push));
  EXPECT_TRUE(Of(WM_COMMAND).empty());
  EXPECT_TRUE(script().Failures().empty());
}

TEST_F(UiActionsTest, KeysComeAsThePlatformMakesThem) {
  HWND edit = Make(WC_EDITW, 0, 1, RECT{10, 10, 110, 30});
  SetFocus(edit);
  // Handles whatever the focus change left in the queue before the trace is cleared, so that the
  // list below holds nothing but key messages.
  compat::testing::PumpMessages();
  script().ClearTrace();
  // With a null window the keys go to the window that has the focus, here the edit. The last
  // argument holds Alt down around the key.
  ASSERT_TRUE(user::Key(nullptr, 'D', true));
  std::vector<std::tuple<UINT, WPARAM, bool>> keys;  // message, key, Alt's context bit
  for (const TracedMessage& m : script().Trace())
    if (m.kind == MessageKind::Dispatched) keys.emplace_back(m.message, m.wParam, (m.lParam >> 29) & 1);
  // Alt goes down first and comes up last. While it is held, keys arrive as WM_SYSKEY messages
  // with bit 29 of lParam set. Its own release is a plain WM_KEYUP with that bit clear, because
  // Alt is no longer down by then.
  EXPECT_EQ(keys, (std::vector<std::tuple<UINT, WPARAM, bool>>{{WM_SYSKEYDOWN, VK_MENU, true},
                                                                 {WM_SYSKEYDOWN, 'D', true},
                                                                 {WM_SYSKEYUP, 'D', true},
                                                                 {WM_KEYUP, VK_MENU, false}}));
  // Unlike the loop above, this one does not filter by kind, so every traced entry has to name the
  // edit.
  for (const TracedMessage& m : script().Trace()) EXPECT_EQ(m.window, edit);
  script().ClearTrace();
  ASSERT_TRUE(user::Key(nullptr, VK_F1));
  EXPECT_EQ(DispatchedTo(WM_KEYDOWN), std::vector<HWND>{edit});
  EXPECT_EQ(DispatchedTo(WM_KEYUP), std::vector<HWND>{edit});
  // Relies on the release of F1 being the last traced entry. Bit 30 says the key was down before
  // and bit 31 that it is being released, so both set give 3 after the shift.
  const TracedMessage up = script().Trace().back();
  EXPECT_EQ((static_cast<DWORD_PTR>(up.lParam) >> 30) & 3, 3u);  // released, and down before
}

TEST_F(UiActionsTest, AContextMenuCarriesTheScreenPointInSignedHalves) {
  // The parent lies partly left of the screen: the point's x is negative.
  SetWindowPos(parent(), nullptr, -120, 40, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  HWND button = Make(WC_BUTTONW, BS_PUSHBUTTON, 1, RECT{10, 10, 90, 30}, u"Button");
  HWND off = Make(WC_BUTTONW, BS_PUSHBUTTON, 2, RECT{10, 40, 90, 60}, u"Off");
  EnableWindow(off, FALSE);
  notices.clear();
  // With the parent at (-120, 40), the screen point (-100, 55) is (20, 15) in it, inside the first
  // button. The point (-100, 85) is (20, 45), inside the disabled one.
  ASSERT_TRUE(user::ContextMenu(button, POINT{-100, 55}));
  ASSERT_TRUE(user::ContextMenu(off, POINT{-100, 85}));
  const std::vector<Notice> menus = Of(WM_CONTEXTMENU);
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0].from, button);  // wParam: the window clicked
  // GET_X_LPARAM reads the low word as signed. LOWORD would turn -100 into 65436, which is why the
  // test needs a negative x.
  EXPECT_EQ(GET_X_LPARAM(menus[0].lParam), -100);
  EXPECT_EQ(GET_Y_LPARAM(menus[0].lParam), 55);
  EXPECT_EQ(menus[1].from, parent());  // a disabled control's click is its parent's
  // From the keyboard the point is -1, -1.
  SetFocus(button);
  ASSERT_TRUE(user::ContextMenuKey());
  // The notices were not cleared in between, so the menu asked for by key is the third one, at
  // index 2.
  ASSERT_EQ(Of(WM_CONTEXTMENU).size(), 3u);
  EXPECT_EQ(GET_X_LPARAM(Of(WM_CONTEXTMENU)[2].lParam), -1);
  EXPECT_EQ(GET_Y_LPARAM(Of(WM_CONTEXTMENU)[2].lParam), -1);
}

TEST_F(UiActionsTest, StepsFindTheirControlsBelowTheWindowTheyRunFor) {
  HWND page = Make(u"KpPlainWindow", 0, 1000, RECT{0, 0, 400, 300});
  HWND box = Make(WC_BUTTONW, BS_AUTOCHECKBOX, 1043, RECT{10, 10, 110, 30}, u"&Collate", page);
  HWND edit = Make(WC_EDITW, 0, 1050, RECT{10, 40, 110, 60}, u"", page);
  HWND combo = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, 1044, RECT{10, 70, 110, 170}, u"", page);
  for (LPCWSTR item : {u"A4", u"Letter"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // The edit is a child of the page and not of parent(), so the search has to go deeper than
  // GetDlgItem, which looks at direct children only.
  EXPECT_EQ(user::FindItem(parent(), 1050), edit);
  EXPECT_EQ(user::FindItem(parent(), 9999), nullptr);
  // A step carries its control id and argument and gets the window to search only when it is
  // called in the loop below. Index 1 is "Letter", the second string added to the combo box.
  const std::vector<UserStep> user_ = {steps::Check(1043), steps::Type(1050, u"Owner"), steps::Select(1044, 1),
                                         steps::Key(VK_TAB)};
  for (const UserStep& step : user_) step(parent());
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(WindowText(edit), u"Owner");
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(script().Failures().empty());
  // The result of a step is not looked at here, so the missing control has to show up in the
  // script's failure list.
  steps::Click(9999)(parent());
  const std::vector<std::string> failures = script().TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("no control #9999"), std::string::npos) << failures[0];
}

}  // namespace
