#include "compat/version.h"

#include <gtest/gtest.h>

#include "compat/system.h"
#include "compat/testing/test_system.h"

namespace {

TEST(VersionTest, DefaultIsWindows10OnNt) {
  compat::testing::TestSystem sys;
  OSVERSIONINFOA a{};
  a.dwOSVersionInfoSize = sizeof a;
  ASSERT_TRUE(GetVersionExA(&a));
  EXPECT_EQ(a.dwMajorVersion, 10u);
  EXPECT_EQ(a.dwMinorVersion, 0u);
  EXPECT_EQ(a.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(a.dwOSVersionInfoSize, sizeof a);
  EXPECT_STREQ(a.szCSDVersion, "");
  OSVERSIONINFOEXW w{};
  w.dwOSVersionInfoSize = sizeof w;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&w)));
  EXPECT_EQ(w.dwMajorVersion, 10u);
  EXPECT_EQ(w.wProductType, VER_NT_WORKSTATION);
}

TEST(VersionTest, AnswersTheSystemsSetting) {
  compat::testing::TestSystem sys;
  sys->setOsVersion({5, 1, 2600, VER_PLATFORM_WIN32_NT, u"Service Pack 3"});
  OSVERSIONINFOW w{};
  w.dwOSVersionInfoSize = sizeof w;
  ASSERT_TRUE(GetVersionExW(&w));
  EXPECT_EQ(w.dwMajorVersion, 5u);
  EXPECT_EQ(w.dwMinorVersion, 1u);
  EXPECT_EQ(w.dwBuildNumber, 2600u);
  EXPECT_EQ(std::u16string(w.szCSDVersion), u"Service Pack 3");
  OSVERSIONINFOEXA a{};
  a.dwOSVersionInfoSize = sizeof a;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&a)));
  EXPECT_STREQ(a.szCSDVersion, "Service Pack 3");
}

TEST(VersionTest, OtherStructureSizesAreRefused) {
  compat::testing::TestSystem sys;
  OSVERSIONINFOEXA a{};
  for (DWORD size : {0u, 147u, 149u, static_cast<DWORD>(sizeof(OSVERSIONINFOW))}) {
    a.dwOSVersionInfoSize = size;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&a))) << size;
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(a.dwMajorVersion, 0u);
  }
  EXPECT_FALSE(GetVersionExW(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
