// Feature controls of the watermark settings.
//
//   CButton_NewWM  the button that opens the watermark editor for a new
//                  watermark. Unlike the other action buttons it follows
//                  the user's permission as every control does: without
//                  the permission to change settings it is disabled, so no
//                  watermark can be created.
#pragma once

#include <string>

#include "ui/dialogs/button.h"

namespace sheetui {

class CButton_NewWM : public CButton {
 public:
  using CButton::CButton;

  // The control base's rule (CCtrlBase::AdjustStateForDataType), not the
  // button's, which keeps the state of action buttons.
  int32_t AdjustStateForDataType(int32_t state) override;
};

}  // namespace sheetui
