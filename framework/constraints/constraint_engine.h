// The constraint engine as its users ask it: it makes the main and the
// output-bin handler of a model and evaluates a constraint macro. The
// device-model manager makes the real engine (CConstraintEngine) for itself
// and asks whichever engine it was given instead (a test's scripted one).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"

namespace Kppf {

class IConstraintEngine {
 public:
  virtual ~IConstraintEngine() = default;
  // The main handler of `description` over `manager`; null means no
  // constraint handling.
  virtual std::unique_ptr<ICstHandler> CreateHandler(CDeviceDescription_PlugIn* description,
                                                     IDeviceModelMgr* manager) = 0;
  // The output-bin handler over `main` and `manager`; null when it cannot
  // be made.
  virtual std::unique_ptr<ICstHandler> CreateOutputBinHandler(ICstHandler* main, IDeviceModelMgr* manager) = 0;
  // Evaluates `macro` for the feature context `feature`; when it can be,
  // appends its options to `options` and answers true.
  virtual bool EvaluateMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                             const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options) = 0;
};

// The engine of the description's rules: CCstHandler::Create,
// CreateOutputBinHandler and EvaluateConstraintMacro (cst_handler.h). It
// holds no state.
class CConstraintEngine final : public IConstraintEngine {
 public:
  std::unique_ptr<ICstHandler> CreateHandler(CDeviceDescription_PlugIn* description,
                                             IDeviceModelMgr* manager) override;
  std::unique_ptr<ICstHandler> CreateOutputBinHandler(ICstHandler* main, IDeviceModelMgr* manager) override;
  bool EvaluateMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager, const std::string& macro,
                     const std::string& feature, std::vector<std::string>& options) override;
};

}  // namespace Kppf
