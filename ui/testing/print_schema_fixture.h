// Test fixture of the Print Schema helper and the PrintTicket provider:
// documents loaded into the stand-in's DOM, their text, the oracle's view
// of it, and fixture tickets whose prefixes differ (the usual ones, psf
// bound to "ns0", psf as the default namespace with psk undeclared). Every
// test ends with as many DOM objects alive as it started with.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "compat/codepage.h"
#include "compat/msxml.h"
#include "compat/testing/msxml.h"
#include "compat/testing/test_system.h"
#include "compat/testing/xml_oracle.h"
#include "ui/entry/com_ptr.h"
#include "ui/entry/print_ticket_provider.h"

namespace sheetui::testing {

inline const std::u16string kPsf = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline const std::u16string kPsk = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline const std::u16string kXsi = u"http://www.w3.org/2001/XMLSchema-instance";
inline const std::u16string kXsd = u"http://www.w3.org/2001/XMLSchema";
// The provider's namespace on a printer that sets no host.
inline const std::u16string kPrivate = u"http://schemas.kpdriver.example/printing/2005/08/printticket";

// The usual prefixes; both features the provider removes are there, at the
// root, with an unnamed option in the first.
inline std::u16string UsualPrefixesTicket() {
  return u"<psf:PrintTicket xmlns:psf='" + kPsf + u"' xmlns:psk='" + kPsk + u"' xmlns:xsi='" + kXsi +
         u"' xmlns:xsd='" + kXsd + u"' xmlns:ns0000='" + kPrivate +
         u"' version='1'>\n"
         u"  <psf:Feature name='psk:JobNUpAllDocumentsContiguously'>\n"
         u"    <psf:Option><psf:ScoredProperty name='psk:PagesPerSheet'>"
         u"<psf:Value xsi:type='xsd:integer'>1</psf:Value></psf:ScoredProperty></psf:Option>\n"
         u"  </psf:Feature>\n"
         u"  <psf:Feature name='ns0000:PageProtect'><psf:Option name='ns0000:OFF'/></psf:Feature>\n"
         u"  <psf:Feature name='ns0000:JobIsSetByPrintTicket'><psf:Option name='ns0000:True'/></psf:Feature>\n"
         u"  <psf:Feature name='psk:PageMediaSize'><psf:Option name='psk:ISOA4'/></psf:Feature>\n"
         u"</psf:PrintTicket>\n";
}

// psf bound to "ns0", psk to "k", the private namespace to "p"; a decoy
// feature of the same local name in another namespace comes first.
inline std::u16string OtherPrefixesTicket() {
  return u"<ns0:PrintTicket xmlns:ns0='" + kPsf + u"' xmlns:k='" + kPsk + u"' xmlns:p='" + kPrivate +
         u"' xmlns:other='urn:other' version='1'>"
         u"<ns0:Feature name='other:JobNUpAllDocumentsContiguously'><ns0:Option name='other:A'/></ns0:Feature>"
         u"<ns0:Feature name='p:JobIsSetByPrintTicket'><ns0:Option name='p:False'/></ns0:Feature>"
         u"<ns0:Feature name='k:JobNUpAllDocumentsContiguously'><ns0:Option name='k:TwoPages'/></ns0:Feature>"
         u"<ns0:Feature name='k:PageOrientation'><ns0:Option name='k:Portrait'/></ns0:Feature>"
         u"</ns0:PrintTicket>";
}

// psf as the default namespace, psk undeclared: the unprefixed
// "JobNUpAllDocumentsContiguously" is a name of the framework namespace.
inline std::u16string DefaultNamespaceTicket() {
  return u"<PrintCapabilities xmlns='" + kPsf + u"' xmlns:ns0000='" + kPrivate +
         u"' version='1'>"
         u"<Feature name='JobNUpAllDocumentsContiguously'><Option name='ns0000:X'/></Feature>"
         u"<Feature name='ns0000:JobIsSetByPrintTicket'><Option name='ns0000:True'/></Feature>"
         u"<Feature name='ns0000:Resolution'><Option name='ns0000:Option600dpi'/></Feature>"
         u"</PrintCapabilities>";
}

class PrintSchemaTest : public ::testing::Test {
 protected:
  PrintSchemaTest() : live_(compat::LiveXmlObjects()) {}
  ~PrintSchemaTest() override {
    // What the test and the code under test took went back.
    EXPECT_EQ(compat::LiveXmlObjects(), live_);
  }

  // A new document holding `text` (a failure of the test when it does not
  // load).
  CComPtr<IXMLDOMDocument2> Load(const std::u16string& text) {
    CComPtr<IXMLDOMDocument2> doc;
    EXPECT_EQ(compat::CreateXmlObject(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                      doc.put_void()),
              S_OK);
    CBstr xml = CBstr::From(text);
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(doc->loadXML(xml.get(), &ok), S_OK) << compat::Utf16ToUtf8(text);
    return doc;
  }
  static std::u16string Xml(IXMLDOMNode* node) {
    CBstr xml;
    EXPECT_EQ(node->get_xml(xml.put()), S_OK);
    return std::u16string(xml.view());
  }
  static std::string Utf8(const std::u16string& text) { return compat::Utf16ToUtf8(text); }
  // The oracle's view of `node`'s text, with the prefix "pt" bound to the
  // provider's namespace.
  static std::unique_ptr<compat::testing::XmlOracle> Oracle(IXMLDOMNode* node) {
    auto oracle = std::make_unique<compat::testing::XmlOracle>(Xml(node));
    EXPECT_TRUE(oracle->ok()) << oracle->error();
    oracle->Bind("pt", Utf8(kPrivate));
    return oracle;
  }
  // The QName as the oracle gives it.
  static std::string Expanded(const std::u16string& ns, const char* local) { return "{" + Utf8(ns) + "}" + local; }
  // Every namespace a document of the plug-in may use.
  static std::vector<std::string> PrintSchemaNamespaces() {
    return {compat::testing::kPsfUri, compat::testing::kPskUri, compat::testing::kXsiUri, compat::testing::kXsdUri,
            Utf8(kPrivate)};
  }

  compat::testing::TestSystem sys_;
  long live_;
};

}  // namespace sheetui::testing
