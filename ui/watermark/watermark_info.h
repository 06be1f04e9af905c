// The watermark record and its settings. The watermark being edited or
// printed lives in the device model as fourteen "wm" settings (features of
// the device description, read and written through IDeviceModelMgr);
// WatermarkRecord is their fixed form, which the painter, the preview and
// the document events work on. CWatermarkInfo converts between the two.
//
// The settings and their text forms in the model:
//   wmType               "Text", "Bitmap" or "TimeStamp"
//   wmTimeFormat         an option text of the time-format table below
//   wmText, wmBitmap     UTF-16 texts
//   wmLogfont            92 bytes: a LOGFONTW as Windows lays it out
//   wmColor, wmAngle, wmScale, wmDensity, wmHorizontal, wmVertical
//                        integers, kept as decimal text
//   wmPosition           "LeftTop" ... "RightBottom" (a 3 x 3 grid read row
//                        by row from the top)
//   wmBorder             "Off", "Circle" or "Square"
//   wmRepeatOnWholePage  written "On" or "Off"; "True" and "False" read too
// Option texts compare exactly, letter case included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/windows.h"
#include "compat/wingdi.h"

namespace Kppf {

class IDeviceModelMgr;

enum WatermarkType : int32_t { kWatermarkText = 0, kWatermarkBitmap = 1, kWatermarkTimeStamp = 2 };

// Time stamps: what the text of a TimeStamp watermark shows.
enum WatermarkTimeFormat : int32_t {
  kTimeDateAndTime = 0,
  kTimeDate = 1,
  kTimeTime = 2,
  kTimeWeekdayDateAndTime = 3,
  kTimeWeekdayAndDate = 4,
  kTimeWeekdayDateTimeAndTimeZone = 5,
  kTimeDateTimeAndTimeZone = 6,
  kTimeTimeAndTimeZone = 7,
};

// The anchor of the watermark on the page.
enum WatermarkPosition : int32_t {
  kPositionLeftTop = 0,
  kPositionTop = 1,
  kPositionRightTop = 2,
  kPositionLeft = 3,
  kPositionCenter = 4,
  kPositionRight = 5,
  kPositionLeftBottom = 6,
  kPositionBottom = 7,
  kPositionRightBottom = 8,
};

enum WatermarkBorder : int32_t { kBorderOff = 0, kBorderCircle = 1, kBorderSquare = 2 };

// Units of the text field and the bitmap path, each with its NUL.
constexpr size_t kWatermarkTextUnits = 65;
constexpr size_t kWatermarkPathUnits = 261;

// One watermark, plain data copied by value.
struct WatermarkRecord {
  int32_t type;        // WatermarkType
  int32_t timeFormat;  // WatermarkTimeFormat; meaningful for a time stamp only
  // A Text watermark's text; for a time stamp the local time formatted when
  // the record was read.
  WCHAR text[kWatermarkTextUnits];
  WCHAR bitmapPath[kWatermarkPathUnits];
  // Height and width in points.
  LOGFONTW font;
  COLORREF color;      // of the text and the border
  int16_t angle;       // degrees
  int16_t scale;       // percent, of a bitmap
  int16_t density;     // percent: 100 the full colour, less lightens towards white
  int32_t position;    // WatermarkPosition
  int32_t horizontal;  // offset from the anchor, 0.1 mm
  int32_t vertical;    // offset from the anchor, 0.1 mm
  int32_t border;      // WatermarkBorder
  uint8_t repeatOnWholePage;  // 1: repeated over the page, 0: drawn once
};

// The option texts of the settings' tables, by code; null for a code
// outside its table.
const char* WatermarkTypeText(int32_t type);
const char* WatermarkTimeFormatText(int32_t format);
const char* WatermarkPositionText(int32_t position);
const char* WatermarkBorderText(int32_t border);
// The code of an option text (exact comparison); false for another text.
bool WatermarkTypeCode(const char* text, int32_t& type);
bool WatermarkTimeFormatCode(const char* text, int32_t& format);
bool WatermarkPositionCode(const char* text, int32_t& position);
bool WatermarkBorderCode(const char* text, int32_t& border);
// The strftime pattern of a time format ("%x %X" for DateAndTime ... "%X %Z"
// for TimeAndTimeZone); null outside the table.
const WCHAR* WatermarkTimePattern(int32_t format);

// Expands `pattern` for the local time `time` as the current user's locale
// formats dates and times, into `text` (kWatermarkTextUnits units with the
// NUL). The process's C locale is not touched: the formatting uses a locale
// object of its own, the C locale's when the machine has no locale for the
// user. False, with `text` empty, when the result does not fit (or cannot be
// made).
bool FormatWatermarkTime(const WCHAR* pattern, const SYSTEMTIME& time, WCHAR (&text)[kWatermarkTextUnits]);

class CWatermarkInfo {
 public:
  // `manager` is read and written by the calls, not owned, and outlives
  // this object. The working record is zero until a reading or a copy
  // fills it.
  explicit CWatermarkInfo(IDeviceModelMgr* manager);
  virtual ~CWatermarkInfo() = default;

  // Reads the fourteen settings in this order: wmType; for a time stamp
  // wmTimeFormat and the time stamp (the current local time formatted by
  // the format's pattern, empty when it does not fit), otherwise wmText
  // (a text over 64 units is cut at 64; the time format is not read);
  // wmBitmap (a path over 260 units fails: a cut path would name another
  // file); wmLogfont (exactly 92 bytes); wmColor, wmAngle, wmScale,
  // wmDensity (the 16-bit fields keep the low 16 bits); wmPosition;
  // wmHorizontal, wmVertical; wmBorder; wmRepeatOnWholePage. The first
  // setting that cannot be read, or an option text outside its table, ends
  // the reading with false and `record` untouched. True: the working record
  // is complete and copied to `record`.
  bool GetInfo(WatermarkRecord* record);
  // Writes every setting from the working record, in this order, whatever
  // became of the ones before: wmType, wmText, wmTimeFormat (an empty text
  // for a code outside the table), wmBitmap, wmLogfont, wmColor, wmAngle,
  // wmScale, wmDensity (the 16-bit fields widened with their sign),
  // wmPosition, wmHorizontal, wmVertical, wmBorder, wmRepeatOnWholePage
  // ("On" for any non-zero flag, else "Off"). A type, position or border
  // code outside its table writes nothing for its setting. True when at
  // least one setting was written.
  bool SetInfo();

  // The working record, which SetInfo writes.
  WatermarkRecord& Record() { return m_record; }
  const WatermarkRecord& Record() const { return m_record; }

 private:
  IDeviceModelMgr* m_manager;
  WatermarkRecord m_record;
};

}  // namespace Kppf
