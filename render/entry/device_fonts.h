// The printer's resident fonts as GDI sees them: which font records of the
// device data are offered as device fonts, the loading of a font record's
// data with its PCL XL font name and symbol set, the metrics GDI asks for
// (DrvQueryFontData) and the glyph set the device fonts share.
//
// The common glyph set is process-wide: made on first use and freed by
// ReleaseCommonGlyphSet (DisableDriver, process detach), both under the
// module's glyph-set lock, which is re-entrant (FindGlyphTree holds it when
// it asks for the set).
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "compat/gdi.h"
#include "compat/winddi.h"
#include "compat/winddi_font.h"

namespace render {

struct RenderPdev;

// The collector of CollectTrueTypeFaceName: without a buffer it only
// counts; with one it copies each name and its NUL to buffer + count while
// it fits in `capacity` units (names that do not fit are counted, not
// copied, so a count above the capacity tells the list changed).
struct TrueTypeFaceCollector {
  WCHAR* buffer;
  DWORD capacity;
  DWORD count;  // units used, each name with its NUL
};
// EnumFontFamiliesW callback: families whose type lacks TRUETYPE_FONTTYPE
// are skipped; others add their face name (above). `collector` is a
// TrueTypeFaceCollector*. Always 1 (go on).
int CollectTrueTypeFaceName(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType,
                             LPARAM collector);

// The installed TrueType face names: NUL-ended names, an empty one last, in
// a zeroed GlobalAlloc block the caller frees. Null when an enumeration or
// the allocation fails (then no font is offered to GDI).
WCHAR* CollectInstalledTrueTypeFaces();

// Divides the font records (kind 11) of the PDEV's device data: the fonts
// offered to GDI (`offered`) and all fonts (`all`), each a list of 1-based
// record positions ended by 0, with room for `capacity` positions and the
// 0. A record whose face data's second text repeats the previous record's
// goes to `all` only, as does every record when there is no installed
// TrueType list, and a record whose second name is an installed TrueType
// face. 1 when the end of the records was reached; 0 on a failed load or
// release, a record without data or more records than `capacity`.
int EnumerateInstalledFonts(RenderPdev* pdev, int32_t* offered, DWORD* offeredCount, int32_t* all,
                            DWORD* allCount, DWORD capacity);

// The symbol set a font record without one gets.
inline constexpr WORD kDefaultDeviceFontSymbolSet = 590;
// Loads font record `position` (1-based) in full and gives a copy of its
// font data (*data, GlobalAlloc, the caller's; null with *size 0 when the
// record has none). With two item rows or more: a text item 1 becomes the
// PCL XL font name (ANSI, its first 16 bytes into `fontName`, padded with
// blanks to 16, no NUL); a 16-bit item 2 the symbol set, 590 when it is 0
// or of another type. With fewer rows the caller's values stay. 1, or 0 when the
// record cannot be loaded or freed (nothing is then left allocated).
int LoadDeviceFontResource(RenderPdev* pdev, BYTE** data, DWORD* size, WORD position, char fontName[16],
                           WORD* symbolSet);

// The process-wide glyph set of the device fonts (code page 0, codes 0 to
// 255), made under the glyph-set lock when it does not exist yet. Null when
// it cannot be made.
FD_GLYPHSET* GetCommonGlyphSet();
// Frees the common glyph set under the glyph-set lock and clears it.
void FreeCommonGlyphSet();

// The size of FD_DEVICEMETRICS, the answer of QFD_MAXEXTENTS.
inline constexpr LONG kDeviceMetricsBytes = 124;
// The body of DrvQueryFontData for the device fonts: QFD_GLYPHANDBITMAP
// fills the GLYPHDATA (28.4 device units, through the font's transform; no
// bitmap: 0), QFD_MAXEXTENTS the FD_DEVICEMETRICS in `buffer` (124; with a
// null buffer only the size). 0 with ERROR_INVALID_PARAMETER for a null
// font object; FD_ERROR with ERROR_INVALID_PARAMETER for a missing or
// damaged PDEV or a face index outside 1..DeviceFontCount; FD_ERROR for
// another mode, a PDEV without device fonts or a font without transform.
LONG QueryDeviceFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* glyphData,
                         PVOID buffer, ULONG bufferSize);

}  // namespace render
