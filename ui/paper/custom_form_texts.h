// The numbers of the custom paper-size dialog: its sizes in the unit the
// user chose, the allowed range and its text, the column text of a stored
// form's size and the outline of the preview. The model keeps every size in
// tenths of a millimetre ("CustomFormWidth", "CustomFormLength").
//
// Units ("Units"): "Inches" shows hundredths of an inch, (|v| x 1000 / 254
// + 5) / 10 with the sign of v; "Point" whole points (ConvertTenthMmToPoints);
// anything else tenths of a millimetre. A shown number with divisor 10 or 100
// is string 50128 with its first "." replaced by "DecimalComma", %1 the whole
// part and %2 the rest (two digits for 100); points are the plain number.
// A negative number is its magnitude's text behind a "-".
//
// The range comes from "*MinValue:" / "*MaxValue:" of the two variables, or
// for the PostScript core with description data older than 1.2 from the
// core's "ParamCustomPageSize" of PageSize/CustomPageSize: its entries (order,
// minimum, maximum) of the width and then the length, in units of 1/100 of a
// tenth of a millimetre. A minimum is rounded up and a maximum down.
#pragma once

#include <cstdint>
#include <string>

#include "compat/win_types.h"

namespace Kppf {
class IDataMgr;
}

namespace sheetui {

enum class CustomFormUnit : int32_t {
  kMillimetre = 0,
  kInch = 1,
  kPoint = 2,
};

// String ids of the range text and the unit names.
inline constexpr UINT kCustomFormRangeTemplateId = 20505;  // %1-%2 %3 x %4-%5 %6
inline constexpr UINT kCustomFormNumberTemplateId = 50128;
inline constexpr UINT kUnitNameMillimetreId = 13093;
inline constexpr UINT kUnitNameInchId = 20506;
inline constexpr UINT kUnitNamePointId = 35235;

// The unit of a "Units" option.
CustomFormUnit CustomFormUnitOf(const std::string& units);
// The unit of the current "Units" (millimetres when it cannot be read).
CustomFormUnit CurrentCustomFormUnit(Kppf::IDataMgr* dataMgr);
// `tenthMm` as the integer the unit shows (tenths of a millimetre,
// hundredths of an inch or points).
int32_t CustomFormDisplayValue(int32_t tenthMm, CustomFormUnit unit);
// The divisor of the unit's integer: 10, 100 or 0 (no decimals).
int32_t CustomFormDivisor(CustomFormUnit unit);

// `value` with `divisor` as text (see the file note); empty when 50128 is
// missing or formats to nothing.
std::u16string CustomFormNumberText(Kppf::IDataMgr* dataMgr, int32_t value, int32_t divisor);
// `tenthMm` as the unit shows it.
std::u16string CustomFormValueText(Kppf::IDataMgr* dataMgr, int32_t tenthMm, CustomFormUnit unit);

// Tenths of a millimetre.
struct CustomFormRange {
  int32_t widthMin = 0;
  int32_t widthMax = 0;
  int32_t lengthMin = 0;
  int32_t lengthMax = 0;
  bool operator==(const CustomFormRange&) const = default;
};

// The four first values of "*MinValue:" and "*MaxValue:"; false when any
// is missing or not a decimal number.
bool CustomFormRangeFromDescription(Kppf::IDataMgr* dataMgr, CustomFormRange& range);
// The core's custom-size parameters; false when they cannot be read or hold
// fewer than the width's and the length's entries.
bool CustomFormRangeFromPPD(Kppf::IDataMgr* dataMgr, CustomFormRange& range);
// "PDLKind" is "PS" and "*DXDSpecVersion:" is missing or below 1.2.
bool UsesPPDCustomRange(Kppf::IDataMgr* dataMgr);
// The range the dialog states: the PPD's when UsesPPDCustomRange, else the
// description's.
bool ReadCustomFormRange(Kppf::IDataMgr* dataMgr, CustomFormRange& range);
// String 20505 filled with the width's minimum and maximum, the unit name,
// the length's minimum and maximum and the unit name again; at most 127
// characters; empty when 20505 is missing.
std::u16string BuildCustomFormRangeText(Kppf::IDataMgr* dataMgr, const CustomFormRange& range,
                                        CustomFormUnit unit);

// The size column of a stored form's size text ("A4 wide (210 x 297 mm)"):
// from its last "(" to the end without that "(" and the last character; the
// whole text when it holds no "(".
std::u16string CustomFormSizeColumnText(const std::u16string& sizeText);

// The preview's outline of a `width` x `length` form (tenths of a millimetre)
// in a client area of `clientWidth` x `clientHeight`, scaled against the
// largest form `largestWidth` x `largestLength`: the frame grows by 10%
// until the form fits strictly inside it, then its longer side spans the
// client's longer side; the corner is kept within the client area (a
// negative size gives 0). False (no outline) when a largest value is not a
// positive number, or so small that the frame cannot grow. The outline
// starts at (0, 0).
bool CustomFormPreviewOutline(double largestWidth, double largestLength, int32_t width, int32_t length,
                              int32_t clientWidth, int32_t clientHeight, int32_t& right, int32_t& bottom);

}  // namespace sheetui
