// The constraint engine as the rest of the system sees it: the handler
// interface ICstHandler, its result records, the creation of the main and
// the output-bin handler, the stand-alone macro evaluation and the solve
// with the layout rules.
//
// A null handler from CCstHandler::Create means "no constraint handling":
// callers then treat every feature as selectable and every macro as not
// evaluable. Feature and option keywords are narrow UTF-8, compared exactly.
//
// Most handler operations take two leading context arguments (a DEVMODE or
// null, and its size) that the handler passes on and never reads; callers
// without them pass nullptr and 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compat/devmode.h"
#include "compat/win_types.h"

namespace Kppf {

class CConstraintAction;
class CConstraintsArray;
class CCstDMM;
class CDXDAccess;
class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// Rule action kinds as the handler classifies them.
constexpr int32_t kCstActionNone = 0;
constexpr int32_t kCstActionNotAllow = 5;
constexpr int32_t kCstActionShow = 6;
constexpr int32_t kCstActionCheck = 7;
constexpr int32_t kCstActionDimOut = 8;
constexpr int32_t kCstActionHide = 9;

// Selectable unless NOTALLOW (5), DIMOUT (8) or HIDE (9).
bool IsSelectableCstAction(int32_t kind);
// A change kind: 1 to 4.
bool IsChangeCstAction(int32_t kind);

// One (feature, option, kind) entry of the explanation and solution records.
struct CstSolution {
  std::string feature;
  std::string option;
  int32_t kind = 0;

  friend bool operator==(const CstSolution&, const CstSolution&) = default;
};

// State of a feature (an action kind).
struct CstFeatureState {
  std::string feature;
  int32_t state = 0;
};

// State of an option (an action kind) and the extra text of the rule that
// gave it.
struct CstOptionState {
  std::string option;
  int32_t state = 0;
  std::string text;
};

// States of features, in insertion order, at most one per feature.
class CCstFeaturesInfo {
 public:
  virtual ~CCstFeaturesInfo();
  virtual const std::vector<CstFeatureState>& GetList() const;
  // An existing entry takes `state` when it is higher; else a new entry is
  // appended.
  virtual void Add(const std::string& feature, int32_t state);
  // Each entry of `other` in order: an existing entry takes the other's
  // state unless the other's is 4 or lower while the existing one is 5 or
  // higher; a missing one is appended.
  virtual void Merge(const CCstFeaturesInfo& other);
  virtual void Clear();

 private:
  std::vector<CstFeatureState> m_list;
};

// States of options, in insertion order, at most one per option.
class CCstOptionsInfo {
 public:
  virtual ~CCstOptionsInfo();
  virtual const std::vector<CstOptionState>& GetList() const;
  // An existing entry takes state and text when `state` is higher; else a
  // new entry is appended.
  virtual void Add(const std::string& option, int32_t state, const std::string& text);
  // As CCstFeaturesInfo::Merge; a replacement takes state and text.
  virtual void Merge(const CCstOptionsInfo& other);

 private:
  std::vector<CstOptionState> m_list;
};

// The explanation of one request: the highest kind of the rules that fired
// (0 when none), their causes (the conditions' features with their current
// options, at most one per feature), results (the settings the rules ask
// for, in firing order), the extra text of the last rule that fired, and
// other settings (switch values that macros read).
class CWhyCstInfo {
 public:
  virtual ~CWhyCstInfo();
  // Empties the three lists and the text; the kind becomes 0.
  virtual void Clear();
  virtual const std::vector<CstSolution>& GetCauses() const;
  virtual const std::vector<CstSolution>& GetOthers() const;
  virtual const std::vector<CstSolution>& GetResults() const;
  virtual int32_t GetKind() const;
  virtual const std::string& GetText() const;
  virtual void SetKind(int32_t kind);
  virtual void SetText(const std::string& text);
  // Nothing when a cause for `feature` exists; otherwise appended.
  virtual void AddCause(const std::string& feature, const std::string& option, int32_t kind);
  // Appended (duplicates allowed).
  virtual void AddOther(const std::string& feature, const std::string& option, int32_t kind);
  virtual void AddResult(const std::string& feature, const std::string& option, int32_t kind);

 private:
  int32_t m_kind = 0;
  std::vector<CstSolution> m_causes;
  std::vector<CstSolution> m_results;
  std::string m_text;
  std::vector<CstSolution> m_others;
};

// The outcome of one solve: one solution (kind 0) per feature, in the order
// of first insertion, and three flags, all false in a new record.
class CFinalSolutionsInfo {
 public:
  virtual ~CFinalSolutionsInfo();
  virtual const std::vector<CstSolution>& GetSolutions() const;
  // True when an entry has both `feature` and `option`.
  virtual bool Contains(const std::string& feature, const std::string& option) const;
  // Replaces the option of the feature's entry in place, or appends one.
  virtual void SetSolution(const std::string& feature, const std::string& option);
  // Removes every solution; the flags stay.
  virtual void Clear();
  // The solve was refused because it would change a locked feature.
  virtual void SetLockedWarning(bool set);
  virtual bool HasLockedWarning() const;
  // That locked feature is an installable option.
  virtual bool IsInstallableOption() const;
  virtual void SetInstallableOption(bool set);

  // The solutions were replaced by an alternative paper size; set by the
  // solver, read by the actions.
  bool m_paperSizeReplaced = false;

 private:
  std::vector<CstSolution> m_solutions;
  // Feature -> position of its entry in m_solutions.
  std::unordered_map<std::string, size_t> m_positions;
  bool m_lockedWarning = false;
  bool m_installableOption = false;
};

// A constraint handler. The creator owns it and destroys it through the
// virtual destructor.
class ICstHandler {
 public:
  virtual ~ICstHandler() = default;
  // Adds the state of every constrained feature to `info`. True.
  virtual bool GetConstrainedFeatures(const DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) = 0;
  // Adds the state of every constrained option of `feature` to `info`. True.
  virtual bool GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                     CCstOptionsInfo& info) = 0;
  // Fires the rules that (feature, option) triggers into `why`, the forced
  // rules first; with `clear` every trial value is cleared afterwards. True.
  virtual bool ApplyRules(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, CWhyCstInfo& why, bool clear) = 0;
  // Fires both rule lists and also records the switch values the macros of
  // the fired rules read. True.
  virtual bool ApplyRulesWithMacros(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                    const std::string& option, CWhyCstInfo& why) = 0;
  // ApplyRules with `clear` set.
  virtual bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                  const std::string& option, CWhyCstInfo& why) = 0;
  // Solves (feature, option) into every setting that must change with it;
  // true when the request can be made (the solutions then hold it).
  virtual bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) = 0;
  // Recomputes the cached state of every feature.
  virtual bool RefreshFeatureStates() = 0;
  // The cached state of `feature`, 0 when it has none; below 8 selectable.
  virtual int32_t GetFeatureState(const std::string& feature) = 0;
  // Evaluates `macro` as a target for `feature`; when it is a macro, appends
  // its options to `options` and answers its result; false otherwise.
  virtual bool EvaluateMacro(const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options) = 0;
  // ApplyRulesAndClear for the change, then a new action for the
  // explanation's kind, for the caller to execute.
  virtual std::unique_ptr<CConstraintAction> GetActionForChange(const std::string& feature, const std::string& option,
                                                CWhyCstInfo& why) = 0;
  // The handler's view of the manager with its trial values; may be null.
  virtual CCstDMM* GetCstDMM() = 0;
  // IsSelectableCstAction.
  virtual bool IsSelectableAction(int32_t kind) = 0;
};

// The main constraint handler of one device model: the description's rule
// groups over an overlay of the manager, and a cache of feature states.
class CCstHandler : public ICstHandler {
 public:
  // A new handler over the description's "*ConstraintsArray:" and
  // "*ForcedConstraintsArray:" groups, initialised with `manager` (both
  // borrowed; they must outlive the handler). Null means no constraint
  // handling: without a description.
  static std::unique_ptr<ICstHandler> Create(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager);

  // How the handler finds the groups that a setting may fire. kByFeature
  // asks only the groups with a rule that can fire for the setting's
  // feature (a rule with an action and a target on that feature), through
  // an index made when the groups are loaded; kEveryGroup asks every group
  // in turn. Both fire the same groups in the same order with the same
  // results; kEveryGroup costs a look at every group per setting and serves
  // as the plain reference of the indexed order.
  enum class GroupLookup : uint8_t { kByFeature, kEveryGroup };

  // An empty handler over `description` (borrowed); Init loads it.
  explicit CCstHandler(CDeviceDescription_PlugIn* description, GroupLookup lookup = GroupLookup::kByFeature);
  CCstHandler(const CCstHandler&) = delete;
  CCstHandler& operator=(const CCstHandler&) = delete;
  ~CCstHandler() override;

  // Every normal group adds its feature states; the forced groups' states
  // are merged over them.
  bool GetConstrainedFeatures(const DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) override;
  bool GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                             CCstOptionsInfo& info) override;
  // The forced groups; the normal groups only when no forced rule fired.
  bool ApplyRules(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                  CWhyCstInfo& why, bool clear) override;
  // Both lists always, each clearing the trial values after it.
  bool ApplyRulesWithMacros(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                            const std::string& option, CWhyCstInfo& why) override;
  // Through the virtual ApplyRules, so a subclass's rules apply here too.
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, CWhyCstInfo& why) override;
  // Phase 1 follows the normal groups' changes from the request; phase 2
  // lets the forced groups refuse each solution. The trial values are
  // cleared before and after.
  bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
             CFinalSolutionsInfo& solutions) override;
  bool RefreshFeatureStates() override;
  int32_t GetFeatureState(const std::string& feature) override;
  // Over the handler's own overlay, so trial values count.
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& options) override;
  // Through the virtual ApplyRulesAndClear.
  std::unique_ptr<CConstraintAction> GetActionForChange(const std::string& feature, const std::string& option,
                                                        CWhyCstInfo& why) override;
  CCstDMM* GetCstDMM() override;
  bool IsSelectableAction(int32_t kind) override;

  // Fires one list (forced or normal) for the setting, group by group in
  // the description's order: the setting is the feature's trial value while
  // the groups run, then the previous value
  // (trial value first) is put back as a trial value, so without `clear`
  // the feature keeps a trial value afterwards.
  virtual void ApplyRuleList(const std::string& feature, const std::string& option, CWhyCstInfo& why, bool forced,
                             bool clear);
  // Makes the node reader and the overlay over `manager`, then loads the
  // normal and the forced groups.
  virtual void Init(IDeviceModelMgr* manager);
  // Each appends the groups of its kind and indexes them.
  virtual void LoadConstraintsArrays();
  virtual void LoadForcedConstraintsArrays();
  // One setting of a chain of changes at `depth` (at most 20 levels).
  virtual bool SolveStep(const std::string& feature, const std::string& option, bool forced, int depth);
  virtual bool IsChangeAction(int32_t kind);

 private:
  // One list of groups in the description's order, and for each feature the
  // positions (ascending) of the groups with a rule that can fire for it.
  struct GroupList {
    std::vector<std::unique_ptr<CConstraintsArray>> groups;
    std::unordered_map<std::string, std::vector<size_t>> byFeature;
  };

  void LoadGroups(const char* key, GroupList& list);
  // Calls `visit` with each group of `list` that may fire (or give an
  // option a state) for `feature`, in the list's order.
  template <class Visit>
  void ForGroupsOf(const GroupList& list, const std::string& feature, Visit visit) const;

  CDeviceDescription_PlugIn* m_description;  // not owned
  GroupLookup m_lookup;
  std::unique_ptr<CCstDMM> m_overlay;
  std::unique_ptr<CDXDAccess> m_access;
  GroupList m_groups;
  GroupList m_forcedGroups;
  CCstFeaturesInfo m_featureStates;
};

// The output-bin handler over `main` and `manager` (both borrowed; they must
// outlive it). Its Solve, called with no DEVMODE, size 0 and empty feature
// and option, derives the output bin from the finisher, the output method
// and the job type and records "OutputBin" with that bin when it differs
// from the current one. Null when it cannot be made.
std::unique_ptr<ICstHandler> CreateOutputBinHandler(ICstHandler* main, IDeviceModelMgr* manager);

// Evaluates the constraint macro `macro` ("@CM_" + a feature name, or
// another macro name) for the feature context `feature` (may be empty) over
// the manager's current settings. When the description defines it, appends
// its options to `options` and answers true; otherwise (or when the
// evaluation fails) false with `options` as it was. Nothing in the settings
// changes.
bool EvaluateConstraintMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                             const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options);

// `handler->Solve`; false when that fails (or without a handler). When the
// manager behind the handler's overlay reports a customised driver, the
// answer is that of the locked-feature pass over the solutions; otherwise
// true. The locked-feature pass:
//  - a request of Orientation whose solutions change MarginShiftPosition,
//    and solutions that change no feature locked by the customisation
//    ("*CustomizeFlag:" NotChange), are accepted;
//  - a request of MultipleUp that would change a locked ImageOrder is
//    accepted with the locked features' solutions removed when the rest
//    stands without them;
//  - otherwise the solve is refused: the locked-feature warning is set, the
//    installable-option flag too when a locked feature is listed by
//    InstallableOptionList, and for a PaperSize request whose committed
//    paper size is no longer acceptable the solutions become PaperSize set
//    to its acceptable default (or first acceptable size), with the
//    paper-size-replaced flag set (cleared in every other case).
bool SolveWithLayoutRules(ICstHandler* handler, const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, CFinalSolutionsInfo& solutions);

}  // namespace Kppf
