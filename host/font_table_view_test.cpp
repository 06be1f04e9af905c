/*
 * Checks how a stored substitution table is decoded and how the PostScript core's table is
 * printed. The decoding test takes a table read from test data, cuts it at chosen byte offsets,
 * adds small hand-built tables, and compares both the pairs and the completeness flag. The
 * printing test compares the whole output text, so a change of wording or spacing there has to be
 * made here too.
 */
#include "host/font_table_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"

namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

std::vector<BYTE> Utf16(const std::u16string& text) {
  std::vector<BYTE> bytes;
  for (const char16_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  return bytes;
}

// The table's bytes as iconv wrote them (ui/entry/testdata).
std::vector<BYTE> TwoEntries() {
  std::ifstream in(compat::testing::SourceDir() / "ui/entry/testdata/font_sub_table_two_entries.bin",
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontTableViewTest, DecodesWholePairsAndNothingPastTheData) {
  const std::vector<BYTE> two = TwoEntries();
  // The cuts below count on these 54 bytes: "Arial" and "Helvetica" with their terminators take 12
  // + 20, the two-character name 6, "Mincho" 14 and the closing empty name 2. A cut at 50 thus
  // loses only the terminator of "Mincho", and one at 38 ends right after the second TrueType
  // name.
  ASSERT_EQ(two.size(), 54u);
  const Pairs both = {{u"Arial", u"Helvetica"}, {u"\u660E\u671D", u"Mincho"}};
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    Pairs pairs;
    bool complete;
  };
  const Case cases[] = {
      {"the two-entry table", two, both, true},
      {"without its closing name", {two.begin(), two.end() - 2}, both, false},
      {"an odd last byte", {two.begin(), two.end() - 1}, both, false},
      {"the second file name cut short", {two.begin(), two.begin() + 50}, {both[0]}, false},
      {"the second name without the file name", {two.begin(), two.begin() + 38}, {both[0]}, false},
      {"empty", {}, {}, false},
      {"only the closing name", {0, 0}, {}, true},
      {"a pair with an empty file name", Utf16(std::u16string(u"Arial\0\0\0", 8)), {{u"Arial", u""}}, true},
      {"a name without its terminator", Utf16(u"Arial"), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at the opposite of the expected value, so a decoder that leaves the flag unset fails
    // the case.
    bool complete = !c.complete;
    // An exact copy: a read past it is a sanitizer's failure.
    const std::vector<BYTE> exact(c.bytes);
    EXPECT_EQ(kphost::DecodeFontSubTable(exact, complete), c.pairs);
    EXPECT_EQ(complete, c.complete);
  }
}

TEST(FontTableViewTest, TheCoreTableIsPrintedInKeyOrder) {
  std::ostringstream out;
  kphost::PrintCoreFontSubTable({{u"Times New Roman", u"Times-Roman"}, {u"Arial", u"Helvetica"}}, out);
  EXPECT_EQ(out.str(),
            "font substitution table (the PostScript core driver's): 2 entries\n"
            "  \"Arial\" -> \"Helvetica\"\n"
            "  \"Times New Roman\" -> \"Times-Roman\"\n");
  // A count of one takes the singular "entry".
  std::ostringstream one;
  kphost::PrintCoreFontSubTable({{u"Arial", u"Helvetica"}}, one);
  EXPECT_EQ(one.str(), "font substitution table (the PostScript core driver's): 1 entry\n  \"Arial\" -> \"Helvetica\"\n");
}

}  // namespace
