#include "ui/specialpages/sp_display_info_registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>


namespace sheetui {
namespace {

// An insert that counts its deletions, to see each model deleted (a model
// deletes its elements with it).
class CountedInsert : public CSP_InsertElement {
 public:
  explicit CountedInsert(int* deletions)
      : CSP_InsertElement("After", "A4", "White", "Plain", "Off", "Millimeter", 1, 3, 0, 0, kSPNotSelected),
        deletions_(deletions) {}
  ~CountedInsert() override { ++*deletions_; }
  std::unique_ptr<CSPElement> Clone() const override { return std::make_unique<CountedInsert>(deletions_); }

 private:
  int* deletions_;
};

CSP_ListViewDisplayInfo* Lookup(int32_t key) { return GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &key); }

class SPDisplayInfoRegistryTest : public ::testing::Test {
 protected:
  // Each test starts as a process does: no registry.
  void SetUp() override { ReleaseSPDisplayInfoRegistry(); }
  void TearDown() override { ReleaseSPDisplayInfoRegistry(); }
};

TEST_F(SPDisplayInfoRegistryTest, OneModelPerKey) {
  CSP_ListViewDisplayInfo* job = Lookup(0);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(Lookup(0), job);
  CSP_ListViewDisplayInfo* favorite = Lookup(1);
  ASSERT_NE(favorite, nullptr);
  EXPECT_NE(favorite, job);
  EXPECT_EQ(Lookup(1), favorite);
  EXPECT_EQ(GetSPDisplayInfoRegistry()->size(), 2u);
  EXPECT_EQ(GetSPDisplayInfoRegistry(), GetSPDisplayInfoRegistry());
  EXPECT_EQ(GetSPDisplayInfo(nullptr, nullptr), nullptr);
  EXPECT_EQ(GetSPDisplayInfo(GetSPDisplayInfoRegistry(), nullptr), nullptr);
}

TEST_F(SPDisplayInfoRegistryTest, ANewKeyGivesAnEmptyModel) {
  CSP_ListViewDisplayInfo* model = Lookup(7);
  EXPECT_FALSE(model->HoldsValue());
  EXPECT_TRUE(model->Elements().empty());
  EXPECT_TRUE(model->UndoSnapshot().empty());
  EXPECT_EQ(model->NumberInSequenceSnapshot(), 1);
  EXPECT_EQ(model->GetLastOperation(), kSPOperationNone);
  EXPECT_EQ(model->GetDialogContext(), kSPDialogNone);
}

// The exit's release deletes every model once, with its elements and undo
// snapshot; without a registry it deletes nothing.
TEST_F(SPDisplayInfoRegistryTest, TheReleaseDeletesEachModelOnce) {
  int deletions = 0;
  ReleaseSPDisplayInfoRegistry();  // no registry: nothing to do
  Lookup(0)->Elements().push_back(std::make_unique<CountedInsert>(&deletions));
  Lookup(1)->Elements().push_back(std::make_unique<CountedInsert>(&deletions));
  Lookup(1)->SaveUndoSnapshot();
  ASSERT_EQ(deletions, 0);
  ReleaseSPDisplayInfoRegistry();
  EXPECT_EQ(deletions, 3);
  ReleaseSPDisplayInfoRegistry();
  EXPECT_EQ(deletions, 3);
  // A later lookup starts a new registry.
  EXPECT_TRUE(Lookup(0)->Elements().empty());
  EXPECT_EQ(GetSPDisplayInfoRegistry()->size(), 1u);
}

// The release is arranged for the process's exit by the registry's first
// use.
TEST_F(SPDisplayInfoRegistryTest, ProcessExitReleasesTheModels) {
  class Announcing : public CSP_InsertElement {
   public:
    Announcing() : CSP_InsertElement("After", "A4", "White", "Plain", "Off", "Millimeter", 1, 3, 0, 0, 0) {}
    ~Announcing() override { std::fputs("model released at exit\n", stderr); }
    std::unique_ptr<CSPElement> Clone() const override { return std::make_unique<Announcing>(); }
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Lookup(0)->Elements().push_back(std::make_unique<Announcing>());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "model released at exit");
}

// Lookups from several threads at once make one model per key.
TEST_F(SPDisplayInfoRegistryTest, ConcurrentLookupsMakeOneModelPerKey) {
  constexpr int kThreads = 8;
  std::vector<std::vector<CSP_ListViewDisplayInfo*>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&seen, t] {
      for (int32_t key = 0; key < 16; ++key) seen[t].push_back(Lookup(key));
    });
  for (std::thread& t : threads) t.join();
  for (int32_t key = 0; key < 16; ++key)
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][key], seen[0][key]) << key;
  EXPECT_EQ(GetSPDisplayInfoRegistry()->size(), 16u);
}

}  // namespace
}  // namespace sheetui
