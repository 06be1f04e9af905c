// Reads of the job's settings for the drawing a job does on its pages: each
// answers false when there are no settings, the read fails or the model
// throws, so a setting that cannot be read leaves the caller's default.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "framework/model/device_model_mgr.h"

namespace sheetui {

inline bool ReadJobOption(Kppf::IDeviceModelMgr* settings, const char* feature, std::string& option) {
  if (!settings) return false;
  try {
    return settings->GetCurrentOption(feature, option) == S_OK;
  } catch (const std::exception&) {
    return false;
  }
}

inline bool ReadJobText(Kppf::IDeviceModelMgr* settings, const char* feature, std::u16string& text) {
  if (!settings) return false;
  try {
    return settings->GetCurrentOptionW(feature, text) == S_OK;
  } catch (const std::exception&) {
    return false;
  }
}

inline bool ReadJobNumber(Kppf::IDeviceModelMgr* settings, const char* feature, int32_t& value) {
  if (!settings) return false;
  try {
    return settings->GetCurrentOptionInt(feature, value) == S_OK;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace sheetui
