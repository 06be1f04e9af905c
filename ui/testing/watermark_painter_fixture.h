// Test fixture of the watermark painter: the drawing layer's fixture (a
// screen of 96 x 120 dots per inch, so that an x/y mix-up shows) with a
// painter over a recording device context whose driver tells 600 x 300 dots
// per inch and records every drawing with the world transform it was made
// under; records of a text and a bitmap watermark; bitmap files put on the
// test system.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "compat/gdi.h"
#include "ui/testing/fake_x_driver.h"
#include "ui/testing/mini_gdi_fixture.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_painter.h"

namespace sheetui::testing {

// A Text record of `text` in a font of `points` (weight 400, "Arial"),
// red, full density, scale 100, centred, no offsets, no border, drawn once.
inline Kppf::WatermarkRecord TextWatermark(const std::u16string& text, LONG points = 9) {
  Kppf::WatermarkRecord r;
  std::memset(&r, 0, sizeof r);
  r.type = Kppf::kWatermarkText;
  text.copy(r.text, std::min<size_t>(text.size(), Kppf::kWatermarkTextUnits - 1));
  r.font.lfHeight = points;
  r.font.lfWeight = FW_NORMAL;
  std::u16string(u"Arial").copy(r.font.lfFaceName, 5);
  r.color = RGB(255, 0, 0);
  r.scale = 100;
  r.density = 100;
  r.position = Kppf::kPositionCenter;
  return r;
}

// A Bitmap record of the file `path`, otherwise as TextWatermark.
inline Kppf::WatermarkRecord BitmapWatermark(const std::u16string& path) {
  Kppf::WatermarkRecord r = TextWatermark(u"");
  r.type = Kppf::kWatermarkBitmap;
  path.copy(r.bitmapPath, std::min<size_t>(path.size(), Kppf::kWatermarkPathUnits - 1));
  return r;
}

class WatermarkPainterTest : public MiniGdiTest {
 protected:
  static constexpr int32_t kDeviceX = 600;
  static constexpr int32_t kDeviceY = 300;

  ~WatermarkPainterTest() override { Stop(); }

  // A painter over `surface` (the page the whole surface unless given) on
  // the recording device context, whose driver tells `x` by `y` dots per
  // inch.
  void Start(SIZE surface, RECT page = {0, 0, 0, 0}, RECT margins = {0, 0, 0, 0}, int32_t x = kDeviceX,
             int32_t y = kDeviceY) {
    Stop();
    if (dc_ == nullptr) MakeCanvas(8, 8);
    if (page.right == 0 && page.bottom == 0) page = {0, 0, surface.cx, surface.cy};
    recording_ = std::make_unique<RecordingDC>(dc_, x, y);
    graphics_ = std::make_unique<Kppf::CGraphics>(*recording_);
    recording_->graphics = graphics_.get();
    painter_ = std::make_unique<Kppf::CWatermarkPainter>(graphics_.get(), dc_, surface, page, margins);
  }
  // The painter, then the graphics, as the callers end them.
  void Stop() {
    painter_.reset();
    graphics_.reset();
    recording_.reset();
  }

  // `bytes` as the file C:\pictures\<name> of the test system; its path.
  std::u16string PutFile(const std::string& bytes, const std::u16string& name = u"mark.bmp") {
    const std::u16string path = u"C:\\pictures\\" + name;
    const std::filesystem::path host = sys_->MapPath(path);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good());
    return path;
  }

  std::vector<DriverCall>& Calls() { return recording_->calls; }

  std::unique_ptr<RecordingDC> recording_;
  std::unique_ptr<Kppf::CGraphics> graphics_;
  std::unique_ptr<Kppf::CWatermarkPainter> painter_;
};

// Where the row vector (x, y) goes under `m`.
inline void MapPoint(const XFORM& m, double x, double y, double& outX, double& outY) {
  outX = x * m.eM11 + y * m.eM21 + m.eDx;
  outY = x * m.eM12 + y * m.eM22 + m.eDy;
}

}  // namespace sheetui::testing
