/*
 * Checks the record rules with tables of hand-made layout items, each written as layout type, item
 * name, feature and target. The exclusion and the two kind functions are tested one record at a
 * time, and the child filter on whole lists, because its result depends on what came earlier. The
 * stored-feature test scripts a data manager, while the filter tests pass a plain predicate and so
 * do not depend on attributes.
 */
#include "ui/favorites/favorite_node_record.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// Names must match in full and in the right field: TXT_T016_OutputBin2 stays, and so does a record
// that has DLG_D018_SaveSetting as its item name and not as its target. The layout type plays no
// part.
TEST(FavoriteNodeRecordTest, TheFavoritesDialogsAndComboNeverBecomeNodes) {
  struct Case {
    FavNodeRecord record;
    bool excluded;
  } cases[] = {
      {{20, "BTN_T003_Save", "", "DLG_D018_SaveSetting"}, true},
      {{20, "BTN_T003_Load", "", "DLG_D019_LoadSetting"}, true},
      {{20, "BTN_T003_Edit", "", "DLG_D048_EditSetting"}, true},
      {{20, "BTN_T003_Save2", "", "DLG_D058_SaveSetting"}, true},
      {{11, "CMB_T003_SelectFavoriteName", "FavoriteCurrentSelName", ""}, true},
      {{12, "TXT_T016_OutputBin", "", ""}, true},
      {{12, "TXT_T016_OutputBin2", "", ""}, false},
      {{2, "DLG_D018_SaveSetting", "", ""}, false},  // only as a target
      {{20, "BTN_T003_Other", "", "DLG_D017_Other"}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsExcludedFavoriteRecord(c.record), c.excluded) << c.record.itemName;
}

// Rows that match two rules fix the order. MixPageSize with the special-pages target gives
// kSpecialPages, and the other-size margins item bound to MarginsEntry2_PaperSize gives
// kMarginsEntry. The digits 1 and 6 are the ends of the accepted range, so entry 7 falls through
// to kNone.
TEST(FavoriteNodeRecordTest, TheFirstMatchingSpecialRuleWins) {
  struct Case {
    FavNodeRecord record;
    FavNodeKind kind;
  } cases[] = {
      {{11, "CMB_Color", "wmColor", ""}, FavNodeKind::kColor},
      // The feature rules come before the target rule.
      {{11, "CMB_Font", "wmLogfont", "TAB_T010_SpecialPages"}, FavNodeKind::kFont},
      {{11, "CMB_Time", "DelayedPrintTime", ""}, FavNodeKind::kDelayedPrintTime},
      {{11, "LST_Sep", "SeparatorLocations", ""}, FavNodeKind::kSeparatorLocations},
      {{11, "CMB_Out", "OutputPaperSize", ""}, FavNodeKind::kPickOne},
      {{4, "", "", "TAB_T010_SpecialPages"}, FavNodeKind::kSpecialPages},
      {{20, "BTN_SP", "", "DLG_D045_SpecialPages"}, FavNodeKind::kSpecialPages},
      {{11, "CMB_Mix", "MixPageSize", "TAB_T010_SpecialPages"}, FavNodeKind::kSpecialPages},
      {{11, "CMB_Mix", "MixPageSize", ""}, FavNodeKind::kMixPageSize},
      {{28, "ND_M1", "MarginsEntry1_PaperSize", ""}, FavNodeKind::kMarginsEntry},
      {{28, "ND_M6", "MarginsEntry6_PaperSize", ""}, FavNodeKind::kMarginsEntry},
      {{28, "ND_M7", "MarginsEntry7_PaperSize", ""}, FavNodeKind::kNone},
      {{28, "ND_M0", "MarginsEntry1_Left", ""}, FavNodeKind::kNone},
      {{28, "ND_D071_Margins_PaperSize", "", ""}, FavNodeKind::kMarginsEntryOtherSize},
      {{28, "ND_D071_Margins_PaperSize", "MarginsEntry2_PaperSize", ""}, FavNodeKind::kMarginsEntry},
      {{11, "CMB_P1", "ProfileInputImage", ""}, FavNodeKind::kProfileName},
      {{11, "CMB_P2", "ProfileMonitor", ""}, FavNodeKind::kProfileName},
      {{11, "CMB_Order", "ImageOrder", ""}, FavNodeKind::kImageOrder},
      {{11, "CMB_HF", "HFFont", ""}, FavNodeKind::kHFFont},
      {{11, "CHK_Gray", "AppSpecifiedColorWhenOutputColorGray", ""},
       FavNodeKind::kAppSpecifiedColorWhenOutputColorGray},
      {{11, "CMB_Paper", "PaperSize", ""}, FavNodeKind::kNone},
      {{1, "", "", "TAB_T001_Basic"}, FavNodeKind::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetSpecialFavNodeKind(c.record), c.kind) << c.record.itemName << " " << c.record.feature;
}

// A target or a missing feature outweighs the input type: Duplex with a dialog target is generic
// despite PickOne, and ND_Group is generic despite Integer. An empty input type ends as text.
TEST(FavoriteNodeRecordTest, GenericKindsFollowTheTargetAndTheInputType) {
  struct Case {
    FavNodeRecord record;
    const char* inputType;
    FavNodeKind kind;
  } cases[] = {
      {{1, "", "", "TAB_T001_Basic"}, "", FavNodeKind::kGeneric},
      {{20, "BTN_Open", "Duplex", "DLG_D002_Duplex"}, "PickOne", FavNodeKind::kGeneric},
      {{28, "ND_Group", "", ""}, "Integer", FavNodeKind::kGeneric},
      {{11, "EDT_Copies", "Copies", ""}, "Integer", FavNodeKind::kNumber},
      {{11, "CMB_Duplex", "Duplex", ""}, "PickOne", FavNodeKind::kPickOne},
      {{11, "EDT_Name", "DocumentName", ""}, "String", FavNodeKind::kText},
      {{11, "EDT_Name", "DocumentName", ""}, "", FavNodeKind::kText},
  };
  for (const Case& c : cases) EXPECT_EQ(GetGenericFavNodeKind(c.record, c.inputType), c.kind) << c.record.itemName;
}

TEST(FavoriteNodeRecordTest, ChildRecordsKeepOneNodePerStoredSetting) {
  // Temporary is left out on purpose: its edit field must go, while LNK_Open, bound to the same
  // feature, stays because it has a target.
  const std::set<std::string> stored = {"Duplex", "Copies", "IndependentScaling", "Staple"};
  auto isStored = [&](const std::string& feature) { return stored.count(feature) != 0; };
  std::vector<FavNodeRecord> records = {
      {11, "CMB_Duplex", "Duplex", ""},
      {20, "BTN_Apply", "", ""},                       // a button
      {21, "BTN_Defaults", "Copies", ""},              // the other button kind
      {11, "CHK_Duplex", "Duplex", ""},                // a second control of Duplex
      {11, "EDT_Temp", "Temporary", ""},               // not held by a favorite
      {20, "BTN_Open", "Temporary", "DLG_D002_Duplex"},  // a button, whatever it opens
      {12, "LNK_Open", "Temporary", "DLG_D003_Finish"},  // a target: kept without the stored test
      {12, "LNK_Again", "", "DLG_D003_Finish"},          // the same dialog reached again
      {28, "ND_Again", "Duplex", "DLG_D003_Finish"},     // a tree node is never a duplicate
      {11, "EDT_Copies", "Copies", ""},
      {11, "CHK_Scale", "IndependentScaling", ""},
      {11, "CHK_Scale2", "IndependentScaling", ""},  // a duplicate anyway
      {2, "DLG_Staple", "Staple", ""},
      {11, "CMB_Staple", "Staple", ""},  // seen through the dialog record
      {12, "TXT_Label", "", ""},         // neither feature nor target
      {12, "TXT_Label2", "", ""},
  };
  // Worked on as a copy, since the filter changes its argument and the second run needs the full
  // list again.
  std::vector<FavNodeRecord> shown = records;
  FilterFavoriteChildRecords(shown, isStored, true);
  // EDT_Copies is kept although BTN_Defaults came earlier with the same feature, because dropped
  // buttons do not count as seen. Both labels stay, as empty features and targets are not
  // compared. ND_Again repeats a feature and a target, yet its type 28 exempts it.
  const std::vector<FavNodeRecord> expected = {
      {11, "CMB_Duplex", "Duplex", ""},
      {12, "LNK_Open", "Temporary", "DLG_D003_Finish"},
      {28, "ND_Again", "Duplex", "DLG_D003_Finish"},
      {11, "EDT_Copies", "Copies", ""},
      {11, "CHK_Scale", "IndependentScaling", ""},
      {2, "DLG_Staple", "Staple", ""},
      {12, "TXT_Label", "", ""},
      {12, "TXT_Label2", "", ""},
  };
  EXPECT_EQ(shown, expected);

  std::vector<FavNodeRecord> hidden = records;
  FilterFavoriteChildRecords(hidden, isStored, false);
  std::vector<FavNodeRecord> withoutScaling = expected;
  // Index 4 is CHK_Scale. CHK_Scale2 has already gone as a duplicate, so hiding the first record
  // leaves no IndependentScaling here.
  withoutScaling.erase(withoutScaling.begin() + 4);
  EXPECT_EQ(hidden, withoutScaling);
}

// Type 28 is exempt from the duplicate test, so both records reach the last step, which erases one
// record and stops.
TEST(FavoriteNodeRecordTest, OnlyTheFirstIndependentScalingRecordIsHidden) {
  // Two records that the duplicate rule keeps (tree nodes): the second stays.
  std::vector<FavNodeRecord> records = {{28, "ND_A", "IndependentScaling", ""}, {28, "ND_B", "IndependentScaling", ""}};
  FilterFavoriteChildRecords(records, [](const std::string&) { return true; }, false);
  EXPECT_EQ(records, (std::vector<FavNodeRecord>{{28, "ND_B", "IndependentScaling", ""}}));
}

// Covers each way to an answer: the three fixed names, which have no attributes scripted here,
// either keyword map, and the data type. MappedTemp has both a map and TEMPORARY and must count as
// stored, because the map is looked at first. Unknown has neither and is refused.
TEST(FavoriteNodeRecordTest, StoredFeaturesAreTheMappedAndKeptOnes) {
  testing::ScriptedDataMgr dm;
  dm.featureAttributes[{"Duplex", "*GPDKeywordMap:"}] = {"Duplex"};
  dm.featureAttributes[{"Resolution", "*PPDKeywordMap:"}] = {"Resolution"};
  dm.featureAttributes[{"Copies", "*OEMDataType:"}] = {"OEMDM"};
  dm.featureAttributes[{"Temp", "*OEMDataType:"}] = {"TEMPORARY"};
  dm.featureAttributes[{"Nothing", "*OEMDataType:"}] = {"NODATA"};
  dm.featureAttributes[{"MappedTemp", "*OEMDataType:"}] = {"TEMPORARY"};
  dm.featureAttributes[{"MappedTemp", "*GPDKeywordMap:"}] = {"X"};
  // The expected answer for a feature, given the attributes scripted above.
  struct Case {
    const char* feature;
    bool stored;
  } cases[] = {
      {"SeparatorLocations", true}, {"MixPageSize", true}, {"WarningDisplaying", true}, {"Duplex", true},
      {"Resolution", true},         {"Copies", true},      {"Temp", false},            {"Nothing", false},
      {"MappedTemp", true},         {"Unknown", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFavoriteStoredFeature(&dm, c.feature), c.stored) << c.feature;
}

}  // namespace
}  // namespace sheetui
