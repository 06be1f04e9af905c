/*
 * Keeps settings that describe the same thing in step: each rule reads one side through the back
 * end, derives the other side and writes it back. Two list methods run the rules in a fixed order,
 * one for each direction, with fewer rules when the PostScript core is in use. The object caches
 * no values, so a rule sees what the rules before it wrote. That matters for "DMFields", which
 * several rules change by reading, altering and writing it, and for "PaperSize", which one rule
 * may select before others read it.
 */
#include "framework/settings/public_devmode_sync.h"

#include <cstring>
#include <vector>

#include "compat/devmode.h"
#include "compat/print_core.h"
#include "compat/seh.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/dm_lite_access.h"
#include "framework/settings/feature_owner.h"
#include "framework/settings/plugin_devmode_section.h"

namespace Kppf {

namespace {

bool IsPostScript() { return PostScriptCoreFlag == kCorePostScript; }

constexpr int32_t kFieldsColor = static_cast<int32_t>(DM_COLOR);

}  // namespace

CModifyDevmode::CModifyDevmode(IDeviceModelMgr* manager, CDMLiteAccess* access)
    : m_manager(manager), m_access(access) {}

CModifyDevmode::~CModifyDevmode() = default;

HRESULT CModifyDevmode::GetValue(const std::string& feature, std::string& text) {
  if (m_manager) return m_manager->GetCurrentOption(feature, text);
  if (m_access) return m_access->GetValue(feature, text);
  return E_FAIL;
}

HRESULT CModifyDevmode::GetIntValue(const std::string& feature, int32_t& value) {
  if (m_manager) return m_manager->GetCurrentOptionInt(feature, value);
  if (m_access) return m_access->GetIntValue(feature, value);
  return E_FAIL;
}

HRESULT CModifyDevmode::SetValue(const std::string& feature, const std::string& text) {
  if (m_manager) return m_manager->SetCurrentOption(feature, text);
  if (m_access) return m_access->SetValue(feature, text);
  return E_FAIL;
}

HRESULT CModifyDevmode::SetIntValue(const std::string& feature, int32_t value) {
  if (m_manager) return m_manager->SetCurrentOptionInt(feature, value);
  if (m_access) return m_access->SetIntValue(feature, value);
  return E_FAIL;
}

// Any result but S_OK gives the fallback, so a caller cannot tell a missing value from an unset
// one. Rules that must fail on an unreadable value call GetValue instead.
std::string CModifyDevmode::ValueOr(const std::string& feature, const std::string& fallback) {
  std::string text;
  if (GetValue(feature, text) != S_OK) return fallback;
  return text;
}

bool CModifyDevmode::ChangeFields(int32_t set, int32_t clear) {
  int32_t fields = 0;
  if (GetIntValue("DMFields", fields) != S_OK) return false;
  // `clear` is applied last, so a bit in both masks ends up off. Other bits survive: 17 with
  // DM_SCALE (16) in `clear` gives 1.
  fields = (fields | set) & ~clear;
  return SetIntValue("DMFields", fields) == S_OK;
}

bool CModifyDevmode::SyncToPublicFields() {
  bool ok = true;
  if (IsPostScript()) {
    // `&=` evaluates its right side whatever `ok` already holds; `&&` would skip the remaining
    // rules after the first failure.
    ok &= SyncCollateField(nullptr);
    ok &= ReapplyPaperSize();
    return ok;
  }
  ok &= SyncTrueTypeOption("TTOption");
  ok &= SyncTraySource("DefaultSource");
  ok &= SyncIcmMethod();
  ok &= SyncColorModeFromOutputColor();
  ok &= SyncZoomField();
  ok &= ReapplyPaperSizeUni();
  return ok;
}

bool CModifyDevmode::SyncToPluginFeatures() {
  bool ok = true;
  if (!IsPostScript()) {
    ok &= SyncTrueTypeOption("TrueTypeFont");
    ok &= SyncTraySource("InputBin");
    ok &= SyncOutputColorFromColorMode();
  }
  // Must come first of the three: it may select another "PaperSize", which SyncCustomPageSize then
  // compares with "SpecifySize" and ReapplyPaperSize reads back. It needs a manager, so over a
  // lite access the whole list answers false.
  ok &= SyncPaperSizeFromDevmode();
  ok &= SyncCustomPageSize();
  ok &= ReapplyPaperSize();
  return ok;
}

bool CModifyDevmode::SyncTrueTypeOption(const std::string& target) {
  const bool toPublic = target == "TTOption";
  if (!toPublic && target != "TrueTypeFont") return false;
  const std::string source = toPublic ? "TrueTypeFont" : "TTOption";
  std::string current, other;
  if (GetValue(target, current) != S_OK || GetValue(source, other) != S_OK) return false;
  // Towards "TTOption", everything except "UseTrueTypeFont" becomes "SubDev", so the way back is
  // ambiguous. There a current "UsePrinterFont" is kept, and any other current value becomes the
  // replacing option.
  std::string wanted;
  if (toPublic)
    wanted = other == "UseTrueTypeFont" ? "Bitmap" : "SubDev";
  else if (other == "Bitmap")
    wanted = "UseTrueTypeFont";
  else if (current == "UsePrinterFont")
    wanted = "UsePrinterFont";
  else
    wanted = "UseTrueTypeFontReplacePrinterFont";
  if (wanted == current) return true;
  return SetValue(target, wanted) == S_OK;
}

bool CModifyDevmode::SyncTraySource(const std::string& target) {
  std::string method;
  if (GetValue("PaperTraySelectionMethod", method) != S_OK) return false;
  // Any other method leaves both trays alone and counts as success. The target name is checked
  // only after this, and an unknown one also answers true.
  if (method != "Application") return true;
  const bool toPublic = target == "InputBin";
  if (!toPublic && target != "DefaultSource") return true;
  const std::string source = toPublic ? "DefaultSource" : "InputBin";
  std::string current, other;
  if (GetValue(target, current) != S_OK || GetValue(source, other) != S_OK) return false;
  if (current == other) return true;
  if (toPublic && other == "FormSource") return true;
  return SetValue(target, other) == S_OK;
}

bool CModifyDevmode::SyncIcmMethod() {
  std::string unused;
  // The old value is not used; the read makes the rule fail before any write when the back end has
  // no "ICMMethod".
  if (GetValue("ICMMethod", unused) != S_OK) return false;
  std::string result;
  if (ValueOr("PDLKind", "") == "QWL" && ValueOr("GraphicsMode", "") == "General") result = "None";
  // `result` is still empty unless the "QWL" and "General" pair decided, so that pair gives "None"
  // even with "ICMAdjustment".
  if (result.empty()) result = ValueOr("ImageAdjustmentMode", "") == "ICMAdjustment" ? "System" : "None";
  if (SetValue("ICMMethod", result) != S_OK) return false;
  // The bit is set for "None" as well as "System". If this step fails, the new "ICMMethod" has
  // already been written.
  return ChangeFields(static_cast<int32_t>(DM_ICMMETHOD), 0);
}

bool CModifyDevmode::SyncColorModeFromOutputColor() {
  std::string result = "Color";
  std::string output, limit;
  const bool outputRead = GetValue("OutputColor", output) == S_OK;
  // An unreadable output colour counts as gray when the mode is chosen, but `outputRead` stays
  // false, so the limit below does not write to it.
  if (!outputRead) output = "Gray";
  const bool limitRead = GetValue("LimitColorMode", limit) == S_OK;
  if (outputRead && limitRead && limit == "On" && output != "Gray") {
    if (SetValue("OutputColor", "Gray") != S_OK) return false;
    output = "Gray";
  }
  std::string appSpecify;
  if (GetValue("ApplicationSpecifyDmColor", appSpecify) == S_OK && appSpecify == "On") {
    // With the application switch on, gray alone gives "Mono". Otherwise halftone must be "Off"
    // too, so gray with halftone "On" stays "Color".
    if (output == "Gray") result = "Mono";
  } else {
    std::string halftone;
    if (GetValue("HalftonePrint", halftone) != S_OK) return false;
    if (output == "Gray" && halftone == "Off") result = "Mono";
  }
  return SetValue("ColorMode", result) == S_OK;
}

bool CModifyDevmode::DmColorApplies(const std::string& outputColor, int32_t fields,
                                    const std::string& appSpecifyDmColor, const std::string& appColorWhenGray) {
  if ((fields & kFieldsColor) == 0) return false;
  return (appSpecifyDmColor == "On" && appColorWhenGray == "On") || outputColor != "Gray";
}

bool CModifyDevmode::IsSetByPrintTicket() { return ValueOr("IsSetByPrintTicket", "False") == "True"; }

bool CModifyDevmode::SyncOutputColorFromColorMode() {
  std::string appSpecify;
  if (GetValue("ApplicationSpecifyDmColor", appSpecify) != S_OK) return SyncColorModeFromOutputColor();
  if (ValueOr("LimitColorMode", "") == "On") {
    // Switched off before the call because SyncColorModeFromOutputColor would otherwise ignore
    // "HalftonePrint" and turn every gray into "Mono".
    if (SetValue("ApplicationSpecifyDmColor", "Off") != S_OK) return false;
    return SyncColorModeFromOutputColor();
  }
  const std::string output = ValueOr("OutputColor", "");
  int32_t fields = 0;
  // Unreadable fields count as having no DM_COLOR, so `applies` becomes false and the output
  // colour is not derived from the colour mode.
  if (GetIntValue("DMFields", fields) != S_OK) fields = 0;
  const std::string whenGray = ValueOr("AppSpecifiedColorWhenOutputColorGray", "");
  const bool applies = DmColorApplies(output, fields, appSpecify, whenGray);
  // From here the direction may turn round: with the switch "Off" the colour mode follows the
  // output colour, unless a print ticket supplied a colour field that applies.
  if (appSpecify == "Off" && !(IsSetByPrintTicket() && applies)) return SyncColorModeFromOutputColor();
  if (applies) {
    const std::string mode = ValueOr("ColorMode", "");
    if (mode == "Mono") {
      if (SetValue("OutputColor", "Gray") != S_OK) return false;
    } else if (mode == "Color" && output == "Gray") {
      // A gray output gets here only when both application switches are "On". Without a "Color"
      // colour switch it stays gray, and the rule still succeeds.
      if (ValueOr("ColorSwitch", "") == "Color" && SetValue("OutputColor", "Auto") != S_OK) return false;
    }
  }
  return true;
}

bool CModifyDevmode::SyncZoomField() {
  std::string zoom;
  if (GetValue("ApplyZoomToApplication", zoom) != S_OK) return false;
  const int32_t scale = static_cast<int32_t>(DM_SCALE);
  return zoom == "On" ? ChangeFields(scale, 0) : ChangeFields(0, scale);
}

bool CModifyDevmode::SyncCollateField(IPrintCoreHelper* coreHelper) {
  std::string collate;
  if (GetValue("Collate", collate) != S_OK) return false;
  // DM_COLLATE is left as it was here, not cleared.
  if (collate == "Off") return true;
  std::string spooling;
  if (coreHelper) {
    DEVMODEW* devmode = m_access ? m_access->GetDevmode() : nullptr;
    // The public part plus the driver's private data behind it; 0 goes with a null DEVMODE.
    const DWORD size = devmode ? DWORD{devmode->dmSize} + devmode->dmDriverExtra : 0;
    const char* option = nullptr;
    const HRESULT hr = compat::GuardAccessViolation(
        [&] { return coreHelper->GetOption(devmode, size, "%MetafileSpooling", &option); });
    // A failed call or a null option leaves `spooling` empty, which counts as not spooling.
    if (hr == S_OK && option) spooling = option;
  } else if (GetValue("MetafileSpool", spooling) != S_OK) {
    return false;
  }
  if (spooling == "True") return true;
  if (ValueOr("DeviceCollate", "False") == "False" || ValueOr("ElectronicSort", "Off") == "Off")
    return ChangeFields(0, static_cast<int32_t>(DM_COLLATE));
  return true;
}

bool CModifyDevmode::ReapplyPaperSize() {
  std::string paper;
  if (GetValue("PaperSize", paper) != S_OK) return false;
  return SetValue("PaperSize", paper) == S_OK;
}

bool CModifyDevmode::ReapplyPaperSizeUni() {
  std::string paper;
  if (GetValue("PaperSize", paper) != S_OK) return false;
  int32_t fields = 0;
  bool fieldsTaken = false;
  // The fields are read before the paper write and stored after it, so the saved copy replaces
  // whatever that write did to them. Fields of 3 become 3 | 4 | 8 = 15.
  if (ValueOr("ChangePaperInfoHandling", "") == "On" && GetIntValue("DMFields", fields) == S_OK) {
    fields |= static_cast<int32_t>(DM_PAPERLENGTH | DM_PAPERWIDTH);
    fieldsTaken = true;
  }
  if (SetValue("PaperSize", paper) != S_OK) return false;
  if (fieldsTaken) return SetIntValue("DMFields", fields) == S_OK;
  return true;
}

bool CModifyDevmode::SyncCustomPageSize() {
  if (ValueOr("PaperSize", "") != "SpecifySize") return true;
  int32_t length = 0, width = 0;
  // Both sizes are read before either is written, so a lone width is never copied. Unreadable
  // sizes still answer true.
  if (GetIntValue("PaperLength", length) == S_OK && GetIntValue("PaperWidth", width) == S_OK) {
    SetIntValue("CustomPageWidth", width);
    SetIntValue("CustomPageLength", length);
  }
  return true;
}

bool CModifyDevmode::SyncPaperSizeFromDevmode() {
  auto* manager = dynamic_cast<IFeatureOwner*>(m_manager);
  if (!manager) return false;
  int32_t current = 0;
  if (manager->GetCurrentOptionInt("dmPaperSize", current) != S_OK) return false;
  int16_t requested = 0;
  int32_t requestedSet = 0;
  manager->GetRequestedPaperSize(requested, requestedSet);
  // True means that nothing failed, not that the paper changed: an unset flag or a form without a
  // match also ends in true.
  if (requested == current) return true;
  if (requestedSet) {
    std::string option;
    if (FindPaperSizeByForm(requested, option)) manager->SetCurrentOption("PaperSize", option);
  }
  return true;
}

bool CModifyDevmode::FindPaperSizeByForm(int32_t paper, std::string& option) {
  if (!m_manager) return false;
  int32_t length = 0, width = 0;
  if (GetIntValue("PaperLength", length) != S_OK || GetIntValue("PaperWidth", width) != S_OK) return false;
  std::vector<std::string> options;
  if (FAILED(m_manager->EnumOptions("PaperSize", options, 0))) return false;
  for (const std::string& candidate : options) {
    std::vector<std::string> form;
    // An option with a missing or unusable attribute is passed over; it does not end the search.
    if (m_manager->GetOptionAttribute("PaperSize", candidate, "FormID", form) != S_OK || form.empty()) continue;
    uint32_t formId = 0;
    if (form.front().empty() || !ParseUnsignedDecimal(form.front().c_str(), formId) ||
        formId != static_cast<uint32_t>(paper))
      continue;
    DWORD type = 0, size = 0;
    const void* data = nullptr;
    if (m_manager->GetOptionAttributeA("PaperSize", candidate.c_str(), "PaperDimension", &type, &data, &size) !=
            S_OK ||
        !data || size != 8)
      continue;
    int32_t dimension[2];
    // Copied because the attribute pointer comes without a promise of int32_t alignment.
    std::memcpy(dimension, data, sizeof(dimension));
    // Thousandths become tenths of a millimetre, the unit of the public fields: 210000 / 100 =
    // 2100. The division drops the remainder, so 210099 also matches 2100.
    if (dimension[0] / 100 == width && dimension[1] / 100 == length) {
      option = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace Kppf
