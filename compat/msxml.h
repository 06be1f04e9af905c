// The XML document object model the core drivers hand the PrintTicket
// provider its documents in (PrintTickets, PrintCapabilities), and the
// namespace manager that resolves their prefixes, over libxml2.
//
// The classes: CLSID_DOMDocument60 makes an empty document
// (IXMLDOMDocument2), CLSID_MXNamespaceManager60 a namespace manager
// (IMXNamespaceManager). Every System registers both with its COM runtime
// (CoCreateInstance, CLSCTX_INPROC_SERVER); the stand-in core drivers make
// them for a plug-in through IPrintCoreHelper::CreateInstanceOfMSXMLObject
// (compat/print_core.h), which needs no CoInitialize.
//
// The model. A document holds one tree: the document node, at most one
// element child (the document element), comments and processing
// instructions around it; elements hold elements, texts, CDATA sections,
// comments and processing instructions, and their attributes. Every node
// object counts references (one for the caller of the method that handed
// it out) and keeps its document's tree alive: a node that was removed, or
// made and never inserted, stays valid while an object of it or of a node
// below it is held, and its document's tree is freed with the last of
// them. Several objects may stand for one node.
//
// Names are qualified names as they are written: "psf:Feature", or
// "Feature" in the default namespace. Namespaces are kept as in the text
// that was loaded; a node made with a namespace (createNode) is written
// with the prefix of its name, declared on it where the scope it is
// inserted in does not already bind that prefix to that namespace, and a
// removed element keeps the declarations that were in scope where it was
// (so that its names and the QName values in its text keep their
// meaning); such declarations are dropped again where the node is
// inserted into a scope that makes them. An attribute name without a
// prefix is in no namespace (an unprefixed attribute cannot be in one).
// Whitespace is kept as it was loaded.
//
// Strings: BSTR arguments are BSTRs (their length is SysStringLen; a null
// BSTR is the empty text); the namespace manager takes NUL-terminated
// texts. Out-parameters get one reference or one BSTR for the caller, and
// are null (or VT_NULL) when a method answers S_FALSE. A method answers
// E_POINTER for a null out-parameter, E_INVALIDARG for a node object that
// is not one of the stand-in's, and E_OUTOFMEMORY when memory is short.
#pragma once

#include "compat/oleauto.h"
#include "compat/unknwn.h"
#include "compat/win_types.h"

// {88D96A05-F192-11D4-A65F-0040963251E5}
inline constexpr CLSID CLSID_DOMDocument60 = {
    0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
// {88D96A11-F192-11D4-A65F-0040963251E5}
inline constexpr CLSID CLSID_MXNamespaceManager60 = {
    0x88D96A11, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};

// {2933BF80-7B36-11D2-B20E-00C04F983E60} and the others of the family.
inline constexpr IID IID_IXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMDocument = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMNodeList = {
    0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMAttribute = {
    0x2933BF85, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMElement = {
    0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMDocument2 = {
    0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// {3EFAA426-272F-11D2-836F-0000F87A7782}
inline constexpr IID IID_IXMLDOMParseError = {
    0x3EFAA426, 0x272F, 0x11D2, {0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82}};
// {C90352F6-643C-4FBC-BB23-E996EB2D51FD}
inline constexpr IID IID_IMXNamespaceManager = {
    0xC90352F6, 0x643C, 0x4FBC, {0xBB, 0x23, 0xE9, 0x96, 0xEB, 0x2D, 0x51, 0xFD}};

// A text that is not well-formed XML (IXMLDOMParseError::errorCode).
constexpr HRESULT E_XML_NOTWF = static_cast<HRESULT>(0xC00CE223u);
// A buffer of the namespace manager too small for the text and its NUL.
constexpr HRESULT E_XML_BUFFERTOOSMALL = static_cast<HRESULT>(0xC00CE226u);

// The URI the prefix "xml" is always bound to.
inline constexpr char16_t kXmlNamespaceUri[] = u"http://www.w3.org/XML/1998/namespace";

enum DOMNodeType : int {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
};

struct IXMLDOMNodeList;
struct IXMLDOMDocument;

// Any node of a document.
struct IXMLDOMNode : IUnknown {
  // The node's name: the qualified name of an element or attribute as it is
  // written, the target of a processing instruction, "#text",
  // "#cdata-section", "#comment", "#document".
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  // The parent (an attribute's is its element); S_FALSE and null for the
  // document and for a node that is not in a tree.
  virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
  // The children in order (an attribute's are its texts), taken when asked.
  virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  // The first child, the next sibling; S_FALSE and null when there is none.
  virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
  // VARIANT_TRUE when the node has children.
  virtual HRESULT hasChildNodes(VARIANT_BOOL* has) = 0;
  // Appends `child` as the last child of this node and hands it back in
  // `*outChild` (may be null). A child that is in a tree is moved (a node
  // of the same document only). E_INVALIDARG for a child of another
  // document or of another implementation, a document or an attribute
  // child, or an attribute parent; E_FAIL when the child is this node or
  // one of its ancestors, when a document would get a second element or a
  // text, or this node is not an element or a document.
  virtual HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** outChild) = 0;
  // Takes the child `child` out of this node and hands it back in
  // `*oldChild` (may be null); the child keeps its subtree. E_INVALIDARG
  // when it is not a child of this node.
  virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** oldChild) = 0;
  // The text of the node and the nodes below it, concatenated (an
  // attribute's value, a text's characters).
  virtual HRESULT get_text(BSTR* text) = 0;
  // Replaces the children of an element by one text (none for an empty
  // text), an attribute's value, or the characters of a text, CDATA
  // section or comment. E_FAIL for a document.
  virtual HRESULT put_text(BSTR text) = 0;
  // The node written as XML text, its markup escaped by libxml2 (a
  // document without an XML declaration, since the text is UTF-16 and
  // names no encoding).
  virtual HRESULT get_xml(BSTR* xml) = 0;
  // The node's namespace URI, its prefix, its local name; empty texts
  // where it has none.
  virtual HRESULT get_namespaceURI(BSTR* uri) = 0;
  virtual HRESULT get_prefix(BSTR* prefix) = 0;
  virtual HRESULT get_baseName(BSTR* name) = 0;

 protected:
  ~IXMLDOMNode() = default;
};

// A list of nodes, fixed when it was made: later changes to the document
// do not change which nodes it holds.
struct IXMLDOMNodeList : IUnknown {
  // The node at `index` (0 first); S_FALSE and null outside the list.
  virtual HRESULT get_item(LONG index, IXMLDOMNode** item) = 0;
  virtual HRESULT get_length(LONG* length) = 0;
  // The node after the one nextNode gave last (the first at the start);
  // S_FALSE and null at the end. reset starts again.
  virtual HRESULT nextNode(IXMLDOMNode** item) = 0;
  virtual HRESULT reset() = 0;

 protected:
  ~IXMLDOMNodeList() = default;
};

struct IXMLDOMAttribute : IXMLDOMNode {
  // The qualified name; the value as a VT_BSTR.
  virtual HRESULT get_name(BSTR* name) = 0;
  virtual HRESULT get_value(VARIANT* value) = 0;
  // The value from a VT_BSTR or a VT_I4 (its decimal text); E_INVALIDARG
  // for other types.
  virtual HRESULT put_value(VARIANT value) = 0;

 protected:
  ~IXMLDOMAttribute() = default;
};

struct IXMLDOMElement : IXMLDOMNode {
  virtual HRESULT get_tagName(BSTR* name) = 0;
  // The value of the attribute whose qualified name is `name`, as a
  // VT_BSTR; S_FALSE and VT_NULL when there is none. "xmlns" and
  // "xmlns:PREFIX" give the URI that the element itself declares.
  virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
  // Sets the attribute `name` (a qualified name whose prefix is declared in
  // the element's scope, or a name without one) to a VT_BSTR or VT_I4
  // value, replacing the value of an attribute of that name. "xmlns:PREFIX"
  // and "xmlns" declare a namespace on the element. E_INVALIDARG for a
  // name that is not an XML name, an undeclared prefix, another value type,
  // or a declaration that contradicts one the element already has or the
  // prefix of the element's own name.
  virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
  // Removes the attribute `name`; S_FALSE when there is none. E_INVALIDARG
  // for a namespace declaration.
  virtual HRESULT removeAttribute(BSTR name) = 0;
  // The attribute node `name`; S_FALSE and null when there is none (also
  // for namespace declarations, which are no attribute nodes here).
  virtual HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) = 0;
  // Sets the attribute node `attribute` (made by createNode or removed
  // from an element) on this element; an attribute of the same qualified
  // name is taken off and handed back in `*replaced` (may be null; null
  // when there was none). E_INVALIDARG for an attribute that belongs to an
  // element or to another document; E_FAIL when its prefix is bound to
  // another namespace on this element.
  virtual HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) = 0;
  // The elements below this one (not itself) whose qualified name as
  // written equals `name` ("*": every element), in document order. The
  // match is of the text: "psf:Feature" finds elements written with the
  // prefix "psf", whatever namespace it stands for there, and not elements
  // of that namespace written with another prefix.
  virtual HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) = 0;

 protected:
  ~IXMLDOMElement() = default;
};

// Why the last load of a document failed.
struct IXMLDOMParseError : IUnknown {
  // 0 after a successful load, E_XML_NOTWF after a failed one.
  virtual HRESULT get_errorCode(LONG* code) = 0;
  // libxml2's reason; the line (1 first) and the column (1 first) where it
  // stopped; empty and 0 after a successful load.
  virtual HRESULT get_reason(BSTR* reason) = 0;
  virtual HRESULT get_line(LONG* line) = 0;
  virtual HRESULT get_linepos(LONG* column) = 0;

 protected:
  ~IXMLDOMParseError() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
  // The document element; S_FALSE and null when there is none.
  virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;
  // A new element `name` in no namespace (E_INVALIDARG for a name with a
  // prefix), not yet in the tree.
  virtual HRESULT createElement(BSTR name, IXMLDOMElement** element) = 0;
  // A new node of the type in `type` (VT_I4 or VT_I2: NODE_ELEMENT,
  // NODE_ATTRIBUTE, NODE_TEXT, NODE_COMMENT), not yet in the tree: an
  // element or an attribute named `name` in the namespace `uri` (empty: no
  // namespace), a text or comment with an empty text (`name` unused).
  // E_INVALIDARG for another type, a name that is not a qualified XML name,
  // a prefix without a namespace, the prefix "xmlns", an attribute
  // "xmlns", the prefix "xml" with another namespace, or an unprefixed
  // attribute with a namespace.
  virtual HRESULT createNode(VARIANT type, BSTR name, BSTR uri, IXMLDOMNode** node) = 0;
  // The document's elements whose qualified name as written equals `name`
  // ("*": all), the document element first (see IXMLDOMElement's).
  virtual HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) = 0;
  // Replaces the document by the one `xml` holds. S_OK and VARIANT_TRUE
  // when it is well-formed XML with its namespaces declared; otherwise
  // S_FALSE and VARIANT_FALSE, the document left empty (no part of the
  // text is kept) and the reason in get_parseError. Document type
  // declarations are refused (no DTD is read, no entity declared), as is a
  // text with an unpaired surrogate; an encoding the text declares is not
  // looked at (the text is UTF-16 already). `successful` may be null.
  virtual HRESULT loadXML(BSTR xml, VARIANT_BOOL* successful) = 0;
  // The error of the last load (after a successful one: code 0).
  virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;

 protected:
  ~IXMLDOMDocument() = default;
};

// What the core drivers pass: the stand-in adds nothing to
// IXMLDOMDocument (the platform's schema and property methods are not
// offered).
struct IXMLDOMDocument2 : IXMLDOMDocument {
 protected:
  ~IXMLDOMDocument2() = default;
};

// A stack of namespace contexts, each with the prefixes declared in it; the
// bottom one binds "xml" and cannot be popped. Buffers follow one rule: a
// null buffer asks for the length, which `*size` gets (in characters,
// without the NUL); with a buffer, `*size` is its size in characters on
// the way in, and the text is copied with its NUL when it fits (`*size`
// then its length) or E_XML_BUFFERTOOSMALL answered (nothing copied).
struct IMXNamespaceManager : IUnknown {
  // Whether declarePrefix may redeclare a prefix of the current context
  // (VARIANT_TRUE at the start).
  virtual HRESULT putAllowOverride(VARIANT_BOOL allow) = 0;
  virtual HRESULT getAllowOverride(VARIANT_BOOL* allow) = 0;
  // Back to the bottom context alone.
  virtual HRESULT reset() = 0;
  // A new empty context on top.
  virtual HRESULT pushContext() = 0;
  // A new context on top with the declarations of the DOM node `node`
  // (one of the stand-in's) and, when `deep` is VARIANT_TRUE, those of its
  // ancestors (the nearest one wins), as they are at the call.
  virtual HRESULT pushNodeContext(IXMLDOMNode* node, VARIANT_BOOL deep) = 0;
  // Takes the top context off; E_FAIL when only the bottom one is left.
  virtual HRESULT popContext() = 0;
  // Declares `prefix` (null or empty: the default namespace) for `uri` in
  // the top context. E_INVALIDARG for "xml" with another URI, "xmlns", or
  // an empty URI with a prefix; E_FAIL for a prefix the top context already
  // declares while overriding is not allowed.
  virtual HRESULT declarePrefix(const WCHAR* prefix, const WCHAR* uri) = 0;
  // The prefix declared at `index` in the top context, in declaration order
  // (an empty text for the default namespace); E_FAIL past the end.
  virtual HRESULT getDeclaredPrefix(LONG index, WCHAR* prefix, INT* size) = 0;
  // The prefix at `index` (0 first, the nearest context first) of those
  // bound to `uri` in the current scope (an empty text for the default
  // namespace). E_INVALIDARG for a null or empty URI, E_FAIL when there is
  // no prefix at that index.
  virtual HRESULT getPrefix(const WCHAR* uri, LONG index, WCHAR* prefix, INT* size) = 0;
  // The URI bound to `prefix` (null or empty: the default namespace) in the
  // scope of the DOM node `node`, or in the current scope when `node` is
  // null. S_FALSE (nothing copied, `*size` 0) for "xmlns", which is bound
  // to nothing; E_FAIL for a prefix that is not bound.
  virtual HRESULT getURI(const WCHAR* prefix, IXMLDOMNode* node, WCHAR* uri, INT* size) = 0;

 protected:
  ~IMXNamespaceManager() = default;
};
