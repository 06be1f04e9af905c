/*
 * Translates between the settings of a device-model manager, which are mostly option texts, and a
 * WatermarkRecord of numeric codes, fixed-size text fields and numbers. GetInfo reads the settings
 * into the member record and copies it to the caller only when all of them were readable; SetInfo
 * writes the member record back as settings. Both go through the text tables at the top, where the
 * place of a text is its code. For a time stamp, GetInfo fills the text with the current local
 * time, formatted in the user's locale.
 */
#include "ui/watermark/watermark_info.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "compat/crt_locale.h"
#include "framework/model/device_model_mgr.h"

namespace Kppf {

namespace {

// The index of a text is its code in the record, here and in the tables below, so moving or
// inserting an entry changes what existing codes mean.
constexpr const char* kTypeTexts[] = {"Text", "Bitmap", "TimeStamp"};
constexpr const char* kTimeFormatTexts[] = {
    "DateAndTime",    "Date", "Time", "WeekdayDateAndTime", "WeekdayAndDate", "WeekdayDateTimeAndTimeZone",
    "DateTimeAndTimeZone", "TimeAndTimeZone"};
// Parallel to kTimeFormatTexts and must keep its order and length: code 1 is "Date" there and %x,
// the locale's date, here.
constexpr const WCHAR* kTimePatterns[] = {u"%x %X", u"%x", u"%X", u"%a %x %X", u"%a %x", u"%a %x %X %Z",
                                          u"%x %X %Z", u"%X %Z"};
// Row by row from the top left, so a code is row * 3 + column: "Center" is 1 * 3 + 1 = 4 and
// "RightBottom" is 2 * 3 + 2 = 8.
constexpr const char* kPositionTexts[] = {"LeftTop",    "Top",    "RightTop",   "Left",       "Center",
                                          "Right",      "LeftBottom", "Bottom", "RightBottom"};
constexpr const char* kBorderTexts[] = {"Off", "Circle", "Square"};

// The table size is deduced, so the range check follows the table when it grows. A code outside
// it, negative ones included, gives null.
template <size_t N>
const char* TextOf(const char* const (&table)[N], int32_t code) {
  return code >= 0 && static_cast<size_t>(code) < N ? table[code] : nullptr;
}

// Matches exactly, case included. Without a match, or for a null text, `code` keeps its value.
template <size_t N>
bool CodeOf(const char* const (&table)[N], const char* text, int32_t& code) {
  if (text == nullptr) return false;
  for (size_t i = 0; i < N; ++i) {
    if (std::strcmp(table[i], text) == 0) {
      code = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

// A locale object of the C runtime, freed when it goes.
class CrtLocale {
 public:
  // The empty name selects the user's default locale; "C" is the fallback when that cannot be
  // made. A separate locale object leaves the locale of the process, and so other threads,
  // unchanged.
  CrtLocale() : m_locale(_wcreate_locale(LC_ALL, u"")) {
    if (m_locale == nullptr) m_locale = _wcreate_locale(LC_ALL, u"C");
  }
  // A copy would free the same locale a second time.
  CrtLocale(const CrtLocale&) = delete;
  CrtLocale& operator=(const CrtLocale&) = delete;
  ~CrtLocale() { _free_locale(m_locale); }
  _locale_t get() const { return m_locale; }

 private:
  _locale_t m_locale;
};

struct tm ToTm(const SYSTEMTIME& time) {
  // Days before each month of a year that is not a leap year; the leap day is added below.
  static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  struct tm t {};
  t.tm_year = time.wYear - 1900;
  // SYSTEMTIME counts months from 1, tm from 0. The clamp keeps the index into kDaysBefore in
  // range even for a zeroed time, whose month is 0.
  t.tm_mon = std::clamp<int>(time.wMonth, 1, 12) - 1;
  t.tm_mday = time.wDay;
  t.tm_hour = time.wHour;
  t.tm_min = time.wMinute;
  t.tm_sec = time.wSecond;
  t.tm_wday = time.wDayOfWeek % 7;
  const bool leap = (time.wYear % 4 == 0 && time.wYear % 100 != 0) || time.wYear % 400 == 0;
  // The day of the year counts from 0, and the leap day matters from March on: 1 March 2024 is 59
  // + 1 - 1 + 1 = 60, while in 2023 it is 59.
  t.tm_yday = kDaysBefore[t.tm_mon] + time.wDay - 1 + (leap && t.tm_mon > 1 ? 1 : 0);
  t.tm_isdst = 0;
  return t;
}

// Copies at most `units - 1` units of `text` and the NUL into `field`.
void CopyText(const std::u16string& text, WCHAR* field, size_t units) {
  // Zeroing the whole field supplies the NUL, which `copy` does not write, and leaves nothing of a
  // longer earlier text behind.
  std::fill(field, field + units, WCHAR{0});
  text.copy(field, std::min(text.size(), units - 1));
}

}  // namespace

const char* WatermarkTypeText(int32_t type) { return TextOf(kTypeTexts, type); }
const char* WatermarkTimeFormatText(int32_t format) { return TextOf(kTimeFormatTexts, format); }
const char* WatermarkPositionText(int32_t position) { return TextOf(kPositionTexts, position); }
const char* WatermarkBorderText(int32_t border) { return TextOf(kBorderTexts, border); }
bool WatermarkTypeCode(const char* text, int32_t& type) { return CodeOf(kTypeTexts, text, type); }
bool WatermarkTimeFormatCode(const char* text, int32_t& format) { return CodeOf(kTimeFormatTexts, text, format); }
bool WatermarkPositionCode(const char* text, int32_t& position) { return CodeOf(kPositionTexts, text, position); }
bool WatermarkBorderCode(const char* text, int32_t& border) { return CodeOf(kBorderTexts, text, border); }

const WCHAR* WatermarkTimePattern(int32_t format) {
  return format >= 0 && static_cast<size_t>(format) < std::size(kTimePatterns) ? kTimePatterns[format] : nullptr;
}

bool FormatWatermarkTime(const WCHAR* pattern, const SYSTEMTIME& time, WCHAR (&text)[kWatermarkTextUnits]) {
  std::fill(std::begin(text), std::end(text), WCHAR{0});
  if (pattern == nullptr) return false;
  const CrtLocale locale;
  const struct tm t = ToTm(time);
  // The function returns 0 both for an empty result and for one that does not fit, and in the
  // second case the buffer has no defined content. Only an empty pattern is then taken as success.
  if (_wcsftime_l(text, kWatermarkTextUnits, pattern, &t, locale.get()) == 0) {
    text[0] = 0;  // an empty expansion, or one that does not fit
    return pattern[0] == 0;
  }
  return true;
}

// The zeroed record means code 0 throughout, such as "Text" and "LeftTop", until GetInfo fills it.
CWatermarkInfo::CWatermarkInfo(IDeviceModelMgr* manager) : m_manager(manager), m_record{} {}

bool CWatermarkInfo::GetInfo(WatermarkRecord* record) {
  if (m_manager == nullptr || record == nullptr) return false;
  WatermarkRecord& r = m_record;
  std::string option;
  std::u16string text;
  int32_t value = 0;
  // The three readers share `option`, `text` and `value`, so each result must be used before the
  // next read overwrites it.
  auto readOption = [&](const char* feature) { return m_manager->GetCurrentOption(feature, option) == S_OK; };
  auto readText = [&](const char* feature) {
    text.clear();
    return m_manager->GetCurrentOptionW(feature, text) == S_OK;
  };
  auto readInt = [&](const char* feature) { return m_manager->GetCurrentOptionInt(feature, value) == S_OK; };

  if (!readOption("wmType") || !WatermarkTypeCode(option.c_str(), r.type)) return false;
  // A time stamp takes its text from the clock and does not read "wmText"; the other types do not
  // read "wmTimeFormat", so that field keeps its earlier value.
  if (r.type == kWatermarkTimeStamp) {
    if (!readOption("wmTimeFormat") || !WatermarkTimeFormatCode(option.c_str(), r.timeFormat)) return false;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    FormatWatermarkTime(WatermarkTimePattern(r.timeFormat), now, r.text);  // empty when it does not fit
  } else {
    if (!readText("wmText")) return false;
    CopyText(text, r.text, kWatermarkTextUnits);  // a longer text is cut at 64 units
  }
  // Read for every type, so the setting must be readable even for a text watermark. A path too
  // long for the field fails instead of being cut, as a cut path would name another file.
  if (!readText("wmBitmap") || text.size() >= kWatermarkPathUnits) return false;
  CopyText(text, r.bitmapPath, kWatermarkPathUnits);

  LOGFONTW font{};
  // Holds the buffer size on entry and the size of the value afterwards. Comparing it refuses a
  // value that is no whole LOGFONTW, and the local `font` keeps such bytes out of the record.
  DWORD size = sizeof font;
  if (m_manager->GetBinaryValue("wmLogfont", reinterpret_cast<BYTE*>(&font), &size) != S_OK ||
      size != sizeof font) {
    return false;
  }
  r.font = font;

  if (!readInt("wmColor")) return false;
  r.color = static_cast<COLORREF>(value);
  if (!readInt("wmAngle")) return false;
  // Angle, scale and density are 16-bit fields, so only the low 16 bits of the setting are kept;
  // the offsets below keep all 32.
  r.angle = static_cast<int16_t>(value);
  if (!readInt("wmScale")) return false;
  r.scale = static_cast<int16_t>(value);
  if (!readInt("wmDensity")) return false;
  r.density = static_cast<int16_t>(value);
  if (!readOption("wmPosition") || !WatermarkPositionCode(option.c_str(), r.position)) return false;
  if (!readInt("wmHorizontal")) return false;
  r.horizontal = value;
  if (!readInt("wmVertical")) return false;
  r.vertical = value;
  if (!readOption("wmBorder") || !WatermarkBorderCode(option.c_str(), r.border)) return false;
  if (!readOption("wmRepeatOnWholePage")) return false;
  // Two spellings of each state are accepted; SetInfo writes back "On" or "Off" only.
  if (option == "On" || option == "True") {
    r.repeatOnWholePage = 1;
  } else if (option == "Off" || option == "False") {
    r.repeatOnWholePage = 0;
  } else {
    return false;
  }
  *record = r;
  return true;
}

bool CWatermarkInfo::SetInfo() {
  if (m_manager == nullptr) return false;
  const WatermarkRecord& r = m_record;
  bool written = false;
  // Remembers any success and does not stop at a failure, so one refused setting does not keep the
  // later ones from being written. The result is true when at least one was taken.
  auto note = [&](HRESULT hr) { written = written || hr == S_OK; };
  // Ends at the first NUL, or at the end of the field when there is none, so it cannot read beyond
  // the array.
  auto fieldText = [](const WCHAR* field, size_t units) {
    return std::u16string(field, std::find(field, field + units, WCHAR{0}));
  };

  // A type code without a text is skipped and leaves the setting as it was, as for position and
  // border. An unknown time format is written as an empty text instead.
  if (const char* type = WatermarkTypeText(r.type)) note(m_manager->SetCurrentOption("wmType", type));
  note(m_manager->SetCurrentOptionW("wmText", fieldText(r.text, kWatermarkTextUnits)));
  const char* format = WatermarkTimeFormatText(r.timeFormat);
  note(m_manager->SetCurrentOption("wmTimeFormat", format ? format : ""));
  note(m_manager->SetCurrentOptionW("wmBitmap", fieldText(r.bitmapPath, kWatermarkPathUnits)));
  note(m_manager->SetBinaryValue("wmLogfont", reinterpret_cast<const BYTE*>(&r.font), sizeof r.font));
  note(m_manager->SetCurrentOptionInt("wmColor", static_cast<int32_t>(r.color)));
  note(m_manager->SetCurrentOptionInt("wmAngle", r.angle));
  note(m_manager->SetCurrentOptionInt("wmScale", r.scale));
  note(m_manager->SetCurrentOptionInt("wmDensity", r.density));
  if (const char* position = WatermarkPositionText(r.position))
    note(m_manager->SetCurrentOption("wmPosition", position));
  note(m_manager->SetCurrentOptionInt("wmHorizontal", r.horizontal));
  note(m_manager->SetCurrentOptionInt("wmVertical", r.vertical));
  if (const char* border = WatermarkBorderText(r.border)) note(m_manager->SetCurrentOption("wmBorder", border));
  note(m_manager->SetCurrentOption("wmRepeatOnWholePage", r.repeatOnWholePage != 0 ? "On" : "Off"));
  return written;
}

}  // namespace Kppf
