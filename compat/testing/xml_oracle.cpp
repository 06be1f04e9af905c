/*
 * Parses XML with libxml2 and answers questions about it, as a second opinion for tests. The
 * constructor parses once; a document with a parse or namespace error is dropped and only the
 * error text is kept. Queries may still be called then: they give NaN, an empty list or, from
 * ForeignNames, a single entry that says so. Number, Strings and QNames go through State::Evaluate
 * and free its result themselves, while ForeignNames walks the tree directly.
 */
#include "compat/testing/xml_oracle.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "compat/codepage.h"

namespace compat::testing {

namespace {

const xmlChar* X(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }
std::string S(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// The parser's structured errors; the first one is kept.
void Collect(void* context, xmlErrorPtr error) {
  // The constructor points _private at State::error before parsing, which is how this callback
  // reaches the string it fills.
  auto* first = static_cast<std::string*>(static_cast<xmlParserCtxtPtr>(context)->_private);
  // Warnings do not count, and errors after the first are dropped because they are often only its
  // consequences.
  if (!first->empty() || !error || error->level < XML_ERR_ERROR) return;
  // The text becomes line, column and message, as in "3:14: ...", with int2 holding the column;
  // libxml2 ends its messages with a line feed, which is stripped.
  std::string message = error->message ? error->message : "error";
  while (!message.empty() && message.back() == '\n') message.pop_back();
  *first = std::to_string(error->line) + ":" + std::to_string(error->int2) + ": " + message;
}

}  // namespace

// Owns the parsed document. Node sets from Evaluate point into its tree, so they must not be used
// after the State is gone.
struct XmlOracle::State {
  xmlDocPtr doc = nullptr;
  std::string error;
  // Prefixes in a query are looked up here, not in the document: psk:X finds names in kPskUri
  // whatever prefix the document itself uses.
  std::vector<std::pair<std::string, std::string>> prefixes = {
      {"psf", kPsfUri}, {"psk", kPskUri}, {"xsi", kXsiUri}, {"xsd", kXsdUri}};

  ~State() {
    if (doc) xmlFreeDoc(doc);
  }

  // Runs `xpath`; the caller frees the result.
  xmlXPathObjectPtr Evaluate(const std::string& xpath) const {
    if (!doc) return nullptr;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    if (!context) return nullptr;
    // Registered in list order, so a later Bind of the same prefix wins, even over the four
    // built-in ones.
    for (const auto& [prefix, uri] : prefixes) xmlXPathRegisterNs(context, X(prefix), X(uri));
    // Keeps libxml2 from printing the errors of a bad expression; the caller learns of them from
    // the null result.
    xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(xpath), context);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlXPathFreeContext(context);
    return result;
  }
};

XmlOracle::XmlOracle(std::string_view text) : state_(std::make_unique<State>()) {
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  if (!parser) {
    state_->error = "no parser";
    return;
  }
  parser->sax->serror = &Collect;
  parser->_private = &state_->error;
  // The bytes are UTF-8 whatever the XML declaration says, for example after conversion from
  // UTF-16, so the declared encoding has to be ignored. XML_PARSE_NONET keeps the parser off the
  // network.
  xmlDocPtr doc = xmlCtxtReadMemory(parser, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
  // Must be read before the parser is freed. A namespace error, such as an undeclared prefix, can
  // still yield a tree, so a non-null document alone is not enough.
  const bool namespaces = parser->nsWellFormed != 0;
  xmlFreeParserCtxt(parser);
  if (doc && (!namespaces || !state_->error.empty())) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  if (!doc && state_->error.empty()) state_->error = "not well-formed";
  state_->doc = doc;
}

// The temporary UTF-8 string lives until the delegated constructor returns, and parsing is
// finished by then.
XmlOracle::XmlOracle(std::u16string_view text) : XmlOracle(std::string_view(compat::Utf16ToUtf8(text))) {}

XmlOracle::~XmlOracle() = default;

bool XmlOracle::ok() const { return state_->doc != nullptr; }
const std::string& XmlOracle::error() const { return state_->error; }

void XmlOracle::Bind(const std::string& prefix, const std::string& uri) { state_->prefixes.emplace_back(prefix, uri); }

double XmlOracle::Number(const std::string& xpath) const {
  xmlXPathObjectPtr result = state_->Evaluate(xpath);
  if (!result) return std::nan("");
  // An empty node set or text that is no number also casts to NaN, so NaN does not by itself mean
  // that the query failed.
  const double value = xmlXPathCastToNumber(result);
  xmlXPathFreeObject(result);
  return value;
}

std::vector<std::string> XmlOracle::Strings(const std::string& xpath) const {
  std::vector<std::string> values;
  xmlXPathObjectPtr result = state_->Evaluate(xpath);
  if (!result) return values;
  // Only node sets are listed: an expression such as count(...) or string(...) gives an empty
  // list, just as a bad one does.
  if (result->type == XPATH_NODESET && result->nodesetval) {
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlChar* text = xmlXPathCastNodeToString(result->nodesetval->nodeTab[i]);
      values.push_back(S(text));
      xmlFree(text);
    }
  }
  xmlXPathFreeObject(result);
  return values;
}

std::vector<std::string> XmlOracle::QNames(const std::string& xpath) const {
  std::vector<std::string> names;
  xmlXPathObjectPtr result = state_->Evaluate(xpath);
  if (!result) return names;
  if (result->type == XPATH_NODESET && result->nodesetval) {
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlNodePtr node = result->nodesetval->nodeTab[i];
      // Namespace declarations sit on elements, so the lookup for an attribute's value starts at
      // the element that owns it.
      xmlNodePtr scope = node->type == XML_ATTRIBUTE_NODE ? node->parent : node;
      xmlChar* raw = xmlXPathCastNodeToString(node);
      const std::string value = S(raw);
      xmlFree(raw);
      const size_t colon = value.find(':');
      const std::string prefix = colon == std::string::npos ? "" : value.substr(0, colon);
      const std::string local = colon == std::string::npos ? value : value.substr(colon + 1);
      // A null prefix asks for the default namespace. With psk bound to kPskUri, "psk:A" becomes
      // the URI in braces followed by A; a plain "A" with no default namespace becomes "{}A", and
      // "x:A" with x undeclared becomes "?x:A".
      xmlNsPtr ns = xmlSearchNs(state_->doc, scope, prefix.empty() ? nullptr : X(prefix));
      if (!ns && !prefix.empty()) {
        names.push_back("?" + value);
      } else {
        names.push_back("{" + (ns ? S(ns->href) : std::string()) + "}" + local);
      }
    }
  }
  xmlXPathFreeObject(result);
  return names;
}

std::vector<std::string> XmlOracle::ForeignNames(const std::vector<std::string>& allowed) const {
  std::vector<std::string> foreign;
  if (!state_->doc) return {"document: not well-formed"};
  auto isAllowed = [&](const std::string& uri) {
    return std::find(allowed.begin(), allowed.end(), uri) != allowed.end();
  };
  // The namespace of a QName value in `element`'s scope; false when its
  // prefix is not declared.
  auto resolve = [&](xmlNodePtr element, const std::string& qname, std::string& uri) {
    const size_t colon = qname.find(':');
    const std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
    xmlNsPtr ns = xmlSearchNs(state_->doc, element, prefix.empty() ? nullptr : X(prefix));
    if (!ns) {
      uri.clear();
      // No prefix and no default namespace is still a valid name, in no namespace. Its empty URI
      // passes only when `allowed` holds an empty string.
      return prefix.empty();
    }
    uri = S(ns->href);
    return true;
  };
  auto checkValue = [&](xmlNodePtr element, const std::string& what, const std::string& qname) {
    std::string uri;
    if (!resolve(element, qname, uri)) {
      foreign.push_back(what + " \"" + qname + "\": its prefix is not declared");
    } else if (!isAllowed(uri)) {
      foreign.push_back(what + " \"" + qname + "\": namespace \"" + uri + "\"");
    }
  };
  // An explicit stack replaces recursion, so deep nesting does not use up the call stack.
  std::vector<xmlNodePtr> stack{xmlDocGetRootElement(state_->doc)};
  while (!stack.empty()) {
    xmlNodePtr e = stack.back();
    stack.pop_back();
    if (!e) continue;
    const std::string name = (e->ns && e->ns->prefix ? S(e->ns->prefix) + ":" : "") + S(e->name);
    const std::string elementUri = e->ns ? S(e->ns->href) : "";
    if (!isAllowed(elementUri)) foreign.push_back("element " + name + ": namespace \"" + elementUri + "\"");
    bool typedQName = false;
    for (xmlAttrPtr a = e->properties; a; a = a->next) {
      const std::string attribute = (a->ns && a->ns->prefix ? S(a->ns->prefix) + ":" : "") + S(a->name);
      xmlChar* raw = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
      const std::string value = S(raw);
      xmlFree(raw);
      // An attribute without a prefix is in no namespace, even under a default one, so its own
      // name is not checked.
      if (a->ns && !isAllowed(S(a->ns->href)))
        foreign.push_back("attribute " + attribute + " of " + name + ": namespace \"" + S(a->ns->href) + "\"");
      const bool xsiType = a->ns && S(a->ns->href) == kXsiUri && S(a->name) == "type";
      // These attributes hold qualified names as their values. The parser treats such values as
      // plain text, so an undeclared prefix inside one is found only here.
      if ((!a->ns && (S(a->name) == "name" || S(a->name) == "constrained")) || xsiType)
        checkValue(e, "attribute " + attribute + " of " + name, value);
      if (xsiType) {
        std::string uri;
        const size_t colon = value.find(':');
        const std::string local = colon == std::string::npos ? value : value.substr(colon + 1);
        // Compares the resolved URI and not the prefix, so "xs:QName" counts as well as
        // "xsd:QName" when xs is bound to kXsdUri. The element's own text is then checked as a
        // qualified name too.
        typedQName = resolve(e, value, uri) && uri == kXsdUri && local == "QName";
      }
    }
    if (typedQName) {
      xmlChar* raw = xmlNodeGetContent(e);
      checkValue(e, "QName value of " + name, S(raw));
      xmlFree(raw);
    }
    std::vector<xmlNodePtr> children;
    for (xmlNodePtr c = e->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) children.push_back(c);
    // Pushed in reverse so that the first child is popped first, which keeps the findings in
    // document order.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return foreign;
}

}  // namespace compat::testing
