// The common window procedure of control windows whose wrapper takes their
// messages itself (buttons, edit boxes). Such a wrapper derives from
// CCtrlBase and IControlWindow; it installs ControlWindowProc as its
// control window's procedure, keeps the procedure it replaced, and puts
// itself (its CCtrlBase) into the window's GWLP_USERDATA.
#pragma once

#include "compat/windows.h"

namespace sheetui {

class CMsgInfo;

// What ControlWindowProc hands the messages of a control window to.
class IControlWindow {
 public:
  virtual ~IControlWindow() = default;
  // One message of the control window, with the wrapper's dialog window in
  // the record; the answer is the window procedure's (an HRESULT such as
  // E_FAIL keeps its sign).
  virtual LRESULT WindowProc(CMsgInfo& message) = 0;
};

// Takes the wrapper (a CCtrlBase) from the window's GWLP_USERDATA, makes a
// record of the message with the wrapper's dialog window and answers the
// wrapper's WindowProc. A window whose user data holds no wrapper that
// takes window messages is answered by DefWindowProcW.
LRESULT ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace sheetui
