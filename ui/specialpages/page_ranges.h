// Page lists: the text in which inserts and exceptions name their pages
// (the settings "InsertPages" and "ExceptionPages", typed by the user), and
// its parser.
//
// A page list is a sequence of items separated by commas; inside an item
// blanks separate page entries; an entry is a number ("3"), a range of two
// numbers joined by a hyphen ("5-7"), an open start ("-4": every page up
// to 4) or an open end ("9-": page 9 and after). Blanks next to a hyphen
// belong to the range: "5 - 9", "5- 9" and "5 -9" are all 5 to 9.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sheetui {

// One range of pages, both ends included.
struct PageRange {
  // The ends of an open range.
  static constexpr int32_t kOpenStart = INT32_MIN;
  static constexpr int32_t kOpenEnd = INT32_MAX;

  int32_t first = 0;
  int32_t last = 0;

  bool operator==(const PageRange&) const = default;
};

// Appends the ranges of the page list `text` to `ranges`, in text order.
// A number alone gives (n, n); a number too large for 32 bits reads as
// INT32_MAX; a lone hyphen gives a range open at both ends. Within an
// entry the scan goes on after the range just read, so "1-2-3" gives (1, 2)
// and then (open start, 3). Characters other than digits, hyphens, blanks
// and commas are dropped before the scan ("3a-5" reads as "3-5"): the page
// edit refuses such texts before they are stored, and the scan of any text
// ends. There is no failure: a text without numbers or hyphens gives
// nothing.
void ParsePageRanges(const std::string& text, std::vector<PageRange>& ranges);

}  // namespace sheetui
