/*
 * Plays a user's mouse and keyboard against windows, for tests. A mouse action first finds the
 * window that would really get the input at a point, then posts the message and pumps the queue,
 * so its effects have happened when the call returns. The actions on controls work out a point
 * from the control's own geometry and click there. A press is remembered per thread until its
 * release. Actions that cannot be done add a failure to the UI script and return false or an empty
 * list; the functions in steps wrap them for controls looked up by id.
 */
#include "compat/testing/ui_actions.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "compat/codepage.h"
#include "compat/controls_internal.h"
#include "compat/icon.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"

namespace compat::testing {
namespace {

using compat::controls::PointParam;

// Returns false in every case, so that a caller can record a failure and leave in one statement.
bool Fail(std::string text) {
  System::Current().uiScript().AddFailure(std::move(text));
  return false;
}

// "Button #1043 (window 0x10004)" for failure records.
std::string Name(HWND window) {
  WCHAR name[64] = {};
  const int n = GetClassNameW(window, name, 64);
  std::string out = compat::Utf16ToUtf8(std::u16string_view(name, static_cast<size_t>(n > 0 ? n : 0)));
  // Only a child window has a control id worth printing, so a top-level window is named by class
  // and handle.
  if (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) out += " #" + std::to_string(GetDlgCtrlID(window));
  // The longest text is 11 characters, 16 hex digits and a parenthesis, 29 with the terminator.
  char handle[40];
  std::snprintf(handle, sizeof handle, " (window 0x%llX)",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
  return out + handle;
}

// The check for mouse actions. It lets a disabled window pass, because Land then finds the parent
// that gets the mouse instead; Usable is the stricter check for actions that need the control
// itself to respond.
bool Reachable(HWND window, const char* action) {
  if (!window || window == GetDesktopWindow() || !IsWindow(window))
    return Fail(std::string(action) + ": the window is gone or was never made");
  if (!IsWindowVisible(window)) return Fail(std::string(action) + ": " + Name(window) + " is hidden");
  return true;
}

// Whether the window and its parents are enabled.
bool EnabledChain(HWND window) {
  // IsWindowEnabled tells about one window alone, so a control in a disabled dialog is only found
  // out by going up through the parents.
  for (HWND w = window; w; w = GetAncestor(w, GA_PARENT))
    if (!IsWindowEnabled(w)) return false;
  return true;
}

bool Usable(HWND window, const char* action) {
  if (!Reachable(window, action)) return false;
  if (!EnabledChain(window)) return Fail(std::string(action) + ": " + Name(window) + " is disabled");
  return true;
}

// Compares without regard to case. When no class name can be read, the name is empty and matches
// no control class.
bool IsClass(HWND window, LPCWSTR className) {
  WCHAR name[64] = {};
  const int n = GetClassNameW(window, name, 64);
  return compat::EqualNoCase(std::u16string_view(name, static_cast<size_t>(n > 0 ? n : 0)), className);
}

SIZE ClientSizeOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// In client coordinates: a client area of 120 by 30 gives {60, 15}.
POINT Middle(HWND window) {
  const SIZE size = ClientSizeOf(window);
  return POINT{size.cx / 2, size.cy / 2};
}

// Asks the window itself whether it lets the mouse through to what lies beneath. WM_NCHITTEST
// carries screen coordinates, hence the conversion.
bool Transparent(HWND window, POINT point) {
  POINT screen = point;
  ClientToScreen(window, &screen);
  return SendMessageW(window, WM_NCHITTEST, 0, PointParam(screen)) == HTTRANSPARENT;
}

// Where a mouse message ends up. The point is relative to this window, which may be a child or a
// parent of the one the caller named.
struct Landing {
  HWND window;
  POINT point;
};

// The window a mouse message aimed at `point` of `window` reaches. The
// mouse moves there.
std::optional<Landing> Land(HWND window, POINT point) {
  POINT screen = point;
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  // Goes down one level per round. The first visible child in z-order that contains the point and
  // is not transparent becomes the window of the next round. With a child at {40, 20}, the point
  // {50, 30} becomes {10, 10} in it.
  for (;;) {
    HWND next = nullptr;
    POINT inner{};
    bool stop = false;
    for (HWND child = GetWindow(window, GW_CHILD); child && !stop; child = GetWindow(child, GW_HWNDNEXT)) {
      const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
      if (!(style & WS_VISIBLE)) continue;
      RECT r{};
      GetWindowRect(child, &r);
      // A RECT is laid out as two POINTs, so both corners are converted in one call.
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
      if (!PtInRect(&r, point)) continue;
      if (style & WS_DISABLED) {
        stop = true;  // a disabled child lets its parent have the mouse
        break;
      }
      const POINT at{point.x - r.left, point.y - r.top};
      // A transparent child is passed over, and the siblings after it get their chance; a disabled
      // one ends the search instead.
      if (Transparent(child, at)) continue;
      next = child;
      inner = at;
      break;
    }
    if (!next) break;
    window = next;
    point = inner;
  }
  // Goes back up while the window found cannot take the mouse, which covers a starting window that
  // is itself disabled. The point is converted at each step so that it stays at the same place on
  // the screen.
  while (!IsWindowEnabled(window) || Transparent(window, point)) {
    const HWND parent = GetAncestor(window, GA_PARENT);
    if (!parent) return std::nullopt;  // a disabled top-level window takes no input
    MapWindowPoints(window, parent, &point, 1);
    window = parent;
  }
  return Landing{window, point};
}

// Sends the message through the queue and pumps it before returning. The handlers may destroy the
// window, so callers check IsWindow before they use it again.
void Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  PostMessageW(window, message, wParam, lParam);
  PumpMessages();
}

// The press that still waits for its release. A null window means that there is none.
struct Capture {
  HWND window = nullptr;
  MouseButton button = MouseButton::Left;
};
thread_local Capture g_capture;

UINT DownMessage(MouseButton button) { return button == MouseButton::Left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN; }
UINT UpMessage(MouseButton button) { return button == MouseButton::Left ? WM_LBUTTONUP : WM_RBUTTONUP; }
// The key state sent with a press, which says that the button is down. A release carries 0, as the
// button is up by then.
WPARAM ButtonKey(MouseButton button) { return button == MouseButton::Left ? MK_LBUTTON : MK_RBUTTON; }

// A second press of a double click where `window` was pressed.
bool SecondPress(HWND window, POINT point) {
  // The first click may have closed or hidden the window, for example a dialog's button. That is
  // no failure, and there is nothing left to press.
  if (!IsWindow(window) || !IsWindowVisible(window)) return true;
  const auto landing = Land(window, point);
  if (!landing) return true;
  // Only a class with CS_DBLCLKS gets the double-click message; others see a second plain press.
  const bool doubles = (GetClassLongPtrW(landing->window, GCL_STYLE) & CS_DBLCLKS) != 0;
  Deliver(landing->window, doubles ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, PointParam(landing->point));
  // Lets MouseUp send the release to the window that got this press.
  g_capture = Capture{landing->window, MouseButton::Left};
  return user::MouseUp(window, point);
}

// Bit 0 is a repeat count of 1, and bit 29 says that Alt is held: 0x1 without Alt, 0x20000001 with
// it.
constexpr LPARAM KeyDownBits(bool alt) { return 1 | (alt ? (1 << 29) : 0); }
// Adds bits 30 and 31, which mark a key that was down and is now released: 0xC0000001 without Alt,
// 0xE0000001 with it.
constexpr LPARAM KeyUpBits(bool alt) { return KeyDownBits(alt) | (LPARAM{3} << 30); }

}  // namespace

namespace user {

bool MouseDown(HWND window, POINT point, MouseButton button) {
  if (!Reachable(window, "MouseDown")) return false;
  const auto landing = Land(window, point);
  // A press that no window takes still counts as done, as when a user clicks on a disabled window
  // and nothing happens.
  if (!landing) return true;
  // Set before the message is delivered, so that a MouseUp called while the press is being handled
  // already finds it.
  g_capture = Capture{landing->window, button};
  Deliver(landing->window, DownMessage(button), ButtonKey(button), PointParam(landing->point));
  return true;
}

bool MouseUp(HWND window, POINT point, MouseButton button) {
  // Taken and cleared in one step, so a press is used up by one release, also when the button
  // differs or a window is gone.
  const Capture capture = std::exchange(g_capture, Capture{});
  if (capture.window && capture.button == button) {
    // The window that got the press gets the release, wherever it is.
    if (!IsWindow(capture.window) || !IsWindow(window)) return true;
    POINT at = point;
    // The result may lie outside the window that got the press, even at negative coordinates, as
    // when the mouse is dragged off a button.
    MapWindowPoints(window, capture.window, &at, 1);
    Deliver(capture.window, UpMessage(button), 0, PointParam(at));
    return true;
  }
  // With no matching press, the release goes to whichever window the point reaches.
  if (!Reachable(window, "MouseUp")) return false;
  const auto landing = Land(window, point);
  if (landing) Deliver(landing->window, UpMessage(button), 0, PointParam(landing->point));
  return true;
}

// A press that destroys the window it reached is still a success, because MouseUp returns true
// when that window is gone.
bool ClickAt(HWND window, POINT point) {
  if (!MouseDown(window, point)) return false;
  return MouseUp(window, point);
}

bool Click(HWND window) {
  if (!Reachable(window, "Click")) return false;
  const SIZE size = ClientSizeOf(window);
  // Without this check an empty window would be clicked at {0, 0}, a point that is not inside it.
  if (size.cx <= 0 || size.cy <= 0) return Fail("Click: " + Name(window) + " has no area to click");
  return ClickAt(window, Middle(window));
}

// The window sees press, release, second press and release, in this order.
bool DoubleClickAt(HWND window, POINT point) {
  if (!ClickAt(window, point)) return false;
  return SecondPress(window, point);
}

bool DoubleClick(HWND window) {
  if (!Reachable(window, "DoubleClick")) return false;
  const SIZE size = ClientSizeOf(window);
  if (size.cx <= 0 || size.cy <= 0) return Fail("DoubleClick: " + Name(window) + " has no area to click");
  return DoubleClickAt(window, Middle(window));
}

bool RightClickAt(HWND window, POINT point) {
  if (!Reachable(window, "RightClick")) return false;
  // Found before the press, whose handlers may move or close windows, so that the context menu
  // message goes to the window that was clicked.
  const auto landing = Land(window, point);
  if (!MouseDown(window, point, MouseButton::Right) || !MouseUp(window, point, MouseButton::Right)) return false;
  if (!landing || !IsWindow(landing->window)) return true;
  POINT screen = landing->point;
  // WM_CONTEXTMENU carries screen coordinates, unlike the button messages.
  ClientToScreen(landing->window, &screen);
  SendMessageW(landing->window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(landing->window), PointParam(screen));
  PumpMessages();
  return true;
}

bool ContextMenu(HWND window, POINT screen) {
  if (!Reachable(window, "ContextMenu")) return false;
  POINT point = screen;
  ScreenToClient(window, &point);
  return RightClickAt(window, point);
}

// A null window stands for the one with the focus.
bool ContextMenuKey(HWND window) {
  const HWND target = window ? window : GetFocus();
  if (!target || !IsWindow(target)) return Fail("ContextMenuKey: no window has the focus");
  Deliver(target, WM_KEYDOWN, VK_APPS, KeyDownBits(false));
  Deliver(target, WM_KEYUP, VK_APPS, KeyUpBits(false));
  if (!IsWindow(target)) return true;
  // A position of -1 tells the window that the menu was asked for by keyboard, not at a point.
  SendMessageW(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), -1);
  PumpMessages();
  return true;
}

bool Key(HWND window, UINT virtualKey, bool alt) {
  HWND target = window ? window : GetFocus();
  // With no focus anywhere, the keys go to the active window.
  if (!target) target = GetActiveWindow();
  if (!target || !IsWindow(target)) return Fail("Key: no window has the focus");
  if (!alt) {
    Deliver(target, WM_KEYDOWN, virtualKey, KeyDownBits(false));
    Deliver(target, WM_KEYUP, virtualKey, KeyUpBits(false));
    return true;
  }
  // Alt goes down first and comes up last, around the key. Its release is a plain WM_KEYUP without
  // the Alt bit, since Alt is no longer held.
  Deliver(target, WM_SYSKEYDOWN, VK_MENU, KeyDownBits(true));
  Deliver(target, WM_SYSKEYDOWN, virtualKey, KeyDownBits(true));
  Deliver(target, WM_SYSKEYUP, virtualKey, KeyUpBits(true));
  Deliver(target, WM_KEYUP, VK_MENU, KeyUpBits(false));
  return true;
}

// Gives the texts of the tips shown. An empty list can also mean that the window is hidden, that
// nothing takes the mouse at the point, or that the window went away when the mouse moved.
std::vector<std::u16string> HoverAt(HWND window, POINT point) {
  if (!Reachable(window, "Hover")) return {};
  const auto landing = Land(window, point);
  if (!landing) return {};
  Deliver(landing->window, WM_MOUSEMOVE, 0, PointParam(landing->point));
  if (!IsWindow(landing->window)) return {};
  std::vector<std::u16string> shown = compat::controls::ShowTipsFor(landing->window, landing->point);
  PumpMessages();
  return shown;
}

std::vector<std::u16string> Hover(HWND window) {
  if (!Reachable(window, "Hover")) return {};
  return HoverAt(window, Middle(window));
}

bool Focus(HWND window) {
  if (!Usable(window, "Focus")) return false;
  SetFocus(window);
  PumpMessages();
  return true;
}

bool Type(HWND window, std::u16string_view text) {
  if (!Reachable(window, "Type")) return false;
  HWND target = window;
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  // A combo box with an edit field takes its text there, so the characters go to that child.
  if (GetComboBoxInfo(window, &info) && info.hwndItem && info.hwndItem != window) target = info.hwndItem;
  // Checks the child; EnabledChain goes up from it and so covers the combo box and its dialog too.
  if (!Usable(target, "Type")) return false;
  if (GetFocus() != target) {
    SetFocus(target);
    PumpMessages();
  }
  // Sends one WM_CHAR per UTF-16 unit, so a character outside the basic plane arrives as two
  // messages.
  for (const char16_t c : text) {
    if (!IsWindow(target)) return Fail("Type: " + Name(window) + " went away while typing");
    Deliver(target, WM_CHAR, c, KeyDownBits(false));
  }
  return true;
}

bool Check(HWND button, bool checked) {
  if (!Usable(button, "Check")) return false;
  const DWORD kind = static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE)) & BS_TYPEMASK;
  const bool checkable = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
                         kind == BS_AUTO3STATE || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
  if (!IsClass(button, WC_BUTTONW) || !checkable) return Fail("Check: " + Name(button) + " is no check box or radio button");
  const LRESULT wanted = checked ? BST_CHECKED : BST_UNCHECKED;
  // A window already in the wanted state is not clicked at all. An automatic three-state box may
  // need two clicks, since it goes from checked through indeterminate to unchecked.
  for (int i = 0; i < 3 && IsWindow(button) && SendMessageW(button, BM_GETCHECK, 0, 0) != wanted; ++i)
    if (!Click(button)) return false;
  // A click that closes the window counts as success, as its state can no longer be read.
  if (!IsWindow(button)) return true;
  // Reached, for example, when a radio button is to be unchecked, which clicking it does not do.
  if (SendMessageW(button, BM_GETCHECK, 0, 0) != wanted)
    return Fail("Check: " + Name(button) + (checked ? " does not get checked" : " does not get unchecked") +
                " by clicking it");
  return true;
}

bool Select(HWND combo, int position) {
  if (!Usable(combo, "Select")) return false;
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (!GetComboBoxInfo(combo, &info)) return Fail("Select: " + Name(combo) + " is no combo box");
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  if (position < 0 || position >= count)
    return Fail("Select: " + Name(combo) + " has no item " + std::to_string(position) + " (it has " +
                std::to_string(count) + ")");
  const auto kind = static_cast<DWORD>(GetWindowLongPtrW(combo, GWL_STYLE)) & 0x3;
  // A simple combo box shows its list at all times; the other kinds must be dropped first, unless
  // they already are.
  if (kind != CBS_SIMPLE && kind != 0 && !SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
    // With an edit field only the arrow button drops the list; without one, a click on the item
    // area does.
    const RECT& press = kind == CBS_DROPDOWN ? info.rcButton : info.rcItem;
    if (!ClickAt(combo, POINT{(press.left + press.right) / 2, (press.top + press.bottom) / 2})) return false;
    if (!IsWindow(combo)) return true;
    if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) return Fail("Select: " + Name(combo) + " did not drop its list");
    GetComboBoxInfo(combo, &info);
  }
  const HWND list = info.hwndList;
  const auto height = static_cast<LONG>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  // Rows are counted from item 0 at the top of the list: position 2 with a height of 16 gives y =
  // 2 * 16 + 8 = 40.
  return ClickAt(list, POINT{ClientSizeOf(list).cx / 2, position * height + height / 2});
}

bool SelectItem(HWND listBox, int index, bool doubleClick) {
  if (!Usable(listBox, "SelectItem")) return false;
  if (!IsClass(listBox, WC_LISTBOXW)) return Fail("SelectItem: " + Name(listBox) + " is no list box");
  RECT r{};
  // The list box itself reports whether the index exists, and its rectangle gives the point to
  // click.
  if (SendMessageW(listBox, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
    return Fail("SelectItem: " + Name(listBox) + " has no item " + std::to_string(index));
  const POINT point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return doubleClick ? DoubleClickAt(listBox, point) : ClickAt(listBox, point);
}

// The sign of presses gives the direction and its size the number of clicks; 0 clicks nothing and
// succeeds.
bool Spin(HWND updown, int presses) {
  if (!Usable(updown, "Spin")) return false;
  if (!IsClass(updown, UPDOWN_CLASSW)) return Fail("Spin: " + Name(updown) + " is no up-down control");
  const SIZE size = ClientSizeOf(updown);
  const bool horizontal = (GetWindowLongPtrW(updown, GWL_STYLE) & UDS_HORZ) != 0;
  if ((horizontal ? size.cx : size.cy) < 2 || size.cx < 1 || size.cy < 1)
    return Fail("Spin: " + Name(updown) + " is too small to have two arrows");
  // Aims at the middle of each half. A vertical control 20 high is pressed at y = 5 for up and 15
  // for down; a horizontal one 40 wide at x = 30 for up and 10 for down.
  const POINT up = horizontal ? POINT{size.cx * 3 / 4, size.cy / 2} : POINT{size.cx / 2, size.cy / 4};
  const POINT down = horizontal ? POINT{size.cx / 4, size.cy / 2} : POINT{size.cx / 2, size.cy * 3 / 4};
  for (int i = 0; i < (presses < 0 ? -presses : presses); ++i) {
    if (!IsWindow(updown)) return true;
    if (!ClickAt(updown, presses > 0 ? up : down)) return false;
  }
  return true;
}

bool DragThumb(HWND trackbar, const std::vector<int>& positions) {
  if (!Usable(trackbar, "DragThumb")) return false;
  if (!IsClass(trackbar, TRACKBAR_CLASSW)) return Fail("DragThumb: " + Name(trackbar) + " is no trackbar");
  POINT start{};
  const auto current = static_cast<int>(SendMessageW(trackbar, TBM_GETPOS, 0, 0));
  compat::controls::TrackbarThumbPoint(trackbar, current, start);
  std::vector<POINT> points;
  // All points are worked out before the button goes down, so a position that cannot be shown
  // fails without leaving a press behind.
  for (const int position : positions) {
    POINT p{};
    if (!compat::controls::TrackbarThumbPoint(trackbar, position, p))
      return Fail("DragThumb: " + Name(trackbar) + " cannot show the position " + std::to_string(position) +
                  " apart from others");
    points.push_back(p);
  }
  if (!MouseDown(trackbar, start)) return false;
  for (const POINT& p : points) {
    if (!IsWindow(trackbar)) return true;
    // Sent straight to the trackbar, without Land, so the moves reach it wherever the points lie.
    Deliver(trackbar, WM_MOUSEMOVE, MK_LBUTTON, PointParam(p));
  }
  // With no positions this is a plain click on the thumb.
  return MouseUp(trackbar, points.empty() ? start : points.back());
}

bool PageTrackbar(HWND trackbar, bool towardsMaximum) {
  if (!Usable(trackbar, "PageTrackbar")) return false;
  if (!IsClass(trackbar, TRACKBAR_CLASSW)) return Fail("PageTrackbar: " + Name(trackbar) + " is no trackbar");
  POINT thumb{};
  compat::controls::TrackbarThumbPoint(trackbar, static_cast<int>(SendMessageW(trackbar, TBM_GETPOS, 0, 0)), thumb);
  const bool vertical = (GetWindowLongPtrW(trackbar, GWL_STYLE) & TBS_VERT) != 0;
  const SIZE size = ClientSizeOf(trackbar);
  const LONG along = vertical ? thumb.y : thumb.x;
  const LONG length = vertical ? size.cy : size.cx;
  // The channel runs from 8 pixels in to 8 pixels before the far edge.
  const LONG press = towardsMaximum ? along + 6 : along - 6;
  // In a trackbar 100 pixels long, a thumb at 50 is paged at 56 or 44. With the thumb at 90, a
  // press towards the maximum would fall at 96, past 92, and is refused.
  if (press < 8 || press > length - 8)
    return Fail("PageTrackbar: " + Name(trackbar) + " has no channel beside its thumb on that side");
  return ClickAt(trackbar, vertical ? POINT{thumb.x, press} : POINT{press, thumb.y});
}

bool ClickTreeItem(HWND tree, HTREEITEM item, bool doubleClick) {
  if (!Usable(tree, "ClickTreeItem")) return false;
  RECT r{};
  // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle that it then
  // fills.
  std::memcpy(&r, &item, sizeof item);
  if (!IsClass(tree, WC_TREEVIEWW) || !SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)))
    return Fail("ClickTreeItem: the item is not shown in " + Name(tree));
  const POINT point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return doubleClick ? DoubleClickAt(tree, point) : ClickAt(tree, point);
}

bool ClickListItem(HWND listView, int row, bool doubleClick, bool right) {
  if (!Usable(listView, "ClickListItem")) return false;
  RECT r{};
  // The rectangle's left field is also input here: it selects which part of the row to measure,
  // and 0 means the whole row.
  if (!IsClass(listView, WC_LISTVIEWW) ||
      !SendMessageW(listView, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)))
    return Fail("ClickListItem: " + Name(listView) + " has no row " + std::to_string(row));
  const POINT point{r.left + 4, (r.top + r.bottom) / 2};
  // A right click takes precedence, so doubleClick has no effect together with it.
  if (right) return RightClickAt(listView, point);
  return doubleClick ? DoubleClickAt(listView, point) : ClickAt(listView, point);
}

// Searches each child and everything below it before the next sibling. When an id occurs twice the
// first in this order wins; root itself is not compared.
HWND FindItem(HWND root, int id) {
  for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == id) return child;
    if (const HWND below = FindItem(child, id)) return below;
  }
  return nullptr;
}

}  // namespace user

namespace steps {
namespace {

// The control is looked up when the step runs, not when it is built, so it need not exist before.
// The step name is kept as a pointer and must outlive the step, as a string literal does.
UserStep OnControl(int id, const char* step, std::function<void(HWND)> action) {
  return [id, step, action = std::move(action)](HWND window) {
    const HWND control = user::FindItem(window, id);
    if (!control) {
      Fail(std::string(step) + ": no control #" + std::to_string(id) + " below " + Name(window));
      return;
    }
    action(control);
  };
}

}  // namespace

UserStep Click(int id) { return OnControl(id, "Click", [](HWND c) { user::Click(c); }); }
UserStep DoubleClick(int id) { return OnControl(id, "DoubleClick", [](HWND c) { user::DoubleClick(c); }); }
UserStep Check(int id, bool checked) {
  return OnControl(id, "Check", [checked](HWND c) { user::Check(c, checked); });
}
UserStep Select(int id, int position) {
  return OnControl(id, "Select", [position](HWND c) { user::Select(c, position); });
}
UserStep SelectItem(int id, int index) {
  return OnControl(id, "SelectItem", [index](HWND c) { user::SelectItem(c, index); });
}
// The step owns the text, because user::Type only takes a view of it.
UserStep Type(int id, std::u16string text) {
  return OnControl(id, "Type", [text = std::move(text)](HWND c) { user::Type(c, text); });
}
UserStep Focus(int id) { return OnControl(id, "Focus", [](HWND c) { user::Focus(c); }); }
UserStep Spin(int id, int presses) {
  return OnControl(id, "Spin", [presses](HWND c) { user::Spin(c, presses); });
}
UserStep Hover(int id) { return OnControl(id, "Hover", [](HWND c) { user::Hover(c); }); }
UserStep ContextMenu(int id) {
  return OnControl(id, "ContextMenu", [](HWND c) {
    POINT screen{};
    RECT r{};
    GetWindowRect(c, &r);
    // The middle of the control in screen coordinates, which user::ContextMenu expects.
    screen = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    user::ContextMenu(c, screen);
  });
}
// Ignores the window the step is given and types to the focus, as a keyboard does.
UserStep Key(UINT virtualKey, bool alt) {
  return [virtualKey, alt](HWND) { user::Key(nullptr, virtualKey, alt); };
}
// Runs the caller's own action on the control; when there is no such control, a failure is
// recorded and the action is not called.
UserStep OnItem(int id, std::function<void(HWND control)> action) { return OnControl(id, "OnItem", std::move(action)); }

}  // namespace steps

}  // namespace compat::testing
