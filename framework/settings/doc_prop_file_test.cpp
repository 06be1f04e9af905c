/*
 * Runs ResolveDocPropFile over a table of texts and checks both its result and the path it leaves,
 * with the temporary folder at C:\Windows\Temp\.
 */
#include "framework/settings/doc_prop_file.h"

#include <gtest/gtest.h>

#include "compat/testing/test_system.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

TEST(ResolveDocPropFileTest, TakesTheBaseNameIntoTheTemporaryFolder) {
  compat::testing::TestSystem sys;
  struct Case {
    std::u16string text;
    const char16_t* baseName;  // null: refused
  } cases[] = {
      {u"C:\\Windows\\Temp\\kp12.tmp", u"kp12.tmp"},
      {u"c:/windows/TEMP/kp12.tmp", u"kp12.tmp"},
      {u"kp12.tmp", u"kp12.tmp"},
      {u"C:\\docs\\job.ini", u"job.ini"},
      {u"..\\..\\Windows\\win.ini", u"win.ini"},
      {u"\\\\server\\share\\kp12.tmp", u"kp12.tmp"},
      {u"", nullptr},
      {u"C:\\Windows\\Temp\\", nullptr},
      {u"C:\\Windows\\Temp\\..", nullptr},
      {u"C:\\Windows\\Temp\\.", nullptr},
      {u"C:kp12.tmp", nullptr},
      {u"kp12.tmp:ads", nullptr},
      {u"kp\n12.tmp", nullptr},
  };
  // A null baseName stands for a refusal, so one field gives both the expected result and the
  // expected path.
  for (const Case& c : cases) {
    // The marker text shows that a refused name leaves the output alone.
    std::u16string path = u"unchanged";
    EXPECT_EQ(ResolveDocPropFile(c.text, path), c.baseName != nullptr) << WideToUtf8(c.text);
    EXPECT_EQ(path, c.baseName ? u"C:\\Windows\\Temp\\" + std::u16string(c.baseName) : u"unchanged")
        << WideToUtf8(c.text);
  }
}

}  // namespace
}  // namespace Kppf
