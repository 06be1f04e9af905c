// The "ComboBox" class and its list, "ComboLBox" (compat/controls.h).
#include <algorithm>
#include <utility>

#include "compat/controls_internal.h"
#include "compat/system_metrics.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"

namespace compat::controls {
namespace {

// Despite its name this works as an upper limit on the rows of the dropped list; DroppedRect shows
// fewer when there are fewer items.
constexpr int kDefaultMinVisible = 30;

class ComboList;

// Owns the items and the selection; the edit field and the list window are separate windows that
// it creates and keeps in step. Notices to the parent are sent synchronously and their handlers
// may destroy the combo box, so `alive` is tested after such calls before members are used again.
// A choice in the list arrives through Choose, typing through FromEdit, and the CB_ messages on
// items through Items.
class ComboBox : public Control {
 public:
  using Control::Control;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

  // What the list window asks.
  const ItemList& List() const { return list_; }
  ItemDrawing ListDrawing() const;
  bool Dropped() const { return dropped_; }
  // The user chose the item in the list.
  void Choose(int index);

  RECT FieldRect() const;
  RECT ButtonRect() const;
  void Info(COMBOBOXINFO& info) const;

 private:
  // The low two style bits give the kind. A style that names none, 0, is treated as CBS_SIMPLE, so
  // callers need not handle a fourth case.
  DWORD Kind() const {
    const DWORD kind = Style() & 0x3;
    return kind == 0 ? CBS_SIMPLE : kind;
  }
  bool HasEdit() const { return Kind() != CBS_DROPDOWNLIST; }
  bool OwnerDraw() const { return (Style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
  int ItemHeight() const { return itemHeight_ > 0 ? itemHeight_ : LineHeight(); }
  int FieldHeight() const { return fieldHeight_ > 0 ? fieldHeight_ : LineHeight() + 2; }
  // The list is never narrower than the control: with a client width of 120, a set width of 50
  // gives 120 and one of 200 gives 200.
  int DroppedWidth() const { return std::max<int>(droppedWidth_, ClientSize().cx); }
  RECT DroppedRect() const;  // on the screen
  // The list is named separately because the drop-down one is a popup, not a child, and IsChild
  // would miss it.
  bool Within(HWND window) const { return window && (window == hwnd || window == listWindow_ || IsChild(hwnd, window)); }

  bool MakeParts();
  void Measure();
  void Layout();
  void DropDown();
  // Hides the list: CBN_SELENDOK (`ok`) or CBN_SELENDCANCEL first unless
  // `quiet`, CBN_CLOSEUP after.
  void RollUp(bool ok, bool quiet = false);
  void LoseFocus();
  void SetEditText(const std::u16string& text);
  void ShowSelection();
  void Step(int delta);
  LRESULT Items(ItemOp op, WPARAM wParam, LPARAM lParam);
  LRESULT FromEdit(WORD code);
  void Paint();

  ItemList list_;
  HWND edit_ = nullptr;
  // A child window for CBS_SIMPLE, otherwise a popup that WM_DESTROY has to destroy explicitly.
  HWND listWindow_ = nullptr;
  // Zero here and in the next two fields means not set: the heights then follow the font's line
  // height, and the width follows the control.
  int itemHeight_ = 0;
  int fieldHeight_ = 0;
  int droppedWidth_ = 0;
  int minVisible_ = kDefaultMinVisible;
  bool dropped_ = false;
  // Set while the CBN_SELENDOK or CBN_SELENDCANCEL notice is out, when `dropped_` is still true,
  // so a nested RollUp does nothing.
  bool rollingUp_ = false;
  bool focused_ = false;  // the focus is in the combo box (its edit field included)
  // Marks text the combo box writes itself, so that the edit field's notices about it are not
  // reported as typing.
  bool settingEdit_ = false;
};

// The list of a combo box: it draws the combo box's items and takes the
// user's choice.
class ComboList : public Control {
 public:
  using Control::Control;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int IndexAt(POINT point) const;
  // Kept as a handle and resolved to the combo box's state at each use, with a test for none.
  HWND combo_ = nullptr;
};

// With a client width of 100 and a scroll bar width of 17, the field runs from x 3 to 80, and the
// button from 81 to 98. A control too narrow gets an empty field instead of an inverted one.
RECT ComboBox::FieldRect() const {
  const SIZE size = ClientSize();
  const LONG right = Kind() == CBS_SIMPLE ? size.cx - 3 : size.cx - 3 - GetSystemMetrics(SM_CXVSCROLL);
  return RECT{3, 3, std::max<LONG>(right, 3), 3 + FieldHeight()};
}

RECT ComboBox::ButtonRect() const {
  if (Kind() == CBS_SIMPLE) return RECT{};
  const SIZE size = ClientSize();
  const LONG left = std::max<LONG>(size.cx - 2 - GetSystemMetrics(SM_CXVSCROLL), 0);
  return RECT{left, 2, std::max<LONG>(size.cx - 2, left), 4 + FieldHeight()};
}

void ComboBox::Info(COMBOBOXINFO& info) const {
  info.rcItem = FieldRect();
  info.rcButton = ButtonRect();
  info.stateButton = Kind() == CBS_SIMPLE ? STATE_SYSTEM_INVISIBLE : (dropped_ ? STATE_SYSTEM_PRESSED : 0);
  info.hwndCombo = hwnd;
  // Without an edit field the combo box itself is the item window.
  info.hwndItem = HasEdit() ? edit_ : hwnd;
  info.hwndList = listWindow_;
}

ItemDrawing ComboBox::ListDrawing() const {
  ItemDrawing how;
  how.owner = Parent();
  how.ctlType = ODT_COMBOBOX;
  how.ctlId = Id();
  how.control = hwnd;
  how.ownerDraw = OwnerDraw();
  how.itemHeight = ItemHeight();
  // The rectangle starts out zeroed, so the width is 0 if the list window's size cannot be read.
  RECT r{};
  GetClientRect(listWindow_, &r);
  how.width = r.right - r.left;
  how.font = font;
  return how;
}

// The row count is clamped between 1 and the limit, so an empty list still shows one blank row.
// With 16-pixel items and the limit of 30, 5 items give a height of 5 * 16 + 2 = 82, and 40 items
// give 482.
RECT ComboBox::DroppedRect() const {
  RECT screen{};
  GetWindowRect(hwnd, &screen);
  const int visible = std::clamp(static_cast<int>(list_.items.size()), 1, std::max(minVisible_, 1));
  const LONG top = screen.top + FieldRect().bottom + 3;
  return RECT{screen.left, top, screen.left + DroppedWidth(), top + visible * ItemHeight() + 2};
}

// Creates the edit field before the list. Both are placed from FieldRect, so Measure must have run
// first. A false result makes WM_CREATE return -1, which fails the creation of the combo box.
bool ComboBox::MakeParts() {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
  const DWORD style = Style();
  const RECT field = FieldRect();
  if (HasEdit()) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (style & WS_DISABLED) editStyle |= WS_DISABLED;
    if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
    edit_ = CreateWindowExW(0, WC_EDITW, u"", editStyle, field.left, field.top, field.right - field.left,
                            field.bottom - field.top, hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(kComboBoxEditId)),
                            instance, nullptr);
    if (!edit_) return false;
  }
  if (Kind() == CBS_SIMPLE) {
    const SIZE size = ClientSize();
    // The combo box's handle goes along as the creation parameter, from which the list learns
    // whose items to show. With a field bottom of 21 and a height of 120, the list starts at 24
    // and is 96 high.
    listWindow_ = CreateWindowExW(0, WC_COMBOLBOXW, u"", WS_CHILD | WS_VISIBLE, 0, field.bottom + 3, size.cx,
                                  std::max<LONG>(size.cy - field.bottom - 3, 0), hwnd, nullptr, instance, hwnd);
  } else {
    // The list pops up above the dialog: a top-level window of the combo
    // box's top-level window, as on the platform.
    listWindow_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, WC_COMBOLBOXW, u"", WS_POPUP | WS_BORDER, 0, 0, 0,
                                  0, hwnd, nullptr, instance, hwnd);
  }
  return listWindow_ != nullptr;
}

// Asks the owner for two heights, first the field with item id -1, then the items with item id 0.
// The current heights are offered as defaults, so an owner that does not answer changes nothing.
void ComboBox::Measure() {
  if (!OwnerDraw()) return;
  const HWND parent = Parent();
  if (!parent) return;
  const auto width = static_cast<UINT>(ClientSize().cx);
  MEASUREITEMSTRUCT field{ODT_COMBOBOX, static_cast<UINT>(Id()), static_cast<UINT>(-1), width,
                          static_cast<UINT>(FieldHeight()), 0};
  SendMessageW(parent, WM_MEASUREITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&field));
  // Heights outside 1 to 255 are ignored and the earlier value stays, the same range
  // CB_SETITEMHEIGHT accepts.
  if (field.itemHeight > 0 && field.itemHeight <= 255) fieldHeight_ = static_cast<int>(field.itemHeight);
  if (!alive) return;
  MEASUREITEMSTRUCT items{ODT_COMBOBOX, static_cast<UINT>(Id()), 0, width, static_cast<UINT>(ItemHeight()), 0};
  SendMessageW(parent, WM_MEASUREITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&items));
  if (items.itemHeight > 0 && items.itemHeight <= 255) itemHeight_ = static_cast<int>(items.itemHeight);
}

// Moves the parts after a change of size or field height. A popup list is left alone, since
// DropDown places it anew each time.
void ComboBox::Layout() {
  const RECT field = FieldRect();
  if (edit_) MoveWindow(edit_, field.left, field.top, field.right - field.left, field.bottom - field.top, TRUE);
  if (Kind() == CBS_SIMPLE && listWindow_) {
    const SIZE size = ClientSize();
    MoveWindow(listWindow_, 0, field.bottom + 3, size.cx, std::max<LONG>(size.cy - field.bottom - 3, 0), TRUE);
  }
}

void ComboBox::DropDown() {
  if (dropped_ || Kind() == CBS_SIMPLE || !listWindow_) return;
  Command(CBN_DROPDOWN);
  // The handler of CBN_DROPDOWN may have destroyed the combo box or opened the list itself. The
  // rectangle is computed after this, so items added by the handler count towards the height.
  if (!alive || dropped_) return;
  const RECT r = DroppedRect();
  // Set before the window is shown, so that messages sent while it appears already find the list
  // open.
  dropped_ = true;
  // SWP_NOACTIVATE leaves the focus in the combo box or its edit field while the list is up.
  SetWindowPos(listWindow_, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Invalidate();
}

// The order is fixed: the verdict notice while the list still counts as open, then hiding, then
// CBN_CLOSEUP once it counts as closed. It does nothing on a closed list, so callers need not
// check first.
void ComboBox::RollUp(bool ok, bool quiet) {
  if (!dropped_ || rollingUp_) return;
  rollingUp_ = true;
  if (!quiet) Command(ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!alive) return;
  rollingUp_ = false;
  dropped_ = false;
  if (IsWindow(listWindow_)) ShowWindow(listWindow_, SW_HIDE);
  Invalidate();
  Command(CBN_CLOSEUP);
}

// Closes an open list as cancelled before reporting the loss. Either notice may end the combo box,
// and `focused_` keeps CBN_KILLFOCUS from being sent twice.
void ComboBox::LoseFocus() {
  if (dropped_) RollUp(false);
  if (!alive || !focused_) return;
  focused_ = false;
  Invalidate();
  Command(CBN_KILLFOCUS);
}

void ComboBox::SetEditText(const std::u16string& text) {
  if (!edit_) return;
  // SetWindowTextW makes the edit field send its notices before it returns, so the flag has to
  // cover just this call.
  settingEdit_ = true;
  SetWindowTextW(edit_, text.c_str());
  settingEdit_ = false;
}

void ComboBox::ShowSelection() {
  if (HasEdit()) SetEditText(list_.TextOf(list_.selection));
  Invalidate();
  if (listWindow_) InvalidateRect(listWindow_, nullptr, TRUE);
}

// Handles a click in the list. Choosing the current item sends no CBN_SELCHANGE but still closes
// the list with CBN_SELENDOK. During CBN_SELCHANGE the edit field still has its old text.
void ComboBox::Choose(int index) {
  if (!list_.Valid(index)) return;
  const int old = list_.selection;
  if (index != old) {
    list_.selection = index;
    DrawSelectionMove(listWindow_, ListDrawing(), list_, old, index, false, !Enabled());
    if (!alive) return;
    Command(CBN_SELCHANGE);
    if (!alive) return;
  }
  // The selection is read again instead of using `index`, because the CBN_SELCHANGE handler may
  // have changed it.
  if (HasEdit()) SetEditText(list_.TextOf(list_.selection));
  Invalidate();
  if (Kind() != CBS_SIMPLE) RollUp(true);
}

// Moves the selection by an arrow key, whether the list is open or not. Unlike Choose, it updates
// the field before CBN_SELCHANGE, so a handler reads the new text.
void ComboBox::Step(int delta) {
  const int count = static_cast<int>(list_.items.size());
  if (count == 0) return;
  const int at = list_.selection;
  // With nothing selected either arrow picks item 0. Otherwise the ends hold: with 3 items, going
  // down from 2 stays at 2, and no notice is sent.
  const int next = at < 0 ? 0 : std::clamp(at + delta, 0, count - 1);
  if (next == at) return;
  list_.selection = next;
  DrawSelectionMove(listWindow_, ListDrawing(), list_, at, next, false, !Enabled());
  if (!alive) return;
  ShowSelection();
  Command(CBN_SELCHANGE);
}

// All item messages come through here. The list does the work, calling back for deleted items so
// the owner can be told; afterwards the edit field and the windows are brought up to date.
LRESULT ComboBox::Items(ItemOp op, WPARAM wParam, LPARAM lParam) {
  // Parent and id are fetched beforehand, so the callback does not depend on looking them up while
  // items are being deleted.
  const HWND parent = Parent();
  const int id = Id();
  const int before = list_.selection;
  const LRESULT result = list_.Apply(op, wParam, lParam, [&](int index, const ListItem& item) {
    TellDeleted(parent, ODT_COMBOBOX, id, hwnd, index, item);
  });
  if (!alive) return result;
  switch (op) {
    case ItemOp::Reset: SetEditText(u""); break;
    case ItemOp::Select:
      if (result >= 0 || list_.selection != before) ShowSelection();
      break;
    default: break;
  }
  // Operations that merely read are left out, so queries cause no repainting.
  if (op != ItemOp::Count && op != ItemOp::Text && op != ItemOp::TextLength && op != ItemOp::Find &&
      op != ItemOp::FindExact && op != ItemOp::GetData) {
    Invalidate();
    if (listWindow_) InvalidateRect(listWindow_, nullptr, TRUE);
  }
  return result;
}

// Turns the edit field's notices into the combo box's own. `focused_` covers both windows, so
// focus moving between the field and the combo box or its list is not reported to the parent.
LRESULT ComboBox::FromEdit(WORD code) {
  switch (code) {
    case EN_SETFOCUS:
      if (!focused_) {
        focused_ = true;
        Command(CBN_SETFOCUS);
      }
      break;
    case EN_KILLFOCUS:
      // The notice does not say where the focus went, so GetFocus is asked; a move to another part
      // of the combo box is not a loss.
      if (!Within(GetFocus())) LoseFocus();
      break;
    case EN_UPDATE:
      if (!settingEdit_) Command(CBN_EDITUPDATE);
      break;
    case EN_CHANGE:
      if (!settingEdit_) {
        // A typed text selects the item it names, or none.
        list_.selection = list_.Search(-1, WindowText(edit_), true);
        if (listWindow_) InvalidateRect(listWindow_, nullptr, TRUE);
        Command(CBN_EDITCHANGE);
      }
      break;
    default: break;
  }
  return 0;
}

// Paints just the selection field, and only for CBS_DROPDOWNLIST; in the other kinds the edit
// field covers that area and paints itself. BeginPaint and EndPaint run in either case, since they
// clear the update region.
void ComboBox::Paint() {
  PAINTSTRUCT ps{};
  const HDC dc = BeginPaint(hwnd, &ps);
  if (!HasEdit()) {
    const RECT field = FieldRect();
    const int selection = list_.selection;
    if (OwnerDraw()) {
      // ODS_COMBOBOXEDIT lets the owner tell the field from a list row. The field looks selected
      // only while the list is closed.
      UINT state = ODS_COMBOBOXEDIT;
      if (focused_ && !dropped_) state |= ODS_SELECTED | ODS_FOCUS;
      if (!Enabled()) state |= ODS_DISABLED;
      // With no selection the record still goes out, with item id -1 and data 0, so the owner can
      // draw an empty field.
      const ULONG_PTR data = list_.Valid(selection) ? list_.items[static_cast<size_t>(selection)].data : 0;
      DRAWITEMSTRUCT record{ODT_COMBOBOX, static_cast<UINT>(Id()), static_cast<UINT>(selection), ODA_DRAWENTIRE,
                            state, hwnd, dc, field, data};
      if (const HWND parent = Parent())
        SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&record));
    } else {
      if (dc && font && GetObjectType(font) == OBJ_FONT) SelectObject(dc, font);
      const std::u16string text = list_.TextOf(selection);
      if (!text.empty()) DrawLabel(dc, text, field, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT ComboBox::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // Set before WM_CREATE, so the list knows how to store and order items before the first one
      // can be added. Owner-drawn lists hold strings only with CBS_HASSTRINGS.
      list_.hasStrings = !OwnerDraw() || (Style() & CBS_HASSTRINGS);
      list_.sorted = (Style() & CBS_SORT) != 0;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_CREATE:
      // Must come before MakeParts, which sizes the edit field by the measured height.
      Measure();
      if (!alive) return -1;
      return MakeParts() ? 0 : -1;
    case WM_SIZE: Layout(); return 0;
    case WM_DESTROY:
      // The popup is not a child, so it would not go with the combo box by itself. The handle is
      // cleared before the reset below, which then does not touch the destroyed list.
      if (Kind() != CBS_SIMPLE && IsWindow(listWindow_)) DestroyWindow(listWindow_);
      listWindow_ = nullptr;
      Items(ItemOp::Reset, 0, 0);
      return 0;
    // While the list is open the combo box asks for all keys, so Enter and Escape close the list
    // and not the dialog around it.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (dropped_ ? DLGC_WANTMESSAGE : 0);
    case WM_SETTEXT: {
      if (HasEdit()) {
        SetEditText(TextArg(lParam));
        return TRUE;
      }
      // Without an edit field, setting the text means selecting the item with that text; the call
      // fails with CB_ERR if there is none.
      const int found = list_.Search(-1, TextArg(lParam), true);
      if (found < 0) return CB_ERR;
      list_.selection = found;
      ShowSelection();
      return TRUE;
    }
    case WM_GETTEXT:
      if (HasEdit()) return edit_ ? SendMessageW(edit_, WM_GETTEXT, wParam, lParam) : 0;
      return CopyOut(list_.TextOf(list_.selection), reinterpret_cast<LPWSTR>(lParam), static_cast<size_t>(wParam));
    case WM_GETTEXTLENGTH:
      if (HasEdit()) return edit_ ? SendMessageW(edit_, WM_GETTEXTLENGTH, 0, 0) : 0;
      return static_cast<LRESULT>(list_.TextOf(list_.selection).size());
    case WM_COMMAND:
      if (edit_ && reinterpret_cast<HWND>(lParam) == edit_) return FromEdit(HIWORD(static_cast<DWORD_PTR>(wParam)));
      return 0;
    case WM_SETFOCUS:
      // Focus is passed on to the edit field, whose EN_SETFOCUS then leads to CBN_SETFOCUS, so the
      // notice is not sent here.
      if (HasEdit()) {
        if (edit_) SetFocus(edit_);
        return 0;
      }
      if (!focused_) {
        focused_ = true;
        Invalidate();
        Command(CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      if (!HasEdit() && !Within(reinterpret_cast<HWND>(wParam))) LoseFocus();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (Kind() == CBS_SIMPLE) return 0;
      const RECT button = ButtonRect();
      // With an edit field only the arrow button opens the list; CBS_DROPDOWNLIST opens on a press
      // anywhere in the control.
      if (Kind() == CBS_DROPDOWN && !PtInRect(&button, PointOf(lParam))) return 0;
      // Focus is taken before the list opens, so CBN_SETFOCUS precedes CBN_DROPDOWN. The notice
      // can run parent code, hence the test after it.
      if (!Within(GetFocus())) SetFocus(hwnd);
      if (!alive) return 0;
      if (dropped_) {
        RollUp(false);
      } else {
        DropDown();
      }
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_F4:
          if (dropped_) {
            RollUp(true);
          } else {
            DropDown();
          }
          break;
        // Enter and Escape have no effect on a closed list, because RollUp returns at once.
        case VK_RETURN: RollUp(true); break;
        case VK_ESCAPE: RollUp(false); break;
        case VK_UP: Step(-1); break;
        case VK_DOWN: Step(1); break;
        default: break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_DOWN || wParam == VK_UP) {
        if (dropped_) {
          RollUp(true);
        } else {
          DropDown();
        }
        return 0;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_ENABLE:
      // The edit field is a window with its own enabled state, so it has to be switched along with
      // the combo box.
      if (edit_) EnableWindow(edit_, static_cast<BOOL>(wParam));
      if (!wParam && dropped_) RollUp(false);
      Invalidate();
      return 0;
    case WM_SETFONT:
      if (edit_) SendMessageW(edit_, WM_SETFONT, wParam, lParam);
      return Control::Handle(message, wParam, lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
      // The parts' colours are the parent's to choose.
      if (const HWND parent = Parent()) return SendMessageW(parent, message, wParam, lParam);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_PAINT: Paint(); return 0;

    case CB_ADDSTRING: return Items(ItemOp::Add, wParam, lParam);
    case CB_INSERTSTRING: return Items(ItemOp::Insert, wParam, lParam);
    case CB_DELETESTRING: return Items(ItemOp::Delete, wParam, lParam);
    case CB_RESETCONTENT: return Items(ItemOp::Reset, wParam, lParam);
    case CB_GETCOUNT: return Items(ItemOp::Count, wParam, lParam);
    case CB_GETLBTEXT: return Items(ItemOp::Text, wParam, lParam);
    case CB_GETLBTEXTLEN: return Items(ItemOp::TextLength, wParam, lParam);
    case CB_FINDSTRING: return Items(ItemOp::Find, wParam, lParam);
    case CB_FINDSTRINGEXACT: return Items(ItemOp::FindExact, wParam, lParam);
    case CB_SELECTSTRING: return Items(ItemOp::Select, wParam, lParam);
    case CB_GETITEMDATA: return Items(ItemOp::GetData, wParam, lParam);
    case CB_SETITEMDATA: return Items(ItemOp::SetData, wParam, lParam);
    case CB_GETCURSEL: return list_.selection;
    case CB_SETCURSEL: {
      const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
      // An index out of range, -1 included, clears the selection. The result is then CB_ERR, even
      // when clearing was what the caller wanted. No CBN_SELCHANGE is sent for changes made by
      // message.
      list_.selection = list_.Valid(index) ? index : -1;
      ShowSelection();
      return list_.Valid(index) ? index : CB_ERR;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) {
        DropDown();
      } else {
        // Closing by message is quiet: the parent gets CBN_CLOSEUP but no verdict on the
        // selection.
        RollUp(false, true);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return dropped_ ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return CB_ERR;
      *rect = DroppedRect();
      return TRUE;
    }
    case CB_SETDROPPEDWIDTH: {
      const auto width = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (width < 0) return CB_ERR;
      droppedWidth_ = width;
      // Returns the width in effect, which may be larger than the one asked for.
      return DroppedWidth();
    }
    case CB_GETDROPPEDWIDTH: return DroppedWidth();
    case CB_SETITEMHEIGHT: {
      const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
      const auto height = static_cast<int>(lParam);
      // Index -1 means the field; any index from 0 up sets the one height that all items share.
      if (height < 1 || height > 255 || index < -1) return CB_ERR;
      (index == -1 ? fieldHeight_ : itemHeight_) = height;
      Layout();
      Invalidate();
      return 0;
    }
    case CB_GETITEMHEIGHT:
      return static_cast<int>(static_cast<INT_PTR>(wParam)) == -1 ? FieldHeight() : ItemHeight();
    case CB_SETMINVISIBLE: {
      const auto count = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (count < 1) return FALSE;
      minVisible_ = count;
      return TRUE;
    }
    case CB_GETMINVISIBLE: return minVisible_;
    case CB_LIMITTEXT:
      if (!edit_) return CB_ERR;
      SendMessageW(edit_, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_SETEDITSEL:
      if (!edit_) return CB_ERR;
      // Both halves are sign-extended, so 0xFFFF becomes -1. A start of 0 with an end of -1 thus
      // reaches the edit field as its request to select all.
      SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))))),
                   static_cast<LPARAM>(static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))));
      return TRUE;
    case CB_GETEDITSEL:
      if (!edit_) return CB_ERR;
      return SendMessageW(edit_, EM_GETSEL, wParam, lParam);
    case CB_GETCOMBOBOXINFO: {
      auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
      if (!info || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
      Info(*info);
      return TRUE;
    }
    default: return Control::Handle(message, wParam, lParam);
  }
}

// Converts a point in the list to an item, or -1 when it is outside or past the last item. With
// 16-pixel items, y 35 gives item 2.
int ComboList::IndexAt(POINT point) const {
  const auto combo = StateOf<ComboBox>(combo_);
  if (!combo) return -1;
  // At least 1, so the division below cannot be by zero.
  const int height = std::max(combo->ListDrawing().itemHeight, 1);
  // There is no scrolling: a press below the shown part takes the item
  // that would be there.
  if (point.x < 0 || point.y < 0 || point.x >= ClientSize().cx) return -1;
  const int index = point.y / height;
  return combo->List().Valid(index) ? index : -1;
}

LRESULT ComboList::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (create) combo_ = static_cast<HWND>(create->lpCreateParams);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // The press is swallowed because the choice is made on release, at whichever item the pointer
    // is over by then.
    case WM_LBUTTONDOWN: return 0;
    case WM_LBUTTONUP: {
      const int index = IndexAt(PointOf(lParam));
      if (index < 0) return 0;
      if (const auto combo = StateOf<ComboBox>(combo_)) combo->Choose(index);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      const HDC dc = BeginPaint(hwnd, &ps);
      if (const auto combo = StateOf<ComboBox>(combo_)) {
        const ItemDrawing how = combo->ListDrawing();
        // An owner-drawing parent picks its own font, so the combo box's font is selected only for
        // text drawn here, and only if the handle really is a font.
        if (!how.ownerDraw && dc && how.font && GetObjectType(how.font) == OBJ_FONT) SelectObject(dc, how.font);
        DrawListItems(dc, how, combo->List(), ClientSize().cy, false, !combo->Enabled());
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case LB_GETCOUNT:
    case LB_GETCURSEL:
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    case LB_GETITEMDATA:
    case LB_GETITEMHEIGHT: {
      // The list answers what it shows from its combo box.
      static constexpr std::pair<UINT, UINT> kAsCombo[] = {
          {LB_GETCOUNT, CB_GETCOUNT},       {LB_GETCURSEL, CB_GETCURSEL},     {LB_GETTEXT, CB_GETLBTEXT},
          {LB_GETTEXTLEN, CB_GETLBTEXTLEN}, {LB_GETITEMDATA, CB_GETITEMDATA}, {LB_GETITEMHEIGHT, CB_GETITEMHEIGHT}};
      // LB_GETITEMHEIGHT is forwarded with index 0, whatever the caller passed, because -1 would
      // give the height of the field instead of the items.
      for (const auto& [lb, cb] : kAsCombo)
        if (lb == message) return IsWindow(combo_) ? SendMessageW(combo_, cb, message == LB_GETITEMHEIGHT ? 0 : wParam, lParam) : LB_ERR;
      return LB_ERR;
    }
    default: return Control::Handle(message, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS turns a quick second press into WM_LBUTTONDBLCLK, which the combo box handles like a
// first press, so quick clicks keep opening and closing the list.
void RegisterComboBox() {
  RegisterBuiltIn(WC_COMBOBOXW, &ClassProc<ComboBox>, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW);
  RegisterBuiltIn(WC_COMBOLBOXW, &ClassProc<ComboList>, CS_DBLCLKS | CS_SAVEBITS);
}

}  // namespace compat::controls

extern "C" {

// The caller must fill in `cbSize` beforehand. A null pointer, a wrong size or a window without
// combo box state fails with ERROR_INVALID_PARAMETER, and `info` is left untouched.
BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info) {
  const auto state = compat::controls::StateOf<compat::controls::ComboBox>(combo);
  if (!info || info->cbSize != sizeof(COMBOBOXINFO) || !state) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  state->Info(*info);
  return TRUE;
}

}  // extern "C"
