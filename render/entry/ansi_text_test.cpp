/*
 * Checks the code page rule, both allocating conversions and the cutting of AnsiToWideBuffer. Each
 * test creates its own TestSystem and sets the ANSI code page through it, so the expected bytes do
 * not depend on the machine's locale.
 */
#include "render/entry/ansi_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "compat/memory.h"
#include "compat/testing/test_system.h"

namespace {

using compat::testing::TestSystem;

// A null result becomes a readable "(null)", so a failed conversion shows up as a mismatch instead
// of a null pointer read.
std::u16string Wide(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(u"(null)"); }

TEST(AnsiTextTest, CodePageRule) {
  TestSystem sys;
  sys->setAnsiCodePage(1252);
  const struct {
    UINT given, used;
  } kCases[] = {
      {0, 1252}, {932, 932}, {65001, 65001}, {1250, 1250},
      {CP_OEMCP, 1252}, {CP_THREAD_ACP, 1252}, {12345, 1252},
  };
  for (const auto& c : kCases) EXPECT_EQ(render::ResolveCodePage(c.given), c.used) << c.given;
  // The page changes within one test to show that the system's page is asked for on each call and
  // not remembered.
  sys->setAnsiCodePage(932);
  EXPECT_EQ(render::ResolveCodePage(0), 932u);
  EXPECT_EQ(render::ResolveCodePage(12345), 932u);
}

TEST(AnsiTextTest, WideToAnsiInTheSystemOrTheGivenCodePage) {
  TestSystem sys;
  sys->setAnsiCodePage(1252);
  CHAR* text = render::WideToAnsiAlloc(u"Gr\u00FC\u00DFe");
  ASSERT_NE(text, nullptr);
  // The literal is split because "e" is a hex digit and would otherwise be read as part of the
  // \xDF escape.
  EXPECT_EQ(std::string(text), "Gr\xFC\xDF" "e");
  EXPECT_EQ(GlobalFree(text), nullptr);  // a block of GlobalAlloc
  text = render::WideToAnsiAlloc(u"\u3042A", 932);
  EXPECT_EQ(std::string(text), "\x82\xA0" "A");
  GlobalFree(text);
  text = render::WideToAnsiAlloc(u"");
  EXPECT_EQ(std::string(text), "");
  GlobalFree(text);
  EXPECT_EQ(render::WideToAnsiAlloc(nullptr), nullptr);
}

TEST(AnsiTextTest, AnsiToWideTakesADoubleByteCharacterAsOne) {
  TestSystem sys;
  sys->setAnsiCodePage(932);
  // Five bytes become three characters: two double-byte pairs with a single-byte A between them.
  WCHAR* text = render::AnsiToWideAlloc("\x82\xA0" "A\x82\xA2");
  EXPECT_EQ(Wide(text), u"\u3042A\u3044");
  GlobalFree(text);
  text = render::AnsiToWideAlloc("\xE9", 1252);
  EXPECT_EQ(Wide(text), u"\u00E9");
  GlobalFree(text);
  text = render::AnsiToWideAlloc("");
  EXPECT_EQ(Wide(text), u"");
  GlobalFree(text);
  EXPECT_EQ(render::AnsiToWideAlloc(nullptr), nullptr);
}

TEST(AnsiTextTest, AnsiToWideBufferCutsTheTextAndEndsTheBufferWithANul) {
  TestSystem sys;
  sys->setAnsiCodePage(932);
  const struct {
    const char* ansi;
    int size;
    int written;
    // The expected texts hold NULs, so they are built with an explicit length of 8.
    std::u16string buffer;  // the first 8 characters afterwards, '#' untouched
  } kCases[] = {
      {"abcdef", 4, 3, std::u16string(u"abc\0####", 8)},
      {"abcdef", 7, 6, std::u16string(u"abcdef\0#", 8)},
      {"abcdef", 8, 6, std::u16string(u"abcdef\0\0", 8)},  // and the last one
      {"abcdef", 0, 6, std::u16string(u"abcdef\0#", 8)},   // the length plus one
      {"abcdef", -3, 6, std::u16string(u"abcdef\0#", 8)},
      {"a", 1, 0, std::u16string(u"\0#######", 8)},
      // Two double-byte characters: a buffer of 5 (4 bytes plus one).
      {"\x82\xA0\x82\xA2", 0, 2, std::u16string(u"\u3042\u3044\0#\0###", 8)},
      {"", 0, 0, std::u16string(u"\0#######", 8)},
  };
  for (const auto& c : kCases) {
    WCHAR buffer[16];
    // The filler shows which places were written. In the double-byte case the NULs land at index
    // 2, after the text, and at index 4, the last place, while index 3 keeps its '#'.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(render::AnsiToWideBuffer(c.ansi, buffer, c.size), c.written) << c.ansi << "/" << c.size;
    EXPECT_EQ(std::u16string(buffer, 8), c.buffer) << c.ansi << "/" << c.size;
  }
  WCHAR buffer[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(render::AnsiToWideBuffer(nullptr, buffer, 4), 0);
  // A refused call must not even write the NULs.
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(render::AnsiToWideBuffer("a", nullptr, 4), 0);
}

}  // namespace
