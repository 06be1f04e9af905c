#include "ui/controls/watermark_controls.h"

namespace sheetui {

int32_t CButton_NewWM::AdjustStateForDataType(int32_t state) { return CCtrlBase::AdjustStateForDataType(state); }

}  // namespace sheetui
