// The state of headless windows that messages report: enabled, shown,
// keyboard focus, the active window, and painting (the update region and
// WM_PAINT).
//
// Enabled and shown are the window's WS_DISABLED and WS_VISIBLE style bits
// (GWL_STYLE shows them). Focus and the active window are kept per thread,
// as the platform keeps them per input queue: each thread has at most one
// focused window, a window of its own.
//
// Painting: a window that is visible with its parents has an update region,
// kept here as one rectangle in client coordinates. InvalidateRect and
// RedrawWindow add to it, showing a window or changing its size covers its
// whole client area; BeginPaint (and so DefWindowProcW's WM_PAINT) or
// ValidateRect empty it. While it is not empty, the thread's queue answers
// WM_PAINT for the window (parents before children) and UpdateWindow sends
// it at once. A window that handles WM_PAINT without validating gets it
// again and again, as on the platform (a pump reports that: see
// compat/testing/ui_script.h).
#pragma once

#include "compat/win_types.h"

// ShowWindow commands. There are no minimized or maximized windows: every
// command that shows shows, SW_HIDE hides.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// RedrawWindow flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // the background still needs erasing (WM_ERASEBKGND answered 0)
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

extern "C" {
// Enables or disables the window (WS_DISABLED). When that changes, sends
// WM_ENABLE (wParam the new state); disabling moves the calling thread's
// focus away (to null) when it lies in the window or below. Answers TRUE
// when the window was disabled before, FALSE when it was enabled or names
// no window (ERROR_INVALID_WINDOW_HANDLE).
KP_API BOOL EnableWindow(HWND window, BOOL enable);
// FALSE when the window itself is disabled or names no window: a disabled
// parent does not make its children answer FALSE.
KP_API BOOL IsWindowEnabled(HWND window);
// Shows or hides the window (WS_VISIBLE). When that changes, sends
// WM_SHOWWINDOW (wParam the new state, lParam 0), then positions it with
// SWP_SHOWWINDOW or SWP_HIDEWINDOW (compat/window_geometry.h: the
// WM_WINDOWPOSCHANGING/CHANGED pair). Hiding moves the calling thread's
// focus out of the window (to its parent when it is a child). Nothing is
// activated. Answers TRUE when the window was visible before.
KP_API BOOL ShowWindow(HWND window, int command);
// TRUE when the window and every parent above it have WS_VISIBLE.
KP_API BOOL IsWindowVisible(HWND window);

// Gives the calling thread's keyboard focus to `window` (null: to no
// window). When it moves: the top-level window of `window` becomes the
// active window (SetActiveWindow), WM_KILLFOCUS goes to the window that
// had it (wParam the new one), then WM_SETFOCUS to the new one (wParam the
// old one). Answers the window that had it; null with
// ERROR_INVALID_WINDOW_HANDLE for a handle that names no window and with
// ERROR_ACCESS_DENIED for a window of another thread, the focus unchanged.
// Disabled and hidden windows may be given the focus, as on the platform.
KP_API HWND SetFocus(HWND window);
// The calling thread's focused window, or null.
KP_API HWND GetFocus();
// Makes the top-level window of `window` the calling thread's active
// window: WM_ACTIVATE (WA_INACTIVE, lParam the new one) to the one that
// was, then WM_ACTIVATE (WA_ACTIVE, lParam the old one) to the new. Answers
// the one that was; null with ERROR_INVALID_WINDOW_HANDLE or
// ERROR_ACCESS_DENIED as SetFocus.
KP_API HWND SetActiveWindow(HWND window);
KP_API HWND GetActiveWindow();

// The next control after `control` (previous with `previous`) among the
// controls of `dialog` that take the tab key: children with WS_TABSTOP that
// are enabled and shown (their own style bits and those of the windows
// between them and the dialog), in their order, with the children of a
// WS_EX_CONTROLPARENT child taken in its place. The search wraps around
// the end; null `control` starts at the beginning (the end with
// `previous`). Answers `control` itself when no other qualifies, null when
// nothing does or `control` is not below `dialog`.
KP_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

// Adds `rect` (client coordinates; null: the whole client area) to the
// update region; `erase` marks the background for WM_ERASEBKGND. Nothing
// happens for a window that is not visible. A null window invalidates
// every visible top-level window of the calling thread. FALSE with
// ERROR_INVALID_WINDOW_HANDLE.
KP_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Empties the update region (the whole of it, whatever `rect` is).
KP_API BOOL ValidateRect(HWND window, const RECT* rect);
// The update region's bounds into `rect` (may be null); TRUE when it is
// not empty.
KP_API BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Sends WM_PAINT to the window and to each of its descendants whose update
// region is not empty, parents first, without going through the queue.
KP_API BOOL UpdateWindow(HWND window);
// RDW_INVALIDATE (with RDW_ERASE) adds `rect` (null: the client area) to
// the update region, RDW_VALIDATE empties it; RDW_ALLCHILDREN does the
// same to every descendant (RDW_NOCHILDREN or neither: to the window
// alone); RDW_UPDATENOW then paints as UpdateWindow. The region argument
// is not read (there are no regions). FALSE with
// ERROR_INVALID_WINDOW_HANDLE.
KP_API BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
// Starts painting: a device context of the window (GetDC,
// compat/gdi.h) in `paint`, the update region's bounds in rcPaint, and the
// region emptied. When the background was marked for erasing, sends
// WM_ERASEBKGND (wParam the DC) first; fErase is TRUE when that answered
// 0. Null with ERROR_INVALID_WINDOW_HANDLE or, for a null `paint`,
// ERROR_INVALID_PARAMETER.
KP_API HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
// Releases the device context of BeginPaint.
KP_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// The mouse. The pointer's place and the buttons held down are the
// display's (compat/testing/gdi.h: a test or the host sets them before
// the messages that report them); no message is made from them here.
// The pointer's place in screen coordinates (where the scripted user's
// last mouse action, compat/testing/ui_actions.h, or SetCursorPos put it);
// FALSE with ERROR_INVALID_PARAMETER for a null `point`.
KP_API BOOL GetCursorPos(POINT* point);
// Moves the pointer (no message is sent). TRUE.
KP_API BOOL SetCursorPos(int x, int y);
// A key or mouse button (VK_LBUTTON ...): negative (the high bit) while it
// is held down, 0 otherwise.
KP_API SHORT GetKeyState(int key);
// Gives the calling thread's mouse capture to `window`: WM_CAPTURECHANGED
// (lParam the new window) goes to the window that had it, when that is
// another. Answers the window that had it; null, nothing changed, with
// ERROR_INVALID_WINDOW_HANDLE for a handle that names no window and with
// ERROR_ACCESS_DENIED for a window of another thread.
KP_API HWND SetCapture(HWND window);
// Ends the calling thread's capture (WM_CAPTURECHANGED, lParam 0, to the
// window that had it). TRUE, also when there was none.
KP_API BOOL ReleaseCapture();
// The calling thread's capturing window, or null; a destroyed window
// holds it no longer.
KP_API HWND GetCapture();
}
