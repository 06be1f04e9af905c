/*
 * Common base of the settings dialogs: it keeps the dialog's context, queues commands to run
 * later, and brings the print settings into a consistent state before pages are shown.
 * InitializeModel loads the settings, syncs and resets options for a DEVMODE from an application,
 * applies the opening rules, and then runs the header, footer and decimal separator steps. The
 * steps share the data manager's current options, so each one sees what the earlier ones wrote.
 * SetParentInfo belongs before InitializeModel, because messages shown on the way take that window
 * as their parent. Messages that have to wait go into the command queue until RunCommands is
 * called.
 */
#include "ui/dialogs/dsp_base.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/forms_database.h"
#include "framework/model/paper_info.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/preconfig_info.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/feature_owner.h"
#include "framework/settings/public_devmode_sync.h"
#include "framework/settings/vlk_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/docevents/doc_prop_file.h"
#include "ui/entry/adc_information_control.h"
#include "ui/entry/bidi_adc_initializer.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/tabs/job_type_inputs.h"
#include "ui/paper/margins.h"
#include "ui/paper/poster_check.h"

namespace sheetui {

namespace {

constexpr char kUseToolTip[] = "pfsst_UseToolTip";

}  // namespace

CDspBase::CDspBase(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
    : m_owner(owner), m_dataMgr(dataMgr), m_name(name), m_permission(permission) {}

// Releases the queued commands without executing them. The owner and the data manager are not
// deleted here, so they belong to the caller.
CDspBase::~CDspBase() { ClearCommands(); }

void CDspBase::SetParentInfo(HWND parent) { m_parent = parent; }
const std::string& CDspBase::GetName() { return m_name; }
Kppf::CSystemUIInfo* CDspBase::GetOwner() { return m_owner; }
Kppf::IDataMgr* CDspBase::GetDataMgr() { return m_dataMgr; }
HWND CDspBase::GetParentInfo() { return m_parent; }
// Returns the permission flag given to the constructor, despite the name.
bool CDspBase::GetPropertyKind() { return m_permission; }
LONG_PTR CDspBase::GetContext() { return m_context; }
void CDspBase::SetContext(LONG_PTR context) { m_context = context; }

// Tool tips count as enabled unless the option reads successfully and is exactly "Off"; a failed
// read leaves them on.
bool CDspBase::IsToolTipEnabled() {
  std::string option;
  return !(SUCCEEDED(m_dataMgr->GetCurrentOption(kUseToolTip, option)) && option == "Off");
}

void CDspBase::ClearCommands() { m_commands.clear(); }

// Takes ownership of the command. A null one is dropped here, which lets RunCommands call Execute
// without a check.
void CDspBase::AddCommand(std::unique_ptr<CUICommand> command) {
  if (command) m_commands.push_back(std::move(command));
}

void CDspBase::RunCommands() {
  // The queue is moved to a local list first, because a command may add another one while it
  // executes. Appending to the list being walked could invalidate the iteration; this way the new
  // command waits for the next call.
  std::vector<std::unique_ptr<CUICommand>> commands = std::move(m_commands);
  m_commands.clear();
  for (const auto& command : commands) command->Execute();
}

// ---------------------------------------------------------------- page model initialisation

namespace {

// The features an application's DEVMODE may hold against the rules, in the
// order they go back to the printer's defaults.
constexpr const char* kPrinterDefaultFeatures[] = {"PaperSize", "PaperType", "Resolution", "Duplex",
                                                   "Collate",   "Orientation", "ColorMode", "InputBin",
                                                   "AppZoomValue", "TTOption", "ICMMethod", "ICMIntent"};

constexpr char kJobType[] = "JobType";
constexpr char kSamplePrint[] = "SamplePrint";
constexpr char kSecurePrint[] = "SecurePrint";
constexpr char kNormalPrint[] = "NormalPrint";
constexpr char kPdlKind[] = "PDLKind";

// The line start of what the preparation writes to the debugger.
constexpr char16_t kTracePrefix[] = u"Page initialisation: ";

bool Reads(Kppf::IDataMgr* dataMgr, const std::string& feature, std::string& option) {
  return SUCCEEDED(dataMgr->GetCurrentOption(feature, option));
}

bool Is(Kppf::IDataMgr* dataMgr, const std::string& feature, const char* option) {
  return Kppf::IsOptionSelected(*dataMgr, feature, option);
}

// The first "DefaultOption" of `feature`; false when there is none.
bool FirstDefault(Kppf::IDataMgr* dataMgr, const std::string& feature, std::string& option) {
  // On false the caller's option is left untouched, so it must not be taken for a default.
  std::vector<std::string> values;
  if (FAILED(dataMgr->GetFeatureAttribute(feature, "DefaultOption", values)) || values.empty()) return false;
  option = values.front();
  return true;
}

// "PDLKind" reads and is not "PS".
bool IsNotPostScriptPdl(Kppf::IDataMgr* dataMgr) {
  std::string pdl;
  return Reads(dataMgr, kPdlKind, pdl) && pdl != "PS";
}

// A manager that also implements IFeatureOwner answers for itself; for another one a temporary
// CDriverCustomizeInfo finds out. A null manager counts as not customized.
bool IsCustomizedDriver(Kppf::IDeviceModelMgr* manager) {
  if (!manager) return false;
  if (auto* owner = dynamic_cast<Kppf::IFeatureOwner*>(manager)) return owner->IsCustomizedDriver();
  return Kppf::CDriverCustomizeInfo(manager, nullptr, nullptr).IsCustomizedDriver();
}

// The settings kind of the last load (7 before any, and without a manager
// that keeps it).
int32_t SettingsKind(Kppf::IDeviceModelMgr* manager) {
  // A dynamic_cast of a null pointer gives null, so a missing manager takes the same fallback as
  // one without the interface.
  auto* owner = dynamic_cast<Kppf::IFeatureOwner*>(manager);
  return owner ? owner->GetLastSettingsType() : Kppf::CSystemUIInfo::kUIContextNotComputed;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Writes the options in list order and ignores single failures, so one refused option does not
// hold back the rest.
void SetSolutions(Kppf::IDataMgr* dataMgr, const Kppf::CFinalSolutionsInfo& solutions) {
  for (const Kppf::CstSolution& solution : solutions.GetSolutions())
    dataMgr->SetCurrentOption(solution.feature, solution.option);
}

// A feature whose options the debugger is not shown: one kept encrypted,
// or one whose keyword names a password, PIN or passcode.
bool IsSecretFeature(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  // The name test is case-sensitive and matches anywhere in the keyword, so "SecurePrintPasscode"
  // is caught without asking for its attributes.
  if (feature.find("Password") != std::string::npos || feature.find("PIN") != std::string::npos ||
      feature.find("Passcode") != std::string::npos) {
    return true;
  }
  std::vector<std::string> security;
  return SUCCEEDED(dataMgr->GetFeatureAttribute(feature, "*Security:", security)) && !security.empty() &&
         security.front() == "Encrypt";
}

void TraceLine(const std::string& text) {
  std::u16string line = kTracePrefix;
  line.append(Kppf::Utf8ToWide(text)).append(u"\n");
  OutputDebugStringW(line.c_str());
}

// The quotes keep an absent or empty option visible in the trace as a pair of quotes instead of a
// gap.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  quoted.append(text).append("\"");
  return quoted;
}

}  // namespace

std::u16string CDspBase::StringDlls() {
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  return dlls;
}

// The answer has a meaning for messages already shown. A queued one has none yet, so callers pass
// 0 and FinishPreparation leaves it out of the trace.
void CDspBase::NoteMessage(int number, bool queued, int answer) {
  m_preparation.messages.push_back(ModelPreparation::Message{number, queued, answer});
}

// With firstTime set, settings that are already loaded are kept and nothing runs; without it they
// are loaded again on each call. A missing data manager makes the call do nothing.
void CDspBase::InitializeModel(bool firstTime, HWND window) {
  if (!m_dataMgr) return;
  if (firstTime && m_dataMgr->IsSettingsLoaded()) return;
  // The record is cleared after the early returns, so a skipped call keeps the report of the
  // preparation that really ran.
  m_preparation = ModelPreparation{};
  m_preparation.ran = true;
  // Taken before the load, so the comparison in FinishPreparation covers what the load changed as
  // well as the later corrections.
  const std::unique_ptr<Kppf::SettingsSnapshot> before = m_dataMgr->BackupSettings();

  // Without an owner the context stays at this value, which is then passed to the load.
  int32_t context = Kppf::CSystemUIInfo::kUIContextNotComputed;
  if (m_owner) {
    m_owner->SetOwnerWindow(window);
    context = m_owner->GetUIContext(window);
  }
  const HANDLE printer = m_dataMgr->GetPrinter();
  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();

  try {
    CDocPropFile(printer).DeleteStaleFiles();
  } catch (const std::exception&) {
    // The driver's description could not be read for its registry root:
    // nothing is cleaned this time.
  }
  // Has to precede the steps below, which read and correct the current options this call brings
  // in.
  m_dataMgr->LoadSettings(printer, context, true);
  if (auto* full = dynamic_cast<Kppf::CDeviceModelMgr*>(manager)) {
    if (Kppf::CVlkInfo* vlk = full->GetVlkInfo()) vlk->Load(printer, context);
  }
  if (IsBidiCommunicationOn(m_dataMgr)) {
    // A named object, because a temporary would be destroyed before Execute. Locals are destroyed
    // in reverse order, so this one also outlives the control that runs the exchange.
    CBidiADCInitializer bidi(m_dataMgr);
    CADCInfomationControl run(GetParentInfo(), m_dataMgr);
    std::string address;  // not used here
    run.Execute(CADCInfomationControl::kModePageInit, address);
  }
  if (context == Kppf::CSystemUIInfo::kApplicationDocumentProperties) {
    // The sync comes first, so that ResetToPrinterDefaults judges the options as they stand after
    // it.
    Kppf::CModifyDevmode(manager, nullptr).SyncToPluginFeatures();
    ResetToPrinterDefaults();
  }
  ApplyOpenRules();
  CheckHeaderFooterLimit();

  // GetLocaleInfoW counts the terminator, so a result of 2 means exactly one character. On failure
  // (0) or with a longer separator the stored setting stays as it is.
  WCHAR separator[4] = {};
  // One character and its terminator.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4) == 2) {
    const std::string utf8 = Kppf::WideToUtf8(std::u16string(1, separator[0]));
    // A comma becomes the single byte 0x2C, which is no lead byte, and passes. A character outside
    // ASCII starts with a byte of 0xC2 or above, which can be a lead byte in the system's code
    // page; the separator is then not stored.
    if (!utf8.empty() && !IsDBCSLeadByte(static_cast<BYTE>(utf8[0]))) {
      m_dataMgr->SetCurrentOptionW("DecimalComma", std::u16string(1, separator[0]));
      // The reload follows the write, so it runs with the new separator already in place.
      if (Kppf::CForm* forms = Kppf::CForm::GetInstance(manager)) forms->ReloadAll();
    }
  }
  // Without a first snapshot an empty one stands in, and every option held now is reported as new.
  FinishPreparation(before ? *before : Kppf::SettingsSnapshot{});
}

// Compares the settings before and after the preparation, keeps the differences in m_preparation
// and writes them, with the messages, to the debugger.
void CDspBase::FinishPreparation(const Kppf::SettingsSnapshot& before) {
  const std::unique_ptr<Kppf::SettingsSnapshot> after = m_dataMgr->BackupSettings();
  const Kppf::SettingsSnapshot none;
  const Kppf::SettingsSnapshot& now = after ? *after : none;
  // Both snapshots are ordered by feature: one walk finds every feature
  // whose option differs or that only one of them holds.
  auto b = before.begin();
  auto a = now.begin();
  // With A=1, C=3 before and A=1, B=2, C=4 now, A is equal and skipped, B is smaller than C and is
  // reported as added, and C is reported as 3 -> 4.
  while (b != before.end() || a != now.end()) {
    ModelPreparation::Change change;
    // The end tests stand before the key comparisons, so a finished iterator is never
    // dereferenced. The loop condition guarantees that the other one still has an entry.
    if (a == now.end() || (b != before.end() && b->first < a->first)) {
      change = {b->first, b->second, ""};
      ++b;
    } else if (b == before.end() || a->first < b->first) {
      change = {a->first, "", a->second};
      ++a;
    } else {
      // Both iterators advance before the continue; skipping an equal pair without that would loop
      // forever.
      const bool same = a->second == b->second;
      change = {a->first, b->second, a->second};
      ++a;
      ++b;
      if (same) continue;
    }
    // Masking comes after the comparison, so a changed secret is still reported by name while its
    // values stay out of both the record and the trace.
    if (IsSecretFeature(m_dataMgr, change.feature)) change.before = change.after = "***";
    m_preparation.changes.push_back(std::move(change));
  }
  // A line reads, for example, LeafwisePrint: "On" -> "Off", after the common prefix.
  for (const ModelPreparation::Change& change : m_preparation.changes) {
    std::string line = change.feature;
    line.append(": ").append(Quoted(change.before)).append(" -> ").append(Quoted(change.after));
    TraceLine(line);
  }
  for (const ModelPreparation::Message& message : m_preparation.messages) {
    std::string line = "message ";
    line.append(Kppf::IntToString(message.number));
    if (message.queued) {
      line.append(" queued");
    } else {
      line.append(" shown, answer ").append(Kppf::IntToString(message.answer));
    }
    TraceLine(line);
  }
}

// Looks for the default in three places: the customization, the printer's own DEVMODE, and the
// feature's first "DefaultOption". The last is used when there is no DEVMODE to ask, not when the
// DEVMODE gives no answer.
bool CDspBase::GetPrinterDefaultOption(const std::string& feature, std::string& option) {
  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  Kppf::CCustomizeInfo customize(manager, nullptr);
  // Once the default is customized, this answer is final, even when it is a failure.
  if (customize.IsDefaultCustomized(feature)) return customize.GetDefaultOption(feature, option);
  // Level 2 is the one whose record carries the DEVMODE; its pointer can be null, hence the
  // separate test below.
  Kppf::CPrinterInfoBuffer info(m_dataMgr->GetPrinter(), 2);
  const PRINTER_INFO_2W* record = info.Refresh() ? info.As<PRINTER_INFO_2W>() : nullptr;
  if (record && record->pDevMode) {
    const DEVMODEW* devmode = record->pDevMode;
    const char* found = nullptr;
    // The driver's private data follows the public part, so the whole block is the sum of both:
    // 220 public and 1000 private bytes give 1220.
    const DWORD size = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
    if (FAILED(m_dataMgr->GetOptionFromDevmode(devmode, size, feature.c_str(), &found)) || !found) return false;
    // Copied into the caller's string while info, which holds the printer record, still exists.
    option = found;
    return true;
  }
  return FirstDefault(m_dataMgr, feature, option);
}

// Takes each listed feature that differs from the printer's default and asks the rules about the
// application's option. If they object, the default is set first and the solver then tries to
// bring the wanted option back.
void CDspBase::ResetToPrinterDefaults() {
  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  bool warn = false;
  for (const char* feature : kPrinterDefaultFeatures) {
    std::string current;
    if (!Reads(m_dataMgr, feature, current)) continue;
    std::string printerDefault;
    if (!GetPrinterDefaultOption(feature, printerDefault)) printerDefault.clear();
    // An option equal to the default is not put to the rules, as resetting it would change
    // nothing.
    if (current == printerDefault) continue;
    Kppf::CWhyCstInfo why;
    m_dataMgr->ApplyRulesAndClear(nullptr, 0, feature, current, why);
    // A kind of 0 means that no rule objected, and the application's option stays.
    if (why.GetKind() == 0) continue;
    // Without a default there is nothing to go back to; the solve below
    // still makes the option the application asked for stand where it can.
    if (!printerDefault.empty()) m_dataMgr->SetCurrentOption(feature, printerDefault);
    Kppf::CFinalSolutionsInfo solutions;
    // The solver is asked for the application's option, not for the default just set. Solutions
    // are written on success alone; otherwise the default stays.
    if (m_dataMgr->SolveWithLayoutRules(nullptr, 0, feature, current, solutions)) {
      SetSolutions(m_dataMgr, solutions);
    } else if (IsCustomizedDriver(manager) && solutions.HasLockedWarning()) {
      warn = true;
    }
  }
  // The loop merely raises a flag, so the user sees one message however many features were locked.
  if (warn) {
    Kppf::CCstMessage_113 message(m_dataMgr, StringDlls(), GetParentInfo());
    NoteMessage(113, false, message.Show());
  }
}

// Solves the rules for opening the sheet. In document settings it goes on with the checks of job
// type, paper, passcode, margins and poster, whose order matters because each works on options the
// previous ones may have changed.
void CDspBase::ApplyOpenRules() {
  Kppf::CFinalSolutionsInfo solutions;
  // The result is not tested: whatever solutions the call returns are written.
  m_dataMgr->SolveWithLayoutRules(nullptr, 0, "AllProp", "OPEN", solutions);
  SetSolutions(m_dataMgr, solutions);
  if (!m_owner || m_owner->GetUIMode() != Kppf::CSystemUIInfo::kDocumentSettings) return;

  QueueJobTypeMessage();
  // A posted message is handled later by the window's message loop, so the queued message does not
  // interrupt the preparation. It goes out even if nothing was queued. Without an owner window the
  // commands wait for a direct call of RunCommands.
  if (HWND owner = m_owner->GetOwnerWindow()) PostMessageW(owner, kMsgRunCommands, 0, 0);
  // This and the input bin choice come before the document rules are solved, so the solver works
  // with the corrected options.
  CheckLeafwisePrint();
  SelectAutoInputBin();
  // The same record: the document's opening solutions join those of the
  // whole sheet, and its locked-feature warning stays.
  const bool solved = m_dataMgr->SolveWithLayoutRules(nullptr, 0, "DocProp", "OPEN", solutions);
  // Solutions are withheld just in the case of an unsolved conflict with a locked feature. An
  // unsolved one without that warning still gets its solutions written in the else branch.
  if (!solved && solutions.HasLockedWarning()) {
    Kppf::CCustomizeInfo customize(m_dataMgr->GetDeviceModelMgr(), nullptr);
    for (const Kppf::CstSolution& solution : solutions.GetSolutions()) {
      // Features that may still be changed are passed over; the search is for a fixed one.
      if (!customize.IsNotChangeable(solution.feature)) continue;
      std::string current;
      if (!Reads(m_dataMgr, solution.feature, current)) continue;
      Kppf::CWhyCstInfo why;
      m_dataMgr->ApplyRulesWithMacros(nullptr, 0, solution.feature, current, why);
      if (HasPrinterPropertyCause(why.GetCauses()) || HasPrinterPropertyCause(why.GetOthers())) {
        Kppf::CCstMessage_114 message(m_dataMgr, StringDlls(), GetParentInfo());
        NoteMessage(114, false, message.Show());
        // The document's settings conflict with a printer property the
        // administrator fixed: the sheet treats them as not changeable.
        m_owner->SetPermission(false);
        // Leaves the passcode, margin and poster checks out. When the loop ends without finding
        // such a cause, they still run.
        return;
      }
    }
  } else {
    SetSolutions(m_dataMgr, solutions);
  }
  CheckSecurePasscode();
  CheckMarginEntries();
  CCstPosterChecker poster(m_dataMgr, nullptr);
  poster.SetPendingChange("DocProp", "OPEN");
  poster.CheckAndWarn("DocProp", "OPEN");
}

// True as soon as one feature in the list is of the printer property type. Callers pass the causes
// and the other features separately, and either list is enough.
bool CDspBase::HasPrinterPropertyCause(const std::vector<Kppf::CstSolution>& features) {
  for (const Kppf::CstSolution& cause : features) {
    const std::string& feature = cause.feature;
    // rfind with position 0 tests for a prefix. Names starting with "pfsst_" and "PDLKind" do not
    // count as a cause, whatever their type.
    if (feature.rfind("pfsst_", 0) == 0 || feature == kPdlKind) continue;
    std::vector<std::string> type;
    if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, "*Featuretype:", type)) && !type.empty() &&
        type.front() == "PRINTER_PROPERTY") {
      return true;
    }
  }
  return false;
}

// Queues message 16 with a proposal to go back to normal printing. It stays silent when the
// customization fixes the job type, because the proposal could not be carried out.
void CDspBase::QueueJobTypeMessage() {
  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  if (IsCustomizedDriver(manager) && Kppf::CCustomizeInfo(manager, nullptr).IsNotChangeable(kJobType)) return;
  if (!IsSamplePrintWithOneCopy() && !IsSecureJobWithoutUserID()) return;
  const Kppf::CstSettingLinkedList settings{Kppf::CstSolution{kJobType, kNormalPrint, 0}};
  // The command owns the message and carries the proposed setting with it, so it can run after
  // this method has returned.
  AddCommand(std::make_unique<CUICmd_ShowMessage>(
      std::make_unique<Kppf::CCstMessage_16>(m_dataMgr, StringDlls(), GetParentInfo(), settings)));
  NoteMessage(16, true, 0);
}

bool CDspBase::IsSamplePrintWithOneCopy() {
  return Is(m_dataMgr, kPdlKind, "QWL") && Is(m_dataMgr, kJobType, kSamplePrint) && Is(m_dataMgr, "Copies", "1");
}

// Covers sample jobs as well as secure ones, despite the name. A user ID that cannot be read gives
// false; the read must succeed and return an empty text.
bool CDspBase::IsSecureJobWithoutUserID() {
  Kppf::CCustomizeInfo customize(m_dataMgr->GetDeviceModelMgr(), nullptr);
  Kppf::CPreConfigInfo preConfig(m_dataMgr->GetPrinter());
  // A job type the administrator chose asks for its user ID in its own
  // dialog, not at the opening of the sheet.
  if (customize.IsFixedToOption(kJobType, kSamplePrint) || customize.IsFixedToOption(kJobType, kSecurePrint) ||
      customize.IsDefaultAndCurrentOption(kJobType, kSamplePrint) ||
      customize.IsDefaultAndCurrentOption(kJobType, kSecurePrint) ||
      Kppf::IsPreConfigDefaultCurrent(preConfig, kJobType, kSamplePrint, *m_dataMgr) ||
      Kppf::IsPreConfigEnforcedCurrent(preConfig, kJobType, kSamplePrint, *m_dataMgr) ||
      Kppf::IsPreConfigDefaultCurrent(preConfig, kJobType, kSecurePrint, *m_dataMgr) ||
      Kppf::IsPreConfigEnforcedCurrent(preConfig, kJobType, kSecurePrint, *m_dataMgr)) {
    return false;
  }
  if (!Is(m_dataMgr, kPdlKind, "QWL")) return false;
  if (!Is(m_dataMgr, kJobType, kSamplePrint) && !Is(m_dataMgr, kJobType, kSecurePrint)) return false;
  std::u16string userId;
  return SUCCEEDED(m_dataMgr->GetCurrentOptionW("SecurePrintUserID", userId)) && userId.empty();
}

// Checks leafwise printing against the output size and then, if the output follows the paper,
// against the paper size. If a macro cannot be evaluated, the options it would judge stay
// unchanged.
void CDspBase::CheckLeafwisePrint() {
  std::string output;
  if (!Is(m_dataMgr, kPdlKind, "QWL") || !Is(m_dataMgr, "LeafwisePrint", "On") ||
      !Reads(m_dataMgr, "OutputPaperSize", output)) {
    return;
  }
  std::vector<std::string> selectable;
  if (!m_dataMgr->EvaluateMacro("@CM_OutputPaperSize_CanSelectPaperSize", "OutputPaperSize", selectable)) return;
  // With A4 and Letter selectable and A3 set, the output size returns to its default and leafwise
  // printing goes off. It goes off even when the feature has no default to return to.
  if (!Contains(selectable, output)) {
    std::string outputDefault;
    if (FirstDefault(m_dataMgr, "OutputPaperSize", outputDefault))
      m_dataMgr->SetCurrentOption("OutputPaperSize", outputDefault);
    m_dataMgr->SetCurrentOption("LeafwisePrint", "Off");
    return;
  }
  // The paper size matters only when the output takes it over; with an output size of its own the
  // check is done.
  if (output != Kppf::CPaperInfo::kSameAsPaperSize) return;
  std::vector<std::string> forced;
  std::string paper;
  // Here the paper itself is replaced by its default and leafwise printing stays on.
  if (m_dataMgr->EvaluateMacro("@CM_PaperSize_ForcePaperType_CannotSelectBy_BypassPaperType", "PaperSize", forced) &&
      Reads(m_dataMgr, "PaperSize", paper) && Contains(forced, paper)) {
    std::string paperDefault;
    if (FirstDefault(m_dataMgr, "PaperSize", paperDefault)) m_dataMgr->SetCurrentOption("PaperSize", paperDefault);
  }
}

void CDspBase::SelectAutoInputBin() {
  if (!IsNotPostScriptPdl(m_dataMgr)) return;
  // The kind comes from the last load, not from the mode of the sheet: ApplyOpenRules calls this
  // in document settings, and the load must also have been for an application.
  if (SettingsKind(m_dataMgr->GetDeviceModelMgr()) != Kppf::CSystemUIInfo::kApplicationDocumentProperties) return;
  if (Is(m_dataMgr, "PaperTraySelectionMethod", "Application") && Is(m_dataMgr, "DefaultSource", "FormSource"))
    m_dataMgr->SetCurrentOption("InputBin", "Auto");
}

// Falls back to normal printing when the passcode is shorter than the minimum: with a minimum of
// 4, three characters are too few and four pass. An unreadable passcode changes nothing.
void CDspBase::CheckSecurePasscode() {
  if (!Is(m_dataMgr, kJobType, kSecurePrint)) return;
  std::u16string passcode;
  if (FAILED(m_dataMgr->GetCurrentOptionW("SecurePrintPasscode", passcode))) return;
  const size_t length = passcode.size();
  // The passcode is a secret: its copy lives no longer than its length is
  // needed.
  std::fill(passcode.begin(), passcode.end(), u'\0');
  passcode.clear();
  if (length >= static_cast<size_t>(GetMinPasscodeDigits(m_dataMgr))) return;
  std::string enforced;
  // Only the existence of an enforced job type counts, not its value. Such a job type is left in
  // place even with a short passcode.
  if (Kppf::CPreConfigInfo(m_dataMgr->GetPrinter()).GetEnforcedOption(kJobType, enforced)) return;
  m_dataMgr->SetCurrentOption(kJobType, kNormalPrint);
}

// Resets margin entries that leave no room on their paper. Entries without a paper, or whose paper
// cannot be resolved, are passed over unchanged.
void CDspBase::CheckMarginEntries() {
  if (!IsNotPostScriptPdl(m_dataMgr)) return;
  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  // The forms are refreshed before the loop looks up paper dimensions.
  if (Kppf::CForm* forms = Kppf::CForm::GetInstance(manager)) forms->ReloadAll();
  if (!manager) return;
  CMargins margins(m_dataMgr);
  for (int32_t entry = CMargins::kFirstEntry; entry <= CMargins::kLastPaperEntry; ++entry) {
    const std::string paper = margins.GetPaperSize(entry);
    if (paper.empty() || paper == kMarginsNotDefined) continue;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (!margins.GetMargins(entry, left, top, right, bottom)) continue;
    const std::unique_ptr<Kppf::CPaperInfo> info = Kppf::CPaperInfo::Create(*manager, paper);
    if (!info) continue;
    // Margins in tenths of a millimetre, the paper in micrometres.
    const int64_t width = (static_cast<int64_t>(info->GetPaperWidth()) + 50) / 100;
    // Adding 50 before the division rounds to the nearest tenth: 297000 micrometres give 2970.
    const int64_t length = (static_cast<int64_t>(info->GetPaperHeight()) + 50) / 100;
    // Equality counts as too large, because nothing printable would be left: on a width of 2100,
    // margins of 1000 and 1100 are reset. The sums are formed in 64 bits, so large stored values
    // cannot overflow.
    if (static_cast<int64_t>(left) + right >= width || static_cast<int64_t>(top) + bottom >= length)
      margins.ResetToDefault(entry);
  }
}

// Sets "IsEnableChangeHF" when the header and footer limit is on and the settings came from an
// application or the user lacks full access to the printer.
void CDspBase::CheckHeaderFooterLimit() {
  if (!IsNotPostScriptPdl(m_dataMgr)) return;
  const HANDLE printer = m_dataMgr->GetPrinter();
  bool fullAccess = false;
  // The level 1 record supplies the name for opening the printer again. If it cannot be read,
  // fullAccess stays false and the limit applies.
  Kppf::CPrinterInfoBuffer info(printer, 1);
  if (info.Refresh()) {
    const PRINTER_INFO_1W* record = info.As<PRINTER_INFO_1W>();
    if (record->pName) {
      // A modifiable copy, because OpenPrinterW takes its name as a non-const pointer.
      std::u16string name = record->pName;
      PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
      HANDLE full = nullptr;
      // Opening with PRINTER_ALL_ACCESS is itself the test of the user's rights; the handle serves
      // no other purpose and is closed at once.
      if (OpenPrinterW(name.data(), &full, &defaults) && full) {
        fullAccess = true;
        ClosePrinter(full);
      }
    }
  }
  const bool limited = SettingsKind(m_dataMgr->GetDeviceModelMgr()) ==
                           Kppf::CSystemUIInfo::kApplicationDocumentProperties ||
                       !fullAccess;
  if (limited && Is(m_dataMgr, "HeaderFooterLimit", "On")) m_dataMgr->SetCurrentOption("IsEnableChangeHF", "True");
}

}  // namespace sheetui
