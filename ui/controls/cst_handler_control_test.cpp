#include "ui/controls/cst_handler_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/dialogs/dsp_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// The main constraint handler: answers one state for every feature and
// notes each feature it was asked for.
class MainHandler : public Kppf::CCstHandler_Override {
 public:
  MainHandler() : CCstHandler_Override(nullptr) {}
  int32_t GetFeatureState(const std::string& feature) override {
    asked.push_back(feature);
    return state;
  }
  int32_t state = Kppf::kCstActionNone;
  std::vector<std::string> asked;
};

// The settings as a control's data manager reads them. The texts of
// `wideOnly` features cannot be read narrow (only as UTF-16), as the text
// settings of the address dialogs.
class Model : public testing::ScriptedDataMgr {
 public:
  Kppf::ICstHandler* GetConstraintSide() override { return &main; }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (wideOnly.count(feature)) {
      option.clear();
      return E_FAIL;
    }
    return ScriptedDataMgr::GetCurrentOption(feature, option);
  }
  MainHandler main;
  std::set<std::string> wideOnly;
};

using MakeHandler = std::function<std::unique_ptr<CCstHandler_Control>(Kppf::IDataMgr*)>;

template <class Handler>
MakeHandler Maker() {
  return [](Kppf::IDataMgr* dataMgr) { return std::make_unique<Handler>(dataMgr); };
}

struct Case {
  const char* what;
  MakeHandler make;
  const char* feature;
  std::optional<std::string> value;  // none: the setting cannot be read
  int32_t mainState;
  int32_t expected;
};

constexpr int32_t kNone = Kppf::kCstActionNone;
constexpr int32_t kGrey = Kppf::kCstActionDimOut;
constexpr int32_t kHide = Kppf::kCstActionHide;
constexpr int32_t kCheck = Kppf::kCstActionCheck;

// Each handler's condition, met and not met, with the main handler's
// answer the one kept when it is not met.
TEST(ControlConstraintHandlers, ReplaceTheMainAnswerWhileTheirConditionHolds) {
  const std::vector<Case> cases = {
      {"general graphics hide", Maker<CCstHandler_GraphicsMode>(), "GraphicsMode", "General", kNone, kHide},
      {"expert graphics keep", Maker<CCstHandler_GraphicsMode>(), "GraphicsMode", "Expert", kGrey, kGrey},
      {"no graphics mode", Maker<CCstHandler_GraphicsMode>(), "GraphicsMode", std::nullopt, kCheck, kCheck},
      {"not adjusted hides", Maker<CCstHandler_PrintPositionUnits>(), "PrintPosition", "NotAdjust", kGrey, kHide},
      {"adjusted keeps", Maker<CCstHandler_PrintPositionUnits>(), "PrintPosition", "Adjust", kNone, kNone},
      {"no print position", Maker<CCstHandler_PrintPositionUnits>(), "PrintPosition", std::nullopt, kGrey, kGrey},
      {"finishing not booklet", Maker<CCstHandler_BookletFinishingUnits>(), "PageLayout", "Nup", kNone, kGrey},
      {"finishing booklet", Maker<CCstHandler_BookletFinishingUnits>(), "PageLayout", "Booklet", kHide, kHide},
      {"finishing no layout", Maker<CCstHandler_BookletFinishingUnits>(), "PageLayout", std::nullopt, kNone, kNone},
      {"creation not booklet", Maker<CCstHandler_BookletCreationUnits>(), "PageLayout", "Poster", kCheck, kGrey},
      {"creation no layout", Maker<CCstHandler_BookletCreationUnits>(), "PageLayout", std::nullopt, kCheck, kCheck},
      {"finishing text off", Maker<CCstHandler_BookletFinishingUnitsText>(), "CenterMargin", "Off", kNone, kGrey},
      {"finishing text on", Maker<CCstHandler_BookletFinishingUnitsText>(), "CenterMargin", "On", kNone, kNone},
      {"creation text off", Maker<CCstHandler_BookletCreationUnitsText>(), "CenterMargin", "Off", kHide, kGrey},
      {"creation text unread", Maker<CCstHandler_BookletCreationUnitsText>(), "CenterMargin", std::nullopt, kHide,
       kHide},
      {"shift template", Maker<CCstHandler_TabMarginShift>(), "TabMarginShift", "Letter", kNone, kGrey},
      {"shift custom", Maker<CCstHandler_TabMarginShift>(), "TabMarginShift", "Custom", kNone, kNone},
      {"shift unreadable", Maker<CCstHandler_TabMarginShift>(), "TabMarginShift", std::nullopt, kNone, kGrey},
      {"creep off", Maker<CCstHandler_CreepSettingUnits>(), "Creep", "Off", kNone, kGrey},
      {"creep on", Maker<CCstHandler_CreepSettingUnits>(), "Creep", "On", kHide, kHide},
      {"no creep", Maker<CCstHandler_CreepSettingUnits>(), "Creep", std::nullopt, kNone, kNone},
      {"empty address", Maker<CCstHandler_EmailAddressOk>(), "EMailAddress", "", kNone, kGrey},
      {"an address", Maker<CCstHandler_EmailAddressOk>(), "EMailAddress", "a@b.example", kNone, kNone},
      {"one character", Maker<CCstHandler_EmailAddressOk>(), "EMailAddress", "x", kHide, kHide},
      {"no address", Maker<CCstHandler_EmailAddressOk>(), "EMailAddress", std::nullopt, kNone, kGrey},
      {"empty web address", Maker<CCstHandler_URLOk>(), "SpecifyURL", "", kNone, kGrey},
      {"a web address", Maker<CCstHandler_URLOk>(), "SpecifyURL", "https://\xC3\xA9.example/", kNone, kNone},
  };
  for (const Case& c : cases) {
    Model model;
    model.wideOnly = {"EMailAddress", "SpecifyURL"};
    if (c.value) model.current[c.feature] = *c.value;
    model.main.state = c.mainState;
    std::unique_ptr<CCstHandler_Control> handler = c.make(&model);
    EXPECT_EQ(handler->GetFeatureState("BoundFeature"), c.expected) << c.what;
    // The main handler was asked, for the feature asked about, even when
    // its answer was replaced.
    EXPECT_EQ(model.main.asked, std::vector<std::string>{"BoundFeature"}) << c.what;
  }
}

// The handler wraps the data manager's constraint side, answers the same
// whatever feature it is asked about, and follows the setting as it
// changes.
TEST(ControlConstraintHandlers, FollowTheSettingForAnyFeatureAskedAbout) {
  Model model;
  CCstHandler_EmailAddressOk handler(&model);
  EXPECT_EQ(handler.GetBaseHandler(), &model.main);
  model.current["EMailAddress"] = "";
  for (const char* feature : {"EMailAddress", "OK", ""}) EXPECT_EQ(handler.GetFeatureState(feature), kGrey) << feature;
  model.current["EMailAddress"] = "m";
  for (const char* feature : {"EMailAddress", "OK", ""}) EXPECT_EQ(handler.GetFeatureState(feature), kNone) << feature;
  EXPECT_EQ(model.main.asked, (std::vector<std::string>{"EMailAddress", "OK", "", "EMailAddress", "OK", ""}));
}

// Given to a display information as its constraint side, the handler's
// answers become display states: grey disables, hide hides.
TEST(ControlConstraintHandlers, TurnIntoTheDisplayStatesOfTheControl) {
  Model model;
  model.current["GraphicsMode"] = "General";
  model.current["Creep"] = "Off";
  CCstHandler_GraphicsMode graphics(&model);
  CCstHandler_CreepSettingUnits creep(&model);
  CDspInfo hidden(&model, &graphics);
  CDspInfo greyed(&model, &creep);
  hidden.Update("RGBColorCorrection");
  greyed.Update("CreepUnits");
  EXPECT_EQ(hidden.GetState(), kDspStateHidden);
  EXPECT_EQ(greyed.GetState(), kDspStateDisabled);
  model.current["GraphicsMode"] = "Expert";
  model.current["Creep"] = "On";
  model.main.state = kCheck;
  EXPECT_TRUE(hidden.UpdateState());
  EXPECT_TRUE(greyed.UpdateState());
  EXPECT_EQ(hidden.GetState(), kDspStateChecked);
  EXPECT_EQ(greyed.GetState(), kDspStateChecked);
}

// Without a data manager nothing can be read and nothing is wrapped: the
// conditions that hold for an unreadable setting still hold.
TEST(ControlConstraintHandlers, WithoutADataManagerOnlyUnreadableConditionsHold) {
  EXPECT_EQ(CCstHandler_TabMarginShift(nullptr).GetFeatureState("TabMarginShiftUnit"), kGrey);
  EXPECT_EQ(CCstHandler_URLOk(nullptr).GetFeatureState("OK"), kGrey);
  EXPECT_EQ(CCstHandler_GraphicsMode(nullptr).GetFeatureState("List"), kNone);
  EXPECT_EQ(CCstHandler_BookletFinishingUnits(nullptr).GetFeatureState("Units"), kNone);
}

}  // namespace
}  // namespace sheetui
