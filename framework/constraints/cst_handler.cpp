// The main constraint handler: the rule groups of the description, fired
// over trial values of the engine's overlay, and the two-phase solver.
#include "framework/constraints/cst_handler.h"

#include <vector>

#include "framework/constraints/constraint_action.h"
#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_macro.h"
#include "framework/constraints/cst_rule.h"
#include "framework/constraints/cst_target.h"
#include "framework/model/dxd_access.h"

namespace Kppf {
namespace {

// A chain of changes has at most this many levels (depths 0 to 19).
constexpr int kMaxSolveDepth = 20;

// Copies every trial value into the solutions, in byte order of the feature
// names.
void CopyTrials(const CCstDMM& overlay, CFinalSolutionsInfo& solutions) {
  // The pointers refer to entries held by the overlay, so its trial values must not change during
  // the loop. A later copy overwrites a feature's earlier option but leaves solutions in place
  // whose feature has no trial value now.
  std::vector<const CCstDMM::Trial*> trials;
  overlay.GetTrialsInOrder(trials);
  for (const CCstDMM::Trial* trial : trials) solutions.SetSolution(trial->first, trial->second);
}

}  // namespace

std::unique_ptr<ICstHandler> CCstHandler::Create(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager) {
  if (description == nullptr) return nullptr;
  auto handler = std::make_unique<CCstHandler>(description);
  // Init is virtual and therefore runs after construction, when an override in a subclass can be
  // reached.
  handler->Init(manager);
  return handler;
}

CCstHandler::CCstHandler(CDeviceDescription_PlugIn* description, GroupLookup lookup)
    : m_description(description), m_lookup(lookup) {}

// The groups hold references to the overlay and the reader: drop them first.
CCstHandler::~CCstHandler() {
  m_forcedGroups.groups.clear();
  m_groups.groups.clear();
}

// To be run once per handler: loading dereferences the reader and the overlay, so both come first,
// and the loaded groups keep references to them, which a second run would leave dangling.
void CCstHandler::Init(IDeviceModelMgr* manager) {
  m_access = std::make_unique<CDXDAccess>(m_description);
  m_overlay = std::make_unique<CCstDMM>(manager);
  LoadConstraintsArrays();
  LoadForcedConstraintsArrays();
}

void CCstHandler::LoadGroups(const char* key, GroupList& list) {
  std::vector<DescriptionNodeRef> nodes;
  m_access->EnumChildNodes(nullptr, key, nodes);
  std::vector<std::string> features;
  for (const DescriptionNodeRef& node : nodes) {
    // Taken before the push, the size is the index the new group is about to get.
    const size_t position = list.groups.size();
    list.groups.push_back(CConstraintsArray::Create(*m_access, *m_overlay, node));
    features.clear();
    list.groups.back()->GetTriggerFeatures(features);
    for (const std::string& feature : features) {
      std::vector<size_t>& positions = list.byFeature[feature];
      // Groups are added in order, so a repeat can only be the last entry.
      if (positions.empty() || positions.back() != position) positions.push_back(position);
    }
  }
}

template <class Visit>
void CCstHandler::ForGroupsOf(const GroupList& list, const std::string& feature, Visit visit) const {
  if (m_lookup == GroupLookup::kEveryGroup) {
    for (const auto& group : list.groups) visit(*group);
    return;
  }
  const auto it = list.byFeature.find(feature);
  if (it == list.byFeature.end()) return;
  for (const size_t position : it->second) visit(*list.groups[position]);
}

void CCstHandler::LoadConstraintsArrays() { LoadGroups("*ConstraintsArray:", m_groups); }

void CCstHandler::LoadForcedConstraintsArrays() { LoadGroups("*ForcedConstraintsArray:", m_forcedGroups); }

bool CCstHandler::GetConstrainedFeatures(const DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) {
  for (const auto& group : m_groups.groups) group->GetConstrainedFeatures(devmode, size, info);
  // Forced states are gathered apart because Add keeps the higher state while Merge can lower one:
  // normal 9 with forced 5 becomes 5, but normal 9 with forced 3 stays 9.
  CCstFeaturesInfo forced;
  for (const auto& group : m_forcedGroups.groups) group->GetConstrainedFeatures(devmode, size, forced);
  info.Merge(forced);
  return true;
}

bool CCstHandler::GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                        CCstOptionsInfo& info) {
  ForGroupsOf(m_groups, feature,
              [&](CConstraintsArray& group) { group.GetConstrainedOptions(devmode, size, feature, info); });
  CCstOptionsInfo forced;
  ForGroupsOf(m_forcedGroups, feature,
              [&](CConstraintsArray& group) { group.GetConstrainedOptions(devmode, size, feature, forced); });
  info.Merge(forced);
  return true;
}

void CCstHandler::ApplyRuleList(const std::string& feature, const std::string& option, CWhyCstInfo& why,
                                bool forced, bool clear) {
  // Read before the trial value is set, since afterwards the overlay would answer with `option`
  // itself. A failed read counts as an empty option.
  std::string previous;
  if (m_overlay->GetCurrentOption(feature, previous) != S_OK) previous.clear();
  m_overlay->SetTrial(feature, option);
  // A group skipped by the index has no rule on `feature`: asked, it would
  // only clear the macro switch map, which is cleared again before any
  // rule is tested.
  ForGroupsOf(forced ? m_forcedGroups : m_groups, feature,
              [&](CConstraintsArray& group) { group.ApplyRule(nullptr, 0, feature, option, why); });
  // Matters when `clear` is false: SolveStep then either overwrites this value on acceptance or
  // leaves it standing on refusal. With `clear` set, the next line drops it along with the trial
  // values of all other features.
  m_overlay->SetTrial(feature, previous);
  if (clear) m_overlay->ClearTrials();
}

bool CCstHandler::ApplyRules(const DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                             CWhyCstInfo& why, bool clear) {
  ApplyRuleList(feature, option, why, true, clear);
  // Nothing here empties `why`, so callers should pass a fresh one; a kind left from an earlier
  // request could keep the normal rules from being asked.
  if (why.GetKind() > kCstActionNone) return true;
  ApplyRuleList(feature, option, why, false, clear);
  return true;
}

bool CCstHandler::ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                     const std::string& option, CWhyCstInfo& why) {
  return ApplyRules(devmode, size, feature, option, why, true);
}

bool CCstHandler::ApplyRulesWithMacros(const DEVMODEW*, DWORD, const std::string& feature,
                                       const std::string& option, CWhyCstInfo& why) {
  // The overlay holds a pointer to this local map, so it must be detached before the function
  // returns.
  CMacroSwitchMap switches;
  m_overlay->SetMacroSwitchMap(&switches);
  ApplyRuleList(feature, option, why, true, true);
  ApplyRuleList(feature, option, why, false, true);
  m_overlay->SetMacroSwitchMap(nullptr);
  return true;
}

bool CCstHandler::SolveStep(const std::string& feature, const std::string& option, bool forced, int depth) {
  // Reaching the limit refuses the whole chain, because each level passes the false upwards.
  if (depth >= kMaxSolveDepth) return false;
  // A setting already in force ends its branch, which stops cycles: A=1 asks for B=2, which asks
  // for A=1 again, and that is current by then. Depth 0 is exempt, because a request equal to the
  // current option must still become a trial value to reach the solutions, and phase 2 must test
  // settings that already are trial values.
  if (depth > 0) {
    std::string current;
    if (m_overlay->GetCurrentOption(feature, current) == S_OK && current == option) return true;
  }
  CWhyCstInfo why;
  ApplyRuleList(feature, option, why, forced, false);
  // Kinds 5, 8 and 9 refuse the step; 0, 6 and 7 accept it without further changes; 1 to 4 accept
  // it and lead on to the results.
  if (!IsSelectableAction(why.GetKind())) return false;
  // Set before the deeper steps, so that their rules see this setting and the cycle test above can
  // recognise it.
  m_overlay->SetTrial(feature, option);
  if (!IsChangeAction(why.GetKind())) return true;
  // The explanation is this step's own, so its results stay put while the
  // deeper steps fire rules of their own.
  for (const CstSolution& result : why.GetResults()) {
    // Trial values set before a failure are not rolled back here; Solve clears them after a failed
    // phase 1.
    if (!SolveStep(result.feature, result.option, forced, depth + 1)) return false;
  }
  return true;
}

bool CCstHandler::Solve(const DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                        CFinalSolutionsInfo& solutions) {
  // Leftover trial values would influence the rules and be copied into the solutions as if this
  // request had caused them.
  m_overlay->ClearTrials();
  if (!SolveStep(feature, option, false, 0)) {
    m_overlay->ClearTrials();
    return false;
  }
  CopyTrials(*m_overlay, solutions);
  // False when the chain came back and moved the requested feature: A=1 leads to B=2, which leads
  // to A=3, so the solutions hold A=3. They stay filled in that case, whereas a refusal in phase 1
  // leaves them untouched.
  bool result = solutions.Contains(feature, option);
  if (result) {
    // Without its own trial value a forced refusal of the request leaves
    // the committed option in its place, so the final test fails.
    m_overlay->RemoveTrial(feature);
    const std::vector<CstSolution> found = solutions.GetSolutions();
    // The step's answer is ignored, as the verdict is read from the trial values left behind. Say
    // the committed option is Off and On is requested: a forced refusal puts Off back as the trial
    // value, the copy below replaces On, and Contains answers false.
    for (const CstSolution& solution : found) SolveStep(solution.feature, solution.option, true, 0);
    CopyTrials(*m_overlay, solutions);
    result = solutions.Contains(feature, option);
  }
  m_overlay->ClearTrials();
  return result;
}

bool CCstHandler::RefreshFeatureStates() {
  // Emptied first, since adding and merging do not remove features that are no longer constrained.
  // GetFeatureState reads this cache, so its answers are as old as the last refresh.
  m_featureStates.Clear();
  return GetConstrainedFeatures(nullptr, 0, m_featureStates);
}

int32_t CCstHandler::GetFeatureState(const std::string& feature) {
  for (const CstFeatureState& state : m_featureStates.GetList()) {
    if (state.feature == feature) return state.state;
  }
  return 0;
}

bool CCstHandler::EvaluateMacro(const std::string& macro, const std::string& feature,
                                std::vector<std::string>& options) {
  std::unique_ptr<CTarget> target = CTarget::Parse(feature, macro, *m_access, *m_overlay);
  // The cast gives null both when parsing yields no target and when the target is not a macro.
  auto* macroTarget = dynamic_cast<CTarget_Macro*>(target.get());
  if (macroTarget == nullptr) return false;
  CstOptionList list;
  const bool result = macroTarget->GetRawOptions(list);
  // Options are appended whatever the result, so callers must look at the answer before using
  // them.
  options.insert(options.end(), list.begin(), list.end());
  return result;
}

std::unique_ptr<CConstraintAction> CCstHandler::GetActionForChange(const std::string& feature,
                                                                   const std::string& option, CWhyCstInfo& why) {
  // Both rule lists write to the caller's `why`, whose kind then selects the action; the causes
  // and results remain there for the caller.
  ApplyRulesAndClear(nullptr, 0, feature, option, why);
  return CConstraintAction::Create(why.GetKind());
}

CCstDMM* CCstHandler::GetCstDMM() { return m_overlay.get(); }

bool CCstHandler::IsSelectableAction(int32_t kind) { return IsSelectableCstAction(kind); }

bool CCstHandler::IsChangeAction(int32_t kind) { return IsChangeCstAction(kind); }

}  // namespace Kppf
