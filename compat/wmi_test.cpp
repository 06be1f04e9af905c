// The test management service: connections, the server-feature query and
// its answer objects, the failures a test sets, and objects released.
#include <gtest/gtest.h>

#include <string>

#include "compat/combase.h"
#include "compat/oleauto.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/testing/wmi.h"
#include "compat/wbemcli.h"

namespace {

using compat::TestWmi;

// Owns a BSTR for the length of a call. A temporary lives until the end of the full expression, so
// the string stays valid while the called method runs.
class Bstr {
 public:
  explicit Bstr(const char16_t* text) : text_(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(text_); }
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

// Holds COM initialised around each test. sys_ is a member, so it exists before SetUp and is
// destroyed after TearDown.
class WmiTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }

  // The caller owns the returned reference. Count turns a null result into -1.
  IWbemLocator* Locator() {
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, &object), S_OK);
    return static_cast<IWbemLocator*>(object);
  }
  // How many objects the query `text` finds in ROOT\CIMV2; -1 when a call
  // fails.
  long Count(const char16_t* text, const char16_t* nameSpace = u"ROOT\\CIMV2", const char16_t* language = u"WQL") {
    IWbemLocator* locator = Locator();
    if (!locator) return -1;
    IWbemServices* services = nullptr;
    long found = -1;
    if (locator->ConnectServer(Bstr(nameSpace), nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services) == S_OK) {
      IEnumWbemClassObject* enumerator = nullptr;
      if (services->ExecQuery(Bstr(language), Bstr(text), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                              nullptr, &enumerator) == S_OK) {
        found = 0;
        // Fetches one object at a time and stops when none is returned. Testing hr for success
        // wouldn't end the loop, because WBEM_S_FALSE is a success code too.
        for (;;) {
          IWbemClassObject* object = nullptr;
          ULONG returned = 0;
          const HRESULT hr = enumerator->Next(WBEM_INFINITE, 1, &object, &returned);
          if (FAILED(hr)) {
            // A failure discards what was counted so far, so a partial count is never returned.
            found = -1;
            break;
          }
          if (returned == 0) break;
          ++found;
          object->Release();
        }
        enumerator->Release();
      }
      services->Release();
    }
    // Each interface is released on failing paths too, which the checks of liveObjects rely on.
    locator->Release();
    return found;
  }

  compat::testing::TestSystem sys_;
};

TEST_F(WmiTest, WithoutTheServiceThereIsNoLocator) {
  // Starts as a non-null pointer, so the null check below proves that the failed call cleared it.
  void* object = this;
  EXPECT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

TEST_F(WmiTest, TheQueryFindsTheInstalledFeaturesOfItsId) {
  auto wmi = TestWmi::Install(*sys_);
  const char16_t kQuery[] = u"SELECT * FROM Win32_ServerFeature WHERE ID=130";
  EXPECT_EQ(Count(kQuery), 0);
  wmi->setServerFeatures({2, 130});
  EXPECT_EQ(Count(kQuery), 1);
  EXPECT_EQ(Count(u"select * from WIN32_SERVERFEATURE where id=2"), 1);
  // The same id twice must give two objects, not one.
  wmi->setServerFeatures({130, 130});
  EXPECT_EQ(Count(kQuery), 2);
  EXPECT_EQ(wmi->liveObjects(), 0) << "every object was released";
  // Each of the four Count calls above ran one query.
  ASSERT_EQ(wmi->queries().size(), 4u);
  EXPECT_EQ(wmi->queries()[0].nameSpace, u"ROOT\\CIMV2");
  EXPECT_EQ(wmi->queries()[0].language, u"WQL");
  EXPECT_EQ(wmi->queries()[0].text, kQuery);
  EXPECT_EQ(wmi->queries()[0].flags, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY);
  EXPECT_EQ(wmi->waits().front(), WBEM_INFINITE);
}

// Tries, in turn, a wrong namespace, an unknown class, a malformed id and a wrong query language,
// then a set failure at each step.
TEST_F(WmiTest, OtherNamespacesQueriesAndSetFailuresFail) {
  auto wmi = TestWmi::Install(*sys_);
  wmi->setServerFeatures({130});
  EXPECT_EQ(Count(u"SELECT * FROM Win32_ServerFeature WHERE ID=130", u"ROOT\\DEFAULT"), -1);
  EXPECT_EQ(Count(u"SELECT * FROM Win32_Process"), -1);
  EXPECT_EQ(Count(u"SELECT * FROM Win32_ServerFeature WHERE ID=1x"), -1);
  EXPECT_EQ(Count(u"SELECT * FROM Win32_ServerFeature WHERE ID=130", u"ROOT\\CIMV2", u"SQL"), -1);
  // Each step hits a different call inside Count. The failure is cleared before the next round,
  // since an earlier step that still failed would keep the later one from being reached.
  for (const TestWmi::Step step : {TestWmi::Step::Connect, TestWmi::Step::Query, TestWmi::Step::Next}) {
    wmi->setFailure(step, WBEM_E_FAILED);
    EXPECT_EQ(Count(u"SELECT * FROM Win32_ServerFeature WHERE ID=130"), -1);
    wmi->setFailure(step, std::nullopt);
  }
  // Succeeds again once the failures are cleared, so none of them left a lasting effect.
  EXPECT_EQ(Count(u"SELECT * FROM Win32_ServerFeature WHERE ID=130"), 1);
  EXPECT_EQ(wmi->liveObjects(), 0);
}

}  // namespace
