// Messages of the headless window manager: the message numbers, sending
// (a direct call of the window procedure) and the queues of posted
// messages.
//
// Each thread has one queue, made on first use. A message posted to a
// window goes to the queue of the thread that created the window; a message
// posted without a window goes to the calling thread's queue. A thread
// takes messages from its own queue only (PeekMessageW, GetMessageW), and
// DispatchMessageW hands them to the window procedure. Besides the posted
// messages a queue answers, in this order of priority: WM_QUIT once
// PostQuitMessage was called, WM_PAINT for a window of the thread whose
// update region is not empty (compat/window_state.h), and WM_TIMER for a
// timer that is due (compat/window_timer.h). WM_PAINT and WM_TIMER are never
// queued: they are made when asked for, as long as their cause lasts.
//
// A queue is drained by a message loop, or in tests and the host by
// compat::testing::PumpMessages (compat/testing/ui_script.h). When the
// System's message trace is on, every message sent, posted and dispatched
// is recorded there.
//
// Procedures are called on the calling thread, also for a window made by
// another thread, and no lock is held while they run: a procedure may send
// and post messages and create and destroy windows, the window it runs for
// included.
#pragma once

#include "compat/win_types.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Parameters carry pointers (NMHDR*, DRAWITEMSTRUCT*, ...) and results
// carry sign-extended HRESULTs.
static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*) && sizeof(LRESULT) == sizeof(void*));

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_NOTIFYFORMAT = 0x0055;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_CHANGEUISTATE = 0x0127;
constexpr UINT WM_UPDATEUISTATE = 0x0128;
constexpr UINT WM_QUERYUISTATE = 0x0129;
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_PRINTCLIENT = 0x0318;
constexpr UINT WM_THEMECHANGED = 0x031A;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE's low word of wParam.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;
// WM_SIZE's wParam.
constexpr WPARAM SIZE_RESTORED = 0;
// WM_SYSCOMMAND's wParam (the low four bits are the system's own).
constexpr WPARAM SC_CLOSE = 0xF060;
// WM_NCHITTEST results. A window that answers HTTRANSPARENT lets the mouse
// through to the window below it (its parent, for a child).
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;

// The keys held during a mouse message (its wParam).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

// Scroll codes: the low word of WM_HSCROLL's and WM_VSCROLL's wParam (the
// high word holds the position for SB_THUMBPOSITION and SB_THUMBTRACK).
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

// Virtual-key codes (WM_KEYDOWN's wParam). Digits and letters are their
// own upper-case characters: '0'..'9' (0x30-0x39), 'A'..'Z' (0x41-0x5A).
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;  // Alt
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;  // Page Up
constexpr UINT VK_NEXT = 0x22;   // Page Down
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F8 = 0x77;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;

// Parameter halves. Points in lParam (WM_MOVE, WM_CONTEXTMENU, the mouse
// messages) are two signed 16-bit values: read them with GET_X_LPARAM and
// GET_Y_LPARAM, never with LOWORD/HIWORD.
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(MAKELONG(lo, hi)); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
constexpr LRESULT MAKELRESULT(WORD lo, WORD hi) { return static_cast<LRESULT>(MAKELONG(lo, hi)); }
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp))); }

// What every WM_NOTIFY carries first in lParam (a control's notification
// records begin with it): the control, its id and the notification code.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;

// What WM_HELP carries in lParam: what help is asked for (HELPINFO_WINDOW:
// a window, whose id is iCtrlId and handle hItemHandle; HELPINFO_MENUITEM:
// a menu item) and the mouse position in screen coordinates. DefWindowProcW
// hands the message with the same record to the parent (a top-level window:
// to its owner).
struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
using LPHELPINFO = HELPINFO*;
constexpr int HELPINFO_WINDOW = 0x0001;
constexpr int HELPINFO_MENUITEM = 0x0002;

// A message taken from a queue. `time` is the tick count (GetTickCount) when
// it was posted or made; `pt` is always (0, 0): there is no mouse.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

// PeekMessageW options.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

extern "C" {
// Calls the window's procedure with the message and returns its result,
// unchanged (a negative HRESULT stays sign-extended). 0 with
// ERROR_INVALID_WINDOW_HANDLE for a handle that names no window.
KP_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls `previous` (a procedure taken from GWLP_WNDPROC before subclassing)
// with the message: how a subclass procedure hands on what it does not
// handle. 0 when `previous` is null.
KP_API LRESULT CallWindowProcW(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling of a message:
//   WM_NCCREATE                 TRUE
//   WM_SETTEXT                  sets the title (lParam, null for ""): TRUE
//   WM_GETTEXT                  copies at most wParam - 1 units of the title
//                               and a NUL to lParam: the units copied
//   WM_GETTEXTLENGTH            the title's length
//   WM_CLOSE                    DestroyWindow
//   WM_SYSCOMMAND SC_CLOSE      sends WM_CLOSE
//   WM_PAINT                    BeginPaint and EndPaint: the window is valid
//   WM_ERASEBKGND               1 when the class has a background brush,
//                               else 0 (nothing is drawn)
//   WM_WINDOWPOSCHANGED         WM_MOVE and WM_SIZE, unless the WINDOWPOS's
//                               flags say SWP_NOCLIENTMOVE, SWP_NOCLIENTSIZE
//   WM_SETCURSOR                a child first asks its parent (TRUE there
//                               ends it); then the class cursor, when the
//                               class has one, becomes the cursor: TRUE
//   WM_CONTEXTMENU, WM_HELP     a child hands them to its parent, a
//                               top-level window WM_HELP to its owner
//   WM_NCHITTEST                HTCLIENT
//   WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX
//                               the COLOR_WINDOW system brush
//   WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC (the others)
//                               the COLOR_BTNFACE system brush
//   anything else               0 (WM_GETFONT too: plain windows keep no font)
KP_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Appends the message to the queue of the window's thread (null: the
// calling thread's queue, as a message of no window). FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a handle that names no window.
KP_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Appends a message of no window to the queue of the thread `threadId`
// (a queue is made for a thread that has none yet).
KP_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's message loop to end: the queue answers WM_QUIT
// with wParam `exitCode` once no posted message is left before it.
KP_API void PostQuitMessage(int exitCode);

// Takes the first message of the calling thread's queue that passes the
// filter: `window` null takes every message, (HWND)-1 only messages of no
// window, another window its messages and those of its descendants;
// `filterMin` .. `filterMax` (both 0: all) bounds the message number.
// WM_QUIT passes every filter. With PM_REMOVE the message leaves the queue
// (a due timer starts its next period; WM_PAINT stays until the window is
// validated), with PM_NOREMOVE it stays. FALSE (and `msg` untouched) when
// nothing passes; never waits.
KP_API BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// As PeekMessageW with PM_REMOVE, but waits on the System's clock until a
// message passes (a timer falls due, another thread posts). Returns FALSE
// for WM_QUIT, -1 with ERROR_INVALID_PARAMETER for a null `msg` and
// ERROR_INVALID_WINDOW_HANDLE for a filter window that names no window,
// TRUE otherwise. Like the platform's, it waits for ever when nothing can
// come: tests pump instead (compat/testing/ui_script.h).
KP_API BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
// Hands a message taken from the queue to its window's procedure and
// returns the result. WM_TIMER with a timer procedure in lParam calls that
// procedure instead (its last argument: the tick count), when it is the
// procedure of a live timer of that window and id; any other procedure in
// a WM_TIMER is not called (0). 0 for a message of no window or of a window
// that is gone.
KP_API LRESULT DispatchMessageW(const MSG* msg);
// Makes no character messages: answers FALSE for every message.
KP_API BOOL TranslateMessage(const MSG* msg);
}
