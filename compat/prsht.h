// Property sheets of the headless window manager: PropertySheetW, the page
// handles, the sheet's messages and its notifications to the pages.
//
// A sheet is a top-level dialog window (class "#32770") with the caption of
// its header, owned by the header's parent, whose children are the pages
// (child dialogs, in page order) and the buttons OK (IDOK), Cancel
// (IDCANCEL) and, unless PSH_NOAPPLYNOW, Apply (ID_APPLY_NOW, disabled
// until a page sends PSM_CHANGED): GetDlgItem(GetParent(page), IDCANCEL)
// is the Cancel button. Nothing is drawn and there is no tab control.
//
// Pages and their notifications (WM_NOTIFY with a PSHNOTIFY whose hdr has
// the sheet as hwndFrom and idFrom 0; a page answers through the rules of
// DefDlgProcW: DWLP_MSGRESULT when its procedure answers TRUE, else 0):
//   - A page's dialog is made from its template the first time the page is
//     shown (at once with PSP_PREMATURE), as a child of the sheet with the
//     style WS_CHILD | DS_CONTROL | WS_TABSTOP and the template's other
//     bits less WS_POPUP, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME and
//     WS_VISIBLE. WM_INITDIALOG carries a pointer to the sheet's copy of the
//     page's PROPSHEETPAGEW (its lParam is the caller's). With
//     PSP_USECALLBACK the page's callback is asked PSPCB_CREATE first (0:
//     the page is not shown), and gets PSPCB_ADDREF when the page is taken
//     and PSPCB_RELEASE when it goes. With PSP_USEFUSIONCONTEXT its
//     activation context is active while its dialog is made.
//   - PSN_SETACTIVE every time a page becomes the current one (its answer
//     is not read: it steers wizards only); the page is shown and the one
//     before hidden.
//   - Leaving a page (PSM_SETCURSEL, OK, Apply): PSN_KILLACTIVE first; a
//     non-zero answer (DWLP_MSGRESULT TRUE) keeps the page current and stops
//     what was asked.
//   - OK and Apply (PSM_APPLY too): after PSN_KILLACTIVE, PSN_APPLY
//     (lParam TRUE for OK) to every page whose dialog was made, in page
//     order. PSNRET_INVALID stops there: the sheet stays open with that
//     page made current; PSNRET_INVALID_NOCHANGEPAGE stops with the current
//     page kept. When every page answered PSNRET_NOERROR, the changes count
//     as applied: the pages are unchanged again, Apply is disabled, and OK
//     ends the sheet.
//   - Cancel (and WM_CLOSE): PSN_QUERYCANCEL to the current page; a
//     non-zero answer keeps the sheet open. Otherwise PSN_RESET to every
//     page whose dialog was made, in page order, and the sheet ends.
//   - PSM_CHANGED (wParam the page window) marks the page changed and
//     enables Apply; PSM_UNCHANGED marks it unchanged (Apply is disabled
//     when no page is changed).
// The sheet's loop takes its steps from the scripted user as
// DialogBoxParamW's does (step kind "sheet", compat/testing/ui_script.h);
// every sheet that ran is recorded with its pages (UiScript::Modals()).
#pragma once

#include "compat/dialog.h"
#include "compat/win_types.h"
#include "compat/window_message.h"

struct PropSheetPageObject;
// A page made by CreatePropertySheetPageW.
using HPROPSHEETPAGE = PropSheetPageObject*;

struct PROPSHEETPAGEW;
// A page's callback: PSPCB_ADDREF, PSPCB_RELEASE (window null) and
// PSPCB_CREATE (answer 0 to keep the page from being made).
using LPFNPSPCALLBACKW = UINT (*)(HWND window, UINT message, PROPSHEETPAGEW* page);

struct PROPSHEETPAGEW {
  DWORD dwSize;  // sizeof(PROPSHEETPAGEW), or more when the caller appends data
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR pszTemplate;  // a template of hInstance: MAKEINTRESOURCEW(id) or a name
    const void* pResource;
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;  // with PSP_USETITLE: a text, or a string id of hInstance (MAKEINTRESOURCEW)
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;  // with PSP_USEFUSIONCONTEXT
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;

// A sheet's callback (PSH_USECALLBACK): PSCB_INITIALIZED once the sheet
// and its first page are made.
using PFNPROPSHEETCALLBACK = int (*)(HWND sheet, UINT message, LPARAM lParam);

struct PROPSHEETHEADERW {
  DWORD dwSize;  // sizeof(PROPSHEETHEADERW)
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;  // a text or a string id of hInstance
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;  // PSH_USEPSTARTPAGE: the title of the first page shown
  };
  union {
    LPCPROPSHEETPAGEW ppsp;  // PSH_PROPSHEETPAGE: nPages records, each dwSize long
    HPROPSHEETPAGE* phpage;  // otherwise: nPages handles
  };
  PFNPROPSHEETCALLBACK pfnCallback;
  union {
    HBITMAP hbmWatermark;
    LPCWSTR pszbmWatermark;
  };
  HPALETTE hplWatermark;
  union {
    HBITMAP hbmHeader;
    LPCWSTR pszbmHeader;
  };
};
using LPPROPSHEETHEADERW = PROPSHEETHEADERW*;
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;

// PROPSHEETPAGEW dwFlags.
constexpr DWORD PSP_DEFAULT = 0x00000000;
constexpr DWORD PSP_DLGINDIRECT = 0x00000001;
constexpr DWORD PSP_USEHICON = 0x00000002;
constexpr DWORD PSP_USEICONID = 0x00000004;
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_RTLREADING = 0x00000010;
constexpr DWORD PSP_HASHELP = 0x00000020;
constexpr DWORD PSP_USEREFPARENT = 0x00000040;
constexpr DWORD PSP_USECALLBACK = 0x00000080;
constexpr DWORD PSP_PREMATURE = 0x00000400;
constexpr DWORD PSP_HIDEHEADER = 0x00000800;
constexpr DWORD PSP_USEHEADERTITLE = 0x00001000;
constexpr DWORD PSP_USEHEADERSUBTITLE = 0x00002000;
constexpr DWORD PSP_USEFUSIONCONTEXT = 0x00004000;

// Page callback messages.
constexpr UINT PSPCB_ADDREF = 0;
constexpr UINT PSPCB_RELEASE = 1;
constexpr UINT PSPCB_CREATE = 2;

// PROPSHEETHEADERW dwFlags.
constexpr DWORD PSH_DEFAULT = 0x00000000;
constexpr DWORD PSH_PROPTITLE = 0x00000001;
constexpr DWORD PSH_USEHICON = 0x00000002;
constexpr DWORD PSH_USEICONID = 0x00000004;
constexpr DWORD PSH_PROPSHEETPAGE = 0x00000008;
constexpr DWORD PSH_WIZARDHASFINISH = 0x00000010;
constexpr DWORD PSH_WIZARD = 0x00000020;
constexpr DWORD PSH_USEPSTARTPAGE = 0x00000040;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSH_USECALLBACK = 0x00000100;
constexpr DWORD PSH_HASHELP = 0x00000200;
constexpr DWORD PSH_MODELESS = 0x00000400;
constexpr DWORD PSH_RTLREADING = 0x00000800;
constexpr DWORD PSH_NOCONTEXTHELP = 0x02000000;

// Sheet callback messages.
constexpr UINT PSCB_INITIALIZED = 1;
constexpr UINT PSCB_PRECREATE = 2;

// The most pages a sheet takes.
constexpr UINT MAXPROPPAGES = 100;

// The sheet's buttons besides IDOK and IDCANCEL.
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int IDHELP = 9;

// What WM_NOTIFY carries in lParam: the sender, its id and the code.
// (Declared with the messages in compat/window_message.h.)
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;

// Notifications to the pages (NMHDR codes: 0 - 200 - n).
constexpr UINT PSN_FIRST = 0u - 200u;
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;
constexpr UINT PSN_HELP = PSN_FIRST - 5;
constexpr UINT PSN_WIZBACK = PSN_FIRST - 6;
constexpr UINT PSN_WIZNEXT = PSN_FIRST - 7;
constexpr UINT PSN_WIZFINISH = PSN_FIRST - 8;
constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;

// PSN_APPLY answers.
constexpr LRESULT PSNRET_NOERROR = 0;
constexpr LRESULT PSNRET_INVALID = 1;
constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

// Messages to the sheet.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;     // wParam index, lParam page handle (either)
constexpr UINT PSM_REMOVEPAGE = WM_USER + 102;    // not kept: answers 0
constexpr UINT PSM_ADDPAGE = WM_USER + 103;       // not kept: answers FALSE
constexpr UINT PSM_CHANGED = WM_USER + 104;       // wParam the page window
constexpr UINT PSM_RESTARTWINDOWS = WM_USER + 105;
constexpr UINT PSM_REBOOTSYSTEM = WM_USER + 106;
constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;  // Cancel is disabled
constexpr UINT PSM_QUERYSIBLINGS = WM_USER + 108;  // to each made page until one answers non-zero
constexpr UINT PSM_UNCHANGED = WM_USER + 109;      // wParam the page window
constexpr UINT PSM_APPLY = WM_USER + 110;          // as Apply: TRUE when applied
constexpr UINT PSM_SETTITLEW = WM_USER + 120;      // lParam the caption (PSH_PROPTITLE in wParam)
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;    // wParam PSBTN_*
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;  // there is none: null
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr UINT PSM_HWNDTOINDEX = WM_USER + 129;    // -1 for a window that is no made page
constexpr UINT PSM_INDEXTOHWND = WM_USER + 130;    // null for a page not made yet
constexpr UINT PSM_GETRESULT = WM_USER + 135;      // what PropertySheetW will answer so far

// PSM_PRESSBUTTON buttons.
constexpr WPARAM PSBTN_BACK = 0;
constexpr WPARAM PSBTN_NEXT = 1;
constexpr WPARAM PSBTN_FINISH = 2;
constexpr WPARAM PSBTN_OK = 3;
constexpr WPARAM PSBTN_APPLYNOW = 4;
constexpr WPARAM PSBTN_CANCEL = 5;
constexpr WPARAM PSBTN_HELP = 6;

// What PropertySheetW answers besides -1 (failure).
constexpr INT_PTR ID_PSRESTARTWINDOWS = 2;
constexpr INT_PTR ID_PSREBOOTSYSTEM = 3;

extern "C" {
// Runs a modal property sheet (see above) and answers 1 when changes were
// applied (OK or Apply with every page answering PSNRET_NOERROR) before it
// ended, ID_PSRESTARTWINDOWS or ID_PSREBOOTSYSTEM when a page asked for
// that with PSM_RESTARTWINDOWS or PSM_REBOOTSYSTEM, 0 when it ended without
// an apply. -1 with ERROR_INVALID_PARAMETER for a null header, a dwSize
// that is not sizeof(PROPSHEETHEADERW), more than MAXPROPPAGES pages, a
// page record whose dwSize is below sizeof(PROPSHEETPAGEW) or above 64
// KiB, a null page handle, PSH_WIZARD or PSH_MODELESS (not supported); -1
// when no page can be shown (a template that cannot be found or read, a
// page without a dialog procedure, PSP_DLGINDIRECT:
// LastDialogTemplateError() says why);
// and -1 at once, with a failure record, when the script has no step for
// the sheet or its actions run out before it ends. The handles of phpage
// are destroyed by the sheet, as DestroyPropertySheetPage does.
KP_API INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);

// A page for a sheet's phpage or the print system's common sheet: a copy
// of the record (dwSize bytes; null with ERROR_INVALID_PARAMETER for a null
// record or a dwSize below sizeof(PROPSHEETPAGEW) or above 64 KiB). With
// PSP_USECALLBACK its callback gets PSPCB_ADDREF.
KP_API HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
// Frees a page that no sheet took (PSPCB_RELEASE with PSP_USECALLBACK).
// FALSE for a null handle.
KP_API BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
}
