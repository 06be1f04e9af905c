/*
 * Runs the language query against a TestSystem whose locale the test sets, so the results don't
 * depend on the host. The first test walks one locale through the size query, a short buffer, a
 * full copy and the refused arguments, then clears the name.
 */
#include "compat/mui.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/module.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"

namespace {

TEST(MuiTest, PreferredUiLanguagesAsADoubleNulList) {
  compat::testing::TestSystem sys;
  compat::LocaleSettings locale = sys->locale();
  locale.uiLanguage = u"ja-JP";
  locale.language = 0x0411;
  sys->setLocale(locale);
  ULONG count = 0;
  ULONG size = 0;
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size));
  EXPECT_EQ(count, 1u);
  // Five characters of "ja-JP" and two NULs.
  EXPECT_EQ(size, 7u);
  // One unit short: the text and its own NUL would fit, but not the list's end.
  WCHAR small[6];
  size = 6;
  EXPECT_FALSE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, small, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 7u);
  WCHAR buffer[16];
  size = 16;
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer, &size));
  EXPECT_EQ(std::u16string(buffer, 7), std::u16string(u"ja-JP\0\0", 7));
  // The call before wrote 7 into size, so the capacity has to be set again.
  size = 16;
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_ID, &count, buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"0411");
  EXPECT_FALSE(GetUserPreferredUILanguages(0x1000, &count, buffer, &size));
  EXPECT_FALSE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, nullptr, buffer, &size));

  locale.uiLanguage.clear();
  sys->setLocale(locale);
  size = 16;
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer, &size));
  // No name is still a success: the list is just its two NULs.
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(size, 2u);
}

TEST(MuiTest, BoundByNameFromKernel32) {
  compat::testing::TestSystem sys;
  HMODULE kernel = GetModuleHandleW(u"Kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(GetProcAddress(kernel, "GetUserPreferredUILanguages"), compat::ExportOf(&GetUserPreferredUILanguages));
}

}  // namespace
