// An XML reader for tests that stands apart from the DOM of compat/msxml.h:
// it parses a text with libxml2 itself and answers namespace-aware XPath,
// so that a test checks what a document means (which namespace a node is
// in), not how the DOM matches names.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace compat::testing {

// The namespaces of the published Print Schema and of XML Schema.
inline constexpr char kPsfUri[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr char kPskUri[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr char kXsiUri[] = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr char kXsdUri[] = "http://www.w3.org/2001/XMLSchema";

class XmlOracle {
 public:
  // Parses `text` (UTF-8; UTF-16 is converted); namespace errors count as
  // errors. The XPath prefixes psf, psk, xsi and xsd are bound.
  explicit XmlOracle(std::string_view text);
  explicit XmlOracle(std::u16string_view text);
  ~XmlOracle();
  XmlOracle(const XmlOracle&) = delete;
  XmlOracle& operator=(const XmlOracle&) = delete;

  // Whether the text is well-formed XML with its namespaces declared;
  // libxml2's first error ("LINE:COLUMN: message") when it is not.
  bool ok() const;
  const std::string& error() const;

  // Binds an XPath prefix.
  void Bind(const std::string& prefix, const std::string& uri);
  // The value of an XPath expression as a number (NaN when it cannot be
  // evaluated).
  double Number(const std::string& xpath) const;
  // The string values of a node-set expression's nodes, in document order
  // (empty when it cannot be evaluated or is no node-set).
  std::vector<std::string> Strings(const std::string& xpath) const;

  // The values of a node-set expression's nodes read as QNames, each
  // resolved in the scope of its element (an attribute's: the element it
  // is on) and given as "{uri}local" ("{}local" in no namespace, "?" + the
  // value when its prefix is not declared).
  std::vector<std::string> QNames(const std::string& xpath) const;

  // Every element, attribute and QName value of the document whose
  // namespace is none of `allowed`, each as "what: why". QName values are
  // the "name" and "constrained" attributes, xsi:type attributes and the
  // text of elements typed xsd:QName; each is resolved in its element's
  // scope (a name without a prefix in the default namespace). Attributes
  // without a prefix are in no namespace and are not listed.
  std::vector<std::string> ForeignNames(const std::vector<std::string>& allowed) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace compat::testing
