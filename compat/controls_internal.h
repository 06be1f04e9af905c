// What the control classes of the headless window manager share
// (compat/controls*.cpp, compat/ui_actions.cpp); not for callers outside
// this library, which use the messages of compat/controls.h and
// compat/common_controls.h.
//
// Each control window has one state object, made at WM_NCCREATE and kept
// in a process-wide table by window handle until its WM_NCDESTROY. The
// class procedure takes a shared reference for every message, so a state
// outlives a handler during which the parent destroyed the window; after a
// notification a handler checks `alive` before it goes on. Window extra
// bytes and GWLP_USERDATA are left to the callers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/controls.h"
#include "compat/gdi.h"
#include "compat/window_message.h"

namespace compat::controls {

class Control {
 public:
  explicit Control(HWND window) : hwnd(window) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // The class's handling of one message; DefWindowProcW for the rest.
  virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  // Style bits and id as they are now.
  DWORD Style() const;
  int Id() const;
  HWND Parent() const;
  bool Enabled() const;
  // The size of the client area.
  SIZE ClientSize() const;

  // WM_COMMAND MAKEWPARAM(id, code) with this window to the parent.
  void Command(WORD code);
  // Fills hdr {this window, id, code} and sends WM_NOTIFY to the parent:
  // the parent's answer.
  LRESULT Notify(NMHDR& hdr, UINT code);
  // Invalidates the whole client area.
  void Invalidate();
  // Sends WM_CTLCOLOR* (`message`) with the DC and this window to the
  // parent and keeps the brush it answers.
  HBRUSH AskColors(UINT message, HDC dc);
  HBRUSH colorBrush = nullptr;

  // The font of WM_SETFONT (null: the default font) and its fixed metrics.
  HFONT font = nullptr;
  TEXTMETRICW FontMetrics() const;
  int LineHeight() const;
  int CharWidth() const;

  const HWND hwnd;
  // False once WM_NCDESTROY was handled.
  bool alive = true;
};

// The table of states.
void Attach(HWND window, std::shared_ptr<Control> state);
std::shared_ptr<Control> Find(HWND window);
void Detach(HWND window);
template <class T>
std::shared_ptr<T> StateOf(HWND window) {
  return std::dynamic_pointer_cast<T>(Find(window));
}

// The class procedure of T: makes its state at WM_NCCREATE (T(HWND)),
// hands every message to Handle and forgets the state after WM_NCDESTROY.
template <class T>
LRESULT ClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Control> state = Find(window);
  if (!state && message == WM_NCCREATE) {
    state = std::make_shared<T>(window);
    Attach(window, state);
  }
  if (!state) return DefWindowProcW(window, message, wParam, lParam);
  const LRESULT result = state->Handle(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    state->alive = false;
    Detach(window);
  }
  return result;
}

// The window's text through WM_GETTEXTLENGTH and WM_GETTEXT.
std::u16string WindowText(HWND window);
// The text of lParam of WM_SETTEXT, CB_ADDSTRING, ...: "" for null.
std::u16string TextArg(LPARAM lParam);
// Copies `text` and a NUL into `buffer` of `size` units (at most size - 1
// units of the text): the units copied; 0 for a null buffer or size < 1.
int CopyOut(const std::u16string& text, LPWSTR buffer, size_t size);
// A device context of `window` with `font` selected (the default font
// when it is null or no font): GetDC's, released at the end of its life.
class FontDc {
 public:
  FontDc(HWND window, HFONT font);
  ~FontDc();
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;
  HDC dc() const { return dc_; }
  TEXTMETRICW Metrics() const;

 private:
  HWND window_;
  HDC dc_;
};
// Client point of a mouse message's lParam.
POINT PointOf(LPARAM lParam);
LPARAM PointParam(POINT point);
// Whether a client point lies in the client area of that size.
bool Inside(POINT point, SIZE size);
// Records `text` drawn into the client area with `format`.
void DrawLabel(HDC dc, const std::u16string& text, const RECT& rect, UINT format);

// Items of list boxes and combo boxes.
struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
};

// The item messages that list boxes and combo boxes share, answered over
// an item list and a selection; LB_ and CB_ messages map onto them.
enum class ItemOp { Add, Insert, Delete, Reset, Count, Text, TextLength, Find, FindExact, Select, GetData, SetData };

class ItemList {
 public:
  // Without strings (owner-drawn and no *_HASSTRINGS) an item's "text"
  // argument is its item data.
  bool hasStrings = true;
  bool sorted = false;
  std::vector<ListItem> items;
  int selection = -1;

  // The answer of `op` (LB_ERR and CB_ERR are both -1). `deleted` hears of
  // every item taken away (for WM_DELETEITEM).
  LRESULT Apply(ItemOp op, WPARAM wParam, LPARAM lParam, const std::function<void(int, const ListItem&)>& deleted);
  bool Valid(LRESULT index) const { return index >= 0 && static_cast<size_t>(index) < items.size(); }
  // The first item after `start` (wrapping) that `text` begins or equals.
  int Search(int start, const std::u16string& text, bool exact) const;
  std::u16string TextOf(int index) const;
};

// WM_DELETEITEM for a removed item that carries item data.
void TellDeleted(HWND owner, UINT ctlType, int id, HWND control, int index, const ListItem& item);

// How the items of a list box or a combo box's list are drawn
// (compat/controls_listbox.cpp): one item height each from the top.
struct ItemDrawing {
  HWND owner = nullptr;    // gets WM_DRAWITEM
  UINT ctlType = ODT_LISTBOX;
  int ctlId = 0;
  HWND control = nullptr;  // hwndItem
  bool ownerDraw = false;
  int itemHeight = 16;
  int width = 0;
  HFONT font = nullptr;
};
RECT ItemRect(const ItemDrawing& how, int index);
// WM_DRAWITEM with `action` and `state` for an owner-drawn item, its text
// recorded otherwise.
void DrawListItem(HDC dc, const ItemDrawing& how, const ItemList& list, int index, UINT action, UINT state);
// Every item whose rectangle meets the first `height` pixels, ODA_DRAWENTIRE,
// the selection ODS_SELECTED (and ODS_FOCUS with `focused`).
void DrawListItems(HDC dc, const ItemDrawing& how, const ItemList& list, int height, bool focused, bool disabled);
// ODA_SELECT for the item that lost the selection and the one that got it.
void DrawSelectionMove(HWND window, const ItemDrawing& how, const ItemList& list, int from, int to, bool focused,
                       bool disabled);

// The tooltips of the process that have a tool for `window` at its client
// point `point` (compat/controls_tooltip.cpp): each shows its tip for the
// tool (asking its text when it is a callback), hiding any other tip. The
// texts shown, in the order of the tooltips.
std::vector<std::u16string> ShowTipsFor(HWND window, POINT point);

// Where a trackbar's thumb sits for `position` (client coordinates, the
// middle of the channel across); false for a window that is no trackbar,
// or when a press there would take another position (outside the range,
// or the trackbar too narrow to tell it from its neighbours).
bool TrackbarThumbPoint(HWND trackbar, int position, POINT& point);

// Registers the classes of each family (called once, before any window).
void RegisterButton();
void RegisterEdit();
void RegisterComboBox();
void RegisterListBox();
void RegisterStatic();
void RegisterUpDown();
void RegisterTrackbar();
void RegisterDateTime();
void RegisterTreeView();
void RegisterListView();
void RegisterTooltip();

// RegisterClassW of a built-in class.
void RegisterBuiltIn(LPCWSTR name, WNDPROC proc, UINT style);

}  // namespace compat::controls
