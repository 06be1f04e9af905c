/*
 * Runs IsAccountingToolInstalled against the test system's COM, in which a factory for the tool's
 * class is registered, limited or left out. The factory counts its calls and the objects still
 * alive, so the tests see whether an object was made, whether it was given back and whether COM
 * initialisation is balanced afterwards.
 */
#include "framework/platform/accounting_tool.h"

#include <gtest/gtest.h>

#include "compat/combase.h"
#include "compat/testing/combase.h"
#include "compat/testing/counted_object.h"
#include "compat/testing/test_system.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

// When `registered` is false, Register returns before it looks at the other two fields.
struct Registration {
  bool registered;
  DWORD contexts;
  bool offersInterface;
};

class AccountingToolTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void Register(const Registration& r) {
    sys_->com().UnregisterClass(kAccountingToolClass);
    if (!r.registered) return;
    // Copied for the lambda, which is kept after Register returns, when `r` may be a temporary
    // that is gone.
    const bool offers = r.offersInterface;
    sys_->com().RegisterClass(kAccountingToolClass, r.contexts, [this, offers](REFIID iid, void** object) {
      ++created_;
      if (!offers) return E_NOINTERFACE;
      auto* tool = new compat::testing::CountedObject(kAccountingToolInterface, &alive_);
      // Holds the object over QueryInterface; after the Release only the reference handed to the
      // caller, if any, keeps it alive.
      tool->AddRef();
      const HRESULT hr = tool->QueryInterface(iid, object);
      tool->Release();
      return hr;
    });
  }

  int alive_ = 0;
  int created_ = 0;
};

TEST_F(AccountingToolTest, InstalledWhenTheInProcessClassGivesItsInterface) {
  struct Case {
    const char* name;
    Registration registration;
    bool installed;
  } cases[] = {
      {"registered in-process", {true, CLSCTX_INPROC_SERVER, true}, true},
      {"registered for several contexts", {true, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, true}, true},
      {"not registered", {false, 0, true}, false},
      {"only an outside server", {true, CLSCTX_LOCAL_SERVER, true}, false},
      {"interface missing", {true, CLSCTX_INPROC_SERVER, false}, false},
  };
  for (const Case& c : cases) {
    Register(c.registration);
    EXPECT_EQ(IsAccountingToolInstalled(), c.installed) << c.name;
    // The object is given back and COM is left as it was found.
    EXPECT_EQ(alive_, 0) << c.name;
    EXPECT_EQ(sys_->com().ThreadInitializeCount(), 0) << c.name;
  }
}

TEST_F(AccountingToolTest, AskedAfreshAndFalseWithoutCom) {
  Register({true, CLSCTX_INPROC_SERVER, true});
  EXPECT_TRUE(IsAccountingToolInstalled());
  EXPECT_TRUE(IsAccountingToolInstalled());
  // Two questions made two objects, so the first answer was not kept.
  EXPECT_EQ(created_, 2);
  Register({false, 0, false});
  EXPECT_FALSE(IsAccountingToolInstalled());

  Register({true, CLSCTX_INPROC_SERVER, true});
  sys_->com().SetInitializeFailure(RPC_E_CHANGED_MODE);
  created_ = 0;
  EXPECT_FALSE(IsAccountingToolInstalled());
  // The class is registered again, so the false answer comes from the failed initialisation,
  // before any creation is tried.
  EXPECT_EQ(created_, 0);
  sys_->com().SetInitializeFailure(std::nullopt);

  // A caller that already initialised COM keeps its own initialisation.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_TRUE(IsAccountingToolInstalled());
  // The question's own initialisation was undone and the caller's one remains.
  EXPECT_EQ(sys_->com().ThreadInitializeCount(), 1);
  CoUninitialize();
}

}  // namespace
}  // namespace Kppf
