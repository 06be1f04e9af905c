/*
 * Decides when the stored-job dialogs may close and what their passcode and document-name edits
 * accept. The user ID is read at opening and kept, and Cancel decides on that copy, while OK reads
 * the model's current value. The passcode edit depends on the user ID through its window:
 * UpdateState disables the edit while the ID is empty, and Validate lets a disabled edit pass. So
 * UpdateState has to follow a change of the user ID before Validate is asked.
 */
#include "ui/tabs/stored_job_dialogs.h"

#include <cstring>
#include <stdexcept>

#include "framework/constraints/cst_messages.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/tabs/job_type_inputs.h"
#include "ui/tabs/user_id_edits.h"

namespace sheetui {

namespace {

constexpr char kUserId[] = "SecurePrintUserID";
constexpr char kJobType[] = "JobType";

std::u16string JobStringDlls(Kppf::IDataMgr* dataMgr) {
  std::u16string dlls;
  // A failed lookup may leave something in the string, so it is emptied and the callers pass on an
  // empty list.
  if (!dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  return dlls;
}

}  // namespace

LRESULT CDlgStoredJob::OnInitDialog(CMsgInfo& message) {
  // Read into a local first, so a failure leaves the saved user ID as it was and returns before
  // the base sets up the dialog.
  std::u16string userId;
  if (FAILED(m_dataMgr->GetCurrentOptionW(kUserId, userId))) return 0;
  m_savedUserId = userId;
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgSecurePrint::OnOK(CMsgInfo&) {
  if (!CanClose()) return 0;
  const std::u16string dlls = JobStringDlls(m_dataMgr);
  std::string userId;
  // An unreadable user ID counts as empty, so under "QWL" it is refused like a missing one.
  if (FAILED(m_dataMgr->GetCurrentOption(kUserId, userId))) userId.clear();
  if (userId.empty() && IsCurrentOption(m_dataMgr, "PDLKind", "QWL")) {
    Kppf::CCstMessage_07_forNullUserID(m_dataMgr, dlls, m_window).ShowWith(kJobType, m_jobType);
    return 0;
  }
  return EndDialog(m_window, IDOK);
}

LRESULT CDlgSecurePrint::OnCancel(CMsgInfo& message) {
  // Uses the copy from opening: an ID typed since does not silence the message.
  if (GetSavedUserId().empty() && IsCurrentOption(m_dataMgr, "PDLKind", "QWL")) {
    Kppf::CCustomizeInfo customize(m_dataMgr->GetDeviceModelMgr(), nullptr);
    if (!customize.IsNotChangeable(kJobType)) {
      const Kppf::CstSettingLinkedList settings{Kppf::CstSolution{kJobType, "NormalPrint", 0}};
      Kppf::CCstMessage_16(m_dataMgr, JobStringDlls(m_dataMgr), m_window, settings).ShowWith(4127, 4128, settings);
    }
  }
  NotifyLeave(message);
  return EndDialog(m_window, IDCANCEL);
}

LRESULT CDlgPrivateMailbox::OnOK(CMsgInfo&) {
  if (!CanClose()) return 0;
  return EndDialog(m_window, IDOK);
}

// ---------------------------------------------------------------- passcode and document name

LRESULT CEditBox_SecurePrintPasscode::StoreText(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  Kppf::IDeviceModelMgr* model = m_dataMgr->GetDeviceModelMgr();
  std::u16string text = GetText();
  // The text is written back only when something was cut; the base then stores what the window now
  // holds.
  if (info && model && Kppf::TruncateToByteLimit(text, Kppf::GetModelCodePage(*model), info->GetMaxLength()))
    SetText(text);
  return CEditBox::StoreText(message);
}

bool CEditBox_SecurePrintPasscode::Validate() {
  // The user ID locks the passcode by its window: a locked passcode is
  // never refused (it could not be corrected).
  if (m_window && !IsWindowEnabled(m_window)) return true;
  if (!CEditBoxSBCS::Validate()) return false;
  CDspInfo* info = GetDspInfo();
  // Outside the normal state there is nothing the user could correct, so the digit count is not
  // applied.
  if (!info || info->GetState() != kDspStateNormal) return true;
  const std::u16string text = GetText();
  // With a minimum of 4, "123" (3) is refused and "1234" (4) passes.
  if (IsTextValid(text) && text.size() >= GetMinPasscodeDigits(m_dataMgr)) return true;
  // Held over the message, the focus change and the restored text, which could otherwise start
  // this check again.
  m_checkSuppressed = true;
  ShowError();
  if (m_window) SetFocus(m_window);
  SetText(m_lastAccepted);
  m_checkSuppressed = false;
  return false;
}

namespace {

// The user ID beside the passcode: the text of the dialog's user-ID edit
// (its layout item is the passcode's with "SecurePrintUserID" in place of
// "SecurePrintPasscode"), else the model's value; false when neither reads.
bool UserIdBeside(Kppf::IDataMgr* dataMgr, HWND dialog, std::string item, std::u16string& userId) {
  const size_t at = item.rfind("SecurePrintPasscode");
  if (at != std::string::npos && dialog) {
    // "EDT_D092_SecurePrintPasscode" matches at 9 and becomes "EDT_D092_SecurePrintUserID", so the
    // dialog's prefix is kept.
    item.replace(at, std::strlen("SecurePrintPasscode"), kUserId);
    std::u16string module;
    UINT id = 0;
    try {
      if (dataMgr->GetResource(item, "Resource", module, id)) {
        if (const HWND edit = GetDlgItem(dialog, static_cast<int>(id))) {
          // Room for one character and the terminator: "ann" reads as "a", enough to tell empty
          // from filled.
          WCHAR text[2] = {};
          GetWindowTextW(edit, text, 2);
          userId = text;
          return true;
        }
      }
    } catch (const std::invalid_argument&) {
      // no such item: the model's value
    }
  }
  return SUCCEEDED(dataMgr->GetCurrentOptionW(kUserId, userId));
}

}  // namespace

void CEditBox_SecurePrintPasscode::UpdateState() {
  CEditBoxSBCS::UpdateState();
  std::u16string userId;
  // This override only disables. With a user ID present, or none readable, the state the base has
  // just set stands, which is how the edit becomes enabled again.
  if (!UserIdBeside(m_dataMgr, m_dialog, m_name, userId) || !userId.empty()) return;
  if (m_window) EnableWindow(m_window, FALSE);
  if (const HWND title = GetTitleWindow()) EnableWindow(title, FALSE);
}

void CEditBoxMBCS_DocName::ShowError() { ShowDoubleByteTextError(*this, m_dataMgr, m_dialog); }

}  // namespace sheetui
