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
