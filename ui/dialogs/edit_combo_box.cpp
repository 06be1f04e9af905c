/*
 * Runs a combo box whose text can be typed as well as picked, and a variant for names with a
 * length limit. Refresh hooks the inner edit field, whose messages then arrive at WindowProc and
 * OnEditMessage, where the hot-key filter comes before the field's own procedure. Notifications of
 * the combo box take the other path, through OnCommand. m_previous tells whether the hook is in
 * place, and m_flags decides whether losing the focus calls for a check. The variant also
 * remembers an accepted list choice until the list closes.
 */
#include "ui/dialogs/edit_combo_box.h"

#include <vector>

#include "compat/controls.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/jobheader/job_text_check.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/hot_key_event.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

// The dialog items that are Cancel buttons of the dialogs.
constexpr int kCancelItems[] = {IDCANCEL, 3110, 3033};

// Callback for EnumChildWindows: TRUE goes on to the next window, FALSE ends the search at the
// first match. A class name too long for the buffer is cut to 15 characters and so cannot equal
// the short name looked for.
BOOL FindEdit(HWND child, LPARAM lParam) {
  WCHAR name[16] = {};
  GetClassNameW(child, name, 16);
  if (std::u16string(name) != WC_EDITW) return TRUE;
  *reinterpret_cast<HWND*>(lParam) = child;
  return FALSE;
}

}  // namespace

CEditComboBox::CEditComboBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                             const std::string& name)
    : CComboBox(owner, dataMgr, dialog, name) {}

// The field's user data holds a pointer to this object, so the hook is taken out before the object
// goes.
CEditComboBox::~CEditComboBox() { UnsubclassEdit(); }

void CEditComboBox::UnsubclassEdit() {
  if (!m_previous) return;
  // The old procedure goes back only while ours is the current one; if another hook was put on top
  // later, overwriting it would cut that one out of the chain.
  if (m_edit && IsWindow(m_edit) &&
      GetWindowLongPtrW(m_edit, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ControlWindowProc)) {
    SetWindowLongPtrW(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    SetWindowLongPtrW(m_edit, GWLP_USERDATA, 0);
  }
  // Cleared in either case, which lets SubclassEdit hook a new field. m_edit keeps its old handle,
  // so it does not tell whether a hook exists.
  m_previous = nullptr;
}

LRESULT CEditComboBox::OnLeave(CMsgInfo*) {
  m_flags |= kEditComboLeaving;
  return 0;
}

LRESULT CEditComboBox::InitDisplay(CMsgInfo* message) {
  // This clears kEditComboNoCheck too, so a subclass that wants it must set it again after each
  // InitDisplay.
  m_flags = 0;
  return CComboBox::InitDisplay(message);
}

LRESULT CEditComboBox::Refresh(CMsgInfo* message) {
  // Calls the CCtrlBase version, not one of CComboBox. The hook follows on each refresh, and
  // SubclassEdit does nothing when it is already there.
  const LRESULT result = CCtrlBase::Refresh(message);
  SubclassEdit();
  return result;
}

LRESULT CEditComboBox::OnCommand(CMsgInfo& message) {
  switch (HIWORD(message.GetWParam())) {
    case CBN_KILLFOCUS: return OnEditKillFocus(message);
    case CBN_EDITUPDATE: return OnEditUpdate(message);
    default: return CComboBox::OnCommand(message);
  }
}

void CEditComboBox::UpdateAppearance() {
  if (CDspInfo* info = GetDspInfo()) SetText(BuildTitleText(info->GetText()));
  UpdateState();
}

void CEditComboBox::ApplyChanges(uint32_t flags, bool synced) {
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  const uint32_t count = info->GetOptionCount();
  if (flags & (kChangedFeature | kChangedOptions)) {
    if (m_window) SendMessageW(m_window, CB_RESETCONTENT, 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
      // Hidden options are skipped, so list positions and option indexes drift apart: with option
      // 1 of three hidden, option 2 is the second string added. That is why the selection below
      // goes through CountVisibleOptions.
      if (info->GetOptionState(i) == kOptionStateHidden) continue;
      const std::u16string text = BuildTitleText(info->GetOptionText(i));
      if (m_window) SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  // A typed text has no option: nothing is selected for it.
  const uint32_t selected = info->GetSelectedIndex();
  if ((flags != 0 || synced) && selected < count && m_window) {
    SendMessageW(m_window, CB_SETCURSEL, static_cast<WPARAM>(info->CountVisibleOptions(selected)), 0);
  }
  UpdateContent(flags, synced);
  // Comes after CB_SETCURSEL, which puts the selected string into the field; the display
  // information's text, perhaps a typed one, must be written last to remain.
  UpdateAppearance();
  UpdateToolTipText();
}

std::u16string CEditComboBox::GetText() {
  if (!m_window) return {};
  const LRESULT length = SendMessageW(m_window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  // The reported length leaves out the terminator, hence one more element. The result is built
  // from the count actually copied, as the reported length may be larger than the text.
  std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1);
  const UINT n = GetDlgItemTextW(m_dialog, static_cast<int>(m_controlId), buffer.data(),
                                 static_cast<int>(buffer.size()));
  return std::u16string(buffer.data(), n);
}

LRESULT CEditComboBox::OnEditUpdate(CMsgInfo&) { return TRUE; }

LRESULT CEditComboBox::OnEditKillFocus(CMsgInfo&) { return TRUE; }

bool CEditComboBox::ShouldValidateOnKillFocus(CMsgInfo& message) {
  if (message.GetMessage() != WM_COMMAND || HIWORD(message.GetWParam()) != CBN_KILLFOCUS) return true;
  if (m_flags & (kEditComboNoCheck | kEditComboLeaving)) return false;
  const HWND focus = GetFocus();
  // No window of this thread has the focus, for instance after a switch to another program, and
  // the check is due. The test must precede the loop: GetDlgItem gives null for an item the dialog
  // lacks, and null would match null.
  if (!focus) return true;
  for (int id : kCancelItems) {
    if (focus == GetDlgItem(m_dialog, id)) return false;
  }
  return true;
}

void CEditComboBox::SubclassEdit() {
  // Hooking twice would save ControlWindowProc as the previous procedure, and passing a message on
  // would then call it again without end.
  if (m_previous || !m_window) return;
  HWND edit = nullptr;
  EnumChildWindows(m_window, &FindEdit, reinterpret_cast<LPARAM>(&edit));
  if (!edit) return;
  m_edit = edit;
  m_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc)));
  // The object has two bases whose addresses can differ, so the cast fixes which one is stored.
  // Code reading the user data has to take it as a CCtrlBase pointer first.
  SetWindowLongPtrW(m_edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)));
}

LRESULT CEditComboBox::OnEditMessage(CMsgInfo& message) {
  CHotKeyEvent hotKeys(message, m_dataMgr, this, m_edit, m_dialog);
  if (const LRESULT handled = hotKeys.Process()) return handled;
  const HWND edit = m_edit;
  // Copied before UnsubclassEdit sets m_previous to null, since the field's own procedure must
  // still receive WM_NCDESTROY.
  const WNDPROC previous = m_previous;
  if (message.GetMessage() == WM_NCDESTROY) UnsubclassEdit();  // the field goes: its own procedure back first
  // An HRESULT as the answer keeps its sign.
  if (!previous) return static_cast<LRESULT>(E_FAIL);
  return CallWindowProcW(previous, edit, message.GetMessage(), message.GetWParam(), message.GetLParam());
}

LRESULT CEditComboBox::WindowProc(CMsgInfo& message) { return OnEditMessage(message); }

void CEditComboBox::SetText(const std::u16string& text) {
  SetDlgItemTextW(m_dialog, static_cast<int>(m_controlId), text.c_str());
  if (m_window) {
    const auto end = static_cast<WORD>(text.size());
    // Start and end travel as two 16-bit halves; equal values select nothing, so "Arial" gives 5
    // and 5, the caret behind the last letter.
    SendMessageW(m_window, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
  }
}

// ---------------------------------------------------------------- favorite names

CEditComboBox_Favorite::CEditComboBox_Favorite(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                               const std::string& name)
    : CEditComboBox(owner, dataMgr, dialog, name) {}

CEditComboBox_Favorite::~CEditComboBox_Favorite() = default;

LRESULT CEditComboBox_Favorite::OnCommand(CMsgInfo& message) {
  LRESULT result = 0;
  switch (HIWORD(message.GetWParam())) {
    case CBN_EDITUPDATE: result = OnEditUpdate(message); break;
    case CBN_CLOSEUP: result = OnCloseUp(message); break;
    case CBN_SELENDOK:
      result = OnSelEndOk(message);
      m_selectionAccepted = true;
      // Returns early to skip the reset below. After CBN_SELENDOK sets the flag, CBN_CLOSEUP still
      // finds it set, refreshes, and only then is it cleared. Notifications in the default branch
      // leave it alone.
      return result;
    case CBN_SELENDCANCEL: break;
    default: return CEditComboBox::OnCommand(message);
  }
  m_selectionAccepted = false;
  return result;
}

LRESULT CEditComboBox_Favorite::OnCloseUp(CMsgInfo& message) {
  if (m_selectionAccepted) return Refresh(&message);
  return OnEditUpdate(message);
}

bool CEditComboBox_Favorite::IsTextValid(const std::u16string& text, bool rejectBlank) {
  if (rejectBlank && IsAllWhiteSpace(text)) return false;
  // The maximum counts twice, in bytes within CheckStringCode and in characters here. With a
  // maximum of 20, 15 characters of two bytes each fail on their 30 bytes although 15 is within
  // the limit.
  return CheckStringCode(text) && text.size() >= GetMinLength() && text.size() <= GetMaxLength();
}

bool CEditComboBox_Favorite::CheckStringCode(const std::u16string& text) {
  // Until CreateStringChecker has run there is no checker, and the byte count alone decides.
  if (m_checker && !m_checker->IsValidW(text.c_str(), false)) return false;
  Kppf::IDeviceModelMgr* model = m_dataMgr->GetDeviceModelMgr();
  // An empty text has to leave here, because its empty conversion would look like a failed one
  // below.
  if (!model || text.empty()) return true;
  const std::string bytes = Kppf::WideToMultiByte(text, Kppf::GetModelCodePage(*model));
  // A text the code page cannot take at all is no name for it.
  return !bytes.empty() && bytes.size() <= GetMaxLength();
}

void CEditComboBox_Favorite::CreateStringChecker(const std::string& keyword) {
  UpdateTitle();
  // GetMaxLength is pure virtual, so this method must not be called from this class's constructor.
  // CB_LIMITTEXT counts characters, which leaves the byte limit to CheckStringCode.
  if (m_window) SendMessageW(m_window, CB_LIMITTEXT, GetMaxLength(), 0);
  m_checker = std::make_unique<Kppf::CCheckStringCode>(m_dataMgr->GetDeviceModelMgr(), keyword);
}

std::u16string CEditComboBox_Favorite::TruncateText(const std::u16string& text) {
  std::u16string cut = text;
  // Without a device model there is no code page to count in, and the text comes back uncut
  // whatever its length.
  if (Kppf::IDeviceModelMgr* model = m_dataMgr->GetDeviceModelMgr())
    Kppf::TruncateToByteLimit(cut, Kppf::GetModelCodePage(*model), GetMaxLength());
  return cut;
}

}  // namespace sheetui
