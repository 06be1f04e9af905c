// Windows without a screen: the seed of the headless window manager.
//
// A window is an object of a registered class, with a window procedure, a
// title, a parent (child windows, WS_CHILD) or an owner (top-level windows),
// and the instance it was created with. Nothing is drawn and no message
// queue runs: messages are delivered by calling the procedure directly.
// Windows are process-wide, as the window handles of one desktop are; all
// functions are thread-safe, and no lock is held while a procedure runs.
// Handles are never reused, so a destroyed window's handle names nothing.
#pragma once

#include "compat/win_types.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using ATOM = WORD;

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HANDLE hIcon;
  HANDLE hCursor;
  HANDLE hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

// Window styles that change how the tree is read.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;

// Messages sent by this layer.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;

// GetWindowLongPtrW indexes.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWL_STYLE = -16;
constexpr int GWLP_USERDATA = -21;

// GetAncestor flags.
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

// GetWindow relations.
constexpr UINT GW_OWNER = 4;

extern "C" {
// Registers a window class; the name is compared without case. 0 with
// ERROR_INVALID_PARAMETER for a null class or name, or a null procedure,
// ERROR_CLASS_ALREADY_EXISTS for a name already registered.
KP_API ATOM RegisterClassW(const WNDCLASSW* windowClass);
// Removes a class that no window uses any more; FALSE with
// ERROR_CANNOT_FIND_WND_CLASS when there is none of that name,
// ERROR_CLASS_HAS_WINDOWS while windows of it exist. Classes are
// process-wide: the instance is not compared.
KP_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Makes a window of the registered class `className`, titled `windowName`
// (null: ""). With WS_CHILD, `parent` is its parent and must be a window;
// without, `parent` (which may be null) becomes its owner. The procedure
// receives WM_NCCREATE and then WM_CREATE (lParam: null here); FALSE from
// the first or -1 from the second destroys the window and gives null.
// Position, size, menu and `param` are kept by nobody. Null with
// ERROR_CANNOT_FIND_WND_CLASS or ERROR_INVALID_WINDOW_HANDLE otherwise.
KP_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys the window and its children (children first); windows it owns
// lose their owner. Each receives WM_DESTROY and WM_NCDESTROY. FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a handle that names no window.
KP_API BOOL DestroyWindow(HWND window);
KP_API BOOL IsWindow(HWND window);

// Calls the window's procedure; 0 for a handle that names no window.
KP_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling: WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH work on
// the window's title, WM_NCCREATE answers TRUE, anything else 0.
KP_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The title, through WM_GETTEXT: at most size - 1 units and a NUL; returns
// the units copied. 0 for a handle that names no window
// (ERROR_INVALID_WINDOW_HANDLE), a null buffer or a size below 1.
KP_API int GetWindowTextW(HWND window, LPWSTR buffer, int size);
KP_API int GetWindowTextLengthW(HWND window);
// Sets the title through WM_SETTEXT.
KP_API BOOL SetWindowTextW(HWND window, LPCWSTR text);
// The class name, as registered: at most size - 1 units and a NUL.
KP_API int GetClassNameW(HWND window, LPWSTR buffer, int size);

// The parent of a child window, the owner of a top-level window; null for
// a top-level window without owner, and null with
// ERROR_INVALID_WINDOW_HANDLE for a handle that names no window.
KP_API HWND GetParent(HWND window);
// GA_PARENT: the parent of a child window, null for a top-level one (there
// is no desktop window); GA_ROOT: the top-level window reached through
// parents; GA_ROOTOWNER: from there on through owners as well.
KP_API HWND GetAncestor(HWND window, UINT flags);
// GW_OWNER: the owner of a top-level window; other relations give null.
KP_API HWND GetWindow(HWND window, UINT relation);

// GWLP_WNDPROC, GWLP_HINSTANCE, GWLP_HWNDPARENT (the owner), GWL_STYLE and
// GWLP_USERDATA. 0 with ERROR_INVALID_WINDOW_HANDLE or, for another index,
// ERROR_INVALID_PARAMETER (ERROR_INVALID_INDEX on the platform).
KP_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Sets GWLP_WNDPROC or GWLP_USERDATA and returns the old value; other
// indexes give 0 with ERROR_INVALID_PARAMETER.
KP_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
}
