// The drawing context of the mini drawing layer. While a CGraphics lives,
// the calling thread's drawing token is started and drawing objects can be
// made on that thread (mini_gdi.h); each drawing copies a path's points,
// maps them through the world transform into device units and hands them to
// the driver its device context made (dc.h).
//
// One CGraphics per thread at a time: a second one on the same thread
// takes the token over, and the first one's end stops it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compat/gdi.h"
#include "compat/windows.h"
#include "ui/watermark/bitmap.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/path.h"
#include "ui/watermark/x_driver.h"

namespace Kppf {

class CGraphics {
 public:
  // Starts the thread's token with `dc`, makes the driver (CDC::CreateDriver)
  // and asks it the device's resolution (0 x 0 without a driver or when it
  // cannot tell). The world transform starts as the identity.
  explicit CGraphics(CDC& dc);
  CGraphics(const CGraphics&) = delete;
  CGraphics& operator=(const CGraphics&) = delete;
  // Closes and deletes the driver and stops the thread's token.
  virtual ~CGraphics();

  // Strokes `path` with `pen`: a brush of the pen's kind and colour (a
  // hatched pen a hatched brush of its style) and a pen record of its width,
  // which is in device units and not mapped. False without a driver.
  bool StrokePath(const CPen& pen, const CPath& path);
  // Fills `path` with `brush`. False without a driver.
  bool FillPath(CBrush& brush, const CPath& path);
  // Draws `bitmap` into `rect`, whose corners (left, top) and (right,
  // bottom) are mapped. False when the bitmap is not loaded or there is no
  // driver; else the driver's answer.
  bool DrawImage(const CBitmap& bitmap, const RECT& rect);

  // Multiply the world transform by a scale or a translation, the new step
  // applied after the ones before (CombineTransform with the transform as
  // result and first operand). ScaleTransform refuses a factor of 0 (false,
  // the transform unchanged).
  bool ScaleTransform(float sx, float sy);
  bool TranslateTransform(float dx, float dy);
  // The same for any step.
  bool MultiplyTransform(const XFORM& step);
  void ResetTransform() { m_transform = {1, 0, 0, 1, 0, 0}; }

  // Maps every point's x and y through the world transform; the types stay.
  // Computed here, to the same points LPtoDP gives (MapPoints), without the
  // device context.
  void TransformPoints(std::vector<PathPoint>& points);
  // Maps `count` points through the world transform with LPtoDP on the
  // device context (in the advanced graphics mode, the world transform set
  // for the call); the context's mode and transform are left as they were.
  void MapPoints(POINT* points, int count);

  // The device's resolution in dots per inch, as the driver told it.
  int32_t GetResolutionX() const { return m_resolutionX; }
  int32_t GetResolutionY() const { return m_resolutionY; }
  // The driver (null when the device context made none).
  IXDriver* GetDriver() const { return m_driver.get(); }

  CDC& m_dc;
  XDriverContext m_context;
  // The world transform (row vectors: x' = x eM11 + y eM21 + eDx), which
  // callers read, reset and multiply.
  XFORM m_transform{1, 0, 0, 1, 0, 0};

 private:
  // m_scratch becomes `path`'s points mapped as TransformPoints maps them,
  // in one pass.
  void MapPath(const CPath& path);

  std::unique_ptr<IXDriver> m_driver;
  BrushRecord m_strokeBrush;
  PenRecord m_pen;
  // The device points of the path being drawn, kept between calls.
  std::vector<PathPoint> m_scratch;
  BrushRecord m_fillBrush;
  int32_t m_resolutionX = 0;
  int32_t m_resolutionY = 0;
};

}  // namespace Kppf
