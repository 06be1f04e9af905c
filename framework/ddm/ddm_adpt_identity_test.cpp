/*
 * Tests run through the manager's calls by id: a description is built, the model started, and then
 * values are written and read as a caller would do it. The two DEVMODE ids take their data from
 * the DEVMODE passed in or from the public one, while the mailbox number and the passwords live in
 * features of the description. Each test starts its own model first, except the last-but-one,
 * which calls a static lookup that needs none.
 */
#include "framework/ddm/ddm_adpt_identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/testing/ddm_model_fixture.h"

namespace Kppf::testing {
namespace {

// Builds a zeroed DEVMODE holding the name and version. At most 32 units are copied, so a shorter
// name ends at the zero fill, while one of 32 or more fills the field and has no terminator; the
// 40-unit name below relies on this.
DEVMODEW NamedDevmode(const std::u16string& name, WORD specVersion) {
  DEVMODEW dm;
  std::memset(&dm, 0, sizeof(dm));
  dm.dmSize = sizeof(DEVMODEW);
  std::memcpy(dm.dmDeviceName, name.data(), std::min<size_t>(name.size(), CCHDEVICENAME) * sizeof(WCHAR));
  dm.dmSpecVersion = specVersion;
  return dm;
}

class IdentityTest : public DdmIdAdapterTest {
 protected:
  // The features differ on purpose: one limit of 8, one of 16 and one password without a limit.
  // MailboxPassword is left out, so that id 29185 stands for a feature the model does not have.
  void StartModel(const std::string& pdl = "PCL") {
    DescriptionBuilder d;
    d.Feature("PDLKind", {pdl});
    TextFeature(d, "MailboxNumber");
    TextFeature(d, "SecurePrintPasscode").With("*MaxLength:", "8");
    TextFeature(d, "JobOwnerNamePassword_Admin").With("*MaxLength:", "16");
    TextFeature(d, "BillingIDPassword_Popup");
    Start(d);
  }
};

TEST_F(IdentityTest, DeviceNameAndSpecVersionOfTheCallsDevmode) {
  StartModel();
  DEVMODEW dm = NamedDevmode(u"Office Printer", 0x0401);
  const WCHAR* text = nullptr;
  ASSERT_EQ(Manager().GetStringPtr(&dm, sizeof(dm), 1, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"Office Printer");
  int32_t value = 0;
  ASSERT_EQ(Manager().GetValue(&dm, sizeof(dm), 2, &value), S_OK);
  // 0x0401 is 4 x 256 + 1 = 1025.
  EXPECT_EQ(value, 1025);

  // Read only: writes succeed and change nothing.
  const DEVMODEW before = dm;
  // Success alone would not prove the id read only, so the whole DEVMODE is compared with a copy
  // taken before both writes.
  EXPECT_EQ(Manager().SetStringA(&dm, sizeof(dm), 1, "Other", 5), S_OK);
  EXPECT_EQ(Manager().SetValue(&dm, sizeof(dm), 2, 0x0300), S_OK);
  EXPECT_EQ(std::memcmp(&dm, &before, sizeof(dm)), 0);

  // A full field without a terminator reads its 32 units.
  DEVMODEW full = NamedDevmode(std::u16string(40, u'N'), 0xFFFF);
  ASSERT_EQ(Manager().GetStringPtr(&full, sizeof(full), 1, &text), S_OK);
  EXPECT_EQ(std::u16string(text), std::u16string(32, u'N'));
  // With all 16 bits set a signed reading would give -1; the expected value is 65535.
  ASSERT_EQ(Manager().GetValue(&full, sizeof(full), 2, &value), S_OK);
  EXPECT_EQ(value, 0xFFFF) << "unsigned";
}

TEST_F(IdentityTest, WithoutADevmodeThePublicOneOfTheCallIsRead) {
  StartModel();
  // Neither the call nor the manager has a DEVMODE yet, so both reads fail. The write still
  // succeeds, because it touches no DEVMODE.
  HRESULT hr = S_OK;
  Value(2, &hr);
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(Text(1), u"<error>");
  EXPECT_EQ(SetValue(2, 1), S_OK);

  DEVMODEW current = NamedDevmode(u"Current Printer", 0x0400);
  Manager().SetPublicDevmode(&current);
  EXPECT_EQ(Text(1), u"Current Printer");
  EXPECT_EQ(Value(2), 0x0400);
  Manager().SetPublicDevmode(nullptr);

  // A DEVMODE too small for the field is refused.
  int32_t value = 0;
  // The name takes bytes 0 to 63 and the version bytes 64 and 65. A size of 64 therefore ends just
  // before the version, and 62 cuts off the last unit of the name.
  EXPECT_EQ(Manager().GetValue(&current, 64, 2, &value), E_FAIL);
  const WCHAR* text = nullptr;
  EXPECT_EQ(Manager().GetStringPtr(&current, 62, 1, &text), E_FAIL);
}

TEST_F(IdentityTest, MailboxNumberAsText) {
  StartModel();
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 435, "12345", 5), S_OK);
  EXPECT_EQ(Current("MailboxNumber"), "12345");
  EXPECT_EQ(Text(435), u"12345");
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 435, "123456", 6), E_FAIL) << "more than 5 characters";
  EXPECT_EQ(Current("MailboxNumber"), "12345");
  int32_t typeCode = -1;
  // The size counts the five characters without a terminator, unlike the password sizes, which
  // include it.
  EXPECT_EQ(Manager().GetValueSize(435, &typeCode), 5u);
  EXPECT_EQ(typeCode, 1);

  // A second model without the feature shows that the read fails instead of answering an empty
  // text.
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  Start(d);
  EXPECT_EQ(Text(435), u"<error>");
}

TEST_F(IdentityTest, PasswordsAreWriteOnly) {
  StartModel();
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 29186, "4711", 4), S_OK);
  EXPECT_EQ(Current("SecurePrintPasscode"), "4711") << "stored as written";
  EXPECT_EQ(Text(29186), u"");
  char buffer[16];
  // The fill makes sure that the empty string found afterwards was written by the call and was not
  // there before.
  std::memset(buffer, 'z', sizeof(buffer));
  DWORD length = sizeof(buffer);
  EXPECT_EQ(Manager().GetStringA(nullptr, 0, 29186, buffer, &length), S_OK);
  EXPECT_STREQ(buffer, "");

  // Length limit: 8 characters and the terminator.
  int32_t typeCode = -1;
  EXPECT_EQ(Manager().GetValueSize(29186, &typeCode), 9u);
  EXPECT_EQ(typeCode, 1);
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 29186, "123456789", 9), S_OK) << "nine fit the nine-unit buffer";
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 29186, "1234567890", 10), E_FAIL);
  // The refused ten-character text leaves the earlier value in place.
  EXPECT_EQ(Current("SecurePrintPasscode"), "123456789");

  // An empty text writes nothing.
  SetCurrent("JobOwnerNamePassword_Admin", "admin-pw");
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 29187, "", 0), S_OK);
  EXPECT_EQ(Current("JobOwnerNamePassword_Admin"), "admin-pw");
}

TEST_F(IdentityTest, PasswordSizesFollowMaxLength) {
  StartModel();
  struct Case {
    WORD id;
    DWORD characters;
  };
  // 29185 MailboxPassword is not in the description; 29192 has no limit.
  const Case cases[] = {{29186, 9}, {29187, 17}, {29192, 0}, {29185, 0}};
  for (const Case& c : cases) {
    // The type code starts at -1, so the expected 1 must have been set by the call, even for the
    // ids whose size is 0.
    int32_t typeCode = -1;
    EXPECT_EQ(Manager().GetValueSize(c.id, &typeCode), c.characters) << c.id;
    EXPECT_EQ(typeCode, 1) << c.id;
  }
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 29192, "x", 1), E_FAIL) << "no room without a limit";
  // An empty text is accepted although the feature is missing, as there is nothing to write.
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 29185, "", 0), S_OK);
}

TEST_F(IdentityTest, PasswordIdsNameTheirFeatures) {
  // The last two ids lie directly below and above the range, to catch a lookup that reaches one
  // too far.
  const std::pair<WORD, const char*> ids[] = {
      {29185, "MailboxPassword"},           {29186, "SecurePrintPasscode"},
      {29187, "JobOwnerNamePassword_Admin"}, {29188, "JobOwnerNamePassword_User"},
      {29189, "JobOwnerNamePassword_Popup"}, {29190, "BillingIDPassword_Admin"},
      {29191, "BillingIDPassword_User"},    {29192, "BillingIDPassword_Popup"},
      {29184, ""},                          {29193, ""},
  };
  for (const auto& [id, feature] : ids) {
    EXPECT_EQ(CDdmAdpt_PasswordWithEncrypting::GetPasswordFeatureName(id), feature) << id;
  }
}

TEST_F(IdentityTest, ServedUnderEveryPageLanguage) {
  // Each pass starts a fresh model, so the "77" read back cannot come from the language before. A
  // null type code pointer is accepted by the size query.
  for (const char* pdl : {"PS", "PCL", "QWL", "TRNL"}) {
    StartModel(pdl);
    EXPECT_EQ(Manager().SetStringA(nullptr, 0, 435, "77", 2), S_OK) << pdl;
    EXPECT_EQ(Text(435), u"77") << pdl;
    EXPECT_EQ(Manager().GetValueSize(29186, nullptr), 9u) << pdl;
    EXPECT_EQ(Manager().GetValueSize(1, nullptr), 32u) << pdl;
  }
}

}  // namespace
}  // namespace Kppf::testing
