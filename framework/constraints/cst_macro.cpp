/*
 * Evaluates a macro by finding its node, descending through its switches and matching cases to one
 * "*Return:" node, and parsing that node's text as a new target. The new target may be a macro
 * again, so evaluation is recursive and guarded by CTargetNesting. An overflow deep inside looks
 * like an ordinary failure to its callers, which is why they ask Overflowed() before using a
 * result or trying an alternative. Values are read through the overlay, so trial settings take
 * part in the choice.
 */
#include "framework/constraints/cst_macro.h"

#include <algorithm>

#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_handler.h"
#include "framework/model/dxd_access.h"

namespace Kppf {

void CMacroSwitchMap::Set(const std::string& key, const std::string& value) { m_map[key] = value; }

const std::map<std::string, std::string>& CMacroSwitchMap::GetMap() const { return m_map; }

void CMacroSwitchMap::Clear() { m_map.clear(); }

CTarget_Macro::CTarget_Macro(const std::string& feature, const std::string& text, CDXDAccess& access,
                             CCstDMM& overlay)
    : CTarget(kCstTargetOption, feature, text, access, overlay) {}

// The first character, the "@", is cut off. The empty check comes first because substr(1) throws
// on an empty string. When both node kinds carry the name, "*ConstraintMacro:" wins.
bool CTarget_Macro::FindMacro(DescriptionNodeRef& node) {
  if (m_text.empty()) return false;
  const std::string name = m_text.substr(1);
  return m_access.FindChildByValue(nullptr, "*ConstraintMacro:", name.c_str(), node) ||
         m_access.FindChildByValue(nullptr, "*Macro:", name.c_str(), node);
}

bool CTarget_Macro::ReadSwitch(const DescriptionNodeRef& switchNode, std::string& key, std::string& value) {
  key.clear();
  m_access.GetNodeText(switchNode, key);
  if (m_overlay.GetCurrentOption(key, value) == S_OK) return true;
  if (!key.empty() && key.front() == '$') {
    // Swaps the "$" for "*" and adds a colon: "$Keyword" is looked up as "*Keyword:". A failed
    // lookup makes the caller skip the switch, unlike a plain feature, which goes on with
    // "E_FAIL".
    return m_overlay.GetGlobalAttribute(std::string(1, '*').append(key, 1) + ":", value) == S_OK;
  }
  // Lets a "*Case: E_FAIL" catch a feature the model does not have.
  value = "E_FAIL";
  return true;
}

// A case's text is parsed as a target for the switch's feature, and the value is sought among its
// options by exact comparison. The first matching case in description order wins. The result of
// Evaluate is not used; the list alone decides.
bool CTarget_Macro::FindCase(const DescriptionNodeRef& switchNode, const std::string& key, const std::string& value,
                             DescriptionNodeRef& match) {
  std::vector<DescriptionNodeRef> cases;
  m_access.EnumChildNodes(&switchNode, "*Case:", cases);
  for (const DescriptionNodeRef& caseNode : cases) {
    std::string text;
    m_access.GetNodeText(caseNode, text);
    std::unique_ptr<CTarget> target = Parse(key, text, m_access, m_overlay);
    CstOptionList options;
    target->Evaluate(options);
    if (std::find(options.begin(), options.end(), value) != options.end()) {
      match = caseNode;
      return true;
    }
  }
  return false;
}

// Depth first: a matching case has to yield a return itself, otherwise the next switch is tried,
// and the node's own "*Return:" comes last. In the header's example, PunchHoleInMenu at None
// selects the list with Label, and another value selects the default.
bool CTarget_Macro::EvaluateSwitch(const DescriptionNodeRef& node, DescriptionNodeRef& result) {
  CTargetNesting nesting;
  if (!nesting.Entered()) return false;
  std::vector<DescriptionNodeRef> switches;
  m_access.EnumChildNodes(&node, "*Switch:", switches);
  for (const DescriptionNodeRef& switchNode : switches) {
    std::string key, value;
    if (!ReadSwitch(switchNode, key, value)) continue;
    // Recorded before the cases are compared, so the map also holds switches for which no case
    // matched. There may be no map.
    if (CMacroSwitchMap* map = m_overlay.GetMacroSwitchMap()) map->Set(key, value);
    DescriptionNodeRef caseNode;
    if (FindCase(switchNode, key, value, caseNode) && EvaluateSwitch(caseNode, result)) return true;
    // Without this check, a branch cut off by the nesting limit would count as "no match" and the
    // default return would be chosen in its place.
    if (CTargetNesting::Overflowed()) return false;
  }
  return m_access.FindChild(&node, "*Return:", 0, result);
}

bool CTarget_Macro::SelectReturn(std::string& returnText) {
  DescriptionNodeRef macro, result;
  if (!FindMacro(macro) || !EvaluateSwitch(macro, result)) return false;
  returnText.clear();
  m_access.GetNodeText(result, returnText);
  return true;
}

// Options are gathered in a separate list so that an overflow found after evaluation leaves the
// caller's list unchanged. The nesting guard stays alive during Evaluate, so a macro that leads
// back to itself is counted too.
bool CTarget_Macro::GetRawOptions(CstOptionList& list) {
  CTargetNesting nesting;
  if (!nesting.Entered()) return false;
  std::string returnText;
  if (!SelectReturn(returnText)) return false;
  std::unique_ptr<CTarget> target = Parse(m_feature, returnText, m_access, m_overlay);
  CstOptionList own;
  target->Evaluate(own);
  if (CTargetNesting::Overflowed()) return false;
  AddSameAsPaperSize(own);
  list.insert(list.end(), own.begin(), own.end());
  return true;
}

bool CTarget_Macro::GetOptions(CstOptionList& list) {
  // A macro that cannot be evaluated stands for nothing, negated or not.
  CstOptionList raw;
  if (!GetRawOptions(raw)) return false;
  if (!m_negated) {
    list.insert(list.end(), raw.begin(), raw.end());
    return true;
  }
  // Negation gives the feature's other options in their enumeration order: with Plain, Recycled
  // and Label available and Plain and Recycled returned, Label is added. If the options cannot be
  // enumerated, nothing is added but the result is still true.
  std::vector<std::string> all;
  if (m_overlay.EnumOptions(m_feature, all, 0) == S_OK) {
    for (const std::string& option : all) {
      if (std::find(raw.begin(), raw.end(), option) == raw.end()) list.push_back(option);
    }
  }
  return true;
}

bool CTarget_Macro::EvaluateOptions(CstOptionList& list) { return GetRawOptions(list); }

bool CTarget_Macro::Matches(const std::string& option) {
  CTargetNesting nesting;
  if (!nesting.Entered()) return false;
  std::string returnText;
  if (!SelectReturn(returnText)) return false;
  std::unique_ptr<CTarget> target = Parse(m_feature, returnText, m_access, m_overlay);
  const bool matches = target->Matches(option);
  // Has to come before the negation below, which would turn the false of an aborted evaluation
  // into a match.
  if (CTargetNesting::Overflowed()) return false;
  return matches != m_negated;
}

// Looks just at the first switch directly under the macro node and does not record the value in
// the switch map.
bool CTarget_Macro::GetFirstSwitch(std::string& key, std::string& value) {
  DescriptionNodeRef macro, switchNode;
  if (!FindMacro(macro) || !m_access.FindChild(&macro, "*Switch:", 0, switchNode)) return false;
  return ReadSwitch(switchNode, key, value);
}

bool EvaluateConstraintMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                             const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options) {
  if (description == nullptr || manager == nullptr) return false;
  CDXDAccess access(description);
  // A new overlay holds no trial values, so the macro is evaluated against the manager's current
  // settings.
  CCstDMM overlay(manager);
  std::unique_ptr<CTarget> target = CTarget::Parse(feature, macro, access, overlay);
  // Parse chooses the target type from the text, so text that is not a macro ends in a null cast
  // and false.
  auto* macroTarget = dynamic_cast<CTarget_Macro*>(target.get());
  if (macroTarget == nullptr) return false;
  CstOptionList list;
  // Raw options ignore a negation in the text. On failure the list is empty, so the append below
  // leaves the caller's options as they were.
  const bool result = macroTarget->GetRawOptions(list);
  options.insert(options.end(), list.begin(), list.end());
  return result;
}

}  // namespace Kppf
