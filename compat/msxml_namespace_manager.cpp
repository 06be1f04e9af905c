// The namespace manager of compat/msxml.h, the two classes' factory and
// their registration.
#include <climits>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compat/msxml.h"
#include "compat/msxml_internal.h"
#include "compat/testing/combase.h"
#include "compat/testing/msxml.h"

namespace compat::xml {
namespace {

// One declaration: a prefix (empty: the default namespace) and its URI
// (empty for the default namespace: none).
struct Declaration {
  std::u16string prefix;
  std::u16string uri;
};
using Context = std::vector<Declaration>;

// A null pointer reads as empty, so null and u"" both mean the default namespace when given as a
// prefix.
std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

// Copies `text` out by the manager's buffer rule.
HRESULT CopyOut(const std::u16string& text, WCHAR* buffer, INT* size) {
  if (!size) return E_POINTER;
  // Keeps the length plus its terminator within an INT.
  if (text.size() >= static_cast<size_t>(INT_MAX)) return E_FAIL;
  const INT length = static_cast<INT>(text.size());
  // Without a buffer the call is a length query; the length leaves out the terminator, so the
  // caller allocates one more.
  if (!buffer) {
    *size = length;
    return S_OK;
  }
  // On entry `*size` is the capacity with the terminator: "p" has length 1 and needs 2, so a size
  // of 1 is refused. Buffer and size then stay as they were.
  if (*size <= length) return E_XML_BUFFERTOOSMALL;
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  *size = length;
  return S_OK;
}

// The declarations of an element (and, when `deep`, of its ancestors, the
// nearest first), each prefix once.
Context DeclarationsOf(xmlNodePtr element, bool deep) {
  Context context;
  std::set<std::u16string> seen;
  // The walk ends at the document node, which is no element, or after one round when not deep.
  for (xmlNodePtr n = element; n && n->type == XML_ELEMENT_NODE; n = deep ? n->parent : nullptr) {
    for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) {
      Declaration d{ToUtf16(ns->prefix), ToUtf16(ns->href)};
      // The nearest declaration of a prefix goes in first; an outer one of the same prefix is
      // hidden by it and dropped.
      if (seen.insert(d.prefix).second) context.push_back(std::move(d));
    }
  }
  return context;
}

// The element whose scope a DOM node stands in: itself, an attribute's
// element, another node's parent element; null for a document.
xmlNodePtr ScopeElement(xmlNodePtr node) {
  for (xmlNodePtr n = node; n; n = n->parent)
    if (n->type == XML_ELEMENT_NODE) return n;
  return nullptr;
}

// A stack of contexts, with the back as the innermost. The bottom one binds "xml" and cannot be
// popped, so the methods may use back() unchecked. Lifetime is by reference count alone.
class NamespaceManager final : public IMXNamespaceManager {
 public:
  NamespaceManager() {
    ++g_liveObjects;
    reset();
  }
  NamespaceManager(const NamespaceManager&) = delete;
  NamespaceManager& operator=(const NamespaceManager&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IMXNamespaceManager) return E_NOINTERFACE;
    *object = static_cast<IMXNamespaceManager*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // Kept in a local, since `refs_` is gone once the object is deleted.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT putAllowOverride(VARIANT_BOOL allow) override {
    allowOverride_ = allow != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT getAllowOverride(VARIANT_BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = allowOverride_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT reset() override {
    // Drops every pushed context but leaves the override setting alone.
    contexts_.assign(1, Context{{u"xml", kXmlNamespaceUri}});
    return S_OK;
  }
  HRESULT pushContext() override {
    contexts_.emplace_back();
    return S_OK;
  }
  HRESULT pushNodeContext(IXMLDOMNode* node, VARIANT_BOOL deep) override {
    NodeRef ref(node);
    if (!ref) return E_INVALIDARG;
    xmlNodePtr element = ScopeElement(ref.node());
    // A document has no scope element and pushes an empty context, so a successful push always
    // pairs with one pop.
    contexts_.push_back(element ? DeclarationsOf(element, deep != VARIANT_FALSE) : Context{});
    return S_OK;
  }
  HRESULT popContext() override {
    if (contexts_.size() <= 1) return E_FAIL;
    contexts_.pop_back();
    return S_OK;
  }
  HRESULT declarePrefix(const WCHAR* prefix, const WCHAR* uri) override {
    const std::u16string p = Text(prefix);
    const std::u16string u = Text(uri);
    // An empty prefix with an empty URI passes: that undeclares the default namespace.
    if (p == u"xmlns" || (p == u"xml" && u != kXmlNamespaceUri) || (!p.empty() && u.empty())) return E_INVALIDARG;
    // Searches the top context alone. A prefix declared further down is shadowed by a new entry,
    // whatever the override setting.
    Context& top = contexts_.back();
    for (Declaration& d : top) {
      if (d.prefix != p) continue;
      if (!allowOverride_) return E_FAIL;
      d.uri = u;
      return S_OK;
    }
    top.push_back({p, u});
    return S_OK;
  }
  HRESULT getDeclaredPrefix(LONG index, WCHAR* prefix, INT* size) override {
    const Context& top = contexts_.back();
    if (index < 0 || static_cast<size_t>(index) >= top.size()) return E_FAIL;
    return CopyOut(top[static_cast<size_t>(index)].prefix, prefix, size);
  }
  HRESULT getPrefix(const WCHAR* uri, LONG index, WCHAR* prefix, INT* size) override {
    const std::u16string u = Text(uri);
    if (u.empty()) return E_INVALIDARG;
    if (index < 0) return E_FAIL;
    std::set<std::u16string> seen;
    LONG found = 0;
    for (auto context = contexts_.rbegin(); context != contexts_.rend(); ++context) {
      for (const Declaration& d : *context) {
        // Marked as seen before the URI is compared, so a nearer binding to another URI also hides
        // the outer one. With k bound to urn:shadow inside, asking for the outer URI of k skips
        // it.
        if (!seen.insert(d.prefix).second) continue;  // a nearer context rebinds it
        if (d.uri != u) continue;
        if (found++ == index) return CopyOut(d.prefix, prefix, size);
      }
    }
    return E_FAIL;
  }
  HRESULT getURI(const WCHAR* prefix, IXMLDOMNode* node, WCHAR* uri, INT* size) override {
    // Checked here because the "xmlns" branch writes the size without CopyOut.
    if (!size) return E_POINTER;
    const std::u16string p = Text(prefix);
    if (p == u"xmlns") {
      *size = 0;
      return S_FALSE;
    }
    if (p == u"xml") return CopyOut(kXmlNamespaceUri, uri, size);
    // With a node the context stack is not consulted, apart from the fixed answers for "xmlns" and
    // "xml" above.
    if (node) {
      NodeRef ref(node);
      if (!ref) return E_INVALIDARG;
      std::string narrow;
      if (!ToUtf8(p, narrow)) return E_INVALIDARG;
      xmlNodePtr element = ScopeElement(ref.node());
      xmlNsPtr ns = element ? FindInScope(element, p.empty() ? nullptr : reinterpret_cast<const xmlChar*>(narrow.c_str()))
                            : nullptr;
      if (ns) return CopyOut(ToUtf16(ns->href), uri, size);
      return p.empty() ? CopyOut(u"", uri, size) : E_FAIL;
    }
    // Innermost first, so an empty default declaration on top ends the search with an empty URI.
    for (auto context = contexts_.rbegin(); context != contexts_.rend(); ++context)
      for (const Declaration& d : *context)
        if (d.prefix == p) return CopyOut(d.uri, uri, size);
    // An unprefixed name without a default namespace is in none.
    return p.empty() ? CopyOut(u"", uri, size) : E_FAIL;
  }

 private:
  // Private, so that Release is the way to destroy a manager.
  ~NamespaceManager() { --g_liveObjects; }

  // Starts at one: the reference MakeNamespaceManager holds while it queries.
  std::atomic<ULONG> refs_{1};
  bool allowOverride_ = true;
  std::vector<Context> contexts_;
};

}  // namespace

// QueryInterface adds the caller's reference and Release gives up the one from construction, so a
// refused `iid` destroys the manager here.
HRESULT MakeNamespaceManager(REFIID iid, void** object) {
  auto* manager = new (std::nothrow) NamespaceManager();
  if (!manager) return E_OUTOFMEMORY;
  const HRESULT hr = manager->QueryInterface(iid, object);
  manager->Release();
  return hr;
}

}  // namespace compat::xml

namespace compat {

// Clears `*object` before the other checks, so that their failures leave it null.
HRESULT CreateXmlObject(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // A bit test: a mask that includes the in-process server among others is accepted.
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  if (clsid == CLSID_DOMDocument60) return xml::MakeDocument(iid, object);
  if (clsid == CLSID_MXNamespaceManager60) return xml::MakeNamespaceManager(iid, object);
  return REGDB_E_CLASSNOTREG;
}

void RegisterXmlClasses(ComRuntime& com) {
  com.RegisterClass(CLSID_DOMDocument60, CLSCTX_INPROC_SERVER, &xml::MakeDocument);
  com.RegisterClass(CLSID_MXNamespaceManager60, CLSCTX_INPROC_SERVER, &xml::MakeNamespaceManager);
}

long LiveXmlObjects() { return xml::g_liveObjects.load(); }

}  // namespace compat
