/*
 * One table of page lists, each with its limits and expected code, is run through CheckPageList;
 * several rows break two rules at once and so pin the order of the checks.
 */
#include "ui/specialpages/page_list_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace sheetui {
namespace {

struct Case {
  const char* text;
  bool charactersValid;
  int32_t minPage;
  int32_t maxPage;
  int32_t code;
};

// In "3- -5" the blank after a hyphen is dropped, leaving "3--5", which parses as 3 alone and then
// a range open at both ends: two open ends in one item. "3-, -5" has one in each of two items and
// passes.
TEST(CheckPageList, AnswersTheCodeOfTheFirstRuleTheTextBreaks) {
  const Case cases[] = {
      {"", false, 1, 999, kPagesAccepted},  // empty comes before every other rule
      {"3, 5-9, 12-", true, 1, 999, kPagesAccepted},
      {",,, 4", true, 1, 999, kPagesAccepted},
      {"4,,6", true, 1, 999, kPagesAccepted},
      {"9-3", true, 1, 999, kPagesReversedRange},
      {"3, 9-3", true, 1, 999, kPagesReversedRange},
      {"0", true, 1, 999, kPagesOutOfRange},
      {"0", true, 0, 999, kPagesAccepted},
      {"1000", true, 1, 999, kPagesOutOfRange},
      {"4, -", true, 1, 999, kPagesOpenEnds},  // a lone hyphen is open at both ends
      {"-", true, 1, 999, kPagesNoNumber},     // ... but a text needs a number first
      {"3-, -5", true, 1, 999, kPagesAccepted},
      {"3- -5", true, 1, 999, kPagesOpenEnds},
      {"-2 7-", true, 1, 999, kPagesOpenEnds},
      {"abc", false, 1, 999, kPagesBadCharacters},
      {"abc", true, 1, 999, kPagesNoNumber},
      {"3a", false, 1, 999, kPagesBadCharacters},
      {"99999999999", true, 1, 2147483646, kPagesOutOfRange},
      {"99999999999", true, 1, 2147483647, kPagesAccepted},
      {"2147483647", true, 1, 2147483647, kPagesAccepted},
      {"5-3, 9999", true, 1, 999, kPagesOutOfRange},  // the numbers are checked before the ranges
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the remaining rows run after a failure, so the message has to name the row.
    EXPECT_EQ(CheckPageList(c.text, c.charactersValid, c.minPage, c.maxPage), c.code)
        << "\"" << c.text << "\" " << c.charactersValid << " " << c.minPage << ".." << c.maxPage;
  }
}

}  // namespace
}  // namespace sheetui
