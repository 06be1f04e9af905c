/*
 * Passes the text of an edit box on to its display information and the model while it is typed,
 * and tests it later. OnTextUpdate writes without a check, so the model can hold a refused text
 * for a while. OnKillFocus and Validate then test the text, and Apply writes m_lastAccepted back
 * to undo a refused one.
 */
#include "ui/watermark/watermark_name_box.h"

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

LRESULT CEditBox_WmName::StoreText(CMsgInfo& message) { return OnTextUpdate(message); }

bool CEditBox_WmName::Apply(const std::u16string& text) {
  CDspInfo* info = GetDspInfo();
  // False also for an unchanged text, so the callers post no refresh when nothing moved.
  if (!info || text == info->GetText()) return false;
  info->SetText(text);
  return info->ApplyToModel();
}

LRESULT CEditBox_WmName::OnTextUpdate(CMsgInfo& message) {
  if (Apply(GetText())) message.PostRefresh();
  if (m_window) SendMessageW(m_window, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

LRESULT CEditBox_WmName::OnKillFocus(CMsgInfo& message) {
  if (!ShouldCheck(&message)) return 1;
  const std::u16string text = GetText();
  if (IsTextAcceptable(text)) {
    m_lastAccepted = text;
    if (Apply(text)) message.PostRefresh();
    return 1;
  }
  m_dataMgr->SetCurrentOption("IsDeltaPosActive", "False");
  ShowInvalidMessage();
  // Stays set until SetFocus is done, since changing the text and the focus can send notifications
  // back to this box.
  m_checkSuppressed = true;  // the text put back is no new edit to test
  SetText(m_lastAccepted);
  if (Apply(m_lastAccepted)) message.PostRefresh();
  if (m_window) SetFocus(m_window);
  m_checkSuppressed = false;
  return 1;
}

bool CEditBox_WmName::Validate() {
  if (CheckedValidate()) return true;
  // The model followed the refused text; it goes back with the window.
  Apply(m_lastAccepted);
  return false;
}

bool CEditBox_WmName::IsTextValid(const std::u16string& text) { return IsTextAcceptable(text); }

bool CEditBox_WmName::CheckCharacters(const std::u16string&) { return true; }

void CEditBox_WmName::ShowError() { ShowInvalidMessage(); }

bool CEditBox_WmName::IsTextAcceptable(const std::u16string& text) {
  CDspInfo* info = GetDspInfo();
  if (!info) return false;
  // With limits 0 and 8, "12345678" passes and nine characters fail.
  if (text.size() < info->GetMinLength() || text.size() > info->GetMaxLength()) return false;
  return !IsAllWhiteSpace(text);
}

void CEditBox_WmName::ShowInvalidMessage() {
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  Kppf::CCstMessage_96(m_dataMgr, dlls, m_dialog).ShowWith(GetFeatureName());
}

}  // namespace sheetui
