/*
 * Builds the structures a graphics driver receives, each held inside a builder that also owns the
 * memory its pointers lead to. Paths, clips, transforms and brushes register the address of their
 * structure when constructed and drop it when destroyed, so a callback that has just that address
 * reaches the builder through Find; surfaces, translations and line attributes are plain data and
 * stay unregistered. A path gathers figures, and an edit discards its enumeration, which the next
 * EnumStart or Enumerate rebuilds. A complex clip holds its own copy of a path, and a pattern
 * brush calls the driver's realize function when its realization is first wanted.
 */
#include "compat/engine_objects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "compat/engine_pixels.h"

namespace compat {

namespace {

std::atomic<ULONG> g_uniq{0};
// The increment comes before the read, so the first number handed out is 1. Surfaces, clips and
// translations draw on this one counter, and its atomic step keeps two threads from getting the
// same number.
ULONG NextUniq() { return ++g_uniq; }

// The live builders, by the address of the object they hand out, so that
// a callback given an object finds its builder (and refuses an object it
// did not make).
template <typename Object, typename Builder>
class Registry {
 public:
  void Add(const Object* object, Builder* builder) {
    std::lock_guard lock(mutex_);
    map_[object] = builder;
  }
  void Remove(const Object* object) {
    std::lock_guard lock(mutex_);
    map_.erase(object);
  }
  // The lock covers the lookup and ends on return, so the caller must keep the builder alive for
  // as long as it uses the result. Null is answered without taking the lock.
  Builder* Find(const Object* object) {
    if (object == nullptr) return nullptr;
    std::lock_guard lock(mutex_);
    auto it = map_.find(object);
    return it == map_.end() ? nullptr : it->second;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const Object*, Builder*> map_;
};

// Being local to the function, the registry is built on first use, so a builder made during static
// initialization finds it ready. It is also complete before that builder's constructor ends, and
// is therefore destroyed after it.
Registry<PATHOBJ, Path>& Paths() {
  static Registry<PATHOBJ, Path> registry;
  return registry;
}
Registry<CLIPOBJ, Clip>& Clips() {
  static Registry<CLIPOBJ, Clip> registry;
  return registry;
}
Registry<XFORMOBJ, Transform>& Transforms() {
  static Registry<XFORMOBJ, Transform> registry;
  return registry;
}
Registry<BRUSHOBJ, Brush>& Brushes() {
  static Registry<BRUSHOBJ, Brush> registry;
  return registry;
}

}  // namespace

ULONG BitsPerPixel(ULONG bitmapFormat) {
  switch (bitmapFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

LONG ScanLineBytes(ULONG bitmapFormat, LONG width) {
  ULONG bits = BitsPerPixel(bitmapFormat);
  if (bits == 0 || width < 0) return 0;
  // Rounds the bits up to whole 32-bit words: 13 pixels of 24 bits are 312, plus 31 is 343, which
  // makes 10 words or 40 bytes. The product is formed in 64 bits so that it cannot overflow before
  // the division.
  return static_cast<LONG>(((static_cast<int64_t>(width) * bits + 31) / 32) * 4);
}

// ---------------------------------------------------------------------------
// Surface

Surface::Surface() = default;
Surface::~Surface() = default;

std::unique_ptr<Surface> Surface::Bitmap(ULONG bitmapFormat, LONG width, LONG height, bool topDown) {
  LONG stride = ScanLineBytes(bitmapFormat, width);
  // A zero stride already covers an unknown format and a width of zero or less; the height needs
  // its own test.
  if (stride == 0 || width < 1 || height < 1) return nullptr;
  std::unique_ptr<Surface> s(new Surface());
  s->bits_.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
  SURFOBJ& so = s->surface_;
  // The handle is the builder's own address, so it is non-null and differs between surfaces alive
  // at the same time.
  so.hsurf = reinterpret_cast<HSURF>(s.get());
  so.sizlBitmap = SIZEL{width, height};
  so.cjBits = static_cast<ULONG>(s->bits_.size());
  // The structure points straight into bits_, which must therefore not be resized once this is
  // set.
  so.pvBits = s->bits_.data();
  if (topDown) {
    so.pvScan0 = s->bits_.data();
    so.lDelta = stride;
  } else {
    so.pvScan0 = s->bits_.data() + static_cast<size_t>(stride) * static_cast<size_t>(height - 1);
    so.lDelta = -stride;
  }
  so.iUniq = NextUniq();
  so.iBitmapFormat = bitmapFormat;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = topDown ? BMF_TOPDOWN : 0;
  return s;
}

std::unique_ptr<Surface> Surface::Device(DHPDEV dhpdev, SIZEL size) {
  std::unique_ptr<Surface> s(new Surface());
  // Fields not set below keep the zeros of the member initializer, so the bit pointers stay null.
  SURFOBJ& so = s->surface_;
  so.hsurf = reinterpret_cast<HSURF>(s.get());
  so.dhpdev = dhpdev;
  so.sizlBitmap = size;
  so.iUniq = NextUniq();
  so.iType = STYPE_DEVICE;
  return s;
}

ULONG Surface::Pixel(LONG x, LONG y) const { return ReadPixel(surface_, x, y); }
void Surface::SetPixel(LONG x, LONG y, ULONG value) { WritePixel(surface_, x, y, value); }
BYTE* Surface::ScanLine(LONG y) { return ScanLineOf(surface_, y); }

// ---------------------------------------------------------------------------
// Path

Path::Path(ULONG maxPointsPerRecord) : maxPoints_(std::max<ULONG>(maxPointsPerRecord, 4)) {
  Paths().Add(&path_, this);
}
// The address must leave the registry before its memory can be reused, or a later object there
// would be taken for this path.
Path::~Path() { Paths().Remove(&path_); }

std::unique_ptr<Path> Path::Make(ULONG maxPointsPerRecord) {
  return std::unique_ptr<Path>(new Path(maxPointsPerRecord));
}

Path* Path::Find(PATHOBJ* path) { return Paths().Find(path); }

// Gives the figure that drawing continues in, adding one when there is none or the last has ended.
// The reference points into figures_, so it holds until another figure is added.
Path::Figure& Path::CurrentFigure() {
  if (figures_.empty() || figures_.back().ended) {
    POINTFIX start{0, 0};
    if (!figures_.empty()) {
      const Figure& last = figures_.back();
      // After a close the current point is the figure's start, else its end.
      if (last.closed || last.segments.empty()) {
        start = last.start;
      } else {
        const Segment& s = last.segments.back();
        start = s.bezier ? s.points[2] : s.points[0];
      }
    }
    figures_.push_back(Figure{start, {}, false, false});
  }
  return figures_.back();
}

void Path::MoveTo(POINTFIX point) {
  ellipse_ = false;
  if (!figures_.empty() && !figures_.back().ended) {
    Figure& f = figures_.back();
    if (f.segments.empty()) {
      f.start = point;  // a move after a move: the last one counts
      Changed();
      return;
    }
    // The figure is ended but not closed, so its last record will carry PD_ENDSUBPATH without
    // PD_CLOSEFIGURE.
    f.ended = true;
  }
  figures_.push_back(Figure{point, {}, false, false});
  Changed();
}

void Path::LineTo(POINTFIX point) {
  // Cleared before Changed runs, because Changed derives PO_ELLIPSE from this flag.
  ellipse_ = false;
  Segment s;
  s.points[0] = point;
  CurrentFigure().segments.push_back(s);
  Changed();
}

void Path::BezierTo(POINTFIX control1, POINTFIX control2, POINTFIX end) {
  ellipse_ = false;
  Segment s;
  s.bezier = true;
  s.points[0] = control1;
  s.points[1] = control2;
  s.points[2] = end;
  CurrentFigure().segments.push_back(s);
  Changed();
}

void Path::CloseFigure() {
  ellipse_ = false;
  // With no open figure, this adds one holding just its start point and closes that.
  Figure& f = CurrentFigure();
  f.closed = true;
  f.ended = true;
  Changed();
}

void Path::AddEllipse(RECTFX bounds) {
  // Must be read before MoveTo below adds a figure.
  const bool alone = figures_.empty();
  // The control points of a quarter lie at 0.5523 of the radius along the
  // tangents (the usual four-curve circle).
  constexpr double kappa = 0.5522847498;
  const double cx = (bounds.xLeft + bounds.xRight) / 2.0, cy = (bounds.yTop + bounds.yBottom) / 2.0;
  const double rx = (bounds.xRight - bounds.xLeft) / 2.0, ry = (bounds.yBottom - bounds.yTop) / 2.0;
  auto at = [](double x, double y) { return POINTFIX{static_cast<FIX>(std::lround(x)), static_cast<FIX>(std::lround(y))}; };
  // For a box from (160, 320) to (800, 640) the centre is (480, 480) and the radii are 320 and
  // 160. The curve starts at (800, 480), its first controls round to (800, 392) and (657, 320),
  // and the first quarter ends at (480, 320).
  MoveTo(at(cx + rx, cy));
  BezierTo(at(cx + rx, cy - kappa * ry), at(cx + kappa * rx, cy - ry), at(cx, cy - ry));
  BezierTo(at(cx - kappa * rx, cy - ry), at(cx - rx, cy - kappa * ry), at(cx - rx, cy));
  BezierTo(at(cx - rx, cy + kappa * ry), at(cx - kappa * rx, cy + ry), at(cx, cy + ry));
  BezierTo(at(cx + kappa * rx, cy + ry), at(cx + rx, cy + kappa * ry), at(cx + rx, cy));
  CloseFigure();
  // Each drawing call above cleared the flag, so it is set last, and Changed runs once more to
  // publish it in path_.fl.
  ellipse_ = alone;
  Changed();
}

// Every edit ends here. It recounts the segments and flags from the figures rather than adjusting
// them, and invalidates the records. A closing line is not counted in cCurves.
void Path::Changed() {
  recordsBuilt_ = false;
  next_ = 0;
  ULONG curves = 0;
  bool beziers = false;
  for (const Figure& f : figures_) {
    curves += static_cast<ULONG>(f.segments.size());
    for (const Segment& s : f.segments) beziers = beziers || s.bezier;
  }
  path_.cCurves = curves;
  path_.fl = (beziers ? PO_BEZIERS : 0) | (ellipse_ ? PO_ELLIPSE : 0);
}

// Cuts each figure into records of one kind within the point limit. With a limit of 4, a start and
// three Beziers give 4, 3 and 3 points: the start shares a record with the first curve, and the
// later curves each begin at the last point of the record before.
void Path::BuildRecords() {
  records_.clear();
  for (const Figure& f : figures_) {
    std::vector<POINTFIX> points{f.start};
    FLONG flags = PD_BEGINSUBPATH;
    bool typed = false;  // whether the record being filled has its kind yet
    bool bezier = false;
    auto flush = [&](FLONG more) {
      records_.push_back(Record{flags | more | (bezier ? PD_BEZIERS : 0), points});
      points.clear();
      // Cleared so that just the first record of a figure carries PD_BEGINSUBPATH.
      flags = 0;
      typed = false;
    };
    for (const Segment& s : f.segments) {
      size_t n = s.bezier ? 3 : 1;
      // A start point alone has no kind yet, so the first segment decides it and no record is cut
      // between them.
      if (typed && s.bezier != bezier) flush(0);
      if (points.size() + n > maxPoints_) flush(0);
      // Set after the flushes, which still label the old record with the old kind.
      bezier = s.bezier;
      typed = true;
      points.insert(points.end(), s.points, s.points + n);
    }
    // There is at least one point here, since each flush in the loop is followed by an insert and
    // a figure without segments still has its start.
    flush(PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0));
  }
  recordsBuilt_ = true;
  next_ = 0;
}

void Path::EnumStart() {
  if (!recordsBuilt_) BuildRecords();
  next_ = 0;
}

// Gives the next record and tells whether more follow, so the last record comes with FALSE and the
// caller must use the data before testing the answer. The points belong to the path and hold until
// its records are rebuilt or it is destroyed.
BOOL Path::Enumerate(PATHDATA* data) {
  if (!recordsBuilt_) BuildRecords();
  if (next_ >= records_.size()) {
    *data = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  Record& r = records_[next_++];
  data->flags = r.flags;
  data->count = static_cast<ULONG>(r.points.size());
  data->pptfx = r.points.data();
  return next_ < records_.size() ? TRUE : FALSE;
}

RECTFX Path::Bounds() const {
  bool any = false;
  RECTFX b{0, 0, 0, 0};
  auto add = [&](POINTFIX p) {
    // The first point sets the box; otherwise the zeros would stretch it to the origin. A path
    // without figures keeps the zeros.
    if (!any) {
      b = RECTFX{p.x, p.y, p.x, p.y};
      any = true;
      return;
    }
    b.xLeft = std::min(b.xLeft, p.x);
    b.yTop = std::min(b.yTop, p.y);
    b.xRight = std::max(b.xRight, p.x);
    b.yBottom = std::max(b.yBottom, p.y);
  };
  for (const Figure& f : figures_) {
    add(f.start);
    for (const Segment& s : f.segments)
      for (size_t i = 0; i < (s.bezier ? 3u : 1u); ++i) add(s.points[i]);
  }
  return b;
}

std::unique_ptr<Path> Path::Copy() const {
  std::unique_ptr<Path> copy(new Path(maxPoints_));
  copy->figures_ = figures_;
  copy->ellipse_ = ellipse_;
  // Fills the copy's own PATHOBJ from the figures, and leaves its enumeration at the start
  // wherever the source's stands.
  copy->Changed();
  return copy;
}

// ---------------------------------------------------------------------------
// Clip

Clip::Clip() { Clips().Add(&clip_, this); }
Clip::~Clip() { Clips().Remove(&clip_); }

Clip* Clip::Find(CLIPOBJ* clip) { return Clips().Find(clip); }

std::unique_ptr<Clip> Clip::Rectangular(RECTL bounds, BYTE complexity) {
  std::unique_ptr<Clip> c(new Clip());
  c->clip_.iUniq = NextUniq();
  c->clip_.rclBounds = bounds;
  c->clip_.iDComplexity = complexity;
  c->clip_.iFComplexity = FC_RECT;
  c->clip_.iMode = TC_RECTANGLES;
  return c;
}

std::unique_ptr<Clip> Clip::Trivial(RECTL bounds) { return Rectangular(bounds, DC_TRIVIAL); }

std::unique_ptr<Clip> Clip::Rectangle(RECTL rect) { return Rectangular(rect, DC_RECT); }

std::unique_ptr<Clip> Clip::Complex(const Path& region) {
  std::unique_ptr<Clip> c(new Clip());
  c->region_ = region.Copy();
  // These are in sixteenths of a pixel. A region from (17, 33) to (160, 161) gives left 1, top 2,
  // right 175 >> 4 = 10 and bottom 176 >> 4 = 11.
  RECTFX b = c->region_->Bounds();
  c->clip_.iUniq = NextUniq();
  // The pixels the bounds touch: floor of the top left, ceiling of the
  // bottom right.
  c->clip_.rclBounds = RECTL{b.xLeft >> 4, b.yTop >> 4, (b.xRight + 15) >> 4, (b.yBottom + 15) >> 4};
  c->clip_.iDComplexity = DC_COMPLEX;
  c->clip_.iFComplexity = FC_COMPLEX;
  c->clip_.iMode = TC_RECTANGLES;
  return c;
}

// ---------------------------------------------------------------------------
// Transform

Transform::Transform(const XFORML& matrix) : matrix_(matrix) { Transforms().Add(&xform_, this); }
Transform::~Transform() { Transforms().Remove(&xform_); }

Transform* Transform::Find(XFORMOBJ* xform) { return Transforms().Find(xform); }

std::unique_ptr<Transform> Transform::Identity() { return General(XFORML{1, 0, 0, 1, 0, 0}); }

std::unique_ptr<Transform> Transform::Scale(FLOATL sx, FLOATL sy, FLOATL dx, FLOATL dy) {
  // The members run eM11, eM12, eM21, eM22, eDx, eDy, which puts the scales on the diagonal.
  return General(XFORML{sx, 0, 0, sy, dx, dy});
}

std::unique_ptr<Transform> Transform::General(const XFORML& matrix) {
  return std::unique_ptr<Transform>(new Transform(matrix));
}

// ---------------------------------------------------------------------------
// Brush

Brush::Brush() { Brushes().Add(&brush_, this); }
Brush::~Brush() { Brushes().Remove(&brush_); }

Brush* Brush::Find(BRUSHOBJ* brush) { return Brushes().Find(brush); }

std::unique_ptr<Brush> Brush::Solid(ULONG color) {
  std::unique_ptr<Brush> b(new Brush());
  b->brush_.iSolidColor = color;
  return b;
}

std::unique_ptr<Brush> Brush::Pattern(const BrushPattern& pattern) {
  std::unique_ptr<Brush> b(new Brush());
  b->brush_.iSolidColor = 0xFFFFFFFFu;
  // This copies pointers, not what they point to: the surfaces and the translation must live until
  // the brush has been realized.
  b->pattern_ = pattern;
  return b;
}

PVOID Brush::Realization() {
  if (brush_.pvRbrush != nullptr) return brush_.pvRbrush;
  // A solid brush has nothing to realize, and the driver is asked once.
  if (pattern_.realize == nullptr || realizeCalls_ > 0) return nullptr;
  // Counted before the call, so a driver that asks for the realization from inside its own
  // function gets null instead of recursing.
  ++realizeCalls_;
  // Forgets blocks allocated earlier, so that one of them is not taken for the result of this
  // call.
  lastAllocation_ = nullptr;
  BOOL realized = pattern_.realize(&brush_, pattern_.target, pattern_.pattern, pattern_.mask, pattern_.xlate,
                                   pattern_.hatch);
  if (!realized) {
    // Drops a pointer the driver may have stored before it failed; the block itself stays in
    // allocations_ until the brush goes.
    brush_.pvRbrush = nullptr;
    return nullptr;
  }
  // A driver may store its result itself or just allocate it. In the second case the latest block
  // counts.
  if (brush_.pvRbrush == nullptr) brush_.pvRbrush = lastAllocation_;
  return brush_.pvRbrush;
}

PVOID Brush::Allocate(ULONG bytes) {
  if (bytes == 0) return nullptr;
  // The block is zeroed. Growth of the vector moves the owning pointers and not the blocks, so
  // addresses given out before stay valid.
  allocations_.push_back(std::unique_ptr<BYTE[]>(new BYTE[bytes]()));
  lastAllocation_ = allocations_.back().get();
  return lastAllocation_;
}

// ---------------------------------------------------------------------------
// Translation

Translation::Translation() = default;
Translation::~Translation() = default;

std::unique_ptr<Translation> Translation::Identity() {
  std::unique_ptr<Translation> t(new Translation());
  t->xlate_.iUniq = NextUniq();
  t->xlate_.flXlate = XO_TRIVIAL;
  return t;
}

std::unique_ptr<Translation> Translation::Table(std::vector<ULONG> entries) {
  std::unique_ptr<Translation> t(new Translation());
  t->entries_ = std::move(entries);
  t->xlate_.iUniq = NextUniq();
  t->xlate_.flXlate = XO_TABLE;
  t->xlate_.iSrcType = static_cast<USHORT>(PAL_INDEXED);
  t->xlate_.cEntries = static_cast<ULONG>(t->entries_.size());
  // Taken after the move, since it must point into the builder's own vector.
  t->xlate_.pulXlate = t->entries_.empty() ? nullptr : t->entries_.data();
  return t;
}

std::unique_ptr<Translation> Translation::Between(USHORT sourceType, USHORT targetType) {
  std::unique_ptr<Translation> t(new Translation());
  t->xlate_.iUniq = NextUniq();
  // Equal types need no conversion; otherwise no flag is set and the two types describe the
  // translation.
  t->xlate_.flXlate = sourceType == targetType ? XO_TRIVIAL : 0;
  t->xlate_.iSrcType = sourceType;
  t->xlate_.iDstType = targetType;
  return t;
}

// ---------------------------------------------------------------------------
// LineAttributes

LineAttributes::LineAttributes() = default;
LineAttributes::~LineAttributes() = default;

std::unique_ptr<LineAttributes> LineAttributes::Cosmetic(LONG width, std::vector<LONG> style, FLONG flags) {
  std::unique_ptr<LineAttributes> a(new LineAttributes());
  for (LONG v : style) {
    FLOAT_LONG e;
    e.l = v;
    a->style_.push_back(e);
  }
  // The flag tells a reader which member of the FLOAT_LONG unions is in use, and here that is the
  // integer one, so a caller's LA_GEOMETRIC is removed.
  a->attrs_.fl = flags & ~LA_GEOMETRIC;
  a->attrs_.elWidth.l = width;
  a->attrs_.cstyle = static_cast<ULONG>(a->style_.size());
  a->attrs_.pstyle = a->style_.empty() ? nullptr : a->style_.data();
  a->attrs_.elStyleState.l = 0;
  return a;
}

std::unique_ptr<LineAttributes> LineAttributes::Geometric(FLOATL width, ULONG join, ULONG endCap, FLOATL miterLimit,
                                                          std::vector<FLOATL> style, FLONG flags) {
  std::unique_ptr<LineAttributes> a(new LineAttributes());
  for (FLOATL v : style) {
    FLOAT_LONG e;
    e.e = v;
    a->style_.push_back(e);
  }
  a->attrs_.fl = flags | LA_GEOMETRIC;
  a->attrs_.iJoin = join;
  a->attrs_.iEndCap = endCap;
  a->attrs_.elWidth.e = width;
  a->attrs_.eMiterLimit = miterLimit;
  a->attrs_.cstyle = static_cast<ULONG>(a->style_.size());
  // Set once the loop is done, because push_back may move the entries.
  a->attrs_.pstyle = a->style_.empty() ? nullptr : a->style_.data();
  a->attrs_.elStyleState.e = 0;
  return a;
}

}  // namespace compat
