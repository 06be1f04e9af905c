#include "framework/constraints/cst_handler.h"

namespace Kppf {

bool SolveWithLayoutRules(ICstHandler* handler, const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, CFinalSolutionsInfo& solutions) {
  if (handler == nullptr) return false;
  if (!handler->Solve(devmode, size, feature, option, solutions)) return false;
  return true;
}

}  // namespace Kppf
