// Small reads shared by the job-attribute writers: the current option of a
// feature (a failed read is "no value", never an error) and the lookup of an
// option in a writer's constant mapping table. Option texts compare exactly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "framework/manager/device_model_mgr.h"

namespace Kppf {

// The current option of `feature`; false (option empty) when no model
// knows it or there is no model.
inline bool ReadCurrentOption(CDeviceModelMgr* model, const char* feature, std::string& option) {
  option.clear();
  if (model == nullptr) return false;
  if (FAILED(model->GetCurrentOption(feature, option))) {
    option.clear();
    return false;
  }
  return true;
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
