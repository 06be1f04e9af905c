// kphost sheet on the sample's favorites: the list on the Basic tab (its
// entries, the icon and the mark of a changed favorite in its field), a
// choice from it, the save dialog of the PCL flavour and the PostScript
// save and load dialogs, and the store after the sheet (--favorites).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

class SheetFavoritesTest : public kphost::testing::SheetCommandTest {
 protected:
  // The line of the favorites list on the Basic tab, up to its items.
  static std::string ListLine(const std::string& field) {
    return "    ComboBox #2800 \"" + field + "\" enabled visible";
  }
};

TEST_F(SheetFavoritesTest, AChoiceAppliesTheFavoriteAndAChangeMarksIt) {
  std::string out, err;
  ASSERT_EQ(Run({"--set", "CMB_T003_SelectFavoriteName=Two-Sided", "--set", "CMB_T002_Duplex=#1", "--apply"}, out,
                err),
            0)
      << out << err;
  EXPECT_EQ(err, "");
  // The built-ins in their order; the A4 of the sheet is no Standard
  // (Letter) setting, so Standard opens marked. Two-Sided applied shows its
  // icon; two-sided printing turned off again marks it.
  ExpectHeldInOrder(out, {ListLine("Standard") + " items: *\"Standard\", \"Last Used\", \"Two-Sided\" drawn: \"(changed) Standard\"",
                      "> --set CMB_T003_SelectFavoriteName=Two-Sided",
                      "    ComboBox #1005 \"Long Edge\"",
                      "items: \"Standard\", \"Last Used\", *\"Two-Sided\" drawn: \"Two-Sided\" icon 20643 32x32",
                      "> --set CMB_T002_Duplex=#1",
                      "*\"Two-Sided\" drawn: \"(changed) Two-Sided\" icon 20643 32x32"});
}

TEST_F(SheetFavoritesTest, TheSaveDialogAddsAUserFavoriteThatBecomesCurrent) {
  std::string out, err;
  ASSERT_EQ(Run({"--click", "BTN_T003_SaveSetting", "--set", "CMB_D058_SaveSettingName=Mine", "--set",
                 "EDT_D058_FavoriteCommentSave=for letters", "--ok", "--favorites"},
                out, err),
            0)
      << out << err;
  ExpectHeldInOrder(out, {"dialog \"Save Setting\"", "    ComboBox #2810 \"Mine\" enabled visible", "> --ok",
                      ListLine("Mine") + " items: \"Standard\", \"Last Used\", \"Two-Sided\", *\"Mine\" drawn: \"Mine\" icon 20642 32x32",
                      "favorites after the sheet:", "3 Mine (user): \"for letters\"", "  PaperSize: A4"});
}

TEST_F(SheetFavoritesTest, ABuiltInNameIsRefused) {
  std::string out, err;
  // The refused OK keeps the dialog open; the script then runs out there.
  EXPECT_EQ(Run({"--click", "BTN_T003_SaveSetting", "--set", "CMB_D058_SaveSettingName=Two-Sided", "--ok", "--answer",
                 "ok", "--favorites"},
                out, err),
            1);
  ExpectHeldInOrder(out, {"> --ok", "message box \"Text Too Long\"", "favorites after the sheet:",
                      "2 Two-Sided (built-in)"});
  EXPECT_EQ(out.find("3 Two-Sided"), std::string::npos);
}

TEST_F(SheetFavoritesTest, ThePostScriptDialogsSaveAndLoadASetting) {
  std::string out, err;
  ASSERT_EQ(Run({"--core", "ps", "--set", "CMB_T002_Duplex=#2", "--click", "BTN_T002_SavePSSetting", "--set",
                 "CMB_D018_SaveSettingName=Office", "--ok", "--set", "CMB_T002_Duplex=#1", "--click",
                 "BTN_T002_LoadPSSetting", "--set", "CMB_D019_LoadSettingName=Office", "--ok", "--favorites", "--apply"},
                out, err),
            0)
      << out << err;
  // Save starts with nothing to delete; Load offers the saved name with
  // Delete enabled, and brings its two-sided printing back.
  ExpectHeldInOrder(out, {"> --click BTN_T002_SavePSSetting", "dialog \"Save Setting\"",
                      "\"(New Setting)\"", "    Button #2822 \"Delete\" disabled visible",
                      "> --click BTN_T002_LoadPSSetting", "dialog \"Load Setting\"", "*\"Office\"",
                      "    Button #2822 \"Delete\" enabled visible", "> --ok", "    ComboBox #1005 \"Long Edge\"",
                      "favorites after the sheet:", "3 Office (user)", "  Duplex: DuplexLongEdge"});
}

}  // namespace
