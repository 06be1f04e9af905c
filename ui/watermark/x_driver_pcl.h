// The PCL XL driver: appends PCL XL class 2.0 binary operators
// (multi-byte numbers low byte first) to the sink's buffer, for the fax
// cover sheet of PCL XL jobs. A path is painted with a pen and a brush:
//
//   C0 02 F8 03 6A                 SetColorSpace eRGB
//   C1 w w F8 4B 7A                SetPenWidth (the pen record's, else 2)
//   C8 C0 03 r g b F8 0B 79        SetPenSource RGBColor (the stroke colour,
//                                  else the fill colour), or
//   C0 00 F8 05 79                 SetPenSource NullPen without either
//   C8 C0 03 r g b F8 0B 63        SetBrushSource RGBColor (the fill
//                                  colour), or
//   C0 00 F8 04 63                 SetBrushSource NullBrush without one
//   85                             NewPath
//   D3 x y F8 4C 6B                SetCursor Point (a move-to)
//   D3 x y F8 45 9B                LinePath EndPoint (a line-to)
//   D3 x y F8 51 D3 x y F8 52
//   D3 x y F8 45 93                BezierPath ControlPoint1, ControlPoint2,
//                                  EndPoint (a Bézier triple)
//   84                             CloseSubPath after a closed figure
//   86                             PaintPath
//
// Coordinates are sint16_xy: only the low 16 bits of each value are sent.
// A fill is thus also outlined with a pen of width 2 in the fill colour;
// hatched brushes are painted solid. Bitmaps are not drawn.
#pragma once

#include <vector>

#include "ui/watermark/x_driver.h"

namespace Kppf {

class CXDriverPCL : public CXDriver {
 public:
  // The DEVMODE's dmPrintQuality for both; false without a DEVMODE.
  bool GetResolution(const XDriverContext* context, int32_t& x, int32_t& y) override;
  // StrokeAndFillPath without a fill brush.
  bool StrokePath(const XDriverContext* context, const std::vector<PathPoint>* points, const BrushRecord* stroke,
                  const PenRecord* pen) override;
  bool StrokeAndFillPath(const XDriverContext* context, const std::vector<PathPoint>* points,
                         const BrushRecord* stroke, const PenRecord* pen, const BrushRecord* fill) override;
  // StrokeAndFillPath without a stroke brush or pen.
  bool FillPath(const XDriverContext* context, const std::vector<PathPoint>* points,
                const BrushRecord* fill) override;
  // Draws nothing; false.
  bool DrawBitmap(const XDriverContext* context, const RECT* rect, const XDriverImage& image, DWORD rop) override;

  // The pieces, appended to `out`.
  static void WritePen(const BrushRecord* stroke, const PenRecord* pen, const BrushRecord* fill,
                       std::vector<BYTE>& out);
  static void WritePath(const std::vector<PathPoint>& points, std::vector<BYTE>& out);

 private:
  // The bytes of the call being written, kept between calls.
  std::vector<BYTE> m_bytes;
};

}  // namespace Kppf
