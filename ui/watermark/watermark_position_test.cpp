#include "ui/watermark/watermark_position.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/commctrl.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

constexpr UINT kFirstButtonId = 3060;

// The selected option of the position feature, and the positions the group
// was asked to select.
class PositionInfo : public CDspInfo {
 public:
  explicit PositionInfo(Kppf::IDataMgr* dataMgr) : CDspInfo(dataMgr, nullptr) {}
  uint32_t GetSelectedIndex() override { return selected; }
  uint32_t CountVisibleOptions(uint32_t count) override { return count; }
  bool SelectIndex(Kppf::CCstMessageCreator*, uint32_t position) override {
    selections.push_back(position);
    selected = position;
    return true;
  }
  uint32_t selected = 0;
  std::vector<uint32_t> selections;
};

// The group with its buttons listed as its layout would list them.
class Positions : public CRadioButtons_WmPosition {
 public:
  using CRadioButtons_WmPosition::CRadioButtons_WmPosition;
  void List(HWND window, UINT id) { m_buttons.push_back(Button{window, id, {}}); }
};

class WatermarkPositionTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    group_ = std::make_unique<Positions>(&owner_, &model_, dialog_, "RBN_D026_wmPosition", 3);
    for (UINT i = 0; i < 3; ++i) {
      buttons_[i] = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, static_cast<int>(kFirstButtonId + i),
                               RECT{0, static_cast<LONG>(20 * i), 50, static_cast<LONG>(20 * i + 20)}, u"pos",
                               WC_BUTTONW);
      ASSERT_NE(buttons_[i], nullptr);
      group_->List(buttons_[i], kFirstButtonId + i);
    }
    auto info = std::make_unique<PositionInfo>(&model_);
    info_ = info.get();
    group_->SetDspInfo(std::move(info));
    model_.current["wmHorizontal"] = "25";
    model_.current["wmVertical"] = "-40";
  }

  void Check(int index) {
    for (int i = 0; i < 3; ++i) SendMessageW(buttons_[i], BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  LRESULT Click(UINT id) {
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0, dialog_);
    return group_->OnCommand(message);
  }

  HWND dialog_ = nullptr;
  HWND buttons_[3] = {};
  Kppf::CSystemUIInfo owner_{nullptr};
  testing::ScriptedDataMgr model_;
  std::unique_ptr<Positions> group_;
  PositionInfo* info_ = nullptr;
};

// Moving the watermark to another position drops the offsets meant for the
// old one; the base then selects the new position.
TEST_F(WatermarkPositionTest, AnotherPositionPutsBothOffsetsBackToZero) {
  info_->selected = 0;
  Check(2);
  EXPECT_EQ(Click(kFirstButtonId + 2), 1);
  EXPECT_EQ(model_.current["wmHorizontal"], "0");
  EXPECT_EQ(model_.current["wmVertical"], "0");
  EXPECT_EQ(info_->selections, std::vector<uint32_t>{2});
}

TEST_F(WatermarkPositionTest, ClickingTheChosenPositionKeepsTheOffsets) {
  info_->selected = 1;
  Check(1);
  EXPECT_EQ(Click(kFirstButtonId + 1), 1);
  EXPECT_EQ(model_.current["wmHorizontal"], "25");
  EXPECT_EQ(model_.current["wmVertical"], "-40");
  EXPECT_TRUE(model_.writes.empty());
  EXPECT_EQ(info_->selections, std::vector<uint32_t>{1});
}

// Without a checked button nothing is selected, and the offsets still go,
// as no button stands for the selected position.
TEST_F(WatermarkPositionTest, NoCheckedButtonStillClearsTheOffsets) {
  info_->selected = 1;
  Check(-1);
  EXPECT_EQ(Click(kFirstButtonId), 0);
  EXPECT_EQ(model_.current["wmHorizontal"], "0");
  EXPECT_EQ(model_.current["wmVertical"], "0");
  EXPECT_TRUE(info_->selections.empty());
}

}  // namespace
}  // namespace sheetui
