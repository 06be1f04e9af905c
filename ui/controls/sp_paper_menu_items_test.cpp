#include "ui/controls/sp_paper_menu_items.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/ctr_creator.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_list_view_display_info.h"
#include "ui/testing/control_teardown_fixture.h"
#include "ui/testing/special_pages_helpers.h"

namespace sheetui {
namespace {

constexpr char kEntries[] = R"kp(
*Menu: MN_T089_Colour
{
    *MenuItem: MI_CoverPaperColor
    {
        *Feature: SPPaperColor
    }
}
)kp";

// The positions of the checked items of `entry`.
std::vector<size_t> Checked(const CMenuEntry& entry) {
  std::vector<size_t> checked;
  for (size_t i = 0; i < entry.GetItems().size(); ++i)
    if (entry.GetItems()[i]->fState & MFS_CHECKED) checked.push_back(i);
  return checked;
}

// A paper list that tells which display information it was asked for.
class RecordingPaperItems : public CMenuItems_SPPaper {
 public:
  using CMenuItems_SPPaper::CMenuItems_SPPaper;
  std::vector<bool> asked;

 protected:
  std::unique_ptr<CDspInfo> CreatePaperDspInfo(bool several) override {
    asked.push_back(several);
    return CMenuItems_SPPaper::CreatePaperDspInfo(several);
  }
};

class SPPaperMenuItemsTest : public testing::ControlTeardownTest {
 protected:
  std::string TeardownEntries() override { return kEntries; }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ControlTeardownTest::SetUp());
    page_ = OpenTeardownPage();
    ASSERT_NE(page_->GetWindow(), nullptr);
  }
  void TearDown() override {
    JobList().Reset();
    ClosePage(page_);
    ControlTeardownTest::TearDown();
  }
  static CSP_ListViewDisplayInfo& JobList() {
    const int32_t key = 0;
    return *GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &key);
  }

  std::unique_ptr<testing::TestPage> page_;
};

// The entry lists the paper as the settings are when it is built, not as
// they were when it was made: a plain option list made at the same time
// still shows the old choice.
TEST_F(SPPaperMenuItemsTest, BuildingBindsTheDisplayInformationAfresh) {
  CMenuItems_SPPaper paper(owner_.get(), &pageData_, page_->GetWindow(), "MI_CoverPaperColor", 1);
  CMenuItems plain(owner_.get(), &pageData_, page_->GetWindow(), "MI_CoverPaperColor", 1);
  const CDspInfo* made = paper.GetDspInfo();
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(pageData_.SetCurrentOption("SPPaperColor", "Blue"), S_OK);  // White before
  paper.Update();
  plain.Update();
  EXPECT_NE(paper.GetDspInfo(), made);
  ASSERT_EQ(paper.GetItems().size(), 3u);
  EXPECT_EQ(Checked(paper), std::vector<size_t>{1});
  EXPECT_EQ(Checked(plain), std::vector<size_t>{0});
  EXPECT_EQ(paper.GetDspInfo()->GetFeatureName(), "SPPaperColor");
}

// The display information is asked for by whether several selected
// inserts (or exceptions) of the job are edited together.
TEST_F(SPPaperMenuItemsTest, TheDisplayInformationFollowsWhetherSeveralAreEdited) {
  const int32_t edit = kSPDialogEdit;
  JobList().Elements().push_back(testing::Selected(testing::Insert(3)));
  JobList().Elements().push_back(testing::Selected(testing::Insert(4)));
  RecordingPaperItems one(owner_.get(), &pageData_, page_->GetWindow(), "MI_CoverPaperColor", 1);
  one.Update();
  EXPECT_FALSE(one.IsEditingSeveral());
  JobList().SetDialogContext(&edit);
  RecordingPaperItems several(owner_.get(), &pageData_, page_->GetWindow(), "MI_CoverPaperColor", 1);
  several.Update();
  EXPECT_TRUE(several.IsEditingSeveral());
  EXPECT_EQ(one.asked, std::vector<bool>{false});
  EXPECT_EQ(several.asked, std::vector<bool>{true});
}

// The factory makes the special pages' paper lists by their names, built.
TEST_F(SPPaperMenuItemsTest, TheFactoryMakesThePaperListsByName) {
  CCtrCreator creator(owner_.get(), &pageData_);
  std::unique_ptr<CMenuEntry> entry = creator.CreateMenu(page_->GetWindow(), 25, "MI_CoverPaperColor", 1);
  ASSERT_NE(dynamic_cast<CMenuItems_SPPaper*>(entry.get()), nullptr);
  EXPECT_EQ(entry->GetItems().size(), 3u);
  EXPECT_EQ(Checked(*entry), std::vector<size_t>{0});
}

}  // namespace
}  // namespace sheetui
