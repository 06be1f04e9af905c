// The booklet sheet limit and the handlers that apply it, over a real
// description and main handler.
#include "ui/tabs/booklet_limit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/testing/cst_fixture.h"
#include "ui/entry/data_mgr.h"

namespace sheetui {
namespace {

using Kppf::CstSolution;

// A main handler whose evaluation and solve fail.
class FailingMain : public Kppf::CCstHandler_Override {
 public:
  using CCstHandler_Override::CCstHandler_Override;
  // The handlers under test call ApplyRulesAndClear, which is not overridden here; the failure
  // reaches them through the inherited version, which has to pass through this method.
  bool ApplyRules(const DEVMODEW*, DWORD, const std::string&, const std::string&, Kppf::CWhyCstInfo&,
                  bool) override {
    return false;
  }
  bool Solve(const DEVMODEW*, DWORD, const std::string&, const std::string&, Kppf::CFinalSolutionsInfo&) override {
    return false;
  }
};

// Holds the main handler and data manager that the limit handlers borrow. Make builds both over
// the base fixture's manager, so a test calls it before using main_ or Data(); a test that skips
// it leaves both null.
class BookletLimitTest : public Kppf::testing::CstModelTest {
 protected:
  void TearDown() override {
    // Both were built on the base fixture's manager, so they are released before the base class
    // tears it down.
    main_.reset();
    data_.reset();
    CstModelTest::TearDown();
  }
  // A folded and stapled custom-subset booklet of 16 sheets, the limit
  // "Max_15", under `pdl`.
  void Make(const std::string& pdl = "PCL") {
    Kppf::testing::DescriptionBuilder d;
    d.Feature("PDLKind", {"PCL", "PS", "QWL"}, pdl);
    d.Feature("PageLayout", {"None", "Booklet", "Poster"}, "Booklet");
    // These defaults already meet every condition of the limit test, so a test needs to change
    // just one setting to leave or restore the over-limit state.
    d.Feature("Divide", {"Off", "CustomSubsets"}, "CustomSubsets");
    d.Feature("BookletFinishing", {"Off", "Fold", "FoldAndStaple"}, "FoldAndStaple");
    d.Feature("FoldingType", {"Off", "BiFoldMutiple", "BiFoldAndStapleMultiple"}, "Off");
    // The odd options exercise the parser: no prefix, no digits, nothing after the underscore,
    // trailing text and a sign. They must be listed here for the tests to select them.
    d.Feature("MaxBookletNumber", {"Max_15", "20", "Max_abc", "Max_", "Max_7x", "Max_-3"}, "Max_15");
    d.Feature("SheetsPerSubsets", {}, "16");
    Start(d);
    // A fatal assertion inside Start returns only from Start, so Make checks for it before using
    // the manager.
    ASSERT_FALSE(HasFatalFailure());
    main_ = Kppf::CCstHandler::Create(Description(), &Manager());
    ASSERT_NE(main_, nullptr);
    data_ = std::make_unique<CDataMgr>();
    data_->SetDeviceModelMgr(&Manager());
  }
  Kppf::IDataMgr* Data() { return data_.get(); }

  std::unique_ptr<Kppf::ICstHandler> main_;
  std::unique_ptr<CDataMgr> data_;
};

TEST_F(BookletLimitTest, TheLimitIsTheNumberAfterTheLastUnderscore) {
  ASSERT_NO_FATAL_FAILURE(Make());
  struct Case {
    const char* option;
    int32_t limit;
  } cases[] = {{"Max_15", 15}, {"20", 20}, {"Max_abc", 0}, {"Max_", 0}, {"Max_7x", 7}, {"Max_-3", -3}};
  // "Max_7x" stops at the "x" and gives 7; "20" has no underscore and is read whole; "Max_abc" has
  // no leading digits and gives 0.
  for (const Case& c : cases) {
    SetCurrent("MaxBookletNumber", c.option);
    EXPECT_EQ(GetMaxBookletNumber(Data()), c.limit) << c.option;
  }
  EXPECT_EQ(GetMaxBookletNumber(nullptr), 0);
}

TEST_F(BookletLimitTest, AnUnreadableLimitIsZero) {
  // This description leaves out "MaxBookletNumber", so the read of the limit fails. Make is not
  // used because it would define the feature.
  Kppf::testing::DescriptionBuilder d;
  d.Feature("PageLayout", {"Booklet"});
  d.Feature("Divide", {"CustomSubsets"});
  d.Feature("BookletFinishing", {"FoldAndStaple"});
  // The smallest positive count: 1 is greater than the fallback limit of 0.
  d.Feature("SheetsPerSubsets", {}, "1");
  ASSERT_NO_FATAL_FAILURE(Start(d));
  CDataMgr data;
  data.SetDeviceModelMgr(&Manager());
  EXPECT_EQ(GetMaxBookletNumber(&data), 0);
  // Every positive count is then over it.
  EXPECT_TRUE(IsSheetsPerSubsetOverLimit(&data));
}

TEST_F(BookletLimitTest, TheCountIsOverTheLimitOnlyForAFoldedAndStapledCustomBooklet) {
  ASSERT_NO_FATAL_FAILURE(Make());
  // The baseline is over the limit, 16 against 15, so each false row below is due to the one
  // setting it changes.
  EXPECT_TRUE(IsSheetsPerSubsetOverLimit(Data()));
  struct Case {
    const char* feature;
    const char* option;
    bool over;
  } cases[] = {
      {"SheetsPerSubsets", "15", false},  // equal to the limit: allowed
      {"SheetsPerSubsets", "16", true},
      {"PageLayout", "None", false},
      {"Divide", "Off", false},
      {"BookletFinishing", "Fold", false},
      {"MaxBookletNumber", "20", false},
      {"MaxBookletNumber", "Max_abc", true},
  };
  for (const Case& c : cases) {
    // Rebuilt for each row so that the previous row's change does not carry over.
    ASSERT_NO_FATAL_FAILURE(Make());
    SetCurrent(c.feature, c.option);
    EXPECT_EQ(IsSheetsPerSubsetOverLimit(Data()), c.over) << c.feature << "=" << c.option;
  }
}

TEST_F(BookletLimitTest, CustomSubsetsOverTheLimitLowerTheCountSilentlyOutsideQwl) {
  for (const char* pdl : {"PCL", "PS"}) {
    SCOPED_TRACE(pdl);
    ASSERT_NO_FATAL_FAILURE(Make(pdl));
    // The current division is "Off", so the handler can report the limit only by taking
    // "CustomSubsets" from the arguments.
    SetCurrent("Divide", "Off");
    CCstHandler_Divide handler(main_.get(), Data());
    EXPECT_TRUE(handler.IsOverLimit("Divide", "CustomSubsets"));
    Kppf::CWhyCstInfo why;
    ASSERT_TRUE(handler.ApplyRulesAndClear(nullptr, 0, "Divide", "CustomSubsets", why));
    EXPECT_EQ(why.GetKind(), 1);
    // A silent change names no causes; they are added only under "QWL".
    EXPECT_TRUE(why.GetCauses().empty());
    Kppf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(handler.Solve(nullptr, 0, "Divide", "CustomSubsets", solutions));
    // The solution is the parsed limit as plain decimal text, "15", not the option name "Max_15".
    EXPECT_TRUE(solutions.Contains("SheetsPerSubsets", "15"));
  }
}

TEST_F(BookletLimitTest, CustomSubsetsOverTheLimitAskUnderQwlWithTheFourCauses) {
  ASSERT_NO_FATAL_FAILURE(Make("QWL"));
  // The division cause expected below is therefore the proposed option, not the current setting.
  SetCurrent("Divide", "Off");
  CCstHandler_Divide handler(main_.get(), Data());
  Kppf::CWhyCstInfo why;
  ASSERT_TRUE(handler.ApplyRulesAndClear(nullptr, 0, "Divide", "CustomSubsets", why));
  EXPECT_EQ(why.GetKind(), 3);
  // Vector equality checks the order as well as the content. The first cause shows the count of 16
  // that exceeds the limit.
  EXPECT_EQ(why.GetCauses(), (std::vector<CstSolution>{{"SheetsPerSubsets", "16", 0},
                                                        {"PageLayout", "Booklet", 0},
                                                        {"Divide", "CustomSubsets", 0},
                                                        {"BookletFinishing", "FoldAndStaple", 0}}));
  Kppf::CFinalSolutionsInfo solutions;
  ASSERT_TRUE(handler.Solve(nullptr, 0, "Divide", "CustomSubsets", solutions));
  // Solve gives the limit of 15 without looking at the kind set above.
  EXPECT_TRUE(solutions.Contains("SheetsPerSubsets", "15"));
}

TEST_F(BookletLimitTest, TheDivisionHandlerLeavesOtherChangesAlone) {
  struct Case {
    const char* feature;
    const char* option;
    const char* setFeature;
    const char* setOption;
  } cases[] = {
      {"Divide", "Off", "Divide", "Off"},                       // another option
      {"Divide", "CustomSubsets", "SheetsPerSubsets", "15"},    // at the limit
      {"Divide", "CustomSubsets", "PageLayout", "None"},        // no booklet
      {"Divide", "CustomSubsets", "BookletFinishing", "Fold"},  // not stapled
      {"BookletFinishing", "FoldAndStaple", "Divide", "Off"},   // another feature
  };
  // Each row breaks a condition of the division handler's test. "QWL" is used because a wrong
  // match would then show up both as kind 3 and as causes.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "=" + c.option + " with " + c.setFeature + "=" + c.setOption);
    ASSERT_NO_FATAL_FAILURE(Make("QWL"));
    SetCurrent(c.setFeature, c.setOption);
    CCstHandler_Divide handler(main_.get(), Data());
    Kppf::CWhyCstInfo why;
    // Still true: a change the limit does not concern is a successful evaluation with nothing
    // added, unlike a failure of the wrapped handler.
    ASSERT_TRUE(handler.ApplyRulesAndClear(nullptr, 0, c.feature, c.option, why));
    EXPECT_EQ(why.GetKind(), 0);
    EXPECT_TRUE(why.GetCauses().empty());
    Kppf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(handler.Solve(nullptr, 0, c.feature, c.option, solutions));
    EXPECT_FALSE(solutions.Contains("SheetsPerSubsets", "15"));
  }
}

TEST_F(BookletLimitTest, AFailingMainHandlerAnswersFalseAndAddsNothing) {
  ASSERT_NO_FATAL_FAILURE(Make("QWL"));
  SetCurrent("Divide", "Off");
  FailingMain failing(main_.get());
  // The data manager still describes an over-limit booklet, so the division handler would add its
  // causes and solution if it went on after the failure.
  CCstHandler_Divide divide(&failing, Data());
  CCstHandler_BookletFinishing finishing(&failing, Data());
  CCstHandler_FoldingType folding(&failing, Data());
  Kppf::ICstHandler* handlers[] = {&divide, &finishing, &folding};
  // One change is sent to all three handlers. Each must pass the failure on before reaching its
  // own limit test, leaving `why` and `solutions` as they were created.
  for (Kppf::ICstHandler* handler : handlers) {
    Kppf::CWhyCstInfo why;
    EXPECT_FALSE(handler->ApplyRulesAndClear(nullptr, 0, "Divide", "CustomSubsets", why));
    EXPECT_EQ(why.GetKind(), 0);
    EXPECT_TRUE(why.GetCauses().empty());
    Kppf::CFinalSolutionsInfo solutions;
    EXPECT_FALSE(handler->Solve(nullptr, 0, "Divide", "CustomSubsets", solutions));
    EXPECT_TRUE(solutions.GetSolutions().empty());
  }
}

// Fold and staple, as booklet finishing or as fold type, lowers the count
// only under PostScript.
TEST_F(BookletLimitTest, FoldAndStapleLowersTheCountOnlyUnderPostScript) {
  struct Case {
    const char* pdl;
    bool lowered;
  } cases[] = {{"PS", true}, {"PCL", false}, {"QWL", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdl);
    ASSERT_NO_FATAL_FAILURE(Make(c.pdl));
    // Neither handler needs the current finishing to be "FoldAndStaple": the finishing handler
    // takes it from the arguments, and the folding handler does not test it.
    SetCurrent("BookletFinishing", "Off");
    CCstHandler_BookletFinishing finishing(main_.get(), Data());
    CCstHandler_FoldingType folding(main_.get(), Data());
    struct Change {
      Kppf::ICstHandler* handler;
      const char* feature;
      const char* option;
    } changes[] = {{&finishing, "BookletFinishing", "FoldAndStaple"},
                   {&folding, "FoldingType", "BiFoldAndStapleMultiple"}};
    for (const Change& change : changes) {
      SCOPED_TRACE(change.feature);
      Kppf::CWhyCstInfo why;
      ASSERT_TRUE(change.handler->ApplyRulesAndClear(nullptr, 0, change.feature, change.option, why));
      // Under "PS" the kind is 1, silent. Under "QWL" it stays 0, since asking the user belongs to
      // the division handler alone.
      EXPECT_EQ(why.GetKind(), c.lowered ? 1 : 0);
      Kppf::CFinalSolutionsInfo solutions;
      ASSERT_TRUE(change.handler->Solve(nullptr, 0, change.feature, change.option, solutions));
      EXPECT_EQ(solutions.Contains("SheetsPerSubsets", "15"), c.lowered);
    }
    // Other options or a count at the limit are left alone.
    EXPECT_FALSE(finishing.IsOverLimit("BookletFinishing", "Fold"));
    // The other multiple-sheet fold does not staple, so the limit leaves it alone even under "PS"
    // with 16 sheets.
    EXPECT_FALSE(folding.IsOverLimit("FoldingType", "BiFoldMutiple"));
    // Under "PS" the count is now the only condition that fails, as 15 is not greater than 15.
    // Under the other languages the answer was already false.
    SetCurrent("SheetsPerSubsets", "15");
    EXPECT_FALSE(finishing.IsOverLimit("BookletFinishing", "FoldAndStaple"));
    EXPECT_FALSE(folding.IsOverLimit("FoldingType", "BiFoldAndStapleMultiple"));
  }
}

// A constraint side that lists chosen fold types as dimmed.
class DimmedFolds : public Kppf::CCstHandler_Override {
 public:
  DimmedFolds(Kppf::ICstHandler* main, std::vector<std::pair<std::string, int32_t>> listed)
      : CCstHandler_Override(main), m_listed(std::move(listed)) {}
  // Lists exactly the chosen entries for "FoldingType" and succeeds with an empty list for any
  // other feature. The main handler is not asked, so its real constraints cannot affect the
  // result.
  bool GetConstrainedOptions(const DEVMODEW*, DWORD, const std::string& feature,
                             Kppf::CCstOptionsInfo& info) override {
    if (feature == "FoldingType") {
      for (const auto& [option, state] : m_listed) info.Add(option, state, std::string());
    }
    return true;
  }
  // The value 6 differs from the 0 and 8 that a title can get, so seeing it shows that the call
  // was passed through to the wrapped handler.
  int32_t GetFeatureState(const std::string&) override { return 6; }

 private:
  std::vector<std::pair<std::string, int32_t>> m_listed;
};

TEST_F(BookletLimitTest, AFoldTitleIsDimmedOnlyWhenBothItsTypesAre) {
  ASSERT_NO_FATAL_FAILURE(Make());
  struct Case {
    const char* title;
    std::vector<std::pair<std::string, int32_t>> listed;
    int32_t state;
  } cases[] = {
      {"CTriFoldSingleTitle", {{"CTriFoldSingleInside", 8}, {"CTriFoldSingleOutside", 8}}, 8},
      {"CTriFoldSingleTitle", {{"CTriFoldSingleInside", 8}, {"CTriFoldSingleOutside", 5}}, 0},
      {"CTriFoldSingleTitle", {{"CTriFoldSingleInside", 8}}, 0},  // a missing entry is selectable
      {"CTriFoldSingleTitle", {}, 0},
      {"BiFoldMultipleTitle", {{"BiFoldMutiple", 8}, {"BiFoldAndStapleMultiple", 8}}, 8},
      {"BiFoldMultipleTitle", {{"BiFoldMultiple", 8}, {"BiFoldAndStapleMultiple", 8}}, 0},
      {"BiFoldSingleTitle", {{"BiFoldSingleInside", 8}, {"BiFoldSingleOutside", 8}}, 8},
      {"ZTriFoldSingleTitle", {{"ZTriFoldSingleInside", 8}, {"ZTriFoldSingleOutside", 8}}, 8},
      {"ZTriFoldSingleTitle", {{"CTriFoldSingleInside", 8}, {"CTriFoldSingleOutside", 8}}, 0},
      // Not a title: the constraint side's own state.
      {"FoldingType", {{"CTriFoldSingleInside", 8}, {"CTriFoldSingleOutside", 8}}, 6},
  };
  // The row with "BiFoldMultiple" expects 0 because the table holds "BiFoldMutiple": a differently
  // spelled entry counts as missing. The "ZTriFoldSingleTitle" row listing the other group's
  // options gives 0 in the same way.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.listed.size()));
    DimmedFolds side(main_.get(), c.listed);
    // Wraps the stub instead of main_, so both the option list and the state of a feature that is
    // not a title come from it.
    CCstHandler_FoldingType handler(&side, Data());
    // State 5 on one option is enough for 0: only a state of 8 on both dims the title.
    EXPECT_EQ(handler.GetFeatureState(c.title), c.state);
  }
}

}  // namespace
}  // namespace sheetui
