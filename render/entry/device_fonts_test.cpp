// The installed TrueType faces, the font data query (glyph metrics and the
// device metrics of a realized device font) and the advance widths, over
// fonts a test writes.
#include "render/entry/device_fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/engine_fonts.h"
#include "render/entry/ddi_hooks.h"
#include "render/testing/device_font_fixture.h"

namespace {

using render::testing::DeviceFontSpec;
using render::testing::DeviceFontTest;

// Splits a face list into strings for comparison. A null list gives no names, so a test must check
// for null itself to tell it from an empty list.
std::vector<std::u16string> Names(const WCHAR* list) {
  std::vector<std::u16string> names;
  for (const WCHAR* p = list; p && *p; p += std::u16string(p).size() + 1) names.emplace_back(p);
  return names;
}

// Calls the callback directly, first without a buffer and then with one, to pin down the counting
// that CollectInstalledTrueTypeFaces sizes its block by.
TEST(CollectTrueTypeFaceNameTest, CountsThenCopiesTrueTypeFacesOnly) {
  LOGFONTW font{};
  std::u16string face = u"Arial";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  render::TrueTypeFaceCollector counting{nullptr, 0, 0};
  EXPECT_EQ(render::CollectTrueTypeFaceName(&font, nullptr, TRUETYPE_FONTTYPE, reinterpret_cast<LPARAM>(&counting)),
            1);
  EXPECT_EQ(render::CollectTrueTypeFaceName(&font, nullptr, RASTER_FONTTYPE, reinterpret_cast<LPARAM>(&counting)), 1);
  EXPECT_EQ(counting.count, 6u) << "five characters and the NUL of the TrueType face only";
  WCHAR buffer[8];
  // The filler makes any unit written past the first name visible.
  std::fill_n(buffer, 8, u'#');
  render::TrueTypeFaceCollector filling{buffer, 8, 0};
  // A second type flag is set as well, because the callback tests one bit and does not compare the
  // whole value.
  render::CollectTrueTypeFaceName(&font, nullptr, TRUETYPE_FONTTYPE | DEVICE_FONTTYPE,
                                  reinterpret_cast<LPARAM>(&filling));
  EXPECT_EQ(std::u16string(buffer), u"Arial");
  // A second name does not fit: counted, not written.
  render::CollectTrueTypeFaceName(&font, nullptr, TRUETYPE_FONTTYPE, reinterpret_cast<LPARAM>(&filling));
  // The count goes from 6 to 12 although the buffer holds 8, and this excess is how the caller
  // notices a list that grew.
  EXPECT_EQ(filling.count, 12u);
  EXPECT_EQ(buffer[6], u'#');
  EXPECT_EQ(buffer[7], u'#');
}

class InstalledFacesTest : public DeviceFontTest {};

TEST_F(InstalledFacesTest, TheListHoldsTheTrueTypeFamiliesAndEndsWithAnEmptyName) {
  sys_->display().setFontFamilies({{u"Arial"}, {u"Modern", RASTER_FONTTYPE}, {u"Times New Roman"}});
  WCHAR* list = render::CollectInstalledTrueTypeFaces();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"Arial", u"Times New Roman"}));
  // The two names take 6 + 16 = 22 units with their NULs, so index 22 is the closing empty name.
  EXPECT_EQ(list[22], u'\0');
  GlobalFree(list);
  EXPECT_EQ(sys_->display().LiveDeviceContexts(), 0u) << "the desktop's device context is released";
}

// The two outcomes must stay distinct, because EnumerateInstalledFonts can offer fonts against an
// empty list but offers none against a null one.
TEST_F(InstalledFacesTest, NoFamiliesGiveAnEmptyListAndAFailedEnumerationNone) {
  sys_->display().setFontFamilies({});  // a screen has a few unless told
  WCHAR* list = render::CollectInstalledTrueTypeFaces();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0], u'\0');
  GlobalFree(list);
  FailFontEnumeration();
  EXPECT_EQ(render::CollectInstalledTrueTypeFaces(), nullptr);
  // The failed enumeration must release the device context too.
  EXPECT_EQ(sys_->display().LiveDeviceContexts(), 0u);
}

// A PDEV with device fonts behind a DEVOBJ, and fonts realized for it.
class FontQueryTest : public DeviceFontTest {
 protected:
  void SetUp() override {
    owner_.RenderPdev = &pdev_;
    // Dhpdev() hands out this DEVOBJ; from it the query reaches pdev_ by way of owner_.
    devobj_.pdevOEM = &owner_;
    // Entry 21 is the resolution that the query reads for its leading. At 600 dpi an em of 100
    // pixels is 12 points.
    Model().values[21] = 600;
  }
  void TearDown() override { owner_.RenderPdev = nullptr; }
  DHPDEV Dhpdev() { return reinterpret_cast<DHPDEV>(&devobj_); }

  // The swiss font of the tests: ascent 750, descent 450 (internal
  // leading 200), widths 500, 600 and 700 for 'A' to 'C', average 550.
  static DeviceFontSpec Swiss() {
    DeviceFontSpec s;
    s.ascent = 750;
    s.internalLeading = 200;
    s.pitchAndFamily = 0x21;
    s.averageWidth = 550;
    s.maximumWidth = 700;
    s.first = 0x41;
    s.last = 0x43;
    s.extent = {500, 600, 700};
    s.extMetrics = {{34, 50}, {18, 600}};
    return s;
  }
  // Realizes offered font `face` with one em `pixels` device pixels high.
  FONTOBJ* Realize(ULONG face, double pixels) {
    compat::FontRealization how;
    // The em is 1000 units, so `pixels` / 1000 is the scale: 100 makes one unit 0.1 pixel, which
    // the expected values below build on.
    how.xform = compat::EmTransform(pixels, 1000);
    fonts_.push_back(compat::EngineFont::Device(face, Metrics(face), how));
    // fonts_ owns the realized font, so the returned pointer is good only until fonts_ is cleared
    // or the test ends.
    return fonts_.back()->fo();
  }
  FD_DEVICEMETRICS Extents(FONTOBJ* font) {
    FD_DEVICEMETRICS d{};
    // An EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(render::QueryDeviceFontData(Dhpdev(), font, QFD_MAXEXTENTS, 0, nullptr, &d, sizeof d), 124);
    return d;
  }

  DEVOBJ devobj_{};
  std::vector<std::unique_ptr<compat::EngineFont>> fonts_;
};

TEST_F(FontQueryTest, GlyphMetricsIn28Point4ThroughTheTransform) {
  AddFont(Swiss(), "Swiss");
  ASSERT_EQ(Build(), 1);
  FONTOBJ* font = Realize(1, 100);  // 0.1 pixel per font unit
  struct Case {
    HGLYPH glyph;
    FIX advance;
  };
  // The advances are 28.4 values: 500 units at 0.1 pixel are 50 pixels, or 800. Glyph 0x20 lies
  // outside 0x41 to 0x43 and falls back to the average of 550.
  const Case cases[] = {{0x41, 50 * 16}, {0x43, 70 * 16}, {0x20, 55 * 16} /* no width: the average */};
  for (const Case& c : cases) {
    GLYPHDATA g{};
    // A nonzero start value shows that the query itself writes the 0 expected below.
    g.fxA = 99;
    ASSERT_EQ(render::QueryDeviceFontData(Dhpdev(), font, QFD_GLYPHANDBITMAP, c.glyph, &g, nullptr, 0), 0);
    EXPECT_EQ(g.hg, c.glyph);
    EXPECT_EQ(g.fxD, c.advance) << c.glyph;
    EXPECT_EQ(g.fxAB, c.advance);
    EXPECT_EQ(g.fxA, 0);
    EXPECT_EQ(g.ptqD.x.u.HighPart, c.advance);
    EXPECT_EQ(g.ptqD.y.u.HighPart, 0);
    EXPECT_EQ(g.ptqD.x.u.LowPart, 0u);
    EXPECT_EQ(g.fxInkTop, 75 * 16);
    // The query measures the ink edge as a length, so the minus sign proves that it is restored
    // from the font box.
    EXPECT_EQ(g.fxInkBottom, -45 * 16);
  }
  // A null GLYPHDATA is not an error: the answer is 0, since there is no bitmap.
  EXPECT_EQ(render::QueryDeviceFontData(Dhpdev(), font, QFD_GLYPHANDBITMAP, 0x41, nullptr, nullptr, 0), 0);
}

// Widths and glyph metrics are asked for through two entry points, and text would be spaced
// wrongly if they rounded differently.
TEST_F(FontQueryTest, AdvanceWidthsAgreeWithTheGlyphAdvances) {
  AddFont(Swiss(), "Swiss");
  ASSERT_EQ(Build(), 1);
  // The size of 37.5 gives fractions to round: 500 units are 18.75 pixels, or 300 in 28.4, and
  // become 19 pixels, or 304.
  for (double pixels : {100.0, 37.5, 250.0}) {
    FONTOBJ* font = Realize(1, pixels);
    // The last glyph has no width of its own, so the average is compared as well.
    HGLYPH glyphs[4] = {0x41, 0x42, 0x43, 0x7A};
    USHORT widths[4] = {};
    ASSERT_TRUE(render::DrvQueryAdvanceWidths(Dhpdev(), font, QAW_GETWIDTHS, glyphs, widths, 4));
    for (int i = 0; i < 4; ++i) {
      GLYPHDATA g{};
      ASSERT_EQ(render::QueryDeviceFontData(Dhpdev(), font, QFD_GLYPHANDBITMAP, glyphs[i], &g, nullptr, 0), 0);
      EXPECT_EQ(widths[i], g.fxD) << pixels << " glyph " << glyphs[i];
      EXPECT_EQ(widths[i] % 16, 0) << "whole pixels";
    }
  }
}

TEST_F(FontQueryTest, ExternalLeadingByFamilyAndSize) {
  struct Case {
    BYTE pitchAndFamily;
    double points;
    int leadingPoints;
  };
  // One em of `points` points at 600 dpi; no internal leading.
  const Case cases[] = {
      {0x21, 12, 2}, {0x21, 13, 3}, {0x21, 14, 4}, {0x21, 30, 4},  // swiss
      {0x11, 13, 2}, {0x11, 30, 2},                                  // roman
      {0x31, 13, 2},                                                 // modern: the roman bit
      {0x01, 50, 10},                                                // others: 196 / 1000 of the size
  };
  // Each case needs a font with another family, so the device data and the PDEV's font tables are
  // rebuilt on every pass.
  for (const Case& c : cases) {
    DeviceFontSpec s;
    s.ascent = 1000;
    s.internalLeading = 0;
    s.pitchAndFamily = c.pitchAndFamily;
    writer_ = render::testing::DeviceDataWriter{};
    // The fonts realized in the previous pass go before the heap. The PDEV's font pointers are
    // cleared after it, so that Build() does not start from stale ones.
    fonts_.clear();
    HeapDestroy(pdev_.Heap);
    pdev_.Heap = HeapCreate(0, 8192, 0);
    if (pdev_.ModelFontNames) GlobalFree(pdev_.ModelFontNames);
    pdev_.ModelFontNames = nullptr;
    pdev_.DeviceFonts = nullptr;
    pdev_.DeviceFontNames = nullptr;
    pdev_.DeviceFontIds = nullptr;
    CloseDeviceDataReader(&cdd_);
    CloseDeviceDataReader(&ddd_);
    AddFont(s, "F");
    ASSERT_EQ(Build(), 1);
    // The query works the size back from whole pixels: 13 points are 108.33 pixels, cut to 108,
    // and 108 * 72 / 600 = 12.96 rounds to 13 again.
    const FD_DEVICEMETRICS d = Extents(Realize(1, c.points * 600 / 72));
    // The leading is rounded to whole pixels before it becomes 28.4: 2 points are 16.67 pixels, so
    // 17 * 16 = 272.
    EXPECT_EQ(d.lNonLinearExtLeading, MulDiv(c.leadingPoints, 600, 72) * 16)
        << std::hex << int(c.pitchAndFamily) << std::dec << " at " << c.points;
    EXPECT_EQ(d.lNonLinearIntLeading, 0);
  }
}

TEST_F(FontQueryTest, DeviceMetricsOfAProportionalAndAFixedFont) {
  AddFont(Swiss(), "Swiss");
  DeviceFontSpec fixed = Swiss();
  // The low bit is clear here, and the font is expected to behave as fixed pitch, while 0x21 in
  // Swiss() gives a proportional one.
  fixed.pitchAndFamily = 0x30;
  // The second text must differ from the first font's, because a record that repeats the one
  // before it is not offered and the count below would be 1.
  fixed.second = "Fixed";
  AddFont(fixed, "Fixed");
  ASSERT_EQ(Build(), 1);
  ASSERT_EQ(Pdev()->DeviceFontCount, 2u);

  const FD_DEVICEMETRICS p = Extents(Realize(1, 100));
  EXPECT_EQ(p.flRealizedType, 0u);
  EXPECT_FLOAT_EQ(p.pteBase.x, 1);
  EXPECT_FLOAT_EQ(p.pteBase.y, 0);
  EXPECT_FLOAT_EQ(p.pteSide.x, 0);
  // Only the size is checked, which leaves open which way the device's y axis runs; the same holds
  // for the line positions below.
  EXPECT_FLOAT_EQ(std::abs(p.pteSide.y), 1);
  EXPECT_EQ(p.fxMaxAscender, 75 * 16);
  EXPECT_EQ(p.fxMaxDescender, 45 * 16);
  // The maximum width is in whole pixels, not 28.4: 700 units at 0.1 pixel are 70.
  EXPECT_EQ(p.cxMax, 70u);
  EXPECT_EQ(p.lD, 0);
  EXPECT_EQ(p.lNonLinearIntLeading, 20 * 16) << "200 units of internal leading at 0.1 pixel each";
  EXPECT_EQ(std::abs(p.ptlULThickness.y), 5);
  EXPECT_EQ(p.ptlSOThickness.y, p.ptlULThickness.y);
  EXPECT_EQ(std::abs(p.ptlUnderline1.y), 3) << "half the underline width below the baseline, 2.5 pixels";
  EXPECT_EQ(std::abs(p.ptlStrikeOut.y), 30);

  // Fixed pitch: every glyph advances the maximum width, the descender is
  // what the em leaves below the ascender, and there is no leading.
  const FD_DEVICEMETRICS f = Extents(Realize(2, 100));
  EXPECT_EQ(f.lD, 70);
  // The font box reaches 450 units down, but the em leaves only 1000 - 750 = 250 below the
  // ascender, which is 25 pixels.
  EXPECT_EQ(f.fxMaxDescender, 25 * 16);
  EXPECT_EQ(f.lNonLinearExtLeading, 0);
  EXPECT_EQ(f.lNonLinearIntLeading, 0);
}

TEST_F(FontQueryTest, MaxExtentsWithoutABufferAnswersTheSizeAndWritesNothing) {
  AddFont(Swiss(), "Swiss");
  ASSERT_EQ(Build(), 1);
  FONTOBJ* font = Realize(1, 100);
  EXPECT_EQ(render::QueryDeviceFontData(Dhpdev(), font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
  std::vector<BYTE> buffer(124, 0x5A);
  // One byte less than the structure needs must be refused before anything is copied back.
  EXPECT_EQ(render::QueryDeviceFontData(Dhpdev(), font, QFD_MAXEXTENTS, 0, nullptr, buffer.data(), 123), FD_ERROR);
  EXPECT_EQ(buffer, std::vector<BYTE>(124, 0x5A)) << "a buffer too small is not written";
  ASSERT_EQ(render::QueryDeviceFontData(Dhpdev(), font, QFD_MAXEXTENTS, 0, nullptr, buffer.data(), 124), 124);
  FD_DEVICEMETRICS d;
  std::memcpy(&d, buffer.data(), sizeof d);
  // The query copies the buffer in, sets its own fields and copies it back, so the filler survives
  // in cyMax and lMinA.
  EXPECT_EQ(d.cyMax, 0x5A5A5A5Au) << "fields the query does not answer keep their bytes";
  EXPECT_EQ(d.lMinA, 0x5A5A5A5A);
}

TEST_F(FontQueryTest, RefusedQueries) {
  AddFont(Swiss(), "Swiss");
  ASSERT_EQ(Build(), 1);
  FONTOBJ* font = Realize(1, 100);
  GLYPHDATA g{};
  // The last error persists between calls, so it is cleared first to show that this call set it.
  SetLastError(0);
  EXPECT_EQ(render::QueryDeviceFontData(Dhpdev(), nullptr, QFD_GLYPHANDBITMAP, 0x41, &g, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  struct Case {
    const char* what;
    ULONG face;
    ULONG mode;
    bool badPdev;
    DWORD error;
  };
  const Case cases[] = {
      {"face 0", 0, QFD_GLYPHANDBITMAP, false, ERROR_INVALID_PARAMETER},
      {"face past the fonts", 2, QFD_GLYPHANDBITMAP, false, ERROR_INVALID_PARAMETER},
      {"damaged PDEV", 1, QFD_GLYPHANDBITMAP, true, ERROR_INVALID_PARAMETER},
      {"another mode", 1, 2, false, 0},
  };
  for (const Case& c : cases) {
    // The loop bends the shared font object and PDEV for one case and restores both at its end, so
    // that each case fails for its own reason alone.
    FONTOBJ copy = *font;
    font->iFace = c.face;
    // Wiping the trail marker is enough to make the PDEV count as damaged.
    if (c.badPdev) pdev_.TrailMarker = 0;
    SetLastError(0);
    EXPECT_EQ(render::QueryDeviceFontData(Dhpdev(), font, c.mode, 0x41, &g, nullptr, 0), FD_ERROR) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    pdev_.TrailMarker = render::kRenderPdevMarker;
    *font = copy;
  }
  // A font object the engine did not make has no transform.
  FONTOBJ foreign{};
  // A valid face number takes the query past the index check, so the refusal comes from the
  // transform.
  foreign.iFace = 1;
  EXPECT_EQ(render::QueryDeviceFontData(Dhpdev(), &foreign, QFD_GLYPHANDBITMAP, 0x41, &g, nullptr, 0), FD_ERROR);
}

TEST_F(FontQueryTest, TheHooksAnswerFromTheTables) {
  DeviceFontSpec s = Swiss();
  s.kerning = {{'A', 'V', -80}};
  AddFont(s, "Swiss");
  ASSERT_EQ(Build(), 1);
  // The nonzero start value shows that DrvQueryFont writes the 0 checked below.
  ULONG_PTR id = 7;
  EXPECT_EQ(render::DrvQueryFont(Dhpdev(), 0, 1, &id), render::DeviceFontMetrics(pdev_.DeviceFonts[0]));
  EXPECT_EQ(id, 0u);
  SetLastError(0);
  EXPECT_EQ(render::DrvQueryFont(Dhpdev(), 0, 2, &id), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const auto* pairs =
      static_cast<const FD_KERNINGPAIR*>(render::DrvQueryFontTree(Dhpdev(), 0, 1, QFT_KERNPAIRS, &id));
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs[0].wcFirst, u'A');
  EXPECT_EQ(pairs[0].fwdKern, -80);
  // The hook must return the shared set itself, not a copy, so the pointers are compared.
  EXPECT_EQ(render::DrvQueryFontTree(Dhpdev(), 0, 1, QFT_GLYPHSET, &id), render::GetCommonGlyphSet());
  // The set is process-wide and would otherwise outlive this test.
  render::FreeCommonGlyphSet();
  HGLYPH glyph = 0x41;
  USHORT width = 0;
  FONTOBJ foreign{};
  foreign.iFace = 1;
  EXPECT_FALSE(render::DrvQueryAdvanceWidths(Dhpdev(), &foreign, QAW_GETWIDTHS, &glyph, &width, 1))
      << "no transform";
  width = 0x5A5A;
  // The same font without a transform now succeeds, so a count of 0 is answered before the
  // transform matters.
  EXPECT_TRUE(render::DrvQueryAdvanceWidths(Dhpdev(), &foreign, QAW_GETWIDTHS, &glyph, &width, 0));
  EXPECT_EQ(width, 0x5A5A) << "a count of 0 touches nothing";
}

}  // namespace
