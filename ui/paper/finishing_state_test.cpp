/*
 * Checks the preview record against a scripted data manager whose settings are a plain map, so
 * that a test names just the options it is about. A helper runs the whole computation on a model
 * of its own and returns the record. The tests pin the fall-back values of an empty map, then go
 * through a table that reads one field per row, and end with the null record and the comparison of
 * records.
 */
#include "ui/paper/finishing_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// Builds a new model for each call, so no setting carries over from one case to the next. An
// option left out of the map is one the model does not have, which is not the same as an option
// that is off.
FinishingPreviewState StateOf(const std::map<std::string, std::string>& settings, const std::string& pdl = "PCL") {
  testing::ScriptedDataMgr model;
  model.current = settings;
  FinishingPreviewState state;
  // The function gives 0 or 1 for this field, so a 77 that survived would stand out, as in the
  // test that expects 0 from an empty map.
  state.collate = 77;  // every field is set again
  EXPECT_TRUE(ComputeFinishingPreviewState(&model, pdl, &state));
  return state;
}

TEST(FinishingStateTest, AModelWithoutTheSettingsCountsThemAsNotThatOption) {
  // With no settings no option test holds, so every chain falls to its last value. Fields that ask
  // for "On" become 0, while those that ask for "Off", "False" or "Blank" become 1.
  const FinishingPreviewState s = StateOf({});
  EXPECT_EQ(s.nupOrientation, 2);
  EXPECT_EQ(s.orientation, 2);
  // The 1 also shows that the scripted model supplies a device model manager, since a null one
  // would give 2.
  EXPECT_EQ(s.sheetOrientation, 1);  // a landscape page turned by the N-up layout
  EXPECT_EQ(s.collate, 0);
  EXPECT_EQ(s.duplex, 3);
  EXPECT_EQ(s.monochrome, 0);
  EXPECT_EQ(s.ohpInsert, 1);  // not "Off"
  EXPECT_EQ(s.pagesPerSheet, 32);
  // Without "MultipleUp" the layout is not "2Up", so the second chain applies and ends at 6 rather
  // than at the 0 of the first.
  EXPECT_EQ(s.imageOrder, 6);
  EXPECT_EQ(s.pageLayout, 2);
  EXPECT_EQ(s.posterGrid, 0x0404);
  EXPECT_EQ(s.posterCropMarks, 1);
  EXPECT_EQ(s.watermark, 0);
  EXPECT_EQ(s.bindEdge, 1);
  EXPECT_EQ(s.divide, 2);
  EXPECT_EQ(s.imageRotation, 3);
  EXPECT_EQ(s.ohpInsertPrint, 1);
  // The fall-back, not "None", which would be 2.
  EXPECT_EQ(s.bannerSheet, 0);
  EXPECT_EQ(s.separators, 1);
  EXPECT_EQ(s.mixedSize, 1);
  EXPECT_EQ(s.zFoldRightBind, 1);
  EXPECT_EQ(s.foldOutside, 0);
  EXPECT_EQ(s.headerFooter, 0);
}

TEST(FinishingStateTest, TheSettingsGiveTheirFields) {
  // One row of the table: the settings to script, the page language, the field to read and its
  // value. The reader returns int, so fields of different widths fit one table.
  struct Case {
    const char* name;
    std::map<std::string, std::string> settings;
    const char* pdl;
    std::function<int(const FinishingPreviewState&)> field;
    int expected;
  };
  // Several rows share a setting and differ in one input, to show what the field depends on.
  // "Regular_Vert" gives 0 with "2Up" but 4 with "4Up"; "1Sided" gives 3 sides for "PCL" but 0 for
  // "PS", where the other field is the one written. The row with "duplexlongedge" expects 3, the
  // fall-back, because case matters. When adding a row, remember that what it leaves out takes the
  // fall-back value: a row without "EnableMixSizePrint" has mixed sizes on.
  const std::vector<Case> cases = {
      {"3Up is 32 pages", {{"MultipleUp", "3Up"}}, "PCL", [](auto& s) { return s.pagesPerSheet; }, 32},
      {"16Up", {{"MultipleUp", "16Up"}}, "PCL", [](auto& s) { return s.pagesPerSheet; }, 16},
      {"2Up Converse_Horz", {{"MultipleUp", "2Up"}, {"ImageOrder", "Converse_Horz"}}, "PCL",
       [](auto& s) { return s.imageOrder; }, 2},
      {"2Up Regular_Vert", {{"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Vert"}}, "PCL",
       [](auto& s) { return s.imageOrder; }, 0},
      {"4Up Regular_Vert", {{"MultipleUp", "4Up"}, {"ImageOrder", "Regular_Vert"}}, "PCL",
       [](auto& s) { return s.imageOrder; }, 4},
      {"poster 5x5", {{"PosterMode", "5x5"}}, "PCL", [](auto& s) { return s.posterGrid; }, 0x0404},
      {"poster 1x2", {{"PosterMode", "1x2"}}, "PCL", [](auto& s) { return s.posterGrid; }, 0x0102},
      {"poster 3x3", {{"PosterMode", "3x3"}}, "PCL", [](auto& s) { return s.posterGrid; }, 0x0303},
      {"PS front cover On", {{"PrintOnFrontCover", "On"}}, "PS", [](auto& s) { return s.frontCoverPrintedPS; }, 1},
      {"PS leaves the sides", {{"PrintOnFrontCover", "1Sided"}}, "PS", [](auto& s) { return s.frontCoverSides; }, 0},
      {"PS 1Sided is not On", {{"PrintOnFrontCover", "1Sided"}}, "PS",
       [](auto& s) { return s.frontCoverPrintedPS; }, 0},
      {"PCL 1Sided", {{"PrintOnFrontCover", "1Sided"}}, "PCL", [](auto& s) { return s.frontCoverSides; }, 3},
      {"QWL 2Sided", {{"PrintOnFrontCover", "2Sided"}}, "QWL", [](auto& s) { return s.frontCoverSides; }, 1},
      {"PCL leaves the PostScript field", {{"PrintOnFrontCover", "On"}}, "PCL",
       [](auto& s) { return s.frontCoverPrintedPS; }, 0},
      {"gray without a colour mode is colour", {{"OutputColor", "Gray"}}, "PCL", [](auto& s) { return s.monochrome; },
       0},
      {"gray in colour mode", {{"OutputColor", "Gray"}, {"ColorMode", "Color"}}, "PCL",
       [](auto& s) { return s.monochrome; }, 1},
      {"mono mode", {{"ColorMode", "Mono"}, {"OutputColor", "Color"}}, "PCL", [](auto& s) { return s.monochrome; }, 1},
      {"colour in colour mode", {{"ColorMode", "Color"}, {"OutputColor", "Color"}}, "PCL",
       [](auto& s) { return s.monochrome; }, 0},
      {"options compare exactly", {{"Duplex", "duplexlongedge"}}, "PCL", [](auto& s) { return s.duplex; }, 3},
      {"long edge", {{"Duplex", "DuplexLongEdge"}}, "PCL", [](auto& s) { return s.duplex; }, 2},
      {"a 2Up sheet turns", {{"Orientation", "Portrait"}, {"MultipleUp", "2Up"}}, "PCL",
       [](auto& s) { return s.sheetOrientation; }, 2},
      {"a 4Up sheet does not", {{"Orientation", "Portrait"}, {"MultipleUp", "4Up"}}, "PCL",
       [](auto& s) { return s.sheetOrientation; }, 1},
      {"the last header/footer item", {{"HFTimeToPrint", "On"}}, "PCL", [](auto& s) { return s.headerFooter; }, 1},
      {"a watermark name", {{"wmName", "Draft"}}, "PCL", [](auto& s) { return s.watermark; }, 1},
      {"an empty watermark name", {{"wmName", ""}}, "PCL", [](auto& s) { return s.watermark; }, 0},
      {"three holes", {{"PunchHoleInMenu", "3Hole"}}, "PCL", [](auto& s) { return s.punchHoles; }, 2},
      {"banner none", {{"BannerSheet", "None"}}, "PCL", [](auto& s) { return s.bannerSheet; }, 2},
      {"outside bi-fold", {{"FoldingType", "BiFoldSingleOutside"}}, "PCL", [](auto& s) { return s.foldOutside; }, 1},
      {"mixed sizes off", {{"EnableMixSizePrint", "False"}}, "PCL", [](auto& s) { return s.mixedSize; }, 0},
      {"a single staple on mixed sizes (unreadable counts as mixed)", {{"StapleInMenu", "Staple1"}}, "PCL",
       [](auto& s) { return s.stapleMark; }, 9},
      {"Z-fold half sheet", {{"ZFoldHalfSheet", "On"}, {"EnableMixSizePrint", "False"}}, "PCL",
       [](auto& s) { return s.foldMark; }, 1},
      {"rotation landscape", {{"ImageRotation", "Landscape"}}, "PCL", [](auto& s) { return s.imageRotation; }, 1},
      {"auto subsets", {{"Divide", "AutoSubsets"}}, "PCL", [](auto& s) { return s.divide; }, 1},
  };
  // All rows fail on this same line, so the name is what tells them apart. EXPECT lets the
  // remaining rows run after a failure.
  for (const Case& c : cases) EXPECT_EQ(c.field(StateOf(c.settings, c.pdl)), c.expected) << c.name;
}

TEST(FinishingStateTest, ANullRecordIsRefused) {
  testing::ScriptedDataMgr model;
  // The model is valid here, so the null record alone causes the refusal.
  EXPECT_FALSE(ComputeFinishingPreviewState(&model, "PCL", nullptr));
  // An empty model has neither "Gray" nor "Mono", so the output counts as colour.
  EXPECT_FALSE(IsMonochromeOutput(&model));
}

TEST(FinishingStateTest, StatesCompareFieldByField) {
  // A setting that is on gives the record a field that is not 0, so the equality below covers more
  // than default values.
  FinishingPreviewState a = StateOf({{"Collate", "On"}});
  FinishingPreviewState b = a;
  EXPECT_EQ(a, b);
  // This is the last field declared, so the difference shows only if the comparison reaches the
  // end of the record.
  b.headerFooter = 1;
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace sheetui
