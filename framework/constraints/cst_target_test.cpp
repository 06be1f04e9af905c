/*
 * Parses target texts against one fixed set of macros and checks the option list each target makes
 * and the options or texts it accepts. Results depend on three things that the tests share through
 * the fixture: the macros, the committed settings changed with Set, and the trial values held by
 * the overlay. The first fixture test pins the manager's answers that the expected values build
 * on, and most others run tables of cases. Where settings change halfway, the steps form a
 * sequence, and each expectation holds only after the ones before it. The last test needs no
 * fixture, as it calls the plain text helpers directly.
 */
#include "framework/constraints/cst_target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/testing/cst_rule_fixture.h"

namespace Kppf {
namespace {

using testing::CstEngineTest;
using Options = std::vector<std::string>;

// CM_A and CM_B share only A3, and CM_B and CM_C share only A5, so each set operator gives a
// result of its own: A-B leaves A4 and Letter, B*C leaves A5. Changing one of these lists alters
// many expected values below. CM_Twice names itself five times per level, twice in its case and
// three times in its return. A depth limit alone would still let that branch at each level, so it
// exercises the rule that one overflow fails all enclosing evaluations.
constexpr char kMacros[] =
    "*ConstraintMacro: CM_A\n{\n*Return: LIST(A4,A3,Letter)\n}\n"
    "*ConstraintMacro: CM_B\n{\n*Return: LIST(A3,A5)\n}\n"
    "*ConstraintMacro: CM_C\n{\n*Return: LIST(A5,Postcard)\n}\n"
    "*ConstraintMacro: CM_PaperTypeWithPunch\n{\n*Switch: PunchHoleInMenu\n{\n*Case: LIST(None)\n{\n"
    "*Return: LIST(Plain,Recycled,Label)\n}\n}\n*Return: LIST(Plain,Recycled)\n}\n"
    "*Macro: CM_OldStyle\n{\n*Return: LIST(A5)\n}\n"
    "*ModelGroup: \"Tall\"\n"
    "*ConstraintMacro: CM_ByModel\n{\n*Switch: $ModelGroup\n{\n*Case: LIST(Tall)\n{\n*Return: LIST(A3)\n}\n}\n"
    "*Return: LIST(A4)\n}\n"
    "*ConstraintMacro: CM_NoKeyword\n{\n*Switch: $NoSuchKeyword\n{\n*Case: E_FAIL\n{\n*Return: LIST(A3)\n}\n}\n"
    "*Return: LIST(A4)\n}\n"
    "*ConstraintMacro: CM_ByMissingFeature\n{\n*Switch: Finisher\n{\n*Case: LIST(E_FAIL)\n{\n*Return: LIST(A5)\n}\n}\n"
    "*Return: LIST(A4)\n}\n"
    "*ConstraintMacro: CM_NoReturn\n{\n*Switch: PunchHoleInMenu\n{\n*Case: LIST(2Holes)\n{\n"
    "*Return: LIST(A3)\n}\n}\n}\n"
    "*ConstraintMacro: CM_Nested\n{\n*Switch: PunchHoleInMenu\n{\n*Case: LIST(2Holes)\n{\n"
    "*Switch: StapleInMenu\n{\n*Case: LIST(On)\n{\n*Return: LIST(A3)\n}\n}\n}\n}\n*Return: LIST(A4)\n}\n"
    "*ConstraintMacro: CM_Self\n{\n*Return: @CM_Self\n}\n"
    "*ConstraintMacro: CM_Twice\n{\n*Switch: PaperSize\n{\n*Case: @CM_Twice*@CM_Twice\n{\n*Return: A4\n}\n}\n"
    "*Return: @CM_Twice+@CM_Twice-@CM_Twice\n}\n"
    "*ConstraintMacro: CM_Ping\n{\n*Return: @CM_Pong+LIST(A4)\n}\n"
    "*ConstraintMacro: CM_Pong\n{\n*Switch: PaperSize\n{\n*Case: @CM_Ping\n{\n*Return: LIST(A3)\n}\n}\n"
    "*Return: @CM_Ping\n}\n";

class CstTargetTest : public CstEngineTest {
 protected:
  // GoogleTest runs this before each test body. The override hides the base version, so the base
  // set-up has to be called explicitly, and it comes before the macros are handed to Start.
  void SetUp() override {
    CstEngineTest::SetUp();
    Start(kMacros);
  }
};

// What the fixture's manager answers; the cases below rely on it.
TEST_F(CstTargetTest, ManagerAnswersWhatTheCasesRelyOn) {
  std::vector<std::string> sizes;
  ASSERT_EQ(manager_->EnumOptions("PaperSize", sizes, 0), S_OK);
  // The order counts as much as the content: a negated target lists the feature's options in this
  // order without the raw ones, so .!LIST(A4,Letter) must give A4R, A3, A5, Postcard.
  EXPECT_EQ(sizes, (Options{"A4", "A4R", "A3", "Letter", "A5", "Postcard"}));
  std::vector<std::string> values;
  // A4R reports its long side first. Paper targets compare short side with short side, which is
  // why A4R satisfies ^<=WIDTH(210) just as A4 does.
  ASSERT_EQ(manager_->GetOptionAttribute("PaperSize", "A4R", "PaperDimension", values), S_OK);
  EXPECT_EQ(values, (Options{"297", "210"}));
  values.clear();
  // With no dimensions to read, Postcard fails a width test and also its negation, while the
  // negated target's list still includes it.
  EXPECT_NE(manager_->GetOptionAttribute("PaperSize", "Postcard", "PaperDimension", values), S_OK);
  std::string current;
  EXPECT_EQ(manager_->GetCurrentOption("PaperSize", current), S_OK);
  EXPECT_EQ(current, "A4");
  // A switch on Finisher sees this failure as the text E_FAIL, which is what the case in
  // CM_ByMissingFeature selects on.
  EXPECT_EQ(manager_->GetCurrentOption("Finisher", current), E_FAIL);
}

// One row of the table: `kind` is the number GetKind must answer, and `name` appears only in
// failure messages. `matches` need not agree with `options`, since some targets list nothing and
// still accept options.
struct TargetCase {
  const char* name;
  const char* feature;
  const char* text;
  int32_t kind;
  Options options;                       // merged into an empty list
  std::map<std::string, bool> matches;   // option -> test
};

// Listing and testing are checked separately because they can differ. #RANGE(1,10) lists nothing
// but accepts "10". &!A4 lists the five other sizes yet accepts none of them, because it tests the
// committed A4 whatever option is asked.
TEST_F(CstTargetTest, TargetsListAndTestTheirOptions) {
  // Precedence shows in the numbers: @CM_A+@CM_B*@CM_C first reduces B*C to A5 and then adds it to
  // A4, A3, Letter, while grouping the union first would leave A5 alone. Blanks inside a list
  // belong to the option, so LIST(A4, A3) holds " A3" and not "A3". A macro that cannot be
  // evaluated makes the target refuse options even when negated, and a failing operand takes the
  // whole set operation with it, so @CM_Twice+LIST(A5) does not accept A5.
  const TargetCase cases[] = {
      {"negated list", "PaperSize", ".!LIST(A4,Letter)", 1, {"A4R", "A3", "A5", "Postcard"},
       {{"A4", false}, {"Letter", false}, {"A3", true}, {"B5", true}}},
      {"plain option", "PaperSize", ".A3", 1, {"A3"}, {{"A3", true}, {"A4", false}}},
      {"no operator", "PaperSize", "LIST(A4, A3)", 1, {"A4", " A3"}, {{"A4", true}, {" A3", true}}},
      {"macro difference", "PaperSize", ".@CM_A-@CM_B", 1, {"A4", "Letter"},
       {{"A4", true}, {"Letter", true}, {"A3", false}, {"A5", false}}},
      {"union binds less tightly than intersection", "PaperSize", ".@CM_A+@CM_B*@CM_C", 1,
       {"A4", "A3", "Letter", "A5"}, {{"A5", true}, {"A4", true}, {"Postcard", false}}},
      {"parentheses group", "PaperSize", ".(@CM_A+@CM_B)*@CM_C", 1, {"A5"},
       {{"A5", true}, {"A4", false}, {"Postcard", false}}},
      {"intersection of lists", "PaperSize", ".LIST(A4,A3)*LIST(A3,A5)", 1, {"A3"}, {{"A3", true}, {"A4", false}}},
      {"negated group", "PaperSize", ".!(@CM_A+LIST(A5))", 1, {"A4R", "Postcard"},
       {{"A4R", true}, {"A4", false}, {"A5", false}}},
      {"a dash in a name makes set operations", "PaperSize", ".A4-R", 1, {"A4"}, {{"A4", true}, {"A4-R", false}}},
      {"operators only inside a list", "PaperSize", ".!LIST(A4-R,B5)", 1,
       {"A4", "A4R", "A3", "Letter", "A5", "Postcard"}, {{"A4", true}, {"A4-R", false}, {"B5", false}}},
      {"old-style macro", "PaperSize", ".@CM_OldStyle", 1, {"A5"}, {{"A5", true}, {"A4", false}}},
      {"missing macro", "PaperSize", ".@CM_Missing", 1, {}, {{"A4", false}}},
      {"negated missing macro", "PaperSize", ".!@CM_Missing", 1, {}, {{"A4", false}}},
      {"macro without a return that fits", "PaperSize", ".@CM_NoReturn", 1, {}, {{"A3", false}}},
      {"macro naming itself", "PaperSize", ".@CM_Self", 1, {}, {{"A4", false}}},
      {"macros naming each other", "PaperSize", ".@CM_Ping", 1, {}, {{"A4", false}, {"A3", false}}},
      {"macro naming itself in every branch", "PaperSize", ".@CM_Twice+LIST(A5)", 1, {},
       {{"A4", false}, {"A5", false}}},
      {"range", "Copies", "#RANGE(1,10)", 4, {}, {{"1", true}, {"10", true}, {"11", false}, {"0.5", false}}},
      {"signed range", "Copies", "#RANGE(-5,+5)", 4, {}, {{"-5", true}, {"5", true}, {"6", false}}},
      {"value without comparison", "Copies", "#10", 4, {}, {{"10", false}, {"3", false}}},
      {"negated value without comparison", "Copies", "#!10", 4, {}, {{"10", true}, {"3", true}}},
      {"greater", "Copies", "#>10", 4, {}, {{"10", false}, {"11", true}, {"abc", false}}},
      {"at least", "Copies", "#>=10", 4, {}, {{"9", false}, {"10", true}, {" 10.5x", true}}},
      {"less", "Copies", "#<10", 4, {}, {{"9.99", true}, {"10", false}, {"", true}}},
      {"at most", "Copies", "#<=10", 4, {}, {{"10", true}, {"11", false}}},
      {"negated at most", "Copies", "#!<=10", 4, {}, {{"10", false}, {"11", true}}},
      {"width of the short side", "PaperSize", "^<=WIDTH(210)", 5, {"A4", "A4R", "A5"},
       {{"A4", true}, {"A4R", true}, {"A5", true}, {"A3", false}, {"Letter", false}, {"Postcard", false}}},
      // The list of a negated target is every option without the raw ones.
      {"negated width, no dimensions never match", "PaperSize", "^!<=WIDTH(210)", 5, {"A3", "Letter", "Postcard"},
       {{"A3", true}, {"A4", false}, {"Postcard", false}}},
      {"length of the long side", "PaperSize", "^>LENGTH(290)", 5, {"A4", "A4R", "A3"},
       {{"A4R", true}, {"Letter", false}}},
      {"both sides", "PaperSize", "^>=(210,297)", 5, {"A4", "A4R", "A3"}, {{"A4R", true}, {"Letter", false}}},
      {"both sides smaller", "PaperSize", "^<(216,280)", 5, {"A5"}, {{"A5", true}, {"Letter", false}}},
      {"dimension range", "PaperSize", "^RANGE(200,270,220,300)", 5, {"A4", "A4R", "Letter"},
       {{"Letter", true}, {"A5", false}, {"A3", false}}},
      {"dimension without comparison", "PaperSize", "^(210,297)", 5, {}, {{"A4", false}}},
      {"pre-option", "PaperSize", "&LIST(A4,A5)", 2, {"A4", "A5"}, {{"A4", true}, {"Letter", true}}},
      {"negated pre-option", "PaperSize", "&!A4", 2, {"A4R", "A3", "Letter", "A5", "Postcard"},
       {{"A4", false}, {"A3", false}}},
      {"trigger", "Printing", ":START", 6, {"START"}, {{"START", true}, {"STOP", false}}},
      {"text length", "JobOwnerName", "$>8", 3, {}, {{"longer than eight", false}}},
      {"words looked up", "Duplex",
       ".LIST(DEFAULT,CURRENT,DEFAULT_PAPERSIZE,CURRENT_PAPERSIZE,CURRENT_OUTPUTPAPERSIZE)", 1,
       {"None", "Letter", "A4", "SameAsPaperSize"}, {{"None", true}, {"Letter", true}, {"DEFAULT", false}}},
      {"lookups that fail add nothing", "Finisher", ".LIST(CURRENT,DEFAULT,X)", 1, {"X"},
       {{"X", true}, {"CURRENT", false}}},
      {"default of a plug-in feature", "PaperType", ".LIST(DEFAULT,Label)", 1, {"Plain", "Label"},
       {{"Plain", true}, {"DEFAULT", false}}},
  };
  for (const TargetCase& c : cases) {
    std::unique_ptr<CTarget> target = Target(c.feature, c.text);
    // The assertion ends the test at the first text that yields no target, because the lines after
    // it dereference the pointer.
    ASSERT_NE(target, nullptr) << c.name;
    EXPECT_EQ(target->GetKind(), c.kind) << c.name;
    // Vectors compare element by element, so the insertion order of the merged list is part of
    // what is expected.
    EXPECT_EQ(ListOf(c.feature, c.text), c.options) << c.name;
    for (const auto& [option, expected] : c.matches) {
      EXPECT_EQ(target->Matches(option), expected) << c.name << ": " << option;
      // A second test gives the same answer (numbers are parsed once).
      EXPECT_EQ(target->Matches(option), expected) << c.name << ": " << option << " again";
    }
  }
}

// The limit is compared with UTF-16 units: the surrogate pair plus seven letters makes 9, which
// exceeds 8, while eight kana make exactly 8 and do not. Without an operator, as in $abc, the test
// holds for any length. In $>x the limit reads as 0, so the empty text fails and "a" passes.
TEST_F(CstTargetTest, TextTargetsCountUtf16UnitsAndIgnoreNegation) {
  struct Case {
    const char* text;
    std::u16string value;
    bool expected;
  } cases[] = {
      {"$>8", u"abcdefghi", true},
      {"$>8", u"abcdefgh", false},
      {"$>8", u"\U0001F600abcdefg", true},  // a surrogate pair counts twice
      {"$>8", u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D\u304F", false},
      {"$>=8", u"abcdefgh", true},
      {"$<3", u"ab", true},
      {"$<3", u"abc", false},
      {"$<=3", u"abc", true},
      {"$!>8", u"abcdefghi", true},
      {"$abc", u"", true},
      {"$abc", u"anything at all", true},
      {"$>x", u"", false},
      {"$>x", u"a", true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CTarget> target = Target("JobOwnerName", c.text);
    EXPECT_EQ(target->GetKind(), 3) << c.text;
    EXPECT_EQ(target->MatchesString(c.value), c.expected) << c.text;
    EXPECT_EQ(target->MatchesString(c.value), c.expected) << c.text << " again";
  }
  // Both texts would pass if these kinds tested texts at all: "abc" is in the list, and its length
  // of 3 is greater than 1. The answer is false because only "$" targets implement the length
  // test.
  EXPECT_FALSE(Target("PaperSize", ".LIST(abc)")->MatchesString(u"abc"));
  EXPECT_FALSE(Target("Copies", "#>1")->MatchesString(u"abc"));
}

TEST_F(CstTargetTest, SettingsAreReadThroughTheOverlayAtEachTest) {
  // OutputPaperSize lists gain SameAsPaperSize while PaperSize is listed.
  std::unique_ptr<CTarget> output = Target("OutputPaperSize", ".LIST(A4,A3)");
  // PaperSize is still A4 here, and A4 is in the list, so SameAsPaperSize is appended. `output`
  // was parsed once above and has to follow each later change without being parsed again.
  EXPECT_EQ(ListOf("OutputPaperSize", ".LIST(A4,A3)"), (Options{"A4", "A3", "SameAsPaperSize"}));
  EXPECT_TRUE(output->Matches("SameAsPaperSize"));
  Set("PaperSize", "Letter");
  EXPECT_EQ(ListOf("OutputPaperSize", ".LIST(A4,A3)"), (Options{"A4", "A3"}));
  EXPECT_FALSE(output->Matches("SameAsPaperSize"));
  // The trial A3 takes precedence over the committed Letter, so the list again holds the current
  // paper size.
  overlay_->SetTrial("PaperSize", "A3");
  EXPECT_TRUE(output->Matches("SameAsPaperSize"));
  EXPECT_EQ(ListOf("OutputPaperSize", ".@CM_B"), (Options{"A3", "A5", "SameAsPaperSize"}));
  // The extra option belongs to OutputPaperSize only; the same list for PaperSize stays as
  // written.
  EXPECT_EQ(ListOf("PaperSize", ".LIST(A4,A3)"), (Options{"A4", "A3"}));

  // CURRENT and pre-options look at the committed option only.
  EXPECT_EQ(ListOf("PaperSize", ".CURRENT"), (Options{"Letter"}));
  std::unique_ptr<CTarget> pre = Target("PaperSize", "&Letter");
  // The asked option A3 plays no part: the committed size is Letter, which the target names. Once
  // A4 is committed, even asking for Letter fails.
  EXPECT_TRUE(pre->Matches("A3"));
  Set("PaperSize", "A4");
  EXPECT_FALSE(pre->Matches("Letter"));

  // Macro switches read the trial value first.
  EXPECT_EQ(ListOf("PaperType", ".@CM_PaperTypeWithPunch"), (Options{"Plain", "Recycled", "Label"}));
  overlay_->SetTrial("PunchHoleInMenu", "2Holes");
  EXPECT_EQ(ListOf("PaperType", ".@CM_PaperTypeWithPunch"), (Options{"Plain", "Recycled"}));
  // The trial has to go first, since it would hide the committed values that the next lines set.
  overlay_->ClearTrials();
  Set("PunchHoleInMenu", "2Holes");
  std::unique_ptr<CTarget> punch = Target("PaperType", ".@CM_PaperTypeWithPunch");
  // The same target object answers both tests, so the macro's switch must be read again each time
  // and not kept from parsing.
  EXPECT_FALSE(punch->Matches("Label"));
  Set("PunchHoleInMenu", "None");
  EXPECT_TRUE(punch->Matches("Label"));
}

TEST_F(CstTargetTest, SwitchesReadFeaturesGlobalKeywordsAndMissingFeatures) {
  struct Case {
    const char* macro;
    Options options;
  } cases[] = {
      {".@CM_ByModel", {"A3"}},          // *ModelGroup: is "Tall"
      {".@CM_NoKeyword", {"A4"}},        // an unreadable "$" switch matches no case
      {".@CM_ByMissingFeature", {"A5"}}, // Finisher reads E_FAIL
      {".@CM_Nested", {"A4"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ListOf("PaperSize", c.macro), c.options) << c.macro;

  // With 2Holes committed, the only case of CM_NoReturn fits and gives A3; under None the same
  // macro fails for lack of a return.
  Set("PunchHoleInMenu", "2Holes");
  EXPECT_EQ(ListOf("PaperSize", ".@CM_NoReturn"), (Options{"A3"}));
  // A case that selects no return lets the node's own return answer.
  EXPECT_EQ(ListOf("PaperSize", ".@CM_Nested"), (Options{"A4"}));
  Set("StapleInMenu", "On");
  EXPECT_EQ(ListOf("PaperSize", ".@CM_Nested"), (Options{"A3"}));

  // With a switch map installed, every switch read is recorded.
  CMacroSwitchMap map;
  overlay_->SetMacroSwitchMap(&map);
  // With 2Holes and On committed, CM_Nested gives A3, CM_ByModel gives A3 again, which the union
  // drops, and CM_ByMissingFeature adds A5. The nested macro contributes both of its switches to
  // the map.
  EXPECT_EQ(ListOf("PaperSize", ".@CM_Nested+@CM_ByModel+@CM_ByMissingFeature"), (Options{"A3", "A5"}));
  const std::map<std::string, std::string> expected{
      {"$ModelGroup", "Tall"}, {"Finisher", "E_FAIL"}, {"PunchHoleInMenu", "2Holes"}, {"StapleInMenu", "On"}};
  EXPECT_EQ(map.GetMap(), expected);
  map.Clear();
  EXPECT_TRUE(map.GetMap().empty());
  // The map is a local of this test while the overlay belongs to the fixture, so the pointer is
  // taken back before the map goes out of scope. The evaluation that follows shows that nothing is
  // recorded any more.
  overlay_->SetMacroSwitchMap(nullptr);
  ListOf("PaperSize", ".@CM_ByModel");
  EXPECT_TRUE(map.GetMap().empty());
}

// CM_A has no switch, so the search in @CM_A+@CM_ByModel moves on to the second operand. A switch
// that cannot be read, as in CM_NoKeyword, counts as not found.
TEST_F(CstTargetTest, FirstSwitchOfMacrosAndSetOperations) {
  struct Case {
    const char* text;
    bool found;
    const char* key;
    const char* value;
  } cases[] = {
      {".@CM_PaperTypeWithPunch", true, "PunchHoleInMenu", "None"},
      {".@CM_A+@CM_ByModel", true, "$ModelGroup", "Tall"},
      {".@CM_A", false, "", ""},
      {".@CM_NoKeyword", false, "", ""},
      {".LIST(A4)", false, "", ""},
      {"#>1", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string key, value;
    EXPECT_EQ(Target("PaperType", c.text)->GetFirstSwitch(key, value), c.found) << c.text;
    if (!c.found) continue;
    EXPECT_EQ(key, c.key) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// Parentheses come off only when one pair encloses the whole rest: (A4)(A3) keeps its own, because
// the first one closes before the end. In !@CM_A+@CM_B the negation belongs to the first operand,
// so the target as a whole is not negated and the "!" stays in its text.
TEST_F(CstTargetTest, ParsingTakesOffOperatorTypeNegationAndParentheses) {
  struct Case {
    const char* text;
    int32_t setOperator;
    bool negated;
    const char* rest;
  } cases[] = {
      {".!LIST(A4,A3)", kCstSetUnion, true, "LIST(A4,A3)"},
      {"*@CM_X", kCstSetIntersection, false, "@CM_X"},
      {"-.A4", kCstSetDifference, false, "A4"},
      {"+#>=10", kCstSetUnion, false, ">=10"},
      {"#>=10", kCstSetUnion, false, ">=10"},
      {".(A4)", kCstSetUnion, false, "A4"},
      {".(A4)(A3)", kCstSetUnion, false, "(A4)(A3)"},
      {".!(@CM_A+@CM_B)", kCstSetUnion, true, "@CM_A+@CM_B"},
      {".!@CM_A+@CM_B", kCstSetUnion, false, "!@CM_A+@CM_B"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CTarget> target = Target("PaperSize", c.text);
    EXPECT_EQ(target->GetSetOperator(), c.setOperator) << c.text;
    EXPECT_EQ(target->IsNegated(), c.negated) << c.text;
    EXPECT_EQ(target->GetText(), c.rest) << c.text;
    EXPECT_EQ(target->GetFeature(), "PaperSize") << c.text;
  }
  // The class has to be checked by cast, since plain options, macros and set operations all report
  // kind 1. The signs in RANGE(-1,+2) belong to numbers and must not turn the text into set
  // operations.
  EXPECT_NE(dynamic_cast<CTarget_Logic*>(Target("PaperSize", ".A4-R").get()), nullptr);
  EXPECT_EQ(dynamic_cast<CTarget_Logic*>(Target("Copies", "#RANGE(-1,+2)").get()), nullptr);
  EXPECT_NE(dynamic_cast<CTarget_Macro*>(Target("PaperSize", ".@CM_A").get()), nullptr);
}

TEST_F(CstTargetTest, StandAloneMacroEvaluation) {
  // The entry already present shows that a successful evaluation appends to the caller's list and,
  // in the loop below, that a failed one leaves it untouched.
  Options options{"kept"};
  EXPECT_TRUE(EvaluateConstraintMacro(description_.get(), manager_.get(), "@CM_PaperTypeWithPunch", "", options));
  EXPECT_EQ(options, (Options{"kept", "Plain", "Recycled", "Label"}));
  Set("PunchHoleInMenu", "2Holes");
  options.clear();
  EXPECT_TRUE(EvaluateConstraintMacro(description_.get(), manager_.get(), "@CM_PaperTypeWithPunch", "PaperType", options));
  EXPECT_EQ(options, (Options{"Plain", "Recycled"}));

  // Each row fails for a different reason: an unknown macro, endless nesting in two shapes, a text
  // that is not a macro reference, and no description to look the macro up in.
  struct Case {
    const char* macro;
    bool withDescription;
  } failures[] = {{"@CM_Missing", true}, {"@CM_Self", true}, {"@CM_Twice", true}, {"LIST(A4)", true},
                  {"@CM_A", false}};
  for (const Case& c : failures) {
    options = {"kept"};
    EXPECT_FALSE(EvaluateConstraintMacro(c.withDescription ? description_.get() : nullptr, manager_.get(), c.macro, "",
                                         options))
        << c.macro;
    EXPECT_EQ(options, (Options{"kept"})) << c.macro;
  }
  // Trial values of other overlays play no part.
  overlay_->SetTrial("PunchHoleInMenu", "None");
  options.clear();
  EXPECT_TRUE(EvaluateConstraintMacro(description_.get(), manager_.get(), "@CM_PaperTypeWithPunch", "", options));
  // The committed value is still 2Holes. Had the trial None been seen, Label would be in the list
  // as well.
  EXPECT_EQ(options, (Options{"Plain", "Recycled"}));
}

// In LIST(F.LIST(x,y),N,R) the search starts after the outer parenthesis, so that one is not
// counted. The comma at 13 has one "(" open and is passed over; the comma at 16 follows the
// matching ")" and is the answer.
TEST(CstTextTest, TopLevelSearchAndNumbers) {
  struct Search {
    const char* text;
    size_t start;
    const char* delimiters;
    size_t expected;
  } searches[] = {
      {"LIST(a,b)", 5, ",", 6},
      {"LIST(F.LIST(x,y),N,R)", 5, ",", 16},
      {"LIST(a)", 5, ",", 6},     // none: the last character
      {"(a)(b)", 0, ")", 2},
      {"(a(b))", 0, ")", 5},
      {"a,", 0, ",", 1},          // the last character is never a delimiter
      {"", 0, ",", 0},
  };
  for (const Search& s : searches) EXPECT_EQ(FindTopLevel(s.text, s.start, s.delimiters), s.expected) << s.text;

  // Integers out of range are clamped symmetrically, so the negative limit is -INT64_MAX and not
  // INT64_MIN. Fractions are cut off, as 3.5mm gives 3.
  struct Number {
    const char* text;
    double value;
    int64_t integer;
  } numbers[] = {{"", 0, 0},       {"  12", 12, 12},   {"3.5mm", 3.5, 3},        {"-2", -2, -2},
                 {"+7", 7, 7},     {"abc", 0, 0},      {"99999999999999999999999", 1e23, INT64_MAX},
                 {"-99999999999999999999999", -1e23, -INT64_MAX}};
  for (const Number& n : numbers) {
    // This comparison allows a few units in the last place, so the 23-digit texts need not convert
    // to exactly the same double as 1e23.
    EXPECT_DOUBLE_EQ(ReadDecimalDouble(n.text), n.value) << n.text;
    EXPECT_EQ(ReadDecimalInteger(n.text), n.integer) << n.text;
  }
}

}  // namespace
}  // namespace Kppf
