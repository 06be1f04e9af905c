/*
 * Runs a plug-in's PrintTicket provider one call at a time and logs what came back. The
 * constructor opens the printer, Load brings the module in, and CreateProvider stores the
 * interface that the later calls go through; until then they answer E_FAIL. Versions, Bind and
 * QueryNamespace may turn a provider's success into a failure when its answer is unusable, while
 * the log line keeps the provider's own HRESULT. The two Finish calls compare the root's features
 * before and after, because the provider edits the document in place.
 */
#include "host/core_ui/ticket_core_driver.h"

#include <algorithm>
#include <utility>

#include "compat/codepage.h"
#include "compat/combase.h"
#include "compat/spooler.h"
#include "host/core_ui/com_ref.h"
#include "host/unidrv/core_driver.h"

namespace kphost {

namespace {

// A namespace text as the core driver reads it: up to its first NUL.
std::u16string UpToNul(BSTR text) { return text ? std::u16string(text) : std::u16string(); }

// Features are matched by this URI and their local name, not by a prefix, so a document that binds
// another prefix to the namespace reads the same.
const std::u16string kPsf = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";

}  // namespace

// MSXML answers S_FALSE with a null pointer when a document has no root, so the test is for S_OK
// rather than for SUCCEEDED.
std::vector<std::u16string> RootFeatureNames(IXMLDOMDocument2* document) {
  std::vector<std::u16string> names;
  ComRef<IXMLDOMElement> root;
  if (!document || document->get_documentElement(root.put()) != S_OK) return names;
  ComRef<IXMLDOMNodeList> children;
  if (FAILED(root->get_childNodes(children.put()))) return names;
  LONG count = 0;
  children->get_length(&count);
  for (LONG i = 0; i < count; ++i) {
    ComRef<IXMLDOMNode> child;
    ComRef<IXMLDOMElement> element;
    // Text and comment nodes have no IXMLDOMElement and are passed over here.
    if (children->get_item(i, child.put()) != S_OK ||
        FAILED(child->QueryInterface(IID_IXMLDOMElement, element.put_void())))
      continue;
    BstrRef uri, local;
    if (FAILED(element->get_namespaceURI(uri.put())) || FAILED(element->get_baseName(local.put()))) continue;
    if (uri.text() != kPsf || local.text() != u"Feature") continue;
    VARIANT name;
    VariantInit(&name);
    // A missing attribute gives S_FALSE and VT_NULL, so a feature without a name adds nothing to
    // the list.
    if (element->getAttribute(BstrRef(u"name").get(), &name) == S_OK && name.vt == VT_BSTR)
      names.emplace_back(name.bstrVal, SysStringLen(name.bstrVal));
    VariantClear(&name);
  }
  return names;
}


// A printer that cannot be opened does not stop construction: the handle stays null, and the
// provider calls are made with that null handle.
TicketCoreDriver::TicketCoreDriver(std::u16string printer, StandInCoreHelperUni& helper)
    : printerName_(std::move(printer)), helper_(helper) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = printerName_;
  if (!OpenPrinterW(name.data(), &printer_, &defaults)) printer_ = nullptr;
}

// The provider was given the printer handle, so it is torn down before the handle closes.
TicketCoreDriver::~TicketCoreDriver() {
  Teardown();
  if (printer_) ClosePrinter(printer_);
}

bool TicketCoreDriver::Load(const std::u16string& fileName) { return module_.Load(fileName, steps_); }

HRESULT TicketCoreDriver::CreateProvider() {
  void* object = nullptr;
  const HRESULT hr = module_.CreateInstance(CLSID_OEMPTPROVIDER, "CLSID_OEMPTPROVIDER",
                                            IID_IPrintOemPrintTicketProvider, "IPrintOemPrintTicketProvider", &object,
                                            steps_);
  if (hr == S_OK) provider_ = static_cast<IPrintOemPrintTicketProvider*>(object);
  return hr;
}

// A provider that lists 2 and 3 logs "2 versions: 2 3" with its own success code, but the caller
// gets E_VERSION_NOT_SUPPORTED.
HRESULT TicketCoreDriver::Versions() {
  if (!provider_) return E_FAIL;
  INT* versions = nullptr;
  INT count = 0;
  HRESULT hr = provider_->GetSupportedVersions(printer_, &versions, &count);
  std::string line = "GetSupportedVersions: " + HresultText(hr);
  bool one = false;
  if (SUCCEEDED(hr)) {
    line += ", ";
    line += std::to_string(count);
    line += count == 1 ? " version:" : " versions:";
    for (INT i = 0; versions && i < count; ++i) {
      line += ' ';
      line += std::to_string(versions[i]);
      one = one || versions[i] == 1;
    }
  }
  // The array is the caller's to free, and CoTaskMemFree accepts null, so this also covers a
  // failed call.
  CoTaskMemFree(versions);
  Step(line);
  if (SUCCEEDED(hr) && !one) hr = E_VERSION_NOT_SUPPORTED;
  return hr;
}

HRESULT TicketCoreDriver::Bind() {
  if (!provider_) return E_FAIL;
  // Starts with all bits set, so a provider that leaves it untouched shows as 4294967295 in the
  // log.
  DWORD options = 0xFFFFFFFFu;
  INT count = 0;
  BSTR* namespaces = nullptr;
  HRESULT hr = provider_->BindPrinter(printer_, 1, &options, &count, &namespaces);
  std::string line = "BindPrinter(version 1): " + HresultText(hr);
  if (SUCCEEDED(hr)) {
    line += ", options " + std::to_string(options) + ", " + std::to_string(count) +
            (count == 1 ? " namespace" : " namespaces");
    for (INT i = 0; namespaces && i < count; ++i) {
      if (i == 0) bound_ = UpToNul(namespaces[i]);
      line += (i == 0 ? ": " : ", ") + compat::Utf16ToUtf8(UpToNul(namespaces[i]));
      // Each string is freed here after its text is copied; the array that held them is freed
      // separately below.
      SysFreeString(namespaces[i]);
    }
    if (count < 1 || !namespaces) hr = E_FAIL;
  }
  CoTaskMemFree(namespaces);
  Step(line);
  return hr;
}

HRESULT TicketCoreDriver::Publish() {
  if (!provider_) return E_FAIL;
  const HRESULT hr = provider_->PublishPrintTicketHelperInterface(&helper_);
  Step("PublishPrintTicketHelperInterface(IPrintCoreHelperUni): " + HresultText(hr));
  return hr;
}

// The logged count and the stored text can differ: a BSTR of 4 characters holding "abc" and a NUL
// logs 4 and stores "abc". A success with an empty URI becomes E_FAIL.
HRESULT TicketCoreDriver::QueryNamespace() {
  if (!provider_) return E_FAIL;
  BSTR text = nullptr;
  HRESULT hr = provider_->QueryDeviceDefaultNamespace(&text);
  std::string line = "QueryDeviceDefaultNamespace: " + HresultText(hr);
  if (SUCCEEDED(hr)) {
    device_ = UpToNul(text);
    line += ", " + std::to_string(SysStringLen(text)) + " characters counted, the URI up to the first NUL";
    if (device_.empty()) hr = E_FAIL;
  }
  SysFreeString(text);
  Step(line);
  return hr;
}

// Compares by name alone. With A, B, C before and B after, the result is "removed A, C"; if one of
// two features with the same name goes, the other still matches and nothing is reported for it.
std::string TicketCoreDriver::Removed(const std::vector<std::u16string>& before, IXMLDOMDocument2* document) {
  const std::vector<std::u16string> after = RootFeatureNames(document);
  std::string removed;
  for (const std::u16string& name : before) {
    if (std::find(after.begin(), after.end(), name) != after.end()) continue;
    removed += (removed.empty() ? "" : ", ") + compat::Utf16ToUtf8(name);
  }
  return removed.empty() ? "removed nothing" : "removed " + removed;
}

HRESULT TicketCoreDriver::FinishTicket(IXMLDOMDocument2* ticket, std::vector<BYTE>& devmode) {
  if (!provider_ || devmode.size() < sizeof(DEVMODEW)) return E_FAIL;
  const std::vector<std::u16string> before = RootFeatureNames(ticket);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  // All bytes after the public DEVMODEW go as the private part, measured by the buffer and not by
  // the sizes inside the structure. A buffer of exactly sizeof(DEVMODEW) passes the check above
  // and gives a private length of 0.
  const HRESULT hr = provider_->ConvertDevModeToPrintTicket(static_cast<ULONG>(devmode.size()), dm,
                                                            static_cast<ULONG>(devmode.size() - sizeof(DEVMODEW)),
                                                            devmode.data() + sizeof(DEVMODEW), ticket);
  Step("ConvertDevModeToPrintTicket: " + HresultText(hr) + (SUCCEEDED(hr) ? ", " + Removed(before, ticket) : ""));
  return hr;
}

HRESULT TicketCoreDriver::FinishCapabilities(IXMLDOMDocument2* capabilities) {
  if (!provider_) return E_FAIL;
  const std::vector<std::u16string> before = RootFeatureNames(capabilities);
  // The null is the PrintTicket argument: the capabilities are completed without a ticket.
  const HRESULT hr = provider_->CompletePrintCapabilities(nullptr, capabilities);
  Step("CompletePrintCapabilities: " + HresultText(hr) +
       (SUCCEEDED(hr) ? ", " + Removed(before, capabilities) : ""));
  return hr;
}

// The interface must go before the module, since its Release runs code inside that module. The
// destructor calls this as well, so it can run twice on one object.
void TicketCoreDriver::Teardown() {
  ReleaseStep(provider_, steps_);
  module_.Unload(steps_);
}

}  // namespace kphost
