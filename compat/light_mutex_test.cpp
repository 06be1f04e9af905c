/*
 * Checks the mutex through std::lock_guard, std::unique_lock and bare try_lock calls: threads
 * contend for a plain counter, a second thread tries a held mutex, and a condition variable gives
 * the mutex up and takes it back. The checks read what a thread wrote only after joining it.
 */
#include "compat/light_mutex.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(LightMutexTest, ThreadsThatTakeItInTurnLoseNoChange) {
  compat::LightMutex mutex;
  constexpr int kThreads = 8, kRounds = 20000;
  long counter = 0;  // a plain variable: only the mutex guards it
  // Holds the threads back until all 8 have arrived, so that their rounds overlap and contend.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        std::lock_guard lock(mutex);
        counter = counter + 1;
      }
    });
  }
  for (auto& t : threads) t.join();
  // 8 * 20000 = 160000; two threads that add to the same old value would leave it lower.
  EXPECT_EQ(counter, long{kThreads} * kRounds);
}

TEST(LightMutexTest, TryLockFailsWhileHeldAndTakesItOnceFree) {
  compat::LightMutex mutex;
  ASSERT_TRUE(mutex.try_lock());
  // Starts true, so the false expected below must come from the second thread's try_lock.
  bool tookIt = true;
  std::thread other([&] { tookIt = mutex.try_lock(); });
  other.join();
  EXPECT_FALSE(tookIt);
  mutex.unlock();
  std::thread again([&] {
    tookIt = mutex.try_lock();
    if (tookIt) mutex.unlock();
  });
  again.join();
  EXPECT_TRUE(tookIt);
}

// A condition variable over the mutex, as the window manager's wait for a
// posted message uses it.
TEST(LightMutexTest, AWaiterOnAConditionTakesTheMutexBackWhenNotified) {
  compat::LightMutex mutex;
  std::condition_variable_any changed;
  bool posted = false;
  bool seen = false;
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return posted; });
    seen = true;
  });
  {
    std::lock_guard lock(mutex);
    posted = true;
  }
  changed.notify_all();
  waiter.join();
  std::lock_guard lock(mutex);
  EXPECT_TRUE(seen);
}

}  // namespace
