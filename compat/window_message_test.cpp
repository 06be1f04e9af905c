/*
 * Drives the message functions through windows of the class KpBusy, whose procedure BusyProc
 * answers a few private messages by posting, sending to itself, destroying its window or returning
 * a failure. The fixture registers that class once; a test then makes windows, posts or sends to
 * them, drains the calling thread's queue with PumpMessages and checks the results against the
 * message trace. Sent messages run at once inside the call, while posted ones wait for the pump,
 * and many expected counts and orders rest on that difference. One test moves window creation to a
 * second thread to show that each thread drains only its own queue.
 */
#include "compat/window_message.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "compat/icon.h"
#include "compat/system_metrics.h"
#include "compat/testing/ui_fixture.h"
#include "compat/window.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"
#include "compat/window_timer.h"

namespace {

using compat::testing::MessageKind;
using compat::testing::PumpMessages;
using compat::testing::UiScriptTest;

constexpr UINT kFirst = WM_APP + 1;
// BusyProc has no case for this number, so it falls through to DefWindowProcW and answers 0: a
// message without side effects.
constexpr UINT kSecond = WM_APP + 2;
// Also without a case in BusyProc, so a kFirst adds exactly one more message and the queue can run
// empty.
constexpr UINT kPostedWhilePumping = WM_APP + 3;
constexpr UINT kRepost = WM_APP + 4;
constexpr UINT kRecurse = WM_APP + 5;
constexpr UINT kDestroySelf = WM_APP + 6;
constexpr UINT kFail = WM_APP + 7;

// Posts more while it handles the queue; answers E_FAIL as an HRESULT
// result would be answered.
LRESULT BusyProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case kFirst: PostMessageW(w, kPostedWhilePumping, 0, 0); return 0;
    // The queue never runs empty: each handled message leaves a successor, and wParam counts them.
    // After n dispatches from 0 the queued one carries n.
    case kRepost: PostMessageW(w, kRepost, wp + 1, 0); return 0;
    // Nested sends, with 1 added at each return: wParam 2 sends 1, which sends 0, and the results
    // come back as 0, 1, 2. The result equals the first wParam, after one call more than that.
    case kRecurse: return wp == 0 ? 0 : SendMessageW(w, kRecurse, wp - 1, 0) + 1;
    // The window is gone when DestroyWindow returns, so nothing may use w afterwards; the 5 shows
    // that the result still reaches the sender.
    case kDestroySelf: DestroyWindow(w); return 5;
    // E_FAIL is a negative 32-bit value, and the cast widens it with its sign, so 0x80004005
    // becomes 0xFFFFFFFF80004005.
    case kFail: return static_cast<LRESULT>(E_FAIL);
    default: return DefWindowProcW(w, m, wp, lp);
  }
}

class WindowMessageTest : public UiScriptTest {
 protected:
  // GoogleTest calls this once before the first test of the suite, so the class exists before Busy
  // or a second thread creates a window by its name.
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &BusyProc;
    wc.lpszClassName = u"KpBusy";
    RegisterClassW(&wc);
  }
  // With WS_CHILD the first argument is the parent; with the default WS_POPUP the window is
  // top-level.
  HWND Busy(HWND parent = nullptr, DWORD style = WS_POPUP) {
    return MakeWindow(parent, style, 0, RECT{}, u"", u"KpBusy");
  }
  // Leaves out what was only sent or posted, so the list shows what the queue really handed to the
  // window, in order.
  std::vector<UINT> Dispatched(HWND w) { return MessagesTo(w, MessageKind::Dispatched); }
};

TEST_F(WindowMessageTest, PostedMessagesRunInOrderWithThosePostedWhilePumping) {
  HWND w = Busy();
  ASSERT_TRUE(PostMessageW(w, kFirst, 0, 0));
  ASSERT_TRUE(PostMessageW(w, kSecond, 0, 0));
  EXPECT_TRUE(Dispatched(w).empty());  // nothing runs before the pump
  EXPECT_EQ(PumpMessages(), 3u);
  // kPostedWhilePumping comes last because handling kFirst appends it behind kSecond, which was
  // already queued.
  EXPECT_EQ(Dispatched(w), (std::vector<UINT>{kFirst, kSecond, kPostedWhilePumping}));
  EXPECT_EQ(script().CountTraced(MessageKind::Posted, kPostedWhilePumping, w), 1u);
  EXPECT_EQ(PumpMessages(), 0u);
}

TEST_F(WindowMessageTest, AMessageThatPostsItselfEndsInTheFailureRecordNotAHang) {
  HWND w = Busy();
  script().SetPumpBound(200);
  ASSERT_TRUE(PostMessageW(w, kRepost, 0, 0));
  // The pump dispatches wParam 0 to 199; handling the last one posts 200, which stays behind.
  EXPECT_EQ(PumpMessages(), 200u);
  // Taking the failures also empties the record, which is why the second run below again finds
  // exactly one.
  const std::vector<std::string> failures = script().TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("stopped after 200 messages"), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find("WM_APP+4 (0x8004)"), std::string::npos) << failures[0];
  // The message it stopped at is still queued, with the count it reached.
  MSG msg{};
  // PM_REMOVE matters here: a leftover kRepost would go on reposting itself beside the one posted
  // for the second run.
  ASSERT_TRUE(PeekMessageW(&msg, w, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, kRepost);
  EXPECT_EQ(msg.wParam, 200u);
  // The default bound ends it as well.
  script().SetPumpBound(compat::testing::kDefaultPumpBound);
  ASSERT_TRUE(PostMessageW(w, kRepost, 0, 0));
  EXPECT_EQ(PumpMessages(), compat::testing::kDefaultPumpBound);
  EXPECT_EQ(script().TakeFailures().size(), 1u);
  ASSERT_TRUE(PeekMessageW(&msg, w, 0, 0, PM_REMOVE));
}

TEST_F(WindowMessageTest, PeekFiltersByWindowRangeAndRemoval) {
  HWND top = Busy();
  HWND child = Busy(top, WS_CHILD);
  HWND other = Busy();
  // Each message carries its own wParam, 1 to 4 in posting order, which tells the cases which one
  // was found. None uses 0, since 0 stands for no match.
  ASSERT_TRUE(PostMessageW(other, kFirst, 1, 0));
  ASSERT_TRUE(PostMessageW(child, kSecond, 2, 0));
  ASSERT_TRUE(PostMessageW(nullptr, kFirst, 3, 0));
  ASSERT_TRUE(PostMessageW(top, WM_USER, 4, 0));
  struct Case {
    HWND filter;
    UINT min, max;
    WPARAM expected;  // 0: none
  };
  const HWND noWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
  // The last two cases find nothing because window and number must both match: top and its child
  // hold only WM_USER and kSecond, and other holds only kFirst, one below the range.
  const Case cases[] = {
      {nullptr, 0, 0, 1},          // the first of all
      {top, 0, 0, 2},              // a descendant's message passes its ancestor's filter
      {child, 0, 0, 2},
      {noWindow, 0, 0, 3},         // messages of no window only
      {nullptr, WM_USER, WM_USER, 4},
      {top, kFirst, kFirst, 0},
      {other, kSecond, WM_APP + 100, 0},
  };
  for (const Case& c : cases) {
    MSG msg{};
    // PM_NOREMOVE leaves the queue as it was, so the cases do not depend on each other or on their
    // order.
    const BOOL found = PeekMessageW(&msg, c.filter, c.min, c.max, PM_NOREMOVE);
    EXPECT_EQ(found != FALSE, c.expected != 0) << c.expected;
    if (found) {
      EXPECT_EQ(msg.wParam, c.expected);
    }
  }
  MSG msg{};
  // Removing through top's filter takes the child's message 2 first and then top's own 4, skipping
  // 1 and 3 without disturbing them.
  ASSERT_TRUE(PeekMessageW(&msg, top, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(PeekMessageW(&msg, top, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 4u);
  EXPECT_FALSE(PeekMessageW(&msg, top, 0, 0, PM_REMOVE));
  // Left: other's, which posts one more, and the one of no window.
  EXPECT_EQ(PumpMessages(), 3u);
  EXPECT_EQ(Dispatched(other), (std::vector<UINT>{kFirst, kPostedWhilePumping}));
}

TEST_F(WindowMessageTest, QuitEndsThePumpAndStaysForTheMessageLoop) {
  HWND w = Busy();
  ASSERT_TRUE(PostMessageW(w, kSecond, 0, 0));
  // Set between two posts on purpose: the second post still comes out ahead of the quit.
  PostQuitMessage(3);
  ASSERT_TRUE(PostMessageW(w, kSecond, 0, 0));
  // Posted messages come before the quit, which the pump leaves.
  EXPECT_EQ(PumpMessages(), 2u);
  MSG msg{};
  // The pending quit makes GetMessageW return at once. Had the pump consumed it, this call would
  // wait for ever.
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  // Taking WM_QUIT clears it, so it is answered only once.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowMessageTest, ChainOfThreeSubclassProceduresCallsEachPrevious) {
  // Static because the procedures below are plain functions and cannot reach the test's automatic
  // variables. Statics outlive a run, hence the clear.
  static std::vector<std::string> calls;
  static WNDPROC previous[3];
  calls.clear();
  struct Sub {
    static LRESULT One(HWND w, UINT m, WPARAM wp, LPARAM lp) {
      // Only kSecond is logged and changes the result; everything else passes through untouched,
      // so other messages to the window cannot disturb the expected values.
      if (m == kSecond) calls.push_back("one");
      const LRESULT r = CallWindowProcW(previous[0], w, m, wp, lp);
      // Each procedure appends its digit after the previous one has returned, so the number spells
      // the way back: base 9, then 91, 912 and 9123.
      return m == kSecond ? r * 10 + 1 : r;
    }
    static LRESULT Two(HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == kSecond) calls.push_back("two");
      const LRESULT r = CallWindowProcW(previous[1], w, m, wp, lp);
      return m == kSecond ? r * 10 + 2 : r;
    }
    static LRESULT Three(HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == kSecond) calls.push_back("three");
      const LRESULT r = CallWindowProcW(previous[2], w, m, wp, lp);
      return m == kSecond ? r * 10 + 3 : r;
    }
    static LRESULT Base(HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == kSecond) {
        calls.push_back("base");
        return 9;
      }
      return DefWindowProcW(w, m, wp, lp);
    }
  };
  HWND w = Busy();
  // Base takes the place of BusyProc first, so that the innermost result is a known 9 and
  // previous[0] below receives Base.
  ASSERT_TRUE(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub::Base)));
  // SetWindowLongPtrW returns the procedure it replaces, and each subclass must keep exactly that
  // one to call. The order of these three lines therefore fixes the chain.
  previous[0] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub::One)));
  previous[1] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub::Two)));
  previous[2] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub::Three)));
  EXPECT_EQ(previous[0], &Sub::Base);
  EXPECT_EQ(previous[1], &Sub::One);
  EXPECT_EQ(previous[2], &Sub::Two);
  EXPECT_EQ(SendMessageW(w, kSecond, 0, 0), 9123);
  EXPECT_EQ(calls, (std::vector<std::string>{"three", "two", "one", "base"}));
  // A posted message goes through the same chain.
  calls.clear();
  ASSERT_TRUE(PostMessageW(w, kSecond, 0, 0));
  EXPECT_EQ(PumpMessages(), 1u);
  EXPECT_EQ(calls.size(), 4u);
  // Taking them off again, last first, leaves the first.
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous[2]));
  // previous[2] was Two and previous[1] is One, so One is now outermost and still reaches Base
  // through previous[0]: 9 * 10 + 1 = 91.
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous[1]));
  calls.clear();
  EXPECT_EQ(SendMessageW(w, kSecond, 0, 0), 91);
  EXPECT_EQ(calls, (std::vector<std::string>{"one", "base"}));
}

TEST_F(WindowMessageTest, ProcedureSendsToItsOwnWindowAndDestroysIt) {
  HWND w = Busy();
  EXPECT_EQ(SendMessageW(w, kRecurse, 25, 0), 25);
  // wParam runs from 25 down to 0, which makes 26 sends, all but the first made from inside the
  // procedure.
  EXPECT_EQ(script().CountTraced(MessageKind::Sent, kRecurse, w), 26u);
  EXPECT_EQ(SendMessageW(w, kDestroySelf, 0, 0), 5);
  EXPECT_FALSE(IsWindow(w));
  // The trace can still be read by the old handle. kDestroySelf was recorded when its call began,
  // so the messages of the destruction follow it.
  EXPECT_EQ(MessagesTo(w, MessageKind::Sent).back(), WM_NCDESTROY);
}

TEST_F(WindowMessageTest, AnEFailResultKeepsItsSignOnEveryPath) {
  HWND w = Busy();
  // DWLP_MSGRESULT lies in a window's extra bytes. KpBusy asks for none, so this path needs a
  // window of the dialog class.
  HWND dialog = MakeWindow(nullptr, WS_POPUP, 0, RECT{}, u"", compat::testing::kDialogWindowClass);
  ASSERT_TRUE(PostMessageW(w, kFail, 0, 0));
  MSG msg{};
  // The message is taken out but not dispatched yet; msg is kept for the DispatchMessageW path
  // below.
  ASSERT_TRUE(PeekMessageW(&msg, w, 0, 0, PM_REMOVE));
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, static_cast<LRESULT>(E_FAIL));
  const std::pair<const char*, LRESULT> paths[] = {
      {"SendMessageW", SendMessageW(w, kFail, 0, 0)},
      {"DispatchMessageW", DispatchMessageW(&msg)},
      {"CallWindowProcW", CallWindowProcW(&BusyProc, w, kFail, 0, 0)},
      {"DWLP_MSGRESULT", GetWindowLongPtrW(dialog, DWLP_MSGRESULT)},
  };
  for (const auto& [path, result] : paths) {
    EXPECT_LT(result, 0) << path;
    EXPECT_EQ(result, static_cast<LRESULT>(-2147467259)) << path;
    // FAILED looks at the low 32 bits only and would also accept 0x0000000080004005, a positive
    // result. The upper half must be all ones to prove the sign was extended.
    EXPECT_EQ(static_cast<uint64_t>(result) >> 32, 0xFFFFFFFFu) << path;
    EXPECT_TRUE(FAILED(static_cast<HRESULT>(result))) << path;
  }
}

TEST_F(WindowMessageTest, TraceCountsWhatWasPostedToAPage) {
  HWND sheet = Busy();
  HWND page = Busy(sheet, WS_CHILD);
  // Drops the messages of creating the windows, so that the entries at index 0 and 1 are the post
  // and the send below.
  script().ClearTrace();
  ASSERT_TRUE(PostMessageW(page, kFirst, 0, 0));
  SendMessageW(sheet, kSecond, 7, 8);
  // The kFirst and the message its handler posts; the send to sheet never went through the queue.
  EXPECT_EQ(PumpMessages(), 2u);
  EXPECT_EQ(script().CountTraced(MessageKind::Posted, kFirst, page), 1u);
  EXPECT_EQ(script().CountTraced(MessageKind::Posted, kFirst, sheet), 0u);
  EXPECT_EQ(script().CountTraced(MessageKind::Dispatched, kFirst, page), 1u);
  EXPECT_EQ(script().CountTraced(MessageKind::Posted, kPostedWhilePumping), 1u);
  const auto trace = script().Trace();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0].window, page);
  EXPECT_EQ(trace[0].kind, MessageKind::Posted);
  EXPECT_EQ(trace[1].message, kSecond);
  EXPECT_EQ(trace[1].wParam, 7u);
  EXPECT_EQ(trace[1].lParam, 8);
  // Off, nothing is recorded.
  script().SetTracing(false);
  // Switching tracing off does not stand in for clearing: the earlier entries go here, so an empty
  // trace proves the next send left none.
  script().ClearTrace();
  SendMessageW(sheet, kSecond, 0, 0);
  EXPECT_TRUE(script().Trace().empty());
}

TEST_F(WindowMessageTest, MessagesOfAGoneWindowAreDropped) {
  HWND w = Busy();
  ASSERT_TRUE(PostMessageW(w, kFirst, 0, 0));
  ASSERT_TRUE(DestroyWindow(w));
  // The kFirst posted before the destruction is neither dispatched nor counted, so its handler
  // posts nothing either.
  EXPECT_EQ(PumpMessages(), 0u);
  EXPECT_FALSE(PostMessageW(w, kFirst, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessageW(w, kFirst, 0, 0), 0);
}

TEST_F(WindowMessageTest, MessagesGoToTheQueueOfTheThreadThatMadeTheWindow) {
  // The promises fix the order: the other thread makes the window and hands over its handle, this
  // thread posts and checks its own queue, and only then does the other one drain.
  std::promise<HWND> made;
  std::promise<void> posted;
  std::promise<std::vector<UINT>> pumped;
  std::thread other([&] {
    HWND w = CreateWindowExW(0, u"KpBusy", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    made.set_value(w);
    // Without this wait the loop below could find the queue empty and end before the message was
    // posted.
    posted.get_future().wait();
    std::vector<UINT> got;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) got.push_back(msg.message);
    DestroyWindow(w);
    pumped.set_value(got);
  });
  HWND w = made.get_future().get();
  ASSERT_TRUE(PostMessageW(w, kSecond, 0, 0));
  ASSERT_TRUE(PostMessageW(nullptr, kSecond, 0, 0));  // this thread's own
  EXPECT_EQ(PumpMessages(), 1u);  // the one of no window, which no procedure gets
  EXPECT_TRUE(MessagesTo(w, MessageKind::Dispatched).empty());
  MSG msg{};
  // The message for w is still queued at this point, but in the other thread's queue, so even a
  // null filter does not find it here.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  posted.set_value();
  EXPECT_EQ(pumped.get_future().get(), (std::vector<UINT>{kSecond}));
  other.join();
}

TEST_F(WindowMessageTest, DefaultHandling) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = u"KpWithCursor";
  wc.hCursor = LoadCursorW(nullptr, IDC_HAND);
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  // The static's initialiser runs once per process, so repeating the test does not register the
  // class again.
  static bool registered = RegisterClassW(&wc) != 0;
  ASSERT_TRUE(registered);
  HWND owner = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW);
  // WS_POPUP makes owner the owner of top, not its parent, while child is a true child of top. The
  // upward paths checked below depend on this difference.
  HWND top = MakeWindow(owner, WS_POPUP);
  HWND child = MakeWindow(top, WS_CHILD, 5, RECT{}, u"", u"KpWithCursor");
  script().ClearTrace();

  SendMessageW(child, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(child), MAKELPARAM(10, 20));
  EXPECT_EQ(script().CountTraced(MessageKind::Sent, WM_CONTEXTMENU, top), 1u);
  EXPECT_EQ(script().CountTraced(MessageKind::Sent, WM_CONTEXTMENU, owner), 0u);  // owners get no context menu
  EXPECT_EQ(SendMessageW(child, WM_HELP, 0, 0), TRUE);
  EXPECT_EQ(script().CountTraced(MessageKind::Sent, WM_HELP, top), 1u);
  EXPECT_EQ(script().CountTraced(MessageKind::Sent, WM_HELP, owner), 1u);  // top-level to its owner

  // Clears the cursor so that the hand found afterwards can only have come from the class of
  // child.
  SetCursor(nullptr);
  EXPECT_EQ(SendMessageW(child, WM_SETCURSOR, reinterpret_cast<WPARAM>(child), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            TRUE);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(script().CountTraced(MessageKind::Sent, WM_SETCURSOR, top), 1u);  // asked first

  EXPECT_EQ(SendMessageW(top, WM_CTLCOLORSTATIC, 0, 0), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)));
  EXPECT_EQ(SendMessageW(top, WM_CTLCOLOREDIT, 0, 0), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  EXPECT_EQ(SendMessageW(child, WM_ERASEBKGND, 0, 0), 1);  // the class has a brush
  EXPECT_EQ(SendMessageW(top, WM_ERASEBKGND, 0, 0), 0);
  EXPECT_EQ(SendMessageW(top, WM_GETFONT, 0, 0), 0);

  // One message sets off the whole chain: SC_CLOSE sends WM_CLOSE, which destroys owner, then top
  // as its owned window, and child with top.
  SendMessageW(owner, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(owner));  // WM_CLOSE destroys, with what it owns
  EXPECT_FALSE(IsWindow(child));
}

// The help record of a child's WM_HELP reaches the dialog that shows help
// for it: its parent's procedure gets the same record.
TEST_F(WindowMessageTest, HelpRecordGoesUpToTheParentAsItIs) {
  HWND top = Busy();
  HWND child = MakeWindow(top, WS_CHILD, 7);
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 7, child, 0, POINT{30, 40}};
  script().ClearTrace();
  EXPECT_EQ(SendMessageW(child, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
  const auto sent = Traced(WM_HELP);
  // One entry for child and one for top, in that order; top has no owner, so the message ends
  // there.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].window, top);
  // Compares addresses, not contents: a copy of the record would fail. The local record stays
  // valid because a send returns only after the procedures have run.
  EXPECT_EQ(reinterpret_cast<const HELPINFO*>(sent[1].lParam), &info);
  EXPECT_EQ(static_cast<HWND>(info.hItemHandle), child);
}

TEST_F(WindowMessageTest, ForgedTimerProcedureIsNotCalled) {
  static int called = 0;
  struct Proc {
    static void Tick(HWND, UINT, UINT_PTR, DWORD) { ++called; }
  };
  HWND w = Busy();
  // Names the window, id and procedure that the timer set below will have, so the same message can
  // be dispatched before and after that timer exists.
  MSG forged{w, WM_TIMER, 1, reinterpret_cast<LPARAM>(&Proc::Tick), 0, {0, 0}};
  EXPECT_EQ(DispatchMessageW(&forged), 0);
  EXPECT_EQ(called, 0);
  ASSERT_EQ(SetTimer(w, 1, 100, &Proc::Tick), 1u);
  // The result is 0 whether or not the procedure ran, so only the counter tells the difference.
  // The 100 ms need not pass, as the dispatch itself makes the call.
  EXPECT_EQ(DispatchMessageW(&forged), 0);
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(KillTimer(w, 1));
}

TEST_F(WindowMessageTest, RefusesWhatIsNoWindow) {
  MSG msg{};
  HWND gone = Busy();
  DestroyWindow(gone);
  EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&msg, gone, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // Both refusals must come before any waiting, since on an empty queue GetMessageW would
  // otherwise not return.
  EXPECT_EQ(GetMessageW(&msg, gone, 0, 0), -1);
  EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(DispatchMessageW(nullptr), 0);
  EXPECT_EQ(CallWindowProcW(nullptr, gone, WM_NULL, 0, 0), 0);
  EXPECT_FALSE(TranslateMessage(&msg));
}

}  // namespace
