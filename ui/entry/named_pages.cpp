#include "ui/entry/named_pages.h"

#include <stdexcept>

#include "framework/platform/data_mgr.h"
#include "ui/entry/pending_dialog_services.h"

namespace sheetui {

namespace {

constexpr char kFaxTabOpen[] = "IsOpenFaxTab";

}  // namespace

// ---------------------------------------------------------------- fax tab

LRESULT CTabFax::OnSetActive(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kFaxTabOpen, "True");
  return CDspTab::OnSetActive(message);
}

LRESULT CTabFax::OnKillActive(CMsgInfo& message) {
  const LRESULT result = CDspTab::OnKillActive(message);
  if (result == 0) m_dataMgr->SetCurrentOption(kFaxTabOpen, "False");
  return result;
}

// ---------------------------------------------------------------- dialogs marked open

CDspMarkedDlg::~CDspMarkedDlg() { m_dataMgr->SetCurrentOption(m_marker, "False"); }

}  // namespace sheetui
