/*
 * Runs the dialogs that save and load named printer settings, with their name boxes, delete button
 * and OK button. The model option "SettingName" links them: the name boxes write it, and the
 * dialogs' OnOK and the delete button read it. A deletion only raises the list-changed flag in the
 * shared CFavoriteUIInfo and asks for a refresh; the next CollectChanges of a name box sees the
 * flag and fills the list again. List positions below m_nameCount are saved names, and the
 * position m_nameCount is the placeholder row, which stands for no name.
 */
#include "ui/favorites/favorite_ps_dialogs.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/favorite_reg_info.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/hot_key_event.h"
#include "ui/dialogs/msg_info.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/favorites/favorite_from_reg.h"

namespace sheetui {

namespace {

constexpr char kSettingName[] = "SettingName";
constexpr char kCategory[] = "Favorites";
constexpr char kSaveButton[] = "BTN_D018_SaveSetting";
// The saved settings of the data manager's SaveSettings and LoadSettings.
constexpr int32_t kSavedSettingKind = 5;
// The most characters of the name field read at OK.
constexpr size_t kNameReadLimit = 256;

// A failed lookup gives an empty string, so messages can still be built.
std::u16string StringDllsOf(Kppf::IDataMgr* dataMgr) {
  std::u16string dlls;
  if (!dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  return dlls;
}

// A failed read counts as an empty value, so callers have just one "no name" case to handle.
std::u16string ReadW(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::u16string value;
  if (FAILED(dataMgr->GetCurrentOptionW(feature, value))) value.clear();
  return value;
}

}  // namespace

// ---------------------------------------------------------------- the dialogs

CDlgSaveSetting::CDlgSaveSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                                 bool permission)
    : CDlgSaveSetting(owner, dataMgr, name, permission, "CMB_D018_SaveSettingName") {}

// Both dialogs come through here and differ in the resource name of their name box. A failed or
// throwing lookup leaves the control id at 0, and the favorite info is still created with it.
CDlgSaveSetting::CDlgSaveSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                                 bool permission, const char* nameBox)
    : CDspDlg(owner, dataMgr, name, permission) {
  std::u16string module;
  UINT id = 0;
  try {
    if (!m_dataMgr->GetResource(nameBox, "Resource", module, id)) id = 0;
  } catch (const std::invalid_argument&) {
    id = 0;  // a dialog without its name box
  }
  m_favoriteInfo = std::make_unique<CDspFavoriteInfo>(m_dataMgr, id, m_dataMgr->GetPrinter());
  // The user data holds a bare pointer to the object that m_favoriteInfo owns, so the two must be
  // cleared together, as ReleaseDspInfo does.
  SetUserData(reinterpret_cast<LONG_PTR>(m_favoriteInfo.get()));
}

CDlgSaveSetting::~CDlgSaveSetting() { ReleaseDspInfo(); }

// Leaves m_favoriteInfo null, a state that FocusNameBox and the saving OnOK test for before they
// use it.
void CDlgSaveSetting::ReleaseDspInfo() {
  m_favoriteInfo.reset();
  SetUserData(0);
}

CDlgLoadSetting::CDlgLoadSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                                 bool permission)
    : CDlgSaveSetting(owner, dataMgr, name, permission, "CMB_D019_LoadSettingName") {}

std::u16string CDlgSaveSetting::StringDlls() { return StringDllsOf(m_dataMgr); }

void CDlgSaveSetting::FocusNameBox() {
  if (!m_window || !m_favoriteInfo) return;
  if (HWND box = GetDlgItem(m_window, m_favoriteInfo->GetUIInfo().GetControlId())) SetFocus(box);
}

// Returning 0 keeps the dialog open. Saving needs a name, then either a confirmed overwrite of an
// existing setting or room for a new one; each refusal puts the focus back in the name box.
LRESULT CDlgSaveSetting::OnOK(CMsgInfo&) {
  if (!CanClose()) return 0;
  const std::u16string name = ReadW(m_dataMgr, kSettingName);
  const std::u16string dlls = StringDlls();
  if (name.empty()) {
    Kppf::CCstMessage_24(m_dataMgr, dlls, m_window, kSettingName).Show();
    FocusNameBox();
    return 0;
  }
  if (!m_favoriteInfo) return 0;
  Kppf::CFavoriteRegInfo& saved = m_favoriteInfo->GetRegInfo();
  DWORD index = 0;
  // Overwriting adds no entry, so the limit is checked only for a new name. With a limit of 10, a
  // new name passes at 9 saved settings and is refused at 10, while an existing name can still be
  // replaced.
  if (saved.FindIndex(name, index)) {
    if (!Kppf::IsCstConfirmButton(Kppf::CCstMessage_30(m_dataMgr, dlls, m_window, kCategory, name).Show())) {
      FocusNameBox();
      return 0;
    }
  } else {
    const int32_t limit = m_favoriteInfo->GetUIInfo().GetMaxCount();
    // Widening the unsigned count keeps the comparison signed; otherwise a negative limit would
    // turn into a huge one.
    if (static_cast<int64_t>(saved.GetCount()) >= limit) {
      Kppf::CCstMessage_29(m_dataMgr, dlls, m_window, kCategory, limit).Show();
      FocusNameBox();
      return 0;
    }
  }
  // The call is given the printer and the kind but no name; "SettingName" still holds it in the
  // model.
  m_dataMgr->SaveSettings(m_dataMgr->GetPrinter(), kSavedSettingKind);
  return EndDialog(m_window, IDOK);
}

LRESULT CDlgLoadSetting::OnOK(CMsgInfo&) {
  if (!CanClose()) return 0;
  // The name is taken before loading and written back after the corrections, so whatever loading
  // does to the option, the chosen name stands at the end.
  const std::u16string name = ReadW(m_dataMgr, kSettingName);
  HANDLE printer = m_dataMgr->GetPrinter();
  // Twice in succession, as the settings layer expects.
  m_dataMgr->LoadSettings(printer, kSavedSettingKind, true);
  m_dataMgr->LoadSettings(printer, kSavedSettingKind, true);
  // Runs before the solver, so that the layout rules are checked against the values after this
  // reset.
  ResetFixedDocumentFeatures();

  Kppf::CFinalSolutionsInfo solutions;
  m_dataMgr->SolveWithLayoutRules(nullptr, 0, "DocProp", "OPEN", solutions);
  bool corrected = false;
  // Each solution is applied, so the loop goes on after "corrected" is set. That flag only records
  // whether a relevant feature with a usable display name changed, which decides if the user is
  // asked.
  for (const Kppf::CstSolution& s : solutions.GetSolutions()) {
    m_dataMgr->SetCurrentOption(s.feature, s.option);
    if (corrected || !IsFavoriteRelevantFeature(s.feature)) continue;
    std::u16string display;
    if (m_dataMgr->GetFeatureDisplayName(s.feature, display) && !display.empty() && display != u"unknown")
      corrected = true;
  }
  m_dataMgr->SetCurrentOptionW(kSettingName, name);
  // The saved setting is rewritten only if the user confirms; otherwise the corrections stay in
  // the model alone. The dialog closes in both cases.
  if (corrected &&
      Kppf::CCstMessage_59(m_dataMgr, StringDlls(), m_window, kCategory, name).ConfirmChanges(solutions.GetSolutions()))
    m_dataMgr->SaveSettings(printer, kSavedSettingKind);
  return EndDialog(m_window, IDOK);
}

// Puts features that the customization marks as not changeable back to their default after a load,
// since a saved setting may hold another value. One message covers all of them, and none is shown
// if nothing was reset.
void CDlgLoadSetting::ResetFixedDocumentFeatures() {
  std::vector<std::string> features;
  if (FAILED(m_dataMgr->EnumFeatures(features))) return;
  Kppf::CCustomizeInfo customize(m_dataMgr->GetDeviceModelMgr(), nullptr);
  bool reset = false;
  for (const std::string& feature : features) {
    std::vector<std::string> type;
    // Only a feature that states another type is skipped; one without a type is still examined.
    if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, "*Featuretype:", type)) && !type.empty() &&
        type[0] != "DOC_PROPERTY")
      continue;
    if (!customize.IsNotChangeable(feature)) continue;
    std::vector<std::string> defaults;
    if (FAILED(m_dataMgr->GetFeatureAttribute(feature, "DefaultOption", defaults)) || defaults.empty()) continue;
    std::string current;
    // An unreadable option counts as empty and is therefore reset, unless the default is empty
    // too.
    if (FAILED(m_dataMgr->GetCurrentOption(feature, current))) current.clear();
    if (current == defaults[0]) continue;
    m_dataMgr->SetCurrentOption(feature, defaults[0]);
    reset = true;
  }
  if (reset) Kppf::CCstMessage_112(m_dataMgr, StringDlls(), m_window).Show();
}

// ---------------------------------------------------------------- the name boxes

CEditComboBox_Favorite_PS::CEditComboBox_Favorite_PS(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                     HWND dialog, const std::string& name,
                                                     Kppf::CFavoriteRegInfo* regInfo, CFavoriteUIInfo* uiInfo)
    : CEditComboBox_Favorite(owner, dataMgr, dialog, name), m_regInfo(regInfo), m_uiInfo(uiInfo) {}

// Gives 0 when there is no UI info or its length is not positive, so a negative value never
// becomes a huge unsigned one.
uint32_t CEditComboBox_Favorite_PS::GetMaxLength() {
  return m_uiInfo && m_uiInfo->GetMaxLength() > 0 ? static_cast<uint32_t>(m_uiInfo->GetMaxLength()) : 0;
}

uint32_t CEditComboBox_Favorite_PS::GetMinLength() {
  return m_uiInfo && m_uiInfo->GetMinLength() > 0 ? static_cast<uint32_t>(m_uiInfo->GetMinLength()) : 0;
}

std::u16string CEditComboBox_Favorite_PS::StringDlls() { return StringDllsOf(m_dataMgr); }

std::u16string CEditComboBox_Favorite_PS::ReadSettingName() { return ReadW(m_dataMgr, kSettingName); }

// The placeholder is the first option text of the display info, although its row comes last in the
// list.
std::u16string CEditComboBox_Favorite_PS::GetPlaceholderText() {
  CDspInfo* info = GetDspInfo();
  return info && info->GetOptionCount() > 0 ? info->GetOptionText(0) : std::u16string();
}

// Any index from m_nameCount up, the placeholder's included, clears the name. The check uses
// m_nameCount and not the registry count, because the list may have been cut at the limit.
void CEditComboBox_Favorite_PS::SetSettingName(uint32_t index) {
  const std::u16string name = m_regInfo && index < m_nameCount ? m_regInfo->GetName(index) : std::u16string();
  m_dataMgr->SetCurrentOptionW(kSettingName, name);
}

// The button is enabled only while the field holds a text other than the placeholder, so it has to
// be called again whenever the text changes.
void CEditComboBox_Favorite_PS::EnableSaveButton() {
  std::u16string module;
  UINT id = 0;
  try {
    if (!m_dataMgr->GetResource(kSaveButton, "Resource", module, id)) return;
  } catch (const std::invalid_argument&) {
    return;  // a layout without the button
  }
  const std::u16string text = GetText();
  const bool named = !text.empty() && text != GetPlaceholderText();
  if (HWND button = GetDlgItem(m_dialog, static_cast<int>(id))) EnableWindow(button, named ? TRUE : FALSE);
}

// Fills the list only when the list-changed flag is set, and tells the caller whether it did.
// Three saved names take rows 0 to 2 and the placeholder row 3. Other methods use a row number
// directly as a registry index, so the combo box must not sort its rows.
bool CEditComboBox_Favorite_PS::FillList() {
  if (!m_uiInfo || !m_uiInfo->IsListChanged()) return false;
  if (m_window) SendMessageW(m_window, CB_RESETCONTENT, 0, 0);
  m_nameCount = 0;
  const DWORD count = m_regInfo ? m_regInfo->GetCount() : 0;
  const int32_t limit = m_uiInfo->GetMaxCount();
  // A limit of zero or less lists no names, which leaves the placeholder at row 0.
  for (DWORD i = 0; i < count && static_cast<int64_t>(i) < limit; ++i) {
    const std::u16string name = m_regInfo->GetName(i);
    if (m_window) SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ++m_nameCount;
  }
  const std::u16string placeholder = GetPlaceholderText();
  if (m_window) SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(placeholder.c_str()));
  // Clearing the flag stops the next refresh from filling the list again.
  m_uiInfo->SetListChanged(false);
  return true;
}

uint32_t CEditComboBox_Favorite_PS::CollectChanges() {
  uint32_t flags = CCtrlBase::CollectChanges();
  // A refilled list is reported as a changed feature, so callers renew the selection even when the
  // model did not change.
  if (FillList()) flags |= kChangedFeature;
  return flags;
}

// An empty text, an unknown name and a saved name beyond the listed ones all give the
// placeholder's row.
uint32_t CEditComboBox_Favorite_PS::IndexOfText(const std::u16string& text) {
  DWORD index = 0;
  if (m_regInfo && !text.empty() && m_regInfo->FindIndex(text, index) && index < m_nameCount) return index;
  return m_nameCount;
}

LRESULT CEditComboBox_Favorite_PS::InitDisplay(CMsgInfo* message) {
  m_flags = 0;
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  // CollectChanges comes first because it may change m_nameCount, which is passed on below to
  // clear the name. Both results are kept in variables so that SyncFromModel runs even when flags
  // are already set.
  const uint32_t flags = CollectChanges();
  const bool synced = info->SyncFromModel();
  if (flags != 0 || synced) SetSettingName(m_nameCount);
  UpdateState();
  return Refresh(message);
}

LRESULT CComboBox_Favorite_PS::InitDisplay(CMsgInfo* message) {
  m_flags = 0;
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  const uint32_t flags = CollectChanges();
  const bool synced = info->SyncFromModel();
  if (flags != 0 || synced) {
    // Unlike the editable box, this one keeps the model's name and selects its row, or the
    // placeholder if the name is not listed.
    const uint32_t index = IndexOfText(ReadSettingName());
    Kppf::CCstMessageCreator creator(m_dataMgr, StringDlls(), m_dialog);
    // When SelectIndex does not take the index, it is set directly, so the info and the list still
    // agree.
    if (!info->SelectIndex(&creator, index)) info->SetSelectedIndex(index);
    if (m_window) SendMessageW(m_window, CB_SETCURSEL, info->GetSelectedIndex(), 0);
  }
  UpdateState();
  return Refresh(message);
}

void CEditComboBox_Favorite_PS::UpdateContent(uint32_t, bool) { CreateStringChecker(kSettingName); }

void CEditComboBox_Favorite_PS::ApplyChanges(uint32_t flags, bool synced) {
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  if (flags != 0 || synced) {
    if (m_window) SendMessageW(m_window, CB_SETCURSEL, info->GetSelectedIndex(), 0);
    UpdateState();
    // The name follows the row that the info has selected, so the placeholder row empties it.
    SetSettingName(info->GetSelectedIndex());
  }
  UpdateContent(flags, synced);
  UpdateState();
}

LRESULT CEditComboBox_Favorite_PS::OnSelEndOk(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info || !m_window) return 0;
  const LRESULT position = SendMessageW(m_window, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when no row is selected, and then nothing is changed.
  if (position < 0) return 0;
  const auto index = static_cast<uint32_t>(position);
  Kppf::CCstMessageCreator creator(m_dataMgr, StringDlls(), m_dialog);
  if (!info->SelectIndex(&creator, index)) info->SetSelectedIndex(index);
  SetSettingName(index);
  m_selectionEnded = true;
  // The refresh is posted, so controls that depend on the name are updated after this handler has
  // stored it.
  message.PostRefresh();
  return 1;
}

void CEditComboBox_Favorite_PS::DrawItemText(DRAWITEMSTRUCT* item) {
  // itemID is unsigned and arrives as -1 for an empty list, which the cast turns back into a
  // negative number.
  if (!item || static_cast<int>(item->itemID) < 0) return;
  const std::u16string text =
      m_regInfo && item->itemID < m_nameCount ? m_regInfo->GetName(item->itemID) : GetPlaceholderText();
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  RECT rect = item->rcItem;
  SetTextLeft(item->hDC, rect);
  DrawTextW(item->hDC, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER);
  // SetBkMode returns 0 on failure, and then there is no old mode to restore.
  if (oldMode != 0) SetBkMode(item->hDC, oldMode);
}

LRESULT CEditComboBox_Favorite_PS::OnEditUpdate(CMsgInfo&) {
  const std::u16string text = GetText();
  const std::u16string cut = TruncateText(text);
  // A text within the limit is not written back, so ordinary typing leaves the field alone. The
  // button check follows so that it sees the cut text.
  if (cut != text) SetText(cut);
  EnableSaveButton();
  return TRUE;
}

// The message takes the focus from the edit field, which would start another check and a second
// message. m_busy makes OnEditKillFocus return at once while the message is open.
void CEditComboBox_Favorite_PS::ShowNameMessage() {
  m_busy = true;
  m_flags |= kEditComboNoCheck;
  Kppf::CCstMessage_24(m_dataMgr, StringDlls(), m_dialog, kSettingName).Show();
  m_flags &= ~kEditComboNoCheck;
  m_busy = false;
}

// Stores the field's text as the setting name and returns true if it is valid. An invalid text is
// reported and replaced by the last stored name, and false keeps the focus here. If the feature is
// not in its normal state, the name is emptied and nothing is checked.
bool CEditComboBox_Favorite_PS::Validate() {
  if (GetFeatureState() != kDspStateNormal) {
    m_dataMgr->SetCurrentOptionW(kSettingName, u"");
    return true;
  }
  std::u16string text = GetText();
  if (text.size() > kNameReadLimit) text.resize(kNameReadLimit);
  // The placeholder names no setting.
  if (!text.empty() && text == GetPlaceholderText()) text.clear();
  if (IsTextValid(text, true)) {
    m_dataMgr->SetCurrentOptionW(kSettingName, text);
    return true;
  }
  const std::u16string old = ReadSettingName();
  ShowNameMessage();
  SetText(old);
  if (m_window) SetFocus(m_window);
  return false;
}

// An empty field can be left without a message; any other text has to pass Validate.
bool CEditComboBox_Favorite_PS::CanLeave() { return GetText().empty() ? true : Validate(); }

LRESULT CEditComboBox_Favorite_PS::OnEditKillFocus(CMsgInfo& message) {
  if (m_busy || !ShouldValidateOnKillFocus(message)) return TRUE;
  std::u16string text = GetText();
  if (text.empty()) return TRUE;
  // The placeholder is stored as an empty name without a validity check, unlike in Validate, where
  // the emptied text is checked too.
  if (text == GetPlaceholderText()) text.clear();
  if (text.empty() || IsTextValid(text, true)) {
    m_dataMgr->SetCurrentOptionW(kSettingName, text);
  } else {
    const std::u16string old = ReadSettingName();
    ShowNameMessage();
    SetDlgItemTextW(m_dialog, static_cast<int>(m_controlId), old.c_str());
    const auto caret = static_cast<WORD>(GetMaxLength());
    // Start and end are equal, so no text is selected and only the caret moves.
    if (m_window) SendMessageW(m_window, CB_SETEDITSEL, 0, MAKELPARAM(caret, caret));
  }
  if (CDspInfo* info = GetDspInfo()) {
    Kppf::CCstMessageCreator creator(m_dataMgr, StringDlls(), m_dialog);
    // A typed name that matches a listed setting selects its row; a new name selects the
    // placeholder row.
    const uint32_t index = IndexOfText(text);
    if (!info->SelectIndex(&creator, index)) info->SetSelectedIndex(index);
  }
  message.PostRefresh();
  return TRUE;
}

LRESULT CEditComboBox_Favorite_PS::WindowProc(CMsgInfo& message) {
  CHotKeyEvent_DeleteAction hotKeys(message, m_dataMgr, this, m_edit, m_dialog);
  if (const LRESULT handled = hotKeys.Process()) return handled;
  // Both values are copied before UnsubclassEdit, because WM_NCDESTROY must still reach the
  // previous window procedure afterwards.
  const HWND edit = m_edit;
  const WNDPROC previous = m_previous;
  if (message.GetMessage() == WM_NCDESTROY) UnsubclassEdit();
  if (!previous) return static_cast<LRESULT>(E_FAIL);
  return CallWindowProcW(previous, edit, message.GetMessage(), message.GetWParam(), message.GetLParam());
}

// ---------------------------------------------------------------- the buttons

CCstHandler_DeleteSetting::CCstHandler_DeleteSetting(Kppf::CFavoriteRegInfo* regInfo, Kppf::IDataMgr* dataMgr)
    : CCstHandler_Override(dataMgr ? dataMgr->GetConstraintSide() : nullptr), m_regInfo(regInfo), m_dataMgr(dataMgr) {}

// The button is usable only while "SettingName" names an existing saved setting. The name is read
// again at each query, so the state follows the name box; past that test the base class decides.
int32_t CCstHandler_DeleteSetting::GetFeatureState(const std::string& feature) {
  const std::u16string name = m_dataMgr ? ReadW(m_dataMgr, kSettingName) : std::u16string();
  DWORD index = 0;
  if (name.empty() || !m_regInfo || !m_regInfo->FindIndex(name, index)) return kDeleteSettingDisabledState;
  return CCstHandler_Override::GetFeatureState(feature);
}

CButton_DeleteSetting::CButton_DeleteSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                             const std::string& name, const std::string& page,
                                             Kppf::CFavoriteRegInfo* regInfo, CFavoriteUIInfo* uiInfo)
    : CButton(owner, dataMgr, dialog, name, page), m_regInfo(regInfo), m_uiInfo(uiInfo) {}

// The display info was created with a pointer to m_handler, so it is released here, before the
// members are destroyed.
CButton_DeleteSetting::~CButton_DeleteSetting() { SetDspInfo(nullptr); }

// A second call returns at once and keeps the existing info. The handler is made first because the
// display info takes its pointer. Outside the layout the button is hidden, and false is returned
// although the info exists.
bool CButton_DeleteSetting::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  m_handler.reset(new (std::nothrow) CCstHandler_DeleteSetting(m_regInfo, m_dataMgr));
  std::string feature;
  if (!m_dataMgr->GetFeature(GetName(), feature)) feature.clear();
  SetDspInfo(CreateDspInfo(m_dataMgr, feature, m_handler.get()));
  if (toolTip && m_window) toolTip->AddWindow(m_window);
  if (!IsInLayout()) {
    SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CButton_DeleteSetting::OnCommand(CMsgInfo& message) {
  // The name is read before the question appears, so the setting deleted is the one named at the
  // click.
  const std::u16string name = ReadW(m_dataMgr, kSettingName);
  if (!Kppf::IsCstConfirmButton(Kppf::CCstMessage_36(m_dataMgr, StringDllsOf(m_dataMgr), m_dialog, kSettingName).Show()))
    return 1;
  // A refused deletion is not reported: the list is filled again either way.
  if (m_regInfo) m_regInfo->Delete(name);
  const UINT box = m_uiInfo ? static_cast<UINT>(m_uiInfo->GetControlId()) : 0;
  // The flag has to be set before the refresh is handled, since FillList does nothing without it.
  if (m_uiInfo) m_uiInfo->SetListChanged(true);
  if (m_dialog) {
    PostMessageW(m_dialog, kMsgRefresh, box, 0);
    if (HWND field = GetDlgItem(m_dialog, static_cast<int>(box))) SetFocus(field);
  }
  message.PostRefresh();
  return 1;
}

LRESULT CButton_FavoriteOk_PS::InitDisplay(CMsgInfo* message) {
  const LRESULT result = Refresh(message);
  // Disabling comes after Refresh so that it has the last word: the button starts disabled
  // whatever state Refresh gave it.
  if (m_window) EnableWindow(m_window, FALSE);
  return result;
}

}  // namespace sheetui
