// The drawing hooks on a valid PDEV: their argument checks, the hooks that
// hand the call to the engine or answer by themselves, the erase of a copy
// from the device's surface, and the trace lines they write.
#include "render/entry/ddi_hooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "compat/testing/graphics_engine.h"
#include "compat/windows.h"
#include "render/entry/trace_log.h"
#include "render/testing/plugin_fixture.h"

namespace {

using render::testing::RenderPluginTest;
using render::testing::TestPdev;

// Each test gets its own fixture object and enables its own PDEV with the sample installed, but no
// test here opens a document. Tests must not share a PDEV, because a failed drawing call leaves a
// flag on it that makes later page starts fail.
class DdiHookTest : public RenderPluginTest {
 protected:
  void SetUp() override {
    InstallSample();
    pdev_ = &EnableTestPdev();
    // A fatal failure in SetUp keeps the test body from running, so the helpers and tests may
    // dereference pdev() without a check of their own.
    ASSERT_NE(pdev_->pdev(), nullptr);
  }
  SURFOBJ* Surface() { return &pdev_->surface; }
  DHPDEV Dhpdev() { return pdev_->surface.dhpdev; }
  // The first face index past the PDEV's device fonts.
  ULONG PastTheFonts() { return pdev_->pdev()->DeviceFontCount + 1; }

  // Points to the object EnableTestPdev returned by reference, and the fixture does not delete it.
  TestPdev* pdev_ = nullptr;
};

// A table of calls that each leave out or spoil an argument. Each lambda turns the hook's own
// failure value (FALSE or a null pointer) into true, so one loop can check hooks with different
// return types. The lambdas capture the locals by reference and are valid only inside this test.
TEST_F(DdiHookTest, MissingArgumentsAreRefused) {
  RECTL rect{0, 0, 4, 4};
  POINTL point{0, 0};
  SURFOBJ bitmap{};
  // A bitmap without a dhpdev stands for a surface that is not the device's. Used as both source
  // and target, it gives a copy that does not involve the device at all.
  bitmap.iType = STYPE_BITMAP;
  PATHOBJ path{};
  LINEATTRS cosmetic{};
  LINEATTRS geometric{};
  // Only a geometric line needs a transform. The cosmetic attributes keep fl at 0, so the case
  // without a path cannot be refused for its line type.
  geometric.fl = LA_GEOMETRIC;
  XFORMOBJ xform{};
  BRUSHOBJ brush{};
  FONTOBJ font{};
  // Faces count from 1, so this is a valid device font. The width queries that pass it must
  // therefore fail on the buffer or on the mode, not on the face.
  font.iFace = 1;
  HGLYPH glyph = 0;
  LONG widths[1] = {};
  // A successful font query writes 0 here, as the next test shows, so 99 makes an unwanted write
  // visible.
  ULONG_PTR id = 99;
  SURFOBJ* s = Surface();
  // Each call is made when its case is checked, so that the last error is
  // that of the case's own call.
  const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
      {"BitBlt without a target rectangle",
       [&] {
         return !render::DrvBitBlt(s, nullptr, nullptr, nullptr, nullptr, nullptr, &point, nullptr, nullptr, nullptr,
                                   0xCCCC);
       }},
      {"BitBlt without a target",
       [&] {
         return !render::DrvBitBlt(nullptr, nullptr, nullptr, nullptr, nullptr, &rect, &point, nullptr, nullptr,
                                   nullptr, 0xCCCC);
       }},
      {"CopyBits without a source", [&] { return !render::DrvCopyBits(s, nullptr, nullptr, nullptr, &rect, &point); }},
      {"CopyBits without a target rectangle",
       [&] { return !render::DrvCopyBits(s, &bitmap, nullptr, nullptr, nullptr, &point); }},
      {"CopyBits from a bitmap to a bitmap",
       [&] { return !render::DrvCopyBits(&bitmap, &bitmap, nullptr, nullptr, &rect, &point); }},
      {"StretchBlt without a source rectangle",
       [&] {
         return !render::DrvStretchBlt(s, &bitmap, nullptr, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr,
                                       0);
       }},
      {"StretchBltROP without a source rectangle",
       [&] {
         return !render::DrvStretchBltROP(s, &bitmap, nullptr, nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                                          nullptr, 0, &brush, 0xCCCC);
       }},
      {"StrokePath without line attributes",
       [&] { return !render::DrvStrokePath(s, &path, nullptr, nullptr, &brush, nullptr, nullptr, 0x0D0D); }},
      {"StrokePath of a geometric line without a transform",
       [&] { return !render::DrvStrokePath(s, &path, nullptr, nullptr, &brush, nullptr, &geometric, 0x0D0D); }},
      {"StrokePath without a path",
       [&] { return !render::DrvStrokePath(s, nullptr, nullptr, &xform, &brush, nullptr, &cosmetic, 0); }},
      {"FillPath without a path", [&] { return !render::DrvFillPath(s, nullptr, nullptr, &brush, nullptr, 0x0D0D, 1); }},
      {"StrokeAndFillPath of a geometric line without a transform",
       [&] {
         return !render::DrvStrokeAndFillPath(s, &path, nullptr, nullptr, &brush, &geometric, &brush, nullptr, 0x0D0D,
                                              1);
       }},
      {"QueryFont of face 0", [&] { return render::DrvQueryFont(Dhpdev(), 0, 0, &id) == nullptr; }},
      {"QueryFont of a face past the device fonts",
       [&] { return render::DrvQueryFont(Dhpdev(), 0, PastTheFonts(), &id) == nullptr; }},
      {"QueryFontTree of a face past the device fonts",
       [&] { return render::DrvQueryFontTree(Dhpdev(), 0, PastTheFonts(), QFT_KERNPAIRS, &id) == nullptr; }},
      {"QueryAdvanceWidths without a width buffer",
       [&] { return !render::DrvQueryAdvanceWidths(Dhpdev(), &font, QAW_GETWIDTHS, &glyph, nullptr, 1); }},
      {"QueryAdvanceWidths without a font",
       [&] { return !render::DrvQueryAdvanceWidths(Dhpdev(), nullptr, 0, &glyph, widths, 1); }},
      {"QueryAdvanceWidths of another mode",
       [&] { return !render::DrvQueryAdvanceWidths(Dhpdev(), &font, 2, &glyph, widths, 0); }},
  };
  for (const auto& [what, call] : calls) {
    // Clears the error of the case before. Without this, a hook that refuses but sets no error
    // would still pass on the stale code.
    SetLastError(0);
    EXPECT_TRUE(call()) << what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << what;
  }
  // The refused font queries share this one variable, so a single check after the loop covers them
  // together.
  EXPECT_EQ(id, 99u) << "a refused query leaves the identifier";
}

// The sample model's four device fonts: Courier, Helvetica and Times in
// code page 1252, Mincho in Shift-JIS with the glyph set of the package's
// resource module.
TEST_F(DdiHookTest, TheSamplesDeviceFontsAnswerTheFontQueries) {
  // The face numbers below depend on this count and order: 1 is Courier, 2 Helvetica and 4 Mincho.
  ASSERT_EQ(pdev_->pdev()->DeviceFontCount, 4u);
  // Starts at a value other than 0, so the check below proves that the query wrote the identifier.
  ULONG_PTR id = 9;
  const IFIMETRICS* helvetica = render::DrvQueryFont(Dhpdev(), 0, 2, &id);
  ASSERT_NE(helvetica, nullptr);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(helvetica->jWinPitchAndFamily, 0x22);
  EXPECT_EQ(helvetica->cKerningPairs, 3u);
  const auto* pairs = static_cast<const FD_KERNINGPAIR*>(render::DrvQueryFontTree(Dhpdev(), 0, 2, QFT_KERNPAIRS, &id));
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs[0].wcFirst, u'A');
  EXPECT_EQ(pairs[0].wcSecond, u'V');
  EXPECT_EQ(pairs[0].fwdKern, -70);
  // The font reports three pairs, at indexes 0 to 2. The entry after them has a zero first
  // character, which is how a reader of the array finds its end.
  EXPECT_EQ(pairs[3].wcFirst, 0);
  EXPECT_EQ(render::DrvQueryFontTree(Dhpdev(), 0, 1, QFT_KERNPAIRS, &id), nullptr) << "Courier has no pairs";

  const IFIMETRICS* mincho = render::DrvQueryFont(Dhpdev(), 0, 4, &id);
  ASSERT_NE(mincho, nullptr);
  EXPECT_EQ(mincho->jWinCharSet, 0x80);
  EXPECT_EQ(mincho->wcLastChar, 0xFFE5);
  const auto* ansi = static_cast<const FD_GLYPHSET*>(render::DrvQueryFontTree(Dhpdev(), 0, 2, QFT_GLYPHSET, &id));
  const auto* jis = static_cast<const FD_GLYPHSET*>(render::DrvQueryFontTree(Dhpdev(), 0, 4, QFT_GLYPHSET, &id));
  ASSERT_NE(ansi, nullptr);
  ASSERT_NE(jis, nullptr);
  EXPECT_NE(ansi, jis);
  // Comparing pointers, not contents, shows that Courier and Helvetica share one glyph set object.
  EXPECT_EQ(render::DrvQueryFontTree(Dhpdev(), 0, 1, QFT_GLYPHSET, &id), ansi) << "one set for the ANSI fonts";
  // A second query for the same face must return the same pointer, so the set is kept between
  // calls and not built anew for each.
  EXPECT_EQ(render::DrvQueryFontTree(Dhpdev(), 0, 4, QFT_GLYPHSET, &id), jis) << "made once";
  // Fatal on failure, because the checks below index runs 1 and 2.
  ASSERT_EQ(jis->cRuns, 3u);
  // The total covers all runs: the middle run has 3 glyphs, so the other two hold 158 together.
  EXPECT_EQ(jis->cGlyphsSupported, 161u);
  EXPECT_EQ(jis->awcrun[1].wcLow, 0x3000);
  ASSERT_EQ(jis->awcrun[1].cGlyphs, 3);
  // The glyph handles are codes of the font's code page, not Unicode values: U+3000 has the handle
  // 0x8140, its Shift-JIS code.
  EXPECT_EQ(jis->awcrun[1].phg[0], 0x8140u);
  EXPECT_EQ(jis->awcrun[2].phg[0], 0xA1u);
}

// Outside a document there is no job to draw into: every drawing hook
// answers FALSE (without blaming an argument), and the PDEV refuses the
// page starts that follow.
TEST_F(DdiHookTest, DrawingOutsideADocumentDrawsNothingAndFails) {
  RECTL rect{0, 0, 4, 4};
  POINTL point{0, 0};
  SURFOBJ bitmap{};
  bitmap.iType = STYPE_BITMAP;
  BRUSHOBJ brush{};
  PATHOBJ path{};
  // Zeroed attributes are not geometric, so the stroke below may pass a null transform without
  // being refused for its arguments.
  LINEATTRS line{};
  // A brush is realized whether a document is open or not; without a
  // translation it is refused.
  EXPECT_FALSE(render::DrvRealizeBrush(&brush, Surface(), &bitmap, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // From here to the check after the escapes the error must stay 0. That one check proves that
  // neither the drawing hooks nor the escapes blamed an argument.
  SetLastError(0);
  // This raster operation uses only the brush, so the missing source surface is no argument error.
  EXPECT_FALSE(render::DrvBitBlt(Surface(), nullptr, nullptr, nullptr, nullptr, &rect, &point, nullptr, &brush,
                                 nullptr, 0xF0F0));
  EXPECT_FALSE(render::DrvCopyBits(Surface(), &bitmap, nullptr, nullptr, &rect, &point));
  EXPECT_FALSE(render::DrvFillPath(Surface(), &path, nullptr, &brush, nullptr, 0x0D0D, FP_WINDINGMODE));
  EXPECT_FALSE(render::DrvStrokePath(Surface(), &path, nullptr, nullptr, &brush, nullptr, &line, 0x0D0D));
  STROBJ string{};
  FONTOBJ font{};
  EXPECT_FALSE(render::DrvTextOut(Surface(), &string, &font, nullptr, nullptr, nullptr, &brush, nullptr, nullptr,
                                  0x0D0D));
  EXPECT_FALSE(render::DrvAlphaBlend(Surface(), &bitmap, nullptr, nullptr, &rect, &rect, nullptr));
  EXPECT_FALSE(render::DrvTransparentBlt(Surface(), &bitmap, nullptr, nullptr, &rect, &rect, 0, 0));
  // Escapes are answered outside a document too: without their input they
  // fail as a bad argument, and set no error.
  EXPECT_EQ(render::DrvEscape(Surface(), SETCOPYCOUNT, 0, nullptr, 0, nullptr), 0xFFFFFFFFu) << "no input";
  // The null surface makes no difference here: the missing input gives the same answer as with a
  // surface.
  EXPECT_EQ(render::DrvEscape(nullptr, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_TRUE(sys_->graphicsEngine().Calls().empty()) << "nothing is handed to the engine";
  // The failed drawing calls leave this flag on the PDEV. It outlasts the calls themselves, which
  // is why the page start below is refused.
  EXPECT_NE(pdev_->pdev()->PdevFlags & render::kPdevStartFailed, 0u);
  EXPECT_FALSE(render::DrvStartPage(Surface()));
}

// The calls the engine draws answer what the engine answers.
TEST_F(DdiHookTest, EngineFunctionsAnswerWhatTheEngineAnswers) {
  compat::GraphicsEngine& engine = sys_->graphicsEngine();
  POINTFIX points[3] = {};
  RECTL rect{0, 0, 2, 2};
  SURFOBJ source{};
  source.iType = STYPE_BITMAP;
  TRIVERTEX vertices[2] = {};
  // Both answers are tried, because a hook that returned a constant would pass with one of them.
  for (const BOOL answer : {FALSE, TRUE}) {
    SCOPED_TRACE(answer);
    for (auto function : {compat::EngineFunction::PlgBlt, compat::EngineFunction::LineTo,
                          compat::EngineFunction::GradientFill}) {
      engine.SetResult(function, answer);
    }
    // Drops the calls of the pass before. Otherwise the second pass would count six calls instead
    // of three.
    engine.ClearCalls();
    EXPECT_EQ(render::DrvPlgBlt(Surface(), &source, nullptr, nullptr, nullptr, nullptr, nullptr, points, &rect,
                                nullptr, HALFTONE),
              answer);
    EXPECT_EQ(render::DrvLineTo(Surface(), nullptr, nullptr, 1, 2, 3, 4, &rect, 0x0D0D), answer);
    EXPECT_EQ(render::DrvGradientFill(Surface(), nullptr, nullptr, vertices, 2, nullptr, 0, &rect, nullptr, 0),
              answer);
    // Three calls in total and one of each kind together prove that each hook called its own
    // engine function once and that nothing else reached the engine.
    ASSERT_EQ(engine.Calls().size(), 3u);
    EXPECT_EQ(engine.CallsOf(compat::EngineFunction::PlgBlt).size(), 1u);
    EXPECT_EQ(engine.CallsOf(compat::EngineFunction::LineTo).size(), 1u);
    EXPECT_EQ(engine.CallsOf(compat::EngineFunction::GradientFill).size(), 1u);
  }
  // These two hooks answer by themselves, so they stand outside the loop and no engine result is
  // set for them.
  EXPECT_EQ(render::DrvDitherColor(Dhpdev(), 0, 0x123456, nullptr), DCR_SOLID);
  EXPECT_EQ(render::DrvGetGlyphMode(Dhpdev(), nullptr), FO_GLYPHBITS);
}

// A copy out of the device's surface succeeds without reading pixels from it: the hook has the
// engine erase the target rectangle to white. The test checks the call to the engine as well as
// the bytes it leaves behind.
TEST_F(DdiHookTest, CopyFromTheDevicesSurfaceMakesTheTargetWhite) {
  // 48 bytes, 4 rows of 4 pixels of 3 bytes, filled with a value that is not white so that
  // untouched pixels can be told apart.
  std::vector<BYTE> bits(4 * 4 * 3, 0x12);
  SURFOBJ target{};
  target.iType = STYPE_BITMAP;
  target.iBitmapFormat = BMF_24BPP;
  target.sizlBitmap = {4, 4};
  // 4 pixels of 3 bytes make 12, already a multiple of 4, so the rows have no padding. The stride
  // is positive and the first scan line is the start of the buffer, so row 0 is the top.
  target.lDelta = 12;
  target.pvBits = target.pvScan0 = bits.data();
  target.cjBits = static_cast<ULONG>(bits.size());
  // The right and bottom edges are exclusive: columns 1 and 2 of rows 1 and 2 turn white, 4 pixels
  // out of 16.
  RECTL rect{1, 1, 3, 3};
  POINTL point{0, 0};
  ASSERT_TRUE(render::DrvCopyBits(&target, Surface(), nullptr, nullptr, &rect, &point));
  const auto erases = sys_->graphicsEngine().CallsOf(compat::EngineFunction::EraseSurface);
  ASSERT_EQ(erases.size(), 1u);
  EXPECT_EQ(erases[0].color, 0xFFFFFFFFu);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
      // Looks at the first byte of each pixel. Pixel (1,1) is at 12 + 3 = 15 and must be 0xFF;
      // pixel (3,1) is at 12 + 9 = 21, past the right edge, and must still be 0x12.
      EXPECT_EQ(bits[static_cast<size_t>(y * 12 + x * 3)], inside ? 0xFF : 0x12) << x << "," << y;
    }
  }
}

// Compares the whole log with one expected text, so the order of the lines, the blank lines
// between them and the absence of other lines all count.
TEST_F(DdiHookTest, EachHookWritesItsResultToTheTraceLog) {
  // The switch file beside the plug-in turns the call lines on.
  compat::testing::WriteHostFile(sys_.Host(driverDir_ + u"\\KP6KLAL.CFG"), "[LOG]\nLog=3\n");
  // Has to follow the writing of the file, since the switch takes effect when it is read. SetUp
  // enabled the PDEV before that, and the expected text has no lines from it.
  render::ReadTraceSwitch();
  RECTL rect{0, 0, 4, 4};
  SURFOBJ bitmap{};
  bitmap.iType = STYPE_BITMAP;
  render::DrvBitBlt(Surface(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  // This hook writes a line on entry as well as one on return; the other hooks called here write
  // only the return line.
  render::DrvStretchBltROP(Surface(), &bitmap, nullptr, nullptr, nullptr, nullptr, nullptr, &rect, &rect, nullptr, 0,
                           nullptr, 0xCCCC);
  render::DrvAlphaBlend(Surface(), &bitmap, nullptr, nullptr, &rect, &rect, nullptr);
  render::DrvGetGlyphMode(Dhpdev(), nullptr);
  render::DrvStartPage(Surface());
  // Read while the PDEV is still enabled, so the lines have to be in the file by the time the
  // hooks return.
  const std::string log = compat::testing::ReadHostFile(sys_.Host(u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt"));
  EXPECT_EQ(log,
            "OUT>>DrvBitBlt RetValue = 0\n\n"
            "IN <<DrvStretchBltROP\n"
            "OUT>>DrvStretchBltROP RetValue = 0\n\n"
            "OUT>>DrvAlphaBlend RetValue = 0\n\n"
            "OUT>>DrvGetGlyphMode RetValue = 1\n\n"
            "OUT>>DrvStartPage RetValue = 0\n\n")
      << "a drawing call outside a document refuses the page start that follows";
}

}  // namespace
