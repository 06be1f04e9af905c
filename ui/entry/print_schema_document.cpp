/*
 * Builds and finds Print Schema elements with the element, attribute and qualified-name calls of
 * the base class. A create call appends the new element first, then writes its attributes or text,
 * and removes it from the parent when one of those steps fails. The output pointer is cleared at
 * the start and set as the last step, so a failed create leaves null there. A find turns namespace
 * and name into the document's prefixed text and compares that with the name attributes.
 */
#include "ui/entry/print_schema_document.h"

#include <string>

#include "framework/platform/text_conv.h"

namespace sheetui {

namespace {

constexpr const WCHAR* kPsf = kPrintSchemaFrameworkNamespace;
constexpr WCHAR kName[] = u"name";

}  // namespace

// For a null parent the pointer returned is the one `holder` keeps, so `holder` must live as long
// as the result is used. Null means the root could not be had.
IXMLDOMElement* CPrintSchemaDocument::ParentOrRoot(IXMLDOMElement* parent, CComPtr<IXMLDOMElement>& holder) {
  if (parent) return parent;
  if (FAILED(GetRoot(holder.put()))) return nullptr;
  return holder.get();
}

// The callers have already replaced or refused a null parent, so `parent` can be used for the
// removal below. A null or empty name is no error here and gives an element without a name
// attribute; callers that need a name check it first.
HRESULT CPrintSchemaDocument::CreateNamed(IXMLDOMElement* parent, LPCWSTR localName, LPCWSTR ns, LPCWSTR name,
                                          IXMLDOMElement** element) {
  if (!element) return E_INVALIDARG;
  *element = nullptr;
  CComPtr<IXMLDOMElement> made;
  HRESULT hr = CreateElement(parent, kPsf, localName, made.put());
  if (FAILED(hr)) return hr;
  if (name && *name) {
    hr = SetQNameAttribute(made.get(), kPsf, kName, ns, name, nullptr);
    if (FAILED(hr)) {
      // The element is in the tree since CreateElement, so dropping `made` alone would leave a
      // nameless element in the document.
      RemoveChild(parent, made.get());
      return hr;
    }
  }
  *element = made.CopyOut();
  return S_OK;
}

HRESULT CPrintSchemaDocument::CreateFeature(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name,
                                            IXMLDOMElement** feature) {
  if (!feature) return E_INVALIDARG;
  *feature = nullptr;
  // CreateNamed would accept the missing name and make a nameless Feature, so it is refused here.
  if (!name || !*name) return E_INVALIDARG;
  CComPtr<IXMLDOMElement> root;
  IXMLDOMElement* in = ParentOrRoot(parent, root);
  if (!in) return E_INVALIDARG;
  return CreateNamed(in, u"Feature", ns, name, feature);
}

HRESULT CPrintSchemaDocument::CreateOption(IXMLDOMElement* parent, LPCWSTR nameNs, LPCWSTR name,
                                           LPCWSTR constrainedNs, LPCWSTR constrained, IXMLDOMElement** option) {
  if (!option) return E_INVALIDARG;
  *option = nullptr;
  if (!parent) return E_INVALIDARG;
  CComPtr<IXMLDOMElement> made;
  HRESULT hr = CreateNamed(parent, u"Option", nameNs, name, made.put());
  if (FAILED(hr)) return hr;
  if (constrained && *constrained) {
    hr = SetQNameAttribute(made.get(), kPsf, u"constrained", constrainedNs, constrained, nullptr);
    if (FAILED(hr)) {
      // The option is already appended and perhaps named at this point. Removing it undoes both
      // steps.
      RemoveChild(parent, made.get());
      return hr;
    }
  }
  *option = made.CopyOut();
  return S_OK;
}

HRESULT CPrintSchemaDocument::CreateProperty(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name,
                                             IXMLDOMElement** property) {
  if (!property) return E_INVALIDARG;
  *property = nullptr;
  if (!name || !*name) return E_INVALIDARG;
  CComPtr<IXMLDOMElement> root;
  IXMLDOMElement* in = ParentOrRoot(parent, root);
  if (!in) return E_INVALIDARG;
  return CreateNamed(in, u"Property", ns, name, property);
}

HRESULT CPrintSchemaDocument::CreateScoredProperty(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name,
                                                   IXMLDOMElement** property) {
  if (!property) return E_INVALIDARG;
  *property = nullptr;
  if (!parent || !name || !*name) return E_INVALIDARG;
  return CreateNamed(parent, u"ScoredProperty", ns, name, property);
}

HRESULT CPrintSchemaDocument::CreateIntegerValue(IXMLDOMElement* parent, LPCWSTR typeNs, LPCWSTR typeName,
                                                 LONG value, IXMLDOMElement** element) {
  // The value becomes plain decimal text, so -210000 is written as "-210000"; the type name is
  // written as given and not checked against it.
  const std::u16string text = Kppf::Utf8ToWide(std::to_string(value));
  return CreateValue(parent, typeNs, typeName, text.c_str(), element);
}

HRESULT CPrintSchemaDocument::CreateValue(IXMLDOMElement* parent, LPCWSTR typeNs, LPCWSTR typeName, LPCWSTR text,
                                          IXMLDOMElement** element) {
  if (!element) return E_INVALIDARG;
  *element = nullptr;
  if (!parent || !text) return E_INVALIDARG;
  CComPtr<IXMLDOMElement> made;
  HRESULT hr = CreateElement(parent, kPsf, u"Value", made.put());
  if (FAILED(hr)) return hr;
  // Without a type name `hr` keeps the success of CreateElement and the text is written to an
  // untyped Value.
  if (typeName && *typeName) hr = SetQNameAttribute(made.get(), kXmlSchemaInstanceNamespace, u"type", typeNs, typeName,
                                                    nullptr);
  // The text is set only after the type succeeded, so a failure of either step arrives in `hr` at
  // the one removal below.
  if (SUCCEEDED(hr)) {
    CBstr content = CBstr::From(text);
    hr = content.ok() ? made->put_text(content.get()) : E_OUTOFMEMORY;
  }
  if (FAILED(hr)) {
    RemoveChild(parent, made.get());
    return hr;
  }
  *element = made.CopyOut();
  return S_OK;
}

HRESULT CPrintSchemaDocument::FindNamed(IXMLDOMElement* parent, LPCWSTR localName, LPCWSTR ns, LPCWSTR name,
                                        IXMLDOMElement** found) {
  if (!found) return E_INVALIDARG;
  *found = nullptr;
  if (!name || !*name) return E_INVALIDARG;
  CBstr wanted;
  // The prefix comes from the document, so the same name is searched as "psk:ISOA4" in one
  // document and "k:ISOA4" in another. A namespace without a prefix there ends the search with an
  // error, not with S_FALSE.
  HRESULT hr = MakeQualifiedName(ns, name, wanted.put());
  if (FAILED(hr)) return hr;
  CComPtr<IXMLDOMNodeList> list;
  if (hr = GetElements(parent, kPsf, localName, list.put()); FAILED(hr)) return hr;
  const std::u16string text(wanted.view());
  return FindByAttribute(list.get(), kName, text.c_str(), found);
}

HRESULT CPrintSchemaDocument::FindFeature(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name,
                                          IXMLDOMElement** feature) {
  return FindNamed(parent, u"Feature", ns, name, feature);
}

HRESULT CPrintSchemaDocument::FindOption(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name, IXMLDOMElement** option) {
  // FindNamed takes a null parent as the root, which would search the whole document for an
  // option. The check comes before FindNamed can clear the output, so it is cleared here.
  if (!parent) {
    if (option) *option = nullptr;
    return E_INVALIDARG;
  }
  return FindNamed(parent, u"Option", ns, name, option);
}

HRESULT CPrintSchemaDocument::GetFirstOption(IXMLDOMElement* parent, IXMLDOMElement** option) {
  return GetElement(parent, kPsf, u"Option", 0, option);
}

HRESULT CPrintSchemaDocument::FindProperty(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name,
                                           IXMLDOMElement** property) {
  return FindNamed(parent, u"Property", ns, name, property);
}

HRESULT CPrintSchemaDocument::FindScoredProperty(IXMLDOMElement* parent, LPCWSTR ns, LPCWSTR name,
                                                 IXMLDOMElement** property) {
  if (!parent) {
    if (property) *property = nullptr;
    return E_INVALIDARG;
  }
  return FindNamed(parent, u"ScoredProperty", ns, name, property);
}

HRESULT CPrintSchemaDocument::GetFirstValue(IXMLDOMElement* parent, IXMLDOMElement** value) {
  return GetElement(parent, kPsf, u"Value", 0, value);
}

}  // namespace sheetui
