// Small reads shared by the job-attribute writers: the current option of a
// feature (a failed read is "no value", never an error), narrow for option
// keywords and UTF-16 for the model's free text, and the lookup of an
// option in a writer's constant mapping table. Option texts compare exactly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "framework/manager/device_model_mgr.h"

namespace Kppf {

// The current option of `feature` through the manager's `read`; false
// (text empty) when no model knows the feature or there is no model.
template <class Text>
bool ReadFeatureText(CDeviceModelMgr* model, const char* feature, Text& text,
                     HRESULT (CDeviceModelMgr::*read)(const std::string&, Text&)) {
  text.clear();
  if (model == nullptr) return false;
  if (FAILED((model->*read)(feature, text))) {
    text.clear();
    return false;
  }
  return true;
}

// The current option of `feature` as the model holds it.
inline bool ReadCurrentOption(CDeviceModelMgr* model, const char* feature, std::string& option) {
  return ReadFeatureText(model, feature, option, &CDeviceModelMgr::GetCurrentOption);
}

// The current option of `feature` as UTF-16, decoded once from the UTF-8
// the model holds: the form in which free text of the model (ids, names,
// numbers the user types) reaches a line, whose UTF-16 line operations
// write it in the line's encoding.
inline bool ReadCurrentOptionW(CDeviceModelMgr* model, const char* feature, std::u16string& text) {
  return ReadFeatureText(model, feature, text, &CDeviceModelMgr::GetCurrentOptionW);
}

// One row of a writer's mapping from an option to the value it writes.
struct JobOptionValue {
  const char* option;
  const char* value;
};

// The value of `option` in `table`, or null when it has no row.
template <size_t N>
const char* MapJobOption(const JobOptionValue (&table)[N], std::string_view option) {
  for (const JobOptionValue& row : table) {
    if (option == row.option) return row.value;
  }
  return nullptr;
}

}  // namespace Kppf
