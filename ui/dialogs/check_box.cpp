/*
 * Maps a two-state button to an index in the feature's option list and back. OnCommand goes from
 * button to option, UpdateAppearance from option to button, and both rely on FindOnOption for the
 * index. Neither keeps a copy of the state, so the feature's selection decides what is drawn.
 */
#include "ui/dialogs/check_box.h"

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

CCheckBox::CCheckBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name)
    : CCtrlBase(owner, dataMgr, dialog, name, 0) {}

LRESULT CCheckBox::InitDisplay(CMsgInfo* message) { return Refresh(message); }

LRESULT CCheckBox::OnCommand(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  // Without a feature nothing is selected and no refresh is posted.
  if (!info) return 0;
  const bool checked = IsDlgButtonChecked(m_dialog, static_cast<int>(m_controlId)) == BST_CHECKED;
  const uint32_t index = FindOnOption(checked);
  {
    std::u16string dlls;
    m_dataMgr->GetResourceDllName("String", dlls);
    Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
    // SelectIndex takes the list position of the option.
    info->SelectIndex(&creator, info->CountVisibleOptions(index));
  }
  message.PostRefresh();
  return 1;
}

void CCheckBox::UpdateAppearance() {
  CDspInfo* info = GetDspInfo();
  if (info && m_controlId != 0) {
    // Both sides are plain option indexes, so the CountVisibleOptions conversion that SelectIndex
    // needs does not belong here.
    const bool on = info->GetSelectedIndex() == FindOnOption(true);
    CheckDlgButton(m_dialog, static_cast<int>(m_controlId), on ? BST_CHECKED : BST_UNCHECKED);
  }
  // Runs even when there is no feature or control ID.
  UpdateState();
}

UINT CCheckBox::GetTitleID() { return GetControlID(); }

void CCheckBox::SetTitleFont() {}

HWND CCheckBox::GetCheckWindow() { return GetWindow(); }

uint32_t CCheckBox::FindOnOption(bool on) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  const char* first = on ? "On" : "Off";
  const char* second = on ? "True" : "False";
  const uint32_t count = info->GetOptionCount();
  for (uint32_t i = 0; i < count; ++i) {
    const std::string& name = info->GetOptionName(i);
    // The match is exact and case-sensitive: with options "Off", "On", a true argument passes over
    // 0 and returns 1, while "ON" would not match.
    if (name == first || name == second) return i;
  }
  return 0;
}

}  // namespace sheetui
