/*
 * Tests the Print Schema document helper and the node wrappers against small XML documents. The
 * fixture loads a text, initialises the helper with a fake core helper that records namespace
 * calls, and keeps the root element. Results are read back through the helper itself and through a
 * separate XPath oracle that compares expanded names, so the checks hold whatever prefixes a
 * document declares. The recorded pushes and pops show that namespace contexts stay balanced, on
 * failure too.
 */
#include "ui/entry/print_schema_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/entry/print_schema_node.h"
#include "ui/testing/fake_print_ticket_helper.h"
#include "ui/testing/print_schema_fixture.h"

namespace {

using sheetui::CBstr;
using sheetui::CComPtr;
using sheetui::CPrintSchemaDocument;
using sheetui::CPrintSchemaRootNode;
using namespace sheetui::testing;

// The expected answer of the oracle's ForeignNames when no name is outside the known namespaces.
const std::vector<std::string> kNone;

// A document with the framework prefix `psf` (empty: the default
// namespace), and psk, xsi and xsd declared when their prefixes are given.
std::u16string Skeleton(const std::u16string& psf, const std::u16string& psk, const std::u16string& xsi,
                        const std::u16string& xsd) {
  // With an empty `psf` the root has no prefix and the framework namespace becomes the default
  // one, as in "<PrintCapabilities xmlns='...'".
  std::u16string root = psf.empty() ? u"PrintCapabilities" : psf + u":PrintCapabilities";
  std::u16string text = u"<" + root + (psf.empty() ? u" xmlns='" : u" xmlns:" + psf + u"='") + kPsf + u"'";
  if (!psk.empty()) text += u" xmlns:" + psk + u"='" + kPsk + u"'";
  if (!xsi.empty()) text += u" xmlns:" + xsi + u"='" + kXsi + u"'";
  if (!xsd.empty()) text += u" xmlns:" + xsd + u"='" + kXsd + u"'";
  // The private namespace is declared in every skeleton, so private names can be written even
  // where psk, xsi and xsd are missing.
  text += u" xmlns:ns0000='" + kPrivate + u"' version='1'/>";
  return text;
}

// Takes over `text` and frees it, so the caller must not use it again. A null BSTR has length 0
// and gives an empty string.
std::u16string Text(BSTR text) {
  std::u16string out(text ? text : u"", SysStringLen(text));
  SysFreeString(text);
  return out;
}

// The core helper is declared first and so destroyed last, after the helper that was initialised
// with its address. A test may call Open several times, and each call puts a new document behind
// the same helper.
class PrintSchemaDocumentTest : public PrintSchemaTest {
 protected:
  // A helper over `text`, Init checked.
  void Open(const std::u16string& text) {
    doc_ = Load(text);
    ASSERT_EQ(helper_.Init(doc_.get(), &core_), S_OK);
    ASSERT_EQ(helper_.GetRoot(root_.put()), S_OK);
  }
  // An empty `ns` is passed as null, meaning no namespace. The text "<failed>" cannot be a
  // qualified name, so a failed lookup cannot be taken for a result.
  std::u16string Qualified(const std::u16string& ns, const char16_t* local) {
    BSTR name = nullptr;
    const HRESULT hr = helper_.MakeQualifiedName(ns.empty() ? nullptr : ns.c_str(), local, &name);
    return SUCCEEDED(hr) ? Text(name) : u"<failed>";
  }
  // The "name" attribute of `element`.
  static std::u16string NameOf(IXMLDOMElement* element) {
    CBstr name = CBstr::From(u"name");
    VARIANT v;
    VariantInit(&v);
    // A missing attribute is answered with S_FALSE, which SUCCEEDED would let through, so the test
    // is for S_OK itself.
    if (!element || element->getAttribute(name.get(), &v) != S_OK) return u"<none>";
    std::u16string text(v.bstrVal);
    VariantClear(&v);
    return text;
  }

  TicketCoreHelperUni core_;
  CComPtr<IXMLDOMDocument2> doc_;
  CPrintSchemaDocument helper_;
  CComPtr<IXMLDOMElement> root_;
};

// The buffer sizes follow from the prefix lengths: "psf" and "ns0" take three characters and a
// NUL, which makes 4, and the empty prefix of the default namespace takes 1. The third skeleton
// declares no psk, so the keyword name must fail there while the framework name is written without
// a prefix.
TEST_F(PrintSchemaDocumentTest, QualifiedNamesUseThePrefixesTheRootDeclares) {
  const struct {
    std::u16string text;
    std::u16string feature;   // psf Feature
    std::u16string keyword;   // psk PageMediaSize
    int buffer;               // the size the text of psf's prefix is asked into
  } kCases[] = {
      {Skeleton(u"psf", u"psk", u"xsi", u"xsd"), u"psf:Feature", u"psk:PageMediaSize", 4},
      {Skeleton(u"ns0", u"k", u"", u""), u"ns0:Feature", u"k:PageMediaSize", 4},
      {Skeleton(u"", u"", u"", u""), u"Feature", u"<failed>", 1},
  };
  for (const auto& c : kCases) {
    // The record is cleared for each case, so that the indexes and counts below start from zero.
    core_.namespaceCalls = {};
    Open(c.text);
    EXPECT_EQ(Qualified(kPsf, u"Feature"), c.feature);
    EXPECT_EQ(Qualified(kPsk, u"PageMediaSize"), c.keyword);
    EXPECT_EQ(Qualified(u"", u"Plain"), u"Plain");
    // Each lookup asks for the length, then for the text into a buffer of
    // the length and its NUL; every context pushed is popped.
    ASSERT_GE(core_.namespaceCalls.lookups.size(), 3u);
    EXPECT_EQ(core_.namespaceCalls.lookups[0], "getPrefix(" + Utf8(kPsf) + ", length)");
    EXPECT_EQ(core_.namespaceCalls.lookups[1],
              "getPrefix(" + Utf8(kPsf) + ", " + std::to_string(c.buffer) + ")");
    // Three names are made but two contexts are pushed: the name without a namespace needs no
    // lookup. In the third case the failed psk lookup is counted as well.
    EXPECT_EQ(core_.namespaceCalls.pushes, 2);
    EXPECT_EQ(core_.namespaceCalls.pops, 2);
  }
  // Declarations below the root are not looked at.
  Open(u"<psf:PrintTicket xmlns:psf='" + kPsf + u"'><x xmlns:psk='" + kPsk + u"'/></psf:PrintTicket>");
  EXPECT_EQ(Qualified(kPsk, u"A"), u"<failed>");
}

TEST_F(PrintSchemaDocumentTest, AFailedLookupStillPopsItsContext) {
  // The first lookup call asks for the length and the second for the text, so the two rounds fail
  // one step each.
  for (int failAt : {1, 2}) {
    core_.namespaceCalls = {};
    core_.namespaceCalls.failAt = failAt;
    core_.namespaceCalls.failure = E_OUTOFMEMORY;
    Open(Skeleton(u"psf", u"psk", u"", u""));
    // The output starts as a non-null value that is never read as a string, so the check for null
    // below proves that the failed call cleared it.
    BSTR name = reinterpret_cast<BSTR>(static_cast<uintptr_t>(1));
    EXPECT_EQ(helper_.MakeQualifiedName(kPsf.c_str(), u"Feature", &name), E_OUTOFMEMORY) << failAt;
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(core_.namespaceCalls.pushes, 1) << failAt;
    EXPECT_EQ(core_.namespaceCalls.pops, 1) << failAt;
  }
}

TEST_F(PrintSchemaDocumentTest, InitNeedsANamespaceManagerAndARoot) {
  auto doc = Load(u"<a/>");
  CPrintSchemaDocument helper;
  EXPECT_EQ(helper.Init(nullptr, &core_), E_INVALIDARG);
  EXPECT_EQ(helper.Init(doc.get(), nullptr), E_INVALIDARG);
  // The fake now refuses the XML request made by Init, and the error must come back unchanged.
  // After that the helper has no root to give.
  core_.xmlAnswer = E_OUTOFMEMORY;
  EXPECT_EQ(helper.Init(doc.get(), &core_), E_OUTOFMEMORY);
  CComPtr<IXMLDOMElement> root;
  EXPECT_EQ(helper.GetRoot(root.put()), E_FAIL);
  core_.xmlAnswer = S_OK;
  CComPtr<IXMLDOMElement> element;
  ASSERT_EQ(doc->get_documentElement(element.put()), S_OK);
  // Taking out the document element leaves a valid but empty document. Init must then fail
  // although the namespace manager is available again.
  ASSERT_EQ(doc->removeChild(element.get(), nullptr), S_OK);
  EXPECT_EQ(helper.Init(doc.get(), &core_), E_FAIL);
  // A wrapper of such a document does nothing.
  CPrintSchemaRootNode wrapper(doc.get(), &core_);
  EXPECT_EQ(wrapper.initResult(), E_FAIL);
  EXPECT_EQ(wrapper.GetElement(), nullptr);
  EXPECT_EQ(wrapper.AddFeature(kPsk.c_str(), u"A"), nullptr);
  EXPECT_FALSE(wrapper.RemoveFeature(kPsk.c_str(), u"A"));
}

// What the helper makes, over each arrangement of prefixes, read back by
// the oracle's namespace-aware XPath.
TEST_F(PrintSchemaDocumentTest, MakesTheFrameworkElementsWithQNameNamesAndTypedValues) {
  // The framework prefix is the usual one, another one, or none at all. The other prefixes are
  // short forms, so code that wrote a fixed "psk" or "xsi" would fail here.
  for (const std::u16string& psf : {std::u16string(u"psf"), std::u16string(u"ns0"), std::u16string()}) {
    Open(Skeleton(psf, u"k", u"i", u"s"));
    CComPtr<IXMLDOMElement> feature, option, unnamed, scored, property, text, qname, integer, plain;
    ASSERT_EQ(helper_.CreateFeature(nullptr, kPsk.c_str(), u"PageMediaSize", feature.put()), S_OK);
    // The nameless option is made first on purpose: it is Option[1] for the oracle and must be
    // what GetFirstOption returns later.
    ASSERT_EQ(helper_.CreateOption(feature.get(), nullptr, nullptr, nullptr, nullptr, unnamed.put()), S_OK);
    ASSERT_EQ(helper_.CreateOption(feature.get(), kPsk.c_str(), u"ISOA4", kPsk.c_str(), u"None", option.put()), S_OK);
    ASSERT_EQ(helper_.CreateScoredProperty(option.get(), kPsk.c_str(), u"MediaSizeWidth", scored.put()), S_OK);
    ASSERT_EQ(helper_.CreateIntegerValue(scored.get(), kXsd.c_str(), u"integer", -210000, integer.put()), S_OK);
    ASSERT_EQ(helper_.CreateProperty(nullptr, kPrivate.c_str(), u"Marker", property.put()), S_OK);
    ASSERT_EQ(helper_.CreateValue(property.get(), kXsd.c_str(), u"string", u"a<b & \"c\"", text.put()), S_OK);
    // The content of a QName value is itself a prefixed name, so it is built with the document's
    // own prefix and reads "k:Auto" here.
    ASSERT_EQ(helper_.CreateValue(property.get(), kXsd.c_str(), u"QName", Qualified(kPsk, u"Auto").c_str(),
                                  qname.put()),
              S_OK);
    ASSERT_EQ(helper_.CreateValue(property.get(), nullptr, nullptr, u"untyped", plain.put()), S_OK);

    auto oracle = Oracle(doc_.get());
    const std::string where = "psf prefix '" + Utf8(psf) + "'";
    EXPECT_EQ(oracle->QNames("/*/psf:Feature/@name"), std::vector<std::string>{Expanded(kPsk, "PageMediaSize")})
        << where;
    EXPECT_EQ(oracle->Number("count(/*/psf:Feature/psf:Option)"), 2) << where;
    // Neither a name nor a constrained attribute may be written, not even an empty one, when its
    // text is null.
    EXPECT_EQ(oracle->Number("count(/*/psf:Feature/psf:Option[1]/@*)"), 0) << where;
    EXPECT_EQ(oracle->QNames("/*/psf:Feature/psf:Option[2]/@name"), std::vector<std::string>{Expanded(kPsk, "ISOA4")});
    EXPECT_EQ(oracle->QNames("/*/psf:Feature/psf:Option[2]/@constrained"),
              std::vector<std::string>{Expanded(kPsk, "None")});
    EXPECT_EQ(oracle->QNames("//psf:ScoredProperty/@name"), std::vector<std::string>{Expanded(kPsk, "MediaSizeWidth")});
    EXPECT_EQ(oracle->QNames("//psf:ScoredProperty/psf:Value/@xsi:type"),
              std::vector<std::string>{Expanded(kXsd, "integer")});
    EXPECT_EQ(oracle->Strings("//psf:ScoredProperty/psf:Value"), std::vector<std::string>{"-210000"});
    EXPECT_EQ(oracle->QNames("/*/psf:Property/@name"), std::vector<std::string>{Expanded(kPrivate, "Marker")});
    // There are three values but two types, because the third was made without a type name.
    EXPECT_EQ(oracle->QNames("/*/psf:Property/psf:Value/@xsi:type"),
              (std::vector<std::string>{Expanded(kXsd, "string"), Expanded(kXsd, "QName")}));
    // The markup characters come back as they were given, so the text was escaped once in the
    // document and not twice.
    EXPECT_EQ(oracle->Strings("/*/psf:Property/psf:Value"),
              (std::vector<std::string>{"a<b & \"c\"", Utf8(Qualified(kPsk, u"Auto")), "untyped"}));
    // Here the text of the second Value is resolved as a QName, which shows that its prefix is
    // declared where the value stands.
    EXPECT_EQ(oracle->QNames("/*/psf:Property/psf:Value[2]"), std::vector<std::string>{Expanded(kPsk, "Auto")});
    EXPECT_EQ(oracle->Number("count(//@*[local-name()='type' and namespace-uri()='']) + count(//@*[name()='name' "
                             "and namespace-uri()!=''])"),
              0)
        << "name is unqualified and type is xsi's";
    EXPECT_EQ(oracle->ForeignNames(PrintSchemaNamespaces()), kNone) << where;

    // The finds find what was made.
    CComPtr<IXMLDOMElement> found;
    EXPECT_EQ(helper_.FindFeature(nullptr, kPsk.c_str(), u"PageMediaSize", found.put()), S_OK);
    EXPECT_EQ(NameOf(found.get()), Qualified(kPsk, u"PageMediaSize"));
    EXPECT_EQ(helper_.FindOption(feature.get(), kPsk.c_str(), u"ISOA4", found.put()), S_OK);
    EXPECT_EQ(NameOf(found.get()), Qualified(kPsk, u"ISOA4"));
    EXPECT_EQ(helper_.GetFirstOption(feature.get(), found.put()), S_OK);
    // The marker tells the nameless first option from "k:ISOA4", which comes second.
    EXPECT_EQ(NameOf(found.get()), u"<none>");
    EXPECT_EQ(helper_.FindScoredProperty(option.get(), kPsk.c_str(), u"MediaSizeWidth", found.put()), S_OK);
    EXPECT_EQ(helper_.FindProperty(nullptr, kPrivate.c_str(), u"Marker", found.put()), S_OK);
    EXPECT_EQ(helper_.GetFirstValue(property.get(), found.put()), S_OK);
    BSTR content = nullptr;
    ASSERT_EQ(found->get_text(&content), S_OK);
    EXPECT_EQ(Text(content), u"a<b & \"c\"");
    // S_FALSE counts as success for SUCCEEDED, so a caller must look at the pointer or compare
    // with S_OK to know whether something was found.
    EXPECT_EQ(helper_.FindFeature(nullptr, kPsk.c_str(), u"Nothing", found.put()), S_FALSE);
    EXPECT_EQ(found.get(), nullptr);
    // The local name exists, but under psk. The search text is "ns0000:ISOA4", which does not
    // equal "k:ISOA4".
    EXPECT_EQ(helper_.FindOption(feature.get(), kPrivate.c_str(), u"ISOA4", found.put()), S_FALSE);
    LONG count = 0;
    EXPECT_EQ(helper_.CountElements(root_.get(), kPsf.c_str(), u"Value", &count), S_OK);
    // The count covers all levels below the root: one Value in the ScoredProperty and three in the
    // Property.
    EXPECT_EQ(count, 4);
  }
}

TEST_F(PrintSchemaDocumentTest, AFailedMakeLeavesTheDocumentAsItWas) {
  // No xsi, no xsd, no psk: a typed value and a keyword name cannot be
  // written.
  Open(Skeleton(u"psf", u"", u"", u""));
  CComPtr<IXMLDOMElement> property, made;
  // This one succeeds, because the private prefix is declared, and gives the failing calls below a
  // parent. The snapshot is taken after it.
  ASSERT_EQ(helper_.CreateProperty(nullptr, kPrivate.c_str(), u"P", property.put()), S_OK);
  const std::u16string before = Xml(doc_.get());
  // Here the element exists before its type attribute fails for want of an xsi prefix, so it has
  // to be removed again.
  EXPECT_EQ(helper_.CreateValue(property.get(), kXsd.c_str(), u"string", u"x", made.put()), E_FAIL);
  EXPECT_EQ(helper_.CreateFeature(nullptr, kPsk.c_str(), u"PageMediaSize", made.put()), E_FAIL);
  // The option's own name can be written and its constrained attribute cannot, so this reaches the
  // removal in CreateOption rather than the one in CreateNamed.
  EXPECT_EQ(helper_.CreateOption(property.get(), kPrivate.c_str(), u"O", kPsk.c_str(), u"None", made.put()), E_FAIL);
  // A text XML cannot hold.
  EXPECT_EQ(helper_.CreateValue(property.get(), nullptr, nullptr, u"bell \u0007", made.put()), E_INVALIDARG);
  EXPECT_EQ(made.get(), nullptr);
  // Comparing the whole serialised text also catches a leftover empty element or attribute, which
  // a search by name would miss.
  EXPECT_EQ(Xml(doc_.get()), before);
  // Required arguments.
  EXPECT_EQ(helper_.CreateFeature(nullptr, kPsk.c_str(), nullptr, made.put()), E_INVALIDARG);
  // A Feature may fall back to the root for a null parent. A ScoredProperty and a Value may not.
  EXPECT_EQ(helper_.CreateScoredProperty(nullptr, kPsk.c_str(), u"A", made.put()), E_INVALIDARG);
  EXPECT_EQ(helper_.CreateValue(nullptr, nullptr, nullptr, u"x", made.put()), E_INVALIDARG);
  EXPECT_EQ(helper_.MakeQualifiedName(kPsf.c_str(), nullptr, nullptr), E_INVALIDARG);
}

// An element without the attribute does not end the search.
TEST_F(PrintSchemaDocumentTest, FindPassesOverElementsWithoutTheAttribute) {
  Open(u"<psf:PrintTicket xmlns:psf='" + kPsf + u"' xmlns:psk='" + kPsk +
       u"'><psf:Feature name='psk:JobNUpAllDocumentsContiguously'><psf:Option/>"
       u"<psf:Option name='psk:Other'/><psf:Option name='psk:TwoPages'/></psf:Feature></psf:PrintTicket>");
  // The wanted option is the third one, behind one without a name and one with a different name,
  // so the search has to pass both.
  CComPtr<IXMLDOMElement> feature, option;
  ASSERT_EQ(helper_.FindFeature(nullptr, kPsk.c_str(), u"JobNUpAllDocumentsContiguously", feature.put()), S_OK);
  ASSERT_EQ(helper_.FindOption(feature.get(), kPsk.c_str(), u"TwoPages", option.put()), S_OK);
  EXPECT_EQ(NameOf(option.get()), u"psk:TwoPages");
  // The match is of the whole text.
  EXPECT_EQ(helper_.FindOption(feature.get(), kPsk.c_str(), u"TwoPage", option.put()), S_FALSE);
}

TEST_F(PrintSchemaDocumentTest, QNamesSplitAtTheFirstColon) {
  // A name without a colon is all local name, and of two colons the second stays in the local
  // part: "a:b:c" gives "a" and "b:c". A colon at either end gives an empty string for that side
  // and no error.
  const struct {
    const char16_t* name;
    const char16_t* prefix;
    const char16_t* local;
  } kCases[] = {
      {u"psk:ISOA4", u"psk", u"ISOA4"}, {u"ISOA4", u"", u"ISOA4"}, {u"a:b:c", u"a", u"b:c"},
      {u":x", u"", u"x"},               {u"x:", u"x", u""},        {u"", u"", u""},
  };
  for (const auto& c : kCases) {
    BSTR prefix = nullptr, local = nullptr;
    ASSERT_EQ(helper_.GetPrefixOfQName(c.name, &prefix), S_OK);
    ASSERT_EQ(helper_.GetLocalName(c.name, &local), S_OK);
    EXPECT_EQ(Text(prefix), c.prefix);
    EXPECT_EQ(Text(local), c.local);
  }
  BSTR none = nullptr;
  EXPECT_EQ(helper_.GetLocalName(nullptr, &none), E_INVALIDARG);
  EXPECT_EQ(helper_.GetPrefixOfQName(u"a:b", nullptr), E_INVALIDARG);
}

TEST_F(PrintSchemaDocumentTest, TheNamespaceOfAQNameComesFromItsElementsScope) {
  // The prefix k means psk at the root and urn:inner inside the Feature, and the default namespace
  // is urn:d. The same name must therefore give different namespaces depending on the element it
  // is read from.
  Open(u"<psf:PrintTicket xmlns:psf='" + kPsf + u"' xmlns:k='" + kPsk + u"' xmlns='urn:d'>"
       u"<psf:Feature xmlns:k='urn:inner' name='k:A'/></psf:PrintTicket>");
  CComPtr<IXMLDOMElement> inner;
  ASSERT_EQ(helper_.GetElement(root_.get(), kPsf.c_str(), u"Feature", 0, inner.put()), S_OK);
  // An unprefixed name takes the default namespace in scope, psf is inherited from the root, and
  // the undeclared prefix q fails.
  const struct {
    IXMLDOMElement* context;
    const char16_t* name;
    HRESULT hr;
    std::u16string uri;
  } kCases[] = {
      {root_.get(), u"k:A", S_OK, kPsk},
      {inner.get(), u"k:A", S_OK, u"urn:inner"},
      {inner.get(), u"A", S_OK, u"urn:d"},
      {inner.get(), u"psf:Feature", S_OK, kPsf},
      {inner.get(), u"q:A", E_FAIL, u""},
  };
  core_.namespaceCalls = {};
  for (const auto& c : kCases) {
    BSTR uri = nullptr;
    EXPECT_EQ(helper_.GetNamespaceOfQName(c.context, c.name, &uri), c.hr);
    EXPECT_EQ(Text(uri), c.uri);
  }
  // One context is used per case, and the failed lookup of q must give its context back like the
  // others.
  EXPECT_EQ(core_.namespaceCalls.pushes, 5);
  EXPECT_EQ(core_.namespaceCalls.pops, 5);
  CComPtr<IXMLDOMElement> past;
  // Indexes start at 0 and the document has one Feature, so index 1 is just past the end and gives
  // S_FALSE with a null element.
  EXPECT_EQ(helper_.GetElement(root_.get(), kPsf.c_str(), u"Feature", 1, past.put()), S_FALSE);
  EXPECT_EQ(past.get(), nullptr);
}

// The wrappers, over the usual fixture.
TEST_F(PrintSchemaDocumentTest, WrappersFindMakeAndRemoveTheirChildren) {
  auto doc = Load(UsualPrefixesTicket());
  CPrintSchemaRootNode root(doc.get(), &core_);
  ASSERT_EQ(root.initResult(), S_OK);
  ASSERT_NE(root.GetElement(), nullptr);
  WCHAR buffer[64];
  // The size goes in as the room in characters and comes back as the number needed. Three is too
  // small for this name.
  DWORD size = 3;
  EXPECT_FALSE(root.GetQualifiedName(kPsk.c_str(), u"ISOA4", buffer, &size));
  EXPECT_EQ(size, 10u);  // "psk:ISOA4" and its NUL
  // The size is still 10 from the failed call, so this also shows that a buffer of exactly the
  // size asked for is enough.
  EXPECT_TRUE(root.GetQualifiedName(kPsk.c_str(), u"ISOA4", buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"psk:ISOA4");

  // This wrapper is kept to the end: its feature is removed from the document below and later
  // appended again through it.
  auto nup = root.FindFeature(kPsk.c_str(), u"JobNUpAllDocumentsContiguously");
  ASSERT_NE(nup, nullptr);
  auto first = nup->GetFirstOption();
  ASSERT_NE(first, nullptr);
  auto pages = first->FindScoredProperty(kPsk.c_str(), u"PagesPerSheet");
  ASSERT_NE(pages, nullptr);
  auto value = pages->GetFirstValue();
  ASSERT_NE(value, nullptr);
  // The size was changed by the earlier calls, so it is set back to the full buffer before each
  // read.
  size = 64;
  ASSERT_TRUE(value->GetText(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"1");
  // Removed from the document, the feature's wrappers still read it.
  EXPECT_TRUE(root.RemoveFeature(kPsk.c_str(), u"JobNUpAllDocumentsContiguously"));
  // The second removal finds no such feature and says so.
  EXPECT_FALSE(root.RemoveFeature(kPsk.c_str(), u"JobNUpAllDocumentsContiguously"));
  size = 64;
  EXPECT_TRUE(value->GetText(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"1");

  // A feature made, named again, given options and properties.
  auto made = root.AddFeature(kPrivate.c_str(), u"Stapling");
  ASSERT_NE(made, nullptr);
  // Renaming must change the name attribute of the same feature, not add a second one. The list of
  // features at the end checks this.
  EXPECT_TRUE(made->SetName(kPrivate.c_str(), u"JobStapling"));
  auto none = made->AddOption(kPrivate.c_str(), u"None", nullptr, nullptr);
  // The option starts without a name and is told apart by the OptionName property added below,
  // which GetOptionName returns.
  auto corner = made->AddOption(nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(none, nullptr);
  ASSERT_NE(corner, nullptr);
  auto optionName = corner->AddScoredProperty(kPsf.c_str(), u"OptionName");
  ASSERT_NE(optionName, nullptr);
  ASSERT_NE(optionName->AddStringValue(u"Top left"), nullptr);
  size = 64;
  ASSERT_TRUE(corner->GetOptionName(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"Top left");
  EXPECT_TRUE(corner->SetName(kPrivate.c_str(), u"TopLeft"));  // the OptionName goes
  size = 64;
  ASSERT_TRUE(corner->GetOptionName(buffer, &size));
  // With the OptionName gone, GetOptionName falls back to the qualified name of the option.
  EXPECT_EQ(std::u16string(buffer), u"ns0000:TopLeft");
  BSTR ns = nullptr, local = nullptr;
  ASSERT_TRUE(corner->GetNameParts(&ns, &local));
  EXPECT_EQ(Text(ns), kPrivate);
  EXPECT_EQ(Text(local), u"TopLeft");
  auto property = made->AddProperty(kPsf.c_str(), u"SelectionType");
  ASSERT_NE(property, nullptr);
  // The QName value is added before the integer, so RemoveFirstValue takes the QName and leaves
  // the integer, which the oracle checks below.
  ASSERT_NE(property->AddQNameValue(kPsk.c_str(), u"PickOne"), nullptr);
  ASSERT_NE(property->AddIntegerValue(7), nullptr);
  EXPECT_TRUE(property->RemoveFirstValue());
  auto sub = made->AddFeature(kPrivate.c_str(), u"Sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_NE(made->FindOption(kPrivate.c_str(), u"None"), nullptr);
  EXPECT_TRUE(made->RemoveOption(kPrivate.c_str(), u"None"));
  EXPECT_EQ(made->FindOption(kPrivate.c_str(), u"None"), nullptr);
  EXPECT_TRUE(made->RemoveFeature(kPrivate.c_str(), u"Sub"));
  EXPECT_TRUE(root.AppendNode(*nup));  // back, at the end
  // SetName has already removed the OptionName of this option, so there is nothing left to remove.
  EXPECT_TRUE(corner->RemoveScoredProperty(kPsf.c_str(), u"OptionName") == false);

  auto oracle = Oracle(doc.get());
  // The first three features are those left from the fixture. The new one follows under its second
  // name, and the feature put back is last.
  EXPECT_EQ(oracle->QNames("/*/psf:Feature/@name"),
            (std::vector<std::string>{Expanded(kPrivate, "PageProtect"), Expanded(kPrivate, "JobIsSetByPrintTicket"),
                                      Expanded(kPsk, "PageMediaSize"), Expanded(kPrivate, "JobStapling"),
                                      Expanded(kPsk, "JobNUpAllDocumentsContiguously")}));
  // Because the returned feature is last, last()-1 is JobStapling. Its option None was removed, so
  // one named option remains.
  EXPECT_EQ(oracle->QNames("/*/psf:Feature[last()-1]/psf:Option/@name"),
            std::vector<std::string>{Expanded(kPrivate, "TopLeft")});
  EXPECT_EQ(oracle->Number("count(//psf:ScoredProperty[@name='psf:OptionName'])"), 0);
  EXPECT_EQ(oracle->QNames("/*/psf:Feature[last()-1]/psf:Property/psf:Value/@xsi:type"),
            std::vector<std::string>{Expanded(kXsd, "integer")});
  // The nested feature Sub was removed from JobStapling, so no feature may remain inside it.
  EXPECT_EQ(oracle->Number("count(/*/psf:Feature[last()-1]/psf:Feature)"), 0);
  EXPECT_EQ(oracle->ForeignNames(PrintSchemaNamespaces()), kNone);
  // The feature put back declares nothing the root already does.
  EXPECT_EQ(Utf8(Xml(doc.get())).find("<psf:Feature xmlns"), std::string::npos) << Utf8(Xml(doc.get()));
  // The total is not fixed here; what counts is that each context pushed during all these wrapper
  // calls was popped.
  EXPECT_EQ(core_.namespaceCalls.pushes, core_.namespaceCalls.pops);
}

}  // namespace
