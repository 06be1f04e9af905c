/*
 * Draws a path by choosing the simplest PCL XL form for it: one ellipse, one rectangle, or a
 * general path of segments. DrawPath starts the page, sets the clip, classifies the shape, and
 * then for each pass selects pen and brush and emits. The helpers here report success as nonzero,
 * while the stream calls they make report it as 0, hence the many "== 0 ? 1 : 0" turns. The shape
 * functions silence the unused half, pen or brush, after both selections are done.
 * RealizeDeviceBrush stands apart and packs a brush's pattern and palette into one block.
 */
#include "render/pclxl/path_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "compat/windows.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/pclxl/brush_selection.h"
#include "render/pclxl/clip_object.h"
#include "render/pclxl/drawing.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/image_store.h"
#include "render/pclxl/page_store.h"
#include "render/pclxl/path_segments.h"
#include "render/pclxl/scratch_block.h"
#include "render/pclxl/stream_encoder.h"

namespace render {
namespace {

constexpr WORD kDdmResolution = 20;
constexpr WORD kDdmStyleUnit = 467;
constexpr LONG kDefaultStyleUnit = 24;
constexpr LONG kMostLong = std::numeric_limits<LONG>::max();
constexpr LONG kLeastLong = std::numeric_limits<LONG>::min();

// A number as the 16 bits PCL XL takes (truncated, the low bits kept).
WORD Truncate16(double v) {
  // Only NaN differs from itself; it must go first, because converting it to an integer is
  // undefined.
  if (!(v == v)) return 0;
  // The clamp keeps the value inside int64_t before the low bits are taken: 65537 gives 1 and -1
  // gives 65535.
  return static_cast<WORD>(static_cast<int64_t>(std::clamp(v, -9.0e15, 9.0e15)));
}
// Saturates where Truncate16 wraps: 70000 gives 65535, -3 gives 0, and 2.9 gives 2.
WORD ClampWord(double v) {
  if (!(v == v)) return 0;
  return static_cast<WORD>(std::clamp(v, 0.0, 65535.0));
}

// DrawGeneralPath takes an all-zero matrix to mean that no page transform has been written yet.
bool IsNullMatrix(const float m[6]) {
  for (int i = 0; i < 6; ++i)
    if (m[i] != 0) return false;
  return true;
}

// Sets the page transform through the layout recording; -1 on failure.
int SetLayout(RenderPdev* pdev, const float matrix[6]) { return RecordFormPageState(pdev, matrix); }

}  // namespace

BOOL DrawPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
              LINEATTRS* lineAttributes, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG fillOptions,
              ULONG kind) {
  RenderPdev* pdev = RenderPdevOfSurface(surface);
  // The range test relies on the kind constants being consecutive from kPathStroke to
  // kPathStrokeAndFill.
  if (!IsValidRenderPdev(pdev) || !path || kind < kPathStroke || kind > kPathStrokeAndFill) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pdev->PdevFlags & kPdevStartFailed) return FALSE;
  // Reports success with nothing emitted, unlike the failed start above.
  if (pdev->PdevFlags & kPdevPageMarkerA) return TRUE;
  if (EnsurePageStarted(pdev) != 0 || FlushImageStore(pdev, 1) != 0) return FALSE;
  if (!PreparePathClip(pdev, path, clip, kind)) return FALSE;
  const int shape = GetPathShape(path, lineAttributes, xform, kind);
  // A stroked rectangle of no size shows as a dot of round joins.
  LINEATTRS roundJoins{};
  LINEATTRS* strokeAttributes = lineAttributes;
  // Points 1 and 3 are opposite corners, so when they coincide the rectangle has no extent.
  if (shape == kPathShapeRectangle && kind != kPathFill && lineAttributes) {
    PATHDATA first{};
    bool more = false;
    if (FirstPathRecord(path, &first, &more) && first.count >= 4 && first.pptfx[1].x == first.pptfx[3].x &&
        first.pptfx[1].y == first.pptfx[3].y) {
      // The join is changed in a copy, so the caller's attributes keep theirs.
      roundJoins = *lineAttributes;
      roundJoins.iJoin = JOIN_ROUND;
      strokeAttributes = &roundJoins;
    }
  }
  // A second pass repeats the whole drawing with the second-pass pen and brush; the clip and shape
  // are worked out once for both.
  const int passes = IsOverlayDrawing(pdev) && GetOverlaySecondPass(pdev) ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    if (!SelectPathBrushAndPen(pdev, strokeBrush, strokeAttributes, fillBrush, brushOrigin, mix, fillOptions, kind,
                               pass))
      return FALSE;
    int drawn = 0;
    switch (shape) {
      case kPathShapeEllipse: drawn = DrawPathAsEllipse(pdev, path, kind); break;
      case kPathShapeRectangle: drawn = DrawPathAsRectangle(pdev, path, clip, kind); break;
      default: drawn = DrawGeneralPath(pdev, path, lineAttributes, xform, kind); break;
    }
    if (!drawn) return FALSE;
  }
  return TRUE;
}

// Returns 0 on failure. A filled rectangle that the clip merely cuts gets the full page clip here,
// and DrawPathAsRectangle then trims its corners to the clip bounds. Both places use
// ClipCutsRectanglePath with the same bounds and must keep agreeing, or the rectangle would be
// drawn unclipped.
int PreparePathClip(RenderPdev* pdev, PATHOBJ* path, CLIPOBJ* clip, ULONG kind) {
  if (!pdev) return 0;
  const RECTL bounds = PathDeviceBounds(path);
  if (IsOverlayClipExempt(pdev)) return 1;
  if (IsOverlayDrawing(pdev)) return ClipToObject(pdev, clip, nullptr, nullptr);
  // Only a path drawn as one rectangle can be cut by itself; any other
  // path keeps the clip.
  if (kind == kPathFill && clip && ClipCutsRectanglePath(path, clip, bounds) &&
      GetPathShape(path, nullptr, nullptr, kind) == kPathShapeRectangle) {
    // Both branches end with the page clip in force and kClipKindNone recorded, so the next such
    // rectangle needs no reset.
    ClipState& c = pdev->ClipState;
    if (c.state == kClipStateReset) {
      if (ResetClipToPage(pdev) != 0) return 0;
      c.state = kClipKindNone;
    }
    if (c.state != kClipKindNone) {
      if (ResetClipToPage(pdev) != 0) return 0;
      c.state = kClipKindNone;
    }
    return 1;
  }
  return ClipToObject(pdev, clip, &bounds, nullptr);
}

// Line attributes come first, then the pen, then the brush and fill mode. A stroke needs non-null
// line attributes; a plain fill never reads them.
int SelectPathBrushAndPen(RenderPdev* pdev, BRUSHOBJ* strokeBrush, LINEATTRS* lineAttributes, BRUSHOBJ* fillBrush,
                          POINTL* brushOrigin, MIX mix, FLONG fillOptions, ULONG kind, int pass) {
  if (!pdev) return 0;
  if (kind != kPathFill && !SetLineAttributes(pdev, lineAttributes)) return 0;
  const ROP4 rop = MixToRopWord(mix);
  if (kind != kPathFill) {
    if (!SelectBrush(pdev, pass ? kSelectPenSecondPass : kSelectPen, brushOrigin, strokeBrush, &rop)) return 0;
    // A pure stroke stops here; the null brush it needs is set later, just before painting.
    if (kind == kPathStroke) return 1;
  }
  if (!SelectBrush(pdev, pass ? kSelectBrushSecondPass : kSelectBrush, brushOrigin, fillBrush, &rop)) return 0;
  // A fill must name one of the two modes; other options fail the path.
  switch (fillOptions) {
    case FP_ALTERNATEMODE: return SetFillMode(pdev, kFillEvenOdd) == 0 ? 1 : 0;
    case FP_WINDINGMODE: return SetFillMode(pdev, kFillNonZeroWinding) == 0 ? 1 : 0;
    default: return 0;
  }
}

// Geometric lines hold their width and style as floats, cosmetic ones as integers, so LA_GEOMETRIC
// decides which union member is read.
int SetLineAttributes(RenderPdev* pdev, LINEATTRS* la) {
  if (!pdev || !la) return 0;
  if (la->fl & LA_GEOMETRIC) {
    // An unknown join falls back to round, and an unknown cap to 0, the value flat caps get too.
    BYTE join = 1;
    switch (la->iJoin) {
      case JOIN_ROUND: join = 1; break;
      case JOIN_BEVEL: join = 2; break;
      case JOIN_MITER: join = 0; break;
      default: break;
    }
    BYTE cap = 0;
    switch (la->iEndCap) {
      case ENDCAP_ROUND: cap = 1; break;
      case ENDCAP_SQUARE: cap = 2; break;
      default: break;
    }
    if (SetLineJoin(pdev, join) != 0 || SetLineCap(pdev, cap) != 0) return 0;
    // Written as a negation so that NaN also becomes 1. The corrected value is stored back into
    // the caller's structure.
    if (!(la->eMiterLimit >= 1.0f)) la->eMiterLimit = 1.0f;
    // Capped so the conversion to WORD is defined; the uncapped value is still what gets compared
    // and sent.
    const float limit = std::min(la->eMiterLimit, 65535.0f);
    const auto whole = static_cast<WORD>(limit);
    GraphicsStateCache& gs = pdev->GraphicsState;
    // Failures of the miter limit do not fail the line.
    if (static_cast<float>(whole) == la->eMiterLimit) {
      // Whole limits such as 10.0 go out as integers; 2.5 truncates to 2, no longer matches, and
      // takes the real-number branch.
      SetMiterLimit(pdev, whole);
    } else if (gs.miterLimitFraction != la->eMiterLimit) {
      // PCL XL wants the value, then its attribute id, then the operator. The cache changes only
      // after all three are written, so a failed write is not remembered as done.
      if (EmitReal32Value(pdev, la->eMiterLimit) == 0 && EmitAttributeId(pdev, kAttrMiterLength) == 0 &&
          EmitByte(pdev, kOpSetMiterLimit) == 0) {
        gs.miterLimitFraction = la->eMiterLimit;
        gs.miterLimit = 0xFFFF;
      }
    }
    if (SetPenWidth(pdev, ClampWord(la->elWidth.e)) != 0) return 0;
    return EmitStyledDash(pdev, la->cstyle, la->pstyle, la->elStyleState, la->fl, 1);
  }
  if (SetPenWidth(pdev, ClampWord(la->elWidth.l)) != 0) return 0;
  if (la->fl & LA_ALTERNATE) {
    // One unit on, one unit off, with multiplier 1 so the units are not scaled.
    FLOAT_LONG alternate[2];
    alternate[0].l = alternate[1].l = 1;
    return EmitStyledDash(pdev, 2, alternate, la->elStyleState, la->fl, 1);
  }
  const uintptr_t unit = QueryDdmValue(pdev, kDdmStyleUnit, 8, 1);
  // A setting outside 1 to 24 falls back to 24.
  const LONG n = unit >= 1 && unit <= 24 ? static_cast<LONG>(unit) : kDefaultStyleUnit;
  // Scales style units from 600 dpi to the device: 24 at 600 dpi stays 24, and at 300 dpi gives
  // 12, so a style entry of 3 becomes 36.
  const LONG multiplier = n * GetDdmShort(pdev, kDdmResolution) / 600;
  return EmitStyledDash(pdev, la->cstyle, la->pstyle, la->elStyleState, la->fl, multiplier);
}

// Every path returns 1, so a dash that cannot be set never fails the line.
int EmitStyledDash(RenderPdev* pdev, ULONG count, const FLOAT_LONG* style, FLOAT_LONG state, FLONG flags,
                   LONG multiplier) {
  if (!pdev) return 1;
  if (count == 0 || !style) {
    SetSolidLine(pdev);
    return 1;
  }
  const bool geometric = (flags & LA_GEOMETRIC) != 0;
  const WORD n = static_cast<WORD>(std::min<ULONG>(count, 65535));
  const auto value = [&](ULONG i) -> double { return geometric ? static_cast<double>(style[i].e) : static_cast<double>(style[i].l); };
  double offset = geometric ? static_cast<double>(state.e) : static_cast<double>(state.l);
  ScratchBlock<WORD> elements(n);
  if (!elements) return 1;
  // PCL XL dashes begin with a drawn element. To begin with a gap, the last entry is moved to the
  // front and the offset skips it. Style {3, 1} with multiplier 24 and state 0 becomes {24, 72}
  // with offset 24, so the line opens with the gap of 72.
  if (flags & LA_STARTGAP) {
    elements[0] = Truncate16(multiplier * value(n - 1));
    for (WORD i = 1; i < n; ++i) elements[i] = Truncate16(multiplier * value(i - 1));
    offset += value(n - 1);
  } else {
    for (WORD i = 0; i < n; ++i) elements[i] = Truncate16(multiplier * value(i));
  }
  SetLineDash(pdev, n, elements.get(), Truncate16(multiplier * offset));
  return 1;
}

// The path's bounding box alone defines the ellipse, so the caller must already have recognised
// the shape.
int DrawPathAsEllipse(RenderPdev* pdev, PATHOBJ* path, ULONG kind) {
  if (!pdev || !path) return 0;
  if (kind == kPathStroke && SetNullBrush(pdev) != 0) return 0;
  if (kind == kPathFill && SetNullPen(pdev) != 0) return 0;
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  // Bounds are in 28.4 fixed point; the shift drops the sixteenths, rounding down: 40 (2.5 pixels)
  // gives 2 and -8 gives -1.
  return EmitEllipse(pdev, RECTL{b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4}) == 0 ? 1 : 0;
}

int DrawPathAsRectangle(RenderPdev* pdev, PATHOBJ* path, CLIPOBJ* clip, ULONG kind) {
  if (!pdev || !path) return 0;
  const RECTL bounds = PathDeviceBounds(path);
  PATHDATA first{};
  bool more = false;
  // Exactly one record in rectangle form is accepted; further records mean failure.
  if (!FirstPathRecord(path, &first, &more) || more || !IsRectangleRecord(first)) return 0;
  const POINTFIX a = first.pptfx[1], c = first.pptfx[3];
  // The path may run in either direction, so the corners are sorted first.
  RECT r{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  // IntersectRect treats a rectangle without width or height as empty, so a flat one grows by a
  // sixteenth of a pixel: 32..32 becomes 32..33. The limit test prevents overflow.
  if ((r.left == r.right || r.top == r.bottom) && r.right < kMostLong && r.bottom < kMostLong) {
    ++r.right;
    ++r.bottom;
  }
  if (kind == kPathFill && ClipCutsRectanglePath(path, clip, bounds)) {
    const RECTL& cb = clip->rclBounds;
    // The clip's pixels in 28.4, kept within 32 bits.
    const auto fix = [](LONG v) {
      // The product is taken in 64 bits: 200000000 pixels would be 3200000000, which is held at
      // the largest LONG.
      return static_cast<LONG>(std::clamp<int64_t>(int64_t{v} * 16, kLeastLong, kMostLong));
    };
    const RECT clipFix{fix(cb.left), fix(cb.top), fix(cb.right), fix(cb.bottom)};
    // Nothing of it is inside the clip: nothing to draw.
    if (!IntersectRect(&r, &r, &clipFix)) return 1;
  }
  if (kind == kPathStroke && SetNullBrush(pdev) != 0) return 0;
  if (kind == kPathFill && SetNullPen(pdev) != 0) return 0;
  return EmitRectangle(pdev, RECTL{r.left >> 4, r.top >> 4, r.right >> 4, r.bottom >> 4}) == 0 ? 1 : 0;
}

// The path is written before the page transform changes, so the combined transform covers only the
// painting, where it shapes the pen of a geometric line. Fills and untransformed lines paint
// directly.
int DrawGeneralPath(RenderPdev* pdev, PATHOBJ* path, LINEATTRS* lineAttributes, XFORMOBJ* transform, ULONG kind) {
  if (!pdev || !path) return 0;
  if (!EmitPathObject(pdev, path, nullptr)) return 0;
  if (kind == kPathFill) return PaintPath(pdev, kind);
  XFORML world{};
  const bool transformed = lineAttributes && (lineAttributes->fl & LA_GEOMETRIC) && transform &&
                           XFORMOBJ_iGetXform(transform, &world) != GX_IDENTITY;
  PageTransformCache* cache = pdev->JobResources.PageTransforms;
  // Without a cache entry there is no transform to combine with or put back, so the path is
  // painted under the current one.
  if (!transformed || !cache || !cache->entry) return PaintPath(pdev, kind);
  // The page transform in force; none written since the page's reset is
  // the default one.
  float kept[6];
  // Copied, since the values from before SetLayout are needed again for the restore.
  std::memcpy(kept, cache->entry->matrix, sizeof kept);
  if (IsNullMatrix(kept)) {
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(kept, identity, sizeof kept);
  }
  float line[6] = {world.eM11, world.eM12, world.eM21, world.eM22, world.eDx, world.eDy};
  // A pure scale keeps only its two diagonal factors. Scales of 2 and 3 over the identity give {2,
  // 0, 0, 3, 0, 0}.
  if (XFORMOBJ_iGetXform(transform, nullptr) == GX_SCALE) {
    line[1] = line[2] = line[4] = line[5] = 0;
  }
  float combined[6];
  MultiplyTransforms(combined, line, kept);
  if (SetLayout(pdev, combined) != 0) return 0;
  const int painted = PaintPath(pdev, kind);
  // Runs even when painting failed, so later objects do not inherit the pen's transform.
  const int restored = SetLayout(pdev, kept);
  return painted && restored != -1 ? 1 : 0;
}

// Stroke and fill together keep both pen and brush; otherwise the unused one is set to null before
// the operator.
int PaintPath(RenderPdev* pdev, ULONG kind) {
  if (!pdev) return 0;
  if (kind == kPathStroke && SetNullBrush(pdev) != 0) return 0;
  if (kind == kPathFill && SetNullPen(pdev) != 0) return 0;
  return EmitByte(pdev, kOpPaintPath) == 0 ? 1 : 0;
}

// Builds one block holding the RealizedBrush header, then the rows, then the palette. Hatches
// below kFirstPatternHatch get no rows, only header and palette.
BOOL RealizeDeviceBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  if (!brush || !target || !pattern || !xlate || !IsValidRenderPdev(RenderPdevOfSurface(target))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool patterned = hatch >= kFirstPatternHatch;
  const LONG width = pattern->sizlBitmap.cx, height = pattern->sizlBitmap.cy;
  int sourceBits = 0, bits = 0;
  uint64_t rowBytes = 0, rowsSize = 0, sourceRow = 0;
  if (patterned) {
    switch (pattern->iBitmapFormat) {
      case BMF_1BPP: sourceBits = bits = 1; break;
      case BMF_4BPP: sourceBits = bits = 4; break;
      case BMF_8BPP: sourceBits = bits = 8; break;
      // 16 and 32 bit pixels are stored as 24 bit; the indexed formats keep their depth.
      case BMF_16BPP: sourceBits = 16, bits = 24; break;
      case BMF_24BPP: sourceBits = 24, bits = 24; break;
      case BMF_32BPP: sourceBits = 32, bits = 24; break;
      default: return FALSE;
    }
    if (width <= 0 || height <= 0 || !pattern->pvScan0) return FALSE;
    // Stored rows are padded to 4 bytes: 5 pixels at 24 bits need 15 bytes and take 16.
    rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
    rowsSize = rowBytes * uint64_t(height);
    // Every scan line read must lie in the pattern's bits.
    sourceRow = (uint64_t(width) * sourceBits + 7) / 8;
    const int64_t delta = pattern->lDelta;
    // The stride is negative when rows run upward in memory, so its magnitude is compared.
    if (uint64_t(delta < 0 ? -delta : delta) < sourceRow) return FALSE;
    if (pattern->pvBits && pattern->cjBits) {
      const auto* scan0 = static_cast<const BYTE*>(pattern->pvScan0);
      const auto* bitsStart = static_cast<const BYTE*>(pattern->pvBits);
      // Finds the lowest and highest bytes read for either direction. With 8 rows of 1 byte,
      // stride -4 and scan0 at offset 28, low is 0 and high is 29.
      const int64_t last = delta * (height - 1);
      const int64_t low = (scan0 - bitsStart) + std::min<int64_t>(0, last);
      const int64_t high = (scan0 - bitsStart) + std::max<int64_t>(0, last) + int64_t(sourceRow);
      if (low < 0 || high > int64_t(pattern->cjBits)) return FALSE;
    }
  }
  const uint64_t entries = (xlate->flXlate & XO_TABLE) && xlate->pulXlate ? xlate->cEntries : 0;
  const uint64_t total = rowsSize + 4 * entries + sizeof(RealizedBrush);
  // The allocation size is a ULONG, so a larger total must be refused before the cast.
  if (total > 0xFFFFFFFFull) return FALSE;
  auto* record = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(brush, static_cast<ULONG>(total)));
  if (!record) return FALSE;
  // Also clears the row padding, which the copy loop never writes.
  std::memset(record, 0, static_cast<size_t>(total));
  RealizedBrush header{};
  if (patterned) {
    header.width = width;
    header.height = height;
  }
  header.format = bits == 1 ? BMF_1BPP : bits == 4 ? BMF_4BPP : bits == 8 ? BMF_8BPP : BMF_24BPP;
  if (!patterned) header.format = pattern->iBitmapFormat;
  // The loop below stores rows from the top down whatever the source order, so the flag is forced
  // on.
  header.flags = pattern->fjBitmap | BMF_TOPDOWN;
  header.paletteEntries = static_cast<DWORD>(entries);
  header.paletteOffset = static_cast<DWORD>(rowsSize + sizeof(RealizedBrush));
  header.hatch = hatch;
  std::memcpy(record, &header, sizeof header);
  if (entries) std::memcpy(record + header.paletteOffset, xlate->pulXlate, static_cast<size_t>(4 * entries));
  BYTE* rows = record + sizeof(RealizedBrush);
  const auto* scan0 = static_cast<const BYTE*>(pattern->pvScan0);
  for (LONG y = 0; patterned && y < height; ++y) {
    const BYTE* source = scan0 + static_cast<ptrdiff_t>(y) * pattern->lDelta;
    BYTE* out = rows + static_cast<size_t>(y) * rowBytes;
    if (bits != 24) {
      // Indexed pixels are copied untranslated; their colours come from the palette stored after
      // the rows.
      std::memcpy(out, source, static_cast<size_t>(sourceRow));
      continue;
    }
    for (LONG x = 0; x < width; ++x) {
      ULONG pixel = 0;
      switch (sourceBits) {
        case 16: pixel = XLATEOBJ_iXlate(xlate, ULONG{source[2 * x]} | (ULONG{source[2 * x + 1]} << 8)); break;
        case 24:
          pixel = ULONG{source[3 * x]} | (ULONG{source[3 * x + 1]} << 8) | (ULONG{source[3 * x + 2]} << 16);
          break;
        default: {
          ULONG value = 0;
          // Copied bytewise because a pixel's address need not be aligned for a ULONG.
          std::memcpy(&value, source + 4 * static_cast<size_t>(x), 4);
          pixel = XLATEOBJ_iXlate(xlate, value);
          break;
        }
      }
      // Lowest byte first: 0x332211 is stored as 11 22 33.
      out[3 * x] = static_cast<BYTE>(pixel);
      out[3 * x + 1] = static_cast<BYTE>(pixel >> 8);
      out[3 * x + 2] = static_cast<BYTE>(pixel >> 16);
    }
  }
  brush->pvRbrush = record;
  return TRUE;
}

}  // namespace render
