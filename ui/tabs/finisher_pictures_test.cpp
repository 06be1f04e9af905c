/*
 * Checks which bitmaps the two finishing pictures choose, when the favorites controls initialise,
 * and what the defaults button resets. A picture case is a small map of changes laid over a plain
 * baseline. The result fills a scripted data manager, whose settings give both the mixed-size fit
 * and the bitmap number compared with the table. The control tests instead keep one data manager
 * and change it between calls, so their steps depend on order. The button test runs on sheets
 * loaded by a fixture and sets its options anew for each language.
 */
#include "ui/tabs/finisher_pictures.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>

#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

using Settings = std::map<std::string, std::string>;

// No finishing at all; a case changes what it names.
Settings Plain(const Settings& changes) {
  // With no changes this gives picture A its collate bitmap and picture B none. The staple
  // positions, the binding side and two of the three mixed-size settings are not in the baseline,
  // so a case that depends on them has to name them.
  Settings settings = {{"FoldingType", "Off"},       {"ZFoldHalfSheet", "Off"}, {"BookletFinishing", "Off"},
                       {"StapleInMenu", "Off"},      {"PunchHoleInMenu", "None"}, {"Collate", "On"},
                       {"EnableMixSizePrint", "False"}, {"HolePunchingSettings", "None"},
                       {"pfsst_FeatureSet", "KP"}};
  // Assignment by key replaces a baseline value or adds a new one: "Collate" "Off" overwrites
  // "On", while "2Staple" is simply added.
  for (const auto& [feature, option] : changes) settings[feature] = option;
  return settings;
}

// One row of a table: the changes to the baseline and the bitmap expected from them, 0 when no
// picture is to show.
struct PictureCase {
  Settings changes;
  uint32_t bitmap;
};

// Each call builds its own data manager, so no setting leaks from one case to the next. The fit
// flag is worked out from the same settings, so a case switches it on by naming all three
// mixed-size settings.
uint32_t PictureA(const Settings& changes) {
  testing::ScriptedDataMgr dm;
  dm.current = Plain(changes);
  return FinisherPictureA(&dm, IsMixedSizeFit(&dm));
}
uint32_t PictureB(const Settings& changes) {
  testing::ScriptedDataMgr dm;
  dm.current = Plain(changes);
  return FinisherPictureB(&dm, IsMixedSizeFit(&dm));
}

// The mixed sizes fit the orientation only with all three settings.
TEST(FinisherPicturesTest, MixedSizeFit) {
  testing::ScriptedDataMgr dm;
  dm.current = {{"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"}, {"EnableMixSizePrint", "True"}};
  EXPECT_TRUE(IsMixedSizeFit(&dm));
  // Each round copies the complete set and spoils one setting, so a failure points at that setting
  // alone. For the pattern, "second" against "Second" also shows that the comparison minds upper
  // and lower case.
  for (const char* feature : {"pfsst_MixSizeSettingPattern", "FitToOrientation", "EnableMixSizePrint"}) {
    testing::ScriptedDataMgr other;
    other.current = dm.current;
    other.current[feature] = "second";
    EXPECT_FALSE(IsMixedSizeFit(&other)) << feature;
  }
}

// Picture A: the first rule that applies.
TEST(FinisherPicturesTest, PictureA) {
  const Settings zLeft = {{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "LeftBind"}};
  // Starts from Z-folding bound on the left and lets the case override either setting, so naming
  // "RightBind" flips the side. The copy keeps the shared base unchanged for the next row.
  auto z = [&zLeft](const Settings& more) {
    Settings s = zLeft;
    for (const auto& [f, o] : more) s[f] = o;
    return s;
  };
  const Settings fit = {{"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"},
                        {"EnableMixSizePrint", "True"}};
  // Rows with several finishings pin the order of the rules: "Fold" with "Staple1" gives the
  // booklet's 55680, not a staple picture. An unknown option ends the search with 0 instead of
  // falling through: "Trim" does not reach the collate picture 10022, though "Collate" is "On".
  // Under Z-folding a single staple must suit the binding side: "P_TR_L_BR" gives 0 on the left
  // but 55242 on the right. With "EnableMixSizePrint" "True" the side alone decides, and no staple
  // position is needed.
  const PictureCase cases[] = {
      // nothing: the collate picture
      {{}, 10022},
      {{{"Collate", "Off"}}, 10023},
      {{{"Collate", "Auto"}}, 0},
      // punching only: none (picture B shows it)
      {{{"PunchHoleInMenu", "2Holes"}}, 0},
      // folding wins over staples and Z-folding
      {{{"FoldingType", "BiFoldMutiple"}, {"StapleInMenu", "Staple2"}, {"ZFoldHalfSheet", "On"}}, 55680},
      {{{"FoldingType", "ZTriFoldSingleOutside"}}, 55685},
      {{{"FoldingType", "Other"}}, 0},
      // booklets
      {{{"BookletFinishing", "FoldAndStaple"}}, 55681},
      {{{"BookletFinishing", "Fold"}, {"StapleInMenu", "Staple1"}}, 55680},
      {{{"BookletFinishing", "Trim"}}, 0},
      // staples by position
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}, 58014},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}, 55121},
      {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_R_L_B"}}, 55154},
      {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_B_L_L"}}, 58004},
      {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_X"}}, 0},
      {{{"StapleInMenu", "Staple3"}}, 0},
      // Z-folding without staples: by the binding side unless punched
      {z({}), 55252},
      {z({{"ZFoldHalfSheetOrientation", "RightBind"}}), 55239},
      {z({{"ZFoldHalfSheetOrientation", "Top"}}), 0},
      {z({{"PunchHoleInMenu", "2Holes"}}), 0},
      // Z-folding with one staple
      {z({{"StapleInMenu", "Staple1"}, {"1Staple", "P_BL_L_TL"}}), 55240},
      {z({{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}), 55243},
      {z({{"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}}), 0},
      {z({{"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}, {"ZFoldHalfSheetOrientation", "RightBind"}}), 55242},
      {z({{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TR"}, {"ZFoldHalfSheetOrientation", "RightBind"}}), 55241},
      {z({{"StapleInMenu", "Staple1"}, {"1Staple", "P_BL_L_TL"}, {"ZFoldHalfSheetOrientation", "RightBind"}}), 0},
      {z({{"StapleInMenu", "Staple1"}, {"EnableMixSizePrint", "True"}, {"ZFoldHalfSheetOrientation", "RightBind"}}),
       55241},
      {z({{"StapleInMenu", "Staple1"}, {"EnableMixSizePrint", "True"}}), 55240},
      {z({{"StapleInMenu", "Staple2"}, {"ZFoldHalfSheetOrientation", "RightBind"}}), 55245},
      {z({{"StapleInMenu", "Staple4"}}), 55246},
      {z({{"StapleInMenu", "Staple3"}}), 0},
  };
  // The rows have no names, so a mismatch prints its settings to identify the row; the remaining
  // rows still run.
  for (const PictureCase& c : cases) EXPECT_EQ(PictureA(c.changes), c.bitmap) << ::testing::PrintToString(c.changes);

  // With the mixed sizes fitting the orientation every side is the left.
  for (const char* side : {"RightBind", "LeftBind", "Top"}) {
    // The side would matter without the fit: two staples with "RightBind" give 55245 in the table
    // above, but 55244 is expected here for every side.
    Settings s = z({{"ZFoldHalfSheetOrientation", side}, {"StapleInMenu", "Staple2"}});
    for (const auto& [f, o] : fit) s[f] = o;
    EXPECT_EQ(PictureA(s), 55244u) << side;
    // The same settings without staples check the other Z-fold branch. "Top", which has no picture
    // in the table, now gets the left-bound 55252 too.
    s["StapleInMenu"] = "Off";
    EXPECT_EQ(PictureA(s), 55252u) << side;
  }
}

// Picture B: the punch pictures.
TEST(FinisherPicturesTest, PictureB) {
  // This only switches punching on. The baseline still has "HolePunchingSettings" "None", so a row
  // must also name the holes, or a coil punch with "VZ", to get a picture.
  const Settings punched = {{"PunchHoleInMenu", "2Holes"}};
  auto p = [&punched](const Settings& more) {
    Settings s = punched;
    for (const auto& [f, o] : more) s[f] = o;
    return s;
  };
  // The edge picks the picture within a set. For "P_B_L_L" the first set gives 55191 and the
  // second 55195, so the "2_4_Holes" rows show which set was taken. "VZ" alone stays at 55195, and
  // so does a coil punch under "KP"; only the two together reach 55191. The coil punch is
  // recognised both from "PunchHoleInMenu" and from "CoilPunch" "True". The last row has
  // "RightBind" but expects the left-bound 55248, because its mixed sizes fit.
  const PictureCase cases[] = {
      {{}, 0},
      {{{"HolePunchingSettings", "2_Holes"}}, 0},  // no punching
      {p({{"HolePunchingSettings", "2_Holes"}, {"2Staple", "P_L_L_T"}}), 55189},
      {p({{"HolePunchingSettings", "3_Holes"}, {"2Staple", "P_R_L_B"}}), 55192},
      {p({{"HolePunchingSettings", "2_3_Holes"}, {"2Staple", "P_T_L_R"}}), 55190},
      {p({{"HolePunchingSettings", "2_Holes"}, {"2Staple", "P_Other"}}), 0},
      // 2 and 4 holes: the second set, the first only for a coil punch of VZ
      {p({{"HolePunchingSettings", "2_4_Holes"}, {"2Staple", "P_B_L_L"}}), 55195},
      {p({{"HolePunchingSettings", "2_4_Holes"}, {"2Staple", "P_B_L_L"}, {"pfsst_FeatureSet", "VZ"}}), 55195},
      {p({{"HolePunchingSettings", "2_4_Holes"},
          {"2Staple", "P_B_L_L"},
          {"pfsst_FeatureSet", "VZ"},
          {"PunchHoleInMenu", "CoilPunchTab"}}),
       55191},
      {p({{"HolePunchingSettings", "2_4_Holes"}, {"2Staple", "P_B_L_L"}, {"PunchHoleInMenu", "CoilPunch"}}), 55195},
      // no holes: only the VZ coil punch
      {p({{"2Staple", "P_L_L_T"}}), 0},
      {p({{"2Staple", "P_L_L_T"}, {"pfsst_FeatureSet", "VZ"}, {"CoilPunch", "True"}}), 55189},
      {p({{"2Staple", "P_L_L_T"}, {"CoilPunch", "True"}}), 0},
      // under Z-folding by the holes and the binding side
      {p({{"ZFoldHalfSheet", "On"}, {"HolePunchingSettings", "3_Holes"}, {"ZFoldHalfSheetOrientation", "LeftBind"}}),
       55248},
      {p({{"ZFoldHalfSheet", "On"}, {"HolePunchingSettings", "2_Holes"}, {"ZFoldHalfSheetOrientation", "RightBind"}}),
       55249},
      {p({{"ZFoldHalfSheet", "On"}, {"HolePunchingSettings", "2_4_Holes"}, {"ZFoldHalfSheetOrientation", "LeftBind"}}),
       55250},
      {p({{"ZFoldHalfSheet", "On"}, {"HolePunchingSettings", "2_4_Holes"}, {"ZFoldHalfSheetOrientation", "RightBind"}}),
       55251},
      {p({{"ZFoldHalfSheet", "On"}, {"HolePunchingSettings", "2_4_Holes"}}), 0},
      {p({{"ZFoldHalfSheet", "On"}, {"HolePunchingSettings", "None"}, {"ZFoldHalfSheetOrientation", "LeftBind"}}), 0},
      {{{"ZFoldHalfSheet", "On"}, {"HolePunchingSettings", "2_Holes"}, {"ZFoldHalfSheetOrientation", "LeftBind"}}, 0},
      {p({{"ZFoldHalfSheet", "On"},
          {"HolePunchingSettings", "2_Holes"},
          {"ZFoldHalfSheetOrientation", "RightBind"},
          {"pfsst_MixSizeSettingPattern", "Second"},
          {"FitToOrientation", "On"},
          {"EnableMixSizePrint", "True"}}),
       55248},
  };
  for (const PictureCase& c : cases) EXPECT_EQ(PictureB(c.changes), c.bitmap) << ::testing::PrintToString(c.changes);
}

// The controls keep the fit flag they chose the picture with, and always
// repaint.
TEST(FinisherPicturesTest, ThePicturesChooseAtEveryRefresh) {
  testing::ScriptedDataMgr dm;
  // Staples and punching are both on, so each control has its own picture to show: A the staples,
  // B the holes.
  dm.current = Plain({{"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}, {"PunchHoleInMenu", "2Holes"},
                      {"HolePunchingSettings", "2_Holes"}});
  CBitmapCtrl_FinisherSummaryA a(nullptr, &dm, nullptr, "BMP_T003_SelectFinishingA");
  CBitmapCtrl_FinisherSummaryB b(nullptr, &dm, nullptr, "BMP_T003_SelectFinishingB");
  EXPECT_EQ(a.GetBitmapNumber(), 55151u);
  EXPECT_EQ(b.GetBitmapNumber(), 55189u);
  EXPECT_FALSE(a.GetMixedSizeFit());
  EXPECT_TRUE(a.NeedsRedraw(0, false));
  EXPECT_TRUE(b.NeedsRedraw(0, false));
  // The model changes under the existing controls, which must pick up the new values without being
  // rebuilt. The edge moves from left to top, taking A from 55151 to 55152 and B from 55189 to
  // 55190.
  dm.current["pfsst_MixSizeSettingPattern"] = "Second";
  dm.current["FitToOrientation"] = "On";
  dm.current["EnableMixSizePrint"] = "True";
  dm.current["2Staple"] = "P_T_L_R";
  // The fit flag is renewed while the bitmap is chosen, so these calls have to come before the
  // flag checks below.
  EXPECT_EQ(a.GetBitmapNumber(), 55152u);
  EXPECT_EQ(b.GetBitmapNumber(), 55190u);
  EXPECT_TRUE(a.GetMixedSizeFit());
  EXPECT_TRUE(b.GetMixedSizeFit());
}

// The scripted model whose features the layout check lists.
class LayoutDataMgr : public testing::ScriptedDataMgr {
 public:
  // An empty feature list makes the enumeration itself fail, which differs from a list that merely
  // lacks the wanted feature. The favorites test uses both.
  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    if (features.empty()) return E_FAIL;
    list.assign(features.begin(), features.end());
    return S_OK;
  }
};

// A favorites control the layout does not hold is hidden and gets no
// display information; one it holds initialises.
TEST(FinisherPicturesTest, FavoritesControlsOutsideTheLayoutStayUninitialised) {
  LayoutDataMgr dm;
  // Ties the dialog item to its feature. All four controls below use this item name, so the one
  // entry serves the picture and both buttons.
  dm.itemFeatures["BMP_T003_Favorites"] = "FavoriteCurrentSelName";
  dm.options["FavoriteCurrentSelName"] = {"One"};
  // No features are listed yet, so this covers the failing enumeration.
  CBitmapCtrl_Favorites outside(nullptr, &dm, nullptr, "BMP_T003_Favorites");
  EXPECT_FALSE(outside.Initialize(nullptr));
  EXPECT_FALSE(outside.HasDspInfo());
  dm.features = {"FavoriteCurrentSelName"};
  CBitmapCtrl_Favorites inside(nullptr, &dm, nullptr, "BMP_T003_Favorites");
  EXPECT_TRUE(inside.Initialize(nullptr));
  EXPECT_TRUE(inside.HasDspInfo());
  CButton_OpenSaveSetting save(nullptr, &dm, nullptr, "BMP_T003_Favorites", "TAB_T003_PaperOutput");
  EXPECT_TRUE(save.Initialize(nullptr));
  EXPECT_TRUE(save.HasDspInfo());
  // Now the enumeration succeeds but does not contain the favorites feature; the control must be
  // refused just the same.
  dm.features = {"Other"};
  CButton_OpenEditSetting edit(nullptr, &dm, nullptr, "BMP_T003_Favorites", "TAB_T003_PaperOutput");
  EXPECT_FALSE(edit.Initialize(nullptr));
  EXPECT_FALSE(edit.HasDspInfo());
}

// The defaults button by the page language, over the sheets' test page
// with a plain and an external feature.
class DefaultPaperOutputTest : public testing::SheetTest {
 protected:
  void SetUp() override {
    // Adds the saved-setting name and the page language to the fixture's sheets. A failed load is
    // fatal here, so the test body does not run on a half-built model.
    ASSERT_NO_FATAL_FAILURE(LoadSheets(R"kp(
*Feature: FavoriteCurrentSelName
{
    *OEMDataType: TEMPORARY
    *DataType: STR(40)
    *InputType: Text
    *MinLength: 0
    *MaxLength: 40
    *DefaultOption: ""
}
*Feature: PDLKind
{
    *Option: QWL
    {
        *Value: 3
    }
    *Option: PS
    {
        *Value: 1
    }
    *Option: PCL
    {
        *Value: 2
    }
    *Option: TRNL
    {
        *Value: 4
    }
}
)kp"));
  }
};

TEST_F(DefaultPaperOutputTest, TheLanguageChoosesWhatIsReset) {
  // "QWL" is the one language that resets the external feature to "Low", and "PS" the one that
  // keeps the saved-setting name.
  const struct {
    const char* pdl;
    const char* name;      // FavoriteCurrentSelName afterwards
    const char* external;  // DefExternal afterwards
  } cases[] = {
      {"QWL", "", "Low"},
      {"PS", "Mine", "High"},
      {"PCL", "", "High"},
      {"TRNL", "", "High"},
  };
  for (const auto& c : cases) {
    CButton_DefaultPaperOutput button(owner_.get(), &data_, nullptr, "BTN_T090_Probe", "TAB_T092_Sheet");
    // The model is shared by all rounds, so every value is put back before the press. Otherwise
    // the "QWL" round would leave "DefExternal" at "Low", and the "PS" round could not show that
    // "High" is kept.
    ASSERT_NO_FATAL_FAILURE(Set({{"PDLKind", c.pdl},
                                 {"DefColor", "Color"},
                                 {"DefExternal", "High"},
                                 {"FavoriteCurrentSelName", "Mine"}}));
    button.OnDefault();
    // This changes for every language and so proves that the button did something; the two values
    // "PS" keeps would also pass if nothing had run.
    EXPECT_EQ(data_.Option("DefColor"), "Mono") << c.pdl;
    EXPECT_EQ(data_.Option("DefExternal"), c.external) << c.pdl;
    EXPECT_EQ(data_.Option("FavoriteCurrentSelName"), c.name) << c.pdl;
  }
}

}  // namespace
}  // namespace sheetui
