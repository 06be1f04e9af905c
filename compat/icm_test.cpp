/*
 * Checks the size protocol of GetColorDirectoryW on a fresh test system: ask with no buffer, with
 * one too small, with one large enough, then with bad arguments.
 */
#include "compat/icm.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/testing/test_system.h"

namespace {

TEST(GetColorDirectoryW, AnswersTheSystemsColourFolder) {
  compat::testing::TestSystem system;
  const std::u16string want = u"C:\\Windows\\System32\\spool\\drivers\\color";
  DWORD size = 0;
  EXPECT_FALSE(GetColorDirectoryW(nullptr, nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, (want.size() + 1) * 2);
  // Eight characters are 16 bytes, short of the 80 needed; the marker shows whether a failed call
  // wrote anything.
  WCHAR small[8] = {u'x'};
  size = sizeof small;
  EXPECT_FALSE(GetColorDirectoryW(nullptr, small, &size));
  EXPECT_EQ(small[0], u'x');  // nothing written
  WCHAR buffer[64];
  size = sizeof buffer;
  ASSERT_TRUE(GetColorDirectoryW(u"", buffer, &size));
  EXPECT_EQ(std::u16string(buffer), want);
  EXPECT_EQ(size, (want.size() + 1) * 2);
  // The call before left the needed size here, so the capacity is set again.
  size = sizeof buffer;
  EXPECT_FALSE(GetColorDirectoryW(u"\\\\server", buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetColorDirectoryW(nullptr, buffer, nullptr));
}

}  // namespace
