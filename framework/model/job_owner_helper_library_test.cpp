/*
 * Runs the helper library against a fake DLL installed as a driver file, with a scripted manager
 * supplying the settings. The fake writes the arguments it received into the buffer, so the
 * expected texts show which entry ran and with what. The tests build their own library objects,
 * whose destructors release the module again.
 */
#include "framework/model/job_owner_helper_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compat/testing/test_system.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/framework_fixture.h"
#include "framework/testing/outside_library_helpers.h"

namespace Kppf {
namespace {

using testing::InstallDriverLibrary;
using testing::ScriptedModelMgr;

class JobOwnerHelperLibraryTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    InstallDriverLibrary(sys_, KP_DHHELPER_FAKE_PATH, u"KPDH.DLL");
    mgr_.globals["*DHDLL:"] = "KPDH.DLL";
  }
  // The fake's control entry, through a reference of the test's own.
  void SetFakeResult(BOOL result) {
    // Loading a module that is already loaded adds a reference to the same instance, so the result
    // set here reaches the copy that the library under test calls, and FreeLibrary gives back just
    // this reference.
    HMODULE m = LoadLibraryW(u"KPDH.DLL");
    ASSERT_NE(m, nullptr);
    compat::ProcAs<void(BOOL)>(GetProcAddress(m, "DhFakeSetResult"))(result);
    FreeLibrary(m);
  }

  ScriptedModelMgr mgr_;
};

TEST_F(JobOwnerHelperLibraryTest, PolicyChoosesTheEntryAndItsArguments) {
  struct Case {
    const char* admin;  // null: the admin policy does not read
    const char* user;
    bool ok;
    std::string text;
  } cases[] = {
      {"LoginName", "EnterName", true, "login 5,1,0 cap=64 work=1"},
      {"EnterName", nullptr, true, "input 5,Ann,1,0 cap=64 work=1"},
      {nullptr, "LoginName", true, "login 5,1,0 cap=64 work=1"},
      {nullptr, "EnterName", true, "input 5,Ann,1,0 cap=64 work=1"},
      {"None", "LoginName", false, ""},
      {nullptr, nullptr, false, ""},
  };
  for (const auto& c : cases) {
    mgr_.current.clear();
    if (c.admin) mgr_.current["SpecifyJobOwnerName_Admin"] = c.admin;
    if (c.user) mgr_.current["SpecifyJobOwnerName_User"] = c.user;
    mgr_.current["JobOwnerName_User"] = "Ann";
    CJobOwnerHelperLibrary library(&mgr_);
    // The old text proves that an unknown policy empties the buffer: the last two rows expect ""
    // rather than "stale".
    char out[64] = "stale";
    EXPECT_EQ(library.GetJobOwnerString(out, sizeof(out)), c.ok) << (c.admin ? c.admin : "-");
    EXPECT_EQ(std::string(out), c.text) << (c.admin ? c.admin : "-");
  }
}

TEST_F(JobOwnerHelperLibraryTest, EnterNameWithoutAName) {
  mgr_.current["SpecifyJobOwnerName_Admin"] = "EnterName";
  CJobOwnerHelperLibrary library(&mgr_);
  char out[64] = {};
  EXPECT_FALSE(library.GetJobOwnerString(out, sizeof(out)));
  // The name is read before Load, so the missing "JobOwnerName_User" ends the call with no module
  // loaded.
  EXPECT_FALSE(library.IsLoaded());
}

TEST_F(JobOwnerHelperLibraryTest, ZeroFromTheLibraryIsFailure) {
  mgr_.current["SpecifyJobOwnerName_Admin"] = "LoginName";
  CJobOwnerHelperLibrary library(&mgr_);
  // Loaded first so that the library holds a reference; otherwise the FreeLibrary in SetFakeResult
  // could drop the last one, and the result with it.
  ASSERT_TRUE(library.Load());
  SetFakeResult(FALSE);
  char out[64] = {};
  EXPECT_FALSE(library.GetJobOwnerString(out, sizeof(out)));
  EXPECT_FALSE(library.GetHostAddressString(out, sizeof(out)));
  SetFakeResult(TRUE);
  EXPECT_TRUE(library.GetHostAddressString(out, sizeof(out)));
  EXPECT_EQ(std::string(out), "host cap=64 work=1");
}

TEST_F(JobOwnerHelperLibraryTest, LoadsOnlyAPlainNameFromTheDriverDirectory) {
  struct Case {
    bool hasKeyword;
    const char* name;
    bool loads;
  } cases[] = {
      {false, "", false},
      {true, "", false},
      {true, "KPDH.DLL", true},
      {true, "kpdh.dll", true},
      {true, "MISSING.DLL", false},
      {true, "..\\KPDH.DLL", false},
      {true, "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPDH.DLL", false},
      {true, "sub/KPDH.DLL", false},
  };
  for (const auto& c : cases) {
    // Removes the name that SetUp put there, so the first row really runs without the keyword.
    mgr_.globals.erase("*DHDLL:");
    if (c.hasKeyword) mgr_.globals["*DHDLL:"] = c.name;
    mgr_.current["SpecifyJobOwnerName_Admin"] = "LoginName";
    CJobOwnerHelperLibrary library(&mgr_);
    EXPECT_EQ(library.Load(), c.loads) << c.name;
    char out[64] = {};
    // The getter tries Load again after a failed one, so it must fail for the same rows.
    EXPECT_EQ(library.GetJobOwnerString(out, sizeof(out)), c.loads) << c.name;
    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
  }
}

TEST_F(JobOwnerHelperLibraryTest, LibraryWithoutTheEntries) {
  testing::InstallEmptyDriverLibrary(sys_, u"EMPTY.DLL");
  mgr_.globals["*DHDLL:"] = "EMPTY.DLL";
  mgr_.current["SpecifyJobOwnerName_Admin"] = "LoginName";
  CJobOwnerHelperLibrary library(&mgr_);
  // Loading succeeds without entries; it is the null pointers that make both getters fail below.
  EXPECT_TRUE(library.Load());
  char out[64] = {};
  EXPECT_FALSE(library.GetJobOwnerString(out, sizeof(out)));
  EXPECT_FALSE(library.GetHostAddressString(out, sizeof(out)));
}

TEST_F(JobOwnerHelperLibraryTest, TextStaysInsideASmallBuffer) {
  mgr_.current["SpecifyJobOwnerName_Admin"] = "LoginName";
  CJobOwnerHelperLibrary library(&mgr_);
  char out[8];
  std::memset(out, 'x', sizeof(out));
  // The buffer has 8 bytes but 6 are offered: five characters and the NUL fit, the cut still
  // counts as success, and the 'x' at index 6 shows that nothing was written there.
  EXPECT_TRUE(library.GetJobOwnerString(out, 6));
  EXPECT_EQ(std::string(out), "login");
  EXPECT_EQ(out[6], 'x');
}

}  // namespace
}  // namespace Kppf
