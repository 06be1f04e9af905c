/*
 * Checks the working list against a store kept by the fixture's data manager. The store holds
 * three built-in entries and the user's Mine, so places 0 to 3 are known and the first entry
 * appended from a file takes place 4. A test sets the model options that matter to the
 * constructor, builds a cache, then moves the selection and asks for values or a deletion. Dumps
 * of the store show whether a step reached it or stayed in the list.
 */
#include "ui/favorites/favorite_data_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/testing/favorites_fixture.h"

namespace sheetui {
namespace {

class FavoriteDataCacheTest : public testing::FavoriteStoreTest {
 protected:
  void SetUp() override {
    FavoriteStoreTest::SetUp();
    // The store: Standard, Last Used, Office Duplex, then the user's Mine
    // (two sides, three copies).
    CUICmd_Favorite store(&dm_);
    // Written through a local store object that is gone before a test body starts, so a cache has
    // to load Mine from what was stored and not from anything this object keeps.
    ASSERT_TRUE(store.AddEntry(u"Mine"));
    ASSERT_TRUE(store.SetComment(u"Mine", u"my settings"));
    ASSERT_TRUE(store.WriteValue(u"Mine", "Duplex", u"DuplexLongEdge"));
    ASSERT_TRUE(store.WriteValue(u"Mine", "Copies", u"3"));
  }

  // An entry as read from a file.
  static std::unique_ptr<FavoriteEntry> FileEntry(const std::u16string& name,
                                                  std::map<std::string, std::u16string> values = {}) {
    // `fromStore` keeps its default of false. That flag, not the name, is what makes the cache
    // take values from the entry itself and leave the store alone on a deletion.
    auto entry = std::make_unique<FavoriteEntry>();
    entry->storedName = name;
    entry->name = name;
    entry->values = std::move(values);
    return entry;
  }
};

// The named favorite is selected only while the flag reads "False": with "True", or with the
// option absent, place 0 is taken although Office Duplex is listed at 2. An unlisted name ends at
// 0 as well, through IndexOf.
TEST_F(FavoriteDataCacheTest, LoadsTheStoredEntriesAndSelectsTheCurrentFavorite) {
  struct Case {
    const char* changed;
    const char16_t* current;
    int32_t selected;
  } cases[] = {
      {"False", u"Office Duplex", 2},
      {"False", u"Nobody", 0},
      {"True", u"Office Duplex", 0},
      {nullptr, u"Office Duplex", 0},
  };
  for (const Case& c : cases) {
    // Removed first, so that the case with a null flag runs without the option and not with the
    // "True" of the case before it.
    dm_.current.erase("IsFavoriteChanged");
    if (c.changed) dm_.current["IsFavoriteChanged"] = c.changed;
    dm_.current["FavoriteCurrentSelName"] = Kppf::WideToUtf8(c.current);
    CFavoriteDataCache cache(&dm_);
    EXPECT_EQ(cache.GetSelectedIndex(), c.selected) << (c.changed ? c.changed : "(none)");
    EXPECT_EQ(cache.GetNames(), (std::vector<std::u16string>{u"Standard", u"Last Used", u"Office Duplex", u"Mine"}));
  }
  CFavoriteDataCache cache(&dm_);
  std::vector<std::u16string> comments;
  for (const auto& entry : cache.GetEntries()) {
    EXPECT_EQ(entry->storedName, entry->name);
    EXPECT_TRUE(entry->fromStore);
    EXPECT_TRUE(entry->values.empty());
    comments.push_back(entry->comment);
  }
  // Standard has no comment and gives an empty text. The next two comments come from the
  // description of the built-ins, the last one from the store.
  EXPECT_EQ(comments, (std::vector<std::u16string>{u"", u"What was printed last", u"Both sides", u"my settings"}));
}

TEST_F(FavoriteDataCacheTest, AppendingADuplicateNameSelectsTheNewEntry) {
  dm_.current["IsFavoriteChanged"] = "False";
  dm_.current["FavoriteCurrentSelName"] = "Last Used";
  CFavoriteDataCache cache(&dm_);
  ASSERT_EQ(cache.GetSelectedIndex(), 1);
  // Four entries are loaded, so this one goes to place 4 and the second Mine to 5. Only the
  // repeated name moves the selection.
  cache.AppendEntry(FileEntry(u"From file"));
  EXPECT_EQ(cache.GetSelectedIndex(), 1);
  cache.AppendEntry(FileEntry(u"Mine"));
  EXPECT_EQ(cache.GetSelectedIndex(), 5);
  EXPECT_EQ(cache.IndexOf(u"Mine"), 3);  // the first of the name
  // A missing name gives 0, the same answer as for the entry at place 0, so Contains is needed to
  // tell the two apart.
  EXPECT_EQ(cache.IndexOf(u"Nobody"), 0);
  EXPECT_TRUE(cache.Contains(u"From file"));
  EXPECT_FALSE(cache.Contains(u"Nobody"));
}

TEST_F(FavoriteDataCacheTest, DeletingTheCurrentFavoriteDeletesItsEntryAndSelectsTheDefault) {
  dm_.current["IsFavoriteChanged"] = "False";
  dm_.current["FavoriteCurrentSelName"] = "Mine";
  CFavoriteDataCache cache(&dm_);
  ASSERT_EQ(cache.GetSelectedIndex(), 3);
  ASSERT_TRUE(cache.DeleteSelected());
  EXPECT_FALSE(cache.GetStore().HasEntry(u"Mine"));
  // Nothing of Mine is left, neither its values nor its comment, and the built-ins keep the order
  // numbers 0 to 2.
  EXPECT_EQ(Dump(),
            "DriverVersion=6.4.5.1\n[Last Used] Order=1\n[Office Duplex] Order=2\n[Standard] Order=0");
  EXPECT_EQ(dm_.current["FavoriteCurrentSelName"], "Standard");
  EXPECT_EQ(cache.GetSelectedIndex(), 0);
  EXPECT_EQ(cache.GetNames(), (std::vector<std::u16string>{u"Standard", u"Last Used", u"Office Duplex"}));

  // Deleting an entry that is not the current favorite leaves that alone.
  CUICmd_Favorite store(&dm_);
  ASSERT_TRUE(store.AddEntry(u"Other"));
  dm_.current["FavoriteCurrentSelName"] = "Office Duplex";
  CFavoriteDataCache again(&dm_);
  // Other takes place 3, the one Mine had. The cache selected Office Duplex at 2 by itself, so the
  // selection is moved to delete something other than the current favorite.
  again.SetSelectedIndex(3);
  ASSERT_TRUE(again.DeleteSelected());
  EXPECT_FALSE(store.HasEntry(u"Other"));
  EXPECT_EQ(dm_.current["FavoriteCurrentSelName"], "Office Duplex");
}

TEST_F(FavoriteDataCacheTest, BuiltInsAndUnsavedEntriesLeaveTheStoreAlone) {
  CFavoriteDataCache cache(&dm_);
  const std::string before = Dump();
  cache.SetSelectedIndex(1);  // Last Used
  EXPECT_TRUE(cache.DeleteSelected());
  // The answer for a built-in is true although it stays, so the count and the unmoved selection
  // are what show that nothing was removed.
  EXPECT_EQ(cache.GetEntries().size(), 4u);
  EXPECT_EQ(cache.GetSelectedIndex(), 1);

  cache.AppendEntry(FileEntry(u"Unsaved"));
  // The unsaved entry is the fifth, at place 4. Deleting it sends the selection to the default
  // favorite, Standard at 0.
  cache.SetSelectedIndex(4);
  EXPECT_TRUE(cache.DeleteSelected());
  EXPECT_FALSE(cache.Contains(u"Unsaved"));
  EXPECT_EQ(cache.GetSelectedIndex(), 0);
  EXPECT_EQ(Dump(), before);

  // The setter takes an index past the end without a check; DeleteSelected is where the lack of an
  // entry shows.
  cache.SetSelectedIndex(9);
  EXPECT_FALSE(cache.DeleteSelected());
}

TEST_F(FavoriteDataCacheTest, DeletingAnImportedDuplicateKeepsTheStoredOriginal) {
  CFavoriteDataCache cache(&dm_);
  cache.AppendEntry(FileEntry(u"Mine", {{"Copies", u"9"}}));
  // The repeated name already selected the imported entry, so DeleteSelected acts on it and not on
  // the stored Mine at place 3. A deletion that went by name would change the dump.
  ASSERT_EQ(cache.GetSelectedIndex(), 4);
  const std::string before = Dump();
  ASSERT_TRUE(cache.DeleteSelected());
  EXPECT_EQ(Dump(), before);
  ASSERT_EQ(cache.GetEntries().size(), 4u);
  EXPECT_TRUE(cache.GetEntries()[3]->fromStore);
  EXPECT_TRUE(cache.GetStore().HasEntry(u"Mine"));
}

TEST_F(FavoriteDataCacheTest, ValuesComeFromTheStoreTheFileOrTheDefault) {
  dm_.AddOption("MailNotify", "Off");
  AddFeature("MailNotify", "EXTERNAL", "Off");
  // The current On differs from the default Off, and neither entry asked for MailNotify holds a
  // value of it, so the expected On can only come from the model.
  dm_.current["MailNotify"] = "On";
  CFavoriteDataCache cache(&dm_);
  cache.AppendEntry(FileEntry(u"From file", {{"Copies", u"7"}, {"Duplex", u"DuplexShortEdge"}}));
  cache.AppendEntry(FileEntry(u"Mine", {{"Copies", u"9"}}));  // a file entry with a stored one's name
  struct Case {
    int32_t selected;
    const char* feature;
    const char16_t* value;
    bool usedDefault;
  } cases[] = {
      {3, "Copies", u"3", false},           // the store's
      {3, "PaperSize", u"A4", true},        // not stored: the default
      {2, "Duplex", u"DuplexLongEdge", false},  // a built-in's description value
      {4, "Copies", u"7", false},           // the file's
      {4, "PaperSize", u"A4", true},
      {5, "Copies", u"9", false},           // the file's, not the stored entry's of that name
      {5, "Duplex", u"None", true},
      {3, "MailNotify", u"On", false},      // external: the model's value
      {4, "MailNotify", u"On", false},
  };
  for (const Case& c : cases) {
    cache.SetSelectedIndex(c.selected);
    std::u16string value;
    // Starts as the opposite of the expected answer, so a GetValue that leaves the flag untouched
    // fails the case.
    bool usedDefault = !c.usedDefault;
    ASSERT_TRUE(cache.GetValue(c.feature, value, usedDefault)) << c.selected << " " << c.feature;
    EXPECT_EQ(value, c.value) << c.selected << " " << c.feature;
    EXPECT_EQ(usedDefault, c.usedDefault) << c.selected << " " << c.feature;
  }
  // The last case left place 4 selected. The value still comes from the model, but now equals the
  // default and is flagged as such.
  dm_.current["MailNotify"] = "Off";
  std::u16string value;
  bool usedDefault = false;
  ASSERT_TRUE(cache.GetValue("MailNotify", value, usedDefault));
  EXPECT_TRUE(usedDefault);

  std::string utf8;
  int32_t number = 0;
  cache.SetSelectedIndex(3);
  ASSERT_TRUE(cache.GetValueUtf8("Copies", utf8, usedDefault));
  EXPECT_EQ(utf8, "3");
  ASSERT_TRUE(cache.GetValueInt("Copies", number, usedDefault));
  EXPECT_EQ(number, 3);
  // Six entries are listed, so 6 is the first place past the end. Without a selected entry there
  // is no fallback to the default.
  cache.SetSelectedIndex(6);
  EXPECT_FALSE(cache.GetValue("Copies", value, usedDefault));
  EXPECT_FALSE(cache.GetValueInt("Copies", number, usedDefault));
}

TEST_F(FavoriteDataCacheTest, SelectedValuesAreWhatTheEntryHolds) {
  CFavoriteDataCache cache(&dm_);
  cache.AppendEntry(FileEntry(u"From file", {{"Copies", u"7"}}));
  std::map<std::string, std::u16string> values;
  cache.SetSelectedIndex(3);
  ASSERT_TRUE(cache.GetSelectedValues(values));
  EXPECT_EQ(values, (std::map<std::string, std::u16string>{{"Copies", u"3"}, {"Duplex", u"DuplexLongEdge"}}));
  cache.SetSelectedIndex(2);
  ASSERT_TRUE(cache.GetSelectedValues(values));
  EXPECT_EQ(values, (std::map<std::string, std::u16string>{{"Duplex", u"DuplexLongEdge"}}));
  cache.SetSelectedIndex(4);
  ASSERT_TRUE(cache.GetSelectedValues(values));
  EXPECT_EQ(values, (std::map<std::string, std::u16string>{{"Copies", u"7"}}));
  // Standard holds no values, while the map still has the pair of the file's entry: an empty
  // result shows that the call drops what the map held before.
  cache.SetSelectedIndex(0);
  ASSERT_TRUE(cache.GetSelectedValues(values));
  EXPECT_TRUE(values.empty());
  // A stored secret that does not unprotect is no value to carry.
  SetEntryValue(u"Mine", u"Pin", u"KPDP1:AAAA");
  // One value that does not read fails the call for the whole entry, which also holds Copies and
  // Duplex.
  cache.SetSelectedIndex(3);
  EXPECT_FALSE(cache.GetSelectedValues(values));
  // Five entries are listed, so this failure has another cause: no entry is selected.
  cache.SetSelectedIndex(5);
  EXPECT_FALSE(cache.GetSelectedValues(values));
}

TEST_F(FavoriteDataCacheTest, SeparatorLocationsJoinTheNonZeroValues) {
  const std::vector<std::string> features = {"SeparatorLocation01", "SeparatorLocation02", "SeparatorLocation03",
                                             "SeparatorLocation04"};
  // The default is "0" for each feature, so a location that an entry lacks reads as zero and drops
  // out of the joined text.
  for (const std::string& f : features) AddFeature(f, "OEMDM", "0");
  CFavoriteDataCache cache(&dm_);
  cache.AppendEntry(FileEntry(u"Separators", {{"SeparatorLocation01", u"3"},
                                              {"SeparatorLocation02", u"0"},
                                              {"SeparatorLocation03", u"12"}}));
  cache.SetSelectedIndex(4);
  // Location 02 is left out as a zero from the file, 04 as a missing value that falls back to its
  // default.
  EXPECT_EQ(JoinSeparatorLocations(features, cache), u"3,12");
  cache.AppendEntry(FileEntry(u"Hex", {{"SeparatorLocation04", u"0x10"}}));
  cache.SetSelectedIndex(5);
  // "0x10" is read as hexadecimal and written in decimal.
  EXPECT_EQ(JoinSeparatorLocations(features, cache), u"16");
  cache.SetSelectedIndex(0);
  EXPECT_EQ(JoinSeparatorLocations(features, cache), u"");
}

}  // namespace
}  // namespace sheetui
