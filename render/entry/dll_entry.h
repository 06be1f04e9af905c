// The module's entry points: DllMain as the loader calls it, and the two
// COM entry points of an in-process server that the core driver calls.
//
// The plug-in object does not exist yet, so no class is offered:
// DllGetClassObject answers CLASS_E_CLASSNOTAVAILABLE for every class id,
// and with no object ever handed out DllCanUnloadNow always answers S_OK.
#pragma once

#include "compat/win_types.h"

extern "C" {
// DLL_PROCESS_ATTACH keeps `module` as the plug-in's own handle (see
// render::ModuleHandle), DLL_PROCESS_DETACH forgets it. Always TRUE.
KP_API BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
// The class factory of `clsid` through `iid`. E_POINTER for a null
// `object`; otherwise `*object` is cleared and, as no class is offered
// yet, the answer is CLASS_E_CLASSNOTAVAILABLE.
KP_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
// S_OK when no object or factory of the module is alive and no factory is
// locked: always, for now.
KP_API HRESULT DllCanUnloadNow();
}

namespace render {

// The handle the loader gave DllMain at the attach; null before it and
// after the detach.
HINSTANCE ModuleHandle();

}  // namespace render
