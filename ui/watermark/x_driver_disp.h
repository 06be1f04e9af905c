// The screen driver: draws on the context's device context with GDI (the
// watermark preview). Paths are replayed into a GDI path and stroked with a
// pen of the pen record's style and width in the stroke colour, filled with
// the DC brush in the fill colour (hatched brushes draw as their solid
// colour); bitmaps go through StretchDIBits.
#pragma once

#include "ui/watermark/x_driver.h"

namespace Kppf {

class CXDriverDisp : public CXDriver {
 public:
  // The screen's resolution (GDIInfo); true.
  bool GetResolution(const XDriverContext* context, int32_t& x, int32_t& y) override;
  bool StrokePath(const XDriverContext* context, const std::vector<PathPoint>* points, const BrushRecord* stroke,
                  const PenRecord* pen) override;
  bool StrokeAndFillPath(const XDriverContext* context, const std::vector<PathPoint>* points,
                         const BrushRecord* stroke, const PenRecord* pen, const BrushRecord* fill) override;
  bool FillPath(const XDriverContext* context, const std::vector<PathPoint>* points,
                const BrushRecord* fill) override;
  // The whole DIB stretched to the rectangle (left, top, right - left,
  // bottom - top); true unless GDI reports an error.
  bool DrawBitmap(const XDriverContext* context, const RECT* rect, const XDriverImage& image, DWORD rop) override;

 private:
  enum Kind { kStroke = 0, kStrokeAndFill = 1, kFill = 2 };
  bool DrawPath(Kind kind, const XDriverContext* context, const std::vector<PathPoint>* points,
                const BrushRecord* stroke, const PenRecord* pen, const BrushRecord* fill);
};

}  // namespace Kppf
