// The booklet and folding controls on a page the factory fills: the
// division and finishing choices lower the sheet count to the booklet
// limit, a sheet count over the limit switches folding and stapling off,
// and the fold title and the unit controls carry their own handlers.
#include <gtest/gtest.h>

#include <string>

#include "ui/controls/cst_handler_control.h"
#include "ui/tabs/booklet_dialog.h"
#include "ui/tabs/booklet_limit.h"
#include "ui/tabs/folding_dialog.h"
#include "ui/testing/booklet_fixture.h"

namespace sheetui {
namespace {

using testing::BookletItems;

class BookletControlsTest : public testing::BookletPageTest {};

TEST_F(BookletControlsTest, TheFactoryMakesTheBookletAndFoldingControlsWithTheirHandlers) {
  ASSERT_NO_FATAL_FAILURE(Open());
  auto* divide = Control<CRadioButtons_Divide>("RBN_D016_Divide");
  auto* finishing = Control<CRadioButtons_BookletFinishing>("RBN_D016_BookletFinishing");
  auto* title = Control<CStaticTextTitle_FoldingType>("TXT_D014_CTRIFOLDSINGLETITLE");
  ASSERT_NE(divide, nullptr);
  ASSERT_NE(finishing, nullptr);
  ASSERT_NE(title, nullptr);
  EXPECT_NE(dynamic_cast<CCstHandler_Divide*>(divide->GetCstHandler()), nullptr);
  EXPECT_NE(dynamic_cast<CCstHandler_BookletFinishing*>(finishing->GetCstHandler()), nullptr);
  EXPECT_NE(dynamic_cast<CCstHandler_FoldingType*>(title->GetCstHandler()), nullptr);
  EXPECT_NE(Control<CEditBox_SheetsPerSubsets>("EDT_D016_SheetsPerSubsets"), nullptr);
  // The title's state comes from its handler: nothing dims the C-fold types.
  EXPECT_EQ(title->GetCstHandler()->GetFeatureState("CTriFoldSingleTitle"), 0);
  EXPECT_TRUE(IsWindowEnabled(Item(BookletItems::kFoldTitle)));
  EXPECT_EQ(Text(BookletItems::kFoldTitle), u"C-fold:");
}

// The fold title is dimmed exactly while the rules dim both its types.
TEST_F(BookletControlsTest, TheFoldTitleIsDimmedWithBothItsTypes) {
  for (const char* layout : {"Poster", "Booklet", "Poster"}) {
    SCOPED_TRACE(layout);
    SetOption("PageLayout", layout);
    ASSERT_NO_FATAL_FAILURE(Open());
    const bool dimmed = std::string(layout) == "Poster";
    auto* title = Control<CStaticTextTitle_FoldingType>("TXT_D014_CTRIFOLDSINGLETITLE");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetCstHandler()->GetFeatureState("CTriFoldSingleTitle"), dimmed ? 8 : 0);
    EXPECT_EQ(IsWindowEnabled(Item(BookletItems::kFoldTitle)) != FALSE, !dimmed);
  }
}

// Choosing custom subsets for a folded and stapled booklet of 16 sheets
// (limit 15) lowers the count: silently under "PCL", after the user's
// answer under "QWL".
TEST_F(BookletControlsTest, CustomSubsetsLowerTheSheetCountToTheLimit) {
  const struct Case {
    const char* pdl;
    int reply;
    size_t boxes;
    const char* divide;
    const char* sheets;
  } cases[] = {
      {"PCL", IDYES, 0, "CustomSubsets", "15"},
      {"QWL", IDYES, 1, "CustomSubsets", "15"},
      {"QWL", IDNO, 1, "Off", "16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " " + std::to_string(c.reply));
    SetOption("PDLKind", c.pdl);
    SetOption("Divide", "Off");
    SetOption("SheetsPerSubsets", "16");
    ASSERT_NO_FATAL_FAILURE(Open());
    sys_->messageBoxes().Clear();
    sys_->messageBoxes().QueueReply(c.reply);
    ASSERT_NO_FATAL_FAILURE(Click(BookletItems::kDivideCustom));
    EXPECT_EQ(Boxes().size(), c.boxes);
    EXPECT_EQ(Current("Divide"), c.divide);
    EXPECT_EQ(Current("SheetsPerSubsets"), c.sheets);
  }
}

// Fold and staple lowers the count only under "PS".
TEST_F(BookletControlsTest, FoldAndStapleLowersTheCountOnlyUnderPostScript) {
  for (const char* pdl : {"PS", "PCL"}) {
    SCOPED_TRACE(pdl);
    SetOption("PDLKind", pdl);
    SetOption("BookletFinishing", "Off");
    SetOption("SheetsPerSubsets", "16");
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Click(BookletItems::kFinishingStaple));
    EXPECT_EQ(Current("BookletFinishing"), "FoldAndStaple");
    EXPECT_EQ(Current("SheetsPerSubsets"), std::string(pdl) == "PS" ? "15" : "16");
  }
}

// A sheet count typed over the limit is kept and switches folding and
// stapling off; the limit itself is allowed.
TEST_F(BookletControlsTest, ASheetCountOverTheLimitSwitchesFoldingAndStaplingOff) {
  const struct Case {
    const char16_t* typed;
    const char* sheets;
    const char* finishing;
    const char* folding;
  } cases[] = {
      {u"16", "16", "Off", "Off"},
      {u"15", "15", "FoldAndStaple", "BiFoldAndStapleMultiple"},
  };
  for (const Case& c : cases) {
    SetOption("BookletFinishing", "FoldAndStaple");
    SetOption("FoldingType", "BiFoldAndStapleMultiple");
    SetOption("SheetsPerSubsets", "10");
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Retype(BookletItems::kSheets, c.typed));
    ASSERT_NO_FATAL_FAILURE(FocusOn(BookletItems::kAway));
    Pump();
    EXPECT_EQ(Current("SheetsPerSubsets"), c.sheets);
    EXPECT_EQ(Current("BookletFinishing"), c.finishing);
    EXPECT_EQ(Current("FoldingType"), c.folding);
    EXPECT_TRUE(Boxes().empty());
  }
}

}  // namespace
}  // namespace sheetui
