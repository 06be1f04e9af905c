/*
 * Draws GDI lines, curves, shapes and text in software, and keeps the path that a
 * BeginPath/EndPath bracket records. A drawing call converts logical coordinates to device pixels
 * and appends points either to the DC's open path or to a scratch path that is rendered before the
 * call returns. Rendering flattens curves to short lines, turns figures or pen bands into edges,
 * and fills pixels row by row from those edges. A recorded path goes through BeginPath, drawing
 * calls, EndPath and then one fill or stroke call, which consumes it. Path, bracket flags and
 * current position sit in the shared DcGeometry, while colours, fill mode and selected objects sit
 * in the context's GdiObject.
 */
#include "compat/gdi_path.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "compat/gdi_pixels.h"
#include "compat/testing/system.h"

namespace {

using compat::DcGeometry;
using compat::ContextOf;
using compat::GdiObject;
using compat::PathPoint;

compat::DisplayDevice& Display() { return compat::System::Current().display(); }

// Dash and gap lengths in pen widths, before the square ends are added. With a pen 1 wide, a dash
// of 18 gains half a pixel at both ends, so 19 pixels are inked and 5 left bare.
constexpr int kDashOn = 18;
constexpr int kDashOff = 6;
// A figure never flattens into more lines than this per curve.
constexpr int kMaxCurveLines = 1024;

struct Pt {
  double x;
  double y;
};

// A flattened figure in device pixels.
struct Figure {
  // Flatten creates a figure with its first point already in, so back() is valid from then on.
  std::vector<Pt> points;
  // Matters to the stroke alone, which then adds the line back to the first point. Filling joins
  // the last point to the first either way.
  bool closed = false;
};

// The world transform is applied when a point is added, so changing it later does not shift points
// already in the path.
Pt ToDevice(const DcGeometry& g, double x, double y) {
  Pt p{};
  compat::Apply(g.world, x, y, p.x, p.y);
  return p;
}

// Appends to a path in device pixels.
class PathBuilder {
 public:
  explicit PathBuilder(std::vector<PathPoint>& path) : path_(path) {}

  // Moves in a row collapse into the last one, so no empty figures pile up. A closed last point
  // has a different type value and is kept.
  void MoveTo(Pt p) {
    if (!path_.empty() && path_.back().type == PT_MOVETO) {
      path_.back() = PathPoint{p.x, p.y, PT_MOVETO};
    } else {
      path_.push_back(PathPoint{p.x, p.y, PT_MOVETO});
    }
  }
  // `from` begins a figure when none is open.
  void LineTo(Pt from, Pt p) {
    Begin(from);
    path_.push_back(PathPoint{p.x, p.y, PT_LINETO});
  }
  // A curve takes three consecutive entries, its start being the point before them. Flatten relies
  // on this grouping.
  void BezierTo(Pt from, Pt c1, Pt c2, Pt p) {
    Begin(from);
    path_.push_back(PathPoint{c1.x, c1.y, PT_BEZIERTO});
    path_.push_back(PathPoint{c2.x, c2.y, PT_BEZIERTO});
    path_.push_back(PathPoint{p.x, p.y, PT_BEZIERTO});
  }
  // Needs a non-empty path. The flag on the last point also makes the next Begin open a new
  // figure.
  void Close() { path_.back().type |= PT_CLOSEFIGURE; }

 private:
  // While a figure is open `from` is ignored and the line continues from the last stored point.
  void Begin(Pt from) {
    if (path_.empty() || (path_.back().type & PT_CLOSEFIGURE)) path_.push_back(PathPoint{from.x, from.y, PT_MOVETO});
  }
  std::vector<PathPoint>& path_;
};

// The context's path when a bracket is open, else a scratch path drawn
// when the call ends.
struct Target {
  std::shared_ptr<DcGeometry> geometry;
  std::vector<PathPoint> scratch;
  bool inPath() const { return geometry->bracketOpen; }
  // The reference points into this Target or its geometry, so a PathBuilder made from it must not
  // outlive the Target, and the bracket state must not change meanwhile.
  std::vector<PathPoint>& path() { return inPath() ? geometry->path : scratch; }
};

// Runs top left, top right, bottom right, bottom left; the close flag supplies the left side.
// AddReversedRectangle depends on this direction.
void AddRectangle(const DcGeometry& g, std::vector<PathPoint>& path, double l, double t, double r, double b) {
  PathBuilder p(path);
  const Pt a = ToDevice(g, l, t);
  p.MoveTo(a);
  const Pt b1 = ToDevice(g, r, t);
  p.LineTo(a, b1);
  const Pt c = ToDevice(g, r, b);
  p.LineTo(b1, c);
  p.LineTo(c, ToDevice(g, l, b));
  p.Close();
}

// Goes round the opposite way to AddRectangle, so that inside an outer rectangle the winding count
// returns to 0 and leaves a hole under WINDING as well as ALTERNATE.
void AddReversedRectangle(const DcGeometry& g, std::vector<PathPoint>& path, double l, double t, double r,
                          double b) {
  PathBuilder p(path);
  const Pt a = ToDevice(g, l, t);
  p.MoveTo(a);
  const Pt b1 = ToDevice(g, l, b);
  p.LineTo(a, b1);
  const Pt c = ToDevice(g, r, b);
  p.LineTo(b1, c);
  p.LineTo(c, ToDevice(g, r, t));
  p.Close();
}

void AddEllipse(const DcGeometry& g, std::vector<PathPoint>& path, double l, double t, double r, double b) {
  // Four quarters, each a cubic with the usual 0.5523 handle length.
  constexpr double k = 0.5522847498307936;
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  // One start point plus three for each quarter, beginning at the right and passing through (cx,
  // b), (l, cy) and (cx, t). Neighbouring quarters share an end point.
  const Pt pts[13] = {
      {r, cy},
      {r, cy + k * ry}, {cx + k * rx, b}, {cx, b},
      {cx - k * rx, b}, {l, cy + k * ry}, {l, cy},
      {l, cy - k * ry}, {cx - k * rx, t}, {cx, t},
      {cx + k * rx, t}, {r, cy - k * ry}, {r, cy},
  };
  Pt d[13];
  // Transforming the control points is enough, because an affine map of a Bezier curve is the
  // curve of the mapped points. Rotated and skewed ellipses therefore need no extra code.
  for (int i = 0; i < 13; ++i) d[i] = ToDevice(g, pts[i].x, pts[i].y);
  PathBuilder p(path);
  p.MoveTo(d[0]);
  for (int i = 1; i < 13; i += 3) p.BezierTo(d[i - 1], d[i], d[i + 1], d[i + 2]);
  p.Close();
}

// Blanks add no shapes but still take up a cell, since callers place cells by character index.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x00A0; }

// Stands in a box for each non-blank character: a filled cell of average width with a hole in it.
// Cell i starts at x + i * w, and y is the top of the cell.
void AddGlyphs(const DcGeometry& g, std::vector<PathPoint>& path, int x, int y, std::u16string_view text,
               const TEXTMETRICW& m) {
  const double w = m.tmAveCharWidth, h = m.tmHeight;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsBlank(text[i])) continue;
    const double left = x + static_cast<double>(i) * w, top = y;
    AddRectangle(g, path, left, top, left + w, top + h);
    // With a cell 8 wide and 16 high, dx is 2 and dy is 4, leaving a hole of 4 by 8. At size 3 the
    // inset is raised from 0 to 1 and the hole is 1 across; at size 2 nothing would remain, so the
    // cell stays solid.
    if (m.tmAveCharWidth >= 3 && m.tmHeight >= 3) {
      const double dx = std::max<LONG>(m.tmAveCharWidth / 4, 1), dy = std::max<LONG>(m.tmHeight / 4, 1);
      AddReversedRectangle(g, path, left + dx, top + dy, left + w - dx, top + h - dy);
    }
  }
}

// ---- Flattening and rasterising ------------------------------------------

std::vector<Figure> Flatten(const std::vector<PathPoint>& path) {
  std::vector<Figure> figures;
  for (size_t i = 0; i < path.size(); ++i) {
    const PathPoint& p = path[i];
    // The close flag can be combined with a line or curve type, so it is masked off before
    // comparing.
    const BYTE kind = p.type & ~PT_CLOSEFIGURE;
    if (kind == PT_MOVETO || figures.empty()) {
      figures.push_back(Figure{{Pt{p.x, p.y}}, false});
    } else if (kind == PT_LINETO) {
      figures.back().points.push_back(Pt{p.x, p.y});
    } else if (kind == PT_BEZIERTO && i + 2 < path.size()) {
      const Pt p0 = figures.back().points.back();
      const Pt p1{p.x, p.y}, p2{path[i + 1].x, path[i + 1].y}, p3{path[i + 2].x, path[i + 2].y};
      // The control polygon is never shorter than the curve, which makes it a cheap upper bound.
      // One line is used for about two pixels of it: a length of 100 gives 50 lines, and the cap
      // is reached at 2048.
      const double length = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                            std::hypot(p3.x - p2.x, p3.y - p2.y);
      // A length that is not finite must not reach the cast to int, so such a curve becomes a
      // single line.
      const int n = std::isfinite(length)
                        ? static_cast<int>(std::clamp(std::ceil(length / 2), 1.0, static_cast<double>(kMaxCurveLines)))
                        : 1;
      for (int s = 1; s <= n; ++s) {
        const double t = static_cast<double>(s) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        figures.back().points.push_back(
            Pt{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
      }
      // Skips the two entries used up with this one. The close flag sits on the third entry, not
      // on `p`, hence the separate test and the continue.
      i += 2;
      if (path[i].type & PT_CLOSEFIGURE) figures.back().closed = true;
      continue;
    }
    if (p.type & PT_CLOSEFIGURE) figures.back().closed = true;
  }
  return figures;
}

// Direction is significant: an edge with y0 < y1 counts +1 towards the winding number, the other
// way -1.
struct Edge {
  double x0, y0, x1, y1;
};

void AddPolygonEdges(const std::vector<Pt>& poly, std::vector<Edge>& edges) {
  for (size_t i = 0; i < poly.size(); ++i) {
    // The index wraps, so the last point is joined to the first even in an open figure.
    const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
    // A horizontal edge crosses no row of pixel centres and would divide by zero when its x is
    // worked out.
    if (a.y != b.y) edges.push_back(Edge{a.x, a.y, b.x, b.y});
  }
}

// Paints the pixels whose centres the edges enclose under `mode`.
void FillEdges(compat::PixelSurface& pixels, const std::vector<Edge>& edges, int mode, COLORREF color) {
  if (edges.empty()) return;
  double top = edges[0].y0, bottom = edges[0].y0;
  for (const Edge& e : edges) {
    top = std::min({top, e.y0, e.y1});
    bottom = std::max({bottom, e.y0, e.y1});
  }
  if (!std::isfinite(top) || !std::isfinite(bottom)) return;
  // Clamped as doubles before the cast, since far-off coordinates would not fit an int. The range
  // may include a row too many, which simply finds no crossings.
  const int y0 = static_cast<int>(std::clamp(std::floor(top - 0.5), 0.0, static_cast<double>(pixels.height)));
  const int y1 = static_cast<int>(std::clamp(std::ceil(bottom), 0.0, static_cast<double>(pixels.height)));
  std::vector<std::pair<double, int>> crossings;
  for (int y = y0; y < y1; ++y) {
    const double yc = y + 0.5;
    crossings.clear();
    for (const Edge& e : edges) {
      const bool down = e.y0 < e.y1;
      const double lo = down ? e.y0 : e.y1, hi = down ? e.y1 : e.y0;
      // The lower bound is included and the upper is not, so a vertex shared by two edges is not
      // counted twice. An edge from y 2.5 to 5.5 crosses rows 2, 3 and 4.
      if (yc < lo || yc >= hi) continue;
      const double x = e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
      crossings.emplace_back(x, down ? 1 : -1);
    }
    // Spans are taken between neighbouring crossings, so they must run from left to right.
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      // For a text cell with its hole the crossings are -1, +1, -1, +1, giving windings -1, 0, -1,
      // 0: the hole stays unpainted. ALTERNATE paints spans 0 and 2, with the same result.
      winding += crossings[i].second;
      const bool inside = mode == WINDING ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      // Centres x + 0.5 in [a, b).
      const double a = std::ceil(crossings[i].first - 0.5), b = std::ceil(crossings[i + 1].first - 0.5);
      if (!(a < b)) continue;  // empty, or not a number
      const double width = pixels.width;
      const int from = static_cast<int>(std::clamp(a, 0.0, width));
      const int to = static_cast<int>(std::clamp(b, 0.0, width));
      for (int x = from; x < to; ++x) {
        pixels.pixels[static_cast<size_t>(y) * static_cast<size_t>(pixels.width) + static_cast<size_t>(x)] = color;
      }
    }
  }
}

// The part [t0, t1] of the line a -> b within `box` (Liang-Barsky); false
// when none is.
bool Clip(Pt a, Pt b, double left, double top, double right, double bottom, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  // Negative p means the line enters across that side and raises t0; positive means it leaves and
  // lowers t1. From (-10, 5) to (30, 5) with sides at x 0 and 20, t0 becomes 10/40 = 0.25 and t1
  // 30/40 = 0.75.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - left, right - a.x, a.y - top, bottom - a.y};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side: either wholly outside it or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
  }
  return t0 < t1;
}

// The bands of a pen of `width` along the figures, dashed or solid, as far
// as they can reach a `surfaceWidth` x `surfaceHeight` surface.
std::vector<Edge> StrokeEdges(const std::vector<Figure>& figures, int style, int width, int surfaceWidth,
                              int surfaceHeight) {
  std::vector<Edge> edges;
  // A pen of width 0 still draws a line one pixel wide.
  const double w = std::max(width, 1);
  const double hw = w / 2;
  const double on = kDashOn * w, period = (kDashOn + kDashOff) * w;
  // Adds a rectangle around a -> b, lengthened by half the pen width at both ends so that corners
  // are covered. With width 1, pixel (2, 3) to (5, 3) becomes x 2 to 6 and y 3 to 4, painting
  // pixels 2 to 5.
  const auto band = [&](Pt a, Pt b) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // Written this way round so that it rejects NaN as well as zero length, before the division
    // below.
    if (!(len > 0)) return;
    const double dx = (b.x - a.x) / len * hw, dy = (b.y - a.y) / len * hw;
    // Normal (-dy, dx); every band runs the same way round, so WINDING
    // gives their union.
    const std::vector<Pt> quad = {{a.x - dx + dy, a.y - dy - dx},
                                  {b.x + dx + dy, b.y + dy - dx},
                                  {b.x + dx - dy, b.y + dy + dx},
                                  {a.x - dx - dy, a.y - dy + dx}};
    AddPolygonEdges(quad, edges);
  };
  for (const Figure& f : figures) {
    // A pen's line runs through pixel centres: (x, y) is the centre of
    // pixel (x, y).
    std::vector<Pt> line = f.points;
    for (Pt& p : line) p = Pt{p.x + 0.5, p.y + 0.5};
    if (f.closed && line.size() > 1) line.push_back(line.front());
    // Carried across corners but restarted for each figure. Skipped and clipped lines must add
    // their full length too, or dashes would shift when part of the figure lies off the surface.
    double phase = 0;  // distance along the figure
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const Pt from = line[i], to = line[i + 1];
      const double full = std::hypot(to.x - from.x, to.y - from.y);
      // Adding such a length would spoil `phase` for the rest of the figure.
      if (!std::isfinite(full)) continue;
      // Only the part that can reach the surface is drawn; the dashes keep
      // their places along the whole line.
      const double margin = w + 1;
      double t0 = 0, t1 = 0;
      if (!Clip(from, to, -margin, -margin, surfaceWidth + margin, surfaceHeight + margin, t0, t1)) {
        phase += full;
        continue;
      }
      const Pt a{from.x + (to.x - from.x) * t0, from.y + (to.y - from.y) * t0};
      const Pt b{from.x + (to.x - from.x) * t1, from.y + (to.y - from.y) * t1};
      const double len = full * (t1 - t0);
      if (style != PS_DASH) {
        band(a, b);
        phase += full;
        continue;
      }
      const double start = std::fmod(phase + full * t0, period);  // where a lies in the pattern
      double s = 0;
      while (s < len) {
        const double at = std::fmod(start + s, period);
        const double runEnd = at < on ? on : period;
        // Runs to the end of the current dash or gap, but not past b. The 1e-6 floor keeps the
        // loop advancing when rounding leaves nothing of the run. With width 1 and start 20, the
        // first step is a gap of 4, then a dash of 18 follows.
        const double step = std::min(std::max(runEnd - at, 1e-6), len - s);
        if (at < on) {
          const double t0 = s / len, t1 = (s + step) / len;
          band(Pt{a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0}, Pt{a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1});
        }
        s += step;
      }
      phase += full;
    }
  }
  return edges;
}

// Drops the top byte of the colour. On a mono surface the channel sum decides: (255, 129, 0) sums
// to 384 and turns white, (255, 128, 0) to 383 and turns black.
COLORREF ForSurface(const compat::PixelSurface& pixels, COLORREF color) {
  color &= 0xFFFFFF;
  if (pixels.mono) {
    const int sum = GetRValue(color) + GetGValue(color) + GetBValue(color);
    color = sum >= 3 * 0x80 ? 0xFFFFFF : 0;
  }
  return color;
}

// Draws `path` into the context's pixels: filled with the brush (or
// `fillColor` when given), then stroked with the pen.
void Render(HDC dc, const std::vector<PathPoint>& path, bool fill, bool stroke,
            std::optional<COLORREF> fillColor = std::nullopt) {
  const std::optional<GdiObject> context = ContextOf(dc);
  if (!context || path.empty()) return;
  const std::shared_ptr<compat::PixelSurface> pixels = compat::PixelsOf(*context);
  if (!pixels) return;  // the screen keeps no pixels
  const std::vector<Figure> figures = Flatten(path);
  bool wrote = false;
  if (fill) {
    std::optional<COLORREF> color = fillColor;
    if (!color) {
      const std::optional<GdiObject> brush = Display().Get(context->selectedBrush);
      if (brush && brush->kind == GdiObject::Kind::Brush && !brush->hollow) {
        // The stock DC brush has no colour of its own here; it takes the one set on this context
        // by SetDCBrushColor.
        color = context->selectedBrush == GetStockObject(DC_BRUSH) ? context->dcBrushColor : brush->color;
      }
    }
    if (color) {
      // The edges of all figures go into one list, because holes and overlaps come out only when
      // they are counted together.
      std::vector<Edge> edges;
      for (const Figure& f : figures) AddPolygonEdges(f.points, edges);
      FillEdges(*pixels, edges, context->polyFillMode, ForSurface(*pixels, *color));
      wrote = true;
    }
  }
  // Comes after the fill so that the outline lies on top of it.
  if (stroke) {
    HGDIOBJ penHandle = context->selectedPen ? context->selectedPen : GetStockObject(BLACK_PEN);
    const std::optional<GdiObject> pen = Display().Get(penHandle);
    if (pen && pen->kind == GdiObject::Kind::Pen && pen->penStyle != PS_NULL) {
      const COLORREF color = penHandle == GetStockObject(DC_PEN) ? context->dcPenColor : pen->color;
      // WINDING whatever the context's fill mode is: bands overlap at corners, and ALTERNATE would
      // leave those overlaps unpainted.
      FillEdges(*pixels, StrokeEdges(figures, pen->penStyle, pen->penWidth, pixels->width, pixels->height), WINDING,
                ForSurface(*pixels, color));
      wrote = true;
    }
  }
  // Counts a call once even when it both filled and stroked, and also when the shape fell outside
  // the surface.
  if (wrote) ++pixels->writes;
}

std::optional<Target> TargetOf(HDC dc) {
  std::shared_ptr<DcGeometry> g = compat::GeometryOf(dc);
  if (!g) return std::nullopt;
  return Target{std::move(g), {}};
}

// Takes the path out before drawing, so it is used up even if nothing gets painted. A second call
// then fails with ERROR_CAN_NOT_COMPLETE, as does one made before EndPath.
BOOL FinishPathOp(HDC dc, bool fill, bool stroke) {
  const std::shared_ptr<DcGeometry> g = compat::GeometryOf(dc);
  if (!g) return FALSE;
  if (!g->pathDone) return SetLastError(ERROR_CAN_NOT_COMPLETE), FALSE;
  std::vector<PathPoint> path = std::move(g->path);
  g->path.clear();
  g->pathDone = false;
  Render(dc, path, fill, stroke);
  return TRUE;
}

}  // namespace

namespace compat {

// Puts each line one text height below the last, starting at the rectangle's top left, with no
// wrapping. Returns false and adds nothing when no bracket is open or the metrics are unavailable.
// With `clip`, shapes are cut to `rect` while they are built.
bool AddTextLinesToPath(HDC dc, const RECT& rect, const std::vector<std::u16string>& lines, bool clip) {
  const std::shared_ptr<DcGeometry> g = compat::GeometryOf(dc);
  if (!g || !g->bracketOpen) return false;
  TEXTMETRICW m{};
  if (!GetTextMetricsW(dc, &m)) return false;
  const double w = m.tmAveCharWidth, h = m.tmHeight;
  for (size_t i = 0; i < lines.size(); ++i) {
    const double top = static_cast<double>(rect.top) + static_cast<double>(i) * h;
    if (clip && top >= rect.bottom) break;
    if (!clip) {
      // Keeps the cast to int below within range.
      if (top > 0x3FFFFFFF) break;
      AddGlyphs(*g, g->path, rect.left, static_cast<int>(top), lines[i], m);
      continue;
    }
    // Each cell and its hole cut to the rectangle.
    const std::u16string& line = lines[i];
    for (size_t c = 0; c < line.size(); ++c) {
      const double left = rect.left + static_cast<double>(c) * w;
      if (left >= rect.right) break;
      if (IsBlank(line[c])) continue;
      const double l = std::max<double>(left, rect.left), t = std::max<double>(top, rect.top);
      const double r = std::min<double>(left + w, rect.right), b = std::min<double>(top + h, rect.bottom);
      if (l >= r || t >= b) continue;
      AddRectangle(*g, g->path, l, t, r, b);
      if (m.tmAveCharWidth >= 3 && m.tmHeight >= 3) {
        const double dx = std::max<LONG>(m.tmAveCharWidth / 4, 1), dy = std::max<LONG>(m.tmHeight / 4, 1);
        // The hole is cut to the same limits as its cell. For a cell 8 wide at x 0 and a right
        // limit of 5, the cell spans 0 to 5 and the hole 2 to 5; with a limit of 2 the hole is
        // empty and left out.
        const double il = std::max(left + dx, l), it = std::max(top + dy, t);
        const double ir = std::min(left + w - dx, r), ib = std::min(top + h - dy, b);
        if (il < ir && it < ib) AddReversedRectangle(*g, g->path, il, it, ir, ib);
      }
    }
  }
  return true;
}

}  // namespace compat

extern "C" {

// Accepts just these three styles. A negative width is stored as 0, which strokes one pixel wide.
HPEN CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_DASH && style != PS_NULL) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  GdiObject o;
  o.kind = GdiObject::Kind::Pen;
  o.penStyle = style;
  o.penWidth = std::max(width, 0);
  o.color = color & 0x00FFFFFF;
  return static_cast<HPEN>(Display().Add(o));
}

COLORREF SetDCBrushColor(HDC dc, COLORREF color) {
  std::optional<GdiObject> context = ContextOf(dc);
  if (!context) return CLR_INVALID;
  const COLORREF old = std::exchange(context->dcBrushColor, color & 0xFFFFFF);
  // ContextOf returned a copy, so the change takes effect only once it is put back. The other
  // setters here follow the same pattern.
  Display().Put(dc, *context);
  return old;
}

COLORREF GetDCBrushColor(HDC dc) {
  const std::optional<GdiObject> context = ContextOf(dc);
  return context ? context->dcBrushColor : CLR_INVALID;
}

COLORREF SetDCPenColor(HDC dc, COLORREF color) {
  std::optional<GdiObject> context = ContextOf(dc);
  if (!context) return CLR_INVALID;
  const COLORREF old = std::exchange(context->dcPenColor, color & 0xFFFFFF);
  Display().Put(dc, *context);
  return old;
}

// Returns the previous mode, or 0 on failure, which is neither valid mode. Render reads the mode
// when it paints, so for a recorded path the value at fill time counts.
int SetPolyFillMode(HDC dc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  std::optional<GdiObject> context = ContextOf(dc);
  if (!context) return 0;
  const int old = std::exchange(context->polyFillMode, mode);
  Display().Put(dc, *context);
  return old;
}

int GetPolyFillMode(HDC dc) {
  const std::optional<GdiObject> context = ContextOf(dc);
  return context ? context->polyFillMode : 0;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  std::optional<Target> t = TargetOf(dc);
  if (!t) return FALSE;
  // The position is kept in logical units and converted when used, so a later change of the world
  // transform affects where the next line starts.
  if (previous) *previous = t->geometry->position;
  t->geometry->position = POINT{x, y};
  if (t->inPath()) PathBuilder(t->path()).MoveTo(ToDevice(*t->geometry, x, y));
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  std::optional<Target> t = TargetOf(dc);
  if (!t) return FALSE;
  const DcGeometry& g = *t->geometry;
  // `g` refers to the same geometry that is updated next, so the old position has to be read
  // first.
  PathBuilder(t->path()).LineTo(ToDevice(g, g.position.x, g.position.y), ToDevice(g, x, y));
  t->geometry->position = POINT{x, y};
  if (!t->inPath()) Render(dc, t->scratch, false, true);
  return TRUE;
}

BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count) {
  if (!points || count % 3 != 0) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::optional<Target> t = TargetOf(dc);
  if (!t) return FALSE;
  const DcGeometry& g = *t->geometry;
  PathBuilder p(t->path());
  for (DWORD i = 0; i < count; i += 3) {
    // The first curve starts at the current position, later ones at the end of the curve before:
    // with six points the second starts at points[2]. A count of 0 succeeds and draws nothing.
    const POINT from = i == 0 ? g.position : points[i - 1];
    p.BezierTo(ToDevice(g, from.x, from.y), ToDevice(g, points[i].x, points[i].y),
               ToDevice(g, points[i + 1].x, points[i + 1].y), ToDevice(g, points[i + 2].x, points[i + 2].y));
  }
  if (count > 0) t->geometry->position = points[count - 1];
  if (!t->inPath()) Render(dc, t->scratch, false, true);
  return TRUE;
}

// The lines through `points` into the DC's path (closed for a polygon),
// drawn at once outside a path bracket (filled for a polygon).
static BOOL PolyOf(HDC dc, const POINT* points, int count, bool closed) {
  if (!points || count < 2) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::optional<Target> t = TargetOf(dc);
  if (!t) return FALSE;
  const DcGeometry& g = *t->geometry;
  PathBuilder p(t->path());
  // Starts its own figure at points[0]; the current position is neither used nor moved.
  p.MoveTo(ToDevice(g, points[0].x, points[0].y));
  for (int i = 1; i < count; ++i) {
    p.LineTo(ToDevice(g, points[i - 1].x, points[i - 1].y), ToDevice(g, points[i].x, points[i].y));
  }
  if (closed) p.Close();
  if (!t->inPath()) Render(dc, t->scratch, closed, true);
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) { return PolyOf(dc, points, count, false); }

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  std::optional<Target> t = TargetOf(dc);
  if (!t) return FALSE;
  AddRectangle(*t->geometry, t->path(), left, top, right, bottom);
  if (!t->inPath()) Render(dc, t->scratch, true, true);
  return TRUE;
}

static BOOL EllipseOf(HDC dc, int left, int top, int right, int bottom) {
  std::optional<Target> t = TargetOf(dc);
  if (!t) return FALSE;
  AddEllipse(*t->geometry, t->path(), left, top, right, bottom);
  if (!t->inPath()) Render(dc, t->scratch, true, true);
  return TRUE;
}

// The call is recorded with its result whether or not the drawing succeeded.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  const BOOL ok = EllipseOf(dc, left, top, right, bottom);
  compat::PrinterDcCall call;
  call.name = "Ellipse";
  call.values = {left, top, right, bottom};
  call.answer = ok;
  compat::RecordPrinterDcCall(dc, std::move(call));
  return ok;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  const BOOL ok = PolyOf(dc, points, count, true);
  compat::PrinterDcCall call;
  call.name = "Polygon";
  // The arguments are recorded for failed calls too, so a null array has to be guarded against
  // here. Three points give six values, x before y.
  if (points && count > 0) {
    for (int i = 0; i < count; ++i) {
      call.values.push_back(points[i].x);
      call.values.push_back(points[i].y);
    }
  }
  call.answer = ok;
  compat::RecordPrinterDcCall(dc, std::move(call));
  return ok;
}

static BOOL TextOutOf(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (count < 0 || (count > 0 && !text)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  TEXTMETRICW m{};
  if (!GetTextMetricsW(dc, &m)) return FALSE;
  std::optional<Target> t = TargetOf(dc);
  if (!t) return FALSE;
  const std::u16string_view view = count ? std::u16string_view(text, static_cast<size_t>(count)) : std::u16string_view();
  AddGlyphs(*t->geometry, t->path(), x, y, view, m);
  if (!t->inPath()) {
    const std::optional<GdiObject> context = ContextOf(dc);
    // Text is filled with the text colour instead of the brush, and the pen is not used.
    if (context) Render(dc, t->scratch, true, false, context->textColor);
  }
  return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  const BOOL ok = TextOutOf(dc, x, y, text, count);
  compat::PrinterDcCall call;
  call.name = "TextOutW";
  call.values = {x, y, count};
  // `count` may be negative or `text` null after a failed call; the text is then left empty,
  // though count itself is recorded as passed.
  if (text && count > 0) call.text.assign(text, static_cast<size_t>(count));
  call.answer = ok;
  compat::RecordPrinterDcCall(dc, std::move(call));
  return ok;
}

// Throws away any earlier path, finished or still open. The current position stays as it was.
BOOL BeginPath(HDC dc) {
  const std::shared_ptr<DcGeometry> g = compat::GeometryOf(dc);
  if (!g) return FALSE;
  g->path.clear();
  g->bracketOpen = true;
  g->pathDone = false;
  return TRUE;
}

BOOL EndPath(HDC dc) {
  const std::shared_ptr<DcGeometry> g = compat::GeometryOf(dc);
  if (!g) return FALSE;
  if (!g->bracketOpen) return SetLastError(ERROR_CAN_NOT_COMPLETE), FALSE;
  // A move with nothing after it draws nothing.
  if (!g->path.empty() && g->path.back().type == PT_MOVETO) g->path.pop_back();
  g->bracketOpen = false;
  g->pathDone = true;
  return TRUE;
}

// Only sets the flag, leaving the current position alone, so a following LineTo opens a new figure
// from that position and not from the figure's start.
BOOL CloseFigure(HDC dc) {
  const std::shared_ptr<DcGeometry> g = compat::GeometryOf(dc);
  if (!g) return FALSE;
  if (!g->bracketOpen || g->path.empty() || g->path.back().type == PT_MOVETO ||
      (g->path.back().type & PT_CLOSEFIGURE)) {
    return SetLastError(ERROR_CAN_NOT_COMPLETE), FALSE;
  }
  g->path.back().type |= PT_CLOSEFIGURE;
  return TRUE;
}

// Succeeds in any bracket state and drops both an open and a finished path.
BOOL AbortPath(HDC dc) {
  const std::shared_ptr<DcGeometry> g = compat::GeometryOf(dc);
  if (!g) return FALSE;
  g->path.clear();
  g->bracketOpen = false;
  g->pathDone = false;
  return TRUE;
}

int GetPath(HDC dc, POINT* points, BYTE* types, int size) {
  const std::shared_ptr<DcGeometry> g = compat::GeometryOf(dc);
  if (!g) return -1;
  if (!g->pathDone) return SetLastError(ERROR_CAN_NOT_COMPLETE), -1;
  const int count = static_cast<int>(g->path.size());
  // A size of 0 asks for the number of points, so that the caller can allocate the arrays first.
  // The path is kept, unlike after a fill or stroke.
  if (size == 0) return count;
  if (size < count || !points || !types) return SetLastError(ERROR_INVALID_PARAMETER), -1;
  XFORM inverse{};
  // Points are stored in device pixels and returned in logical units under the current transform.
  // One without an inverse fails before anything is written to the arrays.
  if (!compat::Invert(g->world, inverse)) return SetLastError(ERROR_CAN_NOT_COMPLETE), -1;
  for (int i = 0; i < count; ++i) {
    const PathPoint& p = g->path[static_cast<size_t>(i)];
    double x = 0, y = 0;
    compat::Apply(inverse, p.x, p.y, x, y);
    points[i] = POINT{compat::RoundHalfAway(x), compat::RoundHalfAway(y)};
    types[i] = p.type;
  }
  return count;
}

BOOL FillPath(HDC dc) { return FinishPathOp(dc, true, false); }
BOOL StrokePath(HDC dc) { return FinishPathOp(dc, false, true); }
BOOL StrokeAndFillPath(HDC dc) { return FinishPathOp(dc, true, true); }

}  // extern "C"
