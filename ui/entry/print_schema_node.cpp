/*
 * Reads and edits a print schema tree one element at a time: a method checks that it has a helper
 * and an element, hands its element to the document helper, and wraps or removes the element that
 * comes back. Control runs downwards from the root to features, options, properties and values,
 * each new wrapper getting the same raw helper pointer and its own element reference. Wrap and
 * Remove judge the helper's HRESULT, so the find and create methods pass it on untested. Text
 * leaves through CopyText, except the two name parts, which are handed out as BSTRs.
 */
#include "ui/entry/print_schema_node.h"

#include <string>
#include <string_view>

namespace sheetui {

namespace {

constexpr const WCHAR* kPsf = kPrintSchemaFrameworkNamespace;

// The buffer rule of the wrappers.
bool CopyText(std::u16string_view text, WCHAR* buffer, DWORD* size) {
  if (!size) return false;
  // Counts the NUL: for the two characters of "A4" needed is 3, so a *size of 2 becomes 3 and
  // nothing is copied, while 3 or more succeeds and leaves *size as it was.
  const size_t needed = text.size() + 1;
  // A length that a DWORD cannot hold would be cut short by the cast below and reported too small,
  // so it fails with *size untouched.
  if (needed > 0xFFFFFFFFu) return false;
  // A null buffer takes this path whatever *size says, so a caller can ask for the length without
  // clearing *size first.
  if (!buffer || *size < needed) {
    *size = static_cast<DWORD>(needed);
    return false;
  }
  text.copy(buffer, text.size());
  // The view's copy() writes no terminator, so the NUL is stored separately.
  buffer[text.size()] = 0;
  return true;
}

// A wrapper of the element a helper call found or made; null when it
// found or made none.
template <class Node>
std::unique_ptr<Node> Wrap(CPrintSchemaDocument* helper, HRESULT hr, const CComPtr<IXMLDOMElement>& element) {
  // S_FALSE passes SUCCEEDED but counts as no element here, hence the comparison with S_OK. The
  // pointer is tested too, so a wrapper made here has an element.
  if (hr != S_OK || !element) return nullptr;
  return std::make_unique<Node>(helper, element.get());
}

// The text of an element or attribute.
bool TextOf(IXMLDOMNode* node, CBstr& text) { return node && SUCCEEDED(node->get_text(text.put())); }

}  // namespace

// --- every wrapper -------------------------------------------------------

bool CPrintSchemaNode::GetQualifiedName(LPCWSTR ns, LPCWSTR localName, WCHAR* buffer, DWORD* size) {
  // Only the helper is needed: the name is made from the document, not from the wrapped element,
  // so element_ is not tested.
  if (!helper_ || !size) return false;
  CBstr name;
  if (FAILED(helper_->MakeQualifiedName(ns, localName, name.put()))) return false;
  return CopyText(name.view(), buffer, size);
}

// Shared by the root and feature wrappers, whose add and find methods pass the helper's result
// straight in.
std::unique_ptr<CPrintSchemaFeatureNode> CPrintSchemaNode::Feature(HRESULT hr, CComPtr<IXMLDOMElement>& element) {
  return Wrap<CPrintSchemaFeatureNode>(helper_, hr, element);
}

// Second half of a find-then-remove pair; `found` is the search's HRESULT. The search may reach
// deeper than the removal, so a match nested inside another child is found and yet gives false.
bool CPrintSchemaNode::Remove(HRESULT found, IXMLDOMElement* child) {
  if (found != S_OK || !child) return false;
  // helper_ and element_ are not tested, since the callers pass ready() before they search.
  return SUCCEEDED(helper_->RemoveChild(element_.get(), child));
}

// The DOM moves an element that already has a parent, so `node` goes on wrapping the same element
// at its new place. Appending an ancestor of this element fails in the DOM and gives false.
bool CPrintSchemaNode::Append(const CPrintSchemaNode& node) {
  if (!ready() || !node.GetElement()) return false;
  // The null second argument declines the returned child, which would otherwise carry a reference
  // to release.
  return SUCCEEDED(element_->appendChild(node.GetElement(), nullptr));
}

// --- the root ------------------------------------------------------------

CPrintSchemaRootNode::CPrintSchemaRootNode(IXMLDOMDocument2* document, IPrintCoreHelper* coreHelper)
    : CPrintSchemaNode(nullptr, nullptr), document_(std::make_unique<CPrintSchemaDocument>()) {
  // The base class is constructed before document_ exists, so it starts with two nulls and the
  // helper pointer is filled in here.
  helper_ = document_.get();
  // init_ keeps Init's answer alone: when Init succeeds and GetRoot fails, initResult() still
  // reports success although ready() is false.
  init_ = document_->Init(document, coreHelper);
  if (SUCCEEDED(init_) && FAILED(document_->GetRoot(element_.put()))) element_.Reset();
}

// Member destruction alone would run the other way round: document_ belongs to this class and goes
// before the base's element_.
CPrintSchemaRootNode::~CPrintSchemaRootNode() {
  // The element goes back before the helper that found it.
  element_.Reset();
}

// Dropping the returned wrapper gives up a reference only; the new feature stays in the tree.
std::unique_ptr<CPrintSchemaFeatureNode> CPrintSchemaRootNode::AddFeature(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> made;
  const HRESULT hr = helper_->CreateFeature(element_.get(), ns, name, made.put());
  return Feature(hr, made);
}

std::unique_ptr<CPrintSchemaFeatureNode> CPrintSchemaRootNode::FindFeature(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper_->FindFeature(element_.get(), ns, name, found.put());
  return Feature(hr, found);
}

// Takes out one feature per call, so a name that occurs twice needs a second call.
bool CPrintSchemaRootNode::RemoveFeature(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return false;
  CComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper_->FindFeature(element_.get(), ns, name, found.put());
  return Remove(hr, found.get());
}

bool CPrintSchemaRootNode::AppendNode(const CPrintSchemaNode& node) { return Append(node); }

// --- features ------------------------------------------------------------

bool CPrintSchemaFeatureNode::SetName(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return false;
  CComPtr<IXMLDOMAttribute> attribute;
  // The attribute is looked up but not created, so an unnamed feature is left alone, unlike in
  // CPrintSchemaOptionNode::SetName.
  if (helper_->GetAttribute(element_.get(), u"name", attribute.put()) != S_OK || !attribute) return false;
  CBstr qualified;
  if (FAILED(helper_->MakeQualifiedName(ns, name, qualified.put()))) return false;
  // put_text replaces the whole value, prefix included, so it needs the qualified name and not
  // `name` alone.
  return SUCCEEDED(attribute->put_text(qualified.get()));
}

std::unique_ptr<CPrintSchemaFeatureNode> CPrintSchemaFeatureNode::AddFeature(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> made;
  const HRESULT hr = helper_->CreateFeature(element_.get(), ns, name, made.put());
  return Feature(hr, made);
}

std::unique_ptr<CPrintSchemaFeatureNode> CPrintSchemaFeatureNode::FindFeature(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper_->FindFeature(element_.get(), ns, name, found.put());
  return Feature(hr, found);
}

// A match nested in a sub-feature has to be removed through that sub-feature's wrapper, since
// element_ is the parent given to RemoveChild.
bool CPrintSchemaFeatureNode::RemoveFeature(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return false;
  CComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper_->FindFeature(element_.get(), ns, name, found.put());
  return Remove(hr, found.get());
}

bool CPrintSchemaFeatureNode::AppendNode(const CPrintSchemaNode& node) { return Append(node); }

// No value is passed on; the returned wrapper's Add...Value methods supply it.
std::unique_ptr<CPrintSchemaPropertyNode> CPrintSchemaFeatureNode::AddProperty(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> made;
  const HRESULT hr = helper_->CreateProperty(element_.get(), ns, name, made.put());
  return Wrap<CPrintSchemaPropertyNode>(helper_, hr, made);
}

std::unique_ptr<CPrintSchemaOptionNode> CPrintSchemaFeatureNode::AddOption(LPCWSTR nameNs, LPCWSTR name,
                                                                           LPCWSTR constrainedNs,
                                                                           LPCWSTR constrained) {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> made;
  const HRESULT hr = helper_->CreateOption(element_.get(), nameNs, name, constrainedNs, constrained, made.put());
  return Wrap<CPrintSchemaOptionNode>(helper_, hr, made);
}

std::unique_ptr<CPrintSchemaOptionNode> CPrintSchemaFeatureNode::FindOption(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper_->FindOption(element_.get(), ns, name, found.put());
  return Wrap<CPrintSchemaOptionNode>(helper_, hr, found);
}

// Takes no name, so it also reaches an option whose name is unknown or absent; GetOptionName on
// the result can then read it.
std::unique_ptr<CPrintSchemaOptionNode> CPrintSchemaFeatureNode::GetFirstOption() {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper_->GetFirstOption(element_.get(), found.put());
  return Wrap<CPrintSchemaOptionNode>(helper_, hr, found);
}

bool CPrintSchemaFeatureNode::RemoveOption(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return false;
  CComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper_->FindOption(element_.get(), ns, name, found.put());
  return Remove(hr, found.get());
}

// Each success brings the next option to the front, so repeating the call until it answers false
// removes the direct options, ending early at a nested match or a failed call.
bool CPrintSchemaFeatureNode::RemoveFirstOption() {
  if (!ready()) return false;
  CComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper_->GetFirstOption(element_.get(), found.put());
  return Remove(hr, found.get());
}

// --- options -------------------------------------------------------------

std::unique_ptr<CPrintSchemaPropertyNode> CPrintSchemaOptionNode::AddScoredProperty(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> made;
  const HRESULT hr = helper_->CreateScoredProperty(element_.get(), ns, name, made.put());
  return Wrap<CPrintSchemaPropertyNode>(helper_, hr, made);
}

std::unique_ptr<CPrintSchemaPropertyNode> CPrintSchemaOptionNode::FindScoredProperty(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper_->FindScoredProperty(element_.get(), ns, name, found.put());
  return Wrap<CPrintSchemaPropertyNode>(helper_, hr, found);
}

// SetName ignores this answer, so a missing property must remain an ordinary false with nothing
// changed.
bool CPrintSchemaOptionNode::RemoveScoredProperty(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return false;
  CComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper_->FindScoredProperty(element_.get(), ns, name, found.put());
  return Remove(hr, found.get());
}

bool CPrintSchemaOptionNode::GetOptionName(WCHAR* buffer, DWORD* size) {
  if (!ready() || !size) return false;
  CComPtr<IXMLDOMAttribute> attribute;
  CBstr text;
  if (helper_->GetAttribute(element_.get(), u"name", attribute.put()) == S_OK && attribute) {
    // An attribute that exists decides the result: if its text cannot be read, there is no
    // fallback to the scored property.
    if (!TextOf(attribute.get(), text)) return false;
    return CopyText(text.view(), buffer, size);
  }
  auto property = FindScoredProperty(kPsf, u"OptionName");
  // A missing property and a property without a value both end as a null `value`, and so in false.
  auto value = property ? property->GetFirstValue() : nullptr;
  if (!value || !TextOf(value->GetElement(), text)) return false;
  return CopyText(text.view(), buffer, size);
}

bool CPrintSchemaOptionNode::GetNameParts(BSTR* ns, BSTR* localName) {
  if (!ns || !localName) return false;
  *ns = *localName = nullptr;
  if (!ready()) return false;
  CComPtr<IXMLDOMAttribute> attribute;
  CBstr text;
  if (helper_->GetAttribute(element_.get(), u"name", attribute.put()) != S_OK || !TextOf(attribute.get(), text))
    return false;
  // The helper calls below take NUL-terminated strings, which a view does not promise; the copy
  // provides c_str().
  const std::u16string qualified(text.view());
  CBstr uri, local;
  // The prefix is resolved from this element because it may stand for another URI elsewhere in the
  // tree. For ns0:A4 the parts are the URI bound to ns0 here and A4.
  if (FAILED(helper_->GetNamespaceOfQName(element_.get(), qualified.c_str(), uri.put()))) return false;
  // Both parts stay in local CBstrs until both calls have succeeded; a failure here frees `uri`
  // and leaves the outputs null.
  if (FAILED(helper_->GetLocalName(qualified.c_str(), local.put()))) return false;
  *ns = uri.Detach();
  *localName = local.Detach();
  return true;
}

bool CPrintSchemaOptionNode::SetName(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return false;
  CComPtr<IXMLDOMAttribute> attribute;
  if (helper_->GetAttribute(element_.get(), u"name", attribute.put()) == S_OK && attribute) {
    CBstr qualified;
    if (FAILED(helper_->MakeQualifiedName(ns, name, qualified.put()))) return false;
    // A psf:OptionName property, if there is one, stays in this case; GetOptionName prefers the
    // attribute and does not show it.
    return SUCCEEDED(attribute->put_text(qualified.get()));
  }
  // The attribute is set before the old property goes, so a failure here leaves the option with
  // its earlier name.
  if (FAILED(helper_->SetQNameAttribute(element_.get(), kPsf, u"name", ns, name, nullptr))) return false;
  // The answer is ignored, as an option that had no name has nothing to remove.
  RemoveScoredProperty(kPsf, u"OptionName");
  return true;
}

// --- properties and values -----------------------------------------------

std::unique_ptr<CPrintSchemaValueNode> CPrintSchemaPropertyNode::AddStringValue(LPCWSTR text) {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> made;
  const HRESULT hr = helper_->CreateValue(element_.get(), kXmlSchemaNamespace, u"string", text, made.put());
  return Wrap<CPrintSchemaValueNode>(helper_, hr, made);
}

std::unique_ptr<CPrintSchemaValueNode> CPrintSchemaPropertyNode::AddQNameValue(LPCWSTR ns, LPCWSTR name) {
  if (!ready()) return nullptr;
  CBstr qualified;
  // A QName value is prefixed text, so the pair is turned into the document's qualified name
  // first; if that fails, no value is created.
  if (FAILED(helper_->MakeQualifiedName(ns, name, qualified.put()))) return nullptr;
  const std::u16string text(qualified.view());
  CComPtr<IXMLDOMElement> made;
  const HRESULT hr = helper_->CreateValue(element_.get(), kXmlSchemaNamespace, u"QName", text.c_str(), made.put());
  return Wrap<CPrintSchemaValueNode>(helper_, hr, made);
}

std::unique_ptr<CPrintSchemaValueNode> CPrintSchemaPropertyNode::AddIntegerValue(LONG value) {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> made;
  const HRESULT hr = helper_->CreateIntegerValue(element_.get(), kXmlSchemaNamespace, u"integer", value, made.put());
  return Wrap<CPrintSchemaValueNode>(helper_, hr, made);
}

std::unique_ptr<CPrintSchemaValueNode> CPrintSchemaPropertyNode::GetFirstValue() {
  if (!ready()) return nullptr;
  CComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper_->GetFirstValue(element_.get(), found.put());
  return Wrap<CPrintSchemaValueNode>(helper_, hr, found);
}

// The Add...Value methods do not call this, so a caller replacing a value removes the old one
// itself.
bool CPrintSchemaPropertyNode::RemoveFirstValue() {
  if (!ready()) return false;
  CComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper_->GetFirstValue(element_.get(), found.put());
  return Remove(hr, found.get());
}

bool CPrintSchemaValueNode::GetText(WCHAR* buffer, DWORD* size) {
  if (!ready() || !size) return false;
  CBstr text;
  if (!TextOf(element_.get(), text)) return false;
  // An empty text still needs a *size of 1, for the NUL.
  return CopyText(text.view(), buffer, size);
}

}  // namespace sheetui
