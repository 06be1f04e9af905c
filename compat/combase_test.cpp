#include "compat/combase.h"
#include "compat/testing/combase.h"
#include "compat/testing/counted_object.h"

#include <gtest/gtest.h>

#include <thread>

#include "compat/testing/test_system.h"

namespace {

using compat::testing::TestSystem;

constexpr CLSID kClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr CLSID kOtherClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x56}};
constexpr IID kThing = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
constexpr IID kMissing = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEF}};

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
  std::thread([&] {
    otherThread = com.ThreadInitializeCount();
    otherFirst = CoInitialize(nullptr);
    CoUninitialize();
  }).join();
  EXPECT_EQ(otherThread, 0);
  EXPECT_EQ(otherFirst, S_OK);
  EXPECT_EQ(com.TotalInitializeCount(), 2);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(com.ThreadInitializeCount(), 0);
  CoUninitialize();  // unbalanced: nothing happens
  EXPECT_EQ(com.ThreadInitializeCount(), 0);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();

  EXPECT_EQ(CoInitialize(&com), E_INVALIDARG);
  com.SetInitializeFailure(RPC_E_CHANGED_MODE);
  EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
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
    int outerAlive = 0;
    IUnknown* outer = c.aggregate ? new compat::testing::CountedObject(kThing, &outerAlive) : nullptr;
    if (outer) outer->AddRef();
    object = &alive;
    EXPECT_EQ(CoCreateInstance(c.clsid, outer, c.context, c.iid, &object), c.hr) << c.name;
    if (c.hr == S_OK) {
      ASSERT_NE(object, nullptr) << c.name;
      EXPECT_EQ(alive, 1) << c.name;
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
  EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_LOCAL_SERVER, kThing, &object), CO_E_NOTINITIALIZED);
  EXPECT_EQ(alive, 0);
}

}  // namespace
