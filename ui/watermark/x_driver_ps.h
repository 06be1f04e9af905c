// The PostScript driver: appends PostScript program text to the sink's
// buffer (the watermark of PostScript jobs, the fax cover sheet). The text
// is a fragment in the current user space: paths in device units, with no
// page set-up; lines end in CR LF and numbers are decimal integers.
//
//   stroke:  "1 setlinejoin", the stroke colour, "W setlinewidth", the
//            path, "stroke"
//   fill:    the path, "gsave", "initmatrix", the fill colour, "fill",
//            "grestore" (so a hatch pattern's 8 x 8 cell lies in default
//            user space)
//   path:    "newpath", then "X Y moveto ", "X Y lineto ",
//            "X1 Y1 X2 Y2 X3 Y3 curveto " per step, "closepath" after a
//            closed figure, a further line break after every twelfth step
//   colour:  solid: "[/DeviceRGB] setcolorspace", "R 255 div G 255 div B 255
//            div setcolor"; hatched: the pattern "specialpattern" defined as
//            an 8 x 8 stencil of the hatch style, "[/Pattern /DeviceRGB]
//            setcolorspace", "R 255 div G 255 div B 255 div specialpattern
//            setcolor"
//   image:   a 24-bit DIB as one ASCII85 string per row, the top row first,
//            each row's pixels right to left (mirrored back by a negative x
//            scale), drawn into the rectangle with "image"
#pragma once

#include <string>
#include <vector>

#include "ui/watermark/x_driver.h"

namespace Kppf {

class CXDriverPS : public CXDriver {
 public:
  // The DEVMODE's dmPrintQuality for both; false without a DEVMODE.
  bool GetResolution(const XDriverContext* context, int32_t& x, int32_t& y) override;
  // A stroke in the stroke colour (when given) and pen width (when given).
  bool StrokePath(const XDriverContext* context, const std::vector<PathPoint>* points, const BrushRecord* stroke,
                  const PenRecord* pen) override;
  // A fill in the fill colour (when given); the stroke brush and the pen are
  // not used.
  bool StrokeAndFillPath(const XDriverContext* context, const std::vector<PathPoint>* points,
                         const BrushRecord* stroke, const PenRecord* pen, const BrushRecord* fill) override;
  bool FillPath(const XDriverContext* context, const std::vector<PathPoint>* points,
                const BrushRecord* fill) override;
  // Only 24-bit DIBs (false, nothing written, for any other bit count).
  bool DrawBitmap(const XDriverContext* context, const RECT* rect, const XDriverImage& image, DWORD rop) override;

  // The pieces of the text, appended to `text`.
  static void WritePath(const std::vector<PathPoint>& points, std::string& text);
  static void WriteColor(const BrushRecord& brush, std::string& text);
  static void WriteHatchPattern(const BrushRecord& brush, std::string& text);
  // Each row of the 24-bit DIB from the top down: its pixel bytes (the
  // padding skipped) in reverse order, in ASCII85, then "~>".
  static void WriteImageRows(const BITMAPINFOHEADER& header, const BYTE* bits, std::string& text);
  // One ASCII85 group of `count` (1 to 4) bytes, the first most significant:
  // "z" for four zero bytes, else the five digits (33 + each base-85 digit,
  // most significant first) of the group padded with zeros, of which a group
  // of fewer than four bytes gives its first count + 1.
  static void WriteAscii85Group(const BYTE* bytes, size_t count, std::string& text);

 private:
  // The text of the call being written, kept between calls.
  std::string m_text;
};

}  // namespace Kppf
