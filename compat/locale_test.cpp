/*
 * Reads the settings of a fresh TestSystem in each test back through the two Win32 calls, as text,
 * as a number and as a size. The braced values passed to setLocale are, in order, country,
 * measure, paper size and language. Where a test checks the last error, it does so right after the
 * failing call, before another call can replace it.
 */
#include "compat/locale.h"

#include <gtest/gtest.h>

#include <cstring>

#include "compat/testing/test_system.h"

namespace {

TEST(GetLocaleInfoW, AnswersTheSystemsLocaleAsText) {
  compat::testing::TestSystem system;
  system->setLocale({49, 0, 9, 0x0407});
  struct Case {
    LCTYPE type;
    std::u16string text;
  } cases[] = {
      {LOCALE_ICOUNTRY, u"49"}, {LOCALE_IMEASURE, u"0"}, {LOCALE_IPAPERSIZE, u"9"}, {LOCALE_ILANGUAGE, u"0407"}};
  for (const Case& c : cases) {
    WCHAR buffer[8] = {};
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, c.type, buffer, 8), static_cast<int>(c.text.size()) + 1);
    EXPECT_EQ(std::u16string(buffer), c.text);
    // The size query must give the same count as the call that wrote the text.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, c.type, nullptr, 0), static_cast<int>(c.text.size()) + 1);
  }
}

TEST(GetLocaleInfoW, ShortBufferFailsWithoutWriting) {
  compat::testing::TestSystem system;
  system->setLocale({81, 0, 9, 0x0411});
  // The marks show whether a failed call wrote anything. "81" needs 3 units with its NUL and fails
  // in 2, while "9" needs exactly 2 and fits.
  WCHAR buffer[2] = {u'x', u'x'};
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buffer, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, buffer, 2), 2);
  EXPECT_EQ(std::u16string(buffer, 1), u"9");
}

TEST(GetLocaleInfoW, ReturnNumberWritesADword) {
  compat::testing::TestSystem system;
  system->setLocale({81, 0, 9, 0x0411});
  WCHAR buffer[2] = {};
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, buffer, 2), 2);
  DWORD value = 0;
  // Copied out bytewise, since a WCHAR array need not be aligned for a DWORD.
  std::memcpy(&value, buffer, sizeof value);
  EXPECT_EQ(value, 81u);
  // One unit is only half of the DWORD.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, buffer, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(GetLocaleInfoW, DecimalSeparatorIsTheUsersText) {
  compat::testing::TestSystem system;
  WCHAR buffer[8] = {};
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8), 2);
  EXPECT_EQ(std::u16string(buffer), u".");
  // Changes a copy of the whole settings, so the other fields keep their values.
  compat::LocaleSettings german = system->locale();
  german.decimalSeparator = u",";
  system->setLocale(german);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8), 2);
  EXPECT_EQ(std::u16string(buffer), u",");
  german.decimalSeparator = u"::";  // two units, as a user may set it
  system->setLocale(german);
  // Two units and the NUL make 3, so the buffer of 2 in the next call is one short.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0), 3);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The 8 units would be ample, so only the combination of type and flag can make this fail.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);  // text only
}

TEST(GetLocaleInfoW, RefusesOtherLocalesAndTypes) {
  compat::testing::TestSystem system;
  WCHAR buffer[8];
  EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_ICOUNTRY, buffer, 8), 0);  // default language is 0x0409
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The system's own language id is accepted like the two constants; the answer is one digit and
  // its NUL.
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_ICOUNTRY, buffer, 8), 2);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x1234, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  // A null buffer is accepted only together with size 0.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(GetUserDefaultLangID, IsTheLanguageOfTheUsersLocale) {
  compat::testing::TestSystem system;
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  system->setLocale({81, 0, 9, 0x0411});
  EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
  WCHAR buffer[8] = {};
  // Four digits and the NUL.
  ASSERT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, buffer, 8), 5);
  EXPECT_EQ(std::u16string(buffer), u"0411");  // the same language as LOCALE_ILANGUAGE names
}

TEST(GetLocaleInfoW, DateOrderIsTheLocalesUnlessItGivesNone) {
  compat::testing::TestSystem system;
  WCHAR buffer[4] = {};
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, buffer, 4), 2);
  EXPECT_EQ(std::u16string(buffer), u"0");
  compat::LocaleSettings settings = system->locale();
  settings.dateOrder = 2;
  system->setLocale(settings);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, buffer, 4), 2);
  EXPECT_EQ(std::u16string(buffer), u"2");
  // The same call and buffer have just succeeded, so the failure below comes from the order alone.
  settings.dateOrder = -1;
  system->setLocale(settings);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, buffer, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

}  // namespace
