// The main constraint handler over real descriptions and a real manager:
// rule lists, merged states, the solver and the locked-feature pass.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/windows.h"
#include "framework/constraints/constraint_action.h"
#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/cst_fixture.h"
#include "framework/testing/cst_rule_fixture.h"
#include "framework/testing/fake_data_mgr.h"

namespace Kppf::testing {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Order is kept and the kind is dropped, so comparing the result with a Pairs literal checks the
// sequence as well as the feature and option names.
Pairs PairsOf(const std::vector<CstSolution>& list) {
  Pairs out;
  for (const CstSolution& s : list) out.emplace_back(s.feature, s.option);
  return out;
}

// "LIST(F.LIST(o),KIND,results)" for a rule on one option.
std::string Rule(const std::string& feature, const std::string& option, const std::string& kind,
                 const std::string& results) {
  // Rule("A", "x", "CHANGE", "B.y") gives "LIST(A.LIST(x),CHANGE,B.y)". The results go in as they
  // are, so several of them need their own wrapping, as in "LIST(C.y,D.x)".
  return "LIST(" + feature + ".LIST(" + option + ")," + kind + "," + results + ")";
}

// A test describes a model, calls Make and then works through H(), Trials() and Solve(). These
// dereference handler_, so they must not be called before Make has succeeded.
class CstHandlerTest : public CstModelTest {
 protected:
  // The handler was created on the description and the manager of the base fixture, so it is
  // released before the base takes those down.
  void TearDown() override {
    handler_.reset();
    CstModelTest::TearDown();
  }
  // Features A to D with the options z (the default), x and y.
  static void AddLetters(DescriptionBuilder& d) {
    for (const char* name : {"A", "B", "C", "D"}) d.Feature(name, {"z", "x", "y"});
  }
  // Tests with a case table call this once per case. The old handler goes first because Start
  // replaces the model that it was built on.
  void Make(const DescriptionBuilder& d, const CstModelOptions& options = CstModelOptions()) {
    handler_.reset();
    Start(d, options);
    // A fatal assertion inside Start returns from Start alone, so the failure has to be asked for
    // here before a handler is built on a half-made model.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    handler_ = CCstHandler::Create(Description(), &Manager());
    ASSERT_NE(handler_, nullptr);
  }
  ICstHandler& H() { return *handler_; }
  // Returns a copy, so a result taken before a call does not follow later changes of the overlay.
  std::map<std::string, std::string> Trials() { return handler_->GetCstDMM()->GetTrials(); }

  struct Solved {
    bool result;
    Pairs solutions;
  };
  // Checks on each call, whether the request succeeds or fails, that the solver leaves no trial
  // values behind. Without that, one request could change the conditions seen by the next one.
  Solved Solve(const std::string& feature, const std::string& option) {
    CFinalSolutionsInfo solutions;
    const bool result = H().Solve(nullptr, 0, feature, option, solutions);
    EXPECT_TRUE(Trials().empty()) << feature << "." << option;
    return {result, PairsOf(solutions.GetSolutions())};
  }

  std::unique_ptr<ICstHandler> handler_;
};

// ---- Rule lists

TEST_F(CstHandlerTest, ForcedGroupsThatFireHideTheNormalOnesUnlessMacrosAreAsked) {
  DescriptionBuilder d;
  AddLetters(d);
  d.Feature("Punch", {"None", "2Holes"});
  // For A.x the groups F1, F2 and N1 all match, with SELECTIONCHANGE as kind 3, CHANGE as 2 and
  // SELECTION as 4. That lets the kind alone tell which lists were asked.
  d.Rules("F1", {Rule("A", "x", "SELECTIONCHANGE", "B.y")}, true);
  d.Rules("F2", {Rule("A", "x", "CHANGE", "C.y")}, true);
  d.Rules("N1", {Rule("A", "x", "SELECTION", "D.y")});
  // A rule on another option fires only the normal group.
  d.Rules("N2", {Rule("A", "y", "SILENTCHANGE", "D.x"), "LIST(B.@CM_Pick,CHANGE,NONE)"});
  // Punch stands at None, so the case matches and the macro returns z. That is the value B has,
  // which makes the second rule of N2 hold when A.y is asked.
  d.Macro("CM_Pick").Child("*Switch:", "Punch").Child("*Case:", "LIST(None)").With("*Return:", "LIST(z)");
  Make(d);

  CWhyCstInfo why;
  H().ApplyRules(nullptr, 0, "A", "x", why, true);
  // The highest kind among the fired groups is reported: 3 from F1 over 2 from F2. N1 would have
  // raised it to 4, so 3 also shows that the normal list stayed out.
  EXPECT_EQ(why.GetKind(), 3);
  EXPECT_EQ(PairsOf(why.GetResults()), (Pairs{{"B", "y"}, {"C", "y"}}));

  CWhyCstInfo all;
  H().ApplyRulesWithMacros(nullptr, 0, "A", "x", all);
  EXPECT_EQ(all.GetKind(), 4);
  // Results follow the order of the lists and of the groups in them: forced F1 and F2 first, then
  // normal N1. A change in the order of the passes would show here.
  EXPECT_EQ(PairsOf(all.GetResults()), (Pairs{{"B", "y"}, {"C", "y"}, {"D", "y"}}));
  EXPECT_TRUE(Trials().empty());
  // The map that collects the macro switches must not stay attached after the call, or later
  // evaluations would go on recording into it.
  EXPECT_EQ(H().GetCstDMM()->GetMacroSwitchMap(), nullptr);

  // No forced rule fires: the normal groups answer. B is z, so the macro
  // condition holds and reads the switch; only the macro form reports it.
  CWhyCstInfo normal;
  H().ApplyRulesAndClear(nullptr, 0, "A", "y", normal);
  EXPECT_EQ(normal.GetKind(), 1);
  EXPECT_EQ(PairsOf(normal.GetResults()), (Pairs{{"D", "x"}}));
  EXPECT_TRUE(normal.GetOthers().empty());
  CWhyCstInfo withSwitches;
  H().ApplyRulesWithMacros(nullptr, 0, "A", "y", withSwitches);
  // Each rule of the fired group reports what the macro read.
  EXPECT_EQ(PairsOf(withSwitches.GetOthers()), (Pairs{{"Punch", "None"}, {"Punch", "None"}}));
}

TEST_F(CstHandlerTest, ApplyRulesWithoutClearingLeavesThePreviousValueAsTrial) {
  DescriptionBuilder d;
  AddLetters(d);
  d.Rules("N", {Rule("A", "x", "CHANGE", "B.y")});
  Make(d);
  // A is committed as y, so the previous value differs from the default z and from the requested
  // x. The trial left behind can then be told apart from both.
  SetCurrent("A", "y");

  CWhyCstInfo why;
  H().ApplyRules(nullptr, 0, "A", "x", why, false);
  EXPECT_EQ(why.GetKind(), 2);
  // The overlay holds y, the value A had before the request, and not the x that was asked about. A
  // caller that passes false for clear has to expect this entry.
  EXPECT_EQ(Trials(), (std::map<std::string, std::string>{{"A", "y"}}));

  // The entry left by the first call is removed here, so the empty overlay checked below is the
  // work of the second call with clear set.
  H().GetCstDMM()->ClearTrials();
  CWhyCstInfo cleared;
  H().ApplyRules(nullptr, 0, "A", "x", cleared, true);
  EXPECT_EQ(cleared.GetKind(), 2);
  EXPECT_TRUE(Trials().empty());
}

// ---- States

TEST_F(CstHandlerTest, ForcedStatesMergeOverNormalOnesByKind) {
  struct Case {
    const char* normal;
    const char* forced;
    int32_t merged;
  };
  // CHANGE is 2, SELECTIONCHANGE 3, DIMOUT 8 and HIDE 9. In the last two rows the forced kind
  // wins, even 2 over a normal 3, so this is not a plain maximum. In the first row the normal 8
  // stays, since a forced change does not lift a dimmed state.
  const Case cases[] = {
      {"DIMOUT", "CHANGE", 8},
      {"CHANGE", "HIDE", 9},
      {"SELECTIONCHANGE", "CHANGE", 2},
  };
  for (const Case& c : cases) {
    DescriptionBuilder d;
    AddLetters(d);
    // A feature rule for A and an option rule for B.x in each list, each
    // in a group of its own under the condition C=x.
    const std::string onC = Rule("C", "x", "NORMAL", "NONE");
    // A rule without an option speaks of the feature as a whole and gives A its state. The onC
    // rule has kind NORMAL and no results, so it adds nothing but the condition.
    d.Rules("NA", {"LIST(A," + std::string(c.normal) + ",NONE)", onC});
    // This one names an option, so it shows up in the option list of B and leaves the state of the
    // feature B at 0.
    d.Rules("NB", {Rule("B", "x", c.normal, "NONE"), onC});
    d.Rules("FA", {"LIST(A," + std::string(c.forced) + ",NONE)", onC}, true);
    d.Rules("FB", {Rule("B", "x", c.forced, "NONE"), onC}, true);
    Make(d);
    SCOPED_TRACE(std::string(c.normal) + " / " + c.forced);

    // The cache changes only with a refresh.
    H().RefreshFeatureStates();
    // C is still z, so none of the four groups holds and the refresh finds no state for A.
    EXPECT_EQ(H().GetFeatureState("A"), 0);
    SetCurrent("C", "x");
    EXPECT_EQ(H().GetFeatureState("A"), 0);
    H().RefreshFeatureStates();
    EXPECT_EQ(H().GetFeatureState("A"), c.merged);
    EXPECT_EQ(H().GetFeatureState("B"), 0);

    CCstFeaturesInfo features;
    H().GetConstrainedFeatures(nullptr, 0, features);
    // A is the single entry: the rules on B.x constrain an option and do not make B a constrained
    // feature.
    ASSERT_EQ(features.GetList().size(), 1u);
    EXPECT_EQ(features.GetList()[0].state, c.merged);

    CCstOptionsInfo options;
    H().GetConstrainedOptions(nullptr, 0, "B", options);
    ASSERT_EQ(options.GetList().size(), 1u);
    EXPECT_EQ(options.GetList()[0].option, "x");
    EXPECT_EQ(options.GetList()[0].state, c.merged);
    // Kind 2 can still be selected, while 8 and 9 cannot. The merged state therefore decides
    // whether the user may pick the setting, not just how it is shown.
    EXPECT_EQ(H().IsSelectableAction(c.merged), c.merged != 8 && c.merged != 9);
  }
}

TEST_F(CstHandlerTest, AnEmptyDescriptionConstrainsNothingAndSolvesToTheRequest) {
  DescriptionBuilder d;
  AddLetters(d);
  Make(d);
  CCstFeaturesInfo features;
  H().GetConstrainedFeatures(nullptr, 0, features);
  EXPECT_TRUE(features.GetList().empty());
  CCstOptionsInfo options;
  H().GetConstrainedOptions(nullptr, 0, "A", options);
  EXPECT_TRUE(options.GetList().empty());
  CWhyCstInfo why;
  H().ApplyRulesAndClear(nullptr, 0, "A", "x", why);
  // Kind 0 means that no rule fired for the request.
  EXPECT_EQ(why.GetKind(), 0);
  H().RefreshFeatureStates();
  EXPECT_EQ(H().GetFeatureState("A"), 0);
  const Solved solved = Solve("A", "x");
  EXPECT_TRUE(solved.result);
  // The requested setting is itself part of the solutions, so a successful solve without any rules
  // gives one pair and not an empty list.
  EXPECT_EQ(solved.solutions, (Pairs{{"A", "x"}}));
}

// ---- The solver

TEST_F(CstHandlerTest, SolverFollowsChangesAndEndsCycles) {
  // Each case starts with A to D at z and makes one request. Both the result and the solutions are
  // compared, because a failed request may still carry a list.
  struct Case {
    const char* name;
    std::vector<std::string> normal;
    // These are asked after the normal rules have settled, about the solutions found by then. They
    // can refuse the request itself or add further changes, but refusing another solution does not
    // take it away.
    std::vector<std::string> forced;
    std::pair<std::string, std::string> request;
    bool result;
    // A refusal met in the normal rules empties the list. A clash in a cycle or a forced refusal
    // of the request leaves the pairs, with the requested feature back at its old value: A.z
    // beside B.y.
    Pairs solutions;
  };
  // In the first case A.x sets B.y, whose rule sets A.z; A already has x in this chain, so the
  // request fails. In the second, D.x comes back as D.x and the chain just ends. Where SHOW fires
  // beside CHANGE, the display kind is the higher one, so B.y is not followed. In the last case B
  // is z already, so the change to B.z is no change, and the refusal attached to it is never
  // asked.
  const Case cases[] = {
      {"a change that comes back with another value fails",
       {Rule("A", "x", "CHANGE", "B.y"), Rule("B", "y", "CHANGE", "A.z")},
       {},
       {"A", "x"},
       false,
       {{"A", "z"}, {"B", "y"}}},
      {"a change that comes back with the same value ends, byte order",
       {Rule("D", "x", "CHANGE", "B.y"), Rule("B", "y", "CHANGE", "D.x")},
       {},
       {"D", "x"},
       true,
       {{"B", "y"}, {"D", "x"}}},
      {"changes are followed transitively, each kind 1 to 4",
       {Rule("A", "x", "SILENTCHANGE", "B.y"), Rule("B", "y", "SELECTIONCHANGE", "LIST(C.y,D.x)"),
        Rule("C", "y", "SELECTION", "NONE")},
       {},
       {"A", "x"},
       true,
       {{"A", "x"}, {"B", "y"}, {"C", "y"}, {"D", "x"}}},
      {"a refused request fails with no solutions", {Rule("A", "x", "NOTALLOW", "NONE")}, {}, {"A", "x"}, false, {}},
      {"a refused change fails the request with no solutions",
       {Rule("A", "x", "CHANGE", "B.y"), Rule("B", "y", "HIDE", "NONE")},
       {},
       {"A", "x"},
       false,
       {}},
      {"a display rule beside a change rule keeps the request alone",
       {Rule("A", "x", "CHANGE", "B.y"), Rule("A", "x", "SHOW", "NONE")},
       {},
       {"A", "x"},
       true,
       {{"A", "x"}}},
      {"display kinds below 8 are selectable", {Rule("A", "x", "CHECKED", "B.y")}, {}, {"A", "x"}, true, {{"A", "x"}}},
      {"forced rules do not take part in the first phase but refuse the request",
       {Rule("A", "x", "CHANGE", "B.y")},
       {Rule("A", "x", "NOTALLOW", "NONE")},
       {"A", "x"},
       false,
       {{"A", "z"}, {"B", "y"}}},
      {"a forced refusal of another solution leaves it in place",
       {Rule("A", "x", "CHANGE", "B.y")},
       {Rule("B", "y", "DIMOUT", "NONE")},
       {"A", "x"},
       true,
       {{"A", "x"}, {"B", "y"}}},
      {"forced changes of a solution are added",
       {Rule("A", "x", "CHANGE", "B.y")},
       {Rule("B", "y", "CHANGE", "C.x")},
       {"A", "x"},
       true,
       {{"A", "x"}, {"B", "y"}, {"C", "x"}}},
      {"a current option requested again deeper is not fired",
       {Rule("A", "x", "CHANGE", "B.z"), Rule("B", "z", "NOTALLOW", "NONE")},
       {},
       {"A", "x"},
       true,
       {{"A", "x"}}},
  };
  for (const Case& c : cases) {
    DescriptionBuilder d;
    AddLetters(d);
    // One rule per group: a rule's own target is its only condition.
    int n = 0;
    // The counter runs on through both lists, so group names stay distinct: two normal rules and
    // one forced rule give N0, N1 and F2.
    for (const std::string& rule : c.normal) d.Rules("N" + std::to_string(n++), {rule});
    for (const std::string& rule : c.forced) d.Rules("F" + std::to_string(n++), {rule}, true);
    Make(d);
    const Solved solved = Solve(c.request.first, c.request.second);
    EXPECT_EQ(solved.result, c.result) << c.name;
    EXPECT_EQ(solved.solutions, c.solutions) << c.name;
    // Nothing was written.
    std::string option;
    EXPECT_EQ(Manager().GetCurrentOption("A", option), S_OK);
    EXPECT_EQ(option, "z") << c.name;
  }
}

// The solutions of the first phase come out in byte order of the feature
// names, whatever order the rules changed them in; those the forced rules
// add follow, in byte order among themselves.
TEST_F(CstHandlerTest, SolutionsComeOutInByteOrderOfTheFeatureNames) {
  struct Case {
    const char* name;
    std::vector<std::string> normal;
    std::vector<std::string> forced;
    // Feature names alone, in the exact sequence expected; the option is checked separately, as it
    // is "on" for each solution.
    std::vector<std::string> order;
  };
  // Byte order puts B10 before B9 because '1' is below '9', Paper before PaperSizeA because a
  // prefix comes first, and alpha after Zeta because capitals precede small letters. In the last
  // case Aaaa would sort to the front of a single list, yet it comes fourth, since the forced
  // additions are sorted by themselves and appended.
  const Case cases[] = {
      {"a chain through shuffled names",
       {Rule("Zeta", "on", "CHANGE", "alpha.on"), Rule("alpha", "on", "CHANGE", "PaperSizeB.on"),
        Rule("PaperSizeB", "on", "CHANGE", "B9.on"), Rule("B9", "on", "SILENTCHANGE", "Paper.on"),
        Rule("Paper", "on", "CHANGE", "PaperSizeA.on"), Rule("PaperSizeA", "on", "CHANGE", "B10.on")},
       {},
       {"B10", "B9", "Paper", "PaperSizeA", "PaperSizeB", "Zeta", "alpha"}},
      {"one rule changing many, listed backwards",
       {Rule("Zeta", "on", "CHANGE", "LIST(alpha.on,PaperSizeB.on,PaperSizeA.on,Paper.on,Middle.on,B9.on,B10.on)")},
       {},
       {"B10", "B9", "Middle", "Paper", "PaperSizeA", "PaperSizeB", "Zeta", "alpha"}},
      {"forced changes are appended after the first phase's",
       {Rule("Zeta", "on", "CHANGE", "alpha.on"), Rule("alpha", "on", "CHANGE", "PaperSizeB.on")},
       {Rule("alpha", "on", "CHANGE", "LIST(Middle.on,Aaaa.on)"), Rule("PaperSizeB", "on", "CHANGE", "B10.on")},
       {"PaperSizeB", "Zeta", "alpha", "Aaaa", "B10", "Middle"}},
  };
  for (const Case& c : cases) {
    DescriptionBuilder d;
    // The features are declared out of byte order, so solutions listed in the order of declaration
    // would fail the comparison.
    for (const char* name : {"Zeta", "alpha", "PaperSizeB", "PaperSizeA", "Paper", "B9", "B10", "Aaaa", "Middle"}) {
      d.Feature(name, {"off", "on"});
    }
    int n = 0;
    for (const std::string& rule : c.normal) d.Rules("N" + std::to_string(n++), {rule});
    for (const std::string& rule : c.forced) d.Rules("F" + std::to_string(n++), {rule}, true);
    Make(d);
    const Solved solved = Solve("Zeta", "on");
    EXPECT_TRUE(solved.result) << c.name;
    std::vector<std::string> order;
    for (const auto& [feature, option] : solved.solutions) {
      order.push_back(feature);
      EXPECT_EQ(option, "on") << c.name << " " << feature;
    }
    EXPECT_EQ(order, c.order) << c.name;
  }
}

TEST_F(CstHandlerTest, ChainsOfChangesHaveAtMostTwentyLevels) {
  // The request counts as the first level. Twenty features make a chain of twenty settings, F100
  // to F119, which just fits; F120 would be the twenty-first.
  for (int features : {20, 21}) {
    DescriptionBuilder d;
    for (int i = 0; i < features; ++i) d.Feature("F" + std::to_string(100 + i), {"off", "on"});
    // Each rule switches on the next feature, and the last feature has none: 20 features need 19
    // rules, ending with F118.on changing F119.
    for (int i = 0; i + 1 < features; ++i) {
      d.Rules("G" + std::to_string(i), {Rule("F" + std::to_string(100 + i), "on", "CHANGE",
                                             "F" + std::to_string(101 + i) + ".on")});
    }
    Make(d);
    const Solved solved = Solve("F100", "on");
    EXPECT_EQ(solved.result, features == 20) << features;
    // A chain that is too long fails as a whole. The list is empty and does not hold the first
    // twenty changes.
    EXPECT_EQ(solved.solutions.size(), features == 20 ? 20u : 0u) << features;
  }
}

TEST_F(CstHandlerTest, SolveStartsFromTheCommittedSettings) {
  DescriptionBuilder d;
  AddLetters(d);
  // B.y is refused while C is x; a stale trial value of C must not count.
  d.Rules("N", {Rule("A", "x", "CHANGE", "B.y")});
  d.Rules("Refuse", {Rule("B", "y", "NOTALLOW", "NONE"), Rule("C", "x", "NORMAL", "NONE")});
  Make(d);
  // This value lives in the overlay alone, while the committed C is still z. The solve succeeds
  // because it drops the overlay first; had it counted, the refusal of B.y would have failed the
  // request.
  H().GetCstDMM()->SetTrial("C", "x");
  EXPECT_TRUE(Solve("A", "x").result);
  // Now x is committed, so the group Refuse holds, B.y is refused, and the request for A.x fails
  // with it.
  SetCurrent("C", "x");
  EXPECT_FALSE(Solve("A", "x").result);
}

// ---- Macros and actions

TEST_F(CstHandlerTest, MacrosAreEvaluatedOverTheHandlersTrialValues) {
  DescriptionBuilder d;
  AddLetters(d);
  DescNode& macro = d.Macro("CM_ForA");
  // The result depends on B: y gives x and y through the case, and other values fall through to
  // the return on the macro itself, which gives z.
  macro.Child("*Switch:", "B").Child("*Case:", "LIST(y)").With("*Return:", "LIST(x,y)");
  macro.With("*Return:", "LIST(z)");
  Make(d);

  // The list starts with an entry to show that results are appended. A caller that reuses a list
  // has to clear it first.
  std::vector<std::string> options{"kept"};
  EXPECT_TRUE(H().EvaluateMacro("@CM_ForA", "A", options));
  EXPECT_EQ(options, (std::vector<std::string>{"kept", "z"}));
  // The trial value wins over the committed z, so the same macro now takes the case branch
  // although no setting was written.
  H().GetCstDMM()->SetTrial("B", "y");
  options.clear();
  EXPECT_TRUE(H().EvaluateMacro("@CM_ForA", "A", options));
  EXPECT_EQ(options, (std::vector<std::string>{"x", "y"}));
  // What is not a macro, or a macro the description lacks, is not evaluated.
  options.clear();
  EXPECT_FALSE(H().EvaluateMacro("LIST(x)", "A", options));
  EXPECT_FALSE(H().EvaluateMacro("@CM_Missing", "A", options));
  EXPECT_TRUE(options.empty());
}

TEST_F(CstHandlerTest, ActionForAChangeIsThatOfTheExplanationsKind) {
  DescriptionBuilder d;
  AddLetters(d);
  d.Rules("N", {Rule("A", "x", "SELECTIONCHANGE", "B.y")});
  d.Rules("M", {Rule("A", "x", "CHANGE", "C.y")});
  d.Rules("H", {Rule("A", "y", "HIDE", "NONE")});
  Make(d);
  // A.x fires both SELECTIONCHANGE and CHANGE, and the higher kind 3 is taken. A.y gives 9 for
  // HIDE. A.z fires nothing, yet still gets an action, of kind 0, so callers need not treat this
  // as a missing object.
  for (const auto& [option, kind] : std::vector<std::pair<std::string, int32_t>>{{"x", 3}, {"y", 9}, {"z", 0}}) {
    CWhyCstInfo why;
    // The caller owns the action, and the smart pointer frees it at the end of each round.
    std::unique_ptr<CConstraintAction> action(H().GetActionForChange("A", option, why));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetKind(), kind) << option;
    EXPECT_EQ(why.GetKind(), kind) << option;
    EXPECT_TRUE(Trials().empty());
  }
}

// A handler that adds a refusal for one setting to the real rules.
class RefusingHandler : public CCstHandler {
 public:
  using CCstHandler::CCstHandler;
  // The base rules run first and fill the explanation, and the added refusal then changes its
  // kind. The results found by the base stay in place. The answer is true whatever the base
  // returned.
  bool ApplyRules(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                  CWhyCstInfo& why, bool clear) override {
    CCstHandler::ApplyRules(devmode, size, feature, option, why, clear);
    // This has to come after the base call, which sets the kind itself: for B.x the rule N gives
    // 2, and this line turns it into 5.
    if (feature == "B" && option == "x") why.SetKind(kCstActionNotAllow);
    return true;
  }
};

TEST_F(CstHandlerTest, ChangesAndActionsGoThroughTheOverriddenApplyRules) {
  DescriptionBuilder d;
  AddLetters(d);
  d.Rules("N", {Rule("B", "x", "CHANGE", "C.y")});
  // Make would create a plain handler, so the model is started directly and the subclass is built
  // on it by hand, with Init giving it the manager.
  Start(d);
  RefusingHandler handler(Description());
  handler.Init(&Manager());
  CWhyCstInfo why;
  handler.ApplyRulesAndClear(nullptr, 0, "B", "x", why);
  // 5 instead of 2 shows that ApplyRulesAndClear goes through the virtual ApplyRules. If it called
  // the base version directly, the added refusal would be lost.
  EXPECT_EQ(why.GetKind(), 5);
  EXPECT_TRUE(handler.GetCstDMM()->GetTrials().empty());
  CWhyCstInfo forAction;
  std::unique_ptr<CConstraintAction> action(handler.GetActionForChange("B", "x", forAction));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetKind(), 5);
  // Other settings are the base rules' answer.
  CWhyCstInfo other;
  std::unique_ptr<CConstraintAction> normal(handler.GetActionForChange("B", "y", other));
  EXPECT_EQ(normal->GetKind(), 0);
}

// ---- The locked-feature pass over the real engine

class CstLockedPassTest : public CstHandlerTest {
 protected:
  // What one pass reports. The result and the solutions are independent of the flags: a request
  // can fail with a warning and still carry the pairs that would have moved the locked feature.
  struct Outcome {
    bool result;
    Pairs solutions;
    bool warning;
    bool installable;
    bool replaced;
  };
  // Runs the layout pass on top of the handler instead of calling Solve directly, and expects the
  // overlay to be empty afterwards, as for a plain solve.
  Outcome SolveLocked(const std::string& feature, const std::string& option) {
    CFinalSolutionsInfo solutions;
    const bool result = SolveWithLayoutRules(&H(), nullptr, 0, feature, option, solutions);
    EXPECT_TRUE(Trials().empty());
    return {result, PairsOf(solutions.GetSolutions()), solutions.HasLockedWarning(),
            solutions.IsInstallableOption(), solutions.m_paperSizeReplaced};
  }
  // A customised build: StapleInMenu locked to On; A5 asks to turn
  // stapling off. With `ownSizes` the plug-in has its paper sizes: A4 is
  // current and the feature's default reads Letter; else they are the core
  // driver's, without a readable default.
  static void AddPaperModel(DescriptionBuilder& d, bool ownSizes) {
    d.Customized();
    DescriptionBuilder::Lock(d.Feature("StapleInMenu", {"Off", "On"}), "On");
    if (ownSizes) d.Feature("PaperSize", {"A4", "A4R", "A3", "Letter", "A5"});
    // This rule creates the conflict that the tests need: asking for A5 moves StapleInMenu to Off
    // although it is locked to On.
    d.Rules("A5NoStaple", {Rule("PaperSize", "A5", "CHANGE", "StapleInMenu.Off")});
  }
  // Goes with AddPaperModel(d, false), which declares no PaperSize of its own and so depends on
  // the core tables for one.
  static CstModelOptions PaperCore() {
    CstModelOptions options;
    options.unidrv = false;
    options.core = kCstCoreTables;
    return options;
  }
};

TEST_F(CstLockedPassTest, PaperSizeThatWouldMoveALockedFeatureFallsBackToAnAcceptableSize) {
  struct Case {
    const char* name;
    std::vector<std::string> refused;  // paper sizes refused while stapling
    Pairs solutions;
    bool replaced;
  };
  // With nothing refused, the current A4 can stay, so the solutions keep the failed request as it
  // was solved. With A4 refused, the default Letter is offered in its place, alone in the list and
  // marked as replaced. The request for A5 fails with a warning in both cases.
  const Case cases[] = {
      {"current size still acceptable", {}, {{"PaperSize", "A5"}, {"StapleInMenu", "Off"}}, false},
      {"default size", {"A4"}, {{"PaperSize", "Letter"}}, true},
  };
  for (const Case& c : cases) {
    DescriptionBuilder d;
    AddPaperModel(d, true);
    std::string refused = "LIST(";
    // "LIST(" has five characters, so a longer text means that a size is already in it and a comma
    // is due. For A4 alone the result is "LIST(A4)".
    for (const std::string& size : c.refused) refused += (refused.size() > 5 ? "," : "") + size;
    refused += ")";
    // Without refused sizes the list would be empty, so the group is left out altogether.
    if (!c.refused.empty()) {
      // The second rule ties the refusal to stapling being On. Sizes are therefore judged with the
      // locked value in force, not with the Off that A5 asks for.
      d.Rules("NoStapleOn", {"LIST(PaperSize." + refused + ",NOTALLOW,NONE)", Rule("StapleInMenu", "On", "NORMAL",
                                                                                  "NONE")});
    }
    Make(d);
    const Outcome outcome = SolveLocked("PaperSize", "A5");
    EXPECT_FALSE(outcome.result) << c.name;
    EXPECT_TRUE(outcome.warning) << c.name;
    EXPECT_FALSE(outcome.installable) << c.name;
    EXPECT_EQ(outcome.replaced, c.replaced) << c.name;
    EXPECT_EQ(outcome.solutions, c.solutions) << c.name;
  }
}

TEST_F(CstLockedPassTest, WithoutAReadableDefaultPaperSizeNothingReplacesTheRequest) {
  DescriptionBuilder d;
  AddPaperModel(d, false);
  d.Rules("NoStapleOn", {"LIST(PaperSize.LIST(A3),NOTALLOW,NONE)", Rule("StapleInMenu", "On", "NORMAL", "NONE")});
  Make(d, PaperCore());
  // The current size is the one refused while stapling, so it cannot serve as the fallback. With
  // no readable default either, the solutions stay as the request produced them.
  SetCurrent("PaperSize", "A3");
  const Outcome outcome = SolveLocked("PaperSize", "A5");
  EXPECT_FALSE(outcome.result);
  EXPECT_TRUE(outcome.warning);
  EXPECT_FALSE(outcome.replaced);
  EXPECT_EQ(outcome.solutions, (Pairs{{"PaperSize", "A5"}, {"StapleInMenu", "Off"}}));
}

TEST_F(CstLockedPassTest, LockedInstallableOptionsAreFlagged) {
  DescriptionBuilder d;
  AddPaperModel(d, false);
  // One option carries the name of the locked feature, StapleInMenu. That match is what sets the
  // installable flag; the other paper tests have no such list.
  d.Feature("InstallableOptionList", {"Finisher", "StapleInMenu"});
  Make(d, PaperCore());
  const Outcome outcome = SolveLocked("PaperSize", "A5");
  EXPECT_FALSE(outcome.result);
  EXPECT_TRUE(outcome.warning);
  EXPECT_TRUE(outcome.installable);
}

TEST_F(CstLockedPassTest, OrientationMayMoveALockedMarginShift) {
  DescriptionBuilder d;
  d.Customized();
  DescriptionBuilder::Lock(d.Feature("MarginShiftPosition", {"Left", "Top"}), "Left");
  d.Feature("Orientation", {"Portrait", "Landscape"});
  d.Feature("Duplex", {"None", "Long"});
  // Orientation and Duplex ask for the same move of the locked margin from Left to Top, so the
  // different outcomes depend on the requesting feature alone. Orientation succeeds and its
  // solutions include the moved margin; Duplex fails with the warning.
  d.Rules("Turn", {Rule("Orientation", "Landscape", "CHANGE", "MarginShiftPosition.Top")});
  d.Rules("Flip", {Rule("Duplex", "Long", "CHANGE", "MarginShiftPosition.Top")});
  Make(d);
  Outcome outcome = SolveLocked("Orientation", "Landscape");
  EXPECT_TRUE(outcome.result);
  EXPECT_EQ(outcome.solutions, (Pairs{{"MarginShiftPosition", "Top"}, {"Orientation", "Landscape"}}));
  outcome = SolveLocked("Duplex", "Long");
  EXPECT_FALSE(outcome.result);
  EXPECT_TRUE(outcome.warning);
}

TEST_F(CstLockedPassTest, MultipleUpDropsALockedImageOrderWhenTheRestStands) {
  struct Case {
    const char* name;
    std::vector<std::string> extraRules;  // one group each
    bool result;
    Pairs solutions;
  };
  // MultipleUp.2 asks for RightToLeft and Landscape while the order is locked to LeftToRight. In
  // the first case the order is dropped from the solutions and the rest succeeds. In the other
  // two, LeftToRight does not go with Landscape, either because it asks for Portrait or because it
  // dims Landscape, so the request fails and the full list is kept.
  const Case cases[] = {
      {"the rest stands", {}, true, {{"MultipleUp", "2"}, {"Orientation", "Landscape"}}},
      {"the locked order asks for another orientation",
       {Rule("ImageOrder", "LeftToRight", "CHANGE", "Orientation.Portrait")},
       false,
       {{"ImageOrder", "RightToLeft"}, {"MultipleUp", "2"}, {"Orientation", "Landscape"}}},
      {"the locked order refuses a remaining setting",
       {"LIST(Orientation.LIST(Landscape),DIMOUT,NONE)"},
       false,
       {{"ImageOrder", "RightToLeft"}, {"MultipleUp", "2"}, {"Orientation", "Landscape"}}},
  };
  for (const Case& c : cases) {
    DescriptionBuilder d;
    d.Customized();
    DescriptionBuilder::Lock(d.Feature("ImageOrder", {"LeftToRight", "RightToLeft"}), "LeftToRight");
    d.Feature("Orientation", {"Portrait", "Landscape"});
    d.Feature("MultipleUp", {"1", "2"});
    d.Rules("NUp", {Rule("MultipleUp", "2", "CHANGE", "LIST(ImageOrder.RightToLeft,Orientation.Landscape)")});
    int n = 0;
    for (const std::string& rule : c.extraRules) {
      // Refusals hold only while the image order stays as locked.
      d.Rules("X" + std::to_string(n++), {rule, Rule("ImageOrder", "LeftToRight", "NORMAL", "NONE")});
    }
    Make(d);
    const Outcome outcome = SolveLocked("MultipleUp", "2");
    EXPECT_EQ(outcome.result, c.result) << c.name;
    EXPECT_EQ(outcome.solutions, c.solutions) << c.name;
    // Dropping the order is silent: the warning is set exactly when the request fails.
    EXPECT_EQ(outcome.warning, !c.result) << c.name;
  }
}

// Message texts that name the string id they were loaded from.
class IdTextDataMgr : public FailingDataMgr {
 public:
  // No option can be read through this manager, so message texts cannot depend on current
  // settings. The output is cleared, so no old value stays in it.
  HRESULT GetCurrentOption(const std::string&, std::string& option) override {
    option.clear();
    return E_FAIL;
  }
  // Answers for whatever module is named. Id 4160 becomes "<4160>", so a caption tells which
  // string was asked for without real resources.
  bool LoadStringFromDlls(const std::u16string&, UINT id, std::u16string& text) override {
    text = u"<" + Utf8ToWide(std::to_string(id)) + u">";
    return true;
  }
};

TEST_F(CstLockedPassTest, EveryInteractiveKindWarnsOfALockedInstallableOption) {
  struct Case {
    bool installable;
    const char16_t* caption;  // the string of WARNING_115, else WARNING_113
  };
  for (const Case& c : {Case{true, u"<4160>"}, Case{false, u"<4158>"}}) {
    DescriptionBuilder d;
    AddPaperModel(d, false);
    if (c.installable) d.Feature("InstallableOptionList", {"Finisher", "StapleInMenu"});
    Make(d, PaperCore());
    IdTextDataMgr texts;
    CCstMessageCreator creator(&texts, u"strings.dll", nullptr);
    // The kinds that change other settings, 1 to 4. Each of them must stop at the lock in the same
    // way.
    for (int32_t kind = 1; kind <= 4; ++kind) {
      // The recorder is shared by all rounds, so it is emptied for the count of one box to be
      // right. The reply has to be queued before Execute opens the box.
      sys_->messageBoxes().Clear();
      sys_->messageBoxes().QueueReply(IDOK);
      CWhyCstInfo why;
      H().ApplyRulesAndClear(nullptr, 0, "PaperSize", "A5", why);
      // The kind comes from the loop and not from the explanation, whose rule is a CHANGE. The
      // same conflict is thus put to each type of action.
      std::unique_ptr<CConstraintAction> action(CConstraintAction::Create(kind));
      EXPECT_FALSE(action->Execute("PaperSize", "A5", &Manager(), why, &H(), &creator)) << kind;
      const std::vector<compat::MessageBoxRecord> shown = sys_->messageBoxes().Shown();
      ASSERT_EQ(shown.size(), 1u) << kind;
      EXPECT_EQ(shown[0].caption, c.caption) << kind;
      // A refused action writes neither the locked feature nor the requested one. The next round
      // relies on this, as it starts from the same settings.
      EXPECT_EQ(Read("StapleInMenu"), "On") << kind;
      EXPECT_EQ(Read("PaperSize"), "A4") << kind;
    }
  }
}

}  // namespace
}  // namespace Kppf::testing
