/*
 * Turns a requested setting change into writes on the model manager, or into a refusal, according
 * to the rule kind. The solving kinds share one path: Solve fills a CFinalSolutionsInfo local to
 * the call, an optional message shows its solutions, and ApplySolutions writes them. The solve has
 * to come first, because the messages list what it found and a failed solve must end the call
 * before any question. An action holds no state but its kind, so one object can carry out several
 * changes. Execute may show messages, while TrySolve takes the same change through without a
 * creator.
 */
#include "framework/constraints/constraint_action.h"

#include <memory>

#include "framework/constraints/cst_messages.h"
#include "framework/constraints/cst_rule.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/model/device_model_mgr.h"

namespace Kppf {
namespace {

// A null creator and a creator that makes nothing both end as a null message, and the caller
// decides what that means: Change goes on and writes, SelectionChange and Selection refuse, and
// NotAllow refuses as it would anyway.
std::unique_ptr<CCstMessage> ByKind(CCstMessageCreator* creator, int32_t kind, const CWhyCstInfo& why) {
  if (creator == nullptr) return nullptr;
  return creator->CreateByKind(kind, why.GetText());
}

}  // namespace

// Never answers null: negative and unknown kinds fall to NoSolution, so a caller can use the
// result unchecked. Kind 42, for example, gives a NoSolution whose GetKind() is still 42.
std::unique_ptr<CConstraintAction> CConstraintAction::Create(int32_t kind) {
  switch (kind) {
    case kCstNormal: return std::make_unique<CConstraintAction_Normal>(kind);
    case kCstSilentChange: return std::make_unique<CConstraintAction_SilentChange>(kind);
    case kCstChange: return std::make_unique<CConstraintAction_Change>(kind);
    case kCstSelectionChange: return std::make_unique<CConstraintAction_SelectionChange>(kind);
    case kCstSelection: return std::make_unique<CConstraintAction_Selection>(kind);
    case kCstNotAllow: return std::make_unique<CConstraintAction_NotAllow>(kind);
    default: return std::make_unique<CConstraintAction_NoSolution>(kind);
  }
}

bool CConstraintAction::Solve(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                              ICstHandler* handler, CCstMessageCreator* creator, bool warn,
                              CFinalSolutionsInfo& solutions) {
  if (SolveWithLayoutRules(handler, nullptr, 0, feature, option, solutions)) return true;
  // A failed solve can leave a partial list, which must not be written; the flag marks the one
  // case where the list holds a replacement instead. With A3 refused and Letter put in its place,
  // Letter is written here, before the warning appears, and the call still answers false so that
  // the caller writes nothing more.
  if (solutions.m_paperSizeReplaced) ApplySolutions(manager, solutions.GetSolutions());
  // TrySolve passes warn as false and a null creator, which keeps this step out of the silent
  // path.
  if (warn && solutions.HasLockedWarning() && creator != nullptr) {
    std::unique_ptr<CCstMessage> message =
        creator->CreateByKey(solutions.IsInstallableOption() ? "WARNING_115" : "WARNING_113");
    if (message != nullptr) message->Show();
  }
  return false;
}

// Normal, NotAllow and NoSolution replace this version; the other kinds use it as it stands.
bool CConstraintAction::TrySolve(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                                 ICstHandler* handler) {
  if (manager == nullptr || handler == nullptr) return false;
  CFinalSolutionsInfo solutions;
  if (!Solve(feature, option, manager, handler, nullptr, false, solutions)) return false;
  // The manager is known to be non-null here, so this answers true even when the manager refuses
  // some of the writes.
  return ApplySolutions(manager, solutions.GetSolutions());
}

bool CConstraintAction::ApplySolutions(IDeviceModelMgr* manager, const std::vector<CstSolution>& solutions) {
  if (manager == nullptr) return false;
  // A copy: a write may run code that touches the caller's record.
  const std::vector<CstSolution> list = solutions;
  for (const CstSolution& solution : list) manager->SetCurrentOption(solution.feature, solution.option);
  return true;
}

// ---- Normal

bool CConstraintAction_Normal::Execute(const std::string& feature, const std::string& option,
                                       IDeviceModelMgr* manager, const CWhyCstInfo&, ICstHandler* handler,
                                       CCstMessageCreator*) {
  // Reaches the override below, which ignores the handler: a null handler does not stop this kind
  // from writing.
  return TrySolve(feature, option, manager, handler);
}

bool CConstraintAction_Normal::TrySolve(const std::string& feature, const std::string& option,
                                        IDeviceModelMgr* manager, ICstHandler*) {
  if (manager == nullptr) return false;
  // Compared with S_OK exactly, so another success code such as S_FALSE also counts as not
  // written.
  return manager->SetCurrentOption(feature, option) == S_OK;
}

// ---- SilentChange

bool CConstraintAction_SilentChange::Execute(const std::string& feature, const std::string& option,
                                             IDeviceModelMgr* manager, const CWhyCstInfo&, ICstHandler* handler,
                                             CCstMessageCreator* creator) {
  if (manager == nullptr || handler == nullptr) return false;
  CFinalSolutionsInfo solutions;
  // Differs from the base TrySolve in passing the creator and warn as true: a change that succeeds
  // is silent, but a locked feature is still reported.
  if (!Solve(feature, option, manager, handler, creator, true, solutions)) return false;
  return ApplySolutions(manager, solutions.GetSolutions());
}

// ---- Change

bool CConstraintAction_Change::Execute(const std::string& feature, const std::string& option,
                                       IDeviceModelMgr* manager, const CWhyCstInfo& why, ICstHandler* handler,
                                       CCstMessageCreator* creator) {
  if (manager == nullptr || handler == nullptr) return false;
  CFinalSolutionsInfo solutions;
  if (!Solve(feature, option, manager, handler, creator, true, solutions)) return false;
  // Read after the solve, so a change that cannot be solved never brings up this message.
  if (IsWarningDisplayOn(*manager)) {
    // Informs only: the changes go ahead whatever the answer.
    if (std::unique_ptr<CCstMessage> message = ByKind(creator, kCstChange, why)) {
      message->ConfirmSetting(feature, option, solutions.GetSolutions());
    }
  }
  return ApplySolutions(manager, solutions.GetSolutions());
}

// ---- SelectionChange

bool CConstraintAction_SelectionChange::Execute(const std::string& feature, const std::string& option,
                                                IDeviceModelMgr* manager, const CWhyCstInfo& why,
                                                ICstHandler* handler, CCstMessageCreator* creator) {
  if (manager == nullptr || handler == nullptr) return false;
  CFinalSolutionsInfo solutions;
  if (!Solve(feature, option, manager, handler, creator, true, solutions)) return false;
  if (IsWarningDisplayOn(*manager)) {
    std::unique_ptr<CCstMessage> message = ByKind(creator, kCstSelectionChange, why);
    // dynamic_cast of a null pointer gives null, so a missing message and one of another class
    // meet the same test below. The question is borrowed from the message, which must stay alive
    // while it is shown.
    auto* question = dynamic_cast<CCstMessage_08*>(message.get());
    // Without a question to ask the user cannot accept.
    if (question == nullptr || !question->ShowWith(feature, option, why.GetCauses(), solutions.GetSolutions())) {
      return false;
    }
  }
  return ApplySolutions(manager, solutions.GetSolutions());
}

// ---- Selection

bool CConstraintAction_Selection::Execute(const std::string& feature, const std::string& option,
                                          IDeviceModelMgr* manager, const CWhyCstInfo& why, ICstHandler* handler,
                                          CCstMessageCreator* creator) {
  if (manager == nullptr || handler == nullptr) return false;
  CFinalSolutionsInfo solutions;
  if (!Solve(feature, option, manager, handler, creator, true, solutions)) return false;
  // Unlike Change and SelectionChange, this kind does not look at the warning setting; the message
  // itself decides whether the user is asked.
  std::unique_ptr<CCstMessage> message = ByKind(creator, kCstSelection, why);
  if (message == nullptr || !message->ConfirmSetting(feature, option, solutions.GetSolutions())) return false;
  // Destroys the message before the writes, since a write may run other code. In SelectionChange
  // the end of the block does the same.
  message.reset();
  return ApplySolutions(manager, solutions.GetSolutions());
}

// ---- NotAllow

bool CConstraintAction_NotAllow::Execute(const std::string& feature, const std::string& option,
                                         IDeviceModelMgr*, const CWhyCstInfo& why, ICstHandler*,
                                         CCstMessageCreator* creator) {
  if (std::unique_ptr<CCstMessage> message = ByKind(creator, kCstNotAllow, why)) {
    // No solve runs for this kind, so the message gets the causes from the explanation where the
    // other kinds pass solutions. Its answer is dropped because the change is refused either way.
    message->ConfirmSetting(feature, option, why.GetCauses());
  }
  return false;
}

// Needed although it does nothing: the base version would solve the change and write it.
bool CConstraintAction_NotAllow::TrySolve(const std::string&, const std::string&, IDeviceModelMgr*,
                                          ICstHandler*) {
  return false;
}

// ---- NoSolution

bool CConstraintAction_NoSolution::Execute(const std::string&, const std::string&, IDeviceModelMgr*,
                                           const CWhyCstInfo&, ICstHandler*, CCstMessageCreator*) {
  return false;
}

// Overrides the base for the same reason as in NotAllow: kinds from 6 up must not solve or write
// in the silent path either.
bool CConstraintAction_NoSolution::TrySolve(const std::string&, const std::string&, IDeviceModelMgr*,
                                            ICstHandler*) {
  return false;
}

}  // namespace Kppf
