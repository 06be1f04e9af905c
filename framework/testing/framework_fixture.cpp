/*
 * Gives back the framework's process-wide state before and after each test, and stops the test
 * system's clock at a chosen local time.
 */
#include "framework/testing/framework_fixture.h"

#include "compat/testing/clock.h"
#include "compat/testing/system.h"
#include "compat/timeapi.h"
#include "framework/manager/module_unload.h"
#include "framework/platform/host_detection.h"

namespace Kppf::testing {

void ReleaseFrameworkState() {
  ReleaseFrameworkAtUnload();
  ResetHostDetectionCaches();
}

FrameworkTest::FrameworkTest() { ReleaseFrameworkState(); }

FrameworkTest::~FrameworkTest() { ReleaseFrameworkState(); }

void FrameworkTest::SetLocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME st{};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = second;
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // With a zero offset, local time equals the UTC value set next, so the given fields come back
  // unshifted; an impossible date fails the assertion above and leaves the clock untouched.
  sys_->clock().SetLocalOffsetMinutes(0);
  sys_->clock().SetVirtual((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
}

}  // namespace Kppf::testing
