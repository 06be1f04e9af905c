// CSubClassBase: subclassing of a child window through a window property,
// for the pages and controls that need the messages of a window they did
// not create (a tree view inside a common page, a summary edit field). The
// object is kept as the window's property "KppfSubClassInfo"; one common
// procedure, installed once per window, finds the object there and hands it
// every message. Derived classes replace WindowProc and pass what they do
// not handle to the default, which calls the window's previous procedure.
#pragma once

#include "compat/windows.h"

namespace sheetui {

// The name of the window property that holds the object.
inline constexpr WCHAR kSubClassProperty[] = u"KppfSubClassInfo";

class CSubClassBase {
 public:
  CSubClassBase() = default;
  CSubClassBase(const CSubClassBase&) = delete;
  CSubClassBase& operator=(const CSubClassBase&) = delete;
  // While the window lives and still names this object: removes the
  // property and puts the previous procedure back (a window must never
  // name an object that is gone).
  virtual ~CSubClassBase();

  // Makes the object the window's property and, unless the window's
  // procedure is the common subclass procedure already, installs it and
  // keeps the procedure it replaces. False for no window.
  bool Attach(HWND window);

  // One message of the window: the default hands it to the previous
  // procedure (CallWindowProcW), or to DefWindowProcW when none was kept.
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND GetWindow() const { return m_window; }
  WNDPROC GetPreviousProc() const { return m_previous; }

 private:
  friend LRESULT SubClassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // WM_DESTROY has been handled: the previous procedure back (when one was
  // kept) and the property removed.
  void Detach();

  HWND m_window = nullptr;
  WNDPROC m_previous = nullptr;
};

// The common subclass procedure: the object of the window's property gets
// the message (without one, DefWindowProcW answers it); after it handled
// WM_DESTROY the window is detached from it. Answers what WindowProc
// answered.
LRESULT SubClassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace sheetui
