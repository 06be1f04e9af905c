/*
 * ParsePageRanges is tested by comparing whole range lists with PageRange's own equality, so order
 * and number of ranges count as well as their ends. Further tests cover appending to a filled list
 * and very long texts.
 */
#include "ui/specialpages/page_ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sheetui {
namespace {

constexpr int32_t kOpen0 = PageRange::kOpenStart;
constexpr int32_t kOpen1 = PageRange::kOpenEnd;

std::vector<PageRange> Parse(const std::string& text) {
  std::vector<PageRange> ranges;
  ParsePageRanges(text, ranges);
  return ranges;
}

// In "5--6" the 5 stands alone because two hyphens follow it; the first hyphen, followed by
// another, is open at both ends, and the second takes the 6. "1\t2" gives 12 because the tab is
// dropped before the scan and the digits meet. "2147483648-3" shows that a reversed range is
// returned, not refused.
TEST(PageRangesTest, ParsesPageLists) {
  struct Case {
    std::string text;
    std::vector<PageRange> ranges;
  } cases[] = {
      {"3, 5-7", {{3, 3}, {5, 7}}},
      {"3 - 5", {{3, 5}}},
      {"5 - 9", {{5, 9}}},
      {"5- 9", {{5, 9}}},
      {"5 -9", {{5, 9}}},
      {"5  -   9", {{5, 9}}},
      {"-4", {{kOpen0, 4}}},
      {"9-", {{9, kOpen1}}},
      {"9 -", {{9, kOpen1}}},
      {"2 4", {{2, 2}, {4, 4}}},
      {",,, 4", {{4, 4}}},
      {"4,,6", {{4, 4}, {6, 6}}},
      {"4 ,  6 ,", {{4, 4}, {6, 6}}},
      {"-", {{kOpen0, kOpen1}}},
      {" - ", {{kOpen0, kOpen1}}},
      {"99999999999", {{INT32_MAX, INT32_MAX}}},
      {"2147483647", {{INT32_MAX, INT32_MAX}}},
      {"2147483648-3", {{INT32_MAX, 3}}},
      {"1-99999999999999999999999", {{1, INT32_MAX}}},
      {"007-010", {{7, 10}}},
      {"0", {{0, 0}}},
      // Within an entry the scan goes on after the range just read.
      {"1-2-3", {{1, 2}, {kOpen0, 3}}},
      {"1-2-3-4", {{1, 2}, {kOpen0, 3}, {kOpen0, 4}}},
      {"5--6", {{5, 5}, {kOpen0, kOpen1}, {kOpen0, 6}}},
      {"1 2-3 -4, 7-", {{1, 1}, {2, 3}, {kOpen0, 4}, {7, kOpen1}}},
      {"", {}},
      {" ", {}},
      {",, ,", {}},
      // Other characters are dropped before the scan.
      {"3a-5", {{3, 5}}},
      {"x", {}},
      {"1\t2", {{12, 12}}},
      {"p.4", {{4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    EXPECT_EQ(Parse(c.text), c.ranges);
  }
}

// The ranges are appended to what the caller's list holds.
TEST(PageRangesTest, AppendsToTheGivenList) {
  std::vector<PageRange> ranges{{1, 1}};
  ParsePageRanges("2-3", ranges);
  EXPECT_EQ(ranges, (std::vector<PageRange>{{1, 1}, {2, 3}}));
}

// Any text ends, and yields at most one range per character.
TEST(PageRangesTest, LongTextsEnd) {
  std::string hyphens(10000, '-');
  // Each hyphen here is followed by another or by the end, so each gives one range open at both
  // ends and moves the scan by one character.
  EXPECT_EQ(Parse(hyphens).size(), 10000u);
  std::string mixed;
  for (int i = 0; i < 2000; ++i) mixed += "1-2-,- -x ";
  const std::vector<PageRange> ranges = Parse(mixed);
  EXPECT_LE(ranges.size(), mixed.size());
  EXPECT_FALSE(ranges.empty());
}

}  // namespace
}  // namespace sheetui
