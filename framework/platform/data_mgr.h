// IDataMgr: the UI plug-in's data manager as the framework sees it. Only the
// operations the framework calls are declared here; the UI plug-in's data
// manager implements them over its device-model manager.
#pragma once

#include <string>

#include "compat/windows.h"

namespace Kppf {

class IDataMgr {
 public:
  virtual ~IDataMgr() = default;

  // The current option of `feature` (exact keyword) from the device-model
  // manager: S_OK and the option, or E_FAIL and an empty text when the
  // manager has no such feature or value.
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option) = 0;
};

}  // namespace Kppf
