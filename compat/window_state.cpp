/*
 * Window calls here work on records in a shared table guarded by one lock. Functions that notify
 * windows follow one path: check the handle, read or change the record or the thread's queue in a
 * short locked scope, leave it, then call SendMessageW. Window procedures therefore run without
 * the lock and may call back in, which is why handles and focus are looked up again after a send.
 * Painting runs from InvalidateLocked, which grows the update rectangle, through UpdateWindow or
 * the pump to BeginPaint, which takes the rectangle and empties it.
 */
#include "compat/window_state.h"
#include "compat/scroll_bar.h"

#include <algorithm>
#include <vector>

#include "compat/gdi.h"
#include "compat/handle_table.h"
#include "compat/window.h"
#include "compat/window_geometry.h"
#include "compat/window_manager.h"
#include "compat/testing/gdi.h"
#include "compat/testing/system.h"

namespace {

using compat::window::Table;
using compat::window::ThreadQueue;
using compat::window::Window;
using compat::window::WindowTable;

// Climbs the parent links and gives up at the first hidden window. A handle that is not in the
// table, at the start or on the way up, counts as not visible.
bool VisibleLocked(WindowTable& table, HWND h) {
  for (const Window* w = table.Find(h); w; w = table.Find(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return true;
  }
  return false;
}

// The client area is the whole window rectangle moved to the origin, with nothing taken off for a
// frame: {10, 10, 60, 30} gives {0, 0, 50, 20}.
RECT ClientOf(const Window& w) { return RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top}; }

// Inverted rectangles count as empty too. Clipping produces them when the asked area lies wholly
// outside the client area.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Adds `rect` (null: the client area) to the update region of a visible
// window; the lock is held.
void InvalidateLocked(WindowTable& table, Window& w, const RECT* rect, bool erase) {
  // A request for a hidden window is dropped, not remembered, so the window has to be invalidated
  // as a whole when it is shown.
  if (!VisibleLocked(table, w.handle)) return;
  const RECT client = ClientOf(w);
  RECT add = client;
  if (rect) {
    // Clips to the client area: {50, 40, 200, 60} in a 100 by 100 window becomes {50, 40, 100,
    // 60}.
    add = RECT{std::max(rect->left, client.left), std::max(rect->top, client.top), std::min(rect->right, client.right),
               std::min(rect->bottom, client.bottom)};
  }
  if (Empty(add)) return;
  if (w.invalid) {
    // The region is one bounding rectangle, so it may cover parts nobody asked for: {10, 10, 20,
    // 20} joined with {50, 40, 100, 60} gives {10, 10, 100, 60}.
    w.update = RECT{std::min(w.update.left, add.left), std::min(w.update.top, add.top),
                    std::max(w.update.right, add.right), std::max(w.update.bottom, add.bottom)};
  } else {
    w.update = add;
    table.SetInvalid(w, true);
  }
  // A request to erase sticks: a later call with `erase` false does not take it back,
  // ValidateLocked does.
  w.erase = w.erase || erase;
}

// The flag, the erase mark and the rectangle are cleared together, so that the next
// InvalidateLocked starts a fresh region and does not join an old one.
void ValidateLocked(WindowTable& table, Window& w) {
  table.SetInvalid(w, false);
  w.erase = false;
  w.update = RECT{};
}

// Whether `window` is a window of the calling thread (when not, the last
// error says why); its top-level window into `root`.
bool CheckOwnThread(HWND window, HWND& root) {
  // The lock ends with this function, so the window may be gone by the time the caller acts on the
  // answer. SetFocus and SetCapture look the handle up again for that reason. `root` is written
  // only on success.
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), false;
  if (w->thread != GetCurrentThreadId()) return SetLastError(ERROR_ACCESS_DENIED), false;
  root = table.RootOf(window);
  return true;
}

// Whether `h` and the windows between it and `dialog` are shown and
// enabled; the lock is held.
bool ReachableLocked(WindowTable& table, HWND h, HWND dialog) {
  // The walk stops before `dialog`, whose own style is not tested, so a dialog that is still
  // hidden has a tab order.
  for (const Window* w = table.Find(h); w && w->handle != dialog; w = table.Find(w->parent))
    if (!(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) return false;
  return true;
}

// The tab order of `dialog`: its children in order, the children of a
// WS_EX_CONTROLPARENT child in that child's place; the lock is held.
void TabOrderLocked(WindowTable& table, HWND parent, std::vector<HWND>& out) {
  // `parent` must be in the table, as Find is not checked here; GetNextDlgTabItem makes sure of
  // the dialog under the same lock. A container is replaced by its children and is not listed
  // itself: first, container (inner), last becomes first, inner, last.
  for (HWND child : table.Find(parent)->children) {
    const Window* c = table.Find(child);
    if (c->exStyle & WS_EX_CONTROLPARENT) {
      TabOrderLocked(table, child, out);
    } else {
      out.push_back(child);
    }
  }
}

}  // namespace

extern "C" {

BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled = false;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    Window* w = table.Find(window);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // `!enable` turns any nonzero BOOL into false, so the two sides are equal exactly when the
    // window is already in the wanted state. Then nothing is sent.
    if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
    }
  }
  // The style bit is already set here, so a WM_KILLFOCUS handler finds the window disabled.
  // WM_ENABLE follows once the focus has moved.
  if (!enable) compat::window::MoveFocusOutOf(window, nullptr);
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  if (window == compat::window::Desktop()) return TRUE;
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

// Only the style bits change: no message is sent and nothing is invalidated. The bar is checked
// before the handle, so a bad bar is the error reported when both are wrong.
BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  DWORD bits = 0;
  if (bar == SB_HORZ) bits = WS_HSCROLL;
  else if (bar == SB_VERT) bits = WS_VSCROLL;
  else if (bar == SB_BOTH) bits = WS_HSCROLL | WS_VSCROLL;
  else return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  WindowTable& table = Table();
  auto lock = table.Lock();
  Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  if (show) w->style |= bits;
  else w->style &= ~bits;
  return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
  const bool show = command != SW_HIDE;
  bool wasVisible = false;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    const Window* w = table.Find(window);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    // This is the window's own bit, not what IsWindowVisible answers: a child with WS_VISIBLE
    // under a hidden parent counts as visible, and showing it sends nothing.
    wasVisible = (w->style & WS_VISIBLE) != 0;
  }
  if (show == wasVisible) return wasVisible ? TRUE : FALSE;
  SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // The visible bit is left to SetWindowPos, so a WM_SHOWWINDOW handler still sees the old state.
  // The zero position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
  if (window == compat::window::Desktop()) return TRUE;
  WindowTable& table = Table();
  auto lock = table.Lock();
  return VisibleLocked(table, window) ? TRUE : FALSE;
}

HWND SetFocus(HWND window) {
  HWND root = nullptr;
  if (window && !CheckOwnThread(window, root)) return nullptr;
  const DWORD thread = GetCurrentThreadId();
  WindowTable& table = Table();
  HWND old = nullptr;
  {
    auto lock = table.Lock();
    old = table.Queue(thread).focus;
    if (old == window) return old;
  }
  // Must run outside the lock, since both calls take it themselves and SetActiveWindow sends
  // messages. A WM_ACTIVATE handler may destroy `window` or move the focus, hence the second
  // lookup and the second reading of `old` below.
  if (window && GetActiveWindow() != root) SetActiveWindow(root);
  {
    auto lock = table.Lock();
    if (window && !table.Find(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    ThreadQueue& queue = table.Queue(thread);
    old = queue.focus;
    if (old == window) return old;
    queue.focus = window;
  }
  // The queue already holds the new window, so GetFocus inside the WM_KILLFOCUS handler answers
  // `window`, not `old`.
  if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // If the WM_KILLFOCUS handler moved the focus elsewhere, `window` no longer has it and must not
  // be told that it does.
  if (window && GetFocus() == window) SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  WindowTable& table = Table();
  auto lock = table.Lock();
  return table.Queue(GetCurrentThreadId()).focus;
}

HWND SetActiveWindow(HWND window) {
  HWND root = nullptr;
  if (window && !CheckOwnThread(window, root)) return nullptr;
  HWND old = nullptr;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    ThreadQueue& queue = table.Queue(GetCurrentThreadId());
    old = queue.active;
    // Compares top-level windows, so naming a child of the active window changes nothing. For a
    // null `window`, `root` is still null and the thread is left with no active window.
    if (old == root) return old;
    queue.active = root;
  }
  if (old) SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(root));
  if (root) SendMessageW(root, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  return old;
}

HWND GetActiveWindow() {
  WindowTable& table = Table();
  auto lock = table.Lock();
  return table.Queue(GetCurrentThreadId()).active;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  if (!table.Find(dialog)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  std::vector<HWND> order;
  TabOrderLocked(table, dialog, order);
  const auto qualifies = [&](HWND h) {
    return (table.Find(h)->style & WS_TABSTOP) && ReachableLocked(table, h, dialog);
  };
  const size_t n = order.size();
  if (n == 0) return nullptr;
  size_t start = 0;
  if (control) {
    // A control's own child (an edit inside a combo box) stands for it.
    HWND item = control;
    // Climbs from `control` until a window in the tab order is found. Running out of parents
    // leaves `item` null, which is refused below.
    while (item && std::find(order.begin(), order.end(), item) == order.end()) {
      const Window* w = table.Find(item);
      item = w ? w->parent : nullptr;
    }
    if (!item || !table.IsWithin(item, dialog)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    start = static_cast<size_t>(std::find(order.begin(), order.end(), item) - order.begin());
    // Steps 1 to n - 1 visit every other entry once and leave out the start. With n = 6, forward
    // from 5 gives (5 + 1) % 6 = 0, and backward from 0 gives (0 + 6 - 1) % 6 = 5; adding n first
    // keeps the unsigned value from going below zero.
    for (size_t step = 1; step < n; ++step) {
      const size_t i = previous ? (start + n - step) % n : (start + step) % n;
      if (qualifies(order[i])) return order[i];
    }
    return control;
  }
  for (size_t step = 0; step < n; ++step) {
    const size_t i = previous ? n - 1 - step : step;
    if (qualifies(order[i])) return order[i];
  }
  return nullptr;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  if (!window) {
    const DWORD thread = GetCurrentThreadId();
    // With no single window to measure `rect` against, it is not used: each of the thread's
    // top-level windows is invalidated whole, and InvalidateLocked passes over the hidden ones.
    for (HWND top : table.topLevels())
      if (Window* w = table.Find(top); w->thread == thread) InvalidateLocked(table, *w, nullptr, erase != FALSE);
    return TRUE;
  }
  Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  InvalidateLocked(table, *w, rect, erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT*) {
  if (!window) return TRUE;
  WindowTable& table = Table();
  auto lock = table.Lock();
  Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  ValidateLocked(table, *w);
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  if (rect) *rect = w->invalid ? w->update : RECT{};
  return w->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
  std::vector<HWND> walk;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    if (!table.Find(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    table.Subtree(window, walk);
  }
  // `walk` is only a list of handles taken earlier. Each paint handler may destroy, hide or
  // validate windows further down the list, so every one is checked again just before its
  // WM_PAINT.
  for (HWND h : walk) {
    bool paint = false;
    {
      WindowTable& table = Table();
      auto lock = table.Lock();
      const Window* w = table.Find(h);
      paint = w && w->invalid && VisibleLocked(table, h);
    }
    if (paint) SendMessageW(h, WM_PAINT, 0, 0);
  }
  return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN, UINT flags) {
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    if (!table.Find(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    std::vector<HWND> targets;
    if (flags & RDW_ALLCHILDREN) {
      table.Subtree(window, targets);
    } else {
      targets.push_back(window);
    }
    for (HWND h : targets) {
      Window* w = table.Find(h);
      // `rect` is in the client coordinates of `window`, so descendants are invalidated whole.
      // With both flags set validation comes second and the region ends up empty.
      if (flags & RDW_INVALIDATE) InvalidateLocked(table, *w, h == window ? rect : nullptr, (flags & RDW_ERASE) != 0);
      if (flags & RDW_VALIDATE) ValidateLocked(table, *w);
    }
  }
  // UpdateWindow takes the lock and sends messages, so it is called after the scope above. It goes
  // through the descendants even without RDW_ALLCHILDREN.
  if (flags & RDW_UPDATENOW) UpdateWindow(window);
  return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  if (!paint) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  RECT bounds{};
  bool erase = false;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    Window* w = table.Find(window);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    if (w->invalid) bounds = w->update;
    erase = w->erase;
    // The region is emptied before WM_ERASEBKGND and before the caller draws, so whatever is
    // invalidated during painting stays for another WM_PAINT.
    ValidateLocked(table, *w);
  }
  const HDC dc = GetDC(window);
  if (!dc) return nullptr;
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = bounds;
  // The answer is turned round: nonzero means the handler erased the background, so fErase becomes
  // FALSE. With no erase mark nothing is sent and fErase keeps the zero set above.
  if (erase) paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  ReleaseDC(window, paint->hdc);
  return TRUE;
}

}  // extern "C"

namespace compat::window {

// Used by SetWindowPos: the whole client area of `h`, and with
// `descendants` of every window below it, becomes invalid where visible.
void InvalidateShown(HWND h, bool descendants) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  std::vector<HWND> targets;
  if (descendants) {
    table.Subtree(h, targets);
  } else {
    targets.push_back(h);
  }
  for (HWND t : targets)
    if (Window* w = table.Find(t)) InvalidateLocked(table, *w, nullptr, true);
}

}  // namespace compat::window

extern "C" {

BOOL GetCursorPos(POINT* point) {
  if (!point) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *point = compat::System::Current().display().cursorPos();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  compat::System::Current().display().setCursorPos(POINT{x, y});
  return TRUE;
}

SHORT GetKeyState(int key) {
  // 0x8000 - 0x10000 is -32768, the SHORT with only the high bit set.
  return compat::System::Current().display().keyDown(key) ? static_cast<SHORT>(0x8000 - 0x10000) : SHORT{0};
}

HWND SetCapture(HWND window) {
  HWND root = nullptr;
  if (window && !CheckOwnThread(window, root)) return nullptr;
  HWND old = nullptr;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    if (window && !table.Find(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    ThreadQueue& queue = table.Queue(GetCurrentThreadId());
    old = queue.capture;
    // A capture left by a destroyed window counts as none: it gets no message and the answer is
    // null.
    if (old && !table.Find(old)) old = nullptr;
    queue.capture = window;
  }
  // Capturing again with the same window answers that window but sends nothing.
  if (old && old != window) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = nullptr;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    ThreadQueue& queue = table.Queue(GetCurrentThreadId());
    old = queue.capture;
    if (old && !table.Find(old)) old = nullptr;
    // Cleared before the message goes out, so GetCapture inside the WM_CAPTURECHANGED handler
    // answers null.
    queue.capture = nullptr;
  }
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const HWND capture = table.Queue(GetCurrentThreadId()).capture;
  return capture && table.Find(capture) ? capture : nullptr;
}

}  // extern "C"
