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
