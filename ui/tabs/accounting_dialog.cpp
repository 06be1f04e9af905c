/*
 * Gives the accounting dialog's controls the rules that the general controls lack. Initialize in
 * each combo box builds a constraint handler over the data manager's own and binds the display
 * information to it, so the combo works through that handler. An edit's value can stand in three
 * places: the window, the display information while the user types, and the model. The billing ID
 * also enables or disables its password box, whose Validate reads that window state. OK looks at
 * the owner name before the base dialog takes over, and Defaults narrows itself to the user's
 * variables when the mode and page call for it.
 */
#include "ui/tabs/accounting_dialog.h"

#include <stdexcept>
#include <vector>

#include "framework/constraints/cst_messages.h"
#include "framework/constraints/cst_rule.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/accounting_tool.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_basic.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

constexpr char kLoginNameFeature[] = "JobOwnerName_LoginName";
constexpr int kOwnerNameLimit = 256;

// A failed lookup gives the empty string, whatever the call may have left in the output.
std::u16string Dlls(Kppf::IDataMgr* dataMgr) {
  std::u16string dlls;
  if (!dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  return dlls;
}

// The dialog item of the layout item's "Resource"; null without one.
HWND LayoutItemWindow(Kppf::IDataMgr* dataMgr, HWND dialog, const char* item) {
  std::u16string module;
  UINT id = 0;
  // An invalid_argument from the data manager counts the same as a false answer: both give null,
  // which OnOK takes as having no field to check.
  try {
    if (!dialog || !dataMgr->GetResource(item, "Resource", module, id)) return nullptr;
  } catch (const std::invalid_argument&) {
    return nullptr;
  }
  return GetDlgItem(dialog, static_cast<int>(id));
}

// The display information over `handler` for the control's feature, the
// tooltip, hidden (false) when not in the layout.
bool BindWithHandler(CCtrlBase& control, Kppf::ICstHandler* handler, CToolTip* toolTip) {
  Kppf::IDataMgr* dataMgr = control.GetDataMgr();
  std::string feature;
  if (!dataMgr->GetFeature(control.GetName(), feature)) feature.clear();
  // Bound before the layout is asked about, so a control left out of the layout also gets its
  // display information before it is set to hidden.
  control.SetDspInfo(CreateDspInfo(dataMgr, feature, handler));
  if (toolTip && control.GetWindow()) toolTip->AddWindow(control.GetWindow());
  if (!control.IsInLayout()) {
    control.SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

}  // namespace

std::u16string CutLoginName(const std::u16string& name, UINT codePage, uint32_t maxBytes) {
  // With a length of -1 the count includes the terminating null, so even an empty name needs 1
  // byte and a result of 0 means failure.
  const int needed = WideCharToMultiByte(codePage, 0, name.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return name;
  std::string narrow(static_cast<size_t>(needed), '\0');
  if (WideCharToMultiByte(codePage, 0, name.c_str(), -1, narrow.data(), needed, nullptr, nullptr) <= 0) return name;
  // Drops the terminator so that the loop counts text bytes only: "anna" needs 5 bytes and leaves
  // 4.
  narrow.resize(static_cast<size_t>(needed) - 1);
  size_t kept = 0;
  // Walks whole characters and stops before the first that would pass the limit. Three double-byte
  // characters with a limit of 5 take kept to 2 and then 4; the next would make 6, so two
  // characters stay.
  while (kept < narrow.size()) {
    // A lead byte at the very end has no trail byte and counts as one, which keeps kept within the
    // buffer.
    const bool lead = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(narrow[kept])) && kept + 1 < narrow.size();
    const size_t width = lead ? 2 : 1;
    if (kept + width > maxBytes) break;
    kept += width;
  }
  // MultiByteToWideChar rejects a source length of 0, so a limit of 0 or an empty name ends here
  // with the empty text.
  if (kept == 0) return {};
  // The explicit length means that no terminator is counted, and the result gets exactly the
  // characters kept.
  const int wide = MultiByteToWideChar(codePage, 0, narrow.data(), static_cast<int>(kept), nullptr, 0);
  if (wide <= 0) return {};
  std::u16string cut(static_cast<size_t>(wide), u'\0');
  MultiByteToWideChar(codePage, 0, narrow.data(), static_cast<int>(kept), cut.data(), wide);
  return cut;
}

void ResetToDefaultOption(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::vector<std::string> defaults;
  // Without a default the current option stays as it is. Where several are listed, the first one
  // counts.
  if (FAILED(dataMgr->GetFeatureAttribute(feature, "DefaultOption", defaults)) || defaults.empty()) return;
  std::string current;
  // An option already at its default causes no write; one that cannot be read is written.
  if (SUCCEEDED(dataMgr->GetCurrentOption(feature, current)) && current == defaults.front()) return;
  dataMgr->SetCurrentOption(feature, defaults.front());
}

void ClearToEmptyText(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  dataMgr->SetCurrentOptionW(feature, u"");
}

// ---------------------------------------------------------------- dialog

LRESULT CDlgAccounting::OnOK(CMsgInfo& message) {
  const HWND owner = LayoutItemWindow(m_dataMgr, m_window, "EDT_D001_JobOwnerName");
  if (owner && IsWindowEnabled(owner)) {
    // GetWindowTextW counts the terminator in its limit, hence the one extra place for a name of
    // 256 characters.
    WCHAR text[kOwnerNameLimit + 1] = {};
    GetWindowTextW(owner, text, kOwnerNameLimit + 1);
    // Only a field with no text at all is stopped here, and the base OnOK is then not reached. A
    // text of blanks goes on to it.
    if (text[0] == 0) {
      Kppf::CCstMessage_75(m_dataMgr, Dlls(m_dataMgr), m_window).Show();
      SetFocus(owner);
      return 0;
    }
  }
  return CDspDlg::OnOK(message);
}

// ---------------------------------------------------------------- accounting system

bool CCstHandler_AccountingSystem::GetConstrainedOptions(const DEVMODEW* devmode, DWORD size,
                                                         const std::string& feature, Kppf::CCstOptionsInfo& info) {
  if (!CCstHandler_Override::GetConstrainedOptions(devmode, size, feature, info)) return false;
  // Added after the main handler's answer, so the hidden entry is there even if that handler does
  // not list "UseTool".
  if (!m_toolAvailable) info.Add("UseTool", Kppf::kCstActionHide, "");
  return true;
}

// Members are destroyed before the base class, so m_handler would go while the display information
// still holds a raw pointer to it. The display information is therefore dropped first.
CComboBox_AccountingSystem::~CComboBox_AccountingSystem() { SetDspInfo(nullptr); }

bool CComboBox_AccountingSystem::Initialize(CToolTip* toolTip) {
  // A second run would replace m_handler and free the handler that the bound display information
  // points to.
  if (HasDspInfo()) return true;
  Kppf::IDataMgr* dataMgr = GetDataMgr();
  // The installation is looked up only with the "KP" feature set. The result is fixed in the
  // handler for its lifetime.
  const bool available = IsCurrentOption(dataMgr, "pfsst_FeatureSet", "KP") && Kppf::IsAccountingToolInstalled();
  // Corrected before the display information is created, so that it meets "None" and not an option
  // the handler hides.
  if (!available && IsCurrentOption(dataMgr, "AccountingSystem", "UseTool"))
    dataMgr->SetCurrentOption("AccountingSystem", "None");
  m_handler = std::make_unique<CCstHandler_AccountingSystem>(dataMgr->GetConstraintSide(), available);
  return BindWithHandler(*this, m_handler.get(), toolTip);
}

// ---------------------------------------------------------------- owner-name specification

CCstHandler_SpecifyJobOwnerName_ComboBox::CCstHandler_SpecifyJobOwnerName_ComboBox(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Override(dataMgr->GetConstraintSide()), m_dataMgr(dataMgr) {}

bool CCstHandler_SpecifyJobOwnerName_ComboBox::ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size,
                                                                  const std::string& feature,
                                                                  const std::string& option, Kppf::CWhyCstInfo& why) {
  if (!CCstHandler_Override::ApplyRulesAndClear(devmode, size, feature, option, why)) return false;
  // Set after the main evaluation so that it replaces the kind found there. If that evaluation
  // fails, why is left as it came back.
  why.SetKind(Kppf::kCstSilentChange);
  return true;
}

bool CCstHandler_SpecifyJobOwnerName_ComboBox::Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                     const std::string& option,
                                                     Kppf::CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::Solve(devmode, size, feature, option, solutions)) return false;
  // The mode is read at each solving, so a later change of mode is followed. A mode other than
  // "Administrator", even an unknown one, empties the user's password. A failed main solving adds
  // nothing.
  solutions.SetSolution(IsCurrentOption(m_dataMgr, "AccountMode", "Administrator") ? "JobOwnerNamePassword_Admin"
                                                                                    : "JobOwnerNamePassword_User",
                        "");
  return true;
}

// Same order as in the accounting system combo: the display information goes before the handler it
// points to.
CComboBox_SpecifyJobOwnerName::~CComboBox_SpecifyJobOwnerName() { SetDspInfo(nullptr); }

bool CComboBox_SpecifyJobOwnerName::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  m_handler = std::make_unique<CCstHandler_SpecifyJobOwnerName_ComboBox>(GetDataMgr());
  return BindWithHandler(*this, m_handler.get(), toolTip);
}

// ---------------------------------------------------------------- job owner name

bool IsValidOwnerNameText(const std::u16string& text, bool charactersAccepted) {
  // IsAllWhiteSpace is false for the empty text, so that depends on the character check alone; "
  // " fails even with its characters accepted.
  if (IsAllWhiteSpace(text)) return false;
  return charactersAccepted;
}

bool CEditBox_JobOwnerName::IsTextValid(const std::u16string& text) {
  return IsValidOwnerNameText(text, CheckCharacters(text));
}

bool CEditBox_JobOwnerName_Init::IsLoginNameBound() { return GetFeatureName() == kLoginNameFeature; }

void CEditBox_JobOwnerName_Init::UpdateContent(uint32_t flags, bool synced) {
  CEditBox::UpdateContent(flags, synced);
  std::u16string user;
  if (Kppf::GetCurrentUserName(user) && !user.empty()) {
    CDspInfo* info = GetDspInfo();
    // The limit comes from the display information: with 8, "administrator" becomes "administ".
    // Without display information the limit is 0 and the name is empty.
    m_loginName = CutLoginName(user, CP_ACP, info ? info->GetMaxLength() : 0);
  } else if (!m_dataMgr->LoadString(kUnknownLoginNameString, m_loginName)) {
    m_loginName.clear();
  }
  ResetLastAccepted();
}

LRESULT CEditBox_JobOwnerName_Init::Refresh(CMsgInfo* message) {
  // The base goes first so that the login name written below is what remains in the field.
  const LRESULT result = CEditBox::Refresh(message);
  const bool login = IsLoginNameBound();
  if (login) {
    if (CDspInfo* info = GetDspInfo()) info->SetText(m_loginName);
    if (m_window) SetWindowTextW(m_window, m_loginName.c_str());
  }
  // Sent in both cases, so a box bound to another feature becomes writable again.
  if (m_window) SendMessageW(m_window, EM_SETREADONLY, login ? TRUE : FALSE, 0);
  return result;
}

bool CEditBox_JobOwnerName_Init::Validate() { return IsLoginNameBound() || CEditBoxMBCS::Validate(); }

bool CEditBox_JobOwnerNamePassword::IsTextValid(const std::u16string& text) {
  CDspInfo* info = GetDspInfo();
  // The upper limit is tested before the empty text is let through. With limits 4 and 8, "123"
  // fails, "1234" to "12345678" pass, and nine characters fail.
  if (!info || !CheckCharacters(text) || text.size() > info->GetMaxLength()) return false;
  return text.empty() || text.size() >= info->GetMinLength();
}

// ---------------------------------------------------------------- billing ID

LRESULT CEditBox_BillingID::StoreText(CMsgInfo&) {
  CDspInfo* info = GetDspInfo();
  std::u16string text = GetText();
  if (!text.empty()) {
    // The uncut text goes in first, so that a difference further down shows that the cut took
    // something away. For "B123456789" with a limit of 8, the ten characters are stored, text
    // becomes "B1234567", and both places are rewritten. An empty text skips this step and is
    // stored by that same comparison.
    if (info) info->SetText(text);
    LimitBytes(text);
  }
  EnableItemAndTitle(m_dataMgr, m_dialog, PasswordItem(), !text.empty());
  if (info && info->GetText() != text) {
    info->SetText(text);
    SetText(text);
  }
  return 1;
}

bool CEditBox_BillingID::IsTextValid(const std::u16string& text) {
  return IsValidOwnerNameText(text, CheckCharacters(text));
}

bool CEditBox_BillingIDPassword::Validate() {
  CDspInfo* info = GetDspInfo();
  if (!info || info->GetState() == kDspStateDisabled || info->GetState() == kDspStateHidden) return true;
  // The billing ID disables the password by its window.
  if (m_window && !IsWindowEnabled(m_window)) return true;
  // With a minimum of 4, "123" is refused and "1234" passes; a minimum of 0 lets the empty value
  // through as well.
  const uint32_t minimum = GetMinPasscodeDigits(m_dataMgr);
  // The value the check sees is the one typed: the display information
  // holds every edit, the model only what a kill-focus wrote (an OK by the
  // Enter key comes without one).
  if (info->GetText().size() >= minimum) return true;
  // Stays set while the message box, the focus change and SetText send their notifications. A
  // return added before the flag is lowered would leave it set.
  m_checkSuppressed = true;
  Kppf::CCstMessage_55(m_dataMgr, Dlls(m_dataMgr), m_dialog).ShowWith(GetFeatureName(), static_cast<int32_t>(minimum));
  if (m_window) SetFocus(m_window);
  SetText(m_lastAccepted);
  m_checkSuppressed = false;
  return false;
}

// ---------------------------------------------------------------- defaults

bool CButton_DefaultAccounting::IsUserRule() {
  // The window's user slot must hold a pointer stored as CDspBasic, because the cast checks
  // nothing. Without a dialog or a stored page the user rule does not apply.
  auto* page = m_dialog ? reinterpret_cast<CDspBasic*>(GetWindowLongPtrW(m_dialog, DWLP_USER)) : nullptr;
  return page && !page->GetPropertyKind() && IsCurrentOption(m_dataMgr, "AccountMode", "User");
}

int32_t CButton_DefaultAccounting::AdjustStateForDataType(int32_t state) {
  return IsUserRule() ? state : CButton::AdjustStateForDataType(state);
}

void CButton_DefaultAccounting::OnDefault() {
  if (!IsUserRule()) {
    CButton::OnDefault();
    return;
  }
  // Options already at their default, or without one, are not written, while the texts below are
  // written in every case.
  for (const char* feature : {"AccountPopup_User", "DisplayPreviousAccountSettings_User", "HideJobOwnerName_User",
                              "HideAccountID_User", "SpecifyJobOwnerName_User"})
    ResetToDefaultOption(m_dataMgr, feature);
  for (const char* feature :
       {"JobOwnerName_User", "JobOwnerNamePassword_User", "AccountID_User", "BillingID_User", "BillingIDPassword_User"})
    ClearToEmptyText(m_dataMgr, feature);
}

}  // namespace sheetui
