// The scripted user's hands: what a user does to windows and controls,
// done with the mouse and key messages the platform would deliver, for
// tests, the host and the modal loops of the user-interface stand-ins
// (compat/testing/ui_script.h).
//
// Every action posts its input messages to the calling thread's queue and
// pumps after each one (PumpMessages), so a control handles its input the
// way a message loop hands it on, and what the input leads to (posted
// refreshes, painting) has run when the action returns.
//
// Where the mouse lands: an action aims at a point of a window's client
// area; the message goes to the deepest visible, enabled child at that
// point whose WM_NCHITTEST does not answer HTTRANSPARENT (a static text
// without SS_NOTIFY, a group box), and from a window that is disabled or
// transparent to the window below it, its parent, as on the platform. A
// button released goes to the window that got the press. Only the aimed
// window and what lies below it count: a top-level window over the point
// (a dropped list, a tooltip) is aimed at directly.
//
// Two kinds of actions:
//   - Plain input (MouseDown, MouseUp, Click, DoubleClick, RightClick,
//     ContextMenu, Key, Hover) is delivered whatever it leads to: clicking
//     a disabled button reaches its parent and changes nothing, as for a
//     user.
//   - Actions that name a result (Check, Select, SelectItem, Type, Focus,
//     Spin, DragThumb, ClickTreeItem, ClickListItem) need a control that
//     can give it. When it cannot (hidden, disabled, not of that kind, no
//     such item, a check box that stays unchecked), nothing is done, the
//     current System's failure record says why and the action answers
//     false, as a script that a user could not follow.
// A window that is hidden (itself or a parent) or names no window cannot
// be reached by any action: false and a failure record.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/common_controls.h"
#include "compat/controls.h"
#include "compat/win_types.h"

namespace compat::testing {

enum class MouseButton { Left, Right };

namespace user {

// --- Plain input.
// The button pressed or released at `point` (client coordinates of
// `window`).
KP_API bool MouseDown(HWND window, POINT point, MouseButton button = MouseButton::Left);
KP_API bool MouseUp(HWND window, POINT point, MouseButton button = MouseButton::Left);
// Press and release at the middle of the window's client area, or at
// `point`. A window without area cannot be clicked.
KP_API bool Click(HWND window);
KP_API bool ClickAt(HWND window, POINT point);
// Two clicks in a row: the second press is WM_LBUTTONDBLCLK when the
// receiving window's class has CS_DBLCLKS, WM_LBUTTONDOWN otherwise.
KP_API bool DoubleClick(HWND window);
KP_API bool DoubleClickAt(HWND window, POINT point);
// The right button pressed and released at `point`, then WM_CONTEXTMENU
// (wParam the window clicked, lParam the screen point as two signed
// 16-bit halves) to that window: its default handling hands it to the
// parents.
KP_API bool RightClickAt(HWND window, POINT point);
// The context menu asked for at the screen point `screen` over `window`
// (as RightClickAt there).
KP_API bool ContextMenu(HWND window, POINT screen);
// The context-menu key: WM_CONTEXTMENU with lParam -1 (both halves -1) to
// the window with the focus (or `window` when given).
KP_API bool ContextMenuKey(HWND window = nullptr);
// A key pressed and released: WM_KEYDOWN and WM_KEYUP, or with `alt`
// WM_SYSKEYDOWN VK_MENU, WM_SYSKEYDOWN and WM_SYSKEYUP of the key (context
// bit 29 set), then WM_KEYUP VK_MENU. To `window`, or when it is null to
// the window with the focus (the active window when nothing has it).
KP_API bool Key(HWND window, UINT virtualKey, bool alt = false);
// The mouse resting over the window (at `point`, the middle unless
// given): WM_MOUSEMOVE, then every active tooltip that has a tool there
// shows its tip (compat/common_controls.h). Answers the texts shown, one
// per tooltip, in the order the tooltips were made.
KP_API std::vector<std::u16string> Hover(HWND window);
KP_API std::vector<std::u16string> HoverAt(HWND window, POINT point);

// --- Actions with a result.
// Gives the keyboard focus to the window, as the tab key or a click that
// lands beside a control's text would (SetFocus: a combo box hands it to
// its edit field). The window must be enabled.
KP_API bool Focus(HWND window);
// Types `text` into the window (a combo box: its edit field), one WM_CHAR
// per UTF-16 unit ('\b' is backspace, '\r' the return key), after giving
// it the focus when it has not got it. The window must be enabled.
KP_API bool Type(HWND window, std::u16string_view text);
// Clicks a check box or radio button until its check is BST_CHECKED
// (`checked`) or BST_UNCHECKED, at most three times; a button whose check
// does not get there (a radio button cannot be unchecked by a click) is a
// failure.
KP_API bool Check(HWND button, bool checked = true);
// Chooses the item at `position` of a combo box as a user does: presses
// the combo box (its button for CBS_DROPDOWN) to drop its list unless it
// is dropped, then clicks the item in the list (CBS_SIMPLE: in its list at
// once). For a combo box with notifications: CBN_SETFOCUS when it had not
// the focus, CBN_DROPDOWN, CBN_SELCHANGE (when the selection changes),
// CBN_SELENDOK, CBN_CLOSEUP.
KP_API bool Select(HWND combo, int position);
// Clicks the item at `index` of a list box (`doubleClick`: twice).
KP_API bool SelectItem(HWND listBox, int index, bool doubleClick = false);
// Presses an up-down control's up arrow `presses` times (the down arrow
// for a negative count), each press and release: UDN_DELTAPOS, then unless
// vetoed the scroll notifications (compat/common_controls.h).
KP_API bool Spin(HWND updown, int presses);
// Takes a trackbar's thumb and drags it over each position in turn, then
// lets go: TB_THUMBTRACK for every position it moves to, TB_THUMBPOSITION
// and TB_ENDTRACK. A position the trackbar is too narrow to show apart
// from its neighbours is a failure.
KP_API bool DragThumb(HWND trackbar, const std::vector<int>& positions);
// Presses a trackbar's channel on the side of the thumb towards the
// maximum (`towardsMaximum`) or the minimum: one page, TB_PAGEDOWN or
// TB_PAGEUP, then TB_ENDTRACK.
KP_API bool PageTrackbar(HWND trackbar, bool towardsMaximum);
// Clicks a tree view item's text (`doubleClick`: twice); the item must be
// shown (its parents expanded).
KP_API bool ClickTreeItem(HWND tree, HTREEITEM item, bool doubleClick = false);
// Clicks a list view row (`doubleClick`: twice; `right`: with the right
// button).
KP_API bool ClickListItem(HWND listView, int row, bool doubleClick = false, bool right = false);

// The first window below `root` (depth first, `root` excluded) whose id is
// `id`: controls of property pages lie below the page, not the sheet.
KP_API HWND FindItem(HWND root, int id);

}  // namespace user

// A step of a scripted user as a modal loop runs it: given the window the
// loop runs for (a dialog, a property sheet), it acts on the controls
// below it. A step that cannot find its control adds a failure record.
using UserStep = std::function<void(HWND window)>;

namespace steps {
KP_API UserStep Click(int id);
KP_API UserStep DoubleClick(int id);
KP_API UserStep Check(int id, bool checked = true);
KP_API UserStep Select(int id, int position);
KP_API UserStep SelectItem(int id, int index);
KP_API UserStep Type(int id, std::u16string text);
KP_API UserStep Focus(int id);
KP_API UserStep Spin(int id, int presses);
KP_API UserStep Hover(int id);
KP_API UserStep ContextMenu(int id);
// A key to the window with the focus.
KP_API UserStep Key(UINT virtualKey, bool alt = false);
// Any action on the control `id`.
KP_API UserStep OnItem(int id, std::function<void(HWND control)> action);
}  // namespace steps

}  // namespace compat::testing
