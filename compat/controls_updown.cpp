// The "msctls_updown32" class (compat/common_controls.h).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "compat/controls_internal.h"
#include "compat/system_metrics.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"

namespace compat::controls {
namespace {

// Holds a position within a range and steps it when an arrow half is pressed. With UDS_SETBUDDYINT
// the buddy window shows the position as text, and the user may edit it. The text is therefore
// read back before a step or a position query, and written after each change made here. The parent
// can refuse or alter a step through UDN_DELTAPOS and is told the result by a scroll message.
class UpDown : public Control {
 public:
  using Control::Control;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool Horizontal() const { return (Style() & UDS_HORZ) != 0; }
  bool BuddyInt() const { return (Style() & UDS_SETBUDDYINT) != 0; }
  int Low() const { return std::min(min_, max_); }
  int High() const { return std::max(min_, max_); }
  // Takes 64 bits so that a step beyond the int range can be clamped instead of overflowing. Low
  // and High put the limits in order, as the minimum may be the larger one.
  int Clamp(int64_t value) const { return static_cast<int>(std::clamp<int64_t>(value, Low(), High())); }
  void SetBuddy(HWND buddy);
  // The position as the buddy's text; and back (false: the text is no number).
  void WriteBuddy();
  bool ReadBuddy();
  std::u16string Format(int value) const;
  void Press(bool up);
  void Scroll(WORD code);

  // The default range is reversed: positions 0 to 100, with the up arrow leading towards 0.
  int min_ = 100;
  int max_ = 0;
  int pos_ = 0;
  int base_ = 10;
  HWND buddy_ = nullptr;
  bool pressed_ = false;
};

std::u16string UpDown::Format(int value) const {
  std::string digits;
  if (base_ == 16) {
    char hex[16];
    // A negative value appears as its unsigned 32 bits: -1 gives FFFFFFFF. Hexadecimal text has no
    // sign and no separators.
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(value));
    digits = hex;
  } else {
    // Negated in 64 bits, since the smallest int has no positive counterpart in 32.
    const std::string plain = std::to_string(value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
    const bool groups = !(Style() & UDS_NOTHOUSANDS);
    for (size_t i = 0; i < plain.size(); ++i) {
      // A comma goes where a multiple of three digits remains: 1234567 gets one with 6 left and
      // one with 3 left, giving 1,234,567.
      if (groups && i > 0 && (plain.size() - i) % 3 == 0) digits += ',';
      digits += plain[i];
    }
    if (value < 0) digits.insert(digits.begin(), '-');
  }
  return std::u16string(digits.begin(), digits.end());
}

void UpDown::WriteBuddy() {
  if (BuddyInt() && IsWindow(buddy_)) SetWindowTextW(buddy_, Format(pos_).c_str());
}

// Returns true without reading if there is no buddy text to follow. If the text is no number it
// returns false and pos_ keeps its last value.
bool UpDown::ReadBuddy() {
  if (!BuddyInt() || !IsWindow(buddy_)) return true;
  const std::u16string text = WindowText(buddy_);
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  // A minus sign is accepted in base 10 only, matching what Format writes.
  if (base_ == 10 && i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  int64_t value = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    int digit = -1;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (base_ == 16 && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (base_ == 16 && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else if (c == u',' && base_ == 10) {
      continue;  // a thousands separator
    } else {
      break;
    }
    value = value * base_ + digit;
    // Checked after each digit, so value stays far below the 64-bit limit however long the text
    // is.
    if (value > INT32_MAX) return false;
    ++digits;
  }
  while (i < text.size() && text[i] == u' ') ++i;
  // Refuses a text without digits, such as an empty one or a lone minus, and one with anything but
  // spaces after the number.
  if (digits == 0 || i != text.size()) return false;
  // A number outside the range is still accepted and moved to the nearest limit: 150 becomes 100
  // in 0..100.
  pos_ = Clamp(negative ? -value : value);
  return true;
}

void UpDown::SetBuddy(HWND buddy) {
  buddy_ = buddy;
  const DWORD style = Style();
  // Without an alignment style the buddy is only remembered and neither window moves.
  if (!buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  const HWND parent = GetParent(hwnd);
  RECT r{};
  if (!GetWindowRect(buddy, &r)) return;
  // MoveWindow places child windows in the parent's client coordinates, while GetWindowRect
  // answers in screen coordinates. The rectangle is converted as its two corner points.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  SIZE own = ClientSize();
  const LONG width = own.cx > 0 ? own.cx : GetSystemMetrics(SM_CXVSCROLL);
  // The two windows share the buddy's old rectangle: 100 pixels with an up-down of 16 leave 84 for
  // the buddy.
  const LONG buddyWidth = std::max<LONG>(r.right - r.left - width, 0);
  const LONG height = r.bottom - r.top;
  if (style & UDS_ALIGNRIGHT) {
    MoveWindow(buddy, r.left, r.top, buddyWidth, height, TRUE);
    MoveWindow(hwnd, r.left + buddyWidth, r.top, width, height, TRUE);
  } else {
    MoveWindow(buddy, r.left + width, r.top, buddyWidth, height, TRUE);
    MoveWindow(hwnd, r.left, r.top, width, height, TRUE);
  }
}

void UpDown::Scroll(WORD code) {
  const HWND parent = Parent();
  if (!parent) return;
  // The message has room for only the low 16 bits of the position: 70000 arrives as 4464.
  SendMessageW(parent, Horizontal() ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos_)),
               reinterpret_cast<LPARAM>(hwnd));
}

void UpDown::Press(bool up) {
  // Comes first, so that the step starts from what the user typed. If that is no number, the step
  // starts from the last position.
  ReadBuddy();
  // The up arrow moves towards the maximum, wherever it lies.
  NMUPDOWN record{};
  record.iPos = pos_;
  // With a minimum of 100 and a maximum of 0 the up arrow gives -1.
  record.iDelta = up == (max_ >= min_) ? 1 : -1;
  if (Notify(record.hdr, UDN_DELTAPOS) != 0 || !alive) return;
  // The delta is read back from the record, so the handler may have changed the size of the step.
  int64_t next = static_cast<int64_t>(pos_) + record.iDelta;
  if (Style() & UDS_WRAP) {
    // At 100 in 0..100 a step up gives 101 and wraps to 0. Without UDS_WRAP the clamp below keeps
    // it at 100.
    if (next > High()) next = Low();
    if (next < Low()) next = High();
  }
  pos_ = Clamp(next);
  WriteBuddy();
  // Writing the buddy's text runs other window code, so the window may be gone by now.
  if (alive) Scroll(SB_THUMBPOSITION);
}

LRESULT UpDown::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The window before this one in the z-order becomes the buddy.
      if (Style() & UDS_AUTOBUDDY) SetBuddy(GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (pressed_) return 0;
      const POINT point = PointOf(lParam);
      const SIZE size = ClientSize();
      // The right half counts as up when horizontal, the upper half when vertical.
      const bool up = Horizontal() ? point.x >= size.cx / 2 : point.y < size.cy / 2;
      pressed_ = true;
      Press(up);
      return 0;
    }
    case WM_LBUTTONUP:
      if (!pressed_) return 0;
      pressed_ = false;
      Scroll(SB_ENDSCROLL);
      return 0;
    case UDM_SETRANGE32:
      // The position is not clamped here; that happens at the next set, step or successful read of
      // the buddy.
      min_ = static_cast<int>(static_cast<INT_PTR>(wParam));
      max_ = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (auto* low = reinterpret_cast<int*>(wParam)) *low = min_;
      if (auto* high = reinterpret_cast<int*>(lParam)) *high = max_;
      return 0;
    case UDM_SETRANGE:
      // The low word is the maximum and the high word the minimum, both signed: 0xFFFF means -1.
      max_ = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
      min_ = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
      return 0;
    case UDM_GETRANGE: return MAKELRESULT(static_cast<WORD>(max_), static_cast<WORD>(min_));
    case UDM_SETPOS32: {
      const int old = pos_;
      pos_ = Clamp(static_cast<int>(lParam));
      WriteBuddy();
      return old;
    }
    case UDM_SETPOS: {
      const int old = pos_;
      pos_ = Clamp(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))));
      WriteBuddy();
      return static_cast<LRESULT>(static_cast<SHORT>(old));
    }
    case UDM_GETPOS32: {
      const bool ok = ReadBuddy();
      // After an error the answer is still the last good position.
      if (auto* error = reinterpret_cast<BOOL*>(lParam)) *error = ok ? FALSE : TRUE;
      return pos_;
    }
    case UDM_GETPOS: {
      const bool ok = ReadBuddy();
      return MAKELRESULT(static_cast<WORD>(pos_), ok ? 0 : 1);
    }
    case UDM_SETBUDDY: {
      const HWND old = buddy_;
      SetBuddy(reinterpret_cast<HWND>(wParam));
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(buddy_);
    case UDM_SETBASE: {
      if (wParam != 10 && wParam != 16) return 0;
      const int old = base_;
      base_ = static_cast<int>(wParam);
      // Shows the same position in the new base: 255 turns into FF.
      WriteBuddy();
      return old;
    }
    case UDM_GETBASE: return base_;
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED:
      if (pressed_) {
        // Losing the focus or the capture ends the press like a release. The flag is cleared
        // first, so a release that still comes sends no second SB_ENDSCROLL.
        pressed_ = false;
        Scroll(SB_ENDSCROLL);
      }
      return 0;
    default: return Control::Handle(message, wParam, lParam);
  }
}

}  // namespace

// With CS_DBLCLKS the second of two quick presses comes as WM_LBUTTONDBLCLK, which Handle treats
// as a normal press.
void RegisterUpDown() { RegisterBuiltIn(UPDOWN_CLASSW, &ClassProc<UpDown>, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

}  // namespace compat::controls
