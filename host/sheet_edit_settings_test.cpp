// kphost sheet on the sample's Edit Settings dialog: its list with the
// kinds of the entries, the two edits' checks, the settings tree of the
// selected entry, saving an entry into an export file and reading it back,
// deleting, and what OK and Cancel leave in the store (--favorites).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

class SheetEditSettingsTest : public kphost::testing::SheetCommandTest {
 protected:
  // The text of `out` from the first line holding `from` on.
  static std::string From(const std::string& out, const std::string& from) {
    const size_t at = out.find(from);
    return at == std::string::npos ? std::string() : out.substr(at);
  }

  // The user favorite "Mine" saved first, then the Edit Settings dialog
  // opened.
  static std::vector<std::string> WithMine(std::vector<std::string> then) {
    std::vector<std::string> args{"--click", "BTN_T003_SaveSetting", "--set", "CMB_D058_SaveSettingName=Mine",
                                  "--set", "EDT_D058_FavoriteCommentSave=for letters", "--ok",
                                  "--click", "BTN_T003_EditSetting"};
    args.insert(args.end(), then.begin(), then.end());
    return args;
  }
};

TEST_F(SheetEditSettingsTest, TheDialogListsTheEntriesAndTheSelectedOnesSettings) {
  std::string out, err;
  ASSERT_EQ(Run(WithMine({"--set", "LST_D048_FavoriteList=Two-Sided", "--cancel"}), out, err), 0) << out << err;
  EXPECT_EQ(err, "");
  const std::string dialog = From(out, "> --click BTN_T003_EditSetting");
  // The current favorite is selected at first: its name and comment in the
  // edits, the buttons a user entry at the end allows; its tree marks the
  // paper the favorite holds and opens the branches to it.
  ExpectHeldInOrder(dialog, {"dialog \"Edit Settings\"", "*\"Mine\"", "Button #3776 \"Move Up\" enabled visible",
                             "Button #3777 \"Move Down\" disabled visible", "Button #3778 \"Delete\" enabled visible",
                             "Edit #3772 \"Mine\" enabled visible", "Edit #3774 \"for letters\" enabled visible",
                             "favorite list LST_D048_FavoriteList, item 3770:", "      Standard (built-in)",
                             "      Last Used (built-in)", "      Two-Sided (built-in)", "    * Mine (user)",
                             "  tree item 3781:", "    Basic (expanded)", "      *Paper Size : A4",
                             "      Duplex Printing : Off", "    Layout", "      Resolution : 600 dpi"});
  // The built-in Two-Sided: the edits, Delete and Save dimmed; its tree
  // marks its two-sided printing and its resolution instead.
  const std::string twoSided = From(dialog, "> --set LST_D048_FavoriteList=Two-Sided");
  ExpectHeldInOrder(twoSided, {"Button #3777 \"Move Down\" enabled visible", "Button #3778 \"Delete\" disabled visible",
                               "Button #3780 \"Save to File\" disabled visible",
                               "Edit #3772 \"Two-Sided\" disabled visible", "Edit #3774", "    * Two-Sided (built-in)",
                               "  tree item 3781:", "    Basic (expanded)", "      Paper Size : Letter",
                               "      *Duplex Printing : Long Edge", "    Layout (expanded)",
                               "      *Resolution"});
  // The tree's values were the model's only while it was built: the Basic
  // tab after the dialog still prints on one side of A4.
  ExpectHeldInOrder(From(twoSided, "> --cancel"),
                    {"ComboBox #1001 \"A4\"", "ComboBox #1005 \"Off\"", "ComboBox #2800 \"Mine\""});
}

// Moved, renamed and commented, saved into a file and read back under a
// name of its own: OK writes both entries in the list's order.
TEST_F(SheetEditSettingsTest, OkWritesTheEditedListAndTheEntryReadFromAFile) {
  std::string out, err;
  const std::string file = "C:/Users/Public/Documents/letters.qvn";
  ASSERT_EQ(Run(WithMine({"--click", "BTN_D048_FavoriteUp", "--set", "EDT_D048_FavoriteNameEdit=Letters", "--set",
                          "EDT_D048_FavoriteCommentEdit=A4 only", "--file", file, "--click",
                          "BTN_D048_FavoriteFileSave", "--file", file, "--click", "BTN_D048_FavoriteFileRead",
                          "--answer", "ok", "--set", "EDT_D048_FavoriteNameEdit=Copy", "--ok", "--favorites"}),
                out, err),
            0)
      << out << err;
  EXPECT_EQ(err, "");
  const std::string dialog = From(out, "> --click BTN_T003_EditSetting");
  ExpectHeldInOrder(dialog, {"> --click BTN_D048_FavoriteUp", "    * Mine (user)", "      Two-Sided (built-in)",
                             "> --set EDT_D048_FavoriteNameEdit=Letters", "    * Letters (user)",
                             "> --click BTN_D048_FavoriteFileSave",
                             "file dialog: IFileSaveDialog::Show, flags 0x880a, folder "
                             "\"C:\\Users\\Public\\Documents\\KP Sample Favorites\", filters \"Favorites Files "
                             "(*.qvn)\" \"*.qvn\"; chosen \"C:\\Users\\Public\\Documents\\letters.qvn\"",
                             "  written:", "    \"Sel Name=Letters\"", "    \"[Sel Comment]\"",
                             "    \"String1=A4 only\"", "    \"[PaperSize]\"", "    \"Keyword=A4\"",
                             "> --click BTN_D048_FavoriteFileRead", "file dialog: IFileOpenDialog::Show, flags 0x1804",
                             "message box \"Name in Use\": \"Saved setting 'Letters' exists already. Choose another "
                             "name.\" -> ok",
                             "      Letters (user)", "      Two-Sided (built-in)", "    * Letters (user)",
                             "> --set EDT_D048_FavoriteNameEdit=Copy", "    * Copy (user)", "> --ok",
                             "favorites after the sheet:", "0 Standard (built-in)", "2 Letters (user): \"A4 only\"",
                             "  PaperSize: A4", "3 Two-Sided (built-in)", "4 Copy (user): \"A4 only\"",
                             "  PaperSize: A4"});
}

// Another entry's name is refused and stays typed, blanks bring the name
// back; a deletion reaches the store although the dialog is cancelled.
TEST_F(SheetEditSettingsTest, TheNameChecksAndADeletionThatCancelKeeps) {
  std::string out, err;
  ASSERT_EQ(Run(WithMine({"--set", "EDT_D048_FavoriteNameEdit=Standard", "--answer", "ok", "--set",
                          "EDT_D048_FavoriteNameEdit=   ", "--answer", "ok", "--click", "BTN_D048_FavoriteDelete",
                          "--answer", "ok", "--cancel", "--favorites"}),
                out, err),
            0)
      << out << err;
  EXPECT_EQ(err, "");
  ExpectHeldInOrder(From(out, "> --click BTN_T003_EditSetting"),
                    {"> --set EDT_D048_FavoriteNameEdit=Standard",
                     "message box \"Name in Use\": \"Saved setting 'Standard' exists already. Choose another name.\"",
                     "Edit #3772 \"Standard\" enabled visible focused", "    * Mine (user)",
                     "> --set EDT_D048_FavoriteNameEdit=   ", "message box \"Text Too Long\"",
                     "Edit #3772 \"Mine\" enabled visible focused", "> --click BTN_D048_FavoriteDelete",
                     "message box \"Delete Setting\": \"Delete the saved setting 'Mine'?\" -> ok",
                     "    * Standard (built-in)", "> --cancel", "favorites after the sheet:", "2 Two-Sided (built-in)"});
  EXPECT_EQ(out.find("3 Mine"), std::string::npos) << out;
}

}  // namespace
