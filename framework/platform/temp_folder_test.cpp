/*
 * Checks the lookup order of the temporary folder by removing one environment variable after
 * another and watching the result fall through to the next template. The steps share one simulated
 * system, so each starts from the variables the previous one left.
 */
#include "framework/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "compat/testing/test_system.h"

namespace Kppf {
namespace {

TEST(TempFolderTest, TempFolderTakesTheFirstTemplateThatExpands) {
  compat::testing::TestSystem sys;
  sys->setEnvironmentVariable(u"TMP", u"C:\\tmp-a");
  sys->setEnvironmentVariable(u"TEMP", u"C:\\temp-b");
  std::u16string path;
  ASSERT_TRUE(GetUserTempFolder(path));
  EXPECT_EQ(path, u"C:\\tmp-a\\");

  sys->setEnvironmentVariable(u"TMP", std::nullopt);
  ASSERT_TRUE(GetUserTempFolder(path));
  EXPECT_EQ(path, u"C:\\temp-b\\");

  sys->setEnvironmentVariable(u"TEMP", std::nullopt);
  ASSERT_TRUE(GetUserTempFolder(path));
  EXPECT_EQ(path, u"C:\\Windows\\");

  // An expansion that does not fit in 260 characters counts as not expanded.
  sys->setEnvironmentVariable(u"TMP", std::u16string(300, u'x'));
  // TEMP was removed above, so after the overlong TMP only the Windows folder is left.
  ASSERT_TRUE(GetUserTempFolder(path));
  EXPECT_EQ(path, u"C:\\Windows\\");

  sys->setEnvironmentVariable(u"TMP", std::nullopt);
  sys->setEnvironmentVariable(u"windir", std::nullopt);
  // A recognizable old value shows that a failed lookup does not write to the output.
  path = u"untouched";
  EXPECT_FALSE(GetUserTempFolder(path));
  EXPECT_EQ(path, u"untouched");
}

}  // namespace
}  // namespace Kppf
