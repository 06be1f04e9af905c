// The rules of the paper tab's controls (TAB_T003_PaperOutput).
//
// CCstHandler_OpenLoadSetting: the constraint handler of the load-setting
// button (BTN_T003_LoadSetting). The button is shown disabled (state 8)
// while the printer has no saved setting, whatever the rules say; with a
// saved setting, or without a printer handle, the rules' state stands.
#pragma once

#include <cstdint>
#include <string>

#include "framework/constraints/cst_handler_override.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The state that shows the load-setting button disabled.
inline constexpr int32_t kLoadSettingDisabledState = 8;

class CCstHandler_OpenLoadSetting : public Kppf::CCstHandler_Override {
 public:
  // Over the data manager's constraint side; `dataMgr` is not owned.
  explicit CCstHandler_OpenLoadSetting(Kppf::IDataMgr* dataMgr);

  // The main handler's state (always asked); 8 when the data manager has a
  // printer whose saved-settings list is empty.
  int32_t GetFeatureState(const std::string& feature) override;

 private:
  Kppf::IDataMgr* m_dataMgr;
};

}  // namespace sheetui
