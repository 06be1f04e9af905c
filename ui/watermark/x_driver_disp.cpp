/*
 * Paints paths and bitmaps straight onto the context's device context. The three path calls share
 * DrawPath, which checks the records its kind needs before touching GDI, replays the points into a
 * GDI path, then selects a pen, a brush or both, paints, and puts the old objects back. Nothing is
 * written to the sink, so this driver works without an attached buffer.
 */
#include "ui/watermark/x_driver_disp.h"

#include "compat/gdi.h"

namespace Kppf {

bool CXDriverDisp::GetResolution(const XDriverContext*, int32_t& x, int32_t& y) {
  const GDIInfo screen;
  x = screen.m_resolutionX;
  y = screen.m_resolutionY;
  return true;
}

bool CXDriverDisp::StrokePath(const XDriverContext* context, const std::vector<PathPoint>* points,
                              const BrushRecord* stroke, const PenRecord* pen) {
  return DrawPath(kStroke, context, points, stroke, pen, nullptr);
}

bool CXDriverDisp::StrokeAndFillPath(const XDriverContext* context, const std::vector<PathPoint>* points,
                                     const BrushRecord* stroke, const PenRecord* pen, const BrushRecord* fill) {
  return DrawPath(kStrokeAndFill, context, points, stroke, pen, fill);
}

bool CXDriverDisp::FillPath(const XDriverContext* context, const std::vector<PathPoint>* points,
                            const BrushRecord* fill) {
  return DrawPath(kFill, context, points, nullptr, nullptr, fill);
}

bool CXDriverDisp::DrawPath(Kind kind, const XDriverContext* context, const std::vector<PathPoint>* points,
                            const BrushRecord* stroke, const PenRecord* pen, const BrushRecord* fill) {
  if (context == nullptr || points == nullptr) return false;
  if (kind != kFill && (stroke == nullptr || pen == nullptr)) return false;
  if (kind != kStroke && fill == nullptr) return false;
  const HDC dc = context->dc;
  const std::vector<PathPoint>& p = *points;
  BeginPath(dc);
  for (size_t i = 0; i < p.size(); ++i) {
    // The close flag is masked off so that a closing point is still drawn as its own kind, and is
    // tested after the switch.
    switch (p[i].type & ~kPathClose) {
      case kPathMoveTo: MoveToEx(dc, p[i].x, p[i].y, nullptr); break;
      case kPathLineTo: LineTo(dc, p[i].x, p[i].y); break;
      case kPathBezierTo: {
        // A curve takes this point and the next two; one cut short ends the
        // walk.
        if (i + 2 >= p.size()) {
          // Moving the index to the end makes the loop condition fail; the steps replayed so far
          // are still painted.
          i = p.size();
          continue;
        }
        const POINT curve[3] = {{p[i].x, p[i].y}, {p[i + 1].x, p[i + 1].y}, {p[i + 2].x, p[i + 2].y}};
        PolyBezierTo(dc, curve, 3);
        // Leaves the index on the curve's end point, so the close flag below is read from there
        // and not from a control point.
        i += 2;
        break;
      }
      default: continue;  // no figure step
    }
    if (p[i].type & kPathClose) CloseFigure(dc);
  }
  EndPath(dc);
  HPEN madePen = nullptr;
  HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
  if (kind != kFill) {
    madePen = CreatePen(pen->style, pen->width, stroke->color);
    if (madePen != nullptr) oldPen = SelectObject(dc, madePen);
  }
  if (kind != kStroke) {
    oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
    // The DC brush is a stock object, so there is nothing to delete. Its colour stays set on the
    // device context; only the selection is undone.
    SetDCBrushColor(dc, fill->color);
  }
  switch (kind) {
    // The leading :: reaches the GDI function; without it the name would find this class's own
    // method.
    case kStroke: ::StrokePath(dc); break;
    case kStrokeAndFill: ::StrokeAndFillPath(dc); break;
    case kFill: ::FillPath(dc); break;
  }
  if (oldPen != nullptr) SelectObject(dc, oldPen);
  if (oldBrush != nullptr) SelectObject(dc, oldBrush);
  // Comes after the old pen is selected again, because a pen should not be deleted while a device
  // context holds it.
  if (madePen != nullptr) DeleteObject(madePen);
  return true;
}

bool CXDriverDisp::DrawBitmap(const XDriverContext* context, const RECT* rect, const XDriverImage& image,
                              DWORD rop) {
  if (context == nullptr || rect == nullptr || !IsWholeImage(image)) return false;
  const int rows = StretchDIBits(context->dc, rect->left, rect->top, rect->right - rect->left,
                                 rect->bottom - rect->top, 0, 0, image.header->biWidth, image.header->biHeight,
                                 image.bits, reinterpret_cast<const BITMAPINFO*>(image.header), DIB_RGB_COLORS, rop);
  // Both 0 and GDI_ERROR mean failure; the cast is there because GDI_ERROR is unsigned while the
  // row count is signed.
  return rows != 0 && static_cast<UINT>(rows) != GDI_ERROR;
}

}  // namespace Kppf
