// The sample's Basic tab end to end: a user's change on its combo boxes and
// its check box goes through the data manager and the real constraint
// engine, the page refreshes once, and the sample's two rules act.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "ui/dialogs/check_box.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/page_fixture.h"

namespace sheetui {
namespace {

using compat::testing::MessageKind;
using testing::PageTest;
using testing::TestPage;
namespace user = compat::testing::user;

constexpr int kDuplex = 1005;
constexpr int kInputBin = 1003;
constexpr int kTonerSave = 1008;

class SampleRulesTest : public PageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadPages());
    page_ = OpenPage("TAB_T002_Basic");
    ASSERT_NE(page_->GetWindow(), nullptr);
    // A sheet shows its page; the template's page is hidden until then.
    ShowWindow(page_->GetWindow(), SW_SHOW);
    sys_->uiScript().ClearTrace();
    log_.clear();
  }
  void TearDown() override {
    ClosePage(page_);
    PageTest::TearDown();
  }
  HWND Item(int id) { return GetDlgItem(page_->GetWindow(), id); }
  std::string Current(const char* feature) {
    std::string option;
    EXPECT_EQ(pageData_.GetCurrentOption(feature, option), S_OK) << feature;
    return option;
  }
  // The combo box's position of the item `text`.
  int Position(int id, const std::u16string& text) {
    return static_cast<int>(SendMessageW(Item(id), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text.c_str())));
  }
  size_t Refreshes() {
    return sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page_->GetWindow());
  }

  std::unique_ptr<TestPage> page_;
};

// Choosing two-sided printing writes it and dims the toner-save check box:
// one refresh posted, one constraint update. One-sided printing brings the
// check box back.
TEST_F(SampleRulesTest, TwoSidedPrintingDimsTheTonerSaveCheckBox) {
  EXPECT_TRUE(IsWindowEnabled(Item(kTonerSave)));
  const int longEdge = Position(kDuplex, u"Long Edge");
  ASSERT_GE(longEdge, 0);
  ASSERT_TRUE(user::Select(Item(kDuplex), longEdge));
  EXPECT_EQ(Current("Duplex"), "DuplexLongEdge");
  EXPECT_FALSE(IsWindowEnabled(Item(kTonerSave)));
  EXPECT_TRUE(IsWindowVisible(Item(kTonerSave)));
  EXPECT_EQ(Refreshes(), 1u);
  EXPECT_EQ(log_, (std::vector<std::string>{"UpdateConstraints"}));

  log_.clear();
  ASSERT_TRUE(user::Select(Item(kDuplex), Position(kDuplex, u"Off")));
  EXPECT_EQ(Current("Duplex"), "None");
  EXPECT_TRUE(IsWindowEnabled(Item(kTonerSave)));
  EXPECT_EQ(Refreshes(), 2u);
  EXPECT_EQ(log_, (std::vector<std::string>{"UpdateConstraints"}));
}

// The check box writes On and Off by its check.
TEST_F(SampleRulesTest, TheCheckBoxWritesOnAndOff) {
  ASSERT_TRUE(user::Check(Item(kTonerSave), true));
  EXPECT_EQ(Current("SaveToner"), "On");
  EXPECT_EQ(IsDlgButtonChecked(page_->GetWindow(), kTonerSave), BST_CHECKED);
  ASSERT_TRUE(user::Check(Item(kTonerSave), false));
  EXPECT_EQ(Current("SaveToner"), "Off");
  EXPECT_EQ(Refreshes(), 2u);
}

}  // namespace
}  // namespace sheetui

namespace sheetui {
namespace {

// Toner save and the bypass exclude each other: either change, made while
// the other holds, is refused with the numbered message that names the
// setting and what prevents it; nothing is written and the control shows
// the model's value again.
TEST_F(SampleRulesTest, TonerSaveAndTheBypassRefuseEachOtherWithAMessage) {
  compat::MessageBoxDesk& boxes = sys_->messageBoxes();
  boxes.QueueReply(IDOK);
  ASSERT_TRUE(user::Select(Item(kInputBin), Position(kInputBin, u"Multi-Purpose Tray")));
  EXPECT_EQ(Current("InputBin"), "Bypass");
  EXPECT_TRUE(boxes.Shown().empty());
  // The user ticks the box: refused, unticked again.
  user::Click(Item(kTonerSave));
  EXPECT_EQ(Current("SaveToner"), "Off");
  EXPECT_EQ(IsDlgButtonChecked(page_->GetWindow(), kTonerSave), BST_UNCHECKED);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, u"Setting Not Available");
  EXPECT_EQ(boxes.Shown()[0].text, u"Toner Save: On cannot be used with these settings:\nPaper Source: Multi-Purpose Tray");
  EXPECT_EQ(boxes.Shown()[0].owner, page_->GetWindow());

  // The other way round.
  ASSERT_TRUE(user::Select(Item(kInputBin), Position(kInputBin, u"Tray 1")));
  ASSERT_TRUE(user::Check(Item(kTonerSave), true));
  EXPECT_EQ(Current("SaveToner"), "On");
  boxes.QueueReply(IDOK);
  ASSERT_TRUE(user::Select(Item(kInputBin), Position(kInputBin, u"Multi-Purpose Tray")));
  EXPECT_EQ(Current("InputBin"), "Tray1");
  EXPECT_EQ(SendMessageW(Item(kInputBin), CB_GETCURSEL, 0, 0), Position(kInputBin, u"Tray 1"));
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text,
            u"Paper Source: Multi-Purpose Tray cannot be used with these settings:\nToner Save: On");
}

}  // namespace
}  // namespace sheetui
