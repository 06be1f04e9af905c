// Test fixture of the mini drawing layer: a test system of its own, a white
// colour canvas on a memory device context of the headless screen (whose
// resolution is 96 x 120, so that an axis mix-up shows), a model that
// answers "PDLKind", a job DEVMODE of 600 dots per inch, and the sink the
// print drivers write into.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compat/gdi.h"
#include "compat/testing/gdi.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/framework_fixture.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/x_driver.h"

namespace sheetui::testing {

class MiniGdiTest : public Kppf::testing::FrameworkTest {
 protected:
  static constexpr COLORREF kWhite = RGB(255, 255, 255);

  MiniGdiTest() {
    sys_->display().setDpi(96, 120);
    std::memset(&devmode_, 0, sizeof devmode_);
    devmode_.dmSize = sizeof devmode_;
    devmode_.dmPrintQuality = 600;
    model_.current["PDLKind"] = "PS";
  }
  ~MiniGdiTest() override {
    if (dc_ != nullptr) {
      SelectObject(dc_, old_);
      DeleteDC(dc_);
      DeleteObject(bitmap_);
    }
  }

  // The canvas: a memory device context over a white w x h colour bitmap.
  void MakeCanvas(int w = 64, int h = 48) {
    const HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(dc_ != nullptr && bitmap_ != nullptr);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, w, h};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }

  compat::PixelSurface Pixels() { return sys_->display().BitmapPixels(bitmap_); }

  // What the print drivers wrote.
  std::string Output() const { return sink_.m_buffer ? sink_.m_buffer->Text() : std::string(); }

  // A memory device context without a picture, for the print drivers
  // (which never draw on it).
  HDC PrintDC() {
    if (dc_ == nullptr) MakeCanvas(8, 8);
    return dc_;
  }

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  Kppf::testing::ScriptedModelMgr model_;
  DEVMODEW devmode_;
  Kppf::XDriverSink sink_;
};

}  // namespace sheetui::testing
