/*
 * Keeps a sample print and a single copy from being chosen together, and opens the job type's
 * setup dialog. The combo box checks the copies when a job type is picked, and the copies box
 * checks the job type when its value is stepped or typed. A refusal shows a message; for a pick or
 * a step it also posts a refresh and reports the event as handled. Everything else goes to the
 * base class.
 */
#include "ui/tabs/job_type_controls.h"

#include <memory>
#include <vector>

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/ui_command.h"
#include "ui/entry/dsp_creator.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

constexpr char kSamplePrint[] = "SamplePrint";
constexpr int32_t kNotAllowed = 5;

std::u16string StringDlls(Kppf::IDataMgr* dataMgr) {
  std::u16string dlls;
  dataMgr->GetResourceDllName("String", dlls);
  return dlls;
}

}  // namespace

// ---------------------------------------------------------------- CComboBox_JobType

CComboBox_JobType::~CComboBox_JobType() = default;

LRESULT CComboBox_JobType::OnSelEndOk(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info || !m_window) return CComboBox::OnSelEndOk(message);
  const LRESULT position = SendMessageW(m_window, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers -1 when nothing is selected, which must be caught before the cast to
  // unsigned.
  if (position < 0) return CComboBox::OnSelEndOk(message);
  const uint32_t index = info->VisibleToIndex(static_cast<uint32_t>(position));
  std::string copies;
  // If the copies cannot be read the text stays empty, so it does not match "1" and the choice is
  // not refused.
  if (FAILED(m_dataMgr->GetCurrentOption("Copies", copies))) copies.clear();
  if (info->GetOptionName(index) != kSamplePrint || copies != "1") return CComboBox::OnSelEndOk(message);
  info->SetSelectedIndex(index);
  Kppf::CCstMessage_106(m_dataMgr, StringDlls(m_dataMgr), m_dialog).Show();
  message.PostRefresh();
  return 1;
}

// ---------------------------------------------------------------- CButton_JobType

CButton_JobType::~CButton_JobType() = default;

void CButton_JobType::OpenDialogOrSheet(const std::string& name) {
  const bool permission = m_owner && m_owner->HasPermission();
  std::unique_ptr<CDspBase> made = CreateDialogByName(m_owner, m_dataMgr, permission, name);
  // Anything that is not a modal dialog gives null here and is destroyed on return. The commands
  // below get a bare pointer, while `made` keeps ownership until the function ends.
  auto* dialog = dynamic_cast<CDspDlg*>(made.get());
  if (!dialog) return;
  dialog->SetParentInfo(m_dialog);
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetFeatureAttribute(GetFeatureName(), "*Action:", values))) return;
  const std::string dialogName = values.size() > 1 ? values[1] : std::string();
  if (IsProtectedJobTypeDefault(m_dataMgr)) {
    CUICmd_OpenDlg_JobType(dialog, m_dataMgr, dialogName).Execute();
  } else {
    CUICmd_OpenDlg(dialog, m_dataMgr).Execute();
  }
}

// ---------------------------------------------------------------- CSpinEditBox_Copies

CSpinEditBox_Copies::~CSpinEditBox_Copies() = default;

LRESULT CSpinEditBox_Copies::OnDeltaPos(CMsgInfo& message) {
  auto* record = reinterpret_cast<NMUPDOWN*>(message.GetLParam());
  // The sum is taken in 64 bits so that a large step cannot overflow. From 2, a step of -1 gives 1
  // and is refused; from 1, a step of +1 gives 2 and goes to the base.
  if (!record || !IsCurrentOption(m_dataMgr, "JobType", kSamplePrint) ||
      static_cast<int64_t>(record->iPos) + record->iDelta >= 2)
    return CSpinEditBox::OnDeltaPos(message);
  if (record->iPos < 2) {
    if (CDspInfo* info = GetDspInfo()) ShowValue(info->GetValue());
  }
  ShowSamplePrintRefusal();
  message.PostRefresh();
  // A nonzero answer to the up-down notification stops the control from changing its position.
  return 1;
}

bool CSpinEditBox_Copies::CheckValueText(std::u16string& text) {
  // True means invalid, which leaves the message to ShowError; both use the same test so that the
  // refusal matches its cause.
  if (IsSamplePrintWithOneCopy()) return true;
  return CSpinEditBox::CheckValueText(text);
}

void CSpinEditBox_Copies::ShowError() {
  if (IsSamplePrintWithOneCopy()) {
    ShowSamplePrintRefusal();
    return;
  }
  CSpinEditBox::ShowError();
}

bool CSpinEditBox_Copies::IsSamplePrintWithOneCopy() {
  return IsCurrentOption(m_dataMgr, "JobType", kSamplePrint) && GetText() == u"1";
}

void CSpinEditBox_Copies::ShowSamplePrintRefusal() {
  const Kppf::CstSettingList causes = {Kppf::CstSolution{"JobType", kSamplePrint, kNotAllowed}};
  Kppf::CCstMessage_07(m_dataMgr, StringDlls(m_dataMgr), m_dialog).ConfirmSetting("Copies", "1", causes);
}

}  // namespace sheetui
