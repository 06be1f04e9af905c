/*
 * Moves the load-setting button and two output combo boxes when the coil-punch offset applies, and
 * decides the button's state. The button asks its own handler, which runs the inherited rules
 * first and may then replace their answer. The combo boxes share one template that calls back into
 * their base class, while the button binds its handler itself.
 */
#include "ui/tabs/paper_tab_controls.h"

#include "framework/platform/data_mgr.h"
#include "framework/settings/favorite_reg_info.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

CCstHandler_OpenLoadSetting::CCstHandler_OpenLoadSetting(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Override(dataMgr ? dataMgr->GetConstraintSide() : nullptr), m_dataMgr(dataMgr) {}

int32_t CCstHandler_OpenLoadSetting::GetFeatureState(const std::string& feature) {
  const int32_t state = CCstHandler_Override::GetFeatureState(feature);
  HANDLE printer = m_dataMgr ? m_dataMgr->GetPrinter() : nullptr;
  if (!printer) return state;
  // Built anew for each query, so no count is held between calls.
  Kppf::CFavoriteRegInfo saved(printer);
  return saved.GetCount() == 0 ? kLoadSettingDisabledState : state;
}

}  // namespace sheetui

namespace sheetui {

namespace {

// Moves `window` of `control` by the coil-punch offset when there is one.
void ShiftByCoilPunchOffset(CCtrlBase& control, Kppf::IDataMgr* dataMgr, bool withTitle) {
  CoilPunchOffset offset;
  if (!GetCoilPunchControlOffset(dataMgr, offset)) return;
  control.ShiftWindow(ToShift(offset), control.GetWindow());
  if (withTitle && control.GetTitleID() != 0) control.ShiftWindow(ToShift(offset), control.GetTitleWindow());
}

// Calls BaseInitialize because Initialize is the override that leads here and would recurse.
template <class Combo>
bool InitializeShifted(Combo& combo, CToolTip* toolTip) {
  ShiftByCoilPunchOffset(combo, combo.GetDataMgr(), true);
  if (combo.IsInLayout()) return combo.BaseInitialize(toolTip);
  combo.SetState(kDspStateHidden, nullptr);
  return false;
}

}  // namespace

// The handler member is destroyed before the base part, so display information left in the base
// would briefly point to a dead handler.
CButton_OpenLoadSetting::~CButton_OpenLoadSetting() { SetDspInfo(nullptr); }

bool CButton_OpenLoadSetting::Initialize(CToolTip* toolTip) {
  // Returning before the move keeps a repeated call from shifting the window twice.
  if (HasDspInfo()) return true;
  Kppf::IDataMgr* dataMgr = GetDataMgr();
  m_handler = std::make_unique<CCstHandler_OpenLoadSetting>(dataMgr);
  std::string feature;
  if (!dataMgr->GetFeature(GetName(), feature)) feature.clear();
  SetDspInfo(CreateDspInfo(dataMgr, feature, m_handler.get()));
  if (toolTip && GetWindow()) toolTip->AddWindow(GetWindow());
  ShiftByCoilPunchOffset(*this, dataMgr, false);
  if (!IsInLayout()) {
    SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

bool CComboBox_OutputColor::Initialize(CToolTip* toolTip) { return InitializeShifted(*this, toolTip); }
bool CComboBox_OutputMethod::Initialize(CToolTip* toolTip) { return InitializeShifted(*this, toolTip); }

}  // namespace sheetui
