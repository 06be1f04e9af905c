/*
 * Computes the default or current option of features whose answer depends on the user's locale,
 * the preconfiguration file, the current options of other features or a per-user registry store.
 * Classes with a computed default take over the "DefaultOption" attribute and pass other
 * attributes to CFeature_PlugIn; classes with a computed current value override the option reads
 * instead. Other features are queried through the manager at request time, so those answers follow
 * the settings, while defaults put into an m_defaultCache stay as first computed. Computed answers
 * leave as raw pointers, so their text is either a literal or lives in a member of the feature.
 */
#include "framework/settings/feature_special.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "compat/locale.h"
#include "compat/print_core.h"
#include "framework/model/paper_info.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/preconfig_info.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/feature_owner.h"

namespace Kppf {
namespace {

// Compared with strcmp, so the match is case-sensitive. WarningDisplaying also asks for its own
// fallback by this name.
constexpr char kDefaultOption[] = "DefaultOption";

// Sorted by country code.
const CountryPaperDefaults kCountryPaperDefaults[] = {
    {1, "Inch", "Taiwan"},      {2, "Inch", "Taiwan"},      {7, "Legal13", "Taiwan"},   {20, "Legal13", "Taiwan"},
    {27, "Legal13", "Taiwan"},  {30, "Legal13", "Taiwan"},  {31, "Legal13", "Taiwan"},  {32, "Legal13", "Taiwan"},
    {33, "Legal13", "Taiwan"},  {34, "Legal13", "Taiwan"},  {36, "Legal13", "Taiwan"},  {39, "Legal13", "Taiwan"},
    {40, "Legal13", "Taiwan"},  {41, "Legal13", "Taiwan"},  {43, "Legal13", "Taiwan"},  {44, "Legal13", "Taiwan"},
    {45, "Legal13", "Taiwan"},  {46, "Legal13", "Taiwan"},  {47, "Legal13", "Taiwan"},  {48, "Legal13", "Taiwan"},
    {49, "Legal13", "Taiwan"},  {51, "Legal", "Taiwan"},    {52, "Legal", "Taiwan"},    {54, "Legal", "Taiwan"},
    {55, "Legal", "Taiwan"},    {56, "Legal", "Taiwan"},    {57, "Legal", "Taiwan"},    {58, "Legal", "Taiwan"},
    {60, "Kai", "Taiwan"},      {61, "Legal13", "Taiwan"},  {62, "Kai", "Taiwan"},      {63, "Kai", "Taiwan"},
    {64, "Legal13", "Taiwan"},  {65, "Kai", "Taiwan"},      {66, "Kai", "Taiwan"},      {81, "Mm", "Taiwan"},
    {82, "Kai", "Taiwan"},      {84, "Kai", "Taiwan"},      {86, "Kai", "GCO"},         {90, "Legal13", "Taiwan"},
    {91, "Legal13", "Taiwan"},  {92, "Legal13", "Taiwan"},  {212, "Legal13", "Taiwan"}, {213, "Legal13", "Taiwan"},
    {216, "Legal13", "Taiwan"}, {254, "Legal13", "Taiwan"}, {263, "Legal13", "Taiwan"}, {351, "Legal13", "Taiwan"},
    {353, "Legal13", "Taiwan"}, {358, "Legal13", "Taiwan"}, {359, "Legal13", "Taiwan"}, {420, "Legal13", "Taiwan"},
    {421, "Legal13", "Taiwan"}, {593, "Legal", "Taiwan"},   {852, "Kai", "GCO"},        {886, "Kai", "Taiwan"},
    {961, "Legal13", "Taiwan"}, {962, "Legal13", "Taiwan"}, {963, "Legal13", "Taiwan"}, {965, "Legal13", "Taiwan"},
    {966, "Legal13", "Taiwan"}, {967, "Legal13", "Taiwan"}, {968, "Legal13", "Taiwan"}, {971, "Legal13", "Taiwan"},
    {972, "Legal13", "Taiwan"}, {973, "Legal13", "Taiwan"}, {974, "Legal13", "Taiwan"}, {981, "Legal13", "Taiwan"},
};

// A value of the user default locale as narrow text; false when it cannot
// be read.
bool UserLocaleText(LCTYPE type, std::string& text) {
  // Room for 15 characters and the NUL. GetLocaleInfoW returns 0 when the value does not fit, so a
  // longer one counts as unreadable instead of being cut.
  WCHAR buffer[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 16) <= 0) return false;
  text = WideToUtf8(std::u16string(buffer));
  return true;
}

// The user's country code (LOCALE_ICOUNTRY); false when unreadable or not
// a number.
bool UserCountry(int32_t& country) {
  // The code arrives as text, "886" for instance, and has to be parsed. `country` keeps its old
  // value on failure.
  std::string text;
  if (!UserLocaleText(LOCALE_ICOUNTRY, text) || text.empty()) return false;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The parse must consume the whole text: "81" leaves `end` on the NUL and gives 81, while "81x"
  // stops at the x and is refused. Empty text is refused earlier, because strtol would leave `end`
  // on the NUL there too and it would pass as country 0.
  if (*end != '\0') return false;
  country = static_cast<int32_t>(value);
  return true;
}

// The answer points into `text`, so the string must outlive the caller's use of it and stay
// unchanged. The features pass their m_defaultCache member; a temporary would leave a dangling
// pointer. Each of the three outputs may be null. "Kai" is answered with size 4.
HRESULT AnswerText(const std::string& text, DWORD* type, const void** value, DWORD* size) {
  if (type) *type = kADT_ASCII;
  if (value) *value = text.c_str();
  if (size) *size = static_cast<DWORD>(text.size() + 1);
  return S_OK;
}

// The same answer for text of static storage, which needs no cache member and so suits a default
// that may differ from one request to the next.
HRESULT AnswerLiteral(const char* text, DWORD* type, const void** value, DWORD* size) {
  if (type) *type = kADT_ASCII;
  if (value) *value = text;
  if (size) *size = static_cast<DWORD>(std::strlen(text) + 1);
  return S_OK;
}

// The preconfiguration file's default option of `feature`, else its
// enforced option.
bool PreConfigDefault(HANDLE printer, const char* feature, std::string& option) {
  // The enforced option is looked up when the default option is not found, so the order of the two
  // calls is the order of precedence. `feature` is the name of the preconfiguration entry and need
  // not be the name of the asking feature: "TTOption" is looked up as "TrueTypeFont".
  CPreConfigInfo info(printer);
  return info.GetDefaultOption(feature, option) || info.GetEnforcedOption(feature, option);
}

}  // namespace

// A linear scan that does not depend on the table's order. The row belongs to a constant table
// with static lifetime, so callers can keep the pointer and must not free it.
const CountryPaperDefaults* FindCountryPaperDefaults(int32_t country) {
  for (const CountryPaperDefaults& row : kCountryPaperDefaults)
    if (row.country == country) return &row;
  return nullptr;
}

// An unreadable locale and a country without a row both end as null, which lets FillCountryDefault
// treat them alike.
const CountryPaperDefaults* FindCountryPaperDefaults() {
  int32_t country = 0;
  return UserCountry(country) ? FindCountryPaperDefaults(country) : nullptr;
}

// Comparisons on other features' current options: a feature whose option
// cannot be read makes every comparison false.
class CurrentOptions {
 public:
  // Borrows the manager for the length of one request. A null manager is accepted: Read then fails
  // and the comparisons are false.
  explicit CurrentOptions(IDeviceModelMgr* manager) : m_manager(manager) {}
  bool Is(const char* feature, const char* option) {
    std::string current;
    return Read(feature, current) && current == option;
  }
  // Reads the option once and compares that one answer with the whole list. An empty list gives
  // false.
  bool IsOneOf(const char* feature, std::initializer_list<const char*> options) {
    std::string current;
    if (!Read(feature, current)) return false;
    for (const char* option : options)
      if (current == option) return true;
    return false;
  }
  // Not the same as !Is(). With no readable "Stacker", IsNot("Stacker", "False") is false, whereas
  // !Is() would be true and make FunctionSettings answer "FS_HCStacker" for a printer that has no
  // such feature.
  bool IsNot(const char* feature, const char* option) {
    std::string current;
    return Read(feature, current) && current != option;
  }

 private:
  // S_OK alone counts as read; another success code such as S_FALSE is treated like a failure.
  bool Read(const char* feature, std::string& current) {
    return m_manager && m_manager->GetCurrentOption(feature, current) == S_OK;
  }
  IDeviceModelMgr* m_manager;
};

// ---- WarningDisplaying

CFeature_WarningDisplaying::CFeature_WarningDisplaying(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                       const char* name, DescriptionNodeRef node,
                                                       bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_WarningDisplaying::~CFeature_WarningDisplaying() = default;

// The registry store has priority over the models: once the marker value exists, the stored option
// of the feature is not consulted but overwritten with what the store says.
HRESULT CFeature_WarningDisplaying::ReadOption(const char** option) {
  if (!option) return E_INVALIDARG;
  std::u16string identity;
  if (!m_manager || !GetOrCreatePrinterId(m_manager->GetPrinter(), &identity)) return E_FAIL;
  CCurrentUserRegAccess store(kDontShowAgainKey);
  std::u16string text;
  // Presence decides here, not content. A marker with any text means the store was set, and the
  // value named by the bare identity then means "NotShow" whatever it holds. Marker without
  // identity value gives "Show".
  if (store.GetString(identity + u"IsInitialized", text)) {
    const char* answer = store.GetString(identity, text) ? "NotShow" : "Show";
    DWORD result = 0;
    // Naming CFeature's version bypasses this class's own WriteOption, which would write to the
    // registry store in the middle of a read. The answer comes from the store, so it does not
    // depend on the outcome of this call.
    CFeature::WriteOption(answer, &result);
    *option = answer;
    return S_OK;
  }
  DWORD type = 0, size = 0;
  const void* value = nullptr;
  // Reached when the store has no marker. The pointer is tested even after S_OK because it is
  // handed on as the option text.
  if (GetFeatureAttribute(kDefaultOption, &type, &value, &size) != S_OK || !value) return E_FAIL;
  *option = static_cast<const char*>(value);
  return S_OK;
}

// Both read paths therefore agree, and this one also brings the models in line with the store.
HRESULT CFeature_WarningDisplaying::ReadOptionFromDevmode(const DEVMODEW*, DWORD, const char** option) {
  return ReadOption(option);
}

// The registry store is updated before the models. Without a manager or a printer identity the
// call ends before either of them changes.
HRESULT CFeature_WarningDisplaying::WriteOption(const char* option, DWORD* result) {
  if (!option) return E_INVALIDARG;
  std::u16string identity;
  if (!m_manager) return E_FAIL;
  HANDLE printer = m_manager->GetPrinter();
  if (!GetOrCreatePrinterId(printer, &identity)) return E_FAIL;
  std::u16string perPrinterKey;
  // This key is tested for existence and nothing more; the values go to the store opened below.
  // Without the key the models still take the option, but a ReadOption with no marker in the store
  // goes on answering the default.
  if (GetPerPrinterKeyPath(printer, perPrinterKey) && CCurrentUserRegAccess(perPrinterKey).KeyExists()) {
    CCurrentUserRegAccess store(kDontShowAgainKey);
    // ReadOption looks at presence, so lifting the suppression means deleting the value; any text
    // left in it would still read as "NotShow".
    if (std::strcmp(option, "Show") == 0)
      store.DeleteValue(identity);
    else
      store.SetString(identity, u"no");
    // The marker is needed for both options. After "Show" there is no identity value, and without
    // the marker ReadOption could not tell that state from a store that was never set.
    const std::u16string initialised = identity + u"IsInitialized";
    std::u16string text;
    // Writes when the marker is absent or holds other text, so repeated calls do not rewrite it.
    if (!store.GetString(initialised, text) || text != u"On") store.SetString(initialised, u"On");
  }
  return CFeature::WriteOption(option, result);
}

// The feature name in the pair is not compared and the DEVMODE is not touched. A null option text
// in the first pair is refused by WriteOption with E_INVALIDARG.
HRESULT CFeature_WarningDisplaying::WriteOptions(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs,
                                                 DWORD count, DWORD*, DWORD* result) {
  if (!pairs || count == 0) return E_INVALIDARG;
  return WriteOption(pairs[0].pszOption, result);
}

// ---- FunctionSettings

CFeature_FunctionSettings::CFeature_FunctionSettings(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                     const char* name, DescriptionNodeRef node,
                                                     bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_FunctionSettings::~CFeature_FunctionSettings() = default;

// An earlier rule hides the later ones, so the order of the branches is part of the result: staple
// "Top" together with a "BiFoldSingleInside" fold gives "FS_Staple". The answers are literals, so
// the pointer stays valid after the call, and nothing is stored.
HRESULT CFeature_FunctionSettings::ReadOption(const char** option) {
  if (!option) return E_INVALIDARG;
  CurrentOptions current(m_manager);
  const char* answer = "FS_Default";
  if (current.IsNot("Stacker", "False")) {
    answer = "FS_HCStacker";
  } else if (current.IsNot("OffsetStacking", "None")) {
    // Punching has to be asked inside this branch, since the chain ends here. Offset "On" with
    // "2Holes" gives "FS_Punch_Offset", and with "None" or no punch feature it gives "FS_Offset".
    answer = current.IsNot("PunchHoleInMenu", "None") ? "FS_Punch_Offset" : "FS_Offset";
  } else if (current.IsNot("PunchHoleInMenu", "None")) {
    answer = "FS_Punch";
  } else if (current.IsNot("StapleInMenu", "Off")) {
    // Any readable option other than "Off" counts as stapling, so new staple positions need no
    // change here.
    answer = "FS_Staple";
  } else if (current.Is("FoldingType", "BiFoldAndStapleMultiple")) {
    answer = "FS_SaddleStaple";
  } else if (current.IsOneOf("FoldingType", {"BiFoldSingleInside", "BiFoldSingleOutside", "BiFoldMutiple"})) {
    answer = "FS_BiFold";
  } else if (current.IsOneOf("FoldingType", {"CTriFoldSingleInside", "CTriFoldSingleOutside"})) {
    answer = "FS_CFold";
  } else if (current.IsOneOf("FoldingType", {"ZTriFoldSingleInside", "ZTriFoldSingleOutside"})) {
    answer = "FS_ZFold";
  } else if ((current.Is("AddFrontCover", "On") && current.Is("FrontCoverTray", "Interposer")) ||
             (current.Is("AddBackCover", "On") && current.Is("BackCoverTray", "Interposer")) ||
             (current.Is("InsertSeparators", "True") && current.Is("SeparatorTray", "Interposer"))) {
    // Both halves of a pair must hold: the insert is switched on and its own tray is the
    // interposer. A front cover from another tray does not qualify even when the unused back cover
    // tray is set to "Interposer". Separators are switched on with "True", covers with "On".
    answer = "FS_Interposer";
  }
  *option = answer;
  return S_OK;
}

// ---- TrueTypeFont

CFeature_TrueTypeFont::CFeature_TrueTypeFont(IFeatureOwner* manager, CDeviceModelContainer* models,
                                             const char* name, DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_TrueTypeFont::~CFeature_TrueTypeFont() = default;

HRESULT CFeature_TrueTypeFont::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                    DWORD* size) {
  // The PDL is tested before the cache on every request. After a switch from "PCL" to "PS" the
  // base class answers again although the cache is filled, and a switch back reuses the cached
  // text.
  if (attribute && std::strcmp(attribute, kDefaultOption) == 0 && CurrentOptions(m_manager).Is("PDLKind", "PCL")) {
    // The manager can be used without a null check inside this block, because the comparison above
    // is true only when a manager answered it.
    if (m_defaultCache.empty()) {
      // Both feature names share the preconfiguration entry.
      if (!PreConfigDefault(m_manager->GetPrinter(), "TrueTypeFont", m_defaultCache) || m_defaultCache.empty())
        m_defaultCache = GetLocaleDefault();
    }
    return AnswerText(m_defaultCache, type, value, size);
  }
  return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
}

// The feature's name selects the set of option names and the country selects the entry within it.
// A null name is handled like "TrueTypeFont".
const char* CFeature_TrueTypeFont::GetLocaleDefault() {
  const bool ttOption = GetName() && std::strcmp(GetName(), "TTOption") == 0;
  int32_t country = 0;
  // A failed read short-circuits the country tests and falls through to the general answer.
  if (UserCountry(country) && (country == 7 || country == 30 || country == 359))
    return ttOption ? "Bitmap" : "UseTrueTypeFont";
  return ttOption ? "SubDev" : "UseTrueTypeFontReplacePrinterFont";
}

// ---- SpecifyZoomValue

CFeature_SpecifyZoomValue::CFeature_SpecifyZoomValue(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                     const char* name, DescriptionNodeRef node,
                                                     bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_SpecifyZoomValue::~CFeature_SpecifyZoomValue() = default;

// m_zoomText is written on success alone, and the callers return E_FAIL before handing it out
// otherwise. The buffer is shared by both read methods, so a later computation changes the text
// behind a pointer returned earlier.
bool CFeature_SpecifyZoomValue::ComputeZoom() {
  std::string paper, output;
  if (!m_manager || m_manager->GetCurrentOption("PaperSize", paper) != S_OK ||
      m_manager->GetCurrentOption("OutputPaperSize", output) != S_OK)
    return false;
  const int zoom = ComputeFitZoomPercent(*m_manager, paper, output);
  // 0 means a size could not be computed; the text form holds at most four
  // digits. Neither is an answer.
  if (zoom <= 0 || zoom > 9999) return false;
  // The largest accepted zoom, 9999, needs five bytes with its NUL, well within the buffer.
  std::snprintf(m_zoomText, sizeof m_zoomText, "%d", zoom);
  return true;
}

// An "ApplicationZoom" that cannot be read does not compare equal to "Off", so it leads to the
// stored value.
HRESULT CFeature_SpecifyZoomValue::ReadOption(const char** option) {
  if (!CurrentOptions(m_manager).Is("ApplicationZoom", "Off")) return CFeature_PlugIn::ReadOption(option);
  if (!option) return E_INVALIDARG;
  if (!ComputeZoom()) return E_FAIL;
  *option = m_zoomText;
  return S_OK;
}

HRESULT CFeature_SpecifyZoomValue::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  // "ApplicationZoom" is also taken from the current settings, so the DEVMODE has no say in which
  // path is chosen.
  if (!CurrentOptions(m_manager).Is("ApplicationZoom", "Off"))
    return CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
  if (!option) return E_INVALIDARG;
  if (!ComputeZoom()) return E_FAIL;
  *option = m_zoomText;
  return S_OK;
}

// ---- IndependentScaling

CFeature_IndependentScaling::CFeature_IndependentScaling(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                         const char* name, DescriptionNodeRef node,
                                                         bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_IndependentScaling::~CFeature_IndependentScaling() = default;

// Shares the gate below. With a null DEVMODE the base class answers from the settings it keeps.
HRESULT CFeature_IndependentScaling::ReadOption(const char** option) {
  return ReadOptionFromDevmode(nullptr, 0, option);
}

HRESULT CFeature_IndependentScaling::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size,
                                                           const char** option) {
  CPreConfigInfo info(m_manager ? m_manager->GetPrinter() : nullptr);
  // Hiding the feature masks the stored value without changing it: a stored "On" reads as "Off"
  // while hidden and as "On" once shown. A null name counts as hidden.
  if (GetName() && info.IsShown(GetName())) return CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
  if (!option) return E_INVALIDARG;
  *option = "Off";
  return S_OK;
}

// ---- PreviewInColor

CFeature_PreviewInColor::CFeature_PreviewInColor(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                 const char* name, DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_PreviewInColor::~CFeature_PreviewInColor() = default;

HRESULT CFeature_PreviewInColor::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                      DWORD* size) {
  if (!attribute || std::strcmp(attribute, kDefaultOption) != 0)
    return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  CurrentOptions current(m_manager);
  // One gray setting is enough: "Auto" with "Gray" gives "Off". A feature that cannot be read
  // counts as not gray, so a printer with neither of them gets "On".
  const bool gray = current.Is("ColorSwitch", "Mono") || current.Is("OutputColor", "Gray");
  return AnswerLiteral(gray ? "Off" : "On", type, value, size);
}

// ---- Units

CFeature_Units::CFeature_Units(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                               DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_Units::~CFeature_Units() = default;

HRESULT CFeature_Units::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) {
  if (!attribute || std::strcmp(attribute, kDefaultOption) != 0)
    return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  // Both possible texts are non-empty, so an empty cache means not computed yet. The "Inches" that
  // results from a failed locale read is kept as well.
  if (m_defaultCache.empty()) {
    std::string measure;
    // LOCALE_IMEASURE is "0" for the metric system; any other text gives "Inches".
    m_defaultCache = UserLocaleText(LOCALE_IMEASURE, measure) && measure == "0" ? "Millimeter" : "Inches";
  }
  return AnswerText(m_defaultCache, type, value, size);
}

// ---- RegionalPaperSetting and SwitchPaperSize

namespace {

// The default of the country-dependent paper features: the
// preconfiguration file, the country table, then `fallback`.
void FillCountryDefault(IDeviceModelMgr* manager, const char* feature,
                        const char* CountryPaperDefaults::*column, const char* fallback, std::string& cache) {
  if (!cache.empty()) return;
  // An entry that is found but empty does not count, and the search goes on to the table.
  if (PreConfigDefault(manager ? manager->GetPrinter() : nullptr, feature, cache) && !cache.empty()) return;
  const CountryPaperDefaults* row = FindCountryPaperDefaults();
  // The member pointer picks the column, which lets two features share this search. Country 852
  // gives "Kai" through regionalPaperSetting and "GCO" through switchPaperSize; 999 has no row and
  // gives `fallback`.
  cache = row ? row->*column : fallback;
}

}  // namespace

CFeature_RegionalPaperSetting::CFeature_RegionalPaperSetting(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                             const char* name, DescriptionNodeRef node,
                                                             bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_RegionalPaperSetting::~CFeature_RegionalPaperSetting() = default;

HRESULT CFeature_RegionalPaperSetting::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                            DWORD* size) {
  if (!attribute || std::strcmp(attribute, kDefaultOption) != 0)
    return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  // Once filled, the cache is not modified again, so the pointer answered below stays valid as
  // long as the feature object.
  FillCountryDefault(m_manager, "RegionalPaperSetting", &CountryPaperDefaults::regionalPaperSetting, "Legal13",
                     m_defaultCache);
  return AnswerText(m_defaultCache, type, value, size);
}

CFeature_SwitchPaperSize::CFeature_SwitchPaperSize(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                   const char* name, DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_SwitchPaperSize::~CFeature_SwitchPaperSize() = default;

HRESULT CFeature_SwitchPaperSize::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                       DWORD* size) {
  if (!attribute || std::strcmp(attribute, kDefaultOption) != 0)
    return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  // In the table "GCO" stands in the rows of 86 and 852; the other rows carry the same text as the
  // fallback.
  FillCountryDefault(m_manager, "SwitchPaperSize", &CountryPaperDefaults::switchPaperSize, "Taiwan", m_defaultCache);
  return AnswerText(m_defaultCache, type, value, size);
}

// ---- MarginShiftPosition

CFeature_MarginShiftPosition::CFeature_MarginShiftPosition(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                           const char* name, DescriptionNodeRef node,
                                                           bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_MarginShiftPosition::~CFeature_MarginShiftPosition() = default;

// Goes straight to the stored value: with "NoShift" stored and a fixed default "Portrait_Left",
// the answer is "NoShift".
HRESULT CFeature_MarginShiftPosition::GetOption(const char** option) { return ReadOption(option); }

// The counterpart of GetOption: both must bypass the rules, or an option accepted here would not
// be the one read back.
HRESULT CFeature_MarginShiftPosition::SetOption(const char* option, DWORD* result) {
  return WriteOption(option, result);
}

}  // namespace Kppf
