#include "ui/tabs/user_id_edits.h"

#include <stdexcept>

#include "framework/constraints/settings_predicates.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"

namespace sheetui {

namespace {

constexpr char kPasscodeItem[] = "EDT_D092_SecurePrintPasscode";
constexpr char kPasscode[] = "SecurePrintPasscode";

UINT ModelCodePage(Kppf::IDataMgr* dataMgr) {
  Kppf::IDeviceModelMgr* model = dataMgr->GetDeviceModelMgr();
  return model ? Kppf::GetModelCodePage(*model) : CP_ACP;
}

// The dialog item `kind` ("Resource", "Title") of the passcode edit; false
// when the layout has none.
bool PasscodeItem(Kppf::IDataMgr* dataMgr, const char* kind, UINT& id) {
  std::u16string module;
  try {
    return dataMgr->GetResource(kPasscodeItem, kind, module, id);
  } catch (const std::invalid_argument&) {
    return false;
  }
}

}  // namespace

bool IsValidUserIdText(const std::u16string& text, UINT codePage, uint32_t maxBytes, uint32_t minLength,
                       bool charactersAccepted) {
  const int bytes = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0 || static_cast<uint32_t>(bytes - 1) > maxBytes) return false;
  if (!text.empty() && text.size() < minLength) return false;
  if (!charactersAccepted) return false;
  return !IsAllWhiteSpace(text);
}

bool CEditBoxMBCS_UserID::IsTextValid(const std::u16string& text) {
  CDspInfo* info = GetDspInfo();
  if (!info) return false;
  return IsValidUserIdText(text, ModelCodePage(m_dataMgr), info->GetMaxLength(), info->GetMinLength(),
                           CheckCharacters(text));
}

LRESULT CEditBox_PrivateMailboxUserID::StoreText(CMsgInfo& message) {
  const LRESULT result = CEditBox::StoreText(message);
  std::u16string text = GetText();
  if (LimitBytes(text)) {
    SetText(text);
    if (CDspInfo* info = GetDspInfo()) info->SetText(text);
  }
  if (text.empty()) m_dataMgr->SetCurrentOption(kPasscode, "");
  UINT editId = 0;
  UINT titleId = 0;
  if (m_dialog && PasscodeItem(m_dataMgr, "Resource", editId) && PasscodeItem(m_dataMgr, "Title", titleId)) {
    const HWND edit = GetDlgItem(m_dialog, static_cast<int>(editId));
    const HWND title = GetDlgItem(m_dialog, static_cast<int>(titleId));
    if (edit && title) {
      EnableWindow(edit, text.empty() ? FALSE : TRUE);
      EnableWindow(title, text.empty() ? FALSE : TRUE);
    }
  }
  return result;
}

}  // namespace sheetui
