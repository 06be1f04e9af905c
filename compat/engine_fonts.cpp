// The engine's realized fonts and strings, and the FONTOBJ and STROBJ
// callbacks over them. TrueType fonts are read and rasterized with FreeType.
#include "compat/engine_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <unordered_map>

#include "compat/codepage.h"
#include "compat/engine_objects.h"

namespace compat {
namespace {

// Live objects, so that a callback refuses a pointer the engine did not hand out.
std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}
std::unordered_map<const FONTOBJ*, EngineFont::Impl*>& Fonts() {
  // The map is never deleted, so a font destroyed during static teardown still has a registry to
  // leave. The key is the address of the FONTOBJ inside the Impl, which therefore must not move
  // while it is registered.
  static auto* fonts = new std::unordered_map<const FONTOBJ*, EngineFont::Impl*>;
  return *fonts;
}
std::unordered_map<const STROBJ*, EngineString::Impl*>& Strings() {
  static auto* strings = new std::unordered_map<const STROBJ*, EngineString::Impl*>;
  return *strings;
}

// FillCommon takes one number for each realization, starting at 1, so two realizations of the same
// file differ here while FileUniq gives them the same number.
std::atomic<ULONG> g_nextUniq{1};

// One number per font file, the same for every realization of it.
ULONG_PTR FileUniq(const std::filesystem::path& file) {
  static std::mutex m;
  static auto* ids = new std::map<std::string, ULONG_PTR>;
  std::error_code ec;
  // Canonical paths give two spellings of one file the same key. If the path can't be resolved,
  // the spelling passed in serves as the key.
  std::filesystem::path key = std::filesystem::weakly_canonical(file, ec);
  if (ec) key = file;
  std::lock_guard<std::mutex> lock(m);
  // The size is read before the insertion and nothing is ever erased, so numbers run 1, 2, 3
  // without reuse. A path already present keeps its number.
  auto [it, added] = ids->try_emplace(key.string(), ids->size() + 1);
  (void)added;
  return it->second;
}

// Memory that holds a record of `bytes` bytes aligned for any field.
struct Block {
  // The words start zeroed, and one extra is allocated, so data() is usable even for zero bytes:
  // 10 bytes take (10 + 7) / 8 + 1 = 3 words. Moving a Block keeps the address of its data, so
  // pointers into it survive the move.
  std::unique_ptr<uint64_t[]> words;
  size_t bytes = 0;
  explicit Block(size_t n = 0) : words(new uint64_t[(n + 7) / 8 + 1]()), bytes(n) {}
  BYTE* data() { return reinterpret_cast<BYTE*>(words.get()); }
};

LONG RoundToLong(double v) { return static_cast<LONG>(std::lround(v)); }

// Device pixels per design unit along the baseline; SideScale is the same across it. For a
// 16-pixel em of 2048 units, unrotated, both are 0.0078125.
double BaseScale(const XFORML& m) { return std::hypot(m.eM11, m.eM12); }
double SideScale(const XFORML& m) { return std::hypot(m.eM21, m.eM22); }

// Design units (y up) to device pixels (y down), through the realization's
// transform of design space with y down.
void ToDevice(const XFORML& m, double x, double yUp, double* dx, double* dy) {
  // Font data has y up while the transform expects y down, hence the sign change. The translation
  // in eDx and eDy is left out, so results are relative to the glyph origin.
  const double y = -yUp;
  *dx = x * m.eM11 + y * m.eM21;
  *dy = x * m.eM12 + y * m.eM22;
}

// The device box of a design-space box.
RECTL DeviceBox(const XFORML& m, double left, double top, double right, double bottom) {
  // All four corners are mapped because a rotation or shear can make any of them the extreme one.
  // Rounding is outward, so the result covers the whole box.
  double xs[4], ys[4];
  ToDevice(m, left, top, &xs[0], &ys[0]);
  ToDevice(m, right, top, &xs[1], &ys[1]);
  ToDevice(m, left, bottom, &xs[2], &ys[2]);
  ToDevice(m, right, bottom, &xs[3], &ys[3]);
  RECTL r;
  r.left = static_cast<LONG>(std::floor(*std::min_element(xs, xs + 4)));
  r.right = static_cast<LONG>(std::ceil(*std::max_element(xs, xs + 4)));
  r.top = static_cast<LONG>(std::floor(*std::min_element(ys, ys + 4)));
  r.bottom = static_cast<LONG>(std::ceil(*std::max_element(ys, ys + 4)));
  return r;
}

// 28.4 fixed point, sixteen steps to a pixel: 1.5 pixels become 24.
FIX ToFix(double pixels) { return static_cast<FIX>(std::lround(pixels * 16)); }

void SetQuadFix(LARGE_INTEGER* v, double pixels) {
  // The 28.4 value lands in the high 32 bits with a zero fraction below it; LayOutString reads it
  // back through HighPart. Multiplying instead of shifting keeps negative advances well defined.
  v->QuadPart = static_cast<LONGLONG>(ToFix(pixels)) * (static_cast<LONGLONG>(1) << 32);
}

// The slant of the italic simulation: x moves right by this much per unit up.
constexpr double kItalicSlant = 0.3153;  // about 17.5 degrees

}  // namespace

// ---------------------------------------------------------------------------

struct EngineGlyph {
  // Both data.gdf.pgb and def.pgb point into bits, so the three must live and die together.
  GLYPHDATA data{};
  GLYPHDEF def{};
  Block bits;
};

// Everything behind one realized font. It is held through a unique_ptr from creation to
// destruction, which keeps the address of fo fixed for the registry and for callers holding the
// FONTOBJ.
struct EngineFont::Impl {
  FONTOBJ fo{};
  FontRealization how;
  Block metrics;
  bool trueType = false;
  // FreeType reads a memory face straight from these bytes without copying them, so they must stay
  // unchanged until the face is closed. FONTOBJ_pvTrueTypeFontFile hands out the same buffer.
  std::vector<BYTE> file;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // Rendered glyphs stay here until the font is destroyed. Each sits in its own allocation, so
  // pointers given to callers stay good as the map grows.
  std::map<HGLYPH, std::unique_ptr<EngineGlyph>> glyphs;
  std::unique_ptr<Transform> xform;

  IFIMETRICS* ifi() { return reinterpret_cast<IFIMETRICS*>(metrics.data()); }

  ~Impl() {
    // The face belongs to the library and must go first. This body runs before the members are
    // destroyed, so the file bytes the face reads still exist.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  EngineGlyph* Render(HGLYPH hg);
};

namespace {

// The lock covers only the lookup. The returned pointer is good for as long as the owner keeps the
// EngineFont alive.
EngineFont::Impl* FindFont(const FONTOBJ* fo) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  auto it = Fonts().find(fo);
  return it == Fonts().end() ? nullptr : it->second;
}

std::u16string SfntName(FT_Face face, FT_UShort nameId) {
  // A Windows Unicode name (US English first), else a Macintosh Roman one.
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  // Rank 0 is US English, 1 another Windows language, 2 Macintosh Roman, and 99 unusable. The
  // strict comparison below keeps the first record of equal rank and never picks a record of rank
  // 99.
  int best = -1, bestRank = 99;
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName n;
    if (FT_Get_Sfnt_Name(face, i, &n) != 0 || n.name_id != nameId) continue;
    int rank = 99;
    if (n.platform_id == TT_PLATFORM_MICROSOFT &&
        (n.encoding_id == TT_MS_ID_UNICODE_CS || n.encoding_id == TT_MS_ID_UCS_4))
      rank = n.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 0 : 1;
    else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN)
      rank = 2;
    if (rank < bestRank) best = static_cast<int>(i), bestRank = rank;
  }
  std::u16string out;
  if (best < 0) return out;
  FT_SfntName n;
  FT_Get_Sfnt_Name(face, static_cast<FT_UInt>(best), &n);
  if (bestRank < 2) {
    // Windows names are big-endian 16-bit units: bytes 0x00 0x41 give U+0041. The bound i + 1
    // drops an odd trailing byte.
    for (FT_UInt i = 0; i + 1 < n.string_len; i += 2)
      out.push_back(static_cast<char16_t>((n.string[i] << 8) | n.string[i + 1]));
  } else {
    for (FT_UInt i = 0; i < n.string_len; ++i) out.push_back(static_cast<char16_t>(n.string[i]));
  }
  return out;
}

// Pairs of the horizontal kerning subtables of format 0 in the 'kern' table.
ULONG CountKerningPairs(FT_Face face) {
  FT_ULong length = 0;
  const FT_ULong tag = FT_MAKE_TAG('k', 'e', 'r', 'n');
  // With a null buffer and a zero length, FreeType reports only the table's size; the second call
  // below reads the contents. Fewer than 4 bytes can't hold the table header.
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length < 4) return 0;
  std::vector<FT_Byte> t(length);
  if (FT_Load_Sfnt_Table(face, tag, 0, t.data(), &length) != 0) return 0;
  // Big-endian read that yields 0 beyond the end, so a truncated table can't cause a read outside
  // the vector.
  auto u16 = [&](size_t at) -> unsigned { return at + 1 < t.size() ? (t[at] << 8) | t[at + 1] : 0; };
  if (u16(0) != 0) return 0;  // only the version-0 layout
  ULONG pairs = 0;
  size_t at = 4;
  for (unsigned i = 0, n = u16(2); i < n && at + 6 <= t.size(); ++i) {
    const unsigned sublength = u16(at + 2), coverage = u16(at + 4);
    // The high byte of the coverage is the format and bit 0 means horizontal. In format 0 the pair
    // count follows the 6-byte subtable header, hence offset 6 and the need for 8 bytes.
    if ((coverage >> 8) == 0 && (coverage & 1) && at + 8 <= t.size()) pairs += u16(at + 6);
    // A length shorter than the subtable's own header can't lead to the next one; a length of 0
    // would count the same subtable again.
    if (sublength < 6) break;
    at += sublength;
  }
  return pairs;
}

// Saturates instead of wrapping, which matters for unsigned sources such as usWinAscent: 40000
// becomes 32767, not a negative number.
FWORD ClampFword(long v) { return static_cast<FWORD>(std::clamp<long>(v, -32768, 32767)); }

// The height of a glyph's ink above the baseline, design units; 0 without it.
FWORD InkTopOf(FT_Face face, char16_t c) {
  const FT_UInt gi = FT_Get_Char_Index(face, c);
  // Index 0 is the missing-glyph shape, whose height would say nothing about the character.
  // Loading unscaled makes the result design units.
  if (gi == 0 || FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return 0;
  return ClampFword(face->glyph->metrics.horiBearingY);
}

// The typeface family (high nibble of jWinPitchAndFamily) from the panose
// classification: 0x10 serif, 0x20 sans serif, 0x30 monospaced, 0x40
// script, 0x50 decorative, 0x00 unknown.
BYTE FamilyOf(const BYTE* panose) {
  switch (panose[0]) {
    case 2:  // Latin text
      // The proportion is tested before the serif style, so a monospaced sans serif face returns
      // 0x30 and not 0x20.
      if (panose[3] == 9) return 0x30;
      if (panose[1] >= 11 && panose[1] <= 13) return 0x20;
      return 0x10;
    case 3:
      return 0x40;
    case 4:
      return 0x50;
    default:
      return 0x00;
  }
}

// The character set from the code pages the font declares.
BYTE CharSetOf(const TT_OS2* os2, FT_Face face) {
  if (os2 && os2->version >= 1) {
    static constexpr struct {
      int bit;
      BYTE set;
    } kSets[] = {{0, 0x00}, {17, 0x80}, {18, 0x86}, {19, 0x81}, {20, 0x88}, {31, 0x02}};
    // The first match in table order wins: a font declaring both bit 0 and bit 17 gets 0x00.
    for (const auto& s : kSets)
      if (os2->ulCodePageRange1 & (1ul << s.bit)) return s.set;
  }
  return FT_Get_Char_Index(face, u'A') ? 0x00 : 0x02;
}

// The metrics of a TrueType face with its four names after them.
Block TrueTypeMetrics(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF. Treating it as null sends each field
  // below to its fallback from the other tables or from the face.
  if (os2 && os2->version == 0xFFFF) os2 = nullptr;
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));

  std::u16string names[4] = {SfntName(face, TT_NAME_ID_FONT_FAMILY), SfntName(face, TT_NAME_ID_FONT_SUBFAMILY),
                             SfntName(face, TT_NAME_ID_FULL_NAME), SfntName(face, TT_NAME_ID_UNIQUE_ID)};
  // The family name is settled before the full name, and the full name before the unique one,
  // because each fallback copies the one before it.
  if (names[0].empty() && face->family_name) names[0] = AnsiToWide(face->family_name);
  if (names[1].empty() && face->style_name) names[1] = AnsiToWide(face->style_name);
  if (names[2].empty()) names[2] = names[0];
  if (names[3].empty()) names[3] = names[2];

  // The names follow the structure in one block, each with its terminator, and are found by byte
  // offset from the start. This lets Device copy a whole record with a single memcpy.
  size_t bytes = sizeof(IFIMETRICS);
  PTRDIFF offsets[4];
  for (int i = 0; i < 4; ++i) {
    offsets[i] = static_cast<PTRDIFF>(bytes);
    bytes += (names[i].size() + 1) * sizeof(WCHAR);
  }
  // Rounds up to a multiple of 8, so 213 bytes become 216. This total becomes cjThis.
  bytes = (bytes + 7) & ~size_t{7};
  Block block(bytes);
  auto* m = reinterpret_cast<IFIMETRICS*>(block.data());
  for (int i = 0; i < 4; ++i)
    std::memcpy(block.data() + offsets[i], names[i].c_str(), (names[i].size() + 1) * sizeof(WCHAR));
  m->cjThis = static_cast<ULONG>(bytes);
  m->dpwszFamilyName = offsets[0];
  m->dpwszStyleName = offsets[1];
  m->dpwszFaceName = offsets[2];
  m->dpwszUniqueName = offsets[3];

  // The characters held: the Unicode map's range within the first plane.
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  FT_UInt gi = 0;
  FT_ULong first = FT_Get_First_Char(face, &gi), last = first, held = 0;
  if (gi == 0) first = last = 0;
  // The walk ends at glyph index 0, which marks the end of the map, or at the first character
  // beyond 0xFFFF, since WCHAR fields can't hold it.
  for (FT_ULong c = first; gi != 0 && c <= 0xFFFF; c = FT_Get_Next_Char(face, c, &gi)) last = c, ++held;
  const bool fixed = FT_IS_FIXED_WIDTH(face) || (post && post->isFixedPitch);

  m->flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_RETURNS_OUTLINES |
              FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED;
  // A range without gaps holds as many characters as it spans: 0x20 to 0x7E needs 95, and 94 would
  // set the flag. An empty map holds 0 against a span of 1, so it is flagged too.
  if (held != last - first + 1) m->flInfo |= FM_INFO_NOT_CONTIGUOUS;
  if (fixed) m->flInfo |= FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;

  static const BYTE kNoPanose[10] = {};
  const BYTE* panose = os2 ? os2->panose : kNoPanose;
  std::memcpy(&m->panose, panose, sizeof(m->panose));
  m->jWinCharSet = CharSetOf(os2, face);
  m->jWinPitchAndFamily = static_cast<BYTE>((fixed ? FIXED_PITCH : VARIABLE_PITCH) | FamilyOf(panose));
  const bool macBold = head && (head->Mac_Style & 1), macItalic = head && (head->Mac_Style & 2);
  m->usWinWeight = os2 ? os2->usWeightClass : (macBold ? 700 : 400);
  if (os2)
    m->fsSelection = static_cast<USHORT>(os2->fsSelection & 0x7F);
  else
    m->fsSelection = static_cast<USHORT>((macBold ? FM_SEL_BOLD : 0) | (macItalic ? FM_SEL_ITALIC : 0) |
                                         (macBold || macItalic ? 0 : FM_SEL_REGULAR));
  m->fsType = os2 ? os2->fsType : 0;
  // The table stores degrees as 16.16 fixed point and the metrics want tenths of a degree: -12
  // degrees is stored as -786432 and becomes -120.
  m->lItalicAngle = post ? RoundToLong(post->italicAngle * 10.0 / 65536.0) : 0;

  m->fwdUnitsPerEm = ClampFword(face->units_per_EM);
  m->fwdLowestPPEm = head ? ClampFword(head->Lowest_Rec_PPEM) : 0;
  m->fwdWinAscender = ClampFword(os2 ? os2->usWinAscent : face->ascender);
  // This descender is a positive distance below the baseline, so FreeType's negative one is
  // negated. The Mac and typographic descenders below keep their sign.
  m->fwdWinDescender = ClampFword(os2 ? os2->usWinDescent : -face->descender);
  m->fwdMacAscender = ClampFword(hhea ? hhea->Ascender : face->ascender);
  m->fwdMacDescender = ClampFword(hhea ? hhea->Descender : face->descender);
  // The line gap is what the line height leaves after ascent and descent: with height 2500,
  // ascender 1900 and descender -500 it is 2500 - 1900 - 500 = 100.
  m->fwdMacLineGap = ClampFword(hhea ? hhea->Line_Gap : face->height - face->ascender + face->descender);
  m->fwdTypoAscender = ClampFword(os2 ? os2->sTypoAscender : m->fwdMacAscender);
  m->fwdTypoDescender = ClampFword(os2 ? os2->sTypoDescender : m->fwdMacDescender);
  m->fwdTypoLineGap = ClampFword(os2 ? os2->sTypoLineGap : m->fwdMacLineGap);
  m->fwdMaxCharInc = ClampFword(hhea ? hhea->advance_Width_Max : face->max_advance_width);
  if (os2 && os2->xAvgCharWidth > 0) {
    m->fwdAveCharWidth = os2->xAvgCharWidth;
  } else {  // the mean advance of the printable ASCII characters held
    long sum = 0, n = 0;
    for (char16_t c = 0x20; c < 0x7F; ++c) {
      const FT_UInt g = FT_Get_Char_Index(face, c);
      if (g && FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0)
        sum += face->glyph->metrics.horiAdvance, ++n;
    }
    // Adding n / 2 rounds the mean to the nearest unit: a sum of 1001 over 2 glyphs gives 501. If
    // none of the characters loads, the maximum advance stands in.
    m->fwdAveCharWidth = ClampFword(n ? (sum + n / 2) / n : m->fwdMaxCharInc);
  }
  const bool os2v2 = os2 && os2->version >= 2;
  // These two heights exist only from version 2 of the table, and 0 there counts as not set. The
  // ink height of a flat-topped letter is measured instead.
  m->fwdCapHeight = os2v2 && os2->sCapHeight ? os2->sCapHeight : InkTopOf(face, u'H');
  m->fwdXHeight = os2v2 && os2->sxHeight ? os2->sxHeight : InkTopOf(face, u'x');
  if (os2) {
    m->fwdSubscriptXSize = os2->ySubscriptXSize;
    m->fwdSubscriptYSize = os2->ySubscriptYSize;
    m->fwdSubscriptXOffset = os2->ySubscriptXOffset;
    m->fwdSubscriptYOffset = os2->ySubscriptYOffset;
    m->fwdSuperscriptXSize = os2->ySuperscriptXSize;
    m->fwdSuperscriptYSize = os2->ySuperscriptYSize;
    m->fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
    m->fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
    m->fwdStrikeoutSize = os2->yStrikeoutSize;
    m->fwdStrikeoutPosition = os2->yStrikeoutPosition;
    std::memcpy(m->achVendId, os2->achVendID, 4);
  }
  m->fwdUnderscoreSize = ClampFword(post ? post->underlineThickness : face->underline_thickness);
  m->fwdUnderscorePosition = ClampFword(post ? post->underlinePosition : face->underline_position);

  m->wcFirstChar = static_cast<WCHAR>(first);
  m->wcLastChar = static_cast<WCHAR>(last);
  // Character 0 counts as not held, so a zero usDefaultChar falls through to the space and then to
  // the first character.
  const auto holds = [&](FT_ULong c) { return c != 0 && FT_Get_Char_Index(face, c) != 0; };
  m->wcDefaultChar = os2v2 && holds(os2->usDefaultChar) ? os2->usDefaultChar
                     : holds(0x20)                      ? WCHAR{0x20}
                                                        : m->wcFirstChar;
  m->wcBreakChar = os2v2 && os2->usBreakChar ? os2->usBreakChar : WCHAR{0x20};

  // The single-byte codes of the ANSI code page the font holds.
  const UINT acp = GetACP();
  int chFirst = -1, chLast = -1;
  for (int b = 0; b < 256; ++b) {
    const CHAR ch = static_cast<CHAR>(b);
    WCHAR wc = 0;
    // A lead byte is only half of a double-byte character and has no meaning alone, so it can't be
    // an end of the single-byte range.
    if (IsDBCSLeadByteEx(acp, static_cast<BYTE>(b))) continue;
    if (MultiByteToWideChar(acp, MB_ERR_INVALID_CHARS, &ch, 1, &wc, 1) != 1) continue;
    // holds() rejects character 0, so code 0 needs its own test to count when the font does map
    // U+0000.
    if (!holds(wc) && !(wc == 0 && FT_Get_Char_Index(face, 0))) continue;
    if (chFirst < 0) chFirst = b;
    chLast = b;
  }
  m->chFirstChar = static_cast<BYTE>(chFirst < 0 ? 0 : chFirst);
  m->chLastChar = static_cast<BYTE>(chLast < 0 ? 0 : chLast);
  const auto ansiOf = [&](WCHAR wc, BYTE otherwise) {
    CHAR out[4];
    BOOL usedDefault = FALSE;
    // WideCharToMultiByte fails for UTF-8 if it is given a used-default pointer, so none is passed
    // there and usedDefault stays FALSE.
    BOOL* used = acp == CP_UTF8 ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(acp, 0, &wc, 1, out, sizeof out, nullptr, used);
    // Only an exact single-byte conversion is accepted; a failure, a multibyte result or a
    // substituted character gives the fallback.
    return n == 1 && !usedDefault ? static_cast<BYTE>(out[0]) : otherwise;
  };
  m->chDefaultChar = ansiOf(m->wcDefaultChar, m->chFirstChar);
  m->chBreakChar = ansiOf(m->wcBreakChar, 0x20);

  m->ptlBaseline = {1, 0};
  m->ptlAspect = {1, 1};
  m->ptlCaret = hhea && (hhea->caret_Slope_Rise || hhea->caret_Slope_Run)
                    ? POINTL{hhea->caret_Slope_Run, hhea->caret_Slope_Rise}
                    : POINTL{0, 1};
  // The box keeps y up, so its top is the larger number. FillCommon relies on this when it passes
  // the box to DeviceBox.
  if (head)
    m->rclFontBox = {head->xMin, head->yMax, head->xMax, head->yMin};
  else
    m->rclFontBox = {static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMax),
                     static_cast<LONG>(face->bbox.xMax), static_cast<LONG>(face->bbox.yMin)};
  m->cKerningPairs = CountKerningPairs(face);
  return block;
}

}  // namespace

// Renders a glyph on first request and serves it from the cache afterwards. It uses the face's
// single glyph slot and changes the map without a lock, so calls for one font must not overlap.
// Null means no glyph; failures are not cached and are tried again on the next request.
EngineGlyph* EngineFont::Impl::Render(HGLYPH hg) {
  if (auto it = glyphs.find(hg); it != glyphs.end()) return it->second.get();
  // A device font has no face, so it has no glyph images here.
  if (!face || hg >= static_cast<HGLYPH>(face->num_glyphs)) return nullptr;
  if (FT_Load_Glyph(face, hg, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return nullptr;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
  const XFORML& m = how.xform;
  const double base = BaseScale(m), side = SideScale(m);
  const bool bold = how.simulations & FO_SIM_BOLD, italic = how.simulations & FO_SIM_ITALIC;

  // Design units, y up: the simulations, then to 26.6 device pixels (y up).
  FT_Outline* outline = &slot->outline;
  if (italic) {
    // In FreeType's matrix order this is x' = x + 0.3153 y with y unchanged, so a point 1000 units
    // up moves right by about 315. Slanting in design space, before the device transform, makes
    // the lean follow rotated text.
    FT_Matrix slant{0x10000, static_cast<FT_Fixed>(std::lround(kItalicSlant * 65536)), 0, 0x10000};
    FT_Outline_Transform(outline, &slant);
  }
  // 1 / base is one device pixel in design units, 128 when base is 0.0078125. The guard avoids
  // dividing by zero for an empty transform.
  if (bold && base > 0) FT_Outline_Embolden(outline, static_cast<FT_Pos>(std::ceil(1.0 / base)));
  // 64 converts pixels to 26.6 and 65536 makes the factors 16.16. A scale of 0.0078125 becomes
  // 32768, so x = 1024 maps to 512, which is 8 pixels. The off-diagonal terms change sign because
  // the outline has y up on both sides while the transform has y down.
  const double k = 64.0 * 65536.0;
  FT_Matrix toDevice{static_cast<FT_Fixed>(std::lround(m.eM11 * k)), static_cast<FT_Fixed>(std::lround(-m.eM21 * k)),
                     static_cast<FT_Fixed>(std::lround(-m.eM12 * k)), static_cast<FT_Fixed>(std::lround(m.eM22 * k))};
  FT_Outline_Transform(outline, &toDevice);

  // A glyph without ink (a space) is one blank pixel at its origin, so that
  // every glyph has an image to copy.
  auto g = std::make_unique<EngineGlyph>();
  LONG left = 0, top = 0, width = 1, height = 1;
  FT_BBox box{};
  const bool ink = outline->n_contours > 0 && FT_Outline_Get_BBox(outline, &box) == 0 && box.xMax > box.xMin &&
                   box.yMax > box.yMin;
  if (ink) {
    // Shifting by 6 rounds down and adding 63 first rounds up, so the box covers partly touched
    // pixels: xMin -10 gives left -1, and xMax 130 gives 3, for a width of 4.
    left = static_cast<LONG>(box.xMin >> 6);
    top = static_cast<LONG>((box.yMax + 63) >> 6);
    width = static_cast<LONG>((box.xMax + 63) >> 6) - left;
    height = top - static_cast<LONG>(box.yMin >> 6);
  }
  // One bit per pixel, with rows padded to whole bytes only: 9 pixels take 2 bytes.
  const LONG pitch = (width + 7) / 8;
  g->bits = Block(offsetof(GLYPHBITS, aj) + static_cast<size_t>(pitch) * height);
  auto* gb = reinterpret_cast<GLYPHBITS*>(g->bits.data());
  gb->sizlBitmap = {width, height};
  // The origin has y down, so an image whose top is 12 pixels above the baseline starts at y =
  // -12.
  gb->ptlOrigin = {left, -top};
  if (ink) {
    // FreeType puts the outline's origin at the lower left corner of the bitmap, so the pixel box
    // is moved there. It renders into the caller's buffer without clearing it and relies on the
    // Block starting zeroed.
    FT_Outline_Translate(outline, -static_cast<FT_Pos>(left) * 64, -static_cast<FT_Pos>(top - height) * 64);
    FT_Bitmap target{};
    target.rows = static_cast<unsigned>(height);
    target.width = static_cast<unsigned>(width);
    target.pitch = pitch;
    target.buffer = gb->aj;
    target.num_grays = 2;
    target.pixel_mode = FT_PIXEL_MODE_MONO;
    if (FT_Outline_Get_Bitmap(library, outline, &target) != 0) return nullptr;
  }

  // The slot's metrics are still unscaled design units, because transforming the outline changes
  // only its points. They don't include the simulations, so the bold pixel is added to the
  // advances by hand below.
  const double advance = static_cast<double>(slot->metrics.horiAdvance);
  const double bearingX = static_cast<double>(slot->metrics.horiBearingX);
  const double inkWidth = static_cast<double>(slot->metrics.width);
  const double bearingY = static_cast<double>(slot->metrics.horiBearingY);
  const double inkHeight = static_cast<double>(slot->metrics.height);
  GLYPHDATA& d = g->data;
  d.hg = hg;
  d.fxD = ToFix(advance * base + (bold ? 1 : 0));
  d.fxA = ToFix(bearingX * base);
  d.fxAB = ToFix((bearingX + inkWidth) * base);
  d.fxInkTop = ToFix(bearingY * side);
  d.fxInkBottom = ToFix((bearingY - inkHeight) * side);
  d.rclInk = ink ? RECTL{left, -top, left + width, height - top} : RECTL{0, 0, 0, 0};
  double dx, dy;
  ToDevice(m, advance, 0, &dx, &dy);
  // The extra bold pixel runs along the baseline: (eM11, eM12) / base is a vector of length one in
  // that direction.
  if (bold && base > 0) dx += m.eM11 / base, dy += m.eM12 / base;
  SetQuadFix(&d.ptqD.x, dx);
  SetQuadFix(&d.ptqD.y, dy);
  g->def.pgb = gb;
  d.gdf.pgb = gb;
  EngineGlyph* out = g.get();
  glyphs.emplace(hg, std::move(g));
  return out;
}

// ---------------------------------------------------------------------------

XFORML EmTransform(double pixels, LONG unitsPerEm) {
  // Uniform scale without rotation: 16 pixels over 2048 units is 0.0078125. A unit count of zero
  // or less gives a zero scale instead of a division by zero.
  const auto s = static_cast<FLOATL>(unitsPerEm > 0 ? pixels / unitsPerEm : 0);
  return XFORML{s, 0, 0, s, 0, 0};
}

// Registration comes last, after the factory has filled the Impl, so a callback can't find a
// half-built font.
EngineFont::EngineFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  Fonts()[&impl_->fo] = impl_.get();
}

EngineFont::~EngineFont() {
  // The entry goes while impl_ still exists; the Impl itself is destroyed after this body, when no
  // new lookup can reach it.
  std::lock_guard<std::mutex> lock(RegistryLock());
  Fonts().erase(&impl_->fo);
}

namespace {

// Finishes the FONTOBJ for both kinds of font. The metrics, the realization and flFontType must be
// set first: the first two are read here and the simulation flags are added to the third.
void FillCommon(EngineFont::Impl& f) {
  const IFIMETRICS& ifi = *f.ifi();
  const XFORML& m = f.how.xform;
  f.fo.iUniq = g_nextUniq.fetch_add(1);
  f.fo.flFontType |= f.how.simulations & (FO_SIM_BOLD | FO_SIM_ITALIC);
  const RECTL box = DeviceBox(m, ifi.rclFontBox.left, ifi.rclFontBox.top, ifi.rclFontBox.right, ifi.rclFontBox.bottom);
  f.fo.cxMax = static_cast<ULONG>(std::max<LONG>(box.right - box.left, 0));
  f.fo.sizLogResPpi = {f.how.dpiX, f.how.dpiY};
  const double emPixels = SideScale(m) * ifi.fwdUnitsPerEm;
  // The em height in points: 16 pixels at 96 dpi is 16 * 72 / 96 = 12.
  f.fo.ulStyleSize = f.how.dpiY > 0 ? static_cast<ULONG>(std::lround(emPixels * 72.0 / f.how.dpiY)) : 0;
  f.xform = Transform::General(XFORML{m.eM11, m.eM12, m.eM21, m.eM22, 0, 0});
}

}  // namespace

std::unique_ptr<EngineFont> EngineFont::Device(ULONG iFace, const IFIMETRICS& metrics, const FontRealization& how) {
  auto f = std::make_unique<Impl>();
  f->how = how;
  // Copies cjThis bytes, so that names stored after the structure come along and their offsets
  // still hold. The caller's record must really extend that far, and at least the bare structure
  // is read.
  const size_t bytes = std::max<size_t>(metrics.cjThis, sizeof(IFIMETRICS));
  f->metrics = Block(bytes);
  std::memcpy(f->metrics.data(), &metrics, bytes);
  f->fo.iFace = iFace;
  f->fo.flFontType = FO_TYPE_DEVICE;
  FillCommon(*f);
  return std::unique_ptr<EngineFont>(new EngineFont(std::move(f)));
}

std::unique_ptr<EngineFont> EngineFont::TrueType(const std::filesystem::path& file, const FontRealization& how,
                                                 long faceIndex, std::string* error) {
  // Returning null drops the partly built Impl, whose destructor closes whatever was already
  // opened.
  auto fail = [&](std::string why) {
    if (error) *error = file.string() + ": " + why;
    return nullptr;
  };
  auto f = std::make_unique<Impl>();
  f->how = how;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(std::strerror(errno));
    f->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("read error");
  }
  if (f->file.empty()) return fail("empty file");
  if (FT_Init_FreeType(&f->library) != 0) return fail("FreeType did not start");
  const FT_Error e = FT_New_Memory_Face(f->library, f->file.data(), static_cast<FT_Long>(f->file.size()), faceIndex,
                                        &f->face);
  if (e != 0) {
    // Leaves nothing for the destructor to close, since no face was made.
    f->face = nullptr;
    return fail("not a font FreeType reads (error " + std::to_string(e) + ")");
  }
  if (!FT_IS_SCALABLE(f->face) || !FT_IS_SFNT(f->face)) return fail("not a scalable TrueType font");
  f->trueType = true;
  // This also selects the Unicode character map, which GlyphOf depends on.
  f->metrics = TrueTypeMetrics(f->face);
  f->fo.flFontType = FO_TYPE_TRUETYPE;
  f->fo.iTTUniq = FileUniq(file);
  f->fo.iFile = f->fo.iTTUniq;
  FillCommon(*f);
  return std::unique_ptr<EngineFont>(new EngineFont(std::move(f)));
}

FONTOBJ* EngineFont::fo() { return &impl_->fo; }
const IFIMETRICS& EngineFont::metrics() const { return *impl_->ifi(); }
const FontRealization& EngineFont::realization() const { return impl_->how; }

// Returns 0 for a device font and for a character the font does not map.
HGLYPH EngineFont::GlyphOf(char16_t c) const {
  return impl_->face ? static_cast<HGLYPH>(FT_Get_Char_Index(impl_->face, c)) : 0;
}

// The result belongs to the font's cache and lasts until the font is destroyed.
const GLYPHDATA* EngineFont::Glyph(HGLYPH hg) {
  EngineGlyph* g = impl_->Render(hg);
  return g ? &g->data : nullptr;
}

// ---------------------------------------------------------------------------

struct EngineString::Impl {
  STROBJ so{};
  std::vector<GLYPHPOS> gp;
  // One entry per glyph, parallel to gp, whose pgdf pointers lead here. Neither vector may be
  // resized once Make has linked them.
  std::vector<GLYPHDEF> defs;
  std::u16string text;
  // The most glyphs STROBJ_bEnum returns per call; 0 means all that are left.
  ULONG batch = 0;
  ULONG cursor = 0;
};

StringLayout LayOutString(EngineFont& font, std::u16string_view text, POINTL origin) {
  StringLayout s;
  s.text = std::u16string(text);
  const FONTOBJ* fo = font.fo();
  const IFIMETRICS& ifi = font.metrics();
  const XFORML& m = font.realization().xform;
  const bool device = fo->flFontType & FO_TYPE_DEVICE;
  const UINT acp = GetACP();
  const bool horizontal = m.eM12 == 0 && m.eM21 == 0 && m.eM11 > 0;
  LONGLONG ax = 0, ay = 0;  // the advance so far, 28.4
  LONG fixedInc = -1;
  bool constantInc = true;
  for (char16_t c : text) {
    // The exact advance is kept in sixteenths and only the position is rounded, so errors don't
    // build up: 40, or 2.5 pixels, places the glyph 3 pixels along.
    s.positions.push_back({origin.x + static_cast<LONG>((ax + 8) >> 4), origin.y + static_cast<LONG>((ay + 8) >> 4)});
    LONGLONG dx = 0, dy = 0;
    if (device) {
      CHAR out[4] = {};
      const int n = WideCharToMultiByte(acp, 0, &c, 1, out, sizeof out, nullptr, nullptr);
      // For a device font the glyph handle is the character's ANSI code, or 0 if it doesn't
      // convert to exactly one byte. Each such character advances by the average width.
      s.glyphs.push_back(n == 1 ? static_cast<BYTE>(out[0]) : 0);
      double fx, fy;
      ToDevice(m, ifi.fwdAveCharWidth, 0, &fx, &fy);
      dx = ToFix(fx), dy = ToFix(fy);
    } else {
      const HGLYPH hg = font.GlyphOf(c);
      s.glyphs.push_back(hg);
      // A glyph that can't be rendered adds no advance, so the next one lands on the same
      // position.
      if (const GLYPHDATA* d = font.Glyph(hg)) dx = d->ptqD.x.u.HighPart, dy = d->ptqD.y.u.HighPart;
    }
    // Along a horizontal baseline every advance is whole pixels, as the
    // engine's widths of a realized font are.
    if (horizontal) dx = (dx + 8) & ~LONGLONG{15}, dy = 0;
    const LONG inc = static_cast<LONG>((ax + dx + 8) >> 4) - static_cast<LONG>((ax + 8) >> 4);
    // fixedInc is -1 until the first glyph, so the first increment has nothing to differ from. For
    // empty text it stays -1 and ulCharInc is not set.
    if (fixedInc >= 0 && inc != fixedInc) constantInc = false;
    fixedInc = inc;
    ax += dx, ay += dy;
  }
  if (horizontal) s.flAccel |= SO_HORIZONTAL;
  if (horizontal && (ifi.flInfo & FM_INFO_CONSTANT_WIDTH) && constantInc && fixedInc > 0)
    s.ulCharInc = static_cast<ULONG>(fixedInc);
  // From the ascender to the descender along the whole advance.
  double ux, uy, dx2, dy2;
  // The background is a parallelogram: ascent and descent points at the start, then the same two
  // moved by the total advance. Its bounding box is taken, so rotated text is covered as well.
  ToDevice(m, 0, ifi.fwdWinAscender, &ux, &uy);
  ToDevice(m, 0, -ifi.fwdWinDescender, &dx2, &dy2);
  const double ex = ax / 16.0, ey = ay / 16.0;
  const double xs[] = {ux, dx2, ex + ux, ex + dx2}, ys[] = {uy, dy2, ey + uy, ey + dy2};
  // (a float transform's last bit does not push an edge to the next pixel)
  const auto down = [](double v) { return static_cast<LONG>(std::floor(v + 1e-4)); };
  // An edge computed as 12.00001 stays at 12 instead of growing to 13.
  const auto up = [](double v) { return static_cast<LONG>(std::ceil(v - 1e-4)); };
  s.rclBkGround = {origin.x + down(*std::min_element(xs, xs + 4)), origin.y + down(*std::min_element(ys, ys + 4)),
                   origin.x + up(*std::max_element(xs, xs + 4)), origin.y + up(*std::max_element(ys, ys + 4))};
  return s;
}

EngineString::EngineString(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  Strings()[&impl_->so] = impl_.get();
}

EngineString::~EngineString() {
  std::lock_guard<std::mutex> lock(RegistryLock());
  Strings().erase(&impl_->so);
}

std::unique_ptr<EngineString> EngineString::Make(const StringLayout& layout, EngineFont* font) {
  const size_t n = layout.glyphs.size();
  // Each glyph needs a position. Text may be left out, but if present it must have one character
  // per glyph.
  if (layout.positions.size() != n || (!layout.text.empty() && layout.text.size() != n)) return nullptr;
  auto s = std::make_unique<Impl>();
  s->text = layout.text;
  s->batch = layout.batch;
  s->gp.resize(n);
  s->defs.resize(n);
  for (size_t i = 0; i < n; ++i) {
    s->gp[i].hg = layout.glyphs[i];
    s->gp[i].ptl = layout.positions[i];
    if (layout.withGlyphBits && font) {
      if (const GLYPHDATA* d = font->Glyph(layout.glyphs[i])) {
        // The bits are borrowed from the font's cache, so the font must outlive the string. Glyphs
        // without an image keep a null pgdf.
        s->defs[i].pgb = d->gdf.pgb;
        s->gp[i].pgdf = &s->defs[i];
      }
    }
  }
  s->so.cGlyphs = static_cast<ULONG>(n);
  s->so.flAccel = layout.flAccel;
  s->so.ulCharInc = layout.ulCharInc;
  s->so.rclBkGround = layout.rclBkGround;
  // A null pgp tells the reader to fetch the positions through STROBJ_bEnum instead.
  s->so.pgp = layout.positionsInObject && n ? s->gp.data() : nullptr;
  s->so.pwszOrg = s->text.empty() ? nullptr : s->text.data();
  return std::unique_ptr<EngineString>(new EngineString(std::move(s)));
}

STROBJ* EngineString::so() { return &impl_->so; }

}  // namespace compat

// ---------------------------------------------------------------------------
// The callbacks.

using compat::EngineFont;
using compat::EngineString;

extern "C" {

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  EngineFont::Impl* f = compat::FindFont(pfo);
  return f && f->xform ? f->xform->get() : nullptr;
}

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  EngineFont::Impl* f = compat::FindFont(pfo);
  return f ? f->ifi() : nullptr;
}

PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  EngineFont::Impl* f = compat::FindFont(pfo);
  const bool has = f && f->trueType;
  // The size is written even on failure, as 0, so the caller never sees a stale count beside a
  // null pointer.
  if (pcjFile) *pcjFile = has ? static_cast<ULONG>(f->file.size()) : 0;
  return has ? f->file.data() : nullptr;
}

ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  EngineFont::Impl* f = compat::FindFont(pfo);
  // One glyph is served per call: only the first handle is read, and 1 is returned even if cGlyph
  // is larger. On failure *ppvGlyph is left untouched.
  if (!f || !f->trueType || iMode != FO_GLYPHBITS || cGlyph == 0 || !phg || !ppvGlyph) return 0;
  compat::EngineGlyph* g = f->Render(*phg);
  if (!g) return 0;
  *ppvGlyph = &g->data;
  return 1;
}

void STROBJ_vEnumStart(STROBJ* pstro) {
  std::lock_guard<std::mutex> lock(compat::RegistryLock());
  auto it = compat::Strings().find(pstro);
  // Rewinds the enumeration, so the same string can be read again; an unknown pointer is ignored.
  if (it != compat::Strings().end()) it->second->cursor = 0;
}

BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  EngineString::Impl* s = nullptr;
  {
    std::lock_guard<std::mutex> lock(compat::RegistryLock());
    auto it = compat::Strings().find(pstro);
    if (it != compat::Strings().end()) s = it->second;
  }
  // Outputs are cleared before the checks, so a failed call leaves no stale count or pointer.
  if (pc) *pc = 0;
  if (ppgpos) *ppgpos = nullptr;
  if (!s || !pc || !ppgpos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONG total = static_cast<ULONG>(s->gp.size());
  // The cursor never passes the total, so this unsigned subtraction can't wrap.
  const ULONG left = total - s->cursor;
  const ULONG n = s->batch == 0 ? left : std::min(s->batch, left);
  if (n) *ppgpos = s->gp.data() + s->cursor;
  *pc = n;
  s->cursor += n;
  // TRUE means more glyphs remain, so the last batch comes with FALSE and must still be used. Ten
  // glyphs in batches of 4 arrive as 4 with TRUE, 4 with TRUE, then 2 with FALSE; a further call
  // gives 0 and FALSE until STROBJ_vEnumStart.
  return s->cursor < total ? TRUE : FALSE;
}

}  // extern "C"
