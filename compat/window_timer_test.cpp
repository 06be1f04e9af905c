/*
 * Tests timers against a virtual clock: time passes when a test advances it or when GetMessageW
 * waits. Advancing the clock delivers nothing by itself, so a test sets a timer, moves the clock,
 * pumps or peeks the queue and then looks at what arrived. Ticks show up in the fixture's message
 * trace, or in the records of timer procedures where those take the place of the window procedure.
 */
#include "compat/window_timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "compat/testing/ui_fixture.h"
#include "compat/timeapi.h"
#include "compat/window.h"

namespace {

using compat::testing::MessageKind;
using compat::testing::PumpMessages;
using compat::testing::TracedMessage;
using compat::testing::UiScriptTest;

class WindowTimerTest : public UiScriptTest {
 protected:
  // The ids of the WM_TIMER messages dispatched to `w` so far.
  std::vector<WPARAM> Ticks(HWND w) {
    std::vector<WPARAM> ids;
    // Counts dispatched messages alone. The trace keeps growing during a test, so the result holds
    // all ticks since its start.
    for (const TracedMessage& m : Traced(WM_TIMER, MessageKind::Dispatched))
      if (m.window == w) ids.push_back(m.wParam);
    return ids;
  }
};

TEST_F(WindowTimerTest, FiresOnceTheVirtualClockPassesItsTimeAndTheQueueIsPumped) {
  HWND w = MakeWindow(nullptr, WS_POPUP);
  ASSERT_EQ(SetTimer(w, 7, 500, nullptr), 7u);
  ASSERT_EQ(SetTimer(w, 8, 1200, nullptr), 8u);
  struct Step {
    uint64_t advance;
    std::vector<WPARAM> ticks;  // all so far
  };
  // Advances add up: 0, 499, 500, 500, 1100, 1200, 6200 ms. At 1100 timer 7 has passed its second
  // deadline, and at 1200 timer 8 reaches its first. The last step spans many periods of both, yet
  // each gives a single tick.
  const Step steps[] = {
      {0, {}},
      {499, {}},
      {1, {7}},          // 500: the first is due
      {0, {7}},          // no new period has passed
      {600, {7, 7}},     // 1100: one more of the first
      {100, {7, 7, 8}},  // 1200: the second
      {5000, {7, 7, 8, 7, 8}},  // many periods passed: one each
  };
  for (const Step& s : steps) {
    system_->clock().Advance(s.advance);
    PumpMessages();
    EXPECT_EQ(Ticks(w), s.ticks) << "after " << s.advance;
  }
  EXPECT_TRUE(KillTimer(w, 7));
  // Longer than the 1200 ms period of timer 8, so that one ticks once more while the removed timer
  // 7 stays silent.
  system_->clock().Advance(2000);
  PumpMessages();
  EXPECT_EQ(Ticks(w), (std::vector<WPARAM>{7, 7, 8, 7, 8, 8}));
  EXPECT_FALSE(KillTimer(w, 7));
}

TEST_F(WindowTimerTest, ResettingRestartsThePeriodAndTheWindowTakesItsTimersAlong) {
  HWND w = MakeWindow(nullptr, WS_POPUP);
  ASSERT_EQ(SetTimer(w, 1, 1000, nullptr), 1u);
  system_->clock().Advance(900);
  // The first deadline was 1000. Setting the timer again at 900 moves it to 1900, so nothing comes
  // at 1800 and one message comes at 1900.
  ASSERT_EQ(SetTimer(w, 1, 1000, nullptr), 1u);  // the same id: set again from now
  system_->clock().Advance(900);
  EXPECT_EQ(PumpMessages(), 0u);
  system_->clock().Advance(100);
  EXPECT_EQ(PumpMessages(), 1u);
  ASSERT_TRUE(DestroyWindow(w));
  // Several periods pass after the window is gone; its timer must neither fire nor be there to
  // remove.
  system_->clock().Advance(5000);
  EXPECT_EQ(PumpMessages(), 0u);
  EXPECT_FALSE(KillTimer(w, 1));
  EXPECT_EQ(SetTimer(w, 1, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTimerTest, AProcedureTimerAndAThreadTimerAreCalledInsteadOfTheWindow) {
  // Static because the procedures below are plain functions and cannot capture locals. Both
  // records therefore keep their values between runs and are reset by hand.
  static std::vector<std::pair<HWND, UINT_PTR>> calls;
  static int windowTicks = 0;
  calls.clear();
  windowTicks = 0;
  struct Proc {
    static void Tick(HWND w, UINT m, UINT_PTR id, DWORD) {
      EXPECT_EQ(m, WM_TIMER);
      calls.emplace_back(w, id);
    }
    static LRESULT Window(HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_TIMER) ++windowTicks;
      return DefWindowProcW(w, m, wp, lp);
    }
  };
  HWND w = MakeWindow(nullptr, WS_POPUP);
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc::Window));
  ASSERT_EQ(SetTimer(w, 0, 0, &Proc::Tick), 1u);  // id 0 answers 1; the period is at least the minimum
  const UINT_PTR thread = SetTimer(nullptr, 0, 50, &Proc::Tick);
  ASSERT_NE(thread, 0u);
  const UINT_PTR second = SetTimer(nullptr, 0, 50, &Proc::Tick);
  EXPECT_NE(second, thread);  // each new thread timer has its own id
  EXPECT_EQ(SetTimer(nullptr, thread, 60, &Proc::Tick), thread);  // its id resets it
  // At 10 ms the window timer alone is due, as its period of 0 was raised to the minimum. Its
  // procedure receives id 0, although SetTimer answered 1.
  system_->clock().Advance(USER_TIMER_MINIMUM);
  PumpMessages();
  EXPECT_EQ(calls, (std::vector<std::pair<HWND, UINT_PTR>>{{w, 0}}));
  EXPECT_EQ(windowTicks, 0);  // the window procedure got none
  // At 70 ms all three are due: the window timer again, the second thread timer since 50 and the
  // reset one since 60.
  system_->clock().Advance(60);
  calls.clear();
  PumpMessages();
  ASSERT_EQ(calls.size(), 3u);  // the window timer, the two thread timers
  // Removed under id 0, the id the timer keeps, not under the 1 that SetTimer returned.
  EXPECT_TRUE(KillTimer(w, 0));
  EXPECT_TRUE(KillTimer(nullptr, thread));
  EXPECT_TRUE(KillTimer(nullptr, second));
}

TEST_F(WindowTimerTest, GetMessageWaitsOnTheVirtualClockForTheNextTimer) {
  HWND w = MakeWindow(nullptr, WS_POPUP);
  ASSERT_EQ(SetTimer(w, 3, 30000, nullptr), 3u);
  const ULONGLONG start = GetTickCount64();
  MSG msg{};
  // The test never advances the clock itself. With nothing else queued, the wait moves virtual
  // time on to the timer's deadline, exactly 30000 ms later.
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.hwnd, w);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(GetTickCount64() - start, 30000u);
  EXPECT_TRUE(KillTimer(w, 3));
}

TEST_F(WindowTimerTest, PeekWithoutRemovingLeavesTheTimerDue) {
  HWND w = MakeWindow(nullptr, WS_POPUP);
  ASSERT_EQ(SetTimer(w, 4, 100, nullptr), 4u);
  system_->clock().Advance(100);
  MSG msg{};
  // Looking without removing does not start a new period, so the same tick can still be fetched by
  // the next call.
  ASSERT_TRUE(PeekMessageW(&msg, w, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageW(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 4u);
  EXPECT_FALSE(PeekMessageW(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE));  // the next period has begun
  EXPECT_FALSE(PeekMessageW(&msg, w, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_TRUE(KillTimer(w, 4));
}

}  // namespace
