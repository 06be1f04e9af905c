/*
 * Checks locale creation and wide time formatting against one fixed date, so each expected text is
 * a constant. Format does the call and the terminator check for most cases, while the locale
 * objects are held in a smart pointer that frees them. Each test makes its own TestSystem, through
 * which the user's language, locale name and clock offset are set. The German cases need the host
 * to have de_DE.UTF-8 installed.
 */
#include "compat/crt_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "compat/testing/test_system.h"

namespace {

// Lets unique_ptr release the object through _free_locale, which also frees the host locale inside
// it; a plain delete would leak that.
struct LocaleFree {
  void operator()(__crt_locale_pointers* locale) const { _free_locale(locale); }
};
using Locale = std::unique_ptr<__crt_locale_pointers, LocaleFree>;

// Saturday 2024-06-15 14:05:09.
struct tm Saturday() {
  struct tm t {};
  // tm counts years from 1900 and months from 0, so 124 and 5 mean June 2024. The day of the year
  // also starts at 0: 152 days up to the end of May in a leap year, plus 14, is 166.
  t.tm_year = 124;
  t.tm_mon = 5;
  t.tm_mday = 15;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  t.tm_wday = 6;
  t.tm_yday = 166;
  return t;
}

std::u16string Format(const char16_t* format, _locale_t locale, size_t max = 65) {
  const struct tm t = Saturday();
  // Filled with a visible character, so the check of out[n] proves that the call wrote the NUL
  // itself, also when it answers 0.
  std::u16string out(max, u'?');
  const size_t n = _wcsftime_l(out.data(), max, format, &t, locale);
  EXPECT_EQ(out[n], u'\0');
  return out.substr(0, n);
}

TEST(WcsftimeL, FormatsAsTheLocaleDoes) {
  compat::testing::TestSystem system;
  const Locale c(_wcreate_locale(LC_ALL, u"C"));
  ASSERT_TRUE(c);
  EXPECT_EQ(Format(u"%x %X", c.get()), u"06/15/24 14:05:09");
  EXPECT_EQ(Format(u"%a %x", nullptr), u"Sat 06/15/24");  // no locale: the C locale
  // The sample's German user (the machine's de_DE locale is set up by
  // scripts/setup.sh).
  const Locale german(_wcreate_locale(LC_ALL, u"de-DE"));
  ASSERT_TRUE(german) << "the de_DE.UTF-8 locale is missing (scripts/setup.sh generates it)";
  EXPECT_EQ(Format(u"%a %x %X", german.get()), u"Sa 15.06.2024 14:05:09");
  EXPECT_EQ(Format(u"%B", german.get()), u"Juni");
}

TEST(WcreateLocale, TheEmptyNameIsTheStandInUsersLocale) {
  compat::testing::TestSystem system;
  compat::LocaleSettings settings = system->locale();
  settings.language = 0x0407;
  system->setLocale(settings);
  const Locale user(_wcreate_locale(LC_ALL, u""));
  ASSERT_TRUE(user);
  EXPECT_EQ(Format(u"%x", user.get()), u"15.06.2024");

  settings.language = 0x0409;
  system->setLocale(settings);
  const Locale us(_wcreate_locale(LC_TIME, u""));
  ASSERT_TRUE(us);
  // The four-digit year tells en_US apart from the C locale, which would give "06/15/24".
  EXPECT_EQ(Format(u"%x", us.get()), u"06/15/2024");

  // A name the machine has no locale for, or a language without a name.
  settings.crtLocaleName = "xx_YY";
  system->setLocale(settings);
  EXPECT_EQ(_wcreate_locale(LC_ALL, u""), nullptr);
  // The name has to be cleared, since it would otherwise still win over the language set next.
  settings.crtLocaleName.clear();
  settings.language = 0x0401;
  system->setLocale(settings);
  const Locale unnamed(_wcreate_locale(LC_ALL, u""));
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(Format(u"%x", unnamed.get()), u"06/15/24");

  EXPECT_EQ(_wcreate_locale(LC_NUMERIC, u"C"), nullptr);
  EXPECT_EQ(_wcreate_locale(LC_ALL, nullptr), nullptr);
  _free_locale(nullptr);
}

TEST(WcsftimeL, LeavesTheProcessLocaleAlone) {
  compat::testing::TestSystem system;
  // A null locale argument only queries. The answer is copied because a later setlocale call may
  // overwrite the returned text.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const Locale german(_wcreate_locale(LC_ALL, u"de_DE"));
  ASSERT_TRUE(german);
  EXPECT_FALSE(Format(u"%c", german.get()).empty());
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  char number[16];
  // A decimal comma here would mean that the German locale had leaked into the process.
  std::snprintf(number, sizeof number, "%.1f", 1.5);
  EXPECT_STREQ(number, "1.5");
}

TEST(WcsftimeL, ZoneIsTheClocksOffset) {
  compat::testing::TestSystem system;
  system->clock().SetVirtual();
  const struct {
    int32_t minutes;
    std::u16string zone;
  } cases[] = {{0, u"UTC"}, {120, u"UTC+02:00"}, {-330, u"UTC-05:30"}};
  for (const auto& c : cases) {
    system->clock().SetLocalOffsetMinutes(c.minutes);
    EXPECT_EQ(Format(u"%X %Z", nullptr), u"14:05:09 " + c.zone) << c.minutes;
  }
}

TEST(WcsftimeL, AResultThatDoesNotFitIsEmpty) {
  compat::testing::TestSystem system;
  // "06/15/24" and the NUL take 9 units.
  EXPECT_EQ(Format(u"%x", nullptr, 9), u"06/15/24");
  // The eight characters alone fill the buffer and leave no room for the NUL, so the result is
  // empty rather than cut short.
  EXPECT_EQ(Format(u"%x", nullptr, 8), u"");
  const struct tm t = Saturday();
  WCHAR out[4] = {u'a', u'b', u'c', u'd'};
  // With a max of 0 not even a NUL may be written, so the first unit keeps its 'a'.
  EXPECT_EQ(_wcsftime_l(out, 0, u"%x", &t, nullptr), 0u);
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(_wcsftime_l(nullptr, 4, u"%x", &t, nullptr), 0u);
  EXPECT_EQ(_wcsftime_l(out, 4, nullptr, &t, nullptr), 0u);
  EXPECT_EQ(_wcsftime_l(out, 4, u"%x", nullptr, nullptr), 0u);
}

}  // namespace
