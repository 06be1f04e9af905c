/*
 * Runs the data manager against a scripted model and constraint handler, checking attribute
 * queries, constraint-driven writes and calls made with nothing bound. The attribute tests plant
 * text in the model's maps and compare the HRESULT and the returned list; a macro in that text
 * goes from the model through the manager to the handler, which supplies its expansion. For
 * writes, the manager asks the handler about the change, and the tests then read the outcome from
 * the model's current options. The fixture binds model and handler before each test, while the
 * last test makes a manager of its own to see the unbound state.
 */
#include "ui/testing/fake_data_mgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/constraint_action.h"
#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/fake_model_mgr.h"

namespace sheetui::testing {
namespace {

using Kppf::testing::CstSetting;
using Values = std::vector<std::string>;

// A scripted handler that evaluates one macro and answers a plain write
// for every change, recording the changes it is asked about.
class MacroHandler : public Kppf::testing::FakeCstHandler {
 public:
  explicit MacroHandler(Kppf::testing::FakeCstScript& script) : FakeCstHandler(script, nullptr) {}
  std::vector<CstSetting> asked;

  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& options) override {
    // The feature must arrive empty, so the macro cases pass only if the manager resolves a macro
    // without naming the feature it came from.
    if (macro != "@CM_Picture" || !feature.empty()) return false;
    // Two options are offered, yet the expected answers hold only "resolved": the manager has to
    // take the first and drop the rest.
    options.insert(options.end(), {"resolved", "second"});
    return true;
  }
  std::unique_ptr<Kppf::CConstraintAction> GetActionForChange(const std::string& feature, const std::string& option,
                                                              Kppf::CWhyCstInfo&) override {
    asked.emplace_back(feature, option);
    return Kppf::CConstraintAction::Create(0);
  }
};

class TestDataMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataMgr_.SetDeviceModelMgr(&model_);
    dataMgr_.SetConstraintHandler(&handler_);
  }
  Kppf::testing::ScriptedModelMgr model_;
  // Must stay ahead of handler_, whose initialiser takes it by reference; dataMgr_ comes last so
  // that it is destroyed before the model and handler it points to.
  Kppf::testing::FakeCstScript script_;
  MacroHandler handler_{script_};
  TestDataMgr dataMgr_;
};

TEST_F(TestDataMgrTest, FeatureBitmapResolvesAMacroSecondValue) {
  struct Case {
    const char* label;
    Values stored;
    HRESULT result;
    Values answer;
  };
  // Two values come out or none: a failing row expects an empty list, so an unresolved macro also
  // discards the first value, "a".
  const Case cases[] = {
      {"macro", {"RESDLL.Pics.7", "@CM_Picture"}, S_OK, {"RESDLL.Pics.7", "resolved"}},
      {"plain", {"RESDLL.Pics.7", "RESDLL.Pics.8"}, S_OK, {"RESDLL.Pics.7", "RESDLL.Pics.8"}},
      {"extra values dropped", {"a", "b", "c"}, S_OK, {"a", "b"}},
      {"one value", {"a"}, E_FAIL, {}},
      {"unknown macro", {"a", "@CM_Other"}, E_FAIL, {}},
  };
  for (const Case& c : cases) {
    // Assignment replaces the list under the same key, so no row sees the values of the one
    // before.
    model_.featureAttributes[{"Staple", "*Bitmap:"}] = c.stored;
    Values values;
    EXPECT_EQ(dataMgr_.GetFeatureAttribute("Staple", "*Bitmap:", values), c.result) << c.label;
    EXPECT_EQ(values, c.answer) << c.label;
  }
  // Another attribute is the model's, unchanged.
  model_.featureAttributes[{"Staple", "*Other:"}] = {"a", "@CM_Picture"};
  Values values;
  EXPECT_EQ(dataMgr_.GetFeatureAttribute("Staple", "*Other:", values), S_OK);
  EXPECT_EQ(values, (Values{"a", "@CM_Picture"}));
  // A missing attribute fails as the model does.
  values.clear();
  EXPECT_TRUE(FAILED(dataMgr_.GetFeatureAttribute("Missing", "*Bitmap:", values)));
  EXPECT_TRUE(values.empty());
}

TEST_F(TestDataMgrTest, OptionBitmapAndIconSplitTheirOneValue) {
  struct Case {
    const char* keyword;
    Values stored;
    HRESULT result;
    Values answer;
  };
  // "120=@CM_Picture" is cut into "120" and "@CM_Picture", and the second half then expands to
  // "resolved". Text without "=" serves as both halves, and two stored values are refused.
  const Case cases[] = {
      {"*Bitmap:", {"120=@CM_Picture"}, S_OK, {"120", "resolved"}},
      {"*Icon:", {"120=@CM_Picture"}, S_OK, {"120", "resolved"}},
      {"*Bitmap:", {"120=RESDLL.Pics.9"}, S_OK, {"120", "RESDLL.Pics.9"}},
      {"*Bitmap:", {"a=b=c"}, S_OK, {"a", "b=c"}},  // the first "=" splits
      {"*Icon:", {"whole"}, S_OK, {"whole", "whole"}},
      {"*Bitmap:", {"1=x", "2=y"}, E_FAIL, {}},
      {"*Bitmap:", {}, E_FAIL, {}},
  };
  for (const Case& c : cases) {
    model_.optionAttributes.clear();
    // An empty list stands for a missing entry, so nothing is stored; without the clear above, the
    // previous row's "*Bitmap:" values would answer instead.
    if (!c.stored.empty()) model_.optionAttributes[{"Staple", "On", c.keyword}] = c.stored;
    Values values;
    EXPECT_EQ(dataMgr_.GetOptionAttribute("Staple", "On", c.keyword, values), c.result) << c.keyword;
    EXPECT_EQ(values, c.answer) << c.keyword;
  }
  // "*Picture:" is neither of the two split keywords, so its text must come back whole, with the
  // macro unexpanded.
  model_.optionAttributes[{"Staple", "On", "*Picture:"}] = {"1=@CM_Picture"};
  Values values;
  EXPECT_EQ(dataMgr_.GetOptionAttribute("Staple", "On", "*Picture:", values), S_OK);
  EXPECT_EQ(values, Values{"1=@CM_Picture"});
}

TEST_F(TestDataMgrTest, IntegerChangesAreTheirDecimalText) {
  model_.current["Copies"] = "1";
  // INT32_MIN is included because its magnitude does not fit in int32_t, which would trip a
  // conversion that negates first.
  const std::pair<int32_t, const char*> cases[] = {{-5, "-5"}, {0, "0"}, {12, "12"}, {INT32_MIN, "-2147483648"}};
  for (const auto& [value, text] : cases) {
    handler_.asked.clear();
    EXPECT_TRUE(dataMgr_.ExecuteConstraintActionInt("Copies", value, &handler_, nullptr)) << text;
    // Asserted rather than expected, since the next line indexes the first entry.
    ASSERT_EQ(handler_.asked.size(), 1u);
    EXPECT_EQ(handler_.asked[0], CstSetting("Copies", text));
    // The handler only returns an action, so the new text in the model shows that the action was
    // carried out.
    EXPECT_EQ(model_.current["Copies"], text);
  }
  // The owner-window form builds its own message creator.
  EXPECT_TRUE(dataMgr_.ExecuteConstraintActionIntWithMessages("Copies", 3, &handler_, nullptr));
  EXPECT_EQ(model_.current["Copies"], "3");
  EXPECT_TRUE(dataMgr_.ExecuteConstraintActionWithMessages("Copies", "4", &handler_, nullptr));
  EXPECT_EQ(model_.current["Copies"], "4");
  // Without a handler nothing is asked or written.
  EXPECT_FALSE(dataMgr_.ExecuteConstraintAction("Copies", "9", nullptr, nullptr));
  EXPECT_EQ(model_.current["Copies"], "4");
}

TEST_F(TestDataMgrTest, WithoutCollaboratorsEveryAnswerIsAFailure) {
  TestDataMgr bare;
  // Starts non-empty so that the check below proves the failing call clears it.
  std::string option = "x";
  EXPECT_EQ(bare.GetCurrentOption("Duplex", option), E_FAIL);
  EXPECT_EQ(option, "");
  std::u16string text;
  EXPECT_FALSE(bare.GetFeatureDisplayName("Duplex", text));
  EXPECT_FALSE(bare.LoadString(1000, text));
  std::list<std::string> tabs;
  EXPECT_FALSE(bare.EnumTabs("DOCPROP", tabs));
  EXPECT_EQ(bare.GetConstraintSide(), nullptr);
  EXPECT_EQ(bare.GetLayoutHandler(), nullptr);
  EXPECT_FALSE(bare.UpdateConstraints());
}

}  // namespace
}  // namespace sheetui::testing
