/*
 * Checks the size protocol of the user and computer name calls on a TestSystem with known names:
 * the size query, a buffer that is too small, an exact fit and, for the user name, null arguments.
 */
#include "compat/userinfo.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/testing/test_system.h"

namespace {

TEST(UserInfoTest, GetUserNameWSizeProtocol) {
  compat::testing::TestSystem sys;
  sys->setUserName(u"alice");

  DWORD size = 0;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 6u);  // characters, NUL included

  WCHAR buf[8] = {};
  size = 5;  // one short
  EXPECT_FALSE(GetUserNameW(buf, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 6u);
  // The failed call must leave the buffer as it was, without a cut-off name.
  EXPECT_EQ(buf[0], u'\0');

  size = 6;
  ASSERT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(std::u16string(buf), u"alice");

  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(buf, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // 8 is enough for the 6 characters needed, so the size check passes and the null buffer is what
  // fails.
  size = 8;
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(UserInfoTest, GetComputerNameWReportsLengthWithoutNul) {
  compat::testing::TestSystem sys;
  sys->setComputerName(u"PRINTHOST");

  DWORD size = 4;
  WCHAR buf[16] = {};
  SetLastError(0);
  EXPECT_FALSE(GetComputerNameW(buf, &size));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  // "PRINTHOST" has 9 characters. A failure reports 10, with the NUL, but the success below
  // reports 9.
  EXPECT_EQ(size, 10u);

  size = 10;
  ASSERT_TRUE(GetComputerNameW(buf, &size));
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(std::u16string(buf), u"PRINTHOST");
}

}  // namespace
