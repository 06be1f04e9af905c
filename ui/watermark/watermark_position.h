// CRadioButtons_WmPosition: the nine positions of the watermark editor. A
// click that chooses another position than the selected one puts both
// offsets ("wmHorizontal", "wmVertical") back to 0, since they were meant
// for the old position; a click on the position already chosen keeps them.
#pragma once

#include <string>

#include "ui/dialogs/radio_buttons.h"

namespace sheetui {

class CRadioButtons_WmPosition : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
  // The offsets set to 0 when the first checked button is not the selected
  // option's (also when no button is checked); then the group's command.
  LRESULT OnCommand(CMsgInfo& message) override;
};

}  // namespace sheetui
