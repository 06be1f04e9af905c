/*
 * Tests the DOM document and the namespace manager through their COM interfaces, and the XML
 * reader that the tests use as a second opinion. A fixture makes a fresh document for each DOM
 * test and compares the count of live objects before and after, so a reference left over fails the
 * test. Small owners hold interface pointers and BSTRs for the length of a test. Written XML is
 * often parsed again by XmlOracle and queried with XPath, which checks names and namespaces
 * without relying on the DOM under test.
 */
#include "compat/msxml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/combase.h"
#include "compat/testing/msxml.h"
#include "compat/testing/test_system.h"
#include "compat/testing/xml_oracle.h"

namespace {

using compat::testing::XmlOracle;

// One reference of a COM interface, given back at the end.
template <class T>
class Ref {
 public:
  Ref() = default;
  ~Ref() { reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  // Lets go of the held pointer before handing out its address, so one Ref can serve several
  // calls. The reference the callee stores there becomes this object's.
  T** put() {
    reset();
    return &p_;
  }
  // For QueryInterface and the factories, which return their interface through a void**.
  void** out() { return reinterpret_cast<void**>(put()); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// A BSTR argument.
class Text {
 public:
  // Takes the length from the view, so the text needs no terminator. As a temporary argument it
  // lives until the whole call expression ends, which keeps the BSTR valid during the call.
  Text(std::u16string_view text) : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Text() { SysFreeString(b_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator BSTR() const { return b_; }

 private:
  BSTR b_;
};

// Takes a BSTR the DOM handed out.
std::u16string Take(BSTR text) {
  // A null BSTR has length zero and gives an empty string; the literal merely supplies a valid
  // pointer.
  std::u16string out(text ? text : u"", SysStringLen(text));
  SysFreeString(text);
  return out;
}

VARIANT Int(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// Borrows `text`: the Text it came from still frees it, so the result must not go through
// VariantClear.
VARIANT Str(BSTR text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = text;
  return v;
}

const std::u16string kPsf = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
const std::u16string kPsk = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";

// Base of the DOM tests. The live count is taken before the document is made and compared after it
// is released, so whatever a test obtained has to be given back by the end of its body.
class XmlDomTest : public ::testing::Test {
 protected:
  XmlDomTest() : live_(compat::LiveXmlObjects()) {
    EXPECT_EQ(compat::CreateXmlObject(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                      doc_.out()),
              S_OK);
  }
  ~XmlDomTest() override {
    // Released by hand because members are destroyed after this body, and the document would still
    // be counted below.
    doc_.reset();
    // Every object the test was handed went back, and took its tree along.
    EXPECT_EQ(compat::LiveXmlObjects(), live_);
  }

  // Also checks that the two answers of loadXML agree: S_OK comes with VARIANT_TRUE, a refused
  // text with neither.
  bool Load(std::u16string_view xml) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc_->loadXML(Text(xml), &ok);
    EXPECT_EQ(hr == S_OK, ok == VARIANT_TRUE);
    return hr == S_OK;
  }
  std::u16string Xml(IXMLDOMNode* node) {
    BSTR xml = nullptr;
    EXPECT_EQ(node->get_xml(&xml), S_OK);
    return Take(xml);
  }
  std::u16string Name(IXMLDOMNode* node) {
    BSTR name = nullptr;
    EXPECT_EQ(node->get_nodeName(&name), S_OK);
    return Take(name);
  }
  // Fills a parameter rather than returning the element, since ASSERT_EQ needs a function that
  // returns void.
  void Root(Ref<IXMLDOMElement>& root) { ASSERT_EQ(doc_->get_documentElement(root.put()), S_OK); }
  // Hands the result back unchecked, because some callers expect a refusal.
  HRESULT Create(DOMNodeType type, std::u16string_view name, std::u16string_view uri, Ref<IXMLDOMNode>& node) {
    return doc_->createNode(Int(type), Text(name), Text(uri), node.put());
  }
  // The elements getElementsByTagName finds, by their nodeName and the
  // value of their "name" attribute.
  std::vector<std::u16string> Found(IXMLDOMElement* from, std::u16string_view tag) {
    Ref<IXMLDOMNodeList> list;
    EXPECT_EQ(from->getElementsByTagName(Text(tag), list.put()), S_OK);
    // Starts at a value no list can have, so a call that leaves it unwritten is noticed.
    LONG length = -1;
    EXPECT_EQ(list->get_length(&length), S_OK);
    std::vector<std::u16string> names;
    for (LONG i = 0; i < length; ++i) {
      Ref<IXMLDOMNode> node;
      EXPECT_EQ(list->get_item(i, node.put()), S_OK);
      Ref<IXMLDOMElement> element;
      EXPECT_EQ(node->QueryInterface(IID_IXMLDOMElement, element.out()), S_OK);
      VARIANT v;
      EXPECT_EQ(element->getAttribute(Text(u"name"), &v), S_OK);
      // An element without the attribute yields no BSTR and is listed with nothing after the
      // equals sign. The second Feature of kMixedPrefixes becomes "psf:Feature=b".
      names.push_back(Name(node.get()) + u"=" + (v.vt == VT_BSTR ? std::u16string(v.bstrVal) : u""));
      VariantClear(&v);
    }
    Ref<IXMLDOMNode> past;
    // The index one past the end is no error: S_FALSE and a null node.
    EXPECT_EQ(list->get_item(length, past.put()), S_FALSE);
    EXPECT_EQ(past.get(), nullptr);
    return names;
  }

  // Declared first and so destroyed last: it outlives the document.
  compat::testing::TestSystem sys_;
  long live_;
  Ref<IXMLDOMDocument2> doc_;
};

// Two prefixes for the framework namespace, and "psf" bound to another one
// inside: the tag text and the namespace disagree.
const char16_t kMixedPrefixes[] =
    u"<ns0:PrintTicket xmlns:ns0='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'"
    u" xmlns:psf='urn:not-the-framework'>"
    u"<ns0:Feature name='a'/>"
    u"<psf:Feature name='b'/>"
    u"<x:Feature xmlns:x='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework' name='c'>"
    u"<psf:Feature xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'"
    u" name='d'/></x:Feature>"
    u"</ns0:PrintTicket>";

// The lookup compares tag text. In this input b and d are both written psf:Feature but lie in
// different namespaces, while a, c and d share a namespace under three spellings.
TEST_F(XmlDomTest, GetElementsByTagNameMatchesTheWrittenNameNotTheNamespace) {
  ASSERT_TRUE(Load(kMixedPrefixes));
  Ref<IXMLDOMElement> root;
  Root(root);
  // The DOM: every element written "psf:Feature" below the root, in
  // document order, whatever "psf" stands for where it is written.
  EXPECT_EQ(Found(root.get(), u"psf:Feature"), (std::vector<std::u16string>{u"psf:Feature=b", u"psf:Feature=d"}));
  // The element c is in the same namespace as a but is written with x, so it is not found.
  EXPECT_EQ(Found(root.get(), u"ns0:Feature"), (std::vector<std::u16string>{u"ns0:Feature=a"}));
  // The star takes a, b, c and d, with d nested inside c; the root the search starts from is not
  // counted.
  EXPECT_EQ(Found(root.get(), u"*").size(), 4u);
  // The same rule by libxml2's XPath on the same text, and the namespace
  // view, which differs.
  XmlOracle oracle(std::u16string_view{kMixedPrefixes});
  ASSERT_TRUE(oracle.ok()) << oracle.error();
  EXPECT_EQ(oracle.Strings("//*[name()='psf:Feature']/@name"), (std::vector<std::string>{"b", "d"}));
  // No Bind call is needed for psf: the reader already takes it for the framework namespace,
  // whatever the document binds it to. So b, whose psf means urn:not-the-framework, is left out.
  EXPECT_EQ(oracle.Strings("//psf:Feature/@name"), (std::vector<std::string>{"a", "c", "d"}));
  // From the document the root is a candidate too.
  Ref<IXMLDOMNodeList> all;
  ASSERT_EQ(doc_->getElementsByTagName(Text(u"ns0:PrintTicket"), all.put()), S_OK);
  LONG length = 0;
  EXPECT_EQ(all->get_length(&length), S_OK);
  EXPECT_EQ(length, 1);
  // Below a leaf: nothing, and not the element itself.
  Ref<IXMLDOMNodeList> inner;
  Ref<IXMLDOMNode> feature;
  ASSERT_EQ(root->get_firstChild(feature.put()), S_OK);
  Ref<IXMLDOMElement> leaf;
  ASSERT_EQ(feature->QueryInterface(IID_IXMLDOMElement, leaf.out()), S_OK);
  // The first child is the element a, itself written ns0:Feature, so an empty result shows that
  // the start of the search is excluded.
  EXPECT_TRUE(Found(leaf.get(), u"ns0:Feature").empty());
}

// Sends a comment, escaped characters, a CDATA section, a processing instruction and white space
// through loading and writing.
TEST_F(XmlDomTest, ALoadedDocumentWritesBackAsItWasRead) {
  const std::u16string text =
      u"<!-- before --><psf:PrintTicket xmlns:psf='" + kPsf +
      u"' version=\"1\">\n  <psf:Feature name=\"a&amp;b\">text &lt;here&gt;<![CDATA[<raw>]]></psf:Feature>\n"
      u"<?pi data?></psf:PrintTicket>";
  ASSERT_TRUE(Load(text));
  // The first output is the reference, not the source text, which mixes both kinds of quotes.
  // Loading that output and writing it again must change nothing.
  const std::u16string once = Xml(doc_.get());
  ASSERT_TRUE(Load(once));
  EXPECT_EQ(Xml(doc_.get()), once);
  XmlOracle oracle(once);
  ASSERT_TRUE(oracle.ok()) << oracle.error();
  EXPECT_EQ(oracle.Strings("/psf:PrintTicket/psf:Feature/@name"), std::vector<std::string>{"a&b"});
  // XPath joins the text and the CDATA section into one string, with the escapes resolved.
  EXPECT_EQ(oracle.Strings("/psf:PrintTicket/psf:Feature"), std::vector<std::string>{"text <here><raw>"});
  EXPECT_EQ(oracle.Number("count(/comment())"), 1);
  Ref<IXMLDOMElement> root;
  Root(root);
  BSTR content = nullptr;
  ASSERT_EQ(root->get_text(&content), S_OK);
  // The line breaks and indentation around the Feature are kept as text, while the data of the
  // processing instruction is not part of it.
  EXPECT_EQ(Take(content), u"\n  text <here><raw>\n");
  // The text is UTF-16 already: the encoding it declares is not looked at,
  // and characters beyond ASCII (a pair of surrogates too) come through.
  ASSERT_TRUE(Load(u"<?xml version='1.0' encoding='ISO-8859-1'?><a b='\u00E9'>\U0001F600</a>"));
  XmlOracle wide(Xml(doc_.get()));
  ASSERT_TRUE(wide.ok()) << wide.error();
  // The expected bytes are UTF-8: the surrogate pair of U+1F600 becomes four bytes, and U+00E9 in
  // the attribute becomes two.
  EXPECT_EQ(wide.Strings("/a"), std::vector<std::string>{"\xF0\x9F\x98\x80"});
  EXPECT_EQ(wide.Strings("/a/@b"), std::vector<std::string>{"\xC3\xA9"});
}

// Each refused text has to report an error code, a position and a reason, and leave the document
// empty.
TEST_F(XmlDomTest, ABadTextIsRefusedWithWhereAndWhyAndLeavesNoDocument) {
  // Gives the first bad load something to discard.
  ASSERT_TRUE(Load(u"<a><b/></a>"));
  const struct {
    const char* what;
    std::u16string text;
    LONG line;
    LONG column;  // 0: not checked
    std::u16string reason;  // a part of it
  } kCases[] = {
      {"mismatched tags", u"<a>\n  <b></c>\n</a>", 2, 0, u"mismatch"},
      {"undeclared prefix", u"<psf:a/>", 1, 0, u"psf"},
      {"a document type", u"<!DOCTYPE a [<!ENTITY x 'y'>]>\n<a>&x;</a>", 1, 0, u"document type"},
      {"nothing", u"", 1, 0, u""},
      {"an unpaired surrogate", std::u16string(u"<a>\n x") + char16_t(0xD800) + u"</a>", 2, 3, u"surrogate"},
      {"a character XML does not allow", u"<a>\u0001</a>", 1, 0, u""},
      {"text after the element", u"<a/>junk", 1, 0, u""},
  };
  for (const auto& c : kCases) {
    // Starts as the opposite of the expected answer, so that a load which does not write it fails
    // the check.
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(doc_->loadXML(Text(c.text), &ok), S_FALSE) << c.what;
    EXPECT_EQ(ok, VARIANT_FALSE) << c.what;
    Ref<IXMLDOMParseError> error;
    ASSERT_EQ(doc_->get_parseError(error.put()), S_OK);
    LONG code = 0, line = 0, column = 0;
    BSTR reason = nullptr;
    EXPECT_EQ(error->get_errorCode(&code), S_OK);
    EXPECT_EQ(code, E_XML_NOTWF) << c.what;
    EXPECT_EQ(error->get_line(&line), S_OK);
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_EQ(error->get_linepos(&column), S_OK);
    if (c.column) {
      // Used by the surrogate case: its second line has a space and an x before the bad character,
      // which makes the column 3, counted from one.
      EXPECT_EQ(column, c.column) << c.what;
    } else {
      EXPECT_GT(column, 0) << c.what;
    }
    EXPECT_EQ(error->get_reason(&reason), S_OK);
    const std::u16string why = Take(reason);
    EXPECT_FALSE(why.empty()) << c.what;
    // An empty expected part is found in any string, so for those cases the check above, that
    // there is a reason at all, is the one that counts.
    EXPECT_NE(compat::Utf16ToUtf8(why).find(compat::Utf16ToUtf8(c.reason)), std::string::npos)
        << c.what << ": " << compat::Utf16ToUtf8(why);
    // Nothing of the text, nor of the document before, is kept.
    Ref<IXMLDOMElement> root;
    EXPECT_EQ(doc_->get_documentElement(root.put()), S_FALSE) << c.what;
    EXPECT_EQ(root.get(), nullptr);
    EXPECT_EQ(Xml(doc_.get()), u"") << c.what;
  }
  // A good load clears the error.
  ASSERT_TRUE(Load(u"<a/>"));
  Ref<IXMLDOMParseError> error;
  ASSERT_EQ(doc_->get_parseError(error.put()), S_OK);
  LONG code = -1;
  EXPECT_EQ(error->get_errorCode(&code), S_OK);
  EXPECT_EQ(code, 0);
}

// Builds a ticket from created nodes and checks where namespace declarations appear: on a node
// when its scope cannot supply the prefix with the right URI, and not otherwise.
TEST_F(XmlDomTest, MadeNodesAreDeclaredOnlyWhereTheScopeLacksTheirPrefix) {
  ASSERT_TRUE(Load(u"<psf:PrintTicket xmlns:psf='" + kPsf + u"' xmlns:psk='" + kPsk + u"'/>"));
  Ref<IXMLDOMElement> root;
  Root(root);
  // In scope with the same namespace: no declaration of its own.
  Ref<IXMLDOMNode> feature;
  ASSERT_EQ(Create(NODE_ELEMENT, u"psf:Feature", kPsf, feature), S_OK);
  Ref<IXMLDOMNode> appended;
  ASSERT_EQ(root->appendChild(feature.get(), appended.put()), S_OK);
  // The node handed back is the very object passed in, not a second wrapper of it.
  EXPECT_EQ(appended.get(), feature.get());
  // The declaration sits on the root, so text written for the Feature alone has to add it to be
  // readable by itself. The whole document, checked further down, must not repeat it.
  EXPECT_EQ(Xml(feature.get()).find(u"<psf:Feature xmlns:psf="), 0u);  // alone, it names its namespace
  // A prefix the scope binds to another namespace, a new prefix, the
  // default namespace: declared on the node.
  Ref<IXMLDOMNode> other, fresh, plain;
  // The root binds psk to the keyword namespace, so this element has to carry its own binding of
  // psk to urn:other.
  ASSERT_EQ(Create(NODE_ELEMENT, u"psk:Thing", u"urn:other", other), S_OK);
  ASSERT_EQ(Create(NODE_ELEMENT, u"q:Thing", u"urn:q", fresh), S_OK);
  ASSERT_EQ(Create(NODE_ELEMENT, u"Plain", kPsf, plain), S_OK);
  for (IXMLDOMNode* node : {other.get(), fresh.get(), plain.get()})
    ASSERT_EQ(feature->appendChild(node, nullptr), S_OK);
  // An attribute in a declared namespace, one in none; a value with markup.
  Ref<IXMLDOMNode> type, name;
  ASSERT_EQ(Create(NODE_ATTRIBUTE, u"psk:type", kPsk, type), S_OK);
  ASSERT_EQ(Create(NODE_ATTRIBUTE, u"name", u"", name), S_OK);
  Ref<IXMLDOMAttribute> typeAttribute, nameAttribute;
  ASSERT_EQ(type->QueryInterface(IID_IXMLDOMAttribute, typeAttribute.out()), S_OK);
  ASSERT_EQ(name->QueryInterface(IID_IXMLDOMAttribute, nameAttribute.out()), S_OK);
  ASSERT_EQ(typeAttribute->put_text(Text(u"psk:X")), S_OK);
  // Holds the characters with a meaning in markup, both quotes included; the reader must get them
  // back unchanged.
  ASSERT_EQ(nameAttribute->put_text(Text(u"a<\"&'>b")), S_OK);
  Ref<IXMLDOMElement> featureElement;
  ASSERT_EQ(feature->QueryInterface(IID_IXMLDOMElement, featureElement.out()), S_OK);
  ASSERT_EQ(featureElement->setAttributeNode(typeAttribute.get(), nullptr), S_OK);
  ASSERT_EQ(featureElement->setAttributeNode(nameAttribute.get(), nullptr), S_OK);

  const std::u16string xml = Xml(doc_.get());
  XmlOracle oracle(xml);
  ASSERT_TRUE(oracle.ok()) << oracle.error();
  // These prefixes belong to the queries alone. The document writes the first element as
  // psk:Thing, and o:Thing still finds it by its namespace.
  oracle.Bind("o", "urn:other");
  oracle.Bind("q", "urn:q");
  EXPECT_EQ(oracle.Number("count(/psf:PrintTicket/psf:Feature)"), 1);
  EXPECT_EQ(oracle.Number("count(/psf:PrintTicket/psf:Feature/o:Thing)"), 1);
  EXPECT_EQ(oracle.Number("count(/psf:PrintTicket/psf:Feature/q:Thing)"), 1);
  // Written without a prefix, yet found as psf:Plain, because XPath compares namespaces. That
  // holds only if the default namespace was declared on the element.
  EXPECT_EQ(oracle.Number("count(/psf:PrintTicket/psf:Feature/psf:Plain)"), 1);
  EXPECT_EQ(oracle.Strings("/psf:PrintTicket/psf:Feature/@psk:type"), std::vector<std::string>{"psk:X"});
  EXPECT_EQ(oracle.Strings("/psf:PrintTicket/psf:Feature/@name"), std::vector<std::string>{"a<\"&'>b"});
  // The feature itself repeats no declaration of the root's.
  EXPECT_EQ(compat::Utf16ToUtf8(xml).find("<psf:Feature xmlns"), std::string::npos) << compat::Utf16ToUtf8(xml);
  // Names as written, namespaces as meant.
  BSTR uri = nullptr;
  ASSERT_EQ(plain->get_namespaceURI(&uri), S_OK);
  EXPECT_EQ(Take(uri), kPsf);
  EXPECT_EQ(Name(plain.get()), u"Plain");
  EXPECT_EQ(Name(type.get()), u"psk:type");
}

// Every entry must fail with E_INVALIDARG and leave the out pointer null.
TEST_F(XmlDomTest, CreateNodeRefusesNamesThatCannotBeWrittenInTheirNamespace) {
  // In order: a space in the name, no local part, a prefix without a URI, the reserved xmlns as a
  // prefix and as an attribute name, an unprefixed attribute with a URI (a default namespace does
  // not apply to attributes), xml bound to another URI, an empty name, and a node type that cannot
  // be created this way.
  const struct {
    DOMNodeType type;
    std::u16string name;
    std::u16string uri;
  } kRefused[] = {
      {NODE_ELEMENT, u"a b", u""},         {NODE_ELEMENT, u"p:", u"urn:p"},
      {NODE_ELEMENT, u"p:a", u""},         {NODE_ELEMENT, u"xmlns:a", u"urn:p"},
      {NODE_ATTRIBUTE, u"xmlns", u""},     {NODE_ATTRIBUTE, u"name", u"urn:p"},
      {NODE_ELEMENT, u"xml:a", u"urn:p"},  {NODE_ELEMENT, u"", u""},
      {NODE_DOCUMENT, u"a", u""},
  };
  for (const auto& c : kRefused) {
    Ref<IXMLDOMNode> node;
    EXPECT_EQ(Create(c.type, c.name, c.uri, node), E_INVALIDARG) << compat::Utf16ToUtf8(c.name);
    EXPECT_EQ(node.get(), nullptr);
  }
  VARIANT text;
  VariantInit(&text);
  Ref<IXMLDOMNode> node;
  // An empty VARIANT names no node type.
  EXPECT_EQ(doc_->createNode(text, Text(u"a"), Text(u""), node.put()), E_INVALIDARG);
}

// Takes a subtree out, replaces the document's content, and then uses the subtree: both its memory
// and its namespaces have to outlast the tree it came from.
TEST_F(XmlDomTest, ARemovedNodeStaysValidAndNamesItsNamespaces) {
  ASSERT_TRUE(Load(u"<psf:PrintTicket xmlns:psf='" + kPsf + u"' xmlns:psk='" + kPsk +
                   u"'><psf:Feature name='psk:A'><psf:Option name='psk:B'/></psf:Feature>"
                   u"<psf:Feature name='psk:C'/></psf:PrintTicket>"));
  Ref<IXMLDOMElement> root;
  Root(root);
  Ref<IXMLDOMNode> first, option;
  ASSERT_EQ(root->get_firstChild(first.put()), S_OK);
  // Fetched before the removal, to show later that a node inside the removed subtree remains
  // usable as well.
  ASSERT_EQ(first->get_firstChild(option.put()), S_OK);
  Ref<IXMLDOMNode> removed;
  ASSERT_EQ(root->removeChild(first.get(), removed.put()), S_OK);
  EXPECT_EQ(removed.get(), first.get());
  // Removal is refused once the node has left this parent, so a repeated call is an error and not
  // a silent success.
  EXPECT_EQ(root->removeChild(first.get(), nullptr), E_INVALIDARG);  // no longer its child
  // After this the two remaining node references, first and option, are what the test still holds
  // of the loaded tree.
  root.reset();
  // The document lets go of its tree; the removed node keeps its own.
  ASSERT_TRUE(Load(u"<other/>"));
  Ref<IXMLDOMNode> parent;
  EXPECT_EQ(first->get_parentNode(parent.put()), S_FALSE);
  EXPECT_EQ(Name(option.get()), u"psf:Option");
  const std::u16string alone = Xml(first.get());
  XmlOracle oracle(alone);
  ASSERT_TRUE(oracle.ok()) << oracle.error() << compat::Utf16ToUtf8(alone);
  // Finding these elements under psf shows that the text written for the subtree declares the
  // prefix, although the declaration was on the root it was taken from.
  EXPECT_EQ(oracle.Strings("/psf:Feature/psf:Option/@name"), std::vector<std::string>{"psk:B"});
  // Its QName values still resolve: psk is declared on it now.
  EXPECT_TRUE(oracle.ForeignNames({compat::testing::kPsfUri, compat::testing::kPskUri}).empty());
}

// Appending a node that already has a parent moves it. Placements that break the tree's structure
// give E_FAIL, while an attribute or a node of another document gives E_INVALIDARG.
TEST_F(XmlDomTest, AppendMovesANodeAndRefusesCycles) {
  ASSERT_TRUE(Load(u"<r><a><b/></a><c/></r>"));
  Ref<IXMLDOMElement> root;
  Root(root);
  Ref<IXMLDOMNode> a, b, c;
  ASSERT_EQ(root->get_firstChild(a.put()), S_OK);
  ASSERT_EQ(a->get_firstChild(b.put()), S_OK);
  ASSERT_EQ(a->get_nextSibling(c.put()), S_OK);
  // Since b lies inside a, putting a under b would make the tree a loop.
  EXPECT_EQ(b->appendChild(a.get(), nullptr), E_FAIL);  // an ancestor
  EXPECT_EQ(a->appendChild(a.get(), nullptr), E_FAIL);
  ASSERT_EQ(c->appendChild(b.get(), nullptr), S_OK);
  // The element b stands under c and no longer under a: it was moved, not copied.
  EXPECT_EQ(Xml(root.get()), u"<r><a/><c><b/></c></r>");
  // A second document element, text at the top, an attribute child.
  Ref<IXMLDOMNode> second, text, attribute;
  ASSERT_EQ(Create(NODE_ELEMENT, u"s", u"", second), S_OK);
  ASSERT_EQ(Create(NODE_TEXT, u"", u"", text), S_OK);
  ASSERT_EQ(Create(NODE_ATTRIBUTE, u"x", u"", attribute), S_OK);
  // The document already has r as its element, and XML allows one at the top.
  EXPECT_EQ(doc_->appendChild(second.get(), nullptr), E_FAIL);
  EXPECT_EQ(doc_->appendChild(text.get(), nullptr), E_FAIL);
  EXPECT_EQ(root->appendChild(attribute.get(), nullptr), E_INVALIDARG);
  // A node of another document.
  Ref<IXMLDOMDocument2> other;
  ASSERT_EQ(compat::CreateXmlObject(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                    other.out()),
            S_OK);
  Ref<IXMLDOMElement> foreign;
  // Nodes belong to the document that created them, so this one starts in a different tree from
  // that of root.
  ASSERT_EQ(other->createElement(Text(u"f"), foreign.put()), S_OK);
  EXPECT_EQ(root->appendChild(foreign.get(), nullptr), E_INVALIDARG);
  // Texts are escaped, characters XML cannot hold are refused.
  ASSERT_EQ(text->put_text(Text(u"1 < 2 & ]]>")), S_OK);
  ASSERT_EQ(root->appendChild(text.get(), nullptr), S_OK);
  EXPECT_EQ(text->put_text(Text(u"bell \u0007")), E_INVALIDARG);
  // The refused text left the earlier value in place. The closing bracket of "]]>" is escaped too,
  // as XML requires in character data.
  EXPECT_EQ(Xml(root.get()), u"<r><a/><c><b/></c>1 &lt; 2 &amp; ]]&gt;</r>");
}

// Attributes are looked up by the name as written, prefix included, and namespace declarations are
// reached through the same calls.
TEST_F(XmlDomTest, AttributesAreReadSetAndReplacedByTheirWrittenName) {
  ASSERT_TRUE(Load(u"<p:e xmlns:p='urn:p' a='1' p:b='2'/>"));
  Ref<IXMLDOMElement> root;
  Root(root);
  VARIANT v;
  EXPECT_EQ(root->getAttribute(Text(u"p:b"), &v), S_OK);
  EXPECT_EQ(std::u16string(v.bstrVal), u"2");
  VariantClear(&v);
  // The attribute is written p:b, so its local name alone does not find it: S_FALSE with a VT_NULL
  // value.
  EXPECT_EQ(root->getAttribute(Text(u"b"), &v), S_FALSE);
  EXPECT_EQ(v.vt, VT_NULL);
  EXPECT_EQ(root->getAttribute(Text(u"xmlns:p"), &v), S_OK);
  EXPECT_EQ(std::u16string(v.bstrVal), u"urn:p");
  VariantClear(&v);
  Text seven(u"7");
  EXPECT_EQ(root->setAttribute(Text(u"a"), Str(seven)), S_OK);
  // A number is stored as its decimal text; the reader finds "-3" at the end.
  EXPECT_EQ(root->setAttribute(Text(u"p:c"), Int(-3)), S_OK);
  EXPECT_EQ(root->setAttribute(Text(u"q:c"), Int(1)), E_INVALIDARG);  // q is not declared
  // From here q is in scope, which is why the same call that failed one line earlier succeeds on
  // the next. The temporary BSTR lives until the statement ends.
  EXPECT_EQ(root->setAttribute(Text(u"xmlns:q"), Str(Text(u"urn:q"))), S_OK);
  EXPECT_EQ(root->setAttribute(Text(u"q:c"), Int(1)), S_OK);
  // The element and its attribute p:b use this prefix, so a new URI would move them to another
  // namespace.
  EXPECT_EQ(root->setAttribute(Text(u"xmlns:p"), Str(Text(u"urn:other"))), E_INVALIDARG);
  // Accepted because the element has a prefix and an unprefixed attribute takes no default
  // namespace, so no existing name changes its meaning.
  EXPECT_EQ(root->setAttribute(Text(u"xmlns"), Str(Text(u"urn:d"))), S_OK);  // the element keeps its prefix
  // A node of the same name replaces the old one, which is handed back.
  Ref<IXMLDOMNode> made;
  ASSERT_EQ(Create(NODE_ATTRIBUTE, u"p:b", u"urn:p", made), S_OK);
  Ref<IXMLDOMAttribute> attribute, replaced;
  ASSERT_EQ(made->QueryInterface(IID_IXMLDOMAttribute, attribute.out()), S_OK);
  ASSERT_EQ(attribute->put_value(Int(9)), S_OK);
  ASSERT_EQ(root->setAttributeNode(attribute.get(), replaced.put()), S_OK);
  ASSERT_NE(replaced.get(), nullptr);
  VARIANT old;
  ASSERT_EQ(replaced->get_value(&old), S_OK);
  // The replaced attribute is out of the tree but still carries its old value.
  EXPECT_EQ(std::u16string(old.bstrVal), u"2");
  VariantClear(&old);
  EXPECT_EQ(root->setAttributeNode(attribute.get(), nullptr), E_INVALIDARG);  // it belongs to an element now
  Ref<IXMLDOMNode> clash;
  ASSERT_EQ(Create(NODE_ATTRIBUTE, u"q:x", u"urn:not-q", clash), S_OK);
  Ref<IXMLDOMAttribute> clashing;
  ASSERT_EQ(clash->QueryInterface(IID_IXMLDOMAttribute, clashing.out()), S_OK);
  // The element itself declares q as urn:q, and one element cannot declare a prefix twice, so
  // there is no way to write this attribute under its name.
  EXPECT_EQ(root->setAttributeNode(clashing.get(), nullptr), E_FAIL);
  EXPECT_EQ(root->removeAttribute(Text(u"a")), S_OK);
  // Removing what is not there is reported by S_FALSE, not by an error.
  EXPECT_EQ(root->removeAttribute(Text(u"a")), S_FALSE);

  XmlOracle oracle(Xml(doc_.get()));
  ASSERT_TRUE(oracle.ok()) << oracle.error();
  oracle.Bind("p", "urn:p");
  oracle.Bind("q", "urn:q");
  EXPECT_EQ(oracle.Strings("/p:e/@p:b"), std::vector<std::string>{"9"});
  EXPECT_EQ(oracle.Strings("/p:e/@p:c"), std::vector<std::string>{"-3"});
  EXPECT_EQ(oracle.Strings("/p:e/@q:c"), std::vector<std::string>{"1"});
  EXPECT_EQ(oracle.Number("count(/p:e/@a)"), 0);
}

// Looks below the element as well: a declaration set on e would also apply to the names inside it.
TEST_F(XmlDomTest, ADeclarationThatWouldChangeANodesNamespaceIsRefused) {
  ASSERT_TRUE(Load(u"<r xmlns:p='urn:p'><e><p:c/></e></r>"));
  Ref<IXMLDOMElement> root;
  Root(root);
  Ref<IXMLDOMNode> child;
  ASSERT_EQ(root->get_firstChild(child.put()), S_OK);
  Ref<IXMLDOMElement> e;
  ASSERT_EQ(child->QueryInterface(IID_IXMLDOMElement, e.out()), S_OK);
  // The child p:c takes its prefix from r. A different binding on e would come between them and
  // change the child's namespace.
  EXPECT_EQ(e->setAttribute(Text(u"xmlns:p"), Str(Text(u"urn:other"))), E_INVALIDARG);
  EXPECT_EQ(e->setAttribute(Text(u"xmlns"), Str(Text(u"urn:d"))), E_INVALIDARG);  // e is in no namespace
  // The same URI again changes no name, so the redundant declaration is accepted and written out.
  EXPECT_EQ(e->setAttribute(Text(u"xmlns:p"), Str(Text(u"urn:p"))), S_OK);
  EXPECT_EQ(Xml(root.get()), u"<r xmlns:p=\"urn:p\"><e xmlns:p=\"urn:p\"><p:c/></e></r>");
}

// Checks creation both through CoCreateInstance, on a thread set up for COM, and through the
// factory called directly.
TEST_F(XmlDomTest, CoCreateInstanceMakesBothClassesOnAnInitialisedThread) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  Ref<IXMLDOMDocument2> doc;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.out()),
            S_OK);
  Ref<IMXNamespaceManager> manager;
  EXPECT_EQ(CoCreateInstance(CLSID_MXNamespaceManager60, nullptr, CLSCTX_INPROC_SERVER, IID_IMXNamespaceManager,
                             manager.out()),
            S_OK);
  // Both objects are released before CoUninitialize, as COM requires of the objects a thread still
  // holds.
  doc.reset();
  manager.reset();
  CoUninitialize();
  // Each row changes one condition: the interface, aggregation, the server context or the class.
  // The last row passes an interface identifier as the class, so no class matches.
  const struct {
    CLSID clsid;
    bool outer;
    DWORD context;
    IID iid;
    HRESULT hr;
  } kCases[] = {
      {CLSID_DOMDocument60, false, CLSCTX_INPROC_SERVER, IID_IXMLDOMNode, S_OK},
      {CLSID_DOMDocument60, false, CLSCTX_INPROC_SERVER, IID_IMXNamespaceManager, E_NOINTERFACE},
      {CLSID_DOMDocument60, true, CLSCTX_INPROC_SERVER, IID_IUnknown, CLASS_E_NOAGGREGATION},
      {CLSID_DOMDocument60, false, CLSCTX_LOCAL_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {CLSID_MXNamespaceManager60, false, CLSCTX_INPROC_SERVER, IID_IUnknown, S_OK},
      {IID_IXMLDOMNode, false, CLSCTX_INPROC_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
  };
  for (const auto& c : kCases) {
    // The pointer starts out non-null, so a failing call passes only if it clears the pointer
    // itself.
    int sentinel = 0;
    void* object = &sentinel;
    // The fixture's document serves as the outer object simply because a non-null one is needed;
    // the call is refused before using it.
    EXPECT_EQ(compat::CreateXmlObject(c.clsid, c.outer ? doc_.get() : nullptr, c.context, c.iid, &object), c.hr);
    if (c.hr == S_OK) {
      ASSERT_NE(object, nullptr);
      static_cast<IUnknown*>(object)->Release();
    } else {
      EXPECT_EQ(object, nullptr);
    }
  }
}

// Adds a manager to the document fixture, so that node contexts can be pushed from loaded XML.
class NamespaceManagerTest : public XmlDomTest {
 protected:
  NamespaceManagerTest() {
    EXPECT_EQ(compat::CreateXmlObject(CLSID_MXNamespaceManager60, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IMXNamespaceManager, manager_.out()),
              S_OK);
  }
  // Runs before the base destructor, which then compares the live count with the manager already
  // gone.
  ~NamespaceManagerTest() override { manager_.reset(); }

  // getPrefix as a caller asks it: the length, then the text.
  HRESULT Prefix(std::u16string_view uri, LONG index, std::u16string& prefix) {
    // getPrefix reads a terminated string, which a string_view does not promise.
    const std::u16string u(uri);
    INT length = -1;
    HRESULT hr = manager_->getPrefix(u.c_str(), index, nullptr, &length);
    if (hr != S_OK) return hr;
    // The filler makes a missing terminator visible: the last character has to change from '#' to
    // zero.
    std::u16string buffer(static_cast<size_t>(length) + 1, u'#');
    // Going in, the size counts the terminator; coming out, it does not. For "ns0" it goes in as 4
    // and comes back as 3.
    INT size = length + 1;
    hr = manager_->getPrefix(u.c_str(), index, buffer.data(), &size);
    EXPECT_EQ(size, length);
    EXPECT_EQ(buffer[static_cast<size_t>(length)], 0);
    prefix = buffer.substr(0, static_cast<size_t>(length));
    return hr;
  }

  Ref<IMXNamespaceManager> manager_;
};

// The root binds one URI to two prefixes, and its child rebinds k, so both the order of the
// answers and the hiding of outer declarations can be seen.
TEST_F(NamespaceManagerTest, PrefixesOfANodeAndItsAncestorsNearestFirst) {
  ASSERT_TRUE(Load(u"<ns0:PrintTicket xmlns:ns0='" + kPsf + u"' xmlns='" + kPsf + u"' xmlns:k='" + kPsk +
                   u"'><ns0:Feature xmlns:k='urn:shadow' xmlns:f='" + kPsf + u"'/></ns0:PrintTicket>"));
  Ref<IXMLDOMElement> root;
  Root(root);
  Ref<IXMLDOMNode> feature;
  ASSERT_EQ(root->get_firstChild(feature.put()), S_OK);
  std::u16string prefix;

  ASSERT_EQ(manager_->pushNodeContext(root.get(), VARIANT_TRUE), S_OK);
  EXPECT_EQ(Prefix(kPsf, 0, prefix), S_OK);
  EXPECT_EQ(prefix, u"ns0");
  EXPECT_EQ(Prefix(kPsf, 1, prefix), S_OK);
  EXPECT_EQ(prefix, u"");  // the default namespace
  // Two prefixes stand for this URI, at index 0 and 1; running past the last one is how a caller
  // learns to stop.
  EXPECT_EQ(Prefix(kPsf, 2, prefix), E_FAIL);
  EXPECT_EQ(Prefix(kPsk, 0, prefix), S_OK);
  EXPECT_EQ(prefix, u"k");
  EXPECT_EQ(Prefix(u"urn:nowhere", 0, prefix), E_FAIL);
  EXPECT_EQ(Prefix(u"", 0, prefix), E_INVALIDARG);
  ASSERT_EQ(manager_->popContext(), S_OK);

  // Deep from the inner element: its own first; "k" is rebound there.
  ASSERT_EQ(manager_->pushNodeContext(feature.get(), VARIANT_TRUE), S_OK);
  EXPECT_EQ(Prefix(kPsf, 0, prefix), S_OK);
  EXPECT_EQ(prefix, u"f");
  // The child's k means urn:shadow and hides the root's k, so no usable prefix is left for the
  // keyword namespace.
  EXPECT_EQ(Prefix(kPsk, 0, prefix), E_FAIL);
  ASSERT_EQ(manager_->popContext(), S_OK);
  // Not deep: only what it declares itself.
  ASSERT_EQ(manager_->pushNodeContext(feature.get(), VARIANT_FALSE), S_OK);
  EXPECT_EQ(Prefix(kPsf, 0, prefix), S_OK);
  EXPECT_EQ(prefix, u"f");
  // The root's ns0 and default declaration stand for this URI too, but a shallow push does not
  // collect them.
  EXPECT_EQ(Prefix(kPsf, 1, prefix), E_FAIL);
  ASSERT_EQ(manager_->popContext(), S_OK);
  EXPECT_EQ(manager_->popContext(), E_FAIL);  // the bottom context stays
  // The binding of xml is in the bottom context, so it outlasts all the pops above.
  EXPECT_EQ(Prefix(kXmlNamespaceUri, 0, prefix), S_OK);
  EXPECT_EQ(prefix, u"xml");
}

// Covers the buffer rule, lookup by prefix on the stack and on a node, and declarations made by
// hand.
TEST_F(NamespaceManagerTest, BuffersAndUris) {
  ASSERT_TRUE(Load(u"<p:a xmlns:p='urn:p'><b xmlns='urn:d'/></p:a>"));
  Ref<IXMLDOMElement> root;
  Root(root);
  Ref<IXMLDOMNode> inner;
  ASSERT_EQ(root->get_firstChild(inner.put()), S_OK);
  ASSERT_EQ(manager_->pushNodeContext(root.get(), VARIANT_TRUE), S_OK);
  WCHAR buffer[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
  INT size = 1;  // "p" needs two
  EXPECT_EQ(manager_->getPrefix(u"urn:p", 0, buffer, &size), E_XML_BUFFERTOOSMALL);
  // The refused call has written nothing, not even a part of the text.
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(manager_->getPrefix(u"urn:p", 0, buffer, nullptr), E_POINTER);
  // The size has to be set again before a call that writes text: a success replaces the capacity
  // with the length, which has no room for the terminator.
  size = 8;
  EXPECT_EQ(manager_->getURI(u"p", nullptr, buffer, &size), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"urn:p");
  EXPECT_EQ(size, 5);
  size = 8;
  EXPECT_EQ(manager_->getURI(u"q", nullptr, buffer, &size), E_FAIL);
  EXPECT_EQ(manager_->getURI(u"xmlns", nullptr, buffer, &size), S_FALSE);
  EXPECT_EQ(size, 0);
  size = 8;
  EXPECT_EQ(manager_->getURI(u"", nullptr, buffer, &size), S_OK);  // no default: no namespace
  EXPECT_EQ(size, 0);
  // In the scope of a node, not of the stack.
  size = 8;
  // The stack was pushed from the root, which has no default namespace; the answer urn:d comes
  // from the inner element's own declaration.
  EXPECT_EQ(manager_->getURI(u"", inner.get(), buffer, &size), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"urn:d");
  // Declared by hand, overridden while allowed.
  ASSERT_EQ(manager_->pushContext(), S_OK);
  EXPECT_EQ(manager_->declarePrefix(u"z", u"urn:z1"), S_OK);
  // Replaces the URI in the existing entry. The context therefore still holds one declaration, as
  // the index checks below confirm.
  EXPECT_EQ(manager_->declarePrefix(u"z", u"urn:z2"), S_OK);
  ASSERT_EQ(manager_->putAllowOverride(VARIANT_FALSE), S_OK);
  EXPECT_EQ(manager_->declarePrefix(u"z", u"urn:z3"), E_FAIL);
  EXPECT_EQ(manager_->declarePrefix(u"xmlns", u"urn:z"), E_INVALIDARG);
  EXPECT_EQ(manager_->declarePrefix(u"y", u""), E_INVALIDARG);
  size = 8;
  EXPECT_EQ(manager_->getDeclaredPrefix(0, buffer, &size), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"z");
  // The declarations of the root and the binding of xml lie in lower contexts and are not counted.
  EXPECT_EQ(manager_->getDeclaredPrefix(1, buffer, &size), E_FAIL);
  size = 8;
  EXPECT_EQ(manager_->getURI(u"z", nullptr, buffer, &size), S_OK);
  // The last permitted override is in force; the attempt with urn:z3 changed nothing.
  EXPECT_EQ(std::u16string(buffer), u"urn:z2");
  EXPECT_EQ(manager_->reset(), S_OK);
  // The reset has dropped both pushed contexts, which leaves the bottom one that cannot be popped.
  EXPECT_EQ(manager_->popContext(), E_FAIL);
  Ref<IXMLDOMNode> notOurs;
  // The Ref is empty, so this passes a null node.
  EXPECT_EQ(manager_->pushNodeContext(notOurs.get(), VARIANT_TRUE), E_INVALIDARG);
}

}  // namespace

namespace {

// The tests' reader reports what is not in the namespaces it is given.
TEST(XmlOracleTest, ListsNamesOutsideTheAllowedNamespaces) {
  // One item for each kind of finding: a name value with an undeclared prefix, a foreign element,
  // text marked as a QName by xsi:type, and an unprefixed constrained value.
  XmlOracle oracle(std::string("<psf:PrintTicket xmlns:psf='") + compat::testing::kPsfUri + "' xmlns:xsi='" +
                   compat::testing::kXsiUri + "' xmlns:xsd='" + compat::testing::kXsdUri +
                   "' xmlns:o='urn:other'>"
                   "<psf:Feature name='q:Undeclared'/><o:Thing/>"
                   "<psf:Value xsi:type='xsd:QName'>o:Other</psf:Value><psf:Option constrained='None'/>"
                   "</psf:PrintTicket>");
  ASSERT_TRUE(oracle.ok()) << oracle.error();
  // Reported in document order. The value xsd:QName is not listed, because its namespace is among
  // those allowed; "None" has no prefix and counts as being in the empty namespace.
  EXPECT_EQ(oracle.ForeignNames({compat::testing::kPsfUri, compat::testing::kXsiUri, compat::testing::kXsdUri}),
            (std::vector<std::string>{"attribute name of psf:Feature \"q:Undeclared\": its prefix is not declared",
                                      "element o:Thing: namespace \"urn:other\"",
                                      "QName value of psf:Value \"o:Other\": namespace \"urn:other\"",
                                      "attribute constrained of psf:Option \"None\": namespace \"\""}));
  // A question mark stands in front of a name whose prefix is undeclared; a resolved one is
  // written with its URI in braces.
  EXPECT_EQ(oracle.QNames("//psf:Feature/@name"), std::vector<std::string>{"?q:Undeclared"});
  EXPECT_EQ(oracle.QNames("//psf:Value"), std::vector<std::string>{"{urn:other}Other"});
  XmlOracle broken("<a><b></a>");
  EXPECT_FALSE(broken.ok());
  // rfind from position 0 tests the start of the text alone: the message has to begin with "1:".
  EXPECT_EQ(broken.error().rfind("1:", 0), 0u) << broken.error();
  // A text that does not parse gives one finding of its own, so it cannot pass for a document
  // without foreign names.
  EXPECT_EQ(broken.ForeignNames({}), std::vector<std::string>{"document: not well-formed"});
}

}  // namespace
