// The graphics engine's font objects as a printer driver sees them: the
// realized font of a text call (FONTOBJ) with its metrics (IFIMETRICS and the
// simulation records), the string to draw (STROBJ) with its glyph positions
// and glyph images, the records a driver answers font queries with (glyph
// sets, kerning pairs, glyph data, device metrics), and the engine's font
// callbacks.
//
// Offsets named dp... count in bytes from the start of the structure that
// holds them. Glyph handles of a TrueType font are its glyph indices; those
// of a device font are the driver's own (the handles of its glyph set).
//
// The engine builds these objects with compat/engine_fonts.h.
#pragma once

#include "compat/winddi.h"

using FWORD = SHORT;    // a length in the font's design units
using PTRDIFF = LONG;   // a byte offset inside a font record

// ---------------------------------------------------------------------------
// Font metrics.

// IFIMETRICS.flInfo
constexpr FLONG FM_INFO_TECH_TRUETYPE = 0x00000001;
constexpr FLONG FM_INFO_ARB_XFORMS = 0x00000010;       // any transform may be applied
constexpr FLONG FM_INFO_1BPP = 0x00000020;             // glyph images of one bit per pixel
constexpr FLONG FM_INFO_CONSTANT_WIDTH = 0x00001000;   // every glyph has the same advance
constexpr FLONG FM_INFO_NOT_CONTIGUOUS = 0x00002000;   // the supported characters have gaps
constexpr FLONG FM_INFO_RETURNS_OUTLINES = 0x00008000;
constexpr FLONG FM_INFO_RETURNS_BITMAPS = 0x00020000;
constexpr FLONG FM_INFO_RIGHT_HANDED = 0x00080000;     // the design space is right-handed
constexpr FLONG FM_INFO_OPTICALLY_FIXED_PITCH = 0x00400000;
constexpr FLONG FM_INFO_DBCS_FIXED_PITCH = 0x10000000; // double-byte glyphs twice the single width

// IFIMETRICS.fsSelection and FONTDIFF.fsSelection
constexpr USHORT FM_SEL_ITALIC = 0x0001;
constexpr USHORT FM_SEL_UNDERSCORE = 0x0002;
constexpr USHORT FM_SEL_NEGATIVE = 0x0004;
constexpr USHORT FM_SEL_OUTLINED = 0x0008;
constexpr USHORT FM_SEL_STRIKEOUT = 0x0010;
constexpr USHORT FM_SEL_BOLD = 0x0020;
constexpr USHORT FM_SEL_REGULAR = 0x0040;

// The pitch bits (low nibble) of IFIMETRICS.jWinPitchAndFamily.
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;

// The typeface classification of a font, ten bytes.
struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};
static_assert(sizeof(PANOSE) == 10);

// The metrics of a font, in design units (fwdUnitsPerEm to the em) with the
// ascender up: ascenders, rclFontBox.top and positions above the baseline are
// positive, descenders (the Mac and typographic ones) and rclFontBox.bottom
// negative. The strings (UTF-16, NUL-terminated) and the simulation records
// follow the structure inside cjThis bytes, at the dp... offsets.
struct IFIMETRICS {
  ULONG cjThis;       // bytes of the record with its strings and simulations
  ULONG cjIfiExtra;   // bytes of an extension after the structure, 0 for none
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;  // the FONTSIM, 0 when the font offers no simulation
  LONG lEmbedId;
  LONG lItalicAngle;  // tenths of a degree, counter-clockwise from the vertical
  LONG lCharBias;
  PTRDIFF dpCharSets; // 0: the font has only jWinCharSet
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;  // pitch (FIXED_PITCH, VARIABLE_PITCH) | family (high nibble)
  USHORT usWinWeight;       // 400 normal, 700 bold
  FLONG flInfo;             // FM_INFO_*
  USHORT fsSelection;       // FM_SEL_*
  USHORT fsType;            // embedding rights
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;    // positive: the extent below the baseline
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;  // first and last codes of the ANSI code page the font holds
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;  // first and last Unicode characters the font holds
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;  // the direction of the baseline, (1, 0) for upright text
  POINTL ptlAspect;    // the resolution the font was designed for, (1, 1) for scalable fonts
  POINTL ptlCaret;     // the direction of the ascender, (0, 1) for an upright font
  RECTL rclFontBox;    // the union of all glyph boxes
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  // The strings that device-font records keep right after the structure
  // begin at byte 192: the structure ends on a pointer boundary there.
  BYTE ajReserved[2];
  ULONG_PTR ulReserved;
};
static_assert(sizeof(IFIMETRICS) == 192);

// One simulated variant of a font: the metrics that change.
struct FONTDIFF {
  BYTE jReserved1;
  BYTE jReserved2;
  BYTE jReserved3;
  BYTE bWeight;  // the panose weight
  USHORT usWinWeight;
  USHORT fsSelection;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  POINTL ptlCaret;
};
static_assert(sizeof(FONTDIFF) == 20);

// The simulations a font offers: offsets, from the FONTSIM, of a FONTDIFF
// each; 0 for a simulation the font does not offer.
struct FONTSIM {
  PTRDIFF dpBold;
  PTRDIFF dpItalic;
  PTRDIFF dpBoldItalic;
};
static_assert(sizeof(FONTSIM) == 12);

// One kerning pair: the advance between the two characters changes by
// fwdKern design units. A table of them ends with an all-zero pair.
struct FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
};
static_assert(sizeof(FD_KERNINGPAIR) == 6);

// ---------------------------------------------------------------------------
// Glyph sets: which Unicode characters a font holds and the glyph handle of
// each.

// cGlyphs characters from wcLow on; phg[i] is the handle of wcLow + i.
struct WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;
};
static_assert(sizeof(WCRUN) == 16);

// cRuns runs in increasing order of wcLow (the array continues past its
// declared one element), in cjThis bytes together with the handles.
struct FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
};
using PFD_GLYPHSET = FD_GLYPHSET*;
static_assert(offsetof(FD_GLYPHSET, awcrun) == 16);

// ---------------------------------------------------------------------------
// Glyph images and glyph metrics, in device space (y down).

// A glyph as a bitmap of one bit per pixel, the most significant bit of each
// byte leftmost: sizlBitmap.cy rows of (sizlBitmap.cx + 7) / 8 bytes, the top
// row first. ptlOrigin is the bitmap's top-left pixel relative to the glyph's
// origin on the baseline (y negative above the baseline).
struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
};
static_assert(offsetof(GLYPHBITS, aj) == 16);

// A glyph's image: the bitmap (FO_GLYPHBITS) or the outline.
union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};

// A glyph of a string: its handle, its image when the engine supplies one
// (null otherwise) and its origin in device pixels.
struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
};
using PGLYPHPOS = GLYPHPOS*;
static_assert(sizeof(GLYPHPOS) == 24);

// A glyph's metrics in 28.4 device units along the baseline (fxD, fxA, fxAB)
// and along the ascender (fxInkTop above the baseline, fxInkBottom below it,
// negative there), its ink box in device pixels relative to its origin, and
// its advance as a vector (the 28.4 value in each high part, more fraction
// bits in the low parts).
struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;     // the advance
  FIX fxA;     // the space before the ink
  FIX fxAB;    // the advance less the space after the ink
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
};
using PGLYPHDATA = GLYPHDATA*;

// The device-space extents of a realized font (DrvQueryFontData,
// QFD_MAXEXTENTS): 124 bytes.
struct FD_DEVICEMETRICS {
  FLONG flRealizedType;
  POINTE pteBase;   // unit vector along the baseline
  POINTE pteSide;   // unit vector along the ascender
  LONG lD;          // the advance of every glyph of a fixed-pitch font, else 0
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeOut;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;      // widest glyph image, pixels
  ULONG cyMax;
  ULONG cjGlyphMax; // bytes of the largest glyph image
  struct {
    FLOATL eXX, eXY, eYX, eYY;
  } fdxQuantized;   // the transform the glyphs were realized with
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
};
static_assert(sizeof(FD_DEVICEMETRICS) == 124);

// ---------------------------------------------------------------------------
// The realized font and the string.

// FONTOBJ.flFontType
constexpr FLONG FO_TYPE_RASTER = 0x0001;
constexpr FLONG FO_TYPE_DEVICE = 0x0002;    // a font of the device (iFace is the driver's)
constexpr FLONG FO_TYPE_TRUETYPE = 0x0004;  // a TrueType font the engine rasterizes
constexpr FLONG FO_SIM_BOLD = 0x2000;       // the engine makes the glyphs bolder
constexpr FLONG FO_SIM_ITALIC = 0x4000;     // the engine slants the glyphs

// A font realized for a device at a size and transform
// (FONTOBJ_pxoGetXform: design units to device pixels).
struct FONTOBJ {
  ULONG iUniq;        // this realization; never 0
  ULONG iFace;        // device fonts: the driver's face index from 1; else 0
  ULONG cxMax;        // the widest glyph image, pixels
  FLONG flFontType;   // FO_TYPE_*, FO_SIM_*
  ULONG_PTR iTTUniq;  // the font file: the same for every realization of it
  ULONG_PTR iFile;
  SIZEL sizLogResPpi; // the device's resolution, pixels per inch
  ULONG ulStyleSize;  // the size in points
  PVOID pvConsumer;   // the driver's, left alone by the engine
  PVOID pvProducer;
};
using PFONTOBJ = FONTOBJ*;

// STROBJ.flAccel
constexpr FLONG SO_HORIZONTAL = 0x0002;          // the baseline runs left to right, y constant
constexpr FLONG SO_REVERSED = 0x0008;            // with SO_HORIZONTAL: right to left
constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x0100;  // the text was given as glyph indices

// The glyphs of one text call. pgp holds every glyph's position when the
// engine gives them at once; null means the driver enumerates them with
// STROBJ_vEnumStart and STROBJ_bEnum.
struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;      // SO_*
  ULONG ulCharInc;    // the fixed advance in pixels between glyphs, 0 for none
  RECTL rclBkGround;  // the background box of the string, device pixels
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;     // the cGlyphs characters (glyph indices under SO_GLYPHINDEX_TEXTOUT)
};
using PSTROBJ = STROBJ*;

// ---------------------------------------------------------------------------
// The engine's font callbacks.

extern "C" {

// The font's transform from design units to device pixels; null for an
// object the engine did not make.
KP_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// The font's metrics, valid while the font object lives; null for an
// object the engine did not make.
KP_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
// The bytes of a TrueType font's file with their count in *pcjFile (a null
// pcjFile is allowed); null and a count of 0 for other fonts.
KP_API PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
// The glyph data of `cGlyph` glyphs in `iMode` FO_GLYPHBITS: *ppvGlyph
// receives the GLYPHDATA of the first (its gdf.pgb the bitmap at the font's
// transform and simulations; a glyph without ink is one blank pixel at its
// origin); the data stays valid while the font object lives. The result is the number of glyphs given, 1; 0 for another mode, a
// device font, an unknown glyph handle, a count of 0 or a null argument.
KP_API ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);

// Restarts the enumeration of a string's glyphs.
KP_API void STROBJ_vEnumStart(STROBJ* pstro);
// The next batch of glyphs: *pc of them at *ppgpos (valid until the next
// call). TRUE while more batches follow, FALSE with the last batch and
// after it (then with *pc 0). FALSE with *pc 0 and ERROR_INVALID_PARAMETER
// for an object the engine did not make or a null argument.
KP_API BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);

// The glyph set of the single-byte codes nFirstChar .. nFirstChar + cChars
// - 1 of code page nCodePage (0: the system's ANSI code page): each code
// that stands for a character on its own is that character's glyph handle;
// codes that do not (lead bytes of a double-byte page) are left out, and of
// codes that give the same character the first counts. One block from
// GlobalAlloc that the caller frees with GlobalFree; null for an unknown
// code page, a range outside 0..255 or a count of 0.
KP_API FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);

// Converts BytesInUnicodeString bytes of UTF-16 to the system's ANSI code
// page into at most MaxBytesInMultiByteString bytes (whole characters only;
// no NUL is added unless the text holds one); *BytesInMultiByteString (when
// not null) receives the bytes written. A character the code page lacks
// becomes "?".
KP_API void EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                   ULONG* BytesInMultiByteString, PWSTR UnicodeString,
                                   ULONG BytesInUnicodeString);

// The bytes of resource `iName` of type `iType` in the resource module `h`
// (a module handle of LoadLibraryW/LoadLibraryExW), valid while the module
// is loaded, with their count in *pulSize; null and a size of 0 when the
// module or the resource is not there.
KP_API PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);

}  // extern "C"
