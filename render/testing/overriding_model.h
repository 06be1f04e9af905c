// Test support: the device-model manager a PDEV of the sample makes, with
// some DDM ids answering a test's values instead of the sample's settings.
// Reads of an id in Overrides() answer its value; a write to such an id
// changes the value (and succeeds); every other id is the sample's. Text
// reads of an id in TextOverrides() answer its text. The values are
// process-wide: a test clears them in its set-up.
//
//   Overrides().clear();
//   previous = SetDeviceModelMaker(MakeOverridingModel);
//   Overrides()[16] = 2;  // two-sided
#pragma once

#include <map>
#include <string>

#include "framework/ddm/device_model_mgr_ddm.h"

namespace render::testing {

inline std::map<WORD, int32_t>& Overrides() {
  static std::map<WORD, int32_t> values;
  return values;
}

inline std::map<WORD, std::u16string>& TextOverrides() {
  static std::map<WORD, std::u16string> texts;
  return texts;
}

class OverridingModel : public Kppf::CDeviceModelMgrDdm {
 public:
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, int32_t* value) override {
    const auto it = Overrides().find(id);
    if (it == Overrides().end()) return Kppf::CDeviceModelMgrDdm::GetValue(devmode, size, id, value);
    if (value) *value = it->second;
    return S_OK;
  }
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, int32_t value) override {
    const auto it = Overrides().find(id);
    if (it == Overrides().end()) return Kppf::CDeviceModelMgrDdm::SetValue(devmode, size, id, value);
    it->second = value;
    return S_OK;
  }
  HRESULT GetStringPtr(const DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text) override {
    const auto it = TextOverrides().find(id);
    if (it == TextOverrides().end()) return Kppf::CDeviceModelMgrDdm::GetStringPtr(devmode, size, id, text);
    if (!text) return E_POINTER;
    *text = it->second.c_str();
    return S_OK;
  }
};

inline Kppf::CDeviceModelMgrDdm* MakeOverridingModel() { return new OverridingModel(); }

}  // namespace render::testing
