// CCheckBox: a check box bound to a feature with an on and an off option
// ("On"/"Off" or "True"/"False"). The box is its own title; it is ticked
// while the on option is the selected one, and every command of the button
// selects the option of its check state, with the constraint engine's
// consequences.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/ctrl_base.h"

namespace sheetui {

class CCheckBox : public CCtrlBase {
 public:
  // No title suffix.
  CCheckBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);

  // Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // Whatever the notification: the on option when the button is checked,
  // else the off option, selected with the constraint engine; the page's
  // refresh is posted. 1.
  LRESULT OnCommand(CMsgInfo& message) override;
  // Checked when the selected option is the on option, else unchecked;
  // then UpdateState.
  void UpdateAppearance() override;
  // The control's own ID.
  UINT GetTitleID() override;
  // Nothing: the box keeps its font.
  void SetTitleFont() override;
  // The control window.
  virtual HWND GetCheckWindow();

  // The index of the first option named "On" or "True" (`on`), or "Off" or
  // "False"; 0 when there is none.
  uint32_t FindOnOption(bool on);
};

}  // namespace sheetui
