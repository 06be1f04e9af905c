// The common controls library: its initialisation. The control classes
// themselves ("Button", "Edit", "SysTreeView32", ...) are registered from
// the start (compat/controls.h, compat/common_controls.h, which this header
// brings as the platform's does); InitCommonControlsEx only checks its
// record.
#pragma once

#include "compat/common_controls.h"
#include "compat/win_types.h"

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
using LPINITCOMMONCONTROLSEX = INITCOMMONCONTROLSEX*;

// dwICC bits.
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
constexpr DWORD ICC_TAB_CLASSES = 0x00000008;
constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010;
constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;
constexpr DWORD ICC_HOTKEY_CLASS = 0x00000040;
constexpr DWORD ICC_ANIMATE_CLASS = 0x00000080;
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
constexpr DWORD ICC_DATE_CLASSES = 0x00000100;
constexpr DWORD ICC_USEREX_CLASSES = 0x00000200;
constexpr DWORD ICC_COOL_CLASSES = 0x00000400;
constexpr DWORD ICC_INTERNET_CLASSES = 0x00000800;
constexpr DWORD ICC_PAGESCROLLER_CLASS = 0x00001000;
constexpr DWORD ICC_NATIVEFNTCTL_CLASS = 0x00002000;
constexpr DWORD ICC_STANDARD_CLASSES = 0x00004000;
constexpr DWORD ICC_LINK_CLASS = 0x00008000;

extern "C" {
// TRUE for a record whose dwSize is sizeof(INITCOMMONCONTROLSEX) (8) and
// whose dwICC names only the classes above; FALSE with
// ERROR_INVALID_PARAMETER otherwise.
KP_API BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
// Does nothing: the classes need no initialisation here.
KP_API void InitCommonControls();
}
