/*
 * Turns the loader's attach and detach calls into module state that other code reads: the module
 * handle, two critical sections and two counters. ModuleLock gets its critical section through
 * LockOf, which yields null while the ready flag is clear, so a scope opened outside that period
 * holds nothing. DllGetClassObject hands out a factory, and DllCanUnloadNow answers from the two
 * counters alone, so their increments and decrements must be paired.
 */
#include "render/entry/dll_entry.h"

#include <atomic>
#include <clocale>
#include <new>

#include "compat/module.h"
#include "framework/manager/module_unload.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/device_fonts.h"
#include "render/entry/oem_uni3.h"

namespace render {
namespace {

// Written under the loader's lock, read from any thread of the core driver.
std::atomic<HINSTANCE> g_module{nullptr};

// The two locks and whether they exist (between the attach and the detach).
CRITICAL_SECTION g_deviceDataLock{};
CRITICAL_SECTION g_glyphSetLock{};
std::atomic<bool> g_locksReady{false};

std::atomic<LONG> g_liveObjects{0};
std::atomic<LONG> g_serverLocks{0};

CRITICAL_SECTION* LockOf(ModuleLockId id) {
  if (!g_locksReady.load()) return nullptr;
  return id == ModuleLockId::kDeviceData ? &g_deviceDataLock : &g_glyphSetLock;
}

void Attach(HINSTANCE module) {
  g_module.store(module);
  if (!g_locksReady.load()) {
    InitializeCriticalSection(&g_deviceDataLock);
    InitializeCriticalSection(&g_glyphSetLock);
    g_locksReady.store(true);
  }
  std::setlocale(LC_CTYPE, "");
}

void Detach() {
  // The glyph sets must go while the critical sections still exist, because the common set is
  // freed under the glyph-set lock.
  ReleaseCommonGlyphSet();
  FreeResourceGlyphSet();
  // Clearing the flag before the deletion makes LockOf return null from here on, and a repeated
  // detach does not delete the sections twice.
  if (g_locksReady.exchange(false)) {
    DeleteCriticalSection(&g_glyphSetLock);
    DeleteCriticalSection(&g_deviceDataLock);
  }
  Kppf::ReleaseFrameworkAtUnload();
  g_module.store(nullptr);
}

}  // namespace

HINSTANCE ModuleHandle() { return g_module.load(); }

ModuleLock::ModuleLock(ModuleLockId id) : lock_(LockOf(id)) {
  if (lock_) EnterCriticalSection(lock_);
}

ModuleLock::~ModuleLock() {
  if (lock_) LeaveCriticalSection(lock_);
}

void AddLiveObject() { ++g_liveObjects; }
void RemoveLiveObject() { --g_liveObjects; }
void LockServer(bool lock) {
  if (lock) {
    ++g_serverLocks;
  } else {
    --g_serverLocks;
  }
}
LONG LiveObjectCount() { return g_liveObjects.load(); }
LONG ServerLockCount() { return g_serverLocks.load(); }

void ReleaseCommonGlyphSet() { FreeCommonGlyphSet(); }

}  // namespace render

extern "C" {

BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    render::Attach(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    render::Detach();
  }
  return TRUE;
}

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(clsid, CLSID_OEMRENDER)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) render::COemUni3Factory();
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(iid, object);
  // Drops the creation reference: after a successful query the caller's reference keeps the
  // factory, after a failed one this call destroys it.
  factory->Release();
  return hr;
}

HRESULT DllCanUnloadNow() {
  return render::LiveObjectCount() == 0 && render::ServerLockCount() == 0 ? S_OK : S_FALSE;
}
}
