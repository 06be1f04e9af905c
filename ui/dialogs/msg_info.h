// CMsgInfo: the record in which one window message reaches the page's and
// the controls' handlers: the message, its two parameters, the page's or
// dialog's window, and whether a refresh of the page was posted for it.
//
// A record belongs to the one message it was made for: the dialog
// procedure of a page makes one per message it dispatches, the control
// window procedure one per message of a subclassed control window. A
// message sent from inside a handler gets a record of its own, so its
// refresh flag never stands for the outer message.
#pragma once

#include "compat/windows.h"

namespace sheetui {

// The private messages of pages and dialogs.
constexpr UINT kMsgRefresh = WM_APP + 1;           // refresh every control from the model
constexpr UINT kMsgRunCommands = WM_APP + 2;       // run the queued commands
constexpr UINT kMsgControlPrivate = WM_APP + 3;    // single controls' own
constexpr UINT kMsgCollectMnemonics = WM_APP + 4;  // collect the access keys

class CMsgInfo {
 public:
  CMsgInfo(UINT message, WPARAM wParam, LPARAM lParam, HWND dialog)
      : m_message(message), m_wParam(wParam), m_lParam(lParam), m_dialog(dialog) {}
  CMsgInfo(const CMsgInfo&) = delete;
  CMsgInfo& operator=(const CMsgInfo&) = delete;
  virtual ~CMsgInfo();

  UINT GetMessage() const { return m_message; }
  WPARAM GetWParam() const { return m_wParam; }
  LPARAM GetLParam() const { return m_lParam; }
  HWND GetDialogWindow() const { return m_dialog; }
  bool IsRefreshPosted() const { return m_refreshPosted; }

  // The window the message concerns, none when it names none:
  //   WM_NOTIFY        TTN_GETDISPINFOW: the sender id (the tool window, as
  //                    tools are registered by window); any other code, or
  //                    no record: none;
  //   WM_HELP          the help record's item handle (none without one);
  //   WM_CONTEXTMENU   wParam when it is not the dialog window; otherwise
  //                    the visible child of the dialog under the screen
  //                    point of lParam (two signed 16-bit halves), or the
  //                    dialog itself when there is none;
  //   WM_COMMAND, WM_HSCROLL, WM_VSCROLL, WM_CTLCOLORSTATIC
  //                    lParam, the control window;
  //   anything else    none.
  HWND GetTargetWindow() const;

  // Posts WM_APP+1 (both parameters 0) to the dialog window once for this
  // record: the first call marks it, later calls post nothing. Nothing is
  // posted without a dialog window.
  void PostRefresh();

 private:
  UINT m_message;
  WPARAM m_wParam;
  LPARAM m_lParam;
  HWND m_dialog;
  bool m_refreshPosted = false;
};

}  // namespace sheetui
