// The solve that every caller outside the engine uses: the handler's solve,
// then, for a customised driver, the pass that keeps features locked by the
// customisation from being changed by the solutions.
#include <algorithm>
#include <optional>

#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_handler.h"
#include "framework/model/device_model_mgr.h"
#include "framework/settings/customize_info.h"
#include "framework/settings/feature_owner.h"

namespace Kppf {
namespace {

bool IsCustomizedBuild(IDeviceModelMgr* manager) {
  if (auto* owner = dynamic_cast<IFeatureOwner*>(manager)) return owner->IsCustomizedDriver();
  return CDriverCustomizeInfo(manager, nullptr, nullptr).IsCustomizedDriver();
}

// An option without a state of its own is selectable.
bool IsOptionSelectable(ICstHandler& handler, const std::string& feature, const std::string& option) {
  CCstOptionsInfo states;
  handler.GetConstrainedOptions(nullptr, 0, feature, states);
  for (const CstOptionState& state : states.GetList()) {
    if (state.option == option) return handler.IsSelectableAction(state.state);
  }
  return true;
}

// An option passes when it is selectable itself and so is each cause that ApplyRules reports for
// it. No causes also pass, since all_of is true for an empty list.
bool IsSettingAcceptable(ICstHandler& handler, const std::string& feature, const std::string& option, bool clear) {
  if (!IsOptionSelectable(handler, feature, option)) return false;
  CWhyCstInfo why;
  handler.ApplyRules(nullptr, 0, feature, option, why, clear);
  return std::all_of(why.GetCauses().begin(), why.GetCauses().end(), [&](const CstSolution& cause) {
    return IsOptionSelectable(handler, cause.feature, cause.option);
  });
}

// Moves the solutions of locked features out of `remaining`; their names in
// order.
std::vector<std::string> CollectLockedFeatures(IDeviceModelMgr* manager, std::vector<CstSolution>& remaining) {
  CCustomizeInfo customize(manager, nullptr);
  std::vector<std::string> locked;
  std::vector<CstSolution> kept;
  for (CstSolution& solution : remaining) {
    if (customize.IsNotChangeable(solution.feature)) {
      locked.push_back(solution.feature);
    } else {
      kept.push_back(std::move(solution));
    }
  }
  // The loop has moved elements out of `remaining`, so it must be replaced before a caller reads
  // it.
  remaining = std::move(kept);
  return locked;
}

// Checks whether the unlocked solutions can stand while the locked features keep their current
// options. The overlay is scratch space: its trials are cleared on entry and again before the
// single return, so trials a caller set earlier are lost.
bool ResolveWithoutLockedFeatures(ICstHandler& handler, CCstDMM& overlay, const std::vector<std::string>& locked,
                                  const std::vector<CstSolution>& remaining) {
  overlay.ClearTrials();
  // All trials go in before the first check, so that no solution is judged against a half-filled
  // overlay.
  for (const CstSolution& solution : remaining) overlay.SetTrial(solution.feature, solution.option);
  bool ok = std::all_of(remaining.begin(), remaining.end(), [&](const CstSolution& solution) {
    return IsSettingAcceptable(handler, solution.feature, solution.option, false);
  });
  for (size_t i = 0; ok && i < locked.size(); ++i) {
    std::string current;
    overlay.GetCurrentOption(locked[i], current);
    CWhyCstInfo why;
    handler.ApplyRules(nullptr, 0, locked[i], current, why, false);
    for (const CstSolution& result : why.GetResults()) {
      for (const CstSolution& solution : remaining) {
        // A rule result that wants another option for a remaining feature is a conflict: with a
        // solution of "On" and a result of "Off", `ok` becomes false. Results for features not in
        // `remaining` are ignored.
        if (solution.feature == result.feature && solution.option != result.option) ok = false;
      }
    }
    if (ok) ok = IsSettingAcceptable(handler, locked[i], current, false);
  }
  overlay.ClearTrials();
  return ok;
}

// Tries the committed size, then the first default, then the sizes in enumeration order. nullopt
// means either that the committed size is acceptable and needs no replacement, or that the search
// ended without one; the caller keeps the solutions as they are in both cases.
std::optional<std::string> FindAlternativePaperSize(ICstHandler& handler, CCstDMM& overlay) {
  std::string current;
  overlay.GetCommittedOption("PaperSize", current);
  if (IsSettingAcceptable(handler, "PaperSize", current, true)) return std::nullopt;
  std::vector<std::string> defaults;
  if (overlay.GetFeatureAttribute("PaperSize", "DefaultOption", defaults) != S_OK || defaults.empty()) {
    return std::nullopt;
  }
  if (IsSettingAcceptable(handler, "PaperSize", defaults.front(), true)) return defaults.front();
  std::vector<std::string> sizes;
  overlay.EnumOptions("PaperSize", sizes, 0);
  for (const std::string& size : sizes) {
    if (IsSettingAcceptable(handler, "PaperSize", size, true)) return size;
  }
  return std::nullopt;
}

// True lets the caller apply `solutions`, possibly rewritten; false means a locked feature stands
// in the way, and the flags set below give the details.
bool ResolveLockedFeatures(ICstHandler& handler, CCstDMM& overlay, IDeviceModelMgr* manager,
                           const std::string& feature, CFinalSolutionsInfo& solutions) {
  const std::vector<CstSolution>& all = solutions.GetSolutions();
  if (feature == "Orientation" &&
      std::any_of(all.begin(), all.end(), [](const CstSolution& s) { return s.feature == "MarginShiftPosition"; })) {
    return true;
  }
  // A copy, because the kept entries must outlive `solutions.Clear()` further down.
  std::vector<CstSolution> remaining = all;
  const std::vector<std::string> locked = CollectLockedFeatures(manager, remaining);
  if (locked.empty()) return true;

  // The order of this condition matters: ResolveWithoutLockedFeatures clears the overlay's trials,
  // so it runs only once the feature and the locked name have matched.
  if (feature == "MultipleUp" && std::find(locked.begin(), locked.end(), "ImageOrder") != locked.end() &&
      ResolveWithoutLockedFeatures(handler, overlay, locked, remaining)) {
    solutions.Clear();
    for (const CstSolution& solution : remaining) solutions.SetSolution(solution.feature, solution.option);
    return true;
  }

  solutions.SetLockedWarning(true);
  std::vector<std::string> installable;
  overlay.EnumOptions("InstallableOptionList", installable, 0);
  for (const std::string& name : locked) {
    if (std::find(installable.begin(), installable.end(), name) != installable.end()) {
      solutions.SetInstallableOption(true);
      break;
    }
  }

  // Reset first, so that a value left from an earlier solve cannot survive when no replacement is
  // found.
  solutions.m_paperSizeReplaced = false;
  if (feature == "PaperSize") {
    if (std::optional<std::string> alternative = FindAlternativePaperSize(handler, overlay)) {
      solutions.Clear();
      solutions.SetSolution("PaperSize", *alternative);
      solutions.m_paperSizeReplaced = true;
    }
  }
  return false;
}

}  // namespace

bool SolveWithLayoutRules(ICstHandler* handler, const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, CFinalSolutionsInfo& solutions) {
  if (handler == nullptr) return false;
  if (!handler->Solve(devmode, size, feature, option, solutions)) return false;
  CCstDMM* overlay = handler->GetCstDMM();
  IDeviceModelMgr* manager = overlay ? overlay->GetDeviceModelMgr() : nullptr;
  // Without an overlay or a manager, or for a build that is not customised, the handler's
  // solutions stand unchanged.
  if (manager == nullptr || !IsCustomizedBuild(manager)) return true;
  return ResolveLockedFeatures(*handler, *overlay, manager, feature, solutions);
}

}  // namespace Kppf
