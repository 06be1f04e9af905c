/*
 * Checks FormatMessageW from the outside: the text it builds, its counts and its error codes.
 * FormatArray runs a pattern with an argument array into an allocated buffer and frees it, while
 * FormatVa passes C variadic arguments and a buffer of the caller. The error checks read
 * GetLastError right after the failing call, since the last error is state shared by calls.
 */
#include "compat/format_message.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/memory.h"

namespace {

// Formats `pattern` with string inserts from an argument array into an
// allocated buffer; "<failed>" when the call fails.
std::u16string FormatArray(const char16_t* pattern, std::initializer_list<DWORD_PTR> args, DWORD extra = 0) {
  std::vector<DWORD_PTR> list(args);
  LPWSTR out = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY | extra, pattern, 0,
      0, reinterpret_cast<LPWSTR>(&out), 0, list.empty() ? nullptr : reinterpret_cast<va_list*>(list.data()));
  // out is null before the call, so a null here means that no block was stored; an empty result
  // still yields a block with just the NUL.
  if (!out) return u"<failed>";
  std::u16string text(out, n);
  EXPECT_EQ(text, std::u16string(out));  // the count matches the NUL
  EXPECT_EQ(LocalFree(out), nullptr);
  return text;
}

DWORD_PTR S(const char16_t* text) { return reinterpret_cast<DWORD_PTR>(text); }

TEST(FormatMessageTest, InsertsAndEscapes) {
  EXPECT_EQ(FormatArray(u"%1 (%2 x %3 mm)", {S(u"A4"), S(u"210"), S(u"297")}), u"A4 (210 x 297 mm)");
  EXPECT_EQ(FormatArray(u"%2-%1-%2", {S(u"a"), S(u"b")}), u"b-a-b");
  // The value 0xFFFFFFFF reads as -1 with d, while 255 shows the letter case of x and X.
  EXPECT_EQ(FormatArray(u"%1!s!/%2!d!/%3!x!/%4!X!/%5!u!", {S(u"s"), DWORD_PTR(0xFFFFFFFFu), 255, 255, 7}),
            u"s/-1/ff/FF/7");
  // %10 reads the tenth value and is not %1 followed by 0; the eight zeros between the two texts
  // are not used.
  EXPECT_EQ(FormatArray(u"%10|%1", {S(u"1"), 0, 0, 0, 0, 0, 0, 0, 0, S(u"ten")}), u"ten|1");
  EXPECT_EQ(FormatArray(u"100%% %t|%r|%n|%.%!% x", {}), u"100% \t|\r|\r\n|.! x");
  EXPECT_EQ(FormatArray(u"kept %0 dropped", {}), u"kept ");
  EXPECT_EQ(FormatArray(u"line1\nline2", {}), u"line1\nline2");
  EXPECT_EQ(FormatArray(u"%1 %2!d!", {}, FORMAT_MESSAGE_IGNORE_INSERTS), u"%1 %2!d!");
}

TEST(FormatMessageTest, StringInsertsFromAnArray) {
  std::vector<std::u16string> texts;
  // Text i holds the last digit of i, so <9> stands for %99 and <0> for %10.
  for (int i = 1; i <= 99; ++i) texts.push_back(u"<" + std::u16string(1, char16_t(u'0' + i % 10)) + u">");
  std::vector<DWORD_PTR> all;
  // The pointers stay good because texts gets no more elements after this point.
  for (const std::u16string& t : texts) all.push_back(S(t.c_str()));
  struct Case {
    const char16_t* pattern;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"%99|%1|%09", u"<9>|<1>|"},  // "%0" ends the text, digits after it too
      {u"%100", u"<0>0"},             // two digits at most
      {u"%1%2%3", u"<1><2><3>"},
      {u"50%% of %1", u"50% of <1>"},
      {u"%1%%%2", u"<1>%<2>"},
      {u"a%nb%0c", u"a\r\nb"},
      {u"end%", u"end%"},
      {u"%q%-", u"q-"},
  };
  for (const Case& c : cases) {
    LPWSTR out = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                       FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                   c.pattern, 0, 0, reinterpret_cast<LPWSTR>(&out), 0,
                                   reinterpret_cast<va_list*>(all.data()));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::u16string(out, n), std::u16string(c.expected));
    LocalFree(out);
  }
  // The text of an insert is copied, never formatted again; 16-bit units
  // outside the BMP pass whole.
  EXPECT_EQ(FormatArray(u"[%1]", {S(u"%2 %% %n %0")}), u"[%2 %% %n %0]");
  EXPECT_EQ(FormatArray(u"%1\uFF5E%2", {S(u"\U0001F5A8"), S(u"\u7D19")}), u"\U0001F5A8\uFF5E\u7D19");
}

TEST(FormatMessageTest, Failures) {
  EXPECT_EQ(FormatArray(u"%1", {}), u"<failed>");  // an insert without arguments
  EXPECT_EQ(FormatArray(u"%1!q!", {S(u"a")}), u"<failed>");
  EXPECT_EQ(FormatArray(u"%1!s", {S(u"a")}), u"<failed>");

  WCHAR buffer[4] = {};
  SetLastError(0);
  // Four characters and the NUL need five units, one more than the buffer has; "abc" below fills
  // it to the last unit.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"abcd", 0, 0, buffer, 4, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"abc", 0, 0, buffer, 4, nullptr), 3u);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, 4, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A va_list argument list is read in order, one pointer-sized value each.
DWORD FormatVa(LPWSTR buffer, DWORD size, const char16_t* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING, pattern, 0, 0, buffer, size, &args);
  va_end(args);
  return n;
}

TEST(FormatMessageTest, VaListArguments) {
  WCHAR buffer[64] = {};
  // Asking for %2 first makes the formatter read both texts at once; %1 then comes from the values
  // it kept. The count 10 is 3 + 1 + 3 + 1 + 2.
  ASSERT_EQ(FormatVa(buffer, 64, u"%2 %1 %3!u!", u"one", u"two", DWORD_PTR(42)), 10u);
  EXPECT_EQ(std::u16string(buffer), u"two one 42");
}

}  // namespace
