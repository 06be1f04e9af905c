/*
 * Turns a layout item into a page record for a property sheet; DspPageProc later recovers the page
 * from the record's lParam and sends its messages to the handlers, two of which are replaced here.
 */
#include "ui/dialogs/dsp_prop_page.h"

#include "framework/platform/data_mgr.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

CDspPropPage::CDspPropPage(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                           bool permission)
    : CDspTab(owner, dataMgr, name, permission) {}

LRESULT CDspPropPage::OnTabRefresh(CMsgInfo& message) { return CDspBasic::HandleMessage(message); }

LRESULT CDspPropPage::OnApply(CMsgInfo&) {
  if (!CanClose()) {
    SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_INVALID);
    return TRUE;
  }
  return 0;
}

bool CDspPropPage::FillPage(PROPSHEETPAGEW& page) {
  page = PROPSHEETPAGEW{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_USETITLE;
  std::u16string module;
  UINT id = 0;
  if (m_dataMgr->GetResource(m_name, "Resource", module, id)) {
    page.hInstance = m_dataMgr->LoadResourceModule(module, id, RT_DIALOG, 0);
  }
  page.pszTemplate = MAKEINTRESOURCEW(id);
  page.pfnDlgProc = &DspPageProc;
  // The cast to CDspBasic must stay, because DspPageProc casts this integer straight back to
  // CDspBasic, not to the derived class.
  page.lParam = reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(this));
  page.pszTitle = m_title.c_str();
  return true;
}

}  // namespace sheetui
