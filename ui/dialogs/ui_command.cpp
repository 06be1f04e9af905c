/*
 * Carries out user interface actions as command objects: showing a message, opening a dialog and
 * putting settings back to their defaults. Opening a dialog takes a snapshot of the settings first
 * and restores it on cancel, after which a derived class can adjust what no longer fits. The
 * default commands gather feature names from the layout of a page or from the whole feature list,
 * filter them and set the ones that remain. The data manager is held as a plain pointer and shared
 * by the commands, so it has to outlive them.
 */
#include "ui/dialogs/ui_command.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>

#include "compat/dialog.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/debug_log.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/dsp_prop_sheet.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/specialpages/sp_display_info_registry.h"

namespace sheetui {

namespace {

// The attribute key under which a feature's default value is read.
constexpr char kDefaultOption[] = "DefaultOption";
constexpr char kSpecialPagesSummary[] = "SpecialPagesSummary";
// The key of the special-pages list of the settings being edited.
constexpr int32_t kJobSpecialPages = 0;
// Layout type codes whose items hold items of their own.
constexpr int32_t kTypeMenu = 24;
constexpr int32_t kTypeTree = 27;
constexpr int32_t kTypeNode = 28;

bool Contains(const FeatureList& features, const std::string& feature) {
  return std::find(features.begin(), features.end(), feature) != features.end();
}

// A feature bound to several controls keeps the place where it was first found, and defaults are
// applied in that order.
void AppendUnlessPresent(FeatureList& features, const std::string& feature) {
  if (!Contains(features, feature)) features.push_back(feature);
}

// Erases in place the names that keep refuses. The others stay in their order, which is the order
// ApplyDefaults works in.
template <class Keep>
void KeepOnly(FeatureList& features, Keep keep) {
  features.erase(std::remove_if(features.begin(), features.end(), [&](const std::string& f) { return !keep(f); }),
                 features.end());
}

void RemoveEvery(FeatureList& features, const std::string& feature) {
  features.erase(std::remove(features.begin(), features.end(), feature), features.end());
}

// The consequences of (feature, option) that the constraint engine finds,
// each set as it stands, in the engine's order. Nothing when it finds none.
void ApplySolutions(Kppf::IDataMgr* dataMgr, const std::string& feature, const std::string& option) {
  Kppf::CFinalSolutionsInfo solutions;
  if (!dataMgr->SolveWithLayoutRules(nullptr, 0, feature, option, solutions)) return;
  for (const Kppf::CstSolution& solution : solutions.GetSolutions())
    dataMgr->SetCurrentOption(solution.feature, solution.option);
}

// True when the wide value of `feature` is empty (also when it cannot be
// read).
bool IsEmptyValue(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::u16string value;
  return FAILED(dataMgr->GetCurrentOptionW(feature, value)) || value.empty();
}

// The features some pages show besides those of their controls.
struct ExtraFeature {
  // Compared exactly with the page name in CollectFeaturesOfPage; a page with several extra
  // features has one row for each.
  const char* page;
  const char* feature;
};
constexpr ExtraFeature kExtraFeatures[] = {
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation01"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation02"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation03"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation04"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation05"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation06"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation07"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation08"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation09"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation10"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation11"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation12"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation13"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation14"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation15"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation16"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation17"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation18"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation19"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation20"},
    {"DLG_D026_EditWatermark", "wmLogfont"},
    {"DLG_D026_EditWatermark", "wmColor"},
    {"TAB_T014_WatermarkForm", "wmName"},
};

}  // namespace

// ---------------------------------------------------------------- a message

CUICmd_ShowMessage::CUICmd_ShowMessage(std::unique_ptr<Kppf::CCstMessage> message) : m_message(std::move(message)) {}

CUICmd_ShowMessage::~CUICmd_ShowMessage() = default;

// Passes on what the message's Show answers, or 0 when the command was made without a message.
INT_PTR CUICmd_ShowMessage::Execute() { return m_message ? m_message->Show() : 0; }

// ---------------------------------------------------------------- backup

CUICmd_SettingsBackup::CUICmd_SettingsBackup(Kppf::IDataMgr* dataMgr) : m_dataMgr(dataMgr) {}

CUICmd_SettingsBackup::~CUICmd_SettingsBackup() = default;

// A second call replaces the earlier snapshot. The answer is 1 even when no snapshot could be
// taken; that shows only later, when Restore answers 0.
INT_PTR CUICmd_SettingsBackup::Execute() {
  m_snapshot = m_dataMgr ? m_dataMgr->BackupSettings() : nullptr;
  return 1;
}

// The snapshot is not released here, so the same state can be put back again until Reset or the
// next Execute.
INT_PTR CUICmd_SettingsBackup::Restore() {
  if (!m_dataMgr || !m_snapshot) return 0;
  m_dataMgr->RestoreSettings(*m_snapshot);
  return 1;
}

void CUICmd_SettingsBackup::Reset() { m_snapshot.reset(); }

// ---------------------------------------------------------------- dialogs

CUICmd_OpenDlg::CUICmd_OpenDlg(CDspDlg* dialog, Kppf::IDataMgr* dataMgr)
    : m_pDlg(dialog), m_backup(dataMgr), m_dataMgr(dataMgr) {}

CUICmd_OpenDlg::~CUICmd_OpenDlg() { m_backup.Reset(); }

// Brackets the dialog with the snapshot. It is taken before BeforeOpen, so settings changed by
// that hook are undone by a cancel as well. Any result other than IDCANCEL keeps what the dialog
// changed, and the caller gets the result as it is. Without a dialog the answer is 0 and no
// setting is touched.
INT_PTR CUICmd_OpenDlg::Execute() {
  Kppf::TraceFormat("UICommand:CUICmd_OpenDialog::Execute entry.\n");
  if (!m_pDlg) return 0;
  m_backup.Execute();
  BeforeOpen();
  const INT_PTR result = m_pDlg->Open();
  if (result == IDCANCEL) {
    Kppf::TraceFormat("UICommand:m_pDlg->Open() returned IDCANCEL.\n");
    m_backup.Restore();
    // Runs after Restore, so the hook judges the settings from before the dialog and its own
    // changes are not overwritten.
    OnCancelled();
  } else {
    Kppf::TraceFormat("UICommand:m_pDlg->Open() returned IDOK.\n");
  }
  m_backup.Reset();
  return result;
}

// A plain dialog needs neither hook; derived classes override the one they use.
void CUICmd_OpenDlg::BeforeOpen() {}
void CUICmd_OpenDlg::OnCancelled() {}

CUICmd_OpenDlg_JobType::CUICmd_OpenDlg_JobType(CDspDlg* dialog, Kppf::IDataMgr* dataMgr, std::string dialogName)
    : CUICmd_OpenDlg(dialog, dataMgr), m_dialogName(std::move(dialogName)) {}

// A job type can be chosen before the entry it needs has been given. After a cancel the restored
// settings decide: with an empty FormName or SecurePrintUserID the job type goes back to
// NormalPrint, while an entry left from earlier keeps it. A dialog name that has no such entry
// goes back to NormalPrint in every case.
void CUICmd_OpenDlg_JobType::OnCancelled() {
  if (!m_dataMgr) return;
  const char* needed = nullptr;
  if (m_dialogName == "DLG_D047_CreateBackgroundForm") {
    needed = "FormName";
  } else if (m_dialogName == "DLG_D002_SecurePrint" || m_dialogName == "DLG_D003_SamplePrint") {
    needed = "SecurePrintUserID";
  }
  if (!needed || IsEmptyValue(m_dataMgr, needed)) m_dataMgr->SetCurrentOption("JobType", "NormalPrint");
}

CUICmd_OpenDlg_CustomPaperSize::CUICmd_OpenDlg_CustomPaperSize(CDspDlg* dialog, Kppf::IDataMgr* dataMgr,
                                                               HWND messageWindow)
    : CUICmd_OpenDlg(dialog, dataMgr), m_messageWindow(messageWindow) {}

// Runs the constraint actions again on the restored values in a fixed order: the paper size, the
// ready-to-close step, then the output paper size. A size that cannot be read is skipped, but the
// step between them runs regardless.
void CUICmd_OpenDlg_CustomPaperSize::OnCancelled() {
  if (!m_dataMgr) return;
  Kppf::ICstHandler* constraints = m_dataMgr->GetConstraintSide();
  std::string option;
  if (SUCCEEDED(m_dataMgr->GetCurrentOption("PaperSize", option)))
    m_dataMgr->ExecuteConstraintActionWithMessages("PaperSize", option, constraints, m_messageWindow);
  m_dataMgr->ExecuteConstraintActionWithMessages("IsCustomDlgReadyToClose", "True", constraints, m_messageWindow);
  // True was needed only to trigger the action above; back at False, the flag does not stay set
  // after the dialog.
  m_dataMgr->SetCurrentOption("IsCustomDlgReadyToClose", "False");
  if (SUCCEEDED(m_dataMgr->GetCurrentOption("OutputPaperSize", option)))
    m_dataMgr->ExecuteConstraintActionWithMessages("OutputPaperSize", option, constraints, m_messageWindow);
}

CUICmd_OpenDlg_EmailJobConfirmation::CUICmd_OpenDlg_EmailJobConfirmation(CDspDlg* dialog, Kppf::IDataMgr* dataMgr)
    : CUICmd_OpenDlg(dialog, dataMgr) {}

// Mail notification needs an address. When none is set after the restore, the constraint engine is
// asked what MailNotify at Off brings with it, and each pair it returns is set. With an address
// from before the dialog nothing changes.
void CUICmd_OpenDlg_EmailJobConfirmation::OnCancelled() {
  if (m_dataMgr && IsEmptyValue(m_dataMgr, "EMailAddress")) ApplySolutions(m_dataMgr, "MailNotify", "Off");
}

CUICmd_OpenDlg_SpecifyURL::CUICmd_OpenDlg_SpecifyURL(CDspDlg* dialog, Kppf::IDataMgr* dataMgr)
    : CUICmd_OpenDlg(dialog, dataMgr) {}

// Works like the e-mail dialog: an empty SpecifyURL leads to the consequences of LaunchWebBrowser
// at Off.
void CUICmd_OpenDlg_SpecifyURL::OnCancelled() {
  if (m_dataMgr && IsEmptyValue(m_dataMgr, "SpecifyURL")) ApplySolutions(m_dataMgr, "LaunchWebBrowser", "Off");
}

CUICmd_OpenPropSheet::CUICmd_OpenPropSheet(CDspPropSheet* sheet, Kppf::IDataMgr* dataMgr, std::string feature)
    : CUICmd_OpenDlg(sheet, dataMgr), m_sheet(sheet), m_feature(std::move(feature)) {}

void CUICmd_OpenPropSheet::BeforeOpen() {
  Kppf::TraceFormat("UICommand:CUICmd_OpenPropSheet::Execute entry.\n");
  if (!m_dataMgr || !m_sheet) return;
  std::vector<std::string> action;
  // The start page is the third part of the feature's action. With another number of parts, or an
  // attribute that cannot be read, no start page is selected here.
  if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(m_feature, "*Action:", action)) && action.size() == 3)
    m_sheet->SelectStartPage(action[2]);
}

// Chooses the command by the dialog's name; the classes differ in what they do after a cancel.
// Only the paper size command uses messageWindow. When memory runs out the result is null and no
// exception is thrown, so the caller has to check it.
std::unique_ptr<CUICommand> CreateOpenDialogCommand(const std::string& name, CDspDlg* dialog,
                                                    Kppf::IDataMgr* dataMgr, HWND messageWindow) {
  if (name == "DLG_D002_SecurePrint" || name == "DLG_D003_SamplePrint" || name == "DLG_D047_CreateBackgroundForm")
    return std::unique_ptr<CUICommand>(new (std::nothrow) CUICmd_OpenDlg_JobType(dialog, dataMgr, name));
  if (name == "DLG_D052_CustomForm" || name == "DLG_D007_AdvancedPaperSelection") {
    return std::unique_ptr<CUICommand>(new (std::nothrow)
                                           CUICmd_OpenDlg_CustomPaperSize(dialog, dataMgr, messageWindow));
  }
  return std::unique_ptr<CUICommand>(new (std::nothrow) CUICmd_OpenDlg(dialog, dataMgr));
}

// ---------------------------------------------------------------- defaults: the filters

const std::vector<std::string>& CUICmd_DefaultBase::HeaderFooterFeatures() {
  // Built on the first call and handed out by reference afterwards. A header or footer setting
  // that is not in this list is not held back by MatchHeaderFooterSettings.
  static const std::vector<std::string> features = {
      "HFUserNameToPrint", "HFUserIDToPrint",  "HFDocNameToPrint", "HFPageNumberToPrint", "HFDateToPrint",
      "HFTimeToPrint",     "HFUserNamePosition", "HFUserIDPosition", "HFDocNamePosition", "HFPageNumberPosition",
      "HFDatePosition",    "HFTimePosition",   "HFFont",           "HFFontSize",          "HFFontBold",
      "HFFontItalic",      "HFFontColor"};
  return features;
}

CUICmd_DefaultBase::CUICmd_DefaultBase(Kppf::IDataMgr* dataMgr, int32_t sheetMode, int32_t flag, std::string page)
    : m_dataMgr(dataMgr), m_sheetMode(sheetMode), m_flag(flag), m_page(std::move(page)) {}

// No data manager, a failed read and an attribute without values all give false and leave value as
// it was. A true result therefore also tells the caller that m_dataMgr is not null, which
// IsSizedType relies on.
bool CUICmd_DefaultBase::FirstAttribute(const std::string& feature, const char* key, std::string& value) {
  std::vector<std::string> values;
  if (!m_dataMgr || FAILED(m_dataMgr->GetFeatureAttribute(feature, key, values)) || values.empty()) return false;
  value = values.front();
  return true;
}

void CUICmd_DefaultBase::RemoveFeaturesIf(FeatureList& features) {
  KeepOnly(features, [this](const std::string& f) { return !IsInvocationFeature(f); });
}

void CUICmd_DefaultBase::KeepFeaturesIf(FeatureList& features) {
  KeepOnly(features, [this](const std::string& f) { return IsStoredFeatureWithData(f); });
}

void CUICmd_DefaultBase::KeepStoredFeatures(FeatureList& features) {
  KeepOnly(features, [this](const std::string& f) { return IsKeywordMapped(f); });
}

bool CUICmd_DefaultBase::IsKeywordMapped(const std::string& feature) {
  std::string value;
  if (FirstAttribute(feature, "*GPDKeywordMap:", value) || FirstAttribute(feature, "*PPDKeywordMap:", value))
    return true;
  return FirstAttribute(feature, "*OEMDataType:", value) && value != "TEMPORARY";
}

// A GPD or PPD keyword is enough by itself. Without one the feature needs an *OEMDataType: other
// than NODATA, and a feature with none of these attributes is refused. TEMPORARY passes here,
// whereas IsKeywordMapped refuses it.
bool CUICmd_DefaultBase::IsStoredFeatureWithData(const std::string& feature) {
  std::string value;
  if (FirstAttribute(feature, "*GPDKeywordMap:", value) || FirstAttribute(feature, "*PPDKeywordMap:", value))
    return true;
  return FirstAttribute(feature, "*OEMDataType:", value) && value != "NODATA";
}

bool CUICmd_DefaultBase::IsInvocationFeature(const std::string& feature) {
  std::string value;
  // A feature without the attribute counts as an ordinary one, so RemoveFeaturesIf keeps it.
  return FirstAttribute(feature, "*InvocationFeature:", value) && value == "True";
}

// Splits the feature's data type and compares the first part with kind. At least two parts are
// required: a type that is just STR gives one part and is no array, while STR followed by a
// further part is.
bool CUICmd_DefaultBase::IsSizedType(const std::string& feature, const char* kind) {
  std::string type;
  if (!FirstAttribute(feature, "*DataType:", type)) return false;
  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  Kppf::CDeviceDescription_PlugIn* description = manager ? manager->GetDeviceDescription() : nullptr;
  if (!description) return false;
  std::list<std::string> parts;
  description->SplitList(type.c_str(), parts);
  return parts.size() >= 2 && parts.front() == kind;
}

bool CUICmd_DefaultBase::IsStringArray(const std::string& feature) { return IsSizedType(feature, "STR"); }
bool CUICmd_DefaultBase::IsByteArray(const std::string& feature) { return IsSizedType(feature, "BYTE"); }

// Sets the text even when the feature has no default, which then empties it; SetDefaultOption
// leaves such a feature alone. The data manager must not be null here.
void CUICmd_DefaultBase::SetDefaultText(const std::string& feature) {
  std::string value;
  if (!FirstAttribute(feature, kDefaultOption, value)) value.clear();
  m_dataMgr->SetCurrentOptionW(feature, Kppf::Utf8ToWide(value));
}

void CUICmd_DefaultBase::SetDefaultOption(const std::string& feature, bool constrained) {
  std::string value;
  if (!FirstAttribute(feature, kDefaultOption, value)) return;
  std::string current;
  m_dataMgr->GetCurrentOption(feature, current);
  // An option that already has its default is left alone, which also spares a run of the
  // constraint engine.
  if (value == current) return;
  // The page commands pass true, so each option goes through the constraint engine. The command
  // for everything passes false, sets the options directly and applies the engine's results
  // afterwards, for document settings only.
  if (constrained) {
    m_dataMgr->TrySolveConstraintAction(feature, value, m_dataMgr->GetConstraintSide());
  } else {
    m_dataMgr->SetCurrentOption(feature, value);
  }
}

// Each feature takes one of three ways: the special-pages summary is rebuilt from its list, a
// string array gets its default as wide text, and the rest are set as options. The order of the
// list is the order of the changes.
void CUICmd_DefaultBase::ApplyDefaults(const FeatureList& features, bool constrained) {
  for (const std::string& feature : features) {
    if (feature == kSpecialPagesSummary) {
      CSP_ListViewDisplayInfo* pages = GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &kJobSpecialPages);
      // The list is emptied first and told which operation did it; only then is the summary built,
      // so that it describes the emptied list. Without a list, or when the deletion reports
      // failure, the stored summary stays as it is.
      if (pages && pages->DeleteAllCommand(m_dataMgr)) {
        pages->SetLastOperation(&kSPOperationDeleteAll);
        DWORD size = 0;
        if (const BYTE* summary = pages->BuildSummary(size)) m_dataMgr->SetStoredOption(feature, summary, size);
      }
    } else if (IsStringArray(feature)) {
      SetDefaultText(feature);
    } else {
      SetDefaultOption(feature, constrained);
    }
  }
}

// While IsEnableChangeHF is True, the header and footer settings are taken out of the list, so the
// reset does not set them. Another value or a failed read leaves the list unchanged.
void CUICmd_DefaultBase::MatchHeaderFooterSettings(FeatureList& features) {
  std::string enabled;
  if (!m_dataMgr || FAILED(m_dataMgr->GetCurrentOption("IsEnableChangeHF", enabled)) || enabled != "True") return;
  for (const std::string& feature : HeaderFooterFeatures()) {
    auto it = std::find(features.begin(), features.end(), feature);
    if (it != features.end()) features.erase(it);
  }
}

// The sheet mode turns the filter round: document settings drop the features marked
// PRINTER_PROPERTY, and every other mode keeps only those. A feature without the attribute counts
// as a document feature.
void CUICmd_DefaultBase::RemovePrinterPropertyFeatures(FeatureList& features) {
  const bool document = m_sheetMode == Kppf::CSystemUIInfo::kDocumentSettings;
  KeepOnly(features, [&](const std::string& f) {
    std::string type;
    const bool printerProperty = FirstAttribute(f, "*Featuretype:", type) && type == "PRINTER_PROPERTY";
    return document ? !printerProperty : printerProperty;
  });
}

void CUICmd_DefaultBase::RemoveExternalFeatures(FeatureList& features) {
  // Only EXTERNAL takes a feature out; one without *OEMDataType: stays.
  KeepOnly(features, [&](const std::string& f) {
    std::string type;
    return !(FirstAttribute(f, "*OEMDataType:", type) && type == "EXTERNAL");
  });
}

// ---------------------------------------------------------------- defaults of a page

CUICmd_Default::CUICmd_Default(Kppf::IDataMgr* dataMgr, int32_t sheetMode, int32_t flag, std::string page)
    : CUICmd_DefaultBase(dataMgr, sheetMode, flag, std::move(page)) {}

// Collects the features once, then compares and sets them at most twice, because setting one
// option through the constraint engine can move another. If A and B both differ and setting B
// moves A away again, the second pass finds only A and sets it once more. It stops early when
// nothing differs; what still differs after the second pass is left.
INT_PTR CUICmd_Default::Execute() {
  if (!m_dataMgr) return 1;
  FeatureList features;
  CollectFeatures(features);
  for (int pass = 0; pass < 2; ++pass) {
    FeatureList changed;
    if (CollectChangedFeatures(features, changed) == 0) break;
    ApplyDefaults(changed, true);
  }
  return 1;
}

// The tabs of both sheets are read on the first call and kept for later ones. As long as none were
// found, each call asks again.
bool CUICmd_Default::IsSheetTab(const std::string& page) {
  if (m_tabs.empty()) {
    for (const char* sheet : {"DOCPROP", "DEVPROP"}) {
      std::list<std::string> tabs;
      m_dataMgr->EnumTabs(sheet, tabs);
      m_tabs.insert(m_tabs.end(), tabs.begin(), tabs.end());
    }
  }
  return std::find(m_tabs.begin(), m_tabs.end(), page) != m_tabs.end();
}

void CUICmd_Default::CollectPages(const std::string& page, std::list<std::string>& pages) {
  pages.push_back(page);
  std::string language;
  // With this PDLKind the page stands alone: neither the pages below it nor the advanced paper
  // page is added.
  if (SUCCEEDED(m_dataMgr->GetCurrentOption("PDLKind", language)) && language == "QWL") return;
  // Only a tab of a sheet brings in the pages below it; a dialog does not.
  if (IsSheetTab(page)) m_dataMgr->EnumLayoutTree(page, pages, false);
  // The advanced paper page goes to the front, so its features are collected, and later set, ahead
  // of the page's own.
  if (page == "DLG_D036_AddInserts" || page == "DLG_D037_AddExceptions")
    pages.push_front("DLG_D039_SPAdvancedPaperSelection");
}

// Walks the controls of a page depth first; a menu, tree or node is walked like a page before the
// features bound to it are added. m_walking holds the names on the current path, and a name met
// again on that path returns at once, which ends a cycle. An item reached again by another branch
// is walked a second time, but AppendUnlessPresent keeps its features single.
void CUICmd_Default::CollectFeaturesOfPage(const std::string& page, FeatureList& features) {
  if (std::find(m_walking.begin(), m_walking.end(), page) != m_walking.end()) return;
  m_walking.push_back(page);
  std::list<std::string> children;
  try {
    m_dataMgr->EnumLayout(page, children, true);
  } catch (const std::invalid_argument&) {
    children.clear();  // a page the layout data does not hold shows no control
  }
  for (const std::string& child : children) {
    const int32_t type = m_dataMgr->GetLayoutTypeID(child);
    if (type == kTypeMenu || type == kTypeTree || type == kTypeNode) CollectFeaturesOfPage(child, features);
    FeatureList bound;
    m_dataMgr->GetFeatureList(child, bound);
    for (const std::string& feature : bound) AppendUnlessPresent(features, feature);
  }
  for (const ExtraFeature& extra : kExtraFeatures) {
    if (page == extra.page) AppendUnlessPresent(features, extra.feature);
  }
  // If the page stayed on the path, the next walk that reached it would take it for a cycle and
  // skip it.
  m_walking.pop_back();
}

// Adds the features whose current option can be read and differs from the default. Without a
// default or a readable option there is nothing to compare, so the feature is passed over. The
// answer counts the names added by this call; 0 tells Execute to stop.
size_t CUICmd_Default::CollectChangedFeatures(const FeatureList& features, FeatureList& changed) {
  size_t count = 0;
  for (const std::string& feature : features) {
    std::string value;
    if (!FirstAttribute(feature, kDefaultOption, value)) continue;
    std::string current;
    if (FAILED(m_dataMgr->GetCurrentOption(feature, current)) || current == value) continue;
    changed.push_back(feature);
    ++count;
  }
  return count;
}

void CUICmd_Default::CollectFeatures(FeatureList& features) {
  std::list<std::string> pages;
  CollectPages(m_page, pages);
  for (const std::string& page : pages) CollectFeaturesOfPage(page, features);
  // Each filter only shortens the list, so a feature has to pass all three to be reset.
  RemovePrinterPropertyFeatures(features);
  KeepFeaturesIf(features);
  MatchHeaderFooterSettings(features);
}

// ---------------------------------------------------------------- the variants

INT_PTR CUICmd_Default_SP::Execute() {
  if (!m_dataMgr) return 1;
  // Collects for itself and does not call CollectFeatures: external features are dropped only for
  // a tab of a sheet, and header and footer settings are not held back here.
  FeatureList features;
  std::list<std::string> pages;
  CollectPages(m_page, pages);
  for (const std::string& page : pages) CollectFeaturesOfPage(page, features);
  if (IsSheetTab(m_page)) RemoveExternalFeatures(features);
  RemovePrinterPropertyFeatures(features);
  KeepFeaturesIf(features);
  RemoveEvery(features, "OpenAdvancedPaperSelection");
  CSP_ListViewDisplayInfo* list = GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &kJobSpecialPages);
  // While several entries are edited together, this reset does not set InsertPages and
  // ExceptionPages.
  if (list && list->IsEditingSeveral()) {
    RemoveEvery(features, "InsertPages");
    RemoveEvery(features, "ExceptionPages");
  }
  // Two passes as in the base class, for options that the constraints move during the first.
  for (int pass = 0; pass < 2; ++pass) {
    FeatureList changed;
    if (CollectChangedFeatures(features, changed) == 0) break;
    ApplyDefaults(changed, true);
  }
  return 1;
}

// Unlike the base version, this takes in the pages below whatever PDLKind is and without asking
// whether the page is a tab of a sheet.
void CUICmd_Default_T014::CollectPages(const std::string& page, std::list<std::string>& pages) {
  pages.push_back(page);
  m_dataMgr->EnumLayoutTree(page, pages, false);
}

// The base collection lets external features through, so they are taken out after it.
void CUICmd_Default_FuncID1646::CollectFeatures(FeatureList& features) {
  CUICmd_Default::CollectFeatures(features);
  RemoveExternalFeatures(features);
}

void CUICmd_Default_PrintPosition::CollectFeatures(FeatureList& features) {
  CUICmd_Default::CollectFeatures(features);
  // Left out of the list, so this reset does not set it itself.
  RemoveEvery(features, "PrintPositionBitmap");
}

// ---------------------------------------------------------------- defaults of everything

CUICmd_DefaultAll::CUICmd_DefaultAll(Kppf::IDataMgr* dataMgr, int32_t sheetMode, int32_t flag)
    : CUICmd_DefaultBase(dataMgr, sheetMode, flag, std::string()) {}

// One pass is enough here, since the options are set directly and no constraint run moves them in
// between. The document-open actions come last, because defaults applied after them could
// overwrite what they set.
INT_PTR CUICmd_DefaultAll::Execute() {
  if (!m_dataMgr) return 1;
  FeatureList features;
  CollectAllFeatures(features);
  ApplyDefaults(features, false);
  ApplyDocumentOpenActions();
  return 1;
}

// Starts from the data manager's full list, so features that no page shows are reached too. Each
// filter judges a name by itself, so their order does not change the result. IsEnableChangeHF is
// only taken off the list; its current value still decides whether the header and footer settings
// stay.
void CUICmd_DefaultAll::CollectAllFeatures(FeatureList& features) {
  m_dataMgr->EnumFeatures(features);
  RemoveFeaturesIf(features);
  KeepFeaturesIf(features);
  RemovePrinterPropertyFeatures(features);
  RemoveExternalFeatures(features);
  RemoveEvery(features, "DecimalComma");
  RemoveEvery(features, "IsEnableChangeHF");
  MatchHeaderFooterSettings(features);
}

void CUICmd_DefaultAll::ApplyDocumentOpenActions() {
  if (m_sheetMode != Kppf::CSystemUIInfo::kDocumentSettings) return;
  // Sets what the constraint engine finds for opening the document settings on top of the new
  // defaults.
  ApplySolutions(m_dataMgr, "DocProp", "OPEN");
}

}  // namespace sheetui
