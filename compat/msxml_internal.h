// Inside the XML stand-in (compat/msxml.h): the libxml2 tree behind the DOM
// objects, the access the namespace manager has to a DOM node, the text
// conversions and the namespace scope of libxml2 nodes. Only compat's
// msxml_*.cpp include it.
#pragma once

#include <libxml/tree.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "compat/msxml.h"

namespace compat::xml {

// The DOM and namespace-manager objects alive, for LiveXmlObjects.
extern std::atomic<long> g_liveObjects;

// One document's libxml2 tree and what it owns besides: the nodes that are
// in no tree (made and not inserted, or removed) and the namespaces that
// attributes in no tree refer to. Freed with the last DOM object of it:
// the detached nodes first (libxml2 reads their document when it frees
// them), then the document.
class Tree {
 public:
  // A new empty document.
  Tree();
  // Takes over `doc`.
  explicit Tree(xmlDocPtr doc);
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  xmlDocPtr doc() const { return doc_; }
  xmlNodePtr docNode() const { return reinterpret_cast<xmlNodePtr>(doc_); }
  // A node (or attribute) that now has no parent, or has one again.
  void Detached(xmlNodePtr node) { detached_.insert(node); }
  void Attached(xmlNodePtr node) { detached_.erase(node); }
  // A namespace (`href`, `prefix`) that belongs to no element, for an
  // attribute in no tree; null when the memory is not there.
  xmlNsPtr LooseNamespace(const xmlChar* href, const xmlChar* prefix);

 private:
  xmlDocPtr doc_;
  std::unordered_set<xmlNodePtr> detached_;
  std::vector<xmlNsPtr> loose_;
};
using TreePtr = std::shared_ptr<Tree>;

// {0D6E2B7A-4C1B-4F5E-9A63-2F0C7B1D8E41}: what a DOM node object of the
// stand-in answers to (one reference for the caller, as any interface).
inline constexpr IID IID_XmlNodeAccess = {
    0x0D6E2B7A, 0x4C1B, 0x4F5E, {0x9A, 0x63, 0x2F, 0x0C, 0x7B, 0x1D, 0x8E, 0x41}};

struct XmlNodeAccess : IUnknown {
  virtual xmlNodePtr node() const = 0;
  virtual const TreePtr& tree() const = 0;

 protected:
  ~XmlNodeAccess() = default;
};

// The stand-in's view of a DOM node object: null for null and for objects
// of other implementations. Holds one reference.
class NodeRef {
 public:
  explicit NodeRef(IUnknown* object);
  ~NodeRef();
  NodeRef(const NodeRef&) = delete;
  NodeRef& operator=(const NodeRef&) = delete;
  explicit operator bool() const { return access_ != nullptr; }
  xmlNodePtr node() const { return access_->node(); }
  const TreePtr& tree() const { return access_->tree(); }

 private:
  XmlNodeAccess* access_ = nullptr;
};

// The objects of the two classes, for `iid`: one reference for the caller
// or a failure with `*object` null.
HRESULT MakeDocument(REFIID iid, void** object);
HRESULT MakeNamespaceManager(REFIID iid, void** object);

// UTF-16 to UTF-8; false for an unpaired surrogate (`*bad` gets its index
// when not null).
bool ToUtf8(std::u16string_view text, std::string& out, size_t* bad = nullptr);
std::u16string ToUtf16(const xmlChar* text);
std::u16string ToUtf16(std::string_view text);
// A BSTR argument's text.
inline std::u16string_view BstrView(BSTR text) { return {text ? text : u"", SysStringLen(text)}; }
// A new BSTR; E_OUTOFMEMORY when it cannot be made.
HRESULT NewBstr(std::u16string_view text, BSTR* out);
// True when every character of the UTF-8 `text` may stand in XML 1.0.
bool AllXmlCharacters(std::string_view text);

// The qualified name of an element or attribute as it is written.
std::string QualifiedName(xmlNodePtr node);
// The nearest declaration of `prefix` (null: the default namespace) on
// `element` or its ancestor elements; null when there is none.
xmlNsPtr FindInScope(xmlNodePtr element, const xmlChar* prefix);

}  // namespace compat::xml
