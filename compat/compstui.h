// The print system's common property-sheet UI: the records a printer
// driver's user-interface plug-in fills to add pages and tree items to the
// printing-preferences and printer-properties sheets, and the callback it
// calls with them (PFNCOMPROPSHEET). The stand-in's sheet that answers the
// callback is compat/testing/common_sheet.h; the values are the platform's.
// Every record's cbSize is sizeof(record).
#pragma once

#include "compat/dialog.h"
#include "compat/prsht.h"
#include "compat/win_types.h"

// The callback of the common sheet: (its handle, CPSFUNC_*, the function's
// two arguments) -> the function's answer.
using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;  // PROPSHEETUI_INFO_VERSION
  WORD Flags;
  WORD Reason;   // PROPSHEETUI_REASON_*
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;

constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;
constexpr WORD PSUIINFO_UNICODE = 0x0001;

// PROPSHEETUI_REASON_GET_INFO_HEADER's parameter: what the sheet shows as
// its caption and icon.
struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;  // PSUIHDRF_*
  LPCWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
};
using PPROPSHEETUI_INFO_HEADER = PROPSHEETUI_INFO_HEADER*;

// PROPSHEETUI_REASON_SET_RESULT's parameter: the result a page set
// (CPSFUNC_SET_RESULT) and the handle it set it for.
struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;  // CPSUI_OK, CPSUI_CANCEL, ...
};
using PSETRESULT_INFO = SETRESULT_INFO*;

constexpr WORD PROPSHEETUI_REASON_INIT = 0;
constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;
constexpr WORD PROPSHEETUI_REASON_GET_ICON = 4;

// Functions of the callback.
constexpr UINT CPSFUNC_ADD_HPROPSHEETPAGE = 0;
constexpr UINT CPSFUNC_ADD_PROPSHEETPAGEW = 1;
constexpr UINT CPSFUNC_ADD_PCOMPROPSHEETUIA = 2;
constexpr UINT CPSFUNC_ADD_PCOMPROPSHEETUIW = 3;
constexpr UINT CPSFUNC_ADD_PFNPROPSHEETUIA = 4;
constexpr UINT CPSFUNC_ADD_PFNPROPSHEETUIW = 5;
constexpr UINT CPSFUNC_DELETE_HCOMPROPSHEET = 6;
constexpr UINT CPSFUNC_SET_HSTARTPAGE = 7;
constexpr UINT CPSFUNC_GET_PAGECOUNT = 8;
constexpr UINT CPSFUNC_SET_RESULT = 9;

// Results of a sheet and of CPSFUNC_SET_RESULT.
constexpr LONG_PTR CPSUI_CANCEL = 0;
constexpr LONG_PTR CPSUI_OK = 1;
constexpr LONG_PTR CPSUI_RESTARTWINDOWS = 2;
constexpr LONG_PTR CPSUI_REBOOTSYSTEM = 3;

struct OPTPARAM {
  WORD cbSize;
  BYTE Flags;  // OPTPF_*
  BYTE Style;
  LPWSTR pData;
  ULONG_PTR IconID;
  LPARAM lParam;
  ULONG_PTR dwReserved[2];
};
using POPTPARAM = OPTPARAM*;

constexpr BYTE OPTPF_HIDE = 0x01;
constexpr BYTE OPTPF_DISABLED = 0x02;
constexpr BYTE OPTPF_ICONID_AS_HICON = 0x04;
constexpr BYTE OPTPF_OVERLAY_WARNING_ICON = 0x08;
constexpr BYTE OPTPF_OVERLAY_STOP_ICON = 0x10;
constexpr BYTE OPTPF_OVERLAY_NO_ICON = 0x20;
constexpr BYTE OPTPF_USE_HDLGTEMPLATE = 0x40;
constexpr BYTE OPTPF_MASK = 0x7F;

// OPTPARAM Style of a TVOT_PUSHBUTTON.
constexpr BYTE PUSHBUTTON_TYPE_DLGPROC = 0;
constexpr BYTE PUSHBUTTON_TYPE_CALLBACK = 1;
constexpr BYTE PUSHBUTTON_TYPE_HTCLRADJ = 2;
constexpr BYTE PUSHBUTTON_TYPE_HTSETUP = 3;

struct OPTTYPE {
  WORD cbSize;
  BYTE Type;  // TVOT_*
  BYTE Flags;
  WORD Count;  // of pOptParam
  WORD BegCtrlID;
  POPTPARAM pOptParam;
  WORD Style;
  WORD wReserved[3];
  ULONG_PTR dwReserved[3];
};
using POPTTYPE = OPTTYPE*;

constexpr BYTE TVOT_2STATES = 0;
constexpr BYTE TVOT_3STATES = 1;
constexpr BYTE TVOT_UDARROW = 2;  // pOptParam[1]: IconID the lowest value, lParam the highest
constexpr BYTE TVOT_TRACKBAR = 3;
constexpr BYTE TVOT_SCROLLBAR = 4;
constexpr BYTE TVOT_LISTBOX = 5;
constexpr BYTE TVOT_COMBOBOX = 6;
constexpr BYTE TVOT_EDITBOX = 7;
constexpr BYTE TVOT_PUSHBUTTON = 8;
constexpr BYTE TVOT_CHKBOX = 9;
constexpr BYTE TVOT_NSTATES_EX = 10;

struct EXTCHKBOX {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  LPWSTR pSeparator;
  LPWSTR pCheckedName;
  ULONG_PTR IconID;
  WORD wReserved[4];
  ULONG_PTR dwReserved[2];
};
using PEXTCHKBOX = EXTCHKBOX*;

struct EXTPUSH {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  union {
    DLGPROC DlgProc;
    FARPROC pfnCallBack;
  };
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
  ULONG_PTR dwReserved[3];
};
using PEXTPUSH = EXTPUSH*;

struct OPTITEM {
  WORD cbSize;
  BYTE Level;
  BYTE DlgPageIdx;
  DWORD Flags;  // OPTIF_*
  ULONG_PTR UserData;
  LPWSTR pName;
  union {
    LONG Sel;
    LPWSTR pSel;
  };
  union {
    PEXTCHKBOX pExtChkBox;
    PEXTPUSH pExtPush;
  };
  POPTTYPE pOptType;
  DWORD HelpIndex;
  BYTE DMPubID;
  BYTE UserItemID;
  WORD wReserved;
  void* pOIExt;
  ULONG_PTR dwReserved[3];
};
using POPTITEM = OPTITEM*;

constexpr DWORD OPTIF_COLLAPSE = 0x00000001;
constexpr DWORD OPTIF_HIDE = 0x00000002;
constexpr DWORD OPTIF_CALLBACK = 0x00000004;
constexpr DWORD OPTIF_CHANGED = 0x00000008;
constexpr DWORD OPTIF_CHANGEONCE = 0x00000010;
constexpr DWORD OPTIF_DISABLED = 0x00000020;
constexpr DWORD OPTIF_ECB_CHECKED = 0x00000040;
constexpr DWORD OPTIF_EXT_HIDE = 0x00000080;
constexpr DWORD OPTIF_EXT_DISABLED = 0x00000100;
constexpr DWORD OPTIF_SEL_AS_HICON = 0x00000200;
constexpr DWORD OPTIF_EXT_IS_EXTPUSH = 0x00000400;
constexpr DWORD OPTIF_NO_GROUPBOX_NAME = 0x00000800;
constexpr DWORD OPTIF_OVERLAY_WARNING_ICON = 0x00001000;
constexpr DWORD OPTIF_OVERLAY_STOP_ICON = 0x00002000;
constexpr DWORD OPTIF_OVERLAY_NO_ICON = 0x00004000;
constexpr DWORD OPTIF_INITIAL_TVITEM = 0x00008000;
constexpr DWORD OPTIF_HAS_POIEXT = 0x00010000;

struct DLGPAGE {
  WORD cbSize;
  WORD Flags;
  DLGPROC DlgProc;
  LPWSTR pTabName;
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;  // DP_STD_* or a template of the caller
    HANDLE hDlgTemplate;
  };
};
using PDLGPAGE = DLGPAGE*;

constexpr WORD DP_STD_TREEVIEWPAGE = 0xFFFF;
constexpr WORD DP_STD_DOCPROPPAGE2 = 0xFFFE;
constexpr WORD DP_STD_DOCPROPPAGE1 = 0xFFFD;
constexpr WORD DP_STD_RESERVED_START = 0xFFF0;

struct CPSUICBPARAM;
using PCPSUICBPARAM = CPSUICBPARAM*;
// The tree page's callback: (the parameter) -> CPSUICB_ACTION_*.
using CPSUICALLBACK = LONG (*)(PCPSUICBPARAM param);

struct CPSUICBPARAM {
  WORD cbSize;
  WORD Reason;  // CPSUICB_REASON_*
  HWND hDlg;    // the page's dialog
  POPTITEM pOptItem;
  WORD cOptItem;
  WORD Flags;
  POPTITEM pCurItem;
  union {
    LONG OldSel;
    LPWSTR pOldSel;
  };
  ULONG_PTR UserData;  // COMPROPSHEETUI's
  ULONG_PTR Result;
};

constexpr WORD CPSUICB_REASON_SEL_CHANGED = 0;
constexpr WORD CPSUICB_REASON_PUSHBUTTON = 1;
constexpr WORD CPSUICB_REASON_ECB_CHANGED = 2;
constexpr WORD CPSUICB_REASON_DLGPROC = 3;
constexpr WORD CPSUICB_REASON_UNDO_CHANGES = 4;
constexpr WORD CPSUICB_REASON_EXTPUSH = 5;
constexpr WORD CPSUICB_REASON_APPLYNOW = 6;
constexpr WORD CPSUICB_REASON_OPTITEM_SETFOCUS = 7;
constexpr WORD CPSUICB_REASON_ITEMS_REVERTED = 8;
constexpr WORD CPSUICB_REASON_ABOUT = 9;
constexpr WORD CPSUICB_REASON_SETACTIVE = 10;
constexpr WORD CPSUICB_REASON_KILLACTIVE = 11;

constexpr LONG CPSUICB_ACTION_NONE = 0;
constexpr LONG CPSUICB_ACTION_OPTIF_CHANGED = 1;
constexpr LONG CPSUICB_ACTION_REINIT_ITEMS = 2;
constexpr LONG CPSUICB_ACTION_NO_APPLY_EXIT = 3;
constexpr LONG CPSUICB_ACTION_ITEMS_APPLIED = 4;

struct COMPROPSHEETUI {
  WORD cbSize;
  WORD Flags;  // CPSUIF_*
  HINSTANCE hInstCaller;
  LPWSTR pCallerName;
  ULONG_PTR UserData;
  LPWSTR pHelpFile;
  CPSUICALLBACK pfnCallBack;
  POPTITEM pOptItem;
  PDLGPAGE pDlgPage;
  WORD cOptItem;
  WORD cDlgPage;
  ULONG_PTR IconID;
  LPWSTR pOptItemName;
  WORD CallerVersion;
  WORD OptItemVersion;
  ULONG_PTR dwReserved[4];
};
using PCOMPROPSHEETUI = COMPROPSHEETUI*;

constexpr WORD CPSUIF_UPDATE_PERMISSION = 0x0001;
constexpr WORD CPSUIF_ICONID_AS_HICON = 0x0002;
constexpr WORD CPSUIF_ABOUT_CALLBACK = 0x0004;
