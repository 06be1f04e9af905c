/*
 * Answers whether a feature's default is customised or fixed, and whether the driver as a whole is
 * a customised build. Both classes pass each question to the device-model manager if there is one,
 * else to the lite access object, and fail with E_FAIL without either. The feature questions are
 * built on GetFeatureAttribute and read afresh on each call. The driver question is remembered
 * once determined, and it can also be read from and written to the printer data.
 */
#include "framework/settings/customize_info.h"

#include "framework/model/device_model_mgr.h"
#include "framework/platform/printer_data.h"
#include "framework/settings/dm_lite_access.h"

namespace Kppf {

namespace {

constexpr char kCustomizeFlagKeyword[] = "*CustomizeFlag:";
constexpr char kDefaultOptionName[] = "DefaultOption";
constexpr char kDefaultOptionKeyword[] = "*DefaultOption:";
constexpr char kProductIdKeyword[] = "*PDCTID:";
constexpr char kCustomizedDriverKeyword[] = "*CustomizedDriver:";

}  // namespace

// "None" replaces the flags, while the other two texts add to them. Flags of 2 followed by
// "NotChange" become 6; "None" then brings them to 1.
void CCustomizeState::Parse(const std::string& text) {
  if (text == "None") {
    m_flags = kNone;
  } else if (text == "DefaultOption") {
    m_flags |= kDefaultCustomized;
  } else if (text == "NotChange") {
    m_flags |= kDefaultCustomized | kNotChangeable;
  }
}

CCustomizeInfo::CCustomizeInfo(IDeviceModelMgr* manager, CDMLiteAccess* access)
    : m_manager(manager), m_access(access) {}

CCustomizeInfo::~CCustomizeInfo() = default;

HRESULT CCustomizeInfo::GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                            std::vector<std::string>& values) {
  if (m_manager != nullptr) return m_manager->GetFeatureAttribute(feature, attribute, values);
  if (m_access != nullptr) {
    // The manager is asked by the plain name, but the access object needs the keyword form, so
    // this one name is translated.
    const std::string keyword = attribute == kDefaultOptionName ? std::string(kDefaultOptionKeyword) : attribute;
    return m_access->GetFeatureAttribute(feature, keyword, values);
  }
  return E_FAIL;
}

bool CCustomizeInfo::GetCustomizeState(const std::string& feature, CCustomizeState& state) {
  std::vector<std::string> values;
  // A successful read without values counts as no answer, and state is left as it was.
  if (FAILED(GetFeatureAttribute(feature, kCustomizeFlagKeyword, values)) || values.empty()) return false;
  // A text that Parse does not know still yields true, with the flags unchanged.
  state.Parse(values.front());
  return true;
}

bool CCustomizeInfo::IsNotChangeable(const std::string& feature) {
  CCustomizeState state;
  return GetCustomizeState(feature, state) && state.IsNotChangeable();
}

bool CCustomizeInfo::IsDefaultCustomized(const std::string& feature) {
  CCustomizeState state;
  return GetCustomizeState(feature, state) && state.IsDefaultCustomized();
}

bool CCustomizeInfo::GetDefaultOption(const std::string& feature, std::string& option) {
  std::vector<std::string> values;
  if (FAILED(GetFeatureAttribute(feature, kDefaultOptionName, values)) || values.empty()) return false;
  option = values.front();
  return true;
}

bool CCustomizeInfo::IsFixedToOption(const std::string& feature, const std::string& option) {
  // The flag is checked first, so a changeable feature is answered without reading its default
  // option.
  if (!IsNotChangeable(feature)) return false;
  std::string defaultOption;
  return GetDefaultOption(feature, defaultOption) && defaultOption == option;
}

bool CCustomizeInfo::IsDefaultAndCurrentOption(const std::string& feature, const std::string& option) {
  if (m_manager == nullptr) return false;
  std::string defaultOption;
  if (!GetDefaultOption(feature, defaultOption) || defaultOption != option) return false;
  std::string current;
  // Only S_OK counts here; another success code such as S_FALSE gives false.
  return m_manager->GetCurrentOption(feature, current) == S_OK && current == option;
}

CDriverCustomizeInfo::CDriverCustomizeInfo(IDeviceModelMgr* manager, CDMLiteAccess* access, HANDLE printer)
    : m_manager(manager), m_access(access), m_printer(printer) {}

CDriverCustomizeInfo::~CDriverCustomizeInfo() = default;

HRESULT CDriverCustomizeInfo::GetAttribute(const std::string& keyword, std::string& value) {
  if (m_manager != nullptr) return m_manager->GetGlobalAttribute(keyword, value);
  if (m_access != nullptr) return m_access->GetGlobalAttribute(keyword, value);
  return E_FAIL;
}

bool CDriverCustomizeInfo::ReadCustomizedDriverFlag() {
  // Reset first, so a failed read leaves kind 0 and not an older result.
  m_customizedKind = kNotCustomized;
  if (m_manager != nullptr || m_access != nullptr) {
    std::string value;
    // The product id takes precedence: when it is non-empty, the kind is 1 and
    // "*CustomizedDriver:" is not read.
    if (SUCCEEDED(GetAttribute(kProductIdKeyword, value)) && !value.empty()) {
      m_customizedKind = kCustomizedByProductId;
    } else {
      value.clear();
      if (SUCCEEDED(GetAttribute(kCustomizedDriverKeyword, value)) && value == "True") {
        m_customizedKind = kCustomizedByFlag;
      }
    }
    // Known even if neither keyword could be read; having a description source is enough, and the
    // kind is then 0.
    m_known = 1;
    return true;
  }
  DWORD stored = 0;
  if (m_printer == nullptr || !GetPrinterDataDword(m_printer, u"", kCustomizedDriverValueName, stored)) {
    return false;
  }
  // The stored number becomes the kind as it is, so a stored 2 reads back as kCustomizedByFlag.
  m_customizedKind = static_cast<int32_t>(stored);
  m_known = 1;
  return true;
}

bool CDriverCustomizeInfo::IsCustomizedDriver(bool* known) {
  // Once known, the flag is not read again here; a failed read leaves it unknown, so the next call
  // tries once more.
  if (m_known == 0) ReadCustomizedDriverFlag();
  if (known != nullptr) *known = m_known != 0;
  return m_customizedKind != kNotCustomized;
}

bool CDriverCustomizeInfo::StoreCustomizedDriverFlag() {
  // An unknown flag stops the write, so kind 0 is not stored merely because nothing could be read.
  if (m_known == 0 && !ReadCustomizedDriverFlag()) return false;
  if (m_printer == nullptr) return false;
  return SetPrinterDataDword(m_printer, u"", kCustomizedDriverValueName, static_cast<DWORD>(m_customizedKind));
}

}  // namespace Kppf
