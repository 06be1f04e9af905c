/*
 * Marks each dialog as open in the model before the base initialises it, and forces tooltips on
 * for one page language.
 */
#include "ui/tabs/folding_dialog.h"

#include "framework/platform/data_mgr.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

LRESULT CDlgFolding::OnInitDialog(CMsgInfo& message) {
  // Set first, so that whatever runs during the base initialisation already finds the marker
  // "True".
  m_dataMgr->SetCurrentOption(GetOpenMarker(), "True");
  return CDspMarkedDlg::OnInitDialog(message);
}

LRESULT CDlgTransparencySeparators::OnInitDialog(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(GetOpenMarker(), "True");
  return CDspMarkedDlg::OnInitDialog(message);
}

bool CDlgTransparencySeparators::IsToolTipEnabled() {
  if (IsCurrentOption(m_dataMgr, "PDLKind", "QWL")) return true;
  return CDspMarkedDlg::IsToolTipEnabled();
}

}  // namespace sheetui
