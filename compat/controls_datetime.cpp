// The "SysDateTimePick32" class (compat/common_controls.h).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "compat/controls_internal.h"
#include "compat/system_metrics.h"
#include "compat/timeapi.h"
#include "compat/window_state.h"

namespace compat::controls {
namespace {

// The kinds of piece a format can contain. Literal and DayName are only shown; the others can be
// the current field that keys change.
enum class Field { Literal, Day, DayName, Month, MonthName, Year, Hour12, Hour24, Minute, Second, AmPm };

// `letters` picks the form: 1 or 2 for a plain or padded number, 3 for a short name, 4 for a full
// name. Years have 1, 2 or 4. `literal` is used by Field::Literal only.
struct Part {
  Field field = Field::Literal;
  int letters = 0;
  std::u16string literal;
};

// Indexed by the result of DayOfWeek, so Sunday must stay first.
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

bool Leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1 to 12 gives 31 rather than reading outside the table.
int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  return month == 2 && Leap(year) ? 29 : kDays[month - 1];
}

// 0 for Sunday.
int DayOfWeek(int year, int month, int day) {
  // Days from 1970-01-01 (a Thursday) by the civil-calendar formula.
  const int y = month <= 2 ? year - 1 : year;
  // Division rounds toward zero, so 399 is taken off for negative years to round down to the
  // 400-year era.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Months count from March here (March 0, February 11), which puts the leap day at the end of the
  // year where it shifts no other month.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
  // 719468 = 0.
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  // Day 0 gives 11 % 7 = 4, Thursday. `days % 7` can be as low as -6, and adding 11 keeps the sum
  // positive.
  return static_cast<int>(((days % 7) + 11) % 7);
}

// The month is tested before DaysIn uses it. wDayOfWeek is not looked at, since the caller
// computes it anew.
bool ValidTime(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysIn(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
         st.wMilliseconds < 1000;
}

// Splits a format into runs of one letter and the text between them. "dddd, MMMM d" becomes
// DayName, ", ", MonthName, " " and Day.
std::vector<Part> ParseFormat(const std::u16string& format) {
  std::vector<Part> parts;
  // Joins neighbouring literal text into one part, so the comma and space in ", " do not become
  // two.
  const auto literal = [&parts](const std::u16string& text) {
    if (!parts.empty() && parts.back().field == Field::Literal) {
      parts.back().literal += text;
    } else {
      parts.push_back(Part{Field::Literal, 0, text});
    }
  };
  size_t i = 0;
  while (i < format.size()) {
    const char16_t c = format[i];
    if (c == u'\'') {
      std::u16string text;
      ++i;
      while (i < format.size()) {
        if (format[i] == u'\'') {
          // Inside quotes a doubled quote stands for one quote character, so 'o''clock' gives
          // o'clock. A quote that is never closed takes the rest of the format.
          if (i + 1 < format.size() && format[i + 1] == u'\'') {
            text += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += format[i++];
      }
      literal(text);
      continue;
    }
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    // The letter count stops at 4, but `i` later moves on by the whole run, so "MMMMMM" is a
    // single full month name.
    const int k = static_cast<int>(std::min<size_t>(run, 4));
    Part part;
    part.letters = k;
    switch (c) {
      case u'd': part.field = k <= 2 ? Field::Day : Field::DayName; break;
      case u'M': part.field = k <= 2 ? Field::Month : Field::MonthName; break;
      case u'y': part.field = Field::Year; part.letters = k >= 3 ? 4 : k; break;
      case u'h': part.field = Field::Hour12; part.letters = std::min(k, 2); break;
      case u'H': part.field = Field::Hour24; part.letters = std::min(k, 2); break;
      case u'm': part.field = Field::Minute; part.letters = std::min(k, 2); break;
      case u's': part.field = Field::Second; part.letters = std::min(k, 2); break;
      case u't': part.field = Field::AmPm; part.letters = std::min(k, 2); break;
      default:
        // Takes one character, not the run, and `continue` goes on with the outer loop, so no
        // field part is added for it.
        literal(std::u16string(1, c));
        ++i;
        continue;
    }
    parts.push_back(part);
    i += run;
  }
  return parts;
}

// Copies byte by byte, which is right only for ASCII; the names and digits used here are.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Number(int value, int letters) {
  char text[16];
  std::snprintf(text, sizeof text, letters >= 2 ? "%02d" : "%d", value);
  return Widen(text);
}

// `time_` is the one source of truth: the window text is always rendered from it and `parts_`.
// User input goes through SetValue and Changed, which tells the parent; a time set by message is
// stored directly and tells nothing.
class DateTime : public Control {
 public:
  using Control::Control;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::u16string Format() const;
  std::u16string Render(const Part& part) const;
  std::u16string Render() const;
  static bool Editable(const Part& part) { return part.field != Field::Literal && part.field != Field::DayName; }
  // The range of a field's value as typed (the year of a one- or
  // two-letter field is its last digits).
  void Range(const Part& part, int& low, int& high) const;
  int Value(const Part& part) const;
  void SetValue(const Part& part, int value);
  void MoveField(int direction);
  void FirstField() {
    typed_ = 0;
    field_ = 0;
    while (field_ < parts_.size() && !Editable(parts_[field_])) ++field_;
    // With no editable part the index falls back to 0, so users of `field_` must still check the
    // bounds and Editable.
    if (field_ == parts_.size()) field_ = 0;
  }
  void StepField(int delta);
  void TypeDigit(int digit);
  void TypeLetter(char16_t c);
  void Changed();
  void SyncText();

  SYSTEMTIME time_{};
  // Set by GDT_NONE; `time_` keeps its last value meanwhile.
  bool none_ = false;
  std::u16string format_;  // empty: the style's default
  std::vector<Part> parts_;
  size_t field_ = 0;  // index into parts_
  int typed_ = 0;     // digits typed into the current field
  // Has a meaning only while `typed_` is above 0.
  int typedValue_ = 0;
  HWND updown_ = nullptr;
};

std::u16string DateTime::Format() const {
  if (!format_.empty()) return format_;
  // The mask drops the lowest bit, DTS_UPDOWN, which DTS_TIMEFORMAT (9) includes: 9 & 0xC = 8.
  // With both masked bits set the default applies.
  switch (Style() & 0xC) {
    case 0x8: return u"h:mm:ss tt";
    case DTS_LONGDATEFORMAT: return u"dddd, MMMM d, yyyy";
    default: return u"M/d/yyyy";
  }
}

std::u16string DateTime::Render(const Part& part) const {
  const SYSTEMTIME& t = time_;
  switch (part.field) {
    case Field::Literal: return part.literal;
    case Field::Day: return Number(t.wDay, part.letters);
    case Field::DayName: {
      // The weekday is worked out from the date, so the name does not depend on wDayOfWeek.
      const std::string name = kDayNames[DayOfWeek(t.wYear, t.wMonth, t.wDay)];
      return Widen(part.letters == 3 ? name.substr(0, 3) : name);
    }
    case Field::Month: return Number(t.wMonth, part.letters);
    case Field::MonthName: {
      const std::string name = kMonthNames[std::clamp<int>(t.wMonth, 1, 12) - 1];
      return Widen(part.letters == 3 ? name.substr(0, 3) : name);
    }
    case Field::Year:
      if (part.letters == 1) return Number(t.wYear % 10, 1);
      if (part.letters == 2) return Number(t.wYear % 100, 2);
      return Number(t.wYear, 1);
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    case Field::Hour12: return Number(t.wHour % 12 == 0 ? 12 : t.wHour % 12, part.letters);
    case Field::Hour24: return Number(t.wHour, part.letters);
    case Field::Minute: return Number(t.wMinute, part.letters);
    case Field::Second: return Number(t.wSecond, part.letters);
    case Field::AmPm: {
      const bool pm = t.wHour >= 12;
      return part.letters == 1 ? std::u16string(pm ? u"P" : u"A") : std::u16string(pm ? u"PM" : u"AM");
    }
  }
  return {};
}

std::u16string DateTime::Render() const {
  std::u16string text;
  for (const Part& part : parts_) text += Render(part);
  return text;
}

// The limits for a day depend on the month and year now in `time_`. AmPm gets 0 to 0, as its
// callers treat it separately.
void DateTime::Range(const Part& part, int& low, int& high) const {
  switch (part.field) {
    case Field::Day: low = 1, high = DaysIn(time_.wYear, time_.wMonth); break;
    case Field::Month:
    case Field::MonthName: low = 1, high = 12; break;
    case Field::Year:
      if (part.letters == 1) {
        low = 0, high = 9;
      } else if (part.letters == 2) {
        low = 0, high = 99;
      } else {
        low = 1601, high = 30827;
      }
      break;
    case Field::Hour12: low = 1, high = 12; break;
    case Field::Hour24: low = 0, high = 23; break;
    case Field::Minute:
    case Field::Second: low = 0, high = 59; break;
    default: low = 0, high = 0; break;
  }
}

int DateTime::Value(const Part& part) const {
  switch (part.field) {
    case Field::Day: return time_.wDay;
    case Field::Month:
    case Field::MonthName: return time_.wMonth;
    case Field::Year:
      if (part.letters == 1) return time_.wYear % 10;
      if (part.letters == 2) return time_.wYear % 100;
      return time_.wYear;
    case Field::Hour12: return time_.wHour % 12 == 0 ? 12 : time_.wHour % 12;
    case Field::Hour24: return time_.wHour;
    case Field::Minute: return time_.wMinute;
    case Field::Second: return time_.wSecond;
    default: return 0;
  }
}

// Expects a value within Range; only the year is clamped here. The other parts of the time stay,
// apart from the day and weekday.
void DateTime::SetValue(const Part& part, int value) {
  SYSTEMTIME& t = time_;
  switch (part.field) {
    case Field::Day: t.wDay = static_cast<WORD>(value); break;
    case Field::Month:
    case Field::MonthName: t.wMonth = static_cast<WORD>(value); break;
    case Field::Year:
      if (part.letters == 1) {
        t.wYear = static_cast<WORD>(t.wYear / 10 * 10 + value);
      } else if (part.letters == 2) {
        // Keeps the century: 31 typed into 2024 gives 2000 + 31 = 2031. In 1650, 00 would give
        // 1600, which the clamp below raises to 1601.
        t.wYear = static_cast<WORD>(t.wYear / 100 * 100 + value);
      } else {
        t.wYear = static_cast<WORD>(value);
      }
      t.wYear = static_cast<WORD>(std::clamp<int>(t.wYear, 1601, 30827));
      break;
    // Keeps the half of the day: 3 at 14:00 gives 15, and 12 gives 12 % 12 + 12 = 12, which is
    // noon.
    case Field::Hour12: t.wHour = static_cast<WORD>(value % 12 + (t.wHour >= 12 ? 12 : 0)); break;
    case Field::Hour24: t.wHour = static_cast<WORD>(value); break;
    case Field::Minute: t.wMinute = static_cast<WORD>(value); break;
    case Field::Second: t.wSecond = static_cast<WORD>(value); break;
    default: break;
  }
  // A day beyond the month's end becomes its last day.
  t.wDay = static_cast<WORD>(std::min<int>(t.wDay, DaysIn(t.wYear, t.wMonth)));
  // Computed after the day was cut to the month, so that 31 January changed to February gets the
  // weekday of its real date.
  t.wDayOfWeek = static_cast<WORD>(DayOfWeek(t.wYear, t.wMonth, t.wDay));
}

void DateTime::SyncText() {
  const std::u16string text = Render();
  // Goes straight to the default procedure, because this class's own WM_SETTEXT handler refuses
  // every text.
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  Invalidate();
}

// The text is brought up to date first, so a parent that reads it during the notification sees the
// new time. The parent may destroy the control meanwhile, so a caller must check `alive` before it
// goes on.
void DateTime::Changed() {
  SyncText();
  NMDATETIMECHANGE record{};
  record.dwFlags = GDT_VALID;
  record.st = time_;
  Notify(record.nmhdr, DTN_DATETIMECHANGE);
}

void DateTime::MoveField(int direction) {
  typed_ = 0;
  if (parts_.empty()) return;
  for (size_t step = 1; step <= parts_.size(); ++step) {
    // Adding the size first keeps a step to the left from falling below zero: from part 0 of 5,
    // one step left is 0 + 5 - 1 = 4. The cast of -1 wraps, but the unsigned sum comes out right.
    // The last step comes back to the starting part, so a lone field stays current.
    const size_t at = (field_ + parts_.size() + static_cast<size_t>(direction) * step) % parts_.size();
    if (Editable(parts_[at])) {
      field_ = at;
      return;
    }
  }
}

// A four-digit year stops at its limits; other fields wrap without a carry, so minute 59 goes to 0
// and the hour stays. For AM/PM both directions do the same.
void DateTime::StepField(int delta) {
  typed_ = 0;
  if (field_ >= parts_.size() || !Editable(parts_[field_])) return;
  const Part part = parts_[field_];
  if (part.field == Field::AmPm) {
    time_.wHour = static_cast<WORD>((time_.wHour + 12) % 24);
  } else {
    int low = 0, high = 0;
    Range(part, low, high);
    int value = Value(part) + delta;
    if (part.field == Field::Year && part.letters == 4) {
      value = std::clamp(value, low, high);
    } else if (value > high) {
      value = low;
    } else if (value < low) {
      value = high;
    }
    SetValue(part, value);
  }
  Changed();
}

// Builds a number digit by digit and applies it as soon as it is a valid value. A field that can
// take no further digit hands over to the next one.
void DateTime::TypeDigit(int digit) {
  if (field_ >= parts_.size()) return;
  const Part part = parts_[field_];
  if (!Editable(part) || part.field == Field::AmPm) return;
  const int digits = part.field == Field::Year ? part.letters : 2;
  int low = 0, high = 0;
  Range(part, low, high);
  const auto fits = [&](int64_t v) { return v >= low && v <= high; };
  // Whether more digits can still make `v` (of `used` digits) a value.
  const auto grows = [&](int64_t v, int used) {
    // Each round adds one digit, and v to v + spread are the numbers then reachable. For a year,
    // 15 reaches at most 1599, below 1601, so it cannot grow; 16 can, through 1600 to 1699.
    for (int64_t spread = 9; used < digits; ++used, spread = spread * 10 + 9) {
      v *= 10;
      if (v > high) return false;
      if (v + spread >= low) return true;
    }
    return false;
  };
  int used = typed_ + 1;
  int64_t candidate = typed_ > 0 ? static_cast<int64_t>(typedValue_) * 10 + digit : digit;
  // A full field or an impossible number starts over with the new digit: in a month, 1 then 5
  // gives 15, which cannot be, so the 5 alone becomes May.
  if (typed_ >= digits || (!fits(candidate) && !grows(candidate, used))) {
    used = 1;
    candidate = digit;
  }
  // The digit is no use even alone, such as a 0 at the start of a four-digit year, and is dropped.
  if (!fits(candidate) && !grows(candidate, used)) {
    typed_ = 0;
    return;
  }
  typed_ = used;
  typedValue_ = static_cast<int>(candidate);
  // A leading 0 in a month is remembered, but the time stays as it is until the next digit.
  if (!fits(candidate)) return;  // more digits to come
  SetValue(part, static_cast<int>(candidate));
  Changed();
  // The parent may have destroyed the control while it was told.
  if (!alive) return;
  // Moves on when no further digit could fit: minute 6 does so at once, since 60 is over 59, while
  // 5 waits for a second digit.
  if (used >= digits || candidate * 10 > high) MoveField(1);
}

void DateTime::TypeLetter(char16_t c) {
  if (field_ >= parts_.size() || parts_[field_].field != Field::AmPm) return;
  const bool pm = c == u'p' || c == u'P';
  if (!pm && c != u'a' && c != u'A') return;
  // Typing the half that already holds changes nothing and sends no notification.
  if ((time_.wHour >= 12) == pm) return;
  time_.wHour = static_cast<WORD>((time_.wHour + 12) % 24);
  Changed();
}

LRESULT DateTime::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // The default handling runs first because it may store the text given at creation, which
      // SyncText then replaces with the time.
      if (!DefWindowProcW(hwnd, message, wParam, lParam)) return FALSE;
      GetLocalTime(&time_);
      time_.wMilliseconds = 0;
      // The order matters: FirstField and SyncText both work on the parts just parsed.
      parts_ = ParseFormat(Format());
      FirstField();
      SyncText();
      return TRUE;
    case WM_CREATE:
      if (Style() & DTS_UPDOWN) {
        const SIZE size = ClientSize();
        const int width = GetSystemMetrics(SM_CXVSCROLL);
        updown_ = CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE, std::max<int>(size.cx - width, 0), 0,
                                  width, size.cy, hwnd, nullptr,
                                  reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE)), nullptr);
        // Returning -1 from WM_CREATE makes the creation of the whole control fail.
        if (!updown_) return -1;
        // Up steps the field up: the spinner's own position is never used.
        SendMessageW(updown_, UDM_SETRANGE32, 0, 2);
        // Position 1 in the range 0 to 2 leaves the spinner room to move both ways.
        SendMessageW(updown_, UDM_SETPOS32, 0, 1);
      }
      return 0;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr && updown_ && hdr->hwndFrom == updown_ && hdr->code == UDN_DELTAPOS) {
        StepField(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta > 0 ? 1 : -1);
        // A nonzero answer to UDN_DELTAPOS cancels the move, so the spinner stays at 1 and can
        // always report the next press.
        return 1;
      }
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: return 0;
    // In a dialog this makes the arrow keys and characters come here instead of moving the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETTEXT: return FALSE;  // the text is the time's
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // Taking the focus can run the parent's code, which may destroy the control.
      if (!alive) return 0;
      // At least 1, as it divides the mouse position below. The hit test counts in characters of
      // this one width.
      const int width = std::max(CharWidth(), 1);
      const LONG at = PointOf(lParam).x / width;
      LONG start = 0;
      for (size_t i = 0; i < parts_.size(); ++i) {
        const auto length = static_cast<LONG>(Render(parts_[i]).size());
        // A press on literal text or a day name leaves the current field as it was.
        if (at >= start && at < start + length && Editable(parts_[i])) {
          field_ = i;
          typed_ = 0;
          break;
        }
        start += length;
      }
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT: MoveField(-1); break;
        case VK_RIGHT: MoveField(1); break;
        case VK_UP: StepField(1); break;
        case VK_DOWN: StepField(-1); break;
        default: break;
      }
      return 0;
    case WM_CHAR: {
      const auto c = static_cast<char16_t>(wParam);
      if (c >= u'0' && c <= u'9') {
        TypeDigit(c - u'0');
      } else {
        TypeLetter(c);
      }
      return 0;
    }
    // Digits typed before the focus left must not join those typed after it returns.
    case WM_KILLFOCUS: typed_ = 0; return 0;
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return GDT_ERROR;
      if (none_) return GDT_NONE;
      *out = time_;
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
      if (wParam == GDT_NONE) {
        if (!(Style() & DTS_SHOWNONE)) return FALSE;
        none_ = true;
        Invalidate();
        return TRUE;
      }
      const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      // A refused time leaves the old one untouched.
      if (wParam != GDT_VALID || !in || !ValidTime(*in)) return FALSE;
      time_ = *in;
      // The caller's weekday is replaced by the one that belongs to the date.
      time_.wDayOfWeek = static_cast<WORD>(DayOfWeek(time_.wYear, time_.wMonth, time_.wDay));
      none_ = false;
      typed_ = 0;
      SyncText();
      return TRUE;
    }
    case DTM_SETFORMATW:
      // An empty format brings back the style's default through Format(). The field index belongs
      // to the old parts, so FirstField must choose it anew.
      format_ = TextArg(lParam);
      parts_ = ParseFormat(Format());
      FirstField();
      SyncText();
      return TRUE;
    default: return Control::Handle(message, wParam, lParam);
  }
}

}  // namespace

// CS_HREDRAW and CS_VREDRAW repaint the whole control when its size changes. With CS_DBLCLKS the
// second press of a quick pair comes as WM_LBUTTONDBLCLK, which Handle leaves to the base class.
void RegisterDateTime() { RegisterBuiltIn(DATETIMEPICK_CLASSW, &ClassProc<DateTime>, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

}  // namespace compat::controls
