// The standard controls of the headless window manager: the classes
// "Button", "Edit", "ComboBox", "ListBox" and "Static" (and "ComboLBox", the
// drop-down list of a combo box), registered from the start as the
// platform's own classes are, so that CreateWindowExW and dialog templates
// find them without a RegisterClassW.
//
// Each control keeps the state its messages read and change, and tells its
// parent (GetParent at that moment) what the user did as the platform does:
// WM_COMMAND with MAKEWPARAM(id, code) and the control's window in lParam,
// or WM_NOTIFY for the common controls (compat/common_controls.h). Messages
// the controls do not handle go to DefWindowProcW, so subclassing
// (GWLP_WNDPROC, CallWindowProcW) works as on the platform; a control never
// uses GWLP_USERDATA, which is its owner's. Nothing is drawn: painting
// (WM_PAINT through the queue or UpdateWindow) asks the parent what it asks
// on the platform (WM_CTLCOLOR*, WM_DRAWITEM of owner-drawn controls) and
// records texts and icons with DrawTextW and DrawIconEx (compat/gdi.h,
// compat/icon.h). The scripted user drives the controls with mouse and key
// messages (compat/testing/ui_actions.h).
//
// Sizes come from the fixed font metrics of compat/gdi.h: a line of the
// control's font (WM_SETFONT; the default font when none was set or the
// handle names no font any more) is tmHeight high and every character
// tmAveCharWidth wide; at 96 dpi 16 and 7 pixels.
//
// A control lives on the thread that made it; its procedure holds no lock
// while it notifies its parent, so the parent may send the control messages
// or destroy it from inside a notification.
#pragma once

#include "compat/win_types.h"
#include "compat/window.h"

// The class names.
inline constexpr WCHAR WC_BUTTONW[] = u"Button";
inline constexpr WCHAR WC_EDITW[] = u"Edit";
inline constexpr WCHAR WC_COMBOBOXW[] = u"ComboBox";
inline constexpr WCHAR WC_LISTBOXW[] = u"ListBox";
inline constexpr WCHAR WC_STATICW[] = u"Static";
// The drop-down list of a CBS_DROPDOWN or CBS_DROPDOWNLIST combo box.
inline constexpr WCHAR WC_COMBOLBOXW[] = u"ComboLBox";

// ---------------------------------------------------------------------------
// What controls answer to WM_GETDLGCODE, for the dialog manager.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// ---------------------------------------------------------------------------
// Owner drawing: what WM_MEASUREITEM, WM_DRAWITEM and WM_DELETEITEM carry
// in lParam (wParam is the control's id).

// CtlType.
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;
// itemAction.
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
// itemState.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_DEFAULT = 0x0020;
constexpr UINT ODS_HOTLIGHT = 0x0040;
constexpr UINT ODS_INACTIVE = 0x0080;
constexpr UINT ODS_NOACCEL = 0x0100;
constexpr UINT ODS_NOFOCUSRECT = 0x0200;
constexpr UINT ODS_COMBOBOXEDIT = 0x1000;  // the selection field of a combo box

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// hDC is a device context of the control's window (or of the drop-down
// list, for its items), valid during the message only; itemID is -1 (as
// UINT) for the selection field of a combo box without a selection.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct DELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  ULONG_PTR itemData;
};
using LPDELETEITEMSTRUCT = DELETEITEMSTRUCT*;

// ---------------------------------------------------------------------------
// Button: push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons.
//
// A click (left button pressed and released inside the button, BM_CLICK,
// or the space key pressed and released while it has the focus) first
// changes the check of an automatic button: BS_AUTOCHECKBOX toggles,
// BS_AUTO3STATE goes unchecked -> checked -> indeterminate -> unchecked,
// BS_AUTORADIOBUTTON checks itself and sends BM_SETCHECK BST_UNCHECKED to
// every other radio button of its group (the siblings from the nearest one
// at or before it with WS_GROUP up to the next with WS_GROUP). Then
// WM_COMMAND BN_CLICKED goes to the parent. Pressing the mouse on a button
// gives it the focus. A disabled button gets no mouse input (the parent
// does) and ignores BM_CLICK. Group boxes take no clicks: they answer
// WM_NCHITTEST with HTTRANSPARENT, so the mouse reaches their parent.
// BM_SETCHECK BST_CHECKED on a radio button sets its WS_TABSTOP and
// BST_UNCHECKED clears it, so the tab key reaches the checked one.
// With BS_NOTIFY the button also tells BN_SETFOCUS, BN_KILLFOCUS and
// BN_DOUBLECLICKED (radio and owner-drawn buttons tell BN_DOUBLECLICKED
// always).
// Painting: an owner-drawn button sends WM_DRAWITEM (ODT_BUTTON,
// ODA_DRAWENTIRE; ODS_SELECTED while pushed, ODS_FOCUS, ODS_DISABLED); a
// push button sends WM_CTLCOLORBTN and the others WM_CTLCOLORSTATIC, then
// its image (DrawIconEx) or caption (DrawTextW) is recorded.

// Styles (the low four bits are the kind).
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_RADIOBUTTON = 0x0004;
constexpr DWORD BS_3STATE = 0x0005;
constexpr DWORD BS_AUTO3STATE = 0x0006;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_USERBUTTON = 0x0008;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_PUSHBOX = 0x000A;
constexpr DWORD BS_OWNERDRAW = 0x000B;
constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr DWORD BS_LEFTTEXT = 0x0020;
constexpr DWORD BS_TEXT = 0x0000;
constexpr DWORD BS_ICON = 0x0040;
constexpr DWORD BS_BITMAP = 0x0080;
constexpr DWORD BS_LEFT = 0x0100;
constexpr DWORD BS_RIGHT = 0x0200;
constexpr DWORD BS_CENTER = 0x0300;
constexpr DWORD BS_TOP = 0x0400;
constexpr DWORD BS_BOTTOM = 0x0800;
constexpr DWORD BS_VCENTER = 0x0C00;
constexpr DWORD BS_PUSHLIKE = 0x1000;
constexpr DWORD BS_MULTILINE = 0x2000;
constexpr DWORD BS_NOTIFY = 0x4000;
constexpr DWORD BS_FLAT = 0x8000;

// Messages.
constexpr UINT BM_GETCHECK = 0x00F0;  // the check: BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
constexpr UINT BM_SETCHECK = 0x00F1;  // wParam the check; push buttons ignore it
constexpr UINT BM_GETSTATE = 0x00F2;  // the check | BST_PUSHED | BST_FOCUS
constexpr UINT BM_SETSTATE = 0x00F3;  // wParam TRUE: shown pushed
constexpr UINT BM_SETSTYLE = 0x00F4;  // wParam the new low word of the style (GWL_STYLE)
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BM_GETIMAGE = 0x00F6;  // wParam IMAGE_ICON or IMAGE_BITMAP: the image of that kind
constexpr UINT BM_SETIMAGE = 0x00F7;  // wParam the kind, lParam the image: the image it replaces
constexpr UINT BM_SETDONTCLICK = 0x00F8;

// Checks and states.
constexpr UINT BST_UNCHECKED = 0x0000;
constexpr UINT BST_CHECKED = 0x0001;
constexpr UINT BST_INDETERMINATE = 0x0002;
constexpr UINT BST_PUSHED = 0x0004;
constexpr UINT BST_FOCUS = 0x0008;

// Notifications.
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_PAINT = 1;
constexpr WORD BN_HILITE = 2;
constexpr WORD BN_UNHILITE = 3;
constexpr WORD BN_DISABLE = 4;
constexpr WORD BN_DOUBLECLICKED = 5;
constexpr WORD BN_PUSHED = BN_HILITE;
constexpr WORD BN_UNPUSHED = BN_UNHILITE;
constexpr WORD BN_DBLCLK = BN_DOUBLECLICKED;
constexpr WORD BN_SETFOCUS = 6;
constexpr WORD BN_KILLFOCUS = 7;

// ---------------------------------------------------------------------------
// Edit: a line (or with ES_MULTILINE several, separated by CR LF) of text
// with a selection, a limit, a one-step undo buffer and a modified flag.
//
// Typing (WM_CHAR) replaces the selection with the character: refused
// without a message by a read-only edit and, for anything but a digit, by
// an ES_NUMBER one; refused with EN_MAXTEXT when the text would grow beyond
// the limit. Backspace (8) deletes the selection or the character before
// the caret, CR starts a line (CR LF) in a multi-line edit; other control
// characters are ignored, except Ctrl+Z (26), which undoes. Every change
// by the user, EM_REPLACESEL and EM_UNDO send EN_UPDATE and then EN_CHANGE
// to the parent; so does WM_SETTEXT of a single-line edit (a multi-line
// edit sends nothing for it). The undo buffer holds the text before the
// last run of typing (typed characters without any other change between
// them) or the last EM_REPLACESEL that allowed undo; EM_UNDO puts that text
// back and keeps the undone one, so a second EM_UNDO redoes. WM_SETTEXT
// and EM_EMPTYUNDOBUFFER empty it. The limit counts UTF-16 units; it holds
// for typing and EM_REPLACESEL (which then inserts what fits and sends
// EN_MAXTEXT), not for WM_SETTEXT. WM_SETFOCUS and WM_KILLFOCUS send
// EN_SETFOCUS and EN_KILLFOCUS. Pressing the mouse in the edit focuses it
// and puts the caret at the nearest character boundary (single-line).
// WM_GETTEXT answers the text also for ES_PASSWORD edits (as the platform
// does in the caller's process). Painting sends WM_CTLCOLOREDIT, or
// WM_CTLCOLORSTATIC for a read-only or disabled edit, then records the
// text (the password character in its place for ES_PASSWORD).

// Styles.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_OEMCONVERT = 0x0400;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;

// Messages.
// wParam and lParam (each a DWORD*, may be null) get the start and end of
// the selection; the answer holds both in its low and high words (0xFFFF
// when beyond).
constexpr UINT EM_GETSEL = 0x00B0;
// Selects from wParam to lParam (-1 as lParam: to the end); the caret goes
// to lParam. wParam -1 removes the selection and leaves the caret. Values
// beyond the text are the text's end; start after end selects the same.
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
// wParam TRUE: the replaced text can be undone. lParam: the new text (null:
// none). Answers 0.
constexpr UINT EM_REPLACESEL = 0x00C2;
// wParam: the limit in UTF-16 units; 0 sets the largest (0x7FFFFFFE for a
// single-line, 0xFFFFFFFF for a multi-line edit). The text already there
// stays. The limit of a new edit is 32767.
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;  // TRUE when something was undone
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;  // wParam the character; 0 shows the text (drops ES_PASSWORD)
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_SETREADONLY = 0x00CF;  // wParam TRUE sets ES_READONLY, FALSE clears it
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// Notifications.
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_ERRSPACE = 0x0500;
constexpr WORD EN_MAXTEXT = 0x0501;
constexpr WORD EN_HSCROLL = 0x0601;
constexpr WORD EN_VSCROLL = 0x0602;

// ---------------------------------------------------------------------------
// ComboBox: a list of items (a text unless owner-drawn without
// CBS_HASSTRINGS, and item data each) with a current selection, shown in a
// selection field with a drop-down list (CBS_DROPDOWNLIST), an edit field
// (CBS_DROPDOWN: an "Edit" child, id 1001, whose text the combo box's
// WM_GETTEXT and WM_SETTEXT read and write) or an edit field with a list
// always shown (CBS_SIMPLE). The drop-down list is a top-level "ComboLBox"
// window owned by the combo box's top-level window, hidden until dropped;
// the list of a CBS_SIMPLE combo box is a "ComboLBox" child.
//
// Geometry: the window keeps the size it was made with. The selection
// field is rcItem = {3, 3, width - 3 - SM_CXVSCROLL, 3 + field height} and
// the drop-down button rcButton = {width - 2 - SM_CXVSCROLL, 2, width - 2,
// 4 + field height} (none for CBS_SIMPLE). Item height and field height
// are a line of the font and that plus 2 (16 and 18 at 96 dpi) unless set
// by CB_SETITEMHEIGHT or, for an owner-drawn combo box, by the parent's
// answer to the two WM_MEASUREITEM (itemID -1 for the field, then 0 for the
// items) that it sends while it is made. The dropped list lies below the
// field (its top 3 pixels below rcItem's bottom), max(dropped width, window
// width) wide and as high as min(count, CB_SETMINVISIBLE's count, 30 by
// default) items and 2, at least one item. It does not scroll: a press
// below its shown part takes the item that would lie there. The list
// answers LB_GETCOUNT, LB_GETCURSEL, LB_GETTEXT, LB_GETTEXTLEN,
// LB_GETITEMDATA and LB_GETITEMHEIGHT from its combo box.
//
// The user (compat/testing/ui_actions.h): pressing the mouse on the combo
// box (on its button for CBS_DROPDOWN) focuses it, then drops the list or
// rolls it up. Dropping sends CBN_DROPDOWN (before the list is shown, so
// the parent may fill it or set its width) and shows the list, which
// paints its items. Choosing an item in the list (mouse released on it)
// selects it, sends CBN_SELCHANGE when the selection changed (the edit
// field still shows the old text then), puts its text into the edit field,
// then rolls up with CBN_SELENDOK and CBN_CLOSEUP after hiding the list.
// Rolling up otherwise (pressing the combo box again, Escape, losing the
// focus) sends CBN_SELENDCANCEL and CBN_CLOSEUP; F4 toggles the list and
// Enter in a dropped list accepts. The combo box tells CBN_SETFOCUS and
// CBN_KILLFOCUS when the focus enters it and leaves it (its edit field
// holds the focus of a CBS_DROPDOWN or CBS_SIMPLE combo box, and
// SetFocus of the combo box hands it there), CBN_EDITUPDATE and
// CBN_EDITCHANGE for the EN_UPDATE and EN_CHANGE of its edit field.
// Messages sent by code (CB_SETCURSEL, CB_ADDSTRING, ...) notify nothing;
// CB_SHOWDROPDOWN sends CBN_DROPDOWN and CBN_CLOSEUP.
//
// Owner drawing (CBS_OWNERDRAWFIXED or CBS_OWNERDRAWVARIABLE, which is
// taken as fixed): painting the combo box sends WM_DRAWITEM (ODT_COMBOBOX,
// ODA_DRAWENTIRE) for the selection field: itemID the selection (-1 for
// none), ODS_COMBOBOXEDIT, ODS_SELECTED | ODS_FOCUS while a
// CBS_DROPDOWNLIST combo box has the focus and its list is rolled up,
// ODS_DISABLED when disabled, rcItem the field. Painting the dropped list
// sends one for each item (rcItem in the list's client coordinates, one
// item height each from the top; ODS_SELECTED for the selection), and
// choosing another item there sends ODA_SELECT for the old and the new one.
// hwndItem is the combo box. Items with item data other than 0 are told
// with WM_DELETEITEM when CB_DELETESTRING or CB_RESETCONTENT removes them
// or the combo box is destroyed.

// Styles.
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_OEMCONVERT = 0x0080;
constexpr DWORD CBS_SORT = 0x0100;  // CB_ADDSTRING keeps the texts in order, without case
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
constexpr DWORD CBS_DISABLENOSCROLL = 0x0800;
constexpr DWORD CBS_UPPERCASE = 0x2000;
constexpr DWORD CBS_LOWERCASE = 0x4000;

// Results.
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

// Messages. An index is a 0-based list position; "bad" means outside the
// list (CB_ERR).
constexpr UINT CB_GETEDITSEL = 0x0140;  // as EM_GETSEL of the edit field
constexpr UINT CB_LIMITTEXT = 0x0141;   // EM_LIMITTEXT of the edit field; CB_ERR without one
// lParam MAKELPARAM(start, end) (signed 16-bit; -1 end: to the end) to the
// edit field's EM_SETSEL; CB_ERR without one.
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;     // lParam the text (item data without strings): its index
constexpr UINT CB_DELETESTRING = 0x0144;  // wParam the index: the count left
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;  // CB_ERR for none
// wParam the index, lParam a buffer of CB_GETLBTEXTLEN + 1 units: the
// length copied. Without strings the item data (sizeof(ULONG_PTR) bytes).
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;  // without strings: sizeof(ULONG_PTR)
constexpr UINT CB_INSERTSTRING = 0x014A;  // wParam the index (-1: the end), lParam the text
constexpr UINT CB_RESETCONTENT = 0x014B;  // empties the list and the edit field
// wParam the index after which to search (-1: from the start; the search
// wraps), lParam the text, compared without case: the first item it begins
// (CB_FINDSTRING) or equals (CB_FINDSTRINGEXACT); CB_ERR when none.
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;  // CB_FINDSTRING, then selects it
// wParam the index; -1 or a bad index removes the selection and answers
// CB_ERR. The edit field shows the selected text.
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;  // wParam TRUE drops the list, FALSE rolls it up
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;  // lParam RECT*: the dropped list on the screen
// wParam -1: the selection field, 0: the items; lParam 1 to 255 pixels.
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
// The width of the dropped list: at least the window's width.
constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;  // wParam the width: the width it now has
constexpr UINT CB_GETCOMBOBOXINFO = 0x0164;  // lParam COMBOBOXINFO*, as GetComboBoxInfo
constexpr UINT CB_SETMINVISIBLE = 0x1701;    // wParam >= 1 items; FALSE otherwise
constexpr UINT CB_GETMINVISIBLE = 0x1702;

// Notifications.
constexpr WORD CBN_ERRSPACE = static_cast<WORD>(-1);
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

// The id of a combo box's edit field.
constexpr int kComboBoxEditId = 1001;

// stateButton.
constexpr DWORD STATE_SYSTEM_PRESSED = 0x00000008;
constexpr DWORD STATE_SYSTEM_INVISIBLE = 0x00008000;

struct COMBOBOXINFO {
  DWORD cbSize;
  RECT rcItem;    // the selection field, in the combo box's client coordinates
  RECT rcButton;  // the drop-down button; empty for CBS_SIMPLE
  DWORD stateButton;  // STATE_SYSTEM_PRESSED while dropped, STATE_SYSTEM_INVISIBLE for CBS_SIMPLE
  HWND hwndCombo;
  HWND hwndItem;  // the edit field; the combo box itself for CBS_DROPDOWNLIST
  HWND hwndList;  // the "ComboLBox" window
};
using PCOMBOBOXINFO = COMBOBOXINFO*;

// ---------------------------------------------------------------------------
// ListBox: a list of items with one selection (LBS_MULTIPLESEL and
// LBS_EXTENDEDSEL are taken as single selection). Items lie one item
// height each from the top of the client area (a line of the font unless
// set; no scrolling). Pressing the mouse on an item focuses the list box
// and selects the item; releasing it sends LBN_SELCHANGE when the
// selection changed, and a double click LBN_DBLCLK; the arrow keys, Home
// and End move the selection with LBN_SELCHANGE. Only a list box with
// LBS_NOTIFY notifies (also LBN_SETFOCUS and LBN_KILLFOCUS); LB_SETCURSEL
// never does. Owner drawing (LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE
// taken as fixed) sends WM_DRAWITEM (ODT_LISTBOX) for each item whose
// rectangle meets the client area when painted, ODA_SELECT for the old and
// new item when the selection moves, WM_MEASUREITEM (itemID 0) once when
// made, and WM_DELETEITEM as the combo box does. Without owner drawing,
// painting sends WM_CTLCOLORLISTBOX and records the texts.

// Styles.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_MULTICOLUMN = 0x0200;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
constexpr DWORD LBS_NODATA = 0x2000;
constexpr DWORD LBS_NOSEL = 0x4000;
constexpr DWORD LBS_COMBOBOX = 0x8000;
constexpr DWORD LBS_STANDARD = 0x00A00003;  // LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER

// Results.
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;

// Messages, as the CB_ messages of the same names.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;  // wParam the index: whether it is the selection; LB_ERR for a bad one
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_GETTOPINDEX = 0x018E;  // always 0: there is no scrolling
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETITEMRECT = 0x0198;  // wParam the index, lParam RECT*: the item in client coordinates
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;  // wParam the index (any: all), LOWORD(lParam) 1 to 255
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
// lParam a client point (signed 16-bit halves): the nearest item in the low
// word, 1 in the high word when the point is below the last item or outside.
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;

// Notifications.
constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// ---------------------------------------------------------------------------
// Static: a text, an icon or bitmap, or an owner-drawn area. Only with
// SS_NOTIFY does it take the mouse (STN_CLICKED when pressed, STN_DBLCLK,
// STN_ENABLE and STN_DISABLE for WM_ENABLE); without, it answers
// WM_NCHITTEST with HTTRANSPARENT and the mouse reaches its parent.
// Painting an SS_OWNERDRAW static sends WM_DRAWITEM (ODT_STATIC,
// ODA_DRAWENTIRE, ODS_DISABLED when disabled); any other sends
// WM_CTLCOLORSTATIC (wParam the DC, lParam the static) and keeps the
// brush the parent answers (compat/testing/controls.h), then records its
// icon (DrawIconEx at 0, 0) or its text (DrawTextW in its client area;
// SS_NOPREFIX gives DT_NOPREFIX). Bitmaps are kept, not drawn. The icon or
// bitmap does not change the static's size.

// Styles (the low five bits are the kind).
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_BLACKRECT = 0x0004;
constexpr DWORD SS_GRAYRECT = 0x0005;
constexpr DWORD SS_WHITERECT = 0x0006;
constexpr DWORD SS_BLACKFRAME = 0x0007;
constexpr DWORD SS_GRAYFRAME = 0x0008;
constexpr DWORD SS_WHITEFRAME = 0x0009;
constexpr DWORD SS_USERITEM = 0x000A;
constexpr DWORD SS_SIMPLE = 0x000B;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
constexpr DWORD SS_OWNERDRAW = 0x000D;
constexpr DWORD SS_BITMAP = 0x000E;
constexpr DWORD SS_ENHMETAFILE = 0x000F;
constexpr DWORD SS_ETCHEDHORZ = 0x0010;
constexpr DWORD SS_ETCHEDVERT = 0x0011;
constexpr DWORD SS_ETCHEDFRAME = 0x0012;
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_REALSIZECONTROL = 0x0040;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr DWORD SS_CENTERIMAGE = 0x0200;
constexpr DWORD SS_RIGHTJUST = 0x0400;
constexpr DWORD SS_REALSIZEIMAGE = 0x0800;
constexpr DWORD SS_SUNKEN = 0x1000;
constexpr DWORD SS_EDITCONTROL = 0x2000;
constexpr DWORD SS_ENDELLIPSIS = 0x4000;
constexpr DWORD SS_PATHELLIPSIS = 0x8000;
constexpr DWORD SS_WORDELLIPSIS = 0xC000;

// Messages.
constexpr UINT STM_SETICON = 0x0170;  // wParam the icon (SS_ICON): the icon it replaces
constexpr UINT STM_GETICON = 0x0171;
// wParam IMAGE_ICON or IMAGE_CURSOR (SS_ICON) or IMAGE_BITMAP (SS_BITMAP),
// lParam the handle: the image it replaces; 0 and nothing kept for a kind
// the style does not show.
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;  // wParam the kind: the image when it is of that kind

// Notifications.
constexpr WORD STN_CLICKED = 0;
constexpr WORD STN_DBLCLK = 1;
constexpr WORD STN_ENABLE = 2;
constexpr WORD STN_DISABLE = 3;

extern "C" {
// BM_SETCHECK with `check` to the dialog's item `id`; FALSE when there is
// no such item.
KP_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
// BM_GETCHECK of the dialog's item `id`; 0 when there is no such item.
KP_API UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks the dialog's item `check` and unchecks every other child whose id
// lies in first .. last (BM_SETCHECK to each, in the children's order).
// FALSE with ERROR_INVALID_WINDOW_HANDLE for a dialog that names no window.
KP_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
// The parts of a combo box into `info`, whose cbSize must be
// sizeof(COMBOBOXINFO); FALSE with ERROR_INVALID_PARAMETER otherwise and
// for a window that is no combo box.
KP_API BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info);
}
