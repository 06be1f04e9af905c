// The graphics engine's device-driver interface as a printer driver sees it:
// the engine's handles and fixed-point types, the table a driver hands out of
// its drawing functions (DRVENABLEDATA/DRVFN with the function indexes and
// the exact type of each function), the surface description a driver fills
// in (GDIINFO, DEVINFO), the objects the engine passes to the drawing
// functions (SURFOBJ, CLIPOBJ, PATHOBJ, XFORMOBJ, BRUSHOBJ, XLATEOBJ,
// LINEATTRS, BLENDOBJ) with their callbacks, and the engine's own drawing
// functions a driver falls back on.
//
// The font objects (FONTOBJ, STROBJ, IFIMETRICS and the glyph records) are in
// compat/winddi_font.h; they are only declared here, where the drawing
// functions' types name them.
#pragma once

#include <type_traits>

#include "compat/win_types.h"
#include "compat/wingdi.h"

// ---------------------------------------------------------------------------
// Basic types.

#define KP_DECLARE_ENGINE_HANDLE(name) \
  struct name##__ {                    \
    int unused;                        \
  };                                   \
  using name = name##__*
KP_DECLARE_ENGINE_HANDLE(HSURF);   // an engine surface
KP_DECLARE_ENGINE_HANDLE(HDEV);    // the engine's device
KP_DECLARE_ENGINE_HANDLE(DHPDEV);  // a driver's device (its PDEV)
KP_DECLARE_ENGINE_HANDLE(DHSURF);  // a driver's own surface
#undef KP_DECLARE_ENGINE_HANDLE

using HGLYPH = ULONG;
using PHGLYPH = HGLYPH*;
using FLONG = ULONG;
using MIX = ULONG;
using ROP4 = ULONG;
using FLOATL = FLOAT;
using LDECI4 = LONG;  // a decimal with four places: 10000 is 1.0
using COLOR16 = USHORT;

// A 28.4 fixed-point number: the value times 16.
using FIX = LONG;
using PFIX = FIX*;

union FLOAT_LONG {
  FLOATL e;
  LONG l;
};
using PFLOAT_LONG = FLOAT_LONG*;
static_assert(sizeof(FLOAT_LONG) == 4);

struct POINTFIX {
  FIX x;
  FIX y;
};
using PPOINTFIX = POINTFIX*;

struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
using PRECTFX = RECTFX*;

struct POINTE {
  FLOATL x;
  FLOATL y;
};
using PPOINTE = POINTE*;

struct POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
};
using PPOINTQF = POINTQF*;

// A world-to-device transform: (x, y) maps to
// (x*eM11 + y*eM21 + eDx, x*eM12 + y*eM22 + eDy).
struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};
using PXFORML = XFORML*;
static_assert(sizeof(XFORML) == 24);

using PPOINTL = POINTL*;
using PSIZEL = SIZEL*;

// The font objects; compat/winddi_font.h defines them.
struct FONTOBJ;
struct STROBJ;
struct IFIMETRICS;
struct FD_GLYPHSET;
struct FD_KERNINGPAIR;
struct GLYPHDATA;
struct FD_DEVICEMETRICS;
using PIFIMETRICS = IFIMETRICS*;

// ---------------------------------------------------------------------------
// Engine objects.

// iType
constexpr USHORT STYPE_BITMAP = 0;  // bits the engine (or a builder) owns
constexpr USHORT STYPE_DEVICE = 1;  // the device's surface, drawn by the driver

// iBitmapFormat
constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG BMF_32BPP = 6;

// fjBitmap: the first scan line in memory is the top one.
constexpr USHORT BMF_TOPDOWN = 0x0001;

struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;   // bytes at pvBits
  PVOID pvBits;   // the lowest address of the bits
  PVOID pvScan0;  // the top scan line
  LONG lDelta;    // bytes from one scan line to the next below it (negative bottom-up)
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};
using PSURFOBJ = SURFOBJ*;
static_assert(sizeof(SURFOBJ) == 80);

// CLIPOBJ.iDComplexity
constexpr BYTE DC_TRIVIAL = 0;  // nothing is clipped
constexpr BYTE DC_RECT = 1;     // rclBounds is the clip
constexpr BYTE DC_COMPLEX = 3;  // the region is given by its path
// CLIPOBJ.iFComplexity
constexpr BYTE FC_RECT = 1;
constexpr BYTE FC_RECT4 = 2;
constexpr BYTE FC_COMPLEX = 3;
// CLIPOBJ.iMode
constexpr BYTE TC_RECTANGLES = 0;
constexpr BYTE TC_PATHOBJ = 2;

struct CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;  // device pixels, right and bottom exclusive
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};
using PCLIPOBJ = CLIPOBJ*;
static_assert(sizeof(CLIPOBJ) == 24);

// PATHOBJ.fl
constexpr FLONG PO_BEZIERS = 0x0001;
constexpr FLONG PO_ELLIPSE = 0x0002;  // the path is one ellipse inscribed in its bounds
// PATHDATA.flags
constexpr FLONG PD_BEGINSUBPATH = 0x0001;  // the first point starts a figure
constexpr FLONG PD_ENDSUBPATH = 0x0002;    // the last point ends it
constexpr FLONG PD_CLOSEFIGURE = 0x0008;   // with PD_ENDSUBPATH: a line back to the start
constexpr FLONG PD_BEZIERS = 0x0010;       // the points are Bezier control and end points

struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;  // lines and Bezier curves in the path
};
using PPATHOBJ = PATHOBJ*;

// One record of a path enumeration: `count` points at pptfx, which stay
// valid until the next PATHOBJ_bEnum or PATHOBJ_vEnumStart.
struct PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
};
using PPATHDATA = PATHDATA*;

// XFORMOBJ_iGetXform
constexpr ULONG GX_IDENTITY = 0;
constexpr ULONG GX_OFFSET = 1;
constexpr ULONG GX_SCALE = 2;
constexpr ULONG GX_GENERAL = 3;
// XFORMOBJ_bApplyXform
constexpr ULONG XF_LTOL = 0;   // POINTL in, POINTL out
constexpr ULONG XF_LTOFX = 2;  // POINTL in, POINTFIX (28.4) out

struct XFORMOBJ {
  ULONG ulReserved;
};
using PXFORMOBJ = XFORMOBJ*;

struct BRUSHOBJ {
  ULONG iSolidColor;  // 0xFFFFFFFF for a pattern brush
  PVOID pvRbrush;     // the driver's realization, or null before it
  FLONG flColorType;
};
using PBRUSHOBJ = BRUSHOBJ*;

// XLATEOBJ.flXlate
constexpr FLONG XO_TRIVIAL = 0x0001;  // colours stay as they are
constexpr FLONG XO_TABLE = 0x0002;    // pulXlate maps source indexes
// Palette kinds (XLATEOBJ.iSrcType/iDstType, EngCreatePalette's mode).
constexpr ULONG PAL_INDEXED = 0x0001;
constexpr ULONG PAL_BITFIELDS = 0x0002;
constexpr ULONG PAL_RGB = 0x0004;  // red in the low byte
constexpr ULONG PAL_BGR = 0x0008;  // blue in the low byte

struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
};
using PXLATEOBJ = XLATEOBJ*;

// LINEATTRS.fl
constexpr FLONG LA_GEOMETRIC = 0x0001;  // width in world units, with joins and caps
constexpr FLONG LA_ALTERNATE = 0x0002;  // every other pixel on (cosmetic)
constexpr FLONG LA_STARTGAP = 0x0004;   // the style starts with a gap
// LINEATTRS.iJoin
constexpr ULONG JOIN_ROUND = 0;
constexpr ULONG JOIN_BEVEL = 1;
constexpr ULONG JOIN_MITER = 2;
// LINEATTRS.iEndCap
constexpr ULONG ENDCAP_ROUND = 0;
constexpr ULONG ENDCAP_SQUARE = 1;
constexpr ULONG ENDCAP_BUTT = 2;

// A geometric line has a float width (elWidth.e) and float style entries; a
// cosmetic line has an integer width in pixels (elWidth.l) and integer
// style entries.
struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  ULONG cstyle;
  FLOAT_LONG* pstyle;
  FLOAT_LONG elStyleState;
};
using PLINEATTRS = LINEATTRS*;

// Fill modes (DrvFillPath's options).
constexpr FLONG FP_ALTERNATEMODE = 1;
constexpr FLONG FP_WINDINGMODE = 2;

// BLENDFUNCTION.BlendOp and AlphaFormat.
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;

struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};
static_assert(sizeof(BLENDFUNCTION) == 4);

struct BLENDOBJ {
  BLENDFUNCTION BlendFunction;
};
using PBLENDOBJ = BLENDOBJ*;

struct COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
};
using PCOLORADJUSTMENT = COLORADJUSTMENT*;
static_assert(sizeof(COLORADJUSTMENT) == 24);

// The stretching mode of a halftoned stretch: HALFTONE (compat/wingdi.h).

// A vertex of a gradient fill (passed through to the engine).
struct TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
};
using PTRIVERTEX = TRIVERTEX*;
static_assert(sizeof(TRIVERTEX) == 16);

// ---------------------------------------------------------------------------
// The surface description a driver fills in.

constexpr ULONG DT_RASPRINTER = 2;  // GDIINFO.ulTechnology

// A chromaticity: x and y coordinates and luminance Y.
struct CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
};

struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
};
static_assert(sizeof(COLORINFO) == 120);

struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;  // millimetres
  ULONG ulVertSize;
  ULONG ulHorzRes;   // pixels
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;  // pixels from the paper's corner to the printable area
  SIZEL szlPhysSize;     // the paper in pixels
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};
using PGDIINFO = GDIINFO*;
static_assert(sizeof(GDIINFO) >= 320, "a driver fills 320 bytes of it");

// DEVINFO.flGraphicsCaps
constexpr FLONG GCAPS_BEZIERS = 0x00000001;
constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
constexpr FLONG GCAPS_HALFTONE = 0x00000010;
constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
constexpr FLONG GCAPS_DONTJOURNAL = 0x00002000;

struct DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};
using PDEVINFO = DEVINFO*;
static_assert(sizeof(DEVINFO) >= 312, "a driver fills 312 bytes of it");

// ---------------------------------------------------------------------------
// Constants of the drawing functions.

constexpr ULONG DCR_SOLID = 0;       // DrvDitherColor: use the colour as it is
constexpr FLONG ED_ABORTDOC = 0x1;   // DrvEndDoc: the document was cancelled
constexpr ULONG QFT_KERNPAIRS = 2;   // DrvQueryFontTree: FD_KERNINGPAIR array
constexpr ULONG QFT_GLYPHSET = 3;    // DrvQueryFontTree: FD_GLYPHSET
constexpr ULONG QAW_GETWIDTHS = 0;   // DrvQueryAdvanceWidths
constexpr ULONG QAW_GETEASYWIDTHS = 1;
constexpr ULONG QFD_GLYPHANDBITMAP = 1;  // DrvQueryFontData
constexpr ULONG QFD_MAXEXTENTS = 3;
constexpr LONG FD_ERROR = -1;        // DrvQueryFontData's failure
constexpr ULONG FO_GLYPHBITS = 1;    // DrvGetGlyphMode: glyphs as bitmaps

// DrvEscape codes.
constexpr ULONG QUERYESCSUPPORT = 8;
constexpr ULONG SETCOPYCOUNT = 17;
constexpr ULONG PASSTHROUGH = 19;
constexpr ULONG GETTECHNOLOGY = 20;

// Drawing calls a driver takes over (the flags its DriverDMS answers); the
// engine draws the others itself.
constexpr FLONG HOOK_BITBLT = 0x00000001;
constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
constexpr FLONG HOOK_PLGBLT = 0x00000004;
constexpr FLONG HOOK_TEXTOUT = 0x00000008;
constexpr FLONG HOOK_STROKEPATH = 0x00000020;
constexpr FLONG HOOK_FILLPATH = 0x00000040;
constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
constexpr FLONG HOOK_LINETO = 0x00000100;
constexpr FLONG HOOK_COPYBITS = 0x00000400;
constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
constexpr FLONG HOOK_ALPHABLEND = 0x00010000;
constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;

// ---------------------------------------------------------------------------
// The drawing functions a driver hands out, by function index.

constexpr ULONG INDEX_DrvRealizeBrush = 12;
constexpr ULONG INDEX_DrvDitherColor = 13;
constexpr ULONG INDEX_DrvStrokePath = 14;
constexpr ULONG INDEX_DrvFillPath = 15;
constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
constexpr ULONG INDEX_DrvBitBlt = 18;
constexpr ULONG INDEX_DrvCopyBits = 19;
constexpr ULONG INDEX_DrvStretchBlt = 20;
constexpr ULONG INDEX_DrvTextOut = 23;
constexpr ULONG INDEX_DrvEscape = 24;
constexpr ULONG INDEX_DrvQueryFont = 26;
constexpr ULONG INDEX_DrvQueryFontTree = 27;
constexpr ULONG INDEX_DrvQueryFontData = 28;
constexpr ULONG INDEX_DrvLineTo = 31;
constexpr ULONG INDEX_DrvSendPage = 32;
constexpr ULONG INDEX_DrvStartPage = 33;
constexpr ULONG INDEX_DrvEndDoc = 34;
constexpr ULONG INDEX_DrvStartDoc = 35;
constexpr ULONG INDEX_DrvGetGlyphMode = 37;
constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
constexpr ULONG INDEX_DrvGradientFill = 68;
constexpr ULONG INDEX_DrvStretchBltROP = 69;
constexpr ULONG INDEX_DrvPlgBlt = 70;
constexpr ULONG INDEX_DrvAlphaBlend = 71;
constexpr ULONG INDEX_DrvTransparentBlt = 74;

// The exact type of each drawing function.
using PFN_DrvAlphaBlend = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                               BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclDest, POINTL* pptlSrc);
using PFN_DrvDitherColor = ULONG (*)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                 POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV dhpdev, FONTOBJ* pfo);
using PFN_DrvGradientFill = BOOL (*)(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                                     ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                                     POINTL* pptlDitherOrg, ULONG ulMode);
using PFN_DrvLineTo = BOOL (*)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                               RECTL* prclBounds, MIX mix);
using PFN_DrvPlgBlt = BOOL (*)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx,
                               RECTL* prcl, POINTL* pptl, ULONG iMode);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg,
                                           PVOID pvWidths, ULONG cGlyphs);
using PFN_DrvQueryFont = PIFIMETRICS (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd,
                                      PVOID pv, ULONG cjSize);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                       ULONG_PTR* pid);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                     SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                      RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                                      BRUSHOBJ* pbo, DWORD rop4);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                MIX mix);
using PFN_DrvTransparentBlt = BOOL (*)(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                       RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* pso, FLONG fl);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// A function of a driver's table, stored untyped; compat::MakeDrvFn and
// compat::DrvFnAs below convert to and from the exact type of its index.
using PFN = LONG_PTR (*)();

struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};
using PDRVFN = DRVFN*;
static_assert(sizeof(DRVFN) == 16 && offsetof(DRVFN, pfn) == 8);

// What a driver hands out of its functions: `c` entries at pdrvfn.
struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
};
using PDRVENABLEDATA = DRVENABLEDATA*;

namespace compat {

// The exact function type of each function index.
template <ULONG iFunc>
struct DrvFnType;
#define KP_DRVFN_TYPE(name)             \
  template <>                           \
  struct DrvFnType<INDEX_##name> {      \
    using type = PFN_##name;            \
  }
KP_DRVFN_TYPE(DrvAlphaBlend);
KP_DRVFN_TYPE(DrvBitBlt);
KP_DRVFN_TYPE(DrvCopyBits);
KP_DRVFN_TYPE(DrvDitherColor);
KP_DRVFN_TYPE(DrvFillPath);
KP_DRVFN_TYPE(DrvGetGlyphMode);
KP_DRVFN_TYPE(DrvGradientFill);
KP_DRVFN_TYPE(DrvLineTo);
KP_DRVFN_TYPE(DrvPlgBlt);
KP_DRVFN_TYPE(DrvQueryAdvanceWidths);
KP_DRVFN_TYPE(DrvQueryFont);
KP_DRVFN_TYPE(DrvQueryFontData);
KP_DRVFN_TYPE(DrvQueryFontTree);
KP_DRVFN_TYPE(DrvRealizeBrush);
KP_DRVFN_TYPE(DrvStretchBlt);
KP_DRVFN_TYPE(DrvStretchBltROP);
KP_DRVFN_TYPE(DrvStrokeAndFillPath);
KP_DRVFN_TYPE(DrvStrokePath);
KP_DRVFN_TYPE(DrvTextOut);
KP_DRVFN_TYPE(DrvTransparentBlt);
KP_DRVFN_TYPE(DrvStartDoc);
KP_DRVFN_TYPE(DrvEndDoc);
KP_DRVFN_TYPE(DrvStartPage);
KP_DRVFN_TYPE(DrvSendPage);
KP_DRVFN_TYPE(DrvEscape);
#undef KP_DRVFN_TYPE

// A table entry for function index `iFunc`; a function of another type does
// not compile.
template <ULONG iFunc>
constexpr DRVFN MakeDrvFn(typename DrvFnType<iFunc>::type fn) {
  // Through the type without arguments and result, which converts to and
  // from every function type without a warning.
  return DRVFN{iFunc, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn))};
}

// The function of a table entry as the exact type of index `iFunc`; null when
// the entry is of another index or has no function.
template <ULONG iFunc>
typename DrvFnType<iFunc>::type DrvFnAs(const DRVFN& entry) {
  if (entry.iFunc != iFunc || entry.pfn == nullptr) return nullptr;
  return reinterpret_cast<typename DrvFnType<iFunc>::type>(reinterpret_cast<void (*)()>(entry.pfn));
}

}  // namespace compat

// ---------------------------------------------------------------------------
// The engine's callbacks and its own drawing functions.

extern "C" {

// A clip's region as a path the caller owns and frees with EngDeletePath;
// null for a clip that is not DC_COMPLEX.
KP_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
KP_API void EngDeletePath(PATHOBJ* ppo);

// Path enumeration: PATHOBJ_vEnumStart rewinds; each PATHOBJ_bEnum gives the
// next record and TRUE while more follow, FALSE with the last one.
KP_API void PATHOBJ_vEnumStart(PATHOBJ* ppo);
KP_API BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// The bounds of all the path's points, in 28.4.
KP_API void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);

// The transform's kind (GX_*), with its matrix in `pxform` when that is not
// null; 0xFFFFFFFF for a null object.
KP_API ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
// Transforms `cPoints` points: XF_LTOL POINTL to POINTL, XF_LTOFX POINTL to
// 28.4 POINTFIX, rounded to the nearest (halves away from zero); `pvIn` and
// `pvOut` may be the same array.
KP_API BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

// The brush's realization, made with the driver's DrvRealizeBrush when there
// is none yet; null when the driver could not realize it.
KP_API PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
// `cj` bytes for the realization, owned by the brush object.
KP_API PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);

// The colour `iColor` translates to: identity for XO_TRIVIAL (or no object),
// the table entry for XO_TABLE (0xFFFFFFFF past its end), red and blue
// swapped between PAL_RGB and PAL_BGR.
KP_API ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);

// The engine's drawing functions (the arguments of the driver functions of
// the same names).
KP_API BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                      ROP4 rop4);
KP_API BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                             XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                             RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
KP_API BOOL EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                              RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);
KP_API BOOL EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          RECTL* prclSrc, BLENDOBJ* pBlendObj);
KP_API BOOL EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl,
                      ULONG iMode);
KP_API BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                      RECTL* prclBounds, MIX mix);
KP_API BOOL EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                            PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg,
                            ULONG ulMode);
// Fills the rectangle of a bitmap surface with colour `iColor` (a pixel
// value of the surface's format; only its low bits count for fewer than 32
// bits per pixel).
KP_API BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// A palette: PAL_INDEXED with `cColors` entries at pulColors, PAL_BITFIELDS
// with the three masks, PAL_RGB or PAL_BGR. Null for another mode.
KP_API HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                 FLONG flBlue);
KP_API BOOL EngDeletePalette(HPALETTE hpal);

// number * numerator / denominator rounded to the nearest (halves away from
// zero); -1 when the denominator is 0 or the result does not fit.
KP_API int MulDiv(int nNumber, int nNumerator, int nDenominator);
// The common part of two rectangles; FALSE and an empty (all-zero) result
// when they do not overlap.
KP_API BOOL IntersectRect(RECT* lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);

}  // extern "C"
