#include "render/entry/dll_entry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "compat/module.h"
#include "compat/print_oem.h"
#include "compat/unknwn.h"
#include "compat/testing/module.h"
#include "compat/testing/test_system.h"

namespace {

// Class ids the core driver and COM use.
constexpr CLSID kPluginClass = {0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
constexpr IID kClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kNullGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

using DllGetClassObjectFn = HRESULT(REFCLSID, REFIID, LPVOID*);
using DllCanUnloadNowFn = HRESULT();

// The defined dynamic symbols of a shared object, as `nm -D` lists them.
std::set<std::string> ExportedNames(const std::filesystem::path& object, const std::filesystem::path& scratch) {
  const std::string command =
      "nm -D --defined-only --format=posix '" + object.string() + "' > '" + scratch.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::istringstream lines(compat::testing::ReadHostFile(scratch));
  std::set<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name;
    if (fields >> name) names.insert(name);
  }
  return names;
}

TEST(RenderModuleTest, BuiltModuleExportsOnlyItsThreeEntryPoints) {
  compat::testing::TestSystem sys;
  const std::filesystem::path scratch = sys.Host(u"C:\\nm.txt");
  EXPECT_EQ(ExportedNames(KP_RENDERHOOK_PATH, scratch),
            (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllMain"}));
}

// The core driver's view: the module loaded by name from the driver
// directory, its entry points found by name and asked for a factory.
TEST(RenderModuleTest, LoadedModuleOffersOnlyTheRenderClass) {
  compat::testing::TestSystem sys;
  const auto dll = sys.Host(sys->driverDirectory() + u"\\renderhook.dll");
  std::filesystem::copy_file(KP_RENDERHOOK_PATH, dll, std::filesystem::copy_options::overwrite_existing);

  HMODULE module = LoadLibraryW(u"renderhook.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  auto* getClassObject = compat::ProcAs<DllGetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
  auto* canUnloadNow = compat::ProcAs<DllCanUnloadNowFn>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_NE(getClassObject, nullptr);
  ASSERT_NE(canUnloadNow, nullptr);
  EXPECT_NE(GetProcAddress(module, "DllMain"), nullptr);

  const struct {
    const char* what;
    CLSID clsid;
    IID iid;
    HRESULT hr;
  } kCases[] = {
      {"the plug-in class, its factory", kPluginClass, kClassFactory, S_OK},
      {"the plug-in class, IUnknown", kPluginClass, IID_IUnknown, S_OK},
      {"the plug-in class, the plug-in's own interface", kPluginClass, IID_IPrintOemUni3, E_NOINTERFACE},
      {"another class", IID_IUnknown, kClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"the render plug-in's interface id as a class", IID_IPrintOemUni3, kClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"the null class", kNullGuid, kClassFactory, CLASS_E_CLASSNOTAVAILABLE},
  };
  int sentinel = 0;
  for (const auto& c : kCases) {
    void* object = &sentinel;  // must be cleared
    EXPECT_EQ(getClassObject(c.clsid, c.iid, &object), c.hr) << c.what;
    if (c.hr == S_OK) {
      ASSERT_NE(object, nullptr) << c.what;
      EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u) << c.what;
    } else {
      EXPECT_EQ(object, nullptr) << c.what;
    }
  }
  EXPECT_EQ(getClassObject(kPluginClass, kClassFactory, nullptr), E_POINTER);
  // A factory alone does not keep the module.
  EXPECT_EQ(canUnloadNow(), S_OK);

  EXPECT_EQ(compat::ModuleReferenceCount(module), 1u);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(compat::ModuleReferenceCount(module), 0u);
}

// The attach keeps the handle the loader gives, the detach forgets it.
TEST(RenderModuleTest, DllMainKeepsTheModuleHandleWhileAttached) {
  ASSERT_EQ(render::ModuleHandle(), nullptr);
  const auto handle = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x5140));
  EXPECT_TRUE(DllMain(handle, DLL_PROCESS_ATTACH, nullptr));
  EXPECT_EQ(render::ModuleHandle(), handle);
  // Thread notifications change nothing.
  EXPECT_TRUE(DllMain(handle, DLL_THREAD_ATTACH, nullptr));
  EXPECT_TRUE(DllMain(handle, DLL_THREAD_DETACH, nullptr));
  EXPECT_EQ(render::ModuleHandle(), handle);
  EXPECT_TRUE(DllMain(handle, DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(render::ModuleHandle(), nullptr);
}

// The module locks exist from the attach to the detach; each may be taken
// again on its own thread while held.
TEST(RenderModuleTest, ModuleLocksLiveBetweenAttachAndDetach) {
  EXPECT_FALSE(render::ModuleLock(render::ModuleLockId::kDeviceData).held());
  ASSERT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
  for (auto id : {render::ModuleLockId::kDeviceData, render::ModuleLockId::kGlyphSet}) {
    const render::ModuleLock outer(id);
    EXPECT_TRUE(outer.held());
    const render::ModuleLock inner(id);
    EXPECT_TRUE(inner.held());
  }
  {
    // Another thread waits for a held lock.
    std::atomic<bool> entered{false};
    std::thread other;
    {
      const render::ModuleLock held(render::ModuleLockId::kGlyphSet);
      other = std::thread([&] {
        const render::ModuleLock lock(render::ModuleLockId::kGlyphSet);
        entered = true;
      });
      // The other thread cannot enter while this one holds the lock; it
      // may not have tried yet either, so only its result after the release
      // is checked.
      EXPECT_FALSE(entered.load());
    }
    other.join();
    EXPECT_TRUE(entered.load());
  }
  ASSERT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
  EXPECT_FALSE(render::ModuleLock(render::ModuleLockId::kGlyphSet).held());
}

}  // namespace
