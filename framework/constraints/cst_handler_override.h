// Per-control constraint handlers: a control, dialog or page that wants one
// or two handler operations answered differently derives from
// CCstHandler_Override and overrides only those; every other operation goes
// to the main handler it wraps.
//
// What a subclass inherits:
//   - GetConstrainedFeatures, GetConstrainedOptions, ApplyRules,
//     ApplyRulesWithMacros, RefreshFeatureStates, GetFeatureState,
//     EvaluateMacro, IsSelectableAction: the same operation of
//     GetBaseHandler(), its answer unchanged;
//   - ApplyRulesAndClear: this object's own ApplyRules with `clear` set, so
//     overriding ApplyRules changes it too;
//   - Solve: SolveWithLayoutRules on GetBaseHandler();
//   - GetActionForChange: this object's own ApplyRulesAndClear, then a new
//     action for the explanation's kind;
//   - GetCstDMM: that of the stored main handler.
//
// Without a main handler (a device model without constraint handling) the
// override answers as no handling would: nothing is constrained, nothing
// fires, every kind but 5, 8 and 9 is selectable, no macro evaluates, and
// the solve fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"

namespace Kppf {

class CCstHandler_Override : public ICstHandler {
 public:
  // `main` is borrowed: it must outlive the override, which never destroys
  // it.
  explicit CCstHandler_Override(ICstHandler* main) : m_main(main) {}
  ~CCstHandler_Override() override = default;
  CCstHandler_Override(const CCstHandler_Override&) = delete;
  CCstHandler_Override& operator=(const CCstHandler_Override&) = delete;

  bool GetConstrainedFeatures(const DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) override;
  bool GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                             CCstOptionsInfo& info) override;
  bool ApplyRules(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                  CWhyCstInfo& why, bool clear) override;
  bool ApplyRulesWithMacros(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                            const std::string& option, CWhyCstInfo& why) override;
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, CWhyCstInfo& why) override;
  bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
             CFinalSolutionsInfo& solutions) override;
  bool RefreshFeatureStates() override;
  int32_t GetFeatureState(const std::string& feature) override;
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& options) override;
  std::unique_ptr<CConstraintAction> GetActionForChange(const std::string& feature, const std::string& option,
                                                        CWhyCstInfo& why) override;
  CCstDMM* GetCstDMM() override;
  bool IsSelectableAction(int32_t kind) override;

  // The main handler; subclasses ask it for the default answer and adjust
  // it.
  virtual ICstHandler* GetBaseHandler();

 private:
  ICstHandler* m_main;
};

}  // namespace Kppf
