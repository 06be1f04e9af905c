/*
 * Translates a custom paper form between the dialog's model options and FormRecord values, and
 * decides from store counts, limits and access level whether a form may be added, shared, deleted
 * or resized. Data runs from a stored record into the options through LoadCustomFormFromRecord and
 * back out through BuildCustomFormRecord. The handlers ask the handler they wrap and add their own
 * refusals, solutions or dimming. The add rule and the share state rule also meet in one
 * process-wide text, so their order decides what ResetCustomFormForNew writes.
 */
#include "ui/paper/custom_form_rules.h"

#include <algorithm>

#include "framework/constraints/cst_rule.h"
#include "framework/model/forms_database.h"
#include "framework/platform/data_mgr.h"

namespace sheetui {
namespace {

constexpr char kName[] = "CustomFormName";
constexpr char kWidth[] = "CustomFormWidth";
constexpr char kLength[] = "CustomFormLength";
constexpr char kShare[] = "ShareCustomForm";
constexpr char kAdd[] = "AddCustomForm";
constexpr char kListView[] = "CustomFormListView";
constexpr char kSizeInfo[] = "CustomFormSizeInfo";
constexpr char kSave[] = "SaveCustomForm";
constexpr char kNone[] = "None";
// Rules merge this with std::max, so a wrapped handler's 5 becomes 8 while its 9 stays 9.
constexpr int32_t kDimmed = 8;

std::string& ShareDefault() {
  static std::string text = "On";
  return text;
}

std::u16string NewFormName(Kppf::IDataMgr* dataMgr) {
  std::u16string dlls, name;
  dataMgr->GetResourceDllName("String", dlls);
  if (!dataMgr->LoadStringFromDlls(dlls, kNewCustomFormNameId, name)) name.clear();
  return name;
}

// The stored form "CustomFormListView" names; false for "None" or none.
bool SelectedForm(Kppf::IDataMgr* dataMgr, Kppf::CForm* forms, Kppf::FormRecord& record) {
  std::string key;
  // The null test comes first because the lookup goes through forms; a key that names no stored
  // form ends as false there.
  if (!forms || dataMgr->GetCurrentOption(kListView, key) != S_OK || key == kNone) return false;
  return forms->FindFormByOptionName(key, record);
}

}  // namespace

std::string CurrentOptionOf(Kppf::IDataMgr* dataMgr, const char* feature) {
  std::string option;
  // An unreadable option thus equals neither "On" nor "Off"; BuildCustomFormRecord takes such a
  // share setting as per user.
  if (dataMgr->GetCurrentOption(feature, option) != S_OK) option.clear();
  return option;
}

const std::string& DefaultShareText() { return ShareDefault(); }
void SetDefaultShareText(const std::string& text) { ShareDefault() = text; }

CustomFormStores ReadCustomFormStores(Kppf::CForm* forms, Kppf::IDataMgr* dataMgr) {
  CustomFormStores stores;
  // Without a CForm every count and limit stays 0, and since 0 >= 0 reads as full, the add rule
  // answers both "On" and "Off" with WARNING_100.
  if (!forms) return stores;
  stores.local = forms->CountLocalForms();
  stores.shared = forms->CountCommonForms();
  stores.maxLocal = forms->GetMaxLocalForms(dataMgr);
  stores.maxShared = forms->GetMaxCommonForms(dataMgr);
  stores.accessLevel = forms->GetDatabaseAccessLevel();
  return stores;
}

void LoadCustomFormFromRecord(Kppf::IDataMgr* dataMgr, const Kppf::FormRecord& record) {
  dataMgr->SetCurrentOptionW(kName, record.FormName);
  // Integer division drops what is below a tenth of a millimetre: 210049 loads as 2100 and would
  // be built again as 210000, so a load followed by a build need not give the same record.
  dataMgr->SetCurrentOptionInt(kWidth, record.PaperDimension.width / 100);
  dataMgr->SetCurrentOptionInt(kLength, record.PaperDimension.length / 100);
  dataMgr->SetCurrentOption(kShare, record.FormType == Kppf::kFormTypeCommon ? "On" : "Off");
  dataMgr->SetCurrentOption(kListView, record.OptionName);
  dataMgr->SetCurrentOptionW(kSizeInfo, record.DisplayText);
  dataMgr->SetCurrentOption(kSave, "Disable");
  dataMgr->SetCurrentOption(kAdd, "Off");
}

void ResetCustomFormForNew(Kppf::IDataMgr* dataMgr) {
  dataMgr->SetCurrentOptionW(kName, NewFormName(dataMgr));
  dataMgr->SetCurrentOptionInt(kWidth, 2100);
  dataMgr->SetCurrentOptionInt(kLength, 2970);
  dataMgr->SetCurrentOption(kShare, DefaultShareText());
  dataMgr->SetCurrentOption(kListView, kNone);
  dataMgr->SetCurrentOptionW(kSizeInfo, u"");
  dataMgr->SetCurrentOption(kSave, "Disable");
}

void BuildCustomFormRecord(Kppf::IDataMgr* dataMgr, Kppf::FormRecord& record) {
  record = Kppf::FormRecord{};
  if (dataMgr->GetCurrentOptionW(kName, record.FormName) != S_OK) record.FormName.clear();
  int32_t width = 0, length = 0;
  if (dataMgr->GetCurrentOptionInt(kWidth, width) != S_OK) width = 0;
  if (dataMgr->GetCurrentOptionInt(kLength, length) != S_OK) length = 0;
  // Micrometres; a size beyond what 32 bits hold is held at their limit.
  auto micrometres = [](int32_t tenths) {
    // Widening comes before the multiplication, because 2147483647 * 100 would overflow int32_t.
    // 21474836 is the largest input that passes unclamped, as 2147483600.
    const int64_t value = int64_t{tenths} * 100;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  };
  record.PaperDimension = {micrometres(width), micrometres(length)};
  // Length goes second and width third: boxes of 1005 and 2970 give {0, 297000, 100500, 0}.
  record.ImageableArea = {0, record.PaperDimension.length, record.PaperDimension.width, 0};
  record.FormType = CurrentOptionOf(dataMgr, kShare) == "On" ? Kppf::kFormTypeCommon : Kppf::kFormTypeLocal;
}

bool CustomFormListChanged(const std::vector<Kppf::FormRecord>& shown, const std::vector<Kppf::FormRecord>& stored) {
  // The loop indexes both lists by the length of shown, so unequal lengths have to be settled
  // first.
  if (shown.size() != stored.size()) return true;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!(shown[i] == stored[i]) || shown[i].DisplayText != stored[i].DisplayText) return true;
  }
  return false;
}

bool IsAcceptableCustomFormName(const std::u16string& name) {
  return !name.empty() && name[0] != u' ' && name[0] != u'\\';
}

void PrepareCustomFormModel(Kppf::IDataMgr* dataMgr, Kppf::CForm* forms, bool documentMode) {
  const std::string paper = CurrentOptionOf(dataMgr, "PaperSize");
  Kppf::FormRecord record;
  if (forms && !paper.empty() && forms->FindFormByOptionName(paper, record)) {
    LoadCustomFormFromRecord(dataMgr, record);
    return;
  }
  int32_t width = 2100, length = 2970;
  if (paper == "SpecifySize") {
    // Each side falls back on its own: a readable width of 1480 with an unreadable length gives
    // 1480 x 2970.
    if (dataMgr->GetCurrentOptionInt("CustomPageWidth", width) != S_OK) width = 2100;
    if (dataMgr->GetCurrentOptionInt("CustomPageLength", length) != S_OK) length = 2970;
  }
  dataMgr->SetCurrentOptionW(kName, NewFormName(dataMgr));
  dataMgr->SetCurrentOptionInt(kWidth, width);
  dataMgr->SetCurrentOptionInt(kLength, length);
  dataMgr->SetCurrentOption(kShare, "On");
  dataMgr->SetCurrentOption(kListView, kNone);
  dataMgr->SetCurrentOptionW(kSizeInfo, u"");
  std::string add = "Off";
  if (documentMode) {
    const CustomFormStores s = ReadCustomFormStores(forms, dataMgr);
    // Only the shared store is asked here; room per user does not turn adding on.
    if (s.shared < s.maxShared) add = "On";
    if (s.accessLevel == Kppf::kFormAccessNone) dataMgr->SetCurrentOption(kShare, "Off");
  }
  dataMgr->SetCurrentOption(kAdd, add);
}

// ---------------------------------------------------------------- add

CCstHandler_AddCustomForm::CCstHandler_AddCustomForm(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr,
                                                     Kppf::CForm* forms)
    : CCstHandler_Override(main), m_dataMgr(dataMgr), m_forms(forms) {}

// The verdict is in why, not in the return value: once the limits are checked the result is false
// even when the form fits, and why then stays as the wrapped handler left it.
bool CCstHandler_AddCustomForm::ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                   const std::string& option, Kppf::CWhyCstInfo& why) {
  if (!CCstHandler_Override::ApplyRulesAndClear(devmode, size, feature, option, why)) return false;
  // The option argument is not consulted; "On" in the model is taken to mean that the box is being
  // turned off, which no store limit can stop.
  if (CurrentOptionOf(m_dataMgr, kAdd) == "On") return true;
  const CustomFormStores s = ReadCustomFormStores(m_forms, m_dataMgr);
  const std::string share = CurrentOptionOf(m_dataMgr, kShare);
  if (s.shared >= s.maxShared && s.local < s.maxLocal) {
    // Set even when sharing is already off, so a reset before the next share state query starts
    // per user. With limits of 12 and 8, counts of 12 shared and 3 per user come here.
    SetDefaultShareText("Off");
    if (share == "On") {
      why.SetKind(Kppf::kCstSelection);
      why.AddResult(kShare, "Off", Kppf::kCstSelection);
      why.SetText("WARNING_99");
    }
    return false;
  }
  if (s.shared >= s.maxShared && s.local >= s.maxLocal && share == "On") {
    why.SetKind(Kppf::kCstNotAllow);
    why.SetText("WARNING_100");
    return false;
  }
  // What arrives here has shared room, or has both stores full with sharing not "On". With 8 of 8
  // per user and 2 of 12 shared, "On" goes through at access level 3 while "Off" is refused below.
  if (s.local < s.maxLocal || share != "Off") {
    if (s.accessLevel == Kppf::kFormAccessNone) {
      why.SetKind(Kppf::kCstSilentChange);
      why.AddResult(kShare, "Off", Kppf::kCstSilentChange);
    }
  } else {
    why.SetKind(Kppf::kCstNotAllow);
    why.SetText("WARNING_100");
  }
  return false;
}

bool CCstHandler_AddCustomForm::Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                      const std::string& option, Kppf::CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::Solve(devmode, size, feature, option, solutions)) return false;
  const CustomFormStores s = ReadCustomFormStores(m_forms, m_dataMgr);
  // The rule refuses L >= ML before a solve is asked for, so "<=" here
  // answers the same as "<" would.
  if (s.shared >= s.maxShared && s.local <= s.maxLocal && CurrentOptionOf(m_dataMgr, kShare) == "On")
    solutions.SetSolution(kShare, "Off");
  if (s.accessLevel == Kppf::kFormAccessNone) solutions.SetSolution(kShare, "Off");
  return true;
}

// ---------------------------------------------------------------- share

CCstHandler_ShareCustomForm::CCstHandler_ShareCustomForm(Kppf::ICstHandler* main, Kppf::CForm* forms,
                                                         Kppf::IDataMgr* dataMgr)
    : CCstHandler_Override(main), m_forms(forms), m_dataMgr(dataMgr) {}

// Asking for the state has a side effect: it undoes the add rule's "Off", so a reset that is to
// start per user must run before the next query.
int32_t CCstHandler_ShareCustomForm::GetFeatureState(const std::string& feature) {
  SetDefaultShareText("On");
  int32_t state = CCstHandler_Override::GetFeatureState(feature);
  const CustomFormStores s = ReadCustomFormStores(m_forms, m_dataMgr);
  if (s.accessLevel == Kppf::kFormAccessNone) state = std::max(state, kDimmed);
  // With both stores full this does not dim the box, because the per-user half of the test fails.
  if (s.shared >= s.maxShared && s.local < s.maxLocal && CurrentOptionOf(m_dataMgr, kAdd) == "On")
    state = std::max(state, kDimmed);
  return state;
}

// ---------------------------------------------------------------- delete

CCstHandler_DeleteCustomForm::CCstHandler_DeleteCustomForm(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr,
                                                           Kppf::CForm* forms)
    : CCstHandler_Override(main), m_dataMgr(dataMgr), m_forms(forms) {}

int32_t CCstHandler_DeleteCustomForm::GetFeatureState(const std::string& feature) {
  int32_t state = CCstHandler_Override::GetFeatureState(feature);
  Kppf::FormRecord record;
  // A true result also guarantees that m_forms is not null, which the next line relies on.
  if (!SelectedForm(m_dataMgr, m_forms, record)) return state;
  const DWORD level = m_forms->GetDatabaseAccessLevel();
  // Level 1 holds back shared forms whatever their flags; level 2 goes by the flags alone, so an
  // ordinary shared form can still be deleted there.
  if ((level == Kppf::kFormAccessNone && record.FormType == Kppf::kFormTypeCommon) ||
      (level == Kppf::kFormAccessAddOnly && record.FormFlags == FORM_PRINTER)) {
    state = std::max(state, kDimmed);
  }
  return state;
}

// ---------------------------------------------------------------- sizes

CCstHandler_Decimal_CustomForm::CCstHandler_Decimal_CustomForm(Kppf::ICstHandler* main, Kppf::CForm* forms,
                                                               Kppf::IDataMgr* dataMgr)
    : CCstHandler_Override(main), m_forms(forms), m_dataMgr(dataMgr) {}

int32_t CCstHandler_Decimal_CustomForm::GetFeatureState(const std::string& feature) {
  int32_t state = CCstHandler_Override::GetFeatureState(feature);
  Kppf::FormRecord record;
  // SelectedForm has to come first: it fills record and rules out a null m_forms.
  if (SelectedForm(m_dataMgr, m_forms, record) && !m_forms->CanModifyForm(record, m_forms->GetDatabaseAccessLevel()))
    state = std::max(state, kDimmed);
  return state;
}

// ---------------------------------------------------------------- messages

std::unique_ptr<Kppf::CCstMessage> CCstMessageCreator_AddCustomForm::CreateByKind(int32_t kind,
                                                                                  const std::string& extraKey) {
  // The key decides, and kind is ignored for these two. The strings must match the ones
  // ApplyRulesAndClear puts into why.
  if (extraKey == "WARNING_99") return std::make_unique<Kppf::CCstMessage_99>(m_dataMgr, m_stringDlls, m_owner);
  if (extraKey == "WARNING_100") return std::make_unique<Kppf::CCstMessage_100>(m_dataMgr, m_stringDlls, m_owner);
  return Kppf::CCstMessageCreator::CreateByKind(kind, extraKey);
}

}  // namespace sheetui
