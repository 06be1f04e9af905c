/*
 * Turns the font data blocks of device-data records into the tables a PDEV keeps: a record with
 * metrics, widths and kerning pairs for each offered font, and a short name record for each listed
 * font. BuildDeviceFontTables drives it: it counts the records, gets the two id lists, allocates
 * the arrays and has FillDeviceFontNames load and convert the fonts. CreateDeviceFontInfo packs
 * one font into a single heap block whose parts are found by offsets from its start. On failure
 * DropTables frees whatever was built so far. Apart from the PDEV, the only shared state is one
 * process-wide glyph set, used under its module lock.
 */
#include "render/entry/device_font_tables.h"

#include <algorithm>
#include <cstring>

#include "compat/windows.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_records.h"
#include "render/entry/device_fonts.h"
#include "render/entry/dll_entry.h"
#include "render/entry/host_process.h"
#include "render/entry/model_queries.h"
#include "render/entry/render_pdev.h"

namespace render {
namespace {

// The character sets of the double-byte fonts.
bool IsDoubleByteCharSet(BYTE charSet) {
  // These are the Windows values for Shift-JIS, Hangul, GB2312 and Big5. Any other set, Johab
  // (0x82) included, is handled as single-byte below.
  return charSet == 0x80 || charSet == 0x81 || charSet == 0x86 || charSet == 0x88;
}
inline constexpr BYTE kShiftJisCharSet = 0x80;

// A view of the font data from its header base, bounded by its size.
struct FontDataView {
  // An empty view has a null base and a limit of 0, so ViewWord fails its bound test before it
  // touches the base.
  const BYTE* base = nullptr;
  DWORD limit = 0;
};
FontDataView ViewOf(const BYTE* data, DWORD size) {
  // A block of exactly six bytes has nothing after the prefix and gives the empty view too. The
  // test also keeps the subtraction below from wrapping.
  if (!data || size <= kDeviceFontDataPrefix) return {};
  return {data + kDeviceFontDataPrefix, size - kDeviceFontDataPrefix};
}
WORD ViewWord(const FontDataView& v, uint64_t at, bool* ok = nullptr) {
  // The position is 64 bits wide, so an offset near the top of the 32-bit range cannot wrap past
  // the test. With a limit of 100, position 98 is the last that reads; 99 gives 0.
  if (at + 2 > v.limit) {
    if (ok) *ok = false;
    return 0;
  }
  // The value is put together byte by byte because the offsets in the data may be odd.
  return static_cast<WORD>(v.base[at] | (v.base[at + 1] << 8));
}

// The face text and the second text of the font data (empty when missing).
struct FaceTexts {
  // Both texts point into the caller's data block, so they must be used before that block is
  // freed.
  const char* face = "";
  const char* second = "";
};
FaceTexts FaceTextsOf(const BYTE* data, DWORD size) {
  FaceTexts texts;
  const FontDataView v = ViewOf(data, size);
  DeviceFontWidthTable table{};
  if (v.base && ParseDeviceFontHeader(v.base, &table, v.limit) == 0) {
    if (table.faceText) texts.face = table.faceText;
    if (table.secondText) texts.second = table.secondText;
  }
  return texts;
}
// Gives -1 both for data without a usable id and for data too short to have a header. The 16-bit
// id is sign-extended on return.
int32_t FontIdOf(const BYTE* data, DWORD size) {
  const FontDataView v = ViewOf(data, size);
  DeviceFontWidthTable table{};
  if (!v.base || ParseDeviceFontHeader(v.base, &table, v.limit) != 0) return -1;
  return table.fontId;
}

// The face text in UTF-16 (ANSI code page), at most kDeviceFontFaceChars
// characters, NUL-ended, into `out` of kDeviceFontFaceChars + 1 units.
DWORD ConvertFaceText(const char* text, WCHAR* out) {
  out[0] = u'\0';
  if (!text || !*text) return 0;
  // The input is cut to 256 bytes so that the result fits the 256-unit buffer. The cut to
  // kDeviceFontFaceChars comes after the conversion, since a double-byte character takes two bytes
  // but one unit.
  const int bytes = static_cast<int>(std::min<size_t>(std::strlen(text), 256));
  WCHAR wide[257] = {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text, bytes, wide, 256);
  const DWORD length = n > 0 ? std::min<DWORD>(static_cast<DWORD>(n), kDeviceFontFaceChars) : 0;
  std::copy_n(wide, length, out);
  out[length] = u'\0';
  return length;
}

// The character of byte `b` in code page `codePage`; the byte's own value
// when the page has none for it alone (a lead byte).
WCHAR CharOf(UINT codePage, BYTE b, bool* converted = nullptr) {
  WCHAR wc = 0;
  const char c = static_cast<char>(b);
  // MB_ERR_INVALID_CHARS makes a lone lead byte fail instead of turning into a substitute
  // character, which is what lets the caller tell the two cases apart.
  const bool ok = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &c, 1, &wc, 1) == 1;
  if (converted) *converted = ok;
  return ok ? wc : static_cast<WCHAR>(b);
}

// The code page of a font's character set; the sets 1, 2 and 255 count as
// 0, and a set that names no code page as 0 too.
UINT CodePageOfCharSet(BYTE charSet) {
  // With TCI_SRCCHARSET the function takes the character set itself in its pointer argument, hence
  // the casts. If even set 0 is refused, 1252 is the last resort.
  DWORD set = (charSet == 1 || charSet == 2 || charSet == 255) ? 0 : charSet;
  CHARSETINFO info{};
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(set)), &info, TCI_SRCCHARSET)) {
    set = 0;
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(set)), &info, TCI_SRCCHARSET)) {
      return 1252;
    }
  }
  return info.ciACP;
}

// Counts up to the NUL or `max`, whichever comes first, so a fixed array filled to its end needs
// no NUL.
size_t WideLength(const WCHAR* text, size_t max) {
  size_t n = 0;
  while (n < max && text[n]) ++n;
  return n;
}

// The zeroing matters to the cleanup: slots of a pointer array not yet filled are null, and
// DropTables can run over a half-built table.
void* HeapZeroed(RenderPdev* pdev, size_t bytes) { return HeapAlloc(pdev->Heap, HEAP_ZERO_MEMORY, bytes); }
void HeapRelease(RenderPdev* pdev, void* block) {
  if (block) HeapFree(pdev->Heap, 0, block);
}

// Frees every table of the PDEV and leaves it without device fonts.
void DropTables(RenderPdev* pdev) {
  // The entries go before the array that holds them. The counts may already be set while an array
  // is still null, so the pointer is tested first.
  if (pdev->DeviceFonts) {
    for (DWORD i = 0; i < pdev->DeviceFontCount; ++i) HeapRelease(pdev, pdev->DeviceFonts[i]);
    HeapRelease(pdev, pdev->DeviceFonts);
  }
  if (pdev->DeviceFontNames) {
    for (DWORD i = 0; i < pdev->DeviceFontNameCount; ++i) HeapRelease(pdev, pdev->DeviceFontNames[i].faceName);
    HeapRelease(pdev, pdev->DeviceFontNames);
  }
  HeapRelease(pdev, pdev->DeviceFontIds);
  // This block belongs to the global heap, not to the PDEV's heap like the others.
  if (pdev->ModelFontNames) GlobalFree(pdev->ModelFontNames);
  // Clearing the fields lets a second call, or a rebuild, find nothing left to free.
  pdev->DeviceFonts = nullptr;
  pdev->DeviceFontCount = 0;
  pdev->DeviceFontNames = nullptr;
  pdev->DeviceFontIds = nullptr;
  pdev->DeviceFontNameCount = 0;
  pdev->ModelFontNames = nullptr;
}

// The PCL XL font name a font record without one keeps: "Courier" padded
// with blanks to 16 characters.
void PresetFontName(char name[16]) {
  // The 16 bytes have no NUL; FillDeviceFontNames adds one when it stores the name.
  std::memset(name, ' ', 16);
  std::memcpy(name, "Courier", 7);
}

// The process-wide glyph set of the Shift-JIS fonts (guarded by the
// glyph-set lock).
FD_GLYPHSET* g_resourceGlyphSet = nullptr;
inline constexpr int kGlyphSetResourceName = 6;
inline constexpr int kGlyphSetResourceType = 260;

}  // namespace

// The offset counts from the start of the record, so this works only on a record that lies in the
// one block CreateDeviceFontInfo made.
IFIMETRICS* DeviceFontMetrics(DeviceFontRecord* record) {
  return record ? reinterpret_cast<IFIMETRICS*>(reinterpret_cast<BYTE*>(record) + record->metricsOffset) : nullptr;
}
const IFIMETRICS* DeviceFontMetrics(const DeviceFontRecord* record) {
  return record ? reinterpret_cast<const IFIMETRICS*>(reinterpret_cast<const BYTE*>(record) + record->metricsOffset)
                : nullptr;
}
FD_KERNINGPAIR* DeviceFontKerningPairs(DeviceFontRecord* record) {
  // An offset of 0 stands for a font without pairs.
  if (!record || !record->kerningOffset) return nullptr;
  return reinterpret_cast<FD_KERNINGPAIR*>(reinterpret_cast<BYTE*>(record) + record->kerningOffset);
}

// The number of pairs to make room for. It is an upper bound, since FillDeviceFontKerning stops
// early at a zero entry. A block too short for its header reads an offset of 0 and so has no
// pairs.
DWORD DeviceFontKerningCount(const BYTE* data, DWORD size) {
  DeviceFontHeader h{};
  ReadDeviceFontHeader(data, size, &h);
  if (!h.pairKerningOffset) return 0;
  const FontDataView v = ViewOf(data, size);
  bool ok = true;
  const DWORD count = ViewWord(v, h.pairKerningOffset, &ok);
  if (!ok) return 0;
  // No more pairs than the data holds after the count.
  const uint64_t start = static_cast<uint64_t>(h.pairKerningOffset) + 2;
  // With the table at 200 and a limit of 222, the pairs start at 202 and 20 bytes remain, so a
  // stored count of 9 is cut to 5.
  const uint64_t room = start < v.limit ? (v.limit - start) / 4 : 0;
  return static_cast<DWORD>(std::min<uint64_t>(count, room));
}

// Runs the real conversion rather than counting bytes, so the length agrees with the name
// FillDeviceFontNames stores.
DWORD DeviceFontNameLength(const BYTE* data, DWORD size) {
  WCHAR name[kDeviceFontFaceChars + 1];
  return ConvertFaceText(FaceTextsOf(data, size).face, name);
}

// Fills all 256 entries whatever the data holds. Codes outside first..last get the default
// character's width, and a width with the top bit set, or one past the end of the data, becomes 0.
void FillDeviceFontWidths(int16_t widths[256], const BYTE* data, DWORD size) {
  DeviceFontHeader h{};
  ReadDeviceFontHeader(data, size, &h);
  const FontDataView v = ViewOf(data, size);
  const WORD extent = static_cast<WORD>(h.extentOffset);
  auto width = [](WORD w) { return static_cast<int16_t>((w & 0x8000) ? 0 : w); };
  if (extent) {
    // The default character counts from the first one, as the extent table does, so its value
    // indexes the table directly.
    const int16_t fallback = width(ViewWord(v, extent + static_cast<uint64_t>(h.defaultChar) * 2));
    std::fill_n(widths, 256, fallback);
    // The counter is an int because lastChar may be 255, where a BYTE would wrap and the loop
    // would not end. With a first character of 0x20, code 0x22 reads the word 4 bytes into the
    // table.
    for (int code = h.firstChar; code <= h.lastChar; ++code) {
      widths[code] = width(ViewWord(v, extent + static_cast<uint64_t>(code - h.firstChar) * 2));
    }
  } else {
    // The array is indexed by single-byte codes, which take half the full width in a double-byte
    // font: a maximum of 1000 gives 500.
    const WORD w = IsDoubleByteCharSet(h.charSet) ? static_cast<WORD>(h.maximumWidth / 2) : h.maximumWidth;
    std::fill_n(widths, 256, static_cast<int16_t>(w));
  }
}

// Writes the metrics, the two names and the three simulations one after the other and returns the
// bytes used. It returns 0, with nothing written, when they do not fit. `widths` must be filled
// beforehand, because the average width may be computed from it.
DWORD FillDeviceFontIfimetrics(IFIMETRICS* metrics, DWORD capacity, const int16_t widths[256], const BYTE* data,
                               DWORD size, const ModelFontNameRow* row) {
  if (!metrics || !widths || capacity < sizeof(IFIMETRICS)) return 0;
  DeviceFontHeader h{};
  ReadDeviceFontHeader(data, size, &h);
  BYTE e[kDeviceFontExtMetricsBytes];
  ReadDeviceFontExtMetrics(data, size, e);
  const FaceTexts texts = FaceTextsOf(data, size);

  // The names: the model's row, or without one the font data's face text.
  WCHAR face[kDeviceFontFaceChars + 1] = {};
  WCHAR family[kDeviceFontFaceChars + 1] = {};
  size_t faceLength = 0;
  size_t familyLength = 0;
  if (row) {
    // At most 32 characters are taken from each name. The local buffers start zeroed, so the
    // copies stay NUL-ended.
    faceLength = WideLength(row->displayName, 32);
    familyLength = WideLength(row->familyName, 32);
    std::copy_n(row->displayName, faceLength, face);
    std::copy_n(row->familyName, familyLength, family);
  } else {
    // Cut as the model's names are, to 31 characters: the two names and
    // the simulations then always fit the record.
    faceLength = std::min<size_t>(ConvertFaceText(texts.face, face), 31);
    face[faceLength] = u'\0';
    familyLength = faceLength;
    std::copy_n(face, faceLength, family);
  }
  const DWORD faceAt = sizeof(IFIMETRICS);
  // Each name takes two bytes a character plus its NUL: a face name of 7 characters puts the
  // family name 16 bytes after the face name.
  const DWORD familyAt = faceAt + static_cast<DWORD>(faceLength + 1) * 2;
  const DWORD simAt = familyAt + static_cast<DWORD>(familyLength + 1) * 2;
  const DWORD end = simAt + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF);
  // This test has to come before the memset, which already writes up to `end`.
  if (end > capacity) return 0;

  std::memset(metrics, 0, end);
  IFIMETRICS& m = *metrics;
  BYTE* bytes = reinterpret_cast<BYTE*>(metrics);
  std::memcpy(bytes + faceAt, face, (faceLength + 1) * 2);
  std::memcpy(bytes + familyAt, family, (familyLength + 1) * 2);
  m.dpwszFaceName = static_cast<PTRDIFF>(faceAt);
  m.dpwszFamilyName = static_cast<PTRDIFF>(familyAt);
  // The style and unique names start inside the family name, after as many
  // characters as the second text has: never past the family name's NUL.
  const size_t second = std::min<size_t>(std::min<size_t>(std::strlen(texts.second), 32), familyLength);
  m.dpwszStyleName = static_cast<PTRDIFF>(familyAt + second * 2);
  m.dpwszUniqueName = m.dpwszStyleName;

  m.flInfo = FM_INFO_ARB_XFORMS | FM_INFO_NOT_CONTIGUOUS | FM_INFO_RIGHT_HANDED;
  m.jWinCharSet = h.charSet;
  const bool proportional = (h.pitchAndFamily & 1) != 0;
  // The header's low bit means proportional, while Windows uses 1 for fixed and 2 for variable
  // pitch, so the low half is rebuilt and only the family bits are kept: 0x31 becomes 0x32, and
  // 0x30 becomes 0x31.
  m.jWinPitchAndFamily = static_cast<BYTE>((h.pitchAndFamily & 0xF0) | (proportional ? VARIABLE_PITCH : FIXED_PITCH));
  // A weight outside 1 to 1000 is replaced by 400, the normal weight.
  m.usWinWeight = (h.weight == 0 || h.weight > 1000) ? 400 : h.weight;
  if (!proportional) {
    if (IsDoubleByteCharSet(h.charSet)) {
      // A fixed-pitch double-byte font still has two widths, half and full, so it must not claim a
      // constant one.
      m.flInfo = (m.flInfo & ~FM_INFO_CONSTANT_WIDTH) | FM_INFO_DBCS_FIXED_PITCH | FM_INFO_OPTICALLY_FIXED_PITCH;
    } else {
      m.flInfo |= FM_INFO_OPTICALLY_FIXED_PITCH | FM_INFO_CONSTANT_WIDTH;
    }
  }
  m.fsSelection = static_cast<USHORT>((h.underline ? FM_SEL_UNDERSCORE : 0) | (h.strikeOut ? FM_SEL_STRIKEOUT : 0));
  m.fsType = 2;
  // Ascent, leading and widths are used unscaled below, in thousandths of the em.
  m.fwdUnitsPerEm = 1000;
  m.fwdLowestPPEm = ExtMetricsValue(e, 8);

  const int ascent = h.ascent;
  // The cell height is the em plus the internal leading, and the descent is what the ascent leaves
  // of it. An ascent of 800 with an internal leading of 150 gives 1000 + 150 - 800 = 350.
  const int descent = h.internalLeading - ascent + 1000;
  m.fwdWinAscender = m.fwdMacAscender = m.fwdTypoAscender = static_cast<FWORD>(ascent);
  m.fwdWinDescender = static_cast<FWORD>(descent);
  // The Windows descender is a positive distance; the Mac and typographic ones are positions below
  // the baseline and so negative.
  m.fwdMacDescender = m.fwdTypoDescender = static_cast<FWORD>(-descent);
  const int gap = h.externalLeading - h.internalLeading;
  m.fwdMacLineGap = m.fwdTypoLineGap = static_cast<FWORD>(gap < 0 ? 0 : gap);

  m.fwdMaxCharInc = static_cast<FWORD>(h.maximumWidth);
  // A stored average wins. Otherwise it is the mean of the widths from first to last, rounded to
  // nearest: 500, 510 and 522 sum to 1532, and (3064 + 3) / 6 gives 511. An inverted range leaves
  // the 0 from the memset.
  if (h.averageWidth) {
    m.fwdAveCharWidth = static_cast<FWORD>(h.averageWidth);
  } else if (h.lastChar >= h.firstChar) {
    int64_t sum = 0;
    const int64_t n = h.lastChar - h.firstChar + 1;
    for (int code = h.firstChar; code <= h.lastChar; ++code) sum += widths[code];
    m.fwdAveCharWidth = static_cast<FWORD>((sum * 2 + n) / (2 * n));
  }
  // Keeps the maximum from falling below the average; the font box and the simulations below take
  // the corrected value.
  if (m.fwdMaxCharInc < m.fwdAveCharWidth) m.fwdMaxCharInc = m.fwdAveCharWidth;

  m.fwdCapHeight = ExtMetricsValue(e, 14);
  m.fwdXHeight = ExtMetricsValue(e, 16);
  m.fwdSuperscriptYOffset = ExtMetricsValue(e, 24);
  m.fwdSubscriptYOffset = ExtMetricsValue(e, 26);
  m.fwdSuperscriptYSize = ExtMetricsValue(e, 28);
  m.fwdSubscriptYSize = ExtMetricsValue(e, 30);
  const FWORD underline = ExtMetricsValue(e, 34);
  m.fwdUnderscoreSize = underline;
  // Negative because the line lies below the baseline: a thickness of 50 gives -25.
  m.fwdUnderscorePosition = static_cast<FWORD>(-(underline / 2));
  m.fwdStrikeoutSize = ExtMetricsValue(e, 46);
  const FWORD lowerAscent = ExtMetricsValue(e, 18);
  // The line crosses at half the lower-case ascent, or at a quarter when that ascent is above 880:
  // 500 gives 250, and 900 gives 225.
  m.fwdStrikeoutPosition = static_cast<FWORD>(lowerAscent > 880 ? lowerAscent / 4 : lowerAscent / 2);

  m.chFirstChar = h.firstChar;
  m.chLastChar = h.lastChar;
  // The header stores both characters relative to the first one: a first character of 0x20 and a
  // stored 0x0E give 0x2E.
  m.chDefaultChar = static_cast<BYTE>(h.firstChar + h.defaultChar);
  m.chBreakChar = static_cast<BYTE>(h.firstChar + h.breakChar);
  // Shift-JIS fonts ignore the header's default and break characters. Byte 0xA5 is the half-width
  // katakana middle dot, U+FF65 in Unicode, so the byte and wide values must be changed together.
  if (h.charSet == kShiftJisCharSet) {
    m.chDefaultChar = 0xA5;
    m.wcDefaultChar = 0xFF65;
    m.chBreakChar = 0x20;
    m.wcBreakChar = 0x20;
    m.wcFirstChar = 0;
    m.wcLastChar = 0xFFE5;
  } else {
    m.wcDefaultChar = CharOf(1252, m.chDefaultChar);
    m.wcBreakChar = CharOf(1252, m.chBreakChar);
    // The start values are crossed so that the first converted byte sets both ends; low stays
    // above high only if no byte converts.
    WCHAR low = 0xFFFF;
    WCHAR high = 0;
    for (int code = 0; code < 256; ++code) {
      bool converted = false;
      const WCHAR wc = CharOf(1252, static_cast<BYTE>(code), &converted);
      // For an unconverted byte CharOf returns the byte's own value, which is no character of the
      // page and must not widen the range.
      if (!converted) continue;
      low = std::min(low, wc);
      high = std::max(high, wc);
    }
    m.wcFirstChar = low <= high ? low : 0;
    m.wcLastChar = high;
  }

  m.ptlBaseline = {1, 0};
  m.ptlAspect = {h.horizontalResolution, h.verticalResolution};
  const SHORT slant = ExtMetricsValue(e, 22);
  m.lItalicAngle = slant;
  // The caret is a direction: straight up for an upright font, one across for two up when there is
  // a slant.
  m.ptlCaret = slant == 0 ? POINTL{0, 1} : POINTL{1, 2};
  // Built from the ascender, descender and maximum width, so it must follow the correction of the
  // maximum above.
  m.rclFontBox = {0, m.fwdTypoAscender, m.fwdMaxCharInc, m.fwdTypoDescender};
  std::memcpy(m.achVendId, "Unkn", 4);
  m.cKerningPairs = DeviceFontKerningCount(data, size);

  // In PANOSE terms 9 is monospaced. The 0x30 family below overwrites it with 3, whatever the
  // pitch.
  m.panose.bProportion = proportional ? 0 : 9;
  switch (m.jWinPitchAndFamily & 0xF0) {
    case 0x00:
    case 0x10: break;
    case 0x20: m.panose.bSerifStyle = 11; break;
    case 0x30: m.panose.bProportion = 3; break;
    case 0x40: m.panose.bFamilyType = 3; break;
    case 0x50: m.panose.bFamilyType = 4; break;
    default:
      m.panose.bFamilyType = 1;
      m.panose.bSerifStyle = 1;
      break;
  }
  // Maps the weight to the PANOSE steps: 400 gives 5, and 700 gives 8.
  m.panose.bWeight = static_cast<BYTE>(m.usWinWeight / 100 + 1);

  // The simulations; the records may sit on any even offset, so they are
  // copied in, never written through a cast.
  m.dpFontSim = static_cast<PTRDIFF>(simAt);
  // These offsets count from the FONTSIM itself, not from the metrics, and name the bold, italic
  // and bold-italic records in that order. The array `diffs` must keep the same order.
  const FONTSIM sim{static_cast<PTRDIFF>(sizeof(FONTSIM)), static_cast<PTRDIFF>(sizeof(FONTSIM) + sizeof(FONTDIFF)),
                    static_cast<PTRDIFF>(sizeof(FONTSIM) + 2 * sizeof(FONTDIFF))};
  std::memcpy(bytes + simAt, &sim, sizeof sim);
  // The base for all three simulations, taken only now that the weight, widths and caret have
  // their final values.
  FONTDIFF plain{};
  plain.bWeight = m.panose.bWeight;
  plain.usWinWeight = m.usWinWeight;
  plain.fsSelection = m.fsSelection;
  plain.fwdAveCharWidth = m.fwdAveCharWidth;
  plain.fwdMaxCharInc = m.fwdMaxCharInc;
  plain.ptlCaret = m.ptlCaret;
  // Bold adds 300 to the weight, so 400 becomes 700, and makes each width one unit larger.
  auto bold = [](FONTDIFF d) {
    d.bWeight = static_cast<BYTE>(d.bWeight + 1);
    d.usWinWeight = static_cast<USHORT>(d.usWinWeight + 300);
    d.fwdAveCharWidth = static_cast<FWORD>(d.fwdAveCharWidth + 1);
    d.fwdMaxCharInc = static_cast<FWORD>(d.fwdMaxCharInc + 1);
    d.fsSelection |= FM_SEL_BOLD;
    return d;
  };
  auto italic = [](FONTDIFF d) {
    d.fsSelection |= FM_SEL_ITALIC;
    d.ptlCaret = {1, 3};
    return d;
  };
  const FONTDIFF diffs[3] = {bold(plain), italic(plain), italic(bold(plain))};
  std::memcpy(bytes + simAt + sizeof(FONTSIM), diffs, sizeof diffs);
  m.cjThis = end;
  return end;
}

// Needs room for one entry more than the count, for the terminator. Returns the bytes written at
// six per entry, so even a table that begins with its zero entry returns 6, and 0 is left for no
// pairs or too little room.
DWORD FillDeviceFontKerning(FD_KERNINGPAIR* pairs, DWORD capacity, const BYTE* data, DWORD size) {
  const DWORD count = DeviceFontKerningCount(data, size);
  if (!pairs || count == 0 || capacity < count + 1) return 0;
  DeviceFontHeader h{};
  ReadDeviceFontHeader(data, size, &h);
  const UINT codePage = CodePageOfCharSet(h.charSet);
  const FontDataView v = ViewOf(data, size);
  DWORD written = 0;
  for (DWORD i = 0; i < count; ++i) {
    // Skips the count word, then four bytes per pair: the second pair starts 6 bytes into the
    // table. DeviceFontKerningCount has limited `count` to whole pairs inside the data, so the
    // bytes can be read directly.
    const uint64_t at = static_cast<uint64_t>(h.pairKerningOffset) + 2 + static_cast<uint64_t>(i) * 4;
    const BYTE first = v.base[at];
    const BYTE second = v.base[at + 1];
    const SHORT amount = static_cast<SHORT>(ViewWord(v, at + 2));
    if (first == 0 && second == 0 && amount == 0) break;
    pairs[written++] = FD_KERNINGPAIR{CharOf(codePage, first), CharOf(codePage, second), amount};
  }
  // The all-zero entry ends the list for its readers, since the loop may have stopped before
  // `count`.
  pairs[written] = FD_KERNINGPAIR{};
  return 6 * (written + 1);
}

// Builds one block holding the fixed part with the metrics, then the kerning pairs, then a private
// copy of the font data. The caller keeps its own `data` and owns the returned record.
DeviceFontRecord* CreateDeviceFontInfo(RenderPdev* pdev, const BYTE* data, DWORD size) {
  if (!pdev || !pdev->Heap) return nullptr;
  // Without data the helpers below see an empty block, and the record gets zero widths and a font
  // id of -1.
  if (!data) size = 0;
  const DWORD kerning = DeviceFontKerningCount(data, size);
  const uint64_t kerningBytes = kerning ? 6 * (static_cast<uint64_t>(kerning) + 1) : 0;
  // Summed in 64 bits, so that a large data size is refused by the next test instead of wrapping
  // to a small allocation.
  const uint64_t total = kDeviceFontKerningOffset + kerningBytes + size;
  if (total > 0x7FFFFFFF) return nullptr;
  auto* record = static_cast<DeviceFontRecord*>(HeapZeroed(pdev, static_cast<size_t>(total)));
  if (!record) return nullptr;
  record->version = kDeviceFontRecordVersion;
  record->size = static_cast<DWORD>(total);
  record->metricsOffset = kDeviceFontMetricsOffset;
  record->kerningCount = kerning;
  record->kerningOffset = kerning ? kDeviceFontKerningOffset : 0;
  record->dataSize = size;
  record->dataOffset = size ? static_cast<DWORD>(kDeviceFontKerningOffset + kerningBytes) : 0;
  record->fontId = FontIdOf(data, size);
  ReadDeviceFontExtMetrics(data, size, record->extendedMetrics);
  // The widths come first because the metrics may derive their average from them.
  FillDeviceFontWidths(record->widths, data, size);

  const ModelFontNameRow* row = FindDeviceFontByXfmName(pdev->ModelFontNames, FaceTextsOf(data, size).face);
  // The capacity is the gap up to the kerning pairs, so long names make the call fail rather than
  // run into the pairs.
  const DWORD written = FillDeviceFontIfimetrics(DeviceFontMetrics(record), kDeviceFontKerningOffset -
                                                 kDeviceFontMetricsOffset, record->widths, data, size, row);
  bool fits = written != 0;
  if (fits && kerning) {
    fits = FillDeviceFontKerning(DeviceFontKerningPairs(record), kerning + 1, data, size) != 0;
  }
  if (fits && size) {
    BYTE* copy = reinterpret_cast<BYTE*>(record) + record->dataOffset;
    std::memcpy(copy, data, size);
    // The table is parsed over the copy, not over `data`: it keeps pointers into what it parses,
    // and the caller frees the original. For the same reason the record must not be moved in
    // memory.
    record->widthTableValid =
        size > kDeviceFontDataPrefix &&
        ParseDeviceFontHeader(copy + kDeviceFontDataPrefix, &record->widthTable, size - kDeviceFontDataPrefix) != -1;
  }
  if (!fits) {
    HeapRelease(pdev, record);
    return nullptr;
  }
  return record;
}

// Walks two lists that each end with 0: `offered` fills the font records, `all` the name records.
// It stops at the first failure and leaves the partly filled arrays for the caller to drop.
int FillDeviceFontNames(RenderPdev* pdev, const int32_t* offered, const int32_t* all) {
  if (!pdev || !offered || !all) return 0;
  for (DWORD i = 0; offered[i] != 0; ++i) {
    if (!pdev->DeviceFonts || i >= pdev->DeviceFontCount) return 0;
    BYTE* data = nullptr;
    DWORD size = 0;
    char fontName[16];
    // Preset again for each font, so that one without a name or symbol set of its own does not
    // take over those of the font before it.
    PresetFontName(fontName);
    WORD symbolSet = kDefaultDeviceFontSymbolSet;
    if (!LoadDeviceFontResource(pdev, &data, &size, static_cast<WORD>(offered[i]), fontName, &symbolSet)) return 0;
    pdev->DeviceFonts[i] = CreateDeviceFontInfo(pdev, data, size);
    // The record holds its own copy, so the loaded block can go whether or not the record was
    // made.
    if (data) GlobalFree(data);
    if (!pdev->DeviceFonts[i]) return 0;
  }
  for (DWORD i = 0; all[i] != 0; ++i) {
    if (!pdev->DeviceFontNames || i >= pdev->DeviceFontNameCount) return 0;
    BYTE* data = nullptr;
    DWORD size = 0;
    DeviceFontNameRecord& name = pdev->DeviceFontNames[i];
    char fontName[16];
    PresetFontName(fontName);
    WORD symbolSet = kDefaultDeviceFontSymbolSet;
    if (!LoadDeviceFontResource(pdev, &data, &size, static_cast<WORD>(all[i]), fontName, &symbolSet)) return 0;
    name.faceName = static_cast<WCHAR*>(HeapZeroed(pdev, (kDeviceFontFaceChars + 1) * sizeof(WCHAR)));
    if (!name.faceName) {
      if (data) GlobalFree(data);
      return 0;
    }
    // The face text lies inside `data`, so it is converted before the block is freed below.
    ConvertFaceText(FaceTextsOf(data, size).face, name.faceName);
    std::memcpy(name.pclxlFontName, fontName, 16);
    name.pclxlFontName[16] = '\0';
    name.symbolSet = symbolSet;
    name.fontId = FontIdOf(data, size);
    DeviceFontHeader h{};
    ReadDeviceFontHeader(data, size, &h);
    name.pitchAndFamily = h.pitchAndFamily;
    name.charSet = h.charSet;
    name.weight = h.weight;
    name.italic = h.italic;
    if (data) GlobalFree(data);
  }
  return 1;
}

// Starts by dropping the old tables, so it can be called again on the same PDEV. It returns 1 only
// with complete tables; after any failure the PDEV has none.
int BuildDeviceFontTables(RenderPdev* pdev) {
  if (!pdev || !pdev->Heap) return 0;
  DropTables(pdev);
  // The number of font records.
  DWORD count = 0;
  // Positions start at 1 and end at the first status other than the two accepted ones. The counter
  // is wider than the WORD it is passed as, so it can pass 0xFFFF and end the loop.
  for (DWORD position = 1; position <= 0xFFFF; ++position) {
    DeviceDataRecord* record = nullptr;
    const WORD status =
        LoadDeviceDataRecord(0, pdev->DddFile, pdev->CddFile, 11, static_cast<WORD>(position), &record);
    if (status != kDeviceDataOk && status != kDeviceDataBadData) break;
    if (!record || FreeDeviceDataRecord(&record, -1) != 0) return 0;
    ++count;
  }
  if (count == 0) return 0;
  // One element more than there are records: the zeroed tail is the end mark FillDeviceFontNames
  // looks for, even if every record is listed.
  auto* offered = static_cast<int32_t*>(HeapZeroed(pdev, (count + 1) * sizeof(int32_t)));
  auto* all = static_cast<int32_t*>(HeapZeroed(pdev, (count + 1) * sizeof(int32_t)));
  DWORD offeredCount = 0;
  DWORD allCount = 0;
  if (!offered || !all || !EnumerateInstalledFonts(pdev, offered, &offeredCount, all, &allCount, count)) {
    HeapRelease(pdev, offered);
    HeapRelease(pdev, all);
    return 0;
  }
  // From here the PDEV owns `all`, and DropTables frees it on failure. `offered` stays local and
  // is released below on success and failure alike.
  pdev->DeviceFontIds = all;
  pdev->DeviceFontCount = offeredCount;
  pdev->DeviceFontNameCount = allCount;
  bool made = true;
  // No offered fonts is not an error: the array stays null and the fill loop meets the end mark at
  // once.
  if (offeredCount) {
    pdev->DeviceFonts = static_cast<DeviceFontRecord**>(HeapZeroed(pdev, offeredCount * sizeof(DeviceFontRecord*)));
    made = pdev->DeviceFonts != nullptr;
  }
  if (made && allCount) {
    pdev->DeviceFontNames =
        static_cast<DeviceFontNameRecord*>(HeapZeroed(pdev, allCount * sizeof(DeviceFontNameRecord)));
    made = pdev->DeviceFontNames != nullptr;
  }
  // Without the model's names the metrics take the font data's face text.
  if (made && pdev->Owner) GetDeviceFontNames(pdev->Owner, &pdev->ModelFontNames);
  // Has to follow the loading of the model's names, which CreateDeviceFontInfo searches for each
  // font.
  if (made) made = FillDeviceFontNames(pdev, offered, all) != 0;
  HeapRelease(pdev, offered);
  if (!made) {
    DropTables(pdev);
    return 0;
  }
  return 1;
}

// Looks up the default font's id among the name records and describes that font as a LOGFONTW.
// `devinfo` is written only at the end, so a return of 0 leaves it untouched.
int FillDefaultDeviceFont(RenderPdev* pdev, DEVINFO* devinfo) {
  if (!pdev || !devinfo || !pdev->DeviceFontNames) return 0;
  const uintptr_t id = QueryDdmValue(pdev, 384, 0, 0);
  if (id == kDdmNoValue) return 0;
  const DeviceFontNameRecord* found = nullptr;
  for (DWORD i = 0; i < pdev->DeviceFontNameCount && !found; ++i) {
    // Only the low 16 bits are compared, because the stored id is sign-extended and the queried
    // value is not cut to the same width. The first match wins.
    if (static_cast<WORD>(pdev->DeviceFontNames[i].fontId) == static_cast<WORD>(id)) found = &pdev->DeviceFontNames[i];
  }
  if (!found) return 0;
  LOGFONTW font{};
  if (found->faceName) std::copy_n(found->faceName, WideLength(found->faceName, LF_FACESIZE - 1), font.lfFaceName);
  const uintptr_t points = QueryDdmValue(pdev, 385, 0, 0);
  const int64_t tenths = points == kDdmNoValue ? 0 : static_cast<int32_t>(points);
  // The size is in tenths of a point, hence 72 * 10. A value of 600 dots per inch and 120 tenths
  // give 600 * 120 / -720 = -100; a negative height asks for the character height rather than the
  // cell height. Without a size the height is 0, which leaves the choice to GDI.
  font.lfHeight = static_cast<LONG>(static_cast<int64_t>(GetDdmShort(pdev, 20)) * tenths / -720);
  font.lfWeight = 400;
  font.lfCharSet = found->charSet;
  font.lfPitchAndFamily = found->pitchAndFamily;
  devinfo->lfDefaultFont = font;
  return 1;
}

// Reads a 16-byte header, then 8 bytes per run with its first character and glyph count, then a
// 32-bit handle per glyph. Set, runs and handles go into one global block, so a single GlobalFree
// releases them.
FD_GLYPHSET* BuildResourceGlyphSet(const BYTE* data, DWORD size) {
  if (!data || size < 16) return nullptr;
  auto dword = [data](uint64_t at) {
    return static_cast<DWORD>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16)) |
           (static_cast<DWORD>(data[at + 3]) << 24);
  };
  auto word = [data](uint64_t at) { return static_cast<WORD>(data[at] | (data[at + 1] << 8)); };
  const DWORD runs = dword(12);
  // Computed in 64 bits, so a huge run count fails the size test instead of wrapping. Two runs of
  // 3 and 5 glyphs put the handles at 32 and need 32 + 8 * 4 = 64 bytes.
  const uint64_t handlesAt = 16 + static_cast<uint64_t>(runs) * 8;
  if (handlesAt > size) return nullptr;
  uint64_t handles = 0;
  // Safe to read only because the run table has just been checked to fit; the sum then gives the
  // bound for the handles.
  for (DWORD r = 0; r < runs; ++r) handles += word(16 + static_cast<uint64_t>(r) * 8 + 2);
  if (handlesAt + handles * 4 > size) return nullptr;
  // Room for at least one run is kept even when there are none. The handle position below uses the
  // same expression, and the two must stay in step.
  const uint64_t bytes =
      offsetof(FD_GLYPHSET, awcrun) + std::max<uint64_t>(runs, 1) * sizeof(WCRUN) + handles * sizeof(HGLYPH);
  auto* set = static_cast<FD_GLYPHSET*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)));
  if (!set) return nullptr;
  // cjThis is the block's own size, whatever the resource claims: whoever
  // copies the set copies what was allocated.
  set->cjThis = static_cast<ULONG>(bytes);
  set->flAccel = dword(4);
  set->cGlyphsSupported = dword(8);
  set->cRuns = runs;
  auto* handleCopy = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + offsetof(FD_GLYPHSET, awcrun) +
                                               std::max<uint64_t>(runs, 1) * sizeof(WCRUN));
  uint64_t next = 0;
  for (DWORD r = 0; r < runs; ++r) {
    WCRUN& run = set->awcrun[r];
    run.wcLow = word(16 + static_cast<uint64_t>(r) * 8);
    run.cGlyphs = word(16 + static_cast<uint64_t>(r) * 8 + 2);
    // Each run points at its share of the handles, in run order; the pointers are absolute
    // addresses inside this block.
    run.phg = handleCopy + next;
    for (USHORT g = 0; g < run.cGlyphs; ++g) run.phg[g] = dword(handlesAt + (next + g) * 4);
    next += run.cGlyphs;
  }
  return set;
}

// Pointers that FindGlyphTree handed out earlier are dead after this, so no one may still be using
// them. Clearing the global lets the next request build the set again.
void FreeResourceGlyphSet() {
  const ModuleLock lock(ModuleLockId::kGlyphSet);
  if (g_resourceGlyphSet) GlobalFree(g_resourceGlyphSet);
  g_resourceGlyphSet = nullptr;
}

// Faces count from 1, so face 1 is the first font record. The returned set is shared and not the
// caller's to free.
FD_GLYPHSET* FindGlyphTree(RenderPdev* pdev, ULONG face) {
  if (!pdev || !pdev->DeviceFonts || face < 1 || face > pdev->DeviceFontCount) return nullptr;
  const IFIMETRICS* metrics = DeviceFontMetrics(pdev->DeviceFonts[face - 1]);
  if (!metrics) return nullptr;
  if (metrics->jWinCharSet != kShiftJisCharSet) return GetCommonGlyphSet();
  const ModuleLock lock(ModuleLockId::kGlyphSet);
  // Tested under the lock, so two threads cannot both build the set. A failed build leaves the
  // global null, and the next call tries again.
  if (!g_resourceGlyphSet) {
    ULONG size = 0;
    const HMODULE module = ResourceLibrary();
    const void* data = module ? EngFindResource(module, kGlyphSetResourceName, kGlyphSetResourceType, &size) : nullptr;
    if (data) g_resourceGlyphSet = BuildResourceGlyphSet(static_cast<const BYTE*>(data), size);
  }
  return g_resourceGlyphSet;
}

}  // namespace render
