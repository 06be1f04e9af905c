/*
 * Turns one key message into option changes, a help call or a focus move, answering 1 when the
 * message is used up and 0 when the field should still get it. Process switches on the message
 * and, for Alt with other digits or letters, asks IsPageAccessKey, which lets the dialog collect
 * its keys before the table is searched. The derived class only steps in ahead of the base for
 * Alt+D.
 */
#include "ui/dialogs/hot_key_event.h"

#include <string>

#include "framework/platform/data_mgr.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

constexpr char kHelpDown[] = "IsHelpHotKeyDown";
constexpr char kCancelDown[] = "IsDefultCancelBtnDown";
constexpr char kHotKeyTable[] = "HotKeyTable";

bool IsDigitOrLetterKey(WPARAM key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }

// The virtual-key code an access-key character stands for: digits and
// letters (either case) other than D and H; 0 for any other character.
WPARAM KeyOfAccessCharacter(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Process has branches of its own for these two; the 0 never matches, as only digit and letter
  // keys are looked up.
  if (c == 'D' || c == 'H') return 0;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return static_cast<WPARAM>(c);
  return 0;
}

}  // namespace

bool CHotKeyEvent::IsPageAccessKey(WPARAM key) {
  // SendMessageW returns after the dialog has handled the message, so the table read next is up to
  // date.
  if (m_dialog) SendMessageW(m_dialog, kMsgCollectMnemonics, 0, 0);
  std::string table;
  if (FAILED(m_dataMgr->GetCurrentOption(kHotKeyTable, table))) return false;
  for (char c : table) {
    if (KeyOfAccessCharacter(c) == key) return true;
  }
  return false;
}

LRESULT CHotKeyEvent::Process() {
  const WPARAM key = m_message.GetWParam();
  switch (m_message.GetMessage()) {
    case WM_KEYDOWN:
      if (key != VK_F1) return 0;
      m_dataMgr->SetCurrentOption(kHelpDown, "True");
      if (m_control && m_control->CanLeave()) m_control->OnHelp(m_message);
      return 1;
    case WM_SYSKEYDOWN:
      if (!IsDigitOrLetterKey(key)) return 0;
      if (key == 'D') {
        m_dataMgr->SetCurrentOption(kCancelDown, "True");
      } else if (key == 'H') {
        if (m_control && !m_control->CanLeave()) m_dataMgr->SetCurrentOption(kHelpDown, "True");
      } else if (IsPageAccessKey(key)) {
        if (m_control && !m_control->CanLeave()) SetFocus(m_edit);
      }
      return 1;
    case WM_SYSKEYUP:
      if (key != 'D') return 0;
      m_dataMgr->SetCurrentOption(kCancelDown, "False");
      return 1;
    default: return 0;
  }
}

LRESULT CHotKeyEvent_DeleteAction::Process() {
  // Returning here skips the base's "True" for the cancel option; the key's release still reaches
  // the base.
  if (m_message.GetMessage() == WM_SYSKEYDOWN && m_message.GetWParam() == 'D' && m_control &&
      !m_control->CanLeave()) {
    SetFocus(m_edit);
    return 1;
  }
  return CHotKeyEvent::Process();
}

}  // namespace sheetui
