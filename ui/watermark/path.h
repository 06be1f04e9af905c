// A path of the mini drawing layer: a list of points built with GDI paths
// (text outlines, ellipses, rectangles) on the device context of the
// calling thread's CGraphics, in that context's logical units. Paths are
// built once and drawn many times: a CGraphics copies and maps the points
// for every drawing and leaves the path as it is.
#pragma once

#include <string>
#include <vector>

#include "compat/windows.h"
#include "ui/watermark/mini_gdi.h"

namespace Kppf {

class CPath : public CGDIObject {
 public:
  // Empty; takes the HDC of the device context of the thread's CGraphics
  // (throws as every drawing object does when there is none).
  CPath();

  // Appends the glyph outlines of `text` drawn with `font` at `origin` (its
  // top left): a GDI font of the LOGFONTW selected for the call, the
  // background mode set to transparent, TextOutW in a path bracket. The
  // font selected before is selected again and the new one deleted.
  // Answers ReadFromDC's result.
  bool AddText(const std::u16string& text, const CFont& font, POINT origin);
  // Append the outline of an ellipse or rectangle (GDI's Ellipse,
  // Rectangle with the four corners) drawn in a path bracket; answer
  // ReadFromDC's result.
  bool AddEllipse(const RECT& rect);
  bool AddRectangle(const RECT& rect);
  // Appends the points and types of the device context's closed path
  // (GetPath) in order. False, the points as they were, when it holds none.
  bool ReadFromDC();
  // `target` becomes a copy of the points.
  void CopyTo(std::vector<PathPoint>& target) const;
  // Reverses the order of the points (nothing below two points): the new
  // first point becomes a move-to and the new last one takes the type of
  // the point before it; every other point keeps its own type byte, so a
  // close flag on the old last point is lost and Bézier triples stay
  // triples.
  void Reverse();

  std::vector<PathPoint> m_points;
  HDC m_dc = nullptr;
};

}  // namespace Kppf
