/*
 * Tests the formatter by comparing complete outputs with literal texts. Two helpers, one for each
 * entry point, format into a stack buffer and check that the returned count equals the text's
 * length. Most tests put their calls in a table, which is formatted while the array is being
 * initialised and compared afterwards in one loop. Tests whose results depend on the ANSI code
 * page therefore set up a test system before any formatting.
 */
#include "compat/wsprintf.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "compat/codepage.h"
#include "compat/testing/test_system.h"

namespace {

// wsprintfW into a buffer of the largest size it writes; the count it
// answers must be the text's length.
template <class... Args>
std::u16string Format(const char16_t* format, Args... args) {
  // The 16 extra units are a guard zone: index 1024 is the first one the formatter must leave
  // alone, and its "#" is checked below.
  WCHAR buffer[kWsprintfLimit + 16];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  const int count = wsprintfW(buffer, format, args...);
  // Built up to the first NUL, so a count that disagrees with the terminator's position fails the
  // next check.
  const std::u16string text(buffer);
  EXPECT_EQ(static_cast<size_t>(count), text.size()) << compat::Utf16ToUtf8(format);
  EXPECT_EQ(buffer[kWsprintfLimit], u'#') << compat::Utf16ToUtf8(format);  // nothing past the limit
  return text;
}

// The same through a caller's va_list.
std::u16string FormatList(const char16_t* format, ...) {
  // Exactly the limit, enough for 1023 units and the NUL; there is no guard zone here.
  WCHAR buffer[kWsprintfLimit];
  va_list args;
  va_start(args, format);
  const int count = wvsprintfW(buffer, format, args);
  va_end(args);
  EXPECT_EQ(static_cast<size_t>(count), std::u16string(buffer).size());
  return buffer;
}

// The formatted text is stored by value, since the buffer it came from is gone by the time of the
// comparison.
struct Case {
  std::u16string got;
  const char16_t* expected;
};

void Check(const Case* cases, size_t n) {
  // The index counts from 0 in table order and is what identifies a failing row.
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(WsprintfTest, Numbers) {
  // Typed as LONG and ULONG so that the "l" conversions get arguments of the 32-bit size they
  // read.
  const LONG minus = -7;
  const ULONG big = 0xFFFFFFFFu;
  // In "%#010x" the prefix counts towards the width: 255 has two digits and a two-unit prefix, so
  // six zeros go between them.
  const Case cases[] = {
      {Format(u"%d|%i|%u", 42, -42, 42u), u"42|-42|42"},
      {Format(u"%d", INT32_MIN), u"-2147483648"},
      {Format(u"%u", 0xFFFFFFFFu), u"4294967295"},
      {Format(u"%d", -1), u"-1"},
      {Format(u"%u", -1), u"4294967295"},  // the same 32 bits, unsigned
      {Format(u"%x|%X", 0xBEEFu, 0xBEEFu), u"beef|BEEF"},
      {Format(u"%ld|%lu|%lx|%lX", minus, big, big, 0xABCu), u"-7|4294967295|ffffffff|ABC"},
      {Format(u"%hd|%hu|%hx", 0x18000, 0x18000, 0x1FFFF), u"-32768|32768|ffff"},  // 16 bits of the int
      {Format(u"%I64d|%I64u|%I64X", -5000000000LL, 18446744073709551615ULL, 0x1234567890ULL),
       u"-5000000000|18446744073709551615|1234567890"},
      {Format(u"%d|%x", 0, 0u), u"0|0"},
      // Widths, zeros and the "-" flag.
      {Format(u"[%5d][%-5d][%05d][%-05d]", 42, 42, 42, 42), u"[   42][42   ][00042][42   ]"},
      {Format(u"[%05d][%5d][%2d]", -42, -42, -42), u"[-0042][  -42][-42]"},
      {Format(u"[%08x][%8X]", 0xABu, 0xABu), u"[000000ab][      AB]"},
      // "#": a prefix before non-zero hexadecimal, zeros after it.
      {Format(u"%#x|%#X|%#x|%#010x|%#-8x|", 255u, 255u, 0u, 255u, 255u), u"0xff|0XFF|0|0x000000ff|0xff    |"},
      {Format(u"%#d", 255), u"255"},  // "#" means nothing to a decimal
      // Precision: the least digits.
      {Format(u"[%.4d][%.4x][%8.4d][%.2d][%.0d]", 7, 0xAu, -7, 1234, 0), u"[0007][000a][   -0007][1234][0]"},
  };
  Check(cases, std::size(cases));
}

TEST(WsprintfTest, StringsAndCharacters) {
  compat::testing::TestSystem sys;  // ANSI code page 1252
  // "%6.2s" first cuts "abcdef" to "ab" and then pads with four spaces, which shows that precision
  // applies before width.
  const Case cases[] = {
      {Format(u"<%s>", u"wide"), u"<wide>"},
      {Format(u"<%S>", "narrow"), u"<narrow>"},
      {Format(u"<%hs|%ls|%ws|%lS|%hS>", "a", u"b", u"c", u"d", "e"), u"<a|b|c|d|e>"},
      {Format(u"<%S>", "caf\xE9"), u"<caf\u00E9>"},  // from the ANSI code page
      {Format(u"<%s|%S>", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
       u"<(null)|(null)>"},
      {Format(u"[%8s][%-8s][%.3s][%6.2s][%.0s]", u"abc", u"abc", u"abcdef", u"abcdef", u"x"),
       u"[     abc][abc     ][abc][    ab][]"},
      {Format(u"[%05s]", u"ab"), u"[   ab]"},  // zeros pad numbers only
      {Format(u"%.8S", "long narrow text"), u"long nar"},
      {Format(u"%c%c%c", u'O', u'\u00E9', u'\u3042'), u"O\u00E9\u3042"},
      {Format(u"%C%hc%lc%wc", 'n', '\xE9', u'\u3042', u'w'), u"n\u00E9\u3042w"},
      {Format(u"[%3c][%-3c]", u'x', u'y'), u"[  x][y  ]"},
      {Format(u"%s and %d", u"text", 5), u"text and 5"},
  };
  Check(cases, std::size(cases));
}

TEST(WsprintfTest, PercentAndUnknownConversions) {
  // The rows with unknown types pass a single argument; the final "%d" can print it only if
  // nothing before it took one. In "%*d" the star ends the conversion, so the "d" is plain text.
  const Case cases[] = {
      {Format(u"100%%"), u"100%"},
      {Format(u"%5%|%-%"), u"%|%"},
      {Format(u"%q%f%p|%d", 3), u"qfp|3"},  // no argument taken by an unknown type
      {Format(u"%*d|%d", 9), u"*d|9"},      // no "*" width
      {Format(u"end%"), u"end"},
      {Format(u"end%-08"), u"end"},
      {Format(u"no conversions"), u"no conversions"},
      {Format(u""), u""},
  };
  Check(cases, std::size(cases));
}

TEST(WsprintfTest, OutputStopsAt1023UnitsAndANul) {
  const std::u16string long2000(2000, u'a');
  EXPECT_EQ(Format(u"%s", long2000.c_str()), std::u16string(1023, u'a'));
  EXPECT_EQ(Format(u"%s!", std::u16string(1022, u'b').c_str()), std::u16string(1022, u'b') + u"!");
  // 1022 units and "!" make exactly 1023, so the "?" is dropped.
  EXPECT_EQ(Format(u"%s!?", std::u16string(1022, u'b').c_str()), std::u16string(1022, u'b') + u"!");
  // A width past the limit fills it and stops there.
  EXPECT_EQ(Format(u"%99999999999999999999d", 1), std::u16string(1023, u' '));
  // The width is held at 1024: "1" and 1023 spaces. That ends the loop before the "|", and the
  // final cut removes one more space.
  EXPECT_EQ(Format(u"%-2000d|", 1), u"1" + std::u16string(1022, u' '));
  // Plain text takes a different path from conversions, so its cut is tested separately.
  const std::u16string format(1500, u'f');
  EXPECT_EQ(Format(format.c_str()), std::u16string(1023, u'f'));
}

TEST(WsprintfTest, VaListAndNullArguments) {
  EXPECT_EQ(FormatList(u"%s=%d, %S=%x", u"one", 1, "two", 0x2Au), u"one=1, two=2a");
  EXPECT_EQ(wsprintfW(nullptr, u"%d", 1), 0);
  // Four units are enough, because a null format writes only the NUL.
  WCHAR buffer[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(wsprintfW(buffer, nullptr), 0);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST(WsprintfTest, NarrowTextFollowsTheAnsiCodePage) {
  compat::testing::TestSystem sys;
  // Must precede the formatting, which uses the code page set at that moment.
  sys->setAnsiCodePage(932);
  // The first four bytes are two double-byte characters and give two units. The second one's trail
  // byte, 0x41, would be "A" if read alone. 0xB1 is a single-byte half-width katakana.
  EXPECT_EQ(Format(u"%S|%C", "\x82\xA0\x83\x41", '\xB1'), u"\u3042\u30A2|\uFF71");
}

}  // namespace
