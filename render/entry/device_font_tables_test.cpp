// The PDEV's device-font tables over fonts a test writes: which fonts are
// offered, the name records, the metrics of each font field by field, the
// widths, the kerning pairs, the default font and the glyph sets.
#include "render/entry/device_font_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/entry/device_fonts.h"
#include "render/entry/model_queries.h"
#include "render/testing/device_font_fixture.h"

namespace {

using render::DeviceFontRecord;
using render::testing::DeviceFontSpec;
using render::testing::DeviceFontTest;
using render::testing::MakeDeviceFontData;

// Sets just the two texts that the naming and offering rules read. The other fields keep the
// spec's defaults, so a test that uses this depends on names alone.
DeviceFontSpec Named(const std::string& face, const std::string& second) {
  DeviceFontSpec s;
  s.face = face;
  s.second = second;
  return s;
}

// Positions count from 1, which leaves 0 free to end the list. A null list gives an empty vector,
// so a table that was not built compares as empty instead of crashing the test.
std::vector<int32_t> Ids(const int32_t* list) {
  std::vector<int32_t> ids;
  for (; list && *list; ++list) ids.push_back(*list);
  return ids;
}

// The metrics written for one font data block (no model row unless given).
struct Filled {
  // The members are initialised in declaration order, so data and buffer exist before the body
  // runs. The 392 bytes are the room a record leaves for its metrics, 1088 - 696, and uint64_t
  // elements keep the block aligned for IFIMETRICS.
  Filled(const DeviceFontSpec& spec, const render::ModelFontNameRow* row = nullptr)
      : data(MakeDeviceFontData(spec)), buffer(392 / 8) {
    const auto* bytes = reinterpret_cast<const BYTE*>(data.data());
    // The widths come first because the metrics take them as input: a font without an average
    // width of its own gets the mean of them.
    render::FillDeviceFontWidths(widths, bytes, static_cast<DWORD>(data.size()));
    written = render::FillDeviceFontIfimetrics(metrics(), 392, widths, bytes, static_cast<DWORD>(data.size()), row);
  }
  // Points into buffer, so the result is good for as long as this object lives.
  IFIMETRICS* metrics() { return reinterpret_cast<IFIMETRICS*>(buffer.data()); }
  const IFIMETRICS& m() { return *metrics(); }
  const BYTE* bytes() { return reinterpret_cast<const BYTE*>(buffer.data()); }
  // Copies the value out instead of casting, because the simulation records follow the names at an
  // offset that is merely even. With the names "Disp" and "Fam" they start at 192 + 10 + 8 = 210,
  // which is no multiple of 4.
  template <class T>
  T At(PTRDIFF offset) {
    T value;
    std::memcpy(&value, bytes() + offset, sizeof value);
    return value;
  }
  std::string data;
  std::vector<uint64_t> buffer;
  int16_t widths[256] = {};
  DWORD written = 0;
};

// A proportional swiss font with every metric set.
DeviceFontSpec FullFont() {
  DeviceFontSpec s;
  s.horizontalResolution = 300;
  s.verticalResolution = 600;
  s.ascent = 750;
  s.internalLeading = 200;
  s.externalLeading = 250;
  s.underline = 1;
  s.strikeOut = 1;
  // Weight 0 stands for no weight given and has to come out as 400.
  s.weight = 0;
  s.pitchAndFamily = 0x21;
  // An average of 0 makes the metrics work out the mean of the extent table: (500 + 601 + 700) / 3
  // = 600.33, so 600.
  s.averageWidth = 0;
  s.maximumWidth = 650;
  s.first = 0x41;
  s.last = 0x43;
  // The default and break characters are stored relative to the first character: 0x41 + 1 = 0x42
  // and 0x41 + 0 = 0x41.
  s.defaultChar = 1;
  s.breakChar = 0;
  s.extent = {500, 601, 700};
  s.second = "Helv";
  // Each pair is an offset into the extended metrics and the value put there. The superscript and
  // subscript values 330, 150, 600 and 610 all differ, so a mix-up between those fields shows in
  // the test.
  s.extMetrics = {{8, 6},    {14, 700}, {16, 500}, {18, 900}, {22, 0},  {24, 330},
                  {26, 150}, {28, 600}, {30, 610}, {34, 50},  {46, 60}};
  s.kerning = {{'A', 'V', -80}, {'T', 'o', -60}};
  return s;
}

render::ModelFontNameRow Row(const std::u16string& display, const std::u16string& family) {
  // The zeroed row supplies the NUL after each name, since the copies below bring the characters
  // alone. A name must therefore stay shorter than its array.
  render::ModelFontNameRow row{};
  std::copy(display.begin(), display.end(), row.displayName);
  std::copy(family.begin(), family.end(), row.familyName);
  return row;
}

// Every input is set by hand, so each expected value can be worked out from FullFont and the row.
// The names come from the row here, not from the face text of the font data.
TEST(DeviceFontMetricsTest, EveryFieldOfAProportionalFont) {
  const render::ModelFontNameRow row = Row(u"Helvetica Display", u"Helvetica Fam");
  Filled f(FullFont(), &row);
  const IFIMETRICS& m = f.m();
  // The strings after the structure, then the simulations.
  EXPECT_EQ(m.dpwszFaceName, 192);
  EXPECT_EQ(render::testing::IfiString(m, m.dpwszFaceName), u"Helvetica Display");
  // "Helvetica Display" has 17 characters and a NUL, 36 bytes, so the family name starts at 192 +
  // 36 = 228.
  EXPECT_EQ(m.dpwszFamilyName, 192 + 18 * 2);
  EXPECT_EQ(render::testing::IfiString(m, m.dpwszFamilyName), u"Helvetica Fam");
  // The style name has no text of its own: it is the tail of the family name, entered as many
  // characters in as "Helv" is long. At 228 + 8 = 236 it reads "etica Fam".
  EXPECT_EQ(m.dpwszStyleName, m.dpwszFamilyName + 4 * 2) << "four characters of the second text";
  EXPECT_EQ(m.dpwszUniqueName, m.dpwszStyleName);
  // "Helvetica Fam" takes 13 characters and a NUL, 28 bytes, which puts the simulations at 228 +
  // 28 = 256.
  EXPECT_EQ(m.dpFontSim, m.dpwszFamilyName + 14 * 2);
  // A FONTSIM of 12 bytes and three FONTDIFF of 20 bytes close the block: 256 + 12 + 60 = 328,
  // within the 392 bytes offered.
  EXPECT_EQ(m.cjThis, static_cast<ULONG>(m.dpFontSim) + 12 + 3 * 20);
  EXPECT_EQ(f.written, m.cjThis);
  EXPECT_EQ(m.cjIfiExtra, 0u);
  EXPECT_EQ(m.lEmbedId, 0);
  EXPECT_EQ(m.lCharBias, 0);
  EXPECT_EQ(m.dpCharSets, 0);
  EXPECT_EQ(m.flInfo, 0x82010u);
  EXPECT_EQ(m.jWinCharSet, 0);
  // The family nibble 0x20 is kept and the low bits are rewritten. The font data marks a
  // proportional font with bit 0, while GDI wants VARIABLE_PITCH, which is 2.
  EXPECT_EQ(m.jWinPitchAndFamily, 0x22);
  EXPECT_EQ(m.usWinWeight, 400);
  // Underscore (0x02) and strikeout (0x10) together. The simulations below add bold (0x20) and
  // italic (0x01) to this same value.
  EXPECT_EQ(m.fsSelection, 0x12);
  EXPECT_EQ(m.fsType, 2);
  EXPECT_EQ(m.fwdUnitsPerEm, 1000);
  EXPECT_EQ(m.fwdLowestPPEm, 6);
  EXPECT_EQ(m.fwdWinAscender, 750);
  EXPECT_EQ(m.fwdMacAscender, 750);
  EXPECT_EQ(m.fwdTypoAscender, 750);
  // The Win descender is a positive distance below the baseline, while the Mac and Typo ones carry
  // the sign, so the same 450 appears with both signs.
  EXPECT_EQ(m.fwdWinDescender, 450);
  EXPECT_EQ(m.fwdMacDescender, -450);
  EXPECT_EQ(m.fwdTypoDescender, -450);
  EXPECT_EQ(m.fwdMacLineGap, 50);
  EXPECT_EQ(m.fwdTypoLineGap, 50);
  EXPECT_EQ(m.fwdAveCharWidth, 600) << "the mean of 500, 601 and 700";
  EXPECT_EQ(m.fwdMaxCharInc, 650);
  EXPECT_EQ(m.fwdCapHeight, 700);
  EXPECT_EQ(m.fwdXHeight, 500);
  EXPECT_EQ(m.fwdSubscriptXSize, 0);
  EXPECT_EQ(m.fwdSubscriptYSize, 610);
  EXPECT_EQ(m.fwdSubscriptXOffset, 0);
  EXPECT_EQ(m.fwdSubscriptYOffset, 150);
  EXPECT_EQ(m.fwdSuperscriptXSize, 0);
  EXPECT_EQ(m.fwdSuperscriptYSize, 600);
  EXPECT_EQ(m.fwdSuperscriptXOffset, 0);
  EXPECT_EQ(m.fwdSuperscriptYOffset, 330);
  EXPECT_EQ(m.fwdUnderscoreSize, 50);
  // Half the underline width of 50, negated because the line lies below the baseline.
  EXPECT_EQ(m.fwdUnderscorePosition, -25);
  EXPECT_EQ(m.fwdStrikeoutSize, 60);
  EXPECT_EQ(m.fwdStrikeoutPosition, 225) << "a lower-case ascent of 900 is quartered";
  EXPECT_EQ(m.chFirstChar, 0x41);
  EXPECT_EQ(m.chLastChar, 0x43);
  EXPECT_EQ(m.chDefaultChar, 0x42);
  EXPECT_EQ(m.chBreakChar, 0x41);
  EXPECT_EQ(m.wcDefaultChar, u'B');
  EXPECT_EQ(m.wcBreakChar, u'A');
  EXPECT_EQ(m.wcFirstChar, 0);
  // The last Unicode character is not the conversion of chLastChar, which is 0x43 here: it covers
  // the whole code page.
  EXPECT_EQ(m.wcLastChar, 0x2122) << "the trade mark sign is the highest character of code page 1252";
  EXPECT_EQ(m.ptlBaseline.x, 1);
  EXPECT_EQ(m.ptlBaseline.y, 0);
  // The aspect takes the font data's own resolutions, horizontal in x and vertical in y. The
  // unequal 300 and 600 would expose a swap.
  EXPECT_EQ(m.ptlAspect.x, 300);
  EXPECT_EQ(m.ptlAspect.y, 600);
  EXPECT_EQ(m.lItalicAngle, 0);
  EXPECT_EQ(m.ptlCaret.x, 0);
  EXPECT_EQ(m.ptlCaret.y, 1);
  EXPECT_EQ(m.rclFontBox.left, 0);
  EXPECT_EQ(m.rclFontBox.top, 750);
  EXPECT_EQ(m.rclFontBox.right, 650);
  EXPECT_EQ(m.rclFontBox.bottom, -450);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.achVendId), 4), "Unkn");
  // The zero pair that ends the table is not counted.
  EXPECT_EQ(m.cKerningPairs, 2u);
  EXPECT_EQ(m.ulPanoseCulture, 0u);
  EXPECT_EQ(m.panose.bFamilyType, 0);
  EXPECT_EQ(m.panose.bSerifStyle, 11);
  EXPECT_EQ(m.panose.bWeight, 5) << "weight 0 counts as 400";
  EXPECT_EQ(m.panose.bProportion, 0);
  EXPECT_EQ(m.panose.bContrast, 0);
  EXPECT_EQ(m.panose.bXHeight, 0);

  // The simulations at their offsets from the FONTSIM.
  const auto sim = f.At<FONTSIM>(m.dpFontSim);
  EXPECT_EQ(sim.dpBold, 12);
  EXPECT_EQ(sim.dpItalic, 32);
  EXPECT_EQ(sim.dpBoldItalic, 52);
  const auto bold = f.At<FONTDIFF>(m.dpFontSim + sim.dpBold);
  const auto italic = f.At<FONTDIFF>(m.dpFontSim + sim.dpItalic);
  const auto boldItalic = f.At<FONTDIFF>(m.dpFontSim + sim.dpBoldItalic);
  // The simulated PANOSE weight is one step above the font's 5. It does not follow from the
  // simulated weight of 700, which as a font's own weight would give 8.
  EXPECT_EQ(bold.bWeight, 6);
  EXPECT_EQ(bold.usWinWeight, 700);
  EXPECT_EQ(bold.fsSelection, 0x32);
  // Emboldening widens the average and the maximum by one unit each, 600 to 601 and 650 to 651.
  // The italic simulation leaves both alone.
  EXPECT_EQ(bold.fwdAveCharWidth, 601);
  EXPECT_EQ(bold.fwdMaxCharInc, 651);
  EXPECT_EQ(bold.ptlCaret.x, 0);
  EXPECT_EQ(bold.ptlCaret.y, 1);
  EXPECT_EQ(italic.bWeight, 5);
  EXPECT_EQ(italic.usWinWeight, 400);
  EXPECT_EQ(italic.fsSelection, 0x13);
  EXPECT_EQ(italic.fwdAveCharWidth, 600);
  EXPECT_EQ(italic.fwdMaxCharInc, 650);
  // A caret of 1 across and 3 up stands for the simulated slant, where the upright font has 0 and
  // 1.
  EXPECT_EQ(italic.ptlCaret.x, 1);
  EXPECT_EQ(italic.ptlCaret.y, 3);
  EXPECT_EQ(boldItalic.usWinWeight, 700);
  EXPECT_EQ(boldItalic.fsSelection, 0x33);
  EXPECT_EQ(boldItalic.fwdAveCharWidth, 601);
  EXPECT_EQ(boldItalic.ptlCaret.x, 1);
  EXPECT_EQ(boldItalic.ptlCaret.y, 3);
}

// The high nibble passes through to jWinPitchAndFamily, and bit 0 turns into 2 when set and 1 when
// clear: 0x41 gives 0x42 and 0x10 gives 0x11.
TEST(DeviceFontMetricsTest, PitchFamilyAndCharacterSet) {
  struct Case {
    BYTE pitchAndFamily;
    BYTE charSet;
    BYTE winPitchAndFamily;
    FLONG flInfo;
    BYTE family, serif, proportion;
  };
  // Fixed pitch adds 0x401000 to the common 0x82010, giving 0x483010. A fixed double-byte font
  // gets 0x10400000 instead, giving 0x10482010 without the 0x1000 bit. The modern family has
  // proportion 3 whatever its pitch, while fixed roman and swiss fonts have 9.
  const Case cases[] = {
      {0x01, 0, 0x02, 0x82010, 0, 0, 0},          // proportional, no family
      {0x10, 0, 0x11, 0x483010, 0, 0, 9},         // fixed roman
      {0x20, 0, 0x21, 0x483010, 0, 11, 9},        // fixed swiss
      {0x30, 0, 0x31, 0x483010, 0, 0, 3},         // modern
      {0x41, 0, 0x42, 0x82010, 3, 0, 0},          // script
      {0x51, 0, 0x52, 0x82010, 4, 0, 0},          // decorative
      {0x61, 0, 0x62, 0x82010, 1, 1, 0},          // anything else
      {0x30, 0x80, 0x31, 0x10482010, 0, 0, 3},    // double-byte fixed: not of constant width
      {0x30, 0x86, 0x31, 0x10482010, 0, 0, 3},
      {0x31, 0x81, 0x32, 0x82010, 0, 0, 3},       // double-byte proportional
  };
  for (const Case& c : cases) {
    DeviceFontSpec s;
    s.pitchAndFamily = c.pitchAndFamily;
    s.charSet = c.charSet;
    Filled f(s);
    SCOPED_TRACE(testing::Message() << std::hex << int(c.pitchAndFamily) << " set " << int(c.charSet));
    EXPECT_EQ(f.m().jWinPitchAndFamily, c.winPitchAndFamily);
    EXPECT_EQ(f.m().flInfo, c.flInfo);
    EXPECT_EQ(f.m().panose.bFamilyType, c.family);
    EXPECT_EQ(f.m().panose.bSerifStyle, c.serif);
    EXPECT_EQ(f.m().panose.bProportion, c.proportion);
  }
}

// The PANOSE weight is the weight divided by 100, plus 1, so 700 gives 8. The bold simulation adds
// 300 to the weight and is not held to 1000: 1000 becomes 1300.
TEST(DeviceFontMetricsTest, WeightsAndTheirBoldSimulation) {
  struct Case {
    WORD weight;
    USHORT winWeight;
    BYTE panose;
    USHORT boldWeight;
  };
  // 1000 and 1001 sit on either side of the limit. The first is kept, while the second counts as
  // not given and becomes 400, just as 0 does.
  const Case cases[] = {{0, 400, 5, 700}, {1001, 400, 5, 700}, {400, 400, 5, 700}, {700, 700, 8, 1000},
                        {1000, 1000, 11, 1300}, {100, 100, 2, 400}};
  for (const Case& c : cases) {
    DeviceFontSpec s;
    s.weight = c.weight;
    Filled f(s);
    EXPECT_EQ(f.m().usWinWeight, c.winWeight) << c.weight;
    EXPECT_EQ(f.m().panose.bWeight, c.panose) << c.weight;
    const auto sim = f.At<FONTSIM>(f.m().dpFontSim);
    EXPECT_EQ(f.At<FONTDIFF>(f.m().dpFontSim + sim.dpBold).usWinWeight, c.boldWeight) << c.weight;
  }
}

// The strikeout position comes from the lower-case ascent at offset 18, and the caret from the
// slant at offset 22. A slant other than 0 tilts the caret to 1 across and 2 up, unlike the 1 and
// 3 of the italic simulation.
TEST(DeviceFontMetricsTest, StrikeOutPositionAndCaret) {
  struct Case {
    int16_t lowerAscent, slant;
    FWORD strikeOut;
    LONG caretX, caretY;
  };
  // Up to 880 the ascent is halved and above that it is quartered: 880 / 2 = 440, but 881 / 4 =
  // 220 with the fraction dropped. 500 / 2 = 250 is the ordinary case.
  const Case cases[] = {{900, 0, 225, 0, 1}, {881, 0, 220, 0, 1}, {880, 0, 440, 0, 1}, {500, 120, 250, 1, 2}};
  for (const Case& c : cases) {
    DeviceFontSpec s;
    s.extMetrics = {{18, c.lowerAscent}, {22, c.slant}};
    Filled f(s);
    EXPECT_EQ(f.m().fwdStrikeoutPosition, c.strikeOut) << c.lowerAscent;
    EXPECT_EQ(f.m().lItalicAngle, c.slant);
    EXPECT_EQ(f.m().ptlCaret.x, c.caretX);
    EXPECT_EQ(f.m().ptlCaret.y, c.caretY);
  }
}

// An average of 0 asks for the mean of the extent table. The maximum must not end up below the
// average, and the right edge of the font box follows the corrected maximum.
TEST(DeviceFontMetricsTest, AverageWidthGivenOrTheRoundedMean) {
  struct Case {
    WORD average, maximum;
    std::vector<uint16_t> extent;
    FWORD expectedAverage, expectedMaximum;
  };
  // In the last case the width with the top bit set adds nothing to the sum but still counts as a
  // character: (0 + 600) / 2 = 300.
  const Case cases[] = {
      {0, 900, {500, 501}, 501, 900},          // 500.5 rounds up
      {0, 900, {500, 500, 501}, 500, 900},     // 500.33 rounds down
      {0, 400, {500, 700}, 600, 600},          // the maximum is raised to the average
      {450, 900, {500, 700}, 450, 900},        // an average of its own is kept
      {0, 900, {0x8000, 600}, 300, 900},       // a width with the top bit set counts 0
  };
  for (const Case& c : cases) {
    DeviceFontSpec s;
    s.averageWidth = c.average;
    s.maximumWidth = c.maximum;
    s.first = 0x30;
    // The last code has to match the table's length, because the extent table holds one width per
    // code from first to last: two widths give 0x30 to 0x31.
    s.last = static_cast<uint8_t>(0x30 + c.extent.size() - 1);
    s.extent = c.extent;
    Filled f(s);
    EXPECT_EQ(f.m().fwdAveCharWidth, c.expectedAverage) << c.average << "/" << c.extent.size();
    EXPECT_EQ(f.m().fwdMaxCharInc, c.expectedMaximum);
    EXPECT_EQ(f.m().rclFontBox.right, c.expectedMaximum);
  }
}

// For this character set the default and break characters are fixed and not read from the font
// data. Relative to first, the default would be 0x20 + 3 = 0x23, yet 0xA5 is reported. The first
// and last byte codes still come from the data.
TEST(DeviceFontMetricsTest, ShiftJisFontsReportTheirOwnCharacters) {
  DeviceFontSpec s;
  s.charSet = 0x80;
  s.first = 0x20;
  s.last = 0xDF;
  s.defaultChar = 3;
  s.breakChar = 0;
  Filled f(s);
  EXPECT_EQ(f.m().chDefaultChar, 0xA5);
  // Byte 0xA5 is the half-width katakana middle dot in code page 932, which Unicode has at U+FF65.
  EXPECT_EQ(f.m().wcDefaultChar, 0xFF65);
  EXPECT_EQ(f.m().chBreakChar, 0x20);
  EXPECT_EQ(f.m().wcBreakChar, 0x20);
  EXPECT_EQ(f.m().wcFirstChar, 0);
  EXPECT_EQ(f.m().wcLastChar, 0xFFE5);
  EXPECT_EQ(f.m().chFirstChar, 0x20);
  EXPECT_EQ(f.m().chLastChar, 0xDF);
}

// The face text serves as display and family name alike. The second text is seven characters long,
// as is "Univers", so the style name begins exactly at the family name's NUL and reads as empty.
TEST(DeviceFontMetricsTest, WithoutAModelRowTheFaceTextNamesTheFont) {
  DeviceFontSpec s = Named("Univers", "Univers");
  Filled f(s);
  EXPECT_EQ(render::testing::IfiString(f.m(), f.m().dpwszFaceName), u"Univers");
  EXPECT_EQ(render::testing::IfiString(f.m(), f.m().dpwszFamilyName), u"Univers");
  // The style name stops at the family name's end.
  EXPECT_EQ(render::testing::IfiString(f.m(), f.m().dpwszStyleName), u"");
}

// The second text is far longer than the three characters of "Fam". Without the limit at the NUL,
// the offset would run on into the simulation records and a reader would take those for text.
TEST(DeviceFontMetricsTest, TheStyleNameNeverPointsPastTheFamilyName) {
  const render::ModelFontNameRow row = Row(u"Disp", u"Fam");
  Filled f(Named("Face", "A much longer second text"), &row);
  EXPECT_EQ(f.m().dpwszStyleName, f.m().dpwszFamilyName + 3 * 2);
  EXPECT_EQ(render::testing::IfiString(f.m(), f.m().dpwszStyleName), u"");
}

// 191 is one byte short of the bare structure. 240 holds the structure but not what follows it:
// even with two empty names the block needs 192 + 4 + 72 = 268 bytes.
TEST(DeviceFontMetricsTest, MetricsThatDoNotFitAreNotWritten) {
  const std::string data = MakeDeviceFontData(DeviceFontSpec{});
  // The buffer is 512 bytes, more than either capacity passed below, and its pattern shows whether
  // the start of the structure was touched.
  std::vector<uint64_t> buffer(64, 0x5A5A5A5A5A5A5A5Aull);
  int16_t widths[256] = {};
  const auto* bytes = reinterpret_cast<const BYTE*>(data.data());
  auto* m = reinterpret_cast<IFIMETRICS*>(buffer.data());
  EXPECT_EQ(render::FillDeviceFontIfimetrics(m, 191, widths, bytes, static_cast<DWORD>(data.size()), nullptr), 0u);
  EXPECT_EQ(render::FillDeviceFontIfimetrics(m, 240, widths, bytes, static_cast<DWORD>(data.size()), nullptr), 0u);
  EXPECT_EQ(buffer[0], 0x5A5A5A5A5A5A5A5Aull) << "nothing is written when the record is too small";
}

// With an extent table, each code from first to last has its own width and the codes outside take
// that of the default character. Without one, all codes share the maximum width, halved for a
// double-byte set: 1000 gives 500.
TEST(DeviceFontWidthsTest, TheSingleByteWidths) {
  struct Case {
    const char* what;
    DeviceFontSpec spec;
    std::vector<std::pair<int, int16_t>> expected;
  };
  DeviceFontSpec extent;
  extent.first = 0x41;
  extent.last = 0x43;
  extent.defaultChar = 1;
  // 0x9000 has its top bit set and so counts as 0. It belongs to 0x42, which is also the default
  // character, so the codes outside the table get 0 too.
  extent.extent = {500, 0x9000, 700};
  DeviceFontSpec none;
  none.maximumWidth = 1000;
  DeviceFontSpec doubleByte = none;
  doubleByte.charSet = 0x80;
  // Copied after the extent font is complete, so it keeps the range 0x41 to 0x43. Its default is
  // 0x41 + 2 = 0x43, whose 0xF000 counts as 0 and fills the outer codes.
  DeviceFontSpec badDefault = extent;
  badDefault.defaultChar = 2;
  badDefault.extent = {500, 600, 0xF000};
  const Case cases[] = {
      {"extent table", extent, {{0x00, 0}, {0x41, 500}, {0x42, 0}, {0x43, 700}, {0xFF, 0}}},
      {"extent table, default width", badDefault, {{0x00, 0}, {0x41, 500}, {0x42, 600}, {0x20, 0}}},
      {"no extent table", none, {{0x00, 1000}, {0x41, 1000}, {0xFF, 1000}}},
      {"no extent table, double-byte set", doubleByte, {{0x00, 500}, {0x81, 500}}},
  };
  for (const Case& c : cases) {
    const std::string data = MakeDeviceFontData(c.spec);
    int16_t widths[256];
    // Filled with -1, which no case expects, so a code that was left unwritten fails the
    // comparison.
    std::fill_n(widths, 256, int16_t{-1});
    render::FillDeviceFontWidths(widths, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    for (const auto& [code, width] : c.expected) EXPECT_EQ(widths[code], width) << c.what << " " << code;
  }
  // The default character's width fills the codes outside first..last.
  extent.extent = {500, 555, 700};
  // The data is built anew because the cases above hold copies of the spec. The default character
  // 0x42 now has a real width, 555, for the outer codes to take.
  const std::string data = MakeDeviceFontData(extent);
  int16_t widths[256] = {};
  render::FillDeviceFontWidths(widths, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  EXPECT_EQ(widths[0x20], 555);
  EXPECT_EQ(widths[0xFF], 555);
}

// The font data stores byte codes while GDI wants UTF-16, so the character set picks the code page
// for the conversion. Using 1252 throughout would turn the katakana and the Cyrillic letter into
// other characters.
TEST(DeviceFontKerningTest, PairsInTheCodePageOfTheCharacterSet) {
  struct Case {
    BYTE charSet;
    BYTE first, second;
    WCHAR wcFirst, wcSecond;
  };
  const Case cases[] = {
      {0, 0x80, 'A', 0x20AC, u'A'},      // code page 1252
      {2, 0x80, 'A', 0x20AC, u'A'},      // the symbol set counts as 0
      {255, 0x99, 'A', 0x2122, u'A'},    // and the OEM set too
      {0x80, 0xB1, 'A', 0xFF71, u'A'},   // code page 932: a half-width katakana
      {204, 0xC0, 'A', 0x0410, u'A'},    // code page 1251
  };
  for (const Case& c : cases) {
    DeviceFontSpec s;
    s.charSet = c.charSet;
    s.kerning = {{c.first, c.second, -75}};
    const std::string data = MakeDeviceFontData(s);
    FD_KERNINGPAIR pairs[3];
    // The pattern makes sure that the closing zero pair is really written and was not there before
    // the call.
    std::memset(pairs, 0x5A, sizeof pairs);
    const auto* bytes = reinterpret_cast<const BYTE*>(data.data());
    ASSERT_EQ(render::DeviceFontKerningCount(bytes, static_cast<DWORD>(data.size())), 1u);
    // Room for two is exactly enough for one pair and its zero pair, and the result counts both: 2
    // * 6 = 12 bytes.
    EXPECT_EQ(render::FillDeviceFontKerning(pairs, 2, bytes, static_cast<DWORD>(data.size())), 12u);
    EXPECT_EQ(pairs[0].wcFirst, c.wcFirst) << int(c.charSet);
    EXPECT_EQ(pairs[0].wcSecond, c.wcSecond) << int(c.charSet);
    EXPECT_EQ(pairs[0].fwdKern, -75);
    EXPECT_EQ(pairs[1].wcFirst, 0);
    EXPECT_EQ(pairs[1].wcSecond, 0);
    EXPECT_EQ(pairs[1].fwdKern, 0);
  }
}

TEST(DeviceFontKerningTest, AZeroPairEndsTheTableAndTheCountIsBoundedByTheData) {
  DeviceFontSpec s;
  // The zero pair in the middle ends the conversion, so 'T', 'o' is never reached and the result
  // is again 12 bytes, one pair and the end.
  s.kerning = {{'A', 'V', -80}, {0, 0, 0}, {'T', 'o', -60}};
  std::string data = MakeDeviceFontData(s);
  auto* bytes = reinterpret_cast<const BYTE*>(data.data());
  FD_KERNINGPAIR pairs[4] = {};
  EXPECT_EQ(render::FillDeviceFontKerning(pairs, 4, bytes, static_cast<DWORD>(data.size())), 12u);
  EXPECT_EQ(pairs[0].wcFirst, u'A');
  EXPECT_EQ(pairs[1].wcFirst, 0);
  // A count far above the pairs the data holds.
  s.kerning = {{'A', 'V', -80}};
  // Overrides the count written into the data while the table still holds one pair. Believing
  // 60000 would mean reading far past the end of the data.
  s.kerningCount = 60000;
  data = MakeDeviceFontData(s);
  // The string was assigned again, so its bytes may have moved and the pointer has to be taken
  // anew.
  bytes = reinterpret_cast<const BYTE*>(data.data());
  EXPECT_EQ(render::DeviceFontKerningCount(bytes, static_cast<DWORD>(data.size())), 1u);
  // No room for the pairs and their end: nothing.
  s.kerningCount.reset();
  s.kerning = {{'A', 'V', -80}, {'T', 'o', -60}};
  data = MakeDeviceFontData(s);
  bytes = reinterpret_cast<const BYTE*>(data.data());
  // Two pairs and their zero pair need room for three. The table is refused whole, not cut short.
  EXPECT_EQ(render::FillDeviceFontKerning(pairs, 2, bytes, static_cast<DWORD>(data.size())), 0u);
}

// A font is left out of the offered list when its second text equals that of the font directly
// before it. Beta repeats Alpha's "Medium", while Delta follows Gamma's "Bold" and is therefore
// offered although the text occurred earlier.
TEST_F(DeviceFontTest, ARepeatedSecondTextGivesANameRecordOnly) {
  AddFont(Named("Alpha", "Medium"), "Alpha");
  AddFont(Named("Beta", "Medium"), "Beta");
  AddFont(Named("Gamma", "Bold"), "Gamma");
  AddFont(Named("Delta", "Medium"), "Delta");  // not the text of the one before
  ASSERT_EQ(Build(), 1);
  ASSERT_EQ(Pdev()->DeviceFontCount, 3u);
  // Face indices count the offered fonts alone, so face 2 is Gamma, the third font of the data.
  // The name records keep the order of the data.
  EXPECT_EQ(FaceName(1), u"Alpha");
  EXPECT_EQ(FaceName(2), u"Gamma");
  EXPECT_EQ(FaceName(3), u"Delta");
  ASSERT_EQ(Pdev()->DeviceFontNameCount, 4u);
  EXPECT_EQ(Ids(Pdev()->DeviceFontIds), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::u16string(Pdev()->DeviceFontNames[1].faceName), u"Beta");
}

// The fonts have distinct second texts, so the failed enumeration is all that keeps them back. The
// build still succeeds: the name records do not depend on the installed fonts.
TEST_F(DeviceFontTest, WithoutAnInstalledTrueTypeListNoFontIsOffered) {
  AddFont(Named("Alpha", "A"), "Alpha");
  AddFont(Named("Beta", "B"), "Beta");
  FailFontEnumeration();
  ASSERT_EQ(Build(), 1);
  EXPECT_EQ(Pdev()->DeviceFontCount, 0u);
  EXPECT_EQ(Pdev()->DeviceFonts, nullptr);
  EXPECT_EQ(Pdev()->DeviceFontNameCount, 2u);
  EXPECT_EQ(std::u16string(Pdev()->DeviceFontNames[0].faceName), u"Alpha");
}

// The name compared is the second argument of AddFont, not the face text: "Helvetica" drops out
// because its other name "Arial" is installed.
TEST_F(DeviceFontTest, AFontWhoseSecondNameIsAnInstalledTrueTypeFaceIsNotOffered) {
  AddFont(Named("Helvetica", "A"), "Arial");
  AddFont(Named("Times", "B"), "Times");
  AddFont(Named("Courier", "C"), "Courier New");
  // The lower-case "times" differs from "Times" in case alone, and that is enough for the font to
  // stay on offer.
  SetInstalledFaces({u"Arial", u"Courier New", u"times"});
  ASSERT_EQ(Build(), 1);
  ASSERT_EQ(Pdev()->DeviceFontCount, 1u);
  EXPECT_EQ(FaceName(1), u"Times") << "names are compared exactly";
  EXPECT_EQ(Pdev()->DeviceFontNameCount, 3u);
}

TEST_F(DeviceFontTest, AModelWithoutFontRecordsBuildsNoTables) {
  // Gives the device data some content that is not a font, so the build fails for lack of font
  // records and not because the data is empty.
  writer_.Add(17, 109, render::testing::DdSizes{2100, 2970, 2100, 2970});
  EXPECT_EQ(Build(), 0);
  EXPECT_EQ(Pdev()->DeviceFontCount, 0u);
  EXPECT_EQ(Pdev()->DeviceFonts, nullptr);
  EXPECT_EQ(Pdev()->DeviceFontNames, nullptr);
  EXPECT_EQ(Pdev()->DeviceFontIds, nullptr);
}

// The id is text in hexadecimal and either case of digit is accepted: "1A" gives 26 and "2b" gives
// 43. The three fonts cover a full set of item values, a symbol set of 0 and no item rows.
TEST_F(DeviceFontTest, NameRecords) {
  DeviceFontSpec a = Named("Alpha", "A");
  a.id = "1A";
  a.pitchAndFamily = 0x31;
  a.charSet = 0;
  a.weight = 700;
  a.italic = 1;
  AddFont(a, "Alpha", 0, "Alpha-Bold", 629);
  DeviceFontSpec b = Named("Beta", "B");
  b.id = "2b";
  AddFont(b, "Beta", 0, "Beta", 0);  // symbol set 0: the default
  AddFont(Named("Gamma", "C"), "Gamma");  // no item rows
  ASSERT_EQ(Build(), 1);
  ASSERT_EQ(Pdev()->DeviceFontNameCount, 3u);
  const render::DeviceFontNameRecord* n = Pdev()->DeviceFontNames;
  EXPECT_EQ(std::u16string(n[0].faceName), u"Alpha");
  // The name is padded with spaces to 16 characters: ten of "Alpha-Bold" and six spaces.
  EXPECT_EQ(std::string(n[0].pclxlFontName), "Alpha-Bold      ");
  EXPECT_EQ(n[0].symbolSet, 629);
  EXPECT_EQ(n[0].fontId, 0x1A);
  EXPECT_EQ(n[0].pitchAndFamily, 0x31);
  EXPECT_EQ(n[0].weight, 700);
  EXPECT_EQ(n[0].italic, 1);
  EXPECT_EQ(std::string(n[1].pclxlFontName), "Beta            ");
  EXPECT_EQ(n[1].symbolSet, 590);
  EXPECT_EQ(n[1].fontId, 0x2B);
  // Without item rows the name falls back to "Courier" and the symbol set to 590, the same value
  // that replaces a symbol set of 0.
  EXPECT_EQ(std::string(n[2].pclxlFontName), "Courier         ");
  EXPECT_EQ(n[2].symbolSet, 590);
  EXPECT_EQ(Pdev()->DeviceFonts[0]->fontId, 0x1A);
}

// The name record keeps 32 characters and a NUL, one more than the 31 to which the metrics cut the
// face text. DeviceFontNameLength has to agree with the record, since both describe the same text.
TEST_F(DeviceFontTest, ALongFaceTextIsCutTo32Characters) {
  AddFont(Named(std::string(40, 'x'), "A"), "Long");
  ASSERT_EQ(Build(), 1);
  EXPECT_EQ(std::u16string(Pdev()->DeviceFontNames[0].faceName), std::u16string(32, u'x'));
  const std::string data = MakeDeviceFontData(Named(std::string(40, 'x'), "A"));
  EXPECT_EQ(render::DeviceFontNameLength(reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())),
            32u);
}

TEST_F(DeviceFontTest, TheModelsNamesNameTheMetrics) {
  Model().fonts = {"HelvDev"};
  Model().fontAttributes["HelvDev/DisplayName"] = {"Helvetica (device)"};
  Model().fontAttributes["HelvDev/*FamilyName:"] = {"Helvetica"};
  // This attribute ties the model's font to the device data: its value equals the face text
  // "HelvFace" of the first font. "Other" matches no row and so keeps its own face text.
  Model().fontAttributes["HelvDev/*XFMName:"] = {"HelvFace"};
  AddFont(Named("HelvFace", "A"), "Helvetica");
  AddFont(Named("Other", "B"), "Other");
  ASSERT_EQ(Build(), 1);
  ASSERT_NE(Pdev()->ModelFontNames, nullptr);
  EXPECT_EQ(FaceName(1), u"Helvetica (device)");
  EXPECT_EQ(StringAt(Metrics(1), Metrics(1).dpwszFamilyName), u"Helvetica");
  EXPECT_EQ(FaceName(2), u"Other");
}

// Checks the layout of the record in memory: the metrics at 696, the pairs at 1088, then the font
// data directly behind the zero pair, with nothing after it.
TEST_F(DeviceFontTest, TheRecordHoldsMetricsPairsAndACopyOfTheData) {
  DeviceFontSpec s = FullFont();
  AddFont(s, "Full");
  ASSERT_EQ(Build(), 1);
  ASSERT_EQ(Pdev()->DeviceFontCount, 1u);
  DeviceFontRecord* r = Pdev()->DeviceFonts[0];
  const std::string data = MakeDeviceFontData(s);
  EXPECT_EQ(r->version, 0x10000u);
  EXPECT_EQ(r->metricsOffset, 696u);
  EXPECT_EQ(r->kerningCount, 2u);
  EXPECT_EQ(r->kerningOffset, 1088u);
  EXPECT_EQ(r->dataSize, data.size());
  // Two pairs and the zero pair take 3 * 6 = 18 bytes, so the data begins at 1106.
  EXPECT_EQ(r->dataOffset, 1088u + 6 * 3);
  EXPECT_EQ(r->size, 1088u + 6 * 3 + data.size());
  EXPECT_EQ(std::memcmp(reinterpret_cast<const BYTE*>(r) + r->dataOffset, data.data(), data.size()), 0);
  EXPECT_EQ(r->widthTableValid, 1);
  // The lookup goes through the copy of the font data inside the record, so it keeps working when
  // the caller's data is gone.
  EXPECT_EQ(render::GetDeviceFontCharWidth(&r->widthTable, 0x42), 601);
  EXPECT_EQ(render::ExtMetricsValue(r->extendedMetrics, 14), 700);
  EXPECT_EQ(r->widths[0x43], 700);
  const FD_KERNINGPAIR* pairs = render::DeviceFontKerningPairs(r);
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs[1].wcFirst, u'T');
  EXPECT_EQ(pairs[1].fwdKern, -60);
  EXPECT_EQ(pairs[2].wcFirst, 0);
  EXPECT_EQ(render::DeviceFontMetrics(r)->cKerningPairs, 2u);
  // A font without pairs has no pair table.
  DeviceFontSpec plain;
  // The temporary strings live until the call returns, which is long enough because the record
  // takes a copy. The record lies on the PDEV's heap and goes with it, so nothing is freed here.
  render::DeviceFontRecord* p = render::CreateDeviceFontInfo(
      Pdev(), reinterpret_cast<const BYTE*>(MakeDeviceFontData(plain).data()),
      static_cast<DWORD>(MakeDeviceFontData(plain).size()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kerningOffset, 0u);
  EXPECT_EQ(render::DeviceFontKerningPairs(p), nullptr);
  // With no pairs there is not even a zero pair, and the data moves up to where the pairs would
  // have started.
  EXPECT_EQ(p->dataOffset, 1088u);
}

// The font is looked up by the number its id text stands for, so "1F" matches the value 0x1F. Beta
// is the second font, which shows that the first record is not simply taken.
TEST_F(DeviceFontTest, TheDefaultDeviceFontIsFoundByItsId) {
  DeviceFontSpec a = Named("Alpha", "A");
  a.id = "5";
  DeviceFontSpec b = Named("Beta", "B");
  b.id = "1F";
  b.charSet = 0;
  b.pitchAndFamily = 0x31;
  AddFont(a, "Alpha");
  AddFont(b, "Beta");
  ASSERT_EQ(Build(), 1);
  Model().values[384] = 0x1F;
  Model().values[385] = 120;  // 12 points
  Model().values[20] = 600;
  DEVINFO devinfo{};
  ASSERT_EQ(render::FillDefaultDeviceFont(Pdev(), &devinfo), 1);
  const LOGFONTW& f = devinfo.lfDefaultFont;
  EXPECT_EQ(std::u16string(f.lfFaceName), u"Beta");
  // 12 points at 600 dots per inch are 12 * 600 / 72 = 100. The minus sign tells GDI that this is
  // the character height and not the cell height.
  EXPECT_EQ(f.lfHeight, -100);
  EXPECT_EQ(f.lfWidth, 0);
  EXPECT_EQ(f.lfWeight, 400);
  EXPECT_EQ(f.lfItalic, 0);
  EXPECT_EQ(f.lfCharSet, 0);
  EXPECT_EQ(f.lfPitchAndFamily, 0x31);
  Model().values[384] = 0x20;
  EXPECT_EQ(render::FillDefaultDeviceFont(Pdev(), &devinfo), 0) << "no font has that id";
}

// Fonts without a set of their own share one that is made on first use and handed out again
// afterwards, so the pointers can be compared.
TEST_F(DeviceFontTest, AnsiFontsShareTheCommonGlyphSet) {
  AddFont(Named("Alpha", "A"), "Alpha");
  DeviceFontSpec jis = Named("Mincho", "M");
  jis.charSet = 0x80;
  AddFont(jis, "Mincho");
  ASSERT_EQ(Build(), 1);
  FD_GLYPHSET* common = render::GetCommonGlyphSet();
  ASSERT_NE(common, nullptr);
  EXPECT_EQ(render::FindGlyphTree(Pdev(), 1), common);
  EXPECT_EQ(render::GetCommonGlyphSet(), common) << "made once";
  // Faces run from 1 to 2 here, so 0 and 3 are the nearest values outside and both give null.
  EXPECT_EQ(render::FindGlyphTree(Pdev(), 0), nullptr);
  EXPECT_EQ(render::FindGlyphTree(Pdev(), 3), nullptr);
  // The Shift-JIS font's set comes from the resource module, which this
  // PDEV has not loaded.
  EXPECT_EQ(render::FindGlyphTree(Pdev(), 2), nullptr);
  // The common set belongs to the process and not to the PDEV, so it has to be released here,
  // after the last use of the pointer.
  render::FreeCommonGlyphSet();
}

// The bytes of a glyph-set resource: {size, accelerators, glyphs, runs,
// runs {first, count, 32 bits}, handles}.
std::string GlyphSetResource(const std::vector<std::pair<uint16_t, std::vector<uint32_t>>>& runs,
                             uint32_t claimedRuns = UINT32_MAX) {
  // Written byte by byte, low byte first, so the layout does not depend on the padding of a
  // structure.
  std::string b;
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&b](uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
  };
  uint32_t glyphs = 0;
  for (const auto& run : runs) glyphs += static_cast<uint32_t>(run.second.size());
  // Not the real size, which is 60 bytes for the three runs of the first test below. That set is
  // built all the same, so the field is not held against the length passed in.
  u32(999);
  u32(7);
  u32(glyphs);
  // UINT32_MAX asks for the true count, so a test that wants a huge false count has to use another
  // value.
  u32(claimedRuns == UINT32_MAX ? static_cast<uint32_t>(runs.size()) : claimedRuns);
  for (const auto& run : runs) {
    u16(run.first);
    u16(static_cast<uint16_t>(run.second.size()));
    u32(0);
  }
  // The handles follow all the run headers in run order, so the place of a run's handles depends
  // on the lengths of the runs before it.
  for (const auto& run : runs)
    for (uint32_t h : run.second) u32(h);
  return b;
}

// Runs of 3, 2 and 0 glyphs. The second run's handles begin after the first three, and the empty
// run at the end is accepted and kept.
TEST(ResourceGlyphSetTest, RunsWithTheirOwnHandles) {
  const std::string bytes = GlyphSetResource({{0x20, {1, 2, 3}}, {0x3000, {10, 11}}, {0xFF61, {}}});
  FD_GLYPHSET* set = render::BuildResourceGlyphSet(reinterpret_cast<const BYTE*>(bytes.data()),
                                                   static_cast<DWORD>(bytes.size()));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->flAccel, 7u);
  EXPECT_EQ(set->cGlyphsSupported, 5u);
  ASSERT_EQ(set->cRuns, 3u);
  EXPECT_EQ(set->awcrun[0].wcLow, 0x20);
  ASSERT_EQ(set->awcrun[0].cGlyphs, 3);
  EXPECT_EQ(set->awcrun[0].phg[2], 3u);
  EXPECT_EQ(set->awcrun[1].wcLow, 0x3000);
  ASSERT_EQ(set->awcrun[1].cGlyphs, 2);
  EXPECT_EQ(set->awcrun[1].phg[0], 10u);
  EXPECT_EQ(set->awcrun[1].phg[1], 11u);
  EXPECT_EQ(set->awcrun[2].cGlyphs, 0);
  // The handles live inside the set's own block.
  const auto* begin = reinterpret_cast<const BYTE*>(set);
  const auto* handle = reinterpret_cast<const BYTE*>(set->awcrun[1].phg + 1);
  // The pointers of the runs lead into the same allocation, within cjThis, so the single
  // GlobalFree below releases everything.
  EXPECT_GT(handle, begin);
  EXPECT_LE(handle + 4, begin + set->cjThis);
  GlobalFree(set);
}

TEST(ResourceGlyphSetTest, ResourcesThatClaimMoreThanTheyHoldAreRefused) {
  // One run of three handles makes 16 + 8 + 12 = 36 bytes, the valid data from which the cut cases
  // are taken.
  const std::string whole = GlyphSetResource({{0x20, {1, 2, 3}}});
  struct Case {
    const char* what;
    std::string bytes;
  };
  // 5000 runs would need 40000 bytes of headers where the data has 28 bytes in all. 0xFFFFFFFE
  // runs of 8 bytes come to 0xFFFFFFF0 in 32 bits, and adding the 16-byte header wraps to 0, which
  // would pass a size check done in 32 bits.
  const Case cases[] = {
      {"header cut", whole.substr(0, 12)},
      {"handles cut", whole.substr(0, whole.size() - 1)},
      {"more runs than bytes", GlyphSetResource({{0x20, {1}}}, 5000)},
      {"a run count that overflows", GlyphSetResource({{0x20, {1}}}, 0xFFFFFFFF - 1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render::BuildResourceGlyphSet(reinterpret_cast<const BYTE*>(c.bytes.data()),
                                            static_cast<DWORD>(c.bytes.size())),
              nullptr)
        << c.what;
  }
  // A null pointer is refused even with a size that would cover the header.
  EXPECT_EQ(render::BuildResourceGlyphSet(nullptr, 100), nullptr);
}

}  // namespace
