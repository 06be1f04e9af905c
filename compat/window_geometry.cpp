/*
 * Answers and changes where headless windows lie, working on the rectangles kept in the shared
 * window table. Screen positions are not stored: they are summed on demand by walking up the
 * parents, and the coordinate conversions build on that one walk. Changes go through SetWindowPos,
 * which checks the request under the table's lock, lets the window's procedure amend it with the
 * lock released, then locks again to apply it and reports the result. The rectangle functions at
 * the end are plain arithmetic on the caller's structures and need no lock.
 */
#include "compat/window_geometry.h"

#include <algorithm>
#include <vector>

#include "compat/gdi.h"
#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "compat/window.h"
#include "compat/window_manager.h"

namespace {

using compat::window::Desktop;
using compat::window::Table;
using compat::window::Window;
using compat::window::WindowTable;

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// The screen position of the window's client area; false when `h` names
// no window (the desktop is at (0, 0)). The lock is held.
bool OriginLocked(WindowTable& table, HWND h, POINT& out) {
  out = POINT{0, 0};
  if (h == Desktop() || !h) return true;
  const Window* w = table.Find(h);
  if (!w) return false;
  for (; w; w = table.Find(w->parent)) {
    out.x += w->rect.left;
    out.y += w->rect.top;
    if (!w->parent) break;
  }
  return true;
}

RECT ScreenRect() {
  const compat::DisplaySettings display = compat::System::Current().display().settings();
  return RECT{0, 0, display.screenWidth, display.screenHeight};
}

// HWND_TOP is the null handle, so a null insert-after means "first" and is not looked up as a
// sibling.
bool IsSpecialInsertAfter(HWND after) {
  return after == HWND_TOP || after == HWND_BOTTOM || after == HWND_TOPMOST || after == HWND_NOTOPMOST;
}

}  // namespace

extern "C" {

// The position comes from the walk up the parents, the size from the window's own rectangle: {10,
// 20, 40, 60} inside a window at (100, 50) becomes {110, 70, 140, 110}.
BOOL GetWindowRect(HWND window, LPRECT rect) {
  if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (window == Desktop()) return *rect = ScreenRect(), TRUE;
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  POINT origin{};
  if (!w || !OriginLocked(table, window, origin)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  *rect = RECT{origin.x, origin.y, origin.x + Width(w->rect), origin.y + Height(w->rect)};
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (window == Desktop()) return *rect = ScreenRect(), TRUE;
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  *rect = RECT{0, 0, Width(w->rect), Height(w->rect)};
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (!point) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  WindowTable& table = Table();
  auto lock = table.Lock();
  POINT origin{};
  // Null is refused here because OriginLocked would take it for the screen. The desktop handle
  // passes and shifts by nothing.
  if (!window || !OriginLocked(table, window, origin)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (!point) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  WindowTable& table = Table();
  auto lock = table.Lock();
  POINT origin{};
  if (!window || !OriginLocked(table, window, origin)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  POINT a{}, b{};
  // Both origins are resolved before a point is touched, so a failure leaves the array as it was.
  if (!OriginLocked(table, from, a) || !OriginLocked(table, to, b))
    return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  // With `from` at (110, 70) and `to` at (100, 50) the shift is (10, 20), and the point (1, 2)
  // becomes (11, 22).
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  // Without an array the call still answers the shift.
  if (points) {
    for (UINT i = 0; i < count; ++i) {
      points[i].x += dx;
      points[i].y += dy;
    }
  }
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WindowTable& table = Table();
  WINDOWPOS pos{window, insertAfter, x, y, cx, cy, flags};
  {
    auto lock = table.Lock();
    const Window* w = table.Find(window);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    // A bad insert-after is refused before a message is sent, so the procedure never hears of such
    // a request.
    if (!(flags & SWP_NOZORDER) && !IsSpecialInsertAfter(insertAfter)) {
      const Window* after = table.Find(insertAfter);
      if (!after || after->parent != w->parent || insertAfter == window)
        return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    }
    // The procedure sees the real place and size instead of ignored arguments; if it clears the
    // flag, these are the values applied.
    if (flags & SWP_NOMOVE) {
      pos.x = w->rect.left;
      pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      pos.cx = Width(w->rect);
      pos.cy = Height(w->rect);
    }
  }
  // Sent with the lock released, since the procedure may call back into functions that take it.
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  bool shown = false, hidden = false, sized = false;
  HWND parent = nullptr;
  {
    auto lock = table.Lock();
    // The procedure may have destroyed the window, so it is looked up anew and no pointer from the
    // first block is used.
    Window* w = table.Find(window);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    parent = w->parent;
    // From here on the amended flags count, not the `flags` argument.
    const UINT f = pos.flags;
    const RECT old = w->rect;
    // The move keeps the old size and the sizing below starts from the new corner. A 30 by 40
    // window sent to (50, 60) with size 100 by -5 becomes {50, 60, 80, 100}, then {50, 60, 150,
    // 60}.
    if (!(f & SWP_NOMOVE)) w->rect = RECT{pos.x, pos.y, pos.x + Width(old), pos.y + Height(old)};
    if (!(f & SWP_NOSIZE)) {
      w->rect.right = w->rect.left + std::max(pos.cx, 0);
      w->rect.bottom = w->rect.top + std::max(pos.cy, 0);
    }
    sized = Width(old) != Width(w->rect) || Height(old) != Height(w->rect);
    const bool moved = old.left != w->rect.left || old.top != w->rect.top;
    if (!(f & SWP_NOZORDER)) {
      std::vector<HWND>* siblings = table.SiblingsOf(*w);
      const HWND after = pos.hwndInsertAfter;
      if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
      // Checked again because the procedure may have named another window. One that does not
      // qualify now leaves the order alone without failing the call. The window itself is excluded
      // because it is erased before the search for `after`.
      const bool sibling = !IsSpecialInsertAfter(after) && after != window && table.Find(after) &&
                           table.Find(after)->parent == w->parent;
      // HWND_NOTOPMOST is absent here: it clears the style bit and keeps the place.
      if (siblings && (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_BOTTOM || sibling)) {
        // Erased first, so the search runs on the shortened list: moving A after C in [A, B, C]
        // gives [B, C], then [B, C, A].
        siblings->erase(std::remove(siblings->begin(), siblings->end(), window), siblings->end());
        if (after == HWND_BOTTOM) {
          siblings->push_back(window);
        } else if (sibling) {
          siblings->insert(std::find(siblings->begin(), siblings->end(), after) + 1, window);
        } else {
          siblings->insert(siblings->begin(), window);
        }
      }
    }
    if ((f & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if ((f & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      w->style &= ~WS_VISIBLE;
      table.SetInvalid(*w, false);
      hidden = true;
    }
    // The message below reports what was applied: a requested width of -5 is shown as 0.
    pos.x = w->rect.left;
    pos.y = w->rect.top;
    pos.cx = Width(w->rect);
    pos.cy = Height(w->rect);
    pos.flags = f | (moved ? 0u : SWP_NOCLIENTMOVE) | (sized ? 0u : SWP_NOCLIENTSIZE);
  }
  // The lock is released by now, so this step and the next work from the handle and the copied
  // parent, not from `w`.
  if (!(pos.flags & SWP_NOREDRAW) && (shown || sized)) compat::window::InvalidateShown(window, shown);
  if (hidden) compat::window::MoveFocusOutOf(window, parent);
  SendMessageW(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!IsWindow(dialog) || dialog == Desktop()) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  const compat::DisplaySettings display = compat::System::Current().display().settings();
  const int baseX = MulDiv(6, display.dpiX, 96);
  const int baseY = MulDiv(13, display.dpiY, 96);
  // Each edge is rounded on its own, so a width can differ from its own conversion. With baseX 6,
  // edges 1 and 2 become 2 and 3, one pixel apart, while a width of 1 alone would give 2.
  rect->left = MulDiv(rect->left, baseX, 4);
  rect->right = MulDiv(rect->right, baseX, 4);
  rect->top = MulDiv(rect->top, baseY, 8);
  rect->bottom = MulDiv(rect->bottom, baseY, 8);
  return TRUE;
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(parent);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  if (point.x < 0 || point.y < 0 || point.x >= Width(w->rect) || point.y >= Height(w->rect)) return nullptr;
  // Child rectangles are in the same coordinates as the point, so no conversion is needed. The
  // first match wins, which is the child SetWindowPos placed nearest the front; a skipped child
  // lets those after it be found.
  for (HWND child : w->children) {
    const Window* c = table.Find(child);
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (point.x >= c->rect.left && point.x < c->rect.right && point.y >= c->rect.top && point.y < c->rect.bottom)
      return child;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

// From here on a null argument sets no last error, unlike in the window functions above.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) {
  if (!rect) return FALSE;
  *rect = RECT{};
  return TRUE;
}

BOOL CopyRect(LPRECT to, const RECT* from) {
  if (!to || !from) return FALSE;
  *to = *from;
  return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

// Each side moves by the amount, so the size grows by twice that: {10, 10, 20, 20} by (2, 3)
// becomes {8, 7, 22, 23}. Negative amounts shrink and can cross the edges, which IsRectEmpty then
// reports as empty.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

// A null rectangle counts as empty and answers TRUE.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL PtInRect(const RECT* rect, POINT point) {
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

// Compares edges, not areas: two empty rectangles with different edges are unequal.
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL UnionRect(LPRECT to, const RECT* a, const RECT* b) {
  if (!to || !a || !b) return FALSE;
  // Empty inputs are set aside because their edges would still stretch the result: {0, 0, 0, 0}
  // with {10, 10, 20, 20} gives the second, not {0, 0, 20, 20}. Testing both before writing lets
  // `to` be one of the inputs.
  const bool emptyA = IsRectEmpty(a), emptyB = IsRectEmpty(b);
  if (emptyA && emptyB) {
    *to = RECT{};
    return FALSE;
  }
  if (emptyA) {
    *to = *b;
  } else if (emptyB) {
    *to = *a;
  } else {
    *to = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
               std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

}  // extern "C"
