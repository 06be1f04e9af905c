#include "ui/watermark/graphics.h"

#include <cmath>
#include <limits>

namespace Kppf {

namespace {

// The nearest integer, halves away from zero (floor(|v| + 0.5) with v's
// sign), within the int32 range (0 for a value that is no number), as
// LPtoDP rounds. Below the range's ends |v| + 0.5 is positive and fits, so
// truncating it is its floor.
inline LONG RoundToLong(double v) {
  if (v >= 0) {
    const double t = v + 0.5;
    if (t >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<LONG>(static_cast<int32_t>(t));
  }
  if (v < 0) {
    const double t = -v + 0.5;
    if (t >= 2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<LONG>(-static_cast<int32_t>(t));
  }
  return 0;  // no number
}

// One point through `m` (row vectors), each coordinate rounded.
inline void MapPoint(const XFORM& m, int32_t inX, int32_t inY, int32_t& outX, int32_t& outY) {
  const double x = inX, y = inY;
  outX = RoundToLong(x * m.eM11 + y * m.eM21 + m.eDx);
  outY = RoundToLong(x * m.eM12 + y * m.eM22 + m.eDy);
}

}  // namespace

CGraphics::CGraphics(CDC& dc) : m_dc(dc) {
  CGSToken& token = CGSToken::GetInstance();
  token.m_dc = &dc;
  token.m_state = CGSToken::kStarted;
  m_driver = dc.CreateDriver();
  m_context = {dc.m_model, dc.m_devmode, dc.m_dc};
  if (m_driver) {
    int32_t x = 0, y = 0;
    if (m_driver->GetResolution(&m_context, x, y)) {
      m_resolutionX = x;
      m_resolutionY = y;
    }
  }
}

CGraphics::~CGraphics() {
  if (m_driver) m_driver->Close();
  CGSToken& token = CGSToken::GetInstance();
  token.m_dc = nullptr;
  token.m_state = CGSToken::kStopped;
}

bool CGraphics::StrokePath(const CPen& pen, const CPath& path) {
  if (!m_driver) return false;
  MapPath(path);
  if (pen.m_kind == kBrushHatched) {
    CHatchBrush(pen.m_hatchStyle, pen.m_color).GetBrushRecord(m_strokeBrush);
  } else {
    CSolidBrush(pen.m_color).GetBrushRecord(m_strokeBrush);
  }
  m_pen = {0, pen.m_width};
  return m_driver->StrokePath(&m_context, &m_scratch, &m_strokeBrush, &m_pen);
}

bool CGraphics::FillPath(CBrush& brush, const CPath& path) {
  if (!m_driver) return false;
  if (!brush.GetBrushRecord(m_fillBrush)) return false;
  MapPath(path);
  return m_driver->FillPath(&m_context, &m_scratch, &m_fillBrush);
}

bool CGraphics::DrawImage(const CBitmap& bitmap, const RECT& rect) {
  if (!bitmap.IsLoaded() || !m_driver) return false;
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  MapPoints(corners, 2);
  const RECT mapped{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return m_driver->DrawBitmap(&m_context, &mapped, bitmap.GetImage(), SRCCOPY);
}

bool CGraphics::ScaleTransform(float sx, float sy) {
  if (sx == 0 || sy == 0) return false;
  return MultiplyTransform({sx, 0, 0, sy, 0, 0});
}

bool CGraphics::TranslateTransform(float dx, float dy) { return MultiplyTransform({1, 0, 0, 1, dx, dy}); }

bool CGraphics::MultiplyTransform(const XFORM& step) {
  return CombineTransform(&m_transform, &m_transform, &step) != FALSE;
}

void CGraphics::TransformPoints(std::vector<PathPoint>& points) {
  if (points.empty()) return;
  if (points.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return;
  const XFORM m = m_transform;
  for (PathPoint& p : points) MapPoint(m, p.x, p.y, p.x, p.y);
}

void CGraphics::MapPath(const CPath& path) {
  const std::vector<PathPoint>& from = path.m_points;
  if (from.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    path.CopyTo(m_scratch);  // too many to map, as TransformPoints leaves them
    return;
  }
  m_scratch.resize(from.size());
  const XFORM m = m_transform;
  PathPoint* to = m_scratch.data();
  for (size_t i = 0; i < from.size(); ++i) {
    MapPoint(m, from[i].x, from[i].y, to[i].x, to[i].y);
    to[i].type = from[i].type;
  }
}

void CGraphics::MapPoints(POINT* points, int count) {
  if (points == nullptr || count <= 0) return;
  const HDC dc = m_context.dc;
  const int oldMode = SetGraphicsMode(dc, GM_ADVANCED);
  if (oldMode != 0) {
    XFORM saved{1, 0, 0, 1, 0, 0};
    const bool haveSaved = GetWorldTransform(dc, &saved) != FALSE;
    const bool set = SetWorldTransform(dc, &m_transform) != FALSE;
    if (set) LPtoDP(dc, points, count);
    const XFORM identity{1, 0, 0, 1, 0, 0};
    SetWorldTransform(dc, haveSaved ? &saved : &identity);
    SetGraphicsMode(dc, oldMode);
    if (set) return;
  }
  // No device context to map on, or a transform GDI refuses (one that
  // cannot be inverted): the same mapping, computed here.
  const XFORM m = m_transform;
  for (int i = 0; i < count; ++i) MapPoint(m, points[i].x, points[i].y, points[i].x, points[i].y);
}

}  // namespace Kppf
