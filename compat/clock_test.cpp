/*
 * Checks the clock in three ways: directly on a local Clock, through the Win32 time calls of a
 * TestSystem, and with worker threads that wait in virtual time. The worker tests follow one
 * pattern: start a thread, wait until it is parked, move the clock or set the event, then wait for
 * it to park again or exit before reading what it recorded. That order matters because the
 * recording vectors have no lock of their own. Virtual time makes the expected ticks exact, so
 * most checks compare for equality rather than within a tolerance.
 */
#include "compat/testing/clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "compat/kernel.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/timeapi.h"

namespace {

TEST(ClockTest, VirtualSleepAdvancesAtOnce) {
  compat::testing::TestSystem sys;
  sys->clock().SetVirtual();
  const DWORD before = GetTickCount();
  Sleep(30000);
  EXPECT_EQ(GetTickCount() - before, 30000u);
}

TEST(ClockTest, VirtualTimedWaitTimesOutAtItsDeadline) {
  compat::Clock clock;
  clock.SetVirtual();
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock<std::mutex> lock(m);
  const uint64_t start = clock.TickMs();
  // The predicate never holds, so once the real-time grace has run out the clock jumps to the
  // deadline and lands on exactly 360000.
  EXPECT_FALSE(clock.WaitFor(lock, cv, 360000, [] { return false; }));
  EXPECT_EQ(clock.TickMs() - start, 360000u);
}

TEST(ClockTest, VirtualTimedWaitSeesConditionSetByAnotherThread) {
  compat::Clock clock;
  clock.SetVirtual();
  std::mutex m;
  std::condition_variable_any cv;
  bool done = false;
  // The other thread takes part in virtual time, as every thread that
  // CreateThread starts does: until it has run, the wait cannot jump to its
  // deadline, however late the thread is scheduled.
  clock.EnlistWorker();
  std::thread t([&] {
    clock.BindWorker();
    {
      std::lock_guard<std::mutex> g(m);
      done = true;
      cv.notify_all();
    }
    clock.DismissWorker();
  });
  std::unique_lock<std::mutex> lock(m);
  const uint64_t start = clock.TickMs();
  // The thread may set done before or after this wait begins. Both work, because the predicate is
  // tested under m before any blocking.
  EXPECT_TRUE(clock.WaitFor(lock, cv, 360000, [&] { return done; }));
  EXPECT_LT(clock.TickMs() - start, 360000u);
  lock.unlock();
  t.join();
}

// The day of the week counts from Sunday as 0, so 1601-01-01, a Monday, has 1. Here it follows the
// day, while SYSTEMTIME keeps it between month and day.
struct DateCase {
  uint64_t fileTime;
  WORD year, month, day, dow, hour, minute, second, ms;
};

TEST(ClockTest, FileTimeAndSystemTimeConvertBothWays) {
  const DateCase cases[] = {
      {0, 1601, 1, 1, 1, 0, 0, 0, 0},
      {116444736000000000ull, 1970, 1, 1, 4, 0, 0, 0, 0},
      {116444736000000000ull + 951782400ull * 10000000 + 12345 * 10000ull, 2000, 2, 29, 2, 0, 0, 12, 345},
      {133500000000000000ull, 2024, 1, 17, 3, 21, 20, 0, 0},
  };
  for (const auto& c : cases) {
    // The cast keeps the low 32 bits and the shift supplies the high ones, as FILETIME stores its
    // low half first.
    const FILETIME ft{static_cast<DWORD>(c.fileTime), static_cast<DWORD>(c.fileTime >> 32)};
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, c.year);
    EXPECT_EQ(st.wMonth, c.month);
    EXPECT_EQ(st.wDay, c.day);
    EXPECT_EQ(st.wDayOfWeek, c.dow) << c.year;
    EXPECT_EQ(st.wHour, c.hour);
    EXPECT_EQ(st.wMinute, c.minute);
    EXPECT_EQ(st.wSecond, c.second);
    EXPECT_EQ(st.wMilliseconds, c.ms);
    FILETIME back{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
    EXPECT_EQ(CompareFileTime(&ft, &back), 0);
  }
  // In SYSTEMTIME order this is year 2023, month 2, weekday 0, day 29: a date that does not exist,
  // since 2023 is not a leap year.
  SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
  FILETIME out{};
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &out));
}

TEST(ClockTest, LocalTimeFollowsTheConfiguredOffset) {
  compat::testing::TestSystem sys;
  sys->clock().SetVirtual(116444736000000000ull);  // 1970-01-01 00:00 UTC
  // 540 minutes ahead turns midnight UTC into 09:00 local, while GetSystemTime must stay at hour
  // 0.
  sys->clock().SetLocalOffsetMinutes(9 * 60);
  SYSTEMTIME utc{}, local{};
  GetSystemTime(&utc);
  GetLocalTime(&local);
  EXPECT_EQ(utc.wHour, 0);
  EXPECT_EQ(local.wHour, 9);
}

// A worker thread of the system clock that waits `rounds` times on `event`
// for `ms` each and records the tick at which each wait ended.
struct WaitingWorker {
  HANDLE event = nullptr;
  DWORD ms = 0;
  int rounds = 0;
  // Entry i of ends and of results belongs to round i. The worker appends to both, so read them
  // only while it is parked or after it has exited.
  std::vector<DWORD> ends;
  std::vector<DWORD> results;
};

DWORD RunWaitingWorker(LPVOID param) {
  auto* w = static_cast<WaitingWorker*>(param);
  for (int i = 0; i < w->rounds; ++i) {
    w->results.push_back(WaitForSingleObject(w->event, w->ms));
    w->ends.push_back(GetTickCount());
  }
  return 0;
}

// CreateThread makes every thread a worker of the current system's clock.
HANDLE StartWorker(WaitingWorker& w) { return CreateThread(nullptr, 0, RunWaitingWorker, &w, 0, nullptr); }

TEST(ClockWorkerTest, WorkersTimedWaitEndsOnlyWhenTheClockIsMoved) {
  compat::testing::TestSystem sys;
  compat::Clock& clock = sys->clock();
  clock.SetVirtual();
  WaitingWorker w;
  w.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  w.ms = 4000;
  w.rounds = 1;
  const DWORD start = GetTickCount();
  HANDLE t = StartWorker(w);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(clock.WaitWorkersParked());
  EXPECT_EQ(GetTickCount(), start);  // its wait did not move the clock
  // One millisecond short of the 4000 deadline. Waiting for the park again proves that the worker
  // has looked at the new time and still not returned.
  clock.Advance(3999);
  ASSERT_TRUE(clock.WaitWorkersParked());
  EXPECT_TRUE(w.ends.empty());
  EXPECT_EQ(clock.Workers(), 1u);
  clock.Advance(1);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  ASSERT_EQ(w.ends.size(), 1u);
  EXPECT_EQ(w.results[0], static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(w.ends[0] - start, 4000u);
  // The worker must have left the clock's count by the time its thread handle is signalled.
  EXPECT_EQ(clock.Workers(), 0u);
  CloseHandle(t);
  CloseHandle(w.event);
}

TEST(ClockWorkerTest, SetEventWakesAParkedWorkerBeforeItCountsAsParkedAgain) {
  compat::testing::TestSystem sys;
  compat::Clock& clock = sys->clock();
  clock.SetVirtual();
  WaitingWorker w;
  // Auto-reset and initially unset: the first wait consumes the signal, so the second can end only
  // by timeout.
  w.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  w.ms = 4000;
  w.rounds = 2;
  const DWORD start = GetTickCount();
  HANDLE t = StartWorker(w);
  ASSERT_TRUE(clock.WaitWorkersParked());
  SetEvent(w.event);
  // Parked again means it has taken the event and begun its second wait.
  ASSERT_TRUE(clock.WaitWorkersParked());
  ASSERT_EQ(w.results.size(), 1u);
  EXPECT_EQ(w.results[0], static_cast<DWORD>(WAIT_OBJECT_0));
  // No virtual time passed before the event was set, so the first wait ends at the starting tick.
  EXPECT_EQ(w.ends[0], start);
  clock.Advance(4000);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(w.results[1], static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(t);
  CloseHandle(w.event);
}

TEST(ClockWorkerTest, OtherThreadsWaitStepsThroughTheWorkersDeadlines) {
  compat::testing::TestSystem sys;
  compat::Clock& clock = sys->clock();
  clock.SetVirtual();
  WaitingWorker w;
  w.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  w.ms = 3000;
  w.rounds = 3;
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const DWORD start = GetTickCount();
  HANDLE t = StartWorker(w);
  ASSERT_TRUE(clock.WaitWorkersParked());
  // The worker runs at each of its deadlines inside this one wait, as it
  // would in real time.
  EXPECT_EQ(WaitForSingleObject(never, 10000), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(GetTickCount() - start, 10000u);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  const std::vector<DWORD> expected = {start + 3000, start + 6000, start + 9000};
  EXPECT_EQ(w.ends, expected);
  CloseHandle(t);
  CloseHandle(w.event);
  CloseHandle(never);
}

}  // namespace
