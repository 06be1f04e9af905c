#include "ui/dialogs/control_window_proc.h"

#include <gtest/gtest.h>

#include <vector>

#include "compat/controls.h"
#include "compat/testing/ui_fixture.h"
#include "framework/testing/fake_data_mgr.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {
namespace {

constexpr UINT kAsk = WM_APP + 30;

// A wrapper that takes its window's messages, as buttons and edit boxes
// do: it keeps the procedure it replaced and hands on what it does not
// answer; kAsk is answered with E_FAIL, as the edit fields answer a message
// they have no procedure for.
class WindowControl : public CCtrlBase, public IControlWindow {
 public:
  WindowControl(Kppf::IDataMgr* dataMgr, HWND dialog, HWND window)
      : CCtrlBase(nullptr, dataMgr, dialog, "BTN_Test", 0), window_(window) {
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)));
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc)));
  }
  LRESULT WindowProc(CMsgInfo& message) override {
    records.push_back({message.GetMessage(), message.GetDialogWindow()});
    if (message.GetMessage() == kAsk) return E_FAIL;
    return CallWindowProcW(previous_, window_, message.GetMessage(), message.GetWParam(), message.GetLParam());
  }
  struct Record {
    UINT message;
    HWND dialog;
  };
  std::vector<Record> records;

 private:
  HWND window_;
  WNDPROC previous_ = nullptr;
};

class ControlWindowProcTest : public compat::testing::UiScriptTest {
 protected:
  Kppf::testing::FailingDataMgr dataMgr_;
};

TEST_F(ControlWindowProcTest, TheWrapperGetsEachMessageWithItsDialogWindow) {
  HWND dialog = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
  HWND button = MakeWindow(dialog, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, RECT{0, 0, 50, 20}, u"Go", WC_BUTTONW);
  WindowControl control(&dataMgr_, dialog, button);
  // The button's own procedure still answers through the wrapper.
  SetWindowTextW(button, u"Changed");
  WCHAR text[16] = {};
  GetWindowTextW(button, text, 16);
  EXPECT_EQ(std::u16string(text), u"Changed");
  // An HRESULT answer keeps its sign in the 64-bit result.
  EXPECT_EQ(SendMessageW(button, kAsk, 0, 0), static_cast<LRESULT>(static_cast<LONG>(0x80004005)));
  EXPECT_LT(SendMessageW(button, kAsk, 0, 0), 0);
  EXPECT_FALSE(control.records.empty());
  for (const auto& record : control.records) EXPECT_EQ(record.dialog, dialog);
  SetWindowLongPtrW(button, GWLP_USERDATA, 0);
}

TEST_F(ControlWindowProcTest, AWindowWithoutAWrapperIsAnsweredByTheDefault) {
  HWND plain = MakeWindow(nullptr, WS_POPUP, 0, RECT{}, u"Plain");
  SetWindowLongPtrW(plain, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc));
  EXPECT_EQ(SendMessageW(plain, kAsk, 0, 0), 0);
  EXPECT_EQ(SendMessageW(plain, WM_GETTEXTLENGTH, 0, 0), 5);
  // A control that does not take its window's messages.
  CCtrlBase other(nullptr, &dataMgr_, nullptr, "ST_Other", 0);
  SetWindowLongPtrW(plain, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&other));
  EXPECT_EQ(SendMessageW(plain, kAsk, 0, 0), 0);
  EXPECT_EQ(SendMessageW(plain, WM_GETTEXTLENGTH, 0, 0), 5);
  SetWindowLongPtrW(plain, GWLP_USERDATA, 0);
}

}  // namespace
}  // namespace sheetui
