/*
 * Follows one lookup through a missing key, a missing value, ordinary text and the limits of the
 * accepted size, all against the test system's registry. The steps build on each other, as each
 * changes the registry left by the one before.
 */
#include "framework/platform/winlogon_user.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/testing/registry.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"

namespace Kppf {
namespace {

constexpr char16_t kWinlogon[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

TEST(WinlogonUserTest, WinlogonDefaultUserName) {
  compat::testing::TestSystem sys;
  // A marker that a failed lookup must leave in place.
  std::u16string name = u"untouched";
  EXPECT_FALSE(GetWinlogonDefaultUserName(name));  // no key

  auto& reg = sys->registry();
  ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, kWinlogon, u"Other", u"x"));
  EXPECT_FALSE(GetWinlogonDefaultUserName(name));  // no value
  EXPECT_EQ(name, u"untouched");

  ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, kWinlogon, u"DefaultUserName", u"operator"));
  ASSERT_TRUE(GetWinlogonDefaultUserName(name));
  EXPECT_EQ(name, u"operator");

  // The text ends at its first NUL.
  const std::u16string embedded(u"ab\0cd", 5);
  ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, kWinlogon, u"DefaultUserName", embedded));
  ASSERT_TRUE(GetWinlogonDefaultUserName(name));
  EXPECT_EQ(name, u"ab");

  // 128 characters with the NUL are 256 bytes, the most that is read.
  const std::u16string longest(127, u'n');
  ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, kWinlogon, u"DefaultUserName", longest));
  ASSERT_TRUE(GetWinlogonDefaultUserName(name));
  EXPECT_EQ(name, longest);
  // The marker is set again, since the last success replaced it.
  name = u"untouched";
  // One character more makes 129 with the NUL, or 258 bytes, which is over the limit.
  ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, kWinlogon, u"DefaultUserName", longest + u"n"));
  EXPECT_FALSE(GetWinlogonDefaultUserName(name));
  EXPECT_EQ(name, u"untouched");
  // The value exists but is empty, which is refused by its size and not as missing.
  ASSERT_TRUE(reg.SetValue(HKEY_LOCAL_MACHINE, kWinlogon, u"DefaultUserName", REG_SZ, {}));
  EXPECT_FALSE(GetWinlogonDefaultUserName(name));  // 0 bytes
}

}  // namespace
}  // namespace Kppf
