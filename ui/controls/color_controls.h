// Feature controls of the colour settings.
//
//   CComboBox_RGBColorCorrection  the colour-correction lists of the colour
//                                 dialog: in the "General" graphics mode
//                                 they stay in sight but cannot be changed
//   CRadioButtons_OutputColor     the output-colour buttons of their tab
#pragma once

#include <string>

#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/radio_buttons.h"

namespace sheetui {

class CComboBox_RGBColorCorrection : public CComboBox {
 public:
  using CComboBox::CComboBox;

  // While "GraphicsMode" reads "General": the control and its title shown
  // and disabled, whatever the display information's state. Otherwise (or
  // when it cannot be read) that state on the control and its title.
  void UpdateState() override;
};

class CRadioButtons_OutputColor : public CRadioButtons {
 public:
  // The title suffix is string 3.
  CRadioButtons_OutputColor(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                            const std::string& name)
      : CRadioButtons(owner, dataMgr, dialog, name, 3) {}
};

}  // namespace sheetui
