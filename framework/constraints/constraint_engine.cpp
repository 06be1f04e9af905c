/*
 * Passes the engine calls on, arguments unchanged, to CCstHandler::Create and the free functions
 * CreateOutputBinHandler and EvaluateConstraintMacro, and returns what they answer.
 */
#include "framework/constraints/constraint_engine.h"

namespace Kppf {

std::unique_ptr<ICstHandler> CConstraintEngine::CreateHandler(CDeviceDescription_PlugIn* description,
                                                              IDeviceModelMgr* manager) {
  return CCstHandler::Create(description, manager);
}

std::unique_ptr<ICstHandler> CConstraintEngine::CreateOutputBinHandler(ICstHandler* main, IDeviceModelMgr* manager) {
  // The Kppf:: is needed: inside this member the bare name finds the member itself, which would
  // call itself without end.
  return Kppf::CreateOutputBinHandler(main, manager);
}

bool CConstraintEngine::EvaluateMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                                      const std::string& macro, const std::string& feature,
                                      std::vector<std::string>& options) {
  return EvaluateConstraintMacro(description, manager, macro, feature, options);
}

}  // namespace Kppf
