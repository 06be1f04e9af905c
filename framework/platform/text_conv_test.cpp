/*
 * Pins down the conversions and parsers, mostly with tables of inputs and expected results that
 * run through one loop per test. Where a function promises to leave its output alone on failure,
 * the output is filled with a marker value first and compared afterwards. Tests that depend on the
 * ANSI page or the user name set up a simulated system; the others name their code page
 * explicitly.
 */
#include "framework/platform/text_conv.h"

#include <gtest/gtest.h>

#include <vector>

#include "compat/testing/test_system.h"

namespace Kppf {
namespace {

TEST(TextConvTest, CodePageConversionsBothWays) {
  const struct {
    UINT cp;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {932, "\x93\xfa\x96\x7b\x8c\xea", u"日本語"},
      {936, "\xd6\xd0\xce\xc4", u"中文"},
      {949, "\xc7\xd1\xb1\xb9", u"한국"},
      {950, "\xa4\xa4\xa4\xe5", u"中文"},
      {1252, "na\xefve \x80", u"naïve €"},
      {65001, "\xf0\x9f\x98\x80 \xc3\xa9", u"😀 é"},
  };
  // Each row is checked in both directions, so the bytes and the text must be exact counterparts
  // in that page.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(MultiByteToWide(c.bytes, c.cp), c.text);
    EXPECT_EQ(WideToMultiByte(c.text, c.cp), c.bytes);
  }
  // One character outside the basic plane takes four bytes in UTF-8 and two units, a surrogate
  // pair, in UTF-16.
  EXPECT_EQ(Utf8ToWide("\xf0\x9f\x98\x80"), u"\xD83D\xDE00");
  EXPECT_EQ(WideToUtf8(u"\xD83D\xDE00"), "\xf0\x9f\x98\x80");
}

TEST(TextConvTest, ConversionsStopAtAnEmbeddedNul) {
  // The explicit length of 5 is needed to get the NUL and what follows into the string; a plain
  // literal would already end at "ab".
  EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(WideToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(MultiByteToWide(std::string("\x93\xfa\0\x96\x7b", 5), 932), u"日");
  EXPECT_EQ(WideToMultiByte(std::u16string(u"日\0本", 3), 932), "\x93\xfa");
}

TEST(TextConvTest, FailedConversionsGiveEmptyText) {
  // 12345 serves as a page number the system does not know.
  EXPECT_EQ(MultiByteToWide("abc", 12345), u"");
  EXPECT_EQ(WideToMultiByte(u"abc", 12345), "");
  // Empty input gives the same result as a failure, so callers cannot tell the two apart by the
  // returned text.
  EXPECT_EQ(Utf8ToWide(""), u"");
  EXPECT_EQ(WideToUtf8(u""), "");
}

TEST(TextConvTest, AnsiFunctionsUseTheSystemAnsiPage) {
  compat::testing::TestSystem sys;
  EXPECT_EQ(AnsiToWide("caf\xe9"), u"café");
  EXPECT_EQ(AnsiToUtf8("caf\xe9"), "caf\xc3\xa9");
  // Changing the page between calls shows that it is looked up for each conversion: 0xE9 was a
  // complete character before, while now two bytes form one.
  sys->setAnsiCodePage(932);
  EXPECT_EQ(AnsiToWide("\x93\xfa\x96\x7b"), u"日本");
  EXPECT_EQ(WideToAnsi(u"日本"), "\x93\xfa\x96\x7b");
  EXPECT_EQ(AnsiToUtf8("\x93\xfa"), "\xe6\x97\xa5");
}

TEST(TextConvTest, MultiByteToNewWide) {
  std::unique_ptr<WCHAR[]> out;
  // The count is 3 for two characters because the NUL is included.
  ASSERT_EQ(MultiByteToNewWide("\x93\xfa\x96\x7b", 932, &out), 3);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::u16string(out.get()), u"日本");
  EXPECT_EQ(out[2], u'\0');

  // A failed length query leaves the out buffer alone.
  out = std::make_unique<WCHAR[]>(1);
  // The address is compared, not the content, to prove that the caller's buffer was neither
  // replaced nor released.
  const WCHAR* sentinel = out.get();
  EXPECT_EQ(MultiByteToNewWide("abc", 12345, &out), 0);
  EXPECT_EQ(out.get(), sentinel);
  EXPECT_EQ(MultiByteToNewWide(nullptr, 65001, &out), 0);
  EXPECT_EQ(out.get(), sentinel);
  EXPECT_EQ(MultiByteToNewWide("abc", 65001, nullptr), 0);
}

TEST(TextConvTest, TruncateToByteLimit) {
  const std::u16string five = u"日本語文字";  // two bytes each in 932
  // The limits lie around character boundaries. Five characters take 10 bytes in page 932, so a
  // limit of 9 removes one whole character and leaves 8 bytes. In UTF-8 they take 15, and a limit
  // of 10 is met only after two removals, at 9. The last character of "a😀" takes 4 of its 5 bytes,
  // so a limit of 4 leaves just the "a".
  const struct {
    UINT cp;
    std::u16string text;
    uint32_t limit;
    bool removed;
    std::u16string result;
  } cases[] = {
      {932, five, 8, true, u"日本語文"},
      {932, five, 10, false, five},
      {932, five, 9, true, u"日本語文"},
      {932, five, 0, true, u""},
      {932, u"", 0, false, u""},
      {65001, five, 10, true, u"日本語"},  // three bytes each in UTF-8
      {1252, u"abcdef", 3, true, u"abc"},
      // A surrogate pair goes as a whole, never leaving half a character.
      {65001, u"a😀", 4, true, u"a"},
      {65001, u"a😀", 5, false, u"a😀"},
      // Text that cannot be measured is left alone.
      {12345, u"abc", 1, false, u"abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    SCOPED_TRACE(c.limit);
    std::u16string text = c.text;
    EXPECT_EQ(TruncateToByteLimit(text, c.cp, c.limit), c.removed);
    EXPECT_EQ(text, c.result);
  }
}

TEST(TextConvTest, TruncateToByteLimitInTheAnsiPage) {
  compat::testing::TestSystem sys;
  sys->setAnsiCodePage(932);
  std::u16string text = u"日本語文字";
  // Page 0 stands for the system's ANSI page, set to 932 above, so the five characters measure 10
  // bytes and one has to go.
  EXPECT_TRUE(TruncateToByteLimit(text, 0, 8));
  EXPECT_EQ(text, u"日本語文");
}

TEST(TextConvTest, StripAccelerators) {
  // Complete groups are removed before single marks are looked at. "Open(&O" is one character
  // short of a group, so its parenthesis survives, while "(&&)" disappears before its "&&" could
  // be read as an escaped mark.
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"Print(&P)", u"Print"},
      {u"&Open", u"Open"},
      {u"Save && Close", u"Save & Close"},
      {u"Open(&O", u"Open(O"},       // "(&" plus one character: only the "&" goes
      {u"(&A)(&B)x", u"x"},          // adjacent groups
      {u"a(&", u"a("},
      {u"A&&&B", u"A&B"},
      {u"(&&)", u""},                // a complete group, whatever its third character
      {u"Tab(&T)&Next", u"TabNext"},
      {u"none", u"none"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripAccelerators(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(TextConvTest, RemoveNewlinesAndUpperCase) {
  EXPECT_EQ(RemoveNewlines(u"a\r\nb\nc\n"), u"a\rbc");
  // "{" comes directly after "z" in ASCII and so tests the upper end of the range; the byte 0xE9
  // shows that non-ASCII letters are not converted.
  EXPECT_EQ(ToUpperAscii("abz-AZ{\xe9}"), "ABZ-AZ{\xe9}");
}

TEST(TextConvTest, IntToString) {
  EXPECT_EQ(IntToString(0), "0");
  EXPECT_EQ(IntToString(42), "42");
  // The smallest value is written as a subtraction because 2147483648 does not fit in an int, so
  // the minus sign would be applied to a wider type.
  EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToString(2147483647), "2147483647");
}

TEST(TextConvTest, ParseUnsignedDecimal) {
  // The limit is on the value and not on the number of digits: twelve characters with leading
  // zeros pass, while 4294967296, one above the largest value, fails.
  const struct {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {nullptr, true, 0},          {"", true, 0},
      {"0", true, 0},              {"4294967295", true, 4294967295u},
      {"000000000007", true, 7},   {"4294967296", false, 0},
      {"5000000000", false, 0},    {"42949672950", false, 0},
      {"12a", false, 0},           {"-1", false, 0},
      {"+1", false, 0},            {" 1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    // The marker differs from each expected value, so a write on a failing row would show.
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(ParseUnsignedDecimal(c.text, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : 0xDEADBEEF);
  }
}

TEST(TextConvTest, ParseSignedDecimal) {
  // "4294967295" passes the unsigned parser that handles text without a minus sign and is then
  // refused by the signed limit. "--1" fails because only the first character may be a sign.
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {nullptr, true, 0},
      {"", true, 0},
      {"-", true, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"-0002", true, -2},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"-99999999999", false, 0},
      {"+1", false, 0},
      {"--1", false, 0},
      {"-1x", false, 0},
      {"4294967295", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    int32_t v = 12345;
    EXPECT_EQ(ParseSignedDecimal(c.text, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : 12345);
  }
}

TEST(TextConvTest, ParseHex32) {
  // Eight digits are the most allowed, leading zeros included, and a "0x" prefix is refused
  // because "x" is not a digit.
  const struct {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"", true, 0},           {"ffffffff", true, 4294967295u}, {"FFFFFFFF", true, 4294967295u},
      {"1aB", true, 0x1AB},    {"00000001", true, 1},           {"000000001", false, 0},
      {"fffffffff", false, 0}, {"0x10", false, 0},              {"12g", false, 0},
      {nullptr, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    uint32_t v = 7;
    EXPECT_EQ(ParseHex32(c.text, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : 7u);
  }
}

TEST(TextConvTest, ParseIntAutoBase) {
  // Hexadecimal input saturates as well: "0xFFFFFFFF" gives 2147483647 and not -1. "010" is ten,
  // since a leading zero does not select octal.
  const struct {
    std::string text;
    int32_t value;
  } cases[] = {
      {"0x10", 16},
      {"0X1f", 31},
      {"010", 10},
      {"0xFFFFFFFF", 2147483647},
      {"0x80000000", 2147483647},
      {" 12abc", 12},
      {"\t-42", -42},
      {"+7", 7},
      {"abc", 0},
      {"", 0},
      {"0x", 0},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"-2147483648", -2147483647 - 1},
      {" 0x10", 0},  // the prefix counts only at the very start
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIntAutoBase(c.text), c.value) << c.text;
}

TEST(TextConvTest, LeadingUnsignedDecimal) {
  // Digits count only at the start, after blanks and tabs, so "BINARY(4096)" gives 0. The value
  // 4294967295 is still accepted and one more gives 0.
  const struct {
    const char* text;
    DWORD value;
  } cases[] = {
      {"4096", 4096},          {" \t 128 units", 128}, {"BINARY(4096)", 0}, {"", 0},
      {"-5", 0},               {"+5", 0},              {"4294967295", 0xFFFFFFFFu},
      {"4294967296", 0},       {"12x3", 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeadingUnsignedDecimal(std::string_view(c.text)), c.value) << c.text;
    const std::string narrow(c.text);
    // Copying byte by byte is enough to widen the text because the table holds only ASCII. It runs
    // the same rows through the UTF-16 overload.
    EXPECT_EQ(LeadingUnsignedDecimal(std::u16string(narrow.begin(), narrow.end())), c.value) << c.text;
  }
}

TEST(TextConvTest, Hex4) {
  EXPECT_EQ(WideToHex4(u"AB"), u"00410042");
  // The two halves of a surrogate pair are written as separate groups, d83d and de00.
  EXPECT_EQ(WideToHex4(u"日\xD83D\xDE00"), u"65e5d83dde00");
  EXPECT_EQ(WideToHex4(u""), u"");
  // A wrong length rejects the whole text, so "0041004" gives nothing despite its complete first
  // group. A bad digit only stops the decoding there, so "0041zz42" still gives "A".
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"00410042", u"AB"},
      {u"65E5d83dde00", u"日\xD83D\xDE00"},
      {u"004", u""},
      {u"0041004", u""},
      {u"0041zz42", u"A"},
      {u"00000041", u"A"},
      {u"zz410041", u""},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex4ToWide(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(TextConvTest, BytesToHex2) {
  const BYTE bytes[] = {0x00, 0x0A, 0xFF, 0x7F};
  EXPECT_EQ(BytesToHex2(bytes, 4), "000aff7f");
  EXPECT_EQ(BytesToHex2(bytes, 0), "");
  EXPECT_EQ(BytesToHex2(nullptr, 3), "");
}

TEST(TextConvTest, HexToBytes) {
  const struct {
    std::string hex;
    HRESULT hr;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"0a1", S_OK, {0x0A, 0x01}},
      {"FF00", S_OK, {0xFF, 0x00}},
      {"1z", S_OK, {0x01}},
      {"zz", E_FAIL, {}},
      {"00z1", E_FAIL, {}},
      {"", S_OK, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    BYTE buf[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    DWORD capacity = sizeof buf;
    EXPECT_EQ(HexToBytes(c.hex, buf, capacity), c.hr);
    // The capacity is rewritten only when the buffer is too small, which does not happen with 8
    // bytes for these rows.
    EXPECT_EQ(capacity, sizeof buf);
    if (c.hr == S_OK) {
      EXPECT_EQ(std::vector<BYTE>(buf, buf + c.bytes.size()), c.bytes);
      // The byte just after the result must keep its marker, which shows that nothing is written
      // beyond the decoded count.
      EXPECT_EQ(buf[c.bytes.size()], 0xEE);
    } else {
      // "00z1" has a valid first pair, yet the first byte is untouched, because all windows are
      // checked before anything is stored.
      EXPECT_EQ(buf[0], 0xEE);
    }
  }
}

TEST(TextConvTest, HexToBytesIntoTooSmallABuffer) {
  BYTE buf[2] = {0xEE, 0xEE};
  DWORD capacity = 1;
  EXPECT_EQ(HexToBytes("0102", buf, capacity), E_OUTOFMEMORY);
  EXPECT_EQ(capacity, 2u);
  EXPECT_EQ(buf[0], 0xEE);

  capacity = 0;
  EXPECT_EQ(HexToBytes("abc", nullptr, capacity), E_OUTOFMEMORY);
  EXPECT_EQ(capacity, 2u);
  // The previous call raised the capacity to 2, so the size check now passes and the null buffer
  // is what fails.
  EXPECT_EQ(HexToBytes("abc", nullptr, capacity), E_INVALIDARG);
  // With no bytes to copy, the function returns before it looks at the buffer.
  EXPECT_EQ(HexToBytes("", nullptr, capacity), S_OK);
}

TEST(TextConvTest, GetCurrentUserName) {
  compat::testing::TestSystem sys;
  sys->setUserName(u"Müller");
  // Starting from a non-empty value shows that a successful read replaces the old name and does
  // not append to it.
  std::u16string name = u"old";
  ASSERT_TRUE(GetCurrentUserName(name));
  EXPECT_EQ(name, u"Müller");
}

}  // namespace
}  // namespace Kppf
