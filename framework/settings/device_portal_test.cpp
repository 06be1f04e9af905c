/*
 * Checks the portal against an emulated spooler, either by saving and reading the raw printer data
 * or by planting raw data and loading it. The fixture sets up one printer and opens it twice, with
 * full access for most of the work and with plain use access for the refused write and a read.
 * Expected texts pin the stored format itself, so a change to the tables, their order or the flag
 * bits shows up here.
 */
#include "framework/settings/device_portal.h"

#include <gtest/gtest.h>

#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/preservation.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

class DevicePortalTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    compat::SpoolerDriver d;
    d.name = u"Portal Driver";
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = u"Portal";
    p.driverName = u"Portal Driver";
    ASSERT_TRUE(sys_->spooler().AddPrinter(p));
    admin_ = Open(PRINTER_ALL_ACCESS);
    user_ = Open(PRINTER_ACCESS_USE);
  }
  void TearDown() override {
    ClosePrinter(admin_);
    ClosePrinter(user_);
  }
  HANDLE Open(DWORD access) {
    // OpenPrinterW takes a mutable name pointer, hence a local string rather than a literal.
    std::u16string name = u"Portal";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, &defaults));
    return h;
  }
  std::vector<std::u16string> Info() {
    std::vector<std::u16string> list;
    GetPrinterDataMultiSz(admin_, u"", kAccountInfoValueName, list);
    return list;
  }
  // An unreadable value comes back as nullopt, which lets a test tell a missing mode from a stored
  // 0.
  std::optional<DWORD> Mode() {
    DWORD v = 0;
    if (!GetPrinterDataDword(admin_, u"", kAccountModeValueName, v)) return std::nullopt;
    return v;
  }
  static std::u16string Value(CDevicePortal& portal, const std::u16string& name) {
    // GetValue leaves the text alone when it returns false, so this marker shows up for a name
    // that is not held and differs from a held empty text.
    std::u16string text = u"(none)";
    portal.GetValue(name, text);
    return text;
  }

  HANDLE admin_ = nullptr;
  HANDLE user_ = nullptr;
};

// "On" gives 0x2 and "True" for HideAccountID_Admin gives 0x10, so the sum is 18. Information
// names that are not held get no entry.
TEST_F(DevicePortalTest, SavesModeAndInformationList) {
  CDevicePortal portal;
  ASSERT_TRUE(portal.SetValue(u"AccountMode", u"User"));
  ASSERT_TRUE(portal.SetValue(u"AccountPopup_Admin", u"On"));
  ASSERT_TRUE(portal.SetValue(u"HideAccountID_Admin", u"True"));
  ASSERT_TRUE(portal.SetValue(u"JobOwnerName_Admin", u"ann"));
  ASSERT_TRUE(portal.Save(admin_));
  EXPECT_EQ(Mode(), 1u);
  EXPECT_EQ(Info(), (std::vector<std::u16string>{u"Flags=18", u"UserId=ann"}));
}

// "EnterName" gives 0x1 and the one exact "True" gives 0x4, so the sum is 5; "Off" and the
// lower-case "true" add nothing. The mode comparison is as strict: "user" is stored as 0.
TEST_F(DevicePortalTest, FlagSumCountsOnlySetTexts) {
  CDevicePortal portal;
  ASSERT_TRUE(portal.SetValue(u"SpecifyJobOwnerName_Admin", u"EnterName"));
  ASSERT_TRUE(portal.SetValue(u"AccountPopup_Admin", u"Off"));
  ASSERT_TRUE(portal.SetValue(u"DisplayPreviousAccountSettings_Admin", u"True"));
  ASSERT_TRUE(portal.SetValue(u"HideJobOwnerName_Admin", u"true"));  // not the set text
  ASSERT_TRUE(portal.SetValue(u"AccountMode", u"user"));
  ASSERT_TRUE(portal.SetValue(u"BillingID_Admin", u"b7"));
  ASSERT_TRUE(portal.SetValue(u"AccountID_Admin", u"42"));
  ASSERT_TRUE(portal.Save(admin_));
  EXPECT_EQ(Mode(), 0u);
  // Information entries in table order, whatever the order they were set in.
  EXPECT_EQ(Info(), (std::vector<std::u16string>{u"Flags=5", u"AccountId=42", u"ChargeUserId=b7"}));

  // A portal holding nothing still writes both values, and its one-entry list replaces the longer
  // one saved above.
  CDevicePortal empty;
  ASSERT_TRUE(empty.Save(admin_));
  EXPECT_EQ(Mode(), 0u);
  EXPECT_EQ(Info(), std::vector<std::u16string>{u"Flags=0"});
}

TEST_F(DevicePortalTest, AcceptsOnlyItsNames) {
  CDevicePortal portal;
  // A known text going in shows that a failed GetValue does not write to it, both for a foreign
  // name and for a portal name without a value.
  std::u16string text = u"kept";
  EXPECT_FALSE(portal.SetValue(u"accountmode", u"User"));
  EXPECT_FALSE(portal.SetValue(u"Location", u"x"));
  EXPECT_FALSE(portal.GetValue(u"Location", text));
  EXPECT_FALSE(portal.GetValue(u"AccountMode", text));  // a portal name not held
  EXPECT_EQ(text, u"kept");
  EXPECT_TRUE(portal.Values().empty());
  EXPECT_TRUE(portal.SetValue(u"JobOwnerName_Admin", u"a"));
  EXPECT_TRUE(portal.SetValue(u"JobOwnerName_Admin", u"b"));
  EXPECT_EQ(Value(portal, u"JobOwnerName_Admin"), u"b");
  EXPECT_TRUE(IsPortalName(u"BillingIDPassword_Admin"));
  EXPECT_TRUE(IsPortalPasswordName(u"BillingIDPassword_Admin"));
  EXPECT_FALSE(IsPortalPasswordName(u"BillingID_Admin"));
}

TEST_F(DevicePortalTest, LoadsTheAccountMode) {
  struct Case {
    std::optional<DWORD> stored;
    const char16_t* expected;
  } cases[] = {{1, u"User"}, {0, u"Administrator"}, {2, u"Administrator"}, {std::nullopt, u"(none)"}};
  for (const Case& c : cases) {
    // Clears the value left by the case before; without this the nullopt case would find the
    // stored 2 and read "Administrator".
    DeletePrinterDataExW(admin_, u"PrinterDriverData", kAccountModeValueName);
    if (c.stored) {
      ASSERT_TRUE(SetPrinterDataDword(admin_, u"", kAccountModeValueName, *c.stored));
    }
    CDevicePortal portal;
    EXPECT_TRUE(portal.Load(admin_));
    EXPECT_EQ(Value(portal, u"AccountMode"), c.expected);
  }
}

TEST_F(DevicePortalTest, LoadsTheInformationList) {
  // 9 is 0x1 + 0x8, so two flags come back set and three clear. "AccountId=" is a valid entry with
  // an empty text, while the string without "=" and the unknown key are dropped.
  ASSERT_TRUE(SetPrinterDataMultiSz(admin_, u"", kAccountInfoValueName,
                                    {u"Flags=9", u"UserId=ann=x", u"NoEquals", u"Unknown=1", u"AccountId=",
                                     u"ChargeUserId=b7"}));
  CDevicePortal portal;
  portal.SetValue(u"BillingID_Admin", u"old");
  ASSERT_TRUE(portal.Load(user_));  // reading needs no rights
  EXPECT_EQ(Value(portal, u"JobOwnerName_Admin"), u"ann=x");  // split at the first "="
  EXPECT_EQ(Value(portal, u"AccountID_Admin"), u"");
  EXPECT_EQ(Value(portal, u"BillingID_Admin"), u"b7");
  EXPECT_EQ(Value(portal, u"SpecifyJobOwnerName_Admin"), u"EnterName");
  EXPECT_EQ(Value(portal, u"AccountPopup_Admin"), u"Off");
  EXPECT_EQ(Value(portal, u"DisplayPreviousAccountSettings_Admin"), u"False");
  EXPECT_EQ(Value(portal, u"HideJobOwnerName_Admin"), u"True");
  EXPECT_EQ(Value(portal, u"HideAccountID_Admin"), u"False");
  EXPECT_EQ(portal.Values().count(u"Unknown"), 0u);
}

// Since no "Flags" entry arrives, a flag already held keeps its text and one not held does not
// appear.
TEST_F(DevicePortalTest, WithoutFlagsTheFlagNamesAreUntouched) {
  ASSERT_TRUE(SetPrinterDataMultiSz(admin_, u"", kAccountInfoValueName, {u"UserId=ann"}));
  CDevicePortal portal;
  portal.SetValue(u"AccountPopup_Admin", u"On");
  ASSERT_TRUE(portal.Load(admin_));
  EXPECT_EQ(Value(portal, u"AccountPopup_Admin"), u"On");
  EXPECT_EQ(Value(portal, u"HideAccountID_Admin"), u"(none)");
  EXPECT_EQ(Value(portal, u"JobOwnerName_Admin"), u"ann");
}

TEST_F(DevicePortalTest, RoundTripsThroughPrinterData) {
  CDevicePortal portal;
  portal.SetValue(u"AccountMode", u"User");
  portal.SetValue(u"SpecifyJobOwnerName_Admin", u"EnterName");
  portal.SetValue(u"HideJobOwnerName_Admin", u"True");
  portal.SetValue(u"JobOwnerName_Admin", u"ann");
  portal.SetValue(u"BillingID_Admin", u"b7");
  ASSERT_TRUE(portal.Save(admin_));
  CDevicePortal loaded;
  ASSERT_TRUE(loaded.Load(admin_));
  // The loaded map is larger than the saved one: Flags=9 also gives the three flags that were not
  // set their clear texts.
  std::map<std::u16string, std::u16string> expected = {
      {u"AccountMode", u"User"},
      {u"SpecifyJobOwnerName_Admin", u"EnterName"},
      {u"AccountPopup_Admin", u"Off"},
      {u"DisplayPreviousAccountSettings_Admin", u"False"},
      {u"HideJobOwnerName_Admin", u"True"},
      {u"HideAccountID_Admin", u"False"},
      {u"JobOwnerName_Admin", u"ann"},
      {u"BillingID_Admin", u"b7"},
  };
  EXPECT_EQ(loaded.Values(), expected);
}

TEST_F(DevicePortalTest, PasswordsLeaveProtected) {
  CDevicePortal portal;
  portal.SetValue(u"JobOwnerNamePassword_Admin", u"s3cret");
  portal.SetValue(u"BillingIDPassword_Admin", u"");
  ASSERT_TRUE(portal.Save(admin_));
  const std::vector<std::u16string> info = Info();
  // Flags, Password and ChargePassword: the empty password is held, so it gets an entry too.
  ASSERT_EQ(info.size(), 3u);
  const std::string password = WideToUtf8(info[1]);
  ASSERT_TRUE(password.starts_with(std::string("Password=") + kProtectedTextPrefix)) << password;
  EXPECT_EQ(password.find("s3cret"), std::string::npos);
  EXPECT_EQ(info[2], u"ChargePassword=");  // nothing to hide
  std::string clear;
  // Nine is the length of "Password=", which leaves the protected text alone.
  ASSERT_TRUE(UnprotectSecureText(password.substr(9), clear));
  EXPECT_EQ(clear, "s3cret");
  // The portal's own text is unchanged, and an already protected text is not
  // protected twice.
  EXPECT_EQ(Value(portal, u"JobOwnerNamePassword_Admin"), u"s3cret");
  CDevicePortal again;
  again.SetValue(u"JobOwnerNamePassword_Admin", Utf8ToWide(password.substr(9)));
  ASSERT_TRUE(again.Save(admin_));
  EXPECT_EQ(WideToUtf8(Info()[1]), password);
}

TEST_F(DevicePortalTest, ModeWriteFailureStopsBeforeTheList) {
  // This portal would write Flags=0, so a stored Flags=1 that survives proves the list was not
  // touched.
  ASSERT_TRUE(SetPrinterDataMultiSz(admin_, u"", kAccountInfoValueName, {u"Flags=1"}));
  CDevicePortal portal;
  portal.SetValue(u"AccountMode", u"User");
  EXPECT_FALSE(portal.Save(user_));
  EXPECT_FALSE(Mode());
  EXPECT_EQ(Info(), std::vector<std::u16string>{u"Flags=1"});
  EXPECT_EQ(Value(portal, u"AccountMode"), u"User");
}

}  // namespace
}  // namespace Kppf
