// Controls of the booklet creation and booklet finishing dialogs that are
// not generic.
//
//   CSpinEditBox_CenterMarginWidth  the centre-margin width, stored in
//                                   tenths of a millimetre and always a
//                                   whole number of millimetres; shown in
//                                   the unit of "Units": millimetres as
//                                   stored, hundredths of an inch rounded
//                                   to a tenth of an inch, and 0 in points.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/edit_box_decimal.h"

namespace sheetui {

// The shown value `shown` (kUnits* `unit`) as stored: millimetres as they
// are, points 0, hundredths of an inch rounded to whole millimetres (in
// tenths of a millimetre).
int32_t CenterMarginDisplayToModel(int32_t unit, int32_t shown);
// The stored value `stored` as shown: millimetres as they are, points 0,
// inches the magnitude in hundredths of an inch at a whole tenth of an
// inch, rounded when `stored` lies strictly between `minimum` and
// `maximum`, cut otherwise (a limit is not shown beyond itself).
int32_t CenterMarginModelToDisplay(int32_t unit, int32_t stored, int32_t minimum, int32_t maximum);

class CSpinEditBox_CenterMarginWidth : public CSpinEditBox_Decimal {
 public:
  using CSpinEditBox_Decimal::CSpinEditBox_Decimal;

  // The conversions above in the unit of "Units" (GetUnitsSetting), the
  // range the stored one of the box.
  int32_t ToInternal(int32_t shown) override;
  int32_t FromInternal(int32_t stored) override;
};

}  // namespace sheetui
