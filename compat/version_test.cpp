/*
 * Checks the version and processor queries against a configurable system. Each test that asks for
 * system state first creates a TestSystem, changes its settings through setOsVersion if needed,
 * and then calls the platform functions, which answer from those settings. GetVersionEx gives the
 * reported version, while VerifyVersionInfoW compares against one that can be set apart from it.
 * Building a condition mask is pure arithmetic and needs no system.
 */
#include "compat/version.h"

#include <gtest/gtest.h>

#include "compat/module.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"

namespace {

// The size field tells the call which structure it was given, so it must be set first. This test
// passes the short ANSI and the extended wide form; the next one passes the other two
// combinations.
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
  // The values are positional: major, minor, build, platform, service pack text.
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
  // The short ANSI structure has 148 bytes (five DWORDs and 128 characters), so 147 and 149 miss
  // it by one. The last size is valid for the wide call only and must not be accepted by the ANSI
  // one.
  for (DWORD size : {0u, 147u, 149u, static_cast<DWORD>(sizeof(OSVERSIONINFOW))}) {
    a.dwOSVersionInfoSize = size;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&a))) << size;
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // A refused call leaves the structure's version fields as they were.
    EXPECT_EQ(a.dwMajorVersion, 0u);
  }
  EXPECT_FALSE(GetVersionExW(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(VersionTest, ATestCanMakeTheQueryFail) {
  compat::testing::TestSystem sys;
  compat::OsVersionSettings v;
  v.versionQueryFails = true;
  sys->setOsVersion(v);
  OSVERSIONINFOW w{};
  w.dwOSVersionInfoSize = sizeof w;
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&w));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(w.dwMajorVersion, 0u);
  OSVERSIONINFOA a{};
  a.dwOSVersionInfoSize = sizeof a;
  EXPECT_FALSE(GetVersionExA(&a));
  v.versionQueryFails = false;
  // The changed settings are handed over again before the retry. `w` is reused as it stands, so
  // the failed call must have left its size field intact.
  sys->setOsVersion(v);
  EXPECT_TRUE(GetVersionExW(&w));
}

TEST(VersionTest, VerifyVersionInfoComparesMajorThenMinor) {
  compat::testing::TestSystem sys;
  compat::OsVersionSettings v;
  v.major = 6;
  v.minor = 1;
  sys->setOsVersion(v);
  const ULONGLONG ge =
      VerSetConditionMask(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), VER_MINORVERSION, VER_GREATER_EQUAL);
  struct Case {
    DWORD major, minor;
    BOOL expected;
  } cases[] = {{5, 2, TRUE}, {6, 0, TRUE}, {6, 1, TRUE}, {6, 2, FALSE}, {10, 0, FALSE}, {5, 9, TRUE}};
  for (const Case& c : cases) {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwMajorVersion = c.major;
    info.dwMinorVersion = c.minor;
    EXPECT_EQ(VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, ge), c.expected) << c.major << "." << c.minor;
  }
  // The size field stays 0 here, and the equality check further down still passes, so
  // VerifyVersionInfoW does not depend on it.
  OSVERSIONINFOEXW info{};
  info.dwMajorVersion = 6;
  info.dwMinorVersion = 2;
  SetLastError(0);
  EXPECT_FALSE(VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, ge));
  EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);
  // A field without a condition, or no field, is an error rather than a pass.
  EXPECT_FALSE(VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_BUILDNUMBER, ge));
  EXPECT_EQ(GetLastError(), ERROR_BAD_ARGUMENTS);
  EXPECT_FALSE(VerifyVersionInfoW(&info, 0, ge));
  EXPECT_FALSE(VerifyVersionInfoW(nullptr, VER_MAJORVERSION, ge));
  // Equality on the major version alone.
  info.dwMajorVersion = 6;
  // The minor number in `info` is still 2 against the system's 1; it is ignored because the type
  // mask names the major version alone.
  EXPECT_TRUE(VerifyVersionInfoW(&info, VER_MAJORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL)));
  EXPECT_FALSE(VerifyVersionInfoW(&info, VER_MAJORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_LESS)));
}

// Reported 6.2, verified 10.0: a comparison with the reported major would be 6 >= 10 and fail.
// Where the verified pair is not set, as in the test above, the comparison follows major and
// minor.
TEST(VersionTest, VerifiedVersionMayExceedTheReportedOne) {
  compat::testing::TestSystem sys;
  compat::OsVersionSettings v;
  v.major = 6;
  v.minor = 2;
  v.verifiedMajor = 10;
  v.verifiedMinor = 0;
  sys->setOsVersion(v);
  OSVERSIONINFOW reported{};
  reported.dwOSVersionInfoSize = sizeof reported;
  ASSERT_TRUE(GetVersionExW(&reported));
  EXPECT_EQ(reported.dwMajorVersion, 6u);
  OSVERSIONINFOEXW info{};
  info.dwMajorVersion = 10;
  EXPECT_TRUE(VerifyVersionInfoW(&info, VER_MAJORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL)));
}

// The field's bit number times three is the shift: minor is bit 0 and uses mask bits 0 to 2, major
// is bit 1 and uses bits 3 to 5. Setting a field again replaces its condition; merging VER_LESS
// (4) with VER_EQUAL (1) would give 5 instead of 1. A request naming two fields returns the mask
// unchanged.
TEST(VersionTest, ConditionMaskPlacesThreeBitsPerField) {
  EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION, VER_EQUAL), 1u);
  EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), 3u << 3);
  EXPECT_EQ(VerSetConditionMask(VerSetConditionMask(0, VER_MAJORVERSION, VER_LESS), VER_MAJORVERSION, VER_EQUAL), 1u << 3);
  EXPECT_EQ(VerSetConditionMask(5, VER_MAJORVERSION | VER_MINORVERSION, VER_EQUAL), 5u);  // one field at a time
}

}  // namespace

namespace {

TEST(VersionTest, SystemInfoReportsTheSystemsProcessorThroughKernel32) {
  compat::testing::TestSystem sys;
  HMODULE kernel = LoadLibraryW(u"Kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  // GetProcAddress returns an untyped function pointer, so the signature given here must match the
  // real one; the compiler cannot check it.
  auto native = compat::ProcAs<void(LPSYSTEM_INFO)>(GetProcAddress(kernel, "GetNativeSystemInfo"));
  auto plain = compat::ProcAs<void(LPSYSTEM_INFO)>(GetProcAddress(kernel, "GetSystemInfo"));
  ASSERT_NE(native, nullptr);
  ASSERT_NE(plain, nullptr);
  for (WORD arch : {PROCESSOR_ARCHITECTURE_INTEL, PROCESSOR_ARCHITECTURE_AMD64, PROCESSOR_ARCHITECTURE_ARM64}) {
    // Starts from the current settings so that only the architecture changes between rounds.
    compat::OsVersionSettings v = sys->osVersion();
    v.processorArchitecture = arch;
    sys->setOsVersion(v);
    SYSTEM_INFO a{}, b{};
    native(&a);
    plain(&b);
    EXPECT_EQ(a.wProcessorArchitecture, arch);
    EXPECT_EQ(b.wProcessorArchitecture, arch);
    EXPECT_EQ(a.dwPageSize, 4096u);
    EXPECT_GE(a.dwNumberOfProcessors, 1u);
    EXPECT_NE(a.dwActiveProcessorMask, 0u);
  }
  GetNativeSystemInfo(nullptr);  // must not crash
  // Balances the LoadLibraryW above; `native` and `plain` must not be called after it.
  FreeLibrary(kernel);
}

}  // namespace
