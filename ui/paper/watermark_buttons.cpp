#include "ui/paper/watermark_buttons.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "ui/controls/watermark_controls.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/watermark/water_mark_list.h"
#include "ui/watermark/watermark_menu.h"
#include "ui/watermark/watermark_preview.h"
#include "ui/watermark/watermark_selection.h"

namespace sheetui {
namespace {

// The dialog item of the layout item `name`; false when the layout does not
// hold it (the layout data refuses a name it does not know by throwing).
bool FindLayoutItem(Kppf::IDataMgr* dataMgr, const char* name, UINT& id) {
  std::u16string module;
  try {
    return dataMgr->GetResource(name, "Resource", module, id);
  } catch (const std::invalid_argument&) {
    return false;
  }
}

}  // namespace

bool MayAddWatermark(Kppf::CWaterMarkList* list, Kppf::IDataMgr* dataMgr) {
  return list && list->GetTotalCount() < list->GetCapacity(dataMgr);
}

int32_t DeleteButtonState(int32_t state, bool predefined) {
  if (state == kDspStateHidden || state == kDspStateDisabled) return state;
  return predefined ? kDspStateDisabled : state;
}

// ---- CButton_NewWM (its other operations live with the feature controls)

LRESULT CButton_NewWM::OnCommand(CMsgInfo& message) {
  if (MayAddWatermark(m_watermarks, m_dataMgr)) {
    m_dataMgr->SetCurrentOption(kIsNewWatermark, "True");
    return CButton::OnCommand(message);
  }
  const DWORD users = m_watermarks ? m_watermarks->GetMaxUserCount(m_dataMgr) : 0;
  Kppf::CCstMessage_29(m_dataMgr, StringModuleNames(m_dataMgr), GetDialogWindow(), kWatermarkFeature,
                       WatermarkMessageCount(users))
      .Show();
  return 1;
}

// ---- CButton_EditWM

LRESULT CButton_EditWM::OnCommand(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kIsNewWatermark, "False");
  return CButton::OnCommand(message);
}

// ---- CButton_DelWM

Kppf::CWaterMarkList* CButton_DelWM::List() {
  return m_list ? m_list : Kppf::CWaterMarkList::GetInstance(m_dataMgr);
}

void CButton_DelWM::SetState(int32_t state, HWND window) {
  Kppf::CWaterMarkList* list = state != kDspStateHidden && state != kDspStateDisabled ? List() : nullptr;
  const bool predefined = list && list->IsPreDefined(CurrentWatermarkName(m_dataMgr));
  CButton::SetState(DeleteButtonState(state, predefined), window);
}

LRESULT CButton_DelWM::OnCommand(CMsgInfo& message) {
  bool answer = true;
  if (Kppf::CCstMessage_36(m_dataMgr, StringModuleNames(m_dataMgr), GetDialogWindow(), kWatermarkName).Show() == IDOK) {
    Kppf::CWaterMarkList* list = List();
    answer = list && SUCCEEDED(list->DeleteUser(m_dataMgr, CurrentWatermarkName(m_dataMgr)));
    UINT id = 0;
    if (FindLayoutItem(m_dataMgr, kWatermarkListItem, id)) {
      if (HWND list = GetDlgItem(GetDialogWindow(), static_cast<int>(id))) SetFocus(list);
    }
  }
  message.PostRefresh();
  return answer ? 1 : 0;
}

// ---- CButton_DefaultT014

void CButton_DefaultT014::OnDefault() {
  CButton::OnDefault();
  CUICmd_Default_T014(m_dataMgr, 1, 0, kEditWatermarkLayout).Execute();
}

// ---- CListBox_WaterMark

bool CListBox_WaterMark::Initialize(CToolTip* toolTip) {
  if (GetDspInfo()) return true;
  // Bound at the first refresh, as every control's display information is:
  // that rebinding is what fills the list's window.
  SetDspInfo(std::make_unique<CDspInfo_WaterMarkList>(m_dataMgr, nullptr));
  if (toolTip && GetWindow()) toolTip->AddWindow(GetWindow());
  if (!IsInLayout()) {
    SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CListBox_WaterMark::OnCommand(CMsgInfo& message) {
  if (HIWORD(message.GetWParam()) == LBN_DBLCLK) return OnDoubleClick();
  const LRESULT result = CListBox::OnCommand(message);
  // The focus the page gives the list when it is made comes before the
  // tab's first activation, which reconciles the current watermark and only
  // then sets the preview up: until the list's first refresh has bound its
  // feature, the preview is the activation's to set up.
  if (!GetFeatureName().empty()) InitWatermarkPreview(m_dataMgr);
  return result;
}

void CListBox_WaterMark::ApplyChanges(uint32_t flags, bool synced) {
  if (ResolveEmphasisConflict() && GetDspInfo()) synced = GetDspInfo()->SyncFromModel();
  CListBox::ApplyChanges(flags, synced);
}

LRESULT CListBox_WaterMark::OnDoubleClick() {
  UINT id = 0;
  if (!FindLayoutItem(m_dataMgr, kEditWatermarkButton, id)) return 0;
  const HWND button = GetDlgItem(GetDialogWindow(), static_cast<int>(id));
  if (button && IsWindowEnabled(button)) PostMessageW(GetDialogWindow(), WM_COMMAND, id, 0);
  return 1;
}

bool CListBox_WaterMark::ResolveEmphasisConflict() {
  CDspInfo* info = GetDspInfo();
  if (!info) return false;
  std::u16string none;
  m_dataMgr->GetOptionDisplayName(kWatermarkFeature, "None", none);
  if (info->GetOptionText(info->GetSelectedIndex()) == none) return false;
  std::string emphasis;
  if (FAILED(m_dataMgr->GetCurrentOption(kEmphasisFeature, emphasis)) || emphasis == "None") return false;
  Kppf::CCstMessage_08_WithCheck message(m_dataMgr, StringModuleNames(m_dataMgr), GetDialogWindow(),
                                         Kppf::kCstStyleYesNo);
  const Kppf::CstSettingList causes = {{kWatermarkName, "dummy", 3}, {kEmphasisFeature, emphasis, 0}};
  const Kppf::CstSettingList solutions = {{kEmphasisFeature, "None", 0}};
  if (message.ShowWith(kWatermarkName, "dummy", causes, solutions)) {
    m_dataMgr->SetCurrentOption(kEmphasisFeature, "None");
    return false;
  }
  m_dataMgr->SetCurrentOptionW(kWatermarkName, u"");
  PostMessageW(GetDialogWindow(), kMsgRefresh, 0, 0);
  return true;
}

}  // namespace sheetui
