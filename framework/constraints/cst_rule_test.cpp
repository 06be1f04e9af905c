/*
 * Checks constraint rules at three levels: the cutting of rule text into fields, the parsing of
 * one rule, and the behaviour of whole groups read from a small device description. Most tests
 * take a named group out of kGroups, put options into the manager with Set or into the overlay as
 * trial values, and then send a request or ask for option and feature states. A request fires a
 * rule when its own target matches and the group's other conditions hold. The numeric states and
 * kinds compared throughout are action numbers, such as 2 for CHANGE and 5 for NOTALLOW.
 */
#include "framework/constraints/cst_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/testing/cst_rule_fixture.h"

namespace Kppf {
namespace {

using testing::CstEngineTest;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps the order and any duplicates, so a comparison with the result also checks in which order
// the rules added their entries and how often.
Pairs PairsOf(const std::vector<CstSolution>& list) {
  Pairs pairs;
  for (const CstSolution& s : list) pairs.emplace_back(s.feature, s.option);
  return pairs;
}

// Reduces each record to option and state; the text of a record is left out and has to be checked
// on the record itself, as TwoRulesFiringForOneRequest does.
std::vector<std::pair<std::string, int32_t>> StatesOf(const CCstOptionsInfo& info) {
  std::vector<std::pair<std::string, int32_t>> states;
  for (const CstOptionState& s : info.GetList()) states.emplace_back(s.option, s.state);
  return states;
}

// Blanks inside the parentheses are dropped by the description reader.
constexpr char kGroups[] =
    "*ConstraintsArray: DuplexAndLabel\n{\n"
    "*Constraint: LIST(Duplex.LIST(DuplexLongEdge, DuplexShortEdge), NOTALLOW, NONE)\n"
    "*Constraint: LIST(PaperType.LIST(Label, Transparency), CHANGE, Duplex.None)\n}\n"
    "*ConstraintsArray: Printing\n{\n"
    "*Constraint: LIST(Printing:START,SILENTCHANGE,Copies.1)\n"
    "*Constraint: LIST(Copies#>5,NORMAL,NONE)\n}\n"
    "*ConstraintsArray: TriggerIsNoCondition\n{\n"
    "*Constraint: LIST(PaperType:Label,SILENTCHANGE,NONE)\n"
    "*Constraint: LIST(StapleInMenu.On,NOTALLOW,NONE)\n}\n"
    "*ConstraintsArray: NotSame\n{\n"
    "*Constraint: LIST(OutputPaperSize_NotSameAsPaperSize.LIST(A4,A3),NOTALLOW,NONE)\n}\n"
    "*ConstraintsArray: Same\n{\n"
    "*Constraint: LIST(OutputPaperSize.LIST(A4,A3),NOTALLOW,NONE)\n}\n"
    "*ConstraintsArray: FeatureState\n{\n"
    "*Constraint: LIST(StapleInMenu,DIMOUT,NONE)\n"
    "*Constraint: LIST(PaperType.Label,NORMAL,NONE)\n}\n"
    "*ForcedConstraintsArray: Always\n{\n"
    "*Constraint: LIST(PunchHoleInMenu,HIDE,NONE)\n}\n"
    "*ConstraintsArray: TwoFire\n{\n"
    "*Constraint: LIST(PaperType.Label,SELECTIONCHANGE,Duplex.None,FIRST)\n"
    "*Constraint: LIST(PaperType.LIST(Label,Transparency),CHANGE,LIST(Duplex.None,StapleInMenu.Off))\n}\n"
    "*ConstraintsArray: Unreadable\n{\n"
    "*Constraint: LIST(Ghost.On,NORMAL,NONE)\n"
    "*Constraint: LIST(StapleInMenu.On,NOTALLOW,NONE)\n}\n"
    "*ConstraintsArray: KnownButUnreadable\n{\n"
    "*Constraint: LIST(PageOrder.FrontToBack,NORMAL,NONE)\n"
    "*Constraint: LIST(StapleInMenu.On,NOTALLOW,NONE)\n}\n"
    "*ConstraintsArray: Length\n{\n"
    "*Constraint: LIST(JobOwnerName$>8,NORMAL,NONE)\n"
    "*Constraint: LIST(StapleInMenu.On,NOTALLOW,NONE,WARNING_99)\n}\n"
    "*ConstraintsArray: Resolved\n{\n"
    "*Constraint: LIST(StapleInMenu.On,CHANGE,"
    "LIST(OutputPaperSize.CURRENT_PAPERSIZE,PaperType.@CM_Paper,Duplex.@CM_Missing,Copies.CURRENT_OUTPUTPAPERSIZE))\n}\n"
    "*ConstraintsArray: Switches\n{\n"
    "*Constraint: LIST(PaperType.@CM_Paper,CHANGE,NONE)\n"
    "*Constraint: LIST(Printing:START,SILENTCHANGE,NONE)\n"
    "*Constraint: LIST(StapleInMenu.On,SELECTION,NONE)\n}\n"
    "*ConstraintsArray: Broken\n{\n"
    "*Constraint: LIST(StapleInMenu.On,NOTALLOW)\n"
    "*Constraint: LIST(PaperType.Label,FORBID,NONE)\n"
    "*Constraint: LIST(Duplex,HIDE,NONE)\n}\n"
    "*ConstraintMacro: CM_Paper\n{\n*Switch: PunchHoleInMenu\n{\n*Case: LIST(2Holes)\n{\n"
    "*Return: LIST(Recycled,Plain)\n}\n}\n*Return: LIST(Label)\n}\n";

// Loads the groups of kGroups together, so a test picks its group by name and the other groups
// have no part in its result. Options not set by a test keep the defaults of the base description:
// Duplex None, PaperType Plain, StapleInMenu Off and PaperSize A4.
class CstRuleTest : public CstEngineTest {
 protected:
  // Group and Set need the reader, the overlay and the manager that Start creates, so these have
  // to exist before a test body runs.
  void SetUp() override {
    CstEngineTest::SetUp();
    Start(kGroups);
  }
  // The explanation of one request to the group.
  CWhyCstInfo Apply(CConstraintsArray& group, const std::string& feature, const std::string& option,
                    bool expectFired) {
    CWhyCstInfo why;
    // Whether the request fired is checked inside the helper, so a call whose return value is
    // dropped is still a full check. The expectation is not fatal: the explanation comes back even
    // when it fails, and the message names the request.
    EXPECT_EQ(group.ApplyRule(nullptr, 0, feature, option, why), expectFired) << feature << "." << option;
    return why;
  }
  // Asks which options of one feature the group restricts at the moment. The answer depends on the
  // current values of the group's other conditions, so the same call can give an empty list before
  // a Set and entries after it.
  std::vector<std::pair<std::string, int32_t>> OptionStates(CConstraintsArray& group, const std::string& feature) {
    CCstOptionsInfo info;
    group.GetConstrainedOptions(nullptr, 0, feature, info);
    return StatesOf(info);
  }
  // The counterpart for rules that name a feature without an option, such as
  // LIST(StapleInMenu,DIMOUT,NONE); these give a state to the feature as a whole.
  std::vector<std::pair<std::string, int32_t>> FeatureStates(CConstraintsArray& group) {
    CCstFeaturesInfo info;
    group.GetConstrainedFeatures(nullptr, 0, info);
    std::vector<std::pair<std::string, int32_t>> states;
    for (const CstFeatureState& s : info.GetList()) states.emplace_back(s.feature, s.state);
    return states;
  }
};

TEST(CstRuleTextTest, FieldsAreCutAtTopLevelCommas) {
  // Three fields are the minimum and the fourth is optional, reading as empty when absent. A fifth
  // is cut off: LIST(a,b,c,d,e) gives a, b, c and d. Commas inside an inner LIST do not separate
  // fields, so F.LIST(x,y) stays one condition.
  struct Case {
    const char* text;
    bool ok;
    CstRuleFields fields;
  } cases[] = {
      {"LIST(a,b,c)", true, {"a", "b", "c", ""}},
      {"LIST(F.LIST(x,y),NOTALLOW,NONE)", true, {"F.LIST(x,y)", "NOTALLOW", "NONE", ""}},
      {"LIST(a,b,LIST(c.d,e.f),WARNING_99)", true, {"a", "b", "LIST(c.d,e.f)", "WARNING_99"}},
      {"LIST(a,b,c,d,e)", true, {"a", "b", "c", "d"}},
      {"LIST(a,b,c,)", true, {"a", "b", "c", ""}},
      {"LIST(a,b,c)x", true, {"a", "b", "c)", ""}},  // the last field ends before the final character
      {"LIST(a,b)", false, {}},
      {"LIST(a)", false, {}},
      {"no parenthesis", false, {}},
      {"(", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    CstRuleFields fields;
    EXPECT_EQ(SplitConstraintRuleText(c.text, fields), c.ok) << c.text;
    // For refused text only the return value counts; what the fields hold afterwards is not part
    // of the expectation.
    if (!c.ok) continue;
    EXPECT_EQ(fields.condition, c.fields.condition) << c.text;
    EXPECT_EQ(fields.action, c.fields.action) << c.text;
    EXPECT_EQ(fields.results, c.fields.results) << c.text;
    EXPECT_EQ(fields.extra, c.fields.extra) << c.text;
  }
}

TEST_F(CstRuleTest, RulesParseIntoFeatureTargetActionAndResults) {
  // The character after the feature name selects the target kind: "." gives 1, "&" 2, "$" 3, "#"
  // 4, "^" 5 and ":" 6. A rule with a bare feature name has kind 0 and no target object. Rows that
  // are not valid expect an empty feature name, action 0 and no results, so a refused rule shows
  // nothing of what was read before the refusal.
  struct Case {
    const char* text;
    bool valid;
    const char* feature;
    int32_t action;
    int32_t targetKind;
    Pairs results;
    const char* extra;
  } cases[] = {
      {"LIST(Duplex.LIST(DuplexLongEdge,DuplexShortEdge),NOTALLOW,NONE)", true, "Duplex", 5, 1, {}, ""},
      {"LIST(PaperType.LIST(Label,Transparency),CHANGE,Duplex.None)", true, "PaperType", 2, 1,
       {{"Duplex", "None"}}, ""},
      {"LIST(Copies#>10,SELECTIONCHANGE,LIST(Duplex.None,StapleInMenu.Off),WARNING_100)", true, "Copies", 3, 4,
       {{"Duplex", "None"}, {"StapleInMenu", "Off"}}, "WARNING_100"},
      {"LIST(JobOwnerName$>8,SELECTION,NONE)", true, "JobOwnerName", 4, 3, {}, ""},
      {"LIST(PaperSize^<=WIDTH(210),SHOW,NONE)", true, "PaperSize", 6, 5, {}, ""},
      {"LIST(PaperSize&A4,CHECKED,NONE)", true, "PaperSize", 7, 2, {}, ""},
      {"LIST(Printing:START,SILENTCHANGE,Copies.1)", true, "Printing", 1, 6, {{"Copies", "1"}}, ""},
      {"LIST(StapleInMenu,DIMOUT,NONE)", true, "StapleInMenu", 8, 0, {}, ""},
      {"LIST(StapleInMenu,HIDE,NONE)", true, "StapleInMenu", 9, 0, {}, ""},
      {"LIST(PaperType.@CM_Paper,NORMAL,NONE)", true, "PaperType", 0, 1, {}, ""},
      {"LIST(OutputPaperSize_NotSameAsPaperSize.A4,NOTALLOW,NONE)", true, "OutputPaperSize", 5, 1, {}, ""},
      {"LIST(Duplex.None,CHANGE,LIST(Duplex.a.b,NONE,Copies))", true, "Duplex", 2, 1,
       {{"Duplex", "a.b"}, {"Copies", ""}}, ""},
      {"LIST(Duplex.None,CHANGE,NoteLISTed.x)", true, "Duplex", 2, 1, {}, ""},  // "LIST" anywhere
      {"LIST(Duplex.None,change,NONE)", false, "", 0, 0, {}, ""},
      {"LIST(Duplex.None,FORBID,NONE)", false, "", 0, 0, {}, ""},
      {"LIST(Duplex.None,NOTALLOW)", false, "", 0, 0, {}, ""},
  };
  for (const Case& c : cases) {
    // A new rule for each row, so that values left by one text cannot satisfy the expectations of
    // the next.
    CConstraint rule(Access(), *overlay_);
    EXPECT_EQ(rule.Parse(c.text), c.valid) << c.text;
    EXPECT_EQ(rule.IsValid(), c.valid) << c.text;
    EXPECT_EQ(rule.GetFeatureName(), c.feature) << c.text;
    EXPECT_EQ(rule.GetActionKind(), c.action) << c.text;
    EXPECT_EQ(rule.GetTargetKind(), c.targetKind) << c.text;
    // The pointer and the kind must agree: callers may take kind 0 to mean that GetTarget gives
    // null.
    EXPECT_EQ(rule.GetTarget() != nullptr, c.targetKind != 0) << c.text;
    Pairs results;
    for (const CstSetting& s : rule.GetResults()) results.emplace_back(s.feature, s.option);
    EXPECT_EQ(results, c.results) << c.text;
    EXPECT_EQ(rule.GetExtraText(), c.extra) << c.text;
  }
}

TEST_F(CstRuleTest, LoadTimeWordsAreResolvedOnceAndDroppedWhenTheyCannotBe) {
  // The committed value and the trial value differ on purpose. Recycled in the results proves that
  // CURRENT read the committed one; Label would mean that the trial value had leaked into the
  // rule.
  Set("PaperType", "Recycled");
  CConstraint rule(Access(), *overlay_);
  overlay_->SetTrial("PaperType", "Label");  // CURRENT ignores trial values
  // Seven results go in and six come out. Finisher is not in the description, so Finisher.CURRENT
  // cannot be resolved and the entry is dropped, while the entries around it keep their order.
  // CURRENT_PAPERSIZE is still a plain word after parsing.
  ASSERT_TRUE(rule.Parse(
      "LIST(StapleInMenu.On,CHANGE,LIST(Duplex.DEFAULT,PaperType.CURRENT,OutputPaperSize.DEFAULT_PAPERSIZE,"
      "PaperSize.DEFAULT,Finisher.CURRENT,StapleInMenu.Off,Copies.CURRENT_PAPERSIZE))"));
  const Pairs expected{{"Duplex", "None"},          {"PaperType", "Recycled"}, {"OutputPaperSize", "Letter"},
                       {"PaperSize", "Letter"},      {"StapleInMenu", "Off"},   {"Copies", "CURRENT_PAPERSIZE"}};
  Pairs results;
  for (const CstSetting& s : rule.GetResults()) results.emplace_back(s.feature, s.option);
  EXPECT_EQ(results, expected);

  // What held at load time is kept; CURRENT_PAPERSIZE is read when it fires.
  overlay_->ClearTrials();
  // Both values change after the parse. PaperType must stay Recycled, since its word was replaced
  // at load time, while Copies must now give A3, since its word is looked up by AddResultsTo.
  Set("PaperType", "Label");
  Set("PaperSize", "A3");
  CWhyCstInfo why;
  rule.AddResultsTo(why);
  EXPECT_EQ(PairsOf(why.GetResults()), (Pairs{{"Duplex", "None"},
                                              {"PaperType", "Recycled"},
                                              {"OutputPaperSize", "Letter"},
                                              {"PaperSize", "Letter"},
                                              {"StapleInMenu", "Off"},
                                              {"Copies", "A3"}}));
}

// Derives from CstEngineTest and not from CstRuleTest because each parameter supplies its own
// description text to Start. The pair holds that text and the action number expected for
// DIMOUTNOTALLOW.
class CstDimOutPolicyTest : public CstEngineTest,
                            public ::testing::WithParamInterface<std::pair<const char*, int32_t>> {};

TEST_P(CstDimOutPolicyTest, DimOutNotAllowFollowsThePolicy) {
  Start(GetParam().first);
  CConstraint rule(Access(), *overlay_);
  ASSERT_TRUE(rule.Parse("LIST(Duplex.None,DIMOUTNOTALLOW,NONE)"));
  EXPECT_EQ(rule.GetActionKind(), GetParam().second) << GetParam().first;
}

// Of these four descriptions only the upper-case NOTALLOW turns the action into 5. The lower-case
// spelling and the description without the keyword both end at 8, the number of DIMOUT, so the
// comparison is case-sensitive and DIMOUT is the default.
INSTANTIATE_TEST_SUITE_P(Policies, CstDimOutPolicyTest,
                         ::testing::Values(std::pair<const char*, int32_t>{"*DimoutNotAllowPolicy: \"NOTALLOW\"\n", 5},
                                           std::pair<const char*, int32_t>{"*DimoutNotAllowPolicy: \"DIMOUT\"\n", 8},
                                           std::pair<const char*, int32_t>{"*DimoutNotAllowPolicy: \"notallow\"\n", 8},
                                           std::pair<const char*, int32_t>{"", 8}));

TEST_F(CstRuleTest, WorkedExampleOfDuplexAndLabel) {
  std::unique_ptr<CConstraintsArray> group = Group("DuplexAndLabel");
  ASSERT_EQ(group->GetRules().size(), 2u);

  // Label requested while Duplex is DuplexLongEdge: the second rule asks
  // for Duplex.None.
  Set("Duplex", "DuplexLongEdge");
  // The requested option is tested against the PaperType rule, and the Duplex rule then serves as
  // the condition: DuplexLongEdge is in its list, so the group holds. The cause names that other
  // feature with its current value, not the requested one.
  CWhyCstInfo why = Apply(*group, "PaperType", "Label", true);
  EXPECT_EQ(why.GetKind(), 2);
  EXPECT_EQ(PairsOf(why.GetResults()), (Pairs{{"Duplex", "None"}}));
  EXPECT_EQ(PairsOf(why.GetCauses()), (Pairs{{"Duplex", "DuplexLongEdge"}}));
  EXPECT_EQ(why.GetText(), "");
  // Both options of the PaperType list carry 2, the number of CHANGE. Duplex lists nothing at this
  // point because PaperType is still Plain, so the condition for restricting Duplex does not hold.
  EXPECT_EQ(OptionStates(*group, "PaperType"), (std::vector<std::pair<std::string, int32_t>>{
                                                   {"Label", 2}, {"Transparency", 2}}));
  EXPECT_TRUE(OptionStates(*group, "Duplex").empty());
  EXPECT_EQ(Apply(*group, "PaperType", "Plain", false).GetKind(), 0);

  // DuplexLongEdge requested while PaperType is Label: refused.
  Set("Duplex", "None");
  Set("PaperType", "Label");
  // The same two rules with their roles exchanged. Now the first rule fires with its own action,
  // and its NONE leaves the results empty.
  why = Apply(*group, "Duplex", "DuplexLongEdge", true);
  EXPECT_EQ(why.GetKind(), 5);
  EXPECT_TRUE(why.GetResults().empty());
  EXPECT_EQ(PairsOf(why.GetCauses()), (Pairs{{"PaperType", "Label"}}));
  EXPECT_EQ(OptionStates(*group, "Duplex"), (std::vector<std::pair<std::string, int32_t>>{
                                                {"DuplexLongEdge", 5}, {"DuplexShortEdge", 5}}));
  EXPECT_TRUE(OptionStates(*group, "PaperType").empty());
  // None is not in the list of the Duplex rule, so this request passes even though PaperType is
  // Label.
  Apply(*group, "Duplex", "None", false);

  // The other conditions are read through the overlay, trial values first.
  overlay_->SetTrial("PaperType", "Plain");
  // Label is still the committed paper type, but the trial value Plain hides it and the condition
  // fails. The next request works the other way round: the committed Duplex is None and the trial
  // value DuplexShortEdge makes the group hold.
  Apply(*group, "Duplex", "DuplexLongEdge", false);
  overlay_->SetTrial("Duplex", "DuplexShortEdge");
  why = Apply(*group, "PaperType", "Transparency", true);
  EXPECT_EQ(PairsOf(why.GetCauses()), (Pairs{{"Duplex", "DuplexShortEdge"}}));
}

TEST_F(CstRuleTest, TriggerRulesFireOnlyForTheirRequestAndAreNoConditions) {
  std::unique_ptr<CConstraintsArray> printing = Group("Printing");
  // Copies#>5 is the group's condition. With 9 it holds and START asks for Copies.1; with 3,
  // further down, the same START fires nothing.
  Set("Copies", "9");
  CWhyCstInfo why = Apply(*printing, "Printing", "START", true);
  EXPECT_EQ(why.GetKind(), 1);
  EXPECT_EQ(PairsOf(why.GetResults()), (Pairs{{"Copies", "1"}}));
  EXPECT_EQ(PairsOf(why.GetCauses()), (Pairs{{"Copies", "9"}}));
  // A trigger rule compares the requested word as well as the feature, so STOP does not start what
  // is written for START.
  Apply(*printing, "Printing", "STOP", false);
  Apply(*printing, "Copies", "9", false);  // a NORMAL rule never fires
  Set("Copies", "3");
  Apply(*printing, "Printing", "START", false);

  std::unique_ptr<CConstraintsArray> trigger = Group("TriggerIsNoCondition");
  // Were the trigger rule counted as a condition, PaperType.Label would have to hold and this
  // request would not fire. It adds no cause either, and its feature gets no option states.
  why = Apply(*trigger, "StapleInMenu", "On", true);  // PaperType is Plain
  EXPECT_EQ(why.GetKind(), 5);
  EXPECT_TRUE(why.GetCauses().empty());
  EXPECT_TRUE(OptionStates(*trigger, "PaperType").empty());
  EXPECT_EQ(OptionStates(*trigger, "StapleInMenu"), (std::vector<std::pair<std::string, int32_t>>{{"On", 5}}));
}

TEST_F(CstRuleTest, NotSameAsPaperSizeNeverMatchesOrListsSameAsPaperSize) {
  // PaperSize is A4, so a plain OutputPaperSize list holds SameAsPaperSize.
  std::unique_ptr<CConstraintsArray> same = Group("Same");
  // The list names only A4 and A3. The third entry appears because the current PaperSize, A4, is
  // among them, which makes SameAsPaperSize stand for a restricted size.
  EXPECT_EQ(OptionStates(*same, "OutputPaperSize"), (std::vector<std::pair<std::string, int32_t>>{
                                                        {"A4", 5}, {"A3", 5}, {"SameAsPaperSize", 5}}));
  Apply(*same, "OutputPaperSize", "SameAsPaperSize", true);

  std::unique_ptr<CConstraintsArray> notSame = Group("NotSame");
  const CConstraint& rule = *notSame->GetRules().front();
  // The suffix is taken off the feature name and kept as a flag. Requests therefore have to name
  // OutputPaperSize; the last request of the test uses the name as written in the rule and matches
  // nothing.
  EXPECT_EQ(rule.GetFeatureName(), "OutputPaperSize");
  EXPECT_TRUE(rule.IsNotSameAsPaperSize());
  EXPECT_EQ(OptionStates(*notSame, "OutputPaperSize"), (std::vector<std::pair<std::string, int32_t>>{
                                                           {"A4", 5}, {"A3", 5}}));
  Apply(*notSame, "OutputPaperSize", "SameAsPaperSize", false);
  // The flag excludes only the word SameAsPaperSize. A size that the list names is still refused.
  Apply(*notSame, "OutputPaperSize", "A3", true);
  Apply(*notSame, "OutputPaperSize_NotSameAsPaperSize", "A3", false);
}

TEST_F(CstRuleTest, FeatureRulesGiveTheirStateWhileTheGroupHolds) {
  std::unique_ptr<CConstraintsArray> conditional = Group("FeatureState");
  // PaperType is Plain by default, so the condition PaperType.Label does not hold and the feature
  // rule gives no state until Label is set.
  EXPECT_TRUE(FeatureStates(*conditional).empty());
  Set("PaperType", "Label");
  EXPECT_EQ(FeatureStates(*conditional), (std::vector<std::pair<std::string, int32_t>>{{"StapleInMenu", 8}}));
  // Feature rules give no option states, nor do NORMAL rules whose group
  // holds.
  EXPECT_TRUE(OptionStates(*conditional, "StapleInMenu").empty());
  EXPECT_TRUE(OptionStates(*conditional, "PaperType").empty());
  // A request for an option is not answered by a rule on the whole feature, although that feature
  // is in state 8 at this moment.
  Apply(*conditional, "StapleInMenu", "On", false);

  // Found under another keyword than the other groups. Its single rule has no further condition
  // beside it, so the state 9 of HIDE is given without any Set.
  std::unique_ptr<CConstraintsArray> always = Group("Always", "*ForcedConstraintsArray:");
  EXPECT_EQ(FeatureStates(*always), (std::vector<std::pair<std::string, int32_t>>{{"PunchHoleInMenu", 9}}));
}

TEST_F(CstRuleTest, TwoRulesFiringForOneRequest) {
  std::unique_ptr<CConstraintsArray> group = Group("TwoFire");
  Set("PaperType", "Label");
  CWhyCstInfo why = Apply(*group, "PaperType", "Label", true);
  EXPECT_EQ(why.GetKind(), 3);   // the higher kind, though the later rule's is lower
  EXPECT_EQ(why.GetText(), "");  // the later rule's text, also when empty
  // Results are appended rule by rule without dropping repeats, so Duplex.None comes once from
  // each rule. The cause, in contrast, is reported once.
  EXPECT_EQ(PairsOf(why.GetResults()), (Pairs{{"Duplex", "None"}, {"Duplex", "None"}, {"StapleInMenu", "Off"}}));
  EXPECT_EQ(PairsOf(why.GetCauses()), (Pairs{{"PaperType", "Label"}}));
  // Only the second rule fires for Transparency.
  why = Apply(*group, "PaperType", "Transparency", true);
  EXPECT_EQ(why.GetKind(), 2);
  EXPECT_EQ(PairsOf(why.GetResults()), (Pairs{{"Duplex", "None"}, {"StapleInMenu", "Off"}}));
  // The first rule's state and text win for Label in the options record.
  CCstOptionsInfo info;
  // Label is in both rules but gets one record. Here the first rule decides the text, FIRST,
  // unlike the explanation of a request above, where the text came from the later rule.
  group->GetConstrainedOptions(nullptr, 0, "PaperType", info);
  ASSERT_EQ(info.GetList().size(), 2u);
  EXPECT_EQ(info.GetList()[0].option, "Label");
  EXPECT_EQ(info.GetList()[0].state, 3);
  EXPECT_EQ(info.GetList()[0].text, "FIRST");
}

TEST_F(CstRuleTest, ConditionsOnFeaturesThatCannotBeRead) {
  // A feature the model does not know does not keep its group from holding.
  std::unique_ptr<CConstraintsArray> unknown = Group("Unreadable");
  // The condition on Ghost is passed over when the group is tested, yet it is still listed as a
  // cause, with an empty value because there is nothing to read.
  CWhyCstInfo why = Apply(*unknown, "StapleInMenu", "On", true);
  EXPECT_EQ(PairsOf(why.GetCauses()), (Pairs{{"Ghost", ""}}));
  // PageOrder always counts as known; when it cannot be read the group
  // does not hold.
  std::unique_ptr<CConstraintsArray> known = Group("KnownButUnreadable");
  Apply(*known, "StapleInMenu", "On", false);
  // A trial value is enough to make PageOrder readable, and FrontToBack then satisfies the
  // condition, so the same request now fires.
  overlay_->SetTrial("PageOrder", "FrontToBack");
  Apply(*known, "StapleInMenu", "On", true);
}

TEST_F(CstRuleTest, TextConditionsTestTheLengthOfTheCurrentText) {
  std::unique_ptr<CConstraintsArray> group = Group("Length");
  Apply(*group, "StapleInMenu", "On", false);  // "owner"
  // The limit is strict: with >8, the nine characters fire and the eight set afterwards do not.
  // The text of the explanation is the fourth field of the rule that fired, not of the length
  // condition.
  Set("JobOwnerName", "ninechars");
  CWhyCstInfo why = Apply(*group, "StapleInMenu", "On", true);
  EXPECT_EQ(why.GetText(), "WARNING_99");
  Set("JobOwnerName", "eightchr");
  Apply(*group, "StapleInMenu", "On", false);
  ASSERT_EQ(overlay_->SetTrialW("JobOwnerName", u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D\u304F\u3051"), S_OK);
  Apply(*group, "StapleInMenu", "On", true);  // nine UTF-16 units, 27 bytes
}

TEST_F(CstRuleTest, ResultsResolvedWhenTheRuleFires) {
  std::unique_ptr<CConstraintsArray> group = Group("Resolved");
  // The committed PaperSize is still A4, so A3 in the results shows that CURRENT_PAPERSIZE takes
  // the trial value when a rule fires.
  overlay_->SetTrial("PaperSize", "A3");
  CWhyCstInfo why = Apply(*group, "StapleInMenu", "On", true);
  // A macro gives its first option; a missing macro adds nothing.
  EXPECT_EQ(PairsOf(why.GetResults()),
            (Pairs{{"OutputPaperSize", "A3"}, {"PaperType", "Label"}, {"Copies", "SameAsPaperSize"}}));
  // The switch value now selects the case that returns LIST(Recycled,Plain), and its first entry
  // replaces Label. Index 1 is the PaperType result, after the one for OutputPaperSize.
  Set("PunchHoleInMenu", "2Holes");
  why = Apply(*group, "StapleInMenu", "On", true);
  EXPECT_EQ(PairsOf(why.GetResults())[1], (std::pair<std::string, std::string>{"PaperType", "Recycled"}));
}

TEST_F(CstRuleTest, SwitchValuesOfTheFiredRuleAreReported) {
  std::unique_ptr<CConstraintsArray> group = Group("Switches");
  Apply(*group, "StapleInMenu", "On", false);  // PaperType Plain: CM_Paper gives Label
  Set("PaperType", "Label");
  CWhyCstInfo why = Apply(*group, "StapleInMenu", "On", true);
  EXPECT_EQ(why.GetKind(), 4);
  EXPECT_TRUE(why.GetOthers().empty()) << "no switch map, no switch values";

  CMacroSwitchMap map;
  // An entry that no macro wrote. It must not show up among the reported values, which proves that
  // the map is emptied before the rules fill it.
  map.Set("Stale", "value");
  overlay_->SetMacroSwitchMap(&map);
  why = Apply(*group, "StapleInMenu", "On", true);
  // Every rule but the trigger rule reports the map's entries with its kind.
  EXPECT_EQ(PairsOf(why.GetOthers()), (Pairs{{"PunchHoleInMenu", "None"}, {"PunchHoleInMenu", "None"}}));
  // Stops the test before the two index accesses below if the count is wrong. The kinds are those
  // of the CHANGE rule and the SELECTION rule; both report the same switch value.
  ASSERT_EQ(why.GetOthers().size(), 2u);
  EXPECT_EQ(why.GetOthers()[0].kind, 2);
  EXPECT_EQ(why.GetOthers()[1].kind, 4);

  // The map is cleared before each rule is tested: after a request that
  // fires nothing, what the first rule's macro read is gone again.
  map.Set("Stale", "value");
  Set("StapleInMenu", "Off");
  Apply(*group, "PaperType", "Label", false);
  EXPECT_TRUE(map.GetMap().empty());
  // The overlay belongs to the fixture and outlives the local map, so the pointer is taken back
  // before the map is destroyed.
  overlay_->SetMacroSwitchMap(nullptr);
}

TEST_F(CstRuleTest, RulesThatAreNoRulesStayInertInTheirGroup) {
  std::unique_ptr<CConstraintsArray> group = Group("Broken");
  // Rules that could not be parsed keep their place in the group, so positions still follow the
  // description. The first lacks its third field, the second has an unknown action, and the third
  // is a proper feature rule.
  ASSERT_EQ(group->GetRules().size(), 3u);
  EXPECT_FALSE(group->GetRules()[0]->IsValid());
  EXPECT_FALSE(group->GetRules()[1]->IsValid());
  EXPECT_TRUE(group->GetRules()[2]->IsValid());
  Set("PaperType", "Plain");
  Apply(*group, "StapleInMenu", "On", false);
  // Label is named by the rule with the unknown action. As that rule is not valid, it neither
  // fires nor lists its option.
  Apply(*group, "PaperType", "Label", false);
  EXPECT_TRUE(OptionStates(*group, "PaperType").empty());
  // Inert rules are no conditions: the feature rule's state holds.
  EXPECT_EQ(FeatureStates(*group), (std::vector<std::pair<std::string, int32_t>>{{"Duplex", 9}}));
}

}  // namespace
}  // namespace Kppf
