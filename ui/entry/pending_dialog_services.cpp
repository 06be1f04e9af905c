/*
 * Reads the limits for saved settings through the data manager, once, at construction: the length
 * bounds come from attributes of SettingName, the count from the options of SettingNameSelect.
 * CDspFavoriteInfo holds these limits beside m_regInfo, which it builds from the printer handle.
 */
#include "ui/entry/pending_dialog_services.h"

#include <cstring>
#include <utility>
#include <vector>

#include "framework/constraints/settings_predicates.h"
#include "framework/model/description_cache.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/text_conv.h"

namespace sheetui {

// ---------------------------------------------------------------- saved settings

namespace {

// The first value of the feature's attribute as a decimal number; 0 when it
// cannot be read or is no number.
int32_t DecimalAttribute(Kppf::IDataMgr* dataMgr, const char* feature, const char* attribute) {
  std::vector<std::string> values;
  uint32_t number = 0;
  // The upper bound keeps the cast below from turning negative: 2147483647 passes, 2147483648
  // gives 0.
  if (!dataMgr || FAILED(dataMgr->GetFeatureAttribute(feature, attribute, values)) || values.empty() ||
      !Kppf::ParseUnsignedDecimal(values.front().c_str(), number) || number > 0x7FFFFFFF) {
    return 0;
  }
  return static_cast<int32_t>(number);
}

}  // namespace

CFavoriteUIInfo::CFavoriteUIInfo(Kppf::IDataMgr* dataMgr, int32_t controlId) : m_controlId(controlId) {
  m_maxLength = DecimalAttribute(dataMgr, "SettingName", "*MaxLength:");
  m_minLength = DecimalAttribute(dataMgr, "SettingName", "*MinLength:");
  std::vector<std::string> options;
  // With a null manager, a failed call or an empty list, m_maxCount is not assigned here, so it
  // never becomes -1.
  if (dataMgr && SUCCEEDED(dataMgr->EnumOptions("SettingNameSelect", options, 0)) && !options.empty()) {
    // One option is left out of the count: 21 options give 20.
    m_maxCount = static_cast<int32_t>(options.size()) - 1;
  }
}

CDspFavoriteInfo::CDspFavoriteInfo(Kppf::IDataMgr* dataMgr, UINT resourceId, HANDLE printer)
    : m_regInfo(printer), m_uiInfo(dataMgr, static_cast<int32_t>(resourceId)) {}

}  // namespace sheetui
