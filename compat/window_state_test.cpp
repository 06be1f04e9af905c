/*
 * These tests build small window trees with the UiScriptTest fixture, call the window state
 * functions and compare three things: the answer, the state afterwards and the messages the
 * fixture traced. The trace is usually cleared just before the call under test, so that creation
 * and set-up messages do not count. Messages sent directly are told apart from those dispatched by
 * PumpMessages, which shows whether a paint came at once or through the queue.
 */
#include "compat/window_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "compat/gdi.h"
#include "compat/testing/gdi.h"
#include "compat/testing/ui_fixture.h"
#include "compat/window.h"
#include "compat/window_geometry.h"

namespace {

using compat::testing::MessageKind;
using compat::testing::PumpMessages;
using compat::testing::TracedMessage;
using compat::testing::UiScriptTest;

class WindowStateTest : public UiScriptTest {
 protected:
  // The focus messages traced since the trace was cleared: {window,
  // message, the other window}.
  std::vector<std::tuple<HWND, UINT, HWND>> FocusMessages() {
    // Only sent messages are taken. Both focus messages carry the other window in wParam, so one
    // tuple layout fits the two of them.
    std::vector<std::tuple<HWND, UINT, HWND>> out;
    for (const TracedMessage& m : script().Trace())
      if (m.kind == MessageKind::Sent && (m.message == WM_SETFOCUS || m.message == WM_KILLFOCUS))
        out.emplace_back(m.window, m.message, reinterpret_cast<HWND>(m.wParam));
    return out;
  }
};

TEST_F(WindowStateTest, FocusMovesSendKillAndSetFocusWithTheOtherWindow) {
  HWND dialog = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
  HWND a = MakeWindow(dialog, WS_CHILD | WS_VISIBLE, 1);
  HWND b = MakeWindow(dialog, WS_CHILD | WS_VISIBLE, 2);
  // A child of `b`, so that moving the focus from a parent into its own child is seen to be a full
  // move with both messages.
  HWND c = MakeWindow(b, WS_CHILD | WS_VISIBLE, 3);
  using Focus = std::tuple<HWND, UINT, HWND>;
  struct Step {
    HWND to;
    HWND answer;  // the window that had it
    std::vector<Focus> messages;
  };
  const Step steps[] = {
      {a, nullptr, {{a, WM_SETFOCUS, nullptr}}},
      {b, a, {{a, WM_KILLFOCUS, b}, {b, WM_SETFOCUS, a}}},
      {b, b, {}},  // already there: nothing is sent
      {c, b, {{b, WM_KILLFOCUS, c}, {c, WM_SETFOCUS, b}}},
      {nullptr, c, {{c, WM_KILLFOCUS, nullptr}}},
  };
  // The steps build on each other: each `answer` is the window focused by the step before, so
  // their order matters.
  for (const Step& s : steps) {
    script().ClearTrace();
    EXPECT_EQ(SetFocus(s.to), s.answer);
    EXPECT_EQ(GetFocus(), s.to);
    EXPECT_EQ(FocusMessages(), s.messages);
  }
  // Focusing a control activates its top-level window.
  EXPECT_EQ(GetActiveWindow(), dialog);
}

TEST_F(WindowStateTest, FocusLeavesWhatIsDisabledHiddenOrDestroyed) {
  HWND dialog = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
  HWND group = MakeWindow(dialog, WS_CHILD | WS_VISIBLE, 1);
  HWND edit = MakeWindow(group, WS_CHILD | WS_VISIBLE, 2);
  using Focus = std::tuple<HWND, UINT, HWND>;
  SetFocus(edit);
  script().ClearTrace();
  EXPECT_FALSE(EnableWindow(group, FALSE));  // it was enabled
  // Disabling leaves the thread without a focused window, unlike hiding and destroying below,
  // where the parent takes the focus over.
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(FocusMessages(), (std::vector<Focus>{{edit, WM_KILLFOCUS, nullptr}}));
  // The last message to the group is WM_ENABLE, sent after the focus has left its child.
  EXPECT_EQ(MessagesTo(group).back(), WM_ENABLE);
  EXPECT_TRUE(EnableWindow(group, TRUE));
  SetFocus(edit);
  script().ClearTrace();
  EXPECT_TRUE(ShowWindow(group, SW_HIDE));  // it was visible
  EXPECT_EQ(GetFocus(), dialog);  // a hidden child leaves the focus to its parent
  EXPECT_EQ(FocusMessages(), (std::vector<Focus>{{edit, WM_KILLFOCUS, dialog}, {dialog, WM_SETFOCUS, edit}}));
  ShowWindow(group, SW_SHOW);
  SetFocus(edit);
  script().ClearTrace();
  ASSERT_TRUE(DestroyWindow(group));
  EXPECT_EQ(GetFocus(), dialog);
  EXPECT_EQ(FocusMessages(), (std::vector<Focus>{{edit, WM_KILLFOCUS, dialog}, {dialog, WM_SETFOCUS, edit}}));
  // The focus moved before WM_DESTROY reached the window that had it.
  const auto trace = script().Trace();
  // Both start at the trace's size, meaning not found. If WM_KILLFOCUS never reached the edit,
  // `kill` stays at the size and the strict comparison below fails.
  size_t kill = trace.size(), destroy = trace.size();
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].window == edit && trace[i].message == WM_KILLFOCUS) kill = std::min(kill, i);
    if (trace[i].window == edit && trace[i].message == WM_DESTROY) destroy = std::min(destroy, i);
  }
  EXPECT_LT(kill, destroy);
}

TEST_F(WindowStateTest, FocusIsRefusedForWhatIsNoWindowOfThisThread) {
  // Neither shown nor a child: a hidden window can hold the focus, which makes it a usable
  // starting point for the refusal.
  HWND w = MakeWindow(nullptr, WS_POPUP);
  SetFocus(w);
  HWND gone = MakeWindow(nullptr, WS_POPUP);
  DestroyWindow(gone);
  EXPECT_EQ(SetFocus(gone), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // The refused call returned before it touched the queue, so the earlier focus is still there.
  EXPECT_EQ(GetFocus(), w);
}

TEST_F(WindowStateTest, EnabledAndVisibleFollowTheStyleBits) {
  HWND top = MakeWindow(nullptr, WS_POPUP);
  HWND child = MakeWindow(top, WS_CHILD | WS_VISIBLE | WS_DISABLED, 1);
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
  // The child's own bit is set all the while; IsWindowVisible answers FALSE because of `top`
  // alone.
  EXPECT_TRUE(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE);
  script().ClearTrace();
  // FALSE tells that the window was hidden before, not that the call failed.
  EXPECT_FALSE(ShowWindow(top, SW_SHOWNORMAL));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_EQ(MessagesTo(top), (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));  // no change: no message
  EXPECT_EQ(MessagesTo(top).size(), 3u);
  EXPECT_TRUE(EnableWindow(child, TRUE));
  EXPECT_TRUE(IsWindowEnabled(child));
  // Enabling twice: the first call answered TRUE for the old disabled state, this one finds the
  // window enabled and answers FALSE.
  EXPECT_FALSE(EnableWindow(child, TRUE));
  EnableWindow(top, FALSE);
  EXPECT_TRUE(IsWindowEnabled(child));  // a disabled parent leaves its child's state
  EXPECT_EQ(GetWindowLongPtrW(top, GWL_STYLE) & WS_DISABLED, static_cast<LONG_PTR>(WS_DISABLED));
}

TEST_F(WindowStateTest, TabOrderSkipsDisabledAndHiddenControlsAndWraps) {
  HWND dialog = MakeWindow(nullptr, WS_POPUP);  // a dialog not shown yet still has a tab order
  const DWORD tab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  HWND first = MakeWindow(dialog, tab, 1);
  HWND label = MakeWindow(dialog, WS_CHILD | WS_VISIBLE, 2);  // no WS_TABSTOP
  HWND disabled = MakeWindow(dialog, tab | WS_DISABLED, 3);
  // Has WS_TABSTOP but lacks WS_VISIBLE, so that being hidden is the only reason to skip it.
  HWND hidden = MakeWindow(dialog, WS_CHILD | WS_TABSTOP, 4);
  HWND container = MakeWindow(dialog, WS_CHILD | WS_VISIBLE, 5, RECT{}, u"", compat::testing::kPlainWindowClass,
                              WS_EX_CONTROLPARENT);
  HWND inner = MakeWindow(container, tab, 6);
  HWND last = MakeWindow(dialog, tab, 7);
  struct Case {
    HWND from;
    BOOL previous;
    HWND expected;
  };
  // The order searched is first, label, disabled, hidden, inner, last, numbered 0 to 5. From
  // `disabled` (2) backward, 1 has no WS_TABSTOP and 0 is `first`; from `last` (5) forward, the
  // search wraps to 0. The start needs only a place in the order and may itself be a control that
  // the tab key skips.
  const Case cases[] = {
      {nullptr, FALSE, first},  {nullptr, TRUE, last},    {first, FALSE, inner}, {inner, FALSE, last},
      {last, FALSE, first},     {first, TRUE, last},      {inner, TRUE, first},  {label, FALSE, inner},
      {disabled, TRUE, first},  {hidden, FALSE, inner},
  };
  for (const Case& c : cases) EXPECT_EQ(GetNextDlgTabItem(dialog, c.from, c.previous), c.expected);
  // A disabled container takes its controls out; alone, a control is its
  // own next.
  EnableWindow(container, FALSE);
  // `inner` is still enabled by its own style; the disabled container above it takes it out.
  EXPECT_EQ(GetNextDlgTabItem(dialog, first, FALSE), last);
  EnableWindow(last, FALSE);
  EXPECT_EQ(GetNextDlgTabItem(dialog, first, FALSE), first);
  EnableWindow(first, FALSE);
  // With no start control there is nothing to fall back on, so the answer is null, where the call
  // from `first` above answered `first` itself.
  EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), nullptr);
  HWND stranger = MakeWindow(nullptr, WS_POPUP);
  // `stranger` has no parent and is not in the order, so the climb ends without a match.
  EXPECT_EQ(GetNextDlgTabItem(dialog, stranger, FALSE), nullptr);
}

TEST_F(WindowStateTest, InvalidWindowsArePaintedOnceThroughTheQueue) {
  HWND top = MakeWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 200, 100});
  HWND child = MakeWindow(top, WS_CHILD | WS_VISIBLE, 1, RECT{10, 10, 60, 30});
  EXPECT_EQ(PumpMessages(), 0u);  // hidden windows need no paint
  EXPECT_TRUE(InvalidateRect(top, nullptr, TRUE));
  EXPECT_FALSE(GetUpdateRect(top, nullptr, FALSE));  // not visible: ignored
  ShowWindow(top, SW_SHOW);  // shows its children too: both need painting
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(child, &update, FALSE));
  // The update rectangle is in client coordinates: the child spans 10 to 60 in its parent, so its
  // right edge is 60 - 10 = 50.
  EXPECT_EQ(update.right, 50);
  // One WM_PAINT for each of the two windows. Default handling empties their regions, otherwise
  // the pump would go on.
  EXPECT_EQ(PumpMessages(), 2u);
  EXPECT_EQ(MessagesTo(top, MessageKind::Dispatched), std::vector<UINT>{WM_PAINT});
  EXPECT_EQ(MessagesTo(child, MessageKind::Dispatched), std::vector<UINT>{WM_PAINT});
  EXPECT_FALSE(GetUpdateRect(top, nullptr, FALSE));
  EXPECT_EQ(system_->display().LiveDeviceContexts(), 0u);  // BeginPaint's DC was released
  // A part of the client area, then UpdateWindow paints at once.
  const RECT part{5, 5, 20, 20};
  InvalidateRect(child, &part, FALSE);
  script().ClearTrace();
  // `top` is valid here and gets no WM_PAINT, but the walk still goes down to the child that needs
  // it.
  EXPECT_TRUE(UpdateWindow(top));
  EXPECT_EQ(MessagesTo(child), std::vector<UINT>{WM_PAINT});
  // The direct WM_PAINT emptied the region, so nothing is left for the queue.
  EXPECT_EQ(PumpMessages(), 0u);
}

// The pump paints parents before children whatever order they became
// invalid in, and forgets a window that was hidden or destroyed meanwhile.
TEST_F(WindowStateTest, ThePumpPaintsParentsFirstAndOnlyWindowsStillShown) {
  HWND top = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 200, 100});
  HWND first = MakeWindow(top, WS_CHILD | WS_VISIBLE, 1, RECT{0, 0, 50, 20});
  HWND hidden = MakeWindow(top, WS_CHILD | WS_VISIBLE, 2, RECT{0, 30, 50, 50});
  HWND gone = MakeWindow(top, WS_CHILD | WS_VISIBLE, 3, RECT{0, 60, 50, 80});
  HWND last = MakeWindow(top, WS_CHILD | WS_VISIBLE, 4, RECT{60, 0, 110, 20});
  // Uses up the paints that come from creating visible windows, so that only the invalidations
  // below count.
  PumpMessages();
  // Invalidated from the last child back to the parent, the reverse of the order expected in
  // `painted`.
  for (HWND w : {last, gone, hidden, first, top}) InvalidateRect(w, nullptr, FALSE);
  ShowWindow(hidden, SW_HIDE);
  DestroyWindow(gone);
  script().ClearTrace();
  // Five windows were invalidated; the hidden and the destroyed one drop out.
  EXPECT_EQ(PumpMessages(), 3u);
  std::vector<HWND> painted;
  for (const TracedMessage& m : script().Trace())
    if (m.kind == MessageKind::Dispatched && m.message == WM_PAINT) painted.push_back(m.window);
  EXPECT_EQ(painted, (std::vector<HWND>{top, first, last}));
  ShowWindow(hidden, SW_SHOW);  // shown again: invalid as a whole
  script().ClearTrace();
  // Showing a child invalidates neither its parent nor its siblings, hence a single paint.
  EXPECT_EQ(PumpMessages(), 1u);
  EXPECT_EQ(MessagesTo(hidden, MessageKind::Dispatched), std::vector<UINT>{WM_PAINT});
}

TEST_F(WindowStateTest, BeginPaintGivesTheUpdateRegionAndErasesFirst) {
  // Static because the member functions of a local struct cannot use the automatic variables of
  // the enclosing function.
  static PAINTSTRUCT seen;
  struct Proc {
    static LRESULT Paint(HWND w, UINT m, WPARAM wp, LPARAM lp) {
      // WM_ERASEBKGND takes this way as well, so its answer is the default one for the window's
      // class.
      if (m != WM_PAINT) return DefWindowProcW(w, m, wp, lp);
      BeginPaint(w, &seen);
      EndPaint(w, &seen);
      return 0;
    }
  };
  HWND w = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 100, 100});
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc::Paint));
  // Drops the region that creation left, which covers the whole client area and would hide the
  // bounds of `a` and `b`.
  ValidateRect(w, nullptr);
  // Clipped to 100 by 100, `b` becomes {50, 40, 100, 60}; joined with `a` this gives {10, 10, 100,
  // 60}. Only the second call asks for erasing, which is enough to set the mark.
  const RECT a{10, 10, 20, 20}, b{50, 40, 200, 60};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, TRUE);
  script().ClearTrace();
  UpdateWindow(w);
  EXPECT_EQ(seen.rcPaint.left, 10);
  EXPECT_EQ(seen.rcPaint.top, 10);
  EXPECT_EQ(seen.rcPaint.right, 100);  // cut at the client area
  EXPECT_EQ(seen.rcPaint.bottom, 60);
  EXPECT_TRUE(seen.fErase);  // the plain class has no brush: WM_ERASEBKGND answered 0
  // WM_ERASEBKGND comes second because BeginPaint sends it from inside the WM_PAINT handler.
  EXPECT_EQ(MessagesTo(w), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_NE(seen.hdc, nullptr);
}

TEST_F(WindowStateTest, APaintHandlerThatNeverValidatesIsReportedByThePump) {
  struct Proc {
    static LRESULT Lazy(HWND w, UINT m, WPARAM wp, LPARAM lp) { return m == WM_PAINT ? 0 : DefWindowProcW(w, m, wp, lp); }
  };
  HWND w = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 10, 10});
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc::Lazy));
  // The handler leaves the region as it is, so WM_PAINT keeps coming until the bound stops the
  // pump after 30 messages.
  script().SetPumpBound(30);
  EXPECT_EQ(PumpMessages(), 30u);
  const auto failures = script().TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  // 0x000F is the number of WM_PAINT.
  EXPECT_NE(failures[0].find("message 0x000F"), std::string::npos) << failures[0];
  // Validating from outside the handler is enough to end the repetition.
  RedrawWindow(w, nullptr, nullptr, RDW_VALIDATE);
  EXPECT_EQ(PumpMessages(), 0u);
}

TEST_F(WindowStateTest, RedrawWindowReachesChildrenOnlyWhenAsked) {
  HWND top = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 100, 100});
  HWND child = MakeWindow(top, WS_CHILD | WS_VISIBLE, 1, RECT{0, 0, 10, 10});
  PumpMessages();
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE);
  EXPECT_TRUE(GetUpdateRect(top, nullptr, FALSE));
  EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  EXPECT_TRUE(GetUpdateRect(child, nullptr, FALSE));
  script().ClearTrace();
  // No RDW_INVALIDATE here: both windows are painted for the regions left by the call before, and
  // the child is reached without RDW_ALLCHILDREN.
  RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW);
  EXPECT_EQ(MessagesTo(top), std::vector<UINT>{WM_PAINT});
  EXPECT_EQ(MessagesTo(child), std::vector<UINT>{WM_PAINT});
}

TEST_F(WindowStateTest, ActivationSendsWmActivateToBoth) {
  HWND one = MakeWindow(nullptr, WS_POPUP);
  HWND two = MakeWindow(nullptr, WS_POPUP);
  // Neither this child nor the two popups are visible, so activation is seen not to depend on
  // WS_VISIBLE.
  HWND inTwo = MakeWindow(two, WS_CHILD, 1);
  SetActiveWindow(one);
  script().ClearTrace();
  EXPECT_EQ(SetActiveWindow(inTwo), one);  // the top-level window of a child
  EXPECT_EQ(GetActiveWindow(), two);
  const auto activations = Traced(WM_ACTIVATE);
  ASSERT_EQ(activations.size(), 2u);
  // The window losing activation is told first, and each message names the other window in lParam.
  EXPECT_EQ(activations[0].window, one);
  EXPECT_EQ(LOWORD(activations[0].wParam), WA_INACTIVE);
  EXPECT_EQ(activations[0].lParam, reinterpret_cast<LPARAM>(two));
  EXPECT_EQ(activations[1].window, two);
  EXPECT_EQ(LOWORD(activations[1].wParam), WA_ACTIVE);
  EXPECT_EQ(activations[1].lParam, reinterpret_cast<LPARAM>(one));
  DestroyWindow(two);
  // Destroying the active window leaves the thread with none: `one` does not become active again.
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

}  // namespace
