/*
 * Tests the attribute cache against small descriptions built from text. The fixture finds features
 * A and B in a fresh description, and the tests then go through GetCachedFeatureAttribute or call
 * Put and Get directly to place entries a lookup would not produce. The cache is process-wide, so
 * what a test sees depends on which description was last passed to Instance.
 */
#include "framework/settings/attribute_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::TestSystem;

// The features differ on purpose: A has a "*DataType:" and no "*Security:", B the reverse, so both
// present and absent attributes can be asked for.
const char kText[] =
    "*Feature: A\n{\n*OEMDataType: OEMDM\n*DataType: WORD\n*GPDKeywordMap: Duplex\n*Option: X\n}\n"
    "*Feature: B\n{\n*OEMDataType: TEMPORARY\n*Security: Encrypt\n*Option: Y\n}\n";

class AttributeCacheTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    description_ = testing::MakeDescription(system_, kText);
    ASSERT_EQ(description_->FindChildByValue(nullptr, &a_, "*Feature:", "A"), S_OK);
    ASSERT_EQ(description_->FindChildByValue(nullptr, &b_, "*Feature:", "B"), S_OK);
  }
  // Each use makes the fixture's description current again, which empties the maps if another one
  // was current.
  CAttributeCache_Singleton& Cache() { return CAttributeCache_Singleton::Instance(description_.get()); }

  compat::testing::TestSystem& system_ = sys_;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  DescriptionNodeRef a_, b_;
};

TEST_F(AttributeCacheTest, LooksUpOnceAndAnswersFromTheCache) {
  const char* type = GetCachedFeatureAttribute(description_.get(), a_, "*DataType:");
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(type, "WORD");
  EXPECT_EQ(Cache().EntryCount(), 1u);
  EXPECT_EQ(Cache().Get(a_.index, "*DataType:"), type);
  EXPECT_EQ(GetCachedFeatureAttribute(description_.get(), a_, "*DataType:"), type);
  EXPECT_EQ(Cache().Description(), description_.get());
  // Absent attributes are answered as none and not cached.
  EXPECT_EQ(GetCachedFeatureAttribute(description_.get(), b_, "*DataType:"), nullptr);
  EXPECT_EQ(Cache().EntryCount(), 1u);
  // A keyword outside the seven is looked up but never cached.
  EXPECT_STREQ(GetCachedFeatureAttribute(description_.get(), a_, "*Option:"), "X");
  EXPECT_EQ(Cache().EntryCount(), 1u);
  Cache().Put(a_.index, "*Option:", "X");
  EXPECT_EQ(Cache().Get(a_.index, "*Option:"), nullptr);
  // Returns before Instance is reached, so a null description does not disturb the cache.
  EXPECT_EQ(GetCachedFeatureAttribute(nullptr, a_, "*DataType:"), nullptr);
}

TEST_F(AttributeCacheTest, EntriesAreNotReplacedAndTheKeywordMapsShareOneMap) {
  static const char kFirst[] = "first";
  static const char kSecond[] = "second";
  // Node 7 is put without a record number, so Get skips the check against the description and
  // these made-up texts can be answered.
  Cache().Put(7, "*Security:", kFirst);
  Cache().Put(7, "*Security:", kSecond);
  EXPECT_EQ(Cache().Get(7, "*Security:"), kFirst);
  Cache().Put(7, "*GPDKeywordMap:", kFirst);
  Cache().Put(7, "*PPDKeywordMap:", kSecond);
  // Four Puts leave two entries: one for "*Security:" and one in the shared map, where the
  // "*PPDKeywordMap:" text was dropped because node 7 was already taken.
  EXPECT_EQ(Cache().EntryCount(), 2u);
  EXPECT_EQ(Cache().Get(7, "*GPDKeywordMap:"), kFirst);
  // The shared map never answers one keyword with the other's text.
  EXPECT_EQ(Cache().Get(7, "*PPDKeywordMap:"), nullptr);
  EXPECT_STREQ(GetCachedFeatureAttribute(description_.get(), a_, "*GPDKeywordMap:"), "Duplex");
  EXPECT_EQ(GetCachedFeatureAttribute(description_.get(), a_, "*PPDKeywordMap:"), nullptr);
}

TEST_F(AttributeCacheTest, TextsOfAnotherDescriptionAreNeverAnswered) {
  ASSERT_STREQ(GetCachedFeatureAttribute(description_.get(), a_, "*DataType:"), "WORD");
  // Another description with the same nodes but other texts.
  std::string text = kText;
  // Only the value changes, so the node found as A in the first description can be used with the
  // second.
  text.replace(text.find("WORD"), 4, "LONG");
  auto other = testing::MakeDescription(system_, text);
  EXPECT_STREQ(GetCachedFeatureAttribute(other.get(), a_, "*DataType:"), "LONG");
  // An entry whose record no longer holds the cached text (a description
  // replaced at the same address) is a miss.
  static const char kStale[] = "STALE";
  DescriptionNodeRef typeNode;
  ASSERT_EQ(other->FindNthChild(&a_, &typeNode, "*OEMDataType:", 0), S_OK);
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::Instance(other.get());
  // Nothing has been cached for this keyword since the description changed, so the stale text does
  // get in.
  cache.Put(a_.index, "*OEMDataType:", kStale, typeNode.index);
  EXPECT_EQ(cache.Get(a_.index, "*OEMDataType:"), nullptr);
  // The miss falls through to the description, which answers with its real text.
  EXPECT_STREQ(GetCachedFeatureAttribute(other.get(), a_, "*OEMDataType:"), "OEMDM");
}

TEST_F(AttributeCacheTest, ConcurrentLookupsAgree) {
  std::vector<std::thread> threads;
  // One counter per thread, sized before the threads start, so no two threads write the same
  // element.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const char* x = GetCachedFeatureAttribute(description_.get(), a_, "*OEMDataType:");
        const char* y = GetCachedFeatureAttribute(description_.get(), b_, "*Security:");
        if (!x || std::string(x) != "OEMDM" || !y || std::string(y) != "Encrypt") ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  // Four threads make 800 lookups of each attribute, yet one entry per attribute remains, since a
  // Put for a node already present adds nothing.
  EXPECT_EQ(Cache().EntryCount(), 2u);
}

}  // namespace
}  // namespace Kppf
