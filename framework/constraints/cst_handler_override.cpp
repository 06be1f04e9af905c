/*
 * Forwards handler operations to whatever GetBaseHandler() returns, fetched afresh on each call so
 * that a subclass can redirect them by overriding that one virtual. With a null base each method
 * gives a fixed answer and leaves the caller's output objects as they were. ApplyRulesAndClear and
 * GetActionForChange are built on this object's own ApplyRules instead of the base's versions, and
 * GetCstDMM reads the stored main handler directly.
 */
#include "framework/constraints/cst_handler_override.h"

#include "framework/constraints/constraint_action.h"

namespace Kppf {

bool CCstHandler_Override::GetConstrainedFeatures(const DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) {
  ICstHandler* base = GetBaseHandler();
  return base == nullptr || base->GetConstrainedFeatures(devmode, size, info);
}

bool CCstHandler_Override::GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                 CCstOptionsInfo& info) {
  ICstHandler* base = GetBaseHandler();
  return base == nullptr || base->GetConstrainedOptions(devmode, size, feature, info);
}

bool CCstHandler_Override::ApplyRules(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                      const std::string& option, CWhyCstInfo& why, bool clear) {
  ICstHandler* base = GetBaseHandler();
  // With no base, `why` is not touched even when `clear` is set, so a kind left by an earlier call
  // survives.
  return base == nullptr || base->ApplyRules(devmode, size, feature, option, why, clear);
}

bool CCstHandler_Override::ApplyRulesWithMacros(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                const std::string& option, CWhyCstInfo& why) {
  ICstHandler* base = GetBaseHandler();
  return base == nullptr || base->ApplyRulesWithMacros(devmode, size, feature, option, why);
}

bool CCstHandler_Override::ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                              const std::string& option, CWhyCstInfo& why) {
  // A virtual call on this object: forwarding to the base's ApplyRulesAndClear would bypass a
  // subclass's ApplyRules.
  return ApplyRules(devmode, size, feature, option, why, true);
}

bool CCstHandler_Override::Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                 const std::string& option, CFinalSolutionsInfo& solutions) {
  return SolveWithLayoutRules(GetBaseHandler(), devmode, size, feature, option, solutions);
}

bool CCstHandler_Override::RefreshFeatureStates() {
  ICstHandler* base = GetBaseHandler();
  return base == nullptr || base->RefreshFeatureStates();
}

int32_t CCstHandler_Override::GetFeatureState(const std::string& feature) {
  ICstHandler* base = GetBaseHandler();
  return base == nullptr ? 0 : base->GetFeatureState(feature);
}

bool CCstHandler_Override::EvaluateMacro(const std::string& macro, const std::string& feature,
                                         std::vector<std::string>& options) {
  ICstHandler* base = GetBaseHandler();
  // The null test is inverted here: the answer without a base is false, and `options` gains
  // nothing.
  return base != nullptr && base->EvaluateMacro(macro, feature, options);
}

std::unique_ptr<CConstraintAction> CCstHandler_Override::GetActionForChange(const std::string& feature,
                                                                            const std::string& option,
                                                                            CWhyCstInfo& why) {
  // The result is dropped because the action depends only on the kind left in `why`. Without a
  // base that is the kind the caller passed in.
  ApplyRulesAndClear(nullptr, 0, feature, option, why);
  return CConstraintAction::Create(why.GetKind());
}

// Uses m_main, not GetBaseHandler(), so a subclass that redirects its operations still shares the
// main handler's overlay.
CCstDMM* CCstHandler_Override::GetCstDMM() { return m_main == nullptr ? nullptr : m_main->GetCstDMM(); }

bool CCstHandler_Override::IsSelectableAction(int32_t kind) {
  ICstHandler* base = GetBaseHandler();
  return base == nullptr ? IsSelectableCstAction(kind) : base->IsSelectableAction(kind);
}

ICstHandler* CCstHandler_Override::GetBaseHandler() { return m_main; }

}  // namespace Kppf
