// The device-font tables of a PDEV, built once when the PDEV is made, all
// on the PDEV's heap (they go with it):
//
// - DeviceFonts: one DeviceFontRecord per font offered to GDI (face index
//   i is element i - 1), holding the font's IFIMETRICS, kerning pairs,
//   widths and a copy of its font data;
// - DeviceFontNames: one DeviceFontNameRecord per font of the device data,
//   offered or not, with DeviceFontIds the record positions of those fonts
//   (ended by 0);
// - the model's font name table (ModelFontNames, GlobalAlloc).
//
// Also the default device font of DEVINFO and the glyph sets the fonts
// answer DrvQueryFontTree with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"
#include "compat/winddi.h"
#include "compat/winddi_font.h"
#include "render/entry/device_font_data.h"

namespace render {

struct RenderPdev;
struct ModelFontNameRow;

inline constexpr DWORD kDeviceFontRecordVersion = 0x10000;
inline constexpr DWORD kDeviceFontMetricsOffset = 696;
inline constexpr DWORD kDeviceFontKerningOffset = 1088;
// Characters of a face name at most (without its NUL).
inline constexpr DWORD kDeviceFontFaceChars = 32;

// One device font offered to GDI: this header, then its IFIMETRICS (with
// the strings and simulation records) at metricsOffset, its kerning pairs
// (FD_KERNINGPAIR, a zero pair last) at kerningOffset, and a copy of the
// font data at dataOffset; `size` bytes in all.
struct DeviceFontRecord {
  DWORD version;        // kDeviceFontRecordVersion
  DWORD size;           // bytes of the record
  DWORD metricsOffset;  // kDeviceFontMetricsOffset
  DWORD kerningCount;
  DWORD kerningOffset;  // kDeviceFontKerningOffset with pairs, else 0
  DWORD dataSize;
  DWORD dataOffset;     // 0 without data
  int32_t fontId;       // the hexadecimal driver-info text of the font data
  BYTE extendedMetrics[kDeviceFontExtMetricsBytes];
  int32_t widthTableValid;  // 1 when widthTable reads the copy of the data
  DeviceFontWidthTable widthTable;
  int16_t widths[256];  // width of every single-byte code
};
static_assert(sizeof(DeviceFontRecord) <= kDeviceFontMetricsOffset);

// The metrics and the kerning pairs (null when the font has none) of a record.
IFIMETRICS* DeviceFontMetrics(DeviceFontRecord* record);
const IFIMETRICS* DeviceFontMetrics(const DeviceFontRecord* record);
FD_KERNINGPAIR* DeviceFontKerningPairs(DeviceFontRecord* record);

// The name of one device font of the device data.
struct DeviceFontNameRecord {
  WCHAR* faceName;         // UTF-16, at most 32 characters and a NUL, on the PDEV heap
  char pclxlFontName[17];  // 16 characters and a NUL
  WORD symbolSet;
  int32_t fontId;
  BYTE pitchAndFamily;  // as in the font data (bit 0: proportional)
  BYTE charSet;
  WORD weight;
  BYTE italic;
};

// Builds the PDEV's tables (DeviceFonts, DeviceFontCount, DeviceFontNames,
// DeviceFontIds, DeviceFontNameCount, ModelFontNames). 1 when built; 0
// otherwise, and then the PDEV has no device fonts (also when the device
// data has no font record).
int BuildDeviceFontTables(RenderPdev* pdev);
// A record for the font data `data` of `size` bytes (null and 0: a font
// without data), on the PDEV's heap; null when memory runs out or the
// metrics do not fit.
DeviceFontRecord* CreateDeviceFontInfo(RenderPdev* pdev, const BYTE* data, DWORD size);
// The records of the `offered` positions into DeviceFonts and the name
// records of the `all` positions into DeviceFontNames (both lists ended by
// 0, the arrays sized for them). 1, or 0 on any failure.
int FillDeviceFontNames(RenderPdev* pdev, const int32_t* offered, const int32_t* all);

// The widths of the 256 single-byte codes from the font data.
void FillDeviceFontWidths(int16_t widths[256], const BYTE* data, DWORD size);
// The IFIMETRICS of the font data into `metrics`, which has room for
// `capacity` bytes, with the display and family names of `row` (null: the
// font data's face text for both, cut to 31 characters) and the resolution
// of the font data. The style and unique names point into the family name,
// as many characters in as the second text has, at most to its NUL. The
// simulation records follow the family name at whatever even offset that
// gives: read them with memcpy. The bytes written (cjThis); 0, nothing
// written, when they do not fit.
DWORD FillDeviceFontIfimetrics(IFIMETRICS* metrics, DWORD capacity, const int16_t widths[256], const BYTE* data,
                               DWORD size, const ModelFontNameRow* row);
// The kerning pairs of the font data's pair table with the characters in
// the code page of its character set, a zero pair last, into `pairs` with
// room for `capacity` pairs (the zero one included). The bytes written;
// 0 when there is no pair table or no room.
DWORD FillDeviceFontKerning(FD_KERNINGPAIR* pairs, DWORD capacity, const BYTE* data, DWORD size);
// The number of pairs of the font data's pair table (0 without one).
DWORD DeviceFontKerningCount(const BYTE* data, DWORD size);
// The characters of the face text in UTF-16 (ANSI code page), at most 32.
DWORD DeviceFontNameLength(const BYTE* data, DWORD size);

// The default device font of the model (the name record whose font id is
// queried DDM 384) as DEVINFO::lfDefaultFont. 1 when found, else 0.
int FillDefaultDeviceFont(RenderPdev* pdev, DEVINFO* devinfo);

// The glyph set of device font `face` (1 to DeviceFontCount): the common
// one, or for a Shift-JIS font the set of the package's resource. Null
// without device fonts or when the set cannot be had. Called under the
// glyph-set lock.
FD_GLYPHSET* FindGlyphTree(RenderPdev* pdev, ULONG face);
// The Japanese glyph set made from the resource bytes `data` of `size`
// bytes ({size, accelerators, glyphs supported, run count, runs {first,
// count, 32 bits}, handles}): GlobalAlloc, the caller's; null for data
// that does not hold what it claims.
FD_GLYPHSET* BuildResourceGlyphSet(const BYTE* data, DWORD size);
// Frees the process-wide Japanese glyph set (process detach).
void FreeResourceGlyphSet();

}  // namespace render
