// The graphics-state cache and its emitters, read back through the host's
// PCL XL reader: what is skipped while in force, what a colour-space
// change, a reset or a failed write makes written again, the page
// transforms and the 16-bit coordinate carrier.
#include "render/pclxl/graphics_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render/pclxl/output_channel.h"
#include "render/testing/graphics_fixture.h"

namespace render {
namespace {

using testing::Numbers;
using testing::Strings;

// Each test calls the emitters on the fixture's Pdev() and reads back what they wrote.
// NewOperators() hands over the operators written since it was last called, so the order of
// emitter calls and reads decides which operators a check sees.
class GraphicsStateTest : public testing::GraphicsTest {};

// An equal colour is not enough to skip a brush: the brush must also have been written since the
// last change of colour space. The same calls are made with and without such a change in between,
// and the operator lists are compared.
TEST_F(GraphicsStateTest, ASourceInForceIsNotWrittenAgainUntilTheColourSpaceChanges) {
  ASSERT_EQ(SetColorSpace(Pdev(), kColorSpaceRgb), 0);
  ASSERT_EQ(SetBrushRgb(Pdev(), 10, 20, 30), 0);
  ASSERT_EQ(SetBrushRgb(Pdev(), 10, 20, 30), 0);
  auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetColorSpace", "SetBrushSource"}));
  EXPECT_EQ(ops[0]->Int("ColorSpace"), 2);
  EXPECT_EQ(ops[1]->Array("RGBColor"), (Numbers{10, 20, 30}));

  // Another space between two equal brushes: both are written again.
  ASSERT_EQ(SetColorSpace(Pdev(), kColorSpaceGray), 0);
  // Gray and back ends in the space the page began with, yet each of the two changes forgets the
  // pen and brush. A cache that compared only the final space would skip the brush below and paint
  // with an undefined source.
  ASSERT_EQ(SetColorSpace(Pdev(), kColorSpaceRgb), 0);
  ASSERT_EQ(SetBrushRgb(Pdev(), 10, 20, 30), 0);
  // The pen has the brush's colour but is kept apart from it, so a brush in force does not let the
  // pen be skipped.
  ASSERT_EQ(SetPenRgb(Pdev(), 10, 20, 30), 0);
  ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetColorSpace", "SetColorSpace", "SetBrushSource", "SetPenSource"}));
  EXPECT_EQ(ops[3]->Array("RGBColor"), (Numbers{10, 20, 30}));

  // The same space again writes nothing.
  ASSERT_EQ(SetColorSpace(Pdev(), kColorSpaceRgb), 0);
  EXPECT_TRUE(NewOperators().empty());
}

// Every row runs the same three-step sequence: two calls that must give one operator, a reset, and
// one call that must give it again. A new cached emitter can be covered by adding a row with its
// operator's name.
TEST_F(GraphicsStateTest, EachCachedEmitterWritesOnceAndAgainAfterAReset) {
  // The box and the dash are captured by reference in the table's lambdas, so they have to be
  // declared before it and outlive the loop.
  const RECTL box{10, 20, 300, 400};
  const WORD dash[2] = {5, 7};
  struct Case {
    const char* op;
    std::function<int(RenderPdev*)> call;
  } cases[] = {
      {"SetColorSpace", [](RenderPdev* p) { return SetColorSpace(p, kColorSpaceGray); }},
      {"SetBrushSource", [](RenderPdev* p) { return SetBrushGray(p, 128); }},
      {"SetPenSource", [](RenderPdev* p) { return SetPenGray(p, 64); }},
      {"SetBrushSource", [](RenderPdev* p) { return SetNullBrush(p); }},
      {"SetPenSource", [](RenderPdev* p) { return SetNullPen(p); }},
      {"SetFillMode", [](RenderPdev* p) { return SetFillMode(p, kFillEvenOdd); }},
      {"SetMiterLimit", [](RenderPdev* p) { return SetMiterLimit(p, 10); }},
      {"SetLineCap", [](RenderPdev* p) { return SetLineCap(p, 1); }},
      {"SetLineJoin", [](RenderPdev* p) { return SetLineJoin(p, 2); }},
      {"SetLineDash", [](RenderPdev* p) { return SetSolidLine(p); }},
      {"SetLineDash", [&](RenderPdev* p) { return SetLineDash(p, 2, dash, 3); }},
      {"SetPenWidth", [](RenderPdev* p) { return SetPenWidth(p, 4); }},
      {"SetClipRectangle", [&](RenderPdev* p) { return SetClipRectangle(p, box); }},
      {"SetClipToPage", [](RenderPdev* p) { return ResetClipToPage(p); }},
      {"SetClipMode", [](RenderPdev* p) { return SetClipModeEvenOdd(p); }},
      {"SetPatternTxMode", [](RenderPdev* p) { return SetPaintTxMode(p, 1); }},
      {"SetSourceTxMode", [](RenderPdev* p) { return SetSourceTxMode(p, 1); }},
      {"SetROP", [](RenderPdev* p) { return SetRop(p, 0xF0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    // A fresh start per row keeps rows that share a cache entry apart, such as the gray and null
    // brush or the solid and dashed line. The page clip row also shows that the clip counts as
    // unknown at this point, since its first call must write.
    Restart();
    ASSERT_EQ(c.call(Pdev()), 0);
    ASSERT_EQ(c.call(Pdev()), 0);
    EXPECT_EQ(Names(NewOperators()), (Strings{c.op})) << "once while in force";
    // The reset itself writes nothing to the stream: the list read afterwards holds just the
    // operator of the call that follows.
    ASSERT_EQ(ResetGraphicsState(Pdev()), 0);
    ASSERT_EQ(c.call(Pdev()), 0);
    EXPECT_EQ(Names(NewOperators()), (Strings{c.op})) << "again after the reset";
  }
}

// The same three values are sent twice, first refused and then accepted. If an emitter stored its
// value before the write succeeded, the second call would be skipped and its operator would be
// absent from the list.
TEST_F(GraphicsStateTest, AFailedWriteLeavesTheCacheAsItWas) {
  // The channel refuses every write while it is closed.
  Channel()->mode = kOutputClosed;
  EXPECT_EQ(SetBrushGray(Pdev(), 7), -1);
  EXPECT_EQ(SetPenWidth(Pdev(), 3), -1);
  EXPECT_EQ(SetRop(Pdev(), 0xCC), -1);
  Channel()->mode = kOutputPrinter;
  ASSERT_EQ(SetBrushGray(Pdev(), 7), 0);
  ASSERT_EQ(SetPenWidth(Pdev(), 3), 0);
  ASSERT_EQ(SetRop(Pdev(), 0xCC), 0);
  const auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetBrushSource", "SetPenWidth", "SetROP"}));
  EXPECT_EQ(ops[0]->Int("GrayLevel"), 7);
  EXPECT_EQ(ops[1]->Int("PenWidth"), 3);
  EXPECT_EQ(ops[2]->Int("ROP3"), 0xCC);
}

// The limit is kCachedDashElements, so 20 is the last count that is kept and 21 the first that is
// not.
TEST_F(GraphicsStateTest, ADashOfTwentyElementsIsCachedOneOfTwentyOneIsNot) {
  for (const WORD count : {WORD{20}, WORD{21}}) {
    SCOPED_TRACE(count);
    Restart();
    std::vector<WORD> dash(count);
    // The elements run 1, 2, ... up to the count, so the last one equals the count. That lets the
    // check on back() below prove that the long pattern was not cut off at 20.
    for (WORD i = 0; i < count; ++i) dash[i] = static_cast<WORD>(i + 1);
    // Three equal calls tell the two cases apart: one operator when the dash is cached, three when
    // it is written every time.
    for (int n = 0; n < 3; ++n) ASSERT_EQ(SetLineDash(Pdev(), count, dash.data(), 0), 0);
    const auto ops = NewOperators();
    ASSERT_EQ(ops.size(), count == 20 ? 1u : 3u);
    const auto style = ops[0]->Array("LineDashStyle");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->size(), count);
    EXPECT_EQ(style->back(), count);
    EXPECT_FALSE(ops[0]->Has("DashOffset")) << "no offset of 0";
  }
  // A change of one element or of the offset is written.
  Restart();
  WORD dash[3] = {4, 2, 4};
  ASSERT_EQ(SetLineDash(Pdev(), 3, dash, 0), 0);
  // The array is changed in place and passed at the same address, so the difference is noticed
  // only because the cache compares a copy of the elements and not the pointer.
  dash[1] = 3;
  ASSERT_EQ(SetLineDash(Pdev(), 3, dash, 0), 0);
  // The elements now match the cache and only the offset goes from 0 to 5, so the offset must be
  // part of the comparison.
  ASSERT_EQ(SetLineDash(Pdev(), 3, dash, 5), 0);
  const auto ops = NewOperators();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[1]->Array("LineDashStyle"), (Numbers{4, 3, 4}));
  EXPECT_EQ(ops[2]->Int("DashOffset"), 5);
}

TEST_F(GraphicsStateTest, PalettesArePaddedToTheirDepthsSizesAndCached) {
  // All rows pass the 8-bit depth, so the written size follows from the space and the length
  // alone: the smallest allowed size that holds the bytes. 9 RGB bytes become 48 and 700 become
  // 768, while 3 gray bytes become 16. 769 and 257 are one byte over the largest sizes.
  struct Case {
    BYTE space;
    WORD length;
    size_t written;  // 0: refused
  } cases[] = {
      {kColorSpaceRgb, 6, 6},     {kColorSpaceRgb, 9, 48},      {kColorSpaceRgb, 48, 48},
      {kColorSpaceRgb, 700, 768}, {kColorSpaceRgb, 769, 0},     {kColorSpaceGray, 2, 2},
      {kColorSpaceGray, 3, 16},   {kColorSpaceGray, 200, 256},  {kColorSpaceGray, 257, 0},
  };
  // 800 bytes keep even the refused length of 769 inside the buffer.
  std::vector<BYTE> palette(800);
  // The byte at index i is i + 1 modulo 256, so the last byte of each accepted length is not zero
  // (for 700 it is 188) and cannot be mistaken for padding.
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<BYTE>(i + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Restart();
    const int result = SetColorSpaceWithPalette(Pdev(), c.space, kColorDepth8Bit, c.length, palette.data());
    // A refusal must come before anything is written; a partial attribute list would be picked up
    // by the next operator.
    if (c.written == 0) {
      EXPECT_EQ(result, -1);
      EXPECT_TRUE(NewOperators().empty());
      continue;
    }
    ASSERT_EQ(result, 0);
    // The repeat passes the unpadded length again, so a palette that was padded on writing must
    // still be recognised as the one in force.
    ASSERT_EQ(SetColorSpaceWithPalette(Pdev(), c.space, kColorDepth8Bit, c.length, palette.data()), 0);
    const auto ops = NewOperators();
    ASSERT_EQ(Names(ops), (Strings{"SetColorSpace"}));
    EXPECT_EQ(ops[0]->Int("PaletteDepth"), kColorDepth8Bit);
    const auto data = ops[0]->Array("PaletteData");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), c.written);
    EXPECT_EQ((*data)[c.length - 1], palette[c.length - 1]);
    // Only a padded palette ends in a zero; at an exact size the last byte belongs to the palette
    // itself.
    if (c.written > c.length) {
      EXPECT_EQ(data->back(), 0) << "padded with zeros";
    }
  }
  // Without its palette the same space is written again.
  ASSERT_EQ(SetColorSpace(Pdev(), kColorSpaceGray), 0);
  const auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetColorSpace"}));
  EXPECT_FALSE(ops[0]->Has("PaletteData"));
}

TEST_F(GraphicsStateTest, ARasterPatternSourceIsDefinedSelectedAndCached) {
  const BYTE palette[6] = {0, 0, 0, 255, 255, 255};
  BYTE rows[8 * 4] = {};
  // Eight 1-bit pixels fill one byte, and a pad multiple of 4 makes each row 4 bytes long, hence
  // the 4 * y. The rows alternate between 0x55 and 0xAA, a checkerboard.
  for (int y = 0; y < 8; ++y) rows[4 * y] = static_cast<BYTE>(0x55 << (y % 2));
  RasterPatternSource p{};
  p.colorSpace = kColorSpaceRgb;
  p.paletteDepth = kColorDepth8Bit;
  p.paletteLength = 6;
  p.palette = palette;
  p.colorMapping = kColorMappingIndexed;
  p.colorDepth = kColorDepth1Bit;
  p.width = p.height = 8;
  p.destinationWidth = p.destinationHeight = 16;
  p.pad = 4;
  p.dataLength = sizeof rows;
  p.data = rows;
  p.origin = POINTL{3, 4};
  ASSERT_EQ(SetBrushPattern(Pdev(), p), 0);
  // The repeat must drop all five operators, the colour space and the pattern definition as well
  // as the selection.
  ASSERT_EQ(SetBrushPattern(Pdev(), p), 0);
  auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetColorSpace", "BeginRastPattern", "ReadRastPattern", "EndRastPattern",
                                 "SetBrushSource"}));
  EXPECT_EQ(ops[1]->XyOf("DestinationSize"), (kphost::pclxl::Xy{16, 16}));
  EXPECT_EQ(ops[1]->Int("ColorMapping"), kColorMappingIndexed);
  EXPECT_EQ(ops[1]->Int("PatternDefineID"), 0);
  EXPECT_EQ(ops[2]->Int("BlockHeight"), 8);
  EXPECT_FALSE(ops[2]->Has("PadBytesMultiple")) << "pad 4 is the default";
  // The bits go out as given, 32 bytes with the padding of each row included.
  EXPECT_EQ(ops[2]->data, std::vector<uint8_t>(rows, rows + sizeof rows));
  EXPECT_EQ(ops[4]->Int("PatternSelectID"), 0);
  EXPECT_EQ(ops[4]->XyOf("PatternOrigin"), (kphost::pclxl::Xy{3, 4}));

  // Other bits, or the same pattern for the pen, are written.
  rows[0] ^= 1;
  // One flipped bit behind the same pointer is noticed because the cache holds a copy of the bits;
  // 32 bytes are well under kCachedPatternBytes. The colour space and palette did not change, so
  // no SetColorSpace comes first.
  ASSERT_EQ(SetBrushPattern(Pdev(), p), 0);
  // The pen does not borrow the brush's definition, although the bits are equal: the pattern is
  // defined again before SetPenSource selects it.
  ASSERT_EQ(SetPenPattern(Pdev(), p), 0);
  ops = NewOperators();
  EXPECT_EQ(Names(ops), (Strings{"BeginRastPattern", "ReadRastPattern", "EndRastPattern", "SetBrushSource",
                                 "BeginRastPattern", "ReadRastPattern", "EndRastPattern", "SetPenSource"}));
}

TEST_F(GraphicsStateTest, AClipRectangleInForceIsNotWrittenAgain) {
  const RECTL box{1, 2, 300, 400};
  ASSERT_EQ(SetClipRectangle(Pdev(), box), 0);
  ASSERT_EQ(SetClipRectangle(Pdev(), box), 0);
  auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetClipRectangle"}));
  EXPECT_EQ(ops[0]->Int("ClipRegion"), 0);
  EXPECT_EQ(ops[0]->BoxOf("BoundingBox"), (kphost::pclxl::Box{1, 2, 300, 400}));
  EXPECT_EQ(Pdev()->GraphicsState.clipState, kDeviceClipRectangle);
  // A page transform moves the clip: it is unknown, and written again.
  ASSERT_EQ(SetPageOrigin(Pdev(), 5, 5), 0);
  EXPECT_EQ(Pdev()->GraphicsState.clipState, kDeviceClipUnknown);
  // The box is the one written before, but its coordinates now refer to a moved page, so skipping
  // it would leave the clip in the old place.
  ASSERT_EQ(SetClipRectangle(Pdev(), box), 0);
  ASSERT_EQ(ResetClipToPage(Pdev()), 0);
  ASSERT_EQ(ResetClipToPage(Pdev()), 0);
  EXPECT_EQ(Names(NewOperators()), (Strings{"SetPageOrigin", "SetClipRectangle", "SetClipToPage"}));
}

TEST_F(GraphicsStateTest, TheIdentityMatrixWritesTheFiveOperatorsOfAPageTransform) {
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  ASSERT_EQ(SetPageTransform(Pdev(), identity), 0);
  const auto ops = NewOperators();
  // Unlike the range carrier, which leaves out steps it does not need, the page transform writes a
  // zero origin, a zero angle and a scale of 1. The first rotation is that of the layout, the
  // second that of the matrix.
  ASSERT_EQ(Names(ops),
            (Strings{"SetPageRotation", "SetPageDefaultCTM", "SetPageOrigin", "SetPageRotation", "SetPageScale"}));
  EXPECT_EQ(ops[0]->Int("PageAngle"), 0);
  EXPECT_EQ(ops[2]->XyOf("PageOrigin"), (kphost::pclxl::Xy{0, 0}));
  EXPECT_EQ(ops[3]->Int("PageAngle"), 0);
  EXPECT_EQ(ops[4]->XyOf("PageScale"), (kphost::pclxl::Xy{1, 1}));
  EXPECT_EQ(Pdev()->GraphicsState.defaultCtm, 0) << "the scale after the default CTM clears the mark";
}

TEST_F(GraphicsStateTest, MatricesBecomeAnglesAndScales) {
  // Signs choose the angle and lengths give the scale. {-2, 0, 0, -2} is a half turn at scale 2,
  // while {-1, 0, 0, 1} has unlike signs, a mirror, and keeps angle 0. The shear row {3, 4, 0, 2}
  // gives the row lengths 5 (from 3 and 4) and 2. The layout's angle is listed apart from the
  // matrix's.
  struct Case {
    const char* name;
    float matrix[6];
    BYTE layoutRotation;
    double layoutAngle, angle, sx, sy;
    const char* comment;  // "" for none
  } cases[] = {
      {"scale", {2, 0, 0, 3, 0, 0}, 0, 0, 0, 2, 3, ""},
      {"half turn", {-2, 0, 0, -2, 0, 0}, 0, 0, 180, 2, 2, ""},
      {"mirror", {-1, 0, 0, 1, 0, 0}, 0, 0, 0, 1, 1, "MIRROR!!!"},
      {"quarter turn", {0, -1, 1, 0, 0, 0}, 0, 0, 90, 1, 1, ""},
      {"three quarters", {0, 2, -2, 0, 0, 0}, 0, 0, 270, 2, 2, ""},
      {"quarter mirror", {0, 1, 1, 0, 0, 0}, 0, 0, 90, 1, 1, "MIRROR!!!"},
      {"shear", {3, 4, 0, 2, 0, 0}, 0, 0, 0, 5, 2, "CTM!!!"},
      {"layout 180", {1, 0, 0, 1, 0, 0}, 2, 180, 0, 1, 1, ""},
      {"layout 90", {1, 0, 0, 1, 0, 0}, 3, 90, 0, 1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Pdev()->PageLayout.rotationCode = c.layoutRotation;
    ASSERT_EQ(SetPageTransform(Pdev(), c.matrix), 0);
    auto ops = NewOperators();
    if (*c.comment) {
      ASSERT_FALSE(ops.empty());
      EXPECT_EQ(ops[0]->Text("CommentData"), c.comment);
      // The comment precedes the five operators; removing it lets the same indices serve rows with
      // and without one.
      ops.erase(ops.begin());
    }
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(ops[0]->Int("PageAngle"), c.layoutAngle);
    EXPECT_EQ(ops[3]->Int("PageAngle"), c.angle);
    const auto scale = ops[4]->XyOf("PageScale");
    ASSERT_TRUE(scale);
    EXPECT_NEAR(scale->x, c.sx, 1e-4);
    EXPECT_NEAR(scale->y, c.sy, 1e-4);
  }
}

TEST_F(GraphicsStateTest, ALargeTranslationGoesInSixteenBitSteps) {
  // The fraction is dropped, so 70000.7 moves the page by 70000. Two steps of at most 32767 reach
  // only 65534, so x needs three; y would need two, and the total of 3 shows that one operator
  // carries both axes.
  const float far[6] = {1, 0, 0, 1, 70000.7f, -40000};
  ASSERT_EQ(SetPageTransform(Pdev(), far), 0);
  double x = 0, y = 0;
  int steps = 0;
  for (const auto* op : NewOperators()) {
    if (op->name != std::string("SetPageOrigin")) continue;
    const auto origin = op->XyOf("PageOrigin");
    ASSERT_TRUE(origin);
    // Origin moves add up, so the sum of the steps is the whole translation.
    x += origin->x;
    y += origin->y;
    ++steps;
  }
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(x, 70000);
  EXPECT_EQ(y, -40000);
}

TEST_F(GraphicsStateTest, TransformsMultiplyInTheOrderTheyApply) {
  // a: scale by 2; b: a quarter turn and a move. A point through a then b
  // equals the point through the product.
  const float a[6] = {2, 0, 0, 2, 1, 1};
  const float b[6] = {0, 1, -1, 0, 10, 20};
  float product[6];
  MultiplyTransforms(product, a, b);
  // Points are row vectors: the first two pairs of the matrix are the images of the axes, the last
  // pair the move. (3, -5) goes through a to (7, -9) and through b to (19, 27); in the opposite
  // order it would end at (31, 47).
  const auto apply = [](const float m[6], double x, double y) {
    return std::pair<double, double>{x * m[0] + y * m[2] + m[4], x * m[1] + y * m[3] + m[5]};
  };
  for (const auto& [x, y] : {std::pair<double, double>{0, 0}, {3, -5}, {7, 2}}) {
    const auto [ax, ay] = apply(a, x, y);
    const auto expected = apply(b, ax, ay);
    const auto got = apply(product, x, y);
    EXPECT_NEAR(got.first, expected.first, 1e-4);
    EXPECT_NEAR(got.second, expected.second, 1e-4);
  }
  // Result and both inputs are one array here, so the product has to be complete before any
  // element is stored.
  MultiplyTransforms(product, product, product);  // in place
  EXPECT_TRUE(std::isfinite(product[0]));
}

TEST_F(GraphicsStateTest, ThePageTransformEmittersClearTheDefaultCtmMark) {
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  ASSERT_EQ(SetPageTransform(Pdev(), identity), 0);
  for (const auto& step : std::vector<std::function<int(RenderPdev*)>>{
           [](RenderPdev* p) { return SetPageOrigin(p, 1, 1); }, [](RenderPdev* p) { return SetPageRotation(p, 90); },
           [](RenderPdev* p) { return SetPageScale(p, 2, 2); }}) {
    // The mark is set by hand before each step because SetPageTransform, like the step before,
    // leaves it at 0 and the check would otherwise pass without the emitter doing anything.
    Pdev()->GraphicsState.defaultCtm = 1;
    ASSERT_EQ(step(Pdev()), 0);
    EXPECT_EQ(Pdev()->GraphicsState.defaultCtm, 0);
  }
  // One full turn is taken off and the sign is kept: 450 becomes 90, and -450 becomes -90 rather
  // than 270.
  ASSERT_EQ(SetPageRotation(Pdev(), 450), 0);
  ASSERT_EQ(SetPageRotation(Pdev(), -450), 0);
  auto ops = NewOperators();
  // The list still holds every operator since the test began, so the two rotations are found from
  // its end; the size is checked first because size() - 2 is unsigned and would wrap.
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops[ops.size() - 2]->Int("PageAngle"), 90) << "folded into -360..360";
  EXPECT_EQ(ops.back()->Int("PageAngle"), -90);
}

TEST_F(GraphicsStateTest, TheRangeCarrierCentresFarCoordinatesAndScalesHugeSpans) {
  // The 16-bit limits themselves still give the identity. 0..40000 is centred at 20000 and written
  // as -20000..20000. A span of 200000 is just over 3 times 65535, so the scale is 4 and the ends
  // become -25000 and 25000. A span of 65536 is one too wide: centred at 32768, its end would map
  // to 32768, hence scale 2.
  struct Case {
    std::vector<POINTL> points;
    int32_t originX, originY;
    float scale;
  } cases[] = {
      {{{0, 0}, {32767, -32768}}, 0, 0, 1},
      {{{0, 0}, {40000, 100}}, 20000, 50, 1},
      {{{-100000, 0}, {100000, 10}}, 0, 5, 4},
      {{{0, 0}, {10, 65536}}, 5, 32768, 2},
  };
  for (const Case& c : cases) {
    const RangeTransform r = ComputeRangeTransform(c.points.data(), static_cast<DWORD>(c.points.size()));
    EXPECT_EQ(r.originX, c.originX);
    EXPECT_EQ(r.originY, c.originY);
    EXPECT_EQ(r.scaleX, c.scale);
    EXPECT_EQ(r.scaleY, c.scale);
    for (const POINTL& p : c.points) {
      const POINTL m = MapThroughRange(r, p);
      EXPECT_GE(m.x, -32768);
      EXPECT_LE(m.x, 32767);
      EXPECT_GE(m.y, -32768);
      EXPECT_LE(m.y, 32767);
    }
  }
  const POINTL huge[2] = {{-100000, 0}, {100000, 0}};
  const RangeTransform r = ComputeRangeTransform(huge, 2);
  ASSERT_EQ(ApplyRangeTransform(Pdev(), r), 0);
  ASSERT_EQ(UndoRangeTransform(Pdev(), r), 0);
  const auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetPageScale", "SetPageScale"})) << "the origin is at 0, 0";
  EXPECT_EQ(ops[0]->XyOf("PageScale"), (kphost::pclxl::Xy{4, 4}));
  // 4 times 0.25 is 1, so the page is back at its former scale after the undo.
  EXPECT_EQ(ops[1]->XyOf("PageScale"), (kphost::pclxl::Xy{0.25, 0.25}));
}

TEST_F(GraphicsStateTest, CursorPointsAreBytesWhenTheyCanBeAndFarOnesAreCarried) {
  // 255 is the largest byte coordinate. In the next two calls a single coordinate out of range,
  // 256 or -1, is enough to turn the whole point into sint16_xy.
  ASSERT_EQ(SetCursor(Pdev(), 200, 255), 0);
  ASSERT_EQ(SetCursor(Pdev(), 256, 3), 0);
  ASSERT_EQ(SetCursor(Pdev(), -1, 3), 0);
  auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"SetCursor", "SetCursor", "SetCursor"}));
  EXPECT_EQ(ops[0]->Find("Point")->value.TypeName(), std::string("ubyte_xy"));
  EXPECT_EQ(ops[1]->Find("Point")->value.TypeName(), std::string("sint16_xy"));
  EXPECT_EQ(ops[2]->XyOf("Point"), (kphost::pclxl::Xy{-1, 3}));

  // A point beyond 16 bits: the page origin moves to it and back.
  ASSERT_EQ(LineTo(Pdev(), 40000, 7), 0);
  ops = NewOperators();
  double before[2] = {0, 0}, after[2] = {0, 0};
  bool drawn = false;
  // The drawn flag splits the origin moves into those before the LinePath and those after it. Any
  // other operator fails the test, so a single far point must be carried without a scale or
  // rotation.
  for (const auto* op : ops) {
    if (op->name == std::string("LinePath")) {
      // The box of one point has that point as its centre, so the origin lands on it and the end
      // point is written as (0, 0).
      EXPECT_EQ(op->XyOf("EndPoint"), (kphost::pclxl::Xy{0, 0}));
      drawn = true;
      continue;
    }
    ASSERT_EQ(op->name, std::string("SetPageOrigin"));
    double* sum = drawn ? after : before;
    sum[0] += op->XyOf("PageOrigin")->x;
    sum[1] += op->XyOf("PageOrigin")->y;
  }
  EXPECT_TRUE(drawn);
  EXPECT_EQ(before[0], 40000);
  // Both axes move to the centre, even though 7 would have fitted as it is.
  EXPECT_EQ(before[1], 7);
  // The moves after the line must cancel those before it, or everything drawn later would be
  // shifted.
  EXPECT_EQ(after[0], -40000);
  EXPECT_EQ(after[1], -7);
}

TEST_F(GraphicsStateTest, ImagesAndRasterPatternsBeginWithTheirSizes) {
  ASSERT_EQ(BeginImage(Pdev(), kColorMappingDirect, kColorDepth8Bit, 300, 2, 600, 4), 0);
  // The last argument, 3, announces the data length, so exactly that many bytes have to follow
  // before the next operator.
  ASSERT_EQ(ReadImage(Pdev(), 0, 2, 0, 4, 3), 0);
  const BYTE data[3] = {1, 2, 3};
  // WriteStreamBytes answers the number of bytes written, unlike the emitters, which answer 0.
  ASSERT_EQ(WriteStreamBytes(Channel(), 3, data), 3);
  ASSERT_EQ(EmitByte(Pdev(), kOpEndImage), 0);
  ASSERT_EQ(BeginImage(Pdev(), kColorMappingDirect, kColorDepth8Bit, 1, 1, 1, 1), 0);
  // A pad multiple of 1 is not the default of 4, so it has to appear as an attribute, which the
  // last check confirms.
  ASSERT_EQ(ReadImage(Pdev(), 0, 1, 0, 1, 1), 0);
  ASSERT_EQ(WriteStreamBytes(Channel(), 1, data), 1);
  const auto ops = NewOperators();
  ASSERT_EQ(Names(ops), (Strings{"BeginImage", "ReadImage", "EndImage", "BeginImage", "ReadImage"}));
  EXPECT_EQ(ops[0]->Int("SourceWidth"), 300);
  EXPECT_EQ(ops[0]->XyOf("DestinationSize"), (kphost::pclxl::Xy{600, 4}));
  EXPECT_FALSE(ops[1]->Has("PadBytesMultiple"));
  EXPECT_EQ(ops[1]->data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(ops[4]->Int("PadBytesMultiple"), 1);
}

}  // namespace
}  // namespace render
