/*
 * Serves a core driver's PrintTicket calls: hands out a namespace URI built from a configured
 * host, marks DEVMODEs and removes two features from schema documents. BindPrinter sets the
 * namespace that later calls hand out and search with, and PublishPrintTicketHelperInterface
 * stores the core helper the edits need. Without that helper, or with a PostScript one, the
 * conversions check their arguments and answer S_OK. Documents are edited through a short-lived
 * CPrintSchemaRootNode.
 */
#include "ui/entry/print_ticket_provider.h"

#include <cstring>

#include "compat/combase.h"
#include "compat/msxml.h"
#include "compat/profile.h"
#include "framework/platform/spooler_info.h"
#include "ui/entry/dll_entry.h"
#include "ui/entry/print_schema_document.h"
#include "ui/entry/print_schema_node.h"

namespace sheetui {

namespace {

// The longest namespace text a BSTR is made of.
constexpr size_t kMaxNamespaceLength = 10000;
constexpr size_t kMaxHostLength = 253;

// The namespace as the provider hands it out: a BSTR of the URI's length
// plus one, its last counted character the URI's terminating NUL.
HRESULT NamespaceBstr(const std::u16string& uri, BSTR* out) {
  *out = nullptr;
  const size_t length = uri.size();
  if (length >= kMaxNamespaceLength) return E_INVALIDARG;
  // The default URI has 60 characters, so its BSTR counts 61. A null source leaves the characters
  // unset, so the text and the counted NUL are both written below.
  BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(length + 1));
  if (!text) return E_OUTOFMEMORY;
  uri.copy(text, length);
  text[length] = 0;
  *out = text;
  return S_OK;
}

// Checks nothing itself; callers pass the default host or one that IsNamespaceHost accepted.
std::u16string NamespaceFor(std::u16string_view host) {
  std::u16string uri = u"http://";
  uri += host;
  uri += kNamespacePath;
  return uri;
}

}  // namespace

bool IsNamespaceHost(std::u16string_view host) {
  if (host.empty() || host.size() > kMaxHostLength) return false;
  auto edge = [](char16_t c) { return c == u'.' || c == u'-'; };
  if (edge(host.front()) || edge(host.back())) return false;
  for (char16_t c : host) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool digit = c >= u'0' && c <= u'9';
    // Refusing everything else keeps a port or path, as in host:80 or host/a, out of the URI;
    // letters outside ASCII fail too.
    if (!letter && !digit && !edge(c)) return false;
  }
  return true;
}

std::u16string ReadPrintTicketNamespace(HANDLE printer) {
  if (!printer) return NamespaceFor(kDefaultNamespaceHost);
  const std::u16string cfg = Kppf::GetDependentFileByExtension(printer, u".cfg");
  if (cfg.empty()) return NamespaceFor(kDefaultNamespaceHost);
  // One character more than the longest host and its NUL. An overlong value is cut to 254
  // characters and still fails the limit of 253; a buffer of 254 would cut it to 253, and the
  // shortened host could pass.
  WCHAR host[kMaxHostLength + 2] = {};
  GetPrivateProfileStringW(kNamespaceSection, kNamespaceHostKey, u"", host, kMaxHostLength + 2, cfg.c_str());
  const std::u16string_view text(host);
  return NamespaceFor(IsNamespaceHost(text) ? text : std::u16string_view(kDefaultNamespaceHost));
}

// The null printer selects the default host, so QueryDeviceDefaultNamespace has a URI to give
// before BindPrinter.
CPrintTicketProvider::CPrintTicketProvider() : namespace_(ReadPrintTicketNamespace(nullptr)) { AddLiveObject(); }

CPrintTicketProvider::~CPrintTicketProvider() {
  // Left to member destruction, the helper would be released after RemoveLiveObject, when this
  // object is no longer counted.
  helper_.Reset();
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
  // Uses the value the atomic decrement returned: another thread may change references_ meanwhile,
  // and after the delete it no longer exists.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CPrintTicketProvider::GetSupportedVersions(HANDLE, INT* ppVersions[], INT* cVersions) {
  if (!ppVersions || !cVersions) return E_INVALIDARG;
  *ppVersions = nullptr;
  *cVersions = 0;
  auto* versions = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT)));
  if (!versions) return E_OUTOFMEMORY;
  versions[0] = 1;
  *ppVersions = versions;
  *cVersions = 1;
  return S_OK;
}

HRESULT CPrintTicketProvider::BindPrinter(HANDLE hPrinter, INT version, PVOID pOptions, INT* cNamespaces,
                                          BSTR** ppNamespaces) {
  if (!hPrinter || !pOptions || !cNamespaces || !ppNamespaces) return E_INVALIDARG;
  *ppNamespaces = nullptr;
  *cNamespaces = 0;
  // Tested before any member changes, so a refused version keeps the earlier printer and
  // namespace.
  if (version != 1) return E_VERSION_NOT_SUPPORTED;
  printer_ = hPrinter;
  namespace_ = ReadPrintTicketNamespace(hPrinter);
  const DWORD options = 0;
  // pOptions is untyped, so the DWORD is copied as bytes, with no assumption about alignment.
  std::memcpy(pOptions, &options, sizeof options);
  auto* list = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
  if (!list) return E_OUTOFMEMORY;
  if (HRESULT hr = NamespaceBstr(namespace_, &list[0]); FAILED(hr)) {
    // The outputs are still null, so the caller could not free the array.
    CoTaskMemFree(list);
    return hr;
  }
  *ppNamespaces = list;
  *cNamespaces = 1;
  return S_OK;
}

HRESULT CPrintTicketProvider::PublishPrintTicketHelperInterface(IUnknown* pHelper) {
  if (!pHelper) return E_INVALIDARG;
  if (helper_) return S_OK;
  CComPtr<IPrintCoreHelper> helper;
  // Both interfaces are held as IPrintCoreHelper, so postScript_ records which one answered for
  // the later calls to test.
  if (pHelper->QueryInterface(IID_IPrintCoreHelperUni, helper.put_void()) == S_OK && helper) {
    postScript_ = false;
  } else if (pHelper->QueryInterface(IID_IPrintCoreHelperPS, helper.put_void()) == S_OK && helper) {
    postScript_ = true;
  } else {
    return E_FAIL;
  }
  helper_ = std::move(helper);
  return S_OK;
}

HRESULT CPrintTicketProvider::QueryDeviceDefaultNamespace(BSTR* pbstrNamespaceUri) {
  if (!pbstrNamespaceUri) return E_INVALIDARG;
  return NamespaceBstr(namespace_, pbstrNamespaceUri);
}

HRESULT CPrintTicketProvider::ConvertPrintTicketToDevMode(IUnknown* pPrintTicket, ULONG cbDevmode,
                                                          PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
                                                          PVOID pPrivateDevmode) {
  if (!pPrintTicket || !cbDevmode || !pDevmode || !cbDrvPrivateSize || !pPrivateDevmode) return E_INVALIDARG;
  if (!helper_ || postScript_) return S_OK;
  const PRINT_FEATURE_OPTION mark = {"IsSetByPrintTicket", "True"};
  DWORD written = 0;
  DWORD result = 0;
  const HRESULT hr = helper_->SetOptions(pDevmode, cbDevmode, TRUE, &mark, 1, &written, &result);
  // Other success codes become S_OK.
  return FAILED(hr) ? hr : S_OK;
}

void CPrintTicketProvider::RemoveProviderFeatures(IUnknown* document) {
  if (!helper_ || postScript_) return;
  CComPtr<IXMLDOMDocument2> dom;
  if (FAILED(document->QueryInterface(IID_IXMLDOMDocument2, dom.put_void())) || !dom) return;
  // Declared after `dom`, so the wrapper and its references go first. If it has no element, both
  // removals do nothing.
  CPrintSchemaRootNode root(dom.get(), helper_.get());
  root.RemoveFeature(kPrintSchemaKeywordsNamespace, u"JobNUpAllDocumentsContiguously");
  // Searches under the namespace now bound, so a feature written under another host stays. Both
  // answers are ignored, as a document without these features is an ordinary case.
  root.RemoveFeature(namespace_.c_str(), u"JobIsSetByPrintTicket");
}

HRESULT CPrintTicketProvider::ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODEW pDevmode,
                                                          ULONG cbDrvPrivateSize, PVOID pPrivateDevmode,
                                                          IUnknown* pPrintTicket) {
  if (!cbDevmode || !pDevmode || !cbDrvPrivateSize || !pPrivateDevmode || !pPrintTicket) return E_INVALIDARG;
  RemoveProviderFeatures(pPrintTicket);
  return S_OK;
}

HRESULT CPrintTicketProvider::CompletePrintCapabilities(IUnknown*, IUnknown* pCapabilities) {
  if (!pCapabilities) return E_INVALIDARG;
  RemoveProviderFeatures(pCapabilities);
  return S_OK;
}

HRESULT CPrintTicketProvider::ExpandIntentOptions(IUnknown*) { return S_OK; }

HRESULT CPrintTicketProvider::ValidatePrintTicket(IUnknown* pBaseTicket) {
  if (!pBaseTicket) return E_INVALIDARG;
  return S_NO_CONFLICT;
}

}  // namespace sheetui
