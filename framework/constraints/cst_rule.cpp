/*
 * Turns constraint rule texts into rule objects and evaluates them in groups against the option
 * values that the overlay reports. Parsing splits the condition into a feature and a target and
 * resolves default and committed result options at once, so a rule has to be parsed before its
 * group is asked anything. A group then tests a rule against its remaining conditions and derives
 * display states, option states or an explanation with causes and results. The overlay is shared
 * by reference, and its switch map carries macro values from testing a rule to explaining it.
 */
#include "framework/constraints/cst_rule.h"

#include <algorithm>

#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_macro.h"
#include "framework/model/dxd_access.h"

namespace Kppf {
namespace {

constexpr char kNotSameAsPaperSizeFeature[] = "OutputPaperSize_NotSameAsPaperSize";
constexpr char kSameAsPaperSize[] = "SameAsPaperSize";

// Items of a result list: the texts between the "(" after "LIST" and the
// next "," or ")".
std::vector<std::string> ResultItems(const std::string& field) {
  // "LIST(Duplex.None,Staple.Off)" gives "Duplex.None" and "Staple.Off". The caller must have
  // found "LIST" already, as the search for "(" starts four characters after it.
  std::vector<std::string> items;
  const size_t list = field.find("LIST");
  size_t pos = field.find('(', list + 4);
  if (pos == std::string::npos) return items;
  ++pos;
  // Equality is allowed so that a text ending in a comma still yields a last, empty item, which
  // ParseResult ignores.
  while (pos <= field.size()) {
    const size_t end = field.find_first_of(",)", pos);
    items.push_back(field.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos || field[end] == ')') break;
    pos = end + 1;
  }
  return items;
}

}  // namespace

bool SplitConstraintRuleText(const std::string& text, CstRuleFields& fields) {
  const size_t open = text.find('(');
  if (open == std::string::npos || text.size() < open + 2) return false;
  const size_t last = text.size() - 1;
  std::vector<std::string> parts;
  size_t start = open + 1;
  while (parts.size() < 4 && start <= last) {
    const size_t end = FindTopLevel(text, start, ",");
    parts.push_back(text.substr(start, end - start));
    if (end >= last) break;
    start = end + 1;
  }
  if (parts.size() < 3) return false;
  fields.condition = parts[0];
  fields.action = parts[1];
  fields.results = parts[2];
  fields.extra = parts.size() > 3 ? parts[3] : std::string();
  return true;
}

// ---- one rule -----------------------------------------------------------

CConstraint::CConstraint(CDXDAccess& access, CCstDMM& overlay) : m_overlay(overlay), m_access(access) {}

CConstraint::~CConstraint() = default;

int32_t CConstraint::GetActionKind() const { return m_actionKind; }

int32_t CConstraint::GetTargetKind() const { return m_targetKind; }

const std::string& CConstraint::GetFeatureName() const { return m_feature; }

bool CConstraint::MatchesString(const std::string& feature, const std::u16string& text) {
  if (feature != m_feature || m_targetKind != kCstTargetString || !m_target) return false;
  return m_target->MatchesString(text);
}

// A feature rule, or a rule that failed to parse, has no target and so cannot fire.
bool CConstraint::MatchesOption(const std::string& feature, const std::string& option) {
  if (feature != m_feature || !m_target) return false;
  if (m_notSameAsPaperSize && option == kSameAsPaperSize) return false;
  return m_target->Matches(option);
}

void CConstraint::CollectOptions(CCstOptionsInfo& info) {
  if (!m_target) return;
  CstOptionList options;
  m_target->Evaluate(options);
  if (m_notSameAsPaperSize) options.erase(std::remove(options.begin(), options.end(), kSameAsPaperSize), options.end());
  for (const std::string& option : options) info.Add(option, m_actionKind, m_extra);
}

void CConstraint::AddCauseTo(CWhyCstInfo& why) {
  std::string option;
  // The cause is recorded even when no option can be read; it then carries an empty option, not
  // whatever the failed call left.
  if (m_overlay.GetCurrentOption(m_feature, option) != S_OK) option.clear();
  why.AddCause(m_feature, option, m_actionKind);
}

void CConstraint::AddResultsTo(CWhyCstInfo& why) {
  // SetKind overwrites, so this comparison keeps the highest kind when several rules fire: 5
  // followed by 2 stays 5. The text is not ranked and comes from the last rule that fired.
  if (why.GetKind() < m_actionKind) why.SetKind(m_actionKind);
  why.SetText(m_extra);
  for (const CstSetting& setting : m_results) {
    std::string option = setting.option;
    // These two words are resolved at each firing, while DEFAULT and CURRENT were already replaced
    // in ParseResult. If the size cannot be read, only this result is left out.
    if (option == "CURRENT_PAPERSIZE" || option == "CURRENT_OUTPUTPAPERSIZE") {
      const char* source = option == "CURRENT_PAPERSIZE" ? "PaperSize" : "OutputPaperSize";
      if (m_overlay.GetCurrentOption(source, option) != S_OK) continue;
    } else if (!option.empty() && option.front() == '@') {
      // A result starting with "@" is parsed as a target and contributes only the first option of
      // its macro. A target of another type, a failed lookup or an empty list drops this result
      // and leaves the others.
      std::unique_ptr<CTarget> target = CTarget::Parse(setting.feature, option, m_access, m_overlay);
      auto* macro = dynamic_cast<CTarget_Macro*>(target.get());
      CstOptionList options;
      if (macro == nullptr || !macro->GetRawOptions(options) || options.empty()) continue;
      option = options.front();
    }
    why.AddResult(setting.feature, option, m_actionKind);
  }
}

void CConstraint::AddSwitchValuesTo(CWhyCstInfo& why) {
  CMacroSwitchMap* map = m_overlay.GetMacroSwitchMap();
  if (map == nullptr) return;
  for (const auto& [key, value] : map->GetMap()) why.AddOther(key, value, m_actionKind);
}

void CConstraint::Init(const DescriptionNodeRef& node) {
  std::string text;
  m_access.GetNodeText(node, text);
  Parse(text);
}

// The reset comes first so that a failure leaves the defaults: kCstNormal keeps the rule from
// firing, and kCstTargetNone makes IsSatisfiedExcept pass over it.
bool CConstraint::Parse(const std::string& text) {
  m_valid = false;
  m_actionKind = kCstNormal;
  m_targetKind = kCstTargetNone;
  m_feature.clear();
  m_target.reset();
  m_results.clear();
  m_extra.clear();
  m_notSameAsPaperSize = false;

  CstRuleFields fields;
  int32_t action = kCstNormal;
  if (!SplitConstraintRuleText(text, fields) || !ParseAction(fields.action, action)) return false;

  // The first of these characters ends the feature name and stays with the target:
  // "Duplex.LIST(DuplexLongEdge)" becomes "Duplex" and ".LIST(DuplexLongEdge)". Without one the
  // whole condition is the name of a feature rule.
  const size_t op = fields.condition.find_first_of(".#^$:&");
  m_feature = fields.condition.substr(0, op);
  if (m_feature == kNotSameAsPaperSizeFeature) {
    m_feature = "OutputPaperSize";
    m_notSameAsPaperSize = true;
  }
  if (op != std::string::npos) {
    m_target = CTarget::Parse(m_feature, fields.condition.substr(op), m_access, m_overlay);
    m_targetKind = m_target->GetKind();
  }
  m_actionKind = action;

  if (fields.results.find("LIST") != std::string::npos) {
    for (const std::string& item : ResultItems(fields.results)) ParseResult(item);
  } else {
    ParseResult(fields.results);
  }
  m_extra = fields.extra;
  m_valid = true;
  return true;
}

bool CConstraint::ParseAction(const std::string& word, int32_t& kind) {
  static constexpr struct {
    const char* word;
    int32_t kind;
  } kActions[] = {
      {"NORMAL", kCstNormal},       {"SILENTCHANGE", kCstSilentChange}, {"CHANGE", kCstChange},
      {"SELECTIONCHANGE", kCstSelectionChange}, {"SELECTION", kCstSelection}, {"NOTALLOW", kCstNotAllow},
      {"SHOW", kCstShow},           {"CHECKED", kCstChecked},           {"DIMOUT", kCstDimOut},
      {"HIDE", kCstHide},
  };
  // This word has no kind of its own. It becomes 5 when the policy attribute reads NOTALLOW and 8
  // otherwise, also when the attribute cannot be read. The choice holds until the rule is parsed
  // again.
  if (word == "DIMOUTNOTALLOW") {
    std::string policy;
    const bool notAllow =
        m_overlay.GetGlobalAttribute("*DimoutNotAllowPolicy:", policy) == S_OK && policy == "NOTALLOW";
    kind = notAllow ? kCstNotAllow : kCstDimOut;
    return true;
  }
  for (const auto& entry : kActions) {
    if (word == entry.word) {
      kind = entry.kind;
      return true;
    }
  }
  return false;
}

void CConstraint::ParseResult(const std::string& setting) {
  if (setting.empty() || setting == "NONE") return;
  const size_t dot = setting.find('.');
  CstSetting result;
  result.feature = setting.substr(0, dot);
  result.option = dot == std::string::npos ? std::string() : setting.substr(dot + 1);

  auto factoryDefault = [this](const std::string& feature, std::string& option) {
    std::vector<std::string> values;
    if (m_overlay.GetFeatureAttribute(feature, "*FactoryDefault:", values) != S_OK || values.empty()) return false;
    option = std::move(values.front());
    return true;
  };
  if (result.option == "DEFAULT") {
    if (!factoryDefault(result.feature, result.option)) return;
  } else if (result.option == "CURRENT") {
    // CURRENT takes the committed option at parse time, so a later change does not reach this
    // rule, whereas conditions and causes read the current option when they are evaluated.
    if (m_overlay.GetCommittedOption(result.feature, result.option) != S_OK) return;
  } else if (result.option == "DEFAULT_PAPERSIZE") {
    if (!factoryDefault("PaperSize", result.option)) return;
  }
  m_results.push_back(std::move(result));
}

// ---- a group ------------------------------------------------------------

std::unique_ptr<CConstraintsArray> CConstraintsArray::Create(CDXDAccess& access, CCstDMM& overlay,
                                                             const DescriptionNodeRef& node) {
  auto group = std::make_unique<CConstraintsArray>(access, overlay);
  group->Load(node);
  return group;
}

CConstraintsArray::CConstraintsArray(CDXDAccess& access, CCstDMM& overlay) : m_access(access), m_overlay(overlay) {}

CConstraintsArray::~CConstraintsArray() = default;

void CConstraintsArray::Load(const DescriptionNodeRef& node) {
  std::vector<DescriptionNodeRef> children;
  m_access.EnumChildNodes(&node, "*Constraint:", children);
  for (const DescriptionNodeRef& child : children) {
    auto rule = std::make_unique<CConstraint>(m_access, m_overlay);
    rule->Init(child);
    m_rules.push_back(std::move(rule));
  }
}

// A null `except` tests each condition. Feature and trigger rules are passed over, so a group made
// only of these is satisfied.
bool CConstraintsArray::IsSatisfiedExcept(const CConstraint* except) {
  for (const std::unique_ptr<CConstraint>& rule : m_rules) {
    const int32_t kind = rule->GetTargetKind();
    if (rule.get() == except || kind == kCstTargetNone || kind == kCstTargetTrigger) continue;
    const std::string& feature = rule->GetFeatureName();
    if (kind == kCstTargetString) {
      std::u16string text;
      if (m_overlay.GetCurrentOptionW(feature, text) != S_OK) {
        // An unreadable value counts as unmet when the overlay knows the feature, which blocks the
        // group. For an unknown feature the condition is skipped and the remaining rules decide.
        // The option branch does the same.
        if (m_overlay.IsFeatureKnown(feature)) return false;
        continue;
      }
      if (!rule->MatchesString(feature, text)) return false;
    } else {
      std::string option;
      if (m_overlay.GetCurrentOption(feature, option) != S_OK) {
        if (m_overlay.IsFeatureKnown(feature)) return false;
        continue;
      }
      if (!rule->MatchesOption(feature, option)) return false;
    }
  }
  return true;
}

void CConstraintsArray::GetConstrainedFeatures(const DEVMODEW*, DWORD, CCstFeaturesInfo& info) {
  for (const std::unique_ptr<CConstraint>& rule : m_rules) {
    // A rule that failed to parse has no target either; without the validity test it would add an
    // empty feature name with state 0.
    if (!rule->IsValid() || rule->GetTargetKind() != kCstTargetNone) continue;
    if (IsSatisfiedExcept(rule.get())) info.Add(rule->GetFeatureName(), rule->GetActionKind());
  }
}

void CConstraintsArray::GetConstrainedOptions(const DEVMODEW*, DWORD, const std::string& feature,
                                              CCstOptionsInfo& info) {
  for (const std::unique_ptr<CConstraint>& rule : m_rules) {
    const int32_t kind = rule->GetTargetKind();
    if (rule->GetActionKind() == kCstNormal || kind == kCstTargetNone || kind == kCstTargetTrigger) continue;
    if (rule->GetFeatureName() != feature || !IsSatisfiedExcept(rule.get())) continue;
    rule->CollectOptions(info);
  }
}

// Take the rules Duplex.LIST(DuplexLongEdge,DuplexShortEdge),NOTALLOW,NONE and
// PaperType.LIST(Label,Transparency),CHANGE,Duplex.None. A request for PaperType Label while
// Duplex is DuplexLongEdge fires the second: Duplex becomes a cause with kind 5 and Duplex None a
// result with kind 2. The requested option is matched only against the firing rule; the other
// conditions read the overlay.
bool CConstraintsArray::ApplyRule(const DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                                  CWhyCstInfo& why) {
  bool fired = false;
  for (const std::unique_ptr<CConstraint>& rule : m_rules) {
    // The map holds only the switch values read while this rule is tested.
    if (CMacroSwitchMap* map = m_overlay.GetMacroSwitchMap()) map->Clear();
    if (rule->GetActionKind() == kCstNormal || !rule->MatchesOption(feature, option) ||
        !IsSatisfiedExcept(rule.get())) {
      continue;
    }
    fired = true;
    for (const std::unique_ptr<CConstraint>& other : m_rules) {
      const int32_t kind = other->GetTargetKind();
      if (other == rule || kind == kCstTargetNone || kind == kCstTargetTrigger) continue;
      other->AddCauseTo(why);
    }
    rule->AddResultsTo(why);
    if (m_overlay.GetMacroSwitchMap() != nullptr) AddSwitchValues(why);
  }
  return fired;
}

// Trigger rules are listed too: they are neither condition nor cause, yet ApplyRule lets them
// fire.
void CConstraintsArray::GetTriggerFeatures(std::vector<std::string>& features) const {
  for (const std::unique_ptr<CConstraint>& rule : m_rules) {
    if (rule->GetActionKind() != kCstNormal && rule->GetTarget() != nullptr) features.push_back(rule->GetFeatureName());
  }
}

// Each such rule adds the whole map with its own kind, so with two of them one recorded value is
// added twice. This has to run before ApplyRule clears the map for the next rule.
void CConstraintsArray::AddSwitchValues(CWhyCstInfo& why) {
  for (const std::unique_ptr<CConstraint>& rule : m_rules) {
    if (rule->GetTargetKind() != kCstTargetTrigger) rule->AddSwitchValuesTo(why);
  }
}

}  // namespace Kppf
