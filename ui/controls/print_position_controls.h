// Feature controls of the print position (the image shift), which moves
// the printed image on the sheet by two signed shifts held in tenths of a
// millimetre ("LeftRightShift", "UpDownShift").
//
//   CEditBox_ImageShiftSummary       the read-only summary of the graphics
//                                    tab: the chosen position on one line,
//                                    the two shifts on the next while the
//                                    position is "Adjust"; it opens no menu
//   CRadioButtons_PrintPositionUnits the unit buttons of the print-position
//   CStaticText_PrintPositionUnits   dialog and the unit labels beside its
//                                    shift boxes: hidden while "PrintPosition"
//                                    is "NotAdjust"
//   CButton_PrintPosition_Default    the Defaults buttons of the print
//                                    position: the page's defaults, the
//                                    position's picture keeping its value
//
// The unit ("Units" "DefaultOption" "Inches", anything else millimetres) is
// read afresh at every use.
#pragma once

#include <cstdint>
#include <string>

#include "ui/controls/cst_handler_control.h"
#include "ui/controls/ctrl_with_cst_handler.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/radio_buttons.h"
#include "ui/dialogs/static_text.h"

namespace sheetui {

// True when the first "DefaultOption" value of "Units" reads "Inches".
bool IsInchUnits(Kppf::IDataMgr* dataMgr);
// A shift in tenths of a millimetre as it is shown: unchanged in
// millimetres; in inches hundredths of an inch, rounded half up on the
// magnitude and keeping the sign (100 gives 39, -300 gives -118).
int32_t ToDisplayShiftUnits(int32_t value, bool inches);

class CEditBox_ImageShiftSummary : public CEditBox_Summary {
 public:
  // `decimals`: the decimals of a shift in millimetres (one more in
  // inches); the factory gives 1.
  CEditBox_ImageShiftSummary(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                             const std::string& name, uint16_t decimals = 1);

  // The summary text anew into the window, then the state. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // None: the summary opens no menu.
  std::string GetMenuName() override { return {}; }
  // `value` (in display units) with the decimals of the unit: "2.5",
  // "-0.5", "0.39"; a negative value shows "-" before its magnitude.
  virtual std::u16string FormatShiftValue(int32_t value);
  // The summary as Refresh writes it.
  std::u16string BuildSummary();

  uint16_t GetDecimals() const { return m_decimals; }

 private:
  uint16_t m_decimals;
};

class CRadioButtons_PrintPositionUnits
    : public CCtrlWithCstHandler<CRadioButtons_Units, CCstHandler_PrintPositionUnits> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
};

class CStaticText_PrintPositionUnits
    : public CCtrlWithCstHandler<CStaticText_Units, CCstHandler_PrintPositionUnits> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
};

class CButton_PrintPosition_Default : public CButton {
 public:
  using CButton::CButton;
  // CUICmd_Default_PrintPosition over the page.
  void OnDefault() override;
};

}  // namespace sheetui
