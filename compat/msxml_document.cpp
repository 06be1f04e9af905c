// The XML DOM of compat/msxml.h over libxml2's tree.
//
// Every node object holds the Tree of its document and one libxml2 node.
// Nodes are never freed while the Tree lives, so a node object stays valid
// whatever happens to its node: a node taken out of the tree (or made and
// not inserted) is remembered by the Tree and freed with it.
//
// Namespaces. libxml2 gives each element and attribute a pointer to the
// declaration (xmlNs) it is in, and each element the declarations written
// on it (nsDef). The objects keep two rules:
//   - a node in the document's tree refers to the nearest declaration of
//     its prefix above or on it;
//   - a subtree that is in no tree refers only to declarations inside it,
//     and an attribute in no tree to a loose declaration of its Tree.
// A declaration the stand-in adds to keep them ("implicit": a node made
// with a namespace, a subtree taken out) is marked in its _private field,
// and dropped again when the subtree is inserted where the same prefix is
// bound to the same namespace already. Declarations that were loaded stay
// as they were written.
//
// libxml2 calls that would free a node behind an object (the text merge of
// xmlAddChild, the content setters of elements and attributes) are not
// used: children are linked and unlinked here.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "compat/msxml.h"
#include "compat/msxml_internal.h"
#include "compat/testing/combase.h"
#include "compat/testing/msxml.h"

namespace compat::xml {

// Counts the live node, list and parse-error objects: the Counted constructor adds one and its
// destructor takes one off. A Tree or a libxml2 node does not show up here; only COM objects do.
std::atomic<long> g_liveObjects{0};

namespace {

// libxml2 spells its UTF-8 text as unsigned char, so X and C only change the pointer type. Neither
// copies, so the result lives exactly as long as the text it was given.
const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const char* C(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// The mark of an implicit declaration.
char g_implicitMark;

// call_once makes a second thread wait until xmlInitParser has returned, so no caller goes on with
// a half-initialised library. MakeDocument and loadXML both call this before they touch a tree.
void EnsureLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// Keeps libxml2's generic error output (which goes to standard error) off
// the calling thread for the guard's lifetime.
void NoGenericError(void*, const char*, ...) {}
class QuietErrors {
 public:
  // The handler and its context are saved as a pair and put back as a pair by the destructor, so
  // guards may nest and an application's own handler survives a load or a get_xml.
  QuietErrors() : saved_(xmlGenericError), savedContext_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, &NoGenericError);
  }
  ~QuietErrors() { xmlSetGenericErrorFunc(savedContext_, saved_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  xmlGenericErrorFunc saved_;
  void* savedContext_;
};

// Frees what libxml2 allocated.
struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
using OwnedXmlText = std::unique_ptr<xmlChar, XmlFree>;

bool IsElement(xmlNodePtr node) { return node && node->type == XML_ELEMENT_NODE; }
bool IsAttribute(xmlNodePtr node) { return node && node->type == XML_ATTRIBUTE_NODE; }
// These casts rest on xmlAttr and xmlNode starting with the same fields: type, name, children,
// last, parent, next, prev, doc and then ns. Through a cast pointer only those may be read;
// properties and nsDef exist on elements alone, so check IsElement before using them.
xmlAttrPtr AsAttribute(xmlNodePtr node) { return reinterpret_cast<xmlAttrPtr>(node); }
xmlNodePtr AsNode(xmlAttrPtr attribute) { return reinterpret_cast<xmlNodePtr>(attribute); }

// Only the address of g_implicitMark counts, its value is never read. libxml2 leaves _private null
// in declarations it makes, so those that came from a loaded text do not match.
bool IsImplicit(xmlNsPtr ns) { return ns->_private == &g_implicitMark; }
// "xml" is bound without being written on an element, so walking nsDef does not find it. The
// namespace helpers test for it first and leave such references alone.
bool IsXmlPrefix(const xmlChar* prefix) { return prefix && xmlStrEqual(prefix, X("xml")); }
// Namespace URIs, a missing one being the empty text.
bool SameHref(const xmlChar* a, const xmlChar* b) { return xmlStrEqual(a ? a : X(""), b ? b : X("")); }
bool Empty(const xmlChar* text) { return !text || !*text; }

// The elements of the subtree at `root` (itself first, if it is one) in
// document order, without recursion.
template <class F>
void ForEachElement(xmlNodePtr root, F&& f) {
  // Depth-first walk over the links. For a(b(c), d) the order is a, b, c, d: from c, which has no
  // next, the inner loop climbs to b and then moves to d. It stops on reaching `root` again, so
  // siblings of `root` are not visited. `f` may change namespaces and attributes but must not
  // unlink nodes, since the walk reads the links after calling it.
  xmlNodePtr n = root;
  while (n) {
    if (n->type == XML_ELEMENT_NODE) f(n);
    // Only elements and documents are descended into. The children of an entity reference in
    // libxml2 belong to the entity's declaration, and following them would lead out of this
    // subtree.
    if ((n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE) && n->children) {
      n = n->children;
      continue;
    }
    while (n != root && !n->next) n = n->parent;
    if (n == root) break;
    n = n->next;
  }
}

// The declaration of `prefix` written on `element` itself.
xmlNsPtr DeclaredOn(xmlNodePtr element, const xmlChar* prefix) {
  // xmlStrEqual treats two null pointers as equal and null as different from any text, so a null
  // prefix finds the default declaration and nothing else.
  for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next)
    if (xmlStrEqual(ns->prefix, prefix)) return ns;
  return nullptr;
}

xmlNsPtr NewImplicit(xmlNodePtr element, const xmlChar* href, const xmlChar* prefix) {
  // xmlNewNs links the new declaration into the element's nsDef, which then owns it. It returns
  // null when memory is short and also when the element already declares this prefix, so callers
  // look with DeclaredOn or FindInScope first.
  xmlNsPtr ns = xmlNewNs(element, href ? href : X(""), prefix);
  if (ns) ns->_private = &g_implicitMark;
  return ns;
}

// Points every reference of the subtree at `root` to `from` at `to`.
void Repoint(xmlNodePtr root, xmlNsPtr from, xmlNsPtr to) {
  // Must run before DropDeclaration frees `from`, or elements and attributes would keep pointers
  // to freed memory. It covers the whole subtree because a descendant may refer to a declaration
  // made on `root`.
  ForEachElement(root, [&](xmlNodePtr e) {
    if (e->ns == from) e->ns = to;
    for (xmlAttrPtr a = e->properties; a; a = a->next)
      if (a->ns == from) a->ns = to;
  });
}

// Unlinks and frees the declaration `ns` of `element`.
void DropDeclaration(xmlNodePtr element, xmlNsPtr ns) {
  // `link` points at the pointer that leads to the current entry, so removing the first
  // declaration updates element->nsDef itself with no special case. A declaration that is not in
  // the list is left alone.
  xmlNsPtr* link = &element->nsDef;
  while (*link && *link != ns) link = &(*link)->next;
  if (!*link) return;
  *link = ns->next;
  ns->next = nullptr;
  xmlFreeNs(ns);
}

// Makes `*ref` (the namespace of `element` or of one of its attributes)
// the nearest declaration of its prefix, declaring it on `element` where
// the scope lacks it. False when `element` itself declares the prefix for
// another namespace, or memory is short.
bool ResolveOn(xmlNodePtr element, xmlNsPtr* ref) {
  xmlNsPtr ns = *ref;
  if (!ns || IsXmlPrefix(ns->prefix)) return true;
  // Three outcomes follow. The reference is already the nearest declaration; or the nearest one
  // has the same URI and takes its place; or the prefix is missing or means something else above,
  // and a new implicit declaration goes on `element`. With p bound to urn:a above and a reference
  // p to urn:b, xmlns:p="urn:b" is added here.
  xmlNsPtr found = FindInScope(element, ns->prefix);
  if (found == ns) return true;
  if (found && SameHref(found->href, ns->href)) {
    *ref = found;
    return true;
  }
  if (DeclaredOn(element, ns->prefix)) return false;
  xmlNsPtr made = NewImplicit(element, ns->href, ns->prefix);
  if (!made) return false;
  *ref = made;
  return true;
}

// An element in no namespace where a default namespace is in scope gets
// xmlns="".
bool ResolveNoNamespace(xmlNodePtr element) {
  // Without this, a <Feature> in no namespace put below <a xmlns="urn:x"> would be written as
  // plain <Feature> and read back as belonging to urn:x. A default declaration in scope that is
  // itself empty already says "no namespace", so nothing is added.
  if (element->ns) return true;
  xmlNsPtr found = FindInScope(element, nullptr);
  if (!found || Empty(found->href)) return true;
  if (DeclaredOn(element, nullptr)) return false;
  return NewImplicit(element, X(""), nullptr) != nullptr;
}

// After `root` was inserted: implicit declarations that the scope above
// now gives are dropped, and every reference resolves.
bool FixInserted(xmlNodePtr root) {
  bool ok = true;
  // Parents are visited before their children, so by the time a child looks upwards the
  // declarations above it are settled. A failure is recorded in `ok` but the walk goes on, leaving
  // as many references as possible resolved.
  ForEachElement(root, [&](xmlNodePtr e) {
    xmlNodePtr above = IsElement(e->parent) ? e->parent : nullptr;
    for (xmlNsPtr ns = e->nsDef; ns;) {
      xmlNsPtr next = ns->next;
      if (IsImplicit(ns)) {
        // The lookup starts at the parent, because starting at `e` would find `ns` itself and make
        // every implicit declaration look redundant.
        xmlNsPtr outer = above ? FindInScope(above, ns->prefix) : nullptr;
        // An implicit xmlns="" is redundant when nothing above sets a non-empty default. Any other
        // one is redundant when the scope above binds the same prefix to the same URI: psf for
        // urn:a made by createNode goes away below a root that declares psf for urn:a, but stays
        // if the root binds psf to urn:b.
        const bool redundant = Empty(ns->href) ? !ns->prefix && (!outer || Empty(outer->href))
                                               : outer && SameHref(outer->href, ns->href);
        if (redundant) {
          // References move first and the declaration is freed second. For a dropped xmlns="" they
          // become null, which is how an element in no namespace is represented; otherwise they
          // move to the outer declaration.
          Repoint(e, ns, Empty(ns->href) ? nullptr : outer);
          DropDeclaration(e, ns);
        }
      }
      // `next` was read before the body, because DropDeclaration may have freed `ns`.
      ns = next;
    }
    if (e->ns) {
      ok = ResolveOn(e, &e->ns) && ok;
    } else {
      ok = ResolveNoNamespace(e) && ok;
    }
    // The call stands before `&& ok` so that it still runs after an earlier failure; the other way
    // round, one failure would leave the remaining attributes unresolved.
    for (xmlAttrPtr a = e->properties; a; a = a->next) ok = ResolveOn(e, &a->ns) && ok;
  });
  return ok;
}

bool FixRemoved(xmlNodePtr root);

// The declarations in scope at `element`'s parent that `element` does not
// make itself, each prefix once (the nearest), as (href, prefix) copies.
std::vector<std::pair<std::string, std::string>> InheritedDeclarations(xmlNodePtr element, std::vector<bool>& isDefault) {
  std::vector<std::pair<std::string, std::string>> found;
  isDefault.clear();
  std::vector<const xmlChar*> seen;
  auto taken = [&](const xmlChar* prefix) {
    for (const xmlChar* p : seen)
      if (xmlStrEqual(p, prefix)) return true;
    return false;
  };
  // Prefixes the element declares itself count as seen from the start, so an ancestor's binding
  // for the same prefix is not copied over them.
  for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) seen.push_back(ns->prefix);
  // Walking upwards and recording each prefix at its first sighting makes the nearest declaration
  // win. With p for urn:b on the parent and p for urn:a on the grandparent, only urn:b is
  // returned.
  for (xmlNodePtr n = element->parent; IsElement(n); n = n->parent) {
    for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) {
      if (taken(ns->prefix)) continue;
      seen.push_back(ns->prefix);
      if (IsXmlPrefix(ns->prefix)) continue;
      found.emplace_back(C(ns->href ? ns->href : X("")), ns->prefix ? C(ns->prefix) : "");
      // Kept in step with `found`, entry by entry: the copied prefix is an empty string for the
      // default namespace, while NewImplicit needs a null pointer for it.
      isDefault.push_back(ns->prefix == nullptr);
    }
  }
  return found;
}

// Takes `root` (an element) out of its tree keeping what its names and
// QName values mean: the declarations that were in scope are declared on
// it, and references to declarations outside it are pointed at them.
bool UnlinkElement(xmlNodePtr root) {
  std::vector<bool> isDefault;
  // Has to come before xmlUnlinkNode, which clears the parent link that the walk up the scope
  // depends on.
  const auto inherited = InheritedDeclarations(root, isDefault);
  xmlUnlinkNode(root);
  bool ok = true;
  for (size_t i = 0; i < inherited.size(); ++i) {
    const auto& [href, prefix] = inherited[i];
    // Each inherited binding is declared even if no name uses it, because a text such as
    // "psf:Value" may depend on the prefix and the code does not look into texts. The declarations
    // are implicit, so FixInserted can drop them again.
    if (!NewImplicit(root, X(href.c_str()), isDefault[i] ? nullptr : X(prefix.c_str()))) ok = false;
  }
  // FixRemoved is the left operand so that it runs even when a declaration above failed;
  // references left pointing at the old ancestors would otherwise remain.
  return FixRemoved(root) && ok;
}

// After `root` (an element) was taken out of its tree: references to
// declarations outside it are given declarations on `root`.
bool FixRemoved(xmlNodePtr root) {
  bool ok = true;
  // By now `root` carries the inherited declarations, so most references find one with the same
  // URI and are simply repointed. The search ends at `root`, which has no parent any more.
  auto local = [&](xmlNodePtr e, xmlNsPtr* ref) {
    xmlNsPtr ns = *ref;
    if (!ns || IsXmlPrefix(ns->prefix)) return;
    xmlNsPtr found = FindInScope(e, ns->prefix);
    if (found == ns) return;
    if (found && SameHref(found->href, ns->href)) {
      *ref = found;
      return;
    }
    // The declaration goes on `root`, where the whole subtree can share it. If `root` already uses
    // the prefix for another URI, it goes on the element that needs it instead, since one element
    // cannot declare a prefix twice.
    xmlNsPtr made = NewImplicit(DeclaredOn(root, ns->prefix) ? e : root, ns->href, ns->prefix);
    if (made) {
      *ref = made;
    } else {
      ok = false;
    }
  };
  ForEachElement(root, [&](xmlNodePtr e) {
    local(e, &e->ns);
    for (xmlAttrPtr a = e->properties; a; a = a->next) local(e, &a->ns);
  });
  return ok;
}

// Only links are set: `child` must already be out of any tree and belong to the same xmlDoc as
// `parent`. Adjacent texts stay separate nodes, so objects held for them remain valid. `parent`
// may also be an attribute, whose value libxml2 keeps as child text nodes.
void LinkLast(xmlNodePtr parent, xmlNodePtr child) {
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last;
  if (parent->last) {
    parent->last->next = child;
  } else {
    parent->children = child;
  }
  parent->last = child;
}

// Puts `attribute` on `element`, in the place of `replaced` when given.
void LinkAttribute(xmlNodePtr element, xmlAttrPtr attribute, xmlAttrPtr replaced) {
  attribute->parent = element;
  // The new attribute takes over the neighbours of the old one, so attribute order is kept:
  // replacing b in a, b, c gives a, new b, c. The head pointer in element->properties needs its
  // own update when the first attribute is replaced.
  if (replaced) {
    attribute->prev = replaced->prev;
    attribute->next = replaced->next;
    if (attribute->prev) {
      attribute->prev->next = attribute;
    } else {
      element->properties = attribute;
    }
    if (attribute->next) attribute->next->prev = attribute;
    // With its parent cleared, the replaced attribute counts as free, which is what
    // setAttributeNode checks before it accepts a node.
    replaced->parent = nullptr;
    replaced->next = replaced->prev = nullptr;
    return;
  }
  attribute->next = nullptr;
  attribute->prev = nullptr;
  if (!element->properties) {
    element->properties = attribute;
    return;
  }
  xmlAttrPtr last = element->properties;
  while (last->next) last = last->next;
  last->next = attribute;
  attribute->prev = last;
}

// The attribute of `element` whose qualified name is `name`.
xmlAttrPtr FindAttribute(xmlNodePtr element, const std::string& name) {
  // Compares the name as written, prefix included, so "p:x" and "q:x" are different here even if
  // both prefixes stand for one URI. Declarations are not found, since libxml2 keeps them in nsDef
  // and not among the properties.
  for (xmlAttrPtr a = element->properties; a; a = a->next)
    if (QualifiedName(AsNode(a)) == name) return a;
  return nullptr;
}

// Takes every child of `parent` out into the Tree's detached nodes.
void DetachChildren(Tree& tree, xmlNodePtr parent) {
  while (xmlNodePtr child = parent->children) {
    xmlUnlinkNode(child);
    tree.Detached(child);
  }
}

// A text node `text` (UTF-8) as the only child of `parent` (none for an
// empty text).
HRESULT ReplaceText(Tree& tree, xmlNodePtr parent, const std::string& text) {
  // Old children are handed to the Tree and not freed, because objects may still be held for them.
  // For an empty text the parent is left with no child at all, so hasChildNodes then answers
  // VARIANT_FALSE.
  DetachChildren(tree, parent);
  if (text.empty()) return S_OK;
  xmlNodePtr made = xmlNewDocTextLen(tree.doc(), X(text.c_str()), static_cast<int>(text.size()));
  if (!made) return E_OUTOFMEMORY;
  LinkLast(parent, made);
  return S_OK;
}

// A text argument in UTF-8, every character one XML allows.
HRESULT CheckedText(BSTR text, std::string& out) {
  // U+0000 is among the characters refused, so later uses of c_str() see the whole text. The
  // INT_MAX limit is there because libxml2 takes lengths as int.
  if (!ToUtf8(BstrView(text), out) || !AllXmlCharacters(out) || out.size() > INT_MAX) return E_INVALIDARG;
  return S_OK;
}

// A qualified name argument split into prefix (empty: none) and local name.
bool SplitQualifiedName(BSTR name, std::string& prefix, std::string& local) {
  std::string text;
  if (!ToUtf8(BstrView(name), text) || text.empty() || text.size() > INT_MAX) return false;
  // xmlValidateQName returns 0 for a valid name; the second argument 0 forbids blanks around it. A
  // valid name has at most one colon, with text on both sides, so the split below is unambiguous:
  // "psf:Feature" gives "psf" and "Feature".
  if (xmlValidateQName(X(text.c_str()), 0) != 0) return false;
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    prefix.clear();
    local = text;
  } else {
    prefix = text.substr(0, colon);
    local = text.substr(colon + 1);
  }
  return true;
}

std::u16string Narrowed(const xmlChar* text) { return text ? ToUtf16(text) : std::u16string(); }

HRESULT TextOut(const std::string& text, BSTR* out) { return NewBstr(ToUtf16(text), out); }

// The node as XML text (UTF-8).
std::string Serialized(xmlNodePtr node) {
  QuietErrors quiet;
  std::string out;
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) return out;
  xmlDocPtr scratch = nullptr;
  xmlNodePtr written = node;
  if (IsElement(node)) {
    // A copy in a document of its own, so that the declarations it uses
    // from above are written on it.
    scratch = xmlNewDoc(X("1.0"));
    written = scratch ? xmlDocCopyNode(node, scratch, 1) : nullptr;
    if (written) xmlDocSetRootElement(scratch, written);
  }
  if (written) {
    // XML_SAVE_NO_DECL leaves out the XML declaration. The output is collected as UTF-8 and
    // converted by get_xml. If the copy, the buffer or the save context cannot be made, the result
    // is an empty string and no error.
    if (xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML)) {
      if (node->type == XML_DOCUMENT_NODE) {
        xmlSaveDoc(save, reinterpret_cast<xmlDocPtr>(node));
      } else {
        xmlSaveTree(save, written);
      }
      // Closing flushes the save context into `buffer`, so the content may only be read after this
      // call.
      xmlSaveClose(save);
      out.assign(C(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
    }
  }
  if (scratch) xmlFreeDoc(scratch);
  xmlBufferFree(buffer);
  // libxml2 writes an attribute as it would stand inside a tag, with a space before it: ` a="1"`
  // becomes `a="1"`.
  if (IsAttribute(node) && !out.empty() && out[0] == ' ') out.erase(0, 1);
  return out;
}

// The text content of `node` (UTF-8).
std::string ContentOf(xmlNodePtr node) {
  if (node->type == XML_DOCUMENT_NODE) {
    // A document's text is that of its document element alone, so comments and processing
    // instructions around it do not contribute.
    xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(node));
    return root ? ContentOf(root) : std::string();
  }
  OwnedXmlText text(xmlNodeGetContent(node));
  return text ? std::string(C(text.get())) : std::string();
}

DOMNodeType TypeOf(xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE: return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE: return NODE_ATTRIBUTE;
    case XML_TEXT_NODE: return NODE_TEXT;
    case XML_CDATA_SECTION_NODE: return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE: return NODE_ENTITY_REFERENCE;
    case XML_PI_NODE: return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE: return NODE_COMMENT;
    case XML_DOCUMENT_NODE: return NODE_DOCUMENT;
    default: return NODE_INVALID;
  }
}

IXMLDOMNode* MakeNode(const TreePtr& tree, xmlNodePtr node);
IXMLDOMNodeList* MakeList(const TreePtr& tree, std::vector<xmlNodePtr> nodes);

// Hands out `node` (null: S_FALSE and null).
HRESULT NodeOut(const TreePtr& tree, xmlNodePtr node, IXMLDOMNode** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Null is a normal answer here, so callers pass node->children or node->next unchecked. Each
  // call for a non-null node makes a new object with one reference for the caller.
  if (!node) return S_FALSE;
  *out = MakeNode(tree, node);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The elements below `start` (not `start` itself) whose qualified name is
// `name` ("*": all), in document order.
HRESULT ElementsByTagName(const TreePtr& tree, xmlNodePtr start, BSTR name, IXMLDOMNodeList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  std::string wanted;
  if (!ToUtf8(BstrView(name), wanted)) return E_INVALIDARG;
  const bool all = wanted == "*";
  std::vector<xmlNodePtr> found;
  // The walk starts at the children, which leaves `start` out. For a document, that makes the
  // document element the first candidate.
  for (xmlNodePtr child = start->children; child; child = child->next) {
    ForEachElement(child, [&](xmlNodePtr e) {
      if (all || QualifiedName(e) == wanted) found.push_back(e);
    });
  }
  *list = MakeList(tree, std::move(found));
  return *list ? S_OK : E_OUTOFMEMORY;
}

// The reference counting and live count every object of the stand-in has.
template <class Interface>
class Counted : public Interface {
 public:
  Counted() { ++g_liveObjects; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  // The count is atomic, so references may be taken and dropped on different threads. The tree has
  // no lock of its own, so callers must serialise calls that change one document.
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Counted() { --g_liveObjects; }

 private:
  // Starts at 1: a new object already holds the reference of whoever made it, so the factories
  // hand it out without AddRef.
  std::atomic<ULONG> refs_{1};
};

// What every node object does, over its Tree and node; `Interface` is the
// node's DOM interface.
template <class Interface>
class NodeObject : public Counted<Interface>, public XmlNodeAccess {
 public:
  NodeObject(TreePtr tree, xmlNodePtr node) : tree_(std::move(tree)), node_(node) {}

  // Both bases bring their own AddRef and Release. Overriding them here sends calls through either
  // interface pointer to the one counter in Counted.
  ULONG AddRef() override { return Counted<Interface>::AddRef(); }
  ULONG Release() override { return Counted<Interface>::Release(); }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_XmlNodeAccess) {
      *object = static_cast<XmlNodeAccess*>(this);
    } else if (iid == IID_IUnknown || iid == IID_IXMLDOMNode) {
      *object = static_cast<IXMLDOMNode*>(static_cast<Interface*>(this));
    } else if (void* more = Offered(iid)) {
      *object = more;
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  // XmlNodeAccess.
  xmlNodePtr node() const override { return node_; }
  const TreePtr& tree() const override { return tree_; }

  // IXMLDOMNode.
  HRESULT get_nodeName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    xmlNodePtr n = node();
    switch (n->type) {
      case XML_ELEMENT_NODE:
      case XML_ATTRIBUTE_NODE: return TextOut(QualifiedName(n), name);
      case XML_PI_NODE: return NewBstr(Narrowed(n->name), name);
      case XML_TEXT_NODE: return NewBstr(u"#text", name);
      case XML_CDATA_SECTION_NODE: return NewBstr(u"#cdata-section", name);
      case XML_COMMENT_NODE: return NewBstr(u"#comment", name);
      case XML_DOCUMENT_NODE: return NewBstr(u"#document", name);
      default: return NewBstr(u"", name);
    }
  }
  HRESULT get_nodeType(DOMNodeType* type) override {
    if (!type) return E_POINTER;
    *type = TypeOf(node());
    return S_OK;
  }
  HRESULT get_parentNode(IXMLDOMNode** parent) override {
    xmlNodePtr p = node()->type == XML_DOCUMENT_NODE ? nullptr : node()->parent;
    return NodeOut(tree(), p, parent);
  }
  HRESULT get_childNodes(IXMLDOMNodeList** children) override {
    if (!children) return E_POINTER;
    std::vector<xmlNodePtr> nodes;
    for (xmlNodePtr c = node()->children; c; c = c->next) nodes.push_back(c);
    *children = MakeList(tree(), std::move(nodes));
    return *children ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT get_firstChild(IXMLDOMNode** child) override { return NodeOut(tree(), node()->children, child); }
  HRESULT get_nextSibling(IXMLDOMNode** sibling) override {
    // A document has no siblings, and attributes are not in order here.
    xmlNodePtr n = node();
    const bool none = n->type == XML_DOCUMENT_NODE || n->type == XML_ATTRIBUTE_NODE;
    return NodeOut(tree(), none ? nullptr : n->next, sibling);
  }
  HRESULT hasChildNodes(VARIANT_BOOL* has) override {
    if (!has) return E_POINTER;
    *has = node()->children ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outChild) override {
    if (outChild) *outChild = nullptr;
    // NodeRef asks the object for IID_XmlNodeAccess, which another DOM implementation does not
    // answer; it then tests false and the call ends in E_INVALIDARG. A node of another document is
    // refused because its memory belongs to a different Tree.
    NodeRef child(newChild);
    if (!child || child.tree() != tree()) return E_INVALIDARG;
    xmlNodePtr parent = node();
    xmlNodePtr c = child.node();
    if (c->type == XML_DOCUMENT_NODE || c->type == XML_ATTRIBUTE_NODE) return E_INVALIDARG;
    if (parent->type == XML_ATTRIBUTE_NODE) return E_INVALIDARG;
    if (parent->type != XML_ELEMENT_NODE && parent->type != XML_DOCUMENT_NODE) return E_FAIL;
    // Starts at the parent itself, so appending a node to itself is caught along with appending it
    // below one of its descendants. Either would make a cycle, and the walks over the tree would
    // never end.
    for (xmlNodePtr up = parent; up; up = up->parent)
      if (up == c) return E_FAIL;
    if (parent->type == XML_DOCUMENT_NODE) {
      if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) return E_FAIL;
      if (c->type == XML_ELEMENT_NODE) {
        xmlNodePtr root = xmlDocGetRootElement(tree()->doc());
        // `root != c` lets the document element be appended to its own document again, which moves
        // it behind any comments that follow it. Only a second element is refused.
        if (root && root != c) return E_FAIL;
      }
    }
    if (c->parent) {
      if (IsElement(c)) {
        if (!UnlinkElement(c)) return E_OUTOFMEMORY;
      } else {
        xmlUnlinkNode(c);
      }
    }
    // The order matters: the child had to leave its old place before LinkLast overwrites its
    // links, and FixInserted needs the new parent link to search the scope above.
    LinkLast(parent, c);
    // ~Tree frees each node in its detached list and then the document, so an inserted node must
    // leave that list or it would be freed twice.
    tree()->Attached(c);
    if (IsElement(c) && !FixInserted(c)) return E_OUTOFMEMORY;
    if (outChild) {
      newChild->AddRef();
      *outChild = newChild;
    }
    return S_OK;
  }
  HRESULT removeChild(IXMLDOMNode* oldChild, IXMLDOMNode** outChild) override {
    if (outChild) *outChild = nullptr;
    NodeRef child(oldChild);
    if (!child || child.tree() != tree()) return E_INVALIDARG;
    xmlNodePtr c = child.node();
    // The attribute test is needed because an attribute's parent is its element, so the parent
    // comparison alone would let an attribute through. Attributes go through removeAttribute.
    if (c->type == XML_ATTRIBUTE_NODE || c->parent != node()) return E_INVALIDARG;
    const bool kept = IsElement(c) ? UnlinkElement(c) : (xmlUnlinkNode(c), true);
    // Handed to the Tree before the failure check: the node is out of the document either way and
    // would otherwise have no owner.
    tree()->Detached(c);
    if (!kept) return E_OUTOFMEMORY;
    if (outChild) {
      oldChild->AddRef();
      *outChild = oldChild;
    }
    return S_OK;
  }
  HRESULT get_text(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    return TextOut(ContentOf(node()), text);
  }
  HRESULT put_text(BSTR text) override {
    std::string value;
    if (HRESULT hr = CheckedText(text, value); FAILED(hr)) return hr;
    xmlNodePtr n = node();
    switch (n->type) {
      case XML_ELEMENT_NODE:
      case XML_ATTRIBUTE_NODE:
        return ReplaceText(*tree(), n, value);
      case XML_COMMENT_NODE:
        // XML allows neither "--" inside a comment nor "-" at its end, and there is no escape for
        // them, so such a text could not be written back. "]]>" in a CDATA section is refused
        // below for the same reason.
        if (value.find("--") != std::string::npos || (!value.empty() && value.back() == '-')) return E_INVALIDARG;
        [[fallthrough]];
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (n->type == XML_CDATA_SECTION_NODE && value.find("]]>") != std::string::npos) return E_INVALIDARG;
        // For these node types libxml2 stores the characters as given and keeps the node, so
        // objects for it stay valid and "&amp;" remains five characters.
        xmlNodeSetContentLen(n, X(value.c_str()), static_cast<int>(value.size()));
        return S_OK;
      default:
        return E_FAIL;
    }
  }
  HRESULT get_xml(BSTR* xml) override {
    if (!xml) return E_POINTER;
    *xml = nullptr;
    return TextOut(Serialized(node()), xml);
  }
  HRESULT get_namespaceURI(BSTR* uri) override {
    if (!uri) return E_POINTER;
    *uri = nullptr;
    xmlNodePtr n = node();
    const bool named = n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE;
    return NewBstr(named && n->ns ? Narrowed(n->ns->href) : std::u16string(), uri);
  }
  HRESULT get_prefix(BSTR* prefix) override {
    if (!prefix) return E_POINTER;
    *prefix = nullptr;
    xmlNodePtr n = node();
    const bool named = n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE;
    return NewBstr(named && n->ns ? Narrowed(n->ns->prefix) : std::u16string(), prefix);
  }
  HRESULT get_baseName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    xmlNodePtr n = node();
    const bool named = n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE || n->type == XML_PI_NODE;
    return NewBstr(named ? Narrowed(n->name) : std::u16string(), name);
  }

 protected:
  // The pointer for an interface id beyond IUnknown and IXMLDOMNode.
  virtual void* Offered(REFIID) { return nullptr; }

  // `node_` is a bare pointer that is valid only because `tree_` keeps the Tree alive; the two
  // must change together, as loadXML does.
  TreePtr tree_;
  xmlNodePtr node_;
};

class OtherNode final : public NodeObject<IXMLDOMNode> {
 public:
  using NodeObject::NodeObject;
};

class AttributeNode final : public NodeObject<IXMLDOMAttribute> {
 public:
  using NodeObject::NodeObject;

  HRESULT get_name(BSTR* name) override { return get_nodeName(name); }
  HRESULT get_value(VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    BSTR text = nullptr;
    if (HRESULT hr = get_text(&text); FAILED(hr)) return hr;
    value->vt = VT_BSTR;
    value->bstrVal = text;
    return S_OK;
  }
  HRESULT put_value(VARIANT value) override {
    if (value.vt == VT_BSTR) return put_text(value.bstrVal);
    if (value.vt != VT_I4) return E_INVALIDARG;
    // Formatted as a decimal, so -5 becomes "-5", and then sent through put_text like any other
    // value.
    const std::u16string digits = ToUtf16(std::to_string(value.lVal));
    BSTR text = SysAllocStringLen(digits.data(), static_cast<UINT>(digits.size()));
    if (!text) return E_OUTOFMEMORY;
    const HRESULT hr = put_text(text);
    SysFreeString(text);
    return hr;
  }

 protected:
  void* Offered(REFIID iid) override {
    return iid == IID_IXMLDOMAttribute ? static_cast<IXMLDOMAttribute*>(this) : nullptr;
  }
};

// Text of a VT_BSTR or VT_I4 value argument.
bool ValueText(const VARIANT& value, std::u16string& text) {
  if (value.vt == VT_BSTR) {
    text = std::u16string(BstrView(value.bstrVal));
    return true;
  }
  if (value.vt == VT_I4) {
    text = ToUtf16(std::to_string(value.lVal));
    return true;
  }
  return false;
}

class ElementNode final : public NodeObject<IXMLDOMElement> {
 public:
  using NodeObject::NodeObject;

  HRESULT get_tagName(BSTR* name) override { return get_nodeName(name); }

  HRESULT getAttribute(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    std::string wanted;
    if (!ToUtf8(BstrView(name), wanted)) return E_INVALIDARG;
    // libxml2 stores declarations apart from attributes, so xmlns names are looked up in nsDef.
    // Only the element itself is asked: a prefix inherited from a parent gives S_FALSE.
    if (IsDeclarationName(wanted)) {
      xmlNsPtr ns = DeclaredOn(node(), DeclaredPrefix(wanted));
      if (!ns) {
        value->vt = VT_NULL;
        return S_FALSE;
      }
      value->vt = VT_BSTR;
      return NewBstr(Narrowed(ns->href), &value->bstrVal);
    }
    xmlAttrPtr attribute = FindAttribute(node(), wanted);
    if (!attribute) {
      value->vt = VT_NULL;
      return S_FALSE;
    }
    value->vt = VT_BSTR;
    const HRESULT hr = TextOut(ContentOf(AsNode(attribute)), &value->bstrVal);
    if (FAILED(hr)) value->vt = VT_EMPTY;
    return hr;
  }

  HRESULT setAttribute(BSTR name, VARIANT value) override {
    std::u16string text;
    if (!ValueText(value, text)) return E_INVALIDARG;
    BSTR valueText = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!valueText) return E_OUTOFMEMORY;
    std::string utf8;
    const HRESULT checked = CheckedText(valueText, utf8);
    SysFreeString(valueText);
    if (FAILED(checked)) return checked;
    std::string qualified;
    if (!ToUtf8(BstrView(name), qualified)) return E_INVALIDARG;
    if (IsDeclarationName(qualified)) return Declare(DeclaredPrefix(qualified), utf8);
    std::string prefix, local;
    if (!SplitQualifiedName(name, prefix, local) || prefix == "xmlns") return E_INVALIDARG;
    xmlNodePtr element = node();
    // An existing attribute keeps its node and its place and only its text changes, so attribute
    // objects already handed out show the new value.
    if (xmlAttrPtr existing = FindAttribute(element, qualified)) return ReplaceText(*tree(), AsNode(existing), utf8);
    xmlNsPtr ns = nullptr;
    if (!prefix.empty()) {
      // FindInScope cannot see "xml", because no element declares it; xmlSearchNs returns the
      // declaration libxml2 keeps on the document for it.
      ns = IsXmlPrefix(X(prefix.c_str())) ? xmlSearchNs(tree()->doc(), element, X("xml"))
                                           : FindInScope(element, X(prefix.c_str()));
      if (!ns) return E_INVALIDARG;
    }
    xmlAttrPtr made = xmlNewDocProp(tree()->doc(), X(local.c_str()), nullptr);
    if (!made) return E_OUTOFMEMORY;
    made->ns = ns;
    if (HRESULT hr = ReplaceText(*tree(), AsNode(made), utf8); FAILED(hr)) {
      // At this point the attribute is neither linked nor known to the Tree, so it has to be freed
      // here.
      xmlFreeProp(made);
      return hr;
    }
    LinkAttribute(element, made, nullptr);
    return S_OK;
  }

  HRESULT removeAttribute(BSTR name) override {
    std::string wanted;
    if (!ToUtf8(BstrView(name), wanted)) return E_INVALIDARG;
    if (IsDeclarationName(wanted)) return E_INVALIDARG;
    xmlAttrPtr attribute = FindAttribute(node(), wanted);
    if (!attribute) return S_FALSE;
    return Detach(attribute) ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) override {
    if (!attribute) return E_POINTER;
    *attribute = nullptr;
    std::string wanted;
    if (!ToUtf8(BstrView(name), wanted)) return E_INVALIDARG;
    xmlAttrPtr found = IsDeclarationName(wanted) ? nullptr : FindAttribute(node(), wanted);
    if (!found) return S_FALSE;
    *attribute = new (std::nothrow) AttributeNode(tree(), AsNode(found));
    return *attribute ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT setAttributeNode(IXMLDOMAttribute* newAttribute, IXMLDOMAttribute** replaced) override {
    if (replaced) *replaced = nullptr;
    NodeRef ref(newAttribute);
    // A parent means the attribute still sits on an element. It has to be taken off first, since
    // linking it twice would corrupt both attribute lists.
    if (!ref || ref.tree() != tree() || !IsAttribute(ref.node()) || ref.node()->parent) return E_INVALIDARG;
    xmlNodePtr element = node();
    xmlAttrPtr attribute = AsAttribute(ref.node());
    // A free attribute refers to a loose declaration. Here it is switched to one in the element's
    // scope, which is added if the prefix is unbound. If the prefix already stands for another
    // URI, the call fails, because the attribute's name would change its meaning.
    if (attribute->ns && !IsXmlPrefix(attribute->ns->prefix)) {
      xmlNsPtr found = FindInScope(element, attribute->ns->prefix);
      if (found && !SameHref(found->href, attribute->ns->href)) return E_FAIL;
      if (!found) found = NewImplicit(element, attribute->ns->href, attribute->ns->prefix);
      if (!found) return E_OUTOFMEMORY;
      attribute->ns = found;
    }
    xmlAttrPtr old = FindAttribute(element, QualifiedName(AsNode(attribute)));
    if (old) {
      // The replaced attribute gets a loose declaration before it leaves, since the one it uses
      // may later be freed with the element or dropped. Doing this first also means that short
      // memory leaves the attribute list unchanged.
      xmlNsPtr oldNs = old->ns ? tree()->LooseNamespace(old->ns->href, old->ns->prefix) : nullptr;
      if (old->ns && !oldNs) return E_OUTOFMEMORY;
      old->ns = oldNs;
    }
    LinkAttribute(element, attribute, old);
    tree()->Attached(AsNode(attribute));
    if (old) {
      tree()->Detached(AsNode(old));
      if (replaced) {
        *replaced = new (std::nothrow) AttributeNode(tree(), AsNode(old));
        if (!*replaced) return E_OUTOFMEMORY;
      }
    }
    return S_OK;
  }

  HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) override {
    return ElementsByTagName(tree(), node(), name, list);
  }

 protected:
  void* Offered(REFIID iid) override {
    return iid == IID_IXMLDOMElement ? static_cast<IXMLDOMElement*>(this) : nullptr;
  }

 private:
  static bool IsDeclarationName(const std::string& name) { return name == "xmlns" || name.rfind("xmlns:", 0) == 0; }
  // The prefix an "xmlns" or "xmlns:PREFIX" name declares (null: default).
  static const xmlChar* DeclaredPrefix(const std::string& name) {
    // Returns a pointer into `name`, so the string must outlive its use. "xmlns:psf" gives "psf"
    // from offset 6; "xmlns" has 5 characters and gives null.
    return name.size() > 6 ? X(name.c_str() + 6) : nullptr;
  }

  // Takes `attribute` off the element, its namespace made loose.
  bool Detach(xmlAttrPtr attribute) {
    // The loose declaration is made before anything is unlinked, so a failure leaves the attribute
    // on the element as it was.
    xmlNsPtr loose = attribute->ns ? tree()->LooseNamespace(attribute->ns->href, attribute->ns->prefix) : nullptr;
    if (attribute->ns && !loose) return false;
    xmlUnlinkNode(AsNode(attribute));
    attribute->ns = loose;
    tree()->Detached(AsNode(attribute));
    return true;
  }

  // xmlns[:prefix]="uri" on the element.
  HRESULT Declare(const xmlChar* prefix, const std::string& uri) {
    xmlNodePtr element = node();
    if (prefix) {
      if (xmlValidateNCName(prefix, 0) != 0 || xmlStrEqual(prefix, X("xmlns"))) return E_INVALIDARG;
      if (IsXmlPrefix(prefix)) return uri == "http://www.w3.org/XML/1998/namespace" ? S_OK : E_INVALIDARG;
      if (uri.empty()) return E_INVALIDARG;
    }
    // Repeating a declaration with the same URI succeeds and changes nothing; changing the URI is
    // refused, since names and QName texts may depend on it.
    if (xmlNsPtr own = DeclaredOn(element, prefix)) return SameHref(own->href, X(uri.c_str())) ? S_OK : E_INVALIDARG;
    // The element's own name, its attributes and the nodes below it that
    // take the prefix from above must stay in their namespaces.
    auto fromAbove = [&](xmlNodePtr e) {
      // True when `e` gets the prefix from `element`'s level or higher, or not at all. A
      // descendant that has its own declaration of the prefix in between is shielded from the new
      // one and does not matter.
      xmlNsPtr nearest = FindInScope(e, prefix);
      return !(nearest && DeclaredBelow(element, e, nearest));
    };
    const xmlChar* href = X(uri.c_str());
    bool captured = false;
    ForEachElement(element, [&](xmlNodePtr e) {
      if (!prefix) {
        // Elements without a prefix would fall under a new default namespace. Declaring
        // xmlns="urn:x" on an element in no namespace is therefore refused, while xmlns="" on it
        // is accepted. Attributes are not checked in this case, because an unprefixed attribute is
        // in no namespace.
        if ((!e->ns || !e->ns->prefix) && fromAbove(e) && !SameHref(e->ns ? e->ns->href : nullptr, href))
          captured = true;
        return;
      }
      if (e->ns && xmlStrEqual(e->ns->prefix, prefix) && fromAbove(e) && !SameHref(e->ns->href, href))
        captured = true;
      for (xmlAttrPtr a = e->properties; a; a = a->next)
        if (a->ns && xmlStrEqual(a->ns->prefix, prefix) && fromAbove(e) && !SameHref(a->ns->href, href))
          captured = true;
    });
    // The check runs over the whole subtree before anything is changed, so a refused declaration
    // leaves the tree untouched.
    if (captured) return E_INVALIDARG;
    xmlNsPtr made = xmlNewNs(element, X(uri.c_str()), prefix);
    if (!made) return E_OUTOFMEMORY;
    // References that resolved above now resolve here.
    ForEachElement(element, [&](xmlNodePtr e) {
      if (e->ns && xmlStrEqual(e->ns->prefix, prefix) && FindInScope(e, prefix) == made) e->ns = made;
      for (xmlAttrPtr a = e->properties; a; a = a->next)
        if (a->ns && xmlStrEqual(a->ns->prefix, prefix) && FindInScope(e, prefix) == made) a->ns = made;
    });
    return S_OK;
  }

  // True when `ns` is declared on `e` or an element between it and `top`
  // (`top` excluded).
  static bool DeclaredBelow(xmlNodePtr top, xmlNodePtr e, xmlNsPtr ns) {
    // Compares the declarations by address, not by prefix, because the caller asks where this very
    // declaration stands.
    for (xmlNodePtr n = e; n && n != top; n = n->parent)
      for (xmlNsPtr d = n->nsDef; d; d = d->next)
        if (d == ns) return true;
    return false;
  }
};

class NodeList final : public Counted<IXMLDOMNodeList> {
 public:
  NodeList(TreePtr tree, std::vector<xmlNodePtr> nodes) : tree_(std::move(tree)), nodes_(std::move(nodes)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IXMLDOMNodeList) return E_NOINTERFACE;
    *object = static_cast<IXMLDOMNodeList*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT get_item(LONG index, IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= nodes_.size()) return S_FALSE;
    return NodeOut(tree_, nodes_[static_cast<size_t>(index)], item);
  }
  HRESULT get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(nodes_.size());
    return S_OK;
  }
  HRESULT nextNode(IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (next_ >= nodes_.size()) return S_FALSE;
    return NodeOut(tree_, nodes_[next_++], item);
  }
  HRESULT reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  TreePtr tree_;
  // Bare pointers, kept valid by `tree_`: removing a listed node from the document does not free
  // it, so the list can still hand it out.
  std::vector<xmlNodePtr> nodes_;
  size_t next_ = 0;
};

class ParseError final : public Counted<IXMLDOMParseError> {
 public:
  ParseError(LONG code, std::u16string reason, LONG line, LONG column)
      : code_(code), reason_(std::move(reason)), line_(line), column_(column) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IXMLDOMParseError) return E_NOINTERFACE;
    *object = static_cast<IXMLDOMParseError*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT get_errorCode(LONG* code) override { return Out(code_, code); }
  HRESULT get_reason(BSTR* reason) override {
    if (!reason) return E_POINTER;
    *reason = nullptr;
    return NewBstr(reason_, reason);
  }
  HRESULT get_line(LONG* line) override { return Out(line_, line); }
  HRESULT get_linepos(LONG* column) override { return Out(column_, column); }

 private:
  static HRESULT Out(LONG value, LONG* out) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  LONG code_;
  std::u16string reason_;
  LONG line_;
  LONG column_;
};

// What one parse found.
struct ParseState {
  bool failed = false;
  bool doctype = false;
  int line = 0;
  int column = 0;
  std::string reason;
};

void OnStructuredError(void* context, xmlErrorPtr error) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  auto* state = static_cast<ParseState*>(parser->_private);
  // Only the first error is kept, since later ones are often consequences of it; warnings are
  // passed over. The state is reached through the parser's _private, which loadXML sets before
  // parsing.
  if (!state || state->failed || !error || error->level < XML_ERR_ERROR) return;
  state->failed = true;
  state->line = error->line;
  // For parser errors libxml2 puts the column in int2.
  state->column = error->int2;
  state->reason = error->message ? error->message : "not well-formed";
  while (!state->reason.empty() && (state->reason.back() == '\n' || state->reason.back() == ' '))
    state->reason.pop_back();
}

// A document type declaration ends the parse: no DTD is read.
void OnInternalSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  auto* state = static_cast<ParseState*>(parser->_private);
  if (state && !state->failed) {
    state->failed = true;
    state->doctype = true;
    state->line = parser->input ? parser->input->line : 0;
    state->column = parser->input ? parser->input->col : 0;
    state->reason = "a document type declaration is not allowed (DTDs are never read)";
  }
  xmlStopParser(parser);
}

// The line and column (1 first) of the UTF-16 unit at `index`.
void PositionOf(std::u16string_view text, size_t index, int& line, int& column) {
  line = 1;
  column = 1;
  for (size_t i = 0; i < index && i < text.size(); ++i) {
    if (text[i] == u'\n') {
      ++line;
      column = 1;
    } else if (!(text[i] >= 0xDC00 && text[i] <= 0xDFFF)) {
      ++column;
    }
  }
}

class DocumentNode final : public NodeObject<IXMLDOMDocument2> {
 public:
  DocumentNode() : NodeObject(std::make_shared<Tree>(), nullptr) { node_ = tree_->docNode(); }
  // `node_` is filled in afterwards because it comes from the Tree, which the base class has just
  // taken over. This form makes a further object for an existing document, for example when
  // get_parentNode is asked on the document element.
  explicit DocumentNode(TreePtr tree) : NodeObject(std::move(tree), nullptr) { node_ = tree_->docNode(); }

  HRESULT get_documentElement(IXMLDOMElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    xmlNodePtr root = xmlDocGetRootElement(tree()->doc());
    if (!root) return S_FALSE;
    *element = new (std::nothrow) ElementNode(tree(), root);
    return *element ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT createElement(BSTR name, IXMLDOMElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    std::string prefix, local;
    if (!SplitQualifiedName(name, prefix, local) || !prefix.empty()) return E_INVALIDARG;
    xmlNodePtr made = xmlNewDocNode(tree()->doc(), nullptr, X(local.c_str()), nullptr);
    if (!made) return E_OUTOFMEMORY;
    // Registered before the object is made, so if that allocation fails the element still has an
    // owner and is freed with the Tree.
    tree()->Detached(made);
    *element = new (std::nothrow) ElementNode(tree(), made);
    return *element ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT createNode(VARIANT type, BSTR name, BSTR uri, IXMLDOMNode** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    LONG kind = 0;
    // Automation callers may pass the node type as either integer type, so both are accepted.
    if (type.vt == VT_I4) {
      kind = type.lVal;
    } else if (type.vt == VT_I2) {
      kind = type.iVal;
    } else {
      return E_INVALIDARG;
    }
    xmlNodePtr made = nullptr;
    if (kind == NODE_TEXT) {
      made = xmlNewDocText(tree()->doc(), X(""));
    } else if (kind == NODE_COMMENT) {
      made = xmlNewDocComment(tree()->doc(), X(""));
    } else if (kind == NODE_ELEMENT || kind == NODE_ATTRIBUTE) {
      std::string prefix, local, href;
      if (!SplitQualifiedName(name, prefix, local) || !ToUtf8(BstrView(uri), href) || !AllXmlCharacters(href))
        return E_INVALIDARG;
      // These checks keep out names that could not be written correctly: "xmlns" is reserved for
      // declarations, a prefix needs a URI, and an attribute without a prefix cannot carry a
      // namespace.
      if (prefix == "xmlns" || (kind == NODE_ATTRIBUTE && prefix.empty() && local == "xmlns")) return E_INVALIDARG;
      if (!prefix.empty() && href.empty()) return E_INVALIDARG;
      if (prefix == "xml" && href != "http://www.w3.org/XML/1998/namespace") return E_INVALIDARG;
      if (kind == NODE_ATTRIBUTE && prefix.empty() && !href.empty()) return E_INVALIDARG;
      const xmlChar* p = prefix.empty() ? nullptr : X(prefix.c_str());
      if (kind == NODE_ELEMENT) {
        made = xmlNewDocNode(tree()->doc(), nullptr, X(local.c_str()), nullptr);
        if (made && !href.empty()) {
          // The declaration is implicit, so that appendChild can drop it where the new parent
          // already binds the prefix to the same URI.
          made->ns = NewImplicit(made, X(href.c_str()), p);
          if (!made->ns) {
            xmlFreeNode(made);
            return E_OUTOFMEMORY;
          }
        }
      } else {
        xmlAttrPtr attribute = xmlNewDocProp(tree()->doc(), X(local.c_str()), nullptr);
        made = attribute ? AsNode(attribute) : nullptr;
        if (attribute && !href.empty()) {
          // An attribute has no nsDef to hold a declaration, so the Tree keeps a loose one until
          // setAttributeNode gives the attribute one from an element.
          attribute->ns = tree()->LooseNamespace(X(href.c_str()), p);
          if (!attribute->ns) {
            xmlFreeProp(attribute);
            return E_OUTOFMEMORY;
          }
        }
      }
    } else {
      return E_INVALIDARG;
    }
    if (!made) return E_OUTOFMEMORY;
    tree()->Detached(made);
    return NodeOut(tree(), made, out);
  }

  HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) override {
    return ElementsByTagName(tree(), node(), name, list);
  }

  HRESULT loadXML(BSTR xml, VARIANT_BOOL* successful) override {
    if (successful) *successful = VARIANT_FALSE;
    EnsureLibxml();
    // The document is empty from here on, whatever the text holds.
    TreePtr empty = std::make_shared<Tree>();
    // Only this object moves to the new Tree. Nodes, lists and other document objects taken
    // earlier share the old Tree and keep it, and their nodes, alive.
    tree_ = empty;
    node_ = tree_->docNode();
    const std::u16string_view text = BstrView(xml);
    std::string utf8;
    size_t bad = 0;
    int line = 0, column = 0;
    if (!ToUtf8(text, utf8, &bad)) {
      PositionOf(text, bad, line, column);
      return Failed(u"an unpaired surrogate (not a character)", line, column);
    }
    if (utf8.size() > INT_MAX) return Failed(u"the text is longer than 2 GiB", 0, 0);

    ParseState state;
    QuietErrors quiet;
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser) return E_OUTOFMEMORY;
    // `state` lives on this stack frame, which is enough because the parser is freed before the
    // function returns.
    parser->_private = &state;
    parser->sax->serror = &OnStructuredError;
    parser->sax->internalSubset = &OnInternalSubset;
    // NONET forbids network access. NODICT gives each name its own allocation and not an entry in
    // a shared dictionary. IGNORE_ENC makes the parser disregard a declaration such as
    // encoding="UTF-16", which no longer fits the text now that it is UTF-8.
    xmlDocPtr doc = xmlCtxtReadMemory(parser, utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_IGNORE_ENC);
    // Read before the parser is freed. An undeclared prefix is a namespace error that libxml2
    // recovers from, so a document can come back although this is false; it is thrown away below.
    const bool namespacesWellFormed = parser->nsWellFormed != 0;
    xmlFreeParserCtxt(parser);
    if (doc && (state.failed || !namespacesWellFormed)) {
      xmlFreeDoc(doc);
      doc = nullptr;
    }
    if (!doc) {
      if (!state.failed) state.reason = "not well-formed";
      return Failed(ToUtf16(state.reason), state.line, state.column);
    }
    if (!xmlDocGetRootElement(doc)) {
      xmlFreeDoc(doc);
      return Failed(u"the document has no element", state.line, state.column);
    }
    // The parsed document is adopted only once every check has passed; on each failing path the
    // object keeps the empty Tree from above.
    tree_ = std::make_shared<Tree>(doc);
    node_ = tree_->docNode();
    error_ = {0, u"", 0, 0};
    if (successful) *successful = VARIANT_TRUE;
    return S_OK;
  }

  HRESULT get_parseError(IXMLDOMParseError** error) override {
    if (!error) return E_POINTER;
    *error = new (std::nothrow) ParseError(error_.code, error_.reason, error_.line, error_.column);
    return *error ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT put_text(BSTR) override { return E_FAIL; }

 protected:
  void* Offered(REFIID iid) override {
    if (iid == IID_IXMLDOMDocument) return static_cast<IXMLDOMDocument*>(this);
    if (iid == IID_IXMLDOMDocument2) return static_cast<IXMLDOMDocument2*>(this);
    return nullptr;
  }

 private:
  HRESULT Failed(std::u16string reason, int line, int column) {
    // S_FALSE is a success code, so callers have to look at `successful` or at the result itself;
    // a FAILED() test does not notice a text that was rejected.
    error_ = {E_XML_NOTWF, std::move(reason), line, column};
    return S_FALSE;
  }

  // Belongs to this object and not to the Tree, so another object for the same document does not
  // report this load. get_parseError copies it, and an error object already handed out is not
  // changed by the next load.
  struct {
    LONG code = 0;
    std::u16string reason;
    LONG line = 0;
    LONG column = 0;
  } error_;
};

IXMLDOMNode* MakeNode(const TreePtr& tree, xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
      // Each class is first converted to its own interface, because a node object has a second
      // base with an IUnknown of its own. A failed allocation stays null through the casts, and
      // NodeOut turns it into E_OUTOFMEMORY.
      return static_cast<IXMLDOMElement*>(new (std::nothrow) ElementNode(tree, node));
    case XML_ATTRIBUTE_NODE:
      return static_cast<IXMLDOMAttribute*>(new (std::nothrow) AttributeNode(tree, node));
    case XML_DOCUMENT_NODE:
      return static_cast<IXMLDOMDocument2*>(new (std::nothrow) DocumentNode(tree));
    default:
      return new (std::nothrow) OtherNode(tree, node);
  }
}

IXMLDOMNodeList* MakeList(const TreePtr& tree, std::vector<xmlNodePtr> nodes) {
  return new (std::nothrow) NodeList(tree, std::move(nodes));
}

}  // namespace

HRESULT MakeDocument(REFIID iid, void** object) {
  EnsureLibxml();
  auto* document = new (std::nothrow) DocumentNode();
  if (!document) return E_OUTOFMEMORY;
  // The new object has one reference and QueryInterface adds the caller's. Release then drops the
  // first one, which also deletes the object when the interface is not offered.
  const HRESULT hr = document->QueryInterface(iid, object);
  document->Release();
  return hr;
}

// --- Tree, NodeRef and the text helpers -------------------------------

Tree::Tree() : doc_(xmlNewDoc(X("1.0"))) {
  if (!doc_) throw std::bad_alloc();
}

Tree::Tree(xmlDocPtr doc) : doc_(doc) {}

Tree::~Tree() {
  // The order counts: freeing a node consults its document, and attributes may still refer to
  // loose declarations, so the nodes go first, then the declarations, then the document.
  // Attributes need xmlFreeProp.
  for (xmlNodePtr node : detached_) {
    if (node->type == XML_ATTRIBUTE_NODE) {
      xmlFreeProp(AsAttribute(node));
    } else {
      xmlFreeNode(node);
    }
  }
  for (xmlNsPtr ns : loose_) xmlFreeNs(ns);
  xmlFreeDoc(doc_);
}

xmlNsPtr Tree::LooseNamespace(const xmlChar* href, const xmlChar* prefix) {
  // With no element given, the declaration is linked nowhere and belongs to the Tree alone. Each
  // call makes a new one, which stays until the Tree goes, even after its attribute has moved to
  // an element's declaration.
  xmlNsPtr ns = xmlNewNs(nullptr, href, prefix);
  if (!ns) return nullptr;
  loose_.push_back(ns);
  return ns;
}

NodeRef::NodeRef(IUnknown* object) {
  void* access = nullptr;
  // A successful query holds a reference that the destructor gives back, so the node object cannot
  // go away while the NodeRef is in use.
  if (object && object->QueryInterface(IID_XmlNodeAccess, &access) == S_OK)
    access_ = static_cast<XmlNodeAccess*>(access);
}

NodeRef::~NodeRef() {
  if (access_) access_->Release();
}

bool ToUtf8(std::u16string_view text, std::string& out, size_t* bad) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
        if (bad) *bad = i;
        return false;
      }
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written
      // below as F0 9F 98 80. The extra ++i skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      // A low half is only valid right after a high one, and that case was consumed above, so one
      // met here is unpaired. `bad` gets its index in UTF-16 units, which PositionOf turns into a
      // line and column.
      if (bad) *bad = i;
      return false;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

std::u16string ToUtf16(std::string_view text) {
  // libxml2's texts are valid UTF-8; anything else becomes U+FFFD.
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    uint32_t c = 0xFFFD;
    size_t length = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      length = 2;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
    }
    if (length > 1) {
      if (i + length > text.size()) {
        length = 1;
      } else {
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. E2 82 AC starts with 2, becomes 0x82 and then 0x20AC.
        c = b & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
          const auto cont = static_cast<unsigned char>(text[i + k]);
          if ((cont & 0xC0) != 0x80) {
            c = 0xFFFD;
            // Only the lead byte is consumed on a bad sequence, so decoding resumes at the very
            // next byte and a valid character after the damage is not lost.
            length = 1;
            break;
          }
          c = (c << 6) | (cont & 0x3F);
        }
      }
    }
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
    }
    i += length;
  }
  return out;
}

std::u16string ToUtf16(const xmlChar* text) { return text ? ToUtf16(std::string_view(C(text))) : std::u16string(); }

HRESULT NewBstr(std::u16string_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A BSTR stores its length in bytes as 32 bits, at two bytes per character, so a longer text
  // could not be represented.
  if (text.size() > UINT_MAX / 2) return E_OUTOFMEMORY;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool AllXmlCharacters(std::string_view text) {
  // The check works on UTF-16 units, where the forbidden values are easy to compare. Tab, line
  // feed and carriage return are the only control characters below 0x20 that pass.
  const std::u16string wide = ToUtf16(text);
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // pairs from valid UTF-8
    if (c == 0x9 || c == 0xA || c == 0xD) continue;
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) return false;
  }
  return true;
}

std::string QualifiedName(xmlNodePtr node) {
  std::string name;
  // A node in a default namespace has a declaration with a null prefix, so its name comes out
  // without a colon. This reads attributes through the cast pointer as well, which works because
  // ns lies at the same place in both structures.
  if (node->ns && node->ns->prefix) {
    name = C(node->ns->prefix);
    name += ':';
  }
  if (node->name) name += C(node->name);
  return name;
}

xmlNsPtr FindInScope(xmlNodePtr element, const xmlChar* prefix) {
  // The nearest declaration wins, and the walk ends at the document or at the top of a detached
  // subtree. A null prefix may return an xmlns="" declaration, so callers that ask about the
  // default namespace must also check for an empty URI.
  for (xmlNodePtr n = element; n && n->type == XML_ELEMENT_NODE; n = n->parent)
    for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
      if (xmlStrEqual(ns->prefix, prefix)) return ns;
  return nullptr;
}

}  // namespace compat::xml
