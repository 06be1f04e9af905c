// The main handler's entry point until the handler exists: no handler. An
// installed test hook answers instead. (Macros are evaluated by the rule
// targets, cst_macro.cpp.)
#include "framework/constraints/constraint_engine_hook.h"
#include "framework/constraints/cst_handler.h"

namespace Kppf {

std::unique_ptr<ICstHandler> CCstHandler::Create(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager) {
  if (ConstraintEngineHook* hook = GetConstraintEngineHook()) return hook->CreateHandler(description, manager);
  return nullptr;
}

}  // namespace Kppf
