// Dialogs of the headless window manager: dialog templates, the dialog
// window class "#32770" with its default procedure, modeless and modal
// dialogs.
//
// A dialog template is the payload of a DIALOG resource of a resource
// module (compat/resource.h), a UTF-8 text of our own format, most easily
// written with LINES:
//
//   RESOURCE DIALOG 101 LINES END_DIALOG
//   DIALOG 0 0 240 120                  # x y width height
//   CAPTION "Paper"
//   STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
//   EXSTYLE WS_EX_CONTEXTHELP
//   FONT 9 "Segoe UI"
//   CONTROL -1 Static "&Size:" 7 9 40 8
//   CONTROL 1001 ComboBox "" 50 7 120 80 STYLE CBS_DROPDOWNLIST | WS_TABSTOP
//   CONTROL 1 Button "OK" 130 100 50 14 STYLE BS_DEFPUSHBUTTON | WS_TABSTOP
//   CONTROL 2 Button "Cancel" 184 100 50 14 STYLE WS_TABSTOP EXSTYLE 0
//   END_DIALOG
//
// The rules, line by line (a CR before the line feed is dropped, a UTF-8
// byte-order mark before the first line is allowed, blank lines are
// ignored, '#' outside a quoted text starts a comment that runs to the end
// of the line):
//
//   DIALOG <x> <y> <width> <height>
//       the first statement, once: the dialog's place and size in dialog
//       units. x and y are -32768..32767, width and height 0..32767.
//   CAPTION "<text>"                 at most once; the title ("" if none)
//   STYLE <styles>                   at most once; the dialog's style, in
//       place of the default WS_POPUP | WS_CAPTION | WS_SYSMENU |
//       DS_MODALFRAME
//   EXSTYLE <styles>                 at most once; the extended style (0)
//   FONT <points> "<face>"           at most once; points 1..255, a face
//       of 1..31 characters. The dialog gets DS_SETFONT: a font of that
//       face and size is made for it and sent to the dialog and to each
//       item with WM_SETFONT before WM_INITDIALOG; it is deleted with the
//       dialog.
//   CONTROL <id> <class> "<text>" <x> <y> <width> <height>
//           [STYLE <styles>] [EXSTYLE <styles>]
//       one item, in the order of creation (and of the tab key). <id> is
//       -1..65535; <class> is a class name, bare or quoted, of a class that
//       is registered when the dialog is made: one of the platform's
//       ("Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox") or
//       any other ("msctls_updown32", a caller's own). The place and size
//       are bounded as for DIALOG. The item's style is WS_CHILD |
//       WS_VISIBLE with the STYLE terms added (NOT terms take bits away);
//       EXSTYLE gives its extended style (0). At most 1024 items.
//
// <styles> is one or more terms joined with '|': a number (decimal, or hex
// with 0x, up to 0xFFFFFFFF), a style name, or NOT followed by a number or
// a name, which clears those bits from what is there before it. Names are
// written as in C and known for WS_, WS_EX_, DS_ and the standard controls'
// BS_, ES_, SS_, CBS_, LBS_, UDS_, TBS_, TVS_, LVS_, DTS_ and TTS_ styles.
// Quoted texts are UTF-8 with the escapes \\ \" \n \r \t and \uXXXX (a
// code point of the Basic Multilingual Plane other than NUL and the
// surrogates), at most 4096 UTF-16 units long. A template that breaks a
// rule is refused: the dialog is not made and LastDialogTemplateError()
// (compat/testing/dialog.h) says "line N: what".
//
// Dialog units become pixels with MapDialogRect (compat/window_geometry.h:
// fixed base units scaled by the display's LOGPIXELSX and LOGPIXELSY); a
// top-level dialog's x and y are taken from its owner's client area (from
// the screen with DS_ABSALIGN or without an owner), a child dialog's from
// its parent's. There are no frames: the size is the client area's.
#pragma once

#include "compat/message_box.h"  // IDOK, IDCANCEL
#include "compat/resource.h"     // MAKEINTRESOURCEW, RT_DIALOG
#include "compat/win_types.h"
#include "compat/window.h"

// A dialog procedure: TRUE when it handled the message (see DefDlgProcW
// for what the caller then receives), FALSE to leave it to the default.
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_NOFAILCREATE = 0x0010;
constexpr DWORD DS_LOCALEDIT = 0x0020;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CENTERMOUSE = 0x1000;
constexpr DWORD DS_CONTEXTHELP = 0x2000;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// The dialog window class: a name in the platform's "#number" spelling.
inline constexpr char16_t kDialogClassName[] = u"#32770";

// Dialog messages.
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr UINT DM_REPOSITION = WM_USER + 2;
// The high word of DM_GETDEFID's answer when the dialog has a default id.
constexpr WORD DC_HASDEFID = 0x534B;

extern "C" {
// The default procedure of dialog windows, the procedure of the class
// "#32770" (registered by the stand-in, DLGWINDOWEXTRA extra bytes).
//
// It sets DWLP_MSGRESULT to 0 and calls the dialog procedure kept at
// DWLP_DLGPROC (made dialogs have one before their first message). When
// that answers TRUE:
//   - WM_INITDIALOG, WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC,
//     WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM, WM_QUERYDRAGICON: the
//     caller receives the procedure's own answer (the BOOL, the brush, ...);
//   - any other message (WM_NOTIFY, WM_COMMAND, DM_*, private messages): the
//     caller receives DWLP_MSGRESULT (0 when the procedure destroyed the
//     dialog).
// DWLP_MSGRESULT is kept per message: a message sent to the dialog while
// its procedure handles another leaves the value that the outer handler
// set in place when it returns, so a handler may set its answer before it
// does work that sends messages to its own dialog.
// When the dialog procedure answers FALSE (or there is none):
//   WM_CLOSE         WM_COMMAND (IDCANCEL, BN_CLICKED) with the IDCANCEL
//                    item (null when there is none), sent; 0
//   DM_GETDEFID      MAKELRESULT(id, DC_HASDEFID) of the default id (IDOK
//                    until DM_SETDEFID changes it)
//   DM_SETDEFID      the default id becomes wParam: TRUE
//   WM_NEXTDLGCTL    the focus to a control: lParam TRUE: wParam is the
//                    control; otherwise the next (wParam 0) or previous
//                    (wParam not 0) tab stop after the focused one
//                    (GetNextDlgTabItem): 0
//   WM_SETFOCUS      the focus to the first tab stop, when there is one: 0
//   WM_GETFONT       the dialog's font (FONT of its template), else null
//   WM_INITDIALOG, WM_NOTIFY and the others: DefWindowProcW (0 for most).
KP_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Makes a modeless dialog from the template `templateName` (an integer id
// made with MAKEINTRESOURCEW, or a name) of the RT_DIALOG resources of
// `instance` (a resource module), with `parent` as its parent (a WS_CHILD
// template) or owner, and `dialogProc` as its procedure:
//   1. the dialog window, of class "#32770", hidden, with the template's
//      caption and extended style (DWLP_DLGPROC is set before its first
//      message; lpCreateParams is `initParam`);
//   2. with FONT, the font and WM_SETFONT;
//   3. every item, in template order, as a child with its id (GWLP_ID),
//      text and place, and WM_SETFONT to each with FONT;
//   4. WM_INITDIALOG (wParam the first tab stop, lParam `initParam`): when
//      it answers TRUE the focus goes to the first tab stop (a control with
//      WS_TABSTOP that is enabled and shown: GetNextDlgTabItem); FALSE
//      leaves the focus where the procedure put it;
//   5. with WS_VISIBLE in the template's style, ShowWindow.
// Null when the dialog could not be made or its procedure destroyed it
// during WM_INITDIALOG: ERROR_RESOURCE_DATA_NOT_FOUND,
// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND (as
// FindResourceW) when there is no such template, ERROR_INVALID_DATA for a
// template that breaks the format (LastDialogTemplateError() says why),
// ERROR_CANNOT_FIND_WND_CLASS when an item's class is not registered (what
// was made is destroyed), ERROR_INVALID_WINDOW_HANDLE for a parent that is
// no window or a WS_CHILD template without a parent.
KP_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC dialogProc,
                               LPARAM initParam);

// Runs a modal dialog from a template, as CreateDialogParamW makes it,
// owned by the top-level window of `owner` (which is disabled while the
// dialog runs and enabled again before the dialog is destroyed). Its loop
// takes its steps from the scripted user (compat/testing/ui_script.h): it
// pumps the queue, then (unless the dialog already ended) takes the
// script's next "dialog" step, runs its actions one by one with a pump
// after each, until EndDialog. The dialog is then destroyed and the call
// answers EndDialog's result; 0 when the procedure destroyed the dialog
// without EndDialog. -1 when the dialog cannot be made (the errors of
// CreateDialogParamW), and -1 at once, with a failure record, when the
// script has no step for the dialog or its actions run out before
// EndDialog. Every dialog that ran is recorded (UiScript::Modals()).
KP_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc,
                               LPARAM initParam);

// Ends the dialog: its loop returns `result` (a modal dialog, which is
// hidden at once and destroyed by its loop); a modeless dialog is hidden
// and stays. FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that is no
// dialog made by CreateDialogParamW or DialogBoxParamW.
KP_API BOOL EndDialog(HWND dialog, INT_PTR result);

// The dialog base units of the display: 6 by 13 pixels at 96 dpi scaled
// as MapDialogRect scales them; the width in the low word, the height in
// the high word.
KP_API LONG GetDialogBaseUnits();
}

inline HWND CreateDialogW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC dialogProc) {
  return CreateDialogParamW(instance, templateName, parent, dialogProc, 0);
}
inline INT_PTR DialogBoxW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc) {
  return DialogBoxParamW(instance, templateName, owner, dialogProc, 0);
}
