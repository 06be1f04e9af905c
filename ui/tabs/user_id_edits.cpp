/*
 * Checks and stores the user ID of the stored-job dialogs and ties the passcode to it. Validation
 * goes from IsTextValid to the free function IsValidUserIdText, which needs no dialog. Storing
 * goes from a StoreText override through StoreAndLockPasscode, which differs between the two
 * dialogs only in the passcode's layout item.
 */
#include "ui/tabs/user_id_edits.h"

#include <stdexcept>

#include "framework/constraints/cst_messages.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

constexpr char kPasscode[] = "SecurePrintPasscode";

// Without a device model the system's ANSI code page decides how many bytes a text takes.
UINT ModelCodePage(Kppf::IDataMgr* dataMgr) {
  Kppf::IDeviceModelMgr* model = dataMgr->GetDeviceModelMgr();
  return model ? Kppf::GetModelCodePage(*model) : CP_ACP;
}

// The dialog item `kind` ("Resource", "Title") of the layout item; false
// when the layout has none.
bool LayoutItemId(Kppf::IDataMgr* dataMgr, const char* item, const char* kind, UINT& id) {
  std::u16string module;
  try {
    // A lookup that throws std::invalid_argument counts as an item the layout lacks; other
    // exceptions pass through.
    return dataMgr->GetResource(item, kind, module, id);
  } catch (const std::invalid_argument&) {
    return false;
  }
}

}  // namespace

void ShowDoubleByteTextError(CCtrlBase& box, Kppf::IDataMgr* dataMgr, HWND dialog) {
  std::u16string dlls;
  if (!dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  if (IsCurrentOption(dataMgr, "pfsst_DeviceType", "MF")) {
    const std::u16string title = Kppf::StripAccelerators(box.BuildTitleText(box.GetDisplayText()));
    Kppf::CCstMessage_05(dataMgr, dlls, dialog, box.GetFeatureName()).ShowWith(title);
  } else {
    Kppf::CCstMessage_24(dataMgr, dlls, dialog, box.GetFeatureName()).Show();
  }
}

void EnableItemAndTitle(Kppf::IDataMgr* dataMgr, HWND dialog, const char* item, bool enable) {
  UINT editId = 0;
  UINT titleId = 0;
  if (!dialog || !LayoutItemId(dataMgr, item, "Resource", editId) || !LayoutItemId(dataMgr, item, "Title", titleId))
    return;
  const HWND edit = GetDlgItem(dialog, static_cast<int>(editId));
  const HWND title = GetDlgItem(dialog, static_cast<int>(titleId));
  // Edit and title change together or not at all, so a title never looks enabled beside a disabled
  // edit through this call.
  if (!edit || !title) return;
  EnableWindow(edit, enable ? TRUE : FALSE);
  EnableWindow(title, enable ? TRUE : FALSE);
}

bool IsValidUserIdText(const std::u16string& text, UINT codePage, uint32_t maxBytes, uint32_t minLength,
                       bool charactersAccepted) {
  // Length -1 makes the count include the NUL: four double-byte characters give 9, hence `bytes -
  // 1`. A failed conversion returns 0 and must be refused before the unsigned cast.
  const int bytes = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0 || static_cast<uint32_t>(bytes - 1) > maxBytes) return false;
  if (!text.empty() && text.size() < minLength) return false;
  if (!charactersAccepted) return false;
  // An empty text gets this far and has to pass, so this relies on IsAllWhiteSpace answering false
  // for it.
  return !IsAllWhiteSpace(text);
}

bool CEditBoxMBCS_UserID::IsTextValid(const std::u16string& text) {
  CDspInfo* info = GetDspInfo();
  if (!info) return false;
  return IsValidUserIdText(text, ModelCodePage(m_dataMgr), info->GetMaxLength(), info->GetMinLength(),
                           CheckCharacters(text));
}

void CEditBoxMBCS_UserID::ShowError() { ShowDoubleByteTextError(*this, m_dataMgr, m_dialog); }

LRESULT CEditBoxMBCS_UserID::StoreAndLockPasscode(CMsgInfo& message, const char* passcodeItem) {
  const LRESULT result = CEditBox::StoreText(message);
  std::u16string text = GetText();
  // The cut text goes to both the box and its display information, which would otherwise keep the
  // overlong one.
  if (LimitBytes(text)) {
    SetText(text);
    if (CDspInfo* info = GetDspInfo()) info->SetText(text);
  }
  // Emptiness is judged after the cut. The passcode is emptied even when the dialog lacks its
  // items, where the call below does nothing.
  if (text.empty()) m_dataMgr->SetCurrentOption(kPasscode, "");
  EnableItemAndTitle(m_dataMgr, m_dialog, passcodeItem, !text.empty());
  return result;
}

LRESULT CEditBox_SecurePrintUserID::StoreText(CMsgInfo& message) {
  return StoreAndLockPasscode(message, "EDT_D002_SecurePrintPasscode");
}

LRESULT CEditBox_PrivateMailboxUserID::StoreText(CMsgInfo& message) {
  return StoreAndLockPasscode(message, "EDT_D092_SecurePrintPasscode");
}

}  // namespace sheetui
