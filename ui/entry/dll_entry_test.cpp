/*
 * Checks the plug-in's entry points from two sides. The UiModuleTest cases look at the built
 * shared object, by its symbol table and by loading it as a host would, and also call DllMain
 * directly. The UiClassFactoryTest cases call the linked-in entry points and follow a request from
 * DllGetClassObject through the factory to the finished object. They share the process-wide
 * core-driver kind, lock count and live-object count, so each test has to release what it makes.
 */
#include "ui/entry/dll_entry.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "compat/module.h"
#include "compat/print_oem.h"
#include "compat/print_oem_ui.h"
#include "compat/testing/debug_output.h"
#include "compat/testing/module.h"
#include "compat/testing/test_system.h"

namespace {

using DllGetClassObjectFn = HRESULT(REFCLSID, REFIID, LPVOID*);
using DllCanUnloadNowFn = HRESULT();

constexpr GUID kNullGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// The defined dynamic symbols of a shared object, as `nm -D` lists them.
std::set<std::string> ExportedNames(const std::filesystem::path& object, const std::filesystem::path& scratch) {
  // std::system gives back only a status, so the listing goes through the scratch file. The single
  // quotes keep paths with spaces in one piece.
  const std::string command =
      "nm -D --defined-only --format=posix '" + object.string() + "' > '" + scratch.string() + "'";
  // A failed command gives an empty set, which cannot equal the three expected names, so the test
  // fails instead of passing unnoticed.
  if (std::system(command.c_str()) != 0) return {};
  std::istringstream lines(compat::testing::ReadHostFile(scratch));
  std::set<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name;
    // The posix format puts the name first on the line, so a line such as "DllMain T 1a20 4c"
    // yields "DllMain". A blank line yields no field and is skipped.
    if (fields >> name) names.insert(name);
  }
  return names;
}

TEST(UiModuleTest, BuiltModuleExportsOnlyItsThreeEntryPoints) {
  compat::testing::TestSystem sys;
  const std::filesystem::path scratch = sys.Host(u"C:\\nm.txt");
  // Comparing whole sets catches an extra export as well as a missing one.
  EXPECT_EQ(ExportedNames(KP_SHEETUI_PATH, scratch),
            (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllMain"}));
}

// The core driver's view of the built module: loaded by name from the
// driver directory, its entry points found by name. Loading it leaves the
// host's character-type locale as the host set it.
TEST(UiModuleTest, LoadedModuleServesBothClassesAndKeepsTheHostLocale) {
  compat::testing::TestSystem sys;
  std::filesystem::copy_file(KP_SHEETUI_PATH, sys.Host(sys->driverDirectory() + u"\\sheetui.dll"),
                             std::filesystem::copy_options::overwrite_existing);

  // A host locale that the user's default would not give: LC_ALL=C makes
  // the default "C", the host runs under "C.UTF-8".
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  const char* oldAll = std::getenv("LC_ALL");
  // Copied into a string because the pointer from getenv may no longer hold the old value once
  // setenv has changed the variable.
  const std::string savedAll = oldAll ? oldAll : "";
  ASSERT_EQ(setenv("LC_ALL", "C", 1), 0);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const std::string hostLocale = std::setlocale(LC_CTYPE, nullptr);

  HMODULE module = LoadLibraryW(u"sheetui.dll");
  const std::string afterLoad = std::setlocale(LC_CTYPE, nullptr);
  // The locale and the variable are put back before the load is checked: a failing ASSERT_NE
  // leaves the test at once and would otherwise pass the changed settings on to later tests.
  std::setlocale(LC_CTYPE, before.c_str());
  if (oldAll) {
    setenv("LC_ALL", savedAll.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(afterLoad, hostLocale);
  EXPECT_EQ(sys->debugOutput().Joined(), u"UI Process attach.\n");

  auto* getClassObject = compat::ProcAs<DllGetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
  auto* canUnloadNow = compat::ProcAs<DllCanUnloadNowFn>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_NE(getClassObject, nullptr);
  ASSERT_NE(canUnloadNow, nullptr);
  // Both class ids are asked for the same plug-in interface, and both must deliver it: the class
  // id does not limit what the factory makes.
  for (const CLSID& clsid : {CLSID_OEMUI, CLSID_OEMPTPROVIDER}) {
    void* factory = nullptr;
    ASSERT_EQ(getClassObject(clsid, IID_IClassFactory, &factory), S_OK);
    void* object = nullptr;
    EXPECT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPrintOemUI2, &object), S_OK);
    // The factory goes first, and the object must outlive it. A result of 0 shows that the object
    // holds no reference to the factory.
    EXPECT_EQ(static_cast<IClassFactory*>(factory)->Release(), 0u);
    ASSERT_NE(object, nullptr);
    // A live object keeps the module.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
    EXPECT_EQ(canUnloadNow(), S_OK);
  }
  EXPECT_TRUE(FreeLibrary(module));
  // The detach text can only appear once the module has really been unloaded, so this also shows
  // that no reference to it was left over.
  EXPECT_EQ(sys->debugOutput().Joined(), u"UI Process attach.\nUI Process detach.\n");
}

// The attach keeps the handle the loader gives, the detach forgets it.
TEST(UiModuleTest, DllMainKeepsTheModuleHandleWhileAttached) {
  compat::testing::TestSystem sys;
  ASSERT_EQ(sheetui::ModuleHandle(), nullptr);
  // An arbitrary non-null number, used here only for comparison; no module stands behind it.
  const auto handle = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x5140));
  EXPECT_TRUE(DllMain(handle, DLL_PROCESS_ATTACH, nullptr));
  EXPECT_EQ(sheetui::ModuleHandle(), handle);
  // Thread notifications must neither change the kept handle nor write to the debugger; the exact
  // list of two texts at the end confirms the latter.
  EXPECT_TRUE(DllMain(handle, DLL_THREAD_ATTACH, nullptr));
  EXPECT_TRUE(DllMain(handle, DLL_THREAD_DETACH, nullptr));
  EXPECT_EQ(sheetui::ModuleHandle(), handle);
  EXPECT_TRUE(DllMain(handle, DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(sheetui::ModuleHandle(), nullptr);
  EXPECT_EQ(sys->debugOutput().Texts(),
            (std::vector<std::u16string>{u"UI Process attach.\n", u"UI Process detach.\n"}));
}

// What an object made by the factory is: the plug-in object, the
// PrintTicket provider or nothing.
enum class Made { kNothing, kPlugin, kProvider };

// Identifies an object by the interfaces it answers to, trying the plug-in first. Each successful
// probe adds a reference, which is given back at once, so the caller can still expect its own
// Release to return 0.
Made WhatIs(void* object) {
  if (!object) return Made::kNothing;
  auto* unknown = static_cast<IUnknown*>(object);
  void* probe = nullptr;
  if (unknown->QueryInterface(IID_IPrintOemUI2, &probe) == S_OK) {
    static_cast<IUnknown*>(probe)->Release();
    return Made::kPlugin;
  }
  if (unknown->QueryInterface(IID_IPrintOemPrintTicketProvider, &probe) == S_OK) {
    static_cast<IUnknown*>(probe)->Release();
    return Made::kProvider;
  }
  return Made::kNothing;
}

// The core-driver kind outlives a single test, so it is reset both before and after: a test
// neither inherits a kind nor leaves one behind.
class UiClassFactoryTest : public ::testing::Test {
 protected:
  UiClassFactoryTest() { sheetui::ResetCoreDriverKindForTesting(); }
  ~UiClassFactoryTest() override { sheetui::ResetCoreDriverKindForTesting(); }
  compat::testing::TestSystem sys_;
};

// Class id x interface id x core-driver kind: the factory's answer and
// what it made.
TEST_F(UiClassFactoryTest, MakesThePluginOrTheProviderByTheInterfaceAndTheCoreKind) {
  const struct {
    const char* what;
    CLSID clsid;
    IID iid;
    LONG kind;
    HRESULT hr;
    Made made;
  } kCases[] = {
      {"plug-in interface 2, kind unknown", CLSID_OEMUI, IID_IPrintOemUI2, sheetui::kCoreKindUnknown, S_OK,
       Made::kPlugin},
      {"plug-in interface 1, PostScript", CLSID_OEMUI, IID_IPrintOemUI, sheetui::kCoreKindPostScript, S_OK,
       Made::kPlugin},
      {"plug-in as IUnknown, Unidrv", CLSID_OEMUI, IID_IUnknown, sheetui::kCoreKindUnidrv, S_OK, Made::kPlugin},
      {"plug-in interface through the provider class", CLSID_OEMPTPROVIDER, IID_IPrintOemUI2,
       sheetui::kCoreKindUnidrv, S_OK, Made::kPlugin},
      {"provider, kind unknown", CLSID_OEMPTPROVIDER, IID_IPrintOemPrintTicketProvider, sheetui::kCoreKindUnknown,
       S_OK, Made::kProvider},
      {"provider, Unidrv", CLSID_OEMPTPROVIDER, IID_IPrintOemPrintTicketProvider, sheetui::kCoreKindUnidrv, S_OK,
       Made::kProvider},
      {"provider through the plug-in class, Unidrv", CLSID_OEMUI, IID_IPrintOemPrintTicketProvider,
       sheetui::kCoreKindUnidrv, S_OK, Made::kProvider},
      {"provider, PostScript", CLSID_OEMPTPROVIDER, IID_IPrintOemPrintTicketProvider, sheetui::kCoreKindPostScript,
       E_NOINTERFACE, Made::kNothing},
      {"the render interface, kind unknown", CLSID_OEMUI, IID_IPrintOemUni3, sheetui::kCoreKindUnknown,
       E_NOINTERFACE, Made::kNothing},
      {"the render interface, PostScript", CLSID_OEMUI, IID_IPrintOemUni3, sheetui::kCoreKindPostScript,
       E_NOINTERFACE, Made::kNothing},
  };
  for (const auto& c : kCases) {
    // The kind is set afresh for every row, because the previous row's value would otherwise stay.
    // The unknown kind goes through the reset function, as the product never returns to it.
    if (c.kind == sheetui::kCoreKindUnknown) {
      sheetui::ResetCoreDriverKindForTesting();
    } else {
      sheetui::SetCoreDriverKind(c.kind);
    }
    void* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(c.clsid, IID_IClassFactory, &factory), S_OK) << c.what;
    int sentinel = 0;
    // Starts out non-null, so a refusal has to clear it. In the "provider, PostScript" row the
    // call gives E_NOINTERFACE and object becomes null, which WhatIs reports as kNothing; an
    // untouched pointer would have WhatIs call through a plain int.
    void* object = &sentinel;
    EXPECT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, c.iid, &object), c.hr) << c.what;
    EXPECT_EQ(static_cast<IClassFactory*>(factory)->Release(), 0u) << c.what;
    EXPECT_EQ(WhatIs(object), c.made) << c.what;
    if (object) {
      EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u) << c.what;
    }
    // Nothing made survives its last reference.
    EXPECT_EQ(sheetui::LiveObjectCount(), 0) << c.what;
  }
}

// Covers refusals at both stages, first in DllGetClassObject and then in the factory, and checks
// that the output pointer is cleared and no object stays alive.
TEST_F(UiClassFactoryTest, RefusesBadRequestsAndMakesNothing) {
  const struct {
    const char* what;
    CLSID clsid;
    IID iid;
    HRESULT hr;
  } kGetClassObject[] = {
      {"the factory as IUnknown", CLSID_OEMUI, IID_IUnknown, S_OK},
      {"another interface of the factory", CLSID_OEMUI, IID_IPrintOemUI2, E_NOINTERFACE},
      {"the render class", CLSID_OEMRENDER, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"an interface id as the class", IID_IPrintOemUI2, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"the null class", kNullGuid, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
  };
  for (const auto& c : kGetClassObject) {
    int sentinel = 0;
    void* object = &sentinel;  // must be cleared
    EXPECT_EQ(DllGetClassObject(c.clsid, c.iid, &object), c.hr) << c.what;
    if (c.hr == S_OK) {
      ASSERT_NE(object, nullptr) << c.what;
      EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u) << c.what;
    } else {
      EXPECT_EQ(object, nullptr) << c.what;
    }
  }
  // The class and interface are valid here, so only the null output pointer can be the cause of
  // the refusal.
  EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, nullptr), E_POINTER);

  void* object = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &object), S_OK);
  auto* factory = static_cast<IClassFactory*>(object);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, nullptr), E_POINTER);
  // An outer object: no aggregation, and no object was made.
  IUnknown* outer = factory;
  int sentinel = 0;
  void* made = &sentinel;
  // The factory stands in as the outer object merely because it is a non-null IUnknown at hand.
  EXPECT_EQ(factory->CreateInstance(outer, IID_IPrintOemUI2, &made), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(sheetui::LiveObjectCount(), 0);
  // The factory answers only its own interfaces.
  void* other = &sentinel;
  EXPECT_EQ(factory->QueryInterface(IID_IPrintOemUI2, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // Also shows that the refused calls above left no reference behind: the count was still 1, so
  // AddRef gives 2 and the two releases give 1 and 0.
  EXPECT_EQ(factory->AddRef(), 2u);
  EXPECT_EQ(factory->Release(), 1u);
  EXPECT_EQ(factory->Release(), 0u);
}

// Each lock holds the module until it is matched; so does every live
// object, until its last reference goes.
TEST_F(UiClassFactoryTest, LocksAndLiveObjectsKeepTheModule) {
  void* object = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &object), S_OK);
  auto* factory = static_cast<IClassFactory*>(object);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);  // a factory alone does not keep it
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  // Locks are counted, not just switched on: after two locks the first unlock leaves 1 and the
  // module stays, and the second leaves 0 and lets it go.
  EXPECT_EQ(sheetui::ServerLockCount(), 2);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  // One factory makes both kinds, though it was obtained through CLSID_OEMUI. The provider is
  // available because the fixture left the kind unknown; under PostScript it would be refused.
  for (const IID& iid : {IID_IPrintOemUI2, IID_IPrintOemPrintTicketProvider}) {
    void* made = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, iid, &made), S_OK);
    auto* unknown = static_cast<IUnknown*>(made);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(unknown->AddRef(), 2u);
    EXPECT_EQ(unknown->Release(), 1u);
    // What counts is the object, not its references: dropping from 2 to 1 changes nothing, and
    // only the release to 0 frees the module.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(unknown->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
  }
  factory->Release();
}

}  // namespace
