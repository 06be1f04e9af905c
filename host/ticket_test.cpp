/*
 * Runs the ticket command in a scratch folder and checks its exit code, its two output streams and
 * the documents it prints. The fixture captures both streams, and its helpers cut single lines or
 * a whole document out of the standard output. The documents are then parsed again and queried
 * with XPath, so that the checks rest on content and not on layout. The decoder of document files
 * is tested separately, on byte strings.
 */
#include "host/ticket.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/test_system.h"
#include "compat/testing/xml_oracle.h"

namespace {

using compat::testing::SourceDir;
using compat::testing::XmlOracle;

// An array and not a pointer, because a test below takes its sizeof, which counts the terminating
// NUL as well.
constexpr char kDevice[] = "http://schemas.kpdriver.example/printing/2005/08/printticket";

class TicketTest : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side apart, and the counter does so for
  // the tests within one process. The folder is removed first because an earlier process with the
  // same id may have left one behind.
  TicketTest() {
    static int serial = 0;
    scratch_ = std::filesystem::temp_directory_path() /
               ("kp-ticket-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
  }
  ~TicketTest() override { std::filesystem::remove_all(scratch_); }

  int Run(const std::filesystem::path& file) {
    std::ostringstream o, e;
    // The braces fill TicketOptions in declaration order: root, data, plugin, file. Changing the
    // order of those fields would silently swap paths here.
    const int code = kphost::RunTicket({scratch_ / "root", SourceDir() / "data", KP_SHEETUI_PATH, file}, o, e);
    out_ = o.str();
    err_ = e.str();
    return code;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The line that starts with `start`; empty when there is none.
  std::string Line(const std::string& start) const {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    for (const std::string& line : Lines())
      if (line.rfind(start, 0) == 0) return line;
    return "";
  }
  // The document printed after the step line that starts with `step`, up to
  // the line that starts with `next`.
  std::string Document(const std::string& step, const std::string& next) const {
    const std::vector<std::string> lines = Lines();
    std::string text;
    bool in = false;
    for (const std::string& line : lines) {
      // The order of the three tests matters. The end is looked for before a line is added, and
      // the start only after it, so that neither of the two step lines becomes part of the
      // document.
      if (in && line.rfind(next, 0) == 0) break;
      if (in) text += line + "\n";
      if (line.rfind(step, 0) == 0) in = true;
    }
    return text;
  }
  std::string Shown() const { return "stdout:\n" + out_ + "stderr:\n" + err_; }
  static std::vector<std::string> Allowed() {
    return {compat::testing::kPsfUri, compat::testing::kPskUri, compat::testing::kXsiUri, compat::testing::kXsdUri,
            kDevice};
  }

  std::filesystem::path scratch_;
  std::string out_, err_;
};

TEST_F(TicketTest, TheCoreDriversDocumentsLoseTheTwoFeatures) {
  // An empty path selects the core driver's own documents.
  ASSERT_EQ(Run(""), 0) << Shown();
  EXPECT_EQ(err_, "");
  const std::vector<std::string> want = {
      "core driver: Unidrv",
      "DllGetClassObject(CLSID_OEMPTPROVIDER, IClassFactory): S_OK",
      "CreateInstance(IPrintOemPrintTicketProvider): S_OK",
      "GetSupportedVersions: S_OK, 1 version: 1",
      std::string("BindPrinter(version 1): S_OK, options 0, 1 namespace: ") + kDevice,
      "PublishPrintTicketHelperInterface(IPrintCoreHelperUni): S_OK",
      "QueryDeviceDefaultNamespace: S_OK, " + std::to_string(sizeof kDevice) +
          " characters counted, the URI up to the first NUL",
      std::string("device namespace: ") + kDevice,
      "PrintTicket: the stand-in core driver's, of the default DEVMODE",
      "ConvertDevModeToPrintTicket: S_OK, removed psk:JobNUpAllDocumentsContiguously",
      "PrintCapabilities: the stand-in core driver's, of the default DEVMODE",
      "CompletePrintCapabilities: S_OK, removed psk:JobNUpAllDocumentsContiguously",
      "Release: 0",
      "DllCanUnloadNow: S_OK",
      "FreeLibrary: freed",
  };
  const std::vector<std::string> lines = Lines();
  size_t at = 0;
  // The wanted lines must appear in this order, but others may stand between them, such as the
  // printed documents. The position only moves forward, so a line that comes too early counts as
  // missing.
  for (const std::string& w : want) {
    while (at < lines.size() && lines[at] != w) ++at;
    ASSERT_LT(at, lines.size()) << "missing, or out of order: " << w << "\n" << Shown();
    ++at;
  }

  XmlOracle ticket(Document("ConvertDevModeToPrintTicket:", "PrintCapabilities:"));
  ASSERT_TRUE(ticket.ok()) << ticket.error() << "\n" << Shown();
  ticket.Bind("d", kDevice);
  EXPECT_EQ(ticket.ForeignNames(Allowed()), std::vector<std::string>{});
  // Every feature of the sample's core tables, none of the N-up, each with
  // its default option.
  const std::vector<std::string> features = ticket.QNames("/psf:PrintTicket/psf:Feature/@name");
  // Names are compared in the form {namespace}local, so the prefix the document happens to use
  // plays no part.
  EXPECT_EQ(std::count(features.begin(), features.end(),
                       std::string("{") + compat::testing::kPskUri + "}JobNUpAllDocumentsContiguously"),
            0);
  // The capabilities document below must have the same 31 features, so a feature lost from only
  // one of the two is noticed.
  EXPECT_EQ(features.size(), 31u) << Shown();
  EXPECT_EQ(ticket.QNames("/psf:PrintTicket/psf:Feature[@name='ns0000:Resolution']/psf:Option/@name"),
            std::vector<std::string>{std::string("{") + kDevice + "}Option600dpi"});

  // The first teardown line follows the capabilities document directly and so marks its end.
  XmlOracle capabilities(Document("CompletePrintCapabilities:", "Release:"));
  ASSERT_TRUE(capabilities.ok()) << capabilities.error() << "\n" << Shown();
  EXPECT_EQ(capabilities.ForeignNames(Allowed()), std::vector<std::string>{});
  EXPECT_EQ(capabilities.Number("count(/psf:PrintCapabilities/psf:Feature)"), 31);
  // LETTER, LEGAL, A4, A5, A3 and the custom size CUSTOMSIZE.
  EXPECT_EQ(capabilities.Number("count(//psf:Feature[@name='ns0000:PaperSize']/psf:Option)"), 6);
  // One such value for each of the 31 features.
  EXPECT_EQ(capabilities.Number("count(//psf:Value[.='psk:PickOne'])"), 31);
}

TEST_F(TicketTest, AFileIsHandedOverAsBothDocuments) {
  // The prefixes t, k and p differ from the usual ones on purpose: the provider has to recognise
  // features by namespace. The accented name checks that text outside ASCII survives the way from
  // UTF-8 to UTF-16 and back.
  const std::string text = std::string("<?xml version='1.0' encoding='UTF-8'?>\n<t:PrintTicket xmlns:t='") +
                           compat::testing::kPsfUri + "' xmlns:k='" + compat::testing::kPskUri + "' xmlns:p='" +
                           kDevice +
                           "' version='1'>\n"
                           "  <t:Feature name='k:JobNUpAllDocumentsContiguously'/>\n"
                           "  <t:Feature name='p:JobIsSetByPrintTicket'/>\n"
                           "  <t:Feature name='p:Caf\xC3\xA9'><t:Option name='p:On'/></t:Feature>\n"
                           "</t:PrintTicket>\n";
  compat::testing::WriteHostFile(scratch_ / "ticket.xml", text);
  ASSERT_EQ(Run(scratch_ / "ticket.xml"), 0) << Shown();
  EXPECT_EQ(Line("PrintTicket: "), "PrintTicket: " + (scratch_ / "ticket.xml").string());
  EXPECT_EQ(Line("ConvertDevModeToPrintTicket: "),
            "ConvertDevModeToPrintTicket: S_OK, removed k:JobNUpAllDocumentsContiguously, p:JobIsSetByPrintTicket");
  // The same two features are reported a second time, which is possible only if this call received
  // a document of its own and not what the first call had left.
  EXPECT_EQ(Line("CompletePrintCapabilities: "),
            "CompletePrintCapabilities: S_OK, removed k:JobNUpAllDocumentsContiguously, p:JobIsSetByPrintTicket");
  XmlOracle left(Document("CompletePrintCapabilities:", "Release:"));
  ASSERT_TRUE(left.ok()) << left.error();
  left.Bind("d", kDevice);
  // Only the feature the provider does not take out remains, still with the file's own prefix.
  EXPECT_EQ(left.Strings("/psf:PrintTicket/psf:Feature/@name"), std::vector<std::string>{"p:Caf\xC3\xA9"});
}

TEST_F(TicketTest, AFileThatIsNotWellFormedStopsWithWhereAndWhy) {
  const struct {
    const char* what;
    std::string bytes;
    std::string where;  // after "FILE:"
  } kCases[] = {
      {"tags that do not match", "<a>\n  <b></c>\n</a>\n", "2:"},
      {"not UTF-8", "<a>\xFF</a>", "1:4: not UTF-8 text (byte 0xFF)"},
      {"a document type", "<!DOCTYPE a>\n<a/>", "1:"},
      {"empty", "", "1:"},
  };
  // Each case overwrites the same file. Where the parser reports the error only the start of the
  // position is fixed; the decoder's message is compared up to its end.
  for (const auto& c : kCases) {
    const std::filesystem::path file = scratch_ / "bad.xml";
    compat::testing::WriteHostFile(file, c.bytes);
    EXPECT_EQ(Run(file), 1) << c.what;
    EXPECT_EQ(out_, "") << c.what;
    const std::string first = err_.substr(0, err_.find('\n'));
    EXPECT_EQ(first.rfind(file.string() + ":" + c.where, 0), 0u) << c.what << ": " << first;
    // LINE:COLUMN: and a reason after them.
    const std::string rest = first.substr(file.string().size() + 1);
    EXPECT_NE(rest.find(": "), std::string::npos) << c.what << ": " << first;
    EXPECT_GT(rest.size(), rest.find(": ") + 2) << c.what << ": " << first;
    // The first line end is also the last character, so exactly one line was written.
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << "one line\n" << err_;
    // Nothing was installed.
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "root")) << c.what;
  }
  // A file that cannot be opened has no position to report, so the message takes another form.
  EXPECT_EQ(Run(scratch_ / "missing.xml"), 1);
  EXPECT_EQ(err_, "kphost: ticket: cannot read " + (scratch_ / "missing.xml").string() + "\n");
}

TEST(DecodeDocumentFileTest, Utf16AfterAMarkElseStrictUtf8) {
  std::u16string text;
  std::string where;
  // The lengths are given because the literals contain NUL bytes, at which a plain conversion
  // would stop: 2 bytes of mark and 4 characters of 2 bytes make 10.
  ASSERT_TRUE(kphost::DecodeDocumentFile(std::string("\xFF\xFE<\0a\0/\0>\0", 10), text, where));
  EXPECT_EQ(text, u"<a/>");
  ASSERT_TRUE(kphost::DecodeDocumentFile(std::string("\xFE\xFF\0<\0a", 6), text, where));
  EXPECT_EQ(text, u"<a");
  // Three bytes are a mark and half a character.
  EXPECT_FALSE(kphost::DecodeDocumentFile(std::string("\xFF\xFE<", 3), text, where));
  ASSERT_TRUE(kphost::DecodeDocumentFile("x\xF0\x9F\x98\x80", text, where));
  // The four-byte sequence becomes a surrogate pair, so the text has three units.
  EXPECT_EQ(text, u"x\U0001F600");
  const struct {
    std::string bytes;
    std::string where;
  } kBad[] = {
      {"a\n\xC0\xAF", "2:1: not UTF-8 text (byte 0xC0)"},        // overlong
      {"ab\xED\xA0\x80", "1:3: not UTF-8 text (byte 0xED)"},     // a surrogate
      {"\xE2\x82", "1:1: not UTF-8 text (byte 0xE2)"},           // cut short
      {"\xF4\x90\x80\x80", "1:1: not UTF-8 text (byte 0xF4)"},   // above U+10FFFF
  };
  for (const auto& c : kBad) {
    EXPECT_FALSE(kphost::DecodeDocumentFile(c.bytes, text, where));
    EXPECT_EQ(where, c.where);
  }
}

}  // namespace
