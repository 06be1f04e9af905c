// Constraint macros: option lists that the description computes from the
// current settings. A macro is a top-level "*ConstraintMacro:" (or
// "*Macro:") node named without the "@":
//   *ConstraintMacro: CM_PaperTypeWithPunch
//   {
//     *Switch: PunchHoleInMenu          a feature, or "$Keyword" for the
//     {                                 global "*Keyword:"
//       *Case: LIST(None)               a target for the switch's feature
//       { *Return: LIST(Plain,Recycled,Label) }
//     }
//     *Return: LIST(Plain,Recycled)     the default
//   }
// A "*Case:" holds "*Switch:" and "*Return:" nodes again. A switch over a
// feature the model does not have reads "E_FAIL".
#pragma once

#include <map>
#include <string>

#include "framework/constraints/cst_target.h"
#include "framework/model/device_description_plugin.h"

namespace Kppf {

// The switch values that macros read, by switch key, while the handler
// asks for them.
class CMacroSwitchMap {
 public:
  virtual ~CMacroSwitchMap() = default;
  // Records (or replaces) the value read for `key`.
  virtual void Set(const std::string& key, const std::string& value);
  virtual const std::map<std::string, std::string>& GetMap() const;
  virtual void Clear();

 private:
  std::map<std::string, std::string> m_map;
};

// "@Name": the options of the named macro.
class CTarget_Macro : public CTarget {
 public:
  CTarget_Macro(const std::string& feature, const std::string& text, CDXDAccess& access, CCstDMM& overlay);

  // The selected return target's test, with this target's negation on top;
  // false (also when negated) when the macro is missing or selects no
  // return.
  bool Matches(const std::string& option) override;
  bool GetFirstSwitch(std::string& key, std::string& value) override;
  // The selected return's options; false and nothing when the macro is
  // missing or selects no return.
  bool GetRawOptions(CstOptionList& list) override;
  bool GetOptions(CstOptionList& list) override;

  // GetRawOptions under another name.
  virtual bool EvaluateOptions(CstOptionList& list);
  // The macro node; false when the description has none of that name.
  virtual bool FindMacro(DescriptionNodeRef& node);
  // The "*Return:" node that `node`'s switches and cases select (its first
  // own "*Return:" when none does); false when there is none.
  virtual bool EvaluateSwitch(const DescriptionNodeRef& node, DescriptionNodeRef& result);
  // The "*Case:" of a switch whose options hold the switch's value.
  virtual bool FindCase(const DescriptionNodeRef& switchNode, const std::string& key, const std::string& value,
                        DescriptionNodeRef& match);
  // The key (the node's text) and the value it reads; false when a "$" key's
  // global attribute cannot be read.
  virtual bool ReadSwitch(const DescriptionNodeRef& switchNode, std::string& key, std::string& value);

 private:
  // The text of the return node the macro selects; false when none.
  bool SelectReturn(std::string& returnText);
};

}  // namespace Kppf
