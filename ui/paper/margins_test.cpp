// The margin entries: the snapshot of the seven entries, the constraint
// handler that keeps the entries on different papers and brings back an
// entry's default margins with a new paper, the entry paper-size combo box
// and the entry list of the sample's margins dialog.
#include "ui/paper/margins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compat/testing/gdi.h"
#include "framework/constraints/cst_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/cst_fixture.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/entry/data_mgr.h"
#include "ui/paper/margins_entry.h"
#include "ui/testing/margins_fixture.h"

namespace sheetui {
namespace {

using Sides = std::vector<int32_t>;  // left, top, right, bottom

class MarginsTest : public testing::MarginsPageTest {
 protected:
  Sides MarginsOf(const CMargins& margins, int32_t entry) {
    int32_t left = -1, top = -1, right = -1, bottom = -1;
    if (!margins.GetMargins(entry, left, top, right, bottom)) return {};
    return {left, top, right, bottom};
  }
  void SetSides(const std::string& prefix, const Sides& lrtb) {
    const char* suffixes[] = {"_Left", "_Right", "_Top", "_Bottom"};
    for (size_t i = 0; i < 4; ++i) SetOption(prefix + suffixes[i], std::to_string(lrtb[i]));
  }
  Sides ModelSides(const std::string& prefix) {
    return {CurrentInt(prefix + "_Left"), CurrentInt(prefix + "_Top"), CurrentInt(prefix + "_Right"),
            CurrentInt(prefix + "_Bottom")};
  }
  // The option states the handler adds for the paper-size list of `feature`.
  std::vector<std::string> Hidden(const std::string& feature) {
    CCstHandler_PrintMarginsPaperSize handler(&pageData_);
    Kppf::CCstOptionsInfo info;
    EXPECT_TRUE(handler.GetConstrainedOptions(nullptr, 0, feature, info));
    std::vector<std::string> hidden;
    for (const Kppf::CstOptionState& entry : info.GetList()) {
      if (entry.state == 9) hidden.push_back(entry.option);
    }
    std::sort(hidden.begin(), hidden.end());
    return hidden;
  }
};

// ---------------------------------------------------------------- the snapshot

TEST_F(MarginsTest, TheSnapshotHoldsTheSevenEntriesInTheOrderOfARect) {
  SetOption("MarginsEntry2_PaperSize", "A4");
  SetSides("MarginsEntry2", {11, 12, 13, 14});  // left, right, top, bottom
  SetOption("MarginsEntry6_PaperSize", "A3");
  SetSides("Margins", {71, 72, 73, 74});
  const CMargins margins(&pageData_);
  EXPECT_EQ(margins.GetPaperSize(2), "A4");
  EXPECT_EQ(margins.GetPaperSize(6), "A3");
  EXPECT_EQ(margins.GetPaperSize(4), kMarginsNotDefined);
  EXPECT_EQ(margins.GetPaperSize(7), "dummy");
  EXPECT_EQ(MarginsOf(margins, 2), (Sides{11, 13, 12, 14}));
  EXPECT_EQ(MarginsOf(margins, 7), (Sides{71, 73, 72, 74}));
  EXPECT_EQ(MarginsOf(margins, 5), (Sides{42, 42, 42, 42}));  // the sample's defaults
  // Numbers outside 1 to 7 answer nothing.
  for (int32_t entry : {0, -1, 8}) {
    EXPECT_EQ(MarginsOf(margins, entry), Sides{}) << entry;
    EXPECT_EQ(margins.GetPaperSize(entry), "") << entry;
  }
  // A snapshot: later changes of the model do not reach it.
  SetSides("MarginsEntry2", {1, 1, 1, 1});
  SetOption("MarginsEntry2_PaperSize", "Letter");
  EXPECT_EQ(MarginsOf(margins, 2), (Sides{11, 13, 12, 14}));
  EXPECT_EQ(margins.GetPaperSize(2), "A4");
}

TEST_F(MarginsTest, ResetWritesTheDefaultsSideBySideAndAboveSixTheOtherSizes) {
  SetSides("MarginsEntry3", {1, 2, 3, 4});
  SetSides("Margins", {5, 6, 7, 8});
  CMargins margins(&pageData_);
  EXPECT_TRUE(margins.ResetToDefault(3));
  EXPECT_EQ(ModelSides("MarginsEntry3"), (Sides{31, 33, 32, 34}));
  EXPECT_EQ(ModelSides("Margins"), (Sides{5, 7, 6, 8}));
  for (int32_t entry : {7, 8, 100}) {
    SetSides("Margins", {5, 6, 7, 8});
    EXPECT_TRUE(margins.ResetToDefault(entry)) << entry;
    EXPECT_EQ(ModelSides("Margins"), (Sides{71, 73, 72, 74})) << entry;
  }
  // The snapshot keeps what it read.
  EXPECT_EQ(MarginsOf(margins, 3), (Sides{1, 3, 2, 4}));
}

// A model without some of the variables: a missing one reads 0, and an
// entry whose margins do not all have a default is not reset at all (no
// default lands on another side).
class MarginsModelTest : public Kppf::testing::CstModelTest {
 protected:
  void StartWith(bool topHasDefault) {
    Kppf::testing::DescriptionBuilder description;
    description.Feature("MarginsEntry4_Left", {}, "5");
    description.Feature("MarginsEntry4_Right", {}, "7");
    description.Feature("MarginsEntry4_Top", {}, topHasDefault ? "8" : "");
    description.Feature("MarginsEntry4_Bottom", {}, "9");
    ASSERT_NO_FATAL_FAILURE(Start(description));
    data_.SetDeviceModelMgr(&Manager());
  }
  CDataMgr data_;
};

TEST_F(MarginsModelTest, MissingVariablesReadZeroAndAnIncompleteDefaultResetsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartWith(false));
  ASSERT_EQ(data_.SetCurrentOption("MarginsEntry4_Left", "55"), S_OK);
  CMargins margins(&data_);
  int32_t left = -1, top = -1, right = -1, bottom = -1;
  ASSERT_TRUE(margins.GetMargins(4, left, top, right, bottom));
  EXPECT_EQ((Sides{left, top, right, bottom}), (Sides{55, 0, 7, 9}));  // no value for the top
  ASSERT_TRUE(margins.GetMargins(7, left, top, right, bottom));
  EXPECT_EQ((Sides{left, top, right, bottom}), (Sides{0, 0, 0, 0}));
  EXPECT_EQ(margins.GetPaperSize(4), "");
  EXPECT_EQ(margins.GetPaperSize(7), "dummy");

  EXPECT_FALSE(margins.ResetToDefault(4));
  EXPECT_EQ(Read("MarginsEntry4_Left"), "55");
  EXPECT_EQ(Read("MarginsEntry4_Bottom"), "9");
  EXPECT_FALSE(margins.ResetToDefault(7));
}

TEST_F(MarginsModelTest, ACompleteDefaultResetsTheFourSides) {
  ASSERT_NO_FATAL_FAILURE(StartWith(true));
  ASSERT_EQ(data_.SetCurrentOption("MarginsEntry4_Left", "55"), S_OK);
  ASSERT_EQ(data_.SetCurrentOption("MarginsEntry4_Top", "66"), S_OK);
  CMargins margins(&data_);
  EXPECT_TRUE(margins.ResetToDefault(4));
  EXPECT_EQ(Read("MarginsEntry4_Left"), "5");
  EXPECT_EQ(Read("MarginsEntry4_Right"), "7");
  EXPECT_EQ(Read("MarginsEntry4_Top"), "8");
  EXPECT_EQ(Read("MarginsEntry4_Bottom"), "9");
}

// ---------------------------------------------------------------- the handler

TEST_F(MarginsTest, AnEntrysPaperListHidesThePapersOfTheOtherEntries) {
  SetOption("MarginsEntry2_PaperSize", "A4");
  SetOption("MarginsEntry5_PaperSize", "A3");
  SetOption("MarginsEntry1_PaperSize", kMarginsNotDefined);
  EXPECT_EQ(Hidden("MarginsEntry2_PaperSize"), (std::vector<std::string>{"A3"}));
  EXPECT_EQ(Hidden("MarginsEntry5_PaperSize"), (std::vector<std::string>{"A4"}));
  EXPECT_EQ(Hidden("MarginsEntry3_PaperSize"), (std::vector<std::string>{"A3", "A4"}));
  // An entry not in use hides nothing.
  SetOption("MarginsEntry5_PaperSize", kMarginsNotDefined);
  EXPECT_EQ(Hidden("MarginsEntry3_PaperSize"), (std::vector<std::string>{"A4"}));

  // Through the combo box's display information: entry 2 still offers its
  // own paper.
  SetOption("MarginsEntry5_PaperSize", "A3");
  CCstHandler_PrintMarginsPaperSize handler(&pageData_);
  std::unique_ptr<CDspInfo> info = CreateDspInfo(&pageData_, "MarginsEntry2_PaperSize", &handler);
  ASSERT_NE(info, nullptr);
  info->Update("MarginsEntry2_PaperSize");
  std::vector<std::string> shown;
  for (uint32_t i = 0; i < info->GetOptionCount(); ++i) {
    if (info->GetOptionState(i) != kOptionStateHidden) shown.push_back(info->GetOptionName(i));
  }
  EXPECT_NE(std::find(shown.begin(), shown.end(), "A4"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), kMarginsNotDefined), shown.end());
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "A3"), shown.end());
}

TEST_F(MarginsTest, ANewPaperBringsBackTheEntrysDefaultMarginsSilently) {
  SetOption("MarginsEntry3_PaperSize", "A4");
  CCstHandler_PrintMarginsPaperSize handler(&pageData_);
  // What the handler adds to the solutions of the constraint engine.
  const auto added = [&](const std::string& paper) {
    Kppf::CFinalSolutionsInfo solutions;
    EXPECT_TRUE(handler.Solve(nullptr, 0, "MarginsEntry3_PaperSize", paper, solutions));
    std::vector<Kppf::CstSolution> margins;
    for (const Kppf::CstSolution& solution : solutions.GetSolutions()) {
      if (solution.feature != "MarginsEntry3_PaperSize") margins.push_back(solution);
    }
    return margins;
  };
  EXPECT_EQ(added("A3"), (std::vector<Kppf::CstSolution>{{"MarginsEntry3_Left", "31"},
                                                          {"MarginsEntry3_Right", "32"},
                                                          {"MarginsEntry3_Top", "33"},
                                                          {"MarginsEntry3_Bottom", "34"}}));
  Kppf::CWhyCstInfo why;
  ASSERT_TRUE(handler.ApplyRules(nullptr, 0, "MarginsEntry3_PaperSize", "A3", why, true));
  EXPECT_EQ(why.GetKind(), 1);
  EXPECT_EQ(why.GetCauses(), (std::vector<Kppf::CstSolution>{{"MarginsEntry3_PaperSize", "A3"}}));

  // The same paper again: nothing.
  EXPECT_TRUE(added("A4").empty());
  Kppf::CWhyCstInfo unchanged;
  ASSERT_TRUE(handler.ApplyRules(nullptr, 0, "MarginsEntry3_PaperSize", "A4", unchanged, true));
  EXPECT_EQ(unchanged.GetKind(), 0);
  EXPECT_TRUE(unchanged.GetCauses().empty());
}

// ---------------------------------------------------------------- the dialog's controls

TEST_F(MarginsTest, ChoosingAnotherPaperForAnEntryResetsItsMargins) {
  SetOption("MarginsEntryList", "MarginsEntry3_PaperSize");
  SetOption("MarginsEntry3_PaperSize", "A4");
  SetSides("MarginsEntry3", {100, 100, 100, 100});
  ASSERT_NO_FATAL_FAILURE(Open("DLG_D071_Margins"));
  auto* combo = Control<CComboBox_MarginsPaperSize>("CMB_D071_MarginsPaperSize");
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->GetCstHandler(), nullptr);
  EXPECT_EQ(combo->GetFeatureName(), "MarginsEntry3_PaperSize");

  ASSERT_TRUE(SelectText(testing::MarginItems::kPaperSize, u"A3"));
  Pump();
  EXPECT_EQ(Current("MarginsEntry3_PaperSize"), "A3");
  EXPECT_EQ(ModelSides("MarginsEntry3"), (Sides{31, 33, 32, 34}));

  // An entry taken into use starts from its defaults too (the constraint
  // engine applies the handler's solution).
  SetOption("MarginsEntryList", "MarginsEntry4_PaperSize");
  SetSides("MarginsEntry4", {100, 100, 100, 100});
  RefreshAll();
  EXPECT_EQ(combo->GetFeatureName(), "MarginsEntry4_PaperSize");
  ASSERT_TRUE(SelectText(testing::MarginItems::kPaperSize, u"Letter"));
  Pump();
  EXPECT_EQ(Current("MarginsEntry4_PaperSize"), "Letter");
  EXPECT_EQ(ModelSides("MarginsEntry4"), (Sides{42, 42, 42, 42}));
  // The same paper again changes nothing.
  SetSides("MarginsEntry4", {100, 100, 100, 100});
  ASSERT_TRUE(SelectText(testing::MarginItems::kPaperSize, u"Letter"));
  Pump();
  EXPECT_EQ(ModelSides("MarginsEntry4"), (Sides{100, 100, 100, 100}));
}

TEST_F(MarginsTest, TheEntryListNamesEachEntrysPaper) {
  SetOption("MarginsEntry1_PaperSize", "A4");
  SetOption("MarginsEntry2_PaperSize", kMarginsNotDefined);
  SetOption("MarginsEntry3_PaperSize", "A3");
  ASSERT_NO_FATAL_FAILURE(Open("DLG_D071_Margins"));
  auto* list = Control<CListBox_MarginsEntry>("LST_D071_MarginsEntryList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->RowText("MarginsEntry1_PaperSize"), u"A4");
  EXPECT_EQ(list->RowText("MarginsEntry2_PaperSize"), u"Not Defined");
  EXPECT_EQ(list->RowText("MarginsEntry3_PaperSize"), u"A3");
  EXPECT_EQ(list->RowText(kMarginsOtherSize), u"Other Sizes");

  // Drawn: every row with its text, anew after a change elsewhere, on one
  // centred line that starts a small icon's width (and one) in, over the
  // row's background.
  sys_->display().ClearDrawn();
  SetOption("MarginsEntry2_PaperSize", "Letter");
  list->Refresh(nullptr);
  UpdateWindow(Item(testing::MarginItems::kEntryList));
  std::vector<std::u16string> drawn;
  for (const auto& text : sys_->display().TextsDrawn()) {
    if (text.window != Item(testing::MarginItems::kEntryList)) continue;
    drawn.push_back(text.text);
    EXPECT_EQ(text.rect.left, GetSystemMetrics(SM_CXSMICON) + 1) << Kppf::WideToUtf8(text.text);
    EXPECT_EQ(text.format & (DT_VCENTER | DT_SINGLELINE), static_cast<UINT>(DT_VCENTER | DT_SINGLELINE));
    EXPECT_EQ(text.backMode, TRANSPARENT);
  }
  EXPECT_EQ(drawn, (std::vector<std::u16string>{u"A4", u"Letter", u"A3", u"Not Defined", u"Not Defined",
                                                 u"Not Defined", u"Other Sizes"}));
}

}  // namespace
}  // namespace sheetui
