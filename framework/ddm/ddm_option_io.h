// Option reads and writes of the coded DDM adapters, over the manager's
// DEVMODE-indexed operations.
#pragma once

#include <string>

#include "compat/devmode.h"
#include "compat/win_types.h"
#include "framework/manager/device_model_mgr.h"

namespace Kppf {

// The option of `feature` in `devmode` (null with size 0: the current
// settings), copied: the manager's pointer lasts only until its next call.
inline HRESULT ReadDdmOption(IDeviceModelMgr& manager, const DEVMODEW* devmode, DWORD devmodeSize,
                             const char* feature, std::string& option) {
  const char* text = nullptr;
  const HRESULT hr = manager.GetOptionFromDevmode(devmode, devmodeSize, feature, &text);
  if (hr != S_OK) return hr;
  if (text == nullptr) return E_FAIL;
  option = text;
  return S_OK;
}

// Writes one feature/option pair into `devmode` (or the current settings).
inline HRESULT WriteDdmOption(IDeviceModelMgr& manager, DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                              const char* option) {
  return manager.SetOptionToDevmode(devmode, devmodeSize, feature, option);
}

}  // namespace Kppf
