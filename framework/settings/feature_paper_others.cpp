/*
 * Builds option lists, values and attributes for paper features that lean on the PaperSize
 * feature: output paper, margin entries and preview papers, plus the limits of a custom page side.
 * The lists start from the manager's PaperSize options, lose entries through constraint macros or
 * size limits, and are kept in m_optionTexts, which the pointers handed out refer to. Output paper
 * stores an option name with a checksum of its form name, and a later read uses that to notice a
 * changed form. Margin entries store a numeric code instead, so their reads and writes translate
 * both ways. Reading the output paper can itself change settings.
 */
#include "framework/settings/feature_paper_others.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/model/description_resources.h"
#include "framework/platform/crc16.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/feature_owner.h"

namespace Kppf {
namespace {

constexpr char kPaperSize[] = "PaperSize";
constexpr char kSameAsPaperSize[] = "SameAsPaperSize";
constexpr char kNotDefined[] = "NotDefined";
constexpr char16_t kBackslash[] = u"\\";

// A null text matches nothing, so callers may pass option and attribute names unchecked.
bool Is(const char* text, const char* expected) { return text != nullptr && std::strcmp(text, expected) == 0; }

bool StartsWith(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The size counts the terminating zero, unlike AnswerUnicode. Only the pointer is handed out, so
// `text` must outlive the call; callers here pass constants.
void AnswerAscii(const char* text, DWORD* type, const void** value, DWORD* size) {
  if (type) *type = kADT_ASCII;
  if (value) *value = text;
  if (size) *size = static_cast<DWORD>(std::strlen(text) + 1);
}

// UTF-16 text whose size is twice its length (no terminator counted).
HRESULT AnswerUnicode(const std::u16string& text, DWORD* type, const void** value, DWORD* size) {
  // Only `value` is required; the type and size pointers may be null. The answer points into
  // `text`, so callers pass a member string and not a local one.
  if (value == nullptr) return E_FAIL;
  if (type) *type = kADT_UNICODE;
  *value = text.c_str();
  if (size) *size = static_cast<DWORD>(text.size() * sizeof(char16_t));
  return S_OK;
}

// The same attribute of the same PaperSize option, "DisplayName" asked as
// "DisplayNameBase".
HRESULT Borrow(IFeatureOwner* manager, const char* option, const char* attribute, DWORD* type,
               const void** value, DWORD* size) {
  if (manager == nullptr || attribute == nullptr) return E_FAIL;
  // Only this one attribute name is translated; others reach PaperSize unchanged.
  const char* asked = Is(attribute, "DisplayName") ? "DisplayNameBase" : attribute;
  return manager->GetOptionAttributeA(kPaperSize, option, asked, type, value, size);
}

// The PaperSize options of `flags`, copied (the paper-size feature may
// rebuild its records, and with them its texts, at its next enumeration).
bool PaperSizeOptions(IFeatureOwner* manager, DWORD flags, std::vector<std::string>& out) {
  const char** list = nullptr;
  DWORD count = 0;
  // Options are appended, so what `out` already holds stays. A null entry becomes an empty string,
  // which keeps the positions of the others.
  if (manager == nullptr || manager->EnumOptionsA(kPaperSize, &list, &count, flags) != S_OK) return false;
  for (DWORD i = 0; list != nullptr && i < count; ++i) out.emplace_back(list[i] != nullptr ? list[i] : "");
  return true;
}

// The options of a constraint macro; false when it cannot be evaluated.
bool MacroList(IFeatureOwner* manager, const std::string& macro, const std::string& context,
               std::vector<std::string>& list) {
  // The result is the same false for a missing manager and for a macro the description does not
  // define, and `list` is then left as it was.
  return manager != nullptr && manager->EvaluateMacro(macro, context, list);
}

// Removes from `options` every entry the macro names; a macro that cannot be
// evaluated removes nothing.
void RemoveMacroOptions(IFeatureOwner* manager, const std::string& macro, const std::string& context,
                        std::vector<std::string>& options) {
  std::vector<std::string> named;
  if (!MacroList(manager, macro, context, named)) return;
  // Names are compared exactly, and the order of the remaining options is kept because the lists
  // are shown in that order.
  options.erase(std::remove_if(options.begin(), options.end(),
                               [&](const std::string& option) {
                                 return std::find(named.begin(), named.end(), option) != named.end();
                               }),
                options.end());
}

// "PaperDimension" of a PaperSize option (width, length in micrometres).
bool PaperDimension(IFeatureOwner* manager, const char* option, int32_t& width, int32_t& length) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  // The answer counts only when it is typed as a size and holds at least two 32-bit values.
  // Otherwise `width` and `length` stay untouched.
  if (manager->GetOptionAttributeA(kPaperSize, option, "PaperDimension", &type, &data, &size) != S_OK ||
      data == nullptr || type != kADT_SIZE || size < 2 * sizeof(int32_t)) {
    return false;
  }
  int32_t dimension[2];
  // Copied bytewise because the answered pointer carries no promise of alignment for int32_t.
  std::memcpy(dimension, data, sizeof dimension);
  width = dimension[0];
  length = dimension[1];
  return true;
}

// The custom size limits in micrometres.
struct CustomSizeLimits {
  int32_t maxWidth = 0, minWidth = 0, maxLength = 0, minLength = 0;
};

bool ReadLimits(IFeatureOwner* manager, CustomSizeLimits& limits) {
  return GetCustomSizeLimits(manager, limits.maxWidth, limits.minWidth, limits.maxLength, limits.minLength);
}

// Keeps the options whose size reads and lies within the limits.
void KeepWithinLimits(IFeatureOwner* manager, const CustomSizeLimits& limits, std::vector<std::string>& options) {
  // Both ends of the range are allowed. With minWidth 90000 and maxWidth 297000, a width of 297000
  // stays and 297001 goes; the length is tested the same way.
  options.erase(std::remove_if(options.begin(), options.end(),
                               [&](const std::string& option) {
                                 int32_t width = 0, length = 0;
                                 // An option without a readable size cannot be shown to fit, so it
                                 // is dropped.
                                 if (!PaperDimension(manager, option.c_str(), width, length)) return true;
                                 return width < limits.minWidth || width > limits.maxWidth ||
                                        length < limits.minLength || length > limits.maxLength;
                               }),
                options.end());
}

// A resource string of the driver's default string modules, found through
// a resource handler for the description's folder. False (text unchanged)
// when it cannot be loaded.
bool LoadDriverString(IFeatureOwner* manager, UINT id, std::u16string& text) {
  CDeviceDescription_PlugIn* description = manager ? manager->GetDeviceDescription() : nullptr;
  if (description == nullptr) return false;
  // The handler lives only for this call, so the text is loaded into a string of its own and not
  // kept as a pointer into the resource.
  CResourceHandler handler(description->GetBaseDirectory());
  std::u16string loaded;
  // An empty string counts as not loaded, which lets callers use emptiness of their cached text as
  // the sign to try again.
  if (!LoadDefaultString(handler, description, id, loaded) || loaded.empty()) return false;
  text = loaded;
  return true;
}

// Points the feature's option array at `texts`.
HRESULT HandOut(const std::vector<std::string>& texts, std::vector<const char*>& array, const char*** options,
                DWORD* count) {
  // The array holds pointers into the strings of `texts`. Callers pass their member list, and
  // changing that list afterwards invalidates what was handed out, so the two are always refilled
  // together. An empty list answers null and 0, still with S_OK.
  array.clear();
  for (const std::string& text : texts) array.push_back(text.c_str());
  if (options) *options = array.empty() ? nullptr : array.data();
  if (count) *count = static_cast<DWORD>(array.size());
  return S_OK;
}

// The option of the pair that names `feature`, else of the first pair.
const char* PairOption(const char* feature, const PRINT_FEATURE_OPTION* pairs, DWORD count) {
  if (pairs == nullptr || count == 0) return nullptr;
  // The first match wins when a feature appears twice. Without a match the first pair is used, so
  // the result is null only for an empty pair list or a pair whose own option is null.
  for (DWORD i = 0; i < count; ++i) {
    if (Is(pairs[i].pszFeature, feature)) return pairs[i].pszOption;
  }
  return pairs[0].pszOption;
}

// The first value of a description attribute, read through the manager.
bool FirstFeatureValue(IFeatureOwner* manager, const char* feature, const char* attribute, std::string& value) {
  std::vector<std::string> values;
  // Needs a non-null manager. A present attribute without values is treated like a missing one,
  // and `value` is changed only on success.
  if (manager->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty()) return false;
  value = values.front();
  return true;
}

}  // namespace

// ------------------------------------------------ CFeature_OutputPaperSize

CFeature_OutputPaperSize::CFeature_OutputPaperSize(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                   const char* name, DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PaperSize_Common(manager, models, name, node, needOptionUpdate) {}

CFeature_OutputPaperSize::~CFeature_OutputPaperSize() = default;

// The list is SameAsPaperSize, then fixed sizes, then user forms within the custom size limits.
// The caller's flags are ignored, as the two groups are asked for with flags of their own.
HRESULT CFeature_OutputPaperSize::EnumOptions(const char*** options, DWORD* count, DWORD /*flags*/) {
  std::vector<std::string> fixed;
  if (!PaperSizeOptions(m_manager, 0x21, fixed)) return E_FAIL;
  RemoveMacroOptions(m_manager, "@CM_PaperSize_Fixed_CannotOutput", kPaperSize, fixed);

  std::vector<std::string> list;
  list.emplace_back(kSameAsPaperSize);
  list.insert(list.end(), fixed.begin(), fixed.end());
  std::vector<const char*> filtered;
  // `filtered` points into the strings of `list`, so `list` must stay unchanged until the
  // survivors are copied into `result`.
  for (const std::string& option : list) filtered.push_back(option.c_str());
  FilterOptionsByMacro(m_name, filtered);
  std::vector<std::string> result(filtered.begin(), filtered.end());

  // User forms are added after the macro filter, so the feature's own macro never sees them; they
  // are judged by size alone.
  CustomSizeLimits limits;
  if (!ReadLimits(m_manager, limits)) return E_FAIL;
  std::vector<std::string> userForms;
  if (!PaperSizeOptions(m_manager, 0x0C, userForms)) return E_FAIL;
  KeepWithinLimits(m_manager, limits, userForms);
  result.insert(result.end(), userForms.begin(), userForms.end());

  // The member is replaced only after every step has succeeded, so the failure returns above come
  // before it is touched. HandOut must follow the move, because its pointers have to refer to the
  // strings in the member.
  m_optionTexts = std::move(result);
  return HandOut(m_optionTexts, m_options, options, count);
}

HRESULT CFeature_OutputPaperSize::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                       DWORD* size) {
  // SameAsPaperSize becomes the default only when the feature's own macro can be evaluated and
  // lists it. Otherwise the base class chooses.
  if (Is(attribute, "DefaultOption")) {
    std::vector<std::string> allowed;
    if (MacroList(m_manager, std::string("@CM_") + m_name, std::string(), allowed) &&
        std::find(allowed.begin(), allowed.end(), kSameAsPaperSize) != allowed.end()) {
      AnswerAscii(kSameAsPaperSize, type, value, size);
      return S_OK;
    }
  }
  return CFeature_PaperSize_Common::ReadFeatureAttribute(attribute, type, value, size);
}

HRESULT CFeature_OutputPaperSize::ReadOption(const char** option) {
  if (option == nullptr) return E_FAIL;
  // A feature named by "*InheritFrom:" hands its value over once.
  std::string from;
  if (FirstFeatureValue(m_manager, m_name, "*InheritFrom:", from) && !from.empty()) {
    std::string value;
    // "INITIAL" marks a source with nothing to hand over. If the source holds "A4", this feature
    // is set to "A4" and the source to "INITIAL", so the next read skips the transfer and a later
    // choice made here is not overwritten.
    if (m_manager->GetCurrentOption(from, value) == S_OK && value != "INITIAL") {
      m_manager->SetCurrentOption(m_name, value);
      m_manager->SetCurrentOption(from, "INITIAL");
    }
  }

  const char* stored = nullptr;
  HRESULT hr = CFeature_PlugIn::ReadOption(&stored);
  // Success with a null text is turned into a failure, so the code below can rely on a string
  // being there.
  if (hr != S_OK || stored == nullptr) return hr != S_OK ? hr : E_FAIL;
  // Outside init mode a stored name starting with "KPL_" is reported as the custom size. The
  // setting keeps the real name, which GetLocalFormDimension looks at later to supply the size.
  if (!m_manager->GetInitMode() && StartsWith(stored, "KPL_")) {
    *option = kSpecifySize;
    return S_OK;
  }
  // Copied first, because the check calls back into the manager and may replace the setting that
  // `stored` came from.
  m_readOption = stored;
  // True means the form name no longer matches its checksum and the default may have been written,
  // so the setting is read again. The answer points into m_readOption and holds until the next
  // read changes it.
  if (CheckOutputFormCrc(m_readOption.c_str())) {
    hr = CFeature_PlugIn::ReadOption(&stored);
    if (hr != S_OK || stored == nullptr) return hr != S_OK ? hr : E_FAIL;
    m_readOption = stored;
  }
  *option = m_readOption.c_str();
  return S_OK;
}

HRESULT CFeature_OutputPaperSize::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve,
                                               const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                               DWORD* result) {
  // The value is written before its checksum and size are recorded. A failed write records
  // nothing, so the stored details still describe the earlier option.
  const HRESULT hr = CFeature_PlugIn::WriteOptions(devmode, size, resolve, pairs, count, written, result);
  if (hr == S_OK) {
    // The pair's text belongs to the caller: keep a copy while the stores run.
    const char* option = PairOption(m_name, pairs, count);
    const std::string stored = option ? option : "";
    // The checksum is refreshed on each successful write; without that, the next ReadOption would
    // compare the new form with the old checksum and fall back to the default.
    StoreOutputFormCrc(stored.c_str());
    StoreLocalFormSize(stored.c_str());
  }
  return hr;
}

HRESULT CFeature_OutputPaperSize::WriteOption(const char* option, DWORD* result) {
  const HRESULT hr = CFeature_PlugIn::WriteOption(option, result);
  if (hr == S_OK) {
    // A null option is recorded as an empty name.
    const std::string stored = option ? option : "";
    StoreOutputFormCrc(stored.c_str());
    StoreLocalFormSize(stored.c_str());
  }
  return hr;
}

HRESULT CFeature_OutputPaperSize::GetOptionAttribute(const char* option, const char* attribute, DWORD* type,
                                                     const void** value, DWORD* size) {
  // SameAsPaperSize has its own display text and form name and takes other attributes from the
  // paper currently selected. The custom size may answer with a remembered form's dimensions. What
  // remains is borrowed from the PaperSize option of the same name.
  if (attribute == nullptr) return E_FAIL;
  if (Is(option, kSameAsPaperSize)) {
    if (Is(attribute, "DisplayName")) {
      // A text that cannot be loaded stays empty and is tried again next time.
      if (m_sameAsDisplayText.empty()) LoadDriverString(m_manager, kSameAsPaperSizeStringId, m_sameAsDisplayText);
      return AnswerUnicode(m_sameAsDisplayText, type, value, size);
    }
    // The form name is a single backslash, answered as 2 bytes with the terminator left out. It
    // gives FormNameCrc a fixed text, so the checksum of this option does not vary with the
    // selected paper.
    if (Is(attribute, "FormName")) {
      if (value == nullptr) return E_FAIL;
      if (type) *type = kADT_UNICODE;
      *value = kBackslash;
      if (size) *size = sizeof(char16_t);
      return S_OK;
    }
    // The selected paper is looked up at every call, so the answer follows a change of PaperSize.
    if (m_manager->GetCurrentOption(kPaperSize, m_currentPaper) != S_OK) return E_FAIL;
    return m_manager->GetOptionAttributeA(kPaperSize, m_currentPaper.c_str(), attribute, type, value, size);
  }
  // GetLocalFormDimension comes last because it fills m_localFormSize as a side effect and is
  // needed only for this question. When it answers false, the size is borrowed from PaperSize
  // below.
  if (Is(option, kSpecifySize) && Is(attribute, "PaperDimension") && GetLocalFormDimension()) {
    if (value == nullptr) return E_FAIL;
    if (type) *type = kADT_SIZE;
    *value = m_localFormSize;
    if (size) *size = sizeof m_localFormSize;
    return S_OK;
  }
  return Borrow(m_manager, option, attribute, type, value, size);
}

int16_t CFeature_OutputPaperSize::FormNameCrc(const char* option) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  // 0 stands for "no name", and CheckOutputFormCrc takes a stored 0 as nothing to compare.
  if (GetOptionAttribute(option, "FormName", &type, &data, &size) != S_OK || data == nullptr) return 0;
  // The name's units up to a NUL, never beyond the answered size.
  const auto* name = static_cast<const char16_t*>(data);
  size_t length = 0;
  while (length < size / sizeof(char16_t) && name[length] != 0) ++length;
  // The checksum covers the bytes of the name without its terminator. The signed result is
  // negative from 0x8000 up: 0x9C40 (40000) becomes -25536.
  return static_cast<int16_t>(ComputeCrc16(static_cast<const BYTE*>(data), length * sizeof(char16_t)));
}

void CFeature_OutputPaperSize::StoreOutputFormCrc(const char* option) {
  // The value widens to 32 bits with its sign, which is why the comparison in CheckOutputFormCrc
  // looks at the low 16 bits only.
  m_manager->SetCurrentOptionInt("SelectedOutputFormCRC", FormNameCrc(option));
}

// Answers true when the stored checksum disagrees with the option's present form name, for
// instance because the form is gone and yields 0. The caller must then read the setting again.
bool CFeature_OutputPaperSize::CheckOutputFormCrc(const char* option) {
  int32_t stored = 0;
  if (m_manager->GetCurrentOptionInt("SelectedOutputFormCRC", stored) != S_OK) stored = 0;
  // A missing or zero checksum skips the check, so a setting without one is accepted as it is.
  if (stored == 0) return false;
  const auto crc = static_cast<uint16_t>(FormNameCrc(option));
  // A stored -25536 is 0xFFFF9C40; masked it gives 0x9C40, equal to the unsigned checksum 40000.
  if ((static_cast<uint32_t>(stored) & 0xFFFF) == crc) return false;
  std::string fallback;
  // Without a factory default the setting stays as it was, and the result is still true.
  if (FirstFeatureValue(m_manager, m_name, "*FactoryDefault:", fallback)) m_manager->SetCurrentOption(m_name, fallback);
  return true;
}

// Remembers width and length of a form of type 2, so that GetLocalFormDimension can answer them
// later without asking for the form.
void CFeature_OutputPaperSize::StoreLocalFormSize(const char* option) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  if (GetOptionAttribute(option, "FormType", &type, &data, &size) != S_OK || data == nullptr ||
      size < sizeof(int32_t)) {
    return;
  }
  int32_t formType = 0;
  std::memcpy(&formType, data, sizeof formType);
  // Other form types leave the remembered size alone; it is not cleared.
  if (formType != 2) return;
  // Cleared so that the null test below judges the second answer and not the pointer left from the
  // first.
  data = nullptr;
  if (GetOptionAttribute(option, "PaperDimension", &type, &data, &size) != S_OK || data == nullptr ||
      type != kADT_SIZE || size < 2 * sizeof(int32_t)) {
    return;
  }
  int32_t dimension[2];
  std::memcpy(dimension, data, sizeof dimension);
  m_manager->SetCurrentOptionInt("SelectedLocalFormWidth", dimension[0]);
  m_manager->SetCurrentOptionInt("SelectedLocalFormLength", dimension[1]);
}

// Answers true only outside init mode and for a stored "KPL_" name, the same condition under which
// ReadOption reports the custom size.
bool CFeature_OutputPaperSize::GetLocalFormDimension() {
  if (m_manager->GetInitMode()) return false;
  const char* stored = nullptr;
  // The base class is read directly, since this class's ReadOption would replace the "KPL_" name
  // with the custom size and could change settings.
  if (CFeature_PlugIn::ReadOption(&stored) != S_OK || !StartsWith(stored, "KPL_")) return false;
  int32_t width = 0, length = 0;
  // A value that was never stored counts as 0, and the result is still true.
  if (m_manager->GetCurrentOptionInt("SelectedLocalFormWidth", width) != S_OK) width = 0;
  if (m_manager->GetCurrentOptionInt("SelectedLocalFormLength", length) != S_OK) length = 0;
  m_localFormSize[0] = width;
  m_localFormSize[1] = length;
  return true;
}

// ----------------------------------------------------- CFeature_CustomSize

CFeature_CustomSize::CFeature_CustomSize(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                                         DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_CustomSize::~CFeature_CustomSize() = default;

HRESULT CFeature_CustomSize::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                  DWORD* size) {
  // Only the two limit attributes are handled here. Both limits are fetched together and cached as
  // text, whichever was asked for.
  const bool isMin = Is(attribute, "*MinValue:");
  const bool isMax = Is(attribute, "*MaxValue:");
  if (!isMin && !isMax) return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);

  bool fromDescription = m_models != nullptr && m_models->IsUnidrv();
  if (!fromDescription) {
    std::string version;
    // If the version attribute is missing, the limits come from the PPD side.
    if (m_manager->GetGlobalAttribute("*DXDSpecVersion:", version) == S_OK) {
      const double v = std::strtod(version.c_str(), nullptr);
      // True from version 1.2 up, with a tolerance for the inexact binary fraction: "1.2" gives 0
      // and passes, "1.1" gives about 0.1 and does not. A text that is not a number reads as 0 and
      // also fails the test.
      fromDescription = 1.2 - v < 0.0005;
    }
  }
  const bool read = fromDescription ? ReadDescriptionLimits() : ReadPpdLimits();
  if (!read) return E_FAIL;
  const std::string& text = isMin ? m_minValueText : m_maxValueText;
  if (text.empty() || value == nullptr) return E_FAIL;
  if (type) *type = kADT_ASCII;
  *value = text.c_str();
  // This answer's size leaves the terminating zero out.
  if (size) *size = static_cast<DWORD>(text.size());
  return S_OK;
}

// Cached texts are kept, so only a missing limit is read again. Success needs both limits, even
// though the caller wants one.
bool CFeature_CustomSize::ReadDescriptionLimits() {
  auto take = [this](const char* attribute, std::string& text) {
    DWORD type = 0, size = 0;
    const void* data = nullptr;
    // Must call the base class: this class's ReadFeatureAttribute would come straight back here
    // for the same attribute names.
    if (CFeature_PlugIn::ReadFeatureAttribute(attribute, &type, &data, &size) != S_OK || data == nullptr) return;
    const auto* chars = static_cast<const char*>(data);
    // A size of 0 is taken to mean a terminated string. Otherwise the text ends at a NUL or at the
    // given size, whichever comes first.
    text.assign(chars, size == 0 ? std::strlen(chars) : strnlen(chars, size));
  };
  if (m_maxValueText.empty()) take("*MaxValue:", m_maxValueText);
  if (m_minValueText.empty()) take("*MinValue:", m_minValueText);
  return !m_minValueText.empty() && !m_maxValueText.empty();
}

// Takes the limits from the core driver's custom page size parameters. Only the features
// CustomPageWidth and CustomPageLength have an entry there; another name fails.
bool CFeature_CustomSize::ReadPpdLimits() {
  CDeviceModel* core = Model(kModelCoreDriver);
  if (core == nullptr) return false;
  size_t entry = 0;
  if (Is(m_name, "CustomPageWidth")) {
    entry = CUSTOMPARAM_WIDTH;
  } else if (Is(m_name, "CustomPageLength")) {
    entry = CUSTOMPARAM_HEIGHT;
  } else {
    return false;
  }
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  // The answer is an array of parameters, so it must reach past the wanted entry: index 1 needs
  // room for two of them.
  if (core->GetOptionAttribute("PageSize", "CustomPageSize", "ParamCustomPageSize", &type, &data, &size) != S_OK ||
      data == nullptr || type != kADT_CUSTOMSIZEPARAMS || size < (entry + 1) * sizeof(CUSTOMSIZEPARAM)) {
    return false;
  }
  CUSTOMSIZEPARAM param;
  std::memcpy(&param, static_cast<const BYTE*>(data) + entry * sizeof(CUSTOMSIZEPARAM), sizeof param);
  // Limits are stored in hundreds of the driver's unit, and the division drops the remainder:
  // 215900 and 215950 both give "2159".
  if (m_minValueText.empty()) m_minValueText = IntToString(param.lMinVal / 100);
  if (m_maxValueText.empty()) m_maxValueText = IntToString(param.lMaxVal / 100);
  return true;
}

// ----------------------------------------------- CFeature_MarginsPaperSize

CFeature_MarginsPaperSize::CFeature_MarginsPaperSize(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                     const char* name, DescriptionNodeRef node,
                                                     bool needOptionUpdate)
    : CFeature_PaperSize_Common(manager, models, name, node, needOptionUpdate) {}

CFeature_MarginsPaperSize::~CFeature_MarginsPaperSize() = default;

// Appends the fixed paper sizes that the feature's own macro leaves over. The filtered pointers
// refer to `fixed`, and inserting them into `list` makes copies before `fixed` goes away.
bool CFeature_MarginsPaperSize::GetFixedList(std::vector<std::string>& list) {
  std::vector<std::string> fixed;
  if (!PaperSizeOptions(m_manager, 0x21, fixed)) return false;
  std::vector<const char*> filtered;
  for (const std::string& option : fixed) filtered.push_back(option.c_str());
  FilterOptionsByMacro(m_name, filtered);
  list.insert(list.end(), filtered.begin(), filtered.end());
  return true;
}

// Appends the forms that fit the custom size limits. The feature's macro is not applied to them,
// as in the output paper list.
bool CFeature_MarginsPaperSize::GetCommonFormsInLimits(std::vector<std::string>& list) {
  CustomSizeLimits limits;
  if (!ReadLimits(m_manager, limits)) return false;
  std::vector<std::string> forms;
  if (!PaperSizeOptions(m_manager, 0x04, forms)) return false;
  KeepWithinLimits(m_manager, limits, forms);
  list.insert(list.end(), forms.begin(), forms.end());
  return true;
}

HRESULT CFeature_MarginsPaperSize::EnumOptions(const char*** options, DWORD* count, DWORD /*flags*/) {
  // NotDefined is put in ahead of the filtered lists, so it is offered whatever the macro says.
  std::vector<std::string> list{kNotDefined};
  if (!GetFixedList(list) || !GetCommonFormsInLimits(list)) return E_FAIL;
  m_optionTexts = std::move(list);
  return HandOut(m_optionTexts, m_options, options, count);
}

HRESULT CFeature_MarginsPaperSize::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                        DWORD* size) {
  // MarginsEntry1_PaperSize alone takes its default from the base class; other entries start as
  // NotDefined.
  if (Is(attribute, "DefaultOption") && !Is(m_name, "MarginsEntry1_PaperSize")) {
    AnswerAscii(kNotDefined, type, value, size);
    return S_OK;
  }
  return CFeature_PaperSize_Common::ReadFeatureAttribute(attribute, type, value, size);
}

// Derives a number from the form's display text, as forms are stored by code and not by name. The
// result is 0 when there is no usable text, otherwise 20000 to 65535.
uint32_t CFeature_MarginsPaperSize::GetFormCode(const char* option) {
  std::u16string name;
  if (option == nullptr || !m_manager->GetOptionDisplayText(m_name, option, name)) return 0;
  // The part from the last bracket on is cut away. "A4 (210 x 297 mm)" leaves "A4 " with its
  // trailing space, and a text without a bracket, or starting with it, has no code.
  const size_t bracket = name.rfind(u'(');
  if (bracket == std::u16string::npos || bracket == 0) return 0;
  std::u16string text = name.substr(0, bracket);
  // The terminator and the trailing space are part of the checksum. Leaving either out would
  // change the codes, and values already stored would no longer find their form.
  text.push_back(u'\0');
  std::vector<BYTE> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    // Low byte first, spelled out so that the code does not depend on the machine's byte order.
    // "A4 " with its terminator makes 8 bytes.
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  uint32_t code = ComputeCrc16(bytes.data(), bytes.size());
  // Keeps form codes out of the range below 20000 that GetOptionOfCode looks up among fixed sizes:
  // 1500 becomes 21500, while 25000 stays.
  if (code < 20000) code += 20000;
  return code;
}

// Turns an option name into the text that is stored: "0" for NotDefined, the option's "*DdmMap:"
// number for a fixed size, and the form code for anything else. GetOptionOfCode is the way back.
std::string CFeature_MarginsPaperSize::GetMarginCode(const char* option) {
  if (option == nullptr || Is(option, kNotDefined)) return "0";
  std::vector<std::string> fixed;
  if (GetFixedList(fixed) && std::find(fixed.begin(), fixed.end(), option) != fixed.end()) {
    std::vector<std::string> values;
    if (m_manager->GetOptionAttribute(kPaperSize, option, "*DdmMap:", values) != S_OK || values.empty()) return "0";
    // Parsed and printed again, so the stored text is decimal, which GetOptionOfCode expects.
    return IntToString(ParseIntAutoBase(values.front()));
  }
  return std::to_string(GetFormCode(option));
}

std::string CFeature_MarginsPaperSize::GetOptionOfCode(const char* code) {
  uint32_t value = 0;
  // A null, unreadable or zero code means NotDefined, which matches the "0" written by
  // GetMarginCode.
  if (code == nullptr || !ParseUnsignedDecimal(code, value) || value == 0) return kNotDefined;
  // The value alone tells the two kinds of code apart: below 20000 is a fixed size, from 20000 up
  // is a form.
  if (value < 20000) {
    std::vector<std::string> fixed;
    if (!PaperSizeOptions(m_manager, 0x21, fixed)) return kNotDefined;
    const int32_t wanted = ParseIntAutoBase(code);
    // Codes are compared as numbers, so the way "*DdmMap:" is written does not matter. The first
    // option with the number wins.
    for (const std::string& option : fixed) {
      std::vector<std::string> values;
      if (m_manager->GetOptionAttribute(kPaperSize, option, "*DdmMap:", values) == S_OK && !values.empty() &&
          ParseIntAutoBase(values.front()) == wanted) {
        return option;
      }
    }
    return kNotDefined;
  }
  std::vector<std::string> forms;
  if (!GetCommonFormsInLimits(forms)) return kNotDefined;
  // Form codes cannot be reversed, so the code of each candidate is computed anew until one
  // matches. A form that was renamed or now lies outside the limits is not found and reads as
  // NotDefined.
  for (const std::string& option : forms) {
    if (GetFormCode(option.c_str()) == value) return option;
  }
  return kNotDefined;
}

HRESULT CFeature_MarginsPaperSize::ReadOption(const char** option) {
  if (option == nullptr) return E_FAIL;
  const char* stored = nullptr;
  const HRESULT hr = CFeature_PlugIn::ReadOption(&stored);
  if (hr != S_OK) return hr;
  // The stored text is a code, never shown to the caller. The decoded name is kept in m_readOption
  // because the answer points to it.
  m_readOption = GetOptionOfCode(stored);
  *option = m_readOption.c_str();
  return S_OK;
}

HRESULT CFeature_MarginsPaperSize::WriteOption(const char* option, DWORD* result) {
  // The base class receives the code in place of the name; the member keeps the text alive beyond
  // this call.
  m_codeText = GetMarginCode(option);
  return CFeature_PlugIn::WriteOption(m_codeText.c_str(), result);
}

HRESULT CFeature_MarginsPaperSize::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve,
                                                const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                                DWORD* result) {
  if (pairs == nullptr || count == 0) return E_FAIL;
  // The plug-in model is called directly with a rewritten pair, because the caller's pair holds an
  // option name while the setting holds a code.
  CDeviceModel* model = Model(kModelPlugIn);
  if (model == nullptr) return E_FAIL;
  m_codeText = GetMarginCode(PairOption(m_name, pairs, count));
  // Only this feature's pair is passed on, so other pairs in the caller's list are not written
  // here.
  const PRINT_FEATURE_OPTION pair{m_name, m_codeText.c_str()};
  return model->SetOptions(devmode, size, resolve, &pair, 1, written, result);
}

HRESULT CFeature_MarginsPaperSize::GetOptionAttribute(const char* option, const char* attribute, DWORD* type,
                                                      const void** value, DWORD* size) {
  if (Is(option, kNotDefined) && Is(attribute, "DisplayName")) {
    // An empty text is not remembered as a result; loading is tried again at the next request.
    if (m_notDefinedDisplayText.empty()) LoadDriverString(m_manager, kNotDefinedStringId, m_notDefinedDisplayText);
    return AnswerUnicode(m_notDefinedDisplayText, type, value, size);
  }
  return Borrow(m_manager, option, attribute, type, value, size);
}

// ------------------------------------ preview and guided-selection papers

CFeature_PreviewPaperSizeBase::CFeature_PreviewPaperSizeBase(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                             const char* name, DescriptionNodeRef node,
                                                             bool needOptionUpdate)
    : CFeature_PaperSize_Common(manager, models, name, node, needOptionUpdate) {}

CFeature_PreviewPaperSizeBase::~CFeature_PreviewPaperSizeBase() = default;

HRESULT CFeature_PreviewPaperSizeBase::EnumOptions(const char*** options, DWORD* count, DWORD /*flags*/) {
  std::vector<std::string> list;
  if (!PaperSizeOptions(m_manager, 0x0F, list)) return E_FAIL;
  // Papers named by this macro and the custom size entry are left out of the preview list. If the
  // macro cannot be evaluated, only the custom size is removed.
  RemoveMacroOptions(m_manager, "@CM_PaperSize_LONGX", kPaperSize, list);
  const auto custom = std::find(list.begin(), list.end(), kSpecifySize);
  if (custom != list.end()) list.erase(custom);
  m_optionTexts = std::move(list);
  return HandOut(m_optionTexts, m_options, options, count);
}

HRESULT CFeature_PreviewPaperSizeBase::GetOptionAttribute(const char* option, const char* attribute, DWORD* type,
                                                          const void** value, DWORD* size) {
  return Borrow(m_manager, option, attribute, type, value, size);
}

CFeature_wmPreviewPaperSize::CFeature_wmPreviewPaperSize(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                         const char* name, DescriptionNodeRef node,
                                                         bool needOptionUpdate)
    : CFeature_PreviewPaperSizeBase(manager, models, name, node, needOptionUpdate) {}

CFeature_WayfindPaperSize::CFeature_WayfindPaperSize(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                     const char* name, DescriptionNodeRef node,
                                                     bool needOptionUpdate)
    : CFeature_PreviewPaperSizeBase(manager, models, name, node, needOptionUpdate) {}

}  // namespace Kppf
