// The common controls of the headless window manager: up-down
// ("msctls_updown32"), trackbar ("msctls_trackbar32"), date-time picker
// ("SysDateTimePick32"), tree view ("SysTreeView32"), list view
// ("SysListView32") and tooltip ("tooltips_class32"). Like the standard
// controls (compat/controls.h, whose rules hold here too) they are
// registered from the start: InitCommonControlsEx (compat/commctrl.h) is
// not needed to make them, though callers call it as on the platform.
// They tell their parent what the user did with WM_NOTIFY, whose lParam
// points to a record that begins with an NMHDR {the control, its id, the
// code}, valid during the message only; the answer to WM_NOTIFY is the
// parent's (a dialog's DWLP_MSGRESULT).
#pragma once

#include <cstddef>

#include "compat/controls.h"
#include "compat/win_types.h"
#include "compat/window.h"

inline constexpr WCHAR UPDOWN_CLASSW[] = u"msctls_updown32";
inline constexpr WCHAR TRACKBAR_CLASSW[] = u"msctls_trackbar32";
inline constexpr WCHAR DATETIMEPICK_CLASSW[] = u"SysDateTimePick32";
inline constexpr WCHAR WC_TREEVIEWW[] = u"SysTreeView32";
inline constexpr WCHAR WC_LISTVIEWW[] = u"SysListView32";
inline constexpr WCHAR TOOLTIPS_CLASSW[] = u"tooltips_class32";

// Notifications every common control may send.
constexpr UINT NM_FIRST = 0U;
constexpr UINT NM_OUTOFMEMORY = NM_FIRST - 1;
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_RDBLCLK = NM_FIRST - 6;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;

// ---------------------------------------------------------------------------
// Up-down: a position in a range, stepped by the user's arrow presses. The
// upper half of the control (the right half with UDS_HORZ) is the up
// arrow, which moves the position towards the range's maximum (the maximum
// may be below the minimum); the lower half moves it towards the minimum.
// A press sends UDN_DELTAPOS with NMUPDOWN {iPos the position, iDelta +1
// or -1 in that direction}: a non-zero answer vetoes the step. Otherwise
// the position becomes iPos + iDelta (the parent may change iDelta), kept
// in the range (wrapped round with UDS_WRAP), and WM_VSCROLL (WM_HSCROLL
// with UDS_HORZ) MAKEWPARAM(SB_THUMBPOSITION, position) goes to the parent
// with the control in lParam; releasing the mouse sends SB_ENDSCROLL.
// The buddy: with UDS_AUTOBUDDY the sibling made just before it, or the
// window of UDM_SETBUDDY. With UDS_ALIGNRIGHT (UDS_ALIGNLEFT) the control
// moves onto the buddy's right (left) edge, as high as the buddy, and the
// buddy gets narrower by the control's width (SM_CXVSCROLL when it was made
// 0 wide). With UDS_SETBUDDYINT every change of the position writes it as
// the buddy's text (decimal, with "," between groups of three digits
// unless UDS_NOTHOUSANDS), and a step or UDM_GETPOS32 first reads the
// position back from the buddy's text (separators skipped). A new control
// has the range 100 (minimum) to 0 (maximum) and the position 0.

// Styles.
constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
constexpr DWORD UDS_HOTTRACK = 0x0100;

// Messages.
constexpr UINT UDM_SETRANGE = WM_USER + 101;  // lParam MAKELPARAM(maximum, minimum), signed 16-bit
constexpr UINT UDM_GETRANGE = WM_USER + 102;  // MAKELRESULT(maximum, minimum)
constexpr UINT UDM_SETPOS = WM_USER + 103;    // LOWORD(lParam) signed: the old position
constexpr UINT UDM_GETPOS = WM_USER + 104;    // MAKELRESULT(position, error)
constexpr UINT UDM_SETBUDDY = WM_USER + 105;  // wParam the buddy (may be null): the old buddy
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETBASE = WM_USER + 109;  // wParam 10 or 16: the old base; 0 for another
constexpr UINT UDM_GETBASE = WM_USER + 110;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;  // wParam the minimum, lParam the maximum
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;  // wParam int* minimum, lParam int* maximum (may be null)
// lParam the position, put into the range: the old position.
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
// The position; lParam BOOL* (may be null) gets TRUE when the buddy's text
// (UDS_SETBUDDYINT) is no number, FALSE otherwise.
constexpr UINT UDM_GETPOS32 = WM_USER + 114;

constexpr int UD_MAXVAL = 0x7FFF;
constexpr int UD_MINVAL = -UD_MAXVAL;

// Notifications.
constexpr UINT UDN_FIRST = 0U - 721;
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;  // -722

struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

// ---------------------------------------------------------------------------
// Trackbar: a position in a range (0 to 100 when made; page size 20, line
// size 1, tick frequency 1). TBM_SETPOS and the range messages keep the
// position in the range. The user's moves change the position first and
// then send WM_HSCROLL (WM_VSCROLL with TBS_VERT) with the scroll code in
// the low word of wParam, the position in the high word for TB_THUMBTRACK
// and TB_THUMBPOSITION, and the trackbar in lParam: dragging the thumb
// sends TB_THUMBTRACK for every position it passes and, when released,
// TB_THUMBPOSITION and TB_ENDTRACK; a press on the channel before (after)
// the thumb, or Page Up (Page Down), moves one page with TB_PAGEUP
// (TB_PAGEDOWN), the arrow keys one line with TB_LINEUP (TB_LINEDOWN), Home
// and End to the ends with TB_TOP and TB_BOTTOM, each followed by
// TB_ENDTRACK when the mouse or key is released. The thumb sits at
// x = 8 + (position - minimum) * (width - 16) / (maximum - minimum) from
// the left (from the top, with the height, for TBS_VERT).

// Styles.
constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_TOP = 0x0004;
constexpr DWORD TBS_BOTTOM = 0x0000;
constexpr DWORD TBS_LEFT = 0x0004;
constexpr DWORD TBS_RIGHT = 0x0000;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;
constexpr DWORD TBS_ENABLESELRANGE = 0x0020;
constexpr DWORD TBS_FIXEDLENGTH = 0x0040;
constexpr DWORD TBS_NOTHUMB = 0x0080;
constexpr DWORD TBS_TOOLTIPS = 0x0100;
constexpr DWORD TBS_REVERSED = 0x0200;
constexpr DWORD TBS_DOWNISLEFT = 0x0400;

// Messages. wParam of the setters is "redraw" unless said otherwise.
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;       // lParam the position
constexpr UINT TBM_SETRANGE = WM_USER + 6;     // lParam MAKELPARAM(minimum, maximum)
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;  // lParam the minimum
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;  // lParam the maximum
constexpr UINT TBM_GETNUMTICS = WM_USER + 16;  // the ticks shown, the two ends included
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;  // wParam the frequency (TBS_AUTOTICKS draws them)
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;  // lParam the size: the old one
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;  // lParam the size: the old one
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;

// Scroll codes.
constexpr WORD TB_LINEUP = 0;
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_PAGEUP = 2;
constexpr WORD TB_PAGEDOWN = 3;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_TOP = 6;
constexpr WORD TB_BOTTOM = 7;
constexpr WORD TB_ENDTRACK = 8;

// ---------------------------------------------------------------------------
// Date-time picker: a SYSTEMTIME shown by a format (DTM_SETFORMATW; when
// none is set, "h:mm:ss tt" with DTS_TIMEFORMAT, "M/d/yyyy" otherwise),
// which is also its window text. A new picker holds the local time
// (GetLocalTime). The format's fields: d, dd (day), ddd, dddd (English day
// name), M, MM (month), MMM, MMMM (English month name), y, yy, yyyy, h, hh
// (12-hour), H, HH (24-hour), m, mm, s, ss, t, tt (A/P, AM/PM); text in
// single quotes ('' is one quote) and any other character are shown as
// they are. With DTS_UPDOWN it has one child, an up-down control that
// steps the current field. The user changes the current field (the first
// field at first; the left and right keys move among the fields) by the
// up-down, the up and down keys, or typing digits (a field takes as many
// as it shows, at most 2, 4 for the year; a digit that cannot begin a
// valid value starts the field anew; a field that is full passes to the
// next), 'a' or 'p' in an AM/PM field. Each change sends DTN_DATETIMECHANGE
// with NMDATETIMECHANGE {GDT_VALID, the new time}; steps wrap within a
// field (23 + 1 hours is 0), and a day beyond the month's end becomes its
// last day. DTM_SETSYSTEMTIME notifies nothing.

// Styles.
constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_SHOWNONE = 0x0002;
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_SHORTDATECENTURYFORMAT = 0x000C;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;
constexpr DWORD DTS_APPCANPARSE = 0x0010;
constexpr DWORD DTS_RIGHTALIGN = 0x0020;

// GDT_ values.
constexpr LRESULT GDT_ERROR = -1;
constexpr DWORD GDT_VALID = 0;
constexpr DWORD GDT_NONE = 1;

// Messages.
constexpr UINT DTM_FIRST = 0x1000;
// lParam SYSTEMTIME*: GDT_VALID and the time, GDT_NONE for a DTS_SHOWNONE
// picker without a time, GDT_ERROR for a null pointer.
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
// wParam GDT_VALID with lParam SYSTEMTIME* (a valid date from 1601 to
// 30827; the day of the week is not read), or GDT_NONE (DTS_SHOWNONE
// only): TRUE, or FALSE with nothing changed.
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
constexpr UINT DTM_SETFORMATW = DTM_FIRST + 50;  // lParam the format; null: the default one

// Notifications.
constexpr UINT DTN_FIRST = 0U - 740;
constexpr UINT DTN_FIRST2 = 0U - 753;
constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST2 - 6;  // -759

struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;
  SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;

// ---------------------------------------------------------------------------
// Tree view: items with a text, a parameter and a state, in a tree below
// the invisible root. Handles are never reused: a deleted item's handle
// names nothing, and messages answer FALSE or null for it. Rows are the
// items that can be seen (those whose parents are all expanded), one row
// height (a line of the font plus 2) each from the top; no scrolling. The
// selection (TVGN_CARET) changes with TVM_SELECTITEM or the user's press on
// an item's row: TVN_SELCHANGINGW (a non-zero answer keeps the old one) and
// TVN_SELCHANGEDW with NMTREEVIEWW {action TVC_UNKNOWN for code,
// TVC_BYMOUSE or TVC_BYKEYBOARD, itemOld and itemNew with handle, state
// and parameter}. A press then sends NM_CLICK (NM_RCLICK for the right
// button, NM_DBLCLK for a double click). TVM_EXPAND sends
// TVN_ITEMEXPANDINGW (non-zero answer: no change) and TVN_ITEMEXPANDEDW
// when the item has children. TVM_DELETEITEM sends TVN_DELETEITEMW for
// every item it deletes, children first; the selection, when deleted,
// becomes none without notification.

struct HTREEITEM__ {
  int unused;
};
using HTREEITEM = HTREEITEM__*;

#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFD)))

// Styles.
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_TRACKSELECT = 0x0200;
constexpr DWORD TVS_SINGLEEXPAND = 0x0400;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;

// TVITEMW mask.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
constexpr UINT TVIF_INTEGRAL = 0x0080;

// Item states.
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT TVIS_USERMASK = 0xF000;

// pszText of TVM_INSERTITEMW and TVM_SETITEMW: the text is asked for (not
// kept; shown as "").
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<intptr_t>(-1)))

struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;  // TVM_GETITEMW: the buffer's size in units
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
using LPTVITEMW = TVITEMW*;

struct TVITEMEXW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
  int iIntegral;
  UINT uStateEx;
  HWND hwnd;
  int iExpandedImage;
  int iReserved;
};

struct TVINSERTSTRUCTW {
  HTREEITEM hParent;       // TVI_ROOT or null: a top item
  HTREEITEM hInsertAfter;  // TVI_FIRST, TVI_LAST, TVI_SORT or a child of hParent
  union {
    TVITEMEXW itemex;
    TVITEMW item;
  };
};
using LPTVINSERTSTRUCTW = TVINSERTSTRUCTW*;

// TVM_GETNEXTITEM relations.
constexpr UINT TVGN_ROOT = 0x0000;  // the first top item
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;  // null for a top item
constexpr UINT TVGN_CHILD = 0x0004;   // the first child; of the root for a null item
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;  // the selection
constexpr UINT TVGN_LASTVISIBLE = 0x000A;

// TVM_EXPAND actions.
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;

// TVM_HITTEST flags.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;

struct TVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};
using LPTVHITTESTINFO = TVHITTESTINFO*;

// Messages.
constexpr UINT TV_FIRST = 0x1100;
// lParam TVINSERTSTRUCTW*: the new item's handle; null for a parent or
// insert-after item that names none.
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;  // lParam the item; TVI_ROOT (or null) deletes all
constexpr UINT TVM_EXPAND = TV_FIRST + 2;      // wParam TVE_*, lParam the item
// lParam RECT* whose first bytes hold the item: its row (wParam FALSE) or
// its text (TRUE) in client coordinates; FALSE for an item that is not
// shown.
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;  // wParam TVGN_*, lParam the item
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;   // wParam TVGN_CARET, lParam the item (null: none)
constexpr UINT TVM_HITTEST = TV_FIRST + 17;      // lParam TVHITTESTINFO*: the item
// lParam TVITEMW* with hItem: the fields of the mask (TVIF_TEXT copies at
// most cchTextMax - 1 units and a NUL); FALSE for an unknown item.
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;  // the fields of the mask (state: those of stateMask)
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;  // wParam the item, lParam the mask
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;

// Notifications.
constexpr UINT TVN_FIRST = 0U - 400;
constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
constexpr UINT TVN_GETDISPINFOW = TVN_FIRST - 52;
constexpr UINT TVN_ITEMEXPANDINGW = TVN_FIRST - 54;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
constexpr UINT TVN_DELETEITEMW = TVN_FIRST - 58;
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;

// NMTREEVIEWW action.
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
using LPNMTVKEYDOWN = NMTVKEYDOWN*;

struct NMTREEVIEWW {
  NMHDR hdr;
  UINT action;  // TVC_*; TVE_* of TVN_ITEMEXPANDINGW and TVN_ITEMEXPANDEDW
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};
using LPNMTREEVIEWW = NMTREEVIEWW*;

// ---------------------------------------------------------------------------
// List view: rows (items) with a text per column (subitem 0 is the item's
// own text), a parameter and a state (selected, focused). The rows lie one
// row height (a line of the font plus 2) each below the header (in report
// view without LVS_NOCOLUMNHEADER, a line plus 8 high; no header window is
// made, LVM_GETHEADER answers null); every view lays them out so; no
// scrolling. State changes, by LVM_SETITEMSTATE or by the user, send
// LVN_ITEMCHANGING (a non-zero answer keeps the old state) and
// LVN_ITEMCHANGED with NMLISTVIEW {iItem, uNewState, uOldState, uChanged
// LVIF_STATE, lParam} for each row that changes. A press on a row focuses
// the list view and makes the row the only selected one (LVS_SINGLESEL or
// not) and the focused one; releasing sends NM_CLICK with NMITEMACTIVATE
// {iItem, the point} (NM_RCLICK for the right button, NM_DBLCLK for a
// double click); a press below the rows selects nothing and sends iItem
// -1. WM_KEYDOWN sends LVN_KEYDOWN with NMLVKEYDOWN {the key}; then the up
// and down keys move the focus and selection.

// Styles.
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_SORTASCENDING = 0x0010;
constexpr DWORD LVS_SORTDESCENDING = 0x0020;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
constexpr DWORD LVS_NOLABELWRAP = 0x0080;
constexpr DWORD LVS_AUTOARRANGE = 0x0100;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_OWNERDATA = 0x1000;
constexpr DWORD LVS_NOSCROLL = 0x2000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

// Extended styles (LVM_SETEXTENDEDLISTVIEWSTYLE: wParam the mask, 0 for
// every bit; lParam the bits): kept and answered, not drawn.
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

// LVM_SETCOLUMNWIDTH widths: as wide as the widest text of the column
// (AUTOSIZE), or of the column and its title (AUTOSIZE_USEHEADER).
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

// LVITEMW mask.
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;

// Item states.
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_CUT = 0x0004;
constexpr UINT LVIS_DROPHILITED = 0x0008;
constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;

struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  UINT* puColumns;
  int* piColFmt;
  int iGroup;
};
using LPLVITEMW = LVITEMW*;

// LVCOLUMNW mask and formats.
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;

struct LVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
  int cxMin;
  int cxDefault;
  int cxIdeal;
};
using LPLVCOLUMNW = LVCOLUMNW*;

// LVM_GETNEXTITEM flags (several: a row with every state asked for).
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVNI_CUT = 0x0004;
constexpr UINT LVNI_DROPHILITED = 0x0008;

// LVM_HITTEST.
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
constexpr UINT LVHT_ABOVE = 0x0008;
constexpr UINT LVHT_BELOW = 0x0010;

struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
  int iGroup;
};
using LPLVHITTESTINFO = LVHITTESTINFO*;

// LVM_GETITEMRECT codes (the left field of the RECT).
constexpr LONG LVIR_BOUNDS = 0;
constexpr LONG LVIR_ICON = 1;
constexpr LONG LVIR_LABEL = 2;
constexpr LONG LVIR_SELECTBOUNDS = 3;

// Messages.
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;      // wParam the row
// LVN_DELETEALLITEMS, then (unless it answers non-zero) LVN_DELETEITEM for
// each row; so does destroying the list view. LVM_DELETEITEM sends
// LVN_DELETEITEM, LVM_INSERTITEMW LVN_INSERTITEM.
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
// wParam the row after which to search (-1: from the first), lParam the
// LVNI_ states the row must have: the row, -1 when none.
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;  // wParam the row, lParam RECT*: its row
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;      // lParam LVHITTESTINFO*: the row, -1 for none
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
// wParam the row (-1: every row), lParam LVITEMW* {state, stateMask}.
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;  // wParam the row, lParam the mask
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
// lParam LVITEMW* {mask, iItem, iSubItem, ...}: TVM_GETITEMW's rules.
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
// lParam LVITEMW* {iItem (put into 0 .. count), subitem 0, text,
// parameter, state}: the row it got, -1 on failure.
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
// wParam the column's place, lParam LVCOLUMNW*: the place it got, -1 on
// failure.
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
// wParam the row, lParam LVITEMW* {iSubItem, pszText, cchTextMax}: the
// length copied.
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;  // wParam the row, lParam LVITEMW* {iSubItem, pszText}

// Notifications.
constexpr UINT LVN_FIRST = 0U - 100;
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;  // -101
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;  // -155

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
using LPNMLVKEYDOWN = NMLVKEYDOWN*;

// ---------------------------------------------------------------------------
// Tooltip: a pop-up window (made with an owner, it is destroyed with the
// owner's top-level window) that keeps a list of tools, each a window
// (TTF_IDISHWND: uId is the tool's window) or a rectangle of the window
// `hwnd` (uId an id of the caller's), with a text. Texts are copied; a
// text LPSTR_TEXTCALLBACKW is asked for when the tip shows; with hinst a
// text that is MAKEINTRESOURCE is that string resource of hinst. Nothing
// subclasses the tools' windows (TTF_SUBCLASS is kept, not acted on): the
// scripted user's hover (compat/testing/ui_actions.h) shows the tip of the
// tool under the mouse. Showing a callback tool sends TTN_GETDISPINFOW to
// the tool's hwnd with NMTTDISPINFOW {hdr.hwndFrom the tooltip, hdr.idFrom
// uId (the tool's window for TTF_IDISHWND), lpszText pointing to szText,
// which is empty, uFlags and lParam of the tool}: the answerer writes
// szText (80 units, read no further) or points lpszText to a text of its
// own, or to a string resource id with hinst; with TTF_DI_SETITEM in
// uFlags the answer becomes the tool's text. An empty text shows no tip. The tip's text is what
// TTM_GETTEXTW answers afterwards for a callback tool (empty before it
// was shown). An inactive tooltip (TTM_ACTIVATE FALSE) shows nothing.
//
// TOOLINFOW's cbSize may be the size of its first version (up to
// lpszText), of the second (with lParam) or sizeof(TOOLINFOW); a record
// with another size is refused and the fields beyond its size are neither
// read nor written.

// Styles.
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
constexpr DWORD TTS_NOANIMATE = 0x10;
constexpr DWORD TTS_NOFADE = 0x20;
constexpr DWORD TTS_BALLOON = 0x40;
constexpr DWORD TTS_CLOSE = 0x80;

// TOOLINFOW flags.
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_RTLREADING = 0x0004;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTF_TRACK = 0x0020;
constexpr UINT TTF_ABSOLUTE = 0x0080;
constexpr UINT TTF_TRANSPARENT = 0x0100;
constexpr UINT TTF_PARSELINKS = 0x1000;
constexpr UINT TTF_DI_SETITEM = 0x8000;

struct TOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;  // a rectangle tool's area in hwnd's client coordinates
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
};
using LPTOOLINFOW = TOOLINFOW*;
// The sizes of the record's first versions.
constexpr UINT TTTOOLINFOW_V1_SIZE = static_cast<UINT>(offsetof(TOOLINFOW, lParam));
constexpr UINT TTTOOLINFOW_V2_SIZE = static_cast<UINT>(offsetof(TOOLINFOW, lpReserved));
constexpr UINT TTTOOLINFOW_V3_SIZE = static_cast<UINT>(sizeof(TOOLINFOW));

// Messages. A tool is named by TOOLINFOW {cbSize, hwnd, uId}.
constexpr UINT TTM_ACTIVATE = WM_USER + 1;  // wParam TRUE: tips show
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_POP = WM_USER + 28;     // hides the tip
constexpr UINT TTM_UPDATE = WM_USER + 29;  // asks the shown tip's text again
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;  // lParam the width (-1: none): the old one
constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_ADDTOOLW = WM_USER + 50;  // lParam TOOLINFOW*: TRUE when added
constexpr UINT TTM_DELTOOLW = WM_USER + 51;
constexpr UINT TTM_NEWTOOLRECTW = WM_USER + 52;  // the tool's rect from the record
constexpr UINT TTM_GETTOOLINFOW = WM_USER + 53;  // the record of the tool (lpszText: see TTM_GETTEXTW)
constexpr UINT TTM_SETTOOLINFOW = WM_USER + 54;
// wParam the size in units of the buffer at lpszText (0: 80 units, as the
// record's first version assumed): the tool's text, cut to the buffer.
constexpr UINT TTM_GETTEXTW = WM_USER + 56;
constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;  // the record's hinst and lpszText become the tool's text
constexpr UINT TTM_ENUMTOOLSW = WM_USER + 58;       // wParam the index: TRUE and the record filled, FALSE past the end
// lParam TOOLINFOW* (may be null): TRUE and the shown tool's record while a
// tip is shown, FALSE otherwise.
constexpr UINT TTM_GETCURRENTTOOLW = WM_USER + 59;

// Notifications.
constexpr UINT TTN_FIRST = 0U - 520;
constexpr UINT TTN_GETDISPINFOW = TTN_FIRST - 10;  // -530
constexpr UINT TTN_NEEDTEXTW = TTN_GETDISPINFOW;
constexpr UINT TTN_SHOW = TTN_FIRST - 1;
constexpr UINT TTN_POP = TTN_FIRST - 2;

struct NMTTDISPINFOW {
  NMHDR hdr;
  LPWSTR lpszText;
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
using LPNMTTDISPINFOW = NMTTDISPINFOW*;
