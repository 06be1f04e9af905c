#include "ui/entry/named_pages.h"

#include <stdexcept>

#include "framework/platform/data_mgr.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/watermark/water_mark_list.h"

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

// ---------------------------------------------------------------- watermark editor

CDlgEditWatermark::CDlgEditWatermark(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                                     bool permission)
    : CDspDlg(owner, dataMgr, name, permission), m_list(Kppf::CWaterMarkList::GetInstance(dataMgr)) {
  std::u16string current;
  if (SUCCEEDED(m_dataMgr->GetCurrentOptionW("wmName", current))) m_dataMgr->SetCurrentOptionW("wmOldName", current);
  m_dataMgr->SetCurrentOption("IsOpenWatermarkDialog", "True");
}

// ---------------------------------------------------------------- dialogs marked open

CDspMarkedDlg::~CDspMarkedDlg() { m_dataMgr->SetCurrentOption(m_marker, "False"); }

}  // namespace sheetui
