// What happens when a control changes a setting: the action for the highest
// rule kind that the change fired. Executing it solves the change into every
// setting that must change with it and writes them, after a message, a
// question or nothing, or refuses the change with a message.
//
// Create(kind) gives the class for a kind:
//   0 Normal           writes the requested option directly, no solve
//   1 SilentChange     solve and write, no message
//   2 Change           solve, inform when warnings are displayed, write
//   3 SelectionChange  solve, ask when warnings are displayed, write when
//                      accepted
//   4 Selection        solve, confirm through the creator's message, write
//                      when confirmed
//   5 NotAllow         refusal message, nothing written
//   6 and up, or any other value: NoSolution, nothing shown or written
//
// A solve that fails writes nothing except an alternative paper size that
// the solve put in place of a PaperSize request; an interactive kind then
// also shows the locked-feature warning ("WARNING_115" for an installable
// option, else "WARNING_113") when the solve set it.
//
// The caller owns the action; every message the creator makes lives only for
// its one use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"

namespace Kppf {

class CCstMessageCreator;
class IDeviceModelMgr;

class CConstraintAction {
 public:
  explicit CConstraintAction(int32_t kind) : m_kind(kind) {}
  virtual ~CConstraintAction() = default;
  CConstraintAction(const CConstraintAction&) = delete;
  CConstraintAction& operator=(const CConstraintAction&) = delete;

  // A new action of the class for `kind`, with `kind` stored as given.
  static std::unique_ptr<CConstraintAction> Create(int32_t kind);

  // Carries out (feature, option) interactively; true when the settings were
  // written. `why` is the explanation that GetActionForChange filled for
  // the same setting; `creator` makes the messages. A null manager or
  // handler writes nothing and answers false.
  virtual bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                       const CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) = 0;
  // The same change without any message. The base: solve and write the
  // solutions; on failure only the alternative paper size is written.
  virtual bool TrySolve(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                        ICstHandler* handler);
  // Writes each solution in order with SetCurrentOption; the results of the
  // writes are not examined. True (false only without a manager).
  virtual bool ApplySolutions(IDeviceModelMgr* manager, const std::vector<CstSolution>& solutions);

  int32_t GetKind() const { return m_kind; }

 protected:
  // SolveWithLayoutRules (no DEVMODE) into `solutions`. On failure: the
  // alternative paper size is written when the solve replaced the
  // solutions by one, and with `warn` the locked-feature warning is shown
  // through `creator` when the solve set it. True when the solve succeeded.
  bool Solve(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
             ICstHandler* handler, CCstMessageCreator* creator, bool warn, CFinalSolutionsInfo& solutions);

 private:
  int32_t m_kind;
};

class CConstraintAction_Normal : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  // TrySolve.
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
               const CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) override;
  // SetCurrentOption (feature, option); true when it answers S_OK.
  bool TrySolve(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                ICstHandler* handler) override;
};

class CConstraintAction_SilentChange : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
               const CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) override;
};

class CConstraintAction_Change : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  // With warnings displayed, the creator's kind-2 message informs of the
  // solutions (its answer does not matter) before they are written.
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
               const CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) override;
};

class CConstraintAction_SelectionChange : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  // With warnings displayed, the creator's kind-3 message (a CCstMessage_08)
  // asks with the causes and solutions; declined, nothing is written. A
  // creator that gives no such message refuses the change.
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
               const CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) override;
};

class CConstraintAction_Selection : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  // Whatever the warning setting, the creator's kind-4 message confirms the
  // solutions; refused (or no message), nothing is written.
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
               const CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) override;
};

class CConstraintAction_NotAllow : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  // The creator's kind-5 message with the explanation's causes; false.
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
               const CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) override;
  // False, nothing written.
  bool TrySolve(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                ICstHandler* handler) override;
};

class CConstraintAction_NoSolution : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  // False: nothing shown or written.
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
               const CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) override;
  bool TrySolve(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                ICstHandler* handler) override;
};

}  // namespace Kppf
