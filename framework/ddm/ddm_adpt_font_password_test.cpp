/*
 * Drives the font size, stamp and password adapters through a real manager instead of calling them
 * directly. A test builds a small description, passes it to Start, then reads and writes by id
 * with the fixture's helpers and compares the result with the option text that Current returns.
 * Descriptions that lack a feature, a mapping or a length limit cover the failing paths. Calls
 * with a null DEVMODE work on the manager's current settings, which is why Current sees their
 * effect.
 */
#include "framework/ddm/ddm_adpt_font_password.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/platform/text_conv.h"
#include "framework/platform/value_scrambler.h"
#include "framework/testing/ddm_model_fixture.h"

namespace Kppf::testing {
namespace {

class FontPasswordTest : public DdmIdAdapterTest {
 protected:
  void SetUp() override {
    DdmIdAdapterTest::SetUp();
    // EncodeSecureValue in the tests and DecodeSecureValue in the adapter must work with the same
    // key, so it is set before each test body runs.
    SetScrambleKey(kDefaultScrambleKey);
  }
  void StartFonts() {
    DescriptionBuilder d;
    d.Global("*ModelID:", "0x7E0");
    // With both languages offered the font ids answer; the test that offers PS alone expects them
    // to fail.
    d.Feature("PDLKind", {"PCL", "PS"});
    TextFeature(d, "FontSetupNotAppFontSize");
    TextFeature(d, "HFFontSize");
    Start(d);
  }
};

TEST_F(FontPasswordTest, DefaultFontSizeInTenthsOfAPoint) {
  StartFonts();
  struct Read {
    const char* option;
    int32_t tenths;
  };
  // "9.99" and "-1.25" pin down the truncation: 99.9 becomes 99, and -12.5 becomes -12 where
  // rounding down would give -13.
  const Read reads[] = {{"10.5", 105}, {"12", 120}, {"9.99", 99}, {"-1.25", -12}, {"0", 0}, {"abc", 0}};
  for (const Read& r : reads) {
    SetCurrent("FontSetupNotAppFontSize", r.option);
    EXPECT_EQ(Value(385), r.tenths) << r.option;
  }

  struct Write {
    int32_t tenths;
    const char* option;
  };
  // The text keeps one decimal even for whole points, so 120 is stored as "12.0" and not as "12".
  const Write writes[] = {{95, "9.5"}, {7, "0.7"}, {120, "12.0"}, {-15, "-1.5"}, {0, "0.0"}, {1, "0.1"}};
  for (const Write& w : writes) {
    EXPECT_EQ(SetValue(385, w.tenths), S_OK) << w.tenths;
    EXPECT_EQ(Current("FontSetupNotAppFontSize"), w.option) << w.tenths;
  }
  // Single precision: 16777217 / 10 has no exact float and rounds first.
  EXPECT_EQ(SetValue(385, 167772170), S_OK);
  // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, and the tie goes to
  // the even one.
  EXPECT_EQ(Current("FontSetupNotAppFontSize"), "16777216.0");
}

TEST_F(FontPasswordTest, UnreadableFontSizes) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  Start(d);
  HRESULT hr = E_FAIL;
  // -12345 is what the helper returns when the adapter writes nothing, so this tells an untouched
  // value from a real 0.
  EXPECT_EQ(Value(385, &hr), -12345) << "the value is left alone";
  EXPECT_EQ(hr, S_OK);
  Value(359, &hr);
  EXPECT_EQ(hr, E_FAIL);
  // The features do not exist here, so the manager refuses the write. The adapter passes that
  // status on, and the test asks only that it is not S_OK.
  EXPECT_NE(SetValue(359, 12), S_OK);
  EXPECT_NE(SetValue(385, 12), S_OK);
}

TEST_F(FontPasswordTest, HeaderFontSizeAsDecimalInteger) {
  StartFonts();
  // The parser skips the blank and stops at the first other character, so " 8pt" is 8, and "0x10"
  // is 0 because it stops at the x.
  const std::pair<const char*, int32_t> reads[] = {{"12", 12}, {" 8pt", 8}, {"-4", -4}, {"x", 0}, {"0x10", 0}};
  for (const auto& [option, value] : reads) {
    SetCurrent("HFFontSize", option);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Value(359, &hr), value) << option;
    EXPECT_EQ(hr, S_OK);
  }
  EXPECT_EQ(SetValue(359, -20), S_OK);
  EXPECT_EQ(Current("HFFontSize"), "-20");
}

TEST_F(FontPasswordTest, FontSizeIdsAreAbsentUnderPostScript) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PS"});
  // Both options hold a readable "10", so the failure below comes from the language and not from a
  // missing text.
  TextFeature(d, "FontSetupNotAppFontSize", "10");
  TextFeature(d, "HFFontSize", "10");
  Start(d);
  for (WORD id : {359, 385}) {
    // Starting from S_OK makes sure that the E_FAIL expected below was really set by the call.
    HRESULT hr = S_OK;
    Value(id, &hr);
    EXPECT_EQ(hr, E_FAIL) << id;
  }
}

// Ids 297 and 1855 exist only through the description; 298 and 301 stand
// for them.
DescriptionBuilder& AliasDescription(DescriptionBuilder& d) {
  d.Feature("PDLKind", {"PCL"});
  TextFeature(d, "StampNames").With("*DdmMap:", "297");
  DescNode& color = d.Top("*Feature:", "StampColor");
  // A pick-one value of at most 4 bytes, as an integer id needs.
  color.With("*OEMDataType:", "TEMPORARY").With("*DataType:", "DWORD").With("*InputType:", "PickOne");
  color.With("*DefaultOption:", "Black");
  color.With("*DdmMap:", "1855");
  // The mapped numbers 1 and 2 are what id 1855 reads and accepts, and through it id 301.
  color.Child("*Option:", "Black").With("*DdmMap:", "1");
  color.Child("*Option:", "Red").With("*DdmMap:", "2");
  // Returning the builder lets a test pass the filled description to Start in one expression.
  return d;
}

TEST_F(FontPasswordTest, AliasesReadAndWriteTheirDescriptionIds) {
  DescriptionBuilder d;
  Start(AliasDescription(d));
  SetCurrent("StampNames", "Confidential");
  EXPECT_EQ(Text(298), u"Confidential");
  // The write goes in through 298 and is then checked both in the option text and through 297,
  // which shows that the two ids share one value.
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 298, "Draft", 5), S_OK);
  EXPECT_EQ(Current("StampNames"), "Draft");
  EXPECT_EQ(Text(297), u"Draft");

  EXPECT_EQ(Value(301), 1);
  EXPECT_EQ(SetValue(301, 2), S_OK);
  EXPECT_EQ(Current("StampColor"), "Red");
  EXPECT_EQ(Value(1855), 2);
  EXPECT_EQ(SetValue(301, 7), E_FAIL) << "no option carries 7";
  // The refused 7 must leave the earlier choice in place.
  EXPECT_EQ(Current("StampColor"), "Red");
}

TEST_F(FontPasswordTest, AliasesFailWhenTheDescriptionIdIsMissing) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  // The feature is present but carries no mapping to 297, so having the feature alone is not
  // enough for id 298.
  TextFeature(d, "StampNames");
  Start(d);
  EXPECT_EQ(Text(298), u"<error>");
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 298, "Draft", 5), E_FAIL);
  HRESULT hr = S_OK;
  Value(301, &hr);
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(SetValue(301, 1), E_FAIL);
}

// A password feature with a length limit, and one without.
void PasswordDescription(DescriptionBuilder& d) {
  d.Feature("PDLKind", {"PCL"});
  TextFeature(d, "SecurePrintPasscode").With("*MaxLength:", "8");
  TextFeature(d, "MailboxPassword").With("*MaxLength:", "20");
  // No limit is given here, which makes the adapter report size 0 for id 5160.
  TextFeature(d, "JobOwnerNamePassword_Admin");
}

TEST_F(FontPasswordTest, PasswordSizeIsThatOfTheScrambledForm) {
  DescriptionBuilder d;
  PasswordDescription(d);
  Start(d);
  struct Case {
    WORD id;
    DWORD characters;
  };
  // 4 x ((n + 2) / 3) + 1: 8 gives 13, 20 gives 29, no limit gives 0.
  const Case cases[] = {{5159, 13}, {1858, 29}, {5160, 0}, {5161, 0}};
  // 5160 has a feature without a limit and 5161 has no feature in this description; both end at 0,
  // yet the type code still says text.
  for (const Case& c : cases) {
    int32_t typeCode = -1;
    EXPECT_EQ(Manager().GetValueSize(c.id, &typeCode), c.characters) << c.id;
    EXPECT_EQ(typeCode, 1) << c.id;
  }
  // Without a limit no buffer is big enough to read, and only the empty
  // text can be written.
  char buffer[8] = "x";
  DWORD length = 0;
  EXPECT_EQ(Manager().GetStringA(nullptr, 0, 5160, buffer, &length), E_FAIL);
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 5160, "a", 1), E_FAIL);
  // A known old value proves that the empty write really replaces the text.
  SetCurrent("JobOwnerNamePassword_Admin", "old");
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 5160, "", 0), S_OK);
  EXPECT_EQ(Current("JobOwnerNamePassword_Admin"), "") << "the empty scrambled form is the empty password";
}

TEST_F(FontPasswordTest, PasswordsAreWrittenScrambledAndNeverReadBack) {
  DescriptionBuilder d;
  PasswordDescription(d);
  Start(d);
  const std::string scrambled = EncodeSecureValue("4711");
  // If the scrambled form were empty or equal to the plain text, the checks below would prove
  // nothing, so the test stops here in that case.
  ASSERT_FALSE(scrambled.empty());
  ASSERT_NE(scrambled, "4711");
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 5159, scrambled.c_str(), static_cast<DWORD>(scrambled.size())), S_OK);
  EXPECT_EQ(Current("SecurePrintPasscode"), "4711") << "stored as the plain value";

  // A read answers the empty text, in every form.
  EXPECT_EQ(Text(5159), u"");
  char buffer[32];
  // The filler makes an empty result visible as the work of the call, which has to write the
  // terminator itself.
  std::memset(buffer, 'z', sizeof(buffer));
  DWORD length = sizeof(buffer);
  EXPECT_EQ(Manager().GetStringA(nullptr, 0, 5159, buffer, &length), S_OK);
  EXPECT_STREQ(buffer, "");

  // Writing the scrambled form again stores the same value.
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 5159, scrambled.c_str(), static_cast<DWORD>(scrambled.size())), S_OK);
  EXPECT_EQ(Current("SecurePrintPasscode"), "4711");
}

TEST_F(FontPasswordTest, TextThatIsNoScrambledValueKeepsThePassword) {
  DescriptionBuilder d;
  PasswordDescription(d);
  Start(d);
  SetCurrent("MailboxPassword", "secret");
  // The 14 characters are well within the size of 29 for this id, so the refusal comes from the
  // decoding and not from the length.
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 1858, "!!not base64!!", 14), E_FAIL);
  EXPECT_EQ(Current("MailboxPassword"), "secret");

  // The scrambled form longer than the limit allows is refused by the base.
  const std::string tooLong = EncodeSecureValue(std::string(30, 'p'));
  // 30 bytes take 4 x 10 = 40 Base64 characters, while the limit of 20 leaves room for 28 and the
  // terminator.
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 1858, tooLong.c_str(), static_cast<DWORD>(tooLong.size())), E_FAIL);
  EXPECT_EQ(Current("MailboxPassword"), "secret");
}

TEST_F(FontPasswordTest, PasswordIdsAndTheirFeatures) {
  const std::pair<WORD, const char*> ids[] = {
      {1858, "MailboxPassword"},         {5159, "SecurePrintPasscode"},
      {5160, "JobOwnerNamePassword_Admin"}, {5161, "JobOwnerNamePassword_User"},
      {5175, "JobOwnerNamePassword_Popup"}, {5181, "BillingIDPassword_Admin"},
      {5182, "BillingIDPassword_User"},  {5185, "BillingIDPassword_Popup"},
  };
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  for (const auto& [id, feature] : ids) TextFeature(d, feature).With("*MaxLength:", "16");
  Start(d);
  for (const auto& [id, feature] : ids) {
    const std::string plain = std::string("pw-") + feature;
    // Cutting the plain text to 16 bytes keeps it at the limit: 4 x 6 = 24 characters fit the
    // reported size of 25. "pw-MailboxPassword" becomes "pw-MailboxPasswo".
    const std::string scrambled = EncodeSecureValue(plain.substr(0, 16));
    EXPECT_EQ(Manager().SetStringA(nullptr, 0, id, scrambled.c_str(), static_cast<DWORD>(scrambled.size())), S_OK)
        << id;
    EXPECT_EQ(Current(feature), plain.substr(0, 16)) << id;
  }
  // 5186 lies just past the highest id of the table.
  EXPECT_EQ(CDdmAdpt_Password::FeatureOf(5186), "");
}

}  // namespace
}  // namespace Kppf::testing
