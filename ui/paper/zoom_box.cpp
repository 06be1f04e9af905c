/*
 * Switching the zoom on resets its value to 100 and moves the focus to the value box, which
 * decides itself when it is read-only and which texts it refuses. CheckValueText leaves its
 * verdict in m_textRefused for TakenValue, so a text has to be checked before its value is taken.
 * OnKillFocus marks the message it handles in m_asked, ShouldCheck caches its answer for that
 * message, and the poster check runs last.
 */
#include "ui/paper/zoom_box.h"

#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/paper/poster_check.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {
constexpr char kApplicationZoom[] = "ApplicationZoom";
constexpr char kSpecifyZoomValue[] = "SpecifyZoomValue";
constexpr char kZoomBox[] = "EDT_T013_SpecifyZoomValue";
}  // namespace

// ---------------------------------------------------------------- check box

LRESULT CCheckBox_ApplicationZoom::OnCommand(CMsgInfo& message) {
  const LRESULT result = CCheckBox::OnCommand(message);
  if (m_window && SendMessageW(m_window, BM_GETCHECK, 0, 0) == BST_CHECKED) {
    std::u16string module;
    UINT id = 0;
    if (m_dataMgr->GetResource(kZoomBox, "Resource", module, id)) {
      if (HWND box = m_dialog ? GetDlgItem(m_dialog, static_cast<int>(id)) : nullptr) SetFocus(box);
    }
    m_dataMgr->SetCurrentOption(kSpecifyZoomValue, "100");
  }
  return result;
}

// ---------------------------------------------------------------- zoom box

void CEditBox_ApplicationZoom::ApplyChanges(uint32_t flags, bool synced) {
  const bool off = IsCtrlCurrentOption(this, kApplicationZoom, "Off");
  const bool readOnly = off && ((IsCtrlCurrentOption(this, "MultipleUp", "None") &&
                                 IsCtrlCurrentOption(this, "PageLayout", "None")) ||
                                IsCtrlCurrentOption(this, "PageLayout", "Poster"));
  if (m_window) SendMessageW(m_window, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
  UpdateContent(flags, synced);
  UpdateAppearance();
}

bool CEditBox_ApplicationZoom::CheckValueText(std::u16string& text) {
  const bool refused = CEditBox_Value::CheckValueText(text);
  // The number box's verdict is kept even when the zoom is off and false is returned, because
  // TakenValue needs it to fall back to the stored value.
  m_textRefused = refused;
  if (IsCtrlCurrentOption(this, kApplicationZoom, "Off")) return false;
  return refused;
}

int32_t CEditBox_ApplicationZoom::TakenValue(const std::u16string& text) {
  if (m_textRefused) {
    if (CDspInfo* info = GetDspInfo()) return FromInternal(info->GetValue());
  }
  return CEditBox_Value::TakenValue(text);
}

bool CEditBox_ApplicationZoom::ShouldCheck(CMsgInfo* message) {
  if (message && message == m_asked) {
    if (!m_askedAnswered) {
      m_askedAnswer = CEditBox_Value::ShouldCheck(message);
      m_askedAnswered = true;
    }
    return m_askedAnswer;
  }
  return CEditBox_Value::ShouldCheck(message);
}

LRESULT CEditBox_ApplicationZoom::OnKillFocus(CMsgInfo& message) {
  // Only the address identifies the message, so the mark is cleared once the answer is known; a
  // later message at the same address would otherwise get a stale answer.
  m_asked = &message;
  m_askedAnswered = false;
  const LRESULT result = CEditBox_Value::OnKillFocus(message);
  const bool act = result != 0 && ShouldCheck(&message);
  m_asked = nullptr;
  if (!act) return result;
  // Read after the base handler has run; a failed read is checked as an empty value.
  std::string value;
  if (FAILED(m_dataMgr->GetCurrentOption(kSpecifyZoomValue, value))) value.clear();
  CCstPosterChecker checker(m_dataMgr, m_window);
  checker.SetPendingChange(kSpecifyZoomValue, value);
  m_checkSuppressed = true;
  checker.CheckAndWarn(kSpecifyZoomValue, value);
  m_checkSuppressed = false;
  return result;
}

}  // namespace sheetui
