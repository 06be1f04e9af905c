/*
 * The tests check both stores against the values they leave in printer data and under the user
 * key. A typical test seeds storage, makes a store, loads it, sets options, saves, and then reads
 * storage directly or through a second store. Seeding comes before Load because Load picks up the
 * portal values and decides which copy is newer. The handle admin_ may write printer data, while
 * user_ is refused, which drives the tests of missing rights. Times come from a virtual clock, so
 * whole time stamps can be compared byte for byte.
 */
#include "framework/settings/preservation_printer_data.h"

#include <gtest/gtest.h>

#include <cstring>

#include "compat/timeapi.h"
#include "framework/platform/value_scrambler.h"
#include "framework/testing/store_fixture.h"

namespace Kppf {
namespace {

using testing::StoreTest;

// Builds the description text for all tests, with the model number as its one variable part. Of
// the two passwords, one is marked Encrypt and the other is not, so both ways of protection are
// covered. The number of EXTERNAL_PRINTERDATA features matters: SubPathsFollowTheDeviceOptionsFlag
// counts them, so adding one here means changing the counts there.
std::string Features(uint32_t modelId) {
  char model[40];
  // The longest line takes 22 bytes with its terminator: 12 for the lead, at most 8 hex digits,
  // the newline and the zero.
  std::snprintf(model, sizeof model, "*ModelID: 0x%X\n", modelId);
  return std::string(model) +
         "*Feature: AccountMode\n{\n*OEMDataType: PRINTERDATA\n*DataType: STR(16)\n*DefaultOption: Administrator\n}\n"
         "*Feature: AccountPopup_Admin\n{\n*OEMDataType: PRINTERDATA\n*DataType: STR(8)\n*DefaultOption: Off\n}\n"
         "*Feature: HideAccountID_Admin\n{\n*OEMDataType: PRINTERDATA\n*DataType: STR(8)\n*DefaultOption: False\n}\n"
         "*Feature: JobOwnerName_Admin\n{\n*OEMDataType: PRINTERDATA\n*DataType: STR(32)\n*DefaultOption: \"\"\n}\n"
         "*Feature: JobOwnerNamePassword_Admin\n{\n*OEMDataType: PRINTERDATA\n*DataType: STR(32)\n"
         "*DefaultOption: \"\"\n}\n"
         "*Feature: BillingIDPassword_Admin\n{\n*OEMDataType: PRINTERDATA\n*DataType: STR(32)\n*Security: Encrypt\n"
         "*DefaultOption: \"\"\n}\n"
         "*Feature: Location\n{\n*OEMDataType: PRINTERDATA\n*DataType: STR(32)\n*DefaultOption: here\n}\n"
         // Device options (no *FeatureProperty: counts as DEVICE_OPTIONS).
         "*Feature: PaperSize_Tray2\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DataType: STR(16)\n*DefaultOption: A4\n}\n"
         "*Feature: PaperSize_Tray3\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*FeatureProperty: DEVICE_OPTIONS\n"
         "*DataType: STR(16)\n*DefaultOption: A4\n}\n"
         "*Feature: PaperSize_Tray5\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DataType: STR(16)\n*DefaultOption: A4\n}\n"
         "*Feature: TrayComposition\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DataType: STR(16)\n"
         "*DefaultOption: Standard\n}\n"
         // Device communication.
         "*Feature: Timeout\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*FeatureProperty: DEVICE_COMMUNICATION\n"
         "*DataType: STR(8)\n*DefaultOption: 30\n}\n";
}

// Spelled out apart from kDeviceOptionsSubPath, so a change of that constant makes these tests
// fail instead of moving along with it.
constexpr char16_t kOptions[] = u"DriverSettings\\DeviceOptions";

// Stored times are compared as 16 raw bytes, so the day of the week has to be right as well. For 5
// March 2024 the round trip through FILETIME fills in 2, a Tuesday.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  // With its day of the week, as the clock answers it.
  FILETIME ft{};
  SYSTEMTIME full{};
  if (SystemTimeToFileTime(&t, &ft) && FileTimeToSystemTime(&ft, &full)) return full;
  // Reached when the fields are no valid date; the caller then gets them back as given.
  return t;
}

std::vector<BYTE> Bytes(const SYSTEMTIME& t) {
  std::vector<BYTE> b(sizeof t);
  std::memcpy(b.data(), &t, sizeof t);
  return b;
}

// Fixture with one maker for each kind of store and direct access to the time stamps, bypassing
// the stores under test. The makers take the description in force when they are called, so a test
// that needs another model calls UseDescription first.
class PrinterDataStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // This model counts as a legacy family, so tray names are renumbered for the older place
    // unless a test switches the model.
    UseDescription(Features(0x7C0));
  }
  CPreservation_PrinterData_PS* PrinterStore() {
    return Make<CPreservation_PrinterData_PS>("PRINTERDATA", nullptr, nullptr);
  }
  CPreservation_UserDriverSettings* Options() {
    // The final true reaches the constructor and has to agree with "DEVICE_OPTIONS": the text
    // picks the features, the flag picks the sub path.
    return Make<CPreservation_UserDriverSettings>("EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS", true);
  }
  CPreservation_UserDriverSettings* Communication() {
    return Make<CPreservation_UserDriverSettings>("EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION", false);
  }
  std::vector<std::u16string> AccountInfo() {
    std::vector<std::u16string> list;
    // The result is not checked here; tests look at the list itself.
    GetPrinterDataMultiSz(admin_, u"", kAccountInfoValueName, list);
    return list;
  }
  std::vector<BYTE> PrinterTime(const std::u16string& subPath) {
    std::vector<BYTE> b;
    // An absent time shows up as an empty vector, which the tests of refused saves rely on.
    GetPrinterDataBinary(admin_, subPath, kUpdateTimeValueName, b);
    return b;
  }
  std::vector<BYTE> UserTime(const std::u16string& subPath) {
    std::vector<BYTE> b;
    GetPerPrinterBinary(admin_, subPath, kUpdateTimeValueName, b);
    return b;
  }
  void SetPrinterTime(const std::vector<BYTE>& bytes) {
    std::vector<BYTE> b = bytes;
    // ASSERT_TRUE in a helper leaves the helper, not the test, so the test goes on after a failure
    // reported here.
    ASSERT_TRUE(SetPrinterDataBinary(admin_, kOptions, kUpdateTimeValueName, b));
  }
  void SetUserTime(const std::vector<BYTE>& bytes) {
    std::vector<BYTE> b = bytes;
    ASSERT_TRUE(SetPerPrinterBinary(admin_, kOptions, kUpdateTimeValueName, b));
  }
  // Virtual UTC clock at `t`.
  void SetClock(const SYSTEMTIME& t) {
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&t, &ft));
    // The two 32-bit halves are joined into one count of 100-nanosecond steps, the unit of
    // FILETIME.
    sys_->clock().SetVirtual((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  }
};

// ---------------------------------------------------------------------------
// Printer-data store and its portal

TEST_F(PrinterDataStoreTest, PortalValuesReplaceWhatDriverSettingsHolds) {
  SetPrinterData(u"DriverSettings", u"AccountPopup_Admin", u"Off");
  SetPrinterData(u"DriverSettings", u"Location", u"hall");
  ASSERT_TRUE(SetPrinterDataDword(admin_, u"", kAccountModeValueName, 1));
  // Flags=2 switches the popup on against the stored "Off" and leaves HideAccountID_Admin at
  // "False".
  ASSERT_TRUE(SetPrinterDataMultiSz(admin_, u"", kAccountInfoValueName, {u"Flags=2", u"UserId=ann"}));
  CPreservation_PrinterData_PS* store = PrinterStore();
  store->Load(admin_, kLocationPrinterData, 0);
  EXPECT_EQ(Get(store, "AccountPopup_Admin"), "On");
  EXPECT_EQ(Get(store, "AccountMode"), "User");        // not in DriverSettings: the portal replaces the default
  EXPECT_EQ(Get(store, "HideAccountID_Admin"), "False");  // flag clear
  EXPECT_EQ(Get(store, "JobOwnerName_Admin"), "ann");
  EXPECT_EQ(Get(store, "Location"), "hall");
}

TEST_F(PrinterDataStoreTest, OnlyModeZeroReadsAndLoadsThePortal) {
  ASSERT_TRUE(SetPrinterDataDword(admin_, u"", kAccountModeValueName, 1));
  CPreservation_PrinterData_PS* store = PrinterStore();
  // The account mode is stored, yet a Load for another location skips the portal, so GetValue must
  // find nothing.
  store->Load(admin_, kLocationUser, 1);
  std::u16string mode;
  EXPECT_FALSE(store->GetDevicePortal()->GetValue(u"AccountMode", mode));
  std::string text;
  // ReadValue and WriteValue are called directly, so the refusal is seen as their own result and
  // not as something the base filtered out.
  for (int32_t m : {1, 2, 4, 6, 7}) EXPECT_FALSE(store->ReadValue(m, "Location", text)) << m;
  for (int32_t a : {1, 2, 4, 6, 7}) EXPECT_FALSE(store->WriteValue(a, "Location", "x")) << a;
  EXPECT_FALSE(PrinterData(u"DriverSettings", u"Location"));
}

// Saves twice from the same store, first for a foreign location and then for its own, so the first
// must leave no trace in either DriverSettings or the portal's values.
TEST_F(PrinterDataStoreTest, SaveWritesDriverSettingsAndThePortal) {
  CPreservation_PrinterData_PS* store = PrinterStore();
  store->Load(admin_, kLocationPrinterData, 0);
  ASSERT_EQ(store->SetOption(nullptr, "AccountMode", "User"), S_OK);
  ASSERT_EQ(store->SetOption(nullptr, "AccountPopup_Admin", "On"), S_OK);
  ASSERT_EQ(store->SetOption(nullptr, "HideAccountID_Admin", "True"), S_OK);
  ASSERT_EQ(store->SetOption(nullptr, "JobOwnerName_Admin", "ann"), S_OK);

  store->Save(admin_, kLocationUser);  // not a place of this store
  EXPECT_FALSE(PrinterData(u"DriverSettings", u"AccountMode"));
  DWORD unused = 0;
  EXPECT_FALSE(GetPrinterDataDword(admin_, u"", kAccountModeValueName, unused));

  store->Save(admin_, kLocationPrinterData);
  EXPECT_TRUE(store->LastPortalSaveResult());
  EXPECT_EQ(PrinterData(u"DriverSettings", u"AccountMode"), u"User");
  // Location was never set, so this shows that a save also writes features still at their default.
  EXPECT_EQ(PrinterData(u"DriverSettings", u"Location"), u"here");
  DWORD mode = 0;
  ASSERT_TRUE(GetPrinterDataDword(admin_, u"", kAccountModeValueName, mode));
  // "User" is stored as 1, the same number that the portal test above reads back as "User".
  EXPECT_EQ(mode, 1u);
  const std::vector<std::u16string> info = AccountInfo();
  ASSERT_GE(info.size(), 2u);
  // 18 contains the 2 that the portal test above reads as popup "On". The position in the list is
  // checked too: flags first, then the user name.
  EXPECT_EQ(info[0], u"Flags=18");
  EXPECT_EQ(info[1], u"UserId=ann");
}

// Covers both routes to the protected form: WriteValue protects the password of the unmarked
// feature itself, while the marked one arrives already protected and must pass through unchanged.
TEST_F(PrinterDataStoreTest, PasswordsAreNeverStoredReadable) {
  CPreservation_PrinterData_PS* store = PrinterStore();
  store->Load(admin_, kLocationPrinterData, 0);
  ASSERT_EQ(store->SetOption(nullptr, "JobOwnerNamePassword_Admin", "s3cret"), S_OK);  // not marked Encrypt
  ASSERT_EQ(store->SetOption(nullptr, "BillingIDPassword_Admin", "b1ll"), S_OK);       // marked Encrypt
  store->Save(admin_, kLocationPrinterData);

  for (const char16_t* name : {u"JobOwnerNamePassword_Admin", u"BillingIDPassword_Admin"}) {
    const auto stored = PrinterData(u"DriverSettings", name);
    ASSERT_TRUE(stored) << WideToUtf8(name);
    // The prefix is checked rather than the whole text, which leaves the protected content itself
    // open.
    EXPECT_TRUE(WideToUtf8(*stored).starts_with(kProtectedTextPrefix)) << WideToUtf8(*stored);
  }
  // The portal entries are searched without regard to their order; each flag turns true once an
  // entry with its name and the protected prefix is seen.
  bool password = false, charge = false;
  for (const std::u16string& entry : AccountInfo()) {
    const std::string e = WideToUtf8(entry);
    EXPECT_EQ(e.find("s3cret"), std::string::npos);
    EXPECT_EQ(e.find("b1ll"), std::string::npos);
    password |= e.starts_with(std::string("Password=") + kProtectedTextPrefix);
    charge |= e.starts_with(std::string("ChargePassword=") + kProtectedTextPrefix);
  }
  EXPECT_TRUE(password);
  EXPECT_TRUE(charge);

  // A second store has to get the passwords from storage, so the round trip is not answered from
  // values the first one still holds.
  CPreservation_PrinterData_PS* again = PrinterStore();
  again->Load(admin_, kLocationPrinterData, 0);
  EXPECT_EQ(Get(again, "JobOwnerNamePassword_Admin"), "s3cret");
  EXPECT_EQ(Get(again, "BillingIDPassword_Admin"), "b1ll");
}

// Older texts lack the protected prefix. The clear one goes through the unprotect step in
// ReadValue and must come out unchanged; the scrambled one belongs to a secret feature, so
// ReadValue leaves it to the base.
TEST_F(PrinterDataStoreTest, PasswordsWrittenByEarlierReleasesStillRead) {
  // In clear (a feature not marked Encrypt) and scrambled (one marked so),
  // both in DriverSettings and in the portal's list.
  const std::string scrambled = EncodeSecureValue("b1ll");
  SetPrinterData(u"DriverSettings", u"JobOwnerNamePassword_Admin", u"old");
  SetPrinterData(u"DriverSettings", u"BillingIDPassword_Admin", Utf8ToWide(scrambled));
  // The portal list repeats both passwords because its texts replace those from DriverSettings;
  // otherwise the older forms would be tested in one place only.
  ASSERT_TRUE(SetPrinterDataMultiSz(admin_, u"", kAccountInfoValueName,
                                    {u"Flags=0", u"Password=old", u"ChargePassword=" + Utf8ToWide(scrambled)}));
  CPreservation_PrinterData_PS* store = PrinterStore();
  store->Load(admin_, kLocationPrinterData, 0);
  EXPECT_EQ(Get(store, "JobOwnerNamePassword_Admin"), "old");
  EXPECT_EQ(Get(store, "BillingIDPassword_Admin"), "b1ll");
}

// The user_ handle makes both writes fail. WriteValue still hands its text to the portal, so the
// portal's Save has a change to write and must report the refusal.
TEST_F(PrinterDataStoreTest, PortalSaveWithoutRightsIsReported) {
  ASSERT_TRUE(SetPrinterDataMultiSz(admin_, u"", kAccountInfoValueName, {u"Flags=1"}));
  CPreservation_PrinterData_PS* store = PrinterStore();
  ASSERT_EQ(store->SetOption(nullptr, "AccountPopup_Admin", "On"), S_OK);
  store->Save(user_, kLocationPrinterData);
  // The result starts out true, so false proves that the portal's Save ran and failed.
  EXPECT_FALSE(store->LastPortalSaveResult());
  // The refused save must leave the earlier list whole, not emptied or half written.
  EXPECT_EQ(AccountInfo(), std::vector<std::u16string>{u"Flags=1"});
  EXPECT_FALSE(PrinterData(u"DriverSettings", u"AccountPopup_Admin"));
  // The value is still the caller's.
  EXPECT_EQ(Get(store, "AccountPopup_Admin"), "On");
}

// ---------------------------------------------------------------------------
// Device-settings stores

TEST_F(PrinterDataStoreTest, SubPathsFollowTheDeviceOptionsFlag) {
  EXPECT_EQ(Options()->SubPath(), u"DriverSettings\\DeviceOptions");
  EXPECT_EQ(Communication()->SubPath(), u"DriverSettings\\DeviceCommunication");
  // Four are the three paper sizes and TrayComposition, including those without a
  // *FeatureProperty; the one below is Timeout.
  EXPECT_EQ(Options()->FeatureCount(), 4u);
  EXPECT_EQ(Communication()->FeatureCount(), 1u);
}

TEST_F(PrinterDataStoreTest, SetOptionStampsTheChangeTime) {
  CPreservation_UserDriverSettings* store = Options();
  const SYSTEMTIME zero{};
  // A store that was never loaded or changed has a zero time, which Load would rank as no time at
  // all.
  EXPECT_EQ(std::memcmp(&store->ChangeTime(), &zero, sizeof zero), 0);
  SetClock(Time(2024, 3, 5, 10));
  ASSERT_EQ(store->SetOption(nullptr, "PaperSize_Tray2", "A3"), S_OK);
  EXPECT_EQ(store->ChangeTime().wYear, 2024);
  EXPECT_EQ(store->ChangeTime().wDay, 5);
  EXPECT_EQ(store->ChangeTime().wHour, 10);
  // The clock moves on before the failing call, so a wrong stamp would show up as 2025.
  SetClock(Time(2025, 1, 1, 0));
  EXPECT_NE(store->SetOption(nullptr, "NoSuchFeature", "A3"), S_OK);
  EXPECT_EQ(store->ChangeTime().wYear, 2024);  // a failed set is no change
}

// With save type 0 and sufficient rights, values and time go to both places.
TEST_F(PrinterDataStoreTest, PrinterSettingsSaveWritesBothCopiesAndBothTimes) {
  SetClock(Time(2024, 3, 5, 10));
  CPreservation_UserDriverSettings* store = Options();
  store->SetSaveType(0);
  store->Load(admin_, kLocationDeviceSettings, 0);
  ASSERT_EQ(store->SetOption(nullptr, "PaperSize_Tray2", "A3"), S_OK);
  store->SetSaveType(0);
  store->Save(admin_, kLocationDeviceSettings);
  EXPECT_EQ(PrinterData(kOptions, u"PaperSize_Tray2"), u"A3");
  EXPECT_EQ(UserValue(kOptions, u"PaperSize_Tray2"), u"A3");
  // Both places get the same 16 bytes; with equal times the next Load prefers the printer copy.
  EXPECT_EQ(PrinterTime(kOptions), Bytes(store->ChangeTime()));
  EXPECT_EQ(UserTime(kOptions), Bytes(store->ChangeTime()));
  EXPECT_EQ(store->ChangeTime().wYear, 2024);
}

// Save type 1 leaves printer data alone, so the copies drift apart: the printer keeps "Letter"
// from January while the user has "A3" from June.
TEST_F(PrinterDataStoreTest, OtherSettingsTypesWriteOnlyTheUserCopyWhichThenWins) {
  SetPrinterData(kOptions, u"PaperSize_Tray2", u"Letter");
  SetPrinterTime(Bytes(Time(2024, 1, 1, 0)));
  SetClock(Time(2024, 6, 1, 0));
  CPreservation_UserDriverSettings* store = Options();
  store->SetSaveType(1);
  store->Load(admin_, kLocationDeviceSettings, 1);
  // There is no user copy yet, so the printer's value answers even though this store will not
  // write there.
  EXPECT_EQ(Get(store, "PaperSize_Tray2"), "Letter");
  ASSERT_EQ(store->SetOption(nullptr, "PaperSize_Tray2", "A3"), S_OK);
  store->Save(admin_, kLocationDeviceSettings);
  EXPECT_EQ(PrinterData(kOptions, u"PaperSize_Tray2"), u"Letter");
  EXPECT_EQ(UserValue(kOptions, u"PaperSize_Tray2"), u"A3");
  EXPECT_EQ(PrinterTime(kOptions), Bytes(Time(2024, 1, 1, 0)));
  EXPECT_EQ(UserTime(kOptions), Bytes(Time(2024, 6, 1, 0)));

  CPreservation_UserDriverSettings* next = Options();
  next->SetSaveType(1);
  next->Load(admin_, kLocationDeviceSettings, 1);
  // The user time of 1 June is later than the printer's 1 January, so a fresh store has to pick
  // the user copy.
  EXPECT_TRUE(next->UserCopyNewer());
  EXPECT_EQ(Get(next, "PaperSize_Tray2"), "A3");
}

// Save type 0 asks for printer data, but the user_ handle is refused. The save must still complete
// under the user key.
TEST_F(PrinterDataStoreTest, NonAdministratorSaveWritesOnlyThePerUserCopy) {
  SetClock(Time(2024, 6, 1, 0));
  CPreservation_UserDriverSettings* store = Options();
  store->SetSaveType(0);
  store->Load(user_, kLocationDeviceSettings, 0);
  ASSERT_EQ(store->SetOption(nullptr, "PaperSize_Tray3", "B5"), S_OK);
  store->Save(user_, kLocationDeviceSettings);
  EXPECT_FALSE(store->PrinterDataWritable());
  EXPECT_FALSE(PrinterData(kOptions, u"PaperSize_Tray3"));
  // After a failed value the time is held back as well, so the printer does not claim to be up to
  // date.
  EXPECT_TRUE(PrinterTime(kOptions).empty());
  EXPECT_EQ(UserValue(kOptions, u"PaperSize_Tray3"), u"B5");
  // PaperSize_Tray2 was not set; its default is saved along with the changed value.
  EXPECT_EQ(UserValue(kOptions, u"PaperSize_Tray2"), u"A4");
  EXPECT_EQ(UserTime(kOptions), Bytes(Time(2024, 6, 1, 0)));

  // Saved again through an administrator's handle, printer data is tried again.
  store->Save(admin_, kLocationDeviceSettings);
  EXPECT_TRUE(store->PrinterDataWritable());
  EXPECT_EQ(PrinterData(kOptions, u"PaperSize_Tray3"), u"B5");
}

// Each row stores "printer" and "user" as the two copies of one setting, so the text read back
// names the copy that was chosen.
TEST_F(PrinterDataStoreTest, TheNewerUpdateTimeChoosesTheCopy) {
  const std::vector<BYTE> none;
  const std::vector<BYTE> early = Bytes(Time(2023, 5, 1, 8));
  const std::vector<BYTE> late = Bytes(Time(2023, 5, 1, 9));
  // 17 bytes are one more than a SYSTEMTIME, so the later time is ignored and the earlier user
  // time wins.
  std::vector<BYTE> tooLong = late;
  tooLong.push_back(0);
  // Three 16-bit fields survive and the day stays 0. The time is not zero, so Load reaches the
  // conversion, which fails for the printer and lets the user copy win.
  std::vector<BYTE> partial(late.begin(), late.begin() + 6);  // year, month, day of week: no valid date
  struct Case {
    const char* what;
    std::vector<BYTE> printer, user;
    bool dwordPrinterTime;
    const char* expected;
  } cases[] = {
      {"both zero", none, none, false, "printer"},
      {"user zero", late, none, false, "printer"},
      {"printer zero", none, early, false, "user"},
      {"user later", early, late, false, "user"},
      {"printer later", late, early, false, "printer"},
      {"equal", late, late, false, "printer"},
      {"printer time too long", tooLong, early, false, "user"},
      {"printer time not binary", none, early, true, "user"},
      {"printer time of 6 bytes", partial, late, false, "user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Values and times of the previous row must go first, since a row with an empty time writes
    // nothing to replace them.
    ForgetValues();
    SetPrinterData(kOptions, u"PaperSize_Tray2", u"printer");
    SetUserValue(kOptions, u"PaperSize_Tray2", u"user");
    if (!c.printer.empty()) SetPrinterTime(c.printer);
    if (c.dwordPrinterTime) {
      // A number in place of binary data must count as no time, so the user copy wins although its
      // own time is the early one.
      ASSERT_TRUE(SetPrinterDataDword(admin_, kOptions, kUpdateTimeValueName, 7));
    }
    if (!c.user.empty()) SetUserTime(c.user);
    CPreservation_UserDriverSettings* store = Options();
    store->Load(admin_, kLocationDeviceSettings, 0);
    EXPECT_EQ(Get(store, "PaperSize_Tray2"), c.expected);
    const std::vector<BYTE>& chosen = std::string(c.expected) == "user" ? c.user : c.printer;
    // Rows whose winning copy has no full time, such as "both zero", have no 16 bytes to compare
    // and skip this check.
    if (chosen.size() == 16) {
      EXPECT_EQ(Bytes(store->ChangeTime()), chosen);
    }
  }
}

// The printer's time is a year later but it holds no value, so the time alone must not decide.
// Tray 3 has neither copy and falls back to its default.
TEST_F(PrinterDataStoreTest, UserCopyAnswersWhenPrinterDataHasNoValue) {
  SetPrinterTime(Bytes(Time(2024, 1, 1, 0)));
  SetUserTime(Bytes(Time(2023, 1, 1, 0)));
  SetUserValue(kOptions, u"PaperSize_Tray2", u"user");
  CPreservation_UserDriverSettings* store = Options();
  store->Load(admin_, kLocationDeviceSettings, 0);
  EXPECT_FALSE(store->UserCopyNewer());
  EXPECT_EQ(Get(store, "PaperSize_Tray2"), "user");  // rather than the description default
  EXPECT_EQ(Get(store, "PaperSize_Tray3"), "A4");
}

// "Timeout" is no tray name, so it is looked up in the older place under its own name even on a
// legacy model.
TEST_F(PrinterDataStoreTest, LegacyPlaceAnswersOnlyWhenTheNewOneIsEmpty) {
  SetPrinterData(u"DriverSettings", u"Timeout", u"legacy");
  CPreservation_UserDriverSettings* store = Communication();
  store->Load(admin_, kLocationDeviceSettings, 0);
  EXPECT_EQ(Get(store, "Timeout"), "legacy");
  // Both places now hold a value, and the sub path is asked first.
  SetPrinterData(u"DriverSettings\\DeviceCommunication", u"Timeout", u"new");
  CPreservation_UserDriverSettings* again = Communication();
  again->Load(admin_, kLocationDeviceSettings, 0);
  EXPECT_EQ(Get(again, "Timeout"), "new");
}

// Traces the renumbering through a full read. On a legacy model with "4TrayHC", a read of tray 3
// looks for number 5 in the older place, and tray 5 looks for 6.
TEST_F(PrinterDataStoreTest, TrayNamesAreRenumberedForTheLegacyPlace) {
  struct Case {
    uint32_t modelId;
    const char16_t* composition;  // null: none stored
    const char* tray2;
    const char* tray3;
    const char* tray5;
  } cases[] = {
      {0x7C0, u"4TrayHC", "legacy2", "legacy5", "legacy6"},
      {0x7C0, u"3Tray", "legacy2", "legacy3", "legacy6"},
      {0x860, u"4TrayHC", "legacy2", "legacy5", "legacy6"},
      {0x900, u"4TrayHC", "legacy2", "legacy3", "legacy5"},  // not a legacy family: names stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.modelId << " " << WideToUtf8(c.composition));
    ForgetValues();
    UseDescription(Features(c.modelId));
    // Each stored text carries its own number, so the answer tells which name was looked up.
    for (int n : {2, 3, 5, 6})
      SetPrinterData(u"DriverSettings", u"PaperSize_Tray" + Utf8ToWide(std::to_string(n)),
                     u"legacy" + Utf8ToWide(std::to_string(n)));
    // Stored under the sub path, where the nested read of "TrayComposition" looks first.
    SetPrinterData(kOptions, u"TrayComposition", c.composition);
    CPreservation_UserDriverSettings* store = Options();
    store->Load(admin_, kLocationDeviceSettings, 0);
    EXPECT_EQ(Get(store, "PaperSize_Tray2"), c.tray2);
    EXPECT_EQ(Get(store, "PaperSize_Tray3"), c.tray3);
    EXPECT_EQ(Get(store, "PaperSize_Tray5"), c.tray5);
  }
}

// Calls RenumberTrayName directly, which does not check the model or the prefix. The table covers
// 0, the limits at 3, 4 and 5, a number of two digits and a name without one.
TEST_F(PrinterDataStoreTest, RenumberTrayNameTable) {
  CPreservation_UserDriverSettings* store = Options();
  store->Load(admin_, kLocationDeviceSettings, 0);
  struct Case {
    const char16_t* name;
    const char16_t* with4TrayHC;
    const char16_t* withOther;
  } cases[] = {
      {u"PaperSize_Tray0", u"PaperSize_Tray1", u"PaperSize_Tray1"},
      {u"PaperSize_Tray1", u"PaperSize_Tray1", u"PaperSize_Tray1"},
      {u"PaperSize_Tray2", u"PaperSize_Tray2", u"PaperSize_Tray2"},
      {u"PaperSize_Tray3", u"PaperSize_Tray5", u"PaperSize_Tray3"},
      {u"PaperType_Tray4", u"PaperType_Tray6", u"PaperType_Tray4"},
      {u"PaperWidth_Tray5", u"PaperWidth_Tray6", u"PaperWidth_Tray6"},
      {u"PaperColor_Tray12", u"PaperColor_Tray13", u"PaperColor_Tray13"},
      {u"PaperSize_Tray", u"PaperSize_Tray", u"PaperSize_Tray"},
  };
  SetPrinterData(kOptions, u"TrayComposition", u"4TrayHC");
  store->ResetFeatures();
  for (const Case& c : cases) EXPECT_EQ(store->RenumberTrayName(c.name), c.with4TrayHC) << WideToUtf8(c.name);
  // No new Load or ResetFeatures is needed here, because each call reads the composition from
  // storage again.
  SetPrinterData(kOptions, u"TrayComposition", u"Other");
  for (const Case& c : cases) EXPECT_EQ(store->RenumberTrayName(c.name), c.withOther) << WideToUtf8(c.name);

  // Without a composition the name stays: a store that holds no such feature.
  ForgetValues();
  // The description does define TrayComposition, but for the other store; here neither a stored
  // value nor a default is found, so tray 3 stays 3.
  CPreservation_UserDriverSettings* communication = Communication();
  communication->Load(admin_, kLocationDeviceSettings, 0);
  EXPECT_EQ(communication->RenumberTrayName(u"PaperSize_Tray3"), u"PaperSize_Tray3");
}

// Save type 0 would allow printer data, so the refusals come from the location alone.
TEST_F(PrinterDataStoreTest, OnlyActionAndModeSixTouchTheDeviceSettings) {
  CPreservation_UserDriverSettings* store = Options();
  store->SetSaveType(0);
  for (int32_t a : {0, 1, 2, 4, 7}) EXPECT_FALSE(store->WriteValue(a, "PaperSize_Tray2", "A3")) << a;
  std::string text;
  for (int32_t m : {0, 1, 2, 4, 7}) EXPECT_FALSE(store->ReadValue(m, "PaperSize_Tray2", text)) << m;
  // With a foreign location Save must return before it writes the times, or an unsaved copy would
  // get a time stamp.
  store->Save(admin_, kLocationPrinterData);
  EXPECT_TRUE(UserTime(kOptions).empty());
  EXPECT_FALSE(UserValue(kOptions, u"PaperSize_Tray2"));
}

}  // namespace
}  // namespace Kppf
