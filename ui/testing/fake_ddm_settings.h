// A settings manager of a settings-by-id session that records the integer
// writes it is given (internal id and value, in order) and the calls that
// bind, initialise, load and save it, and passes them all on; and a
// session that opens with it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/ddm/device_model_mgr_ddm.h"
#include "ui/docevents/ddm_session.h"
#include "ui/watermark/watermark_info.h"

namespace sheetui::testing {

// What a recording manager saw.
struct DdmSettingsLog {
  std::vector<std::pair<WORD, int32_t>> writes;
  // "helper Uni 0x..." / "helper PS 0x...", "initialize 0", "load 2",
  // "save 4", "devmode PrinterPreference=True", in order.
  std::vector<std::string> calls;
  // The current watermark (the option of "wmName" and the record) when the
  // settings were loaded.
  std::string watermarkAtLoad;
  Kppf::WatermarkRecord recordAtLoad{};
};

class RecordingDdmSettings : public Kppf::CDeviceModelMgrDdm {
 public:
  explicit RecordingDdmSettings(DdmSettingsLog& log) : log_(log) {}
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override {
    log_.writes.emplace_back(id, value);
    return CDeviceModelMgrDdm::SetValue(devmode, devmodeSize, id, value);
  }
  void SetCoreHelperUni(IPrintCoreHelperUni* helper) override {
    log_.calls.push_back("helper Uni " + Address(helper));
    CDeviceModelMgrDdm::SetCoreHelperUni(helper);
  }
  void SetCoreHelperPS(IPrintCoreHelperPS* helper) override {
    log_.calls.push_back("helper PS " + Address(helper));
    CDeviceModelMgrDdm::SetCoreHelperPS(helper);
  }
  HRESULT Initialize(bool mode) override {
    log_.calls.push_back(std::string("initialize ") + (mode ? "1" : "0"));
    return CDeviceModelMgrDdm::Initialize(mode);
  }
  void LoadSettings(HANDLE printer, int32_t settingsType, bool mark) override {
    log_.calls.push_back("load " + std::to_string(settingsType));
    CDeviceModelMgrDdm::LoadSettings(printer, settingsType, mark);
    std::string name;
    if (GetCurrentOption("wmName", name) >= 0) log_.watermarkAtLoad = name;
    Kppf::CWatermarkInfo info(this);
    info.GetInfo(&log_.recordAtLoad);
  }
  bool SaveSettings(HANDLE printer, int32_t settingsType) override {
    log_.calls.push_back("save " + std::to_string(settingsType));
    return CDeviceModelMgrDdm::SaveSettings(printer, settingsType);
  }
  HRESULT SetOptionToDevmode(DEVMODEW* devmode, DWORD size, const char* feature, const char* option) override {
    log_.calls.push_back(std::string("devmode ") + feature + "=" + option);
    return CDeviceModelMgrDdm::SetOptionToDevmode(devmode, size, feature, option);
  }

  static std::string Address(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

 private:
  DdmSettingsLog& log_;
};

class RecordingDdmSession : public CDdmSession {
 public:
  RecordingDdmSession(HANDLE printer, IPrintCoreHelper* helper, int32_t scope = 0)
      : CDdmSession(printer, helper, scope) {}
  DdmSettingsLog log;

 protected:
  std::unique_ptr<Kppf::CDeviceModelMgrDdm> MakeSettings() override {
    return std::make_unique<RecordingDdmSettings>(log);
  }
};

}  // namespace sheetui::testing
