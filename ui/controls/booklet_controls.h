// Feature controls of the booklet-finishing, tab-margin shift and creep
// dialogs: length settings whose unit controls and companions follow a
// governing setting.
//
//   CRadioButtons_BookletFinishingUnits  greyed out unless "PageLayout" is
//                                        "Booklet"
//   CStaticText_BookletFinishingUnits    greyed out while "CenterMargin" is
//                                        "Off"
//   CRadioButtons_TabMarginShiftUnits,   greyed out unless "TabMarginShift"
//   CSpinEditBox_TabMarginShiftValue,    is "Custom"; the unit buttons
//   CStaticText_TabMarginShiftUnitsText  follow the chosen template (the
//                                        letter template inches, the A4
//                                        one millimetres)
//   CComboBox_TabMarginShift             the templates set the shift to
//                                        12.7 mm (127), "NoShift" to 0
//   CRadioButtons_CreepSettingUnits      greyed out while "Creep" is "Off"
//   CComboBox_CreepPaperType             the chosen paper type's creep size
//                                        (read when the list is
//                                        initialised) becomes "CreepSize"
//   CSpinEditBox_CreepMarginSize         its range is rounded away from
//                                        zero to the shown precision
#pragma once

#include <cstdint>
#include <string>

#include "ui/controls/cst_handler_control.h"
#include "ui/controls/ctrl_with_cst_handler.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/dialogs/radio_buttons.h"
#include "ui/dialogs/static_text.h"

namespace sheetui {

class CRadioButtons_BookletFinishingUnits
    : public CCtrlWithCstHandler<CRadioButtons_Units, CCstHandler_BookletFinishingUnits> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
};

class CStaticText_BookletFinishingUnits
    : public CCtrlWithCstHandler<CStaticText_Units, CCstHandler_BookletFinishingUnitsText> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
};

class CRadioButtons_TabMarginShiftUnits
    : public CCtrlWithCstHandler<CRadioButtons_Units, CCstHandler_TabMarginShift> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
  // The base's collection (its flags unused); then "LetterTemplate"
  // selects and writes the unit "Inches", "A4Template" "Millimeter" (the
  // first entry of that name), any other template leaves the units. Only
  // the content flag, so the buttons are redrawn at every refresh.
  uint32_t CollectChanges() override;
};

class CSpinEditBox_TabMarginShiftValue
    : public CCtrlWithCstHandler<CSpinEditBox_Decimal, CCstHandler_TabMarginShift> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
};

class CStaticText_TabMarginShiftUnitsText
    : public CCtrlWithCstHandler<CStaticText_Units, CCstHandler_TabMarginShift> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
};

class CComboBox_TabMarginShift : public CComboBox {
 public:
  using CComboBox::CComboBox;
  // The chosen entry selected with the constraint engine; when that took
  // it, or it was selected already, its action runs and
  // "TabMarginShiftValue" becomes 127 for "LetterTemplate" and
  // "A4Template", 0 for "NoShift" (unchanged otherwise). The page's
  // refresh is posted in every case. 1.
  LRESULT OnSelEndOk(CMsgInfo& message) override;
};

class CRadioButtons_CreepSettingUnits
    : public CCtrlWithCstHandler<CRadioButtons_Units, CCstHandler_CreepSettingUnits> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
};

class CComboBox_CreepPaperType : public CComboBox {
 public:
  using CComboBox::CComboBox;
  // "NormalPaperCreepSize" and "ThickPaperCreepSize" read (each kept only
  // when it reads), then the list's initialisation.
  bool Initialize(CToolTip* toolTip) override;
  // CopyCreepSize, then the state on the list and its title.
  void UpdateState() override;
  // The list's selection, then CopyCreepSize.
  LRESULT OnSelEndOk(CMsgInfo& message) override;
  // "Normal" or "Thick" selected and its size read: "CreepSize" becomes
  // that size; otherwise nothing.
  void CopyCreepSize();

 private:
  int32_t m_normalSize = 0;
  int32_t m_thickSize = 0;
  bool m_normalRead = false;
  bool m_thickRead = false;
};

class CSpinEditBox_CreepMarginSize : public CSpinEditBox_Decimal {
 public:
  using CSpinEditBox_Decimal::CSpinEditBox_Decimal;
  // The decimal box's range, each limit other than 0 moved away from zero
  // by half a shown step when the box shows fewer decimals than its scale
  // holds.
  void GetRange(int32_t& maximum, int32_t& minimum) override;
};

}  // namespace sheetui
