#include "devquery/engine/engine_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "devquery/testing/engine_fixture.h"

namespace {

using namespace NPmcEngine;

class EngineLockTableTest : public engine_test::EngineTest {
 protected:
  void TearDown() override {
    while (snmp_res_use_count() > 0) snmp_res_destroy_mutex();
    EngineTest::TearDown();
  }
};

// A thread that runs the lock-table calls it is told to, one at a time.
class Worker {
 public:
  Worker() : thread_([this] { Run(); }) {}
  ~Worker() {
    Do(kStop);
    thread_.join();
  }
  static constexpr int kInit = 1, kDestroy = 2, kStop = 3;
  // Runs `what` on the worker and waits for its result.
  int Do(int what) {
    result_ = -99;
    request_ = what;
    while (request_ != 0) std::this_thread::yield();
    return result_;
  }

 private:
  void Run() {
    for (;;) {
      const int what = request_.load();
      if (what == 0) {
        std::this_thread::yield();
        continue;
      }
      if (what == kStop) {
        request_ = 0;
        return;
      }
      result_ = what == kInit ? snmp_res_init() : snmp_res_destroy_mutex();
      request_ = 0;
    }
  }
  std::atomic<int> request_{0};
  std::atomic<int> result_{0};
  std::thread thread_;
};

// Two overlapping requests on two threads: the first init makes the table,
// the second only counts; the table goes with the second destroy, whichever
// thread makes it.
TEST_F(EngineLockTableTest, TheTableLivesWhileAnyUserDoes) {
  for (bool first_ends_first : {true, false}) {
    Worker a, b;
    ASSERT_FALSE(snmp_res_table_exists());
    EXPECT_EQ(a.Do(Worker::kInit), 0);
    EXPECT_TRUE(snmp_res_table_exists());
    EXPECT_EQ(b.Do(Worker::kInit), 0);
    EXPECT_EQ(snmp_res_use_count(), 2u);
    Worker& ends_first = first_ends_first ? a : b;
    Worker& ends_last = first_ends_first ? b : a;
    EXPECT_EQ(ends_first.Do(Worker::kDestroy), 0);
    EXPECT_TRUE(snmp_res_table_exists());
    // The remaining user still locks a resource of the table.
    EXPECT_EQ(snmp_res_lock(2, 5), 0);
    EXPECT_EQ(snmp_res_unlock(2, 5), 0);
    EXPECT_EQ(ends_last.Do(Worker::kDestroy), 0);
    EXPECT_FALSE(snmp_res_table_exists());
  }
  // A destroy without a user changes nothing.
  EXPECT_EQ(snmp_res_destroy_mutex(), 0);
  EXPECT_EQ(snmp_res_use_count(), 0u);
}

TEST_F(EngineLockTableTest, LockArguments) {
  // No table yet: only the session list answers 0.
  EXPECT_EQ(snmp_res_lock(0, 1), 0);
  EXPECT_EQ(snmp_res_lock(0, 0), kEngineLockBadArgument);
  ASSERT_EQ(snmp_res_init(), 0);
  struct Case {
    int group, resource, result;
  } cases[] = {{0, 0, 0}, {2, 5, 0}, {0, 1, 0}, {3, 0, 14}, {-1, 0, 14}, {0, 6, 14}, {0, -1, 14}, {3, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(snmp_res_lock(c.group, c.resource), c.result) << c.group << "/" << c.resource;
    EXPECT_EQ(snmp_res_unlock(c.group, c.resource), c.result) << c.group << "/" << c.resource;
  }
}

// Resource 1 is never locked; another resource keeps a second thread out
// until it is unlocked.
TEST_F(EngineLockTableTest, OnlyTableResourcesAreLocked) {
  ASSERT_EQ(snmp_res_init(), 0);
  for (int resource : {1, 2}) {
    std::atomic<bool> held{false}, release{false}, other_done{false};
    std::thread owner([&] {
      snmp_res_lock(0, resource);
      held = true;
      while (!release) std::this_thread::yield();
      snmp_res_unlock(0, resource);
    });
    while (!held) std::this_thread::yield();
    std::thread other([&] {
      snmp_res_lock(0, resource);
      other_done = true;
      snmp_res_unlock(0, resource);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (resource == 1)
      EXPECT_TRUE(other_done.load()) << "the session list was locked";
    else
      EXPECT_FALSE(other_done.load()) << "resource 2 was not locked";
    release = true;
    owner.join();
    other.join();
    EXPECT_TRUE(other_done.load());
  }
}

TEST(EngineLockTableWithoutLibrary, InitFailsWithoutTheEngineLock) {
  library_unload();
  EXPECT_EQ(snmp_res_init(), -1);
  EXPECT_EQ(snmp_res_use_count(), 0u);
  library_load();
  EXPECT_EQ(snmp_res_init(), 0);
  EXPECT_EQ(snmp_res_destroy_mutex(), 0);
}

}  // namespace
