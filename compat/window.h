// Windows without a screen: the headless window manager's windows.
//
// A window is an object of a registered class, with a window procedure, a
// title, a style, a parent (child windows, WS_CHILD) or an owner (top-level
// windows), an id, a rectangle, extra bytes, properties and user data.
// Nothing is drawn. Messages are sent by calling the procedure directly and
// posted to per-thread queues (compat/window_message.h); the state the
// messages change (enabled, shown, focus, painting) is in
// compat/window_state.h, positions and sizes in compat/window_geometry.h.
//
// Windows are process-wide, as the window handles of one desktop are; all
// functions are thread-safe, and no lock is held while a procedure runs.
// Handles are never reused, so a destroyed window's handle names nothing.
// Children are kept in the order they were made (which SetWindowPos may
// change): GW_CHILD is the first made, GW_HWNDNEXT the next.
#pragma once

#include "compat/win_types.h"
#include "compat/window_message.h"

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

// What WM_NCCREATE and WM_CREATE carry in lParam: the arguments of
// CreateWindowExW, with the position and size as they were given.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
using LPCREATESTRUCTW = CREATESTRUCTW*;

// What WM_STYLECHANGING and WM_STYLECHANGED carry in lParam.
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_POPUPWINDOW = 0x80880000;

// Extended window styles.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_RIGHT = 0x00001000;
constexpr DWORD WS_EX_RTLREADING = 0x00002000;
constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOINHERITLAYOUT = 0x00100000;
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;
constexpr DWORD WS_EX_COMPOSITED = 0x02000000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// A position or size left to the system: CreateWindowExW makes it 0.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// GetWindowLongPtrW indexes below 0; indexes from 0 on address the
// window's extra bytes (cbWndExtra of its class).
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int GWL_USERDATA = -21;

// The slots of a dialog window: extra bytes of a dialog class, which
// reserves DLGWINDOWEXTRA of them. Offsets of the 64-bit platform.
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;
constexpr int DLGWINDOWEXTRA = 30;

// GetClassLongPtrW indexes below 0; from 0 on the class's extra bytes.
constexpr int GCLP_MENUNAME = -8;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HICON = -14;
constexpr int GCLP_HMODULE = -16;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCL_CBCLSEXTRA = -20;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCL_STYLE = -26;
constexpr int GCW_ATOM = -32;
constexpr int GCLP_HICONSM = -34;

// GetAncestor flags.
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GW_ENABLEDPOPUP = 6;

using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

// Integer atoms in the place of a class or property name.
#define MAKEINTATOM(i) (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

extern "C" {
// Registers a window class; the name is compared without case. The class
// keeps its style, procedure, cbClsExtra zeroed bytes, cbWndExtra (each
// window's zeroed extra bytes), instance, icons, cursor, brush and menu
// name. Answers the class's atom, which CreateWindowExW, FindWindowExW and
// UnregisterClassW take in place of the name (MAKEINTATOM). 0 with
// ERROR_INVALID_PARAMETER for a null class or name, a null procedure or a
// negative byte count, ERROR_CLASS_ALREADY_EXISTS for a name already
// registered.
KP_API ATOM RegisterClassW(const WNDCLASSW* windowClass);
// The same with a small icon; 0 with ERROR_INVALID_PARAMETER unless
// cbSize is sizeof(WNDCLASSEXW).
KP_API ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
// Removes a class that no window uses any more; FALSE with
// ERROR_CANNOT_FIND_WND_CLASS when there is none of that name,
// ERROR_CLASS_HAS_WINDOWS while windows of it exist. Classes are
// process-wide: the instance is not compared.
KP_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// What a class was registered with (cbSize is set); FALSE with
// ERROR_CANNOT_FIND_WND_CLASS when there is none of that name.
KP_API BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* out);

// Makes a window of the registered class `className`, titled `windowName`
// (null: ""). With WS_CHILD, `parent` is its parent and must be a window
// (not the desktop), and `menu` is its id (GWLP_ID); without, `parent`
// (which may be null or the desktop) becomes its owner: the top-level
// window of `parent`. Position and size are kept as given (CW_USEDEFAULT
// gives 0): a child's in its parent's client coordinates, a top-level
// window's on the screen.
// The procedure receives, on the calling thread: WM_NCCREATE and WM_CREATE
// (lParam: a CREATESTRUCTW of the arguments, `param` as lpCreateParams);
// FALSE from the first or -1 from the second destroys the window and gives
// null. Then WM_SIZE and WM_MOVE, and with WS_VISIBLE WM_SHOWWINDOW. Null
// with ERROR_CANNOT_FIND_WND_CLASS or ERROR_INVALID_WINDOW_HANDLE otherwise.
KP_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys the window, the windows it owns and its children, in the
// platform's order: first each owned window (DestroyWindow of each); then
// the focus leaves the window's subtree (to its parent when it is a child);
// then WM_DESTROY to the window and to its descendants, parents before
// children (so children still exist while their parent handles it); then
// WM_NCDESTROY, children before parents, each window going away after its
// WM_NCDESTROY with its properties, extra bytes, timers and posted
// messages. A window that is being destroyed answers a second
// DestroyWindow with TRUE and nothing more. FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a handle that names no window,
// ERROR_ACCESS_DENIED for the desktop.
KP_API BOOL DestroyWindow(HWND window);
// TRUE for a window that exists (the desktop included).
KP_API BOOL IsWindow(HWND window);
// The thread that made the window (0 for a handle that names none), and
// the process id into `processId` when it is not null.
KP_API DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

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
// GA_PARENT: the parent of a child window, null for a top-level one (the
// desktop is nobody's parent here, unlike on the platform, where GA_PARENT
// of a top-level window answers the desktop); GA_ROOT: the top-level window
// reached through parents; GA_ROOTOWNER: from there on through owners as
// well.
KP_API HWND GetAncestor(HWND window, UINT flags);
// GW_CHILD: the first child; GW_HWNDFIRST, GW_HWNDLAST, GW_HWNDNEXT,
// GW_HWNDPREV: among the window's siblings (the top-level windows for a
// top-level window); GW_OWNER: the owner of a top-level window. Null when
// there is none; GW_ENABLEDPOPUP is always null.
KP_API HWND GetWindow(HWND window, UINT relation);
// TRUE when `window` is a descendant of `parent` through parents only.
KP_API BOOL IsChild(HWND parent, HWND window);
// The desktop window. IsWindow, GetClassNameW ("#32769"), IsWindowVisible,
// IsWindowEnabled, GetDC and the geometry functions (it covers the screen;
// its client coordinates are the screen's) take it; as the owner given to
// CreateWindowExW or the parent given to FindWindowExW and
// EnumChildWindows it stands for "no window". It is in nobody's tree (no
// GetWindow relation reaches it), gets no messages and cannot be destroyed.
KP_API HWND GetDesktopWindow();
// The first child of `dialog` whose id is `id`; null with
// ERROR_CONTROL_ID_NOT_FOUND when there is none.
KP_API HWND GetDlgItem(HWND dialog, int id);
// The window's id (GWLP_ID); 0 with ERROR_INVALID_WINDOW_HANDLE.
KP_API int GetDlgCtrlID(HWND window);
// Calls `callback` for every window below `parent` (null or the desktop:
// every top-level window and what is below them), depth first: a window,
// then its children, in their order. The windows are those that exist when
// the call begins; one destroyed during the walk is skipped. FALSE from the
// callback ends the walk. Answers TRUE.
KP_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam);
// The next child of `parent` (null or the desktop: the top-level windows)
// after `childAfter` (null: from the first) whose class is `className` (a
// name or MAKEINTATOM; null: any) and whose title is `windowName` (without
// case; null: any). Null when there is none.
KP_API HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName);

// Negative indexes: GWLP_WNDPROC, GWLP_HINSTANCE, GWLP_HWNDPARENT (the
// parent of a child, the owner of a top-level window), GWLP_ID, GWL_STYLE,
// GWL_EXSTYLE and GWLP_USERDATA. An index from 0 on reads the 8 extra bytes
// there (DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER of a dialog). 0 with
// ERROR_INVALID_WINDOW_HANDLE or, for another index or bytes beyond the
// class's cbWndExtra, ERROR_INVALID_INDEX.
KP_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Sets a value and returns the old one (as read above). GWLP_WNDPROC takes
// no null procedure (ERROR_INVALID_PARAMETER). GWL_STYLE and GWL_EXSTYLE
// send WM_STYLECHANGING (wParam the index, lParam a STYLESTRUCT whose new
// style the procedure may change) and WM_STYLECHANGED; the window stays
// where it is in the tree even when WS_CHILD changes. GWLP_HWNDPARENT of a
// top-level window sets its owner (the top-level window of the value).
KP_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
// 32-bit forms: the negative indexes that hold no pointer (GWL_STYLE,
// GWL_EXSTYLE, GWL_ID, GWL_USERDATA, truncated) and 4 extra bytes from an
// index of 0 on; ERROR_INVALID_INDEX for GWLP_WNDPROC, GWLP_HINSTANCE and
// GWLP_HWNDPARENT.
KP_API LONG GetWindowLongW(HWND window, int index);
KP_API LONG SetWindowLongW(HWND window, int index, LONG value);
// The window's class: GCL_STYLE, GCLP_WNDPROC, GCLP_HCURSOR, GCLP_HICON,
// GCLP_HICONSM, GCLP_HBRBACKGROUND, GCLP_HMODULE, GCLP_MENUNAME,
// GCL_CBWNDEXTRA, GCL_CBCLSEXTRA, GCW_ATOM, and 8 of the class's extra
// bytes from an index of 0 on. 0 with ERROR_INVALID_WINDOW_HANDLE or
// ERROR_INVALID_INDEX.
KP_API ULONG_PTR GetClassLongPtrW(HWND window, int index);
// Sets a class value (not GCLP_HMODULE, GCL_CBWNDEXTRA, GCL_CBCLSEXTRA,
// GCW_ATOM) for every window of the class and returns the old one. A new
// GCLP_WNDPROC is the procedure of windows made from then on.
KP_API ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value);

// Properties: data kept with a window by name (without case) or atom
// (MAKEINTATOM), which stay through subclassing and go with the window
// (they are there still while it handles WM_DESTROY and WM_NCDESTROY).
// SetPropW: FALSE with ERROR_INVALID_WINDOW_HANDLE or, for a null name,
// ERROR_INVALID_PARAMETER. GetPropW: the data, null when none. RemovePropW:
// takes the property away and answers its data (null when none).
KP_API BOOL SetPropW(HWND window, LPCWSTR name, HANDLE data);
KP_API HANDLE GetPropW(HWND window, LPCWSTR name);
KP_API HANDLE RemovePropW(HWND window, LPCWSTR name);

// The text of the dialog's item `id` (GetDlgItem), as SetWindowTextW and
// GetWindowTextW; FALSE/0 with ERROR_CONTROL_ID_NOT_FOUND when there is no
// such item.
KP_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
KP_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
// Sets the item's text to the decimal `value` (signed when `isSigned`).
KP_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// The item's text read as a decimal number: blanks around it, a '-' only
// when `isSigned`, at least one digit, nothing else, and a value that fits
// (INT or UINT). 0 and *translated FALSE when it does not; `translated` may
// be null.
KP_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
// SendMessageW to the dialog's item `id`; 0 when there is none.
KP_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
}
