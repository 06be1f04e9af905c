// The one class factory of the UI plug-in, for both of its classes: it
// makes the plug-in object (IOemUI) or, for the PrintTicket provider
// interface, the provider, chosen by the interface the caller asks for.
#pragma once

#include <atomic>

#include "compat/unknwn.h"

namespace sheetui {

class CUIClassFactory final : public IClassFactory {
 public:
  CUIClassFactory() = default;

  // IUnknown and IClassFactory; any other id: E_NOINTERFACE, *object null.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  // Frees the factory at 0.
  ULONG Release() override;
  // E_POINTER for a null `object` (else it is cleared), CLASS_E_NOAGGREGATION
  // for an outer object. A new IOemUI asked for `iid`; when it lacks `iid`
  // and the core driver is not known to be the PostScript one, a new
  // CPrintTicketProvider asked for `iid`. Each is released once, so it
  // lives only through the caller's reference. E_OUTOFMEMORY.
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  // Counts a lock of the module (DllCanUnloadNow) up or down.
  HRESULT LockServer(BOOL lock) override;

 private:
  ~CUIClassFactory() = default;
  std::atomic<LONG> references_{1};
};

}  // namespace sheetui
