// The special-pages tab and dialog: where the special pages' constraint
// checks run.
//
// CTabSepcialPage: the special-pages tab ("TAB_T010_SpecialPages"), a
// CDspTab whose activation and leave keep the special-page constraints
// current:
//   activated  the process-wide CSPConstraintMgr is refreshed with the
//              page's data manager, the key-0 special-pages list reloads
//              "SpecialPagesSummary" (LoadSummary), then the tab's own
//              activation runs and its answer is answered;
//   left       a CSPConstraintChecker on the page's data manager evaluates
//              the special pages (the "SP_CNST_" flags), then the tab's own
//              leave check runs and its answer is answered, so that the
//              check sees the flags of this evaluation.
//
// CDlgSepcialPage: the special-pages dialog ("DLG_D045_SpecialPages"), a
// CDspDlg whose initialisation first reloads the key-0 special-pages list
// from "SpecialPagesSummary" (so it shows the stored list each time it
// opens), and whose OK first evaluates the special pages as leaving the tab
// does, then runs the dialog's own OK and answers its answer.
#pragma once

#include <string>

#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/dsp_tab.h"

namespace sheetui {

class CTabSepcialPage : public CDspTab {
 public:
  CTabSepcialPage(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspTab(owner, dataMgr, name, permission) {}

  LRESULT OnSetActive(CMsgInfo& message) override;
  LRESULT OnKillActive(CMsgInfo& message) override;
};

class CDlgSepcialPage : public CDspDlg {
 public:
  CDlgSepcialPage(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspDlg(owner, dataMgr, name, permission) {}

  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnOK(CMsgInfo& message) override;
};

}  // namespace sheetui
