// Feature controls of the application zoom.
//
//   CEditBox_AppZoomValue  the zoom value's number box of the graphics tab:
//                          a number box of scale 1, nothing of its own.
#pragma once

#include "ui/dialogs/edit_box_value.h"

namespace sheetui {

class CEditBox_AppZoomValue : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;
};

}  // namespace sheetui
