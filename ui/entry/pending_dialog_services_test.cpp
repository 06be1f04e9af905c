#include "ui/entry/pending_dialog_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

using testing::ScriptedDataMgr;

// The bidirectional feature of the feature set, read as "On".
TEST(DocumentTabRulesTest, BidirectionalCommunicationIsTheFeatureSetsFeatureOn) {
  const struct {
    const char* featureSet;
    const char* feature;
    const char* option;
    bool on;
  } cases[] = {
      {"KP", "GetTrayInfomation", "On", true},          {"ZVB", "GetTrayInfomation", "On", true},
      {"VZ", "BiDirectionalCommunication", "On", true}, {"VZ", "GetTrayInfomation", "On", false},
      {"KP", "GetTrayInfomation", "Off", false},        {"XX", "GetTrayInfomation", "On", false},
      {nullptr, "GetTrayInfomation", "On", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.featureSet ? c.featureSet : "(no feature set)") + " " + c.feature + "=" + c.option);
    ScriptedDataMgr data;
    if (c.featureSet) data.current["pfsst_FeatureSet"] = c.featureSet;
    data.current[c.feature] = c.option;
    EXPECT_EQ(IsBidiCommunicationOn(&data), c.on);
  }
  EXPECT_FALSE(IsBidiCommunicationOn(nullptr));
}

// The passcode's minimum: a decimal number of digits, at most 12.
TEST(DocumentTabRulesTest, TheMinimumPasscodeDigitsAreADecimalNumberUpToTwelve) {
  const struct {
    const char* text;  // null: no value
    int32_t digits;
  } cases[] = {{"4", 4}, {"0", 0}, {"12", 12}, {"13", 12}, {"4294967295", 12}, {"4294967296", 0},
               {"-3", 0}, {"4a", 0}, {"", 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    ScriptedDataMgr data;
    if (c.text) data.current["MinDigitPasscode"] = c.text;
    EXPECT_EQ(GetMinPasscodeDigits(&data), c.digits);
  }
  EXPECT_EQ(GetMinPasscodeDigits(nullptr), 0);
}

// The poster check's stand-in tells its recorder what it was asked.
TEST(PosterCheckerTest, TheStandInRecordsItsCalls) {
  std::vector<std::string> calls;
  SetPendingCallRecorder([&](const std::string& call) { calls.push_back(call); });
  ScriptedDataMgr data;
  CCstPosterChecker checker(&data, nullptr);
  checker.SetPendingChange("DocProp", "OPEN");
  checker.CheckAndWarn("DocProp", "OPEN");
  SetPendingCallRecorder({});
  checker.CheckAndWarn("DocProp", "OPEN");
  EXPECT_EQ(calls, (std::vector<std::string>{"CCstPosterChecker::SetPendingChange DocProp OPEN",
                                             "CCstPosterChecker::CheckAndWarn DocProp OPEN"}));
  EXPECT_TRUE(data.writes.empty());
}

}  // namespace
}  // namespace sheetui
