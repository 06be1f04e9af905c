// The PCL XL graphics state last written for the page, which lets operators
// be skipped while already in force, the operators that write it, the page
// transforms, and the clip-object cache of the page.
//
// Every emitter writes its attributes and its operator through the stream
// encoder and answers 0, or -1 when a write failed (a null PDEV among
// them). A cached emitter writes nothing when the cache says its state is
// in force; a write that fails leaves the cache as it was, so the next call
// writes again. "Unknown" cache values (after ResetGraphicsState) make the
// next emitter write.
//
//   SetColorSpace(pdev, kColorSpaceRgb);
//   SetBrushRgb(pdev, 255, 0, 0);   // SetBrushSource RGBColor (255, 0, 0)
//   SetBrushRgb(pdev, 255, 0, 0);   // nothing: that brush is in force
#pragma once

#include <cstdint>
#include <type_traits>

#include "compat/win_types.h"
#include "compat/winddi.h"

namespace render {

struct RenderPdev;

// Colour spaces (ColorSpace).
inline constexpr BYTE kColorSpaceGray = 1;
inline constexpr BYTE kColorSpaceRgb = 2;
// Colour depths (ColorDepth, PaletteDepth) and mappings (ColorMapping).
inline constexpr BYTE kColorDepth1Bit = 0;
inline constexpr BYTE kColorDepth4Bit = 1;
inline constexpr BYTE kColorDepth8Bit = 2;
inline constexpr BYTE kColorMappingDirect = 0;
inline constexpr BYTE kColorMappingIndexed = 1;
// Fill and clip modes (FillMode, ClipMode).
inline constexpr BYTE kFillNonZeroWinding = 0;
inline constexpr BYTE kFillEvenOdd = 1;

// Operators.
inline constexpr BYTE kOpSetClipReplace = 0x62;
inline constexpr BYTE kOpSetBrushSource = 0x63;
inline constexpr BYTE kOpSetClipRectangle = 0x68;
inline constexpr BYTE kOpSetClipToPage = 0x69;
inline constexpr BYTE kOpSetColorSpace = 0x6A;
inline constexpr BYTE kOpSetCursor = 0x6B;
inline constexpr BYTE kOpSetFillMode = 0x6E;
inline constexpr BYTE kOpSetLineDash = 0x70;
inline constexpr BYTE kOpSetLineCap = 0x71;
inline constexpr BYTE kOpSetLineJoin = 0x72;
inline constexpr BYTE kOpSetMiterLimit = 0x73;
inline constexpr BYTE kOpSetPageDefaultCTM = 0x74;
inline constexpr BYTE kOpSetPageOrigin = 0x75;
inline constexpr BYTE kOpSetPageRotation = 0x76;
inline constexpr BYTE kOpSetPageScale = 0x77;
inline constexpr BYTE kOpSetPaintTxMode = 0x78;
inline constexpr BYTE kOpSetPenSource = 0x79;
inline constexpr BYTE kOpSetPenWidth = 0x7A;
inline constexpr BYTE kOpSetROP = 0x7B;
inline constexpr BYTE kOpSetSourceTxMode = 0x7C;
inline constexpr BYTE kOpSetClipMode = 0x7F;
inline constexpr BYTE kOpCloseSubPath = 0x84;
inline constexpr BYTE kOpNewPath = 0x85;
inline constexpr BYTE kOpPaintPath = 0x86;
inline constexpr BYTE kOpBezierPath = 0x93;
inline constexpr BYTE kOpBezierRelPath = 0x95;
inline constexpr BYTE kOpEllipse = 0x98;
inline constexpr BYTE kOpLinePath = 0x9B;
inline constexpr BYTE kOpLineRelPath = 0x9D;
inline constexpr BYTE kOpRectangle = 0xA0;
inline constexpr BYTE kOpBeginImage = 0xB0;
inline constexpr BYTE kOpReadImage = 0xB1;
inline constexpr BYTE kOpEndImage = 0xB2;
inline constexpr BYTE kOpBeginRastPattern = 0xB3;
inline constexpr BYTE kOpReadRastPattern = 0xB4;
inline constexpr BYTE kOpEndRastPattern = 0xB5;

// Attribute ids.
inline constexpr WORD kAttrPaletteDepth = 0x02;
inline constexpr WORD kAttrColorSpace = 0x03;
inline constexpr WORD kAttrNullBrush = 0x04;
inline constexpr WORD kAttrNullPen = 0x05;
inline constexpr WORD kAttrPaletteData = 0x06;
inline constexpr WORD kAttrPatternSelectId = 0x08;
inline constexpr WORD kAttrGrayLevel = 0x09;
inline constexpr WORD kAttrRgbColor = 0x0B;
inline constexpr WORD kAttrPatternOrigin = 0x0C;
inline constexpr WORD kAttrPageAngle = 0x29;
inline constexpr WORD kAttrPageOrigin = 0x2A;
inline constexpr WORD kAttrPageScale = 0x2B;
inline constexpr WORD kAttrRop3 = 0x2C;
inline constexpr WORD kAttrTxMode = 0x2D;
inline constexpr WORD kAttrBoundingBox = 0x42;
inline constexpr WORD kAttrDashOffset = 0x43;
inline constexpr WORD kAttrEndPoint = 0x45;
inline constexpr WORD kAttrFillMode = 0x46;
inline constexpr WORD kAttrLineCapStyle = 0x47;
inline constexpr WORD kAttrLineJoinStyle = 0x48;
inline constexpr WORD kAttrMiterLength = 0x49;
inline constexpr WORD kAttrLineDashStyle = 0x4A;
inline constexpr WORD kAttrPenWidth = 0x4B;
inline constexpr WORD kAttrPoint = 0x4C;
inline constexpr WORD kAttrNumberOfPoints = 0x4D;
inline constexpr WORD kAttrSolidLine = 0x4E;
inline constexpr WORD kAttrPointType = 0x50;
inline constexpr WORD kAttrClipRegion = 0x53;
inline constexpr WORD kAttrClipMode = 0x54;
inline constexpr WORD kAttrColorDepth = 0x62;
inline constexpr WORD kAttrBlockHeight = 0x63;
inline constexpr WORD kAttrColorMapping = 0x64;
inline constexpr WORD kAttrCompressMode = 0x65;
inline constexpr WORD kAttrDestinationSize = 0x67;
inline constexpr WORD kAttrPatternPersistence = 0x68;
inline constexpr WORD kAttrPatternDefineId = 0x69;
inline constexpr WORD kAttrSourceHeight = 0x6B;
inline constexpr WORD kAttrSourceWidth = 0x6C;
inline constexpr WORD kAttrStartLine = 0x6D;
inline constexpr WORD kAttrPadBytesMultiple = 0x6E;

// The cache's kinds of a pen or brush source.
inline constexpr int32_t kSourceNull = 0;
inline constexpr int32_t kSourceGray = 1;
inline constexpr int32_t kSourceRgb = 2;
inline constexpr int32_t kSourcePattern = 3;
inline constexpr int32_t kSourceUnknown = 4;

// The device's clip as the cache knows it.
inline constexpr int32_t kDeviceClipPage = 0;
inline constexpr int32_t kDeviceClipRectangle = 1;
inline constexpr int32_t kDeviceClipPath = 2;
inline constexpr int32_t kDeviceClipUnknown = 4;  // after a reset, or moved by a page transform

// The largest palettes and pattern bits the cache keeps a copy of; longer
// ones are written every time.
inline constexpr int16_t kCachedPaletteBytes = 768;
inline constexpr DWORD kCachedPatternBytes = 192;
inline constexpr int32_t kCachedDashElements = 20;

// A palette as last written: colour space, depth, length (0 none, -1 too
// long to be kept) and its bytes.
struct PaletteCache {
  BYTE colorSpace;
  BYTE depth;
  int16_t length;
  BYTE bytes[kCachedPaletteBytes];
};

// The pen or the brush as last written.
struct SourceCache {
  int32_t kind;  // kSource*
  BYTE gray;
  BYTE rgb[3];
  PaletteCache patternPalette;  // the pattern's colour space and palette
  DWORD patternLength;          // 0 when the bits were longer than kCachedPatternBytes
  BYTE pattern[kCachedPatternBytes];
};

// The text attributes and the selected font, kept by the text output.
struct FontStateCache {
  int32_t reselect;  // 1: the next selection writes every attribute
  WORD charAngle;
  float charScale[2];
  float charShear[2];
  float boldValue;
  BYTE subMode;
  BYTE writingMode;
  char fontName[98];  // NUL-terminated
  float charSize;
  WORD symbolSet;
};

struct GraphicsStateCache {
  BYTE colorSpace;       // 255 unknown
  PaletteCache palette;  // the palette of the colour space
  SourceCache brush;
  SourceCache pen;
  int32_t clipState;  // kDeviceClip*
  BYTE clipMode;      // 255 unknown
  BYTE clipRegion;    // 255 unknown
  RECTL clipRect;     // the box of the last SetClipRectangle
  int32_t defaultCtm;  // 1 right after SetPageDefaultCTM
  BYTE fillMode;       // 255 unknown
  WORD miterLimit;     // 0xFFFF unknown
  float miterLimitFraction;  // a limit with a fraction; -1 none
  BYTE lineCap;   // 255 unknown
  BYTE lineJoin;  // 255 unknown
  int32_t dashCount;  // 0 solid, -1 unknown
  WORD dash[kCachedDashElements];
  int16_t dashOffset;
  WORD penWidth;  // 0xFFFF unknown
  BYTE paintTxMode;   // 255 unknown
  BYTE sourceTxMode;  // 255 unknown
  int16_t rop;        // -1 unknown
  FontStateCache font;
};
static_assert(std::is_trivially_copyable_v<GraphicsStateCache>);

// The clip-object cache: what the last GDI clip object made the device
// clip (the decision ClipToObject skips when it recurs). Its path copy lives
// on the PDEV's heap and is freed at every page start (ForgetClipObject).
inline constexpr int32_t kClipKindNone = 0;
inline constexpr int32_t kClipKindRectangle = 1;
inline constexpr int32_t kClipKindPath = 2;
inline constexpr int32_t kClipStateReset = 3;  // the clip goes back to the page before the next drawing

struct ClipState {
  int32_t state;  // kClipKind*, kClipStateReset
  RECTL cachedRect;
  // The copy of the last path clip: `cachedPathRecords` PATHDATA records,
  // then their points (POINTFIX), in one block of `cachedPathSize` bytes
  // on the PDEV heap (HeapAlloc); the records point into the block.
  void* cachedPath;
  DWORD cachedPathSize;
  DWORD cachedPathRecords;
};

// Forgets the graphics state last written: every field becomes unknown (the
// clip-object cache is not touched). At the start of every page and when a
// layout asks for it. 0; -1 for a null PDEV.
int ResetGraphicsState(RenderPdev* pdev);
// The clip-object cache after a page start: the clip goes back to the page
// before the next drawing, the path copy is freed from the PDEV heap.
void ForgetClipObject(RenderPdev* pdev);

// --- Cached emitters -------------------------------------------------------

// ColorSpace; skipped when it is the space in force and no palette is.
// A new space makes both sources unknown.
int SetColorSpace(RenderPdev* pdev, BYTE space);
// ColorSpace with PaletteDepth and PaletteData (`length` bytes, padded with
// zeros to 6, 48 or 768 bytes for RGB, to 2, 16 or 256 bytes otherwise);
// skipped when space, depth and palette are in force. -1 for an RGB
// palette over 768 bytes or another over 256.
int SetColorSpaceWithPalette(RenderPdev* pdev, BYTE space, BYTE depth, WORD length, const BYTE* palette);

int SetNullBrush(RenderPdev* pdev);
int SetBrushGray(RenderPdev* pdev, BYTE level);
int SetBrushRgb(RenderPdev* pdev, BYTE red, BYTE green, BYTE blue);
int SetNullPen(RenderPdev* pdev);
int SetPenGray(RenderPdev* pdev, BYTE level);
int SetPenRgb(RenderPdev* pdev, BYTE red, BYTE green, BYTE blue);

// A raster pattern as a pen or brush source: its colour space (with the
// palette when `paletteLength` is not 0), the pattern's colour mapping and
// depth, size in pattern pixels, size on the page, the rows' pad multiple
// and bits, and the pattern origin.
struct RasterPatternSource {
  BYTE colorSpace;
  BYTE paletteDepth;
  WORD paletteLength;
  const BYTE* palette;
  BYTE colorMapping;
  BYTE colorDepth;
  WORD width;
  WORD height;
  WORD destinationWidth;
  WORD destinationHeight;
  BYTE pad;  // PadBytesMultiple; 0 and 4 are not written
  DWORD dataLength;
  const BYTE* data;
  POINTL origin;  // PatternOrigin unless (0, 0)
};
// The colour space, the pattern (BeginRastPattern, ReadRastPattern with the
// bits, EndRastPattern) and SetBrushSource (SetPenSource) selecting it.
// Skipped when the same pattern with the same colour space and palette is
// in force.
int SetBrushPattern(RenderPdev* pdev, const RasterPatternSource& pattern);
int SetPenPattern(RenderPdev* pdev, const RasterPatternSource& pattern);

int SetFillMode(RenderPdev* pdev, BYTE mode);
// An integer MiterLength; writing it forgets a limit with a fraction.
int SetMiterLimit(RenderPdev* pdev, WORD limit);
int SetLineCap(RenderPdev* pdev, BYTE cap);
int SetLineJoin(RenderPdev* pdev, BYTE join);
int SetSolidLine(RenderPdev* pdev);
// LineDashStyle of `count` elements (with DashOffset when `offset` is not
// 0); patterns of more than 20 elements are written every time. A count of
// 0 is SetSolidLine.
int SetLineDash(RenderPdev* pdev, WORD count, const WORD* elements, WORD offset);
int SetPenWidth(RenderPdev* pdev, WORD width);
// SetClipReplace of the path built (never skipped).
int SetClipReplacePath(RenderPdev* pdev);
// SetClipRectangle of `box` (interior; it intersects the clip in force).
int SetClipRectangle(RenderPdev* pdev, const RECTL& box);
// SetClipToPage; skipped while the page is the clip.
int ResetClipToPage(RenderPdev* pdev);
int SetClipModeEvenOdd(RenderPdev* pdev);
int SetPaintTxMode(RenderPdev* pdev, BYTE mode);
int SetSourceTxMode(RenderPdev* pdev, BYTE mode);
int SetRop(RenderPdev* pdev, BYTE rop3);

// --- Uncached emitters -----------------------------------------------------

// SetCursor at (x, y): Point as ubyte_xy when both lie in 0..255, else
// sint16_xy. A point beyond 16 bits is reached through a page origin set
// around the operator.
int SetCursor(RenderPdev* pdev, LONG x, LONG y);
// LinePath to the end point (written as SetCursor writes its point).
int LineTo(RenderPdev* pdev, LONG x, LONG y);
// Ellipse and Rectangle of a box in device pixels; boxes beyond 16 bits
// are carried by the page origin and scale.
int EmitEllipse(RenderPdev* pdev, const RECTL& box);
int EmitRectangle(RenderPdev* pdev, const RECTL& box);
// BeginRastPattern (pattern 0, temporary) and BeginImage.
int BeginRasterPattern(RenderPdev* pdev, BYTE mapping, BYTE depth, WORD width, WORD height, WORD destinationWidth,
                       WORD destinationHeight);
int BeginImage(RenderPdev* pdev, BYTE mapping, BYTE depth, WORD width, WORD height, WORD destinationWidth,
               WORD destinationHeight);
// ReadImage of `blockHeight` rows from `startLine` and the data length; the
// caller then writes the data and, after the last block, EndImage.
int ReadImage(RenderPdev* pdev, WORD startLine, WORD blockHeight, BYTE compression, BYTE pad, DWORD length);

// The page transform: each writes its operator, clears the default-CTM
// mark and makes a clip that is set unknown (it moved with the page).
int SetPageOrigin(RenderPdev* pdev, int16_t x, int16_t y);
// PageAngle folded into -360..360.
int SetPageRotation(RenderPdev* pdev, int32_t degrees);
int SetPageScale(RenderPdev* pdev, float x, float y);
// The page transform of `matrix` {m11, m12, m21, m22, dx, dy}: the
// rotation of the page's layout, SetPageDefaultCTM, the origin (dx, dy) in
// 16-bit steps, the matrix's angle and scale. An axis-aligned matrix with
// a mirror, and one with shear, write the comments "MIRROR!!!" and
// "CTM!!!" (the device cannot take them; the scale is approximated).
int SetPageTransform(RenderPdev* pdev, const float matrix[6]);

// The 2 x 3 affine product "a then b": (x, y) through `a`, then through
// `b`. `result` may be `a` or `b`.
void MultiplyTransforms(float result[6], const float a[6], const float b[6]);

// --- The 16-bit coordinate carrier ------------------------------------------

// Moves the page origin (and scale) so that coordinates beyond 16 bits can
// be written: a point (x, y) is written as ((x - originX) / scaleX,
// (y - originY) / scaleY).
struct RangeTransform {
  int32_t originX;
  int32_t originY;
  int16_t angle;
  float scaleX;
  float scaleY;
};
// The identity when every coordinate of the `count` points lies in
// -32768..32767; otherwise the origin at the centre of their box, and a
// scale (m, m) when the box is wider or taller than 65535.
RangeTransform ComputeRangeTransform(const POINTL* points, DWORD count);
bool IsIdentityRange(const RangeTransform& range);
// The point as written under the transform (truncated toward zero).
POINTL MapThroughRange(const RangeTransform& range, POINTL point);
// SetPageOrigin in steps of at most 16 bits, SetPageRotation, SetPageScale
// (each only when needed); the undo writes the inverse in reverse order.
int ApplyRangeTransform(RenderPdev* pdev, const RangeTransform& range);
int UndoRangeTransform(RenderPdev* pdev, const RangeTransform& range);

}  // namespace render
