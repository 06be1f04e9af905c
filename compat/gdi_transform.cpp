/*
 * Keeps a graphics mode and a world transform for each device context and maps points through that
 * transform in either direction. The functions that take an HDC first have GeometryOf turn it into
 * a shared geometry record, which the setters change and the getters and point mappers read.
 * CombineTransform stands apart and works on the caller's matrices alone. A world transform is
 * accepted only in GM_ADVANCED, so callers switch mode first.
 */
#include <cmath>
#include <memory>
#include <optional>

#include "compat/gdi.h"
#include "compat/gdi_path.h"
#include "compat/testing/system.h"

namespace compat {

// The geometry is made on first use. Get yields a local copy of the object, so Put has to store
// the new pointer or the next call would not find it. Callers then change the record through the
// shared pointer and need no Put of their own.
std::shared_ptr<DcGeometry> GeometryOf(HDC dc) {
  DisplayDevice& display = System::Current().display();
  std::optional<GdiObject> o = display.Get(dc);
  if (!o || o->kind != GdiObject::Kind::DeviceContext) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!o->geometry) {
    o->geometry = std::make_shared<DcGeometry>();
    display.Put(dc, *o);
  }
  return o->geometry;
}

void Apply(const XFORM& m, double x, double y, double& outX, double& outY) {
  outX = x * m.eM11 + y * m.eM21 + m.eDx;
  outY = x * m.eM12 + y * m.eM22 + m.eDy;
}

bool IsIdentity(const XFORM& m) {
  return m.eM11 == 1 && m.eM12 == 0 && m.eM21 == 0 && m.eM22 == 1 && m.eDx == 0 && m.eDy == 0;
}

// NaN and infinities give 0, while finite values beyond the LONG range clamp to its ends, which
// keeps the cast defined. -2.5 becomes -floor(3.0) = -3.
LONG RoundHalfAway(double v) {
  if (!std::isfinite(v)) return 0;
  const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<LONG>(r);
}

// Fails with out untouched when the determinant is zero or not finite. out must be a different
// object from m, since m.eDx is read again after out.eDx is written. For scale 2 with eDx 10, a is
// 0.5 and out.eDx is -5, so 30 maps back to 10.
bool Invert(const XFORM& m, XFORM& out) {
  const double det = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
  if (det == 0 || !std::isfinite(det)) return false;
  const double a = m.eM22 / det, b = -m.eM12 / det, c = -m.eM21 / det, d = m.eM11 / det;
  out.eM11 = static_cast<FLOAT>(a);
  out.eM12 = static_cast<FLOAT>(b);
  out.eM21 = static_cast<FLOAT>(c);
  out.eM22 = static_cast<FLOAT>(d);
  out.eDx = static_cast<FLOAT>(-(m.eDx * a + m.eDy * c));
  out.eDy = static_cast<FLOAT>(-(m.eDx * b + m.eDy * d));
  return true;
}

}  // namespace compat

namespace {

using compat::Invert;

bool Finite(const XFORM& m) {
  return std::isfinite(m.eM11) && std::isfinite(m.eM12) && std::isfinite(m.eM21) && std::isfinite(m.eM22) &&
         std::isfinite(m.eDx) && std::isfinite(m.eDy);
}

BOOL MapPoints(HDC dc, POINT* points, int count, bool inverse) {
  const std::shared_ptr<compat::DcGeometry> g = compat::GeometryOf(dc);
  if (!g) return FALSE;
  if (count < 0 || (count > 0 && !points)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  XFORM m = g->world;
  if (inverse && !Invert(g->world, m)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  for (int i = 0; i < count; ++i) {
    double x = 0, y = 0;
    compat::Apply(m, points[i].x, points[i].y, x, y);
    points[i].x = compat::RoundHalfAway(x);
    points[i].y = compat::RoundHalfAway(y);
  }
  return TRUE;
}

}  // namespace

extern "C" {

int SetGraphicsMode(HDC dc, int mode) {
  const std::shared_ptr<compat::DcGeometry> g = compat::GeometryOf(dc);
  if (!g) return 0;
  if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  // Compatible mode requires an identity world, so a caller must reset the transform while still
  // in GM_ADVANCED.
  if (mode == GM_COMPATIBLE && !compat::IsIdentity(g->world)) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const int old = g->graphicsMode;
  g->graphicsMode = mode;
  return old;
}

int GetGraphicsMode(HDC dc) {
  const std::shared_ptr<compat::DcGeometry> g = compat::GeometryOf(dc);
  return g ? g->graphicsMode : 0;
}

BOOL SetWorldTransform(HDC dc, const XFORM* xform) {
  const std::shared_ptr<compat::DcGeometry> g = compat::GeometryOf(dc);
  if (!g) return FALSE;
  XFORM inverse{};
  // The inverse is thrown away; computing it only proves that DPtoLP can later undo this matrix.
  if (!xform || g->graphicsMode != GM_ADVANCED || !Finite(*xform) || !Invert(*xform, inverse)) {
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  }
  g->world = *xform;
  return TRUE;
}

BOOL GetWorldTransform(HDC dc, LPXFORM xform) {
  const std::shared_ptr<compat::DcGeometry> g = compat::GeometryOf(dc);
  if (!g) return FALSE;
  if (!xform) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *xform = g->world;
  return TRUE;
}

BOOL CombineTransform(LPXFORM result, const XFORM* a, const XFORM* b) {
  if (!result || !a || !b) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // Row vectors: p * A * B, so A comes first. Read both before writing.
  const XFORM x = *a, y = *b;
  XFORM r{};
  r.eM11 = x.eM11 * y.eM11 + x.eM12 * y.eM21;
  r.eM12 = x.eM11 * y.eM12 + x.eM12 * y.eM22;
  r.eM21 = x.eM21 * y.eM11 + x.eM22 * y.eM21;
  r.eM22 = x.eM21 * y.eM12 + x.eM22 * y.eM22;
  // The first offset passes through the second matrix: scale 2 then offset 10 gives eDx 10, while
  // offset 10 then scale 2 gives 20.
  r.eDx = x.eDx * y.eM11 + x.eDy * y.eM21 + y.eDx;
  r.eDy = x.eDx * y.eM12 + x.eDy * y.eM22 + y.eDy;
  *result = r;
  return TRUE;
}

BOOL LPtoDP(HDC dc, POINT* points, int count) { return MapPoints(dc, points, count, false); }
BOOL DPtoLP(HDC dc, POINT* points, int count) { return MapPoints(dc, points, count, true); }

}  // extern "C"
