#include "render/entry/dll_entry.h"

#include <atomic>

#include "compat/module.h"

namespace render {
namespace {

// Written under the loader's lock, read from any thread of the core driver.
std::atomic<HINSTANCE> g_module{nullptr};

}  // namespace

HINSTANCE ModuleHandle() { return g_module.load(); }

}  // namespace render

extern "C" {

BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    render::g_module.store(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    render::g_module.store(nullptr);
  }
  return TRUE;
}

HRESULT DllGetClassObject(REFCLSID, REFIID, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() { return S_OK; }
}
