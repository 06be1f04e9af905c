// Wrappers of single Print Schema elements over CPrintSchemaDocument: the
// document's root, a Feature, an Option, a Property or ScoredProperty, a
// Value. Each holds one reference of its element.
//
// The root wrapper owns the document helper; every other wrapper borrows
// it from the root wrapper it came from, which must outlive it. Operations
// that find or make answer a new wrapper (null when nothing was found or a
// call failed); operations that remove answer true when something was
// removed, and removal is of a direct child of the wrapped element.
// Names are given as a namespace URI and a local name, as the document
// helper takes them.
//
// Text buffers follow one rule: `*size` is the buffer's size in characters;
// when it is below the text's length plus one, `*size` becomes that and the
// answer is false (nothing copied); otherwise the text is copied with its
// NUL and the answer is true. `buffer` may be null when `*size` is 0.
#pragma once

#include <memory>

#include "compat/msxml.h"
#include "compat/print_core.h"
#include "ui/entry/com_ptr.h"
#include "ui/entry/print_schema_document.h"

namespace sheetui {

class CPrintSchemaFeatureNode;
class CPrintSchemaOptionNode;
class CPrintSchemaPropertyNode;
class CPrintSchemaValueNode;

class CPrintSchemaNode {
 public:
  CPrintSchemaNode(const CPrintSchemaNode&) = delete;
  CPrintSchemaNode& operator=(const CPrintSchemaNode&) = delete;
  // 0. Gives back the element.
  virtual ~CPrintSchemaNode() = default;
  // 1. The qualified name of (`ns`, `localName`) in the document, by the
  // buffer rule; false also when it cannot be made.
  virtual bool GetQualifiedName(LPCWSTR ns, LPCWSTR localName, WCHAR* buffer, DWORD* size);
  // 2. The wrapped element (the wrapper's reference; null for a root
  // wrapper whose document could not be wrapped).
  virtual IXMLDOMElement* GetElement() const { return element_.get(); }
  // 3. The document helper.
  virtual CPrintSchemaDocument* GetHelper() const { return helper_; }

 protected:
  // Takes a reference of `element`.
  CPrintSchemaNode(CPrintSchemaDocument* helper, IXMLDOMElement* element) : helper_(helper), element_(element) {}
  bool ready() const { return helper_ && element_; }
  // The children of the wrapped element that the helper finds or makes.
  std::unique_ptr<CPrintSchemaFeatureNode> Feature(HRESULT hr, CComPtr<IXMLDOMElement>& element);
  bool Remove(HRESULT found, IXMLDOMElement* child);
  bool Append(const CPrintSchemaNode& node);

  CPrintSchemaDocument* helper_;
  CComPtr<IXMLDOMElement> element_;
};

class CPrintSchemaRootNode : public CPrintSchemaNode {
 public:
  // Wraps the root element of `document` with a document helper of its own
  // made with `coreHelper`. When the helper's Init fails (no namespace
  // manager, no root element) the wrapper has no element and its
  // operations do nothing.
  CPrintSchemaRootNode(IXMLDOMDocument2* document, IPrintCoreHelper* coreHelper);
  ~CPrintSchemaRootNode() override;
  // The answer of the helper's Init.
  HRESULT initResult() const { return init_; }

  // 4. A new psf:Feature named (`ns`, `name`) at the end of the root.
  std::unique_ptr<CPrintSchemaFeatureNode> AddFeature(LPCWSTR ns, LPCWSTR name);
  // 5. The first psf:Feature below the root with that name.
  std::unique_ptr<CPrintSchemaFeatureNode> FindFeature(LPCWSTR ns, LPCWSTR name);
  // 6. Removes the feature FindFeature finds, when it is a child of the root.
  bool RemoveFeature(LPCWSTR ns, LPCWSTR name);
  // 7. Appends `node`'s element to the root (moving it when it is in the
  // tree).
  bool AppendNode(const CPrintSchemaNode& node);

 private:
  std::unique_ptr<CPrintSchemaDocument> document_;
  HRESULT init_ = E_FAIL;
};

class CPrintSchemaFeatureNode : public CPrintSchemaNode {
 public:
  CPrintSchemaFeatureNode(CPrintSchemaDocument* helper, IXMLDOMElement* element)
      : CPrintSchemaNode(helper, element) {}

  // 4. Sets the text of the existing "name" attribute to the qualified name
  // of (`ns`, `name`); false when there is none.
  bool SetName(LPCWSTR ns, LPCWSTR name);
  // 5-8. Sub-features, as the root's.
  std::unique_ptr<CPrintSchemaFeatureNode> AddFeature(LPCWSTR ns, LPCWSTR name);
  std::unique_ptr<CPrintSchemaFeatureNode> FindFeature(LPCWSTR ns, LPCWSTR name);
  bool RemoveFeature(LPCWSTR ns, LPCWSTR name);
  bool AppendNode(const CPrintSchemaNode& node);
  // 9. A new psf:Property named (`ns`, `name`).
  std::unique_ptr<CPrintSchemaPropertyNode> AddProperty(LPCWSTR ns, LPCWSTR name);
  // 10. A new psf:Option, named and constrained when those are given.
  std::unique_ptr<CPrintSchemaOptionNode> AddOption(LPCWSTR nameNs, LPCWSTR name, LPCWSTR constrainedNs,
                                                    LPCWSTR constrained);
  // 11. The first psf:Option below the feature with that name.
  std::unique_ptr<CPrintSchemaOptionNode> FindOption(LPCWSTR ns, LPCWSTR name);
  // 12. The first psf:Option below the feature.
  std::unique_ptr<CPrintSchemaOptionNode> GetFirstOption();
  // 13, 14. Removes the option FindOption or GetFirstOption finds.
  bool RemoveOption(LPCWSTR ns, LPCWSTR name);
  bool RemoveFirstOption();
};

class CPrintSchemaOptionNode : public CPrintSchemaNode {
 public:
  CPrintSchemaOptionNode(CPrintSchemaDocument* helper, IXMLDOMElement* element) : CPrintSchemaNode(helper, element) {}

  // 4. A new psf:ScoredProperty named (`ns`, `name`).
  std::unique_ptr<CPrintSchemaPropertyNode> AddScoredProperty(LPCWSTR ns, LPCWSTR name);
  // 5. The first psf:ScoredProperty below the option with that name.
  std::unique_ptr<CPrintSchemaPropertyNode> FindScoredProperty(LPCWSTR ns, LPCWSTR name);
  // 6. Removes it.
  bool RemoveScoredProperty(LPCWSTR ns, LPCWSTR name);
  // 7. The text of the "name" attribute or, without one, of the first
  // psf:Value of the scored property psf:OptionName, by the buffer rule;
  // false also when there is neither.
  bool GetOptionName(WCHAR* buffer, DWORD* size);
  // 8. The namespace (in the option's scope) and the local name of the
  // "name" attribute's QName; the BSTRs are the caller's. False without
  // one.
  bool GetNameParts(BSTR* ns, BSTR* localName);
  // 9. Names the option (`ns`, `name`): a new "name" attribute, with the
  // psf:OptionName scored property removed, or the text of the one it has.
  bool SetName(LPCWSTR ns, LPCWSTR name);
};

// A psf:Property or psf:ScoredProperty.
class CPrintSchemaPropertyNode : public CPrintSchemaNode {
 public:
  CPrintSchemaPropertyNode(CPrintSchemaDocument* helper, IXMLDOMElement* element)
      : CPrintSchemaNode(helper, element) {}

  // 4-6. A new psf:Value typed xsd:string with `text`, xsd:QName with the
  // qualified name of (`ns`, `name`), xsd:integer with `value`.
  std::unique_ptr<CPrintSchemaValueNode> AddStringValue(LPCWSTR text);
  std::unique_ptr<CPrintSchemaValueNode> AddQNameValue(LPCWSTR ns, LPCWSTR name);
  std::unique_ptr<CPrintSchemaValueNode> AddIntegerValue(LONG value);
  // 7. The first psf:Value below the property.
  std::unique_ptr<CPrintSchemaValueNode> GetFirstValue();
  // 8. Removes it.
  bool RemoveFirstValue();
};

class CPrintSchemaValueNode : public CPrintSchemaNode {
 public:
  CPrintSchemaValueNode(CPrintSchemaDocument* helper, IXMLDOMElement* element) : CPrintSchemaNode(helper, element) {}

  // 4. The element's text, by the buffer rule.
  bool GetText(WCHAR* buffer, DWORD* size);
};

}  // namespace sheetui
