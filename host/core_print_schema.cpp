/*
 * Builds two XML documents about a printer, one of the chosen settings and one of the possible
 * ones, from the feature tables. A Builder makes the nodes through the DOM and keeps the first
 * failure in status_, so the build functions call it straight through and look at the status once,
 * at the end. Parents are added before their children, and Indent runs after the last element
 * because it moves children around. A document reaches the caller only when every step succeeded,
 * and then with one reference.
 */
#include "host/core_print_schema.h"

#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/combase.h"
#include "compat/testing/msxml.h"
#include "host/core_ui/com_ref.h"

namespace kphost {

namespace {

const std::u16string kPsf = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
const std::u16string kPsk = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
const std::u16string kXsi = u"http://www.w3.org/2001/XMLSchema-instance";
const std::u16string kXsd = u"http://www.w3.org/2001/XMLSchema";
constexpr char16_t kDevicePrefix[] = u"ns0000";

// The node type as createNode takes it, a VT_I4 variant; it owns no memory, so nobody has to clear
// it.
VARIANT Element() {
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = NODE_ELEMENT;
  return type;
}

// Builds one document; the first failure stops every later call.
class Builder {
 public:
  // Takes no reference on the document, so the caller's ComRef must outlive the Builder.
  explicit Builder(IXMLDOMDocument2* document) : document_(document) {}
  HRESULT status() const { return status_; }

  // A new psf element `local` appended to `parent` (the document: the root).
  ComRef<IXMLDOMElement> Add(IXMLDOMNode* parent, const char16_t* local) {
    ComRef<IXMLDOMElement> element;
    // A parent is null only when an earlier Add failed, and then this return comes before the
    // parent is used; that lets callers pass get() on without a check.
    if (FAILED(status_)) return element;
    ComRef<IXMLDOMNode> node;
    // The namespace goes with the node, which is why Root declares the other prefixes but not psf.
    Check(document_->createNode(Element(), BstrRef(u"psf:" + std::u16string(local)).get(), BstrRef(kPsf).get(),
                                node.put()));
    if (FAILED(status_)) return element;
    Check(node->QueryInterface(IID_IXMLDOMElement, element.put_void()));
    if (SUCCEEDED(status_)) Check(parent->appendChild(node.get(), nullptr));
    return element;
  }
  void Attribute(IXMLDOMElement* element, const std::u16string& name, const std::u16string& value) {
    if (FAILED(status_) || !element) return;
    // The variant only borrows this BSTR: `text` frees it at the end of the scope, so a
    // VariantClear on `v` would free it twice.
    BstrRef text(value);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.get();
    Check(element->setAttribute(BstrRef(name).get(), v));
  }
  void Text(IXMLDOMElement* element, const std::u16string& text) {
    if (FAILED(status_) || !element) return;
    Check(element->put_text(BstrRef(text).get()));
  }
  // A psf:Value typed `type` (an xsd type) holding `text`.
  void Value(IXMLDOMElement* parent, const char16_t* type, const std::u16string& text) {
    // For four pages per sheet this gives a psf:Value with the xsi:type xsd:integer and the text
    // 4.
    ComRef<IXMLDOMElement> value = Add(parent, u"Value");
    Attribute(value.get(), u"xsi:type", u"xsd:" + std::u16string(type));
    Text(value.get(), text);
  }
  // A psf element `local` named `name`.
  ComRef<IXMLDOMElement> Named(IXMLDOMNode* parent, const char16_t* local, const std::u16string& name) {
    ComRef<IXMLDOMElement> element = Add(parent, local);
    Attribute(element.get(), u"name", name);
    return element;
  }
  // The root `local` with the namespaces declared.
  ComRef<IXMLDOMElement> Root(const char16_t* local, const std::u16string& deviceNamespace) {
    // Prefixes such as psk in psk:PickOne stand inside attribute values and text, where the DOM
    // does not treat them as names, so they need these declarations to resolve.
    ComRef<IXMLDOMElement> root = Add(document_, local);
    Attribute(root.get(), u"xmlns:psk", kPsk);
    Attribute(root.get(), u"xmlns:xsi", kXsi);
    Attribute(root.get(), u"xmlns:xsd", kXsd);
    Attribute(root.get(), u"xmlns:" + std::u16string(kDevicePrefix), deviceNamespace);
    Attribute(root.get(), u"version", u"1");
    return root;
  }
  void PickOne(IXMLDOMElement* feature) {
    ComRef<IXMLDOMElement> selection = Named(feature, u"Property", u"psf:SelectionType");
    Value(selection.get(), u"QName", u"psk:PickOne");
  }
  // An option of the core's N-up: `pages` pages per sheet.
  void NupOption(IXMLDOMElement* feature, int pages) {
    ComRef<IXMLDOMElement> option = Add(feature, u"Option");
    ComRef<IXMLDOMElement> scored = Named(option.get(), u"ScoredProperty", u"psk:PagesPerSheet");
    Value(scored.get(), u"integer", compat::Utf8ToUtf16(std::to_string(pages)));
  }
  // Brings a failure from outside the DOM into status_; it changes nothing after an earlier
  // failure.
  void Fail(HRESULT hr) { Check(hr); }
  // Puts each element child of `element` on a line of its own, indented
  // by two spaces a level (the children are moved behind new texts, in
  // their order).
  void Indent(IXMLDOMElement* element, int depth) {
    // For a feature at depth 1 with one option, the option gets a line break and four spaces
    // before it, and a last text of a line break and two spaces puts the feature's closing tag
    // under its opening one. An element added after this would land behind that last text.
    if (FAILED(status_) || !element) return;
    ComRef<IXMLDOMNodeList> list;
    Check(element->get_childNodes(list.put()));
    LONG count = 0;
    if (SUCCEEDED(status_)) Check(list->get_length(&count));
    if (FAILED(status_)) return;
    bool elements = false;  // an element holding only text keeps it as it is
    for (LONG i = 0; i < count && SUCCEEDED(status_); ++i) {
      ComRef<IXMLDOMNode> child;
      Check(list->get_item(i, child.put()));
      ComRef<IXMLDOMElement> childElement;
      // A child that is no element, such as a text, fails this query; that is expected, so the
      // result does not go through Check.
      if (FAILED(status_) || FAILED(child->QueryInterface(IID_IXMLDOMElement, childElement.put_void()))) continue;
      elements = true;
      Space(element, depth + 1);
      Check(element->appendChild(child.get(), nullptr));
      Indent(childElement.get(), depth + 1);
    }
    if (elements) Space(element, depth);
  }

 private:
  // A text of a line break and `depth` indents at the end of `element`.
  void Space(IXMLDOMElement* element, int depth) {
    if (FAILED(status_)) return;
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = NODE_TEXT;
    ComRef<IXMLDOMNode> text;
    Check(document_->createNode(type, BstrRef(u"").get(), BstrRef(u"").get(), text.put()));
    if (FAILED(status_)) return;
    // Depth 2 gives five characters: the line break that replaces the first space, then four
    // spaces.
    std::u16string line(1 + 2 * static_cast<size_t>(depth), u' ');
    line[0] = u'\n';
    Check(text->put_text(BstrRef(line).get()));
    if (SUCCEEDED(status_)) Check(element->appendChild(text.get(), nullptr));
  }

 public:

 private:
  void Check(HRESULT hr) {
    if (SUCCEEDED(status_) && FAILED(hr)) status_ = hr;
  }
  IXMLDOMDocument2* document_;
  HRESULT status_ = S_OK;
};

// A keyword PageSize becomes ns0000:PageSize, a name in the namespace that Root binds to ns0000.
std::u16string DeviceName(const std::string& keyword) {
  std::u16string name = kDevicePrefix;
  name += u':';
  name += compat::Utf8ToUtf16(keyword);
  return name;
}

}  // namespace

HRESULT NewXmlDocument(IXMLDOMDocument2** document) {
  return compat::CreateXmlObject(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                 reinterpret_cast<void**>(document));
}

HRESULT BuildCorePrintTicket(IPrintCoreHelper& helper, const CoreTables& tables, const DEVMODEW* devmode,
                             DWORD size, const std::u16string& deviceNamespace, IXMLDOMDocument2** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  ComRef<IXMLDOMDocument2> made;
  if (HRESULT hr = NewXmlDocument(made.put()); FAILED(hr)) return hr;
  Builder build(made.get());
  ComRef<IXMLDOMElement> root = build.Root(u"PrintTicket", deviceNamespace);
  ComRef<IXMLDOMElement> nup = build.Named(root.get(), u"Feature", u"psk:JobNUpAllDocumentsContiguously");
  build.NupOption(nup.get(), 1);
  for (const CoreFeature& feature : tables.features) {
    const char* option = nullptr;
    const HRESULT read = helper.GetOption(devmode, size, feature.keyword.c_str(), &option);
    // A success without an option counts as E_FAIL, since DeviceName would otherwise build a
    // string from null. Leaving the loop alone would not fail the build; Fail does.
    if (FAILED(read) || !option) {
      build.Fail(FAILED(read) ? read : E_FAIL);
      break;
    }
    ComRef<IXMLDOMElement> element = build.Named(root.get(), u"Feature", DeviceName(feature.keyword));
    build.Named(element.get(), u"Option", DeviceName(option));
  }
  build.Indent(root.get(), 0);
  // On failure `made` gives the document back at the end of the scope, and the caller keeps the
  // null set above.
  if (FAILED(build.status())) return build.status();
  *document = made.release();
  return S_OK;
}

HRESULT BuildCorePrintCapabilities(const CoreTables& tables, const std::u16string& deviceNamespace,
                                   IXMLDOMDocument2** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  ComRef<IXMLDOMDocument2> made;
  if (HRESULT hr = NewXmlDocument(made.put()); FAILED(hr)) return hr;
  Builder build(made.get());
  ComRef<IXMLDOMElement> root = build.Root(u"PrintCapabilities", deviceNamespace);
  ComRef<IXMLDOMElement> nup = build.Named(root.get(), u"Feature", u"psk:JobNUpAllDocumentsContiguously");
  build.PickOne(nup.get());
  for (int pages : {1, 2, 4, 6, 9, 16}) build.NupOption(nup.get(), pages);
  for (const CoreFeature& feature : tables.features) {
    ComRef<IXMLDOMElement> element = build.Named(root.get(), u"Feature", DeviceName(feature.keyword));
    build.PickOne(element.get());
    // A feature without options still appears, with only its selection type.
    for (const CoreOption& option : feature.options) build.Named(element.get(), u"Option", DeviceName(option.keyword));
  }
  build.Indent(root.get(), 0);
  if (FAILED(build.status())) return build.status();
  *document = made.release();
  return S_OK;
}

std::u16string DocumentText(IXMLDOMNode* document) {
  BstrRef text;
  if (!document || FAILED(document->get_xml(text.put()))) return {};
  return text.text();
}

}  // namespace kphost
