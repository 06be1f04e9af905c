/*
 * Carries default options from the plug-in's device model, the preconfiguration file and the
 * driver customization into the public DEVMODE and the plug-in's section. ApplyPublicDevmode does
 * the full work, with extra defaults while the section's initial flag is set;
 * ApplyCustomizedSettings repeats only the customized part. Both first call PrepareAccess, which
 * stores the DEVMODE, section and core helper that the later steps share. An option goes to the
 * print core first, and for some features a failure there is followed by a direct write through
 * the access object. ApplyCustomizedPrinterDefaults stands apart and writes printer options
 * through a manager.
 */
#include "framework/settings/apply_defaults.h"

#include <iterator>
#include <vector>

#include "compat/locale.h"
#include "compat/seh.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/preconfig_info.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/device_model_plugin.h"
#include "framework/settings/dm_lite_access.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/settings/public_devmode_sync.h"

namespace Kppf {

namespace {

bool IsPostScript() { return PostScriptCoreFlag == kCorePostScript; }

// Plug-in feature names, applied while the initial flag is set; kListEveryMerge is the shorter
// list for all later passes.
constexpr const char* kListFirstUse[] = {"PaperSize", "PaperType",    "Resolution", "Duplex",   "Collate",
                                         "Orientation", "ColorMode",  "InputBin",   "AppZoomValue", "TTOption",
                                         "Copies",    "ICMMethod",    "ICMIntent"};
constexpr const char* kListEveryMerge[] = {"InputBin", "ColorMode", "TTOption", "PaperType"};
// Applied on first use and on later passes alike, but only with the PostScript core. For these
// names a refusal by the core is final, with no direct write after it.
constexpr const char* kListPostScript[] = {"MetafileSpool",  "MirroringImage", "NegativeImage", "Orientation",
                                           "OutputPSFormat", "OutputPSLevel",  "PageOrder",     "MultipleUp",
                                           "PSErrorHandler", "TTDownloadFormat", "ImageOrder"};
constexpr const char* kPrinterDefaultsPostScript[] = {
    "AddEuro",         "SendCtrlDAfter", "SendCtrlDBefore",     "ConvertGraphicsTrueGray",
    "InstalledMemory", "JobTimeOut",     "MaxFontSizeAsBitmap", "MinFontSizeAsOutline",
    "OutputProtocol",  "UsedPSMemory",   "ConvertTextTrueGray", "WaitTimeOut"};

// The first "*DdmMap:" of an option, as a number; false without one.
bool DdmMapOf(CDMLiteAccess& access, const std::string& feature, const std::string& option, int32_t& value) {
  std::vector<std::string> map;
  // `value` stays as it was when there is no map, so callers can keep what they had.
  if (access.GetOptionAttribute(feature, option, "*DdmMap:", map) != S_OK || map.empty()) return false;
  value = ParseIntAutoBase(map.front());
  return true;
}

// A model's text answer: at most `size` bytes, up to the first NUL. False
// for no data or an empty text.
bool AnswerText(const void* data, DWORD size, std::string& text) {
  if (!data || size == 0) return false;
  const char* chars = static_cast<const char*>(data);
  size_t length = 0;
  while (length < size && chars[length] != '\0') ++length;
  if (length == 0) return false;
  text.assign(chars, length);
  return true;
}

// `values` is a reference because callers fill it in the very call that yields `hr`; the body runs
// after both arguments are evaluated and sees the filled vector.
std::string FirstOrEmpty(HRESULT hr, const std::vector<std::string>& values) {
  return SUCCEEDED(hr) && !values.empty() ? values.front() : std::string();
}

}  // namespace

CApplyDefaults::CApplyDefaults(HANDLE printer, CDeviceDescription_PlugIn* description)
    : m_printer(printer), m_description(description) {}

CApplyDefaults::~CApplyDefaults() = default;

std::unique_ptr<CDMLiteAccess> CApplyDefaults::CreateAccess(DEVMODEW* devmode, PluginDevmodeHeader* section,
                                                            IPrintCoreHelper* coreHelper) {
  auto access = std::make_unique<CDMLiteAccess>(m_printer, m_description, devmode, section, coreHelper);
  // An access object that did not load is not handed out, so callers need only test the pointer.
  if (!access->Load()) return nullptr;
  return access;
}

std::unique_ptr<CPreConfigInfo> CApplyDefaults::CreatePreConfig() { return std::make_unique<CPreConfigInfo>(m_printer); }

bool CApplyDefaults::PluginDefaultOption(PluginDevmodeHeader* section, const std::string& feature,
                                         std::string& option) {
  if (!m_description) return false;
  CDeviceModel_PlugIn model(m_description, section, m_printer);
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  if (model.GetFeatureAttribute(feature.c_str(), "DefaultOption", &type, &data, &size) != S_OK) return false;
  // The text is copied while `model` still exists; `option` is left alone when the answer is
  // empty.
  return AnswerText(data, size, option);
}

bool CApplyDefaults::SetPluginOption(PluginDevmodeHeader* section, const std::string& feature,
                                     const std::string& option) {
  if (!m_description) return false;
  CDeviceModel_PlugIn model(m_description, section, m_printer);
  // The model keeps an option's "*Value:" where the option has one.
  std::string stored = option;
  // When the option has no "*Value:", or an empty one, `stored` keeps the option's own name.
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  if (model.GetOptionAttribute(feature.c_str(), option.c_str(), "*Value:", &type, &data, &size) == S_OK)
    AnswerText(data, size, stored);
  // The pair only points into `feature` and `stored`, so both must live until SetOption returns.
  const PRINT_FEATURE_OPTION pair{feature.c_str(), stored.c_str()};
  DWORD result = 0;
  return model.SetOption(&pair, &result) == S_OK;
}

// Gives two answers: the result says whether the driver is customized, and `known` whether the
// printer data could tell. Callers must look at `known` before they trust a false.
bool CApplyDefaults::CustomizedByPrinterData(bool& known) {
  CDriverCustomizeInfo info(nullptr, nullptr, m_printer);
  known = false;
  return info.IsCustomizedDriver(&known);
}

// Must succeed before SetCoreOption or any step that uses m_access. The pointers are kept, not
// owned, so each entry point passes its own again; an existing access object is pointed at the new
// DEVMODE instead of being loaded again.
bool CApplyDefaults::PrepareAccess(DEVMODEW* devmode, PluginDevmodeHeader* section, IPrintCoreHelper* coreHelper) {
  m_devmode = devmode;
  m_section = section;
  m_coreHelper = coreHelper;
  if (m_access) {
    m_access->SetDevmode(devmode, section);
    return true;
  }
  m_access = CreateAccess(devmode, section, coreHelper);
  return m_access != nullptr;
}

// Fails without a core helper, which callers take as the sign to try a direct write where the
// feature allows one.
HRESULT CApplyDefaults::SetCoreOption(const std::string& feature, const std::string& option) {
  if (!m_coreHelper || !m_devmode) return E_FAIL;
  const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
  // The whole DEVMODE: the public part and the private driver data behind it.
  const DWORD size = DWORD{m_devmode->dmSize} + m_devmode->dmDriverExtra;
  DWORD written = 0, result = 0;
  return compat::GuardAccessViolation(
      [&] { return m_coreHelper->SetOptions(m_devmode, size, TRUE, &pair, 1, &written, &result); });
}

void CApplyDefaults::ApplyPublicDevmode(DEVMODEW* devmode, PluginDevmodeHeader* section,
                                        IPrintCoreHelper* coreHelper) {
  if (!m_description || !devmode || !section) return;
  if (!PrepareAccess(devmode, section, coreHelper)) return;
  // Read once here, while the flag in the section stays set until the end:
  // ApplyTrueTypeDefaultForPcl reads it from the section again.
  m_initial = section->initialFlag != 0;
  const bool postScript = IsPostScript();

  // First-use defaults come before the customized ones, so that a customized option overrides
  // them.
  if (m_initial) {
    SetCoreOption(postScript ? "PageSize" : "PaperSize", section->letterLocaleFlag ? "Letter" : "A4");
    ApplyPreconfiguredDuplex();
    ApplyTrueTypeOptionDefault(devmode, section);
    // Runs after the general TrueType default because both write "TTOption" and "TrueTypeFont",
    // and the choice made here has to win.
    ApplyTrueTypeDefaultForPcl(devmode, section);
    if (postScript)
      SetCoreOption("%MetafileSpooling", "False");
    else
      devmode->dmICMIntent = 1;
  }

  if (m_access->IsCustomizedDriver()) {
    // Customized defaults may change values but not which fields count as set: dmFields is put
    // back afterwards, and the rules below work on the restored bits.
    const DWORD keptFields = devmode->dmFields;
    ApplyCustomizedCoreDefaults(m_initial);
    if (!postScript) ApplyTraySelectionDefault(m_initial);
    devmode->dmFields = keptFields;
  }

  CModifyDevmode rules(nullptr, m_access.get());
  if (postScript) {
    rules.SyncCollateField(coreHelper);
  } else {
    rules.SyncIcmMethod();
    rules.SyncZoomField();
  }
  // Cleared last, so the next call on this section skips the first-use defaults and applies only
  // the customizations meant for every pass.
  section->initialFlag = 0;
  m_initial = false;
}

bool CApplyDefaults::ApplyCustomizedSettings(DEVMODEW* devmode, PluginDevmodeHeader* section,
                                             IPrintCoreHelper* coreHelper) {
  bool known = false;
  // Stops only on a definite no. When the printer data cannot tell, the access object is asked
  // below.
  if (!CustomizedByPrinterData(known) && known) return false;
  if (!m_description || !devmode) return false;
  if (!PrepareAccess(devmode, section, coreHelper)) return false;
  if (!m_access->IsCustomizedDriver()) return false;
  m_initial = false;
  const bool core = ApplyCustomizedCoreDefaults(false);
  if (IsPostScript()) return core;
  return ApplyTraySelectionDefault(false);
}

// On first use a customized default is enough. Later only features locked against change qualify,
// so a choice the user was free to make is not overwritten.
bool CApplyDefaults::IsCustomizedFeature(const std::string& feature, bool initial) {
  CCustomizeInfo info(nullptr, m_access.get());
  return initial ? info.IsDefaultCustomized(feature) : info.IsNotChangeable(feature);
}

bool CApplyDefaults::ApplyCustomizedCoreDefaults(bool initial) {
  if (!m_access) return false;
  // Results are gathered with &=, which does not short-circuit: one failing feature does not keep
  // the rest from being applied.
  bool ok = true;
  if (initial) {
    for (const char* name : kListFirstUse) ok &= ApplyCustomizedDefaultToCore(name, initial, false);
  } else {
    for (const char* name : kListEveryMerge) ok &= ApplyCustomizedDefaultToCore(name, initial, false);
  }
  if (IsPostScript()) {
    for (const char* name : kListPostScript) ok &= ApplyCustomizedDefaultToCore(name, initial, true);
    ok &= ApplyCustomizedResolution(initial);
  } else {
    ok &= ApplyCustomizedResolution(initial);
    if (IsCustomizedFeature("TrueTypeFont", initial)) {
      CModifyDevmode rules(nullptr, m_access.get());
      ok &= rules.SyncTrueTypeOption("TTOption");
    }
  }
  return ok;
}

// Finds the customized option, translates feature and option to the core's names and sets them
// there; if the core refuses, some features are written directly. A feature that is not customized
// counts as success.
bool CApplyDefaults::ApplyCustomizedDefaultToCore(const std::string& name, bool initial, bool postScriptList) {
  if (!m_access) return false;
  const bool postScript = IsPostScript();
  // Outside PostScript the tray is looked up as "DefaultSource", for the customization as well as
  // for the keyword map.
  const std::string feature = !postScript && name == "InputBin" ? "DefaultSource" : name;
  if (!IsCustomizedFeature(feature, initial)) return true;
  CCustomizeInfo info(nullptr, m_access.get());
  std::string customized;
  if (!info.GetDefaultOption(feature, customized)) return false;

  const char* mapKeyword = postScript ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
  std::vector<std::string> values;
  // The map gives the name the core knows the feature by; without an entry it stays empty.
  std::string coreFeature = FirstOrEmpty(m_access->GetFeatureAttribute(feature, mapKeyword, values), values);
  values.clear();
  std::string coreOption =
      FirstOrEmpty(m_access->GetOptionAttribute(feature, customized, mapKeyword, values), values);
  if (postScript) {
    // The core takes a plain number here: an option whose "*DdmMap:" is 4 is sent as "4". Without
    // a map the option's keyword entry is used.
    if (feature == "MultipleUp") {
      coreFeature = "%PagePerSheet";
      int32_t number = 0;
      if (DdmMapOf(*m_access, feature, customized, number)) coreOption = IntToString(number);
    } else if (feature == "InputBin") {
      coreFeature = "InputSlot";
    }
    // PostScript only: an option without a core name is sent under its own name.
    if (coreOption.empty()) coreOption = customized;
  }

  if (SetCoreOption(coreFeature, coreOption) == S_OK) return true;

  // The direct write below needs the tray's number, not its name.
  if (coreFeature == "InputBin") {
    int32_t number = 0;
    if (DdmMapOf(*m_access, feature, coreOption, number)) customized = IntToString(number);
  }
  // Paper type, PostScript trays and the PostScript list have no direct write to fall back on, so
  // the core's refusal is reported.
  if (feature == "PaperType" || coreFeature == "InputSlot") return false;
  if (postScriptList) return false;
  return m_access->SetValue(feature, customized) == S_OK;
}

bool CApplyDefaults::ApplyCustomizedResolution(bool initial) {
  if (!m_access) return false;
  const bool postScript = IsPostScript();
  const std::string feature = postScript ? "Resolution" : "DriverResolution";
  if (!IsCustomizedFeature(feature, initial)) return true;
  std::string value;
  // Works from the value now in the settings, not from the customized option; a value that cannot
  // be read leaves the resolution alone.
  if (m_access->GetValue(feature, value) != S_OK) return true;
  struct Entry {
    const char* text;
    int32_t dpi;
  };
  static constexpr Entry kPostScript[] = {{"DPI600", 600}, {"DPI1200", 1200}};
  static constexpr Entry kUnidrv[] = {
      {"dpi200", 200}, {"dpi300", 300}, {"dpi400", 400}, {"dpi600", 600}, {"dpi1200", 1200}};
  // "Auto" names no fixed resolution, so both fields keep what they have.
  if (!postScript && value == "Auto") return true;
  int32_t dpi = 0;
  const Entry* begin = postScript ? std::begin(kPostScript) : std::begin(kUnidrv);
  const Entry* end = postScript ? std::end(kPostScript) : std::end(kUnidrv);
  for (const Entry* e = begin; e != end; ++e)
    if (value == e->text) dpi = e->dpi;
  // Still 0 when no name matched. The comparison is exact, also in case: "DPI600" is known to the
  // PostScript table only, "dpi600" to the other.
  if (dpi == 0) return false;
  // Separate statements, so YResolution is written even if PrintQuality fails.
  const bool quality = m_access->SetIntValue("PrintQuality", dpi) == S_OK;
  const bool yResolution = m_access->SetIntValue("YResolution", dpi) == S_OK;
  return quality && yResolution;
}

bool CApplyDefaults::ApplyTraySelectionDefault(bool initial) {
  if (IsPostScript()) return true;
  if (!m_access) return false;
  std::string method;
  // The customized tray applies only while the method is "Application"; any other method, or none,
  // is a success with nothing to do.
  if (m_access->GetValue("PaperTraySelectionMethod", method) != S_OK || method != "Application") return true;
  CCustomizeInfo info(nullptr, m_access.get());
  CCustomizeState state;
  if (!info.GetCustomizeState("InputBin", state)) return true;
  // The same split as in IsCustomizedFeature, tested here on the flags of the state.
  const int32_t bit = initial ? CCustomizeState::kDefaultCustomized : CCustomizeState::kNotChangeable;
  if ((state.GetFlags() & bit) == 0) return true;
  std::string option;
  if (!info.GetDefaultOption("InputBin", option)) return true;
  if (SetCoreOption("InputBin", option) == S_OK) return true;
  int32_t number = 0;
  // Without a "*DdmMap:" there is no number to write.
  if (!DdmMapOf(*m_access, "InputBin", option, number)) return false;
  return m_access->SetIntValue("InputBin", number) == S_OK;
}

HRESULT CApplyDefaults::ApplyPreconfiguredDuplex() {
  std::unique_ptr<CPreConfigInfo> preconfig = CreatePreConfig();
  std::string duplex;
  // No preset and "None" both leave duplex as it is, without an error.
  if (!preconfig || !preconfig->GetDefaultOption("Duplex", duplex) || duplex == "None") return S_OK;
  const bool postScript = IsPostScript();
  std::string core;
  // The two cores name the same binding differently: the long edge is "DuplexNoTumble" in
  // PostScript and "VERTICAL" otherwise. An unknown preset fails before the core is called.
  if (duplex == "DuplexLongEdge")
    core = postScript ? "DuplexNoTumble" : "VERTICAL";
  else if (duplex == "DuplexShortEdge")
    core = postScript ? "DuplexTumble" : "HORIZONTAL";
  else
    return E_FAIL;
  return SetCoreOption("Duplex", core);
}

void CApplyDefaults::ApplyTrueTypeOptionDefault(DEVMODEW* devmode, PluginDevmodeHeader* section) {
  std::string option;
  if (!PluginDefaultOption(section, "TTOption", option)) return;
  // A separate access object without a core helper, used for this one write; m_access is left as
  // it is.
  std::unique_ptr<CDMLiteAccess> access = CreateAccess(devmode, section, nullptr);
  if (!access || access->SetValue("TTOption", option) != S_OK) return;
  // Reached only after "TTOption" was written, so the two settings change together or the
  // plug-in's stays.
  SetPluginOption(section, "TrueTypeFont", "UseTrueTypeFontReplacePrinterFont");
}

// The locale decides last: nothing is done unless the default PDL is "PCL", nor when a
// customization or the preconfiguration file already settles "TrueTypeFont".
void CApplyDefaults::ApplyTrueTypeDefaultForPcl(DEVMODEW* devmode, PluginDevmodeHeader* section) {
  (void)devmode;
  std::string pdl;
  if (!PluginDefaultOption(section, "PDLKind", pdl) || pdl != "PCL") return;
  const bool initial = section && section->initialFlag != 0;
  if (m_access && m_access->IsCustomizedDriver() && IsCustomizedFeature("TrueTypeFont", initial)) return;
  std::unique_ptr<CPreConfigInfo> preconfig = CreatePreConfig();
  std::string preset;
  if (preconfig &&
      (preconfig->GetDefaultOption("TrueTypeFont", preset) || preconfig->GetEnforcedOption("TrueTypeFont", preset)))
    return;
  if (!m_access) return;

  WCHAR buffer[16] = {};
  uint32_t country = 0;
  bool countryRead = false;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buffer, static_cast<int>(std::size(buffer))) > 0) {
    const std::string text = WideToUtf8(std::u16string(buffer));
    countryRead = !text.empty() && ParseUnsignedDecimal(text.c_str(), country);
  }
  // An unreadable country code counts like one that is not listed and leads to "SubDev".
  const bool bitmap = countryRead && (country == 7 || country == 30 || country == 359);
  if (m_access->SetValue("TTOption", bitmap ? "Bitmap" : "SubDev") != S_OK) return;
  SetPluginOption(section, "TrueTypeFont", bitmap ? "UseTrueTypeFont" : "UseTrueTypeFontReplacePrinterFont");
}

// Returns true when there is nothing to apply: another core, no manager, or a driver that is not
// customized.
bool CApplyDefaults::ApplyCustomizedPrinterDefaults(IDeviceModelMgr* manager) {
  if (!IsPostScript() || !manager) return true;
  bool known = false;
  if (!CustomizedByPrinterData(known)) return true;
  CCustomizeInfo info(manager, nullptr);
  HRESULT last = S_OK;
  for (const char* feature : kPrinterDefaultsPostScript) {
    // Either mark is enough here, since printer defaults make no difference between first use and
    // later passes.
    if (!info.IsDefaultCustomized(feature) && !info.IsNotChangeable(feature)) continue;
    std::string option;
    if (!info.GetDefaultOption(feature, option)) continue;
    last = manager->SetCurrentOption(feature, option);
  }
  return last == S_OK;
}

}  // namespace Kppf
