/*
 * Exercises the plain and the paired string lists through their exact size limits, their byte
 * layout and their lookups. Input lists come from a helper that builds the double-NUL form, and
 * results pass through another that makes null comparable. The pair tests run with '=' and with
 * separator 0, since the two forms count, search and step differently.
 */
#include "framework/platform/string_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Kpps {
namespace {

// A double-NUL list made of `strings`.
std::string List(const std::vector<std::string>& strings) {
  std::string out;
  // The NUL is appended as a char; a string literal holding only a NUL would append nothing.
  for (const auto& s : strings) out += s + '\0';
  out += '\0';
  return out;
}

// Turns null into visible text, so null differs from an empty string and no std::string is built
// from a null pointer.
std::string Text(const char* p) { return p ? std::string(p) : std::string("<null>"); }

// A text of 3070 characters plus two NULs fills the 3072 bytes; 3071 characters are one too many.
TEST(MultiSzA, AddFillsTheBufferExactlyAndNoFurther) {
  struct Case {
    size_t length;
    bool fits;
  } cases[] = {{CMultiSzA::kCapacity - 2, true}, {CMultiSzA::kCapacity - 1, false}, {1, true}, {0, false}};
  for (const auto& c : cases) {
    CMultiSzA list;
    const std::string text(c.length, 'x');
    EXPECT_EQ(list.Add(text.c_str()), c.fits) << c.length;
    EXPECT_EQ(list.Count(), c.fits ? 1 : 0) << c.length;
    if (c.fits) {
      EXPECT_EQ(Text(list.GetAt(0)), text);
      // The closing NUL follows the text's own NUL. For the longest text that is index 3071, the
      // last byte of the buffer.
      EXPECT_EQ(list.Data()[c.length + 1], '\0');
    }
  }
  CMultiSzA list;
  EXPECT_FALSE(list.Add(nullptr));
}

TEST(MultiSzA, AddLaysOutStringsInTheDoubleNulLayout) {
  CMultiSzA list;
  ASSERT_TRUE(list.Add("ab"));
  ASSERT_TRUE(list.Add("c"));
  // The length is given because the data contains NULs: "ab", NUL, "c", NUL and the closing NUL
  // make 6 bytes.
  EXPECT_EQ(std::string(list.Data(), 6), List({"ab", "c"}));
  EXPECT_EQ(list.Count(), 2);
  // A full list refuses more and stays as it was.
  CMultiSzA full;
  // This uses 3001 bytes. Adding 70 characters and two NULs would need 3073, while 69 give exactly
  // 3072.
  ASSERT_TRUE(full.Add(std::string(3000, 'a').c_str()));
  EXPECT_FALSE(full.Add(std::string(70, 'b').c_str()));
  EXPECT_TRUE(full.Add(std::string(69, 'b').c_str()));
  EXPECT_EQ(full.Count(), 2);
  // Even one character needs room for itself and its NUL, and only the closing NUL's byte is left.
  EXPECT_FALSE(full.Add("c"));
  EXPECT_EQ(full.Count(), 2);
}

TEST(MultiSzA, GetAtContainsAndNext) {
  CMultiSzA list;
  for (const char* s : {"one", "two", "three"}) ASSERT_TRUE(list.Add(s));
  struct Case {
    int32_t index;
    const char* expected;
  } cases[] = {{-1, nullptr}, {0, "one"}, {1, "two"}, {2, "three"}, {3, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(Text(list.GetAt(c.index)), Text(c.expected)) << c.index;
  EXPECT_TRUE(list.Contains("two"));
  // A prefix of a stored string is not a match.
  EXPECT_FALSE(list.Contains("tw"));
  EXPECT_FALSE(list.Contains(nullptr));
  EXPECT_EQ(Text(list.Current()), "one");
  EXPECT_EQ(Text(list.Next()), "two");
  EXPECT_EQ(Text(list.Next()), "three");
  EXPECT_EQ(list.Next(), nullptr);
  // A Next that fails leaves the cursor on the last string.
  EXPECT_EQ(Text(list.Current()), "three");
  CMultiSzA empty;
  EXPECT_EQ(empty.Next(), nullptr);
}

TEST(MultiSzA, AppendAddsAWholeListOrNothing) {
  CMultiSzA list;
  ASSERT_TRUE(list.Add("a"));
  const std::string more = List({"b", "cd"});
  ASSERT_TRUE(list.Append(more.c_str()));
  EXPECT_EQ(list.Count(), 3);
  // Two bytes for "a", two for "b", three for "cd" and the closing NUL make 8.
  EXPECT_EQ(std::string(list.Data(), 8), List({"a", "b", "cd"}));
  EXPECT_EQ(Text(list.GetAt(2)), "cd");
  // Adding after an append shows that the end moved along with the copied bytes.
  EXPECT_TRUE(list.Add("e"));
  EXPECT_EQ(Text(list.GetAt(3)), "e");
  EXPECT_FALSE(list.Append(nullptr));

  // 2 bytes used by "a"; a list of exactly the bytes left fits, one more not.
  for (size_t extra : {size_t{0}, size_t{1}}) {
    CMultiSzA l;
    ASSERT_TRUE(l.Add("a"));
    // With 2 of 3072 bytes used, 3070 are left: 3068 characters, their NUL and the closing NUL.
    // One more character must be refused, leaving only "a".
    const std::string big = List({std::string(CMultiSzA::kCapacity - 2 - 2 + extra, 'z')});
    EXPECT_EQ(l.Append(big.c_str()), extra == 0) << extra;
    EXPECT_EQ(l.Count(), extra == 0 ? 2 : 1);
  }
}

TEST(MultiSzPairA, SeparatedPairs) {
  CMultiSzPairA pairs('=');
  const std::string list = List({"a=1", "b=2"});
  pairs.Assign(list.c_str());
  // Two entries count as four, since keys and values are counted separately.
  EXPECT_EQ(pairs.Count(), 4);
  struct Case {
    const char* key;
    const char* value;
    bool contained;
  } cases[] = {{"a", "1", true}, {"b", "2", true}, {"1", nullptr, true}, {"2", nullptr, true},
               {"c", nullptr, false}, {"a=", nullptr, false}};
  // A value such as "1" is found as if it were a key but yields no value. "a=" is not found,
  // because the character after it is "1" and not a separator or the end.
  for (const auto& c : cases) {
    EXPECT_EQ(Text(pairs.GetValue(c.key)), Text(c.value)) << c.key;
    EXPECT_EQ(pairs.ContainsKey(c.key), c.contained) << c.key;
    EXPECT_EQ(pairs.Contains(c.key), c.contained) << c.key;
  }
  EXPECT_FALSE(pairs.ContainsKey(nullptr));
  EXPECT_FALSE(pairs.Add("c=3"));
  EXPECT_FALSE(pairs.Append(List({"c=3"}).c_str()));
  EXPECT_EQ(pairs.Count(), 4);
}

TEST(MultiSzPairA, AKeyMatchesOnlyAWholeKey) {
  CMultiSzPairA pairs('=');
  // "ab=1" stands before "a=2" so that a search by prefix alone would return the wrong value for
  // "a".
  const std::string list = List({"ab=1", "a=2", "flag"});
  pairs.Assign(list.c_str());
  EXPECT_EQ(Text(pairs.GetValue("a")), "2");
  EXPECT_EQ(Text(pairs.GetValue("ab")), "1");
  // An entry without a separator is found but has no value.
  EXPECT_TRUE(pairs.ContainsKey("flag"));
  EXPECT_EQ(pairs.GetValue("flag"), nullptr);
}

TEST(MultiSzPairA, ConsecutiveKeysAndValues) {
  CMultiSzPairA pairs('\0');
  const std::string list = List({"a", "1", "b", "2"});
  pairs.Assign(list.c_str());
  EXPECT_EQ(pairs.Count(), 4);
  struct Case {
    const char* key;
    const char* value;
    bool contained;
  } cases[] = {{"a", "1", true}, {"b", "2", true}, {"1", nullptr, true}, {"2", nullptr, true}, {"x", nullptr, false}};
  // "1" and "2" are found at odd positions, which hold values, so GetValue gives null for them.
  for (const auto& c : cases) {
    EXPECT_EQ(Text(pairs.GetValue(c.key)), Text(c.value)) << c.key;
    EXPECT_EQ(pairs.ContainsKey(c.key), c.contained) << c.key;
  }
  // A key in the last place has no value to give.
  CMultiSzPairA odd('\0');
  // With three strings, "b" is at position 2, an even one, but no string follows it.
  const std::string oddList = List({"a", "1", "b"});
  odd.Assign(oddList.c_str());
  EXPECT_EQ(odd.Count(), 3);
  EXPECT_EQ(odd.GetValue("b"), nullptr);
}

TEST(MultiSzPairA, GetAtAndNextWalkTheKeys) {
  for (char separator : {'=', '\0'}) {
    CMultiSzPairA pairs(separator);
    const std::string list = separator ? List({"a=1", "b=2"}) : List({"a", "1", "b", "2"});
    pairs.Assign(list.c_str());
    // With a separator the walk returns whole entries, so "a=1" and not "a" is expected.
    const std::string first = separator ? "a=1" : "a";
    const std::string second = separator ? "b=2" : "b";
    struct Case {
      int32_t index;
      const char* expected;
    } cases[] = {{-1, first.c_str()}, {0, first.c_str()}, {1, second.c_str()}, {2, nullptr}, {3, nullptr}};
    // A negative index gives the first pair here, unlike in the plain list. The separator is
    // printed as a number because one of the two is NUL.
    for (const auto& c : cases) EXPECT_EQ(Text(pairs.GetAt(c.index)), Text(c.expected)) << int(separator) << c.index;
    EXPECT_EQ(Text(pairs.Next()), second) << int(separator);
    EXPECT_EQ(pairs.Next(), nullptr) << int(separator);
  }
}

TEST(MultiSzPairA, AssignReplacesOrEmpties) {
  CMultiSzPairA pairs;
  const std::string list = List({"a=1"});
  pairs.Assign(list.c_str());
  ASSERT_EQ(pairs.Count(), 2);
  // A list of exactly 3072 bytes with both NULs is accepted, and its single entry counts as two
  // although it has no separator.
  const std::string exact = List({std::string(CMultiSzA::kCapacity - 2, 'k')});
  pairs.Assign(exact.c_str());
  EXPECT_EQ(pairs.Count(), 2);
  EXPECT_TRUE(pairs.ContainsKey(std::string(CMultiSzA::kCapacity - 2, 'k').c_str()));
  // One character more must not keep the previous list; it leaves an empty one.
  const std::string tooBig = List({std::string(CMultiSzA::kCapacity - 1, 'k')});
  pairs.Assign(tooBig.c_str());
  EXPECT_EQ(pairs.Count(), 0);
  EXPECT_EQ(pairs.GetAt(0), nullptr);
  EXPECT_FALSE(pairs.ContainsKey("k"));
  // Filled again first, so that the null below has something to clear.
  pairs.Assign(list.c_str());
  pairs.Assign(nullptr);
  EXPECT_EQ(pairs.Count(), 0);
  EXPECT_FALSE(pairs.ContainsKey("a"));
}

}  // namespace
}  // namespace Kpps
