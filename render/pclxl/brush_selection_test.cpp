// GDI brushes as pen and brush sources, read back through the host's
// reader: solid colours (their byte order, grey and black-and-white
// conversions), the pen's ROP filter, hatches and bitmap patterns realized
// by the plug-in's own DrvRealizeBrush, the constant-alpha and dual-pass
// patterns, and the pattern pixel's size.
#include "render/pclxl/brush_selection.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/engine_objects.h"
#include "compat/windows.h"
#include "render/pclxl/drawing.h"
#include "render/testing/graphics_fixture.h"

namespace render {
namespace {

using testing::Numbers;
using testing::Strings;

// Adds two helpers to the graphics fixture: one builds brushes that go through the real
// realization code, the other picks the palette out of the operators read back.
class BrushSelectionTest : public testing::GraphicsTest {
 protected:
  // A pattern brush of `pattern` (with the translation `xlate`) that the
  // engine realizes with the plug-in's DrvRealizeBrush for the PDEV's
  // surface.
  std::unique_ptr<compat::Brush> PatternBrush(SURFOBJ* pattern, XLATEOBJ* xlate, ULONG hatch) {
    // The brush is given plain pointers to the bitmap and the translation, so the tests keep both
    // alive until the selection has realized it. A `hatch` below 6 selects a standard hatch, 6 and
    // above the bitmap itself.
    compat::BrushPattern p;
    p.realize = RealizeDeviceBrush;
    p.target = Surface();
    p.pattern = pattern;
    p.xlate = xlate;
    p.hatch = hatch;
    return compat::Brush::Pattern(p);
  }
  // The palette bytes of the pattern's SetColorSpace.
  static std::vector<double> PaletteOf(const std::vector<const kphost::pclxl::Operator*>& ops) {
    // A solid colour's SetColorSpace carries no palette and is passed over. The first palette
    // found is returned, an empty list when there is none.
    for (const auto* op : ops)
      if (op->name == std::string("SetColorSpace") && op->Has("PaletteData")) return *op->Array("PaletteData");
    return {};
  }
};

TEST_F(BrushSelectionTest, ASolidColourIsWrittenRedFirst) {
  const BYTE colour[3] = {0x10, 0x20, 0x30};  // blue, green, red
  // Three different bytes make a swapped order visible.
  ASSERT_EQ(SelectSolidColour(Pdev(), colour, kSelectPenAndBrush, 0), 1);
  const auto ops = NewOperators();
  // One SetColorSpace serves both sources although the code asks for the space before each, so an
  // unchanged space is not written again.
  ASSERT_EQ(Names(ops), (Strings{"SetColorSpace", "SetPenSource", "SetBrushSource"}));
  EXPECT_EQ(ops[0]->Int("ColorSpace"), kColorSpaceRgb);
  EXPECT_EQ(ops[1]->Array("RGBColor"), (Numbers{0x30, 0x20, 0x10}));
  EXPECT_EQ(ops[2]->Array("RGBColor"), (Numbers{0x30, 0x20, 0x10}));
}

TEST_F(BrushSelectionTest, TheSettingsSendNeutralColoursAsGreyAndMonochromeOnesAsBlack) {
  struct Case {
    const char* name;
    // Written to settings 270, 455 and 454 in this order before each selection.
    int32_t mode, neutral, blackAndWhite;
    BYTE colour[3];
    // The expected colour space decides whether `value` is compared as one grey level or as three
    // RGB components.
    BYTE space;
    Numbers value;  // GrayLevel or RGBColor
  } cases[] = {
      {"grey switch", 2, 2, 0, {200, 200, 200}, kColorSpaceGray, {200}},
      {"not quite grey", 2, 2, 0, {200, 201, 200}, kColorSpaceRgb, {200, 201, 200}},
      {"text only switch", 2, 1, 0, {200, 200, 200}, kColorSpaceRgb, {200, 200, 200}},
      {"grey switch in monochrome", 1, 2, 0, {90, 90, 90}, kColorSpaceRgb, {90, 90, 90}},
      {"black and white", 1, 0, 2, {254, 255, 255}, kColorSpaceRgb, {0, 0, 0}},
      {"white stays", 1, 0, 3, {255, 255, 255}, kColorSpaceRgb, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several neighbouring cases expect the same colour space. Without a restart the space would
    // already be in force, and the SetColorSpace checked below would be missing.
    Restart();
    Model().values[270] = c.mode;
    Model().values[455] = c.neutral;
    Model().values[454] = c.blackAndWhite;
    ASSERT_EQ(SelectSolidColour(Pdev(), c.colour, kSelectBrush, 0), 1);
    const auto ops = NewOperators();
    ASSERT_EQ(Names(ops), (Strings{"SetColorSpace", "SetBrushSource"}));
    EXPECT_EQ(ops[0]->Int("ColorSpace"), c.space);
    if (c.space == kColorSpaceGray)
      EXPECT_EQ(ops[1]->Int("GrayLevel"), c.value[0]);
    else
      EXPECT_EQ(ops[1]->Array("RGBColor"), c.value);
  }
}

TEST_F(BrushSelectionTest, APenTakesOnlyFourRops) {
  auto solid = compat::Brush::Solid(0x000000);
  struct Case {
    // Both bytes hold the same mix, and MixToRopWord uses the low four bits of each: 0x0D0D picks
    // table entry 13, 0xF0, for foreground and background.
    MIX mix;
    // The ROPs expected in the output, after the pen's filter and for the brush without it.
    int pen, brush;
  } cases[] = {
      {0x0D0D, 0xF0, 0xF0},  // copy pen
      {0x0909, 0xA0, 0xA0},  // mask pen
      {0x0B0B, 0xAA, 0xAA},  // no operation
      {0x0C0C, 0xF0, 0xAF},  // merge not pen: the pen draws
      {0x0F0F, 0xFA, 0xFA},  // merge pen
      {0x0707, 0xF0, 0x5A},  // xor pen: the pen draws
      {0x0101, 0xF0, 0x00},  // black
      {0x1010, 0xF0, 0xFF},  // white (16 is 0)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mix);
    Restart();
    const ROP4 rop = MixToRopWord(c.mix);
    // Pen and brush are selected from the same ROP word, so a difference between them comes from
    // the filter.
    ASSERT_EQ(SelectBrush(Pdev(), kSelectPen, nullptr, solid->get(), &rop), 1);
    ASSERT_EQ(SelectBrush(Pdev(), kSelectBrush, nullptr, solid->get(), &rop), 1);
    const auto ops = NewOperators();
    std::vector<int64_t> rops;
    for (const auto* op : ops)
      if (op->name == std::string("SetROP")) rops.push_back(*op->Int("ROP3"));
    // When pen and brush end up with the same ROP, the second selection writes nothing new and a
    // single SetROP is expected.
    const std::vector<int64_t> expected =
        c.pen == c.brush ? std::vector<int64_t>{c.pen} : std::vector<int64_t>{c.pen, c.brush};
    EXPECT_EQ(rops, expected);
  }
}

TEST_F(BrushSelectionTest, NoBrushSetsOnlyTheRopAndOpaqueTransfer) {
  // The high byte 0xAA would make a pattern's background transparent; with no brush it has no
  // effect and the modes are opaque. The low byte 0x5A is not a pen ROP and becomes 0xF0.
  const ROP4 rop = 0xAA5A;
  ASSERT_EQ(SelectBrush(Pdev(), kSelectPen, nullptr, nullptr, &rop), 1);
  const auto ops = NewOperators();
  // The paint mode is written before the source mode, the order in TransferModes.
  ASSERT_EQ(Names(ops), (Strings{"SetROP", "SetPatternTxMode", "SetSourceTxMode"}));
  EXPECT_EQ(ops[0]->Int("ROP3"), 0xF0);
  EXPECT_EQ(ops[1]->Int("TxMode"), 0);
}

TEST_F(BrushSelectionTest, AHatchOnATransparentBackgroundIsWhiteAndTransparentBehind) {
  // With a hatch number below 6 these pixels are not used; the brush takes just its two colours
  // from the translation.
  auto hatchBits = compat::Surface::Bitmap(BMF_1BPP, 8, 8, true);
  // Entry 0 the background, entry 1 the hatch's colour (red).
  auto xlate = compat::Translation::Table({0x00FFFFFF, 0x00FF0000});
  auto brush = PatternBrush(hatchBits->get(), xlate->get(), 3);  // backward diagonal
  // Background ROP 0xAA, foreground ROP 0xF0.
  const ROP4 transparent = 0xAAF0;
  const POINTL origin{4, 5};
  ASSERT_EQ(SelectBrush(Pdev(), kSelectBrush, &origin, brush->get(), &transparent), 1);
  const auto ops = NewOperators();
  EXPECT_EQ(FirstOf(ops, "SetSourceTxMode")->Int("TxMode"), 1);
  EXPECT_EQ(FirstOf(ops, "SetPatternTxMode")->Int("TxMode"), 1);
  EXPECT_EQ(PaletteOf(ops), (Numbers{255, 0, 0, 255, 255, 255})) << "the hatch red, then white";
  const auto* begin = FirstOf(ops, "BeginRastPattern");
  ASSERT_NE(begin, nullptr);
  // The hatch is 16 pixels wide, whatever the 8 x 8 bitmap it was made with.
  EXPECT_EQ(begin->Int("SourceWidth"), 16);
  EXPECT_EQ(begin->Int("ColorDepth"), kColorDepth1Bit);
  const auto* rows = FirstOf(ops, "ReadRastPattern");
  ASSERT_NE(rows, nullptr);
  // 16 rows of 2 pattern bytes and 2 padding bytes.
  ASSERT_EQ(rows->data.size(), 64u);
  // A diagonal: one pair of hatch pixels in each row, the padding unset.
  for (int y = 0; y < 16; ++y) {
    const unsigned row = (rows->data[4 * y] << 8) | rows->data[4 * y + 1];
    // Hatch pixels are 0 bits, so the row is inverted before counting; 0x7FFE inverted is 0x8001,
    // two pixels.
    EXPECT_EQ(std::popcount(~row & 0xFFFFu), 2) << y;
    EXPECT_EQ(rows->data[4 * y + 2], 0xFF);
  }
  const auto* source = FirstOf(ops, "SetBrushSource");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->XyOf("PatternOrigin"), (kphost::pclxl::Xy{4, 5}));
  // One selection asks the engine for one realization.
  EXPECT_EQ(brush->RealizeCalls(), 1);

  // Opaque, the background is the palette's first entry.
  Restart();
  const ROP4 opaque = 0xF0F0;
  ASSERT_EQ(SelectBrush(Pdev(), kSelectBrush, &origin, brush->get(), &opaque), 1);
  const auto opaqueOps = NewOperators();
  EXPECT_EQ(FirstOf(opaqueOps, "SetSourceTxMode")->Int("TxMode"), 0);
  // The same palette as in the transparent case, because this brush's background entry is white
  // itself. The transfer mode is what tells the two cases apart.
  EXPECT_EQ(PaletteOf(opaqueOps), (Numbers{255, 0, 0, 255, 255, 255}));
}

TEST_F(BrushSelectionTest, AWhiteHatchOnATransparentBackgroundStaysVisible) {
  BYTE rows[16 * 4] = {};
  // Rows alternate between 0xF0 and 0x0F, so both pixel values occur and the pattern is not
  // reduced to a solid colour.
  for (int y = 0; y < 16; ++y) rows[4 * y] = static_cast<BYTE>(y % 2 ? 0x0F : 0xF0);
  const BYTE white[3] = {255, 255, 255};
  // Two equal colours would be solid if opaque. Transparent, the white foreground has to differ
  // from the white that is left out, hence 254 in the palette.
  ASSERT_EQ(SelectMonoPattern(Pdev(), kSelectBrush, kPatternTransparent, white, white, nullptr, 16, 16, rows, true), 1);
  EXPECT_EQ(PaletteOf(NewOperators()), (Numbers{254, 254, 254, 255, 255, 255}));
}

TEST_F(BrushSelectionTest, OneBitPatternsThatShowOneColourAreSolid) {
  auto bits = compat::Surface::Bitmap(BMF_1BPP, 8, 8, true);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) bits->SetPixel(x, y, 1);  // all background
  // Entry 0 is dark blue and entry 1 dark green; the pixels all use entry 1.
  auto xlate = compat::Translation::Table({0x00000080, 0x00008000});
  auto brush = PatternBrush(bits->get(), xlate->get(), 6);
  const ROP4 transparent = 0xAAF0, opaque = 0xF0F0;
  ASSERT_EQ(SelectBrush(Pdev(), kSelectBrush, nullptr, brush->get(), &transparent), 1);
  auto ops = NewOperators();
  const auto* null = FirstOf(ops, "SetBrushSource");
  ASSERT_NE(null, nullptr);
  // Nothing of the pattern shows, so the source is the null brush and no raster pattern is sent.
  EXPECT_EQ(null->Int("NullBrush"), 0);
  EXPECT_EQ(Count(ops, "BeginRastPattern"), 0u);

  // The same bitmap drawn opaque shows its background everywhere, which makes it a solid pen.
  ASSERT_EQ(SelectBrush(Pdev(), kSelectPen, nullptr, brush->get(), &opaque), 1);
  ops = NewOperators();
  const auto* pen = FirstOf(ops, "SetPenSource");
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->Array("RGBColor"), (Numbers{0, 0x80, 0})) << "the second entry, red first";
}

TEST_F(BrushSelectionTest, AnEightBitPatternIsAnIndexedRasterPattern) {
  auto bits = compat::Surface::Bitmap(BMF_8BPP, 4, 2, true);
  for (LONG x = 0; x < 4; ++x) {
    // The second row mirrors the first, so swapped rows would show in the data. At 4 pixels of one
    // byte each the rows need no padding.
    bits->SetPixel(x, 0, static_cast<ULONG>(x));
    bits->SetPixel(x, 1, static_cast<ULONG>(3 - x));
  }
  // Blue, green, red and white, with blue in the low byte.
  auto xlate = compat::Translation::Table({0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF});
  auto brush = PatternBrush(bits->get(), xlate->get(), 7);
  const ROP4 rop = 0xF0F0;
  ASSERT_EQ(SelectBrush(Pdev(), kSelectBrush, nullptr, brush->get(), &rop), 1);
  const auto ops = NewOperators();
  const Numbers palette = PaletteOf(ops);
  ASSERT_EQ(palette.size(), 48u) << "four RGB entries padded to 48 bytes";
  // Each entry is turned to red first: 0x000000FF, blue, is written as 0, 0, 255.
  EXPECT_EQ(Numbers(palette.begin(), palette.begin() + 12), (Numbers{0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}));
  const auto* begin = FirstOf(ops, "BeginRastPattern");
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->Int("ColorDepth"), kColorDepth8Bit);
  EXPECT_EQ(begin->Int("ColorMapping"), kColorMappingIndexed);
  const auto* rows = FirstOf(ops, "ReadRastPattern");
  ASSERT_NE(rows, nullptr);
  // The pixels stay palette indexes; the colours are in the palette alone.
  EXPECT_EQ(rows->data, (std::vector<uint8_t>{0, 1, 2, 3, 3, 2, 1, 0}));
}

TEST_F(BrushSelectionTest, ATwentyFourBitPatternIsDirectRedFirstWithoutPadding) {
  auto bits = compat::Surface::Bitmap(BMF_24BPP, 3, 2, false);  // bottom-up bits, rows of 12 bytes
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) bits->SetPixel(x, y, static_cast<ULONG>(0x010203 * (1 + x + 3 * y)));
  auto xlate = compat::Translation::Identity();
  auto brush = PatternBrush(bits->get(), xlate->get(), 6);
  const ROP4 rop = 0xF0F0;
  ASSERT_EQ(SelectBrush(Pdev(), kSelectBrush, nullptr, brush->get(), &rop), 1);
  const auto ops = NewOperators();
  const auto* begin = FirstOf(ops, "BeginRastPattern");
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->Int("ColorMapping"), kColorMappingDirect);
  const auto* rows = FirstOf(ops, "ReadRastPattern");
  ASSERT_NE(rows, nullptr);
  // Multiples of one byte mean no padding: the 12-byte rows of the bitmap arrive as 9 bytes each.
  EXPECT_EQ(rows->Int("PadBytesMultiple"), 1);
  std::vector<uint8_t> expected;
  for (int i = 1; i <= 6; ++i) {
    // The first pixel is 0x010203 and is expected as 1, 2, 3, its high byte being red.
    const ULONG v = static_cast<ULONG>(0x010203 * i);  // blue in the low byte
    expected.push_back(static_cast<uint8_t>(v >> 16));
    expected.push_back(static_cast<uint8_t>(v >> 8));
    expected.push_back(static_cast<uint8_t>(v));
  }
  EXPECT_EQ(rows->data, expected) << "top row first, red first";
}

TEST_F(BrushSelectionTest, ConstantAlphaSelectsItsPatternWithTheSettingsPixelSizeAndRestoresIt) {
  // Setting 386 must not be 1 here, or the pixel size would come from the resolution and setting
  // 348 would be ignored.
  Model().values[348] = 600;
  Model().values[386] = 0;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, 0};
  // The high byte 0xCC is the ROP that SetupAlphaBlend sets first; the alpha pattern brings its
  // own afterwards.
  ROP4 rop = 0xCCAA;
  ASSERT_EQ(SetupAlphaBlend(Surface(), &blend, &rop), 1);
  const auto ops = NewOperators();
  EXPECT_EQ(FirstOf(ops, "SetROP")->Int("ROP3"), 0xCC);
  const auto* rows = FirstOf(ops, "ReadRastPattern");
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->data.size(), 32u);
  // Alpha 128 / 32 = 4 selects the level with row 0x55, every second pixel black.
  for (int y = 0; y < 8; ++y) EXPECT_EQ(rows->data[4 * y], 0x55);
  // 8 pattern pixels of 1200 / 300 = 4 units of 1/1200 inch at 600 dpi.
  EXPECT_EQ(FirstOf(ops, "BeginRastPattern")->XyOf("DestinationSize"), (kphost::pclxl::Xy{16, 16}));
  EXPECT_EQ(FirstOf(ops, "SetSourceTxMode")->Int("TxMode"), 1);
  // First the size wanted by the alpha level, then the value found at the start.
  const std::vector<std::pair<WORD, int32_t>> writes = {{348, 300}, {348, 600}};
  EXPECT_EQ(Model().writes, writes);
  EXPECT_EQ(Model().values[348], 600);
}

TEST_F(BrushSelectionTest, FullAndNoAlphaAreRopsAndOtherBlendsAreRefused) {
  // A value that neither case produces, so the checks below prove that it was overwritten.
  ROP4 rop = 0x1234;
  BLENDFUNCTION full{AC_SRC_OVER, 0, 255, 0};
  ASSERT_EQ(SetupAlphaBlend(Surface(), &full, &rop), 1);
  EXPECT_EQ(rop, 0xCCCCu);
  BLENDFUNCTION none{AC_SRC_OVER, 0, 0, 0};
  ASSERT_EQ(SetupAlphaBlend(Surface(), &none, &rop), 1);
  EXPECT_EQ(rop, 0xAAAAu);
  const auto ops = NewOperators();
  // Full and zero alpha write a ROP and no pattern.
  ASSERT_EQ(Names(ops), (Strings{"SetROP", "SetROP"}));
  EXPECT_EQ(ops[1]->Int("ROP3"), 0xAA);

  // One wrong field each: blend operation 1, blend flags 1, alpha format 2.
  for (BLENDFUNCTION bad : {BLENDFUNCTION{1, 0, 128, 0}, BLENDFUNCTION{0, 1, 128, 0}, BLENDFUNCTION{0, 0, 128, 2}})
    EXPECT_EQ(SetupAlphaBlend(Surface(), &bad, &rop), 0);
  // A zeroed surface carries no PDEV of this renderer. The blend itself is valid, so the refusal
  // comes from the PDEV check, which also sets the error code.
  SURFOBJ foreign{};
  SetLastError(0);
  EXPECT_EQ(SetupAlphaBlend(&foreign, &full, &rop), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The refused calls write nothing, since their checks come before the first SetROP.
  EXPECT_TRUE(NewOperators().empty());
}

TEST_F(BrushSelectionTest, AnOverlaysSecondPassDrawsSolidColoursAsTheDualPassPattern) {
  // Together these three fields bring SelectBrush to its overlay branch for solid colours.
  Pdev()->JobPage.watermarkOverlay = 1;
  Pdev()->JobSettings.ddm1288On = 1;
  Pdev()->JobSettings.ddm1287Value = 1;
  auto red = compat::Brush::Solid(0x00FF0000);
  const ROP4 rop = 0xF0F0;
  ASSERT_EQ(SelectBrush(Pdev(), kSelectBrush, nullptr, red->get(), &rop), 1);
  auto ops = NewOperators();
  EXPECT_EQ(FirstOf(ops, "SetSourceTxMode")->Int("TxMode"), 1);
  std::vector<int64_t> rops;
  for (const auto* op : ops)
    if (op->name == std::string("SetROP")) rops.push_back(*op->Int("ROP3"));
  // SelectBrush sets the caller's ROP, and the pass then replaces it with 0xA0.
  EXPECT_EQ(rops, (std::vector<int64_t>{0xF0, 0xA0})) << "the first pass";
  // The first pass is black and white; the brush's red does not appear in it.
  EXPECT_EQ(PaletteOf(ops), (Numbers{0, 0, 0, 255, 255, 255}));

  // 254 as a signed byte is -2: the brush again, in the second pass.
  ASSERT_EQ(SelectBrush(Pdev(), kSelectBrushSecondPass, nullptr, red->get(), &rop), 1);
  ops = NewOperators();
  rops.clear();
  for (const auto* op : ops)
    if (op->name == std::string("SetROP")) rops.push_back(*op->Int("ROP3"));
  EXPECT_EQ(rops, (std::vector<int64_t>{0xF0, 0xFA})) << "the second pass";
  EXPECT_EQ(PaletteOf(ops), (Numbers{255, 0, 0, 0, 0, 0})) << "red on black";
  const auto* rows = FirstOf(ops, "ReadRastPattern");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->data[0], 0xBB);
  // Byte 8 starts the third row, as each row takes 4 bytes; the pattern changes there from 0xBB to
  // 0xEE.
  EXPECT_EQ(rows->data[8], 0xEE);
}

TEST_F(BrushSelectionTest, ThePatternPixelsSize) {
  struct Case {
    // An empty value would leave the setting missing from the model instead of 0.
    std::optional<int32_t> atResolution, pixel;
    int32_t dpi;
    // The expected scales for a bitmap pattern and for a hatch. At 600 dpi with a pixel setting of
    // 1200 they are 1200 / 1200 = 1 and, since half of that is 0, 1200 / 600 = 2.
    WORD pattern, hatch;
  } cases[] = {
      // A hatch pixel of half a unit is one device pixel; so is a pattern
      // pixel of no size.
      {1, 300, 600, 2, 2}, {0, 300, 600, 4, 2}, {0, 600, 1200, 2, 1}, {0, 1200, 600, 1, 2}, {0, 0, 1200, 1, 1},
  };
  for (const Case& c : cases) {
    Model().values[20] = c.dpi;
    // Both settings are erased first, so that a value from the case before cannot carry over.
    Model().values.erase(386);
    Model().values.erase(348);
    if (c.atResolution) Model().values[386] = *c.atResolution;
    if (c.pixel) Model().values[348] = *c.pixel;
    EXPECT_EQ(GetPatternScale(Pdev(), true), c.pattern) << c.dpi;
    EXPECT_EQ(GetPatternScale(Pdev(), false), c.hatch) << c.dpi;
  }
}

}  // namespace
}  // namespace render
