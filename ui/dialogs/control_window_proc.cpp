/*
 * Routes window messages to the control object kept in the window's user data.
 */
#include "ui/dialogs/control_window_proc.h"

#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

LRESULT ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* wrapper = reinterpret_cast<CCtrlBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Null user data and a wrapper that is no IControlWindow both give null here, so past the check
  // wrapper is non-null.
  auto* target = dynamic_cast<IControlWindow*>(wrapper);
  if (!target) return DefWindowProcW(window, message, wParam, lParam);
  CMsgInfo record(message, wParam, lParam, wrapper->GetDialogWindow());
  return target->WindowProc(record);
}

}  // namespace sheetui
