/*
 * Checks the Eng* drawing fallbacks, surface erasing, palettes, two arithmetic helpers and the
 * driver function table against fixed inputs. The engine tests share one path: a living TestSystem
 * supplies a GraphicsEngine, a free Eng* function is called without naming it, and the engine's
 * record then shows what arrived. Answers are preset per function with SetResult, so a test sets
 * one before the call it is meant for. The arithmetic and table tests need no system.
 */
#include "compat/testing/graphics_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compat/engine_objects.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"

namespace {

using compat::EngineCall;
using compat::EngineFunction;
using compat::GraphicsEngine;
using compat::Surface;

// GoogleTest builds a new fixture for every test, so each one starts with its own system, an empty
// record and no preset answers. The Eng* functions take no engine argument, so system_ has to stay
// alive for the whole test body.
class GraphicsEngineTest : public ::testing::Test {
 protected:
  GraphicsEngine& engine() { return system_->graphicsEngine(); }
  compat::testing::TestSystem system_;
};

// An empty optional compares as false, so an argument that was not recorded fails the expectation
// instead of being dereferenced.
bool Same(const std::optional<RECTL>& r, LONG l, LONG t, LONG rr, LONG b) {
  return r && r->left == l && r->top == t && r->right == rr && r->bottom == b;
}
bool Same(const std::optional<POINTL>& p, LONG x, LONG y) { return p && p->x == x && p->y == y; }

TEST_F(GraphicsEngineTest, FallbacksRecordTheirArgumentsAndAnswerTheResultSet) {
  auto target = Surface::Device(nullptr, SIZEL{100, 100});
  auto source = Surface::Bitmap(BMF_24BPP, 4, 4, true);
  auto mask = Surface::Bitmap(BMF_1BPP, 4, 4, true);
  auto clip = compat::Clip::Rectangle(RECTL{0, 0, 50, 50});
  auto xlate = compat::Translation::Identity();
  auto brush = compat::Brush::Solid(0x123456);
  COLORADJUSTMENT ca{};
  // The rectangles and points use each number from 1 to 14 once, so a fallback that swapped two
  // arguments, or two coordinates, would record values that fail the check.
  RECTL rTarget{1, 2, 3, 4};
  RECTL rSource{5, 6, 7, 8};
  POINTL pSource{9, 10};
  POINTL pMask{11, 12};
  POINTL pBrush{13, 14};
  // POINTFIX holds 28.4 fixed-point numbers, so 16 stands for 1.0 and 80 for 5.0. The check below
  // expects the raw 80 and 96, which means the record keeps them unconverted.
  POINTFIX plg[3] = {{16, 32}, {48, 64}, {80, 96}};
  BLENDOBJ blend{{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA}};
  // TRIVERTEX colour channels are 16 bits wide with the intensity in the high byte: 0xFF00 makes
  // the first vertex red and the second green.
  TRIVERTEX vertices[2] = {{0, 0, 0xFF00, 0, 0, 0}, {10, 10, 0, 0xFF00, 0, 0}};
  ULONG mesh[2] = {0, 1};
  SURFOBJ* t = target->get();
  SURFOBJ* s = source->get();
  SURFOBJ* m = mask->get();
  CLIPOBJ* c = clip->get();
  XLATEOBJ* x = xlate->get();
  BRUSHOBJ* b = brush->get();

  // One fallback under test. `call` and `check` capture the locals above by reference, so a case
  // is usable only inside this test body. `check` looks at what is particular to its function; the
  // loop checks the function, target and clip common to all cases.
  struct Case {
    EngineFunction function;
    std::function<BOOL()> call;
    std::function<void(const EngineCall&)> check;
  };
  const Case cases[] = {
      {EngineFunction::BitBlt, [&] { return EngBitBlt(t, s, m, c, x, &rTarget, &pSource, &pMask, b, &pBrush, 0xCCAA); },
       [&](const EngineCall& e) {
         EXPECT_EQ(e.mask, m);
         EXPECT_EQ(e.brush, b);
         EXPECT_TRUE(Same(e.targetRect, 1, 2, 3, 4));
         EXPECT_TRUE(Same(e.sourcePoint, 9, 10));
         EXPECT_TRUE(Same(e.maskPoint, 11, 12));
         EXPECT_TRUE(Same(e.brushOrigin, 13, 14));
         EXPECT_EQ(e.rop4, 0xCCAAu);
       }},
      {EngineFunction::StretchBltROP,
       [&] { return EngStretchBltROP(t, s, m, c, x, &ca, &pBrush, &rTarget, &rSource, &pMask, HALFTONE, b, 0xF0F0); },
       [&](const EngineCall& e) {
         EXPECT_EQ(e.colorAdjustment, &ca);
         EXPECT_TRUE(Same(e.targetRect, 1, 2, 3, 4));
         EXPECT_TRUE(Same(e.sourceRect, 5, 6, 7, 8));
         EXPECT_TRUE(Same(e.brushOrigin, 13, 14));
         EXPECT_EQ(e.mode, HALFTONE);
         EXPECT_EQ(e.brush, b);
         EXPECT_EQ(e.rop4, 0xF0F0u);
       }},
      {EngineFunction::TransparentBlt, [&] { return EngTransparentBlt(t, s, c, x, &rTarget, &rSource, 0xFFFFFF, 0); },
       [&](const EngineCall& e) {
         EXPECT_TRUE(Same(e.sourceRect, 5, 6, 7, 8));
         EXPECT_EQ(e.color, 0xFFFFFFu);
       }},
      {EngineFunction::AlphaBlend, [&] { return EngAlphaBlend(t, s, c, x, &rTarget, &rSource, &blend); },
       [&](const EngineCall& e) {
         // A failed ASSERT returns from this lambda only, which keeps the optional from being read
         // when empty while the loop goes on to the next case.
         ASSERT_TRUE(e.blend.has_value());
         EXPECT_EQ(e.blend->SourceConstantAlpha, 128);
         EXPECT_EQ(e.blend->AlphaFormat, AC_SRC_ALPHA);
         EXPECT_TRUE(Same(e.sourceRect, 5, 6, 7, 8));
       }},
      {EngineFunction::PlgBlt, [&] { return EngPlgBlt(t, s, m, c, x, &ca, &pBrush, plg, &rSource, &pMask, 3); },
       [&](const EngineCall& e) {
         ASSERT_EQ(e.parallelogram.size(), 3u);
         EXPECT_EQ(e.parallelogram[2].x, 80);
         EXPECT_EQ(e.parallelogram[2].y, 96);
         EXPECT_TRUE(Same(e.sourceRect, 5, 6, 7, 8));
         EXPECT_TRUE(Same(e.maskPoint, 11, 12));
         EXPECT_EQ(e.mode, 3u);
       }},
      {EngineFunction::LineTo, [&] { return EngLineTo(t, c, b, 1, 2, 30, 40, &rTarget, 0x0D0D); },
       [&](const EngineCall& e) {
         EXPECT_EQ(e.brush, b);
         EXPECT_EQ(e.lineFrom.x, 1);
         EXPECT_EQ(e.lineFrom.y, 2);
         EXPECT_EQ(e.lineTo.x, 30);
         EXPECT_EQ(e.lineTo.y, 40);
         EXPECT_TRUE(Same(e.targetRect, 1, 2, 3, 4));
         EXPECT_EQ(e.mix, 0x0D0Du);
       }},
      {EngineFunction::GradientFill,
       [&] { return EngGradientFill(t, c, x, vertices, 2, mesh, 1, &rTarget, &pBrush, 0); },
       [&](const EngineCall& e) {
         ASSERT_EQ(e.vertices.size(), 2u);
         EXPECT_EQ(e.vertices[1].Green, 0xFF00);
         // The mesh is compared by address and count, whereas the vertices are checked by content.
         // A mesh pointer taken from the record is therefore good only while the caller's array
         // lives.
         EXPECT_EQ(e.mesh, static_cast<PVOID>(mesh));
         EXPECT_EQ(e.meshCount, 1u);
         EXPECT_TRUE(Same(e.brushOrigin, 13, 14));
       }},
  };
  // Both answers are tried because a fallback that ignored the preset and returned a constant
  // would still pass one of the two rounds.
  for (BOOL result : {TRUE, FALSE}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(compat::EngineFunctionName(k.function)) + (result ? " TRUE" : " FALSE"));
      // The record grows across cases, so without this the second case would find two calls and
      // fail the size check below.
      engine().ClearCalls();
      engine().SetResult(k.function, result);
      EXPECT_EQ(engine().Result(k.function), result);
      EXPECT_EQ(k.call(), result);
      std::vector<EngineCall> calls = engine().Calls();
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].function, k.function);
      EXPECT_EQ(calls[0].target, t);
      EXPECT_EQ(calls[0].clip, c);
      k.check(calls[0]);
      engine().SetResult(k.function, TRUE);
    }
  }
}

TEST_F(GraphicsEngineTest, EachResultIsSetForItsFunctionOnly) {
  auto target = Surface::Device(nullptr, SIZEL{10, 10});
  // Only LineTo is told to fail. The TRUE expected from the other two is the answer of a fresh
  // engine for which nothing was set.
  engine().SetResult(EngineFunction::LineTo, FALSE);
  EXPECT_FALSE(EngLineTo(target->get(), nullptr, nullptr, 0, 0, 1, 1, nullptr, 0));
  // Everything but the target is null here. The fallback has to record absent arguments as an
  // empty list or an empty optional, without reading through the pointers.
  EXPECT_TRUE(EngPlgBlt(target->get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        0));
  EXPECT_TRUE(EngGradientFill(target->get(), nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, 0));
  std::vector<EngineCall> calls = engine().Calls();
  ASSERT_EQ(calls.size(), 3u);
  // Calls are kept in the order made, so index 1 is the PlgBlt between LineTo and GradientFill.
  EXPECT_EQ(calls[1].function, EngineFunction::PlgBlt);
  EXPECT_TRUE(calls[1].parallelogram.empty());
  EXPECT_FALSE(calls[1].sourceRect.has_value());
  EXPECT_EQ(engine().CallsOf(EngineFunction::GradientFill).size(), 1u);
  EXPECT_EQ(engine().CallsOf(EngineFunction::BitBlt).size(), 0u);
}

// Uses no fixture, since that would keep a third system alive beside the two compared here. The
// inner scope ends the first system before the second is made, and the surface, created before
// either, serves both.
TEST(GraphicsEngineSystemTest, EachSystemHasItsOwnRecordAndResults) {
  auto target = Surface::Device(nullptr, SIZEL{10, 10});
  {
    compat::testing::TestSystem first;
    first->graphicsEngine().SetResult(EngineFunction::BitBlt, FALSE);
    EXPECT_FALSE(EngBitBlt(target->get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, 0));
    EXPECT_EQ(first->graphicsEngine().Calls().size(), 1u);
  }
  compat::testing::TestSystem second;
  EXPECT_TRUE(second->graphicsEngine().Calls().empty());
  // The FALSE set in the first system must have gone with it; a preset held in global state would
  // make this call fail.
  EXPECT_TRUE(EngBitBlt(target->get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, 0));
}

// ---------------------------------------------------------------------------
// EngEraseSurface

TEST_F(GraphicsEngineTest, EraseFillsTheRectangleOfABitmapInEveryFormat) {
  struct Case {
    ULONG format;
    ULONG color;
    ULONG pixel;  // what the erased pixels read
  };
  // A colour is cut to the low bits that the format can hold: 0xFFFFFFFF reads back as 0x1 at 1
  // bit and 0xFFFFFF at 24 bits, while 0x80402010 survives whole at 32.
  const Case cases[] = {
      {BMF_1BPP, 0xFFFFFFFF, 0x1},
      {BMF_4BPP, 0xFFFFFFFF, 0xF},
      {BMF_4BPP, 0x00000006, 0x6},
      {BMF_8BPP, 0xFFFFFFFF, 0xFF},
      {BMF_16BPP, 0xFFFFFFFF, 0xFFFF},
      {BMF_24BPP, 0xFFFFFFFF, 0xFFFFFF},
      {BMF_24BPP, 0x00123456, 0x123456},
      {BMF_32BPP, 0xFFFFFFFF, 0xFFFFFFFF},
      {BMF_32BPP, 0x80402010, 0x80402010},
  };
  for (const Case& c : cases) {
    for (bool topDown : {true, false}) {
      SCOPED_TRACE("format " + std::to_string(c.format) + " colour " + std::to_string(c.color) +
                   (topDown ? " top-down" : " bottom-up"));
      // 11 pixels wide, so that 1- and 4-bit rows end inside a byte.
      auto bitmap = Surface::Bitmap(c.format, 11, 6, topDown);
      // Right and bottom are exclusive, so columns 3 to 9 and rows 1 to 3 are filled. At 1 bit per
      // pixel, columns 0 to 7 share a byte and so do 8 to 10, so both edges need a partial write
      // that spares the neighbours.
      RECTL rect{3, 1, 10, 4};
      EXPECT_TRUE(EngEraseSurface(bitmap->get(), &rect, c.color));
      for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 11; ++x) {
          bool inside = x >= 3 && x < 10 && y >= 1 && y < 4;
          // Pixels outside must still read 0, the value a new bitmap starts with. The same
          // coordinates are expected for both row orders, so Pixel and the erase have to agree on
          // which row is 0.
          ASSERT_EQ(bitmap->Pixel(x, y), inside ? c.pixel : 0u) << "(" << x << "," << y << ")";
        }
    }
  }
}

TEST_F(GraphicsEngineTest, EraseWritesTheColoursBytesLowFirst) {
  auto bitmap = Surface::Bitmap(BMF_24BPP, 2, 1, true);
  // Covers only the second pixel, which at three bytes per pixel starts at byte 3. 0x00AABBCC then
  // lands as CC, BB, AA in bytes 3 to 5.
  RECTL rect{1, 0, 2, 1};
  ASSERT_TRUE(EngEraseSurface(bitmap->get(), &rect, 0x00AABBCC));
  const BYTE* row = bitmap->ScanLine(0);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[3], 0xCC);
  EXPECT_EQ(row[4], 0xBB);
  EXPECT_EQ(row[5], 0xAA);
}

TEST_F(GraphicsEngineTest, EraseStaysInsideTheBitmapAndIsRecorded) {
  auto bitmap = Surface::Bitmap(BMF_8BPP, 4, 3, false);
  RECTL beyond{-5, -5, 100, 100};
  EXPECT_TRUE(EngEraseSurface(bitmap->get(), &beyond, 0x7F));
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(bitmap->Pixel(x, y), 0x7Fu);
  std::vector<EngineCall> calls = engine().CallsOf(EngineFunction::EraseSurface);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].target, bitmap->get());
  // The record holds the rectangle as passed, not the part clipped to the 4 by 3 bitmap that was
  // filled.
  EXPECT_TRUE(Same(calls[0].targetRect, -5, -5, 100, 100));
  EXPECT_EQ(calls[0].color, 0x7Fu);
}

TEST_F(GraphicsEngineTest, EraseRefusesDeviceSurfacesAndFailsWhenTold) {
  auto device = Surface::Device(nullptr, SIZEL{10, 10});
  RECTL rect{0, 0, 10, 10};
  // Clears the thread's error first, so that a value left by an earlier call cannot satisfy the
  // check after the refusal.
  SetLastError(0);
  EXPECT_FALSE(EngEraseSurface(device->get(), &rect, 0xFFFFFFFF));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(EngEraseSurface(nullptr, &rect, 0xFFFFFFFF));

  auto bitmap = Surface::Bitmap(BMF_8BPP, 4, 4, true);
  engine().SetResult(EngineFunction::EraseSurface, FALSE);
  EXPECT_FALSE(EngEraseSurface(bitmap->get(), &rect, 0xFF));
  // A preset failure has to come before any write: the pixel keeps its initial 0 although the
  // bitmap is a valid target.
  EXPECT_EQ(bitmap->Pixel(0, 0), 0u);
  // Refused calls count too: the device surface, the null surface and the preset failure make
  // three.
  EXPECT_EQ(engine().CallsOf(EngineFunction::EraseSurface).size(), 3u);
}

TEST_F(GraphicsEngineTest, EraseWorksOnABitmapTheDriverDescribesItself) {
  // A driver's copy of a surface: its own bits, bottom-up.
  BYTE bits[2 * 4] = {};
  // This object does not come from Surface, so the erase must work from the public fields alone.
  // Rows of 3 one-byte pixels are padded to 4 bytes, giving 8 bytes for two rows.
  SURFOBJ own{};
  own.sizlBitmap = SIZEL{3, 2};
  own.iBitmapFormat = BMF_8BPP;
  own.iType = STYPE_BITMAP;
  own.pvBits = bits;
  own.cjBits = sizeof bits;
  own.pvScan0 = bits + 4;  // the top row is the last in memory
  own.lDelta = -4;
  // Row 0 starts at pvScan0, so the fill belongs in bits[4] to bits[6]. Starting from pvBits
  // instead would hit bits[0], which has to stay 0.
  RECTL top{0, 0, 3, 1};
  ASSERT_TRUE(EngEraseSurface(&own, &top, 0xEE));
  EXPECT_EQ(bits[0], 0);
  EXPECT_EQ(bits[4], 0xEE);
  EXPECT_EQ(bits[6], 0xEE);
  EXPECT_EQ(bits[7], 0);  // the padding byte
}

// ---------------------------------------------------------------------------
// Palettes

TEST_F(GraphicsEngineTest, PalettesAreKeptUntilDeleted) {
  // Colours are required for an indexed palette only; this mode takes a zero count and a null
  // array, and the bit-field mode takes three masks instead.
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  ASSERT_NE(bgr, nullptr);
  ULONG colors[3] = {0x000000, 0x808080, 0xFFFFFF};
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 3, colors, 0, 0, 0);
  ASSERT_NE(indexed, nullptr);
  HPALETTE fields = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  ASSERT_NE(fields, nullptr);
  EXPECT_NE(bgr, indexed);
  EXPECT_EQ(engine().LivePalettes(), 3u);

  ASSERT_TRUE(engine().Palette(bgr).has_value());
  EXPECT_EQ(engine().Palette(bgr)->mode, PAL_BGR);
  colors[1] = 0;  // the palette keeps its own copy
  EXPECT_EQ(engine().Palette(indexed)->colors, (std::vector<ULONG>{0x000000, 0x808080, 0xFFFFFF}));
  EXPECT_EQ(engine().Palette(fields)->greenMask, 0x07E0u);

  EXPECT_TRUE(EngDeletePalette(bgr));
  // Deleting removes the entry, so a second delete of the same handle reports failure and leaves
  // the other two palettes alone.
  EXPECT_FALSE(EngDeletePalette(bgr));
  EXPECT_FALSE(engine().Palette(bgr).has_value());
  EXPECT_TRUE(EngDeletePalette(indexed));
  EXPECT_TRUE(EngDeletePalette(fields));
  EXPECT_EQ(engine().LivePalettes(), 0u);
  EXPECT_FALSE(EngDeletePalette(nullptr));
}

TEST_F(GraphicsEngineTest, PaletteOfAnUnknownModeOrWithoutColoursIsRefused) {
  EXPECT_EQ(EngCreatePalette(0, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), nullptr);
  // An indexed palette needs both a count above zero and an array. Each of these two calls lacks
  // at least one, and a refusal must leave no live palette behind.
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 2, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(engine().LivePalettes(), 0u);
}

// ---------------------------------------------------------------------------
// Arithmetic helpers

TEST(MulDivTest, RoundsToTheNearestAndReportsWhatDoesNotFit) {
  struct Case {
    int n, num, den, expected;
  };
  // Halves round away from zero whatever the signs, so 2.5 gives 3 and -2.5 gives -3. The answer
  // -1 reports both an overflow and a zero divisor, so a caller cannot tell it from a true
  // quotient of -1.
  const Case cases[] = {
      {10, 3, 4, 8},            // 7.5 -> 8
      {10, 1, 4, 3},            // 2.5 -> 3
      {-10, 1, 4, -3},          // -2.5 -> -3
      {10, -1, 4, -3},
      {10, 1, -4, -3},
      {-10, -1, -4, -3},
      {7, 1, 3, 2},             // 2.33 -> 2
      {8, 1, 3, 3},             // 2.67 -> 3
      {2000000000, 3, 2, -1},   // 3e9 does not fit
      {2000000000, 3, 4, 1500000000},  // the product is kept in 64 bits
      {5, 1, 0, -1},
      {0, 7, 9, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.expected) << c.n << " * " << c.num << " / " << c.den;
}

TEST(IntersectRectTest, GivesTheCommonPartOrAnEmptyRectangle) {
  struct Case {
    RECT a, b;
    BOOL overlaps;
    RECT expected;
  };
  // The common part takes the larger left and top and the smaller right and bottom. In the
  // negative case that is max(-20, -15) = -15, max(-20, -30) = -20, min(-10, 0) = -10 and min(-10,
  // -12) = -12.
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, TRUE, {5, 5, 10, 10}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}},  // touching edges share nothing
      {{0, 0, 10, 10}, {-5, -5, -1, -1}, FALSE, {0, 0, 0, 0}},
      {{-20, -20, -10, -10}, {-15, -30, 0, -12}, TRUE, {-15, -20, -10, -12}},
      {{0, 0, 0, 10}, {0, 0, 10, 10}, FALSE, {0, 0, 0, 0}},  // an empty source
  };
  for (const Case& c : cases) {
    // Filled with nines so that a call which finds no overlap but leaves the output unwritten
    // fails: the result must be zeroed.
    RECT out{9, 9, 9, 9};
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.overlaps);
    EXPECT_EQ(out.left, c.expected.left);
    EXPECT_EQ(out.top, c.expected.top);
    EXPECT_EQ(out.right, c.expected.right);
    EXPECT_EQ(out.bottom, c.expected.bottom);
  }
  RECT a{0, 0, 1, 1};
  EXPECT_FALSE(IntersectRect(nullptr, &a, &a));
  EXPECT_FALSE(IntersectRect(&a, nullptr, &a));
}

// ---------------------------------------------------------------------------
// The drawing-function table

BOOL TestStartPage(SURFOBJ* pso) { return pso != nullptr ? 7 : 3; }
// The answer depends on iEsc, so the test can tell that this very function was reached through the
// table and that its argument came through.
ULONG TestEscape(SURFOBJ*, ULONG iEsc, ULONG, PVOID, ULONG, PVOID) { return iEsc + 1; }

TEST(DrvFnTest, EntriesGiveBackTheirFunctionOnlyForTheirIndex) {
  const DRVFN table[] = {
      compat::MakeDrvFn<INDEX_DrvStartPage>(&TestStartPage),
      compat::MakeDrvFn<INDEX_DrvEscape>(&TestEscape),
  };
  EXPECT_EQ(table[0].iFunc, INDEX_DrvStartPage);
  EXPECT_EQ(table[1].iFunc, INDEX_DrvEscape);
  // The index given as template argument selects the function pointer type, so the caller gets a
  // typed pointer without a cast of its own.
  PFN_DrvStartPage startPage = compat::DrvFnAs<INDEX_DrvStartPage>(table[0]);
  ASSERT_NE(startPage, nullptr);
  EXPECT_EQ(startPage(nullptr), 3);
  PFN_DrvEscape escape = compat::DrvFnAs<INDEX_DrvEscape>(table[1]);
  ASSERT_NE(escape, nullptr);
  EXPECT_EQ(escape(nullptr, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), QUERYESCSUPPORT + 1);
  // Asked as another function, an entry gives nothing.
  EXPECT_EQ(compat::DrvFnAs<INDEX_DrvSendPage>(table[0]), nullptr);
  // The table does hold an Escape entry, but only the entry passed in is looked at; it is not a
  // search. The last check shows that a matching index with a null function gives null as well.
  EXPECT_EQ(compat::DrvFnAs<INDEX_DrvEscape>(table[0]), nullptr);
  EXPECT_EQ(compat::DrvFnAs<INDEX_DrvEscape>(DRVFN{INDEX_DrvEscape, nullptr}), nullptr);
}

}  // namespace
