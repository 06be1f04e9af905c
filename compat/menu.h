// Menus without a screen: HMENU objects and their items, and pop-up menus
// that the scripted user answers.
//
// A menu is an ordered list of items. An item is a command (its id), a
// separator, or opens a sub-menu (another menu). A menu is the sub-menu of
// at most one item, and never of an item inside itself: the functions that
// attach one refuse both with ERROR_INVALID_PARAMETER. Menus belong to the
// System that was current when they were made (System::menus(),
// compat/testing/menu.h, which counts those alive); under another System a
// handle names nothing. All functions are thread-safe; no lock is held
// while a window procedure runs.
//
// Items are named by position (MF_BYPOSITION, or TRUE as `byPosition`:
// the index in the menu given, 0 first) or by command (MF_BYCOMMAND, the
// default: the first item whose id is the value, searched depth first: the
// items of the menu given in order, the items of each sub-menu right after
// the item that opens it). By command, an item is found inside sub-menus
// too, and the function acts on the menu that holds it.
//
// Nothing is drawn: bitmaps of items (MFT_BITMAP, MF_BITMAP) are refused
// with ERROR_NOT_SUPPORTED; check-mark and item bitmaps (MIIM_CHECKMARKS,
// MIIM_BITMAP) and owner-drawn items are kept but never drawn.
//
// TrackPopupMenu and TrackPopupMenuEx show nothing either: they record the
// menu tree (compat/testing/menu.h) and take a "menu" answer from the
// scripted user (compat/testing/ui_script.h): a command chosen by its id
// or by the texts on the way to it, or the menu dismissed.
#pragma once

#include "compat/win_types.h"

// MENUITEMINFOW's fMask: which members a call reads or writes.
constexpr UINT MIIM_STATE = 0x00000001;
constexpr UINT MIIM_ID = 0x00000002;
constexpr UINT MIIM_SUBMENU = 0x00000004;
constexpr UINT MIIM_CHECKMARKS = 0x00000008;
constexpr UINT MIIM_TYPE = 0x00000010;  // fType, and dwTypeData as the text of a string item
constexpr UINT MIIM_DATA = 0x00000020;
constexpr UINT MIIM_STRING = 0x00000040;
constexpr UINT MIIM_BITMAP = 0x00000080;
constexpr UINT MIIM_FTYPE = 0x00000100;

// Item types (fType).
constexpr UINT MFT_STRING = 0x00000000;
constexpr UINT MFT_BITMAP = 0x00000004;
constexpr UINT MFT_MENUBARBREAK = 0x00000020;
constexpr UINT MFT_MENUBREAK = 0x00000040;
constexpr UINT MFT_OWNERDRAW = 0x00000100;
constexpr UINT MFT_RADIOCHECK = 0x00000200;
constexpr UINT MFT_SEPARATOR = 0x00000800;
constexpr UINT MFT_RIGHTORDER = 0x00002000;
constexpr UINT MFT_RIGHTJUSTIFY = 0x00004000;

// Item states (fState). MFS_GRAYED and MFS_DISABLED are the same two bits
// (MF_GRAYED | MF_DISABLED): an item with either bit cannot be chosen.
constexpr UINT MFS_ENABLED = 0x00000000;
constexpr UINT MFS_UNCHECKED = 0x00000000;
constexpr UINT MFS_UNHILITE = 0x00000000;
constexpr UINT MFS_GRAYED = 0x00000003;
constexpr UINT MFS_DISABLED = 0x00000003;
constexpr UINT MFS_CHECKED = 0x00000008;
constexpr UINT MFS_HILITE = 0x00000080;
constexpr UINT MFS_DEFAULT = 0x00001000;

// Flags of AppendMenuW, CheckMenuItem, EnableMenuItem, DeleteMenu and
// RemoveMenu.
constexpr UINT MF_BYCOMMAND = 0x00000000;
constexpr UINT MF_BYPOSITION = 0x00000400;
constexpr UINT MF_ENABLED = 0x00000000;
constexpr UINT MF_GRAYED = 0x00000001;
constexpr UINT MF_DISABLED = 0x00000002;
constexpr UINT MF_UNCHECKED = 0x00000000;
constexpr UINT MF_CHECKED = 0x00000008;
constexpr UINT MF_STRING = 0x00000000;
constexpr UINT MF_BITMAP = 0x00000004;
constexpr UINT MF_POPUP = 0x00000010;
constexpr UINT MF_MENUBARBREAK = 0x00000020;
constexpr UINT MF_MENUBREAK = 0x00000040;
constexpr UINT MF_HILITE = 0x00000080;
constexpr UINT MF_OWNERDRAW = 0x00000100;
constexpr UINT MF_SEPARATOR = 0x00000800;
constexpr UINT MF_DEFAULT = 0x00001000;
constexpr UINT MF_RIGHTJUSTIFY = 0x00004000;

// TrackPopupMenu flags. The alignment, button and animation flags are
// recorded and change nothing else.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RECURSE = 0x0001;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_HORIZONTAL = 0x0000;
constexpr UINT TPM_VERTICAL = 0x0040;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr UINT TPM_HORPOSANIMATION = 0x0400;
constexpr UINT TPM_HORNEGANIMATION = 0x0800;
constexpr UINT TPM_VERPOSANIMATION = 0x1000;
constexpr UINT TPM_VERNEGANIMATION = 0x2000;
constexpr UINT TPM_NOANIMATION = 0x4000;
constexpr UINT TPM_LAYOUTRTL = 0x8000;
constexpr UINT TPM_WORKAREA = 0x10000;

constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND = 1456;

struct MENUITEMINFOW {
  UINT cbSize;  // sizeof(MENUITEMINFOW), or the older size without hbmpItem
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;  // the text of a string item
  UINT cch;           // GetMenuItemInfoW: the buffer's size in; the length out
  HBITMAP hbmpItem;
};
using LPMENUITEMINFOW = MENUITEMINFOW*;
using LPCMENUITEMINFOW = const MENUITEMINFOW*;

// TrackPopupMenuEx's rectangle that the menu should not cover (recorded).
struct TPMPARAMS {
  UINT cbSize;  // sizeof(TPMPARAMS)
  RECT rcExclude;
};
using LPTPMPARAMS = TPMPARAMS*;

extern "C" {
// A new empty menu: a pop-up menu (CreatePopupMenu) or a menu bar
// (CreateMenu). Both can be tracked and be sub-menus.
KP_API HMENU CreatePopupMenu();
KP_API HMENU CreateMenu();
// Destroys the menu and, depth first, every sub-menu below it. A menu that
// is the sub-menu of an item is taken off that item first (the item stays,
// opening nothing). FALSE with ERROR_INVALID_MENU_HANDLE for a handle that
// names no menu.
KP_API BOOL DestroyMenu(HMENU menu);
// TRUE for a handle of a menu that exists.
KP_API BOOL IsMenu(HMENU menu);

// Inserts a new item before the item `item` (by position: at that index,
// appended when the index is beyond the end; by command: before that
// command, in the menu that holds it). The new item has what `info`'s fMask
// names and zeros, MFT_STRING and an empty text otherwise:
//   MIIM_TYPE    fType; for a string item the text dwTypeData (null: "")
//   MIIM_FTYPE   fType, the text kept
//   MIIM_STRING  the text dwTypeData (null: "")
//   MIIM_STATE   fState
//   MIIM_ID      wID
//   MIIM_SUBMENU hSubMenu (null: none): a menu that is no item's sub-menu
//                and does not hold the menu it goes into
//   MIIM_CHECKMARKS, MIIM_DATA, MIIM_BITMAP  kept
// A separator (MFT_SEPARATOR) has no text. FALSE with
// ERROR_INVALID_PARAMETER for a null `info`, another cbSize or a sub-menu
// refused as above, ERROR_INVALID_MENU_HANDLE, ERROR_MENU_ITEM_NOT_FOUND
// (by command), ERROR_NOT_SUPPORTED for MFT_BITMAP.
KP_API BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
// Changes what `info`'s fMask names of an item, as InsertMenuItemW sets
// it. A replaced sub-menu is taken off the item, not destroyed. Same
// errors; nothing changes when one is found.
KP_API BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
// Reads what `info`'s fMask names of an item. MIIM_TYPE and MIIM_FTYPE
// give fType; MIIM_TYPE and MIIM_STRING give the text of a string item:
// with a null dwTypeData or a cch of 0 only its length into cch, otherwise
// at most cch - 1 units and a NUL into dwTypeData and the units copied
// into cch (0 for an item without text, dwTypeData untouched). Same errors
// as SetMenuItemInfoW.
KP_API BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info);
// Appends an item: MF_SEPARATOR a separator; MF_POPUP an item that opens
// the menu `idNewItem` (refused as MIIM_SUBMENU is; its id is that handle's
// low 32 bits); MF_OWNERDRAW an owner-drawn item whose data is `text`;
// otherwise a string item of `text` (null: "") with the id `idNewItem`.
// MF_GRAYED, MF_DISABLED, MF_CHECKED and MF_HILITE are its state,
// MF_MENUBREAK, MF_MENUBARBREAK and MF_RIGHTJUSTIFY part of its type. FALSE
// with ERROR_INVALID_MENU_HANDLE, ERROR_INVALID_PARAMETER (a refused
// sub-menu), ERROR_NOT_SUPPORTED (MF_BITMAP).
KP_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR text);

// The number of items of the menu; -1 with ERROR_INVALID_MENU_HANDLE.
KP_API int GetMenuItemCount(HMENU menu);
// The id of the item at `position`; (UINT)-1 when the item opens a
// sub-menu or there is none.
KP_API UINT GetMenuItemID(HMENU menu, int position);
// The sub-menu the item at `position` opens; null when none.
KP_API HMENU GetSubMenu(HMENU menu, int position);
// Sets (MF_CHECKED) or clears (MF_UNCHECKED) the check mark of the item
// and answers what it was (MF_CHECKED or MF_UNCHECKED); (DWORD)-1 when
// there is no such item.
KP_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Sets the item's MF_GRAYED and MF_DISABLED bits to those of `flags`
// (MF_ENABLED clears both) and answers what they were; -1 when there is no
// such item.
KP_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Takes the item away; DeleteMenu destroys the sub-menu it opens,
// RemoveMenu leaves that menu alive for the caller to use or destroy.
// FALSE with ERROR_INVALID_MENU_HANDLE or ERROR_MENU_ITEM_NOT_FOUND.
KP_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
KP_API BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);

// Shows `menu` at the screen point (x, y) for `owner` and answers the
// user's choice. Nothing is shown: without TPM_NONOTIFY the owner gets
// WM_ENTERMENULOOP (wParam TRUE) and WM_INITMENUPOPUP (wParam the menu,
// lParam 0), in which it may still change the menu; then the menu tree is
// recorded with the point, the flags and the owner (compat/testing/menu.h)
// and the scripted user's next "menu" answer is taken; without
// TPM_NONOTIFY the owner then gets WM_EXITMENULOOP (wParam TRUE). The
// answer chooses a command or dismisses the menu:
//   - a command: with TPM_RETURNCMD its id is the result; without,
//     WM_COMMAND (wParam the id, lParam 0) is posted to the owner, which
//     gets it from its queue after the call, and the result is TRUE;
//   - dismissed: 0 with TPM_RETURNCMD, TRUE without; nothing is posted.
// A choice the user could not make (an item that is greyed or disabled,
// inside a greyed or disabled sub-menu, a separator, an item that opens a
// sub-menu, or one the menu does not have) and a script without a "menu"
// answer leave a failure record in the scripted user and give 0 at once,
// nothing posted. 0 with ERROR_INVALID_MENU_HANDLE for a handle that names
// no menu (also one the owner destroyed while notified),
// ERROR_INVALID_WINDOW_HANDLE for an owner that is no window; `reserved`
// and `rect` are not used.
KP_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// As TrackPopupMenu; `params` (may be null) holds a rectangle that is
// recorded. 0 with ERROR_INVALID_PARAMETER when params->cbSize is not
// sizeof(TPMPARAMS).
KP_API BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
}
