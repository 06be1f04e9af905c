/*
 * Checks the layered mixed-size picture from its data up to the composed list of layers, with a
 * scripted model and no window or painting. The row tables and the key table are tested first,
 * then the state computed from settings, then the layers built from that state. The stages depend
 * on each other: most state fields are indexes into the tables, so changing an index formula means
 * changing the expected states, and moving a row changes which layer a state selects. Each
 * settings case gets its own model and state, so one case cannot influence the next.
 */
#include "ui/tabs/mixed_layer_picture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// The scripted model with the mixed-size paper macros.
class LayerDataMgr : public testing::ScriptedDataMgr {
 public:
  // These lists decide which papers are small and which are big. A paper in neither, such as
  // "Legal", leaves the state inactive even with mixed-size printing on, and cases below rely on
  // that.
  LayerDataMgr() {
    macros["@CM_PaperSize_Small"] = {"A4", "B5", "Letter", "16KAI", "16KAI_GCO"};
    macros["@CM_PaperSize_Big"] = {"A3", "B4", "Tabloid", "8KAI", "8KAI_GCO"};
  }
  // Appends to `options` instead of replacing it. An unknown macro returns false and leaves
  // `options` as it was. The second argument has no influence on the answer.
  bool EvaluateMacro(const std::string& macro, const std::string&, std::vector<std::string>& options) override {
    const auto it = macros.find(macro);
    if (it == macros.end()) return false;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }
  // Public and held per model, so a test can extend a list for itself alone, as the last test does
  // with "Legal".
  std::map<std::string, std::vector<std::string>> macros;
};

// Fixes the kind at 3, which the tables' rows all share, so an expected layer needs only its id
// and position.
FinishingLayerRecord L(int32_t id, int32_t x, int32_t y) { return {id, x, y, 3}; }

// Counts the rows that draw something. Id 0 marks a blank row: it must still be of kind 3, but it
// is skipped before the range check because 0 lies below the ranges passed in. The expectations
// are not fatal, so one run reports all bad rows and still returns the count.
size_t CountDrawn(std::span<const FinishingLayerRecord> rows, int32_t low, int32_t high) {
  size_t drawn = 0;
  for (const FinishingLayerRecord& row : rows) {
    EXPECT_EQ(row.kind, 3);
    if (row.id == 0) continue;
    EXPECT_GE(row.id, low);
    EXPECT_LE(row.id, high);
    ++drawn;
  }
  return drawn;
}

TEST(MixLayerTablesTest, SizesAndIdRanges) {
  EXPECT_EQ(MixPlainSheetRows().size(), 2u);
  EXPECT_EQ(MixSheetARows().size(), 8u);
  EXPECT_EQ(MixSheetCRows().size(), 8u);
  EXPECT_EQ(MixBigZFoldRows().size(), 1u);
  EXPECT_EQ(MixStapleRows().size(), 12u);
  EXPECT_EQ(MixPunchRows().size(), 16u);
  // A detail table has 2 * 4 * 2 * 16 = 256 rows. Z-fold adds 128, each step in the paper series
  // 32 and a big paper 16; group and rotation fill the low four bits, so group (1, 1) with
  // rotation 3 is 15.
  ASSERT_EQ(MixDetailBRows().size(), 256u);
  ASSERT_EQ(MixDetailFRows().size(), 256u);
  ASSERT_EQ(MixDetailDRows().size(), 256u);
  // The counts of B and F add up to 256. The samples below fit tables that complement each other:
  // row 0 draws in B and is blank in F.
  EXPECT_EQ(CountDrawn(MixDetailBRows(), 24040, 24119), 192u);
  EXPECT_EQ(CountDrawn(MixDetailFRows(), 24124, 24139), 64u);
  EXPECT_EQ(CountDrawn(MixDetailDRows(), 24042, 24155), 256u);
  // D6 and Big make four groups, of three staple rows or four punch rows each. No staple or no
  // holes selects a blank row, which leaves 4 * 2 = 8 and 4 * 3 = 12 rows drawn.
  EXPECT_EQ(CountDrawn(MixStapleRows(), 23805, 23807), 8u);
  EXPECT_EQ(CountDrawn(MixPunchRows(), 23823, 23832), 12u);
}

TEST(MixLayerTablesTest, RowsOfEachTable) {
  struct Case {
    std::span<const FinishingLayerRecord> rows;
    // Some positions are written as the sum that makes them: 16 + 96 + 7 = 119 is a big paper of
    // the 8K series with low bits 7 and no Z-fold.
    size_t index;
    FinishingLayerRecord layer;
  } cases[] = {
      {MixPlainSheetRows(), 1, L(56569, 0, 0)},
      {MixSheetARows(), 0, L(24034, 32, 31)},
      {MixSheetARows(), 7, L(24037, 40, 19)},
      {MixSheetCRows(), 2, L(24120, 27, 26)},
      {MixSheetCRows(), 7, L(24123, 23, 14)},
      {MixBigZFoldRows(), 0, L(24156, 52, 39)},
      {MixStapleRows(), 5, L(23807, 51, 16)},
      {MixStapleRows(), 8, L(23805, 32, 42)},
      {MixPunchRows(), 3, L(23825, 30, 36)},
      {MixPunchRows(), 13, L(23828, 62, 21)},
      // Detail B, Z-fold off, small, A series: H, A, H', A by group.
      {MixDetailBRows(), 0, L(24040, 80, 44)},
      {MixDetailBRows(), 3, L(24041, 80, 44)},
      {MixDetailBRows(), 5, L(24043, 75, 57)},
      {MixDetailBRows(), 8, L(24043, 53, 67)},
      {MixDetailBRows(), 14, L(24040, 66, 65)},
      // Letter series (32 * 2) and its positions.
      {MixDetailBRows(), 64, L(24048, 83, 44)},
      {MixDetailBRows(), 16, L(0, 0, 0)},
      // Z-fold small B series, group (1, 0), rotation 2.
      {MixDetailBRows(), 170, L(24077, 96, 86)},
      // Z-fold big 8K series, group (1, 1), rotation 3.
      {MixDetailBRows(), 255, L(24119, 87, 85)},
      {MixDetailFRows(), 24, L(24127, 57, 36)},
      {MixDetailFRows(), 16 + 96 + 7, L(24139, 38, 59)},
      {MixDetailFRows(), 0, L(0, 0, 0)},
      {MixDetailDRows(), 0, L(24140, 35, 53)},
      {MixDetailDRows(), 9, L(24141, 52, 31)},
      {MixDetailDRows(), 128 + 96 + 8, L(24146, 51, 33)},
      {MixDetailDRows(), 16, L(24043, 48, 63)},
      {MixDetailDRows(), 22, L(24043, 75, 52)},
      {MixDetailDRows(), 128 + 64 + 16 + 13, L(24153, 54, 41)},
  };
  for (const Case& c : cases) {
    const FinishingLayerRecord& row = c.rows[c.index];
    // A blank row is recognised by its id alone, so its position is not compared. A drawn row has
    // to match as a whole record.
    if (c.layer.id == 0)
      EXPECT_EQ(row.id, 0) << c.index;
    else
      EXPECT_EQ(row, c.layer) << "row " << c.index << ": " << row.id << " at " << row.x << "," << row.y;
  }
}

TEST(MixLayerKeyTableTest, HoldsTheKeyedLayersInOrder) {
  const auto table = MixLayerKeyTable();
  ASSERT_EQ(table.size(), 105u);
  EXPECT_EQ(std::string(table[0].key), "lbp");
  EXPECT_EQ(table[0].layer, L(26113, 23, 44));
  EXPECT_EQ(std::string(table[4].key), "lA3lpr");
  // A position can be negative, here y = -1, so the coordinates have to stay signed.
  EXPECT_EQ(table[4].layer, L(26114, 96, -1));
  EXPECT_EQ(std::string(table[67].key), "rLTll");
  EXPECT_EQ(table[67].layer, L(26177, 31, 85));
  EXPECT_EQ(std::string(table[71].key), "lpl");
  EXPECT_EQ(table[71].layer, L(24037, 40, 51));
  EXPECT_EQ(std::string(table[72].key), "lA4p");
  EXPECT_EQ(table[75].layer, L(24144, 93, 53));
  EXPECT_EQ(std::string(table[104].key), "rl");
  EXPECT_EQ(table[104].layer, L(26180, 104, 41));
  const MixLayerKeyMap keys = LoadMixLayerKeys();
  // 105 rows give 105 map entries, so no key occurs twice. A duplicate would make the map smaller
  // than the table.
  EXPECT_EQ(keys.size(), 105u);
  EXPECT_EQ(keys.at("lA3pr"), L(24148, 41, 51));
  EXPECT_EQ(keys.at("rA4llr"), L(26142, 31, 87));
  EXPECT_EQ(keys.at("lLTlr"), L(24144, 56, 80));
}

// In these cases D6 is 1 for a small landscape or a big portrait paper and 0 for the other two
// pairings, which explains the odd sheet rows.
TEST(MixLayerStateTest, StateBySettings) {
  struct Case {
    std::map<std::string, std::string> current;
    // Listed in field order. For the Z-folded A4, D6 is 1 and Big is 0: sheet row 4 + 0 + 1 = 5,
    // detail row 128 + 10 = 138, staple row 3 and punch row 4. An inactive state still has its
    // rows computed, as the A3 case shows.
    MixLayerState state;
  } cases[] = {
      {{{"EnableMixSizePrint", "True"}, {"PaperSize", "A4"}, {"Orientation", "Portrait"}},
       {0, 0, kMixNoRow, 0, 0, 1, 0}},
      // The Z-folded landscape A4 with portrait mixed pages.
      {{{"EnableMixSizePrint", "True"},
        {"PaperSize", "A4"},
        {"ZFoldHalfSheet", "On"},
        {"ZFoldHalfSheetOrientation", "LeftBind"},
        {"Orientation", "Landscape"},
        {"MixPageOrientation", "Portrait"},
        {"ImageRotation", "Portrait"}},
       {5, 138, kMixNoRow, 3, 4, 1, 1}},
      // Big paper: staple two, four holes.
      {{{"EnableMixSizePrint", "False"},
        {"PaperSize", "A3"},
        {"Orientation", "Portrait"},
        {"MixPageOrientation", "Landscape"},
        {"ImageRotation", "Landscape"},
        {"StapleInMenu", "Staple2"},
        {"PunchHoleInMenu", "4Hole"}},
       {3, 25, kMixNoRow, 11, 15, 0, 0}},
      // Big landscape Z-fold bound right: the big Z-fold row.
      {{{"EnableMixSizePrint", "True"},
        {"PaperSize", "A3"},
        {"Orientation", "Landscape"},
        {"ZFoldHalfSheet", "On"},
        {"ZFoldHalfSheetOrientation", "RightBind"},
        {"PunchHoleInMenu", "2Hole"}},
       {6, 148, 0, 6, 9, 1, 2}},
      // A paper outside the series counts as big; Legal in no list.
      {{{"EnableMixSizePrint", "True"}, {"PaperSize", "Legal"}, {"PunchHoleInMenu", "3Hole"}},
       {3, kMixNoRow, kMixNoRow, 9, 14, 0, 0}},
      // Unreadable settings keep the defaults (portrait A4, nothing else).
      {{}, {0, 0, kMixNoRow, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    LayerDataMgr dm;
    dm.current = c.current;
    MixLayerState state;
    // A stale value that no case expects, so the test fails if the call leaves the field unwritten
    // where the right answer is 0.
    state.sheetRow = 99;
    ASSERT_TRUE(ComputeMixLayerState(&dm, state));
    EXPECT_EQ(state, c.state) << ::testing::PrintToString(c.current) << " -> " << state.sheetRow << " "
                              << state.detailRow << " " << state.bigZFoldRow << " " << state.stapleRow << " "
                              << state.punchRow << " " << int(state.active) << " " << state.zFoldBinding;
  }
  MixLayerState state;
  EXPECT_FALSE(ComputeMixLayerState(nullptr, state));
}

struct LayerCase {
  const char* name;
  std::map<std::string, std::string> current;
  FinishingLayerList layers;
  // False does not mean an empty list. A small paper has kMixNoRow as its big Z-fold row, so that
  // step fails although the other layers are there. A blank row, in contrast, counts as success
  // and adds nothing.
  bool ok;
};

TEST(MixLayersTest, LayersBySettings) {
  // The base of three cases. Staple and punch are both off because keys for the sheets and details
  // need that; turning either on brings the rows back, so sheet A changes from 26112 at 40,44 to
  // row 5, 24039 at 40,19.
  const std::map<std::string, std::string> zFoldA4 = {
      {"EnableMixSizePrint", "True"}, {"PaperSize", "A4"},         {"ZFoldHalfSheet", "On"},
      {"ZFoldHalfSheetOrientation", "LeftBind"}, {"Orientation", "Landscape"}, {"MixPageOrientation", "Portrait"},
      {"ImageRotation", "Portrait"},  {"StapleInMenu", "Off"},     {"PunchHoleInMenu", "None"}};
  // Takes the map by value, so the base stays unchanged and each variant differs from it in one
  // setting.
  auto with = [](std::map<std::string, std::string> current, const std::string& feature, const std::string& option) {
    current[feature] = option;
    return current;
  };
  const LayerCase cases[] = {
      {"off portrait", {{"EnableMixSizePrint", "False"}, {"Orientation", "Portrait"}}, {L(56568, 0, 0)}, true},
      {"off landscape",
       {{"EnableMixSizePrint", "False"}, {"Orientation", "Landscape"}, {"ZFoldHalfSheet", "On"}},
       {L(56569, 0, 0)},
       true},
      {"on, paper in no list", {{"EnableMixSizePrint", "True"}, {"PaperSize", "Legal"}}, {L(56569, 0, 0)}, true},
      // Keys for sheet A ("lsl"), detail B ("lA3lpr"), sheet C ("llu") and
      // detail D ("lA4l"); the small paper has no big Z-fold row.
      {"keyed A4", zFoldA4, {L(26112, 40, 44), L(26114, 96, -1), L(24037, 35, 62), L(24141, 52, 80)}, false},
      // Staple or punch: rows only.
      {"A4 with staple",
       with(zFoldA4, "StapleInMenu", "Staple1"),
       {L(24039, 40, 19), L(24061, 96, 86), L(24037, 35, 14), L(24140, 52, 31), L(23806, 37, 16)},
       false},
      {"A4 with punch",
       with(zFoldA4, "PunchHoleInMenu", "2Hole"),
       {L(24039, 40, 19), L(24061, 96, 86), L(24037, 35, 14), L(24140, 52, 31), L(23828, 62, 17)},
       false},
      // Right binding, portrait: "rsp", "rA3pp", "rpu" and "rA4p" are not
      // keys, so every step draws its row.
      {"unknown keys",
       {{"EnableMixSizePrint", "True"},
        {"PaperSize", "A4"},
        {"ZFoldHalfSheet", "On"},
        {"ZFoldHalfSheetOrientation", "RightBind"},
        {"Orientation", "Portrait"},
        {"MixPageOrientation", "Portrait"},
        {"ImageRotation", "Off"},
        {"StapleInMenu", "Off"},
        {"PunchHoleInMenu", "None"}},
       {L(24038, 32, 31), L(24056, 97, 87), L(24036, 27, 26), L(24140, 35, 53)},
       false},
      // A big landscape Z-fold bound right: the keys "rll", "rA4ll", "rbl",
      // "rA3l" and the big Z-fold key "rl", which a staple keeps.
      {"big right keyed",
       {{"EnableMixSizePrint", "True"},
        {"PaperSize", "A3"},
        {"ZFoldHalfSheet", "On"},
        {"ZFoldHalfSheetOrientation", "RightBind"},
        {"Orientation", "Landscape"},
        {"MixPageOrientation", "Landscape"},
        {"ImageRotation", "Off"},
        {"StapleInMenu", "Off"},
        {"PunchHoleInMenu", "None"}},
       {L(24036, 75, 31), L(26174, 31, 85), L(26179, 68, 14), L(24148, 70, 41),
        L(26180, 104, 41)},
       true},
      {"big right with staple",
       {{"EnableMixSizePrint", "True"},
        {"PaperSize", "A3"},
        {"ZFoldHalfSheet", "On"},
        {"ZFoldHalfSheetOrientation", "RightBind"},
        {"Orientation", "Landscape"},
        {"MixPageOrientation", "Landscape"},
        {"ImageRotation", "Off"},
        {"StapleInMenu", "Staple1"},
        {"PunchHoleInMenu", "None"}},
       {L(24036, 32, 31), L(24070, 87, 85), L(24122, 27, 14), L(24148, 52, 41), L(26180, 104, 41),
        L(23806, 30, 29)},
       true},
  };
  const MixLayerKeyMap keys = LoadMixLayerKeys();
  for (const LayerCase& c : cases) {
    LayerDataMgr dm;
    dm.current = c.current;
    MixLayerState state;
    ASSERT_TRUE(ComputeMixLayerState(&dm, state)) << c.name;
    // A new list for each case, because BuildMixLayers appends and would otherwise keep the layers
    // of the case before.
    FinishingLayerList layers;
    EXPECT_EQ(BuildMixLayers(&dm, state, keys, layers), c.ok) << c.name;
    EXPECT_EQ(layers, c.layers) << c.name << ": " << ::testing::PrintToString(layers);
  }
}

// A paper outside the eight mixed-size papers that a model's list holds
// anyway: no detail row, so only sheet A, sheet C, staple and punch draw.
TEST(MixLayersTest, PaperOutsideTheSeriesDrawsNoDetails) {
  LayerDataMgr dm;
  // Being listed makes the paper active, but it does not give it a series, so the detail row stays
  // kMixNoRow. The two conditions are separate.
  dm.macros["@CM_PaperSize_Big"].push_back("Legal");
  dm.current = {{"EnableMixSizePrint", "True"}, {"PaperSize", "Legal"}, {"Orientation", "Portrait"},
                {"StapleInMenu", "Staple1"},    {"PunchHoleInMenu", "3Hole"}};
  MixLayerState state;
  ASSERT_TRUE(ComputeMixLayerState(&dm, state));
  EXPECT_EQ(state.detailRow, kMixNoRow);
  EXPECT_EQ(state.active, 1);
  FinishingLayerList layers;
  // The detail and big Z-fold steps fail, yet the later steps still run. With D6 and Big both 1,
  // the staple row is 3 + 6 + 1 = 10 and the punch row 2 + 4 + 8 = 14.
  EXPECT_FALSE(BuildMixLayers(&dm, state, LoadMixLayerKeys(), layers));
  const FinishingLayerList expected = {L(24037, 40, 19), L(24121, 35, 14), L(23806, 38, 17), L(23832, 45, 21)};
  EXPECT_EQ(layers, expected) << ::testing::PrintToString(layers);
}

}  // namespace
}  // namespace sheetui
