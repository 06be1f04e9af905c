/*
 * Checks the output-bin decision against a scripted device model and a main handler whose macro
 * answers come from a table. The fixture sets a quiet base in which no finishing applies; a test
 * lays its own settings over it, runs Solve and compares the single recorded bin. Most of the
 * rules are covered by a table of named cases run through one parameterised test. The remaining
 * tests cover what a bin name alone cannot show: the unchanged bin, the ignored change, the
 * macro's arguments, the gathered conditions and ownership.
 */
#include "framework/constraints/cst_handler_output_bin.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/fake_model_mgr.h"

namespace Kppf {
namespace {

using testing::CstSetting;
using testing::FakeCstScript;
using testing::ScriptedModelMgr;

// Has to match the name the handler passes, character for character, or the table lookup fails and
// each A finisher case falls back to the finisher tray.
constexpr char kMacro[] = "@CM_PaperSize_All_CanOutput_OutputBin_AFinisher";

// A main handler whose macros answer from a table; every call recorded.
class MacroHandler : public testing::FakeCstHandler {
 public:
  MacroHandler(FakeCstScript& script, IDeviceModelMgr* manager) : FakeCstHandler(script, manager) {}
  // The call is recorded before the lookup, so a macro without an answer still shows up in calls.
  // Values are appended to options and nothing already there is removed.
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& options) override {
    calls.emplace_back(macro, feature);
    auto it = macros.find({macro, feature});
    if (it == macros.end()) return false;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }
  // Keyed by macro and paper feature together, so one macro can give a different list for each
  // feature.
  std::map<CstSetting, std::vector<std::string>> macros;
  // Grows over the whole test; clear it before checking the calls of a single solve.
  std::vector<CstSetting> calls;
};

// A value that removes the feature, so that it cannot be read.
constexpr char kUnread[] = "<unread>";

// One row of the decision table: settings to change, global attributes to supply and the bin that
// must be recorded.
struct BinCase {
  const char* name;
  // Holding kUnread as a value takes the feature away instead of setting it.
  std::map<std::string, std::string> options;  // over the quiet base
  std::map<std::string, std::string> globals;
  std::string expected;
};
// GoogleTest finds this by its name and argument types, and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const BinCase& c, std::ostream* os) { *os << c.name; }

// Each test gets a new fixture, so changes to the settings, macros or recorded calls do not reach
// the next one.
class OutputBinTest : public ::testing::Test {
 protected:
  // The handler under test gets the macro handler as its main handler, and both look at the same
  // scripted manager.
  OutputBinTest() : main_(script_, &manager_), handler_(&main_, &manager_) {
    // The lists differ on purpose, so the bin shows which paper feature was used. A4 is listed for
    // OutputPaperSize but not for PaperSize: it gives the finisher tray through the first and the
    // side tray through the second.
    main_.macros[{kMacro, "OutputPaperSize"}] = {"A4", "A3"};
    main_.macros[{kMacro, "PaperSize"}] = {"Letter"};
    // Answers for the empty feature name, which the handler passes when no paper feature was
    // chosen, so the macro succeeds in that case too.
    main_.macros[{kMacro, ""}] = {"A4"};
  }

  // No finishing, no stacker and no offset: every test starts from here.
  void SetQuiet() {
    // Replaces the whole map, so nothing set earlier survives. "Unset" is a bin the handler never
    // decides on, which makes each solve from this base record a solution. SideOutputTray,
    // PDLKind, FitToNewPage and the paper sizes are left out and so cannot be read until a test
    // adds them.
    manager_.current = {{"OutputBin", "Unset"},        {"JobType", "NormalPrint"},   {"OutputMethod", "None"},
                        {"Finisher", "None"},          {"Stacker", "False"},         {"OffsetCatchTray", "False"},
                        {"OffsetStacking", "None"},    {"PageLayout", "None"},       {"BookletFinishing", "Off"},
                        {"InnerOutputTray", "False"},  {"AddFrontCover", "Off"},     {"AddBackCover", "Off"},
                        {"InsertSeparators", "Off"},   {"Separators", "None"},       {"SP_CNST_6868", "False"},
                        {"Orientation", "Portrait"},   {"MultipleUp", "None"},       {"EnableMixSizePrint", "False"}};
  }
  // Options are merged into the current settings, while the globals are replaced as a whole. Two
  // calls in a row therefore add up their options, but an empty second argument drops the earlier
  // globals.
  void Apply(const std::map<std::string, std::string>& options, const std::map<std::string, std::string>& globals) {
    for (const auto& [feature, option] : options) {
      if (option == kUnread) {
        // Erasing is not the same as storing an empty or "None" option: the read itself fails,
        // which is the path these cases need.
        manager_.current.erase(feature);
      } else {
        manager_.current[feature] = option;
      }
    }
    manager_.globals = globals;
  }
  // The bin Solve records, or "" when it records none.
  std::string Solved() {
    // A fresh list for each call, so solutions from an earlier solve cannot be counted again.
    CFinalSolutionsInfo solutions;
    EXPECT_TRUE(handler_.Solve(nullptr, 0, "", "", solutions));
    const std::vector<CstSolution>& list = solutions.GetSolutions();
    EXPECT_LE(list.size(), 1u);
    // No solution means that the decided bin equals the current one; it is not a failure.
    if (list.empty()) return "";
    EXPECT_EQ(list.front().feature, "OutputBin");
    return list.front().option;
  }

  // The declaration order matters: the manager and script must exist before the handlers that
  // refer to them, and are destroyed after them.
  ScriptedModelMgr manager_;
  FakeCstScript script_;
  MacroHandler main_;
  CCstHandler_OutputBin handler_;
};

// Finishing settings that give the mark codes.
const std::map<std::string, std::string> kCornerStaple = {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}};
// Stapling is off in the menu here, so the folding type has to supply the staple mark. The cases
// tell this mark from a corner staple by the bin: the C finisher gives "BookletTray" for this one
// and "FinisherTray" for the other.
const std::map<std::string, std::string> kSaddleStaple = {{"StapleInMenu", "Off"},
                                                         {"FoldingType", "BiFoldAndStapleMultiple"}};

// Takes the base by value, so shared maps such as kCornerStaple are not changed. On a duplicate
// key the entry from the second map wins.
std::map<std::string, std::string> With(std::map<std::string, std::string> base,
                                        const std::map<std::string, std::string>& more) {
  for (const auto& [k, v] : more) base[k] = v;
  return base;
}

// Each row changes only what differs from the quiet base, so anything not named there is off or
// unread. For example, "DFinisherOffset" has a stacker and an offset: the default would be
// "HCSTopTray", no staple or fold applies, and the offset test then replaces it with
// "FinisherTray". Rows that set two competing options pin down the order of the tests, so a
// reordering in the handler shows up as a failed row. The maps of staple settings must stay
// defined above this table, because it copies them during initialisation.
const BinCase kBinCases[] = {
    // The mailbox job type decides alone.
    {"MailboxJobIgnoresTheOutputMethod",
     {{"JobType", "SaveToMailBox"}, {"OutputMethod", "MailBin3"}, {"Finisher", "AFinisher"}},
     {},
     "FinisherTray"},
    {"MailboxJobBFinisher", {{"JobType", "SaveToMailBox"}, {"Finisher", "BFinisher"}}, {}, "CenterTrayALT"},
    {"MailboxJobCFinisherBooklet",
     {{"JobType", "SaveToMailBox"}, {"Finisher", "CFinisherBooklet"}},
     {},
     "CenterTrayALT"},
    {"MailboxJobSBFinisher", {{"JobType", "SaveToMailBox"}, {"Finisher", "SBFinisher"}}, {}, "CenterTrayALT"},
    {"MailboxJobDFinisher",
     {{"JobType", "SaveToMailBox"}, {"Finisher", "DFinisher"}, {"OutputMethod", "LargeStack"}},
     {},
     "CenterTray"},
    {"UnreadJobTypeFollowsTheOutputMethod", {{"JobType", kUnread}, {"OutputMethod", "FaceUp"}}, {}, "SideTray"},

    // By output method.
    {"MailBin3", {{"OutputMethod", "MailBin3"}, {"Finisher", "AFinisher"}}, {}, "MainBin3"},
    {"MailBin10", {{"OutputMethod", "MailBin10"}}, {}, "MainBin10"},
    {"MailBin11IsUnrecognised", {{"OutputMethod", "MailBin11"}, {"Stacker", "True"}}, {}, "HCSTopTray"},
    {"UnrecognisedMethodIsNone", {{"OutputMethod", "Bogus"}, {"Stacker", "True"}}, {}, "HCSTopTray"},
    {"UnreadMethodIsNone", {{"OutputMethod", kUnread}, {"InnerOutputTray", "True"}}, {}, "CenterTrayLower"},
    {"LargeStack", {{"OutputMethod", "LargeStack"}}, {}, "FinisherTray"},
    {"FaceUp", {{"OutputMethod", "FaceUp"}}, {}, "SideTray"},
    {"HCStack", {{"OutputMethod", "HCStack"}}, {}, "HCSTray"},
    {"FaceDownInnerTrayWithoutFinisher",
     {{"OutputMethod", "FaceDown"}, {"InnerOutputTray", "True"}},
     {},
     "CenterTrayUpper"},
    {"FaceDownInnerTrayWithFinisher",
     {{"OutputMethod", "FaceDown"}, {"InnerOutputTray", "True"}, {"Finisher", "Light"}},
     {},
     "CenterTray"},
    {"FaceDownWithoutInnerTray", {{"OutputMethod", "FaceDown"}}, {}, "CenterTray"},
    {"TopWithoutFinisher", {{"OutputMethod", "Top"}}, {}, "CenterTray"},
    {"TopWithFinisher", {{"OutputMethod", "Top"}, {"Finisher", "CFinisher"}}, {}, "TopTray"},
    {"TopWithUnreadFinisherCountsAsPresent", {{"OutputMethod", "Top"}, {"Finisher", kUnread}}, {}, "TopTray"},

    // No finisher.
    {"NoFinisherStacker", {{"Stacker", "True"}}, {}, "HCSTopTray"},
    {"NoFinisherUnreadStackerIsPresent", {{"Stacker", kUnread}}, {}, "HCSTopTray"},
    {"NoFinisherInnerTray", {{"InnerOutputTray", "True"}}, {}, "CenterTrayLower"},
    {"NoFinisherNothing", {}, {}, "CenterTray"},

    // Light and B finishers.
    {"LightCornerStaple", With({{"Finisher", "Light"}}, kCornerStaple), {}, "FinisherTray"},
    {"LightSaddleStapleDoesNotCount", With({{"Finisher", "Light"}}, kSaddleStaple), {}, "CenterTray"},
    {"LightOffsetWithoutCatchTray", {{"Finisher", "Light"}, {"OffsetStacking", "Shift"}}, {}, "FinisherTray"},
    {"LightOffsetWithCatchTray",
     {{"Finisher", "Light"}, {"OffsetStacking", "Shift"}, {"OffsetCatchTray", "True"}},
     {},
     "CenterTray"},
    {"LightUnreadOffsetIsOn", {{"Finisher", "Light"}, {"OffsetStacking", kUnread}}, {}, "FinisherTray"},
    {"LightNothing", {{"Finisher", "Light"}}, {}, "CenterTray"},
    {"BFinisherNothing", {{"Finisher", "BFinisher"}}, {}, "CenterTrayALT"},
    {"BFinisherCornerStaple", With({{"Finisher", "BFinisher"}}, kCornerStaple), {}, "FinisherTray"},
    {"BFinisherOffset", {{"Finisher", "BFinisher"}, {"OffsetStacking", "Shift"}}, {}, "FinisherTray"},

    // C finishers.
    {"CFinisherCenterDefault",
     {{"Finisher", "CFinisher"}},
     {{"*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:", "True"}},
     "CenterTrayALT"},
    {"CFinisherCenterDefaultWithPunch",
     {{"Finisher", "CFinisher"}, {"PunchHoleInMenu", "2Holes"}},
     {{"*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:", "True"}},
     "TopTray"},
    {"CFinisherWithoutCenterDefault", {{"Finisher", "CFinisher"}}, {}, "TopTray"},
    {"CFinisherSaddleStaple", With({{"Finisher", "CFinisher"}}, kSaddleStaple), {}, "BookletTray"},
    {"CFinisherCornerStaple", With({{"Finisher", "CFinisher"}}, kCornerStaple), {}, "FinisherTray"},
    {"CFinisherBookletFoldAndStaple",
     {{"Finisher", "CFinisher"}, {"PageLayout", "Booklet"}, {"BookletFinishing", "FoldAndStaple"}},
     {},
     "BookletTray"},
    {"CFinisherPosterFoldAndStaple",
     {{"Finisher", "CFinisher"}, {"PageLayout", "Poster"}, {"BookletFinishing", "FoldAndStaple"}},
     {},
     "TopTray"},
    {"CFinisherBiFold", {{"Finisher", "CFinisherBooklet"}, {"FoldingType", "BiFoldSingleInside"}}, {}, "BookletTray"},
    {"CFinisherTriFold", {{"Finisher", "CFinisher"}, {"FoldingType", "CTriFoldSingleInside"}}, {}, "TopTray"},

    // D finishers.
    {"DFinisherStacker", {{"Finisher", "DFinisher"}, {"Stacker", "True"}}, {}, "HCSTopTray"},
    {"DFinisherStackerHalfSheetZFold",
     {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"ZFoldHalfSheet", "On"}},
     {},
     "TopTray"},
    {"DFinisherStackerMixedHalfSheetZFold",
     {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"ZFoldHalfSheet", "On"}, {"EnableMixSizePrint", "True"}},
     {},
     "HCSTopTray"},
    {"DFinisherWithoutStacker", {{"Finisher", "DFinisherFold"}}, {}, "TopTray"},
    {"DFinisherStackerPunch",
     {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"PunchHoleInMenu", "2Holes"}},
     {},
     "TopTray"},
    {"DFinisherFrontCoverInterposer",
     {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"AddFrontCover", "On"}, {"FrontCoverTray", "Interposer"}},
     {},
     "TopTray"},
    {"DFinisherFrontCoverTrayWithoutCover",
     {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"FrontCoverTray", "Interposer"}},
     {},
     "HCSTopTray"},
    {"DFinisherBackCoverInterposer",
     {{"Finisher", "DFinisher"},
      {"Stacker", "True"},
      {"AddFrontCover", "On"},
      {"FrontCoverTray", "Tray1"},
      {"AddBackCover", "On"},
      {"BackCoverTray", "Interposer"}},
     {},
     "TopTray"},
    {"DFinisherSeparatorInterposer",
     {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"InsertSeparators", "On"}, {"SeparatorTray", "Interposer"}},
     {},
     "TopTray"},
    {"DFinisherSeparatorsTray8", {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"Separators", "Tray8"}}, {},
     "TopTray"},
    {"DFinisherInterposerSwitch",
     {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"SP_CNST_6868", "True"}},
     {},
     "TopTray"},
    {"DFinisherCornerStaple", With({{"Finisher", "DFinisher"}, {"Stacker", "True"}}, kCornerStaple), {},
     "FinisherTray"},
    {"DFinisherSaddleStaple", With({{"Finisher", "DFinisher"}}, kSaddleStaple), {}, "BookletTray"},
    {"DFinisherFoldAndStaple",
     {{"Finisher", "DFinisher"}, {"PageLayout", "Booklet"}, {"BookletFinishing", "FoldAndStaple"}},
     {},
     "BookletTray"},
    {"DFinisherBiFold", {{"Finisher", "DFinisher"}, {"FoldingType", "BiFoldMutiple"}}, {}, "BookletTray"},
    {"DFinisherZTriFold", {{"Finisher", "DFinisher"}, {"FoldingType", "ZTriFoldSingleOutside"}}, {}, "FoldTray"},
    {"DFinisherCTriFold", {{"Finisher", "DFinisherFold"}, {"FoldingType", "CTriFoldSingleOutside"}}, {}, "FoldTray"},
    {"DFinisherTriFoldBeforeOffset",
     {{"Finisher", "DFinisher"}, {"FoldingType", "CTriFoldSingleOutside"}, {"OffsetStacking", "Shift"}},
     {},
     "FoldTray"},
    {"DFinisherOffset", {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"OffsetStacking", "Shift"}}, {},
     "FinisherTray"},

    // SB finisher.
    {"SBFinisherNothing", {{"Finisher", "SBFinisher"}}, {}, "CenterTrayALT"},
    {"SBFinisherPunch", {{"Finisher", "SBFinisher"}, {"PunchHoleInMenu", "2Holes"}}, {}, "FinisherTray"},
    {"SBFinisherCornerStaple", With({{"Finisher", "SBFinisher"}}, kCornerStaple), {}, "FinisherTray"},
    {"SBFinisherSaddleStapleCounts", With({{"Finisher", "SBFinisher"}}, kSaddleStaple), {}, "FinisherTray"},
    {"SBFinisherFoldAndStaple",
     {{"Finisher", "SBFinisher"}, {"PageLayout", "Booklet"}, {"BookletFinishing", "FoldAndStaple"}},
     {},
     "FinisherTray"},
    {"SBFinisherBiFold", {{"Finisher", "SBFinisher"}, {"FoldingType", "BiFoldSingleOutside"}}, {}, "FinisherTray"},
    {"SBFinisherOffsetForOffset",
     {{"Finisher", "SBFinisher"}, {"OffsetStacking", "Shift"}, {"OffsetCatchTray", "True"}},
     {{"*SBFinisherType:", "USEFOROFFSET"}},
     "FinisherTray"},
    {"SBFinisherOffsetWithCatchTray",
     {{"Finisher", "SBFinisher"}, {"OffsetStacking", "Shift"}, {"OffsetCatchTray", "True"}},
     {{"*SBFinisherType:", "OTHER"}},
     "CenterTrayALT"},
    {"SBFinisherOffsetWithoutCatchTray", {{"Finisher", "SBFinisher"}, {"OffsetStacking", "Shift"}}, {},
     "FinisherTray"},
    {"SBFinisherCatchTrayOffWithoutOffset", {{"Finisher", "SBFinisher"}}, {{"*SBFinisherType:", "USEFOROFFSET"}},
     "CenterTrayALT"},

    // A finisher.
    {"AFinisherWithoutSideTray", {{"Finisher", "AFinisher"}, {"SideOutputTray", "False"}}, {}, "FinisherTray"},
    {"AFinisherPclFitOutputSizeListed",
     {{"Finisher", "AFinisher"}, {"SideOutputTray", "True"}, {"PDLKind", "PCL"}, {"FitToNewPage", "On"},
      {"OutputPaperSize", "A3"}, {"PaperSize", "B5"}},
     {},
     "FinisherTray"},
    {"AFinisherPclFitOutputSizeNotListed",
     {{"Finisher", "AFinisher"}, {"SideOutputTray", "True"}, {"PDLKind", "PCL"}, {"FitToNewPage", "On"},
      {"OutputPaperSize", "B5"}, {"PaperSize", "A4"}},
     {},
     "SideTray"},
    {"AFinisherUnreadSideTrayGoesOn",
     {{"Finisher", "AFinisher"}, {"SideOutputTray", kUnread}, {"PDLKind", "TRNL"}, {"FitToNewPage", "Off"},
      {"PaperSize", "A4"}},
     {},
     "SideTray"},
    {"AFinisherTrnlWithoutFitPaperSize",
     {{"Finisher", "AFinisher"}, {"SideOutputTray", "True"}, {"PDLKind", "TRNL"}, {"FitToNewPage", "Off"},
      {"PaperSize", "Letter"}},
     {},
     "FinisherTray"},
    {"AFinisherPclUnreadFitSelectsNothing",
     {{"Finisher", "AFinisher"}, {"SideOutputTray", "True"}, {"PDLKind", "PCL"}, {"PaperSize", "B5"}},
     {},
     "FinisherTray"},
    {"AFinisherQwlSameAsPaperSize",
     {{"Finisher", "AFinisher"}, {"SideOutputTray", "True"}, {"PDLKind", "QWL"}, {"OutputPaperSize", "SameAsPaperSize"},
      {"PaperSize", "A4"}},
     {},
     "SideTray"},
    {"AFinisherQwlOutputPaperSize",
     {{"Finisher", "AFinisher"}, {"SideOutputTray", "True"}, {"PDLKind", "QWL"}, {"OutputPaperSize", "A4"},
      {"PaperSize", "B5"}},
     {},
     "FinisherTray"},
    {"AFinisherPsSelectsNothing",
     {{"Finisher", "AFinisher"}, {"SideOutputTray", "True"}, {"PDLKind", "PS"}, {"FitToNewPage", "On"},
      {"OutputPaperSize", "B5"}, {"PaperSize", "B5"}},
     {},
     "FinisherTray"},

    {"OtherFinisher", {{"Finisher", "ZFinisher"}, {"Stacker", "True"}}, {}, "CenterTray"},
    {"UnreadFinisher", {{"Finisher", kUnread}, {"Stacker", "True"}}, {}, "CenterTray"},
};

// Joins the fixture with the row type, so the table cases share the same setup as the plain tests.
class OutputBinDecisionTest : public OutputBinTest, public ::testing::WithParamInterface<BinCase> {};

TEST_P(OutputBinDecisionTest, DecidesTheBin) {
  SetQuiet();
  // Must follow SetQuiet, which would otherwise wipe the row's settings.
  Apply(GetParam().options, GetParam().globals);
  EXPECT_EQ(Solved(), GetParam().expected);
}

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OutputBinDecisionTest, ::testing::ValuesIn(kBinCases),
                         [](const ::testing::TestParamInfo<BinCase>& info) { return info.param.name; });

// Uses one configuration whose bin is "HCSTopTray" throughout and varies only the current bin.
TEST_F(OutputBinTest, NoSolutionWhenTheBinIsAlreadyRight) {
  SetQuiet();
  Apply({{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"OutputBin", "HCSTopTray"}}, {});
  // Decided and current bin are equal, so Solve adds nothing and Solved returns an empty string.
  EXPECT_EQ(Solved(), "");
  // Byte-wise: another case of the same name is another bin.
  Apply({{"OutputBin", "hcstoptray"}}, {});
  // The finisher and stacker from the first Apply are still in force; only the current bin was
  // changed.
  EXPECT_EQ(Solved(), "HCSTopTray");
  Apply({{"OutputBin", kUnread}}, {});
  // An unread current bin is treated as empty, so the decided one is recorded again.
  EXPECT_EQ(Solved(), "HCSTopTray");
  // The handler reports its choice through the solutions only and must not set the option in the
  // model itself.
  EXPECT_TRUE(manager_.sets.empty());
}

// The settings say "FaceUp" while the arguments propose "LargeStack".
TEST_F(OutputBinTest, TheChangeBeingTriedIsIgnored) {
  SetQuiet();
  Apply({{"OutputMethod", "FaceUp"}}, {});
  CFinalSolutionsInfo solutions;
  EXPECT_TRUE(handler_.Solve(nullptr, 0, "OutputMethod", "LargeStack", solutions));
  // Had the proposed option been used, the bin would have been "FinisherTray".
  EXPECT_EQ(solutions.GetSolutions(), (std::vector<CstSolution>{{"OutputBin", "SideTray", 0}}));
  // The override answers alone and does not pass the solve on to the main handler.
  EXPECT_TRUE(script_.solveCalls.empty());
}

// Checks the argument itself, because several choices of feature can end in the same bin.
TEST_F(OutputBinTest, MacroIsAskedForTheChosenPaperFeature) {
  struct Case {
    std::map<std::string, std::string> options;
    std::string feature;
  };
  // The last three rows expect the empty name: under QWL the deciding OutputPaperSize cannot be
  // read and FitToNewPage does not replace it, PS selects no feature, and an unread PDLKind
  // matches no branch.
  const Case cases[] = {
      {{{"PDLKind", "PCL"}, {"FitToNewPage", "On"}}, "OutputPaperSize"},
      {{{"PDLKind", "PCL"}, {"FitToNewPage", "Off"}}, "PaperSize"},
      {{{"PDLKind", "QWL"}, {"OutputPaperSize", "SameAsPaperSize"}}, "PaperSize"},
      {{{"PDLKind", "QWL"}, {"OutputPaperSize", "A5"}}, "OutputPaperSize"},
      {{{"PDLKind", "QWL"}, {"FitToNewPage", "On"}}, ""},
      {{{"PDLKind", "PS"}, {"FitToNewPage", "On"}}, ""},
      {{{"FitToNewPage", "On"}}, ""},
  };
  for (const Case& c : cases) {
    // Run for each row, since a PDLKind or paper size left from the row before would otherwise
    // change the choice.
    SetQuiet();
    Apply(With({{"Finisher", "AFinisher"}, {"SideOutputTray", "True"}}, c.options), {});
    // Clearing here lets the check below demand exactly one macro call for this row.
    main_.calls.clear();
    // Run only for the call it causes; the returned bin does not matter here.
    Solved();
    EXPECT_EQ(main_.calls, (std::vector<CstSetting>{{kMacro, c.feature}})) << c.feature;
  }
}

TEST_F(OutputBinTest, AFinisherWithoutTheMacroUsesTheFinisherTray) {
  SetQuiet();
  Apply({{"Finisher", "AFinisher"}, {"SideOutputTray", "True"}, {"PDLKind", "PCL"}, {"FitToNewPage", "On"},
         {"OutputPaperSize", "B5"}},
        {});
  // First shows that the settings reach the size test: B5 is not among A4 and A3, so the side tray
  // is chosen.
  EXPECT_EQ(Solved(), "SideTray");
  main_.macros.clear();
  // With the table empty the macro fails, and the same B5 sheet now goes to the finisher tray.
  EXPECT_EQ(Solved(), "FinisherTray");
}

// Calls GatherConditions directly, since the mail bin method returns early and would hide most of
// the fields from a test of the bin.
TEST_F(OutputBinTest, GathersTheConditions) {
  SetQuiet();
  // Nearly every setting moves away from its quiet value, so a field that was never filled in
  // would keep its default and fail.
  Apply(With({{"Finisher", "CFinisherBooklet"}, {"OutputMethod", "MailBin7"}, {"Stacker", kUnread},
              {"OffsetCatchTray", "True"}, {"OffsetStacking", "Shift"}, {"PageLayout", "Poster"},
              {"BookletFinishing", "FoldAndStaple"}, {"PunchHoleInMenu", "2Holes"}, {"FoldingType", "ZTriFoldSingleInside"},
              {"InnerOutputTray", "True"}, {"Separators", "Tray8"}},
             kCornerStaple),
        {});
  const OutputBinConditions c = handler_.GatherConditions();
  EXPECT_EQ(c.finisher, OutputBinConditions::Finisher::kCBooklet);
  // True because the stacker setting cannot be read, not because it says "True".
  EXPECT_TRUE(c.stacker);
  EXPECT_EQ(c.outputMethod, OutputBinConditions::OutputMethod::kMailBin);
  EXPECT_EQ(c.mailBin, 7);
  EXPECT_TRUE(c.offsetCatchTray);
  EXPECT_TRUE(c.offsetStacking);
  // The code for the corner staple settings; being neither 0 nor 11, it counts as a corner or edge
  // staple.
  EXPECT_EQ(c.stapleMark, 2);
  EXPECT_EQ(c.pageLayout, OutputBinConditions::PageLayout::kPoster);
  EXPECT_TRUE(c.foldAndStaple);
  // Only zero or non-zero matters to the decision, so the exact punch code is left open.
  EXPECT_NE(c.punchMark, 0);
  // One of the two codes that send a D finisher's output to "FoldTray".
  EXPECT_EQ(c.foldMark, 2);
  EXPECT_TRUE(c.innerOutputTray);
  // Comes from "Tray8" alone; both cover switches and InsertSeparators are off.
  EXPECT_TRUE(c.interposerInUse);

  // Nothing readable: the empty value everywhere.
  manager_.current.clear();
  // Separates the two kinds of test: those for equality turn false, while those for a difference
  // turn true, as the stacker and offset stacking show below.
  const OutputBinConditions e = handler_.GatherConditions();
  EXPECT_EQ(e.finisher, OutputBinConditions::Finisher::kOther);
  EXPECT_TRUE(e.stacker);
  EXPECT_EQ(e.outputMethod, OutputBinConditions::OutputMethod::kNone);
  EXPECT_FALSE(e.offsetCatchTray);
  EXPECT_TRUE(e.offsetStacking);
  EXPECT_EQ(e.stapleMark, 0);
  // An unread layout is kOther rather than kNone, although the struct's own default is kNone.
  EXPECT_EQ(e.pageLayout, OutputBinConditions::PageLayout::kOther);
  EXPECT_FALSE(e.foldAndStaple);
  EXPECT_EQ(e.punchMark, 0);
  EXPECT_EQ(e.foldMark, 0);
  EXPECT_FALSE(e.innerOutputTray);
  EXPECT_FALSE(e.interposerInUse);
  // With nothing readable, neither the job type nor the output method decides, and the kOther
  // finisher leaves the default bin. It is recorded because the current bin is unread as well.
  EXPECT_EQ(Solved(), "CenterTray");
}

TEST_F(OutputBinTest, CreatedOverAMainHandlerAndAManager) {
  // A missing argument gives null instead of a handler that could not work.
  EXPECT_EQ(CreateOutputBinHandler(nullptr, &manager_), nullptr);
  EXPECT_EQ(CreateOutputBinHandler(&main_, nullptr), nullptr);
  std::unique_ptr<ICstHandler> bin = CreateOutputBinHandler(&main_, &manager_);
  ASSERT_NE(bin, nullptr);
  ASSERT_NE(dynamic_cast<CCstHandler_OutputBin*>(bin.get()), nullptr);
  // The base handler must be the very object passed in, not a copy.
  EXPECT_EQ(dynamic_cast<CCstHandler_Override*>(bin.get())->GetBaseHandler(), &main_);

  // The settings are changed after the handler was created, so this also shows that they are read
  // at solve time.
  SetQuiet();
  Apply({{"OutputMethod", "HCStack"}}, {});
  CFinalSolutionsInfo solutions;
  EXPECT_TRUE(bin->Solve(nullptr, 0, "", "", solutions));
  EXPECT_EQ(solutions.GetSolutions(), (std::vector<CstSolution>{{"OutputBin", "HCSTray", 0}}));
  // The rest is the main handler's.
  std::vector<std::string> sizes;
  // Goes through the override to the main handler's table, which lists only "Letter" for
  // PaperSize.
  EXPECT_TRUE(bin->EvaluateMacro(kMacro, "PaperSize", sizes));
  EXPECT_EQ(sizes, std::vector<std::string>{"Letter"});
  EXPECT_EQ(bin->GetCstDMM(), main_.GetCstDMM());
  // Destroyed before the count is taken, so that an owned main handler would already be gone.
  bin.reset();
  EXPECT_EQ(script_.liveCount, 1);  // the main handler is not the bin handler's to destroy
}

}  // namespace
}  // namespace Kppf
