/*
 * Checks the device adapters through a manager, by id, so registration conditions and the choice
 * of adapter are tested together with the adapters. A test describes a model, starts the manager
 * on it, and then reads, writes and lists ids while comparing the current option of the features
 * behind them. The descriptions matter as much as the calls: "PDLKind" and "*ModelID:" decide
 * which adapters exist, and a feature left out is often the point of the test.
 */
#include "framework/ddm/ddm_adpt_device_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/testing/ddm_model_fixture.h"

namespace Kppf::testing {
namespace {

using Values = std::vector<int32_t>;

class DeviceConfigTest : public DdmIdAdapterTest {};

TEST_F(DeviceConfigTest, BidiFeatureFollowsTheFeatureSet) {
  struct Case {
    const char* featureSet;
    const char* feature;
    const char* other;
  };
  // "ZVB" contains both letters of "VZ" but still selects "GetTrayInfomation", which shows that
  // the feature set is compared as a whole.
  const Case cases[] = {
      {"KP", "GetTrayInfomation", "BiDirectionalCommunication"},
      {"ZVB", "GetTrayInfomation", "BiDirectionalCommunication"},
      {"VZ", "BiDirectionalCommunication", "GetTrayInfomation"},
  };
  // Both communication features exist in every case, so a write to the wrong one would succeed and
  // show up in the check of the other feature.
  for (const Case& c : cases) {
    DescriptionBuilder d;
    d.Feature("PDLKind", {"PCL"});
    d.Feature("pfsst_FeatureSet", {c.featureSet});
    d.Feature("GetTrayInfomation", {"Off", "On"});
    d.Feature("BiDirectionalCommunication", {"Off", "On"});
    Start(d);
    EXPECT_EQ(Value(5199), 0) << c.featureSet;
    EXPECT_EQ(SetValue(5199, 1), S_OK) << c.featureSet;
    EXPECT_EQ(Current(c.feature), "On") << c.featureSet;
    EXPECT_EQ(Current(c.other), "Off") << c.featureSet;
    EXPECT_EQ(Value(5199), 1) << c.featureSet;
    EXPECT_EQ(SetValue(5199, 0), S_OK) << c.featureSet;
    EXPECT_EQ(Current(c.feature), "Off") << c.featureSet;
    EXPECT_EQ(SetValue(5199, 2), E_FAIL) << c.featureSet;
    EXPECT_EQ(SetValue(5199, -1), E_FAIL) << c.featureSet;
    // Two refused writes later the option is still the one stored by the write of 0.
    EXPECT_EQ(Current(c.feature), "Off") << c.featureSet;
    EXPECT_EQ(List(5199), (Values{0, 1}));
  }
}

TEST_F(DeviceConfigTest, BidiFailsWhenAFeatureCannotBeRead) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PS"});
  // Starts at "On" so that the later write of 0 makes a visible change.
  d.Feature("GetTrayInfomation", {"Off", "On"}, "On");
  Start(d);
  HRESULT hr = S_OK;
  // "GetTrayInfomation" is readable here, so the failure can come just from the absent feature
  // set.
  Value(5199, &hr);
  EXPECT_EQ(hr, E_FAIL) << "no feature set";
  // A write without the feature set goes to the other feature.
  EXPECT_EQ(SetValue(5199, 0), S_OK);
  EXPECT_EQ(Current("GetTrayInfomation"), "Off");

  DescriptionBuilder vz;
  vz.Feature("PDLKind", {"PS"});
  vz.Feature("pfsst_FeatureSet", {"VZ"});
  Start(vz);
  Value(5199, &hr);
  EXPECT_EQ(hr, E_FAIL) << "no BiDirectionalCommunication";
}

TEST_F(DeviceConfigTest, TrayModuleAndMemoryByOptionPosition) {
  DescriptionBuilder d;
  // 0x7E0 lies outside the four families with tray kinds, so id 4357 is served by list position.
  d.Global("*ModelID:", "0x7E0");
  d.Feature("PDLKind", {"PCL"});
  d.Feature("TrayComposition", {"Standard", "2Tray", "4Tray"});
  d.Feature("InstalledMemory", {"256MB", "512MB"});
  Start(d);
  for (WORD id : {4357, 4355}) {
    const char* feature = id == 4357 ? "TrayComposition" : "InstalledMemory";
    EXPECT_EQ(Value(id), 0) << id;
    EXPECT_EQ(SetValue(id, 1), S_OK) << id;
    EXPECT_EQ(Current(feature), id == 4357 ? "2Tray" : "512MB");
    EXPECT_EQ(Value(id), 1) << id;
    // A value that names no option changes nothing.
    EXPECT_EQ(SetValue(id, 3), E_FAIL) << id;
    EXPECT_EQ(SetValue(id, -1), E_FAIL) << id;
    EXPECT_EQ(Value(id), 1) << id;
  }
  // Changes the option behind the adapter's back: the next read must give the new position 2 and
  // not a remembered one.
  SetCurrent("TrayComposition", "4Tray");
  EXPECT_EQ(Value(4357), 2);
  EXPECT_EQ(List(4357), (Values{0, 1, 2}));
  EXPECT_EQ(List(4355), (Values{0, 1}));
}

TEST_F(DeviceConfigTest, PositionReadsFailForAnOptionOutsideTheListOrAMissingFeature) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  // The current text "Custom" is not among the feature's options, so reading succeeds but the
  // position search fails. "InstalledMemory" is left out altogether, which makes the read and the
  // write of id 4355 fail. Both failing reads still leave 0 as the value.
  TextFeature(d, "TrayComposition", "Custom");
  Start(d);
  HRESULT hr = S_OK;
  EXPECT_EQ(Value(4357, &hr), 0);
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(Value(4355, &hr), 0);
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(SetValue(4355, 0), E_FAIL);
}

TEST_F(DeviceConfigTest, FourTrayFamilies) {
  struct Case {
    const char* modelId;
    int32_t readOf4TrayHC;
    const char* writeOf2;
    Values list;
  };
  // The ids 0x7C5 and 0x7D3 have low bits set to show that these are cleared before the family is
  // compared: 0x7C5 behaves as 0x7C0. All cases start with "4TrayHC" current, which the fixed
  // families nevertheless read as 1.
  const Case cases[] = {
      {"0x7C5", 1, "4Tray", {1}},        // always four trays
      {"0x860", 1, "4Tray", {1}},        {"0x7B0", 2, "4TrayHC", {1, 2}},
      {"0x7D3", 2, "4TrayHC", {1, 2}},
  };
  for (const Case& c : cases) {
    DescriptionBuilder d;
    d.Global("*ModelID:", c.modelId);
    d.Feature("PDLKind", {"PCL"});
    d.Feature("TrayComposition", {"Standard", "4Tray", "4TrayHC"}, "4TrayHC");
    Start(d);
    EXPECT_EQ(Value(4357), c.readOf4TrayHC) << c.modelId;
    EXPECT_EQ(SetValue(4357, 2), S_OK) << c.modelId;
    EXPECT_EQ(Current("TrayComposition"), c.writeOf2) << c.modelId;
    EXPECT_EQ(Value(4357), c.readOf4TrayHC == 2 ? 2 : 1) << c.modelId;
    // 0 is not in the list of offered values, yet the write succeeds.
    EXPECT_EQ(SetValue(4357, 0), S_OK) << c.modelId;
    EXPECT_EQ(Current("TrayComposition"), "4Tray") << c.modelId << ": any other value writes 4Tray";
    // "Standard" is at position 0 but reads as 1, so this adapter maps option names and does not
    // count positions.
    SetCurrent("TrayComposition", "Standard");
    EXPECT_EQ(Value(4357), 1) << c.modelId;
    EXPECT_EQ(List(4357), c.list) << c.modelId;
  }
}

// Uses the same option list as the four-tray test with another family. A write of 1 gives "4Tray"
// in both, but 0 gives "Standard" here and "4Tray" there, so a wrong choice of adapter shows.
TEST_F(DeviceConfigTest, OtherFamiliesCountPositionsNotTrayKinds) {
  DescriptionBuilder d;
  d.Global("*ModelID:", "0x7E0");
  d.Feature("PDLKind", {"PCL"});
  d.Feature("TrayComposition", {"Standard", "4Tray", "4TrayHC"}, "4TrayHC");
  Start(d);
  EXPECT_EQ(Value(4357), 2);
  EXPECT_EQ(SetValue(4357, 1), S_OK);
  EXPECT_EQ(Current("TrayComposition"), "4Tray");
  EXPECT_EQ(SetValue(4357, 0), S_OK);
  EXPECT_EQ(Current("TrayComposition"), "Standard");
}

TEST_F(DeviceConfigTest, KisyuReadOfAMissingFeatureIsOne) {
  DescriptionBuilder d;
  d.Global("*ModelID:", "0x7B1");
  d.Feature("PDLKind", {"PCL"});
  Start(d);
  // Starts as a failure so that the success has to come from the read.
  HRESULT hr = E_FAIL;
  EXPECT_EQ(Value(4357, &hr), 1);
  EXPECT_EQ(hr, S_OK);
  // Accepts any failure code, because the adapter passes on what the manager answers.
  EXPECT_NE(SetValue(4357, 2), S_OK) << "the write's failure is reported";
}

// The six features behind the fixed answers, each with or without a
// "*DdmMap:" of its own.
void RequisiteDescription(DescriptionBuilder& d, const std::string& pdl, const std::vector<std::string>& mapped) {
  d.Feature("PDLKind", {pdl});
  // The ids 9001 to 9006 differ from the fixed ones on purpose. A mapped feature is then served
  // under its own id, and the fixed id, such as 271 for "ImageQuality", is left without an answer.
  const std::pair<const char*, const char*> features[] = {
      {"ImageQuality", "9001"}, {"PrintAsGray", "9002"}, {"OutputColor", "9003"},
      {"PaperSize", "9004"},    {"Margins", "9005"},     {"BarcodeMode", "9006"},
  };
  for (const auto& [feature, id] : features) {
    DescNode& node = d.Feature(feature, {"A", "B"});
    for (const std::string& m : mapped) {
      if (m == feature) node.With("*DdmMap:", id);
    }
  }
}

TEST_F(DeviceConfigTest, FixedAnswersForUnmappedFeatures) {
  DescriptionBuilder d;
  RequisiteDescription(d, "PCL", {});
  Start(d);
  const std::pair<WORD, int32_t> fixed[] = {{271, 1}, {1318, 0}, {270, 1}, {8, 9}, {383, 0}, {1355, 0}};
  for (const auto& [id, value] : fixed) {
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Value(id, &hr), value) << id;
    EXPECT_EQ(hr, S_OK) << id;
    EXPECT_EQ(List(id), Values{value}) << id;
  }
  std::vector<WORD> ids;
  Manager().GetDdmIds(ids);
  // Takes the last six ids, so the check covers both the order within the adapter and its place
  // after the others.
  const std::vector<WORD> tail(ids.end() - 6, ids.end());
  EXPECT_EQ(tail, (std::vector<WORD>{271, 1318, 270, 8, 383, 1355})) << "registered last, in table order";
}

TEST_F(DeviceConfigTest, OnlyUnmappedFeaturesGetAFixedAnswer) {
  DescriptionBuilder d;
  RequisiteDescription(d, "PCL", {"ImageQuality", "PrintAsGray", "OutputColor", "Margins", "BarcodeMode"});
  Start(d);
  // The option is noted before the write, since the number 9 alone would not reveal a change: it
  // reads the same whatever "PaperSize" holds.
  const std::string before = Current("PaperSize");
  EXPECT_EQ(Value(8), 9);
  EXPECT_EQ(SetValue(8, 3), S_OK);
  EXPECT_EQ(Value(8), 9);
  EXPECT_EQ(Current("PaperSize"), before) << "a write changes nothing";
  // These features carry maps to other ids, so the fixed ids must fail and not fall back to the
  // table's numbers.
  for (WORD id : {271, 1318, 270, 383, 1355}) {
    HRESULT hr = S_OK;
    Value(id, &hr);
    EXPECT_EQ(hr, E_FAIL) << id;
  }
}

TEST_F(DeviceConfigTest, NoFixedAnswersWhenAllAreMappedOrUnderPostScript) {
  DescriptionBuilder all;
  RequisiteDescription(all, "PCL",
                       {"ImageQuality", "PrintAsGray", "OutputColor", "PaperSize", "Margins", "BarcodeMode"});
  Start(all);
  std::vector<WORD> ids;
  Manager().GetDdmIds(ids);
  for (WORD id : {271, 1318, 270, 8, 383, 1355}) {
    // The adapter has nothing to serve here, so none of its ids may appear in the manager's list.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << id;
  }

  DescriptionBuilder ps;
  RequisiteDescription(ps, "PS", {});
  // The memory feature is present and no feature is mapped, so the failures below come from the
  // "PS" kind keeping the adapters out, not from a gap in the description.
  ps.Feature("InstalledMemory", {"256MB", "512MB"});
  Start(ps);
  for (WORD id : {8, 270, 4355}) {
    HRESULT hr = S_OK;
    Value(id, &hr);
    EXPECT_EQ(hr, E_FAIL) << id;
  }
}

}  // namespace
}  // namespace Kppf::testing
