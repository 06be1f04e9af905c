/*
 * Shows the colour-correction list disabled while "GraphicsMode" reads exactly "General", and
 * passes the feature's own state on in other cases.
 */
#include "ui/controls/color_controls.h"

#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"

namespace sheetui {

void CComboBox_RGBColorCorrection::UpdateState() {
  const int32_t state = GetFeatureState();
  std::string mode;
  if (FAILED(m_dataMgr->GetCurrentOption("GraphicsMode", mode)) || mode != "General") {
    SetState(state, nullptr);
    return;
  }
  SetState(kDspStateDisabled, nullptr);
}

}  // namespace sheetui
