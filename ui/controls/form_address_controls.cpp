/*
 * Carries out what the small text dialogs and the fax phonebook button do when used. A browse
 * click loops between the file dialog and IsSelectionValid, and writes to the data manager only
 * once a choice has passed. The edit boxes hand their window's text to the display information;
 * the address boxes then switch the OK button, and the overlay box applies its text to the model
 * on leaving. The fax button works through a process-wide data manager value, which has to be in
 * place before the library gets the callback.
 */
#include "ui/controls/form_address_controls.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "compat/commdlg.h"
#include "framework/constraints/cst_messages.h"
#include "framework/jobheader/job_text_check.h"
#include "framework/model/fax_library.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/device_options_controls.h"
#include "ui/controls/resource_patterns.h"
#include "ui/dialogs/comm_file_dlg.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

constexpr char kFormFolder[] = "FormFolder";
constexpr char kMaxLength[] = "*MaxLength:";
constexpr UINT kActionSuffix = 4;

std::u16string StringModules(Kppf::IDataMgr* dataMgr) {
  std::u16string dlls;
  dataMgr->GetResourceDllName("String", dlls);
  return dlls;
}

std::u16string DisplayName(Kppf::IDataMgr* dataMgr, const char* feature) {
  std::u16string name;
  if (!dataMgr->GetFeatureDisplayName(feature, name)) name.clear();
  return name;
}

// The dialog's OK button `button` enabled exactly while `text` is not empty;
// a layout without that button has nothing to enable.
void EnableOk(Kppf::IDataMgr* dataMgr, HWND dialog, const char* button, const std::u16string& text) {
  UINT id = 0;
  if (!FixedItemId(dataMgr, button, id)) return;
  if (const HWND item = GetDlgItem(dialog, static_cast<int>(id))) EnableWindow(item, text.empty() ? FALSE : TRUE);
}

// A "*MaxLength:" value; a negative one admits nothing.
size_t Limit(const std::string& value) {
  const int32_t limit = ParseDecimal(value);
  // The sign is tested before the cast, because -1 as a size_t would be an enormous limit. Zero
  // and negative values both give 0, which only an empty text meets.
  return limit > 0 ? static_cast<size_t>(limit) : 0;
}

}  // namespace

void AddFormFileFilter(CCommOpenFileDlg& dialog, Kppf::IDataMgr* dataMgr) {
  const std::u16string pattern = DisplayName(dataMgr, "FormBrowseFilter");
  std::u16string description;
  if (dataMgr->LoadString(kFormFilterString, description)) {
    const std::u16string values[] = {pattern};
    if (std::optional<std::u16string> filled = FillTextPattern(description, values)) description = *filled;
  }
  dialog.AddFilter(description, pattern);
}

std::string FormFeatureOfBrowseButton(const std::string& name) {
  if (name == "BTN_D047_Browse") return "FormName";
  if (name == "BTN_D053_Browse") return "FormOverlayName";
  return {};
}

std::u16string WithoutLastExtension(const std::u16string& file) {
  // Only the last dot counts: "A.B.C" gives "A.B", ".OVL" gives an empty name, and a name without
  // a dot comes back whole.
  const size_t dot = file.rfind(u'.');
  return dot == std::u16string::npos ? file : file.substr(0, dot);
}

// ---------------------------------------------------------------------------
// CButton_BrowseForm

LRESULT CButton_BrowseForm::OnCommand(CMsgInfo& message) {
  Browse();
  message.PostRefresh();
  if (m_window) SetFocus(m_window);
  return 1;
}

std::u16string CButton_BrowseForm::LoadTitleText() {
  SetStringID(kActionSuffix);
  return CCtrlBase::LoadTitleText();
}

std::unique_ptr<CCommOpenFileDlg> CButton_BrowseForm::CreateFileDialog() {
  return std::unique_ptr<CCommOpenFileDlg>(new (std::nothrow) CCommOpenFileDlg(m_dialog, m_dataMgr));
}

void CButton_BrowseForm::Browse() {
  std::unique_ptr<CCommOpenFileDlg> dialog = CreateFileDialog();
  if (!dialog) return;
  AddFormFileFilter(*dialog, m_dataMgr);
  std::u16string start;
  m_dataMgr->GetCurrentOptionW(kFormFolder, start);
  dialog->SetStartFolder(start);
  dialog->SetTitle(DisplayName(m_dataMgr, "FormBrowseTitle"));
  DWORD options = m_name == "BTN_D047_Browse" ? kFormFileMustExist : kFormPathMustExist;
  if (!Kppf::IsWindowsVistaOrLater()) options |= OFN_HIDEREADONLY;
  dialog->SetOptions(options);

  std::u16string folder;
  std::u16string name;
  for (;;) {
    std::u16string file;
    if (!dialog->Show(folder, file)) break;
    name = WithoutLastExtension(file);
    if (IsSelectionValid(folder, name)) break;
    Kppf::CCstMessage_48 warning(m_dataMgr, StringModules(m_dataMgr), m_dialog);
    warning.Show();
    // A refused choice must not survive into the next round: if the user then cancels, leftover
    // text would get past the emptiness test below and be stored.
    folder.clear();
    name.clear();
  }
  if (folder.empty() && name.empty()) return;
  m_dataMgr->SetCurrentOptionW(kFormFolder, folder);
  const std::string feature = FormFeatureOfBrowseButton(m_name);
  if (!feature.empty()) m_dataMgr->SetCurrentOptionW(feature, name);
}

bool CButton_BrowseForm::IsSelectionValid(const std::u16string& folder, const std::u16string& name) {
  // An empty choice returns before the limits are read, so it passes even when they are missing.
  if (folder.empty() && name.empty()) return true;
  const std::string feature = FormFeatureOfBrowseButton(m_name);
  std::vector<std::string> limits;
  // Both calls add to one list, so their order decides which limit is which: the folder's first,
  // the name's second. With limits 12 and 10, the folder "C:\Forms\abc" (12 characters) passes and
  // a name of 11 characters fails.
  m_dataMgr->GetFeatureAttribute(kFormFolder, kMaxLength, limits);
  m_dataMgr->GetFeatureAttribute(feature, kMaxLength, limits);
  if (limits.size() < 2) return false;
  if (folder.size() > Limit(limits[0])) return false;
  Kppf::CCheckStringCode check(m_dataMgr->GetDeviceModelMgr(), feature);
  if (!check.IsValidW(name.c_str())) return false;
  return name.size() <= Limit(limits[1]);
}

// ---------------------------------------------------------------------------
// CEditBox_FormFolder

LRESULT CEditBox_FormFolder::StoreText(CMsgInfo&) {
  std::u16string text = GetText();
  // LimitBytes shortens the text in place and reports a cut. The window is rewritten only then, so
  // that it shows the same text the display information receives.
  if (LimitBytes(text)) SetText(text);
  if (CDspInfo* info = GetDspInfo()) info->SetText(text);
  return 1;
}

// ---------------------------------------------------------------------------
// CEditBox_FormName, CEditBox_FormOverlayName

bool CEditBox_FormName::IsTextValid(const std::u16string& text) {
  return text.empty() || CEditBox::IsTextValid(text);
}

void CEditBox_FormName::ShowError() {
  Kppf::CCstMessage_41 box(m_dataMgr, StringModules(m_dataMgr), m_dialog, GetFeatureName());
  box.Show();
}

LRESULT CEditBox_FormOverlayName::OnKillFocus(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  // The text has to reach the display information first, because ApplyToModel passes on what is
  // held there. IsTextValid is not called on this path.
  info->SetText(GetText());
  if (info->ApplyToModel()) message.PostRefresh();
  return 1;
}

void CEditBox_FormOverlayName::ShowError() {
  Kppf::CCstMessage_05 box(m_dataMgr, StringModules(m_dataMgr), m_dialog, GetFeatureName());
  box.ShowWith(Kppf::StripAccelerators(BuildTitleText(GetDisplayText())));
}

// ---------------------------------------------------------------------------
// The address boxes

LRESULT CEditBox_EmailAddress::StoreText(CMsgInfo& message) {
  const LRESULT result = CEditBox::StoreText(message);
  EnableOk(m_dataMgr, m_dialog, "BTN_D027_OK", GetText());
  return result;
}

bool CEditBox_EmailAddress::CanLeave() {
  // Once the focus is on this item, IsCancelPending answers true for as long as it stays there.
  if (const HWND item = GetDlgItem(m_dialog, static_cast<int>(kEmailCancelItem))) SetFocus(item);
  return true;
}

bool CEditBox_EmailAddress::IsCancelPending() {
  if (CEditBox::IsCancelPending()) return true;
  const HWND focus = GetFocus();
  // The null test matters: GetFocus and GetDlgItem can both return null, and two nulls would
  // compare equal and count as a cancel.
  return focus && focus == GetDlgItem(m_dialog, static_cast<int>(kEmailCancelItem));
}

LRESULT CEditBox_URL::StoreText(CMsgInfo& message) {
  const LRESULT result = CEditBox::StoreText(message);
  EnableOk(m_dataMgr, m_dialog, "BTN_D075_OK", GetText());
  return result;
}

// ---------------------------------------------------------------------------
// CEditBox_MailBoxNumber

void CEditBox_MailBoxNumber::SetText(const std::u16string& text) {
  CEditBox_Value::SetText(text == u"0" ? std::u16string() : text);
}

bool CEditBox_MailBoxNumber::CheckValueText(std::u16string& text) {
  if (text.empty()) return false;
  if (text.find_first_not_of(u"0123456789") != std::u16string::npos) return true;
  // Digits beyond 32 bits lie in no range.
  int64_t value = 0;
  for (const char16_t c : text) {
    value = value * 10 + (c - u'0');
    // Stops a long input before int64_t can overflow. Fourteen nines end after the thirteenth,
    // since 9999999999999 exceeds 2^40 (1099511627776); if that is out of range, the text becomes
    // twelve nines.
    if (value > int64_t{1} << 40) break;
  }
  CDspInfo* info = GetDspInfo();
  if (!info) return true;
  // The limits are in stored units, so the typed number is scaled by m_factor for the comparison
  // only; the text is rewritten from the unscaled value.
  const int64_t stored = value * m_factor;
  if (stored >= info->GetMinValue() && stored <= info->GetMaxValue()) return false;
  // One call drops one digit: with a maximum of 999, 1000 becomes 100, but 99999 becomes 9999 and
  // is still out of range.
  text = Kppf::Utf8ToWide(std::to_string(value / 10));
  return true;
}

// ---------------------------------------------------------------------------
// CButton_FaxExeTool

CButton_FaxExeTool::CButton_FaxExeTool(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                       const std::string& name, const std::string& page)
    : CButton_DOT(owner, dataMgr, dialog, name, page),
      m_proxy(new (std::nothrow) Kppf::CQFaxHandlerProxy(owner, dataMgr)) {}

// The value is cleared only while it still names this button's data manager, so one set since then
// by another sheet stays. m_proxy is destroyed after this body has run, so it can still be asked
// here.
CButton_FaxExeTool::~CButton_FaxExeTool() {
  // The library may call back after the page closed: it must find no data
  // manager then.
  if (m_proxy && Kppf::GetFaxCallbackDataMgr() == m_proxy->DataMgr()) Kppf::SetFaxCallbackDataMgr(nullptr);
}

// Each step depends on the one before: library loaded, callback registered, help file passed, a
// key that is not empty, and a phonebook entry point. If one fails, the phonebook is skipped and
// the click still goes on to CButton.
LRESULT CButton_FaxExeTool::OnCommand(CMsgInfo& message) {
  if (m_proxy && m_proxy->Entries().loaded == 1) {
    const Kppf::FaxLibraryEntries& entries = m_proxy->Entries();
    // Set ahead of the registration, so that a callback made during that very call already finds
    // it.
    Kppf::SetFaxCallbackDataMgr(m_proxy->DataMgr());
    const BOOL registered = entries.SetupGDPCallbackAio ? entries.SetupGDPCallbackAio(&Kppf::FaxAddressCallback) : 0;
    if (registered && m_proxy->SetHelpFax()) {
      std::u16string key;
      if (m_proxy->GetAioPhonebookKey(key) && !key.empty() && entries.uiPhonebook) {
        // One zeroed element more than the key, so the copy ends in a null character.
        std::vector<WCHAR> buffer(key.size() + 1, 0);
        std::copy(key.begin(), key.end(), buffer.begin());
        entries.uiPhonebook(reinterpret_cast<UINT_PTR>(m_dialog), buffer.data());
      }
    }
  }
  return CButton::OnCommand(message);
}

}  // namespace sheetui
