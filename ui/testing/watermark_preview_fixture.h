// Test fixture of the watermark preview: a headless dialog with a preview
// window of 200 x 200 at (20, 30) on a screen of 96 x 120 dots per inch (so
// that an x/y mix-up shows), a scripted data manager holding a Text
// watermark "Draft" and an A4 paper (printable origin (100,200) in 1/1200
// inch), and the preview control attached to the window as the page would
// attach it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compat/gdi.h"
#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_fixture.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/watermark_fixture.h"
#include "ui/watermark/watermark_preview.h"

namespace sheetui::testing {

// The preview with the window a page would give it.
class AttachedPreview : public CBitmapCtrl_WatermarkPreview {
 public:
  AttachedPreview(Kppf::IDataMgr* dataMgr, HWND dialog, HWND window, const std::string& name)
      : CBitmapCtrl_WatermarkPreview(nullptr, dataMgr, dialog, name) {
    m_window = window;
  }
  // The layout of the page holds the preview.
  bool IsInLayout() override { return true; }
};

// The paper attributes of A4 and of a custom size "KPC_Card" into `dm`.
inline void FillPreviewPapers(ScriptedDataMgr& dm) {
  dm.optionAttributes[{"PaperSize", "A4", "PaperDimension"}] = {"210000", "297000"};
  dm.optionAttributes[{"PaperSize", "A4", "ImageableArea"}] = {"290000", "5000", "205000", "4000"};
  dm.wideOptionAttributes[{"PaperSize", "A4", "*PrintableOrigin:"}] = u"(100,200)";
  dm.optionAttributes[{"PaperSize", "KPC_Card", "PaperDimension"}] = {"100000", "150000"};
  dm.wideOptionAttributes[{"PaperSize", "SpecifySize", "*CustPrintableOriginX:"}] = u"60";
  dm.wideOptionAttributes[{"PaperSize", "SpecifySize", "*CustPrintableOriginY:"}] = u"120";
  dm.current["wmPreviewPaperSize"] = "A4";
  dm.current["wmPreviewOrientation"] = "Portrait";
  dm.current["wmPreviewInColor"] = "On";
  dm.current["PDLKind"] = "PCL";
  dm.current["Units"] = "Millimeter";
}

class WatermarkPreviewTest : public compat::testing::UiScriptTest {
 protected:
  static constexpr COLORREF kWhite = RGB(255, 255, 255);
  static constexpr int kWindowLeft = 20;
  static constexpr int kWindowTop = 30;

  WatermarkPreviewTest() {
    display().setDpi(96, 120);
    FillWatermarkSettings(dm_);
    FillPreviewPapers(dm_);
    SkipNextPreviewClick = false;
  }
  ~WatermarkPreviewTest() override {
    preview_.reset();
    SkipNextPreviewClick = false;
  }

  compat::DisplayDevice& display() { return system_->display(); }

  // The dialog, the preview's window and the control of `name` (the
  // editor's unless given), its display initialised.
  void Open(const std::string& name = "BMP_D026_wmPreviewBitmap", SIZE client = {200, 200}) {
    dialog_ = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 400, 300});
    window_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, 4100,
                         RECT{kWindowLeft, kWindowTop, kWindowLeft + client.cx, kWindowTop + client.cy});
    MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, CBitmapCtrl_WatermarkPreview::kHorizontalText);
    MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, CBitmapCtrl_WatermarkPreview::kVerticalText);
    preview_ = std::make_unique<AttachedPreview>(&dm_, dialog_, window_, name);
    preview_->InitDisplay(nullptr);
  }

  // A WM_PAINT handed to the control itself; its answer.
  LRESULT PaintMessage() {
    CMsgInfo message(WM_PAINT, 0, 0, dialog_);
    return preview_->OnWindowMessage(message);
  }
  // A WM_PAINT through the subclassed window; its answer.
  LRESULT PaintNow() { return SendMessageW(window_, WM_PAINT, 0, 0); }

  compat::PixelSurface Back() { return display().BitmapPixels(preview_->GetBackBuffer()); }
  compat::PixelSurface Canvas() { return display().BitmapPixels(preview_->GetPageCanvas()); }

  // The pointer at `client` (the preview's client coordinates) with the
  // left button as given, then `message` to the window.
  LRESULT Mouse(UINT message, POINT client, bool buttonDown) {
    display().setCursorPos(POINT{kWindowLeft + client.x, kWindowTop + client.y});
    display().setKeyDown(VK_LBUTTON, buttonDown);
    return SendMessageW(window_, message, buttonDown ? MK_LBUTTON : 0, MAKELPARAM(client.x, client.y));
  }

  // The text of dialog item `id`.
  std::string ItemText(int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog_, id, text, 64);
    return Kppf::WideToUtf8(text);
  }

  // The client point of the drag area's top-left corner plus (dx, dy).
  POINT InArea(int dx, int dy) {
    const PreviewLayout& l = preview_->GetLayout();
    return POINT{l.geometry.pageLeft + l.geometry.offsetX + l.marginsControl.left + dx,
                 l.geometry.pageTop + l.geometry.offsetY + l.marginsControl.top + dy};
  }

  ScriptedDataMgr dm_;
  HWND dialog_ = nullptr;
  HWND window_ = nullptr;
  std::unique_ptr<AttachedPreview> preview_;
};

}  // namespace sheetui::testing
