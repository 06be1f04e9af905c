/*
 * Runs the name lookup and the proxy test over a table of simulated command lines, quoted and
 * unquoted, with and without arguments, and then over one that yields no name.
 */
#include "framework/platform/host_process.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/testing/test_system.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

TEST(HostProcessTest, HostExecutableAndPrintProxy) {
  compat::testing::TestSystem sys;
  // The whole name must match: "splwow64.exe.bak" starts with an accepted name, yet is not the
  // proxy.
  const struct {
    std::u16string commandLine;
    std::u16string name;
    bool proxy;
  } cases[] = {
      {u"C:\\Windows\\splwow64.exe 8192", u"splwow64.exe", true},
      {u"\"C:\\Windows\\SPLWOW64.EXE\"", u"SPLWOW64.EXE", true},
      {u"splwow64", u"splwow64", true},
      {u"\"C:\\Program Files\\app\\splwow64.exe.bak\" x", u"splwow64.exe.bak", false},
      {u"C:\\Windows\\splwow32.exe", u"splwow32.exe", false},
      {u"\"C:\\Program Files\\Word\\winword.exe\" /n", u"winword.exe", false},
  };
  for (const auto& c : cases) {
    // Set before both calls, since each of them reads the command line afresh.
    sys->setCommandLine(c.commandLine);
    std::u16string name;
    EXPECT_TRUE(GetHostExecutableName(name)) << WideToUtf8(c.commandLine);
    EXPECT_EQ(name, c.name) << WideToUtf8(c.commandLine);
    EXPECT_EQ(IsRunningInSplwow64(), c.proxy) << WideToUtf8(c.commandLine);
  }
  sys->setCommandLine(u"C:\\dir\\ x");  // the first argument ends in a backslash
  std::u16string name = u"untouched";
  EXPECT_FALSE(GetHostExecutableName(name));
  EXPECT_EQ(name, u"untouched");
  EXPECT_FALSE(IsRunningInSplwow64());
}

}  // namespace
}  // namespace Kppf
