// Positions and sizes of headless windows, the coordinate systems, and the
// dialog units of MapDialogRect.
//
// A window has no frame: its client area is the whole window. A child's
// position is kept in its parent's client coordinates, a top-level
// window's on the screen, so a window's screen position is the sum of its
// own and its parents' positions. The desktop window covers the screen
// (compat/testing/gdi.h: DisplaySettings) at (0, 0).
#pragma once

#include "compat/win_types.h"

// What WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED carry in lParam. In
// WM_WINDOWPOSCHANGING the procedure may change x, y, cx, cy,
// hwndInsertAfter and flags (adding SWP_NOMOVE or SWP_NOSIZE keeps the
// window where or as large as it is); what it leaves is applied.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
// Set by the system in WM_WINDOWPOSCHANGED when the client area kept its
// size or place.
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

// SetWindowPos's hwndInsertAfter values besides a sibling.
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))

// ChildWindowFromPointEx flags.
constexpr UINT CWP_ALL = 0x0000;
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

extern "C" {
// The window's rectangle in screen coordinates. FALSE with
// ERROR_INVALID_WINDOW_HANDLE or, for a null `rect`, ERROR_INVALID_PARAMETER.
KP_API BOOL GetWindowRect(HWND window, LPRECT rect);
// (0, 0, width, height).
KP_API BOOL GetClientRect(HWND window, LPRECT rect);
// A point from the window's client coordinates to the screen's and back.
KP_API BOOL ClientToScreen(HWND window, POINT* point);
KP_API BOOL ScreenToClient(HWND window, POINT* point);
// Moves `count` points from the client coordinates of `from` to those of
// `to` (null or the desktop: the screen). Answers the horizontal shift in
// the low word and the vertical one in the high word (each a signed 16-bit
// value); 0 with ERROR_INVALID_WINDOW_HANDLE, the points untouched, when
// either window is unknown (call SetLastError(0) first to tell a failure
// from a shift of 0).
KP_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// SetWindowPos with SWP_NOZORDER | SWP_NOACTIVATE (and SWP_NOREDRAW unless
// `repaint`).
KP_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Moves, sizes, reorders, shows or hides the window:
//   1. WM_WINDOWPOSCHANGING with a WINDOWPOS of the request (the current
//      position for SWP_NOMOVE, size for SWP_NOSIZE), unless
//      SWP_NOSENDCHANGING; the procedure may change it.
//   2. What it holds then is applied: position, size (negative sizes are
//      0), the place among the siblings unless SWP_NOZORDER (HWND_TOP:
//      first, HWND_BOTTOM: last, a sibling: after it; HWND_TOPMOST and
//      HWND_NOTOPMOST set and clear WS_EX_TOPMOST), WS_VISIBLE for
//      SWP_SHOWWINDOW and SWP_HIDEWINDOW (hiding moves the focus out).
//      Showing or a new size makes the whole client area invalid unless
//      SWP_NOREDRAW.
//   3. WM_WINDOWPOSCHANGED with the result, SWP_NOCLIENTMOVE and
//      SWP_NOCLIENTSIZE added when the place or size stayed; its default
//      handling sends WM_MOVE and WM_SIZE (compat/window_message.h).
// Both messages are sent even when nothing changes (SWP_FRAMECHANGED asks
// for nothing else). FALSE with ERROR_INVALID_WINDOW_HANDLE (also for the
// desktop) or, for an insert-after window that is no sibling,
// ERROR_INVALID_PARAMETER.
KP_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// Dialog units to pixels with fixed dialog base units: 6 by 13 pixels at
// 96 dpi, scaled by the display's LOGPIXELSX and LOGPIXELSY
// (compat/testing/gdi.h) with MulDiv: at 144 dpi they are 9 by 20. A
// horizontal value becomes MulDiv(value, baseX, 4), a vertical one
// MulDiv(value, baseY, 8). Any window may be given (its font is not read).
// FALSE with ERROR_INVALID_WINDOW_HANDLE or, for a null `rect`,
// ERROR_INVALID_PARAMETER.
KP_API BOOL MapDialogRect(HWND dialog, LPRECT rect);

// The first child of `parent` (in its order) whose rectangle holds the
// point (the parent's client coordinates), skipping by `flags` those that
// are hidden or disabled (their own style bits) or WS_EX_TRANSPARENT;
// `parent` itself when no child does and the point is in its client area;
// null when the point is outside it.
KP_API HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
// ChildWindowFromPointEx with CWP_ALL.
KP_API HWND ChildWindowFromPoint(HWND parent, POINT point);

// Rectangle arithmetic. Each answers FALSE for a null argument.
KP_API BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
KP_API BOOL SetRectEmpty(LPRECT rect);
KP_API BOOL CopyRect(LPRECT to, const RECT* from);
KP_API BOOL OffsetRect(LPRECT rect, int dx, int dy);
KP_API BOOL InflateRect(LPRECT rect, int dx, int dy);
// TRUE when the rectangle has no area (right <= left or bottom <= top).
KP_API BOOL IsRectEmpty(const RECT* rect);
// TRUE when the point is inside: left and top included, right and bottom
// not.
KP_API BOOL PtInRect(const RECT* rect, POINT point);
KP_API BOOL EqualRect(const RECT* a, const RECT* b);
// The smallest rectangle that holds both (an empty one counts for
// nothing); FALSE and an empty result when both are empty.
KP_API BOOL UnionRect(LPRECT to, const RECT* a, const RECT* b);
// The common part of two rectangles; FALSE and an empty (all-zero) result
// when they do not overlap.
KP_API BOOL IntersectRect(RECT* lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
}
