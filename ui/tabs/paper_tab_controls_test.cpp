#include "ui/tabs/paper_tab_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/favorites_fixture.h"

namespace sheetui {
namespace {

// The rules' state for every feature; each feature asked is noted.
class Rules : public Kppf::CCstHandler_Override {
 public:
  Rules() : CCstHandler_Override(nullptr) {}
  int32_t GetFeatureState(const std::string& feature) override {
    asked.push_back(feature);
    return state;
  }
  int32_t state = 0;
  std::vector<std::string> asked;
};

class LoadSettingStateTest : public testing::FavoriteStoreTest {
 protected:
  class Data : public testing::ScriptedDataMgr {
   public:
    Kppf::ICstHandler* GetConstraintSide() override { return rules; }
    Rules* rules = nullptr;
  };
  void SetUp() override {
    FavoriteStoreTest::SetUp();
    data_.rules = &rules_;
    data_.printer = printer_;
  }
  Rules rules_;
  Data data_;
};

TEST_F(LoadSettingStateTest, NoSavedSettingDisablesTheButtonWhateverTheRules) {
  for (int32_t rule : {0, 2, 7}) {
    rules_.state = rule;
    CCstHandler_OpenLoadSetting handler(&data_);
    EXPECT_EQ(handler.GetFeatureState("LoadSetting"), kLoadSettingDisabledState) << rule;
  }
  // The rules are asked all the same.
  EXPECT_EQ(rules_.asked.size(), 3u);
}

TEST_F(LoadSettingStateTest, ASavedSettingLeavesTheStateToTheRules) {
  SetEntryValue(u"Mine", u"Order", u"0");
  for (int32_t rule : {0, 2, 7}) {
    rules_.state = rule;
    CCstHandler_OpenLoadSetting handler(&data_);
    EXPECT_EQ(handler.GetFeatureState("LoadSetting"), rule);
  }
}

TEST_F(LoadSettingStateTest, WithoutAPrinterTheRulesDecide) {
  data_.printer = nullptr;
  rules_.state = 2;
  CCstHandler_OpenLoadSetting handler(&data_);
  EXPECT_EQ(handler.GetFeatureState("LoadSetting"), 2);
  EXPECT_EQ(rules_.asked, (std::vector<std::string>{"LoadSetting"}));
}

}  // namespace
}  // namespace sheetui

namespace sheetui {
namespace {

// A paper-tab control that notes its moves and states; its window and its
// title's are stand-in handles.
template <class Control>
class Noted : public Control {
 public:
  template <class... Extra>
  Noted(Kppf::IDataMgr* dataMgr, const std::string& name, UINT titleId, Extra... extra)
      : Control(nullptr, dataMgr, nullptr, name, extra...), titleId_(titleId) {}
  void ShiftWindow(POINT offsets, HWND window) override {
    log.push_back("move " + std::to_string(offsets.x) + "," + std::to_string(offsets.y) + " " +
                  (window == kWindow ? "box" : window == kTitle ? "title" : "other"));
  }
  void SetState(int32_t state, HWND) override { log.push_back("state " + std::to_string(state)); }
  HWND GetWindow() override { return kWindow; }
  HWND GetTitleWindow() override { return kTitle; }
  UINT GetTitleID() override { return titleId_; }

  static inline const HWND kWindow = reinterpret_cast<HWND>(0x100);
  static inline const HWND kTitle = reinterpret_cast<HWND>(0x200);
  std::vector<std::string> log;

 private:
  UINT titleId_;
};

// The settings of a VZ device without finisher and coil punch, the offset
// string "-12".
void NoFinisher(testing::ScriptedDataMgr& data) {
  data.current = {{"PDLKind", "PCL"}, {"Finisher", "None"}, {"CoilPunch", "False"}, {"pfsst_FeatureSet", "VZ"}};
  data.strings[352501] = u"-12";
}

// A box the layout does not hold is moved (with its title) before it is
// hidden.
TEST(OutputComboBoxTest, AMissingBoxIsMovedThenHidden) {
  testing::ScriptedDataMgr data;
  NoFinisher(data);
  Noted<CComboBox_OutputColor> color(&data, "CMB_T003_OutputColor", 4);
  EXPECT_FALSE(color.Initialize(nullptr));
  EXPECT_EQ(color.log, (std::vector<std::string>{"move 0,-12 box", "move 0,-12 title", "state 7"}));
  // Without a title item only the box moves.
  Noted<CComboBox_OutputMethod> method(&data, "CMB_T003_OutputMethod", 0);
  EXPECT_FALSE(method.Initialize(nullptr));
  EXPECT_EQ(method.log, (std::vector<std::string>{"move 0,-12 box", "state 7"}));
}

// With a coil punch nothing moves.
TEST(OutputComboBoxTest, WithACoilPunchNothingMoves) {
  testing::ScriptedDataMgr data;
  NoFinisher(data);
  data.current["CoilPunch"] = "True";
  Noted<CComboBox_OutputColor> color(&data, "CMB_T003_OutputColor", 4);
  EXPECT_FALSE(color.Initialize(nullptr));
  EXPECT_EQ(color.log, (std::vector<std::string>{"state 7"}));
}

// The load-setting button is moved without its title, then hidden when the
// layout lacks it; it holds its own handler's display information.
TEST(LoadSettingButtonTest, TheButtonMovesAloneAndBindsItsHandler) {
  testing::ScriptedDataMgr data;
  NoFinisher(data);
  Noted<CButton_OpenLoadSetting> button(&data, "BTN_T003_LoadSetting", 4, std::string("TAB_T003_PaperOutput"));
  EXPECT_FALSE(button.Initialize(nullptr));
  EXPECT_EQ(button.log, (std::vector<std::string>{"move 0,-12 box", "state 7"}));
  EXPECT_NE(button.GetCstHandler(), nullptr);
  EXPECT_TRUE(button.HasDspInfo());
  // Once bound, a second initialisation does nothing.
  button.log.clear();
  EXPECT_TRUE(button.Initialize(nullptr));
  EXPECT_TRUE(button.log.empty());
}

}  // namespace
}  // namespace sheetui
