#include "ui/dialogs/dsp_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/constraints/cst_messages.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/testing/fake_constraint_engine.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui {
namespace {

using Kppf::testing::FakeCstHandler;
using Kppf::testing::FakeCstScript;

// Features appended to the sample's description: an edit combo box's
// feature (options and a length), a number with its range (and a length,
// which a number ignores), a free text, the warning switch, and a feature
// that the administrator fixed to its default (on a customised driver).
// The warning switch keeps its option in the user's store, so the test
// gives its default.
std::string ExtraFeatures(const std::string& warnings) {
  return R"(*CustomizedDriver: True
*Feature: EditCombo
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *MaxLength: 16
    *MinLength: 2
    *DefaultOption: First
    *Option: First
    {
        *Value: 1
    }
    *Option: Second
    {
        *Value: 2
    }
}
*Feature: Copies
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *InputType: Integer
    *MaxValue: 50
    *MinValue: -100
    *MaxLength: 3
    *DefaultOption: "1"
}
*Feature: Note
{
    *OEMDataType: TEMPORARY
    *DataType: STR(32)
    *MaxLength: 20
    *MinLength: 2
    *DefaultOption: "start"
}
*Feature: WarningDisplaying
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: )" + warnings + R"(
    *Option: Show
    {
        *Value: 1
    }
    *Option: Hide
    {
        *Value: 2
    }
}
*Feature: Locked
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *CustomizeFlag: NotChange
    *DefaultOption: Fixed
    *Option: Fixed
    {
        *Value: 1
    }
    *Option: Free
    {
        *Value: 2
    }
}
)";
}

// The data manager with a look at what the display information asks
// of it: the constraint-checked changes it is handed, the plain writes, and
// optionally scripted answers for the current option, the
// "NeedOptionUpdate" attribute and an extra option the model lists.
class WatchedDataMgr : public CDataMgr {
 public:
  struct Change {
    std::string feature;
    std::string option;
    Kppf::ICstHandler* handler;
    Kppf::CCstMessageCreator* creator;
  };
  std::vector<Change> changes;
  std::vector<std::pair<std::string, int32_t>> intChanges;
  int plainWrites = 0;
  std::optional<std::string> currentOption;
  // The "NeedOptionUpdate" answer: (result, type, byte); unset: the model's.
  struct Attribute {
    HRESULT result;
    DWORD type;
    BYTE value;
  };
  std::optional<Attribute> needOptionUpdate;
  std::string extraOption;
  bool failOptions = false;

  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, Kppf::ICstHandler* handler,
                               Kppf::CCstMessageCreator* creator) override {
    changes.push_back({feature, option, handler, creator});
    return CDataMgr::ExecuteConstraintAction(feature, option, handler, creator);
  }
  bool ExecuteConstraintActionInt(const std::string& feature, int32_t value, Kppf::ICstHandler* handler,
                                  Kppf::CCstMessageCreator* creator) override {
    intChanges.emplace_back(feature, value);
    return CDataMgr::ExecuteConstraintActionInt(feature, value, handler, creator);
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    ++plainWrites;
    return CDataMgr::SetCurrentOption(feature, option);
  }
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) override {
    ++plainWrites;
    return CDataMgr::SetCurrentOptionW(feature, option);
  }
  HRESULT SetCurrentOptionInt(const std::string& feature, int32_t value) override {
    ++plainWrites;
    return CDataMgr::SetCurrentOptionInt(feature, value);
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (!currentOption) return CDataMgr::GetCurrentOption(feature, option);
    option = *currentOption;
    return S_OK;
  }
  HRESULT GetFeatureAttributeA(const char* feature, const char* attribute, DWORD* type, const void** data,
                               DWORD* size) override {
    if (std::string(attribute) != "NeedOptionUpdate" || !needOptionUpdate)
      return CDataMgr::GetFeatureAttributeA(feature, attribute, type, data, size);
    if (FAILED(needOptionUpdate->result)) return needOptionUpdate->result;
    *type = needOptionUpdate->type;
    *data = &needOptionUpdate->value;
    *size = 1;
    return needOptionUpdate->result;
  }
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD flags) override {
    if (failOptions) return E_FAIL;
    const HRESULT hr = CDataMgr::EnumOptions(feature, options, flags);
    if (SUCCEEDED(hr) && !extraOption.empty()) options.push_back(extraOption);
    return hr;
  }
};

class DspInfoTest : public testing::SampleModelTest {
 protected:
  virtual const char* WarningDefault() { return "Hide"; }
  void SetUp() override {
    Load(ExtraFeatures(WarningDefault()));
    watched_.SetDeviceModelMgr(manager_.get());
    watched_.SetConstraintHandler(cstHandler_.get());
    watched_.SetLayoutHandler(layout_.get());
    watched_.SetResourceHandler(resources_.get());
  }
  void TearDown() override {
    fakeHandler_.reset();
    SampleModelTest::TearDown();
  }

  // A display-information object of the class the factory picks, bound to
  // `feature` over the watched data manager.
  std::unique_ptr<CDspInfo> Bound(const std::string& feature, Kppf::ICstHandler* handler = nullptr) {
    std::unique_ptr<CDspInfo> info = CreateDspInfo(&watched_, feature, handler);
    EXPECT_TRUE(info->SetFeature(feature));
    return info;
  }
  // A scripted constraint handler to hand to the display information as the
  // control's own.
  FakeCstHandler& Scripted() {
    fakeHandler_ = std::make_unique<FakeCstHandler>(script_, manager_.get());
    return *fakeHandler_;
  }
  // Each rule action on one option, from the dimmed state so that
  // "unchanged" shows; the warning display as the description's default
  // sets it.
  void CheckOptionStates(bool warnings) {
    ASSERT_EQ(Kppf::IsWarningDisplayOn(*manager_), warnings);
    struct Case {
      int32_t action;
      int32_t withWarnings;
      int32_t withoutWarnings;
    };
    const Case cases[] = {
        {0, kOptionStateDimmed, kOptionStateDimmed},
        {1, kOptionStateSilentChange, kOptionStateSilentChange},
        {2, kOptionStateChange, kOptionStateSilentChange},
        {3, kOptionStateSelection, kOptionStateSilentChange},
        {4, kOptionStateSelection, kOptionStateSelection},
        {5, kOptionStateNotAllowed, kOptionStateNotAllowed},
        {6, kOptionStateNormal, kOptionStateNormal},
        {7, kOptionStateDimmed, kOptionStateDimmed},
        {8, kOptionStateDimmed, kOptionStateDimmed},
        {9, kOptionStateHidden, kOptionStateHidden},
        {11, kOptionStateDimmed, kOptionStateDimmed},
    };
    for (const Case& c : cases) {
      const int32_t expected = warnings ? c.withWarnings : c.withoutWarnings;
      std::unique_ptr<CDspInfo> info = Bound("Duplex", &Scripted());
      script_.optionStates["Duplex"] = {{"DuplexLongEdge", Kppf::kCstActionDimOut}};
      ASSERT_TRUE(info->UpdateOptions());
      ASSERT_EQ(info->GetOptionState(1), kOptionStateDimmed);
      script_.optionStates["Duplex"] = {{"DuplexLongEdge", c.action}};
      EXPECT_EQ(info->UpdateOptions(), expected != kOptionStateDimmed) << c.action;
      EXPECT_EQ(info->GetOptionState(1), expected) << c.action;
      // Options without a record are normal.
      EXPECT_EQ(info->GetOptionState(0), kOptionStateNormal);
      EXPECT_EQ(info->GetOptionState(2), kOptionStateNormal);
    }
  }
  std::string Current(const std::string& feature) {
    std::string option;
    manager_->GetCurrentOption(feature, option);
    return option;
  }

  WatchedDataMgr watched_;
  FakeCstScript script_;
  std::unique_ptr<FakeCstHandler> fakeHandler_;
};

TEST_F(DspInfoTest, FactoryPicksTheClassFromWhatTheModelSaysOfTheFeature) {
  struct Case {
    const char* feature;
    const std::type_info& expected;
  };
  const Case cases[] = {
      {"Duplex", typeid(CDspInfo_Select)},          // options only
      {"EditCombo", typeid(CDspInfo_SelectText)},   // options and a length
      {"Copies", typeid(CDspInfo_Value)},           // a range wins over a length
      {"Note", typeid(CDspInfo_Text)},              // a length only
      {"JobOwnerName_User", typeid(CDspInfo_Text)}, // the sample's user name: a length
      {"OwnerNote", typeid(CDspInfo)},              // none of these
      {"NoSuchFeature", typeid(CDspInfo)},          // options cannot be read
  };
  for (const Case& c : cases) {
    std::unique_ptr<CDspInfo> info = CreateDspInfo(&dataMgr_, c.feature, nullptr);
    ASSERT_NE(info, nullptr) << c.feature;
    const CDspInfo& object = *info;
    EXPECT_EQ(typeid(object), c.expected) << c.feature;
    // Not bound until the first SetFeature.
    EXPECT_EQ(info->GetFeatureName(), "") << c.feature;
    EXPECT_EQ(info->GetOptionCount(), 0u) << c.feature;
  }
}

TEST_F(DspInfoTest, AFeatureWithoutOptionsIsNeverASelection) {
  // An empty option list from a model that answers success.
  class NoOptions : public WatchedDataMgr {
   public:
    HRESULT EnumOptions(const std::string&, std::vector<std::string>&, DWORD) override { return S_OK; }
  } empty;
  empty.SetDeviceModelMgr(manager_.get());
  std::unique_ptr<CDspInfo> info = CreateDspInfo(&empty, "EditCombo", nullptr);
  const CDspInfo& object = *info;
  EXPECT_EQ(typeid(object), typeid(CDspInfo_Text));  // its length still counts
}

TEST_F(DspInfoTest, BindingReadsTheDisplayNameAndTheOptionsInModelOrder) {
  std::unique_ptr<CDspInfo> info = Bound("Duplex");
  std::u16string name;
  ASSERT_TRUE(manager_->GetFeatureDisplayText("Duplex", name));
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(info->GetDisplayText(), name);
  EXPECT_EQ(info->GetFeatureName(), "Duplex");

  std::vector<std::string> options;
  ASSERT_EQ(manager_->EnumOptions("Duplex", options, 0), S_OK);
  ASSERT_EQ(info->GetOptionCount(), options.size());
  for (uint32_t i = 0; i < options.size(); ++i) {
    std::u16string text;
    manager_->GetOptionDisplayText("Duplex", options[i], text);
    EXPECT_EQ(info->GetOptionName(i), options[i]);
    EXPECT_EQ(info->GetOptionText(i), text) << options[i];
    EXPECT_EQ(info->GetOptionState(i), kOptionStateNormal);
  }
  // Indexes past the list answer nothing.
  EXPECT_EQ(info->GetOptionName(99), "");
  EXPECT_EQ(info->GetOptionText(99), u"");
}

TEST_F(DspInfoTest, RebindingTheSameFeatureKeepsDisplayTextAndState) {
  script_.featureStates["Duplex"] = Kppf::kCstActionDimOut;
  std::unique_ptr<CDspInfo> info = Bound("Duplex", &Scripted());
  ASSERT_TRUE(info->UpdateState());
  ASSERT_EQ(info->GetState(), kDspStateDisabled);
  const std::u16string text = info->GetDisplayText();

  EXPECT_FALSE(info->SetFeature("Duplex"));
  EXPECT_EQ(info->GetState(), kDspStateDisabled);
  EXPECT_EQ(info->GetDisplayText(), text);

  // Another feature resets the state and reads its own name.
  EXPECT_TRUE(info->SetFeature("Resolution"));
  EXPECT_EQ(info->GetState(), kDspStateNormal);
  EXPECT_NE(info->GetDisplayText(), text);
}

TEST_F(DspInfoTest, FeatureStateMapsToDisplayState) {
  struct Case {
    int32_t answer;
    int32_t expected;  // from a hidden control
  };
  const Case cases[] = {
      {0, kDspStateNormal},  {1, kDspStateHidden},   {2, kDspStateHidden},   {3, kDspStateHidden},
      {4, kDspStateHidden},  {5, kDspStateHidden},   {6, kDspStateNormal},   {7, kDspStateChecked},
      {8, kDspStateDisabled}, {9, kDspStateHidden},  {10, kDspStateHidden},  {-1, kDspStateHidden},
  };
  for (const Case& c : cases) {
    script_.featureStates["Duplex"] = Kppf::kCstActionHide;
    std::unique_ptr<CDspInfo> info = Bound("Duplex", &Scripted());
    ASSERT_TRUE(info->UpdateState());
    ASSERT_EQ(info->GetState(), kDspStateHidden);
    script_.featureStates["Duplex"] = c.answer;
    EXPECT_EQ(info->UpdateState(), c.expected != kDspStateHidden) << c.answer;
    EXPECT_EQ(info->GetState(), c.expected) << c.answer;
  }
}

TEST_F(DspInfoTest, WithoutItsOwnHandlerTheDataManagersIsAsked) {
  std::unique_ptr<CDspInfo> own = Bound("Duplex", &Scripted());
  std::unique_ptr<CDspInfo> shared = Bound("Duplex");
  EXPECT_EQ(own->GetConstraintSide(), fakeHandler_.get());
  EXPECT_EQ(shared->GetConstraintSide(), cstHandler_.get());

  // Without any handler a feature is normal.
  CDataMgr bare;
  bare.SetDeviceModelMgr(manager_.get());
  std::unique_ptr<CDspInfo> alone = CreateDspInfo(&bare, "Duplex", nullptr);
  alone->SetFeature("Duplex");
  EXPECT_EQ(alone->GetConstraintSide(), nullptr);
  EXPECT_FALSE(alone->UpdateState());
  EXPECT_EQ(alone->GetState(), kDspStateNormal);
  EXPECT_FALSE(alone->UpdateOptions());
}


class DspInfoWarningsShownTest : public DspInfoTest {
 protected:
  const char* WarningDefault() override { return "Show"; }
};

TEST_F(DspInfoTest, RuleActionMapsToOptionStateWithoutWarnings) { CheckOptionStates(false); }
TEST_F(DspInfoWarningsShownTest, RuleActionMapsToOptionStateWithWarnings) { CheckOptionStates(true); }

TEST_F(DspInfoTest, AnOptionWithoutARecordBecomesNormalAgain) {
  std::unique_ptr<CDspInfo> info = Bound("Duplex", &Scripted());
  script_.optionStates["Duplex"] = {{"None", Kppf::kCstActionHide}, {"DuplexShortEdge", Kppf::kCstActionNotAllow}};
  ASSERT_TRUE(info->UpdateOptions());
  EXPECT_EQ(info->GetOptionState(0), kOptionStateHidden);
  EXPECT_EQ(info->GetOptionState(2), kOptionStateNotAllowed);
  script_.optionStates.clear();
  EXPECT_TRUE(info->UpdateOptions());
  for (uint32_t i = 0; i < info->GetOptionCount(); ++i) EXPECT_EQ(info->GetOptionState(i), kOptionStateNormal) << i;
  EXPECT_FALSE(info->UpdateOptions());
}

TEST_F(DspInfoTest, HidingTheOptionAFeatureIsFixedToLeavesItsState) {
  std::unique_ptr<CDspInfo> info = Bound("Locked", &Scripted());
  ASSERT_EQ(info->GetOptionName(0), "Fixed");
  script_.optionStates["Locked"] = {{"Fixed", Kppf::kCstActionHide}, {"Free", Kppf::kCstActionHide}};
  EXPECT_TRUE(info->UpdateOptions());
  EXPECT_EQ(info->GetOptionState(0), kOptionStateNormal);
  EXPECT_EQ(info->GetOptionState(1), kOptionStateHidden);
}

// A selection whose option states the test sets directly.
class Options : public CDspInfo_Select {
 public:
  Options(Kppf::IDataMgr* dataMgr, const std::vector<int32_t>& states) : CDspInfo_Select(dataMgr, nullptr) {
    for (size_t i = 0; i < states.size(); ++i) AddOption("o" + std::to_string(i), u"", states[i]);
  }
};

TEST_F(DspInfoTest, VisiblePositionsSkipHiddenEntries) {
  const int32_t H = kOptionStateHidden;
  struct Case {
    std::vector<int32_t> states;
    uint32_t position;
    uint32_t index;
  };
  const Case cases[] = {
      {{H, 0, H, 0, 0}, 2, 4},
      {{H, 0, H, 0, 0}, 0, 1},
      {{H, 0, H, 0, 0}, 1, 3},
      {{H, 0, H, 0, H}, 2, 0},  // only two visible
      {{4, 6, 1}, 2, 2},        // only hidden ones are skipped
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    Options info(&dataMgr_, c.states);
    EXPECT_EQ(info.VisibleToIndex(c.position), c.index) << c.position;
  }
  Options info(&dataMgr_, {H, 0, H, 0, 0});
  EXPECT_EQ(info.CountVisibleOptions(5), 3u);
  EXPECT_EQ(info.CountVisibleOptions(3), 1u);
  EXPECT_EQ(info.CountVisibleOptions(99), 3u);
  EXPECT_EQ(info.CountVisibleOptions(0), 0u);
}

TEST_F(DspInfoTest, NextSelectableIndexWrapsToTheFirstEntry) {
  struct Case {
    std::vector<int32_t> states;
    uint32_t selected;
    uint32_t next;
  };
  const Case cases[] = {
      {{0, 4, 6, 0}, 3, 0},  // wraps past the end
      {{0, 4, 1, 0}, 0, 2},  // silent change is selectable
      {{0, 2, 3, 4, 6, 7}, 0, 0},  // none other: the selected one
      {{4, 0, 7}, 1, 1},
      {{7, 7, 0}, 2, 2},
      {{0, 1}, 2, 0},  // nothing selected: from the first entry
      {{4, 1}, 2, 1},
  };
  for (const Case& c : cases) {
    Options info(&dataMgr_, c.states);
    info.SetSelectedIndex(c.selected);
    EXPECT_EQ(info.NextSelectableIndex(), c.next) << c.selected;
  }
}

TEST_F(DspInfoTest, FindOptionByTextMatchesExactly) {
  Options info(&dataMgr_, {});
  info.AddOption("a", u"Letter", 0);
  info.AddOption("b", u"A4", 0);
  info.AddOption("c", u"A4", 0);
  EXPECT_EQ(info.FindOptionByText(u"A4"), 1u);
  EXPECT_EQ(info.FindOptionByText(u"a4"), 0u);
  EXPECT_EQ(info.FindOptionByText(u"Legal"), 0u);
  info.SetSelectedIndex(2);
  info.ClearOptions();
  EXPECT_EQ(info.GetOptionCount(), 0u);
  EXPECT_EQ(info.GetSelectedIndex(), 0u);
}

TEST_F(DspInfoTest, NeedOptionUpdateFalseKeepsTheOptionsOfTheSameFeature) {
  using Attribute = WatchedDataMgr::Attribute;
  struct Case {
    const char* label;
    Attribute need;
    bool reloaded;
  };
  const Case cases[] = {
      {"false", {S_OK, kADT_BOOL, 0}, false},
      {"true", {S_OK, kADT_BOOL, 1}, true},
      {"missing", {E_FAIL, 0, 0}, true},
      {"not a boolean", {S_OK, kADT_ASCII, 0}, true},
  };
  for (const Case& c : cases) {
    watched_.extraOption.clear();
    watched_.needOptionUpdate = c.need;
    std::unique_ptr<CDspInfo> info = Bound("Duplex");
    const uint32_t count = info->GetOptionCount();
    info->SetSelectedIndex(2);
    watched_.extraOption = "Extra";
    EXPECT_EQ(info->SetFeature("Duplex"), c.reloaded) << c.label;
    EXPECT_EQ(info->GetOptionCount(), c.reloaded ? count + 1 : count) << c.label;
    EXPECT_EQ(info->GetSelectedIndex(), 2u) << c.label;  // the index stays
    // An unchanged list is not taken again.
    EXPECT_FALSE(info->SetFeature("Duplex")) << c.label;
  }
  watched_.needOptionUpdate.reset();
  watched_.extraOption.clear();
}

TEST_F(DspInfoTest, AFailedOptionReadKeepsTheHeldList) {
  std::unique_ptr<CDspInfo> info = Bound("Duplex");
  const uint32_t count = info->GetOptionCount();
  ASSERT_GT(count, 0u);
  watched_.failOptions = true;
  EXPECT_FALSE(static_cast<CDspInfo_Select&>(*info).ReloadOptions());
  EXPECT_EQ(info->GetOptionCount(), count);
  // A new feature whose options cannot be read is bound with the old list.
  EXPECT_TRUE(info->SetFeature("Resolution"));
  EXPECT_EQ(info->GetOptionName(0), "None");
  watched_.failOptions = false;
  EXPECT_TRUE(static_cast<CDspInfo_Select&>(*info).ReloadOptions());
  EXPECT_EQ(info->GetOptionName(0), "DPI600");
}

TEST_F(DspInfoTest, SelectionFollowsTheModelsCurrentOption) {
  std::unique_ptr<CDspInfo> info = Bound("Duplex");
  ASSERT_EQ(manager_->SetCurrentOption("Duplex", "DuplexShortEdge"), S_OK);
  EXPECT_TRUE(info->SyncFromModel());
  EXPECT_EQ(info->GetSelectedIndex(), 2u);
  EXPECT_FALSE(info->SyncFromModel());

  watched_.currentOption = "NotListed";
  EXPECT_TRUE(info->SyncFromModel());
  EXPECT_EQ(info->GetSelectedIndex(), 0u);
  watched_.currentOption.reset();
}

TEST_F(DspInfoTest, ApplyToModelWritesOnlyAChangedSelection) {
  std::unique_ptr<CDspInfo> info = Bound("Duplex");
  info->SyncFromModel();
  const int before = watched_.plainWrites;
  EXPECT_FALSE(info->ApplyToModel());
  EXPECT_EQ(watched_.plainWrites, before);

  info->SetSelectedIndex(1);
  EXPECT_EQ(Current("Duplex"), "None");  // storing writes nothing
  EXPECT_TRUE(info->ApplyToModel());
  EXPECT_EQ(Current("Duplex"), "DuplexLongEdge");
  EXPECT_TRUE(watched_.changes.empty());  // a plain write
}

// The sample's main constraint handler, with the first option of Duplex
// hidden.
class HidingHandler : public Kppf::CCstHandler {
 public:
  using Kppf::CCstHandler::CCstHandler;
  bool GetConstrainedOptions(const DEVMODEW*, DWORD, const std::string& feature, Kppf::CCstOptionsInfo& info) override {
    if (feature == "Duplex") info.Add("None", Kppf::kCstActionHide, "");
    return true;
  }
};

TEST_F(DspInfoTest, SelectIndexGoesThroughTheConstraintEngineWithTheMessageCreator) {
  HidingHandler hider(description_.get());
  hider.Init(manager_.get());
  std::unique_ptr<CDspInfo> info = Bound("Duplex", &hider);
  info->UpdateOptions();
  info->SyncFromModel();
  ASSERT_EQ(info->GetSelectedIndex(), 0u);

  // Visible position 1 is the third entry.
  Kppf::CCstMessageCreator creator(&watched_, u"", nullptr);
  EXPECT_TRUE(info->SelectIndex(&creator, 1));
  ASSERT_EQ(watched_.changes.size(), 1u);
  EXPECT_EQ(watched_.changes[0].feature, "Duplex");
  EXPECT_EQ(watched_.changes[0].option, "DuplexShortEdge");
  EXPECT_EQ(watched_.changes[0].handler, &hider);
  EXPECT_EQ(watched_.changes[0].creator, &creator);
  EXPECT_EQ(info->GetSelectedIndex(), 2u);
  EXPECT_EQ(Current("Duplex"), "DuplexShortEdge");
  EXPECT_EQ(watched_.plainWrites, 0);

  // The selected entry again: nothing is asked.
  EXPECT_FALSE(info->SelectIndex(&creator, 1));
  EXPECT_EQ(watched_.changes.size(), 1u);
}

TEST_F(DspInfoTest, RangeAndDigitsOfANumber) {
  std::unique_ptr<CDspInfo> info = Bound("Copies");
  EXPECT_EQ(info->GetMaxValue(), 50);
  EXPECT_EQ(info->GetMinValue(), -100);
  EXPECT_EQ(info->GetMaxLength(), 4u);  // "-100"
  EXPECT_EQ(info->GetMinLength(), 1u);
  EXPECT_EQ(info->GetOptionCount(), 0u);
}

TEST_F(DspInfoTest, ANumberFollowsTheModelAndAppliesThroughTheConstraintEngine) {
  std::unique_ptr<CDspInfo> info = Bound("Copies");
  EXPECT_TRUE(info->SyncFromModel());
  EXPECT_EQ(info->GetValue(), 1);
  EXPECT_FALSE(info->SyncFromModel());

  Kppf::CCstMessageCreator creator(&watched_, u"", nullptr);
  EXPECT_TRUE(info->ApplyValue(&creator, -12));
  ASSERT_EQ(watched_.intChanges.size(), 1u);
  EXPECT_EQ(watched_.intChanges[0], (std::pair<std::string, int32_t>("Copies", -12)));
  ASSERT_EQ(watched_.changes.size(), 1u);
  EXPECT_EQ(watched_.changes[0].option, "-12");
  EXPECT_EQ(watched_.changes[0].creator, &creator);
  EXPECT_EQ(Current("Copies"), "-12");
  EXPECT_FALSE(info->ApplyValue(&creator, -12));
  EXPECT_EQ(watched_.intChanges.size(), 1u);

  // A plain write of a stored value.
  info->SetValue(7);
  EXPECT_TRUE(info->ApplyToModel());
  EXPECT_EQ(Current("Copies"), "7");
  EXPECT_FALSE(info->ApplyToModel());
}

TEST_F(DspInfoTest, AFreeTextFollowsTheModelAndWritesOnlyAChange) {
  std::unique_ptr<CDspInfo> info = Bound("Note");
  EXPECT_EQ(info->GetMaxLength(), 20u);
  EXPECT_EQ(info->GetMinLength(), 2u);
  EXPECT_TRUE(info->SyncFromModel());
  EXPECT_EQ(info->GetText(), u"start");
  EXPECT_FALSE(info->SyncFromModel());

  const int before = watched_.plainWrites;
  EXPECT_FALSE(info->ApplyToModel());
  EXPECT_EQ(watched_.plainWrites, before);
  info->SetText(u"hello");
  EXPECT_TRUE(info->ApplyToModel());
  EXPECT_EQ(Current("Note"), "hello");
  EXPECT_FALSE(info->ApplyToModel());
}

TEST_F(DspInfoTest, AnEditComboHoldsOptionsAndAText) {
  std::unique_ptr<CDspInfo> info = Bound("EditCombo");
  EXPECT_EQ(info->GetOptionCount(), 2u);
  EXPECT_EQ(info->GetMaxLength(), 16u);
  EXPECT_EQ(info->GetMinLength(), 2u);

  EXPECT_TRUE(info->SyncFromModel());
  EXPECT_EQ(info->GetText(), u"First");
  // The model's text unchanged: nothing is selected.
  EXPECT_FALSE(info->SyncFromModel());
  EXPECT_EQ(info->GetSelectedIndex(), info->GetOptionCount());

  // A text that an entry shows selects that entry.
  CDspInfo_SelectText combo(&watched_, nullptr);
  ASSERT_TRUE(combo.SetFeature("EditCombo"));
  combo.ClearOptions();
  combo.AddOption("First", u"One", 0);
  combo.AddOption("Second", u"Second", 0);
  EXPECT_TRUE(combo.SyncFromModel());
  EXPECT_EQ(combo.GetSelectedIndex(), 2u);  // "First" is no entry's text
  ASSERT_EQ(manager_->SetCurrentOption("EditCombo", "Second"), S_OK);
  EXPECT_TRUE(combo.SyncFromModel());
  EXPECT_EQ(combo.GetSelectedIndex(), 1u);

  combo.SetText(u"Typed");
  EXPECT_TRUE(combo.ApplyToModel());
  EXPECT_EQ(Current("EditCombo"), "Typed");
}

TEST_F(DspInfoTest, UpdateRunsAllThreeSteps) {
  std::unique_ptr<CDspInfo> info = CreateDspInfo(&watched_, "Duplex", &Scripted());
  script_.featureStates["Duplex"] = Kppf::kCstActionCheck;
  script_.optionStates["Duplex"] = {{"None", Kppf::kCstActionNotAllow}};
  EXPECT_TRUE(info->Update("Duplex"));
  EXPECT_EQ(info->GetState(), kDspStateChecked);
  EXPECT_EQ(info->GetOptionState(0), kOptionStateNotAllowed);
  EXPECT_FALSE(info->Update("Duplex"));
  // Only the state changed: still a change.
  script_.featureStates["Duplex"] = Kppf::kCstActionShow;
  EXPECT_TRUE(info->Update("Duplex"));
  EXPECT_EQ(info->GetState(), kDspStateNormal);
}

// Every control of the sample's sheets that is bound to a feature, found
// through the data manager's layout questions as a page finds them.
TEST_F(DspInfoTest, TheSampleLayoutsControlsShowTheirFeatures) {
  std::list<std::string> pages;
  ASSERT_TRUE(dataMgr_.EnumLayoutTree("Root", pages, true));
  std::vector<std::string> pending(pages.begin(), pages.end());
  std::map<std::string, std::string> bound;  // control -> feature
  while (!pending.empty()) {
    const std::string item = pending.back();
    pending.pop_back();
    std::list<std::string> children;
    ASSERT_TRUE(dataMgr_.EnumLayout(item, children, true)) << item;
    pending.insert(pending.end(), children.begin(), children.end());
    std::string feature;
    if (dataMgr_.GetLayoutLevel(item) > 1 && dataMgr_.GetFeature(item, feature)) bound[item] = feature;
  }
  ASSERT_FALSE(bound.empty());
  int selections = 0;
  for (const auto& [control, feature] : bound) {
    std::unique_ptr<CDspInfo> info = CreateDspInfo(&dataMgr_, feature, nullptr);
    ASSERT_NE(info, nullptr) << control;
    EXPECT_TRUE(info->Update(feature)) << control;
    info->SyncFromModel();
    EXPECT_EQ(info->GetState(), kDspStateNormal) << control;  // the sample has no rules
    std::vector<std::string> options;
    if (FAILED(manager_->EnumOptions(feature, options, 0)) || options.empty()) continue;
    ++selections;
    ASSERT_EQ(info->GetOptionCount(), options.size()) << control;
    EXPECT_FALSE(info->GetDisplayText().empty()) << control;
    // A feature kept in the printer data (the device-information dialog's
    // bidirectional communication) has no option before the printer's
    // settings are read, which this model never does; one kept only in the
    // plug-in's own DEVMODE section (the job tabs' job type) none before a
    // DEVMODE of the plug-in is read, which this model never does either.
    std::vector<std::string> kept;
    if (Current(feature).empty() && SUCCEEDED(manager_->GetFeatureAttribute(feature, "*OEMDataType:", kept)) &&
        !kept.empty() && (kept.front() == "EXTERNAL_PRINTERDATA" || kept.front() == "OEMDM_MUST"))
      continue;
    // The sample's current options are options of their features (a public
    // field's option maps back to the feature's own name), and the entry of
    // the current option is the one selected.
    const auto listed = std::find(options.begin(), options.end(), Current(feature));
    ASSERT_NE(listed, options.end()) << control << " " << Current(feature);
    EXPECT_EQ(info->GetSelectedIndex(), static_cast<uint32_t>(listed - options.begin())) << control;
  }
  EXPECT_GT(selections, 0);
}

TEST(DspInfoParseTest, DecimalNumbersOfTheLayoutKeys) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"50", 50},          {"-100", -100},       {"  +7", 7},           {"12ab", 12},
      {"abc", 0},          {"", 0},              {"-", 0},              {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},                 {"-2147483648", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},      {"99999999999999999999", INT32_MAX},
      {"1 2", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace sheetui
