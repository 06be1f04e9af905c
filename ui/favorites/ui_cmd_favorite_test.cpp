/*
 * Exercises the favorites store against a fake registry and a scripted device model, mostly by
 * comparing a text dump of the registry with what the store answers. Constructing a store creates
 * or upgrades its registry key, so tests of old or damaged stores write their entries first, and
 * SetEntryValue writes past the store to produce states that its own methods would refuse. User
 * entries and the Previous built-in take their values from the registry, the other built-ins from
 * the description. The saved-feature list is shared by the stores of one driver, so a test that
 * changes the model's features for the same driver must call ForgetSavedFeatures before it builds
 * the next store.
 */
#include "ui/favorites/ui_cmd_favorite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/settings/preservation.h"
#include "ui/favorites/favorite_interface_for_cst_msg.h"
#include "ui/testing/favorites_fixture.h"

namespace sheetui {
namespace {

using testing::FavoriteStoreTest;

// Entries are listed in the registry's order (by key name).
constexpr char kBuiltIns[] =
    "DriverVersion=6.4.5.1\n"
    "[Last Used] Order=1\n"
    "[Office Duplex] Order=2\n"
    "[Standard] Order=0";

TEST_F(FavoriteStoreTest, FirstConstructionMakesTheStoreWithTheBuiltIns) {
  EXPECT_EQ(Dump(), "(no store)");
  CUICmd_Favorite store(&dm_);
  EXPECT_EQ(Dump(), kBuiltIns);
  // An entry's key is its name with four lower-case hex digits for each UTF-16 unit: S is 0053, t
  // is 0074, and so on. The dump is sorted by these keys, which is why Last Used (004c) stands
  // before Standard (0053) there in spite of its higher Order.
  EXPECT_TRUE(sys_->registry().KeyExists(HKEY_CURRENT_USER, StorePath() + u"\\005300740061006e0064006100720064"));
  EXPECT_EQ(store.GetRegistryPath(), StorePath());
  FavoriteNameList names;
  ASSERT_TRUE(store.ReadNames(names));
  EXPECT_EQ(names, (FavoriteNameList{u"Standard", u"Last Used", u"Office Duplex"}));
  EXPECT_EQ(store.Execute(), 0);
  // A current store is not touched again, even when it holds an entry
  // without a comment.
  SetEntryValue(u"Stray", u"Order", u"3");
  // The stored DriverVersion equals the driver's, so construction skips the upgrade. With an older
  // version, the upgrade would have removed Stray for its lack of a comment.
  CUICmd_Favorite again(&dm_);
  EXPECT_EQ(Dump(), std::string(kBuiltIns) + "\n[Stray] Order=3");
  EXPECT_TRUE(again.HasEntry(u"Stray"));
}

// The upgrade drops Junk, sorts what remains by its old Order and numbers it again without gaps:
// Standard 1, Yours 2 and Mine 4 become 0, 1 and 2. The built-ins not yet in the store follow as
// Last Used 3 and Office Duplex 4, and the new version is written.
TEST_F(FavoriteStoreTest, OldStoreKeepsUserEntriesAndBuiltInsAndAppendsTheMissingOnes) {
  const std::u16string path = StorePath();
  ASSERT_TRUE(sys_->registry().SetString(HKEY_CURRENT_USER, path, u"DriverVersion", u"6.0.0.1"));
  SetEntryValue(u"Junk", u"Order", u"0");  // no comment: a save that stopped half-way
  SetEntryValue(u"Standard", u"Order", u"1");
  SetEntryValue(u"Mine", u"Order", u"4");
  SetEntryValue(u"Mine", u"Comment", u"");
  SetEntryValue(u"Mine", u"Copies", u"3");
  SetEntryValue(u"Yours", u"Order", u"2");
  SetEntryValue(u"Yours", u"Comment", u"two sides");
  CUICmd_Favorite store(&dm_);
  FavoriteNameList names;
  ASSERT_TRUE(store.ReadNames(names));
  EXPECT_EQ(names, (FavoriteNameList{u"Standard", u"Yours", u"Mine", u"Last Used", u"Office Duplex"}));
  EXPECT_FALSE(store.HasEntry(u"Junk"));
  EXPECT_EQ(Values(path), "DriverVersion=6.4.5.1");
  // Only Order changes, from 4 to 2; the empty comment and the stored feature come through the
  // upgrade as they were.
  EXPECT_EQ(Values(path + u"\\" + Kppf::WideToHex4(u"Mine")), "Order=2 Comment= Copies=3");
  EXPECT_EQ(Values(path + u"\\" + Kppf::WideToHex4(u"Office Duplex")), "Order=4");
  FavoriteNameList users;
  // CollectNames leaves the built-ins out and keeps the display order, so Yours (1) comes before
  // Mine (2).
  ASSERT_TRUE(store.CollectNames(users));
  EXPECT_EQ(users, (FavoriteNameList{u"Yours", u"Mine"}));
}

TEST_F(FavoriteStoreTest, OrderReadsDecimalOrHexAndOddOnesComeLast) {
  CUICmd_Favorite store(&dm_);
  ASSERT_TRUE(store.AddEntry(u"A"));
  ASSERT_TRUE(store.AddEntry(u"B"));
  SetEntryValue(u"Standard", u"Order", u"0x3");
  SetEntryValue(u"Last Used", u"Order", u"0");
  SetEntryValue(u"Office Duplex", u"Order", u" 1");
  SetEntryValue(u"A", u"Order", u"two");  // not a number: after the others
  SetEntryValue(u"B", u"Order", u"2");
  SetEntryValue(u"C", u"Order", u"1");  // the same place as another: registry order
  FavoriteNameList names;
  ASSERT_TRUE(store.ReadNames(names));
  // Sorted by number this gives Last Used 0, C 1, Office Duplex 1 (the leading blank is accepted),
  // B 2 and Standard 3 from 0x3. C wins the tie because its key 0043 sorts before 004f, and A has
  // no usable number, so it ends the list.
  EXPECT_EQ(names, (FavoriteNameList{u"Last Used", u"C", u"Office Duplex", u"B", u"Standard", u"A"}));
  // Keys that are not the hex-4 form of a name are no entries.
  ASSERT_TRUE(sys_->registry().CreateKey(HKEY_CURRENT_USER, StorePath() + u"\\zz"));
  // This decodes to A followed by a null character, and the next key to a null alone. A name
  // cannot hold a null, so both are passed over although their length is a multiple of four.
  ASSERT_TRUE(sys_->registry().CreateKey(HKEY_CURRENT_USER, StorePath() + u"\\00410000"));
  ASSERT_TRUE(sys_->registry().CreateKey(HKEY_CURRENT_USER, StorePath() + u"\\0000"));
  ASSERT_TRUE(store.ReadNames(names));
  // Three built-ins plus A, B and C. CountEntries has to skip the same odd keys as ReadNames, or
  // the two would disagree on the size of the store.
  EXPECT_EQ(names.size(), 6u);
  EXPECT_EQ(store.CountEntries(), 6u);
  // Upper-case digits name the same entry.
  ASSERT_TRUE(sys_->registry().CreateKey(HKEY_CURRENT_USER, StorePath() + u"\\005A"));
  ASSERT_TRUE(store.ReadNames(names));
  // Z has no Order value at all and is placed like A, whose Order is not a number. Between these
  // two the registry order decides, 0041 before 005A.
  EXPECT_EQ(names.back(), u"Z");
}

TEST_F(FavoriteStoreTest, AddEntryGoesLastAndRefusesWhatExists) {
  CUICmd_Favorite store(&dm_);
  ASSERT_TRUE(store.AddEntry(u"One"));
  ASSERT_TRUE(store.AddEntry(u"Two"));
  ASSERT_EQ(store.CountEntries(), 5u);
  ASSERT_TRUE(store.AddEntry(u"Three"));
  // Five entries hold the places 0 to 4, so the next one gets 5. No comment is written yet; until
  // SetComment is called, the entry looks like a save that stopped half-way.
  EXPECT_EQ(Values(StorePath() + u"\\" + Kppf::WideToHex4(u"Three")), "Order=5");
  const std::string before = Dump();
  EXPECT_FALSE(store.AddEntry(u"Two"));
  EXPECT_FALSE(store.AddEntry(u"Standard"));
  EXPECT_FALSE(store.AddEntry(u""));  // would be the store key itself
  EXPECT_FALSE(store.AddEntry(std::u16string(64, u'x')));  // a key name of 256 characters
  EXPECT_EQ(Dump(), before);
  // 63 units make a key name of 252 digits, which still fits the registry's limit of 255
  // characters.
  EXPECT_TRUE(store.AddEntry(std::u16string(63, u'x')));
}

TEST_F(FavoriteStoreTest, DeleteEntryClosesTheGapAndKeepsBuiltIns) {
  // Four entries: Standard 0, Last Used 1, Office Duplex 2 and Mine 3;
  // the one at 1 must be a user entry, so the built-ins move.
  CUICmd_Favorite store(&dm_);
  ASSERT_TRUE(store.AddEntry(u"Mine"));
  ASSERT_TRUE(store.SetComment(u"Mine", u""));
  // Puts Mine at 1 and pushes Last Used to 2 and Office Duplex to 3.
  ASSERT_TRUE(store.SetOrder({u"Standard", u"Mine", u"Last Used", u"Office Duplex"}));
  EXPECT_FALSE(store.DeleteEntry(u"Standard"));
  EXPECT_FALSE(store.DeleteEntry(u"Last Used"));
  EXPECT_FALSE(store.DeleteEntry(u"Nobody"));
  ASSERT_TRUE(store.DeleteEntry(u"Mine"));
  // Everything behind the deleted place moves down by one, so Last Used is back at 1 and Office
  // Duplex at 2. The exact match also shows that the three refused deletions changed nothing.
  EXPECT_EQ(Dump(), kBuiltIns);
}

TEST_F(FavoriteStoreTest, SetOrderTakesOnlyTheCompleteList) {
  CUICmd_Favorite store(&dm_);
  const std::string before = Dump();
  // SetOrder wants each present entry exactly once. The lists fail in turn for being too short,
  // for being too long, for an unknown name and for a repeated name; the last two have the right
  // length, so comparing sizes alone would let them through.
  const FavoriteNameList refused[] = {
      {u"Standard", u"Last Used"},
      {u"Standard", u"Last Used", u"Office Duplex", u"More"},
      {u"Standard", u"Last Used", u"Nobody"},
      {u"Standard", u"Standard", u"Office Duplex"},
  };
  for (const FavoriteNameList& list : refused) {
    EXPECT_FALSE(store.SetOrder(list));
    // The list is checked as a whole before the first Order is written, so a refusal never leaves
    // a half-numbered store.
    EXPECT_EQ(Dump(), before);
  }
  ASSERT_TRUE(store.SetOrder({u"Office Duplex", u"Standard", u"Last Used"}));
  FavoriteNameList names;
  store.ReadNames(names);
  EXPECT_EQ(names, (FavoriteNameList{u"Office Duplex", u"Standard", u"Last Used"}));
}

TEST_F(FavoriteStoreTest, RenameMovesEveryValue) {
  CUICmd_Favorite store(&dm_);
  ASSERT_TRUE(store.AddEntry(u"Old"));
  ASSERT_TRUE(store.SetComment(u"Old", u"mine"));
  ASSERT_TRUE(store.WriteValue(u"Old", "Copies", u"4"));
  const std::string old = Values(StorePath() + u"\\" + Kppf::WideToHex4(u"Old"));
  // Order 3 is the first place after the three built-ins.
  EXPECT_EQ(old, "Order=3 Comment=mine Copies=4");
  const std::string before = Dump();
  EXPECT_FALSE(store.RenameEntry(u"Old", u"Standard"));  // exists
  EXPECT_FALSE(store.RenameEntry(u"Standard", u"Mine"));  // built-in
  EXPECT_FALSE(store.RenameEntry(u"Nobody", u"Mine"));
  EXPECT_FALSE(store.RenameEntry(u"Old", u""));
  EXPECT_EQ(Dump(), before);
  ASSERT_TRUE(store.RenameEntry(u"Old", u"New"));
  EXPECT_FALSE(store.HasEntry(u"Old"));
  // The new key holds the same values as the old one, Order included, so a renamed entry keeps its
  // place in the list.
  EXPECT_EQ(Values(StorePath() + u"\\" + Kppf::WideToHex4(u"New")), old);
  // A value that is no text stops the move; the old entry stays.
  ASSERT_TRUE(sys_->registry().SetDword(HKEY_CURRENT_USER, StorePath() + u"\\" + Kppf::WideToHex4(u"New"), u"X", 1));
  EXPECT_FALSE(store.RenameEntry(u"New", u"Newer"));
  EXPECT_TRUE(store.HasEntry(u"New"));
}

TEST_F(FavoriteStoreTest, DefaultValuesAreNotStored) {
  CUICmd_Favorite store(&dm_);
  ASSERT_TRUE(store.AddEntry(u"Mine"));
  ASSERT_TRUE(store.SetComment(u"Mine", u"c"));
  ASSERT_TRUE(store.WriteValue(u"Mine", "Duplex", u"DuplexLongEdge"));
  std::u16string value;
  bool usedDefault = true;
  ASSERT_TRUE(store.ReadValue(u"Mine", "Duplex", value, usedDefault));
  EXPECT_EQ(value, u"DuplexLongEdge");
  EXPECT_FALSE(usedDefault);
  // Storing None would be redundant, since a read without a stored value gives the default anyway.
  // The earlier DuplexLongEdge must be deleted, though, or it would still be read.
  ASSERT_TRUE(store.WriteValue(u"Mine", "Duplex", u"None"));  // the default: the value goes
  EXPECT_EQ(Values(StorePath() + u"\\" + Kppf::WideToHex4(u"Mine")), "Order=3 Comment=c");
  EXPECT_FALSE(store.ReadValue(u"Mine", "Duplex", value, usedDefault));
  EXPECT_EQ(value, u"None");
  EXPECT_TRUE(usedDefault);
  EXPECT_TRUE(store.WriteValue(u"Mine", "Duplex", u"None"));  // nothing to delete is fine

  // A missing entry leaves the outputs alone.
  value = u"kept";
  usedDefault = false;
  EXPECT_FALSE(store.ReadValue(u"Nobody", "Duplex", value, usedDefault));
  EXPECT_EQ(value, u"kept");
  EXPECT_FALSE(usedDefault);
}

TEST_F(FavoriteStoreTest, BuiltInsTakeTheirValuesFromTheDescription) {
  CUICmd_Favorite store(&dm_);
  struct Case {
    const char16_t* name;
    const char* feature;
    bool read;
    const char16_t* value;
  } cases[] = {
      {u"Office Duplex", "Duplex", true, u"DuplexLongEdge"},
      {u"Office Duplex", "Copies", false, u"1"},  // not named by the option: the default
      {u"Standard", "Duplex", false, u"None"},
  };
  for (const Case& c : cases) {
    std::u16string value;
    bool usedDefault = false;
    EXPECT_EQ(store.ReadValue(c.name, c.feature, value, usedDefault), c.read) << c.feature;
    EXPECT_EQ(value, c.value) << c.feature;
    // The return value and usedDefault are opposites whenever the entry exists.
    EXPECT_EQ(usedDefault, !c.read) << c.feature;
  }
  // The entry key of a built-in other than Previous holds no values and
  // takes none; Previous keeps its own.
  SetEntryValue(u"Office Duplex", u"Duplex", u"DuplexShortEdge");
  std::u16string value;
  bool usedDefault = false;
  ASSERT_TRUE(store.ReadValue(u"Office Duplex", "Duplex", value, usedDefault));
  EXPECT_EQ(value, u"DuplexLongEdge");
  EXPECT_FALSE(store.WriteValue(u"Standard", "Duplex", u"DuplexLongEdge"));
  EXPECT_FALSE(store.ClearEntryValues(u"Office Duplex"));
  // Last Used is the display name of the Previous option, the one built-in that accepts writes, so
  // this value lands in its own registry key.
  ASSERT_TRUE(store.WriteValue(u"Last Used", "Duplex", u"DuplexShortEdge"));
  ASSERT_TRUE(store.ReadValue(u"Last Used", "Duplex", value, usedDefault));
  EXPECT_EQ(value, u"DuplexShortEdge");

  FeatureList features;
  ASSERT_TRUE(store.GetEntryFeatures(u"Office Duplex", features));
  // For this entry the features are those its option names in the description; for Last Used below
  // they are the values found in its key, here the Duplex just written.
  EXPECT_EQ(features, (FeatureList{"Duplex"}));
  ASSERT_TRUE(store.GetEntryFeatures(u"Last Used", features));
  EXPECT_EQ(features, (FeatureList{"Duplex"}));
  EXPECT_FALSE(store.GetEntryFeatures(u"Nobody", features));
  // On failure the list is emptied, so the Duplex left in it by the call before does not survive.
  EXPECT_TRUE(features.empty());

  std::u16string comment;
  ASSERT_TRUE(store.GetComment(u"Office Duplex", comment));
  EXPECT_EQ(comment, u"Both sides");
  ASSERT_TRUE(store.GetComment(u"Last Used", comment));
  EXPECT_EQ(comment, u"What was printed last");
  EXPECT_FALSE(store.GetComment(u"Standard", comment));
  EXPECT_FALSE(store.SetComment(u"Last Used", u"no"));
  // HasComment is false although GetComment has just returned a text for the same name: that text
  // comes from the description, not from a Comment stored with the entry.
  EXPECT_FALSE(store.HasComment(u"Last Used"));

  std::string option;
  // Maps the name shown to the user to the option keyword of the description. It works in this
  // direction only, so the keyword Previous is not found as a name below.
  ASSERT_TRUE(store.FindDefaultListOption(u"Last Used", option));
  EXPECT_EQ(option, "Previous");
  EXPECT_EQ(store.GetPreviousName(), u"Last Used");
  EXPECT_FALSE(store.FindDefaultListOption(u"Previous", option));
}

TEST_F(FavoriteStoreTest, ClearAndPaperSizeWrites) {
  CUICmd_Favorite store(&dm_);
  ASSERT_TRUE(store.AddEntry(u"Mine"));
  ASSERT_TRUE(store.SetComment(u"Mine", u"c"));
  ASSERT_TRUE(store.WriteValue(u"Mine", "Copies", u"2"));
  SetEntryValue(u"Mine", u"Unknown", u"x");  // not a saved feature
  // One call writes three values: the feature itself, the form name and the form type.
  ASSERT_TRUE(store.WritePaperSizeValue(u"Mine", "PaperSize", u"A4"));  // no default test here
  const std::u16string entry = StorePath() + u"\\" + Kppf::WideToHex4(u"Mine");
  EXPECT_EQ(Values(entry),
            "Order=3 Comment=c Copies=2 Unknown=x PaperSize=A4 SelectedFormName=A4 SelectedFormType=Fixed");
  FeatureList features;
  ASSERT_TRUE(store.GetEntryFeatures(u"Mine", features));
  // Only values whose names are in the saved-feature list count, in this case Copies and
  // PaperSize. Order, Comment, Unknown and the two form values are left out.
  EXPECT_EQ(features, (FeatureList{"Copies", "PaperSize"}));
  ASSERT_TRUE(store.ClearEntryValues(u"Mine"));
  // Clearing goes by the same saved-feature list, so what is not in it stays, the form name and
  // type among them.
  EXPECT_EQ(Values(entry), "Order=3 Comment=c Unknown=x SelectedFormName=A4 SelectedFormType=Fixed");
  EXPECT_FALSE(store.WritePaperSizeValue(u"Standard", "PaperSize", u"A3"));
}

TEST_F(FavoriteStoreTest, SecretValuesAreProtectedAtRest) {
  CUICmd_Favorite store(&dm_);
  ASSERT_TRUE(store.AddEntry(u"Mine"));
  ASSERT_TRUE(store.WriteValue(u"Mine", "Pin", u"4711"));
  const auto stored = sys_->registry().GetString(HKEY_CURRENT_USER, StorePath() + u"\\" + Kppf::WideToHex4(u"Mine"), u"Pin");
  ASSERT_TRUE(stored);
  // The prefix marks a protected value, and reading depends on it: text without it is rejected
  // rather than taken as the secret.
  EXPECT_EQ(stored->rfind(u"KPDP1:", 0), 0u);
  EXPECT_EQ(stored->find(u"4711"), std::u16string::npos);
  std::u16string value;
  bool usedDefault = true;
  ASSERT_TRUE(store.ReadValue(u"Mine", "Pin", value, usedDefault));
  EXPECT_EQ(value, u"4711");
  EXPECT_FALSE(usedDefault);

  // A value in the clear, or a blob that does not unprotect, is no value.
  for (const char16_t* bad : {u"4711", u"KPDP1:AAAA", u"KPDP1:not base64"}) {
    SetEntryValue(u"Mine", u"Pin", bad);
    // Set to something else first, so that a read which left the output alone would be noticed.
    // Each bad value must be answered like an absent one, with false, the default and usedDefault
    // set.
    value = u"x";
    EXPECT_FALSE(store.ReadValue(u"Mine", "Pin", value, usedDefault)) << Kppf::WideToUtf8(bad);
    EXPECT_EQ(value, u"");
    EXPECT_TRUE(usedDefault);
  }
}

TEST_F(FavoriteStoreTest, SavedFeaturesAreFilteredInOrder) {
  // The rows show which attribute decides. NODATA and TEMPORARY are saved only with a keyword map,
  // EXTERNAL not even then, and a feature without a data kind is not saved. An invocation feature
  // and a printer property are refused in spite of OEMDM, and Sealmarking goes by its name, as its
  // OEMDM kind alone would let it in.
  struct Row {
    const char* feature;
    std::map<std::string, std::string> attributes;
    bool saved;
  } rows[] = {
      {"Invocation", {{"*InvocationFeature:", "True"}, {"*OEMDataType:", "OEMDM"}}, false},
      {"InvocationFalse", {{"*InvocationFeature:", "False"}, {"*OEMDataType:", "OEMDM"}}, true},
      {"NoData", {{"*OEMDataType:", "NODATA"}}, false},
      {"NoDataMapped", {{"*OEMDataType:", "NODATA"}, {"*PPDKeywordMap:", "X"}}, true},
      {"NoKind", {}, false},
      {"PrinterProperty", {{"*OEMDataType:", "OEMDM"}, {"*Featuretype:", "PRINTER_PROPERTY"}}, false},
      {"DocProperty", {{"*OEMDataType:", "OEMDM"}, {"*Featuretype:", "DOC_PROPERTY"}}, true},
      {"External", {{"*OEMDataType:", "EXTERNAL"}}, false},
      {"ExternalMapped", {{"*OEMDataType:", "EXTERNAL"}, {"*GPDKeywordMap:", "X"}}, false},
      {"Temporary", {{"*OEMDataType:", "TEMPORARY"}}, false},
      {"TemporaryMapped", {{"*OEMDataType:", "TEMPORARY"}, {"*GPDKeywordMap:", "X"}}, true},
      {"PrinterData", {{"*OEMDataType:", "PRINTERDATA"}}, true},
      {"Sealmarking", {{"*OEMDataType:", "OEMDM"}}, false},
  };
  testing::ScriptedDataMgr dm;
  dm.printer = printer_;
  FeatureList want;
  for (const Row& r : rows) {
    dm.features.push_back(r.feature);
    for (const auto& [key, value] : r.attributes) dm.featureAttributes[{r.feature, key}] = {value};
    if (r.saved) want.push_back(r.feature);
  }
  for (const char* pdl : {"PCL", "QWL"}) {
    // Both passes use the same printer and so the same driver. Without this call the QWL pass
    // would get the list kept from the PCL pass and miss WarningDisplaying.
    CUICmd_Favorite::ForgetSavedFeatures();
    dm.current["PDLKind"] = pdl;
    CUICmd_Favorite store(&dm);
    FeatureList expected = want;
    // With QWL the store appends this feature itself, at the end, although the model does not list
    // it.
    if (std::string(pdl) == "QWL") expected.push_back("WarningDisplaying");
    EXPECT_EQ(store.GetSavedFeatures(), expected) << pdl;
  }
  // Listed already, WarningDisplaying is not added twice.
  CUICmd_Favorite::ForgetSavedFeatures();
  // PDLKind is still QWL from the last pass, so the store would append WarningDisplaying here too
  // if it did not look for it first.
  dm.features.push_back("WarningDisplaying");
  dm.featureAttributes[{"WarningDisplaying", "*OEMDataType:"}] = {"OEMDM"};
  CUICmd_Favorite store(&dm);
  // Both iterators must belong to one container, so this relies on GetSavedFeatures returning a
  // reference to the kept list and not a copy.
  EXPECT_EQ(std::count(store.GetSavedFeatures().begin(), store.GetSavedFeatures().end(), "WarningDisplaying"), 1);
}

TEST_F(FavoriteStoreTest, SavedFeaturesAreKeptPerDriver) {
  // A printer of a second driver with a description of its own.
  compat::testing::WriteHostFile(sys_.Host(u"C:\\drv\\other.dxd"), "*RegSubKey: \"Kp\\Other\"\n");
  HANDLE other = sys_.OpenNewLocalPrinter(u"P2", u"Other Driver", {u"C:\\drv\\other.dxd"});
  ASSERT_NE(other, nullptr);
  handles_.push_back(other);

  CUICmd_Favorite first(&dm_);
  const FeatureList firstList = first.GetSavedFeatures();
  EXPECT_EQ(firstList, (FeatureList{"Duplex", "PaperSize", "Copies", "OwnerName", "Pin"}));

  testing::ScriptedDataMgr otherDm;
  otherDm.printer = other;
  otherDm.features = {"Staple"};
  otherDm.featureAttributes[{"Staple", "*OEMDataType:"}] = {"OEMDM"};
  CUICmd_Favorite second(&otherDm);
  EXPECT_EQ(second.GetSavedFeatures(), (FeatureList{"Staple"}));
  // The second description has its own registry subkey, so the favorites of the two drivers stay
  // apart as well.
  EXPECT_NE(second.GetRegistryPath(), first.GetRegistryPath());

  // A later printer of the first driver uses the first driver's list.
  HANDLE third = AddPrinter(u"P3");
  testing::ScriptedDataMgr thirdDm;
  thirdDm.printer = third;
  // Deliberately unlike the first driver's features: if the store asked this model, it would come
  // up with another list.
  thirdDm.features = {"Staple"};
  CUICmd_Favorite again(&thirdDm);
  // The driver, not the printer or the model object, is what the kept list is looked up by.
  EXPECT_EQ(again.GetSavedFeatures(), firstList);
}

TEST_F(FavoriteStoreTest, CustomisedDriverHasOnlyStandardAndPrevious) {
  // Either of two globals marks a driver as customised: a *PDCTID: value, as here, or
  // *CustomizedDriver: set to True, as further down. Office Duplex is then neither offered nor
  // written to the store.
  model_.globals["*PDCTID:"] = "P-42";
  CUICmd_Favorite store(&dm_);
  FavoriteNameList names;
  ASSERT_TRUE(store.GetBuiltInNames(names));
  EXPECT_EQ(names, (FavoriteNameList{u"Standard", u"Last Used"}));
  EXPECT_EQ(Dump(), "DriverVersion=6.4.5.1\n[Last Used] Order=1\n[Standard] Order=0");
  EXPECT_FALSE(store.ContainsName(u"Office Duplex"));
  model_.globals.clear();
  model_.globals["*CustomizedDriver:"] = "True";
  ASSERT_TRUE(store.GetBuiltInNames(names));
  EXPECT_EQ(names.size(), 2u);
  model_.globals.clear();
  // The same store object answers with two names and then with three, so the globals are read at
  // each call and not remembered from construction.
  ASSERT_TRUE(store.GetBuiltInNames(names));
  EXPECT_EQ(names.size(), 3u);
}

TEST_F(FavoriteStoreTest, HeaderFooterFeaturesLeaveTheListWhenTheyMayBeChanged) {
  CUICmd_Favorite store(&dm_);
  FeatureList all = CUICmd_DefaultBase::HeaderFooterFeatures();
  all.insert(all.begin(), "Duplex");
  all.push_back("HFFont");  // only the first occurrence goes
  // The null stands for a model without any value for IsEnableChangeHF. The list type is spelled
  // out because it cannot be deduced from string literals mixed with nullptr.
  for (const char* enabled : std::initializer_list<const char*>{"True", "False", nullptr}) {
    if (enabled) {
      dm_.current["IsEnableChangeHF"] = enabled;
    } else {
      dm_.current.erase("IsEnableChangeHF");
    }
    FeatureList list = all;
    // The result is true even when nothing is removed, so it does not tell whether the list
    // changed.
    EXPECT_TRUE(store.RemoveHeaderFooterFeatures(list));
    if (enabled && std::string(enabled) == "True") {
      // HFFont was in the list twice, once from HeaderFooterFeatures and once at the end. Only the
      // first goes, which leaves the appended one behind Duplex.
      EXPECT_EQ(list, (FeatureList{"Duplex", "HFFont"}));
    } else {
      EXPECT_EQ(list, all);
    }
  }
}

// A saved setting of a table.
class TableFavorite : public IFavoriteInterfaceForCstMsg {
 public:
  explicit TableFavorite(std::map<std::string, std::u16string> values) : values_(std::move(values)) {}
  // An absent feature gives false and an empty text, so only the return value tells it from a
  // stored empty one.
  bool GetValue(const std::string& feature, std::u16string& value) override {
    const auto it = values_.find(feature);
    value = it == values_.end() ? std::u16string() : it->second;
    return it != values_.end();
  }
  void RemoveValue(const std::string& feature) override { values_.erase(feature); }

 private:
  std::map<std::string, std::u16string> values_;
};

TEST_F(FavoriteStoreTest, HeaderFooterChangesAreCollected) {
  // When the source stores no position, the current one is compared with this default: TopLeft
  // then counts as unchanged, BottomRight as changed.
  dm_.featureAttributes[{"HFDatePosition", "DefaultOption"}] = {"TopLeft"};
  // The font name that an empty current HFFont stands for. Against a stored Arial it is no change,
  // and against Courier it is reported as Arial.
  dm_.strings[20540] = u"Arial";
  // The solutions carry the current option of a changed feature, or an empty one if the model has
  // none, while keys lists the features the source stores a value for. If the print flag itself
  // differs, the position is reported with an empty option whatever its current value, and is a
  // key only if it was stored. Font features come out in the store's fixed order, not in the
  // alphabetical order of the source map.
  struct Case {
    const char* name;
    std::map<std::string, std::string> current;
    std::map<std::string, std::u16string> source;
    bool changed;
    std::vector<std::pair<std::string, std::string>> solutions;
    FeatureList keys;
  } cases[] = {
      {"print flag differs, position stored",
       {{"HFDateToPrint", "Off"}, {"HFDatePosition", "TopLeft"}},
       {{"HFDateToPrint", u"On"}, {"HFDatePosition", u"BottomRight"}},
       true,
       {{"HFDatePosition", ""}},
       {"HFDateToPrint", "HFDatePosition"}},
      {"print flag differs, no position stored",
       {{"HFDateToPrint", "Off"}},
       {{"HFDateToPrint", u"On"}},
       true,
       {{"HFDatePosition", ""}},
       {"HFDateToPrint"}},
      {"same flag, other position",
       {{"HFDateToPrint", "On"}, {"HFDatePosition", "TopLeft"}},
       {{"HFDateToPrint", u"On"}, {"HFDatePosition", u"BottomRight"}},
       true,
       {{"HFDatePosition", "TopLeft"}},
       {"HFDateToPrint", "HFDatePosition"}},
      {"same flag and position",
       {{"HFDateToPrint", "On"}, {"HFDatePosition", "TopLeft"}},
       {{"HFDateToPrint", u"On"}, {"HFDatePosition", u"TopLeft"}},
       false,
       {},
       {}},
      {"same flag, no position stored, current position not the default",
       {{"HFDateToPrint", "On"}, {"HFDatePosition", "BottomRight"}},
       {{"HFDateToPrint", u"On"}},
       true,
       {{"HFDatePosition", "BottomRight"}},
       {"HFDateToPrint"}},
      {"same flag, no position stored, current position the default",
       {{"HFDateToPrint", "On"}, {"HFDatePosition", "TopLeft"}},
       {{"HFDateToPrint", u"On"}},
       false,
       {},
       {}},
      {"no flag stored: the position is not looked at",
       {{"HFDateToPrint", "On"}, {"HFDatePosition", "TopLeft"}},
       {{"HFDatePosition", u"BottomRight"}},
       false,
       {},
       {}},
      {"empty current font is the default font",
       {{"HFFont", ""}},
       {{"HFFont", u"Arial"}},
       false,
       {},
       {}},
      {"every font feature differs",
       {{"HFFont", "Courier"}, {"HFFontSize", "10"}, {"HFFontBold", "Off"}, {"HFFontItalic", "Off"},
        {"HFFontColor", "0"}},
       {{"HFFontColor", u"255"}, {"HFFontItalic", u"On"}, {"HFFontBold", u"On"}, {"HFFontSize", u"12"},
        {"HFFont", u"Arial"}},
       true,
       {{"HFFont", "Courier"}, {"HFFontSize", "10"}, {"HFFontBold", "Off"}, {"HFFontItalic", "Off"},
        {"HFFontColor", "0"}},
       {"HFFont", "HFFontSize", "HFFontBold", "HFFontItalic", "HFFontColor"}},
      {"equal font features",
       {{"HFFontSize", "10"}, {"HFFontItalic", "On"}},
       {{"HFFontSize", u"10"}, {"HFFontItalic", u"On"}},
       false,
       {},
       {}},
      {"another font",
       {{"HFFont", ""}, {"HFFontSize", "10"}},
       {{"HFFont", u"Courier"}, {"HFFontSize", u"12"}, {"HFFontBold", u"On"}},
       true,
       {{"HFFont", "Arial"}, {"HFFontSize", "10"}, {"HFFontBold", ""}},
       {"HFFont", "HFFontSize", "HFFontBold"}},
  };
  CUICmd_Favorite store(&dm_);
  for (const Case& c : cases) {
    for (const char* enabled : {"True", "False"}) {
      // Replaces the whole map, so nothing from the previous case is left; the switch has to be
      // set after it or it would be lost.
      dm_.current = c.current;
      dm_.current["IsEnableChangeHF"] = enabled;
      // Built anew for each pass from a copy of the table, because RemoveValue may erase from it.
      TableFavorite source(c.source);
      Kppf::CFinalSolutionsInfo solutions;
      FeatureList keys;
      bool changed = false;
      store.CollectHeaderFooterChanges(source, solutions, keys, changed);
      std::vector<std::pair<std::string, std::string>> got;
      for (const Kppf::CstSolution& s : solutions.GetSolutions()) got.emplace_back(s.feature, s.option);
      const bool on = std::string(enabled) == "True";
      EXPECT_EQ(changed, on && c.changed) << c.name << " " << enabled;
      EXPECT_EQ(got, on ? c.solutions : decltype(got){}) << c.name << " " << enabled;
      // With the switch off nothing may be collected, even for the cases that differ: no change,
      // no solutions and no keys.
      EXPECT_EQ(keys, on ? c.keys : FeatureList{}) << c.name << " " << enabled;
    }
  }
}

}  // namespace
}  // namespace sheetui
