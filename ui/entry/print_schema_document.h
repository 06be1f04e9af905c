// The Print Schema on top of the XML document helper: the framework's
// elements Feature, Option, Property, ScoredProperty and Value, made and
// found by the QName of their "name" attribute, with typed values.
//
// Every element named here is in the Print Schema framework namespace
// (psf), written with the prefix the document declares for it. An element
// is named by its "name" attribute, whose value is the qualified name of
// the namespace and name given (written with the prefix the document
// declares for that namespace). A made element is appended to its parent;
// when naming or filling it fails it is taken out again, so a failed call
// leaves the document as it was. "Parent or root": a null parent stands
// for the document's root element.
#pragma once

#include "ui/entry/xml_document_helper.h"

namespace sheetui {

// The namespaces of the published Print Schema and of XML Schema.
inline constexpr WCHAR kPrintSchemaFrameworkNamespace[] =
    u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr WCHAR kPrintSchemaKeywordsNamespace[] =
    u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr WCHAR kXmlSchemaNamespace[] = u"http://www.w3.org/2001/XMLSchema";
inline constexpr WCHAR kXmlSchemaInstanceNamespace[] = u"http://www.w3.org/2001/XMLSchema-instance";

class CPrintSchemaDocument : public CXmlDocumentHelper {
 public:
  CPrintSchemaDocument() = default;

  // 15. A psf:Feature named (`ns`, `name`) in `parent` or the root.
  virtual HRESULT CreateFeature(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name, IXMLDOMElement** feature);
  // 16. A psf:Option in `parent`, named when `name` is given, with its
  // "constrained" attribute when `constrained` is given.
  virtual HRESULT CreateOption(IXMLDOMElement* parent, LPCWSTR nameNs, LPCWSTR name, LPCWSTR constrainedNs,
                               LPCWSTR constrained, IXMLDOMElement** option);
  // 17. A psf:Property named (`ns`, `name`) in `parent` or the root.
  virtual HRESULT CreateProperty(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name, IXMLDOMElement** property);
  // 18. A psf:ScoredProperty named (`ns`, `name`) in `parent`.
  virtual HRESULT CreateScoredProperty(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name,
                                       IXMLDOMElement** property);
  // 19. CreateValue with the decimal text of `value`.
  virtual HRESULT CreateIntegerValue(IXMLDOMElement* parent, LPCWSTR typeNs, LPCWSTR typeName, LONG value,
                                     IXMLDOMElement** element);
  // 20. A psf:Value in `parent` holding `text` (escaped by the DOM), with
  // the xsi:type attribute (`typeNs`, `typeName`) when a type is given.
  virtual HRESULT CreateValue(IXMLDOMElement* parent, LPCWSTR typeNs, LPCWSTR typeName, LPCWSTR text,
                              IXMLDOMElement** element);
  // 21. The first psf:Feature below `parent` or the root named (`ns`,
  // `name`); S_FALSE and null when there is none. 22, 24, 25: the same for
  // psf:Option, psf:Property and psf:ScoredProperty.
  virtual HRESULT FindFeature(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name, IXMLDOMElement** feature);
  virtual HRESULT FindOption(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name, IXMLDOMElement** option);
  // 23. The first psf:Option below `parent`; S_FALSE and null when none.
  virtual HRESULT GetFirstOption(IXMLDOMElement* parent, IXMLDOMElement** option);
  virtual HRESULT FindProperty(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name, IXMLDOMElement** property);
  virtual HRESULT FindScoredProperty(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name, IXMLDOMElement** property);
  // 26. The first psf:Value below `parent`; S_FALSE and null when none.
  virtual HRESULT GetFirstValue(IXMLDOMElement* parent, IXMLDOMElement** value);

 private:
  // A psf element `localName` in `parent`, named when `name` is given.
  HRESULT CreateNamed(IXMLDOMElement* parent, LPCWSTR localName, LPCWSTR ns, LPCWSTR name,
                      IXMLDOMElement** element);
  // The psf element `localName` below `parent` named (`ns`, `name`).
  HRESULT FindNamed(IXMLDOMElement* parent, LPCWSTR localName, LPCWSTR ns, LPCWSTR name, IXMLDOMElement** found);
  // `parent`, or the root for null (held by `holder`).
  IXMLDOMElement* ParentOrRoot(IXMLDOMElement* parent, CComPtr<IXMLDOMElement>& holder);
};

}  // namespace sheetui
