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

// The margin entries: entries 1 to 6 read as numbers and reset to their
// features' defaults.
TEST(MarginsTest, EntriesReadTheirValuesAndResetToTheirDefaults) {
  ScriptedDataMgr data;
  const char* parts[] = {"Left", "Top", "Right", "Bottom"};
  for (int entry = 1; entry <= 6; ++entry) {
    const std::string base = "MarginsEntry" + std::to_string(entry) + "_";
    data.current[base + "PaperSize"] = entry == 1 ? "A4" : "NotDefined";
    for (int i = 0; i < 4; ++i) {
      data.current[base + parts[i]] = std::to_string(entry * 100 + i);
      data.featureAttributes[{base + parts[i], "DefaultOption"}] = {std::to_string(i + 1)};
    }
  }
  CMargins margins(&data);
  EXPECT_EQ(margins.GetPaperSize(1), "A4");
  EXPECT_EQ(margins.GetPaperSize(6), "NotDefined");
  EXPECT_EQ(margins.GetPaperSize(0), "");
  EXPECT_EQ(margins.GetPaperSize(7), "");
  int32_t left = -1, top = -1, right = -1, bottom = -1;
  ASSERT_TRUE(margins.GetMargins(3, left, top, right, bottom));
  EXPECT_EQ(std::vector<int32_t>({left, top, right, bottom}), (std::vector<int32_t>{300, 301, 302, 303}));
  // A margin that is no number: nothing is answered.
  data.current["MarginsEntry2_Right"] = "wide";
  left = top = right = bottom = -1;
  EXPECT_FALSE(margins.GetMargins(2, left, top, right, bottom));
  EXPECT_EQ(std::vector<int32_t>({left, top, right, bottom}), (std::vector<int32_t>{-1, -1, -1, -1}));
  EXPECT_FALSE(margins.GetMargins(7, left, top, right, bottom));

  data.writes.clear();
  EXPECT_TRUE(margins.ResetToDefault(4));
  EXPECT_EQ(data.writes, (std::vector<ScriptedDataMgr::Write>{{"MarginsEntry4_Left", "1"},
                                                              {"MarginsEntry4_Top", "2"},
                                                              {"MarginsEntry4_Right", "3"},
                                                              {"MarginsEntry4_Bottom", "4"}}));
  // A margin without a default stays; the others are reset.
  data.featureAttributes.erase({"MarginsEntry5_Top", "DefaultOption"});
  data.writes.clear();
  EXPECT_FALSE(margins.ResetToDefault(5));
  EXPECT_EQ(data.writes.size(), 3u);
  EXPECT_EQ(data.current["MarginsEntry5_Top"], "501");
  EXPECT_FALSE(margins.ResetToDefault(0));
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
