#include "framework/platform/system_ui_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"

namespace Kppf {
namespace {

constexpr char16_t kDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

TEST(SystemUiInfo, HelpFileIsTheDriversChmFile) {
  struct Case {
    std::vector<std::u16string> files;
    std::u16string help;
  } cases[] = {{{u"model.dxd", u"Guide.CHM", u"other.chm"}, std::u16string(kDir) + u"Guide.CHM"},
               {{u"model.dxd", u"guide.chm.txt"}, u""},
               {{}, u""}};
  for (const auto& c : cases) {
    compat::testing::TestSystem sys;
    compat::SpoolerDriver d;
    d.name = u"Driver";
    d.dependentFiles = c.files;
    ASSERT_TRUE(sys->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = u"P";
    p.driverName = u"Driver";
    ASSERT_TRUE(sys->spooler().AddPrinter(p));
    HANDLE printer = nullptr;
    std::u16string name = u"P";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    CSystemUIInfo info(printer);
    EXPECT_EQ(info.GetPrinter(), printer);
    std::u16string help = u"stale";
    EXPECT_EQ(info.GetHelpFile(help), !c.help.empty());
    EXPECT_EQ(help, c.help);
    ClosePrinter(printer);
  }
}

}  // namespace
}  // namespace Kppf
