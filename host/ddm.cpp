/*
 * Plays an application that changes a printer's settings through ExtEscape records on a printer
 * DC. The command line becomes a DdmOptions, and Run then installs the sample, prepares the
 * user-interface plug-in, stores its DEVMODE as the printer's default and makes the DC while the
 * probe mutex is held. The records go out in a fixed order: create, open, an optional set, an
 * optional read of the block, an optional close. The first one not answered 1 stops the rest.
 * After a close the stored DEVMODE is read back and shown. Exit codes are 0, 1 for a failed run
 * and 2 for bad arguments.
 */
#include "host/ddm.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <system_error>

#include "compat/kernel.h"
#include "compat/printer_dc.h"
#include "compat/spooler.h"
#include "compat/testing/printer_dc.h"
#include "compat/testing/system.h"
#include "compat/wingdi.h"
#include "framework/platform/text_conv.h"
#include "host/core_ui/ui_core_driver.h"
#include "host/demo.h"
#include "host/devmode_view.h"
#include "host/plugin_walk.h"
#include "host/print_dc.h"
#include "host/sample_model.h"
#include "host/sheet_walk.h"
#include "host/standin/core_tables.h"
#include "ui/docevents/ddm_session.h"
#include "ui/docevents/doc_event_dispatch.h"

namespace kphost {
namespace {

int Usage(std::ostream& err, const std::string& message) {
  err << "kphost: ddm: " << message << "\n" << "usage: " << kDdmSynopsis << "\n";
  return 2;
}

// The result field of a record that no handler answered.
constexpr int32_t kUnanswered = INT32_MIN;

std::string ResultText(int32_t result) {
  switch (result) {
    case kUnanswered: return "not handled";
    case sheetui::kDdmDone: return "1 (done)";
    case sheetui::kDdmAreaTooSmall: return "-5 (the data area is too small)";
    case sheetui::kDdmDevmodeSizeDiffers: return "-8 (the DEVMODE's size differs)";
    case sheetui::kDdmBadRequest: return "-10 (bad request)";
    case sheetui::kDdmNoSuchPaper: return "-21 (no such paper)";
    case sheetui::kDdmNoSuchWatermark: return "-22 (no such watermark)";
    default: return std::to_string(result);
  }
}

// What came back of one record.
struct Answer {
  // Stays at kUnanswered until Send copies the record's result field here.
  int32_t result = kUnanswered;
  // The size field of the header after the call; for a size query that was answered 1 it is the
  // number of bytes the block needs.
  uint32_t size = 0;
  std::vector<BYTE> data;
};

// One entry of a block read back.
struct BlockValue {
  uint16_t id = 0;
  uint16_t type = 0;
  std::vector<BYTE> value;
};

// The entries of a block the session wrote (its sizes checked by the
// session; an entry that lies outside the block is left out).
std::vector<BlockValue> DecodeBlock(const std::vector<BYTE>& block) {
  // A block is a header (16-bit count at byte 0, 32-bit length of the value area at byte 4), then
  // the entries, then the value area. Entry offsets count from the start of the value area, not of
  // the block. A header that does not fit the bytes at hand gives an empty list.
  std::vector<BlockValue> values;
  if (block.size() < sheetui::kDdmBlockHeaderSize) return values;
  uint16_t count = 0;
  uint32_t length = 0;
  std::memcpy(&count, block.data(), sizeof count);
  std::memcpy(&length, block.data() + 4, sizeof length);
  const size_t area = sheetui::kDdmBlockHeaderSize + sizeof(sheetui::DdmBlockEntry) * size_t{count};
  // The first test must come before the subtraction, which would wrap to a huge number if the
  // entry table were longer than the block.
  if (area > block.size() || block.size() - area < length) return values;
  for (size_t i = 0; i < count; ++i) {
    sheetui::DdmBlockEntry entry;
    std::memcpy(&entry, block.data() + sheetui::kDdmBlockHeaderSize + sizeof entry * i, sizeof entry);
    // Added in 64 bits so that a large offset cannot wrap: 0xFFFFFFFF plus a size of 2 would be 1
    // in 32 bits and pass the test.
    if (uint64_t{entry.offset} + entry.size > length) continue;
    const auto* at = block.data() + area + entry.offset;
    // The cast turns the entry's id back into an unsigned number, so an id stored as -1 is listed
    // as 65535, the form --set uses.
    values.push_back({static_cast<uint16_t>(entry.id), entry.type, std::vector<BYTE>(at, at + entry.size)});
  }
  return values;
}

// A narrow text up to its first NUL, in double quotes, with a quote, a
// backslash and bytes outside printable ASCII escaped.
std::string Quoted(const char* text, size_t room) {
  // The loop tests the room before it reads a character, so a field filled to its end without a
  // NUL stops at its last byte.
  std::string shown = "\"";
  for (size_t i = 0; i < room && text[i] != 0; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // An escape takes four characters and a NUL; a line feed, for instance, is shown as \x0A.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown + "\"";
}

// An integer or font value shorter than its type needs is not decoded; it falls through to the
// last line, which gives the type number and the byte count.
std::string ValueLine(const BlockValue& v) {
  std::string line = "  " + std::to_string(v.id) + " ";
  if (v.type == sheetui::kDdmTypeInt && v.value.size() >= sizeof(int32_t)) {
    int32_t n = 0;
    std::memcpy(&n, v.value.data(), sizeof n);
    return line + "integer " + std::to_string(n);
  }
  if (v.type == sheetui::kDdmTypeText)
    return line + "text " + Quoted(reinterpret_cast<const char*>(v.value.data()), v.value.size());
  if (v.type == sheetui::kDdmTypeFont && v.value.size() >= sizeof(LOGFONTA)) {
    LOGFONTA font;
    std::memcpy(&font, v.value.data(), sizeof font);
    return line + "font " + Quoted(font.lfFaceName, sizeof font.lfFaceName) + " height " +
           std::to_string(font.lfHeight) + " width " + std::to_string(font.lfWidth) + " weight " +
           std::to_string(font.lfWeight) + " italic " + std::to_string(font.lfItalic) + " charset " +
           std::to_string(font.lfCharSet);
  }
  return line + "type " + std::to_string(v.type) + " (" + std::to_string(v.value.size()) + " bytes)";
}

// An integer value: decimal with an optional sign, or 0x hex up to 32 bits.
bool ParseInt(const std::string& text, int32_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // A bare "0x" is too short for this branch. The decimal parse then stops at the x and refuses
  // it.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    uint32_t u = 0;
    const auto [at, ec] = std::from_chars(begin + 2, end, u, 16);
    if (ec != std::errc() || at != end) return false;
    // Hex is taken as a bit pattern, so 0xFFFFFFFF gives -1 and the full 32 bits can be entered.
    value = static_cast<int32_t>(u);
    return true;
  }
  // from_chars takes a leading minus but no plus, and reports a number outside 32 bits as an
  // error. The test for the end refuses trailing characters, as in "12a".
  const auto [at, ec] = std::from_chars(begin, end, value, 10);
  return ec == std::errc() && at == end;
}

// The set block of `options.sets`, each entry typed and sized as `current`
// (the block read from the session) gives its id; false, with the reason,
// for an id the block does not list or a value its type does not take.
bool BuildSetBlock(const DdmOptions& options, const std::vector<BlockValue>& current, std::vector<BYTE>& block,
                   std::string& error) {
  // Entries and value bytes are gathered apart because the value area can only follow the complete
  // entry table.
  std::vector<sheetui::DdmBlockEntry> entries;
  std::vector<BYTE> values;
  for (const auto& [id, text] : options.sets) {
    const BlockValue* known = nullptr;
    for (const BlockValue& v : current)
      if (v.id == id) known = &v;
    const std::string what = "--set " + std::to_string(id) + ": ";
    if (!known) {
      error = what + "the sample's block lists no id " + std::to_string(id);
      return false;
    }
    std::vector<BYTE> value;
    if (known->type == sheetui::kDdmTypeInt) {
      int32_t n = 0;
      if (!ParseInt(text, n)) {
        error = what + "an integer id takes a number (decimal or 0x hex), not '" + text + "'";
        return false;
      }
      value.resize(sizeof n);
      std::memcpy(value.data(), &n, sizeof n);
    } else if (known->type == sheetui::kDdmTypeText) {
      // One byte is kept for the closing NUL: a value of 32 bytes takes a text of at most 31.
      if (text.size() >= known->value.size()) {
        error = what + "a text of this id takes at most " + std::to_string(known->value.size() - 1) + " bytes";
        return false;
      }
      // The value keeps the full size the session gave for this id, with zeros after the text.
      value.assign(known->value.size(), 0);
      std::memcpy(value.data(), text.data(), text.size());
    } else if (known->type == sheetui::kDdmTypeFont) {
      LOGFONTA font;
      std::memcpy(&font, known->value.data(), sizeof font);
      if (text.empty() || text.size() >= sizeof font.lfFaceName) {
        error = what + "a font takes a face name of 1 to " + std::to_string(sizeof font.lfFaceName - 1) + " bytes";
        return false;
      }
      // Only the face name is replaced; height, weight and the other fields stay as the session
      // gave them. Clearing the field first removes the tail of a longer old name and leaves a
      // closing NUL.
      std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
      std::memcpy(font.lfFaceName, text.data(), text.size());
      value.resize(sizeof font);
      std::memcpy(value.data(), &font, sizeof font);
    } else {
      error = what + "the block gives this id type " + std::to_string(known->type) + ", which takes no value";
      return false;
    }
    // The offset is the length of the value area so far, so the entry must be made before its
    // bytes are appended. Values of 4 and 32 bytes get the offsets 0 and 4. An id given twice
    // makes two entries, in the order given.
    entries.push_back({static_cast<int16_t>(id), known->type, static_cast<uint32_t>(value.size()),
                       static_cast<uint32_t>(values.size())});
    values.insert(values.end(), value.begin(), value.end());
  }
  const auto count = static_cast<uint16_t>(entries.size());
  const auto length = static_cast<uint32_t>(values.size());
  // Header bytes other than the count and the length stay zero. The layout written here is the one
  // DecodeBlock reads.
  block.assign(sheetui::kDdmBlockHeaderSize, 0);
  std::memcpy(block.data(), &count, sizeof count);
  std::memcpy(block.data() + 4, &length, sizeof length);
  for (const sheetui::DdmBlockEntry& entry : entries) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&entry);
    block.insert(block.end(), bytes, bytes + sizeof entry);
  }
  block.insert(block.end(), values.begin(), values.end());
  return true;
}

// The application's side of the escape on one printer DC.
class DdmApplication {
 public:
  // The DC is borrowed: Run makes it and deletes it.
  DdmApplication(HDC dc, std::ostream& out) : dc_(dc), out_(out) {}

  // Sends the record {command, sub-command, flags, size of `data`, `data`}
  // with an input of exactly its length and prints it as `what` with its
  // result; false (the record named in failed()) unless it answered 1.
  bool Send(const std::string& what, uint16_t command, uint16_t sub, uint32_t flags, std::vector<BYTE> data,
            Answer& answer) {
    std::vector<BYTE> record(sizeof(sheetui::DdmEscapeHeader) + data.size());
    // The result field is preset to kUnanswered, so a record that comes back untouched can be told
    // from one that was answered.
    const sheetui::DdmEscapeHeader header{kUnanswered, command, sub, flags, static_cast<uint32_t>(data.size())};
    std::memcpy(record.data(), &header, sizeof header);
    if (!data.empty()) std::memcpy(record.data() + sizeof header, data.data(), data.size());
    // No output buffer is passed and the return value is not used: the answer is read from the
    // record itself, whose result, size and data the handler changes in place.
    ExtEscape(dc_, sheetui::kDdmEscape, static_cast<int>(record.size()), reinterpret_cast<LPCSTR>(record.data()), 0,
              nullptr);
    std::memcpy(&answer.result, record.data(), sizeof answer.result);
    std::memcpy(&answer.size, record.data() + offsetof(sheetui::DdmEscapeHeader, size), sizeof answer.size);
    answer.data.assign(record.begin() + sizeof header, record.end());
    // The line is left open so that the caller can add to it; Control, ReadBlock and Run each end
    // it themselves.
    out_ << what << ": " << ResultText(answer.result);
    if (command == sheetui::kDdmQuerySize && answer.result == sheetui::kDdmDone)
      out_ << ", " << answer.size << " bytes";
    // Only the first failure is kept, since that is the record the error line names.
    if (answer.result != sheetui::kDdmDone && failed_.empty()) failed_ = what;
    return answer.result == sheetui::kDdmDone;
  }
  bool Control(const std::string& what, uint16_t sub, uint32_t flags) {
    Answer answer;
    const bool done = Send(what, sheetui::kDdmControl, sub, flags, {}, answer);
    out_ << "\n";
    return done;
  }
  // The block (1/1, then 2/1 of that size); false when either failed.
  bool ReadBlock(std::vector<BlockValue>& values, bool print) {
    // The size query comes first because the get record must carry a data area for the block; it
    // is sent zero-filled at exactly the size answered.
    Answer query;
    const bool sized = Send("size of the block (1/1)", sheetui::kDdmQuerySize, sheetui::kDdmSettingsBlock, 0, {}, query);
    out_ << "\n";
    if (!sized) return false;
    Answer block;
    const bool read = Send("block (2/1, " + std::to_string(query.size) + " bytes)", sheetui::kDdmGet,
                           sheetui::kDdmSettingsBlock, 0, std::vector<BYTE>(query.size), block);
    if (!read) {
      out_ << "\n";
      return false;
    }
    // The count printed below is that of the decoded entries, so entries DecodeBlock left out are
    // not in it.
    values = DecodeBlock(block.data);
    if (print) {
      out_ << ", " << values.size() << " settings:\n";
      for (const BlockValue& v : values) out_ << ValueLine(v) << "\n";
    } else {
      out_ << "\n";
    }
    return true;
  }
  const std::string& failed() const { return failed_; }

 private:
  HDC dc_;
  std::ostream& out_;
  std::string failed_;
};

// The printer's DEVMODE of `level` (8 the printer-wide default, 9 the
// user's); empty when there is none.
std::vector<BYTE> StoredDevmode(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  // The call without a buffer is expected to fail; it is made for the size it leaves in `needed`,
  // which stays 0 when there is nothing to read.
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, level, buffer.data(), needed, &needed)) return {};
  // Levels 8 and 9 both return a structure that holds just a DEVMODE pointer, so the level 8 type
  // serves for either.
  const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_8W*>(buffer.data())->pDevMode;
  if (!dm) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(dm);
  // The DEVMODE is followed by its driver part, and both are copied because the buffer ends with
  // this function. A dmSize of 220 and a dmDriverExtra of 1000 give 1220 bytes.
  return {bytes, bytes + dm->dmSize + dm->dmDriverExtra};
}

// Holds the probe mutex of the escape for its lifetime.
class ProbeMutex {
 public:
  // The mutex is created without taking ownership; what counts is that an object of this name
  // exists while the handle is open.
  ProbeMutex() : mutex_(CreateMutexA(nullptr, FALSE, sheetui::kUnidrvProbeMutex)) {}
  ~ProbeMutex() {
    if (mutex_) CloseHandle(mutex_);
  }
  // A copy would close the same handle twice.
  ProbeMutex(const ProbeMutex&) = delete;
  ProbeMutex& operator=(const ProbeMutex&) = delete;
  bool held() const { return mutex_ != nullptr; }

 private:
  HANDLE mutex_;
};

int Run(const DdmOptions& options, std::ostream& out, std::ostream& err) {
  HostSystem system(options.root);
  compat::System& sys = system.get();
  std::vector<std::u16string> files;
  std::u16string uiListed, listed;
  std::filesystem::path source;
  if (!InstallSampleModel(sys, options.data, files, err)) return 1;
  if (!CopyUiPlugin(system, files, options.plugin, "ddm", uiListed, err)) return 1;
  if (!CopyRenderPlugin(system, files, options.render, "ddm", listed, source, err)) return 1;
  CoreTables tables;
  if (!LoadSampleCoreTables(options.data, "ddm", tables, err)) return 1;

  // The user-interface plug-in as the core driver loads it for the
  // printer's document events; the printer is initialised once, and its
  // default DEVMODE is the one the plug-in builds, as when it is installed.
  StandInCoreHelperUni helper(tables);
  GiveSamplePrinter(helper);
  UiCoreDriver ui(kSamplePrinter, helper);
  const char* failed = ui.Prepare(uiListed, true);
  if (failed) {
    err << "kphost: ddm: " << failed << " failed\n";
    for (const std::string& step : ui.Steps()) err << "  " << step << "\n";
    return 1;
  }
  PrinterHandle admin(OpenSamplePrinter(PRINTER_ALL_ACCESS, err));
  if (!admin.get()) return 1;
  // This copy serves three times: as the stored default, as the DEVMODE of the DC, and as the size
  // the stored DEVMODE must have at the end.
  std::vector<BYTE> devmode = ui.devmode();
  // The structure only points at the bytes of `devmode`, which must stay in place during the call.
  PRINTER_INFO_8W stored{reinterpret_cast<DEVMODEW*>(devmode.data())};
  if (!SetPrinterW(admin.get(), 8, reinterpret_cast<LPBYTE>(&stored), 0)) {
    err << "kphost: ddm: the printer's default DEVMODE cannot be stored (error " << GetLastError() << ")\n";
    return 1;
  }
  out << "printer: " << Kppf::WideToUtf8(kSamplePrinter) << ", its default DEVMODE stored (" << devmode.size()
      << " bytes)\n";

  PrintDcLog log;
  // The printing side gets the plug-in object that `ui` owns, so `ui` must stay up while the DC is
  // in use. Registration has to come before CreateDCW.
  auto driver = std::make_shared<HostPrintDriver>(ui.plugin(), tables, listed, log);
  sys.printerDcs().RegisterDriver(kSampleDriver, driver);
  int code = 0;
  {
    // The application holds the mutex while the DC is made: the core
    // driver asks the plug-in then which events it wants.
    ProbeMutex mutex;
    if (!mutex.held()) {
      err << "kphost: ddm: the probe mutex cannot be made\n";
      return 1;
    }
    out << "probe mutex held: " << sheetui::kUnidrvProbeMutex << "\n";
    const HDC dc = CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), reinterpret_cast<LPCWSTR>(kSamplePrinter),
                             nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    if (!dc) {
      err << "kphost: ddm: CreateDCW (the driver refused the DC) failed\n";
      for (const std::string& line : log.lines) err << "  " << line << "\n";
      return 1;
    }
    out << "printer DC made\n";
    DdmApplication app(dc, out);
    const uint32_t scope = options.printerScope ? 1 : 0;
    // The && sends open only when create was answered 1.
    bool going = app.Control("create (0/1000, flags " + std::to_string(scope) + ")", sheetui::kDdmCreate, scope) &&
                 app.Control("open (0/1001)", sheetui::kDdmOpen, 0);
    if (going && !options.sets.empty()) {
      std::vector<BlockValue> current;
      // The block is read first because --set gives only ids and texts; BuildSetBlock takes each
      // value's type and size from what the session lists.
      going = app.ReadBlock(current, false);
      std::vector<BYTE> block;
      std::string error;
      if (going && !BuildSetBlock(options, current, block, error)) {
        // This early return skips the common DeleteDC below, so the DC is deleted here. The 2
        // makes RunDdm drop the output gathered so far.
        DeleteDC(dc);
        err << "kphost: ddm: " << error << "\n";
        return 2;
      }
      Answer answer;
      if (going) {
        const size_t count = options.sets.size();
        going = app.Send("set (3/1, " + std::to_string(count) + (count == 1 ? " entry, " : " entries, ") +
                             std::to_string(block.size()) + " bytes)",
                         sheetui::kDdmSet, sheetui::kDdmSettingsBlock, 0, block, answer);
        out << "\n";
      }
    }
    if (going && options.get) {
      // Read after the set, so the list shows the settings as the session holds them then.
      std::vector<BlockValue> values;
      going = app.ReadBlock(values, true);
    }
    // The printer-wide defaults are written through a handle of full
    // access, which flags bit 0 asks the session to open.
    if (going && options.close)
      going = app.Control("close (0/1002, flags " + std::to_string(scope) + ")", sheetui::kDdmClose, scope);
    // Reached with or without a failed record, and still inside the scope of the mutex.
    DeleteDC(dc);
    // A refused --set has already returned, so `going` is false here only after a Send that
    // failed, and failed() names that record.
    if (!going) {
      err << "kphost: ddm: " << app.failed() << " was not answered 1\n";
      code = 1;
    }
  }
  if (code == 0 && options.close) {
    const DWORD level = options.printerScope ? 8 : 9;
    std::vector<BYTE> bytes = StoredDevmode(admin.get(), level);
    // StoredDevmode returns an empty vector when there is none, so this one comparison catches
    // that as well as a DEVMODE of another size.
    if (bytes.size() != devmode.size()) {
      err << "kphost: ddm: the printer holds no stored DEVMODE of level " << level << "\n";
      return 1;
    }
    const std::string title = std::string("the printer's stored DEVMODE (") +
                              (options.printerScope ? "the printer-wide default, level 8" : "the user's default, level 9") +
                              "):";
    code = ShowDevmode(title.c_str(), admin.get(), helper, tables, CoreKind::kUnidrv, bytes, ui.SectionOffset(), out,
                       err);
  }
  return code;
}

}  // namespace

int RunDdm(const DdmOptions& options, std::ostream& out, std::ostream& err) {
  // What is shown waits for the answer: a refused --set (2) shows nothing.
  std::ostringstream shown;
  const int code = Run(options, shown, err);
  // A run that failed with 1 still shows its steps up to the failure; messages on `err` are
  // written at once in either case.
  if (code != 2) out << shown.str();
  return code;
}

int DdmCommand(const std::vector<std::string>& args, const std::filesystem::path& plugin,
               const std::filesystem::path& render, std::ostream& out, std::ostream& err) {
  // Help is looked for before anything is parsed, so it wins at any position and over other
  // errors.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      out << "usage: " << kDdmSynopsis << "\n" << kDdmDescription;
      return 0;
    }
  DdmOptions options;
  options.plugin = plugin;
  options.render = render;
  // These record that an option was given, both to refuse a second one and to require --root and
  // --data.
  bool root = false, data = false, scope = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--get" || a == "--close") {
      bool& flag = a == "--get" ? options.get : options.close;
      if (flag) return Usage(err, a + " is given more than once");
      flag = true;
      continue;
    }
    if (a != "--root" && a != "--data" && a != "--scope" && a != "--set") {
      if (!a.empty() && a[0] == '-') return Usage(err, "unknown option " + a);
      return Usage(err, "unexpected argument '" + a + "' (it takes no file)");
    }
    // A value that begins with "--" is refused, so "--root --data DIR" reports --root as lacking
    // its value instead of taking "--data" as a folder.
    if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
      return Usage(err, a + " needs a value");
    const std::string& value = args[++i];
    // --set has no marker here and may therefore be repeated.
    bool* given = a == "--root" ? &root : a == "--data" ? &data : a == "--scope" ? &scope : nullptr;
    if (given && *given) return Usage(err, a + " is given more than once");
    if (given) *given = true;
    if (a == "--root") options.root = value;
    if (a == "--data") options.data = value;
    if (a == "--scope") {
      if (value != "user" && value != "printer") return Usage(err, "--scope takes user or printer, not '" + value + "'");
      options.printerScope = value == "printer";
    }
    if (a == "--set") {
      // The first equals sign splits the argument, so 12=a=b sets id 12 to "a=b". An empty value
      // passes here; BuildSetBlock then takes it for a text but refuses it for an integer or a
      // font.
      const size_t equals = value.find('=');
      unsigned id = 0;
      const char* begin = value.data();
      const char* end = begin + (equals == std::string::npos ? value.size() : equals);
      const bool hex = end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X');
      const auto [at, ec] = std::from_chars(begin + (hex ? 2 : 0), end, id, hex ? 16 : 10);
      // The id is parsed into a wider type, so 65536 is read in full and refused here, not cut to
      // 0 by the cast below.
      if (equals == std::string::npos || equals == 0 || ec != std::errc() || at != end || id == 0 || id > 0xFFFF)
        return Usage(err, "--set takes ID=VALUE, ID a DDM id from 1 to 65535 (decimal or 0x hex), not '" + value + "'");
      options.sets.emplace_back(static_cast<uint16_t>(id), value.substr(equals + 1));
    }
  }
  if (!root || !data) return Usage(err, "--root DIR and --data DIR are needed");
  std::error_code ec;
  // With the error code argument a path that cannot be examined counts as no folder and does not
  // throw.
  if (!std::filesystem::is_directory(options.data / "sample", ec))
    return Usage(err, "--data " + options.data.string() + " holds no sample model (no folder 'sample' in it)");
  return RunDdm(options, out, err);
}

}  // namespace kphost
