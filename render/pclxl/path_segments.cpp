/*
 * Writes a GDI path, or a list of path records, as PCL XL path operators, and tells ellipses and
 * rectangles from general paths. EmitPathObject fits one range to the whole path and passes each
 * record to EmitRecord, which sets the cursor and maps the points. EmitSegments then cuts them
 * into runs: MeasureRun finds how many points share a type and EmitRun writes them. The `current`
 * point goes through all of these, as relative points start from it. The segment functions answer
 * 0 or -1, EmitPathObject 1 or 0.
 */
#include "render/pclxl/path_segments.h"

#include <algorithm>

#include "compat/windows.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/scratch_block.h"
#include "render/pclxl/stream_encoder.h"

namespace render {
namespace {

// NumberOfPoints is written as a 16-bit value. 65535 is also a multiple of 3, so a full run holds
// whole curves.
constexpr DWORD kMostRunPoints = 65535;

// The point types as a set, one bit each.
constexpr BYTE kSetUByte = 1 << kPointUByte;
constexpr BYTE kSetSByte = 1 << kPointSByte;
constexpr BYTE kSetUInt16 = 1 << kPointUInt16;
constexpr BYTE kSetSInt16 = 1 << kPointSInt16;
constexpr BYTE kSetAll = kSetUByte | kSetSByte | kSetUInt16 | kSetSInt16;

// 200 fits all but sbyte, -5 both signed types, 40000 just uint16, and 70000 none.
BYTE TypesOf(int64_t v) {
  BYTE set = 0;
  if (v >= 0 && v <= 255) set |= kSetUByte;
  if (v >= -128 && v <= 127) set |= kSetSByte;
  if (v >= 0 && v <= 65535) set |= kSetUInt16;
  if (v >= -32768 && v <= 32767) set |= kSetSInt16;
  return set;
}
// Both coordinates of a point share one type: 200 with -5 leaves sint16.
BYTE TypesOf(int64_t x, int64_t y) { return TypesOf(x) & TypesOf(y); }

// The type chosen from a set, in the order sbyte, ubyte, sint16, uint16;
// false for an empty set.
bool Choose(BYTE set, BYTE* type) {
  // One-byte types come before two-byte ones, so the choice is the narrowest.
  static constexpr BYTE kOrder[] = {kPointSByte, kPointUByte, kPointSInt16, kPointUInt16};
  for (const BYTE t : kOrder)
    if (set & (1 << t)) {
      *type = t;
      return true;
    }
  return false;
}
DWORD BytesPerPoint(BYTE type) { return type == kPointUByte || type == kPointSByte ? 2 : 4; }

// A coordinate of a run, absolute under the range or relative to its
// reference, as written.
int64_t Absolute(const RangeTransform& range, LONG v, bool x) {
  // Worked out in double, so the subtraction can't overflow a LONG; the cast cuts towards zero.
  const double origin = x ? range.originX : range.originY;
  return static_cast<int64_t>((v - origin) / (x ? range.scaleX : range.scaleY));
}
int64_t Relative(const RangeTransform& range, LONG v, LONG reference, bool x) {
  return static_cast<int64_t>((static_cast<double>(v) - reference) / (x ? range.scaleX : range.scaleY));
}

// The sets hold the types that fit all `count` points so far, so an empty run starts with all of
// them.
struct Run {
  DWORD count = 0;
  BYTE absoluteSet = kSetAll;
  BYTE relativeSet = kSetAll;
};

// The longest run from `points` (at most `limit` points) that one absolute
// or one relative type holds. The reference of a relative point is the
// point before it, for Beziers the end of the curve before.
Run MeasureRun(const POINTL* points, DWORD limit, POINTL reference, const RangeTransform& range, bool bezier) {
  Run run;
  for (DWORD j = 0; j < limit && j < kMostRunPoints; ++j) {
    const POINTL p = points[j];
    const BYTE a = run.absoluteSet & TypesOf(Absolute(range, p.x, true), Absolute(range, p.y, false));
    const BYTE r = run.relativeSet & TypesOf(Relative(range, p.x, reference.x, true),
                                             Relative(range, p.y, reference.y, false));
    // The run goes on while either kind has a type left. Breaking before the sets are stored keeps
    // them true for the counted points.
    if (a == 0 && r == 0) break;
    run.absoluteSet = a;
    run.relativeSet = r;
    ++run.count;
    if (!bezier || (j + 1) % 3 == 0) reference = p;
  }
  return run;
}

// Low byte first, negative values in two's complement: -5 is FB, or FB FF in two bytes.
void PutCoordinate(BYTE* out, DWORD& at, int64_t v, BYTE type) {
  const auto u = static_cast<uint32_t>(v);
  out[at++] = static_cast<BYTE>(u);
  if (BytesPerPoint(type) == 4) out[at++] = static_cast<BYTE>(u >> 8);
}

// One run: the range's origin, NumberOfPoints, PointType, the operator and
// the points, the origin set back.
int EmitRun(RenderPdev* pdev, const POINTL* points, POINTL reference, const RangeTransform& range, const Run& run,
            bool bezier) {
  BYTE absolute = 0, relative = 0;
  const bool hasAbsolute = Choose(run.absoluteSet, &absolute);
  const bool hasRelative = Choose(run.relativeSet, &relative);
  // Absolute wins just when it is narrower or relative has no type; a tie goes to relative.
  const bool useAbsolute = hasAbsolute && (!hasRelative || BytesPerPoint(absolute) < BytesPerPoint(relative));
  const BYTE type = useAbsolute ? absolute : relative;
  const BYTE op = bezier ? (useAbsolute ? kOpBezierPath : kOpBezierRelPath) : (useAbsolute ? kOpLinePath : kOpLineRelPath);
  const DWORD length = run.count * BytesPerPoint(type);
  if (ApplyRangeTransform(pdev, range) != 0) return -1;
  if (EmitUInt16Value(pdev, static_cast<WORD>(run.count)) || EmitAttributeId(pdev, kAttrNumberOfPoints) ||
      EmitUByteValue(pdev, type) || EmitAttributeId(pdev, kAttrPointType) || EmitByte(pdev, op) ||
      EmitDataLength(pdev, length))
    return -1;
  // The points in pieces of a small buffer.
  BYTE chunk[512];
  DWORD fill = 0;
  for (DWORD j = 0; j < run.count; ++j) {
    const POINTL p = points[j];
    int64_t x = 0, y = 0;
    if (useAbsolute) {
      x = Absolute(range, p.x, true);
      y = Absolute(range, p.y, false);
    } else {
      x = Relative(range, p.x, reference.x, true);
      y = Relative(range, p.y, reference.y, false);
      // Must move as in MeasureRun, or the differences would not be those the type was chosen for.
      if (!bezier || (j + 1) % 3 == 0) reference = p;
    }
    PutCoordinate(chunk, fill, x, type);
    PutCoordinate(chunk, fill, y, type);
    // Sends the buffer when another point of 4 bytes might not fit, and after the last point.
    if (fill + 4 > sizeof chunk || j + 1 == run.count) {
      if (!pdev->Output || WriteStreamBytes(pdev->Output, fill, chunk) < 0) return -1;
      fill = 0;
    }
  }
  return UndoRangeTransform(pdev, range);
}

int EmitSegments(RenderPdev* pdev, DWORD count, const POINTL* points, POINTL* current, bool bezier) {
  if (!pdev || !current || (count && !points)) return -1;
  if (bezier && count % 3 != 0) return -1;
  DWORD i = 0;
  while (i < count) {
    RangeTransform range = ComputeRangeTransform(nullptr, 0);
    Run run;
    // The first attempt uses the range of no points, the second one fitted to the next point or
    // curve. If that holds nothing either, the path fails instead of looping for ever.
    for (int attempt = 0;; ++attempt) {
      run = MeasureRun(points + i, count - i, *current, range, bezier);
      if (bezier && run.count % 3 != 0) {
        // Whole curves only; their types may be wider than those of the
        // point that was cut off.
        run = MeasureRun(points + i, run.count - run.count % 3, *current, range, bezier);
      }
      if (run.count >= (bezier ? 3u : 1u)) break;
      if (attempt > 0) return -1;
      if (bezier) {
        // Safe to index, as whole curves remain. The current point is included because relative
        // points are measured from it.
        const POINTL next[4] = {*current, points[i], points[i + 1], points[i + 2]};
        range = ComputeRangeTransform(next, 4);
      } else {
        range = ComputeRangeTransform(points + i, 1);
      }
    }
    if (EmitRun(pdev, points + i, *current, range, run, bezier) != 0) return -1;
    i += run.count;
    *current = points[i - 1];
  }
  return 0;
}

// From 28.4 fixed point to whole pixels, rounding down, also below zero.
POINTL DevicePoint(const POINTFIX& p) { return POINTL{p.x >> 4, p.y >> 4}; }

RECTFX ListBounds(const PathRecordList& list) {
  RECTFX b{0, 0, 0, 0};
  // The first point starts the bounds; starting from zero would pull the origin into them.
  bool any = false;
  for (ULONG r = 0; r < list.count; ++r) {
    const PATHDATA& d = list.records[r];
    for (ULONG k = 0; d.pptfx && k < d.count; ++k) {
      const POINTFIX& p = d.pptfx[k];
      if (!any) {
        b = RECTFX{p.x, p.y, p.x, p.y};
        any = true;
      }
      b.xLeft = std::min(b.xLeft, p.x);
      b.yTop = std::min(b.yTop, p.y);
      b.xRight = std::max(b.xRight, p.x);
      b.yBottom = std::max(b.yBottom, p.y);
    }
  }
  return b;
}

// One record of a path under the path's range.
int EmitRecord(RenderPdev* pdev, const PATHDATA& record, const RangeTransform& range, POINTL* current) {
  if (record.count == 0 || !record.pptfx) return 1;
  ULONG first = 0;
  // The first point of a figure becomes the cursor and is not drawn to.
  if (record.flags & PD_BEGINSUBPATH) {
    const POINTL start = MapThroughRange(range, DevicePoint(record.pptfx[0]));
    if (SetCursor(pdev, start.x, start.y) != 0) return 0;
    *current = start;
    first = 1;
  }
  // Counted without the start point: a Bezier record of 4 points that begins a figure holds one
  // curve.
  const ULONG rest = record.count - first;
  if ((record.flags & PD_BEZIERS) && rest % 3 != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (rest > 0) {
    ScratchBlock<POINTL> points(rest);
    if (!points) return 0;
    for (ULONG k = 0; k < rest; ++k) points[k] = MapThroughRange(range, DevicePoint(record.pptfx[first + k]));
    const int written = (record.flags & PD_BEZIERS) ? EmitBezierSegments(pdev, rest, points.get(), current)
                                                    : EmitLineSegments(pdev, rest, points.get(), current);
    if (written != 0) return 0;
  }
  if ((record.flags & PD_ENDSUBPATH) && (record.flags & PD_CLOSEFIGURE) && EmitByte(pdev, kOpCloseSubPath) != 0)
    return 0;
  return 1;
}

}  // namespace

int EmitLineSegments(RenderPdev* pdev, DWORD count, const POINTL* points, POINTL* current) {
  return EmitSegments(pdev, count, points, current, false);
}

int EmitBezierSegments(RenderPdev* pdev, DWORD count, const POINTL* points, POINTL* current) {
  return EmitSegments(pdev, count, points, current, true);
}

int EmitPathObject(RenderPdev* pdev, PATHOBJ* path, const PathRecordList* list) {
  if (!pdev || (!path && !list) || (list && list->count && !list->records)) return 0;
  RECTFX bounds{0, 0, 0, 0};
  if (list) {
    bounds = ListBounds(*list);
  } else {
    PATHOBJ_vGetBounds(path, &bounds);
  }
  const POINTL corners[2] = {DevicePoint(POINTFIX{bounds.xLeft, bounds.yTop}),
                             DevicePoint(POINTFIX{bounds.xRight, bounds.yBottom})};
  const RangeTransform range = ComputeRangeTransform(corners, 2);
  if (ApplyRangeTransform(pdev, range) != 0 || EmitByte(pdev, kOpNewPath) != 0) return 0;
  // Kept across records, since a figure may continue in the next one.
  POINTL current{0, 0};
  int result = 1;
  if (list) {
    for (ULONG r = 0; result && r < list->count; ++r) result = EmitRecord(pdev, list->records[r], range, &current);
  } else {
    PATHOBJ_vEnumStart(path);
    BOOL more = FALSE;
    do {
      PATHDATA record{};
      // The last record comes together with FALSE, so it is written before `more` is tested.
      more = PATHOBJ_bEnum(path, &record);
      result = EmitRecord(pdev, record, range, &current);
    } while (result && more);
  }
  // Undone also after a failed record, so that the range does not stay in force.
  if (UndoRangeTransform(pdev, range) != 0) return 0;
  return result;
}

bool IsRectangleRecord(const PATHDATA& r) {
  if (r.count != 4 || !r.pptfx || (r.flags & PD_BEZIERS) || !(r.flags & PD_CLOSEFIGURE)) return false;
  const POINTFIX* p = r.pptfx;
  // The first edge must be horizontal; a rectangle that starts down its side is taken as a general
  // path.
  return p[1].y == p[0].y && p[2].x == p[1].x && p[3].y == p[2].y && p[3].x == p[0].x;
}

bool FirstPathRecord(PATHOBJ* path, PATHDATA* record, bool* more) {
  *record = PATHDATA{};
  *more = false;
  if (!path) return false;
  PATHOBJ_vEnumStart(path);
  *more = PATHOBJ_bEnum(path, record) != FALSE;
  // Rewound again, so that a later enumeration starts at the first record.
  PATHOBJ_vEnumStart(path);
  return record->count != 0;
}

int GetPathShape(PATHOBJ* path, const LINEATTRS* lineAttributes, XFORMOBJ* transform, ULONG kind) {
  if (!path) return kPathShapeGeneral;
  // A geometric stroke under a transform needs its pen transformed too, so it can't take the short
  // forms; a fill (2) can.
  if (kind != 2 && lineAttributes && (lineAttributes->fl & LA_GEOMETRIC) && transform &&
      XFORMOBJ_iGetXform(transform, nullptr) != GX_IDENTITY)
    return kPathShapeGeneral;
  if (path->fl & PO_ELLIPSE) return kPathShapeEllipse;
  PATHDATA first{};
  bool more = false;
  if (FirstPathRecord(path, &first, &more) && !more && IsRectangleRecord(first)) return kPathShapeRectangle;
  return kPathShapeGeneral;
}

int ClipCutsRectanglePath(PATHOBJ* path, const CLIPOBJ* clip, const RECTL& bounds) {
  if (!clip || clip->iDComplexity != DC_RECT) return 0;
  const RECTL& c = clip->rclBounds;
  if (bounds.left >= c.left && bounds.top >= c.top && bounds.right <= c.right && bounds.bottom <= c.bottom) return 0;
  // Without a path, the bounds alone decide.
  if (!path) return 1;
  PATHDATA first{};
  bool more = false;
  return FirstPathRecord(path, &first, &more) && IsRectangleRecord(first) ? 1 : 0;
}

RECTL PathDeviceBounds(PATHOBJ* path) {
  RECTFX b{0, 0, 0, 0};
  if (path) PATHOBJ_vGetBounds(path, &b);
  // In 64 bits: a right edge near the end of the range would overflow.
  return RECTL{b.xLeft >> 4, b.yTop >> 4, static_cast<LONG>((int64_t{b.xRight} + 16) >> 4),
               static_cast<LONG>((int64_t{b.yBottom} + 16) >> 4)};
}

}  // namespace render
