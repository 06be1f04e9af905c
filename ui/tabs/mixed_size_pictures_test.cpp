/*
 * Checks how print settings become a picture number in two independent schemes, using a scripted
 * model in place of a device. The first scheme reads eight settings into process-wide current
 * values, sums their shifted option values to a code and looks that up in a map; a setting that
 * cannot be read keeps its previous value, so those tests need a reset before they start. The
 * second scheme sums its own code on each call and gives code 0 when a setting it needs is
 * unreadable. Both fall back to a plain portrait or landscape sheet. The table tests pin the rows
 * that the picture tests rely on.
 */
#include "ui/tabs/mixed_size_pictures.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// The scripted model with the mixed-size paper macros.
class MixDataMgr : public testing::ScriptedDataMgr {
 public:
  // The keys carry the leading "@" under which the macros are asked for. Legal is in neither list,
  // so it serves as the paper without a size group.
  MixDataMgr() {
    macros["@CM_PaperSize_Small"] = {"A4", "B5", "Letter", "16KAI", "16KAI_GCO"};
    macros["@CM_PaperSize_Big"] = {"A3", "B4", "Tabloid", "8KAI", "8KAI_GCO"};
  }
  // Appends to whatever the caller's list already holds; an unknown macro returns false and leaves
  // the list untouched.
  bool EvaluateMacro(const std::string& macro, const std::string&, std::vector<std::string>& options) override {
    const auto it = macros.find(macro);
    if (it == macros.end()) return false;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }
  std::map<std::string, std::vector<std::string>> macros;
};

class MixPictureTest : public ::testing::Test {
 protected:
  // The current values are process-wide: every test starts from the start.
  void SetUp() override { ResetMixPictureCurrentValues(); }
  void TearDown() override { ResetMixPictureCurrentValues(); }
};

// The 770 rows are 768 setting combinations followed by the two plain sheets, so the bitmaps run
// without a gap from 55800 to 56569.
TEST(MixBitmapCodeTableTest, HoldsEveryCombinationOnceWithRisingBitmaps) {
  const auto table = MixBitmapCodeTable();
  ASSERT_EQ(table.size(), 770u);
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].bitmap, 55800 + static_cast<int32_t>(i)) << i;
  EXPECT_EQ(table[768], (MixPictureCode{4096, 56568}));
  EXPECT_EQ(table[769], (MixPictureCode{4097, 56569}));

  // Every sum the eight fields can make, from the field table.
  std::set<int32_t> sums = {0};
  // Each pass adds every option of one field to every sum so far. Options with the same value,
  // such as Staple2 and Staple4, fall together in the set, which is why it ends at 768 distinct
  // codes.
  for (const MixCodeField& field : MixCodeFields()) {
    std::set<int32_t> next;
    for (int32_t sum : sums)
      for (const MixCodeOption& option : field.options) next.insert(sum + (option.value << field.shift));
    sums = next;
  }
  ASSERT_EQ(sums.size(), 768u);
  std::set<int32_t> codes;
  for (size_t i = 0; i < 768; ++i) EXPECT_TRUE(codes.insert(table[i].code).second) << "twice: " << table[i].code;
  EXPECT_EQ(codes, sums);
  // No combination of settings can reach the codes of the two plain sheets, so those rows never
  // collide with a real picture.
  EXPECT_EQ(codes.count(4096) + codes.count(4097), 0u);
}

TEST(MixBitmapCodeTableTest, GeneratorPlacesTheTellingRows) {
  const std::map<int32_t, int32_t> bitmaps = LoadMixBitmapMap();
  ASSERT_EQ(bitmaps.size(), 770u);
  // Bitmap order is not code order: 1032 has 55801 while the smaller 1028 has 55808. The bitmap
  // therefore has to be looked up and cannot be calculated from the code's size.
  const MixPictureCode rows[] = {{1024, 55800}, {1032, 55801}, {1028, 55808}, {1152, 55816}, {2813, 56567}};
  for (const MixPictureCode& row : rows) {
    // A missing code ends the test here with its number instead of letting at() throw.
    ASSERT_TRUE(bitmaps.count(row.code)) << row.code;
    EXPECT_EQ(bitmaps.at(row.code), row.bitmap) << row.code;
  }
}

TEST_F(MixPictureTest, PictureIdByCombination) {
  // Each case names just the settings it is about; the others stay at the values the reset gives,
  // among them A4 and Portrait.
  struct Case {
    std::map<std::string, std::string> current;
    bool ticked;
    int32_t bitmap;
  } cases[] = {
      // A4 portrait with nothing else.
      {{{"PaperSize", "A4"}, {"Orientation", "Portrait"}}, true, 55800},
      {{{"ZFoldHalfSheetOrientation", "RightBind"}}, true, 55801},
      {{{"ZFoldHalfSheet", "On"}}, true, 55808},
      {{{"ImageRotation", "Landscape"}}, true, 55816},
      // Big paper: shift 11.
      {{{"PaperSize", "A3"}}, true, 55800 + 384},
      {{{"PaperSize", "Tabloid"},
        {"PunchHoleInMenu", "3Hole"},
        {"ZFoldHalfSheet", "On"},
        {"ZFoldHalfSheetOrientation", "RightBind"},
        {"MixPageOrientation", "Landscape"},
        {"Orientation", "Landscape"},
        {"ImageRotation", "All"},
        {"StapleInMenu", "Staple4"}},
       true,
       56567},
      // Staple2 and Staple4 draw the same.
      {{{"StapleInMenu", "Staple2"}}, true, 55800 + 256},
      {{{"StapleInMenu", "Staple4"}}, true, 55800 + 256},
      // The box off: the plain sheet by orientation, whatever else is set.
      {{{"Orientation", "Portrait"}, {"ZFoldHalfSheet", "On"}, {"PaperSize", "A3"}}, false, 56568},
      {{{"Orientation", "Landscape"}, {"PunchHoleInMenu", "Odd"}}, false, 56569},
      // An option outside the field table: the portrait sheet, also in
      // landscape.
      {{{"PunchHoleInMenu", "5Hole"}, {"Orientation", "Landscape"}}, true, 56568},
      {{{"PaperSize", "Legal"}, {"Orientation", "Landscape"}}, true, 56568},
      {{{"ImageRotation", "Auto"}}, true, 56568},
  };
  for (const Case& c : cases) {
    // Without this reset the RightBind of the second case would still hold in the third and turn
    // its 55808 into 55809.
    ResetMixPictureCurrentValues();
    MixDataMgr dm;
    dm.current = c.current;
    EXPECT_EQ(MixPictureBitmapId(&dm, c.ticked, LoadMixBitmapMap()), c.bitmap) << ::testing::PrintToString(c.current);
  }
}

TEST_F(MixPictureTest, UnreadableFeatureKeepsThePreviousValue) {
  MixDataMgr dm;
  const auto bitmaps = LoadMixBitmapMap();
  dm.current = {{"ZFoldHalfSheet", "On"}, {"ImageRotation", "Landscape"}, {"Orientation", "Portrait"}};
  EXPECT_EQ(ComputeMixPictureId(&dm, bitmaps), 55824);  // Z-fold 8 + rotation 16
  EXPECT_EQ(MixPictureCurrentValues()[1], "On");
  // Z-fold can no longer be read: it stays on; the rotation is read anew.
  dm.current = {{"ImageRotation", "Off"}, {"Orientation", "Portrait"}};
  // Only the rotation's 16 goes away: 55824 - 16 = 55808, with the 8 of the remembered Z-fold
  // still in it.
  EXPECT_EQ(ComputeMixPictureId(&dm, bitmaps), 55808);
  // The punch setting and the paper were never readable in this test, so their entries are still
  // the reset's "None" and "A4".
  const MixPictureValues expected = {"None", "On", "LeftBind", "Portrait", "Portrait", "Off", "Off", "A4"};
  EXPECT_EQ(MixPictureCurrentValues(), expected);
}

TEST_F(MixPictureTest, EmptyMapShowsThePlainSheetAfterUpdatingTheValues) {
  MixDataMgr dm;
  dm.current = {{"Orientation", "Landscape"}, {"PaperSize", "B4"}};
  // The values are stored before the lookup, so B4 is remembered even though no picture is found.
  // A failed lookup follows the orientation, unlike an option outside the field table, which gives
  // the portrait sheet in any orientation.
  EXPECT_EQ(ComputeMixPictureId(&dm, {}), 56569);
  EXPECT_EQ(MixPictureCurrentValues()[7], "B4");
  // A code the map lacks.
  EXPECT_EQ(ComputeMixPictureId(&dm, {{1024, 55800}}), 56569);
}

TEST(MixSecondPatternTableTest, RowsInOrderWithTheirCodes) {
  const auto table = MixSecondPatternTable();
  // Four rotations, two paper groups, two orientations, two mixed orientations and three fit and
  // binding choices make 96 rows. The sampled rows fit an order with rotation changing slowest and
  // fit fastest: row 64 is 2 * 24 + 1 * 12 + 0 * 6 + 1 * 3 + 1.
  ASSERT_EQ(table.size(), 96u);
  EXPECT_EQ(table[0], (MixPictureCode{0x1000 + 1 + 0x10 + 0x100 + 0x20000, 27202}));
  EXPECT_EQ(table[5], (MixPictureCode{0x1000 + 1 + 0x10 + 0x200 + 0x210000, 27232}));
  EXPECT_EQ(table[47], (MixPictureCode{0x2000 + 2 + 0x20 + 0x200 + 0x210000, 27251}));
  EXPECT_EQ(table[64], (MixPictureCode{0x4000 + 2 + 0x10 + 0x200 + 0x110000, 27227}));
  EXPECT_EQ(table[95], (MixPictureCode{0x8000 + 2 + 0x20 + 0x200 + 0x210000, 27254}));
  // A repeated code would make one of its two rows unreachable by lookup.
  std::set<int32_t> codes;
  for (const MixPictureCode& pair : table) EXPECT_TRUE(codes.insert(pair.code).second) << pair.code;
}

TEST(MixSecondPatternTest, BitmapByCombination) {
  // A binding other than Pattern1 or Pattern2 still finds a table picture when fit is on, as the
  // rows with "Other" show; it does not fall back to a plain sheet.
  struct Case {
    const char* mix;
    const char* paper;
    const char* orientation;
    const char* mixOrientation;
    const char* rotation;
    const char* fit;
    const char* binding;
    int32_t bitmap;
  } cases[] = {
      {"True", "A4", "Portrait", "Portrait", "Off", "Off", "Pattern1", 27202},
      {"True", "A4", "Portrait", "Landscape", "Off", "On", "Pattern1", 27200},
      {"True", "A4", "Portrait", "Landscape", "Off", "On", "Pattern2", 27232},
      // Fit off ignores the binding.
      {"True", "A4", "Portrait", "Landscape", "Off", "Off", "Pattern1", 27201},
      {"True", "A4", "Portrait", "Landscape", "Off", "Off", "Pattern2", 27201},
      {"True", "B4", "Landscape", "Portrait", "Portrait", "On", "Pattern1", 27217},
      {"True", "Tabloid", "Portrait", "Landscape", "Landscape", "On", "Other", 27262},
      // "All" (or any other rotation) is the fourth group.
      {"True", "Letter", "Portrait", "Landscape", "All", "On", "Pattern1", 27205},
      {"True", "8KAI", "Landscape", "Portrait", "Auto", "On", "Other", 27253},
      // Mixed sizes off, a paper in neither list: the plain sheets.
      {"False", "A4", "Portrait", "Landscape", "Off", "On", "Pattern1", 27264},
      {"False", "A4", "Landscape", "Landscape", "Off", "On", "Pattern1", 27265},
      {"True", "Legal", "Portrait", "Portrait", "Off", "Off", "Pattern1", 27264},
      {"True", "Legal", "Landscape", "Portrait", "Off", "Off", "Pattern1", 27265},
  };
  for (const Case& c : cases) {
    // A new model for each case is enough here, with no reset of the current values.
    MixDataMgr dm;
    dm.current = {{"EnableMixSizePrint", c.mix},     {"PaperSize", c.paper},    {"Orientation", c.orientation},
                  {"MixPageOrientation", c.mixOrientation}, {"ImageRotation", c.rotation},
                  {"FitToOrientation", c.fit},       {"BindPosition", c.binding}};
    EXPECT_EQ(MixSecondPatternBitmapId(&dm), c.bitmap)
        << c.mix << " " << c.paper << " " << c.orientation << " " << c.mixOrientation << " " << c.rotation << " "
        << c.fit << " " << c.binding;
  }
}

TEST(MixSecondPatternTest, UnreadableSettingGivesCodeZero) {
  for (const char* missing : {"Orientation", "MixPageOrientation", "ImageRotation", "FitToOrientation",
                              "BindPosition", "PaperSize"}) {
    MixDataMgr dm;
    dm.current = {{"EnableMixSizePrint", "True"}, {"PaperSize", "A4"},        {"Orientation", "Landscape"},
                  {"MixPageOrientation", "Portrait"}, {"ImageRotation", "Off"}, {"FitToOrientation", "Off"},
                  {"BindPosition", "Pattern1"}};
    // Shows that the full set of settings has a code, so the zero below comes from the erased
    // setting alone.
    EXPECT_NE(MixSecondPatternCode(&dm), 0);
    dm.current.erase(missing);
    EXPECT_EQ(MixSecondPatternCode(&dm), 0) << missing;
    // Landscape, or an orientation that cannot be read: the landscape sheet.
    EXPECT_EQ(MixSecondPatternBitmapId(&dm), 27265) << missing;
  }
}

}  // namespace
}  // namespace sheetui
