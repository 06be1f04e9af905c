/*
 * Works out which of a printer's resident fonts GDI may use and answers its metric queries about
 * them. Enumeration walks the font records of the device data and withholds those that an
 * installed TrueType face or the preceding record already covers. A separate loader copies one
 * record's font data, name and symbol set out for its caller. The query turns stored font units
 * into device units through the realized font's transform, with 1-based face numbers indexing the
 * PDEV's font table. The glyph set is the only state kept here between calls, and it is reached
 * under its lock.
 */
#include "render/entry/device_fonts.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "compat/windows.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_records.h"
#include "render/entry/device_font_data.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/dll_entry.h"
#include "render/entry/render_pdev.h"

namespace render {
namespace {

// The common glyph set, guarded by the glyph-set lock.
FD_GLYPHSET* g_commonGlyphSet = nullptr;

size_t WideLength(const WCHAR* text, size_t max) {
  size_t n = 0;
  while (text && n < max && text[n]) ++n;
  return n;
}

// Whether `name` is one of the names of the installed list.
bool IsInstalledFace(const WCHAR* installed, const WCHAR* name, size_t length) {
  // The walk ends at an empty name, so the list must be closed by one. Each step skips a name and
  // its NUL: 6 units for "Arial".
  for (const WCHAR* p = installed; *p; p += WideLength(p, SIZE_MAX) + 1) {
    const size_t n = WideLength(p, SIZE_MAX);
    // Comparing lengths first keeps std::equal within `length` units of `name`. The match is by
    // code unit, so case counts, and a `length` of 0 matches nothing.
    if (n == length && std::equal(p, p + n, name)) return true;
  }
  return false;
}

// 28.4 rounding to a whole pixel.
LONG Round16(int64_t v) { return static_cast<LONG>((v + 8) & ~static_cast<int64_t>(15)); }

// One point through the font's transform: XF_LTOFX to 28.4, XF_LTOL to
// device units. (0, 0) when the transform refuses.
POINTL Apply(XFORMOBJ* xform, ULONG mode, LONG x, LONG y) {
  POINTL in{x, y};
  POINTL out{0, 0};
  if (mode == XF_LTOFX) {
    POINTFIX fx{0, 0};
    if (!XFORMOBJ_bApplyXform(xform, XF_LTOFX, 1, &in, &fx)) return out;
    // The 28.4 values travel on in a POINTL, so the caller must remember the unit by `mode`: one
    // pixel is 16 here and 1 after XF_LTOL.
    return POINTL{fx.x, fx.y};
  }
  if (!XFORMOBJ_bApplyXform(xform, XF_LTOL, 1, &in, &out)) return POINTL{0, 0};
  return out;
}
int64_t HypotOf(POINTL p) { return IntHypot(p.x, p.y); }

}  // namespace

int CollectTrueTypeFaceName(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM collector) {
  auto* c = reinterpret_cast<TrueTypeFaceCollector*>(collector);
  if (!font || !c || !(fontType & TRUETYPE_FONTTYPE)) return 1;
  const DWORD length = static_cast<DWORD>(WideLength(font->lfFaceName, LF_FACESIZE));
  // The 64-bit sum cannot wrap and slip past the check.
  if (c->buffer && static_cast<uint64_t>(c->count) + length + 1 <= c->capacity) {
    std::copy_n(font->lfFaceName, length, c->buffer + c->count);
    c->buffer[c->count + length] = u'\0';
  }
  c->count += length + 1;
  return 1;
}

WCHAR* CollectInstalledTrueTypeFaces() {
  const HWND desktop = GetDesktopWindow();
  const HDC dc = GetDC(desktop);
  if (!dc) return nullptr;
  WCHAR* list = nullptr;
  TrueTypeFaceCollector counting{nullptr, 0, 0};
  if (EnumFontFamiliesW(dc, nullptr, CollectTrueTypeFaceName, reinterpret_cast<LPARAM>(&counting))) {
    // The extra unit is never written: GPTR zeroes the block, so it serves as the closing empty
    // name.
    const DWORD capacity = counting.count + 1;
    list = static_cast<WCHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(capacity) * sizeof(WCHAR)));
    TrueTypeFaceCollector filling{list, capacity, 0};
    // A list that grew between the two passes is not trusted.
    if (list && (!EnumFontFamiliesW(dc, nullptr, CollectTrueTypeFaceName, reinterpret_cast<LPARAM>(&filling)) ||
                 filling.count > counting.count)) {
      GlobalFree(list);
      list = nullptr;
    }
  }
  ReleaseDC(desktop, dc);
  return list;
}

int EnumerateInstalledFonts(RenderPdev* pdev, int32_t* offered, DWORD* offeredCount, int32_t* all,
                            DWORD* allCount, DWORD capacity) {
  if (!pdev || !offered || !offeredCount || !all || !allCount) return 0;
  WCHAR* installed = CollectInstalledTrueTypeFaces();
  DWORD nOffered = 0;
  DWORD nAll = 0;
  std::optional<std::string> previous;
  int result = 1;
  // `position` is wider than the WORD it is passed as, so the loop can end after 0xFFFF instead of
  // wrapping to 0.
  for (DWORD position = 1; position <= 0xFFFF; ++position) {
    DeviceDataRecord* loaded = nullptr;
    const WORD status =
        LoadDeviceDataRecord(1, pdev->DddFile, pdev->CddFile, 11, static_cast<WORD>(position), &loaded);
    if (status != kDeviceDataOk && status != kDeviceDataBadData) break;
    auto* font = DeviceDataRecordAs<DeviceDataFontRecord>(loaded);
    // The capacity is tested after the load, so exactly `capacity` records still succeed and only
    // one more turns the result to 0. The break skips the release further down, hence the one
    // here.
    if (!font || nAll >= capacity) {
      if (loaded) FreeDeviceDataRecord(&loaded, -1);
      result = 0;
      break;
    }
    // A copy is kept because the text is compared with the next record's, after this record has
    // been freed.
    std::string second;
    DeviceFontWidthTable table{};
    if (font->fontData && font->fontDataSize > kDeviceFontDataPrefix &&
        ParseDeviceFontHeader(font->fontData + kDeviceFontDataPrefix, &table,
                              font->fontDataSize - kDeviceFontDataPrefix) == 0 &&
        table.secondText) {
      second = table.secondText;
    }
    bool offer = false;
    // `previous` changes only when the text differs, so in a run of equal texts only the first
    // record can be offered. Records whose header gives no text compare as empty and form such a
    // run too; the optional lets the very first of them count as new.
    if (!previous || *previous != second) {
      previous = second;
      if (installed) {
        const size_t length = WideLength(font->secondName.text, font->secondName.size / sizeof(WCHAR));
        // An empty list means that no TrueType face is installed, so nothing can clash and the
        // font is offered. A null list leaves `offer` false.
        offer = !*installed || !IsInstalledFace(installed, font->secondName.text, length);
      }
    }
    all[nAll++] = static_cast<int32_t>(position);
    if (offer) offered[nOffered++] = static_cast<int32_t>(position);
    if (FreeDeviceDataRecord(&loaded, -1) != 0) {
      result = 0;
      break;
    }
  }
  if (installed) GlobalFree(installed);
  // In a full list the closing 0 lands at index `capacity`, so both arrays need `capacity` + 1
  // elements. Lists and counts are completed even when `result` is 0.
  offered[nOffered] = 0;
  all[nAll] = 0;
  *offeredCount = nOffered;
  *allCount = nAll;
  return result;
}

int LoadDeviceFontResource(RenderPdev* pdev, BYTE** data, DWORD* size, WORD position, char fontName[16],
                           WORD* symbolSet) {
  if (!pdev || !data || !size || !fontName || !symbolSet) return 0;
  *data = nullptr;
  *size = 0;
  DeviceDataRecord* loaded = nullptr;
  // Bad data is refused here although the enumeration lists such records, so a listed position can
  // still fail to load.
  if (LoadDeviceDataRecord(1, pdev->DddFile, pdev->CddFile, 11, position, &loaded) != kDeviceDataOk) return 0;
  auto* font = DeviceDataRecordAs<DeviceDataFontRecord>(loaded);
  if (!font) {
    FreeDeviceDataRecord(&loaded, -1);
    return 0;
  }
  BYTE* copy = nullptr;
  if (font->fontData && font->fontDataSize) {
    copy = static_cast<BYTE*>(GlobalAlloc(GPTR, font->fontDataSize));
    if (!copy) {
      FreeDeviceDataRecord(&loaded, -1);
      return 0;
    }
    std::memcpy(copy, font->fontData, font->fontDataSize);
  }
  const DWORD copySize = copy ? font->fontDataSize : 0;
  if (font->rowCount >= 2 && font->rows) {
    const DeviceDataItemRow& name = font->rows[0];
    if (name.type == 6 && name.slot.text) {
      const size_t chars = WideLength(name.slot.text, name.size / sizeof(WCHAR));
      ULONG written = 0;
      char converted[16];
      EngUnicodeToMultiByteN(converted, 16, &written, name.slot.text, static_cast<ULONG>(chars * sizeof(WCHAR)));
      // A shorter name is padded with blanks to the 16 characters of a
      // PCL XL font name.
      written = std::min<ULONG>(written, 16);
      // `converted` is used by count, not by a NUL. A name of 7 bytes is followed by 9 blanks.
      std::memcpy(fontName, converted, written);
      std::memset(fontName + written, ' ', 16 - written);
    }
    const DeviceDataItemRow& set = font->rows[1];
    WORD value = 0;
    // The value is stored low byte first: 0x15, 0x01 gives 0x0115, or 277.
    if (set.type == 3 && set.size >= 2) value = static_cast<WORD>(set.slot.bytes[0] | (set.slot.bytes[1] << 8));
    *symbolSet = value ? value : kDefaultDeviceFontSymbolSet;
  }
  // The data outputs are set only after the release succeeds, so a failure leaves *data null.
  // `fontName` and *symbolSet may already have been written by then.
  if (FreeDeviceDataRecord(&loaded, -1) != 0) {
    if (copy) GlobalFree(copy);
    return 0;
  }
  *data = copy;
  *size = copySize;
  return 1;
}

FD_GLYPHSET* GetCommonGlyphSet() {
  const ModuleLock lock(ModuleLockId::kGlyphSet);
  // Test and creation happen under one lock, so two threads cannot both make a set. After a failed
  // creation the pointer stays null and the next call tries again.
  if (!g_commonGlyphSet) g_commonGlyphSet = EngComputeGlyphSet(0, 0, 256);
  return g_commonGlyphSet;
}

// Pointers handed out earlier by GetCommonGlyphSet must not be used after this call; the next
// request builds a new set.
void FreeCommonGlyphSet() {
  const ModuleLock lock(ModuleLockId::kGlyphSet);
  if (g_commonGlyphSet) GlobalFree(g_commonGlyphSet);
  g_commonGlyphSet = nullptr;
}

LONG QueryDeviceFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* glyphData,
                         PVOID buffer, ULONG bufferSize) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  RenderPdev* pdev = RenderPdevOfDhpdev(dhpdev);
  // The validity test comes first so that DeviceFontCount is not read from a bad PDEV. The lower
  // bound keeps `iFace - 1` from wrapping below.
  if (!IsValidRenderPdev(pdev) || font->iFace < 1 || font->iFace > pdev->DeviceFontCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FD_ERROR;
  }
  if (!pdev->DeviceFonts || (mode != QFD_GLYPHANDBITMAP && mode != QFD_MAXEXTENTS)) return FD_ERROR;
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  if (!xform) return FD_ERROR;
  DeviceFontRecord* record = pdev->DeviceFonts[font->iFace - 1];
  const IFIMETRICS* m = DeviceFontMetrics(record);
  if (!m) return FD_ERROR;
  const LONG em = m->fwdUnitsPerEm;
  const LONG top = m->rclFontBox.top;
  const LONG bottom = m->rclFontBox.bottom;

  if (mode == QFD_GLYPHANDBITMAP) {
    if (!glyphData) return 0;
    int64_t w = m->fwdAveCharWidth;
    if (record->widthTableValid) {
      const WORD width = GetDeviceFontCharWidth(&record->widthTable, static_cast<WORD>(glyph));
      if (width != kNoDeviceFontWidth) w = width;
    }
    const int64_t inkBottom = HypotOf(Apply(xform, XF_LTOFX, 0, bottom));
    const int64_t inkTop = HypotOf(Apply(xform, XF_LTOFX, 0, top));
    // Transforming 4096 units at once keeps fraction bits that a single width would lose; the
    // shift by 12 divides them out again. At 0.1 pixel per unit this is about 6554 in 28.4, and a
    // width of 500 gives 6554 * 500 >> 12 = 800, or 50 pixels.
    const POINTL advance = Apply(xform, XF_LTOFX, 4096, 0);
    const int64_t length = HypotOf(advance);
    glyphData->hg = glyph;
    // A length does not depend on the text's rotation but has no sign, so the sign is taken from
    // the font box. Round16 takes halves up: 40, or 2.5 pixels, becomes 48.
    glyphData->fxInkBottom = Round16(bottom < 0 ? -inkBottom : inkBottom);
    glyphData->fxInkTop = Round16(top < 0 ? -inkTop : inkTop);
    glyphData->fxA = 0;
    glyphData->ptqD.x.u.LowPart = 0;
    glyphData->ptqD.y.u.LowPart = 0;
    glyphData->ptqD.x.u.HighPart = Round16((advance.x * w) >> 12);
    glyphData->ptqD.y.u.HighPart = Round16((advance.y * w) >> 12);
    glyphData->fxD = Round16((length * w) >> 12);
    // With fxA at 0 and fxAB equal to fxD, the glyph is reported as filling its advance width,
    // without side bearings.
    glyphData->fxAB = glyphData->fxD;
    return 0;
  }

  if (!buffer) return kDeviceMetricsBytes;
  if (bufferSize < static_cast<ULONG>(kDeviceMetricsBytes)) return FD_ERROR;
  FD_DEVICEMETRICS d;
  // The caller's bytes are read in first, so fields not assigned below go back unchanged.
  std::memcpy(&d, buffer, sizeof d);
  d.flRealizedType = 0;
  const POINTL base = Apply(xform, XF_LTOFX, em, 0);
  const int64_t baseLength = HypotOf(base);
  const POINTL side = Apply(xform, XF_LTOFX, 0, -em);
  const int64_t sideLength = HypotOf(side);
  // A refused transform yields a zero length, and the vector is then zero instead of a division by
  // zero.
  d.pteBase = baseLength ? POINTE{static_cast<FLOATL>(base.x) / static_cast<FLOATL>(baseLength),
                                  static_cast<FLOATL>(base.y) / static_cast<FLOATL>(baseLength)}
                         : POINTE{0, 0};
  d.pteSide = sideLength ? POINTE{static_cast<FLOATL>(side.x) / static_cast<FLOATL>(sideLength),
                                  static_cast<FLOATL>(side.y) / static_cast<FLOATL>(sideLength)}
                         : POINTE{0, 0};
  // The shift drops the 4 fraction bits: an em of 1600 is 100 pixels, which is 12 points at 600
  // dpi.
  const LONG pixels = static_cast<LONG>(sideLength >> 4);
  const int resolution = GetDdmShort(pdev, 21);
  const int points = MulDiv(pixels, 72, resolution);
  int externalPoints = 0;
  // A family of 0x30 has this bit too and takes this branch, so the order of the tests matters.
  if (m->jWinPitchAndFamily & 0x10) {
    externalPoints = 2;
  } else if (m->jWinPitchAndFamily & 0x20) {
    externalPoints = points <= 12 ? 2 : (points < 14 ? 3 : 4);
  } else {
    externalPoints = MulDiv(points, 196, em);
  }
  const bool fixedPitch = (m->jWinPitchAndFamily & FIXED_PITCH) != 0;
  const bool dbcsFixed = (m->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
  // The internal leading is what the font box exceeds the em by. With top 750, bottom -450 and em
  // 1000 it is 200 units, or 20 pixels at an em of 100.
  const int internal = std::max(0, MulDiv(top - em - bottom, pixels, em));
  // Internal leading already counts towards the wanted gap. At 600 dpi, 2 points are 17 pixels;
  // less 20 internal that is negative, so the external leading becomes 0.
  int64_t external = (static_cast<int64_t>(MulDiv(externalPoints, resolution, 72)) - internal) * 16;
  if (external < 0 || fixedPitch || dbcsFixed) external = 0;
  d.lNonLinearExtLeading = static_cast<LONG>(external);
  d.lNonLinearIntLeading = (fixedPitch || dbcsFixed) ? 0 : internal * 16;
  const POINTL widest = Apply(xform, XF_LTOL, m->fwdMaxCharInc, 0);
  const ULONG maxWidth = IntHypot(widest.x, widest.y);
  d.cxMax = maxWidth;
  d.lD = (m->flInfo & FM_INFO_CONSTANT_WIDTH) ? static_cast<LONG>(maxWidth) : 0;
  d.fxMaxAscender = Round16(HypotOf(Apply(xform, XF_LTOFX, 0, top)));
  int64_t descent = bottom < 0 ? -static_cast<int64_t>(bottom) : bottom;
  // For a negative `bottom` this reduces to em - top, so ascender and descender together fill the
  // em: 450 + 1000 - 750 - 450 = 250.
  if (fixedPitch && !dbcsFixed) descent = std::max<int64_t>(0, descent + em - top + bottom);
  d.fxMaxDescender = Round16(HypotOf(Apply(xform, XF_LTOFX, 0, static_cast<LONG>(descent))));
  d.ptlUnderline1 = Apply(xform, XF_LTOL, 0, -m->fwdUnderscorePosition);
  d.ptlStrikeOut = Apply(xform, XF_LTOL, 0, -m->fwdStrikeoutPosition);
  d.ptlULThickness = Apply(xform, XF_LTOL, 0, m->fwdUnderscoreSize);
  d.ptlSOThickness = d.ptlULThickness;
  std::memcpy(buffer, &d, sizeof d);
  return kDeviceMetricsBytes;
}

}  // namespace render
