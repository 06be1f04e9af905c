// A settings manager of a settings-by-id session that records the integer
// writes it is given (internal id and value, in order) and passes them on,
// and a session that opens with it.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "framework/ddm/device_model_mgr_ddm.h"
#include "ui/docevents/ddm_session.h"

namespace sheetui::testing {

class RecordingDdmSettings : public Kppf::CDeviceModelMgrDdm {
 public:
  explicit RecordingDdmSettings(std::vector<std::pair<WORD, int32_t>>& writes) : writes_(writes) {}
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override {
    writes_.emplace_back(id, value);
    return CDeviceModelMgrDdm::SetValue(devmode, devmodeSize, id, value);
  }

 private:
  std::vector<std::pair<WORD, int32_t>>& writes_;
};

class RecordingDdmSession : public CDdmSession {
 public:
  RecordingDdmSession(HANDLE printer, IPrintCoreHelper* helper) : CDdmSession(printer, helper, 0) {}
  std::vector<std::pair<WORD, int32_t>> writes;

 protected:
  std::unique_ptr<Kppf::CDeviceModelMgrDdm> MakeSettings() override {
    return std::make_unique<RecordingDdmSettings>(writes);
  }
};

}  // namespace sheetui::testing
