/*
 * Converts the centre margin between its stored and shown units and writes the booklet dialogs'
 * options. The spin box hands each conversion the current unit setting and, for display, its
 * stored limits; inch arithmetic runs in 64 bits and is clamped on return. The dialog and the
 * sheet-count box write through the data manager around their base class's handling.
 */
#include "ui/tabs/booklet_dialog.h"

#include <cstdint>

#include "framework/platform/data_mgr.h"

namespace sheetui {

namespace {

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

}  // namespace

int32_t CenterMarginDisplayToModel(int32_t unit, int32_t shown) {
  switch (unit) {
    case kUnitsInches: {
      // Hundredths of an inch to micrometres, then whole millimetres.
      const int64_t micrometres = int64_t{shown} * 1000 * 254000 / 1000000;
      return Clamp32((micrometres + 500) / 1000 * 10);
    }
    case kUnitsPoints: return 0;
    default: return shown;
  }
}

int32_t CenterMarginModelToDisplay(int32_t unit, int32_t stored, int32_t minimum, int32_t maximum) {
  switch (unit) {
    case kUnitsInches: {
      // Widened before the negation, so INT32_MIN also has a magnitude.
      const int64_t micrometres = (stored < 0 ? -int64_t{stored} : int64_t{stored}) * 100;
      const int64_t fineInches = micrometres * 1000000 / 254000;  // hundred-thousandths of an inch
      const bool round = stored > minimum && stored < maximum;
      // With limits 50 and 300, stored 299 gives 117716, plus 5000 is 122716, shown as 120; stored
      // 300 gives 118110, shown as 110.
      return Clamp32((round ? fineInches + 5000 : fineInches) / 10000 * 10);
    }
    case kUnitsPoints: return 0;
    default: return stored;
  }
}

LRESULT CDlgBookletCreation::OnInitDialog(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(GetOpenMarker(), "True");
  return CDspMarkedDlg::OnInitDialog(message);
}

LRESULT CEditBox_SheetsPerSubsets::OnKillFocus(CMsgInfo& message) {
  const LRESULT result = CEditBox_Value::OnKillFocus(message);
  // Tested after the base call, so it reads the settings as the box's own handling left them.
  if (IsSheetsPerSubsetOverLimit(m_dataMgr)) {
    m_dataMgr->SetCurrentOption("BookletFinishing", "Off");
    m_dataMgr->SetCurrentOption("FoldingType", "Off");
  }
  return result;
}

int32_t CSpinEditBox_CenterMarginWidth::ToInternal(int32_t shown) {
  return CenterMarginDisplayToModel(GetUnitsSetting(m_dataMgr), shown);
}

int32_t CSpinEditBox_CenterMarginWidth::FromInternal(int32_t stored) {
  return CenterMarginModelToDisplay(GetUnitsSetting(m_dataMgr), stored, GetStoredMinValue(), GetStoredMaxValue());
}

}  // namespace sheetui
