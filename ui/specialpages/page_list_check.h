// The check of a page list typed into the page edit of the Add Inserts and
// Add Exceptions dialogs ("InsertPages", "ExceptionPages"), before the
// text is written to its setting. The syntax is page_ranges.h's.
#pragma once

#include <cstdint>
#include <string>

namespace sheetui {

// What CheckPageList answers.
constexpr int32_t kPagesAccepted = 0;
constexpr int32_t kPagesBadCharacters = 1;  // the feature's character rules refuse the text
constexpr int32_t kPagesNoNumber = 2;       // no digit in the text
constexpr int32_t kPagesOutOfRange = 3;     // a number below `minPage` or above `maxPage`
constexpr int32_t kPagesReversedRange = 4;  // a range whose last page lies before its first
constexpr int32_t kPagesOpenEnds = 5;       // more than one open end in one comma item

// Checks the page list `text` (UTF-8), in this order: an empty text is
// accepted; `charactersValid` false (the feature's character check failed)
// gives kPagesBadCharacters; a text without a digit kPagesNoNumber; every
// maximal run of digits is read as a number (a run too large for 32 bits
// reads as INT32_MAX) and must lie within `minPage`..`maxPage`; then each
// comma item is parsed on its own (ParsePageRanges), and in item order a
// range whose last page is below its first gives kPagesReversedRange, a
// second open end within one item kPagesOpenEnds (a range open at both ends
// has two). Otherwise kPagesAccepted.
int32_t CheckPageList(const std::string& text, bool charactersValid, int32_t minPage, int32_t maxPage);

}  // namespace sheetui
