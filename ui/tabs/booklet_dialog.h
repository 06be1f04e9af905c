// The booklet creation and booklet finishing dialogs and their controls
// that are not generic.
//
//   CDlgBookletCreation             both dialogs: "IsOpenBookletCreationDialog"
//                                   is "True" from the dialog's
//                                   initialisation until it is deleted
//   CRadioButtons_Divide,           the division and the finishing; their
//   CRadioButtons_BookletFinishing  handlers (ui/tabs/booklet_limit.h) lower
//                                   the sheet count to the booklet limit
//   CEditBox_SheetsPerSubsets       a count over the limit switches folding
//                                   and stapling off ("BookletFinishing" and
//                                   "FoldingType" "Off") instead of being
//                                   corrected
//   CRadioButtons_BookletCreationUnits,  the centre margin's unit buttons
//   CStaticText_BookletCreationUnits     and unit text, greyed out as their
//                                   handlers say (ui/controls/cst_handler_control.h)
//   CSpinEditBox_CenterMarginWidth  the centre-margin width, stored in
//                                   tenths of a millimetre and always a
//                                   whole number of millimetres; shown in
//                                   the unit of "Units": millimetres as
//                                   stored, hundredths of an inch rounded
//                                   to a tenth of an inch, and 0 in points.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "ui/controls/cst_handler_control.h"
#include "ui/controls/ctrl_with_cst_handler.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/dialogs/edit_box_value.h"
#include "ui/dialogs/radio_buttons.h"
#include "ui/dialogs/static_text.h"
#include "ui/entry/named_pages.h"
#include "ui/tabs/booklet_limit.h"

namespace sheetui {

// A control whose handler wraps the data manager's constraint side and
// reads the settings through the data manager (the handlers of
// ui/tabs/booklet_limit.h).
template <class Base, class Handler>
class CCtrlWithLimitHandler : public CCtrlWithCstHandler<Base, Handler> {
 public:
  using CCtrlWithCstHandler<Base, Handler>::CCtrlWithCstHandler;

 protected:
  std::unique_ptr<Kppf::ICstHandler> CreateCstHandler() override {
    Kppf::IDataMgr* dataMgr = this->m_dataMgr;
    return std::unique_ptr<Kppf::ICstHandler>(
        new (std::nothrow) Handler(dataMgr ? dataMgr->GetConstraintSide() : nullptr, dataMgr));
  }
};

class CDlgBookletCreation : public CDspMarkedDlg {
 public:
  CDlgBookletCreation(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspMarkedDlg(owner, dataMgr, name, permission, "IsOpenBookletCreationDialog") {}

  // "IsOpenBookletCreationDialog" "True", then the dialog's own.
  LRESULT OnInitDialog(CMsgInfo& message) override;
};

class CRadioButtons_Divide : public CCtrlWithLimitHandler<CRadioButtons, CCstHandler_Divide> {
 public:
  using CCtrlWithLimitHandler::CCtrlWithLimitHandler;
};

class CRadioButtons_BookletFinishing : public CCtrlWithLimitHandler<CRadioButtons, CCstHandler_BookletFinishing> {
 public:
  using CCtrlWithLimitHandler::CCtrlWithLimitHandler;
};

class CRadioButtons_BookletCreationUnits
    : public CCtrlWithCstHandler<CRadioButtons_Units, CCstHandler_BookletCreationUnits> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
};

class CStaticText_BookletCreationUnits
    : public CCtrlWithCstHandler<CStaticText_Units, CCstHandler_BookletCreationUnitsText> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
};

class CEditBox_SheetsPerSubsets : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;

  // The number box's own handling (the value taken or refused); then, when
  // the settings are over the booklet limit (IsSheetsPerSubsetOverLimit),
  // "BookletFinishing" and "FoldingType" become "Off". The number box's
  // answer.
  LRESULT OnKillFocus(CMsgInfo& message) override;
};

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
