// The formatted texts of the trim-width controls: patterns from data are
// used only with the placeholders they are filled with, and every text
// stays within 127 characters.
#include "ui/paper/paper_texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace sheetui {
namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(PaperTexts, RangePatternsAreFilledOnlyWithExactlyTheirThreeTexts) {
  const std::u16string limits[] = {u"180.0", u"210.0", u"mm"};
  struct Case {
    std::u16string format;
    bool filled;
    std::u16string text;
  } cases[] = {
      {u"(%s to %s %s)", true, u"(180.0 to 210.0 mm)"},
      {u"%s%% - %s%% %s", true, u"180.0% - 210.0% mm"},
      {u"no range", false, u"no range"},                 // no placeholder: as it stands
      {u"(%s to %s)", false, u"(%s to %s)"},             // too few
      {u"%s %s %s %s", false, u"%s %s %s %s"},           // one more than given
      {u"(%d to %s %s %s)", false, u"(%d to %s %s %s)"},  // another conversion
      {u"(%s to %s %S)", false, u"(%s to %s %S)"},
      {u"(%s to %s %s)%", false, u"(%s to %s %s)%"},     // a lone "%" at the end
      {u"%ls %s %s", false, u"%ls %s %s"},
      {u"", false, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasStringPlaceholders(c.format, 3), c.filled) << Narrow(c.format);
    EXPECT_EQ(FormatString128(c.format, limits), c.text) << Narrow(c.format);
  }
}

TEST(PaperTexts, TextsAreCutTo127CharactersIntoTheirBuffer) {
  const std::u16string limits[] = {std::u16string(60, u'a'), std::u16string(60, u'b'), u"mm"};
  WCHAR buffer[kFormattedTextLimit + 1];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(FormatString128(buffer, u"(%s to %s %s)", limits), 127u);
  EXPECT_EQ(buffer[127], u'\0');
  EXPECT_EQ(std::u16string(buffer, 6), u"(aaaaa");
  // A pattern shown as it stands is cut the same way, never inside a
  // surrogate pair.
  std::u16string pattern(126, u'x');
  pattern += u"\U0001F600";
  EXPECT_EQ(FormatString128(pattern, limits), std::u16string(126, u'x'));
  EXPECT_EQ(FormatString128(buffer, pattern, limits), 126u);
  // An empty format gives an empty, terminated text.
  EXPECT_EQ(FormatString128(buffer, u"", limits), 0u);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST(PaperTexts, MessagePatternsTakeOnlyTheFirstTwoInserts) {
  struct Case {
    std::u16string pattern;
    std::u16string text;
  } cases[] = {
      {u"Trim %1 %2", u"Trim 12.5 mm"},
      {u"%2: %1!s!", u"mm: 12.5"},
      {u"%1%% of %2", u"12.5% of mm"},
      {u"Trim %1 %2 %3", u"Trim %1 %2 %3"},   // an insert beyond the two
      {u"Trim %12", u"Trim %12"},
      {u"Trim %1!d!", u"Trim %1!d!"},          // a format other than text
      {u"Trim %1!s", u"Trim %1!s"},            // an open format
      {u"Trim %1 %", u"Trim %1 %"},            // a lone "%" at the end
      {u"No inserts", u"No inserts"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatMessageText(c.pattern, u"12.5", u"mm"), c.text) << Narrow(c.pattern);
  }
  EXPECT_EQ(FormatMessageText(std::u16string(200, u'y') + u"%1", u"1", u"2"), std::u16string(127, u'y'));
  EXPECT_EQ(FormatMessageText(u"%1 %2", std::u16string(100, u'v'), std::u16string(100, u'u')).size(), 127u);
}

TEST(PaperTexts, LimitsInMillimetresAndInches) {
  struct Case {
    int32_t value;
    bool inches;
    std::u16string separator;
    std::u16string text;
  } cases[] = {
      {2100, false, u".", u"210.0"},   {1805, false, u",", u"180,5"},
      {-1805, false, u".", u"180.5"},  // the sign is not shown
      {827, true, u".", u"8.27"},      {827, true, u",", u"8,27"},
      {5, true, u".", u"0.05"},        {0, false, u"\u066B", u"0\u066B0"},
      {INT32_MIN, false, u".", u"214748364.8"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimLimitText(c.value, c.inches, c.separator), c.text) << c.value;

  struct Inch {
    int32_t tenths;
    int32_t hundredths;
  } inches[] = {{2100, 827}, {1800, 709}, {42, 17}, {-42, -17}, {1, 0}, {2, 1}, {0, 0}};
  for (const Inch& c : inches) EXPECT_EQ(TenthMmToHundredthInch(c.tenths), c.hundredths) << c.tenths;
}

}  // namespace
}  // namespace sheetui
