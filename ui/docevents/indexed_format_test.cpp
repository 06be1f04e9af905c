// The indexed wide formatter: positional and automatic conversions, the
// printing and silent letters, literal "%" forms, the capacity that skips a
// piece whole, and the piece limit after which the format is literal.
#include "ui/docevents/indexed_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sheetui::testing {
namespace {

struct FormatCase {
  const char16_t* format;
  std::vector<IndexedArgument> arguments;
  size_t capacity;
  std::u16string expected;
};

TEST(IndexedFormatTest, FormatsTheCases) {
  const std::vector<FormatCase> cases = {
      {u"%2s/%3s/%1d", {2024, u"12", u"24"}, 0, u"12/24/2024"},
      {u"%3s/%2s/%1d", {2024, u"12", u"24"}, 0, u"24/12/2024"},
      {u"%1d/%2s/%3s", {2024, u"12", u"24"}, 0, u"2024/12/24"},
      {u"%d%%", {50}, 0, u"50%"},
      // One conversion (C = 1) whose index is 2: it takes nothing and
      // prints itself.
      {u"%3s", {u"x"}, 0, u"%3s"},
      {u"%S-%s", {u"a", u"b"}, 0, u"-b"},
      {u"%D%d", {1, 2}, 0, u"2"},
      {u"%q", {}, 0, u"%q"},
      {u"100%", {}, 0, u"100%"},
      {u"%1", {}, 0, u"%1"},
      {u"%0d", {7}, 0, u"%0d"},
      {u"%d", {-2147483647 - 1}, 0, u"-2147483648"},
      {u"%2s/%3s/%1d", {2024, u"12", u"24"}, 11, u"12/24/2024"},
      // "2024" would reach 10 characters: left out.
      {u"%2s/%3s/%1d", {2024, u"12", u"24"}, 10, u"12/24/"},
      // A long piece is skipped, a later short one still written.
      {u"%s%s%s", {u"ab", u"cdefgh", u"i"}, 5, u"abi"},
      {u"", {}, 0, u""},
      {u"", {}, 1, u""},
      // Two pieces of index 0 each take an argument; the later wins.
      {u"%1s%1s|%2d", {u"a", u"b", 3}, 0, u"bb|3"},
      // A missing argument, a number for a text, a text for a number and a
      // null text print nothing.
      {u"<%s><%d>", {u"only"}, 0, u"<only><>"},
      {u"<%s><%d>", {1, u"x"}, 0, u"<><>"},
      {u"<%s>", {static_cast<const char16_t*>(nullptr)}, 0, u"<>"},
  };
  for (const FormatCase& c : cases) {
    const std::u16string format = c.format;
    SCOPED_TRACE(std::string(format.begin(), format.end()) + " capacity " + std::to_string(c.capacity));
    char16_t destination[64];
    std::fill(std::begin(destination), std::end(destination), u'#');
    const size_t length = FormatIndexedW(destination, c.capacity, c.format, c.arguments);
    EXPECT_EQ(std::u16string(destination), c.expected);
    EXPECT_EQ(length, c.expected.size());
  }
}

TEST(IndexedFormatTest, TheRestAfterNineteenPiecesIsLiteral) {
  std::u16string format;
  for (int i = 0; i < 25; ++i) format += u"%d";
  std::vector<IndexedArgument> arguments;
  for (int i = 0; i < 25; ++i) arguments.emplace_back(10 + i);

  std::vector<IndexedPiece> pieces;
  int conversions = 0;
  EXPECT_EQ(ParseIndexedFormat(format.c_str(), pieces, conversions), 20u);
  EXPECT_EQ(conversions, 19);
  EXPECT_EQ(pieces.back().kind, IndexedPieceKind::kLiteral);
  EXPECT_EQ(pieces.back().length, 12u);

  EXPECT_EQ(FormatIndexedText(format.c_str(), arguments),
            u"10111213141516171819202122232425262728"
            u"%d%d%d%d%d%d");
}

TEST(IndexedFormatTest, SplitsIntoPieces) {
  std::vector<IndexedPiece> pieces;
  int conversions = 0;
  ASSERT_EQ(ParseIndexedFormat(u"ab%%c%2S%q%d", pieces, conversions), 6u);
  EXPECT_EQ(conversions, 2);
  const std::vector<IndexedPieceKind> kinds = {IndexedPieceKind::kLiteral, IndexedPieceKind::kPercent,
                                               IndexedPieceKind::kLiteral, IndexedPieceKind::kString,
                                               IndexedPieceKind::kLiteral, IndexedPieceKind::kNumber};
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(pieces[i].kind, kinds[i]) << i;
  EXPECT_EQ(pieces[3].index, 1);
  EXPECT_FALSE(pieces[3].prints);
  EXPECT_EQ(pieces[4].length, 2u);  // "%q"
  EXPECT_EQ(pieces[5].index, 1);    // one conversion before it
  EXPECT_TRUE(pieces[5].prints);

  EXPECT_EQ(ParseIndexedFormat(nullptr, pieces, conversions), 0u);
  EXPECT_EQ(conversions, 0);
  EXPECT_EQ(FormatIndexedW(nullptr, 4, u"x", {}), 0u);
}

}  // namespace
}  // namespace sheetui::testing
