/*
 * Reads and writes one print feature's options and attributes through device models, with
 * customised defaults laid over them. CFeature's Get, Set and Enum methods settle the customised
 * cases, then hand over to Read, Write and model steps that CFeature_PlugIn replaces. The base
 * steps for options try the plug-in, core driver and public devmode models in turn. A mirrored
 * plug-in feature uses a core driver keyword instead, translating option names both ways through a
 * map filled at construction. Answers built here point into strings and vectors the feature owns,
 * so they last no longer than it does.
 */
#include "framework/settings/feature.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/platform/value_scrambler.h"
#include "framework/settings/feature_owner.h"

namespace Kppf {
namespace {

constexpr const char kCustomizeFlag[] = "*CustomizeFlag:";
constexpr const char kCustomizedDefault[] = "*CustomizedDefault:";
constexpr const char kFactoryDefault[] = "*FactoryDefault:";
constexpr const char kDefaultOption[] = "DefaultOption";
constexpr const char kSecurity[] = "*Security:";
constexpr const char kNeedOptionUpdate[] = "NeedOptionUpdate";
constexpr const char kGpdKeywordMap[] = "*GPDKeywordMap:";
constexpr const char kPpdKeywordMap[] = "*PPDKeywordMap:";
// Search order for reading and writing options: the first model to return S_OK ends the search, so
// the plug-in comes before the core driver.
constexpr int32_t kModelOrder[] = {kModelPlugIn, kModelCoreDriver, kModelPublicDevmode};

// A null `text` equals nothing, not even an empty string. `expected` must not be null.
bool Is(const char* text, const char* expected) { return text != nullptr && std::strcmp(text, expected) == 0; }

// Picks the attribute that links plug-in names to core driver names: the GPD form for Unidrv, the
// PPD form otherwise, also without a container.
const char* KeywordMapAttribute(const CDeviceModelContainer* models) {
  return models != nullptr && models->IsUnidrv() ? kGpdKeywordMap : kPpdKeywordMap;
}

// Hands out the string's own buffer, not a copy, so `text` must be a member and not a temporary.
// The size counts the NUL: "None" gives 5.
HRESULT AnswerText(const std::string& text, DWORD* type, const void** value, DWORD* size) {
  if (type) *type = kADT_ASCII;
  *value = text.c_str();
  *size = static_cast<DWORD>(text.size() + 1);
  return S_OK;
}

}  // namespace

// ---------------------------------------------------------------- CFeature

CFeature::CFeature(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name, DWORD modelKind,
                   bool needOptionUpdate)
    : m_models(models),
      m_name(name),
      m_modelKind(modelKind),
      m_manager(manager),
      m_needOptionUpdate(needOptionUpdate ? 1 : 0),
      m_defaultFlagText("None") {
  // Runs in the body because it needs the models, the name and the default flag text, which the
  // initialisers have set by now.
  ReadCustomizeInfo();
}

CFeature::~CFeature() = default;

CDeviceModel* CFeature::Model(int32_t kind) const { return m_models ? m_models->GetModel(kind) : nullptr; }

// Works in two stages: the flag text is read and parsed, then the customised default is fetched if
// the flags call for one. A failed read returns early and leaves the later fields at their initial
// values.
void CFeature::ReadCustomizeInfo() {
  // Only this class's forms: a derived object is not built yet.
  DWORD type = 0;
  const void* value = nullptr;
  DWORD size = 0;
  HRESULT hr = CFeature::GetFeatureAttribute(kCustomizeFlag, &type, &value, &size);
  if (FAILED(hr)) return;
  m_customize.flagText = value ? static_cast<const char*>(value) : "";
  m_customize.state.Parse(m_customize.flagText);
  if (!m_customize.state.IsDefaultCustomized()) return;

  value = nullptr;
  hr = CFeature::GetFeatureAttribute(kCustomizedDefault, &type, &value, &size);
  if (FAILED(hr)) return;
  // Copied at once, so the kept default does not depend on how long the model's pointer stays
  // valid.
  std::string text = value ? static_cast<const char*>(value) : "";
  m_customizedDefaultType = type;
  m_customizedDefaultSize = size;

  DWORD securityType = 0;
  const void* security = nullptr;
  DWORD securitySize = 0;
  // The default counts as encoded when *Security: reads "Encrypt"; with another value, or none,
  // the text is kept as it was read.
  if (CFeature::ReadFeatureAttribute(kSecurity, &securityType, &security, &securitySize) == S_OK &&
      Is(static_cast<const char*>(security), "Encrypt")) {
    text = DecodeSecureValue(text);
    // The stored text is the decoded one: its size is what the answer
    // must carry, not the size of the encoded form.
    m_customizedDefaultSize = static_cast<DWORD>(text.size() + 1);
  }
  m_customize.customizedDefault = std::move(text);
}

// The filtered list is built on the first call and kept, so later calls return the same array,
// which the caller must not free. An empty list is a success with a null pointer and count 0, and
// the next call asks the model again.
HRESULT CFeature::EnumOptions(const char*** options, DWORD* count, DWORD /*flags*/) {
  if (options == nullptr || count == nullptr) return E_FAIL;
  if (m_options.empty()) {
    const char** list = nullptr;
    DWORD listCount = 0;
    // S_FALSE is not accepted either: without S_OK there is no list to filter.
    if (EnumOptionsFromModel(&list, &listCount) != S_OK) return E_FAIL;
    if (CollectAllowedOptions(list, listCount, m_options) != S_OK) return E_FAIL;
  }
  *options = m_options.empty() ? nullptr : m_options.data();
  *count = static_cast<DWORD>(m_options.size());
  return S_OK;
}

HRESULT CFeature::GetBinaryValue(BYTE* buffer, DWORD* size) { return ReadBinaryValue(buffer, size); }

// The models are read even when the feature is fixed. A failed read is returned as it is; a
// successful one has its option replaced by the customised default, so a stored "A3" reads as "A4"
// when "A4" is fixed.
HRESULT CFeature::GetOption(const char** option) {
  if (option == nullptr) return E_FAIL;
  HRESULT hr = ReadOption(option);
  if (!IsFixed() || FAILED(hr)) return hr;
  *option = m_customize.customizedDefault.c_str();
  return S_OK;
}

// Follows the rule of GetOption for settings held in the given DEVMODE rather than the models'
// current ones.
HRESULT CFeature::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  if (option == nullptr) return E_FAIL;
  HRESULT hr = ReadOptionFromDevmode(devmode, size, option);
  if (!IsFixed() || FAILED(hr)) return hr;
  *option = m_customize.customizedDefault.c_str();
  return S_OK;
}

HRESULT CFeature::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* written, DWORD* result) {
  // For a fixed feature the first pair's option must equal the customised default. With "A4"
  // fixed, "A4" goes on to WriteOptions, while "A3" gives S_FALSE with nothing written. The null
  // and count test must come before pairs[0] is read.
  if (IsFixed()) {
    if (pairs == nullptr || count == 0) return E_FAIL;
    if (!Is(pairs[0].pszOption, m_customize.customizedDefault.c_str())) return S_FALSE;
  }
  return WriteOptions(devmode, size, resolve, pairs, count, written, result);
}

HRESULT CFeature::SetBinaryValue(const BYTE* data, DWORD size) {
  // A binary value has no option name to compare with the customised default, so a fixed feature
  // refuses it outright.
  if (IsFixed()) return E_FAIL;
  return WriteBinaryValue(data, size);
}

HRESULT CFeature::SetOption(const char* option, DWORD* result) {
  // S_FALSE is a success code to SUCCEEDED, so a caller must compare with S_OK to know that the
  // option was written. A null option is refused here too.
  if (IsFixed() && !Is(option, m_customize.customizedDefault.c_str())) return S_FALSE;
  return WriteOption(option, result);
}

// The order of the cases matters: a customised default replaces DefaultOption first, then the
// customise flag is settled, and what remains goes to ReadFeatureAttribute, which a derived class
// may replace.
HRESULT CFeature::GetFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) {
  if (attribute == nullptr || value == nullptr || size == nullptr) return E_FAIL;
  if (Is(attribute, kDefaultOption) && HasCustomizedDefault()) {
    const std::string& text = m_customize.customizedDefault;
    if (type) *type = m_customizedDefaultType;
    *value = text.c_str();
    // Never more than the kept text holds.
    *size = std::min<DWORD>(m_customizedDefaultSize, static_cast<DWORD>(text.size() + 1));
    return S_OK;
  }
  const bool isCustomizeFlag = Is(attribute, kCustomizeFlag);
  if (isCustomizeFlag) {
    // Flags that were parsed earlier answer with the kept text. With none set, a customised driver
    // goes on to the model, and other drivers get "None" without a lookup.
    if (m_customize.state.GetFlags() != 0) return AnswerText(m_customize.flagText, type, value, size);
    const bool customizedBuild = m_manager != nullptr && m_manager->IsCustomizedDriver();
    if (!customizedBuild) return AnswerText(m_defaultFlagText, type, value, size);
  }
  // The factory default is the description's own default, never the
  // customised one.
  const char* lookup = Is(attribute, kFactoryDefault) ? kDefaultOption : attribute;
  // Inside the constructor this resolves to CFeature's form.
  HRESULT hr = ReadFeatureAttribute(lookup, type, value, size);
  // In a customised driver whose model has no flag for this feature, the answer is still "None"
  // with S_OK, so the caller needs no special case.
  if (hr != S_OK && isCustomizeFlag) return AnswerText(m_defaultFlagText, type, value, size);
  // A missing customised default falls back to the description's DefaultOption. ReadCustomizeInfo
  // gets the same fallback, so flags without a *CustomizedDefault: entry still yield a text.
  if (FAILED(hr) && Is(attribute, kCustomizedDefault)) return ReadFeatureAttribute(kDefaultOption, type, value, size);
  return hr;
}

HRESULT CFeature::GetFeatureAttributeNode(const char* /*keyword*/, CDDAttribute& /*node*/) { return E_FAIL; }

// Asks the one model named by m_modelKind, not the search order used for options; customised
// defaults play no part here.
HRESULT CFeature::GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const void** value,
                                     DWORD* size) {
  CDeviceModel* model = Model(static_cast<int32_t>(m_modelKind));
  if (model == nullptr) return E_FAIL;
  return model->GetOptionAttribute(m_name, option, attribute, type, value, size);
}

HRESULT CFeature::GetOptionAttributeNode(const char* /*option*/, const char* /*keyword*/, CDDAttribute& /*node*/) {
  return E_FAIL;
}

DWORD CFeature::GetFeatureType() { return kFeatureTypeUnknown; }

BYTE CFeature::GetInputType() { return kInputTypeUnknown; }

const char* CFeature::GetName() { return m_name; }

HRESULT CFeature::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) {
  // Answered from the member before a model is looked up, so it works even when there is no model.
  if (Is(attribute, kNeedOptionUpdate)) return GetNeedOptionUpdate(type, value, size);
  CDeviceModel* model = Model(static_cast<int32_t>(m_modelKind));
  if (model == nullptr) return E_FAIL;
  return model->GetFeatureAttribute(m_name, attribute, type, value, size);
}

HRESULT CFeature::ReadBinaryValue(BYTE* /*buffer*/, DWORD* /*size*/) { return E_FAIL; }

// Absent models are skipped. If none returns S_OK, the result is that of the last model asked, or
// E_FAIL if there was none: S_FALSE from the plug-in followed by E_FAIL from the core driver gives
// E_FAIL.
HRESULT CFeature::ReadOption(const char** option) {
  HRESULT hr = E_FAIL;
  for (int32_t kind : kModelOrder) {
    CDeviceModel* model = Model(kind);
    if (model == nullptr) continue;
    hr = model->GetOption(m_name, option);
    if (hr == S_OK) break;
  }
  return hr;
}

// Uses the same search and the same result rule as ReadOption, but on the caller's DEVMODE.
HRESULT CFeature::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  HRESULT hr = E_FAIL;
  for (int32_t kind : kModelOrder) {
    CDeviceModel* model = Model(kind);
    if (model == nullptr) continue;
    hr = model->GetOptionFromDevmode(devmode, size, m_name, option);
    if (hr == S_OK) break;
  }
  return hr;
}

HRESULT CFeature::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                               DWORD count, DWORD* written, DWORD* result) {
  HRESULT hr = E_FAIL;
  for (int32_t kind : kModelOrder) {
    CDeviceModel* model = Model(kind);
    if (model == nullptr) continue;
    hr = model->SetOptions(devmode, size, resolve, pairs, count, written, result);
    // Stopping here keeps the later models from being asked to store a setting that one has
    // already accepted.
    if (hr == S_OK) break;
  }
  return hr;
}

HRESULT CFeature::WriteBinaryValue(const BYTE* /*data*/, DWORD /*size*/) { return E_FAIL; }

HRESULT CFeature::WriteOption(const char* option, DWORD* result) {
  // The pair borrows both pointers and is needed just for the calls below.
  const PRINT_FEATURE_OPTION pair{m_name, option};
  HRESULT hr = E_FAIL;
  for (int32_t kind : kModelOrder) {
    CDeviceModel* model = Model(kind);
    if (model == nullptr) continue;
    hr = model->SetOption(&pair, result);
    if (hr == S_OK) break;
  }
  return hr;
}

// The answer points at the one-byte member holding 1 or 0, so it stays valid as long as the
// feature.
HRESULT CFeature::GetNeedOptionUpdate(DWORD* type, const void** value, DWORD* size) {
  if (value == nullptr || size == nullptr) return E_FAIL;
  if (type) *type = kADT_BOOL;
  *value = &m_needOptionUpdate;
  *size = 1;
  return S_OK;
}

// Goes to ReadFeatureAttribute directly, past the customised defaults, and in a derived object
// uses that class's form. The attribute must hold text. S_FALSE also passes the data on, so the
// callers here test for S_OK before using it.
HRESULT CFeature::GetAttributeText(const char* attribute, const char** value) {
  DWORD type = 0;
  const void* data = nullptr;
  DWORD size = 0;
  HRESULT hr = ReadFeatureAttribute(attribute, &type, &data, &size);
  if (value) *value = SUCCEEDED(hr) ? static_cast<const char*>(data) : nullptr;
  return hr;
}

// The list comes from the feature's own model kind alone. EnumOptions filters it afterwards.
HRESULT CFeature::EnumOptionsFromModel(const char*** options, DWORD* count) {
  CDeviceModel* model = Model(static_cast<int32_t>(m_modelKind));
  if (model == nullptr) return E_FAIL;
  return model->EnumOptions(m_name, options, count);
}

namespace {

// The options of the macro "@CM_" + name, when the engine can evaluate it.
bool MacroOptions(IFeatureOwner* manager, const char* name, std::vector<std::string>& list) {
  // A feature named "Duplex" asks for "@CM_Duplex"; a null name leaves the bare prefix.
  const std::string macro = std::string("@CM_") + (name ? name : "");
  return manager != nullptr && manager->EvaluateMacro(macro, std::string(), list);
}

// The list holds std::string, so the search compares texts and not pointers. A null option is
// never listed.
bool Listed(const std::vector<std::string>& list, const char* option) {
  return option != nullptr && std::find(list.begin(), list.end(), option) != list.end();
}

}  // namespace

void CFeature::FilterOptionsByMacro(const char* name, std::vector<const char*>& options) {
  std::vector<std::string> list;
  // A macro that cannot be evaluated leaves the options alone, whereas one that evaluates to an
  // empty list removes them all.
  if (!MacroOptions(m_manager, name, list)) return;
  options.erase(std::remove_if(options.begin(), options.end(),
                               [&](const char* option) { return !Listed(list, option); }),
                options.end());
}

// Copies pointers, not texts, so the names must outlive `out`. The order of `names` is kept: A4,
// A3, Letter with a macro list of Letter, A4 gives A4, Letter.
HRESULT CFeature::CollectAllowedOptions(const char* const* names, DWORD count, std::vector<const char*>& out) {
  out.clear();
  if (names == nullptr) count = 0;
  std::vector<std::string> list;
  const bool filtered = MacroOptions(m_manager, m_name, list);
  for (DWORD i = 0; i < count; ++i) {
    if (!filtered || Listed(list, names[i])) out.push_back(names[i]);
  }
  return S_OK;
}

// The field mask comes as decimal text: "3" with mask 2 is true, with mask 4 false. A missing
// model or a failed read counts as not set.
bool CFeature::IsDmFieldSet(const DEVMODEW* devmode, DWORD size, DWORD mask) {
  CDeviceModel* model = Model(kModelPublicDevmode);
  if (model == nullptr) return false;
  const char* fields = nullptr;
  if (model->GetOptionFromDevmode(devmode, size, "DMFields", &fields) != S_OK || fields == nullptr) return false;
  // A 64-bit parse keeps bit 31 in signed and unsigned spelling alike: "-2147483648" and
  // "2147483648" both become 0x80000000.
  const auto value = static_cast<DWORD>(std::strtoll(fields, nullptr, 10));
  return (value & mask) != 0;
}

// --------------------------------------------------------- CFeature_GpdPpd

CFeature_GpdPpd::CFeature_GpdPpd(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name)
    : CFeature(manager, models, name, kModelCoreDriver, false) {}

CFeature_GpdPpd::~CFeature_GpdPpd() = default;

// A feature in the InstallableOptions group belongs to the printer; another group, or none that
// can be read, makes it a document feature.
DWORD CFeature_GpdPpd::GetFeatureType() {
  const char* text = nullptr;
  if (GetAttributeText("OpenGroupType", &text) == S_OK && Is(text, "InstallableOptions")) {
    return kFeatureTypePrinter;
  }
  return kFeatureTypeDocument;
}

BYTE CFeature_GpdPpd::GetInputType() { return kInputTypePickOne; }

// --------------------------------------------------------- CFeature_PlugIn

CFeature_PlugIn::CFeature_PlugIn(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                                 const DescriptionNodeRef& node, bool needOptionUpdate)
    : CFeature(manager, models, name, kModelPlugIn, needOptionUpdate), m_node(node) {
  // The keyword-map attribute on the feature's node names the core driver keyword. Without a
  // plug-in model or the attribute, m_coreKeyword stays empty.
  if (CDeviceModel* plugin = Model(kModelPlugIn)) {
    DWORD type = 0;
    const void* value = nullptr;
    DWORD size = 0;
    if (plugin->GetFeatureNodeAttribute(m_node, KeywordMapAttribute(models), &type, &value, &size) == S_OK &&
        value != nullptr) {
      m_coreKeyword = static_cast<const char*>(value);
    }
  }
  // Skipping this leaves the option map empty, and option names then pass through both
  // translations unchanged.
  if (!m_coreKeyword.empty()) ReadKeywordMap(models);
}

CFeature_PlugIn::~CFeature_PlugIn() = default;

// Both branches fill m_ownOptions with the list before macro filtering; EnumOptions of the base
// class applies the filter to it.
HRESULT CFeature_PlugIn::EnumOptionsFromModel(const char*** options, DWORD* count) {
  return IsMirrored() ? EnumMappedOptions(options, count) : EnumOwnOptions(options, count);
}

// The plug-in's own node answers first. If it does not give S_OK and the feature is mirrored, the
// core driver is asked under its own keyword and option name; an option without a map entry keeps
// its name.
HRESULT CFeature_PlugIn::GetOptionAttribute(const char* option, const char* attribute, DWORD* type,
                                            const void** value, DWORD* size) {
  CDeviceModel* plugin = Model(kModelPlugIn);
  if (plugin == nullptr) return E_FAIL;
  HRESULT hr = plugin->GetOptionNodeAttribute(m_node, option, attribute, type, value, size);
  if (hr == S_OK || !IsMirrored()) return hr;
  CDeviceModel* core = Model(kModelCoreDriver);
  // With no core driver to ask, the plug-in's result stands.
  if (core == nullptr) return hr;
  auto it = option ? m_optionMap.find(option) : m_optionMap.end();
  const char* coreOption = it != m_optionMap.end() ? it->second.c_str() : option;
  return core->GetOptionAttribute(m_coreKeyword.c_str(), coreOption, attribute, type, value, size);
}

HRESULT CFeature_PlugIn::GetFeatureAttributeNode(const char* keyword, CDDAttribute& node) {
  CDeviceModel* plugin = Model(kModelPlugIn);
  if (plugin == nullptr) return E_FAIL;
  return plugin->GetFeatureNodeAttributeNode(m_node, keyword, node);
}

HRESULT CFeature_PlugIn::GetOptionAttributeNode(const char* option, const char* keyword, CDDAttribute& node) {
  CDeviceModel* plugin = Model(kModelPlugIn);
  if (plugin == nullptr) return E_FAIL;
  return plugin->GetOptionNodeAttributeNode(m_node, option, keyword, node);
}

DWORD CFeature_PlugIn::GetFeatureType() {
  const char* text = nullptr;
  // GetAttributeText reaches this class's ReadFeatureAttribute, so the attribute is read from the
  // feature's node.
  if (GetAttributeText("*Featuretype:", &text) == S_OK && Is(text, "PRINTER_PROPERTY")) return kFeatureTypePrinter;
  return kFeatureTypeDocument;
}

// An *InputType: entry decides alone: a text other than "Integer" or "Text" means pick-one.
// *Action: is looked at just when that entry cannot be read, and its presence is enough, whatever
// its value.
BYTE CFeature_PlugIn::GetInputType() {
  const char* text = nullptr;
  if (GetAttributeText("*InputType:", &text) == S_OK) {
    if (Is(text, "Integer")) return kInputTypeInteger;
    if (Is(text, "Text")) return kInputTypeText;
    return kInputTypePickOne;
  }
  if (GetAttributeText("*Action:", &text) == S_OK) return kInputTypeAction;
  return kInputTypePickOne;
}

// Looks the attribute up by node where the base class uses the feature's name. NeedOptionUpdate
// must be handled again because this form replaces the base one.
HRESULT CFeature_PlugIn::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) {
  if (Is(attribute, kNeedOptionUpdate)) return GetNeedOptionUpdate(type, value, size);
  CDeviceModel* plugin = Model(kModelPlugIn);
  if (plugin == nullptr) return E_FAIL;
  return plugin->GetFeatureNodeAttribute(m_node, attribute, type, value, size);
}

HRESULT CFeature_PlugIn::ReadBinaryValue(BYTE* buffer, DWORD* size) {
  CDeviceModel* plugin = Model(kModelPlugIn);
  if (plugin == nullptr) return E_FAIL;
  return plugin->GetBinaryValue(m_name, buffer, size);
}

// A mirrored feature takes its value from the core driver and translates it back: if plug-in "Off"
// maps to core "None", a core value of "None" reads as "Off". Without S_OK, `option` is not
// written.
HRESULT CFeature_PlugIn::ReadOption(const char** option) {
  if (!IsMirrored()) return CFeature::ReadOption(option);
  CDeviceModel* core = Model(kModelCoreDriver);
  if (core == nullptr || option == nullptr) return E_FAIL;
  const char* coreOption = nullptr;
  HRESULT hr = core->GetOption(m_coreKeyword.c_str(), &coreOption);
  if (hr == S_OK) *option = MapFromCoreOption(coreOption);
  return hr;
}

HRESULT CFeature_PlugIn::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  if (!IsMirrored()) return CFeature::ReadOptionFromDevmode(devmode, size, option);
  CDeviceModel* core = Model(kModelCoreDriver);
  if (core == nullptr || option == nullptr) return E_FAIL;
  const char* coreOption = nullptr;
  // The same keyword and back translation as in ReadOption, applied to the given DEVMODE.
  HRESULT hr = core->GetOptionFromDevmode(devmode, size, m_coreKeyword.c_str(), &coreOption);
  if (hr == S_OK) *option = MapFromCoreOption(coreOption);
  return hr;
}

// A mirrored write sends one pair to the core driver, made of the core keyword and the translated
// option of the first pair given. Missing pairs or a missing core driver leave E_FAIL.
HRESULT CFeature_PlugIn::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                                      DWORD count, DWORD* written, DWORD* result) {
  if (!IsMirrored()) return CFeature::WriteOptions(devmode, size, resolve, pairs, count, written, result);
  HRESULT hr = E_FAIL;
  CDeviceModel* core = Model(kModelCoreDriver);
  if (core != nullptr && pairs != nullptr && count > 0) {
    // Must outlive the SetOptions call, because the pair below points into its buffer.
    std::string coreOption;
    MapToCoreOption(pairs[0].pszOption, coreOption);
    const PRINT_FEATURE_OPTION pair{m_coreKeyword.c_str(), coreOption.c_str()};
    hr = core->SetOptions(devmode, size, resolve, &pair, 1, written, result);
  }
  // Under PostScript the core driver's answer is final.
  if (m_models != nullptr && m_models->IsUnidrv() && hr != S_OK) {
    // Under Unidrv a write the core driver did not accept is tried again through the base search,
    // with the caller's own pairs and untranslated names.
    return CFeature::WriteOptions(devmode, size, resolve, pairs, count, written, result);
  }
  return hr;
}

HRESULT CFeature_PlugIn::WriteBinaryValue(const BYTE* data, DWORD size) {
  CDeviceModel* plugin = Model(kModelPlugIn);
  if (plugin == nullptr) return E_FAIL;
  return plugin->SetBinaryValue(m_name, data, size);
}

// The single-option counterpart of WriteOptions, with the same translation and the same second
// attempt under Unidrv. The second attempt passes the original option, not the translated one.
HRESULT CFeature_PlugIn::WriteOption(const char* option, DWORD* result) {
  if (!IsMirrored()) return CFeature::WriteOption(option, result);
  HRESULT hr = E_FAIL;
  if (CDeviceModel* core = Model(kModelCoreDriver)) {
    std::string coreOption;
    MapToCoreOption(option, coreOption);
    const PRINT_FEATURE_OPTION pair{m_coreKeyword.c_str(), coreOption.c_str()};
    hr = core->SetOption(&pair, result);
  }
  // Under PostScript the core driver's answer is final.
  if (m_models != nullptr && m_models->IsUnidrv() && hr != S_OK) return CFeature::WriteOption(option, result);
  return hr;
}

// Fills `core` whether or not an entry exists: an unknown option keeps its own name and null
// becomes an empty string. The result tells whether the map supplied the name, which the write
// methods do not need.
bool CFeature_PlugIn::MapToCoreOption(const char* option, std::string& core) {
  core = option ? option : "";
  if (option == nullptr) return false;
  auto it = m_optionMap.find(option);
  if (it == m_optionMap.end()) return false;
  core = it->second;
  return true;
}

// Gives an empty string, not null, when no core keyword was found; the pointer belongs to the
// feature.
const char* CFeature_PlugIn::GetCoreKeyword() { return m_coreKeyword.c_str(); }

// Reads the same attribute as the constructor, now from each option of the node. An option without
// it gets no entry, which the translations treat as having the same name in both models.
void CFeature_PlugIn::ReadKeywordMap(CDeviceModelContainer* models) {
  CDeviceModel* plugin = models ? models->GetModel(kModelPlugIn) : nullptr;
  if (plugin == nullptr) return;
  const char* attribute = KeywordMapAttribute(models);
  const char** options = nullptr;
  DWORD count = 0;
  if (plugin->EnumOptionsOfNode(m_node, &options, &count) != S_OK || options == nullptr) return;
  for (DWORD i = 0; i < count; ++i) {
    if (options[i] == nullptr) continue;
    DWORD type = 0;
    const void* value = nullptr;
    DWORD size = 0;
    if (plugin->GetOptionNodeAttribute(m_node, options[i], attribute, &type, &value, &size) == S_OK &&
        value != nullptr) {
      m_optionMap.emplace(options[i], static_cast<const char*>(value));  // the first value of a key stays
    }
  }
}

// Keeps those plug-in options whose core name the core driver also lists, in the plug-in's order.
// If "Off" maps to "None" and "On" to "Long", a core list holding just "None" leaves "Off". A
// non-empty list is kept for later calls.
HRESULT CFeature_PlugIn::EnumMappedOptions(const char*** options, DWORD* count) {
  if (options == nullptr || count == nullptr) return E_FAIL;
  if (m_ownOptions.empty()) {
    CDeviceModel* plugin = Model(kModelPlugIn);
    CDeviceModel* core = Model(kModelCoreDriver);
    if (plugin == nullptr || core == nullptr) return E_FAIL;
    const char** coreList = nullptr;
    DWORD coreCount = 0;
    if (core->EnumOptions(m_coreKeyword.c_str(), &coreList, &coreCount) != S_OK) return E_FAIL;
    // A null list then counts as empty, which keeps the loop and the pointer range below valid.
    if (coreList == nullptr) coreCount = 0;
    const char** ownList = nullptr;
    DWORD ownCount = 0;
    if (plugin->EnumOptionsOfNode(m_node, &ownList, &ownCount) == S_OK && ownList != nullptr && ownCount > 0) {
      const char* attribute = KeywordMapAttribute(m_models);
      for (DWORD i = 0; i < ownCount; ++i) {
        DWORD type = 0;
        const void* value = nullptr;
        DWORD size = 0;
        // Without a mapping attribute the option is compared under its own name.
        const char* mapped = ownList[i];
        if (GetOptionAttribute(ownList[i], attribute, &type, &value, &size) == S_OK && value != nullptr) {
          mapped = static_cast<const char*>(value);
        }
        for (DWORD j = 0; j < coreCount; ++j) {
          if (Is(coreList[j], mapped ? mapped : "")) {
            m_ownOptions.push_back(ownList[i]);
            // Leaving the loop at the first match keeps a repeated core name from adding the
            // option twice.
            break;
          }
        }
      }
    } else {
      // A plug-in node without options of its own shows the core driver's names as they are.
      m_ownOptions.assign(coreList, coreList + coreCount);
    }
  }
  *options = m_ownOptions.empty() ? nullptr : m_ownOptions.data();
  *count = static_cast<DWORD>(m_ownOptions.size());
  return S_OK;
}

// Takes the node's options as they stand and keeps them in m_ownOptions. A null list that comes
// with S_OK is an empty success, not a failure.
HRESULT CFeature_PlugIn::EnumOwnOptions(const char*** options, DWORD* count) {
  if (options == nullptr || count == nullptr) return E_FAIL;
  if (m_ownOptions.empty()) {
    CDeviceModel* plugin = Model(kModelPlugIn);
    if (plugin == nullptr) return E_FAIL;
    const char** list = nullptr;
    DWORD listCount = 0;
    if (plugin->EnumOptionsOfNode(m_node, &list, &listCount) != S_OK) return E_FAIL;
    if (list != nullptr) m_ownOptions.assign(list, list + listCount);
  }
  *options = m_ownOptions.empty() ? nullptr : m_ownOptions.data();
  *count = static_cast<DWORD>(m_ownOptions.size());
  return S_OK;
}

// Searches the map by value. If several plug-in options share a core name, the first in the map's
// order wins. The result is either the key's text, valid while the map keeps that entry, or `core`
// itself when nothing matches.
const char* CFeature_PlugIn::MapFromCoreOption(const char* core) const {
  if (core == nullptr) return core;
  for (const auto& [plugin, mapped] : m_optionMap) {
    if (mapped == core) return plugin.c_str();
  }
  return core;
}

}  // namespace Kppf
