/*
 * Looks for the chosen button before the base class runs, because the base then selects the new
 * position and the old index would be lost to the comparison.
 */
#include "ui/watermark/watermark_position.h"

#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"

namespace sheetui {

LRESULT CRadioButtons_WmPosition::OnCommand(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (info && m_dataMgr) {
    // Starts one past the last index, so "none checked" normally differs from the selection.
    uint32_t checked = static_cast<uint32_t>(m_buttons.size());
    for (uint32_t i = 0; i < m_buttons.size(); ++i) {
      if (m_buttons[i].id != 0 && IsDlgButtonChecked(m_dialog, static_cast<int>(m_buttons[i].id)) == BST_CHECKED) {
        checked = i;
        break;
      }
    }
    if (checked != info->GetSelectedIndex()) {
      m_dataMgr->SetCurrentOptionInt("wmHorizontal", 0);
      m_dataMgr->SetCurrentOptionInt("wmVertical", 0);
    }
  }
  return CRadioButtons::OnCommand(message);
}

}  // namespace sheetui
