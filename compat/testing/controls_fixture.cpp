/*
 * Puts a visible parent window around the controls under test, turns the messages they send it
 * into Notice records and lets the test choose the result. ParentProc filters with Recorded, has
 * Read copy the message and its payload, stores the notice, and then asks the test's answer
 * function. The window procedure finds the fixture through the static current_, which the
 * constructor sets and the destructor clears, so one fixture at a time gets notices. Codes and Of
 * search what was stored, in order of arrival.
 */
#include "compat/testing/controls_fixture.h"

#include <mutex>

#include "compat/window_geometry.h"

namespace compat::testing {

ControlsTest* ControlsTest::current_ = nullptr;

namespace {

// Every test builds a new fixture but nothing here unregisters the class, so the once_flag keeps
// registration to a single run per process.
void RegisterParentClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      return DefWindowProcW(w, m, wp, lp);
    };
    wc.lpszClassName = kControlParentClass;
    RegisterClassW(&wc);
  });
}

// Decides what reaches `notices` and the answer function. A message added here also needs a case
// in Read, or its notice holds just the raw parameters with no sender, id or code.
bool Recorded(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CONTEXTMENU: return true;
    default: return false;
  }
}

// What the control shows of its state when it tells its parent.
LRESULT StateOf(HWND control) {
  WCHAR name[64] = {};
  GetClassNameW(control, name, 64);
  // Held as a string so that the tests below compare characters, case included, and not addresses.
  // A control of another class reports 0.
  const std::u16string cls = name;
  if (cls == WC_BUTTONW) return SendMessageW(control, BM_GETCHECK, 0, 0);
  if (cls == WC_COMBOBOXW) return SendMessageW(control, CB_GETCURSEL, 0, 0);
  if (cls == WC_LISTBOXW) return SendMessageW(control, LB_GETCURSEL, 0, 0);
  if (cls == TRACKBAR_CLASSW) return SendMessageW(control, TBM_GETPOS, 0, 0);
  return 0;
}

Notice Read(UINT message, WPARAM wParam, LPARAM lParam) {
  Notice n;
  n.message = message;
  n.wParam = wParam;
  n.lParam = lParam;
  switch (message) {
    case WM_COMMAND:
      // A menu or accelerator command has no control and leaves this null. As an example, wParam
      // 0x00010005 gives id 5 and code 1.
      n.from = reinterpret_cast<HWND>(lParam);
      n.id = LOWORD(wParam);
      n.code = HIWORD(wParam);
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      n.from = reinterpret_cast<HWND>(lParam);
      // The window's own scroll bars send lParam 0, so there may be no control to ask for an id.
      n.id = n.from ? GetDlgCtrlID(n.from) : 0;
      n.code = LOWORD(wParam);
      // The cast to SHORT keeps the sign: a high word of 0xFFFF becomes -1, not 65535.
      n.position = static_cast<SHORT>(HIWORD(wParam));
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      n.from = reinterpret_cast<HWND>(lParam);
      n.id = n.from ? GetDlgCtrlID(n.from) : 0;
      break;
    case WM_CONTEXTMENU:
      // Here the window comes in wParam, since lParam carries the screen position.
      n.from = reinterpret_cast<HWND>(wParam);
      n.id = n.from ? GetDlgCtrlID(n.from) : 0;
      break;
    case WM_DRAWITEM:
      n.draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      n.from = n.draw.hwndItem;
      n.id = static_cast<int>(n.draw.CtlID);
      break;
    case WM_MEASUREITEM:
      n.measure = *reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
      // The record names no window, so `from` stays null: Codes finds no such notice when given a
      // control, and stateThen remains 0.
      n.id = static_cast<int>(n.measure.CtlID);
      break;
    case WM_DELETEITEM:
      n.deleted = *reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
      n.from = n.deleted.hwndItem;
      n.id = static_cast<int>(n.deleted.CtlID);
      break;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      n.from = hdr->hwndFrom;
      n.id = static_cast<int>(hdr->idFrom);
      n.idFrom = hdr->idFrom;
      // Notification codes are small negative numbers held in a UINT: NM_CLICK, 0U - 2, is stored
      // as -2. The unsigned copy below is what gets compared with the platform's constants.
      n.code = static_cast<int>(hdr->code);
      const UINT code = hdr->code;
      // NMHDR is just the head of a longer record whose type depends on the code, so each copy is
      // made only for codes that carry that type; another cast would read past what was sent.
      if (code == UDN_DELTAPOS) n.updown = *reinterpret_cast<const NMUPDOWN*>(lParam);
      if (code == LVN_ITEMCHANGING || code == LVN_ITEMCHANGED || code == LVN_INSERTITEM || code == LVN_DELETEITEM ||
          code == LVN_DELETEALLITEMS)
        n.listView = *reinterpret_cast<const NMLISTVIEW*>(lParam);
      if (code == LVN_KEYDOWN) n.key = *reinterpret_cast<const NMLVKEYDOWN*>(lParam);
      if ((code == NM_CLICK || code == NM_DBLCLK || code == NM_RCLICK) && n.from) {
        WCHAR name[64] = {};
        GetClassNameW(n.from, name, 64);
        // Several control classes send the click codes, but the list view is the one that sends
        // NMITEMACTIVATE with them, so the code alone does not settle the type.
        if (std::u16string(name) == WC_LISTVIEWW) n.activate = *reinterpret_cast<const NMITEMACTIVATE*>(lParam);
      }
      if (code == TVN_SELCHANGINGW || code == TVN_SELCHANGEDW || code == TVN_DELETEITEMW ||
          code == TVN_ITEMEXPANDINGW || code == TVN_ITEMEXPANDEDW)
        n.tree = *reinterpret_cast<const NMTREEVIEWW*>(lParam);
      if (code == DTN_DATETIMECHANGE) n.dateTime = *reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
      break;
    }
    default: break;
  }
  // WM_DELETEITEM can come while the control is being emptied or destroyed, so the control is not
  // queried then.
  if (n.from && IsWindow(n.from) && message != WM_DELETEITEM) n.stateThen = StateOf(n.from);
  return n;
}

}  // namespace

LRESULT ControlsTest::ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlsTest* test = current_;
  if (!test || !Recorded(message)) return DefWindowProcW(window, message, wParam, lParam);
  test->notices.push_back(Read(message, wParam, lParam));
  // A returned value, 0 included, ends the message here. No function, or nullopt from it, lets
  // DefWindowProcW produce the result.
  if (test->answer)
    if (const auto result = test->answer(test->notices.back(), lParam)) return *result;
  return DefWindowProcW(window, message, wParam, lParam);
}

ControlsTest::ControlsTest() {
  RegisterParentClass();
  current_ = this;
  parent_ = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{100, 100, 500, 400}, u"Controls", kControlParentClass);
  // The class procedure merely forwards to DefWindowProcW; ParentProc takes over once the window
  // exists, so messages of its creation are not recorded.
  if (parent_) SetWindowLongPtrW(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ParentProc));
}

ControlsTest::~ControlsTest() {
  // The parent hears of its controls going away (WM_DELETEITEM, ...) while
  // the fixture is still whole; later messages go to DefWindowProcW.
  if (parent_ && IsWindow(parent_)) DestroyWindow(parent_);
  current_ = nullptr;
}

HWND ControlsTest::Make(LPCWSTR className, DWORD style, int id, const RECT& rect, LPCWSTR text, HWND owner,
                        DWORD exStyle) {
  // A control made under another `owner` sends its notifications to that window, not to the
  // recording parent.
  return MakeWindow(owner ? owner : parent_, WS_CHILD | WS_VISIBLE | style, id, rect, text, className, exStyle);
}

// Each match adds one entry, also for messages without a code: three WM_DRAWITEM notices give
// three zeros, so the size serves as a count.
std::vector<int> ControlsTest::Codes(UINT message, HWND from) const {
  std::vector<int> out;
  for (const Notice& n : notices)
    if (n.message == message && (!from || n.from == from)) out.push_back(n.code);
  return out;
}

// The code is optional because 0 is a real one: BN_CLICKED is 0 and must be distinguishable from
// no filter.
std::vector<Notice> ControlsTest::Of(UINT message, std::optional<int> code) const {
  std::vector<Notice> out;
  for (const Notice& n : notices)
    if (n.message == message && (!code || n.code == *code)) out.push_back(n);
  return out;
}

}  // namespace compat::testing
