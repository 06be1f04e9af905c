// The "ListBox" class (compat/controls.h) and the item drawing it shares
// with the combo box's list.
#include <algorithm>

#include "compat/controls_internal.h"
#include "compat/scroll_bar.h"
#include "compat/window_state.h"

namespace compat::controls {

// Items stack from the client top without any scroll offset. With a height of 20, item 2 spans 40
// to 60, and its bottom equals the top of item 3.
RECT ItemRect(const ItemDrawing& how, int index) {
  return RECT{0, index * how.itemHeight, how.width, (index + 1) * how.itemHeight};
}

// An index outside the list draws nothing, which lets DrawSelectionMove pass -1 for "no
// selection". `action` and `state` reach an owner only; recorded text looks the same whether the
// item is selected or not.
void DrawListItem(HDC dc, const ItemDrawing& how, const ItemList& list, int index, UINT action, UINT state) {
  if (!list.Valid(index)) return;
  const RECT rect = ItemRect(how, index);
  const ListItem& item = list.items[static_cast<size_t>(index)];
  if (how.ownerDraw) {
    // The record lives on this stack frame, which is enough because SendMessageW returns after the
    // owner has handled it.
    DRAWITEMSTRUCT record{how.ctlType, static_cast<UINT>(how.ctlId), static_cast<UINT>(index), action, state,
                          how.control, dc, rect, item.data};
    if (how.owner)
      SendMessageW(how.owner, WM_DRAWITEM, static_cast<WPARAM>(how.ctlId), reinterpret_cast<LPARAM>(&record));
    return;
  }
  if (!item.text.empty()) DrawLabel(dc, item.text, rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

namespace {

// Reads the selection from `list`, so the caller must have moved it already. ODS_FOCUS goes to the
// selected item alone, while ODS_DISABLED goes to any item of a disabled control.
UINT ItemState(const ItemList& list, int index, bool focused, bool disabled) {
  UINT state = disabled ? ODS_DISABLED : 0;
  if (index == list.selection) state |= ODS_SELECTED | (focused ? ODS_FOCUS : 0);
  return state;
}

}  // namespace

// A row cut off by the bottom edge still counts: with a height of 100 and items of 30, the rows at
// 0, 30, 60 and 90 are drawn if the list has them.
void DrawListItems(HDC dc, const ItemDrawing& how, const ItemList& list, int height, bool focused, bool disabled) {
  // The list may change while its owner draws: each index is checked again.
  for (int i = 0; list.Valid(i) && i * how.itemHeight < height; ++i)
    DrawListItem(dc, how, list, i, ODA_DRAWENTIRE, ItemState(list, i, focused, disabled));
}

void DrawSelectionMove(HWND window, const ItemDrawing& how, const ItemList& list, int from, int to, bool focused,
                       bool disabled) {
  // Items drawn as text look the same selected or not, so just owner-drawn ones need the two
  // calls.
  if (!how.ownerDraw || from == to || !IsWindowVisible(window)) return;
  const HDC dc = GetDC(window);
  // The loser comes first. Its state has no ODS_SELECTED because list.selection already names
  // `to`; a `from` of -1 is skipped by DrawListItem.
  DrawListItem(dc, how, list, from, ODA_SELECT, ItemState(list, from, focused, disabled));
  DrawListItem(dc, how, list, to, ODA_SELECT, ItemState(list, to, focused, disabled));
  ReleaseDC(window, dc);
}

namespace {

// Keeps one selected index at most. A key press tells LBN_SELCHANGE at once, while a mouse press
// changes the selection immediately but holds the notification back until the button is released.
class ListBox : public Control {
 public:
  using Control::Control;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool OwnerDraw() const { return (Style() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  bool Notifies() const { return (Style() & LBS_NOTIFY) != 0; }
  // Falls back to the line height of the current font while no height has been set.
  int ItemHeight() const { return itemHeight_ > 0 ? itemHeight_ : LineHeight(); }
  ItemDrawing Drawing() const;
  int IndexAt(POINT point) const;
  // The user's selection: redraws the two items and, with LBS_NOTIFY and
  // `notify`, tells LBN_SELCHANGE.
  void Choose(int index, bool notify);
  LRESULT Items(ItemOp op, WPARAM wParam, LPARAM lParam);
  void Paint();

  ItemList list_;
  // 0 until WM_MEASUREITEM or LB_SETITEMHEIGHT gives a height; then 1 to 255.
  int itemHeight_ = 0;
  bool focused_ = false;
  bool pressed_ = false;
  // The selection before the press, compared at release; meaningful only while pressed_ is true.
  int pressSelection_ = -1;
};

// Built anew for each use, so a changed parent, style, size or font takes effect without any
// bookkeeping.
ItemDrawing ListBox::Drawing() const {
  ItemDrawing how;
  how.owner = Parent();
  how.ctlType = ODT_LISTBOX;
  how.ctlId = Id();
  how.control = hwnd;
  how.ownerDraw = OwnerDraw();
  how.itemHeight = ItemHeight();
  how.width = ClientSize().cx;
  how.font = font;
  return how;
}

// The row under the point, or -1 above or below the items; x is not looked at. With a height of 20
// and three items, y = 45 gives 2, and y = 70 gives 3, which is not valid.
int ListBox::IndexAt(POINT point) const {
  const int height = std::max(ItemHeight(), 1);
  // Must come before the division, which rounds toward zero: -5 / 20 would give item 0.
  if (point.y < 0) return -1;
  const int index = point.y / height;
  return list_.Valid(index) ? index : -1;
}

void ListBox::Choose(int index, bool notify) {
  const int old = list_.selection;
  // An invalid index leaves the old selection standing, so a press below the items does not clear
  // it.
  if (!list_.Valid(index) || index == old) return;
  // Stored before drawing and notifying, so that an owner asking LB_GETCURSEL from either message
  // sees the new item.
  list_.selection = index;
  DrawSelectionMove(hwnd, Drawing(), list_, old, index, focused_, !Enabled());
  // The owner may have destroyed the window while drawing, hence the look at `alive`.
  if (alive && notify && Notifies()) Command(LBN_SELCHANGE);
}

LRESULT ListBox::Items(ItemOp op, WPARAM wParam, LPARAM lParam) {
  const HWND parent = Parent();
  const int id = Id();
  // Apply calls back for each item it takes away, and TellDeleted turns that into WM_DELETEITEM
  // for items with data.
  const LRESULT result = list_.Apply(op, wParam, lParam, [&](int index, const ListItem& item) {
    TellDeleted(parent, ODT_LISTBOX, id, hwnd, index, item);
  });
  // The operations left over can change the list or its selection; they repaint even when Apply
  // answers with an error.
  if (op != ItemOp::Count && op != ItemOp::Text && op != ItemOp::TextLength && op != ItemOp::Find &&
      op != ItemOp::FindExact && op != ItemOp::GetData)
    Invalidate();
  return result;
}

void ListBox::Paint() {
  PAINTSTRUCT ps{};
  const HDC dc = BeginPaint(hwnd, &ps);
  const ItemDrawing how = Drawing();
  if (!how.ownerDraw) {
    AskColors(WM_CTLCOLORLISTBOX, dc);
    // A handle that is not a font object is passed over, and the DC keeps the font it has.
    if (dc && font && GetObjectType(font) == OBJ_FONT) SelectObject(dc, font);
  }
  DrawListItems(dc, how, list_, ClientSize().cy, focused_, !Enabled());
  EndPaint(hwnd, &ps);
}

LRESULT ListBox::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // Both flags are settled before an item can arrive and are not read again, so changing
      // LBS_SORT or LBS_HASSTRINGS later has no effect on the list.
      list_.hasStrings = !OwnerDraw() || (Style() & LBS_HASSTRINGS);
      list_.sorted = (Style() & LBS_SORT) != 0;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_CREATE:
      if (OwnerDraw()) {
        MEASUREITEMSTRUCT measure{ODT_LISTBOX, static_cast<UINT>(Id()), 0, static_cast<UINT>(ClientSize().cx),
                                  static_cast<UINT>(ItemHeight()), 0};
        if (const HWND parent = Parent())
          SendMessageW(parent, WM_MEASUREITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&measure));
        // The record was filled with the line height, so a parent that leaves it alone fixes that
        // value. An answer of 0 or above 255 is dropped, and the height keeps following the font.
        if (measure.itemHeight > 0 && measure.itemHeight <= 255) itemHeight_ = static_cast<int>(measure.itemHeight);
      }
      return 0;
    // Empties the list while the window still exists, so the parent hears WM_DELETEITEM for items
    // that carry data.
    case WM_DESTROY: Items(ItemOp::Reset, 0, 0); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: return Items(ItemOp::Add, wParam, lParam);
    case LB_INSERTSTRING: return Items(ItemOp::Insert, wParam, lParam);
    case LB_DELETESTRING: return Items(ItemOp::Delete, wParam, lParam);
    case LB_RESETCONTENT: Items(ItemOp::Reset, wParam, lParam); return 0;
    case LB_GETCOUNT: return Items(ItemOp::Count, wParam, lParam);
    case LB_GETLISTBOXINFO: return Items(ItemOp::Count, 0, 0);
    case LB_GETTEXT: return Items(ItemOp::Text, wParam, lParam);
    case LB_GETTEXTLEN: return Items(ItemOp::TextLength, wParam, lParam);
    case LB_FINDSTRING: return Items(ItemOp::Find, wParam, lParam);
    case LB_FINDSTRINGEXACT: return Items(ItemOp::FindExact, wParam, lParam);
    case LB_SELECTSTRING: return Items(ItemOp::Select, wParam, lParam);
    case LB_GETITEMDATA: return Items(ItemOp::GetData, wParam, lParam);
    case LB_SETITEMDATA: return Items(ItemOp::SetData, wParam, lParam);
    case LB_SETCURSEL: {
      const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
      // An index outside the list, -1 included, clears the selection and answers LB_ERR. Choose is
      // bypassed, so the parent is not notified.
      list_.selection = list_.Valid(index) ? index : -1;
      Invalidate();
      return list_.Valid(index) ? index : LB_ERR;
    }
    case LB_GETCURSEL: return list_.selection;
    case LB_GETSEL: {
      const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (!list_.Valid(index)) return LB_ERR;
      return index == list_.selection ? 1 : 0;
    }
    case LB_GETTOPINDEX: return 0;
    case LB_SETITEMHEIGHT: {
      // One height serves the whole list, so the item index in wParam is not read.
      const WORD height = LOWORD(static_cast<DWORD_PTR>(lParam));
      if (height == 0 || height > 255) return LB_ERR;
      itemHeight_ = height;
      Invalidate();
      return 0;
    }
    case LB_GETITEMHEIGHT: return ItemHeight();
    case LB_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (!rect || !list_.Valid(index)) return LB_ERR;
      *rect = ItemRect(Drawing(), index);
      return 0;
    }
    case LB_ITEMFROMPOINT: {
      const POINT point = PointOf(lParam);
      const int count = static_cast<int>(list_.items.size());
      const int height = std::max(ItemHeight(), 1);
      // Unlike IndexAt this answers the nearest item. With three items of 20 pixels, y = 70 gives
      // 70 / 20 = 3, clamped to 2, and the high word says outside because 70 >= 60. An empty list
      // answers item 0, outside.
      const int nearest = count == 0 ? 0 : std::clamp(point.y / height, 0, count - 1);
      const bool outside = count == 0 || !Inside(point, ClientSize()) || point.y < 0 || point.y >= count * height;
      return MAKELRESULT(static_cast<WORD>(nearest), outside ? 1 : 0);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus sends messages and LBN_SETFOCUS before it returns, and a parent may destroy the
      // window during them.
      if (!alive) return 0;
      // The second press of a double click comes as WM_LBUTTONDBLCLK and does not arm pressed_, so
      // the release after it sends no LBN_SELCHANGE.
      if (message == WM_LBUTTONDOWN) {
        pressed_ = true;
        pressSelection_ = list_.selection;
      }
      Choose(IndexAt(PointOf(lParam)), false);
      if (alive && message == WM_LBUTTONDBLCLK && Notifies() && list_.selection >= 0) Command(LBN_DBLCLK);
      return 0;
    }
    case WM_LBUTTONUP:
      if (pressed_) {
        pressed_ = false;
        // Compares with the selection before the press, so pressing the item already selected
        // tells nothing.
        if (list_.selection != pressSelection_ && Notifies()) Command(LBN_SELCHANGE);
      }
      return 0;
    case WM_KEYDOWN: {
      const int count = static_cast<int>(list_.items.size());
      if (count == 0) return 0;
      const int at = list_.selection;
      int next = at;
      switch (wParam) {
        case VK_UP: next = at <= 0 ? 0 : at - 1; break;
        // Without a selection, up and down both go to item 0. At the last item `next` equals `at`,
        // and Choose then does nothing.
        case VK_DOWN: next = at < 0 ? 0 : std::min(at + 1, count - 1); break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        default: return 0;
      }
      Choose(next, true);
      return 0;
    }
    case WM_SETFOCUS:
      focused_ = true;
      Invalidate();
      if (Notifies()) Command(LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      // Losing the focus ends the press, so a later release sends no LBN_SELCHANGE.
      pressed_ = false;
      Invalidate();
      if (Notifies()) Command(LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE: Invalidate(); return 0;
    case WM_PAINT: Paint(); return 0;
    default: return Control::Handle(message, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all.
void RegisterListBox() { RegisterBuiltIn(WC_LISTBOXW, &ClassProc<ListBox>, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace compat::controls

extern "C" DWORD GetListBoxInfo(HWND listBox) {
  // A handle whose state is not a ListBox answers 0, the same as an empty list box.
  if (!compat::controls::StateOf<compat::controls::ListBox>(listBox)) return 0;
  return static_cast<DWORD>(SendMessageW(listBox, LB_GETLISTBOXINFO, 0, 0));
}
