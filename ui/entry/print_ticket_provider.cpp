#include "ui/entry/print_ticket_provider.h"

#include "ui/entry/dll_entry.h"

namespace sheetui {

CPrintTicketProvider::CPrintTicketProvider(HANDLE printer, IPrintCoreHelper* helper, bool postScript)
    : printer_(printer), helper_(helper), postScript_(postScript) {
  AddLiveObject();
}

CPrintTicketProvider::~CPrintTicketProvider() {
  helper_ = nullptr;
  RemoveLiveObject();
}

HRESULT CPrintTicketProvider::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (IsEqualGUID(iid, IID_IUnknown)) {
    *object = static_cast<IUnknown*>(this);
  } else if (IsEqualGUID(iid, IID_IPrintOemPrintTicketProvider)) {
    *object = static_cast<IPrintOemPrintTicketProvider*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CPrintTicketProvider::AddRef() { return static_cast<ULONG>(++references_); }

ULONG CPrintTicketProvider::Release() {
  const LONG left = --references_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CPrintTicketProvider::GetSupportedVersions(HANDLE, INT*[], INT*) { return E_NOTIMPL; }
HRESULT CPrintTicketProvider::BindPrinter(HANDLE, INT, PVOID, INT*, BSTR**) { return E_NOTIMPL; }
HRESULT CPrintTicketProvider::PublishPrintTicketHelperInterface(IUnknown*) { return E_NOTIMPL; }
HRESULT CPrintTicketProvider::QueryDeviceDefaultNamespace(BSTR*) { return E_NOTIMPL; }
HRESULT CPrintTicketProvider::ConvertPrintTicketToDevMode(IUnknown*, ULONG, PDEVMODEW, ULONG, PVOID) {
  return E_NOTIMPL;
}
HRESULT CPrintTicketProvider::ConvertDevModeToPrintTicket(ULONG, PDEVMODEW, ULONG, PVOID, IUnknown*) {
  return E_NOTIMPL;
}
HRESULT CPrintTicketProvider::CompletePrintCapabilities(IUnknown*, IUnknown*) { return E_NOTIMPL; }
HRESULT CPrintTicketProvider::ExpandIntentOptions(IUnknown*) { return E_NOTIMPL; }
HRESULT CPrintTicketProvider::ValidatePrintTicket(IUnknown*) { return E_NOTIMPL; }

}  // namespace sheetui
