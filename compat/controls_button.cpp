// The "Button" class: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons (compat/controls.h).
#include <vector>

#include "compat/controls_internal.h"
#include "compat/icon.h"
#include "compat/system_metrics.h"
#include "compat/window_state.h"

namespace compat::controls {
namespace {

// Implements the "Button" window class and the dialog helpers that set and read checks by control
// id. Messages enter through Handle, which keeps the push, focus and check state and passes the
// rest to Control. Mouse input, the space key and BM_CLICK all end in Click, which first updates
// an automatic check and then sends BN_CLICKED to the parent. Check changes travel as BM_SETCHECK
// messages, even from a button to itself, so a subclass procedure sees them. Focus changes and
// notifications can run foreign code that destroys the window, so alive is tested before work
// continues after them.
class Button : public Control {
 public:
  using Control::Control;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  DWORD Kind() const { return Style() & BS_TYPEMASK; }
  bool Checkable() const {
    switch (Kind()) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return true;
      default: return false;
    }
  }
  bool Radio() const { return Kind() == BS_RADIOBUTTON || Kind() == BS_AUTORADIOBUTTON; }
  bool ThreeState() const { return Kind() == BS_3STATE || Kind() == BS_AUTO3STATE; }
  bool PushLike() const {
    const DWORD kind = Kind();
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_PUSHBOX || kind == BS_USERBUTTON;
  }
  LRESULT DialogCode() const;
  void Press();
  void Release(bool inside);
  // The click itself: the automatic check, then BN_CLICKED.
  void Click();
  // The other radio buttons of this one's group.
  std::vector<HWND> GroupSiblings() const;
  void SetCheck(UINT value);
  void Paint();

  UINT check_ = BST_UNCHECKED;
  bool pushed_ = false;
  bool focused_ = false;
  // Set by a mouse press and required by Release. It is kept apart from pushed_, which BM_SETSTATE
  // and the space key also change without a mouse press.
  bool captured_ = false;
  bool spaceDown_ = false;
  bool clicking_ = false;  // inside BM_CLICK
  // One slot serves icons and bitmaps, with imageType_ telling which kind it holds. The class only
  // stores the handle and does not free it.
  HANDLE image_ = nullptr;
  UINT imageType_ = IMAGE_ICON;
};

// Click relies on the DLGC_RADIOBUTTON bit given here to recognise radio buttons among the
// siblings of a group.
LRESULT Button::DialogCode() const {
  switch (Kind()) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_PUSHBOX:
    case BS_USERBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

void Button::Press() {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // SetFocus runs the focus handlers of both windows before it returns, and one of them may have
  // destroyed this button.
  if (!alive) return;
  captured_ = true;
  pushed_ = true;
  Invalidate();
}

void Button::Release(bool inside) {
  // A release counts only after a press on this button. Losing the focus or being disabled in
  // between clears captured_, so the release then does nothing.
  if (!captured_) return;
  captured_ = false;
  pushed_ = false;
  Invalidate();
  // The push state is reset before the click because the parent may do anything in BN_CLICKED,
  // including destroying the button.
  if (inside) Click();
}

std::vector<HWND> Button::GroupSiblings() const {
  std::vector<HWND> siblings;
  const HWND parent = GetAncestor(hwnd, GA_PARENT);
  if (!parent) return siblings;
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) siblings.push_back(w);
  size_t self = 0;
  while (self < siblings.size() && siblings[self] != hwnd) ++self;
  // Also covers a button that is no longer among its parent's children; the scans below need a
  // valid self index.
  if (self == siblings.size()) return {};
  const auto grouped = [&](size_t i) { return (GetWindowLongPtrW(siblings[i], GWL_STYLE) & WS_GROUP) != 0; };
  // Walks back to the nearest WS_GROUP window, self included, then forward to the next one, which
  // stays outside. With WS_GROUP on children 1 and 4 and self at 2, first is 1 and end is 4, so
  // children 1 and 3 are returned. Without any WS_GROUP, all siblings form one group.
  size_t first = self;
  while (first > 0 && !grouped(first)) --first;
  size_t end = self + 1;
  while (end < siblings.size() && !grouped(end)) ++end;
  std::vector<HWND> group;
  for (size_t i = first; i < end; ++i)
    if (i != self) group.push_back(siblings[i]);
  return group;
}

void Button::Click() {
  switch (Kind()) {
    case BS_AUTOCHECKBOX:
      SendMessageW(hwnd, BM_SETCHECK, check_ == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    // Steps 0, 1, 2 and back to 0: unchecked, checked, indeterminate, unchecked.
    case BS_AUTO3STATE: SendMessageW(hwnd, BM_SETCHECK, (check_ + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
      SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      // The group may hold other kinds of control, so each window is asked for its dialog code
      // first. The list is a snapshot, and IsWindow skips windows destroyed by an earlier message.
      for (HWND other : GroupSiblings())
        if (IsWindow(other) && (SendMessageW(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
          SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
      break;
    default: break;
  }
  if (alive) Command(BN_CLICKED);
}

void Button::SetCheck(UINT value) {
  if (!Checkable()) return;
  // Any nonzero value becomes a plain check, so BST_INDETERMINATE sent to a two-state box checks
  // it. Only the three-state kinds keep it as it is.
  UINT next = value == BST_UNCHECKED ? BST_UNCHECKED : BST_CHECKED;
  if (value == BST_INDETERMINATE && ThreeState()) next = BST_INDETERMINATE;
  if (Radio()) {
    // The tab key reaches the checked button of a group.
    const DWORD style = Style();
    const DWORD wanted = next == BST_CHECKED ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    // This runs even when the check stays the same, so a repeated BM_SETCHECK still brings
    // WS_TABSTOP in line with it.
    if (wanted != style) SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wanted));
  }
  if (next != check_) {
    check_ = next;
    Invalidate();
  }
}

void Button::Paint() {
  PAINTSTRUCT ps{};
  const HDC dc = BeginPaint(hwnd, &ps);
  const SIZE size = ClientSize();
  RECT rect{0, 0, size.cx, size.cy};
  if (Kind() == BS_OWNERDRAW) {
    UINT state = 0;
    if (pushed_) state |= ODS_SELECTED;
    if (focused_) state |= ODS_FOCUS;
    if (!Enabled()) state |= ODS_DISABLED;
    DRAWITEMSTRUCT record{ODT_BUTTON, static_cast<UINT>(Id()), 0, ODA_DRAWENTIRE, state, hwnd, dc, rect, 0};
    if (const HWND parent = Parent())
      SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&record));
  } else {
    AskColors(PushLike() ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, dc);
    // A font handle whose object has been deleted fails the type test, and the device context
    // keeps the font it has.
    if (dc && font && GetObjectType(font) == OBJ_FONT) SelectObject(dc, font);
    if (image_ && imageType_ == IMAGE_ICON) DrawIconEx(dc, 0, 0, static_cast<HICON>(image_), 0, 0, 0, nullptr, DI_NORMAL);
    // With BS_ICON or BS_BITMAP the caption is left out, even if no image has been set.
    if (!(Style() & (BS_ICON | BS_BITMAP))) {
      const std::u16string text = WindowText(hwnd);
      UINT format = DT_SINGLELINE | DT_VCENTER;
      if (PushLike()) {
        format |= DT_CENTER;
      } else if (Checkable()) {
        // Leaves room for the check mark and a gap of 4 pixels before the caption.
        rect.left += GetSystemMetrics(SM_CXMENUCHECK) + 4;
      }
      if (!text.empty()) DrawLabel(dc, text, rect, format);
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT Button::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST: return Kind() == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_GETDLGCODE: return DialogCode();
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (Kind() == BS_GROUPBOX) return 0;
      Press();
      // The second press of a double click has already gone through Press, so its release clicks
      // again in addition to this notification.
      if (alive && message == WM_LBUTTONDBLCLK &&
          ((Style() & BS_NOTIFY) || Radio() || Kind() == BS_OWNERDRAW || Kind() == BS_USERBUTTON))
        Command(BN_DOUBLECLICKED);
      return 0;
    case WM_LBUTTONUP: Release(clicking_ || Inside(PointOf(lParam), ClientSize())); return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && Kind() != BS_GROUPBOX) {
        spaceDown_ = true;
        pushed_ = true;
        Invalidate();
      }
      return 0;
    case WM_KEYUP:
      // A space released here without having been pressed here, for example after the focus moved
      // in between, does not click.
      if (wParam == VK_SPACE && spaceDown_) {
        spaceDown_ = false;
        pushed_ = false;
        Invalidate();
        Click();
      }
      return 0;
    case BM_CLICK:
      if (!Enabled() || Kind() == BS_GROUPBOX) return 0;
      // As the platform does: the press and the release go through the
      // procedure (subclasses see them), and the release counts as inside.
      clicking_ = true;
      SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      if (alive) SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      clicking_ = false;
      return 0;
    case BM_GETCHECK: return Checkable() ? static_cast<LRESULT>(check_) : 0;
    case BM_SETCHECK: SetCheck(static_cast<UINT>(wParam)); return 0;
    case BM_GETSTATE:
      // A checked check box that is pushed and focused answers 1 | 4 | 8 = 13.
      return static_cast<LRESULT>((Checkable() ? check_ : 0) | (pushed_ ? BST_PUSHED : 0) | (focused_ ? BST_FOCUS : 0));
    case BM_SETSTATE:
      pushed_ = wParam != 0;
      Invalidate();
      return 0;
    case BM_SETSTYLE: {
      // The button kind lies in the low word and is replaced whole, while WS_ styles in the high
      // word, such as WS_TABSTOP and WS_GROUP, survive.
      const DWORD style = (Style() & 0xFFFF0000u) | LOWORD(static_cast<DWORD_PTR>(wParam));
      SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
      if (lParam) Invalidate();
      return 0;
    }
    // Asking for the kind that is not stored answers 0, even though an image of the other kind is
    // set.
    case BM_GETIMAGE: return static_cast<UINT>(wParam) == imageType_ ? reinterpret_cast<LRESULT>(image_) : 0;
    case BM_SETIMAGE: {
      if (wParam != IMAGE_ICON && wParam != IMAGE_BITMAP) return 0;
      const HANDLE old = image_;
      image_ = reinterpret_cast<HANDLE>(lParam);
      imageType_ = static_cast<UINT>(wParam);
      Invalidate();
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETFOCUS:
      focused_ = true;
      Invalidate();
      if (Style() & BS_NOTIFY) Command(BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      // Drops any press in progress, by mouse or space key, so that its later release does not
      // click.
      captured_ = false;
      spaceDown_ = false;
      pushed_ = false;
      Invalidate();
      if (Style() & BS_NOTIFY) Command(BN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      if (!wParam) {
        captured_ = false;
        pushed_ = false;
      }
      Invalidate();
      return 0;
    case WM_SETTEXT: {
      // DefWindowProcW stores the text first; the repaint then reads the new caption through
      // WindowText.
      const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
      Invalidate();
      return result;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    default: return Control::Handle(message, wParam, lParam);
  }
}

}  // namespace

void RegisterButton() {
  // CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK; without it Handle would see two
  // plain presses and BN_DOUBLECLICKED would not be sent.
  RegisterBuiltIn(WC_BUTTONW, &ClassProc<Button>, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW);
}

}  // namespace compat::controls

extern "C" {

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  const HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  const HWND item = GetDlgItem(dialog, id);
  // The answer 0 is ambiguous: it can mean a missing item, an unchecked button or a button kind
  // without a check.
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!IsWindow(dialog) || dialog == GetDesktopWindow()) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // The children are collected first because a BM_SETCHECK handler may reorder or destroy windows
  // while the loop runs.
  std::vector<HWND> children;
  for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) children.push_back(w);
  for (HWND child : children) {
    const int id = GetDlgCtrlID(child);
    // With first 10, last 12 and check 11, items 10 and 12 are unchecked here and 11 is checked
    // afterwards. An id outside the range is still checked below, and a missing one still gives
    // TRUE.
    if (id >= first && id <= last && id != check) SendMessageW(child, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  if (const HWND checked = GetDlgItem(dialog, check)) SendMessageW(checked, BM_SETCHECK, BST_CHECKED, 0);
  return TRUE;
}

}  // extern "C"
