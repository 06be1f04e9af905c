/*
 * Runs a PrintTicket provider through its whole life and prints every step. A given document is
 * decoded and parsed first, so a bad one ends the run before the system is set up. After that the
 * plug-in is installed, the driver steps run in order up to the first failure, and the ticket and
 * then the capabilities document go through the provider. Teardown runs whether or not a step
 * failed, and the exit code is settled after it.
 */
#include "host/ticket.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "compat/codepage.h"
#include "compat/msxml.h"
#include "compat/spooler.h"
#include "host/core_ui/com_ref.h"
#include "host/core_print_schema.h"
#include "host/core_ui/ticket_core_driver.h"
#include "host/demo.h"
#include "host/sample_model.h"
#include "host/sheet_walk.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"

namespace kphost {

namespace {

// Loads `text` into a new document; false with "LINE:COLUMN: reason".
bool LoadDocument(const std::u16string& text, ComRef<IXMLDOMDocument2>& document, std::string& where) {
  if (FAILED(NewXmlDocument(document.put()))) {
    where = "0:0: no XML document could be made";
    return false;
  }
  BstrRef xml(text);
  VARIANT_BOOL ok = VARIANT_FALSE;
  // Both the result and the flag are checked, since a document that does not parse comes back as a
  // success code other than S_OK.
  if (document->loadXML(xml.get(), &ok) == S_OK && ok == VARIANT_TRUE) return true;
  ComRef<IXMLDOMParseError> error;
  // These stay 0 when the parser offers no error object, which gives the position "0:0".
  LONG line = 0, column = 0;
  BstrRef reason;
  if (SUCCEEDED(document->get_parseError(error.put()))) {
    error->get_line(&line);
    error->get_linepos(&column);
    error->get_reason(reason.put());
  }
  where = std::to_string(line) + ":" + std::to_string(column) + ": " + compat::Utf16ToUtf8(reason.text());
  return false;
}

}  // namespace

// On failure text keeps the characters decoded before the bad byte, so callers must go by the
// result. On success where is left as it was.
bool DecodeDocumentFile(const std::string& bytes, std::u16string& text, std::string& where) {
  text.clear();
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    const bool little = byte(0) == 0xFF;
    if (bytes.size() % 2 != 0) {
      where = "0:0: a UTF-16 text of an odd number of bytes";
      return false;
    }
    // The mark's two bytes are skipped. In little-endian order 3C 00 becomes 0x003C; in the other
    // order 00 3C does.
    for (size_t i = 2; i < bytes.size(); i += 2)
      text += static_cast<char16_t>(little ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1));
    return true;
  }
  int line = 1, column = 1;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char b = byte(i);
    // The lead byte alone gives the length: 0xE2 means 3. A stray continuation byte such as 0x80,
    // or anything from 0xF8 up, gives 0 and is refused.
    size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    uint32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    // Checked before the loop, which would otherwise read past the end when the last character is
    // cut short.
    bool ok = length != 0 && i + length <= bytes.size();
    for (size_t k = 1; ok && k < length; ++k) {
      ok = (byte(i + k) & 0xC0) == 0x80;
      // Each continuation byte adds six bits. F0 9F 98 80 goes from 0 to 0x1F, 0x7D8 and then
      // 0x1F600.
      c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. It refuses overlong
    // forms: C0 AF decodes to 0x2F, which is below 0x80.
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && c >= kSmallest[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    if (!ok) {
      char hex[8];
      // The lead byte is the one reported, also when a later byte of the sequence is at fault.
      std::snprintf(hex, sizeof hex, "0x%02X", b);
      where = std::to_string(line) + ":" + std::to_string(column) + ": not UTF-8 text (byte " + hex + ")";
      return false;
    }
    // Above 0xFFFF a surrogate pair is needed: 0x1F600 leaves 0xF600, which splits into 0x3D and
    // 0x200 and gives D83D DE00.
    if (c >= 0x10000) {
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(c);
    }
    // Columns count code points, not bytes or UTF-16 units.
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    i += length;
  }
  return true;
}

int RunTicket(const TicketOptions& options, std::ostream& out, std::ostream& err) {
  // FILE is checked before anything is installed.
  std::u16string fileText;
  if (!options.file.empty()) {
    std::ifstream in(options.file, std::ios::binary);
    if (!in) {
      err << "kphost: ticket: cannot read " << options.file.string() << "\n";
      return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string where;
    // Parsed only to find errors early; the documents handed to the provider are parsed again from
    // fileText later.
    ComRef<IXMLDOMDocument2> probe;
    if (!DecodeDocumentFile(bytes, fileText, where) || !LoadDocument(fileText, probe, where)) {
      err << options.file.string() << ":" << where << "\n";
      return 1;
    }
  }

  HostSystem system(options.root);
  std::u16string listed;
  if (!InstallUiPlugin(system, options.data, options.plugin, "ticket", listed, err)) return 1;
  out << "user-interface plug-in: " << compat::Utf16ToUtf8(listed) << " (copied from " << options.plugin.string()
      << ")\n";
  out << "core driver: Unidrv\n";
  CoreTables tables;
  if (!LoadSampleCoreTables(options.data, "ticket", tables, err)) return 1;
  StandInCoreHelperUni helper(tables);
  GiveSamplePrinter(helper);

  TicketCoreDriver driver(kSamplePrinter, helper);
  size_t shown = 0;
  // Prints only the steps added since the last call, so that step lines and the documents printed
  // between them come out in the order they happened.
  auto show = [&] {
    for (; shown < driver.Steps().size(); ++shown) out << driver.Steps()[shown] << "\n";
  };
  // Each step runs only when the ones before it worked.
  const char* failed = nullptr;
  if (!driver.Load(listed)) failed = "LoadLibraryW";
  if (!failed && driver.CreateProvider() != S_OK) failed = "making the PrintTicket provider";
  if (!failed && driver.Versions() != S_OK) failed = "GetSupportedVersions";
  if (!failed && driver.Bind() != S_OK) failed = "BindPrinter";
  if (!failed && driver.Publish() != S_OK) failed = "PublishPrintTicketHelperInterface";
  if (!failed && driver.QueryNamespace() != S_OK) failed = "QueryDeviceDefaultNamespace";
  show();
  if (!failed) {
    out << "device namespace: " << compat::Utf16ToUtf8(driver.deviceNamespace()) << "\n";
    std::vector<BYTE> devmode = helper.MakeDevmode();
    ComRef<IXMLDOMDocument2> ticket, capabilities;
    std::string where;
    HRESULT made = S_OK;
    if (options.file.empty()) {
      made = BuildCorePrintTicket(helper, tables, reinterpret_cast<const DEVMODEW*>(devmode.data()),
                                  static_cast<DWORD>(devmode.size()), driver.deviceNamespace(), ticket.put());
      if (SUCCEEDED(made)) made = BuildCorePrintCapabilities(tables, driver.deviceNamespace(), capabilities.put());
    } else if (!LoadDocument(fileText, ticket, where) || !LoadDocument(fileText, capabilities, where)) {
      made = E_FAIL;
    }
    if (FAILED(made)) {
      failed = "making the core driver's documents";
    } else {
      const std::string source = options.file.empty() ? "the stand-in core driver's, of the default DEVMODE"
                                                      : options.file.string();
      out << "PrintTicket: " << source << "\n";
      if (driver.FinishTicket(ticket.get(), devmode) != S_OK) failed = "ConvertDevModeToPrintTicket";
      show();
      if (!failed) out << compat::Utf16ToUtf8(DocumentText(ticket.get()));
      if (!failed) {
        out << "PrintCapabilities: " << source << "\n";
        if (driver.FinishCapabilities(capabilities.get()) != S_OK) failed = "CompletePrintCapabilities";
        show();
        if (!failed) out << compat::Utf16ToUtf8(DocumentText(capabilities.get()));
      }
    }
  }
  // Both documents went out of scope with the block above, so their references are gone before the
  // plug-in is torn down.
  driver.Teardown();
  show();
  if (failed) {
    err << "kphost: ticket: " << failed << " failed\n";
    return 1;
  }
  return 0;
}

}  // namespace kphost
