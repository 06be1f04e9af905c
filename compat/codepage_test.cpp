/*
 * Checks the code page conversions, the ordinal comparison and the lead-byte queries by calling
 * them with fixed input and comparing results and last errors. ToWide and ToBytes ask for the
 * length first and then convert into a buffer of exactly that size, so the tests built on them
 * also check that both calls agree. One table of texts and their bytes serves the both-ways,
 * NUL-terminated and concurrent tests. Tests that depend on the ANSI page hold a TestSystem and
 * set the page on it. Where an error code is checked, the last error is cleared first, so a
 * leftover code cannot pass.
 */
#include "compat/codepage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "compat/testing/test_system.h"

namespace {

// Both directions through the length query and then a buffer of exactly
// that size; empty with `ok` false on failure.
std::u16string ToWide(UINT cp, const std::string& bytes, DWORD flags = 0, bool* ok = nullptr) {
  // The size is passed explicitly, so embedded NULs are converted and no terminator is counted.
  // Empty input means a count of 0, which the call rejects, so `ok` is false for it too.
  const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (ok) *ok = n > 0;
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that return
  // void.
  EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
  return out;
}

// Passes null for the default character and the used flag, because UTF-8 rejects either one; this
// lets one helper serve all pages. Characters a page lacks therefore come out as "?".
std::string ToBytes(UINT cp, const std::u16string& text, DWORD flags = 0, bool* ok = nullptr) {
  const int n =
      WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (ok) *ok = n > 0;
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  EXPECT_EQ(
      WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr),
      n);
  return out;
}

struct EncodingCase {
  UINT cp;
  std::u16string text;
  std::string bytes;
};

// Rows must be non-empty and hold no NUL, since one test reads them with length -1. The 932 row
// mixes widths: three kanji take six bytes, the half-width kana one (B1), the full-width tilde two
// (81 60) and the backslash one, so 6 units match 10 bytes. In the first UTF-8 row the characters
// take 2, 3 and 4 bytes, and the last is a surrogate pair: 4 units, 9 bytes.
const EncodingCase kEncodings[] = {
    {932, u"日本語ｱ～\\", "\x93\xfa\x96\x7b\x8c\xea\xb1\x81\x60\x5c"},
    {936, u"中文", "\xd6\xd0\xce\xc4"},
    {949, u"한국어", "\xc7\xd1\xb1\xb9\xbe\xee"},
    {950, u"中文", "\xa4\xa4\xa4\xe5"},
    {1251, u"Привет", "\xcf\xf0\xe8\xe2\xe5\xf2"},
    {1252, u"café €", "caf\xe9 \x80"},
    {65001, u"é€😀", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
    {65001, u"\U00010000\U0010FFFF", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
};

TEST(CodePageTest, ConvertsKnownTextBothWays) {
  for (const auto& c : kEncodings) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(ToWide(c.cp, c.bytes), c.text);
    EXPECT_EQ(ToBytes(c.cp, c.text), c.bytes);
  }
}

TEST(CodePageTest, MinusOneLengthIncludesTheNul) {
  for (const auto& c : kEncodings) {
    SCOPED_TRACE(c.cp);
    const int wn = MultiByteToWideChar(c.cp, 0, c.bytes.c_str(), -1, nullptr, 0);
    // ASSERT, because the buffer below takes its size from this result.
    ASSERT_EQ(wn, static_cast<int>(c.text.size() + 1));
    // Filled with 'x' so that a terminator that was counted but not written shows up; a buffer of
    // NULs would hide it.
    std::u16string wide(static_cast<size_t>(wn), u'x');
    ASSERT_EQ(MultiByteToWideChar(c.cp, 0, c.bytes.c_str(), -1, wide.data(), wn), wn);
    EXPECT_EQ(wide, c.text + u'\0');

    const int bn = WideCharToMultiByte(c.cp, 0, c.text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(bn, static_cast<int>(c.bytes.size() + 1));
    std::string bytes(static_cast<size_t>(bn), 'x');
    ASSERT_EQ(WideCharToMultiByte(c.cp, 0, c.text.c_str(), -1, bytes.data(), bn, nullptr, nullptr), bn);
    EXPECT_EQ(bytes, c.bytes + '\0');
  }
}

TEST(CodePageTest, ExplicitLengthConvertsEmbeddedNulsAndAddsNone) {
  // The count is needed: built from the literal alone, the string would end at the first NUL and
  // hold only "a".
  const std::string bytes("a\0b", 3);
  EXPECT_EQ(ToWide(932, bytes), std::u16string(u"a\0b", 3));
  EXPECT_EQ(ToWide(65001, bytes), std::u16string(u"a\0b", 3));
  EXPECT_EQ(ToBytes(1252, std::u16string(u"a\0b", 3)), bytes);
}

TEST(CodePageTest, BufferProtocolErrors) {
  WCHAR w[8];
  char b[8];
  struct Case {
    const char* what;
    int result;
    DWORD error;
  };
  // Reads the last error straight after the call, before anything else can change it. The row
  // keeps both values, so the checks can wait until the whole table is built.
  const auto mb = [&](UINT cp, DWORD flags, const char* s, int n, WCHAR* out, int cap) {
    SetLastError(0);
    const int r = MultiByteToWideChar(cp, flags, s, n, out, cap);
    return Case{s ? s : "(null)", r, GetLastError()};
  };
  const auto wc = [&](UINT cp, DWORD flags, const WCHAR* s, int n, char* out, int cap, const char* def,
                      BOOL* used) {
    SetLastError(0);
    const int r = WideCharToMultiByte(cp, flags, s, n, out, cap, def, used);
    return Case{"", r, GetLastError()};
  };
  // Exists only to give one UTF-8 row a non-null pointer, which must be refused.
  BOOL used = FALSE;
  // An expected error of 0 marks a call that must succeed. The capacity rows are one short: "abc"
  // with its NUL needs 4 units and gets 3, and two kanji need 4 bytes and get 3. The length query
  // row passes a real buffer with size 0, so the size alone selects the query.
  const std::pair<Case, DWORD> cases[] = {
      {mb(65001, 0, "abc", -1, w, 3), ERROR_INSUFFICIENT_BUFFER},  // NUL does not fit
      {mb(932, 0, "\x93\xfa", 2, w, 0), 0},                         // length query: no error
      {mb(65001, 0, nullptr, -1, w, 8), ERROR_INVALID_PARAMETER},
      {mb(65001, 0, "abc", 0, w, 8), ERROR_INVALID_PARAMETER},
      {mb(65001, 0, "abc", -2, w, 8), ERROR_INVALID_PARAMETER},
      {mb(65001, 0, "abc", 3, w, -1), ERROR_INVALID_PARAMETER},
      {mb(65001, 0, "abc", 3, nullptr, 8), ERROR_INVALID_PARAMETER},
      {mb(12345, 0, "abc", 3, w, 8), ERROR_INVALID_PARAMETER},
      {mb(65001, MB_PRECOMPOSED, "abc", 3, w, 8), ERROR_INVALID_FLAGS},
      {mb(1252, MB_COMPOSITE, "abc", 3, w, 8), ERROR_INVALID_FLAGS},
      {mb(1252, 0x100, "abc", 3, w, 8), ERROR_INVALID_FLAGS},
      {wc(932, 0, u"日本", 2, b, 3, nullptr, nullptr), ERROR_INSUFFICIENT_BUFFER},
      {wc(65001, 0, u"abc", 0, b, 8, nullptr, nullptr), ERROR_INVALID_PARAMETER},
      {wc(65001, 0, nullptr, -1, b, 8, nullptr, nullptr), ERROR_INVALID_PARAMETER},
      {wc(65001, 0, u"abc", 3, nullptr, 8, nullptr, nullptr), ERROR_INVALID_PARAMETER},
      {wc(65001, 0, u"abc", 3, b, -1, nullptr, nullptr), ERROR_INVALID_PARAMETER},
      {wc(65001, 0, u"abc", 3, b, 8, "?", nullptr), ERROR_INVALID_PARAMETER},
      {wc(65001, 0, u"abc", 3, b, 8, nullptr, &used), ERROR_INVALID_PARAMETER},
      {wc(1252, WC_ERR_INVALID_CHARS, u"abc", 3, b, 8, nullptr, nullptr), ERROR_INVALID_FLAGS},
      {wc(65001, WC_NO_BEST_FIT_CHARS, u"abc", 3, b, 8, nullptr, nullptr), ERROR_INVALID_FLAGS},
      {wc(54321, 0, u"abc", 3, b, 8, nullptr, nullptr), ERROR_INVALID_PARAMETER},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto& [got, error] = cases[i];
    // A successful call must also leave the last error at the 0 set before it.
    if (error == 0) {
      EXPECT_GT(got.result, 0);
    } else {
      EXPECT_EQ(got.result, 0);
    }
    EXPECT_EQ(got.error, error);
  }
}

TEST(CodePageTest, InvalidUtf8BecomesReplacementPerMaximalSubpart) {
  // A subpart is the longest run that could still begin a valid sequence. E2 82 is such a run, so
  // with "z" after it both bytes give one U+FFFD and the "z" is kept. A0 may not follow ED, nor 90
  // follow F4, so there the lead stands alone and each later byte gets its own replacement.
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"\x80", u"\uFFFD"},
      {"a\xc3", u"a\uFFFD"},
      {"\xe2\x82z", u"\uFFFDz"},                        // truncated three-byte sequence: one U+FFFD
      {"\xc0\xaf", u"\uFFFD\uFFFD"},                   // overlong
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},         // encoded surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xf0\x9f\x98", u"\uFFFD"},
      {"\xff\xfe", u"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(ToWide(65001, c.bytes), c.text);
    bool ok = true;
    SetLastError(0);
    // Strict mode fails the whole conversion, even for "a\xc3", whose first byte is valid.
    EXPECT_EQ(ToWide(65001, c.bytes, MB_ERR_INVALID_CHARS, &ok), u"");
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }
}

TEST(CodePageTest, UnpairedSurrogatesInUtf8) {
  // EF BF BD is U+FFFD in UTF-8. A high surrogate at the end and a low one at the start are both
  // replaced, and the neighbouring letter survives.
  EXPECT_EQ(ToBytes(65001, u"a\xD83D"), "a\xef\xbf\xbd");
  EXPECT_EQ(ToBytes(65001, u"\xDE00z"), "\xef\xbf\xbdz");
  bool ok = true;
  SetLastError(0);
  ToBytes(65001, u"a\xD83D", WC_ERR_INVALID_CHARS, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // A proper pair must still pass in strict mode: D83D DE00 becomes the four bytes F0 9F 98 80.
  EXPECT_EQ(ToBytes(65001, u"😀", WC_ERR_INVALID_CHARS), "\xf0\x9f\x98\x80");
}

TEST(CodePageTest, InvalidMultiByteInputUsesThePageDefault) {
  // A lone lead byte, and a lead byte followed by a byte that cannot trail.
  EXPECT_EQ(ToWide(932, "a\x82"), u"a\u30FB");
  // A space cannot be a trail byte, so only the lead byte is replaced. The space is read again as
  // itself, which gives three units and not two.
  EXPECT_EQ(ToWide(932, "\x82 b"), u"\u30FB b");
  EXPECT_EQ(ToWide(936, "\xd6"), u"?");
  bool ok = true;
  SetLastError(0);
  ToWide(932, "a\x82", MB_ERR_INVALID_CHARS, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(ToWide(932, "\x93\xfa", MB_ERR_INVALID_CHARS), u"日");
}

TEST(CodePageTest, AnUndefinedFinalPairIsNotDropped) {
  // The 949 converter swallows an undefined final pair before calling it
  // illegal; it must still come out as the page default, and fail when strict.
  EXPECT_EQ(ToWide(949, "\xa2\xe8"), u"?");
  // Two undefined bytes give a single "?", and the text before them is kept.
  EXPECT_EQ(ToWide(949, "a\xa2\xe8"), u"a?");
  bool ok = true;
  SetLastError(0);
  ToWide(949, "\xa2\xe8", MB_ERR_INVALID_CHARS, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePageTest, UndefinedAnsiBytesRoundTripAsC1Controls) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  for (UINT cp : {1250u, 1252u}) {
    SCOPED_TRACE(cp);
    bool ok = false;
    // The strict flag shows that undefined bytes count as valid here: 0x81 in 1252 becomes U+0081
    // and must not raise an error.
    const std::u16string wide = ToWide(cp, all, MB_ERR_INVALID_CHARS, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ToBytes(cp, wide), all);
  }
  EXPECT_EQ(ToWide(1252, "\x81\x8d"), u"\u0081\u008d");
}

TEST(CodePageTest, UnmappableCharactersUseTheDefaultCharacter) {
  BOOL used = FALSE;
  char out[16] = {};
  int n = WideCharToMultiByte(1252, 0, u"a日b", 3, out, sizeof out, nullptr, &used);
  // With an explicit count no NUL is written, so the result is cut to `n` bytes.
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "a?b");
  EXPECT_TRUE(used);

  n = WideCharToMultiByte(1252, 0, u"a日b", 3, out, sizeof out, "*", &used);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "a*b");
  EXPECT_TRUE(used);

  // A two-byte default in a double-byte page; only its first character is used.
  n = WideCharToMultiByte(932, 0, u"a한", 2, out, sizeof out, "\x81\x45z", &used);
  // 81 45 is one two-byte character in 932, so both bytes are written and the "z" after it is not:
  // three bytes with the leading "a".
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "a\x81\x45");
  EXPECT_TRUE(used);

  n = WideCharToMultiByte(932, 0, u"日本", 2, out, sizeof out, nullptr, &used);
  EXPECT_EQ(n, 4);
  // `used` is still TRUE from the call before, so this proves that a conversion without
  // substitutes writes FALSE.
  EXPECT_FALSE(used);

  // A non-BMP character outside the page: one default per UTF-16 unit.
  EXPECT_EQ(ToBytes(932, u"😀"), "??");
  EXPECT_EQ(ToBytes(1252, u"x\xD800"), "x?");
}

TEST(CodePageTest, AnsiAndOemPagesFollowTheSystem) {
  compat::testing::TestSystem sys;
  EXPECT_EQ(GetACP(), 1252u);
  // The same letter is E9 in the ANSI page and 82 in the OEM page below, so mixing up the two
  // pages would show.
  EXPECT_EQ(ToWide(CP_ACP, "\xe9"), u"é");
  EXPECT_EQ(ToWide(CP_OEMCP, "\x82"), u"é");  // 437

  sys->setAnsiCodePage(932);
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(ToWide(CP_ACP, "\x93\xfa"), u"日");
  EXPECT_EQ(ToBytes(CP_THREAD_ACP, u"日"), "\x93\xfa");
  // Page 932 is its own OEM page, so the bytes are those of the ANSI page.
  EXPECT_EQ(ToBytes(CP_OEMCP, u"本"), "\x96\x7b");

  sys->setAnsiCodePage(1251);
  // In 1251 this letter would be CF, as in the table above; 8F shows that the OEM page was used.
  EXPECT_EQ(ToBytes(CP_OEMCP, u"П"), "\x8f");  // 866
}

TEST(CodePageTest, IsValidCodePage) {
  for (UINT cp : {437u, 850u, 932u, 936u, 949u, 950u, 1250u, 1252u, 1258u, 20127u, 28591u, 54936u, 65001u})
    EXPECT_TRUE(IsValidCodePage(cp)) << cp;
  // 0 to 3 are the pseudo pages: conversions accept them, but they are not real pages. 42 and
  // 65000 have constants in the header and are still unknown here.
  for (UINT cp : {0u, 1u, 2u, 3u, 42u, 1200u, 65000u, 12345u}) EXPECT_FALSE(IsValidCodePage(cp)) << cp;
}

TEST(CodePageTest, ConcurrentConversionsInSeveralPagesStayCorrect) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // `t` is captured by value because the loop goes on changing it. `failures` may be a
    // reference, since the threads are joined before it goes out of scope.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 500; ++i) {
        // Thread 0 starts at row 0, thread 1 at row 1 and so on, each moving one row per round, so
        // different pages tend to be in use at once.
        const auto& c = kEncodings[static_cast<size_t>(t + i) % std::size(kEncodings)];
        if (ToWide(c.cp, c.bytes) != c.text || ToBytes(c.cp, c.text) != c.bytes) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(CodePageTest, CompareStringOrdinalFoldsWithThePlatformUpperCase) {
  // Two strings with their counts (-1: up to the NUL), then the answer.
  struct Case {
    const char16_t *a, *b;
    int na, nb;
    BOOL ignoreCase;
    int result;
  };
  // Without folding, "r" (0x72) against "R" (0x52) decides for greater. "USB" equals the start of
  // "usb001" and is less because it is shorter. With a count of 3, "usb001" and "USB002" are
  // compared only as "usb". The last row differs just after the NUL, so stopping there would
  // wrongly give equal.
  const Case cases[] = {
      {u"Printer A", u"PRINTER a", -1, -1, TRUE, CSTR_EQUAL},
      {u"Printer A", u"PRINTER a", -1, -1, FALSE, CSTR_GREATER_THAN},
      {u"\u00e9t\u00e9", u"\u00c9T\u00c9", -1, -1, TRUE, CSTR_EQUAL},  // beyond ASCII
      {u"usb001", u"USB002", 3, 3, TRUE, CSTR_EQUAL},                 // counted
      {u"USB", u"usb001", -1, -1, TRUE, CSTR_LESS_THAN},
      {u"abd", u"ABC", -1, -1, TRUE, CSTR_GREATER_THAN},
      {u"a\0b", u"a\0c", 3, 3, FALSE, CSTR_LESS_THAN},  // a counted string may hold a NUL
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareStringOrdinal(c.a, c.na, c.b, c.nb, c.ignoreCase), c.result)
        << compat::Utf16ToUtf8(c.a) << " / " << compat::Utf16ToUtf8(c.b);
  SetLastError(0);
  EXPECT_EQ(CompareStringOrdinal(nullptr, -1, u"a", -1, TRUE), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CompareStringOrdinal(u"a", -2, u"a", -1, TRUE), 0);
}

}  // namespace

TEST(CodePageTest, DoubleByteLeadBytesPerPage) {
  compat::testing::TestSystem sys;
  sys->setAnsiCodePage(932);
  // The rows sit on both sides of the range ends: in 932, 9F leads and A0 does not, DF does not
  // and E0 does. The CP_ACP and CP_THREAD_ACP rows rely on the page 932 set above.
  struct Case {
    UINT cp;
    BYTE b;
    BOOL lead;
  } cases[] = {
      {932, 0x80, FALSE}, {932, 0x81, TRUE},  {932, 0x9F, TRUE},  {932, 0xA0, FALSE}, {932, 0xB1, FALSE},
      {932, 0xDF, FALSE}, {932, 0xE0, TRUE},  {932, 0xFC, TRUE},  {932, 0xFD, FALSE}, {932, 0x41, FALSE},
      {936, 0x80, FALSE}, {936, 0x81, TRUE},  {936, 0xFE, TRUE},  {936, 0xFF, FALSE}, {949, 0xB0, TRUE},
      {950, 0xA4, TRUE},  {950, 0x7F, FALSE}, {1252, 0x81, FALSE}, {1252, 0xE9, FALSE}, {CP_UTF8, 0xE3, FALSE},
      {51932, 0xA4, FALSE}, {54936, 0x81, FALSE},
      {CP_ACP, 0x82, TRUE}, {CP_ACP, 0xB1, FALSE}, {CP_THREAD_ACP, 0xE0, TRUE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.b), c.lead) << c.cp << " 0x" << std::hex << int(c.b);
  sys->setAnsiCodePage(1252);
  // The same byte led under CP_ACP while the page was 932, so the answer must not be remembered
  // across a page change.
  EXPECT_FALSE(IsDBCSLeadByteEx(CP_ACP, 0x82));
}

// IsDBCSLeadByte follows the ANSI code page as it is at each call.
TEST(CodePageTest, LeadBytesOfTheAnsiPage) {
  compat::testing::TestSystem sys;
  struct Case {
    UINT ansi;
    BYTE b;
    BOOL lead;
  } cases[] = {
      {932, 0x82, TRUE},  {932, 0xA0, FALSE}, {932, 0xFC, TRUE},  {936, 0xA0, TRUE},  {949, 0xFE, TRUE},
      {950, 0x80, FALSE}, {1252, 0x82, FALSE}, {1252, 0xFC, FALSE}, {CP_UTF8, 0xE3, FALSE},
  };
  for (const Case& c : cases) {
    // Changes the page on one living system, so A0 must turn from no lead byte in 932 into a lead
    // byte in 936.
    sys->setAnsiCodePage(c.ansi);
    EXPECT_EQ(IsDBCSLeadByte(c.b), c.lead) << c.ansi << " 0x" << std::hex << int(c.b);
  }
}
