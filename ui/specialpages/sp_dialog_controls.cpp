/*
 * Backs the special-pages dialogs: cover choices, page lists for inserts and exceptions, and the
 * paper picked for them. The controls share no pointers to one another; they meet in named options
 * held by the data manager, so one control's write is another's input. An Initialize attaches a
 * display info, which carries the selection or text between the window and those options. While
 * several list rows are edited at once, the paper controls gain a leading no-change entry whose
 * state lives in a separate companion option. While covers are set to "Both", a paper choice or
 * reset in one paper set is copied to the other.
 */
#include "ui/specialpages/sp_dialog_controls.h"

#include <stdexcept>
#include <vector>

#include "compat/dialog.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/jobheader/job_text_check.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/special_pages_controls.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/dialogs/ui_command.h"
#include "ui/specialpages/page_list_check.h"
#include "ui/specialpages/sp_list_view_display_info.h"

namespace sheetui {

namespace {

constexpr char kCoverOptions[] = "CoverOptions";
constexpr char kNoChange[] = "NoChange";
// Appended to a feature name to form its companion option, so SPPaperSize is paired with
// SPPaperSizeNoChange. It is a different role from kNoChange, which names the entry in the list.
constexpr char kNoChangeSuffix[] = "NoChange";
constexpr char kOn[] = "On";
constexpr char kOff[] = "Off";
constexpr size_t kOptionTextLimit = 256;

// The first and the second paper set, in the order the copies go.
constexpr const char* kFirstSet[] = {"SPPaperSize", "SPPaperType", "SPPaperColor", "SPTray8Inserter",
                                     "OpenSPAdvancedPaperSelection"};
// Entry i is the counterpart of entry i in kFirstSet. CopySet and Solve pair the arrays by index,
// and OnSelEndOk tests the first three entries, so a reordering must be made in both arrays and in
// kInserterIndex.
constexpr const char* kSecondSet[] = {"SPPaperSize2nd", "SPPaperType2nd", "SPPaperColor2nd", "SPTray8Inserter2nd",
                                      "OpenSPAdvancedPaperSelection2nd"};
constexpr size_t kInserterIndex = 3;

// A null manager, a failed read and an option that is really empty all come back as an empty
// string, so callers can compare the result without a separate error path.
std::string Current(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::string value;
  if (!dataMgr || FAILED(dataMgr->GetCurrentOption(feature, value))) value.clear();
  return value;
}

// Looks at the first `count` names, which must not exceed 5. Passing 3 covers size, type and color
// and stops before the inserter.
bool IsOneOf(const std::string& name, const char* const (&names)[5], size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (name == names[i]) return true;
  return false;
}

// Copies the wide values of `from` into `to`, pair by pair, skipping the
// inserter when `withInserter` is false; plain reads and writes.
void CopySet(Kppf::IDataMgr* dataMgr, const char* const (&from)[5], const char* const (&to)[5], bool withInserter) {
  for (size_t i = 0; i < 5; ++i) {
    if (i == kInserterIndex && !withInserter) continue;
    std::u16string value;
    // A value that can't be read leaves its target as it was, and the remaining pairs are still
    // copied.
    if (FAILED(dataMgr->GetCurrentOptionW(from[i], value))) continue;
    dataMgr->SetCurrentOptionW(to[i], value);
  }
}

// The first value of the feature's attribute `key` as a number; false
// without one.
bool AttributeNumber(Kppf::IDataMgr* dataMgr, const std::string& feature, const char* key, int32_t& number) {
  std::vector<std::string> values;
  // On failure `number` is left untouched, so the caller has to supply its own default.
  if (FAILED(dataMgr->GetFeatureAttribute(feature, key, values)) || values.empty()) return false;
  number = ParseDecimal(values[0]);
  return true;
}

CSP_ListViewDisplayInfo* JobList() { return JobSpecialPages(); }

}  // namespace

bool IsEditingSeveralSpecialPages() {
  const CSP_ListViewDisplayInfo* list = JobList();
  // A missing list counts as not editing several.
  return list && list->IsEditingSeveral();
}

// ---------------------------------------------------------------- covers

bool CCstHandler_CoverOptions::IsBothFromSingle(const std::string& feature, const std::string& option) {
  if (feature != kCoverOptions || option != "Both") return false;
  // This reads the option still in the model, so it holds just while the change is pending. From
  // "FrontOnly" to "Both" gives true; once the model itself says "Both", the same question gives
  // false.
  const std::string current = Current(m_dataMgr, kCoverOptions);
  return current == "FrontOnly" || current == "BothDifferent";
}

bool CCstHandler_CoverOptions::ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                  const std::string& option, Kppf::CWhyCstInfo& why) {
  if (!CCstHandler_Override::ApplyRulesAndClear(devmode, size, feature, option, why)) return false;
  // Reached after the base has accepted the rules; for other changes the kind stays as the base
  // left it.
  if (IsBothFromSingle(feature, option)) why.SetKind(1);
  return true;
}

bool CCstHandler_CoverOptions::Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                     const std::string& option, Kppf::CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::Solve(devmode, size, feature, option, solutions)) return false;
  if (IsBothFromSingle(feature, option)) {
    // The second paper set is proposed as a copy of the first. The values go into the solutions
    // and not into the model here. Unlike CopySet, a first-set option that can't be read is
    // proposed as an empty string instead of being skipped.
    for (size_t i = 0; i < 5; ++i) solutions.SetSolution(kSecondSet[i], Current(m_dataMgr, kFirstSet[i]));
  }
  return true;
}

bool CComboBox_CoverOptions::Initialize(CToolTip* toolTip) {
  // A repeated call must not build a new handler, because the display info was given a raw pointer
  // to the first one.
  if (HasDspInfo()) return true;
  if (!CComboBox::Initialize(toolTip)) return false;
  m_handler = std::make_unique<CCstHandler_CoverOptions>(m_dataMgr->GetConstraintSide(), m_dataMgr);
  std::string feature;
  // A control without a feature still gets a display info, made for an empty feature name.
  if (!m_dataMgr->GetFeature(m_name, feature)) feature.clear();
  SetDspInfo(CreateDspInfo(m_dataMgr, feature, m_handler.get()));
  return true;
}

// ---------------------------------------------------------------- inserts and page lists

int32_t CCstHandler_InsertOptions::GetFeatureState(const std::string& feature) {
  const int32_t state = CCstHandler_Override::GetFeatureState(feature);
  // Editing several rows overrides whatever the base worked out, so an insert control is dimmed
  // even where its own rules would allow it.
  return IsEditingSeveralSpecialPages() ? Kppf::kCstActionDimOut : state;
}

bool CComboBox_InsertOptions::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  if (!CComboBox::Initialize(toolTip)) return false;
  m_handler = std::make_unique<CCstHandler_InsertOptions>(m_dataMgr->GetConstraintSide(), m_dataMgr);
  std::string feature;
  if (!m_dataMgr->GetFeature(m_name, feature)) feature.clear();
  SetDspInfo(CreateDspInfo(m_dataMgr, feature, m_handler.get()));
  return true;
}

bool CDspInfo_Pages::SetFeature(const std::string& name) {
  const bool changed = CDspInfo_Text::SetFeature(name);
  // The limits are cached per feature and read again only when the base reports a new name.
  if (changed) {
    m_maxPage = 0;
    m_minPage = 0;
    // A page feature without a largest page takes every page.
    if (!AttributeNumber(m_dataMgr, m_featureName, "*MaxValue:", m_maxPage)) m_maxPage = INT32_MAX;
    // Without a smallest page the limit is 0, so a feature lacking both attributes ends up with
    // the range 0 to INT32_MAX.
    if (!AttributeNumber(m_dataMgr, m_featureName, "*MinValue:", m_minPage)) m_minPage = 0;
  }
  return changed;
}

int32_t CDspInfo_Pages::GetMaxValue() { return m_maxPage; }
int32_t CDspInfo_Pages::GetMinValue() { return m_minPage; }

bool CEditBox_Pages::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  if (!CEditBox::Initialize(toolTip)) return false;
  // Sharing the handler of the insert combo box makes the page edit dim together with it while
  // several rows are edited.
  m_handler = std::make_unique<CCstHandler_InsertOptions>(m_dataMgr->GetConstraintSide(), m_dataMgr);
  SetDspInfo(std::make_unique<CDspInfo_Pages>(m_dataMgr, m_handler.get()));
  return true;
}

namespace {

// An Add Inserts dialog is open on an insert before the document: it has
// no page list.
bool IsBeforeInAddInserts(Kppf::IDataMgr* dataMgr) {
  return Current(dataMgr, "InsertOptions") == "Before" && Current(dataMgr, "IsOpenAddInsertsDialog") == "True";
}

}  // namespace

void CEditBox_Pages::ApplyChanges(uint32_t flags, bool synced) {
  CEditBox::ApplyChanges(flags, synced);
  // The base updates the state only when something changed; the page list
  // goes whenever "Before" leaves one.
  if (!IsBeforeInAddInserts(m_dataMgr)) return;
  std::u16string pages;
  if (FAILED(m_dataMgr->GetCurrentOptionW("InsertPages", pages))) pages.clear();
  // A leftover in either the model or the window is enough to trigger the clearing. Once both are
  // empty, later calls do nothing here.
  if (!pages.empty() || (m_window && GetWindowTextLengthW(m_window) > 0)) UpdateState();
}

void CEditBox_Pages::UpdateState() {
  if (IsBeforeInAddInserts(m_dataMgr)) {
    // Only a text that is there is taken away: every change of the text
    // sets the dialog's OK button.
    if (m_window && GetWindowTextLengthW(m_window) > 0) SetWindowTextW(m_window, u"");
    if (CDspInfo* info = GetDspInfo()) info->SetText(std::u16string());
    // Window, display info and model are emptied together; a value left in one of them could be
    // brought back by a later sync or focus check.
    m_dataMgr->SetCurrentOptionW("InsertPages", std::u16string());
  }
  // The base comes last so that it works from the emptied values.
  CEditBox::UpdateState();
}

// Tells whether the page list is acceptable, and also stores an accepted one, since
// OnKillFocusText applies it to the model. A dimmed or hidden edit passes unchecked. The null
// message means no refresh is posted.
bool CEditBox_Pages::Validate() {
  if (ComputeState() != kDspStateNormal) return true;
  m_checkSuppressed = true;
  const int32_t code = OnKillFocusText(nullptr);
  m_checkSuppressed = false;
  return code == kPagesAccepted;
}

LRESULT CEditBox_Pages::StoreText(CMsgInfo&) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  const std::u16string text = GetText();
  // OK follows the text as it is typed: an empty field disables it. The page list itself is
  // checked later, in OnKillFocusText.
  if (m_dialog) EnableWindow(GetDlgItem(m_dialog, IDOK), text.empty() ? FALSE : TRUE);
  if (text.size() >= info->GetMinLength() && text.size() <= info->GetMaxLength()) {
    if (text != info->GetText()) info->SetText(text);
  } else if (m_window) {
    // A text of unacceptable length is taken back by undoing the last edit, and the display info
    // keeps the previous text.
    SendMessageW(m_window, EM_UNDO, 0, 0);
  }
  // Emptying the buffer after each change limits the next EM_UNDO to the edit that follows, and
  // stops a second undo from redoing the one just reversed.
  if (m_window) SendMessageW(m_window, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

LRESULT CEditBox_Pages::OnKillFocus(CMsgInfo& message) {
  if (!ShouldCheck(&message)) return 1;
  OnKillFocusText(&message);
  return 1;
}

int32_t CEditBox_Pages::OnKillFocusText(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return kPagesAccepted;
  // The text checked is the one StoreText put into the display info, not a fresh read of the
  // window.
  const int32_t code = CheckPages(info->GetText());
  if (code == kPagesAccepted) {
    // ApplyToModel stands first in the condition so that it runs even when Validate passes no
    // message; the refresh needs both a change and a message.
    if (info->ApplyToModel() && message) message->PostRefresh();
    return code;
  }
  // A rejected list is replaced by the last value in the model, in the display info and then in
  // the window, before the error is shown.
  std::u16string value;
  if (FAILED(m_dataMgr->GetCurrentOptionW(GetFeatureName(), value))) value.clear();
  info->SetText(value);
  // The flag is saved and put back instead of simply cleared, because Validate may have raised it
  // already and needs it until its own call returns.
  const bool suppressed = m_checkSuppressed;
  m_checkSuppressed = true;
  SetText(value);
  ShowPagesError(code);
  // Focus goes back after the message has closed, so the user can correct the list at once.
  if (m_window) SetFocus(m_window);
  m_checkSuppressed = suppressed;
  return code;
}

void CEditBox_Pages::ShowPagesError(int32_t code) {
  UINT caption = 0;
  UINT text = 0;
  switch (code) {
    case kPagesBadCharacters:
    case kPagesNoNumber:
    case kPagesOutOfRange:
      caption = 4051;
      text = 4052;
      break;
    case kPagesReversedRange:
      caption = 4053;
      text = 4054;
      break;
    case kPagesOpenEnds:
      caption = 4055;
      text = 4056;
      break;
    // Other codes show nothing, though the caller has already restored the text.
    default: return;
  }
  std::u16string dlls;
  if (!m_dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  Kppf::CCstMessage_90(m_dataMgr, dlls, m_dialog, GetFeatureName()).ShowWith(caption, text);
}

int32_t CEditBox_Pages::CheckPages(const std::u16string& text) {
  CDspInfo* info = GetDspInfo();
  if (!info) return kPagesAccepted;
  // Without a checker the characters count as valid, which leaves the decision to CheckPageList
  // and the page limits.
  const bool valid = !m_checker || m_checker->IsValidW(text.c_str(), true);
  return CheckPageList(Kppf::WideToUtf8(text), valid, info->GetMinValue(), info->GetMaxValue());
}

void CButton_AddSPPages::UpdateState() {
  int32_t state = ComputeState();
  // Any button other than BTN_D036_OK is tied to the exceptions edit.
  const char* edit = m_name == "BTN_D036_OK" ? "EDT_D036_InsertPages" : "EDT_D037_ExceptionPages";
  std::u16string module;
  UINT id = 0;
  WCHAR text[512] = {};
  bool found = false;
  try {
    found = m_dataMgr->GetResource(edit, "Resource", module, id);
  } catch (const std::invalid_argument&) {
    found = false;  // a dialog without its page edit
  }
  if (found && m_dialog) GetDlgItemTextW(m_dialog, static_cast<int>(id), text, 512);
  // The buffer starts zeroed, so a missing edit or dialog is treated like an empty page list.
  if (text[0] == 0) {
    const bool inserts =
        Current(m_dataMgr, "IsOpenAddInsertsDialog") == "True" && Current(m_dataMgr, "InsertOptions") == "After";
    // Inserts "After" and exceptions need pages, so an empty list disables the button. Inserts
    // "Before" take no pages and leave it usable.
    if (inserts || Current(m_dataMgr, "IsOpenAddExceptionsDialog") == "True") state = kDspStateDisabled;
  }
  if (m_owner && !m_owner->HasPermission()) state = kDspStateDisabled;
  // Later tests override earlier ones: a button outside the layout is hidden even if it was just
  // disabled.
  if (!IsInLayout()) state = kDspStateHidden;
  SetState(state, nullptr);
}

// ---------------------------------------------------------------- the no-change controls

std::u16string SPPaperOptionText(Kppf::IDataMgr* dataMgr, const std::string& option, const std::u16string& text) {
  if (option != kSPSpecifySize || !dataMgr) return text;
  int32_t width = 0;
  int32_t length = 0;
  if (FAILED(dataMgr->GetCurrentOptionInt("SPCustomPageWidth", width))) width = 0;
  if (FAILED(dataMgr->GetCurrentOptionInt("SPCustomPageLength", length))) length = 0;
  // Integer division drops the last digit of the stored size, so 2159 is shown as 215.
  const std::u16string values[] = {Kppf::Utf8ToWide(std::to_string(width / 10)),
                                   Kppf::Utf8ToWide(std::to_string(length / 10))};
  return FillPlaceholders(text, values, 2, kOptionTextLimit);
}

bool CDspInfo_NoChange::SetFeature(const std::string& name) {
  const bool changed = CDspInfo_Select::SetFeature(name);
  if (changed) m_companion = m_featureName + kNoChangeSuffix;
  return changed;
}

bool CDspInfo_NoChange::LoadOptions(std::vector<DspOption>& list) {
  // Loading into a local list leaves the caller's list untouched if the base fails.
  std::vector<DspOption> options;
  if (!CDspInfo_Select::LoadOptions(options)) return false;
  std::u16string text;
  if (!m_dataMgr->LoadString(kSPStringNoChange, text)) text.clear();
  // The entry must come first: SyncFromModel, ApplyToModel and SelectIndex all take index 0 to
  // mean no change.
  list.push_back(DspOption{kNoChange, text, kOptionStateNormal});
  list.insert(list.end(), options.begin(), options.end());
  return true;
}

bool CDspInfo_NoChange::SyncFromModel() {
  // While the companion is on, the feature's own value is ignored. The result reports whether the
  // selection moved, so a second call in the same state returns false.
  if (Current(m_dataMgr, m_companion) == kOn) {
    if (m_selected == 0) return false;
    m_selected = 0;
    return true;
  }
  return CDspInfo_Select::SyncFromModel();
}

bool CDspInfo_NoChange::ApplyToModel() {
  if (m_selected == 0) {
    if (Current(m_dataMgr, m_companion) == kOn) return false;
    m_dataMgr->SetCurrentOption(m_companion, kOn);
    return true;
  }
  m_dataMgr->SetCurrentOption(m_companion, kOff);
  return CDspInfo_Select::ApplyToModel();
}

bool CDspInfo_NoChange::SelectIndex(Kppf::CCstMessageCreator* creator, uint32_t position) {
  // The position counts visible entries, while the tests below need an index into the full list.
  const uint32_t index = VisibleToIndex(position);
  if (index == m_selected || index >= m_options.size()) return false;
  if (index == 0) {
    m_dataMgr->SetCurrentOption(m_companion, kOn);
    // The selection is not moved here; SyncFromModel sets it to 0 when it finds the companion on.
    return true;
  }
  // The companion has to be off for a real option to show, since SyncFromModel would otherwise go
  // back to index 0.
  m_dataMgr->SetCurrentOption(m_companion, kOff);
  return CDspInfo_Select::SelectIndex(creator, position);
}

const std::u16string& CDspInfo_NoChange::GetOptionText(uint32_t index) { return GetDisplayText(index); }

const std::u16string& CDspInfo_NoChange::GetDisplayText(uint32_t index) {
  // The result refers to a shared buffer that the next call overwrites, so a caller needing two
  // texts must copy the first. The base is called by its qualified name because this class's own
  // GetOptionText leads back here.
  m_textBuffer = SPPaperOptionText(m_dataMgr, GetOptionName(index), CDspInfo_Select::GetOptionText(index));
  return m_textBuffer;
}

const std::string& CDspInfo_NoChange::GetCompanionName() { return m_companion; }

const std::u16string& CDspInfo_SPPaper::GetOptionText(uint32_t index) { return GetDisplayText(index); }

const std::u16string& CDspInfo_SPPaper::GetDisplayText(uint32_t index) {
  m_textBuffer = SPPaperOptionText(m_dataMgr, GetOptionName(index), CDspInfo_Select::GetOptionText(index));
  return m_textBuffer;
}

bool CComboBox_NoChange::IsEditingSeveral() { return IsEditingSeveralSpecialPages(); }

bool CComboBox_NoChange::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  // The kind of display info is settled on the first call and kept, even if the number of edited
  // rows changes later.
  if (IsEditingSeveral()) {
    SetDspInfo(std::make_unique<CDspInfo_NoChange>(m_dataMgr, nullptr));
  } else {
    SetDspInfo(std::make_unique<CDspInfo_SPPaper>(m_dataMgr, nullptr));
  }
  SetToolTip(toolTip);
  if (!IsInLayout()) {
    // A control outside the layout keeps its display info but is hidden, and false reports that.
    SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CComboBox_NoChange::OnSelEndOk(CMsgInfo& message) {
  // The base goes first so that the reads and copies below see the options after it has handled
  // the choice.
  const LRESULT result = CComboBox::OnSelEndOk(message);
  const std::string feature = GetFeatureName();
  const bool both = Current(m_dataMgr, kCoverOptions) == "Both";
  if (IsOneOf(feature, kFirstSet, 3)) {
    // Choosing a first-set size, type or color turns off both inserters. This precedes CopySet,
    // which includes the inserter, so the second set receives the "Off" value too.
    for (const char* inserter : {"SPTray8Inserter", "SPTray8Inserter2nd"}) {
      if (Current(m_dataMgr, inserter) == kOn) m_dataMgr->SetCurrentOption(inserter, kOff);
    }
    if (both) CopySet(m_dataMgr, kFirstSet, kSecondSet, true);
  } else if (IsOneOf(feature, kSecondSet, 3) && both) {
    // With covers on "Both", a new SPPaperType2nd carries the whole second set back to the first,
    // inserter included.
    CopySet(m_dataMgr, kSecondSet, kFirstSet, true);
  }
  if (!message.IsRefreshPosted()) message.PostRefresh();
  return result;
}

bool CSelectOptionBitmap_NoChange::IsEditingSeveral() { return IsEditingSeveralSpecialPages(); }

bool CSelectOptionBitmap_NoChange::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  if (IsEditingSeveral()) {
    SetDspInfo(std::make_unique<CDspInfo_NoChange>(m_dataMgr, nullptr));
  } else {
    std::string feature;
    if (!m_dataMgr->GetFeature(m_name, feature)) feature.clear();
    SetDspInfo(CreateDspInfo(m_dataMgr, feature, nullptr));
  }
  if (toolTip && m_window) toolTip->AddWindow(m_window);
  if (!IsInLayout()) {
    SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

uint32_t CSelectOptionBitmap_NoChange::GetBitmapNumber() { return GetBitmapID(); }

uint32_t CSelectOptionBitmap_NoChange::GetBitmapID() {
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  const uint32_t selected = info->GetSelectedIndex();
  const std::string& option = info->GetOptionName(selected);
  std::vector<std::string> values;
  if (option != kNoChange) {
    // The picture number is the second value of the attribute, so a shorter list gives 0, as does
    // a number that isn't positive.
    if (FAILED(m_dataMgr->GetOptionAttribute(GetFeatureName(), option, "*Bitmap:", values)) || values.size() < 2)
      return 0;
    const int32_t number = ParseDecimal(values[1]);
    return number > 0 ? static_cast<uint32_t>(number) : 0;
  }
  // The no-change entry has no attribute of its own. The option after it, at index 1, is asked
  // instead: if that one has a picture attribute, the no-change picture is used.
  const std::string& next = info->GetOptionName(selected + 1);
  if (next.empty()) return 0;
  return SUCCEEDED(m_dataMgr->GetOptionAttribute(GetFeatureName(), next, "*Bitmap:", values)) ? kSPPictureNoChange
                                                                                                : 0;
}

bool CButton_DefaultSPPaper::IsEditingSeveral() { return IsEditingSeveralSpecialPages(); }

void CButton_DefaultSPPaper::OnDefault() {
  // The defaults are put in place first, as the steps below adjust or copy what the command leaves
  // behind.
  CUICmd_Default_SP(m_dataMgr, m_owner ? m_owner->GetUIMode() : 0, 0, m_pageName).Execute();
  if (IsEditingSeveral()) {
    std::vector<const char*> flags = {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"};
    if (m_name == "BTN_D037_Defaults") flags.push_back("ExceptionDuplexNoChange");
    for (const char* flag : flags) {
      // After a reset of several rows the fields go back to no change. A flag that is empty or
      // can't be read is left alone, because just "Off" is switched.
      if (Current(m_dataMgr, flag) == kOff) m_dataMgr->SetCurrentOption(flag, kOn);
    }
    return;
  }
  if (Current(m_dataMgr, kCoverOptions) != "Both") return;
  if (m_name == "BTN_D039_Defaults") {
    // Unlike a choice in the combo box, a reset leaves the other set's inserter as it is.
    CopySet(m_dataMgr, kFirstSet, kSecondSet, false);
  } else if (m_name == "BTN_D039_Defaults2nd") {
    CopySet(m_dataMgr, kSecondSet, kFirstSet, false);
  }
}

}  // namespace sheetui
