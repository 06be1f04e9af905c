/*
 * Drives CPrintTicketProvider through the calls a print core makes: bind a printer, publish a
 * helper, then convert or complete documents. The fixture holds two fake helpers, uni_ and ps_,
 * and a DEVMODE buffer; tests publish a fake and then read what it recorded, such as reference
 * counts, setOptions calls and namespace pushes and pops. Documents are judged from outside the
 * provider, by serialising them before and after a call or by listing their root features. The
 * helpers are fixture members, so they outlive the providers that test bodies create as locals.
 */
#include "ui/entry/print_ticket_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compat/combase.h"
#include "compat/spooler.h"
#include "compat/testing/counted_object.h"
#include "compat/testing/test_system.h"
#include "ui/entry/dll_entry.h"
#include "ui/testing/fake_print_ticket_helper.h"
#include "ui/testing/print_schema_fixture.h"

namespace {

using sheetui::CBstr;
using sheetui::CComPtr;
using sheetui::CPrintTicketProvider;
using namespace sheetui::testing;

// The provider as the class factory makes it, released at the end.
class Provider {
 public:
  // A new provider carries one reference, which this wrapper owns. Copying is disabled because a
  // second wrapper would release the same reference again.
  Provider() : p_(new CPrintTicketProvider()) {}
  ~Provider() { p_->Release(); }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  CPrintTicketProvider* operator->() const { return p_; }
  CPrintTicketProvider* get() const { return p_; }

 private:
  CPrintTicketProvider* p_;
};

// A DEVMODE with a private part, as the core driver passes it.
struct TicketDevmode {
  // One block holds the public structure with 64 private bytes right behind it. The 64 has to
  // agree in three places: this allocation, dmDriverExtra and the private size that tests pass
  // beside priv().
  TicketDevmode() : bytes(sizeof(DEVMODEW) + 64) {
    dm()->dmSize = sizeof(DEVMODEW);
    dm()->dmDriverExtra = 64;
  }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  void* priv() { return bytes.data() + sizeof(DEVMODEW); }
  ULONG size() const { return static_cast<ULONG>(bytes.size()); }
  std::vector<BYTE> bytes;
};

class PrintTicketProviderTest : public PrintSchemaTest {
 protected:
  // The root-level features of `doc`, as "{uri}local" of their names.
  static std::vector<std::string> RootFeatures(IXMLDOMNode* doc) { return Oracle(doc)->QNames("/*/psf:Feature/@name"); }
  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  TicketCoreHelperUni uni_;
  TicketCoreHelperPS ps_;
  TicketDevmode devmode_;
};

// Outputs start with values that the provider would not leave itself, such as count -1 and
// namespaces 0x1, so a later 0 or null proves that it wrote them.
TEST_F(PrintTicketProviderTest, ArgumentTable) {
  Provider provider;
  auto doc = Load(UsualPrefixesTicket());
  IUnknown* ticket = doc.get();
  const HANDLE printer = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x77));
  INT* versions = nullptr;
  INT count = -1;
  DWORD options = 0xFFFFFFFFu;
  BSTR* namespaces = reinterpret_cast<BSTR*>(static_cast<uintptr_t>(0x1));
  BSTR uri = nullptr;
  ULONG n = devmode_.size();
  DEVMODEW* dm = devmode_.dm();
  void* pv = devmode_.priv();
  // The calls run while this array is initialised, in row order, because braced initialisers are
  // evaluated left to right. The last row therefore matters: its BindPrinter with version 2 leaves
  // count and namespaces in the state checked after the loop.
  const struct {
    const char* what;
    HRESULT got;
    HRESULT wanted;
  } kCases[] = {
      {"versions: no array", provider->GetSupportedVersions(printer, nullptr, &count), E_INVALIDARG},
      {"versions: no count", provider->GetSupportedVersions(printer, &versions, nullptr), E_INVALIDARG},
      {"bind: no printer", provider->BindPrinter(nullptr, 1, &options, &count, &namespaces), E_INVALIDARG},
      {"bind: no options", provider->BindPrinter(printer, 1, nullptr, &count, &namespaces), E_INVALIDARG},
      {"bind: no count", provider->BindPrinter(printer, 1, &options, nullptr, &namespaces), E_INVALIDARG},
      {"bind: no array", provider->BindPrinter(printer, 1, &options, &count, nullptr), E_INVALIDARG},
      {"publish: nothing", provider->PublishPrintTicketHelperInterface(nullptr), E_INVALIDARG},
      {"namespace: no output", provider->QueryDeviceDefaultNamespace(nullptr), E_INVALIDARG},
      {"to DEVMODE: no ticket", provider->ConvertPrintTicketToDevMode(nullptr, n, dm, 64, pv), E_INVALIDARG},
      {"to DEVMODE: size 0", provider->ConvertPrintTicketToDevMode(ticket, 0, dm, 64, pv), E_INVALIDARG},
      {"to DEVMODE: no DEVMODE", provider->ConvertPrintTicketToDevMode(ticket, n, nullptr, 64, pv), E_INVALIDARG},
      {"to DEVMODE: private 0", provider->ConvertPrintTicketToDevMode(ticket, n, dm, 0, pv), E_INVALIDARG},
      {"to DEVMODE: no private", provider->ConvertPrintTicketToDevMode(ticket, n, dm, 64, nullptr), E_INVALIDARG},
      {"to ticket: size 0", provider->ConvertDevModeToPrintTicket(0, dm, 64, pv, ticket), E_INVALIDARG},
      {"to ticket: no DEVMODE", provider->ConvertDevModeToPrintTicket(n, nullptr, 64, pv, ticket), E_INVALIDARG},
      {"to ticket: private 0", provider->ConvertDevModeToPrintTicket(n, dm, 0, pv, ticket), E_INVALIDARG},
      {"to ticket: no private", provider->ConvertDevModeToPrintTicket(n, dm, 64, nullptr, ticket), E_INVALIDARG},
      {"to ticket: no ticket", provider->ConvertDevModeToPrintTicket(n, dm, 64, pv, nullptr), E_INVALIDARG},
      {"capabilities: none", provider->CompletePrintCapabilities(ticket, nullptr), E_INVALIDARG},
      {"capabilities: no ticket is fine", provider->CompletePrintCapabilities(nullptr, ticket), S_OK},
      {"expand", provider->ExpandIntentOptions(nullptr), S_OK},
      {"validate: no ticket", provider->ValidatePrintTicket(nullptr), E_INVALIDARG},
      {"validate", provider->ValidatePrintTicket(ticket), static_cast<HRESULT>(0x00040001)},
      {"bind: version 2", provider->BindPrinter(printer, 2, &options, &count, &namespaces),
       static_cast<HRESULT>(0x80040001)},
  };
  // Exact codes are compared, not mere success: 0x00040001 has its top bit clear, so SUCCEEDED
  // would accept it as readily as S_OK.
  for (const auto& c : kCases) EXPECT_EQ(c.got, c.wanted) << c.what;
  // The refused version leaves no namespaces behind and the options alone.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(namespaces, nullptr);
  EXPECT_EQ(options, 0xFFFFFFFFu);
  // A refused bind is not remembered, although that call did pass a valid-looking handle.
  EXPECT_EQ(provider->printer(), nullptr);

  ASSERT_EQ(provider->GetSupportedVersions(printer, &versions, &count), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(versions[0], 1);
  CoTaskMemFree(versions);

  ASSERT_EQ(provider->BindPrinter(printer, 1, &options, &count, &namespaces), S_OK);
  EXPECT_EQ(provider->printer(), printer);
  EXPECT_EQ(options, 0u);
  ASSERT_EQ(count, 1);
  ASSERT_NE(namespaces, nullptr);
  // The BSTR counts the URI's terminator: a reader of the text up to its
  // first NUL gets the URI.
  EXPECT_EQ(SysStringLen(namespaces[0]), kPrivate.size() + 1);
  // This index lies inside the string because the counted length is one more than the URI's: a URI
  // of 10 characters has length 11, and index 10 holds the NUL.
  EXPECT_EQ(namespaces[0][kPrivate.size()], 0);
  EXPECT_EQ(std::u16string(namespaces[0]), kPrivate);
  SysFreeString(namespaces[0]);
  CoTaskMemFree(namespaces);

  ASSERT_EQ(provider->QueryDeviceDefaultNamespace(&uri), S_OK);
  EXPECT_EQ(SysStringLen(uri), kPrivate.size() + 1);
  EXPECT_EQ(std::u16string(uri), kPrivate);
  SysFreeString(uri);
  // Nothing looked at the ticket without a helper.
  EXPECT_EQ(uni_.setOptions.size(), 0u);
}

TEST_F(PrintTicketProviderTest, TakesOneHelperUnidrvFirstAndGivesItBack) {
  int alive = 0;
  auto* neither = new compat::testing::CountedObject(IID_IPrintCoreUI2, &alive);
  // The object starts without a reference, since the single Release at the end brings alive to 0;
  // this AddRef is the test's own. A reference kept by the provider that refused it would leave
  // alive at 1.
  neither->AddRef();
  {
    Provider provider;
    EXPECT_EQ(provider->PublishPrintTicketHelperInterface(neither), E_FAIL);
    // An object that answers both: the Unidrv helper is taken.
    EXPECT_EQ(provider->PublishPrintTicketHelperInterface(&uni_), S_OK);
    EXPECT_FALSE(provider->postScript());
    EXPECT_EQ(uni_.references, 2u);
    // A second helper is not taken.
    EXPECT_EQ(provider->PublishPrintTicketHelperInterface(&ps_), S_OK);
    EXPECT_FALSE(provider->postScript());
    // The count stays at its starting 1 despite the S_OK: a second helper is ignored without an
    // error, and postScript() goes on describing the first.
    EXPECT_EQ(ps_.references, 1u);
  }
  EXPECT_EQ(uni_.references, 1u);
  {
    Provider provider;
    EXPECT_EQ(provider->PublishPrintTicketHelperInterface(&ps_), S_OK);
    EXPECT_TRUE(provider->postScript());
  }
  EXPECT_EQ(ps_.references, 1u);
  neither->Release();
  EXPECT_EQ(alive, 0);
}

// Three rounds over one provider: no helper, a helper that succeeds, a helper that fails.
// setOptions grows by one record per call that reaches the helper, ending at 2.
TEST_F(PrintTicketProviderTest, APrintTicketMarksTheDevmodeWithOnePair) {
  auto doc = Load(UsualPrefixesTicket());
  const std::u16string before = Xml(doc.get());
  Provider provider;
  // Without a helper: nothing to do.
  EXPECT_EQ(provider->ConvertPrintTicketToDevMode(doc.get(), devmode_.size(), devmode_.dm(), 64, devmode_.priv()),
            S_OK);
  ASSERT_EQ(provider->PublishPrintTicketHelperInterface(&uni_), S_OK);
  EXPECT_EQ(provider->ConvertPrintTicketToDevMode(doc.get(), devmode_.size(), devmode_.dm(), 64, devmode_.priv()),
            S_OK);
  ASSERT_EQ(uni_.setOptions.size(), 1u);
  // A reference into the recording vector. The next conversion appends to that vector and may move
  // its storage, so `call` must not be read after it.
  const TicketSetOptions& call = uni_.setOptions[0];
  EXPECT_EQ(call.devmode, devmode_.dm());
  EXPECT_EQ(call.size, devmode_.size());
  EXPECT_EQ(call.resolve, TRUE);
  EXPECT_EQ(call.pairs, (std::vector<std::pair<std::string, std::string>>{{"IsSetByPrintTicket", "True"}}));
  // The helper's failure is the answer.
  uni_.setOptionsAnswer = E_INVALIDARG;
  EXPECT_EQ(provider->ConvertPrintTicketToDevMode(doc.get(), devmode_.size(), devmode_.dm(), 64, devmode_.priv()),
            E_INVALIDARG);
  // The failing call was recorded too, so E_INVALIDARG came from the helper and not from the
  // provider's own argument checks.
  EXPECT_EQ(uni_.setOptions.size(), 2u);
  // The ticket itself is not touched.
  EXPECT_EQ(Xml(doc.get()), before);
}

TEST_F(PrintTicketProviderTest, UnderThePostScriptCoreNothingIsTouched) {
  Provider provider;
  ASSERT_EQ(provider->PublishPrintTicketHelperInterface(&ps_), S_OK);
  ASSERT_TRUE(provider->postScript());
  auto ticket = Load(UsualPrefixesTicket());
  auto capabilities = Load(UsualPrefixesTicket());
  // Both documents are loaded from the same text, so this one serialisation is the expected value
  // for either.
  const std::u16string before = Xml(ticket.get());
  EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket.get(), devmode_.size(), devmode_.dm(), 64, devmode_.priv()),
            S_OK);
  EXPECT_EQ(provider->ConvertDevModeToPrintTicket(devmode_.size(), devmode_.dm(), 64, devmode_.priv(), ticket.get()),
            S_OK);
  EXPECT_EQ(provider->CompletePrintCapabilities(ticket.get(), capabilities.get()), S_OK);
  EXPECT_TRUE(ps_.setOptions.empty());
  // Not even the helper's XML object was requested, so the documents were left alone without being
  // wrapped first.
  EXPECT_EQ(ps_.xmlObjects, 0);
  EXPECT_EQ(Xml(ticket.get()), before);
  EXPECT_EQ(Xml(capabilities.get()), before);
}

// Both documents, over tickets whose prefixes differ: the keywords feature
// and the provider's own go, at the root, whatever they are written with;
// names of other namespaces stay.
TEST_F(PrintTicketProviderTest, RemovesTheTwoFeaturesWhateverTheirPrefixes) {
  const std::string nup = Expanded(kPsk, "JobNUpAllDocumentsContiguously");
  const std::string marker = Expanded(kPrivate, "JobIsSetByPrintTicket");
  const struct {
    const char* what;
    std::u16string text;
    // The complete list of root features expected afterwards, in order. The second and third rows
    // keep a JobNUpAllDocumentsContiguously in the urn:other and psf namespaces: the local name
    // alone must not cause a removal.
    std::vector<std::string> kept;
  } kCases[] = {
      {"usual prefixes", UsualPrefixesTicket(),
       {Expanded(kPrivate, "PageProtect"), Expanded(kPsk, "PageMediaSize")}},
      {"psf as ns0", OtherPrefixesTicket(),
       {"{urn:other}JobNUpAllDocumentsContiguously", Expanded(kPsk, "PageOrientation")}},
      {"psf the default namespace, psk undeclared", DefaultNamespaceTicket(),
       {Expanded(kPsf, "JobNUpAllDocumentsContiguously"), Expanded(kPrivate, "Resolution")}},
  };
  for (const auto& c : kCases) {
    // Both entry points must remove the same features, so three texts give six runs. Provider and
    // document are made anew for each run because the call edits the document in place.
    for (bool capabilities : {false, true}) {
      Provider provider;
      ASSERT_EQ(provider->PublishPrintTicketHelperInterface(&uni_), S_OK);
      auto doc = Load(c.text);
      const HRESULT hr =
          capabilities ? provider->CompletePrintCapabilities(nullptr, doc.get())
                       : provider->ConvertDevModeToPrintTicket(devmode_.size(), devmode_.dm(), 64, devmode_.priv(),
                                                               doc.get());
      EXPECT_EQ(hr, S_OK) << c.what;
      const std::vector<std::string> features = RootFeatures(doc.get());
      EXPECT_EQ(features, c.kept) << c.what << (capabilities ? ", capabilities" : ", ticket");
      EXPECT_FALSE(Has(features, nup)) << c.what;
      EXPECT_FALSE(Has(features, marker)) << c.what;
      // What is left is well-formed and in the Print Schema's namespaces
      // (the decoy's own namespace aside).
      auto oracle = Oracle(doc.get());
      auto allowed = PrintSchemaNamespaces();
      allowed.push_back("urn:other");
      EXPECT_TRUE(oracle->ForeignNames(allowed).empty()) << c.what;
    }
  }
  // The namespace manager's contexts all went back.
  EXPECT_GT(uni_.namespaceCalls.pushes, 0);
  // Equality alone would also hold for 0 pushes and 0 pops, hence the check before it. The fake is
  // shared by the six runs, so these totals cover all of them.
  EXPECT_EQ(uni_.namespaceCalls.pushes, uni_.namespaceCalls.pops);
}

TEST_F(PrintTicketProviderTest, ADocumentWithoutThemComesBackByteForByte) {
  // Contains a comment, line breaks, indentation and single-quoted attributes, details that a
  // rewrite could easily change, and features of both namespaces but neither of the two to remove.
  const std::u16string text =
      u"<!-- made by the core -->\n<psf:PrintCapabilities xmlns:psf='" + kPsf + u"' xmlns:psk='" + kPsk +
      u"' xmlns:ns0000='" + kPrivate +
      u"' version='1'>\n  <psf:Feature name='psk:PageMediaSize'>\n    <psf:Option name='psk:ISOA4'/>\n"
      u"  </psf:Feature>\n  <psf:Feature name='ns0000:Memory'><psf:Option name='ns0000:64MB'/></psf:Feature>\n"
      u"</psf:PrintCapabilities>";
  Provider provider;
  ASSERT_EQ(provider->PublishPrintTicketHelperInterface(&uni_), S_OK);
  for (bool capabilities : {false, true}) {
    auto doc = Load(text);
    // Taken from the loaded document and not from `text`, so whatever loading and serialising
    // change by themselves does not count against the provider.
    const std::u16string before = Xml(doc.get());
    EXPECT_EQ(capabilities ? provider->CompletePrintCapabilities(nullptr, doc.get())
                           : provider->ConvertDevModeToPrintTicket(devmode_.size(), devmode_.dm(), 64,
                                                                   devmode_.priv(), doc.get()),
              S_OK);
    EXPECT_EQ(Xml(doc.get()), before);
  }
}

// A document that cannot be wrapped is no error for the caller. Four situations must answer S_OK:
// no helper, an object that is not a document, a document without a root element, and a helper
// that cannot supply its XML object.
TEST_F(PrintTicketProviderTest, DocumentsItCannotWrapAreLeftAsTheyAre) {
  int alive = 0;
  auto* notADocument = new compat::testing::CountedObject(IID_IUnknown, &alive);
  notADocument->AddRef();
  auto empty = Load(u"<a/>");
  CComPtr<IXMLDOMElement> root;
  ASSERT_EQ(empty->get_documentElement(root.put()), S_OK);
  ASSERT_EQ(empty->removeChild(root.get(), nullptr), S_OK);  // a document without an element
  auto ticket = Load(UsualPrefixesTicket());
  const std::u16string before = Xml(ticket.get());
  {
    // No helper at all.
    Provider provider;
    EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, ticket.get()), S_OK);
  }
  Provider provider;
  ASSERT_EQ(provider->PublishPrintTicketHelperInterface(&uni_), S_OK);
  EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, notADocument), S_OK);
  EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, empty.get()), S_OK);
  // No namespace manager.
  uni_.xmlAnswer = E_OUTOFMEMORY;
  // The helper's E_OUTOFMEMORY is swallowed here, whereas ConvertPrintTicketToDevMode returns a
  // failing setOptionsAnswer to its caller.
  EXPECT_EQ(provider->ConvertDevModeToPrintTicket(devmode_.size(), devmode_.dm(), 64, devmode_.priv(), ticket.get()),
            S_OK);
  EXPECT_EQ(Xml(ticket.get()), before);
  notADocument->Release();
  // The provider declared above is still alive at this point, so this also shows that it kept no
  // reference to the object.
  EXPECT_EQ(alive, 0);
}

// The namespace's host from the printer's preconfiguration file.
TEST_F(PrintTicketProviderTest, TheNamespaceHostIsASettingOfThePrinter) {
  // The first row is a plain host name and goes into the URI. The others contain a path and query,
  // start with a hyphen, are empty or lack the entry, and must give kPrivate.
  const struct {
    const char* line;  // the cfg file's entry
    std::u16string uri;
  } kCases[] = {
      {"NamespaceHost=printers.example.org", u"http://printers.example.org/printing/2005/08/printticket"},
      {"NamespaceHost=evil.example/other?x=", kPrivate},
      {"NamespaceHost=-x.example", kPrivate},
      {"NamespaceHost=", kPrivate},
      {"", kPrivate},
  };
  int index = 0;
  for (const auto& c : kCases) {
    // Driver, file and printer names carry the index, so rows do not read one another's settings:
    // index 1 gives "Ticket Driver 1", TICKET1.cfg and the printer "Ticket Ticket Driver 1".
    const std::u16string driver = u"Ticket Driver " + compat::Utf8ToUtf16(std::to_string(index));
    const std::u16string cfg = sys_->driverDirectory() + u"\\TICKET" + compat::Utf8ToUtf16(std::to_string(index)) +
                               u".cfg";
    ++index;
    // Written before the printer is opened, since the path is passed along as one of the driver's
    // files. The last row leaves the section with just a blank line.
    compat::testing::WriteHostFile(sys_.Host(cfg), std::string("[PrintTicket]\r\n") + c.line + "\r\n");
    HANDLE printer = sys_.OpenNewLocalPrinter(u"Ticket " + driver, driver, {cfg});
    ASSERT_NE(printer, nullptr);
    Provider provider;
    DWORD options = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    ASSERT_EQ(provider->BindPrinter(printer, 1, &options, &count, &namespaces), S_OK) << c.line;
    EXPECT_EQ(std::u16string(namespaces[0]), c.uri) << c.line;
    SysFreeString(namespaces[0]);
    CoTaskMemFree(namespaces);
    EXPECT_EQ(provider->namespaceUri(), c.uri);
    // The features of that namespace are the ones removed.
    if (c.uri != kPrivate) {
      ASSERT_EQ(provider->PublishPrintTicketHelperInterface(&uni_), S_OK);
      // Prefix a stands for kPrivate and b for the configured URI, with the same local name under
      // both. Just b's feature may go, which proves that the bound URI decides and not the
      // built-in one.
      auto doc = Load(u"<psf:PrintTicket xmlns:psf='" + kPsf + u"' xmlns:a='" + kPrivate + u"' xmlns:b='" + c.uri +
                      u"'><psf:Feature name='a:JobIsSetByPrintTicket'/><psf:Feature name='b:JobIsSetByPrintTicket'/>"
                      u"</psf:PrintTicket>");
      ASSERT_EQ(provider->CompletePrintCapabilities(nullptr, doc.get()), S_OK);
      EXPECT_EQ(RootFeatures(doc.get()), std::vector<std::string>{Expanded(kPrivate, "JobIsSetByPrintTicket")});
    }
    ClosePrinter(printer);
  }
}

}  // namespace
