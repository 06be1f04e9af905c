/*
 * Exercises the queries over a binary device description, the CDXDAccess wrapper on top of them,
 * and a small name-keyed data cache. The fixture tests build a description from one sample text,
 * find a feature first and then use its reference as the parent of further searches. Returned
 * pointers are compared as well as texts, because the value arrays are cached and shared between
 * calls and threads. Cases that the text reader cannot produce are made by patching the bytes of a
 * built image and reading it back.
 */
#include "framework/model/device_description_plugin_bin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "framework/model/data_cache.h"
#include "framework/model/dxd_access.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::TestSystem;

// PaperSize mixes keys that share beginnings (*DefaultOption:, *Option:, *OptionGroup:), which
// separates exact from prefix matching. In Duplex the options have no block at all, while *Empty:
// has a block with nothing in it, so both kinds of childless node are present.
constexpr char kSample[] =
    "*ModelName: M\n"
    "*Feature: PaperSize\n{\n*DefaultOption: A4\n*Option: A4\n{\n*Name: \"A4 paper\"\n}\n*Option: Letter\n"
    "*OptionGroup: g\n}\n"
    "*Feature: Duplex\n{\n*Option: None\n*Option: DuplexLongEdge\n*Option: DuplexShortEdge\n*Empty: e\n{\n}\n}\n";

class DescriptionQueryTest : public ::Kppf::testing::FrameworkTest {
 protected:
  // Each test gets its own description, so no test starts with value arrays cached by another.
  void SetUp() override { description_ = testing::MakeDescription(system_, kSample); }
  DescriptionNodeRef Feature(const char* name) {
    DescriptionNodeRef ref;
    // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns a reference.
    EXPECT_EQ(description_->FindChildByValue(nullptr, &ref, "*Feature:", name), S_OK) << name;
    return ref;
  }
  // The reference must name a record that has a value, since a std::string cannot be built from a
  // null pointer.
  std::string ValueOf(DescriptionNodeRef ref) { return description_->GetNodeValue(&ref); }

  compat::testing::TestSystem& system_ = sys_;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
};

// A search for "*Feature:" gives the same node whichever parent is passed, even a feature that has
// no such child or a reference to record 0.
TEST_F(DescriptionQueryTest, FeatureSearchIgnoresTheParent) {
  const DescriptionNodeRef duplex = Feature("Duplex");
  EXPECT_EQ(ValueOf(duplex), "Duplex");
  const DescriptionNodeRef paper = Feature("PaperSize");
  const DescriptionNodeRef noNode{0};
  for (const DescriptionNodeRef* parent : {&paper, &duplex, &noNode}) {
    DescriptionNodeRef ref;
    EXPECT_EQ(description_->FindChildByValue(parent, &ref, "*Feature:", "Duplex"), S_OK);
    EXPECT_EQ(ref, duplex);
  }
  DescriptionNodeRef ref;
  // An unknown feature answers E_FAIL, unlike other keys without a match, which answer
  // E_INVALIDARG.
  EXPECT_EQ(description_->FindChildByValue(nullptr, &ref, "*Feature:", "Staple"), E_FAIL);
}

TEST_F(DescriptionQueryTest, SearchResults) {
  const DescriptionNodeRef duplex = Feature("Duplex");
  DescriptionNodeRef ref;
  // n counts only the matching records and starts at 0, so 2 is the third *Option: of Duplex.
  ASSERT_EQ(description_->FindNthChild(&duplex, &ref, "*Option:", 2), S_OK);
  EXPECT_EQ(ValueOf(ref), "DuplexShortEdge");
  ASSERT_EQ(description_->FindNthChild(&duplex, &ref, "*Option:", 0), S_OK);
  EXPECT_EQ(ValueOf(ref), "None");
  ASSERT_EQ(description_->FindChildByValue(&duplex, &ref, "*Option:", "DuplexLongEdge"), S_OK);
  EXPECT_EQ(ValueOf(ref), "DuplexLongEdge");
  // A null parent stands for the top level.
  ASSERT_EQ(description_->FindNthChild(nullptr, &ref, "*ModelName:", 0), S_OK);
  EXPECT_EQ(ValueOf(ref), "M");

  // The calls run while the array is being initialised and share one ref, so only their results
  // are compared afterwards.
  const struct {
    const char* name;
    HRESULT result;
  } cases[] = {
      {"n past the end", description_->FindNthChild(&duplex, &ref, "*Option:", 3)},
      {"negative n", description_->FindNthChild(&duplex, &ref, "*Option:", -1)},
      {"empty key, n-th", description_->FindNthChild(&duplex, &ref, "", 0)},
      {"empty key, by value", description_->FindChildByValue(&duplex, &ref, "", "None")},
      {"no match by value", description_->FindChildByValue(&duplex, &ref, "*Option:", "Booklet")},
      {"key of another level", description_->FindChildByValue(nullptr, &ref, "*Option:", "None")},
      {"prefix is not a match", description_->FindNthChild(&duplex, &ref, "*Option", 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, E_INVALIDARG) << c.name;
  // Null pointers are told apart from failed searches: a missing out, key or value gives E_FAIL.
  EXPECT_EQ(description_->FindNthChild(&duplex, nullptr, "*Option:", 0), E_FAIL);
  EXPECT_EQ(description_->FindNthChild(&duplex, &ref, nullptr, 0), E_FAIL);
  EXPECT_EQ(description_->FindChildByValue(&duplex, &ref, "*Option:", nullptr), E_FAIL);
}

TEST_F(DescriptionQueryTest, ValueArraysAreCachedPerRunKeyAndFlag) {
  const DescriptionNodeRef paper = Feature("PaperSize");
  const char** first = nullptr;
  const char** second = nullptr;
  int count = 0;
  ASSERT_EQ(description_->GetChildValueArray(&paper, &first, &count, "*Option:", false), S_OK);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(first[0], "A4");
  EXPECT_STREQ(first[1], "Letter");
  // The array ends with a null entry that the count of 2 leaves out.
  EXPECT_EQ(first[2], nullptr);
  ASSERT_EQ(description_->GetChildValueArray(&paper, &second, &count, "*Option:", false), S_OK);
  // Equal pointers, not just equal texts: the second call must hand out the cached array, as
  // callers may still hold the first one.
  EXPECT_EQ(second, first);

  const char** prefixed = nullptr;
  ASSERT_EQ(description_->GetChildValueArray(&paper, &prefixed, &count, "*Option", true), S_OK);
  EXPECT_NE(prefixed, first);
  // The prefix "*Option" takes in A4, Letter and the *OptionGroup: value g, which makes 3.
  // *DefaultOption: does not begin with it and stays out.
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(prefixed[2], "g");
  // Only the count.
  count = 0;
  EXPECT_EQ(description_->GetChildValueArray(&paper, nullptr, &count, "*Option", true), S_OK);
  EXPECT_EQ(count, 3);
}

// Four kinds of parent must behave alike: a node with an empty block, a node with no block, record
// 0 and an index beyond the table. None of them is an error for the listing calls; they just yield
// nothing.
TEST_F(DescriptionQueryTest, EmptyAnswers) {
  const DescriptionNodeRef duplex = Feature("Duplex");
  DescriptionNodeRef empty;
  ASSERT_EQ(description_->FindNthChild(&duplex, &empty, "*Empty:", 0), S_OK);
  DescriptionNodeRef option;
  ASSERT_EQ(description_->FindNthChild(&duplex, &option, "*Option:", 0), S_OK);
  const DescriptionNodeRef noNode{0};
  const DescriptionNodeRef outside{100000};

  // std::as_const gives the list elements one pointer type. With const and non-const pointers
  // mixed, the type of the braced list could not be deduced.
  for (const DescriptionNodeRef* parent : {&std::as_const(empty), &std::as_const(option), &noNode, &outside}) {
    const char** values = nullptr;
    // Starting from -1 shows that the call itself writes the 0.
    int count = -1;
    EXPECT_EQ(description_->GetChildValueArray(parent, &values, &count, "*Empty:", true), S_OK);
    EXPECT_EQ(count, 0);
    // Even without matches the caller gets a real array holding only the null entry, so a loop up
    // to the null needs no extra check.
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[0], nullptr);
    std::list<std::string> texts;
    // As a prefix, "*" matches every key that begins with an asterisk, so an empty result means
    // that no such record was reached.
    description_->GetChildValues(parent, texts, "*", true);
    EXPECT_TRUE(texts.empty());
    std::list<DescriptionNodeRef> refs;
    description_->EnumChildren(parent, "*Empty:", refs);
    EXPECT_TRUE(refs.empty());
    DescriptionNodeRef ref;
    EXPECT_FALSE(description_->GetFirstChild(parent, &ref));
    EXPECT_EQ(description_->FindNthChild(parent, &ref, "*Empty:", 0), E_INVALIDARG);
  }
  const char** values = nullptr;
  int count = -1;
  // An empty key is a valid question with no matches, whereas a null key is refused with E_FAIL.
  EXPECT_EQ(description_->GetChildValueArray(&duplex, &values, &count, "", false), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(values[0], nullptr);
  EXPECT_EQ(description_->GetChildValueArray(&duplex, &values, &count, nullptr, false), E_FAIL);
}

TEST_F(DescriptionQueryTest, FirstChildAndTopLevel) {
  DescriptionNodeRef top, first;
  EXPECT_TRUE(description_->SetTopLevel(&top));
  EXPECT_EQ(top.index, 1u);
  EXPECT_TRUE(description_->GetFirstChild(nullptr, &first));
  EXPECT_EQ(ValueOf(first), "M");
  const DescriptionNodeRef paper = Feature("PaperSize");
  // No key is involved: the first record of the block counts, which here is the default entry and
  // not the first *Option:.
  ASSERT_TRUE(description_->GetFirstChild(&paper, &first));
  EXPECT_EQ(ValueOf(first), "A4");  // *DefaultOption: A4
}

TEST_F(DescriptionQueryTest, EnumerationAndValues) {
  const DescriptionNodeRef duplex = Feature("Duplex");
  std::list<DescriptionNodeRef> refs;
  // The return value is 0 although three nodes are found; the number has to be taken from the
  // list.
  EXPECT_EQ(description_->EnumChildren(&duplex, "*Option:", refs), 0);
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(ValueOf(refs.back()), "DuplexShortEdge");
  // The entry already present shows that results are appended and the caller's list is not
  // cleared.
  std::list<std::string> values{"kept"};
  description_->GetChildValues(nullptr, values, "*Feature:", false);
  EXPECT_EQ(values, (std::list<std::string>{"kept", "PaperSize", "Duplex"}));
}

TEST_F(DescriptionQueryTest, NodeTexts) {
  const DescriptionNodeRef paper = Feature("PaperSize");
  DescriptionNodeRef a4;
  ASSERT_EQ(description_->FindChildByValue(&paper, &a4, "*Option:", "A4"), S_OK);
  const char* text = nullptr;
  int length = 0;
  EXPECT_EQ(description_->GetNodeText(&a4, &text, &length), S_OK);
  EXPECT_STREQ(text, "A4");
  // Lengths include the terminating null: 2 + 1 for "A4", and 8 + 1 = 9 for "A4 paper", whose
  // quotes are not part of the value.
  EXPECT_EQ(length, 3);
  EXPECT_EQ(description_->GetNthChildValue(&a4, &text, &length, "*Name:", 0), S_OK);
  EXPECT_STREQ(text, "A4 paper");
  EXPECT_EQ(length, 9);
  EXPECT_EQ(description_->GetNthChildValue(&a4, &text, &length, "*Name:", 1), E_INVALIDARG);
  // A missing text pointer answers E_INVALIDARG here, while FindNthChild answers E_FAIL for a
  // missing out.
  EXPECT_EQ(description_->GetNthChildValue(&a4, nullptr, &length, "*Name:", 0), E_INVALIDARG);
  EXPECT_EQ(description_->GetNthChildValue(&a4, &text, &length, "", 0), E_INVALIDARG);
  // The std::string on one side makes this a comparison of contents rather than of addresses.
  EXPECT_EQ(description_->GetValueAt(a4.index), std::string("A4"));
  EXPECT_EQ(description_->GetValueAt(0), nullptr);
  EXPECT_EQ(description_->GetValueAt(100000), nullptr);
}

TEST_F(DescriptionQueryTest, ConcurrentFirstQueriesAgree) {
  // A fresh description: the value-array cache and the feature index are
  // filled by whichever thread comes first.
  auto description = testing::MakeDescription(system_, kSample);
  // Sized before the threads start, so the vectors never reallocate and each thread writes only
  // its own slot without a lock.
  std::vector<const char**> arrays(8);
  std::vector<DWORD> features(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < arrays.size(); ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      DescriptionNodeRef duplex;
      description->FindChildByValue(nullptr, &duplex, "*Feature:", "Duplex");
      features[t] = duplex.index;
      int count = 0;
      description->GetChildValueArray(&duplex, &arrays[t], &count, "*Option:", false);
    });
  }
  // All threads must have ended before their slots are read.
  for (auto& t : threads) t.join();
  for (size_t t = 0; t < arrays.size(); ++t) {
    EXPECT_EQ(features[t], features[0]);
    // One shared pointer proves that a single array was cached, however the first calls
    // overlapped.
    EXPECT_EQ(arrays[t], arrays[0]);
  }
  EXPECT_STREQ(arrays[0][1], "DuplexLongEdge");
}

// Commas and parentheses separate items, blanks and line breaks around an item are dropped, those
// inside it stay, and empty items vanish: "a,,b" gives two items, not three.
TEST(SplitListTest, Items) {
  const struct {
    const char* text;
    std::list<std::string> items;
  } cases[] = {
      {"BYTE(16)", {"BYTE", "16"}},
      {"a , b", {"a", "b"}},
      {"x,", {"x"}},
      {"(210000, 297000)", {"210000", "297000"}},
      {" \n one two \n, three", {"one two", "three"}},
      {"a,,b", {"a", "b"}},
      {"", {}},
      {"  \n ", {}},
  };
  // Splitting works on the text alone, so a description without any records is enough.
  CDeviceDescription_PlugIn_bin description{DeviceDescriptionBinary()};
  for (const auto& c : cases) {
    std::list<std::string> items{"kept"};
    EXPECT_TRUE(description.SplitList(c.text, items)) << c.text;
    // Items are appended behind "kept", which is removed before the comparison.
    items.pop_front();
    EXPECT_EQ(items, c.items) << c.text;
  }
  std::list<std::string> items;
  EXPECT_FALSE(description.SplitList(nullptr, items));
}

TEST(DescriptionBaseTest, FolderAndHash) {
  CDeviceDescription_PlugIn_bin description{DeviceDescriptionBinary()};
  description.SetBaseDirectory(u"C:\\drivers\\x64\\3\\KPSAMPLE.dxd");
  EXPECT_EQ(description.GetBaseDirectory(), u"C:\\drivers\\x64\\3\\");
  // A path without a backslash leaves the earlier folder in place. Otherwise everything up to and
  // including the last backslash is kept.
  description.SetBaseDirectory(u"no-folder.dxd");
  EXPECT_EQ(description.GetBaseDirectory(), u"C:\\drivers\\x64\\3\\");
  description.SetSourceHash(-5);
  EXPECT_EQ(description.GetSourceHash(), -5);
}

// Two options of one value cannot come from the text reader (they merge);
// a binary form can hold them.
std::unique_ptr<CDeviceDescription_PlugIn_bin> WithDuplicateOption(TestSystem& system) {
  std::vector<BYTE> image =
      testing::BuildDescription(system, "*Feature: F\n{\n*Option: A\n*Option: B\n}\n*Feature: F2\n").Bytes();
  DeviceDescriptionBinary probe;
  // Checks that the image loads before it is patched, so that a later failure points to the patch.
  EXPECT_TRUE(probe.ReadImage(image.data(), image.size()));
  // Records: 1 F, 2 F2, 3 terminator, 4 A, 5 B. B takes A's value.
  const size_t recordB = 44 + 12 * 5, recordA = 44 + 12 * 4;
  // Record 5 starts at 44 + 60 = 104 and record 4 at 92. Two 2-byte fields are copied because a
  // record holds its value both as a hash and as a text index; with only one of them changed, hash
  // and text would disagree and searches would miss the record.
  std::memcpy(image.data() + recordB + 2, image.data() + recordA + 2, 2);
  std::memcpy(image.data() + recordB + 6, image.data() + recordA + 6, 2);
  // F2 takes F's name: two features of one name.
  std::memcpy(image.data() + 44 + 24 + 2, image.data() + 44 + 12 + 2, 2);
  // F2 is record 2 at 44 + 24 = 68 and F is record 1 at 56.
  std::memcpy(image.data() + 44 + 24 + 6, image.data() + 44 + 12 + 6, 2);
  DeviceDescriptionBinary binary;
  EXPECT_TRUE(binary.ReadImage(image.data(), image.size()));
  return std::make_unique<CDeviceDescription_PlugIn_bin>(std::move(binary));
}

TEST(DXDAccessTest, EnumeratesNodesByValue) {
  TestSystem system;
  auto description = WithDuplicateOption(system);
  CDXDAccess access(description.get());
  DescriptionNodeRef feature;
  ASSERT_TRUE(access.FindChildByValue(nullptr, "*Feature:", "F", feature));
  EXPECT_EQ(feature.index, 1u);  // the first of the two features named F

  std::vector<DescriptionNodeRef> refs;
  // Unlike EnumChildren, the wrapper returns the number of nodes.
  EXPECT_EQ(access.EnumChildNodes(&feature, "*Option:", refs), 2);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0], DescriptionNodeRef{4});
  // Both entries are record 4 although the second option is record 5: nodes listed this way are
  // identified by their value, and the first record with that value wins.
  EXPECT_EQ(refs[1], DescriptionNodeRef{4});
  std::list<DescriptionNodeRef> list;
  EXPECT_EQ(access.EnumChildNodesToList(&feature, "*Option:", list), 2);
  EXPECT_EQ(list.size(), 2u);

  std::vector<std::string> values;
  EXPECT_TRUE(access.GetChildValues(&feature, "*Option:", values, false));
  EXPECT_EQ(values, (std::vector<std::string>{"A", "A"}));
  EXPECT_FALSE(access.GetChildValues(&feature, nullptr, values, false));
  std::string text;
  EXPECT_TRUE(access.GetChildValue(&feature, "*Option:", 1, text));
  EXPECT_EQ(text, "A");
  EXPECT_FALSE(access.GetChildValue(&feature, "*Option:", 2, text));
  DescriptionNodeRef second;
  ASSERT_TRUE(access.FindChild(&feature, "*Option:", 1, second));
  // Access by position does reach the second record of the same value.
  EXPECT_EQ(second.index, 5u);
  EXPECT_TRUE(access.GetNodeText(second, text));
  EXPECT_EQ(text, "A");
  EXPECT_FALSE(access.FindChild(&feature, "*Option:", 2, second));
}

TEST(DataCacheTest, KeepsOneEntryPerName) {
  CDataCache cache;
  int type = 0, size = 0;
  const BYTE* data = nullptr;
  EXPECT_FALSE(cache.Get("A", type, data, size));
  cache.Set("A", 4, nullptr, 4);
  // An entry set without data is reported as absent, even though a size of 4 was given.
  EXPECT_FALSE(cache.Get("A", type, data, size));
  auto buffer = std::make_unique<BYTE[]>(4);
  buffer[0] = 7;
  // The cache takes over the buffer; afterwards it is reached only through the pointer that Get
  // hands out.
  cache.Set("A", 4, std::move(buffer), 4);
  ASSERT_TRUE(cache.Get("A", type, data, size));
  EXPECT_EQ(type, 4);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(data[0], 7);
  auto text = std::make_unique<BYTE[]>(3);
  std::memcpy(text.get(), "hi", 3);
  // Setting the same name again replaces type, data and size together. The 3 bytes are "hi" with
  // its terminating null, which the string comparison below relies on.
  cache.Set("A", 5, std::move(text), 3);
  ASSERT_TRUE(cache.Get("A", type, data, size));
  EXPECT_EQ(type, 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(data), "hi");
}

}  // namespace
}  // namespace Kppf
