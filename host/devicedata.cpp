#include "host/devicedata.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/memory.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "compat/windows.h"
#include "framework/platform/text_conv.h"
#include "host/demo.h"
#include "host/number_text.h"
#include "render/entry/device_data_query.h"
#include "render/entry/device_data_reader.h"
#include "render/entry/device_data_records.h"
#include "render/entry/device_data_set.h"

namespace kphost {
namespace {

// The codes whose ":value" is the id of the record asked for.
bool TakesValue(uint16_t code) {
  return code == render::kItemCodePaper || code == render::kItemCodeInputTray || code == render::kItemCodeKind6 ||
         code == render::kItemCodeKind19;
}

// A wide text of the reader as UTF-8 in double quotes; a quote, a backslash
// and control characters are escaped so that any stored bytes print as one
// line. "(none)" for null.
std::string Quoted(const WCHAR* text) {
  if (!text) return "(none)";
  const std::string utf8 = Kppf::WideToUtf8(text);
  std::string quoted = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

std::string StatusText(WORD status) {
  std::string text = "status " + std::to_string(status);
  switch (status) {
    case render::kDeviceDataOk:
      return text + " (success)";
    case render::kDeviceDataBadData:
      return text + " (bad argument or malformed data)";
    case render::kDeviceDataNotFound:
      return text + " (not found)";
    case render::kDeviceDataNoMemory:
      return text + " (out of memory)";
    default:
      return text;
  }
}

// "W x H", or "W1 x H1 to W2 x H2" for a range.
std::string SizeText(const render::DeviceDataPair& smallest, const render::DeviceDataPair& largest) {
  std::string text = std::to_string(smallest.a) + " x " + std::to_string(smallest.b);
  if (largest.a != smallest.a || largest.b != smallest.b)
    text += " to " + std::to_string(largest.a) + " x " + std::to_string(largest.b);
  return text;
}

// The name (or the one text) of a record of any kind that has one; null for
// the kinds that have none.
const render::DeviceDataText* RecordName(const render::DeviceDataRecord* record) {
  using namespace render;
  if (const auto* r = DeviceDataRecordAs<DeviceDataSettingRecord>(record)) return &r->name;
  if (const auto* r = DeviceDataRecordAs<DeviceDataTrayRecord>(record)) return &r->name;
  if (const auto* r = DeviceDataRecordAs<DeviceDataPaperRecord>(record)) return &r->name;
  if (const auto* r = DeviceDataRecordAs<DeviceDataFontRecord>(record)) return &r->name;
  if (const auto* r = DeviceDataRecordAs<DeviceDataOptionRecord>(record)) return &r->name;
  if (const auto* r = DeviceDataRecordAs<DeviceDataElementListsRecord>(record)) return &r->text;
  if (const auto* r = DeviceDataRecordAs<DeviceDataListTextsRecord>(record)) return &r->text;
  if (const auto* r = DeviceDataRecordAs<DeviceDataTextRecord>(record)) return &r->text;
  if (const auto* r = DeviceDataRecordAs<DeviceDataKeyedListRecord>(record)) return &r->text;
  if (const auto* r = DeviceDataRecordAs<DeviceDataTwoTextsRecord>(record)) return &r->text;
  return nullptr;
}

// Frees a set at the end of its scope.
struct SetDeleter {
  void operator()(render::DeviceDataSet* set) const { render::FreeDeviceDataSet(set); }
};
using SetPtr = std::unique_ptr<render::DeviceDataSet, SetDeleter>;

struct GlobalDeleter {
  void operator()(void* block) const { GlobalFree(block); }
};
using GlobalText = std::unique_ptr<WCHAR, GlobalDeleter>;

// The record kinds of the directory.
constexpr WORD kFirstKind = 3;
constexpr WORD kLastKind = 25;
constexpr WORD kTrayKind = 5;
constexpr WORD kPaperKind = 10;
constexpr WORD kFontKind = 11;

class Lister {
 public:
  Lister(render::DeviceDataSet& set, std::ostream& out) : ddd_(set.DddReader), cdd_(set.CddReader), out_(out) {}

  // Reads that failed on the way (each shown on its line).
  int failures() const { return failures_; }

  void Header() {
    out_ << "header\n";
    render::DeviceDataHeaderRecord* header = nullptr;
    const WORD status = render::ReadDeviceDataHeader(ddd_, &header);
    render::DeviceDataRecordPtr<render::DeviceDataHeaderRecord> owned(header);
    if (status != render::kDeviceDataOk) {
      Failed("  the header cannot be read: ", status);
      return;
    }
    out_ << "  first description: " << Quoted(header->firstText.text) << "\n";
    out_ << "  second description: " << Quoted(header->secondText.text) << "\n";
    out_ << "  data version: " << header->major << "." << header->minor << "." << header->build << "\n";
    out_ << "  format version: " << Hex(header->formatVersion) << "\n";
    out_ << "  .cdd file: " << (header->fileName.text ? Kppf::WideToUtf8(header->fileName.text) : "(none)") << "\n";
  }

  // Properties are read by element until the reader refuses the next one:
  // a missing property and the end of its elements look the same.
  void Properties() {
    out_ << "properties\n";
    out_ << "  27:";
    WORD index = 0;
    for (WORD value = 0; index < 0xFFFF; ++index) {
      if (render::ReadDevicePropertyBytes(ddd_, 27, sizeof value, index, &value) != render::kDeviceDataOk) break;
      out_ << " " << value;
    }
    out_ << (index == 0 ? " (none)\n" : "\n");
    for (const WORD id : {WORD{28}, render::kStringDllProperty}) {
      out_ << "  " << id << ":";
      for (index = 0; index < 0xFFFF; ++index) {
        WCHAR* text = nullptr;
        if (render::ReadDevicePropertyText(ddd_, id, index, &text) != render::kDeviceDataOk) break;
        const GlobalText owned(text);
        out_ << " " << Quoted(text ? text : u"");
      }
      out_ << (index == 0 ? " (none)\n" : "\n");
    }
  }

  // The count of each kind's index, found by seeking its records by
  // position until the reader says there is no such position.
  void Directory() {
    out_ << "record directory (records in each kind's index)\n";
    for (WORD kind = kFirstKind; kind <= kLastKind; ++kind) {
      WORD count = 0;
      const WORD status = IndexCount(kind, count);
      counts_[kind] = count;
      if (status == render::kDeviceDataOk) {
        out_ << "  kind " << kind << ": " << count << "\n";
      } else {
        Failed("  kind " + std::to_string(kind) + ": " + std::to_string(count) + ", then ", status);
      }
    }
  }

  void Papers() {
    out_ << "papers (kind 10; sizes and margins in tenths of a millimetre)\n";
    Each<render::DeviceDataPaperRecord>(kPaperKind, 1, "paper", [&](const render::DeviceDataPaperRecord& p) {
      out_ << "  paper " << p.id << ": " << Quoted(p.name.text) << ", code " << p.code << ", size "
           << SizeText(p.size.pair1, p.size.pair2) << ", margins left " << p.margin.pair1.a << ", top "
           << p.margin.pair1.b << ", right " << p.margin.pair2.a << ", bottom " << p.margin.pair2.b << "\n";
    });
  }

  void Trays() {
    out_ << "trays (kind 5; sizes in tenths of a millimetre)\n";
    Each<render::DeviceDataTrayRecord>(kTrayKind, 1, "tray", [&](const render::DeviceDataTrayRecord& t) {
      out_ << "  tray " << t.id << ": " << Quoted(t.name.text) << ", code " << t.code << ", sizes "
           << SizeText(t.size1, t.size2) << "\n";
    });
  }

  // Fonts are read without their font data, which is not shown.
  void Fonts() {
    out_ << "fonts (kind 11)\n";
    Each<render::DeviceDataFontRecord>(kFontKind, 0, "font", [&](const render::DeviceDataFontRecord& f) {
      out_ << "  font " << f.id << ": " << Quoted(f.name.text) << ", second name " << Quoted(f.secondName.text);
      out_ << ", other names";
      if (f.textCount1 == 0 && f.textCount2 == 0) out_ << " (none)";
      for (WORD i = 0; i < f.textCount1; ++i) out_ << " " << Quoted(f.texts1[i].text);
      for (WORD i = 0; i < f.textCount2; ++i) out_ << " " << Quoted(f.texts2[i].text);
      out_ << "\n";
    });
  }

  void Items(const std::vector<DeviceDataItem>& items) {
    out_ << "items\n";
    for (const DeviceDataItem& item : items) {
      const std::string code = item.text.substr(0, item.text.find(':'));
      out_ << "  item " << code;
      if (item.hasValue) out_ << " value " << item.text.substr(item.text.find(':') + 1);
      // A header code that succeeds leaves the kind alone: it starts as the
      // kind the code maps to.
      WORD mapped = 0;
      render::MapDeviceDataItemCode(item.code, item.hasValue ? &item.value : nullptr, &mapped, nullptr);
      WORD kind = mapped;
      void* result = nullptr;
      const WORD status =
          render::QueryDeviceData(1, ddd_, cdd_, item.code, item.hasValue ? &item.value : nullptr, &kind, &result);
      out_ << ": " << StatusText(status) << ", kind " << kind;
      if (status == render::kDeviceDataOk && result) {
        if (mapped == 1) {
          const GlobalText text(static_cast<WCHAR*>(result));
          out_ << ", text " << Quoted(text.get());
        } else {
          const render::DeviceDataRecordPtr<> record(static_cast<render::DeviceDataRecord*>(result));
          out_ << ", record " << record->id << " of kind " << record->kind;
          if (const render::DeviceDataText* name = RecordName(record.get())) out_ << ", name " << Quoted(name->text);
        }
      } else if (result) {
        // Not expected: a failed query clears its result.
        render::FreeDeviceDataRecord(&result, -1);
      }
      out_ << "\n";
    }
  }

 private:
  WORD IndexCount(WORD kind, WORD& count) {
    count = 0;
    for (WORD position = 1;; ++position) {
      WORD file = 0;
      const WORD status = render::SeekRecord(render::kSeekByPosition, ddd_, cdd_, kind, position, &file);
      if (status == render::kDeviceDataNotFound) return render::kDeviceDataOk;
      if (status != render::kDeviceDataOk) return status;
      count = position;
      // An index holds at most 0xFFFF entries (its count is 16-bit).
      if (position == 0xFFFF) return render::kDeviceDataOk;
    }
  }

  // Loads each record of `kind`'s index and shows it with `show`; a record
  // that cannot be loaded is shown by its position and status.
  template <class Record, class Show>
  void Each(WORD kind, int full, const char* what, Show show) {
    const WORD count = counts_[kind];
    if (count == 0) out_ << "  (none)\n";
    for (WORD position = 1; position <= count && position != 0; ++position) {
      render::DeviceDataRecord* loaded = nullptr;
      const WORD status = render::LoadDeviceDataRecord(full, ddd_, cdd_, kind, position, &loaded);
      const render::DeviceDataRecordPtr<> record(loaded);
      const Record* typed = render::DeviceDataRecordAs<Record>(record.get());
      if (status != render::kDeviceDataOk || !typed) {
        Failed(std::string("  ") + what + " at position " + std::to_string(position) + " cannot be read: ", status);
        continue;
      }
      show(*typed);
    }
  }

  void Failed(const std::string& line, WORD status) {
    out_ << line << StatusText(status) << "\n";
    ++failures_;
  }

  render::DeviceDataReader* ddd_;
  render::DeviceDataReader* cdd_;
  std::ostream& out_;
  WORD counts_[kLastKind + 1] = {};
  int failures_ = 0;
};

}  // namespace

bool ParseDeviceDataItems(const std::string& text, std::vector<DeviceDataItem>& items, std::string& error) {
  items.clear();
  if (text.empty()) {
    error = "--item needs at least one item code";
    return false;
  }
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    const std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (entry.empty()) {
      items.clear();
      error = "--item '" + text + "' has an empty entry (the codes are separated by single commas)";
      return false;
    }
    DeviceDataItem item;
    item.text = entry;
    const size_t colon = entry.find(':');
    const bool numbers =
        ParseUint16(std::string_view(entry).substr(0, colon), item.code) &&
        (colon == std::string::npos || ParseUint16(std::string_view(entry).substr(colon + 1), item.value));
    if (!numbers) {
      items.clear();
      error = "--item entry '" + entry + "' in '" + text +
              "' is not CODE or CODE:VALUE (16-bit numbers, decimal or 0x hexadecimal)";
      return false;
    }
    item.hasValue = colon != std::string::npos;
    if (item.hasValue && !TakesValue(item.code)) {
      items.clear();
      error = "--item entry '" + entry + "': only the codes 0x8001-0x8003 and 0x800B take a :VALUE";
      return false;
    }
    items.push_back(item);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

int RunDeviceData(const DeviceDataOptions& options, std::ostream& out, std::ostream& err) {
  HostSystem system(options.root);
  std::vector<std::u16string> files;
  if (!InstallSampleModel(system.get(), options.data, files, err)) return 1;
  // The reader's code is linked into kphost rather than loaded as the
  // plug-in, and reads the string modules and the model's settings file
  // from its own module's folder: the program stands where the plug-in
  // would, in the driver directory.
  system.get().modules().setProgramPath(system.get().driverDirectory() + u"\\kphost.exe");
  PrinterHandle printer(OpenSamplePrinter(PRINTER_ACCESS_USE, err));
  if (!printer.get()) return 1;

  const GlobalText dddPath(render::FindDeviceDataFileName(printer.get()));
  if (!dddPath) {
    err << "kphost: devicedata: the sample driver lists no .ddd file among its dependent files\n";
    return 1;
  }
  const std::string ddd = Kppf::WideToUtf8(dddPath.get());
  SetPtr set(render::LoadDeviceDataSet(printer.get()));
  if (!set) {
    err << "kphost: devicedata: cannot open the device-data set " << ddd
        << " (it, or the .cdd of the same name beside it, is missing or malformed)\n";
    return 1;
  }
  out << "device data: " << ddd << "\n";
  Lister lister(*set, out);
  lister.Header();
  lister.Properties();
  lister.Directory();
  lister.Papers();
  lister.Trays();
  lister.Fonts();
  lister.Items(options.items);
  if (lister.failures() > 0) {
    err << "kphost: devicedata: " << lister.failures()
        << " of the reads listed above failed (their lines show the status)\n";
    return 1;
  }
  return 0;
}

}  // namespace kphost
