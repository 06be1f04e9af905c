/*
 * Edits one XML document through the DOM, turning a namespace URI and a local name into the
 * prefixed name that the document itself uses. Init has to succeed first: it fills the three held
 * pointers together, and a failed Init leaves them empty. Finding and creating both pass through
 * MakeQualifiedName, which asks the namespace manager for a prefix in the scope of the root.
 * GetNamespaceOfQName goes the other way, splitting a written name and resolving its prefix in the
 * scope of a given element.
 */
#include "ui/entry/xml_document_helper.h"

#include <string>
#include <string_view>

#include "compat/combase.h"

namespace sheetui {

namespace {

// A null text reads as an empty view, so an optional namespace can be compared or copied without a
// test. The view only borrows the characters and must not outlive `text`.
std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

bool Empty(LPCWSTR text) { return !text || !*text; }

// A new BSTR of `text` into `*out`.
HRESULT TextOut(std::u16string_view text, BSTR* out) {
  // `*out` is written only once the allocation has succeeded, and Detach passes the ownership on,
  // so the destructor of `made` does not free the caller's string.
  CBstr made = CBstr::From(text);
  if (!made.ok()) return E_OUTOFMEMORY;
  *out = made.Detach();
  return S_OK;
}

// createNode takes the node type as a VARIANT. A VT_I4 owns no resource, so the callers pass the
// result as a temporary without clearing it.
VARIANT TypeValue(DOMNodeType type) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = type;
  return value;
}

}  // namespace

CXmlDocumentHelper::~CXmlDocumentHelper() { ReleaseAll(); }

void CXmlDocumentHelper::ReleaseAll() {
  document_.Reset();
  root_.Reset();
  namespaces_.Reset();
}

HRESULT CXmlDocumentHelper::Init(IXMLDOMDocument2* document, IPrintCoreHelper* coreHelper) {
  // Releasing comes before the argument check, so even a call refused for a null argument drops
  // the document held until then.
  ReleaseAll();
  if (!document || !coreHelper) return E_INVALIDARG;
  document_ = CComPtr<IXMLDOMDocument2>(document);
  HRESULT hr = coreHelper->CreateInstanceOfMSXMLObject(CLSID_MXNamespaceManager60, nullptr, CLSCTX_INPROC_SERVER,
                                                       IID_IMXNamespaceManager, namespaces_.put_void());
  // A success code without an object counts as a failure, so a manager that is held can be used by
  // the other methods.
  if (SUCCEEDED(hr) && !namespaces_) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    hr = document_->get_documentElement(root_.put());
    // The DOM answers S_FALSE for a document without a root element. That passes SUCCEEDED, so it
    // is mapped to E_FAIL here to reach the release below.
    if (hr == S_FALSE || (SUCCEEDED(hr) && !root_)) hr = E_FAIL;
  }
  if (FAILED(hr)) ReleaseAll();
  return hr;
}

HRESULT CXmlDocumentHelper::LookupPrefix(LPCWSTR ns, CBstr& prefix) {
  if (!namespaces_ || !root_) return E_FAIL;
  // The pushed context makes the manager answer from the declarations in scope at the root. After
  // this succeeds no path may return early: errors are kept in `hr` so that popContext below
  // balances the push.
  HRESULT hr = namespaces_->pushNodeContext(root_.get(), VARIANT_TRUE);
  if (FAILED(hr)) return hr;
  INT length = 0;
  hr = namespaces_->getPrefix(ns, 0, nullptr, &length);
  if (SUCCEEDED(hr) && length < 0) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    CBstr text;
    *text.put() = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (!text.ok()) {
      hr = E_OUTOFMEMORY;
    } else {
      // The first call gave the length without the terminator, while the buffer size passed in
      // counts it. For the prefix "psf" the length is 3, SysAllocStringLen makes 3 characters plus
      // a terminator, 4 is passed, and 3 must come back.
      INT size = length + 1;
      hr = namespaces_->getPrefix(ns, 0, text.get(), &size);
      if (SUCCEEDED(hr) && size != length) hr = E_FAIL;
      // The caller's `prefix` changes only on full success.
      if (SUCCEEDED(hr)) prefix = std::move(text);
    }
  }
  namespaces_->popContext();
  return hr;
}

HRESULT CXmlDocumentHelper::MakeQualifiedName(LPCWSTR ns, LPCWSTR localName, BSTR* qualified) {
  if (!qualified) return E_INVALIDARG;
  *qualified = nullptr;
  if (Empty(localName)) return E_INVALIDARG;
  if (Empty(ns)) return TextOut(View(localName), qualified);
  CBstr prefix;
  if (HRESULT hr = LookupPrefix(ns, prefix); FAILED(hr)) return hr;
  // An empty prefix stands for the default namespace; going on would give a name with a leading
  // colon, such as ":Feature".
  if (prefix.view().empty()) return TextOut(View(localName), qualified);
  std::u16string name(prefix.view());
  name += u':';
  name += View(localName);
  return TextOut(name, qualified);
}

HRESULT CXmlDocumentHelper::GetElements(IXMLDOMElement* element, LPCWSTR ns, LPCWSTR localName,
                                        IXMLDOMNodeList** list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  // A null element means the root. Before a successful Init the root is null as well, which the
  // next line refuses.
  IXMLDOMElement* from = element ? element : root_.get();
  if (!from || Empty(localName)) return E_INVALIDARG;
  CBstr name;
  if (HRESULT hr = MakeQualifiedName(ns, localName, name.put()); FAILED(hr)) return hr;
  return from->getElementsByTagName(name.get(), list);
}

HRESULT CXmlDocumentHelper::CountElements(IXMLDOMElement* element, LPCWSTR ns, LPCWSTR localName, LONG* count) {
  // Null is refused here although GetElements would accept it and count below the root instead.
  if (!element || !count) return E_INVALIDARG;
  *count = 0;
  CComPtr<IXMLDOMNodeList> list;
  if (HRESULT hr = GetElements(element, ns, localName, list.put()); FAILED(hr)) return hr;
  return list->get_length(count);
}

HRESULT CXmlDocumentHelper::CreateElement(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR localName,
                                          IXMLDOMElement** element) {
  if (!element) return E_INVALIDARG;
  *element = nullptr;
  if (!parent || Empty(localName) || !document_) return E_INVALIDARG;
  CBstr name;
  if (HRESULT hr = MakeQualifiedName(ns, localName, name.put()); FAILED(hr)) return hr;
  // The URI has to belong to the same `ns` that gave the name its prefix. A null `ns` becomes an
  // empty URI, which puts the element in no namespace.
  CBstr uri = CBstr::From(View(ns));
  if (!uri.ok()) return E_OUTOFMEMORY;
  CComPtr<IXMLDOMNode> node;
  HRESULT hr = document_->createNode(TypeValue(NODE_ELEMENT), name.get(), uri.get(), node.put());
  if (FAILED(hr)) return hr;
  CComPtr<IXMLDOMElement> made;
  if (hr = node->QueryInterface(IID_IXMLDOMElement, made.put_void()); FAILED(hr)) return hr;
  // The element is handed out only after it has been appended; if that fails, the smart pointers
  // release the new node.
  if (hr = parent->appendChild(node.get(), nullptr); FAILED(hr)) return hr;
  *element = made.CopyOut();
  return S_OK;
}

HRESULT CXmlDocumentHelper::SetQNameAttribute(IXMLDOMElement* element, LPCWSTR attributeNs, LPCWSTR attributeName,
                                              LPCWSTR valueNs, LPCWSTR valueLocalName, IXMLDOMAttribute** attribute) {
  if (attribute) *attribute = nullptr;
  if (!element || Empty(attributeName) || Empty(valueLocalName) || !document_) return E_INVALIDARG;
  // The value is built before any node is made, so an undeclared value namespace fails the call
  // with the element unchanged.
  CBstr value;
  if (HRESULT hr = MakeQualifiedName(valueNs, valueLocalName, value.put()); FAILED(hr)) return hr;
  CBstr elementNs;
  if (HRESULT hr = element->get_namespaceURI(elementNs.put()); FAILED(hr)) return hr;
  // The element's own namespace is compared by URI, not by prefix. An element without a namespace
  // has an empty URI here, and an empty `attributeNs` has already settled the case.
  const bool unprefixed = Empty(attributeNs) || elementNs.view() == View(attributeNs);
  CBstr name;
  CBstr uri;
  if (unprefixed) {
    name = CBstr::From(View(attributeName));
    // In XML the default namespace does not apply to attributes, so a name without a prefix goes
    // with an empty URI, even when `attributeNs` named the element's namespace.
    uri = CBstr::From(u"");
    if (!name.ok() || !uri.ok()) return E_OUTOFMEMORY;
  } else {
    if (HRESULT hr = MakeQualifiedName(attributeNs, attributeName, name.put()); FAILED(hr)) return hr;
    uri = CBstr::From(View(attributeNs));
    if (!uri.ok()) return E_OUTOFMEMORY;
  }
  CComPtr<IXMLDOMNode> node;
  HRESULT hr = document_->createNode(TypeValue(NODE_ATTRIBUTE), name.get(), uri.get(), node.put());
  if (FAILED(hr)) return hr;
  CComPtr<IXMLDOMAttribute> made;
  if (hr = node->QueryInterface(IID_IXMLDOMAttribute, made.put_void()); FAILED(hr)) return hr;
  // The text is set before the attribute is attached, so a failure here leaves the element's
  // existing attribute in place.
  if (hr = made->put_text(value.get()); FAILED(hr)) return hr;
  // Receives the attribute that was displaced, if there was one, and releases its reference at the
  // end.
  CComPtr<IXMLDOMAttribute> replaced;
  if (hr = element->setAttributeNode(made.get(), replaced.put()); FAILED(hr)) return hr;
  if (attribute) *attribute = made.CopyOut();
  return S_OK;
}

HRESULT CXmlDocumentHelper::GetRoot(IXMLDOMElement** root) {
  if (!root) return E_INVALIDARG;
  *root = root_.CopyOut();
  return *root ? S_OK : E_FAIL;
}

HRESULT CXmlDocumentHelper::GetElement(IXMLDOMElement* element, LPCWSTR ns, LPCWSTR localName, LONG index,
                                       IXMLDOMElement** found) {
  if (!found) return E_INVALIDARG;
  *found = nullptr;
  if (!element) return E_INVALIDARG;
  CComPtr<IXMLDOMNodeList> list;
  HRESULT hr = GetElements(element, ns, localName, list.put());
  if (FAILED(hr)) return hr;
  CComPtr<IXMLDOMNode> node;
  hr = list->get_item(index, node.put());
  // An index past the end gives S_FALSE and no node. Real failures keep their code, and a success
  // without a node is also reported as S_FALSE.
  if (hr != S_OK || !node) return FAILED(hr) ? hr : S_FALSE;
  return node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(found));
}

HRESULT CXmlDocumentHelper::GetAttribute(IXMLDOMElement* element, LPCWSTR name, IXMLDOMAttribute** attribute) {
  if (!attribute) return E_INVALIDARG;
  *attribute = nullptr;
  if (!element || Empty(name)) return E_INVALIDARG;
  CBstr text = CBstr::From(View(name));
  if (!text.ok()) return E_OUTOFMEMORY;
  return element->getAttributeNode(text.get(), attribute);
}

HRESULT CXmlDocumentHelper::FindByAttribute(IXMLDOMNodeList* list, LPCWSTR attributeName, LPCWSTR value,
                                            IXMLDOMElement** found) {
  if (!found) return E_INVALIDARG;
  *found = nullptr;
  // An empty `value` is allowed, since it can match an attribute whose text is empty; only null is
  // refused.
  if (!list || Empty(attributeName) || !value) return E_INVALIDARG;
  CBstr name = CBstr::From(View(attributeName));
  if (!name.ok()) return E_OUTOFMEMORY;
  LONG length = 0;
  if (HRESULT hr = list->get_length(&length); FAILED(hr)) return hr;
  for (LONG i = 0; i < length; ++i) {
    CComPtr<IXMLDOMNode> node;
    HRESULT hr = list->get_item(i, node.put());
    if (FAILED(hr)) return hr;
    CComPtr<IXMLDOMElement> element;
    // Nodes that are not elements have no attributes to compare and are skipped without failing
    // the search.
    if (!node || FAILED(node->QueryInterface(IID_IXMLDOMElement, element.put_void()))) continue;
    VARIANT text;
    VariantInit(&text);
    hr = element->getAttribute(name.get(), &text);
    if (FAILED(hr)) return hr;
    // An element without the attribute is passed over: a later one may
    // have it.
    const bool match = hr == S_OK && text.vt == VT_BSTR &&
                       std::u16string_view(text.bstrVal ? text.bstrVal : u"", SysStringLen(text.bstrVal)) ==
                           View(value);
    // Frees the BSTR, so the comparison has to be finished and kept in `match` by now.
    VariantClear(&text);
    if (match) {
      *found = element.CopyOut();
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT CXmlDocumentHelper::RemoveChild(IXMLDOMElement* parent, IXMLDOMElement* child) {
  IXMLDOMElement* from = parent ? parent : root_.get();
  if (!from || !child) return E_INVALIDARG;
  CComPtr<IXMLDOMNode> removed;
  // The DOM fails this call unless `child` is a direct child of `from`; a deeper descendant needs
  // its own parent passed in.
  return from->removeChild(child, removed.put());
}

HRESULT CXmlDocumentHelper::GetNamespaceOfQName(IXMLDOMElement* context, LPCWSTR qualifiedName, BSTR* ns) {
  if (!ns) return E_INVALIDARG;
  *ns = nullptr;
  if (!context || !qualifiedName || !namespaces_) return E_INVALIDARG;
  CBstr prefix;
  if (HRESULT hr = GetPrefixOfQName(qualifiedName, prefix.put()); FAILED(hr)) return hr;
  // The copy gives getURI a terminated, non-null string even when the name has no prefix; the
  // empty string then asks for the default namespace.
  const std::u16string prefixText(prefix.view());
  HRESULT hr = namespaces_->pushNodeContext(context, VARIANT_TRUE);
  if (FAILED(hr)) return hr;
  INT length = 0;
  hr = namespaces_->getURI(prefixText.c_str(), nullptr, nullptr, &length);
  // S_OK is tested instead of SUCCEEDED because an unbound prefix comes back as another success
  // code, which the last branch turns into a failure.
  if (hr == S_OK && length < 0) hr = E_FAIL;
  if (hr == S_OK) {
    CBstr uri;
    *uri.put() = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (!uri.ok()) {
      hr = E_OUTOFMEMORY;
    } else {
      INT size = length + 1;
      hr = namespaces_->getURI(prefixText.c_str(), nullptr, uri.get(), &size);
      if (hr == S_OK) *ns = uri.Detach();
    }
  } else if (SUCCEEDED(hr)) {
    hr = E_FAIL;  // a prefix bound to nothing ("xmlns")
  }
  namespaces_->popContext();
  return hr;
}

HRESULT CXmlDocumentHelper::GetLocalName(LPCWSTR qualifiedName, BSTR* localName) {
  if (!localName) return E_INVALIDARG;
  *localName = nullptr;
  if (!qualifiedName) return E_INVALIDARG;
  const std::u16string_view name = View(qualifiedName);
  const size_t colon = name.find(u':');
  // In "psk:PageMediaSize" the colon is at 3, so the text from 4 on, "PageMediaSize", is returned.
  // Only the first colon splits: "a:b:c" gives "b:c".
  return TextOut(colon == std::u16string_view::npos ? name : name.substr(colon + 1), localName);
}

HRESULT CXmlDocumentHelper::GetPrefixOfQName(LPCWSTR qualifiedName, BSTR* prefix) {
  if (!prefix) return E_INVALIDARG;
  *prefix = nullptr;
  if (!qualifiedName) return E_INVALIDARG;
  const std::u16string_view name = View(qualifiedName);
  const size_t colon = name.find(u':');
  // With the colon at 3, "psk:PageMediaSize" gives "psk". A name starting with a colon gives an
  // empty text, the same as a name without one.
  return TextOut(colon == std::u16string_view::npos ? std::u16string_view() : name.substr(0, colon), prefix);
}

}  // namespace sheetui
