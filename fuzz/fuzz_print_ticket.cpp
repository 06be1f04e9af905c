// kp-fuzz-link: sheetui_core kp_testing
// Any bytes as the text of a PrintTicket handed to the XML DOM's load (the
// first byte chooses how the rest becomes UTF-16: even, as UTF-8 with
// U+FFFD for what is not; odd, as UTF-16 units, low byte first, unpaired
// surrogates and NULs included). A refused text leaves an empty document
// and a parse error with a reason. An accepted one goes through the
// PrintTicket provider's ConvertDevModeToPrintTicket and
// CompletePrintCapabilities and the Print Schema helper's finds (every
// root-level feature by the namespace and local name of its own "name",
// its first option and value) and makes; after each step the document
// still serialises and reparses with libxml2 itself. Nothing may be read
// outside libxml2's nodes (AddressSanitizer), and every DOM object the
// run was handed is given back (the live count, and the leak check).
#include <cstdint>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/msxml.h"
#include "compat/testing/msxml.h"
#include "compat/testing/xml_oracle.h"
#include "fuzz/fuzz_support.h"
#include "ui/entry/com_ptr.h"
#include "ui/entry/print_schema_document.h"
#include "ui/entry/print_schema_node.h"
#include "ui/entry/print_ticket_provider.h"
#include "ui/testing/fake_print_ticket_helper.h"

namespace {

using kpfuzz::Check;
using sheetui::CBstr;
using sheetui::CComPtr;

const std::u16string kPrivate = sheetui::ReadPrintTicketNamespace(nullptr);

std::u16string Xml(IXMLDOMNode* node) {
  CBstr xml;
  Check(node->get_xml(xml.put()) == S_OK);
  return std::u16string(xml.view());
}

// The document's text reparses with libxml2 itself.
void CheckReparses(IXMLDOMDocument2* doc) {
  const std::u16string text = Xml(doc);
  compat::testing::XmlOracle oracle(text);
  Check(oracle.ok());
}

// The "name" attribute's text of `element`; empty without one.
std::u16string NameOf(IXMLDOMElement* element) {
  CBstr name = CBstr::From(u"name");
  VARIANT v;
  VariantInit(&v);
  std::u16string text;
  if (element->getAttribute(name.get(), &v) == S_OK && v.vt == VT_BSTR) text.assign(v.bstrVal, SysStringLen(v.bstrVal));
  VariantClear(&v);
  return text;
}

void Exercise(IXMLDOMDocument2* doc, sheetui::testing::TicketCoreHelperUni& helper) {
  CheckReparses(doc);
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + 16);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = 16;
  {
    auto* provider = new sheetui::CPrintTicketProvider();
    Check(provider->PublishPrintTicketHelperInterface(&helper) == S_OK);
    Check(provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(devmode.size()), dm, 16,
                                                devmode.data() + sizeof(DEVMODEW), doc) == S_OK);
    CheckReparses(doc);
    Check(provider->CompletePrintCapabilities(nullptr, doc) == S_OK);
    CheckReparses(doc);
    provider->Release();
  }

  sheetui::CPrintSchemaDocument schema;
  if (schema.Init(doc, &helper) != S_OK) return;
  CComPtr<IXMLDOMElement> root;
  Check(schema.GetRoot(root.put()) == S_OK);
  CComPtr<IXMLDOMNodeList> features;
  if (SUCCEEDED(schema.GetElements(nullptr, sheetui::kPrintSchemaFrameworkNamespace, u"Feature", features.put()))) {
    LONG count = 0;
    Check(features->get_length(&count) == S_OK);
    for (LONG i = 0; i < count && i < 8; ++i) {
      CComPtr<IXMLDOMNode> node;
      CComPtr<IXMLDOMElement> feature;
      Check(features->get_item(i, node.put()) == S_OK);
      Check(node->QueryInterface(IID_IXMLDOMElement, feature.put_void()) == S_OK);
      const std::u16string name = NameOf(feature.get());
      CBstr ns, local;
      if (SUCCEEDED(schema.GetNamespaceOfQName(feature.get(), name.c_str(), ns.put())) &&
          SUCCEEDED(schema.GetLocalName(name.c_str(), local.put()))) {
        const std::u16string nsText(ns.view()), localText(local.view());
        CComPtr<IXMLDOMElement> found, option, value;
        schema.FindFeature(nullptr, nsText.c_str(), localText.c_str(), found.put());
        schema.FindOption(feature.get(), nsText.c_str(), localText.c_str(), option.put());
        schema.FindProperty(feature.get(), nsText.c_str(), localText.c_str(), value.put());
      }
      CComPtr<IXMLDOMElement> first, value;
      if (schema.GetFirstOption(feature.get(), first.put()) == S_OK) {
        sheetui::CPrintSchemaOptionNode option(&schema, first.get());
        WCHAR buffer[32];
        DWORD size = 32;
        option.GetOptionName(buffer, &size);
        BSTR optionNs = nullptr, optionLocal = nullptr;
        if (option.GetNameParts(&optionNs, &optionLocal)) {
          SysFreeString(optionNs);
          SysFreeString(optionLocal);
        }
      }
      schema.GetFirstValue(feature.get(), value.put());
    }
  }
  // Makes, in the provider's own namespace (declared or not).
  CComPtr<IXMLDOMElement> feature, option, property, made;
  if (schema.CreateFeature(nullptr, kPrivate.c_str(), u"Fuzzed", feature.put()) == S_OK &&
      schema.CreateOption(feature.get(), kPrivate.c_str(), u"On", nullptr, nullptr, option.put()) == S_OK &&
      schema.CreateScoredProperty(option.get(), kPrivate.c_str(), u"Score", property.put()) == S_OK) {
    schema.CreateValue(property.get(), sheetui::kXmlSchemaNamespace, u"string", u"<&>\"'", made.put());
    schema.CreateIntegerValue(property.get(), sheetui::kXmlSchemaNamespace, u"integer", -7, made.put());
  }
  CheckReparses(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sheetui::testing::TicketCoreHelperUni* helper = [] {
    kpfuzz::RunSystem("print-ticket");
    return new sheetui::testing::TicketCoreHelperUni();
  }();
  if (size == 0) return 0;
  const long live = compat::LiveXmlObjects();
  std::u16string text;
  if ((data[0] & 1) == 0) {
    text = compat::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  } else {
    for (size_t i = 1; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  {
    CComPtr<IXMLDOMDocument2> doc;
    Check(compat::CreateXmlObject(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                  doc.put_void()) == S_OK);
    CBstr xml = CBstr::From(text);
    Check(xml.ok());
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc->loadXML(xml.get(), &ok);
    Check((hr == S_OK) == (ok == VARIANT_TRUE));
    if (hr == S_OK) {
      Exercise(doc.get(), *helper);
    } else {
      Check(hr == S_FALSE);
      CComPtr<IXMLDOMParseError> error;
      Check(doc->get_parseError(error.put()) == S_OK);
      CBstr reason;
      Check(error->get_reason(reason.put()) == S_OK && !reason.view().empty());
      CComPtr<IXMLDOMElement> root;
      Check(doc->get_documentElement(root.put()) == S_FALSE && !root);
      Check(Xml(doc.get()).empty());
    }
  }
  Check(compat::LiveXmlObjects() == live);
  return 0;
}
