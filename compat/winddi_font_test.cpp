/*
 * Checks the font services that work without a font object, each test inside its own simulated
 * system whose ANSI code page can be set. The glyph set tests pass their results through a shared
 * walker that verifies the block's structure and flattens it into a map, or look at the single run
 * directly. The conversion tests run a table of texts, pages and limits against a prefilled
 * buffer. The resource test writes a module to the simulated disk, loads it and reads its entries
 * back, then tries lookups that must fail.
 */
#include "compat/winddi_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/memory.h"
#include "compat/module.h"
#include "compat/resource.h"
#include "compat/testing/test_system.h"

namespace {

// The resource test writes its module here and then loads it by its bare file name.
constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

// Every (character, handle) of a glyph set, with checks of its shape: runs
// in increasing order that neither touch nor overlap, handles inside the
// block, counts that add up.
std::map<char16_t, HGLYPH> Entries(const FD_GLYPHSET* set) {
  std::map<char16_t, HGLYPH> out;
  const BYTE* begin = reinterpret_cast<const BYTE*>(set);
  const BYTE* end = begin + set->cjThis;
  ULONG glyphs = 0;
  // Starting at -1 lets the first run begin at character 0, which the strict comparison below
  // would refuse if this were 0.
  int previousEnd = -1;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = *(set->awcrun + r);
    EXPECT_GT(run.cGlyphs, 0u);
    EXPECT_GT(static_cast<int>(run.wcLow), previousEnd) << "runs in order, apart";
    // This is one past the run's last character. After a run of 3 from 0x41 it is 0x44, so a next
    // run starting at 0x44 fails: it should have been merged.
    previousEnd = run.wcLow + run.cGlyphs;
    const BYTE* h = reinterpret_cast<const BYTE*>(run.phg);
    EXPECT_TRUE(h >= begin && h + run.cGlyphs * sizeof(HGLYPH) <= end) << "handles inside the block";
    for (USHORT i = 0; i < run.cGlyphs; ++i) out[static_cast<char16_t>(run.wcLow + i)] = run.phg[i];
    glyphs += run.cGlyphs;
  }
  EXPECT_EQ(glyphs, set->cGlyphsSupported);
  return out;
}

TEST(GlyphSetTest, WesternCodePageMapsEveryByteToItsCharacter) {
  compat::testing::TestSystem sys;
  // Code page 0 in the call below resolves to this setting.
  sys->setAnsiCodePage(1252);
  FD_GLYPHSET* set = EngComputeGlyphSet(0, 0, 256);
  ASSERT_NE(set, nullptr);
  const auto entries = Entries(set);
  // A full count means that no byte was left out and no two bytes gave the same character, as
  // either would lower it.
  EXPECT_EQ(set->cGlyphsSupported, 256u);
  // Characters the Western page gives its bytes.
  const std::map<char16_t, HGLYPH> known = {
      {u'\0', 0x00}, {u'A', 0x41}, {u'~', 0x7E}, {u'\u20AC', 0x80}, {u'\u2122', 0x99}, {u'\u00FF', 0xFF},
      {u'\u0152', 0x8C}};
  for (const auto& [c, h] : known) {
    ASSERT_EQ(entries.count(c), 1u) << std::hex << int(c);
    EXPECT_EQ(entries.at(c), h) << std::hex << int(c);
  }
  EXPECT_EQ(entries.count(u'\u0080'), 0u) << "0x80 is the euro sign here";
  // GlobalFree returns null on success, so this also shows that the set and its handles are
  // released as a single block.
  EXPECT_EQ(GlobalFree(set), nullptr);
}

TEST(GlyphSetTest, JapanesePageLeavesOutLeadBytes) {
  compat::testing::TestSystem sys;
  sys->setAnsiCodePage(932);
  FD_GLYPHSET* set = EngComputeGlyphSet(0, 0, 256);
  ASSERT_NE(set, nullptr);
  const auto entries = Entries(set);
  // The lead byte ranges tested below hold 31 and 29 codes, so at most 256 - 60 = 196 can remain.
  EXPECT_LT(set->cGlyphsSupported, 200u);
  EXPECT_EQ(entries.at(u'\uFF71'), 0xB1u);  // half-width katakana A
  EXPECT_EQ(entries.at(u'A'), 0x41u);
  for (const auto& [c, h] : entries) {
    EXPECT_FALSE((h >= 0x81 && h <= 0x9F) || (h >= 0xE0 && h <= 0xFC)) << "lead byte " << std::hex << h;
  }
  GlobalFree(set);
}

TEST(GlyphSetTest, ARangeGivesOneRunOfItsCodes) {
  compat::testing::TestSystem sys;
  FD_GLYPHSET* set = EngComputeGlyphSet(1252, 0x41, 3);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->cRuns, 1u);
  EXPECT_EQ(set->awcrun[0].wcLow, u'A');
  EXPECT_EQ(set->awcrun[0].cGlyphs, 3u);
  EXPECT_EQ(std::vector<HGLYPH>(set->awcrun[0].phg, set->awcrun[0].phg + 3), (std::vector<HGLYPH>{0x41, 0x42, 0x43}));
  GlobalFree(set);
}

TEST(GlyphSetTest, RefusesBadArguments) {
  compat::testing::TestSystem sys;
  // In order: an empty range, a count over 256, a range ending at 257, a negative start, an
  // unknown page and a negative page.
  const struct {
    INT page, first, count;
  } cases[] = {{0, 0, 0}, {0, 0, 257}, {0, 200, 57}, {0, -1, 10}, {12345, 0, 256}, {-3, 0, 256}};
  for (const auto& c : cases) {
    // Clearing the error first makes each case prove that it set the code itself, not that an
    // earlier case left it behind.
    SetLastError(0);
    EXPECT_EQ(EngComputeGlyphSet(c.page, c.first, c.count), nullptr) << c.page << " " << c.first << " " << c.count;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

struct ToAnsiCase {
  UINT acp;
  std::u16string text;
  ULONG max;
  std::string bytes;
};

TEST(UnicodeToMultiByteTest, ConvertsWholeCharactersUpToTheLimit) {
  // The limit counts output bytes, not characters. In the UTF-8 row the three characters need 2 +
  // 1 + 2 bytes, so a limit of 4 stops after 3.
  const ToAnsiCase cases[] = {
      {1252, u"Arial", 94, "Arial"},
      {1252, u"\u20ACuro", 94, "\x80uro"},
      {1252, u"Courier New", 3, "Cou"},
      {1252, u"\u65E5\u672C", 10, "??"},
      {1252, u"", 10, ""},
      {1252, u"abc", 0, ""},
      {932, u"\u65E5\u672C", 3, "\x93\xfa"},  // the second character would not fit whole
      {932, u"\uFF71x", 10, "\xb1x"},
      {65001, u"\u00E9t\u00E9", 4, "\xc3\xa9t"},
  };
  for (const ToAnsiCase& c : cases) {
    compat::testing::TestSystem sys;
    sys->setAnsiCodePage(c.acp);
    char out[32];
    // The filler exposes a write beyond the reported count, since out[written] must still be '#'.
    std::memset(out, '#', sizeof out);
    // A start value that no case expects shows that the count is stored even when nothing is
    // converted.
    ULONG written = 999;
    std::u16string text = c.text;
    EngUnicodeToMultiByteN(out, c.max, &written, text.data(), static_cast<ULONG>(text.size() * 2));
    EXPECT_EQ(std::string(out, written), c.bytes) << c.acp;
    EXPECT_EQ(out[written], '#') << "nothing written past the result";
  }
}

TEST(UnicodeToMultiByteTest, AnOddByteCountAndNullArgumentsAreSafe) {
  compat::testing::TestSystem sys;
  std::u16string text = u"xyz";
  char out[8] = {};
  ULONG written = 0;
  EngUnicodeToMultiByteN(out, sizeof out, &written, text.data(), 5);  // two whole units
  EXPECT_EQ(std::string(out, written), "xy");
  EngUnicodeToMultiByteN(out, sizeof out, nullptr, text.data(), 6);
  EXPECT_EQ(std::string(out, 3), "xyz");
  // The count still holds 2 from the first call, so the 0 expected next must have been written by
  // this one.
  EngUnicodeToMultiByteN(nullptr, 8, &written, text.data(), 6);
  EXPECT_EQ(written, 0u);
}

TEST(FindResourceTest, GivesTheBytesOfANumberedResource) {
  compat::testing::TestSystem sys;
  // The file has to exist before the load below. Each entry gives the type before the number, the
  // reverse of the argument order of EngFindResource.
  compat::testing::WriteHostFile(sys.Host(std::u16string(kDriverDir) + u"\\glyphs.dll"),
                                 "KPRESOURCE 1\n"
                                 "RESOURCE 260 6 HEX\n"
                                 "  10 00 00 00 01 02\n"
                                 "END\n"
                                 "RESOURCE 260 7 TEXT \"seven\"\n");
  HMODULE module = LoadLibraryExW(u"glyphs.dll", nullptr, 2);
  ASSERT_NE(module, nullptr) << GetLastError();
  ULONG size = 0;
  const auto* p = static_cast<const BYTE*>(EngFindResource(module, 6, 260, &size));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<BYTE>(p, p + size), (std::vector<BYTE>{0x10, 0, 0, 0, 1, 2}));
  p = static_cast<const BYTE*>(EngFindResource(module, 7, 260, &size));
  ASSERT_NE(p, nullptr);
  // The size covers the five letters alone; a counted terminator would make the strings differ.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), size), "seven");

  // In order: an absent number, an absent type, a null module, a number of 0 and a type above
  // 0xFFFF.
  const struct {
    HANDLE module;
    int name, type;
  } missing[] = {{module, 8, 260}, {module, 6, 261}, {nullptr, 6, 260}, {module, 0, 260}, {module, 6, 70000}};
  for (const auto& m : missing) {
    size = 99;
    EXPECT_EQ(EngFindResource(m.module, m.name, m.type, &size), nullptr) << m.name << " " << m.type;
    EXPECT_EQ(size, 0u);
  }
  // The module is released last because the resource pointers are valid only while it stays
  // loaded.
  FreeLibrary(module);
}

}  // namespace
