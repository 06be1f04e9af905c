// The UI plug-in module's entry points: DllMain as the loader calls it, and
// the two COM entry points of an in-process server that the core drivers
// call, with the process-wide state every part of the plug-in may read: the
// module handle, the server lock count, the count of live plug-in and
// provider objects, the kind of core driver and the DEVMODE lock.
#pragma once

#include "compat/win_types.h"

namespace Kppf {
class CCriticalSection2;
}  // namespace Kppf

extern "C" {
// DLL_PROCESS_ATTACH writes "UI Process attach.\n" to the debugger and keeps
// `module` as the plug-in's own handle; DLL_PROCESS_DETACH writes "UI
// Process detach.\n", gives back what the framework holds for the module
// and forgets the handle. The C run-time's locale is left alone:
// it belongs to the process that loaded the plug-in. Always TRUE.
KP_API BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
// The one class factory for CLSID_OEMUI and CLSID_OEMPTPROVIDER through
// `iid` (IClassFactory or IUnknown). E_POINTER for a null `object`;
// otherwise `*object` is cleared first. CLASS_E_CLASSNOTAVAILABLE for any
// other class, E_NOINTERFACE for another interface, E_OUTOFMEMORY when the
// factory cannot be made.
KP_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
// S_FALSE while a LockServer lock is held or a plug-in or provider object
// lives (unloading under a live object would leave it without its code);
// S_OK otherwise.
KP_API HRESULT DllCanUnloadNow();
}

namespace sheetui {

// The handle the loader gave DllMain at the attach; null before it and
// after the detach. Kept apart from the entry points (module_state.cpp), so
// that code which only asks for it does not bring them along.
HINSTANCE ModuleHandle();
// What DllMain records as that handle (null at the detach).
void SetModuleHandle(HINSTANCE module);

// The kinds of core driver the process runs under.
constexpr LONG kCoreKindUnidrv = 0;
constexpr LONG kCoreKindPostScript = 1;
constexpr LONG kCoreKindUnknown = 2;

// The process-wide kind of core driver: kCoreKindUnknown until a plug-in
// object is handed a core helper, then the kind of that helper. Written
// without a lock (one 32-bit value); never set back in the product. Setting
// it also sets the framework's PostScript flag to the same kind.
LONG CoreDriverKind();
void SetCoreDriverKind(LONG kind);
// Tests only: back to kCoreKindUnknown, as in a fresh process.
void ResetCoreDriverKindForTesting();

// The server lock count (LockServer), changed atomically.
void LockServer(bool lock);
LONG ServerLockCount();

// The count of live plug-in and provider objects, changed atomically.
void AddLiveObject();
void RemoveLiveObject();
LONG LiveObjectCount();

// The lock that serialises every DevMode call of the process. It exists
// before any entry point runs and until the process ends.
Kppf::CCriticalSection2& DevmodeLock();

}  // namespace sheetui
