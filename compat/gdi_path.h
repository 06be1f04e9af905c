// A device context's geometry as the path and transform functions of
// compat/gdi.h keep it: the current position, the world transform and the
// path, its points in device pixels.
#pragma once

#include <string>
#include <vector>

#include "compat/gdi.h"
#include "compat/testing/gdi.h"

namespace compat {

// One point of a path, in device pixels, with its PT_* type.
struct PathPoint {
  double x = 0;
  double y = 0;
  BYTE type = PT_MOVETO;
};

struct DcGeometry {
  POINT position{0, 0};  // logical
  int graphicsMode = GM_COMPATIBLE;
  XFORM world{1, 0, 0, 1, 0, 0};
  bool bracketOpen = false;  // between BeginPath and EndPath
  bool pathDone = false;     // EndPath closed a path that is still there
  std::vector<PathPoint> path;
};

// The geometry of the device context `dc` (made when it has none yet);
// null (ERROR_INVALID_HANDLE) for a handle that is no device context.
std::shared_ptr<DcGeometry> GeometryOf(HDC dc);

// DrawTextW inside an open path bracket of `dc`: each of `lines` (as
// DrawTextW laid them out in `rect` with the selected font) adds its glyph
// outlines as TextOutW would, line i with its top left at (rect.left,
// rect.top + i * tmHeight). With `clip` each character's outline and its
// hole are cut to `rect`, as drawing clipped to it would show them, and
// what lies wholly outside is left out. False, adding nothing, when no
// bracket is open (or `dc` is no device context).
bool AddTextLinesToPath(HDC dc, const RECT& rect, const std::vector<std::u16string>& lines, bool clip);

// (x, y) through `xform`.
void Apply(const XFORM& xform, double x, double y, double& outX, double& outY);
// The inverse of `xform`; false when it has none.
bool Invert(const XFORM& xform, XFORM& out);
// Whether `xform` is the identity.
bool IsIdentity(const XFORM& xform);
// The nearest integer, halves away from zero, within the LONG range.
LONG RoundHalfAway(double v);

}  // namespace compat
