#include "ui/dialogs/dsp_prop_sheet.h"

#include <list>

#include "compat/prsht.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/act_ctx.h"
#include "ui/dialogs/dsp_prop_page.h"
#include "ui/entry/dsp_creator.h"

namespace sheetui {

CDspPropSheet::CDspPropSheet(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                             bool permission)
    : CDspDlg(owner, dataMgr, name, permission) {}

CDspPropSheet::~CDspPropSheet() {
  for (auto& page : m_pages) page.reset();
  m_pages.clear();
}

void CDspPropSheet::CreatePages() {
  m_startPage = 0;
  std::list<std::string> names;
  m_dataMgr->EnumLayoutTree(m_name, names, false);
  const bool permission = m_owner && m_owner->HasPermission();
  for (const std::string& name : names) {
    if (std::unique_ptr<CDspPropPage> page = CreateCustomPageByName(m_owner, m_dataMgr, permission, name)) {
      m_pages.push_back(std::move(page));
    }
  }
}

void CDspPropSheet::SelectStartPage(const std::string& name) {
  // Counted over the pages made: the items of the hierarchy that are no
  // pages (dialogs, menus) would shift the index past the pages it names.
  m_startPage = 0;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i]->GetName() == name) {
      m_startPage = static_cast<uint32_t>(i);
      return;
    }
  }
}

INT_PTR CDspPropSheet::Open() {
  std::vector<PROPSHEETPAGEW> records(m_pages.size());
  for (size_t i = 0; i < m_pages.size(); ++i) m_pages[i]->FillPage(records[i]);
  std::u16string module;
  UINT id = 0;
  HMODULE instance = nullptr;
  if (m_dataMgr->GetResource(m_name, "Resource", module, id)) {
    instance = m_dataMgr->LoadResourceModule(module, id, RT_DIALOG, 0);
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = GetParentInfo();
  header.hInstance = instance;
  header.pszCaption = m_title.c_str();
  header.nPages = static_cast<UINT>(records.size());
  header.nStartPage = m_startPage;
  header.ppsp = records.data();
  INT_PTR result = -1;
  {
    const CActCtxScope context;
    result = PropertySheetW(&header);
  }
  // Only an applied sheet counts as OK: a sheet that could not be shown
  // (-1) changed nothing.
  return result > 0 ? IDOK : IDCANCEL;
}

}  // namespace sheetui
