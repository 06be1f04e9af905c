/*
 * Tests engine-made fonts and strings the way a driver sees them: each object is built by a
 * factory, then read back through the FONTOBJ, STROBJ and XFORMOBJ callbacks. For TrueType fonts
 * the expected numbers come mostly from a second, independent reading of the same DejaVu file with
 * FreeType, scaled by hand from design units to pixels or sixteenths of a pixel. Glyph shapes are
 * checked by turning the one-bit bitmaps into text rows and looking at where the ink lies. Strings
 * are either numbered by hand, to test enumeration without a font, or laid out from a real font.
 * An enumeration has to be started before its batches are fetched, and the glyph pointers are used
 * while their font is still alive.
 */
#include "compat/engine_fonts.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/testing/test_system.h"

namespace {

// The fonts are taken from the host, so these tests need DejaVu installed at this path; without it
// the TrueType factory returns null and the assertions on the font stop the test.
const std::filesystem::path kFonts = "/usr/share/fonts/truetype/dejavu";
const std::filesystem::path kSans = kFonts / "DejaVuSans.ttf";

// A file that cannot be opened yields an empty string and no error, which is why the caller
// asserts that the bytes are not empty before it compares them.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The test's own look at a font file, to compare with what the engine says.
class FreeTypeFace {
 public:
  // A failure in either step leaves face_ null, and the destructor copes with both partial states.
  // The accessors do not check for it, so get() has to be tested first where the file may be
  // absent.
  explicit FreeTypeFace(const std::filesystem::path& file) {
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  // The face goes first because FT_Done_FreeType also destroys the faces that still belong to the
  // library; in the other order face_ would already be freed when it is released.
  ~FreeTypeFace() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  FT_Face operator->() const { return face_; }
  FT_Face get() const { return face_; }
  // The three table accessors return references into memory the face owns, valid only as long as
  // this object lives. FreeType gives null for a table the font lacks, so they suit only fonts
  // that carry it.
  const TT_OS2& os2() const { return *static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2)); }
  const TT_HoriHeader& hhea() const { return *static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA)); }
  const TT_Header& head() const { return *static_cast<TT_Header*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HEAD)); }
  // The advance of a character in design units.
  long Advance(char16_t c) const {
    // FT_LOAD_NO_SCALE keeps the metrics in design units, so the result can be scaled to whatever
    // size a test uses. A character the font lacks maps to glyph 0 and gives that glyph's advance;
    // -1 means the load itself failed. Each call overwrites the face's single glyph slot.
    if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, c), FT_LOAD_NO_SCALE) != 0) return -1;
    return face_->glyph->metrics.horiAdvance;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// The offset counts bytes from the start of the structure, not characters, hence the cast to BYTE
// first. The string is read up to its terminator, so the offset must point at a terminated one.
std::u16string StringAt(const IFIMETRICS& m, PTRDIFF offset) {
  return std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(&m) + offset));
}

// The default of 2048 is the em of the DejaVu fonts used here: At(64) scales by 64/2048, so 32
// design units make one pixel. The resolution stays at the default 600 dpi unless the caller
// changes it.
compat::FontRealization At(double pixels, FLONG sims = 0, LONG unitsPerEm = 2048) {
  compat::FontRealization how;
  how.xform = compat::EmTransform(pixels, unitsPerEm);
  how.simulations = sims;
  return how;
}

// A glyph bitmap as rows of '#' and '.', for the pixel checks and readable failures.
std::vector<std::string> Rows(const GLYPHBITS* gb) {
  std::vector<std::string> rows;
  // Rows are padded to whole bytes, not to words: a bitmap 9 pixels wide takes 2 bytes a row.
  const LONG pitch = (gb->sizlBitmap.cx + 7) / 8;
  for (LONG y = 0; y < gb->sizlBitmap.cy; ++y) {
    std::string row;
    // The leftmost pixel is the highest bit of its byte. Pixel x = 10 is in byte 1, shifted right
    // by 7 - 2 = 5.
    for (LONG x = 0; x < gb->sizlBitmap.cx; ++x)
      row.push_back((gb->aj[y * pitch + x / 8] >> (7 - x % 8)) & 1 ? '#' : '.');
    rows.push_back(row);
  }
  return rows;
}

std::string Picture(const GLYPHBITS* gb) {
  std::string s;
  for (const std::string& r : Rows(gb)) s += r + "\n";
  return s;
}

// Goes through the driver's callback and not EngineFont::Glyph, so that the path a driver takes is
// the one tested. Null means the callback did not deliver exactly one glyph. The result belongs to
// the font and must not be freed.
const GLYPHDATA* GlyphData(compat::EngineFont& font, char16_t c) {
  HGLYPH hg = font.GlyphOf(c);
  PVOID out = nullptr;
  if (FONTOBJ_cGetGlyphs(font.fo(), FO_GLYPHBITS, 1, &hg, &out) != 1) return nullptr;
  return static_cast<const GLYPHDATA*>(out);
}

// Columns of the first and last set pixel of a row; (-1, -1) for an empty row.
std::pair<int, int> InkSpan(const std::string& row) {
  // Both columns are inclusive, so a width is last - first + 1: the row "..##." gives (2, 3), a
  // width of 2.
  const auto first = row.find('#'), last = row.rfind('#');
  if (first == std::string::npos) return {-1, -1};
  return {static_cast<int>(first), static_cast<int>(last)};
}

// Googletest builds a new fixture for each test, so each one gets its own test system and files
// written through it do not carry over by way of this object.
class EngineFontTest : public ::testing::Test {
 protected:
  compat::testing::TestSystem sys_;
};

// ---------------------------------------------------------------------------
// Metrics.

struct MetricsCase {
  const char* file;
  const char16_t* faceName;
  USHORT weight;
  bool bold;
  bool fixedPitch;
  BYTE family;  // high nibble of the pitch and family
};

class TrueTypeMetricsTest : public EngineFontTest, public ::testing::WithParamInterface<MetricsCase> {};

// Runs once per font of the table below. The weight, style and pitch are given by hand in the
// case, and the weight is compared with the file as well, so a wrong table entry is told apart
// from a wrong engine value.
TEST_P(TrueTypeMetricsTest, AgreeWithWhatFreeTypeReadsFromTheFile) {
  const MetricsCase& c = GetParam();
  const std::filesystem::path file = kFonts / c.file;
  FreeTypeFace ft(file);
  ASSERT_NE(ft.get(), nullptr) << file;
  std::string error;
  auto font = compat::EngineFont::TrueType(file, At(40), 0, &error);
  ASSERT_NE(font, nullptr) << error;
  const IFIMETRICS* m = FONTOBJ_pifi(font->fo());
  ASSERT_NE(m, nullptr);

  EXPECT_EQ(m->fwdUnitsPerEm, ft->units_per_EM);
  EXPECT_EQ(m->fwdAveCharWidth, ft.os2().xAvgCharWidth);
  EXPECT_EQ(m->fwdMaxCharInc, ft.hhea().advance_Width_Max);
  EXPECT_EQ(m->usWinWeight, c.weight);
  EXPECT_EQ(m->usWinWeight, ft.os2().usWeightClass);
  EXPECT_EQ((m->fsSelection & FM_SEL_BOLD) != 0, c.bold);
  EXPECT_EQ((m->fsSelection & FM_SEL_REGULAR) != 0, !c.bold);
  EXPECT_EQ(m->fsSelection & FM_SEL_ITALIC, 0);
  EXPECT_EQ(m->fwdMacAscender, ft.hhea().Ascender);
  EXPECT_EQ(m->fwdMacDescender, ft.hhea().Descender);
  // The two descenders differ in sign: the one from the horizontal header is a y coordinate below
  // the baseline and so negative, while the Windows one is an unsigned distance downward.
  EXPECT_LT(m->fwdMacDescender, 0);
  EXPECT_EQ(m->fwdWinAscender, ft.os2().usWinAscent);
  EXPECT_EQ(m->fwdWinDescender, ft.os2().usWinDescent);
  EXPECT_EQ(m->fwdTypoAscender, ft.os2().sTypoAscender);
  EXPECT_EQ(m->fwdTypoDescender, ft.os2().sTypoDescender);
  // The font box has y up, as in the font file, so top is the larger value. Height is top - bottom
  // here, the reverse of a rectangle in device pixels.
  EXPECT_EQ(m->rclFontBox.left, ft.head().xMin);
  EXPECT_EQ(m->rclFontBox.top, ft.head().yMax);
  EXPECT_EQ(m->rclFontBox.right, ft.head().xMax);
  EXPECT_EQ(m->rclFontBox.bottom, ft.head().yMin);
  // The vendor id is four characters with no terminator, so it is compared as raw bytes and not as
  // a string.
  EXPECT_EQ(std::memcmp(m->achVendId, ft.os2().achVendID, 4), 0);
  EXPECT_EQ(std::memcmp(&m->panose, ft.os2().panose, 10), 0);

  EXPECT_EQ(m->jWinPitchAndFamily & 0x0F, c.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH);
  EXPECT_EQ(m->jWinPitchAndFamily & 0xF0, c.family);
  EXPECT_EQ((m->flInfo & FM_INFO_CONSTANT_WIDTH) != 0, c.fixedPitch);
  EXPECT_NE(m->flInfo & FM_INFO_TECH_TRUETYPE, 0u);
  EXPECT_EQ(m->jWinCharSet, 0);  // the fonts hold the Western code page

  EXPECT_EQ(StringAt(*m, m->dpwszFamilyName), compat::Utf8ToUtf16(ft->family_name));
  EXPECT_EQ(StringAt(*m, m->dpwszStyleName), compat::Utf8ToUtf16(ft->style_name));
  // The face name is given by hand because it is not simply family plus style: the regular face is
  // called "DejaVu Sans" without its style, the bold one "DejaVu Sans Bold".
  EXPECT_EQ(StringAt(*m, m->dpwszFaceName), c.faceName);
  EXPECT_FALSE(StringAt(*m, m->dpwszUniqueName).empty());
  for (PTRDIFF dp : {m->dpwszFamilyName, m->dpwszStyleName, m->dpwszFaceName, m->dpwszUniqueName}) {
    // The names must lie behind the structure and end, terminator included, within cjThis. Whoever
    // copies cjThis bytes then has the names too, and the offsets still hold in the copy. The
    // factor 2 is the size of a UTF-16 unit.
    EXPECT_GE(dp, static_cast<PTRDIFF>(sizeof(IFIMETRICS)));
    EXPECT_LE(dp + (StringAt(*m, dp).size() + 1) * 2, m->cjThis);
  }

  // The characters held: the first of the Unicode map, and none above the
  // last within the first plane.
  FT_UInt gi = 0;
  EXPECT_EQ(m->wcFirstChar, FT_Get_First_Char(ft.get(), &gi));
  EXPECT_NE(FT_Get_Char_Index(ft.get(), m->wcLastChar), 0u);
  // FreeType sets gi to 0 when no character follows. A following character above 0xFFFF is
  // accepted as well, since wcLastChar has only 16 bits and cannot name it.
  const FT_ULong after = FT_Get_Next_Char(ft.get(), m->wcLastChar, &gi);
  EXPECT_TRUE(gi == 0 || after > 0xFFFF) << std::hex << after;
  // Western code page: the space and y with diaeresis (0xFF) are held.
  EXPECT_LE(m->chFirstChar, 0x20);
  EXPECT_EQ(m->chLastChar, 0xFF);
  EXPECT_EQ(m->wcBreakChar, u' ');
}

INSTANTIATE_TEST_SUITE_P(DejaVu, TrueTypeMetricsTest,
                         ::testing::Values(MetricsCase{"DejaVuSans.ttf", u"DejaVu Sans", 400, false, false, 0x20},
                                           MetricsCase{"DejaVuSans-Bold.ttf", u"DejaVu Sans Bold", 700, true, false,
                                                       0x20},
                                           MetricsCase{"DejaVuSansMono.ttf", u"DejaVu Sans Mono", 400, false, true,
                                                       0x30},
                                           MetricsCase{"DejaVuSerif.ttf", u"DejaVu Serif", 400, false, false, 0x10}));

TEST_F(EngineFontTest, TrueTypeFontObjectDescribesItsRealization) {
  compat::FontRealization how = At(50, FO_SIM_ITALIC);
  how.dpiX = 300;
  how.dpiY = 300;
  auto a = compat::EngineFont::TrueType(kSans, how);
  auto b = compat::EngineFont::TrueType(kSans, At(20));
  ASSERT_TRUE(a && b);
  const FONTOBJ* fo = a->fo();
  EXPECT_EQ(fo->flFontType, FO_TYPE_TRUETYPE | FO_SIM_ITALIC);
  EXPECT_EQ(fo->iFace, 0u);
  EXPECT_EQ(fo->sizLogResPpi.cx, 300);
  EXPECT_EQ(fo->sizLogResPpi.cy, 300);
  // A point is 1/72 inch, so 50 pixels at 300 dpi are 50 * 72 / 300 = 12 points. The size depends
  // on the resolution as well as on the transform.
  EXPECT_EQ(fo->ulStyleSize, 12u);  // 50 pixels at 300 dpi
  // Two realizations of one file: one file number, two realization numbers.
  EXPECT_NE(fo->iTTUniq, 0u);
  EXPECT_EQ(fo->iTTUniq, b->fo()->iTTUniq);
  EXPECT_NE(fo->iUniq, b->fo()->iUniq);
  // The widest glyph: the font box scaled to 50 pixels to the em.
  const IFIMETRICS& m = a->metrics();
  const double boxWidth = (m.rclFontBox.right - m.rclFontBox.left) * 50.0 / 2048;
  // The tolerance leaves room for each edge of the scaled box being rounded to a whole pixel.
  EXPECT_NEAR(fo->cxMax, boxWidth, 1.5);
}

TEST_F(EngineFontTest, TrueTypeFileBytesAreTheFile) {
  auto font = compat::EngineFont::TrueType(kSans, At(30));
  ASSERT_NE(font, nullptr);
  const std::string bytes = ReadFile(kSans);
  ASSERT_FALSE(bytes.empty());
  ULONG size = 0;
  const void* p = FONTOBJ_pvTrueTypeFontFile(font->fo(), &size);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(size, bytes.size());
  EXPECT_EQ(std::memcmp(p, bytes.data(), size), 0);
  // The size pointer is optional, and asking again hands back the same address and not a new copy
  // of the file.
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(font->fo(), nullptr), p);
}

TEST_F(EngineFontTest, AFileThatIsNoFontFailsCleanly) {
  const std::filesystem::path notFont = sys_.Host(u"C:\\fonts\\notes.ttf");
  compat::testing::WriteHostFile(notFont, "these are not the glyphs you are looking for");
  const std::filesystem::path empty = sys_.Host(u"C:\\fonts\\empty.ttf");
  compat::testing::WriteHostFile(empty, "");
  for (const std::filesystem::path& file : {kFonts / "NoSuchFont.ttf", notFont, empty}) {
    std::string error;
    EXPECT_EQ(compat::EngineFont::TrueType(file, At(30), 0, &error), nullptr) << file;
    // The message has to name the file that failed, in all three cases: missing, not a font, and
    // empty.
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  }
  // A face index past the file's faces.
  EXPECT_EQ(compat::EngineFont::TrueType(kSans, At(30), 5), nullptr);
}

TEST_F(EngineFontTest, CallbacksRefuseAFontObjectTheEngineDidNotMake) {
  FONTOBJ stranger{};
  // The stranger claims to be a TrueType font, so a callback that went by the type flags alone
  // would take it for a real one.
  stranger.flFontType = FO_TYPE_TRUETYPE;
  // Starts at a value other than 0 to prove that a refused call writes the size and does not leave
  // the caller's old number standing.
  ULONG size = 77;
  HGLYPH hg = 1;
  PVOID glyph = nullptr;
  EXPECT_EQ(FONTOBJ_pifi(&stranger), nullptr);
  EXPECT_EQ(FONTOBJ_pxoGetXform(&stranger), nullptr);
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(&stranger, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(&stranger, FO_GLYPHBITS, 1, &hg, &glyph), 0u);
  EXPECT_EQ(FONTOBJ_pifi(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Device fonts.

TEST_F(EngineFontTest, DeviceFontGivesTheDriversMetricsAndNoFile) {
  // Metrics as a driver builds them: the structure, then the face name.
  struct {
    IFIMETRICS ifi;
    char16_t face[8];
  } record{};
  record.ifi.cjThis = sizeof(record);
  // As in a real driver's block, the name is found by its byte offset from the structure. cjThis
  // covers the whole record, so the copy made by the engine includes the name.
  record.ifi.dpwszFaceName = offsetof(decltype(record), face);
  record.ifi.fwdUnitsPerEm = 1000;
  record.ifi.fwdAveCharWidth = 600;
  record.ifi.jWinPitchAndFamily = FIXED_PITCH | 0x30;
  // Seven letters and the terminator, two bytes each, fill the 16 bytes of face exactly.
  std::memcpy(record.face, u"Courier", 16);

  compat::FontRealization how;
  how.xform = compat::EmTransform(100, 1000);
  auto font = compat::EngineFont::Device(3, record.ifi, how);
  ASSERT_NE(font, nullptr);
  // The engine keeps its own copy: a later change by the driver is not seen.
  record.ifi.fwdAveCharWidth = 1;
  std::memcpy(record.face, u"Changed", 16);

  FONTOBJ* fo = font->fo();
  EXPECT_EQ(fo->iFace, 3u);
  EXPECT_EQ(fo->flFontType & FO_TYPE_DEVICE, FO_TYPE_DEVICE);
  EXPECT_EQ(fo->flFontType & FO_TYPE_TRUETYPE, 0u);
  const IFIMETRICS* m = FONTOBJ_pifi(fo);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, &record.ifi);
  EXPECT_EQ(m->fwdAveCharWidth, 600);
  EXPECT_EQ(m->cjThis, sizeof(record));
  EXPECT_EQ(StringAt(*m, m->dpwszFaceName), u"Courier");

  ULONG size = 5;
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(fo, &size), nullptr);
  EXPECT_EQ(size, 0u);
  HGLYPH hg = 0x41;
  PVOID glyph = nullptr;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, &glyph), 0u);
  // A device font has no file and no glyph bits to give, but its transform is still available to
  // the driver.
  EXPECT_NE(FONTOBJ_pxoGetXform(fo), nullptr);
}

// ---------------------------------------------------------------------------
// Glyph bitmaps.

TEST_F(EngineFontTest, LowercaseLIsAVerticalBarStandingOnTheBaseline) {
  auto font = compat::EngineFont::TrueType(kSans, At(64));
  ASSERT_NE(font, nullptr);
  FreeTypeFace ft(kSans);
  const GLYPHDATA* d = GlyphData(*font, u'l');
  ASSERT_NE(d, nullptr);
  const GLYPHBITS* gb = d->gdf.pgb;
  ASSERT_NE(gb, nullptr);
  const std::vector<std::string> rows = Rows(gb);
  ASSERT_FALSE(rows.empty());
  // The first row sets the standard: each further row must have the same first and last column and
  // no gap between them, which only a solid upright bar meets.
  const auto span = InkSpan(rows[0]);
  EXPECT_GE(span.second - span.first + 1, 4) << Picture(gb);
  for (const std::string& row : rows) {
    EXPECT_EQ(InkSpan(row), span) << Picture(gb);
    EXPECT_EQ(row.substr(span.first, span.second - span.first + 1).find('.'), std::string::npos) << Picture(gb);
  }
  // The 'l' of DejaVu rises from the baseline to the ascender line.
  FT_Load_Glyph(ft.get(), FT_Get_Char_Index(ft.get(), 'l'), FT_LOAD_NO_SCALE);
  const double height = ft->glyph->metrics.height * 64.0 / 2048;
  EXPECT_NEAR(gb->sizlBitmap.cy, height, 1.0);
  // ptlOrigin is the bitmap's top left corner relative to the glyph origin, with y down. A bar 48
  // rows high standing on the baseline has y = -48, and -48 + 48 = 0.
  EXPECT_EQ(gb->ptlOrigin.y + gb->sizlBitmap.cy, 0) << "the bottom row sits on the baseline";
  EXPECT_EQ(d->hg, font->GlyphOf(u'l'));
  // fxD counts sixteenths of a pixel. At 64 pixels to the em, an advance of 1024 design units is
  // 32 pixels, or 512 here.
  EXPECT_NEAR(d->fxD, ft.Advance(u'l') * 64.0 / 2048 * 16, 1.0);
  EXPECT_NEAR(d->fxInkTop, height * 16, 2.0);
  // The high part of the 64-bit advance is in the same sixteenths as fxD, so for upright text the
  // two agree and the y part is 0.
  EXPECT_EQ(d->ptqD.x.u.HighPart, d->fxD);
  EXPECT_EQ(d->ptqD.y.u.HighPart, 0);
}

TEST_F(EngineFontTest, SpaceIsAnEmptyBitmapWithAnAdvance) {
  auto font = compat::EngineFont::TrueType(kSans, At(64));
  ASSERT_NE(font, nullptr);
  FreeTypeFace ft(kSans);
  const GLYPHDATA* d = GlyphData(*font, u' ');
  ASSERT_NE(d, nullptr);
  // A glyph without ink still has a bitmap structure, so a driver can read pgb without a special
  // case for the space.
  ASSERT_NE(d->gdf.pgb, nullptr);
  for (const std::string& row : Rows(d->gdf.pgb)) EXPECT_EQ(row.find('#'), std::string::npos);
  EXPECT_NEAR(d->fxD, ft.Advance(u' ') * 64.0 / 2048 * 16, 1.0);
  EXPECT_GT(d->fxD, 0);
}

// Whether the pixel (x, y) is enclosed by ink: a flood fill of empty pixels
// from it does not reach the bitmap's edge.
bool Enclosed(std::vector<std::string> rows, int x, int y) {
  // The rows are taken by value because the fill writes its marks into them. Starting on ink
  // returns true at once, so the caller checks first that the start is empty.
  std::vector<std::pair<int, int>> todo{{x, y}};
  while (!todo.empty()) {
    auto [cx, cy] = todo.back();
    todo.pop_back();
    // The bounds are tested when a pixel is taken off the list, not when it is added, so leaving
    // the bitmap is what shows the area to be open. With no rows at all the second test already
    // succeeds and rows[0] is not read.
    if (cy < 0 || cy >= static_cast<int>(rows.size()) || cx < 0 || cx >= static_cast<int>(rows[0].size()))
      return false;
    if (rows[cy][cx] != '.') continue;
    // The mark keeps a pixel from being filled twice, without which neighbours would add each
    // other forever.
    rows[cy][cx] = 'v';
    // Only the four direct neighbours are followed, so an outline whose pixels touch just at their
    // corners still counts as closed.
    todo.insert(todo.end(), {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}});
  }
  return true;
}

TEST_F(EngineFontTest, LowercaseOHasAHoleInTheMiddle) {
  auto font = compat::EngineFont::TrueType(kSans, At(64));
  ASSERT_NE(font, nullptr);
  const GLYPHDATA* d = GlyphData(*font, u'o');
  ASSERT_NE(d, nullptr);
  const std::vector<std::string> rows = Rows(d->gdf.pgb);
  ASSERT_GE(rows.size(), 10u);
  const int cy = static_cast<int>(rows.size()) / 2, cx = static_cast<int>(rows[0].size()) / 2;
  EXPECT_EQ(rows[cy][cx], '.') << Picture(d->gdf.pgb);
  EXPECT_TRUE(Enclosed(rows, cx, cy)) << Picture(d->gdf.pgb);
  const auto ring = InkSpan(rows[cy]);
  // The ink of the middle row must begin and end more than 5 pixels from the centre on both sides,
  // so a speck of a hole or a one-sided stroke does not pass.
  EXPECT_TRUE(ring.first >= 0 && ring.first < cx - 5 && ring.second > cx + 5) << Picture(d->gdf.pgb);
  // 'o' sits on the baseline with a little overshoot below it.
  EXPECT_NEAR(d->gdf.pgb->ptlOrigin.y + d->gdf.pgb->sizlBitmap.cy, 0, 1);
}

TEST_F(EngineFontTest, GlyphsScaleWithTheRealization) {
  auto small = compat::EngineFont::TrueType(kSans, At(32));
  auto large = compat::EngineFont::TrueType(kSans, At(96));
  ASSERT_TRUE(small && large);
  const GLYPHDATA* s = GlyphData(*small, u'H');
  const GLYPHDATA* l = GlyphData(*large, u'H');
  ASSERT_TRUE(s && l);
  // 96 is three times 32. The small bitmap's size is a whole number of pixels, and an error of one
  // pixel there becomes three after the multiplication, hence the tolerance.
  EXPECT_NEAR(l->gdf.pgb->sizlBitmap.cy, 3.0 * s->gdf.pgb->sizlBitmap.cy, 3.0);
  EXPECT_NEAR(l->gdf.pgb->sizlBitmap.cx, 3.0 * s->gdf.pgb->sizlBitmap.cx, 3.0);
  EXPECT_NEAR(l->fxD, 3.0 * s->fxD, 3.0);
}

TEST_F(EngineFontTest, QuarterTurnLaysTheBarAlongTheBaselineUpward) {
  // Counter-clockwise on the page: the baseline runs up, the ascender left.
  const FLOATL s = 64.0f / 2048;
  compat::FontRealization how;
  // With x' = x * eM11 + y * eM21 and y' = x * eM12 + y * eM22, the end of an em along the
  // baseline, (2048, 0), goes to (0, -64), which is up the page. A point above the baseline, (0,
  // -2048), goes to (-64, 0), to the left.
  how.xform = XFORML{0, -s, s, 0, 0, 0};
  auto font = compat::EngineFont::TrueType(kSans, how);
  ASSERT_NE(font, nullptr);
  const GLYPHDATA* d = GlyphData(*font, u'l');
  ASSERT_NE(d, nullptr);
  const GLYPHBITS* gb = d->gdf.pgb;
  EXPECT_GT(gb->sizlBitmap.cx, 3 * gb->sizlBitmap.cy) << Picture(gb);
  EXPECT_LT(gb->ptlOrigin.x, 0);
  EXPECT_NEAR(gb->ptlOrigin.x + gb->sizlBitmap.cx, 0, 1) << "the bar ends at the origin";
  for (const std::string& row : Rows(gb)) EXPECT_NE(row.find('#'), std::string::npos);
  EXPECT_LT(d->ptqD.y.u.HighPart, 0) << "the advance goes up the page";
  EXPECT_EQ(d->ptqD.x.u.HighPart, 0);
  // fxD is the length along the baseline and stays positive, whereas the advance vector carries
  // the direction.
  EXPECT_GT(d->fxD, 0);
}

TEST_F(EngineFontTest, ItalicSimulationSlantsAndBoldSimulationThickens) {
  auto plain = compat::EngineFont::TrueType(kSans, At(64));
  auto italic = compat::EngineFont::TrueType(kSans, At(64, FO_SIM_ITALIC));
  auto bold = compat::EngineFont::TrueType(kSans, At(64, FO_SIM_BOLD));
  ASSERT_TRUE(plain && italic && bold);
  const std::vector<std::string> p = Rows(GlyphData(*plain, u'l')->gdf.pgb);
  const std::vector<std::string> i = Rows(GlyphData(*italic, u'l')->gdf.pgb);
  const std::vector<std::string> b = Rows(GlyphData(*bold, u'l')->gdf.pgb);
  // Italic: the top of the stem lies right of its foot by about a third of its height.
  const int shift = InkSpan(i.front()).first - InkSpan(i.back()).first;
  // The stem is about 49 rows high at this size, so the expected shift is near 15 pixels; the
  // check below rules out an upright stem that would slip through the wide tolerance on a short
  // glyph.
  EXPECT_NEAR(shift, 0.3 * i.size(), 4.0);
  EXPECT_GT(shift, 5);
  // Bold: a wider stem.
  const auto pw = InkSpan(p[p.size() / 2]), bw = InkSpan(b[b.size() / 2]);
  // The middle row is used so that the ends of the stem do not affect the width.
  EXPECT_GT(bw.second - bw.first, pw.second - pw.first);
  EXPECT_GT(GlyphData(*bold, u'l')->fxD, GlyphData(*plain, u'l')->fxD);
}

TEST_F(EngineFontTest, GlyphDataStaysPutAndBadRequestsGetNothing) {
  auto font = compat::EngineFont::TrueType(kSans, At(40));
  ASSERT_NE(font, nullptr);
  const GLYPHDATA* first = GlyphData(*font, u'A');
  ASSERT_NE(first, nullptr);
  GlyphData(*font, u'B');
  // Fetching another glyph in between must not move or replace the first: a driver may hold
  // several glyph pointers of one font at a time.
  EXPECT_EQ(GlyphData(*font, u'A'), first);
  EXPECT_EQ(font->Glyph(font->GlyphOf(u'A')), first);

  FreeTypeFace ft(kSans);
  // Glyph indexes run from 0 to num_glyphs - 1, so this is the first one outside the font.
  HGLYPH past = static_cast<HGLYPH>(ft->num_glyphs);
  HGLYPH a = font->GlyphOf(u'A');
  PVOID out = nullptr;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font->fo(), FO_GLYPHBITS, 1, &past, &out), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font->fo(), 2, 1, &a, &out), 0u);  // outlines are not offered
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font->fo(), FO_GLYPHBITS, 0, &a, &out), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font->fo(), FO_GLYPHBITS, 1, nullptr, &out), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font->fo(), FO_GLYPHBITS, 1, &a, nullptr), 0u);
  // None of the refused calls that were given this pointer may have written to it.
  EXPECT_EQ(out, nullptr);
}

// ---------------------------------------------------------------------------
// Strings.

compat::StringLayout Numbered(ULONG count, ULONG batch, bool inObject) {
  // Each entry has its own glyph number, position and letter, so a glyph that is lost, repeated or
  // out of order shows up. No font is attached, so the numbers need not be real glyphs. Counts up
  // to 26 keep the text within the letters.
  compat::StringLayout s;
  for (ULONG i = 0; i < count; ++i) {
    s.glyphs.push_back(100 + i);
    s.positions.push_back({static_cast<LONG>(10 * i), 7});
    s.text.push_back(static_cast<char16_t>(u'a' + i));
  }
  s.batch = batch;
  s.positionsInObject = inObject;
  return s;
}

struct BatchCase {
  ULONG count;
  ULONG batch;
  // The expected size of each call's batch, in order. The last one is returned together with
  // FALSE; an extra empty call at the end would make the list differ.
  std::vector<ULONG> batches;
};

class StringBatchTest : public EngineFontTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(StringBatchTest, EnumeratesEveryGlyphOnceInBatches) {
  const BatchCase& c = GetParam();
  for (bool inObject : {false, true}) {
    SCOPED_TRACE(inObject ? "positions in the object" : "positions by enumeration");
    const compat::StringLayout layout = Numbered(c.count, c.batch, inObject);
    auto str = compat::EngineString::Make(layout);
    ASSERT_NE(str, nullptr);
    STROBJ* so = str->so();
    EXPECT_EQ(so->cGlyphs, c.count);
    EXPECT_EQ(so->pgp != nullptr, inObject && c.count > 0);
    // The second pass shows that STROBJ_vEnumStart rewinds an enumeration that has run to its end.
    for (int pass = 0; pass < 2; ++pass) {
      STROBJ_vEnumStart(so);
      std::vector<ULONG> sizes;
      std::vector<GLYPHPOS> seen;
      BOOL more = TRUE;
      // The guard ends the loop if the enumeration keeps reporting more, so that a fault fails the
      // test and does not hang it.
      for (int guard = 0; more && guard < 100; ++guard) {
        ULONG n = 99;
        GLYPHPOS* gp = nullptr;
        more = STROBJ_bEnum(so, &n, &gp);
        sizes.push_back(n);
        // An empty string still takes one call, which gives 0 glyphs; the array pointer is not
        // looked at then.
        if (n) {
          ASSERT_NE(gp, nullptr);
          seen.insert(seen.end(), gp, gp + n);
        }
      }
      EXPECT_EQ(sizes, c.batches);
      ASSERT_EQ(seen.size(), c.count);
      for (ULONG i = 0; i < c.count; ++i) {
        EXPECT_EQ(seen[i].hg, layout.glyphs[i]);
        EXPECT_EQ(seen[i].ptl.x, layout.positions[i].x);
        EXPECT_EQ(seen[i].ptl.y, layout.positions[i].y);
        EXPECT_EQ(seen[i].pgdf, nullptr);
      }
      // Past the end: nothing more.
      ULONG n = 99;
      GLYPHPOS* gp = nullptr;
      EXPECT_FALSE(STROBJ_bEnum(so, &n, &gp));
      EXPECT_EQ(n, 0u);
    }
  }
}

// Covers an empty string, a batch of 0 for all at once, an exact multiple, a remainder (7 by 3
// gives 3, 3, 1), a batch larger than the string and single glyphs.
INSTANTIATE_TEST_SUITE_P(Batches, StringBatchTest,
                         ::testing::Values(BatchCase{0, 3, {0}}, BatchCase{5, 0, {5}}, BatchCase{6, 3, {3, 3}},
                                           BatchCase{7, 3, {3, 3, 1}}, BatchCase{2, 5, {2}},
                                           BatchCase{3, 1, {1, 1, 1}}));

TEST_F(EngineFontTest, StringCarriesItsTextAndFlagsAndRefusesStrangers) {
  compat::StringLayout layout = Numbered(3, 0, true);
  layout.flAccel = SO_HORIZONTAL | SO_REVERSED;
  layout.ulCharInc = 10;
  layout.rclBkGround = {1, 2, 30, 40};
  auto str = compat::EngineString::Make(layout);
  ASSERT_NE(str, nullptr);
  const STROBJ* so = str->so();
  // The length is taken from cGlyphs, as the text has one unit per glyph; no terminator is relied
  // on.
  EXPECT_EQ(std::u16string(so->pwszOrg, so->cGlyphs), u"abc");
  EXPECT_EQ(so->flAccel, SO_HORIZONTAL | SO_REVERSED);
  EXPECT_EQ(so->ulCharInc, 10u);
  EXPECT_EQ(so->rclBkGround.right, 30);
  EXPECT_EQ(so->pgp[2].hg, 102u);

  layout.text.clear();
  auto noText = compat::EngineString::Make(layout);
  ASSERT_NE(noText, nullptr);
  EXPECT_EQ(noText->so()->pwszOrg, nullptr);

  layout.positions.pop_back();
  // Three glyphs now stand against two positions. The text was already empty, which by itself is
  // allowed, so the refusal comes from the positions.
  EXPECT_EQ(compat::EngineString::Make(layout), nullptr);

  STROBJ stranger{};
  stranger.cGlyphs = 2;
  ULONG n = 5;
  // Set to something other than null so that the check below proves the refused call clears it.
  GLYPHPOS* gp = reinterpret_cast<GLYPHPOS*>(&stranger);
  // Clears any error left by earlier calls, so the code read afterwards must come from this one.
  SetLastError(0);
  EXPECT_FALSE(STROBJ_bEnum(&stranger, &n, &gp));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(gp, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(EngineFontTest, LaidOutStringAdvancesByTheGlyphsAndCarriesTheirBits) {
  auto font = compat::EngineFont::TrueType(kSans, At(64));
  ASSERT_NE(font, nullptr);
  FreeTypeFace ft(kSans);
  compat::StringLayout layout = compat::LayOutString(*font, u"Hil", {100, 200});
  ASSERT_EQ(layout.glyphs.size(), 3u);
  EXPECT_EQ(layout.glyphs[0], FT_Get_Char_Index(ft.get(), 'H'));
  EXPECT_EQ(layout.glyphs[2], FT_Get_Char_Index(ft.get(), 'l'));
  EXPECT_EQ(layout.positions[0].x, 100);
  EXPECT_NEAR(layout.positions[1].x, 100 + ft.Advance(u'H') * 64.0 / 2048, 1.0);
  EXPECT_NEAR(layout.positions[2].x, 100 + (ft.Advance(u'H') + ft.Advance(u'i')) * 64.0 / 2048, 1.0);
  for (const POINTL& p : layout.positions) EXPECT_EQ(p.y, 200);
  EXPECT_EQ(layout.flAccel, SO_HORIZONTAL);
  EXPECT_EQ(layout.ulCharInc, 0u);  // proportional
  // The background: from the origin along the advances, ascender to descender.
  const double end = 100 + (ft.Advance(u'H') + ft.Advance(u'i') + ft.Advance(u'l')) * 64.0 / 2048;
  EXPECT_EQ(layout.rclBkGround.left, 100);
  EXPECT_NEAR(layout.rclBkGround.right, end, 1.0);
  // Device y runs down, so the ascender is subtracted from the baseline at 200 and the descender,
  // a positive distance, is added.
  EXPECT_NEAR(layout.rclBkGround.top, 200 - ft.os2().usWinAscent * 64.0 / 2048, 1.0);
  EXPECT_NEAR(layout.rclBkGround.bottom, 200 + ft.os2().usWinDescent * 64.0 / 2048, 1.0);

  layout.withGlyphBits = true;
  // Two of the three glyphs fit in a batch, so the first call must report that more follow.
  layout.batch = 2;
  auto str = compat::EngineString::Make(layout, font.get());
  ASSERT_NE(str, nullptr);
  ULONG n = 0;
  GLYPHPOS* gp = nullptr;
  STROBJ_vEnumStart(str->so());
  EXPECT_TRUE(STROBJ_bEnum(str->so(), &n, &gp));
  ASSERT_EQ(n, 2u);
  for (ULONG i = 0; i < n; ++i) {
    ASSERT_NE(gp[i].pgdf, nullptr);
    HGLYPH hg = gp[i].hg;
    PVOID data = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font->fo(), FO_GLYPHBITS, 1, &hg, &data), 1u);
    // The string's glyph data leads to the very bitmap the font's callback returns, not to a copy,
    // so the font has to outlive the use of these bits.
    EXPECT_EQ(gp[i].pgdf->pgb, static_cast<GLYPHDATA*>(data)->gdf.pgb);
  }
}

TEST_F(EngineFontTest, FixedPitchStringHasACharacterIncrement) {
  const std::filesystem::path mono = kFonts / "DejaVuSansMono.ttf";
  auto font = compat::EngineFont::TrueType(mono, At(64));
  ASSERT_NE(font, nullptr);
  FreeTypeFace ft(mono);
  // A narrow and a wide letter: in a proportional font their advances would differ, so equal steps
  // show the fixed pitch.
  const compat::StringLayout layout = compat::LayOutString(*font, u"iWi", {0, 50});
  EXPECT_EQ(layout.flAccel, SO_HORIZONTAL);
  EXPECT_NEAR(layout.ulCharInc, ft.Advance(u'W') * 64.0 / 2048, 1.0);
  // Compared exactly, without a tolerance: a driver that steps by ulCharInc must land on the same
  // pixels as the listed positions.
  EXPECT_EQ(static_cast<LONG>(layout.ulCharInc), layout.positions[1].x - layout.positions[0].x);
  EXPECT_EQ(static_cast<LONG>(layout.ulCharInc), layout.positions[2].x - layout.positions[1].x);
}

TEST_F(EngineFontTest, DeviceFontStringUsesAnsiCodesAndTheAverageWidth) {
  IFIMETRICS ifi{};
  ifi.cjThis = sizeof ifi;
  ifi.fwdUnitsPerEm = 1000;
  ifi.fwdAveCharWidth = 600;
  ifi.fwdWinAscender = 800;
  ifi.fwdWinDescender = 200;
  compat::FontRealization how;
  how.xform = compat::EmTransform(50, 1000);  // 600 units: 30 pixels
  auto font = compat::EngineFont::Device(1, ifi, how);
  ASSERT_NE(font, nullptr);
  const compat::StringLayout layout = compat::LayOutString(*font, u"A\u20ACz", {10, 100});
  // In the Western code page the euro sign is 0x80, while the low byte of U+20AC is 0xAC, so this
  // character tells a real conversion from a cut to eight bits.
  EXPECT_EQ(layout.glyphs, (std::vector<HGLYPH>{0x41, 0x80, 0x7A}));  // the Western code page
  ASSERT_EQ(layout.positions.size(), 3u);
  EXPECT_EQ(layout.positions[1].x, 40);
  EXPECT_EQ(layout.positions[2].x, 70);
  // At 50/1000 pixel per unit the ascender of 800 is 40 pixels and the descender of 200 is 10, so
  // the box runs from 100 - 40 = 60 to 100 + 10 = 110. Three advances of 30 from x = 10 end at
  // 100.
  EXPECT_EQ(layout.rclBkGround.top, 60);
  EXPECT_EQ(layout.rclBkGround.bottom, 110);
  EXPECT_EQ(layout.rclBkGround.right, 100);
}

// ---------------------------------------------------------------------------
// The font's transform.

TEST_F(EngineFontTest, FontTransformTakesDesignUnitsToDevicePixels) {
  const FLOATL s = 64.0f / 2048;
  const struct {
    XFORML matrix;
    POINTL along;  // where 2048 units along the baseline go
    POINTL up;     // where 2048 units up the ascender go
    // The class of matrix the callback reports: scaling alone for the upright case, general as
    // soon as the off-diagonal terms are used.
    ULONG kind;
  } cases[] = {
      {{s, 0, 0, s, 0, 0}, {64, 0}, {0, -64}, GX_SCALE},
      {{0, -s, s, 0, 0, 0}, {0, -64}, {-64, 0}, GX_GENERAL},  // a quarter turn counter-clockwise
  };
  for (const auto& c : cases) {
    compat::FontRealization how;
    how.xform = c.matrix;
    auto font = compat::EngineFont::TrueType(kSans, how);
    ASSERT_NE(font, nullptr);
    XFORMOBJ* xo = FONTOBJ_pxoGetXform(font->fo());
    ASSERT_NE(xo, nullptr);
    XFORML m{};
    EXPECT_EQ(XFORMOBJ_iGetXform(xo, &m), c.kind);
    EXPECT_FLOAT_EQ(m.eM11, c.matrix.eM11);
    EXPECT_FLOAT_EQ(m.eM12, c.matrix.eM12);
    EXPECT_FLOAT_EQ(m.eM21, c.matrix.eM21);
    EXPECT_FLOAT_EQ(m.eM22, c.matrix.eM22);
    // Design space has its y axis down: up the ascender is negative y.
    POINTL in[2] = {{2048, 0}, {0, -2048}}, out[2] = {};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 2, in, out));
    EXPECT_EQ(out[0].x, c.along.x);
    EXPECT_EQ(out[0].y, c.along.y);
    EXPECT_EQ(out[1].x, c.up.x);
    EXPECT_EQ(out[1].y, c.up.y);
    POINTFIX fx[2] = {};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 2, in, fx));
    // XF_LTOFX gives sixteenths of a pixel where XF_LTOL gives whole pixels: 64 pixels become
    // 1024.
    EXPECT_EQ(fx[0].x, c.along.x * 16);
    EXPECT_EQ(fx[1].y, c.up.y * 16);
    // The glyphs agree with the transform: the advance of 'l' is where its
    // design advance goes.
    FreeTypeFace ft(kSans);
    POINTL adv{static_cast<LONG>(ft.Advance(u'l')), 0}, advOut{};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &adv, &advOut));
    const GLYPHDATA* d = GlyphData(*font, u'l');
    ASSERT_NE(d, nullptr);
    // The glyph's advance and the transformed one are rounded separately, so they may differ by
    // one sixteenth of a pixel. In the turned case x is near 0 and y carries the advance.
    EXPECT_NEAR(d->ptqD.x.u.HighPart, advOut.x, 1);
    EXPECT_NEAR(d->ptqD.y.u.HighPart, advOut.y, 1);
  }
}

}  // namespace
