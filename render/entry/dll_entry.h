// The module's entry points: DllMain as the loader calls it, and the two
// COM entry points of an in-process server that the core driver calls,
// with the module state they keep: the module handle, the two module locks
// and the counts of live plug-in objects and of LockServer locks.
#pragma once

#include "compat/sync.h"
#include "compat/win_types.h"

extern "C" {
// DLL_PROCESS_ATTACH keeps `module` as the plug-in's own handle (see
// render::ModuleHandle), creates the device-data lock and the glyph-set
// lock and sets the C run-time's LC_CTYPE to the user's default locale.
// DLL_PROCESS_DETACH frees the common glyph set under the glyph-set lock,
// deletes both locks, gives back what the framework holds for the module
// and forgets the handle. Always TRUE.
KP_API BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
// The class factory of the render plug-in (CLSID_OEMRENDER) through `iid`
// (IClassFactory or IUnknown). E_POINTER for a null `object`; otherwise
// `*object` is cleared first. CLASS_E_CLASSNOTAVAILABLE for any other
// class, E_NOINTERFACE for another interface, E_OUTOFMEMORY when the
// factory cannot be made.
KP_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
// S_OK when no plug-in object is alive and no LockServer lock is held,
// else S_FALSE.
KP_API HRESULT DllCanUnloadNow();
}

namespace render {

// The handle the loader gave DllMain at the attach; null before it and
// after the detach.
HINSTANCE ModuleHandle();

// The module's locks.
enum class ModuleLockId {
  kDeviceData,  // held while a PDEV loads its device-data set
  kGlyphSet,    // guards the common glyph set and the code-page glyph trees
};

// Holds one module lock for a scope. The locks exist from the attach to
// the detach; outside that time there is nothing to hold and the object
// holds nothing.
class ModuleLock {
 public:
  explicit ModuleLock(ModuleLockId id);
  ~ModuleLock();
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
  bool held() const { return lock_ != nullptr; }

 private:
  CRITICAL_SECTION* lock_;
};

// The live plug-in object count and the LockServer count, both changed
// atomically.
void AddLiveObject();
void RemoveLiveObject();
void LockServer(bool lock);
LONG LiveObjectCount();
LONG ServerLockCount();

// Frees the process-wide common glyph set of the device fonts under the
// glyph-set lock and clears it (DisableDriver and the detach); the detach
// frees the Shift-JIS fonts' glyph set too.
void ReleaseCommonGlyphSet();

}  // namespace render
