// The "Edit" class (compat/controls.h).
#include <algorithm>
#include <optional>

#include "compat/codepage.h"
#include "compat/controls_internal.h"
#include "compat/window_state.h"

namespace compat::controls {
namespace {

constexpr size_t kDefaultLimit = 32767;
constexpr WCHAR kCtrlZ = 26;

// text_ is the master copy and the window title follows it. Positions count UTF-16 units, and
// selStart_ <= selEnd_ <= text_.size() holds between messages, with caret_ at one end of the
// selection, so the erase and replace calls can use them without range checks.
class Edit : public Control {
 public:
  using Control::Control;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool Multiline() const { return (Style() & ES_MULTILINE) != 0; }
  bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
  // Keeps the window's title (FindWindowExW reads it) equal to the text.
  void SyncTitle() { DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text_.c_str())); }
  void Changed();
  // Replaces the selection with `insert` as far as the limit allows.
  // `typed`: a character of the user's (refused whole when it does not fit,
  // and part of the current run of typing for undo).
  bool Replace(std::u16string insert, bool typed, bool canUndo);
  void Erase(size_t from, size_t to);
  void Type(WCHAR c);
  LRESULT Undo();
  void SetSelection(LONG_PTR start, LONG_PTR end);
  void MoveCaret(size_t at) { SetSelection(static_cast<LONG_PTR>(at), static_cast<LONG_PTR>(at)); }
  size_t IndexAt(POINT point) const;
  void Paint();

  std::u16string text_;
  size_t selStart_ = 0;
  size_t selEnd_ = 0;
  size_t caret_ = 0;
  size_t limit_ = kDefaultLimit;
  // No value means there is nothing to undo; an empty string is a real state to go back to.
  std::optional<std::u16string> undo_;
  bool typing_ = false;  // a run of typing is open: undo_ holds the text before it
  bool modified_ = false;
  bool focused_ = false;
  WCHAR passwordChar_ = u'*';
};

// Runs after text_ and the selection are final, since the parent may read or even change the edit
// while it handles EN_UPDATE. The title is synced first so that it already shows the new text by
// then. alive is tested afterwards because the handler may have destroyed the window.
void Edit::Changed() {
  modified_ = true;
  SyncTitle();
  Invalidate();
  Command(EN_UPDATE);
  if (alive) Command(EN_CHANGE);
}

// The limit counts the text without the selection: with limit 3, text "zbc" and "b" selected, kept
// is 2 and room is 1, so "123" from EM_REPLACESEL is cut to "1". A refused character leaves text,
// selection and undo state as they were. The result is true even after a cut.
bool Edit::Replace(std::u16string insert, bool typed, bool canUndo) {
  const size_t kept = text_.size() - (selEnd_ - selStart_);
  // WM_SETTEXT can leave a text longer than the limit, so the subtraction is made only when it
  // cannot wrap below zero.
  const size_t room = kept >= limit_ ? 0 : limit_ - kept;
  const bool cut = insert.size() > room;
  if (cut && typed) {
    Command(EN_MAXTEXT);
    return false;
  }
  if (cut) insert.resize(room);
  if (typed) {
    // Only the first edit of a run saves the text, so one undo takes back the whole run.
    if (!typing_) undo_ = text_;
    typing_ = true;
  } else {
    typing_ = false;
    if (canUndo) {
      undo_ = text_;
    } else {
      undo_.reset();
    }
  }
  text_.replace(selStart_, selEnd_ - selStart_, insert);
  caret_ = selStart_ + insert.size();
  selStart_ = selEnd_ = caret_;
  if (cut) Command(EN_MAXTEXT);
  if (alive) Changed();
  return true;
}

// Shares the run flag with typing, so characters typed and then backspaced are undone together.
// The callers make sure that from < to <= text_.size().
void Edit::Erase(size_t from, size_t to) {
  if (!typing_) undo_ = text_;
  typing_ = true;
  text_.erase(from, to - from);
  caret_ = selStart_ = selEnd_ = from;
  Changed();
}

void Edit::Type(WCHAR c) {
  if (c == kCtrlZ) {
    Undo();
    return;
  }
  if (ReadOnly()) return;
  if (c == VK_BACK) {
    if (selStart_ != selEnd_) {
      Erase(selStart_, selEnd_);
    } else if (caret_ > 0) {
      // A line break is stored as two units, so both go together; half a pair would no longer be
      // found by EM_GETLINECOUNT, which searches for "\r\n".
      const bool lineBreak = Multiline() && caret_ >= 2 && text_.compare(caret_ - 2, 2, u"\r\n") == 0;
      Erase(caret_ - (lineBreak ? 2 : 1), caret_);
    }
    return;
  }
  std::u16string insert(1, c);
  if (c == u'\r') {
    if (!Multiline()) return;
    insert = u"\r\n";
  } else if (c == u'\t') {
    if (!Multiline()) return;
  } else if (c < 0x20) {
    return;
  }
  const DWORD style = Style();
  if ((style & ES_NUMBER) && !(c >= u'0' && c <= u'9')) return;
  if (style & ES_UPPERCASE) {
    insert[0] = compat::UpcaseUnit(insert[0]);
  } else if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') {
    insert[0] = static_cast<WCHAR>(c + 0x20);
  }
  Replace(std::move(insert), true, true);
}

LRESULT Edit::Undo() {
  typing_ = false;
  if (!undo_) return Multiline() ? FALSE : TRUE;
  // Swapping keeps the undone text, so a second undo puts it back. It has to come before
  // Changed(), whose EN_UPDATE handler may empty undo_ or ask for another undo.
  std::swap(text_, *undo_);
  caret_ = selStart_ = selEnd_ = text_.size();
  Changed();
  return TRUE;
}

// Start -1 drops the selection at the caret; any other negative value means the end of the text.
// In "abcdef", (0, -1) selects 0 to 6, (3, 99) selects 3 to 6, and (5, 1) selects 1 to 5 with the
// caret at 1. Each call ends the typing run, so the next edit saves its own undo text.
void Edit::SetSelection(LONG_PTR start, LONG_PTR end) {
  typing_ = false;
  const size_t length = text_.size();
  if (start == -1) {
    selStart_ = selEnd_ = caret_;
    return;
  }
  const auto clamp = [length](LONG_PTR v) { return v < 0 ? length : std::min(static_cast<size_t>(v), length); };
  const size_t s = clamp(start);
  const size_t e = clamp(end);
  selStart_ = std::min(s, e);
  selEnd_ = std::max(s, e);
  caret_ = e;
  Invalidate();
}

// Subtracts the 1 pixel margin that Paint() uses and rounds to the nearest boundary: at width 7, x
// 24 gives (23 + 3) / 7 = 3 and x 27 gives 4. A multi-line edit does no hit test, so a press puts
// the caret at the end.
size_t Edit::IndexAt(POINT point) const {
  if (Multiline()) return text_.size();
  const int width = std::max(CharWidth(), 1);
  const int x = std::max<int>(point.x - 1, 0);
  return std::min(static_cast<size_t>((x + width / 2) / width), text_.size());
}

void Edit::Paint() {
  PAINTSTRUCT ps{};
  const HDC dc = BeginPaint(hwnd, &ps);
  AskColors(ReadOnly() || !Enabled() ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc);
  if (dc && font && GetObjectType(font) == OBJ_FONT) SelectObject(dc, font);
  const SIZE size = ClientSize();
  const RECT rect{1, 1, std::max<LONG>(size.cx - 1, 1), std::max<LONG>(size.cy - 1, 1)};
  const bool masked = (Style() & ES_PASSWORD) && passwordChar_;
  const std::u16string shown = masked ? std::u16string(text_.size(), passwordChar_) : text_;
  if (!shown.empty())
    DrawLabel(dc, shown, rect, Multiline() ? (DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX) : (DT_SINGLELINE | DT_NOPREFIX));
  EndPaint(hwnd, &ps);
}

LRESULT Edit::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (create && create->lpszName) text_ = create->lpszName;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (Multiline() ? DLGC_WANTALLKEYS : 0);
    case WM_SETTEXT:
      // Setting the text skips the limit and the style filters and starts afresh: caret first,
      // nothing to undo, not modified.
      text_ = TextArg(lParam);
      selStart_ = selEnd_ = caret_ = 0;
      undo_.reset();
      typing_ = false;
      modified_ = false;
      SyncTitle();
      Invalidate();
      if (!Multiline()) {
        Command(EN_UPDATE);
        if (alive) Command(EN_CHANGE);
      }
      return TRUE;
    case WM_GETTEXT: return CopyOut(text_, reinterpret_cast<LPWSTR>(lParam), static_cast<size_t>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(text_.size());
    case WM_CHAR: Type(static_cast<WCHAR>(wParam)); return 0;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_DELETE:
          if (ReadOnly()) break;
          if (selStart_ != selEnd_) {
            Erase(selStart_, selEnd_);
          } else if (caret_ < text_.size()) {
            const bool lineBreak = Multiline() && text_.compare(caret_, 2, u"\r\n") == 0;
            Erase(caret_, caret_ + (lineBreak ? 2 : 1));
          }
          break;
        case VK_LEFT: MoveCaret(caret_ ? caret_ - 1 : 0); break;
        case VK_RIGHT: MoveCaret(std::min(caret_ + 1, text_.size())); break;
        case VK_HOME: MoveCaret(0); break;
        case VK_END: MoveCaret(text_.size()); break;
        default: break;
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus makes the parent hear EN_SETFOCUS, and its handler may destroy the edit.
      if (!alive) return 0;
      MoveCaret(IndexAt(PointOf(lParam)));
      return 0;
    }
    case WM_SETFOCUS:
      focused_ = true;
      Invalidate();
      Command(EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      typing_ = false;
      Invalidate();
      Command(EN_KILLFOCUS);
      return 0;
    case EM_GETSEL: {
      if (auto* start = reinterpret_cast<DWORD*>(wParam)) *start = static_cast<DWORD>(selStart_);
      if (auto* end = reinterpret_cast<DWORD*>(lParam)) *end = static_cast<DWORD>(selEnd_);
      return MAKELRESULT(static_cast<WORD>(std::min<size_t>(selStart_, 0xFFFF)),
                         static_cast<WORD>(std::min<size_t>(selEnd_, 0xFFFF)));
    }
    case EM_SETSEL:
      // Narrowing to int makes 0xFFFFFFFF count as -1 even when it arrives zero-extended in a
      // 64-bit parameter.
      SetSelection(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
      return 0;
    case EM_REPLACESEL: Replace(TextArg(lParam), false, wParam != 0); return 0;
    case EM_LIMITTEXT: {
      const auto limit = static_cast<UINT>(wParam);
      limit_ = limit ? limit : (Multiline() ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(limit_);
    case EM_CANUNDO: return undo_ ? TRUE : FALSE;
    case EM_UNDO: return Undo();
    case EM_EMPTYUNDOBUFFER:
      undo_.reset();
      // Closing the run matters: with typing_ still true the next character would save no text,
      // and undo_ would stay empty.
      typing_ = false;
      return 0;
    case EM_GETMODIFY: return modified_ ? TRUE : FALSE;
    case EM_SETMODIFY: modified_ = wParam != 0; return 0;
    case EM_GETLINECOUNT: {
      if (!Multiline()) return 1;
      size_t lines = 1;
      for (size_t at = text_.find(u"\r\n"); at != std::u16string::npos; at = text_.find(u"\r\n", at + 2)) ++lines;
      return static_cast<LRESULT>(lines);
    }
    case EM_SETREADONLY: {
      const DWORD style = Style();
      SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      Invalidate();
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      passwordChar_ = static_cast<WCHAR>(wParam);
      const DWORD style = Style();
      SetWindowLongPtrW(hwnd, GWL_STYLE,
                        static_cast<LONG_PTR>(passwordChar_ ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
      Invalidate();
      return 0;
    }
    case EM_GETPASSWORDCHAR: return (Style() & ES_PASSWORD) ? passwordChar_ : 0;
    case WM_ENABLE:
    case WM_STYLECHANGED: Invalidate(); return 0;
    case WM_PAINT: Paint(); return 0;
    default: return Control::Handle(message, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS makes a quick second press arrive as WM_LBUTTONDBLCLK, which Handle() treats like a
// first press.
void RegisterEdit() { RegisterBuiltIn(WC_EDITW, &ClassProc<Edit>, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace compat::controls
