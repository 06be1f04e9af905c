// The graphics engine's objects, made the way the engine makes them for a
// driver's drawing functions (compat/winddi.h): surfaces, clips, paths,
// transforms, brushes, colour translations and line attributes. Each builder
// owns its object and everything the object points to; get() gives the
// object as the driver sees it, valid while the builder lives. The engine's
// callbacks (CLIPOBJ_ppoGetPath, PATHOBJ_bEnum, XFORMOBJ_bApplyXform,
// BRUSHOBJ_pvGetRbrush, ...) work on the objects made here.
//
// Builders are neither copied nor moved (the objects they hand out point into
// them); the factories give them in a unique_ptr.
#pragma once

#include <memory>
#include <vector>

#include "compat/winddi.h"

namespace compat {

// Bits per pixel of a BMF_ format (1, 4, 8, 16, 24, 32), 0 for another.
KP_API ULONG BitsPerPixel(ULONG bitmapFormat);
// Bytes of one scan line of `width` pixels, padded to a multiple of 4; 0
// for an unknown format or a negative width.
KP_API LONG ScanLineBytes(ULONG bitmapFormat, LONG width);

// A 28.4 fixed-point point of whole pixels.
constexpr POINTFIX FixPoint(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

// A bitmap surface (STYPE_BITMAP) whose zeroed bits it owns, or a device
// surface (STYPE_DEVICE) with no bits.
class KP_API Surface {
 public:
  // A bitmap of a BMF_ format; null for an unknown format or a size below 1.
  // Top-down: pvScan0 is the first scan line in memory and lDelta positive;
  // bottom-up: pvScan0 is the last scan line in memory and lDelta negative.
  static std::unique_ptr<Surface> Bitmap(ULONG bitmapFormat, LONG width, LONG height, bool topDown);
  // The device's surface: dhpdev and size as given.
  static std::unique_ptr<Surface> Device(DHPDEV dhpdev, SIZEL size);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  SURFOBJ* get() { return &surface_; }
  const SURFOBJ* get() const { return &surface_; }

  // The pixel value at (x, y) of a bitmap, (0, 0) being the top left; a 1-
  // and 4-bit pixel's first pixel is in the high bits of its byte, wider
  // pixels are little-endian. Outside the bitmap: Pixel gives 0, SetPixel
  // does nothing.
  ULONG Pixel(LONG x, LONG y) const;
  void SetPixel(LONG x, LONG y, ULONG value);
  // The first byte of scan line y (0 the top one) of a bitmap; null outside.
  BYTE* ScanLine(LONG y);

 private:
  Surface();
  SURFOBJ surface_{};
  std::vector<BYTE> bits_;
};

// A path of figures in 28.4 fixed point. PATHOBJ_bEnum gives it in records
// of at most `maxPointsPerRecord` points (at least 4, so that a figure's
// first Bezier fits with the point it starts at); a record holds either
// lines or Beziers, never both.
class KP_API Path {
 public:
  static std::unique_ptr<Path> Make(ULONG maxPointsPerRecord = 64);
  ~Path();
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  // A new figure starting at `point`; ends the figure before it.
  void MoveTo(POINTFIX point);
  // A line or a Bezier curve from the current point; a figure without a
  // MoveTo starts at (0, 0).
  void LineTo(POINTFIX point);
  void BezierTo(POINTFIX control1, POINTFIX control2, POINTFIX end);
  // Closes the current figure (a line back to its start) and ends it.
  void CloseFigure();
  // An ellipse inscribed in `bounds` as its own closed figure: four Bezier
  // quarters from the middle of the right edge, counter-clockwise on the
  // page. A path that holds nothing else is marked PO_ELLIPSE, as the
  // engine marks the path of an Ellipse call.
  void AddEllipse(RECTFX bounds);

  PATHOBJ* get() { return &path_; }

  // For the engine's callbacks.
  struct Segment {
    bool bezier = false;
    POINTFIX points[3]{};  // a line uses points[0]
  };
  struct Figure {
    POINTFIX start{};
    std::vector<Segment> segments;
    bool closed = false;
    bool ended = false;
  };
  static Path* Find(PATHOBJ* path);
  std::unique_ptr<Path> Copy() const;
  void EnumStart();
  BOOL Enumerate(PATHDATA* data);
  RECTFX Bounds() const;
  bool Empty() const { return figures_.empty(); }

 private:
  explicit Path(ULONG maxPointsPerRecord);
  Figure& CurrentFigure();
  void Changed();
  void BuildRecords();

  struct Record {
    FLONG flags = 0;
    std::vector<POINTFIX> points;
  };
  PATHOBJ path_{};
  ULONG maxPoints_;
  std::vector<Figure> figures_;
  std::vector<Record> records_;
  bool ellipse_ = false;  // only AddEllipse made the path
  bool recordsBuilt_ = false;
  size_t next_ = 0;
};

// A clip: trivial (nothing clipped), one rectangle, or a complex region
// given by a path (its bounds are the pixels the path's bounds touch).
class KP_API Clip {
 public:
  static std::unique_ptr<Clip> Trivial(RECTL bounds = {});
  static std::unique_ptr<Clip> Rectangle(RECTL rect);
  // A copy of `region` is kept; CLIPOBJ_ppoGetPath hands out copies of it.
  static std::unique_ptr<Clip> Complex(const Path& region);
  ~Clip();
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  CLIPOBJ* get() { return &clip_; }

  // For the engine's callbacks.
  static Clip* Find(CLIPOBJ* clip);
  const Path* Region() const { return region_.get(); }

 private:
  Clip();
  // A clip of one rectangle, `bounds`, of the complexity given.
  static std::unique_ptr<Clip> Rectangular(RECTL bounds, BYTE complexity);
  CLIPOBJ clip_{};
  std::unique_ptr<Path> region_;
};

// A world-to-device transform.
class KP_API Transform {
 public:
  static std::unique_ptr<Transform> Identity();
  static std::unique_ptr<Transform> Scale(FLOATL sx, FLOATL sy, FLOATL dx = 0, FLOATL dy = 0);
  static std::unique_ptr<Transform> General(const XFORML& matrix);
  ~Transform();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  XFORMOBJ* get() { return &xform_; }
  const XFORML& Matrix() const { return matrix_; }

  static Transform* Find(XFORMOBJ* xform);

 private:
  explicit Transform(const XFORML& matrix);
  XFORMOBJ xform_{};
  XFORML matrix_;
};

// What a pattern brush is realized from: the driver's DrvRealizeBrush and
// the arguments the engine calls it with.
struct BrushPattern {
  PFN_DrvRealizeBrush realize = nullptr;
  SURFOBJ* target = nullptr;
  SURFOBJ* pattern = nullptr;
  SURFOBJ* mask = nullptr;
  XLATEOBJ* xlate = nullptr;
  ULONG hatch = 0;
};

// A solid brush (iSolidColor the colour), or a pattern brush (iSolidColor
// 0xFFFFFFFF) that BRUSHOBJ_pvGetRbrush realizes with the driver's
// DrvRealizeBrush once, the first time it is asked. The memory of
// BRUSHOBJ_pvAllocRbrush belongs to the brush and is freed with it.
class KP_API Brush {
 public:
  static std::unique_ptr<Brush> Solid(ULONG color);
  static std::unique_ptr<Brush> Pattern(const BrushPattern& pattern);
  ~Brush();
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;

  BRUSHOBJ* get() { return &brush_; }
  // How often DrvRealizeBrush was called.
  int RealizeCalls() const { return realizeCalls_; }

  // For the engine's callbacks.
  static Brush* Find(BRUSHOBJ* brush);
  PVOID Realization();
  PVOID Allocate(ULONG bytes);

 private:
  Brush();
  BRUSHOBJ brush_{};
  BrushPattern pattern_;
  int realizeCalls_ = 0;
  PVOID lastAllocation_ = nullptr;
  std::vector<std::unique_ptr<BYTE[]>> allocations_;
};

// A colour translation: identity (XO_TRIVIAL), a table (XO_TABLE with the
// entries), or between PAL_RGB and PAL_BGR colours (iSrcType, iDstType).
class KP_API Translation {
 public:
  static std::unique_ptr<Translation> Identity();
  static std::unique_ptr<Translation> Table(std::vector<ULONG> entries);
  static std::unique_ptr<Translation> Between(USHORT sourceType, USHORT targetType);
  ~Translation();
  Translation(const Translation&) = delete;
  Translation& operator=(const Translation&) = delete;

  XLATEOBJ* get() { return &xlate_; }

 private:
  Translation();
  XLATEOBJ xlate_{};
  std::vector<ULONG> entries_;
};

// Line attributes: cosmetic (an integer width in pixels, integer style
// entries) or geometric (LA_GEOMETRIC, a float width, joins, caps, a miter
// limit, float style entries). `flags` adds LA_ALTERNATE or LA_STARTGAP.
class KP_API LineAttributes {
 public:
  static std::unique_ptr<LineAttributes> Cosmetic(LONG width, std::vector<LONG> style = {}, FLONG flags = 0);
  static std::unique_ptr<LineAttributes> Geometric(FLOATL width, ULONG join, ULONG endCap, FLOATL miterLimit,
                                                   std::vector<FLOATL> style = {}, FLONG flags = 0);
  ~LineAttributes();
  LineAttributes(const LineAttributes&) = delete;
  LineAttributes& operator=(const LineAttributes&) = delete;

  LINEATTRS* get() { return &attrs_; }

 private:
  LineAttributes();
  LINEATTRS attrs_{};
  std::vector<FLOAT_LONG> style_;
};

}  // namespace compat
