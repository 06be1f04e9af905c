/*
 * Checks the per-thread store, its descriptors and the registry, both directly and through
 * init_snmp and snmp_shutdown. The tests start from a loaded library whose own globals already
 * take 84 bytes and three registry places, so the expected counts build on those. Work on a second
 * thread goes through OnThread or std::thread, and threads that touched a block end with
 * snmp_shutdown or release_thread, which frees it.
 */
#include "devquery/engine/thread_global.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devquery/engine/engine_state.h"
#include "devquery/testing/engine_fixture.h"

namespace {

using namespace NPmcEngine;
using engine_test::OnThread;

class ThreadGlobalTest : public engine_test::FreshLibraryTest {};

// The library's own globals: 4 + 64 bytes, then 8 (at 72, aligned) and 4;
// three have initial values.
TEST_F(ThreadGlobalTest, LoadReservesTheEngineGlobals) {
  ThreadGlobalStore* store = ThreadGlobalStore::instance();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->reserved(), 84u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(engine_session_list()) % alignof(void*), 0u);
  EXPECT_EQ(ThreadGlobalRegistry::instance()->count(), 3u);
  // A second load does not register again.
  library_load();
  EXPECT_EQ(store->reserved(), 84u);
}

// With 84 bytes taken at the start, the plain slots land at 84 and 94, and the aligned one at 120,
// the first multiple of 8 from 114 on. That leaves 128 bytes in use and 262016 to the end of the
// block.
TEST_F(ThreadGlobalTest, ReservationsAreConsecutiveUpToTheBlockSize) {
  ThreadGlobalStore* store = ThreadGlobalStore::instance();
  const size_t base = store->reserved();
  EXPECT_EQ(store->reserve(10), base);
  EXPECT_EQ(store->reserve(20), base + 10);
  // Aligned reservations skip to the next multiple.
  EXPECT_EQ(store->reserve(8, 8), (base + 30 + 7) / 8 * 8);
  EXPECT_EQ(store->reserve(4, 3), ThreadGlobalStore::kNoOffset);  // not a power of two
  const size_t used = store->reserved();
  EXPECT_EQ(store->reserve(ThreadGlobalStore::kBlockSize), ThreadGlobalStore::kNoOffset);
  // reserved + size must stay below the block size.
  const size_t left = ThreadGlobalStore::kBlockSize - used;
  EXPECT_EQ(store->reserve(left), ThreadGlobalStore::kNoOffset);
  // One byte less fits: 128 + 262015 is 262143, just below the block size of 262144.
  EXPECT_EQ(store->reserve(left - 1), used);
  EXPECT_EQ(store->reserve(1), ThreadGlobalStore::kNoOffset);
  EXPECT_EQ(store->reserved(), ThreadGlobalStore::kBlockSize - 1);
  // The failures left the lock free for another thread.
  size_t other = 0;
  // A critical section lets its owner enter again, so only a different thread can show that it was
  // released. Size 0 still succeeds, as 262143 + 0 stays below the limit.
  OnThread([&] { other = store->reserve(0); });
  EXPECT_EQ(other, ThreadGlobalStore::kBlockSize - 1);
  // A global that does not fit has no storage.
  ThreadGlobal<int64_t> late;
  EXPECT_FALSE(late.register_global());
  EXPECT_EQ(late.get(), nullptr);
}

TEST_F(ThreadGlobalTest, EachThreadHasItsOwnZeroedBlock) {
  ThreadGlobal<int64_t> counter;  // no initial value
  ASSERT_TRUE(counter.register_global());
  ASSERT_NE(counter.get(), nullptr);
  *counter.get() = 42;
  int64_t seen = -1, after = -1;
  bool had_block_before = true, had_block_after = true;
  OnThread([&] {
    // has_block() only looks; the get() on the next line is what allocates this thread's block.
    had_block_before = ThreadGlobalStore::instance()->has_block();
    seen = *counter.get();
    *counter.get() = 7;
    after = *counter.get();
    snmp_shutdown("");
    had_block_after = ThreadGlobalStore::instance()->has_block();
  });
  EXPECT_FALSE(had_block_before);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(after, 7);
  EXPECT_FALSE(had_block_after);
  EXPECT_EQ(*counter.get(), 42);
}

// The members fill 24 bytes without padding, so memcmp over the whole record compares only real
// data. The text member holds 16 characters and the NUL.
struct Record {
  int32_t a;
  char text[17];
  uint8_t bytes[3];
};

TEST_F(ThreadGlobalTest, ResetRestoresInitialValuesOfEveryKind) {
  const Record initial{-5, "0123456789abcdef", {1, 2, 3}};
  const uint8_t flag = 1;
  const char* const pointer = "x";
  ThreadGlobal<Record> record(&initial);
  ThreadGlobal<uint8_t> byte(&flag);
  ThreadGlobal<const char*> text(&pointer);
  ASSERT_TRUE(record.register_global());
  ASSERT_TRUE(byte.register_global());
  ASSERT_TRUE(text.register_global());
  // Three of the library's own plus the three registered here.
  EXPECT_EQ(ThreadGlobalRegistry::instance()->count(), 6u);
  // The loading thread has the values at once.
  EXPECT_EQ(std::memcmp(record.get(), &initial, sizeof initial), 0);
  EXPECT_EQ(*byte.get(), 1);
  // The address is compared, not the text: a pointer global copies the pointer alone.
  EXPECT_EQ(*text.get(), pointer);
  record.get()->a = 99;
  std::strcpy(record.get()->text, "changed");
  *byte.get() = 0;
  *text.get() = nullptr;
  ThreadGlobalRegistry::instance()->reset_thread();
  EXPECT_EQ(std::memcmp(record.get(), &initial, sizeof initial), 0);
  EXPECT_EQ(*byte.get(), 1);
  EXPECT_EQ(*text.get(), pointer);
  // Another thread sees zeros until it resets.
  int32_t before = -1, reset = -1;
  OnThread([&] {
    before = record.get()->a;
    ThreadGlobalRegistry::instance()->reset_thread();
    reset = record.get()->a;
    ThreadGlobalRegistry::instance()->release_thread();
  });
  EXPECT_EQ(before, 0);
  EXPECT_EQ(reset, -5);
}

// A descriptor that records its resets, to show the registry's order.
class Recording final : public ThreadGlobalBase {
 public:
  // Passing true for has_initial makes register_global() call reset() and join the registry,
  // though this reset() never writes the slot itself.
  Recording(std::vector<int>* log, int id) : ThreadGlobalBase(4, 4, true), log_(log), id_(id) {}
  void reset() override { log_->push_back(id_); }

 private:
  std::vector<int>* log_;
  int id_;
};

TEST_F(ThreadGlobalTest, ResetRunsInRegistrationOrder) {
  std::vector<int> log;
  // Registered in another order than declared, so a list ordered by construction would fail the
  // test.
  Recording a(&log, 1), b(&log, 2), c(&log, 3);
  ASSERT_TRUE(b.register_global());
  ASSERT_TRUE(c.register_global());
  ASSERT_TRUE(a.register_global());
  EXPECT_EQ(log, (std::vector<int>{2, 3, 1}));  // each writes its value at registration
  log.clear();
  ThreadGlobalRegistry::instance()->reset_thread();
  EXPECT_EQ(log, (std::vector<int>{2, 3, 1}));
}

// The inner scope ends the descriptor's life, and its destructor must unlink it: the count goes 3,
// 4, 3.
TEST_F(ThreadGlobalTest, ADescriptorThatGoesLeavesTheRegistry) {
  const int32_t one = 1;
  {
    ThreadGlobal<int32_t> shortLived(&one);
    ASSERT_TRUE(shortLived.register_global());
    EXPECT_EQ(ThreadGlobalRegistry::instance()->count(), 4u);
  }
  EXPECT_EQ(ThreadGlobalRegistry::instance()->count(), 3u);
  ThreadGlobalRegistry::instance()->reset_thread();  // touches only live descriptors
  EXPECT_STREQ(engine_app_type(), "net-snmp");
}

TEST_F(ThreadGlobalTest, InitStartsFromInitialValuesEveryTime) {
  // Static, so the lambda can use it without a capture; set to 0 again because it keeps its value
  // if the test repeats in one process.
  static int calls = 0;
  calls = 0;
  auto engine_init = [](const char*) { ++calls; };
  EXPECT_STREQ(engine_app_type(), "net-snmp");  // the loading thread, without init
  *engine_errno() = 5;
  init_snmp("devquery", engine_init);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(*engine_init_done(), 1);
  EXPECT_STREQ(engine_app_type(), "devquery");
  EXPECT_EQ(*engine_errno(), 0);
  // The done flag is reset too: the initialisation runs again.
  *engine_errno() = 9;
  // An empty name leaves the app type at its initial value, so the earlier "devquery" must not
  // survive.
  init_snmp("", engine_init);
  EXPECT_EQ(calls, 2);
  EXPECT_STREQ(engine_app_type(), "net-snmp");
  EXPECT_EQ(*engine_errno(), 0);
}

TEST_F(ThreadGlobalTest, ShutdownFreesTheBlockAndLaterAccessSeesZeros) {
  static std::string seen_at_shutdown;
  std::string app_after;
  int32_t done_after = -1;
  bool block_after = true;
  OnThread([&] {
    init_snmp("poller");
    *engine_session_list() = &done_after;
    snmp_shutdown("poller", [](const char*) { seen_at_shutdown = engine_app_type(); });
    block_after = ThreadGlobalStore::instance()->has_block();
    app_after = engine_app_type();  // a fresh zeroed block
    done_after = *engine_init_done();
    const bool session_zero = *engine_session_list() == nullptr;
    EXPECT_TRUE(session_zero);
    // The reads above allocated a new block, which this second shutdown frees.
    snmp_shutdown("");
  });
  EXPECT_EQ(seen_at_shutdown, "poller");  // the engine shut down before the release
  EXPECT_FALSE(block_after);
  EXPECT_EQ(app_after, "");
  EXPECT_EQ(done_after, 0);
}

TEST_F(ThreadGlobalTest, TwoThreadsKeepTheirOwnSessionLists) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  void* seen[2] = {nullptr, nullptr};
  // Only the addresses serve, as distinct marker values; the ints are never read.
  int own[2];
  auto run = [&](int i) {
    init_snmp("");
    *engine_session_list() = &own[i];
    *engine_errno() = 100 + i;
    // Both threads write before either reads back: each waits for go, which is set once ready
    // reaches 2. Shared storage would then show one of them the other's value.
    ++ready;
    while (!go) std::this_thread::yield();
    seen[i] = *engine_session_list();
    EXPECT_EQ(*engine_errno(), 100 + i);
    snmp_shutdown("");
  };
  std::thread a(run, 0), b(run, 1);
  while (ready < 2) std::this_thread::yield();
  go = true;
  a.join();
  b.join();
  EXPECT_EQ(seen[0], &own[0]);
  EXPECT_EQ(seen[1], &own[1]);
  EXPECT_EQ(*engine_session_list(), nullptr);  // this thread's is untouched
}

TEST_F(ThreadGlobalTest, DestroyAllEndsTheStoreAndTheRegistry) {
  ThreadGlobal<int32_t> value;
  ASSERT_TRUE(value.register_global());
  ThreadGlobalStore::destroy_all();
  EXPECT_FALSE(ThreadGlobalStore::exists());
  EXPECT_FALSE(ThreadGlobalRegistry::exists());
  // The descriptor keeps its offset, but raw() finds no store and answers null.
  EXPECT_EQ(value.get(), nullptr);
  EXPECT_EQ(engine_app_type(), nullptr);
}

}  // namespace
