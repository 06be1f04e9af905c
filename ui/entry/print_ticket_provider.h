// The PrintTicket provider the class factory makes for the Unidrv core
// driver's PrintTicket support. It does little itself: it binds to the
// printer with one namespace of its own (the device's default namespace),
// marks every DEVMODE the core driver makes from a PrintTicket with the
// core feature "IsSetByPrintTicket" = "True", and takes two features out
// of the PrintTickets and PrintCapabilities the core driver makes: the
// keywords feature psk:JobNUpAllDocumentsContiguously and its own
// JobIsSetByPrintTicket. Under the PostScript core driver every conversion
// does nothing.
//
// The namespace: "http://" HOST "/printing/2005/08/printticket", HOST
// from the printer's preconfiguration file (its dependent file with the
// extension ".cfg"), read when the provider is bound:
//
//   [PrintTicket]
//   NamespaceHost=<host name>
//
// A host name is 1 to 253 letters, digits, '-' and '.', not starting or
// ending with '.' or '-'; an absent or other value keeps
// kDefaultNamespaceHost. Documents written under one host are not
// recognised under another.
//
// The namespace text is handed out as a BSTR whose length counts one
// character more than the URI: the terminating NUL, as the core driver's
// side expects (it reads the URI up to its first NUL).
#pragma once

#include <atomic>
#include <string>

#include "compat/print_core.h"
#include "compat/print_oem_ui.h"
#include "ui/entry/com_ptr.h"

namespace sheetui {

// The host of the provider's namespace when the printer sets none, and
// the path after it.
inline constexpr char16_t kDefaultNamespaceHost[] = u"schemas.kpdriver.example";
inline constexpr char16_t kNamespacePath[] = u"/printing/2005/08/printticket";
inline constexpr char16_t kNamespaceSection[] = u"PrintTicket";
inline constexpr char16_t kNamespaceHostKey[] = u"NamespaceHost";

// The namespace URI for `printer` (null: the default host's).
std::u16string ReadPrintTicketNamespace(HANDLE printer);
// True for a host name the namespace may carry.
bool IsNamespaceHost(std::u16string_view host);

class CPrintTicketProvider final : public IPrintOemPrintTicketProvider {
 public:
  // One reference, no printer, no core helper.
  CPrintTicketProvider();

  // IUnknown and IID_IPrintOemPrintTicketProvider; the last Release gives
  // back the core helper.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // The one version 1 in a CoTaskMemAlloc'ed array the caller frees.
  // E_INVALIDARG for a null output, E_OUTOFMEMORY.
  HRESULT GetSupportedVersions(HANDLE hPrinter, INT* ppVersions[], INT* cVersions) override;
  // Binds to `hPrinter` for schema `version`: the options (a DWORD) 0, one
  // namespace (the provider's) in a CoTaskMemAlloc'ed array of one BSTR
  // (the caller frees both). E_INVALIDARG for a null argument;
  // E_VERSION_NOT_SUPPORTED for a version other than 1; E_OUTOFMEMORY. The
  // count is 0 and the array null on every failure.
  HRESULT BindPrinter(HANDLE hPrinter, INT version, PVOID pOptions, INT* cNamespaces, BSTR** ppNamespaces) override;
  // Holds the core helper (its Unidrv interface, else its PostScript one);
  // a second helper is not taken (S_OK). E_INVALIDARG for null, E_FAIL for
  // an object that is neither helper.
  HRESULT PublishPrintTicketHelperInterface(IUnknown* pHelper) override;
  // The provider's namespace as a new BSTR. E_INVALIDARG for a null output.
  HRESULT QueryDeviceDefaultNamespace(BSTR* pbstrNamespaceUri) override;
  // Sets "IsSetByPrintTicket" = "True" in the DEVMODE through the core
  // helper, conflicts resolved, and answers the helper's failure.
  // E_INVALIDARG for a null or zero argument; S_OK with nothing done
  // without a helper or under the PostScript core driver.
  HRESULT ConvertPrintTicketToDevMode(IUnknown* pPrintTicket, ULONG cbDevmode, PDEVMODEW pDevmode,
                                      ULONG cbDrvPrivateSize, PVOID pPrivateDevmode) override;
  // Take the two features out of the root of the PrintTicket, or of the
  // PrintCapabilities (the ticket is not looked at). E_INVALIDARG for a null
  // or zero argument (for CompletePrintCapabilities: no capabilities);
  // S_OK otherwise, with the document unchanged without a helper, under the
  // PostScript core driver, or when it is not a DOM document with a root.
  HRESULT ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
                                      PVOID pPrivateDevmode, IUnknown* pPrintTicket) override;
  HRESULT CompletePrintCapabilities(IUnknown* pPrintTicket, IUnknown* pCapabilities) override;
  // S_OK: nothing to expand.
  HRESULT ExpandIntentOptions(IUnknown* pPrintTicket) override;
  // S_NO_CONFLICT without looking; E_INVALIDARG for no ticket.
  HRESULT ValidatePrintTicket(IUnknown* pBaseTicket) override;

  HANDLE printer() const { return printer_; }
  bool postScript() const { return postScript_; }
  const std::u16string& namespaceUri() const { return namespace_; }

 private:
  ~CPrintTicketProvider();
  // Takes the two features out of `document`.
  void RemoveProviderFeatures(IUnknown* document);

  std::atomic<LONG> references_{1};
  HANDLE printer_ = nullptr;
  CComPtr<IPrintCoreHelper> helper_;
  bool postScript_ = false;
  std::u16string namespace_;
};

}  // namespace sheetui
