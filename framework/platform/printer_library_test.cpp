/*
 * Takes the optional printer library through path building, a good load, a load without the entry,
 * and failed loads. The loading tests install a string module whose string 2 is the library name,
 * make it the source, and then call LoadPrinterLibrary. The source and the loaded library outlive
 * a single call, so each test sets the source it needs before it loads.
 */
#include "framework/platform/printer_library.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/testing/test_system.h"
#include "framework/platform/debug_log.h"
#include "framework/testing/framework_fixture.h"
#include "framework/testing/outside_library_helpers.h"

namespace Kppf {
namespace {

class PrinterLibraryTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void TearDown() override {
    // The threshold outlasts the test, so it is put back here; otherwise the tracing turned on by
    // the failure test would go on into later tests.
    SetTraceLogThreshold(kTraceNone);
  }
  // A resource module of its own per name: a loaded module keeps its strings.
  HMODULE Names(const char* name) {
    // Only the part after the last backslash goes into the module name: "..\KPPRN" gives
    // RES_KPPRN.DLL. Without a backslash, npos + 1 wraps to 0 and the whole name is kept.
    const std::u16string module = u"RES_" + Utf8ToWide(name).substr(Utf8ToWide(name).find_last_of(u'\\') + 1) + u".DLL";
    std::string quoted;
    // The name goes into a quoted string of the module's text, so each backslash is doubled there.
    for (const char* c = name; *c; ++c) quoted += *c == '\\' ? std::string("\\\\") : std::string(1, *c);
    testing::InstallStringModule(sys_, module, "2 \"" + quoted + "\"");
    resources_ = LoadLibraryW(module.c_str());
    EXPECT_NE(resources_, nullptr);
    SetPrinterLibrarySource(resources_, u"");
    return resources_;
  }
  HMODULE resources_ = nullptr;
};

TEST_F(PrinterLibraryTest, BuildsThePathFromFolderAndName) {
  SetPrinterLibrarySource(nullptr, u"C:\\drv\\");
  std::u16string path;
  BuildPrinterLibraryPath(path, u"KPPRN");
  EXPECT_EQ(path, u"C:\\drv\\KPPRN.fpl");
}

TEST_F(PrinterLibraryTest, LoadsTheNamedLibraryAndBindsItsEntry) {
  testing::InstallDriverLibrary(sys_, KP_PRINTERLIB_FAKE_PATH, u"KPPRN.fpl");
  Names("KPPRN");
  ASSERT_TRUE(LoadPrinterLibrary());
  ASSERT_NE(PrinterLibraryEntry(), nullptr);
  // Calling the entry shows that the bound pointer really works: the fake library answers 41 with
  // 42.
  EXPECT_EQ(compat::ProcAs<DWORD(DWORD)>(PrinterLibraryEntry())(41), 42u);
  const HMODULE first = PrinterLibraryModule();
  EXPECT_TRUE(LoadPrinterLibrary());
  EXPECT_EQ(PrinterLibraryModule(), first);
}

TEST_F(PrinterLibraryTest, ALibraryWithoutTheEntryStaysLoadedAndAnswersFalse) {
  testing::InstallEmptyDriverLibrary(sys_, u"KPPRN.fpl");
  Names("KPPRN");
  EXPECT_FALSE(LoadPrinterLibrary());
  EXPECT_NE(PrinterLibraryModule(), nullptr);
  EXPECT_EQ(PrinterLibraryEntry(), nullptr);
  // A later attempt frees the earlier module before it loads again.
  testing::InstallDriverLibrary(sys_, KP_PRINTERLIB_FAKE_PATH, u"KPPRN2.fpl");
  Names("KPPRN2");
  EXPECT_TRUE(LoadPrinterLibrary());
  EXPECT_EQ(GetModuleHandleW(u"KPPRN.fpl"), nullptr);
}

TEST_F(PrinterLibraryTest, FailuresAreFalseAndTheMissingLibraryIsTraced) {
  SetTraceLogBaseName(u"prnlib_trace");
  SetTraceLogThreshold(kTraceInfo);
  struct Case {
    const char* name;  // null: no string 2
  } cases[] = {{nullptr}, {"MISSING"}, {"..\\KPPRN"}};
  for (const auto& c : cases) {
    // Drops the module and source of the previous case, so a null module below is the result of
    // this case alone.
    UnloadPrinterLibrary();
    if (c.name) {
      Names(c.name);
    } else {
      testing::InstallStringModule(sys_, u"KPRES3.DLL", "3 \"other\"");
      SetPrinterLibrarySource(LoadLibraryW(u"KPRES3.DLL"), u"");
    }
    EXPECT_FALSE(LoadPrinterLibrary()) << (c.name ? c.name : "-");
    EXPECT_EQ(PrinterLibraryModule(), nullptr);
  }
  WCHAR temp[260] = {};
  ASSERT_GT(GetTempPathW(260, temp), 0u);
  const std::string log = compat::testing::ReadHostFile(sys_.Host(std::u16string(temp) + u"prnlib_trace.log"));
  // Error 126 is ERROR_MOD_NOT_FOUND. The name appears without a folder because the source was set
  // with an empty one.
  EXPECT_NE(log.find("KPPS[ERROR]: coremain(609): Cannot load the Printer DLL [name = MISSING.fpl, err = 126]."),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace Kppf
