#include "ui/tabs/paper_tab_controls.h"

#include "framework/platform/data_mgr.h"
#include "framework/settings/favorite_reg_info.h"

namespace sheetui {

CCstHandler_OpenLoadSetting::CCstHandler_OpenLoadSetting(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Override(dataMgr ? dataMgr->GetConstraintSide() : nullptr), m_dataMgr(dataMgr) {}

int32_t CCstHandler_OpenLoadSetting::GetFeatureState(const std::string& feature) {
  const int32_t state = CCstHandler_Override::GetFeatureState(feature);
  HANDLE printer = m_dataMgr ? m_dataMgr->GetPrinter() : nullptr;
  if (!printer) return state;
  Kppf::CFavoriteRegInfo saved(printer);
  return saved.GetCount() == 0 ? kLoadSettingDisabledState : state;
}

}  // namespace sheetui
