/*
 * Draws strings through DrawTextOut and calls its helpers directly, then checks the PCL XL
 * operators or the TextFontState that result. The fixture gives a PDEV whose TrueType fonts are
 * downloaded as outlines; a test makes a font, lays out or hand-builds a string, draws it and
 * reads the output with NewOperators, which returns what was written since its last call. The PDEV
 * remembers downloaded fonts and the attributes last written, so tests that loop over output cases
 * call Restart between them, while the caching tests rely on that memory.
 */
#include "render/pclxl/text_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/engine_fonts.h"
#include "compat/engine_objects.h"
#include "render/pclxl/downloaded_fonts.h"
#include "render/pclxl/drawing.h"
#include "render/testing/graphics_fixture.h"

namespace render {
namespace {

using kphost::pclxl::Operator;
using Ops = std::vector<const Operator*>;

// The expected font names come from this font, so it must be installed at this path; otherwise
// Font() fails the test.
const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextOutputTest : public testing::GraphicsTest {
 protected:
  // The two values are set after the base set-up, so a test starts with them in force and may
  // still change them before it draws.
  void SetUp() override {
    GraphicsTest::SetUp();
    Model().values[17] = 0;    // TrueType fonts are downloaded
    Model().values[1335] = 0;  // as outlines
  }
  // The em of 2048 font units is mapped to 100 device units, which is where the CharSize of 100
  // expected below comes from. EXPECT is used because an ASSERT cannot return from a function with
  // a result.
  std::unique_ptr<compat::EngineFont> Font(FLONG simulations = 0) {
    compat::FontRealization how;
    how.simulations = simulations;
    how.xform = compat::EmTransform(100, 2048);
    auto font = compat::EngineFont::TrueType(kSans, how);
    EXPECT_NE(font, nullptr);
    return font;
  }
  // The default mix holds R2_COPYPEN (0x0D) in both its foreground and its background byte. The
  // string and the brush live only until the call returns.
  BOOL Draw(compat::EngineFont& font, const compat::StringLayout& layout, MIX mix = 0x0D0D) {
    auto text = compat::EngineString::Make(layout, &font);
    EXPECT_NE(text, nullptr);
    auto black = compat::Brush::Solid(0);
    return DrawTextOut(Surface(), text->so(), font.fo(), nullptr, nullptr, nullptr, black->get(), nullptr, &origin_,
                       mix);
  }
  // The positions are stored in the string object, so this overload covers strings that need no
  // enumeration; EnumeratedBatchesEachBecomeARun covers the others.
  BOOL Draw(compat::EngineFont& font, const std::u16string& text, POINTL at = {100, 200}) {
    compat::StringLayout layout = compat::LayOutString(font, text, at);
    layout.positionsInObject = true;
    return Draw(font, layout);
  }
  // The font list belongs to the PDEV, so it is reset before the base class tears the fixture
  // down.
  void TearDown() override {
    ResetDownloadedFontList(&Pdev()->FontDownload);
    GraphicsTest::TearDown();
  }
  POINTL origin_{0, 0};
};

// A lone glyph still needs one spacing entry, and a horizontal line needs no Y spacing. Glyph 0 of
// a TrueType font is the missing glyph, so the 0 in TextData is a code given by the download and
// not the font's index for A.
TEST_F(TextOutputTest, OneGlyphSendsXSpacingZero) {
  auto font = Font();
  ASSERT_TRUE(Draw(*font, u"A"));
  const Operator* text = FirstOf(NewOperators(), "Text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Array("XSpacingData"), (testing::Numbers{0}));
  EXPECT_FALSE(text->Has("YSpacingData"));
  EXPECT_EQ(text->Array("TextData"), (testing::Numbers{0}));
}

// The string runs leftwards with a fixed pitch of 40: 300 to 260 and 260 to 220 give -40 twice.
// The last glyph has no successor, so its entry is 0.
TEST_F(TextOutputTest, ReversedFixedPitchSendsNegativeSpacing) {
  auto font = Font();
  compat::StringLayout layout;
  layout.glyphs = {font->GlyphOf(u'a'), font->GlyphOf(u'b'), font->GlyphOf(u'c')};
  layout.positions = {{300, 100}, {260, 100}, {220, 100}};
  layout.text = u"abc";
  layout.flAccel = SO_HORIZONTAL | SO_REVERSED;
  layout.ulCharInc = 40;
  layout.positionsInObject = true;
  ASSERT_TRUE(Draw(*font, layout));
  const Operator* text = FirstOf(NewOperators(), "Text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Array("XSpacingData"), (testing::Numbers{-40, -40, 0}));
}

// The two runs differ only in their y position, so the second one needs a new cursor and its text
// but no font, scale or angle.
TEST_F(TextOutputTest, EqualRunsSelectTheFontAndAttributesOnce) {
  auto font = Font();
  ASSERT_TRUE(Draw(*font, u"Hello", {100, 200}));
  ASSERT_TRUE(Draw(*font, u"Hello", {100, 400}));
  const Ops ops = NewOperators();
  EXPECT_EQ(Count(ops, "SetFont"), 1u);
  EXPECT_EQ(Count(ops, "SetCharScale"), 1u);
  EXPECT_EQ(Count(ops, "SetCharAngle"), 1u);
  EXPECT_EQ(Count(ops, "SetCursor"), 2u);
  EXPECT_EQ(Count(ops, "Text"), 2u);
  EXPECT_EQ(Count(ops, "BeginFontHeader"), 1u);
  const Operator* setFont = FirstOf(ops, "SetFont");
  EXPECT_EQ(setFont->Text("FontName"), "DejaVu Sans:OL");
  EXPECT_EQ(setFont->Int("SymbolSet"), 590);
  EXPECT_NEAR(*setFont->Real("CharSize"), 100.0, 0.01);
  // The spacing is the glyphs' advances.
  const Operator* text = FirstOf(ops, "Text");
  ASSERT_TRUE(text->Array("XSpacingData"));
  // One entry for each of the five glyphs, the last one included.
  EXPECT_EQ(text->Array("XSpacingData")->size(), 5u);
}

// Freeing the fonts must also make the PDEV forget which font is selected. Otherwise the second
// draw would find its font unchanged, leave out SetFont and print with a font the device has
// removed.
TEST_F(TextOutputTest, AfterTheFontsAreFreedTheSameSelectionIsWrittenAgain) {
  auto font = Font();
  ASSERT_TRUE(Draw(*font, u"Hi"));
  // Discards the output of the first draw, so that the next call returns nothing but what
  // FreeDownloadedFonts writes.
  NewOperators();
  ASSERT_EQ(FreeDownloadedFonts(Pdev()), 0);
  const Ops removed = NewOperators();
  EXPECT_EQ(Names(removed), (testing::Strings{"RemoveFont"}));
  ASSERT_TRUE(Draw(*font, u"Hi"));
  const Ops ops = NewOperators();
  EXPECT_EQ(Count(ops, "BeginFontHeader"), 1u);
  EXPECT_EQ(Count(ops, "SetFont"), 1u);
}

TEST_F(TextOutputTest, ItalicSimulationAddsShearAndBoldAddsBoldValue) {
  struct Case {
    FLONG simulations;
    double shear;
    double bold;
  };
  for (const Case c : {Case{0, 0.0, 0.0}, Case{FO_SIM_ITALIC, 0.3162, 0.0}, Case{FO_SIM_BOLD, 0.0, 0.015}}) {
    // Attributes are written only when they change. The bold value is 0 in both of the first two
    // cases, so without a restart the second would have no SetCharBoldValue and the null check
    // would fail.
    Restart();
    ResetDownloadedFontList(&Pdev()->FontDownload);
    auto font = Font(c.simulations);
    ASSERT_TRUE(Draw(*font, u"x"));
    const Ops ops = NewOperators();
    const Operator* shear = FirstOf(ops, "SetCharShear");
    ASSERT_NE(shear, nullptr);
    EXPECT_NEAR(shear->XyOf("CharShear")->x, c.shear, 1e-5) << c.simulations;
    const Operator* bold = FirstOf(ops, "SetCharBoldValue");
    ASSERT_NE(bold, nullptr);
    EXPECT_NEAR(*bold->Real("CharBoldValue"), c.bold, 1e-6);
  }
}

// The foreground mix is the index into the table: 13 (R2_COPYPEN) expects 0xF0, 1 (R2_BLACK)
// expects 0x00, and 0 expects 0xFF.
TEST_F(TextOutputTest, EachMixGivesItsRop) {
  const int expected[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                            0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
  auto black = compat::Brush::Solid(0);
  for (MIX mix = 0; mix < 16; ++mix) {
    Restart();
    // The foreground is the low byte of the mix. The background byte stays at 0x0D throughout, so
    // the ROP can vary with the foreground alone.
    ASSERT_EQ(SelectTextBrush(Pdev(), black->get(), 2, mix | 0x0D00, 0), 1);
    const Operator* rop = FirstOf(NewOperators(), "SetROP");
    ASSERT_NE(rop, nullptr) << mix;
    EXPECT_EQ(rop->Int("ROP3"), expected[mix]) << mix;
  }
}

TEST_F(TextOutputTest, FontMatrixGivesAngleScaleAndShear) {
  struct Case {
    float m[4];
    int angle;
    double scaleX, scaleY, shearX;
  };
  // A mirrored y axis must come out as a negative scaleY and not as a turn. In the last case the
  // axes (2, 0) and (1, 2) are 63.43 degrees apart; with the whole 63 degrees, scaleY is sqrt(5) *
  // sin 63 = 1.99235 instead of 2, which is why the tolerance is wide.
  const Case cases[] = {
      {{2, 0, 0, 2}, 0, 2, 2, 0},
      {{0, -2, 2, 0}, 90, 2, 2, 0},
      {{-2, 0, 0, -2}, 180, 2, 2, 0},
      {{2, 0, 0, -2}, 0, 2, -2, 0},
      {{2, 0, 1, 2}, 0, 2, 1.99235, -0.50758},  // 63 degrees between the axes
  };
  for (const Case& c : cases) {
    TextFontState s{};
    ASSERT_EQ(DecomposeFontTransform(c.m, &s), 0);
    EXPECT_EQ(s.charAngle, c.angle) << c.m[0] << " " << c.m[1] << " " << c.m[2] << " " << c.m[3];
    EXPECT_NEAR(s.scaleX, c.scaleX, 1e-3);
    EXPECT_NEAR(s.scaleY, c.scaleY, 2e-2);
    EXPECT_NEAR(s.shearX, c.shearX, 2e-2);
  }
}

// A copy of the font's metrics under another face name.
std::vector<BYTE> RenamedMetrics(const IFIMETRICS& ifi, const std::u16string& face) {
  // The name follows the fixed structure. The extra character is its terminator, already zero from
  // the fill.
  std::vector<BYTE> bytes(sizeof(IFIMETRICS) + (face.size() + 1) * 2 + 8, 0);
  std::memcpy(bytes.data(), &ifi, sizeof(IFIMETRICS));
  auto* copy = reinterpret_cast<IFIMETRICS*>(bytes.data());
  copy->cjThis = static_cast<ULONG>(bytes.size());
  // All four names share the one string behind the structure.
  copy->dpwszFaceName = copy->dpwszFamilyName = copy->dpwszStyleName = copy->dpwszUniqueName = sizeof(IFIMETRICS);
  // This offset and the next are cleared because the data they referred to in the font's own
  // metrics is not copied.
  copy->dpFontSim = 0;
  copy->dpCharSets = 0;
  std::memcpy(bytes.data() + sizeof(IFIMETRICS), face.data(), face.size() * 2);
  return bytes;
}

// The leading @ marks a vertical face. The method is passed in as TrueType and must come back as
// bitmap, since the function may change its caller's choice.
TEST_F(TextOutputTest, VerticalFaceGoesAsBitmapsWithVerticalModes) {
  auto font = Font();
  const std::vector<BYTE> metrics = RenamedMetrics(font->metrics(), u"@DejaVu Sans");
  BYTE method = kTextTrueType;
  TextFontState state{};
  TrueTypeFontInfo info{};
  ASSERT_EQ(ComputeTextFontState(Pdev(), font->fo(), nullptr, &method, 0xFFFF, &state, &info,
                                 reinterpret_cast<const IFIMETRICS*>(metrics.data())),
            0);
  EXPECT_EQ(method, kTextBitmap);
  EXPECT_EQ(state.subMode, 1);
  EXPECT_EQ(state.writingMode, 1);
  // The same symbol set as in the bitmap drawing test below; an outline download selects 590.
  EXPECT_EQ(state.symbolSet, 309);
  const std::string name = state.fontName;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(name.rfind("@DejaVu Sans:", 0), 0u) << name;
  EXPECT_NE(name.find(":BM"), std::string::npos) << name;
}

// Such faces share one name, so a number from the FONTOBJ tells them apart: iTTUniq for outlines
// and iUniq for bitmaps, both in hexadecimal.
TEST_F(TextOutputTest, EudcFacesCarryTheirUniqueNumber) {
  auto font = Font();
  const std::vector<BYTE> metrics = RenamedMetrics(font->metrics(), u"EUDC");
  const auto* ifi = reinterpret_cast<const IFIMETRICS*>(metrics.data());
  // A copy, so that the numbers can be set without altering the font's own object.
  FONTOBJ fo = *font->fo();
  fo.iTTUniq = 0xAB12;
  fo.iUniq = 0x77;
  TextFontState state{};
  ASSERT_EQ(BuildTextFontName(Pdev(), &fo, nullptr, kTextTrueType, 0xFFFF, ifi, &state), 0);
  EXPECT_STREQ(state.fontName, "EUDC:ab12:OL");
  state = TextFontState{};
  state.charSize = 1.0f;
  state.scaleX = 1.0f;
  state.charAngle = 90;
  ASSERT_EQ(BuildTextFontName(Pdev(), &fo, nullptr, kTextBitmap, 0xFFFF, ifi, &state), 0);
  // A bitmap serves one size, angle and scale, so these are part of the name: 3F800000 is the bit
  // pattern of 1.0f and 005A is 90. The angle in the state then drops to 0, because the images
  // already hold the rotation.
  EXPECT_STREQ(state.fontName, "EUDC:77:3F800000:005A:3F800000:BM");
  EXPECT_EQ(state.charAngle, 0);
}

// The two names differ only in their 120th character, which a plain cut would lose, and both fonts
// would then be taken for one. The suffix must survive the shortening as well.
TEST_F(TextOutputTest, LongFaceNamesAreCutToTheNameFieldAndStayDistinct) {
  auto font = Font();
  const std::u16string a(120, u'a');
  std::u16string b = a;
  b.back() = u'b';
  TextFontState sa{}, sb{};
  const std::vector<BYTE> ma = RenamedMetrics(font->metrics(), a), mb = RenamedMetrics(font->metrics(), b);
  ASSERT_EQ(BuildTextFontName(Pdev(), font->fo(), nullptr, kTextTrueType, 0xFFFF,
                              reinterpret_cast<const IFIMETRICS*>(ma.data()), &sa), 0);
  ASSERT_EQ(BuildTextFontName(Pdev(), font->fo(), nullptr, kTextTrueType, 0xFFFF,
                              reinterpret_cast<const IFIMETRICS*>(mb.data()), &sb), 0);
  EXPECT_LE(std::strlen(sa.fontName), kDownloadedFontNameBytes);
  EXPECT_STRNE(sa.fontName, sb.fontName);
  EXPECT_EQ(std::string(sa.fontName).substr(std::strlen(sa.fontName) - 3), ":OL");
}

TEST_F(TextOutputTest, GlyphIndexTextNeverUsesADeviceFont) {
  FONTOBJ fo{};
  fo.flFontType = FO_TYPE_DEVICE;
  fo.iFace = 1;
  STROBJ so{};
  so.flAccel = SO_GLYPHINDEX_TEXTOUT;
  BYTE method = 0;
  // The index and the flag start with values other than the expected ones, so the call has to
  // write both.
  DWORD index = 0;
  int glyphIndex = 0;
  ASSERT_EQ(ClassifyTextFont(Pdev(), &fo, &so, &method, &index, &glyphIndex), 0);
  EXPECT_NE(method, kTextDeviceFont);
  EXPECT_EQ(glyphIndex, 1);
  EXPECT_EQ(index, 0xFFFFu);
  // Without the glyph indices the device face must be one the PDEV has.
  so.flAccel = 0;
  EXPECT_EQ(ClassifyTextFont(Pdev(), &fo, &so, &method, &index, &glyphIndex), -1);
}

// In Shift-JIS the yen sign has the code 0x5C, the backslash of ASCII, and a no-break space
// becomes a plain space. With the symbol character set of the second record, 0xF041 loses its
// 0xF000 instead, and the yen sign stays.
TEST_F(TextOutputTest, ShiftJisDeviceFontTurnsYenIntoBackslash) {
  WCHAR face[] = u"Mincho";
  DeviceFontNameRecord names[2] = {};
  names[0].faceName = face;
  names[0].charSet = 0x80;
  names[1].faceName = face;
  names[1].charSet = 2;
  Pdev()->DeviceFontNames = names;
  Pdev()->DeviceFontNameCount = 2;
  FONTOBJ fo{};
  fo.flFontType = FO_TYPE_DEVICE;
  WCHAR text[] = {0x00A5, 0x00A0, u'A', 0xF041};
  BYTE method = kTextDeviceFont;
  CheckDeviceFontCoverage(Pdev(), &fo, 4, &method, text, 0);
  EXPECT_EQ((std::vector<int>(text, text + 4)), (std::vector<int>{0x5C, 0x20, 'A', 0xF041}));
  WCHAR symbols[] = {0xF041, 0x00A5};
  CheckDeviceFontCoverage(Pdev(), &fo, 2, &method, symbols, 1);
  EXPECT_EQ((std::vector<int>(symbols, symbols + 2)), (std::vector<int>{0x41, 0xA5}));
  EXPECT_EQ(method, kTextDeviceFont);
  // The records are on this test's stack, so the PDEV must let go of them before the test returns.
  // The checks above are EXPECTs, which let these lines run even after a failure; an ASSERT would
  // skip them.
  Pdev()->DeviceFontNames = nullptr;
  Pdev()->DeviceFontNameCount = 0;
}

TEST_F(TextOutputTest, BitmapGlyphsCarryTheEnginesImage) {
  Model().values[1335] = 1;  // TrueType fonts as bitmaps
  auto font = Font();
  ASSERT_TRUE(Draw(*font, u"R"));
  const Ops ops = NewOperators();
  const Operator* header = FirstOf(ops, "ReadFontHeader");
  ASSERT_NE(header, nullptr);
  // The fixed size of the header that BuildBitmapFontHeader fills: 254 at byte 4, the segment tag
  // from byte 8 and the x resolution at byte 14.
  ASSERT_EQ(header->data.size(), 24u);
  EXPECT_EQ(header->data[4], 254);
  EXPECT_EQ(header->data[8], 'B');
  EXPECT_EQ((header->data[14] << 8) | header->data[15], 600);
  const Operator* ch = FirstOf(ops, "ReadChar");
  ASSERT_NE(ch, nullptr);
  const GLYPHDATA* glyph = font->Glyph(font->GlyphOf(u'R'));
  ASSERT_NE(glyph, nullptr);
  const GLYPHBITS* bits = glyph->gdf.pgb;
  const auto& d = ch->data;
  // Must come before the fixed offsets are read, as a shorter record would be overrun.
  ASSERT_GE(d.size(), 10u);
  EXPECT_EQ(static_cast<int16_t>((d[2] << 8) | d[3]), bits->ptlOrigin.x);
  // The sign flips because y grows downwards in the engine's glyph and upwards in the character
  // data.
  EXPECT_EQ(static_cast<int16_t>((d[4] << 8) | d[5]), -bits->ptlOrigin.y);
  EXPECT_EQ((d[6] << 8) | d[7], bits->sizlBitmap.cx);
  EXPECT_EQ((d[8] << 8) | d[9], bits->sizlBitmap.cy);
  // Rows are padded to whole bytes: a glyph 17 pixels wide takes 3 bytes a row.
  const size_t rows = static_cast<size_t>((bits->sizlBitmap.cx + 7) / 8) * bits->sizlBitmap.cy;
  ASSERT_EQ(d.size(), 10 + rows);
  EXPECT_TRUE(std::equal(d.begin() + 10, d.end(), bits->aj));
  const Operator* setFont = FirstOf(ops, "SetFont");
  EXPECT_EQ(setFont->Int("SymbolSet"), 309);
}

TEST_F(TextOutputTest, DamagedPdevOrMissingObjectsAreRefused) {
  auto font = Font();
  compat::StringLayout layout = compat::LayOutString(*font, u"A", {1, 1});
  auto text = compat::EngineString::Make(layout, font.get());
  auto black = compat::Brush::Solid(0);
  // Clears the error so that the code checked below must come from this call; the same is done
  // before the second one.
  SetLastError(0);
  EXPECT_FALSE(DrawTextOut(Surface(), nullptr, font->fo(), nullptr, nullptr, nullptr, black->get(), nullptr, &origin_,
                           0x0D0D));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  Pdev()->TrailMarker = 0;
  SetLastError(0);
  EXPECT_FALSE(DrawTextOut(Surface(), text->so(), font->fo(), nullptr, nullptr, nullptr, black->get(), nullptr,
                           &origin_, 0x0D0D));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Restored so that the fixture tears down a PDEV with an intact marker.
  Pdev()->TrailMarker = kRenderPdevMarker;
}

// With the positions outside the string object, DrawTextOut has to enumerate them. Six glyphs in
// batches of 4 give runs of 4 and 2.
TEST_F(TextOutputTest, EnumeratedBatchesEachBecomeARun) {
  auto font = Font();
  compat::StringLayout layout = compat::LayOutString(*font, u"abcdef", {50, 50});
  layout.positionsInObject = false;
  layout.batch = 4;
  ASSERT_TRUE(Draw(*font, layout));
  const Ops ops = NewOperators();
  ASSERT_EQ(Count(ops, "Text"), 2u);
  std::vector<size_t> sizes;
  for (const Operator* op : ops)
    if (std::string(op->name) == "Text") sizes.push_back(op->Array("TextData")->size());
  EXPECT_EQ(sizes, (std::vector<size_t>{4, 2}));
}

}  // namespace
}  // namespace render
