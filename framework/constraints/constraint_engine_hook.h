// Test seam of the constraint engine's entry points. While a hook is
// installed, CCstHandler::Create, CreateOutputBinHandler and
// EvaluateConstraintMacro answer through it instead of the engine. Only
// tests install one (see constraint_engine_fake.h); one at a time, on the
// thread that runs the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"

namespace Kppf {

class ConstraintEngineHook {
 public:
  virtual ~ConstraintEngineHook() = default;
  virtual std::unique_ptr<ICstHandler> CreateHandler(CDeviceDescription_PlugIn* description,
                                                     IDeviceModelMgr* manager) = 0;
  virtual std::unique_ptr<ICstHandler> CreateOutputBinHandler(ICstHandler* main, IDeviceModelMgr* manager) = 0;
  virtual bool EvaluateMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                             const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options) = 0;
};

// Installs `hook` (null removes it) and answers the hook it replaced.
ConstraintEngineHook* SetConstraintEngineHook(ConstraintEngineHook* hook);
// The installed hook, or null.
ConstraintEngineHook* GetConstraintEngineHook();

}  // namespace Kppf
