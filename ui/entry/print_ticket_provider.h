// The PrintTicket provider object that the class factory makes for the
// print system. It is only the object so far: it counts as a live object of
// the module and answers its interfaces, and every provider call answers
// E_NOTIMPL (the print system then falls back to its own conversions).
#pragma once

#include <atomic>

#include "compat/print_core.h"
#include "compat/print_oem_ui.h"

namespace sheetui {

class CPrintTicketProvider final : public IPrintOemPrintTicketProvider {
 public:
  // One reference; `printer` and `helper` may be null (the factory's).
  CPrintTicketProvider(HANDLE printer, IPrintCoreHelper* helper, bool postScript);

  // IUnknown and IID_IPrintOemPrintTicketProvider.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetSupportedVersions(HANDLE hPrinter, INT* ppVersions[], INT* cVersions) override;
  HRESULT BindPrinter(HANDLE hPrinter, INT version, PVOID pOptions, INT* cNamespaces, BSTR** ppNamespaces) override;
  HRESULT PublishPrintTicketHelperInterface(IUnknown* pHelper) override;
  HRESULT QueryDeviceDefaultNamespace(BSTR* pbstrNamespaceUri) override;
  HRESULT ConvertPrintTicketToDevMode(IUnknown* pPrintTicket, ULONG cbDevmode, PDEVMODEW pDevmode,
                                      ULONG cbDrvPrivateSize, PVOID pPrivateDevmode) override;
  HRESULT ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
                                      PVOID pPrivateDevmode, IUnknown* pPrintTicket) override;
  HRESULT CompletePrintCapabilities(IUnknown* pPrintTicket, IUnknown* pCapabilities) override;
  HRESULT ExpandIntentOptions(IUnknown* pPrintTicket) override;
  HRESULT ValidatePrintTicket(IUnknown* pBaseTicket) override;

  HANDLE printer() const { return printer_; }
  bool postScript() const { return postScript_; }

 private:
  ~CPrintTicketProvider();

  std::atomic<LONG> references_{1};
  HANDLE printer_;
  IPrintCoreHelper* helper_;
  bool postScript_;
};

}  // namespace sheetui
