#include "ui/favorites/edit_setting_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/favorites/favorite_data_cache.h"
#include "ui/testing/favorite_combo_fixture.h"

namespace sheetui {
namespace {

class EditSettingListTest : public testing::FavoriteComboTest {
 protected:
  void SetUp() override {
    FavoriteComboTest::SetUp();
    AddUserEntry(u"A", u"first", {{"Copies", u"3"}});
    AddUserEntry(u"B", u"second", {{"Duplex", u"DuplexLongEdge"}});
  }

  // The store in its order: built-ins by name, user entries with their
  // values ("Order" left out), separated by " | ".
  std::string Store() {
    CUICmd_Favorite store(&dm_);
    FavoriteNameList names;
    store.ReadNames(names);
    std::string text;
    for (const std::u16string& name : names) {
      if (!text.empty()) text += " | ";
      text += Kppf::WideToUtf8(name);
      if (store.ContainsName(name)) continue;
      std::string values = EntryValues(name);
      const size_t order = values.find("Order=");
      if (order != std::string::npos) values.erase(order, values.find(' ', order) - order + 1);
      text += ": " + values;
    }
    return text;
  }

  // An entry as one read from a file.
  static std::unique_ptr<FavoriteEntry> FileEntry(const std::u16string& name, const std::u16string& comment,
                                                  std::map<std::string, std::u16string> values) {
    auto entry = std::make_unique<FavoriteEntry>();
    entry->storedName = entry->name = name;
    entry->comment = comment;
    entry->values = std::move(values);
    return entry;
  }
  static FavoriteEntry& At(CFavoriteDataCache& list, const std::u16string& name) {
    return *list.GetEntries()[static_cast<size_t>(list.IndexOf(name))];
  }
};

TEST_F(EditSettingListTest, CommitWritesTheWorkingListIntoTheStore) {
  const std::string untouched =
      "Standard | Last Used | Office Duplex | A: Comment=first Copies=3 | B: Comment=second Duplex=DuplexLongEdge";
  struct Case {
    const char* what;
    std::function<void(CFavoriteDataCache&)> edit;
    std::string store;
  } cases[] = {
      {"nothing changed", [](CFavoriteDataCache&) {}, untouched},
      {"reordered only",
       [](CFavoriteDataCache& list) {
         list.SetSelectedIndex(list.IndexOf(u"B"));
         ASSERT_TRUE(MoveSelectedFavorite(list, true));
         list.SetSelectedIndex(list.IndexOf(u"Standard"));
         ASSERT_TRUE(MoveSelectedFavorite(list, false));
       },
       "Last Used | Standard | Office Duplex | B: Comment=second Duplex=DuplexLongEdge | A: Comment=first Copies=3"},
      {"renamed keeps every value", [](CFavoriteDataCache& list) { At(list, u"A").name = u"Z"; },
       "Standard | Last Used | Office Duplex | Z: Comment=first Copies=3 | B: Comment=second Duplex=DuplexLongEdge"},
      {"a comment changed", [](CFavoriteDataCache& list) { At(list, u"B").comment = u"other"; },
       "Standard | Last Used | Office Duplex | A: Comment=first Copies=3 | B: Comment=other Duplex=DuplexLongEdge"},
      {"read from a file under a new name",
       [](CFavoriteDataCache& list) { list.AppendEntry(FileEntry(u"F", u"filed", {{"Copies", u"7"}})); },
       untouched + " | F: Copies=7 Comment=filed"},
      {"read under a stored name and renamed",
       [](CFavoriteDataCache& list) {
         list.AppendEntry(FileEntry(u"A", u"filed", {{"Copies", u"7"}}));
         list.GetSelectedEntry()->name = u"G";
       },
       untouched + " | G: Copies=7 Comment=filed"},
      {"built-ins keep names and comments and only move",
       [](CFavoriteDataCache& list) {
         At(list, u"Office Duplex").comment = u"changed";
         list.SetSelectedIndex(list.IndexOf(u"A"));
         ASSERT_TRUE(MoveSelectedFavorite(list, true));
       },
       "Standard | Last Used | A: Comment=first Copies=3 | Office Duplex | B: Comment=second Duplex=DuplexLongEdge"},
      // Both renames are refused (the other name is still stored): each
      // comment stays with the entry it was edited for, and the order
      // follows the names.
      {"names swapped",
       [](CFavoriteDataCache& list) {
         FavoriteEntry& a = At(list, u"A");
         FavoriteEntry& b = At(list, u"B");
         a.name = u"B";
         a.comment = u"was A";
         b.name = u"A";
         b.comment = u"was B";
       },
       "Standard | Last Used | Office Duplex | B: Comment=was B Duplex=DuplexLongEdge | A: Comment=was A Copies=3"},
      // Moved before the stored entry it is named after, which is renamed:
      // the stored entry keeps its values under its new name and the file's
      // entry is added under the name it gave up.
      {"a file entry under the old name of a renamed one",
       [](CFavoriteDataCache& list) {
         At(list, u"A").name = u"X";
         list.AppendEntry(FileEntry(u"A", u"filed", {{"Copies", u"7"}}));
         list.SetSelectedIndex(list.IndexOf(u"A"));
         ASSERT_TRUE(MoveSelectedFavorite(list, true));
         ASSERT_TRUE(MoveSelectedFavorite(list, true));
       },
       "Standard | Last Used | Office Duplex | A: Copies=7 Comment=filed | X: Comment=first Copies=3 | "
       "B: Comment=second Duplex=DuplexLongEdge"},
      // A file's entry left under a stored name is refused: the stored
      // entry stays as it was (OK is not taken while two entries share a
      // name; this is the store's own guard).
      {"a file entry under a stored name",
       [](CFavoriteDataCache& list) { list.AppendEntry(FileEntry(u"A", u"filed", {{"Copies", u"7"}})); }, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sys_->registry().DeleteKey(HKEY_CURRENT_USER, StorePath());
    AddUserEntry(u"A", u"first", {{"Copies", u"3"}});
    AddUserEntry(u"B", u"second", {{"Duplex", u"DuplexLongEdge"}});
    ASSERT_EQ(Store(), untouched);
    CFavoriteDataCache list(&dm_);
    c.edit(list);
    CommitFavoriteList(list);
    EXPECT_EQ(Store(), c.store);
  }
}

TEST_F(EditSettingListTest, MovingStopsAtTheEndsAndAtASharedName) {
  CFavoriteDataCache list(&dm_);
  list.AppendEntry(FileEntry(u"F", u"", {}));
  // Standard, Last Used, Office Duplex, A, B, F.
  list.SetSelectedIndex(0);
  EXPECT_FALSE(MoveSelectedFavorite(list, true));
  list.SetSelectedIndex(5);
  EXPECT_FALSE(MoveSelectedFavorite(list, false));
  EXPECT_TRUE(MoveSelectedFavorite(list, true));
  EXPECT_EQ(list.GetSelectedIndex(), 4);
  EXPECT_EQ(list.GetNames(), (FavoriteNameList{u"Standard", u"Last Used", u"Office Duplex", u"A", u"F", u"B"}));

  // A second "A" read from a file does not move; the first one does.
  list.AppendEntry(FileEntry(u"A", u"", {}));
  ASSERT_EQ(list.GetSelectedIndex(), 6);
  EXPECT_FALSE(MoveSelectedFavorite(list, true));
  EXPECT_EQ(FirstDuplicateName(list), 6);
  list.SetSelectedIndex(3);
  EXPECT_TRUE(MoveSelectedFavorite(list, false));
  EXPECT_EQ(list.GetNames(),
            (FavoriteNameList{u"Standard", u"Last Used", u"Office Duplex", u"F", u"A", u"B", u"A"}));
  list.GetEntries()[6]->name = u"C";
  EXPECT_EQ(FirstDuplicateName(list), -1);
}

TEST(FavoriteNameTextTest, LengthAndBlanks) {
  struct Case {
    std::u16string text;
    bool valid;
  } cases[] = {
      {u"Mine", true},      {u" Mine ", true},      {u"   ", false},  {u"\t \n", false},
      {u"", false},         {u"12345678", true},     {u"123456789", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFavoriteNameText(c.text, 1, 8), c.valid) << Kppf::WideToUtf8(c.text);
  // An empty name where none is required.
  EXPECT_TRUE(IsFavoriteNameText(u"", 0, 8));
}

TEST_F(EditSettingListTest, ATypedNameRenamesOnlyWhenItIsNew) {
  CFavoriteDataCache list(&dm_);
  list.SetSelectedIndex(list.IndexOf(u"A"));
  struct Case {
    std::u16string text;
    bool accepted;
    FavoriteNameResult result;
    std::u16string name;  // the selected entry's afterwards
  } cases[] = {
      {u"B", true, FavoriteNameResult::kOtherEntry, u"A"},
      {u"Standard", true, FavoriteNameResult::kOtherEntry, u"A"},
      {u"   ", false, FavoriteNameResult::kRefused, u"A"},
      {u"A", true, FavoriteNameResult::kOwnName, u"A"},
      {u"Z", true, FavoriteNameResult::kRenamed, u"Z"},
      // The name it gave up is free again.
      {u"A", true, FavoriteNameResult::kRenamed, u"A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyFavoriteName(list, c.text, c.accepted), c.result) << Kppf::WideToUtf8(c.text);
    EXPECT_EQ(list.GetSelectedEntry()->name, c.name);
    EXPECT_EQ(list.GetSelectedEntry()->storedName, u"A");
  }
  // An entry read under a listed name is told the name is taken.
  list.AppendEntry(FileEntry(u"A", u"", {}));
  EXPECT_EQ(ApplyFavoriteName(list, u"A", true), FavoriteNameResult::kOtherEntry);
}

TEST_F(EditSettingListTest, TheStatesOfTheEditsAndButtons) {
  dm_.options["SelectFavoriteName"] = {"1", "2", "3"};
  CFavoriteDataCache list(&dm_);
  CCstHandler_EditSetting handler(nullptr, &dm_, &list);
  const std::vector<std::string> features = {"FavoriteNameEdit",     "FavoriteCommentEdit",  "FavoriteDelete",
                                             "OpenFavoriteFileSave", "OpenFavoriteFileRead", "FavoriteUp",
                                             "FavoriteDown",         "Copies"};
  auto states = [&] {
    std::string text;
    for (const std::string& feature : features) text += handler.GetFeatureState(feature) == 8 ? "8" : "0";
    return text;
  };
  struct Case {
    const char* what;
    std::u16string selected;
    std::string states;  // in the order of `features`
  } cases[] = {
      {"the first entry, a built-in", u"Standard", "88880800"},
      {"a built-in in the middle", u"Last Used", "88880000"},
      {"a user entry", u"A", "00000000"},
      {"the last entry", u"B", "00000080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.SetSelectedIndex(list.IndexOf(c.selected));
    EXPECT_EQ(states(), c.states);
  }

  // Reading is refused once the user entries reach the names offered, or
  // when none is.
  list.SetSelectedIndex(list.IndexOf(u"A"));
  list.AppendEntry(FileEntry(u"F", u"", {}));
  EXPECT_EQ(handler.GetFeatureState("OpenFavoriteFileRead"), 8);
  dm_.options["SelectFavoriteName"].push_back("4");
  EXPECT_EQ(handler.GetFeatureState("OpenFavoriteFileRead"), 0);
  dm_.options.erase("SelectFavoriteName");
  EXPECT_EQ(handler.GetFeatureState("OpenFavoriteFileRead"), 8);
}

}  // namespace
}  // namespace sheetui
