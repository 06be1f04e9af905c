// IFeatureOwner: what a feature asks of the device-model manager that owns
// it, besides the model questions of IDeviceModelMgr. The manager
// (framework/manager/device_model_mgr.h) implements it; the features and the
// settings code below it know the manager only through this interface, and
// reach the constraint engine, which sits above them, only through
// EvaluateMacro.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/model/device_model_mgr.h"

namespace Kppf {

class IFeatureOwner : public IDeviceModelMgr {
 public:
  // Whether the driver is a customised build (computed by the first
  // Initialize).
  virtual bool IsCustomizedDriver() = 0;
  // The mode given to the last Initialize or Reinitialize.
  virtual bool GetInitMode() = 0;
  // False when "DevmodeEmulation" is "Off"; else whether the DEVMODE
  // emulation table was loaded with its forms-database mode 1.
  virtual bool IsDevmodeEmulation() = 0;
  // The settings type of the last LoadSettings (7 before any).
  virtual int32_t GetLastSettingsType() = 0;
  // The paper code and `dmFields & DM_PAPERSIZE` of the DEVMODE being merged.
  virtual void GetRequestedPaperSize(int16_t& paperSize, int32_t& paperSizeSet) = 0;
  // Evaluates the constraint macro `macro` ("@CM_" + a feature name, or
  // another macro name) for the feature context `feature` (may be empty)
  // over the current settings. When the description defines it, appends its
  // options to `options` and answers true; otherwise false with `options` as
  // it was. Nothing in the settings changes.
  virtual bool EvaluateMacro(const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options) = 0;
};

}  // namespace Kppf
