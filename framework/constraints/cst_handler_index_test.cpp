// The handler's group index against the plain order: over generated models
// (seeded rule sets over generated features, with forced groups, macros,
// chains, cycles, feature rules and conditions on features the model lacks)
// a handler that looks groups up by feature answers every request exactly
// as one that asks every group in turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_handler.h"
#include "framework/testing/cst_fixture.h"

namespace Kppf::testing {
namespace {

// What a generated model is made of.
struct ModelShape {
  const char* name;
  // Starts the random engine, so a failing shape can be run again with the same rules.
  uint32_t seed;
  int features;
  // Options are named from o0. A shape with chains needs at least two, because the chain rules
  // name o1.
  int options;     // per feature
  int groups;      // normal groups
  int forced;      // forced groups
  int maxRules;    // rules per group, 1 to maxRules
  // May be 0; conditions then use a plain option list where they would have named a macro.
  int macros;      // "@CM_M<i>" definitions the conditions may name
  bool chains;     // also F<i>.o1 -> F<i+1>.o1 changes, closed into a cycle
};

// Writes rules as text from one random engine, which is also used later to pick settings for the
// shuffled rounds. Each draw moves that engine on, so an added, removed or reordered Pick changes
// whatever is generated after it.
class ModelGenerator {
 public:
  explicit ModelGenerator(const ModelShape& shape) : m_shape(shape), m_random(shape.seed) {}

  void Build(DescriptionBuilder& d) {
    for (int f = 0; f < m_shape.features; ++f) {
      std::vector<std::string> options;
      for (int o = 0; o < m_shape.options; ++o) options.push_back(Option(o));
      // The factory default is the last option, o3 of four, so it differs from the first one
      // listed.
      d.Feature(Feature(f), options).With("*FactoryDefault:", Option(m_shape.options - 1));
    }
    for (int m = 0; m < m_shape.macros; ++m) {
      DescNode& macro = d.Macro("CM_M" + std::to_string(m));
      // One macro in four switches on Ghost, which is never declared, so reading an unknown
      // feature is covered in macros as well as in conditions.
      DescNode& sw = macro.Child("*Switch:", Pick(4) == 0 ? std::string("Ghost") : Feature(PickFeature()));
      sw.Child("*Case:", "LIST(" + Option(Pick(m_shape.options)) + ",E_FAIL)").With("*Return:", OptionList());
      macro.With("*Return:", OptionList());
    }
    for (int g = 0; g < m_shape.groups; ++g) d.Rules("N" + std::to_string(g), GroupRules());
    for (int g = 0; g < m_shape.forced; ++g) d.Rules("F" + std::to_string(g), GroupRules(), true);
    if (m_shape.chains) {
      for (int f = 0; f < m_shape.features; ++f) {
        // The modulo closes the ring: with 8 features, F7.o1 changes F0.o1. The value is o1 all
        // the way round, so the ring itself brings back no other value.
        const std::string next = Feature((f + 1) % m_shape.features);
        d.Rules("C" + std::to_string(f), {"LIST(" + Feature(f) + ".LIST(o1),CHANGE," + next + ".o1)"});
      }
    }
  }

  std::string Feature(int f) const { return "F" + std::to_string(f); }
  std::string Option(int o) const { return "o" + std::to_string(o); }
  // Gives 0 to n - 1. n must be above 0, since it is the divisor.
  int Pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }
  int PickFeature() { return Pick(m_shape.features); }

 private:
  // One or two options, drawn independently, so a list such as "LIST(o1,o1)" with a repeated entry
  // can occur.
  std::string OptionList() {
    std::string list = "LIST(" + Option(Pick(m_shape.options));
    if (Pick(2) == 0) list += "," + Option(Pick(m_shape.options));
    return list + ")";
  }

  // Of ten draws, one names Ghost, one uses the "!" form, one the "&" form and one a macro; the
  // other six give a plain list. In a shape without macros the plain list has seven.
  std::string Condition() {
    const int kind = Pick(10);
    if (kind == 0) return "Ghost.LIST(o0)";  // a feature the model lacks
    const std::string feature = Feature(PickFeature());
    if (kind == 1) return feature + ".!" + OptionList();
    if (kind == 2) return feature + "&" + Option(Pick(m_shape.options));
    if (kind == 3 && m_shape.macros > 0) return feature + ".@CM_M" + std::to_string(Pick(m_shape.macros));
    return feature + "." + OptionList();
  }

  std::string Results() {
    const int kind = Pick(6);
    auto one = [&] {
      // One value more than there are options: with four, Pick(5) gives 0 to 4, and 4 stands for
      // the word DEFAULT instead of an option name.
      const int o = Pick(m_shape.options + 1);
      return Feature(PickFeature()) + "." + (o == m_shape.options ? std::string("DEFAULT") : Option(o));
    };
    if (kind == 0) return "NONE";
    if (kind <= 3) return one();
    // Both results are drawn freely, so they may name the same feature with different values, and
    // the handlers must agree on that too.
    return "LIST(" + one() + "," + one() + ")";
  }

  std::string Rule() {
    static const char* const kActions[] = {"CHANGE",   "SILENTCHANGE", "SELECTIONCHANGE", "SELECTION", "NOTALLOW",
                                           "DIMOUT",   "HIDE",         "SHOW",            "CHECKED",   "NORMAL",
                                           "DIMOUTNOTALLOW"};
    const int shape = Pick(12);
    // A feature rule (no target): a display state, never a trigger.
    if (shape == 0) return "LIST(" + Feature(PickFeature()) + ",DIMOUT,NONE)";
    // The target is not one of the generated features. It can fire only for Printing.START, which
    // CompareAll therefore adds to its requests.
    if (shape == 1) return "LIST(Printing:START,CHANGE," + Feature(PickFeature()) + ".o0)";
    const char* action = kActions[Pick(static_cast<int>(std::size(kActions)))];
    std::string text = "LIST(" + Condition() + "," + action + "," + Results();
    // About a third of the rules carry a text such as "why42". The explanations are compared with
    // their text, so a group taken in the wrong order can show even where the kinds agree.
    if (Pick(3) == 0) text += ",why" + std::to_string(Pick(100));
    return text + ")";
  }

  std::vector<std::string> GroupRules() {
    std::vector<std::string> rules;
    // At least one rule, so no group is empty: a maximum of 3 gives 1 to 3.
    const int count = 1 + Pick(m_shape.maxRules);
    for (int r = 0; r < count; ++r) rules.push_back(Rule());
    return rules;
  }

  ModelShape m_shape;
  std::mt19937 m_random;
};

// Writes entries such as "F1.o0/2 " in list order, so comparing two strings covers names, kinds
// and sequence at once.
std::string Dump(const std::vector<CstSolution>& list) {
  std::string out;
  for (const CstSolution& s : list) out += s.feature + "." + s.option + "/" + std::to_string(s.kind) + " ";
  return out;
}

std::string Dump(const CWhyCstInfo& why) {
  return "kind " + std::to_string(why.GetKind()) + " text '" + why.GetText() + "' causes " + Dump(why.GetCauses()) +
         "results " + Dump(why.GetResults()) + "others " + Dump(why.GetOthers());
}

// Both handlers work on the same description and manager and differ in how they look groups up, so
// a difference in their answers points to the index.
class CstHandlerIndexTest : public CstModelTest {
 protected:
  void TearDown() override {
    indexed_.reset();
    reference_.reset();
    CstModelTest::TearDown();
  }

  void Make(const DescriptionBuilder& d) {
    indexed_.reset();
    reference_.reset();
    Start(d);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    indexed_ = CCstHandler::Create(Description(), &Manager());
    ASSERT_NE(indexed_, nullptr);
    // Built directly because the lookup mode is an argument of the constructor; Init then gives it
    // the manager.
    reference_ = std::make_unique<CCstHandler>(Description(), CCstHandler::GroupLookup::kEveryGroup);
    reference_->Init(&Manager());
  }

  // Every request of the model through both handlers; answers how many
  // solves changed more than the requested setting and how many were
  // refused, so a test can tell that the model's rules fired at all.
  struct Activity {
    int chains = 0;
    int refusals = 0;
    // Requests for which the plain rules gave a kind other than 0.
    int fired = 0;
  };
  Activity CompareAll(ModelGenerator& model, int features, int options, const std::string& where) {
    Activity activity;
    std::vector<std::string> names;
    for (int f = 0; f < features; ++f) names.push_back(model.Feature(f));
    // Neither name is a declared feature, but rules have them as targets, so a lookup by feature
    // name must answer for them as well.
    names.push_back("Printing");
    names.push_back("Ghost");
    for (const std::string& feature : names) {
      std::vector<std::string> values;
      for (int o = 0; o < options; ++o) values.push_back(model.Option(o));
      if (feature == "Printing") values = {"START"};
      for (const std::string& option : values) {
        const std::string request = where + " " + feature + "." + option;

        CFinalSolutionsInfo expected, got;
        const bool expectedResult = reference_->Solve(nullptr, 0, feature, option, expected);
        const bool gotResult = indexed_->Solve(nullptr, 0, feature, option, got);
        EXPECT_EQ(gotResult, expectedResult) << request;
        EXPECT_EQ(Dump(got.GetSolutions()), Dump(expected.GetSolutions())) << request;
        // The tallies come from the reference handler, so an error in the index cannot make a
        // model look livelier or quieter than it is.
        if (expectedResult && expected.GetSolutions().size() > 1) ++activity.chains;
        if (!expectedResult) ++activity.refusals;

        CWhyCstInfo expectedWhy, gotWhy;
        reference_->ApplyRulesAndClear(nullptr, 0, feature, option, expectedWhy);
        indexed_->ApplyRulesAndClear(nullptr, 0, feature, option, gotWhy);
        EXPECT_EQ(Dump(gotWhy), Dump(expectedWhy)) << request;
        if (expectedWhy.GetKind() != 0) ++activity.fired;

        CWhyCstInfo expectedMacros, gotMacros;
        reference_->ApplyRulesWithMacros(nullptr, 0, feature, option, expectedMacros);
        indexed_->ApplyRulesWithMacros(nullptr, 0, feature, option, gotMacros);
        EXPECT_EQ(Dump(gotMacros), Dump(expectedMacros)) << request << " with macros";

        // Without clearing, the previous value stays as a trial value in
        // both overlays.
        CWhyCstInfo expectedKept, gotKept;
        reference_->ApplyRules(nullptr, 0, feature, option, expectedKept, false);
        indexed_->ApplyRules(nullptr, 0, feature, option, gotKept, false);
        EXPECT_EQ(Dump(gotKept), Dump(expectedKept)) << request << " kept";
        EXPECT_EQ(indexed_->GetCstDMM()->GetTrials(), reference_->GetCstDMM()->GetTrials()) << request;
        // Both overlays are emptied before the next request, which would otherwise see the kept
        // value in its conditions.
        indexed_->GetCstDMM()->ClearTrials();
        reference_->GetCstDMM()->ClearTrials();
      }

      CCstOptionsInfo expectedOptions, gotOptions;
      reference_->GetConstrainedOptions(nullptr, 0, feature, expectedOptions);
      indexed_->GetConstrainedOptions(nullptr, 0, feature, gotOptions);
      std::string expectedText, gotText;
      for (const CstOptionState& s : expectedOptions.GetList()) expectedText += s.option + "/" + std::to_string(s.state) + s.text + " ";
      for (const CstOptionState& s : gotOptions.GetList()) gotText += s.option + "/" + std::to_string(s.state) + s.text + " ";
      EXPECT_EQ(gotText, expectedText) << where << " options of " << feature;
    }
    // Feature states are read from a cache that changes with a refresh, so both handlers refresh
    // before the comparison.
    EXPECT_TRUE(indexed_->RefreshFeatureStates());
    EXPECT_TRUE(reference_->RefreshFeatureStates());
    for (const std::string& feature : names) {
      EXPECT_EQ(indexed_->GetFeatureState(feature), reference_->GetFeatureState(feature)) << where << " " << feature;
    }
    return activity;
  }

  std::unique_ptr<ICstHandler> indexed_;
  std::unique_ptr<CCstHandler> reference_;
};

TEST_F(CstHandlerIndexTest, GeneratedModelsSolveAsInThePlainOrder) {
  // The first row reads: seed 1, 4 features with 4 options, 24 normal and 6 forced groups of 1 to
  // 3 rules, 2 macros, no chain. The third and the last row have the same sizes and differ in seed
  // and chain.
  const ModelShape shapes[] = {
      {"few features, many groups", 1, 4, 4, 24, 6, 3, 2, false},
      {"chains closed into a cycle", 2, 8, 3, 16, 4, 2, 0, true},
      {"wide groups with macros", 3, 12, 4, 30, 8, 5, 4, false},
      {"sparse rules over many features", 4, 40, 2, 25, 5, 2, 3, true},
      {"forced groups outnumber normal ones", 5, 6, 3, 5, 20, 3, 2, true},
      {"another seed of the wide shape", 6, 12, 4, 30, 8, 5, 4, true},
  };
  for (const ModelShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    ModelGenerator model(shape);
    DescriptionBuilder d;
    model.Build(d);
    Make(d);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // The committed settings matter to conditions and to the "&" targets:
    // compare from the defaults and from a few shuffled states.
    Activity total;
    // Round 0 uses the settings as the model starts; rounds 1 and 2 first commit a random option
    // for each feature. Both handlers share the manager, so they see the same change.
    for (int round = 0; round < 3; ++round) {
      if (round > 0) {
        for (int f = 0; f < shape.features; ++f) {
          SetCurrent(model.Feature(f), model.Option(model.Pick(shape.options)));
        }
      }
      const Activity activity =
          CompareAll(model, shape.features, shape.options, std::string(shape.name) + " round " + std::to_string(round));
      // Summed over the three rounds, so a single round without chains or refusals is accepted.
      total.chains += activity.chains;
      total.refusals += activity.refusals;
      total.fired += activity.fired;
    }
    // The comparison says something only when the rules did fire.
    EXPECT_GT(total.fired, 0);
    EXPECT_GT(total.chains, 0);
    EXPECT_GT(total.refusals, 0);
  }
}

// The index is made per list as the groups load: groups loaded again (a
// subclass may load more) are found in their place in the order.
TEST_F(CstHandlerIndexTest, GroupsLoadedAgainAreIndexedInOrder) {
  DescriptionBuilder d;
  for (const char* name : {"A", "B", "C"}) d.Feature(name, {"z", "x", "y"});
  d.Rules("N1", {"LIST(A.LIST(x),CHANGE,B.y)"});
  // A stands in the second rule here. A lookup for A would miss this group if groups were indexed
  // by their first rule alone.
  d.Rules("N2", {"LIST(B.LIST(z),NORMAL,NONE)", "LIST(A.LIST(x),SELECTION,C.x)"});
  d.Rules("F1", {"LIST(C.LIST(x),NOTALLOW,NONE)"}, true);
  Start(d);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  CCstHandler indexed(Description());
  CCstHandler reference(Description(), CCstHandler::GroupLookup::kEveryGroup);
  for (CCstHandler* handler : {&indexed, &reference}) {
    handler->Init(&Manager());
    // Init has loaded the groups once already, so these calls append a second copy of both lists.
    handler->LoadConstraintsArrays();
    handler->LoadForcedConstraintsArrays();
  }
  CWhyCstInfo expected, got;
  reference.ApplyRulesAndClear(nullptr, 0, "A", "x", expected);
  indexed.ApplyRulesAndClear(nullptr, 0, "A", "x", got);
  EXPECT_EQ(Dump(got), Dump(expected));
  // Each group fires once per load: B.y, C.x, then again.
  EXPECT_EQ(got.GetResults().size(), 4u);
  CFinalSolutionsInfo expectedSolutions, gotSolutions;
  // Solving goes further than the explanation above: C.x becomes a solution, which brings the
  // forced refusal in F1, also loaded twice, into play.
  EXPECT_EQ(indexed.Solve(nullptr, 0, "A", "x", gotSolutions),
            reference.Solve(nullptr, 0, "A", "x", expectedSolutions));
  EXPECT_EQ(Dump(gotSolutions.GetSolutions()), Dump(expectedSolutions.GetSolutions()));
}

}  // namespace
}  // namespace Kppf::testing
