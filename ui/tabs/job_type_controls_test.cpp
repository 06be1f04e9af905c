// The job type and copies of the sample's Job tab (TAB_T013_Basic,
// template 108: the job-type combo box 2501, the copies box 3000 with its
// arrows 3001), run on the stand-in window manager with a scripted user.
#include "ui/tabs/job_type_controls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/page_fixture.h"

namespace sheetui {
namespace {

namespace user = compat::testing::user;

constexpr int kJobTypeItem = 2501;
constexpr int kCopiesItem = 3000;
constexpr int kCopiesArrows = 3001;
constexpr int kOutputColorItem = 2503;
// The job types in list order: NormalPrint, SecurePrint, SamplePrint.
constexpr int kSamplePrintRow = 2;
constexpr int kNormalPrintRow = 0;

class JobTypeCopiesTest : public testing::PageTest {
 protected:
  void SetUp() override {
    // The copies and the job type kept in the model itself (the sample's
    // are the DEVMODE's, which these tests do not bind).
    ASSERT_NO_FATAL_FAILURE(LoadPages(R"kp(
*Feature: Copies
{
    *rcNameID: STR.3406
    *OEMDataType: TEMPORARY
    *DataType: SHORT
    *InputType: Integer
    *MinValue: 1
    *MaxValue: 999
    *DefaultOption: 1
}
*Feature: JobType
{
    *rcNameID: STR.4550
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: NormalPrint
    *Option: NormalPrint
    {
        *rcNameID: STR.4551
    }
    *Option: SecurePrint
    {
        *rcNameID: STR.4552
    }
    *Option: SamplePrint
    {
        *rcNameID: STR.5150
    }
}
)kp"));
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  }
  void TearDown() override {
    ClosePage(page_);
    PageTest::TearDown();
  }
  void Open(const char* jobType, int32_t copies) {
    ASSERT_EQ(pageData_.SetCurrentOption("JobType", jobType), S_OK);
    ASSERT_EQ(pageData_.SetCurrentOptionInt("Copies", copies), S_OK);
    // The arrows step from their first press on.
    ASSERT_EQ(pageData_.SetCurrentOption("IsDeltaPosActive", "True"), S_OK);
    page_ = OpenPage("TAB_T013_Basic");
    ASSERT_NE(page_->GetWindow(), nullptr);
    ShowWindow(page_->GetWindow(), SW_SHOW);  // as the sheet shows its active page
    for (size_t i = 0; i < page_->GetControlCount(); ++i) page_->GetControl(i)->InitDisplay(nullptr);
    compat::testing::PumpMessages();
  }
  HWND Item(int id) { return GetDlgItem(page_->GetWindow(), id); }
  std::string Read(const std::string& feature) {
    std::string value;
    return SUCCEEDED(pageData_.GetCurrentOption(feature, value)) ? value : "<none>";
  }
  int32_t Copies() {
    int32_t value = -1;
    return SUCCEEDED(pageData_.GetCurrentOptionInt("Copies", value)) ? value : -1;
  }
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }
  // The caption of every box shown, and the texts joined.
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const auto& box : Boxes()) captions.push_back(Kppf::WideToUtf8(box.caption));
    return captions;
  }
  int Selected() { return static_cast<int>(SendMessageW(Item(kJobTypeItem), CB_GETCURSEL, 0, 0)); }

  std::unique_ptr<testing::TestPage> page_;
};

TEST_F(JobTypeCopiesTest, TheFactoryMakesTheJobTypeAndCopiesControls) {
  ASSERT_NO_FATAL_FAILURE(Open("NormalPrint", 1));
  bool combo = false;
  bool copies = false;
  for (size_t i = 0; i < page_->GetControlCount(); ++i) {
    combo = combo || dynamic_cast<CComboBox_JobType*>(page_->GetControl(i)) != nullptr;
    copies = copies || dynamic_cast<CSpinEditBox_Copies*>(page_->GetControl(i)) != nullptr;
  }
  EXPECT_TRUE(combo);
  EXPECT_TRUE(copies);
}

// One copy: choosing a sample print is refused with message 106 and the
// box shows the job type of the model again.
TEST_F(JobTypeCopiesTest, ASamplePrintOfOneCopyIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Open("NormalPrint", 1));
  ASSERT_TRUE(user::Select(Item(kJobTypeItem), kSamplePrintRow));
  compat::testing::PumpMessages();
  EXPECT_EQ(Read("JobType"), "NormalPrint");
  EXPECT_EQ(Captions(), std::vector<std::string>{"Sample Print"});
  EXPECT_EQ(Selected(), kNormalPrintRow);
}

// Two copies: the sample print is taken.
TEST_F(JobTypeCopiesTest, ASamplePrintOfTwoCopiesIsTaken) {
  ASSERT_NO_FATAL_FAILURE(Open("NormalPrint", 2));
  ASSERT_TRUE(user::Select(Item(kJobTypeItem), kSamplePrintRow));
  compat::testing::PumpMessages();
  EXPECT_EQ(Read("JobType"), "SamplePrint");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Selected(), kSamplePrintRow);
}

// Under a sample print the down arrow does not go to one copy: message 07
// about the copies, the copies stay.
TEST_F(JobTypeCopiesTest, TheArrowsDoNotGoBelowTwoCopiesOfASamplePrint) {
  ASSERT_NO_FATAL_FAILURE(Open("SamplePrint", 2));
  ASSERT_TRUE(user::Spin(Item(kCopiesArrows), -1));
  compat::testing::PumpMessages();
  EXPECT_EQ(Copies(), 2);
  EXPECT_EQ(ItemText(*page_, kCopiesItem), u"2");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Kppf::WideToUtf8(Boxes()[0].caption), "Setting Not Available");
  const std::string text = Kppf::WideToUtf8(Boxes()[0].text);
  EXPECT_NE(text.find("Copies: 1 cannot be used"), std::string::npos) << text;
  EXPECT_NE(text.find("Job Type: Sample Print"), std::string::npos) << text;
  // Up is free.
  ASSERT_TRUE(user::Spin(Item(kCopiesArrows), 1));
  compat::testing::PumpMessages();
  EXPECT_EQ(Copies(), 3);
  EXPECT_EQ(Boxes().size(), 1u);
}

// Typing one copy under a sample print and leaving the box: message 07 and
// the model's value back in the box.
TEST_F(JobTypeCopiesTest, TypingOneCopyOfASamplePrintIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Open("SamplePrint", 4));
  ASSERT_TRUE(user::Focus(Item(kCopiesItem)));
  SetWindowTextW(Item(kCopiesItem), u"1");
  ASSERT_TRUE(user::Focus(Item(kOutputColorItem)));
  compat::testing::PumpMessages();
  EXPECT_EQ(Copies(), 4);
  EXPECT_EQ(ItemText(*page_, kCopiesItem), u"4");
  EXPECT_EQ(Captions(), std::vector<std::string>{"Setting Not Available"});
}

// A normal print takes one copy both ways.
TEST_F(JobTypeCopiesTest, ANormalPrintTakesOneCopy) {
  ASSERT_NO_FATAL_FAILURE(Open("NormalPrint", 3));
  ASSERT_TRUE(user::Focus(Item(kCopiesItem)));
  SetWindowTextW(Item(kCopiesItem), u"1");
  ASSERT_TRUE(user::Focus(Item(kOutputColorItem)));
  compat::testing::PumpMessages();
  EXPECT_EQ(Copies(), 1);
  ASSERT_EQ(pageData_.SetCurrentOptionInt("Copies", 2), S_OK);
  SendMessageW(page_->GetWindow(), kMsgRefresh, 0, 0);
  ASSERT_TRUE(user::Spin(Item(kCopiesArrows), -1));
  compat::testing::PumpMessages();
  EXPECT_EQ(Copies(), 1);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace sheetui
