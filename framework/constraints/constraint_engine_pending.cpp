// The engine's entry points until the rule engine exists: no handler, no
// macro can be evaluated. An installed test hook answers instead.
#include "framework/constraints/constraint_engine_hook.h"
#include "framework/constraints/cst_handler.h"

namespace Kppf {

std::unique_ptr<ICstHandler> CCstHandler::Create(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager) {
  if (ConstraintEngineHook* hook = GetConstraintEngineHook()) return hook->CreateHandler(description, manager);
  return nullptr;
}

std::unique_ptr<ICstHandler> CreateOutputBinHandler(ICstHandler* main, IDeviceModelMgr* manager) {
  if (ConstraintEngineHook* hook = GetConstraintEngineHook()) return hook->CreateOutputBinHandler(main, manager);
  return nullptr;
}

bool EvaluateConstraintMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                             const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options) {
  if (ConstraintEngineHook* hook = GetConstraintEngineHook()) {
    return hook->EvaluateMacro(description, manager, macro, feature, options);
  }
  return false;
}

}  // namespace Kppf
