/*
 * Installs the sample printer with its user-interface plug-in and asks the plug-in a fixed table
 * of capabilities in two rounds, to show which answers are computed and which come from the
 * registry cache. RunCapsWalk prepares the clock, the core tables, the forms and the per-user key,
 * then starts a new driver object for each round. AskRound queries and prints, and ListEntries
 * shows what the cache holds afterwards. Both drivers share one core helper, one registry and one
 * virtual clock, which is how the second round can meet the entries of the first. The first driver
 * stays loaded through the second round and is torn down last.
 */
#include "host/caps_walk.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/print_oem_ui.h"
#include "compat/spooler.h"
#include "compat/testing/registry.h"
#include "compat/testing/system.h"
#include "framework/model/per_printer_key.h"
#include "host/core_ui/ui_core_driver.h"
#include "host/demo.h"
#include "host/sheet_walk.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_public.h"
#include "host/standin/core_tables.h"
#include "host/unidrv/core_driver.h"

namespace kphost {
namespace {

// How an application reads each answer: the entries of the buffer it
// passes (bytes per entry; 0 for the answers that are the result itself).
enum class Shape { kIds, kSizes, kNames, kResolutions, kEntries, kExtent, kValue };
// `entryBytes` and `shape` must agree, since the first sizes the buffer and the second decides how
// it is read: kSizes reads two 32-bit numbers from 8 bytes, kNames reads 48 bytes as 24 UTF-16
// units.
struct CapabilityRow {
  WORD index;
  const char* name;
  DWORD entryBytes;
  Shape shape;
};
// The order here is the order of the questions and of the output. Each name is also the registry
// subkey that EntryTime looks up, so it is more than a label.
constexpr CapabilityRow kCapabilityRows[] = {
    {DC_PAPERS, "DC_PAPERS", 2, Shape::kIds},
    {DC_PAPERSIZE, "DC_PAPERSIZE", 8, Shape::kSizes},
    {DC_MINEXTENT, "DC_MINEXTENT", 0, Shape::kExtent},
    {DC_MAXEXTENT, "DC_MAXEXTENT", 0, Shape::kExtent},
    {DC_BINS, "DC_BINS", 2, Shape::kIds},
    {DC_DUPLEX, "DC_DUPLEX", 0, Shape::kValue},
    {DC_BINNAMES, "DC_BINNAMES", 48, Shape::kNames},
    {DC_ENUMRESOLUTIONS, "DC_ENUMRESOLUTIONS", 8, Shape::kResolutions},
    {DC_TRUETYPE, "DC_TRUETYPE", 0, Shape::kValue},
    {DC_PAPERNAMES, "DC_PAPERNAMES", 128, Shape::kNames},
    {DC_ORIENTATION, "DC_ORIENTATION", 0, Shape::kValue},
    {DC_COLLATE, "DC_COLLATE", 0, Shape::kValue},
    {DC_STAPLE, "DC_STAPLE", 0, Shape::kValue},
    {DC_COLORDEVICE, "DC_COLORDEVICE", 0, Shape::kValue},
    {DC_NUP, "DC_NUP", 4, Shape::kEntries},
};

std::string Hex32(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// `index` counts in units of T, not in table entries, and is not checked against the buffer. The
// copy through memcpy avoids reading a byte buffer through a pointer of another type.
template <class T>
T EntryAt(const std::vector<BYTE>& buffer, size_t index) {
  T value{};
  std::memcpy(&value, buffer.data() + index * sizeof(T), sizeof(T));
  return value;
}

// The entries of a filled buffer, comma-separated.
std::string EntriesText(const CapabilityRow& row, const std::vector<BYTE>& buffer, DWORD count) {
  std::string text;
  for (DWORD i = 0; i < count; ++i) {
    if (i) text += ", ";
    switch (row.shape) {
      case Shape::kIds:
        text += std::to_string(EntryAt<uint16_t>(buffer, i));
        break;
      case Shape::kSizes:
      case Shape::kResolutions:
        // Each entry is a pair, so entry 1 is made of the numbers 2 and 3, which are bytes 8 to
        // 15.
        text += std::to_string(EntryAt<int32_t>(buffer, 2 * i));
        text += " x ";
        text += std::to_string(EntryAt<int32_t>(buffer, 2 * i + 1));
        break;
      case Shape::kNames: {
        const size_t units = row.entryBytes / 2;
        std::u16string name(units, u'\0');
        std::memcpy(name.data(), buffer.data() + i * row.entryBytes, row.entryBytes);
        // Put together piece by piece (GCC misjudges a temporary's size).
        text += '"';
        // A name that fills its field has no terminator; find then returns npos and substr keeps
        // the whole field.
        text += compat::Utf16ToUtf8(name.substr(0, name.find(u'\0')));
        text += '"';
        break;
      }
      case Shape::kEntries:
        text += std::to_string(EntryAt<uint32_t>(buffer, i));
        break;
      default:
        break;
    }
  }
  return text;
}

// What a result that is the answer itself says.
std::string ValueText(const CapabilityRow& row, DWORD result) {
  if (row.shape == Shape::kExtent) {
    // The low word is the width and the high word the height: 0x0AEA0834 splits into 0x0834 = 2100
    // and 0x0AEA = 2794.
    return Hex32(result) + " (" + std::to_string(result & 0xFFFF) + " x " + std::to_string(result >> 16) +
           " tenths of a mm)";
  }
  if (row.index == DC_TRUETYPE) {
    std::string bits;
    const struct {
      DWORD bit;
      const char* name;
    } kBits[] = {{DCTT_BITMAP, "DCTT_BITMAP"},
                 {DCTT_DOWNLOAD, "DCTT_DOWNLOAD"},
                 {DCTT_SUBDEV, "DCTT_SUBDEV"},
                 {DCTT_DOWNLOAD_OUTLINE, "DCTT_DOWNLOAD_OUTLINE"}};
    // A result of 7 has the three lowest bits set and prints three names joined by bars; a bit
    // without a name here shows in the number only.
    for (const auto& b : kBits)
      if (result & b.bit) bits += (bits.empty() ? "" : " | ") + std::string(b.name);
    return std::to_string(result) + (bits.empty() ? "" : " (" + bits + ")");
  }
  return std::to_string(result);
}

// S_OK and E_NOTIMPL by name, any other status as its eight digits.
std::string StatusText(HRESULT hr) {
  if (hr == S_OK || hr == E_NOTIMPL) return HresultText(hr);
  return Hex32(static_cast<DWORD>(hr));
}

// The "UpdateTime" of the cache entry of `row`; none without one.
std::optional<std::vector<BYTE>> EntryTime(compat::Registry& registry, const std::u16string& root,
                                           const CapabilityRow& row) {
  const std::u16string path = root + u"\\" + compat::Utf8ToUtf16(row.name);
  // A missing key gives no value, while a key without "UpdateTime" gives an empty one, so the
  // caller can tell "no entry" from "an entry without a time".
  if (!registry.KeyExists(HKEY_CURRENT_USER, path)) return std::nullopt;
  const auto time = registry.GetValue(HKEY_CURRENT_USER, path, u"UpdateTime");
  return time ? time->data : std::vector<BYTE>();
}

// One round: every capability, the count and then, when it was answered,
// the list into a buffer of that many entries; one line per capability,
// ending with where the answer came from, as its cache entry shows it: an
// answer computed afresh stores a new "UpdateTime" (the clock has moved on
// since any earlier one), one read from the cache leaves it.
void AskRound(UiCoreDriver& driver, compat::Registry& registry, const std::u16string& root, std::ostream& out) {
  for (const CapabilityRow& row : kCapabilityRows) {
    out << "  " << row.name << " (" << row.index << "): ";
    // Read before the count is asked, because that first call may already compute the answer and
    // store the entry.
    const std::optional<std::vector<BYTE>> before = EntryTime(registry, root, row);
    DWORD count = 0;
    const HRESULT counted = driver.DeviceCapabilities(row.index, nullptr, 0, &count);
    // FAILED looks at the sign of the status, so a success code other than S_OK, such as
    // 0x0004DC01, goes on to the list.
    if (FAILED(counted)) {
      out << StatusText(counted) << ", not answered\n";
      continue;
    }
    if (row.entryBytes == 0) {
      out << StatusText(counted) << ", " << ValueText(row, count);
    } else {
      out << "count " << StatusText(counted) << ", " << count << "; ";
      // Sized from the count just answered: 4 paper names of 128 bytes need 512 bytes. A count of
      // 0 leaves the buffer empty, and the second call then passes a null pointer.
      std::vector<BYTE> buffer(static_cast<size_t>(count) * row.entryBytes);
      DWORD listed = 0;
      const HRESULT filled = driver.DeviceCapabilities(row.index, buffer.empty() ? nullptr : buffer.data(), 0, &listed);
      out << "list " << StatusText(filled);
      if (SUCCEEDED(filled)) {
        out << ", " << listed;
        // Entries are decoded only when both calls agree on the count, which keeps EntriesText
        // inside the buffer.
        if (listed == count && !buffer.empty()) out << ": " << EntriesText(row, buffer, count);
      }
    }
    const std::optional<std::vector<BYTE>> after = EntryTime(registry, root, row);
    if (!after) {
      out << " [no cache entry]\n";
    } else if (before && *before == *after) {
      out << " [from the cache]\n";
    } else {
      out << " [computed, cache entry written]\n";
    }
  }
}

// Data of any size other than a SYSTEMTIME is described by its length instead of being copied.
// Seven fields of up to five digits and six separators come to 41 characters, so the text buffer
// holds even nonsense times.
std::string TimeText(const std::vector<BYTE>& bytes) {
  if (bytes.size() != sizeof(SYSTEMTIME)) return std::to_string(bytes.size()) + " bytes";
  SYSTEMTIME t{};
  std::memcpy(&t, bytes.data(), sizeof t);
  char text[48];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

// The cache entries below `root`, one line each.
void ListEntries(compat::Registry& registry, const std::u16string& root, std::ostream& out) {
  const std::vector<std::u16string> entries = registry.SubKeyNames(HKEY_CURRENT_USER, root);
  out << "cache entries below HKCU\\" << compat::Utf16ToUtf8(root) << ":" << (entries.empty() ? " none" : "") << "\n";
  for (const std::u16string& entry : entries) {
    const std::u16string path = root + u"\\" + entry;
    std::string line = "  " + compat::Utf16ToUtf8(entry) + ":";
    // Each value is looked up by itself and left out when absent, so an entry that holds a single
    // number shows "Result" without "Data".
    if (const auto data = registry.GetValue(HKEY_CURRENT_USER, path, u"Data")) {
      line += " Data " + std::to_string(data->data.size()) + " bytes,";
    }
    if (const auto result = registry.GetDword(HKEY_CURRENT_USER, path, u"Result")) {
      line += " Result " + std::to_string(*result);
    }
    if (const auto time = registry.GetValue(HKEY_CURRENT_USER, path, u"UpdateTime")) {
      line += ", UpdateTime " + TimeText(time->data);
    }
    out << line << "\n";
  }
}

}  // namespace

int RunCapsWalk(const CapsWalkOptions& options, std::ostream& out, std::ostream& err) {
  HostSystem system(options.root);
  std::u16string listed;
  // Fills `listed` with the plug-in name that the drivers load later, so it has to run before
  // either of them starts.
  if (!InstallUiPlugin(system, options.data, options.plugin, "caps", listed, err)) return 1;
  out << "user-interface plug-in: " << compat::Utf16ToUtf8(listed) << " (copied from " << options.plugin.string()
      << ")\n";
  out << "core driver: " << (options.postScript ? "PostScript" : "Unidrv") << "\n";
  // The rounds one second apart on the stand-in system's clock, in one hour
  // (the entries' validity ends with it): from now, or from the next hour
  // when this one ends within ten seconds.
  {
    compat::Clock& clock = system.get().clock();
    // Made virtual before the time is read; otherwise the clock could run on between the reading
    // and the check against the hour.
    clock.SetVirtual();
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const uint64_t intoHour = (now.wMinute * 60u + now.wSecond) * 1000u + now.wMilliseconds;
    // At 59 minutes 55 seconds `intoHour` is 3595000, above the limit of 3590000, so the clock
    // moves on by 5000 ms to the full hour.
    if (intoHour > 3590 * 1000u) clock.Advance(3600 * 1000u - intoHour);
  }

  const char* tablesFile = options.postScript ? "KPSAMPLE_PSCRIPT.features" : "KPSAMPLE_UNIDRV.features";
  CoreTables tables;
  std::string error;
  if (!LoadCoreTables(options.data / "sample" / tablesFile, tables, error)) {
    err << "kphost: caps: cannot read the core driver's features: " << error << "\n";
    return 1;
  }
  // The handle serves only to read the forms and to make the key; it is closed on both ways out of
  // that step.
  HANDLE printer = OpenSamplePrinter(PRINTER_ALL_ACCESS, err);
  if (!printer) return 1;
  const std::vector<CoreForm> forms = ReadForms(printer);
  std::u16string key;
  if (!Kppf::GetPerPrinterKeyPath(printer, key) || !Kppf::EnsurePerPrinterKey(printer, key)) {
    err << "kphost: caps: the sample printer has no per-user key\n";
    ClosePrinter(printer);
    return 1;
  }
  ClosePrinter(printer);
  // Has to be the key below which the plug-in stores its entries; with any other path each answer
  // would be reported as having no cache entry.
  const std::u16string root = key + u"\\Capabilities";
  out << "per-user key of the printer: HKCU\\" << compat::Utf16ToUtf8(key) << "\n";

  // Just one of the two is filled, by the chosen core driver. Declared ahead of the drivers, they
  // are destroyed after them, on an early return as well.
  std::unique_ptr<StandInCoreHelperUni> uni;
  std::unique_ptr<StandInCoreHelperPS> ps;
  if (options.postScript) {
    ps = std::make_unique<StandInCoreHelperPS>(tables);
    ps->SetForms(forms);
    ps->SetDeviceName(kSamplePrinter);
  } else {
    uni = std::make_unique<StandInCoreHelperUni>(tables);
    uni->SetForms(forms);
    uni->SetDeviceName(kSamplePrinter);
  }
  const auto makeDriver = [&] {
    return options.postScript ? std::make_unique<UiCoreDriver>(kSamplePrinter, *ps)
                              : std::make_unique<UiCoreDriver>(kSamplePrinter, *uni);
  };
  // Loads the plug-in and makes a published object with its DEVMODE; the
  // steps are shown when `show`.
  const auto start = [&](UiCoreDriver& driver, bool show) {
    // Doubles as the stop mark: once a step has failed, each later one is skipped, and the name
    // kept is that of the first failure.
    const char* failed = nullptr;
    if (!driver.Load(listed)) failed = "LoadLibraryW";
    if (!failed && driver.CreatePlugin() != S_OK) failed = "making the plug-in object";
    if (!failed && driver.QueryInfo() != S_OK) failed = "GetInfo";
    if (!failed && driver.Publish() != S_OK) failed = "PublishDriverInterface";
    if (!failed && driver.BuildDevmode() != S_OK) failed = "DevMode";
    // A failed start prints its steps even when the caller asked for none, since they show how far
    // it got.
    if (show || failed)
      for (const std::string& step : driver.Steps()) out << step << "\n";
    if (failed) err << "kphost: caps: " << failed << " failed\n";
    return failed == nullptr;
  };

  std::unique_ptr<UiCoreDriver> first = makeDriver();
  if (!start(*first, true)) return 1;
  out << "round 1: each capability as an application asks it, the count and then the list (the cache is\n"
         "empty, so what needs the model is computed on it)\n";
  AskRound(*first, system.get().registry(), root, out);
  ListEntries(system.get().registry(), root, out);

  std::unique_ptr<UiCoreDriver> second = makeDriver();
  // Without this second an entry computed again could carry the same "UpdateTime" as before, and
  // AskRound would report it as read from the cache.
  system.get().clock().Advance(1000);
  if (!start(*second, false)) return 1;
  out << "round 2: the same, one second later, of a new plug-in object, as the next application's query\n"
         "gets it, within the 10 seconds the cache entries serve\n";
  AskRound(*second, system.get().registry(), root, out);
  ListEntries(system.get().registry(), root, out);

  // The second object goes first, so that none is left in the plug-in when the first is torn down;
  // by COM's rule DllCanUnloadNow answers S_OK only then.
  second->Teardown();
  // The start steps of the first driver are already printed. Their number is taken before Teardown
  // adds more, and the loop below prints from that index on.
  const size_t shown = first->Steps().size();
  first->Teardown();
  for (size_t i = shown; i < first->Steps().size(); ++i) out << first->Steps()[i] << "\n";
  return 0;
}

}  // namespace kphost
