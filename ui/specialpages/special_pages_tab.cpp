/*
 * Wraps the base handlers of the special-pages tab and dialog so that they work on current data.
 * Opening either one reloads the stored list before the base class runs; leaving the tab or
 * pressing OK evaluates the rules first. The list is looked up under key 0, and the reload is
 * skipped if there is none.
 */
#include "ui/specialpages/special_pages_tab.h"

#include "ui/specialpages/sp_constraint_checker.h"
#include "ui/specialpages/sp_constraint_mgr.h"
#include "ui/specialpages/sp_display_info_registry.h"

namespace sheetui {

LRESULT CTabSepcialPage::OnSetActive(CMsgInfo& message) {
  CSPConstraintMgr::GetInstance()->Refresh(GetDataMgr());
  const int32_t key = 0;
  if (CSP_ListViewDisplayInfo* list = GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &key))
    list->LoadSummary(GetDataMgr());
  return CDspTab::OnSetActive(message);
}

LRESULT CTabSepcialPage::OnKillActive(CMsgInfo& message) {
  CSPConstraintChecker checker(GetDataMgr());
  checker.EvaluateRules();
  return CDspTab::OnKillActive(message);
}

LRESULT CDlgSepcialPage::OnInitDialog(CMsgInfo& message) {
  const int32_t key = 0;
  if (CSP_ListViewDisplayInfo* list = GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &key))
    list->LoadSummary(GetDataMgr());
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgSepcialPage::OnOK(CMsgInfo& message) {
  CSPConstraintChecker checker(GetDataMgr());
  checker.EvaluateRules();
  return CDspDlg::OnOK(message);
}

}  // namespace sheetui
