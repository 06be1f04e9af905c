/*
 * Exercises the document, user and temporary settings stores, first one at a time and then behind
 * the driver settings object that owns them. A fixture installs a small feature description, and
 * each case plants values in printer data, the user key or an INI file, loads or saves a store
 * with a mode code, and checks both the value read and the places written. Reading is lazy: a load
 * picks the mode, and the first request for a feature fetches its value. Named values such as the
 * setting name therefore have to be in place before the load or save that uses them.
 */
#include "framework/settings/preservation_doc_user.h"

#include <gtest/gtest.h>

#include <cstring>

#include "compat/fileapi.h"
#include "compat/profile.h"
#include "framework/settings/preservation_printer_data.h"
#include "framework/settings/printer_driver_settings.h"
#include "framework/testing/store_fixture.h"

namespace Kppf {
namespace {

using testing::StoreTest;

// Builds the description text shared by most cases, with at least one feature per store. The model
// number is a parameter because the older place of "MailNotify" depends on it. The text after the
// colon is at most 10 characters ("0x" and eight digits), so 40 bytes hold the line with room to
// spare.
std::string Features(uint32_t modelId) {
  char model[40];
  std::snprintf(model, sizeof model, "*ModelID: 0x%X\n", modelId);
  return std::string(model) +
         // DEVMODE store: layout by *DMOrder: text.
         "*Feature: Collate\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 2\n*DataType: DWORD\n*DefaultOption: 5\n}\n"
         "*Feature: Staple\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 10\n*DataType: WORD\n*DefaultOption: 3\n}\n"
         "*Feature: Punch\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 1\n*DataType: BYTE\n*DefaultOption: 1\n}\n"
         "*Feature: DocPropFileName\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(64)\n*DefaultOption: none\n}\n"
         "*Feature: PrinterPreference\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 3\n*DataType: STR(8)\n"
         "*DefaultOption: False\n}\n"
         // Document properties (no *Featuretype: counts as DOC_PROPERTY).
         "*Feature: MailNotify\n{\n*OEMDataType: EXTERNAL\n*DataType: STR(16)\n*DefaultOption: Off\n}\n"
         "*Feature: Owner\n{\n*OEMDataType: EXTERNAL\n*Featuretype: DOC_PROPERTY\n*DataType: STR(16)\n"
         "*DefaultOption: nobody\n}\n"
         // The user's own.
         "*Feature: Popup\n{\n*OEMDataType: EXTERNAL\n*Featuretype: POPUP\n*DataType: STR(16)\n*DefaultOption: No\n}\n"
         "*Feature: PrnProp\n{\n*OEMDataType: EXTERNAL\n*Featuretype: PRINTER_PROPERTY\n*DataType: STR(16)\n"
         "*DefaultOption: P0\n}\n"
         // Non-DEVMODE document values.
         "*Feature: Quality\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n*DefaultOption: Normal\n}\n"
         "*Feature: Tone\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n*DefaultOption: Mid\n}\n"
         "*Feature: Bytes2\n{\n*OEMDataType: OEMDM\n*DataType: BYTE(2)\n*DefaultOption: 0000\n}\n"
         // Temporary.
         "*Feature: Session\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n*DefaultOption: start\n}\n";
}

// Gives each store a factory that names the *OEMDataType: and *Featuretype: whose features it
// holds. A factory call makes a new store with nothing loaded, which is how the cases reread a
// place without values left from an earlier load.
class DocUserStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // 0x7C3 with its low four bits cleared is 0x7C0, a legacy family, so "MailNotify" also reads
    // "NonDev" unless a case installs another description. Such a case must do so before it makes
    // its store.
    UseDescription(Features(0x7C3));
  }
  CPreservation_Devmode* Devmode() { return Make<CPreservation_Devmode>("OEMDM_MUST", nullptr, nullptr); }
  CPreservation_UserInfo_DocProp* DocProp() {
    return Make<CPreservation_UserInfo_DocProp>("EXTERNAL", "DOC_PROPERTY", nullptr);
  }
  // Same class as PrnProp() below; only the *Featuretype: differs, and it decides which feature
  // the store holds.
  CPreservation_UserInfo_UserOnly* Popup() {
    return Make<CPreservation_UserInfo_UserOnly>("EXTERNAL", "POPUP", nullptr);
  }
  CPreservation_UserInfo_UserOnly* PrnProp() {
    return Make<CPreservation_UserInfo_UserOnly>("EXTERNAL", "PRINTER_PROPERTY", nullptr);
  }
  CPreservation_NonDev* NonDev() { return Make<CPreservation_NonDev>("OEMDM", nullptr, nullptr); }
  CPreservation_Temp* Temp() { return Make<CPreservation_Temp>("TEMPORARY", nullptr, nullptr); }

  // GetTempPathW returns the length without the terminating null and a path that ends in a
  // backslash, so a file name can be appended directly.
  static std::u16string TempFolder() {
    WCHAR folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    return std::u16string(folder, length);
  }
  // A document-properties file with `lines` (INI text) in the temporary
  // folder, where the property pages make them.
  std::u16string DocPropFile(const std::string& lines, const std::u16string& name = u"kp1A.tmp") {
    // The default name is the same on each call, so a second call replaces the text of the first
    // file while the path a store was given stays valid. The reload cases rely on this to change
    // the file behind a store.
    const std::u16string path = TempFolder() + name;
    compat::testing::WriteHostFile(sys_.Host(path), lines);
    return path;
  }
  // The form that names and string values take inside the INI file: "Ab" becomes "00410062".
  static std::string Hex4(const std::u16string& s) { return WideToUtf8(WideToHex4(s)); }
};

// ---------------------------------------------------------------------------
// DEVMODE store

TEST_F(DocUserStoreTest, DevmodeLayoutFollowsTheDMOrderTextsNotTheirNumbers) {
  // Sorting happens while the store is set up, before any load, so the records can be inspected
  // right away.
  CPreservation_Devmode* store = Devmode();
  // No *DMOrder: sorts first, then "1", "10", "2", "3" (textual order).
  std::vector<std::pair<std::string, DWORD>> layout;
  for (const FeatureDataRecord& r : store->Records()) {
    const DescriptionNodeRef node{r.featureNode};
    const char* name = nullptr;
    description_->GetNodeText(&node, &name, nullptr);
    layout.emplace_back(name, r.offset);
  }
  // Offsets are running sums without padding: STR(64) takes 128 bytes (two per unit), so "Punch"
  // starts at 128; its BYTE leads to 129, the WORD of "Staple" to 131, the DWORD of "Collate" to
  // 135. A numeric sort would put "Collate" (2) before "Staple" (10) and move the offsets of both.
  const std::vector<std::pair<std::string, DWORD>> expected = {
      {"DocPropFileName", 0}, {"Punch", 128}, {"Staple", 129}, {"Collate", 131}, {"PrinterPreference", 135}};
  EXPECT_EQ(layout, expected);
  // 135 plus the 16 bytes of the STR(8) "PrinterPreference".
  EXPECT_EQ(store->GetDataSize(), 151u);
}

TEST_F(DocUserStoreTest, DevmodeSortKeepsDescriptionOrderForEqualTexts) {
  // "40" comes before "5" as text, so C moves to the front, while B and A share "5" and must stay
  // in the order written here. Listing B before A shows that names play no part; an unstable sort
  // could swap them and so change the data layout.
  UseDescription(
      "*Feature: B\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 5\n*DefaultOption: 0\n}\n"
      "*Feature: A\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 5\n*DefaultOption: 0\n}\n"
      "*Feature: C\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 40\n*DefaultOption: 0\n}\n");
  CPreservation_Devmode* store = Devmode();
  std::vector<std::string> order;
  for (const FeatureDataRecord& r : store->Records()) {
    const DescriptionNodeRef node{r.featureNode};
    const char* name = nullptr;
    description_->GetNodeText(&node, &name, nullptr);
    order.push_back(name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(DocUserStoreTest, DevmodeSavesAFavoriteWithoutTheTwoNamedValues) {
  // "DocPropFileName" is given a real value before the save, so its absence from the favorite
  // comes from the exclusion and not from having nothing to write.
  CPreservation_Devmode* store = Devmode();
  ASSERT_EQ(store->SetOption(nullptr, "Collate", "9"), S_OK);
  ASSERT_EQ(store->SetOption(nullptr, "DocPropFileName", "C:\\docs\\job.ini"), S_OK);
  // The favorite key is derived from this name: 'A' is 0041 and 'b' is 0062, which gives the key
  // checked below.
  store->SetNamedValue(kNamedSettingName, u"Ab");
  store->Save(admin_, kLocationFavorite);

  const std::u16string key = u"Favorite\\00410062";
  EXPECT_EQ(FavoriteSubKeyOf(u"Ab"), key);
  EXPECT_EQ(UserValue(key, u"Collate"), u"9");
  EXPECT_EQ(UserValue(key, u"Staple"), u"0");  // the block's value, zero until loaded from the DEVMODE
  EXPECT_FALSE(UserValue(key, u"DocPropFileName"));
  EXPECT_FALSE(UserValue(key, u"PrinterPreference"));
}

TEST_F(DocUserStoreTest, DevmodeWritesNothingWithoutSettingNameOrForOtherActions) {
  CPreservation_Devmode* store = Devmode();
  ASSERT_EQ(store->SetOption(nullptr, "Collate", "9"), S_OK);
  // The action is the right one here, so only the missing setting name can make the write fail.
  EXPECT_FALSE(store->WriteValue(kLocationFavorite, "Collate", "9"));
  store->SetNamedValue(kNamedSettingName, u"Ab");
  // Now the name is set, which leaves the action code as the only reason for refusal.
  for (int32_t action : {0, 1, 4, 6, 7}) EXPECT_FALSE(store->WriteValue(action, "Collate", "9")) << action;
  store->Save(admin_, kLocationPrinterData);
  store->Save(admin_, kLocationUser);
  // Checked after the direct writes and both saves, so a stray write from either route would show
  // up here.
  EXPECT_TRUE(UserValueNames(u"Favorite\\00410062").empty());
  EXPECT_FALSE(PrinterData(u"", u"Collate"));
}

TEST_F(DocUserStoreTest, DevmodeLoadsAFavoriteButKeepsTheDevmodeForTheNamedValues) {
  CPreservation_Devmode* store = Devmode();
  const std::u16string key = FavoriteSubKeyOf(u"Ab");
  SetUserValue(key, u"Collate", u"12");
  // A favorite may contain this value even though the store does not write it. Were it read,
  // loading a favorite would redirect the document-properties file.
  SetUserValue(key, u"DocPropFileName", u"C:\\evil.ini");
  ASSERT_EQ(store->SetOption(nullptr, "DocPropFileName", "mine"), S_OK);
  store->SetNamedValue(kNamedSettingName, u"Ab");
  store->Load(admin_, kLocationFavorite, 5);

  EXPECT_EQ(Get(store, "Collate"), "12");
  EXPECT_EQ(Get(store, "Staple"), "3");  // not in the favorite: the description default
  std::string text;
  // False means that no value was found, not even the default, so the caller leaves the block's
  // value alone. That is why "mine" survives the load on the next check.
  EXPECT_FALSE(store->ReadValue(kLocationFavorite, "DocPropFileName", text));
  EXPECT_EQ(Get(store, "DocPropFileName"), "mine");
}

TEST_F(DocUserStoreTest, DevmodeReadsNothingOutsideFavorites) {
  CPreservation_Devmode* store = Devmode();
  store->SetNamedValue(kNamedSettingName, u"Ab");
  SetUserValue(FavoriteSubKeyOf(u"Ab"), u"Collate", u"12");
  std::string text;
  // The favorite holds "12" throughout, so a mode that wrongly looked there would return true.
  for (int32_t mode : {0, 1, 4, 6, 7}) EXPECT_FALSE(store->ReadValue(mode, "Collate", text)) << mode;
  EXPECT_TRUE(store->ReadValue(kLocationFavorite, "Collate", text));
  EXPECT_EQ(text, "12");
  // An empty setting name names no favorite (not the favorites' own key).
  store->SetNamedValue(kNamedSettingName, u"");
  EXPECT_FALSE(store->ReadValue(kLocationFavorite, "Collate", text));
  EXPECT_FALSE(store->WriteValue(kLocationFavorite, "Collate", "1"));
}

// ---------------------------------------------------------------------------
// Document-properties store

TEST_F(DocUserStoreTest, DocPropWritesPrinterDataOrUserKeyByAction) {
  CPreservation_UserInfo_DocProp* store = DocProp();
  ASSERT_EQ(store->SetOption(nullptr, "Owner", "ann"), S_OK);
  store->Save(admin_, kLocationPrinterData);
  EXPECT_EQ(PrinterData(u"UserInfo", u"Owner"), u"ann");
  EXPECT_FALSE(UserValue(u"UserInfo", u"Owner"));

  // The second value differs from the first, so the checks can tell which save reached which
  // place: "bob" must land in the user key and leave "ann" in printer data.
  ASSERT_EQ(store->SetOption(nullptr, "Owner", "bob"), S_OK);
  store->Save(admin_, kLocationUser);
  EXPECT_EQ(UserValue(u"UserInfo", u"Owner"), u"bob");
  EXPECT_EQ(PrinterData(u"UserInfo", u"Owner"), u"ann");
  EXPECT_FALSE(store->WriteValue(kLocationFavorite, "Owner", "x"));
  EXPECT_FALSE(store->WriteValue(kLocationIniFile, "Owner", "x"));
}

TEST_F(DocUserStoreTest, DocPropReadsByMode) {
  struct Case {
    int32_t mode;
    bool user, printer;
    const char* expected;
  } cases[] = {
      {0, true, true, "printer"},  {0, true, false, "nobody"}, {1, true, true, "user"},
      {1, false, true, "printer"}, {1, false, false, "nobody"},
  };
  // Mode 0 must ignore the user's value even when it is the only other one present; mode 1 tries
  // the user key first, then printer data, and ends at the default "nobody".
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << c.user << c.printer);
    ForgetValues();
    if (c.user) SetUserValue(u"UserInfo", u"Owner", u"user");
    if (c.printer) SetPrinterData(u"UserInfo", u"Owner", u"printer");
    // A new store for each row, since a value that is already loaded would not be read again.
    CPreservation_UserInfo_DocProp* store = DocProp();
    store->Load(admin_, c.mode, 0);
    EXPECT_EQ(Get(store, "Owner"), c.expected);
  }
}

// Rows differ in model, mode and planted places. 0x7C3 belongs to a legacy family; 0x900 and 0x905
// both reduce to 0x900, which does not, so for them a value in "NonDev" is invisible. The user's
// "UserInfo" value is never planted, which lets the later places in the search decide the result.
TEST_F(DocUserStoreTest, MailNotifyReadsItsOlderPlaceOnlyOnLegacyFamilies) {
  struct Case {
    uint32_t modelId;
    int32_t mode;
    bool userNonDev, printerNonDev, printerUserInfo;
    const char* expected;
  } cases[] = {
      {0x7C3, 0, false, true, false, "legacy-pd"},
      {0x7C3, 0, false, true, true, "new-pd"},
      {0x7C3, 1, true, true, false, "legacy-user"},
      {0x7C3, 1, false, true, false, "legacy-pd"},
      {0x7C3, 1, true, false, true, "legacy-user"},  // every user place before printer data
      {0x900, 0, false, true, false, "Off"},
      {0x900, 1, true, true, false, "Off"},
      {0x905, 1, true, true, true, "new-pd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.modelId << " mode " << c.mode);
    ForgetValues();
    // The model comes from the description, so it has to be replaced before the store is made from
    // it.
    UseDescription(Features(c.modelId));
    if (c.userNonDev) SetUserValue(u"NonDev", u"MailNotify", u"legacy-user");
    if (c.printerNonDev) SetPrinterData(u"NonDev", u"MailNotify", u"legacy-pd");
    if (c.printerUserInfo) SetPrinterData(u"UserInfo", u"MailNotify", u"new-pd");
    CPreservation_UserInfo_DocProp* store = DocProp();
    store->Load(admin_, c.mode, 0);
    EXPECT_EQ(Get(store, "MailNotify"), c.expected);
  }
}

TEST_F(DocUserStoreTest, MailNotifyIsWrittenToUserInfoOnly) {
  CPreservation_UserInfo_DocProp* store = DocProp();
  // Planted in the older place to show that a save neither updates nor removes it.
  SetPrinterData(u"NonDev", u"MailNotify", u"legacy");
  ASSERT_EQ(store->SetOption(nullptr, "MailNotify", "On"), S_OK);
  store->Save(admin_, kLocationPrinterData);
  EXPECT_EQ(PrinterData(u"UserInfo", u"MailNotify"), u"On");
  EXPECT_EQ(PrinterData(u"NonDev", u"MailNotify"), u"legacy");
  // Once the new place holds it, it wins over the old one.
  CPreservation_UserInfo_DocProp* fresh = DocProp();
  fresh->Load(admin_, kLocationPrinterData, 0);
  EXPECT_EQ(Get(fresh, "MailNotify"), "On");
}

// ---------------------------------------------------------------------------
// Per-user stores

TEST_F(DocUserStoreTest, UserOnlyStoresTouchOnlyTheUserKey) {
  // Both feature types run through the same steps because one class serves them; only the feature
  // name and its default change.
  for (bool popup : {true, false}) {
    SCOPED_TRACE(popup);
    ForgetValues();
    CPreservation_UserInfo_UserOnly* store = popup ? Popup() : PrnProp();
    const char* name = popup ? "Popup" : "PrnProp";
    const std::u16string wname = Utf8ToWide(name);
    SetPrinterData(u"UserInfo", wname, u"printer");
    store->Load(admin_, kLocationUser, 0);
    EXPECT_EQ(Get(store, name), popup ? "No" : "P0");  // printer data is not a place of these stores

    ASSERT_EQ(store->SetOption(nullptr, name, "Yes"), S_OK);
    // Saving to printer data must leave the planted "printer" text untouched and must not fall
    // through to the user key either.
    store->Save(admin_, kLocationPrinterData);
    EXPECT_EQ(PrinterData(u"UserInfo", wname), u"printer");
    EXPECT_FALSE(UserValue(u"UserInfo", wname));
    store->Save(admin_, kLocationUser);
    EXPECT_EQ(UserValue(u"UserInfo", wname), u"Yes");

    // Read back through another store, so "Yes" has to come from the user key and not from the
    // value still held by the first one.
    CPreservation_UserInfo_UserOnly* again = popup ? Popup() : PrnProp();
    again->Load(admin_, kLocationUser, 0);
    EXPECT_EQ(Get(again, name), "Yes");
    std::string text;
    // An unlisted mode answers false and does not fall back to the description default, although
    // mode 1 does.
    EXPECT_FALSE(again->ReadValue(kLocationPrinterData, name, text));
  }
}

// ---------------------------------------------------------------------------
// Non-DEVMODE store

TEST_F(DocUserStoreTest, NonDevWritesEachActionToItsPlace) {
  const std::u16string ini = DocPropFile("");
  CPreservation_NonDev* store = NonDev();
  // Both names are set up front because the favorite and INI saves below need them; the printer
  // data and user saves do not.
  store->SetNamedValue(kNamedDocPropFileName, ini);
  store->SetNamedValue(kNamedSettingName, u"Ab");
  ASSERT_EQ(store->SetOption(nullptr, "Quality", "Fine"), S_OK);
  ASSERT_EQ(store->SetOption(nullptr, "Bytes2", "01ab"), S_OK);

  // One store is saved to four places in a row, so a finished save must not keep the next one from
  // writing the same values elsewhere.
  store->Save(admin_, kLocationPrinterData);
  EXPECT_EQ(PrinterData(u"NonDev", u"Quality"), u"Fine");
  EXPECT_EQ(PrinterData(u"NonDev", u"Bytes2"), u"01ab");
  store->Save(admin_, kLocationUser);
  EXPECT_EQ(UserValue(u"NonDev", u"Quality"), u"Fine");
  store->Save(admin_, kLocationFavorite);
  EXPECT_EQ(UserValue(u"Favorite\\00410062", u"Quality"), u"Fine");
  store->Save(admin_, kLocationIniFile);
  const std::string text = compat::testing::ReadHostFile(sys_.Host(ini));
  EXPECT_NE(text.find("[NonDev]"), std::string::npos) << text;
  // Name and value are both in the hexadecimal form, which keeps characters such as '=' or ']'
  // from disturbing the INI syntax. "01ab" on the next check is already plain hexadecimal text, so
  // only its name is converted.
  EXPECT_NE(text.find(Hex4(u"Quality") + "=" + Hex4(u"Fine")), std::string::npos) << text;
  EXPECT_NE(text.find(Hex4(u"Bytes2") + "=01ab"), std::string::npos) << text;  // byte arrays as they are
}

TEST_F(DocUserStoreTest, DocPropFileIsTakenOnlyFromTheTemporaryFolder) {
  // A file elsewhere is neither read nor written; the one of its base name
  // in the temporary folder is.
  const std::u16string elsewhere = u"C:\\docs\\job.ini";
  // Planted with a recognisable value: if the store opened the path as given, the load below would
  // return "Outside".
  compat::testing::WriteHostFile(sys_.Host(elsewhere), "[NonDev]\n" + Hex4(u"Quality") + "=" + Hex4(u"Outside") + "\n");
  CPreservation_NonDev* store = NonDev();
  store->SetNamedValue(kNamedDocPropFileName, elsewhere);
  store->Load(admin_, kLocationIniFile, 6);
  // The temporary folder has no job.ini yet, so the read falls back. "PrinterPreference" is not
  // set and printer data is empty, which leaves the description default.
  EXPECT_EQ(Get(store, "Quality"), "Normal");
  ASSERT_EQ(store->SetOption(nullptr, "Quality", "Fine"), S_OK);
  store->Save(admin_, kLocationIniFile);
  EXPECT_EQ(compat::testing::ReadHostFile(sys_.Host(elsewhere)).find(Hex4(u"Fine")), std::string::npos);
  // Only the base name of the path is used: "C:\docs\job.ini" ends up as job.ini in the temporary
  // folder.
  const std::string inside = compat::testing::ReadHostFile(sys_.Host(TempFolder() + u"job.ini"));
  EXPECT_NE(inside.find(Hex4(u"Quality") + "=" + Hex4(u"Fine")), std::string::npos) << inside;
  std::u16string named;
  ASSERT_TRUE(store->GetNamedValue(kNamedDocPropFileName, named));
  EXPECT_EQ(named, elsewhere);  // the owner's text is kept

  // The last part of this path is "..", which is not a usable file name. No file results and the
  // write fails instead of landing on a folder.
  store->SetNamedValue(kNamedDocPropFileName, u"C:\\docs\\..");
  EXPECT_FALSE(store->WriteValue(kLocationIniFile, "Quality", "Fine"));
}

// No named value is set at all, so both places that depend on one refuse: the favorite for want of
// a setting name, the INI section for want of a file.
TEST_F(DocUserStoreTest, NonDevFavoriteNeedsSettingName) {
  CPreservation_NonDev* store = NonDev();
  ASSERT_EQ(store->SetOption(nullptr, "Quality", "Fine"), S_OK);
  EXPECT_FALSE(store->WriteValue(kLocationFavorite, "Quality", "Fine"));
  std::string text;
  EXPECT_FALSE(store->ReadValue(kLocationFavorite, "Quality", text));
  EXPECT_FALSE(store->WriteValue(kLocationIniFile, "Quality", "Fine"));  // no document-properties file
}

// The comparison is exact, so "true" counts as not set. In the second row the user key exists but
// lacks "Quality", which shows that the fallback to printer data works name by name and not for
// the whole key.
TEST_F(DocUserStoreTest, PrinterPreferenceTrueLetsTheUserSnapshotWin) {
  struct Case {
    const char16_t* preference;  // null: not set
    bool userHasValue;
    const char* expected;
  } cases[] = {
      {u"True", true, "user"}, {u"True", false, "printer"}, {u"true", true, "printer"},
      {u"False", true, "printer"}, {nullptr, true, "printer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preference ? WideToUtf8(c.preference) : "(none)");
    ForgetValues();
    SetPrinterData(u"NonDev", u"Quality", u"printer");
    if (c.userHasValue) SetUserValue(u"NonDev", u"Quality", u"user");
    // Keeps the user key from being empty in the row without a user "Quality", so the snapshot
    // succeeds but lacks the name.
    SetUserValue(u"NonDev", u"Other", u"x");
    CPreservation_NonDev* store = NonDev();
    if (c.preference) store->SetNamedValue(kNamedPrinterPreference, c.preference);
    store->Load(admin_, kLocationUser, 0);
    EXPECT_EQ(Get(store, "Quality"), c.expected);
  }
}

TEST_F(DocUserStoreTest, NonDevSnapshotIsTakenOncePerLoad) {
  SetUserValue(u"NonDev", u"Quality", u"first");
  CPreservation_NonDev* store = NonDev();
  store->SetNamedValue(kNamedPrinterPreference, u"True");
  store->Load(admin_, kLocationUser, 0);
  // This first read is what takes the snapshot; the load before it only emptied the old one.
  EXPECT_EQ(Get(store, "Quality"), "first");
  EXPECT_EQ(store->UserSnapshot().size(), 1u);

  // Another process changes the key: not seen before the next load.
  SetUserValue(u"NonDev", u"Tone", u"High");
  // "Tone" has not been read before, so this is a real read, yet it is answered from the snapshot
  // taken earlier. That one lacks the name, printer data has none, and the default "Mid" results.
  EXPECT_EQ(Get(store, "Tone"), "Mid");
  // Both steps are needed. The load empties the snapshot, but with an unchanged mode it keeps
  // loaded values, so without the reset "Tone" would stay "Mid".
  store->ResetFeatures();
  store->Load(admin_, kLocationUser, 0);
  EXPECT_EQ(Get(store, "Tone"), "High");
}

TEST_F(DocUserStoreTest, IniFallbackGoesThroughTheNonDevUserOrPrinterRead) {
  // The INI file lacks "Quality": the fallback is this store's own reading,
  // so with "PrinterPreference" "True" the user value answers.
  const std::u16string ini =
      DocPropFile("[NonDev]\n" + Hex4(u"Tone") + "=" + Hex4(u"Ini") + "\n" + Hex4(u"Bytes2") + "=01ab\n");
  SetPrinterData(u"NonDev", u"Quality", u"printer");
  SetUserValue(u"NonDev", u"Quality", u"user");
  // The user key also holds "Tone", so the "Ini" result below shows that a value in the file wins
  // over the user's, whatever the preference says.
  SetUserValue(u"NonDev", u"Tone", u"user");
  for (bool preference : {true, false}) {
    SCOPED_TRACE(preference);
    CPreservation_NonDev* store = NonDev();
    store->SetNamedValue(kNamedDocPropFileName, ini);
    store->SetNamedValue(kNamedPrinterPreference, preference ? u"True" : u"False");
    store->Load(admin_, kLocationIniFile, 3);
    // The preference matters only for a name the file lacks: "True" sends the fallback to the user
    // snapshot, "False" straight to printer data.
    EXPECT_EQ(Get(store, "Quality"), preference ? "user" : "printer");
    EXPECT_EQ(Get(store, "Tone"), "Ini");
    EXPECT_EQ(Get(store, "Bytes2"), "01ab");
  }
}

TEST_F(DocUserStoreTest, TypeSixLoadReloadsEveryNonDevValue) {
  // The file names "Quality" but not "Tone", so one load covers both a value from the file and one
  // from the default.
  const std::u16string ini = DocPropFile("[NonDev]\n" + Hex4(u"Quality") + "=" + Hex4(u"One") + "\n");
  CPreservation_NonDev* store = NonDev();
  store->SetNamedValue(kNamedDocPropFileName, ini);
  store->Load(admin_, kLocationIniFile, 6);
  EXPECT_EQ(Get(store, "Quality"), "One");
  EXPECT_EQ(Get(store, "Tone"), "Mid");  // from the default: marker 0
  EXPECT_EQ(store->GetValueSource(), 0);
  // A changed value is planted to see which loads keep it: the type 3 load must, the type 6 load
  // must drop it.
  ASSERT_EQ(store->SetOption(nullptr, "Tone", "Changed"), S_OK);

  DocPropFile("[NonDev]\n" + Hex4(u"Quality") + "=" + Hex4(u"Two") + "\n");
  store->Load(admin_, kLocationIniFile, 3);  // same mode, another type: values stay
  EXPECT_EQ(Get(store, "Quality"), "One");
  EXPECT_EQ(store->GetFeatureState("Tone"), kStateChanged);

  store->Load(admin_, kLocationIniFile, 6);
  // The marker is 3 right after the load because the reset sets it and nothing has been read
  // since.
  EXPECT_EQ(store->GetValueSource(), 3);
  // The load only marks the value as not loaded; the request on the next check fetches "Two" and
  // moves the state to loaded.
  EXPECT_EQ(store->GetFeatureState("Quality"), kStateNotLoaded);
  EXPECT_EQ(Get(store, "Quality"), "Two");
  EXPECT_EQ(store->GetFeatureState("Quality"), kStateLoaded);
  // The edit is gone: the value was read again, and the file still has no "Tone".
  EXPECT_EQ(Get(store, "Tone"), "Mid");
}

TEST_F(DocUserStoreTest, NonDevReadsFavoritesAndPrinterDataByMode) {
  SetPrinterData(u"NonDev", u"Quality", u"printer");
  SetUserValue(FavoriteSubKeyOf(u"Fav"), u"Quality", u"favorite");
  CPreservation_NonDev* store = NonDev();
  store->Load(admin_, kLocationPrinterData, 1);
  EXPECT_EQ(Get(store, "Quality"), "printer");
  store->SetNamedValue(kNamedSettingName, u"Fav");
  // The mode changes from printer data to favorite, so "Quality" is read again without a reset. A
  // second load with the same mode would have kept "printer".
  store->Load(admin_, kLocationFavorite, 5);
  EXPECT_EQ(Get(store, "Quality"), "favorite");
  EXPECT_EQ(Get(store, "Tone"), "Mid");
  std::string text;
  EXPECT_FALSE(store->ReadValue(kLocationDeviceSettings, "Quality", text));
  EXPECT_FALSE(store->ReadValue(kLocationNone, "Quality", text));
}

// ---------------------------------------------------------------------------
// Temporary store

TEST_F(DocUserStoreTest, TemporaryValueSurvivesLoadsAndSaves) {
  CPreservation_Temp* store = Temp();
  // No load comes first: the store starts in its one reading mode, so the default is available at
  // once.
  EXPECT_EQ(Get(store, "Session"), "start");
  ASSERT_EQ(store->SetOption(nullptr, "Session", "kept"), S_OK);
  for (int32_t type = 0; type <= 6; ++type) {
    store->Load(admin_, kLocationNone, type);
    // Type 5 is saved with the favorite action, so the loop also covers an action this store
    // refuses, next to the printer data action it accepts.
    store->Save(admin_, type == 5 ? kLocationFavorite : kLocationNone);
    store->Save(admin_, kLocationPrinterData);
  }
  EXPECT_EQ(Get(store, "Session"), "kept");
  // Still marked as changed, so neither the loads nor the accepted saves reset the state.
  EXPECT_EQ(store->GetFeatureState("Session"), kStateChanged);
  EXPECT_FALSE(PrinterData(u"", u"Session"));
  // True here means only that the action is accepted; the check above shows that nothing reaches
  // printer data.
  EXPECT_TRUE(store->WriteValue(kLocationPrinterData, "Session", "x"));
  EXPECT_FALSE(store->WriteValue(kLocationUser, "Session", "x"));
  std::string text;
  EXPECT_FALSE(store->ReadValue(kLocationPrinterData, "Session", text));
}

// ---------------------------------------------------------------------------
// The stores under their owner

class OwnedStoresTest : public DocUserStoreTest {
 protected:
  // Runs the base setup first and then replaces its description with the same features plus one
  // for the device settings, which the last case needs.
  void SetUp() override {
    DocUserStoreTest::SetUp();
    UseDescription(Features(0x7C3) +
                   "*Feature: PaperSize_Tray2\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DataType: STR(16)\n"
                   "*DefaultOption: A4\n}\n");
  }
  // An owner with a private section of its own.
  std::unique_ptr<CPrinterDriverSettings> Owner() {
    // The order matters: the block's size comes from the DEVMODE store, so the owner has to exist
    // before the section can be sized and attached. The owner keeps working on section_, which
    // every call refills with zeros; an owner from an earlier call therefore loses its DEVMODE
    // values and should not be used for them afterwards.
    auto owner = std::make_unique<CPrinterDriverSettings>(description_.get(), admin_, nullptr);
    section_.assign(kPluginDevmodeHeaderSize + owner->Store(kStoreDevmode)->GetDataSize(), 0);
    owner->AttachPrivateDevmode(reinterpret_cast<PluginDevmodeHeader*>(section_.data()));
    return owner;
  }
  // Copies the text out of the pointer the owner hands back, so the result does not depend on the
  // owner's storage. A failed call and a null text both give no value.
  static std::optional<std::string> Option(CPrinterDriverSettings& owner, const char* name) {
    const char* text = nullptr;
    if (owner.GetOption(nullptr, 0, name, &text) != S_OK || text == nullptr) return std::nullopt;
    return std::string(text);
  }
  std::vector<BYTE> section_;
};

TEST_F(OwnedStoresTest, OwnerCreatesEachStoreAsItsClass) {
  auto owner = Owner();
  EXPECT_NE(dynamic_cast<CPreservation_Devmode*>(owner->Store(0)), nullptr);
  EXPECT_NE(dynamic_cast<CPreservation_PrinterData_PS*>(owner->Store(1)), nullptr);
  EXPECT_NE(dynamic_cast<CPreservation_UserInfo_DocProp*>(owner->Store(2)), nullptr);
  EXPECT_NE(dynamic_cast<CPreservation_UserInfo_UserOnly*>(owner->Store(3)), nullptr);
  EXPECT_NE(dynamic_cast<CPreservation_UserInfo_UserOnly*>(owner->Store(4)), nullptr);
  EXPECT_NE(dynamic_cast<CPreservation_NonDev*>(owner->Store(5)), nullptr);
  EXPECT_NE(dynamic_cast<CPreservation_Temp*>(owner->Store(6)), nullptr);
  auto* options = dynamic_cast<CPreservation_UserDriverSettings*>(owner->Store(7));
  auto* communication = dynamic_cast<CPreservation_UserDriverSettings*>(owner->Store(8));
  // Stores 7 and 8 share a class, so the casts alone cannot tell them apart; the flag below does.
  // Both pointers are checked first because they are used next.
  ASSERT_TRUE(options && communication);
  EXPECT_TRUE(options->IsDeviceOptions());
  EXPECT_FALSE(communication->IsDeviceOptions());
  // Index 9 is past the stores checked above; the owner answers with a state instead of failing.
  EXPECT_EQ(owner->GetFeatureState(9, "Quality"), 3);
}

TEST_F(OwnedStoresTest, BinaryOptionIsStoredAsLowerCaseHex) {
  auto owner = Owner();
  const BYTE bytes[] = {0x01, 0xAB};
  ASSERT_EQ(owner->SetBinaryOption("Bytes2", bytes, 2), S_OK);
  ASSERT_TRUE(owner->SaveSettings(admin_, 1));  // the non-DEVMODE store writes printer data
  EXPECT_EQ(PrinterData(u"NonDev", u"Bytes2"), u"01ab");
  BYTE back[4] = {};
  // Goes in as the room available (4) and comes back as the bytes used (2).
  DWORD size = sizeof back;
  ASSERT_EQ(owner->GetBinaryOption("Bytes2", back, &size), S_OK);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(back[0], 0x01);
  EXPECT_EQ(back[1], 0xAB);

  // Loads from printer data into another owner, whose section starts zeroed, so the text cannot
  // come from the first owner's memory.
  auto reloaded = Owner();
  ASSERT_TRUE(reloaded->LoadSettings(admin_, 1));
  EXPECT_EQ(Option(*reloaded, "Bytes2"), "01ab");
}

TEST_F(OwnedStoresTest, DevmodePrinterPreferenceDecidesTheNonDevUserRead) {
  SetPrinterData(u"NonDev", u"Quality", u"printer");
  SetUserValue(u"NonDev", u"Quality", u"user");
  for (const char* preference : {"True", "False"}) {
    SCOPED_TRACE(preference);
    auto owner = Owner();
    // The preference is set as an ordinary DEVMODE option. The owner has to pass it on to the
    // non-DEVMODE store, whose read then chooses between the user's value and printer data.
    ASSERT_EQ(owner->SetOption(nullptr, 0, "PrinterPreference", preference), S_OK);
    ASSERT_TRUE(owner->LoadSettings(admin_, 2));  // the non-DEVMODE store reads with mode 1
    EXPECT_EQ(Option(*owner, "Quality"), std::string(preference) == "True" ? "user" : "printer");
  }
}

TEST_F(OwnedStoresTest, TypeSixLoadRereadsTheDocumentPropertiesFile) {
  const std::u16string ini = DocPropFile("[NonDev]\n" + Hex4(u"Quality") + "=" + Hex4(u"One") + "\n");
  auto owner = Owner();
  // The path travels the same way: it is set as a DEVMODE option and reaches the non-DEVMODE store
  // through the owner.
  ASSERT_EQ(owner->SetOption(nullptr, 0, "DocPropFileName", WideToUtf8(ini).c_str()), S_OK);
  ASSERT_TRUE(owner->LoadSettings(admin_, 6));
  EXPECT_EQ(Option(*owner, "Quality"), "One");

  DocPropFile("[NonDev]\n" + Hex4(u"Quality") + "=" + Hex4(u"Two") + "\n");
  ASSERT_TRUE(owner->LoadSettings(admin_, 3));  // the same read mode: loaded values stay
  EXPECT_EQ(Option(*owner, "Quality"), "One");
  // Type 6 uses the same read mode as the load before it, so only the reset tied to that type
  // makes the new text visible.
  ASSERT_TRUE(owner->LoadSettings(admin_, 6));
  EXPECT_EQ(Option(*owner, "Quality"), "Two");

  // Saving type 6 writes the file.
  ASSERT_EQ(owner->SetOption(nullptr, 0, "Quality", "Three"), S_OK);
  ASSERT_TRUE(owner->SaveSettings(admin_, 6));
  const std::string text = compat::testing::ReadHostFile(sys_.Host(ini));
  EXPECT_NE(text.find(Hex4(u"Quality") + "=" + Hex4(u"Three")), std::string::npos) << text;
}

TEST_F(OwnedStoresTest, TemporaryValueOutlivesEveryLoadAndSave) {
  auto owner = Owner();
  ASSERT_EQ(owner->SetOption(nullptr, 0, "Session", "kept"), S_OK);
  // Each type is saved and then loaded, so a load that brought back the default "start" would show
  // at the end.
  for (int32_t type = 0; type <= 7; ++type) {
    ASSERT_TRUE(owner->SaveSettings(admin_, type));
    ASSERT_TRUE(owner->LoadSettings(admin_, type));
  }
  EXPECT_EQ(Option(*owner, "Session"), "kept");
}

TEST_F(OwnedStoresTest, DeviceSettingsCopiesFollowTheSettingsType) {
  // The same sub path serves printer data and the user key, so one constant checks both copies.
  constexpr char16_t kOptions[] = u"DriverSettings\\DeviceOptions";
  struct Case {
    int32_t type;
    bool administrator;
    bool printerCopy;
  } cases[] = {{0, true, true}, {0, false, false}, {1, true, false}, {4, true, false}};
  // The user's copy is expected in every row. The printer's copy appears only for type 0 with the
  // administrator handle: type 0 with the user handle lacks it, and so do types 1 and 4 even with
  // the administrator handle.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << (c.administrator ? " admin" : " user"));
    ForgetValues();
    // The user key is kept per printer, so the printer needs its identifier before anything is
    // saved. It is created with the administrator handle in every row, including the one that then
    // works with user_.
    ASSERT_TRUE(GetOrCreatePrinterId(admin_, nullptr));
    auto owner = Owner();
    HANDLE printer = c.administrator ? admin_ : user_;
    ASSERT_TRUE(owner->LoadSettings(printer, c.type));
    // Set after the load, so the value saved is a fresh change and not the default "A4" or
    // something read from either copy.
    ASSERT_EQ(owner->SetOption(nullptr, 0, "PaperSize_Tray2", "A3"), S_OK);
    ASSERT_TRUE(owner->SaveSettings(printer, c.type));
    EXPECT_EQ(PrinterData(kOptions, u"PaperSize_Tray2").has_value(), c.printerCopy);
    EXPECT_EQ(UserValue(kOptions, u"PaperSize_Tray2"), u"A3");
  }
}

}  // namespace
}  // namespace Kppf
