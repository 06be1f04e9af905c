/*
 * Turns stored integers into decimal texts and edited texts back into stored integers, with one
 * scaled integer, m_shownValue, in between. A stored value reaches the window through FromInternal
 * and FormatValue; an edit goes through CheckValueText, which leaves the parsed number in
 * m_shownValue, then through ToInternal to the display information and the model. CheckValueText
 * must therefore succeed before m_shownValue counts as the text's value. The spin box feeds a
 * stepped value into the same path and gives its up-down control range and position in the same
 * scaled units.
 */
#include "ui/dialogs/edit_box_decimal.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "compat/common_controls.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/url_encode.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

constexpr char kDeltaPosActive[] = "IsDeltaPosActive";
constexpr char kDecimalComma[] = "DecimalComma";
constexpr char kUnits[] = "Units";
constexpr char kInputRange[] = "InputRange";
constexpr char kDigits[] = "0123456789";
constexpr size_t kRangeTextLimit = 128;
constexpr size_t kTitleLimit = 256;

// Saturates at the 32-bit ends instead of wrapping, so an oversized conversion result keeps its
// sign.
int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int64_t Power10(int exponent) {
  int64_t value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

// The whole number of decimal digits of `value` (log10, truncated); 0 for
// values below 10.
int Log10(int64_t value) {
  // Counts divisions, so no floating-point error can creep in at exact powers: 99 gives 1, 100
  // gives 2.
  int digits = 0;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

std::u16string Ascii(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The integer at the start of `text` as the C library reads it: blanks,
// an optional sign, the digits up to the first other character; no digits
// give 0. False when the magnitude does not fit 32 bits.
bool LeadingInteger(std::u16string_view text, int64_t& value) {
  // Stops at the first character that is no digit and still succeeds, so "12x" gives 12; a caller
  // that must refuse such text has to filter it beforehand.
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - u'0');
    // Tested after each digit, so a long run of digits ends here before the 64-bit magnitude can
    // overflow. The extra 1 lets -2147483648 through; the same magnitude without a minus passes
    // too and is left to the caller's range check.
    if (magnitude > int64_t{INT32_MAX} + 1) return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

void CutTo(std::u16string& text, size_t limit) {
  if (text.size() <= limit) return;
  size_t keep = limit;
  // A high surrogate in the last kept place would lose its partner, so the text ends one unit
  // earlier.
  if (keep > 0 && IsHighSurrogate(text[keep - 1])) --keep;
  text.resize(keep);
}

}  // namespace

// ---------------------------------------------------------------- free routines

int32_t GetUnitsSetting(Kppf::IDataMgr* dataMgr) {
  std::string units;
  if (!dataMgr || FAILED(dataMgr->GetCurrentOption(kUnits, units))) return kUnitsMillimeter;
  if (units == "Inches") return kUnitsInches;
  if (units == "Point") return kUnitsPoints;
  return kUnitsMillimeter;
}

// Joins integer and fraction into one scaled number: "12.3" with scale 100 gives 12 and "3", the
// fraction is padded to "30", and the result is 12 * 100 + 30 = 1230. An empty separator makes the
// whole text an integer part.
bool ParseDecimalText(const std::u16string& text, int32_t& value, int32_t scale, uint16_t decimals,
                      const std::u16string& separator, bool allowMoreDecimals) {
  if (scale < 1) return false;
  const size_t at = separator.empty() ? std::u16string::npos : text.find(separator);
  int64_t result = 0;
  if (at == std::u16string::npos) {
    int64_t integer = 0;
    if (!LeadingInteger(text, integer)) return false;
    result = integer * scale;
  } else {
    const size_t fractionStart = at + separator.size();
    // Counts the characters after the separator, so "12." passes even with 0 decimals and reads as
    // 12.
    if (!allowMoreDecimals && text.size() - fractionStart > decimals) return false;
    if (at == 0) return false;
    if (text.rfind(separator) != at) return false;  // two separators
    int64_t integer = 0;
    if (!LeadingInteger(std::u16string_view(text).substr(0, at), integer)) return false;
    // The fraction in the scale's digits: padded with "0" or cut at its end.
    // Only digits make a fraction (a sign or a blank in it would make the
    // padding no multiplication).
    std::u16string fraction = text.substr(fractionStart);
    // Surplus digits are dropped, not rounded: with scale 10 and more decimals allowed, "1.29"
    // keeps "2" and gives 12. With scale 1 no fraction digit is left.
    fraction.resize(static_cast<size_t>(Log10(scale)), u'0');
    int64_t fine = 0;
    for (char16_t c : fraction) {
      if (c < u'0' || c > u'9') return false;
      fine = fine * 10 + (c - u'0');
    }
    // The integer part of "-0.5" is 0 and has lost its sign, so magnitudes are added first and the
    // sign comes from the text itself: with scale 10 this gives -5.
    result = (integer < 0 ? -integer : integer) * scale + fine;
    if (text[0] == u'-') result = -result;
  }
  // The 64-bit product cannot overflow, since both factors fit in about 31 bits; the result is
  // narrowed only after this test.
  if (result < INT32_MIN || result > INT32_MAX) return false;
  value = static_cast<int32_t>(result);
  return true;
}

// Cuts surplus digits without rounding; a caller that wants a rounded text adds half a step first,
// as ShowValue does.
std::u16string FormatDecimalText(int32_t value, int32_t scale, uint16_t decimals, const std::u16string& separator,
                                 bool dropZeroDecimals) {
  const int64_t steps = std::max<int64_t>(scale, 1);
  char buffer[48];
  if (decimals == 0) {
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value / steps));
    return Ascii(buffer);
  }
  const int shown = std::min<int>(decimals, 3);
  // Widened before the negation, because the magnitude of INT32_MIN does not fit 32 bits.
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  const long long integer = magnitude / steps;
  // Drops the fine digits that are not shown: 1239 with scale 100 and one decimal leaves 39,
  // divided by 100 / 10 = 10, so 3 and the text "12.3".
  const long long fraction = (magnitude % steps) / std::max<int64_t>(steps / Power10(shown), 1);
  // Kept apart from the integer part, which has no sign when it is 0: -5 with scale 10 must read
  // "-0.5".
  const char* sign = value < 0 ? "-" : "";
  if (fraction == 0 && dropZeroDecimals) {
    std::snprintf(buffer, sizeof buffer, "%s%lld", sign, integer);
    return Ascii(buffer);
  }
  // The zero padding keeps the fraction's place value: 1205 with scale 100 and two decimals is
  // "12.05", not "12.5". The "." is a placeholder for the separator, which may be longer than one
  // character.
  std::snprintf(buffer, sizeof buffer, "%s%lld.%0*lld", sign, integer, shown, fraction);
  std::u16string text = Ascii(buffer);
  const size_t dot = text.find(u'.');
  if (dot != std::u16string::npos) text.replace(dot, 1, separator);
  return text;
}

// Rounding only adds half of the last shown decimal; the digits below it stay in the result and
// ConvertUnitValue cuts them off. The local digit count is one more than the decimals the fine
// unit holds, 4 for thousandths.
int64_t GetUnitFactor(const MeasureRecord& record, uint16_t decimals, int32_t unitKind) {
  int64_t value = 0;
  int digits = 0;
  switch (unitKind) {
    case kMeasureRaw: return record.millimeters;
    case kMeasureMillimeters:
      value = record.millimeters;
      digits = 4;
      break;
    case kMeasureInches:
      value = record.inches;
      digits = 6;
      break;
    case kMeasurePoints:
      value = int64_t{record.inches} * 72;
      digits = 6;
      break;
    default: throw std::runtime_error("Unknown aUnit(%d).\n");
  }
  // The number of fine digits that will not be shown. Below 0 more decimals are asked for than the
  // value holds, and there is nothing to round.
  const int k = digits - static_cast<int>(decimals) - 1;
  if (record.round == 0 || k < 0) return value;
  // Half away from zero: the magnitude is rounded, the sign kept.
  const int64_t magnitude = value < 0 ? -value : value;
  // Works in tenths of a fine step so that k = 0 needs no special case. For 12350 thousandths and
  // one decimal, k is 2: (123500 + 500) / 10 = 12400, later cut to "12.4".
  const int64_t rounded = (magnitude * 10 + 5 * Power10(k)) / 10;
  return value < 0 ? -rounded : rounded;
}

bool ConvertUnitValue(const MeasureRecord& record, WCHAR (&text)[64], uint16_t decimals, int32_t unitKind) {
  const int64_t value = GetUnitFactor(record, decimals, unitKind);
  const int64_t magnitude = value < 0 ? -value : value;
  // These defaults serve the raw kind: the whole value is the integer part and its decimals are
  // zeros.
  int64_t unit = 1;  // fine steps per unit
  int digits = 6;    // the digit count of the kind
  if (unitKind == kMeasureMillimeters) {
    unit = 1000;
    digits = 4;
  } else if (unitKind == kMeasureInches || unitKind == kMeasurePoints) {
    unit = 100000;
  }
  const int shown = std::min<int>(decimals, digits - 1);
  char integer[32];
  std::snprintf(integer, sizeof integer, "%s%lld", value < 0 ? "-" : "", static_cast<long long>(magnitude / unit));
  std::u16string out = Ascii(integer);
  if (shown > 0) {
    // The power matches the digits that are dropped: 12400 in millimetres with one decimal leaves
    // 400, divided by 10 to the power of 4 - 1 - 1, which gives 4.
    const long long fraction = unit == 1 ? 0 : (magnitude % unit) / Power10(digits - shown - 1);
    char digitsText[32];
    std::snprintf(digitsText, sizeof digitsText, "%0*lld", shown, fraction);
    // Goes through unsigned char because a plain char above 0x7F may be negative and would widen
    // to a wrong UTF-16 unit.
    out += static_cast<char16_t>(static_cast<unsigned char>(record.separator));
    out += Ascii(digitsText);
  }
  const size_t n = std::min<size_t>(out.size(), 63);
  std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), text);
  text[n] = u'\0';
  return true;
}

// Walks the pattern once and never scans inserted values again, so a "%s" or "%%" inside a value
// stays as it is. A lone "%" at the end is copied.
std::u16string FillPlaceholders(const std::u16string& pattern, const std::u16string* values, size_t count,
                                size_t limit) {
  std::u16string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == u's') {
        if (next < count) out += values[next];
        ++next;
        ++i;
        continue;
      }
      if (pattern[i + 1] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  CutTo(out, limit);
  return out;
}

// ---------------------------------------------------------------- CEditBox_Decimal

CEditBox_Decimal::CEditBox_Decimal(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                   const std::string& name, uint16_t decimals, int32_t factor, bool unitConversion)
    : CEditBox_Value(owner, dataMgr, dialog, name), m_decimals(decimals), m_unitConversion(unitConversion) {
  SetFactor(factor);
  // An empty separator would join the integer and the fraction: "." then.
  if (FAILED(m_dataMgr->GetCurrentOptionW(kDecimalComma, m_separator)) || m_separator.empty()) m_separator = u".";
}

int32_t CEditBox_Decimal::GetUnits() { return m_unitConversion ? GetUnitsSetting(m_dataMgr) : kUnitsMillimeter; }

// A factor of 10 gives 10 in millimetres, 100 in inches and 1 in points. The lower bound of 1
// matters when a factor below 10 is divided for points, since ParseDecimalText refuses a scale of
// 0.
int32_t CEditBox_Decimal::GetScale() {
  int64_t scale = GetFactor();
  switch (GetUnits()) {
    case kUnitsInches: scale *= 10; break;
    case kUnitsPoints: scale /= 10; break;
    default: break;
  }
  return Clamp32(std::max<int64_t>(scale, 1));
}

uint16_t CEditBox_Decimal::GetDecimalDigits() {
  // Held as int so that 0 decimals less one becomes -1 and is clamped to 0; in uint16_t it would
  // wrap to 65535.
  int digits = m_decimals;
  switch (GetUnits()) {
    case kUnitsInches: digits += 1; break;
    case kUnitsPoints: digits -= 1; break;
    default: break;
  }
  return static_cast<uint16_t>(std::clamp(digits, 0, 3));
}

// Keeps one extra digit, then adds 5 and divides by 10 to round. In inches, 100 (1.00) gives 100 *
// 254 / 10 = 2540, then 254 tenths of a millimetre. Working on the magnitude makes negative values
// round the same way as positive ones.
int32_t CEditBox_Decimal::ToInternal(int32_t shown) {
  const int64_t m = shown < 0 ? -static_cast<int64_t>(shown) : shown;
  const int64_t s = shown < 0 ? -1 : 1;
  switch (GetUnits()) {
    case kUnitsInches: return Clamp32(s * ((m * 254 / 10 + 5) / 10));
    case kUnitsPoints: return Clamp32(s * (((m * 1000 / 72) * 254 / 100 + 5) / 10));
    default: return shown;
  }
}

// Not an exact inverse of ToInternal: in inches a stored 2 gives 2000 / 254 = 7, then (7 + 5) / 10
// = 1, and 1 converts back to 3. A value that has been shown and read back may thus differ from
// the stored one.
int32_t CEditBox_Decimal::FromInternal(int32_t stored) {
  const int64_t m = stored < 0 ? -static_cast<int64_t>(stored) : stored;
  const int64_t s = stored < 0 ? -1 : 1;
  switch (GetUnits()) {
    case kUnitsInches: return Clamp32(s * ((m * 1000 / 254 + 5) / 10));
    case kUnitsPoints: return Kppf::ConvertTenthMmToPoints(stored);
    default: return stored;
  }
}

void CEditBox_Decimal::GetRange(int32_t& maximum, int32_t& minimum) {
  maximum = FromInternal(GetStoredMaxValue());
  minimum = FromInternal(GetStoredMinValue());
}

std::u16string CEditBox_Decimal::FormatValue(int32_t value) {
  return FormatDecimalText(value, GetScale(), GetDecimalDigits(), m_separator, false);
}

// Ignores the text and relies on CheckValueText having accepted it just before.
int32_t CEditBox_Decimal::TakenValue(const std::u16string&) { return m_shownValue; }

bool CEditBox_Decimal::CheckValueText(std::u16string& text) {
  if (text.empty()) return true;
  const size_t first = text[0] == u'-' ? 1 : 0;
  if (first == text.size()) return true;  // "-" alone
  // The characters are compared in UTF-8, the separator's bytes with them.
  const std::string allowed = kDigits + Kppf::WideToUtf8(m_separator);
  // Leaves only digits and separator bytes for the parser, so the blanks, plus signs and trailing
  // letters that LeadingInteger would tolerate are refused here.
  const std::string rest = Kppf::WideToUtf8(text.substr(first));
  if (rest.empty() || rest.find_first_not_of(allowed) != std::string::npos) return true;
  int32_t value = 0;
  if (!ParseDecimalText(text, value, GetScale(), GetDecimalDigits(), m_separator, false)) return true;
  int32_t maximum = 0, minimum = 0;
  GetRange(maximum, minimum);
  if (value < minimum || value > maximum) return true;
  // Written only after the last test, so a rejected text leaves the earlier shown value for
  // StepValue to start from.
  m_shownValue = value;
  return false;
}

void CEditBox_Decimal::UpdateAppearance() {
  if (CDspInfo* info = GetDspInfo()) {
    // Keeps the unrounded value; the rounding in ShowValue affects the text alone.
    m_shownValue = FromInternal(info->GetValue());
    ShowValue(m_shownValue);
  }
  UpdateState();
}

void CEditBox_Decimal::ShowValue(int32_t value) {
  if (m_unitConversion && value != 0) {
    const int x = Log10(GetScale());
    const int d = GetDecimalDigits();
    if (d < x) {
      // Half of the last shown decimal is 5 * f. With scale 100 and one decimal, f is 1, and 1237
      // becomes 1242, which FormatValue cuts to "12.4". If 1242 exceeds the maximum, the text
      // stays "12.3", so the displayed number is not pushed out of the range.
      const int64_t f = Power10(x - d - 1);
      int32_t maximum = 0, minimum = 0;
      GetRange(maximum, minimum);
      if (value > 0 && value + 5 * f <= maximum) value = static_cast<int32_t>(value + 5 * f);
      if (value < 0 && value - 5 * f >= minimum) value = static_cast<int32_t>(value - 5 * f);
    }
  }
  SetText(FormatValue(value));
}

LRESULT CEditBox_Decimal::OnKillFocus(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  std::u16string text = GetText();
  // The text is tested before ShouldCheck, so a valid edit is stored even when the check is not
  // due, for example while leaving the page. An invalid text that is not due for a check stays in
  // the window and nothing is written.
  if (!CheckValueText(text)) {
    // The shown range is rounded, so an accepted value may convert to just outside the stored
    // limits. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow.
    const int32_t stored = std::clamp(ToInternal(m_shownValue), info->GetMinValue(),
                                      std::max(info->GetMinValue(), info->GetMaxValue()));
    info->SetValue(stored);
    info->ApplyToModel();
    message.PostRefresh();
  } else if (ShouldCheck(&message)) {
    m_dataMgr->SetCurrentOption(kDeltaPosActive, "False");
    ShowError();
    SetText(FormatValue(FromInternal(info->GetValue())));
    if (m_window) SetFocus(m_window);
  }
  return 1;
}

std::u16string CEditBox_Decimal::LoadTitleText() {
  m_rangeTitle = CCtrlBase::LoadTitleText();
  if (m_rangeTitle.find(u"%s") == std::u16string::npos) return m_rangeTitle;
  // Indexed by the result of GetUnits, so the order must follow the kUnits constants 0, 1 and 2.
  static constexpr const char* kUnitNames[] = {"Units_Millimeter", "Units_Inches", "Units_Points"};
  std::u16string unit;
  if (!m_dataMgr->GetFeatureDisplayName(kUnitNames[GetUnits()], unit)) unit.clear();
  std::u16string pattern;
  if (!m_dataMgr->GetFeatureDisplayName(kInputRange, pattern)) pattern.clear();
  int32_t maximum = 0, minimum = 0;
  GetRange(maximum, minimum);
  // The pattern takes the minimum first, although GetRange hands out the maximum first.
  const std::u16string rangeValues[] = {FormatValue(minimum), FormatValue(maximum), unit};
  const std::u16string range = FillPlaceholders(pattern, rangeValues, 3, kRangeTextLimit);
  // Only the title's first "%s" stands for the range; the title is no
  // format otherwise.
  const size_t at = m_rangeTitle.find(u"%s");
  m_rangeTitle.replace(at, 2, range);
  CutTo(m_rangeTitle, kTitleLimit);
  return m_rangeTitle;
}

// ---------------------------------------------------------------- CSpinEditBox_Decimal

CSpinEditBox_Decimal::CSpinEditBox_Decimal(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                           const std::string& name, uint16_t decimals, int32_t factor,
                                           bool unitConversion)
    : CEditBox_Decimal(owner, dataMgr, dialog, name, decimals, factor, unitConversion) {
  std::u16string module;
  UINT id = 0;
  // A failed lookup leaves the ID at 0, which the other methods take as having no buddy.
  if (m_dataMgr->GetResource(name, "SubResource", module, id)) m_buddyId = id;
}

UINT CSpinEditBox_Decimal::GetBuddyID() { return m_buddyId; }

HWND CSpinEditBox_Decimal::GetBuddyWindow() {
  return m_buddyId != 0 && m_dialog ? GetDlgItem(m_dialog, static_cast<int>(m_buddyId)) : nullptr;
}

bool CSpinEditBox_Decimal::Initialize(CToolTip* toolTip) {
  const bool result = CCtrlBase::Initialize(toolTip);
  if (IsInLayout()) return result;
  if (HWND buddy = GetBuddyWindow()) {
    ShowWindow(buddy, SW_HIDE);
  } else {
    SetState(kDspStateHidden, nullptr);
  }
  return false;
}

void CSpinEditBox_Decimal::UpdateState() {
  const int32_t state = ComputeState();
  SetState(state, nullptr);
  if (HWND buddy = GetBuddyWindow()) SetState(state, buddy);
}

bool CSpinEditBox_Decimal::IsControlID(UINT_PTR id) {
  // ID 0 is refused first, and the buddy's ID is compared only when there is one.
  return id != 0 && (id == m_controlId || (m_buddyId != 0 && id == m_buddyId));
}

bool CSpinEditBox_Decimal::IsControlWindow(HWND window) {
  // Needed because GetBuddyWindow may return null, which would otherwise match a null window.
  if (!window) return false;
  return window == m_window || window == GetBuddyWindow();
}

bool CSpinEditBox_Decimal::Validate() {
  CDspInfo* info = GetDspInfo();
  if (!info) return true;
  std::u16string text = GetText();
  if (CheckValueText(text)) {
    // Set around the message and the focus change, so that a kill-focus they cause does not start
    // a second check. The stored text is put back before the message appears.
    m_checkSuppressed = true;
    SetText(FormatValue(FromInternal(info->GetValue())));
    ShowError();
    if (m_window) SetFocus(m_window);
    m_checkSuppressed = false;
    return false;
  }
  info->SetValue(ToInternal(m_shownValue));
  info->ApplyToModel();
  return true;
}

int32_t CSpinEditBox_Decimal::StepValue(CMsgInfo& message) {
  std::u16string text = GetText();
  CheckValueText(text);  // a valid text becomes the shown value
  const auto* record = reinterpret_cast<const NMUPDOWN*>(message.GetLParam());
  // One unit of the last shown decimal in fine steps: scale 100 with one decimal gives 10, with
  // two decimals 1.
  const int64_t step = GetScale() / Power10(GetDecimalDigits());
  // Summed in 64 bits so that a large delta cannot wrap before the range test; without a record
  // the value stays where it is.
  const int64_t stepped = int64_t{m_shownValue} + step * (record ? record->iDelta : 0);
  int32_t maximum = 0, minimum = 0;
  GetRange(maximum, minimum);
  if (stepped > maximum) return maximum;
  return static_cast<int32_t>(std::max<int64_t>(stepped, minimum));
}

LRESULT CSpinEditBox_Decimal::OnDeltaPos(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  // In inches with scale 100 and two decimals, one step is 2.54 stored units, so rounding to whole
  // stored units cannot swallow it: 101 is stored as 257 and is shown as 101 again.
  m_shownValue = StepValue(message);
  // The shown range's ends may convert to just beyond the stored ones.
  info->SetValue(std::clamp(ToInternal(m_shownValue), info->GetMinValue(),
                            std::max(info->GetMinValue(), info->GetMaxValue())));
  info->ApplyToModel();
  message.PostRefresh();
  return 1;
}

void CSpinEditBox_Decimal::UpdateContent(uint32_t flags, bool synced) {
  CEditBox_Decimal::UpdateContent(flags, synced);
  HWND buddy = GetBuddyWindow();
  if (GetDspInfo() && buddy) {
    int32_t maximum = 0, minimum = 0;
    GetRange(maximum, minimum);
    // The message takes the lower end in wParam and the upper end in lParam. Both are shown fine
    // values, the same units as the position set in UpdateAppearance.
    SendMessageW(buddy, UDM_SETRANGE32, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
  }
}

void CSpinEditBox_Decimal::UpdateAppearance() {
  // Must run first, since it refreshes m_shownValue, which is then sent as the buddy's position.
  CEditBox_Decimal::UpdateAppearance();
  if (HWND buddy = GetBuddyWindow()) SendMessageW(buddy, UDM_SETPOS32, 0, static_cast<LPARAM>(m_shownValue));
}

}  // namespace sheetui
