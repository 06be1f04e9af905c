#include "compat/clock.h"

#include <gtest/gtest.h>

#include <thread>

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
  EXPECT_FALSE(clock.WaitFor(lock, cv, 360000, [] { return false; }));
  EXPECT_EQ(clock.TickMs() - start, 360000u);
}

TEST(ClockTest, VirtualTimedWaitSeesConditionSetByAnotherThread) {
  compat::Clock clock;
  clock.SetVirtual();
  std::mutex m;
  std::condition_variable_any cv;
  bool done = false;
  std::thread t([&] {
    std::lock_guard<std::mutex> g(m);
    done = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(m);
  const uint64_t start = clock.TickMs();
  EXPECT_TRUE(clock.WaitFor(lock, cv, 360000, [&] { return done; }));
  EXPECT_LT(clock.TickMs() - start, 360000u);
  lock.unlock();
  t.join();
}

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
  SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
  FILETIME out{};
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &out));
}

TEST(ClockTest, LocalTimeFollowsTheConfiguredOffset) {
  compat::testing::TestSystem sys;
  sys->clock().SetVirtual(116444736000000000ull);  // 1970-01-01 00:00 UTC
  sys->clock().SetLocalOffsetMinutes(9 * 60);
  SYSTEMTIME utc{}, local{};
  GetSystemTime(&utc);
  GetLocalTime(&local);
  EXPECT_EQ(utc.wHour, 0);
  EXPECT_EQ(local.wHour, 9);
}

}  // namespace
