// The root of the COM-style interfaces that the core drivers and the
// plug-ins exchange: interface lookup by IID and reference counting.
#pragma once

#include "compat/win_types.h"

// IUnknown {00000000-0000-0000-C000-000000000046}.
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
  // S_OK and `*object` set to the interface `iid` of this object, with one
  // reference taken for the caller; E_NOINTERFACE and `*object` null when the
  // object does not offer it; E_POINTER when `object` is null.
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  // Takes or gives back one reference; the answer is the new count, for
  // diagnostics only. The last Release destroys the object.
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Objects are destroyed by their last Release, never through this type.
  ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

// IClassFactory {00000001-0000-0000-C000-000000000046}: what a module's
// DllGetClassObject hands out to make the objects of one class.
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory : IUnknown {
  // S_OK and `*object` set to the interface `iid` of a new object (one
  // reference for the caller); CLASS_E_NOAGGREGATION for a non-null `outer`,
  // E_POINTER for a null `object`, E_NOINTERFACE when the object lacks `iid`.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // Keeps the module loaded while `lock` is TRUE (counted: each TRUE needs a
  // FALSE).
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};
using LPCLASSFACTORY = IClassFactory*;

// The module exports of a COM server, as their callers type them.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using LPFNCANUNLOADNOW = HRESULT (*)();
