/*
 * Asks a port's device for its device ID and turns the answer into the port's state. TCP/IP ports
 * are asked by SNMP, other two-way ports through the port monitor's channel. An accepted reply is
 * matched against the model table and the printer's driver: a match has its names and status block
 * parsed into the status variables, the device configuration and the printer status, while another
 * model only has its names stored. A device that does not answer puts the port into the silent
 * state, which the next accepted reply ends. Functions here take the port lock again while a
 * caller holds it, so it must allow nesting.
 */
#include "jobmon/status/device_id.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/monitor.h"
#include "compat/registry.h"
#include "compat/spooler.h"
#include "compat/timeapi.h"
#include "jobmon/model_mask.h"
#include "jobmon/port_address.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/status/device_config.h"
#include "jobmon/status/device_status_block.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/job_tracking.h"
#include "jobmon/status/monitored_port.h"
#include "jobmon/status/port_channel.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/status_mappings.h"
#include "jobmon/status/status_publication.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

// The loops over this table stop at a zero mask, so a new model goes before the last row and needs
// a non-zero mask. The length must equal that of the model text (15 here), or no device ID matches
// the row.
constexpr ModelRow kModels[] = {
    {"Sendrix TR718 d", 15, "KP Sendrix TR718 d PCL 6", kSupportedModelMask},
    {nullptr, 0, nullptr, 0},
};

constexpr char16_t kPrintersKey[] = u"System\\CurrentControlSet\\control\\Print\\Printers\\";

constexpr WORD kTrayIds[3] = {2001, 1, 2};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Calls `fn(key, value)` for each field "KEY:value" of the device ID; the
// key includes its ':' and leading blanks are skipped.
template <typename Fn>
void ForEachField(std::string_view id, Fn fn) {
  // "MFG:A; MDL:B;" gives ("MFG:", "A") and then ("MDL:", "B"). A field without a colon is passed
  // over, the last one needs no ';', and fn ends the walk by returning false. Both views point
  // into the text behind id.
  size_t at = 0;
  while (at < id.size()) {
    size_t end = id.find(';', at);
    if (end == std::string_view::npos) end = id.size();
    std::string_view field = id.substr(at, end - at);
    while (!field.empty() && IsBlank(field.front())) field.remove_prefix(1);
    const size_t colon = field.find(':');
    if (colon != std::string_view::npos && !fn(field.substr(0, colon + 1), field.substr(colon + 1))) return;
    at = end + 1;
  }
}

bool IsKey(std::string_view key, std::string_view want) { return SameAsciiNoCase(key, want); }

// The value of the first "MDL:" or "MODEL:" field; false when there is none.
bool ModelField(std::string_view id, std::string_view* model) {
  bool found = false;
  ForEachField(id, [&](std::string_view key, std::string_view value) {
    if (IsKey(key, "MDL:") || IsKey(key, "MODEL:")) {
      *model = value;
      found = true;
      return false;
    }
    return true;
  });
  return found;
}

// The printer's driver name from the registry, else from the spooler.
std::u16string PrinterDriverName(LPCWSTR printerName) {
  if (!printerName || !*printerName) return {};
  std::u16string key = kPrintersKey;
  // A registry key name cannot hold a backslash, so the printer \\srv\lp is looked up as ,,srv,lp.
  for (const char16_t* p = printerName; *p; ++p) key += *p == u'\\' ? u',' : *p;
  HKEY h = nullptr;
  std::u16string name;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(h, u"Printer Driver", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size >= sizeof(WCHAR)) {
      // Registry text need not end in a null. The two extra bytes start as zero and are left out
      // of the size given to the query, so the length taken below always finds an end.
      std::vector<BYTE> data(size + sizeof(WCHAR));
      if (RegQueryValueExW(h, u"Printer Driver", nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
        const auto* text = reinterpret_cast<const char16_t*>(data.data());
        name.assign(text, std::char_traits<char16_t>::length(text));
      }
    }
    RegCloseKey(h);
  }
  if (!name.empty()) return name;
  // The stand-in spooler keeps its printers' drivers itself.
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults)) return {};
  DWORD needed = 0;
  // Without a buffer this call only tells the size needed. The text pointers of the filled
  // structure point into buf, so the driver name is copied before buf goes.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed >= sizeof(PRINTER_INFO_2W)) {
    std::vector<BYTE> buf(needed);
    if (GetPrinterW(printer, 2, buf.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
      if (info->pDriverName) name = info->pDriverName;
    }
  }
  ClosePrinter(printer);
  return name;
}

uint64_t DriverMaskOfRow(LONG row) { return row > 0 ? kModels[row - 1].mask : 0; }

bool Canceled(const MonitoredPort& port) {
  return port.job.hostCanceled || port.job.state.Has(kJobCanceled | kJobCanceledOnDevice);
}

void DropPending(MonitoredPort& port) {
  if (port.job.output.policy == kPendingKeep) return;
  port.job.output.bytes.reset();
  port.job.output.length = 0;
}

DWORD JobBit(MonitoredPort& port) {
  DWORD words[3];
  GetPrinterStatus(port, words);
  return words[2] & kPrinterStatusJobBit;
}

void PublishAll(MonitoredPort& port) {
  PublishChangedVariables(port);
  PublishPortStatusAll(port);
}

// The status step of a device that stopped answering.
void MarkSilentStatus(MonitoredPort& port) {
  // One lock spans the new status, the resets and the publishing, so no other holder of it meets
  // the silent status with the old error values.
  EnterPortLock(&port);
  SetPrinterStatus(port, 0, kPrinterStatusSilent, JobBit(port));
  PublishChangedVariables(port);
  ResetErrorVariables(port, true);
  ResetDisplayVariables(port, true);
  PublishPortStatusAll(port);
  LeavePortLock(&port);
}

// The job step: the jobs of a silent device end.
void MarkSilentJobs(MonitoredPort& port) {
  // The jobs show the stopped status for kSilentJobStatusMs before they end. It is then taken
  // back, except when an active job has its header written. The wait is why this step, unlike
  // MarkSilentStatus, takes no port lock around itself.
  if (port.jobHead) {
    UpdateJobStatusBits(port, kJobStatusStopped, true);
    Sleep(kSilentJobStatusMs);
    if (!(JobActive(port) && port.job.state.Has(kJobHeaderWritten)))
      UpdateJobStatusBits(port, kJobStatusStopped, false);
  }
  EndJobBookkeeping(port, true);
}

// kDeviceSilent also serves as a latch: the poll through the port monitor marks status and jobs
// only while it is clear, so a device that stays silent is handled once. An active job keeps its
// port mode when keepModeDuringJob is set.
void EnterSilentState(MonitoredPort& port, bool keepModeDuringJob) {
  if (!(keepModeDuringJob && JobActive(port))) port.device.portMode = 0;
  port.device.state.Clear(kDeviceRecognised);
  port.job.state.Clear(kJobTcpEndInProgress);
  port.device.state.Set(kDeviceSilent);
}

// A value into a row of the port's table; `mark` false keeps the row's
// changed flag as it was. True when the data changed.
bool Put(MonitoredPort& port, const char* name, const void* data, DWORD bytes, bool mark, bool force = false) {
  StatusVariable* row = FindVariable(port, name, false);
  if (!row) return false;
  const DWORD before = row->changed;
  const bool set = SetVariableBytes(row, data, bytes, force) != 0;
  if (set && !mark) row->changed = before;
  return set;
}

bool PutDword(MonitoredPort& port, const char* name, DWORD value, bool mark, bool force = false) {
  return Put(port, name, &value, sizeof value, mark, force);
}

// A text into a fixed row: cut to the row's size less one, zero-filled.
bool PutText(MonitoredPort& port, const char* name, std::string_view value) {
  StatusVariable* row = FindVariable(port, name, false);
  if (!row || row->size == 0 || row->size == kVariableSize) return false;
  std::vector<BYTE> bytes(row->size, 0);
  std::memcpy(bytes.data(), value.data(), std::min<size_t>(value.size(), row->size - 1));
  return SetVariableBytes(row, bytes.data(), row->size, false) != 0;
}

#pragma pack(push, 1)
// These packed records go into the variables byte for byte, so the order and size of their fields
// are the format that a reader of the variables sees.
struct BinConfigRecord {
  WORD trayId;
  WORD trayKind;
  WORD paperSize;
  BYTE level;
  BYTE typeByte;
  DWORD orientation;
};
struct NoPaperRecord {
  WORD trayId;
  WORD paperSize;
  WORD typeByte;
  WORD orientation;
};
struct OptionEntry {
  WORD option;
  WORD value;
  DWORD extra;
};
#pragma pack(pop)
static_assert(sizeof(BinConfigRecord) == 12 && sizeof(NoPaperRecord) == 8 && sizeof(OptionEntry) == 8);

// The top two bits choose the kind: 0x4000 gives 2001, 0x8000 gives 1, and 0 means no tray.
WORD TrayKindOf(WORD word) {
  static constexpr WORD kKinds[4] = {0, 2001, 1, 3};
  return kKinds[(word >> 14) & 3];
}

// Bits 12 and 13 choose the level, with a table of its own for kind 2001. Level 0 means empty:
// 0xA000 is kind 1 with bits 2 and gives 0, while 0x8000 gives 253.
BYTE TrayLevel(WORD word) {
  static constexpr BYTE kBypass[4] = {0, 254, 0, 254};
  static constexpr BYTE kOthers[4] = {253, 253, 0, 254};
  const unsigned cls = (word >> 12) & 3;
  return TrayKindOf(word) == 2001 ? kBypass[cls] : kOthers[cls];
}

// Trays: PrinterBinConfig, the tray records of the device configuration,
// CurrentFeeder, ErrNoPaper2; returns whether the current tray is empty.
bool ApplyTrays(const DeviceStatusBlock& b, MonitoredPort& port, bool mark) {
  struct {
    DWORD count;
    BinConfigRecord records[3];
  } bins{};
  DeviceConfigRecord& config = port.device.config;
  for (int i = 0; i < 3; ++i) {
    // A tray word holds the media code in bits 0 to 5, the paper type in 7 to 11, the level in 12
    // and 13 and the kind in 14 and 15.
    const WORD word = b.trays[i].word;
    const WORD kind = TrayKindOf(word);
    if (!kind) continue;
    const TrayMediaRow& media = FindTrayMedia(word & 0x3F);
    const TrayPaperTypeRow& type = FindTrayPaperType((word >> 7) & 0x1F);
    bins.records[bins.count++] = {kTrayIds[i], kind, static_cast<WORD>(media.paperSize), TrayLevel(word),
                                  type.typeByte, media.orientation};
    InputTrayRecord& rec = config.trays[i];
    rec.trayNumber = static_cast<DWORD>(i + 1);
    rec.trayKind = 3;
    rec.trayNumber2 = static_cast<DWORD>(i + 1);
    rec.mediaType = type.mediaType;
    rec.mediaSize = media.mediaSize;
    rec.width = media.width;
    rec.height = media.height;
    rec.orientation = media.orientation;
  }
  config.trayCount = bins.count;
  config.trays[0].trayKind = 5;
  config.trays[0].trayNumber = 1;
  Put(port, "PrinterBinConfig", &bins, 4 + bins.count * sizeof(BinConfigRecord), mark);

  // The top three bits name the feeding tray: 0x2000 is the second one. Values 3 to 7 name none of
  // the three; CurrentFeeder then keeps its value and no tray is reported empty. The paper type
  // sits one bit higher here than in a tray word.
  const unsigned feeder = (b.currentFeeder >> 13) & 7;
  const WORD feederWord = feeder < 3 ? b.trays[feeder].word : 0;
  if (port.jobHead && feeder < 3) PutDword(port, "CurrentFeeder", kTrayIds[feeder], mark);
  const TrayMediaRow& media = FindTrayMedia(b.currentFeeder & 0x3F);
  const TrayPaperTypeRow& type = FindTrayPaperType((b.currentFeeder >> 8) & 0x1F);
  const NoPaperRecord noPaper = {feeder < 3 ? kTrayIds[feeder] : WORD{0}, static_cast<WORD>(media.paperSize),
                                 type.typeByte, static_cast<WORD>(media.orientation)};
  Put(port, "ErrNoPaper2", &noPaper, sizeof noPaper, mark);
  // The kind is tested as well because the word of an absent tray can also give level 0, when its
  // level bits are 2.
  return feeder < 3 && TrayKindOf(feederWord) != 0 && TrayLevel(feederWord) == 0;
}

void ApplyOptions(const DeviceStatusBlock& b, MonitoredPort& port, bool mark) {
  std::vector<OptionEntry> entries;
  DeviceConfigRecord& config = port.device.config;
  config.duplexModule = (b.options & 0x1) ? 1 : 0;
  if (b.options & 0x1) entries.push_back({1, 1, 0});
  config.hardDisk = (b.options & 0x2) ? 1 : 0;
  if (b.options & 0x2) entries.push_back({7001, 7001, 1});
  if (b.options & 0x4) entries.push_back({3001, 3001, 1});
  config.ramDisk = (b.options & 0x4000) ? 1 : 0;
  config.finisher = 0;
  // Bits 5 and 6 of a toner byte choose between two option codes: for the third toner, 1 gives
  // 8007 and 2 gives 8011. The values 0 and 3 add nothing.
  for (int i = 0; i < 4; ++i) {
    const unsigned kit = (b.toner[i] >> 5) & 3;
    const WORD first = static_cast<WORD>(8005 + i);
    const WORD second = static_cast<WORD>(8009 + i);
    if (kit == 1) entries.push_back({first, 1, 0});
    if (kit == 2) entries.push_back({second, 1, 0});
  }
  // The entries are not pushed in ascending order: 7001 comes before 3001, and 8010 of the second
  // toner before 8007 of the third.
  std::sort(entries.begin(), entries.end(),
            [](const OptionEntry& a, const OptionEntry& b) { return a.option < b.option; });
  std::vector<BYTE> bytes(4 + entries.size() * sizeof(OptionEntry));
  const DWORD count = static_cast<DWORD>(entries.size());
  std::memcpy(bytes.data(), &count, 4);
  if (!entries.empty()) std::memcpy(bytes.data() + 4, entries.data(), entries.size() * sizeof(OptionEntry));
  Put(port, "PrinterOptConfig", bytes.data(), static_cast<DWORD>(bytes.size()), mark);
}

bool IsEndStatus(DWORD s) { return s == 49 || s == 50 || s == 55 || s == 56 || s == 58; }

void ApplyStatusCode(DWORD status, const DeviceStatusBlock& b, MonitoredPort& port) {
  // Stamps the configuration that ApplyStatusBlock has just filled. The port lock is still held,
  // so no reader gets the new tick with half-written values.
  BindLmValueTable(port);
  if (IsEndStatus(status) && !(JobActive(port) && !Canceled(port))) {
    port.job.ended = TRUE;
    // Waiting jobs are released at once when the poll is not running. When it is, an end status
    // that finds the detection armed only disarms it; a later one releases the jobs once
    // kJobEndDetectMs have passed since the last end of a document.
    if (port.job.awaitingDeviceEnd) {
      bool release = false;
      if (!port.poll.state.Has(kPollRunning)) {
        release = true;
      } else if (port.job.endDetectionArmed) {
        port.job.endDetectionArmed = FALSE;
      } else if (GetTickCount() - port.job.lastEndDocTick >= kJobEndDetectMs) {
        release = true;
      }
      if (release) {
        ReleaseAllJobs(port);
        port.job.awaitingDeviceEnd = FALSE;
      }
    }
    if (port.jobHead && !JobActive(port)) {
      // Jobs that are listed while none is active end at the third end status in a row. An active
      // job, an empty list or a different status starts the count again, so one stray reading does
      // not end them here.
      if (++port.device.endStatusRun >= 3) {
        port.device.endStatusRun = 0;
        EndJobBookkeeping(port, true);
      }
    } else {
      port.device.endStatusRun = 0;
    }
  } else {
    port.device.endStatusRun = 0;
  }
  if (status == 7 || (b.jobState == 2 && status != 46 && !port.jobHead)) port.job.ended = TRUE;
  // A canceled job keeps the stopped bits it has: they are cleared only when the job is not
  // canceled.
  if (status == 4)
    UpdateJobStatusBits(port, kJobStatusStopped, true);
  else if (!Canceled(port))
    UpdateJobStatusBits(port, kJobStatusStopped, false);
  DWORD icon = 0, words[3];
  StatusCodeWords(status, &icon, words);
  SetPrinterStatus(port, words[0], words[1], words[2]);
  SetVariableDword(port, "IconState", icon);
}

}  // namespace

const ModelRow* ModelTable() { return kModels; }

// *row counts from 1 and is set to 0 first, so a printer without a driver name, or with a driver
// that is not in the table, gives 0 in both results.
uint64_t DriverModelMask(LPCWSTR printerName, LONG* row) {
  if (row) *row = 0;
  const std::u16string driver = PrinterDriverName(printerName);
  if (driver.empty()) return 0;
  for (LONG i = 0; kModels[i].mask; ++i) {
    const HeapWideText model = AnsiToWideText(kModels[i].driverName);
    if (model && SameNameNoCase(driver, model.get())) {
      if (row) *row = i + 1;
      return kModels[i].mask;
    }
  }
  return 0;
}

void MatchDriverModel(MonitoredPort& port) {
  LONG row = 0;
  DriverModelMask(port.printerName.get(), &row);
  port.device.modelIndex = row;
}

// The text is cut at its first null and must end in ';' once trailing white space is gone: "MDL:X;
// " passes and "MDL:X" does not, which turns away a reply that broke off inside a field. A run of
// more than kMaxBlankRun blanks is refused too.
bool AcceptDeviceId(std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  size_t run = 0;
  for (char c : text) {
    run = c == ' ' ? run + 1 : 0;
    if (run > kMaxBlankRun) return false;
  }
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return !text.empty() && text.back() == ';';
}

bool MatchModel(MonitoredPort& port, std::string_view text) {
  // 0 means that no driver row is known yet. The lookup is repeated on each call until one is
  // found, so a driver set later is still picked up.
  if (port.device.modelIndex == 0) MatchDriverModel(port);
  std::string_view model;
  if (!ModelField(text, &model)) return false;
  const uint64_t driverMask = DriverMaskOfRow(port.device.modelIndex);
  const uint64_t oldMask = port.device.modelMask;
  const ModelRow* found = nullptr;
  // The model text alone is not enough: a listed device is still refused when the printer's driver
  // shares no mask bit with its row.
  for (const ModelRow* row = kModels; row->mask; ++row)
    if (row->length == model.size() && SameAsciiNoCase(model, std::string_view(row->deviceIdModel, row->length)) &&
        MasksShareBit(row->mask, driverMask)) {
      found = row;
      break;
    }
  port.device.modelRecognised = found ? TRUE : FALSE;
  {
    PortSection section(port);
    port.device.modelMask = found ? found->mask : 0;
  }
  if (MasksDiffer(oldMask, port.device.modelMask) && !JobActive(port) && !port.jobHead) {
    EnterPortLock(&port);
    for (PrinterNode* node = port.printerNodes; node; node = node->next) PublishAllToNode(port, *node);
    LeavePortLock(&port);
  }
  return found != nullptr;
}

void ParseDeviceIdNames(std::string_view text, MonitoredPort& port) {
  EnterPortLock(&port);
  bool changed = false;
  ForEachField(text, [&](std::string_view key, std::string_view value) {
    if (IsKey(key, "MFG:") || IsKey(key, "MANUFACTURER:")) changed |= PutText(port, "PrinterManufacturer", value);
    if (IsKey(key, "MDL:") || IsKey(key, "MODEL:")) changed |= PutText(port, "PrinterModel", value);
    return true;
  });
  if (changed) PublishChangedVariables(port);
  LeavePortLock(&port);
}

// The fields are applied in the order they come, and one publish follows them all. *status stays 0
// without an "STS:" field and becomes kStatusNotUnderstood when the block cannot be decoded, which
// ApplyDeviceId treats as a failed poll.
void ParseDeviceId(std::string_view text, MonitoredPort& port, DWORD* status) {
  if (status) *status = 0;
  EnterPortLock(&port);
  bool changed = false;
  ForEachField(text, [&](std::string_view key, std::string_view value) {
    if (IsKey(key, "MFG:") || IsKey(key, "MANUFACTURER:")) {
      changed |= PutText(port, "PrinterManufacturer", value);
    } else if (IsKey(key, "MDL:") || IsKey(key, "MODEL:")) {
      changed |= PutText(port, "PrinterModel", value);
      char* name = port.device.config.systemName;
      std::memset(name, 0, sizeof port.device.config.systemName);
      // At most 31 bytes go into the cleared field, so the text stays null-terminated and nothing
      // of a longer earlier name is left.
      std::memcpy(name, value.data(), std::min(value.size(), sizeof port.device.config.systemName - 1));
    } else if (IsKey(key, "CMD:")) {
      // No command-set names are known: the list stays empty.
      changed |= PutDword(port, "EmulationInfo", 0, true);
    } else if (IsKey(key, "STS:")) {
      DeviceStatusBlock block;
      DWORD s = kStatusNotUnderstood;
      if (DecodeStatusBlock(value, &block)) {
        s = ApplyStatusBlock(block, port);
        // Set even when no row changed, because the block also acts on the printer status and the
        // job bits, which the row results do not cover.
        changed = true;
      }
      if (status) *status = s;
    }
    return true;
  });
  if (changed) PublishAll(port);
  LeavePortLock(&port);
}

DWORD ApplyStatusBlock(DeviceStatusBlock& b, MonitoredPort& port) {
  PutDword(port, "FWStatus", b.rawStatus, true, true);
  const bool understood = b.format == kStatusBlockFormat;
  // A block of another format still has its values stored, but apart from FWStatus the rows keep
  // the changed flags they had.
  const bool mark = understood;
  const DWORD status = understood ? MapRawStatus(b.rawStatus) : kStatusNotUnderstood;
  // Statuses 23 to 26 give the indexes 0 to 3, so 24 gives 1; DrumSupplyError takes the index
  // below.
  b.trayIndex = status >= 23 && status <= 26 ? static_cast<BYTE>(status - 23) : kNoTrayIndex;
  // Status 38 sets bit 14 of the jam zone, which is published as bit 30: zone 5 becomes 0x4005
  // here and 0x40000005 in ErrJamZone.
  if (status == 38) b.jamZone |= 0x4000;

  EnterPortLock(&port);
  port.status.deviceBusy = IsBusyStatus(status) ? TRUE : FALSE;
  // While a TCP end is in progress, the block changes nothing in the port but FWStatus and the
  // busy flag.
  if (!port.job.state.Has(kJobTcpEndInProgress)) {
    DeviceConfigRecord& config = port.device.config;
    // Memory counts in steps of 32 MB: 8 gives 256 MB, or 262,144 KB. A 0 is taken as 16 MB.
    const DWORD mb = b.memory ? DWORD{b.memory} * 32 : 16;
    config.memoryMb = mb;
    config.memoryKb = mb * 1024;
    PutDword(port, "PrinterMemory", mb * 1024, mark);
    // The exclusive or flips bits 0 to 3 and bit 8: 0x10F gives 0, 0x10E gives 1.
    PutDword(port, "ErrCoverOpen", DWORD{b.cover} ^ 0x10F, mark);
    BYTE toner[4], drum[4];
    for (int i = 0; i < 4; ++i) {
      toner[i] = SupplyRemain(b.toner[i], true);
      drum[i] = SupplyRemain(b.drum[i], false);
    }
    Put(port, "TonerRemain", toner, 4, mark);
    Put(port, "DrumRemain", drum, 4, mark);
    PutDword(port, "ErrPaperJam", b.paperJam, mark);
    DWORD zone = b.jamZone & ~DWORD{0x4000};
    if (b.jamZone & 0x4000) zone |= 0x40000000;
    PutDword(port, "ErrJamZone", zone, mark);

    const bool trayEmpty = ApplyTrays(b, port, mark);
    ApplyOptions(b, port, mark);

    PutDword(port, "ErrHWError", DWORD{b.hwErrorClass} * 65536 + b.hwErrorCode, mark);
    PutDword(port, "ErrHWErrorDetail", b.hwErrorDetail, mark);
    BYTE supplies[4], supplies2[4], periodic[4], consumables[4];
    for (int i = 0; i < 4; ++i) {
      supplies[i] = TonerSupplyError(b.toner[i]);
      supplies2[i] = DrumSupplyError(b.drum[i], b.trayIndex);
    }
    Put(port, "ErrSupplies", supplies, 4, mark);
    Put(port, "ErrSupplies2", supplies2, 4, mark);
    PeriodicChangeBytes(b.periodicState, b.periodicWord, periodic);
    Put(port, "ErrPeriodicChange", periodic, 4, mark);
    ConsumablesBytes(b.consumables, consumables);
    Put(port, "ErrConsumables", consumables, 4, mark);
    port.device.blockSizeKb = b.blockSizeKb;
    port.device.freeBlocks = b.freeBlocks;
    port.device.freeBytes = DWORD{b.freeBlocks} * b.blockSizeKb * 1024;

    DWORD code = status;
    // With jobs listed, status 28 and an empty feeding tray become status 40. Without jobs the
    // status stays 28, and idlePaperOut alone records the empty tray.
    if (port.jobHead) {
      if (code == 28 && trayEmpty) code = 40;
    } else {
      port.status.idlePaperOut = (code == 28 && trayEmpty) ? TRUE : FALSE;
    }
    ApplyStatusCode(code, b, port);
    LeavePortLock(&port);
    return code;
  }
  LeavePortLock(&port);
  return status;
}

namespace {

// From an accepted device ID on: recognition, parse and the port's state.
bool ApplyDeviceId(MonitoredPort& port, const char* text, size_t length) {
  if (port.device.state.Has(kDeviceSilent)) port.device.state.Set(kDeviceRereadStatus);
  port.device.state.Clear(kDeviceSilent);
  const std::string copy(text, length);
  if (MatchModel(port, copy)) {
    // On first recognition the filled rows of these three kinds are marked as changed, so that the
    // next publish covers them even where the data is the same as before.
    if (!port.device.state.Has(kDeviceRecognised)) {
      port.device.state.Set(kDeviceRecognised | kDeviceRereadStatus);
      EnterPortLock(&port);
      for (StatusVariable* row = port.status.table->rows; row->name; ++row)
        if (row->data && (row->kind == kPublishAllNodes || row->kind == kPublishPrinterStatus ||
                          row->kind == kPublishSameModel))
          row->changed = 1;
      LeavePortLock(&port);
    }
    DWORD status = 0;
    ParseDeviceId(copy, port, &status);
    if (status != kStatusNotUnderstood) return true;
    EnterPortLock(&port);
    ResetErrorVariables(port, true);
    ResetDisplayVariables(port, true);
    PublishPortStatusAll(port);
    LeavePortLock(&port);
    // Without the flag, the next matching reply counts as a first recognition and marks the rows
    // again after this reset.
    port.device.state.Clear(kDeviceRecognised);
    return false;
  }
  EnterPortLock(&port);
  DWORD words[3];
  GetPrinterStatus(port, words);
  const DWORD jobBit = words[2] & kPrinterStatusJobBit;
  // Written only when the status differs, so repeated polls of the same foreign device do not set
  // it again.
  if (words[0] != 0 || words[1] != kPrinterStatusOtherModel || words[2] != jobBit)
    SetPrinterStatus(port, 0, kPrinterStatusOtherModel, jobBit);
  ResetErrorVariables(port, true);
  ResetDisplayVariables(port, true);
  PublishAll(port);
  LeavePortLock(&port);
  ParseDeviceIdNames(copy, port);
  if (port.job.output.writeBlocked == -1) port.job.output.writeBlocked = 0;
  port.device.state.Clear(kDeviceRecognised);
  return false;
}

bool PollThroughPortMonitor(MonitoredPort& port) {
  bool opened = false;
  if (!port.state.Has(kPortDocOpen)) {
    // Without a document the device cannot be asked, so it counts as silent at once, and the port
    // mode is cleared even during a job.
    if (!PortStartStatusDoc(port)) {
      DropPending(port);
      if (!port.device.state.Has(kDeviceSilent)) {
        MarkSilentStatus(port);
        MarkSilentJobs(port);
      }
      port.device.portMode = 0;
      EnterSilentState(port, false);
      return false;
    }
    port.state.Set(kPortDocOpen);
    opened = true;
  }
  // Once a document is open, each way out goes through finish, so that a document opened here is
  // closed and the result is stored. A document that was already open stays open.
  auto finish = [&](bool result) {
    if (opened && PortEndDoc(port)) port.state.Clear(kPortDocOpen);
    port.device.lastDeviceIdResult = result ? 1 : 0;
    return result;
  };

  // An idle port gets one try. An active job gets three, because a missed answer silences the port
  // and can end its jobs; so does a USB reset mark, which this poll uses up.
  int attempts = 1;
  if ((port.endpoint.kind & kKindUsb) && port.device.usbResetMark) {
    attempts = 3;
    port.device.usbResetMark = FALSE;
  } else if (JobActive(port)) {
    attempts = 3;
  }
  if (MemoryFlow(port) && port.device.takeData) return finish(false);

  char id[kDeviceIdBufferSize];
  DWORD got = 0;
  bool answered = false;
  for (int left = attempts; left > 0 && !answered; --left) {
    // Cleared for each try so that no text of a failed one remains. The query is offered one byte
    // less than the buffer, so the last byte stays null.
    std::memset(id, 0, sizeof id);
    got = 0;
    if (MemoryFlow(port)) Sleep(kMemoryFlowPollWaitMs);
    {
      // The section covers the query alone; both waits lie outside it.
      PortSection section(port);
      answered = port.channel->QueryDeviceId(id, kDeviceIdBufferSize - 1, &got) && got > 0;
    }
    if (!answered && left > 1) Sleep(kDeviceIdRetryWaitMs);
  }

  if (!answered) {
    DropPending(port);
    if (!port.device.state.Has(kDeviceSilent)) {
      MarkSilentStatus(port);
      // Jobs outlive the silence while a header is pending, or while a memory-flow job is active
      // and takeData is clear. The status is marked silent all the same.
      const bool holdJobs = port.job.state.Has(kJobHeaderPending) || (MemoryFlow(port) && JobActive(port) && !port.device.takeData);
      if (!holdJobs) MarkSilentJobs(port);
    }
    EnterSilentState(port, true);
    return finish(false);
  }
  const size_t length = std::min<size_t>(got, kDeviceIdBufferSize - 1);
  const size_t textLength = strnlen(id, length);
  if (!AcceptDeviceId(std::string_view(id, textLength))) return finish(false);
  return finish(ApplyDeviceId(port, id, textLength));
}

}  // namespace

// A port without kKindBidi is not asked at all and counts as good.
bool PollDeviceId(MonitoredPort& port) {
  if (!(port.endpoint.kind & kKindBidi)) return true;
  if (port.endpoint.kind & kKindTcpIp) return QueryDeviceIdBySnmp(port);
  return PollThroughPortMonitor(port);
}

// The port lock is held across the network query, so others that need it wait for the reply. There
// is no latch as in PollThroughPortMonitor: each unanswered poll sets the status again, with the
// job bit at 0, and this path does not call MarkSilentJobs.
bool QueryDeviceIdBySnmp(MonitoredPort& port) {
  char id[kDevQueryDeviceIdSize] = {};
  EnterPortLock(&port);
  RenewDevQueryClient(port.endpoint, false);
  const std::string oid = DeviceIdOid();
  const bool answered =
      port.endpoint.devQuery && DevQueryGetValue(port.endpoint.devQuery, id, nullptr, oid.c_str(), 0, sizeof id) == 1 && id[0];
  if (!answered) {
    SetPrinterStatus(port, 0, kPrinterStatusNoSnmp, 0);
    PublishChangedVariables(port);
    ResetErrorVariables(port, true);
    ResetDisplayVariables(port, true);
    PublishPortStatusAll(port);
    EnterSilentState(port, true);
    port.device.lastDeviceIdResult = 0;
    LeavePortLock(&port);
    return false;
  }
  const size_t textLength = strnlen(id, sizeof id - 1);
  bool result = false;
  // A reply that is refused here fails the poll but does not silence the port, because the device
  // did answer.
  if (AcceptDeviceId(std::string_view(id, textLength))) result = ApplyDeviceId(port, id, textLength);
  port.device.lastDeviceIdResult = result ? 1 : 0;
  LeavePortLock(&port);
  return result;
}

}  // namespace jobmon
