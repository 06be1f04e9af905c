/*
 * Builds the requested COM object by trial: a new IOemUI is queried first, and a
 * CPrintTicketProvider is tried only if that query fails. The factory starts with one reference,
 * its creator's, and deletes itself at zero.
 */
#include "ui/entry/ui_class_factory.h"

#include <new>

#include "ui/entry/dll_entry.h"
#include "ui/entry/oem_ui.h"
#include "ui/entry/print_ticket_provider.h"

namespace sheetui {

HRESULT CUIClassFactory::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory)) return E_NOINTERFACE;
  *object = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG CUIClassFactory::AddRef() { return static_cast<ULONG>(++references_); }

ULONG CUIClassFactory::Release() {
  // The local copy is what gets returned, since the member is gone after the delete.
  const LONG left = --references_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CUIClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* plugin = new (std::nothrow) IOemUI();
  if (!plugin) return E_OUTOFMEMORY;
  const HRESULT hr = plugin->QueryInterface(iid, object);
  plugin->Release();
  // With the PostScript core driver, the failed query's own code goes back to the caller.
  if (SUCCEEDED(hr) || CoreDriverKind() == kCoreKindPostScript) return hr;

  auto* provider = new (std::nothrow) CPrintTicketProvider();
  if (!provider) return E_OUTOFMEMORY;
  const HRESULT provided = provider->QueryInterface(iid, object);
  provider->Release();
  return provided;
}

HRESULT CUIClassFactory::LockServer(BOOL lock) {
  // Unqualified, the name would find this method and recurse without end.
  sheetui::LockServer(lock != FALSE);
  return S_OK;
}

}  // namespace sheetui
