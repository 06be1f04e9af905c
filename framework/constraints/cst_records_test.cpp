// The result records: how states add up and merge, what the explanation
// keeps, and how solutions are replaced.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/cst_handler.h"

namespace Kppf {
namespace {

using StateList = std::vector<std::pair<std::string, int32_t>>;

// Flattens the record to plain pairs, so one comparison checks states, order and stray duplicates
// together.
StateList FeatureStates(const CCstFeaturesInfo& info) {
  StateList list;
  for (const CstFeatureState& entry : info.GetList()) list.emplace_back(entry.feature, entry.state);
  return list;
}

// Merging a state into an existing one: a change kind (4 or lower) never
// replaces a display or refusal state (5 or higher); anything else replaces.
struct MergeCase {
  int32_t existing;
  int32_t incoming;
  int32_t expected;
  bool replaced;  // the entry took the other's (option records: its text too)
};
// 8 <- 2 keeps 8 because 2 is a change kind and 8 a display state, while 4 <- 5 replaces. A merge
// is not a maximum: 9 <- 5 gives 5 and 2 <- 0 gives 0. Equal kinds count as replaced, which only
// the option text can reveal.
constexpr MergeCase kMergeCases[] = {
    {8, 2, 8, false}, {8, 9, 9, true},  {2, 9, 9, true},  {5, 4, 5, false}, {5, 0, 5, false}, {6, 1, 6, false},
    {9, 4, 9, false}, {4, 5, 5, true},  {4, 1, 1, true},  {3, 2, 2, true},  {0, 4, 4, true},  {2, 0, 0, true},
    {9, 5, 5, true},  {9, 8, 8, true},  {7, 6, 6, true},  {5, 5, 5, true},  {2, 2, 2, true},
};

// Add compares states as plain numbers, unlike Merge. In the mixed case Punch rises from 1 to 6
// without leaving its first place, and Fold gets an entry although its state is 0.
TEST(CstFeaturesInfoTest, AddKeepsTheHighestStatePerFeature) {
  struct Case {
    const char* name;
    StateList added;
    StateList expected;
  } cases[] = {
      {"8 then 2 leaves 8", {{"Staple", 8}, {"Staple", 2}}, {{"Staple", 8}}},
      {"2 then 8 raises", {{"Staple", 2}, {"Staple", 8}}, {{"Staple", 8}}},
      {"equal stays", {{"Staple", 5}, {"Staple", 5}}, {{"Staple", 5}}},
      {"features apart, in insertion order",
       {{"Punch", 1}, {"Staple", 9}, {"Punch", 6}, {"Fold", 0}},
       {{"Punch", 6}, {"Staple", 9}, {"Fold", 0}}},
      {"names compare exactly", {{"Staple", 2}, {"staple", 1}}, {{"Staple", 2}, {"staple", 1}}},
  };
  for (const Case& c : cases) {
    CCstFeaturesInfo info;
    for (const auto& [feature, state] : c.added) info.Add(feature, state);
    EXPECT_EQ(FeatureStates(info), c.expected) << c.name;
  }
}

TEST(CstFeaturesInfoTest, MergeFollowsTheKindRule) {
  for (const MergeCase& c : kMergeCases) {
    // Both records are rebuilt for each row because Add only raises a state: a leftover 9 would
    // block the 2 that a later row has to start from.
    CCstFeaturesInfo info;
    info.Add("Staple", c.existing);
    CCstFeaturesInfo other;
    other.Add("Staple", c.incoming);
    info.Merge(other);
    EXPECT_EQ(FeatureStates(info), (StateList{{"Staple", c.expected}})) << c.existing << " <- " << c.incoming;
    // The other record is left as it was.
    EXPECT_EQ(FeatureStates(other), (StateList{{"Staple", c.incoming}}));
  }
}

// B stays 8 because the incoming 1 is a change kind, and D goes from 2 to 9, both in their old
// places. C and A are new to the target and follow in the order of the other record, not
// alphabetically.
TEST(CstFeaturesInfoTest, MergeAppendsNewFeaturesAfterTheExistingOnesInTheirOrder) {
  CCstFeaturesInfo info;
  info.Add("B", 8);
  info.Add("D", 2);
  CCstFeaturesInfo other;
  other.Add("C", 3);
  other.Add("D", 9);
  other.Add("A", 0);
  other.Add("B", 1);
  info.Merge(other);
  EXPECT_EQ(FeatureStates(info), (StateList{{"B", 8}, {"D", 9}, {"C", 3}, {"A", 0}}));
  // Into an empty record a merge is a copy.
  CCstFeaturesInfo empty;
  empty.Merge(other);
  EXPECT_EQ(FeatureStates(empty), FeatureStates(other));
  info.Clear();
  EXPECT_TRUE(info.GetList().empty());
  // With B still at 8 an Add of 1 would be ignored, so reading 1 back shows that Clear forgets the
  // old states.
  info.Add("B", 1);
  EXPECT_EQ(FeatureStates(info), (StateList{{"B", 1}}));
}

struct OptionEntry {
  std::string option;
  int32_t state;
  std::string text;
  friend bool operator==(const OptionEntry&, const OptionEntry&) = default;
};
using OptionList = std::vector<OptionEntry>;

OptionList OptionStates(const CCstOptionsInfo& info) {
  OptionList list;
  for (const CstOptionState& entry : info.GetList()) list.push_back({entry.option, entry.state, entry.text});
  return list;
}

// gtest finds this overload through the argument's namespace, so it has to stay beside
// OptionEntry. A failed comparison then prints entries such as Label/8/dim.
void PrintTo(const OptionEntry& e, std::ostream* os) { *os << e.option << "/" << e.state << "/" << e.text; }

// Only a strictly higher state gets in, and then state and text move as a pair: 9 with an empty
// text also wipes "change". An equal state keeps the first text, where Merge would take the
// incoming one.
TEST(CstOptionsInfoTest, AddTakesStateAndTextOnlyFromAHigherState) {
  struct Case {
    const char* name;
    OptionList added;
    OptionList expected;
  } cases[] = {
      {"lower keeps", {{"Label", 8, "dim"}, {"Label", 2, "change"}}, {{"Label", 8, "dim"}}},
      {"equal keeps the first text", {{"Label", 5, "first"}, {"Label", 5, "second"}}, {{"Label", 5, "first"}}},
      {"higher replaces both", {{"Label", 2, "change"}, {"Label", 9, ""}}, {{"Label", 9, ""}}},
      {"options apart",
       {{"Label", 2, "a"}, {"Plain", 8, "b"}, {"Label", 3, "c"}},
       {{"Label", 3, "c"}, {"Plain", 8, "b"}}},
  };
  for (const Case& c : cases) {
    CCstOptionsInfo info;
    for (const OptionEntry& e : c.added) info.Add(e.option, e.state, e.text);
    EXPECT_EQ(OptionStates(info), c.expected) << c.name;
  }
}

// The rows 5 <- 5 and 2 <- 2 end in the same number whichever entry wins, so the texts are what
// tells a replacement from a kept entry.
TEST(CstOptionsInfoTest, MergeFollowsTheKindRuleAndCarriesTheText) {
  for (const MergeCase& c : kMergeCases) {
    CCstOptionsInfo info;
    info.Add("Label", c.existing, "mine");
    CCstOptionsInfo other;
    other.Add("Label", c.incoming, "theirs");
    info.Merge(other);
    const std::string text = c.replaced ? "theirs" : "mine";
    // The checks below index entry 0, so an empty list has to end the test here.
    ASSERT_EQ(info.GetList().size(), 1u);
    EXPECT_EQ(info.GetList()[0].state, c.expected) << c.existing << " <- " << c.incoming;
    EXPECT_EQ(info.GetList()[0].text, text) << c.existing << " <- " << c.incoming;
  }
  CCstOptionsInfo info;
  info.Add("A4", 8, "a4");
  CCstOptionsInfo other;
  other.Add("A3", 2, "a3");
  other.Add("A4", 9, "hidden");
  info.Merge(other);
  EXPECT_EQ(OptionStates(info), (OptionList{{"A4", 9, "hidden"}, {"A3", 2, "a3"}}));
}

// The second Duplex cause is dropped although its kind 8 is higher than the stored 5: for causes
// the first entry counts, not the highest. Results and others have no such filter.
TEST(CWhyCstInfoTest, CausesKeepTheFirstEntryPerFeatureResultsAndOthersKeepAll) {
  CWhyCstInfo why;
  EXPECT_EQ(why.GetKind(), 0);
  EXPECT_TRUE(why.GetText().empty());
  why.AddCause("Duplex", "DuplexLongEdge", 5);
  why.AddCause("PaperType", "Label", 2);
  why.AddCause("Duplex", "None", 8);
  why.AddResult("Duplex", "None", 2);
  why.AddResult("Staple", "Off", 1);
  why.AddResult("Duplex", "None", 2);
  why.AddOther("PunchHoleInMenu", "None", 0);
  why.AddOther("PunchHoleInMenu", "None", 0);
  // Going from 5 down to 2 must end at 2. The record does no ranking; CConstraint::AddResultsTo
  // compares before it calls SetKind.
  why.SetKind(5);
  why.SetKind(2);
  why.SetText("first");
  why.SetText("WARNING_99");
  EXPECT_EQ(why.GetCauses(),
            (std::vector<CstSolution>{{"Duplex", "DuplexLongEdge", 5}, {"PaperType", "Label", 2}}));
  EXPECT_EQ(why.GetResults(),
            (std::vector<CstSolution>{{"Duplex", "None", 2}, {"Staple", "Off", 1}, {"Duplex", "None", 2}}));
  EXPECT_EQ(why.GetOthers(),
            (std::vector<CstSolution>{{"PunchHoleInMenu", "None", 0}, {"PunchHoleInMenu", "None", 0}}));
  // The kind and the text are set, not accumulated.
  EXPECT_EQ(why.GetKind(), 2);
  EXPECT_EQ(why.GetText(), "WARNING_99");

  why.Clear();
  EXPECT_EQ(why.GetKind(), 0);
  EXPECT_TRUE(why.GetText().empty());
  EXPECT_TRUE(why.GetCauses().empty());
  EXPECT_TRUE(why.GetResults().empty());
  EXPECT_TRUE(why.GetOthers().empty());
  // A cleared record takes a new first cause for the same feature.
  why.AddCause("Duplex", "None", 8);
  EXPECT_EQ(why.GetCauses(), (std::vector<CstSolution>{{"Duplex", "None", 8}}));
}

// SetSolution takes no kind, so the third member of each expected entry is 0. Setting C=1, A=2,
// B=3, A=4, C=5 ends as C=5, A=4, B=3: values change, places do not.
TEST(CFinalSolutionsInfoTest, SetSolutionReplacesInPlaceInTheOrderOfFirstInsertion) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<CstSolution> expected;
  } cases[] = {
      {"replace keeps the place",
       {{"PaperSize", "A4"}, {"Duplex", "On"}, {"PaperSize", "Letter"}},
       {{"PaperSize", "Letter", 0}, {"Duplex", "On", 0}}},
      {"same option twice", {{"Duplex", "On"}, {"Duplex", "On"}}, {{"Duplex", "On", 0}}},
      {"three features", {{"C", "1"}, {"A", "2"}, {"B", "3"}, {"A", "4"}, {"C", "5"}},
       {{"C", "5", 0}, {"A", "4", 0}, {"B", "3", 0}}},
      {"empty option", {{"UserName", "x"}, {"UserName", ""}}, {{"UserName", "", 0}}},
  };
  for (const Case& c : cases) {
    CFinalSolutionsInfo solutions;
    for (const auto& [feature, option] : c.set) solutions.SetSolution(feature, option);
    EXPECT_EQ(solutions.GetSolutions(), c.expected) << c.name;
    for (const CstSolution& s : c.expected) {
      EXPECT_TRUE(solutions.Contains(s.feature, s.option)) << c.name << " " << s.feature;
      // The added "x" rules out prefix matching. In the empty option case it asks for "x" itself,
      // the overwritten value, and so shows that the old option is gone.
      EXPECT_FALSE(solutions.Contains(s.feature, s.option + "x")) << c.name << " " << s.feature;
    }
  }
  CFinalSolutionsInfo solutions;
  solutions.SetSolution("PaperSize", "A4");
  solutions.SetSolution("Duplex", "On");
  // Both halves must belong to one entry.
  EXPECT_FALSE(solutions.Contains("PaperSize", "On"));
  EXPECT_FALSE(solutions.Contains("Duplex", "A4"));
  EXPECT_FALSE(solutions.Contains("", ""));
}

// Before the clear A is first and B second; afterwards B is set first. A position remembered from
// before the clear would break the expected order B, A or the in-place change of B from 3 to 5.
TEST(CFinalSolutionsInfoTest, ClearedAndCopiedRecordsFindTheirOwnEntries) {
  CFinalSolutionsInfo solutions;
  solutions.SetSolution("A", "1");
  solutions.SetSolution("B", "2");
  solutions.Clear();
  // After a clear a feature seen before starts a new list.
  solutions.SetSolution("B", "3");
  solutions.SetSolution("A", "4");
  solutions.SetSolution("B", "5");
  EXPECT_EQ(solutions.GetSolutions(), (std::vector<CstSolution>{{"B", "5", 0}, {"A", "4", 0}}));
  EXPECT_FALSE(solutions.Contains("B", "2"));
  EXPECT_TRUE(solutions.Contains("A", "4"));

  // A copy replaces and appends in its own list.
  CFinalSolutionsInfo copy = solutions;
  // One write replaces at the second place and one appends. Lookup state shared with the original
  // would show up in the checks on the two records.
  copy.SetSolution("A", "6");
  copy.SetSolution("C", "7");
  EXPECT_EQ(copy.GetSolutions(), (std::vector<CstSolution>{{"B", "5", 0}, {"A", "6", 0}, {"C", "7", 0}}));
  EXPECT_TRUE(copy.Contains("A", "6"));
  EXPECT_EQ(solutions.GetSolutions(), (std::vector<CstSolution>{{"B", "5", 0}, {"A", "4", 0}}));
  EXPECT_FALSE(solutions.Contains("C", "7"));
}

TEST(CFinalSolutionsInfoTest, FlagsStartFalseAndSurviveClear) {
  // Bits 0, 1 and 2 stand for the locked warning, the installable option and the replaced paper
  // size, so 0 to 7 covers each combination; 5 sets the first and the last.
  for (int mask = 0; mask < 8; ++mask) {
    CFinalSolutionsInfo solutions;
    EXPECT_FALSE(solutions.HasLockedWarning());
    EXPECT_FALSE(solutions.IsInstallableOption());
    EXPECT_FALSE(solutions.m_paperSizeReplaced);
    EXPECT_TRUE(solutions.GetSolutions().empty());
    solutions.SetSolution("PaperSize", "A4");
    solutions.SetLockedWarning((mask & 1) != 0);
    solutions.SetInstallableOption((mask & 2) != 0);
    solutions.m_paperSizeReplaced = (mask & 4) != 0;
    // Clear empties the solutions only, so code that reuses a record has to lower the flags
    // itself.
    solutions.Clear();
    EXPECT_TRUE(solutions.GetSolutions().empty()) << mask;
    EXPECT_FALSE(solutions.Contains("PaperSize", "A4")) << mask;
    EXPECT_EQ(solutions.HasLockedWarning(), (mask & 1) != 0) << mask;
    EXPECT_EQ(solutions.IsInstallableOption(), (mask & 2) != 0) << mask;
    EXPECT_EQ(solutions.m_paperSizeReplaced, (mask & 4) != 0) << mask;
    solutions.SetLockedWarning(false);
    solutions.SetInstallableOption(false);
    EXPECT_FALSE(solutions.HasLockedWarning() || solutions.IsInstallableOption()) << mask;
  }
}

}  // namespace
}  // namespace Kppf
