// A small layer over the XML DOM for editing the documents the core driver
// hands the PrintTicket provider: qualified names from the prefixes the
// document itself declares, elements found and made by namespace and local
// name, QName-valued attributes, and the parts of qualified names.
//
// Names are given as a namespace URI (null or empty: none) and a local
// name; the helper writes them with the prefix the document declares for
// that namespace on its root element, as the namespace manager reports it,
// never with a prefix of its own. Finding goes through the DOM's
// getElementsByTagName and so matches those qualified names as written
// (compat/msxml.h).
//
// Every operation answers an HRESULT: E_INVALIDARG for a missing required
// argument, E_OUTOFMEMORY for a text that could not be made, otherwise the
// answer of the DOM or namespace-manager call that failed. Objects handed
// out carry one reference for the caller; BSTRs are the caller's to free.
#pragma once

#include "compat/msxml.h"
#include "compat/print_core.h"
#include "ui/entry/com_ptr.h"

namespace sheetui {

class CXmlDocumentHelper {
 public:
  CXmlDocumentHelper() = default;
  CXmlDocumentHelper(const CXmlDocumentHelper&) = delete;
  CXmlDocumentHelper& operator=(const CXmlDocumentHelper&) = delete;
  // 0. Gives back the document, the root and the namespace manager.
  virtual ~CXmlDocumentHelper();

  // 1. Holds `document`, makes the namespace manager through
  // `coreHelper`'s CreateInstanceOfMSXMLObject and takes the document
  // element as the root. On any failure (E_FAIL for a document without an
  // element) nothing is held and the failure is answered.
  virtual HRESULT Init(IXMLDOMDocument2* document, IPrintCoreHelper* coreHelper);
  // 2. "prefix:local" with the prefix declared for `ns` on the root; the
  // local name alone for no namespace or an empty prefix (the default
  // namespace). A namespace the root does not declare fails the call.
  virtual HRESULT MakeQualifiedName(LPCWSTR ns, LPCWSTR localName, BSTR* qualified);
  // 3. How many elements below `element` GetElements finds.
  virtual HRESULT CountElements(IXMLDOMElement* element, LPCWSTR ns, LPCWSTR localName, LONG* count);
  // 4. A new element (`ns`, `localName`) appended to `parent`.
  virtual HRESULT CreateElement(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR localName, IXMLDOMElement** element);
  // 5. Sets on `element` the attribute (`attributeNs`, `attributeName`)
  // whose value is the qualified name of (`valueNs`, `valueLocalName`),
  // replacing one of the same name. An attribute of the element's own
  // namespace (Print Schema's "name" and "constrained") or of none is
  // written without a prefix, one of another namespace (xsi:type) with the
  // prefix the root declares for it. `attribute` may be null.
  virtual HRESULT SetQNameAttribute(IXMLDOMElement* element, LPCWSTR attributeNs, LPCWSTR attributeName,
                                    LPCWSTR valueNs, LPCWSTR valueLocalName, IXMLDOMAttribute** attribute);
  // 6. The root element.
  virtual HRESULT GetRoot(IXMLDOMElement** root);
  // 7. The element at `index` of those GetElements finds below `element`;
  // S_FALSE and null past the end.
  virtual HRESULT GetElement(IXMLDOMElement* element, LPCWSTR ns, LPCWSTR localName, LONG index,
                             IXMLDOMElement** found);
  // 8. The attribute `name` (a qualified name as written) of `element`;
  // S_FALSE and null when it has none.
  virtual HRESULT GetAttribute(IXMLDOMElement* element, LPCWSTR name, IXMLDOMAttribute** attribute);
  // 9. The elements below `element` (null: the root) whose name is the
  // qualified name of (`ns`, `localName`), in document order.
  virtual HRESULT GetElements(IXMLDOMElement* element, LPCWSTR ns, LPCWSTR localName, IXMLDOMNodeList** list);
  // 10. The first element of `list` whose attribute `attributeName` has
  // exactly the text `value`; elements without that attribute are passed
  // over. S_FALSE and null when none has.
  virtual HRESULT FindByAttribute(IXMLDOMNodeList* list, LPCWSTR attributeName, LPCWSTR value,
                                  IXMLDOMElement** found);
  // 11. Takes `child` out of `parent` (null: the root). The caller's
  // reference of `child` stays the caller's.
  virtual HRESULT RemoveChild(IXMLDOMElement* parent, IXMLDOMElement* child);
  // 12. The namespace URI the prefix of `qualifiedName` stands for in the
  // scope of `context` (the default namespace for a name without one; an
  // empty text when there is none).
  virtual HRESULT GetNamespaceOfQName(IXMLDOMElement* context, LPCWSTR qualifiedName, BSTR* ns);
  // 13. The part after the first ':', or the whole name.
  virtual HRESULT GetLocalName(LPCWSTR qualifiedName, BSTR* localName);
  // 14. The part before the first ':', or an empty text.
  virtual HRESULT GetPrefixOfQName(LPCWSTR qualifiedName, BSTR* prefix);

 protected:
  IXMLDOMDocument2* document() const { return document_.get(); }

 private:
  // The prefix the root declares for `ns` (index 0): asked for its length,
  // then into a BSTR of that length; the context pushed for it is popped
  // on every path.
  HRESULT LookupPrefix(LPCWSTR ns, CBstr& prefix);
  void ReleaseAll();

  CComPtr<IXMLDOMDocument2> document_;
  CComPtr<IXMLDOMElement> root_;
  CComPtr<IMXNamespaceManager> namespaces_;
};

}  // namespace sheetui
