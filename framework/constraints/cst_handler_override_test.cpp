/*
 * Checks which handler each operation of the override reaches, and what it answers when there is
 * none. A Recorder stands in for the main handler, logging calls as strings and giving answers
 * that differ from the null-base ones, so a forwarded answer can be told from a fallback. Two
 * small subclasses override ApplyRules and GetBaseHandler to show which inherited operations
 * follow each. The fixture supplies two recorders over one scripted model manager, and the last
 * test runs without them on a null main handler.
 */
#include "framework/constraints/cst_handler_override.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/constraint_action.h"
#include "framework/constraints/cst_dmm.h"
#include "framework/testing/fake_model_mgr.h"

namespace Kppf {
namespace {

// A main handler that records every call with its arguments and answers
// values that only it gives.
class Recorder : public ICstHandler {
 public:
  explicit Recorder(IDeviceModelMgr* manager) : overlay(manager) {}

  bool GetConstrainedFeatures(const DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) override {
    Note("Features", devmode, size, "", "");
    info.Add("Punch", 8);
    // False, because the override answers true here without a base; a true would not prove that
    // the call was forwarded.
    return false;
  }
  bool GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                             CCstOptionsInfo& info) override {
    Note("Options", devmode, size, feature, "");
    info.Add("Tray9", 9, "why");
    return false;
  }
  bool ApplyRules(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                  CWhyCstInfo& why, bool clear) override {
    // The flag goes into the logged name, so a test can tell ApplyRules(..., true) from
    // ApplyRules(..., false).
    Note(clear ? "ApplyRules+clear" : "ApplyRules", devmode, size, feature, option);
    why.SetKind(2);
    why.AddResult("Duplex", "Long", 2);
    return false;
  }
  bool ApplyRulesWithMacros(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                            const std::string& option, CWhyCstInfo& why) override {
    Note("ApplyRulesWithMacros", devmode, size, feature, option);
    why.SetKind(3);
    return false;
  }
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, CWhyCstInfo&) override {
    // Logged under its own name and leaving the explanation alone, so a call that wrongly lands
    // here shows up in `calls`.
    Note("ApplyRulesAndClear", devmode, size, feature, option);
    return false;
  }
  bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
             CFinalSolutionsInfo& solutions) override {
    Note("Solve", devmode, size, feature, option);
    // Replays the scripted pairs into the caller's object even when solveResult is false; only
    // feature and option are passed on.
    for (const CstSolution& s : solveSolutions) solutions.SetSolution(s.feature, s.option);
    return solveResult;
  }
  bool RefreshFeatureStates() override {
    Note("Refresh", nullptr, 0, "", "");
    return false;
  }
  int32_t GetFeatureState(const std::string& feature) override {
    Note("State", nullptr, 0, feature, "");
    // Differs from 0, the state given when there is no base.
    return 7;
  }
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& options) override {
    Note("Macro", nullptr, 0, macro, feature);
    options.push_back("FromMain");
    // True, since the fallback for this operation is false.
    return true;
  }
  std::unique_ptr<CConstraintAction> GetActionForChange(const std::string& feature, const std::string& option,
                                                        CWhyCstInfo&) override {
    Note("GetActionForChange", nullptr, 0, feature, option);
    // A null action would fail the ASSERT_NE checks in the tests if the override forwarded here.
    return nullptr;
  }
  CCstDMM* GetCstDMM() override {
    Note("GetCstDMM", nullptr, 0, "", "");
    return &overlay;
  }
  bool IsSelectableAction(int32_t kind) override {
    Note("Selectable", nullptr, 0, std::to_string(kind), "");
    // Accepts 42 alone and so rejects 0, which the fallback accepts; both answers can then be
    // traced to this object.
    return kind == 42;
  }

  // Formats a call as name(devmode,size,a,b), for example "Options(dm,221,InputBin,)" with an
  // empty last argument. The devmode is logged only as "dm" or "-", so the log shows whether one
  // was passed, not which.
  void Note(const char* op, const DEVMODEW* devmode, DWORD size, const std::string& a, const std::string& b) {
    calls.push_back(std::string(op) + "(" + (devmode ? "dm" : "-") + "," + std::to_string(size) + "," + a + "," +
                    b + ")");
  }

  CCstDMM overlay;
  std::vector<std::string> calls;
  bool solveResult = true;
  std::vector<CstSolution> solveSolutions;
};

const DEVMODEW* Devmode() {
  // Static, so the pointer stays valid after the return. The recorder only tests it for null, so
  // zeroed contents are enough.
  static DEVMODEW devmode{};
  return &devmode;
}

class OverrideTest : public ::testing::Test {
 protected:
  // Both recorders keep an overlay built on manager_, which is therefore declared first: it is
  // constructed before them and destroyed after them.
  OverrideTest() : main_(&manager_), other_(&manager_) {}
  testing::ScriptedModelMgr manager_;
  Recorder main_;
  Recorder other_;
};

TEST_F(OverrideTest, ForwardsEveryOperationUnchanged) {
  CCstHandler_Override handler(&main_);
  EXPECT_EQ(handler.GetBaseHandler(), &main_);

  CCstFeaturesInfo features;
  // The sizes 220, 221 and 222 differ from call to call, so a size that was dropped or mixed up
  // would show in the log.
  EXPECT_FALSE(handler.GetConstrainedFeatures(Devmode(), 220, features));
  ASSERT_EQ(features.GetList().size(), 1u);
  EXPECT_EQ(features.GetList()[0].state, 8);
  CCstOptionsInfo options;
  EXPECT_FALSE(handler.GetConstrainedOptions(Devmode(), 221, "InputBin", options));
  ASSERT_EQ(options.GetList().size(), 1u);
  EXPECT_EQ(options.GetList()[0].text, "why");
  CWhyCstInfo why;
  EXPECT_FALSE(handler.ApplyRules(Devmode(), 222, "Staple", "On", why, false));
  EXPECT_EQ(why.GetKind(), 2);
  CWhyCstInfo withMacros;
  EXPECT_FALSE(handler.ApplyRulesWithMacros(nullptr, 0, "Staple", "Off", withMacros));
  EXPECT_EQ(withMacros.GetKind(), 3);
  EXPECT_FALSE(handler.RefreshFeatureStates());
  EXPECT_EQ(handler.GetFeatureState("Punch"), 7);
  // Starts with an entry to show that the override hands over the caller's own vector without
  // emptying it.
  std::vector<std::string> list{"kept"};
  EXPECT_TRUE(handler.EvaluateMacro("@CM_X", "PaperSize", list));
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "FromMain"}));
  EXPECT_TRUE(handler.IsSelectableAction(42));
  EXPECT_FALSE(handler.IsSelectableAction(0));
  EXPECT_EQ(handler.GetCstDMM(), &main_.overlay);

  // Compares the whole log, so an extra, missing or reordered call fails too. GetBaseHandler()
  // leaves no entry because it only returns the pointer.
  EXPECT_EQ(main_.calls, (std::vector<std::string>{
                             "Features(dm,220,,)",
                             "Options(dm,221,InputBin,)",
                             "ApplyRules(dm,222,Staple,On)",
                             "ApplyRulesWithMacros(-,0,Staple,Off)",
                             "Refresh(-,0,,)",
                             "State(-,0,Punch,)",
                             "Macro(-,0,@CM_X,PaperSize)",
                             "Selectable(-,0,42,)",
                             "Selectable(-,0,0,)",
                             "GetCstDMM(-,0,,)",
                         }));
}

TEST_F(OverrideTest, ClearAndActionGoThroughItsOwnApplyRules) {
  CCstHandler_Override handler(&main_);
  CWhyCstInfo why;
  EXPECT_FALSE(handler.ApplyRulesAndClear(Devmode(), 5, "Staple", "On", why));
  // The action path supplies a null devmode and size 0 itself, which is why the second logged call
  // reads (-,0,Staple,Off).
  std::unique_ptr<CConstraintAction> action(handler.GetActionForChange("Staple", "Off", why));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetKind(), 2);
  EXPECT_NE(dynamic_cast<CConstraintAction_Change*>(action.get()), nullptr);
  // The main handler's own ApplyRulesAndClear and GetActionForChange are
  // never asked.
  EXPECT_EQ(main_.calls,
            (std::vector<std::string>{"ApplyRules+clear(dm,5,Staple,On)", "ApplyRules+clear(-,0,Staple,Off)"}));
}

// A per-control handler that refuses one setting and leaves the rest to the
// main handler.
class RefusesDuplex : public CCstHandler_Override {
 public:
  using CCstHandler_Override::CCstHandler_Override;
  bool ApplyRules(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                  CWhyCstInfo& why, bool clear) override {
    // Recorded before the branch, so refused calls are counted as well as forwarded ones.
    clears.push_back(clear);
    if (feature == "Duplex") {
      why.SetKind(5);
      why.AddCause("Booklet", "On", 5);
      return true;
    }
    // The qualified name is needed: a plain ApplyRules call would dispatch back to this method and
    // recurse without end.
    return CCstHandler_Override::ApplyRules(devmode, size, feature, option, why, clear);
  }
  std::vector<bool> clears;
};

TEST_F(OverrideTest, OverridingApplyRulesChangesClearAndAction) {
  RefusesDuplex handler(&main_);
  CWhyCstInfo why;
  EXPECT_TRUE(handler.ApplyRulesAndClear(nullptr, 0, "Duplex", "Long", why));
  EXPECT_EQ(why.GetKind(), 5);

  CWhyCstInfo actionWhy;
  std::unique_ptr<CConstraintAction> refused(handler.GetActionForChange("Duplex", "Long", actionWhy));
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->GetKind(), 5);
  EXPECT_NE(dynamic_cast<CConstraintAction_NotAllow*>(refused.get()), nullptr);
  // The cause added by the subclass stays in the caller's explanation after the action is created,
  // so it can still be shown to the user.
  ASSERT_EQ(actionWhy.GetCauses().size(), 1u);
  EXPECT_EQ(actionWhy.GetCauses()[0].feature, "Booklet");
  // Neither Duplex call reached the main handler, as the subclass returned before forwarding.
  EXPECT_TRUE(main_.calls.empty());

  CWhyCstInfo otherWhy;
  std::unique_ptr<CConstraintAction> forwarded(handler.GetActionForChange("Staple", "On", otherWhy));
  EXPECT_EQ(forwarded->GetKind(), 2);
  EXPECT_EQ(main_.calls, std::vector<std::string>{"ApplyRules+clear(-,0,Staple,On)"});
  // One entry for ApplyRulesAndClear and one for each of the two GetActionForChange calls, each
  // with the flag set.
  EXPECT_EQ(handler.clears, (std::vector<bool>{true, true, true}));
}

// A handler that hands its operations to another base.
class OtherBase : public CCstHandler_Override {
 public:
  // `main` still goes to the parent class, which keeps it for GetCstDMM; `base` takes over the
  // operations that ask GetBaseHandler().
  OtherBase(ICstHandler* main, ICstHandler* base) : CCstHandler_Override(main), m_base(base) {}
  ICstHandler* GetBaseHandler() override { return m_base; }

 private:
  ICstHandler* m_base;
};

TEST_F(OverrideTest, BaseHandlerServesAllButTheOverlay) {
  OtherBase handler(&main_, &other_);
  EXPECT_EQ(handler.GetFeatureState("Punch"), 7);
  CFinalSolutionsInfo solutions;
  EXPECT_TRUE(handler.Solve(nullptr, 0, "Staple", "On", solutions));
  EXPECT_EQ(handler.GetCstDMM(), &main_.overlay);
  // The overlay request is the only call main_ receives; the state query and the solve went to
  // other_.
  EXPECT_EQ(main_.calls, std::vector<std::string>{"GetCstDMM(-,0,,)"});
  // A lower bound, because the layout-rule solve may ask the base for more after its Solve. Only
  // the first two calls are pinned.
  ASSERT_GE(other_.calls.size(), 2u);
  EXPECT_EQ(other_.calls[0], "State(-,0,Punch,)");
  EXPECT_EQ(other_.calls[1], "Solve(-,0,Staple,On)");
}

TEST_F(OverrideTest, SolveRunsTheLayoutRuleSolve) {
  CCstHandler_Override handler(&main_);
  main_.solveSolutions = {{"Staple", "On", 0}, {"Duplex", "Long", 0}};
  CFinalSolutionsInfo solutions;
  EXPECT_TRUE(handler.Solve(nullptr, 0, "Staple", "On", solutions));
  EXPECT_EQ(solutions.GetSolutions(), main_.solveSolutions);

  // A refusal by the base's Solve makes the whole solve fail.
  main_.solveResult = false;
  CFinalSolutionsInfo refused;
  EXPECT_FALSE(handler.Solve(nullptr, 0, "Staple", "On", refused));

  // A customised driver with Duplex locked: the locked-feature pass refuses.
  main_.solveResult = true;
  // The base succeeds again and still proposes Duplex/Long, so this refusal can only come from the
  // lock. Staple is the feature being set: a locked feature among the proposed changes is enough
  // to fail the solve. HasLockedWarning() tells this failure from the plain one above.
  manager_.globals["*CustomizedDriver:"] = "True";
  manager_.featureAttributes[{"Duplex", "*CustomizeFlag:"}] = {"NotChange"};
  CFinalSolutionsInfo locked;
  EXPECT_FALSE(handler.Solve(nullptr, 0, "Staple", "On", locked));
  EXPECT_TRUE(locked.HasLockedWarning());
}

// Needs no fixture, since with a null main handler no manager or recorder is involved.
TEST(OverrideWithoutMainTest, AnswersAsNoConstraintHandling) {
  CCstHandler_Override handler(nullptr);
  CCstFeaturesInfo features;
  EXPECT_TRUE(handler.GetConstrainedFeatures(nullptr, 0, features));
  EXPECT_TRUE(features.GetList().empty());
  CCstOptionsInfo options;
  EXPECT_TRUE(handler.GetConstrainedOptions(nullptr, 0, "InputBin", options));
  EXPECT_TRUE(options.GetList().empty());
  CWhyCstInfo why;
  EXPECT_TRUE(handler.ApplyRules(nullptr, 0, "Staple", "On", why, true));
  EXPECT_TRUE(handler.ApplyRulesWithMacros(nullptr, 0, "Staple", "On", why));
  // Still the initial kind: neither call above wrote to `why`, although the first asked for a
  // clear.
  EXPECT_EQ(why.GetKind(), 0);
  CFinalSolutionsInfo solutions;
  EXPECT_FALSE(handler.Solve(nullptr, 0, "Staple", "On", solutions));
  EXPECT_TRUE(handler.RefreshFeatureStates());
  EXPECT_EQ(handler.GetFeatureState("Staple"), 0);
  std::vector<std::string> list;
  EXPECT_FALSE(handler.EvaluateMacro("@CM_X", "", list));
  EXPECT_EQ(handler.GetCstDMM(), nullptr);
  // These answers come from IsSelectableCstAction, which accepts 4 and rejects 8.
  EXPECT_TRUE(handler.IsSelectableAction(4));
  EXPECT_FALSE(handler.IsSelectableAction(8));
  // `why` still holds kind 0, and an action object is created for that kind too, so the caller
  // gets a non-null pointer even when nothing fired.
  std::unique_ptr<CConstraintAction> action(handler.GetActionForChange("Staple", "On", why));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetKind(), 0);
}

}  // namespace
}  // namespace Kppf
