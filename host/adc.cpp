/*
 * Seeds a sample printer with language-monitor data, runs one auto-configuration against it and
 * prints what happened. RunAdc drives the steps: ReadLmFile turns the file into LmValue entries
 * through ParseLmValues and ParseValue, PublishLmValues writes them as printer data, and the
 * control then runs over the model's manager. What the run reads and sets is printed by
 * PrintingObserver, which the control is given before GetResult. Parsing touches no printer, so a
 * refused file ends the command before a system object exists.
 */
#include "host/adc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

#include "compat/spooler.h"
#include "compat/testing/message_box.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/constraints/cst_handler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"
#include "host/demo.h"
#include "host/devmode_view.h"
#include "host/sample_model.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_public.h"
#include "host/standin/core_tables.h"
#include "ui/dialogs/layout_handler.h"
#include "ui/entry/adc_information_control.h"
#include "ui/entry/data_mgr.h"

namespace kphost {
namespace {

constexpr char16_t kLocalPort[] = u"USB001";
// ParseValue's messages spell this limit and the tray limit out as 4096 and 5, so a change here
// needs those texts changed too.
constexpr size_t kMaxTextField = 4096;
constexpr size_t kMaxTrays = 5;
constexpr size_t kTrayRecord = 32;

bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Decimal, or hexadecimal after "0x"; at most `max`.
bool ParseNumber(std::string_view text, uint64_t max, uint64_t& value) {
  // On failure `value` is left untouched. A bare "0x" has size 2, so it stays decimal and fails at
  // the 'x'. A sign is refused as a non-digit; a caller that allows one strips it first.
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    // The limit is tested after each digit, so v never exceeds max before the multiplication, and
    // with limits of 32 bits or less the product fits in 64. For max 65535, "65536" is 6553 after
    // four digits and is refused at the fifth.
    v = v * base + static_cast<uint64_t>(digit);
    if (v > max) return false;
  }
  value = v;
  return true;
}

// Low byte first whatever the host's byte order: 512 over 4 bytes gives 00 02 00 00. Higher bits
// are dropped, so the range must be checked beforehand.
void Append(std::vector<BYTE>& bytes, uint64_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// One VALUE; false with the reason.
bool ParseValue(std::string_view value, std::vector<BYTE>& bytes, std::string& error) {
  // The numeric, trays and hex branches append, so `bytes` must come in empty; ParseLmValues
  // passes that of a fresh LmValue. After a failure it can hold a part, as when a later hex pair
  // is bad.
  const size_t colon = value.find(':');
  if (colon == std::string_view::npos) {
    error = "the value has no form (word:, dword:, text:, trays: or hex:)";
    return false;
  }
  const std::string_view form = value.substr(0, colon);
  const std::string_view rest = value.substr(colon + 1);
  uint64_t number = 0;
  if (form == "word") {
    if (!ParseNumber(rest, 0xFFFF, number)) {
      error = std::string("word: takes a number 0 to 65535, not '") + std::string(rest) + "'";
      return false;
    }
    Append(bytes, number, 2);
    return true;
  }
  if (form == "dword") {
    // The magnitude is parsed without its sign, up to 2^31 below zero and 2^32 - 1 above. A lone
    // "-" leaves an empty number and is refused.
    const bool negative = !rest.empty() && rest[0] == '-';
    if (!ParseNumber(negative ? rest.substr(1) : rest, negative ? 0x80000000u : 0xFFFFFFFFu, number)) {
      error = std::string("dword: takes a 32-bit number, not '") + std::string(rest) + "'";
      return false;
    }
    // Unsigned subtraction wraps to two's complement: for -2, 0 - 2 is 0xFFFFFFFE, stored as FE FF
    // FF FF.
    Append(bytes, negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(number)) : number, 4);
    return true;
  }
  if (form == "text") {
    // The second ':' ends the size, so TEXT may contain colons itself. Zero passes ParseNumber and
    // needs its own test.
    const size_t second = rest.find(':');
    uint64_t size = 0;
    if (second == std::string_view::npos || !ParseNumber(rest.substr(0, second), kMaxTextField, size) || size == 0) {
      error = "text: takes SIZE:TEXT, SIZE 1 to 4096";
      return false;
    }
    const std::string_view text = rest.substr(second + 1);
    if (text.size() > size) {
      error = std::string("the text is longer than its ") + std::to_string(size) + "-byte field";
      return false;
    }
    bytes.assign(text.begin(), text.end());
    // "6:KP 3" gives four characters and two zeros. A text that fills its field exactly gets no
    // terminating zero.
    bytes.resize(size, 0);
    return true;
  }
  if (form == "trays") {
    std::vector<std::vector<uint64_t>> trays;
    size_t start = 0;
    // With `<=`, an empty rest or a trailing ';' yields one more, empty tray, which ParseNumber
    // refuses. A separator not found is clamped to the size, so `start` becomes size + 1 and the
    // loop ends.
    while (start <= rest.size()) {
      const size_t end = std::min(rest.find(';', start), rest.size());
      const std::string_view tray = rest.substr(start, end - start);
      std::vector<uint64_t> fields;
      size_t at = 0;
      // The same scheme for commas: in 5,1,2100,2970 the fields start at 0, 2, 4 and 9.
      while (at <= tray.size()) {
        const size_t comma = std::min(tray.find(',', at), tray.size());
        uint64_t field = 0;
        if (!ParseNumber(tray.substr(at, comma - at), 0xFFFFFFFFu, field)) {
          error = std::string("trays: takes KIND,MEDIA,WIDTH,HEIGHT;... (numbers), not '") + std::string(tray) + "'";
          return false;
        }
        fields.push_back(field);
        at = comma + 1;
      }
      // The records below index fields 0 to 3, so a tray with another count must not get past
      // here.
      if (fields.size() != 4) {
        error = std::string("a tray has four numbers (KIND,MEDIA,WIDTH,HEIGHT), not '") + std::string(tray) + "'";
        return false;
      }
      trays.push_back(fields);
      start = end + 1;
    }
    if (trays.size() > kMaxTrays) {
      error = "the language monitor publishes at most 5 trays";
      return false;
    }
    Append(bytes, trays.size(), 4);
    for (size_t i = 0; i < trays.size(); ++i) {
      // Number, kind, number again, media type, size code, width, height,
      // orientation.
      for (uint64_t field : {uint64_t{i + 1}, trays[i][0], uint64_t{i + 1}, trays[i][1], uint64_t{0}, trays[i][2],
                             trays[i][3], uint64_t{1}})
        Append(bytes, field, 4);
    }
    // One tray gives 4 + 32 = 36 bytes, two give 68. A field added to the list above changes the
    // record size and needs this line updated with it.
    static_assert(kTrayRecord == 8 * 4);
    return true;
  }
  if (form == "hex") {
    if (rest.empty() || rest.size() % 2 != 0) {
      error = "hex: takes pairs of hexadecimal digits";
      return false;
    }
    // Each pair gets a "0x" prefix to reuse ParseNumber; the even length tested above keeps substr
    // from handing over half a pair.
    for (size_t i = 0; i < rest.size(); i += 2) {
      if (!ParseNumber(std::string("0x") + std::string(rest.substr(i, 2)), 0xFF, number)) {
        error = std::string("hex: takes pairs of hexadecimal digits, not '") + std::string(rest.substr(i, 2)) + "'";
        return false;
      }
      bytes.push_back(static_cast<BYTE>(number));
    }
    return true;
  }
  error = std::string("unknown value form '") + std::string(form) + ":' (word:, dword:, text:, trays: or hex:)";
  return false;
}

// A text as printed: printable ASCII as it is, other bytes as \xNN.
std::string Shown(const std::string& text) {
  std::string shown;
  // Unsigned, so that bytes from 0x80 up stay positive and print as two digits. The quote and the
  // backslash take the \x form as well, so a quote inside the text cannot be taken for its end.
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return "\"" + shown + "\"";
}

std::string Bytes(const std::vector<BYTE>& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size() && i < 16; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    if (i) text += ' ';
    text += hex;
  }
  if (bytes.size() > 16) text += " ...";
  return text;
}

std::string Answer(LONG code) {
  // The observer prints a value for these same two codes, 0 and 8; a further success code would
  // have to be added here, in ResultText and in the observer's tests.
  if (code == 0) return "0";
  if (code == 8) return "8 (a warning)";
  return std::to_string(code) + " (failed)";
}

std::string HResultText(HRESULT hr) {
  switch (hr) {
    case S_OK: return "S_OK";
    case S_FALSE: return "S_FALSE";
    case E_FAIL: return "E_FAIL";
    case E_INVALIDARG: return "E_INVALIDARG";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
      return text;
    }
  }
}

std::string ButtonName(int button) {
  switch (button) {
    case 0: return "no box could be shown";
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return std::to_string(button);
  }
}

// The community name is a secret: never shown.
bool IsSecret(const std::string& name) { return name == "_KPZADC_CommunityName" || name == "CommunityName"; }

// Keeps a reference to the stream, and RunAdc hands the control this object's address, so both
// must stay alive while the control can call back.
class PrintingObserver final : public sheetui::IADCRunObserver {
 public:
  explicit PrintingObserver(std::ostream& out) : out_(out) {}
  void OnValueRead(const std::string& key, LONG code, const std::string& value) override {
    out_ << "  read " << key << ": " << Answer(code);
    if (code == 0 || code == 8) out_ << ", " << (IsSecret(key) ? "***" : value);
    out_ << "\n";
  }
  void OnTrayCount(LONG code, DWORD count) override {
    out_ << "  read the tray count: " << Answer(code);
    if (code == 0 || code == 8) out_ << ", " << count;
    out_ << "\n";
  }
  void OnTrayRead(WORD index, LONG code, const Kppf::TrayInfoRecord& record) override {
    out_ << "  read tray " << index << ": " << Answer(code);
    // The names are fixed-size arrays that may be full without a terminating zero, so strnlen
    // stops at the array's size.
    if (code == 0 || code == 8) {
      out_ << ", id " << record.trayId << ", " << static_cast<LONG>(record.paperWidth) << " x "
           << static_cast<LONG>(record.paperHeight) << " (0.001 mm), media "
           << Shown(std::string(record.mediaName, strnlen(record.mediaName, sizeof record.mediaName)))
           << ", colour "
           << Shown(std::string(record.secondName, strnlen(record.secondName, sizeof record.secondName)));
    }
    out_ << "\n";
  }
  void OnFeatureSet(const std::string& feature, const std::string& option, HRESULT result) override {
    out_ << "  set " << feature << " = " << (IsSecret(feature) ? "***" : Shown(option)) << ": "
         << HResultText(result) << (result == S_OK ? "" : " (not set)") << "\n";
  }
  void OnLockConflict(const std::string& feature, const std::string& option, int answer) override {
    out_ << "  locked: " << feature << " is held at its fixed option, the printer has " << Shown(option)
         << "; message 116 answered " << ButtonName(answer) << "; nothing is set\n";
  }

 private:
  std::ostream& out_;
};

std::string ResultText(int code) {
  if (code == 0) return "0 (read)";
  if (code == 8) return "8 (read, with a warning)";
  return std::to_string(code) + " (not read)";
}

}  // namespace

bool ParseLmValues(const std::string& text, std::vector<LmValue>& parsed, std::string& error) {
  // The caller's vector is emptied first and filled from a local one at the very end, so an error
  // on a late line leaves nothing of the earlier ones behind.
  parsed.clear();
  std::vector<LmValue> values;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before blank and comment lines are skipped, so an error names the line's real place
    // in the file.
    ++number;
    // A CRLF line keeps its '\r' after getline; left on, it would end up in a text value or spoil
    // a number.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::string where = std::string("line ") + std::to_string(number) + ": ";
    // The first '=' splits the line, so a text value may contain more of them.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      error = where + "not KEY=VALUE";
      return false;
    }
    LmValue value;
    value.key = line.substr(0, eq);
    if (value.key.empty()) {
      error = where + "the key is empty";
      return false;
    }
    for (char c : value.key) {
      if (!IsKeyChar(c)) {
        error = where + "a key is made of letters, digits and '_', not '" + value.key + "'";
        return false;
      }
    }
    for (const LmValue& earlier : values) {
      if (earlier.key == value.key) {
        error = where + value.key + " is given more than once";
        return false;
      }
    }
    std::string reason;
    if (!ParseValue(std::string_view(line).substr(eq + 1), value.bytes, reason)) {
      error = where + reason;
      return false;
    }
    values.push_back(std::move(value));
  }
  parsed = std::move(values);
  return true;
}

bool ReadLmFile(const std::filesystem::path& file, const char* verb, std::vector<LmValue>& values,
                std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // `in` fails when the file cannot be opened. Inserting an empty file fails `text` instead, so
  // such a file is accepted as one without values.
  if (!in) {
    err << "kphost: " << verb << ": cannot read --lm " << file.string() << "\n";
    return false;
  }
  std::string error;
  if (!ParseLmValues(text.str(), values, error)) {
    err << "kphost: " << verb << ": --lm " << file.string() << ": " << error << "\n";
    return false;
  }
  return true;
}

bool PublishLmValues(compat::System& system, std::vector<LmValue>& values, const std::string& fileName,
                     const char* verb, std::ostream& out, std::ostream& err) {
  if (!system.spooler().EditPrinter(kSamplePrinter, [](compat::SpoolerPrinter& p) {
        p.portName = kLocalPort;
        p.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
      })) {
    err << "kphost: " << verb << ": the sample printer cannot be put on a bidirectional port\n";
    return false;
  }
  PrinterHandle h(OpenSamplePrinter(PRINTER_ALL_ACCESS, err));
  if (!h.get()) return false;
  out << "printer: " << Kppf::WideToUtf8(kSamplePrinter) << " on port " << Kppf::WideToUtf8(kLocalPort)
      << ", bidirectional\n";
  out << "printer data published by the language monitor (" << fileName << "):\n";
  for (LmValue& value : values) {
    // Keys are kept without "LM_" and get it here. `values` is not const because SetPrinterDataW
    // takes a non-const data pointer.
    const std::u16string name = Kppf::Utf8ToWide("LM_" + value.key);
    if (SetPrinterDataW(h.get(), const_cast<LPWSTR>(name.c_str()), REG_BINARY, value.bytes.data(),
                        static_cast<DWORD>(value.bytes.size())) != ERROR_SUCCESS) {
      // Values written before the failing one stay in the printer data.
      err << "kphost: " << verb << ": the printer data LM_" << value.key << " cannot be written\n";
      return false;
    }
    out << "  LM_" << value.key << " (" << value.bytes.size() << " bytes): " << Bytes(value.bytes) << "\n";
  }
  return true;
}

int RunAdc(const AdcOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<LmValue> values;
  // Has to precede HostSystem and the installation, so that a bad file returns 2 with nothing set
  // up under the root.
  if (!ReadLmFile(options.lmFile, "adc", values, err)) return 2;

  HostSystem system(options.root);
  std::vector<std::u16string> files;
  if (!InstallSampleModel(system.get(), options.data, files, err)) return 1;
  if (!PublishLmValues(system.get(), values, options.lmFile.filename().string(), "adc", out, err)) return 1;
  PrinterHandle h(OpenSamplePrinter(PRINTER_ALL_ACCESS, err));
  if (!h.get()) return 1;

  // The default DEVMODE over the stand-in Unidrv core driver and the model
  // over it, as the printer-properties sheet has them.
  CoreTables tables;
  if (!LoadSampleCoreTables(options.data, "adc", tables, err)) return 1;
  StandInCoreHelperUni helper(tables);
  helper.SetForms(ReadForms(h.get()));
  helper.SetDeviceName(kSamplePrinter);
  Kppf::CDeviceDescription_PlugIn* description = SampleDescription(h.get(), "adc", err);
  if (!description) return 1;
  SampleDefaultDevmode devmode;
  Kppf::CDeviceModelMgr manager;
  // Build receives the manager before the constraint handler and the layout are made from it; keep
  // this order.
  if (!devmode.Build(h.get(), description, helper, manager)) {
    err << "kphost: adc: the default DEVMODE cannot be built\n";
    return 1;
  }

  std::unique_ptr<Kppf::ICstHandler> constraints = Kppf::CCstHandler::Create(description, &manager);
  Kppf::CResourceHandler resources(system.get().driverDirectory() + u"\\");
  sheetui::CLayoutHandler layout;
  if (!layout.Initialize(description, &manager)) {
    err << "kphost: adc: the layout of the description cannot be read\n";
    return 1;
  }
  // Holds plain pointers to the locals above, while `constraints` keeps ownership of its handler.
  // The control is declared after all of them and the observer, so it is destroyed before they
  // are.
  sheetui::CDataMgr dataMgr;
  dataMgr.SetDeviceModelMgr(&manager);
  dataMgr.SetConstraintHandler(constraints.get());
  dataMgr.SetLayoutHandler(&layout);
  dataMgr.SetResourceHandler(&resources);

  // The user answers every message with OK unless told otherwise.
  if (!std::getenv("KP_MESSAGE_BOX_REPLY"))
    system.get().messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK});
  PrintingObserver observer(out);
  sheetui::CADCInfomationControl control(nullptr, &dataMgr);
  control.SetObserver(&observer);
  out << "connection: "
      << (control.IsLocalConnection() ? "local, the language monitor's printer data"
                                      : "the device-configuration library")
      << "\n";
  out << "auto-configuration (mode 1, as the printer-information button runs it):\n";
  std::string address;
  // The code is printed, not returned: a run that ends in 1 still shows its messages and the
  // DEVMODE, and the exit status comes from ShowDevmode.
  const int code = control.GetResult(address);
  // Taken from the system's record once the run is over, so these lines follow the observer's even
  // for a box shown midway.
  for (const compat::MessageBoxRecord& box : system.get().messageBoxes().Shown())
    out << "message: " << Shown(Kppf::WideToUtf8(box.caption)) << ", " << Shown(Kppf::WideToUtf8(box.text))
        << ", answered " << ButtonName(box.result) << "\n";
  out << "result: " << ResultText(code) << "\n";

  // The DEVMODE, and the options kept outside it as the run's model has
  // them.
  return ShowDevmode("DEVMODE after the auto-configuration:", h.get(), helper, tables, CoreKind::kUnidrv,
                     devmode.bytes(), devmode.sectionOffset(), out, err, &manager);
}

}  // namespace kphost
