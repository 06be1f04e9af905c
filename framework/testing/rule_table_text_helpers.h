// Reader of the rule tables that the image-quality writer tests keep as text
// (testdata/*.txt): a second transcription, independent of the C++ tables,
// from which the tests derive their expectations.
//
//   table NAME            starts a table; rows "| n | field | ... |" follow
//   variant NAME BASE     starts a copy of table BASE
//   values ROWS = ...     (in a variant) new values of rows, "8-24" for a range
//   masks ROW = ...       (in a variant) new masks of one row
//
// A row's fields are masks ("any" for every code) and then value columns.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Kppf::testing {

struct TextRule {
  std::vector<std::string> masks;
  std::vector<std::string> values;
};

using TextTables = std::map<std::string, std::vector<TextRule>>;

// The words of `text`, split at white space.
std::vector<std::string> SplitWords(const std::string& text);

// Rule numbers of "1 2 8-24": from 1.
std::vector<int> RuleNumbers(const std::string& text);

// Reads framework/jobheader/testdata/<file> (below KP_SOURCE_DIR); the first
// `maskCount` fields of a row are masks.
TextTables ReadTextTables(const std::string& file, size_t maskCount);

// The three numbers of a value column: "a/b/c" or one number for all three.
std::vector<unsigned> Triple(const std::string& text);

// A mask text as a number; "any" is the family's mask for every code.
unsigned MaskValue(const std::string& text, unsigned any);

}  // namespace Kppf::testing
