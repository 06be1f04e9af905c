/*
 * Exercises the watermark list against a scripted data manager and registry, with the real
 * predefined and user stores underneath. The fixture gives the dialog's settings their defaults
 * and adds three predefined watermarks; the tests then save, select, change and delete by name and
 * compare the current settings or the registry. The predefined options have to be in place before
 * the first GetInstance, since a store reads them once, when it is made. The last test gives two
 * data managers descriptions of their own to show that their stores stay apart.
 */
#include "ui/watermark/water_mark_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/testing/registry.h"
#include "compat/testing/system.h"
#include "framework/testing/description_helpers.h"
#include "ui/testing/watermark_fixture.h"
#include "ui/watermark/water_mark_pre_def.h"
#include "ui/watermark/water_mark_user_def.h"

namespace {

using Kppf::CWaterMarkList;
using sheetui::testing::ScriptedDataMgr;

constexpr char kList[] = "WaterMarkDefaultList";
// The registry key under which the user watermarks of dm_ are expected as long as a test gives it
// no description of its own.
constexpr char16_t kStore[] = u"Software\\Undefined\\Print Driver Data\\WaterMark";

// The defaults of the settings the Edit Watermark dialog shows.
const std::vector<std::pair<std::string, std::string>> kDefaults = {
    {"wmName", "Draft"}, {"wmType", "Text"},         {"wmText", "DRAFT"},   {"wmAngle", "45"},
    {"wmScale", "100"},  {"wmPosition", "Center"},   {"wmBorder", "Off"},   {"wmRepeatOnWholePage", "Off"},
};

// Lays out the Edit Watermark dialog in `dm`: one control per setting, each
// with its default.
void LayOutEditor(ScriptedDataMgr& dm) {
  for (const auto& [feature, value] : kDefaults) {
    const std::string control = "CTL_D026_" + feature;
    // The reset goes by way of the dialog: it finds the controls of the layout, then the feature
    // bound to each, then that feature's default. A setting left out of this chain would keep its
    // old value.
    dm.layout["DLG_D026_EditWatermark"].push_back(control);
    dm.boundFeatures[control] = {feature};
    dm.featureAttributes[{feature, "DefaultOption"}] = {value};
    dm.featureAttributes[{feature, "*OEMDataType:"}] = {"OEMDM"};
  }
}

// Describes one predefined watermark by name, angle and type only. The other keywords are missing
// on purpose, so applying it takes their values from the settings' defaults.
void AddPredefined(ScriptedDataMgr& dm, const std::string& option, const std::u16string& name, const char* angle) {
  dm.options[kList].push_back(option);
  dm.wideOptionAttributes[{kList, option, "*Name:"}] = name;
  dm.optionAttributes[{kList, option, "*Angle:"}] = {angle};
  dm.optionAttributes[{kList, option, "*Type:"}] = {"Text"};
}

class ListTest : public sheetui::testing::WatermarkTest {
 protected:
  // Runs before any test body and so before List() makes the predefined store, which would not
  // notice options added later.
  ListTest() {
    LayOutEditor(dm_);
    AddPredefined(dm_, "Draft", u"Draft", "45");
    AddPredefined(dm_, "Copy", u"Copy", "30");
    AddPredefined(dm_, "Secret", u"Secret", "0");
  }
  // Asks for the instance each time instead of keeping a pointer, so a test that changes the
  // description gets the list that belongs to it.
  CWaterMarkList& List() { return *CWaterMarkList::GetInstance(&dm_); }
  void ExpectDefaults() {
    for (const auto& [feature, value] : kDefaults) EXPECT_EQ(dm_.current[feature], value) << feature;
  }
  compat::Registry& Reg() { return sys_->registry(); }
};

TEST_F(ListTest, ListsPredefinedFirstThenUsersByOrder) {
  ASSERT_EQ(List().SaveAsUser(&dm_, u"Mine"), S_OK);
  ASSERT_EQ(List().SaveAsUser(&dm_, u"Also mine"), S_OK);
  // The leftover entry shows that GetNames replaces the contents and does not append.
  std::vector<std::u16string> names{u"stale"};
  ASSERT_EQ(List().GetNames(names), S_OK);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Draft", u"Copy", u"Secret", u"Mine", u"Also mine"}));
  EXPECT_EQ(List().GetTotalCount(), 5u);
  EXPECT_TRUE(List().IsPreDefined(u"Copy"));
  EXPECT_FALSE(List().IsUserDefined(u"Copy"));
  EXPECT_TRUE(List().IsUserDefined(u"Mine"));
  EXPECT_TRUE(List().IsExist(u"Mine"));
  EXPECT_TRUE(List().IsExist(u"Secret"));
  EXPECT_FALSE(List().IsExist(u"Nobody"));
  EXPECT_EQ(CWaterMarkList::GetInstance(&dm_), &List());
  EXPECT_EQ(CWaterMarkList::GetInstance(nullptr), nullptr);
}

TEST_F(ListTest, SavingRefusesEmptyAndPredefinedNames) {
  EXPECT_EQ(List().SaveAsUser(&dm_, u""), E_FAIL);
  EXPECT_EQ(List().SaveAsUser(&dm_, u"Copy"), E_FAIL);
  // A refused save must not even create the store's key.
  EXPECT_FALSE(Reg().KeyExists(HKEY_CURRENT_USER, kStore));
  EXPECT_EQ(List().SaveAsUser(&dm_, u"copy"), S_OK);  // names compare exactly
}

TEST_F(ListTest, SelectAppliesAPredefinedOrLoadsAUserWatermark) {
  // Saved under "Tilted" with an angle of 12, which differs from the 30 of "Copy" and the default
  // 45, so each later angle shows which source was used.
  dm_.current["wmAngle"] = "12";
  ASSERT_EQ(List().SaveAsUser(&dm_, u"Tilted"), S_OK);
  ASSERT_EQ(List().Select(&dm_, u"Copy"), S_OK);
  EXPECT_EQ(dm_.current["wmName"], "Copy");
  EXPECT_EQ(dm_.current["wmAngle"], "30");
  ASSERT_EQ(List().Select(&dm_, u"Tilted"), S_OK);
  EXPECT_EQ(dm_.current["wmName"], "Tilted");
  EXPECT_EQ(dm_.current["wmAngle"], "12");
  ASSERT_EQ(List().Select(&dm_, u""), S_OK);
  ExpectDefaults();
}

TEST_F(ListTest, SelectingAnUnknownNameFailsWithTheDefaults) {
  dm_.current["wmAngle"] = "12";
  dm_.current["wmName"] = "Tilted";
  dm_.current["wmBorder"] = "Square";
  // The three settings changed above have to be back at their defaults although the call fails.
  EXPECT_EQ(List().Select(&dm_, u"Nobody"), E_FAIL);
  ExpectDefaults();
}

TEST_F(ListTest, APredefinedNameWinsOverAUserEntryOfTheSameName) {
  // Stored by hand (or before the description had this name).
  dm_.current["wmAngle"] = "77";
  // Writes through a store of its own, since SaveAsUser would refuse the name "Secret". The angle
  // tells the two entries apart: 77 from the user store, 0 from the predefined one.
  Kppf::CWaterMarkUserDef store(kStore);
  ASSERT_EQ(store.Write(&dm_, u"Secret"), S_OK);
  ASSERT_EQ(List().Select(&dm_, u"Secret"), S_OK);
  EXPECT_EQ(dm_.current["wmAngle"], "0");
}

TEST_F(ListTest, DeleteUserRemovesOnlyUserWatermarks) {
  ASSERT_EQ(List().SaveAsUser(&dm_, u"Gone"), S_OK);
  ASSERT_EQ(List().SaveAsUser(&dm_, u"Kept"), S_OK);
  ASSERT_EQ(List().Select(&dm_, u"Gone"), S_OK);
  EXPECT_EQ(List().DeleteUser(&dm_, u"Copy"), E_FAIL);
  EXPECT_EQ(List().DeleteUser(&dm_, u""), E_FAIL);
  EXPECT_EQ(List().DeleteUser(&dm_, u"Nobody"), E_FAIL);
  // The three refused deletions have to leave the selection as it was, without the reset that
  // follows a successful one.
  EXPECT_EQ(dm_.current["wmName"], "Gone");
  // Moves a setting off its value so that the check for the defaults cannot pass by chance.
  dm_.current["wmAngle"] = "1";
  ASSERT_EQ(List().DeleteUser(&dm_, u"Gone"), S_OK);
  ExpectDefaults();
  std::vector<std::u16string> names;
  ASSERT_EQ(List().GetNames(names), S_OK);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Draft", u"Copy", u"Secret", u"Kept"}));
  ASSERT_EQ(List().DeleteAllUser(&dm_), S_OK);
  ASSERT_EQ(List().GetNames(names), S_OK);
  // Only the three predefined watermarks are left.
  EXPECT_EQ(names.size(), 3u);
}

TEST_F(ListTest, OnlyUserWatermarksCountAsModified) {
  ASSERT_EQ(List().Select(&dm_, u"Copy"), S_OK);
  dm_.current["wmAngle"] = "99";
  dm_.current["wmText"] = "changed";
  // The settings do differ from "Copy" here, but a predefined watermark has no stored user values
  // to compare with or to commit to.
  EXPECT_FALSE(List().IsCurrentModified(&dm_));
  EXPECT_EQ(List().CommitCurrent(&dm_, true), E_FAIL);
  EXPECT_EQ(List().CommitCurrent(&dm_, false), E_FAIL);
  EXPECT_FALSE(Reg().KeyExists(HKEY_CURRENT_USER, kStore));

  // The angle is still 99 from above, so that is the value "Mine" stores and the one the revert
  // below brings back in place of 5.
  ASSERT_EQ(List().SaveAsUser(&dm_, u"Mine"), S_OK);
  ASSERT_EQ(List().Select(&dm_, u"Mine"), S_OK);
  EXPECT_FALSE(List().IsCurrentModified(&dm_));
  dm_.current["wmAngle"] = "5";
  EXPECT_TRUE(List().IsCurrentModified(&dm_));
  ASSERT_EQ(List().CommitCurrent(&dm_, true), S_OK);
  EXPECT_EQ(dm_.current["wmAngle"], "99");
  EXPECT_FALSE(List().IsCurrentModified(&dm_));
  dm_.current["wmAngle"] = "6";
  ASSERT_EQ(List().CommitCurrent(&dm_, false), S_OK);
  // Without the revert the commit goes the other way, from the settings to the registry: the angle
  // is a DWORD under a sub key named by the hexadecimal form of the watermark's name.
  EXPECT_EQ(Reg().GetDword(HKEY_CURRENT_USER, std::u16string(kStore) + u"\\" + Kppf::WideToHex4(u"Mine"), u"wmAngle"),
            6u);
}

TEST_F(ListTest, CapacitySaturatesWithoutAUserLimit) {
  EXPECT_EQ(List().GetMaxUserCount(&dm_), 0xFFFFFFFFu);
  EXPECT_EQ(List().GetCapacity(&dm_), 0xFFFFFFFFu);
  ASSERT_EQ(List().SaveAsUser(&dm_, u"First"), S_OK);
  // With the three options the user limit is 2, and the capacity becomes 3 predefined + 2 = 5. The
  // limit is read at each call, so it takes effect on a store that already holds "First".
  dm_.options["Watermark"] = {"A", "B", "C"};
  EXPECT_EQ(List().GetMaxUserCount(&dm_), 2u);
  EXPECT_EQ(List().GetCapacity(&dm_), 5u);
  ASSERT_EQ(List().SaveAsUser(&dm_, u"Second"), S_OK);
  EXPECT_EQ(List().SaveAsUser(&dm_, u"Third"), E_FAIL);
}

// Two models in one process: each data manager has the stores of its own
// description.
TEST_F(ListTest, EachModelHasItsOwnStores) {
  const auto modelA = Kppf::testing::MakeDescription(sys_, "*RegSubKey: \"Vendor\\A\"\n*ModelName: \"A\"\n");
  const auto modelB = Kppf::testing::MakeDescription(sys_, "*RegSubKey: \"Vendor\\B\"\n*ModelName: \"B\"\n");
  // The stores are looked up by the description, so it has to be set before the first GetInstance
  // for this data manager.
  dm_.description = modelA.get();
  ScriptedDataMgr other;
  sheetui::testing::FillWatermarkSettings(other);
  LayOutEditor(other);
  AddPredefined(other, "Urgent", u"Urgent", "15");
  other.description = modelB.get();

  CWaterMarkList* a = CWaterMarkList::GetInstance(&dm_);
  CWaterMarkList* b = CWaterMarkList::GetInstance(&other);
  // Stops here when a list is missing, since both pointers are used below.
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  std::vector<std::u16string> names;
  ASSERT_EQ(a->GetNames(names), S_OK);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Draft", u"Copy", u"Secret"}));
  ASSERT_EQ(b->GetNames(names), S_OK);
  EXPECT_EQ(names, std::vector<std::u16string>{u"Urgent"});

  ASSERT_EQ(a->SaveAsUser(&dm_, u"Only A"), S_OK);
  ASSERT_EQ(b->SaveAsUser(&other, u"Only B"), S_OK);
  EXPECT_EQ(Reg().SubKeyNames(HKEY_CURRENT_USER, u"Software\\Vendor\\A\\WaterMark"),
            std::vector<std::u16string>{Kppf::WideToHex4(u"Only A")});
  EXPECT_EQ(Reg().SubKeyNames(HKEY_CURRENT_USER, u"Software\\Vendor\\B\\WaterMark"),
            std::vector<std::u16string>{Kppf::WideToHex4(u"Only B")});
  EXPECT_FALSE(b->IsUserDefined(u"Only A"));
  // A third data manager of model A shares A's list.
  ScriptedDataMgr third;
  third.description = modelA.get();
  // The third manager has no predefined options of its own. It still gets A's list, because the
  // lookup goes by the description and does not read the options again.
  EXPECT_EQ(CWaterMarkList::GetInstance(&third), a);
}

}  // namespace
