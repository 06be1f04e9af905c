/*
 * Works out which window a message concerns from its stored parameters alone, except for a
 * dialog's own context menu, which takes a hit test against the live child windows. It also limits
 * refresh posts to one per record.
 */
#include "ui/dialogs/msg_info.h"

#include "compat/common_controls.h"

namespace sheetui {

CMsgInfo::~CMsgInfo() = default;

HWND CMsgInfo::GetTargetWindow() const {
  switch (m_message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(m_lParam);
      if (header && header->code == TTN_GETDISPINFOW) return reinterpret_cast<HWND>(header->idFrom);
      return nullptr;
    }
    case WM_HELP: {
      const auto* help = reinterpret_cast<const HELPINFO*>(m_lParam);
      return help ? static_cast<HWND>(help->hItemHandle) : nullptr;
    }
    case WM_CONTEXTMENU: {
      const auto window = reinterpret_cast<HWND>(m_wParam);
      if (window != m_dialog) return window;
      POINT point{GET_X_LPARAM(m_lParam), GET_Y_LPARAM(m_lParam)};
      ScreenToClient(m_dialog, &point);
      // Over no visible child the call answers the dialog itself; null covers a point outside its
      // client area, such as the (-1, -1) of a keyboard menu.
      const HWND child = ChildWindowFromPointEx(m_dialog, point, CWP_SKIPINVISIBLE);
      return child ? child : m_dialog;
    }
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC: return reinterpret_cast<HWND>(m_lParam);
    default: return nullptr;
  }
}

void CMsgInfo::PostRefresh() {
  if (m_refreshPosted || !m_dialog) return;
  PostMessageW(m_dialog, kMsgRefresh, 0, 0);
  m_refreshPosted = true;
}

}  // namespace sheetui
