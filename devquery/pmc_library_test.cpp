/*
 * Checks the effect of the load and free modes against a simulated system, so no real library is
 * loaded. The fixture prepares two modules: a file that loads only with the altered-search-path
 * flag, and a fake iphlpapi.dll whose presence can be queried. One test runs the load modes over
 * both; the other changes the reported platform between frees of one handle.
 */
#include "devquery/pmc_library.h"

#include <gtest/gtest.h>

#include <fstream>

#include "compat/module.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/version.h"

namespace {

// Serves only as an address to export; the tests look the name up and never call it.
int Answer() { return 1; }

// A driver-directory file that loads only through the altered search path,
// so the three load modes can be told apart.
class PmcLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto host = sys_.Host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\altonly.dll");
    std::ofstream(host) << "ALTONLY\n";
    loader_ = compat::RegisterModuleFileLoader([](const compat::ModuleFile& file, DWORD& error) {
      std::ifstream in(file.hostPath);
      std::string line;
      std::getline(in, line);
      // A file without the marker gives a null image and leaves error as it was; the marked file
      // sets it when the flag is missing.
      if (line != "ALTONLY") return std::shared_ptr<compat::ModuleImage>();
      if (!(file.flags & LOAD_WITH_ALTERED_SEARCH_PATH)) {
        error = ERROR_MOD_NOT_FOUND;
        return std::shared_ptr<compat::ModuleImage>();
      }
      return std::make_shared<compat::ModuleImage>();
    });
    // A fake in place of the built-in, so that loading and freeing show.
    sys_->modules().HideBuiltin("iphlpapi");
    sys_->modules().AddFakeModule("iphlpapi.dll", {{"GetBestInterfaceEx", compat::ExportOf(&Answer)}});
  }
  void TearDown() override { compat::UnregisterModuleFileLoader(loader_); }

  compat::testing::TestSystem sys_;
  int loader_ = 0;
};

TEST_F(PmcLibraryTest, LoadModesPickTheLoaderCalls) {
  const struct {
    int mode;
    bool altOnlyLoads;
  } cases[] = {{1, false}, {2, true}, {0, true}, {7, true}};
  for (const auto& c : cases) {
    // Modes 0 and 7 get this file only through their second attempt, since the first one carries
    // no flag.
    HMODULE alt = PmcLoadLibrary("altonly.dll", c.mode);
    EXPECT_EQ(alt != nullptr, c.altOnlyLoads) << c.mode;
    if (alt) {
      EXPECT_TRUE(FreeLibrary(alt));
    }
    HMODULE plain = PmcLoadLibrary("iphlpapi.dll", c.mode);
    EXPECT_NE(plain, nullptr) << c.mode;
    EXPECT_NE(GetProcAddress(plain, "GetBestInterfaceEx"), nullptr);
    EXPECT_TRUE(FreeLibrary(plain));
  }
  EXPECT_EQ(PmcLoadLibrary(nullptr, 0), nullptr);
  EXPECT_EQ(PmcLoadLibrary("missing.dll", 0), nullptr);
}

TEST_F(PmcLibraryTest, FreeModesFollowThePlatform) {
  HMODULE h = PmcLoadLibrary("iphlpapi.dll", 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(PmcFreeLibrary(h, 3), 0);  // frees nothing
  EXPECT_EQ(GetModuleHandleA("iphlpapi.dll"), h);

  compat::OsVersionSettings old = sys_->osVersion();
  old.platformId = VER_PLATFORM_WIN32_WINDOWS;
  sys_->setOsVersion(old);
  EXPECT_EQ(PmcFreeLibrary(h, 1), 1);  // not NT: kept
  EXPECT_EQ(GetModuleHandleA("iphlpapi.dll"), h);

  old.platformId = VER_PLATFORM_WIN32_NT;
  sys_->setOsVersion(old);
  // The name without its extension finds the loaded module and raises its count to two. Mode 1 on
  // NT then drops one reference and mode 0 the other, so the last free meets a dead handle.
  EXPECT_EQ(PmcLoadLibrary("iphlpapi", 0), h);
  EXPECT_EQ(PmcFreeLibrary(h, 1), TRUE);
  EXPECT_EQ(PmcFreeLibrary(h, 0), TRUE);
  EXPECT_EQ(GetModuleHandleA("iphlpapi.dll"), nullptr);
  EXPECT_EQ(PmcFreeLibrary(h, 0), FALSE);
}

}  // namespace
