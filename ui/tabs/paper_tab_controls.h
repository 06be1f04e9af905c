// The rules of the paper tab's controls (TAB_T003_PaperOutput).
//
// CCstHandler_OpenLoadSetting: the constraint handler of the load-setting
// button (BTN_T003_LoadSetting). The button is shown disabled (state 8)
// while the printer has no saved setting, whatever the rules say; with a
// saved setting, or without a printer handle, the rules' state stands.
//
// On a device without finisher and coil punch (GetCoilPunchControlOffset)
// the load-setting button and the output colour and output method combo
// boxes, with their titles, are moved up by the offset when they are
// initialised, before a control that the layout does not hold is hidden.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/combo_box.h"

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

// BTN_T003_LoadSetting: its display information over its own handler.
class CButton_OpenLoadSetting : public CButton {
 public:
  using CButton::CButton;
  // The display information (which refers to the handler) goes first.
  ~CButton_OpenLoadSetting() override;

  // Once: the handler, the display information of the button's feature
  // over it, the tooltip, the coil-punch move; hidden (false) when the
  // button is not in the layout.
  bool Initialize(CToolTip* toolTip) override;

  CCstHandler_OpenLoadSetting* GetCstHandler() const { return m_handler.get(); }

 private:
  std::unique_ptr<CCstHandler_OpenLoadSetting> m_handler;
};

// BTN_T003_SelectPaper: the paper summary button, with a number of its own
// that nothing reads.
class CButton_SelectPaper : public CButtonSummary {
 public:
  using CButtonSummary::CButtonSummary;
  virtual void SetValue(int32_t value) { m_value = value; }

 private:
  int32_t m_value = 0;
};

// CMB_T003_OutputColor and CMB_T003_OutputMethod: moved with their title
// by the coil-punch offset, then the base initialisation when they are in
// the layout; hidden (false) when not.

class CComboBox_OutputColor : public CComboBox {
 public:
  using CComboBox::CComboBox;
  bool Initialize(CToolTip* toolTip) override;
  bool BaseInitialize(CToolTip* toolTip) { return CComboBox::Initialize(toolTip); }
};

class CComboBox_OutputMethod : public CComboBox {
 public:
  using CComboBox::CComboBox;
  bool Initialize(CToolTip* toolTip) override;
  bool BaseInitialize(CToolTip* toolTip) { return CComboBox::Initialize(toolTip); }
};

}  // namespace sheetui
