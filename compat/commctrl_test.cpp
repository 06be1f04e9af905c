/*
 * Runs good and bad records through InitCommonControlsEx and checks both the result and the last
 * error.
 */
#include "compat/commctrl.h"

#include <gtest/gtest.h>

namespace {

TEST(InitCommonControlsExTest, ChecksItsRecord) {
  struct Case {
    DWORD size, classes;
    BOOL ok;
  };
  const Case cases[] = {
      {8, 0xFF, TRUE},  // what the sheets ask for
      {8, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_LINK_CLASS, TRUE},
      {8, 0, TRUE},
      {8, 0x10000, FALSE},
      {12, 0xFF, FALSE},
      {4, 0xFF, FALSE},
  };
  for (const Case& c : cases) {
    const INITCOMMONCONTROLSEX init{c.size, c.classes};
    // Cleared for each row, so an error left by an earlier row cannot be taken for this one's.
    SetLastError(0);
    EXPECT_EQ(InitCommonControlsEx(&init), c.ok) << c.size << " " << c.classes;
    EXPECT_EQ(GetLastError(), c.ok ? 0u : ERROR_INVALID_PARAMETER);
  }
  EXPECT_FALSE(InitCommonControlsEx(nullptr));
  EXPECT_EQ(sizeof(INITCOMMONCONTROLSEX), 8u);
}

}  // namespace
