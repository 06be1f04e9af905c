// A device context whose driver draws nothing and records every call it
// gets: the kind, the points (already in device pixels), the brush, the pen,
// a picture's rectangle and size, and the world transform of the CGraphics
// at that moment, so that a test sees where and how each item was placed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compat/gdi.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/x_driver.h"

namespace sheetui::testing {

struct DriverCall {
  enum Kind { kStroke, kStrokeAndFill, kFill, kBitmap };
  Kind kind = kFill;
  std::vector<Kppf::PathPoint> points;
  // The fill brush; for a stroke, the stroke brush.
  Kppf::BrushRecord brush;
  Kppf::PenRecord pen;
  // A picture's rectangle (device pixels) and its size in pixels.
  RECT rect{};
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  // The colour of the picture's first pixel (of its bottom row).
  COLORREF firstPixel = 0;
  XFORM transform{1, 0, 0, 1, 0, 0};
};

class RecordingDC : public Kppf::CDC {
 public:
  // The driver tells the resolution `x` by `y` dots per inch.
  RecordingDC(HDC dc, int32_t x, int32_t y) : Kppf::CDC(dc, nullptr, nullptr), resolutionX(x), resolutionY(y) {}
  std::unique_ptr<Kppf::IXDriver> CreateDriver() override;

  // The graphics whose transform each call records; set once it is made
  // (identity is recorded before).
  const Kppf::CGraphics* graphics = nullptr;
  std::vector<DriverCall> calls;
  int32_t resolutionX;
  int32_t resolutionY;

  // The calls of one kind.
  std::vector<const DriverCall*> Of(DriverCall::Kind kind) const {
    std::vector<const DriverCall*> found;
    for (const DriverCall& c : calls)
      if (c.kind == kind) found.push_back(&c);
    return found;
  }
};

class RecordingXDriver : public Kppf::CXDriver {
 public:
  explicit RecordingXDriver(RecordingDC& dc) : dc_(dc) {}
  bool GetResolution(const Kppf::XDriverContext*, int32_t& x, int32_t& y) override {
    x = dc_.resolutionX;
    y = dc_.resolutionY;
    return true;
  }
  bool StrokePath(const Kppf::XDriverContext*, const std::vector<Kppf::PathPoint>* points,
                  const Kppf::BrushRecord* stroke, const Kppf::PenRecord* pen) override {
    if (points == nullptr || points->empty() || stroke == nullptr || pen == nullptr) return false;
    DriverCall& c = Record(DriverCall::kStroke);
    c.points = *points;
    c.brush = *stroke;
    c.pen = *pen;
    return true;
  }
  bool StrokeAndFillPath(const Kppf::XDriverContext*, const std::vector<Kppf::PathPoint>* points,
                         const Kppf::BrushRecord* stroke, const Kppf::PenRecord* pen,
                         const Kppf::BrushRecord* fill) override {
    if (points == nullptr || points->empty() || fill == nullptr) return false;
    DriverCall& c = Record(DriverCall::kStrokeAndFill);
    c.points = *points;
    c.brush = *fill;
    if (pen != nullptr) c.pen = *pen;
    (void)stroke;
    return true;
  }
  bool FillPath(const Kppf::XDriverContext*, const std::vector<Kppf::PathPoint>* points,
                const Kppf::BrushRecord* fill) override {
    if (points == nullptr || points->empty() || fill == nullptr) return false;
    DriverCall& c = Record(DriverCall::kFill);
    c.points = *points;
    c.brush = *fill;
    return true;
  }
  bool DrawBitmap(const Kppf::XDriverContext*, const RECT* rect, const Kppf::XDriverImage& image, DWORD) override {
    if (rect == nullptr || !Kppf::IsWholeImage(image)) return false;
    DriverCall& c = Record(DriverCall::kBitmap);
    c.rect = *rect;
    c.imageWidth = image.header->biWidth;
    c.imageHeight = image.header->biHeight;
    c.firstPixel = RGB(image.bits[2], image.bits[1], image.bits[0]);
    return true;
  }

 private:
  DriverCall& Record(DriverCall::Kind kind) {
    DriverCall& c = dc_.calls.emplace_back();
    c.kind = kind;
    if (dc_.graphics != nullptr) c.transform = dc_.graphics->m_transform;
    return c;
  }
  RecordingDC& dc_;
};

inline std::unique_ptr<Kppf::IXDriver> RecordingDC::CreateDriver() { return std::make_unique<RecordingXDriver>(*this); }

}  // namespace sheetui::testing
