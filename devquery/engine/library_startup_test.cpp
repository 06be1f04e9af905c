#include "devquery/engine/library_startup.h"

#include <gtest/gtest.h>

#include <vector>

#include "devquery/engine/capi_context.h"
#include "devquery/engine/engine_state.h"
#include "devquery/engine/security.h"
#include "devquery/engine/thread_global.h"
#include "devquery/testing/engine_fixture.h"

namespace {

using namespace NPmcEngine;

class LibraryStartupTest : public engine_test::FreshLibraryTest {};

TEST_F(LibraryStartupTest, TheTableHasEighteenObjectsInOrder) {
  const auto& objects = library_startup_objects();
  ASSERT_EQ(objects.size(), 18u);
  for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(objects[i].number, static_cast<int>(i) + 1);
  // The objects of the engine: globals at 7, 9, 11 and 13, the contexts at
  // 8, the lock at 10, the per-thread store at 12.
  for (int n : {7, 9, 11, 13}) EXPECT_NE(objects[n - 1].load, nullptr) << n;
  EXPECT_EQ(objects[7].unload, &capi_teardown_all);
  EXPECT_NE(objects[9].load, nullptr);
  EXPECT_NE(objects[9].unload, nullptr);
  EXPECT_NE(objects[11].unload, nullptr);
}

// The whole sequence from nothing: what each step builds is there after
// load, and unload takes it down in the reverse order.
TEST_F(LibraryStartupTest, LoadBuildsAndUnloadTearsDownInReverse) {
  library_unload();
  ASSERT_FALSE(EngineLock::exists());
  ASSERT_FALSE(ThreadGlobalStore::exists());

  StartupSequence sequence(library_startup_objects());
  sequence.load();
  std::vector<int> loaded;
  for (int i = 1; i <= 18; ++i) loaded.push_back(i);
  EXPECT_EQ(sequence.events(), loaded);
  EXPECT_TRUE(EngineLock::exists());
  ASSERT_TRUE(ThreadGlobalStore::exists());
  EXPECT_EQ(ThreadGlobalRegistry::instance()->count(), 3u);
  EXPECT_STREQ(engine_app_type(), "net-snmp");

  // Put the contexts to use.
  const BYTE key[8] = {1}, iv[8] = {2}, plain[8] = {3};
  BYTE cipher[8];
  size_t n = sizeof cipher;
  ASSERT_EQ(sc_encrypt(kDesPrivProtocol, kProtocolOidLength, key, 8, iv, 8, plain, 8, cipher, &n), 0);
  EXPECT_NE(capi_des().provider, 0u);

  sequence.unload();
  std::vector<int> expected = loaded;
  expected.insert(expected.end(), {-12, -10, -8, -6, -4, -1});
  EXPECT_EQ(sequence.events(), expected);
  EXPECT_FALSE(EngineLock::exists());
  EXPECT_FALSE(ThreadGlobalStore::exists());
  EXPECT_FALSE(ThreadGlobalRegistry::exists());
  EXPECT_EQ(capi_des().provider, 0u);
  EXPECT_EQ(capi_des().session_key, 0u);
  EXPECT_EQ(capi_des().acquired, 0);
  // Without the lock the entry points refuse to work.
  n = sizeof cipher;
  EXPECT_EQ(sc_encrypt(kDesPrivProtocol, kProtocolOidLength, key, 8, iv, 8, plain, 8, cipher, &n), -1);
}

// With a registrar, each unload step is handed over right after its load
// step, so the steps interleave with whatever the loads registered.
std::vector<void (*)()> g_registered;
int Register(void (*f)()) {
  g_registered.push_back(f);
  return 0;
}

TEST_F(LibraryStartupTest, ARegistrarReceivesTheUnloadStepsInLoadOrder) {
  library_unload();
  g_registered.clear();
  StartupSequence sequence(library_startup_objects());
  sequence.load(&Register);
  std::vector<void (*)()> expected;
  for (const auto& o : library_startup_objects())
    if (o.unload) expected.push_back(o.unload);
  EXPECT_EQ(g_registered, expected);
  // Nothing left for the sequence itself.
  sequence.unload();
  EXPECT_EQ(sequence.events().size(), 18u);
  EXPECT_TRUE(EngineLock::exists());
  for (auto it = g_registered.rbegin(); it != g_registered.rend(); ++it) (*it)();
  EXPECT_FALSE(EngineLock::exists());
  EXPECT_FALSE(ThreadGlobalStore::exists());
}

// The sequencing on a table of its own: rows without an unload step are
// skipped at unload, the others run backwards.
std::vector<int> g_steps;
TEST(StartupSequenceTest, UnloadRunsBackwardsOverRowsWithUnloadSteps) {
  g_steps.clear();
  std::vector<StartupObject> rows = {
      {1, "a", [] { g_steps.push_back(1); }, [] { g_steps.push_back(-1); }},
      {2, "b", [] { g_steps.push_back(2); }, nullptr},
      {3, "c", nullptr, [] { g_steps.push_back(-3); }},
      {4, "d", [] { g_steps.push_back(4); }, [] { g_steps.push_back(-4); }},
  };
  StartupSequence sequence(rows);
  sequence.load();
  sequence.unload();
  EXPECT_EQ(g_steps, (std::vector<int>{1, 2, 4, -4, -3, -1}));
  EXPECT_EQ(sequence.events(), (std::vector<int>{1, 2, 3, 4, -4, -3, -1}));
  sequence.unload();  // nothing left
  EXPECT_EQ(g_steps.size(), 6u);
}

}  // namespace
