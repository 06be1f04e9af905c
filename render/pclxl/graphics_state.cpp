/*
 * Writes the PCL XL operators that set colours, lines, clipping and page transforms, and remembers
 * in pdev->GraphicsState what was written last. A cached setter compares its value with that
 * record, writes nothing when they agree, and otherwise updates the record only after the whole
 * operator went out. ResetGraphicsState fills the record with marks that match no ordinary value,
 * so the next setters write again. Page transforms go out on every call and make a remembered clip
 * rectangle or path unknown. Points and boxes too large for 16 bits are drawn under a temporary
 * page transform, computed, applied, used for mapping and undone around the one operator.
 */
#include "render/pclxl/graphics_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compat/kernel.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/stream_encoder.h"

namespace render {
namespace {

// A sequence of writes joined with ||, which stops at the first that fails:
// -1 when one failed.
inline int Fail(bool failed) { return failed ? -1 : 0; }

// In a PCL XL stream a value comes before the attribute id that names it, and the operator follows
// all its attributes. The chains below keep to the order value, Attribute, operator; changing it
// would attach values to the wrong attribute.
int Attribute(RenderPdev* pdev, WORD id) { return EmitAttributeId(pdev, id); }

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// The padded size of a palette of `length` bytes in `space`; 0 when too
// long.
WORD PaddedPaletteLength(BYTE space, WORD length) {
  // The sizes are 2, 16 and 256 entries, at three bytes an entry for RGB and one otherwise. Ten
  // bytes thus become 48 in RGB and 16 in another space, and a length of 0 takes the smallest
  // size.
  static constexpr WORD kRgb[] = {6, 48, 768};
  static constexpr WORD kOther[] = {2, 16, 256};
  for (const WORD size : space == kColorSpaceRgb ? kRgb : kOther)
    if (length <= size) return size;
  return 0;
}

// A cached length of -1 marks a palette too long to keep and matches nothing. With length 0 the
// bytes are not compared, so `palette` may then be null.
bool SamePalette(const PaletteCache& cache, BYTE space, BYTE depth, WORD length, const BYTE* palette) {
  return cache.colorSpace == space && cache.depth == depth && cache.length >= 0 &&
         static_cast<WORD>(cache.length) == length && (length == 0 || std::memcmp(cache.bytes, palette, length) == 0);
}

// A palette that does not fit is marked with -1 rather than cut off, since a shortened copy could
// match a different palette later.
void KeepPalette(PaletteCache& cache, BYTE space, BYTE depth, WORD length, const BYTE* palette) {
  cache.colorSpace = space;
  cache.depth = depth;
  if (length > kCachedPaletteBytes) {
    cache.length = -1;
  } else {
    cache.length = static_cast<int16_t>(length);
    if (length) std::memcpy(cache.bytes, palette, length);
  }
}

// The unknown kind alone is enough to make the next source setter write, because each of them
// tests the kind before the value.
void ForgetSource(SourceCache& source) {
  source.kind = kSourceUnknown;
  source.patternPalette.colorSpace = 255;
  source.patternPalette.length = 0;
  source.rgb[0] = source.rgb[1] = source.rgb[2] = 0;
  source.patternLength = 0;
}

// The operator of a source, after its attributes; the cache changes only
// when it was written.
int EmitSource(RenderPdev* pdev, bool pen) { return EmitByte(pdev, pen ? kOpSetPenSource : kOpSetBrushSource); }

// `pen` picks the cache entry, the attribute and the operator together, so pen and brush are
// remembered independently.
int NullSource(RenderPdev* pdev, bool pen) {
  SourceCache& cache = pen ? pdev->GraphicsState.pen : pdev->GraphicsState.brush;
  if (cache.kind == kSourceNull) return 0;
  if (Fail(EmitUByteValue(pdev, 0) || Attribute(pdev, pen ? kAttrNullPen : kAttrNullBrush) || EmitSource(pdev, pen)))
    return -1;
  // Old gray, RGB or pattern values stay in the entry but no longer count, since the kind guards
  // them: RGB 10, 20, 30 set again after a null source is written again.
  cache.kind = kSourceNull;
  return 0;
}

// The level is valid only while the kind is gray, so both have to match before the write is
// skipped.
int GraySource(RenderPdev* pdev, bool pen, BYTE level) {
  SourceCache& cache = pen ? pdev->GraphicsState.pen : pdev->GraphicsState.brush;
  if (cache.kind == kSourceGray && cache.gray == level) return 0;
  if (Fail(EmitUByteValue(pdev, level) || Attribute(pdev, kAttrGrayLevel) || EmitSource(pdev, pen))) return -1;
  cache.kind = kSourceGray;
  cache.gray = level;
  return 0;
}

int RgbSource(RenderPdev* pdev, bool pen, BYTE red, BYTE green, BYTE blue) {
  SourceCache& cache = pen ? pdev->GraphicsState.pen : pdev->GraphicsState.brush;
  if (cache.kind == kSourceRgb && cache.rgb[0] == red && cache.rgb[1] == green && cache.rgb[2] == blue) return 0;
  const BYTE rgb[3] = {red, green, blue};
  if (Fail(EmitUByteArray(pdev, 3, rgb) || Attribute(pdev, kAttrRgbColor) || EmitSource(pdev, pen))) return -1;
  cache.kind = kSourceRgb;
  std::memcpy(cache.rgb, rgb, 3);
  return 0;
}

// Selects the colour space, defines the pattern with all its rows in one block, and then selects
// it as the source. The arguments are checked up front so that no half-written pattern results
// from a null pointer.
int PatternSource(RenderPdev* pdev, bool pen, const RasterPatternSource& p) {
  if (!pdev || (p.dataLength && !p.data) || (p.paletteLength && !p.palette)) return -1;
  SourceCache& cache = pen ? pdev->GraphicsState.pen : pdev->GraphicsState.brush;
  if (cache.kind == kSourcePattern && SamePalette(cache.patternPalette, p.colorSpace, p.paletteDepth, p.paletteLength,
                                                  p.palette) &&
      cache.patternLength != 0 && cache.patternLength == p.dataLength &&
      std::memcmp(cache.pattern, p.data, p.dataLength) == 0)
    return 0;
  // The colour space has to come before the pattern it applies to. A change of space also makes
  // both cached sources unknown, the pen's as well as the brush's; only the one being set becomes
  // known again below.
  const int space = p.paletteLength == 0
                        ? SetColorSpace(pdev, p.colorSpace)
                        : SetColorSpaceWithPalette(pdev, p.colorSpace, p.paletteDepth, p.paletteLength, p.palette);
  if (space != 0) return -1;
  bool failed = BeginRasterPattern(pdev, p.colorMapping, p.colorDepth, p.width, p.height, p.destinationWidth,
                                   p.destinationHeight) ||
                EmitUInt16Value(pdev, 0) || Attribute(pdev, kAttrStartLine) || EmitUInt16Value(pdev, p.height) ||
                Attribute(pdev, kAttrBlockHeight) || EmitUByteValue(pdev, 0) || Attribute(pdev, kAttrCompressMode);
  // The attribute is left out for 4, the row padding PCL XL assumes without it, and for 0.
  if (!failed && p.pad != 0 && p.pad != 4)
    failed = EmitUByteValue(pdev, p.pad) || Attribute(pdev, kAttrPadBytesMultiple);
  // Starting with `failed ||` stops all further writes after an earlier failure. The data must
  // follow its read operator directly, and the selected id 0 is the one BeginRasterPattern
  // defines.
  failed = failed || EmitByte(pdev, kOpReadRastPattern) || EmitEmbeddedData(pdev, p.dataLength, p.data) ||
           EmitByte(pdev, kOpEndRastPattern) || EmitSInt16Value(pdev, 0) || Attribute(pdev, kAttrPatternSelectId);
  // The origin is an optional attribute of the source operator, so it has to be written before
  // that operator.
  if (!failed && (p.origin.x != 0 || p.origin.y != 0))
    failed = EmitSInt16XY(pdev, Clamp16(p.origin.x), Clamp16(p.origin.y)) || Attribute(pdev, kAttrPatternOrigin);
  if (failed || EmitSource(pdev, pen)) return -1;
  cache.kind = kSourcePattern;
  KeepPalette(cache.patternPalette, p.colorSpace, p.paletteDepth, p.paletteLength, p.palette);
  // Length 0 marks data that was not kept; the comparison at the top rejects it, so such a pattern
  // is sent again each time.
  if (p.dataLength > kCachedPatternBytes) {
    cache.patternLength = 0;
  } else {
    cache.patternLength = p.dataLength;
    if (p.dataLength) std::memcpy(cache.pattern, p.data, p.dataLength);
  }
  return 0;
}

// A byte-valued attribute and its operator, skipped while `cached` holds
// the value.
int CachedByte(RenderPdev* pdev, BYTE& cached, BYTE value, WORD attribute, BYTE op) {
  // ResetGraphicsState leaves 255 in the cached bytes, so a first value of 255 would count as
  // already set; modes have to be other numbers.
  if (cached == value) return 0;
  if (Fail(EmitUByteValue(pdev, value) || Attribute(pdev, attribute) || EmitByte(pdev, op))) return -1;
  cached = value;
  return 0;
}

// What every page transform does to the cache.
void PageTransformed(GraphicsStateCache& gs) {
  // A cached rectangle or path was given in the old coordinates, so it can no longer be compared
  // with a new one. A clip to the page does not depend on them and stays known.
  gs.defaultCtm = 0;
  if (gs.clipState != kDeviceClipPage) gs.clipState = kDeviceClipUnknown;
}

// SetPageOrigin by (x, y), in steps that each fit 16 bits; at least one
// step when `always`.
int MovePageOrigin(RenderPdev* pdev, int64_t x, int64_t y, bool always) {
  // Works because page origins add up. A move of 100000 goes out as three steps of 32767 and one
  // of 1699; -40000 as -32768 and -7232. With `always`, a move of (0, 0) still writes one
  // operator.
  bool once = always;
  while (x != 0 || y != 0 || once) {
    once = false;
    const int16_t sx = Clamp16(x), sy = Clamp16(y);
    if (SetPageOrigin(pdev, sx, sy) != 0) return -1;
    x -= sx;
    y -= sy;
  }
  return 0;
}

// The length of (a, b) by the Moler-Morrison iteration, three rounds.
float Hypotenuse(float a, float b) {
  // Starts from the longer side and lets the shorter one shrink towards 0. For 3 and 4, r goes
  // from 4 to about 4.986 and then to about 5.0000. Dividing before squaring keeps large values
  // from overflowing, and the test for 0 keeps that division valid.
  float r = std::max(std::fabs(a), std::fabs(b));
  float c = std::min(std::fabs(a), std::fabs(b));
  if (r == 0) return 0;
  for (int i = 0; i < 3; ++i) {
    float d = (c / r) * (c / r);
    d = d / (d + 4);
    r = r + 2 * r * d;
    c = c * d;
  }
  return r;
}

// A point written as SetCursor and LineTo write theirs.
int EmitPoint(RenderPdev* pdev, LONG x, LONG y) {
  // Both coordinates must fit a byte for the short form: (255, 0) goes out as bytes, (256, 0) and
  // (-1, 0) as 16-bit values.
  if (x >= 0 && x <= 255 && y >= 0 && y <= 255) return EmitUByteXY(pdev, static_cast<BYTE>(x), static_cast<BYTE>(y));
  return EmitSInt16XY(pdev, Clamp16(x), Clamp16(y));
}

// An operator with one point attribute, under the range carrier when the
// point does not fit 16 bits.
int PointOperator(RenderPdev* pdev, LONG x, LONG y, WORD attribute, BYTE op) {
  // For (40000, 10) the origin is moved to that very point, the operator is written with (0, 0)
  // and the origin is moved back. A point that fits gets an identity range, and nothing is written
  // around the operator.
  const POINTL point{x, y};
  const RangeTransform range = ComputeRangeTransform(&point, 1);
  if (ApplyRangeTransform(pdev, range) != 0) return -1;
  const POINTL at = MapThroughRange(range, point);
  if (EmitPoint(pdev, at.x, at.y) || Attribute(pdev, attribute) || EmitByte(pdev, op)) return -1;
  return UndoRangeTransform(pdev, range);
}

// Both corners share one range, so the box keeps its proportions, and they are passed on in the
// order given, without sorting.
int BoxOperator(RenderPdev* pdev, const RECTL& box, BYTE op) {
  const POINTL corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
  const RangeTransform range = ComputeRangeTransform(corners, 2);
  if (ApplyRangeTransform(pdev, range) != 0) return -1;
  const POINTL a = MapThroughRange(range, corners[0]), b = MapThroughRange(range, corners[1]);
  if (EmitBox(pdev, Clamp16(a.x), Clamp16(a.y), Clamp16(b.x), Clamp16(b.y)) || Attribute(pdev, kAttrBoundingBox) ||
      EmitByte(pdev, op))
    return -1;
  return UndoRangeTransform(pdev, range);
}

// Writes only the attributes that patterns and images have in common. The operator is left to the
// caller, who may add further attributes first.
int BeginRaster(RenderPdev* pdev, BYTE mapping, BYTE depth, WORD width, WORD height, WORD destinationWidth,
                WORD destinationHeight) {
  return Fail(EmitUByteValue(pdev, mapping) || Attribute(pdev, kAttrColorMapping) || EmitUByteValue(pdev, depth) ||
              Attribute(pdev, kAttrColorDepth) || EmitUInt16Value(pdev, width) || Attribute(pdev, kAttrSourceWidth) ||
              EmitUInt16Value(pdev, height) || Attribute(pdev, kAttrSourceHeight) ||
              EmitUInt16XY(pdev, destinationWidth, destinationHeight) || Attribute(pdev, kAttrDestinationSize));
}

}  // namespace

// --- The cache ---------------------------------------------------------------

int ResetGraphicsState(RenderPdev* pdev) {
  // Writes nothing to the stream. It only makes the cache forget, so that the next setters write
  // their values whatever the printer's state is.
  if (!pdev) return -1;
  GraphicsStateCache& gs = pdev->GraphicsState;
  gs.colorSpace = 255;
  gs.palette.colorSpace = 255;
  gs.palette.length = 0;
  ForgetSource(gs.brush);
  ForgetSource(gs.pen);
  gs.clipState = kDeviceClipUnknown;
  gs.clipMode = 255;
  gs.clipRegion = 255;
  gs.clipRect = RECTL{};
  gs.defaultCtm = 0;
  gs.fillMode = 255;
  // This mark, like that of the pen width below, is itself a 16-bit value, so a first limit of
  // 0xFFFF would be taken as already set.
  gs.miterLimit = 0xFFFF;
  gs.miterLimitFraction = -1.0f;
  gs.lineCap = 255;
  gs.lineJoin = 255;
  // The mark is -1 and not 0, because 0 stands for a solid line; with 0 the first SetSolidLine
  // would write nothing.
  gs.dashCount = -1;
  gs.dashOffset = 0;
  gs.penWidth = 0xFFFF;
  gs.paintTxMode = 255;
  gs.sourceTxMode = 255;
  // The field holds more than a byte, so unlike the 255 marks this one differs from all 256 ROP
  // codes.
  gs.rop = -1;
  FontStateCache& font = gs.font;
  // Assigning a fresh value clears the whole font record, so the fields that need something else
  // are set after it.
  font = FontStateCache{};
  font.reselect = 1;
  font.charScale[0] = font.charScale[1] = 1.0f;
  std::strcpy(font.fontName, "No Font");
  return 0;
}

void ForgetClipObject(RenderPdev* pdev) {
  if (!pdev) return;
  ClipState& clip = pdev->ClipState;
  clip.state = kClipStateReset;
  clip.cachedRect = RECTL{};
  // The path has to come from pdev->Heap, as it is freed there. Clearing the pointer afterwards
  // lets the function be called repeatedly without freeing twice.
  if (clip.cachedPath) HeapFree(pdev->Heap, 0, clip.cachedPath);
  clip.cachedPath = nullptr;
  clip.cachedPathSize = 0;
  clip.cachedPathRecords = 0;
}

// --- Cached emitters -------------------------------------------------------------

int SetColorSpace(RenderPdev* pdev, BYTE space) {
  if (!pdev) return -1;
  GraphicsStateCache& gs = pdev->GraphicsState;
  // A remembered palette, even one too long to keep (-1), forces a write in the same space,
  // because only that drops the palette.
  if (gs.colorSpace == space && gs.palette.length == 0) return 0;
  if (Fail(EmitUByteValue(pdev, space) || Attribute(pdev, kAttrColorSpace) || EmitByte(pdev, kOpSetColorSpace)))
    return -1;
  // Sources are tied to the space they were set in. Only a different space makes them unknown, not
  // a palette change within the same one.
  if (gs.colorSpace != space) gs.brush.kind = gs.pen.kind = kSourceUnknown;
  gs.colorSpace = space;
  gs.palette.colorSpace = space;
  gs.palette.length = 0;
  return 0;
}

int SetColorSpaceWithPalette(RenderPdev* pdev, BYTE space, BYTE depth, WORD length, const BYTE* palette) {
  if (!pdev || (length && !palette)) return -1;
  // Refuses more than 768 bytes for RGB and more than 256 for other spaces, before anything is
  // written.
  const WORD padded = PaddedPaletteLength(space, length);
  if (padded == 0) return -1;
  GraphicsStateCache& gs = pdev->GraphicsState;
  if (gs.colorSpace == space && SamePalette(gs.palette, space, depth, length, palette)) return 0;
  // The rest up to the padded size goes out as zeros: five RGB entries are 15 bytes, sent as 48
  // with 33 zeros.
  BYTE bytes[kCachedPaletteBytes] = {};
  if (length) std::memcpy(bytes, palette, length);
  if (Fail(EmitUByteValue(pdev, space) || Attribute(pdev, kAttrColorSpace) || EmitUByteValue(pdev, depth) ||
           Attribute(pdev, kAttrPaletteDepth) || EmitUByteArray(pdev, padded, bytes) ||
           Attribute(pdev, kAttrPaletteData) || EmitByte(pdev, kOpSetColorSpace)))
    return -1;
  if (gs.colorSpace != space) gs.brush.kind = gs.pen.kind = kSourceUnknown;
  gs.colorSpace = space;
  // The cache keeps the length before padding, since that is what the next call's length is
  // compared with.
  KeepPalette(gs.palette, space, depth, length, palette);
  return 0;
}

// The null test sits in these wrappers because the shared source functions use `pdev` at once;
// PatternSource makes its own test.
int SetNullBrush(RenderPdev* pdev) { return pdev ? NullSource(pdev, false) : -1; }
int SetBrushGray(RenderPdev* pdev, BYTE level) { return pdev ? GraySource(pdev, false, level) : -1; }
int SetBrushRgb(RenderPdev* pdev, BYTE red, BYTE green, BYTE blue) {
  return pdev ? RgbSource(pdev, false, red, green, blue) : -1;
}
int SetNullPen(RenderPdev* pdev) { return pdev ? NullSource(pdev, true) : -1; }
int SetPenGray(RenderPdev* pdev, BYTE level) { return pdev ? GraySource(pdev, true, level) : -1; }
int SetPenRgb(RenderPdev* pdev, BYTE red, BYTE green, BYTE blue) {
  return pdev ? RgbSource(pdev, true, red, green, blue) : -1;
}
int SetBrushPattern(RenderPdev* pdev, const RasterPatternSource& pattern) {
  return PatternSource(pdev, false, pattern);
}
int SetPenPattern(RenderPdev* pdev, const RasterPatternSource& pattern) { return PatternSource(pdev, true, pattern); }

int SetFillMode(RenderPdev* pdev, BYTE mode) {
  return pdev ? CachedByte(pdev, pdev->GraphicsState.fillMode, mode, kAttrFillMode, kOpSetFillMode) : -1;
}

int SetMiterLimit(RenderPdev* pdev, WORD limit) {
  if (!pdev) return -1;
  GraphicsStateCache& gs = pdev->GraphicsState;
  if (gs.miterLimit == limit) return 0;
  if (Fail(EmitUInt16Value(pdev, limit) || Attribute(pdev, kAttrMiterLength) || EmitByte(pdev, kOpSetMiterLimit)))
    return -1;
  gs.miterLimit = limit;
  // The fraction belongs to an earlier limit and must not outlive it.
  gs.miterLimitFraction = -1.0f;
  return 0;
}

int SetLineCap(RenderPdev* pdev, BYTE cap) {
  return pdev ? CachedByte(pdev, pdev->GraphicsState.lineCap, cap, kAttrLineCapStyle, kOpSetLineCap) : -1;
}

int SetLineJoin(RenderPdev* pdev, BYTE join) {
  return pdev ? CachedByte(pdev, pdev->GraphicsState.lineJoin, join, kAttrLineJoinStyle, kOpSetLineJoin) : -1;
}

int SetSolidLine(RenderPdev* pdev) {
  if (!pdev) return -1;
  GraphicsStateCache& gs = pdev->GraphicsState;
  // A dash count of 0 means that a solid line is in force.
  if (gs.dashCount == 0) return 0;
  if (Fail(EmitUByteValue(pdev, 0) || Attribute(pdev, kAttrSolidLine) || EmitByte(pdev, kOpSetLineDash))) return -1;
  gs.dashCount = 0;
  return 0;
}

// A count of 0 turns into a solid line, and `elements` may then be null.
int SetLineDash(RenderPdev* pdev, WORD count, const WORD* elements, WORD offset) {
  if (!pdev) return -1;
  if (count == 0) return SetSolidLine(pdev);
  if (!elements) return -1;
  GraphicsStateCache& gs = pdev->GraphicsState;
  // The offset is stored signed and cast back for the comparison: 40000 is kept as -25536 and
  // becomes 40000 again. Testing the count first also limits the comparison to what the cache can
  // hold.
  if (gs.dashCount == count && static_cast<WORD>(gs.dashOffset) == offset &&
      std::memcmp(gs.dash, elements, count * sizeof(WORD)) == 0)
    return 0;
  bool failed = EmitUInt16Array(pdev, count, elements) || Attribute(pdev, kAttrLineDashStyle);
  if (!failed && offset != 0) failed = EmitUInt16Value(pdev, offset) || Attribute(pdev, kAttrDashOffset);
  if (failed || EmitByte(pdev, kOpSetLineDash)) return -1;
  // A pattern too long for the cache leaves the count at -1, so it is sent again on each call.
  if (count > kCachedDashElements) {
    gs.dashCount = -1;
  } else {
    gs.dashCount = count;
    std::memcpy(gs.dash, elements, count * sizeof(WORD));
    gs.dashOffset = static_cast<int16_t>(offset);
  }
  return 0;
}

int SetPenWidth(RenderPdev* pdev, WORD width) {
  if (!pdev) return -1;
  GraphicsStateCache& gs = pdev->GraphicsState;
  if (gs.penWidth == width) return 0;
  if (Fail(EmitUInt16Value(pdev, width) || Attribute(pdev, kAttrPenWidth) || EmitByte(pdev, kOpSetPenWidth))) return -1;
  gs.penWidth = width;
  return 0;
}

// Never skipped: the cache knows that a path is the clip but not which one, so it cannot tell
// whether the path is still the same.
int SetClipReplacePath(RenderPdev* pdev) {
  if (!pdev) return -1;
  if (Fail(EmitUByteValue(pdev, 0) || Attribute(pdev, kAttrClipRegion) || EmitByte(pdev, kOpSetClipReplace))) return -1;
  pdev->GraphicsState.clipState = kDeviceClipPath;
  pdev->GraphicsState.clipRegion = 0;
  return 0;
}

int SetClipRectangle(RenderPdev* pdev, const RECTL& box) {
  if (!pdev) return -1;
  GraphicsStateCache& gs = pdev->GraphicsState;
  if (gs.clipState == kDeviceClipRectangle && gs.clipRegion == 0 && gs.clipRect.left == box.left &&
      gs.clipRect.top == box.top && gs.clipRect.right == box.right && gs.clipRect.bottom == box.bottom)
    return 0;
  // The box is clamped here rather than moved under a range transform, so a right edge of 40000
  // goes out as 32767. The cache keeps the box as given, and repeated calls with it are still
  // recognised.
  if (Fail(EmitUByteValue(pdev, 0) || Attribute(pdev, kAttrClipRegion) ||
           EmitBox(pdev, Clamp16(box.left), Clamp16(box.top), Clamp16(box.right), Clamp16(box.bottom)) ||
           Attribute(pdev, kAttrBoundingBox) || EmitByte(pdev, kOpSetClipRectangle)))
    return -1;
  gs.clipState = kDeviceClipRectangle;
  gs.clipRegion = 0;
  gs.clipRect = box;
  return 0;
}

int ResetClipToPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  // The state alone decides, since the page clip has no further values. The page transforms leave
  // it standing, so it is not written again after them.
  if (pdev->GraphicsState.clipState == kDeviceClipPage) return 0;
  if (EmitByte(pdev, kOpSetClipToPage) != 0) return -1;
  pdev->GraphicsState.clipState = kDeviceClipPage;
  return 0;
}

int SetClipModeEvenOdd(RenderPdev* pdev) {
  return pdev ? CachedByte(pdev, pdev->GraphicsState.clipMode, kFillEvenOdd, kAttrClipMode, kOpSetClipMode) : -1;
}

int SetPaintTxMode(RenderPdev* pdev, BYTE mode) {
  return pdev ? CachedByte(pdev, pdev->GraphicsState.paintTxMode, mode, kAttrTxMode, kOpSetPaintTxMode) : -1;
}

int SetSourceTxMode(RenderPdev* pdev, BYTE mode) {
  return pdev ? CachedByte(pdev, pdev->GraphicsState.sourceTxMode, mode, kAttrTxMode, kOpSetSourceTxMode) : -1;
}

int SetRop(RenderPdev* pdev, BYTE rop3) {
  if (!pdev) return -1;
  GraphicsStateCache& gs = pdev->GraphicsState;
  // No byte equals the reset value of -1, so the first call writes for every code, 255 included.
  if (gs.rop == rop3) return 0;
  if (Fail(EmitUByteValue(pdev, rop3) || Attribute(pdev, kAttrRop3) || EmitByte(pdev, kOpSetROP))) return -1;
  gs.rop = rop3;
  return 0;
}

// --- Uncached emitters -----------------------------------------------------------

int SetCursor(RenderPdev* pdev, LONG x, LONG y) {
  return pdev ? PointOperator(pdev, x, y, kAttrPoint, kOpSetCursor) : -1;
}

int LineTo(RenderPdev* pdev, LONG x, LONG y) {
  return pdev ? PointOperator(pdev, x, y, kAttrEndPoint, kOpLinePath) : -1;
}

int EmitEllipse(RenderPdev* pdev, const RECTL& box) { return pdev ? BoxOperator(pdev, box, kOpEllipse) : -1; }

int EmitRectangle(RenderPdev* pdev, const RECTL& box) { return pdev ? BoxOperator(pdev, box, kOpRectangle) : -1; }

// Each pattern is defined under the same id 0, which PatternSource selects afterwards, so a new
// definition takes the place of the last.
int BeginRasterPattern(RenderPdev* pdev, BYTE mapping, BYTE depth, WORD width, WORD height, WORD destinationWidth,
                       WORD destinationHeight) {
  if (!pdev) return -1;
  return Fail(BeginRaster(pdev, mapping, depth, width, height, destinationWidth, destinationHeight) ||
              EmitSInt16Value(pdev, 0) || Attribute(pdev, kAttrPatternDefineId) || EmitUByteValue(pdev, 0) ||
              Attribute(pdev, kAttrPatternPersistence) || EmitByte(pdev, kOpBeginRastPattern));
}

int BeginImage(RenderPdev* pdev, BYTE mapping, BYTE depth, WORD width, WORD height, WORD destinationWidth,
               WORD destinationHeight) {
  if (!pdev) return -1;
  return Fail(BeginRaster(pdev, mapping, depth, width, height, destinationWidth, destinationHeight) ||
              EmitByte(pdev, kOpBeginImage));
}

// Writes the operator and the length of the data but not the data. The caller has to send exactly
// `length` bytes next, or the printer takes the following operators for image data.
int ReadImage(RenderPdev* pdev, WORD startLine, WORD blockHeight, BYTE compression, BYTE pad, DWORD length) {
  if (!pdev) return -1;
  bool failed = EmitUInt16Value(pdev, startLine) || Attribute(pdev, kAttrStartLine) ||
                EmitUInt16Value(pdev, blockHeight) || Attribute(pdev, kAttrBlockHeight) ||
                EmitUByteValue(pdev, compression) || Attribute(pdev, kAttrCompressMode);
  if (!failed && pad != 4) failed = EmitUByteValue(pdev, pad) || Attribute(pdev, kAttrPadBytesMultiple);
  return Fail(failed || EmitByte(pdev, kOpReadImage) || EmitDataLength(pdev, length));
}

int SetPageOrigin(RenderPdev* pdev, int16_t x, int16_t y) {
  if (!pdev) return -1;
  // The cache is changed before the write, so even after a failed write the old clip is not relied
  // on.
  PageTransformed(pdev->GraphicsState);
  return Fail(EmitSInt16XY(pdev, x, y) || Attribute(pdev, kAttrPageOrigin) || EmitByte(pdev, kOpSetPageOrigin));
}

int SetPageRotation(RenderPdev* pdev, int32_t degrees) {
  if (!pdev) return -1;
  PageTransformed(pdev->GraphicsState);
  // The remainder keeps its sign and fits 16 bits: 450 becomes 90 and -450 becomes -90.
  const auto angle = static_cast<int16_t>(degrees % 360);
  return Fail(EmitSInt16Value(pdev, angle) || Attribute(pdev, kAttrPageAngle) || EmitByte(pdev, kOpSetPageRotation));
}

int SetPageScale(RenderPdev* pdev, float x, float y) {
  if (!pdev) return -1;
  PageTransformed(pdev->GraphicsState);
  return Fail(EmitReal32XY(pdev, x, y) || Attribute(pdev, kAttrPageScale) || EmitByte(pdev, kOpSetPageScale));
}

// Splits the matrix into one of four right-angle rotations and two positive scales, then writes
// layout rotation, default CTM, origin, rotation and scale. For {0, 2, -3, 0, 5, 7} that gives an
// origin of (5, 7), 270 degrees and scales of 2 and 3.
int SetPageTransform(RenderPdev* pdev, const float matrix[6]) {
  if (!pdev || !matrix) return -1;
  const float m11 = matrix[0], m12 = matrix[1], m21 = matrix[2], m22 = matrix[3];
  int angle = 0;
  float sx = 1, sy = 1;
  int result = 0;
  if (m12 == 0 && m21 == 0) {
    if (m11 < 0 && m22 < 0) {
      angle = 180;
    } else if (!(m11 > 0 && m22 > 0)) {
      // The sign of a mirrored axis is dropped from the scale; the comment leaves a trace of it in
      // the stream. The same holds for the quarter turns below.
      result |= EmitComment(pdev, "MIRROR!!!");
    }
    sx = std::fabs(m11);
    sy = std::fabs(m22);
  } else if (m11 == 0 && m22 == 0) {
    angle = 90;
    if (m12 > 0 && m21 < 0) {
      angle = 270;
    } else if (!(m12 < 0 && m21 > 0)) {
      result |= EmitComment(pdev, "MIRROR!!!");
    }
    sx = std::fabs(m12);
    sy = std::fabs(m21);
  } else {
    // For any other matrix the lengths of its two rows become the scales and the angle stays 0;
    // again the comment marks the page.
    result |= EmitComment(pdev, "CTM!!!");
    sx = Hypotenuse(m11, m12);
    sy = Hypotenuse(m21, m22);
  }
  if (result) return -1;
  int layout = 0;
  switch (pdev->PageLayout.rotationCode) {
    case 2: layout = 180; break;
    case 3: layout = 90; break;
    case 4: layout = 270; break;
    default: break;
  }
  // The layout rotation goes in before the default CTM is set, so it becomes part of that default,
  // and the matrix parts are applied on top.
  if (SetPageRotation(pdev, layout) != 0 || EmitByte(pdev, kOpSetPageDefaultCTM) != 0) return -1;
  GraphicsStateCache& gs = pdev->GraphicsState;
  gs.defaultCtm = 1;
  if (gs.clipState != kDeviceClipPage) gs.clipState = kDeviceClipUnknown;
  // Converting a float that is out of range or not a number to an integer is undefined, so both
  // cases are dealt with first. Fractions are cut towards zero: -7.9 becomes -7.
  const auto truncate = [](float v) -> int64_t {
    if (!(v == v)) return 0;  // NaN
    return static_cast<int64_t>(std::clamp(v, -2.0e9f, 2.0e9f));
  };
  // The origin moves before rotation and scale, so that matrix[4] and matrix[5] are not turned or
  // scaled themselves. At least one operator is written, even for (0, 0).
  if (MovePageOrigin(pdev, truncate(matrix[4]), truncate(matrix[5]), true) != 0) return -1;
  if (SetPageRotation(pdev, angle) != 0) return -1;
  return SetPageScale(pdev, sx, sy);
}

// Applies `a` first and `b` second: a shift by 10 followed by a scale of 2 gives a shift of 20.
// All six values are computed before any is stored, so `result` may be `a` or `b` itself.
void MultiplyTransforms(float result[6], const float a[6], const float b[6]) {
  const float r11 = b[0] * a[0] + b[2] * a[1];
  const float r12 = b[1] * a[0] + b[3] * a[1];
  const float r21 = a[2] * b[0] + a[3] * b[2];
  const float r22 = a[2] * b[1] + a[3] * b[3];
  const float r31 = a[4] * b[0] + a[5] * b[2] + b[4];
  const float r32 = a[4] * b[1] + a[5] * b[3] + b[5];
  result[0] = r11;
  result[1] = r12;
  result[2] = r21;
  result[3] = r22;
  result[4] = r31;
  result[5] = r32;
}

// --- The 16-bit coordinate carrier ---------------------------------------------------

RangeTransform ComputeRangeTransform(const POINTL* points, DWORD count) {
  // Without points, or with all of them within 16 bits, the identity is returned, which
  // ApplyRangeTransform and UndoRangeTransform turn into no output.
  RangeTransform range{0, 0, 0, 1.0f, 1.0f};
  if (!points || count == 0) return range;
  // In 64 bits the difference of two 32-bit extremes cannot overflow.
  int64_t minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (DWORD i = 1; i < count; ++i) {
    minX = std::min<int64_t>(minX, points[i].x);
    maxX = std::max<int64_t>(maxX, points[i].x);
    minY = std::min<int64_t>(minY, points[i].y);
    maxY = std::max<int64_t>(maxY, points[i].y);
  }
  if (minX >= -32768 && maxX <= 32767 && minY >= -32768 && maxY <= 32767) return range;
  const int64_t width = maxX - minX, height = maxY - minY;
  // The middle of the box becomes the origin, so that both halves of the signed 16-bit range are
  // used.
  range.originX = static_cast<int32_t>(minX + width / 2);
  range.originY = static_cast<int32_t>(minY + height / 2);
  if (width > 65535 || height > 65535) {
    // For x from 0 to 100000 the origin is 50000 and the scale 100000 / 65536 + 1 = 2, which puts
    // the ends at -25000 and 25000. The larger need of the two axes sets both scales, so shapes
    // are not distorted.
    const int64_t m = std::max(height / 65536 + 1, width / 65536 + 1);
    range.scaleX = range.scaleY = static_cast<float>(m);
  }
  return range;
}

// Exact comparison is right here, because an unscaled range holds the constant 1.0f and no
// computed value.
bool IsIdentityRange(const RangeTransform& range) {
  return range.originX == 0 && range.originY == 0 && range.angle == 0 && range.scaleX == 1.0f &&
         range.scaleY == 1.0f;
}

POINTL MapThroughRange(const RangeTransform& range, POINTL point) {
  // A point outside the box the range was made for can be far from its
  // origin: kept within 32 bits.
  const auto map = [](double v, double origin, float scale) {
    // Computed in double, which holds any 32-bit coordinate exactly. The cast cuts towards zero:
    // with origin 50000 and scale 2, 99999 gives 24999.5 and thus 24999.
    return static_cast<LONG>(std::clamp((v - origin) / scale, -2147483648.0, 2147483647.0));
  };
  return POINTL{map(point.x, range.originX, range.scaleX), map(point.y, range.originY, range.scaleY)};
}

// Moves the origin before scaling, matching MapThroughRange, which subtracts the origin and then
// divides. Parts that would change nothing are not written.
int ApplyRangeTransform(RenderPdev* pdev, const RangeTransform& range) {
  if (!pdev) return -1;
  if (MovePageOrigin(pdev, range.originX, range.originY, false) != 0) return -1;
  if (range.angle != 0 && SetPageRotation(pdev, range.angle) != 0) return -1;
  if ((range.scaleX != 1.0f || range.scaleY != 1.0f) && SetPageScale(pdev, range.scaleX, range.scaleY) != 0) return -1;
  return 0;
}

int UndoRangeTransform(RenderPdev* pdev, const RangeTransform& range) {
  if (!pdev) return -1;
  // Undone in the reverse order of applying. The scale has to go first, or the move back would be
  // measured in scaled units and miss the old origin.
  if ((range.scaleX != 1.0f || range.scaleY != 1.0f) &&
      SetPageScale(pdev, 1.0f / range.scaleX, 1.0f / range.scaleY) != 0)
    return -1;
  if (range.angle != 0 && SetPageRotation(pdev, -range.angle) != 0) return -1;
  // Widened before the sign changes, since the lowest 32-bit value has no positive counterpart in
  // 32 bits.
  return MovePageOrigin(pdev, -int64_t{range.originX}, -int64_t{range.originY}, false);
}

}  // namespace render
