/*
 * Tests the data manager with scripted collaborators, then with real ones. The first fixture gives
 * it a scripted model and a macro-evaluating constraint handler, and checks how picture attributes
 * are split and resolved and how a checked change gets from handler to model. The second gives it
 * a write-recording model and a recording core UI, so each write of the printer memory shows up on
 * exactly one side or on neither. The last fixture loads the sample model and compares the
 * facade's answers with those of the objects behind it. Because collaborators are borrowed, a test
 * must keep them alive while its data manager uses them.
 */
#include "ui/entry/data_mgr.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/constraint_action.h"
#include "framework/model/description_resources.h"
#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/fake_model_mgr.h"
#include "host/core_ui/core_ui_objects.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui {
namespace {

using Kppf::testing::CstSetting;
using Values = std::vector<std::string>;

// A scripted handler that evaluates one macro and answers a plain write
// for every change, recording the changes it is asked about.
class MacroHandler : public Kppf::testing::FakeCstHandler {
 public:
  explicit MacroHandler(Kppf::testing::FakeCstScript& script) : FakeCstHandler(script, nullptr) {}
  // Grows with each change put to this handler; a test that counts entries over several changes
  // clears it first.
  std::vector<CstSetting> asked;

  // Refusing a non-empty feature pins down how pictures are resolved: the data manager must
  // evaluate their macro with an empty feature name, or each macro case fails.
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& options) override {
    if (!feature.empty()) return false;
    // Success with no values forces the caller to check the list as well as the returned flag;
    // relying on the flag alone would read the first element of an empty vector.
    if (macro == "@CM_Empty") return true;  // defined, but gives no value
    if (macro != "@CM_Picture") return false;
    // Two values are given so that a test can tell "takes the first" from "takes the last" or
    // "takes all": only "resolved" may appear in an answer.
    options.insert(options.end(), {"resolved", "second"});
    return true;
  }
  std::unique_ptr<Kppf::CConstraintAction> GetActionForChange(const std::string& feature, const std::string& option,
                                                              Kppf::CWhyCstInfo&) override {
    asked.emplace_back(feature, option);
    return Kppf::CConstraintAction::Create(0);
  }
};

// Leaves the layout handler, resource handler and core UI unset, so tests here can use only what
// the model and constraint handler serve.
class CDataMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataMgr_.SetDeviceModelMgr(&model_);
    dataMgr_.SetConstraintHandler(&handler_);
  }
  Kppf::testing::ScriptedModelMgr model_;
  Kppf::testing::FakeCstScript script_;
  // Must stay declared after script_, which it is constructed from. Both stand before dataMgr_, so
  // they also outlive it at teardown.
  MacroHandler handler_{script_};
  CDataMgr dataMgr_;
};

// Calls the general GetFeatureAttribute, not GetFeatureBitmap, so the test also covers the choice
// made on the keyword "*Bitmap:".
TEST_F(CDataMgrTest, FeatureBitmapResolvesAMacroSecondValue) {
  struct Case {
    const char* label;
    Values stored;
    HRESULT result;
    Values answer;
  };
  // Position decides what happens to a value. In {"RESDLL.Pics.7", "@CM_Picture"} the second is a
  // macro and becomes "resolved", while {"@CM_Picture", "b"} comes back untouched because the
  // macro stands first. {"a", "b", "c"} shrinks to two values, and {"a"} alone is a failure, not a
  // half answer.
  const Case cases[] = {
      {"macro", {"RESDLL.Pics.7", "@CM_Picture"}, S_OK, {"RESDLL.Pics.7", "resolved"}},
      {"plain", {"RESDLL.Pics.7", "RESDLL.Pics.8"}, S_OK, {"RESDLL.Pics.7", "RESDLL.Pics.8"}},
      {"extra values dropped", {"a", "b", "c"}, S_OK, {"a", "b"}},
      {"one value", {"a"}, E_FAIL, {}},
      {"unknown macro", {"a", "@CM_Other"}, E_FAIL, {}},
      {"macro without value", {"a", "@CM_Empty"}, E_FAIL, {}},
      {"first value never resolved", {"@CM_Picture", "b"}, S_OK, {"@CM_Picture", "b"}},
  };
  for (const Case& c : cases) {
    model_.featureAttributes[{"Staple", "*Bitmap:"}] = c.stored;
    // Fresh for each case, since values are appended: leftovers of an earlier case would spoil the
    // comparison. It also lets the failing rows show that nothing was appended.
    Values values;
    EXPECT_EQ(dataMgr_.GetFeatureAttribute("Staple", "*Bitmap:", values), c.result) << c.label;
    EXPECT_EQ(values, c.answer) << c.label;
  }
  // Another attribute is the model's, unchanged.
  model_.featureAttributes[{"Staple", "*Other:"}] = {"a", "@CM_Picture"};
  Values values;
  EXPECT_EQ(dataMgr_.GetFeatureAttribute("Staple", "*Other:", values), S_OK);
  // The macro text survives because only the picture keywords trigger resolving. The extra
  // parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(values, (Values{"a", "@CM_Picture"}));
  // A missing attribute fails as the model does.
  values.clear();
  // Only failure is checked, not a particular code, because the code is the model's own and is
  // passed through.
  EXPECT_TRUE(FAILED(dataMgr_.GetFeatureAttribute("Missing", "*Bitmap:", values)));
  EXPECT_TRUE(values.empty());
}

TEST_F(CDataMgrTest, OptionBitmapAndIconSplitTheirOneValue) {
  struct Case {
    const char* keyword;
    Values stored;
    HRESULT result;
    Values answer;
  };
  // The split comes before the resolving: "120=@CM_Picture" gives "120" and "@CM_Picture", and
  // then only the right part is looked up. "120=" is valid and gives an empty right part, which is
  // not a macro. Two stored values fail even though each could be split, because an option's
  // picture must be a single value.
  const Case cases[] = {
      {"*Bitmap:", {"120=@CM_Picture"}, S_OK, {"120", "resolved"}},
      {"*Icon:", {"120=@CM_Picture"}, S_OK, {"120", "resolved"}},
      {"*Bitmap:", {"120=RESDLL.Pics.9"}, S_OK, {"120", "RESDLL.Pics.9"}},
      {"*Bitmap:", {"a=b=c"}, S_OK, {"a", "b=c"}},  // the first "=" splits
      {"*Icon:", {"whole"}, S_OK, {"whole", "whole"}},
      // No "=": the whole text is both parts, only the right one resolved.
      {"*Icon:", {"@CM_Picture"}, S_OK, {"@CM_Picture", "resolved"}},
      {"*Bitmap:", {"120="}, S_OK, {"120", ""}},
      {"*Bitmap:", {"120=@CM_Empty"}, E_FAIL, {}},
      {"*Bitmap:", {"120=@CM_Other"}, E_FAIL, {}},
      {"*Bitmap:", {"1=x", "2=y"}, E_FAIL, {}},
      {"*Bitmap:", {}, E_FAIL, {}},
  };
  for (const Case& c : cases) {
    model_.optionAttributes.clear();
    // A row with no stored values leaves the attribute out of the model altogether, so its E_FAIL
    // is the answer for a missing attribute, not for an empty list.
    if (!c.stored.empty()) model_.optionAttributes[{"Staple", "On", c.keyword}] = c.stored;
    Values values;
    EXPECT_EQ(dataMgr_.GetOptionAttribute("Staple", "On", c.keyword, values), c.result) << c.keyword;
    EXPECT_EQ(values, c.answer) << c.keyword;
  }
  model_.optionAttributes[{"Staple", "On", "*Picture:"}] = {"1=@CM_Picture"};
  Values values;
  EXPECT_EQ(dataMgr_.GetOptionAttribute("Staple", "On", "*Picture:", values), S_OK);
  // With any other keyword neither step happens: the "=" stays in place and the macro is not
  // looked up.
  EXPECT_EQ(values, Values{"1=@CM_Picture"});
}

TEST_F(CDataMgrTest, IntegerChangesAreTheirDecimalText) {
  model_.current["Copies"] = "1";
  // INT32_MIN is included because its magnitude does not fit in an int32_t: a conversion that
  // negates the value before writing digits would overflow there.
  const std::pair<int32_t, const char*> cases[] = {{-5, "-5"}, {0, "0"}, {12, "12"}, {INT32_MIN, "-2147483648"}};
  for (const auto& [value, text] : cases) {
    handler_.asked.clear();
    EXPECT_TRUE(dataMgr_.ExecuteConstraintActionInt("Copies", value, &handler_, nullptr)) << text;
    // Stops the test here if nothing was asked, since the next line reads the first entry. Exactly
    // one entry also shows that the handler is not consulted twice for one change.
    ASSERT_EQ(handler_.asked.size(), 1u);
    EXPECT_EQ(handler_.asked[0], CstSetting("Copies", text));
    // The handler only records and returns an action, so the new value in the model shows that the
    // data manager also ran that action.
    EXPECT_EQ(model_.current["Copies"], text);
  }
  // The owner-window form builds its own message creator.
  EXPECT_TRUE(dataMgr_.ExecuteConstraintActionIntWithMessages("Copies", 3, &handler_, nullptr));
  EXPECT_EQ(model_.current["Copies"], "3");
  EXPECT_TRUE(dataMgr_.ExecuteConstraintActionWithMessages("Copies", "4", &handler_, nullptr));
  EXPECT_EQ(model_.current["Copies"], "4");
  // Without a handler nothing is asked or written.
  EXPECT_FALSE(dataMgr_.ExecuteConstraintAction("Copies", "9", nullptr, nullptr));
  // The fixture's main handler is set, so the unchanged "4" also shows that a null handler
  // argument is not replaced by the main one.
  EXPECT_EQ(model_.current["Copies"], "4");
}

// Two handlers share one script but keep separate records, which shows which of them was asked.
TEST_F(CDataMgrTest, TrySolveAsksTheGivenHandlerAndWrites) {
  model_.current["Copies"] = "1";
  MacroHandler own{script_};  // a control's own handler, not the main one
  EXPECT_TRUE(dataMgr_.TrySolveConstraintAction("Copies", "7", &own));
  ASSERT_EQ(own.asked.size(), 1u);
  EXPECT_EQ(own.asked[0], CstSetting("Copies", "7"));
  // The main handler must stay out of it: a control that passes its own handler gets that
  // handler's decision alone.
  EXPECT_TRUE(handler_.asked.empty());
  EXPECT_EQ(model_.current["Copies"], "7");
  EXPECT_FALSE(dataMgr_.TrySolveConstraintAction("Copies", "8", nullptr));
  EXPECT_EQ(model_.current["Copies"], "7");
}

TEST_F(CDataMgrTest, WithoutCollaboratorsEveryAnswerIsAFailure) {
  CDataMgr bare;
  // Starts non-empty so that the check below can tell an emptied output from one left alone: a
  // failed read must not leave the caller with a stale option.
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

// A model that records every write that could carry the printer memory.
class WriteRecordingModel : public Kppf::testing::ScriptedModelMgr {
 public:
  // The prefix names the model operation reached, so a test can see which entry point a write
  // arrived through as well as what it carried.
  std::vector<std::string> writes;  // "operation feature=option", in order

  HRESULT SetOptions(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                     DWORD*) override {
    // One entry per pair, so a call with two pairs records two writes. The texts are joined into a
    // std::string and must not be null; tests with a null option count on the data manager
    // refusing it before it gets here.
    for (DWORD i = 0; i < count; ++i) {
      writes.push_back(std::string("SetOptions ") + pairs[i].pszFeature + "=" + pairs[i].pszOption);
    }
    // The count is optional, as the single-pair route passes null for it. The conflict result is
    // left as the caller set it.
    if (written) *written = count;
    return S_OK;
  }
  HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD*) override {
    writes.push_back(std::string("Pair ") + pair->pszFeature + "=" + pair->pszOption);
    return S_OK;
  }
  HRESULT SetCurrentOptionA(const char* feature, const char* option, DWORD*) override {
    writes.push_back(std::string("A ") + feature + "=" + option);
    return S_OK;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    writes.push_back("Current " + feature + "=" + option);
    return S_OK;
  }
};

// The four writes that route the printer memory, each as one call.
enum class Route { kCurrentOption, kCurrentOptionA, kPair, kSetOptions };
// Must list each Route, because the tests loop over this array and not over the enum: a route
// missing here would go untested without any failure.
constexpr Route kRoutes[] = {Route::kCurrentOption, Route::kCurrentOptionA, Route::kPair, Route::kSetOptions};

const char* Name(Route route) {
  switch (route) {
    case Route::kCurrentOption: return "SetCurrentOption";
    case Route::kCurrentOptionA: return "SetCurrentOptionA";
    case Route::kPair: return "SetCurrentOptionPair";
    case Route::kSetOptions: return "SetOptions";
  }
  // Reached only for a value outside the enum; the cases above cover each enumerator.
  return "?";
}

// Writes feature=option through `route`; `result` gets the conflict result
// where the route hands one out.
HRESULT Write(CDataMgr& dataMgr, Route route, const std::string& feature, const std::string& option, DWORD* result) {
  // Holds pointers into the two strings, which is enough because it is used only during this call.
  // The pointer forms end at the first zero byte, so a keyword with one inside must be tested
  // through SetCurrentOption.
  const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
  switch (route) {
    case Route::kCurrentOption: return dataMgr.SetCurrentOption(feature, option);
    case Route::kCurrentOptionA: return dataMgr.SetCurrentOptionA(feature.c_str(), option.c_str(), result);
    case Route::kPair: return dataMgr.SetCurrentOptionPair(&pair, result);
    // A list of one pair makes this route comparable with the other three; the count of written
    // options is not asked for.
    case Route::kSetOptions: return dataMgr.SetOptions(nullptr, 0, TRUE, &pair, 1, nullptr, result);
  }
  return E_UNEXPECTED;
}

// The core UI's list for one value: "%PSMemory", NUL, the value, NUL, NUL.
std::string PSMemoryList(const std::string& value) {
  // The length 10 is needed to keep the zero byte after the nine characters of "%PSMemory";
  // without it the string would end before that byte. With the two closing zeros the list is the
  // value's length plus 12, so "64" gives 14 bytes.
  return std::string("%PSMemory\0", 10) + value + std::string(2, '\0');
}

class PSMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataMgr_.SetDeviceModelMgr(&model_);
    dataMgr_.SetCoreUI(&coreUI_, object_);
  }
  WriteRecordingModel model_;
  // The calls the core UI received since the last Mark.
  void Mark() { mark_ = coreUI_.setOptionsCalls().size(); }
  std::vector<kphost::CoreUiSetOptions> Sent() const {
    const auto& calls = coreUI_.setOptionsCalls();
    // Returns a copy of the tail of the log, so a result already fetched does not change with
    // later calls. Without a Mark the tail is the whole log.
    return {calls.begin() + static_cast<std::ptrdiff_t>(mark_), calls.end()};
  }

  kphost::RecordingCoreUI coreUI_;
  size_t mark_ = 0;
  // Not the address of a real object and must not be dereferenced; it only has to be recognisable
  // when the core UI reports which object it was handed.
  POEMUIOBJ object_ = reinterpret_cast<POEMUIOBJ>(0x5150);
  CDataMgr dataMgr_;
};

TEST_F(PSMemoryTest, EveryWriteOfThePseudoFeatureGoesToTheCoreUI) {
  struct Case {
    const char* label;
    std::string value;
    HRESULT result;
    bool sent;
  };
  // The limit follows from the 64-byte buffer: 10 bytes for the keyword and its zero, 52 for the
  // value and 2 closing zeros make exactly 64, while 53 characters would need 65. An empty value
  // is refused because its zero would directly follow the keyword's and read as the end of the
  // list.
  const Case cases[] = {
      {"two characters", "64", S_OK, true},
      {"one character", "8", S_OK, true},
      {"longest that fits", std::string(52, '9'), S_OK, true},
      {"one byte too long", std::string(53, '9'), E_INVALIDARG, false},
      {"as long as the buffer", std::string(64, '9'), E_INVALIDARG, false},
      {"empty would end the list", "", E_INVALIDARG, false},
  };
  for (Route route : kRoutes) {
    for (const Case& c : cases) {
      Mark();
      model_.writes.clear();
      DWORD result = 77;
      EXPECT_EQ(Write(dataMgr_, route, "UsedPSMemory", c.value, &result), c.result)
          << Name(route) << ": " << c.label;
      // Checked for refused values too: a value the core UI cannot take must not fall through to
      // the device model instead.
      EXPECT_TRUE(model_.writes.empty()) << Name(route) << ": " << c.label;
      if (!c.sent) {
        EXPECT_TRUE(Sent().empty()) << Name(route) << ": " << c.label;
        continue;
      }
      ASSERT_EQ(Sent().size(), 1u) << Name(route) << ": " << c.label;
      // Copied on purpose. Sent() returns a temporary vector, and a reference to its element would
      // dangle once this statement ends.
      const kphost::CoreUiSetOptions call = Sent()[0];
      EXPECT_EQ(call.object, object_);
      // The flag asks the core driver to keep conflicts, not to resolve them by changing other
      // settings.
      EXPECT_EQ(call.flags, SETOPTIONS_FLAG_KEEP_CONFLICT);
      EXPECT_EQ(call.size, c.value.size() + 12) << Name(route) << ": " << c.label;
      EXPECT_EQ(call.settings, PSMemoryList(c.value)) << Name(route) << ": " << c.label;
    }
  }
  // Two characters, byte for byte.
  Mark();
  ASSERT_EQ(dataMgr_.SetCurrentOption("UsedPSMemory", "64"), S_OK);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].size, 14u);
  // The literal is written in two pieces because "\064" would be read as a single octal escape,
  // the character "4", instead of a zero byte followed by "64".
  EXPECT_EQ(Sent()[0].settings, std::string("%PSMemory\0" "64\0\0", 14));
}

TEST_F(PSMemoryTest, TheCoreUIsAnswerAndConflictResultComeBack) {
  for (Route route : kRoutes) {
    DWORD result = 77;
    EXPECT_EQ(Write(dataMgr_, route, "UsedPSMemory", "16", &result), S_OK) << Name(route);
    // SetCurrentOption keeps the conflict result to itself.
    const DWORD expected = route == Route::kCurrentOption ? 77 : SETOPTIONS_RESULT_NO_CONFLICT;
    EXPECT_EQ(result, expected) << Name(route);
  }
  // Stays in force for the calls that follow, so each route in the next loop meets a failing core
  // UI.
  coreUI_.answer = E_INVALIDARG;
  for (Route route : kRoutes) {
    DWORD result = 77;
    EXPECT_EQ(Write(dataMgr_, route, "UsedPSMemory", "16", &result), E_INVALIDARG) << Name(route);
  }
  // No Mark is made in this test, so both loops count: four routes twice give eight calls. The
  // failing ones are included, as their error came from the core UI and not from a check before
  // sending.
  EXPECT_EQ(Sent().size(), 2 * std::size(kRoutes));
  EXPECT_TRUE(model_.writes.empty());
}

TEST_F(PSMemoryTest, WithoutACoreUINothingIsSentOrWritten) {
  CDataMgr documentSheet;  // document sheets get no core UI
  // The model is supplied so that a write wrongly handed on to it would be recorded; E_FAIL alone
  // would not rule that out.
  documentSheet.SetDeviceModelMgr(&model_);
  for (Route route : kRoutes) {
    DWORD result = 77;
    EXPECT_EQ(Write(documentSheet, route, "UsedPSMemory", "64", &result), E_FAIL) << Name(route);
  }
  // A core UI taken back is none either.
  dataMgr_.SetCoreUI(nullptr, nullptr);
  EXPECT_EQ(dataMgr_.SetCurrentOption("UsedPSMemory", "64"), E_FAIL);
  EXPECT_TRUE(model_.writes.empty());
  EXPECT_TRUE(Sent().empty());
}

TEST_F(PSMemoryTest, OnlyTheExactKeywordIsThePseudoFeature) {
  // Covers a different case, a trailing space, a shortened name and the core driver's own keyword.
  // The last matters because "%PSMemory" is what gets sent, yet as an incoming feature it is an
  // ordinary one for the model.
  const std::string others[] = {"usedpsmemory", "UsedPSMemory ", "UsedPSMem", "%PSMemory"};
  for (Route route : kRoutes) {
    for (const std::string& feature : others) {
      model_.writes.clear();
      DWORD result = 0;
      EXPECT_EQ(Write(dataMgr_, route, feature, "64", &result), S_OK) << Name(route) << ": " << feature;
      EXPECT_EQ(model_.writes.size(), 1u) << Name(route) << ": " << feature;
    }
  }
  // A keyword object is compared whole, not up to a zero byte inside it.
  model_.writes.clear();
  // The length 14 counts twelve letters, the zero byte and the "x". Cut at the zero it would equal
  // the pseudo-feature and go to the core UI.
  EXPECT_EQ(dataMgr_.SetCurrentOption(std::string("UsedPSMemory\0x", 14), "64"), S_OK);
  EXPECT_EQ(model_.writes.size(), 1u);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(PSMemoryTest, SetOptionsLooksAtTheFirstPairOnly) {
  // The pseudo-feature first: its value is sent, the rest never examined.
  const PRINT_FEATURE_OPTION memoryFirst[] = {{"UsedPSMemory", "32"}, {"Duplex", "On"}, {"UsedPSMemory", "99"}};
  DWORD result = 77;
  // The call succeeds although "Duplex" is neither written nor reported, so a caller that needs
  // both must send the printer memory in a call of its own.
  EXPECT_EQ(dataMgr_.SetOptions(nullptr, 0, TRUE, memoryFirst, 3, nullptr, &result), S_OK);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].settings, PSMemoryList("32"));
  EXPECT_TRUE(model_.writes.empty());

  // The pseudo-feature later: the whole call is the model's.
  Mark();
  const PRINT_FEATURE_OPTION memoryLater[] = {{"Duplex", "On"}, {"UsedPSMemory", "32"}};
  DWORD written = 0;
  EXPECT_EQ(dataMgr_.SetOptions(nullptr, 0, TRUE, memoryLater, 2, &written, &result), S_OK);
  EXPECT_EQ(written, 2u);
  // Order and content are unchanged, and the printer memory pair goes along to the model: it is
  // not picked out of a later position.
  EXPECT_EQ(model_.writes, (std::vector<std::string>{"SetOptions Duplex=On", "SetOptions UsedPSMemory=32"}));
  EXPECT_TRUE(Sent().empty());

  // No pairs, or a null option of the pseudo-feature: nothing is sent.
  model_.writes.clear();
  // The array still starts with the pseudo-feature, so this shows that the count is tested before
  // the first pair is looked at. The S_OK is the recording model's answer to an empty call.
  EXPECT_EQ(dataMgr_.SetOptions(nullptr, 0, TRUE, memoryFirst, 0, nullptr, &result), S_OK);
  const PRINT_FEATURE_OPTION noValue{"UsedPSMemory", nullptr};
  EXPECT_EQ(dataMgr_.SetOptions(nullptr, 0, TRUE, &noValue, 1, nullptr, &result), E_INVALIDARG);
  EXPECT_EQ(dataMgr_.SetCurrentOptionPair(&noValue, &result), E_INVALIDARG);
  EXPECT_EQ(dataMgr_.SetCurrentOptionA("UsedPSMemory", nullptr, &result), E_INVALIDARG);
  EXPECT_TRUE(Sent().empty());
}

// Over the sample model's real collaborators the data manager answers what
// each of them answers, and its writes reach the model.
class CDataMgrSampleTest : public testing::SampleModelTest {};

TEST_F(CDataMgrSampleTest, AnswersAreTheCollaboratorsOwn) {
  // Has to come first: the lines below use the manager, handlers and data manager inherited from
  // the fixture.
  Load();
  EXPECT_EQ(dataMgr_.GetDeviceModelMgr(), manager_.get());
  EXPECT_EQ(dataMgr_.GetConstraintSide(), cstHandler_.get());
  EXPECT_EQ(dataMgr_.GetLayoutHandler(), layout_.get());
  EXPECT_EQ(dataMgr_.GetResourceProvider(), resources_.get());

  std::vector<std::string> features, expected;
  ASSERT_EQ(dataMgr_.EnumFeatures(features), S_OK);
  ASSERT_EQ(manager_->EnumFeatures(expected), S_OK);
  EXPECT_EQ(features, expected);
  // Without this guard an empty feature list would let the loops below pass without comparing
  // anything.
  ASSERT_FALSE(features.empty());
  std::list<std::string> listed;
  ASSERT_EQ(dataMgr_.EnumFeaturesToList(listed), S_OK);
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.end()), expected);
  const char** names = nullptr;
  DWORD count = 0;
  ASSERT_EQ(dataMgr_.GetFeatureNameArray(&names, &count), S_OK);
  ASSERT_EQ(count, expected.size());
  // Compares text, not addresses, because one side is a std::string.
  for (DWORD i = 0; i < count; ++i) EXPECT_EQ(names[i], expected[i]);

  for (const std::string& feature : expected) {
    EXPECT_EQ(dataMgr_.GetFeatureType(feature), manager_->GetFeatureTypeStr(feature)) << feature;
    EXPECT_EQ(dataMgr_.GetFeatureTypeA(feature.c_str()), manager_->GetFeatureType(feature.c_str())) << feature;
    EXPECT_EQ(dataMgr_.GetInputType(feature), manager_->GetInputTypeStr(feature)) << feature;
    std::u16string name, expectedName;
    // The two answers are compared with each other and not with a fixed success, so a feature
    // without a display name passes as long as both sides agree.
    EXPECT_EQ(dataMgr_.GetFeatureDisplayName(feature, name), manager_->GetFeatureDisplayText(feature, expectedName));
    EXPECT_EQ(name, expectedName) << feature;
    std::vector<std::string> options, expectedOptions;
    EXPECT_EQ(dataMgr_.EnumOptions(feature, options, 0), manager_->EnumOptions(feature, expectedOptions, 0));
    EXPECT_EQ(options, expectedOptions) << feature;
    for (const std::string& option : options) {
      EXPECT_EQ(dataMgr_.GetOptionIndex(feature, option), manager_->GetOptionIndexStr(feature, option)) << option;
    }
    // The state comes from the constraint handler, unlike the other answers in this loop, which
    // come from the model.
    EXPECT_EQ(dataMgr_.GetFeatureState(feature), cstHandler_->GetFeatureState(feature)) << feature;
  }

  std::list<std::string> tabs, expectedTabs;
  EXPECT_TRUE(dataMgr_.EnumTabs("DOCPROP", tabs));
  EXPECT_TRUE(layout_->EnumTabs("DOCPROP", expectedTabs));
  EXPECT_EQ(tabs, expectedTabs);
  ASSERT_FALSE(tabs.empty());
  // The sample's first feature name (string 1000 of its string modules).
  std::u16string dlls, expectedDlls;
  EXPECT_EQ(dataMgr_.GetResourceDllName("String", dlls), layout_->GetResourceDllName("String", expectedDlls));
  EXPECT_EQ(dlls, expectedDlls);
  std::u16string title, expectedTitle;
  // Searches the module list given here, whereas LoadString further down takes no list and is
  // compared with the lookup made for the device description.
  EXPECT_TRUE(dataMgr_.LoadStringFromDlls(dlls, 1000, title));
  EXPECT_TRUE(resources_->LoadString(dlls, 1000, expectedTitle));
  EXPECT_EQ(title, expectedTitle);
  EXPECT_FALSE(title.empty());
  std::u16string text, expectedText;
  EXPECT_TRUE(dataMgr_.LoadString(1000, text));
  EXPECT_TRUE(Kppf::LoadDefaultString(*resources_, description_.get(), 1000, expectedText));
  EXPECT_EQ(text, expectedText);
}

TEST_F(CDataMgrSampleTest, WritesReachTheModelAndAreUndoneByASnapshot) {
  Load();
  std::vector<std::string> options;
  ASSERT_EQ(dataMgr_.EnumOptions("Duplex", options, 0), S_OK);
  // Two options are the least that allow a real change; with one, the write below could not be
  // told from no write.
  ASSERT_GE(options.size(), 2u);
  std::string before;
  ASSERT_EQ(dataMgr_.GetCurrentOption("Duplex", before), S_OK);
  // Picks an option that differs from the current one without knowing the names: if the first is
  // current the second is taken, otherwise the first.
  const std::string other = options[0] == before ? options[1] : options[0];
  // Taken before the write, because the restore below has to bring back the value read into
  // `before`.
  const std::unique_ptr<Kppf::SettingsSnapshot> snapshot = dataMgr_.BackupSettings();
  ASSERT_NE(snapshot, nullptr);
  ASSERT_EQ(dataMgr_.SetCurrentOption("Duplex", other), S_OK);
  std::string now;
  // Read from the manager directly, not through the facade, so a value held only in the data
  // manager would not pass.
  EXPECT_EQ(manager_->GetCurrentOption("Duplex", now), S_OK);
  EXPECT_EQ(now, other);
  dataMgr_.RestoreSettings(*snapshot);
  EXPECT_EQ(manager_->GetCurrentOption("Duplex", now), S_OK);
  EXPECT_EQ(now, before);
  // An ordinary feature written through the narrow form reaches the model too.
  DWORD result = 77;
  EXPECT_EQ(dataMgr_.SetCurrentOptionA("Duplex", other.c_str(), &result), S_OK);
  EXPECT_EQ(manager_->GetCurrentOption("Duplex", now), S_OK);
  EXPECT_EQ(now, other);
}

}  // namespace
}  // namespace sheetui
