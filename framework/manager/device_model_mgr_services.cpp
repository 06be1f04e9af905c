// CDeviceModelMgr services: stored settings and the resets after a load,
// storage kinds, the print-time constraint rules, font and device-font
// passthroughs, the flags computed at initialisation, and the settings-by-id
// operations that a plain manager does not serve.
#include <array>
#include <cstring>
#include <exception>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/constraints/constraint_engine.h"
#include "framework/constraints/cst_handler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_cache.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/devmode_emulation.h"
#include "framework/settings/feature.h"
#include "framework/settings/vlk_info.h"

namespace Kppf {

namespace {

// Settings types with a meaning of their own here.
constexpr int32_t kSettingsTypeJob = 4;
constexpr int32_t kSettingsTypeFavorite = 5;
constexpr int32_t kSettingsTypeTemporary = 6;

// Storage kinds (the settings stores' indexes); kStorageNone for none.
constexpr int32_t kStoragePrinterData = 1;
constexpr int32_t kStorageDocProperty = 2;
constexpr int32_t kStoragePrinterProperty = 3;
constexpr int32_t kStoragePopup = 4;
constexpr int32_t kStorageOemDevmode = 5;
constexpr int32_t kStorageTemporary = 6;
constexpr int32_t kStorageDeviceOptions = 7;
constexpr int32_t kStorageDeviceCommunication = 8;
// Highest of the kinds, so GetStorageKind can tell a real kind by a plain less-than test; a new
// kind has to stay below it. Some numbers match the settings types above (4, 5 and 6), but the two
// sets are unrelated and must not be mixed.
constexpr int32_t kStorageNone = 9;

// A reset may overwrite a value in this store state (loaded while no
// location held it) and in kStoreStateNotLoaded; never one that was loaded
// from a location or changed.
constexpr int32_t kStoreStateLoadedWithoutSource = 0;

// A feature state from this value on is not selectable.
constexpr int32_t kFirstUnselectableState = 8;

// The features whose defaults come back after every load under a standard
// driver (a customised driver resets every feature).
constexpr std::array<std::string_view, 18> kSpecialFeatureNames = {
    "PaperSize",
    "OutputPaperSize",
    "BookletOutputPaperSize",
    "SPPaperSize",
    "SPPaperSize2nd",
    "AccountingSystem",
    "wmPreviewPaperSize",
    "wmLogfont",
    "FormFolder",
    "MarginsEntry1_PaperSize",
    "MarginsEntry2_PaperSize",
    "MarginsEntry3_PaperSize",
    "MarginsEntry4_PaperSize",
    "MarginsEntry5_PaperSize",
    "MarginsEntry6_PaperSize",
    "Units",
    "RegionalPaperSetting",
    "SwitchPaperSize",
};

// Kept across a temporary (type 6) load.
constexpr char kRegionalPaperSetting[] = "RegionalPaperSetting";

// The text of an attribute answer of a device font: narrow texts as they
// are, wide texts in UTF-8, a DWORD in decimal, other data as its bytes.
std::string AttributeText(DWORD type, const void* data, DWORD size) {
  // An answer without data becomes an empty string, whatever its type and size say.
  if (data == nullptr) return {};
  if (type == kADT_UNICODE) {
    const auto* text = static_cast<const WCHAR*>(data);
    // The size counts bytes, so it is turned into whole characters first: 7 bytes give 3 units and
    // the odd byte is ignored. The scan then stops at the first zero or at that limit, so the text
    // needs no terminator.
    const size_t units = size / sizeof(WCHAR);
    size_t length = 0;
    while (length < units && text[length] != u'\0') ++length;
    return WideToUtf8(std::u16string(text, length));
  }
  // An answer marked as a DWORD but shorter than one falls through to the byte text below instead
  // of being read past its end.
  if (type == kADT_DWORD && size >= sizeof(DWORD)) {
    DWORD value = 0;
    // Copied rather than read through a cast pointer, because the data need not be aligned for a
    // DWORD.
    std::memcpy(&value, data, sizeof(value));
    return std::to_string(value);
  }
  const auto* text = static_cast<const char*>(data);
  // Bounded by the size, so an unterminated block is taken whole, while one with a zero byte ends
  // there.
  const size_t length = strnlen(text, size);
  return std::string(text, length);
}

// The main constraint handler that `engine` makes of the process-wide
// description for `printer`; null when there is no description or no
// constraint handling.
std::unique_ptr<ICstHandler> CreateMainCstHandler(IConstraintEngine& engine, HANDLE printer,
                                                  CDeviceModelMgr* manager) {
  CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = CDXDSingleton::Instance().GetDescription(printer);
  } catch (const std::exception&) {
    // A description that cannot be had is treated like a missing one: callers see only a null
    // handler and carry on without constraints.
    return nullptr;
  }
  if (description == nullptr) return nullptr;
  return engine.CreateHandler(description, manager);
}

}  // namespace

// ---- Stored settings.

bool CDeviceModelMgr::SaveSettings(HANDLE printer, int32_t settingsType) {
  // A favorite goes to three models: the public devmode and the core driver save it under the name
  // held in the SettingName option, and the plug-in saves it below as it does any other type.
  // Without that name the first two are skipped and the plug-in still saves.
  if (settingsType == kSettingsTypeFavorite) {
    std::u16string name;
    if (GetCurrentOptionW("SettingName", name) == S_OK) {
      if (CDeviceModel* model = m_models.GetModel(kModelPublicDevmode)) model->SaveFavorite(printer, name);
      if (CDeviceModel* model = m_models.GetModel(kModelCoreDriver)) model->SaveFavorite(printer, name);
    }
  }
  // The result speaks for the plug-in model alone; what the two other models did with a favorite
  // is not reported.
  CDeviceModel* plugIn = m_models.GetModel(kModelPlugIn);
  if (plugIn == nullptr) return false;
  return plugIn->SaveSettings(printer, settingsType);
}

// The order matters: the models load first, then the resets run, since they decide by the store
// states the load left behind. The settings type is recorded last, so code that runs during the
// load or the resets still sees the type of the load before.
void CDeviceModelMgr::LoadSettings(HANDLE printer, int32_t settingsType, bool mark) {
  if (settingsType == kSettingsTypeFavorite) {
    std::u16string name;
    if (GetCurrentOptionW("SettingName", name) == S_OK) {
      if (CDeviceModel* model = m_models.GetModel(kModelPublicDevmode)) model->LoadFavorite(printer, name);
      if (CDeviceModel* model = m_models.GetModel(kModelCoreDriver)) model->LoadFavorite(printer, name);
    }
  }
  if (CDeviceModel* plugIn = m_models.GetModel(kModelPlugIn)) plugIn->LoadSettings(printer, settingsType);
  // A favorite is left exactly as it was loaded; all other types get their defaults back where
  // IsResettable allows it.
  if (settingsType != kSettingsTypeFavorite) ResetFeaturesAfterLoad(settingsType);
  // Passing false does not clear the mark, so one set by an earlier load stays.
  if (mark) m_jobLoadMark = true;
  SetLastSettingsType(settingsType);
}

bool CDeviceModelMgr::IsJobLoadMarked() { return m_jobLoadMark; }

int32_t CDeviceModelMgr::GetLastSettingsType() { return m_lastSettingsType; }

void CDeviceModelMgr::SetLastSettingsType(int32_t settingsType) { m_lastSettingsType = settingsType; }

// ---- Fonts.

HRESULT CDeviceModelMgr::GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) {
  CDeviceModel* core = m_models.GetModel(kModelCoreDriver);
  if (core == nullptr) return E_FAIL;
  return core->GetFontSubstitution(trueTypeFont, deviceFont);
}

HRESULT CDeviceModelMgr::SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) {
  CDeviceModel* core = m_models.GetModel(kModelCoreDriver);
  if (core == nullptr) return E_FAIL;
  return core->SetFontSubstitution(trueTypeFont, deviceFont);
}

// Appends to the caller's list without clearing it. Any failure code of the plug-in is reported as
// E_FAIL.
HRESULT CDeviceModelMgr::EnumDeviceFonts(std::vector<std::string>& fonts) {
  CDeviceModel* plugIn = m_models.GetModel(kModelPlugIn);
  if (plugIn == nullptr) return E_FAIL;
  const char** names = nullptr;
  DWORD count = 0;
  if (FAILED(plugIn->EnumDeviceFonts(&names, &count))) return E_FAIL;
  // Success without an array means there are no device fonts, which is not an error.
  if (names == nullptr) return S_OK;
  for (DWORD i = 0; i < count; ++i) {
    if (names[i] != nullptr) fonts.emplace_back(names[i]);
  }
  return S_OK;
}

HRESULT CDeviceModelMgr::GetSubstFontNames(const std::string& font, std::list<std::u16string>& names) {
  CDeviceModel* plugIn = m_models.GetModel(kModelPlugIn);
  if (plugIn == nullptr) return E_FAIL;
  CDDAttribute node;
  // Only S_OK counts here, so another success code also ends in E_FAIL, with the caller's list
  // untouched.
  if (plugIn->GetDeviceFontAttributeNode(font.c_str(), "*SubstFont:", node) != S_OK) return E_FAIL;
  std::vector<std::u16string> texts;
  const HRESULT hr = node.GetStrings("*rcNameID:", texts);
  // Texts are appended before the result is looked at, so the caller gets whatever GetStrings
  // delivered along with its own result code.
  names.insert(names.end(), texts.begin(), texts.end());
  return hr;
}

HRESULT CDeviceModelMgr::GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                                std::vector<std::string>& values) {
  DWORD type = 0;
  const void* data = nullptr;
  DWORD size = 0;
  const HRESULT hr = GetDeviceFontAttributeA(font.c_str(), attribute.c_str(), &type, &data, &size);
  // Any success code passes, and then exactly one value is appended, an empty string if the answer
  // carried no data.
  if (FAILED(hr)) return hr;
  values.push_back(AttributeText(type, data, size));
  return hr;
}

HRESULT CDeviceModelMgr::GetDeviceFontAttributeA(const char* font, const char* attribute, DWORD* type,
                                                 const void** data, DWORD* size) {
  CDeviceModel* plugIn = m_models.GetModel(kModelPlugIn);
  if (plugIn == nullptr) return E_FAIL;
  return plugIn->GetDeviceFontAttribute(font, attribute, type, data, size);
}

// ---- Flags computed at initialisation.

bool CDeviceModelMgr::GetInitMode() { return m_initMode; }

// The option can only switch emulation off. With "Off" the answer is false whatever the
// configuration says; with any other text, or no such option, formdbMode decides, and a missing
// configuration counts as no.
bool CDeviceModelMgr::IsDevmodeEmulation() {
  std::string option;
  if (GetCurrentOption("DevmodeEmulation", option) == S_OK && option == "Off") return false;
  return m_dmeConfig != nullptr && m_dmeConfig->formdbMode == 1;
}

CVlkInfo* CDeviceModelMgr::GetVlkInfo() { return m_vlkInfo.get(); }

bool CDeviceModelMgr::IsCustomizedDriver() { return m_customizedDriver; }

// ---- Settings by DDM id: a plain manager serves no id.

HRESULT CDeviceModelMgr::SetValue(DEVMODEW*, DWORD, WORD, int32_t) { return E_FAIL; }
// The refusals in this group leave their output parameters untouched, so a caller must check the
// result before reading them.
HRESULT CDeviceModelMgr::GetValue(const DEVMODEW*, DWORD, WORD, int32_t*) { return E_FAIL; }
HRESULT CDeviceModelMgr::SetStringA(DEVMODEW*, DWORD, WORD, const char*, DWORD) { return E_FAIL; }
HRESULT CDeviceModelMgr::GetStringPtr(const DEVMODEW*, DWORD, WORD, const WCHAR**) { return E_FAIL; }
HRESULT CDeviceModelMgr::GetStringA(const DEVMODEW*, DWORD, WORD, char*, DWORD*) { return E_FAIL; }
HRESULT CDeviceModelMgr::SetLogFontW(WORD, LOGFONTW) { return E_FAIL; }
HRESULT CDeviceModelMgr::SetLogFontA(WORD, LOGFONTA) { return E_FAIL; }
HRESULT CDeviceModelMgr::GetLogFontW(WORD, LOGFONTW*) { return E_FAIL; }
HRESULT CDeviceModelMgr::GetLogFontA(WORD, LOGFONTA*) { return E_FAIL; }
void CDeviceModelMgr::GetDdmIds(std::vector<WORD>&) {}
DWORD CDeviceModelMgr::GetValueSize(WORD, int32_t*) { return 0; }
bool CDeviceModelMgr::GetValueList(WORD, std::vector<int32_t>&) { return false; }

// ---- Print-time constraints.

bool CDeviceModelMgr::ApplyPrintingConstraints() {
  // Loaded even if the constraints are then skipped, and with the resets that follow a load. The
  // false keeps this load from setting the job mark.
  LoadSettings(m_printer, kSettingsTypeJob, false);
  if (SkipPrintingConstraints()) return false;
  CFinalSolutionsInfo solutions;
  // EvaluateStartConstraints gives up only before it sets an option, so a false here means that no
  // constraint has changed the settings just loaded.
  if (!EvaluateStartConstraints(solutions)) return false;
  return ApplySolutions(solutions);
}

bool CDeviceModelMgr::RefreshConstraintStates() {
  // The handler is made on first need and kept for later calls, shared with
  // EvaluateStartConstraints. A failed attempt leaves it null, so the next call tries again.
  if (m_constraints == nullptr) m_constraints = CreateMainCstHandler(*m_engine, m_printer, this);
  if (m_constraints == nullptr) return false;
  m_constraints->RefreshFeatureStates();
  return true;
}

bool CDeviceModelMgr::IsFeatureSelectable(const char* feature) {
  // Without a handler nothing can forbid a feature, so it counts as selectable. The refresh runs
  // only when no handler exists yet; otherwise the state is read as the handler holds it, and a
  // caller wanting fresh states calls RefreshConstraintStates itself.
  if (m_constraints == nullptr && !RefreshConstraintStates()) return true;
  // State 7 is still selectable, state 8 is not. A null name is looked up as an empty one.
  return m_constraints->GetFeatureState(feature != nullptr ? feature : std::string()) < kFirstUnselectableState;
}

void CDeviceModelMgr::SetRequestedPaperSize(int16_t paperSize, int32_t paperSizeSet) {
  m_requestedPaperSize = paperSize;
  m_requestedPaperSizeSet = paperSizeSet;
}

void CDeviceModelMgr::GetRequestedPaperSize(int16_t& paperSize, int32_t& paperSizeSet) {
  paperSize = m_requestedPaperSize;
  paperSizeSet = m_requestedPaperSizeSet;
}

bool CDeviceModelMgr::SkipPrintingConstraints() { return false; }

bool CDeviceModelMgr::EvaluateStartConstraints(CFinalSolutionsInfo& solutions) {
  if (m_constraints == nullptr) m_constraints = CreateMainCstHandler(*m_engine, m_printer, this);
  if (m_constraints == nullptr) return false;
  {
    // This second handler works on top of the main one, which must outlive it; the enclosing block
    // releases it before the main solve starts.
    std::unique_ptr<ICstHandler> outputBin = m_engine->CreateOutputBinHandler(m_constraints.get(), this);
    if (outputBin == nullptr) return false;
    CFinalSolutionsInfo binSolutions;
    outputBin->Solve(nullptr, 0, "", "", binSolutions);
    const std::vector<CstSolution>& derived = binSolutions.GetSolutions();
    // One derived solution is applied and none is fine, but two or more leave no single answer, so
    // the whole evaluation stops before anything is set.
    if (derived.size() > 1) return false;
    // Set before the solve below, so that the START rules run with this choice already made.
    if (derived.size() == 1) SetCurrentOption(derived.front().feature, derived.front().option);
  }
  // True from here means that the rules were run, not that they found something: an empty set is a
  // valid outcome, and ApplySolutions then changes nothing.
  m_constraints->Solve(nullptr, 0, "Printing", "START", solutions);
  return true;
}

bool CDeviceModelMgr::ApplySolutions(CFinalSolutionsInfo& solutions) {
  // A copy: a change may run rules that touch the caller's set.
  const std::vector<CstSolution> list = solutions.GetSolutions();
  // Applied in list order, so if a feature occurs twice the later option is set last. Results of
  // single changes are not checked.
  for (const CstSolution& solution : list) SetCurrentOption(solution.feature, solution.option);
  return true;
}

// ---- Resets after a load.

void CDeviceModelMgr::ResetFeaturesAfterLoad(int32_t settingsType) {
  // Both branches only choose the candidates. ResetFeatureToDefault asks IsResettable again for
  // each name, so even a customised driver does not overwrite everything.
  if (IsCustomizedDriver()) {
    ResetAllFeatures();
  } else {
    ResetSpecialFeatures(settingsType);
  }
}

void CDeviceModelMgr::ResetSpecialFeatures(int32_t settingsType) {
  // A copy: a reset must not depend on the vector staying put.
  const std::vector<std::string> names = m_specialFeatureNames;
  for (const std::string& name : names) {
    // Only this type skips the feature; after a job load, for example, it is reset like the other
    // names.
    if (settingsType == kSettingsTypeTemporary && name == kRegionalPaperSetting) continue;
    ResetFeatureToDefault(name);
  }
}

void CDeviceModelMgr::ResetAllFeatures() {
  std::vector<std::string> names;
  names.reserve(m_features.size());
  // Names are gathered first, so that no iterator into m_features is held while the resets change
  // options.
  for (const auto& entry : m_features) names.push_back(entry.first);
  for (const std::string& name : names) ResetFeatureToDefault(name);
}

// Three gates in turn: the feature must be in the special table or have a customised default under
// a customised driver, it must have a storage kind, and its store state must show that no stored
// or changed value would be lost. Under a standard driver, a name in m_specialFeatureNames that is
// missing from the table is therefore dropped here.
bool CDeviceModelMgr::IsResettable(const std::string& feature) {
  if (!IsSpecialFeature(feature)) {
    if (!IsCustomizedDriver()) return false;
    CCustomizeInfo customize(this, nullptr);
    if (!customize.IsDefaultCustomized(feature)) return false;
  }
  int32_t kind = kStorageNone;
  // A feature without a kind has no store whose state could be asked, so its value is left alone.
  if (!GetStorageKind(kind, feature)) return false;
  CDeviceModel* plugIn = m_models.GetModel(kModelPlugIn);
  if (plugIn == nullptr) return false;
  const int32_t state = plugIn->GetStoreState(kind, feature);
  return state == kStoreStateLoadedWithoutSource || state == kStoreStateNotLoaded;
}

// The match is exact, including upper and lower case.
bool CDeviceModelMgr::IsSpecialFeature(const std::string& feature) {
  for (std::string_view name : kSpecialFeatureNames) {
    if (name == feature) return true;
  }
  return false;
}

void CDeviceModelMgr::ResetFeatureToDefault(const std::string& feature) {
  if (!IsResettable(feature)) return;
  // A binary default (a font record, a zero-filled block) is stored as its
  // bytes: as text it would end at its first zero byte.
  if (CFeature* object = FindFeature(feature.c_str())) {
    DWORD type = 0, size = 0;
    const void* data = nullptr;
    // All three conditions must hold for the binary path; a text default, or a binary one without
    // data, goes on to the text lookup below.
    if (object->GetFeatureAttribute("DefaultOption", &type, &data, &size) == S_OK && type == kADT_BINARY && data) {
      SetBinaryValue(feature, static_cast<const BYTE*>(data), size);
      return;
    }
  }
  std::vector<std::string> values;
  // Without a default the current value stays. If several are listed, the first is used.
  if (GetFeatureAttribute(feature, "DefaultOption", values) != S_OK || values.empty()) return;
  SetCurrentOption(feature, values.front());
}

// ---- Storage kinds.

bool CDeviceModelMgr::GetStorageKind(int32_t& kind, const std::string& feature) {
  // Set before the first exit, so every false return leaves the caller with kStorageNone. For
  // example, EXTERNAL with POPUP gives 4, which is below 9 and returns true, while EXTERNAL with
  // an unknown subtype stays at 9 and returns false.
  kind = kStorageNone;

  // Features mirrored from the core driver are stored by it.
  std::string pdl;
  // The option selects which keyword map marks a feature as mirrored. If it cannot be read, this
  // check is skipped and the data type alone decides; if it reads as an unlisted text, no feature
  // gets a kind.
  if (GetCurrentOption("PDLKind", pdl) == S_OK) {
    const char* map = nullptr;
    if (pdl == "PS") {
      map = "*PPDKeywordMap:";
    } else if (pdl == "PCL" || pdl == "QWL" || pdl == "TRNL") {
      map = "*GPDKeywordMap:";
    } else {
      return false;
    }
    std::vector<std::string> mapped;
    // Finding the map entry is enough; its content does not matter.
    if (GetFeatureAttribute(feature, map, mapped) == S_OK) return false;
  }

  std::vector<std::string> dataType;
  if (GetFeatureAttribute(feature, "*OEMDataType:", dataType) != S_OK || dataType.empty()) return false;
  const std::string& storage = dataType.front();
  if (storage == "PRINTERDATA") {
    kind = kStoragePrinterData;
  } else if (storage == "OEMDM") {
    kind = kStorageOemDevmode;
  } else if (storage == "TEMPORARY") {
    kind = kStorageTemporary;
  } else if (storage == "EXTERNAL") {
    std::vector<std::string> sub;
    // A missing subtype falls back to the document property store, but a subtype that is present
    // and unknown does not: it keeps kStorageNone.
    if (GetFeatureAttribute(feature, "*Featuretype:", sub) != S_OK || sub.empty()) {
      kind = kStorageDocProperty;
    } else if (sub.front() == "POPUP") {
      kind = kStoragePopup;
    } else if (sub.front() == "PRINTER_PROPERTY") {
      kind = kStoragePrinterProperty;
    } else if (sub.front() == "DOC_PROPERTY") {
      kind = kStorageDocProperty;
    }
  } else if (storage == "EXTERNAL_PRINTERDATA") {
    std::vector<std::string> sub;
    // Same pattern as above with another attribute: a missing property means device options, an
    // unknown one means no kind.
    if (GetFeatureAttribute(feature, "*FeatureProperty:", sub) != S_OK || sub.empty()) {
      kind = kStorageDeviceOptions;
    } else if (sub.front() == "DEVICE_COMMUNICATION") {
      kind = kStorageDeviceCommunication;
    } else if (sub.front() == "DEVICE_OPTIONS") {
      kind = kStorageDeviceOptions;
    }
  }
  // "OEMDM_MUST" and unknown texts keep kStorageNone: the DEVMODE store is
  // never named here.
  return kind < kStorageNone;
}

}  // namespace Kppf
