// Constraint rules and rule groups.
//
// A group node ("*ConstraintsArray:" or "*ForcedConstraintsArray:") holds
// "*Constraint:" rules that all must hold together:
//   *Constraint: LIST(Duplex.LIST(DuplexLongEdge,DuplexShortEdge),NOTALLOW,NONE)
//   *Constraint: LIST(PaperType.LIST(Label,Transparency),CHANGE,Duplex.None)
// A rule is LIST(condition,ACTION,results[,extra]). The condition is a
// feature name alone (a feature rule, the action is the feature's display
// state) or a feature name and a target (cst_target.h). A rule fires for a
// requested setting that its own target matches while every other condition
// of its group holds; the others then are its causes. Results are NONE, one
// feature.option or LIST(feature.option,...).
//
// Texts are narrow UTF-8 as the device-model manager returns them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "compat/win_types.h"
#include "framework/constraints/cst_target.h"
#include "framework/model/device_description_plugin.h"

namespace Kppf {

class CCstDMM;
class CCstFeaturesInfo;
class CCstOptionsInfo;
class CDXDAccess;
class CWhyCstInfo;

// Action kinds of a rule.
enum CstActionKind : int32_t {
  kCstNormal = 0,
  kCstSilentChange = 1,
  kCstChange = 2,
  kCstSelectionChange = 3,
  kCstSelection = 4,
  kCstNotAllow = 5,
  kCstShow = 6,
  kCstChecked = 7,
  kCstDimOut = 8,
  kCstHide = 9,
};

// One result setting of a rule.
struct CstSetting {
  std::string feature;
  std::string option;

  friend bool operator==(const CstSetting&, const CstSetting&) = default;
};

// The fields of a rule text: the text after the first "(" cut at the commas
// outside parentheses, the last field ending before the final character.
// False (and nothing stored) when there is no "(" or fewer than three
// fields; a fifth or later field is ignored.
struct CstRuleFields {
  std::string condition;
  std::string action;
  std::string results;
  std::string extra;
};
bool SplitConstraintRuleText(const std::string& text, CstRuleFields& fields);

class CConstraint {
 public:
  // Both borrowed; they must outlive the rule.
  CConstraint(CDXDAccess& access, CCstDMM& overlay);
  CConstraint(const CConstraint&) = delete;
  CConstraint& operator=(const CConstraint&) = delete;

  virtual ~CConstraint();
  virtual int32_t GetActionKind() const;
  virtual int32_t GetTargetKind() const;
  virtual const std::string& GetFeatureName() const;
  // A text rule ("$") of `feature`: the length test of its target.
  virtual bool MatchesString(const std::string& feature, const std::u16string& text);
  // A rule of `feature` with a target: the target's test, except that
  // "SameAsPaperSize" never matches an OutputPaperSize_NotSameAsPaperSize
  // rule.
  virtual bool MatchesOption(const std::string& feature, const std::string& option);
  // Adds the target's options with the rule's kind and extra text.
  virtual void CollectOptions(CCstOptionsInfo& info);
  // Adds the rule's feature with its current option (trial value first).
  virtual void AddCauseTo(CWhyCstInfo& why);
  // Raises the explanation's kind, sets its text and adds the results.
  virtual void AddResultsTo(CWhyCstInfo& why);
  // Adds the switch values that macros recorded in the overlay's map.
  virtual void AddSwitchValuesTo(CWhyCstInfo& why);
  // Reads the node's text and parses it.
  virtual void Init(const DescriptionNodeRef& node);

  // Parses a rule text; false for a text that is not a rule (fewer than
  // three fields, an unknown action word), which leaves the rule inert: it
  // never fires, holds no state and is no condition.
  virtual bool Parse(const std::string& text);
  // The action word's kind; false for a word outside the table.
  virtual bool ParseAction(const std::string& word, int32_t& kind);
  // One result setting, split at its first dot; DEFAULT, CURRENT and
  // DEFAULT_PAPERSIZE are resolved now (the setting is dropped when that
  // fails).
  virtual void ParseResult(const std::string& setting);

  // Whether the text parsed into a rule.
  bool IsValid() const { return m_valid; }
  const std::vector<CstSetting>& GetResults() const { return m_results; }
  const std::string& GetExtraText() const { return m_extra; }
  CTarget* GetTarget() const { return m_target.get(); }
  bool IsNotSameAsPaperSize() const { return m_notSameAsPaperSize; }

 private:
  CCstDMM& m_overlay;
  CDXDAccess& m_access;
  int32_t m_actionKind = kCstNormal;
  int32_t m_targetKind = kCstTargetNone;
  std::string m_feature;
  std::unique_ptr<CTarget> m_target;
  std::vector<CstSetting> m_results;
  std::string m_extra;
  bool m_notSameAsPaperSize = false;
  bool m_valid = false;
};

class CConstraintsArray {
 public:
  // A group over the "*Constraint:" children of `node`.
  static std::unique_ptr<CConstraintsArray> Create(CDXDAccess& access, CCstDMM& overlay,
                                                   const DescriptionNodeRef& node);

  CConstraintsArray(CDXDAccess& access, CCstDMM& overlay);
  CConstraintsArray(const CConstraintsArray&) = delete;
  CConstraintsArray& operator=(const CConstraintsArray&) = delete;

  virtual ~CConstraintsArray();
  // The feature rules whose group holds, with their action kinds.
  virtual void GetConstrainedFeatures(const DEVMODEW* context, DWORD contextSize, CCstFeaturesInfo& info);
  // The options of `feature` that the group's option rules give a state
  // while the rest of the group holds.
  virtual void GetConstrainedOptions(const DEVMODEW* context, DWORD contextSize, const std::string& feature,
                                     CCstOptionsInfo& info);
  // Fires the group's rules for the requested setting into `why`; true when
  // one fired.
  virtual bool ApplyRule(const DEVMODEW* context, DWORD contextSize, const std::string& feature,
                         const std::string& option, CWhyCstInfo& why);
  // Appends a rule for each "*Constraint:" child of `node`.
  virtual void Load(const DescriptionNodeRef& node);
  // Whether every condition of the group other than `except` holds.
  virtual bool IsSatisfiedExcept(const CConstraint* except);
  // The switch values of every rule that is not a trigger rule.
  virtual void AddSwitchValues(CWhyCstInfo& why);
  // Appends the feature of each rule that can fire (one with an action and
  // a target), in rule order, repeats included: ApplyRule fires nothing and
  // GetConstrainedOptions gives nothing for any other feature.
  void GetTriggerFeatures(std::vector<std::string>& features) const;

  const std::vector<std::unique_ptr<CConstraint>>& GetRules() const { return m_rules; }

 private:
  CDXDAccess& m_access;
  CCstDMM& m_overlay;
  std::vector<std::unique_ptr<CConstraint>> m_rules;
};

}  // namespace Kppf
