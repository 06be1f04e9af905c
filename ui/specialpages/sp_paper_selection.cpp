/*
 * Turns the data manager's current options into summary text and menu item states, and writes menu
 * choices back as options. The summary box reads the options again on each Refresh, and the menu
 * entries read them again whenever they compute a state, so the options themselves are the shared
 * state. The three no-change flags tie the classes together: a flag that is "On" drops its line
 * from the summary and keeps a tray from being current. The no-change entry turns the flags on,
 * and applying a tray turns them off before the paper is written.
 */
#include "ui/specialpages/sp_paper_selection.h"

#include <stdexcept>

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/specialpages/sp_dialog_controls.h"

namespace sheetui {

namespace {

constexpr char kOn[] = "On";
constexpr char kOff[] = "Off";
constexpr char kBoth[] = "Both";
constexpr char kCoverOptions[] = "CoverOptions";
constexpr int32_t kFeatureStateHidden = 9;
constexpr UINT kItemChecked = MFS_CHECKED;

// Inserter, size, colour, type of each set, in the order the summary lists
// them.
constexpr const char* kFirstSummary[4] = {"SPTray8Inserter", "SPPaperSize", "SPPaperColor", "SPPaperType"};
constexpr const char* kSecondSummary[4] = {"SPTray8Inserter2nd", "SPPaperSize2nd", "SPPaperColor2nd",
                                           "SPPaperType2nd"};
// The no-change flags of size, colour and type.
constexpr const char* kNoChangeFlags[3] = {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"};
// The order in which a tray's paper clears them and IsItemCurrent tests
// them.
constexpr const char* kTrayNoChangeFlags[3] = {"SPPaperSizeNoChange", "SPPaperTypeNoChange",
                                               "SPPaperColorNoChange"};

// The job reference boxes and "EDT_D039_SPPaperSummary2nd" have no row here, so GetMenuName gives
// them an empty name.
constexpr SPPaperMenuLink kMenuLinks[] = {
    {"EDT_D036_InsertPaperSummary", "MN_InsertSelectPaper", "BTN_D036_InsertSelectPaper"},
    {"EDT_D035_CoverPaperSummary", "MN_CoverSelectPaper", "BTN_D035_CoverSelectPaper"},
    {"EDT_D035_BackCoverPaperSummary", "MN_BackCoverSelectPaper", "BTN_D035_BackCoverSelectPaper"},
    {"EDT_D037_ExceptionPaperSummary", "MN_ExceptionSelectPaper", "BTN_D037_ExceptionSelectPaper"},
};

// The current option; empty when it cannot be read.
std::string Current(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::string value;
  // An empty result equals neither "On" nor "Off", so an unreadable option fails a test for either
  // one and passes a "not Off" test.
  if (FAILED(dataMgr->GetCurrentOption(feature, value))) value.clear();
  return value;
}

bool ReadsOn(Kppf::IDataMgr* dataMgr, const char* feature) { return Current(dataMgr, feature) == kOn; }

}  // namespace

// ---------------------------------------------------------------- the summary box

LRESULT CEditBox_SPPaperSummary::Refresh(CMsgInfo*) {
  const uint32_t flags = CCtrlBase::CollectChanges();
  UpdateContent(flags, false);
  std::u16string text;
  if (m_name == "EDT_D035_JobSettingReferenceSummary" || m_name == "EDT_D036_JobSettingReferenceSummary" ||
      m_name == "EDT_D037_JobSettingReferenceSummary") {
    BuildJobPaperSummary(text);
  } else if (m_name == "EDT_D035_BackCoverPaperSummary" || m_name == "EDT_D039_SPPaperSummary2nd") {
    BuildPaperSummary2nd(text);
  } else {
    BuildPaperSummary(text);
  }
  if (m_window) SetWindowTextW(m_window, text.c_str());
  UpdateState();
  return 1;
}

std::string CEditBox_SPPaperSummary::GetMenuName() {
  for (const SPPaperMenuLink& link : kMenuLinks) {
    if (m_name != link.summary) continue;
    std::u16string module;
    UINT id = 0;
    bool found = false;
    try {
      // If this throws, found stays false, the button check is skipped and the row's menu is still
      // returned.
      found = m_dataMgr->GetResource(link.button, "Resource", module, id);
    } catch (const std::invalid_argument&) {
      // A layout without the button: nothing blocks the menu.
    }
    if (found && m_dialog) {
      const HWND button = GetDlgItem(m_dialog, static_cast<int>(id));
      if (button && !IsWindowEnabled(button)) return {};
    }
    return link.menu;
  }
  return {};
}

void CEditBox_SPPaperSummary::AppendSettingLine(const std::string& feature, std::u16string& text) {
  std::u16string name;
  if (!m_dataMgr->GetFeatureDisplayName(feature, name)) name.clear();
  std::u16string option;
  // A failed lookup only blanks its part; the separator and line break are still added, so text is
  // never empty after this call.
  if (!m_dataMgr->GetOptionDisplayName(feature, Current(m_dataMgr, feature), option)) option.clear();
  text += Kppf::StripAccelerators(BuildTitleText(name));
  text += u": ";
  text += option;
  text += u"\r\n";
}

// Each set has the inserter at index 0 and size, colour and type at 1 to 3; the loop below depends
// on that order.
void CEditBox_SPPaperSummary::BuildSetSummary(const char* const (&set)[4], std::u16string& text) {
  const bool inserterCounts = m_dataMgr->GetFeatureState(set[0]) != kFeatureStateHidden &&
                              Current(m_dataMgr, "IsOpenAddExceptionsDialog") == "False";
  if (inserterCounts && ReadsOn(m_dataMgr, set[0])) {
    std::u16string name;
    if (!m_dataMgr->GetFeatureDisplayName(set[0], name)) name.clear();
    // Replaces the whole text and adds no line break, unlike the lines from AppendSettingLine.
    text = Kppf::StripAccelerators(BuildTitleText(name));
    return;
  }
  text.clear();
  for (size_t i = 0; i < 3; ++i) {
    // Flag i belongs to set entry i + 1: for i = 1, "SPPaperColorNoChange" decides whether the
    // colour line at set[2] appears. Reordering either array alone would hide the wrong line.
    if (!ReadsOn(m_dataMgr, kNoChangeFlags[i])) AppendSettingLine(set[i + 1], text);
  }
  // Since every appended line leaves some text, empty here means that all three flags are "On".
  if (text.empty() && !m_dataMgr->LoadString(kSPStringAllKept, text)) text.clear();
}

void CEditBox_SPPaperSummary::BuildPaperSummary(std::u16string& text) { BuildSetSummary(kFirstSummary, text); }

void CEditBox_SPPaperSummary::BuildPaperSummary2nd(std::u16string& text) { BuildSetSummary(kSecondSummary, text); }

void CEditBox_SPPaperSummary::BuildJobPaperSummary(std::u16string& text) {
  text.clear();
  // An unreadable "FitToNewPage" comes back empty, which is not "Off", so the output size is
  // shown.
  AppendSettingLine(Current(m_dataMgr, "FitToNewPage") != kOff ? "OutputPaperSize" : "PaperSize", text);
  AppendSettingLine("PaperColor", text);
  AppendSettingLine("PaperType", text);
}

// ---------------------------------------------------------------- the no-change entry

bool CMenuAction_SPNoChange::OnCommand(UINT id) {
  if (!CMenuEntry::OnCommand(id)) return false;
  if (!IsAllNoChange()) SetAllNoChange();
  return true;
}

void CMenuAction_SPNoChange::BuildItems() {
  if (IsEditingSeveral()) CMenuAction::BuildItems();
}

std::u16string CMenuAction_SPNoChange::GetItemText() { return BuildTitleText(GetDisplayText()); }

UINT CMenuAction_SPNoChange::GetItemState() {
  int32_t state = kDspStateNormal;
  if (!m_owner || !m_owner->HasPermission()) {
    state = kDspStateDisabled;
  } else if (IsAllNoChange()) {
    state = kDspStateChecked;
  }
  return MenuStateFromDisplayState(state);
}

bool CMenuAction_SPNoChange::IsAllNoChange() {
  for (const char* flag : kNoChangeFlags) {
    std::string value;
    // With all three flags unreadable the loop finds no "Off" and the result is true, so the entry
    // is shown checked.
    if (SUCCEEDED(m_dataMgr->GetCurrentOption(flag, value)) && value == kOff) return false;
  }
  return true;
}

void CMenuAction_SPNoChange::SetAllNoChange() {
  for (const char* flag : kNoChangeFlags) {
    // Writes only flags that read "Off", leaving unreadable ones untouched, which matches what
    // IsAllNoChange counts as not yet kept.
    if (Current(m_dataMgr, flag) == kOff) m_dataMgr->SetCurrentOption(flag, kOn);
  }
}

bool CMenuAction_SPNoChange::IsEditingSeveral() { return IsEditingSeveralSpecialPages(); }

// ---------------------------------------------------------------- the inserter entry

bool CMenuAction_SPTray8Inserter::OnCommand(UINT id) {
  if (!CMenuEntry::OnCommand(id)) return false;
  CDspInfo* info = GetDspInfo();
  if (!info) return true;
  const uint32_t selected = info->GetSelectedIndex();
  // The range test must come first: it limits the index to 0 or 1 before the name is read and
  // keeps the unsigned 1 - selected below from wrapping. With "Off" at index 0, index 1 is
  // selected; with "Off" at 1, index 0.
  if (selected > 1 || info->GetOptionName(selected) != kOff) return true;
  std::u16string dlls;
  if (!m_dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
  info->SelectIndex(&creator, 1 - selected);
  return true;
}

std::u16string CMenuAction_SPTray8Inserter::GetItemText() { return BuildTitleText(GetDisplayText()); }

UINT CMenuAction_SPTray8Inserter::GetItemState() {
  const int32_t state = (!m_owner || !m_owner->HasPermission()) ? kDspStateDisabled : GetFeatureState();
  UINT item = MenuStateFromDisplayState(state);
  const std::string feature = GetFeatureName();
  // The check is added to the state bits rather than replacing them, so an entry greyed for lack
  // of permission still shows that the inserter is "On".
  if (!feature.empty() && Current(m_dataMgr, feature) == kOn) item |= kItemChecked;
  return item;
}

// ---------------------------------------------------------------- the trays' papers

void CMenuItems_SPPaperInDevice::SetTargets(bool second) {
  const std::string suffix = second ? "2nd" : "";
  m_sizeFeature = "SPPaperSize" + suffix;
  m_colorFeature = "SPPaperColor" + suffix;
  m_typeFeature = "SPPaperType" + suffix;
  m_widthFeature = "SPCustomPageWidth" + suffix;
  m_lengthFeature = "SPCustomPageLength" + suffix;
}

void CMenuItems_SPPaperInDevice::SetTargetFeatures() { SetTargets(m_name == "MI_SPPaperInDevice2nd"); }

bool CMenuItems_SPPaperInDevice::IsItemCurrent(const TrayMenuItem& tray) {
  for (const char* flag : kTrayNoChangeFlags) {
    if (ReadsOn(m_dataMgr, flag)) return false;
  }
  // The call is qualified because the override of IsCurrentTray forwards to this method; an
  // unqualified call would recurse without end.
  return CMenuItems_PaperInDevice::IsCurrentTray(tray);
}

bool CMenuItems_SPPaperInDevice::ApplyItem(const TrayMenuItem& tray) {
  // All three flags are cleared for either set because both sets share them; one left "On" would
  // hide its line in the summary and make IsItemCurrent false for the tray just chosen.
  for (const char* flag : kTrayNoChangeFlags) m_dataMgr->SetCurrentOption(flag, kOff);
  const bool second = m_name == "MI_SPPaperInDevice2nd";
  m_dataMgr->SetCurrentOption(second ? "SPTray8Inserter2nd" : "SPTray8Inserter", kOff);
  std::string covers;
  // The flags and this set's inserter have already been written when this returns false; only the
  // tray's paper is left unapplied.
  if (FAILED(m_dataMgr->GetCurrentOption(kCoverOptions, covers))) return false;
  if (covers == kBoth) {
    m_dataMgr->SetCurrentOption("SPTray8Inserter", kOff);
    m_dataMgr->SetCurrentOption("SPTray8Inserter2nd", kOff);
    SetTargets(false);
    // The base applies to whichever features the target members name, so SetTargets must run
    // before each application. This first result is dropped, and the second set's application
    // below supplies the return value.
    CMenuItems_PaperInDevice::ApplyTray(tray);
    SetTargets(true);
  }
  // Serves both paths: the second set after "Both", otherwise the targets already in place. It is
  // qualified because the ApplyTray override calls back into this method.
  return CMenuItems_PaperInDevice::ApplyTray(tray);
}

}  // namespace sheetui
