/*
 * Guards the two colour profile paths of the page, so that a stored path counts as usable only
 * after its file has passed the profile check. Three routes lead to that check: the page becoming
 * active, a rule handler being asked about a change, and the user browsing for a file. They share
 * no result between them; the state they have in common is each slot's option and path variable in
 * the data manager. A negative result code means failure throughout, while untested slots pass.
 * The profile list then reads the same state back to show the file's name as its last row.
 */
#include "ui/paper/profile_page.h"

#include <new>
#include <optional>
#include <vector>

#include "compat/fileapi.h"
#include "framework/platform/data_mgr.h"
#include "ui/controls/resource_patterns.h"
#include "ui/dialogs/comm_file_dlg.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/paper/icc_profile_check.h"

namespace sheetui {

namespace {

constexpr char kUseProfiles[] = "ProFileSettings";
constexpr char kProfileFiles[] = "ICCFile";
constexpr char kFileName[] = "FileName";
constexpr char kBrowseTitle[] = "ProFileBrowseTitle";
constexpr char kUseExtension[] = "pfsst_UseComboBoxExtension";
constexpr UINT kActionSuffix = 4;

// A missing data manager or a failed read answers an empty string, so a comparison with an option
// name simply fails and the feature counts as not using its file.
std::string Current(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::string option;
  if (!dataMgr || FAILED(dataMgr->GetCurrentOption(feature, option))) option.clear();
  return option;
}

// The path that failed its test, cleared, with its error shown to `owner`.
void DropPath(Kppf::IDataMgr* dataMgr, HWND owner, const ProfileSlot& slot, const std::u16string& path,
              int32_t code) {
  // Only the path is cleared here; the option is left for Solve to answer as a solution. `path` is
  // the caller's own string, so the message can still name the file after the variable is emptied.
  dataMgr->SetCurrentOptionW(slot.pathVariable, u"");
  ShowProfileError(dataMgr, owner, path, code);
}

}  // namespace

const ProfileSlot* ProfileSlotOf(const std::string& feature) {
  if (feature == kMonitorProfile.feature) return &kMonitorProfile;
  if (feature == kInputImageProfile.feature) return &kInputImageProfile;
  return nullptr;
}

const ProfileSlot* ProfileSlotOfBrowseButton(const std::string& name) {
  if (name == "BTN_C002_Pro_BrowseMonitor") return &kMonitorProfile;
  if (name == "BTN_C002_InputImage") return &kInputImageProfile;
  return nullptr;
}

// `path` is emptied first, so an untested slot never hands back text from an earlier call.
int32_t TestStoredProfile(Kppf::IDataMgr* dataMgr, const ProfileSlot& slot, std::u16string& path) {
  path.clear();
  if (!dataMgr || Current(dataMgr, slot.feature) != kFileName) return kIccUntested;
  return TestProfilePath(dataMgr, slot, path);
}

int32_t TestProfilePath(Kppf::IDataMgr* dataMgr, const ProfileSlot& slot, std::u16string& path) {
  path.clear();
  if (!dataMgr) return kIccUntested;
  // A read that fails is treated like an empty path: nothing to test, and therefore no error.
  if (FAILED(dataMgr->GetCurrentOptionW(slot.pathVariable, path))) path.clear();
  if (path.empty()) return kIccUntested;
  CCommCheckICCProFile check(slot.pathVariable, path, dataMgr->GetDeviceModelMgr());
  check.Check();
  return check.Result();
}

// ---------------------------------------------------------------------------
// CDlgProFileSettings

LRESULT CDlgProFileSettings::OnSetActive(CMsgInfo& message) {
  if (Current(m_dataMgr, kUseProfiles) == kProfileFiles) {
    // The monitor comes first, so when both files fail its error is shown before the input
    // image's.
    for (const ProfileSlot* slot : {&kMonitorProfile, &kInputImageProfile}) {
      std::u16string path;
      const int32_t result = TestStoredProfile(m_dataMgr, *slot, path);
      if (result >= 0) continue;
      // Both settings are corrected before the message appears and before the base activation
      // below, which therefore starts from the fallback state.
      m_dataMgr->SetCurrentOptionW(slot->pathVariable, u"");
      m_dataMgr->SetCurrentOption(slot->feature, slot->fallback);
      ShowProfileError(m_dataMgr, GetWindow(), path, result);
    }
  }
  return CDspPropPage::OnSetActive(message);
}

// ---------------------------------------------------------------------------
// The rule handlers

bool CCstHandler_ProFile::ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                             const std::string& option, Kppf::CWhyCstInfo& why) {
  if (!CCstHandler_Override::ApplyRulesAndClear(devmode, size, feature, option, why)) return false;
  bool failed = false;
  // Both slots are tested, but nothing is cleared or shown at this stage: this answers only what
  // kind of change it would be. Clearing and reporting belong to Solve.
  for (const ProfileSlot* slot : {&kMonitorProfile, &kInputImageProfile}) {
    if (!TestsSlot(feature, option, *slot)) continue;
    std::u16string path;
    if (TestProfilePath(m_dataMgr, *slot, path) < 0) failed = true;
  }
  if (failed) why.SetKind(Kppf::kCstSilentChange);
  return true;
}

// Tests the paths afresh, as ApplyRulesAndClear keeps no result. Calling this is not a mere query:
// a failing path is cleared and a message shown.
bool CCstHandler_ProFile::Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                const std::string& option, Kppf::CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::Solve(devmode, size, feature, option, solutions)) return false;
  for (const ProfileSlot* slot : {&kMonitorProfile, &kInputImageProfile}) {
    if (!TestsSlot(feature, option, *slot)) continue;
    std::u16string path;
    const int32_t result = TestProfilePath(m_dataMgr, *slot, path);
    if (result >= 0) continue;
    DropPath(m_dataMgr, m_owner, *slot, path, result);
    std::vector<std::string> defaults;
    // Set after the main handler's solve, so the default replaces any answer it gave for this
    // feature. With a missing monitor file and the default "None", the solution is
    // "ProfileMonitor" to "None".
    if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(slot->feature, "*DefaultOption:", defaults)) && !defaults.empty())
      solutions.SetSolution(slot->feature, defaults.front());
  }
  return true;
}

bool CCstHandler_ProFile_RadioButtons::TestsSlot(const std::string& feature, const std::string& option,
                                                 const ProfileSlot& slot) {
  // The change concerns the main switch, so whether a slot uses its file is read from its current
  // option.
  return feature == kUseProfiles && option == kProfileFiles && Current(m_dataMgr, slot.feature) == kFileName;
}

bool CCstHandler_ProFile_ComboBox::TestsSlot(const std::string& feature, const std::string& option,
                                             const ProfileSlot& slot) {
  // Looks at the proposed option, since the stored one is still the old choice. "ProfileMonitor"
  // to "FileName" tests the monitor slot and skips the input image.
  return feature == slot.feature && option == kFileName;
}

// ---------------------------------------------------------------------------
// The controls

std::unique_ptr<Kppf::ICstHandler> CRadioButtons_ProFileSettings::CreateCstHandler() {
  return std::unique_ptr<Kppf::ICstHandler>(
      new (std::nothrow) CCstHandler_ProFile_RadioButtons(m_dataMgr->GetConstraintSide(), m_dataMgr, m_dialog));
}

std::unique_ptr<Kppf::ICstHandler> CComboBox_ProFile::CreateCstHandler() {
  return std::unique_ptr<Kppf::ICstHandler>(
      new (std::nothrow) CCstHandler_ProFile_ComboBox(m_dataMgr->GetConstraintSide(), m_dataMgr, m_dialog));
}

void CComboBox_ProFile::ApplyChanges(uint32_t flags, bool synced) {
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  const std::string feature = GetFeatureName();
  const std::u16string fileName = ProfileFileName(m_dataMgr, feature);
  const bool usesFile = Current(m_dataMgr, feature) == kFileName;
  // Browsing from one file to another leaves the option at "FileName", so the option alone does
  // not reveal the change. If the row still reads Old.icc while the path names New.icc, the texts
  // differ and the flag forces a refill.
  if (usesFile && m_window) {
    std::u16string selected;
    const LRESULT row = SendMessageW(m_window, CB_GETCURSEL, 0, 0);
    if (row >= 0) {
      const LRESULT length = SendMessageW(m_window, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
      if (length > 0) {
        // CB_GETLBTEXTLEN does not count the terminator, hence the extra element.
        std::vector<WCHAR> text(static_cast<size_t>(length) + 1, 0);
        SendMessageW(m_window, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
        selected.assign(reinterpret_cast<const char16_t*>(text.data()));
      }
    }
    if (selected != fileName) flags |= kChangedFeature;
  }
  if ((flags & (kChangedFeature | kChangedOptions)) || synced) {
    if (m_window) SendMessageW(m_window, CB_RESETCONTENT, 0, 0);
    const uint32_t count = info->GetOptionCount();
    // Rows are added in option order with the file name last, because the selection below is
    // computed by counting visible options.
    for (uint32_t i = 0; i < count; ++i) {
      if (info->GetOptionState(i) == kOptionStateHidden) continue;
      // The file's name stands for "FileName": the model names an option
      // without a name of its own "unknown".
      if (info->GetOptionName(i) == kFileName) continue;
      const std::u16string text = BuildTitleText(info->GetOptionText(i));
      if (text.empty() || !m_window) continue;
      SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (!fileName.empty() && m_window)
      SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fileName.c_str()));
  }
  if (IsOn(kUseExtension) && !fileName.empty()) ComputeDroppedWidth(MeasureText(fileName));
  // Refilling drops the list's selection, so it is set again. With None, sRGB and Valid.icc
  // listed, "FileName" gives row 2. CB_SETCURSEL sends no selection notice, so this is not taken
  // for a user's choice.
  if ((flags != 0 || synced) && m_window) {
    const auto position = static_cast<WPARAM>(info->CountVisibleOptions(info->GetSelectedIndex()));
    SendMessageW(m_window, CB_SETCURSEL, position, 0);
  }
  CCtrlBase::ApplyChanges(flags, synced);
  UpdateToolTipText();
}

std::u16string CComboBox_ProFile::GetCurrentOptionText() {
  const std::string feature = GetFeatureName();
  if (Current(m_dataMgr, feature) == kFileName) return ProfileFileName(m_dataMgr, feature);
  return CComboBox::GetCurrentOptionText();
}

// ---------------------------------------------------------------------------
// CButton_BrowseProFile

LRESULT CButton_BrowseProFile::OnCommand(CMsgInfo& message) {
  Browse();
  // Posted after a cancelled dialog too, as Browse does not report its outcome.
  message.PostRefresh();
  return 1;
}

std::u16string CButton_BrowseProFile::LoadTitleText() {
  SetStringID(0);
  SetStringID(kActionSuffix);
  return CCtrlBase::LoadTitleText();
}

std::unique_ptr<CCommOpenFileDlg> CButton_BrowseProFile::CreateFileDialog() {
  return std::unique_ptr<CCommOpenFileDlg>(new (std::nothrow) CCommOpenFileDlg(m_window, m_dataMgr));
}

void CButton_BrowseProFile::Browse() {
  const ProfileSlot* slot = ProfileSlotOfBrowseButton(m_name);
  if (!slot) return;
  std::unique_ptr<CCommOpenFileDlg> dialog = CreateFileDialog();
  if (!dialog) return;
  dialog->SetOptions(kProfileBrowseOptions);
  for (size_t i = 0; i < 2; ++i) {
    std::u16string pattern;
    // Text and pattern are paired by index. The pattern is loaded first because it is filled into
    // the description: "*.icc" gives "ICC profiles (*.icc)".
    if (!m_dataMgr->LoadString(kProfileFilterPatterns[i], pattern)) pattern.clear();
    std::u16string description;
    if (m_dataMgr->LoadString(kProfileFilterTexts[i], description)) {
      const std::u16string values[] = {pattern};
      if (std::optional<std::u16string> filled = FillTextPattern(description, values)) description = *filled;
    }
    dialog->AddFilter(description, pattern);
  }
  WCHAR system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  std::u16string folder;
  // On success the length excludes the terminator; a value of MAX_PATH or more is the size needed,
  // with no usable text in the buffer.
  if (length > 0 && length < MAX_PATH) folder.assign(reinterpret_cast<const char16_t*>(system), length);
  dialog->SetStartFolder(folder + kProfileFolderBelowSystem);
  std::u16string title;
  if (!m_dataMgr->GetFeatureDisplayName(kBrowseTitle, title)) title.clear();
  dialog->SetTitle(title);

  // Ends only on a cancel or a valid file. Nothing is stored before the check passes, so
  // cancelling after an invalid choice keeps the earlier path and option.
  for (;;) {
    std::u16string chosenFolder;
    std::u16string file;
    if (!dialog->Show(chosenFolder, file)) return;
    // No separator is inserted, so the dialog must return the folder with its trailing one.
    const std::u16string path = chosenFolder.empty() || file.empty() ? std::u16string() : chosenFolder + file;
    CCommCheckICCProFile check(slot->pathVariable, path, m_dataMgr->GetDeviceModelMgr());
    if (check.Check()) {
      // The path goes in before the option, so "FileName" is not set while the variable still
      // holds the old path.
      m_dataMgr->SetCurrentOptionW(slot->pathVariable, path);
      m_dataMgr->SetCurrentOption(slot->feature, kFileName);
      return;
    }
    ShowProfileError(m_dataMgr, m_dialog, path, check.Result());
  }
}

}  // namespace sheetui
