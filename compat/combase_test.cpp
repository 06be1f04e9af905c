/*
 * Checks COM start-up, object creation and security settings through the plain Co* functions. Each
 * test builds its own TestSystem, makes the calls as a program would, and compares their results
 * with what that system's ComRuntime reports. Failures are injected through the runtime and
 * withdrawn with std::nullopt. Where objects are created, an int counts the living ones, so a
 * reference left over shows as a count other than 0.
 */
#include "compat/combase.h"
#include "compat/testing/combase.h"
#include "compat/testing/counted_object.h"

#include <gtest/gtest.h>

#include <thread>

#include "compat/testing/test_system.h"

namespace {

using compat::testing::TestSystem;

constexpr CLSID kClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
// Differs from kClass in the last byte only (0x56 for 0x55), as kMissing does from kThing, so a
// comparison that stops early would be noticed.
constexpr CLSID kOtherClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x56}};
constexpr IID kThing = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
constexpr IID kMissing = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEF}};

// The objects count themselves through the address of `alive`, so that int must stay in place for
// as long as objects can be made or released.
compat::ComRuntime::Factory ThingFactory(int& alive) {
  return compat::testing::CountedObjectFactory(kThing, &alive);
}

TEST(ComBaseTest, InitialisationIsCountedPerThread) {
  TestSystem sys;
  compat::ComRuntime& com = sys->com();
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(com.ThreadInitializeCount(), 2);
  int otherThread = -1;
  HRESULT otherFirst = E_FAIL;
  // Joined at once, so the captured locals are written before the checks read them. Their starting
  // values, -1 and E_FAIL, match no expected result.
  std::thread([&] {
    otherThread = com.ThreadInitializeCount();
    otherFirst = CoInitialize(nullptr);
    CoUninitialize();
  }).join();
  EXPECT_EQ(otherThread, 0);
  EXPECT_EQ(otherFirst, S_OK);
  // The other thread balanced its own call before it ended, which leaves the two of this thread.
  EXPECT_EQ(com.TotalInitializeCount(), 2);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(com.ThreadInitializeCount(), 0);
  CoUninitialize();  // unbalanced: nothing happens
  EXPECT_EQ(com.ThreadInitializeCount(), 0);
  // S_OK and not S_FALSE: the surplus call above left the count at 0, and this is a first
  // initialisation again.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();

  // The argument is reserved and must be null; the address of any object serves to break that
  // rule.
  EXPECT_EQ(CoInitialize(&com), E_INVALIDARG);
  com.SetInitializeFailure(RPC_E_CHANGED_MODE);
  EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
  // Neither refused call was counted, so no CoUninitialize is owed for them.
  EXPECT_EQ(com.ThreadInitializeCount(), 0);
  com.SetInitializeFailure(std::nullopt);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

TEST(ComBaseTest, CreatesRegisteredClassesOnly) {
  TestSystem sys;
  int alive = 0;
  sys->com().RegisterClass(kClass, CLSCTX_INPROC_SERVER, ThingFactory(alive));
  sys->com().RegisterClass(kOtherClass, CLSCTX_LOCAL_SERVER, ThingFactory(alive));
  // Starts as a non-null pointer, so the check below proves that the failed call itself wrote
  // null.
  void* object = &alive;
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kThing, &object), CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);

  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  struct Case {
    const char* name;
    const CLSID& clsid;
    bool aggregate;
    DWORD context;
    const IID& iid;
    HRESULT hr;
  } cases[] = {
      {"registered", kClass, false, CLSCTX_INPROC_SERVER, kThing, S_OK},
      {"any matching context", kClass, false, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown, S_OK},
      {"other context only", kOtherClass, false, CLSCTX_INPROC_SERVER, kThing, REGDB_E_CLASSNOTREG},
      {"its own context", kOtherClass, false, CLSCTX_LOCAL_SERVER, kThing, S_OK},
      {"interface not offered", kClass, false, CLSCTX_INPROC_SERVER, kMissing, E_NOINTERFACE},
      {"aggregation", kClass, true, CLSCTX_INPROC_SERVER, kThing, CLASS_E_NOAGGREGATION},
  };
  for (const Case& c : cases) {
    // The outer object has a counter of its own, which keeps `alive` to the objects made by
    // CoCreateInstance.
    int outerAlive = 0;
    IUnknown* outer = c.aggregate ? new compat::testing::CountedObject(kThing, &outerAlive) : nullptr;
    if (outer) outer->AddRef();
    // Set again for each row, since a row that fails must be seen to clear it.
    object = &alive;
    EXPECT_EQ(CoCreateInstance(c.clsid, outer, c.context, c.iid, &object), c.hr) << c.name;
    if (c.hr == S_OK) {
      ASSERT_NE(object, nullptr) << c.name;
      EXPECT_EQ(alive, 1) << c.name;
      // Every COM interface derives from IUnknown, so the pointer can be released this way
      // whichever interface the row asked for.
      static_cast<IUnknown*>(object)->Release();
    } else {
      EXPECT_EQ(object, nullptr) << c.name;
    }
    EXPECT_EQ(alive, 0) << c.name;
    if (outer) outer->Release();
  }
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kThing, nullptr), E_POINTER);

  sys->com().UnregisterClass(kClass);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kThing, &object), REGDB_E_CLASSNOTREG);
  CoUninitialize();
  // kOtherClass is still registered, so this failure comes from the thread's state and not from
  // the class.
  EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_LOCAL_SERVER, kThing, &object), CO_E_NOTINITIALIZED);
  EXPECT_EQ(alive, 0);
}

TEST(ComBaseTest, AThreadKeepsItsConcurrencyModelUntilBalanced) {
  TestSystem sys;
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  // CoInitialize asks for the apartment model. The refused call is not counted, so the count stays
  // 2 and two CoUninitialize calls balance it.
  EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
  EXPECT_EQ(sys->com().ThreadInitializeCount(), 2);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitialize(nullptr), S_OK) << "balanced: the thread may change its model";
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  EXPECT_EQ(CoInitializeEx(nullptr, 7), E_INVALIDARG);
  // One call is enough: of the last three only the first succeeded.
  CoUninitialize();
  EXPECT_EQ(sys->com().TotalInitializeCount(), 0);
}

TEST(ComBaseTest, SecurityIsSetOnceAndBlanketsAreRecorded) {
  TestSystem sys;
  EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                 RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr),
            CO_E_NOTINITIALIZED);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  sys->com().SetSecurityFailure(E_ACCESSDENIED);
  EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, 0, 3, nullptr, 0, nullptr), E_ACCESSDENIED);
  sys->com().SetSecurityFailure(std::nullopt);
  // A failed call must leave no settings behind, or the good call that follows would already be
  // too late.
  EXPECT_FALSE(sys->com().security());
  EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                 RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr),
            S_OK);
  ASSERT_TRUE(sys->com().security());
  EXPECT_EQ(sys->com().security()->impLevel, RPC_C_IMP_LEVEL_IMPERSONATE);
  EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, 0, 3, nullptr, 0, nullptr), RPC_E_TOO_LATE);

  int alive = 0;
  sys->com().RegisterClass(kClass, CLSCTX_INPROC_SERVER, ThingFactory(alive));
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kThing, &object), S_OK);
  // An object made in this process takes the place of a proxy; the test only needs its pointer to
  // come back in the record.
  auto* proxy = static_cast<IUnknown*>(object);
  EXPECT_EQ(CoSetProxyBlanket(proxy, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                              RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
            S_OK);
  EXPECT_EQ(CoSetProxyBlanket(nullptr, 0, 0, nullptr, 0, 0, nullptr, 0), E_INVALIDARG);
  const auto blankets = sys->com().blankets();
  // One record for two calls: the one with a null proxy was refused and left none.
  ASSERT_EQ(blankets.size(), 1u);
  EXPECT_EQ(blankets[0].proxy, proxy);
  EXPECT_EQ(blankets[0].authnService, RPC_C_AUTHN_WINNT);
  EXPECT_EQ(blankets[0].authnLevel, RPC_C_AUTHN_LEVEL_CALL);
  proxy->Release();
  CoUninitialize();
}

}  // namespace
