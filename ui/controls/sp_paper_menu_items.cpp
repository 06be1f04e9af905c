#include "ui/controls/sp_paper_menu_items.h"

#include <string>

#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_list_view_display_info.h"

namespace sheetui {

namespace {

// The job's special pages in the registry.
constexpr int32_t kJobSpecialPages = 0;

}  // namespace

void CMenuItems_SPPaper::Update() {
  BindDspInfo();
  BuildItems();
}

void CMenuItems_SPPaper::BindDspInfo() {
  SetDspInfo(CreatePaperDspInfo(IsEditingSeveral()));
  CollectChanges();
  if (CDspInfo* info = GetDspInfo()) info->SyncFromModel();
}

bool CMenuItems_SPPaper::IsEditingSeveral() {
  const CSP_ListViewDisplayInfo* list = GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &kJobSpecialPages);
  return list && list->IsEditingSeveral();
}

std::unique_ptr<CDspInfo> CMenuItems_SPPaper::CreatePaperDspInfo(bool) {
  std::string feature;
  if (!m_dataMgr->GetFeature(m_name, feature)) feature.clear();
  return CreateDspInfo(m_dataMgr, feature, nullptr);
}

}  // namespace sheetui
