// COM activation: CoInitialize / CoUninitialize and CoCreateInstance over a
// table of classes that the current System knows. There is no class store
// in the registry: a test (or the host) registers a class with a factory
// (compat/testing/combase.h), and CoCreateInstance asks that factory for the
// interface.
//
// Initialisation is counted per thread, as on the platform: the first
// CoInitialize(Ex) of a thread answers S_OK, each further one S_FALSE, and
// every successful call is balanced by one CoUninitialize; a thread keeps
// the concurrency model of its first call until it is balanced. CoCreateInstance on a
// thread that is not initialised answers CO_E_NOTINITIALIZED.
#pragma once

#include "compat/unknwn.h"
#include "compat/win_types.h"

// Class contexts of CoCreateInstance.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;

constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT RPC_E_TOO_LATE = static_cast<HRESULT>(0x80010119u);

// Concurrency models of CoInitializeEx.
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Authentication and impersonation of CoInitializeSecurity and
// CoSetProxyBlanket.
constexpr DWORD RPC_C_AUTHN_NONE = 0;
constexpr DWORD RPC_C_AUTHN_WINNT = 10;
constexpr DWORD RPC_C_AUTHN_DEFAULT = 0xFFFFFFFFu;
constexpr DWORD RPC_C_AUTHZ_NONE = 0;
constexpr DWORD RPC_C_AUTHN_LEVEL_DEFAULT = 0;
constexpr DWORD RPC_C_AUTHN_LEVEL_CALL = 3;
constexpr DWORD RPC_C_IMP_LEVEL_DEFAULT = 0;
constexpr DWORD RPC_C_IMP_LEVEL_IMPERSONATE = 3;
constexpr DWORD EOAC_NONE = 0;

extern "C" {
// Initialises COM on the calling thread: S_OK the first time, S_FALSE when
// the thread already is; the failure set with
// ComRuntime::SetInitializeFailure (compat/testing/combase.h) otherwise (the
// thread stays as it was). `reserved` must be null (E_INVALIDARG).
KP_API HRESULT CoInitialize(LPVOID reserved);
// CoInitialize with a concurrency model: COINIT_APARTMENTTHREADED (what
// CoInitialize asks for) or COINIT_MULTITHREADED. RPC_E_CHANGED_MODE (and
// nothing initialised) on a thread initialised with the other model;
// E_INVALIDARG for another model or a non-null `reserved`.
KP_API HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
// The process's security for its COM calls, set once: S_OK the first time
// in a System, RPC_E_TOO_LATE afterwards, CO_E_NOTINITIALIZED on a thread
// without CoInitialize; the failure set with
// ComRuntime::SetSecurityFailure otherwise. The values are recorded
// (ComRuntime::security()) and change nothing.
KP_API HRESULT CoInitializeSecurity(void* securityDescriptor, LONG authServices, void* authServiceList,
                                    void* reserved1, DWORD authnLevel, DWORD impLevel, void* authList,
                                    DWORD capabilities, void* reserved3);
// The authentication a proxy's calls use: S_OK for a proxy (recorded,
// ComRuntime::blankets()), E_INVALIDARG for null.
KP_API HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService, WCHAR* principal,
                                 DWORD authnLevel, DWORD impLevel, void* authInfo, DWORD capabilities);
// Gives back one successful CoInitialize of the calling thread; nothing
// when the thread is not initialised.
KP_API void CoUninitialize();
// An object of the class `clsid` through its interface `iid`, one reference
// for the caller. E_POINTER for a null `object`; otherwise `*object` is
// cleared first and stays null on failure: CO_E_NOTINITIALIZED on a thread
// without CoInitialize, CLASS_E_NOAGGREGATION for a non-null `outer`,
// REGDB_E_CLASSNOTREG when no class of `clsid` is registered for any of the
// contexts in `context`, or the factory's failure (E_NOINTERFACE for an
// interface the class does not offer).
KP_API HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);

// The task memory that COM objects hand their callers (the texts of
// IShellItem::GetDisplayName, ...), freed by the caller with CoTaskMemFree.
// A new block of `bytes` bytes (a size of 0 gives a block too); null when
// the memory is not there.
KP_API LPVOID CoTaskMemAlloc(SIZE_T bytes);
// The block resized to `bytes` with its contents kept up to the smaller
// size; a null block is allocated; null when the memory is not there (the
// block stays as it was).
KP_API LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes);
// Frees a block of CoTaskMemAlloc or CoTaskMemRealloc; null is ignored.
KP_API void CoTaskMemFree(LPVOID block);
}

